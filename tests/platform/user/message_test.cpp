/*
 * Checks the message queue and what feeds it: posted messages, quit, timers, key translation,
 * sends, broadcasts and waiting. Tests either take messages out undispatched, mostly with Drain,
 * and look at them, or let them run and read the recorder's log; the React hook supplies a window
 * procedure's answers. Timer and wait tests set a test clock and move it themselves, so that a
 * timer's due time can be checked to the millisecond.
 */
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "recorder.h"

namespace {

using qvtest::Filtered;
using qvtest::Log;
using qvtest::React;

class Messages : public qvtest::WindowTest {};

// Removes the matching messages without dispatching them, so no window procedure handles them. A
// range of 0 to 0 sets no limit on the message number.
std::vector<MSG> Drain(HWND filter, UINT first, UINT last)
{
    std::vector<MSG> out;
    MSG msg;
    while (PeekMessageW(&msg, filter, first, last, PM_REMOVE)) out.push_back(msg);
    return out;
}

TEST_F(Messages, PostedMessagesKeepTheirOrderAndPeekFiltersByWindowAndRange)
{
    HWND a = TopLevel();
    HWND b = TopLevel();
    HWND aChild = Child(a, 1, 0, 0, 5, 5);
    struct Post {
        HWND window;
        UINT message;
    };
    // The message number is posted as wParam too. The entry with a null window goes to the
    // thread's queue and belongs to no window.
    const Post posts[] = {{a, WM_USER + 1}, {b, WM_USER + 2}, {aChild, WM_USER + 3},
                          {a, WM_APP + 1},  {nullptr, WM_USER + 4}, {b, WM_USER + 5}};
    for (const Post& p : posts) ASSERT_TRUE(PostMessageW(p.window, p.message, p.message, 0));

    MSG peeked;
    ASSERT_TRUE(PeekMessageW(&peeked, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(peeked.message, static_cast<UINT>(WM_USER + 1)) << "PM_NOREMOVE leaves it in place";

    struct Filter {
        const char* name;
        HWND window;
        UINT first, last;
        std::vector<UINT> expected;
    };
    // The order counts, since each filter removes what it finds. The first three take four of the
    // six messages, so the last one, without limits, finds just WM_USER + 2 and + 5. The window
    // value -1 selects messages that have no window.
    const Filter filters[] = {
        // A window filter takes the window's messages and its children's.
        {"window a, user range", a, WM_USER, WM_USER + 100, {WM_USER + 1, WM_USER + 3}},
        {"thread messages only", reinterpret_cast<HWND>(-1), 0, 0, {WM_USER + 4}},
        {"app range, any window", nullptr, WM_APP, 0xBFFF, {WM_APP + 1}},
        {"everything else in order", nullptr, 0, 0, {WM_USER + 2, WM_USER + 5}},
    };
    for (const Filter& f : filters) {
        SCOPED_TRACE(f.name);
        std::vector<UINT> got;
        for (const MSG& m : Drain(f.window, f.first, f.last)) got.push_back(m.message);
        EXPECT_EQ(got, f.expected);
    }
}

TEST_F(Messages, MessagesOfADestroyedWindowAreDropped)
{
    HWND a = TopLevel();
    HWND b = TopLevel();
    PostMessageW(a, WM_USER, 0, 0);
    PostMessageW(b, WM_USER, 1, 0);
    DestroyWindow(a);
    const std::vector<MSG> left = Drain(nullptr, 0, 0);
    // Both windows had a message waiting; destroying one must remove its own message and leave the
    // other's.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].hwnd, b);
}

TEST_F(Messages, QuitComesAfterThePostedMessagesAndEndsGetMessage)
{
    HWND w = TopLevel();
    // Quit is requested first, yet it is delivered only once the queue holds no posted message.
    PostQuitMessage(3);
    PostMessageW(w, WM_USER, 0, 0);
    MSG msg;
    EXPECT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
    EXPECT_FALSE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3u);
    // WM_QUIT is handed out once; it must not stay behind and end a later loop.
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

// A window whose WM_USER handler runs a nested loop, as a modal dialog or a
// long operation's polling does; the loop ends when WM_USER + 9 arrives.
TEST_F(Messages, SendsReEnterAProcedureThatRunsANestedLoop)
{
    HWND w = TopLevel();
    HWND other = TopLevel();
    std::vector<std::string> trace;
    int depth = 0;
    // True means the hook has answered and *r is the result of the send; false leaves the message
    // to the usual handling. The trace and depth are shared by nested calls, which is how the
    // re-entry is seen.
    React() = [&](HWND h, UINT m, WPARAM wp, LPARAM, LRESULT* r) {
        if (h == w && m == WM_USER) {
            ++depth;
            trace.push_back("loop begins");
            bool done = false;
            MSG msg;
            // GetMessageW returns 0 on WM_QUIT, so a quit would end this loop as well.
            while (!done && GetMessageW(&msg, nullptr, 0, 0)) {
                // The flag is set before the dispatch, so the ending message is still delivered
                // before the loop stops.
                if (msg.message == WM_USER + 9) done = true;
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            trace.push_back("loop ends");
            --depth;
            *r = 1;
            return true;
        }
        if (h == other && m == WM_USER + 1) {
            // Dispatched by the nested loop: it sends to the window that is
            // inside its loop, which answers at once.
            const LRESULT answer = SendMessageW(w, WM_USER + 2, wp, 0);
            // The posted 4 travels on as wParam of the inner send and comes back as 4 * 10 = 40,
            // while the outer WM_USER handler has not yet returned.
            trace.push_back("answer " + std::to_string(answer));
            return false;
        }
        if (h == w && m == WM_USER + 2) {
            trace.push_back("re-entered at depth " + std::to_string(depth));
            *r = static_cast<LRESULT>(wp) * 10;
            return true;
        }
        return false;
    };
    PostMessageW(other, WM_USER + 1, 4, 0);
    PostMessageW(w, WM_USER + 9, 0, 0);
    PostMessageW(other, WM_USER + 3, 0, 0); // left for the outer loop
    // The send returns only when the nested loop has ended, so the whole trace is complete at this
    // point.
    EXPECT_EQ(SendMessageW(w, WM_USER, 0, 0), 1);
    const std::vector<std::string> expected = {"loop begins", "re-entered at depth 1", "answer 40",
                                               "loop ends"};
    EXPECT_EQ(trace, expected);
    const std::vector<MSG> left = Drain(nullptr, 0, 0);
    ASSERT_EQ(left.size(), 1u);
    // The loop ended at WM_USER + 9, which was posted earlier, so this message was never fetched.
    EXPECT_EQ(left[0].message, static_cast<UINT>(WM_USER + 3));
}

TEST_F(Messages, TimersFireWhenTheClockIsAdvancedAndNotBefore)
{
    // The clock is set before the timers are made, so their intervals count from 1000: the short
    // one is due at 6000, the long one at 601000.
    QvSetTestClock(1000, nullptr);
    HWND w = TopLevel();
    ASSERT_EQ(SetTimer(w, 1, 600000, nullptr), 1u); // the recovery timer: ten minutes
    ASSERT_EQ(SetTimer(w, 5, 5000, nullptr), 5u);
    struct Step {
        ULONGLONG advance;
        std::vector<WPARAM> fired;
    };
    // The waits add up to 5999 (nothing), 6000 (timer 5), 10999, 11000 and 31000, where four
    // periods give a single message. At 620999 both are due. One millisecond later nothing may
    // fire, so the next period is counted from the last firing and not from a fixed grid, on which
    // 621000 would be due.
    const Step steps[] = {
        {0, {}},         {4999, {}},  {1, {5}},     {4999, {}}, {1, {5}},
        // One message per timer however long the wait: no pile-up.
        {20000, {5}},    {589999, {5, 1}}, {1, {}},
    };
    ULONGLONG now = 1000;
    for (const Step& s : steps) {
        QvAdvanceTestClock(s.advance);
        now += s.advance;
        SCOPED_TRACE(now);
        std::vector<WPARAM> got;
        for (const MSG& m : Drain(nullptr, 0, 0)) {
            EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
            EXPECT_EQ(m.hwnd, w);
            got.push_back(m.wParam);
        }
        EXPECT_EQ(got, s.fired);
    }
    EXPECT_TRUE(KillTimer(w, 5));
    QvAdvanceTestClock(600000);
    std::vector<WPARAM> got;
    for (const MSG& m : Drain(nullptr, 0, 0)) got.push_back(m.wParam);
    // Timer 1 last fired at 620999 and is due again at 1220999; the clock now stands at 1221000.
    EXPECT_EQ(got, (std::vector<WPARAM>{1}));
    DestroyWindow(w);
    QvAdvanceTestClock(600000);
    EXPECT_TRUE(Drain(nullptr, 0, 0).empty()) << "a window's timers go with it";
}

int g_timerCalls = 0;
UINT_PTR g_timerId = 0;
// The callback has no parameter for a test's own data, so it reports through the two globals; the
// test sets the count to 0 before use.
void CALLBACK CountingTimer(HWND, UINT message, UINT_PTR id, DWORD)
{
    EXPECT_EQ(message, static_cast<UINT>(WM_TIMER));
    g_timerId = id;
    ++g_timerCalls;
}

TEST_F(Messages, ATimerProcedureIsCalledByDispatchAndForgedTimersAreNot)
{
    QvSetTestClock(0, nullptr);
    g_timerCalls = 0;
    // Without a window the ID passed in is not used as the timer's name. The one returned must be
    // kept, because KillTimer needs it.
    const UINT_PTR id = SetTimer(nullptr, 0, 100, CountingTimer);
    ASSERT_NE(id, 0u);
    QvAdvanceTestClock(100);
    EXPECT_EQ(QvHostRunPending(), 1);
    EXPECT_EQ(g_timerCalls, 1);
    EXPECT_EQ(g_timerId, id);
    KillTimer(nullptr, id);
    // The timer is gone, but the message still has its ID and the procedure's address. The
    // dispatch must not call an address that belongs to no live timer.
    MSG forged{nullptr, WM_TIMER, id, reinterpret_cast<LPARAM>(CountingTimer), 0, {0, 0}};
    DispatchMessageW(&forged);
    EXPECT_EQ(g_timerCalls, 1);
}

TEST_F(Messages, TranslateMessageTurnsKeysIntoCharacters)
{
    HWND w = TopLevel(100, 100, 400, 300, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    ASSERT_EQ(GetFocus(), w);
    struct Case {
        UINT vk;
        UINT modifiers;
        std::vector<WPARAM> chars;
    };
    // An empty list means that the key produces no WM_CHAR. Ctrl with a letter gives its place in
    // the alphabet, so Ctrl+C is 3.
    const Case cases[] = {
        {'A', 0, {u'a'}},           {'A', MK_SHIFT, {u'A'}},      {'2', MK_SHIFT, {u'@'}},
        {VK_OEM_PERIOD, 0, {u'.'}}, {VK_OEM_1, MK_SHIFT, {u':'}}, {VK_RETURN, 0, {u'\r'}},
        {'C', MK_CONTROL, {3}},     {VK_ESCAPE, 0, {0x1B}},        {VK_LEFT, 0, {}},
        {VK_F1, 0, {}},
    };
    React() = [](HWND, UINT m, WPARAM wp, LPARAM, LRESULT* r) {
        if (m == WM_KEYDOWN && wp == VK_F1) {
            *r = 0;
            return true; // no help here
        }
        return false;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vk);
        Log().clear();
        QvHostPressKey(c.vk, c.modifiers);
        // The key press only fills the queue; the characters reach the log when the pending
        // messages are run.
        QvHostRunPending();
        std::vector<WPARAM> got;
        for (const auto& r : Log()) {
            if (r.message == WM_CHAR) got.push_back(r.wParam);
        }
        EXPECT_EQ(got, c.chars);
    }
    Log().clear();
    QvHostTypeText(u"x=1;é");
    QvHostRunPending();
    std::u16string typed;
    for (const auto& r : Log()) {
        if (r.message == WM_CHAR) typed.push_back(static_cast<char16_t>(r.wParam));
    }
    EXPECT_EQ(typed, u"x=1;é");
}

TEST_F(Messages, SendMessageTimeoutToALocalWindowAnswersAtOnce)
{
    HWND w = TopLevel();
    React() = [](HWND, UINT m, WPARAM wp, LPARAM, LRESULT* r) {
        if (m == WM_USER) {
            *r = static_cast<LRESULT>(wp) + 1;
            return true;
        }
        return false;
    };
    DWORD_PTR result = 0;
    EXPECT_TRUE(SendMessageTimeoutW(w, WM_USER, 41, 0, SMTO_ABORTIFHUNG, 100, &result));
    EXPECT_EQ(result, 42u);
    EXPECT_FALSE(InSendMessage()) << "a send within the thread is not a send from outside";
    DestroyWindow(w);
    // The error is cleared first, so that the value read afterwards must come from this call.
    SetLastError(0);
    EXPECT_FALSE(SendMessageTimeoutW(w, WM_USER, 41, 0, SMTO_NORMAL, 100, &result));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(Messages, RegisteredMessagesAndBroadcastsWithinTheProcess)
{
    const UINT close = RegisterWindowMessageW(u"QV_SU_RQCL_1956");
    // Registered messages lie in the range from 0xC000 up. The checks below expect names to match
    // without regard to case, and an empty name to give 0.
    EXPECT_GE(close, 0xC000u);
    EXPECT_EQ(RegisterWindowMessageW(u"qv_su_rqcl_1956"), close);
    EXPECT_NE(RegisterWindowMessageW(u"QV_SU_RQCL_CANCEL_1956"), close);
    EXPECT_EQ(RegisterWindowMessageW(u""), 0u);
    HWND a = TopLevel();
    HWND b = TopLevel();
    HWND child = Child(a, 1, 0, 0, 5, 5);
    ASSERT_TRUE(PostMessageW(HWND_BROADCAST, close, 1, 2));
    std::vector<HWND> receivers;
    for (const MSG& m : Drain(nullptr, 0, 0)) {
        EXPECT_EQ(m.message, close);
        receivers.push_back(m.hwnd);
    }
    // The order in which a broadcast reaches the windows is not part of the check, so both lists
    // are sorted.
    std::sort(receivers.begin(), receivers.end());
    std::vector<HWND> tops = {a, b};
    std::sort(tops.begin(), tops.end());
    EXPECT_EQ(receivers, tops) << "top-level windows only, not " << child;
    Log().clear();
    SendMessageW(HWND_BROADCAST, close, 0, 0);
    // A sent broadcast runs the window procedures at once, so it is counted in the log and not
    // taken from the queue.
    EXPECT_EQ(qvtest::Count(a, close), 1);
    EXPECT_EQ(qvtest::Count(b, close), 1);
    EXPECT_EQ(qvtest::Count(child, close), 0);
}

} // namespace

namespace {

class Polling : public qvtest::WindowTest {};

// Long work polls the main window's queue between steps: a key of the
// focused child is found through the main window, other input is dropped,
// and the work stops at Esc.
TEST_F(Polling, LongWorkSeesEscPressedInAChildAndDropsOtherInput)
{
    HWND main = TopLevel(0, 0, 800, 600, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND grid = Child(main, 1, 0, 0, 400, 300);
    SetFocus(grid);
    POINT p{10, 10};
    ClientToScreen(grid, &p);
    QvHostClick(QV_MOUSE_LEFT, p.x, p.y);
    QvHostTypeText(u"ab");
    QvHostPressKey(VK_ESCAPE, 0);
    // Creating the windows and moving the focus has filled the log; it is cleared so that the
    // final check covers the polling alone.
    qvtest::Log().clear();
    int steps = 0;
    bool cancelled = false;
    // The limit of 100 ends the test with a failure, not an endless loop, if Esc is never found.
    while (!cancelled && steps < 100) {
        ++steps;
        MSG msg;
        // Filtering by the main window also finds the grid's messages. TranslateMessage is not
        // called, so no WM_CHAR is added to the count of steps.
        if (PeekMessageW(&msg, main, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) cancelled = true;
            // everything else is dropped: not dispatched
        }
    }
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(steps, 8) << "pointer move, button down and up, two keys down and up, then Esc";
    EXPECT_TRUE(qvtest::Log().empty()) << "nothing was dispatched";
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_KEYUP)) << "Esc's key-up is still waiting";
}

TEST_F(Polling, WaitMessageReturnsOnceSomethingArrives)
{
    QvSetTestClock(0, nullptr);
    HWND w = TopLevel();
    SetTimer(w, 3, 50, nullptr);
    // The clock must pass the due time before the wait, since no other thread would move it and
    // the wait could not end.
    QvAdvanceTestClock(50);
    EXPECT_TRUE(WaitMessage()) << "a due timer counts";
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
    PostMessageW(w, WM_USER, 0, 0);
    EXPECT_TRUE(WaitMessage());
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Polling, MsgWaitAnswersForAWaitingMessageOrWhenItsTimeIsUp)
{
    QvSetTestClock(1000, nullptr);
    HWND w = TopLevel();
    PostMessageW(w, WM_USER, 0, 0);
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 30000, QS_ALLINPUT), static_cast<DWORD>(WAIT_OBJECT_0))
        << "a message already waiting answers at once";
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    // The queue is empty now and the limit is 0, so the call reports a timeout without waiting.
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT), static_cast<DWORD>(WAIT_TIMEOUT));

    // Time stands still under the test clock: the wait ends when another
    // thread moves it past the limit, and not before.
    std::atomic<bool> advanced{false};
    std::thread clock([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        QvAdvanceTestClock(29999);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        // The flag is set just before the last millisecond. 29999 + 1 reaches the limit of 30000;
        // a wait that ended after the first advance would normally find the flag still false.
        advanced = true;
        QvAdvanceTestClock(1);
    });
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 30000, QS_ALLINPUT), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_TRUE(advanced.load());
    clock.join();

    HANDLE handle = reinterpret_cast<HANDLE>(1);
    // A wait on a handle must be refused with an error here, even with a limit of 0.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &handle, FALSE, 0, QS_ALLINPUT), static_cast<DWORD>(WAIT_FAILED));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

} // namespace
