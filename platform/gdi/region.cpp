// Band regions: combination by sweeping the union of band edges, shapes by
// scan conversion at pixel centres.
#include "platform/gdi/region.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/gdi.h"
#include "platform/gdi/saturate.h"

namespace qvplatform::gdi {

namespace {

// Takes two rows of sorted, disjoint spans and returns a row of the same kind. All edges together
// cut the row into cells in which membership of a and b can't change, so one test at a cell's left
// edge settles the whole cell. With a = [0,10), b = [4,6) and RGN_DIFF, the cells are [0,4), [4,6)
// and [6,10), and the first and last survive.
std::vector<Span> CombineSpans(const std::vector<Span>& a, const std::vector<Span>& b, int mode)
{
    // Sweep the span edges of both rows; inside-ness of each is a parity.
    std::vector<int> edges;
    edges.reserve(2 * (a.size() + b.size()));
    for (const Span& s : a) edges.insert(edges.end(), {s.left, s.right});
    for (const Span& s : b) edges.insert(edges.end(), {s.left, s.right});
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::vector<Span> out;
    size_t ia = 0;
    size_t ib = 0;
    for (size_t i = 0; i + 1 < edges.size(); ++i) {
        // x only grows, so ia and ib move forward and never restart. Each skips spans that end at
        // or before x, because right is exclusive.
        const int x = edges[i];
        while (ia < a.size() && a[ia].right <= x) ++ia;
        while (ib < b.size() && b[ib].right <= x) ++ib;
        const bool inA = ia < a.size() && a[ia].left <= x;
        const bool inB = ib < b.size() && b[ib].left <= x;
        bool in = false;
        switch (mode) {
        case RGN_AND: in = inA && inB; break;
        case RGN_OR: in = inA || inB; break;
        case RGN_XOR: in = inA != inB; break;
        case RGN_DIFF: in = inA && !inB; break;
        default: in = inA; break;
        }
        if (!in) continue;
        // Extends the last span when this cell starts where it ended. Without this, RGN_OR of the
        // rows above would give three touching spans instead of [0,10), and the span comparisons
        // in Normalise and operator== would miss equal rows.
        if (!out.empty() && out.back().right == x) out.back().right = edges[i + 1];
        else out.push_back({x, edges[i + 1]});
    }
    return out;
}

const std::vector<Span> kNoSpans;

// Binary search for the first band whose bottom lies below y; it needs bands sorted from top to
// bottom without overlap. A y in a gap, or outside all bands, gets the shared empty row. The
// reference points into bands, so it lasts only until they change.
const std::vector<Span>& SpansAt(const std::vector<Band>& bands, int y)
{
    auto it = std::upper_bound(bands.begin(), bands.end(), y,
                               [](int value, const Band& band) { return value < band.bottom; });
    if (it == bands.end() || it->top > y) return kNoSpans;
    return it->spans;
}

} // namespace

RECT UnlimitedBox()
{
    // Far beyond any surface, yet small enough that widths never overflow.
    constexpr int kLimit = 1 << 28;
    // The width is 2^29, which still fits an int.
    return RECT{-kLimit, -kLimit, kLimit, kLimit};
}

// Edges are half-open: right and bottom lie outside. An empty or inverted rectangle gives a region
// without bands.
Region Region::FromRect(int left, int top, int right, int bottom)
{
    Region r;
    if (left < right && top < bottom) r.bands_.push_back({top, bottom, {{left, right}}});
    return r;
}

// Element i of rows is the scan line top + i, and its spans must already be sorted and disjoint.
// Each filled row starts as a band one line high, and Normalise then joins equal neighbours.
Region Region::FromRows(int top, const std::vector<std::vector<Span>>& rows)
{
    Region r;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].empty()) continue;
        const int y = AddSat(top, static_cast<int64_t>(i));
        // At the upper end of the range both sums saturate to the same value, which leaves a band
        // of no height for Normalise to drop.
        r.bands_.push_back({y, AddSat(y, 1), rows[i]});
    }
    r.Normalise();
    return r;
}

// Restores the form the other methods count on: no empty bands, and no two touching bands with
// equal spans. Bands [0,1) and [1,2) with the same spans become [0,2). It doesn't sort, so the
// bands must already run from top to bottom.
void Region::Normalise()
{
    std::vector<Band> merged;
    for (Band& band : bands_) {
        if (band.spans.empty() || band.top >= band.bottom) continue;
        if (!merged.empty() && merged.back().bottom == band.top &&
            merged.back().spans == band.spans) {
            merged.back().bottom = band.bottom;
        } else {
            merged.push_back(std::move(band));
        }
    }
    bands_ = std::move(merged);
}

RECT Region::Box() const
{
    if (bands_.empty()) return RECT{0, 0, 0, 0};
    RECT box{INT_MAX, bands_.front().top, INT_MIN, bands_.back().bottom};
    for (const Band& band : bands_) {
        // Spans are sorted, so the first and last of a band hold its extremes; front() and back()
        // also rely on no band being empty.
        box.left = std::min(box.left, band.spans.front().left);
        box.right = std::max(box.right, band.spans.back().right);
    }
    return box;
}

// One band with one span means a rectangle only because Normalise has merged equal rows; unmerged,
// a plain rectangle built from rows would count as complex.
int Region::Kind() const
{
    if (bands_.empty()) return NULLREGION;
    if (bands_.size() == 1 && bands_[0].spans.size() == 1) return SIMPLEREGION;
    return COMPLEXREGION;
}

bool Region::Contains(int x, int y) const
{
    for (const Span& s : SpansAt(bands_, y)) {
        // Spans run left to right, so once x lies before one, no later span can hold it.
        if (x < s.left) return false;
        if (x < s.right) return true;
    }
    return false;
}

// Returns null for a row with nothing in it. Otherwise the pointer leads into this region's own
// bands, and moving or rebuilding the region invalidates it.
const std::vector<Span>* Region::RowSpans(int y) const
{
    const std::vector<Span>& spans = SpansAt(bands_, y);
    return spans.empty() ? nullptr : &spans;
}

// Half-open edges make rectangles that merely touch not intersect: a region ending at right = 10
// doesn't meet a rect with left = 10. An empty rect meets nothing.
bool Region::Intersects(const RECT& rect) const
{
    return !Combine(*this, FromRect(rect.left, rect.top, rect.right, rect.bottom), RGN_AND)
                .Empty();
}

void Region::Offset(int dx, int dy)
{
    for (Band& band : bands_) {
        band.top = AddSat(band.top, dy);
        band.bottom = AddSat(band.bottom, dy);
        for (Span& s : band.spans) {
            s.left = AddSat(s.left, dx);
            s.right = AddSat(s.right, dx);
        }
        // Spans pushed against an end of the range shrink to nothing.
        std::erase_if(band.spans, [](const Span& s) { return s.left >= s.right; });
    }
    // Bands may have lost their height or all their spans to saturation, so the normal form has to
    // be restored.
    Normalise();
}

std::vector<RECT> Region::Rects() const
{
    std::vector<RECT> rects;
    for (const Band& band : bands_)
        for (const Span& s : band.spans) rects.push_back({s.left, band.top, s.right, band.bottom});
    return rects;
}

// Band-by-band comparison equals comparison of the covered pixels only while both regions are in
// normal form.
bool Region::operator==(const Region& other) const
{
    if (bands_.size() != other.bands_.size()) return false;
    for (size_t i = 0; i < bands_.size(); ++i) {
        if (bands_[i].top != other.bands_[i].top || bands_[i].bottom != other.bands_[i].bottom ||
            bands_[i].spans != other.bands_[i].spans)
            return false;
    }
    return true;
}

// RGN_COPY ignores b. For the other modes, the band edges of both regions cut the plane into
// strips, and CombineSpans merges the two rows of each strip.
Region Combine(const Region& a, const Region& b, int mode)
{
    if (mode == RGN_COPY) return a;
    // Two rectangles meet in a rectangle: the common case of a clip and a
    // text's box, had without the band walk (which gives the same).
    if (mode == RGN_AND && a.bands_.size() == 1 && b.bands_.size() == 1 && a.bands_[0].spans.size() == 1 &&
        b.bands_[0].spans.size() == 1) {
        const Band& x = a.bands_[0];
        const Band& y = b.bands_[0];
        // If the two don't overlap, the edges come out inverted or equal and FromRect returns an
        // empty region.
        return Region::FromRect(std::max(x.spans[0].left, y.spans[0].left), std::max(x.top, y.top),
                                std::min(x.spans[0].right, y.spans[0].right), std::min(x.bottom, y.bottom));
    }
    std::vector<int> ys;
    for (const Band& band : a.bands_) ys.insert(ys.end(), {band.top, band.bottom});
    for (const Band& band : b.bands_) ys.insert(ys.end(), {band.top, band.bottom});
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    Region out;
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        // No band of either region starts or ends inside a strip, so the row at ys[i] stands for
        // all of it. Bands [0,10) and [5,15) give strips at 0, 5 and 10; under RGN_OR with equal
        // spans, Normalise joins them into [0,15).
        std::vector<Span> spans = CombineSpans(SpansAt(a.bands_, ys[i]), SpansAt(b.bands_, ys[i]), mode);
        if (!spans.empty()) out.bands_.push_back({ys[i], ys[i + 1], std::move(spans)});
    }
    out.Normalise();
    return out;
}

namespace {

// Spans of one scan line from the crossings of its pixel-centre line.
void AppendRowSpans(std::vector<std::pair<double, int>>& crossings, int fillMode,
                    const RECT& limit, std::vector<Span>& row)
{
    std::sort(crossings.begin(), crossings.end());
    int winding = 0;
    for (size_t i = 0; i + 1 < crossings.size(); ++i) {
        winding += crossings[i].second;
        // WINDING fills wherever the running sum of edge directions isn't zero. Otherwise gaps are
        // filled alternately: between crossings 0 and 1, then 2 and 3.
        const bool inside = fillMode == WINDING ? winding != 0 : (i % 2) == 0;
        if (!inside) continue;
        // Pixels whose centre x + 0.5 lies in [x0, x1).
        const double x0 = std::max(crossings[i].first, static_cast<double>(limit.left));
        const double x1 = std::min(crossings[i + 1].first, static_cast<double>(limit.right));
        // Crossings at 2.5 and 5.5 give left = 2 and right = 5: pixel 2 has its centre on the
        // start and is in, pixel 5 has its centre on the end and is out. Shapes sharing an edge
        // therefore don't both claim a pixel.
        const int left = static_cast<int>(std::ceil(x0 - 0.5));
        const int right = static_cast<int>(std::ceil(x1 - 0.5));
        if (left >= right) continue;
        // Neighbouring gaps can both be inside under WINDING, as where shapes overlap, so touching
        // pieces are joined to keep the row's spans apart.
        if (!row.empty() && row.back().right >= left) row.back().right = std::max(row.back().right, right);
        else row.push_back({left, right});
    }
}

} // namespace

// All polygons contribute crossings to the same scan lines, so they interact under the fill mode,
// and one inside another can cut a hole. The limit bounds the rows allocated as well as the
// result.
Region PolygonRegion(const std::vector<std::vector<POINT>>& polygons, int fillMode,
                     const RECT& limit)
{
    double top = INFINITY;
    double bottom = -INFINITY;
    for (const auto& poly : polygons)
        for (const POINT& p : poly) {
            top = std::min(top, static_cast<double>(p.y));
            bottom = std::max(bottom, static_cast<double>(p.y));
        }
    // Also catches input without points, where top is still infinity and bottom minus infinity.
    if (!(top < bottom)) return Region();
    const int y0 = std::max(static_cast<int>(std::ceil(top - 0.5)), static_cast<int>(limit.top));
    const int y1 = std::min(static_cast<int>(std::ceil(bottom - 0.5)), static_cast<int>(limit.bottom));
    if (y0 >= y1) return Region();
    std::vector<std::vector<Span>> rows(static_cast<size_t>(y1 - y0));
    std::vector<std::pair<double, int>> crossings;
    for (int y = y0; y < y1; ++y) {
        const double cy = y + 0.5;
        crossings.clear();
        for (const auto& poly : polygons) {
            const size_t n = poly.size();
            for (size_t i = 0; i < n; ++i) {
                const POINT& p = poly[i];
                // The modulo joins the last point to the first, so callers needn't repeat the
                // starting point.
                const POINT& q = poly[(i + 1) % n];
                const double py = p.y;
                const double qy = q.y;
                // A horizontal edge never crosses a centre line, and would divide by zero below.
                if (py == qy) continue;
                const bool down = py < qy;
                const double lo = down ? py : qy;
                const double hi = down ? qy : py;
                if (cy < lo || cy >= hi) continue;
                // For the edge (0,0) to (10,4) at y = 1, cy is 1.5 and x is 1.5 * 10 / 4 = 3.75.
                const double x = p.x + (cy - py) * (static_cast<double>(q.x) - p.x) / (qy - py);
                crossings.push_back({x, down ? 1 : -1});
            }
        }
        AppendRowSpans(crossings, fillMode, limit, rows[static_cast<size_t>(y - y0)]);
    }
    return Region::FromRows(y0, rows);
}

Region RoundRectRegion(int left, int top, int right, int bottom, int width, int height,
                       const RECT& limit)
{
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    const double w = right - static_cast<double>(left);
    const double h = bottom - static_cast<double>(top);
    if (w <= 0 || h <= 0) return Region();
    // Corner ellipse radii; a full-size corner is an ellipse.
    const double rx = std::min(std::abs(static_cast<double>(width)), w) / 2;
    const double ry = std::min(std::abs(static_cast<double>(height)), h) / 2;
    const int y0 = std::max(top, static_cast<int>(limit.top));
    const int y1 = std::min(bottom, static_cast<int>(limit.bottom));
    if (y0 >= y1) return Region();
    std::vector<std::vector<Span>> rows(static_cast<size_t>(y1 - y0));
    for (int y = y0; y < y1; ++y) {
        const double cy = y + 0.5;
        double inset = 0;
        // With either radius zero the corners stay square, and the division by ry is avoided.
        if (ry > 0 && rx > 0) {
            double dy = 0;
            if (cy < top + ry) dy = top + ry - cy;
            else if (cy > bottom - ry) dy = cy - (bottom - ry);
            if (dy > 0) {
                const double t = dy / ry;
                // With left and top 0, right and bottom 20, and corners 10 by 10, row 0 has dy =
                // 4.5 and t = 0.9, so inset is about 2.82 and the span is [3,17).
                inset = rx - rx * std::sqrt(std::max(0.0, 1 - t * t));
            }
        }
        const double x0 = std::max(left + inset, static_cast<double>(limit.left));
        const double x1 = std::min(right - inset, static_cast<double>(limit.right));
        const int a = static_cast<int>(std::ceil(x0 - 0.5));
        const int b = static_cast<int>(std::ceil(x1 - 0.5));
        if (a < b) rows[static_cast<size_t>(y - y0)].push_back({a, b});
    }
    return Region::FromRows(y0, rows);
}

// Corners as large as the box itself leave no straight sides. Swapped edges give negative sizes,
// which RoundRectRegion takes by absolute value.
Region EllipseRegion(int left, int top, int right, int bottom, const RECT& limit)
{
    return RoundRectRegion(left, top, right, bottom, SubSat(right, left), SubSat(bottom, top), limit);
}

} // namespace qvplatform::gdi
