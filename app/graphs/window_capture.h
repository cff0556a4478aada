// Saving a picture of a window (F11 in dialogs and message boxes).
#pragma once

#include "platform/types.h"

// Not built yet: saves nothing and answers false.
bool CaptureWindowToFile(HWND window);
