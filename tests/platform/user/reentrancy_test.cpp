// Window procedures may destroy windows from inside any message. Whatever
// message a window dies in, the calls under way must return cleanly (these
// tests matter most under AddressSanitizer).
#include <vector>

#include "recorder.h"

namespace {

using qvtest::React;

class DestroyedInside : public qvtest::WindowTest {};

// Reacts like the recording procedure but logs nothing, and ends in DefMDIChildProcW, which MDI
// documents need in place of DefWindowProcW.
LRESULT CALLBACK MdiDocumentProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    LRESULT result = 0;
    if (qvtest::React() && qvtest::React()(w, m, wp, lp, &result)) return result;
    return DefMDIChildProcW(w, m, wp, lp);
}

TEST_F(DestroyedInside, AnyMessageOfTheWindowOrItsChild)
{
    const UINT messages[] = {WM_GETMINMAXINFO, WM_NCCALCSIZE,        WM_CREATE,      WM_SIZE,
                             WM_MOVE,          WM_SHOWWINDOW,        WM_WINDOWPOSCHANGING,
                             WM_WINDOWPOSCHANGED, WM_NCACTIVATE,     WM_ACTIVATE,    WM_SETFOCUS,
                             WM_KILLFOCUS,     WM_ENABLE,            WM_SETTEXT,     WM_STYLECHANGING,
                             WM_PARENTNOTIFY,  WM_MOUSEACTIVATE,     WM_SETCURSOR,   WM_NCHITTEST,
                             WM_CAPTURECHANGED, WM_DESTROY,          WM_LBUTTONDOWN, WM_KEYDOWN,
                             WM_CHAR,          WM_CONTEXTMENU,       WM_TIMER};
    // The clock is moved by hand, so the advance by 20 below passes the 10 ms period of both
    // timers without waiting.
    QvSetTestClock(0, nullptr);
    for (bool killChild : {false, true}) {
        for (UINT message : messages) {
            SCOPED_TRACE(message);
            SCOPED_TRACE(killChild ? "the child dies" : "the top-level window dies");
            HWND top = nullptr, child = nullptr;
            React() = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT*) {
                // Both handles are null until their creation has returned, so a window does not
                // match during its own creation. The top-level window can still die while its
                // child is being created, through WM_PARENTNOTIFY. For WM_DESTROY this destroys a
                // window that is already being destroyed.
                if (m == message && ((killChild && h == child) || (!killChild && h == top)) && top) {
                    DestroyWindow(killChild ? child : top);
                }
                // Returning false sends the default procedure on with a window that may just have
                // been destroyed, which is part of the test.
                return false;
            };
            top = TopLevel(10, 10, 300, 200, WS_OVERLAPPEDWINDOW);
            if (top) child = Child(top, 1, 5, 5, 100, 100);
            // This window is not a target. It takes capture and activation away from the other
            // two, which brings them the messages for losing these.
            HWND other = TopLevel(400, 10, 100, 100, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
            SetTimer(top, 1, 10, nullptr);
            SetTimer(child, 2, 10, nullptr);
            // Either window may be dead by now, so the calls below ignore their results. What
            // counts is that they return.
            ShowWindow(top, SW_SHOW);
            SetFocus(child);
            SetCapture(child);
            SetCapture(other);
            QvHostClick(QV_MOUSE_LEFT, 50, 80);
            QvHostPressKey('A', 0);
            QvHostClick(QV_MOUSE_RIGHT, 50, 80);
            QvAdvanceTestClock(20);
            QvHostRunPending();
            SetWindowTextW(top, u"t");
            SetWindowTextW(child, u"c");
            MoveWindow(top, 20, 20, 320, 220, TRUE);
            MoveWindow(child, 1, 1, 90, 90, TRUE);
            ShowWindow(top, SW_MAXIMIZE);
            ShowWindow(top, SW_MINIMIZE);
            ShowWindow(top, SW_RESTORE);
            SetWindowLongPtrW(top, GWL_STYLE, WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_VSCROLL);
            EnableWindow(child, FALSE);
            EnableWindow(top, FALSE);
            SetActiveWindow(other);
            DestroyWindow(child);
            DestroyWindow(top);
            DestroyWindow(other);
            // If the message never reached its target, the explicit calls above destroyed it, so
            // both handles must be invalid either way.
            EXPECT_FALSE(IsWindow(top));
            EXPECT_FALSE(IsWindow(child));
            // Dropped before the locals it refers to go out of scope.
            React() = nullptr;
        }
    }
}

TEST_F(DestroyedInside, MdiActivationAndArrangement)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = MdiDocumentProc;
    wc.lpszClassName = u"QvTestFragileDocument";
    RegisterClassW(&wc);
    const UINT messages[] = {WM_MDIACTIVATE, WM_NCACTIVATE, WM_SIZE, WM_WINDOWPOSCHANGED,
                             WM_SETFOCUS, WM_KILLFOCUS};
    for (UINT message : messages) {
        SCOPED_TRACE(message);
        HWND frame = TopLevel(0, 0, 800, 600, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        CLIENTCREATESTRUCT ccs{nullptr, 100};
        HWND client = CreateWindowExW(0, u"MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 800,
                                      600, frame, nullptr, nullptr, &ccs);
        std::vector<HWND> docs;
        std::vector<std::pair<HWND, int>> seen;
        int deaths = 0;
        React() = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT*) {
            // Each document dies the second time it sees the message.
            if (m != message || docs.empty() || h == frame) return false;
            for (auto& [window, count] : seen) {
                if (window == h && ++count == 2) {
                    ++deaths;
                    DestroyWindow(h);
                    // The reaction must leave the loop here. DestroyWindow sends messages that
                    // re-enter it and may append to seen, after which the references held by the
                    // loop are no longer valid.
                    return false;
                }
            }
            seen.emplace_back(h, 1);
            return false;
        };
        for (int i = 0; i < 4; ++i) {
            MDICREATESTRUCTW mcs{u"QvTestFragileDocument", u"d", nullptr, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};
            HWND d = reinterpret_cast<HWND>(SendMessageW(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
            docs.push_back(d);
        }
        // Handles of documents that died stay in the list, so these requests also name windows
        // that no longer exist.
        for (HWND d : docs) SendMessageW(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(d), 0);
        SendMessageW(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(docs[0]), 0);
        // A wParam of 0 starts from the active document. The last argument selects the next
        // document when 0 and the previous one when 1.
        SendMessageW(client, WM_MDINEXT, 0, 0);
        SendMessageW(client, WM_MDINEXT, 0, 1);
        SendMessageW(client, WM_MDICASCADE, 0, 0);
        SendMessageW(client, WM_MDITILE, MDITILE_HORIZONTAL, 0);
        MoveWindow(client, 0, 0, 700, 500, TRUE);
        for (HWND d : docs) SendMessageW(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(d), 0);
        // With the survivors destroyed as well, no document may be left as the active one.
        EXPECT_EQ(SendMessageW(client, WM_MDIGETACTIVE, 0, 0), 0);
        // Without a death, no document would have seen the message twice and the round would have
        // tested nothing.
        EXPECT_GT(deaths, 0);
        DestroyWindow(frame);
        React() = nullptr;
    }
}

} // namespace
