// The flat calls of graphics objects, pens, brushes and paths. A graphics
// object keeps its state (transform, clip, smoothing, saved states) and
// hands every drawing call to its backend with that state.
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "platform/gdiplus.h"
#include "platform/gdiplus/backend.h"
#include "platform/gdiplus/objects.h"
#include "platform/gdiplus/session.h"

using namespace Gdiplus;
using qvplatform::gdiplus::BrushData;
using qvplatform::gdiplus::DrawState;
using qvplatform::gdiplus::GraphicsBackend;
using qvplatform::gdiplus::PathData;
using qvplatform::gdiplus::PenData;
using qvplatform::gdiplus::Usable;


namespace {

// Checks arguments, keeps the state of graphics objects, pens, brushes and paths, and turns
// drawing calls into a PathData for the backend to fill or stroke. Calls that alter the drawing
// state end in Changed, which passes the new state on. Lines, polygons, ellipses and rectangles
// are built in a Shape and then go through StrokeShape or FillShape, where the graphics object and
// the pen or brush are checked; a GpPath goes there directly. GdipGetDC marks the object as lent,
// and GdipReleaseDC refuses an object that is not.
bool Finite(double v) { return std::isfinite(v); }

// Pixels per unit of the page at the screen's 96 dots per inch.
bool PageScale(Unit unit, double& scale)
{
    // The factors come from units per inch: 72 points, 300 document units or 25.4 millimetres make
    // 96 pixels, so a point is 1.333 pixels. UnitDisplay has a scale here, but both callers refuse
    // it themselves.
    switch (unit) {
    case UnitWorld:
    case UnitDisplay:
    case UnitPixel: scale = 1.0; return true;
    case UnitPoint: scale = 96.0 / 72.0; return true;
    case UnitInch: scale = 96.0; return true;
    case UnitDocument: scale = 96.0 / 300.0; return true;
    case UnitMillimeter: scale = 96.0 / 25.4; return true;
    }
    // A value outside the enumeration leaves scale as it was, and the callers answer
    // InvalidParameter.
    return false;
}

// Setters return through here once the new values are stored, so the backend sees a complete
// state. The pointer is used unchecked: call Usable first.
Status Changed(GpGraphics* g)
{
    g->backend->StateChanged(g->state);
    return Ok;
}

// The graphics object is checked before the brush, so its status is the one reported when both are
// wrong. A path built for a null object is dropped here without reaching a backend.
Status FillShape(GpGraphics* g, GpBrush* brush, const PathData& path)
{
    if (Status s = Usable(g); s != Ok) return s;
    if (!brush) return InvalidParameter;
    return g->backend->Fill(g->state, path, brush->data);
}

// Keeps the same order of checks as FillShape. The pen's width goes on in the pen's own unit;
// nothing is converted here.
Status StrokeShape(GpGraphics* g, GpPen* pen, const PathData& path)
{
    if (Status s = Usable(g); s != Ok) return s;
    if (!pen) return InvalidParameter;
    return g->backend->Stroke(g->state, path, pen->data);
}

// The count must already be checked, since a negative one would become a huge size in the cast.
// Whole numbers up to 16777216 stay exact as REAL; larger ones may be rounded.
std::vector<PointF> ToFloat(const Point* points, INT count)
{
    std::vector<PointF> out;
    out.reserve(static_cast<size_t>(count));
    for (INT i = 0; i < count; ++i) out.emplace_back(static_cast<REAL>(points[i].X), static_cast<REAL>(points[i].Y));
    return out;
}

// The graphics object's shape path emptied for a call to build on; a call
// without a usable object builds on its own (and is refused after).
class Shape {
public:
    // With a graphics object the path is g->shape, shared by successive drawing calls, so two
    // Shapes on one object at the same time would overwrite each other. With a null pointer it is
    // own_, which lets the drawing calls build first and leave the check to StrokeShape or
    // FillShape.
    explicit Shape(GpGraphics* g, FillMode mode = FillModeAlternate) : path_(g ? g->shape : own_)
    {
        // The shared path still holds the previous drawing, so its contents, its open figure and
        // its fill mode must all be reset before anything is added.
        path_.ops.clear();
        path_.points.clear();
        path_.figureOpen = false;
        path_.fillMode = mode;
    }
    PathData& operator*() { return path_; }
    PathData* operator->() { return &path_; }

private:
    PathData own_;
    // A Shape must not be copied: the copy's reference would still lead to the path of the first
    // one.
    PathData& path_;
};

// The corners run from (x, y) along the width, then the height: x 10, y 20, w 30, h 40 gives
// (10,20), (40,20), (40,60), (10,60). A negative size is not refused; the corners then lie on the
// other side of (x, y).
void AddRectangle(PathData& path, REAL x, REAL y, REAL w, REAL h)
{
    const PointF corners[4] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    path.AddPolygon(corners, 4);
}

// Builds one new figure straight from the integer points, without the temporary vector ToFloat
// would need. The callers have checked that points is set and count is at least 2.
void AddPoints(PathData& path, const Point* points, INT count, bool closed)
{
    // The extra place leaves room for an entry that closing the figure may add.
    path.points.reserve(static_cast<size_t>(count) + 1);
    path.ops.reserve(static_cast<size_t>(count) + 1);
    path.figureOpen = false;
    for (INT i = 0; i < count; ++i) {
        const PointF p(static_cast<REAL>(points[i].X), static_cast<REAL>(points[i].Y));
        if (i == 0) path.MoveTo(p);
        else path.LineTo(p);
    }
    if (closed) path.Close();
}

// Refuses NaN and infinity before they reach the geometry. The line calls use it too, passing two
// end points instead of a position and a size.
bool FiniteBox(REAL x, REAL y, REAL w, REAL h) { return Finite(x) && Finite(y) && Finite(w) && Finite(h); }

} // namespace

// ---- Graphics ---------------------------------------------------------

Status WINAPI GdipCreateFromHDC(HDC dc, GpGraphics** graphics)
{
    if (!qvplatform::gdiplus::SessionOpen()) return GdiplusNotInitialized;
    if (!graphics) return InvalidParameter;
    *graphics = nullptr;
    // The result was cleared just before, so from here on a failed call leaves the caller with a
    // null pointer.
    if (!dc) return InvalidParameter;
    std::unique_ptr<GraphicsBackend> backend = qvplatform::gdiplus::MakeDcBackend(dc);
    if (!backend) return OutOfMemory;
    // The object stays in a unique_ptr until it is handed over; the caller then owns it and ends
    // it with GdipDeleteGraphics.
    auto g = std::make_unique<GpGraphics>();
    g->backend = std::move(backend);
    // Rotation and translation multiply onto the matrix already there, so it has to start as the
    // identity.
    cairo_matrix_init_identity(&g->state.world);
    *graphics = g.release();
    return Ok;
}

// Neither an open session nor a returned DC is asked for, so an object can still be freed after
// the session has closed.
Status WINAPI GdipDeleteGraphics(GpGraphics* graphics)
{
    if (!graphics) return InvalidParameter;
    delete graphics;
    return Ok;
}

Status WINAPI GdipGetDC(GpGraphics* graphics, HDC* dc)
{
    if (Status s = Usable(graphics); s != Ok) return s;
    if (!dc) return InvalidParameter;
    const Status s = graphics->backend->LendDc(*dc);
    // Marked after the backend has agreed, so a failed loan needs no release.
    if (s == Ok) graphics->lent = true;
    return s;
}

// Makes its own checks instead of calling Usable, and requires the lent mark, so a second release
// of the same DC is refused. If the backend does not take the DC back, the mark stays and the
// caller can try again.
Status WINAPI GdipReleaseDC(GpGraphics* graphics, HDC dc)
{
    if (!qvplatform::gdiplus::SessionOpen()) return GdiplusNotInitialized;
    if (!graphics || !dc) return InvalidParameter;
    if (!graphics->lent) return InvalidParameter;
    const Status s = graphics->backend->ReturnDc(dc);
    if (s == Ok) graphics->lent = false;
    return s;
}

Status WINAPI GdipSetPageUnit(GpGraphics* graphics, Unit unit)
{
    if (Status s = Usable(graphics); s != Ok) return s;
    double scale = 1.0;
    // PageScale runs first because it also fills in scale; UnitDisplay passes it and has to be
    // refused separately.
    if (!PageScale(unit, scale) || unit == UnitDisplay) return InvalidParameter;
    graphics->state.unit = unit;
    // The unit is kept for GdipGetPageUnit and the factor for the arithmetic, so the two must
    // change together. UnitInch, for example, stores 96.
    graphics->state.pageScale = scale;
    return Changed(graphics);
}

Status WINAPI GdipGetPageUnit(GpGraphics* graphics, Unit* unit)
{
    if (Status s = Usable(graphics); s != Ok) return s;
    if (!unit) return InvalidParameter;
    *unit = graphics->state.unit;
    return Ok;
}

Status WINAPI GdipSetSmoothingMode(GpGraphics* graphics, SmoothingMode mode)
{
    if (Status s = Usable(graphics); s != Ok) return s;
    // Both ends of the range are accepted, and the mode is stored as given for the backend to act
    // on.
    if (mode < SmoothingModeDefault || mode > SmoothingModeAntiAlias) return InvalidParameter;
    graphics->state.smoothing = mode;
    return Changed(graphics);
}

Status WINAPI GdipGetSmoothingMode(GpGraphics* graphics, SmoothingMode* mode)
{
    if (Status s = Usable(graphics); s != Ok) return s;
    if (!mode) return InvalidParameter;
    *mode = graphics->state.smoothing;
    return Ok;
}

Status WINAPI GdipSaveGraphics(GpGraphics* graphics, GraphicsState* state)
{
    if (Status s = Usable(graphics); s != Ok) return s;
    if (!state) return InvalidParameter;
    *state = graphics->nextState++;
    // Stores a copy of the state under a number taken from a rising counter. Entries therefore
    // stand in order of age, which GdipRestoreGraphics relies on. The current state does not
    // change, so the backend is not told.
    graphics->saved.emplace_back(*state, graphics->state);
    return Ok;
}

Status WINAPI GdipRestoreGraphics(GpGraphics* graphics, GraphicsState state)
{
    if (Status s = Usable(graphics); s != Ok) return s;
    // Restoring a state also drops every state saved after it; an unknown
    // state changes nothing.
    for (size_t i = graphics->saved.size(); i-- > 0;) {
        // The search runs from the newest entry back. With 5, 6 and 7 saved, restoring 6 stops at
        // index 1 and cuts the list to one entry, leaving 5; number 6 cannot be restored a second
        // time.
        if (graphics->saved[i].first != state) continue;
        // The copy must come before the resize, which destroys this entry.
        graphics->state = graphics->saved[i].second;
        graphics->saved.resize(i);
        return Changed(graphics);
    }
    // Reached for an unknown number, including one already restored. The caller still gets Ok, and
    // the backend is not told.
    return Ok;
}

Status WINAPI GdipRotateWorldTransform(GpGraphics* graphics, REAL angle, MatrixOrder order)
{
    if (Status s = Usable(graphics); s != Ok) return s;
    if (!Finite(angle) || (order != MatrixOrderPrepend && order != MatrixOrderAppend)) return InvalidParameter;
    cairo_matrix_t rotation;
    // The angle is in degrees and cairo wants radians: 90 becomes pi / 2. With a world that shifts
    // by (10, 0), prepending this turn takes (1, 0) to (10, 1), while appending it gives (0, 11).
    cairo_matrix_init_rotate(&rotation, angle * M_PI / 180.0);
    cairo_matrix_t& world = graphics->state.world;
    // cairo_matrix_multiply(r, a, b) applies a first, then b.
    if (order == MatrixOrderPrepend)
        cairo_matrix_multiply(&world, &rotation, &world);
    else
        cairo_matrix_multiply(&world, &world, &rotation);
    return Changed(graphics);
}

Status WINAPI GdipTranslateWorldTransform(GpGraphics* graphics, REAL dx, REAL dy, MatrixOrder order)
{
    if (Status s = Usable(graphics); s != Ok) return s;
    if (!Finite(dx) || !Finite(dy) || (order != MatrixOrderPrepend && order != MatrixOrderAppend)) return InvalidParameter;
    cairo_matrix_t shift;
    // The order matters once the world is turned: under a 90 degree rotation a prepended shift of
    // (10, 0) moves the origin to (0, 10), an appended one to (10, 0). The page scale is kept
    // apart and does not enter the matrix.
    cairo_matrix_init_translate(&shift, dx, dy);
    cairo_matrix_t& world = graphics->state.world;
    if (order == MatrixOrderPrepend)
        cairo_matrix_multiply(&world, &shift, &world);
    else
        cairo_matrix_multiply(&world, &world, &shift);
    return Changed(graphics);
}

// Affects the world matrix alone; the page unit and the clip stay as they are.
Status WINAPI GdipResetWorldTransform(GpGraphics* graphics)
{
    if (Status s = Usable(graphics); s != Ok) return s;
    cairo_matrix_init_identity(&graphics->state.world);
    return Changed(graphics);
}

Status WINAPI GdipSetClipRect(GpGraphics* graphics, REAL x, REAL y, REAL width, REAL height, CombineMode mode)
{
    if (Status s = Usable(graphics); s != Ok) return s;
    if (!FiniteBox(x, y, width, height) || (mode != CombineModeReplace && mode != CombineModeIntersect))
        return InvalidParameter;
    // The clip is kept in device coordinates: later transforms do not move it.
    std::vector<PointF> polygon;
    const double xs[4] = {x, x + width, x + width, x};
    const double ys[4] = {y, y, y + height, y + height};
    DrawState& st = graphics->state;
    // The four corners are transformed singly because a rotated rectangle no longer has upright
    // sides. The world matrix comes first and the page scale second, so shifts in the matrix count
    // in page units. In inches with an identity world, x 1, y 1, width 2, height 1 becomes (96,96)
    // to (288,192).
    for (int i = 0; i < 4; ++i) {
        double px = xs[i], py = ys[i];
        cairo_matrix_transform_point(&st.world, &px, &py);
        polygon.emplace_back(static_cast<REAL>(px * st.pageScale), static_cast<REAL>(py * st.pageScale));
    }
    // Replace drops the earlier polygons, while Intersect keeps them and adds one more to the
    // list.
    if (mode == CombineModeReplace) st.clip.clear();
    st.clip.push_back(std::move(polygon));
    return Changed(graphics);
}

// States saved earlier hold their own polygons, so restoring one brings its clip back.
Status WINAPI GdipResetClip(GpGraphics* graphics)
{
    if (Status s = Usable(graphics); s != Ok) return s;
    graphics->state.clip.clear();
    return Changed(graphics);
}

// ---- Pens and brushes -------------------------------------------------

Status WINAPI GdipCreatePen1(ARGB colour, REAL width, Unit unit, GpPen** pen)
{
    if (!qvplatform::gdiplus::SessionOpen()) return GdiplusNotInitialized;
    double scale = 1.0;
    // PageScale serves here just to refuse unknown units; its factor is not used, and the width is
    // stored unconverted beside its unit. A width of 0 is accepted.
    if (!pen || !Finite(width) || width < 0 || !PageScale(unit, scale) || unit == UnitDisplay) return InvalidParameter;
    auto made = new (std::nothrow) GpPen;
    if (!made) return OutOfMemory;
    made->data.colour = colour;
    made->data.width = width;
    made->data.unit = unit;
    *pen = made;
    return Ok;
}

Status WINAPI GdipDeletePen(GpPen* pen)
{
    if (!pen) return InvalidParameter;
    delete pen;
    return Ok;
}

Status WINAPI GdipSetPenDashStyle(GpPen* pen, DashStyle style)
{
    if (!qvplatform::gdiplus::SessionOpen()) return GdiplusNotInitialized;
    // Styles beyond DashStyleDashDotDot, such as a custom pattern, are refused. A change shows
    // from the next stroke on, because StrokeShape passes the pen's current data.
    if (!pen || style < DashStyleSolid || style > DashStyleDashDotDot) return InvalidParameter;
    pen->data.dash = style;
    return Ok;
}

Status WINAPI GdipSetPenLineJoin(GpPen* pen, LineJoin join)
{
    if (!qvplatform::gdiplus::SessionOpen()) return GdiplusNotInitialized;
    if (!pen || join < LineJoinMiter || join > LineJoinMiterClipped) return InvalidParameter;
    pen->data.join = join;
    return Ok;
}

Status WINAPI GdipCreateSolidFill(ARGB colour, GpSolidFill** brush)
{
    if (!qvplatform::gdiplus::SessionOpen()) return GdiplusNotInitialized;
    if (!brush) return InvalidParameter;
    auto made = new (std::nothrow) GpBrush;
    if (!made) return OutOfMemory;
    // The kind is left at its default; GdipCreateLineBrushFromRect is the call that sets another
    // one.
    made->data.colour = colour;
    *brush = made;
    return Ok;
}

Status WINAPI GdipCreateLineBrushFromRect(const RectF* rect, ARGB colour1, ARGB colour2, LinearGradientMode mode,
                                          WrapMode wrap, GpLineGradient** brush)
{
    if (!qvplatform::gdiplus::SessionOpen()) return GdiplusNotInitialized;
    if (!rect || !brush || !FiniteBox(rect->X, rect->Y, rect->Width, rect->Height)) return InvalidParameter;
    // A gradient needs a distance to run over, so empty and negative rectangles are refused.
    if (rect->Width <= 0 || rect->Height <= 0) return InvalidParameter;
    if (mode < LinearGradientModeHorizontal || mode > LinearGradientModeBackwardDiagonal) return InvalidParameter;
    if (wrap < WrapModeTile || wrap > WrapModeTileFlipXY) return InvalidParameter;
    auto made = new (std::nothrow) GpBrush;
    if (!made) return OutOfMemory;
    made->data.kind = BrushData::Kind::LinearGradient;
    made->data.colour = colour1;
    made->data.colour2 = colour2;
    // The rectangle's values are taken over, so the caller need not keep it.
    made->data.rect = *rect;
    made->data.mode = mode;
    made->data.wrap = wrap;
    *brush = made;
    return Ok;
}

// Solid and gradient brushes are both made as GpBrush, so this one call frees either.
Status WINAPI GdipDeleteBrush(GpBrush* brush)
{
    if (!brush) return InvalidParameter;
    delete brush;
    return Ok;
}

// ---- Paths ------------------------------------------------------------

Status WINAPI GdipCreatePath(FillMode mode, GpPath** path)
{
    if (!qvplatform::gdiplus::SessionOpen()) return GdiplusNotInitialized;
    if (!path || (mode != FillModeAlternate && mode != FillModeWinding)) return InvalidParameter;
    auto made = new (std::nothrow) GpPath;
    if (!made) return OutOfMemory;
    made->data.fillMode = mode;
    *path = made;
    return Ok;
}

Status WINAPI GdipDeletePath(GpPath* path)
{
    if (!path) return InvalidParameter;
    delete path;
    return Ok;
}

Status WINAPI GdipAddPathLine(GpPath* path, REAL x1, REAL y1, REAL x2, REAL y2)
{
    if (!qvplatform::gdiplus::SessionOpen()) return GdiplusNotInitialized;
    if (!path || !FiniteBox(x1, y1, x2, y2)) return InvalidParameter;
    // The first point is added with LineTo too, so that a line added to an open figure continues
    // it instead of beginning another.
    path->data.LineTo({x1, y1});
    path->data.LineTo({x2, y2});
    return Ok;
}

Status WINAPI GdipAddPathBeziersI(GpPath* path, const Point* points, INT count)
{
    if (!qvplatform::gdiplus::SessionOpen()) return GdiplusNotInitialized;
    // A start point and three more for each curve.
    if (!path || !points || count < 4 || (count - 1) % 3 != 0) return InvalidParameter;
    const std::vector<PointF> p = ToFloat(points, count);
    path->data.LineTo(p[0]);
    // Each step takes two control points and an end point, and the previous end is the next start.
    // Seven points give curves from 1, 2, 3 and from 4, 5, 6; five or six points were refused
    // above.
    for (size_t i = 1; i + 2 < p.size(); i += 3) path->data.CurveTo(p[i], p[i + 1], p[i + 2]);
    return Ok;
}

Status WINAPI GdipAddPathPolygonI(GpPath* path, const Point* points, INT count)
{
    if (!qvplatform::gdiplus::SessionOpen()) return GdiplusNotInitialized;
    if (!path || !points || count < 3) return InvalidParameter;
    const std::vector<PointF> p = ToFloat(points, count);
    path->data.AddPolygon(p.data(), p.size());
    return Ok;
}

Status WINAPI GdipAddPathEllipse(GpPath* path, REAL x, REAL y, REAL width, REAL height)
{
    if (!qvplatform::gdiplus::SessionOpen()) return GdiplusNotInitialized;
    if (!path || !FiniteBox(x, y, width, height)) return InvalidParameter;
    path->data.AddEllipse(x, y, width, height);
    return Ok;
}

Status WINAPI GdipClosePathFigure(GpPath* path)
{
    if (!qvplatform::gdiplus::SessionOpen()) return GdiplusNotInitialized;
    if (!path) return InvalidParameter;
    path->data.Close();
    return Ok;
}

Status WINAPI GdipStartPathFigure(GpPath* path)
{
    if (!qvplatform::gdiplus::SessionOpen()) return GdiplusNotInitialized;
    if (!path) return InvalidParameter;
    // Nothing is added to the path: the figure so far stays unclosed, and what is added next
    // begins a new one.
    path->data.figureOpen = false;
    return Ok;
}

// ---- Drawing ----------------------------------------------------------

Status WINAPI GdipDrawLine(GpGraphics* graphics, GpPen* pen, REAL x1, REAL y1, REAL x2, REAL y2)
{
    // The coordinates are checked before the session and the graphics object, so bad ones give
    // InvalidParameter in any case. The other drawing calls check their geometry first in the same
    // way.
    if (!FiniteBox(x1, y1, x2, y2)) return InvalidParameter;
    Shape path(graphics);
    path->MoveTo({x1, y1});
    path->LineTo({x2, y2});
    return StrokeShape(graphics, pen, *path);
}

Status WINAPI GdipDrawLinesI(GpGraphics* graphics, GpPen* pen, const Point* points, INT count)
{
    if (!points || count < 2) return InvalidParameter;
    Shape path(graphics);
    AddPoints(*path, points, count, false);
    return StrokeShape(graphics, pen, *path);
}

Status WINAPI GdipDrawPolygonI(GpGraphics* graphics, GpPen* pen, const Point* points, INT count)
{
    // Two points are enough for an outline, which runs there and back; filling asks for three.
    if (!points || count < 2) return InvalidParameter;
    Shape path(graphics);
    AddPoints(*path, points, count, true);
    return StrokeShape(graphics, pen, *path);
}

Status WINAPI GdipFillPolygonI(GpGraphics* graphics, GpBrush* brush, const Point* points, INT count, FillMode mode)
{
    if (!points || count < 3 || (mode != FillModeAlternate && mode != FillModeWinding)) return InvalidParameter;
    // The mode decides what happens where the outline crosses itself: the middle of a five-pointed
    // star drawn in one stroke stays empty with alternate and is filled with winding.
    Shape path(graphics, mode);
    AddPoints(*path, points, count, true);
    return FillShape(graphics, brush, *path);
}

Status WINAPI GdipDrawEllipse(GpGraphics* graphics, GpPen* pen, REAL x, REAL y, REAL width, REAL height)
{
    if (!FiniteBox(x, y, width, height)) return InvalidParameter;
    Shape path(graphics);
    path->AddEllipse(x, y, width, height);
    return StrokeShape(graphics, pen, *path);
}

Status WINAPI GdipFillEllipse(GpGraphics* graphics, GpBrush* brush, REAL x, REAL y, REAL width, REAL height)
{
    if (!FiniteBox(x, y, width, height)) return InvalidParameter;
    // The default fill mode will do, as an ellipse does not cross itself.
    Shape path(graphics);
    path->AddEllipse(x, y, width, height);
    return FillShape(graphics, brush, *path);
}

Status WINAPI GdipDrawRectangle(GpGraphics* graphics, GpPen* pen, REAL x, REAL y, REAL width, REAL height)
{
    if (!FiniteBox(x, y, width, height)) return InvalidParameter;
    Shape path(graphics);
    AddRectangle(*path, x, y, width, height);
    return StrokeShape(graphics, pen, *path);
}

Status WINAPI GdipFillRectangle(GpGraphics* graphics, GpBrush* brush, REAL x, REAL y, REAL width, REAL height)
{
    if (!FiniteBox(x, y, width, height)) return InvalidParameter;
    Shape path(graphics);
    AddRectangle(*path, x, y, width, height);
    return FillShape(graphics, brush, *path);
}

Status WINAPI GdipDrawPath(GpGraphics* graphics, GpPen* pen, GpPath* path)
{
    if (!path) return InvalidParameter;
    // The path object's own data is passed on without a Shape, so it is left as it was and can be
    // drawn again.
    return StrokeShape(graphics, pen, path->data);
}

Status WINAPI GdipFillPath(GpGraphics* graphics, GpBrush* brush, GpPath* path)
{
    if (!path) return InvalidParameter;
    // The fill mode is the one given to GdipCreatePath.
    return FillShape(graphics, brush, path->data);
}
