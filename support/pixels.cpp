/*
 * Stateless GDI helpers for drawing, colour and fonts; each call stands alone, and the one GDI
 * object made here, a brush, is deleted before its call returns.
 */
#include "support/pixels.h"

#include <cmath>
#include <cstring>

#include "platform/user.h"
#include "support/strings.h"
#include "support/system_utils.h"

QV_EXTERN_C INT MySetPixel(HDC dc, INT x, INT y, COLORREF colour)
{
    DWORD major = 0;
    GetWindowsVersion(&major, nullptr, nullptr);
    if (major < 6) return SetPixel(dc, x, y, colour) != CLR_INVALID ? 1 : 0;
    HBRUSH brush = CreateSolidBrush(colour);
    if (!brush) return 0;
    // FillRect leaves out the right and bottom edges, so x + 1 and y + 1 cover exactly one pixel.
    const RECT pixel{x, y, x + 1, y + 1};
    const int filled = FillRect(dc, &pixel, brush);
    DeleteObject(brush);
    return filled ? 1 : 0;
}

QV_EXTERN_C HPALETTE GetSystemPalette(void)
{
    // The layer's screens are true-colour devices, never palette ones, so
    // there is no system palette to copy.
    return nullptr;
}

QV_EXTERN_C COLORREF hsvToRgb(double hue, double saturation, double value)
{
    const double scaled = hue * 6.0;
    const double whole = std::floor(scaled);
    const double f = scaled - whole;
    int sector = static_cast<int>(std::fmod(whole, 6.0));
    // fmod keeps the sign of a negative hue, so the sector is brought back to 0..5: hue -0.25
    // gives whole -2 and sector 4, the same as hue 0.75.
    if (sector < 0) sector += 6;
    const double p = value * (1.0 - saturation);
    const double q = value * (1.0 - f * saturation);
    const double t = value * (1.0 - (1.0 - f) * saturation);
    double r = value, g = t, b = p;
    switch (sector) {
    case 0: r = value; g = t; b = p; break;
    case 1: r = q; g = value; b = p; break;
    case 2: r = p; g = value; b = t; break;
    case 3: r = p; g = q; b = value; break;
    case 4: r = t; g = p; b = value; break;
    default: r = value; g = p; b = q; break;
    }
    // The negated test also sends NaN to 0. With hue 0.25 and full saturation and value, sector 1
    // and f 0.5 give q 0.5, so red is 127, green 255 and blue 0.
    const auto channel = [](double c) {
        if (!(c > 0)) return COLORREF{0};
        return static_cast<COLORREF>(static_cast<int>((c < 1 ? c : 1) * 255.0));
    };
    return channel(r) | channel(g) << 8 | channel(b) << 16;
}

QV_EXTERN_C void MakeLogFont(LOGFONTW* font, BYTE bold, INT height)
{
    if (!font) return;
    memset(font, 0, sizeof *font);
    font->lfHeight = height;
    font->lfWeight = bold ? FW_BOLD : FW_NORMAL;
    font->lfCharSet = DEFAULT_CHARSET;
    StrCopy(font->lfFaceName, LF_FACESIZE, u"MS Shell Dlg 2");
}
