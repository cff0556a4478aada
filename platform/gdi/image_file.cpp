// BMP (written and read here, field by field) and PNG (through cairo).
#include "platform/gdi/image_file.h"

#include <cairo.h>

#include <cstring>

namespace qvplatform::gdi {

namespace {

// Converts between in-memory bitmaps and BMP bytes or PNG files. Both decoders reset the caller's
// DibImage first, check sizes and layout against kMaxImageBytes, and then fill its header, palette
// and bits. Both encoders start from a PixelBuffer, and EncodePng takes its pixels from ToArgb.
// The BMP pair works on bytes in memory, low byte first whatever the host, and leaves file access
// to the caller. The PNG pair goes through a cairo surface that must be destroyed on each way out
// once it exists. Nothing is kept between calls.
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Keeps only the low 16 bits of `v`, low byte first; Put32 builds on it by sending the low half
// before the high half.
void Put16(std::string& out, uint32_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Bytes before the DIB header, so offsets taken from `h` in DecodeBmp are 14 less than offsets in
// the file.
constexpr size_t kFileHeader = 14;
// Larger images are refused rather than allocated.
constexpr uint64_t kMaxImageBytes = 256ull << 20;

} // namespace

// Reads either header form into common variables, validates them together, then copies palette and
// bits and writes a fresh 40-byte header. The sign of the height is kept, so the rows stay in
// their stored order and are not flipped.
bool DecodeBmp(const uint8_t* data, size_t size, DibImage& image)
{
    image = DibImage{};
    // 26 bytes cover the file header and the smallest DIB header, which makes the fixed reads up
    // to the core fields valid.
    if (!data || size < kFileHeader + 12 || data[0] != 'B' || data[1] != 'M') return false;
    const uint32_t bitsOffset = U32(data + 10);
    const uint8_t* h = data + kFileHeader;
    const uint32_t headerSize = U32(h);
    if (headerSize < 12 || headerSize > size - kFileHeader) return false;
    int64_t width = 0, height = 0;
    uint32_t bpp = 0, compression = BI_RGB, colours = 0;
    uint32_t masks[3] = {0, 0, 0};
    bool core = headerSize == 12;
    // The 12-byte header has 16-bit sizes and no compression or colour count, so those keep their
    // defaults: BI_RGB and a full table.
    if (core) {
        width = U16(h + 4);
        height = static_cast<int16_t>(U16(h + 6));
        bpp = U16(h + 10);
    } else {
        if (headerSize < 40) return false;
        width = static_cast<int32_t>(U32(h + 4));
        height = static_cast<int32_t>(U32(h + 8));
        if (U16(h + 12) != 1) return false;
        bpp = U16(h + 14);
        compression = U32(h + 16);
        colours = U32(h + 32);
        if (compression == BI_BITFIELDS) {
            // Masks follow a 40-byte header, or sit inside a longer one.
            const size_t at = kFileHeader + 40;
            if (at + 12 > size) return false;
            for (int i = 0; i < 3; ++i) masks[i] = U32(data + at + 4 * i);
        }
    }
    if (width <= 0 || height == 0 || height == INT32_MIN) return false;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
    // Only masks equal to the plain BI_RGB layouts pass: 8-8-8 at 32 bits and 5-5-5 at 16. A 5-6-5
    // image is refused, because the header written below could not describe it.
    if (compression == BI_BITFIELDS) {
        const bool ok32 = bpp == 32 && masks[0] == 0x00FF0000 && masks[1] == 0x0000FF00 && masks[2] == 0x000000FF;
        const bool ok16 = bpp == 16 && masks[0] == 0x7C00 && masks[1] == 0x03E0 && masks[2] == 0x001F;
        if (!ok32 && !ok16) return false;
    } else if (compression != BI_RGB) {
        return false;
    }
    const int64_t rows = height < 0 ? -height : height;
    const size_t stride = DibStride(static_cast<int>(std::min<int64_t>(width, INT32_MAX)), static_cast<int>(bpp));
    if (stride == 0) return false;
    const uint64_t bytes = static_cast<uint64_t>(stride) * static_cast<uint64_t>(rows);
    // Tested before any copy, with the product taken in 64 bits so that a large width and height
    // cannot wrap below the limit.
    if (bytes > kMaxImageBytes) return false;
    // The colour table sits between the header (and its masks) and the bits.
    if (bpp <= 8) {
        const uint32_t maxColours = 1u << bpp;
        // Zero means a full table, and a count above the depth's limit is cut to it: a 4-bit image
        // claiming 300 colours gets 16.
        if (colours == 0 || colours > maxColours) colours = maxColours;
        // Core tables store three bytes per colour, later ones four. Both begin blue, green, red,
        // so one loop reads either.
        const size_t entry = core ? 3 : 4;
        const size_t tableAt = kFileHeader + headerSize + (compression == BI_BITFIELDS && headerSize == 40 ? 12 : 0);
        if (tableAt + entry * colours > size) return false;
        image.palette.resize(colours);
        for (uint32_t i = 0; i < colours; ++i) {
            const uint8_t* e = data + tableAt + entry * i;
            image.palette[i] = RGBQUAD{e[0], e[1], e[2], 0};
        }
    }
    // The offset is compared first so that the subtraction after it cannot wrap.
    if (bitsOffset > size || bytes > size - bitsOffset) return false;
    image.bits.assign(data + bitsOffset, data + bitsOffset + bytes);
    BITMAPINFOHEADER& out = image.header;
    out.biSize = sizeof(BITMAPINFOHEADER);
    out.biWidth = static_cast<LONG>(width);
    out.biHeight = static_cast<LONG>(height);
    out.biPlanes = 1;
    out.biBitCount = static_cast<WORD>(bpp);
    out.biCompression = BI_RGB; // the masks taken are the ones BI_RGB means
    out.biSizeImage = static_cast<DWORD>(bytes);
    out.biClrUsed = static_cast<DWORD>(image.palette.size());
    return true;
}

// Writes the file header, a 40-byte DIB header, the colour table and the rows in that order.
// Depths are kept except 16 bits, which is expanded to 24.
std::string EncodeBmp(const PixelBuffer& p)
{
    const int bpp = p.bitsPerPixel == 16 ? 24 : p.bitsPerPixel;
    const size_t stride = DibStride(p.width, bpp);
    const size_t colours = bpp <= 8 ? (p.palette.empty() ? (1u << bpp) : p.palette.size()) : 0;
    // With 8 bits and 256 colours the rows start at 14 + 40 + 1024 = 1078.
    const size_t bitsOffset = kFileHeader + 40 + 4 * colours;
    const size_t imageSize = stride * static_cast<size_t>(p.height);
    std::string out;
    out.reserve(bitsOffset + imageSize);
    out += "BM";
    Put32(out, static_cast<uint32_t>(bitsOffset + imageSize));
    Put32(out, 0);
    Put32(out, static_cast<uint32_t>(bitsOffset));
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(p.width));
    Put32(out, static_cast<uint32_t>(p.height)); // bottom-up, as readers expect
    Put16(out, 1);
    Put16(out, static_cast<uint32_t>(bpp));
    Put32(out, BI_RGB);
    Put32(out, static_cast<uint32_t>(imageSize));
    Put32(out, 3780); // 96 dots per inch
    Put32(out, 3780);
    Put32(out, static_cast<uint32_t>(colours));
    Put32(out, 0);
    for (size_t i = 0; i < colours; ++i) {
        RGBQUAD q{0, 0, 0, 0};
        // Entries without a palette colour are black, except that entry 1 of a 1-bit image is
        // white, so a mono buffer without a palette still shows two colours.
        if (i < p.palette.size()) q = p.palette[i];
        else if (i == 1 && bpp == 1) q = RGBQUAD{255, 255, 255, 0};
        out.push_back(static_cast<char>(q.rgbBlue));
        out.push_back(static_cast<char>(q.rgbGreen));
        out.push_back(static_cast<char>(q.rgbRed));
        out.push_back(0);
    }
    // Reused for each row; bytes past the pixels are never written with colour, so the padding
    // stays zero.
    std::string row(stride, '\0');
    for (int y = p.height - 1; y >= 0; --y) {
        if (bpp == p.bitsPerPixel) {
            // The shorter of the two strides bounds the copy, so neither the source row nor `row`
            // is overrun.
            std::memcpy(row.data(), p.Row(y), std::min<size_t>(stride, static_cast<size_t>(p.stride)));
        } else {
            for (int x = 0; x < p.width; ++x) {
                const COLORREF c = p.ColourOf(p.Get(x, y));
                row[3 * x] = static_cast<char>(GetBValue(c));
                row[3 * x + 1] = static_cast<char>(GetGValue(c));
                row[3 * x + 2] = static_cast<char>(GetRValue(c));
            }
        }
        out += row;
    }
    return out;
}

// Goes through ColourOf for every depth, then swaps red and blue: the COLORREF 0x00332211 becomes
// 0xFF112233.
std::vector<uint32_t> ToArgb(const PixelBuffer& p, bool keepAlpha)
{
    std::vector<uint32_t> out(static_cast<size_t>(p.width) * p.height);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint32_t raw = p.Get(x, y);
            const COLORREF c = p.ColourOf(raw);
            uint32_t alpha = 0xFF;
            if (keepAlpha && p.bitsPerPixel == 32) alpha = raw >> 24;
            out[static_cast<size_t>(y) * p.width + x] =
                (alpha << 24) | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
        }
    return out;
}

// Fills a cairo surface by hand and lets cairo write the file. Without alpha the surface is RGB24,
// whose top byte cairo ignores.
bool EncodePng(const PixelBuffer& p, bool withAlpha, const std::string& path)
{
    if (p.width <= 0 || p.height <= 0) return false;
    cairo_surface_t* surface = cairo_image_surface_create(withAlpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, p.width, p.height);
    // Cairo reports failure through an error surface, not a null pointer, and that surface is
    // destroyed as well.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return false;
    }
    const std::vector<uint32_t> argb = ToArgb(p, withAlpha);
    // Cairo requires a flush before its pixels are touched directly and mark_dirty afterwards. Its
    // stride may exceed four bytes per pixel, so rows are stepped by the stride it reports.
    cairo_surface_flush(surface);
    uint8_t* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < p.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < p.width; ++x) {
            uint32_t v = argb[static_cast<size_t>(y) * p.width + x];
            if (withAlpha) {
                // Our 32-bit pixels are premultiplied already, as AlphaBlend
                // takes them; colour values above alpha are cut to it.
                const uint32_t a = v >> 24;
                // Cairo expects no colour above its alpha: 0x80FF4010 is cut to 0x80804010.
                uint32_t r = std::min((v >> 16) & 0xFF, a), g = std::min((v >> 8) & 0xFF, a), b = std::min(v & 0xFF, a);
                v = (a << 24) | (r << 16) | (g << 8) | b;
            }
            row[x] = v;
        }
    }
    cairo_surface_mark_dirty(surface);
    const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    return status == CAIRO_STATUS_SUCCESS;
}

// Produces a 32-bit image without a palette, keeping cairo's premultiplied values. Other surface
// formats, which cairo may choose for some PNG files, are refused.
bool DecodePng(const std::string& path, DibImage& image)
{
    image = DibImage{};
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return false;
    }
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    cairo_surface_flush(surface);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    if (w <= 0 || h <= 0 || (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) ||
        static_cast<uint64_t>(w) * h * 4 > kMaxImageBytes) {
        cairo_surface_destroy(surface);
        return false;
    }
    image.header.biSize = sizeof(BITMAPINFOHEADER);
    image.header.biWidth = w;
    // A negative height marks the rows as top-down, matching cairo's order, so no flip is needed.
    image.header.biHeight = -h;
    image.header.biPlanes = 1;
    image.header.biBitCount = 32;
    image.bits.resize(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < w; ++x) {
            uint32_t v = row[x];
            // The top byte of an RGB24 pixel is undefined in cairo; setting it makes the pixel
            // opaque.
            if (format == CAIRO_FORMAT_RGB24) v |= 0xFF000000u;
            uint8_t* out = &image.bits[(static_cast<size_t>(y) * w + x) * 4];
            // Written byte by byte as blue, green, red, alpha, which gives the DIB order on any
            // host.
            out[0] = v & 0xFF;
            out[1] = (v >> 8) & 0xFF;
            out[2] = (v >> 16) & 0xFF;
            out[3] = v >> 24;
        }
    }
    image.header.biSizeImage = static_cast<DWORD>(image.bits.size());
    cairo_surface_destroy(surface);
    return true;
}

} // namespace qvplatform::gdi
