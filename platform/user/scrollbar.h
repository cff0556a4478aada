// The scroll bars of windows (in the non-client area of a window with
// WS_VSCROLL / WS_HSCROLL), as the default window procedure and the window
// pictures reach them. The "ScrollBar" control and the scroll calls are in
// scrollbar.cpp as well.
#pragma once

#include "platform/user.h"

namespace qvplatform {

// Draws the window's scroll bars (and the corner between them) into a
// context of the whole window.
void DrawWindowScrollBars(HWND window, HDC windowDc);

// A left press on the window's own scroll bar (`hit` is HTVSCROLL or
// HTHSCROLL) at a screen point: the bar follows the mouse until the button
// is released, and the window hears WM_VSCROLL / WM_HSCROLL. False when the
// press fell on no part of an enabled bar.
bool TrackWindowScrollBar(HWND window, WPARAM hit, POINT screen);

// Where a WM_VSCROLL / WM_HSCROLL code takes a window that scrolls its own
// content: `now` moved by a `line` or a `page`, to 0 or `end`, or to where
// the thumb of the window's `bar` is dragged; `now` for any other code. The
// caller bounds the answer.
int ScrollTarget(HWND window, int bar, WPARAM code, int now, int line, int page, int end);

} // namespace qvplatform
