/*
 * Draws single lines and polylines, clips them, hit-tests them and inverts them on the screen.
 * DrawLineEx and DrawPolyline share one course: settle the element code, leave if the element does
 * not differ from the background, then either test the hit point or draw through the SVG writer,
 * GDI or GDI+. Before GDI or GDI+ drawing the pen colour in the context is brought up to date, and
 * the decorated ends are shortened only after the true ends have been copied. The clipped variants
 * trim their coordinates first and then enter the same course. The inverted lines bypass it and
 * draw on a device context borrowed from the graphics.
 */
#include "app/graphs/lines.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/base/long_operation.h"
#include "app/graphs/element_styles.h"
#include "app/graphs/gdiplus_output.h"
#include "app/graphs/line_ends.h"
#include "app/graphs/svg_writer.h"
#include "platform/core.h"

namespace {

// Thinning gives up after this many passes that removed points, or this
// long, so a pathological series cannot hold the paint.
constexpr int32_t kThinningPassLimit = 11;
// In milliseconds, the unit of GetTickCount. It is compared between passes, so a pass that has
// begun runs to its end.
constexpr uint32_t kThinningTimeLimit = 10000;

// These two kinds are drawn by GDI calls on context->dc with the pen selected there; the other
// kinds that reach the drawing code use context->graphics.
bool IsMetafileOutput(const DrawContext* context)
{
    return context->outputKind == kOutputWmf || context->outputKind == kOutputEmf;
}

// |code| for a code given unfolded; the most negative code reads as the
// largest, which names no entry.
int32_t Magnitude(int32_t code)
{
    // The code is widened before llabs because 2147483648, the magnitude of INT32_MIN, does not
    // fit in 32 bits; the minimum then brings it down to 2147483647.
    return static_cast<int32_t>(std::min<int64_t>(std::llabs(static_cast<int64_t>(code)), INT32_MAX));
}

// Must run before a segment is drawn: the GDI calls use the selected pen and the GDI+ calls read
// penColour. The pen is selected again only when the colour changes, so a run of lines in one
// colour costs one selection.
void KeepPenColour(DrawContext* context, int32_t code)
{
    const COLORREF colour = GetElementColour(context, code);
    if (colour == context->penColour) return;
    context->penColour = colour;
    SelectMetafilePen(context, context->penStyle, context->lineWidth, context->penColour);
}

// True when the point lies exactly halfway between its neighbours.
bool IsMidpoint(const POINT& before, const POINT& point, const POINT& after)
{
    // Doubles keep the sum from overflowing and the half from being cut off: 1 between 0 and 2
    // matches, 1 between 0 and 3 does not, as the middle is 1.5. A point equal to both neighbours
    // also matches.
    return static_cast<double>(point.x) == (static_cast<double>(before.x) + after.x) / 2.0 &&
           static_cast<double>(point.y) == (static_cast<double>(before.y) + after.y) / 2.0;
}

// One thinning pass. The kept points are written at the front; the point
// the next test starts from is always the last one written, which is what
// removing a point and moving the rest down one place leaves at that
// index. Returns the number of points removed.
int32_t ThinningPass(POINT* points, int32_t& count)
{
    // For x = 0, 1, 2, 3, 4 on a straight line, 1 is dropped between 0 and 2, 2 is kept because it
    // is not halfway between 0 and 3, and 3 is dropped between 2 and 4. That leaves 0, 2, 4 and
    // returns 2. The first and last points are always kept.
    const int32_t n = count;
    int32_t written = 1;
    int32_t read = 1;
    while (read + 1 < n) {
        if (IsMidpoint(points[written - 1], points[read], points[read + 1])) {
            ++read;
        } else {
            // The write index never passes the read index, so compacting in place cannot overwrite
            // a point that is still to be tested.
            points[written++] = points[read++];
        }
        PollThrottleStep();
    }
    while (read < n) points[written++] = points[read++];
    count = written;
    return n - written;
}

// The bounds a and b may come in either order, and both ends of the widened range count as inside.
// The 64-bit parameters keep a - t and b + t from wrapping.
bool Within(int64_t v, int64_t a, int64_t b, int64_t t) { return v >= std::min(a, b) - t && v <= std::max(a, b) + t; }

// Far beyond any drawing, and well inside what the back-ends take: they
// hold each coordinate to their own range on its own, which would bend a
// line whose end lies farther out. Such lines are cut at this box first.
constexpr double kFarCoordinate = 2097152.0;

// A coordinate exactly on the box is not far, so ends that were cut to the box pass this test.
bool IsFar(const POINT& p)
{
    return p.x < -kFarCoordinate || p.x > kFarCoordinate || p.y < -kFarCoordinate || p.y > kFarCoordinate;
}

// Cuts the segment to the far box (Liang and Barsky's parametric
// clipping); false when nothing of it lies inside.
bool CutToFarBox(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2)
{
    // The segment is start + t * (dx, dy) with t from 0 to 1; p and q hold direction and distance
    // for the left, right, top and bottom sides. From (-4194304, 0) to (0, 0) the left side gives
    // r = -2097152 / -4194304 = 0.5, so t0 becomes 0.5 and the first end moves to x = -2097152.
    const double dx = static_cast<double>(x2) - x1, dy = static_cast<double>(y2) - y1;
    double t0 = 0.0, t1 = 1.0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 + kFarCoordinate, kFarCoordinate - x1, y1 + kFarCoordinate, kFarCoordinate - y1};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this side and never crosses it, so it is either outside for
        // its whole length or not limited by this side.
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
            continue;
        }
        const double r = q[i] / p[i];
        // A negative p means the segment enters through this side and can only raise the start; a
        // positive p means it leaves and can only lower the end.
        if (p[i] < 0.0)
            t0 = std::max(t0, r);
        else
            t1 = std::min(t1, r);
        if (t0 > t1) return false;
    }
    // The start is copied because x1 and y1 are overwritten before the second end is worked out
    // from them.
    const double ax = x1, ay = y1;
    x1 = DeviceUnits(std::round(ax + t0 * dx));
    y1 = DeviceUnits(std::round(ay + t0 * dy));
    x2 = DeviceUnits(std::round(ax + t1 * dx));
    y2 = DeviceUnits(std::round(ay + t1 * dy));
    return true;
}

// One segment on the device context or the graphics.
void DrawSegment(DrawContext* context, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width)
{
    // Segments with both ends inside the box skip the cut and keep their exact integer
    // coordinates.
    if ((IsFar({x1, y1}) || IsFar({x2, y2})) && !CutToFarBox(x1, y1, x2, y2)) return;
    if (IsMetafileOutput(context)) {
        MoveToEx(context->dc, x1, y1, nullptr);
        LineTo(context->dc, x2, y2);
    } else {
        DrawLineGdiplus(context->graphics, x1, y1, x2, y2, width, context->penStyle, context->penColour);
    }
}

// The lent device context of the graphics, or the context's own.
HDC BorrowDc(DrawContext* context)
{
    // Without a graphics the context's own device context is used. A lent one must go back through
    // ReturnDc before the graphics is used again, and null means that lending failed.
    if (context->graphics == nullptr) return context->dc;
    HDC lent = nullptr;
    if (GdipGetDC(context->graphics, &lent) != Gdiplus::Ok) return nullptr;
    return lent;
}

void ReturnDc(DrawContext* context, HDC dc)
{
    // Only a device context that came from the graphics is released; the context's own stays with
    // it.
    if (context->graphics != nullptr && dc != nullptr) GdipReleaseDC(context->graphics, dc);
}

// Draws the points with a pen of its own in the invert raster operation.
void DrawInvertedPoints(DrawContext* context, const POINT* points, int32_t count, int32_t penStyle, int32_t width,
                        COLORREF colour)
{
    if (context->outputKind != kOutputScreen) return;
    Gdiplus::GraphicsState state = 0;
    // The state is saved before the device context is lent and restored after it is returned,
    // since GDI+ refuses calls on a graphics whose device context is out.
    const bool saved = context->graphics != nullptr && GdipSaveGraphics(context->graphics, &state) == Gdiplus::Ok;
    HDC dc = BorrowDc(context);
    if (dc != nullptr) {
        // R2_NOT inverts what is already on the surface, so the pen settles which pixels change
        // and its colour has no effect on the result.
        SetROP2(dc, R2_NOT);
        // Styles 0 to 4 are the GDI pens from solid to dash-dot-dot. Width 0 gives a pen one pixel
        // wide, and negative widths are raised to it.
        HPEN pen = CreatePen(std::clamp(penStyle, 0, 4), std::max(0, width), colour);
        HGDIOBJ replaced = pen != nullptr ? SelectObject(dc, pen) : nullptr;
        Polyline(dc, points, count);
        // The former pen goes back first, because GDI does not delete an object that is still
        // selected.
        if (replaced != nullptr) SelectObject(dc, replaced);
        if (pen != nullptr) DeleteObject(pen);
        SetROP2(dc, R2_COPYPEN);
        ReturnDc(context, dc);
    }
    if (saved) GdipRestoreGraphics(context->graphics, state);
}

} // namespace

void DrawLine(DrawContext* context, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t code)
{
    DrawLineEx(context, x1, y1, x2, y2, code, false);
}

void DrawLineEx(DrawContext* context, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t code, bool thirdBlock)
{
    // Negative codes are tested first so that they are never folded: -750 is used as 750. A code
    // of 2150 folds into 2100..2199 only with thirdBlock set, else into 700..799.
    if (code < 0)
        code = Magnitude(code);
    else if (thirdBlock && code >= 2100)
        WrapSeriesCode(code, 2100, 2199);
    else
        WrapSeriesCode(code, 700, 799);
    // Runs on the settled code and before the hit test, so an element that does not differ from
    // the background cannot be hit either.
    if (!ElementDiffersFromBackground(context, code)) return;
    // ShortenForArrowHeads changes the coordinates through references, while the decorations
    // belong at the true ends; hence the copies.
    const int32_t ox1 = x1, oy1 = y1, ox2 = x2, oy2 = y2;
    if (context->outputKind == kOutputSvg) {
        ShortenForArrowHeads(context, x1, y1, x2, y2, true, true);
        WriteSvgLine(x1, y1, x2, y2, context->penStyle, GetDeviceLineWidth(context),
                     GetElementColourOrNone(context, code));
        DrawArrowHeads(context, ox1, oy1, ox2, oy2, code, true, true);
        return;
    }
    if (context->hitTestFlag != 0) {
        // A miss leaves hitElement alone and a later hit overwrites an earlier one, so the line
        // drawn last wins.
        if (HitTestLine(context, context->hitX, context->hitY, x1, y1, x2, y2)) context->hitElement = code;
        return;
    }
    KeepPenColour(context, code);
    ShortenForArrowHeads(context, x1, y1, x2, y2, true, true);
    // Sample mode uses a fixed width of 2 instead of the width of the context.
    DrawSegment(context, x1, y1, x2, y2, context->sampleModeFlag != 0 ? 2 : GetDeviceLineWidth(context));
    DrawArrowHeads(context, ox1, oy1, ox2, oy2, code, true, true);
}

void DrawPolyline(DrawContext* context, POINT* points, int32_t count, int32_t code)
{
    if (points == nullptr) return;
    int32_t n = Magnitude(count);
    if (n < 2) return;
    bool folded = false;
    // Folding needs both a positive count and a non-negative code. A count of -5 with code 2150
    // draws 5 points in code 2150 and leaves folded false.
    if (count > 0 && code >= 0) {
        if (code >= 2100)
            folded = WrapSeriesCode(code, 2100, 2199);
        else if (code >= 1600)
            folded = WrapSeriesCode(code, 1600, 1699);
        else
            folded = WrapSeriesCode(code, 700, 799);
    }
    code = Magnitude(code);
    if (!ElementDiffersFromBackground(context, code)) return;
    if (context->hitTestFlag != 0) {
        for (int32_t i = 1; i < n; ++i) {
            // Several series can share a folded code, so a hit on one reports kFoldedSeriesHit
            // instead of naming a single entry.
            if (HitTestLine(context, context->hitX, context->hitY, points[i - 1].x, points[i - 1].y, points[i].x,
                            points[i].y))
                context->hitElement = folded ? kFoldedSeriesHit : code;
        }
        return;
    }
    if (context->outputKind == kOutputSvg) {
        WriteSvgPolyline(points, n, context->penStyle, GetDeviceLineWidth(context),
                         GetElementColourOrNone(context, code));
        return;
    }
    KeepPenColour(context, code);
    // Thinning comes before the end segments are copied, since it can remove the second or the
    // last but one point and so change which points are the neighbours of the ends. It keeps at
    // least 2 points.
    ThinPolyline(points, n);
    const POINT first[2] = {points[0], points[1]};
    const POINT last[2] = {points[n - 2], points[n - 1]};
    // Each call shortens one end only. With 2 points both calls work on the same segment, and the
    // copies above still give the decorations their true ends and direction.
    ShortenForArrowHeads(context, points[0].x, points[0].y, points[1].x, points[1].y, true, false);
    ShortenForArrowHeads(context, points[n - 2].x, points[n - 2].y, points[n - 1].x, points[n - 1].y, false, true);
    if (std::any_of(points, points + n, IsFar)) {
        // Points far off the drawing: each segment cut on its own.
        const int32_t width = GetDeviceLineWidth(context);
        for (int32_t i = 1; i < n; ++i) {
            PollThrottleStep();
            DrawSegment(context, points[i - 1].x, points[i - 1].y, points[i].x, points[i].y, width);
        }
    } else if (IsMetafileOutput(context)) {
        Polyline(context->dc, points, n);
    } else {
        const int32_t width = GetDeviceLineWidth(context);
        if (n < kPolylinePiece) {
            DrawPolylineGdiplus(context->graphics, points, n, width, context->penStyle, context->penColour);
        } else {
            // Consecutive pieces share a point, so the line has no gaps.
            int32_t i = 0;
            // With n = 2500 the pieces cover points 0..999, 999..1998 and 1998..2499. The slack
            // avoids tiny rests: 1010 points are drawn whole, while 1011 are split into 1000 and
            // 12.
            do {
                int32_t m = n - i;
                if (m > kPolylinePieceSlack) m = kPolylinePiece;
                PollThrottleStep();
                DrawPolylineGdiplus(context->graphics, points + i, m, width, context->penStyle, context->penColour);
                i += m - 1;
            } while (i < n - 1);
        }
    }
    DrawArrowHeads(context, first[0].x, first[0].y, first[1].x, first[1].y, code, true, false);
    DrawArrowHeads(context, last[0].x, last[0].y, last[1].x, last[1].y, code, false, true);
}

bool IsSegmentRejected(const DrawContext* context, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    // Points on the border are not outside. A false result does not prove that the segment crosses
    // the rectangle, for it may pass a corner diagonally.
    return (x1 < context->clipLeft && x2 < context->clipLeft) || (x1 > context->clipRight && x2 > context->clipRight) ||
           (y1 > context->clipBottom && y2 > context->clipBottom) || (y1 < context->clipTop && y2 < context->clipTop);
}

void DrawClippedLine(DrawContext* context, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t code)
{
    // This test has to precede the clipping: ClipSegment would clamp a vertical line lying wholly
    // below the rectangle to a point on its bottom edge.
    if (IsSegmentRejected(context, x1, y1, x2, y2)) return;
    ClipSegment(context, x1, y1, x2, y2);
    DrawLine(context, x1, y1, x2, y2, code);
}

void DrawClippedPolyline(DrawContext* context, POINT* points, int32_t count, int32_t code)
{
    if (points == nullptr) return;
    int32_t n = Magnitude(count);
    TrimPolylineToClip(context, points, n);
    // Trimming can leave a single point, for which DrawPolyline draws nothing. The sign is put
    // back so that a negative count still keeps the code unfolded.
    DrawPolyline(context, points, count < 0 ? -n : n, code);
}

void ClipSegment(const DrawContext* context, int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2)
{
    const int32_t left = context->clipLeft, right = context->clipRight;
    const int32_t top = context->clipTop, bottom = context->clipBottom;
    // Vertical and horizontal segments are handled apart because the slope, or its inverse in xAt,
    // would divide by zero.
    if (x1 == x2) {
        y1 = std::min(std::max(y1, top), bottom);
        y2 = std::min(std::max(y2, top), bottom);
        return;
    }
    if (y1 == y2) {
        x1 = std::min(std::max(x1, left), right);
        x2 = std::min(std::max(x2, left), right);
        return;
    }
    const double m = (static_cast<double>(y2) - y1) / (static_cast<double>(x2) - x1);
    // Slope and offset are taken once from the original ends, so each later cut refers to the
    // original line and not to ends that have already moved.
    const double b = y2 - x2 * m;
    const auto yAt = [&](int32_t x) { return DeviceUnits(0.5 + b + x * m); };
    const auto xAt = [&](int32_t y) { return DeviceUnits(0.5 + (y - b) / m); };
    // The side cuts come first and the bottom and top cuts then test the new y. With limits 0 to
    // 100 and a line from (-50, -150) to (50, 50), the first end goes to x = 0 with y near -50,
    // then to y = 0 with x = DeviceUnits(25.5).
    if (x1 < left) x1 = left, y1 = yAt(x1);
    if (x1 > right) x1 = right, y1 = yAt(x1);
    if (x2 < left) x2 = left, y2 = yAt(x2);
    if (x2 > right) x2 = right, y2 = yAt(x2);
    if (y1 > bottom) y1 = bottom, x1 = xAt(y1);
    if (y1 < top) y1 = top, x1 = xAt(y1);
    if (y2 > bottom) y2 = bottom, x2 = xAt(y2);
    if (y2 < top) y2 = top, x2 = xAt(y2);
}

void TrimPolylineToClip(const DrawContext* context, POINT* points, int32_t& count)
{
    if (points == nullptr || count < 2) return;
    int32_t i = 0;
    // Stops at the first segment that is not rejected. If all are rejected, i reaches count - 1
    // and a single point remains.
    while (i < count - 1 && IsSegmentRejected(context, points[i].x, points[i].y, points[i + 1].x, points[i + 1].y))
        ++i;
    if (i > 0) {
        std::memmove(points, points + i, sizeof(POINT) * static_cast<size_t>(count - i));
        count -= i;
    }
    if (count < 2) return;
    // The first segment survived the sweep above, so this loop stops at 2 points at the latest.
    while (count > 1 &&
           IsSegmentRejected(context, points[count - 2].x, points[count - 2].y, points[count - 1].x, points[count - 1].y))
        --count;
    if (count > 1) ClipSegment(context, points[0].x, points[0].y, points[1].x, points[1].y);
    // With 2 points the first and the last segment are the same one, which has just been clipped.
    if (count > 2) ClipSegment(context, points[count - 2].x, points[count - 2].y, points[count - 1].x, points[count - 1].y);
}

bool HitTestLine(const DrawContext* context, int32_t x, int32_t y, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                 int32_t& handle)
{
    int64_t t = 2;
    if (context != nullptr) t = std::max<int64_t>(2, DeviceUnits(GetDrawScale(context) * context->lineWidth + 0.5));
    bool hit;
    if (x1 == x2) {
        hit = std::llabs(static_cast<int64_t>(x) - x1) <= t && Within(y, y1, y2, t);
    } else if (y1 == y2) {
        hit = std::llabs(static_cast<int64_t>(y) - y1) <= t && Within(x, x1, x2, t);
    } else {
        // The distance is measured both vertically and horizontally, because on a steep line a
        // small sideways offset is a large vertical one. For (0, 0) to (10, 100) and the point (8,
        // 50) with t = 2, ey is 30 but ex is 3, within t + 2, so it is a hit.
        const double dx = static_cast<double>(x2) - x1, dy = static_cast<double>(y2) - y1;
        const double ey = std::fabs(y - (y1 + (static_cast<double>(x) - x1) * dy / dx));
        const double ex = std::fabs(x - (x1 + (static_cast<double>(y) - y1) * dx / dy));
        hit = (Within(x, x1, x2, t) && ey <= t + 2) || (Within(y, y1, y2, t) && ex <= t + 2);
    }
    if (!hit) return false;
    const auto near = [&](int32_t ex, int32_t ey) {
        return std::llabs(static_cast<int64_t>(x) - ex) < t && std::llabs(static_cast<int64_t>(y) - ey) < t;
    };
    // The ends use a strict comparison, so a point exactly t away is a hit without a handle. When
    // both ends are near, the first wins.
    handle = near(x1, y1) ? 1 : near(x2, y2) ? 4 : 0;
    return true;
}

bool HitTestLine(const DrawContext* context, int32_t x, int32_t y, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    int32_t handle = 0;
    return HitTestLine(context, x, y, x1, y1, x2, y2, handle);
}

void ThinPolyline(POINT* points, int32_t& count)
{
    if (points == nullptr || count < 3) return;
    const DWORD start = GetTickCount();
    int32_t passes = 0;
    while (count >= 3) {
        // On an evenly spaced straight run each pass drops about every second point: 5 points
        // become 3, then 2, and 2049 points reach 2 in 11 passes.
        if (ThinningPass(points, count) == 0) return;
        ++passes;
        if (passes >= kThinningPassLimit) return;
        // The unsigned difference stays right when the tick counter wraps round to 0.
        if (static_cast<uint32_t>(GetTickCount() - start) > kThinningTimeLimit) return;
    }
}

void DrawInvertedSeriesLine(DrawContext* context, int32_t x1, int32_t y1, int32_t x2, int32_t y2, double width,
                            int32_t code)
{
    if (context->outputKind != kOutputScreen) return;
    bool folded = false;
    if (code >= 0)
        folded = WrapSeriesCode(code, 700, 799);
    else
        code = Magnitude(code);
    if (context->hitTestFlag != 0) {
        if (HitTestLine(context, context->hitX, context->hitY, x1, y1, x2, y2)) {
            // A folded code takes precedence, then hitSeries if the caller has set it, and the
            // element code comes last.
            context->hitElement = folded ? kFoldedSeriesHit : context->hitSeries != 0 ? context->hitSeries : code;
        }
        return;
    }
    DrawInvertedLine(context, x1, y1, x2, y2, 0, ScaleToDevice(context, width), GetElementColour(context, code));
}

void DrawInvertedLine(DrawContext* context, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t penStyle,
                      int32_t width, COLORREF colour)
{
    const POINT points[2] = {{x1, y1}, {x2, y2}};
    DrawInvertedPoints(context, points, 2, penStyle, width, colour);
}

void DrawInvertedFrame(DrawContext* context, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t penStyle,
                       int32_t width, COLORREF colour)
{
    // The first corner is repeated because Polyline does not close the figure itself.
    const POINT points[5] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}};
    DrawInvertedPoints(context, points, 5, penStyle, width, colour);
}
