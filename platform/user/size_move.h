// The sizing loop: a window sized by a frame edge or a size box hears
// WM_ENTERSIZEMOVE, then WM_SIZING for each step of the pointer with the
// proposed window rectangle (screen coordinates), which it may rewrite; the
// rectangle written back is applied (WM_SIZE follows from the move), and
// WM_EXITSIZEMOVE ends the loop when the button is released. A window moved
// by its caption runs the same loop with WM_MOVING, its size kept.
//
// The loop does not block: while a drag is on, the input side hands every
// pointer event to it before anything else, so a test that injects moves
// sees each step done when its call returns.
#pragma once

#include "platform/user/window_store.h"

namespace qvplatform {

// Starts sizing the window by the edge (WMSZ_LEFT..WMSZ_BOTTOMRIGHT) from
// the screen point; false for a bad edge, a dead window or a drag already
// on.
bool BeginSizeDrag(HWND window, UINT edge, POINT start);
// Starts moving the window by its caption from the screen point; false for
// a dead window or a drag already on.
bool BeginMoveDrag(HWND window, POINT start);
bool SizeDragActive();
// A pointer move or button while a drag is on; false when no drag takes
// it.
bool SizeDragMouseMove(POINT screen);
bool SizeDragMouseButton(int button, bool down);
// The display sized a window (the desktop's resize of a top-level window):
// a whole loop in one step for the proposed rectangle. Answers the
// rectangle the window has afterwards.
RECT SizeFromDisplay(HWND window, RECT proposed);

} // namespace qvplatform
