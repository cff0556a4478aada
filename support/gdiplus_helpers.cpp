#include "support/gdiplus_helpers.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/text.h"

using namespace Gdiplus;

namespace {

constexpr int kNarrowUnits = 1024; // of an 8-bit text, converted

// At most the first 1,024 bytes of an 8-bit text, from the system code page.
std::u16string FromCodePage(LPCSTR text)
{
    std::u16string wide;
    if (!text) return wide;
    const int bytes = static_cast<int>(strnlen(text, kNarrowUnits));
    if (bytes == 0) return wide;
    wide.resize(static_cast<size_t>(bytes));
    const int units = MultiByteToWideChar(CP_ACP, 0, text, bytes, wide.data(), bytes);
    wide.resize(units > 0 ? static_cast<size_t>(units) : 0);
    return wide;
}

ARGB Opaque(COLORREF colour)
{
    return 0xFF000000u | (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
}

// Rotation by minus the angle around the origin, for one drawing or
// measurement; the transform is reset afterwards.
void Rotate(MyGdiGraphics* g, float angle)
{
    if (angle != 0) g->status = GdipRotateWorldTransform(g->graphics, -angle, MatrixOrderPrepend);
}

void Unrotate(MyGdiGraphics* g, float angle)
{
    if (angle != 0) GdipResetWorldTransform(g->graphics);
}

INT FindCodec(LPCWSTR mimeType, CLSID* clsid, bool encoders)
{
    if (!mimeType) return -1;
    UINT count = 0, size = 0;
    if ((encoders ? GdipGetImageEncodersSize(&count, &size) : GdipGetImageDecodersSize(&count, &size)) != Ok ||
        size == 0) {
        return -1;
    }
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

} // namespace

QV_EXTERN_C INT MyGDICreateMetafileFileEx(HDC, INT, INT, LPCWSTR, void** metafile, MyGdiGraphics** graphics)
{
    // Seam: EMF+ recording waits for the layer's recorder.
    if (metafile) *metafile = nullptr;
    if (graphics) *graphics = nullptr;
    return 0;
}

QV_EXTERN_C INT MyGDIGraphicsFromMetafile(void*, MyGdiGraphics** graphics)
{
    if (graphics) *graphics = nullptr;
    return 0;
}

QV_EXTERN_C HENHMETAFILE MyGDIGetHENHMETAFILEEx(void**)
{
    return nullptr;
}

QV_EXTERN_C INT MyGDIDeleteMetafileEx(void**)
{
    return 0;
}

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
        const StringAlignment align = alignment == 1   ? StringAlignmentNear
                                      : alignment == 3 ? StringAlignmentFar
                                                       : StringAlignmentCenter;
        status = GdipSetStringFormatAlign(format, align);
    }
    if (status == Ok) status = GdipCreateSolidFill(Opaque(colour), &brush);
    if (status == Ok) {
        Rotate(graphics, angle);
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
    const INT w = static_cast<INT>(bounds.Width + 0.5f);
    const INT h = static_cast<INT>(bounds.Height + 0.5f);
    if (width) *width = w;
    if (height) *height = h;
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
