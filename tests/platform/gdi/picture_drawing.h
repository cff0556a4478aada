// The test picture: lines, dotted pens, shapes, text in the mapped fonts, a
// region fill and an alpha-blended 32-bit icon, drawn into any context of
// 320 by 200 pixels. The reference is tests/platform/gdi/data/picture.png.
#pragma once

#include <cmath>
#include <string>

#include "platform/gdi.h"

namespace qvtest {

inline void Text(HDC dc, int x, int y, const char16_t* face, int height, const char16_t* text, int escapement = 0, int weight = FW_NORMAL)
{
    HFONT font = CreateFontW(height, 0, escapement, escapement, weight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
    HGDIOBJ old = SelectObject(dc, font);
    TextOutW(dc, x, y, text, static_cast<int>(std::u16string(text).size()));
    SelectObject(dc, old);
    DeleteObject(font);
}

inline void WithPen(HDC dc, HPEN pen, void (*draw)(HDC))
{
    HGDIOBJ old = SelectObject(dc, pen);
    draw(dc);
    SelectObject(dc, old);
    DeleteObject(pen);
}

// A 16 by 16 icon: a disc shading from orange to transparent, premultiplied.
inline HBITMAP Icon(HDC dc)
{
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 16, -16, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP icon = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* px = static_cast<uint32_t*>(bits);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const double d = std::hypot(x - 7.5, y - 7.5);
            const unsigned a = d >= 8 ? 0 : static_cast<unsigned>(255 * (1 - d / 8));
            px[y * 16 + x] = (a << 24) | ((255 * a / 255) << 16) | ((140 * a / 255) << 8);
        }
    return icon;
}

inline void DrawPicture(HDC dc)
{
    RECT all{0, 0, 320, 200};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // Lines: solid, dotted as the grid draws them, dashed and a wide one.
    WithPen(dc, CreatePen(PS_SOLID, 1, RGB(0, 0, 0)), [](HDC d) {
        MoveToEx(d, 10, 10, nullptr);
        LineTo(d, 150, 10);
        LineTo(d, 150, 40);
        LineTo(d, 10, 60);
    });
    LOGBRUSH grey{BS_SOLID, RGB(128, 128, 128), 0};
    WithPen(dc, ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &grey, 0, nullptr), [](HDC d) {
        for (int y = 15; y <= 35; y += 5) {
            MoveToEx(d, 10, y, nullptr);
            LineTo(d, 140, y);
        }
    });
    WithPen(dc, CreatePen(PS_DOT, 1, RGB(0, 0, 200)), [](HDC d) {
        SetBkMode(d, TRANSPARENT);
        MoveToEx(d, 10, 70, nullptr);
        LineTo(d, 150, 70);
        SetBkMode(d, OPAQUE);
    });
    WithPen(dc, CreatePen(PS_DASH, 1, RGB(200, 0, 0)), [](HDC d) {
        MoveToEx(d, 10, 75, nullptr);
        LineTo(d, 150, 95);
    });
    WithPen(dc, CreatePen(PS_SOLID, 4, RGB(0, 128, 0)), [](HDC d) {
        MoveToEx(d, 160, 10, nullptr);
        LineTo(d, 220, 60);
    });
    // Shapes with the brush of the context.
    HBRUSH fill = CreateSolidBrush(RGB(255, 230, 150));
    HGDIOBJ oldBrush = SelectObject(dc, fill);
    Rectangle(dc, 230, 10, 300, 40);
    Ellipse(dc, 230, 45, 300, 85);
    RoundRect(dc, 160, 65, 220, 95, 12, 12);
    Pie(dc, 10, 100, 70, 160, 70, 130, 40, 100);
    const POINT star[5] = {{110, 100}, {125, 155}, {80, 120}, {140, 120}, {95, 155}};
    SetPolyFillMode(dc, ALTERNATE);
    Polygon(dc, star, 5);
    SelectObject(dc, oldBrush);
    DeleteObject(fill);
    // A region filled with a hatched brush and framed.
    HRGN region = CreateRoundRectRgn(150, 105, 230, 160, 20, 20);
    HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 100, 200));
    FillRgn(dc, region, hatch);
    FrameRgn(dc, region, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), 1, 1);
    DeleteObject(hatch);
    DeleteObject(region);
    // Text in the mapped fonts, one rotated.
    SetBkMode(dc, TRANSPARENT);
    Text(dc, 10, 165, u"Arial", -13, u"Arial 10pt: Mean 12.5");
    Text(dc, 10, 182, u"Times New Roman", -13, u"Times: Std. Dev.");
    Text(dc, 150, 165, u"Courier New", -12, u"Courier 0123");
    Text(dc, 150, 182, u"MS Shell Dlg 2", -11, u"Dialog &OK", 0, FW_BOLD);
    Text(dc, 300, 190, u"Arial", -11, u"rotated", 900);
    // Edges and a checked box as controls draw them.
    RECT edge{240, 95, 290, 125};
    DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    RECT check{245, 130, 258, 143};
    DrawFrameControl(dc, &check, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
    // The icon, blended with its alpha over a gradient.
    TRIVERTEX v[2] = {{262, 130, 0x0000, 0x8000, 0xFF00, 0}, {302, 160, 0xFF00, 0xFF00, 0x0000, 0}};
    GRADIENT_RECT gr{0, 1};
    GradientFill(dc, v, 2, &gr, 1, GRADIENT_FILL_RECT_H);
    HDC iconDc = CreateCompatibleDC(dc);
    HBITMAP icon = Icon(iconDc);
    HGDIOBJ oldIcon = SelectObject(iconDc, icon);
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(dc, 274, 137, 16, 16, iconDc, 0, 0, 16, 16, blend);
    SelectObject(iconDc, oldIcon);
    DeleteObject(icon);
    DeleteDC(iconDc);
}


} // namespace qvtest
