// The message queue of the thread: sent messages (synchronous, re-entrant),
// posted and input messages, the quit request, timers, waiting, and the
// registered message names.
//
// The queue keeps window handles, not records: a message for a window that
// is destroyed while it waits is dropped when its window goes, and nothing
// that waits can reach a freed record. Every retrieval takes the message out
// before anything is dispatched, so nested loops (modal loops, polling
// inside long work) can take messages from the same queue at any depth.
#include "platform/user/message_queue.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/last_error.h"
#include "platform/gdi/window_dc.h"
#include "platform/host/host_driver.h"
#include "platform/user/hook.h"
#include "platform/user/input.h"
#include "platform/user/instances.h"
#include "platform/user/message_relay.h"
#include "platform/user/mouse_tracking.h"
#include "platform/user/timer.h"

using qvplatform::FailWith;
using qvplatform::FindWindowRecord;
using qvplatform::Window;
using qvplatform::WString;

namespace {

// As many waiting messages as a thread's queue holds before posting fails.
constexpr size_t kQueueLimit = 10000;
// A registered message is this base plus the index of its name, so names may be added at the end
// but never removed or reordered.
constexpr UINT kFirstRegisteredMessage = 0xC000;

// An input message carries the keyboard state of its moment.
struct InputMessage {
    MSG msg;
    // Copied when the message is queued and made current when it is taken, so a program that reads
    // late still sees Ctrl or Shift as they were at the key press.
    std::array<BYTE, 256> keys;
};

// The two queues are kept apart because PeekOnce searches all posted messages first: a posted
// message overtakes a key that has waited longer.
std::deque<MSG> g_posted;
std::deque<InputMessage> g_input;
// Quitting is a flag and not a queue entry, so WM_QUIT comes out only once no posted or input
// message matches. A second request before that only replaces the exit code.
bool g_quitPosted = false;
int g_quitCode = 0;
// Time and cursor position of the last message removed, for GetMessageTime and GetMessagePos. A
// peek that leaves the message in place does not change them.
DWORD g_lastMessageTime = 0;
POINT g_lastMessagePoint{0, 0};
// Set when a message arrives; WaitMessage returns once it is set.
bool g_newMessage = false;
// Counts arrivals and is never reset, unlike g_newMessage, so a caller can compare two values to
// learn whether something came in between.
uint64_t g_serial = 0;

// Allocated once and never freed, so the names remain usable while static objects are being
// destroyed at exit.
std::vector<WString>& RegisteredNames()
{
    static std::vector<WString>* names = new std::vector<WString>;
    return *names;
}

// Time and cursor position are those of this call: for a queued message the moment of posting, not
// of retrieval.
MSG MakeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG msg{};
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = GetTickCount();
    msg.pt = qvplatform::CursorPosition();
    return msg;
}

// Two zeros let everything through. A minimum above the maximum wraps around: from 0x200 to 0x100
// admits 0x300 and 0x50 but not 0x180.
bool InRange(UINT message, UINT filterMin, UINT filterMax)
{
    if (filterMin == 0 && filterMax == 0) return true;
    if (filterMin > filterMax) return message >= filterMin || message <= filterMax;
    return message >= filterMin && message <= filterMax;
}

// A filter window takes its own messages and those of its descendants, so
// that polling the main window also sees the keys of its focused child.
bool WindowMatches(HWND messageWindow, Window* filter, bool threadOnly)
{
    // Messages posted to the thread itself carry no window, and this mode takes nothing else.
    if (threadOnly) return messageWindow == nullptr;
    if (!filter) return true;
    if (messageWindow == filter->handle) return true;
    Window* w = qvplatform::PeekWindowRecord(messageWindow);
    return w && qvplatform::IsDescendant(filter, w);
}

// These overloads let TakeFrom serve both queues. Only taking an input message has a side effect:
// it brings in the key states stored with it.
const MSG& MessageOf(const MSG& m) { return m; }
const MSG& MessageOf(const InputMessage& m) { return m.msg; }
void Taken(const MSG&) {}
void Taken(const InputMessage& m) { qvplatform::TakeKeyStates(m.keys.data()); }

// Takes the oldest message that passes all tests; those skipped keep their place and order.
template <typename Queue>
bool TakeFrom(Queue& queue, Window* filter, bool threadOnly, UINT filterMin, UINT filterMax,
              bool remove, MSG& out)
{
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        const MSG& m = MessageOf(*it);
        if (m.hwnd && !qvplatform::PeekWindowRecord(m.hwnd)) continue;
        if (!InRange(m.message, filterMin, filterMax)) continue;
        if (!WindowMatches(m.hwnd, filter, threadOnly)) continue;
        // The copy must come before the erase, since m refers to the element in the queue.
        out = m;
        if (remove) {
            // Done only on removal, so merely looking at a message does not change the key states.
            Taken(*it);
            queue.erase(it);
        }
        return true;
    }
    return false;
}

// One pass over everything that may be waiting, in the order the system
// serves it: posted messages, input, the quit request, timers.
bool PeekOnce(MSG& out, HWND window, UINT filterMin, UINT filterMax, UINT flags)
{
    // Both calls come before the queues are searched, so that whatever they post is found in the
    // same pass.
    qvplatform::ServeOtherInstances();
    qvplatform::PostDueMouseHover();
    const bool threadOnly = window == reinterpret_cast<HWND>(-1);
    Window* filter = nullptr;
    if (window && !threadOnly) {
        filter = FindWindowRecord(window);
        if (!filter) return false;
    }
    const bool remove = (flags & PM_REMOVE) != 0;
    // Input is searched only when no posted message matches.
    bool found = TakeFrom(g_posted, filter, threadOnly, filterMin, filterMax, remove, out) ||
                 TakeFrom(g_input, filter, threadOnly, filterMin, filterMax, remove, out);
    // A read filtered to one window never gets WM_QUIT; a read of thread messages does, as its
    // filter is null too.
    if (!found && g_quitPosted && !filter && InRange(WM_QUIT, filterMin, filterMax)) {
        out = MakeMessage(nullptr, WM_QUIT, static_cast<WPARAM>(g_quitCode), 0);
        if (remove) g_quitPosted = false;
        found = true;
    }
    if (!found && !threadOnly && InRange(WM_PAINT, filterMin, filterMax)) {
        // A window with an invalid area gets WM_PAINT until it validates it.
        HWND painted = nullptr;
        // WM_PAINT is made up here and never stored, so PM_REMOVE has nothing to remove.
        if (qvplatform::gdi::NextWindowToPaint(filter ? window : nullptr, &painted)) {
            out = MakeMessage(painted, WM_PAINT, 0, 0);
            found = true;
        }
    }
    // Timers come last, so a steady flow of other messages holds them back.
    if (!found && !threadOnly && InRange(WM_TIMER, filterMin, filterMax)) {
        found = qvplatform::TakeDueTimer(filter, out, remove);
        if (found) {
            out.time = GetTickCount();
            out.pt = qvplatform::CursorPosition();
        }
    }
    if (found && remove) {
        g_lastMessageTime = out.time;
        g_lastMessagePoint = out.pt;
    }
    return found;
}

void PostToTopLevels(UINT message, WPARAM wParam, LPARAM lParam)
{
    for (HWND h : qvplatform::TopLevelHandles()) {
        Window* w = qvplatform::PeekWindowRecord(h);
        if (w && !w->messageOnly) qvplatform::PostToQueue(h, message, wParam, lParam);
    }
}

// The loop goes over handles and looks each one up just before its call, because the handler of
// one window may destroy another.
void SendToTopLevels(UINT message, WPARAM wParam, LPARAM lParam)
{
    for (HWND h : qvplatform::TopLevelHandles()) {
        Window* w = qvplatform::PeekWindowRecord(h);
        if (w && !w->messageOnly) qvplatform::SendToWindow(w, message, wParam, lParam);
    }
}

} // namespace

namespace qvplatform {

// Does not check the window; that is the caller's part. Setting g_newMessage lets WaitMessage
// return. A full queue refuses the message and changes nothing.
bool PostToQueue(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (g_posted.size() >= kQueueLimit) return FailWith(ERROR_NOT_ENOUGH_QUOTA, false);
    g_posted.push_back(MakeMessage(window, message, wParam, lParam));
    g_newMessage = true;
    ++g_serial;
    return true;
}

// Nobody waits for an answer here, so input beyond the limit is dropped silently.
void PostInputMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (g_input.size() >= kQueueLimit) return;
    // Moves of the pointer fold into the last one still waiting.
    InputMessage in{MakeMessage(window, message, wParam, lParam), {}};
    std::memcpy(in.keys.data(), AsyncKeyStates(), in.keys.size());
    // Only the very last entry is replaced, and only for the same window. A click between two
    // moves therefore keeps both, and the order of events holds. The entry was already counted as
    // new, so neither flag nor serial changes.
    if (message == WM_MOUSEMOVE && !g_input.empty() && g_input.back().msg.message == WM_MOUSEMOVE &&
        g_input.back().msg.hwnd == window) {
        g_input.back() = in;
        return;
    }
    g_input.push_back(in);
    g_newMessage = true;
    ++g_serial;
}

// Has to clear both queues. Messages for other windows keep their order.
void PurgeWindowMessages(HWND window)
{
    auto drop = [window](const MSG& m) { return m.hwnd == window; };
    g_posted.erase(std::remove_if(g_posted.begin(), g_posted.end(), drop), g_posted.end());
    g_input.erase(std::remove_if(g_input.begin(), g_input.end(),
                                 [window](const InputMessage& m) { return m.msg.hwnd == window; }),
                  g_input.end());
}

uint64_t QueueSerial() { return g_serial; }

// A full pass without removal, so it also sees quit, paint and due timers, which are not in the
// queues.
bool HasWaitingMessage()
{
    MSG msg;
    return PeekOnce(msg, nullptr, 0, 0, PM_NOREMOVE);
}

// Sleeps until the host has something, the channel to other instances stirs or the next timer or
// hover is due. It does not say which, so callers look at the queue again in a loop.
void WaitForInput(uint64_t timeoutMs)
{
    const int fd = InstanceChannelDescriptor();
    const int fds[1] = {fd};
    const int count = fd >= 0 ? 1 : 0;
    uint64_t wait = timeoutMs;
    const uint64_t due = std::min(NextTimerDue(), NextMouseHoverDue());
    if (TestClockActive()) {
        // The test clock moves only when told: look again shortly.
        wait = std::min<uint64_t>(wait, 10);
    } else if (due != UINT64_MAX) {
        // Due at 1500 with the clock at 1200 waits 300 ms; a time already past gives 0, where a
        // plain subtraction would wrap to a huge wait.
        const uint64_t now = ClockMilliseconds();
        wait = std::min<uint64_t>(wait, due > now ? due - now : 0);
    }
    // Clamped before the cast, which would cut the value to 32 bits: 0x100000005 would turn into a
    // wait of 5 ms.
    HostWait(fds, count, wait >= INFINITE ? INFINITE : static_cast<DWORD>(wait));
}

WString RegisteredMessageName(UINT message)
{
    const auto& names = RegisteredNames();
    if (message < kFirstRegisteredMessage || message - kFirstRegisteredMessage >= names.size()) {
        return {};
    }
    return names[message - kFirstRegisteredMessage];
}

// Compares without regard to case. 0 can mean "not found" because the first registered message is
// 0xC000.
UINT FindRegisteredMessage(WStringView name)
{
    const auto& names = RegisteredNames();
    for (size_t i = 0; i < names.size(); ++i) {
        if (EqualsIgnoreCase(names[i], name)) return kFirstRegisteredMessage + static_cast<UINT>(i);
    }
    return 0;
}

} // namespace qvplatform

QV_EXTERN_C UINT WINAPI RegisterWindowMessageW(LPCWSTR name)
{
    if (!name || IS_INTRESOURCE(name)) return FailWith(ERROR_INVALID_PARAMETER, 0u);
    const qvplatform::WStringView view = qvplatform::WideView(name);
    if (view.empty() || view.size() > 255) return FailWith(ERROR_INVALID_PARAMETER, 0u);
    // The same name must always give the same number, as that is how separate parts of a program
    // agree on a message.
    if (UINT found = qvplatform::FindRegisteredMessage(view)) return found;
    auto& names = RegisteredNames();
    // Leaves room for 16384 names, the last of which gets 0xFFFF.
    if (names.size() >= 0x10000 - kFirstRegisteredMessage) {
        return FailWith(ERROR_NOT_ENOUGH_MEMORY, 0u);
    }
    names.emplace_back(view);
    return kFirstRegisteredMessage + static_cast<UINT>(names.size() - 1);
}

// A window of this process is called directly, past the queue and before this function returns; a
// foreign one is reached through its instance. A broadcast has no single answer and returns 0.
QV_EXTERN_C LRESULT WINAPI SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (window == HWND_BROADCAST) {
        SendToTopLevels(message, wParam, lParam);
        // A broadcast passes a limit of 5000, whereas a send to one foreign window passes
        // INFINITE.
        qvplatform::BroadcastToOtherInstances(message, wParam, lParam, true, 5000);
        return 0;
    }
    if (qvplatform::IsForeignHandle(window)) {
        LRESULT result = 0;
        qvplatform::SendToOtherInstance(window, message, wParam, lParam, SMTO_NORMAL, INFINITE,
                                        result);
        return result;
    }
    Window* w = FindWindowRecord(window);
    if (!w) return 0;
    return qvplatform::SendToWindow(w, message, wParam, lParam);
}

QV_EXTERN_C LRESULT WINAPI SendMessageTimeoutW(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam, UINT flags, UINT timeoutMs,
                                               PDWORD_PTR result)
{
    // Cleared first, so that the caller reads 0 after a failure or a broadcast.
    if (result) *result = 0;
    if (window == HWND_BROADCAST) {
        SendToTopLevels(message, wParam, lParam);
        qvplatform::BroadcastToOtherInstances(message, wParam, lParam, true, timeoutMs);
        return TRUE;
    }
    if (qvplatform::IsForeignHandle(window)) {
        LRESULT answer = 0;
        if (!qvplatform::SendToOtherInstance(window, message, wParam, lParam, flags, timeoutMs,
                                             answer)) {
            return 0;
        }
        if (result) *result = static_cast<DWORD_PTR>(answer);
        return TRUE;
    }
    // A window of this thread is called at once; there is nothing to wait for.
    Window* w = FindWindowRecord(window);
    if (!w) return 0;
    // The handler may destroy its own window. The lock keeps the record readable, so that dead can
    // be tested after the call.
    qvplatform::WindowLock lock(w);
    const LRESULT answer = qvplatform::SendToWindow(w, message, wParam, lParam);
    if (w->dead) return FailWith(ERROR_INVALID_WINDOW_HANDLE, LRESULT{0});
    if (result) *result = static_cast<DWORD_PTR>(answer);
    return TRUE;
}

QV_EXTERN_C BOOL WINAPI PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (window == HWND_BROADCAST) {
        PostToTopLevels(message, wParam, lParam);
        qvplatform::BroadcastToOtherInstances(message, wParam, lParam, false, 0);
        return TRUE;
    }
    // Without a window it becomes a thread message, which DispatchMessageW ignores: the message
    // loop has to handle it itself.
    if (!window) return qvplatform::PostToQueue(nullptr, message, wParam, lParam);
    if (qvplatform::IsForeignHandle(window)) {
        return qvplatform::PostToOtherInstance(window, message, wParam, lParam);
    }
    // Keeps messages for unknown windows out of the queue, since PostToQueue does not look.
    if (!FindWindowRecord(window)) return FALSE;
    return qvplatform::PostToQueue(window, message, wParam, lParam);
}

QV_EXTERN_C BOOL WINAPI PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam,
                                           LPARAM lParam)
{
    // There is just the one queue here, so only the calling thread can be addressed.
    if (threadId != GetCurrentThreadId()) return FailWith(ERROR_INVALID_THREAD_ID, FALSE);
    return qvplatform::PostToQueue(nullptr, message, wParam, lParam);
}

QV_EXTERN_C void WINAPI PostQuitMessage(int exitCode)
{
    g_quitPosted = true;
    g_quitCode = exitCode;
    g_newMessage = true;
    ++g_serial;
}

QV_EXTERN_C BOOL WINAPI PeekMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax,
                                     UINT flags)
{
    if (!msg) return FailWith(ERROR_NOACCESS, FALSE);
    // A loop that polls (a long operation looking for Esc) sees the user.
    qvplatform::HostPoll();
    // Read into a local first, so the caller's structure is untouched when nothing is found.
    MSG found{};
    if (!PeekOnce(found, window, filterMin, filterMax, flags)) {
        // The read came up empty, so from here on only a new arrival lets WaitMessage return by
        // the flag.
        g_newMessage = false;
        return FALSE;
    }
    *msg = found;
    return TRUE;
}

// Has three results: TRUE for a message, 0 for WM_QUIT and -1 for an error. A loop that only tests
// for non-zero would go on after an error.
QV_EXTERN_C BOOL WINAPI GetMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax)
{
    if (!msg) return FailWith(ERROR_NOACCESS, -1);
    if (window && window != reinterpret_cast<HWND>(-1) && !FindWindowRecord(window)) return -1;
    for (;;) {
        MSG found{};
        if (PeekOnce(found, window, filterMin, filterMax, PM_REMOVE)) {
            *msg = found;
            return found.message == WM_QUIT ? FALSE : TRUE;
        }
        // The filter window may have gone while we waited.
        if (window && window != reinterpret_cast<HWND>(-1) && !qvplatform::PeekWindowRecord(window)) {
            return FailWith(ERROR_INVALID_WINDOW_HANDLE, -1);
        }
        g_newMessage = false;
        // Waking does not promise a message that passes the filter, so the loop searches again.
        qvplatform::WaitForInput(INFINITE);
    }
}

QV_EXTERN_C BOOL WINAPI WaitMessage(void)
{
    // Returns when a message arrived since the queue was last read empty.
    while (!g_newMessage) {
        // Catches what becomes ready without setting the flag, such as a due timer or an invalid
        // area.
        if (qvplatform::HasWaitingMessage()) return TRUE;
        qvplatform::WaitForInput(INFINITE);
    }
    return TRUE;
}

// Only waits for messages: a call that names any handles fails.
QV_EXTERN_C DWORD WINAPI MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL, DWORD timeoutMs,
                                                   DWORD)
{
    if (count != 0 || handles) return FailWith(ERROR_INVALID_PARAMETER, static_cast<DWORD>(WAIT_FAILED));
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        // Looked at before the time limit, so a timeout of 0 still checks once.
        if (qvplatform::HasWaitingMessage()) return WAIT_OBJECT_0 + count;
        const ULONGLONG waited = GetTickCount64() - start;
        if (timeoutMs != INFINITE && waited >= timeoutMs) return WAIT_TIMEOUT;
        // Only the rest of the time is waited, so early wake-ups do not stretch the limit: 500 ms
        // with 180 gone leaves 320.
        qvplatform::WaitForInput(timeoutMs == INFINITE ? INFINITE : timeoutMs - waited);
    }
}

// TRUE means that it was a key message, not that a character was made: releases and keys without a
// character give TRUE as well.
QV_EXTERN_C BOOL WINAPI TranslateMessage(const MSG* msg)
{
    if (!msg) return FALSE;
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) {
        return msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP;
    }
    const WCHAR c = qvplatform::CharacterOfKey(static_cast<UINT>(msg->wParam));
    if (c) {
        // Goes into the posted queue, which is served before input, so the character is read
        // before the next key that is waiting.
        qvplatform::PostToQueue(msg->hwnd, msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, c,
                                msg->lParam);
    }
    return TRUE;
}

QV_EXTERN_C LRESULT WINAPI DispatchMessageW(const MSG* msg)
{
    if (!msg) return 0;
    if (msg->message == WM_TIMER && msg->lParam) {
        // Only a live timer's own procedure is called: a made-up WM_TIMER
        // cannot make the layer call an arbitrary address.
        if (!qvplatform::IsLiveTimer(msg->hwnd, msg->wParam, msg->lParam)) return 0;
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    // Covers thread messages, and also timers that have neither a window nor a procedure.
    if (!msg->hwnd) return 0;
    if (!FindWindowRecord(msg->hwnd)) return 0;
    if (qvplatform::RelayDispatchedMessage(*msg)) return 0;
    // Looked up again because the relay may have run code that destroyed the window.
    Window* w = FindWindowRecord(msg->hwnd);
    if (!w) return 0;
    return qvplatform::SendToWindow(w, msg->message, msg->wParam, msg->lParam);
}

// Only a send from another instance counts; one window of this thread calling another gives FALSE.
QV_EXTERN_C BOOL WINAPI InSendMessage(void)
{
    return qvplatform::HandlingOtherInstanceSend() ? TRUE : FALSE;
}

QV_EXTERN_C DWORD WINAPI InSendMessageEx(LPVOID)
{
    return qvplatform::HandlingOtherInstanceSend() ? ISMEX_SEND : ISMEX_NOSEND;
}

QV_EXTERN_C BOOL WINAPI ReplyMessage(LRESULT result)
{
    return qvplatform::ReplyToOtherInstance(result) ? TRUE : FALSE;
}

QV_EXTERN_C DWORD WINAPI GetMessageTime(void)
{
    return g_lastMessageTime;
}

// Each coordinate keeps its low 16 bits and must be read back as signed: an x of -5 is stored as
// 0xFFFB.
QV_EXTERN_C DWORD WINAPI GetMessagePos(void)
{
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(g_lastMessagePoint.x),
                                       static_cast<WORD>(g_lastMessagePoint.y)));
}
