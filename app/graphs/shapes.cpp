/*
 * Draws the filled and outlined shapes of a graph, or compares them with the hit point when the
 * context's hit-test flag is set. Colours, patterns and pens come from element codes, and the
 * output kind then picks one of three routes: the SVG writer, plain GDI on the context's own
 * device context for metafiles, or GDI+ for the other outputs. Hatches are GDI work even on the
 * GDI+ route, so the graphics lend a device context, which must be returned before GDI+ draws
 * again. The context's pen, brush and text colour outlive a call, so the next shape starts from
 * what the last one left there.
 */
#include "app/graphs/shapes.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "app/base/sorting.h"
#include "app/graphs/element_styles.h"
#include "app/graphs/gdiplus_output.h"
#include "app/graphs/lines.h"
#include "app/graphs/svg_writer.h"
#include "platform/resources.h"
#include "platform/user.h"
#include "lang/graphs_ids.h"

namespace {

// Stands for no fill or no outline in the circle, rectangle and styled-shape calls. FillPolygon
// does not test for it; there the value for none is kNoPattern.
constexpr int32_t kNoCode = -1;
// The elements a bar is outlined in, its hatched SVG fill, and the table
// blocks of the bars' fill colours and patterns.
constexpr int32_t kBarOutline = 11;
constexpr int32_t kPaperElement = 21;
constexpr int32_t kBarPenWidthEntry = 24;
constexpr int32_t kBarPatternBase = 1000;

bool IsMetafileOutput(const DrawContext* context)
{
    return context->outputKind == kOutputWmf || context->outputKind == kOutputEmf;
}

// Reads one byte of the style table. A code outside the table, including kNoCode, gives 0, which
// the callers that test the value take as no pattern.
uint8_t Entry(const DrawContext* context, int32_t code)
{
    if (code < 0 || code >= static_cast<int32_t>(kElementStyleTableSize)) return 0;
    return context->styleTable[code];
}

// Changes just the colour of the pen and rebuilds it from the style and width the context holds at
// that moment, so a call that sets those two has to come first. An unchanged colour keeps the pen
// that is already selected.
void KeepPenColour(DrawContext* context, int32_t code)
{
    const COLORREF colour = GetElementColour(context, code);
    if (colour == context->penColour) return;
    context->penColour = colour;
    SelectMetafilePen(context, context->penStyle, context->lineWidth, context->penColour);
}

COLORREF ColourOrNone(const DrawContext* context, int32_t code)
{
    return code == kNoCode ? kNoColour : GetElementColour(context, code);
}

// Swaps the corners as needed so that x1 <= x2 and y1 <= y2. Inside relies on this: with reversed
// corners its range tests could not succeed.
void Order(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2)
{
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
}

// The edges count as inside, so a rectangle of zero width can still be hit on its single column.
bool Inside(const DrawContext* context, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    return context->hitX >= x1 && context->hitX <= x2 && context->hitY >= y1 && context->hitY <= y2;
}

// The device context GDI work goes to: the context's own for the metafile
// outputs, else the one the GDI+ graphics lend for the step (the context's
// own when there are no graphics).
HDC GdiTarget(DrawContext* context)
{
    if (IsMetafileOutput(context) || context->graphics == nullptr) return context->dc;
    HDC lent = nullptr;
    if (GdipGetDC(context->graphics, &lent) != Gdiplus::Ok) return nullptr;
    return lent;
}

void ReturnGdiTarget(DrawContext* context, HDC dc)
{
    // The conditions mirror those of GdiTarget, so a device context that was not lent is never
    // released here. GDI+ refuses other calls on the graphics while its device context is out, so
    // this must run before the next GDI+ drawing.
    if (!IsMetafileOutput(context) && context->graphics != nullptr && dc != nullptr)
        GdipReleaseDC(context->graphics, dc);
}

// Releases the brush the context selected, putting back the one it
// replaced.
void ReleaseContextBrush(DrawContext* context, HDC dc)
{
    // The old brush goes back first because GDI does not delete an object properly while it is
    // selected. Clearing both fields makes a second call do nothing.
    if (context->replacedBrush != nullptr) {
        SelectObject(dc, context->replacedBrush);
        context->replacedBrush = nullptr;
    }
    if (context->brush != nullptr) {
        DeleteObject(context->brush);
        context->brush = nullptr;
    }
}

// The hatch of a pattern number as a brush. On the device outputs it is
// monochrome, painted in the device context's text and background colours.
// Metafiles keep a pattern's own colours, so there the hatch is coloured
// here: its lines in the fill colour, the rest in the background colour.
HBRUSH MakePatternBrush(int32_t pattern, const COLORREF* colours)
{
    // The unsigned remainder keeps the number within 0 to kPatternCount - 1 even for a negative
    // pattern; kPatternCount itself gives the first bitmap again.
    const int32_t number = static_cast<int32_t>(static_cast<uint32_t>(pattern) % kPatternCount);
    HBITMAP bitmap = LoadBitmapW(SharedResourceLibrary, MAKEINTRESOURCEW(IDB_HATCH_FIRST + number));
    if (bitmap == nullptr) return nullptr;
    HBRUSH made = nullptr;
    BITMAP info{};
    if (colours == nullptr) {
        // Colouring reads the bitmap pixel by pixel, so it is limited to sides of 1 to 64 pixels.
        // Outside that range the result stays null, which callers treat like a bitmap that failed
        // to load.
        made = CreatePatternBrush(bitmap);
    } else if (GetObjectW(bitmap, sizeof info, &info) == static_cast<int>(sizeof info) && info.bmWidth > 0 &&
               info.bmHeight > 0 && info.bmWidth <= 64 && info.bmHeight <= 64) {
        HDC reader = CreateCompatibleDC(nullptr);
        HGDIOBJ previous = SelectObject(reader, bitmap);
        std::vector<uint32_t> words(static_cast<size_t>(info.bmWidth) * info.bmHeight);
        for (int32_t y = 0; y < info.bmHeight; ++y)
            for (int32_t x = 0; x < info.bmWidth; ++x) {
                const COLORREF c = GetPixel(reader, x, y) == RGB(0, 0, 0) ? colours[0] : colours[1];
                // A COLORREF holds red in its lowest byte, while a 32-bit bitmap pixel holds blue
                // there, so the bytes are swapped: RGB(255, 0, 0) is 0x000000FF and becomes
                // 0x00FF0000. Rows need no padding, as 32-bit pixels already end on a word
                // boundary.
                words[static_cast<size_t>(y) * info.bmWidth + x] = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
            }
        // The bitmap must leave the reader before the reader is deleted and before the bitmap
        // itself is deleted below.
        SelectObject(reader, previous);
        DeleteDC(reader);
        HBITMAP tile = CreateBitmap(info.bmWidth, info.bmHeight, 1, 32, words.data());
        if (tile != nullptr) {
            made = CreatePatternBrush(tile);
            DeleteObject(tile);
        }
    }
    DeleteObject(bitmap); // the brush keeps its own copy
    return made;
}

// Anchors the brush at the logical point (x, y) and selects it.
void SelectAnchoredBrush(HWND window, HDC dc, int32_t x, int32_t y, HBRUSH made, HGDIOBJ& replacedBrush,
                         HBRUSH& brush)
{
    // The hatch stays in step across neighbouring bars: it is anchored at
    // the shape's corner in device units.
    POINT origin{x, y};
    // Brush origins are in device units, so the logical corner is converted before it is used.
    LPtoDP(dc, &origin, 1);
    if (window != nullptr) ClientToScreen(window, &origin);
    // The origin applies to the brush selected next, so it has to be set before SelectObject.
    SetBrushOrgEx(dc, origin.x, origin.y, nullptr);
    replacedBrush = SelectObject(dc, made);
    brush = made;
}

// The pattern brush of one GDI step. On the metafile outputs it becomes the
// context's brush, which the next brush change releases; a device context
// lent by the graphics is handed back after the step, so there the brush
// is put back and deleted when the step ends.
struct PatternFill {
    HGDIOBJ replaced = nullptr;
    HBRUSH brush = nullptr;
    // Stays false when no hatch brush could be made; nothing was selected then, and callers must
    // not draw as if the hatch were in place.
    bool selected = false;
};

// Makes the hatch brush, anchors it at (x, y) and selects it. Export outputs get a brush with the
// colours built in; the others get the monochrome one, for which the caller must set the text
// colour to the fill colour before drawing.
PatternFill BeginPatternFill(DrawContext* context, HDC dc, int32_t x, int32_t y, int32_t pattern, COLORREF colour)
{
    PatternFill fill;
    HBRUSH made = nullptr;
    if (IsExportOutput(context)) {
        const COLORREF colours[2] = {colour, GetBkColor(dc)};
        made = MakePatternBrush(pattern, colours);
    } else {
        made = MakePatternBrush(pattern, nullptr);
    }
    if (made == nullptr) return fill;
    fill.selected = true;
    if (IsMetafileOutput(context)) {
        // The context has room for one brush and the one it replaced, so the earlier pair is
        // released before the new pair is stored; otherwise the old brush would leak. The returned
        // fill keeps null handles, as the context now owns the brush.
        ReleaseContextBrush(context, dc);
        SelectAnchoredBrush(context->window, dc, x, y, made, context->replacedBrush, context->brush);
        return fill;
    }
    SelectAnchoredBrush(context->window, dc, x, y, made, fill.replaced, fill.brush);
    return fill;
}

// Meant for a lent device context and called before it is returned, since the brush is still
// selected there. Resetting the fill prevents a second deletion.
void EndPatternFill(HDC dc, PatternFill& fill)
{
    if (fill.replaced != nullptr) SelectObject(dc, fill.replaced);
    if (fill.brush != nullptr) DeleteObject(fill.brush);
    fill = {};
}

// The stock null pen for a fill without outline; the pen it replaced is
// selected back by RestorePen.
HGDIOBJ SelectNullPen(HDC dc) { return SelectObject(dc, GetStockObject(NULL_PEN)); }
void RestorePen(HDC dc, HGDIOBJ replaced)
{
    if (replaced != nullptr) SelectObject(dc, replaced);
}

} // namespace

// Selects the monochrome hatch, so the caller sets the text and background colours it is painted
// in. The caller also owns the new brush: it selects replacedBrush back and then deletes brush. On
// false neither reference has been written.
bool SelectPatternBrush(HWND window, HDC dc, int32_t x, int32_t y, int32_t pattern, HGDIOBJ& replacedBrush,
                        HBRUSH& brush)
{
    if (dc == nullptr) return false;
    HBRUSH made = MakePatternBrush(pattern, nullptr);
    if (made == nullptr) return false;
    SelectAnchoredBrush(window, dc, x, y, made, replacedBrush, brush);
    return true;
}

void DrawCircle(DrawContext* context, int32_t cx, int32_t cy, int32_t r, int32_t outlineCode, int32_t fillCode)
{
    if (r <= 0) return;
    if (context->hitTestFlag != 0) {
        const double dx = static_cast<double>(context->hitX) - cx, dy = static_cast<double>(context->hitY) - cy;
        const int64_t d = static_cast<int64_t>(std::sqrt(dx * dx + dy * dy));
        // The distance to the centre is cut to a whole number and must differ from r by less than
        // one and a half line widths. With r = 10 and width 2 the limit is 3, so distances 8 to 12
        // hit; with width 1 the limit is 1 and just 10 does.
        if (std::llabs(d - r) < (3 * static_cast<int64_t>(GetDeviceLineWidth(context))) / 2)
            context->hitElement = outlineCode;
        return;
    }
    const int32_t width = GetDeviceLineWidth(context);
    if (context->outputKind == kOutputSvg) {
        WriteSvgCircle(cx, cy, r, width, GetElementColourOrNone(context, fillCode),
                       GetElementColourOrNone(context, outlineCode));
        return;
    }
    KeepPenColour(context, outlineCode);
    // The sums are made in double, so a large centre and radius cannot overflow before the
    // conversion to device units.
    const int32_t left = DeviceUnits(static_cast<double>(cx) - r), right = DeviceUnits(static_cast<double>(cx) + r);
    const int32_t top = DeviceUnits(static_cast<double>(cy) - r), bottom = DeviceUnits(static_cast<double>(cy) + r);
    if (IsMetafileOutput(context)) {
        SelectMetafileBrush(context, fillCode == kNoCode ? 1 : 0, ColourOrNone(context, fillCode));
        Ellipse(context->dc, left, top, right, bottom);
        return;
    }
    BeginGdiGroup(context, left, top, right, bottom);
    DrawCircleGdiplus(context->graphics, cx, cy, r, width, context->penStyle, context->penColour,
                      ColourOrNone(context, fillCode));
    EndGdiGroup(context);
}

// Draws fill and outline in one step on each route. A missing outline is a null pen in a metafile
// and kNoColour elsewhere.
void DrawRectangle(DrawContext* context, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t fillCode,
                   int32_t outlineCode)
{
    Order(x1, y1, x2, y2);
    if (fillCode == kNoCode && outlineCode == kNoCode) return;
    const int32_t width = GetDeviceLineWidth(context);
    if (context->outputKind == kOutputSvg) {
        WriteSvgRectangle(x1, y1, x2, y2, width, ColourOrNone(context, fillCode), ColourOrNone(context, outlineCode));
        return;
    }
    if (context->hitTestFlag != 0) {
        // Only the outline is hit; a rectangle without one is not.
        int32_t handle = 0;
        if (outlineCode != kNoCode && HitTestRectangle(context, context->hitX, context->hitY, x1, y1, x2, y2, handle))
            context->hitElement = outlineCode;
        return;
    }
    if (outlineCode != kNoCode) KeepPenColour(context, outlineCode);
    if (IsMetafileOutput(context)) {
        // Without an outline code the context's pen would still draw a border, so the null pen
        // takes its place for this one call.
        HGDIOBJ pen = outlineCode == kNoCode ? SelectNullPen(context->dc) : nullptr;
        SelectMetafileBrush(context, fillCode == kNoCode ? 1 : 0, ColourOrNone(context, fillCode));
        Rectangle(context->dc, x1, y1, x2, y2);
        RestorePen(context->dc, pen);
        return;
    }
    BeginGdiGroup(context, x1, y1, x2, y2);
    DrawRectangleGdiplus(context->graphics, x1, y1, x2, y2, width, context->penStyle,
                         outlineCode == kNoCode ? kNoColour : context->penColour, ColourOrNone(context, fillCode));
    EndGdiGroup(context);
}

// The point must first lie on one of the four sides; only then is it compared with the corners, so
// a point inside the rectangle but off its sides misses even close to a corner.
bool HitTestRectangle(const DrawContext* context, int32_t x, int32_t y, int32_t left, int32_t top, int32_t right,
                      int32_t bottom, int32_t& handle)
{
    int64_t t = 3;
    // The reach around a corner grows with the drawn line width but is never below 3 units, so
    // thin outlines still have handles that can be grabbed. Without a context it is 3.
    if (context != nullptr) t = std::max<int64_t>(3, DeviceUnits(GetDrawScale(context) * context->lineWidth + 0.5));
    const bool hit = HitTestLine(context, x, y, left, top, right, top) ||
                     HitTestLine(context, x, y, left, top, left, bottom) ||
                     HitTestLine(context, x, y, left, bottom, right, bottom) ||
                     HitTestLine(context, x, y, right, top, right, bottom);
    if (!hit) return false;
    const auto near = [&](int32_t cx, int32_t cy) {
        return std::llabs(static_cast<int64_t>(x) - cx) <= t && std::llabs(static_cast<int64_t>(y) - cy) <= t;
    };
    // Corners are tried in a fixed order and the first match wins, so a tiny rectangle answers 1.
    // For corners (0, 0) and (100, 50) with a reach of 3, the point (98, 1) gives 2 and (50, 0)
    // gives 0.
    handle = near(left, top) ? 1 : near(right, top) ? 2 : near(left, bottom) ? 3 : near(right, bottom) ? 4 : 0;
    return true;
}

void DrawPatternRectangle(DrawContext* context, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t category)
{
    Order(x1, y1, x2, y2);
    // Categories past 99 share the hundred entries of the bar blocks; the
    // hit code follows them, so it never runs into the next code range.
    const int32_t k = static_cast<int32_t>(static_cast<uint32_t>(category) % 100);
    if (context->hitTestFlag != 0) {
        if (Inside(context, x1, y1, x2, y2)) context->hitElement = kBarHitBase + k;
        return;
    }
    SetElementPen(context, 0, kBarPenWidthEntry);
    const COLORREF fillColour = GetElementColour(context, kBarHitBase + k);
    const int32_t pattern = Entry(context, kBarPatternBase + k);
    // Pattern 0 means a plain bar, which DrawRectangle can draw on any route.
    if (pattern == 0) {
        DrawRectangle(context, x1, y1, x2, y2, kBarHitBase + k, kBarOutline);
        return;
    }
    const COLORREF outlineColour = GetElementColour(context, kBarOutline);
    if (context->outputKind == kOutputSvg) {
        // The SVG route writes no hatch: a patterned bar becomes a rectangle in the paper
        // element's colour with the usual outline.
        WriteSvgRectangle(x1, y1, x2, y2, GetDeviceLineWidth(context), GetElementColour(context, kPaperElement),
                          outlineColour);
        return;
    }
    KeepPenColour(context, kBarOutline);
    HDC dc = GdiTarget(context);
    if (dc != nullptr) {
        PatternFill fill = BeginPatternFill(context, dc, x1, y1, pattern, fillColour);
        // A monochrome pattern brush takes its colours from the device context when it paints, so
        // the fill colour has to be set before Rectangle. The context's text colour is put back
        // afterwards, or later text would appear in the bar's colour.
        SetTextColor(dc, fillColour);
        if (fill.selected) Rectangle(dc, x1, y1, x2, y2);
        SetTextColor(dc, context->textColour);
        if (!IsMetafileOutput(context)) EndPatternFill(dc, fill);
        ReturnGdiTarget(context, dc);
    }
    // In a metafile the Rectangle call above drew the outline too, with the context's pen. On the
    // other outputs GDI+ adds it now, without a fill so that the hatch stays visible.
    if (IsMetafileOutput(context)) return;
    DrawRectangleGdiplus(context->graphics, x1, y1, x2, y2, GetDeviceLineWidth(context), context->penStyle,
                         context->penColour, kNoColour);
}

// Draws in up to two passes. A metafile gets fill and outline from one GDI call; elsewhere GDI
// paints just a hatch, and GDI+ then adds the outline and any solid fill.
void DrawStyledShape(DrawContext* context, bool ellipse, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                     int32_t styleCode, int32_t outlineCode, int32_t patternEntry, int32_t fillCode,
                     int32_t widthCode)
{
    if (outlineCode == kNoCode && fillCode == kNoCode) return;
    Order(x1, y1, x2, y2);
    if (context->hitTestFlag != 0) {
        // The whole area is hit; a shape without fill answers with its
        // outline, so a hit never reports "no code".
        if (Inside(context, x1, y1, x2, y2)) context->hitElement = fillCode != kNoCode ? fillCode : outlineCode;
        return;
    }
    // Style and width come before the colour, because KeepPenColour rebuilds the pen from them,
    // and before the line width is read below.
    SetElementPen(context, styleCode, widthCode);
    const int32_t pattern = Entry(context, patternEntry);
    if (outlineCode != kNoCode) KeepPenColour(context, outlineCode);
    const int32_t width = GetDeviceLineWidth(context);
    if (context->outputKind == kOutputSvg) {
        if (ellipse)
            WriteSvgEllipse(x1, y1, x2, y2, width, ColourOrNone(context, fillCode), ColourOrNone(context, outlineCode));
        else
            WriteSvgRectangle(x1, y1, x2, y2, width, ColourOrNone(context, fillCode),
                              ColourOrNone(context, outlineCode));
        return;
    }
    const bool metafile = IsMetafileOutput(context);
    const bool patternFill = pattern != 0 && fillCode != kNoCode;
    HDC dc = GdiTarget(context);
    if (dc != nullptr) {
        HGDIOBJ pen = nullptr;
        if (metafile) {
            if (outlineCode == kNoCode) pen = SelectNullPen(dc);
            // This brush is also the fallback: if the hatch bitmap cannot be loaded, the metafile
            // shape is drawn with it.
            SelectMetafileBrush(context, fillCode == kNoCode ? 1 : 0, ColourOrNone(context, fillCode));
        } else {
            // GDI+ draws the outline later, so the GDI pass must not leave a border of its own.
            pen = SelectNullPen(dc);
        }
        PatternFill fill;
        if (patternFill) fill = BeginPatternFill(context, dc, x1, y1, pattern, GetElementColour(context, fillCode));
        // A metafile needs this call even without a hatch, as nothing else draws the shape there.
        // Elsewhere a hatch that failed to load skips it, and the shape keeps just its outline.
        if (metafile || (patternFill && fill.selected)) {
            SetTextColor(dc, GetElementColour(context, fillCode));
            if (ellipse)
                Ellipse(dc, x1, y1, x2, y2);
            else
                Rectangle(dc, x1, y1, x2, y2);
            SetTextColor(dc, context->textColour);
        }
        RestorePen(dc, pen);
        if (!metafile) EndPatternFill(dc, fill);
        ReturnGdiTarget(context, dc);
    }
    if (metafile) return;
    const COLORREF outline = ColourOrNone(context, outlineCode);
    // With a hatch already painted, a solid fill from GDI+ would cover it, so the inside is left
    // empty.
    const COLORREF inside = patternFill ? kNoColour : ColourOrNone(context, fillCode);
    if (ellipse)
        DrawEllipseGdiplus(context->graphics, x1, y1, x2, y2, width, context->penStyle, outline, inside);
    else
        DrawRectangleGdiplus(context->graphics, x1, y1, x2, y2, width, context->penStyle, outline, inside);
}

// Solid fills use GDI+ on device outputs and a brush with a null pen in metafiles; hatched fills
// use GDI on both. Fewer than three points enclose no area and are ignored.
void FillPolygon(DrawContext* context, int32_t count, const POINT* points, int32_t patternEntry, int32_t fillCode)
{
    if (fillCode == kNoPattern || context->hitTestFlag != 0) return;
    if (points == nullptr || count < 3) return;
    const COLORREF colour = GetElementColour(context, fillCode);
    const bool solid = patternEntry == 0 || patternEntry == kNoPattern;
    if (context->outputKind == kOutputSvg) {
        WriteSvgPolygon(points, count, solid ? 0 : patternEntry, colour);
        return;
    }
    if (solid && !IsMetafileOutput(context)) {
        FillPolygonGdiplus(context->graphics, points, count, colour);
        return;
    }
    if (solid) {
        SelectMetafileBrush(context, 0, colour);
        HGDIOBJ pen = SelectNullPen(context->dc);
        Polygon(context->dc, points, count);
        RestorePen(context->dc, pen);
        return;
    }
    HDC dc = GdiTarget(context);
    if (dc == nullptr) return;
    // The hatch is anchored at the first point, so the order of the points affects where the
    // pattern starts.
    PatternFill fill = BeginPatternFill(context, dc, points[0].x, points[0].y, Entry(context, patternEntry), colour);
    HGDIOBJ pen = SelectNullPen(dc);
    SetTextColor(dc, colour);
    if (fill.selected) Polygon(dc, points, count);
    SetTextColor(dc, context->textColour);
    RestorePen(dc, pen);
    if (!IsMetafileOutput(context)) EndPatternFill(dc, fill);
    ReturnGdiTarget(context, dc);
}

// Paints the area behind the graph. On a printer it paints nothing when the device is a plotter or
// the colour flag is 0, so the paper itself is the background.
void FillBackground(DrawContext* context, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t code)
{
    if (context->hitTestFlag != 0) return;
    if (context->outputKind == kOutputPrinter &&
        (GetDeviceCaps(context->dc, TECHNOLOGY) == DT_PLOTTER || context->colourFlag == 0))
        return;
    if (context->outputKind == kOutputSvg) {
        // SVG ignores the given corners and covers the whole drawing from (0, 0) at its full size.
        WriteSvgRectangle(0, 0, context->drawingWidth, context->drawingHeight, 0, GetElementColourOrNone(context, code),
                          kNoColour);
        return;
    }
    if (context->colourFlag == 0) {
        HDC dc = GdiTarget(context);
        if (dc == nullptr) return;
        // Without colour the element code is not used: the rectangle takes whatever pen and brush
        // the device context has selected.
        Rectangle(dc, x1, y1, x2, y2);
        ReturnGdiTarget(context, dc);
        return;
    }
    // The corners run round the edge; listing them row by row would make the polygon cross itself.
    // Pattern entry 0 asks for a solid fill.
    const POINT corners[4] = {{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}};
    FillPolygon(context, 4, corners, 0, code);
}
