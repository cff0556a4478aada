// The test graph that metafile tests record and that other programs read:
// filled bars, thick dashed lines, a circle, rotated text, a pattern fill
// and group comments, on a 240 by 180 drawing. Its coordinates are what
// the tests probe.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi.h"
#include "platform/metafile.h"

namespace qvtest {

constexpr int kGraphWidth = 240;
constexpr int kGraphHeight = 180;

// Probes: a point inside each shape and the colour it has.
struct GraphProbe {
    POINT at;
    COLORREF colour;
    const char* what;
};

inline const std::vector<GraphProbe>& GraphProbes()
{
    static const std::vector<GraphProbe> probes = {
        {{35, 120}, RGB(0, 0, 200), "first bar"},
        {{75, 90}, RGB(200, 0, 0), "second bar"},
        {{180, 50}, RGB(0, 150, 0), "circle"},
        {{120, 172}, RGB(255, 255, 255), "background below the bars"},
        {{5, 5}, RGB(255, 255, 255), "background corner"},
    };
    return probes;
}

// Ink boxes (inclusive pixels) of the shapes.
constexpr RECT kFirstBar{20, 80, 49, 159};   // Rectangle(20, 80, 50, 160)
constexpr RECT kSecondBar{60, 40, 89, 159};  // Rectangle(60, 40, 90, 160)
constexpr RECT kPatternBar{100, 100, 129, 159}; // Rectangle(100, 100, 130, 160)
constexpr RECT kCircle{150, 20, 209, 79};    // Ellipse(150, 20, 210, 80)

inline void BeginGroup(HDC dc, const RECT& box)
{
    const uint32_t words[7] = {GDICOMMENT_IDENTIFIER, GDICOMMENT_BEGINGROUP, static_cast<uint32_t>(box.left),
                               static_cast<uint32_t>(box.top), static_cast<uint32_t>(box.right),
                               static_cast<uint32_t>(box.bottom), 0};
    GdiComment(dc, sizeof words, reinterpret_cast<const BYTE*>(words));
}

inline void EndGroup(HDC dc)
{
    const uint32_t words[2] = {GDICOMMENT_IDENTIFIER, GDICOMMENT_ENDGROUP};
    GdiComment(dc, sizeof words, reinterpret_cast<const BYTE*>(words));
}

inline void DrawTestGraph(HDC dc)
{
    // The drawing's own window, as the graph renderer sets it.
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetWindowExtEx(dc, kGraphWidth - 1, kGraphHeight - 1, nullptr);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    HGDIOBJ oldBrush = SelectObject(dc, white);
    Rectangle(dc, 0, 0, kGraphWidth + 1, kGraphHeight + 1);
    HPEN frame = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 200));
    HBRUSH red = CreateSolidBrush(RGB(200, 0, 0));
    SelectObject(dc, frame);
    BeginGroup(dc, {20, 80, 50, 160});
    SelectObject(dc, blue);
    Rectangle(dc, 20, 80, 50, 160);
    EndGroup(dc);
    BeginGroup(dc, {60, 40, 90, 160});
    SelectObject(dc, red);
    Rectangle(dc, 60, 40, 90, 160);
    EndGroup(dc);
    // A pattern fill: 8 by 8 pixels, a black diagonal on white.
    HDC scratch = CreateCompatibleDC(nullptr);
    HBITMAP tile = CreateCompatibleBitmap(scratch, 8, 8);
    HGDIOBJ oldTile = SelectObject(scratch, tile);
    const RECT tileBox{0, 0, 8, 8};
    FillRect(scratch, &tileBox, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    for (int i = 0; i < 8; ++i) SetPixel(scratch, i, i, RGB(0, 0, 0));
    SelectObject(scratch, oldTile);
    DeleteDC(scratch);
    HBRUSH pattern = CreatePatternBrush(tile);
    SelectObject(dc, pattern);
    Rectangle(dc, 100, 100, 130, 160);
    // The circle.
    HBRUSH green = CreateSolidBrush(RGB(0, 150, 0));
    SelectObject(dc, green);
    SelectObject(dc, GetStockObject(NULL_PEN));
    BeginGroup(dc, {150, 20, 210, 80});
    Ellipse(dc, 150, 20, 210, 80);
    EndGroup(dc);
    // Thick dashed lines.
    const LOGBRUSH ink{BS_SOLID, RGB(0, 0, 0), 0};
    HPEN dashed = ExtCreatePen(PS_GEOMETRIC | PS_DASH | PS_ENDCAP_FLAT, 4, &ink, 0, nullptr);
    SelectObject(dc, dashed);
    MoveToEx(dc, 10, 10, nullptr);
    LineTo(dc, 140, 10);
    MoveToEx(dc, 230, 100, nullptr);
    LineTo(dc, 230, 170);
    // Rotated text: a quarter turn, reading upwards.
    LOGFONTW lf{};
    lf.lfHeight = -14;
    lf.lfEscapement = 900;
    lf.lfOrientation = 900;
    lf.lfWeight = FW_NORMAL;
    const char16_t face[] = u"Arial";
    for (int i = 0; face[i]; ++i) lf.lfFaceName[i] = face[i];
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    ExtTextOutW(dc, 5, 160, 0, nullptr, u"Counts", 6, nullptr);
    SelectObject(dc, oldFont);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    for (HGDIOBJ o : std::initializer_list<HGDIOBJ>{white, frame, blue, red, pattern, tile, green, dashed, font}) DeleteObject(o);
}

} // namespace qvtest
