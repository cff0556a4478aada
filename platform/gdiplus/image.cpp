// Bitmaps and their image files. A bitmap holds 0xAARRGGBB pixels, top row
// first, and its resolution; encoders turn it into the bytes of a file in
// memory, which is then written under a temporary name beside the target
// and moved over it, so that a failed save leaves no file behind.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include "platform/core/file_object.h"
#include "platform/files.h"
#include "platform/gdi/image_file.h"
#include "platform/gdi/objects.h"
#include "platform/gdiplus.h"
#include "platform/gdiplus/decode.h"
#include "platform/gdiplus/metafile.h"
#include "platform/gdiplus/objects.h"
#include "platform/gdiplus/session.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"
#include <fstream>
#include <iterator>

using namespace Gdiplus;


namespace {

// Makes bitmaps from files, HBITMAPs or nothing, reads and converts their pixels, and saves them
// in one of five formats. Pixels exist in two forms: straight alpha in `pixels` and, once CanvasOf
// has been called, premultiplied on a cairo canvas; code that reads `pixels` goes through Pixels
// first, so that SyncPixels can bring newer canvas contents back. A save finds its codec by class
// identifier, reads the options, encodes in memory and then writes the file. The same codec table
// supplies the lists of encoders and decoders.
bool Open() { return qvplatform::gdiplus::SessionOpen(); }

// A bitmap with its newest pixels in `pixels`; metafiles have none.
GpImage* Pixels(GpImage* image)
{
    if (!image || image->metafile) return nullptr;
    // Must run before `pixels` is read, or drawing done on the canvas would be missed. It costs
    // little when the canvas holds nothing newer.
    qvplatform::gdiplus::SyncPixels(*image);
    return image;
}

// ---- Codec list -------------------------------------------------------

enum class Format { Bmp, Jpeg, Gif, Tiff, Png };

// One row of the codec table. Savers pick a codec by clsid; formatId is a separate identifier that
// is merely reported in the list. The texts are zero-terminated literals, which Codecs copies out.
struct Codec {
    Format format;
    CLSID clsid;
    GUID formatId;
    const char16_t* name;
    const char16_t* description;
    const char16_t* extensions;
    const char16_t* mime;
    // Decides whether the codec is in the encoder list and whether EncoderOf can find it.
    bool encodes;
};

// The published class and format identifiers of the built-in codecs.
const Codec kCodecs[] = {
    {Format::Bmp, {0x557cf400, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}},
     {0xb96b3cab, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}}, u"Built-in BMP Codec", u"BMP",
     u"*.BMP;*.DIB;*.RLE", u"image/bmp", true},
    {Format::Jpeg, {0x557cf401, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}},
     {0xb96b3cae, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}}, u"Built-in JPEG Codec", u"JPEG",
     u"*.JPG;*.JPEG;*.JPE;*.JFIF", u"image/jpeg", true},
    {Format::Gif, {0x557cf402, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}},
     {0xb96b3cb0, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}}, u"Built-in GIF Codec", u"GIF",
     u"*.GIF", u"image/gif", true},
    {Format::Tiff, {0x557cf405, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}},
     {0xb96b3cb1, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}}, u"Built-in TIFF Codec", u"TIFF",
     u"*.TIF;*.TIFF", u"image/tiff", true},
    {Format::Png, {0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}},
     {0xb96b3caf, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}}, u"Built-in PNG Codec", u"PNG",
     u"*.PNG", u"image/png", true},
};

// Counts the terminating zero as well: "BMP" takes 4 units.
size_t Units(const char16_t* s) { return std::char_traits<char16_t>::length(s) + 1; }

// Must count the same five texts that Codecs writes, including the empty library name with its
// single zero. For GIF that is 19 + 1 + 4 + 6 + 10 = 40 units, or 80 bytes.
size_t TextBytes(const Codec& c)
{
    return (Units(c.name) + Units(u"") + Units(c.description) + Units(c.extensions) + Units(c.mime)) * sizeof(WCHAR);
}

// The list is one block: the records first, then the texts they point to.
Status CodecsSize(bool encoders, UINT* count, UINT* size)
{
    if (!Open()) return GdiplusNotInitialized;
    if (!count || !size) return InvalidParameter;
    UINT n = 0, bytes = 0;
    for (const Codec& c : kCodecs) {
        if (encoders && !c.encodes) continue;
        ++n;
        // Records and texts are added up together; the split between them follows from the count.
        bytes += static_cast<UINT>(sizeof(ImageCodecInfo) + TextBytes(c));
    }
    *count = n;
    *size = bytes;
    return Ok;
}

// Works the sizes out again and compares. The count must match exactly, because it fixes where the
// texts begin; a larger block is accepted, a smaller one is not.
Status Codecs(bool encoders, UINT count, UINT size, ImageCodecInfo* out)
{
    UINT wantCount = 0, wantSize = 0;
    if (Status s = CodecsSize(encoders, &wantCount, &wantSize); s != Ok) return s;
    if (!out || count != wantCount || size < wantSize) return InvalidParameter;
    // The first text starts right behind the last record. The records point into the caller's own
    // block, so freeing that block frees everything, and the pointers in a byte copy of it would
    // still lead to the old one.
    auto* text = reinterpret_cast<WCHAR*>(out + count);
    // Copies a text with its zero, moves the write position past it and returns where it began.
    auto put = [&](const char16_t* s) {
        const size_t n = Units(s);
        std::memcpy(text, s, n * sizeof(WCHAR));
        const WCHAR* at = text;
        text += n;
        return at;
    };
    UINT i = 0;
    for (const Codec& c : kCodecs) {
        // The same test as in CodecsSize; if the two differed, the records would not fill the
        // space in front of the texts.
        if (encoders && !c.encodes) continue;
        ImageCodecInfo& info = out[i++];
        info = ImageCodecInfo{};
        info.Clsid = c.clsid;
        info.FormatID = c.formatId;
        info.CodecName = put(c.name);
        info.DllName = put(u"");
        info.FormatDescription = put(c.description);
        info.FilenameExtension = put(c.extensions);
        info.MimeType = put(c.mime);
        info.Flags = ImageCodecFlagsBuiltin | ImageCodecFlagsSupportBitmap | ImageCodecFlagsDecoder |
                     (c.encodes ? ImageCodecFlagsEncoder : 0);
        info.Version = 1;
    }
    return Ok;
}

// Compares the identifiers byte by byte and gives null for an unknown one, which
// GdipSaveImageToFile reports as FileNotFound.
const Codec* EncoderOf(const CLSID& clsid)
{
    for (const Codec& c : kCodecs)
        if (c.encodes && std::memcmp(&c.clsid, &clsid, sizeof clsid) == 0) return &c;
    return nullptr;
}

// ---- Parameters -------------------------------------------------------

struct SaveOptions {
    // Used when the caller gives no quality; only the JPEG encoder reads it.
    int quality = 75;
    // Chooses LZW for TIFF unless the caller asks for no compression.
    bool tiffCompressed = true;
};

// A GUID is 16 bytes without padding, so comparing the bytes compares the values.
bool SameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

Status ReadParameters(const EncoderParameters* list, SaveOptions& options)
{
    // Without a list the defaults of SaveOptions stand.
    if (!list) return Ok;
    for (UINT i = 0; i < list->Count; ++i) {
        const EncoderParameter& p = list->Parameter[i];
        // The shape of a parameter is checked before its identifier, so even one that would be
        // ignored must carry a single long. If an identifier appears twice, the later value wins.
        if (p.NumberOfValues != 1 || p.Type != EncoderParameterValueTypeLong || !p.Value) return InvalidParameter;
        // A value of type long is the 32-bit LONG of the record, not the
        // host's long (8 bytes here): reading more would take in whatever
        // the caller keeps beside it.
        LONG value = 0;
        // Copied rather than read through a cast pointer, as nothing guarantees the alignment of
        // the caller's value.
        std::memcpy(&value, p.Value, sizeof value);
        if (SameGuid(p.Guid, EncoderQuality)) {
            if (value < 0 || value > 100) return InvalidParameter;
            options.quality = static_cast<int>(value);
        } else if (SameGuid(p.Guid, EncoderCompression)) {
            // Any value other than none selects LZW, including those that name another
            // compression.
            options.tiffCompressed = value != EncoderValueCompressionNone;
        }
        // The save flag (one frame, flushed) and a colour depth of 24 are
        // what every save does; others are taken as given.
    }
    return Ok;
}

// ---- Encoders ---------------------------------------------------------

std::vector<uint8_t> RgbRows(const GpImage& image)
{
    // Rows follow each other without padding, three bytes to a pixel. Alpha is dropped, not
    // blended: 0x80FF8040 becomes FF 80 40. The first factor is widened so that the product is not
    // formed in int.
    std::vector<uint8_t> rgb(static_cast<size_t>(image.width) * image.height * 3);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        rgb[i * 3] = static_cast<uint8_t>(image.pixels[i] >> 16);
        rgb[i * 3 + 1] = static_cast<uint8_t>(image.pixels[i] >> 8);
        rgb[i * 3 + 2] = static_cast<uint8_t>(image.pixels[i]);
    }
    return rgb;
}

// An inch is 0.0254 metres, so 96 dots per inch give 3779.53, rounded to 3780.
uint32_t PerMetre(REAL dpi) { return static_cast<uint32_t>(std::lround(dpi / 0.0254)); }

bool EncodeBmpFile(const GpImage& image, std::string& out)
{
    qvplatform::gdi::PixelBuffer buffer;
    std::vector<uint32_t> opaque(image.pixels.size());
    // Alpha is set to full, so a transparent pixel is saved with its stored colour, as in the
    // formats that go through RgbRows.
    for (size_t i = 0; i < opaque.size(); ++i) opaque[i] = image.pixels[i] | 0xFF000000u;
    buffer.width = image.width;
    buffer.height = image.height;
    buffer.bitsPerPixel = 32;
    buffer.stride = image.width * 4;
    // The buffer borrows this vector's memory, which has to last until EncodeBmp has returned.
    buffer.bits = reinterpret_cast<uint8_t*>(opaque.data());
    out = qvplatform::gdi::EncodeBmp(buffer);
    // The resolution lives in the info header after the 14-byte file header.
    if (out.size() < 14 + 32) return false;
    const uint32_t x = PerMetre(image.dpiX), y = PerMetre(image.dpiY);
    // The horizontal value starts at byte 24 of the info header and the vertical one at 28, each
    // with its lowest byte first: 3780 is written as C4 0E 00 00. The last byte written is number
    // 45, which the size check above covers.
    for (int i = 0; i < 4; ++i) {
        out[14 + 24 + i] = static_cast<char>((x >> (8 * i)) & 0xFF);
        out[14 + 28 + i] = static_cast<char>((y >> (8 * i)) & 0xFF);
    }
    return true;
}

void PngWrite(png_structp png, png_bytep data, png_size_t length)
{
    // The pointer is the output string that EncodePngFile registers with png_set_write_fn.
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}
// A string has nothing to flush, but the function is still given, because libpng would otherwise
// use its own, which expects a FILE.
void PngFlush(png_structp) {}

bool EncodePngFile(const GpImage& image, std::string& out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    std::vector<uint8_t> rgb = RgbRows(image);
    std::vector<png_bytep> rows(static_cast<size_t>(image.height));
    // Errors inside libpng jump back to this line. The vectors are created above it, so a jump
    // does not skip their destructors, and both structures are released here.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, PngWrite, PngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_pHYs(png, info, PerMetre(image.dpiX), PerMetre(image.dpiY), PNG_RESOLUTION_METER);
    // libpng takes an array of row pointers. They lead into rgb, so rgb and rows must both live
    // until the picture is written.
    for (int y = 0; y < image.height; ++y) rows[static_cast<size_t>(y)] = rgb.data() + static_cast<size_t>(y) * image.width * 3;
    png_set_rows(png, info, rows.data());
    // Writes header, rows and end in one call. No transform is needed, as the rows are already
    // 8-bit RGB.
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

struct JpegError {
    // Must stay the first member: JpegFail casts libjpeg's pointer to the manager back to the
    // whole structure.
    jpeg_error_mgr manager;
    jmp_buf escape;
};
// libjpeg's own handler ends the process. A replacement must not return either, so this one jumps
// back into EncodeJpegFile.
void JpegFail(j_common_ptr info) { longjmp(reinterpret_cast<JpegError*>(info->err)->escape, 1); }

bool EncodeJpegFile(const GpImage& image, int quality, std::string& out)
{
    jpeg_compress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegFail;
    // jpeg_mem_dest allocates and enlarges this buffer with malloc, so it is released with free on
    // both ways out.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    std::vector<uint8_t> rgb = RgbRows(image);
    // Set before the compressor is created, since creation can already fail. The zeroed structure
    // lets jpeg_destroy_compress run even then.
    if (setjmp(error.escape)) {
        jpeg_destroy_compress(&info);
        free(buffer);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(image.width);
    info.image_height = static_cast<JDIMENSION>(image.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Needs the component count and colour space from above, and overwrites the other settings;
    // quality, sampling and density therefore come after it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    // At high qualities colour is kept at full resolution too.
    if (quality >= 90)
        for (int i = 0; i < info.num_components; ++i) info.comp_info[i].h_samp_factor = info.comp_info[i].v_samp_factor = 1;
    info.density_unit = 1; // dots per inch
    // The header holds whole dots per inch, so a fraction is rounded: 95.5 becomes 96.
    info.X_density = static_cast<UINT16>(std::lround(image.dpiX));
    info.Y_density = static_cast<UINT16>(std::lround(image.dpiY));
    jpeg_start_compress(&info, TRUE);
    // Writing a row moves next_scanline on, which both ends the loop and selects the next row.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = rgb.data() + static_cast<size_t>(info.next_scanline) * image.width * 3;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The size is final once compression has finished, and the bytes must be copied before the
    // buffer is freed.
    out.assign(reinterpret_cast<const char*>(buffer), size);
    free(buffer);
    return true;
}

// libtiff writes through these on a growing string.
struct TiffSink {
    std::string bytes;
    // The position of the next read or write, as in a file. It can lie before the end, because
    // libtiff goes back to fill in offsets.
    toff_t at = 0;
};
// Reports that nothing was read; the sink is there for writing.
tmsize_t TiffRead(thandle_t, void*, tmsize_t) { return 0; }
tmsize_t TiffWrite(thandle_t h, void* data, tmsize_t size)
{
    auto* sink = static_cast<TiffSink*>(h);
    // Grows the string just when the write passes its end: with 100 bytes held, 8 bytes at
    // position 96 make it 104. Writes inside it replace what is there and keep the length.
    if (sink->at + static_cast<toff_t>(size) > sink->bytes.size()) sink->bytes.resize(sink->at + static_cast<size_t>(size));
    std::memcpy(&sink->bytes[sink->at], data, static_cast<size_t>(size));
    sink->at += static_cast<toff_t>(size);
    return size;
}
toff_t TiffSeek(thandle_t h, toff_t offset, int whence)
{
    auto* sink = static_cast<TiffSink*>(h);
    const toff_t base = whence == SEEK_CUR ? sink->at : whence == SEEK_END ? sink->bytes.size() : 0;
    // The position may go beyond the end; the gap is filled with zeros by the resize of the next
    // write.
    sink->at = base + offset;
    return sink->at;
}
// There is nothing to close: the sink belongs to EncodeTiffFile, which still needs its bytes.
int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t h) { return static_cast<TiffSink*>(h)->bytes.size(); }
// Zero tells libtiff that the data cannot be mapped into memory.
int TiffMap(thandle_t, void**, toff_t*) { return 0; }
void TiffUnmap(thandle_t, void*, toff_t) {}

bool EncodeTiffFile(const GpImage& image, bool compressed, std::string& out)
{
    TiffSink sink;
    TIFF* tif = TIFFClientOpen("image", "w", &sink, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap, TiffUnmap);
    if (!tif) return false;
    std::vector<uint8_t> rgb = RgbRows(image);
    // The chain stops at the first tag that is refused, and then no row is written. Rows per strip
    // equals the height, so the picture is one strip.
    bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(image.width)) &&
              TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(image.height)) &&
              TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8) && TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3) &&
              TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
              TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
              TIFFSetField(tif, TIFFTAG_COMPRESSION, compressed ? COMPRESSION_LZW : COMPRESSION_NONE) &&
              TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(image.height)) &&
              TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH) &&
              TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<double>(image.dpiX)) &&
              TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<double>(image.dpiY));
    for (int y = 0; ok && y < image.height; ++y)
        ok = TIFFWriteScanline(tif, rgb.data() + static_cast<size_t>(y) * image.width * 3, static_cast<uint32_t>(y), 0) == 1;
    ok = ok && TIFFWriteDirectory(tif);
    // Runs after a failure too, since it frees the handle. It can still write through the sink, so
    // the bytes are taken afterwards.
    TIFFClose(tif);
    if (ok) out = std::move(sink.bytes);
    return ok;
}

int GifWrite(GifFileType* gif, const GifByteType* data, int length)
{
    // Takes all the bytes and returns their number, since giflib treats a shorter count as a
    // failed write.
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    return length;
}

// Up to 256 colours keep their exact values; more are reduced by median cut.
bool EncodeGifFile(const GpImage& image, std::string& out)
{
    const size_t count = image.pixels.size();
    std::vector<GifByteType> indices(count);
    std::vector<GifColorType> colours;
    bool exact = true;
    {
        // Sorted by colour so that each pixel needs a binary search instead of a walk through up
        // to 256 entries. The index is the order of first appearance, which is also the order in
        // colours.
        std::vector<std::pair<uint32_t, uint8_t>> seen; // sorted colour, index
        for (size_t i = 0; i < count && exact; ++i) {
            // Alpha is masked off, so pixels that differ in it alone share an entry.
            const uint32_t rgb = image.pixels[i] & 0xFFFFFF;
            auto at = std::lower_bound(seen.begin(), seen.end(), std::make_pair(rgb, uint8_t{0}),
                                       [](const auto& a, const auto& b) { return a.first < b.first; });
            if (at != seen.end() && at->first == rgb) {
                indices[i] = at->second;
                continue;
            }
            // The 257th distinct colour ends the exact attempt. Up to then an index is at most 255
            // and fits its byte; the indices written so far are replaced by the quantiser.
            if (colours.size() == 256) {
                exact = false;
                break;
            }
            const auto index = static_cast<uint8_t>(colours.size());
            colours.push_back({static_cast<GifByteType>(rgb >> 16), static_cast<GifByteType>(rgb >> 8), static_cast<GifByteType>(rgb)});
            // The place found by the search is still valid here, as seen has not changed since,
            // and inserting there keeps it sorted.
            seen.insert(at, {rgb, index});
            indices[i] = index;
        }
    }
    if (!exact) {
        // giflib's quantiser wants the three colour channels as separate arrays.
        std::vector<GifByteType> r(count), g(count), b(count);
        for (size_t i = 0; i < count; ++i) {
            r[i] = static_cast<GifByteType>(image.pixels[i] >> 16);
            g[i] = static_cast<GifByteType>(image.pixels[i] >> 8);
            b[i] = static_cast<GifByteType>(image.pixels[i]);
        }
        // Goes in as the largest palette allowed and comes back as the number of entries in use,
        // to which the palette is then cut.
        int size = 256;
        colours.assign(256, GifColorType{});
        if (GifQuantizeBuffer(static_cast<unsigned>(image.width), static_cast<unsigned>(image.height), &size, r.data(),
                              g.data(), b.data(), indices.data(), colours.data()) == GIF_ERROR)
            return false;
        colours.resize(static_cast<size_t>(size));
    }
    // A colour map holds a power of two of entries.
    int bits = 1;
    while ((1u << bits) < colours.size()) ++bits;
    // Fills the palette up with black: 5 colours need 3 bits, so 3 entries are added. A single
    // colour still gets 1 bit and two entries.
    colours.resize(size_t{1} << bits, GifColorType{0, 0, 0});
    int error = 0;
    GifFileType* gif = EGifOpen(&out, GifWrite, &error);
    if (!gif) return false;
    ColorMapObject* map = GifMakeMapObject(1 << bits, colours.data());
    bool ok = map && EGifPutScreenDesc(gif, image.width, image.height, bits, 0, map) != GIF_ERROR &&
              EGifPutImageDesc(gif, 0, 0, image.width, image.height, false, nullptr) != GIF_ERROR;
    // Rows go out one at a time, and the first failure ends the loop.
    for (int y = 0; ok && y < image.height; ++y)
        ok = EGifPutLine(gif, indices.data() + static_cast<size_t>(y) * image.width, image.width) != GIF_ERROR;
    // Runs whether or not the map could be made; giflib accepts null here.
    GifFreeMapObject(map);
    // Closing also frees the handle, so it runs after a failed step too. It writes the end of the
    // file, so its own failure makes the result unusable.
    if (EGifCloseFile(gif, &error) == GIF_ERROR) ok = false;
    return ok;
}

// Writes the bytes over the target through a temporary file in its folder.
Status WriteFileSafely(LPCWSTR path, const std::string& bytes)
{
    // The callback fills the handle it is given with the encoded bytes and reports whether that
    // worked. On success a handle comes back open and has to be closed here.
    HANDLE file = qvplatform::ReplaceFileSafely(path, 0,
                                                [&](HANDLE h) { return WriteAll(h, bytes.data(), bytes.size()) != 0; });
    if (file == INVALID_HANDLE_VALUE) {
        // Read at once, before another call can replace the error. Causes without a Status of
        // their own become Win32Error.
        const DWORD error = GetLastError();
        if (error == ERROR_ACCESS_DENIED) return AccessDenied;
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return FileNotFound;
        return Win32Error;
    }
    CloseHandle(file);
    return Ok;
}

} // namespace

// Callers ask for both numbers first, allocate one block of that size and pass the numbers
// unchanged to GdipGetImageEncoders.
Status WINAPI GdipGetImageEncodersSize(UINT* count, UINT* size) { return CodecsSize(true, count, size); }
Status WINAPI GdipGetImageEncoders(UINT count, UINT size, ImageCodecInfo* encoders) { return Codecs(true, count, size, encoders); }
// Decoders are the whole table, encoders the rows with encodes set; the two lists are equal as
// long as each row has it.
Status WINAPI GdipGetImageDecodersSize(UINT* count, UINT* size) { return CodecsSize(false, count, size); }
Status WINAPI GdipGetImageDecoders(UINT count, UINT size, ImageCodecInfo* decoders) { return Codecs(false, count, size, decoders); }

Status WINAPI GdipCreateBitmapFromHBITMAP(HBITMAP bitmap, HPALETTE, GpBitmap** image)
{
    if (!Open()) return GdiplusNotInitialized;
    if (!image) return InvalidParameter;
    *image = nullptr;
    // The bitmap's own colour table gives the colours of its indices.
    qvplatform::gdi::BitmapObject* object = qvplatform::gdi::FindBitmap(bitmap);
    // Empty bitmaps are refused, so the image made below has at least one pixel.
    if (!object || object->pixels.width <= 0 || object->pixels.height <= 0) return InvalidParameter;
    auto made = new (std::nothrow) GpImage;
    if (!made) return OutOfMemory;
    made->width = object->pixels.width;
    made->height = object->pixels.height;
    // The image gets pixels of its own, and the HBITMAP stays with the caller. No resolution is
    // set, so the default of GpImage remains.
    made->pixels = qvplatform::gdi::ToArgb(object->pixels, false);
    *image = made;
    return Ok;
}

Status WINAPI GdipCreateBitmapFromFile(LPCWSTR path, GpBitmap** image)
{
    if (!Open()) return GdiplusNotInitialized;
    if (!path || !image) return InvalidParameter;
    *image = nullptr;
    std::ifstream in(qvplatform::ToLinuxPath(qvplatform::WideView(path)), std::ios::binary);
    if (!in) return FileNotFound;
    // Reads the whole file, since DecodeImage works on memory. The extra parentheses around the
    // first iterator keep the line from being parsed as a function declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return Win32Error;
    qvplatform::gdiplus::DecodedImage decoded;
    const Status s = qvplatform::gdiplus::DecodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), decoded);
    // The decoder's status goes back unchanged, so callers can tell an unknown format from a
    // damaged or oversized picture.
    if (s != Ok) return s;
    auto made = new (std::nothrow) GpImage;
    if (!made) return OutOfMemory;
    made->width = decoded.width;
    made->height = decoded.height;
    made->pixels = std::move(decoded.pixels);
    made->dpiX = decoded.dpiX;
    made->dpiY = decoded.dpiY;
    *image = made;
    return Ok;
}

Status WINAPI GdipCreateHBITMAPFromBitmap(GpBitmap* image, HBITMAP* bitmap, ARGB background)
{
    if (!Open()) return GdiplusNotInitialized;
    if (!bitmap) return InvalidParameter;
    *bitmap = nullptr;
    if (!Pixels(image)) return InvalidParameter;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = image->width;
    // A negative height makes the rows run from the top, as they do in `pixels`. Rows of 32-bit
    // pixels have no padding, so one index serves both arrays below.
    info.bmiHeader.biHeight = -image->height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP made = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!made) return OutOfMemory;
    // Straight alpha over the background, rounded to the nearest value.
    auto* out = static_cast<uint32_t*>(bits);
    // Adding 127 before the division rounds to nearest: alpha 128 with 255 over 0 gives 32767 /
    // 255 = 128. Alpha 255 returns the picture's value unchanged, alpha 0 the background's.
    auto mix = [](unsigned a, unsigned over, unsigned under) { return (over * a + under * (255 - a) + 127) / 255; };
    for (size_t i = 0; i < image->pixels.size(); ++i) {
        const ARGB p = image->pixels[i];
        const unsigned a = p >> 24;
        uint32_t v = 0;
        // The top byte of the result stays 0, and the alpha of the background is ignored.
        for (int shift : {16, 8, 0}) v |= mix(a, (p >> shift) & 0xFF, (background >> shift) & 0xFF) << shift;
        out[i] = v;
    }
    *bitmap = made;
    return Ok;
}

Status WINAPI GdipBitmapSetResolution(GpBitmap* image, REAL dpiX, REAL dpiY)
{
    if (!Open()) return GdiplusNotInitialized;
    // Written as !(dpi > 0) so that NaN is refused together with zero and negative values;
    // infinity needs the separate test.
    if (!image || image->metafile || !(dpiX > 0) || !(dpiY > 0) || !std::isfinite(dpiX) || !std::isfinite(dpiY)) return InvalidParameter;
    // The pixels are not scaled; the new values are what the encoders write and the resolution
    // getters return.
    image->dpiX = dpiX;
    image->dpiY = dpiY;
    return Ok;
}

Status WINAPI GdipGetImageHorizontalResolution(GpImage* image, REAL* dpi)
{
    if (!Open()) return GdiplusNotInitialized;
    // Metafiles are accepted here, unlike in GdipBitmapSetResolution, because no pixels are
    // needed.
    if (!image || !dpi) return InvalidParameter;
    *dpi = image->dpiX;
    return Ok;
}

Status WINAPI GdipGetImageVerticalResolution(GpImage* image, REAL* dpi)
{
    if (!Open()) return GdiplusNotInitialized;
    if (!image || !dpi) return InvalidParameter;
    *dpi = image->dpiY;
    return Ok;
}

// Drawing changes pixels but not the size, so the canvas need not be synchronised first. The same
// holds for the height.
Status WINAPI GdipGetImageWidth(GpImage* image, UINT* width)
{
    if (!Open()) return GdiplusNotInitialized;
    if (!image || !width) return InvalidParameter;
    *width = static_cast<UINT>(image->width);
    return Ok;
}

Status WINAPI GdipGetImageHeight(GpImage* image, UINT* height)
{
    if (!Open()) return GdiplusNotInitialized;
    if (!image || !height) return InvalidParameter;
    *height = static_cast<UINT>(image->height);
    return Ok;
}

Status WINAPI GdipBitmapGetPixel(GpBitmap* image, INT x, INT y, ARGB* colour)
{
    if (!Open()) return GdiplusNotInitialized;
    // Pixels comes first: it refuses null and metafiles before image->width is read, and it brings
    // in what was drawn on the canvas. Valid coordinates run from 0 to width - 1 and height - 1.
    if (!Pixels(image) || !colour || x < 0 || y < 0 || x >= image->width || y >= image->height) return InvalidParameter;
    *colour = image->pixels[static_cast<size_t>(y) * image->width + x];
    return Ok;
}

Status WINAPI GdipSaveImageToFile(GpImage* image, LPCWSTR path, const CLSID* encoder, const EncoderParameters* parameters)
{
    if (!Open()) return GdiplusNotInitialized;
    if (!Pixels(image) || !path || !encoder) return InvalidParameter;
    const Codec* codec = EncoderOf(*encoder);
    if (!codec) return FileNotFound;
    SaveOptions options;
    // Parameters are checked for all formats, so a bad quality also stops a BMP save, which would
    // not use it.
    if (Status s = ReadParameters(parameters, options); s != Ok) return s;
    std::string bytes;
    bool encoded = false;
    // The picture is encoded completely before the target is touched, so a failed encoding leaves
    // an existing file as it was.
    switch (codec->format) {
    case Format::Bmp: encoded = EncodeBmpFile(*image, bytes); break;
    case Format::Png: encoded = EncodePngFile(*image, bytes); break;
    case Format::Jpeg: encoded = EncodeJpegFile(*image, options.quality, bytes); break;
    case Format::Tiff: encoded = EncodeTiffFile(*image, options.tiffCompressed, bytes); break;
    case Format::Gif: encoded = EncodeGifFile(*image, bytes); break;
    }
    if (!encoded) return GenericError;
    return WriteFileSafely(path, bytes);
}

Status WINAPI GdipDisposeImage(GpImage* image)
{
    // No open session is needed, so images can still be released after it has closed.
    if (!image) return InvalidParameter;
    // Disposing of a metafile completes it, even while a graphics object
    // still holds the recording.
    if (image->metafile) image->metafile->Finish();
    delete image;
    return Ok;
}

Status WINAPI GdipCreateBitmapFromScan0(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0, GpBitmap** bitmap)
{
    if (!Open()) return GdiplusNotInitialized;
    if (!bitmap) return InvalidParameter;
    *bitmap = nullptr;
    using qvplatform::gdiplus::kMaxPixels;
    using qvplatform::gdiplus::kMaxSide;
    // The sides are limited as well as the area: 32768 by 2048 is exactly kMaxPixels and passes,
    // 32768 by 32768 does not. The factors are widened before they are multiplied.
    if (width <= 0 || height <= 0 || static_cast<uint64_t>(width) > kMaxSide || static_cast<uint64_t>(height) > kMaxSide ||
        static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kMaxPixels)
        return InvalidParameter;
    if (scan0 || stride != 0) return NotImplemented; // pixels the caller owns are not kept
    if (format != PixelFormat32bppARGB && format != PixelFormat32bppRGB && format != PixelFormat24bppRGB)
        return InvalidParameter;
    // Held in a unique_ptr so that the object is freed if its pixels cannot be allocated.
    auto made = std::unique_ptr<GpImage>(new (std::nothrow) GpImage);
    if (!made) return OutOfMemory;
    made->width = width;
    made->height = height;
    // Formats without alpha start opaque black.
    const ARGB clear = format == PixelFormat32bppARGB ? 0u : 0xFF000000u;
    try {
        // The largest bitmap takes 256 MiB, so running out of memory is turned into a status and
        // does not leave the call as an exception.
        made->pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), clear);
    } catch (const std::bad_alloc&) {
        return OutOfMemory;
    }
    *bitmap = made.release();
    return Ok;
}

namespace Gdiplus {

GpImage::~GpImage()
{
    // The canvas exists only if CanvasOf made it, and the image owns it.
    if (canvas) cairo_surface_destroy(canvas);
}

} // namespace Gdiplus

namespace qvplatform::gdiplus {

// Pixels are premultiplied on the canvas: straight alpha in and out,
// rounded to the nearest value.
cairo_surface_t* CanvasOf(GpImage& image)
{
    // The canvas is made once and kept. Later calls return it without looking at `pixels` again,
    // so a change made to `pixels` afterwards would not appear on it.
    if (image.canvas) return image.canvas;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        // cairo reports failure through an error surface, not null, and that surface is released
        // as well.
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_flush(surface);
    uint8_t* data = cairo_image_surface_get_data(surface);
    // cairo chooses the row length, which may exceed width * 4, so rows are found by stride.
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < image.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < image.width; ++x) {
            const ARGB p = image.pixels[static_cast<size_t>(y) * image.width + x];
            const unsigned a = p >> 24;
            // Colour 200 at alpha 128 becomes (25600 + 127) / 255 = 100. At alpha 0 the colour
            // becomes 0 and cannot be recovered from the canvas.
            auto pre = [a](unsigned c) { return (c * a + 127) / 255; };
            row[x] = (a << 24) | (pre((p >> 16) & 0xFF) << 16) | (pre((p >> 8) & 0xFF) << 8) | pre(p & 0xFF);
        }
    }
    // Tells cairo that the memory was changed directly, so it does not rely on anything cached
    // from before.
    cairo_surface_mark_dirty(surface);
    image.canvas = surface;
    return surface;
}

void SyncPixels(GpImage& image)
{
    // Without a canvas, or with nothing new on it, `pixels` is already current and keeps its exact
    // values.
    if (!image.canvas || !image.canvasNewer) return;
    // Pending drawing must reach the memory before it is read.
    cairo_surface_flush(image.canvas);
    const uint8_t* data = cairo_image_surface_get_data(image.canvas);
    const int stride = cairo_image_surface_get_stride(image.canvas);
    for (int y = 0; y < image.height; ++y) {
        auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < image.width; ++x) {
            const uint32_t v = row[x];
            const unsigned a = v >> 24;
            // Undoes the premultiplication, adding half of alpha to round: 100 at alpha 128 gives
            // (25500 + 64) / 128 = 199, so the 200 it came from is not quite regained. Alpha 0 is
            // kept from dividing, and the limit of 255 catches a colour larger than its alpha.
            auto straight = [a](unsigned c) { return a ? std::min(255u, (c * 255 + a / 2) / a) : 0u; };
            image.pixels[static_cast<size_t>(y) * image.width + x] =
                (a << 24) | (straight((v >> 16) & 0xFF) << 16) | (straight((v >> 8) & 0xFF) << 8) | straight(v & 0xFF);
        }
    }
    // Both forms now agree, so further reads skip the copy. The canvas is kept for later drawing.
    image.canvasNewer = false;
}

} // namespace qvplatform::gdiplus
