// Hover and leave tracking (TrackMouseEvent) and where the pointer is as
// the input side of the layer sees it.
#pragma once

#include "platform/user/window_store.h"

#include <cstdint>

namespace qvplatform {

// The pointer moved to a screen point (the input module calls this for
// every move it takes from the host or a test).
void MouseTrackingMoved(POINT screen);
// The pointer left the program's windows for the desktop (the display host
// reports it); it stays outside until the next move.
void MouseTrackingLeftHost();
// The window under the pointer, or null while the pointer is outside the
// program's windows.
HWND PointerWindow();
// Posts the WM_MOUSEHOVER that is due; the message queue calls it on each
// look at the queue.
void PostDueMouseHover();
// Milliseconds on the layer's clock when the next hover is due, or
// UINT64_MAX.
uint64_t NextMouseHoverDue();

} // namespace qvplatform
