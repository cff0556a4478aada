// Decoders over bytes in memory. The libraries' own error paths (long jumps
// for libpng and libjpeg, status codes for giflib and libtiff) all end in a
// refusal; sizes are checked before any pixel memory is taken.
#include "platform/gdiplus/decode.h"

#include <csetjmp>
#include <cstring>
#include <mutex>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include "platform/gdi/image_file.h"
#include "platform/gdi/metafile_playback.h"

namespace qvplatform::gdiplus {
namespace {

using Gdiplus::Status;

// The side limits are tested before the product, so width * height is formed only from bounded
// values. The BMP and metafile decoders cast signed sizes straight to uint64_t: a side of -1 turns
// into a huge number and fails the limit, so they need no sign test of their own.
bool Fits(uint64_t width, uint64_t height)
{
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

// The length is passed explicitly because signatures such as the TIFF ones contain a zero byte,
// where a string comparison would stop early. Input shorter than the signature is a mismatch and
// is not read.
bool Starts(const uint8_t* data, size_t size, const char* signature, size_t length)
{
    return size >= length && std::memcmp(data, signature, length) == 0;
}

// ---- BMP ----

Status DecodeBmpImage(const uint8_t* data, size_t size, DecodedImage& image)
{
    gdi::DibImage dib;
    if (!gdi::DecodeBmp(data, size, dib)) return Gdiplus::InvalidParameter;
    // A negative biHeight marks a top-down bitmap. Widening to 64 bits before negating matters
    // because the smallest 32-bit value has no positive 32-bit counterpart.
    const int64_t height = dib.header.biHeight < 0 ? -static_cast<int64_t>(dib.header.biHeight) : dib.header.biHeight;
    if (!Fits(static_cast<uint64_t>(dib.header.biWidth), static_cast<uint64_t>(height))) return Gdiplus::InvalidParameter;
    gdi::PixelBuffer buffer;
    buffer.width = dib.header.biWidth;
    buffer.height = static_cast<int>(height);
    buffer.bitsPerPixel = dib.header.biBitCount;
    buffer.stride = static_cast<int>(gdi::DibStride(buffer.width, buffer.bitsPerPixel));
    buffer.bottomUp = dib.header.biHeight > 0;
    // The buffer borrows the pixels from dib, so dib has to stay alive until ToArgb has returned.
    buffer.bits = dib.bits.data();
    buffer.palette = dib.palette;
    // The pixel data must cover all rows at the computed stride before conversion starts, because
    // width, height and depth are values the file merely claims.
    if (buffer.stride == 0 || dib.bits.size() < buffer.ByteSize()) return Gdiplus::InvalidParameter;
    image.width = buffer.width;
    image.height = buffer.height;
    image.pixels = gdi::ToArgb(buffer, false);
    // The resolution stands in the info header after the 14-byte file header.
    auto at = [&](size_t offset) {
        return static_cast<int32_t>(data[offset] | (data[offset + 1] << 8) | (data[offset + 2] << 16) |
                                    (static_cast<uint32_t>(data[offset + 3]) << 24));
    };
    // Offset 14 holds the info header's own size. The two resolution fields lie 24 and 28 bytes
    // into it, so the last byte read is at offset 45 and 46 bytes are needed. A header smaller
    // than 40 bytes has no such fields.
    if (size >= 14 + 32 && at(14) >= 40) {
        const int32_t x = at(14 + 24), y = at(14 + 28);
        if (x > 0 && y > 0) {
            // The file stores pixels per metre, and an inch is 0.0254 m: 3780 becomes about 96.01
            // dpi. Zero or negative values leave the default resolution in place.
            image.dpiX = static_cast<float>(x * 0.0254);
            image.dpiY = static_cast<float>(y * 0.0254);
        }
    }
    return Gdiplus::Ok;
}

// ---- PNG ----

struct PngSource {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

void PngRead(png_structp png, png_bytep out, png_size_t length)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // The position never passes size, so the subtraction cannot wrap. libpng expects the full
    // length or an error, so a short read ends the decode through PngError instead of returning.
    if (length > source->size - source->at) png_error(png, "truncated");
    std::memcpy(out, source->data + source->at, length);
    source->at += length;
}
void PngWarning(png_structp, png_const_charp) {}
// libpng requires that an error handler does not return. The jump lands at the setjmp in
// DecodePngImage, which frees the structs and refuses the image.
void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

Status DecodePngImage(const uint8_t* data, size_t size, DecodedImage& image)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!png) return Gdiplus::OutOfMemory;
    png_infop info = png_create_info_struct(png);
    // The source and both vectors are declared ahead of the setjmp, so a jump back does not skip
    // over their construction and they are destroyed by the normal return.
    PngSource source{data, size};
    std::vector<uint8_t> rgba;
    std::vector<png_bytep> rows;
    // A missing info struct is caught before setjmp is reached. Any later png_error comes back
    // here with a nonzero value, and this one branch does the cleanup for all of them.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Gdiplus::InvalidParameter;
    }
    png_set_user_limits(png, kMaxSide, kMaxSide);
    // Caps the memory a single ancillary chunk may claim at 8 MiB, which the pixel limits would
    // not cover.
    png_set_chunk_malloc_max(png, 8u << 20);
    png_set_read_fn(png, &source, PngRead);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    if (!Fits(width, height)) png_error(png, "too large");
    // These transforms bring all PNG colour types to 8-bit RGBA: palettes, low-bit grey and tRNS
    // transparency are expanded, 16-bit samples are cut to 8, grey becomes RGB, and images without
    // alpha get an opaque 0xFF after the blue byte. They must be set before png_read_update_info,
    // which works out the resulting row size.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The buffer below is sized for four bytes per pixel, so a different row size would make
    // libpng write outside the rows.
    if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) png_error(png, "unexpected layout");
    rgba.resize(static_cast<size_t>(width) * height * 4);
    rows.resize(height);
    // Row pointers are taken after rgba has its final size; a later resize could move the storage
    // and leave them dangling.
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = rgba.data() + static_cast<size_t>(y) * width * 4;
    png_read_image(png, rows.data());
    png_uint_32 rx = 0, ry = 0;
    int unit = 0;
    // With an unknown unit, pHYs describes only the pixel aspect ratio, so the default resolution
    // is kept.
    if (png_get_pHYs(png, info, &rx, &ry, &unit) && unit == PNG_RESOLUTION_METER && rx && ry) {
        image.dpiX = static_cast<float>(rx * 0.0254);
        image.dpiY = static_cast<float>(ry * 0.0254);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.pixels.resize(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        const uint8_t* p = &rgba[i * 4];
        // RGBA bytes are packed into one ARGB value: 11 22 33 FF becomes 0xFF112233. The alpha is
        // widened to unsigned first, since shifting it as an int could reach the sign bit.
        image.pixels[i] = (static_cast<Gdiplus::ARGB>(p[3]) << 24) | (p[0] << 16) | (p[1] << 8) | p[2];
    }
    return Gdiplus::Ok;
}

// ---- JPEG ----

struct JpegError {
    jpeg_error_mgr manager;
    jmp_buf escape;
};
// Replaces libjpeg's default error_exit, which ends the process. The jump returns to the setjmp in
// DecodeJpegImage.
void JpegFail(j_common_ptr info) { longjmp(reinterpret_cast<JpegError*>(info->err)->escape, 1); }
void JpegQuiet(j_common_ptr, int) {}

Status DecodeJpegImage(const uint8_t* data, size_t size, DecodedImage& image)
{
    // Zeroed so that the cleanup after a jump also works when jpeg_create_decompress itself fails:
    // jpeg_destroy_decompress then finds no memory manager and has nothing to free.
    jpeg_decompress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegFail;
    error.manager.emit_message = JpegQuiet;
    std::vector<uint8_t> rgb;
    // Set before the first library call that can fail, because JpegFail would otherwise jump
    // through an unfilled buffer.
    if (setjmp(error.escape)) {
        jpeg_destroy_decompress(&info);
        return Gdiplus::InvalidParameter;
    }
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = 512L << 20;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || !Fits(info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        return Gdiplus::InvalidParameter;
    }
    // Greyscale and YCbCr files are converted to RGB by the library. It has no conversion from
    // CMYK, so such a file fails in jpeg_start_decompress and is refused through JpegFail.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    if (info.output_components != 3) {
        jpeg_destroy_decompress(&info);
        return Gdiplus::InvalidParameter;
    }
    const size_t width = info.output_width, height = info.output_height;
    rgb.resize(width * height * 3);
    // output_scanline is advanced by the library as it delivers rows, so it serves as both the
    // loop counter and the index of the next row in rgb.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = rgb.data() + static_cast<size_t>(info.output_scanline) * width * 3;
        if (jpeg_read_scanlines(&info, &row, 1) != 1) break;
    }
    // Unit 1 is dots per inch and unit 2 dots per centimetre, so 118 per centimetre becomes 299.72
    // dpi. Unit 0 gives only an aspect ratio and leaves the default.
    if (info.density_unit == 1 && info.X_density && info.Y_density) {
        image.dpiX = info.X_density;
        image.dpiY = info.Y_density;
    } else if (info.density_unit == 2 && info.X_density && info.Y_density) {
        image.dpiX = static_cast<float>(info.X_density * 2.54);
        image.dpiY = static_cast<float>(info.Y_density * 2.54);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.pixels.resize(width * height);
    for (size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = 0xFF000000u | (rgb[i * 3] << 16) | (rgb[i * 3 + 1] << 8) | rgb[i * 3 + 2];
    return Gdiplus::Ok;
}

// ---- GIF ----

struct GifSource {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

int GifRead(GifFileType* gif, GifByteType* out, int length)
{
    auto* source = static_cast<GifSource*>(gif->UserData);
    // A read near the end returns fewer bytes than asked, and giflib treats the short count as a
    // read error. A negative length counts as zero.
    const size_t n = std::min(static_cast<size_t>(length < 0 ? 0 : length), source->size - source->at);
    std::memcpy(out, source->data + source->at, n);
    source->at += n;
    return static_cast<int>(n);
}

// The first frame only, read record by record: its size is checked against
// the screen before any line of it is read.
Status DecodeGifImage(const uint8_t* data, size_t size, DecodedImage& image)
{
    GifSource source{data, size};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, GifRead, &error);
    if (!gif) return Gdiplus::InvalidParameter;
    const int w = gif->SWidth, h = gif->SHeight;
    Status status = Gdiplus::InvalidParameter;
    int transparent = -1;
    // A screen size that does not fit skips the loop altogether, with status still at refusal, so
    // the file is closed in the one place below.
    bool done = !Fits(static_cast<uint64_t>(w > 0 ? w : 0), static_cast<uint64_t>(h > 0 ? h : 0));
    while (!done) {
        GifRecordType record;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR) break;
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) break;
            bool first = true;
            while (block) {
                // giflib puts the sub-block's length in block[0] and its data after it. Bit 0 of
                // the flags in block[1] says whether the colour index in block[4] is transparent.
                // The value is kept until the image record that follows.
                if (first && code == GRAPHICS_EXT_FUNC_CODE && block[0] >= 4 && (block[1] & 1)) transparent = block[4];
                first = false;
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) {
                    done = true;
                    break;
                }
            }
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) break;
        if (DGifGetImageDesc(gif) == GIF_ERROR) break;
        const GifImageDesc& d = gif->Image;
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
        // The frame must lie wholly inside the screen, because its offsets are used below to index
        // a buffer of screen size. The sums are widened to 64 bits so that they cannot overflow.
        if (!map || d.Left < 0 || d.Top < 0 || d.Width <= 0 || d.Height <= 0 ||
            static_cast<int64_t>(d.Left) + d.Width > w || static_cast<int64_t>(d.Top) + d.Height > h)
            break;
        image.width = w;
        image.height = h;
        // The whole screen starts as transparent black, so the area outside the frame and the
        // skipped pixels stay transparent.
        image.pixels.assign(static_cast<size_t>(w) * h, 0);
        std::vector<GifPixelType> line(static_cast<size_t>(d.Width));
        // Interlaced frames store their rows in four passes.
        std::vector<int> rows;
        if (d.Interlace) {
            // For a height of 10 the passes give rows 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
            // Lines arrive from giflib in that order, and each is written to the row listed here.
            for (int pass : {0, 1, 2, 3}) {
                static const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
                for (int y = start[pass]; y < d.Height; y += step[pass]) rows.push_back(y);
            }
        } else {
            for (int y = 0; y < d.Height; ++y) rows.push_back(y);
        }
        bool ok = true;
        for (int y : rows) {
            if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR) {
                ok = false;
                break;
            }
            for (int x = 0; x < d.Width; ++x) {
                const int index = line[static_cast<size_t>(x)];
                // An index beyond the colour map is treated like the transparent one, which keeps
                // the lookup below within the map.
                if (index == transparent || index >= map->ColorCount) continue;
                const GifColorType& c = map->Colors[index];
                // With a screen 10 wide and a frame at left 2, top 3, the frame's pixel x = 4, y =
                // 1 goes to index (3 + 1) * 10 + 2 + 4 = 46.
                image.pixels[static_cast<size_t>(d.Top + y) * w + d.Left + x] = 0xFF000000u | (c.Red << 16) | (c.Green << 8) | c.Blue;
            }
        }
        if (ok) status = Gdiplus::Ok;
        break;
    }
    DGifCloseFile(gif, &error);
    // A frame that broke off partway has already filled some pixels, so the result is reset rather
    // than returned half drawn.
    if (status != Gdiplus::Ok) image = DecodedImage{};
    return status;
}

// ---- TIFF ----

struct TiffSource {
    const uint8_t* data;
    size_t size;
    toff_t at = 0;
};
tmsize_t TiffRead(thandle_t h, void* out, tmsize_t length)
{
    auto* s = static_cast<TiffSource*>(h);
    // TiffSeek may place the position past the end, so this test has to come before the
    // subtraction below, which would otherwise wrap.
    if (length < 0 || s->at >= s->size) return 0;
    const size_t n = std::min(static_cast<size_t>(length), static_cast<size_t>(s->size - s->at));
    std::memcpy(out, s->data + s->at, n);
    s->at += n;
    return static_cast<tmsize_t>(n);
}
tmsize_t TiffWrite(thandle_t, void*, tmsize_t) { return 0; }
toff_t TiffSeek(thandle_t h, toff_t offset, int whence)
{
    auto* s = static_cast<TiffSource*>(h);
    const toff_t base = whence == SEEK_CUR ? s->at : whence == SEEK_END ? s->size : 0;
    // toff_t is unsigned, so a backward offset arrives as a huge number and the addition wraps to
    // the right place: 100 plus the value for -8 gives 92.
    s->at = base + offset;
    return s->at;
}
int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t h) { return static_cast<TiffSource*>(h)->size; }
// Returning 0 reports that no mapping is available, so libtiff goes through TiffRead; the "m" in
// the open mode asks for the same.
int TiffMap(thandle_t, void**, toff_t*) { return 0; }
void TiffUnmap(thandle_t, void*, toff_t) {}

Status DecodeTiffImage(const uint8_t* data, size_t size, DecodedImage& image)
{
    // The library reports to standard error by default; a refusal is enough.
    static std::once_flag quiet;
    // The handlers are global to the process, so they are set once rather than on each decode.
    std::call_once(quiet, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
    TiffSource source{data, size};
    TIFF* tif = TIFFClientOpen("image", "rm", &source, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap, TiffUnmap);
    if (!tif) return Gdiplus::InvalidParameter;
    uint32_t width = 0, height = 0;
    Status status = Gdiplus::InvalidParameter;
    if (TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) && TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height) && Fits(width, height)) {
        std::vector<uint32_t> raster(static_cast<size_t>(width) * height);
        // The final 0 tells libtiff to carry on after errors in the image data, so a damaged file
        // may still give a picture. The orientation argument asks for the top row first, the order
        // used for image.pixels.
        if (TIFFReadRGBAImageOriented(tif, width, height, raster.data(), ORIENTATION_TOPLEFT, 0)) {
            image.width = static_cast<int>(width);
            image.height = static_cast<int>(height);
            image.pixels.resize(raster.size());
            for (size_t i = 0; i < raster.size(); ++i) {
                const uint32_t p = raster[i];
                // libtiff packs red in the lowest byte, so the channels are reordered: 0xFF332211
                // becomes 0xFF112233.
                image.pixels[i] = (TIFFGetA(p) << 24) | (TIFFGetR(p) << 16) | (TIFFGetG(p) << 8) | TIFFGetB(p);
            }
            float rx = 0, ry = 0;
            uint16_t unit = RESUNIT_INCH;
            TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
            if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &rx) && TIFFGetField(tif, TIFFTAG_YRESOLUTION, &ry) && rx > 0 && ry > 0) {
                // Dots per centimetre are scaled to dots per inch, so 100 becomes 254. The unit
                // tag is optional, and its default is the inch.
                const float scale = unit == RESUNIT_CENTIMETER ? 2.54f : 1.0f;
                image.dpiX = rx * scale;
                image.dpiY = ry * scale;
            }
            status = Gdiplus::Ok;
        }
    }
    TIFFClose(tif);
    return status;
}

// ---- Metafiles ----

// Enhanced and Windows metafiles are played onto a white bitmap of their
// frame's size.
Status DecodeMetafileImage(const uint8_t* data, size_t size, DecodedImage& image)
{
    SIZE frame{};
    if (!gdi::MetafilePictureSize(data, size, frame) || !Fits(static_cast<uint64_t>(frame.cx), static_cast<uint64_t>(frame.cy)))
        return Gdiplus::InvalidParameter;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = frame.cx;
    // A negative height asks for a top-down bitmap, so the rows in bits already run in the order
    // image.pixels needs.
    info.bmiHeader.biHeight = -frame.cy;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = bitmap ? CreateCompatibleDC(nullptr) : nullptr;
    if (!dc) {
        if (bitmap) DeleteObject(bitmap);
        return Gdiplus::OutOfMemory;
    }
    HGDIOBJ previous = SelectObject(dc, bitmap);
    const RECT all{0, 0, frame.cx, frame.cy};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const bool played = gdi::PlayMetafilePicture(dc, data, size, all);
    if (played) {
        const auto* px = static_cast<const uint32_t*>(bits);
        image.width = frame.cx, image.height = frame.cy;
        image.pixels.resize(static_cast<size_t>(frame.cx) * static_cast<size_t>(frame.cy));
        // GDI drawing does not maintain the fourth byte of a 32-bit pixel, so it is masked off and
        // replaced by full opacity.
        for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = 0xFF000000u | (px[i] & 0x00FFFFFFu);
    }
    // The bitmap has to be deselected before it can be deleted, and its bits vanish with it, which
    // is why the pixels are copied out above.
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(bitmap);
    return played ? Gdiplus::Ok : Gdiplus::InvalidParameter;
}

} // namespace

Gdiplus::Status DecodeImage(const uint8_t* data, size_t size, DecodedImage& image)
{
    // Clearing the result first keeps an earlier picture's pixels or resolution from surviving,
    // since the decoders set the resolution only when the file supplies one.
    image = DecodedImage{};
    if (!data) return Gdiplus::InvalidParameter;
    // The format is chosen from the leading bytes alone, and a decoder's refusal is final: no
    // other format is tried. The metafile test runs when no signature has matched, and
    // UnknownImageFormat is returned if it fails too.
    if (Starts(data, size, "BM", 2)) return DecodeBmpImage(data, size, image);
    if (Starts(data, size, "\x89PNG\r\n\x1a\n", 8)) return DecodePngImage(data, size, image);
    if (Starts(data, size, "\xFF\xD8\xFF", 3)) return DecodeJpegImage(data, size, image);
    if (Starts(data, size, "GIF87a", 6) || Starts(data, size, "GIF89a", 6)) return DecodeGifImage(data, size, image);
    if (Starts(data, size, "II*\0", 4) || Starts(data, size, "MM\0*", 4)) return DecodeTiffImage(data, size, image);
    if (gdi::IsMetafilePicture(data, size)) return DecodeMetafileImage(data, size, image);
    return Gdiplus::UnknownImageFormat;
}

} // namespace qvplatform::gdiplus
