#include "app/graphs/line_ends.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/graphs/element_styles.h"
#include "app/graphs/lines.h"
#include "app/graphs/shapes.h"

namespace {

// The element hollow decorations are filled with.
constexpr int32_t kHollowFill = 21;
// A line is shortened by the head's size over this, so the line ends
// inside the head and its cap does not show past the tip.
constexpr double kShortening = 2.2;

// trunc(v + 0.5): the rounding the decorations are laid out with; it
// rounds negative halves toward zero, which the corrections for
// horizontal and vertical lines below make up for.
int32_t Rnd(double v) { return DeviceUnits(v + 0.5); }

int32_t Add(int32_t a, int32_t b) { return DeviceUnits(static_cast<double>(a) + b); }

int32_t Magnitude(int32_t code)
{
    return static_cast<int32_t>(std::min<int64_t>(std::llabs(static_cast<int64_t>(code)), INT32_MAX));
}

double TriangleSize(const DrawContext* context, bool tipRight)
{
    if (context->sampleModeFlag != 0) return tipRight ? 14 : 13;
    return ScaleMarkerSize(context, tipRight ? 17 : 16);
}

double DecorationSize(const DrawContext* context, int32_t style, bool tipRight)
{
    const bool sample = context->sampleModeFlag != 0;
    switch (style) {
    case kArrowSolidTriangle:
    case kArrowHollowTriangle: return TriangleSize(context, tipRight);
    case kArrowSolidDot:
    case kArrowHollowDot: return sample ? 4 : ScaleMarkerSize(context, 5);
    case kArrowSolidDiamond:
    case kArrowHollowDiamond: return sample ? 6 : ScaleMarkerSize(context, 7);
    default: return sample ? 6 : ScaleMarkerSize(context, 10);
    }
}

bool Shortens(int32_t style) { return style > 0 && style < kArrowBar; }

// Draws the outline without decorations of its own.
void DrawUndecorated(DrawContext* context, POINT* points, int32_t count, int32_t code)
{
    const int32_t start = context->startArrow, end = context->endArrow;
    context->startArrow = 0;
    context->endArrow = 0;
    DrawPolyline(context, points, count, code);
    context->startArrow = start;
    context->endArrow = end;
}

void DrawFilledOutline(DrawContext* context, POINT* polygon, int32_t code, bool hollow)
{
    SetPenStyleWidth(context, 0, context->lineWidth);
    FillPolygon(context, 5, polygon, 0, hollow ? kHollowFill : Magnitude(code));
    DrawUndecorated(context, polygon, 5, code);
}

void DrawDecoration(DrawContext* context, int32_t style, int32_t tx, int32_t ty, int32_t fx, int32_t fy, int32_t code)
{
    if (style <= 0 || style > kLastArrowHeadStyle) return;
    const double L = DecorationSize(context, style, tx > fx);
    const double theta = std::atan2(static_cast<double>(fy) - ty, static_cast<double>(fx) - tx);
    const double c = std::cos(theta), s = std::sin(theta);
    const bool hollow = style == kArrowHollowTriangle || style == kArrowHollowDot || style == kArrowHollowDiamond;
    switch (style) {
    case kArrowSolidTriangle:
    case kArrowHollowTriangle: {
        const double w = L / 2.5;
        POINT base{Add(tx, Rnd(L * c)), Add(ty, Rnd(L * s))};
        POINT p1{Add(tx, Rnd(L * c - w * s)), Add(ty, Rnd(L * s + w * c))};
        POINT p2{Add(tx, Rnd(L * c + w * s)), Add(ty, -Rnd(w * c - L * s))};
        if (tx == fx) {
            // The barbs are mirrored about the line: rounding each on its
            // own rounds the negative one toward the line and leaves the
            // head lopsided by a unit.
            base = {tx, p1.y};
            p2 = {DeviceUnits(2.0 * tx - p1.x), p1.y};
        } else if (ty == fy) {
            base = {p1.x, ty};
            p2.x = p1.x;
        }
        POINT polygon[5] = {base, p1, {tx, ty}, p2, base};
        DrawFilledOutline(context, polygon, code, hollow);
        break;
    }
    case kArrowSolidDiamond:
    case kArrowHollowDiamond: {
        const double P = L * s, Q = L * c;
        const POINT v1{Add(tx, Rnd(Q - P)), Add(ty, Rnd(P + Q))};
        POINT far{Add(tx, Rnd(2 * Q)), Add(ty, Rnd(2 * P))};
        const POINT v3{Add(far.x - v1.x, tx), Add(far.y - v1.y, ty)};
        if (ty == fy)
            far.y = ty;
        else if (tx == fx)
            far.x = tx;
        POINT polygon[5] = {{tx, ty}, v1, far, v3, {tx, ty}};
        DrawFilledOutline(context, polygon, code, hollow);
        break;
    }
    case kArrowSolidDot:
    case kArrowHollowDot:
        SetPenStyleWidth(context, 0, context->lineWidth);
        DrawCircle(context, Add(tx, Rnd(L * c)), Add(ty, Rnd(L * s)), static_cast<int32_t>(L), Magnitude(code),
                   hollow ? kHollowFill : Magnitude(code));
        break;
    default: {
        const int32_t a = Rnd(L * s), b = Rnd(L * c);
        const int32_t start = context->startArrow, end = context->endArrow;
        context->startArrow = 0;
        context->endArrow = 0;
        DrawLine(context, Add(tx, -a), Add(ty, b), Add(tx, a), Add(ty, -b), code);
        context->startArrow = start;
        context->endArrow = end;
        break;
    }
    }
}

} // namespace

void SetArrowStyles(DrawContext* context, int32_t startStyle, int32_t endStyle)
{
    context->startArrow = startStyle;
    context->endArrow = endStyle;
}

void ShortenSegmentEnd(double size, int32_t& ax, int32_t& ay, int32_t bx, int32_t by)
{
    const double theta = std::atan2(static_cast<double>(by) - ay, static_cast<double>(bx) - ax);
    const double d = size / kShortening;
    ax = Add(ax, DeviceUnits(d * std::cos(theta) + 0.5));
    ay = Add(ay, DeviceUnits(d * std::sin(theta) + 0.5));
}

void ShortenForArrowHeads(const DrawContext* context, int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2,
                          bool atStart, bool atEnd)
{
    const bool start = atStart && Shortens(context->startArrow);
    const bool end = atEnd && Shortens(context->endArrow);
    if (!start && !end) return;
    // The same length for every decoration, so the line meets a dot or a
    // diamond as it meets a head.
    const double L = context->sampleModeFlag != 0 ? 13 : ScaleMarkerSize(context, x1 > x2 ? 17 : 16);
    if (start) ShortenSegmentEnd(L, x1, y1, x2, y2);
    if (end) ShortenSegmentEnd(L, x2, y2, x1, y1);
}

void DrawArrowHeads(DrawContext* context, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t code, bool atStart,
                    bool atEnd)
{
    if (atStart) DrawDecoration(context, context->startArrow, x1, y1, x2, y2, code);
    if (atEnd) DrawDecoration(context, context->endArrow, x2, y2, x1, y1, code);
}
