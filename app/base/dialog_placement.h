// Placement of the program's dialogs and message boxes.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

// The class name of the last dialog initialised; the keyboard filter finds
// a focus window's dialog by it.
extern WCHAR DialogClassName[kNameCapacity];

// The top left corner of a window of the given size centred in the
// window's client area (on the primary screen for a null window), 80 pixels
// above the centre, in screen coordinates, kept on the virtual screen.
void CentreInWindow(HWND window, int32_t width, int32_t height, int32_t& x, int32_t& y);
