/*
 * Turns a point in a graph window, or a given element code, into a menu or a format dialog and
 * carries out the choice on the window's GraphRecord. The hit tests yield a code,
 * DescribeGraphElement turns it into an ElementRequest, the dialog edits that request, and
 * ApplyElementRequest writes it back. The request carries its own copy of the style table, so the
 * record stays untouched until the dialog is confirmed. ShowElementMenu pushes a whole-record
 * snapshot before a command runs, and the command's outcome decides whether it stays. Where no
 * element is found, ShowGraphContextMenu falls back to the general menu.
 */
#include "app/graphs/graph_menus.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/base/ui_strings.h"
#include "app/base/messages.h"
#include "app/graphs/graph_commands.h"
#include "app/graphs/graph_mouse.h"
#include "app/graphs/graph_object_drawing.h"
#include "app/graphs/graph_objects.h"
#include "app/graphs/graph_objects_stream.h"
#include "app/graphs/graph_render.h"
#include "app/graphs/graph_undo.h"
#include "app/graphs/info_box_edit.h"
#include "app/graphs/object_sheet.h"
#include "app/graphs/reference_lines.h"
#include "lang/graphs_ids.h"
#include "platform/menu.h"
#include "platform/user.h"
#include "support/memory.h"

namespace {

// The general menu's items that every graph window has.
constexpr int kFixedGeneralItems = 12;
constexpr int32_t kKeyboardX = -1;
// Client point stored as the context point when the menu did not come from the pointer; a right
// click that ends in the general menu replaces it.
constexpr POINT kKeyboardContextPoint{10, 20};

constexpr int32_t kBarChartGraphType = 60;
constexpr int32_t kFunctionGraphType = 50;
constexpr int32_t kRocCurveGraphType = 140;
constexpr int32_t kRocComparisonGraphType = 160;
constexpr int32_t kDataComparisonGraphType = 170;
constexpr int32_t kYoudenGraphType = 260;

// These six are enabled or greyed together. The two reference line commands are left out because
// they also depend on the scale of their axis.
constexpr uint32_t kInsertionCommands[] = {kCmdInsertTextBox,   kCmdInsertLine,    kCmdInsertEllipse,
                                           kCmdInsertRectangle, kCmdInsertBracket, kCmdInsertRangeBar};

// Element kinds of the element dialog's pages.
enum ElementKind : uint8_t {
    kKindText = 1,
    kKindLine = 2,
    kKindOutline = 3,
    kKindBars = 4,
    kKindArea = 5,
    kKindPlotArea = 6,
    kKindColour = 7,
    kKindMarkers = 8,
    kKindLabel = 9,
};

// Style entries the element table reads and writes.
constexpr int32_t kFrameFlagsEntry = 1;
constexpr int32_t kMarkerOptionEntry = 280;
constexpr int32_t kLineOptionEntry = 281;
// The shared entries receive a copy of one series' marker or line when the request's option is on.
// Symbol and fill do not follow the marker entry in numeric order (283, then 284 and 282), so use
// the names and not offsets.
constexpr int32_t kSharedMarkerEntry = 283;
constexpr int32_t kSharedMarkerSymbolEntry = 284;
constexpr int32_t kSharedMarkerFillEntry = 282;
constexpr int32_t kSharedLineEntry = 287;
constexpr int32_t kSharedLineStyleEntry = 288;
constexpr int32_t kSharedLineWidthEntry = 289;
// The one option state that copies a series' style to the shared entries. Other states above 0 are
// only stored.
constexpr int32_t kOptionOn = 1;

const GraphWindowServices& Services() { return GetGraphWindowServices(); }

void LoadText(uint32_t id, WideSpan text) { LoadUiString(id, text); }

// Taking the array by reference fixes its size at compile time, so a field of another capacity is
// rejected instead of being overrun.
void SetText(WCHAR (&field)[kElementTextCapacity], uint32_t id) { LoadText(id, WideSpan(field)); }

// Both ends count, so a block of a hundred codes is written as 600 to 699 and the next one starts
// at 700.
bool InRange(int32_t c, int32_t low, int32_t high) { return c >= low && c <= high; }

// "%s" of the pattern replaced by the element's name as it reads inside a
// sentence: "Markers" becomes "markers", "Y axis" stays.
std::u16string WithName(uint32_t patternId, WideView name)
{
    WCHAR pattern[kElementTextCapacity] = {};
    LoadText(patternId, WideSpan(pattern));
    std::u16string out(pattern);
    std::u16string inner(name.view());
    // The second character decides: a space, as in "Y axis", or a second capital leaves the name
    // alone. Just A to Z is lowered, so a name that starts with any other letter keeps its case.
    if (inner.size() > 1 && inner[0] >= u'A' && inner[0] <= u'Z' && inner[1] >= u'a' && inner[1] <= u'z')
        inner[0] = static_cast<char16_t>(inner[0] - u'A' + u'a');
    // A plain text replacement, not a printf call, so other percent signs in the pattern or the
    // name do no harm. The first "%s" alone is replaced; a pattern without one comes back without
    // the name.
    const size_t at = out.find(u"%s");
    if (at != std::u16string::npos) out.replace(at, 2, inner);
    return out;
}

void CopyText(WideView from, WideSpan to)
{
    uint32_t n = 0;
    // Stops one short of the capacity to leave room for the terminator: with a capacity of 4,
    // "Hello" becomes "Hel" and the terminator goes to position 3.
    for (; n < from.length() && n + 1 < to.capacity(); ++n) to.put(n, from.at(n));
    to.terminate(n);
}

// The codes of a line element: its style and width entries.
void LineCodes(ElementRequest& r, int32_t style, int32_t width)
{
    r.lineStyle = style;
    r.lineWidth = width;
}

void MarkerCodes(ElementRequest& r, int32_t symbol, int32_t fill)
{
    r.markerSymbol = symbol;
    r.fillColour = fill;
}

// Fills what the rows of the element table have in common. Other fields keep what
// InitElementRequest gave them, so a row sets just those that differ.
void Row(ElementRequest& r, uint32_t caption, uint8_t kind, int32_t help)
{
    SetText(r.caption, caption);
    r.elementKind = kind;
    r.helpId = help;
}

bool YReversed(const GraphRecord& graph) { return GetRecordByte(graph, kYAxisReversedOffset) != 0; }

// The reference line's value as its dialog shows it: on a reversed Y axis
// the labels count down from the axis end.
double ShownLineValue(const GraphRecord& graph, double value)
{
    // The line in question is the current reference line, not a parameter. With an axis end of
    // 100, a stored 30 is shown as 70, and ApplyElementRequest subtracts from 100 again to get 30.
    // The missing value skips the subtraction, which could turn it into an ordinary number.
    const CurrentReferenceLine line = GetCurrentReferenceLine();
    if (line.axis == ReferenceAxis::Y && YReversed(graph) && value != kGraphMissingValue)
        return GetRecordDouble(graph, kYEndOffset) - value;
    return value;
}

// Tracks the popup at the screen point and answers the chosen command (0
// for none).
uint32_t TrackForCommand(HMENU menu, HWND window, int32_t x, int32_t y)
{
    // TPM_RETURNCMD hands the choice back as the return value instead of sending WM_COMMAND, so
    // ShowElementMenu can run it while the request and the found element still exist.
    return static_cast<uint32_t>(TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, x, y, 0,
                                                window, nullptr));
}

// What was found under the pointer before the element table is asked.
struct FoundElement {
    int32_t code = 0;
    // Both are filled by the hit tests of ShowElementMenu: the object's id is what Delete and
    // Format look up, and the rectangle goes to DeleteReferenceLine. They stay empty when the
    // caller gives an element code.
    GraphObjectHit object{};
    RECT lineRectangle{};
    uint8_t objectKind = 0;
};

// The object's caption and second action (delete) by its kind.
void DescribeObject(uint8_t kind, ElementRequest& request, WideSpan second)
{
    // The starting values serve text boxes and any kind the switch does not list.
    uint32_t caption = IDS_ELEMENT_TEXT_BOX, remove = IDS_ELEMENT_DELETE_TEXT_BOX;
    switch (kind) {
    case kObjectLine: caption = IDS_ELEMENT_LINE_OBJECT; remove = IDS_ELEMENT_DELETE_LINE_OBJECT; break;
    case kObjectEllipse: caption = IDS_ELEMENT_ELLIPSE; remove = IDS_ELEMENT_DELETE_ELLIPSE; break;
    case kObjectRectangle: caption = IDS_ELEMENT_RECTANGLE; remove = IDS_ELEMENT_DELETE_RECTANGLE; break;
    case kObjectBracket: caption = IDS_ELEMENT_BRACKET; remove = IDS_ELEMENT_DELETE_BRACKET; break;
    case kObjectRangeBar: caption = IDS_ELEMENT_RANGE_BAR; remove = 0; break;
    default: break;
    }
    SetText(request.caption, caption);
    // A remove id of 0, as for the range bar, means there is no ready text: the caption is put
    // into the general delete pattern. That is why the caption has to be loaded first.
    if (remove != 0) {
        LoadText(remove, second);
    } else {
        const std::u16string text = WithName(IDS_ELEMENT_DELETE_NAMED, WideView(request.caption));
        CopyText(WideView(std::u16string_view(text)), second);
    }
}

// What a command of the element menu did with the whole-record snapshot
// pushed before it.
enum class CommandOutcome : uint8_t {
    // The record changed: the snapshot is its undo step.
    Changed,
    // Nothing changed: the snapshot goes.
    Unchanged,
    // The command dropped the snapshot and keeps undo steps of its own.
    OwnSteps,
};

// Expects the whole-record snapshot to be on the undo stack already. Branches that hand over to
// code with undo steps of its own drop it before the call, so that it does not lie beneath the new
// step as an extra undo. ShowElementMenu marks the graph changed for Changed alone, so an OwnSteps
// branch has to see to the change flag and the repainting itself where they are needed.
CommandOutcome RunElementCommand(HWND window, GraphWindowState* state, uint32_t command, const FoundElement& found,
                       ElementRequest& request)
{
    GraphRecord& graph = *state->graph;
    const int32_t code = found.code;
    switch (command) {
    case kElementCopyObjects:
        CopyGraphObjects(window, graph, state->view);
        return CommandOutcome::Unchanged;
    case kElementToFront:
    case kElementToBack:
        // The order change keeps an object snapshot of its own.
        DropGraphUndoSnapshot(state->undo);
        ChangeGraphObjectOrder(window, command == kElementToBack);
        state->changedSinceStored = 1;
        // UpdateWindow paints at once, so the cache has to go before it; otherwise that paint
        // could still use a rendering with the old order.
        DiscardGraphCache(state);
        InvalidateRect(window, nullptr, FALSE);
        UpdateWindow(window);
        return CommandOutcome::OwnSteps;
    case kElementSecondAction:
        if (code == kInfoBoxElement) {
            // The info box is hidden by a byte of the record, not removed, so restoring the record
            // snapshot brings it back.
            SetRecordByte(graph, kLegendHiddenOffset, 1);
            return CommandOutcome::Changed;
        }
        if (code == kGraphObjectElement) {
            DropGraphUndoSnapshot(state->undo);
            if (DeleteGraphObject(window, state->undo, found.object.id)) {
                state->changedSinceStored = 1;
                InvalidateRect(window, nullptr, FALSE);
                UpdateWindow(window);
            }
            return CommandOutcome::OwnSteps;
        }
        if (code == kReferenceLineElement)
            return DeleteReferenceLine(window, nullptr, graph, state->view, found.lineRectangle)
                       ? CommandOutcome::Changed
                       : CommandOutcome::Unchanged;
        if (code == kGridLinesElement) {
            uint8_t* table = GraphStyleTable(graph);
            // The exclusive or flips the grid line bit and keeps the entry's other bits.
            // DescribeGraphElement chose "show" or "hide" from the same bit, so the item's text
            // and its effect agree.
            table[kFrameFlagsEntry] = static_cast<uint8_t>(table[kFrameFlagsEntry] ^ kFrameGridLinesBit);
            return CommandOutcome::Changed;
        }
        return CommandOutcome::Unchanged;
    case kElementFormat:
        if (code == kInfoBoxElement) {
            // The sheet's command keeps its own step.
            DropGraphUndoSnapshot(state->undo);
            RunGraphCommand(window, state, kCmdInfoBoxSheet);
            return CommandOutcome::OwnSteps;
        }
        if (code == kGraphObjectElement) {
            DropGraphUndoSnapshot(state->undo);
            // The hit holds an id, not a pointer, so the object is looked up again here; if it is
            // no longer found, no sheet opens and the graph is not marked as changed.
            GraphObject* object = FindGraphObject(window, found.object.id);
            if (object && OpenGraphObjectFormatSheet(window, state->undo, graph, state->view, object))
                MarkGraphChanged(window, state);
            return CommandOutcome::OwnSteps;
        }
        if (!ShowElementPropertiesDialog(window, &request)) return CommandOutcome::Unchanged;
        ApplyElementRequest(code, request, *state);
        return CommandOutcome::Changed;
    default: return CommandOutcome::Unchanged;
    }
}

} // namespace

GraphMenuStates GetGraphMenuStates(const GraphRecord& graph)
{
    GraphMenuStates states{};
    states.insertion = GetRecordByte(graph, kNoInsertionOffset) == 0;
    // Reference lines need both permission to insert and a scale on their axis: a scale kind at or
    // below kScaleNotSet counts as no scale. With insertion off, both line states are false
    // whatever the scales are.
    states.verticalLines = states.insertion && GetRecordInt32(graph, kXScaleKindOffset) > kScaleNotSet;
    states.horizontalLines = states.insertion && GetRecordInt32(graph, kYScaleKindOffset) > kScaleNotSet;
    return states;
}

void InitElementRequest(ElementRequest& request, const GraphWindowState& state)
{
    InitElementPropertiesRequest(request, *state.graph, state.graphType);
}

// A chain of tests that do not overlap, so their order does not affect the result. Single codes
// are fixed elements; blocks of a hundred serve elements that repeat. Companion entries mostly lie
// at a fixed distance from the code, which is why many rows are plain arithmetic. Rows set only
// the fields they need, so the request must come fresh from InitElementRequest.
bool DescribeGraphElement(int32_t c, const GraphWindowState& state, ElementRequest& r, WideSpan second)
{
    const GraphRecord& graph = *state.graph;
    const uint8_t* table = GraphStyleTable(graph);
    // Emptied first, because most rows have no second action and BuildElementMenu takes an empty
    // text to mean that the item is left out.
    second.terminate(0);
    // The element's own code is the default colour entry; the rows for bars and areas put another
    // entry here where the hit code is that of the fill.
    r.lineColour = c;
    if (c == 7) {
        Row(r, IDS_ELEMENT_BACKGROUND, kKindColour, 724);
    } else if (c == 8 || c == 245 || c == 246) {
        Row(r, IDS_ELEMENT_TEXT, kKindText, 733);
        r.pageKind = 3;
    } else if (c == 9 || c == 10) {
        Row(r, IDS_ELEMENT_AXIS, kKindText, 733);
    } else if (c == 247) {
        // The scale decides the caption, the help page and whether the axis block is read at all.
        // ApplyElementRequest tests the same record field before it writes the block, so an axis
        // block that was not filled here is not written back.
        const bool scaled = GetRecordInt32(graph, kXScaleKindOffset) > kScaleNotSet;
        Row(r, scaled ? IDS_ELEMENT_X_AXIS : IDS_ELEMENT_AXIS, kKindText, scaled ? 735 : 734);
        SetText(r.text1, IDS_ELEMENT_TICK_LABELS);
        r.rotation = GetRecordInt32(graph, kXLabelRotationOffset);
        if (scaled) {
            r.pageKind = 1;
            r.axis = ReadGraphAxis(graph, GraphAxis::X);
        } else if (state.graphType == kDataComparisonGraphType) {
            r.rotationMode = 1;
        }
    } else if (c == 248) {
        const bool scaled = GetRecordInt32(graph, kYScaleKindOffset) > kScaleNotSet;
        Row(r, scaled ? IDS_ELEMENT_Y_AXIS : IDS_ELEMENT_AXIS, kKindText, scaled ? 736 : 733);
        if (scaled) {
            r.pageKind = 2;
            r.axis = ReadGraphAxis(graph, GraphAxis::Y);
        }
    } else if (c == 11) {
        Row(r, IDS_ELEMENT_OUTLINE, kKindOutline, 729);
        r.lineWidth = 24;
    } else if (c == 13 || c == 240) {
        Row(r, c == 13 ? IDS_ELEMENT_FRAME : IDS_ELEMENT_INNER_FRAME, kKindOutline, 732);
        r.lineWidth = c == 13 ? 242 : 241;
        SetText(r.optionCaption, IDS_ELEMENT_INSET_FRAME_OPTION);
        r.optionBit = 2;
    } else if (c == kGridLinesElement) {
        Row(r, IDS_ELEMENT_GRID_LINES, kKindLine, 726);
        LineCodes(r, 33, 34);
        LoadText((table[kFrameFlagsEntry] & kFrameGridLinesBit) ? IDS_ELEMENT_HIDE_GRID_LINES
                                                                 : IDS_ELEMENT_SHOW_GRID_LINES,
                 second);
    } else if (c == 50 || c == 58 || c == 62 || c == 66 || c == 71 || c == 75) {
        // The two arrays run in parallel: 62 is found at index 2, giving the prediction interval
        // with entries 63 and 64. The condition above admits exactly these six codes, so the
        // search cannot run off the end; a new code has to be added to the condition and both
        // arrays.
        static constexpr int32_t codes[] = {50, 58, 62, 66, 71, 75};
        static constexpr uint32_t captions[] = {IDS_ELEMENT_REGRESSION_LINE, IDS_ELEMENT_CONFIDENCE_INTERVAL,
                                                IDS_ELEMENT_PREDICTION_INTERVAL, IDS_ELEMENT_LINE_OF_EQUALITY,
                                                IDS_ELEMENT_MEAN_LINE,           IDS_ELEMENT_LIMITS_OF_AGREEMENT};
        const auto at = std::find(std::begin(codes), std::end(codes), c) - std::begin(codes);
        Row(r, captions[at], kKindLine, 726);
        LineCodes(r, c + 1, c + 2);
    } else if (c == 46) {
        Row(r, IDS_ELEMENT_SMOOTHED_LINE, kKindLine, 726);
        LineCodes(r, 47, 48);
    } else if (c == 185 || c == 189 || c == 79) {
        Row(r, c == 185 ? IDS_ELEMENT_MEDIAN_LINE : c == 189 ? IDS_ELEMENT_QUARTILE_LINES : IDS_ELEMENT_CONNECTING_LINE,
            kKindLine, 726);
        LineCodes(r, c + 1, c + 2);
    } else if (c == 160 || c == 168 || c == 177 || c == 197 || c == 147 || c == 258 || c == 270 || c == 273) {
        Row(r, IDS_ELEMENT_LINE, kKindLine, 726);
        LineCodes(r, c + 1, c + 2);
    } else if (c == 181) {
        Row(r, IDS_ELEMENT_LINE, kKindLine, 726);
        LineCodes(r, 182, 183);
        SetText(r.valueCaption, IDS_ELEMENT_VALUE);
        r.value = GetRecordDouble(graph, kElement181ValueOffset);
    } else if (InRange(c, 83, 85)) {
        Row(r, IDS_ELEMENT_CURVE, kKindLine, 726);
        // Three curves with their entries grouped by property: 84 has its style in 88 and its
        // width in 92.
        LineCodes(r, c + 4, c + 8);
    } else if (c == 265) {
        Row(r, IDS_ELEMENT_MEAN, kKindLine, 726);
        LineCodes(r, 266, 267);
    } else if (InRange(c, 114, 120)) {
        static constexpr uint32_t captions[] = {IDS_ELEMENT_MINIMUM,      IDS_ELEMENT_MAXIMUM, IDS_ELEMENT_MEAN,
                                                IDS_ELEMENT_MEDIAN,       IDS_ELEMENT_CONFIDENCE_INTERVAL,
                                                IDS_ELEMENT_LIMITS,       IDS_ELEMENT_PREDICTION_INTERVAL};
        Row(r, captions[c - 114], kKindLine, 726);
        // For example 116 is the mean, with its style in 127 and its width in 138. The trend line,
        // 121, keeps the same distances with 132 and 143 but has a row of its own.
        LineCodes(r, c + 11, c + 22);
    } else if (c == 121) {
        Row(r, IDS_ELEMENT_TREND_LINE, kKindLine, 726);
        LineCodes(r, 132, 143);
    } else if (InRange(c, 95, 99)) {
        static constexpr uint32_t captions[] = {IDS_ELEMENT_CENTRE_LINE, IDS_ELEMENT_CONTROL_LIMITS,
                                                IDS_ELEMENT_WARNING_LIMITS, IDS_ELEMENT_ZONE_LINES,
                                                IDS_ELEMENT_SPECIFICATION_LIMITS};
        static constexpr int32_t styles[] = {101, 102, 103, 104, 105};
        // The width entries skip 110, so a fixed offset would not do: 97 uses 103 and 109, while
        // 98 uses 104 and 111.
        static constexpr int32_t widths[] = {107, 108, 109, 111, 112};
        Row(r, captions[c - 95], kKindLine, c == 96 ? 730 : 726);
        LineCodes(r, styles[c - 95], widths[c - 95]);
    } else if (InRange(c, 212, 214)) {
        Row(r, IDS_ELEMENT_LINE, kKindLine, 726);
        // The three lines have a style entry each (212 uses 215) but share the one width entry
        // 222.
        LineCodes(r, c + 3, 222);
    } else if (c == 172) {
        Row(r, IDS_ELEMENT_MARKED_LINE, kKindLine, 726);
        LineCodes(r, 173, 174);
        r.markerSize = 175;
    } else if (InRange(c, 700, 799)) {
        Row(r, IDS_ELEMENT_LINE, kKindLine, 726);
        r.lineStyle = c + 200;
        // A series drawn with a width of its own names it in the rendering.
        const int32_t own = state.view.hitSeries;
        // By default code 705 has its style in 905 and its width in 305. A positive hitSeries
        // replaces the width entry, so the row depends on the view as well as on the code; bar
        // charts ignore it. Width entry 203 also brings marker size entry 175, the one the marked
        // line uses.
        if (own > 0 && state.graphType != kBarChartGraphType) {
            r.lineWidth = own;
            if (own == 203) r.markerSize = 175;
        } else {
            r.lineWidth = c - 400;
        }
        r.optionState = table[kLineOptionEntry];
    } else if (c == kSharedLineEntry) {
        Row(r, IDS_ELEMENT_LINE, kKindLine, 726);
        LineCodes(r, kSharedLineStyleEntry, kSharedLineWidthEntry);
        r.optionState = table[kLineOptionEntry];
    } else if (InRange(c, 1600, 1699)) {
        Row(r, IDS_ELEMENT_SERIES_LINE, kKindLine, 726);
        // Each series line has its own style entry, 1604 using 1504, but they share width entry
        // 254.
        LineCodes(r, c - 100, 254);
    } else if (InRange(c, 1100, 1199) || c == 15) {
        Row(r, IDS_ELEMENT_RANGE_BAR, kKindOutline, 729);
        r.lineWidth = 16;
        r.markerSize = 17;
        // Code 15 gets entry 2000, the same one that 1100 gets from 1100 + 900; 1103 gets 2003.
        // Size and width entries are common to all range bars.
        r.extraCode = c == 15 ? 2000 : c + 900;
    } else if (c == 164) {
        Row(r, IDS_ELEMENT_MARKERS, kKindMarkers, 727);
        MarkerCodes(r, 165, 166);
    } else if (c == 277) {
        Row(r, IDS_ELEMENT_MARKERS, kKindMarkers, 727);
        MarkerCodes(r, 0, 278);
    } else if (InRange(c, 600, 699)) {
        Row(r, IDS_ELEMENT_MARKERS, kKindMarkers, 727);
        // The companions lie below the code: 612 has its symbol in 512 and its fill in 412.
        MarkerCodes(r, c - 100, c - 200);
        r.optionState = table[kMarkerOptionEntry];
    } else if (c == kSharedMarkerEntry) {
        Row(r, IDS_ELEMENT_MARKERS, kKindMarkers, 727);
        MarkerCodes(r, kSharedMarkerSymbolEntry, kSharedMarkerFillEntry);
        r.optionState = table[kMarkerOptionEntry];
    } else if (InRange(c, 1900, 1999)) {
        Row(r, IDS_ELEMENT_CATEGORY_MARKERS, kKindMarkers, 727);
        MarkerCodes(r, c - 100, c - 200);
    } else if (InRange(c, 1200, 1299)) {
        Row(r, IDS_ELEMENT_POINTS, kKindMarkers, 727);
        // Here the companions lie above the code, unlike the other marker blocks: 1212 uses 1312
        // and 1412.
        MarkerCodes(r, c + 100, c + 200);
    } else if (InRange(c, 800, 899)) {
        Row(r, IDS_ELEMENT_BARS, kKindBars, 725);
        // Bars share the colour and width entries of the outline element, so a change to one bar's
        // outline reaches them all. Pattern and fill belong to the series: 803 uses 1003 and 803.
        r.lineColour = 11;
        r.lineWidth = 24;
        r.fillPattern = c + 200;
        r.fillColour = c;
    } else if (c == 41 || c == 43) {
        Row(r, IDS_ELEMENT_AREA, kKindBars, 725);
        // A hit on 41 or on 43 leads to the same request, so the area is formatted as a whole
        // whichever code was found.
        r.lineColour = 41;
        r.lineWidth = 44;
        r.fillPattern = 42;
        r.fillColour = 43;
    } else if (InRange(c, 2100, 2199)) {
        Row(r, IDS_ELEMENT_AREA, kKindArea, 725);
        r.lineStyle = c + 400;
        r.lineWidth = c + 300;
        r.fillPattern = c + 100;
        r.fillColour = c + 200;
    } else if (InRange(c, 2300, 2399)) {
        Row(r, IDS_ELEMENT_AREA, kKindArea, 725);
        // This block and the one above are two codes of the same area. 2105 and 2305 both give
        // colour 2105, style 2505, width 2405, pattern 2205 and fill 2305, so the offsets in the
        // two rows have to be changed together.
        r.lineColour = c - 200;
        r.lineStyle = c + 200;
        r.lineWidth = c + 100;
        r.fillPattern = c - 100;
        r.fillColour = c;
    } else if (c == 20) {
        Row(r, IDS_ELEMENT_PLOT_AREA, kKindPlotArea, 731);
        r.lineWidth = 22;
        r.fillColour = 21;
        SetText(r.optionCaption, IDS_ELEMENT_OPEN_AXES_OPTION);
        r.optionBit = 1;
    } else if (c == 262 || c == 263) {
        Row(r, IDS_ELEMENT_AXIS, kKindLabel, 801);
        GetRecordText(graph, c == 262 ? kElement262TextOffset : kElement263TextOffset, kShortTextCapacity,
                      WideSpan(r.text2));
    } else if (c == kReferenceLineElement) {
        Row(r, IDS_ELEMENT_REFERENCE_LINE, kKindLine, 730);
        LineCodes(r, 38, 39);
        SetText(r.valueCaption, IDS_ELEMENT_VALUE);
        r.value = ShownLineValue(graph, CurrentReferenceLineValue(graph));
        LoadText(IDS_ELEMENT_DELETE_REFERENCE_LINE, second);
    } else {
        r.lineColour = kElementNotOffered;
        return false;
    }
    return true;
}

void ApplyElementRequest(int32_t c, const ElementRequest& r, GraphWindowState& state)
{
    GraphRecord& graph = *state.graph;
    uint8_t* table = GraphStyleTable(graph);
    // The whole table comes first because the steps below patch single entries of it and read the
    // confirmed values back; copied later, it would overwrite them.
    std::memcpy(table, r.styleTable, kElementStyleTableSize);
    // A code outside the table reads as 0, so a request without a usable symbol, fill, style or
    // width code cannot cause a read past the table.
    const auto entry = [&](int64_t code) -> uint8_t {
        return code >= 0 && code < static_cast<int64_t>(kElementStyleTableSize) ? table[code] : 0;
    };
    if (c == 262 || c == 263) {
        SetRecordText(graph, c == 262 ? kElement262TextOffset : kElement263TextOffset, kShortTextCapacity,
                      WideView(r.text2));
        // The two texts share one style.
        table[c == 262 ? 263 : 262] = table[c];
    } else if (InRange(c, 1100, 1199)) {
        // Passes the range bar's value on to the line block at the same position: 1103 is copied
        // to 703.
        table[c - 400] = table[c];
    } else if (c == kReferenceLineElement) {
        double value = r.value;
        const CurrentReferenceLine line = GetCurrentReferenceLine();
        // Reverses ShownLineValue with the same conditions and the same axis end; the two have to
        // stay in step, or the line would move each time its dialog is confirmed.
        if (line.axis == ReferenceAxis::Y && YReversed(graph) && value != kGraphMissingValue)
            value = GetRecordDouble(graph, kYEndOffset) - value;
        SetReferenceLineValue(nullptr, graph, value);
    } else if (c == 181) {
        // A missing value leaves the stored one as it was, whereas the reference line above is
        // given the missing value as it stands.
        if (r.value != kGraphMissingValue) SetRecordDouble(graph, kElement181ValueOffset, r.value);
    } else if (c == 247 || c == 248) {
        const GraphAxis axis = c == 247 ? GraphAxis::X : GraphAxis::Y;
        // The rotation is written with or without a scale, since the X axis row offers it in both
        // cases.
        if (c == 247) SetRecordInt32(graph, kXLabelRotationOffset, r.rotation);
        if (GetRecordInt32(graph, axis == GraphAxis::X ? kXScaleKindOffset : kYScaleKindOffset) > kScaleNotSet) {
            GraphAxisFields fields = r.axis;
            // The dialog edits the range, never the kind of scale.
            fields.scaleKind = ReadGraphAxis(graph, axis).scaleKind;
            WriteGraphAxis(graph, axis, fields);
        }
    }
    // With the option on, code 705 copies entry 705 to 287, 905 to 288 and the request's width
    // entry, normally 305, to 289. Codes 283 and 287 are the shared entries themselves and need no
    // copy.
    if (r.optionState == kOptionOn) {
        if (InRange(c, 600, 699)) {
            table[kSharedMarkerEntry] = entry(c);
            table[kSharedMarkerSymbolEntry] = entry(r.markerSymbol);
            table[kSharedMarkerFillEntry] = entry(r.fillColour);
        } else if (InRange(c, 700, 799)) {
            table[kSharedLineEntry] = entry(c);
            table[kSharedLineStyleEntry] = entry(r.lineStyle);
            table[kSharedLineWidthEntry] = entry(r.lineWidth);
        }
    }
    // Any state above 0 is stored, not just "on", so the next request for such an element starts
    // with the last choice. A state of 0 or less leaves the stored one alone.
    if (r.optionState > 0) {
        if (InRange(c, 600, 699) || c == kSharedMarkerEntry) table[kMarkerOptionEntry] = static_cast<uint8_t>(r.optionState);
        if (InRange(c, 700, 799) || c == kSharedLineEntry) table[kLineOptionEntry] = static_cast<uint8_t>(r.optionState);
    }
}

HMENU BuildElementMenu(uint8_t, WideView elementName, WideView secondAction, bool isObject)
{
    HMENU menu = CreatePopupMenu();
    if (!menu) return nullptr;
    const auto append = [&](uint32_t id, WideView text) {
        // AppendMenuW needs a terminated string and a view need not end in a terminator, hence the
        // copy. The menu keeps its own copy of the text, so this one may go at once.
        const std::u16string copy(text.view());
        AppendMenuW(menu, MF_STRING, id, copy.c_str());
    };
    const auto appendId = [&](uint32_t id, uint32_t textId) {
        WCHAR text[kElementTextCapacity] = {};
        LoadText(textId, WideSpan(text));
        append(id, WideView(std::u16string_view(text)));
    };
    if (secondAction.length() > 0) {
        append(kElementSecondAction, secondAction);
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    }
    if (isObject) {
        appendId(kElementCopyObjects, IDS_ELEMENT_MENU_COPY);
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        appendId(kElementToFront, IDS_ELEMENT_MENU_TO_FRONT);
        appendId(kElementToBack, IDS_ELEMENT_MENU_TO_BACK);
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    }
    const std::u16string format = WithName(IDS_ELEMENT_MENU_FORMAT, elementName);
    append(kElementFormat, WideView(std::u16string_view(format)));
    return menu;
}

bool ShowElementMenu(HWND window, bool direct, int32_t elementCode, int32_t clientX, int32_t clientY,
                     int32_t screenX, int32_t screenY, GraphWindowState* state)
{
    // While the graph is being painted the answer is false as well, so a right click then gets the
    // general menu.
    if (!state || !state->graph || IsGraphPainting(state)) return false;
    GraphRecord& graph = *state->graph;
    ElementRequest* request = nullptr;
    // From here on each way out has to free the request, including the one where no element is
    // known.
    if (Allocate(request, static_cast<int32_t>(sizeof(ElementRequest))) == nullptr) {
        ShowOutOfMemoryError(window);
        return false;
    }
    InitElementRequest(*request, *state);
    WCHAR second[kElementTextCapacity] = {};
    FoundElement found;
    bool known = false;
    if (elementCode <= 0) {
        RECT box{};
        // Copies, so that clientX and clientY reach HitTestGraph unchanged whatever the reference
        // line test does with its arguments.
        int32_t x = clientX, y = clientY;
        double value = 0;
        bool isNew = false;
        // The order of the tests is the order of precedence: graph objects, the info box,
        // reference lines, then the graph's own elements. Objects and the info box have no row in
        // the element table, so their texts are set here and known is set to skip the lookup.
        if (SelectGraphObjectAt(window, graph, state->view, clientX, clientY, false, found.object)) {
            found.code = kGraphObjectElement;
            DescribeObject(found.object.kind, *request, WideSpan(second));
            known = true;
        } else if (HitTestInfoBox(graph, state->view, clientX, clientY, box)) {
            found.code = kInfoBoxElement;
            SetText(request->caption, IDS_ELEMENT_INFO_BOX);
            LoadText(IDS_ELEMENT_HIDE_INFO_BOX, WideSpan(second));
            known = true;
        } else if (HitTestReferenceLine(state->graphType, graph, state->view.plot, state->view.xScale,
                                        state->view.yScale, state->view.referenceLineWidth, x, y,
                                        found.lineRectangle, value, isNew) &&
                   !isNew) {
            // A hit reported as new does not count as an existing line and goes on to
            // HitTestGraph. Caption, value and delete text come from the table lookup below.
            found.code = kReferenceLineElement;
        } else {
            // Zero, and INT32_MIN, whose negation would overflow, end as no element because the
            // table is asked only for codes above 0.
            found.code = HitTestGraph(window, state, clientX, clientY);
            // A line drawn with a negative code is the element of its
            // magnitude (the sign only keeps it out of the series blocks).
            if (found.code < 0 && found.code != INT32_MIN) found.code = -found.code;
        }
    } else {
        found.code = elementCode;
    }
    if (!known) known = found.code > 0 && DescribeGraphElement(found.code, *state, *request, WideSpan(second));
    if (!known) {
        Deallocate(request);
        return false;
    }
    // Format is the preset command, so a direct call or a given code reaches the dialog without a
    // menu. If the menu cannot be created or is dismissed, the command is 0 and nothing runs, but
    // the answer is still true and the general menu stays closed.
    uint32_t command = kElementFormat;
    if (!direct && elementCode <= 0) {
        HMENU menu = BuildElementMenu(request->elementKind, WideView(request->caption),
                                      WideView(std::u16string_view(second)), found.code == kGraphObjectElement);
        command = menu ? TrackForCommand(menu, window, screenX, screenY) : 0;
        if (menu) DestroyMenu(menu);
    }
    // Tracking a menu runs a message loop, in which other messages are handled, so the graph is
    // checked again before it is used.
    if (command != 0 && state->graph) {
        PushGraphUndo(state->undo, kUndoWholeRecord, nullptr, state->graph);
        switch (RunElementCommand(window, state, command, found, *request)) {
        case CommandOutcome::Changed: MarkGraphChanged(window, state); break;
        case CommandOutcome::Unchanged: DropGraphUndoSnapshot(state->undo); break;
        case CommandOutcome::OwnSteps: break;
        }
    }
    Deallocate(request);
    return true;
}

HMENU BuildGraphContextMenu(HWND window)
{
    const GraphEditServices& edit = GetGraphEditServices();
    HMENU menu = edit.GraphContextMenu ? edit.GraphContextMenu() : nullptr;
    GraphWindowState* state = GetGraphWindowState(window);
    // The frame keeps this menu and gets it back on each call, so what an earlier call appended is
    // deleted first. Items move up as one goes: with 15 items, position 12 is deleted three times.
    // The caller must not destroy the menu.
    if (!menu || !state || !state->graph) return menu;
    while (GetMenuItemCount(menu) > kFixedGeneralItems) DeleteMenu(menu, kFixedGeneralItems, MF_BYPOSITION);
    const GraphRecord& graph = *state->graph;
    const auto appendText = [&](uint32_t id, uint32_t textId, UINT flags) {
        WCHAR text[kElementTextCapacity] = {};
        LoadText(textId, WideSpan(text));
        AppendMenuW(menu, MF_STRING | flags, id, text);
    };
    const UINT option = GetRecordByte(graph, kGraphTypeOptionOffset) != 0 ? MF_CHECKED : MF_UNCHECKED;
    // One command id serves all these graph types and only the text differs. For the function
    // graph it opens an edit rather than switching an option, so it carries no check mark.
    switch (state->graphType) {
    case kRocComparisonGraphType:
    case kRocCurveGraphType: appendText(kCmdGraphTypeOption, IDS_GRAPH_MENU_CURVE_OPTION, option); break;
    case 270:
    case 120:
    case kBarChartGraphType: appendText(kCmdGraphTypeOption, IDS_GRAPH_MENU_EXTEND_LINE, option); break;
    case kFunctionGraphType:
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        appendText(kCmdGraphTypeOption, IDS_GRAPH_MENU_EDIT_FUNCTION, 0);
        break;
    default: break;
    }
    const GraphMenuStates states = GetGraphMenuStates(graph);
    // Enabled is set as explicitly as greyed, because the kept menu would otherwise carry over the
    // state of the graph it was last shown for.
    for (uint32_t id : kInsertionCommands) EnableMenuItem(menu, id, MF_BYCOMMAND | (states.insertion ? MF_ENABLED : MF_GRAYED));
    EnableMenuItem(menu, kCmdAddVerticalLine, MF_BYCOMMAND | (states.verticalLines ? MF_ENABLED : MF_GRAYED));
    EnableMenuItem(menu, kCmdAddHorizontalLine, MF_BYCOMMAND | (states.horizontalLines ? MF_ENABLED : MF_GRAYED));
    if (state->graphType == kYoudenGraphType) {
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        appendText(kCmdPrintYoudenPlots, IDS_GRAPH_MENU_YOUDEN_PRINT, 0);
    }
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    appendText(kCmdGraphInformation, IDS_GRAPH_MENU_INFORMATION, state->callbacks.writeGraphInfo ? 0 : MF_GRAYED);
    return menu;
}

void ShowGraphContextMenu(HWND window, int32_t screenX, int32_t screenY, GraphWindowState* state)
{
    if (!state || !state->graph) return;
    BringWindowToTop(window);
    state->contextPoint = kKeyboardContextPoint;
    POINT at{screenX, screenY};
    if (screenX == kKeyboardX) {
        RECT client{};
        GetClientRect(window, &client);
        // A third of the client area in each direction: a 900 by 600 window gives 300, 200, which
        // is then converted to screen coordinates for the menu.
        at = POINT{client.right / 3, client.bottom / 3};
        ClientToScreen(window, &at);
    } else {
        POINT client = at;
        ScreenToClient(window, &client);
        // The hit test works with the mirrored client x, while the menu opens at the screen point
        // as it came in.
        if (ShowElementMenu(window, false, 0, MirrorClientX(window, client.x), client.y, screenX, screenY, state))
            return;
        // The add-reference-line commands start at this point.
        state->contextPoint = client;
    }
    HMENU menu = BuildGraphContextMenu(window);
    if (!menu) return;
    HWND frame = Services().FrameWindow ? Services().FrameWindow() : nullptr;
    // Without TPM_RETURNCMD the choice arrives as WM_COMMAND at the owner, which is the frame when
    // there is one and otherwise the graph window.
    TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, frame ? frame : window, nullptr);
}
