#include "platform/gdiplus/stamps.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

namespace qvplatform::gdiplus {

namespace {

// cairo's fixed point holds about +-8 million; points far off any surface
// saturate well inside that, as GDI coordinates saturate.
constexpr double kCoordinateLimit = 4194304.0;
// What is stamped: the many small shapes of a graph. Anything larger is
// drawn through cairo, where a stamp would not be used again.
constexpr size_t kMostPoints = 64;
constexpr int kLargestReach = 192;
constexpr double kFarthest = 1048576.0;
// Stamps kept, the least recently used given up first.
constexpr size_t kKept = 64;

bool g_enabled = true;
uint64_t g_drawn = 0;

// A row's run of pixels with some coverage.
struct Run {
    int row;
    int x;
    int length;
    size_t at; // into the coverage bytes
    bool whole; // every pixel fully covered
};

} // namespace

struct Stamp {
    std::vector<int32_t> key;
    uint64_t hash = 0;
    // The mask: from the pixel corner the path is kept relative to, wide
    // enough for all cairo reckons the shape may touch.
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    // The box of the covered pixels in the mask.
    RECT ink{};
    // False when the mask showed coverage on its border, so that the reach
    // may not have held the whole shape: such a path always goes to cairo.
    bool usable = false;
    std::vector<Run> runs;
    std::vector<uint8_t> coverage;
    uint64_t lastUse = 0;
};

namespace {

// A device coordinate as cairo stores it, to the nearest 1/256 with ties to
// even: added to 1.5 x 2^44 a double keeps 8 bits below the point, and the
// low word of its mantissa is the fixed-point value.
int32_t ToFixed(double v)
{
    const double shifted = v + 26388279066624.0;
    uint64_t bits = 0;
    std::memcpy(&bits, &shifted, sizeof bits);
    return static_cast<int32_t>(static_cast<uint32_t>(bits));
}

void PushDouble(std::vector<int32_t>& key, double v)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    key.push_back(static_cast<int32_t>(bits >> 32));
    key.push_back(static_cast<int32_t>(bits & 0xFFFFFFFFu));
}

uint64_t Hash(const std::vector<int32_t>& key)
{
    uint64_t h = 1469598103934665603ull;
    for (int32_t v : key) {
        h ^= static_cast<uint32_t>(v);
        h *= 1099511628211ull;
    }
    return h;
}

// How far past the path's box cairo reckons a shape may reach, in whole
// pixels with one to spare: half the width for a stroke, or the longest
// miter at a miter join.
int Margin(const ShapeStyle& style)
{
    if (!style.stroke) return 1;
    double expansion = 0.5;
    if (style.join == CAIRO_LINE_JOIN_MITER) expansion = std::max(expansion, M_SQRT2 * style.miterLimit);
    return static_cast<int>(std::ceil(expansion * style.width)) + 1;
}

bool Upright(int32_t dx, int32_t dy) { return dx == 0 || dy == 0; }

// Whether cairo draws the path moved by whole pixels exactly as moved. It
// does for fills, and for strokes wherever its joins work from slopes and
// offsets alone (round and bevel joins, the fans inside curves). A miter
// join intersects the two edges in floating point from absolute
// coordinates, which rounds differently at different places unless the
// slopes are upright (whole products throughout). Dashes are laid along
// absolute coordinates too, and are left to cairo.
bool MovesExactly(const ShapeStyle& style, const std::vector<PathOp>& ops, const int32_t* p)
{
    if (!style.stroke) return true;
    if (style.dashCount > 0) return false;
    if (style.join != CAIRO_LINE_JOIN_MITER) return true;
    bool upright = true;
    int segments = 0;
    bool closed = false;
    size_t at = 0;
    int32_t startX = 0, startY = 0, x = 0, y = 0;
    for (PathOp op : ops) {
        switch (op) {
        case PathOp::Move:
            x = startX = p[2 * at];
            y = startY = p[2 * at + 1];
            ++at;
            break;
        case PathOp::Line: {
            const int32_t nx = p[2 * at], ny = p[2 * at + 1];
            ++at;
            if (nx != x || ny != y) {
                ++segments;
                upright = upright && Upright(nx - x, ny - y);
            }
            x = nx;
            y = ny;
            break;
        }
        case PathOp::Curve: {
            // The slopes the curve joins its neighbours at: from its start
            // to the first control point apart from it, and into its end.
            const int32_t* c = p + 2 * at;
            at += 3;
            int32_t sx = x, sy = y;
            for (int i = 0; i < 3 && sx == x && sy == y; ++i) {
                sx = c[2 * i];
                sy = c[2 * i + 1];
            }
            const int32_t ex = c[4], ey = c[5];
            int32_t bx = ex, by = ey;
            for (int i = 1; i >= -1 && bx == ex && by == ey; --i) {
                bx = i >= 0 ? c[2 * i] : x;
                by = i >= 0 ? c[2 * i + 1] : y;
            }
            upright = upright && Upright(sx - x, sy - y) && Upright(ex - bx, ey - by);
            segments += 2;
            x = ex;
            y = ey;
            break;
        }
        case PathOp::Close:
            if (x != startX || y != startY) upright = upright && Upright(startX - x, startY - y);
            closed = true;
            x = startX;
            y = startY;
            break;
        }
    }
    // A lone segment has no join at all.
    return upright || (segments <= 1 && !closed);
}

// Draws the path, its points as the key holds them (relative fixed point),
// on a clear mask of the reach, and keeps the covered runs.
void Rasterize(Stamp& stamp, const ShapeStyle& style, const std::vector<PathOp>& ops, const int32_t* points,
               int margin)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, stamp.width, stamp.height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return;
    }
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, style.smooth ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    cairo_new_path(cr);
    const double shift = margin;
    auto at = [&](size_t i, double& x, double& y) {
        x = points[2 * i] / 256.0 + shift;
        y = points[2 * i + 1] / 256.0 + shift;
    };
    size_t next = 0;
    for (PathOp op : ops) {
        double x1, y1, x2, y2, x3, y3;
        switch (op) {
        case PathOp::Move: at(next++, x1, y1); cairo_move_to(cr, x1, y1); break;
        case PathOp::Line: at(next++, x1, y1); cairo_line_to(cr, x1, y1); break;
        case PathOp::Curve:
            at(next++, x1, y1);
            at(next++, x2, y2);
            at(next++, x3, y3);
            cairo_curve_to(cr, x1, y1, x2, y2, x3, y3);
            break;
        case PathOp::Close: cairo_close_path(cr); break;
        }
    }
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    if (style.stroke) {
        cairo_set_line_width(cr, style.width);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(cr, style.join);
        cairo_set_miter_limit(cr, style.miterLimit);
        if (style.dashCount > 0) cairo_set_dash(cr, style.dash, style.dashCount, 0);
        cairo_stroke(cr);
    } else {
        cairo_set_fill_rule(cr, style.winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
        cairo_fill(cr);
    }
    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    if (drawn) {
        const uint8_t* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        bool border = false;
        RECT ink{stamp.width, stamp.height, 0, 0};
        for (int y = 0; y < stamp.height; ++y) {
            const uint8_t* row = data + static_cast<size_t>(y) * stride;
            for (int x = 0; x < stamp.width;) {
                if (row[x] == 0) {
                    ++x;
                    continue;
                }
                const int start = x;
                if (y == 0 || y == stamp.height - 1 || start == 0) border = true;
                // Runs of whole coverage and of partial coverage apart:
                // the first are plain fills.
                const bool whole = row[start] == 255;
                while (x < stamp.width && row[x] != 0 && (row[x] == 255) == whole) ++x;
                if (x == stamp.width) border = true;
                ink = RECT{std::min<LONG>(ink.left, start), std::min<LONG>(ink.top, y), std::max<LONG>(ink.right, x),
                           std::max<LONG>(ink.bottom, y + 1)};
                stamp.runs.push_back({y, start, x - start, stamp.coverage.size(), whole});
                if (!whole) stamp.coverage.insert(stamp.coverage.end(), row + start, row + x);
            }
        }
        stamp.usable = !border;
        if (ink.left < ink.right) stamp.ink = ink;
    }
    cairo_surface_destroy(surface);
}

// Two bytes at once (bits 0-7 and 16-23) times a coverage, each rounded as
// cairo's span filler rounds: (t + t / 256) / 256 with t = product + 127.
inline uint32_t ScalePair(uint32_t v, uint32_t a)
{
    const uint32_t t = (v & 0x00FF00FFu) * a + 0x007F007Fu;
    return ((t + ((t >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}

// Each byte becomes s x a + d x (255 - a); the sum never passes 255, so no
// byte carries into the next.
inline uint32_t Blend(uint32_t s, uint32_t a, uint32_t d)
{
    const uint32_t rest = 255 - a;
    return (ScalePair(s, a) + ScalePair(d, rest)) | ((ScalePair(s >> 8, a) + ScalePair(d >> 8, rest)) << 8);
}

} // namespace

void DevicePoint(const cairo_matrix_t& m, const Gdiplus::PointF& p, double& x, double& y)
{
    x = p.X;
    y = p.Y;
    cairo_matrix_transform_point(&m, &x, &y);
    x = std::clamp(x, -kCoordinateLimit, kCoordinateLimit);
    y = std::clamp(y, -kCoordinateLimit, kCoordinateLimit);
}

StampCache::StampCache() = default;
StampCache::~StampCache() = default;

Stamp* StampCache::Lookup(uint64_t hash)
{
    for (const auto& stamp : stamps_) {
        if (stamp->hash == hash && stamp->key == key_) return stamp.get();
    }
    return nullptr;
}

bool StampCache::Find(const ShapeStyle& style, const PathData& path, const cairo_matrix_t& m, PlacedStamp& placed)
{
    if (!g_enabled) return false;
    const size_t count = path.points.size();
    if (count == 0 || count > kMostPoints) return false;

    // The style, the operations, then the points in fixed point (made
    // relative to the pixel corner once their box is known).
    std::vector<int32_t>& key = key_;
    key.clear();
    key.push_back((style.stroke ? 1 : 0) | (style.smooth ? 2 : 0) | (style.winding ? 4 : 0));
    key.push_back(static_cast<int32_t>(style.join));
    key.push_back(style.dashCount);
    if (style.stroke) {
        PushDouble(key, style.width);
        PushDouble(key, style.miterLimit);
        for (int i = 0; i < style.dashCount; ++i) PushDouble(key, style.dash[i]);
    }
    key.push_back(static_cast<int32_t>(path.ops.size()));
    for (PathOp op : path.ops) key.push_back(static_cast<int32_t>(op));
    const size_t pointsAt = key.size();
    key.resize(pointsAt + 2 * count);
    int32_t* fixed = key.data() + pointsAt;
    int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
    for (size_t i = 0; i < count; ++i) {
        double x, y;
        DevicePoint(m, path.points[i], x, y);
        if (!(std::fabs(x) < kFarthest && std::fabs(y) < kFarthest)) return false;
        const int32_t fx = ToFixed(x), fy = ToFixed(y);
        fixed[2 * i] = fx;
        fixed[2 * i + 1] = fy;
        minX = std::min(minX, fx);
        maxX = std::max(maxX, fx);
        minY = std::min(minY, fy);
        maxY = std::max(maxY, fy);
    }
    // The pixel corner at or above and left of the path: arithmetic shifts
    // round down for negative coordinates too.
    const int32_t cornerX = minX >> 8, cornerY = minY >> 8;
    const int margin = Margin(style);
    const int width = ((maxX + 255) >> 8) - cornerX + 2 * margin;
    const int height = ((maxY + 255) >> 8) - cornerY + 2 * margin;
    if (width > kLargestReach || height > kLargestReach) return false;
    for (size_t i = 0; i < count; ++i) {
        fixed[2 * i] -= cornerX * 256;
        fixed[2 * i + 1] -= cornerY * 256;
    }
    if (!MovesExactly(style, path.ops, fixed)) return false;
    // The shapes of one series alternate between a few stamps: those are
    // compared first, without hashing the key.
    Stamp* found = nullptr;
    for (Stamp* stamp : recent_) {
        if (stamp && stamp->key == key) {
            found = stamp;
            break;
        }
    }
    const uint64_t hash = found ? found->hash : Hash(key);
    if (!found) found = Lookup(hash);
    if (!found) {
        std::unique_ptr<Stamp> made = std::make_unique<Stamp>();
        made->key = key;
        made->hash = hash;
        made->left = -margin;
        made->top = -margin;
        made->width = width;
        made->height = height;
        Rasterize(*made, style, path.ops, made->key.data() + pointsAt, margin);
        if (stamps_.size() < kKept) {
            stamps_.push_back(std::move(made));
            found = stamps_.back().get();
        } else {
            auto oldest = std::min_element(stamps_.begin(), stamps_.end(),
                                           [](const auto& a, const auto& b) { return a->lastUse < b->lastUse; });
            for (Stamp*& stamp : recent_) {
                if (stamp == oldest->get()) stamp = nullptr;
            }
            *oldest = std::move(made);
            found = oldest->get();
        }
    }
    found->lastUse = ++clock_;
    if (recent_[0] != found) {
        recent_[1] = recent_[0];
        recent_[0] = found;
    }
    if (!found->usable) return false;
    placed.stamp = found;
    placed.x = cornerX + found->left;
    placed.y = cornerY + found->top;
    // Where the outline cairo scan-converts lies: within the points' box (a
    // curve keeps inside its control points), and for a stroke half its
    // width beyond on each axis (butt caps; a miter only at upright joins),
    // with an eighth of a pixel for the flattening of curves. The pixels
    // written lie within it all the same.
    const int32_t spread = style.stroke ? static_cast<int32_t>(std::ceil(style.width * 128.0)) + 32 : 0;
    const RECT& ink = found->ink;
    placed.reach = RECT{std::min<LONG>(((minX - spread) >> 8) - 1, placed.x + ink.left),
                        std::min<LONG>(((minY - spread) >> 8) - 1, placed.y + ink.top),
                        std::max<LONG>(((maxX + spread + 255) >> 8) + 1, placed.x + ink.right),
                        std::max<LONG>(((maxY + spread + 255) >> 8) + 1, placed.y + ink.bottom)};
    return true;
}

void DrawStamp(const PlacedStamp& placed, uint32_t colour, uint8_t* bits, int stride)
{
    // cairo's pixel of an opaque colour sets the x byte.
    const uint32_t pixel = 0xFF000000u | (colour & 0xFFFFFFu);
    ++g_drawn;
    const Stamp& stamp = *placed.stamp;
    const uint8_t* coverage = stamp.coverage.data();
    // The rows are asked for all at once, so that a stamp far from the last
    // waits for memory once rather than once a row.
    if (!stamp.runs.empty()) {
        const RECT& r = placed.reach;
        for (LONG y = r.top + 1; y < r.bottom - 1; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(bits + static_cast<ptrdiff_t>(y) * stride);
            __builtin_prefetch(row + r.left + 1, 1);
            __builtin_prefetch(row + r.right - 2, 1);
        }
    }
    for (const Run& run : stamp.runs) {
        auto* d = reinterpret_cast<uint32_t*>(bits + static_cast<ptrdiff_t>(placed.y + run.row) * stride) + placed.x +
                  run.x;
        if (run.whole) {
            std::fill_n(d, run.length, pixel);
            continue;
        }
        const uint8_t* c = coverage + run.at;
        for (int i = 0; i < run.length; ++i) d[i] = Blend(pixel, c[i], d[i]);
    }
}

void EnableStamps(bool on) { g_enabled = on; }

bool StampsEnabled() { return g_enabled; }

uint64_t StampsDrawn() { return g_drawn; }

} // namespace qvplatform::gdiplus
