// The screen and the system's settings that the headless host keeps and a
// display host replaces.
#pragma once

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
void SetWorkArea(const RECT& area);
void SetHighContrast(bool on);

} // namespace qvplatform
