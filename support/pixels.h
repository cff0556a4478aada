// Pixels, the system palette, a colour conversion and the dialog font.
#pragma once

#include "platform/gdi.h"
#include "support/exports.h"

QV_EXTERN_C_BEGIN

// Sets one pixel; from system version 6 on as a 1 by 1 fill, which is far
// faster there than setting it.
QVSUPPORT_API INT MySetPixel(HDC dc, INT x, INT y, COLORREF colour);
// A copy of the system palette on a palette screen; null on any other.
QVSUPPORT_API HPALETTE GetSystemPalette(void);
// Hue, saturation and value (each 0..1) as a COLORREF, each channel 255
// times its value, cut.
QVSUPPORT_API COLORREF hsvToRgb(double hue, double saturation, double value);
// Height and weight (700 bold, else 400), default character set, the face
// "MS Shell Dlg 2", everything else 0.
QVSUPPORT_API void MakeLogFont(LOGFONTW* font, BYTE bold, INT height);

QV_EXTERN_C_END
