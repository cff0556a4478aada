/*
 * Paints marker symbols at a list of points. ResolveMarker turns a symbol code and a colour code
 * into a symbol number, an outline code and a fill code, partly by way of the style table.
 * PaintMarkerSymbols works out the half size, then either tests the hit point or calls DrawSymbol
 * for each point, which picks a helper that builds the shape round its centre. The other drawing
 * entry points lead into PaintMarkerSymbols. The pen width is state of the context: it is changed
 * for the symbols and put back after the last one.
 */
#include "app/graphs/markers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/base/long_operation.h"
#include "app/graphs/element_styles.h"
#include "app/graphs/lines.h"
#include "app/graphs/shapes.h"

namespace {

// The fill code of the hollow shapes. They are filled and not left open, so a line running beneath
// is covered.
constexpr int32_t kBackgroundElement = 21;
// Points farther off than this are off every surface: they are skipped,
// so the corners of a symbol never overflow.
constexpr int32_t kMarkerPointLimit = kDeviceCoordinateLimit / 2;
// The largest half size a marker is drawn at.
constexpr int32_t kMarkerHalfSizeLimit = kDeviceCoordinateLimit / 8;

int32_t Magnitude(int32_t value)
{
    // |INT_MIN| does not fit: it is taken as INT_MAX.
    return value == INT32_MIN ? INT32_MAX : std::abs(value);
}

// An index outside the style table reads as 0 and not as memory beyond the table.
uint8_t Entry(const DrawContext* context, int32_t index)
{
    return index >= 0 && static_cast<uint32_t>(index) < kElementStyleTableSize ? context->styleTable[index] : 0;
}

int32_t Folded(int32_t code, int32_t base, int32_t last)
{
    // WrapSeriesCode changes its argument in place; here that is the local copy, which is then
    // returned.
    WrapSeriesCode(code, base, last);
    return code;
}

// The pen of a marker outline, in graph units.
void SetMarkerPen(DrawContext* context, double width) { SetPenStyleWidth(context, 0, width); }

void Polyline(DrawContext* context, POINT* points, int32_t count, int32_t code)
{
    // A negative count: the code is used as it is, not folded again.
    DrawPolyline(context, points, -count, code);
}

// Filled without outline, then outlined over the same closed list.
void Polygon(DrawContext* context, POINT* points, int32_t count, int32_t fillCode, int32_t outlineCode)
{
    // The outline needs its own copy because DrawPolyline may change the points it is given. The
    // size of 13 matches the longest list, that of the six-pointed star, and must grow with any
    // longer shape. The fill comes first so that it does not cover the outline.
    POINT outline[13];
    std::copy(points, points + count, outline);
    FillPolygon(context, count, points, 0, fillCode);
    Polyline(context, outline, count, outlineCode);
}

void Cross(DrawContext* context, int32_t x, int32_t y, int32_t r, int32_t code)
{
    // One stroke draws both diagonals. The return to the centre matters: without it the pen would
    // run from the lower right corner straight to the lower left and add a bottom edge.
    POINT p[5] = {{x - r, y - r}, {x + r, y + r}, {x, y}, {x - r, y + r}, {x + r, y - r}};
    Polyline(context, p, 5, code);
}

void Plus(DrawContext* context, int32_t x, int32_t y, int32_t arm, int32_t code)
{
    // The centre in the middle of the list takes the pen back along the horizontal arm before it
    // starts the vertical one.
    POINT p[5] = {{x - arm, y}, {x + arm, y}, {x, y}, {x, y - arm}, {x, y + arm}};
    Polyline(context, p, 5, code);
}

void TriangleUp(DrawContext* context, int32_t x, int32_t y, int32_t R, int32_t fill, int32_t c)
{
    // Device y grows downwards, so the tip is at y - R. The first point is repeated because the
    // outline is drawn as an open polyline; the other shapes passed to Polygon do the same.
    POINT p[4] = {{x, y - R}, {x + R, y + R}, {x - R, y + R}, {x, y - R}};
    Polygon(context, p, 4, fill, c);
}

void TriangleDown(DrawContext* context, int32_t x, int32_t y, int32_t R, int32_t fill, int32_t c)
{
    POINT p[4] = {{x - R, y - R}, {x + R, y - R}, {x, y + R}, {x - R, y - R}};
    Polygon(context, p, 4, fill, c);
}

void Diamond(DrawContext* context, int32_t x, int32_t y, int32_t R, int32_t fill, int32_t c)
{
    POINT p[5] = {{x, y - R}, {x + R, y}, {x, y + R}, {x - R, y}, {x, y - R}};
    Polygon(context, p, 5, fill, c);
}

void SixStar(DrawContext* context, int32_t x, int32_t y, int32_t R, int32_t fill, int32_t c)
{
    // With R = 4, s is 5, h is 2 and t is 1: tips at y - 5 and y + 5, four more at x ± 5 and y ±
    // 2, and the waist at x ± 2. The minimum of 1 keeps the inner corners off the centre at small
    // sizes.
    const int32_t s = R + 1;
    const int32_t h = std::max(1, s / 2);
    const int32_t t = std::max(1, s / 3);
    POINT p[13] = {{x, y - s},         {x + t, y - h}, {x + s, y - h}, {x + 2 * t, y}, {x + s, y + h},
                   {x + t, y + h},     {x, y + s},     {x - t, y + h}, {x - s, y + h}, {x - 2 * t, y},
                   {x - s, y - h},     {x - t, y - h}, {x, y - s}};
    Polygon(context, p, 13, fill, c);
}

// The crossing of the lines through a-b and c-d.
POINT Crossing(const POINT& a, const POINT& b, const POINT& c, const POINT& d)
{
    const double rx = b.x - a.x, ry = b.y - a.y, sx = d.x - c.x, sy = d.y - c.y;
    // A zero determinant means that the lines are parallel or have no length; the point a then
    // stands in. For (0, 0)-(4, 4) and (0, 4)-(4, 0) the determinant is -32 and t is -16 / -32 =
    // 0.5, which gives (2, 2).
    const double det = rx * sy - ry * sx;
    if (det == 0) return a;
    const double t = ((c.x - a.x) * sy - (c.y - a.y) * sx) / det;
    return {static_cast<LONG>(std::lround(a.x + t * rx)), static_cast<LONG>(std::lround(a.y + t * ry))};
}

void FiveStar(DrawContext* context, int32_t x, int32_t y, int32_t r, int32_t fill, int32_t c)
{
    // The thinner pen stays set after this call; PaintMarkerSymbols restores the width once its
    // points are done.
    SetMarkerPen(context, 0.1);
    // With r = 3, s is 5, a is 10 / 3 = 3 and b is 175 / 80 = 2, both cut to whole units: the top
    // is at y - 5, the side tips at x ± 5 and y - 2, and the feet at x ± 3 and y + 5.
    const int32_t s = r + 2;
    const int32_t a = (2 * s) / 3;
    const int32_t b = (35 * s) / 80;
    // The outline runs through every second corner.
    POINT p[6] = {{x, y - s}, {x + a, y + s}, {x - s, y - b}, {x + s, y - b}, {x - a, y + s}, {x, y - s}};
    // The fill follows the star's edge, tips and inner corners, so it is
    // whole under both the alternate rule (GDI, GDI+) and the non-zero
    // rule (SVG), which would otherwise differ over the inner pentagon.
    // Round the star from the top: each tip, then the inner corner where
    // the two lines beside it cross.
    const POINT edge[10] = {p[0], Crossing(p[0], p[1], p[2], p[3]), p[3], Crossing(p[3], p[4], p[0], p[1]),
                            p[1], Crossing(p[1], p[2], p[3], p[4]), p[4], Crossing(p[4], p[0], p[1], p[2]),
                            p[2], Crossing(p[2], p[3], p[4], p[0])};
    FillPolygon(context, 10, edge, 0, fill);
    Polyline(context, p, 6, c);
}

// Takes the outline code before the fill code, whereas Square takes the fill first. Both are plain
// integers, so the compiler does not notice a swap.
void Circle(DrawContext* context, int32_t x, int32_t y, int32_t radius, int32_t c, int32_t fill)
{
    // The inner ring of the double circle has radius r - 2, which is 0 or less for r = 1 and 2; it
    // is then left out.
    if (radius < 1) return;
    DrawCircle(context, x, y, radius, c, fill);
}

void Square(DrawContext* context, int32_t x, int32_t y, int32_t r, int32_t fill, int32_t c)
{
    DrawRectangle(context, x - (r + 1), y - (r + 1), x + (r + 1), y + (r + 1), fill, c);
}

bool IsGroupSymbol(int32_t symbol) { return symbol == 17 || (symbol >= 19 && symbol <= 23); }

// One symbol at (x, y): c the outline code, f the fill code, hollow the
// fill of the hollow squares and circles (-1 or element 21).
void DrawSymbol(DrawContext* context, int32_t symbol, int32_t x, int32_t y, int32_t r, int32_t c, int32_t f,
                int32_t hollow)
{
    // The half size of triangles, diamonds and six-pointed stars, cut to whole units: r = 3 gives
    // 4.
    const int32_t R = (3 * r) / 2;
    const bool group = IsGroupSymbol(symbol);
    // The group opened here is closed after the switch, so a case has to end with break and not
    // with return.
    if (group) BeginGdiGroup(context, x - r, y - r, x + r, y + r);
    switch (symbol) {
    case kMarkerHollowSquare: Square(context, x, y, r, hollow, c); break;
    case kMarkerFilledCircle: Circle(context, x, y, r + 1, c, f); break;
    case kMarkerDiagonalCross: Cross(context, x, y, r, c); break;
    case kMarkerPlus: Plus(context, x, y, r + 1, c); break;
    case kMarkerHollowTriangleUp: TriangleUp(context, x, y, R, kBackgroundElement, c); break;
    case kMarkerFilledSquare: Square(context, x, y, r, f, c); break;
    case kMarkerFilledTriangleUp: TriangleUp(context, x, y, R, f, c); break;
    case kMarkerFilledDiamond: Diamond(context, x, y, R, f, c); break;
    case kMarkerHollowDiamond: Diamond(context, x, y, R, kBackgroundElement, c); break;
    case kMarkerHollowTriangleDown: TriangleDown(context, x, y, R, kBackgroundElement, c); break;
    case kMarkerAsterisk: {
        POINT p[11] = {{x - r, y - r}, {x + r, y + r}, {x, y},     {x - r, y + r}, {x + r, y - r}, {x, y},
                       {x - r, y},     {x + r, y},     {x, y},     {x, y - r},     {x, y + r}};
        Polyline(context, p, 11, c);
        break;
    }
    case kMarkerFilledTriangleDown: TriangleDown(context, x, y, R, f, c); break;
    case kMarkerHollowSixStar: SixStar(context, x, y, R, kBackgroundElement, c); break;
    case kMarkerCircleWithPlus:
        Circle(context, x, y, r + 1, c, hollow);
        // Comes after the circle, whose fill would otherwise cover the plus.
        Plus(context, x, y, r + 1, c);
        break;
    case kMarkerFilledSixStar: SixStar(context, x, y, R, f, c); break;
    case kMarkerHollowFiveStar: FiveStar(context, x, y, r, kBackgroundElement, c); break;
    case kMarkerCircleWithCross:
        Circle(context, x, y, r + 1, c, hollow);
        Cross(context, x, y, r - 1, c);
        break;
    case kMarkerFilledFiveStar: FiveStar(context, x, y, r, c, c); break;
    case kMarkerDoubleCircle:
        Circle(context, x, y, r + 1, c, hollow);
        Circle(context, x, y, r - 2, c, hollow);
        break;
    case kMarkerDiamondWithCross:
        Diamond(context, x, y, R, kBackgroundElement, c);
        Cross(context, x, y, r - 1, c);
        break;
    case kMarkerTarget:
        SetMarkerPen(context, 0.1);
        Circle(context, x, y, r + 1, c, f);
        // Drawn over the outer disc and never smaller than 2: r = 3 gives radii 4 and 2, r = 10
        // gives 11 and 8.
        Circle(context, x, y, std::max(2, r - 2), c, hollow);
        break;
    case kMarkerDiamondWithPlus:
        Diamond(context, x, y, R, kBackgroundElement, c);
        Plus(context, x, y, r, c);
        break;
    case kMarkerFilledDiamondWithPlus:
        // The diamond is filled with its outline code, and the plus over it uses element 21 so
        // that it stands out.
        Diamond(context, x, y, R, c, c);
        Plus(context, x, y, r, kBackgroundElement);
        break;
    case kMarkerNone: break;
    default:
        // Symbols 4 and 25 and above: the hollow circle.
        Circle(context, x, y, r + 1, c, hollow);
        break;
    }
    if (group) EndGdiGroup(context);
}

bool OnSurface(const POINT& p)
{
    // Widened to 64 bits because the magnitude of the most negative coordinate does not fit in 32.
    return std::abs(static_cast<int64_t>(p.x)) <= kMarkerPointLimit &&
           std::abs(static_cast<int64_t>(p.y)) <= kMarkerPointLimit;
}

}  // namespace

MarkerChoice ResolveMarker(const DrawContext* context, int32_t symbolCode, int32_t colourCode)
{
    const int32_t c = Magnitude(colourCode);
    // The usual fill entry lies 200 below the colour code, counted from the code before folding.
    // The magnitude is never negative, so the subtraction cannot overflow.
    const int32_t below = c - 200;
    MarkerChoice choice{symbolCode, c, below};
    // Tested before the negative codes, because -165 means the same table entry as 165 and not a
    // direct symbol number.
    if (symbolCode == 165 || symbolCode == -165) {
        choice = {Entry(context, 165), c, 166};
    } else if (symbolCode < 0) {
        // A negative code names the symbol directly, counted from 1: -1 is symbol 0, and numbers
        // past the last symbol start again from 0.
        choice.symbol = static_cast<int32_t>((static_cast<int64_t>(Magnitude(symbolCode)) - 1) % kMarkerSymbolCount);
    } else if (symbolCode == 251) {
        choice = {Entry(context, 251), c, 252};
    } else if (symbolCode == 284) {
        choice = {Entry(context, 284), c, 282};
    } else if (symbolCode >= 500 && symbolCode < 1300) {
        choice = {Entry(context, 500 + (symbolCode - 500) % 100), Folded(c, 600, 699), below};
    } else if (symbolCode >= 1300 && symbolCode < 1800) {
        // Here the fill lies 200 above the colour. Symbol code 1523 reads entry 1300 + 223 % 100 =
        // 1323, and colour 1223 gives fill 1423. The limit keeps the addition from overflowing.
        choice = {Entry(context, 1300 + (symbolCode - 1300) % 100), Folded(c, 1200, 1299),
                  c <= INT32_MAX - 200 ? c + 200 : INT32_MAX};
    } else if (symbolCode >= 1800) {
        choice = {Entry(context, 1800 + (symbolCode - 1800) % 100), Folded(c, 1900, 1999), below};
    }
    return choice;
}

void ClampMarkerSize(uint8_t& entry)
{
    // Works on the table entry itself, so the corrected size stays there: 0 becomes 14, values
    // above 40 become 40, and 1 to 40 are kept.
    if (entry == 0) entry = 14;
    if (entry > 40) entry = 40;
}

double GetMarkerExtent(DrawContext* context)
{
    if (context == nullptr) return 0;
    ClampMarkerSize(context->styleTable[kMarkerSizeEntry]);
    // The half size is cut to whole units and held at 1 or more, as in painting with a size factor
    // of 1. At scale 1 and size 14 it is 3, and the extent is 2 * 3 * 1.6 = 9.6.
    const double m = std::max(1.0, std::trunc(GetDrawScale(context) * context->styleTable[kMarkerSizeEntry] / 4));
    return 2 * m * 1.6;
}

void PaintMarkerSymbols(DrawContext* context, const POINT* points, int32_t count, int32_t symbolCode,
                        int32_t colourCode, int32_t fillCode, double sizeFactor, bool transparent)
{
    if (context == nullptr || points == nullptr || count < 1) return;
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // factors.
    if (!(sizeFactor > 0) || !std::isfinite(sizeFactor)) return;
    const MarkerChoice choice = ResolveMarker(context, symbolCode, colourCode);
    const int32_t c = choice.outlineCode;

    int32_t r = 3;
    if (!context->sampleModeFlag) {
        uint8_t& size = context->styleTable[kMarkerSizeEntry];
        ClampMarkerSize(size);
        const double half = std::trunc(GetDrawScale(context) * size * sizeFactor / 4);
        // The limits are applied while the value is still a double, since converting one beyond
        // the integer range is undefined. At scale 1, size 14 and factor 2 the half size is 7.
        r = static_cast<int32_t>(std::clamp(half, 1.0, static_cast<double>(kMarkerHalfSizeLimit)));
    }

    if (context->hitTestFlag) {
        for (int32_t i = 0; i < count; ++i) {
            const int64_t dx = int64_t(context->hitX) - points[i].x;
            const int64_t dy = int64_t(context->hitY) - points[i].y;
            // The test is a square reaching r + 1 to each side of the point, whatever the symbol's
            // shape. It returns before the pen is touched.
            if (std::abs(dx) <= r + 1 && std::abs(dy) <= r + 1) context->hitElement = c;
        }
        return;
    }

    const double rememberedWidth = context->lineWidth;
    // Small symbols get a thinner pen so that the outline does not fill them up.
    SetMarkerPen(context, r < 3 ? 0.3 : 0.7);
    const int32_t fill = fillCode == kFillAsOutline ? c : fillCode;
    const int32_t hollow = transparent ? -1 : kBackgroundElement;
    for (int32_t i = 0; i < count; ++i) {
        // Leaves the loop and not the function, so the pen width is still restored when the
        // drawing is broken off.
        if (PollThrottleStep()) break;
        if (!OnSurface(points[i])) continue;
        DrawSymbol(context, choice.symbol, points[i].x, points[i].y, r, c, fill, hollow);
    }
    SetMarkerPen(context, rememberedWidth);
}

void DrawMarkersScaled(DrawContext* context, const POINT* points, int32_t count, int32_t symbolCode,
                       int32_t colourCode, double sizeFactor, bool transparent)
{
    // Checked here as well because ResolveMarker reads the style table through the context before
    // PaintMarkerSymbols makes its own check.
    if (context == nullptr) return;
    const MarkerChoice choice = ResolveMarker(context, symbolCode, colourCode);
    PaintMarkerSymbols(context, points, count, symbolCode, colourCode, choice.fillCode, sizeFactor, transparent);
}

void DrawMarkers(DrawContext* context, const POINT* points, int32_t count, int32_t symbolCode, int32_t colourCode)
{
    // The factor 1.0 keeps the size from the style table, and false has hollow squares and circles
    // filled with element 21.
    DrawMarkersScaled(context, points, count, symbolCode, colourCode, 1.0, false);
}

void DrawMarker(DrawContext* context, int32_t x, int32_t y, int32_t symbolCode, int32_t colourCode)
{
    const POINT point{x, y};
    DrawMarkers(context, &point, 1, symbolCode, colourCode);
}
