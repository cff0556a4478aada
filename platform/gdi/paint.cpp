// Painting of device areas with raster operations, pens and brushes.
#include "platform/gdi/paint.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/gdi/saturate.h"

namespace qvplatform::gdi {

namespace {

// Eight rows of eight bits, top row first, bit 7 the leftmost pixel.
constexpr uint8_t kHatches[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF}, // horizontal
    {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01}, // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}, // forward diagonal
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}, // backward diagonal
    {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0xFF}, // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}, // diagonal cross
};

int Modulo(long value, int m)
{
    const long r = value % m;
    return static_cast<int>(r < 0 ? r + m : r);
}

template <typename F>
void ForEachPixel(const Region& area, F&& f)
{
    for (const Band& band : area.Bands())
        for (int y = band.top; y < band.bottom; ++y)
            for (const Span& s : band.spans)
                for (int x = s.left; x < s.right; ++x) f(x, y);
}

void SetSource(cairo_t* cr, COLORREF colour)
{
    cairo_set_source_rgb(cr, GetRValue(colour) / 255.0, GetGValue(colour) / 255.0, GetBValue(colour) / 255.0);
}

void PageFill(Target& target, const Region& area, COLORREF colour)
{
    cairo_t* cr = target.page;
    cairo_save(cr);
    for (const RECT& r : area.Rects()) cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    SetSource(cr, colour);
    cairo_fill(cr);
    cairo_restore(cr);
}

void ClipPage(cairo_t* cr, const Region& drawable)
{
    for (const RECT& r : drawable.Rects()) cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_clip(cr);
}

} // namespace

bool InsideOneRect(const Region& region, double left, double top, double right, double bottom)
{
    for (const RECT& r : region.Rects())
        if (left >= r.left && top >= r.top && right <= r.right && bottom <= r.bottom) return true;
    return false;
}

namespace {

// The dash pattern of a cosmetic style, in pixels, starting with a dash.
std::vector<int> StylePattern(const PenObject& pen)
{
    switch (pen.Style()) {
    case PS_DASH: return {18, 6};
    case PS_DOT: return {3, 3};
    case PS_DASHDOT: return {9, 6, 3, 6};
    case PS_DASHDOTDOT: return {9, 3, 3, 3, 3, 3};
    case PS_ALTERNATE: return {1, 1};
    case PS_USERSTYLE: {
        std::vector<int> pattern;
        for (DWORD v : pen.userStyle) pattern.push_back(std::max<int>(1, static_cast<int>(std::min<DWORD>(v, 1 << 16))));
        return pattern;
    }
    default: return {};
    }
}

// Wider than this a pen covers any surface it touches; stored pictures may
// ask for any width, and cairo's joins grow with it.
constexpr double kWidestPen = 65536;
constexpr double kCairoRange = 4194304;

double DevicePenWidth(const DcObject& dc, const PenObject& pen)
{
    const double width = pen.width <= 1 ? 1.0 : LogicalToDeviceLength(dc, pen.width);
    return std::isfinite(width) ? std::clamp(width, 1.0, kWidestPen) : 1.0;
}

// Cuts the segment to the square cairo's fixed-point numbers hold. True when
// nothing was cut; when nothing is left, x0 becomes NaN.
bool ClipToCairoRange(double& x0, double& y0, double& x1, double& y1)
{
    auto inside = [](double v) { return v >= -kCairoRange && v <= kCairoRange; };
    if (inside(x0) && inside(y0) && inside(x1) && inside(y1)) return true;
    // Liang-Barsky against the square.
    double t0 = 0, t1 = 1;
    const double dx = x1 - x0, dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 + kCairoRange, kCairoRange - x0, y0 + kCairoRange, kCairoRange - y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) t0 = 2; // parallel and outside
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
    }
    if (t0 > t1) {
        x0 = std::nan("");
        return false;
    }
    const double ax = x0 + t0 * dx, ay = y0 + t0 * dy;
    x1 = x0 + t1 * dx, y1 = y0 + t1 * dy;
    x0 = ax, y0 = ay;
    return false;
}

void PenCairoStyle(cairo_t* cr, const PenObject& pen, double width)
{
    cairo_set_line_width(cr, width);
    switch (pen.style & PS_ENDCAP_MASK) {
    case PS_ENDCAP_SQUARE: cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE); break;
    case PS_ENDCAP_FLAT: cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT); break;
    default: cairo_set_line_cap(cr, width > 1 ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT); break;
    }
    switch (pen.style & PS_JOIN_MASK) {
    case PS_JOIN_BEVEL: cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL); break;
    case PS_JOIN_MITER: cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER); break;
    default: cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND); break;
    }
    const std::vector<int> pattern = StylePattern(pen);
    if (!pattern.empty()) {
        std::vector<double> dashes(pattern.begin(), pattern.end());
        const double scale = width > 1 && pen.Style() == PS_USERSTYLE ? 1.0 : 1.0;
        for (double& d : dashes) d *= scale;
        cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), 0);
    }
}

// The coverage of an A8 mask as a region (a pixel belongs from half cover).
Region MaskRegion(cairo_surface_t* mask, int x0, int y0)
{
    cairo_surface_flush(mask);
    const int w = cairo_image_surface_get_width(mask);
    const int h = cairo_image_surface_get_height(mask);
    const int stride = cairo_image_surface_get_stride(mask);
    const uint8_t* data = cairo_image_surface_get_data(mask);
    std::vector<std::vector<Span>> rows(static_cast<size_t>(std::max(0, h)));
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = data + static_cast<size_t>(y) * stride;
        auto& spans = rows[static_cast<size_t>(y)];
        for (int x = 0; x < w; ++x) {
            if (row[x] < 128) continue;
            if (!spans.empty() && spans.back().right == x0 + x) ++spans.back().right;
            else spans.push_back({x0 + x, x0 + x + 1});
        }
    }
    return Region::FromRows(y0, rows);
}

// The device box a path covers when stroked or filled as `measure` says,
// cut to `limit`: masks are only as large as what they can cover.
RECT PathBox(const RECT& limit, const std::function<void(cairo_t*, double*)>& measure)
{
    cairo_surface_t* tiny = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(tiny);
    double e[4] = {0, 0, 0, 0};
    measure(cr, e);
    cairo_destroy(cr);
    cairo_surface_destroy(tiny);
    RECT box{ClampEdge(std::floor(e[0]) - 1, limit.left, limit.right), ClampEdge(std::floor(e[1]) - 1, limit.top, limit.bottom),
             ClampEdge(std::ceil(e[2]) + 1, limit.left, limit.right), ClampEdge(std::ceil(e[3]) + 1, limit.top, limit.bottom)};
    if (box.right < box.left) box.right = box.left;
    if (box.bottom < box.top) box.bottom = box.top;
    return box;
}

// Runs `draw` on an A8 surface covering `limit` and answers what it covered.
Region RenderToRegion(const RECT& limit, const std::function<void(cairo_t*)>& draw)
{
    const int w = limit.right - limit.left;
    const int h = limit.bottom - limit.top;
    if (w <= 0 || h <= 0) return Region();
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(mask);
        return Region();
    }
    cairo_t* cr = cairo_create(mask);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_translate(cr, -limit.left, -limit.top);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    draw(cr);
    cairo_destroy(cr);
    Region region = MaskRegion(mask, limit.left, limit.top);
    cairo_surface_destroy(mask);
    return region;
}

// Bresenham from a to b, the end point left out.
template <typename F>
void LinePixels(POINT a, POINT b, const RECT& box, F&& plot)
{
    // Far-away lines are cut to the surface first; inside a few thousand
    // pixels the exact pixel walk below decides every pixel.
    double x0 = a.x, y0 = a.y, x1 = b.x, y1 = b.y;
    const double span = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    long skip = 0;
    if (span > 65536) {
        const double margin = 4;
        const double bx0 = box.left - margin, by0 = box.top - margin;
        const double bx1 = box.right + margin, by1 = box.bottom + margin;
        double t0 = 0, t1 = 1;
        const double dx = x1 - x0, dy = y1 - y0;
        const double p[4] = {-dx, dx, -dy, dy};
        const double q[4] = {x0 - bx0, bx1 - x0, y0 - by0, by1 - y0};
        for (int i = 0; i < 4; ++i) {
            if (p[i] == 0) {
                if (q[i] < 0) return;
                continue;
            }
            const double t = q[i] / p[i];
            if (p[i] < 0) t0 = std::max(t0, t);
            else t1 = std::min(t1, t);
        }
        if (t0 >= t1) return;
        skip = static_cast<long>(std::floor(t0 * span));
        const long count = static_cast<long>(std::ceil(t1 * span)) - skip;
        // Walk the same line, but only the steps that can be visible.
        const long total = static_cast<long>(span);
        for (long i = skip; i < skip + count && i < total; ++i) {
            const double t = static_cast<double>(i) / span;
            plot(static_cast<int>(std::lround(x0 + t * dx)), static_cast<int>(std::lround(y0 + t * dy)), i);
        }
        return;
    }
    int x = a.x, y = a.y;
    const int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
    const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    int err = dx + dy;
    long step = 0;
    while (x != b.x || y != b.y) {
        plot(x, y, step++);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

} // namespace

bool IsNullBrush(const BrushObject* brush) { return !brush || brush->style == BS_NULL; }

COLORREF PenColour(const DcObject& dc, const PenObject& pen)
{
    return pen.dcPen ? dc.state.dcPenColour : pen.colour;
}

COLORREF SolidBrushColour(const DcObject& dc, const BrushObject& brush)
{
    if (brush.dcBrush) return dc.state.dcBrushColour;
    if (brush.sysColour >= 0) return SystemColour(brush.sysColour);
    return brush.colour;
}

bool BrushColourAt(const DcObject& dc, const BrushObject& brush, int x, int y, COLORREF& colour)
{
    switch (brush.style) {
    case BS_NULL: return false;
    case BS_HATCHED: {
        const int px = Modulo(static_cast<long>(x) - dc.state.brushOrg.x, 8);
        const int py = Modulo(static_cast<long>(y) - dc.state.brushOrg.y, 8);
        if ((kHatches[brush.hatch][py] >> (7 - px)) & 1) {
            colour = brush.colour;
            return true;
        }
        if (dc.state.bkMode == TRANSPARENT) return false;
        colour = dc.state.bkColour;
        return true;
    }
    case BS_PATTERN: {
        const PixelBuffer& p = *brush.pattern;
        if (p.width <= 0 || p.height <= 0) return false;
        const int px = Modulo(static_cast<long>(x) - dc.state.brushOrg.x, p.width);
        const int py = Modulo(static_cast<long>(y) - dc.state.brushOrg.y, p.height);
        const uint32_t raw = p.Get(px, py);
        // A monochrome pattern takes the context's text and background.
        if (p.bitsPerPixel == 1) colour = raw ? dc.state.bkColour : dc.state.textColour;
        else colour = p.ColourOf(raw);
        return true;
    }
    default: colour = SolidBrushColour(dc, brush); return true;
    }
}

void SetPageBrushSource(cairo_t* cr, const DcObject& dc, const BrushObject& brush)
{
    if (brush.style != BS_PATTERN || !brush.pattern || brush.pattern->width <= 0 || brush.pattern->height <= 0 ||
        brush.pattern->width > 4096 || brush.pattern->height > 4096) {
        SetSource(cr, SolidBrushColour(dc, brush));
        return;
    }
    // A pattern brush on a page is a repeated tile of its colours at the
    // brush origin (a monochrome one in the context's text and background
    // colours), not one plain colour.
    const PixelBuffer& p = *brush.pattern;
    cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_RGB24, p.width, p.height);
    if (cairo_surface_status(tile) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(tile);
        SetSource(cr, SolidBrushColour(dc, brush));
        return;
    }
    cairo_surface_flush(tile);
    uint8_t* data = cairo_image_surface_get_data(tile);
    const int stride = cairo_image_surface_get_stride(tile);
    for (int j = 0; j < p.height; ++j)
        for (int i = 0; i < p.width; ++i) {
            COLORREF c = RGB(255, 255, 255);
            BrushColourAt(dc, brush, dc.state.brushOrg.x + i, dc.state.brushOrg.y + j, c);
            reinterpret_cast<uint32_t*>(data + static_cast<size_t>(j) * stride)[i] =
                (static_cast<uint32_t>(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c);
        }
    cairo_surface_mark_dirty(tile);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_matrix_t m;
    cairo_matrix_init_translate(&m, -static_cast<double>(dc.state.brushOrg.x), -static_cast<double>(dc.state.brushOrg.y));
    cairo_pattern_set_matrix(pattern, &m);
    cairo_set_source(cr, pattern);
    cairo_pattern_destroy(pattern);
    cairo_surface_destroy(tile);
}

void FillArea(DcObject& dc, Target& target, const Region& area, const BrushObject& brush, int rop2)
{
    if (brush.style == BS_NULL) return;
    const Region clipped = Combine(area, DrawableRegion(dc, target), RGN_AND);
    if (clipped.Empty()) return;
    if (target.page) {
        cairo_t* cr = target.page;
        cairo_save(cr);
        for (const RECT& r : clipped.Rects()) cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
        SetPageBrushSource(cr, dc, brush);
        cairo_fill(cr);
        cairo_restore(cr);
        return;
    }
    PixelBuffer& px = *target.pixels;
    const uint32_t mask = px.Mask();
    const bool solid = brush.style == BS_SOLID;
    const uint32_t solidRaw = px.RawOf(SolidBrushColour(dc, brush));
    if (solid && px.bitsPerPixel == 32) {
        // The common case, a whole span at a time.
        typedef uint32_t __attribute__((may_alias)) Word;
        for (const Band& band : clipped.Bands())
            for (int y = band.top; y < band.bottom; ++y) {
                Word* row = reinterpret_cast<Word*>(px.Row(y + target.origin.y)) + target.origin.x;
                for (const Span& s : band.spans) {
                    if (rop2 == R2_COPYPEN) std::fill(row + s.left, row + s.right, solidRaw);
                    else
                        for (int x = s.left; x < s.right; ++x) row[x] = Rop2(rop2, solidRaw, row[x]);
                }
            }
        return;
    }
    ForEachPixel(clipped, [&](int x, int y) {
        uint32_t pen = solidRaw;
        if (!solid) {
            COLORREF c;
            if (!BrushColourAt(dc, brush, x, y, c)) return;
            pen = px.RawOf(c);
        }
        const int sx = x + target.origin.x, sy = y + target.origin.y;
        px.Set(sx, sy, Rop2(rop2, pen, px.Get(sx, sy)) & mask);
    });
}

void PaintArea(DcObject& dc, Target& target, const Region& area, COLORREF colour, int rop2)
{
    BrushObject brush;
    brush.colour = colour;
    FillArea(dc, target, area, brush, rop2);
}

void PatternArea(DcObject& dc, Target& target, const Region& area, const BrushObject* brush, unsigned rop3)
{
    const Region clipped = Combine(area, DrawableRegion(dc, target), RGN_AND);
    if (clipped.Empty()) return;
    if (target.page) {
        // Pages know no raster operations: the pattern or the plain result.
        COLORREF c = RGB(255, 255, 255);
        if ((rop3 & 0xFF) == 0x00) c = 0;
        else if (brush && !IsNullBrush(brush)) c = SolidBrushColour(dc, *brush);
        PageFill(target, clipped, c);
        return;
    }
    PixelBuffer& px = *target.pixels;
    const uint32_t mask = px.Mask();
    ForEachPixel(clipped, [&](int x, int y) {
        COLORREF c = 0;
        uint32_t pat = 0;
        if (brush && BrushColourAt(dc, *brush, x, y, c)) pat = px.RawOf(c);
        const int sx = x + target.origin.x, sy = y + target.origin.y;
        px.Set(sx, sy, Rop3(rop3, pat, 0, px.Get(sx, sy)) & mask);
    });
}

// Adds a polyline through the pixel centres to the path: a pixel line runs
// through x + 0.5. Segments reaching beyond what cairo's numbers hold are
// cut to it; the figure breaks there, far outside any surface.
void AddLinePath(cairo_t* cr, const std::vector<POINT>& line, bool closed)
{
    bool open = false, whole = true;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const double sx = line[i].x + 0.5, sy = line[i].y + 0.5, ex = line[i + 1].x + 0.5, ey = line[i + 1].y + 0.5;
        double x0 = sx, y0 = sy, x1 = ex, y1 = ey;
        if (!ClipToCairoRange(x0, y0, x1, y1)) {
            whole = false;
            if (std::isnan(x0)) {
                open = false;
                continue;
            }
        }
        if (!open || x0 != sx || y0 != sy) cairo_move_to(cr, x0, y0);
        cairo_line_to(cr, x1, y1);
        open = x1 == ex && y1 == ey;
    }
    if (closed && whole) cairo_close_path(cr);
}

void StrokeLines(DcObject& dc, Target& target, const std::vector<POINT>& points, bool closed)
{
    PenObject* pen = FindPen(dc.state.pen);
    if (!pen || pen->Style() == PS_NULL || points.size() < 2) return;
    const COLORREF colour = PenColour(dc, *pen);
    const double width = DevicePenWidth(dc, *pen);
    std::vector<POINT> line = points;
    if (closed) line.push_back(points.front());
    if (target.page || width > 1.5) {
        StrokeShape(dc, target, [&](cairo_t* cr) { AddLinePath(cr, line, closed); });
        return;
    }
    const Region drawable = DrawableRegion(dc, target);
    if (drawable.Empty()) return;
    const RECT box = drawable.Box();
    PixelBuffer& px = *target.pixels;
    const uint32_t mask = px.Mask();
    const uint32_t penRaw = px.RawOf(colour);
    const uint32_t bkRaw = px.RawOf(dc.state.bkColour);
    const std::vector<int> pattern = StylePattern(*pen);
    int patternLength = 0;
    for (int v : pattern) patternLength += v;
    long styleStep = 0;
    auto plot = [&](int x, int y, long) {
        bool on = true;
        if (patternLength > 0) {
            int pos = static_cast<int>(styleStep % patternLength);
            size_t i = 0;
            while (pos >= pattern[i]) pos -= pattern[i++];
            on = (i % 2) == 0;
        }
        ++styleStep;
        if (!on && dc.state.bkMode == TRANSPARENT) return;
        if (!drawable.Contains(x, y)) return;
        const int sx = x + target.origin.x, sy = y + target.origin.y;
        px.Set(sx, sy, Rop2(dc.state.rop2, on ? penRaw : bkRaw, px.Get(sx, sy)) & mask);
    };
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const long before = styleStep;
        long last = -1;
        LinePixels(line[i], line[i + 1], box, [&](int x, int y, long step) {
            // Far lines are walked from their first visible step.
            if (last < 0) styleStep = before + step;
            last = step;
            plot(x, y, step);
        });
    }
}

void StrokePolylines(DcObject& dc, Target& target, const std::vector<std::vector<POINT>>& lines, bool closed)
{
    if (!target.page) {
        for (const std::vector<POINT>& line : lines) StrokeLines(dc, target, line, closed);
        return;
    }
    PenObject* pen = FindPen(dc.state.pen);
    if (!pen || pen->Style() == PS_NULL) return;
    // One path of many figures: each figure starts its dashes afresh and
    // closes with its own join, as each drawn alone would, and the page
    // gets one stroke for all.
    StrokeShape(dc, target, [&](cairo_t* cr) {
        for (const std::vector<POINT>& line : lines) {
            if (line.size() < 2) continue;
            if (!closed) {
                AddLinePath(cr, line, false);
                continue;
            }
            std::vector<POINT> figure = line;
            figure.push_back(line.front());
            AddLinePath(cr, figure, true);
        }
    });
}

namespace {

// Dotted and dashed strokes a print job has drawn, each kept as a recorded
// form. A PDF surface measures a stroke by stroking it, every dash of it,
// both when it sorts the page's drawing and when it writes it out: a page
// of dotted grid lines costs far more there than its lines. The pages of a
// sheet draw the very same grid again and again; drawn from the form a
// page keeps, the grid is written once and measured once a page less,
// and it renders as the stroke itself. Kept with the job's surface.
struct KeptStroke {
    std::vector<double> key; // the state and path the stroke was drawn with
    cairo_surface_t* form = nullptr;
};
struct KeptStrokes {
    std::vector<KeptStroke> strokes; // the most recently drawn last
    ~KeptStrokes()
    {
        for (KeptStroke& kept : strokes) cairo_surface_destroy(kept.form);
    }
};
constexpr size_t kMostKeptStrokes = 8;
const cairo_user_data_key_t kKeptStrokesKey{};

void FreeKeptStrokes(void* strokes) { delete static_cast<KeptStrokes*>(strokes); }

// Everything the stroke of the path depends on, as numbers.
std::vector<double> StrokeKey(cairo_t* cr, const cairo_path_t* path)
{
    std::vector<double> key;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    double red = 0, green = 0, blue = 0, alpha = 0;
    cairo_pattern_get_rgba(cairo_get_source(cr), &red, &green, &blue, &alpha);
    const int dashes = cairo_get_dash_count(cr);
    key.reserve(16 + static_cast<size_t>(dashes) + static_cast<size_t>(path->num_data) * 2);
    key.insert(key.end(), {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0, cairo_get_line_width(cr),
                           static_cast<double>(cairo_get_line_cap(cr)), static_cast<double>(cairo_get_line_join(cr)),
                           cairo_get_miter_limit(cr), cairo_get_tolerance(cr),
                           static_cast<double>(cairo_get_antialias(cr)), red, green, blue, alpha,
                           static_cast<double>(dashes)});
    std::vector<double> pattern(static_cast<size_t>(dashes));
    double offset = 0;
    cairo_get_dash(cr, pattern.data(), &offset);
    key.insert(key.end(), pattern.begin(), pattern.end());
    key.push_back(offset);
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
        const cairo_path_data_t& header = path->data[i];
        key.push_back(static_cast<double>(header.header.type));
        for (int k = 1; k < header.header.length; ++k) {
            key.push_back(path->data[i + k].point.x);
            key.push_back(path->data[i + k].point.y);
        }
    }
    return key;
}

// Records into a form the dashed stroke of a path whose figures are each one
// level or upright segment, with butt caps. A dash of such a line is the
// rectangle of its length across the pen: the plain stroke of the lines,
// clipped to the stripes where their dashes fall, covers what the dashes
// would. A PDF surface measures a dashed stroke by stroking every dash, in
// each page's sorting of its drawing as well; the stripes and the lines it
// measures as they are. A pattern starts again at the start of each line
// and runs along it, so the lines go in groups by where their pattern
// falls on the page, a clip of stripes each. False, with nothing recorded,
// for any other path.
bool RecordAxisDashesAsStripes(cairo_t* rc, const cairo_path_t* path, std::vector<double> dashes, double offset)
{
    if (cairo_get_line_cap(rc) != CAIRO_LINE_CAP_BUTT || dashes.empty()) return false;
    // An odd pattern runs twice, on and off changing places.
    if (dashes.size() % 2 != 0) dashes.insert(dashes.end(), dashes.begin(), dashes.end());
    double period = 0;
    for (double d : dashes) {
        if (!(d >= 0) || !std::isfinite(d)) return false;
        period += d;
    }
    if (!(period > 0) || !std::isfinite(offset)) return false;
    struct Segment {
        double x0, y0, x1, y1;
    };
    struct Group {
        bool upright;
        double direction;
        double phase; // the pattern's place at the page's 0 along the lines
        std::vector<Segment> segments;
        double low = INFINITY, high = -INFINITY;   // along the lines
        double first = INFINITY, last = -INFINITY; // across them
    };
    std::vector<Group> groups;
    for (int i = 0; i < path->num_data;) {
        const cairo_path_data_t& move = path->data[i];
        if (move.header.type != CAIRO_PATH_MOVE_TO || i + move.header.length >= path->num_data) return false;
        const cairo_path_data_t& line = path->data[i + move.header.length];
        if (line.header.type != CAIRO_PATH_LINE_TO) return false;
        const int next = i + move.header.length + line.header.length;
        if (next < path->num_data && path->data[next].header.type != CAIRO_PATH_MOVE_TO) return false;
        const Segment s{path->data[i + 1].point.x, path->data[i + 1].point.y, path->data[i + move.header.length + 1].point.x,
                        path->data[i + move.header.length + 1].point.y};
        i = next;
        const bool level = s.y0 == s.y1, upright = s.x0 == s.x1;
        if (level && upright) continue; // a butt-capped point draws nothing
        if (!level && !upright) return false;
        const double start = upright ? s.y0 : s.x0, end = upright ? s.y1 : s.x1;
        const double direction = end > start ? 1.0 : -1.0;
        // Along the line the pattern stands at direction * (t - start) + offset.
        double phase = std::fmod(offset - direction * start, period);
        if (phase < 0) phase += period;
        auto group = std::find_if(groups.begin(), groups.end(), [&](const Group& g) {
            return g.upright == upright && g.direction == direction && g.phase == phase;
        });
        if (group == groups.end()) group = groups.insert(groups.end(), Group{upright, direction, phase, {}});
        group->segments.push_back(s);
        group->low = std::min({group->low, start, end});
        group->high = std::max({group->high, start, end});
        const double across = upright ? s.x0 : s.y0;
        group->first = std::min(group->first, across);
        group->last = std::max(group->last, across);
    }
    // So many stripes cost more than the dashes.
    constexpr double kMostStripes = 1 << 16;
    double stripes = 0;
    for (const Group& g : groups) stripes += (g.high - g.low) / period * static_cast<double>(dashes.size() / 2);
    if (stripes > kMostStripes) return false;
    const double reach = cairo_get_line_width(rc);
    for (const Group& g : groups) {
        cairo_save(rc);
        // The dashes' stripes over the group's lines: the pattern stands at
        // u = direction * t + phase, so a dash [a, b) of a period starting
        // at u = k * period covers t from (k * period + a - phase) *
        // direction to (k * period + b - phase) * direction.
        const double uLow = std::min(g.direction * g.low, g.direction * g.high) + g.phase;
        const double uHigh = std::max(g.direction * g.low, g.direction * g.high) + g.phase;
        for (double k = std::floor(uLow / period) * period; k < uHigh; k += period) {
            double at = k;
            for (size_t d = 0; d < dashes.size(); at += dashes[d], ++d) {
                if (d % 2 != 0 || dashes[d] <= 0) continue;
                const double t0 = g.direction * (at - g.phase), t1 = g.direction * (at + dashes[d] - g.phase);
                const double from = std::min(t0, t1), length = std::fabs(t1 - t0);
                if (g.upright) cairo_rectangle(rc, g.first - reach, from, g.last - g.first + 2 * reach, length);
                else cairo_rectangle(rc, from, g.first - reach, length, g.last - g.first + 2 * reach);
            }
        }
        cairo_clip(rc);
        for (const Segment& s : g.segments) {
            cairo_move_to(rc, s.x0, s.y0);
            cairo_line_to(rc, s.x1, s.y1);
        }
        cairo_stroke(rc);
        cairo_restore(rc);
    }
    return true;
}

// Strokes the current path of a page with its dashes from a kept form, one
// recorded for it when none is; false when the surface keeps none.
bool StrokeFromKeptForm(cairo_t* cr, const Target& target)
{
    if (cairo_pattern_get_type(cairo_get_source(cr)) != CAIRO_PATTERN_TYPE_SOLID) return false;
    cairo_surface_t* surface = cairo_get_target(cr);
    auto* kept = static_cast<KeptStrokes*>(cairo_surface_get_user_data(surface, &kKeptStrokesKey));
    if (kept == nullptr) {
        kept = new KeptStrokes;
        if (cairo_surface_set_user_data(surface, &kKeptStrokesKey, kept, FreeKeptStrokes) != CAIRO_STATUS_SUCCESS) {
            delete kept;
            return false;
        }
    }
    cairo_path_t* path = cairo_copy_path(cr);
    if (path->status != CAIRO_STATUS_SUCCESS) {
        cairo_path_destroy(path);
        return false;
    }
    std::vector<double> key = StrokeKey(cr, path);
    auto found = std::find_if(kept->strokes.begin(), kept->strokes.end(),
                              [&](const KeptStroke& stroke) { return stroke.key == key; });
    if (found == kept->strokes.end()) {
        // Recorded in the page's own units, over the whole page, so that the
        // form cuts nothing of what the stroke covers.
        const cairo_rectangle_t extents{0, 0, static_cast<double>(target.width), static_cast<double>(target.height)};
        KeptStroke stroke;
        stroke.key = std::move(key);
        stroke.form = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
        cairo_t* rc = cairo_create(stroke.form);
        // The path was copied in the page's user space, where the form is
        // painted: the form records it in the same units.
        cairo_set_line_width(rc, cairo_get_line_width(cr));
        cairo_set_line_cap(rc, cairo_get_line_cap(cr));
        cairo_set_line_join(rc, cairo_get_line_join(cr));
        cairo_set_miter_limit(rc, cairo_get_miter_limit(cr));
        cairo_set_tolerance(rc, cairo_get_tolerance(cr));
        cairo_set_antialias(rc, cairo_get_antialias(cr));
        const int dashes = cairo_get_dash_count(cr);
        std::vector<double> pattern(static_cast<size_t>(dashes));
        double offset = 0;
        cairo_get_dash(cr, pattern.data(), &offset);
        cairo_set_source(rc, cairo_get_source(cr));
        if (!RecordAxisDashesAsStripes(rc, path, pattern, offset)) {
            cairo_set_dash(rc, pattern.data(), dashes, offset);
            cairo_append_path(rc, path);
            cairo_stroke(rc);
        }
        const bool recorded = cairo_status(rc) == CAIRO_STATUS_SUCCESS;
        cairo_destroy(rc);
        if (!recorded) {
            cairo_surface_destroy(stroke.form);
            cairo_path_destroy(path);
            return false;
        }
        if (kept->strokes.size() >= kMostKeptStrokes) {
            cairo_surface_destroy(kept->strokes.front().form);
            kept->strokes.erase(kept->strokes.begin());
        }
        kept->strokes.push_back(std::move(stroke));
        found = kept->strokes.end() - 1;
    } else if (found != kept->strokes.end() - 1) {
        std::rotate(found, found + 1, kept->strokes.end());
        found = kept->strokes.end() - 1;
    }
    cairo_path_destroy(path);
    cairo_new_path(cr);
    cairo_set_source_surface(cr, found->form, 0, 0);
    cairo_paint(cr);
    return true;
}

} // namespace

void StrokeShape(DcObject& dc, Target& target, const PathBuilder& path)
{
    PenObject* pen = FindPen(dc.state.pen);
    if (!pen || pen->Style() == PS_NULL) return;
    const COLORREF colour = PenColour(dc, *pen);
    const double width = DevicePenWidth(dc, *pen);
    const Region drawable = DrawableRegion(dc, target);
    if (drawable.Empty()) return;
    if (target.page) {
        cairo_t* cr = target.page;
        cairo_save(cr);
        PenCairoStyle(cr, *pen, width);
        path(cr);
        // The path's own extents widened by the pen's reach hold the
        // stroke, whatever its caps and joins; the exact extents, which
        // walk every dash of a dotted line, are asked for only when that
        // box is not wholly drawable.
        double e[4];
        cairo_path_extents(cr, &e[0], &e[1], &e[2], &e[3]);
        double spread = cairo_get_line_cap(cr) == CAIRO_LINE_CAP_SQUARE ? M_SQRT2 : 1.0;
        if (cairo_get_line_join(cr) == CAIRO_LINE_JOIN_MITER) spread = std::max(spread, cairo_get_miter_limit(cr));
        const double reach = cairo_get_line_width(cr) / 2 * spread;
        bool inside = InsideOneRect(drawable, e[0] - reach, e[1] - reach, e[2] + reach, e[3] + reach);
        if (!inside) {
            cairo_stroke_extents(cr, &e[0], &e[1], &e[2], &e[3]);
            inside = InsideOneRect(drawable, e[0], e[1], e[2], e[3]);
        }
        if (!inside) {
            cairo_new_path(cr);
            ClipPage(cr, drawable);
            path(cr);
        }
        SetSource(cr, colour);
        if (inside && cairo_get_dash_count(cr) > 0 && StrokeFromKeptForm(cr, target)) {
            cairo_restore(cr);
            return;
        }
        cairo_stroke(cr);
        cairo_restore(cr);
        return;
    }
    const RECT box = PathBox(drawable.Box(), [&](cairo_t* cr, double* e) {
        PenCairoStyle(cr, *pen, width);
        path(cr);
        cairo_stroke_extents(cr, &e[0], &e[1], &e[2], &e[3]);
    });
    const Region covered = RenderToRegion(box, [&](cairo_t* cr) {
        PenCairoStyle(cr, *pen, width);
        path(cr);
        cairo_stroke(cr);
    });
    PaintArea(dc, target, covered, colour, dc.state.rop2);
}

Region FillShapeRegion(const PathBuilder& path, const RECT& limit, int fillMode)
{
    const RECT box = PathBox(limit, [&](cairo_t* cr, double* e) {
        path(cr);
        cairo_fill_extents(cr, &e[0], &e[1], &e[2], &e[3]);
    });
    return RenderToRegion(box, [&](cairo_t* cr) {
        cairo_set_fill_rule(cr, fillMode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
        path(cr);
        cairo_fill(cr);
    });
}

void BlendMask(DcObject& dc, Target& target, cairo_surface_t* mask, int x0, int y0, COLORREF colour)
{
    const Region drawable = DrawableRegion(dc, target);
    if (drawable.Empty() || !target.pixels) return;
    cairo_surface_flush(mask);
    const int w = cairo_image_surface_get_width(mask);
    const int h = cairo_image_surface_get_height(mask);
    const int stride = cairo_image_surface_get_stride(mask);
    const uint8_t* data = cairo_image_surface_get_data(mask);
    const Region area = Combine(drawable, Region::FromRect(x0, y0, x0 + w, y0 + h), RGN_AND);
    PixelBuffer& px = *target.pixels;
    const int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    const bool direct = px.bitsPerPixel >= 24;
    const uint32_t penRaw = px.RawOf(colour);
    ForEachPixel(area, [&](int x, int y) {
        const unsigned a = data[static_cast<size_t>(y - y0) * stride + (x - x0)];
        if (a == 0) return;
        const int sx = x + target.origin.x, sy = y + target.origin.y;
        if (!direct || a == 255) {
            // Indexed pixels cannot blend: half cover and more takes the colour.
            if (a >= 128) px.Set(sx, sy, (px.Get(sx, sy) & ~px.Mask()) | penRaw);
            return;
        }
        const uint32_t d = px.Get(sx, sy);
        const COLORREF dc0 = px.ColourOf(d);
        auto mix = [a](int fg, int bg) { return (fg * static_cast<int>(a) + bg * (255 - static_cast<int>(a)) + 127) / 255; };
        const COLORREF out = RGB(mix(r, GetRValue(dc0)), mix(g, GetGValue(dc0)), mix(b, GetBValue(dc0)));
        px.Set(sx, sy, (d & 0xFF000000u) | px.RawOf(out));
    });
}

} // namespace qvplatform::gdi
