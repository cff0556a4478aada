// The drawing context: the one record every graph drawing goes through. It
// holds a private copy of the graph's element style table, the target
// device context and the GDI+ graphics on it, the output kind that decides
// whether a primitive draws with GDI, GDI+ or into the SVG writer, the
// current pen, brush and font with its metrics, the drawing size from which
// every graph-unit size is scaled, and the layout values the frame painter
// writes and the paint callbacks read.
//
// Sizes in graph units scale with (drawing width + drawing height) x 0.9 /
// 1040, so a graph keeps its proportions on every target. Every conversion
// of a double into a device coordinate goes through DeviceUnits below: the
// layer's coordinates are 32-bit, and a far-off data value must come out as
// a coordinate far off the surface, never as a wrapped one on it.
//
// One thread (the user-interface thread), one drawing pass per context.
#pragma once

#include <cstdint>

#include "app/graphs/element_style_table.h"
#include "platform/gdi.h"
#include "platform/gdiplus.h"

// The targets a context draws onto.
enum OutputKind : uint8_t {
    kOutputScreen = 0,
    kOutputPrinter = 1,
    kOutputWmf = 2,
    kOutputEmf = 3,
    kOutputEmfPlus = 4,
    kOutputBitmap = 5,
    kOutputSvg = 6,
};

struct DrawContext {
    uint8_t styleTable[kElementStyleTableSize];
    HDC dc;
    Gdiplus::GpGraphics* graphics;
    double xScale;
    double yScale;
    double lineWidth;
    HWND window;
    HPEN metafilePen;
    HGDIOBJ replacedPen;
    HBRUSH brush;
    HGDIOBJ replacedBrush;
    HFONT font;
    HGDIOBJ replacedFont;
    COLORREF penColour;
    COLORREF textColour;
    int32_t penStyle;
    int32_t startArrow;
    int32_t endArrow;
    int32_t rotation;
    int32_t tickUnit;
    int32_t axisInset;
    int32_t lastTextAlignment;
    int32_t fontSizeCode;
    LOGFONTW fontDescription;
    int32_t lineHeight;
    int32_t averageCharWidth;
    int32_t ascent;
    int32_t drawingWidth;
    int32_t drawingHeight;
    int32_t tickLabelLine;
    int32_t infoBoxWidth;
    int32_t infoBoxHeight;
    int32_t infoBoxSymbolWidth;
    int32_t clipLeft;
    int32_t clipRight;
    int32_t clipBottom;
    int32_t clipTop;
    int32_t frameLeftExtent;
    int32_t frameBottomExtent;
    int32_t frameRightEdge;
    int32_t hitX;
    int32_t hitY;
    int32_t viewportOriginX;
    int32_t viewportOriginY;
    int32_t hitElement;
    int32_t hitSeries;
    uint8_t outputKind;
    uint8_t colourFlag;
    uint8_t textShadowFlag;
    uint8_t sampleModeFlag;
    uint8_t hitTestFlag;
};

// The largest distance from the origin a device coordinate is given:
// 2^30 - 1, so that the difference or sum of two coordinates, which the
// clipping and the shapes form, still fits in 32 bits.
constexpr int32_t kDeviceCoordinateLimit = 1073741823;

// The one conversion of a double into a device coordinate: truncated
// toward zero and held within +-kDeviceCoordinateLimit; NaN gives 0.
int32_t DeviceUnits(double value);
// The same for a position worked out in 64-bit integers (the sum of
// coordinates and offsets): held within +-kDeviceCoordinateLimit.
int32_t ClampDeviceUnits(int64_t value);

// True for the metafile outputs (WMF, EMF, EMF+).
bool IsExportOutput(const DrawContext* context);

// (drawing width + drawing height) x 0.9 / 1040, the sum an integer.
double GetDrawScale(const DrawContext* context);
// trunc(scale x size + 0.9), at least 1.
int32_t ScaleToDevice(const DrawContext* context, double size);
// ScaleToDevice of the context's line width.
int32_t GetDeviceLineWidth(const DrawContext* context);
// trunc(scale x size), at least 2.
int32_t ScaleMarkerSize(const DrawContext* context, int32_t size);

// The size of the graph window's client area plus one in each direction;
// false, with nothing written, while the graph window is not built or the
// window is none.
using GraphClientSizeSource = bool (*)(HWND window, int32_t& width, int32_t& height);
void SetGraphClientSizeSource(GraphClientSizeSource source);
bool GetGraphClientSize(HWND window, int32_t& width, int32_t& height);
// The context's drawing size; without a context, the window's client size
// plus one; with neither, nothing is written.
void GetDrawingSize(const DrawContext* context, HWND window, int32_t& width, int32_t& height);

// LOGFONT height of a size code: -max(6, trunc(100 (w + h) / code / 2.5 +
// 0.99)). A code of 0 or below is taken as 1 (the largest font), so no
// code divides by zero; the height is never above 6 units.
int32_t SizeCodeToFontHeight(const DrawContext* context, HWND window, int32_t code);
// The size code of a LOGFONT height: trunc(100 (w + h) / ((|h| - 0.99) x
// 2.5)), with |h| taken as at least 1 and the code held within 1..INT_MAX.
int32_t FontHeightToSizeCode(const DrawContext* context, HWND window, int32_t height);
// -MulDiv(points, LOGPIXELSY, 72) of the device (the screen's when none).
int32_t PointsToFontHeight(HDC dc, int32_t points);

// The font description contexts start from: the options' graph font.
// Until the options give one it is 10-point Arial; the weight is kept
// within 100..900.
void SetDefaultGraphFont(const LOGFONTW& font);
const LOGFONTW& GetDefaultGraphFont();

// A zeroed context for the device context, with a copy of the 3,001 bytes
// of the style table, the drawing size, the default graph font, line width
// 1, pen and text colour of element 21 and GDI+ graphics on the device
// context (pixel page unit). Null in context when no memory was left.
void CreateDrawContext(HWND window, DrawContext*& context, HDC dc, const uint8_t* styleTable, int32_t drawingWidth,
                       int32_t drawingHeight);
// Releases the graphics and what the context selected (each put back
// first), frees the record and clears the variable; nothing when null.
void FreeDrawContext(DrawContext*& context);

// Makes the current font of the face at the size code and rotation (tenths
// of a degree) and measures it.
void SetDrawFont(DrawContext* context, const WCHAR* faceName, int32_t sizeCode, int32_t rotation);
// SetDrawFont with the context's own face.
void RecreateDrawFont(DrawContext* context, int32_t sizeCode, int32_t rotation);
// rotation := tenths rem 3600; WMF and EMF make the font again.
void SetTextRotation(DrawContext* context, int32_t tenths);
int32_t GetTextLineHeight(const DrawContext* context);
int32_t GetAverageCharWidth(const DrawContext* context);
int32_t GetTextAscent(const DrawContext* context);

// The clip of the GDI+ graphics, replacing any earlier one.
void SetGdiplusClipRect(DrawContext* context, int32_t left, int32_t top, int32_t right, int32_t bottom);

// The begin- and end-group comments of an enhanced metafile around one
// composite element; EMF and EMF+ output only, always used in pairs.
constexpr uint32_t kGdiCommentIdentifier = 0x43494447;
void BeginGdiGroup(DrawContext* context, int32_t left, int32_t top, int32_t right, int32_t bottom);
void EndGdiGroup(DrawContext* context);
