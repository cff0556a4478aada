// Icons and picture cursors, as the other modules of the layer meet them.
#pragma once

#include "platform/user.h"

namespace qvplatform {

// LoadImageW of anything but a bitmap file: bitmaps, icons and cursors of a
// module's resources (or the standard ones with a null instance), and icon
// and cursor files.
HANDLE LoadImageOtherThanBitmapFile(HINSTANCE instance, LPCWSTR name, UINT type, int width, int height,
                                    UINT flags);
// LR_LOADTRANSPARENT for a bitmap: the pixels of its first pixel's colour
// take the window colour.
void MakeFirstPixelColourWindow(HBITMAP bitmap);
// True for an icon or picture cursor that exists.
bool IsIconHandle(HICON icon);

} // namespace qvplatform
