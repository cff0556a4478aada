/*
 * Reads one variable into a work vector, derives the quartiles, whisker ends and fences of a box
 * plot, and paints the box with its markers. ComputeBoxAndWhiskerPlot fills the record; the paint,
 * the click handler and the information page then work from that record. WalkBoxPlotMarkers lays
 * out the markers for both the paint and the click search, so a click is tested against the same
 * positions that were drawn, using the box layout saved by the last screen paint. The two
 * specifications near the end hand these functions to the shared procedure and graph code, and the
 * short entry functions below them only forward to it.
 */
#include "app/procedures/distplots/box_whisker.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/ui_strings.h"
#include "app/document/variables_list.h"
#include "app/formula/checked_math.h"
#include "app/formula/math_error.h"
#include "app/framework/analysis_types.h"
#include "app/framework/one_variable_dialog.h"
#include "app/framework/procedure_items.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/recall_registry.h"
#include "app/framework/report_links.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/framework/short_reports.h"
#include "app/graphs/axis_scale.h"
#include "app/graphs/category_elements.h"
#include "app/graphs/element_styles.h"
#include "app/graphs/info_box.h"
#include "app/graphs/lines.h"
#include "app/graphs/markers.h"
#include "app/graphs/shapes.h"
#include "app/graphs/xy_frame.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/statsupport/grouped_readers.h"
#include "app/statsupport/order_statistics.h"
#include "app/statsupport/work_vectors.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/anova_ids.h"
#include "lang/descriptive_ids.h"
#include "lang/distplots_ids.h"
#include "lang/framework_ids.h"
#include "lang/worksheet_ids.h"
#include "platform/gdi.h"

namespace {

using R = BoxAndWhiskerRecord;
namespace B = BoxAndWhiskerBlock;

// ReadValues fills this vector, and the sort, the percentiles, the logarithms and KeepValues all
// work on it in place. Its values run from 1 to n, not from 0.
constexpr int32_t kValuesVector = 1;
// The style elements of the box: outline and line colour, fill pattern,
// fill colour and line width.
constexpr int32_t kBoxOutline = 41;
constexpr int32_t kBoxLineColour = -41;
constexpr int32_t kBoxPattern = 42;
constexpr int32_t kBoxFill = 43;
constexpr int32_t kBoxLineWidth = 44;
// Markers of values within the outer fences, and of far-out values.
constexpr int32_t kMarkerSymbol = 500;
constexpr int32_t kMarkerColour = 600;
constexpr int32_t kFarOutSymbol = 1300;
constexpr int32_t kFarOutColour = 1200;
// Markers go to the drawing in runs of one kind.
constexpr int32_t kMarkerRun = 4096;

// The window callbacks receive the record as an untyped pointer; it must point to a
// BoxAndWhiskerRecord, since nothing checks this.
R& Of(void* record) { return *static_cast<R*>(record); }

// --- settings ---

void StartRecord(R& r, ProcedureRoad, int32_t) { r.popupRow = -1; }

void ComposeBoxName(const R& r, WideSpan name)
{
    ComposeVariableTitle(name, WideView(r.variable), r.logarithmic != 0, WideView(r.filter));
}

bool ComputeStep(R& r) { return ComputeBoxAndWhiskerPlot(r); }

// The pointers are cleared after the release, so a second call frees only null pointers, and the
// paint and the pop-up see that there are no values to show.
void ReleaseArrays(R& r)
{
    std::free(r.values);
    std::free(r.rows);
    r.values = nullptr;
    r.rows = nullptr;
    // The window closes its pop-up itself.
    r.popup = nullptr;
}

constexpr ProcedureOptionRow kOptions[] = {
    Option<&R::variable>().Dialog(DialogSlot::Name1).Stored(B::Variable).Script(ScriptField::Variable1),
    Option<&R::filter>().Dialog(DialogSlot::Name9).Stored(B::Filter).Script(ScriptField::Filter1),
    // The dialog's radio buttons set its first flag (vertical), its check
    // boxes the second (logarithms) and the third (all points). The
    // logarithmic flag is remembered by the dialog's own memory.
    Option<&R::vertical>().Dialog(DialogSlot::Flag1).Stored(B::Vertical).Remembered(ScriptSetting::BoxPlotVertical),
    Option<&R::logarithmic>().Dialog(DialogSlot::Flag2).Stored(B::Logarithmic).Script(ScriptField::LogX),
    Option<&R::plotAllPoints>()
        .Dialog(DialogSlot::Flag3)
        .Stored(B::PlotAllPoints)
        .Remembered(ScriptSetting::BoxPlotAllPoints),
};

// --- the computation ---

template <typename T>
T* NewCounted(int32_t n)
{
    // One element more than n, because the arrays are indexed from 1; n is widened first so that
    // adding 1 cannot overflow an int32_t. The memory starts zeroed, and the result is null when
    // the allocation fails, which the callers must allow for.
    return static_cast<T*>(std::calloc(static_cast<size_t>(n) + 1, sizeof(T)));
}

// Gives true only with at least one value and, with logarithms, when no non-positive value was
// reported. An empty selection and a non-positive value each write their own report page before
// the false return.
bool ReadValues(R& r, int32_t& firstNonPositive)
{
    firstNonPositive = -1;
    if (!ReadVariableByGroups(WideView(r.variable), WideView(r.filter), WideView(), kNoGroupLimit, kValuesVector, r.n,
                              firstNonPositive, r.selected, true))
        return false;
    if (r.n < 1) {
        ShortReportRow rows[8] = {};
        rows[0] = {WideView(r.variable), IDS_LABEL_VARIABLE};
        WriteNoDataReport(kBoxAndWhiskerReportId, IDS_BOX_AND_WHISKER_TITLE, r.n, false, 0, rows,
                          ShortReportRow{WideView(r.filter), IDS_LABEL_FILTER}, ShortReportRow{});
        return false;
    }
    // The row of the first non-positive value matters only on a logarithmic scale; -1 means that
    // none was found. Catching it here ends the run before any sorting is done.
    if (r.logarithmic && firstNonPositive > 0) {
        WriteInvalidRowReportFor(1, kBoxAndWhiskerReportId, IDS_BOX_AND_WHISKER_TITLE, WideView(r.variable),
                                 WideView(), firstNonPositive);
        return false;
    }
    return true;
}

// The work vector must already be sorted. The result starts as kMissingReal, so that value is what
// the caller gets if the percentile call leaves it untouched.
double Percentile(int32_t n, double p)
{
    double value = kMissingReal;
    WorkVectorPercentile(kValuesVector, n, p, value);
    return value;
}

// log10 of every value in place; false after the page naming the row of a
// value the logarithm cannot take, or on a stop.
bool TakeLogarithms(R& r)
{
    double* x = GetWorkVector(kValuesVector);
    for (int32_t i = 1; i <= r.n; ++i) {
        if (PollThrottleStep()) return false;
        ClearMathError();
        const double value = x[i];
        x[i] = CheckedLog10(value);
        // Both tests are needed to accept a value: the math state must be clean and the value
        // itself above zero. Written as a negated comparison, the second test also refuses a NaN.
        // The math error is cleared before the report so that it does not linger after the return.
        if (!IsMathOk() || !(value > 0.0)) {
            ClearMathError();
            // The row is looked up at the sorted position i, so WorkRowNumbers has to have been
            // reordered together with the values.
            WriteInvalidRowReportFor(1, kBoxAndWhiskerReportId, IDS_BOX_AND_WHISKER_TITLE, WideView(r.variable),
                                     WideView(), WorkRowNumbers[i]);
            return false;
        }
    }
    return true;
}

// The whisker ends: the smallest value not below Q1 - 1.5 IQR and the
// largest not above Q3 + 1.5 IQR, with their indices; the outer fences.
void FindWhiskers(R& r, const double* x)
{
    // Example: for 1 to 9 and 30, Q1 is 3 and Q3 is 8, so the IQR is 5. The inner fences are -4.5
    // and 15.5 and the outer ones -12 and 23. The lower whisker is 1 at index 1; the second loop
    // stops at 30, so the upper whisker is 9 at index 9, and 30 lies beyond the outer fence.
    r.lowerWhiskerIndex = 0;
    r.upperWhiskerIndex = 0;
    // In sorted data, equal first and last values mean that all are equal. The indices stay 0, so
    // WalkBoxPlotMarkers counts no value as lying between the whiskers and shows markers for all
    // of them; the missing fences keep these from being classed as far out.
    if (r.n == 1 || x[1] == x[r.n]) {
        r.lowerWhisker = x[1];
        r.upperWhisker = x[r.n];
        r.lowerOuterFence = kMissingReal;
        r.upperOuterFence = kMissingReal;
        return;
    }
    // The IQR can be zero although the values differ: for 1, 5, 5, 5, 5, 9 both quartiles are 5,
    // all four fences fall on 5, and 1 and 9 become far-out values.
    const double iqr = r.q3 - r.q1;
    r.lowerOuterFence = r.q1 - 3 * iqr;
    r.upperOuterFence = r.q3 + 3 * iqr;
    const double lowerInner = r.q1 - 1.5 * iqr;
    int32_t i = 1;
    while (i < r.n && x[i] < lowerInner) ++i;
    r.lowerWhisker = x[i];
    r.lowerWhiskerIndex = i;
    const double upperInner = r.q3 + 1.5 * iqr;
    while (i <= r.n && x[i] <= upperInner) ++i;
    r.upperWhisker = x[i - 1];
    r.upperWhiskerIndex = i - 1;
}

// The record's own copies of the sorted values and their rows; without
// either the graph shows no markers and no pop-ups. False on a stop.
bool KeepValues(R& r)
{
    // A failed allocation is not an error here: the copy is skipped for that array and the result
    // is still true. Fresh arrays are assigned over the old pointers, so a record computed before
    // must go through ReleaseArrays first.
    r.values = NewCounted<double>(r.n);
    r.rows = NewCounted<int32_t>(r.n);
    const double* x = GetWorkVector(kValuesVector);
    constexpr int32_t kBlock = 65536;
    // Copies slots 0 to n, n + 1 in all, polling for a stop between blocks. With n = 100000 the
    // blocks hold 65536 and 34465 elements.
    for (int32_t from = 0; from <= r.n; from += kBlock) {
        if (PollThrottleStep()) return false;
        const int32_t count = std::min(kBlock, r.n + 1 - from);
        if (r.values) std::memcpy(r.values + from, x + from, static_cast<size_t>(count) * sizeof(double));
        if (r.rows) std::memcpy(r.rows + from, WorkRowNumbers + from, static_cast<size_t>(count) * sizeof(int32_t));
    }
    // Slot 0 was copied along with the first block but holds no value of the variable, so it is
    // set to a known number.
    if (r.values) r.values[0] = 0;
    return true;
}

} // namespace

// The order of the steps matters. Sorting comes first because the extremes and whiskers are read
// by position. The raw statistics must be taken before TakeLogarithms overwrites the vector, and
// KeepValues comes last so that the record holds the plot scale. The logarithm keeps the ascending
// order, so no second sort is needed.
bool ComputeBoxAndWhiskerPlot(BoxAndWhiskerRecord& r)
{
    BeginLongOperation(-1, true);
    int32_t firstNonPositive = -1;
    if (!ReadValues(r, firstNonPositive)) return false;
    // The pop-up compares this stamp with the last data change, so that stored row numbers are not
    // used once the worksheet has changed.
    r.dataStamp = TakeDataStamp();
    if (!SortWorkVector(kValuesVector, r.n)) return false;
    const double* x = GetWorkVector(kValuesVector);
    r.minimum = x[1];
    r.maximum = x[r.n];
    r.rawQ1 = Percentile(r.n, 25);
    r.rawMedian = Percentile(r.n, 50);
    r.rawQ3 = Percentile(r.n, 75);
    if (r.logarithmic && !TakeLogarithms(r)) return false;
    r.axisMinimum = x[1];
    r.axisMaximum = x[r.n];
    // The quartiles are computed anew from the logarithms, because interpolating between
    // logarithms differs from taking the logarithm of an interpolated value. For 1, 10, 100, 1000
    // the raw median is 55, but the median of the logarithms is 1.5, which stands for about 31.6.
    r.q1 = Percentile(r.n, 25);
    r.median = Percentile(r.n, 50);
    r.q3 = Percentile(r.n, 75);
    FindWhiskers(r, x);
    FixAxisRange(r.axisMinimum, r.axisMaximum);
    return KeepValues(r);
}

// --- axes ---

void SetBoxAndWhiskerAxes(void* record, GraphRecord* graph)
{
    // All three label texts are emptied first, then only the one beside the value axis is filled,
    // so a change of orientation leaves no old title behind. The axis across the box has no scale
    // and is marked as not set.
    R& r = Of(record);
    GraphRecord& g = *graph;
    for (uint32_t offset : {kLabelText1Offset, kLabelText2Offset, kLabelText3Offset})
        SetRecordText(g, offset, kLabelTextCapacity, WideView());
    double low = r.axisMinimum, high = r.axisMaximum;
    const int32_t valueAxis = r.vertical ? kAxisArgumentY : kAxisArgumentX;
    SetRecordInt32(g, r.vertical ? kXScaleKindOffset : kYScaleKindOffset, kScaleNotSet);
    ChooseNiceAxisScale(kBoxAndWhiskerGraphTypeCode, valueAxis, r.logarithmic != 0, false, -1, low, high, g);
    WCHAR title[kLabelTextCapacity] = {};
    // The title is the variable's label followed by the filter's. Both calls get a span one unit
    // shorter than the zeroed buffer, which keeps a terminating zero at its end.
    GetVariableOrFilterLabel(kVariablesList, true, WideView(r.variable), WideSpan(title, kLabelTextCapacity - 1));
    AppendFilterLabel(WideSpan(title, kLabelTextCapacity - 1), WideView(r.filter));
    SetRecordText(g, r.vertical ? kLabelText3Offset : kLabelText2Offset, kLabelTextCapacity, WideView(title));
}

namespace {

// A re-run without edit: the stored value axis stays while the data fit.
void RestoreBoxScales(void* record, GraphRecord& g)
{
    R& r = Of(record);
    SetRecordInt32(g, r.vertical ? kXScaleKindOffset : kYScaleKindOffset, kScaleNotSet);
    double low = r.axisMinimum, high = r.axisMaximum;
    RestoreAxisScales(r.vertical ? kAxisArgumentY : kAxisArgumentX, r.logarithmic != 0, false, -1, low, high, g);
}

// The reports hand over their variable, filter and logarithmic flag; the
// dialog still opens.
void TakeLinkContext(void* record, const ReportLinkContext& context)
{
    R& r = Of(record);
    CopyString(WideSpan(r.variable), WideView(context.FirstVariable, kLinkNameUnits - 1));
    CopyString(WideSpan(r.filter), WideView(context.Criterion, kLinkNameUnits - 1));
    r.logarithmic = context.OptionFlag1 != 0 ? 1 : 0;
}

// --- the paint ---

int32_t ValuePosition(const BoxPlotMarkerFrame& f, bool vertical, double v)
{
    // Device y grows downwards, so a vertical plot subtracts the offset from the bottom edge while
    // a horizontal one adds it to the left edge. The sum is formed in 64 bits and clamped
    // afterwards, so a value far off the plot cannot overflow.
    const int32_t offset = DeviceUnits((v - f.axisStart) * f.scale + 0.5);
    return ClampDeviceUnits(vertical ? static_cast<int64_t>(f.plot.bottom) - offset
                                     : static_cast<int64_t>(f.plot.left) + offset);
}

BoxPlotMarkerFrame FrameOf(const DrawContext* context, const R& r, const GraphRecord& g, const BoxScreenLayout& box)
{
    BoxPlotMarkerFrame f;
    f.plot = RECT{context->clipLeft, context->clipTop, context->clipRight, context->clipBottom};
    f.axisStart = GetRecordDouble(g, r.vertical ? kYStartOffset : kXStartOffset);
    f.scale = r.vertical ? context->yScale : context->xScale;
    f.box = box;
    // The box drawing does not need a marker size; DrawBoxAndWhiskerPoints sets it before walking
    // the markers.
    f.markerSize = 0;
    return f;
}

// Markers wait in a run of one kind and go to the drawing together; a
// change of kind draws the run first, so the order of the values stays.
struct MarkerRun {
    DrawContext* context;
    POINT points[kMarkerRun];
    int32_t count;
    bool farOut;
    // The last marker taken, of kind farOut.
    POINT last;
    // False until the first marker is taken; until then last holds no valid point and must not be
    // compared.
    bool drawn;
    void Flush()
    {
        if (count > 0)
            DrawMarkers(context, points, count, farOut ? kFarOutSymbol : kMarkerSymbol,
                        farOut ? kFarOutColour : kMarkerColour);
        count = 0;
    }
};

// Always answers false, so the walk goes on to the last marker, including when a duplicate is
// skipped.
bool PlaceMarker(const BoxPlotMarker& marker, void* data)
{
    MarkerRun& run = *static_cast<MarkerRun*>(data);
    // In a stack of many values the spacing falls below a pixel: a marker
    // of the kind just drawn at the same device point adds nothing to the
    // picture.
    if (run.drawn && run.last.x == marker.at.x && run.last.y == marker.at.y && run.farOut == marker.farOut)
        return false;
    // The run is flushed before farOut changes, since Flush picks the symbol and colour from it.
    // Flushing at kMarkerRun also keeps the next write within the points array.
    if (run.count > 0 && (run.farOut != marker.farOut || run.count == kMarkerRun)) run.Flush();
    run.farOut = marker.farOut;
    run.points[run.count++] = marker.at;
    run.last = marker.at;
    run.drawn = true;
    return false;
}

void DrawBoxAndWhiskerPoints(DrawContext* context, R& r, const GraphRecord& g, const BoxScreenLayout& box)
{
    if (!r.values) return;
    // Only a screen paint updates the layout. Output to another device has its own coordinates,
    // and storing those would make the pop-up look for markers in the wrong place.
    if (context->outputKind == kOutputScreen) r.layout = box;
    BoxPlotMarkerFrame frame = FrameOf(context, r, g, box);
    frame.markerSize = GetMarkerExtent(context);
    // The run carries 4096 points, about 32 KB, so it lives on the heap. malloc leaves it unset,
    // so each field that is read before the first marker has to be filled in below. Without memory
    // the plot simply shows no markers.
    MarkerRun* run = static_cast<MarkerRun*>(std::malloc(sizeof(MarkerRun)));
    if (!run) return;
    run->context = context;
    run->count = 0;
    run->farOut = false;
    run->drawn = false;
    WalkBoxPlotMarkers(r, frame, PlaceMarker, run);
    // Draws the markers still waiting; without it the last run would be lost.
    run->Flush();
    std::free(run);
}

// h is the height of the plot and q half the height of the box, both measured around the centre
// line yc. The whisker line runs straight through from end to end, so the box must follow it, and
// the median must follow the box, or a filled box would hide it.
void DrawHorizontalBox(DrawContext* context, const R& r, const BoxPlotMarkerFrame& f, int32_t yc, int32_t h,
                       int32_t q)
{
    SetElementPen(context, 0, kBoxLineWidth);
    const int32_t low = ValuePosition(f, false, r.lowerWhisker);
    const int32_t high = ValuePosition(f, false, r.upperWhisker);
    DrawLine(context, low, yc, high, yc, kBoxLineColour);
    DrawLine(context, low, yc - h / 6, low, yc + h / 6, kBoxLineColour);
    DrawLine(context, high, yc - h / 6, high, yc + h / 6, kBoxLineColour);
    DrawStyledShape(context, false, ValuePosition(f, false, r.q1), yc - q, ValuePosition(f, false, r.q3), yc + q, 0,
                    kBoxOutline, kBoxPattern, kBoxFill, kBoxLineWidth);
    const int32_t median = ValuePosition(f, false, r.median);
    DrawLine(context, median, yc - q, median, yc + q, kBoxLineColour);
}

} // namespace

// Starts at the lowest value, gathers a group of neighbours, then places the group's markers side
// by side, centred on the box. Gives false without values or when the walk ends without being
// stopped.
bool WalkBoxPlotMarkers(const BoxAndWhiskerRecord& r, const BoxPlotMarkerFrame& f,
                        bool (*place)(const BoxPlotMarker& marker, void* data), void* data)
{
    if (!r.values || r.n < 1) return false;
    const bool vertical = r.vertical != 0;
    const double m = f.markerSize;
    const double room = 0.8 * std::fabs(static_cast<double>(f.box.edgeHigh) - f.box.edgeLow);
    const bool farOutSet = r.lowerOuterFence != kMissingReal && r.upperOuterFence != kMissingReal;
    const double* x = r.values;
    int32_t i = 1;
    while (i <= r.n) {
        const double p = (x[i] - f.axisStart) * f.scale;
        int32_t c = 1;
        // Distance is measured from the first value of the group, not from the previous one, so a
        // group cannot creep along the axis. With a marker size of 8, positions 100, 103, 104 and
        // 105 give a group of three and a new one at 105. A group also ends just before the lower
        // whisker value and just after the upper one, so it lies wholly inside or wholly outside
        // the whiskers.
        while (i < r.n && std::fabs((x[i + 1] - f.axisStart) * f.scale - p) <= m / 2 &&
               i + 1 != r.lowerWhiskerIndex && i != r.upperWhiskerIndex) {
            ++c;
            ++i;
        }
        // i now stands on the last value of the group; testing it alone is enough because no group
        // crosses a whisker end.
        const bool inside = i >= r.lowerWhiskerIndex && i <= r.upperWhiskerIndex;
        if (r.plotAllPoints || !inside) {
            // Markers sit one marker size apart until the stack outgrows the room, then they are
            // squeezed. With room 80 and size 8, five markers keep a spacing of 8 and lie at -16
            // to +16 around the centre; twenty get a spacing of 4 and reach from -38 to +38.
            const double s = c * m > room ? room / c : m;
            const double last = x[i];
            // The whole group takes the kind of its last, largest value, so one stack never mixes
            // two symbols.
            const bool farOut = farOutSet && (last < r.lowerOuterFence || last > r.upperOuterFence);
            const int64_t first = static_cast<int64_t>(f.box.centre) - DeviceUnits((c - 1) * s / 2);
            for (int32_t j = 1; j <= c; ++j) {
                const int32_t index = i - c + j;
                const int32_t along = ValuePosition(f, vertical, x[index]);
                const int32_t across = ClampDeviceUnits(first + DeviceUnits((j - 1) * s));
                const BoxPlotMarker marker{index, vertical ? POINT{across, along} : POINT{along, across}, farOut};
                if (place(marker, data)) return true;
            }
        }
        ++i;
    }
    return false;
}

// Paints the frame, then the box, the markers over it, and the information box last. The layout
// worked out for the box is passed on to the markers, which need its centre and edges for
// stacking.
void DrawBoxAndWhiskerPlot(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view)
{
    R& r = Of(record);
    GraphRecord& g = *graph;
    const FrameLayoutArguments layout{0, 0.0, 0.0, 0, 0, nullptr, 0};
    const FrameAxisSwitches value{true, true, r.logarithmic != 0};
    const FrameAxisSwitches other{false, false, false};
    PaintGraphFrame(kBoxAndWhiskerGraphTypeCode, context, g, view, r.vertical ? other : value,
                    r.vertical ? value : other, layout);
    const int32_t left = context->clipLeft, right = context->clipRight;
    const int32_t top = context->clipTop, bottom = context->clipBottom;
    BoxScreenLayout box{};
    if (r.vertical) {
        const int32_t w = right - left;
        const int32_t centre = left + w / 2;
        // In a plot 600 wide the element is 400 wide and its box 300, so the edges lie 150 either
        // side of the centre. The horizontal form reaches the same share with q = h / 4. These
        // figures must follow any change in how the box is drawn, or the stacks no longer fit it.
        const int32_t width = 2 * w / 3;
        DrawBoxWhiskerElement(context, g, centre, width, false, r.lowerWhisker, r.upperWhisker, kGraphMissingValue,
                              kGraphMissingValue, r.q1, r.median, r.q3, kDefaultBoxSeries);
        // The element's box is three quarters of its width.
        const int32_t half = (3 * width / 4) / 2;
        box = BoxScreenLayout{centre, centre - half, centre + half};
    } else {
        const int32_t h = bottom - top;
        const int32_t yc = top + h / 2;
        const int32_t q = h / 4;
        // The layout is still all zero here, which does no harm because DrawHorizontalBox does not
        // read it; it is filled in on the next line.
        DrawHorizontalBox(context, r, FrameOf(context, r, g, box), yc, h, q);
        box = BoxScreenLayout{yc, yc - q, yc + q};
    }
    DrawBoxAndWhiskerPoints(context, r, g, box);
    DrawGraphInfoBox(context, g, view);
}

namespace {

struct PopupSearch {
    int32_t x;
    int32_t y;
    int32_t tolerance;
    // Index of the marker that was hit; 0 means none, since the values start at 1.
    int32_t found;
};

// Stops the walk at the first marker near the click, so where markers overlap the one with the
// lowest index wins.
bool MatchMarker(const BoxPlotMarker& marker, void* data)
{
    PopupSearch& search = *static_cast<PopupSearch*>(data);
    if (!IsNearClick(search.x, search.y, marker.at.x, marker.at.y, search.tolerance)) return false;
    search.found = marker.index;
    return true;
}

} // namespace

// Finds the marker under a click and opens a pop-up for its case. The coordinates -1, -1 are not a
// position but the request to show the case found by the previous click, which is why popupRow
// outlives the call.
bool ShowBoxAndWhiskerPopup(HWND window, void* record, GraphRecord* graph, GraphViewState* view, int32_t x, int32_t y)
{
    R& r = Of(record);
    if (x == -1 && y == -1) return ShowPointedCase(r.dataStamp, r.popupRow, WideView(r.variable));
    // The previous case is forgotten and its pop-up closed before any of the checks, so a click
    // that hits nothing leaves no old case to be shown later.
    r.popupRow = 0;
    CloseGraphPopup(r.popup);
    if (!r.values || !r.rows || !view || !IsNewerThanDataChange(r.dataStamp)) return false;
    const RECT& plot = view->plot;
    if (!IsNearPlot(*view, x, y)) return false;
    // Must be filled with the same quantities as the paint used, here taken from the view and the
    // saved layout. A difference in marker size alone would group the values differently and move
    // the stacks.
    BoxPlotMarkerFrame frame;
    frame.plot = plot;
    frame.axisStart = GetRecordDouble(*graph, r.vertical ? kYStartOffset : kXStartOffset);
    frame.scale = r.vertical ? view->yScale : view->xScale;
    frame.markerSize = view->markerExtent;
    frame.box = r.layout;
    PopupSearch search{x, y, GraphHitTolerance(*view), 0};
    WalkBoxPlotMarkers(r, frame, MatchMarker, &search);
    if (search.found == 0) return false;
    // Turns the index among the sorted values into the worksheet row it came from.
    r.popupRow = r.rows[search.found];
    ShowCasePopup(window, x, y, r.popupRow, r.popup);
    return true;
}

// Reports the raw statistics, so with logarithms the figures are still in the units of the data.
// Quartiles are left out for a single value. Gives null when the report cannot be started.
HWND WriteBoxAndWhiskerGraphInfo(HWND window, void* record)
{
    const R& r = Of(record);
    if (!BeginGraphReport(IDS_BOX_AND_WHISKER_TITLE)) return nullptr;
    WriteLabelValueRow(false, IDS_LABEL_VARIABLE, WideView(r.variable));
    WriteLabelValueRow(false, IDS_LABEL_FILTER, WideView(r.filter));
    WriteLabelTextRow(IDS_LABEL_SAMPLE_SIZE, r.n);
    if (r.n > 0) {
        WriteLabelNumberRow(IDS_SUMMARY_LOWEST_VALUE, r.minimum);
        WriteLabelNumberRow(IDS_SUMMARY_HIGHEST_VALUE, r.maximum);
        WriteLabelNumberRow(IDS_SUMMARY_MEDIAN, r.rawMedian);
    }
    if (r.n > 1) {
        WriteLabelNumberRow(IDS_RANK_PERCENTILE_25, r.rawQ1);
        WriteLabelNumberRow(IDS_RANK_PERCENTILE_75, r.rawQ3);
    }
    return EndGraphReport(window);
}

// A constexpr object would be private to this source, but the extern declaration in the header
// comes first and gives it external linkage, so that include must stay.
constexpr ProcedureSpec kBoxAndWhiskerSpec = ProcedureSpecOf<BoxAndWhiskerRecord>()
                                                 .Type(kBoxAndWhiskerType)
                                                 .Dialog(ProcedureDialog::OneVariable, kBoxAndWhiskerKind)
                                                 .Report(kBoxAndWhiskerReportId, IDS_BOX_AND_WHISKER_TITLE,
                                                         kBoxAndWhiskerHelpId)
                                                 .Block(kGraphBlobSize)
                                                 .Options(kOptions)
                                                 .Prepares<StartRecord>()
                                                 .Computes<ComputeStep>()
                                                 .Names<ComposeBoxName>()
                                                 .Releases<ReleaseArrays>();

// Built by a lambda that is called on the spot, so that single fields can be assigned by name in a
// constant. resetScales chooses new axes from the data, while restoreScales tries to keep the
// stored ones.
constexpr GraphProcedureSpec kBoxAndWhiskerGraph = [] {
    GraphProcedureSpec g;
    g.procedure = &kBoxAndWhiskerSpec;
    g.graphType = kBoxAndWhiskerGraphTypeCode;
    g.helpId = kBoxAndWhiskerHelpId;
    g.titleId = IDS_BOX_AND_WHISKER_TITLE;
    g.paint = DrawBoxAndWhiskerPlot;
    g.freeRecords = FreeBoxAndWhiskerRecords;
    g.clickGraph = ShowBoxAndWhiskerPopup;
    g.writeGraphInfo = WriteBoxAndWhiskerGraphInfo;
    g.resetScales = InInterfaceLanguage<SetBoxAndWhiskerAxes>;
    g.restoreScales = RestoreBoxScales;
    g.fromLink = TakeLinkContext;
    return g;
}();

// The menu, script and link entries all end here; a context is passed only for a report link.
void RunBoxAndWhiskerPlot(bool fromScript, const ReportLinkContext* context)
{
    RunGraphProcedure(kBoxAndWhiskerGraph, fromScript, context);
}

// The registry's signature requires the second argument, but there is only one form of this plot,
// so it is ignored.
void RunBoxAndWhiskerPlotEntry(bool fromScript, int32_t) { RunBoxAndWhiskerPlot(fromScript, nullptr); }

void RunBoxAndWhiskerPlotFromLink(ReportLinkContext& context) { RunBoxAndWhiskerPlot(false, &context); }

HWND RerunBoxAndWhiskerPlot(SavedAnalysis*& item, bool withDialog)
{
    return RerunGraphProcedure(kBoxAndWhiskerGraph, item, withDialog);
}

// Ties the type number of stored items to the rerun function, so it has to be called before such
// an item can be recalled.
void RegisterBoxAndWhiskerPlot() { RegisterRecallProc(kBoxAndWhiskerType, RerunBoxAndWhiskerPlot); }

bool AskBoxAndWhiskerVariables(BoxAndWhiskerRecord& r) { return AskProcedureSettings(kBoxAndWhiskerSpec, &r, false); }

void StoreBoxAndWhiskerSettings(WideSpan name, uint8_t* block, const BoxAndWhiskerRecord& r)
{
    StoreProcedureSettings(kBoxAndWhiskerSpec, name, block, kParameterAreaSize, &r);
}

// The new item replaces whatever the pointer held; an earlier item is not freed here.
void CreateBoxAndWhiskerItem(const BoxAndWhiskerRecord& r, SavedAnalysis*& item)
{
    item = NewProcedureItem(kBoxAndWhiskerSpec, &r);
}

HWND CreateBoxAndWhiskerWindow(BoxAndWhiskerRecord*& record, GraphRecord*& graph)
{
    return CreateGraphProcedureWindow(kBoxAndWhiskerGraph, record, graph);
}

void FreeBoxAndWhiskerRecords(void* record) { FreeGraphProcedureRecord(kBoxAndWhiskerGraph, record); }
