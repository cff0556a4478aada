/*
 * Draws the graph window of a computed serial measurements record: one curve per case against
 * time, a legend when there are groups, and extra marks when the record holds a single case.
 * Creation chooses the axes and titles, then hands the record to the window, which calls back
 * through kSerialMeasurementsGraph to paint, reset, restore, report and free. A paint first gets a
 * point buffer sized for the longest case, then lays out the frame, and then maps each case
 * through SerialDevicePoint into that buffer. The two file-level counters belong to the
 * out-of-memory path: one forces failures, the other counts the messages shown.
 */
#include "app/procedures/roctables/serial_measurements_graph.h"

#include <cstdlib>
#include <cstring>

#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/ui_strings.h"
#include "app/document/variables_list.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/graphs/axis_scale.h"
#include "app/graphs/draw_context.h"
#include "app/graphs/element_styles.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/info_box.h"
#include "app/graphs/lines.h"
#include "app/graphs/markers.h"
#include "app/graphs/text_drawing.h"
#include "app/graphs/ticks.h"
#include "app/graphs/xy_frame.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/procedures/roctables/serial_measurements.h"
#include "lang/framework_ids.h"
#include "lang/roctables_ids.h"
#include "platform/user.h"

namespace {

using R = SerialMeasurementsRecord;

R& Of(void* record) { return *static_cast<R*>(record); }

// Style entries of the graph.
constexpr int32_t kSeriesKind = 3;
constexpr int32_t kSeriesStyle = 900;
// One width code serves all series and the legend samples, whereas line style and colour are a
// base entry plus the series number.
constexpr int32_t kSeriesWidth = 255;
constexpr int32_t kSeriesColour = 700;
constexpr int32_t kMarkSymbol = 500;
constexpr int32_t kMarkColour = 600;
constexpr int32_t kGuideColour = 147;
constexpr int32_t kGuideStyle = 148;
constexpr int32_t kGuideWidth = 149;
constexpr int32_t kAreaTextColour = 9;
constexpr int32_t kYTickLabelColour = 248;
constexpr int32_t kUprightTenths = 900;
// The message of a failed paint waits for the paint to end on this timer.
constexpr UINT_PTR kMemoryMessageTimer = 0x5E71;

// Forced failures still to come; NewBuffer takes one off per call until it is back at 0.
int32_t g_failBuffers = 0;
int32_t g_memoryMessages = 0;

void CALLBACK ShowMemoryMessage(HWND window, UINT, UINT_PTR id, DWORD)
{
    // Windows timers repeat and a message box runs its own message loop, so the timer is stopped
    // before the box opens; otherwise it could fire again behind the box.
    KillTimer(window, id);
    ++g_memoryMessages;
    ShowOutOfMemoryError(window);
}

// A paint that cannot have its buffer draws the empty area. The message
// box is raised once per window and after the paint has returned: a box
// raised inside the paint uncovers the window, which paints again and
// would raise the next box.
void NoteMissingBuffer(DrawContext* context, R& r)
{
    if (r.graphMemoryMessageShown) return;
    // Set before a message is raised, because the direct call below opens the box at once and a
    // repaint under it must return at the test above.
    r.graphMemoryMessageShown = 1;
    const HWND window = context ? context->window : nullptr;
    // Without a window, or when no timer can be had, the message is shown straight away instead of
    // being lost.
    if (!window || !SetTimer(window, kMemoryMessageTimer, USER_TIMER_MINIMUM, ShowMemoryMessage)) {
        ++g_memoryMessages;
        ShowOutOfMemoryError(window);
    }
}

// Room for largestCaseSize points plus one, so even a size of 0 or less asks for one element: 12
// gives 13, 0 gives 1. The caller releases it with std::free; null means no memory or a forced
// failure.
POINT* NewBuffer(const R& r)
{
    if (g_failBuffers > 0) {
        --g_failBuffers;
        return nullptr;
    }
    const size_t n = static_cast<size_t>(r.largestCaseSize > 0 ? r.largestCaseSize : 0) + 1;
    return static_cast<POINT*>(std::malloc(n * sizeof(POINT)));
}

// The legend's names: the group variable's label, then each group's; none
// without a group variable or memory.
InfoBoxLabel* NewLegendNames(const R& r)
{
    if (r.noGroupVariable || r.groupCount < 1) return nullptr;
    // Element 0 holds the variable's label and 1 to groupCount the groups, hence the extra one.
    // The spans leave out the last character of each name, which stays 0 from calloc and ends the
    // text.
    auto* names = static_cast<InfoBoxLabel*>(std::calloc(static_cast<size_t>(r.groupCount) + 1, sizeof(InfoBoxLabel)));
    if (!names) return nullptr;
    GetVariableOrFilterLabel(kVariablesList, true, WideView(r.groupName), WideSpan(names[0], kInfoBoxLabelCapacity - 1));
    for (int32_t g = 1; g <= r.groupCount; ++g)
        GetSerialGroupLabel(r.groups[g], WideSpan(names[g], kInfoBoxLabelCapacity - 1));
    return names;
}

// The plot rectangle and axis mapping of one paint, gathered so that curves, markers and guide
// lines all convert data to device positions the same way.
struct Frame {
    int32_t left, right, bottom, top;
    double xStart, yStart, xs, ys;
    POINT At(double t, double v) const { return SerialDevicePoint(left, bottom, xStart, yStart, xs, ys, t, v); }
};

// One marked point of the single case: its marker, guide lines from the
// left and bottom edges, its value at the Y axis and its time, upright,
// at the X axis, the labels offset by dx and dy lines.
void MarkSerialPoint(DrawContext* context, const GraphRecord& g, const Frame& f, double t, double v, int32_t dx,
                     int32_t dy)
{
    const POINT at = f.At(t, v);
    DrawMarker(context, at.x, at.y, kMarkSymbol, kMarkColour);
    SetElementPen(context, kGuideStyle, kGuideWidth);
    DrawLine(context, f.left, at.y, at.x, at.y, -kGuideColour);
    DrawLine(context, at.x, f.bottom, at.x, at.y, -kGuideColour);
    const int32_t h = GetTextLineHeight(context);
    // Device y grows downwards, so dy of 1 puts the value one text line lower than dy of 0. In the
    // same way dx moves the upright time label sideways by whole line heights.
    DrawTickLabel(true, kTickLabelYAxis, context, g, kTextAlignLeft, f.left + 5, at.y + h * dy,
                  GetRecordInt32(g, kYDecimalsOffset), v, kYTickLabelColour);
    SetTextRotation(context, kUprightTenths);
    DrawTickLabel(true, kTickLabelXAxis, context, g, kTextAlignLeft, at.x + h * dx, f.bottom,
                  GetRecordInt32(g, kXDecimalsOffset), t, kXTickLabelElement);
    // The rotation stays in the context until changed, so it goes back to 0 for the value label of
    // the next point and the area text.
    SetTextRotation(context, 0);
}

void MarkSingleCase(DrawContext* context, const R& r, const GraphRecord& g, const Frame& f, const SerialCase& c)
{
    MarkSerialPoint(context, g, f, c.firstTime, c.firstValue, 1, 0);
    MarkSerialPoint(context, g, f, c.lastTime, c.lastValue, 1, 1);
    // An extreme is skipped when both its time and its value equal those of an end point, which is
    // marked already. With values 5, 9, 3 at times 0, 1, 2 the maximum at time 1 gets its own
    // marks, while the minimum at time 2 is the last point and is not drawn twice.
    const auto endPoint = [&](double t, double v) {
        return (t == c.firstTime && v == c.firstValue) || (t == c.lastTime && v == c.lastValue);
    };
    if (!endPoint(c.timeOfMaximum, c.maximumValue)) MarkSerialPoint(context, g, f, c.timeOfMaximum, c.maximumValue, 0, 0);
    if (!endPoint(c.timeOfMinimum, c.minimumValue)) MarkSerialPoint(context, g, f, c.timeOfMinimum, c.minimumValue, 1, 0);
    // The line is drawn at the level the area is measured from, and runs from the case's first
    // time to its last.
    const double b = SerialAreaBaseline(c, r.baseline);
    const POINT from = f.At(c.firstTime, b), to = f.At(c.lastTime, b);
    SetElementPen(context, kGuideStyle, kGuideWidth);
    DrawLine(context, from.x, from.y, to.x, to.y, -kGuideColour);
    WCHAR text[kNameCapacity] = {};
    ComposeSerialAreaText(c.area, GetRecordByte(g, kThousandsSeparatorsOffset) != 0, WideSpan(text));
    DrawTextAt(context, kTextAlignCentre, from.x + (to.x - from.x) / 2, from.y, WideView(text), kAreaTextColour);
}

HWND Open(R*& record, GraphRecord*& graph, SavedAnalysis*& item, bool recalled)
{
    void* handed = record;
    // The caller's pointer is cleared before the call and whatever its outcome, so the caller can
    // no longer use or free the record.
    record = nullptr;
    return OpenGraphProcedureWindow(kSerialMeasurementsGraph, handed, graph, item, recalled);
}

void Restore(void* record, GraphRecord& graph) { RestoreSerialMeasurementsScales(record, graph); }

} // namespace

// The header's extern declaration gives this constant external linkage, which constexpr alone
// would not. The reset callback is wrapped to run in the interface language;
// CreateSerialMeasurementsWindow calls the same function directly and so sets that language
// itself.
constexpr GraphProcedureSpec kSerialMeasurementsGraph = [] {
    GraphProcedureSpec g;
    g.procedure = &kSerialMeasurementsSpec;
    g.graphType = kSerialMeasurementsGraphType;
    g.helpId = kSerialMeasurementsHelpId;
    g.titleId = IDS_SERIAL_TITLE;
    g.paint = DrawSerialMeasurements;
    g.freeRecords = FreeSerialMeasurementsGraphRecord;
    g.writeGraphInfo = WriteSerialMeasurementsGraphInfo;
    g.resetScales = InInterfaceLanguage<InitSerialMeasurementsGraph>;
    g.restoreScales = Restore;
    return g;
}();

POINT SerialDevicePoint(int32_t left, int32_t bottom, double xStart, double yStart, double xScale, double yScale,
                        double t, double v)
{
    // The 0.5 is for rounding, and the sums are made in 64 bits before clamping so that a far-off
    // point cannot overflow. With left 100, xStart 0, xScale 2.5 and t 3, the offset is 7.5 + 0.5
    // = 8 and x is 108. The y offset is subtracted because device y grows downwards.
    return POINT{ClampDeviceUnits(static_cast<int64_t>(left) + DeviceUnits((t - xStart) * xScale + 0.5)),
                 ClampDeviceUnits(static_cast<int64_t>(bottom) - DeviceUnits((v - yStart) * yScale + 0.5))};
}

// Works in place, which is possible because the write position never passes the read position.
// Only neighbours are compared, so a curve may come back to an earlier position: (10,5), (10,5),
// (12,7), (10,5) keeps three points.
int32_t KeepDistinctPositions(POINT* points, int32_t count)
{
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i)
        if (kept == 0 || points[i].x != points[kept - 1].x || points[i].y != points[kept - 1].y)
            points[kept++] = points[i];
    return kept;
}

int32_t SerialSeriesNumber(const R& r, const SerialCase& c, int32_t index)
{
    return r.noGroupVariable ? index : c.group - 1;
}

double SerialAreaBaseline(const SerialCase& c, int32_t baseline)
{
    if (baseline == 1) return c.firstValue;
    if (baseline == 2) return c.minimumValue;
    return 0.0;
}

void ComposeSerialAreaText(double area, bool group, WideSpan text)
{
    WCHAR number[kNameCapacity] = {};
    FormatRealGrouped(area, kAutomaticDecimals, false, group, WideSpan(number));
    WCHAR format[kNameCapacity] = {};
    LoadUiString(IDS_SERIAL_GRAPH_AREA, WideSpan(format));
    FormatWithText(text, WideView(format), WideView(number));
}

void InitSerialMeasurementsGraph(void* record, GraphRecord* graph)
{
    const R& r = Of(record);
    GraphRecord& g = *graph;
    // The extremes go in as local copies, here and for the y axis; the record itself is read-only
    // in this function.
    double low = r.xMinimum, high = r.xMaximum;
    ChooseNiceAxisScale(kSerialMeasurementsGraphType, kAxisArgumentX, false, false, -1, low, high, g);
    low = r.yMinimum;
    high = r.yMaximum;
    ChooseNiceAxisScale(kSerialMeasurementsGraphType, kAxisArgumentY, false, false, -1, low, high, g);
    SetRecordText(g, kLabelText1Offset, kLabelTextCapacity, WideView());
    WCHAR title[kLabelTextCapacity] = {};
    GetVariableOrFilterLabel(kVariablesList, true, WideView(r.valueName), WideSpan(title, kLabelTextCapacity - 1));
    SetRecordText(g, kLabelText3Offset, kLabelTextCapacity, WideView(title));
    // The array still holds the value variable's label, so it is cleared before the time label and
    // the filter are built in it.
    std::memset(title, 0, sizeof title);
    GetVariableOrFilterLabel(kVariablesList, true, WideView(r.timeName), WideSpan(title, kLabelTextCapacity - 1));
    AppendFilterLabel(WideSpan(title, kLabelTextCapacity - 1), WideView(r.filter));
    SetRecordText(g, kLabelText2Offset, kLabelTextCapacity, WideView(title));
}

void RestoreSerialMeasurementsScales(void* record, GraphRecord& g)
{
    const R& r = Of(record);
    double low = r.xMinimum, high = r.xMaximum;
    RestoreAxisScales(kAxisArgumentX, false, false, -1, low, high, g);
    low = r.yMinimum;
    high = r.yMaximum;
    RestoreAxisScales(kAxisArgumentY, false, false, -1, low, high, g);
}

void DrawSerialMeasurements(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view)
{
    R& r = Of(record);
    GraphRecord& g = *graph;
    // The buffer comes first: when it cannot be had, the paint ends before the frame or any curve
    // is drawn.
    POINT* buffer = NewBuffer(r);
    if (!buffer) {
        NoteMissingBuffer(context, r);
        return;
    }
    // The legend samples take the series' width code.
    SetRecordInt32(g, kLegendWidthEntryOffset, kSeriesWidth);
    InfoBoxLabel* names = NewLegendNames(r);
    const FrameLayoutArguments layout{0, 0.0, 0.0, names ? static_cast<uint8_t>(kInfoBoxLine) : uint8_t{kInfoBoxNoSymbol},
                                      names ? r.groupCount : 0, names, 0};
    PaintGraphFrame(kSerialMeasurementsGraphType, context, g, view, {true, true, false}, {true, true, false}, layout);
    // The names had to last through the PaintGraphFrame call, since layout points to them; nothing
    // below is given them. Freeing null, when there is no legend, does nothing.
    std::free(names);
    // Read after PaintGraphFrame has run, so that the curves use the same rectangle, axis starts
    // and scales as the painted frame.
    const Frame f{context->clipLeft,
                  context->clipRight,
                  context->clipBottom,
                  context->clipTop,
                  GetRecordDouble(g, kXStartOffset),
                  GetRecordDouble(g, kYStartOffset),
                  context->xScale,
                  context->yScale};
    int32_t index = 0;
    // The index also advances over skipped cases, so without a group variable a case keeps the
    // series number of its list position.
    for (const SerialCase* c = r.firstCase; c; c = c->next, ++index) {
        if (!c->points || c->n < 1) continue;
        // The buffer was sized from largestCaseSize, so a longer case is cut to that length rather
        // than written past the end. The case's points count from 1, the buffer from 0.
        const int32_t n = c->n <= r.largestCaseSize ? c->n : r.largestCaseSize;
        for (int32_t i = 1; i <= n; ++i) buffer[i - 1] = f.At(c->points[i].time, c->points[i].value);
        const int32_t kept = KeepDistinctPositions(buffer, n);
        const int32_t s = SerialSeriesNumber(r, *c, index);
        SetSeriesPen(context, kSeriesKind, kSeriesStyle + s, kSeriesWidth);
        // A case with one measurement, or whose points all fall on one position, has no line to
        // draw; a single case still gets its markers below.
        if (kept >= 2) DrawClippedPolyline(context, buffer, kept, kSeriesColour + s);
        if (r.caseCount == 1) MarkSingleCase(context, r, g, f, *c);
    }
    // Drawn after the curves, so the box lies over them.
    DrawGraphInfoBox(context, g, view);
    std::free(buffer);
}

void WriteSerialMeasurementsGraphInfoRows(const R& r)
{
    WriteLabelValueRow(false, IDS_LABEL_VALUE_VARIABLE, WideView(r.valueName));
    WriteLabelValueRow(false, IDS_LABEL_TIME_VARIABLE, WideView(r.timeName));
    WriteLabelValueRow(false, IDS_LABEL_CASE_IDENTIFICATION, WideView(r.caseName));
    WriteLabelValueRow(false, IDS_LABEL_SUBGROUP_VARIABLE, WideView(r.groupName));
    WriteLabelValueRow(false, IDS_LABEL_FILTER, WideView(r.filter));
}

HWND WriteSerialMeasurementsGraphInfo(HWND window, void* record)
{
    if (!BeginGraphReport(IDS_SERIAL_TITLE)) return nullptr;
    WriteSerialMeasurementsGraphInfoRows(Of(record));
    return EndGraphReport(window);
}

void FreeSerialMeasurementsGraphRecord(void* record) { FreeGraphProcedureRecord(kSerialMeasurementsGraph, record); }

HWND CreateSerialMeasurementsWindow(R*& record, GraphRecord*& graph, SavedAnalysis*& item)
{
    // On this early return the caller still holds all its pointers, as nothing has been handed
    // over yet.
    if (!record || !graph) return nullptr;
    // The language is set before the labels are composed, and the graph record is filled before
    // the window that will paint from it is opened.
    UseInterfaceLanguageForGraph();
    InitSerialMeasurementsGraph(record, graph);
    return Open(record, graph, item, false);
}

void FailSerialGraphBuffer(int32_t paints) { g_failBuffers = paints; }

int32_t SerialGraphMemoryMessages() { return g_memoryMessages; }
