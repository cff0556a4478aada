/*
 * Checks the life of windows through the Win32 calls: the message order of creation and
 * destruction, errors for bad handles, nested sends, subclassing, classes, stored values, text and
 * the window tree. Most tests use windows of a recording class, whose messages go to a shared log
 * and can be answered by a callback set through React. A test clears the log right before the
 * action it examines and then compares the filtered log, as window and message pairs, with an
 * exact list. Destroying a root window also cleans up its children and the windows it owns, and
 * many checks rely on that.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "recorder.h"

namespace {

using qvtest::Filtered;
using qvtest::Log;
using qvtest::React;
using Sequence = std::vector<std::pair<HWND, UINT>>;

class Windows : public qvtest::WindowTest {};

// The filter for the exact comparisons. A message outside it can come without failing a test; one
// added here must also be added to each expected list in which it occurs.
const std::vector<UINT> kLifeMessages = {
    WM_GETMINMAXINFO, WM_NCCREATE,      WM_NCCALCSIZE, WM_CREATE,      WM_SIZE,
    WM_MOVE,          WM_PARENTNOTIFY,  WM_SHOWWINDOW, WM_WINDOWPOSCHANGING,
    WM_WINDOWPOSCHANGED, WM_NCACTIVATE, WM_ACTIVATE,   WM_SETFOCUS,    WM_KILLFOCUS,
    WM_DESTROY,       WM_NCDESTROY};

TEST_F(Windows, CreationSendsItsMessagesInOrder)
{
    struct Case {
        const char* name;
        DWORD style;
        bool child;
        std::vector<UINT> expected; // messages of the new window (and its parent's notice)
    };
    // The top-level cases begin with WM_GETMINMAXINFO, the child cases do not. WM_PARENTNOTIFY
    // goes to the parent but shows up in the same list, because the filter does not look at the
    // window. In the visible top-level case, activation and focus fall between
    // WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED.
    const Case cases[] = {
        {"hidden top-level", WS_OVERLAPPEDWINDOW, false,
         {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE}},
        {"visible top-level", WS_OVERLAPPEDWINDOW | WS_VISIBLE, false,
         {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW,
          WM_WINDOWPOSCHANGING, WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS, WM_WINDOWPOSCHANGED}},
        {"visible child", WS_CHILD | WS_VISIBLE, true,
         {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_PARENTNOTIFY, WM_SHOWWINDOW,
          WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED}},
        {"hidden child", WS_CHILD, true,
         {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_PARENTNOTIFY}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made before the log is cleared, so that the parent's own creation is not counted.
        HWND parent = c.child ? TopLevel() : nullptr;
        Log().clear();
        // For a child the menu argument carries its id: the 7 comes back in the high word of
        // WM_PARENTNOTIFY. For a top-level window the same argument is a null menu.
        HWND w = CreateWindowExW(0, qvtest::RecordingClass(), u"w", c.style, 10, 20, 200, 100,
                                 parent, reinterpret_cast<HMENU>(c.child ? 7 : 0), nullptr,
                                 nullptr);
        ASSERT_NE(w, nullptr);
        std::vector<UINT> got;
        for (auto [window, message] : Filtered(kLifeMessages)) got.push_back(message);
        EXPECT_EQ(got, c.expected);
        if (c.child) {
            const qvtest::Received* notice = qvtest::Last(parent, WM_PARENTNOTIFY);
            ASSERT_NE(notice, nullptr);
            EXPECT_EQ(LOWORD(notice->wParam), WM_CREATE);
            EXPECT_EQ(HIWORD(notice->wParam), 7);
            EXPECT_EQ(reinterpret_cast<HWND>(notice->lParam), w);
        }
        DestroyWindow(parent ? parent : w);
    }
}

TEST_F(Windows, DestructionSendsDestroyParentFirstAndNcDestroyChildrenFirst)
{
    HWND top = TopLevel(100, 100, 400, 300, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND child = Child(top, 1, 0, 0, 50, 50);
    HWND grandchild = Child(child, 2, 0, 0, 10, 10);
    // The expected list contains the loss of activation and focus, so the window must hold both
    // beforehand.
    ASSERT_EQ(GetActiveWindow(), top);
    ASSERT_EQ(GetFocus(), top);
    Log().clear();
    ASSERT_TRUE(DestroyWindow(top));
    // Top is hidden and deactivated first. WM_DESTROY then runs down the tree, while the children
    // still exist, and WM_NCDESTROY comes back up, so top gets the last message of all. The
    // children get no position messages, because the hiding is done on top alone.
    const Sequence expected = {
        {top, WM_WINDOWPOSCHANGING}, {top, WM_WINDOWPOSCHANGED}, {top, WM_NCACTIVATE},
        {top, WM_ACTIVATE},          {top, WM_KILLFOCUS},        {top, WM_DESTROY},
        {child, WM_DESTROY},         {grandchild, WM_DESTROY},   {grandchild, WM_NCDESTROY},
        {child, WM_NCDESTROY},       {top, WM_NCDESTROY}};
    EXPECT_EQ(Filtered(kLifeMessages), expected);
    EXPECT_FALSE(IsWindow(top));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(IsWindow(grandchild));
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(Windows, DestroyingAChildTellsTheParentBeforeItGoes)
{
    HWND top = TopLevel();
    HWND child = Child(top, 5, 0, 0, 50, 50);
    Log().clear();
    ASSERT_TRUE(DestroyWindow(child));
    // The notice reaches the parent while the child is still a window. As the direct target, the
    // child is now the one that gets the hiding messages, and no activation changes because it was
    // never the active window.
    const Sequence expected = {{top, WM_PARENTNOTIFY},
                               {child, WM_WINDOWPOSCHANGING},
                               {child, WM_WINDOWPOSCHANGED},
                               {child, WM_DESTROY},
                               {child, WM_NCDESTROY}};
    EXPECT_EQ(Filtered(kLifeMessages), expected);
    EXPECT_EQ(GetWindow(top, GW_CHILD), nullptr);
}

TEST_F(Windows, CreationThatTheWindowRefusesFails)
{
    // An answer of -1 to WM_CREATE refuses the window. It has already passed WM_NCCREATE by then,
    // so it must be torn down with WM_DESTROY and WM_NCDESTROY.
    React() = [](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (m == WM_CREATE) {
            *r = -1;
            return true;
        }
        return false;
    };
    EXPECT_EQ(TopLevel(), nullptr);
    const Sequence got = Filtered({WM_CREATE, WM_DESTROY, WM_NCDESTROY});
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1].second, WM_DESTROY);
    // Creation returned null, so the log is the one place to get the handle from.
    EXPECT_FALSE(IsWindow(got[0].first));

    // Refusing WM_NCCREATE stops the creation a stage earlier, and WM_CREATE must not be sent at
    // all.
    React() = [](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (m == WM_NCCREATE) {
            *r = FALSE;
            return true;
        }
        return false;
    };
    Log().clear();
    EXPECT_EQ(TopLevel(), nullptr);
    EXPECT_EQ(qvtest::Count(Log().front().window, WM_CREATE), 0);
}

TEST_F(Windows, BadHandlesFailWithTheDocumentedError)
{
    // Three kinds of bad handle: a destroyed window, an arbitrary number, and a live handle of
    // another kind, a cursor. The loop below adds null as the fourth.
    HWND stale = TopLevel();
    ASSERT_TRUE(DestroyWindow(stale));
    HWND garbage = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x12345678));
    HWND otherKind = reinterpret_cast<HWND>(const_cast<HCURSOR>(LoadCursorW(nullptr, IDC_ARROW)));
    RECT r;
    POINT p{};
    WCHAR text[8];
    struct Call {
        const char* name;
        // Turns the failure value of the call, be it zero, FALSE or null, into true, so that one
        // loop can check them all.
        std::function<bool(HWND)> fails;
        bool nullIsValid = false; // null names the thread or "none" here
    };
    const Call calls[] = {
        {"GetWindowLongPtrW", [](HWND h) { return GetWindowLongPtrW(h, GWL_STYLE) == 0; }},
        {"SetWindowLongPtrW", [](HWND h) { return SetWindowLongPtrW(h, GWLP_USERDATA, 1) == 0; }},
        {"SendMessageW", [](HWND h) { return SendMessageW(h, WM_USER, 0, 0) == 0; }},
        {"PostMessageW", [](HWND h) { return !PostMessageW(h, WM_USER, 0, 0); }, true},
        {"DestroyWindow", [](HWND h) { return !DestroyWindow(h); }},
        {"ShowWindow", [](HWND h) { return !ShowWindow(h, SW_SHOW); }},
        {"GetClientRect", [&](HWND h) { return !GetClientRect(h, &r); }},
        {"ClientToScreen", [&](HWND h) { return !ClientToScreen(h, &p); }},
        {"SetWindowTextW", [](HWND h) { return !SetWindowTextW(h, u"x"); }},
        {"GetWindowTextW", [&](HWND h) { return GetWindowTextW(h, text, 8) == 0; }},
        {"GetParent", [](HWND h) { return GetParent(h) == nullptr; }},
        {"SetTimer", [](HWND h) { return SetTimer(h, 1, 100, nullptr) == 0; }, true},
        {"SetFocus", [](HWND h) { return SetFocus(h) == nullptr; }, true},
        {"SetCapture", [](HWND h) { return SetCapture(h) == nullptr; }},
        {"GetClassNameW", [&](HWND h) { return GetClassNameW(h, text, 8) == 0; }},
        {"DefWindowProcW", [](HWND h) { return DefWindowProcW(h, WM_GETTEXTLENGTH, 0, 0) == 0; }},
        {"CallWindowProcW",
         [](HWND h) { return CallWindowProcW(qvtest::RecordingProc, h, WM_USER, 0, 0) == 0; }},
        {"SetParent", [](HWND h) { return SetParent(h, nullptr) == nullptr; }},
        {"MoveWindow", [](HWND h) { return !MoveWindow(h, 0, 0, 1, 1, TRUE); }},
        {"GetWindowInfo",
         [](HWND h) {
             WINDOWINFO info{};
             return !GetWindowInfo(h, &info);
         }},
    };
    for (HWND bad : {static_cast<HWND>(nullptr), stale, garbage, otherKind}) {
        EXPECT_FALSE(IsWindow(bad));
        for (const Call& call : calls) {
            // With null, PostMessageW posts to the calling thread, SetTimer makes a timer without
            // a window and SetFocus takes the focus away, so no error is due.
            if (!bad && call.nullIsValid) continue;
            SCOPED_TRACE(call.name);
            // Reset so that the code read below comes from this call and not from the entry before
            // it.
            SetLastError(0);
            EXPECT_TRUE(call.fails(bad));
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
        }
    }
    // No WM_USER may reach the recording procedure for the destroyed window, not even through
    // CallWindowProcW, which is handed that procedure directly.
    EXPECT_TRUE(Log().empty() || qvtest::Count(stale, WM_USER) == 0);
}

// Counts an entry in GWLP_USERDATA before recursing and adds one to the answer on the way out.
// With a refused innermost send answering 0, three entries give 0 + 1 + 1 + 1 = 3, so the answer
// equals the count.
LRESULT CALLBACK SelfSendingProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_USER) {
        SetWindowLongPtrW(w, GWLP_USERDATA, GetWindowLongPtrW(w, GWLP_USERDATA) + 1);
        return SendMessageW(w, WM_USER, wp, lp) + 1;
    }
    return DefWindowProcW(w, m, wp, lp);
}

// A handle carries its process: in a child after fork the parent's
// windows are no windows of the child's, and a window the child makes
// carries the child's own mark (the process id is not kept across fork).
TEST_F(Windows, AForkedChildKnowsNoneOfItsParentsWindows)
{
    HWND parents = TopLevel();
    ASSERT_TRUE(IsWindow(parents));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A failed check in the forked copy would not reach the test runner, so the results travel
        // as bits of the exit status.
        int failures = IsWindow(parents) ? 1 : 0;
        HWND own = CreateWindowExW(0, u"STATIC", u"child", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        if (own == nullptr || !IsWindow(own)) failures |= 2;
        // The upper 32 bits of a handle hold the process id. A null handle sets this bit too, so a
        // failed creation exits with at least 6.
        if ((reinterpret_cast<uintptr_t>(own) >> 32) != static_cast<uintptr_t>(getpid())) failures |= 4;
        // Leaves at once: the copy must not go on to the remaining tests, run exit handlers or
        // flush output buffers inherited from the parent.
        _exit(failures);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit status, so this must hold before the status is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the parent's window, 2: no own window, 4: the parent's mark";
    EXPECT_TRUE(IsWindow(parents));
}

TEST_F(Windows, AProcedureRecursingWithoutEndIsStoppedWithAFailure)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = SelfSendingProc;
    wc.lpszClassName = u"QvTestSelfSending";
    RegisterClassW(&wc);
    HWND w = CreateWindowExW(0, u"QvTestSelfSending", nullptr, WS_POPUP, 0, 0, 10, 10, nullptr,
                             nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    SetLastError(0);
    const LRESULT depth = SendMessageW(w, WM_USER, 0, 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_STACK_OVERFLOW));
    const LONG_PTR calls = GetWindowLongPtrW(w, GWLP_USERDATA);
    // The limit itself is not pinned: it has to allow ordinary deep nesting and still stop well
    // before a runaway recursion.
    EXPECT_GT(calls, 100);
    EXPECT_LT(calls, 5000);
    // Equal only if the refused send answered 0 and every level unwound normally.
    EXPECT_EQ(depth, calls);
    EXPECT_TRUE(IsWindow(w)) << "the window survives and works after the stop";
    // An ordinary send must work again after the unwinding. The window was created without a
    // title, so its length is 0.
    EXPECT_EQ(SendMessageW(w, WM_GETTEXTLENGTH, 0, 0), 0);
}

TEST_F(Windows, AWindowDestroyedDuringASendAnswersZeroAndIsGone)
{
    HWND top = TopLevel();
    HWND child = Child(top, 1, 0, 0, 10, 10);
    // Two sends are nested: the handler for top sends WM_USER to the child, whose handler destroys
    // top and with it the child. The handlers answer 42 and 7, but both sends must return 0, since
    // their target is gone when the procedure comes back.
    React() = [top, child](HWND w, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (w == child && m == WM_USER) {
            DestroyWindow(top); // destroys the sender as well
            *r = 42;
            return true;
        }
        if (w == top && m == WM_USER + 1) {
            const LRESULT inner = SendMessageW(child, WM_USER, 0, 0);
            // The sender's own window is gone by now; asking about it fails
            // cleanly instead of reading freed memory.
            EXPECT_EQ(inner, 0);
            EXPECT_EQ(GetWindowLongPtrW(w, GWL_STYLE), 0);
            EXPECT_FALSE(IsWindow(w));
            *r = 7;
            return true;
        }
        return false;
    };
    EXPECT_EQ(SendMessageW(top, WM_USER + 1, 0, 0), 0);
    EXPECT_FALSE(IsWindow(top));
    EXPECT_FALSE(IsWindow(child));
    // One WM_NCDESTROY per window shows that neither was torn down a second time while the sends
    // unwound.
    EXPECT_EQ(qvtest::Count(top, WM_NCDESTROY), 1);
    EXPECT_EQ(qvtest::Count(child, WM_NCDESTROY), 1);
}

// Window procedures are plain functions without captures, so the trace and the procedures to call
// next are globals. They serve one subclassed window at a time, and the test sets them.
std::vector<std::string> g_chain;
WNDPROC g_previousA = nullptr;
WNDPROC g_previousB = nullptr;

LRESULT CALLBACK SubclassA(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_USER || m == WM_DESTROY || m == WM_NCDESTROY) g_chain.push_back("A" + std::to_string(m));
    // A takes itself out last, on the final message.
    if (m == WM_NCDESTROY) SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_previousA));
    // Calls the saved procedure even after the removal above, so the recording procedure still
    // receives WM_NCDESTROY.
    return CallWindowProcW(g_previousA, w, m, wp, lp);
}

LRESULT CALLBACK SubclassB(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_USER || m == WM_DESTROY || m == WM_NCDESTROY) g_chain.push_back("B" + std::to_string(m));
    // B leaves one message earlier than A. Writing back its predecessor is correct here because B
    // is the newest in the chain; a procedure installed after it would be cut out too.
    if (m == WM_DESTROY) SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_previousB));
    // The 100 added on the way out shows in the answer that B wraps the rest of the chain.
    if (m == WM_USER) return CallWindowProcW(g_previousB, w, m, wp, lp) + 100;
    return CallWindowProcW(g_previousB, w, m, wp, lp);
}

TEST_F(Windows, ASubclassChainRunsNewestFirstAndUnwindsOnDestroy)
{
    HWND w = TopLevel();
    g_chain.clear();
    // SetWindowLongPtrW returns the procedure it replaces. A has to go in first, so that the
    // predecessor saved for B is A.
    g_previousA = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassA)));
    g_previousB = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassB)));
    EXPECT_EQ(g_previousA, qvtest::RecordingProc);
    EXPECT_EQ(g_previousB, SubclassA);
    React() = [](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (m == WM_USER) {
            *r = 5;
            return true;
        }
        return false;
    };
    // The callback answers 5, A passes it on unchanged and B adds 100.
    EXPECT_EQ(SendMessageW(w, WM_USER, 0, 0), 105);
    std::vector<HWND> seen;
    React() = [&seen](HWND h, UINT m, WPARAM, LPARAM, LRESULT*) {
        if (m == WM_NCDESTROY) {
            // A has restored the recording procedure before passing WM_NCDESTROY on, so the window
            // must already show it here.
            EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(h, GWLP_WNDPROC)), qvtest::RecordingProc);
            seen.push_back(h);
        }
        return false;
    };
    DestroyWindow(w);
    // 1024 is WM_USER, 2 is WM_DESTROY and 130 is WM_NCDESTROY. There is no B130, because B took
    // itself out during WM_DESTROY.
    const std::vector<std::string> expected = {
        "B1024", "A1024", "B2", "A2", "A130"};
    EXPECT_EQ(g_chain, expected);
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(qvtest::Count(w, WM_USER), 1);
}

TEST_F(Windows, ClassesAreFoundCaseBlindAndGuardTheirWindows)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = qvtest::RecordingProc;
    wc.lpszClassName = u"QvTestCase";
    wc.style = CS_DBLCLKS | CS_HREDRAW;
    wc.cbWndExtra = 24;
    const ATOM atom = RegisterClassExW(&wc);
    // Atoms for registered names lie in the range from 0xC000 up; smaller values are integer
    // atoms.
    ASSERT_GE(atom, 0xC000);
    // The same name in other letter case must count as a duplicate.
    wc.lpszClassName = u"QVTESTCASE";
    SetLastError(0);
    EXPECT_EQ(RegisterClassExW(&wc), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));

    WNDCLASSW info{};
    EXPECT_EQ(GetClassInfoW(nullptr, u"qvtestcase", &info), atom);
    EXPECT_EQ(info.style, static_cast<UINT>(CS_DBLCLKS | CS_HREDRAW));
    EXPECT_EQ(info.cbWndExtra, 24);
    EXPECT_TRUE(GetClassInfoW(nullptr, u"MDICLIENT", &info)) << "the layer's own classes exist";

    // The class is given by its atom instead of its name, yet GetClassNameW must return the
    // spelling used at registration.
    HWND w = CreateWindowExW(0, MAKEINTATOM(atom), u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    WCHAR name[32];
    EXPECT_EQ(GetClassNameW(w, name, 32), 10);
    EXPECT_EQ(std::u16string(name), u"QvTestCase");
    EXPECT_EQ(GetClassLongPtrW(w, GCW_ATOM), atom);
    SetLastError(0);
    // Refused while a window of the class exists. The same call succeeds once the window is
    // destroyed, so the order of these steps is the test.
    EXPECT_FALSE(UnregisterClassW(u"QvTestCase", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
    DestroyWindow(w);
    EXPECT_TRUE(UnregisterClassW(u"QvTestCase", nullptr));
    EXPECT_FALSE(GetClassInfoW(nullptr, u"QvTestCase", &info));

    SetLastError(0);
    EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", nullptr, WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                              nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
    SetLastError(0);
    // WS_CHILD without a parent is refused with an error of its own, although the class exists.
    EXPECT_EQ(CreateWindowExW(0, qvtest::RecordingClass(), nullptr, WS_CHILD, 0, 0, 1, 1, nullptr,
                              nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TLW_WITH_WSCHILD));
}

TEST_F(Windows, WindowValuesExtraBytesAndStyles)
{
    HWND w = TopLevel();
    HWND child = Child(w, 1234, 0, 0, 10, 10);
    EXPECT_EQ(GetWindowLongPtrW(child, GWLP_ID), 1234);
    EXPECT_EQ(GetDlgCtrlID(child), 1234);
    EXPECT_EQ(GetDlgItem(w, 1234), child);
    // The call returns the previous value, so the 0 also shows that the slot starts out empty.
    EXPECT_EQ(SetWindowLongPtrW(w, GWLP_USERDATA, 77), 0);
    EXPECT_EQ(GetWindowLongPtrW(w, GWLP_USERDATA), 77);
    // The class gives 16 extra bytes: two pointer-sized values.
    EXPECT_EQ(SetWindowLongPtrW(w, 0, 0x1122334455667788LL), 0);
    EXPECT_EQ(SetWindowLongPtrW(w, 8, -5), 0);
    EXPECT_EQ(GetWindowLongPtrW(w, 0), 0x1122334455667788LL);
    // Offsets count bytes: the 32 bits at offset 4 are the upper half of the first value in
    // little-endian order.
    EXPECT_EQ(GetWindowLongW(w, 4), 0x11223344);
    EXPECT_EQ(GetWindowLongPtrW(w, 8), -5);
    // With 16 extra bytes an 8-byte read can start at 8 at the latest. 9 would run one byte over,
    // 16 starts past the end, -100 is not a defined index and 1 << 20 is far outside.
    for (int bad : {9, 16, -100, 1 << 20}) {
        SetLastError(0);
        EXPECT_EQ(GetWindowLongPtrW(w, bad), 0) << bad;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX)) << bad;
    }
    EXPECT_EQ(SetClassLongPtrW(w, 0, 9), 0);
    EXPECT_EQ(GetClassLongPtrW(child, 0), 9u) << "class bytes are shared by the class's windows";
    // The value belongs to the class and not to these two windows, so it is put back to the zero
    // that the check above expects to find.
    SetClassLongPtrW(w, 0, 0);

    Log().clear();
    const LONG_PTR style = GetWindowLongPtrW(w, GWL_STYLE);
    SetWindowLongPtrW(w, GWL_STYLE, style | WS_VSCROLL);
    EXPECT_EQ(GetWindowLongPtrW(w, GWL_STYLE), style | WS_VSCROLL);
    EXPECT_EQ(Filtered({WM_STYLECHANGING, WM_STYLECHANGED}),
              (Sequence{{w, WM_STYLECHANGING}, {w, WM_STYLECHANGED}}));
}

TEST_F(Windows, TextPropertiesAndDefaults)
{
    HWND w = TopLevel(CW_USEDEFAULT, 0, CW_USEDEFAULT, 0);
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_GT(r.right - r.left, 0) << "an overlapped window gets a default size";
    // CW_USEDEFAULT has a meaning for overlapped windows only; a child gets a size of zero from
    // it.
    HWND child = Child(w, 1, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0);
    GetWindowRect(child, &r);
    EXPECT_EQ(r.right - r.left, 0);

    EXPECT_TRUE(SetWindowTextW(w, u"Quarterly data"));
    EXPECT_EQ(GetWindowTextLengthW(w), 14);
    WCHAR buffer[8];
    // The size counts the terminator, so 8 leaves room for 7 characters and the text is cut to
    // fit.
    EXPECT_EQ(GetWindowTextW(w, buffer, 8), 7);
    EXPECT_EQ(std::u16string(buffer), u"Quarter");

    // Only the addresses matter, as two distinct values to store.
    int a = 0, b = 0;
    EXPECT_TRUE(SetPropW(w, u"Grid", &a));
    EXPECT_TRUE(SetPropW(w, MAKEINTATOM(0xC123), &b));
    // Names are matched without regard to case, and a property keyed by an atom is kept apart from
    // the named ones.
    EXPECT_EQ(GetPropW(w, u"GRID"), &a);
    EXPECT_EQ(GetPropW(w, MAKEINTATOM(0xC123)), &b);
    EXPECT_EQ(RemovePropW(w, u"grid"), &a);
    EXPECT_EQ(GetPropW(w, u"Grid"), nullptr);
}

TEST_F(Windows, TheTreeIsWalkedInZOrderAndCreationOrder)
{
    // The tree: a and b are children of owner, and a1 is a child of a. The popup is owned by owner
    // but is not its child, so the calls that walk children must pass it by.
    HWND owner = TopLevel();
    HWND popup = CreateWindowExW(0, qvtest::RecordingClass(), u"popup", WS_POPUP, 0, 0, 5, 5,
                                 owner, nullptr, nullptr, nullptr);
    HWND a = Child(owner, 1, 0, 0, 5, 5);
    HWND b = Child(owner, 2, 0, 0, 5, 5);
    HWND a1 = Child(a, 3, 0, 0, 5, 5);
    EXPECT_EQ(GetParent(a1), a);
    EXPECT_EQ(GetParent(popup), owner) << "a popup's parent is its owner";
    EXPECT_EQ(GetParent(owner), nullptr);
    EXPECT_EQ(GetWindow(popup, GW_OWNER), owner);
    EXPECT_EQ(GetAncestor(a1, GA_ROOT), owner);
    EXPECT_EQ(GetAncestor(popup, GA_ROOTOWNER), owner);
    EXPECT_EQ(GetAncestor(owner, GA_PARENT), GetDesktopWindow());
    EXPECT_EQ(GetWindow(owner, GW_CHILD), a) << "children are added behind their siblings";
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
    EXPECT_EQ(GetWindow(b, GW_HWNDPREV), a);
    EXPECT_TRUE(IsChild(owner, a1));
    EXPECT_FALSE(IsChild(owner, popup));

    std::vector<HWND> visited;
    EnumChildWindows(
        owner,
        [](HWND h, LPARAM l) {
            reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&visited));
    // The walk goes depth first: a1 comes right after its parent a and before the sibling b.
    EXPECT_EQ(visited, (std::vector<HWND>{a, a1, b}));

    EXPECT_EQ(FindWindowExW(owner, nullptr, qvtest::RecordingClass(), u"child"), a);
    // The search starts behind the given child, so a is skipped although its text matches too. A
    // null class matches any class.
    EXPECT_EQ(FindWindowExW(owner, a, nullptr, u"child"), b);
    EXPECT_EQ(FindWindowW(qvtest::RecordingClass(), u"popup"), popup);

    // SetParent returns the old parent, and from here on b is a child of a.
    EXPECT_EQ(SetParent(b, a), owner);
    EXPECT_EQ(GetParent(b), a);
    // a1 lies below a, so the move would close a loop in the tree.
    EXPECT_EQ(SetParent(a, a1), nullptr) << "a window cannot move under its own child";

    // Destroying the owner destroys the windows it owns first.
    Log().clear();
    // The popup is no child of owner, so it goes through the ownership link, and its WM_NCDESTROY
    // has to be the first in the log.
    DestroyWindow(owner);
    EXPECT_FALSE(IsWindow(popup));
    const Sequence order = Filtered({WM_NCDESTROY});
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.front().first, popup);
}

} // namespace
