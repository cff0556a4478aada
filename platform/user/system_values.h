// The screen and the system's settings that the headless host keeps and a
// display host replaces.
#pragma once

#include <vector>

#include "platform/user.h"

namespace qvplatform {

RECT ScreenRect();
RECT WorkArea();
UINT ScreenDpi();
// Setting the screen makes it the only monitor again.
void SetScreen(int width, int height, UINT dpi);
// The extent of all monitors around the primary screen, which stays at
// (0, 0); false, with nothing changed, when it leaves out part of the
// primary screen or a count of monitors does not fit it.
bool SetVirtualScreen(const RECT& extent, int monitors);
RECT VirtualScreenRect();

// The screens of a display with several monitors, as the layer sees them:
// the primary monitor's top-left corner is (0, 0), so a monitor left of or
// above it has negative coordinates.
struct MonitorLayout {
    POINT origin{0, 0}; // the primary's corner in the display's coordinates
    int width = 0, height = 0; // the primary screen
    RECT extent{};      // all monitors, in the layer's coordinates
    int monitors = 0;
    size_t primary = 0; // the monitor taken as the primary one
};
// From the monitors' rectangles in the display's coordinates; empty ones
// do not count. primary indexes the primary monitor (the first when it
// names none that counts). A layout without monitors has width 0.
MonitorLayout LayoutOfMonitors(const std::vector<RECT>& displayRects, size_t primary);
void SetWorkArea(const RECT& area);
void SetHighContrast(bool on);

} // namespace qvplatform
