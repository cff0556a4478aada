// Recording metafiles from a graphics object. Each drawing call writes the
// state it is drawn under (only what changed since the last call), the
// objects it uses and its drawing record, all in one comment; then, for
// readers of plain records, the same drawing as GDI calls on the metafile
// context, bracketed by a saved state so that they leave the context as
// the caller set it. Records are written field by field, little-endian.
#include "platform/gdiplus/metafile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/gdiplus/objects.h"
#include "platform/gdiplus/session.h"
#include "platform/metafile.h"

using namespace Gdiplus;

namespace qvplatform::gdiplus {
namespace {

// The version of the records: the metafile signature and graphics version 2.
constexpr uint32_t kPlusVersion = 0xDBC01002u;
constexpr uint16_t kColourInPlace = 0x8000; // a brush field holding a colour, not an object
// The low values give a point's role in its figure, and the close bit is or-ed onto the last
// point's type, so a closed line end is 0x81.
constexpr uint8_t kPointStart = 0, kPointLine = 1, kPointBezier = 3, kPointClose = 0x80;
constexpr uint32_t kStringNoWrap = 0x1000, kStringNoClip = 0x4000;
// Fallback coordinates stay well inside 32 bits, as the GDI's saturate.
constexpr double kCoordinateLimit = 4194304.0;

// Shifts the value out low byte first, so the bytes do not depend on the machine's own order:
// 0x11223344 is written as 44 33 22 11.
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Copies the float's bit pattern instead of converting its value: 1.0f becomes 0x3F800000, written
// as 00 00 80 3F.
void PutFloat(std::vector<uint8_t>& out, float f)
{
    uint32_t v;
    std::memcpy(&v, &f, 4);
    Put32(out, v);
}
// Writes UTF-16 units low byte first, then zeros up to the next multiple of four. The padding
// counts from the start of the buffer, so the text need not start at any particular place, and an
// odd number of units gains two bytes. The unit count has to be written before the text, since the
// padding looks like null characters.
void PutText(std::vector<uint8_t>& out, const std::u16string& text)
{
    for (char16_t c : text) {
        out.push_back(static_cast<uint8_t>(c));
        out.push_back(static_cast<uint8_t>(c >> 8));
    }
    while (out.size() % 4) out.push_back(0);
}
// Narrows to what a record can hold. NaN and infinities become 0, and large values are clamped
// just below the float maximum of about 3.4e38, because converting a double beyond a float's range
// is undefined.
float Float(double v)
{
    if (!std::isfinite(v)) return 0.0f;
    return static_cast<float>(std::clamp(v, -3.0e38, 3.0e38));
}

bool Smooth(SmoothingMode mode) { return mode == SmoothingModeHighQuality || mode == SmoothingModeAntiAlias; }

// Exact comparison is intended: a tiny difference costs one more transform record, whereas a
// tolerance would leave readers with a matrix slightly different from the caller's.
bool SameMatrix(const cairo_matrix_t& a, const cairo_matrix_t& b)
{
    return a.xx == b.xx && a.yx == b.yx && a.xy == b.xy && a.yy == b.yy && a.x0 == b.x0 && a.y0 == b.y0;
}

// Compares corner by corner in order, so the same area listed from another starting corner counts
// as a change and the clip is written again.
bool SameClip(const std::vector<std::vector<PointF>>& a, const std::vector<std::vector<PointF>>& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].size() != b[i].size()) return false;
        for (size_t j = 0; j < a[i].size(); ++j)
            if (a[i][j].X != b[i][j].X || a[i][j].Y != b[i][j].Y) return false;
    }
    return true;
}

// An axis-aligned rectangle as four corners, in the order the shapes give them.
bool AsRectangle(const std::vector<PointF>& p, RectF& rect)
{
    // The first edge must be the horizontal one. (0,0) (10,0) (10,5) (0,5) gives the rectangle
    // 0,0,10,5, while the same corners starting down the left side are refused. A rectangle with
    // its first corner repeated as a fifth point is refused too.
    if (p.size() != 4) return false;
    const bool across = p[0].Y == p[1].Y && p[1].X == p[2].X && p[2].Y == p[3].Y && p[3].X == p[0].X;
    if (!across) return false;
    // Width and height keep the sign of the direction the corners run in, so they are negative
    // when the corners start at the right or the bottom. Code that needs ordered edges has to take
    // the minimum and maximum itself, as ClipTo does.
    rect = RectF(p[0].X, p[0].Y, p[1].X - p[0].X, p[2].Y - p[1].Y);
    return true;
}

// The single figure of a path made of lines only; `closed` when it ends closed.
bool SingleLineFigure(const PathData& path, bool& closed)
{
    // Accepts one Move, then lines, then at most one Close as the very last step. A curve, a
    // second Move or anything after the Close refuses the path. `closed` means something only when
    // the result is true.
    if (path.ops.empty() || path.ops[0] != PathOp::Move) return false;
    closed = false;
    for (size_t i = 1; i < path.ops.size(); ++i) {
        if (path.ops[i] == PathOp::Line && !closed) continue;
        if (path.ops[i] == PathOp::Close && !closed && i + 1 == path.ops.size()) {
            closed = true;
            continue;
        }
        return false;
    }
    // A lone Move is no figure to draw, so at least two points are required.
    return path.points.size() >= 2;
}

// One run of connected device points. `closed` makes GdiStroke draw it as a polygon; GdiFill
// ignores it, since filling joins the last point to the first in any case.
struct Figure {
    std::vector<POINT> points;
    bool closed = false;
};

// The world transform applies first and the page scale after it, so the scale also stretches the
// translation: a world offset of 10 with a page scale of 2 moves the origin to device unit 20.
cairo_matrix_t DeviceMatrix(const DrawState& state)
{
    cairo_matrix_t page;
    cairo_matrix_init_scale(&page, state.pageScale, state.pageScale);
    cairo_matrix_t m;
    cairo_matrix_multiply(&m, &state.world, &page);
    return m;
}

POINT Device(const cairo_matrix_t& m, double x, double y)
{
    cairo_matrix_transform_point(&m, &x, &y);
    // The clamp comes before the rounding because a LONG holds 32 bits and a wild transform can
    // exceed them. NaN must be replaced before the clamp, which would let it through.
    auto to = [](double v) { return static_cast<LONG>(std::lround(std::clamp(std::isfinite(v) ? v : 0.0, -kCoordinateLimit, kCoordinateLimit))); };
    return {to(x), to(y)};
}

// The path in device units, curves flattened into short lines.
std::vector<Figure> Flatten(const PathData& path, const cairo_matrix_t& m)
{
    std::vector<Figure> figures;
    size_t at = 0;
    PointF last;
    // Skips a point that lands on the same device unit as the one before it, so short curve steps
    // do not pile up duplicates. A tiny figure may therefore end with a single point, and the
    // callers check the count before drawing. `last` keeps the unrounded path position, so
    // rounding does not build up from segment to segment.
    auto add = [&](const PointF& p) {
        const POINT d = Device(m, p.X, p.Y);
        std::vector<POINT>& pts = figures.back().points;
        if (pts.empty() || pts.back().x != d.x || pts.back().y != d.y) pts.push_back(d);
        last = p;
    };
    for (PathOp op : path.ops) {
        switch (op) {
        case PathOp::Move:
            figures.emplace_back();
            add(path.points[at++]);
            break;
        case PathOp::Line: add(path.points[at++]); break;
        case PathOp::Curve: {
            // A curve takes three points, two controls and the end, and starts where the segment
            // before it ended.
            const PointF p0 = last, p1 = path.points[at], p2 = path.points[at + 1], p3 = path.points[at + 2];
            at += 3;
            // Enough steps that no chord strays far from the curve on the device.
            double dx = 0, dy = 0;
            double length = 0;
            const PointF chain[4] = {p0, p1, p2, p3};
            for (int i = 0; i < 3; ++i) {
                dx = chain[i + 1].X - chain[i].X;
                dy = chain[i + 1].Y - chain[i].Y;
                double ux = dx, uy = dy;
                // Only the linear part of the matrix is applied, as these are distances: a
                // translation must not make a curve look longer.
                cairo_matrix_transform_distance(&m, &ux, &uy);
                length += std::hypot(ux, uy);
            }
            // The control polygon is at least as long as the curve, so this gives steps of about
            // three device units: 90 units of length give 30 steps. Short curves still get 2 and
            // long ones stop at 64, which bounds the size of the records.
            const int steps = std::clamp(static_cast<int>(std::isfinite(length) ? length / 3 : 1), 2, 64);
            for (int s = 1; s <= steps; ++s) {
                // The cubic Bezier formula in path coordinates. At the last step t is 1, which
                // leaves p3 alone, and `add` then takes each point to the device.
                const double t = static_cast<double>(s) / steps, u = 1 - t;
                const double x = u * u * u * p0.X + 3 * u * u * t * p1.X + 3 * u * t * t * p2.X + t * t * t * p3.X;
                const double y = u * u * u * p0.Y + 3 * u * u * t * p1.Y + 3 * u * t * t * p2.Y + t * t * t * p3.Y;
                add(PointF(static_cast<REAL>(x), static_cast<REAL>(y)));
            }
            // The next segment starts from the exact end point, not from the value that went
            // through the polynomial.
            last = p3;
            break;
        }
        case PathOp::Close:
            if (!figures.empty()) figures.back().closed = true;
            break;
        }
    }
    return figures;
}

// The state's clip on the context; the clips the graphs set are rectangles
// on the device, and only those have a plain record.
void ClipTo(HDC dc, const DrawState& state)
{
    // The clip polygons are already in device units, so no matrix is applied. Each call can only
    // shrink the context's clip region, so callers must have saved the context first and restore
    // it afterwards, or the clip would stay for later drawing.
    for (const auto& clip : state.clip) {
        RectF r;
        if (!AsRectangle(clip, r)) continue;
        auto edge = [](double v) { return static_cast<int>(std::lround(std::clamp(v, -kCoordinateLimit, kCoordinateLimit))); };
        IntersectClipRect(dc, edge(std::min(r.X, r.X + r.Width)), edge(std::min(r.Y, r.Y + r.Height)),
                          edge(std::max(r.X, r.X + r.Width)), edge(std::max(r.Y, r.Y + r.Height)));
    }
}

// A COLORREF has red in its low byte, the reverse of an ARGB: 0xFF102030 becomes 0x00302010. The
// alpha is lost here, so callers test it beforehand.
COLORREF Rgb(ARGB c) { return RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

// Blends the four channels, alpha included, one by one. `t` must lie in 0 to 1, or a channel could
// spill into its neighbour. Halfway between 0xFF and 0x00 is 127.5, which rounds to 0x80.
ARGB Mix(ARGB a, ARGB b, double t)
{
    ARGB out = 0;
    for (int shift : {24, 16, 8, 0}) {
        const double v = ((a >> shift) & 0xFF) * (1 - t) + ((b >> shift) & 0xFF) * t;
        out |= static_cast<ARGB>(std::lround(v)) << shift;
    }
    return out;
}

// The three makers share one signature so that Cached can call whichever it is given, and only
// when the object is not there yet. The pointer is read during that call alone, so it may point at
// a local variable.
HGDIOBJ MakeBrush(const void* colour) { return CreateSolidBrush(*static_cast<const COLORREF*>(colour)); }
HGDIOBJ MakeFont(const void* font) { return CreateFontIndirectW(static_cast<const LOGFONTW*>(font)); }
// What ExtCreatePen needs for one pen, in device units. `dashes` is filled just for PS_USERSTYLE
// pens and is empty for solid ones.
struct PenSpec {
    DWORD style;
    DWORD width;
    COLORREF colour;
    std::vector<DWORD> dashes;
};
HGDIOBJ MakePen(const void* spec)
{
    const auto& s = *static_cast<const PenSpec*>(spec);
    LOGBRUSH brush{BS_SOLID, s.colour, 0};
    return ExtCreatePen(s.style, s.width, &brush, static_cast<DWORD>(s.dashes.size()), s.dashes.empty() ? nullptr : s.dashes.data());
}

} // namespace

// ---- The recording ----------------------------------------------------

MetafileRecording::MetafileRecording(HDC dc, EmfType type, int dpiX, int dpiY)
    : dc_(dc), plus_(type != EmfTypeEmfOnly), gdi_(type != EmfTypeEmfPlusOnly)
{
    // Gives SyncState a real matrix to compare with. `stateKnown_` still makes the first drawing
    // write its full state.
    cairo_matrix_init_identity(&written_.world);
    if (!plus_) return;
    // The flag tells readers that the plain records hold the same drawing, so they should play one
    // set and not both.
    Begin(kPlusHeader, type == EmfTypeEmfPlusDual ? 1 : 0);
    U32(kPlusVersion);
    U32(1); // the reference is a video display
    U32(static_cast<uint32_t>(dpiX));
    U32(static_cast<uint32_t>(dpiY));
    End();
    // Written out at once, so the header stands ahead of anything drawn later, including calls a
    // caller makes on a lent context.
    Flush();
}

// Finish is harmless if the recording has already ended. The metafile is deleted only while it
// still belongs to this object; after HandOver it is the caller's.
MetafileRecording::~MetafileRecording()
{
    Finish();
    if (emf_ && !handedOver_) DeleteEnhMetaFile(emf_);
}

// Opens a record and remembers where it starts, so End can fill in the sizes. There is one
// `recordAt_`, so records cannot nest: any object a record refers to must be written before the
// record is begun.
void MetafileRecording::Begin(uint16_t type, uint16_t flags)
{
    recordAt_ = pending_.size();
    pending_.push_back(static_cast<uint8_t>(type));
    pending_.push_back(static_cast<uint8_t>(type >> 8));
    pending_.push_back(static_cast<uint8_t>(flags));
    pending_.push_back(static_cast<uint8_t>(flags >> 8));
    Put32(pending_, 0); // size and data size, filled in by End
    Put32(pending_, 0);
}

void MetafileRecording::End()
{
    while (pending_.size() % 4) pending_.push_back(0);
    // The size covers the 12-byte header and the padding, the data size leaves the header out. The
    // file header's record has four 32-bit fields, so it stores 28 and 16. As each record is
    // padded to four bytes, the next one starts aligned.
    const uint32_t size = static_cast<uint32_t>(pending_.size() - recordAt_);
    for (int i = 0; i < 4; ++i) {
        pending_[recordAt_ + 4 + static_cast<size_t>(i)] = static_cast<uint8_t>(size >> (8 * i));
        pending_[recordAt_ + 8 + static_cast<size_t>(i)] = static_cast<uint8_t>((size - 12) >> (8 * i));
    }
}

void MetafileRecording::U32(uint32_t v) { Put32(pending_, v); }
void MetafileRecording::F32(float v) { PutFloat(pending_, v); }

// Wraps the pending records in one GDI comment behind the identifier by which readers recognise
// them. Each Plus method ends with it, so the comment lies in the metafile before the plain
// records of the same drawing.
void MetafileRecording::Flush()
{
    if (pending_.empty() || !dc_) return;
    std::vector<uint8_t> data;
    data.reserve(pending_.size() + 4);
    Put32(data, kPlusCommentId);
    data.insert(data.end(), pending_.begin(), pending_.end());
    GdiComment(dc_, static_cast<UINT>(data.size()), data.data());
    pending_.clear();
}

// Ends the recording once; later calls return at the first test. A null `dc_` is also the mark of
// an ended recording, which the drawing calls answer with WrongState.
void MetafileRecording::Finish()
{
    if (!dc_) return;
    if (plus_) {
        Begin(kPlusEndOfFile, 0);
        End();
        Flush();
    }
    // The end-of-file record has to be flushed before this, as nothing can be added to a closed
    // metafile.
    emf_ = CloseEnhMetaFile(dc_);
    dc_ = nullptr;
    if (!emf_) closeStatus_ = Win32Error;
    // The cached objects go after the context is closed, so none can still be selected into it
    // when it is deleted.
    for (auto& [key, object] : gdiObjects_) DeleteObject(object);
    gdiObjects_.clear();
}

// Ends the recording if it is still running, then passes ownership of the handle to the caller.
// This works once: a second call gives WrongState, and a failed close keeps reporting its own
// status.
Status MetafileRecording::HandOver(HENHMETAFILE& emf)
{
    Finish();
    if (handedOver_) return WrongState;
    if (!emf_) return closeStatus_;
    emf = emf_;
    handedOver_ = true;
    return Ok;
}

// ---- Enhanced-plus records --------------------------------------------

void MetafileRecording::SyncState(const DrawState& state)
{
    if (!stateKnown_ || state.smoothing != written_.smoothing) {
        // The mode sits above a low bit that says whether smoothing is on: SmoothingModeAntiAlias
        // is 4, so the flags are 4 * 2 + 1 = 9.
        Begin(kPlusSetAntiAliasMode, static_cast<uint16_t>((state.smoothing << 1) | (Smooth(state.smoothing) ? 1 : 0)));
        End();
    }
    // Pages are pixels scaled by the page unit.
    if (!stateKnown_ || state.pageScale != written_.pageScale) {
        Begin(kPlusSetPageTransform, UnitPixel);
        F32(Float(state.pageScale));
        End();
    }
    cairo_matrix_t identity;
    cairo_matrix_init_identity(&identity);
    // Separate from `stateKnown_` because writing the clip may already set the world transform to
    // identity, after which the comparison below can be relied on even in the first call.
    bool worldKnown = stateKnown_;
    if (!SameClip(state.clip, written_.clip)) {
        // The clip is held in device units: it is written with no world
        // transform, in page units.
        if (!SameMatrix(written_.world, identity) || !stateKnown_) {
            Begin(kPlusSetWorldTransform, 0);
            for (double v : {1.0, 0.0, 0.0, 1.0, 0.0, 0.0}) F32(static_cast<float>(v));
            End();
            // Records that readers now hold the identity, so the caller's own transform is written
            // again after the clip unless it is the identity too.
            written_.world = identity;
            worldKnown = true;
        }
        // Starts from no clip, so an empty list of clips needs nothing more than this record.
        Begin(kPlusResetClip, 0);
        End();
        // Readers will multiply by the page scale, so it is divided out here: a device edge at 200
        // under a scale of 2 is written as 100. A scale of zero or less counts as 1 to keep the
        // division defined.
        const double scale = state.pageScale > 0 ? state.pageScale : 1.0;
        for (size_t i = 0; i < state.clip.size(); ++i) {
            std::vector<PointF> page;
            for (const PointF& p : state.clip[i]) page.emplace_back(Float(p.X / scale), Float(p.Y / scale));
            // The first shape replaces the clip and the later ones intersect with it, so the
            // result is the area common to them all. The mode goes in the high byte, leaving the
            // low byte free for a path's slot number.
            const uint16_t combine = static_cast<uint16_t>((i == 0 ? CombineModeReplace : CombineModeIntersect) << 8);
            RectF rect;
            if (AsRectangle(page, rect)) {
                Begin(kPlusSetClipRect, combine);
                for (float v : {rect.X, rect.Y, rect.Width, rect.Height}) F32(v);
                End();
            } else {
                PathData shape;
                shape.AddPolygon(page.data(), page.size());
                // The path object has to be written before the clip record is begun, because both
                // go through Begin and End.
                const uint8_t id = PathObject(shape);
                Begin(kPlusSetClipPath, static_cast<uint16_t>(combine | id));
                End();
            }
        }
        written_.clip = state.clip;
    }
    // Comes after the clip, which may have put the identity in place of the transform the drawing
    // needs.
    if (!worldKnown || !SameMatrix(state.world, written_.world)) {
        const cairo_matrix_t& w = state.world;
        Begin(kPlusSetWorldTransform, 0);
        for (double v : {w.xx, w.yx, w.xy, w.yy, w.x0, w.y0}) F32(Float(v));
        End();
    }
    written_.world = state.world;
    written_.smoothing = state.smoothing;
    written_.pageScale = state.pageScale;
    stateKnown_ = true;
}

// An object record into a slot of the readers' table; an object already
// in a slot is used again as it stands.
uint8_t MetafileRecording::ObjectSlot(PlusObjectType type, const std::vector<uint8_t>& data)
{
    // An object matches when its type and its bytes are equal, so callers must build the same
    // object in the same way each time. On a match no record is written.
    for (size_t i = 0; i < slots_.size(); ++i)
        if (slotTypes_[i] == type && slots_[i] == data) return static_cast<uint8_t>(i);
    const size_t slot = nextSlot_;
    // Slots are filled in turn and start again at the first when the table is full. `slots_`
    // copies what readers hold in each slot, so it must change only together with the object
    // record written below.
    nextSlot_ = (nextSlot_ + 1) % slots_.size();
    slots_[slot] = data;
    slotTypes_[slot] = type;
    Begin(kPlusObject, static_cast<uint16_t>((type << 8) | slot));
    pending_.insert(pending_.end(), data.begin(), data.end());
    End();
    return static_cast<uint8_t>(slot);
}

// Turns the steps into one type byte per point, with the points first and the types after them.
// Move, Line, Line, Close has three points and gives 00 01 81. Close adds no point of its own, so
// the number of types still equals the number of points.
uint8_t MetafileRecording::PathObject(const PathData& path)
{
    std::vector<uint8_t> data;
    Put32(data, kPlusVersion);
    Put32(data, static_cast<uint32_t>(path.points.size()));
    Put32(data, 0); // points as floats, types one byte each
    std::vector<uint8_t> types;
    types.reserve(path.points.size());
    size_t at = 0;
    for (PathOp op : path.ops) {
        switch (op) {
        case PathOp::Move: types.push_back(kPointStart); ++at; break;
        case PathOp::Line: types.push_back(kPointLine); ++at; break;
        case PathOp::Curve:
            for (int i = 0; i < 3; ++i) types.push_back(kPointBezier);
            at += 3;
            break;
        case PathOp::Close:
            if (!types.empty()) types.back() |= kPointClose;
            break;
        }
    }
    for (const PointF& p : path.points) {
        PutFloat(data, Float(p.X));
        PutFloat(data, Float(p.Y));
    }
    data.insert(data.end(), types.begin(), types.end());
    while (data.size() % 4) data.push_back(0);
    return ObjectSlot(kPlusPath, data);
}

// Gives the value for a record's brush field and says how to read it: true means it is a colour,
// false that it is the slot of a brush object. Callers turn the answer into the kColourInPlace
// flag. It may write an object record, so call it before Begin.
bool MetafileRecording::BrushField(const BrushData& brush, uint32_t& field)
{
    if (brush.kind == BrushData::Kind::Solid) {
        field = brush.colour;
        return true;
    }
    std::vector<uint8_t> data;
    Put32(data, kPlusVersion);
    Put32(data, 4); // linear gradient
    const RectF& r = brush.rect;
    // The gradient runs along the width of its rectangle; other directions
    // turn a square of the gradient's length onto the line it runs along.
    double ox = r.X, oy = r.Y, dx = r.Width, dy = 0;
    // Sets the start point (ox, oy) and the vector (dx, dy) from the first colour to the second.
    // The backward diagonal starts at the top right corner and runs down to the left.
    switch (brush.mode) {
    case LinearGradientModeHorizontal: break;
    case LinearGradientModeVertical: dx = 0, dy = r.Height; break;
    case LinearGradientModeForwardDiagonal: dy = r.Height; break;
    case LinearGradientModeBackwardDiagonal: ox = r.X + r.Width, dx = -r.Width, dy = r.Height; break;
    }
    const bool turned = brush.mode != LinearGradientModeHorizontal;
    const double length = std::hypot(dx, dy);
    Put32(data, turned ? 0x02u : 0u); // a transform follows the colours
    Put32(data, static_cast<uint32_t>(brush.wrap));
    if (turned) {
        // The square lies at the origin with the gradient running along its width; the matrix
        // written after the colours moves it into place.
        for (double v : {0.0, 0.0, length, length}) PutFloat(data, Float(v));
    } else {
        for (float v : {r.X, r.Y, r.Width, r.Height}) PutFloat(data, v);
    }
    Put32(data, brush.colour);
    Put32(data, brush.colour2);
    Put32(data, brush.colour);
    Put32(data, brush.colour2);
    if (turned) {
        // The unit vector and its perpendicular make a pure rotation, followed by the move to the
        // start point. For a vertical gradient on the rectangle 10,20,100,50 the length is 50 and
        // the matrix 0,1,-1,0,10,20, which takes (50,0) to (10,70), the lower end.
        const double ux = dx / length, uy = dy / length;
        for (double v : {ux, uy, -uy, ux, ox, oy}) PutFloat(data, Float(v));
    }
    field = ObjectSlot(kPlusBrush, data);
    return false;
}

// Picks the shortest record that can hold the shape: a rectangle, then a polygon, then a path
// object. State, brush and path are written before the drawing record that refers to them.
void MetafileRecording::PlusFill(const DrawState& state, const PathData& path, const BrushData& brush)
{
    SyncState(state);
    uint32_t field = 0;
    const uint16_t inPlace = BrushField(brush, field) ? kColourInPlace : 0;
    bool closed = false;
    RectF rect;
    // Whether the figure was closed does not matter here, because filling closes it anyway;
    // PlusStroke does have to ask.
    if (SingleLineFigure(path, closed) && AsRectangle(path.points, rect)) {
        Begin(kPlusFillRects, inPlace);
        U32(field);
        U32(1);
        for (float v : {rect.X, rect.Y, rect.Width, rect.Height}) F32(v);
        End();
    } else if (SingleLineFigure(path, closed) && path.points.size() >= 3 && path.fillMode == FillModeAlternate) {
        Begin(kPlusFillPolygon, inPlace);
        U32(field);
        U32(static_cast<uint32_t>(path.points.size()));
        for (const PointF& p : path.points) F32(Float(p.X)), F32(Float(p.Y));
        End();
    } else {
        const uint8_t id = PathObject(path);
        Begin(kPlusFillPath, static_cast<uint16_t>(inPlace | id));
        U32(field);
        End();
    }
    Flush();
}

// Unlike PlusFill this does not write the state, so Stroke calls SyncState first.
void MetafileRecording::PlusStroke(const PathData& path, const PenData& pen)
{
    std::vector<uint8_t> data;
    Put32(data, kPlusVersion);
    Put32(data, 0);
    const bool dashed = pen.dash != DashStyleSolid;
    const bool miter = pen.join == LineJoinMiter || pen.join == LineJoinMiterClipped;
    // The flags announce which optional fields follow, and the fields must come in the order of
    // the bits. A dashed pen with round joins has 0x28 and no miter limit; a flag without its
    // field would shift all that comes after it.
    Put32(data, 0x08u | (miter ? 0x10u : 0u) | (dashed ? 0x20u : 0u)); // join, miter limit, line style
    Put32(data, static_cast<uint32_t>(pen.unit));
    PutFloat(data, Float(pen.width));
    Put32(data, static_cast<uint32_t>(pen.join));
    if (miter) PutFloat(data, 10.0f);
    if (dashed) Put32(data, static_cast<uint32_t>(pen.dash));
    Put32(data, kPlusVersion); // the pen's solid brush
    Put32(data, 0);
    Put32(data, pen.colour);
    const uint8_t penId = ObjectSlot(kPlusPen, data);

    bool closed = false;
    RectF rect;
    // An open run of four corners lacks its last side, so only a closed figure may become a
    // rectangle record.
    if (SingleLineFigure(path, closed) && closed && AsRectangle(path.points, rect)) {
        Begin(kPlusDrawRects, penId);
        U32(1);
        for (float v : {rect.X, rect.Y, rect.Width, rect.Height}) F32(v);
        End();
    } else if (SingleLineFigure(path, closed) && !closed) {
        Begin(kPlusDrawLines, penId);
        U32(static_cast<uint32_t>(path.points.size()));
        for (const PointF& p : path.points) F32(Float(p.X)), F32(Float(p.Y));
        End();
    } else {
        const uint8_t pathId = PathObject(path);
        // In this record the flags hold the path's slot, so the pen's slot moves into the data.
        // The rectangle and line records carry the pen in the flags.
        Begin(kPlusDrawPath, pathId);
        U32(penId);
        End();
    }
    Flush();
}

// Writes font, format and brush as objects, then the string that refers to them. As with
// PlusStroke, the caller has to write the state first.
void MetafileRecording::PlusText(const TextData& t)
{
    std::string resolved;
    double em = 0;
    std::u16string family(t.font.lfFaceName, std::char_traits<char16_t>::length(t.font.lfFaceName));
    // If no face can be resolved, the height asked for stands in for the em size, without the sign
    // that a LOGFONT height may carry.
    if (!ResolveFace(t.font, resolved, em)) em = std::abs(t.font.lfHeight);
    // A font without a name takes the resolved face's name, so readers have a family to look for.
    if (family.empty()) family.assign(resolved.begin(), resolved.end());
    std::vector<uint8_t> font;
    Put32(font, kPlusVersion);
    PutFloat(font, Float(em));
    Put32(font, UnitPixel);
    uint32_t style = 0;
    if (t.font.lfWeight >= FW_BOLD) style |= FontStyleBold;
    if (t.font.lfItalic) style |= FontStyleItalic;
    if (t.font.lfUnderline) style |= FontStyleUnderline;
    if (t.font.lfStrikeOut) style |= FontStyleStrikeout;
    Put32(font, style);
    Put32(font, 0);
    Put32(font, static_cast<uint32_t>(family.size()));
    PutText(font, family);
    const uint8_t fontId = ObjectSlot(kPlusFont, font);

    // The string's own box, so no reader needs to lay it out again.
    std::vector<uint8_t> format;
    Put32(format, kPlusVersion);
    Put32(format, kStringNoWrap | kStringNoClip | (t.rightToLeft ? StringFormatFlagsDirectionRightToLeft : 0));
    Put32(format, 0); // neutral language
    Put32(format, StringAlignmentNear);
    Put32(format, StringAlignmentNear);
    Put32(format, 0); // digit substitution and its language
    Put32(format, 0);
    PutFloat(format, 0.0f); // first tab offset
    Put32(format, 0);       // no hot-key prefix
    PutFloat(format, 0.0f); // leading and trailing margins
    PutFloat(format, 0.0f);
    PutFloat(format, 1.0f); // tracking
    Put32(format, 0);       // no trimming
    Put32(format, 0);       // tab stops
    Put32(format, 0);       // character ranges
    const uint8_t formatId = ObjectSlot(kPlusStringFormat, format);

    uint32_t field = 0;
    const uint16_t inPlace = BrushField(t.brush, field) ? kColourInPlace : 0;
    Begin(kPlusDrawString, static_cast<uint16_t>(inPlace | fontId));
    U32(field);
    U32(formatId);
    U32(static_cast<uint32_t>(t.text.size()));
    // The box takes its position from the layout and its size from the measured text, not from the
    // layout's own size.
    for (double v : {static_cast<double>(t.layout.X), static_cast<double>(t.layout.Y), t.width, t.height}) F32(Float(v));
    PutText(pending_, t.text);
    End();
    Flush();
}

// ---- Plain records of the same drawing --------------------------------

HGDIOBJ MetafileRecording::Cached(const std::string& key, HGDIOBJ (*make)(const void*), const void* arg)
{
    if (auto it = gdiObjects_.find(key); it != gdiObjects_.end()) return it->second;
    HGDIOBJ made = make(arg);
    if (made) gdiObjects_.emplace(key, made);
    return made;
}

// Draws the flattened path in device units between SaveDC and RestoreDC, with a solid colour,
// bands for an upright or level gradient, or one mixed colour for the rest.
void MetafileRecording::GdiFill(const DrawState& state, const PathData& path, const BrushData& brush)
{
    const cairo_matrix_t m = DeviceMatrix(state);
    std::vector<Figure> figures = Flatten(path, m);
    std::vector<POINT> points;
    std::vector<INT> counts;
    for (const Figure& f : figures) {
        // Fewer than three points enclose no area, and GDI polygons need at least two. Dropping
        // such figures before the context is saved also lets an empty result return without any
        // record.
        if (f.points.size() < 3) continue;
        points.insert(points.end(), f.points.begin(), f.points.end());
        counts.push_back(static_cast<INT>(f.points.size()));
    }
    if (counts.empty()) return;
    SaveDC(dc_);
    ClipTo(dc_, state);
    // Polygon also draws an outline with the selected pen, which a fill must not have.
    SelectObject(dc_, GetStockObject(NULL_PEN));
    SetPolyFillMode(dc_, path.fillMode == FillModeWinding ? WINDING : ALTERNATE);
    auto fillWith = [&](ARGB colour, const std::vector<POINT>& pts, const std::vector<INT>& cnt) {
        // Plain brushes have no opacity, so the alpha only decides whether anything is drawn: zero
        // skips the shape, any other value paints it solid.
        if ((colour >> 24) == 0) return; // fully transparent
        const COLORREF rgb = Rgb(colour);
        SelectObject(dc_, Cached("b" + std::to_string(rgb), MakeBrush, &rgb));
        if (cnt.size() == 1)
            Polygon(dc_, pts.data(), cnt[0]);
        else
            PolyPolygon(dc_, pts.data(), cnt.data(), static_cast<int>(cnt.size()));
    };
    RectF box;
    // The bands are built straight from the path's coordinates, so they are right only where those
    // are device units already: no world transform and a page scale of 1.
    const bool rectangle = brush.kind == BrushData::Kind::LinearGradient && counts.size() == 1 && path.points.size() == 4 &&
                           AsRectangle(path.points, box) && SameMatrix(state.world, cairo_matrix_t{1, 0, 0, 1, 0, 0}) &&
                           state.pageScale == 1.0 &&
                           (brush.mode == LinearGradientModeVertical || brush.mode == LinearGradientModeHorizontal);
    if (brush.kind == BrushData::Kind::Solid) {
        fillWith(brush.colour, points, counts);
    } else if (rectangle) {
        // Bands of one colour each along the gradient, with the colours a
        // pixel centre takes, the first colour on the first row and the
        // second on the last, repeating beyond the brush's rectangle.
        const bool vertical = brush.mode == LinearGradientModeVertical;
        const int lo = static_cast<int>(std::lround(vertical ? std::min(box.Y, box.Y + box.Height) : std::min(box.X, box.X + box.Width)));
        const int hi = static_cast<int>(std::lround(vertical ? std::max(box.Y, box.Y + box.Height) : std::max(box.X, box.X + box.Width)));
        const int x0 = static_cast<int>(std::lround(std::min(box.X, box.X + box.Width)));
        const int x1 = static_cast<int>(std::lround(std::max(box.X, box.X + box.Width)));
        const int y0 = static_cast<int>(std::lround(std::min(box.Y, box.Y + box.Height)));
        const int y1 = static_cast<int>(std::lround(std::max(box.Y, box.Y + box.Height)));
        const double start = vertical ? brush.rect.Y : brush.rect.X;
        const double length = vertical ? brush.rect.Height : brush.rect.Width;
        auto colourAt = [&](int k) {
            // fmod keeps the sign of its first argument, so places before the start need one
            // length added. With a start of 10 and a length of 5, place 8 gives -2, then 3.
            double phase = std::fmod(k - start, length);
            if (phase < 0) phase += length;
            // Dividing by length - 1 puts the second colour on the last row itself: with a length
            // of 5, row 0 gets 0, row 2 gets 0.5 and row 4 gets 1. The minimum covers fractional
            // starts, where the phase can pass length - 1, and a length of 1 or less takes the
            // first colour instead of dividing by zero.
            return Mix(brush.colour, brush.colour2, length > 1 ? std::min(1.0, phase / (length - 1)) : 0.0);
        };
        // Neighbouring rows of equal colour are joined into one polygon, so a gentle gradient
        // needs few records. The limit bounds the work for a huge rectangle.
        for (int k = lo; k < hi && k - lo < 65536;) {
            const ARGB c = colourAt(k);
            int end = k + 1;
            while (end < hi && colourAt(end) == c) ++end;
            const std::vector<POINT> band = vertical
                ? std::vector<POINT>{{x0, k}, {x1, k}, {x1, end}, {x0, end}}
                : std::vector<POINT>{{k, y0}, {end, y0}, {end, y1}, {k, y1}};
            fillWith(c, band, {4});
            k = end;
        }
    } else {
        // Other gradient shapes take the gradient's middle colour.
        fillWith(Mix(brush.colour, brush.colour2, 0.5), points, counts);
    }
    // Undoes the clip, brush, pen and fill mode together. No path returns between SaveDC and here,
    // which keeps the saves balanced.
    RestoreDC(dc_, -1);
}

void MetafileRecording::GdiStroke(const DrawState& state, const PathData& path, const PenData& pen)
{
    if ((pen.colour >> 24) == 0) return;
    const cairo_matrix_t m = DeviceMatrix(state);
    // The square root of the determinant is the average growth of the transform: scaling by 2
    // across and 8 down gives 4. A plain pen has one width, so it cannot follow the two directions
    // separately.
    const double scale = std::sqrt(std::fabs(m.xx * m.yy - m.xy * m.yx));
    // Only widths in world units grow with the transform; in any other unit the number is used as
    // it stands.
    double width = pen.width * (pen.unit == UnitWorld ? scale : 1.0);
    // Nothing is thinner than one device unit, and a width that is not finite falls back to one as
    // well.
    if (!std::isfinite(width) || width < 1.0) width = 1.0;
    PenSpec spec;
    spec.width = static_cast<DWORD>(std::lround(std::min(width, 65536.0)));
    spec.colour = Rgb(pen.colour);
    DWORD join = PS_JOIN_MITER;
    if (pen.join == LineJoinBevel) join = PS_JOIN_BEVEL;
    if (pen.join == LineJoinRound) join = PS_JOIN_ROUND;
    static const DWORD dash[] = {3, 1}, dot[] = {1, 1}, dashDot[] = {3, 1, 1, 1}, dashDotDot[] = {3, 1, 1, 1, 1, 1};
    const DWORD* pattern = nullptr;
    size_t count = 0;
    switch (pen.dash) {
    case DashStyleDash: pattern = dash, count = 2; break;
    case DashStyleDot: pattern = dot, count = 2; break;
    case DashStyleDashDot: pattern = dashDot, count = 4; break;
    case DashStyleDashDotDot: pattern = dashDotDot, count = 6; break;
    default: break;
    }
    // The patterns are in multiples of the pen width, while ExtCreatePen takes lengths for a
    // geometric pen: a dash pattern of 3,1 at width 4 becomes 12,4.
    for (size_t i = 0; i < count; ++i) spec.dashes.push_back(pattern[i] * spec.width);
    spec.style = PS_GEOMETRIC | PS_ENDCAP_FLAT | join | (count ? PS_USERSTYLE : PS_SOLID);
    std::string key = "p" + std::to_string(spec.style) + "," + std::to_string(spec.width) + "," + std::to_string(spec.colour);
    HGDIOBJ object = Cached(key, MakePen, &spec);
    // Leaving before SaveDC means a failed pen needs no restore.
    if (!object) return;
    const std::vector<Figure> figures = Flatten(path, m);
    SaveDC(dc_);
    ClipTo(dc_, state);
    SelectObject(dc_, object);
    // Polygon would fill the closed figures with the selected brush; the stock null brush leaves
    // just the outline.
    SelectObject(dc_, GetStockObject(NULL_BRUSH));
    for (const Figure& f : figures) {
        if (f.points.size() < 2) continue;
        // A polygon joins its last corner to its first like the others, where a polyline would
        // leave two ends. A closed figure that shrank to two points is drawn as a plain line.
        if (f.closed && f.points.size() >= 3)
            Polygon(dc_, f.points.data(), static_cast<int>(f.points.size()));
        else
            Polyline(dc_, f.points.data(), static_cast<int>(f.points.size()));
    }
    RestoreDC(dc_, -1);
}

void MetafileRecording::GdiText(const DrawState& state, const TextData& t)
{
    // Plain text has one colour: a gradient's first.
    const ARGB colour = t.brush.colour;
    if ((colour >> 24) == 0 || t.text.empty()) return;
    const cairo_matrix_t m = DeviceMatrix(state);
    LOGFONTW font = t.font;
    // The font turns and grows with the transform.
    const double scale = std::sqrt(std::fabs(m.xx * m.yy - m.xy * m.yx));
    // The sign of the height is kept, since GDI reads negative heights as the character height and
    // positive ones as the cell height: -12 under a scale of 2 becomes -24.
    font.lfHeight = static_cast<LONG>(std::lround(std::clamp(font.lfHeight * (std::isfinite(scale) ? scale : 1.0), -32767.0, 32767.0)));
    font.lfWidth = static_cast<LONG>(std::lround(std::clamp(font.lfWidth * (std::isfinite(scale) ? scale : 1.0), -32767.0, 32767.0)));
    // The matrix turns clockwise on a device whose y runs down, while the font's angle runs
    // anticlockwise in tenths of a degree, hence the minus. A quarter turn clockwise gives -900,
    // which the lines below bring to 2700.
    double angle = -std::atan2(m.yx, m.xx) * 1800.0 / M_PI;
    if (!std::isfinite(angle)) angle = 0;
    int tenths = static_cast<int>(std::lround(angle)) % 3600;
    if (tenths < 0) tenths += 3600;
    font.lfEscapement = font.lfOrientation = tenths;
    std::string key = "f" + std::to_string(font.lfHeight) + "," + std::to_string(font.lfWidth) + "," + std::to_string(tenths) + "," +
                      std::to_string(font.lfWeight) + "," + std::to_string(font.lfItalic) + std::to_string(font.lfUnderline) +
                      std::to_string(font.lfStrikeOut) + "," + std::to_string(font.lfCharSet) + ",";
    // Spells the face name as numbers up to its null, so whatever lies behind the null in the
    // array cannot make two equal fonts look different.
    for (WCHAR c : font.lfFaceName) {
        if (!c) break;
        key += std::to_string(c) + ".";
    }
    HGDIOBJ object = Cached(key, MakeFont, &font);
    if (!object) return;
    // The transform is applied to the position here and to the font above, so the context itself
    // needs no transform.
    const POINT at = Device(m, t.layout.X, t.layout.Y);
    SaveDC(dc_);
    SelectObject(dc_, object);
    SetBkMode(dc_, TRANSPARENT);
    // The position is the top left corner of the text, and the caller may have set another
    // alignment on a lent context, so it is set each time.
    SetTextAlign(dc_, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    SetTextColor(dc_, Rgb(colour));
    ExtTextOutW(dc_, at.x, at.y, 0, nullptr, reinterpret_cast<LPCWSTR>(t.text.data()), static_cast<UINT>(t.text.size()), nullptr);
    RestoreDC(dc_, -1);
}

// ---- Drawing calls ----------------------------------------------------

Status MetafileRecording::Fill(const DrawState& state, const PathData& path, const BrushData& brush)
{
    if (!dc_) return WrongState;
    if (path.points.empty()) return Ok;
    if (plus_) PlusFill(state, path, brush);
    if (gdi_) GdiFill(state, path, brush);
    return Ok;
}

Status MetafileRecording::Stroke(const DrawState& state, const PathData& path, const PenData& pen)
{
    if (!dc_) return WrongState;
    if (path.points.empty()) return Ok;
    if (plus_) {
        SyncState(state);
        PlusStroke(path, pen);
    }
    if (gdi_) GdiStroke(state, path, pen);
    return Ok;
}

Status MetafileRecording::Text(const DrawState& state, const TextData& text)
{
    if (!dc_) return WrongState;
    if (plus_) {
        SyncState(state);
        PlusText(text);
    }
    if (gdi_) GdiText(state, text);
    return Ok;
}

// Gives out the recording's own context, so the caller's GDI calls land in the metafile. The
// record announcing this is flushed first, because readers must meet it before the calls it
// covers. The context still belongs to the recording, and the caller must not close it.
Status MetafileRecording::LendDc(HDC& dc)
{
    if (!dc_) return WrongState;
    if (plus_) {
        Begin(kPlusGetDc, 0);
        End();
        Flush();
    }
    dc = dc_;
    return Ok;
}

namespace {

// Passes a graphics object's drawing on to the recording. It shares ownership, so the recording
// outlives the image if the image is deleted first, and it remembers the lent context in order to
// check its return.
class MetafileBackend : public GraphicsBackend {
public:
    explicit MetafileBackend(std::shared_ptr<MetafileRecording> recording) : recording_(std::move(recording)) {}
    // Deleting the graphics object ends the recording.
    ~MetafileBackend() override { recording_->Finish(); }

    Status Fill(const DrawState& state, const PathData& path, const BrushData& brush) override
    {
        return recording_->Fill(state, path, brush);
    }
    Status Stroke(const DrawState& state, const PathData& path, const PenData& pen) override
    {
        return recording_->Stroke(state, path, pen);
    }
    Status Text(const DrawState& state, const TextData& text) override { return recording_->Text(state, text); }
    Status LendDc(HDC& dc) override
    {
        const Status s = recording_->LendDc(dc);
        if (s == Ok) lent_ = dc;
        return s;
    }
    Status ReturnDc(HDC dc) override
    {
        // Accepts only the context that is out at the moment, so returning it twice or returning
        // another one gives InvalidParameter.
        if (!lent_ || dc != lent_) return InvalidParameter;
        lent_ = nullptr;
        return Ok;
    }

private:
    std::shared_ptr<MetafileRecording> recording_;
    HDC lent_ = nullptr;
};

// The frame in 0.01 mm from the caller's unit, through the reference's resolution.
bool FrameToGdi(HDC reference, const RectF& frame, MetafileFrameUnit unit, RECT& out)
{
    double perUnitX = 0, perUnitY = 0;
    switch (unit) {
    case MetafileFrameUnitPixel: {
        const int pixelsX = GetDeviceCaps(reference, HORZRES), pixelsY = GetDeviceCaps(reference, VERTRES);
        const int mmX = GetDeviceCaps(reference, HORZSIZE), mmY = GetDeviceCaps(reference, VERTSIZE);
        if (pixelsX <= 0 || pixelsY <= 0 || mmX <= 0 || mmY <= 0) return false;
        // Uses the device's stated size in millimetres: 1920 pixels over 508 mm make 96 pixels
        // 2540 units.
        perUnitX = mmX * 100.0 / pixelsX;
        perUnitY = mmY * 100.0 / pixelsY;
        break;
    }
    case MetafileFrameUnitPoint: perUnitX = perUnitY = 2540.0 / 72.0; break;
    case MetafileFrameUnitInch: perUnitX = perUnitY = 2540.0; break;
    case MetafileFrameUnitDocument: perUnitX = perUnitY = 2540.0 / 300.0; break;
    case MetafileFrameUnitMillimeter: perUnitX = perUnitY = 100.0; break;
    case MetafileFrameUnitGdi: perUnitX = perUnitY = 1.0; break;
    default: return false;
    }
    const double values[4] = {frame.X * perUnitX, frame.Y * perUnitY, (frame.X + frame.Width) * perUnitX,
                              (frame.Y + frame.Height) * perUnitY};
    // The limit lies below the largest 32-bit value, so the rounded edges fit a LONG; NaN and
    // infinities are refused here as well.
    for (double v : values)
        if (!std::isfinite(v) || std::fabs(v) > 2.0e9) return false;
    out = {static_cast<LONG>(std::lround(values[0])), static_cast<LONG>(std::lround(values[1])),
           static_cast<LONG>(std::lround(values[2])), static_cast<LONG>(std::lround(values[3]))};
    return true;
}

// The common path of the four recording functions. A null `file` makes a metafile in memory. The
// result is cleared before the remaining checks, so a caller finds null after a later failure.
Status Record(LPCWSTR file, HDC reference, EmfType type, const RectF* frame, MetafileFrameUnit unit, LPCWSTR description,
              GpMetafile** metafile)
{
    if (!SessionOpen()) return GdiplusNotInitialized;
    if (!metafile) return InvalidParameter;
    *metafile = nullptr;
    if (!reference || (file && !*file)) return InvalidParameter;
    if (type != EmfTypeEmfOnly && type != EmfTypeEmfPlusOnly && type != EmfTypeEmfPlusDual) return InvalidParameter;
    RECT gdiFrame{};
    // The comparisons are written as "not at least zero" so that a NaN size is refused along with
    // a negative one.
    if (frame && (!(frame->Width >= 0) || !(frame->Height >= 0) || !FrameToGdi(reference, *frame, unit, gdiFrame)))
        return InvalidParameter;
    // The description as the metafile keeps it: the text, then two nulls.
    std::u16string text;
    if (description) text = description;
    // CreateEnhMetaFileW reads on until two nulls in a row, so a caller's single string must be
    // given both.
    text.push_back(u'\0');
    text.push_back(u'\0');
    HDC dc = CreateEnhMetaFileW(reference, file, frame ? &gdiFrame : nullptr, description ? text.c_str() : nullptr);
    if (!dc) return file ? Win32Error : OutOfMemory;
    auto image = std::unique_ptr<GpImage>(new (std::nothrow) GpImage);
    if (!image) {
        // The context exists by now and has no owner yet, so it is closed and its metafile handle
        // deleted before leaving.
        DeleteEnhMetaFile(CloseEnhMetaFile(dc));
        return OutOfMemory;
    }
    const int dpiX = GetDeviceCaps(reference, LOGPIXELSX), dpiY = GetDeviceCaps(reference, LOGPIXELSY);
    image->metafile = std::make_shared<MetafileRecording>(dc, type, dpiX > 0 ? dpiX : 96, dpiY > 0 ? dpiY : 96);
    // The size in pixels of the reference.
    if (frame) {
        // Pixels per 0.01 mm, with the divisor held to at least 1 for a device that reports no
        // size. With 1920 pixels over 508 mm, a frame 2540 wide comes to 96 pixels.
        const double toPixelsX = GetDeviceCaps(reference, HORZRES) / std::max(1.0, GetDeviceCaps(reference, HORZSIZE) * 100.0);
        const double toPixelsY = GetDeviceCaps(reference, VERTRES) / std::max(1.0, GetDeviceCaps(reference, VERTSIZE) * 100.0);
        image->width = static_cast<int>(std::lround((gdiFrame.right - gdiFrame.left) * toPixelsX));
        image->height = static_cast<int>(std::lround((gdiFrame.bottom - gdiFrame.top) * toPixelsY));
    }
    image->dpiX = static_cast<REAL>(dpiX > 0 ? dpiX : 96);
    image->dpiY = static_cast<REAL>(dpiY > 0 ? dpiY : 96);
    *metafile = image.release();
    return Ok;
}

RectF ToFloat(const Rect* r)
{
    return RectF(static_cast<REAL>(r->X), static_cast<REAL>(r->Y), static_cast<REAL>(r->Width), static_cast<REAL>(r->Height));
}

} // namespace

std::unique_ptr<GraphicsBackend> MakeMetafileBackend(std::shared_ptr<MetafileRecording> recording)
{
    return std::make_unique<MetafileBackend>(std::move(recording));
}

} // namespace qvplatform::gdiplus

using qvplatform::gdiplus::Record;

Status WINAPI GdipRecordMetafile(HDC reference, EmfType type, const RectF* frame, MetafileFrameUnit unit, LPCWSTR description,
                                 GpMetafile** metafile)
{
    return Record(nullptr, reference, type, frame, unit, description, metafile);
}

Status WINAPI GdipRecordMetafileI(HDC reference, EmfType type, const Rect* frame, MetafileFrameUnit unit, LPCWSTR description,
                                  GpMetafile** metafile)
{
    // Only a given frame is converted. A null one must stay null, because Record treats a missing
    // frame differently from an empty one.
    const RectF f = frame ? qvplatform::gdiplus::ToFloat(frame) : RectF();
    return Record(nullptr, reference, type, frame ? &f : nullptr, unit, description, metafile);
}

Status WINAPI GdipRecordMetafileFileName(LPCWSTR file, HDC reference, EmfType type, const RectF* frame, MetafileFrameUnit unit,
                                         LPCWSTR description, GpMetafile** metafile)
{
    // Record would take a null name as a request for a metafile in memory, so it is refused here.
    if (!file) return InvalidParameter;
    return Record(file, reference, type, frame, unit, description, metafile);
}

Status WINAPI GdipRecordMetafileFileNameI(LPCWSTR file, HDC reference, EmfType type, const Rect* frame, MetafileFrameUnit unit,
                                          LPCWSTR description, GpMetafile** metafile)
{
    if (!file) return InvalidParameter;
    const RectF f = frame ? qvplatform::gdiplus::ToFloat(frame) : RectF();
    return Record(file, reference, type, frame ? &f : nullptr, unit, description, metafile);
}

Status WINAPI GdipGetHemfFromMetafile(GpMetafile* metafile, HENHMETAFILE* emf)
{
    if (!qvplatform::gdiplus::SessionOpen()) return GdiplusNotInitialized;
    if (!metafile || !metafile->metafile || !emf) return InvalidParameter;
    *emf = nullptr;
    // This ends the recording even if its graphics object is still alive; drawing on that object
    // then gives WrongState. The caller owns the handle afterwards.
    return metafile->metafile->HandOver(*emf);
}

Status WINAPI GdipGetImageGraphicsContext(GpImage* image, GpGraphics** graphics)
{
    if (!qvplatform::gdiplus::SessionOpen()) return GdiplusNotInitialized;
    if (!graphics) return InvalidParameter;
    *graphics = nullptr;
    if (!image) return InvalidParameter;
    std::unique_ptr<qvplatform::gdiplus::GraphicsBackend> backend;
    if (image->metafile) {
        // One graphics object records a metafile, once.
        if (!image->metafile->Recording() || image->metafile->graphicsMade) return WrongState;
        backend = qvplatform::gdiplus::MakeMetafileBackend(image->metafile);
        image->metafile->graphicsMade = true;
    } else {
        backend = qvplatform::gdiplus::MakeImageBackend(image);
    }
    auto g = std::unique_ptr<GpGraphics>(new (std::nothrow) GpGraphics);
    if (!g || !backend) return OutOfMemory;
    g->backend = std::move(backend);
    cairo_matrix_init_identity(&g->state.world);
    *graphics = g.release();
    return Ok;
}
