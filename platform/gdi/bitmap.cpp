// Bitmaps and DIB sections, DIB transfers, block transfers with raster
// operations, alpha blending, transparent copies and bitmap files.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>

#include "platform/core/last_error.h"
#include "platform/core/paths.h"
#include "platform/gdi/image_file.h"
#include "platform/gdi/metafile_record.h"
#include "platform/gdi/paint.h"
#include "platform/gdi/window_dc.h"
#include "platform/gdi_files.h"
#include "platform/user/icons.h"

using namespace qvplatform;
using namespace qvplatform::gdi;

namespace {

// Larger bitmaps are refused with a null handle instead of exhausting memory.
constexpr uint64_t kMaxBitmapBytes = 1ull << 30;

// Returns a null handle with the last error set when a size is not positive or memory runs out. On
// success the object owns its pixels, and ownership passes to the handle table through AddObject.
HBITMAP MakeBitmap(int width, int height, int bpp, bool bottomUp, bool dibSection, std::vector<RGBQUAD> palette)
{
    if (width <= 0 || height <= 0) return FailWith(ERROR_INVALID_PARAMETER, static_cast<HBITMAP>(nullptr));
    const size_t stride = DibStride(width, bpp);
    // The product is taken in 64 bits so that it cannot wrap before the comparison. 20000 x 20000
    // at 32 bits needs 80000 * 20000 = 1.6 billion bytes and is refused; at 8 bits it needs 400
    // million and passes.
    if (stride == 0 || static_cast<uint64_t>(stride) * static_cast<uint64_t>(height) > kMaxBitmapBytes)
        return FailWith(ERROR_NOT_ENOUGH_MEMORY, static_cast<HBITMAP>(nullptr));
    auto bitmap = std::make_unique<BitmapObject>();
    try {
        // The zero fill matters: a new bitmap starts with raw value 0 in every pixel, and rows
        // that a caller never fills keep that value.
        bitmap->storage.assign(stride * static_cast<size_t>(height), 0);
    } catch (const std::bad_alloc&) {
        return FailWith(ERROR_NOT_ENOUGH_MEMORY, static_cast<HBITMAP>(nullptr));
    }
    PixelBuffer& p = bitmap->pixels;
    p.width = width;
    p.height = height;
    p.bitsPerPixel = bpp;
    p.stride = static_cast<int>(stride);
    p.bottomUp = bottomUp;
    // The description points into the object's own vector, so storage must not be resized or
    // reassigned after this without setting bits again. Moving the unique_ptr below leaves the
    // vector where it is.
    p.bits = bitmap->storage.data();
    p.palette = std::move(palette);
    // A monochrome bitmap without a palette gets black for 0 and white for 1, so that its raw
    // values can be turned into colours. Bitmaps of 4 and 8 bits given no palette keep an empty
    // one.
    if (bpp == 1 && p.palette.empty()) p.palette = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    bitmap->dibSection = dibSection;
    return static_cast<HBITMAP>(AddObject(std::move(bitmap)));
}

// Checks a DIB header and splits it into plain values for MakeBitmap and DibView. The outputs may
// be partly written when it returns false, so callers must not use them then.
bool ReadDibHeader(const BITMAPINFO* info, UINT usage, int& width, int& height, int& bpp, bool& bottomUp,
                   std::vector<RGBQUAD>& palette)
{
    // The size test turns away the older, shorter core header, whose fields have another layout,
    // before any other field is read.
    if (!info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) return false;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    width = h.biWidth;
    height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    // The sign of the height gives the row order: 480 means 480 rows stored from the bottom up,
    // -480 the same number stored from the top down.
    bottomUp = h.biHeight > 0;
    bpp = h.biBitCount;
    if (width <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN || h.biPlanes != 1) return false;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
    // Masks are accepted only where they spell out the layout that BI_RGB has at the same depth,
    // 8-8-8 or 5-5-5. The pixel code therefore needs just one layout per depth; a 5-6-5 bitmap is
    // refused.
    if (h.biCompression == BI_BITFIELDS) {
        const auto* masks = reinterpret_cast<const DWORD*>(info->bmiColors);
        const bool ok32 = bpp == 32 && masks[0] == 0x00FF0000 && masks[1] == 0x0000FF00 && masks[2] == 0x000000FF;
        const bool ok16 = bpp == 16 && masks[0] == 0x7C00 && masks[1] == 0x03E0 && masks[2] == 0x001F;
        if (!ok32 && !ok16) return false;
    } else if (h.biCompression != BI_RGB) {
        return false;
    }
    palette.clear();
    if (bpp <= 8) {
        if (usage != DIB_RGB_COLORS) return false; // no logical palettes here
        // A count of 0 stands for the full table, and a larger count than the depth can index is
        // cut. At 4 bits both 0 and 200 give 16 entries, while 10 gives 10, so a palette may be
        // shorter than the depth allows.
        DWORD count = h.biClrUsed ? h.biClrUsed : (1u << bpp);
        count = std::min<DWORD>(count, 1u << bpp);
        palette.assign(info->bmiColors, info->bmiColors + count);
        for (RGBQUAD& q : palette) q.rgbReserved = 0;
    }
    return true;
}

// A read-only view of caller-owned DIB bits.
bool DibView(const BITMAPINFO* info, UINT usage, const void* bits, PixelBuffer& view)
{
    int w, h, bpp;
    bool bottomUp;
    // The null test comes first, so a header alone never makes a view. GetDIBits relies on this
    // function for its header checks as well.
    if (!bits || !ReadDibHeader(info, usage, w, h, bpp, bottomUp, view.palette)) return false;
    view.width = w;
    view.height = h;
    view.bitsPerPixel = bpp;
    view.bottomUp = bottomUp;
    view.stride = static_cast<int>(DibStride(w, bpp));
    // The cast only fits the pointer type of PixelBuffer. SetDIBits just reads through its view,
    // while GetDIBits writes through one into the output buffer its caller supplied. The view owns
    // nothing: the memory must hold stride times height bytes and outlive it.
    view.bits = const_cast<uint8_t*>(static_cast<const uint8_t*>(bits));
    return view.stride > 0;
}

// Converts a source pixel to a destination value the way blits do: equal
// formats copy the value; a monochrome source takes the destination's text
// (0) and background (1) colours; a monochrome destination gets 1 where the
// source has the source context's background colour.
struct Converter {
    // Both buffers are held by reference, so they must outlive the converter. Transfer keeps its
    // snapshot alive for that reason.
    const PixelBuffer& src;
    const PixelBuffer& dst;
    COLORREF srcBk;
    COLORREF dstText;
    COLORREF dstBk;
    // True when raw values mean the same colour on both sides and can be copied without a lookup.
    bool same;
    Converter(const PixelBuffer& s, const PixelBuffer& d, COLORREF sbk, COLORREF dt, COLORREF dbk)
        : src(s), dst(d), srcBk(sbk), dstText(dt), dstBk(dbk)
    {
        // Above 8 bits the depth alone settles the format. Indexed pixels also need equal
        // palettes, because the same index may name different colours; the comparison covers three
        // bytes per entry and leaves out the reserved one.
        same = s.bitsPerPixel == d.bitsPerPixel && (s.bitsPerPixel > 8 || s.palette.size() == d.palette.size());
        if (same && s.bitsPerPixel <= 8)
            for (size_t i = 0; i < s.palette.size(); ++i)
                if (std::memcmp(&s.palette[i], &d.palette[i], 3) != 0) same = false;
    }
    // The order of the tests decides monochrome cases: two monochrome buffers with equal palettes
    // copy their bits, and the text and background colours come in only when the formats differ.
    uint32_t operator()(uint32_t raw) const
    {
        if (same) return raw;
        if (src.bitsPerPixel == 1) return dst.RawOf(raw ? dstBk : dstText);
        const COLORREF c = src.ColourOf(raw);
        // The mask drops the top byte of the COLORREF, which is not part of the colour. With a
        // white source background, white pixels become 1 and everything else 0.
        if (dst.bitsPerPixel == 1) return c == (srcBk & 0xFFFFFF) ? 1 : 0;
        return dst.RawOf(c);
    }
};

// Selects how Transfer combines pixels: by a ternary raster code, by skipping one key colour, or
// by blending with alpha.
enum class BlitKind { Rop, Transparent, Alpha };

// Describes pixels owned elsewhere. Coordinates are checked against width and height first and
// shifted by origin only when a pixel is read, so the limits are those of the context's area, not
// of the whole buffer. The background colour serves monochrome destinations.
struct BlitSource {
    const PixelBuffer* pixels = nullptr;
    POINT origin{0, 0};
    int width = 0;
    int height = 0;
    COLORREF bk = RGB(255, 255, 255);
};

// The common transfer: destination rectangle (logical) from a source
// rectangle (source pixels). Negative sizes mirror.
BOOL Transfer(DcObject& dc, int x, int y, int w, int h, const BlitSource* source, double sx, double sy, double sw,
              double sh, DWORD rop, BlitKind kind, UINT transparent, BLENDFUNCTION blend)
{
    // The target is either a cairo page or a pixel buffer. The page branch returns on its own, so
    // everything after it may use target.pixels.
    Target target;
    if (!GetTarget(dc, target)) return FALSE;
    // A negative device extent mirrors the picture and covers the pixels
    // from the start point back, the start pixel included.
    const int ax = SaturateToInt(LogicalToDeviceX(dc, x));
    // The far edge is converted as a point of its own instead of scaling the width, so rectangles
    // that touch in logical units also touch in pixels. The sum is a double because x + w may
    // exceed an int.
    const int bx = SaturateToInt(LogicalToDeviceX(dc, static_cast<double>(x) + w));
    const int ay = SaturateToInt(LogicalToDeviceY(dc, y));
    const int by = SaturateToInt(LogicalToDeviceY(dc, static_cast<double>(y) + h));
    bool mirrorX = bx < ax;
    bool mirrorY = by < ay;
    // With ax = 10 and bx = 5 the rectangle becomes 6 to 11 with the right edge excluded: five
    // pixels, 10 down to 6. After this step left is not above right, whatever the direction.
    RECT d = mirrorX ? RECT{bx + 1, 0, ax + 1, 0} : RECT{ax, 0, bx, 0};
    if (mirrorY) d.top = by + 1, d.bottom = ay + 1;
    else d.top = ay, d.bottom = by;
    if (dc.state.layout & LAYOUT_RTL) {
        // Mirrored contexts mirror bitmaps too, unless asked not to.
        const int width = DeviceSize(dc).cx;
        // Reflects the rectangle about the surface width: in a width of 100, the span 10 to 30
        // becomes 70 to 90. Left and right swap roles, which keeps the rectangle in normal order.
        d = RECT{width - d.right, d.top, width - d.left, d.bottom};
        if (!(rop & NOMIRRORBITMAP) && !(dc.state.layout & LAYOUT_BITMAPORIENTATIONPRESERVED)) mirrorX = !mirrorX;
    }
    // Turns a negative source extent into a positive one starting at the other end: sx = 20 with
    // sw = -5 becomes sx = 15 with sw = 5. The flag is toggled, not set, so mirroring on both
    // sides cancels out.
    if (sw < 0) {
        sx += sw;
        sw = -sw;
        mirrorX = !mirrorX;
    }
    if (sh < 0) {
        sy += sh;
        sh = -sh;
        mirrorY = !mirrorY;
    }
    const int dw = d.right - d.left, dh = d.bottom - d.top;
    // An empty destination counts as success with nothing drawn. The return also keeps dw and dh
    // from being zero in the divisions further down.
    if (dw == 0 || dh == 0) return TRUE;
    // Clipping happens once, here. Both the page and the pixel paths draw just this area, but they
    // keep scaling from the full rectangle d, so clipping does not shift the picture.
    const Region area = Combine(Region::FromRect(d.left, d.top, d.right, d.bottom), DrawableRegion(dc, target), RGN_AND);
    // The operation is the byte in bits 16 to 23: SRCCOPY, 0x00CC0020, gives 0xCC. Its bits are
    // the truth table over pattern, source and destination.
    const unsigned code = (rop >> 16) & 0xFF;
    BrushObject* brush = FindBrush(dc.state.brush);

    if (target.page) {
        // Pages take the picture as it is: raster operations other than a
        // copy have no meaning on paper.
        if (!source) {
            PatternArea(dc, target, area, brush, code);
            return TRUE;
        }
        // The source area is at most the source itself.
        if (sw > source->width + 1.0 || sh > source->height + 1.0) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
        const int iw = static_cast<int>(std::ceil(sw)), ih = static_cast<int>(std::ceil(sh));
        // The source extent can round to nothing although the destination has a size. There is
        // then no image to make, and the scale below would divide by zero.
        if (iw <= 0 || ih <= 0) return TRUE;
        cairo_surface_t* image = cairo_image_surface_create(kind == BlitKind::Alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, iw, ih);
        if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(image);
            return FailWith(ERROR_NOT_ENOUGH_MEMORY, FALSE);
        }
        uint8_t* data = cairo_image_surface_get_data(image);
        const int stride = cairo_image_surface_get_stride(image);
        for (int yy = 0; yy < ih; ++yy)
            for (int xx = 0; xx < iw; ++xx) {
                const int px = static_cast<int>(sx) + xx, py = static_cast<int>(sy) + yy;
                // On a page, positions outside the source come out opaque white; the pixel loop
                // below leaves such destination pixels alone.
                uint32_t v = 0xFFFFFFFF;
                if (px >= 0 && py >= 0 && px < source->width && py < source->height) {
                    const uint32_t raw = source->pixels->Get(px + source->origin.x, py + source->origin.y);
                    const COLORREF c = source->pixels->ColourOf(raw);
                    uint32_t alpha = kind == BlitKind::Alpha && (blend.AlphaFormat & AC_SRC_ALPHA) ? raw >> 24 : 0xFF;
                    if (kind == BlitKind::Transparent && c == (transparent & 0xFFFFFF)) alpha = 0;
                    // COLORREF keeps red in its low byte, while cairo expects it in bits 16 to 23,
                    // so the channels are repacked: 0x0000FF, pure red, becomes 0xFFFF0000. No
                    // multiplication by alpha is needed, since cairo's ARGB32 is premultiplied
                    // like the source.
                    v = (alpha << 24) | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
                }
                reinterpret_cast<uint32_t*>(data + static_cast<size_t>(yy) * stride)[xx] = v;
            }
        // Cairo must be told that the pixels were written behind its back, or it may use stale
        // contents of the surface.
        cairo_surface_mark_dirty(image);
        cairo_t* cr = target.page;
        cairo_save(cr);
        // The clip is set before the translation and scaling because its rectangles are in
        // destination units. An area without rectangles leaves an empty path, and clipping to that
        // hides everything.
        for (const RECT& r : area.Rects()) cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
        cairo_clip(cr);
        // A mirrored axis starts from the far edge and runs back with a negative scale. A 40-wide
        // destination from 20 source pixels gets scale 2 from d.left, or -2 from d.right when
        // mirrored.
        cairo_translate(cr, mirrorX ? d.right : d.left, mirrorY ? d.bottom : d.top);
        cairo_scale(cr, (mirrorX ? -dw : dw) / sw, (mirrorY ? -dh : dh) / sh);
        cairo_set_source_surface(cr, image, 0, 0);
        // Nearest sampling keeps hard pixel edges and matches the way the pixel loop picks its
        // source pixels. It must follow cairo_set_source_surface, which creates the pattern it
        // applies to.
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        if (kind == BlitKind::Alpha) cairo_paint_with_alpha(cr, blend.SourceConstantAlpha / 255.0);
        else cairo_paint(cr);
        // Undoes the clip, the transform and the image source together, so the page context is
        // left as it was found.
        cairo_restore(cr);
        cairo_surface_destroy(image);
        return TRUE;
    }

    PixelBuffer& px = *target.pixels;
    const uint32_t mask = px.Mask();
    // A copy within one surface reads the pixels as they were before it.
    BlitSource copied;
    PixelBuffer snapshot;
    std::vector<uint8_t> before;
    // Equal base pointers mean one surface, even when two contexts show different parts of it.
    if (source && source->pixels->bits == px.bits) {
        before.assign(px.bits, px.bits + px.ByteSize());
        copied = *source;
        // The snapshot copies the description and then swaps in the saved bytes. It has to happen
        // before the converter is built, which keeps a reference to the source pixels, and the
        // three locals must live until the transfer ends.
        snapshot = px;
        snapshot.bits = before.data();
        copied.pixels = &snapshot;
        source = &copied;
    }
    // Holds a converter exactly when there is a source; code that uses it must have tested source
    // first, as the plain copy test below does.
    std::optional<Converter> convert;
    if (source) convert.emplace(*source->pixels, px, source->bk, dc.state.textColour, dc.state.bkColour);
    // Transparent and alpha transfers need the source whatever the raster code says. For a raster
    // operation that ignores it, skipping the read also means that no destination pixel is passed
    // over for lying outside the source.
    const bool usesSource = source && (kind != BlitKind::Rop || RopUsesSource(code));
    const bool usesPattern = kind == BlitKind::Rop && RopUsesPattern(code);
    // A plain copy at its own size between pixels of one format moves whole
    // rows: the pixels the loop below would set, one span at a time (16-bit
    // pixels take the loop, which keeps their unused top bit clear).
    constexpr unsigned kSourceCopy = 0xCC;
    // Each condition guards the byte copy: no conversion, whole bytes per pixel, no mirroring, no
    // scaling and whole-pixel start positions. Depths of 1 and 4 bits are left out because several
    // pixels share a byte.
    if (kind == BlitKind::Rop && code == kSourceCopy && source && convert->same &&
        (px.bitsPerPixel == 8 || px.bitsPerPixel == 24 || px.bitsPerPixel == 32) &&
        !mirrorX && !mirrorY && sw == dw && sh == dh && sx == std::floor(sx) && sy == std::floor(sy)) {
        const int bytes = px.bitsPerPixel / 8;
        // The offset leads from a destination column to its source column. With sx = 5 and d.left
        // = 20 it is -15, so column 20 reads source column 5.
        const int ox = static_cast<int>(sx) - d.left;
        const int oy = static_cast<int>(sy) - d.top;
        for (const Band& band : area.Bands())
            for (int yy = band.top; yy < band.bottom; ++yy) {
                const int spy = yy + oy;
                if (spy < 0 || spy >= source->height) continue;
                const uint8_t* from = source->pixels->Row(spy + source->origin.y);
                uint8_t* to = px.Row(yy + target.origin.y);
                for (const Span& s : band.spans) {
                    // Cuts the span to columns the source has. With sx = -3, d.left = 10 and a
                    // source 8 wide, ox is -13 and the span is held to 13 up to 21; columns 10 to
                    // 12 stay untouched, as in the loop below.
                    const int left = std::max(s.left, -ox);
                    const int right = std::min(s.right, source->width - ox);
                    if (left >= right) continue;
                    // The ranges cannot overlap: a source on the same surface was replaced by the
                    // snapshot above.
                    std::memcpy(to + static_cast<size_t>(left + target.origin.x) * bytes,
                                from + static_cast<size_t>(left + ox + source->origin.x) * bytes,
                                static_cast<size_t>(right - left) * bytes);
                }
            }
        return TRUE;
    }
    for (const Band& band : area.Bands())
        for (int yy = band.top; yy < band.bottom; ++yy)
            for (const Span& s : band.spans)
                for (int xx = s.left; xx < s.right; ++xx) {
                    uint32_t srcRaw = 0, srcValue = 0;
                    if (usesSource) {
                        // Nearest source pixel to the destination pixel's centre.
                        double fx = (xx - d.left + 0.5) / dw, fy = (yy - d.top + 0.5) / dh;
                        // Worked case: two source pixels over four columns. Column 1 gives 1.5 / 4
                        // = 0.375, times 2 is 0.75, so source pixel 0; mirrored it is 0.625,
                        // giving 1.25 and pixel 1.
                        if (mirrorX) fx = 1 - fx;
                        if (mirrorY) fy = 1 - fy;
                        const int spx = static_cast<int>(std::floor(sx + fx * sw));
                        const int spy = static_cast<int>(std::floor(sy + fy * sh));
                        // Destination pixels whose source position falls outside the source keep
                        // their value, even under a raster operation that also uses a pattern.
                        if (spx < 0 || spy < 0 || spx >= source->width || spy >= source->height) continue;
                        srcRaw = source->pixels->Get(spx + source->origin.x, spy + source->origin.y);
                        srcValue = (*convert)(srcRaw);
                    }
                    // Spans are in the target's own coordinates, and the origin moves them to
                    // their place in the buffer. The brush lookup below still takes the unshifted
                    // position.
                    const int tx = xx + target.origin.x, ty = yy + target.origin.y;
                    const uint32_t dst = px.Get(tx, ty);
                    switch (kind) {
                    case BlitKind::Rop: {
                        uint32_t pat = 0;
                        COLORREF c;
                        // The pattern value stays 0 when no brush is found or BrushColourAt
                        // reports no colour for this pixel.
                        if (usesPattern && brush && BrushColourAt(dc, *brush, xx, yy, c)) pat = px.RawOf(c);
                        // The operation works on raw bits, so pattern and source must already be
                        // in the destination's format. The mask removes bits above the pixel
                        // depth, which operations that invert would otherwise set.
                        px.Set(tx, ty, Rop3(code, pat, srcValue, dst) & mask);
                        break;
                    }
                    case BlitKind::Transparent:
                        // The key is compared with the source colour before conversion, so a
                        // destination of low depth that merges similar colours does not widen the
                        // transparent area.
                        if (source->pixels->ColourOf(srcRaw) == (transparent & 0xFFFFFF)) break;
                        px.Set(tx, ty, srcValue);
                        break;
                    case BlitKind::Alpha: {
                        // Source pixels are premultiplied by their alpha.
                        const COLORREF sc = source->pixels->ColourOf(srcRaw);
                        const COLORREF dcol = px.ColourOf(dst);
                        const unsigned ca = blend.SourceConstantAlpha;
                        // Only 32-bit sources have a byte for alpha; other depths count as opaque
                        // and fade through the constant alpha alone.
                        unsigned sa = (blend.AlphaFormat & AC_SRC_ALPHA) && source->pixels->bitsPerPixel == 32 ? srcRaw >> 24 : 255;
                        // Multiplies by the constant alpha and rounds to nearest: 200 at a
                        // constant alpha of 128 gives (25600 + 127) / 255 = 100. At 255 the value
                        // is unchanged.
                        auto scale = [ca](unsigned v) { return (v * ca + 127) / 255; };
                        sa = scale(sa);
                        // Source-over for premultiplied colour: the source is added as it is and
                        // the destination weighted by what the source leaves free. For sv = 100,
                        // sa = 128, dv = 200 the sum is 100 + 100 = 200. The cap catches pixels
                        // whose colour is larger than their alpha permits.
                        auto out = [&](unsigned sv, unsigned dv) {
                            return std::min(255u, scale(sv) + (dv * (255 - sa) + 127) / 255);
                        };
                        const COLORREF mixed = RGB(out(GetRValue(sc), GetRValue(dcol)), out(GetGValue(sc), GetGValue(dcol)),
                                                   out(GetBValue(sc), GetBValue(dcol)));
                        uint32_t value = px.RawOf(mixed);
                        // A 32-bit destination gets its alpha by the same formula: source alpha
                        // 128 over 255 gives 128 + 127 = 255, and over 0 gives 128.
                        if (px.bitsPerPixel == 32) value |= std::min(255u, sa + (((dst >> 24) * (255 - sa) + 127) / 255)) << 24;
                        px.Set(tx, ty, value);
                        break;
                    }
                    }
                }
    return TRUE;
}

// Resolves a source context to pixels and a rectangle in device pixels. It fails for an unknown
// handle or a context that has no pixel buffer, such as a page. The extents may come out negative;
// Transfer normalises them, and AlphaBlend checks the rectangle first.
bool SourceOf(HDC handle, int xs, int ys, int ws, int hs, BlitSource& source, double& sx, double& sy, double& sw, double& sh)
{
    DcObject* src = FindDc(handle);
    if (!src) return false;
    Target t;
    if (!GetTarget(*src, t) || !t.pixels) return false;
    if (src->kind == DcKind::Screen) {
        // A copy from the screen sees the windows on it, not only what
        // was drawn outside them. One copy runs at a time on the thread
        // that owns the windows, so one picture serves them all.
        static std::vector<uint8_t> storage;
        // Static because the source keeps a pointer to it after this function returns. The next
        // copy from the screen overwrites the picture, so the pointer serves the current transfer
        // only.
        static PixelBuffer screen;
        if (!ComposeScreenPicture(storage, screen)) return false;
        t.pixels = &screen;
        t.width = screen.width;
        t.height = screen.height;
    }
    source.pixels = t.pixels;
    source.origin = t.origin;
    source.width = t.width;
    source.height = t.height;
    source.bk = src->state.bkColour;
    const POINT a = EdgeToDevice(*src, xs, ys);
    // Both corners go through the source context's mapping, so its scaling applies. The far corner
    // is summed as a double and saturated, which keeps large sizes from overflowing.
    const POINT b = EdgeToDevice(*src, SaturateToInt(static_cast<double>(xs) + ws), SaturateToInt(static_cast<double>(ys) + hs));
    sx = a.x;
    sy = a.y;
    sw = static_cast<double>(b.x) - a.x;
    sh = static_cast<double>(b.y) - a.y;
    return true;
}

} // namespace

HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    if (planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 16 &&
                        bitsPerPixel != 24 && bitsPerPixel != 32))
        return FailWith(ERROR_INVALID_PARAMETER, static_cast<HBITMAP>(nullptr));
    // A zero size yields a 1 x 1 monochrome bitmap instead of a failure, and the bits are ignored.
    // A negative size goes on to MakeBitmap and fails there.
    if (width == 0 || height == 0) return MakeBitmap(1, 1, 1, false, false, {});
    const int bpp = static_cast<int>(bitsPerPixel);
    HBITMAP handle = MakeBitmap(width, height, bpp, false, false, {});
    if (handle && bits) {
        // Device bitmaps take rows padded to 16 bits.
        BitmapObject* b = FindBitmap(handle);
        // Three pixels at 24 bits are 72 bits, so a row takes (72 + 15) / 16 * 2 = 10 bytes, where
        // a DIB row takes 12. The input therefore has to be copied row by row with its own step.
        const size_t rowBytes = ((static_cast<size_t>(width) * bpp + 15) / 16) * 2;
        const auto* in = static_cast<const uint8_t*>(bits);
        for (int y = 0; y < height; ++y)
            std::memcpy(b->pixels.Row(y), in + rowBytes * y, std::min<size_t>(rowBytes, static_cast<size_t>(b->pixels.stride)));
    }
    return handle;
}

// A memory context passes on the depth and palette of its bitmap. While it still holds a stock
// bitmap the result is monochrome, so colour bitmaps need to be made from another kind of context
// or after a colour bitmap was selected. Other contexts give 32 bits.
HBITMAP WINAPI CreateCompatibleBitmap(HDC handle, int width, int height)
{
    DcObject* dc = FindDc(handle);
    if (!dc) return FailWith(ERROR_INVALID_HANDLE, static_cast<HBITMAP>(nullptr));
    if (width < 0 || height < 0) return FailWith(ERROR_INVALID_PARAMETER, static_cast<HBITMAP>(nullptr));
    if (width == 0 || height == 0) return CreateBitmap(1, 1, 1, 1, nullptr);
    // A memory context is compatible with the bitmap it holds.
    if (dc->kind == DcKind::Memory)
        if (BitmapObject* held = FindBitmap(dc->state.bitmap); held)
            return MakeBitmap(width, height, held->stock ? 1 : held->pixels.bitsPerPixel, false, false,
                              held->stock ? std::vector<RGBQUAD>{} : held->pixels.palette);
    return MakeBitmap(width, height, 32, false, false, {});
}

HBITMAP WINAPI CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD)
{
    // Cleared first so that the caller sees null on every failure.
    if (bits) *bits = nullptr;
    int w, h, bpp;
    bool bottomUp;
    std::vector<RGBQUAD> palette;
    // File mappings as backing memory are not supported: a section handle is refused before the
    // header is looked at.
    if (section || !ReadDibHeader(info, usage, w, h, bpp, bottomUp, palette))
        return FailWith(ERROR_INVALID_PARAMETER, static_cast<HBITMAP>(nullptr));
    HBITMAP handle = MakeBitmap(w, h, bpp, bottomUp, true, std::move(palette));
    // The pointer leads into the bitmap's own storage. The caller may draw through it but does not
    // own it, and it is valid only as long as the bitmap exists.
    if (handle && bits) *bits = FindBitmap(handle)->pixels.bits;
    return handle;
}

HBITMAP WINAPI CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                              const BITMAPINFO* info, UINT usage)
{
    if (!header) return FailWith(ERROR_INVALID_PARAMETER, static_cast<HBITMAP>(nullptr));
    const int h = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    // The header supplies just the size: the result has 32 bits and top-down rows whatever depth
    // it names. The format of the initial bits comes from info.
    HBITMAP bitmap = MakeBitmap(header->biWidth, h, 32, false, false, {});
    // Zero copied lines count as failure, and the new bitmap is deleted so that the handle does
    // not leak. Without CBM_INIT the bits are not touched and the bitmap stays zero-filled.
    if (bitmap && (init & CBM_INIT) && SetDIBits(dc, bitmap, 0, static_cast<UINT>(h), bits, info, usage) == 0) {
        DeleteObject(bitmap);
        return nullptr;
    }
    return bitmap;
}

// Works in three modes: without bits and with a depth of 0 it describes the bitmap; without bits
// but with a depth it fills in the colour table and image size; with bits it converts and copies
// the lines. It returns the bitmap height in the first two modes and the copied lines in the last.
int WINAPI GetDIBits(HDC, HBITMAP handle, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info, UINT usage)
{
    BitmapObject* bitmap = FindBitmap(handle);
    if (!bitmap || !info) return FailWith(ERROR_INVALID_PARAMETER, 0);
    const PixelBuffer& p = bitmap->pixels;
    BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER)) return FailWith(ERROR_INVALID_PARAMETER, 0);
    if (!bits && h.biBitCount == 0) {
        // Only the description of the bitmap is asked for.
        h.biWidth = p.width;
        h.biHeight = p.height;
        h.biPlanes = 1;
        h.biBitCount = static_cast<WORD>(p.bitsPerPixel);
        h.biCompression = BI_RGB;
        h.biSizeImage = static_cast<DWORD>(DibStride(p.width, p.bitsPerPixel) * p.height);
        h.biClrUsed = 0;
        return p.height;
    }
    PixelBuffer out;
    // Cleared before DibView reads the header again, so that the view takes the full colour table
    // written below and not a shorter one left by the caller.
    h.biClrUsed = 0;
    if (h.biBitCount <= 8) {
        const size_t n = static_cast<size_t>(1) << h.biBitCount;
        std::vector<RGBQUAD> palette;
        if (p.bitsPerPixel == h.biBitCount && !p.palette.empty()) palette = p.palette;
        else if (h.biBitCount == 1) palette = {{0, 0, 0, 0}, {255, 255, 255, 0}};
        else
            for (size_t i = 0; i < n; ++i) {
                // An even spread of greys for depths the bitmap does not have.
                const BYTE v = static_cast<BYTE>(i * 255 / (n - 1));
                // At 4 bits n is 16, so the greys step by 17: 0, 17, 34 and on to 255.
                palette.push_back({v, v, v, 0});
            }
        // Fills the table up to the full size of the depth, so the caller's info must have room
        // for that many entries. Writing it before the view is made means that pixels are matched
        // against the same table the caller receives.
        palette.resize(n, RGBQUAD{0, 0, 0, 0});
        std::copy(palette.begin(), palette.end(), info->bmiColors);
    }
    if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS) return FailWith(ERROR_INVALID_PARAMETER, 0);
    // Without bits the address of info merely stands in as a non-null pointer, so that the header
    // gets the same checks. The function returns before that view's pixels are used.
    if (!DibView(info, usage, bits ? bits : info, out)) return FailWith(ERROR_INVALID_PARAMETER, 0);
    // Lines are not cropped or padded sideways; the requested width has to be the bitmap's own.
    if (h.biWidth != p.width) return FailWith(ERROR_INVALID_PARAMETER, 0);
    if (!bits) {
        h.biSizeImage = static_cast<DWORD>(out.ByteSize());
        return p.height;
    }
    // Scan lines count from the bottom for a bottom-up request.
    const int count = static_cast<int>(std::min<UINT>(lines, start < static_cast<UINT>(p.height) ? p.height - start : 0));
    const int rows = std::min(out.height, p.height);
    int copied = 0;
    for (int i = 0; i < count; ++i) {
        const int line = static_cast<int>(start) + i;
        const int y = out.bottomUp ? p.height - 1 - line : line;
        // With 100 rows on both sides, a bottom-up request with start 10 reads row 89 first and
        // writes it to row 99, the first row in memory. The requested lines are thus packed from
        // the start of the buffer.
        const int oy = out.bottomUp ? rows - 1 - i : i;
        if (y < 0 || y >= p.height || oy < 0 || oy >= out.height) continue;
        for (int x = 0; x < p.width; ++x) {
            const uint32_t raw = p.Get(x, y);
            uint32_t v;
            // Comparing palette sizes is enough: equal depth and size occur only when the table
            // was copied from the bitmap above. A shorter bitmap palette was padded, so the sizes
            // differ and pixels go by colour.
            if (out.bitsPerPixel == p.bitsPerPixel && (out.bitsPerPixel > 8 || out.palette.size() == p.palette.size())) v = raw;
            else v = out.RawOf(p.ColourOf(raw));
            out.Set(x, oy, v);
        }
        ++copied;
    }
    return copied;
}

int WINAPI SetDIBits(HDC, HBITMAP handle, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage)
{
    BitmapObject* bitmap = FindBitmap(handle);
    PixelBuffer in;
    if (!bitmap || !DibView(info, usage, bits, in)) return FailWith(ERROR_INVALID_PARAMETER, 0);
    PixelBuffer& p = bitmap->pixels;
    // The view's height bounds how many lines can be read, whatever count the caller passes.
    const int count = static_cast<int>(std::min<UINT>(lines, static_cast<UINT>(in.height)));
    int copied = 0;
    for (int i = 0; i < count; ++i) {
        const int line = static_cast<int>(start) + i;
        if (line >= p.height) break;
        // Bottom-up data fills the bitmap from its bottom row.
        const int y = in.bottomUp ? p.height - 1 - line : line;
        // The first row in memory goes in first. With a view and a bitmap of 100 rows each and
        // start 10, view row 99 lands in bitmap row 89.
        const int iy = in.bottomUp ? in.height - 1 - i : i;
        if (y < 0 || iy < 0) continue;
        // Indexed pixels are converted by colour even at equal depth, as the two palettes may
        // differ. Deeper formats are copied raw, which at 32 bits keeps the top byte.
        const bool same = in.bitsPerPixel == p.bitsPerPixel && in.bitsPerPixel > 8;
        // Only columns present on both sides are set; a wider bitmap keeps its old pixels to the
        // right.
        for (int x = 0; x < std::min(p.width, in.width); ++x) {
            const uint32_t raw = in.Get(x, iy);
            p.Set(x, y, same ? raw : p.RawOf(in.ColourOf(raw)));
        }
        ++copied;
    }
    return copied;
}

int WINAPI StretchDIBits(HDC handle, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                         int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop)
{
    DcObject* dc = FindDc(handle);
    if (!dc) return FailWith(ERROR_INVALID_HANDLE, 0);
    PixelBuffer view;
    if (!DibView(info, usage, bits, view)) return FailWith(ERROR_INVALID_PARAMETER, 0);
    BlitSource source{&view, {0, 0}, view.width, view.height, dc->state.bkColour};
    // Source coordinates of a DIB count from its bottom-left corner when it
    // is stored bottom-up.
    double sy = ySrc;
    // Turns the bottom-based start into one from the top: in a DIB of 100 rows, ySrc = 0 with 20
    // rows gives sy = 80, the lowest 20 rows.
    if (view.bottomUp) sy = static_cast<double>(view.height) - ySrc - srcHeight;
    // A recording context stores the picture instead of drawing it. The test follows the flip
    // above, so the record gets coordinates counted from the top as well.
    if (MetafileRecorder* recorder = RecorderOf(handle)) {
        RecordDib(*recorder, *dc, {xDest, yDest, destWidth, destHeight}, view, xSrc, static_cast<int>(sy), srcWidth,
                  srcHeight, rop);
        return view.height;
    }
    if (!Transfer(*dc, xDest, yDest, destWidth, destHeight, &source, xSrc, sy, srcWidth, srcHeight, rop, BlitKind::Rop, 0, {}))
        return 0;
    return view.height;
}

int WINAPI SetDIBitsToDevice(HDC handle, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc, UINT,
                             UINT lines, const void* bits, const BITMAPINFO* info, UINT usage)
{
    if (!info) return FailWith(ERROR_INVALID_PARAMETER, 0);
    // Both sizes are passed on as int, and a value above INT32_MAX would turn negative there and
    // mirror the picture.
    if (width > INT32_MAX || height > INT32_MAX) return FailWith(ERROR_INVALID_PARAMETER, 0);
    const int done = StretchDIBits(handle, xDest, yDest, static_cast<int>(width), static_cast<int>(height), xSrc, ySrc,
                                   static_cast<int>(width), static_cast<int>(height), bits, info, usage, SRCCOPY);
    // StretchDIBits returns the height of the DIB, which serves here only as a sign of success;
    // the caller gets back its own line count.
    return done ? static_cast<int>(lines) : 0;
}

LONG WINAPI GetBitmapBits(HBITMAP handle, LONG size, LPVOID bits)
{
    BitmapObject* bitmap = FindBitmap(handle);
    if (!bitmap || size < 0) return FailWith(ERROR_INVALID_HANDLE, 0);
    const PixelBuffer& p = bitmap->pixels;
    const size_t rowBytes = ((static_cast<size_t>(p.width) * p.bitsPerPixel + 15) / 16) * 2;
    const size_t total = rowBytes * p.height;
    // A null buffer asks for the size needed, capped to what a LONG can hold.
    if (!bits) return static_cast<LONG>(std::min<size_t>(total, INT32_MAX));
    const size_t n = std::min<size_t>(total, static_cast<size_t>(size));
    auto* out = static_cast<uint8_t*>(bits);
    // The last row may be cut: with 10-byte rows and room for 25 bytes, the copies are 10, 10 and
    // 5. Rows are packed to 16 bits, as CreateBitmap takes them.
    for (size_t at = 0; at < n; at += rowBytes) {
        const int y = static_cast<int>(at / rowBytes);
        std::memcpy(out + at, p.Row(y), std::min(rowBytes, n - at));
    }
    return static_cast<LONG>(n);
}

// The dimension is a size that programs attach to a bitmap, not its pixel size. Every valid bitmap
// reports 0 by 0.
BOOL WINAPI GetBitmapDimensionEx(HBITMAP handle, LPSIZE size)
{
    if (!FindBitmap(handle) || !size) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    *size = SIZE{0, 0};
    return TRUE;
}

BOOL WINAPI BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop)
{
    return StretchBlt(dest, x, y, width, height, src, xSrc, ySrc, width, height, rop);
}

BOOL WINAPI StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                       int srcHeight, DWORD rop)
{
    DcObject* dc = FindDc(dest);
    if (!dc) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    const unsigned code = (rop >> 16) & 0xFF;
    // Operations that do not depend on the source go first, so the source handle is not looked at
    // and may be null. BLACKNESS, with code 0, is one.
    if (!RopUsesSource(code)) return Transfer(*dc, x, y, width, height, nullptr, 0, 0, 0, 0, rop, BlitKind::Rop, 0, {});
    if (MetafileRecorder* recorder = RecorderOf(dest)) {
        // The source's pixels are stored with the record; only a bitmap in
        // a memory context has pixels to store.
        DcObject* from = FindDc(src);
        BitmapObject* bitmap = from && from->kind == DcKind::Memory ? FindBitmap(from->state.bitmap) : nullptr;
        // Recording needs a positive source size, whereas direct drawing takes negative ones as
        // mirroring.
        if (!bitmap || srcWidth <= 0 || srcHeight <= 0) return FailWith(ERROR_INVALID_HANDLE, FALSE);
        const POINT corner = EdgeToDevice(*from, xSrc, ySrc);
        RecordDib(*recorder, *dc, {x, y, width, height}, bitmap->pixels, corner.x, corner.y, srcWidth, srcHeight, rop);
        return TRUE;
    }
    BlitSource source;
    double sx, sy, sw, sh;
    if (!SourceOf(src, xSrc, ySrc, srcWidth, srcHeight, source, sx, sy, sw, sh)) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    return Transfer(*dc, x, y, width, height, &source, sx, sy, sw, sh, rop, BlitKind::Rop, 0, {});
}

BOOL WINAPI PatBlt(HDC handle, int x, int y, int width, int height, DWORD rop)
{
    DcObject* dc = FindDc(handle);
    if (!dc) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    // There is no source context to read from, so such codes are refused: PATCOPY with 0xF0
    // passes, SRCCOPY with 0xCC does not.
    if (RopUsesSource((rop >> 16) & 0xFF)) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    return Transfer(*dc, x, y, width, height, nullptr, 0, 0, 0, 0, rop, BlitKind::Rop, 0, {});
}

BOOL WINAPI MaskBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, HBITMAP mask,
                    int xMask, int yMask, DWORD rop)
{
    // Without a mask every pixel takes the foreground operation. The background code in the high
    // byte is removed, because Transfer would read its top bit as NOMIRRORBITMAP.
    if (!mask) return BitBlt(dest, x, y, width, height, src, xSrc, ySrc, rop & 0x00FFFFFF);
    // Where the mask is 1 the foreground operation applies, elsewhere the
    // background one (the high byte of the code).
    BitmapObject* m = FindBitmap(mask);
    DcObject* dc = FindDc(dest);
    if (!m || !dc || m->pixels.bitsPerPixel != 1) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    const DWORD fore = rop & 0x00FFFFFF;
    // Moves the background code down to the place where the foreground code normally sits. From
    // 0xAACC0020 come 0x00CC0020 for the foreground, a copy, and 0x00AA0020 for the background,
    // which leaves the destination as it is.
    const DWORD back = ((rop >> 8) & 0x00FF0000) | (rop & 0xFFFF);
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) {
            const int mx = xMask + i, my = yMask + j;
            // Positions beyond the mask count as 0 and take the background operation.
            const bool on = mx >= 0 && my >= 0 && mx < m->pixels.width && my < m->pixels.height && m->pixels.Get(mx, my);
            // Each pixel is a complete transfer, so the cost grows steeply with the area. A
            // failure ends the loop with the earlier pixels already drawn.
            if (!BitBlt(dest, x + i, y + j, 1, 1, src, xSrc + i, ySrc + j, on ? fore : back)) return FALSE;
        }
    return TRUE;
}

BOOL WINAPI AlphaBlend(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                       int srcHeight, BLENDFUNCTION blend)
{
    DcObject* dc = FindDc(dest);
    if (!dc) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    // Negative sizes are refused, so the arguments cannot ask for mirroring here; the mapping of
    // the destination still can.
    if (blend.BlendOp != AC_SRC_OVER || width < 0 || height < 0 || srcWidth < 0 || srcHeight < 0)
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    BlitSource source;
    double sx, sy, sw, sh;
    if (!SourceOf(src, xSrc, ySrc, srcWidth, srcHeight, source, sx, sy, sw, sh)) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    // The source rectangle must lie inside the source.
    if (sx < 0 || sy < 0 || sx + sw > source.width || sy + sh > source.height) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    // Alpha transfers do not use the raster code. SRCCOPY fills the argument and leaves
    // NOMIRRORBITMAP unset, so right-to-left contexts mirror the picture as usual.
    return Transfer(*dc, x, y, width, height, &source, sx, sy, sw, sh, SRCCOPY, BlitKind::Alpha, 0, blend);
}

BOOL WINAPI TransparentBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                           int srcHeight, UINT transparent)
{
    DcObject* dc = FindDc(dest);
    if (!dc) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    if (width < 0 || height < 0 || srcWidth < 0 || srcHeight < 0) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    BlitSource source;
    double sx, sy, sw, sh;
    // Unlike AlphaBlend, no check follows that the rectangle lies inside the source; Transfer
    // deals with positions outside it.
    if (!SourceOf(src, xSrc, ySrc, srcWidth, srcHeight, source, sx, sy, sw, sh)) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    return Transfer(*dc, x, y, width, height, &source, sx, sy, sw, sh, SRCCOPY, BlitKind::Transparent, transparent, {});
}

// ---- Files ---------------------------------------------------------------

namespace {

// Rebuilds a BITMAPINFO from the decoded image and goes through CreateDIBSection, so a decoded
// file passes the same header checks as any other DIB.
HBITMAP BitmapFromImage(const DibImage& image, bool dibSection)
{
    BITMAPINFO* info = nullptr;
    // Header and colours must lie in one block, as BITMAPINFO expects. Room for one colour is kept
    // even without a palette because the structure itself contains one.
    std::vector<uint8_t> block(sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD) * std::max<size_t>(1, image.palette.size()));
    info = reinterpret_cast<BITMAPINFO*>(block.data());
    info->bmiHeader = image.header;
    std::copy(image.palette.begin(), image.palette.end(), info->bmiColors);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) return nullptr;
    // The smaller size bounds the copy: missing data leaves the remaining bytes zero, and surplus
    // data is ignored.
    std::memcpy(bits, image.bits.data(), std::min(image.bits.size(), FindBitmap(bitmap)->pixels.ByteSize()));
    // Only the mark changes. The pixels stay in the same storage, in the row order they were
    // created with.
    if (!dibSection) FindBitmap(bitmap)->dibSection = false;
    return bitmap;
}

// An empty file succeeds with no bytes and is left to the decoder to judge; false means the file
// could not be opened or reading broke off.
bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

} // namespace

HANDLE WINAPI LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int width, int height, UINT flags)
{
    // Integer resource ids arrive in the name parameter and are not addresses, so they have to be
    // sorted out before the name is read as text.
    if (!name || IS_INTRESOURCE(name) || !(flags & LR_LOADFROMFILE) || type != IMAGE_BITMAP) {
        // Resources of modules, icons and cursors are the window layer's.
        return qvplatform::LoadImageOtherThanBitmapFile(instance, name, type, width, height, flags);
    }
    std::string bytes;
    if (!ReadWholeFile(ToLinuxPath(WideView(name)), bytes)) return FailWith(ERROR_FILE_NOT_FOUND, static_cast<HANDLE>(nullptr));
    DibImage image;
    if (!DecodeBmp(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image))
        return FailWith(ERROR_INVALID_DATA, static_cast<HANDLE>(nullptr));
    HBITMAP bitmap = BitmapFromImage(image, (flags & LR_CREATEDIBSECTION) != 0);
    if (bitmap && (flags & LR_LOADTRANSPARENT)) qvplatform::MakeFirstPixelColourWindow(bitmap);
    return bitmap;
}

BOOL QvSaveBitmapFile(HBITMAP handle, LPCWSTR path, int format)
{
    BitmapObject* bitmap = FindBitmap(handle);
    if (!bitmap || !path) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    const std::string file = ToLinuxPath(WideView(path));
    if (format == QV_IMAGE_PNG || format == QV_IMAGE_PNG_ALPHA) {
        if (!EncodePng(bitmap->pixels, format == QV_IMAGE_PNG_ALPHA, file)) return FailWith(ERROR_CANNOT_MAKE, FALSE);
        return TRUE;
    }
    if (format != QV_IMAGE_BMP) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    // The error comes from errno, so no other call may be placed between the write and
    // FailWithErrno. The PNG branch reports a fixed error code instead.
    if (!WriteFileAtomically(file, EncodeBmp(bitmap->pixels))) return FailWithErrno(FALSE);
    return TRUE;
}

HBITMAP QvLoadBitmapFile(LPCWSTR path)
{
    if (!path) return FailWith(ERROR_INVALID_PARAMETER, static_cast<HBITMAP>(nullptr));
    const std::string file = ToLinuxPath(WideView(path));
    std::string bytes;
    if (!ReadWholeFile(file, bytes)) return FailWith(ERROR_FILE_NOT_FOUND, static_cast<HBITMAP>(nullptr));
    DibImage image;
    // The contents decide the format, not the file name: anything without the eight-byte PNG
    // signature is tried as BMP. The length test keeps short files from being compared.
    const bool png = bytes.size() >= 8 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n", 8) == 0;
    // DecodePng takes the path and not the bytes already read, while the BMP decoder works on the
    // buffer.
    const bool ok = png ? DecodePng(file, image)
                        : DecodeBmp(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image);
    if (!ok) return FailWith(ERROR_INVALID_DATA, static_cast<HBITMAP>(nullptr));
    // Files loaded this way become DIB sections in every case, whereas LoadImageW leaves that
    // choice to its flags.
    return BitmapFromImage(image, true);
}
