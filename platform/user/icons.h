// Icons and picture cursors, as the other modules of the layer meet them,
// and the 32-bit pixels they and the image lists read bitmaps into.
#pragma once

#include "platform/gdi.h"
#include "platform/user.h"

#include <cstdint>
#include <vector>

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

// The header of a 32-bit picture stored top row first.
BITMAPINFO TopDown32(int width, int height);
// The pixels of a bitmap as straight 0xAARRGGBB, top row first; false for
// no bitmap, an empty one or one wider or higher than the limits given.
bool BitmapPixels(HBITMAP bitmap, int largestWidth, int largestHeight, int& width, int& height,
                  std::vector<uint32_t>& pixels);
// A straight 0xAARRGGBB pixel with its colour multiplied by its alpha.
uint32_t Premultiplied(uint32_t argb);

} // namespace qvplatform
