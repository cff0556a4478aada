// Timers, read against the layer's clock.
#pragma once

#include <cstdint>

#include "platform/user/window_store.h"

namespace qvplatform {

// The first due timer of a window within the filter (a null filter takes
// any window and the thread's own timers) as a WM_TIMER message; when
// taken, the timer is due again one period from now.
bool TakeDueTimer(Window* filter, MSG& out, bool remove);
// Milliseconds on the layer's clock when the next timer is due, or
// UINT64_MAX.
uint64_t NextTimerDue();
void KillWindowTimers(HWND window);
bool IsLiveTimer(HWND window, UINT_PTR id, LPARAM procedure);

} // namespace qvplatform
