/*
 * Draws graph shapes and text on a caller's GDI+ graphics, records metafiles and writes bitmaps to
 * image files. Single-colour shapes use a pen or brush built for the call by CallPen or CallBrush,
 * whose destructor releases it, while the gradient fill frees its brush by hand. GDI+ must already
 * be running when a drawing function is called, because InitGdiplusOutput only registers the
 * shutdown. A recording goes from BeginGdiplusMetafile to EndGdiplusMetafile.
 * SaveBitmapAsImageFile picks its encoder settings by code and uses the image resolution, the one
 * value kept here between calls.
 */
#include "app/graphs/gdiplus_output.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/base/module_exit.h"
#include "platform/com.h"
#include "platform/files.h"

namespace {

// Dots per inch given to each bitmap that SaveBitmapAsImageFile writes; 300 holds until
// SetImageResolution is first called.
int32_t g_imageResolution = 300;

// A pen of the call: width in pixels, the dash style kept within the five
// the program uses.
struct CallPen {
    // Stays null when GDI+ cannot create the pen; the constructor then skips the other settings
    // and the destructor has nothing to delete.
    Gdiplus::GpPen* pen = nullptr;
    CallPen(COLORREF colour, int32_t width, int32_t dashStyle, bool miter)
    {
        GdipCreatePen1(ColorRefToArgb(colour), static_cast<Gdiplus::REAL>(width), Gdiplus::UnitPixel, &pen);
        if (pen == nullptr) return;
        // Out-of-range styles go to the nearest end: -1 becomes 0 (solid) and 7 becomes 4. The
        // value 5 would be the custom style, which needs a dash pattern of its own.
        GdipSetPenDashStyle(pen, static_cast<Gdiplus::DashStyle>(std::clamp(dashStyle, 0, 4)));
        // Polylines, curves and rectangles ask for pointed corners; single lines, circles and
        // ellipses have no corners and pass false.
        if (miter) GdipSetPenLineJoin(pen, Gdiplus::LineJoinMiter);
    }
    ~CallPen()
    {
        if (pen != nullptr) GdipDeletePen(pen);
    }
    // The struct owns its pen, so a copy would delete the same pen a second time.
    CallPen(const CallPen&) = delete;
    CallPen& operator=(const CallPen&) = delete;
};

// A solid brush with the same one-call lifetime as CallPen; brush stays null when creation fails.
struct CallBrush {
    Gdiplus::GpBrush* brush = nullptr;
    explicit CallBrush(COLORREF colour) { GdipCreateSolidFill(ColorRefToArgb(colour), &brush); }
    ~CallBrush()
    {
        if (brush != nullptr) GdipDeleteBrush(brush);
    }
    CallBrush(const CallBrush&) = delete;
    CallBrush& operator=(const CallBrush&) = delete;
};

// Converts platform points to GDI+ points in the same order. Null or a count of zero or less gives
// an empty list, so a caller that passes on its own count has to check it first.
std::vector<Gdiplus::Point> ToPoints(const POINT* points, int32_t count)
{
    std::vector<Gdiplus::Point> out;
    if (points == nullptr || count <= 0) return out;
    out.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) out.emplace_back(points[i].x, points[i].y);
    return out;
}

// The encoder parameters of each image-file code.
struct ImageFileKind {
    const WCHAR* mimeType;
    int32_t quality;     // -1: none
    bool flushAndDepth;  // save flag 20 and colour depth 24
    bool uncompressed;   // compression 6
};
// The row number is the image-file code, so the rows must keep the order of the codes in the
// header. A code added without its row would get a null MIME type.
constexpr ImageFileKind kImageFileKinds[kImageFileCodes] = {
    {u"image/jpeg", 100, false, false}, {u"image/gif", -1, false, false}, {u"image/bmp", -1, false, false},
    {u"image/tiff", -1, true, false},   {u"image/tiff", -1, true, true},  {u"image/png", -1, false, false},
};

// Also true for a directory, and false whenever the attributes cannot be read.
bool FileExists(const WCHAR* name) { return GetFileAttributesW(name) != INVALID_FILE_ATTRIBUTES; }

} // namespace

// Registers the same exit step as StartGdiplus. Running it twice does no harm, because StopGdiplus
// clears its token.
void InitGdiplusOutput() { RegisterModuleExit(StopGdiplus); }

// Takes red from the low byte, green from the next and blue from the third, and sets alpha to 255:
// 0x00FF8040 becomes 0xFF4080FF. The top byte is dropped, so kNoColour would come out as opaque
// white; a caller for which it means "nothing" has to test for it before converting.
Gdiplus::ARGB ColorRefToArgb(COLORREF colour)
{
    return Gdiplus::Color::MakeARGB(255, static_cast<BYTE>(colour), static_cast<BYTE>(colour >> 8),
                                    static_cast<BYTE>(colour >> 16));
}

void DrawLineGdiplus(Gdiplus::GpGraphics* graphics, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width,
                     int32_t dashStyle, COLORREF colour)
{
    if (graphics == nullptr) return;
    CallPen pen(colour, width, dashStyle, false);
    // Horizontal and vertical lines stay one crisp pixel row.
    const bool diagonal = x1 != x2 && y1 != y2;
    // Only a line that changes in both directions is smoothed: (0,0)-(10,5) is, (0,0)-(10,0) is
    // not.
    GdipSetSmoothingMode(graphics, diagonal ? Gdiplus::SmoothingModeAntiAlias : Gdiplus::SmoothingModeNone);
    GdipDrawLine(graphics, pen.pen, static_cast<Gdiplus::REAL>(x1), static_cast<Gdiplus::REAL>(y1),
                 static_cast<Gdiplus::REAL>(x2), static_cast<Gdiplus::REAL>(y2));
    GdipSetSmoothingMode(graphics, Gdiplus::SmoothingModeNone);
}

void DrawPolylineGdiplus(Gdiplus::GpGraphics* graphics, const POINT* points, int32_t count, int32_t width,
                         int32_t dashStyle, COLORREF colour)
{
    // A polyline needs two points; this check also keeps the reads of the first and last point
    // below within the array.
    if (graphics == nullptr || points == nullptr || count < 2) return;
    CallPen pen(colour, width, dashStyle, true);
    GdipSetSmoothingMode(graphics, Gdiplus::SmoothingModeAntiAlias);
    const bool closed = points[0].x == points[count - 1].x && points[0].y == points[count - 1].y;
    const std::vector<Gdiplus::Point> list = ToPoints(points, count);
    // GDI+ closes a polygon itself, so the repeated last point is left out: (0,0), (10,0),
    // (10,10), (0,0) is drawn as a polygon of three points. Two equal points would leave only one,
    // so in that case both are passed.
    if (closed)
        GdipDrawPolygonI(graphics, pen.pen, list.data(), count - 1 >= 2 ? count - 1 : count);
    else
        GdipDrawLinesI(graphics, pen.pen, list.data(), count);
    GdipSetSmoothingMode(graphics, Gdiplus::SmoothingModeNone);
}

// Sets no smoothing mode of its own: the edges follow whatever the graphics has at the time, none
// after a line and anti-aliased after a circle.
void FillPolygonGdiplus(Gdiplus::GpGraphics* graphics, const POINT* points, int32_t count, COLORREF colour)
{
    if (graphics == nullptr || points == nullptr || count < 3) return;
    CallBrush brush(colour);
    const std::vector<Gdiplus::Point> list = ToPoints(points, count);
    // With the alternate rule, areas enclosed an even number of times stay empty, such as the
    // middle of a five-pointed star drawn in one stroke.
    GdipFillPolygonI(graphics, brush.brush, list.data(), count, Gdiplus::FillModeAlternate);
}

void DrawBeziersGdiplus(Gdiplus::GpGraphics* graphics, const POINT* points, int32_t count, int32_t width,
                        int32_t dashStyle, COLORREF colour)
{
    // The first curve takes four points and each further one three more, starting from the
    // previous end point: 4 points make one curve, 7 make two.
    if (graphics == nullptr || points == nullptr || count < 4) return;
    CallPen pen(colour, width, dashStyle, true);
    Gdiplus::GpPath* path = nullptr;
    // An early return is fine here: the pen is released by its destructor and there is no path to
    // delete yet.
    if (GdipCreatePath(Gdiplus::FillModeWinding, &path) != Gdiplus::Ok) return;
    const std::vector<Gdiplus::Point> list = ToPoints(points, count);
    GdipAddPathBeziersI(path, list.data(), count);
    GdipSetSmoothingMode(graphics, Gdiplus::SmoothingModeAntiAlias);
    GdipDrawPath(graphics, pen.pen, path);
    GdipSetSmoothingMode(graphics, Gdiplus::SmoothingModeNone);
    GdipDeletePath(path);
}

void DrawCircleGdiplus(Gdiplus::GpGraphics* graphics, int32_t cx, int32_t cy, int32_t radius, int32_t width,
                       int32_t dashStyle, COLORREF penColour, COLORREF fillColour)
{
    if (graphics == nullptr) return;
    GdipSetSmoothingMode(graphics, Gdiplus::SmoothingModeAntiAlias);
    // The radius is kept as a double and turned into the bounding box GDI+ expects. Around centre
    // 50, a filled circle of radius 10 has its box from 40 with size 20. Unfilled with width 3, r
    // becomes 13 and the box runs from 37 with size 26.
    double r = radius;
    if (fillColour != kNoColour) {
        CallBrush brush(fillColour);
        GdipFillEllipse(graphics, brush.brush, static_cast<Gdiplus::REAL>(cx - r), static_cast<Gdiplus::REAL>(cy - r),
                        static_cast<Gdiplus::REAL>(2 * r), static_cast<Gdiplus::REAL>(2 * r));
    } else {
        r += width;
    }
    // Created after the fill, so that the outline lies on top of it.
    CallPen pen(penColour, width, dashStyle, false);
    GdipDrawEllipse(graphics, pen.pen, static_cast<Gdiplus::REAL>(cx - r), static_cast<Gdiplus::REAL>(cy - r),
                    static_cast<Gdiplus::REAL>(2 * r), static_cast<Gdiplus::REAL>(2 * r));
}

void DrawEllipseGdiplus(Gdiplus::GpGraphics* graphics, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width,
                        int32_t dashStyle, COLORREF penColour, COLORREF fillColour)
{
    if (graphics == nullptr) return;
    GdipSetSmoothingMode(graphics, Gdiplus::SmoothingModeAntiAlias);
    // Subtracting in double keeps corners far apart from overflowing 32 bits: -2000000000 to
    // 2000000000 gives 4000000000.
    const auto w = static_cast<Gdiplus::REAL>(std::fabs(static_cast<double>(x2) - x1));
    const auto h = static_cast<Gdiplus::REAL>(std::fabs(static_cast<double>(y2) - y1));
    // Fill and outline are independent: either colour may be kNoColour, and with both unset
    // nothing is drawn.
    if (fillColour != kNoColour) {
        CallBrush brush(fillColour);
        GdipFillEllipse(graphics, brush.brush, static_cast<Gdiplus::REAL>(x1), static_cast<Gdiplus::REAL>(y1), w, h);
    }
    if (penColour != kNoColour) {
        CallPen pen(penColour, width, dashStyle, false);
        GdipDrawEllipse(graphics, pen.pen, static_cast<Gdiplus::REAL>(x1), static_cast<Gdiplus::REAL>(y1), w, h);
    }
}

void DrawRectangleGdiplus(Gdiplus::GpGraphics* graphics, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width,
                          int32_t dashStyle, COLORREF penColour, COLORREF fillColour)
{
    // The unset corner is tested before any arithmetic, since it is an ordinary large integer that
    // would otherwise give a huge rectangle.
    if (graphics == nullptr || x1 == kUnsetCorner || x2 == kUnsetCorner) return;
    const auto x = static_cast<Gdiplus::REAL>(x1);
    const auto y = static_cast<Gdiplus::REAL>(y1);
    const auto w = static_cast<Gdiplus::REAL>(static_cast<double>(x2) - x1);
    const auto h = static_cast<Gdiplus::REAL>(static_cast<double>(y2) - y1);
    if (fillColour != kNoColour) {
        CallBrush brush(fillColour);
        GdipFillRectangle(graphics, brush.brush, x, y, w, h);
    }
    // The outline comes second, because the fill would cover the inner half of its width.
    if (penColour != kNoColour) {
        CallPen pen(penColour, width, dashStyle, true);
        GdipDrawRectangle(graphics, pen.pen, x, y, w, h);
    }
}

void FillGradientRectGdiplus(Gdiplus::GpGraphics* graphics, COLORREF colour1, COLORREF colour2, int32_t x1, int32_t y1,
                             int32_t x2, int32_t y2)
{
    if (graphics == nullptr) return;
    // Both corners belong to the area, hence the + 1: y1 = 10 and y2 = 19 give a height of 10, and
    // equal corners still give one pixel.
    const Gdiplus::RectF rect(static_cast<Gdiplus::REAL>(x1), static_cast<Gdiplus::REAL>(y1),
                              static_cast<Gdiplus::REAL>(static_cast<double>(x2) - x1 + 1),
                              static_cast<Gdiplus::REAL>(static_cast<double>(y2) - y1 + 1));
    Gdiplus::GpBrush* brush = nullptr;
    // Equal colours need no gradient, so a solid brush does. Both kinds come back as a GpBrush and
    // are deleted in the same way below.
    if (colour1 == colour2)
        GdipCreateSolidFill(ColorRefToArgb(colour1), &brush);
    else
        GdipCreateLineBrushFromRect(&rect, ColorRefToArgb(colour1), ColorRefToArgb(colour2),
                                    Gdiplus::LinearGradientModeVertical, Gdiplus::WrapModeTile, &brush);
    if (brush == nullptr) return;
    GdipFillRectangle(graphics, brush, rect.X, rect.Y, rect.Width, rect.Height);
    GdipDeleteBrush(brush);
}

void DrawTextGdiplus(HDC dc, Gdiplus::GpGraphics* graphics, const WCHAR* text, int32_t x, int32_t y, int32_t alignment,
                     float angle, COLORREF colour)
{
    if (graphics == nullptr || text == nullptr) return;
    // The wrapper lives on the stack around the caller's graphics, so there is nothing to free and
    // the graphics stays the caller's.
    MyGdiGraphics wrapper{graphics, Gdiplus::Ok};
    MyGDIDrawTextExW(dc, &wrapper, text, FALSE, static_cast<float>(x), static_cast<float>(y), alignment, angle,
                     colour & 0xFFFFFF);
}

int32_t MeasureTextGdiplus(HDC dc, Gdiplus::GpGraphics* graphics, float angle, const WCHAR* text, int32_t& width,
                           int32_t& height)
{
    // Cleared first, so that a call without graphics or text reports a size of 0 by 0.
    width = 0;
    height = 0;
    if (graphics == nullptr || text == nullptr) return 0;
    MyGdiGraphics wrapper{graphics, Gdiplus::Ok};
    INT w = 0;
    INT h = 0;
    MyGDIMeasureStringExW(dc, &wrapper, angle, text, &w, &h);
    width = w;
    height = h;
    return width;
}

bool BeginGdiplusMetafile(HDC reference, int32_t width, int32_t height, const WCHAR* fileName, void*& metafile,
                          Gdiplus::GpGraphics*& graphics)
{
    // Both results are cleared before anything can fail, so a caller never sees an old pointer
    // after false.
    metafile = nullptr;
    graphics = nullptr;
    MyGdiGraphics* wrapper = nullptr;
    const WCHAR* name = fileName != nullptr && fileName[0] != 0 ? fileName : nullptr;
    if (!MyGDICreateMetafileFileEx(reference, width, height, name, &metafile, &wrapper) || wrapper == nullptr) {
        // Creation can fail with a metafile already made; it is deleted here so that false means
        // nothing is left to release.
        if (metafile != nullptr) MyGDIDeleteMetafileEx(&metafile);
        return false;
    }
    graphics = wrapper->graphics;
    // Only the wrapper's memory is freed. The graphics it pointed to lives on and now belongs to
    // the caller.
    GdipFree(wrapper);
    if (graphics != nullptr) GdipSetPageUnit(graphics, Gdiplus::UnitPixel);
    return true;
}

void EndGdiplusMetafile(void*& metafile)
{
    if (metafile != nullptr) MyGDIDeleteMetafileEx(&metafile);
    // Clearing the caller's pointer makes a second call do nothing.
    metafile = nullptr;
}

HENHMETAFILE GetGdiplusMetafileHandle(void*& metafile)
{
    if (metafile == nullptr) return nullptr;
    return MyGDIGetHENHMETAFILEEx(&metafile);
}

// Accepts 96 to 9600 inclusive; anything else, such as 95 or 0, sets 600 and does not keep the
// previous value.
void SetImageResolution(int32_t dotsPerInch) { g_imageResolution = dotsPerInch >= 96 && dotsPerInch <= 9600 ? dotsPerInch : 600; }

int32_t GetImageResolution() { return g_imageResolution; }

// This layer's screen is never a palette device, so there is no system
// palette to copy.
HPALETTE CreateSystemPalette() { return nullptr; }

bool SaveBitmapAsImageFile(int32_t code, HBITMAP bitmap, const WCHAR* fileName)
{
    // The range check comes before the code is used as an index into kImageFileKinds.
    if (code < 0 || code >= kImageFileCodes || bitmap == nullptr || fileName == nullptr || fileName[0] == 0) return false;
    const ImageFileKind& kind = kImageFileKinds[code];
    CLSID encoder{};
    if (GetEncoderClsid(kind.mimeType, &encoder) < 0) return false;

    HPALETTE palette = CreateSystemPalette();
    Gdiplus::GpBitmap* image = nullptr;
    const Gdiplus::Status made = GdipCreateBitmapFromHBITMAP(bitmap, palette, &image);
    // The palette is needed only while the bitmap is being converted, so it goes before the result
    // is checked and no return path can leak it.
    if (palette != nullptr) DeleteObject(palette);
    if (made != Gdiplus::Ok || image == nullptr) return false;
    GdipBitmapSetResolution(image, static_cast<Gdiplus::REAL>(g_imageResolution),
                            static_cast<Gdiplus::REAL>(g_imageResolution));

    // Up to three parameters, each one 32-bit value.
    struct {
        // Laid out like the GDI+ EncoderParameters, whose own array holds a single entry. Three
        // slots are enough because no row of the table sets a quality together with the other two
        // options; such a row would need four.
        UINT Count;
        Gdiplus::EncoderParameter Parameter[3];
    } parameters{};
    // The parameters hold pointers to these locals, which therefore have to stay in scope until
    // GdipSaveImageToFile returns.
    LONG quality = kind.quality;
    LONG flush = Gdiplus::EncoderValueFlush;
    LONG depth = 24;
    LONG compression = Gdiplus::EncoderValueCompressionNone;
    // Fills the next free slot and raises Count. Code 0 ends with one parameter (quality), code 3
    // with two, code 4 with three, and codes 1, 2 and 5 with none, which passes a null list.
    auto add = [&parameters](const GUID& id, LONG* value) {
        Gdiplus::EncoderParameter& p = parameters.Parameter[parameters.Count++];
        p.Guid = id;
        p.NumberOfValues = 1;
        p.Type = Gdiplus::EncoderParameterValueTypeLong;
        p.Value = value;
    };
    if (kind.quality >= 0) add(Gdiplus::EncoderQuality, &quality);
    if (kind.flushAndDepth) {
        add(Gdiplus::EncoderSaveFlag, &flush);
        add(Gdiplus::EncoderColorDepth, &depth);
    }
    if (kind.uncompressed) add(Gdiplus::EncoderCompression, &compression);

    // Written under a name of its own beside the target, then put in its
    // place: a failed write leaves neither a partial file nor a damaged
    // earlier one.
    std::u16string partial(fileName);
    // "plot.png" is first written as "plot.png.part". The added ending does not alter the format,
    // which the encoder CLSID decides.
    partial += u".part";
    const auto* list = parameters.Count > 0 ? reinterpret_cast<const Gdiplus::EncoderParameters*>(&parameters) : nullptr;
    const Gdiplus::Status saved = GdipSaveImageToFile(image, partial.c_str(), &encoder, list);
    GdipDisposeImage(image);
    // The move is tried only after a successful save. If either step fails, the partial file is
    // removed and the target keeps its earlier content.
    if (saved != Gdiplus::Ok || !MoveFileExW(partial.c_str(), fileName, MOVEFILE_REPLACE_EXISTING)) {
        if (FileExists(partial.c_str())) DeleteFileW(partial.c_str());
        return false;
    }
    return true;
}
