/*
 * Draws a graph's info box, a legend or free text in a frame, and moves its settings between the
 * graph record and a LegendSpec. Drawing reads the record into a spec, finds the box's corner,
 * switches to the box font, paints frame and rows, and ends by selecting the graph's text font
 * again. The box's width, height and symbol width are taken from the drawing context, so they must
 * be set there before placing or drawing. A screen drawing leaves the box's rectangle in the view
 * state, where the separate selection drawing picks it up later. The label hash condenses a set of
 * labels into one number.
 */
#include "app/graphs/info_box.h"

#include <algorithm>
#include <cstdint>

#include "app/graphs/axis_scale.h"
#include "app/graphs/element_styles.h"
#include "app/graphs/gdiplus_output.h"
#include "app/graphs/graph_commands.h"
#include "app/graphs/graph_fonts.h"
#include "app/graphs/graph_window.h"
#include "app/graphs/lines.h"
#include "app/graphs/markers.h"
#include "app/graphs/shapes.h"
#include "app/graphs/text_drawing.h"
#include "platform/user.h"
#include "support/encodings.h"

namespace {

// The character that opens the hashed text and closes each label in it.
constexpr WCHAR kHashSeparator = 0x00DF;
// Limit in characters, separators included. Labels beyond it are cut off and don't affect the
// hash.
constexpr uint32_t kHashTextLength = 1024;

// Style entries of the box.
constexpr int32_t kBorderColourEntry = 26;
constexpr int32_t kFillColourEntry = 27;
constexpr int32_t kBorderWidthEntry = 28;
constexpr int32_t kTextColourEntry = 9;

constexpr COLORREF kSelectionGrey = RGB(128, 128, 128);
constexpr COLORREF kSelectionBlack = RGB(0, 0, 0);
constexpr int32_t kDashedStyle = 1;

// Reads one style byte. A code outside the table gives 0, which the callers take as no border, no
// fill or zero width, so computed codes need no check of their own.
uint8_t Entry(const DrawContext* context, int64_t code)
{
    if (code < 0 || code >= static_cast<int64_t>(kElementStyleTableSize)) return 0;
    return context->styleTable[code];
}

WideView EntryText(const LegendSpec& spec, int32_t i) { return WideView(spec.entries[i], kLegendEntryCapacity); }

RECT BoxRectangle(int32_t left, int32_t top, const DrawContext* context)
{
    return RECT{left, top, left + context->infoBoxWidth, top + context->infoBoxHeight};
}

// Marks the box as selected with a filled square on each corner, reaching 2 units either way from
// it. A box without a border also gets a dashed grey outline, since its edge would otherwise not
// show. Without a GDI+ graphics object nothing is drawn.
void DrawSelectionMarks(DrawContext* context, const RECT& box, bool bordered)
{
    if (context->graphics == nullptr) return;
    if (!bordered)
        DrawRectangleGdiplus(context->graphics, box.left, box.top, box.right, box.bottom, 1, kDashedStyle,
                             kSelectionGrey, kNoColour);
    const POINT corners[4] = {{box.left, box.top}, {box.right, box.top}, {box.left, box.bottom}, {box.right, box.bottom}};
    for (const POINT& c : corners)
        DrawRectangleGdiplus(context->graphics, c.x - 2, c.y - 2, c.x + 2, c.y + 2, 1, 0, kSelectionBlack,
                             kSelectionBlack);
}

} // namespace

// --- the block ----------------------------------------------------------

void ReadLegendSpec(const GraphRecord& graph, LegendSpec& spec)
{
    // Field for field the counterpart of WriteLegendSpec. A field added to one must be added to
    // the other at the same offset and with the same accessor type, or a read followed by a write
    // loses or alters it.
    spec.hash = GetRecordUInt32(graph, kLegendHashOffset);
    spec.count = GetRecordInt32(graph, kLegendCountOffset);
    spec.xFraction = GetRecordDouble(graph, kLegendXFractionOffset);
    spec.yFraction = GetRecordDouble(graph, kLegendYFractionOffset);
    spec.widthEntry = GetRecordInt32(graph, kLegendWidthEntryOffset);
    spec.placement = GetRecordByte(graph, kLegendPlacementOffset);
    spec.anchor = GetRecordByte(graph, kLegendAnchorOffset);
    for (uint32_t i = 0; i < kLegendEntrySlots; ++i)
        GetRecordText(graph, kLegendEntriesOffset + kLegendEntryBytes * i, kLegendEntryCapacity,
                      WideSpan(spec.entries[i]));
    GetRecordText(graph, kLegendFreeTextOffset, kLegendFreeTextCapacity, WideSpan(spec.freeText));
    GetRecordFont(graph, kLegendFontOffset, spec.font);
    spec.fontSize = GetRecordUInt32(graph, kLegendTextSizeOffset);
    spec.present = GetRecordByte(graph, kLegendPresentOffset);
    spec.hidden = GetRecordByte(graph, kLegendHiddenOffset);
    spec.textMode = GetRecordByte(graph, kLegendTextModeOffset);
    spec.reversed = GetRecordByte(graph, kLegendReversedOffset);
    spec.initialised = GetRecordByte(graph, kLegendInitialisedOffset);
    spec.selected = GetRecordByte(graph, kLegendSelectedOffset);
    spec.symbolKind = GetRecordByte(graph, kLegendSymbolKindOffset);
}

void WriteLegendSpec(GraphRecord& graph, const LegendSpec& spec)
{
    SetRecordUInt32(graph, kLegendHashOffset, spec.hash);
    SetRecordInt32(graph, kLegendCountOffset, spec.count);
    SetRecordDouble(graph, kLegendXFractionOffset, spec.xFraction);
    SetRecordDouble(graph, kLegendYFractionOffset, spec.yFraction);
    SetRecordInt32(graph, kLegendWidthEntryOffset, spec.widthEntry);
    SetRecordByte(graph, kLegendPlacementOffset, spec.placement);
    SetRecordByte(graph, kLegendAnchorOffset, spec.anchor);
    for (uint32_t i = 0; i < kLegendEntrySlots; ++i)
        SetRecordText(graph, kLegendEntriesOffset + kLegendEntryBytes * i, kLegendEntryCapacity,
                      WideView(spec.entries[i], kLegendEntryCapacity));
    SetRecordText(graph, kLegendFreeTextOffset, kLegendFreeTextCapacity,
                  WideView(spec.freeText, kLegendFreeTextCapacity));
    SetRecordFont(graph, kLegendFontOffset, spec.font);
    SetRecordUInt32(graph, kLegendTextSizeOffset, spec.fontSize);
    SetRecordByte(graph, kLegendPresentOffset, spec.present);
    SetRecordByte(graph, kLegendHiddenOffset, spec.hidden);
    SetRecordByte(graph, kLegendTextModeOffset, spec.textMode);
    SetRecordByte(graph, kLegendReversedOffset, spec.reversed);
    SetRecordByte(graph, kLegendInitialisedOffset, spec.initialised);
    SetRecordByte(graph, kLegendSelectedOffset, spec.selected);
    SetRecordByte(graph, kLegendSymbolKindOffset, spec.symbolKind);
}

// --- fonts ----------------------------------------------------------------

void SelectInfoBoxFont(DrawContext* context, const GraphRecord& graph)
{
    LOGFONTW font{};
    int32_t size = 0;
    GetInfoBoxFont(graph, font, size);
    // SetDrawFont gets just the face name and size, so the rest of the font's attributes reach the
    // context through fontDescription.
    context->fontDescription = font;
    SetDrawFont(context, font.lfFaceName, size, 0);
}

// Puts the graph's own text font back after the box has used its font, so that later drawing
// doesn't inherit the box's face and size.
void SelectGraphTextFont(DrawContext* context, const GraphRecord& graph)
{
    LOGFONTW font{};
    GetRecordFont(graph, kGraphFontOffset, font);
    context->fontDescription = font;
    SetDrawFont(context, font.lfFaceName, GetRecordInt32(graph, kTextSizeOffset), 0);
}

// --- the label hash ---------------------------------------------------------

void HashLegendLabels(int32_t count, const InfoBoxLabel* labels, uint32_t& hash)
{
    // Builds one string with a separator before, between and after the labels: "A" and "B" give
    // five characters, while a single "AB" gives four, so moving a label boundary changes the
    // hashed text. Labels are read from index 1 to count; slot 0 is left out. With null labels or
    // a count of 0 the lone opening separator is hashed.
    WCHAR text[kHashTextLength];
    uint32_t length = 0;
    text[length++] = kHashSeparator;
    for (int32_t i = 1; labels != nullptr && i <= count && length < kHashTextLength; ++i) {
        for (uint32_t k = 0; k + 1 < kInfoBoxLabelCapacity && labels[i][k] != 0 && length < kHashTextLength; ++k)
            text[length++] = labels[i][k];
        if (length < kHashTextLength) text[length++] = kHashSeparator;
    }
    hash = RSHash(text, static_cast<INT>(length));
}

// --- placement and drawing ----------------------------------------------

void PlaceGraphInfoBox(DrawContext* context, const GraphRecord& graph, int32_t& x, int32_t& y)
{
    // The arithmetic is done in 64 bits so that sums of large device coordinates can't overflow;
    // the result is narrowed at the end.
    const int64_t a = context->clipLeft, b = context->clipRight;
    const int64_t t = context->clipTop, u = context->clipBottom;
    const int64_t w = context->infoBoxWidth, h = context->infoBoxHeight;
    const int64_t lineHeight = GetTextLineHeight(context);
    const int64_t margin = 3 * static_cast<int64_t>(GetAverageCharWidth(context));
    const double fx = GetRecordDouble(graph, kLegendXFractionOffset);
    const double fy = GetRecordDouble(graph, kLegendYFractionOffset);
    const uint8_t anchor = GetRecordByte(graph, kLegendAnchorOffset);

    int64_t left;
    // A missing fraction centres the box between the clip edges: edges 100 and 500 with a width of
    // 80 give 100 + (400 - 80) / 2 = 260.
    if (fx == kGraphMissingValue) {
        left = a + (b - a - w) / 2;
    } else {
        const int64_t shift = DeviceUnits(fx * static_cast<double>(b - a));
        // The fraction is measured from the anchor's side, and a right anchor places the box's
        // right edge. With clip edges 100 and 500 and width 80, fraction 0.25 from the left gives
        // 200, and -0.1 from the right gives 500 - 40 - 80 = 380.
        left = anchor == kAnchorTopLeft || anchor == kAnchorBottomLeft ? a + shift : b + shift - w;
        // Keeps a freely placed box a margin away from the drawing's far edge. The centred
        // position above and the fixed placements below don't pass through this limit.
        left = std::min(left, context->drawingWidth - w - margin);
    }
    int64_t top;
    if (fy == kGraphMissingValue) {
        top = t + (u - t - h) / 2;
    } else {
        const int64_t shift = DeviceUnits(fy * static_cast<double>(u - t));
        top = anchor == kAnchorTopLeft || anchor == kAnchorTopRight ? t + shift : u + shift - h;
        top = std::min(top, context->drawingHeight - h - margin);
    }

    const bool rightToLeft = IsAxisRightToLeft();
    // A fixed placement replaces one coordinate and keeps the other from the fractions: right and
    // left set the horizontal one, top and bottom the vertical one. In a right-to-left layout,
    // right and left change sides.
    switch (GetRecordByte(graph, kLegendPlacementOffset)) {
    case kInfoBoxRight: left = rightToLeft ? a - w - margin : context->frameRightEdge + margin; break;
    case kInfoBoxLeft:
        left = rightToLeft ? context->frameLeftExtent + lineHeight + margin : context->frameLeftExtent - w - margin;
        break;
    case kInfoBoxTop: top = margin / 2; break;
    case kInfoBoxBottom: top = context->frameBottomExtent + lineHeight / 2; break;
    default: break;
    }
    // Comes last so that it covers every branch: a box too large for its place starts at 0 and
    // runs over the far edge instead of the near one.
    x = ClampDeviceUnits(std::max<int64_t>(left, 0));
    y = ClampDeviceUnits(std::max<int64_t>(top, 0));
}

// Fetches line index, counted from 0, by scanning the text from its start on each call. Lines end
// at a carriage return, and a line feed right after it is skipped. For "A\r\nB\r\n", index 0 gives
// A, 1 gives B and 2 gives false. An empty line in the middle returns true with empty text, so a
// caller must stop on the result and not on an empty line.
bool GetInfoBoxTextLine(const LegendSpec& spec, int32_t index, WideSpan line)
{
    line.terminate(0);
    const WideView text(spec.freeText, kLegendFreeTextCapacity);
    const uint32_t length = text.length();
    uint32_t at = 0;
    for (int32_t i = 0; i < index; ++i) {
        while (at < length && text.at(at) != u'\r') ++at;
        if (at >= length) return false;
        ++at;
    }
    if (at < length && text.at(at) == u'\n') ++at;
    uint32_t end = at;
    while (end < length && text.at(end) != u'\r') ++end;
    // An empty last line, after a closing carriage return, is no line.
    if (end >= length && end == at) return false;
    // A line longer than kInfoBoxTextLineLength is cut, and its remainder is not carried over to
    // the next index.
    uint32_t n = 0;
    for (uint32_t k = at; k < end && n < kInfoBoxTextLineLength; ++k) line.put(n++, text.at(k));
    line.terminate(n);
    return true;
}

void DrawGraphInfoBox(DrawContext* context, GraphRecord& graph, GraphViewState* view)
{
    LegendSpec spec;
    ReadLegendSpec(graph, spec);
    // Leaves before the font or the hit rectangle is touched, so an absent or hidden box keeps
    // whatever rectangle the view already held.
    if (spec.present == 0 || spec.hidden != 0) return;
    const bool ownLineStyles = context->window != nullptr &&
                               SendMessageW(context->window, kGraphTypeMessage, 0, 0) == kInfoBoxOwnLineStylesGraphType;
    int32_t left = 0;
    int32_t top = 0;
    // Must run before the box font is selected: the margins are measured in the font current at
    // this point, and the rows below in the box font.
    PlaceGraphInfoBox(context, graph, left, top);
    SelectInfoBoxFont(context, graph);
    const int32_t lh = GetTextLineHeight(context);
    const int32_t aw = GetAverageCharWidth(context);
    const int32_t s = context->infoBoxSymbolWidth;
    const RECT box = BoxRectangle(left, top, context);

    SetElementPen(context, 0, kBorderWidthEntry);
    const bool bordered = Entry(context, kBorderColourEntry) != 0;
    // A colour entry of 0 means not painted, and -1 tells DrawRectangle so.
    const int32_t fill = Entry(context, kFillColourEntry) != 0 ? kFillColourEntry : -1;
    DrawRectangle(context, box.left, box.top, box.right, box.bottom, fill, bordered ? kBorderColourEntry : -1);
    // Printed or exported coordinates would not match mouse positions, so the rectangle is
    // recorded for screen output alone.
    if (context->outputKind == kOutputScreen && view != nullptr) view->hitRectangles[kHitInfoBox] = box;

    int32_t y = top + lh / 4 + lh;
    const int32_t x = left + aw;
    // Slot 0 holds the box's title. Without one, the first row moves up into its place.
    if (EntryText(spec, 0).length() > 0) {
        DrawTextAt(context, kTextAlignLeft, x - aw / 3, y, EntryText(spec, 0), kTextColourEntry);
        y += lh;
    }
    if (spec.textMode != 0) {
        FixedString<kInfoBoxTextLineLength + 1> line;
        for (int32_t i = 0; GetInfoBoxTextLine(spec, i, line); ++i) {
            DrawTextAt(context, kTextAlignLeft, x, y, line, kTextColourEntry);
            y += lh;
        }
    } else {
        // The count comes from the record: a negative one draws no rows, and one that is too large
        // stops at the maximum.
        const int32_t n = std::clamp(spec.count, 0, kLegendMaximumEntries);
        const double extent = GetMarkerExtent(context);
        const int32_t halfExtent = DeviceUnits(extent / 2);
        for (int32_t i = 1; i <= n; ++i) {
            // Reversal changes the order of rows but not their look, because the style codes
            // follow j. With n = 3 the rows show entries 3, 2, 1, each in its own colours.
            const int32_t j = spec.reversed != 0 ? n - i + 1 : i;
            // An empty entry takes up no row, yet later entries keep their numbers and therefore
            // their styles.
            if (EntryText(spec, j).length() == 0) continue;
            DrawTextAt(context, kTextAlignLeft, left + aw + s + aw, y, EntryText(spec, j), kTextColourEntry);
            const int32_t ym = y - lh / 2;
            const int32_t x0 = left + aw + 1;
            const int32_t ownWidth = ownLineStyles ? 222 : 299 + j;
            // Widths are stored in half units, so an entry of 3 gives 1.5. A nonzero widthEntry
            // applies one width to every row; otherwise entry 1 reads code 300, or the shared 222
            // for the graph type with its own line styles.
            const double lineWidth = Entry(context, spec.widthEntry != 0 ? spec.widthEntry : ownWidth) / 2.0;
            const int32_t lineColour = ownLineStyles ? -(211 + j) : 699 + j;
            auto setLinePen = [&] {
                if (ownLineStyles)
                    SetPenStyleWidth(context, Entry(context, 214 + j), lineWidth);
                else
                    SetCycledStylePen(context, 899 + j, lineWidth);
            };
            switch (spec.symbolKind) {
            case kInfoBoxLine:
                setLinePen();
                DrawLine(context, x0, ym, left + 5 * aw, ym, lineColour);
                break;
            case kInfoBoxBar:
                // With a line height of 16 the swatch is 12 wide and runs from y - 3 up to y - 14.
                // Patterns count from 0, hence j - 1.
                DrawPatternRectangle(context, x0, y - lh / 4 + 1, x0 + 3 * lh / 4, y - 3 * lh / 4 - 2, j - 1);
                break;
            case kInfoBoxMarker: DrawMarker(context, x0 + halfExtent, ym, 499 + j, 599 + j); break;
            case kInfoBoxCategoryMarker: DrawMarker(context, x0 + halfExtent, ym, 1799 + j, 1899 + j); break;
            case kInfoBoxLineWithMarkers:
            case kInfoBoxLineWithCategoryMarkers: {
                const bool category = spec.symbolKind == kInfoBoxLineWithCategoryMarkers;
                const int32_t symbol = category ? 1799 + j : 499 + j;
                const int32_t colour = category ? 1899 + j : 599 + j;
                // A line in the background colour would leave a gap between
                // two markers: the sample is the one marker instead.
                if (!category && !ElementDiffersFromBackground(context, lineColour)) {
                    DrawMarker(context, x0 + halfExtent, ym, symbol, colour);
                    break;
                }
                setLinePen();
                // Both ends are moved in by half a marker, so the end markers stay within the
                // sample's width and clear of the label.
                const int32_t x1 = x0 + halfExtent;
                const int32_t x2 = left + 7 * aw - halfExtent;
                DrawLine(context, x1, ym, x2, ym, lineColour);
                DrawMarker(context, x1, ym, symbol, colour);
                DrawMarker(context, x2, ym, symbol, colour);
                break;
            }
            case kInfoBoxSeriesLine:
            case kInfoBoxSeriesLineWithMarker:
                SetSeriesPen(context, 1, 2499 + j, 2399 + j);
                DrawLineEx(context, x0, ym, left + 5 * aw, ym, 2099 + j, true);
                if (spec.symbolKind == kInfoBoxSeriesLineWithMarker)
                    DrawMarker(context, left + 3 * aw + 1, ym, 499 + j, 599 + j);
                break;
            default: break;
            }
            y += lh;
        }
    }
    if (spec.selected != 0) DrawSelectionMarks(context, box, bordered);
    SelectGraphTextFont(context, graph);
}

// Draws the marks without repainting the box, at the place recorded by the last screen drawing.
// The rectangle must therefore still belong to the current layout.
void DrawInfoBoxSelection(DrawContext* context, const GraphViewState* view, const GraphRecord& graph)
{
    if (view == nullptr) return;
    const RECT& box = view->hitRectangles[kHitInfoBox];
    // An emptied hit rectangle has its low and high edges crossed, which means no box was drawn.
    if (box.left > box.right || box.top > box.bottom) return;
    DrawSelectionMarks(context, box, GraphStyleTable(graph)[kBorderColourEntry] != 0);
}
