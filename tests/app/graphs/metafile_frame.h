// The size in screen pixels of an enhanced metafile's frame (hundredths of
// a millimetre, made from the screen's millimetres per pixel), for the
// tests that check the size of an exported or copied picture.
#pragma once

#include <cmath>

#include "platform/gdi.h"
#include "platform/metafile.h"

inline SIZE MetafileFramePixels(const ENHMETAHEADER& header)
{
    HDC screen = GetDC(nullptr);
    const double perX = GetDeviceCaps(screen, HORZRES) / (100.0 * GetDeviceCaps(screen, HORZSIZE));
    const double perY = GetDeviceCaps(screen, VERTRES) / (100.0 * GetDeviceCaps(screen, VERTSIZE));
    ReleaseDC(nullptr, screen);
    return SIZE{static_cast<LONG>(std::lround((header.rclFrame.right - header.rclFrame.left) * perX)),
                static_cast<LONG>(std::lround((header.rclFrame.bottom - header.rclFrame.top) * perY))};
}
