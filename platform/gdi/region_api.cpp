// Region handles and the calls that fill, frame and invert regions.
#include <algorithm>
#include <cstring>

#include "platform/core/last_error.h"
#include "platform/gdi/paint.h"

using namespace qvplatform;
using namespace qvplatform::gdi;

namespace {

// Wraps a finished region in a heap object and hands its ownership to AddObject, so the caller
// holds only a handle. The Create functions that build a shape all end here.
HRGN NewRegion(Region region)
{
    auto object = std::make_unique<RegionObject>();
    object->region = std::move(region);
    return static_cast<HRGN>(AddObject(std::move(object)));
}

// Orders the corners so that callers may name any two opposite ones: (10, 5, 2, 8) becomes left 2,
// top 5, right 10, bottom 8.
RECT Normalised(int l, int t, int r, int b)
{
    return RECT{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

} // namespace

HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom)
{
    const RECT r = Normalised(left, top, right, bottom);
    return NewRegion(Region::FromRect(r.left, r.top, r.right, r.bottom));
}

HRGN WINAPI CreateRectRgnIndirect(const RECT* rect)
{
    if (!rect) return FailWith(ERROR_INVALID_PARAMETER, static_cast<HRGN>(nullptr));
    return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

HRGN WINAPI CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height)
{
    // A region handle is not tied to a surface when it is made, so the limit is the widest box
    // rather than a visible area.
    return NewRegion(RoundRectRegion(left, top, right, bottom, width, height, UnlimitedBox()));
}

HRGN WINAPI CreateEllipticRgn(int left, int top, int right, int bottom)
{
    return NewRegion(EllipseRegion(left, top, right, bottom, UnlimitedBox()));
}

HRGN WINAPI CreatePolygonRgn(const POINT* points, int count, int fillMode)
{
    if (!points || count < 0 || (fillMode != ALTERNATE && fillMode != WINDING))
        return FailWith(ERROR_INVALID_PARAMETER, static_cast<HRGN>(nullptr));
    // Fewer than three points enclose no area. That is no error: the caller gets a valid handle to
    // an empty region. The pointer must still be non-null, even for a count of 0.
    if (count < 3) return NewRegion(Region());
    return NewRegion(PolygonRegion({std::vector<POINT>(points, points + count)}, fillMode, UnlimitedBox()));
}

int WINAPI CombineRgn(HRGN destination, HRGN a, HRGN b, int mode)
{
    RegionObject* out = FindRegion(destination);
    RegionObject* ra = FindRegion(a);
    if (!out || !ra) return FailWith(ERROR_INVALID_HANDLE, ERROR);
    if (mode < RGN_AND || mode > RGN_COPY) return FailWith(ERROR_INVALID_PARAMETER, ERROR);
    // Copy is settled before b is looked up, because this mode ignores b and callers may pass null
    // for it.
    if (mode == RGN_COPY) {
        out->region = ra->region;
        return out->region.Kind();
    }
    RegionObject* rb = FindRegion(b);
    if (!rb) return FailWith(ERROR_INVALID_HANDLE, ERROR);
    // Combine returns a new region that is assigned only once it is complete, so the destination
    // may be the same handle as a or b.
    out->region = Combine(ra->region, rb->region, mode);
    return out->region.Kind();
}

BOOL WINAPI SetRectRgn(HRGN region, int left, int top, int right, int bottom)
{
    RegionObject* r = FindRegion(region);
    if (!r) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    const RECT n = Normalised(left, top, right, bottom);
    // Only the contents are replaced; the handle stays valid and keeps its identity.
    r->region = Region::FromRect(n.left, n.top, n.right, n.bottom);
    return TRUE;
}

int WINAPI OffsetRgn(HRGN region, int dx, int dy)
{
    RegionObject* r = FindRegion(region);
    if (!r) return FailWith(ERROR_INVALID_HANDLE, ERROR);
    r->region.Offset(dx, dy);
    return r->region.Kind();
}

int WINAPI GetRgnBox(HRGN region, LPRECT box)
{
    RegionObject* r = FindRegion(region);
    if (!r || !box) return FailWith(ERROR_INVALID_HANDLE, ERROR);
    *box = r->region.Box();
    return r->region.Kind();
}

DWORD WINAPI GetRegionData(HRGN region, DWORD count, LPRGNDATA data)
{
    RegionObject* r = FindRegion(region);
    if (!r) return FailWith(ERROR_INVALID_HANDLE, 0u);
    const std::vector<RECT> rects = r->region.Rects();
    const DWORD needed =
        static_cast<DWORD>(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    // Doubles as the size query: with no buffer, or one too short, nothing is written and the
    // required size is returned. Three rectangles need 32 + 3 * 16 = 80 bytes; an empty region
    // needs the header alone.
    if (!data || count < needed) return needed;
    data->rdh.dwSize = sizeof(RGNDATAHEADER);
    data->rdh.iType = RDH_RECTANGLES;
    data->rdh.nCount = static_cast<DWORD>(rects.size());
    data->rdh.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
    data->rdh.rcBound = r->region.Box();
    // An empty vector may give a null data pointer, which memcpy must not receive even for zero
    // bytes.
    if (!rects.empty()) std::memcpy(data->Buffer, rects.data(), rects.size() * sizeof(RECT));
    return needed;
}

BOOL WINAPI PtInRegion(HRGN region, int x, int y)
{
    RegionObject* r = FindRegion(region);
    if (!r) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    return r->region.Contains(x, y);
}

BOOL WINAPI RectInRegion(HRGN region, const RECT* rect)
{
    RegionObject* r = FindRegion(region);
    if (!r || !rect) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    const RECT n = Normalised(rect->left, rect->top, rect->right, rect->bottom);
    return r->region.Intersects(n);
}

BOOL WINAPI EqualRgn(HRGN a, HRGN b)
{
    RegionObject* ra = FindRegion(a);
    RegionObject* rb = FindRegion(b);
    if (!ra || !rb) return FailWith(ERROR_INVALID_HANDLE, ERROR);
    return ra->region == rb->region;
}

namespace {

// Regions are given in logical units; with the plain mapping (the only one
// the program fills regions under) that is a shift by the origins.
Region ToDevice(DcObject& dc, const Region& region)
{
    Region out;
    for (const RECT& r : region.Rects()) {
        const RECT d = RectToDevice(dc, r.left, r.top, r.right, r.bottom);
        // Each mapped rectangle is joined to a separate result, so the region behind the handle
        // stays in logical units and can be drawn again under other origins.
        out = Combine(out, Region::FromRect(d.left, d.top, d.right, d.bottom), RGN_OR);
    }
    return out;
}

} // namespace

BOOL WINAPI FillRgn(HDC handle, HRGN region, HBRUSH brushHandle)
{
    DcObject* dc = FindDc(handle);
    RegionObject* r = FindRegion(region);
    BrushObject* brush = FindBrush(brushHandle);
    if (!dc || !r || !brush) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    Target target;
    if (!GetTarget(*dc, target)) return FALSE;
    FillArea(*dc, target, ToDevice(*dc, r->region), *brush, R2_COPYPEN);
    return TRUE;
}

BOOL WINAPI PaintRgn(HDC handle, HRGN region)
{
    DcObject* dc = FindDc(handle);
    if (!dc) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    // The DC is looked up here only for its selected brush; FillRgn resolves the handles again and
    // rejects a bad region or brush.
    return FillRgn(handle, region, static_cast<HBRUSH>(dc->state.brush));
}

BOOL WINAPI FrameRgn(HDC handle, HRGN region, HBRUSH brushHandle, int width, int height)
{
    DcObject* dc = FindDc(handle);
    RegionObject* r = FindRegion(region);
    BrushObject* brush = FindBrush(brushHandle);
    if (!dc || !r || !brush) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    // A negative size would skip the loops below, leave inner equal to the whole region and draw
    // nothing while reporting success.
    if (width <= 0 || height <= 0) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    Target target;
    if (!GetTarget(*dc, target)) return FALSE;
    // The frame is the region less the region shrunk by the frame size:
    // a pixel stays inside when its whole neighbourhood is inside.
    const Region device = ToDevice(*dc, r->region);
    Region inner = device;
    for (int dx = -width; dx <= width; ++dx) {
        for (int dy = -height; dy <= height; ++dy) {
            Region moved = device;
            moved.Offset(dx, dy);
            // Intersecting all shifted copies keeps the pixels whose neighbours within width and
            // height all belong to the region. For a span 0 to 10 and width 1, the copies -1 to 9
            // and 1 to 11 leave 1 to 9, so the difference is one pixel at each side. The cost is
            // (2 * width + 1) * (2 * height + 1) combines: 35 for a 3 by 2 frame.
            inner = Combine(inner, moved, RGN_AND);
        }
    }
    FillArea(*dc, target, Combine(device, inner, RGN_DIFF), *brush, R2_COPYPEN);
    return TRUE;
}

BOOL WINAPI InvertRgn(HDC handle, HRGN region)
{
    DcObject* dc = FindDc(handle);
    RegionObject* r = FindRegion(region);
    if (!dc || !r) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    Target target;
    if (!GetTarget(*dc, target)) return FALSE;
    // R2_NOT inverts what is already on the surface and ignores the source colour, so the 0 has no
    // effect and no brush is needed. Inverting the same region twice restores the pixels.
    PaintArea(*dc, target, ToDevice(*dc, r->region), 0, R2_NOT);
    return TRUE;
}
