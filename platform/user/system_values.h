// The screen and the system's settings that the headless host keeps and a
// display host replaces.
#pragma once

#include "platform/user.h"

namespace qvplatform {

RECT ScreenRect();
RECT WorkArea();
UINT ScreenDpi();
void SetScreen(int width, int height, UINT dpi);
void SetWorkArea(const RECT& area);
void SetHighContrast(bool on);

} // namespace qvplatform
