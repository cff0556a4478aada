// What drawing needs from the window layer: the pixel surface of a window
// and where its client area lies on it. The window layer installs these
// hooks when it starts; until then window contexts cannot be had.
#pragma once

#include "platform/gdi/pixels.h"
#include "platform/gdi/region.h"

namespace qvplatform::gdi {

struct WindowSurface {
    PixelBuffer* pixels = nullptr; // the window's own pixel buffer
    POINT origin{0, 0};            // where device (0, 0) lies on it
    Region visible;                // device coordinates that may be drawn on
};

struct WindowHooks {
    // wholeWindow: the frame as well (GetWindowDC); otherwise the client.
    bool (*surface)(HWND window, bool wholeWindow, WindowSurface* out) = nullptr;
};

void SetWindowHooks(const WindowHooks& hooks);

} // namespace qvplatform::gdi
