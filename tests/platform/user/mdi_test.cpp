/*
 * Checks an MDI client, its children and the frame's default procedure by sending them messages
 * and looking at the outcome. SetUp registers a child class whose procedure logs each message
 * before the default handling, then puts a client into a visible frame. Documents are created and
 * the active one is queried by messages to that client. The activation test clears the log, acts,
 * and reads the WM_MDIACTIVATE entries back as records, while the others compare window states,
 * captions, rectangles and scroll ranges.
 */
#include <string>
#include <utility>
#include <vector>

#include "platform/controls.h"
#include "platform/menu.h"
#include "recorder.h"

namespace {

using qvtest::Log;
using qvtest::React;

// Written by RecordingChildProc on WM_CREATE and overwritten by the next child, so a test has to
// read it right after the creation it asks about.
LPARAM g_createParam = 0;

LRESULT CALLBACK RecordingChildProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    // Logging comes before the default procedure, so messages that it sends in turn are recorded
    // after the one that caused them.
    qvtest::Log().push_back({w, m, wp, lp});
    if (m == WM_CREATE) {
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
        // For an MDI child lpCreateParams points to the MDI creation record, not to the caller's
        // own value, which is that record's lParam. The cast holds only for windows created as MDI
        // children.
        g_createParam = static_cast<const MDICREATESTRUCTW*>(cs->lpCreateParams)->lParam;
    }
    return DefMDIChildProcW(w, m, wp, lp);
}

// One WM_MDIACTIVATE as a single child received it. A switch from first to second gives two of
// these: {first, first, second} for the child that loses and {second, first, second} for the one
// that gains.
struct Activation {
    HWND receiver;
    HWND deactivated;
    HWND activated;
    bool operator==(const Activation& o) const
    {
        return receiver == o.receiver && deactivated == o.deactivated && activated == o.activated;
    }
};

std::vector<Activation> Activations()
{
    std::vector<Activation> out;
    for (const auto& r : Log()) {
        // The child's form of the message has the deactivated window in wParam and the activated
        // one in lParam. The form sent to the client differs: there wParam is the child to
        // activate.
        if (r.message == WM_MDIACTIVATE) {
            out.push_back({r.window, reinterpret_cast<HWND>(r.wParam), reinterpret_cast<HWND>(r.lParam)});
        }
    }
    return out;
}

class Mdi : public qvtest::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        WNDCLASSW wc{};
        wc.lpfnWndProc = RecordingChildProc;
        wc.lpszClassName = u"QvTestDocument";
        RegisterClassW(&wc);
        frame = TopLevel(0, 0, 1000, 700, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        // 2200 is the ID of the first child, and later children count up from it. The window menu
        // command in the activation test relies on this number.
        CLIENTCREATESTRUCT ccs{reinterpret_cast<HANDLE>(static_cast<INT_PTR>(0x99)), 2200};
        // The size of 1000 by 600 is the basis of the numbers in the scroll bar test. Both scroll
        // bar styles are given here, yet that test expects them to be off while there are no
        // children.
        client = CreateWindowExW(0, u"MDICLIENT", u"",
                                 WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_VSCROLL |
                                     WS_HSCROLL | WS_VISIBLE,
                                 0, 40, 1000, 600, frame, nullptr, nullptr, &ccs);
        ASSERT_NE(client, nullptr);
    }
    HWND CreateDocument(LPCWSTR title, LPARAM param = 0)
    {
        MDICREATESTRUCTW mcs{u"QvTestDocument", title, nullptr, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, 0, param};
        // The record can live on the stack because SendMessageW returns only after the child has
        // been created. The result is null if creation fails.
        return reinterpret_cast<HWND>(SendMessageW(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
    }
    HWND Active(BOOL* maximised = nullptr)
    {
        // The client writes the maximised state through lParam; null is passed when the caller
        // does not want it.
        return reinterpret_cast<HWND>(SendMessageW(client, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(maximised)));
    }
    HWND frame = nullptr;
    HWND client = nullptr;
};

TEST_F(Mdi, ActivationSendsWmMdiActivateWithTheRightPairOfWindows)
{
    Log().clear();
    HWND first = CreateDocument(u"one", 11);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(g_createParam, 11) << "WM_CREATE carries the MDI creation record";
    // No child was active before, so there is a single message, to the new child, with null as the
    // window that was deactivated.
    EXPECT_EQ(Activations(), (std::vector<Activation>{{first, nullptr, first}}));
    EXPECT_EQ(GetFocus(), first);

    // A window made with CreateWindowExW and WS_EX_MDICHILD becomes an MDI
    // child too, with the client's standard style.
    Log().clear();
    // The last argument is the plain value 22. It still arrives in the lParam of an MDI creation
    // record, so RecordingChildProc reads both ways of creating a child alike.
    HWND second = CreateWindowExW(WS_EX_MDICHILD, u"QvTestDocument", u"two", 0, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, client, nullptr,
                                  nullptr, reinterpret_cast<LPVOID>(22));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(g_createParam, 22);
    EXPECT_EQ(GetWindowLongPtrW(second, GWL_STYLE) & (WS_CHILD | WS_CAPTION | WS_THICKFRAME),
              WS_CHILD | WS_CAPTION | WS_THICKFRAME);
    EXPECT_EQ(GetDlgCtrlID(first), 2200);
    EXPECT_EQ(GetDlgCtrlID(second), 2201);
    EXPECT_EQ(Activations(), (std::vector<Activation>{{first, first, second}, {second, first, second}}));
    HWND third = CreateDocument(u"three");

    // The steps build on each other: each begins with the active child the previous one left. An
    // empty expected list means that no child may be told anything.
    struct Step {
        const char* name;
        std::function<void()> act;
        HWND activeAfter;
        std::vector<Activation> expected;
    };
    // third is active at the start. The results follow the stacking order, where moving to the
    // next child puts the one left behind at the bottom. After Ctrl+F6 the order is second, first,
    // third; the menu command lifts first to the top, so destroying it uncovers second, and
    // closing that uncovers third.
    const Step steps[] = {
        {"WM_MDIACTIVATE", [&] { SendMessageW(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(first), 0); },
         first, {{third, third, first}, {first, third, first}}},
        {"same child again", [&] { SendMessageW(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(first), 0); },
         first, {}},
        {"WM_MDINEXT", [&] { SendMessageW(client, WM_MDINEXT, 0, 0); },
         third, {{first, first, third}, {third, first, third}}},
        {"Ctrl+F6", [&] { QvHostPressKey(VK_F6, MK_CONTROL); MSG msg;
                          while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                              // The client must see each key before it is translated and
                              // dispatched, otherwise Ctrl+F6 would reach the child as an ordinary
                              // key.
                              if (!TranslateMDISysAccel(client, &msg)) { TranslateMessage(&msg); DispatchMessageW(&msg); }
                          } },
         second, {{third, third, second}, {second, third, second}}},
        {"window menu command", [&] { DefFrameProcW(frame, client, WM_COMMAND, 2200, 0); },
         first, {{second, second, first}, {first, second, first}}},
        {"destroying the active child", [&] { SendMessageW(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(first), 0); },
         second, {{first, first, second}, {second, first, second}}},
        {"Ctrl+F4 closes", [&] { QvHostPressKey(VK_F4, MK_CONTROL); MSG msg;
                          while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                              if (!TranslateMDISysAccel(client, &msg)) { TranslateMessage(&msg); DispatchMessageW(&msg); }
                          } },
         third, {{second, second, third}, {third, second, third}}},
        {"the last child goes", [&] { DestroyWindow(third); }, nullptr, {{third, third, nullptr}}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        Log().clear();
        s.act();
        EXPECT_EQ(Active(), s.activeAfter);
        EXPECT_EQ(Activations(), s.expected);
        // After the last child has gone there is no active child whose focus could be checked.
        if (s.activeAfter) {
            EXPECT_EQ(GetFocus(), s.activeAfter);
        }
    }
    // first went by WM_MDIDESTROY and second by Ctrl+F4; both have to be really destroyed, not
    // just hidden.
    EXPECT_FALSE(IsWindow(first));
    EXPECT_FALSE(IsWindow(second));
}

TEST_F(Mdi, AMaximisedChildFillsTheClientAndPassesItsStateOn)
{
    HWND one = CreateDocument(u"one");
    HWND two = CreateDocument(u"two");
    SendMessageW(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(two), 0);
    BOOL maximised = FALSE;
    EXPECT_EQ(Active(&maximised), two);
    EXPECT_TRUE(maximised);
    EXPECT_TRUE(IsZoomed(two));
    RECT clientArea, childClient;
    GetClientRect(client, &clientArea);
    GetClientRect(two, &childClient);
    // The client areas are equal in size, and the origins compared below are equal too, so the
    // caption and borders of the maximised child must lie outside what is visible.
    EXPECT_EQ(childClient.right, clientArea.right);
    EXPECT_EQ(childClient.bottom, clientArea.bottom);
    POINT origin{0, 0}, clientOrigin{0, 0};
    ClientToScreen(two, &origin);
    ClientToScreen(client, &clientOrigin);
    EXPECT_EQ(origin.x, clientOrigin.x) << "the frame of a maximised child lies outside the client";
    EXPECT_EQ(origin.y, clientOrigin.y);
    EXPECT_EQ(qvtest::Last(two, WM_SIZE)->wParam, static_cast<WPARAM>(SIZE_MAXIMIZED));

    // The maximised state moves with the activation: the child that becomes active takes it over
    // and the former one returns to its normal size.
    SendMessageW(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(one), 0);
    EXPECT_TRUE(IsZoomed(one));
    EXPECT_FALSE(IsZoomed(two));
    HWND three = CreateDocument(u"three");
    EXPECT_TRUE(IsZoomed(three)) << "a new child opens maximised while the others are";
    EXPECT_FALSE(IsZoomed(one));

    // Restoring ends the state for the client as a whole, so the minimising below starts with no
    // maximised child.
    SendMessageW(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(three), 0);
    EXPECT_FALSE(IsZoomed(three));
    EXPECT_EQ(qvtest::Last(three, WM_SIZE)->wParam, static_cast<WPARAM>(SIZE_RESTORED));

    ShowWindow(one, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(one));
    EXPECT_EQ(qvtest::Last(one, WM_SIZE)->wParam, static_cast<WPARAM>(SIZE_MINIMIZED));
    RECT r;
    GetClientRect(one, &r);
    EXPECT_EQ(r.right, 0);
}

// The frame's caption names its maximised child; the frame's own title,
// set while it does, stays first. A frame without a menu bar has only the
// caption to show.
TEST_F(Mdi, TheFrameCaptionNamesTheMaximisedChild)
{
    // Reads the text back from the frame window itself. The buffer holds 63 characters and the
    // terminating null; a longer caption would be cut.
    const auto caption = [&] {
        WCHAR text[64] = {};
        GetWindowTextW(frame, text, 64);
        return std::u16string(text);
    };
    HWND one = CreateDocument(u"one");
    HWND two = CreateDocument(u"two");
    EXPECT_EQ(caption(), u"top");
    SendMessageW(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(two), 0);
    EXPECT_EQ(caption(), u"top - [two]");
    EXPECT_EQ(GetMenu(frame), nullptr);
    // The frame's procedure passes its text on to the frame's default.
    DefFrameProcW(frame, client, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"Program"));
    // Only the frame's own part is replaced; the child's name in brackets is added again after the
    // new title.
    EXPECT_EQ(caption(), u"Program - [two]");
    SendMessageW(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(one), 0);
    EXPECT_EQ(caption(), u"Program - [one]");
    SendMessageW(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(one), 0);
    EXPECT_EQ(caption(), u"Program");
    // A text set while nothing is maximised is the frame's own.
    DefFrameProcW(frame, client, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"Again"));
    // Maximising must start from the title set just before, not from the one remembered during the
    // earlier maximised period.
    SendMessageW(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(one), 0);
    EXPECT_EQ(caption(), u"Again - [one]");
    SendMessageW(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(one), 0);
    EXPECT_EQ(caption(), u"Again - [two]") << "the next child takes the maximised state";
    SendMessageW(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(two), 0);
    EXPECT_EQ(caption(), u"Again");
}

TEST_F(Mdi, CascadeAndTileArrangeTheVisibleChildren)
{
    HWND a = CreateDocument(u"a");
    HWND b = CreateDocument(u"b");
    EXPECT_TRUE(SendMessageW(client, WM_MDITILE, MDITILE_VERTICAL, 0));
    RECT ra, rb, area;
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    GetClientRect(client, &area);
    EXPECT_EQ((ra.right - ra.left) + (rb.right - rb.left), area.right) << "side by side";
    // When the width is odd, one child gets the extra pixel, so a difference of 1 is accepted
    // while the sum above has to be exact.
    EXPECT_LE(std::abs((ra.right - ra.left) - (rb.right - rb.left)), 1);
    EXPECT_EQ(ra.bottom - ra.top, area.bottom);
    EXPECT_NE(ra.left, rb.left);
    SendMessageW(client, WM_MDICASCADE, 0, 0);
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    const int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
    // The distance is compared without its sign, because the test does not fix which child is
    // placed first.
    EXPECT_EQ(std::abs(rb.left - ra.left), step);
    EXPECT_EQ(Active(), b) << "arranging keeps the active child";
}

// The scroll bars are there only while a child reaches beyond the visible
// area, and scrolling moves the children.
TEST_F(Mdi, TheScrollBarsShowOnlyChildrenThatReachBeyondTheArea)
{
    const auto bars = [&] {
        // The style bits tell whether a bar is present now, whatever range it holds.
        const LONG style = GetWindowLongW(client, GWL_STYLE);
        return std::pair<bool, bool>((style & WS_HSCROLL) != 0, (style & WS_VSCROLL) != 0);
    };
    using Bars = std::pair<bool, bool>;
    EXPECT_EQ(bars(), Bars(false, false)) << "no children";
    HWND doc = CreateDocument(u"doc");
    MoveWindow(doc, 10, 10, 300, 200, TRUE);
    EXPECT_EQ(bars(), Bars(false, false)) << "the child fits";

    // Beyond the right edge only: a horizontal bar whose range is the
    // area and the child, the area's page at position 0.
    MoveWindow(doc, 900, 10, 300, 200, TRUE);
    // The right edge is at 900 + 300 = 1200, beyond the width of 1000, while the bottom edge at
    // 210 still fits.
    EXPECT_EQ(bars(), Bars(true, false));
    // GetScrollInfo needs the structure's size and the mask filled in before the call.
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(client, SB_HORZ, &info));
    RECT area;
    GetClientRect(client, &area);
    EXPECT_EQ(info.nMin, 0);
    // The range includes its end, so an extent of 1200 pixels is 0 to 1199.
    EXPECT_EQ(info.nMax, 1199);
    EXPECT_EQ(info.nPage, static_cast<UINT>(area.right));
    EXPECT_EQ(info.nPos, 0);
    // The horizontal bar takes its height out of the client area.
    EXPECT_EQ(area.bottom, 600 - GetSystemMetrics(SM_CYHSCROLL));

    // With a second child at the area's corner, scrolled to the end: the
    // far child is in view, and the bar now reaches back to the near one.
    HWND near = CreateDocument(u"near");
    MoveWindow(near, 0, 0, 300, 200, TRUE);
    SendMessageW(client, WM_HSCROLL, SB_BOTTOM, 0);
    RECT placed;
    GetWindowRect(doc, &placed);
    POINT corner{placed.right, placed.top};
    ScreenToClient(client, &corner);
    EXPECT_EQ(corner.x, area.right) << "the child's right edge at the area's";
    ASSERT_TRUE(GetScrollInfo(client, SB_HORZ, &info));
    // Scrolling to the end moved the children left. With an area 1000 wide that is 200 pixels: doc
    // now ends at 1000 and near starts at -200, which is the new minimum. The position stays 0
    // because the range is counted from the visible area.
    EXPECT_EQ(info.nMin, area.right - 1200);
    EXPECT_EQ(info.nPos, 0);
    SendMessageW(client, WM_HSCROLL, SB_TOP, 0);
    GetWindowRect(doc, &placed);
    // GetWindowRect gives screen coordinates, so the corner has to be converted before it is
    // compared with a position in the client.
    corner = POINT{placed.left, placed.top};
    ScreenToClient(client, &corner);
    EXPECT_EQ(corner.x, 900) << "back where it was";
    SendMessageW(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(near), 0);
    EXPECT_EQ(bars(), Bars(true, false));

    // Below and to the right: both; maximised or gone: none.
    MoveWindow(doc, 900, 500, 300, 200, TRUE);
    // The edges are at 1200 and 700, beyond the area in both directions.
    EXPECT_EQ(bars(), Bars(true, true));
    SendMessageW(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(doc), 0);
    EXPECT_EQ(bars(), Bars(false, false)) << "a maximised child fills the area";
    SendMessageW(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(doc), 0);
    // Both bars must return after each change, so that the next check starts from the same state
    // and tests its own cause alone.
    EXPECT_EQ(bars(), Bars(true, true));
    ShowWindow(doc, SW_HIDE);
    EXPECT_EQ(bars(), Bars(false, false)) << "a hidden child does not count";
    ShowWindow(doc, SW_SHOW);
    EXPECT_EQ(bars(), Bars(true, true));
    SendMessageW(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(doc), 0);
    EXPECT_EQ(bars(), Bars(false, false));
}

TEST_F(Mdi, TheFrameDefaultsSizeTheClientAndForwardFocus)
{
    HWND doc = CreateDocument(u"doc");
    // The new size is in the message, width 800 in the low word and height 500 in the high word.
    // The frame itself is not resized, so the client must take its size from there.
    DefFrameProcW(frame, client, WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 500));
    RECT r;
    GetClientRect(client, &r);
    EXPECT_EQ(r.right, 800) << "the child fits: no scroll bars";
    EXPECT_EQ(r.bottom, 500);
    SetFocus(frame);
    // The default procedure is called directly with the message a frame gets on receiving focus.
    DefFrameProcW(frame, client, WM_SETFOCUS, 0, 0);
    EXPECT_EQ(GetFocus(), doc) << "focus goes through the client to the active child";
    // With neither a client nor a message the call must answer false, which tells a message loop
    // to translate and dispatch as usual.
    EXPECT_FALSE(TranslateMDISysAccel(nullptr, nullptr));
    MSG msg{doc, WM_KEYDOWN, VK_F6, 0, 0, {0, 0}};
    EXPECT_FALSE(TranslateMDISysAccel(frame, &msg)) << "not an MDI client";
}

} // namespace
