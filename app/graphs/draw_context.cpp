/*
 * Keeps a drawing context's GDI objects, GDI+ graphics and font metrics in step with each other.
 * CreateDrawContext zeroes the record, copies the style table and puts graphics on the device
 * context, but makes no font, so the metrics stay 0 until SetDrawFont runs. SetDrawFont then
 * rebuilds font, graphics and metrics together, and FreeDrawContext undoes whatever was selected.
 * The size functions convert between graph units, size codes, points and device units. The default
 * font and the client size source are shared by all contexts.
 */
#include "app/graphs/draw_context.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "app/base/fonts.h"
#include "app/graphs/element_styles.h"
#include "platform/metafile.h"
#include "support/memory.h"

namespace {

// Null until SetGraphClientSizeSource is called; GetGraphClientSize answers false until then.
GraphClientSizeSource g_clientSizeSource = nullptr;

// The default graph font; built on first use, so the screen is asked for
// its resolution only once a context is made.
LOGFONTW g_defaultFont{};
// Set by SetDefaultGraphFont too, so a font given before the first use is not replaced by the
// built-in one.
bool g_defaultFontSet = false;

const LOGFONTW& DefaultGraphFont()
{
    if (!g_defaultFontSet) {
        BuildLogFont(10, kFaceArial, g_defaultFont);
        g_defaultFontSet = true;
    }
    return g_defaultFont;
}

// Clears the pointer first, so no device context or a failed creation leaves null, the value the
// users of the graphics in this module test for.
void MakeGraphics(DrawContext* context)
{
    context->graphics = nullptr;
    if (context->dc == nullptr) return;
    Gdiplus::GpGraphics* graphics = nullptr;
    if (GdipCreateFromHDC(context->dc, &graphics) != Gdiplus::Ok) return;
    GdipSetPageUnit(graphics, Gdiplus::UnitPixel);
    context->graphics = graphics;
}

// Writes the low byte first whatever the alignment of the target: 0x43494447 becomes 47 44 49 43.
void WriteInt32(uint8_t* at, int32_t value)
{
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(bits >> (8 * i));
}

// The comment goes to the device context, or for EMF+ to the one the
// graphics lend for the call.
void WriteGroupComment(DrawContext* context, const uint8_t* data, UINT size)
{
    if (context->outputKind == kOutputEmf) {
        GdiComment(context->dc, size, data);
        return;
    }
    if (context->graphics == nullptr) return;
    HDC lent = nullptr;
    // GDI+ refuses other calls on the graphics while the device context is lent, so each
    // successful GdipGetDC must be followed by GdipReleaseDC.
    if (GdipGetDC(context->graphics, &lent) != Gdiplus::Ok || lent == nullptr) return;
    GdiComment(lent, size, data);
    GdipReleaseDC(context->graphics, lent);
}

bool WritesGroups(const DrawContext* context)
{
    return context->outputKind == kOutputEmf || context->outputKind == kOutputEmfPlus;
}

} // namespace

int32_t DeviceUnits(double value)
{
    // NaN fails every comparison and would reach the cast below, where converting it is undefined;
    // the limits are tested before the cast for the same reason. In range, -3.7 gives -3.
    if (std::isnan(value)) return 0;
    if (value >= kDeviceCoordinateLimit) return kDeviceCoordinateLimit;
    if (value <= -kDeviceCoordinateLimit) return -kDeviceCoordinateLimit;
    return static_cast<int32_t>(value);
}

int32_t ClampDeviceUnits(int64_t value)
{
    if (value >= kDeviceCoordinateLimit) return kDeviceCoordinateLimit;
    if (value <= -kDeviceCoordinateLimit) return -kDeviceCoordinateLimit;
    return static_cast<int32_t>(value);
}

bool IsExportOutput(const DrawContext* context)
{
    const uint8_t kind = context->outputKind;
    return kind == kOutputWmf || kind == kOutputEmf || kind == kOutputEmfPlus;
}

double GetDrawScale(const DrawContext* context)
{
    // Added in 64 bits, so two large sizes cannot overflow. A drawing of 800 by 500 gives 1300 x
    // 0.9 / 1040 = 1.125.
    const int64_t sum = static_cast<int64_t>(context->drawingWidth) + context->drawingHeight;
    return static_cast<double>(sum) * 0.9 / 1040.0;
}

int32_t ScaleToDevice(const DrawContext* context, double size)
{
    // Adding 0.9 before truncation rounds nearly every fraction up: at scale 1.125, size 1 gives
    // 2.025 and so 2, and size 2 gives 3.15 and so 3.
    return std::max(1, DeviceUnits(GetDrawScale(context) * size + 0.9));
}

int32_t GetDeviceLineWidth(const DrawContext* context) { return ScaleToDevice(context, context->lineWidth); }

int32_t ScaleMarkerSize(const DrawContext* context, int32_t size)
{
    return std::max(2, DeviceUnits(GetDrawScale(context) * size));
}

void SetGraphClientSizeSource(GraphClientSizeSource source) { g_clientSizeSource = source; }

bool GetGraphClientSize(HWND window, int32_t& width, int32_t& height)
{
    if (window == nullptr || g_clientSizeSource == nullptr) return false;
    return g_clientSizeSource(window, width, height);
}

void GetDrawingSize(const DrawContext* context, HWND window, int32_t& width, int32_t& height)
{
    if (context != nullptr) {
        width = context->drawingWidth;
        height = context->drawingHeight;
        return;
    }
    // Read into locals, so the caller's values stay as they were when no size is available;
    // callers preset them for that case.
    int32_t w = 0;
    int32_t h = 0;
    if (GetGraphClientSize(window, w, h)) {
        width = w;
        height = h;
    }
}

int32_t SizeCodeToFontHeight(const DrawContext* context, HWND window, int32_t code)
{
    int32_t width = 0;
    int32_t height = 0;
    GetDrawingSize(context, window, width, height);
    const double sum = static_cast<double>(width) + height;
    // For 800 by 500 and code 4000 this is 130000 / 4000 / 2.5 + 0.99 = 13.99, so the height is
    // -13. The negative sign asks GDI for the character height rather than the cell height. With
    // no drawing size the sum is 0 and the result -6.
    const double units = 100.0 * sum / std::max(1, code) / 2.5 + 0.99;
    return -std::max(6, DeviceUnits(units));
}

int32_t FontHeightToSizeCode(const DrawContext* context, HWND window, int32_t height)
{
    int32_t width = 0;
    int32_t drawingHeight = 0;
    GetDrawingSize(context, window, width, drawingHeight);
    const double sum = static_cast<double>(width) + drawingHeight;
    // At least 1, so the divisor below never falls under 0.025. For 800 by 500, height -13 gives
    // 130000 / 30.025, code 4329, which SizeCodeToFontHeight turns back into -13.
    const double magnitude = std::max(1.0, std::fabs(static_cast<double>(height)));
    const double code = 100.0 * sum / ((magnitude - 0.99) * 2.5);
    // Written as a negation so that a NaN would also end up as 1; the upper test keeps the cast
    // within range.
    if (!(code >= 1.0)) return 1;
    if (code >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int32_t>(code);
}

int32_t PointsToFontHeight(HDC dc, int32_t points)
{
    // The screen's device context is fetched only when the caller gave none, and only that one is
    // released. At 96 dots per inch, 10 points are 13.33 and MulDiv rounds to 13, so the result is
    // -13.
    HDC screen = dc == nullptr ? GetDC(nullptr) : nullptr;
    const int dpi = GetDeviceCaps(dc != nullptr ? dc : screen, LOGPIXELSY);
    if (screen != nullptr) ReleaseDC(nullptr, screen);
    return -MulDiv(points, dpi > 0 ? dpi : 96, 72);
}

const LOGFONTW& GetDefaultGraphFont() { return DefaultGraphFont(); }

void SetDefaultGraphFont(const LOGFONTW& font)
{
    g_defaultFont = font;
    // Ends the face name within its field whatever the caller left in the last place.
    g_defaultFont.lfFaceName[LF_FACESIZE - 1] = 0;
    g_defaultFontSet = true;
}

void CreateDrawContext(HWND window, DrawContext*& context, HDC dc, const uint8_t* styleTable, int32_t drawingWidth,
                       int32_t drawingHeight)
{
    void* block = nullptr;
    context = static_cast<DrawContext*>(ALLOCATE(&block, static_cast<int32_t>(sizeof(DrawContext))));
    if (context == nullptr) return;
    std::memset(context, 0, sizeof(DrawContext));
    context->dc = dc;
    context->outputKind = kOutputScreen;
    context->colourFlag = 1;
    context->window = window;
    // Copied before GetElementColour is called with this context below. Without a table the
    // entries stay zero.
    if (styleTable != nullptr) std::memcpy(context->styleTable, styleTable, kElementStyleTableSize);
    context->drawingWidth = drawingWidth;
    context->drawingHeight = drawingHeight;
    context->fontDescription = DefaultGraphFont();
    // Clamped on the context's copy only; the shared default keeps its weight. A weight of 0
    // becomes 100.
    context->fontDescription.lfWeight = std::clamp<LONG>(context->fontDescription.lfWeight, 100, 900);
    context->lineWidth = 1.0;
    context->penColour = GetElementColour(context, 21);
    context->textColour = context->penColour;
    MakeGraphics(context);
}

// A non-null replaced object is the sign that this context selected its own. The old object goes
// back before the delete, because GDI does not delete an object properly while it is selected. The
// device context itself is left to the caller.
void FreeDrawContext(DrawContext*& context)
{
    if (context == nullptr) return;
    if (context->graphics != nullptr) GdipDeleteGraphics(context->graphics);
    context->graphics = nullptr;
    if (context->replacedBrush != nullptr) {
        SelectObject(context->dc, context->replacedBrush);
        if (context->brush != nullptr) DeleteObject(context->brush);
    }
    if (context->replacedPen != nullptr) {
        SelectObject(context->dc, context->replacedPen);
        if (context->metafilePen != nullptr) DeleteObject(context->metafilePen);
    }
    if (context->replacedFont != nullptr) {
        SelectObject(context->dc, context->replacedFont);
        if (context->font != nullptr) DeleteObject(context->font);
    }
    void* block = context;
    DEALLOCATE(&block, static_cast<int32_t>(sizeof(DrawContext)));
    context = nullptr;
}

// Replaces the selected font in a fixed order: drop the graphics, put the old font back, delete
// ours, select the new one, make the graphics again, then measure. The size code, height and angle
// are kept in the context for later calls.
void SetDrawFont(DrawContext* context, const WCHAR* faceName, int32_t sizeCode, int32_t rotation)
{
    context->fontSizeCode = sizeCode;
    context->fontDescription.lfHeight = SizeCodeToFontHeight(context, nullptr, sizeCode);
    context->fontDescription.lfEscapement = rotation;
    context->fontDescription.lfOrientation = rotation;

    // The graphics hold on to the device context's font: they are made
    // again around selecting a new one, except while they record EMF+.
    const bool remakeGraphics = context->outputKind != kOutputEmfPlus && context->graphics != nullptr;
    if (remakeGraphics) {
        GdipDeleteGraphics(context->graphics);
        context->graphics = nullptr;
    }
    if (context->replacedFont != nullptr) {
        SelectObject(context->dc, context->replacedFont);
        if (context->font != nullptr) DeleteObject(context->font);
        context->replacedFont = nullptr;
        context->font = nullptr;
    }

    // The face goes into this copy only. The context's own description keeps its face, which is
    // the one RecreateDrawFont uses.
    LOGFONTW made = context->fontDescription;
    std::memset(made.lfFaceName, 0, sizeof(made.lfFaceName));
    if (faceName != nullptr) {
        // Copies at most LF_FACESIZE - 1 units; the cleared field supplies the terminator.
        for (int i = 0; i < LF_FACESIZE - 1 && faceName[i] != 0; ++i) made.lfFaceName[i] = faceName[i];
    }
    made.lfCharSet = GetFontCharSet();
    context->font = CreateFontIndirectW(&made);
    if (context->font != nullptr && context->dc != nullptr) context->replacedFont = SelectObject(context->dc, context->font);

    if (remakeGraphics) {
        // The origin is set from the context before the graphics are made on the device context,
        // so they start from it.
        SetViewportOrgEx(context->dc, context->viewportOriginX, context->viewportOriginY, nullptr);
        MakeGraphics(context);
    }

    if (context->outputKind == kOutputWmf) {
        // A metafile being recorded has no font metrics to give: they are
        // estimated from the character height.
        const int32_t h = std::abs(context->fontDescription.lfHeight);
        // A height of 12 gives line height 16, average width 6 and ascent 12.
        context->lineHeight = h * 4 / 3;
        context->averageCharWidth = h / 2;
        context->ascent = context->lineHeight * 8 / 10;
    } else {
        TEXTMETRICW metrics{};
        if (context->dc != nullptr && GetTextMetricsW(context->dc, &metrics)) {
            context->lineHeight = metrics.tmHeight + metrics.tmExternalLeading;
            context->averageCharWidth = metrics.tmAveCharWidth;
            context->ascent = metrics.tmAscent;
        } else {
            context->lineHeight = 0;
            context->averageCharWidth = 0;
            context->ascent = 0;
        }
    }
    // A failed measurement leaves 1 rather than 0 for these two; the ascent has no such minimum.
    context->lineHeight = std::max(1, context->lineHeight);
    context->averageCharWidth = std::max(1, context->averageCharWidth);
    if (context->outputKind == kOutputSvg) {
        // One fifth larger in integer steps: 15 becomes 18, while 1 stays 1.
        context->lineHeight = context->lineHeight * 12 / 10;
        context->averageCharWidth = context->averageCharWidth * 12 / 10;
    }
}

void RecreateDrawFont(DrawContext* context, int32_t sizeCode, int32_t rotation)
{
    WCHAR face[LF_FACESIZE];
    std::memcpy(face, context->fontDescription.lfFaceName, sizeof(face));
    face[LF_FACESIZE - 1] = 0;
    SetDrawFont(context, face, sizeCode, rotation);
}

void SetTextRotation(DrawContext* context, int32_t tenths)
{
    // The remainder keeps the sign: 3600 gives 0 and -4500 gives -900. Outputs other than WMF and
    // EMF only store the angle here.
    context->rotation = tenths % 3600;
    if (context->outputKind == kOutputWmf || context->outputKind == kOutputEmf)
        RecreateDrawFont(context, context->fontSizeCode, context->rotation);
}

int32_t GetTextLineHeight(const DrawContext* context) { return context->lineHeight; }
int32_t GetAverageCharWidth(const DrawContext* context) { return context->averageCharWidth; }
int32_t GetTextAscent(const DrawContext* context) { return context->ascent; }

void SetGdiplusClipRect(DrawContext* context, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (context->graphics == nullptr) return;
    // GDI+ takes a width and height instead of two corners; the difference is formed in double so
    // that distant edges cannot overflow.
    const double width = static_cast<double>(right) - left;
    const double height = static_cast<double>(bottom) - top;
    GdipSetClipRect(context->graphics, static_cast<Gdiplus::REAL>(left), static_cast<Gdiplus::REAL>(top),
                    static_cast<Gdiplus::REAL>(width), static_cast<Gdiplus::REAL>(height), Gdiplus::CombineModeReplace);
}

void BeginGdiGroup(DrawContext* context, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (!WritesGroups(context)) return;
    // EMF+ bounds are widened by one line width, so strokes along the edge fall inside, then held
    // to the drawing. EMF bounds are written as given. The sizes are raised to 0 because
    // std::clamp needs its low limit not above its high one.
    if (context->outputKind == kOutputEmfPlus) {
        const int32_t widen = GetDeviceLineWidth(context);
        const int32_t w = std::max(0, context->drawingWidth);
        const int32_t h = std::max(0, context->drawingHeight);
        left = std::clamp(DeviceUnits(static_cast<double>(left) - widen), 0, w);
        top = std::clamp(DeviceUnits(static_cast<double>(top) - widen), 0, h);
        right = std::clamp(DeviceUnits(static_cast<double>(right) + widen), 0, w);
        bottom = std::clamp(DeviceUnits(static_cast<double>(bottom) + widen), 0, h);
    }
    // Seven 32-bit fields: identifier, record type 2 for the group's begin, four bounds, and a
    // description length of 0.
    uint8_t data[28];
    WriteInt32(data, static_cast<int32_t>(kGdiCommentIdentifier));
    WriteInt32(data + 4, 2);
    WriteInt32(data + 8, left);
    WriteInt32(data + 12, top);
    WriteInt32(data + 16, right);
    WriteInt32(data + 20, bottom);
    WriteInt32(data + 24, 0);
    WriteGroupComment(context, data, sizeof(data));
}

void EndGdiGroup(DrawContext* context)
{
    if (!WritesGroups(context)) return;
    // The end record is the identifier and type 3 only. It is skipped for the same outputs as
    // BeginGdiGroup, so the pairs stay matched.
    uint8_t data[8];
    WriteInt32(data, static_cast<int32_t>(kGdiCommentIdentifier));
    WriteInt32(data + 4, 3);
    WriteGroupComment(context, data, sizeof(data));
}
