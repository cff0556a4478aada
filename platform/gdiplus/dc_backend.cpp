// Drawing on a device context's pixels with cairo. Each call paints straight
// onto the context's surface, so GDI calls between GDI+ calls land in order.
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include <pango/pangocairo.h>

#include "platform/core/text.h"
#include "platform/gdi/dc.h"
#include "platform/gdiplus/backend.h"
#include "platform/gdiplus/objects.h"
#include "platform/gdiplus/stamps.h"

namespace qvplatform::gdiplus {
namespace {

using namespace Gdiplus;

// cairo's fixed-point coordinates hold about +-8 million; points far off
// any surface saturate well inside that, as GDI coordinates saturate.
constexpr double kCoordinateLimit = 4194304.0;
double Saturate(double v) { return std::clamp(v, -kCoordinateLimit, kCoordinateLimit); }

// Dash and gap lengths of the dash styles, as multiples of the width.
constexpr double kDash[] = {3, 1}, kDot[] = {1, 1}, kDashDot[] = {3, 1, 1, 1}, kDashDotDot[] = {3, 1, 1, 1, 1, 1};

void SetColour(cairo_t* cr, ARGB c)
{
    cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                          ((c >> 24) & 0xFF) / 255.0);
}

bool Smooth(SmoothingMode mode) { return mode == SmoothingModeHighQuality || mode == SmoothingModeAntiAlias; }

// World to device: page scale after the world transform, then the
// context's own origin. Pixel centres lie on whole coordinates; without
// smoothing a hair below the half, so that shapes on whole coordinates
// take the pixels right and below their edges, as the GDI's do.
cairo_matrix_t DeviceMatrix(const DrawState& state, double originX, double originY)
{
    const double offset = Smooth(state.smoothing) ? 0.5 : 0.5 - 1.0 / 256.0;
    cairo_matrix_t page;
    cairo_matrix_init(&page, state.pageScale, 0, 0, state.pageScale, originX + offset, originY + offset);
    cairo_matrix_t m;
    cairo_matrix_multiply(&m, &state.world, &page);
    return m;
}

void BuildPath(cairo_t* cr, const PathData& path, const cairo_matrix_t& m)
{
    cairo_new_path(cr);
    size_t at = 0;
    auto next = [&](double& x, double& y) { DevicePoint(m, path.points[at++], x, y); };
    for (PathOp op : path.ops) {
        double x1, y1, x2, y2, x3, y3;
        switch (op) {
        case PathOp::Move: next(x1, y1); cairo_move_to(cr, x1, y1); break;
        case PathOp::Line: next(x1, y1); cairo_line_to(cr, x1, y1); break;
        case PathOp::Curve:
            next(x1, y1);
            next(x2, y2);
            next(x3, y3);
            cairo_curve_to(cr, x1, y1, x2, y2, x3, y3);
            break;
        case PathOp::Close: cairo_close_path(cr); break;
        }
    }
}

// How cairo is told a pen under a device matrix: widths follow the
// transform (a pixel pen stays in pixels), a pen of width 0 is one pixel
// wide at any scale, and dash and gap lengths are multiples of the width.
ShapeStyle StrokeStyle(const PenData& pen, const cairo_matrix_t& m, bool smooth)
{
    ShapeStyle style;
    style.stroke = true;
    style.smooth = smooth;
    const double scale = std::sqrt(std::fabs(m.xx * m.yy - m.xy * m.yx));
    style.width = pen.width * (pen.unit == UnitWorld ? scale : 1.0);
    if (style.width < 1.0) style.width = 1.0;
    switch (pen.join) {
    case LineJoinBevel: style.join = CAIRO_LINE_JOIN_BEVEL; break;
    case LineJoinRound: style.join = CAIRO_LINE_JOIN_ROUND; break;
    default: style.join = CAIRO_LINE_JOIN_MITER; break;
    }
    const double* pattern = nullptr;
    switch (pen.dash) {
    case DashStyleDash: pattern = kDash; style.dashCount = 2; break;
    case DashStyleDot: pattern = kDot; style.dashCount = 2; break;
    case DashStyleDashDot: pattern = kDashDot; style.dashCount = 4; break;
    case DashStyleDashDotDot: pattern = kDashDotDot; style.dashCount = 6; break;
    default: break;
    }
    for (int i = 0; i < style.dashCount; ++i) style.dash[i] = pattern[i] * style.width;
    return style;
}

ShapeStyle FillStyle(const PathData& path, bool smooth)
{
    ShapeStyle style;
    style.smooth = smooth;
    style.winding = path.fillMode == FillModeWinding;
    return style;
}

// A vertical gradient tiles with the period of its rectangle; its first
// pixel row has the first colour and its last row the second.
cairo_pattern_t* GradientPattern(const BrushData& b, const cairo_matrix_t& m)
{
    const bool vertical = b.mode == LinearGradientModeVertical;
    const double length = vertical ? b.rect.Height : b.rect.Width;
    double x0 = b.rect.X, y0 = b.rect.Y;
    double x1 = vertical ? x0 : x0 + length, y1 = vertical ? y0 + length : y0;
    if (b.mode == LinearGradientModeForwardDiagonal || b.mode == LinearGradientModeBackwardDiagonal) {
        x1 = x0 + b.rect.Width;
        y1 = y0 + b.rect.Height;
    }
    cairo_matrix_transform_point(&m, &x0, &y0);
    cairo_matrix_transform_point(&m, &x1, &y1);
    cairo_pattern_t* p = cairo_pattern_create_linear(x0, y0, x1, y1);
    auto stop = [&](double at, ARGB c) {
        cairo_pattern_add_color_stop_rgba(p, at, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                                          ((c >> 24) & 0xFF) / 255.0);
    };
    const double last = length > 1 ? (length - 1) / length : 1.0;
    stop(0, b.colour);
    stop(last, b.colour2);
    stop(1, b.colour);
    cairo_pattern_set_extend(p, b.wrap == WrapModeClamp ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_REPEAT);
    return p;
}

} // namespace

bool ResolveFace(const LOGFONTW& font, std::string& face, double& em)
{
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return false;
    HFONT handle = CreateFontIndirectW(&font);
    HGDIOBJ previous = SelectObject(dc, handle);
    TEXTMETRICW tm{};
    WCHAR name[LF_FACESIZE] = {};
    const bool ok = GetTextMetricsW(dc, &tm) && GetTextFaceW(dc, LF_FACESIZE, name) > 0;
    SelectObject(dc, previous);
    DeleteObject(handle);
    DeleteDC(dc);
    if (!ok) return false;
    face = qvplatform::ToUtf8(name);
    em = tm.tmHeight - tm.tmInternalLeading;
    return em > 0;
}

namespace {

// The state's clip (device polygons) and smoothing, then the drawing.
void DrawClipped(cairo_t* cr, const DrawState& state, const double* origin,
                 const std::function<void(cairo_t*, const cairo_matrix_t&, const double*)>& draw)
{
    for (const auto& polygon : state.clip) {
        cairo_new_path(cr);
        for (const PointF& p : polygon) cairo_line_to(cr, Saturate(p.X + origin[0]), Saturate(p.Y + origin[1]));
        cairo_close_path(cr);
        cairo_clip(cr);
    }
    cairo_set_antialias(cr, Smooth(state.smoothing) ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    draw(cr, DeviceMatrix(state, origin[0], origin[1]), origin);
}

// Shapes and text drawn with cairo; where the pixels lie is the subclass's.
class CairoBackend : public GraphicsBackend {
public:
    Status Fill(const DrawState& state, const PathData& path, const BrushData& brush) override
    {
        return Paint(state, [&](cairo_t* cr, const cairo_matrix_t& m, const double* origin) {
            BuildPath(cr, path, m);
            cairo_set_fill_rule(cr, path.fillMode == FillModeWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
            if (brush.kind == BrushData::Kind::Solid) {
                SetColour(cr, brush.colour);
            } else {
                // Colours are taken at pixel centres exactly, smoothed or not.
                DrawState exact = state;
                exact.smoothing = SmoothingModeAntiAlias;
                cairo_pattern_t* p = GradientPattern(brush, DeviceMatrix(exact, origin[0], origin[1]));
                cairo_set_source(cr, p);
                cairo_pattern_destroy(p);
            }
            cairo_fill(cr);
        });
    }

    Status Stroke(const DrawState& state, const PathData& path, const PenData& pen) override
    {
        return Paint(state, [&](cairo_t* cr, const cairo_matrix_t& m, const double*) {
            BuildPath(cr, path, m);
            const ShapeStyle style = StrokeStyle(pen, m, Smooth(state.smoothing));
            cairo_set_line_width(cr, style.width);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
            cairo_set_line_join(cr, style.join);
            cairo_set_miter_limit(cr, style.miterLimit);
            if (style.dashCount) cairo_set_dash(cr, style.dash, style.dashCount, 0);
            SetColour(cr, pen.colour);
            cairo_stroke(cr);
        });
    }

    Status Text(const DrawState& state, const TextData& t) override
    {
        std::string face;
        double em = 0;
        if (!ResolveFace(t.font, face, em)) return GenericError;
        return Paint(state, [&](cairo_t* cr, const cairo_matrix_t& m, const double* origin) {
            cairo_transform(cr, &m);
            // Text is smoothed whatever the smoothing mode of shapes.
            cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
            PangoLayout* layout = pango_cairo_create_layout(cr);
            PangoFontDescription* desc = pango_font_description_new();
            pango_font_description_set_family(desc, face.c_str());
            pango_font_description_set_absolute_size(desc, std::clamp(std::isfinite(em) ? em : 1.0, 1.0, 32767.0) * PANGO_SCALE);
            pango_font_description_set_weight(desc, static_cast<PangoWeight>(t.font.lfWeight ? t.font.lfWeight : 400));
            pango_font_description_set_style(desc, t.font.lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
            pango_layout_set_font_description(layout, desc);
            pango_font_description_free(desc);
            const std::string utf8 = qvplatform::ToUtf8(t.text);
            pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
            if (t.font.lfUnderline) {
                // An underlined font underlines what it writes, as on the GDI.
                PangoAttrList* attributes = pango_attr_list_new();
                pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
                pango_layout_set_attributes(layout, attributes);
                pango_attr_list_unref(attributes);
            }
            if (t.rightToLeft) pango_layout_set_auto_dir(layout, FALSE);
            pango_cairo_update_layout(cr, layout);
            // The baseline sits where the GDI puts it: the ascent below the top.
            const double baseline = pango_layout_get_baseline(layout) / static_cast<double>(PANGO_SCALE);
            if (t.brush.kind == BrushData::Kind::Solid) {
                SetColour(cr, t.brush.colour);
            } else {
                DrawState exact = state;
                exact.smoothing = SmoothingModeAntiAlias;
                cairo_pattern_t* p = GradientPattern(t.brush, DeviceMatrix(exact, origin[0], origin[1]));
                cairo_pattern_set_matrix(p, &m);
                cairo_set_source(cr, p);
                cairo_pattern_destroy(p);
            }
            // The device matrix puts pixel centres on whole coordinates; text
            // boxes are edges, so take the half pixel back.
            const double half = Smooth(state.smoothing) ? 0.5 : 0.5 - 1.0 / 256.0;
            cairo_move_to(cr, t.layout.X - half, t.layout.Y + t.ascent - baseline - half);
            pango_cairo_show_layout(cr, layout);
            g_object_unref(layout);
        });
    }

protected:
    // Draws with the device matrix of the state, the state's clip and
    // smoothing set; `origin` is where device (0, 0) lies on the surface.
    using Draw = std::function<void(cairo_t*, const cairo_matrix_t&, const double* origin)>;
    virtual Status Paint(const DrawState& state, const Draw& draw) = 0;
};

class DcBackend : public CairoBackend {
public:
    explicit DcBackend(HDC dc) : dc_(dc) {}
    ~DcBackend() override { DropDirectContext(); }
    DcBackend(const DcBackend&) = delete;
    DcBackend& operator=(const DcBackend&) = delete;

    Status LendDc(HDC& dc) override
    {
        // Nothing is held back: every call has painted already.
        dc = dc_;
        return Ok;
    }
    Status ReturnDc(HDC dc) override { return dc == dc_ ? Ok : InvalidParameter; }

    Status Fill(const DrawState& state, const PathData& path, const BrushData& brush) override
    {
        if (brush.kind == BrushData::Kind::Solid &&
            Stamped(state, path, FillStyle(path, Smooth(state.smoothing)), brush.colour, nullptr))
            return Ok;
        return CairoBackend::Fill(state, path, brush);
    }

    Status Stroke(const DrawState& state, const PathData& path, const PenData& pen) override
    {
        if (Stamped(state, path, ShapeStyle{}, pen.colour, &pen)) return Ok;
        return CairoBackend::Stroke(state, path, pen);
    }

private:
    // Draws an opaque shape through a stamp where that gives cairo's own
    // pixels: on 32-bit pixels of a context whose drawable part and clip are
    // single boxes that hold the stamp's reach, so that the clip leaves the
    // shape's edges alone. False sends the call on to cairo.
    bool Stamped(const DrawState& state, const PathData& path, ShapeStyle style, ARGB colour, const PenData* pen)
    {
        using namespace qvplatform::gdi;
        if ((colour >> 24) != 0xFF || !StampsEnabled()) return false;
        DcObject* dc = FindDc(dc_);
        Target target;
        if (!dc || !GetTarget(*dc, target) || target.page || !target.pixels) return false;
        const PixelBuffer& pixels = *target.pixels;
        if (pixels.bitsPerPixel != 32 || pixels.bottomUp) return false;
        // What may be drawn, in surface pixels: the device within the pixels,
        // the visible part and the clip of the context, each one box.
        RECT allowed{std::max(0, target.origin.x), std::max(0, target.origin.y),
                     std::min(pixels.width, target.width + target.origin.x),
                     std::min(pixels.height, target.height + target.origin.y)};
        for (const std::optional<Region>* region : {&dc->visible, &dc->state.clip}) {
            if (!*region) continue;
            if ((*region)->Kind() != SIMPLEREGION) return false;
            const RECT box = (*region)->Box();
            Narrow(allowed, RECT{box.left + target.origin.x, box.top + target.origin.y, box.right + target.origin.x,
                                 box.bottom + target.origin.y});
        }
        const double ox = LogicalToDeviceX(*dc, 0) + target.origin.x, oy = LogicalToDeviceY(*dc, 0) + target.origin.y;
        for (const auto& polygon : state.clip) {
            RECT box;
            if (!PixelBox(polygon, ox, oy, box)) return false;
            Narrow(allowed, box);
        }
        const cairo_matrix_t m = DeviceMatrix(state, ox, oy);
        if (pen) style = StrokeStyle(*pen, m, Smooth(state.smoothing));
        PlacedStamp placed;
        if (!stamps_.Find(style, path, m, placed)) return false;
        const RECT& r = placed.reach;
        if (r.left < allowed.left || r.top < allowed.top || r.right > allowed.right || r.bottom > allowed.bottom)
            return false;
        DrawStamp(placed, colour & 0xFFFFFFu, pixels.bits, pixels.stride);
        return true;
    }

    static void Narrow(RECT& r, const RECT& by)
    {
        r.left = std::max(r.left, by.left);
        r.top = std::max(r.top, by.top);
        r.right = std::min(r.right, by.right);
        r.bottom = std::min(r.bottom, by.bottom);
    }

    // A clip polygon that is a rectangle on whole surface pixels, as its box.
    static bool PixelBox(const std::vector<PointF>& polygon, double ox, double oy, RECT& box)
    {
        if (polygon.size() != 4) return false;
        double xs[4], ys[4];
        for (int i = 0; i < 4; ++i) {
            xs[i] = polygon[static_cast<size_t>(i)].X + ox;
            ys[i] = polygon[static_cast<size_t>(i)].Y + oy;
            if (xs[i] != std::floor(xs[i]) || ys[i] != std::floor(ys[i]) || std::fabs(xs[i]) > 1e6 ||
                std::fabs(ys[i]) > 1e6)
                return false;
        }
        // Corners in order round the rectangle, its sides upright.
        const bool across = ys[0] == ys[1] && xs[1] == xs[2] && ys[2] == ys[3] && xs[3] == xs[0];
        const bool down = xs[0] == xs[1] && ys[1] == ys[2] && xs[2] == xs[3] && ys[3] == ys[0];
        if (!across && !down) return false;
        box.left = static_cast<LONG>(std::min({xs[0], xs[1], xs[2], xs[3]}));
        box.right = static_cast<LONG>(std::max({xs[0], xs[1], xs[2], xs[3]}));
        box.top = static_cast<LONG>(std::min({ys[0], ys[1], ys[2], ys[3]}));
        box.bottom = static_cast<LONG>(std::max({ys[0], ys[1], ys[2], ys[3]}));
        return true;
    }

    Status Paint(const DrawState& state, const Draw& draw) override
    {
        using namespace qvplatform::gdi;
        DcObject* dc = FindDc(dc_);
        if (!dc) return Win32Error;
        Target target;
        if (!GetTarget(*dc, target)) return Win32Error;
        const Region drawable = DrawableRegion(*dc, target);
        if (drawable.Empty()) return Ok;
        const double ox = LogicalToDeviceX(*dc, 0), oy = LogicalToDeviceY(*dc, 0);

        cairo_surface_t* surface = nullptr;
        cairo_t* cr = target.page;
        PixelBuffer* pixels = target.pixels;
        const bool direct = pixels && pixels->bitsPerPixel == 32 && !pixels->bottomUp;
        const RECT box = drawable.Box();
        // Device (x, y) is surface (x + shift.x, y + shift.y).
        double sx = target.origin.x, sy = target.origin.y;
        bool kept = false;
        if (!cr) {
            if (!pixels) return Win32Error;
            if (direct) {
                cr = DirectContext(*pixels);
                if (!cr) return OutOfMemory;
                kept = true;
                // GDI may have drawn on the pixels since.
                cairo_surface_mark_dirty(directSurface_);
                cairo_save(cr);
            } else {
                // Other depths are drawn on a copy of the touched box and
                // written back through the buffer's own colour mapping.
                surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, box.right - box.left, box.bottom - box.top);
                CopyIn(*pixels, surface, box, target.origin);
                sx = -box.left;
                sy = -box.top;
            }
            if (surface && cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
                cairo_surface_destroy(surface);
                return OutOfMemory;
            }
            if (surface) cr = cairo_create(surface);
        } else {
            cairo_save(cr);
        }
        // A printer page maps its device units (dots) to the page's points
        // in its own matrix; the drawing keeps it, or it would come out at
        // the size of points instead of dots.
        cairo_matrix_t base;
        cairo_matrix_init_identity(&base);
        if (target.page) cairo_get_matrix(cr, &base);
        cairo_set_matrix(cr, &base);
        cairo_new_path(cr);
        for (const RECT& r : drawable.Rects()) cairo_rectangle(cr, r.left + sx, r.top + sy, r.right - r.left, r.bottom - r.top);
        cairo_clip(cr);
        const double origin[2] = {ox + sx, oy + sy};
        DrawClipped(cr, state, origin, draw);
        if (surface) {
            cairo_destroy(cr);
            cairo_surface_flush(surface);
            CopyOut(*pixels, surface, box, target.origin);
            cairo_surface_destroy(surface);
        } else {
            cairo_restore(cr);
            if (kept) {
                cairo_surface_flush(directSurface_);
                // A context in error draws nothing more: the next call
                // starts a fresh one, as a context of its own would.
                if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) DropDirectContext();
            }
        }
        return Ok;
    }

    // The context over 32-bit pixels drawn on last, kept while the pixels
    // are the same: a call saves its state on it and restores it after.
    cairo_t* DirectContext(const qvplatform::gdi::PixelBuffer& pixels)
    {
        if (directCr_ && directBits_ == pixels.bits && directWidth_ == pixels.width &&
            directHeight_ == pixels.height && directStride_ == pixels.stride)
            return directCr_;
        DropDirectContext();
        cairo_surface_t* surface =
            cairo_image_surface_create_for_data(pixels.bits, CAIRO_FORMAT_RGB24, pixels.width, pixels.height, pixels.stride);
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(surface);
            return nullptr;
        }
        directSurface_ = surface;
        directCr_ = cairo_create(surface);
        directBits_ = pixels.bits;
        directWidth_ = pixels.width;
        directHeight_ = pixels.height;
        directStride_ = pixels.stride;
        return directCr_;
    }

    void DropDirectContext()
    {
        if (directCr_) cairo_destroy(directCr_);
        if (directSurface_) cairo_surface_destroy(directSurface_);
        directCr_ = nullptr;
        directSurface_ = nullptr;
        directBits_ = nullptr;
    }

    StampCache stamps_;
    cairo_t* directCr_ = nullptr;
    cairo_surface_t* directSurface_ = nullptr;
    const uint8_t* directBits_ = nullptr;
    int directWidth_ = 0, directHeight_ = 0, directStride_ = 0;

    static void CopyIn(const gdi::PixelBuffer& pixels, cairo_surface_t* surface, const RECT& box, POINT origin)
    {
        cairo_surface_flush(surface);
        uint8_t* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = box.top; y < box.bottom; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y - box.top) * stride);
            for (int x = box.left; x < box.right; ++x) {
                const COLORREF c = pixels.ColourOf(pixels.Get(x + origin.x, y + origin.y));
                row[x - box.left] = (static_cast<uint32_t>(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c);
            }
        }
        cairo_surface_mark_dirty(surface);
    }

    static void CopyOut(const gdi::PixelBuffer& pixels, cairo_surface_t* surface, const RECT& box, POINT origin)
    {
        const uint8_t* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = box.top; y < box.bottom; ++y) {
            auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y - box.top) * stride);
            for (int x = box.left; x < box.right; ++x) {
                const uint32_t v = row[x - box.left];
                const COLORREF c = RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
                const uint32_t raw = pixels.RawOf(c);
                if (raw != pixels.Get(x + origin.x, y + origin.y)) pixels.Set(x + origin.x, y + origin.y, raw);
            }
        }
    }

    HDC dc_;
};

// Draws on a bitmap's canvas. The bitmap outlives its graphics objects.
class ImageBackend : public CairoBackend {
public:
    explicit ImageBackend(GpImage* image) : image_(image) {}
    ~ImageBackend() override { EndLending(); }

    // The context lent is a 32-bit memory bitmap holding the pixels; what
    // GDI changes on it comes back opaque, the rest keeps its alpha.
    Status LendDc(HDC& dc) override
    {
        SyncPixels(*image_);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = image_->width;
        info.bmiHeader.biHeight = -image_->height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        lentBitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        lentDc_ = lentBitmap_ ? CreateCompatibleDC(nullptr) : nullptr;
        if (!lentDc_) {
            EndLending();
            return OutOfMemory;
        }
        previous_ = SelectObject(lentDc_, lentBitmap_);
        lentBits_ = static_cast<uint32_t*>(bits);
        lentCopy_.resize(image_->pixels.size());
        for (size_t i = 0; i < image_->pixels.size(); ++i) lentBits_[i] = lentCopy_[i] = image_->pixels[i] & 0xFFFFFFu;
        dc = lentDc_;
        return Ok;
    }
    Status ReturnDc(HDC dc) override
    {
        if (!lentDc_ || dc != lentDc_) return InvalidParameter;
        for (size_t i = 0; i < lentCopy_.size(); ++i) {
            const uint32_t now = lentBits_[i] & 0xFFFFFFu;
            if (now != lentCopy_[i]) image_->pixels[i] = 0xFF000000u | now;
        }
        // The canvas is made again from the pixels at the next drawing.
        if (image_->canvas) cairo_surface_destroy(image_->canvas);
        image_->canvas = nullptr;
        EndLending();
        return Ok;
    }

private:
    Status Paint(const DrawState& state, const Draw& draw) override
    {
        cairo_surface_t* surface = CanvasOf(*image_);
        if (!surface) return OutOfMemory;
        cairo_t* cr = cairo_create(surface);
        const double origin[2] = {0, 0};
        DrawClipped(cr, state, origin, draw);
        cairo_destroy(cr);
        cairo_surface_mark_dirty(surface);
        image_->canvasNewer = true;
        return Ok;
    }

    void EndLending()
    {
        if (lentDc_) {
            SelectObject(lentDc_, previous_);
            DeleteDC(lentDc_);
        }
        if (lentBitmap_) DeleteObject(lentBitmap_);
        lentDc_ = nullptr;
        lentBitmap_ = nullptr;
        lentBits_ = nullptr;
        lentCopy_.clear();
    }

    GpImage* image_;
    HDC lentDc_ = nullptr;
    HBITMAP lentBitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    uint32_t* lentBits_ = nullptr;
    std::vector<uint32_t> lentCopy_;
};

} // namespace

std::unique_ptr<GraphicsBackend> MakeDcBackend(HDC dc) { return std::make_unique<DcBackend>(dc); }

std::unique_ptr<GraphicsBackend> MakeImageBackend(GpImage* image) { return std::make_unique<ImageBackend>(image); }

} // namespace qvplatform::gdiplus
