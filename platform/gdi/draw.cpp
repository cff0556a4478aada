// Lines, shapes, fills, frames, pixels and gradients.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/core/last_error.h"
#include "platform/gdi/metafile_record.h"
#include "platform/gdi/paint.h"
#include "platform/gdi/saturate.h"
#include "platform/metafile.h"

using namespace qvplatform;
using namespace qvplatform::gdi;

namespace {

// Two kinds of failure are kept apart. A null dc means the handle was bad; a set dc with ok false
// means the context exists but has nothing to draw on. LineTo and PolylineTo rely on the
// difference, since they move the position and can record without a target. The target may be used
// for drawing only once ok is true.
struct Drawing {
    DcObject* dc = nullptr;
    Target target;
    bool ok = false;
};

// The last error is set on either failure: here for a bad handle, by GetTarget for a missing
// target. Because GetTarget is called without its text flag, a printer page's gathered text is
// drawn before the shape that follows, so the shape lands on top of it.
Drawing Begin(HDC handle)
{
    Drawing d;
    d.dc = FindDc(handle);
    if (!d.dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return d;
    }
    d.ok = GetTarget(*d.dc, d.target);
    return d;
}

BrushObject* CurrentBrush(DcObject& dc) { return FindBrush(dc.state.brush); }

// A pen handle that finds no object counts as invisible, just like a PS_NULL pen, so callers can
// stroke without testing for null.
bool PenVisible(DcObject& dc)
{
    PenObject* pen = FindPen(dc.state.pen);
    return pen && pen->Style() != PS_NULL;
}

// These are points that name pixels, as line ends do. Fills take their corners through
// EdgeToDevice instead, because the two kinds mirror differently; mixing them up would shift a
// mirrored shape against its outline.
std::vector<POINT> DevicePoints(DcObject& dc, const POINT* points, size_t count)
{
    std::vector<POINT> out(count);
    for (size_t i = 0; i < count; ++i) out[i] = PixelToDevice(dc, points[i].x, points[i].y);
    return out;
}

// Shape boxes handed to cairo stay within the range its fixed-point numbers hold.
double CairoSafe(double v) { return std::clamp(v, -4194304.0, 4194304.0); }

// Adds a unit circle stretched to the box. The scale is undone before returning: the path points
// already added keep their place, while a later stroke is not stretched along with them. The new
// sub-path stops cairo from joining an earlier current point to the circle. A box without width or
// height adds nothing.
void EllipsePath(cairo_t* cr, double l, double t, double r, double b)
{
    l = CairoSafe(l), t = CairoSafe(t), r = CairoSafe(r), b = CairoSafe(b);
    const double rx = (r - l) / 2, ry = (b - t) / 2;
    if (rx <= 0 || ry <= 0) return;
    cairo_save(cr);
    cairo_translate(cr, l + rx, t + ry);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
}

enum class ArcKind { Arc, Pie, Chord };

// Arcs run counter-clockwise on the screen from the start radial to the end
// radial, as the program draws pie slices.
void ArcPath(cairo_t* cr, double l, double t, double r, double b, double xs, double ys, double xe,
             double ye, ArcKind kind)
{
    l = CairoSafe(l), t = CairoSafe(t), r = CairoSafe(r), b = CairoSafe(b);
    const double rx = (r - l) / 2, ry = (b - t) / 2;
    if (rx <= 0 || ry <= 0) return;
    const double cx = l + rx, cy = t + ry;
    // Dividing by the radii turns the ellipse into a unit circle, so the angle is the one
    // cairo_arc_negative needs and the radial's end need not lie on the curve. For a box 20 by 10
    // centred at (10, 5), the point (20, 10) becomes (1, 1), which is 45 degrees.
    const double a0 = std::atan2((ys - cy) / ry, (xs - cx) / rx);
    double a1 = std::atan2((ye - cy) / ry, (xe - cx) / rx);
    // With y pointing down, cairo's angles grow clockwise on the screen, so a counter-clockwise
    // arc has to run to a smaller angle. From 0 (right) to 90 degrees (bottom), the end becomes
    // -270 and the arc passes over the top and the left. Equal radials give a sweep of a full
    // turn, hence the whole ellipse and not nothing.
    if (a1 >= a0) a1 -= 2 * M_PI;
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    // Starting at the centre makes cairo add the first radial as a line to the start of the arc,
    // and closing the path adds the second. A chord has no such start, so closing it joins the two
    // ends directly. A plain arc stays open.
    if (kind == ArcKind::Pie) cairo_move_to(cr, 0, 0);
    cairo_arc_negative(cr, 0, 0, 1, a0, a1);
    if (kind != ArcKind::Arc) cairo_close_path(cr);
    cairo_restore(cr);
}

// Fill and outline of a closed shape from cairo: the interior is filled
// with the brush, then the outline drawn with the pen.
BOOL DrawClosedShape(HDC handle, int left, int top, int right, int bottom, const PathBuilder& inner,
                     const PathBuilder& outline)
{
    Drawing d = Begin(handle);
    if (!d.ok) return FALSE;
    const RECT box = RectToDevice(*d.dc, left, top, right, bottom);
    (void)box;
    BrushObject* brush = CurrentBrush(*d.dc);
    if (!IsNullBrush(brush)) {
        const Region drawable = DrawableRegion(*d.dc, d.target);
        // A page keeps the shape as a vector path filled by cairo. For pixels the shape is first
        // turned into a region within the drawable box, and FillArea then paints it with the
        // context's raster operation.
        if (d.target.page) {
            cairo_t* cr = d.target.page;
            cairo_save(cr);
            inner(cr);
            double e[4];
            cairo_fill_extents(cr, &e[0], &e[1], &e[2], &e[3]);
            // The path is built first just to measure it: a shape that fits inside one drawable
            // rectangle needs no clip, which saves the page a clip command. Otherwise the path is
            // dropped, the drawable rectangles become the clip, and the shape is added again,
            // because cairo_clip consumes the current path.
            if (!InsideOneRect(drawable, e[0], e[1], e[2], e[3])) {
                cairo_new_path(cr);
                for (const RECT& r : drawable.Rects()) cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
                cairo_clip(cr);
                inner(cr);
            }
            SetPageBrushSource(cr, *d.dc, *brush);
            cairo_fill(cr);
            cairo_restore(cr);
        } else if (!drawable.Empty()) {
            FillArea(*d.dc, d.target, FillShapeRegion(inner, drawable.Box(), WINDING), *brush, d.dc->state.rop2);
        }
    }
    if (PenVisible(*d.dc)) StrokeShape(*d.dc, d.target, outline);
    return TRUE;
}

} // namespace

// The position is kept in logical units and converted when a line is drawn, so a mapping changed
// in between applies to it. No target is needed: the move also works on an information context or
// a printer outside a page. The old position is handed out before it is overwritten.
BOOL WINAPI MoveToEx(HDC handle, int x, int y, LPPOINT previous)
{
    DcObject* dc = FindDc(handle);
    if (!dc) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    if (previous) *previous = dc->state.position;
    dc->state.position = {x, y};
    if (MetafileRecorder* recorder = RecorderOf(handle)) RecordFields(*recorder, EMR_MOVETOEX, {x, y});
    return TRUE;
}

BOOL WINAPI LineTo(HDC handle, int x, int y)
{
    Drawing d = Begin(handle);
    if (!d.dc) return FALSE;
    // The start is copied before the position moves on. The move happens even if there is nothing
    // to draw on, in which case the call still returns FALSE; a recording needs the context but no
    // target, so it is handled before ok is tested.
    const POINT from = d.dc->state.position;
    d.dc->state.position = {x, y};
    if (MetafileRecorder* recorder = RecorderOf(handle)) {
        RecordLineTo(*recorder, *d.dc, from, {x, y});
        return TRUE;
    }
    if (!d.ok) return FALSE;
    StrokeLines(*d.dc, d.target, {PixelToDevice(*d.dc, from.x, from.y), PixelToDevice(*d.dc, x, y)}, false);
    return TRUE;
}

// Recording comes before Begin, so it does not depend on a drawable target. Unlike PolylineTo,
// this neither reads nor moves the current position, which is why it needs two points of its own.
BOOL WINAPI Polyline(HDC handle, const POINT* points, int count)
{
    if (!points || count < 2) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    if (MetafileRecorder* recorder = RecorderOf(handle)) {
        const DWORD n = static_cast<DWORD>(count);
        RecordPoly(*recorder, *FindDc(handle), EMR_POLYLINE, points, &n, 1);
        return TRUE;
    }
    Drawing d = Begin(handle);
    if (!d.ok) return FALSE;
    StrokeLines(*d.dc, d.target, DevicePoints(*d.dc, points, static_cast<size_t>(count)), false);
    return TRUE;
}

BOOL WINAPI PolylineTo(HDC handle, const POINT* points, DWORD count)
{
    if (!points || count == 0) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    Drawing d = Begin(handle);
    if (!d.dc) return FALSE;
    // The current position becomes the first vertex, so a single given point is enough: count 1
    // yields a line of two vertices. The recorder gets just the caller's points, since the record
    // type itself implies the start from the current position.
    std::vector<POINT> all{d.dc->state.position};
    all.insert(all.end(), points, points + count);
    d.dc->state.position = points[count - 1];
    if (MetafileRecorder* recorder = RecorderOf(handle)) {
        RecordPoly(*recorder, *d.dc, EMR_POLYLINETO, points, &count, 1);
        return TRUE;
    }
    if (!d.ok) return FALSE;
    StrokeLines(*d.dc, d.target, DevicePoints(*d.dc, all.data(), all.size()), false);
    return TRUE;
}

BOOL WINAPI PolyPolyline(HDC handle, const POINT* points, const DWORD* counts, DWORD polylines)
{
    if (!points || !counts) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    if (MetafileRecorder* recorder = RecorderOf(handle)) {
        for (DWORD i = 0; i < polylines; ++i)
            if (counts[i] < 2) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
        RecordPoly(*recorder, *FindDc(handle), EMR_POLYPOLYLINE, points, counts, polylines);
        return TRUE;
    }
    Drawing d = Begin(handle);
    if (!d.ok) return FALSE;
    // Every count is checked before anything is drawn, so a bad one leaves the surface untouched.
    // Zero polylines pass the check and succeed without drawing.
    for (DWORD i = 0; i < polylines; ++i)
        if (counts[i] < 2) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    std::vector<std::vector<POINT>> lines;
    lines.reserve(polylines);
    // The points of all lines lie one after another in a single array, and this is the index where
    // the next line starts. Counts of 3 and 2 give points 0 to 2 and then 3 to 4, with the index
    // going 0, 3, 5.
    size_t at = 0;
    for (DWORD i = 0; i < polylines; ++i) {
        lines.push_back(DevicePoints(*d.dc, points + at, counts[i]));
        at += counts[i];
    }
    StrokePolylines(*d.dc, d.target, lines, false);
    return TRUE;
}

BOOL WINAPI PolyPolygon(HDC handle, const POINT* points, const INT* counts, int polygons)
{
    if (!points || !counts || polygons <= 0) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    if (MetafileRecorder* recorder = RecorderOf(handle)) {
        // The recorder takes unsigned counts, so the signed ones are copied over after the test
        // for less than 2, which also catches negatives that would otherwise turn into huge sizes.
        std::vector<DWORD> sizes(static_cast<size_t>(polygons));
        for (int i = 0; i < polygons; ++i) {
            if (counts[i] < 2) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
            sizes[static_cast<size_t>(i)] = static_cast<DWORD>(counts[i]);
        }
        RecordPoly(*recorder, *FindDc(handle), polygons == 1 ? EMR_POLYGON : EMR_POLYPOLYGON, points, sizes.data(),
                   static_cast<DWORD>(polygons));
        return TRUE;
    }
    Drawing d = Begin(handle);
    if (!d.ok) return FALSE;
    // Device corners for the fill, taken as edges between pixels. Nothing is painted inside this
    // loop, so a bad count in a later polygon fails the call before an earlier one shows.
    std::vector<std::vector<POINT>> shapes;
    size_t at = 0;
    for (int i = 0; i < polygons; ++i) {
        if (counts[i] < 2) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
        std::vector<POINT> shape(static_cast<size_t>(counts[i]));
        for (int k = 0; k < counts[i]; ++k) shape[static_cast<size_t>(k)] = EdgeToDevice(*d.dc, points[at + k].x, points[at + k].y);
        shapes.push_back(std::move(shape));
        at += static_cast<size_t>(counts[i]);
    }
    BrushObject* brush = CurrentBrush(*d.dc);
    const Region drawable = DrawableRegion(*d.dc, d.target);
    if (!IsNullBrush(brush) && !drawable.Empty()) {
        // The polygons go into one region together, so the fill mode acts across them: with
        // ALTERNATE, a polygon lying inside another leaves a hole.
        const Region area = PolygonRegion(shapes, d.dc->state.polyFillMode, drawable.Box());
        FillArea(*d.dc, d.target, area, *brush, d.dc->state.rop2);
    }
    // The outline needs its own conversion of the same points, as pixels this time, so the index
    // starts again from zero. It is stroked after the fill so that the pen lies over the brush.
    std::vector<std::vector<POINT>> outlines;
    outlines.reserve(static_cast<size_t>(polygons));
    at = 0;
    for (int i = 0; i < polygons; ++i) {
        outlines.push_back(DevicePoints(*d.dc, points + at, static_cast<size_t>(counts[i])));
        at += static_cast<size_t>(counts[i]);
    }
    StrokePolylines(*d.dc, d.target, outlines, true);
    return TRUE;
}

// The address of the count serves as an array of one length. The checks for null points and for
// fewer than two of them are left to PolyPolygon.
BOOL WINAPI Polygon(HDC handle, const POINT* points, int count)
{
    return PolyPolygon(handle, points, &count, 1);
}

BOOL WINAPI Rectangle(HDC handle, int left, int top, int right, int bottom)
{
    if (MetafileRecorder* recorder = RecorderOf(handle)) {
        RecordBox(*recorder, *FindDc(handle), EMR_RECTANGLE, {left, top, right, bottom});
        return TRUE;
    }
    Drawing d = Begin(handle);
    if (!d.ok) return FALSE;
    const RECT r = RectToDevice(*d.dc, left, top, right, bottom);
    // A box under one device pixel wide or high succeeds without drawing. The subtraction is done
    // in 64 bits because saturated corners can lie almost 2^32 apart, which would overflow an int.
    if (static_cast<int64_t>(r.right) - r.left < 1 || static_cast<int64_t>(r.bottom) - r.top < 1) return TRUE;
    PenObject* pen = FindPen(d.dc->state.pen);
    const bool outline = pen && pen->Style() != PS_NULL;
    int inset = 0;
    // The inset keeps the brush out from under the pen. A box from 0 to 10 with a one-pixel pen
    // has its outline on pixels 0 and 9 and its fill on pixels 1 to 8. A pen 4 device pixels wide
    // is centred on the outline, so the fill starts half its width, 2 pixels, in.
    if (outline) inset = pen->width > 1 ? SaturateToInt(LogicalToDeviceLength(*d.dc, pen->width) / 2) : 1;
    BrushObject* brush = CurrentBrush(*d.dc);
    if (!IsNullBrush(brush)) {
        // Without a pen the fill stops one pixel short on the right and bottom.
        const Region inner = outline ? Region::FromRect(AddSat(r.left, inset), AddSat(r.top, inset), SubSat(r.right, inset),
                                                        SubSat(r.bottom, inset))
                                     : Region::FromRect(r.left, r.top, SubSat(r.right, 1), SubSat(r.bottom, 1));
        FillArea(*d.dc, d.target, inner, *brush, d.dc->state.rop2);
    }
    if (outline) {
        // Right and bottom are exclusive edges, so the last pixel inside the box is one less. The
        // final argument of StrokeLines closes the figure, which is why four corners are enough.
        const int right = SubSat(r.right, 1), bottom = SubSat(r.bottom, 1);
        StrokeLines(*d.dc, d.target, {{r.left, r.top}, {right, r.top}, {right, bottom}, {r.left, bottom}}, true);
    }
    return TRUE;
}

BOOL WINAPI RoundRect(HDC handle, int left, int top, int right, int bottom, int width, int height)
{
    DcObject* dc = FindDc(handle);
    if (!dc) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    if (MetafileRecorder* recorder = RecorderOf(handle)) {
        RecordBox(*recorder, *dc, EMR_ROUNDRECT, {left, top, right, bottom}, {width, height});
        return TRUE;
    }
    const RECT r = RectToDevice(*dc, left, top, right, bottom);
    // The corner ellipse is limited to the size of the box and then halved into a radius: a width
    // of 30 on a box 20 wide gives 10. The absolute value accepts negative sizes, and the box is
    // measured in doubles so that extreme corners do not overflow.
    const double ex = std::min(std::abs(LogicalToDeviceLength(*dc, width)), static_cast<double>(r.right) - r.left) / 2;
    const double ey = std::min(std::abs(LogicalToDeviceLength(*dc, height)), static_cast<double>(r.bottom) - r.top) / 2;
    auto path = [=](cairo_t* cr, double inset) {
        const double l = CairoSafe(r.left + inset), t = CairoSafe(r.top + inset);
        const double rr = CairoSafe(r.right - inset), b = CairoSafe(r.bottom - inset);
        if (rr <= l || b <= t) return;
        // Without a corner radius the scale below would be zero, which cairo treats as an error,
        // so the shape falls back to a plain rectangle.
        if (ex <= 0 || ey <= 0) {
            cairo_rectangle(cr, l, t, rr - l, b - t);
            return;
        }
        cairo_new_sub_path(cr);
        // The centre and start angle of each quarter turn, clockwise from the top right. cairo_arc
        // draws a line from the end of one corner to the start of the next, which supplies the
        // straight sides; closing the path adds the last one.
        const double corners[4][3] = {{rr - ex, t + ey, -M_PI / 2}, {rr - ex, b - ey, 0}, {l + ex, b - ey, M_PI / 2}, {l + ex, t + ey, M_PI}};
        for (const auto& c : corners) {
            cairo_save(cr);
            cairo_translate(cr, c[0], c[1]);
            cairo_scale(cr, ex, ey);
            cairo_arc(cr, 0, 0, 1, c[2], c[2] + M_PI / 2);
            cairo_restore(cr);
        }
        cairo_close_path(cr);
    };
    // The inset of one half puts the path on pixel centres: a box from 0 to 10 runs from 0.5 to
    // 9.5, the middles of pixels 0 and 9. A one-pixel pen then covers those pixels and does not
    // straddle two rows.
    return DrawClosedShape(handle, left, top, right, bottom, [=](cairo_t* cr) { path(cr, 0.5); },
                           [=](cairo_t* cr) { path(cr, 0.5); });
}

BOOL WINAPI Ellipse(HDC handle, int left, int top, int right, int bottom)
{
    DcObject* dc = FindDc(handle);
    if (!dc) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    if (MetafileRecorder* recorder = RecorderOf(handle)) {
        RecordBox(*recorder, *dc, EMR_ELLIPSE, {left, top, right, bottom});
        return TRUE;
    }
    const RECT r = RectToDevice(*dc, left, top, right, bottom);
    // The box is again drawn in by half a pixel on each side, so the curve touches the centres of
    // the outermost pixels. The lambdas hold the device box by value; a context with nothing to
    // draw on is detected inside DrawClosedShape.
    return DrawClosedShape(
        handle, left, top, right, bottom,
        [=](cairo_t* cr) { EllipsePath(cr, r.left + 0.5, r.top + 0.5, r.right - 0.5, r.bottom - 0.5); },
        [=](cairo_t* cr) { EllipsePath(cr, r.left + 0.5, r.top + 0.5, r.right - 0.5, r.bottom - 0.5); });
}

namespace {

// Does the work of Arc, Pie and Chord. The kind selects the record type when recording, how
// ArcPath closes the curve, and whether there is an interior to fill. The radial points are
// recorded as given, in logical units, before any mirroring is considered.
BOOL DrawArc(HDC handle, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye, ArcKind kind)
{
    DcObject* dc = FindDc(handle);
    if (!dc) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    if (MetafileRecorder* recorder = RecorderOf(handle)) {
        const DWORD type = kind == ArcKind::Arc ? EMR_ARC : kind == ArcKind::Pie ? EMR_PIE : EMR_CHORD;
        RecordBox(*recorder, *dc, type, {left, top, right, bottom}, {xs, ys, xe, ye});
        return TRUE;
    }
    const RECT r = RectToDevice(*dc, left, top, right, bottom);
    const POINT s = EdgeToDevice(*dc, xs, ys);
    const POINT e = EdgeToDevice(*dc, xe, ye);
    // A mirrored context turns the direction of the arc around.
    const bool mirrored = (dc->state.layout & LAYOUT_RTL) != 0;
    // Swapping the two ends undoes the reversal. ArcPath runs counter-clockwise on the screen, so
    // without the swap a mirrored context would show the remaining part of the ellipse instead of
    // the part asked for.
    const POINT from = mirrored ? e : s;
    const POINT to = mirrored ? s : e;
    auto path = [=](cairo_t* cr) {
        ArcPath(cr, r.left + 0.5, r.top + 0.5, r.right - 0.5, r.bottom - 0.5, from.x, from.y, to.x, to.y, kind);
    };
    // An open arc encloses nothing, so it is stroked directly and the brush is not consulted.
    if (kind == ArcKind::Arc) {
        Drawing d = Begin(handle);
        if (!d.ok) return FALSE;
        StrokeShape(*d.dc, d.target, path);
        return TRUE;
    }
    return DrawClosedShape(handle, left, top, right, bottom, path, path);
}

} // namespace

BOOL WINAPI Arc(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    return DrawArc(dc, l, t, r, b, xs, ys, xe, ye, ArcKind::Arc);
}

BOOL WINAPI Pie(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    return DrawArc(dc, l, t, r, b, xs, ys, xe, ye, ArcKind::Pie);
}

BOOL WINAPI Chord(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    return DrawArc(dc, l, t, r, b, xs, ys, xe, ye, ArcKind::Chord);
}

namespace {

BrushObject* BrushOrSysColour(HBRUSH brush)
{
    // A brush handle of 1 to 31 names a system colour plus one.
    const uintptr_t value = reinterpret_cast<uintptr_t>(brush);
    // A handle of 16 thus means system colour 15. The small numbers have to be tested first,
    // because they are not handles of real objects that FindBrush could look up.
    if (value >= 1 && value <= 31) return FindBrush(GetSysColorBrush(static_cast<int>(value - 1)));
    return FindBrush(brush);
}

} // namespace

int WINAPI FillRect(HDC handle, const RECT* rect, HBRUSH brushHandle)
{
    if (!rect) return FailWith(ERROR_INVALID_PARAMETER, 0);
    BrushObject* brush = BrushOrSysColour(brushHandle);
    if (!brush) return FailWith(ERROR_INVALID_HANDLE, 0);
    if (RecorderOf(handle)) {
        // Stored as a rectangle in the brush without a pen, which every
        // reader fills to the same edges (a pen-less rectangle stops one short).
        const uintptr_t value = reinterpret_cast<uintptr_t>(brushHandle);
        HBRUSH fill = value >= 1 && value <= 31 ? GetSysColorBrush(static_cast<int>(value - 1)) : brushHandle;
        // Rectangle draws with what is selected, so the null pen and the brush are selected for
        // the one call and the former objects put back afterwards. Adding one to the right and
        // bottom makes up for the pen-less rule: a rectangle from 0 to 10 is stored as 0 to 11,
        // which fills pixels 0 to 9.
        HGDIOBJ pen = SelectObject(handle, GetStockObject(NULL_PEN));
        HGDIOBJ previous = SelectObject(handle, fill);
        Rectangle(handle, rect->left, rect->top, AddSat(rect->right, 1), AddSat(rect->bottom, 1));
        SelectObject(handle, previous);
        SelectObject(handle, pen);
        return 1;
    }
    Drawing d = Begin(handle);
    if (!d.ok) return 0;
    const RECT r = RectToDevice(*d.dc, rect->left, rect->top, rect->right, rect->bottom);
    // R2_COPYPEN is given explicitly, so the context's own raster operation has no effect on this
    // fill.
    FillArea(*d.dc, d.target, Region::FromRect(r.left, r.top, r.right, r.bottom), *brush, R2_COPYPEN);
    return 1;
}

int WINAPI FrameRect(HDC handle, const RECT* rect, HBRUSH brushHandle)
{
    if (!rect) return FailWith(ERROR_INVALID_PARAMETER, 0);
    BrushObject* brush = BrushOrSysColour(brushHandle);
    if (!brush) return FailWith(ERROR_INVALID_HANDLE, 0);
    if (RecorderOf(handle)) {
        // Stored as its four sides, each filled as FillRect stores a fill.
        if (rect->right <= rect->left || rect->bottom <= rect->top) return 0;
        // In a recording the sides are one logical unit thick, as the device is not settled yet;
        // when drawn directly, below, the frame is one device pixel thick whatever the mapping.
        const RECT sides[4] = {{rect->left, rect->top, rect->right, AddSat(rect->top, 1)},
                               {rect->left, SubSat(rect->bottom, 1), rect->right, rect->bottom},
                               {rect->left, rect->top, AddSat(rect->left, 1), rect->bottom},
                               {SubSat(rect->right, 1), rect->top, rect->right, rect->bottom}};
        for (const RECT& side : sides) FillRect(handle, &side, brushHandle);
        return 1;
    }
    Drawing d = Begin(handle);
    if (!d.ok) return 0;
    const RECT r = RectToDevice(*d.dc, rect->left, rect->top, rect->right, rect->bottom);
    if (r.right <= r.left || r.bottom <= r.top) return 0;
    const Region outer = Region::FromRect(r.left, r.top, r.right, r.bottom);
    // Taking the box shrunk by one pixel out of the full box leaves a ring one pixel wide: for 0
    // to 10 the inner box is 1 to 9, and pixels 0 and 9 remain. As one region, the corners are
    // painted once.
    const Region inner = Region::FromRect(AddSat(r.left, 1), AddSat(r.top, 1), SubSat(r.right, 1), SubSat(r.bottom, 1));
    FillArea(*d.dc, d.target, Combine(outer, inner, RGN_DIFF), *brush, R2_COPYPEN);
    return 1;
}

BOOL WINAPI InvertRect(HDC handle, const RECT* rect)
{
    if (!rect) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    Drawing d = Begin(handle);
    if (!d.ok) return FALSE;
    const RECT r = RectToDevice(*d.dc, rect->left, rect->top, rect->right, rect->bottom);
    // R2_NOT inverts what is there and ignores the source colour, so the zero has no meaning.
    // Inverting the same rectangle again brings the old pixels back.
    PaintArea(*d.dc, d.target, Region::FromRect(r.left, r.top, r.right, r.bottom), 0, R2_NOT);
    return TRUE;
}

BOOL WINAPI DrawFocusRect(HDC handle, const RECT* rect)
{
    if (!rect) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    Drawing d = Begin(handle);
    if (!d.ok) return FALSE;
    const RECT r = RectToDevice(*d.dc, rect->left, rect->top, rect->right, rect->bottom);
    if (r.right <= r.left || r.bottom <= r.top) return TRUE;
    // Every other pixel of the frame inverted: drawing it again removes it.
    // Only the rows the context can show are walked.
    const Region frame = Combine(Combine(Region::FromRect(r.left, r.top, r.right, r.bottom),
                                         Region::FromRect(AddSat(r.left, 1), AddSat(r.top, 1), SubSat(r.right, 1), SubSat(r.bottom, 1)),
                                         RGN_DIFF),
                                 DrawableRegion(*d.dc, d.target), RGN_AND);
    if (frame.Empty()) return TRUE;
    const RECT shown = frame.Box();
    // One list for each shown row, the first belonging to shown.top; rows without spans stay empty
    // so that the later ones keep their place. Whether a pixel is taken depends on the parity of
    // its device coordinates and not on the rectangle's corner, so clipping or a partial redraw
    // meets the same dots.
    std::vector<std::vector<Span>> rows(static_cast<size_t>(shown.bottom - shown.top));
    for (int y = shown.top; y < shown.bottom; ++y)
        if (const auto* spans = frame.RowSpans(y))
            for (const Span& s : *spans)
                for (int x = s.left; x < s.right; ++x)
                    if (((x + y) & 1) == 0) rows[static_cast<size_t>(y - shown.top)].push_back({x, x + 1});
    PaintArea(*d.dc, d.target, Region::FromRows(shown.top, rows), 0, R2_NOT);
    return TRUE;
}

COLORREF WINAPI SetPixel(HDC handle, int x, int y, COLORREF colour)
{
    Drawing d = Begin(handle);
    // All bits set cannot be mistaken for a real result, since the colours returned below have an
    // empty top byte on a page or come from the surface. The same value reports a pixel outside
    // the drawable area.
    if (!d.ok) return static_cast<COLORREF>(-1);
    const POINT p = PixelToDevice(*d.dc, x, y);
    if (!DrawableRegion(*d.dc, d.target).Contains(p.x, p.y)) return static_cast<COLORREF>(-1);
    // A page has no pixels to set, so a square of one device unit is painted there, and the colour
    // asked for is returned without its top byte.
    if (d.target.page) {
        PaintArea(*d.dc, d.target, Region::FromRect(p.x, p.y, AddSat(p.x, 1), AddSat(p.y, 1)), colour, R2_COPYPEN);
        return colour & 0x00FFFFFF;
    }
    PixelBuffer& px = *d.target.pixels;
    // The colour is converted to the form the surface stores and back again, so the caller learns
    // what was really kept, which can differ from the request on a surface with fewer colours.
    const uint32_t raw = px.RawOf(colour);
    px.Set(p.x + d.target.origin.x, p.y + d.target.origin.y, raw);
    return px.ColourOf(raw);
}

BOOL WINAPI SetPixelV(HDC handle, int x, int y, COLORREF colour)
{
    return SetPixel(handle, x, y, colour) != static_cast<COLORREF>(-1);
}

COLORREF WINAPI GetPixel(HDC handle, int x, int y)
{
    Drawing d = Begin(handle);
    // A page cannot be read back, so a printer context gives CLR_INVALID, as does a point outside
    // the clipping.
    if (!d.ok || !d.target.pixels) return CLR_INVALID;
    const POINT p = PixelToDevice(*d.dc, x, y);
    if (!DrawableRegion(*d.dc, d.target).Contains(p.x, p.y)) return CLR_INVALID;
    const PixelBuffer& px = *d.target.pixels;
    return px.ColourOf(px.Get(p.x + d.target.origin.x, p.y + d.target.origin.y));
}

COLORREF WINAPI GetNearestColor(HDC handle, COLORREF colour)
{
    Drawing d = Begin(handle);
    if (!d.dc) return CLR_INVALID;
    // Without pixels there is no stored format to round to, so the colour is taken as exact. Only
    // a bad handle makes this call fail.
    if (!d.ok || !d.target.pixels) return colour & 0x00FFFFFF;
    return d.target.pixels->ColourOf(d.target.pixels->RawOf(colour));
}

// ---- Edges and frame controls -------------------------------------------

namespace {

// Both ends are included, hence the one added to the far side. What is painted is the box spanned
// by the two points, so this suits horizontal and vertical lines only; a slanted pair would fill a
// whole rectangle.
void Line(DcObject& dc, Target& t, int x0, int y0, int x1, int y1, COLORREF c)
{
    const RECT r{std::min(x0, x1), std::min(y0, y1), AddSat(std::max(x0, x1), 1), AddSat(std::max(y0, y1), 1)};
    PaintArea(dc, t, Region::FromRect(r.left, r.top, r.right, r.bottom), c, R2_COPYPEN);
}

// One ring of a 3-D edge: top and left in one colour, bottom and right in
// the other, the corners as the classic style shares them.
void EdgeRing(DcObject& dc, Target& t, const RECT& r, COLORREF topLeft, COLORREF bottomRight, UINT flags)
{
    if (r.right <= r.left || r.bottom <= r.top) return;
    // Bottom and right run the full length and so own the bottom left and top right corners; top
    // and left stop one pixel short of them. In a ring from 0 to 10 the bottom covers x 0 to 9 on
    // row 9, while the top covers x 0 to 8 on row 0.
    if (flags & BF_BOTTOM) Line(dc, t, r.left, r.bottom - 1, r.right - 1, r.bottom - 1, bottomRight);
    if (flags & BF_RIGHT) Line(dc, t, r.right - 1, r.top, r.right - 1, r.bottom - 1, bottomRight);
    if (flags & BF_TOP) Line(dc, t, r.left, r.top, r.right - 2, r.top, topLeft);
    if (flags & BF_LEFT) Line(dc, t, r.left, r.top, r.left, r.bottom - 2, topLeft);
}

} // namespace

BOOL WINAPI DrawEdge(HDC handle, LPRECT rect, UINT edge, UINT flags)
{
    if (!rect) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    Drawing d = Begin(handle);
    if (!d.ok) return FALSE;
    RECT r = RectToDevice(*d.dc, rect->left, rect->top, rect->right, rect->bottom);
    const COLORREF light = SystemColour(22), highlight = SystemColour(20), shadow = SystemColour(16),
                   dark = SystemColour(21), face = SystemColour(15), frame = SystemColour(6);
    // Moves in just the sides named in the flags. Called after a ring, it makes the next ring nest
    // inside it and leaves the middle fill with what remains; a side that was not asked for keeps
    // its full extent.
    auto shrink = [&](RECT& x) {
        if (flags & BF_LEFT) ++x.left;
        if (flags & BF_TOP) ++x.top;
        if (flags & BF_RIGHT) --x.right;
        if (flags & BF_BOTTOM) --x.bottom;
    };
    // The outer and inner halves of the edge style each stand for one ring. EDGE_RAISED has both:
    // light and dark outside, then highlight and shadow inside, so a box from 0 to 10 with four
    // sides is left with 2 to 8. BF_MONO draws a single ring even if both halves are set, and
    // takes precedence over BF_FLAT.
    const UINT outer = edge & BDR_OUTER, inner = edge & BDR_INNER;
    if (flags & BF_MONO) {
        if (outer || inner) {
            EdgeRing(*d.dc, d.target, r, frame, frame, flags);
            shrink(r);
        }
    } else if (flags & BF_FLAT) {
        if (outer) {
            EdgeRing(*d.dc, d.target, r, shadow, shadow, flags);
            shrink(r);
        }
        if (inner) {
            EdgeRing(*d.dc, d.target, r, face, face, flags);
            shrink(r);
        }
    } else {
        if (outer) {
            if (outer & BDR_RAISEDOUTER) EdgeRing(*d.dc, d.target, r, light, dark, flags);
            else EdgeRing(*d.dc, d.target, r, shadow, highlight, flags);
            shrink(r);
        }
        if (inner) {
            if (inner & BDR_RAISEDINNER) EdgeRing(*d.dc, d.target, r, highlight, shadow, flags);
            else EdgeRing(*d.dc, d.target, r, dark, light, flags);
            shrink(r);
        }
    }
    if (flags & BF_MIDDLE) PaintArea(*d.dc, d.target, Region::FromRect(r.left, r.top, r.right, r.bottom), face, R2_COPYPEN);
    if (flags & BF_ADJUST) {
        const int dl = r.left - std::min(rect->left, rect->right);
        const int dt = r.top - std::min(rect->top, rect->bottom);
        RECT out{rect->left + dl, rect->top + dt, rect->right, rect->bottom};
        const RECT full = RectToDevice(*d.dc, rect->left, rect->top, rect->right, rect->bottom);
        out.right = rect->right - (full.right - r.right);
        out.bottom = rect->bottom - (full.bottom - r.bottom);
        *rect = out;
    }
    return TRUE;
}

namespace {

void Glyph(DcObject& dc, Target& t, const std::vector<POINT>& polygon, COLORREF c)
{
    // The points are device coordinates and form one closed outline. WINDING fills it whichever
    // way round they are listed, so callers need not keep to a direction.
    const Region area = PolygonRegion({polygon}, WINDING, UnlimitedBox());
    PaintArea(dc, t, area, c, R2_COPYPEN);
}

void CheckMark(DcObject& dc, Target& t, const RECT& r, COLORREF c)
{
    // The tick of check boxes and menus: seven by seven pixels, centred.
    static const char* const kTick[7] = {"......X", ".....XX", "X...XXX", "XX.XXX.", "XXXXX..", ".XXX...", "..X...."};
    // Whole-number centring: in a box 13 wide the tick starts 3 pixels in. In a box narrower than
    // seven the offset is zero or negative and the tick reaches past the box, since it is not
    // scaled.
    const int x0 = r.left + (r.right - r.left - 7) / 2;
    const int y0 = r.top + (r.bottom - r.top - 7) / 2;
    std::vector<std::vector<Span>> rows(7);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x)
            if (kTick[y][x] == 'X') rows[static_cast<size_t>(y)].push_back({x0 + x, x0 + x + 1});
    PaintArea(dc, t, Region::FromRows(y0, rows), c, R2_COPYPEN);
}

// The glyph of a caption button in the n by n square at x0, y0: a cross,
// a bar, a window, or two windows one behind the other.
void CaptionGlyph(DcObject& dc, Target& t, UINT kind, int x0, int y0, int n, COLORREF c)
{
    // A window's outline, its top edge thick as a caption.
    auto frame = [](int left, int top, int size) {
        // The hole starts one pixel in from the left but two from the top, and ends one short of
        // the right and bottom. For size 9 it runs from 1 to 8 across and from 2 to 8 down.
        return Combine(Region::FromRect(left, top, left + size, top + size),
                       Region::FromRect(left + 1, top + 2, left + size - 1, top + size - 1), RGN_DIFF);
    };
    switch (kind) {
    case DFCS_CAPTIONCLOSE:
        // Each stroke of the cross is a slanted band two pixels wide, running from one corner to
        // the opposite one; the second mirrors the first.
        Glyph(dc, t, {{x0, y0}, {x0 + 2, y0}, {x0 + n, y0 + n}, {x0 + n - 2, y0 + n}}, c);
        Glyph(dc, t, {{x0 + n, y0}, {x0 + n - 2, y0}, {x0, y0 + n}, {x0 + 2, y0 + n}}, c);
        break;
    case DFCS_CAPTIONMIN: PaintArea(dc, t, Region::FromRect(x0, y0 + n - 2, x0 + n, y0 + n), c, R2_COPYPEN); break;
    case DFCS_CAPTIONRESTORE: {
        // Both windows are about two thirds of the square and are offset by the rest: n of 9 gives
        // size 6 and shift 3. The whole area of the front window is cut from the back one,
        // otherwise the back outline would show through the front window's hollow inside.
        const int size = std::max(3, n - n / 3), shift = n - size;
        const Region front = Region::FromRect(x0, y0 + shift, x0 + size, y0 + n);
        PaintArea(dc, t, Combine(frame(x0 + shift, y0, size), front, RGN_DIFF), c, R2_COPYPEN);
        PaintArea(dc, t, frame(x0, y0 + shift, size), c, R2_COPYPEN);
        break;
    }
    // Kinds without a case of their own, the maximise button among them, get a single window
    // filling the square.
    default: PaintArea(dc, t, frame(x0, y0, n), c, R2_COPYPEN); break;
    }
}

} // namespace

BOOL WINAPI DrawFrameControl(HDC handle, LPRECT rect, UINT type, UINT state)
{
    if (!rect) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    Drawing d = Begin(handle);
    if (!d.ok) return FALSE;
    const RECT r = RectToDevice(*d.dc, rect->left, rect->top, rect->right, rect->bottom);
    const COLORREF face = SystemColour(15), text = SystemColour(18), grey = SystemColour(17),
                   window = SystemColour(5);
    const COLORREF ink = (state & DFCS_INACTIVE) ? grey : text;
    // The edges are drawn with a copy, which DrawEdge shrinks to the space inside them. The
    // caller's rectangle changes only where DFCS_ADJUSTRECT asks for it. DrawEdge takes logical
    // coordinates and the handle, while the glyphs below are placed in device coordinates, so the
    // inner box is converted again after the edge.
    RECT inner = *rect;
    // A checked control is drawn pressed as well, which is how a push button that works as a
    // toggle shows that it is on.
    const bool pushed = (state & (DFCS_PUSHED | DFCS_CHECKED)) != 0;
    switch (type) {
    case DFC_BUTTON: {
        // The low byte of the state holds the kind of control; pushed, checked, inactive and the
        // like are flags above it, so it has to be masked before comparing.
        const UINT kind = state & 0xFF;
        if (kind == DFCS_BUTTONPUSH) {
            DrawEdge(handle, &inner, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
            if (state & DFCS_ADJUSTRECT) *rect = inner;
            return TRUE;
        }
        if (kind == DFCS_BUTTONRADIO) {
            const BrushObject* saved = nullptr;
            (void)saved;
            // The ring is the disc less a core two pixels smaller on each side. It is cut out as a
            // region, so the core is then painted once in its own colour.
            const Region disc = EllipseRegion(r.left, r.top, r.right, r.bottom, UnlimitedBox());
            const Region core = EllipseRegion(r.left + 2, r.top + 2, r.right - 2, r.bottom - 2, UnlimitedBox());
            PaintArea(*d.dc, d.target, Combine(disc, core, RGN_DIFF), SystemColour(16), R2_COPYPEN);
            PaintArea(*d.dc, d.target, core, (state & DFCS_PUSHED) ? face : window, R2_COPYPEN);
            if (state & DFCS_CHECKED) {
                // A quarter is taken off each side, leaving a dot of half the size: 8 pixels in a
                // button 16 wide.
                const int w = (r.right - r.left) / 4, h = (r.bottom - r.top) / 4;
                PaintArea(*d.dc, d.target, EllipseRegion(r.left + w, r.top + h, r.right - w, r.bottom - h, UnlimitedBox()), ink, R2_COPYPEN);
            }
            return TRUE;
        }
        // Check boxes (two- and three-state).
        DrawEdge(handle, &inner, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
        const RECT in = RectToDevice(*d.dc, inner.left, inner.top, inner.right, inner.bottom);
        // The third state shows a grey tick on the face colour, so that it differs from an
        // ordinary checked box, whose tick is in the ink colour on the window colour.
        const bool third = kind == DFCS_BUTTON3STATE && (state & DFCS_CHECKED);
        PaintArea(*d.dc, d.target, Region::FromRect(in.left, in.top, in.right, in.bottom),
                  (third || (state & (DFCS_PUSHED | DFCS_INACTIVE))) ? face : window, R2_COPYPEN);
        if (state & DFCS_CHECKED) CheckMark(*d.dc, d.target, in, third ? grey : ink);
        return TRUE;
    }
    case DFC_SCROLL:
    case DFC_CAPTION:
    case DFC_MENU: {
        // Menu marks and the size grip have no button around them. For those the inner box stays
        // equal to the given one, and the adjustment at the end changes nothing.
        if (type != DFC_MENU && (state & 0xFF) != DFCS_SCROLLSIZEGRIP) {
            DrawEdge(handle, &inner, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
        }
        const RECT in = RectToDevice(*d.dc, inner.left, inner.top, inner.right, inner.bottom);
        // A pressed button moves its glyph one pixel right and down, so that it appears to sink
        // with the face.
        const int cx = (in.left + in.right) / 2 + (pushed ? 1 : 0);
        const int cy = (in.top + in.bottom) / 2 + (pushed ? 1 : 0);
        // The arrow's half width is a quarter of the shorter side, at least 2 so that tiny buttons
        // still show something. A face of 12 by 12 gives 3: the up arrow's base is 2 * 3 + 1 = 7
        // wide at cy + 1, and its tip lies at cy - 2.
        const int s = std::max(2, std::min(in.right - in.left, in.bottom - in.top) / 4);
        const UINT kind = state & 0xFF;
        if (type == DFC_SCROLL) {
            switch (kind) {
            case DFCS_SCROLLUP: Glyph(*d.dc, d.target, {{cx - s, cy + s / 2}, {cx + s + 1, cy + s / 2}, {cx, cy - s / 2 - 1}}, ink); break;
            case DFCS_SCROLLDOWN:
            case DFCS_SCROLLCOMBOBOX: Glyph(*d.dc, d.target, {{cx - s, cy - s / 2}, {cx + s + 1, cy - s / 2}, {cx, cy + s / 2 + 1}}, ink); break;
            case DFCS_SCROLLLEFT: Glyph(*d.dc, d.target, {{cx + s / 2, cy - s}, {cx + s / 2, cy + s + 1}, {cx - s / 2 - 1, cy}}, ink); break;
            case DFCS_SCROLLRIGHT: Glyph(*d.dc, d.target, {{cx - s / 2, cy - s}, {cx - s / 2, cy + s + 1}, {cx + s / 2 + 1, cy}}, ink); break;
            case DFCS_SCROLLSIZEGRIP:
                // Three diagonal stripes across the bottom right corner, at distances 2, 6 and 10
                // from it. They are measured from the full rectangle, so the grip sits right in
                // the corner.
                for (int i = 0; i < 3; ++i) {
                    const int k = 4 * i + 2;
                    Glyph(*d.dc, d.target, {{r.right - k, r.bottom}, {r.right, r.bottom - k}, {r.right, r.bottom - k + 2}, {r.right - k + 2, r.bottom}}, SystemColour(16));
                }
                break;
            default: break;
            }
        } else if (type == DFC_CAPTION) {
            // Two thirds of the face, centred; a greyed glyph is embossed.
            const int n = std::max(3, std::min(in.right - in.left, in.bottom - in.top) * 2 / 3);
            const int x0 = in.left + (in.right - in.left - n) / 2 + (pushed ? 1 : 0);
            const int y0 = in.top + (in.bottom - in.top - n) / 2 + (pushed ? 1 : 0);
            // The highlight copy, one pixel right and down, must come first: the grey glyph then
            // covers all but its lower right rim, which gives the embossed look.
            if (state & DFCS_INACTIVE) CaptionGlyph(*d.dc, d.target, kind, x0 + 1, y0 + 1, n, SystemColour(20));
            CaptionGlyph(*d.dc, d.target, kind, x0, y0, n, ink);
        } else {
            // A check or a bullet is drawn when named; other menu kinds get the arrow pointing
            // right that marks a submenu.
            if (kind == DFCS_MENUCHECK) CheckMark(*d.dc, d.target, in, ink);
            else if (kind == DFCS_MENUBULLET) PaintArea(*d.dc, d.target, EllipseRegion(cx - s / 2, cy - s / 2, cx + s / 2 + 1, cy + s / 2 + 1, UnlimitedBox()), ink, R2_COPYPEN);
            else Glyph(*d.dc, d.target, {{cx - s / 2, cy - s}, {cx - s / 2, cy + s + 1}, {cx + s / 2 + 1, cy}}, ink);
        }
        if (state & DFCS_ADJUSTRECT) *rect = inner;
        return TRUE;
    }
    default: return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    }
}

// ---- Gradients ----------------------------------------------------------

BOOL WINAPI GradientFill(HDC handle, TRIVERTEX* vertices, ULONG vertexCount, PVOID mesh, ULONG meshCount, ULONG mode)
{
    if (!vertices || !mesh || mode > GRADIENT_FILL_TRIANGLE) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    Drawing d = Begin(handle);
    if (!d.ok) return FALSE;
    const Region drawable = DrawableRegion(*d.dc, d.target);
    // Vertex colours have 16 bits a channel, and the high byte is the 8-bit value: 0xFF00 becomes
    // 255. Doubles let the mixing below go through fractions and negative differences.
    auto channel = [](COLOR16 c) { return static_cast<double>(c >> 8); };
    for (ULONG m = 0; m < meshCount; ++m) {
        if (mode == GRADIENT_FILL_TRIANGLE) {
            const GRADIENT_TRIANGLE& tri = static_cast<const GRADIENT_TRIANGLE*>(mesh)[m];
            // Indices are checked as the mesh is walked, so a bad one stops the call with the
            // earlier elements already painted.
            if (tri.Vertex1 >= vertexCount || tri.Vertex2 >= vertexCount || tri.Vertex3 >= vertexCount)
                return FailWith(ERROR_INVALID_PARAMETER, FALSE);
            const TRIVERTEX* v[3] = {&vertices[tri.Vertex1], &vertices[tri.Vertex2], &vertices[tri.Vertex3]};
            POINT p[3];
            for (int i = 0; i < 3; ++i) p[i] = EdgeToDevice(*d.dc, v[i]->x, v[i]->y);
            // Cutting the triangle to the drawable area first keeps the loop over single pixels to
            // what can be seen, however large the triangle is.
            const Region area = Combine(PolygonRegion({{p[0], p[1], p[2]}}, WINDING, drawable.Box()), drawable, RGN_AND);
            // Twice the signed area of the triangle. It is zero when the corners lie on one line;
            // such a triangle is skipped, as it would make the weights divide by zero.
            const double den = static_cast<double>(p[1].y - p[2].y) * (p[0].x - p[2].x) + static_cast<double>(p[2].x - p[1].x) * (p[0].y - p[2].y);
            if (den == 0) continue;
            for (const Band& band : area.Bands())
                for (int y = band.top; y < band.bottom; ++y)
                    for (const Span& s : band.spans)
                        for (int x = s.left; x < s.right; ++x) {
                            const double px = x + 0.5, py = y + 0.5;
                            // The weight of each corner at the pixel's centre; the three add up to
                            // 1. In the triangle (0,0), (10,0), (0,10) the divisor is 100, and
                            // pixel (0,0), taken at (0.5, 0.5), gets 0.9, 0.05 and 0.05, so it is
                            // almost wholly the first corner's colour.
                            const double w0 = ((p[1].y - p[2].y) * (px - p[2].x) + (p[2].x - p[1].x) * (py - p[2].y)) / den;
                            const double w1 = ((p[2].y - p[0].y) * (px - p[2].x) + (p[0].x - p[2].x) * (py - p[2].y)) / den;
                            const double w2 = 1 - w0 - w1;
                            auto mix = [&](COLOR16 TRIVERTEX::*field) {
                                const double value = w0 * channel(v[0]->*field) + w1 * channel(v[1]->*field) + w2 * channel(v[2]->*field);
                                // A pixel centre lying slightly outside the triangle can have a
                                // negative weight, so the sum is held within 0 to 255 before it
                                // goes into a colour.
                                return static_cast<int>(std::clamp(value, 0.0, 255.0));
                            };
                            PaintArea(*d.dc, d.target, Region::FromRect(x, y, x + 1, y + 1),
                                      RGB(mix(&TRIVERTEX::Red), mix(&TRIVERTEX::Green), mix(&TRIVERTEX::Blue)), R2_COPYPEN);
                        }
            continue;
        }
        const GRADIENT_RECT& gr = static_cast<const GRADIENT_RECT*>(mesh)[m];
        if (gr.UpperLeft >= vertexCount || gr.LowerRight >= vertexCount) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
        const TRIVERTEX& a = vertices[gr.UpperLeft];
        const TRIVERTEX& b = vertices[gr.LowerRight];
        const RECT r = RectToDevice(*d.dc, a.x, a.y, b.x, b.y);
        const bool horizontal = mode == GRADIENT_FILL_RECT_H;
        // The colour runs over the whole box; only the part the context
        // can show is painted.
        const int from = horizontal ? r.left : r.top;
        const int to = horizontal ? r.right : r.bottom;
        const RECT visible = drawable.Box();
        const int shownFrom = std::max(from, static_cast<int>(horizontal ? visible.left : visible.top));
        const int shownTo = std::min(to, static_cast<int>(horizontal ? visible.right : visible.bottom));
        // Colours run from the first vertex at its edge to the second.
        const bool reversed = horizontal ? a.x > b.x : a.y > b.y;
        const TRIVERTEX& first = reversed ? b : a;
        const TRIVERTEX& last = reversed ? a : b;
        const double span = static_cast<double>(to) - from;
        for (int i = shownFrom; i < shownTo; ++i) {
            // Measured from the true edge of the box and not from the first visible strip, so
            // clipping does not shift the colours. Over 4 pixels t is 0, 0.25, 0.5 and 0.75, and
            // from 0 to 255 a channel takes 0, 63, 127 and 191: the last vertex's colour is
            // approached but not reached. A box one pixel wide takes the first colour.
            const double t = span > 1 ? (static_cast<double>(i) - from) / span : 0;
            auto mix = [&](COLOR16 c0, COLOR16 c1) { return static_cast<int>(channel(c0) + (channel(c1) - channel(c0)) * t); };
            const COLORREF c = RGB(mix(first.Red, last.Red), mix(first.Green, last.Green), mix(first.Blue, last.Blue));
            const Region strip = horizontal ? Region::FromRect(i, r.top, AddSat(i, 1), r.bottom) : Region::FromRect(r.left, i, r.right, AddSat(i, 1));
            PaintArea(*d.dc, d.target, strip, c, R2_COPYPEN);
        }
    }
    return TRUE;
}

BOOL WINAPI LineDDA(int xStart, int yStart, int xEnd, int yEnd, LINEDDAPROC proc, LPARAM data)
{
    if (!proc) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    // Bresenham in 64 bits, so that lines between extreme coordinates
    // neither overflow nor step wrongly.
    int64_t x = xStart, y = yStart;
    const int64_t dx = std::abs(static_cast<int64_t>(xEnd) - xStart);
    const int64_t dy = -std::abs(static_cast<int64_t>(yEnd) - yStart);
    const int sx = xStart < xEnd ? 1 : -1, sy = yStart < yEnd ? 1 : -1;
    // The error term combines both distances, with dy held negative. From (0,0) to (3,1) it starts
    // at 3 - 1 = 2, and the callback gets (0,0), (1,0) and (2,1).
    int64_t err = dx + dy;
    // The end point is not reported, so lines joined end to start do not visit the shared point
    // twice, and a line whose ends coincide makes no call.
    while (x != xEnd || y != yEnd) {
        proc(static_cast<int>(x), static_cast<int>(y), data);
        // Both tests must use the error from before this step. If the first changed the value that
        // the second reads, diagonal steps would be chosen wrongly.
        const int64_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    return TRUE;
}
