// Painting of windows. Every window has its own pixel surface (the whole
// window, frame included) and an update region; the window layer asks here
// for the next window to paint when its queue is empty, and its default
// procedure erases and validates through here. A picture of a window puts
// the surfaces of the window and its visible children together.
#pragma once

#include "platform/gdi/pixels.h"
#include "platform/gdi/region.h"

namespace qvplatform::gdi {

// The window that a WM_PAINT should go to next (among `filter` and its
// descendants when a filter is given); false when none needs painting.
bool NextWindowToPaint(HWND filter, HWND* window);
// What the default window procedure does for WM_PAINT (validates) and
// WM_ERASEBKGND (fills with the class background; 1 when it did).
LRESULT DefaultPaintMessage(HWND window, UINT message, WPARAM wParam);
// The current surface of a window; null when the window is gone.
PixelBuffer* WindowPixels(HWND window);
// Puts the window's surface and its visible children's together into a
// 32-bit picture (held by `storage`), as a picture file of the window shows
// it; what waits to be painted is not painted first. False when the window
// is gone or has no area.
bool ComposeWindowPicture(HWND window, std::vector<uint8_t>& storage, PixelBuffer& picture);
// The screen as it shows: what was drawn outside every window, with the
// visible top-level windows (and their children) composed over it in their
// order from the back, a layered window by its alpha. What waits to be
// painted is not painted first. This is what a copy from a screen device
// context reads.
bool ComposeScreenPicture(std::vector<uint8_t>& storage, PixelBuffer& picture);

} // namespace qvplatform::gdi
