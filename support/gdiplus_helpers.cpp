/*
 * Records, draws and measures with GDI+, loads bitmaps and looks up image codecs. A recording
 * metafile is paired with a MyGdiGraphics, the wrapper that the text functions draw through and in
 * which they leave the status of their last call. Text is set in the font currently selected into
 * the given device context. The 8-bit variants convert their text and hand it to the wide ones.
 * GDI+ must have been started before any of this is used.
 */
#include "support/gdiplus_helpers.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"

using namespace Gdiplus;

namespace {

constexpr int kNarrowUnits = 1024; // of an 8-bit text, converted
constexpr LPCWSTR kDescription = u"Quorvel graph";

// At most the first 1,024 bytes of an 8-bit text, from the system code page.
std::u16string FromCodePage(LPCSTR text)
{
    std::u16string wide;
    if (!text) return wide;
    const int bytes = static_cast<int>(strnlen(text, kNarrowUnits));
    if (bytes == 0) return wide;
    // No code page character needs more UTF-16 units than it has bytes, so one unit for each byte
    // is enough; the text is then cut to the units really produced.
    wide.resize(static_cast<size_t>(bytes));
    const int units = MultiByteToWideChar(CP_ACP, 0, text, bytes, wide.data(), bytes);
    wide.resize(units > 0 ? static_cast<size_t>(units) : 0);
    return wide;
}

// COLORREF keeps red in the lowest byte and ARGB keeps blue there, so the two change places and
// full alpha is added: 0x00332211 becomes 0xFF112233.
ARGB Opaque(COLORREF colour)
{
    return 0xFF000000u | (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
}

// Rotation by minus the angle around the origin, for one drawing or
// measurement; the transform is reset afterwards.
void Rotate(MyGdiGraphics* g, float angle)
{
    // GDI+ turns clockwise for positive angles, so the minus makes a positive angle turn the text
    // counterclockwise.
    if (angle != 0) g->status = GdipRotateWorldTransform(g->graphics, -angle, MatrixOrderPrepend);
}

void Unrotate(MyGdiGraphics* g, float angle)
{
    // This drops the whole world transform, including one set before the drawing; with an angle of
    // 0 an existing transform stays in force.
    if (angle != 0) GdipResetWorldTransform(g->graphics);
}

// Answers the index of the codec, where 0 is a valid one, or -1. The type must match exactly,
// including case, and `clsid` is written only on a match.
INT FindCodec(LPCWSTR mimeType, CLSID* clsid, bool encoders)
{
    if (!mimeType) return -1;
    UINT count = 0, size = 0;
    if ((encoders ? GdipGetImageEncodersSize(&count, &size) : GdipGetImageDecodersSize(&count, &size)) != Ok ||
        size == 0) {
        return -1;
    }
    // The size exceeds the count times the structure, because the strings that the entries point
    // to lie in the same block. They vanish with the buffer, so only the CLSID is copied out.
    std::vector<unsigned char> buffer(size);
    auto* codecs = reinterpret_cast<ImageCodecInfo*>(buffer.data());
    if ((encoders ? GdipGetImageEncoders(count, size, codecs) : GdipGetImageDecoders(count, size, codecs)) != Ok) {
        return -1;
    }
    const std::u16string_view wanted(mimeType);
    for (UINT i = 0; i < count; ++i) {
        if (codecs[i].MimeType && wanted == codecs[i].MimeType) {
            if (clsid) *clsid = codecs[i].Clsid;
            return static_cast<INT>(i);
        }
    }
    return -1;
}

// A wrapper of the one graphics object that records into the metafile;
// null when the metafile takes none (not recording, or it has its one).
MyGdiGraphics* WrapRecording(GpMetafile* metafile)
{
    if (!metafile) return nullptr;
    GpGraphics* graphics = nullptr;
    if (GdipGetImageGraphicsContext(metafile, &graphics) != Ok) return nullptr;
    // The wrapper comes from the GDI+ allocator and must be given back with GdipFree, not with
    // delete.
    auto* wrapper = static_cast<MyGdiGraphics*>(GdipAlloc(sizeof(MyGdiGraphics)));
    if (!wrapper) {
        GdipDeleteGraphics(graphics);
        return nullptr;
    }
    *wrapper = MyGdiGraphics{graphics, Ok};
    return wrapper;
}

// Whether the file can be written. The picture is stored only once it is
// complete, so a place it can never reach must fail the start instead; a
// file the probe made is removed again.
bool Writable(LPCWSTR fileName, bool& existed)
{
    // OPEN_ALWAYS leaves the contents of an existing file as they are, so the probe does not harm
    // a picture already there.
    HANDLE file = CreateFileW(fileName, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    // On success OPEN_ALWAYS reports an existing file only through the last error, which must be
    // read before CloseHandle can change it.
    existed = GetLastError() == ERROR_ALREADY_EXISTS;
    CloseHandle(file);
    if (!existed) DeleteFileW(fileName);
    return true;
}

} // namespace

QV_EXTERN_C INT MyGDICreateMetafileFileEx(HDC reference, INT width, INT height, LPCWSTR fileName, void** metafile,
                                          MyGdiGraphics** graphics)
{
    // Both results are cleared first, so after any failure the caller holds nulls and has nothing
    // to release.
    if (metafile) *metafile = nullptr;
    if (graphics) *graphics = nullptr;
    if (!metafile || !graphics) return 0;
    // A null or empty name records in memory only.
    const bool toFile = fileName && *fileName;
    bool existed = false;
    if (toFile && !Writable(fileName, existed)) return 0;
    const Rect frame(0, 0, width, height);
    GpMetafile* recording = nullptr;
    // The dual type stores plain EMF records beside the EMF+ ones, so programs without GDI+ can
    // play the picture too. The frame is measured in pixels.
    const Status status =
        toFile ? GdipRecordMetafileFileNameI(fileName, reference, EmfTypeEmfPlusDual, &frame, MetafileFrameUnitPixel,
                                             kDescription, &recording)
               : GdipRecordMetafileI(reference, EmfTypeEmfPlusDual, &frame, MetafileFrameUnitPixel, kDescription,
                                     &recording);
    if (status != Ok) return 0;
    MyGdiGraphics* wrapper = WrapRecording(recording);
    if (!wrapper) {
        // Disposing completes the file; a picture nobody drew is not left
        // where no file was before.
        GdipDisposeImage(recording);
        if (toFile && !existed) DeleteFileW(fileName);
        return 0;
    }
    *metafile = recording;
    *graphics = wrapper;
    return 1;
}

QV_EXTERN_C INT MyGDIGraphicsFromMetafile(void* metafile, MyGdiGraphics** graphics)
{
    if (!graphics) return 0;
    *graphics = WrapRecording(static_cast<GpMetafile*>(metafile));
    return *graphics ? 1 : 0;
}

// The caller owns the returned handle and frees it with DeleteEnhMetaFile. GDI+ makes the metafile
// object unusable for further work, yet it still has to be released through MyGDIDeleteMetafileEx.
QV_EXTERN_C HENHMETAFILE MyGDIGetHENHMETAFILEEx(void** metafile)
{
    if (!metafile || !*metafile) return nullptr;
    HENHMETAFILE emf = nullptr;
    if (GdipGetHemfFromMetafile(static_cast<GpMetafile*>(*metafile), &emf) != Ok) return nullptr;
    return emf;
}

QV_EXTERN_C INT MyGDIDeleteMetafileEx(void** metafile)
{
    if (!metafile || !*metafile) return 0;
    GdipDisposeImage(static_cast<GpMetafile*>(*metafile));
    *metafile = nullptr;
    return 1;
}

// Each step runs only if the one before it succeeded, so the stored status is that of the first
// failure, and the cleanup releases just what was made.
QV_EXTERN_C INT MyGDIDrawTextExW(HDC dc, MyGdiGraphics* graphics, LPCWSTR text, BOOL rightToLeft, float x, float y,
                                 INT alignment, float angle, COLORREF colour)
{
    if (!graphics || !graphics->graphics || !text) return 0;
    GpFont* font = nullptr;
    GpStringFormat* format = nullptr;
    GpSolidFill* brush = nullptr;
    Status status = GdipCreateFontFromDC(dc, &font);
    if (status == Ok) status = GdipCreateStringFormat(rightToLeft ? StringFormatFlagsDirectionRightToLeft : 0, 0, &format);
    if (status == Ok) {
        // 1 is near, 3 is far and any other value centres. For right-to-left text near means the
        // right side.
        const StringAlignment align = alignment == 1   ? StringAlignmentNear
                                      : alignment == 3 ? StringAlignmentFar
                                                       : StringAlignmentCenter;
        status = GdipSetStringFormatAlign(format, align);
    }
    if (status == Ok) status = GdipCreateSolidFill(Opaque(colour), &brush);
    if (status == Ok) {
        // The turn is around the origin, so the position turns as well: with an angle of 90, the
        // point (10, 0) ends up at (0, -10).
        Rotate(graphics, angle);
        // An empty rectangle sets no limits: the text is neither wrapped nor clipped, and the
        // alignment works relative to the point itself.
        const RectF layout{x, y, 0, 0};
        status = GdipDrawString(graphics->graphics, text, -1, font, &layout, format, brush);
        Unrotate(graphics, angle);
    }
    graphics->status = status;
    if (brush) GdipDeleteBrush(brush);
    if (format) GdipDeleteStringFormat(format);
    if (font) GdipDeleteFont(font);
    return status == Ok ? 1 : 0;
}

QV_EXTERN_C INT MyGDIDrawTextExA(HDC dc, MyGdiGraphics* graphics, LPCSTR text, BOOL rightToLeft, float x, float y,
                                 INT alignment, float angle, COLORREF colour)
{
    const std::u16string wide = FromCodePage(text);
    // A null text arrives as an empty one, so it is not refused as the wide function refuses null.
    return MyGDIDrawTextExW(dc, graphics, wide.c_str(), rightToLeft, x, y, alignment, angle, colour);
}

QV_EXTERN_C INT MyGDIMeasureStringExW(HDC dc, MyGdiGraphics* graphics, float angle, LPCWSTR text, INT* width,
                                      INT* height)
{
    if (width) *width = 0;
    if (height) *height = 0;
    if (!graphics || !graphics->graphics || !text) return 0;
    GpFont* font = nullptr;
    Status status = GdipCreateFontFromDC(dc, &font);
    RectF bounds{0, 0, 0, 0};
    if (status == Ok) {
        Rotate(graphics, angle);
        const RectF layout{0, 0, 0, 0};
        status = GdipMeasureString(graphics->graphics, text, -1, font, &layout, nullptr, &bounds, nullptr, nullptr);
        Unrotate(graphics, angle);
    }
    graphics->status = status;
    if (font) GdipDeleteFont(font);
    if (status != Ok) return 0;
    // Rounds to the nearest pixel: 41.4 gives 41 and 41.5 gives 42.
    const INT w = static_cast<INT>(bounds.Width + 0.5f);
    const INT h = static_cast<INT>(bounds.Height + 0.5f);
    if (width) *width = w;
    if (height) *height = h;
    // An empty text may answer 0 just as a failure does; the status in the wrapper tells which it
    // was.
    return w;
}

QV_EXTERN_C INT MyGDIMeasureStringExA(HDC dc, MyGdiGraphics* graphics, float angle, LPCSTR text, INT* width,
                                      INT* height)
{
    const std::u16string wide = FromCodePage(text);
    return MyGDIMeasureStringExW(dc, graphics, angle, wide.c_str(), width, height);
}

QV_EXTERN_C INT MyGDILoadBitmap(LPCWSTR fileName, HBITMAP* bitmap)
{
    if (!bitmap) return 0;
    *bitmap = nullptr;
    GpBitmap* image = nullptr;
    if (!fileName || GdipCreateBitmapFromFile(fileName, &image) != Ok) return 0;
    // The bitmap handle is a separate copy, so the image can be disposed of at once and the caller
    // frees the handle with DeleteObject. Opaque white is the background for transparent parts.
    const Status status = GdipCreateHBITMAPFromBitmap(image, bitmap, 0xFFFFFFFFu);
    GdipDisposeImage(image);
    if (status != Ok) *bitmap = nullptr;
    return status == Ok ? 1 : 0;
}

QV_EXTERN_C INT GetEncoderClsid(LPCWSTR mimeType, CLSID* clsid)
{
    return FindCodec(mimeType, clsid, true);
}

QV_EXTERN_C INT GetDecoderClsid(LPCWSTR mimeType, CLSID* clsid)
{
    return FindCodec(mimeType, clsid, false);
}
