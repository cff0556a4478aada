// A small graph drawn the way the graph framework draws one: filled
// rectangles, a gradient, a thick dashed line, a circle in a group, text turned a
// quarter, a pattern fill on the lent context. Its coordinates are what
// pictures of it are checked against.
#pragma once

#include <cstdint>

#include "platform/gdiplus.h"
#include "platform/metafile.h"

namespace qvtest {

constexpr int kGraphWidth = 400;
constexpr int kGraphHeight = 300;

struct GraphBox {
    int left, top, right, bottom; // right and bottom exclusive
};
constexpr GraphBox kRedBar{40, 40, 160, 120};
constexpr GraphBox kBlueBar{200, 40, 340, 100};
constexpr int kDashY = 160, kDashLeft = 40, kDashRight = 360, kDashWidth = 6; // dashes 18 long, gaps 6
constexpr int kCircleX = 290, kCircleY = 225, kCircleRadius = 40, kCirclePen = 4;
constexpr GraphBox kPatternBox{40, 190, 160, 280};
constexpr int kTextX = 20, kTextY = 270; // the start of the turned text, reading upwards
constexpr GraphBox kGradientBox{180, 190, 230, 280}; // first colour on the top row, second on the bottom one

constexpr COLORREF kRed = RGB(220, 30, 30);
constexpr COLORREF kBlue = RGB(30, 60, 200);
constexpr COLORREF kGreen = RGB(0, 150, 60);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kPurple = RGB(120, 20, 140);
constexpr COLORREF kOrange = RGB(240, 140, 0);
constexpr COLORREF kYellow = RGB(250, 230, 0);
constexpr COLORREF kTeal = RGB(0, 120, 130);

inline Gdiplus::Color Argb(COLORREF c) { return Gdiplus::Color(GetRValue(c), GetGValue(c), GetBValue(c)); }

// The begin-group and end-group comments of enhanced metafiles.
inline void GroupComment(HDC dc, const RECT* box)
{
    BYTE data[28] = {};
    auto put = [&data](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i) data[at + i] = static_cast<BYTE>(v >> (8 * i));
    };
    put(0, GDICOMMENT_IDENTIFIER);
    put(4, box ? GDICOMMENT_BEGINGROUP : GDICOMMENT_ENDGROUP);
    if (box) {
        put(8, static_cast<uint32_t>(box->left));
        put(12, static_cast<uint32_t>(box->top));
        put(16, static_cast<uint32_t>(box->right));
        put(20, static_cast<uint32_t>(box->bottom));
    }
    GdiComment(dc, box ? 28 : 8, data);
}

inline void DrawTestGraph(Gdiplus::Graphics& g)
{
    using namespace Gdiplus;
    g.SetPageUnit(UnitPixel);
    g.SetSmoothingMode(SmoothingModeNone);
    SolidBrush white(Color(255, 255, 255));
    g.FillRectangle(&white, 0.0f, 0.0f, static_cast<REAL>(kGraphWidth), static_cast<REAL>(kGraphHeight));
    auto bar = [&](const GraphBox& b, COLORREF c) {
        SolidBrush brush(Argb(c));
        g.FillRectangle(&brush, static_cast<REAL>(b.left), static_cast<REAL>(b.top), static_cast<REAL>(b.right - b.left),
                        static_cast<REAL>(b.bottom - b.top));
    };
    bar(kRedBar, kRed);
    bar(kBlueBar, kBlue);

    // A gradient as the graph framework fills one: vertical, over the
    // rectangle it fills.
    const RectF gradientRect(static_cast<REAL>(kGradientBox.left), static_cast<REAL>(kGradientBox.top),
                             static_cast<REAL>(kGradientBox.right - kGradientBox.left),
                             static_cast<REAL>(kGradientBox.bottom - kGradientBox.top));
    LinearGradientBrush gradient(gradientRect, Argb(kYellow), Argb(kTeal), LinearGradientModeVertical);
    g.FillRectangle(&gradient, gradientRect.X, gradientRect.Y, gradientRect.Width, gradientRect.Height);

    Pen dashed(Argb(kGreen), static_cast<REAL>(kDashWidth));
    dashed.SetDashStyle(DashStyleDash);
    g.DrawLine(&dashed, kDashLeft, kDashY, kDashRight, kDashY);

    // The circle as the graph framework draws it: a group around it.
    const RECT circleBox{kCircleX - kCircleRadius, kCircleY - kCircleRadius, kCircleX + kCircleRadius, kCircleY + kCircleRadius};
    HDC lent = g.GetHDC();
    GroupComment(lent, &circleBox);
    g.ReleaseHDC(lent);
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    Pen outline(Argb(kBlack), static_cast<REAL>(kCirclePen));
    g.DrawEllipse(&outline, static_cast<REAL>(kCircleX - kCircleRadius), static_cast<REAL>(kCircleY - kCircleRadius),
                  static_cast<REAL>(2 * kCircleRadius), static_cast<REAL>(2 * kCircleRadius));
    lent = g.GetHDC();
    GroupComment(lent, nullptr);
    g.ReleaseHDC(lent);
    g.SetSmoothingMode(SmoothingModeNone);

    // A striped pattern brush: orange rows on white, four pixels apart.
    lent = g.GetHDC();
    uint32_t stripes[8 * 8];
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) stripes[y * 8 + x] = y % 4 == 0 ? 0x00F08C00u : 0x00FFFFFFu;
    HBITMAP pattern = CreateBitmap(8, 8, 1, 32, stripes);
    HBRUSH brush = CreatePatternBrush(pattern);
    HGDIOBJ oldBrush = SelectObject(lent, brush);
    HGDIOBJ oldPen = SelectObject(lent, GetStockObject(NULL_PEN));
    Rectangle(lent, kPatternBox.left, kPatternBox.top, kPatternBox.right + 1, kPatternBox.bottom + 1);
    SelectObject(lent, oldPen);
    SelectObject(lent, oldBrush);
    DeleteObject(brush);
    DeleteObject(pattern);
    g.ReleaseHDC(lent);

    // Text turned to read upwards, drawn in the turned coordinates.
    HDC fontDc = CreateCompatibleDC(nullptr);
    LOGFONTW lf{};
    lf.lfHeight = -20;
    lf.lfWeight = FW_BOLD;
    const char16_t face[] = u"Liberation Sans";
    for (int i = 0; face[i]; ++i) lf.lfFaceName[i] = face[i];
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ oldFont = SelectObject(fontDc, font);
    {
        Font gdipFont(fontDc);
        StringFormat format;
        SolidBrush ink(Argb(kPurple));
        g.RotateTransform(-90.0f);
        const RectF at(static_cast<REAL>(-kTextY), static_cast<REAL>(kTextX), 0.0f, 0.0f);
        g.DrawString(reinterpret_cast<LPCWSTR>(u"Quorvel"), -1, &gdipFont, at, &format, &ink);
        g.ResetTransform();
    }
    SelectObject(fontDc, oldFont);
    DeleteObject(font);
    DeleteDC(fontDc);
}

} // namespace qvtest
