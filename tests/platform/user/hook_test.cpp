/*
 * Exercises thread hooks: a CBT hook that watches and moves a window being created, one that
 * refuses creation and activation, and a chain of message filters run from a modal loop. The hook
 * procedures are plain callbacks without a context argument, so they share handles, an atom and
 * their recordings with the tests through globals, and the tests clear the recordings before the
 * step they check. Hooks installed through the fixture are taken off in its TearDown.
 */
#include <vector>

#include "recorder.h"

namespace {

using qvtest::Log;
using qvtest::React;

class Hooks : public qvtest::WindowTest {
protected:
    void TearDown() override
    {
        // The hooks go before the base class tears down, so that a refusing or recording hook has
        // no part in what happens there or in the next test.
        for (HHOOK h : installed) UnhookWindowsHookEx(h);
        installed.clear();
        WindowTest::TearDown();
    }
    HHOOK Install(int type, HOOKPROC proc)
    {
        // A null module is accepted because the hook is bound to this thread. A failed install
        // gives null and is not listed for removal.
        HHOOK h = SetWindowsHookExW(type, proc, nullptr, GetCurrentThreadId());
        if (h) installed.push_back(h);
        return h;
    }
    std::vector<HHOOK> installed;
};

HHOOK g_cbt = nullptr;
std::vector<std::pair<int, HWND>> g_cbtCalls;
ATOM g_centredClass = 0;

// Centres every window of one class at creation, as a message-box hook
// centres the box over the main window.
LRESULT CALLBACK CentringCbtHook(int code, WPARAM wParam, LPARAM lParam)
{
    // The hook contract wants negative codes passed on without being acted upon.
    if (code < 0) return CallNextHookEx(g_cbt, code, wParam, lParam);
    g_cbtCalls.emplace_back(code, reinterpret_cast<HWND>(wParam));
    if (code == HCBT_CREATEWND) {
        auto* cbt = reinterpret_cast<CBT_CREATEWNDW*>(lParam);
        WCHAR name[64];
        GetClassNameW(reinterpret_cast<HWND>(wParam), name, 64);
        if (GetClassLongPtrW(reinterpret_cast<HWND>(wParam), GCW_ATOM) == g_centredClass) {
            // Writing to lpcs changes the position the window is then created with. A 300 by 120
            // box on a 1920 by 1080 screen gets x = 810 and y = 480 - 80 = 400.
            cbt->lpcs->x = (GetSystemMetrics(SM_CXSCREEN) - cbt->lpcs->cx) / 2;
            cbt->lpcs->y = (GetSystemMetrics(SM_CYSCREEN) - cbt->lpcs->cy) / 2 - 80;
        }
    }
    return CallNextHookEx(g_cbt, code, wParam, lParam);
}

TEST_F(Hooks, ACbtHookSeesCreationFirstAndCanMoveTheWindow)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = qvtest::RecordingProc;
    wc.lpszClassName = u"QvTestBox";
    // The atom has to be known before the window is created, since the hook compares it during
    // creation.
    g_centredClass = RegisterClassW(&wc);
    g_cbtCalls.clear();
    g_cbt = Install(WH_CBT, CentringCbtHook);
    ASSERT_NE(g_cbt, nullptr);
    Log().clear();
    HWND box = CreateWindowExW(0, u"QvTestBox", u"box", WS_POPUP | WS_VISIBLE, 0, 0, 300, 120,
                               nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(box, nullptr);
    ASSERT_FALSE(g_cbtCalls.empty());
    EXPECT_EQ(g_cbtCalls[0], std::make_pair(HCBT_CREATEWND, box));
    EXPECT_EQ(Log().front().message, static_cast<UINT>(WM_GETMINMAXINFO))
        << "the hook runs before the window's first message";
    RECT r;
    GetWindowRect(box, &r);
    EXPECT_EQ(r.left, (1920 - 300) / 2);
    EXPECT_EQ(r.top, (1080 - 120) / 2 - 80);
    // Showing it activated it, which the hook saw too.
    bool sawActivate = false, sawFocus = false;
    // The two codes are searched for rather than expected at a fixed place, as other calls may
    // come between them.
    for (auto [code, window] : g_cbtCalls) {
        sawActivate |= code == HCBT_ACTIVATE && window == box;
        sawFocus |= code == HCBT_SETFOCUS && window == box;
    }
    EXPECT_TRUE(sawActivate);
    EXPECT_TRUE(sawFocus);
    g_cbtCalls.clear();
    DestroyWindow(box);
    ASSERT_FALSE(g_cbtCalls.empty());
    EXPECT_EQ(g_cbtCalls[0], std::make_pair(HCBT_DESTROYWND, box));
}

// A nonzero answer refuses the action. The hook answers by itself and does not ask the next one.
LRESULT CALLBACK RefusingCbtHook(int code, WPARAM, LPARAM)
{
    return (code == HCBT_CREATEWND || code == HCBT_ACTIVATE) ? 1 : 0;
}

TEST_F(Hooks, ACbtHookCanRefuseCreationAndActivation)
{
    // Created before the hook goes in, which would refuse it, to have an active window that must
    // stay active.
    HWND before = TopLevel(0, 0, 100, 100, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    ASSERT_EQ(GetActiveWindow(), before);
    HHOOK hook = Install(WH_CBT, RefusingCbtHook);
    Log().clear();
    EXPECT_EQ(TopLevel(), nullptr);
    EXPECT_TRUE(Log().empty()) << "a refused window gets no message at all";
    UnhookWindowsHookEx(hook);
    // The handle is already unhooked, so it is taken off the list that TearDown works through.
    installed.clear();
    HWND other = TopLevel(0, 0, 100, 100);
    // The second window had to be created with no hook in place; now the same hook refuses its
    // activation.
    Install(WH_CBT, RefusingCbtHook);
    EXPECT_EQ(SetActiveWindow(other), nullptr);
    EXPECT_EQ(GetActiveWindow(), before);
}

HHOOK g_first = nullptr;
HHOOK g_second = nullptr;
std::vector<int> g_order;

LRESULT CALLBACK FirstFilter(int code, WPARAM w, LPARAM l)
{
    g_order.push_back(1);
    return CallNextHookEx(g_first, code, w, l);
}

// The newer hook handles F1 in dialogs and passes everything else on.
LRESULT CALLBACK SecondFilter(int code, WPARAM w, LPARAM l)
{
    g_order.push_back(2);
    const MSG* msg = reinterpret_cast<const MSG*>(l);
    if (code == MSGF_DIALOGBOX && msg->message == WM_KEYDOWN && msg->wParam == VK_F1) return 1;
    return CallNextHookEx(g_second, code, w, l);
}

std::vector<UINT> g_filtered;
// Installed last and so called first: it records a message even when SecondFilter then takes it.
LRESULT CALLBACK LoggingFilter(int code, WPARAM w, LPARAM l)
{
    if (code == MSGF_DIALOGBOX) g_filtered.push_back(reinterpret_cast<const MSG*>(l)->message);
    return CallNextHookEx(nullptr, code, w, l);
}

// A modal loop as the dialog manager runs it: each message is offered to
// the message filter first; a message the filter takes is not dispatched.
int RunModalLoop(HWND dialog)
{
    int dispatched = 0;
    MSG msg;
    // The window is checked before waiting: once the dialog is destroyed there may be no further
    // message, and GetMessageW would block.
    while (IsWindow(dialog) && GetMessageW(&msg, nullptr, 0, 0)) {
        if (CallMsgFilterW(&msg, MSGF_DIALOGBOX)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        ++dispatched;
    }
    return dispatched;
}

TEST_F(Hooks, AMessageFilterSeesTheMessagesOfAModalLoopNewestHookFirst)
{
    HWND owner = TopLevel(0, 0, 600, 400, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND dialog = CreateWindowExW(0, qvtest::RecordingClass(), u"dialog", WS_POPUP | WS_VISIBLE,
                                  100, 100, 200, 100, owner, nullptr, nullptr, nullptr);
    HWND field = Child(dialog, 7111, 10, 10, 80, 20);
    SetFocus(field);
    g_order.clear();
    g_first = Install(WH_MSGFILTER, FirstFilter);
    g_second = Install(WH_MSGFILTER, SecondFilter);
    g_filtered.clear();
    Install(WH_MSGFILTER, LoggingFilter);
    // The key-up of K is the last input queued, so destroying the dialog there ends the loop after
    // the other keys were handled. Returning false leaves the message to its normal handling.
    React() = [dialog, field](HWND h, UINT m, WPARAM wp, LPARAM, LRESULT*) {
        if (h == field && m == WM_KEYUP && wp == 'K') DestroyWindow(dialog);
        return false;
    };
    QvHostPressKey(VK_F1, 0);
    QvHostPressKey('K', 0);
    Log().clear();
    RunModalLoop(dialog);
    // F1 down was taken by the second filter, so only its key-up reached
    // the field; K came through with its character.
    const std::vector<UINT> expectedFiltered = {WM_KEYDOWN, WM_KEYUP, WM_KEYDOWN, WM_CHAR, WM_KEYUP};
    EXPECT_EQ(g_filtered, expectedFiltered);
    EXPECT_EQ(qvtest::Count(field, WM_KEYDOWN), 1);
    EXPECT_EQ(qvtest::Last(field, WM_KEYDOWN)->wParam, static_cast<WPARAM>('K'));
    EXPECT_EQ(qvtest::Count(field, WM_CHAR), 1);
    // F1 down: the newer filter takes it and the older never sees it; F1 up:
    // newer, then older.
    ASSERT_GE(g_order.size(), 3u);
    EXPECT_EQ(std::vector<int>(g_order.begin(), g_order.begin() + 3), (std::vector<int>{2, 2, 1}));
}

TEST_F(Hooks, HookHandlesAndKindsAreChecked)
{
    // Cleared so that the error code read below stems from the failing call.
    SetLastError(0);
    EXPECT_EQ(SetWindowsHookExW(99, LoggingFilter, nullptr, GetCurrentThreadId()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HOOK_FILTER));
    // Thread 0 asks for a hook on all threads, which cannot do without a module.
    EXPECT_EQ(SetWindowsHookExW(WH_CBT, LoggingFilter, nullptr, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HOOK_NEEDS_HMOD));
    EXPECT_EQ(SetWindowsHookExW(WH_KEYBOARD_LL, LoggingFilter, nullptr, GetCurrentThreadId()),
              nullptr)
        << "a kind the layer never calls is refused, not accepted in vain";
    HHOOK h = SetWindowsHookExW(WH_MSGFILTER, LoggingFilter, nullptr, GetCurrentThreadId());
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(UnhookWindowsHookEx(h));
    SetLastError(0);
    EXPECT_FALSE(UnhookWindowsHookEx(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HOOK_HANDLE));
    MSG msg{};
    EXPECT_FALSE(CallMsgFilterW(&msg, MSGF_DIALOGBOX));
}

} // namespace
