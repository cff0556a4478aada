// Timers. A timer is not a queued message: when the queue holds nothing
// else, a due timer becomes one WM_TIMER, and the next is due one period
// after it was taken, so a slow handler never piles timer messages up.
#include "platform/user/timer.h"

#include <algorithm>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/last_error.h"

using qvplatform::FailWith;

namespace {

// Window and id together identify a timer, and a null window marks one that belongs to the thread.
// due is an absolute time on the layer's clock, not a remaining wait.
struct Timer {
    HWND window;
    UINT_PTR id;
    UINT period;
    TIMERPROC procedure;
    uint64_t due;
};

std::vector<Timer> g_timers;
UINT_PTR g_nextThreadTimerId = 1;

// A period of 0 becomes USER_TIMER_MINIMUM (10 ms), so a timer cannot be due again at the very
// moment it is taken.
UINT ClampPeriod(UINT ms)
{
    return std::clamp<UINT>(ms, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
}

Timer* Find(HWND window, UINT_PTR id)
{
    for (Timer& t : g_timers) {
        if (t.window == window && t.id == id) return &t;
    }
    return nullptr;
}

} // namespace

namespace qvplatform {

// Picks the timer that has been due longest; on a tie the one earlier in the list wins. With
// remove false nothing changes, so the next call finds the same timer again.
bool TakeDueTimer(Window* filter, MSG& out, bool remove)
{
    const uint64_t now = ClockMilliseconds();
    Timer* best = nullptr;
    for (Timer& t : g_timers) {
        if (t.due > now) continue;
        if (t.window) {
            Window* w = PeekWindowRecord(t.window);
            if (!w) continue;
            if (filter && w != filter && !IsDescendant(filter, w)) continue;
        } else if (filter) {
            continue;
        }
        if (!best || t.due < best->due) best = &t;
    }
    if (!best) return false;
    out = MSG{};
    out.hwnd = best->window;
    out.message = WM_TIMER;
    out.wParam = best->id;
    out.lParam = reinterpret_cast<LPARAM>(best->procedure);
    // Counted from now, not from the old due time: a timer of 100 ms due at 1000 but taken at 1250
    // is next due at 1350, and the periods in between are dropped.
    if (remove) best->due = now + best->period;
    return true;
}

uint64_t NextTimerDue()
{
    uint64_t due = UINT64_MAX;
    for (const Timer& t : g_timers) due = std::min(due, t.due);
    return due;
}

void KillWindowTimers(HWND window)
{
    g_timers.erase(std::remove_if(g_timers.begin(), g_timers.end(),
                                  [window](const Timer& t) { return t.window == window; }),
                   g_timers.end());
}

// The procedure must match too, so a WM_TIMER taken before its timer was killed or given another
// procedure no longer counts as live.
bool IsLiveTimer(HWND window, UINT_PTR id, LPARAM procedure)
{
    const Timer* t = Find(window, id);
    return t && reinterpret_cast<LPARAM>(t->procedure) == procedure;
}

} // namespace qvplatform

QV_EXTERN_C UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT elapseMs, TIMERPROC procedure)
{
    if (window && !qvplatform::FindWindowRecord(window)) return 0;
    const uint64_t due = qvplatform::ClockMilliseconds() + ClampPeriod(elapseMs);
    if (!window) {
        // Thread timers get their ids from the layer; an existing id is
        // reset.
        if (!Find(nullptr, id)) {
            // Skips 0, which would read as failure, and ids still in use, so the new id cannot
            // reset another thread timer.
            while (Find(nullptr, g_nextThreadTimerId) || g_nextThreadTimerId == 0) {
                ++g_nextThreadTimerId;
            }
            id = g_nextThreadTimerId++;
        }
    }
    if (Timer* t = Find(window, id)) {
        t->period = ClampPeriod(elapseMs);
        t->procedure = procedure;
        t->due = due;
    } else {
        g_timers.push_back(Timer{window, id, ClampPeriod(elapseMs), procedure, due});
    }
    // Zero means failure, so a window timer with id 0 reports 1; it is still stored, sent and
    // killed under id 0.
    return (window && id == 0) ? 1 : id;
}

QV_EXTERN_C BOOL WINAPI KillTimer(HWND window, UINT_PTR id)
{
    for (size_t i = 0; i < g_timers.size(); ++i) {
        if (g_timers[i].window == window && g_timers[i].id == id) {
            g_timers.erase(g_timers.begin() + static_cast<std::ptrdiff_t>(i));
            return TRUE;
        }
    }
    if (window && !qvplatform::FindWindowRecord(window)) return FALSE;
    return FailWith(ERROR_INVALID_PARAMETER, FALSE);
}
