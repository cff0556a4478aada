// Stamps: small shapes drawn again and again at whole-pixel offsets (the
// markers of a scatter graph, a million of the same circle) rasterized once
// into a coverage mask that is then composited at each place, instead of a
// path, a scan conversion and a composite through cairo each time.
//
// The pixels are the ones cairo would have drawn. cairo rasterizes in 24.8
// fixed point, and its stroker and scan converters work on differences of
// those values, so a fixed path moved by whole pixels (multiples of 256)
// covers the moved pixels by exactly the same amounts. A stamp is keyed by
// the fixed path relative to a pixel corner, never by the shape's
// parameters: two calls share a stamp only when cairo would have been given
// the same path. The composite repeats the arithmetic of cairo's span filler
// for an opaque colour. A stamp is used only where a clip cannot change what
// cairo covers: the outline cairo scan-converts, and one pixel more all
// round, lies inside one clipping box on whole pixels (the surface's own
// bounds among them), so that clipping leaves every edge of it as it is.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gdiplus/backend.h"

namespace qvplatform::gdiplus {

// A world point through the device matrix, kept within the range cairo's
// fixed point holds: the coordinate cairo is given for it.
void DevicePoint(const cairo_matrix_t& m, const Gdiplus::PointF& p, double& x, double& y);

// What cairo is told besides the path.
struct ShapeStyle {
    bool stroke = false;
    bool smooth = false;  // grey antialiasing, else none
    bool winding = false; // fills: the non-zero rule, else even-odd
    double width = 1.0;   // strokes, in pixels
    cairo_line_join_t join = CAIRO_LINE_JOIN_MITER;
    double miterLimit = 10.0;
    int dashCount = 0;
    double dash[6] = {}; // in pixels
};

struct Stamp;

// A stamp at its place on the surface. `reach` holds the shape's outline
// there and one pixel more all round, in surface pixels.
struct PlacedStamp {
    const Stamp* stamp = nullptr;
    int x = 0;
    int y = 0;
    RECT reach{};
};

// The stamps of one graphics object: the shapes of one drawing repeat, and
// a cache of its own needs no lock.
class StampCache {
public:
    StampCache();
    ~StampCache();
    StampCache(const StampCache&) = delete;
    StampCache& operator=(const StampCache&) = delete;

    // The stamp of a path whose points `m` takes to the surface, rasterized
    // on its first use; false when the path is not one to stamp (too many
    // points, too large, too far out, or drawn by cairo in a way that does
    // not move exactly with the shape) and must be drawn through cairo.
    bool Find(const ShapeStyle& style, const PathData& path, const cairo_matrix_t& m, PlacedStamp& placed);

private:
    Stamp* Lookup(uint64_t hash);
    std::vector<std::unique_ptr<Stamp>> stamps_;
    Stamp* recent_[2] = {nullptr, nullptr}; // a marker's fill and outline
    uint64_t clock_ = 0;
    // Scratch of each lookup, kept to spare the allocations.
    std::vector<int32_t> key_;
};

// Composites a placed stamp in an opaque colour (0x00RRGGBB) onto 32-bit
// pixels in cairo's layout (the x byte first set as cairo sets it). The
// caller has checked that the reach lies on the pixels.
void DrawStamp(const PlacedStamp& placed, uint32_t colour, uint8_t* bits, int stride);

// With stamps off every shape is drawn through cairo: the tests draw the
// same calls both ways and compare the pixels.
void EnableStamps(bool on);
bool StampsEnabled();
// How many shapes were drawn through stamps so far.
uint64_t StampsDrawn();

} // namespace qvplatform::gdiplus
