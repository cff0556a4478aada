/*
 * Turns codes into a graph's style table into colours, pens and brushes for a draw context. Colour
 * lookups only read the context; the pen setters look up style and width and end in SetPen, which
 * records them there. For WMF or EMF output SetPen also selects a real GDI pen in the colour held
 * in penColour, so that colour must be set first. Pens and brushes made here stay selected until
 * the next selection replaces them.
 */
#include "app/graphs/element_styles.h"

#include <algorithm>
#include <cstdlib>

#include "app/graphs/colour_schemes.h"

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0;
constexpr int32_t kLastEntry = static_cast<int32_t>(kElementStyleTableSize) - 1;

// An entry of the table; a code outside it reads as 0.
uint8_t Entry(const DrawContext* context, int64_t code)
{
    if (code < 0 || code > kLastEntry) return 0;
    return context->styleTable[code];
}

// The remainder of a per-series code in its block, for codes of any sign.
int32_t InBlock(int32_t base, int32_t code, int32_t period)
{
    // The 64-bit difference cannot overflow. 1105 in the block at 900 gives 905, but the remainder
    // keeps its sign, so a code below the base stays below it.
    return base + static_cast<int32_t>((static_cast<int64_t>(code) - base) % period);
}

bool IsMetafileOutput(const DrawContext* context)
{
    return context->outputKind == kOutputWmf || context->outputKind == kOutputEmf;
}

} // namespace

bool ElementDiffersFromBackground(const DrawContext* context, int32_t code)
{
    // Bit 0x02 of entry 1 decides which entry counts as the background.
    const int32_t background = (Entry(context, 1) & 0x02) != 0 ? 7 : 21;
    return Entry(context, std::llabs(static_cast<int64_t>(code))) != Entry(context, background);
}

COLORREF GetElementColour(const DrawContext* context, int32_t code)
{
    if (code == 19) return kWhite;
    if (code == 18) return kBlack;
    COLORREF colour;
    // Zero and negative codes name a palette colour directly: -5 is palette colour 5. Widening
    // before the negation keeps the lowest int32_t from overflowing.
    if (code <= 0) {
        colour = GetPaletteColour(static_cast<int32_t>(std::min<int64_t>(-static_cast<int64_t>(code), INT32_MAX)));
    } else if (code > kLastEntry) {
        return kBlack;
    } else if (code == 26 || code == 27) {
        // These two entries hold the palette index plus one; a stored 0 wraps to 255.
        colour = GetPaletteColour(static_cast<uint8_t>(Entry(context, code) - 1));
    } else {
        colour = GetPaletteColour(Entry(context, code));
    }
    // Without the colour flag the result is only black or white: white stays white, and an entry
    // equal to the background's turns white too.
    if (context->colourFlag == 1) return colour;
    if ((colour & 0xFFFFFF) == kWhite) return kWhite;
    if (ElementDiffersFromBackground(context, code) && code != 21 && code != 43) return kBlack;
    return kWhite;
}

COLORREF GetElementColourOrNone(const DrawContext* context, int32_t code)
{
    // Here -1 means no colour, so palette colour 1 cannot be asked for this way.
    if (code == -1) return static_cast<COLORREF>(-1);
    return GetElementColour(context, code);
}

bool WrapSeriesCode(int32_t& code, int32_t base, int32_t limit)
{
    // The unsigned comparison also sends negative codes on to be wrapped.
    if (static_cast<uint32_t>(code) < static_cast<uint32_t>(limit)) return false;
    const int64_t offset = static_cast<int64_t>(code) - base;
    // Each further hundred shifts by one, so series 100 apart differ: with base 300, 400 becomes
    // 301 and 405 becomes 306. The second remainder brings negative offsets into 0 to 99.
    code = base + static_cast<int32_t>(((offset + offset / 100) % 100 + 100) % 100);
    return true;
}

void SelectMetafilePen(DrawContext* context, int32_t style, double width, COLORREF colour)
{
    if (!IsMetafileOutput(context)) return;
    // GDI draws dashed and dotted CreatePen styles only at width 1, so just the solid style is
    // scaled.
    const int32_t deviceWidth = style == 0 ? std::max(1, DeviceUnits(GetDrawScale(context) * width + 0.9)) : 1;
    if (context->replacedPen != nullptr) {
        // A pen must be out of the device context before it is deleted. A non-null replacedPen
        // marks that one of ours is selected; if creation fails it stays null.
        SelectObject(context->dc, context->replacedPen);
        if (context->metafilePen != nullptr) DeleteObject(context->metafilePen);
        context->replacedPen = nullptr;
    }
    context->metafilePen = CreatePen(std::clamp(style, 0, 4), deviceWidth, colour);
    if (context->metafilePen != nullptr) context->replacedPen = SelectObject(context->dc, context->metafilePen);
}

void SelectMetafileBrush(DrawContext* context, int32_t brushStyle, COLORREF colour)
{
    if (!IsMetafileOutput(context)) return;
    if (context->replacedBrush != nullptr) {
        SelectObject(context->dc, context->replacedBrush);
        if (context->brush != nullptr) DeleteObject(context->brush);
        context->replacedBrush = nullptr;
    }
    LOGBRUSH description{};
    description.lbStyle = brushStyle == 1 ? BS_HOLLOW : BS_SOLID;
    description.lbColor = colour;
    context->brush = CreateBrushIndirect(&description);
    if (context->brush != nullptr) context->replacedBrush = SelectObject(context->dc, context->brush);
}

void SetPen(DrawContext* context, int32_t style, double width)
{
    style %= 5;
    context->penStyle = style;
    if (IsMetafileOutput(context) && style > 0)
        context->lineWidth = 1.0;
    else
        context->lineWidth = width;
    SelectMetafilePen(context, context->penStyle, context->lineWidth, context->penColour);
}

void SetPenStyleWidth(DrawContext* context, int32_t style, double width) { SetPen(context, style, width); }

void SetElementPen(DrawContext* context, int32_t styleCode, int32_t widthCode)
{
    const int32_t style = styleCode == 0 ? 0 : Entry(context, styleCode);
    // Widths count half units: codes 0 to 9 are the width itself, so 3 gives 1.5; others are
    // looked up in the table.
    const int32_t halfUnits = widthCode >= 0 && widthCode <= 9 ? widthCode : Entry(context, widthCode);
    SetPen(context, style, halfUnits / 2.0);
}

void SetSeriesPen(DrawContext* context, int32_t seriesKind, int32_t styleCode, int32_t widthCode)
{
    int32_t style = 0;
    int32_t widthUsed = widthCode;
    switch (seriesKind) {
    case 1:
        style = Entry(context, InBlock(2500, styleCode, 100));
        break;
    case 2:
        style = Entry(context, styleCode);
        break;
    case 3:
        style = Entry(context, InBlock(900, styleCode, 100));
        widthUsed = InBlock(300, widthCode, 100);
        break;
    default:
        break;
    }
    // Keeps the width code after wrapping, as long as no element has been hit.
    if (context->hitElement == 0) context->hitSeries = widthUsed;
    SetPen(context, style, Entry(context, widthUsed) / 2.0);
}

void SetCycledStylePen(DrawContext* context, int32_t styleCode, double width)
{
    // Cycles through the first eight entries of the block at 900: 910 reads entry 902.
    SetPen(context, Entry(context, InBlock(900, styleCode, 8)), width);
}
