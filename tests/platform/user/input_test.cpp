/*
 * Drives the input side of the window layer: the tests feed mouse, keyboard and wheel events
 * through the QvHost functions, let QvHostRunPending deliver them, and compare the messages
 * recorded in Log with the expected ones. Log is cleared before a step under test, so that
 * messages from creating the windows don't count. A handler set through React may answer a message
 * itself by returning true with a result, or leave it to the default handling by returning false.
 * Mouse events take screen coordinates, so client points are converted first.
 */
#include <vector>

#include "recorder.h"

namespace {

using qvtest::Filtered;
using qvtest::Log;
using qvtest::React;
using Sequence = std::vector<std::pair<HWND, UINT>>;

class Input : public qvtest::WindowTest {};

const DWORD kVisible = WS_OVERLAPPEDWINDOW | WS_VISIBLE;

TEST_F(Input, ActivationAndFocusMoveWithTheirMessagesInOrder)
{
    HWND a = TopLevel(0, 0, 300, 200, kVisible);
    HWND edit = Child(a, 1, 0, 0, 50, 20);
    HWND b = TopLevel(400, 0, 300, 200, kVisible);
    ASSERT_EQ(GetActiveWindow(), b);
    ASSERT_EQ(GetFocus(), b);

    Log().clear();
    EXPECT_EQ(SetFocus(edit), b);
    // The focus goes to a child of an inactive window, so activation moves first. Being activated
    // gives the top-level window the focus, and then it passes on to the child. Hence the focus
    // changes twice, and the child's WM_SETFOCUS names its parent, not the other top-level window,
    // as the loser.
    const Sequence expected = {{b, WM_NCACTIVATE}, {b, WM_ACTIVATE},  {a, WM_NCACTIVATE},
                               {a, WM_ACTIVATE},   {b, WM_KILLFOCUS}, {a, WM_SETFOCUS},
                               {a, WM_KILLFOCUS},  {edit, WM_SETFOCUS}};
    EXPECT_EQ(Filtered({WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS}), expected);
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_EQ(GetFocus(), edit);
    const qvtest::Received* deactivate = qvtest::Last(b, WM_ACTIVATE);
    EXPECT_EQ(LOWORD(deactivate->wParam), WA_INACTIVE);
    EXPECT_EQ(reinterpret_cast<HWND>(deactivate->lParam), a);
    EXPECT_EQ(reinterpret_cast<HWND>(qvtest::Last(edit, WM_SETFOCUS)->wParam), a);

    // Hiding the active window hands activation to the next one.
    ShowWindow(a, SW_HIDE);
    EXPECT_EQ(GetActiveWindow(), b);
    EXPECT_EQ(GetFocus(), b);

    QvHostInputState state{};
    QvHostGetInputState(&state);
    EXPECT_EQ(state.focus, b);
    EXPECT_EQ(state.active, b);
    EXPECT_EQ(state.capture, nullptr);
}

TEST_F(Input, DisablingTakesTheFocusAwayAndBlocksClicks)
{
    HWND a = TopLevel(0, 0, 300, 200, kVisible);
    HWND button = Child(a, 1, 10, 10, 50, 20);
    SetFocus(button);
    // EnableWindow returns whether the window was disabled before: FALSE here, TRUE when it is
    // enabled again at the end.
    EXPECT_FALSE(EnableWindow(button, FALSE));
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_FALSE(IsWindowEnabled(button));
    EXPECT_EQ(qvtest::Last(button, WM_ENABLE)->wParam, 0u);
    Log().clear();
    RECT r;
    GetWindowRect(button, &r);
    QvHostClick(QV_MOUSE_LEFT, r.left + 5, r.top + 5);
    QvHostRunPending();
    EXPECT_EQ(qvtest::Count(button, WM_LBUTTONDOWN), 0);
    EXPECT_EQ(qvtest::Count(a, WM_LBUTTONDOWN), 1) << "the click goes to the enabled parent";
    EXPECT_TRUE(EnableWindow(button, TRUE));
}

TEST_F(Input, MouseMessagesPackTheirKeysAndSignedClientCoordinates)
{
    HWND w = TopLevel(100, 100, 400, 300, kVisible);
    POINT origin{0, 0};
    // Client and screen points differ by the frame and caption, so the events are placed relative
    // to the client origin.
    ClientToScreen(w, &origin);
    Log().clear();
    QvHostMouseMove(origin.x + 30, origin.y + 40);
    QvHostKey(VK_SHIFT, TRUE);
    QvHostMouseButton(QV_MOUSE_LEFT, TRUE);
    QvHostRunPending();
    const qvtest::Received* down = qvtest::Last(w, WM_LBUTTONDOWN);
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(down->wParam, static_cast<WPARAM>(MK_LBUTTON | MK_SHIFT));
    EXPECT_EQ(GET_X_LPARAM(down->lParam), 30);
    EXPECT_EQ(GET_Y_LPARAM(down->lParam), 40);
    EXPECT_EQ(LOWORD(qvtest::Last(w, WM_SETCURSOR)->lParam), HTCLIENT);

    // With the capture, a point left of and above the window comes out
    // negative.
    SetCapture(w);
    QvHostMouseMove(origin.x - 25, origin.y - 7);
    QvHostRunPending();
    const qvtest::Received* move = qvtest::Last(w, WM_MOUSEMOVE);
    ASSERT_NE(move, nullptr);
    // The coordinates are signed 16-bit halves of lParam; read as unsigned, -25 would come out as
    // 65511.
    EXPECT_EQ(GET_X_LPARAM(move->lParam), -25);
    EXPECT_EQ(GET_Y_LPARAM(move->lParam), -7);
    QvHostMouseButton(QV_MOUSE_LEFT, FALSE);
    QvHostKey(VK_SHIFT, FALSE);
    EXPECT_EQ(GetCapture(), w);
    HWND other = TopLevel(600, 100, 100, 100, kVisible);
    Log().clear();
    SetCapture(other);
    EXPECT_EQ(reinterpret_cast<HWND>(qvtest::Last(w, WM_CAPTURECHANGED)->lParam), other);
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);
    // The window losing the capture is told. The log was cleared before this window gained it, so
    // a count of one also means that gaining it sent no such message.
    EXPECT_EQ(qvtest::Count(other, WM_CAPTURECHANGED), 1);

    SetFocus(w);
    Log().clear();
    QvHostMouseMove(-300, 70);
    QvHostKey(VK_CONTROL, TRUE);
    QvHostMouseWheel(-WHEEL_DELTA, FALSE);
    // Ctrl is up again before the queue runs, yet the wheel message must still report it held: the
    // key flags belong to the time of the event, not of its delivery.
    QvHostKey(VK_CONTROL, FALSE);
    QvHostRunPending();
    const qvtest::Received* wheel = qvtest::Last(w, WM_MOUSEWHEEL);
    ASSERT_NE(wheel, nullptr) << "the wheel goes to the focus window";
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheel->wParam), -WHEEL_DELTA);
    EXPECT_EQ(GET_KEYSTATE_WPARAM(wheel->wParam), MK_CONTROL);
    EXPECT_EQ(GET_X_LPARAM(wheel->lParam), -300) << "wheel positions are screen coordinates";
    EXPECT_EQ(GET_Y_LPARAM(wheel->lParam), 70);
}

TEST_F(Input, TheWheelOfAChildWithoutAHandlerReachesItsParent)
{
    HWND w = TopLevel(0, 0, 400, 300, kVisible);
    HWND pane = Child(w, 1, 0, 0, 100, 100);
    SetFocus(pane);
    Log().clear();
    QvHostMouseWheel(WHEEL_DELTA, FALSE);
    QvHostRunPending();
    // The default handling hands the message up, so one turn of the wheel is recorded at both
    // windows.
    EXPECT_EQ(Filtered({WM_MOUSEWHEEL}), (Sequence{{pane, WM_MOUSEWHEEL}, {w, WM_MOUSEWHEEL}}));
}

TEST_F(Input, ASecondQuickClickIsADoubleClickForClassesThatAskForIt)
{
    QvSetTestClock(10000, nullptr);
    HWND w = TopLevel(0, 0, 400, 300, kVisible);
    POINT p{50, 50};
    ClientToScreen(w, &p);
    struct Step {
        ULONGLONG wait;
        int dx;
        UINT expected;
    };
    // The waits count from the previous click, which puts the clicks at 10000, 10200, 10300,
    // 10801, 10901 and 11001 ms. The second pairs with the first; the third starts anew, as that
    // pair is used up; the fourth comes 501 ms later, past the limit of 500; the fifth is 9 pixels
    // off; the sixth pairs with the fifth at the same spot.
    const Step steps[] = {{0, 0, WM_LBUTTONDOWN},   {200, 1, WM_LBUTTONDBLCLK},
                          {100, 0, WM_LBUTTONDOWN}, {501, 0, WM_LBUTTONDOWN},
                          {100, 9, WM_LBUTTONDOWN}, {100, 9, WM_LBUTTONDBLCLK}};
    for (const Step& s : steps) {
        QvAdvanceTestClock(s.wait);
        Log().clear();
        QvHostClick(QV_MOUSE_LEFT, p.x + s.dx, p.y);
        QvHostRunPending();
        const auto got = Filtered({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK});
        // The double-click message replaces the second press, so a click yields one or the other.
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].second, s.expected) << "after " << s.wait << " ms, dx " << s.dx;
    }
}

TEST_F(Input, ClickingAnInactiveWindowActivatesItWithClickActive)
{
    HWND a = TopLevel(0, 0, 300, 200, kVisible);
    HWND b = TopLevel(400, 0, 300, 200, kVisible);
    ASSERT_EQ(GetActiveWindow(), b);
    Log().clear();
    // x = 150 lies in the first window, which spans 0 to 300, and clear of the second, which
    // begins at 400.
    QvHostClick(QV_MOUSE_LEFT, 150, 100);
    EXPECT_EQ(GetActiveWindow(), a) << "activation happens with the press, before the loop";
    QvHostRunPending();
    EXPECT_EQ(LOWORD(qvtest::Last(a, WM_ACTIVATE)->wParam), WA_CLICKACTIVE);
    EXPECT_EQ(qvtest::Count(a, WM_MOUSEACTIVATE), 1);
    EXPECT_EQ(qvtest::Count(a, WM_LBUTTONDOWN), 1);
    EXPECT_EQ(qvtest::Count(a, WM_LBUTTONUP), 1);

    // A window may take the activation and eat the click.
    React() = [b](HWND h, UINT m, WPARAM, LPARAM, LRESULT* r) {
        // This answer activates the window but drops the press, so no button message may follow.
        if (h == b && m == WM_MOUSEACTIVATE) {
            *r = MA_ACTIVATEANDEAT;
            return true;
        }
        return false;
    };
    Log().clear();
    QvHostClick(QV_MOUSE_LEFT, 550, 100);
    QvHostRunPending();
    EXPECT_EQ(GetActiveWindow(), b);
    EXPECT_EQ(qvtest::Count(b, WM_LBUTTONDOWN), 0);
}

TEST_F(Input, ContextMenuComesFromTheRightButtonAndFromTheKeyboardWithMinusOne)
{
    HWND w = TopLevel(0, 0, 400, 300, kVisible);
    HWND pane = Child(w, 1, 0, 0, 200, 200);
    SetFocus(pane);
    POINT p{20, 30};
    ClientToScreen(pane, &p);
    Log().clear();
    // The default handling of the button's release makes the context menu message, which carries
    // screen coordinates.
    QvHostClick(QV_MOUSE_RIGHT, p.x, p.y);
    QvHostRunPending();
    const qvtest::Received* mouse = qvtest::Last(pane, WM_CONTEXTMENU);
    ASSERT_NE(mouse, nullptr);
    EXPECT_EQ(reinterpret_cast<HWND>(mouse->wParam), pane);
    EXPECT_EQ(GET_X_LPARAM(mouse->lParam), p.x);
    EXPECT_EQ(GET_Y_LPARAM(mouse->lParam), p.y);
    EXPECT_EQ(qvtest::Count(w, WM_CONTEXTMENU), 1) << "unhandled, it goes on to the parent";

    // The modifier also picks the key: none goes with the menu key, Shift with F10. Neither has a
    // pointer position, which -1, -1 tells the window.
    for (UINT modifiers : {0u, static_cast<UINT>(MK_SHIFT)}) {
        Log().clear();
        QvHostPressKey(modifiers ? VK_F10 : VK_APPS, modifiers);
        QvHostRunPending();
        const qvtest::Received* key = qvtest::Last(pane, WM_CONTEXTMENU);
        ASSERT_NE(key, nullptr) << modifiers;
        EXPECT_EQ(GET_X_LPARAM(key->lParam), -1);
        EXPECT_EQ(GET_Y_LPARAM(key->lParam), -1);
    }
}

TEST_F(Input, F1AsksForHelpWithTheControlsHelpInfo)
{
    HWND w = TopLevel(0, 0, 400, 300, kVisible);
    HWND field = Child(w, 7110, 0, 0, 100, 20);
    SetFocus(field);
    HELPINFO seen{};
    React() = [&](HWND h, UINT m, WPARAM, LPARAM l, LRESULT* r) {
        if (h == w && m == WM_HELP) {
            // Copied because the structure is lent for the length of the call. The message arrives
            // at the parent because the focused child leaves it to the default handling, which
            // passes it up.
            seen = *reinterpret_cast<HELPINFO*>(l);
            *r = TRUE;
            return true;
        }
        return false;
    };
    QvHostPressKey(VK_F1, 0);
    QvHostRunPending();
    EXPECT_EQ(seen.cbSize, sizeof(HELPINFO));
    EXPECT_EQ(seen.iContextType, HELPINFO_WINDOW);
    EXPECT_EQ(seen.iCtrlId, 7110);
    EXPECT_EQ(seen.hItemHandle, static_cast<HANDLE>(field));
}

TEST_F(Input, AltF4ClosesTheTopLevelWindowAlsoFromAChild)
{
    for (const bool fromChild : {false, true}) {
        HWND w = TopLevel(0, 0, 400, 300, kVisible);
        HWND field = Child(w, 7111, 0, 0, 100, 20);
        SetFocus(fromChild ? field : w);
        Log().clear();
        QvHostPressKey(VK_F4, 0x100);
        QvHostRunPending();
        const qvtest::Received* close = qvtest::Last(w, WM_SYSCOMMAND);
        ASSERT_NE(close, nullptr) << fromChild;
        // The low four bits of the command are for the system's own use and are masked off before
        // comparing.
        EXPECT_EQ(close->wParam & 0xFFF0, static_cast<WPARAM>(SC_CLOSE));
        // The command is sent to the top-level window itself, so the child sees none even when it
        // has the focus.
        EXPECT_EQ(qvtest::Last(field, WM_SYSCOMMAND), nullptr);
        EXPECT_FALSE(IsWindow(w)) << "the default answer to WM_CLOSE destroys the window";
    }
}

TEST_F(Input, KeyStateTogglesAndTheKeyboardStateCanBeSet)
{
    HWND w = TopLevel(0, 0, 400, 300, kVisible);
    SHORT during = 0;
    React() = [&](HWND, UINT m, WPARAM wp, LPARAM, LRESULT*) {
        // Sampled inside the handler, as Ctrl is up again once the loop has finished.
        if (m == WM_KEYDOWN && wp == 'Q') during = GetKeyState(VK_CONTROL);
        return false;
    };
    QvHostPressKey('Q', MK_CONTROL);
    // GetKeyState follows the messages the thread has taken from its queue, so input still waiting
    // there leaves it unchanged.
    EXPECT_EQ(GetKeyState(VK_CONTROL) & 0x8000, 0) << "the thread has not seen the key yet";
    QvHostRunPending();
    EXPECT_NE(during & 0x8000, 0) << "inside the handler Ctrl is down";
    EXPECT_EQ(GetKeyState(VK_CONTROL) & 0x8000, 0);
    EXPECT_EQ(GetAsyncKeyState(VK_CONTROL), 0);

    const int before = GetKeyState(VK_INSERT) & 1;
    QvHostPressKey(VK_INSERT, 0);
    QvHostRunPending();
    EXPECT_EQ(GetKeyState(VK_INSERT) & 1, before ^ 1) << "each press flips the toggle";

    BYTE keys[256];
    // Read first, so that writing the array back leaves the other keys as they were.
    ASSERT_TRUE(GetKeyboardState(keys));
    keys[VK_INSERT] = 0;
    // The low bit is the toggle. Setting it for Caps Lock makes a B typed without Shift come out
    // as a capital below.
    keys[VK_CAPITAL] = 1;
    ASSERT_TRUE(SetKeyboardState(keys));
    EXPECT_EQ(GetKeyState(VK_INSERT) & 1, 0);
    Log().clear();
    QvHostPressKey('B', 0);
    QvHostRunPending();
    EXPECT_EQ(qvtest::Last(w, WM_CHAR)->wParam, static_cast<WPARAM>(u'B')) << "Caps Lock is on";

    // Key messages carry the scan code, the previous state and the
    // transition in lParam.
    Log().clear();
    QvHostKey(VK_DELETE, TRUE);
    // A second press without a release between them stands for auto-repeat.
    QvHostKey(VK_DELETE, TRUE);
    QvHostKey(VK_DELETE, FALSE);
    QvHostRunPending();
    const auto keysSeen = Filtered({WM_KEYDOWN, WM_KEYUP});
    ASSERT_EQ(keysSeen.size(), 3u);
    std::vector<LPARAM> params;
    for (const auto& r : Log()) {
        if (r.message == WM_KEYDOWN || r.message == WM_KEYUP) params.push_back(r.lParam);
    }
    // The low word is the repeat count of 1, 0x53 the scan code, and bit 24 marks an extended key.
    // The repeat adds bit 30, the key was down before, which turns 0x01 into 0x41; the release
    // adds bit 31 as well, which makes 0xC1.
    EXPECT_EQ(params[0], 0x01530001);
    EXPECT_EQ(params[1], 0x41530001);
    // Compared as 32 bits, since bit 31 is set and LPARAM may be wider and signed.
    EXPECT_EQ(static_cast<DWORD>(params[2]), 0xC1530001u);
}

TEST_F(Input, CursorsCaretAndPointerPosition)
{
    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
    ASSERT_NE(arrow, nullptr);
    ASSERT_NE(wait, nullptr);
    EXPECT_NE(arrow, wait);
    // System cursors are shared, so loading one again gives the same handle.
    EXPECT_EQ(LoadCursorW(nullptr, IDC_ARROW), arrow);
    SetLastError(0);
    EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(1)), nullptr);
    EXPECT_NE(GetLastError(), 0u);
    SetCursor(arrow);
    EXPECT_EQ(SetCursor(wait), arrow);
    EXPECT_EQ(GetCursor(), wait);
    EXPECT_TRUE(SetCursorPos(12, 34));
    POINT p;
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 12);
    EXPECT_EQ(p.y, 34);

    HWND w = TopLevel();
    EXPECT_FALSE(SetCaretPos(1, 1)) << "no caret yet";
    ASSERT_TRUE(CreateCaret(w, nullptr, 1, 16));
    EXPECT_TRUE(SetCaretPos(5, 6));
    GetCaretPos(&p);
    EXPECT_EQ(p.x, 5);
    EXPECT_TRUE(ShowCaret(w));
    EXPECT_TRUE(HideCaret(w));
    DestroyWindow(w);
    EXPECT_FALSE(GetCaretPos(&p)) << "the caret goes with its window";
}

} // namespace
