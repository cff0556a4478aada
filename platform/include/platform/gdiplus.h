// Antialiased drawing: a graphics object over a device context, pens,
// brushes, paths, fonts and string layout. The flat calls carry the work;
// the classes below are thin owners over them, as the program uses them.
#pragma once

#include "platform/gdi.h"
#include "platform/types.h"

namespace Gdiplus {

typedef float REAL;
// Packed colour with alpha in the top byte, then red, green and blue. The flat calls take this
// form, so the wrappers pass Color::GetValue() rather than a Color.
typedef DWORD ARGB;

// Result of the flat calls. Ok is zero, so a bare truth test reads backwards: compare with Ok
// instead of writing if (status) to mean success.
enum Status : int {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    ObjectBusy = 4,
    InsufficientBuffer = 5,
    NotImplemented = 6,
    Win32Error = 7,
    WrongState = 8,
    Aborted = 9,
    FileNotFound = 10,
    ValueOverflow = 11,
    AccessDenied = 12,
    UnknownImageFormat = 13,
    FontFamilyNotFound = 14,
    FontStyleNotFound = 15,
    NotTrueTypeFont = 16,
    UnsupportedGdiplusVersion = 17,
    GdiplusNotInitialized = 18,
    PropertyNotFound = 19,
    PropertyNotSupported = 20,
};

// SmoothingModeInvalid is the value Graphics::GetSmoothingMode starts from, so a caller sees it
// when the flat call wrote no mode.
enum SmoothingMode : int {
    SmoothingModeInvalid = -1,
    SmoothingModeDefault = 0,
    SmoothingModeHighSpeed = 1,
    SmoothingModeHighQuality = 2,
    SmoothingModeNone = 3,
    SmoothingModeAntiAlias = 4,
};

enum Unit : int { UnitWorld = 0, UnitDisplay = 1, UnitPixel = 2, UnitPoint = 3, UnitInch = 4, UnitDocument = 5, UnitMillimeter = 6 };
enum DashStyle : int { DashStyleSolid = 0, DashStyleDash = 1, DashStyleDot = 2, DashStyleDashDot = 3, DashStyleDashDotDot = 4 };
enum LineJoin : int { LineJoinMiter = 0, LineJoinBevel = 1, LineJoinRound = 2, LineJoinMiterClipped = 3 };
// Decides what counts as inside where outlines overlap. An area enclosed twice in the same
// direction is left empty by FillModeAlternate, which counts crossings, and filled by
// FillModeWinding, which also looks at their direction.
enum FillMode : int { FillModeAlternate = 0, FillModeWinding = 1 };
enum WrapMode : int { WrapModeTile = 0, WrapModeTileFlipX = 1, WrapModeTileFlipY = 2, WrapModeTileFlipXY = 3, WrapModeClamp = 4 };
enum LinearGradientMode : int {
    LinearGradientModeHorizontal = 0,
    LinearGradientModeVertical = 1,
    LinearGradientModeForwardDiagonal = 2,
    LinearGradientModeBackwardDiagonal = 3,
};
// Says on which side a new transform joins the current one. After a translation by (10, 0), a
// prepended rotation of 90 degrees takes (1, 0) to (0, 1) and then to (10, 1); the same rotation
// appended moves the point to (11, 0) first and ends at (0, 11).
enum MatrixOrder : int { MatrixOrderPrepend = 0, MatrixOrderAppend = 1 };
enum CombineMode : int { CombineModeReplace = 0, CombineModeIntersect = 1 };
enum StringAlignment : int { StringAlignmentNear = 0, StringAlignmentCenter = 1, StringAlignmentFar = 2 };
// Bits that may be combined. Joining two of them with | gives an int, not this enum, which is why
// the format calls take an INT: right-to-left without wrapping is 0x1001.
enum StringFormatFlags : int { StringFormatFlagsDirectionRightToLeft = 0x0001, StringFormatFlagsNoWrap = 0x1000 };
// Bits rather than a list of choices: bold italic is 1 | 2 = 3. Regular is the absence of the
// others, so it cannot be tested with &.
enum FontStyle : int { FontStyleRegular = 0, FontStyleBold = 1, FontStyleItalic = 2, FontStyleUnderline = 4, FontStyleStrikeout = 8 };

// Token that ties a Save to its Restore. It has no meaning to the caller beyond being handed back
// to the graphics object that issued it.
typedef UINT GraphicsState;

struct PointF {
    REAL X = 0, Y = 0;
    PointF() = default;
    PointF(REAL x, REAL y) : X(x), Y(y) {}
};
struct Point {
    INT X = 0, Y = 0;
    Point() = default;
    Point(INT x, INT y) : X(x), Y(y) {}
};
// Holds a corner and a size, not two corners as a GDI RECT does. RectF(10, 20, 30, 40) ends at x =
// 40 and y = 60, so a RECT must have its left and top subtracted when it is converted.
struct RectF {
    REAL X = 0, Y = 0, Width = 0, Height = 0;
    RectF() = default;
    RectF(REAL x, REAL y, REAL w, REAL h) : X(x), Y(y), Width(w), Height(h) {}
};
// Whole-number twin of RectF, also corner and size. Graphics::SetClip converts it to REAL, while
// Metafile hands it on to the flat calls ending in I.
struct Rect {
    INT X = 0, Y = 0, Width = 0, Height = 0;
    Rect() = default;
    Rect(INT x, INT y, INT w, INT h) : X(x), Y(y), Width(w), Height(h) {}
};

class Color {
public:
    Color() = default;
    // Explicit, so a plain integer does not turn into a colour unnoticed. The value is taken with
    // its alpha as it stands: Color(0x00FF0000) is fully transparent red, and opaque red needs
    // 0xFFFF0000.
    explicit Color(ARGB argb) : value_(argb) {}
    // Three channels mean an opaque colour, since alpha is set to 255: Color(255, 0, 0) holds
    // 0xFFFF0000. With four arguments alpha comes first, not last.
    Color(BYTE r, BYTE g, BYTE b) : value_(MakeARGB(255, r, g, b)) {}
    Color(BYTE a, BYTE r, BYTE g, BYTE b) : value_(MakeARGB(a, r, g, b)) {}
    ARGB GetValue() const { return value_; }
    // The getters shift their channel to the bottom and let the cast to BYTE drop what lies above
    // it. For 0x80FF4020 the red shift gives 0x80FF, which is cut to 0xFF; alpha is 0x80, green
    // 0x40 and blue 0x20.
    BYTE GetA() const { return static_cast<BYTE>(value_ >> 24); }
    BYTE GetR() const { return static_cast<BYTE>(value_ >> 16); }
    BYTE GetG() const { return static_cast<BYTE>(value_ >> 8); }
    BYTE GetB() const { return static_cast<BYTE>(value_); }
    static ARGB MakeARGB(BYTE a, BYTE r, BYTE g, BYTE b)
    {
        // The channels are widened to the unsigned ARGB before shifting. A BYTE would be promoted
        // to a signed int, and an alpha of 0x80 or more moved up by 24 would run into its sign
        // bit. MakeARGB(128, 255, 64, 32) gives 0x80FF4020.
        return (static_cast<ARGB>(a) << 24) | (static_cast<ARGB>(r) << 16) | (static_cast<ARGB>(g) << 8) | b;
    }

private:
    // A default Color is opaque black, not transparent.
    ARGB value_ = 0xFF000000u;
};

// A plain function pointer with no context argument, so a callback that needs state has to reach
// it in some other way. It must be declared WINAPI to match.
typedef void(WINAPI* DebugEventProc)(int level, char* message);

// The initialisers make a default-constructed object a complete request: version 1, no debug
// callback and nothing suppressed. Code that sets fields by hand must leave GdiplusVersion at a
// version the library accepts.
struct GdiplusStartupInput {
    UINT GdiplusVersion = 1;
    DebugEventProc DebugEventCallback = nullptr;
    BOOL SuppressBackgroundThread = FALSE;
    BOOL SuppressExternalCodecs = FALSE;
};
struct GdiplusStartupOutput {
    void* NotificationHook = nullptr;
    void* NotificationUnhook = nullptr;
};

// Image codecs and their parameters.
enum EncoderParameterValueType : int {
    EncoderParameterValueTypeByte = 1,
    EncoderParameterValueTypeASCII = 2,
    EncoderParameterValueTypeShort = 3,
    EncoderParameterValueTypeLong = 4,
    EncoderParameterValueTypeRational = 5,
    EncoderParameterValueTypeLongRange = 6,
    EncoderParameterValueTypeUndefined = 7,
    EncoderParameterValueTypeRationalRange = 8,
};
// These are data, not parameter types: EncoderParameter::Value points at a ULONG holding one of
// them, with Type set to EncoderParameterValueTypeLong. The compression values go with
// EncoderCompression and the flush value with EncoderSaveFlag.
enum EncoderValue : int { EncoderValueCompressionLZW = 2, EncoderValueCompressionNone = 6, EncoderValueFlush = 20 };

// One setting for an encoder. The fields have no initialisers, so a local object holds garbage
// until they are filled in. Value is a borrowed pointer to NumberOfValues items of the kind named
// by Type, and those items must stay alive until the save call has returned.
struct EncoderParameter {
    GUID Guid;
    ULONG NumberOfValues;
    ULONG Type;
    void* Value;
};
// Variable-length block: Parameter is declared with one element but stands for Count of them. One
// setting fits in a plain local object; two need a buffer of sizeof(EncoderParameters) +
// sizeof(EncoderParameter) bytes. Count must not exceed what was allocated.
struct EncoderParameters {
    UINT Count;
    EncoderParameter Parameter[1];
};

// Describes one codec. A caller usually looks for its MimeType in the list and passes Clsid to
// Image::Save. The texts and signature bytes are pointers, not arrays held here, so copy Clsid out
// before the list's buffer is freed rather than keeping pointers from it.
struct ImageCodecInfo {
    CLSID Clsid;
    GUID FormatID;
    const WCHAR* CodecName;
    const WCHAR* DllName;
    const WCHAR* FormatDescription;
    const WCHAR* FilenameExtension;
    const WCHAR* MimeType;
    DWORD Flags;
    DWORD Version;
    DWORD SigCount;
    DWORD SigSize;
    const BYTE* SigPattern;
    const BYTE* SigMask;
};
// Bits to test with &: a codec that both reads and writes bitmaps carries 0x1 | 0x2 | 0x4 = 0x7.
enum ImageCodecFlags : int {
    ImageCodecFlagsEncoder = 0x1,
    ImageCodecFlagsDecoder = 0x2,
    ImageCodecFlagsSupportBitmap = 0x4,
    ImageCodecFlagsBuiltin = 0x10000,
};

// The encoder parameters by their published identifiers.
inline constexpr GUID EncoderQuality = {0x1d5be4b5, 0xfa4a, 0x452d, {0x9c, 0xdd, 0x5d, 0xb3, 0x51, 0x05, 0xe7, 0xeb}};
inline constexpr GUID EncoderSaveFlag = {0x292266fc, 0xac40, 0x47bf, {0x8c, 0xfc, 0xa8, 0x5b, 0x89, 0xa6, 0x55, 0xde}};
inline constexpr GUID EncoderColorDepth = {0x66087055, 0xad66, 0x4c7c, {0x9a, 0x18, 0x38, 0xa2, 0x31, 0x0b, 0x83, 0x37}};
inline constexpr GUID EncoderCompression = {0xe09d739d, 0xccd4, 0x44ee, {0x8e, 0xba, 0x3f, 0xbf, 0x8b, 0xe4, 0xfc, 0x58}};

// Metafiles recorded from a graphics object.
// A fixed underlying type: any value a caller passes is one to refuse, not undefined.
enum EmfType : int { EmfTypeEmfOnly = 3, EmfTypeEmfPlusOnly = 4, EmfTypeEmfPlusDual = 5 };
// The values from pixel to millimetre equal those of Unit, and MetafileFrameUnitGdi adds one that
// Unit lacks. In that unit a sheet 210 mm wide is 21000 wide, so a frame computed in whole
// millimetres must be multiplied by 100 or passed with MetafileFrameUnitMillimeter.
enum MetafileFrameUnit : int {
    MetafileFrameUnitPixel = 2,
    MetafileFrameUnitPoint = 3,
    MetafileFrameUnitInch = 4,
    MetafileFrameUnitDocument = 5,
    MetafileFrameUnitMillimeter = 6,
    MetafileFrameUnitGdi = 7, // 0.01 mm
};

// The second-lowest byte of these values is the number of bits per pixel: 0x18 is 24 in the first
// and 0x20 is 32 in the other two. The two 32-bit formats differ in whether the fourth byte is
// alpha.
typedef INT PixelFormat;
inline constexpr PixelFormat PixelFormat24bppRGB = 0x00021808;
inline constexpr PixelFormat PixelFormat32bppRGB = 0x00022009;
inline constexpr PixelFormat PixelFormat32bppARGB = 0x0026200A;

// Opaque objects of the flat calls.
struct GpGraphics;
// Declared but not defined here, so callers can hold a pointer but cannot look inside, copy the
// object or delete it with C++ delete; the matching GdipDelete call ends it.
struct GpPen;
struct GpBrush;
struct GpPath;
struct GpFont;
struct GpStringFormat;
struct GpImage;
// Bitmaps and metafiles are the same type to the compiler. That lets Image keep either in one
// pointer and lets the derived classes pass &image_ without a cast, but passing a metafile where a
// bitmap is meant is not caught at compile time.
typedef GpImage GpBitmap;
typedef GpImage GpMetafile;
// The brush kinds share one type too, so the creation calls can write straight into Brush::brush_
// and a single GdipDeleteBrush serves both.
typedef GpBrush GpSolidFill;
typedef GpBrush GpLineGradient;
typedef Status GpStatus;

} // namespace Gdiplus

QV_EXTERN_C_BEGIN

QVPLATFORM_API Gdiplus::Status WINAPI GdiplusStartup(ULONG_PTR* token, const Gdiplus::GdiplusStartupInput* input,
                                                     Gdiplus::GdiplusStartupOutput* output);
// Takes the token that GdiplusStartup wrote. The owner classes below make flat calls in their
// destructors, so pens, images and graphics objects have to be gone before this runs; watch for
// ones with static lifetime or in an enclosing scope.
QVPLATFORM_API void WINAPI GdiplusShutdown(ULONG_PTR token);
// Memory that a caller of the flat calls frees with GdipFree; null when
// none is left.
QVPLATFORM_API void* WINAPI GdipAlloc(size_t size);
// Counterpart of GdipAlloc. Blocks from malloc or new do not belong here, nor do the opaque
// objects, which have delete calls of their own.
QVPLATFORM_API void WINAPI GdipFree(void* block);

// Graphics.
QVPLATFORM_API Gdiplus::Status WINAPI GdipCreateFromHDC(HDC dc, Gdiplus::GpGraphics** graphics);
QVPLATFORM_API Gdiplus::Status WINAPI GdipDeleteGraphics(Gdiplus::GpGraphics* graphics);
QVPLATFORM_API Gdiplus::Status WINAPI GdipGetDC(Gdiplus::GpGraphics* graphics, HDC* dc);
QVPLATFORM_API Gdiplus::Status WINAPI GdipReleaseDC(Gdiplus::GpGraphics* graphics, HDC dc);
QVPLATFORM_API Gdiplus::Status WINAPI GdipSetPageUnit(Gdiplus::GpGraphics* graphics, Gdiplus::Unit unit);
QVPLATFORM_API Gdiplus::Status WINAPI GdipGetPageUnit(Gdiplus::GpGraphics* graphics, Gdiplus::Unit* unit);
QVPLATFORM_API Gdiplus::Status WINAPI GdipSetSmoothingMode(Gdiplus::GpGraphics* graphics, Gdiplus::SmoothingMode mode);
QVPLATFORM_API Gdiplus::Status WINAPI GdipGetSmoothingMode(Gdiplus::GpGraphics* graphics, Gdiplus::SmoothingMode* mode);
QVPLATFORM_API Gdiplus::Status WINAPI GdipSaveGraphics(Gdiplus::GpGraphics* graphics, Gdiplus::GraphicsState* state);
QVPLATFORM_API Gdiplus::Status WINAPI GdipRestoreGraphics(Gdiplus::GpGraphics* graphics, Gdiplus::GraphicsState state);
QVPLATFORM_API Gdiplus::Status WINAPI GdipRotateWorldTransform(Gdiplus::GpGraphics* graphics, Gdiplus::REAL angle,
                                                               Gdiplus::MatrixOrder order);
QVPLATFORM_API Gdiplus::Status WINAPI GdipTranslateWorldTransform(Gdiplus::GpGraphics* graphics, Gdiplus::REAL dx,
                                                                  Gdiplus::REAL dy, Gdiplus::MatrixOrder order);
QVPLATFORM_API Gdiplus::Status WINAPI GdipResetWorldTransform(Gdiplus::GpGraphics* graphics);
QVPLATFORM_API Gdiplus::Status WINAPI GdipSetClipRect(Gdiplus::GpGraphics* graphics, Gdiplus::REAL x, Gdiplus::REAL y,
                                                      Gdiplus::REAL width, Gdiplus::REAL height, Gdiplus::CombineMode mode);
QVPLATFORM_API Gdiplus::Status WINAPI GdipResetClip(Gdiplus::GpGraphics* graphics);

// Pens and brushes.
QVPLATFORM_API Gdiplus::Status WINAPI GdipCreatePen1(Gdiplus::ARGB colour, Gdiplus::REAL width, Gdiplus::Unit unit,
                                                     Gdiplus::GpPen** pen);
QVPLATFORM_API Gdiplus::Status WINAPI GdipDeletePen(Gdiplus::GpPen* pen);
QVPLATFORM_API Gdiplus::Status WINAPI GdipSetPenDashStyle(Gdiplus::GpPen* pen, Gdiplus::DashStyle style);
QVPLATFORM_API Gdiplus::Status WINAPI GdipSetPenLineJoin(Gdiplus::GpPen* pen, Gdiplus::LineJoin join);
QVPLATFORM_API Gdiplus::Status WINAPI GdipCreateSolidFill(Gdiplus::ARGB colour, Gdiplus::GpSolidFill** brush);
// The rectangle sets where the gradient begins and ends, and the mode its direction. The wrap mode
// decides what is painted beyond the rectangle.
QVPLATFORM_API Gdiplus::Status WINAPI GdipCreateLineBrushFromRect(const Gdiplus::RectF* rect, Gdiplus::ARGB colour1,
                                                                  Gdiplus::ARGB colour2, Gdiplus::LinearGradientMode mode,
                                                                  Gdiplus::WrapMode wrap, Gdiplus::GpLineGradient** brush);
QVPLATFORM_API Gdiplus::Status WINAPI GdipDeleteBrush(Gdiplus::GpBrush* brush);

// Paths.
QVPLATFORM_API Gdiplus::Status WINAPI GdipCreatePath(Gdiplus::FillMode mode, Gdiplus::GpPath** path);
QVPLATFORM_API Gdiplus::Status WINAPI GdipDeletePath(Gdiplus::GpPath* path);
QVPLATFORM_API Gdiplus::Status WINAPI GdipAddPathLine(Gdiplus::GpPath* path, Gdiplus::REAL x1, Gdiplus::REAL y1,
                                                      Gdiplus::REAL x2, Gdiplus::REAL y2);
// Connected curves share end points, so the count is one more than a multiple of three: 4 points
// make one curve and 7 make two.
QVPLATFORM_API Gdiplus::Status WINAPI GdipAddPathBeziersI(Gdiplus::GpPath* path, const Gdiplus::Point* points, INT count);
QVPLATFORM_API Gdiplus::Status WINAPI GdipAddPathPolygonI(Gdiplus::GpPath* path, const Gdiplus::Point* points, INT count);
QVPLATFORM_API Gdiplus::Status WINAPI GdipAddPathEllipse(Gdiplus::GpPath* path, Gdiplus::REAL x, Gdiplus::REAL y,
                                                         Gdiplus::REAL width, Gdiplus::REAL height);
// Joins the current figure's last point to its first. GdipStartPathFigure also begins a new figure
// but leaves the old one open, which shows when the path is drawn with a pen.
QVPLATFORM_API Gdiplus::Status WINAPI GdipClosePathFigure(Gdiplus::GpPath* path);
QVPLATFORM_API Gdiplus::Status WINAPI GdipStartPathFigure(Gdiplus::GpPath* path);

// Fonts and string layout. A font is the one a device context has selected,
// measured with the context's own metrics.
QVPLATFORM_API Gdiplus::Status WINAPI GdipCreateFontFromDC(HDC dc, Gdiplus::GpFont** font);
QVPLATFORM_API Gdiplus::Status WINAPI GdipDeleteFont(Gdiplus::GpFont* font);
QVPLATFORM_API Gdiplus::Status WINAPI GdipCreateStringFormat(INT flags, LANGID language, Gdiplus::GpStringFormat** format);
QVPLATFORM_API Gdiplus::Status WINAPI GdipDeleteStringFormat(Gdiplus::GpStringFormat* format);
QVPLATFORM_API Gdiplus::Status WINAPI GdipSetStringFormatAlign(Gdiplus::GpStringFormat* format, Gdiplus::StringAlignment align);
QVPLATFORM_API Gdiplus::Status WINAPI GdipSetStringFormatLineAlign(Gdiplus::GpStringFormat* format,
                                                                  Gdiplus::StringAlignment align);
QVPLATFORM_API Gdiplus::Status WINAPI GdipSetStringFormatFlags(Gdiplus::GpStringFormat* format, INT flags);
// The length is in WCHAR units, not bytes or visible characters. By the GDI+ convention -1 stands
// for a null-terminated text.
QVPLATFORM_API Gdiplus::Status WINAPI GdipDrawString(Gdiplus::GpGraphics* graphics, LPCWSTR text, INT length,
                                                     const Gdiplus::GpFont* font, const Gdiplus::RectF* layout,
                                                     const Gdiplus::GpStringFormat* format, const Gdiplus::GpBrush* brush);
// Bounds is the measured box. The two counts at the end are extras that Graphics::MeasureString
// does not ask for, passing null for both.
QVPLATFORM_API Gdiplus::Status WINAPI GdipMeasureString(Gdiplus::GpGraphics* graphics, LPCWSTR text, INT length,
                                                        const Gdiplus::GpFont* font, const Gdiplus::RectF* layout,
                                                        const Gdiplus::GpStringFormat* format, Gdiplus::RectF* bounds,
                                                        INT* codepointsFitted, INT* linesFilled);

// Bitmaps and image files.
QVPLATFORM_API Gdiplus::Status WINAPI GdipGetImageEncodersSize(UINT* count, UINT* size);
// Second of two steps: GdipGetImageEncodersSize gives the count and the size in bytes, the caller
// allocates that many bytes, and this fills them. Allocate by size and not by count *
// sizeof(ImageCodecInfo), since the entries point to texts that need room as well.
QVPLATFORM_API Gdiplus::Status WINAPI GdipGetImageEncoders(UINT count, UINT size, Gdiplus::ImageCodecInfo* encoders);
QVPLATFORM_API Gdiplus::Status WINAPI GdipGetImageDecodersSize(UINT* count, UINT* size);
QVPLATFORM_API Gdiplus::Status WINAPI GdipGetImageDecoders(UINT count, UINT size, Gdiplus::ImageCodecInfo* decoders);
QVPLATFORM_API Gdiplus::Status WINAPI GdipCreateBitmapFromHBITMAP(HBITMAP bitmap, HPALETTE palette, Gdiplus::GpBitmap** image);
// Reads BMP, PNG, JPEG, GIF and TIFF files, told apart by their content.
QVPLATFORM_API Gdiplus::Status WINAPI GdipCreateBitmapFromFile(LPCWSTR path, Gdiplus::GpBitmap** image);
// A 32-bit DIB section of the bitmap composited over an opaque background.
QVPLATFORM_API Gdiplus::Status WINAPI GdipCreateHBITMAPFromBitmap(Gdiplus::GpBitmap* image, HBITMAP* bitmap,
                                                                  Gdiplus::ARGB background);
QVPLATFORM_API Gdiplus::Status WINAPI GdipBitmapSetResolution(Gdiplus::GpBitmap* image, Gdiplus::REAL dpiX, Gdiplus::REAL dpiY);
QVPLATFORM_API Gdiplus::Status WINAPI GdipGetImageHorizontalResolution(Gdiplus::GpImage* image, Gdiplus::REAL* dpi);
QVPLATFORM_API Gdiplus::Status WINAPI GdipGetImageVerticalResolution(Gdiplus::GpImage* image, Gdiplus::REAL* dpi);
QVPLATFORM_API Gdiplus::Status WINAPI GdipGetImageWidth(Gdiplus::GpImage* image, UINT* width);
QVPLATFORM_API Gdiplus::Status WINAPI GdipGetImageHeight(Gdiplus::GpImage* image, UINT* height);
QVPLATFORM_API Gdiplus::Status WINAPI GdipBitmapGetPixel(Gdiplus::GpBitmap* image, INT x, INT y, Gdiplus::ARGB* colour);
QVPLATFORM_API Gdiplus::Status WINAPI GdipSaveImageToFile(Gdiplus::GpImage* image, LPCWSTR path, const CLSID* encoder,
                                                          const Gdiplus::EncoderParameters* parameters);
QVPLATFORM_API Gdiplus::Status WINAPI GdipDisposeImage(Gdiplus::GpImage* image);
// A bitmap of the size and format, cleared to transparent black; `scan0`
// must be null (the bitmap keeps its own pixels).
QVPLATFORM_API Gdiplus::Status WINAPI GdipCreateBitmapFromScan0(INT width, INT height, INT stride, Gdiplus::PixelFormat format,
                                                               BYTE* scan0, Gdiplus::GpBitmap** bitmap);
// A graphics object drawing on the image: a bitmap's pixels, or the
// recording of a metafile (one graphics object per recording; deleting it
// ends the recording).
QVPLATFORM_API Gdiplus::Status WINAPI GdipGetImageGraphicsContext(Gdiplus::GpImage* image, Gdiplus::GpGraphics** graphics);

// Metafiles. The frame is in the given unit, converted through the
// reference context's resolution; without a file the picture is kept in
// memory. Disposing of the metafile completes it.
QVPLATFORM_API Gdiplus::Status WINAPI GdipRecordMetafile(HDC reference, Gdiplus::EmfType type, const Gdiplus::RectF* frame,
                                                         Gdiplus::MetafileFrameUnit unit, LPCWSTR description,
                                                         Gdiplus::GpMetafile** metafile);
// Same as GdipRecordMetafile with a whole-number frame. Fractions are lost before the call, so
// pick a fine unit: 10.5 mm cannot be given in millimetres but is 1050 in MetafileFrameUnitGdi.
QVPLATFORM_API Gdiplus::Status WINAPI GdipRecordMetafileI(HDC reference, Gdiplus::EmfType type, const Gdiplus::Rect* frame,
                                                          Gdiplus::MetafileFrameUnit unit, LPCWSTR description,
                                                          Gdiplus::GpMetafile** metafile);
QVPLATFORM_API Gdiplus::Status WINAPI GdipRecordMetafileFileName(LPCWSTR file, HDC reference, Gdiplus::EmfType type,
                                                                 const Gdiplus::RectF* frame, Gdiplus::MetafileFrameUnit unit,
                                                                 LPCWSTR description, Gdiplus::GpMetafile** metafile);
QVPLATFORM_API Gdiplus::Status WINAPI GdipRecordMetafileFileNameI(LPCWSTR file, HDC reference, Gdiplus::EmfType type,
                                                                  const Gdiplus::Rect* frame, Gdiplus::MetafileFrameUnit unit,
                                                                  LPCWSTR description, Gdiplus::GpMetafile** metafile);
// Ends the recording and hands the picture over: the caller owns the
// handle, and the metafile object is of no further use.
QVPLATFORM_API Gdiplus::Status WINAPI GdipGetHemfFromMetafile(Gdiplus::GpMetafile* metafile, HENHMETAFILE* emf);

// Drawing.
QVPLATFORM_API Gdiplus::Status WINAPI GdipDrawLine(Gdiplus::GpGraphics* graphics, Gdiplus::GpPen* pen, Gdiplus::REAL x1,
                                                   Gdiplus::REAL y1, Gdiplus::REAL x2, Gdiplus::REAL y2);
QVPLATFORM_API Gdiplus::Status WINAPI GdipDrawLinesI(Gdiplus::GpGraphics* graphics, Gdiplus::GpPen* pen,
                                                     const Gdiplus::Point* points, INT count);
QVPLATFORM_API Gdiplus::Status WINAPI GdipDrawPolygonI(Gdiplus::GpGraphics* graphics, Gdiplus::GpPen* pen,
                                                       const Gdiplus::Point* points, INT count);
QVPLATFORM_API Gdiplus::Status WINAPI GdipFillPolygonI(Gdiplus::GpGraphics* graphics, Gdiplus::GpBrush* brush,
                                                       const Gdiplus::Point* points, INT count, Gdiplus::FillMode mode);
QVPLATFORM_API Gdiplus::Status WINAPI GdipDrawEllipse(Gdiplus::GpGraphics* graphics, Gdiplus::GpPen* pen, Gdiplus::REAL x,
                                                      Gdiplus::REAL y, Gdiplus::REAL width, Gdiplus::REAL height);
QVPLATFORM_API Gdiplus::Status WINAPI GdipFillEllipse(Gdiplus::GpGraphics* graphics, Gdiplus::GpBrush* brush, Gdiplus::REAL x,
                                                      Gdiplus::REAL y, Gdiplus::REAL width, Gdiplus::REAL height);
QVPLATFORM_API Gdiplus::Status WINAPI GdipDrawRectangle(Gdiplus::GpGraphics* graphics, Gdiplus::GpPen* pen, Gdiplus::REAL x,
                                                        Gdiplus::REAL y, Gdiplus::REAL width, Gdiplus::REAL height);
QVPLATFORM_API Gdiplus::Status WINAPI GdipFillRectangle(Gdiplus::GpGraphics* graphics, Gdiplus::GpBrush* brush, Gdiplus::REAL x,
                                                        Gdiplus::REAL y, Gdiplus::REAL width, Gdiplus::REAL height);
QVPLATFORM_API Gdiplus::Status WINAPI GdipDrawPath(Gdiplus::GpGraphics* graphics, Gdiplus::GpPen* pen, Gdiplus::GpPath* path);
QVPLATFORM_API Gdiplus::Status WINAPI GdipFillPath(Gdiplus::GpGraphics* graphics, Gdiplus::GpBrush* brush, Gdiplus::GpPath* path);

QV_EXTERN_C_END

namespace Gdiplus {

// Owners of the flat objects; each keeps the status of its last call.
class Pen {
public:
    // A constructor has no return value, so failure shows in GetLastStatus(). UnitWorld makes the
    // width follow the world transform and page unit instead of staying a fixed number of pixels.
    Pen(const Color& colour, REAL width = 1.0f) { status_ = GdipCreatePen1(colour.GetValue(), width, UnitWorld, &pen_); }
    ~Pen() { if (pen_) GdipDeletePen(pen_); }
    // Copying is barred because two owners of one handle would both delete it. The same holds for
    // the other owner classes; pass them by pointer or reference.
    Pen(const Pen&) = delete;
    Pen& operator=(const Pen&) = delete;
    // The result replaces the one left by the constructor, so a later success hides an earlier
    // failure. Check after construction if that failure matters.
    Status SetDashStyle(DashStyle style) { return status_ = GdipSetPenDashStyle(pen_, style); }
    Status SetLineJoin(LineJoin join) { return status_ = GdipSetPenLineJoin(pen_, join); }
    Status GetLastStatus() const { return status_; }
    // Lends the handle without giving it up: the caller must not delete it or use it after the Pen
    // is gone.
    GpPen* Native() const { return pen_; }

private:
    // Null before the constructor body runs, so if the creation call writes nothing the destructor
    // sees null and skips the delete.
    GpPen* pen_ = nullptr;
    Status status_ = Ok;
};

// Base of the brush kinds. It creates nothing itself: a derived constructor fills brush_ and
// status_, and this destructor releases the handle, so a new kind of brush needs no destructor for
// it.
class Brush {
public:
    // Virtual, so a brush can be deleted through a Brush pointer whatever its kind.
    virtual ~Brush() { if (brush_) GdipDeleteBrush(brush_); }
    Brush(const Brush&) = delete;
    Brush& operator=(const Brush&) = delete;
    Status GetLastStatus() const { return status_; }
    GpBrush* Native() const { return brush_; }

protected:
    // Protected, so a Brush without a handle cannot be made on its own.
    Brush() = default;
    GpBrush* brush_ = nullptr;
    Status status_ = Ok;
};

class SolidBrush : public Brush {
public:
    explicit SolidBrush(const Color& colour) { status_ = GdipCreateSolidFill(colour.GetValue(), &brush_); }
};

class LinearGradientBrush : public Brush {
public:
    LinearGradientBrush(const RectF& rect, const Color& colour1, const Color& colour2, LinearGradientMode mode)
    {
        // WrapModeTile repeats the gradient outside the rectangle. A shape that reaches past rect
        // therefore shows a jump from colour2 back to colour1 at the edge; make rect cover the
        // whole shape to avoid it.
        status_ = GdipCreateLineBrushFromRect(&rect, colour1.GetValue(), colour2.GetValue(), mode, WrapModeTile, &brush_);
    }
};

class GraphicsPath {
public:
    // The fill mode belongs to the path, so Graphics::FillPath takes none, unlike FillPolygon.
    explicit GraphicsPath(FillMode mode = FillModeAlternate) { status_ = GdipCreatePath(mode, &path_); }
    ~GraphicsPath() { if (path_) GdipDeletePath(path_); }
    GraphicsPath(const GraphicsPath&) = delete;
    GraphicsPath& operator=(const GraphicsPath&) = delete;
    // Lines added one after another to the same figure are connected, so the end of one is joined
    // to the start of the next. Call StartFigure() between them to keep them apart.
    Status AddLine(REAL x1, REAL y1, REAL x2, REAL y2) { return status_ = GdipAddPathLine(path_, x1, y1, x2, y2); }
    Status AddBeziers(const Point* points, INT count) { return status_ = GdipAddPathBeziersI(path_, points, count); }
    Status AddPolygon(const Point* points, INT count) { return status_ = GdipAddPathPolygonI(path_, points, count); }
    Status AddEllipse(REAL x, REAL y, REAL w, REAL h) { return status_ = GdipAddPathEllipse(path_, x, y, w, h); }
    Status StartFigure() { return status_ = GdipStartPathFigure(path_); }
    Status CloseFigure() { return status_ = GdipClosePathFigure(path_); }
    Status GetLastStatus() const { return status_; }
    GpPath* Native() const { return path_; }

private:
    GpPath* path_ = nullptr;
    Status status_ = Ok;
};

class Font {
public:
    // The font is read from what dc has selected at this moment, so select the wanted HFONT before
    // constructing.
    explicit Font(HDC dc) { status_ = GdipCreateFontFromDC(dc, &font_); }
    ~Font() { if (font_) GdipDeleteFont(font_); }
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    Status GetLastStatus() const { return status_; }
    GpFont* Native() const { return font_; }

private:
    GpFont* font_ = nullptr;
    Status status_ = Ok;
};

class StringFormat {
public:
    explicit StringFormat(INT flags = 0, LANGID language = 0) { status_ = GdipCreateStringFormat(flags, language, &format_); }
    ~StringFormat() { if (format_) GdipDeleteStringFormat(format_); }
    StringFormat(const StringFormat&) = delete;
    StringFormat& operator=(const StringFormat&) = delete;
    // Places text along the line, while SetLineAlignment places the lines within the layout
    // rectangle's height. Near is the side where reading starts, so it means left normally and
    // right with the right-to-left flag.
    Status SetAlignment(StringAlignment align) { return status_ = GdipSetStringFormatAlign(format_, align); }
    Status SetLineAlignment(StringAlignment align) { return status_ = GdipSetStringFormatLineAlign(format_, align); }
    // Sets the whole flag word, so include the flags given to the constructor that should stay:
    // adding NoWrap to a right-to-left format takes 0x1001, not 0x1000.
    Status SetFormatFlags(INT flags) { return status_ = GdipSetStringFormatFlags(format_, flags); }
    Status GetLastStatus() const { return status_; }
    GpStringFormat* Native() const { return format_; }

private:
    GpStringFormat* format_ = nullptr;
    Status status_ = Ok;
};

// Shared owner for bitmaps and metafiles. Derived constructors fill image_ and status_; the
// virtual destructor disposes of the handle, which for a metafile is also the step that completes
// it.
class Image {
public:
    virtual ~Image() { if (image_) GdipDisposeImage(image_); }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    // Not const, because it records the status. Zero comes back if the flat call wrote no width,
    // so check GetLastStatus() before dividing by the result.
    UINT GetWidth()
    {
        UINT w = 0;
        status_ = GdipGetImageWidth(image_, &w);
        return w;
    }
    UINT GetHeight()
    {
        UINT h = 0;
        status_ = GdipGetImageHeight(image_, &h);
        return h;
    }
    // The encoder's CLSID chooses the file format, not the extension in path. Leaving out the
    // parameters passes null.
    Status Save(LPCWSTR path, const CLSID* encoder, const EncoderParameters* parameters = nullptr)
    {
        return status_ = GdipSaveImageToFile(image_, path, encoder, parameters);
    }
    Status GetLastStatus() const { return status_; }
    GpImage* Native() const { return image_; }

protected:
    Image() = default;
    GpImage* image_ = nullptr;
    Status status_ = Ok;
};

class Bitmap : public Image {
public:
    Bitmap(INT width, INT height, PixelFormat format = PixelFormat32bppARGB)
    {
        // The stride of 0 goes with the null pixel pointer: the bitmap allocates its own rows, so
        // there is no outside layout to describe.
        status_ = GdipCreateBitmapFromScan0(width, height, 0, format, nullptr, &image_);
    }
    Bitmap(HBITMAP bitmap, HPALETTE palette) { status_ = GdipCreateBitmapFromHBITMAP(bitmap, palette, &image_); }
    Status GetPixel(INT x, INT y, Color* colour)
    {
        ARGB value = 0;
        status_ = GdipBitmapGetPixel(image_, x, y, &value);
        // The colour is written on success only, so after a failure the caller's variable keeps
        // its old value. A null colour is accepted, and the call then just reports the status.
        if (status_ == Ok && colour) *colour = Color(value);
        return status_;
    }
    Status SetResolution(REAL dpiX, REAL dpiY) { return status_ = GdipBitmapSetResolution(image_, dpiX, dpiY); }
    // The new HBITMAP belongs to the caller, who releases it with DeleteObject; it is separate
    // from this object. Transparent pixels are blended with background, since the result is
    // opaque.
    Status GetHBITMAP(const Color& background, HBITMAP* bitmap)
    {
        return status_ = GdipCreateHBITMAPFromBitmap(image_, bitmap, background.GetValue());
    }
};

class Metafile : public Image {
public:
    // Unit comes before type here but after the frame in the flat call, which takes type first. As
    // unit stands earlier in the list, a caller who wants another type must spell out the unit
    // too. The frame is needed just for the length of the call.
    Metafile(HDC reference, const RectF& frame, MetafileFrameUnit unit = MetafileFrameUnitGdi,
             EmfType type = EmfTypeEmfPlusDual, LPCWSTR description = nullptr)
    {
        status_ = GdipRecordMetafile(reference, type, &frame, unit, description, &image_);
    }
    Metafile(HDC reference, const Rect& frame, MetafileFrameUnit unit = MetafileFrameUnitGdi,
             EmfType type = EmfTypeEmfPlusDual, LPCWSTR description = nullptr)
    {
        status_ = GdipRecordMetafileI(reference, type, &frame, unit, description, &image_);
    }
    // A leading file name selects recording to a file; without one the picture stays in memory.
    // The remaining arguments are the same as in the constructors above.
    Metafile(LPCWSTR file, HDC reference, const RectF& frame, MetafileFrameUnit unit = MetafileFrameUnitGdi,
             EmfType type = EmfTypeEmfPlusDual, LPCWSTR description = nullptr)
    {
        status_ = GdipRecordMetafileFileName(file, reference, type, &frame, unit, description, &image_);
    }
    Metafile(LPCWSTR file, HDC reference, const Rect& frame, MetafileFrameUnit unit = MetafileFrameUnitGdi,
             EmfType type = EmfTypeEmfPlusDual, LPCWSTR description = nullptr)
    {
        status_ = GdipRecordMetafileFileNameI(file, reference, type, &frame, unit, description, &image_);
    }
    // The caller owns the returned handle and frees it with DeleteEnhMetaFile. image_ is kept, so
    // the destructor still disposes of the metafile object itself. Null is returned when the call
    // wrote no handle, and the reason is in GetLastStatus().
    HENHMETAFILE GetHENHMETAFILE()
    {
        HENHMETAFILE emf = nullptr;
        status_ = GdipGetHemfFromMetafile(image_, &emf);
        return emf;
    }
};

// Owner of a drawing surface. The drawing and state calls pass through Keep, so their status can
// be read afterwards as well as from the return value. It holds no link to the device context or
// Image it was made from, so those must outlive it.
class Graphics {
public:
    explicit Graphics(HDC dc) { status_ = GdipCreateFromHDC(dc, &graphics_); }
    // A null image is passed on as a null handle instead of being dereferenced here. For a
    // metafile, destroy this object before finishing the picture, as its destructor ends the
    // recording.
    explicit Graphics(Image* image) { status_ = GdipGetImageGraphicsContext(image ? image->Native() : nullptr, &graphics_); }
    // The caller deletes the result. A failed creation still returns an object, not null, so test
    // GetLastStatus() and not the pointer. FromHDC works the same way.
    static Graphics* FromImage(Image* image) { return new Graphics(image); }
    ~Graphics() { if (graphics_) GdipDeleteGraphics(graphics_); }
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;
    static Graphics* FromHDC(HDC dc) { return new Graphics(dc); }

    Status SetPageUnit(Unit unit) { return Keep(GdipSetPageUnit(graphics_, unit)); }
    Status SetSmoothingMode(SmoothingMode mode) { return Keep(GdipSetSmoothingMode(graphics_, mode)); }
    SmoothingMode GetSmoothingMode()
    {
        SmoothingMode mode = SmoothingModeInvalid;
        Keep(GdipGetSmoothingMode(graphics_, &mode));
        return mode;
    }
    // Pair this with Restore, passing the same value. If the call fails the result may be the
    // initial 0, so look at GetLastStatus() before relying on it.
    GraphicsState Save()
    {
        GraphicsState state = 0;
        Keep(GdipSaveGraphics(graphics_, &state));
        return state;
    }
    Status Restore(GraphicsState state) { return Keep(GdipRestoreGraphics(graphics_, state)); }
    // The angle is in degrees. The default order applies the rotation to coordinates before the
    // transforms already set, so to turn a shape about a point, first translate to the point, then
    // rotate, and draw around the origin.
    Status RotateTransform(REAL angle, MatrixOrder order = MatrixOrderPrepend)
    {
        return Keep(GdipRotateWorldTransform(graphics_, angle, order));
    }
    Status TranslateTransform(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend)
    {
        return Keep(GdipTranslateWorldTransform(graphics_, dx, dy, order));
    }
    Status ResetTransform() { return Keep(GdipResetWorldTransform(graphics_)); }
    // CombineModeReplace discards the earlier clip; pass CombineModeIntersect to narrow it, for
    // example inside a region a caller has already set.
    Status SetClip(const Rect& rect, CombineMode mode = CombineModeReplace)
    {
        return Keep(GdipSetClipRect(graphics_, static_cast<REAL>(rect.X), static_cast<REAL>(rect.Y),
                                    static_cast<REAL>(rect.Width), static_cast<REAL>(rect.Height), mode));
    }
    Status ResetClip() { return Keep(GdipResetClip(graphics_)); }
    // Borrows a device context for plain GDI calls. Give it back with ReleaseHDC before drawing
    // through this object again, since GDI+ treats the graphics as busy in between. The result is
    // null if the call wrote none.
    HDC GetHDC()
    {
        HDC dc = nullptr;
        Keep(GdipGetDC(graphics_, &dc));
        return dc;
    }
    // Returns nothing, so a failure is visible only through GetLastStatus().
    void ReleaseHDC(HDC dc) { Keep(GdipReleaseDC(graphics_, dc)); }

    // A null pen becomes a null handle, leaving the flat call to answer with a status. The other
    // drawing methods treat their pen, brush, path, font and format pointers in the same way.
    Status DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2)
    {
        return Keep(GdipDrawLine(graphics_, pen ? pen->Native() : nullptr, x1, y1, x2, y2));
    }
    // Keeps calls with four integers from needing casts. Mixing kinds, as in DrawLine(pen, 1, 1,
    // 2.5f, 2.0f), is ambiguous between the two overloads and does not compile. Integers up to
    // 16777216 in size convert to REAL exactly.
    Status DrawLine(const Pen* pen, INT x1, INT y1, INT x2, INT y2)
    {
        return DrawLine(pen, static_cast<REAL>(x1), static_cast<REAL>(y1), static_cast<REAL>(x2), static_cast<REAL>(y2));
    }
    Status DrawLines(const Pen* pen, const Point* points, INT count)
    {
        return Keep(GdipDrawLinesI(graphics_, pen ? pen->Native() : nullptr, points, count));
    }
    Status DrawPolygon(const Pen* pen, const Point* points, INT count)
    {
        return Keep(GdipDrawPolygonI(graphics_, pen ? pen->Native() : nullptr, points, count));
    }
    // The mode is given per call as there is no path to hold it. The default leaves the centre of
    // a self-crossing five-pointed star empty; FillModeWinding fills it.
    Status FillPolygon(const Brush* brush, const Point* points, INT count, FillMode mode = FillModeAlternate)
    {
        return Keep(GdipFillPolygonI(graphics_, brush ? brush->Native() : nullptr, points, count, mode));
    }
    // Takes the bounding box, not a centre and radius: a circle of radius 5 around (20, 20) is x =
    // 15, y = 15, w = 10, h = 10.
    Status DrawEllipse(const Pen* pen, REAL x, REAL y, REAL w, REAL h)
    {
        return Keep(GdipDrawEllipse(graphics_, pen ? pen->Native() : nullptr, x, y, w, h));
    }
    Status FillEllipse(const Brush* brush, REAL x, REAL y, REAL w, REAL h)
    {
        return Keep(GdipFillEllipse(graphics_, brush ? brush->Native() : nullptr, x, y, w, h));
    }
    Status DrawRectangle(const Pen* pen, REAL x, REAL y, REAL w, REAL h)
    {
        return Keep(GdipDrawRectangle(graphics_, pen ? pen->Native() : nullptr, x, y, w, h));
    }
    Status FillRectangle(const Brush* brush, REAL x, REAL y, REAL w, REAL h)
    {
        return Keep(GdipFillRectangle(graphics_, brush ? brush->Native() : nullptr, x, y, w, h));
    }
    Status DrawPath(const Pen* pen, const GraphicsPath* path)
    {
        return Keep(GdipDrawPath(graphics_, pen ? pen->Native() : nullptr, path ? path->Native() : nullptr));
    }
    Status FillPath(const Brush* brush, const GraphicsPath* path)
    {
        return Keep(GdipFillPath(graphics_, brush ? brush->Native() : nullptr, path ? path->Native() : nullptr));
    }
    Status DrawString(LPCWSTR text, INT length, const Font* font, const RectF& layout, const StringFormat* format,
                      const Brush* brush)
    {
        return Keep(GdipDrawString(graphics_, text, length, font ? font->Native() : nullptr, &layout,
                                   format ? format->Native() : nullptr, brush ? brush->Native() : nullptr));
    }
    // To predict what DrawString will cover, pass the same font, layout and format, because
    // wrapping and alignment depend on them. The layout is the space offered and bounds receives
    // the space used.
    Status MeasureString(LPCWSTR text, INT length, const Font* font, const RectF& layout, const StringFormat* format,
                         RectF* bounds)
    {
        return Keep(GdipMeasureString(graphics_, text, length, font ? font->Native() : nullptr, &layout,
                                      format ? format->Native() : nullptr, bounds, nullptr, nullptr));
    }
    // Reading the status does not reset it; it stays until the next call that goes through Keep.
    Status GetLastStatus() const { return status_; }
    GpGraphics* Native() const { return graphics_; }

private:
    // Stores and returns the status in one step. It overwrites the previous one, so after a run of
    // drawing calls only the last result remains; check return values where an earlier failure
    // matters.
    Status Keep(Status s) { return status_ = s; }
    GpGraphics* graphics_ = nullptr;
    Status status_ = Ok;
};

} // namespace Gdiplus
