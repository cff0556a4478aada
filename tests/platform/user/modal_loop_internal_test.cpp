/*
 * Runs the modal loop of the window layer and checks how it idles, filters messages and ends. Each
 * test decides from outside when the loop stops: through the flag passed by reference, a pending
 * quit, or the death of the window. The filter writes to a file-level vector because a hook
 * procedure cannot capture locals.
 */
#include <vector>

#include "platform/user/modal_loop.h"
#include "recorder.h"

namespace {

using qvtest::Log;
using qvtest::React;

class ModalLoops : public qvtest::WindowTest {};

std::vector<UINT> g_filtered;
LRESULT CALLBACK Filter(int code, WPARAM w, LPARAM l)
{
    // The windows' first WM_PAINT passes the filter as well; it is not what
    // this test counts.
    const UINT message = reinterpret_cast<const MSG*>(l)->message;
    if (code == MSGF_DIALOGBOX && message != WM_PAINT) g_filtered.push_back(message);
    return CallNextHookEx(nullptr, code, w, l);
}

TEST_F(ModalLoops, TheOwnerIsDisabledIdleIsSentAndTheFilterSeesEachMessage)
{
    HWND owner = TopLevel(0, 0, 600, 400, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND box = CreateWindowExW(0, qvtest::RecordingClass(), u"box", WS_POPUP | WS_VISIBLE, 10, 10,
                               100, 50, owner, nullptr, nullptr, nullptr);
    bool ended = false;
    bool ownerDisabledInside = false;
    int idles = 0;
    React() = [&](HWND h, UINT m, WPARAM wp, LPARAM lp, LRESULT*) {
        if (h == owner && m == WM_ENTERIDLE) {
            EXPECT_EQ(wp, static_cast<WPARAM>(MSGF_DIALOGBOX));
            EXPECT_EQ(reinterpret_cast<HWND>(lp), box);
            ownerDisabledInside = !IsWindowEnabled(owner);
            // The first idle posts a message, which gives the loop work again. Once that is
            // handled the queue runs dry a second time and the flag is set, so idles ends at 2.
            if (++idles == 1) {
                PostMessageW(box, WM_USER, 0, 0);
            } else {
                ended = true;
            }
        }
        return false;
    };
    g_filtered.clear();
    HHOOK hook = SetWindowsHookExW(WH_MSGFILTER, Filter, nullptr, GetCurrentThreadId());
    qvplatform::ModalLoop loop;
    loop.owner = owner;
    loop.window = box;
    EXPECT_TRUE(qvplatform::RunModalLoop(loop, ended));
    UnhookWindowsHookEx(hook);
    EXPECT_TRUE(ownerDisabledInside);
    EXPECT_TRUE(IsWindowEnabled(owner)) << "the owner is enabled again afterwards";
    EXPECT_EQ(idles, 2) << "idle once per time the queue ran dry";
    EXPECT_EQ(g_filtered, (std::vector<UINT>{WM_USER}));
    EXPECT_EQ(qvtest::Count(box, WM_USER), 1);
}

TEST_F(ModalLoops, QuitEndsTheLoopAndReachesTheOuterLoop)
{
    HWND box = CreateWindowExW(0, qvtest::RecordingClass(), u"box", WS_POPUP | WS_VISIBLE, 10, 10,
                               100, 50, nullptr, nullptr, nullptr, nullptr);
    bool ended = false;
    // The quit is pending before the loop starts and ended stays false, so the quit alone makes
    // RunModalLoop return false. GetMessageW then still finds it, with exit code 4.
    PostQuitMessage(4);
    qvplatform::ModalLoop loop;
    loop.window = box;
    EXPECT_FALSE(qvplatform::RunModalLoop(loop, ended));
    MSG msg;
    EXPECT_FALSE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.wParam, 4u);
    // A loop whose window is destroyed ends as well.
    PostMessageW(box, WM_CLOSE, 0, 0);
    // The default procedure answers WM_CLOSE by destroying the window.
    EXPECT_TRUE(qvplatform::RunModalLoop(loop, ended));
    EXPECT_FALSE(IsWindow(box));
}

} // namespace
