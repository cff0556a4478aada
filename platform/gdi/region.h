// Regions as horizontal bands of disjoint spans: the one representation
// behind region handles, clipping and update areas. A region is kept
// canonical (bands sorted, non-empty, neighbouring bands with equal spans
// merged), so equal areas compare equal.
#pragma once

#include <utility>
#include <vector>

#include "platform/types.h"

namespace qvplatform::gdi {

struct Span {
    int left;
    int right; // exclusive
    bool operator==(const Span&) const = default;
};

struct Band {
    int top;
    int bottom; // exclusive
    std::vector<Span> spans;
};

class Region {
public:
    Region() = default;
    static Region FromRect(int left, int top, int right, int bottom);
    // One row of spans per scan line from `top` down; rows may be empty.
    static Region FromRows(int top, const std::vector<std::vector<Span>>& rows);

    bool Empty() const { return bands_.empty(); }
    RECT Box() const;
    // NULLREGION, SIMPLEREGION or COMPLEXREGION.
    int Kind() const;
    bool Contains(int x, int y) const;
    bool Intersects(const RECT& rect) const;
    void Offset(int dx, int dy);
    std::vector<RECT> Rects() const;
    const std::vector<Band>& Bands() const { return bands_; }
    // The spans of scan line y (empty when none).
    const std::vector<Span>* RowSpans(int y) const;
    bool operator==(const Region& other) const;

    friend Region Combine(const Region& a, const Region& b, int mode);

private:
    void Normalise();
    std::vector<Band> bands_;
};

// mode is RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF or RGN_COPY (a).
Region Combine(const Region& a, const Region& b, int mode);

// Polygon interiors by the pixel-centre rule: a pixel belongs when its centre
// lies inside under the fill mode (ALTERNATE or WINDING).
// Only scan lines and columns inside `limit` are computed, so that shapes
// with extreme coordinates cost no more than the visible area.
Region PolygonRegion(const std::vector<std::vector<POINT>>& polygons, int fillMode,
                     const RECT& limit);
Region EllipseRegion(int left, int top, int right, int bottom, const RECT& limit);
Region RoundRectRegion(int left, int top, int right, int bottom, int width, int height,
                       const RECT& limit);
// Everything a caller may draw on: wide enough for any surface.
RECT UnlimitedBox();

} // namespace qvplatform::gdi
