/*
 * Plots how closely one or two comparison variables agree with a reference variable, as folded
 * percentile curves of their paired differences. ComputeMountainPlot handles the comparisons in
 * turn through the same two shared work vectors, so each one's sorted differences, extremes,
 * percentiles and row numbers are copied into the record before the next is read. The axis, paint,
 * click and information page callbacks then work from that record. Paint and click place points
 * with the same folding and device formulas, which is what lets a click find a drawn marker. Two
 * constant specifications at the end connect these functions to the general procedure and graph
 * window code.
 */
#include "app/procedures/distplots/mountain_plot.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/ui_strings.h"
#include "app/document/variables_list.h"
#include "app/framework/analysis_types.h"
#include "app/framework/procedure_items.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/recall_registry.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/framework/script_settings.h"
#include "app/framework/short_reports.h"
#include "app/graphs/axis_scale.h"
#include "app/graphs/element_styles.h"
#include "app/graphs/info_box.h"
#include "app/graphs/lines.h"
#include "app/graphs/markers.h"
#include "app/graphs/shared_routines.h"
#include "app/graphs/xy_frame.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/statsupport/grouped_readers.h"
#include "app/statsupport/order_statistics.h"
#include "app/statsupport/work_vectors.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/descriptive_ids.h"
#include "lang/distplots_ids.h"
#include "lang/framework_ids.h"
#include "lang/procedures_common_ids.h"
#include "lang/worksheet_ids.h"
#include "platform/gdi.h"

namespace {

using R = MountainPlotRecord;
namespace B = MountainPlotBlock;

constexpr int32_t kReferenceVector = 1;
constexpr int32_t kComparisonVector = 2;
// Comparison c (1, 2) draws with line style 899 + c, width 204, colour
// 699 + c, markers 499 + c in colour 599 + c.
constexpr int32_t kLineStyleBase = 899;
constexpr int32_t kLineWidth = 204;
constexpr int32_t kLineColourBase = 699;
constexpr int32_t kMarkerSymbolBase = 499;
constexpr int32_t kMarkerColourBase = 599;
constexpr int32_t kSeriesPenKind = 3;
constexpr double kFoldedPeak = 50;

R& Of(void* record) { return *static_cast<R*>(record); }

// Here c is 0 or 1, while the element numbers above count the comparisons from 1; the drawing code
// therefore adds c + 1 to each base.
const WCHAR* MethodOf(const R& r, int32_t c) { return c == 0 ? r.method1 : r.method2; }
// An empty name marks a comparison as unused. Either one may be empty, so the code tests each by
// index and does not assume that a single method is method1.
bool Uses(const R& r, int32_t c) { return MethodOf(r, c)[0] != 0; }
bool UsesBoth(const R& r) { return Uses(r, 0) && Uses(r, 1); }

// --- settings ---

void StartRecord(R& r, ProcedureRoad, int32_t) { r.popupRow = -1; }

// "method 1, method 2" when both are given.
void ComparisonText(const R& r, WideSpan text)
{
    if (UsesBoth(r)) {
        CopyString(text, WideView(r.method1));
        AppendString(text, WideView(u", "));
        AppendString(text, WideView(r.method2));
    } else {
        // A single method may stand in the second field. With both fields empty the text is empty
        // too.
        CopyString(text, WideView(Uses(r, 0) ? r.method1 : r.method2));
    }
}

void ComposeName(const R& r, WideSpan name)
{
    // Room for two names, the two characters of the separator and more. The span passed on is one
    // element shorter than the zeroed array, so text kept within it is still followed by a zero.
    WCHAR comparison[2 * kNameCapacity + 2] = {};
    ComparisonText(r, WideSpan(comparison, 2 * kNameCapacity + 1));
    ComposeVariablePairTitle(name, WideView(r.reference), false, WideView(comparison), false, WideView(),
                             WideView(r.filter));
}

bool ComputeStep(R& r) { return ComputeMountainPlot(r); }

// Works at any stage of a run: a comparison that was not computed holds null pointers, which free
// accepts. Setting the pointers to null afterwards makes a second release harmless, and
// DrawComparison and the click handler take a null array as nothing to show.
void ReleaseArrays(R& r)
{
    for (MountainPlotComparison& c : r.comparison) {
        std::free(c.rows);
        std::free(c.differences);
        c.rows = nullptr;
        c.differences = nullptr;
    }
    // The window closes its pop-up itself.
    r.popup = nullptr;
}

// Any non-zero byte in a stored block counts as marks on, and the record then holds exactly 0 or
// 1.
void CheckStoredSettings(R& r, SavedAnalysis&) { r.marks = r.marks != 0 ? 1 : 0; }

// Each row ties one record field to its dialog slot and its place in the stored block. The names
// can also come from a script line; the marks flag has no script field and is a remembered setting
// instead. Changing a stored offset would make existing saved items load wrongly.
constexpr ProcedureOptionRow kOptions[] = {
    Option<&R::reference>().Dialog(DialogSlot::Name1).Stored(B::Reference).Script(ScriptField::Variable1),
    Option<&R::method1>().Dialog(DialogSlot::Name2).Stored(B::Comparison1).Script(ScriptField::Variable2),
    Option<&R::method2>().Dialog(DialogSlot::Name3).Stored(B::Comparison2).Script(ScriptField::Variable3),
    Option<&R::filter>().Dialog(DialogSlot::Name9).Stored(B::Filter).Script(ScriptField::Filter1),
    Option<&R::marks>().Dialog(DialogSlot::Flag1).Stored(B::Marks).Remembered(ScriptSetting::MountainPlotMarks),
};

// --- the computation ---

template <typename T>
T* NewCounted(int32_t n)
{
    // One element more than n, because the arrays are indexed from 1 like the work vectors;
    // element 0 stays zero. The sum is formed in size_t, so n + 1 cannot overflow an int32_t.
    // Returns null when memory runs out.
    return static_cast<T*>(std::calloc(static_cast<size_t>(n) + 1, sizeof(T)));
}

void WriteTooFewPairs(const R& r, int32_t n)
{
    // All three names are listed whichever comparison had too few pairs; n is the count of the one
    // that failed. The unused rows stay zeroed.
    ShortReportRow rows[8] = {};
    rows[0] = {WideView(r.reference), IDS_MOUNTAIN_REFERENCE};
    rows[1] = {WideView(r.method1), IDS_MOUNTAIN_COMPARISON_1};
    rows[2] = {WideView(r.method2), IDS_MOUNTAIN_COMPARISON_2};
    WriteNoDataReport(kMountainPlotReportId, IDS_VARS_TITLE_MOUNTAIN, n, false, 0, rows,
                      ShortReportRow{WideView(r.filter), IDS_LABEL_FILTER}, ShortReportRow{});
}

// A difference as an unsigned key in the same order (negative values
// reversed below the positive ones).
uint64_t OrderKey(double d)
{
    // A non-negative value gets its top bit set, a negative one has all bits inverted. So 1.0
    // (0x3FF0000000000000) becomes 0xBFF0000000000000, -1.0 becomes 0x400FFFFFFFFFFFFF and -2.0
    // becomes 0x3FFFFFFFFFFFFFFF, which puts -2 below -1 below 1. A -0.0 comes just before 0.0
    // instead of tying with it.
    uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    return (bits >> 63) != 0 ? ~bits : bits | (uint64_t{1} << 63);
}

double DifferenceOf(uint64_t key)
{
    // A set top bit in the key means the difference was not negative. Both branches undo OrderKey
    // bit for bit, so a difference returns from the sort unchanged.
    const uint64_t bits = (key >> 63) != 0 ? key & ~(uint64_t{1} << 63) : ~key;
    double d = 0;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

struct KeyedRow {
    uint64_t key;
    int32_t row;
};

// A stable radix sort of the keys, 16 bits at a time from the lowest; a
// digit that all keys share is skipped. The rows come in reading order,
// so equal differences keep the order of their rows.
void RadixSort(KeyedRow* a, KeyedRow* scratch, int32_t n)
{
    // Needs n of at least 1, since a[0] is read below; ComputeComparison has already turned away
    // smaller samples. The counters are 32 bits wide, enough for any int32_t n.
    constexpr int32_t kBuckets = 1 << 16;
    std::vector<uint32_t> count(kBuckets);
    for (int32_t shift = 0; shift < 64; shift += 16) {
        std::fill(count.begin(), count.end(), 0u);
        for (int32_t i = 0; i < n; ++i) ++count[(a[i].key >> shift) & 0xFFFF];
        // If the bucket of the first key holds all n keys, this digit cannot change the order, and
        // the rows stay where they are in a. Small non-negative whole differences, for example,
        // have only zero bits in their lowest digit.
        if (count[(a[0].key >> shift) & 0xFFFF] == static_cast<uint32_t>(n)) continue;
        uint32_t start = 0;
        // Turns the counts into the first position of each bucket: counts 2, 0, 3 become 0, 2, 2.
        for (uint32_t& c : count) {
            const uint32_t k = c;
            c = start;
            start += k;
        }
        // Reading forwards and advancing the bucket's position after each row keeps rows with
        // equal digits in their earlier order. The later passes depend on this, as it preserves
        // the order made by the lower digits.
        for (int32_t i = 0; i < n; ++i) scratch[count[(a[i].key >> shift) & 0xFFFF]++] = a[i];
        // Copying back after each pass leaves the result in a, however many digits were skipped.
        std::copy(scratch, scratch + n, a);
    }
}

// The differences of vector 1 ascending over 1..n; with the rows (for the
// marks' pop-ups) each row moves with its difference, equal differences in
// the order of their rows. The shared sort of the work vectors keeps the
// order of its reference sort for ties, at several times the cost; the
// plot does not need it. False only when the sort it falls back on (no
// memory for the keys) was stopped.
bool SortDifferences(int32_t n, bool withRows)
{
    double* d = GetWorkVector(kReferenceVector);
    if (!withRows) {
        // Moves the differences alone, so from here on WorkRowNumbers no longer corresponds to
        // them. That is acceptable because the caller copies the row numbers only when marks are
        // on.
        std::sort(d + 1, d + n + 1);
        return true;
    }
    // One block serves both purposes: the first n entries are the keys, the second n the scratch
    // area of the radix sort.
    KeyedRow* keys = static_cast<KeyedRow*>(std::malloc(2 * static_cast<size_t>(n) * sizeof(KeyedRow)));
    if (!keys) return SortWorkVector(kReferenceVector, n);
    // The work vector and the row numbers count from 1, the keys from 0. The key already contains
    // the whole difference, so the vector can be overwritten afterwards.
    for (int32_t i = 1; i <= n; ++i) keys[i - 1] = KeyedRow{OrderKey(d[i]), WorkRowNumbers[i]};
    RadixSort(keys, keys + n, n);
    for (int32_t i = 1; i <= n; ++i) {
        d[i] = DifferenceOf(keys[i - 1].key);
        WorkRowNumbers[i] = keys[i - 1].row;
    }
    std::free(keys);
    return true;
}

// Comparison c's differences, sorted, its extremes and percentiles, its
// rows when marks are drawn. False after the no-data page, on a failed
// allocation or on a stop.
bool ComputeComparison(R& r, int32_t c)
{
    MountainPlotComparison& m = r.comparison[c];
    // Overwrites both work vectors with the pairs of this comparison. Whatever the previous
    // comparison still needs must already be in its part of the record.
    if (!ReadVariablePairByGroups(WideView(r.reference), WideView(MethodOf(r, c)), WideView(), WideView(r.filter),
                                  WideView(), WideView(), kNoGroupLimit, kReferenceVector, kComparisonVector, 0, m.n,
                                  m.selected))
        return false;
    if (m.n <= 2) {
        WriteTooFewPairs(r, m.n);
        return false;
    }
    // The record owns this array from here on. The early returns below do not free it;
    // ReleaseArrays does.
    m.differences = NewCounted<double>(m.n);
    if (!m.differences) {
        ShowOutOfMemoryError(nullptr);
        return false;
    }
    double* d = GetWorkVector(kReferenceVector);
    const double* comparison = GetWorkVector(kComparisonVector);
    for (int32_t i = 1; i <= m.n; ++i) {
        if (PollThrottleStep()) return false;
        // The subtraction is done in place, so vector 1 stops holding the reference. A reference
        // of 5.2 against a comparison of 5.0 gives 0.2; a positive difference means the reference
        // read higher.
        d[i] -= comparison[i];
    }
    if (!SortDifferences(m.n, r.marks != 0)) return false;
    d = GetWorkVector(kReferenceVector);
    // The vector is ascending and counts from 1, so its ends are the extremes.
    m.minimum = d[1];
    m.maximum = d[m.n];
    // Comparison 1 sets the range; comparison 2 widens it (alone, the
    // initial 0 .. 0).
    if (c == 0) {
        r.axisMinimum = m.minimum;
        r.axisMaximum = m.maximum;
    } else {
        // When comparison 2 is used alone the range therefore includes 0: differences from 3 to 8
        // give 0 to 8, not 3 to 8.
        if (m.minimum < r.axisMinimum) r.axisMinimum = m.minimum;
        if (m.maximum > r.axisMaximum) r.axisMaximum = m.maximum;
    }
    // Below rank 1 the smallest difference, above n the largest.
    for (int32_t k = 0; k < kMountainPercentileCount; ++k)
        WorkVectorPercentile(kReferenceVector, m.n, kMountainPercentiles[k], m.percentiles[k]);
    // The graph needs the differences long after the work vector has been reused, so it gets a
    // copy of its own.
    for (int32_t i = 1; i <= m.n; ++i) {
        if (PollThrottleStep()) return false;
        m.differences[i] = d[i];
    }
    if (r.marks) {
        // Running out of memory here does not end the run. The curve and markers are still drawn
        // from the differences, and the click handler passes over a comparison without rows. The
        // copy includes the unused element 0, hence n + 1 elements.
        m.rows = NewCounted<int32_t>(m.n);
        if (m.rows) std::memcpy(m.rows, WorkRowNumbers, (static_cast<size_t>(m.n) + 1) * sizeof(int32_t));
    }
    return true;
}

} // namespace

// For n = 10 the ranks 1, 5, 6 and 10 give p = 5, 45, 55 and 95, folded to 5, 45, 45 and 5. With
// an odd n the middle rank reaches the peak exactly: rank 3 of 5 gives 50. For j in 1..n the
// result lies above 0 and does not exceed 50. n must not be 0.
double MountainFoldedPercentile(int32_t j, int32_t n)
{
    const double p = 100.0 * (j - 0.5) / n;
    return p <= kFoldedPeak ? p : 100.0 - p;
}

bool ComputeMountainPlot(MountainPlotRecord& r)
{
    BeginLongOperation(-1, true);
    // Taken before the first pair is read. The click handler compares it with later data changes
    // before it relies on the stored row numbers.
    r.dataStamp = TakeDataStamp();
    // The range must start afresh on each run, because the second comparison only ever widens it.
    r.axisMinimum = 0;
    r.axisMaximum = 0;
    // The first failure ends the run, so comparison 2 is not read after comparison 1 failed.
    // Arrays already filled stay in the record until it is released.
    for (int32_t c = 0; c < 2; ++c)
        if (Uses(r, c) && !ComputeComparison(r, c)) return false;
    // Adjusts the common range once both comparisons are in it. The minimum and maximum of each
    // comparison keep the measured values, which the information page shows.
    FixAxisRange(r.axisMinimum, r.axisMaximum);
    return true;
}

// --- axes ---

namespace {

void LabelOf(const WCHAR* name, WideSpan label) { GetVariableOrFilterLabel(kVariablesList, true, WideView(name), label); }

} // namespace

void SetMountainPlotAxes(void* record, GraphRecord* graph)
{
    R& r = Of(record);
    GraphRecord& g = *graph;
    SetRecordText(g, kLabelText1Offset, kLabelTextCapacity, WideView());
    WCHAR title[kLabelTextCapacity] = {};
    const WideSpan span(title, kLabelTextCapacity - 1);
    NameString label;
    LabelOf(r.reference, label);
    // With two methods no single one can be named on the axis, so the title is a general text
    // followed by the reference's label, and the legend tells the curves apart. With one method
    // the title reads reference - comparison, the direction of the subtraction.
    if (UsesBoth(r)) {
        LoadUiString(IDS_MOUNTAIN_DIFFERENCE_AXIS, span);
        AppendString(span, WideView(label));
    } else {
        CopyString(span, WideView(label));
        AppendString(span, WideView(u" - "));
        NameString method;
        LabelOf(Uses(r, 0) ? r.method1 : r.method2, method);
        AppendString(span, WideView(method));
    }
    AppendFilterLabel(span, WideView(r.filter));
    SetRecordText(g, kLabelText2Offset, kLabelTextCapacity, WideView(title));
    // The buffer is used again, so it is cleared to leave nothing of the difference title behind
    // the next text.
    std::memset(title, 0, sizeof title);
    LoadUiString(IDS_MOUNTAIN_PERCENTILE_AXIS, span);
    SetRecordText(g, kLabelText3Offset, kLabelTextCapacity, WideView(title));
    double low = r.axisMinimum, high = r.axisMaximum;
    ChooseNiceAxisScale(kMountainPlotGraphType, kAxisArgumentX, false, false, -1, low, high, g);
    // Folding keeps every percentile at or below 50, so this axis is the same for all data.
    low = 0;
    high = kFoldedPeak;
    ChooseNiceAxisScale(kMountainPlotGraphType, kAxisArgumentY, false, false, -1, low, high, g);
    if (UsesBoth(r)) InitLegendSpec(g, WideView(), kInfoBoxFree, kAnchorTopRight);
}

namespace {

// A re-run without edit: the difference axis as stored while the data fit
// it; the percentile axis as stored.
void RestoreMountainPlotScales(void* record, GraphRecord& g)
{
    R& r = Of(record);
    double low = r.axisMinimum, high = r.axisMaximum;
    RestoreAxisScales(kAxisArgumentX, false, false, -1, low, high, g);
}

// --- the paint ---

struct PlotFrame {
    // The plot rectangle in device units, the data values at the axis starts and the device units
    // per data unit, bundled so that both the curve and the click test can convert a point with
    // At.
    RECT plot;
    double xStart, yStart, xScale, yScale;
    POINT At(double d, double f) const
    {
        return MountainPlotDevicePoint(plot, xStart, yStart, xScale, yScale, d, f);
    }
};

PlotFrame FrameOf(const DrawContext* context, const GraphRecord& g)
{
    return PlotFrame{RECT{context->clipLeft, context->clipTop, context->clipRight, context->clipBottom},
                     GetRecordDouble(g, kXStartOffset), GetRecordDouble(g, kYStartOffset), context->xScale,
                     context->yScale};
}

// The lower end of the percentile axis back at 0, whatever the user set.
void PercentileAxisFromZero(GraphRecord& g)
{
    // The lower end is the smaller of the two, which on a reversed axis is the end: 10 to 50
    // becomes 0 to 50, and 50 to 10 becomes 50 to 0. The change is made in the graph record
    // itself, so it outlasts this paint.
    const double start = GetRecordDouble(g, kYStartOffset), end = GetRecordDouble(g, kYEndOffset);
    SetRecordDouble(g, start < end ? kYStartOffset : kYEndOffset, 0.0);
}

// Indexed from 1 for the comparisons; entry 0 is kept empty. The layout is told 2 labels although
// the array has three entries. PaintFrame refills it at each paint with two methods, since all
// plot windows share it.
InfoBoxLabel g_legend[3];

void PaintFrame(DrawContext* context, const R& r, GraphRecord& g, GraphViewState* view)
{
    const bool legend = UsesBoth(r);
    if (legend) {
        g_legend[0][0] = 0;
        LabelOf(r.method1, WideSpan(g_legend[1]));
        LabelOf(r.method2, WideSpan(g_legend[2]));
    }
    const FrameLayoutArguments layout{0, 0, 0, kInfoBoxLineWithMarkers, legend ? 2 : 0, legend ? g_legend : nullptr,
                                      0};
    const FrameAxisSwitches axis{true, true, false};
    PaintGraphFrame(kMountainPlotGraphType, context, g, view, axis, axis, layout);
}

// One comparison's curve, runs of points on one device pixel collapsed, and
// its markers. False on a stop.
bool DrawComparison(DrawContext* context, const R& r, int32_t c, const PlotFrame& f)
{
    const MountainPlotComparison& m = r.comparison[c];
    // Having nothing to draw is not a stop. Returning true lets the caller go on to the other
    // comparison, and the same holds when the buffer below cannot be allocated.
    if (!m.differences || m.n < 1) return true;
    POINT* at = static_cast<POINT*>(std::malloc(static_cast<size_t>(m.n) * sizeof(POINT)));
    if (!at) return true;
    SetSeriesPen(context, kSeriesPenKind, kLineStyleBase + c + 1, kLineWidth);
    int32_t kept = 0;
    for (int32_t j = 1; j <= m.n; ++j) {
        if (PollThrottleStep()) {
            std::free(at);
            return false;
        }
        const POINT p = f.At(m.differences[j], MountainFoldedPercentile(j, m.n));
        // Compares with the last point kept, so a run such as (10, 20), (10, 20), (11, 20) keeps
        // two points. Dropping repeats does not alter the drawn path.
        if (kept > 0 && at[kept - 1].x == p.x && at[kept - 1].y == p.y) continue;
        at[kept++] = p;
    }
    // If all differences fall on one device pixel a single point is left, which makes no line; the
    // markers below are still drawn.
    if (m.n > 1 && kept >= 2) DrawPolyline(context, at, kept, kLineColourBase + c + 1);
    if (r.marks) {
        // The collapsing above left fewer points in the buffer, so it is filled again with all n
        // of them, one marker for each difference. It was allocated for n points from the start.
        for (int32_t j = 1; j <= m.n; ++j) at[j - 1] = f.At(m.differences[j], MountainFoldedPercentile(j, m.n));
        DrawMarkers(context, at, m.n, kMarkerSymbolBase + c + 1, kMarkerColourBase + c + 1);
    }
    std::free(at);
    return true;
}

} // namespace

POINT MountainPlotDevicePoint(const RECT& plot, double xStart, double yStart, double xScale, double yScale, double d,
                              double f)
{
    // Device y grows downwards, so the percentile is subtracted from the bottom edge. With the
    // left edge at 100, an axis start of -2 and 50 units per data unit, a difference of 1 lies 3 *
    // 50 = 150 units from the edge, at about 250. The edge is added in 64 bits and the sum clamped
    // afterwards, so far-off points do not wrap round.
    return POINT{ClampDeviceUnits(static_cast<int64_t>(plot.left) + DeviceUnits(0.5 + (d - xStart) * xScale)),
                 ClampDeviceUnits(static_cast<int64_t>(plot.bottom) - DeviceUnits(0.5 + (f - yStart) * yScale))};
}

void DrawMountainPlot(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view)
{
    R& r = Of(record);
    GraphRecord& g = *graph;
    // The paint polls on a throttle of its own; a computation it came
    // during goes on with its own phase.
    const uint64_t throttle[2] = {LongOperation.PollThrottle[0], LongOperation.PollThrottle[1]};
    LongOperation.PollThrottle[0] = 1;
    LongOperation.PollThrottle[1] = 1;
    // Must come before the frame is painted and its geometry is read, so that the axis and the
    // curves share the same start.
    PercentileAxisFromZero(g);
    PaintFrame(context, r, g, view);
    const PlotFrame f = FrameOf(context, g);
    // A stop leaves out the remaining curve, but the information box is still drawn and the
    // throttle below still restored.
    for (int32_t c = 0; c < 2; ++c)
        if (Uses(r, c) && !DrawComparison(context, r, c, f)) break;
    DrawGraphInfoBox(context, g, view);
    LongOperation.PollThrottle[0] = throttle[0];
    LongOperation.PollThrottle[1] = throttle[1];
}

bool ShowMountainPlotPopup(HWND window, void* record, GraphRecord* graph, GraphViewState* view, int32_t x, int32_t y)
{
    R& r = Of(record);
    // The pair -1, -1 is not a click but a request for the case that the last click found. It has
    // to be handled before popupRow is reset.
    if (x == -1 && y == -1) return ShowPointedCase(r.dataStamp, r.popupRow, WideView(r.reference));
    r.popupRow = 0;
    // The old pop-up goes even if the new click turns out to hit nothing.
    CloseGraphPopup(r.popup);
    // Row numbers are kept only with marks on, and after a change of the data they might point at
    // other cases, so an outdated stamp ends the search.
    if (!view || !r.marks || !IsNewerThanDataChange(r.dataStamp) || !IsNearPlot(*view, x, y)) return false;
    const PlotFrame f{view->plot, GetRecordDouble(*graph, kXStartOffset), GetRecordDouble(*graph, kYStartOffset),
                      view->xScale, view->yScale};
    const int32_t tolerance = GraphHitTolerance(*view);
    // The first hit wins. Where markers overlap, comparison 1 comes before comparison 2, and
    // within a comparison the smaller difference comes first.
    for (const MountainPlotComparison& m : r.comparison) {
        if (!m.differences || !m.rows) continue;
        for (int32_t j = 1; j <= m.n; ++j) {
            const POINT p = f.At(m.differences[j], MountainFoldedPercentile(j, m.n));
            if (!IsNearClick(x, y, p.x, p.y, tolerance)) continue;
            r.popupRow = m.rows[j];
            ShowCasePopup(window, x, y, r.popupRow, r.popup);
            return true;
        }
    }
    return false;
}

HWND WriteMountainPlotGraphInfo(HWND window, void* record)
{
    const R& r = Of(record);
    if (!BeginGraphReport(IDS_VARS_TITLE_MOUNTAIN)) return nullptr;
    WriteLabelValueRow(false, IDS_MOUNTAIN_REFERENCE, WideView(r.reference));
    WriteLabelValueRow(false, IDS_MOUNTAIN_COMPARISON_1, WideView(r.method1));
    WriteLabelValueRow(false, IDS_MOUNTAIN_COMPARISON_2, WideView(r.method2));
    WriteLabelValueRow(false, IDS_LABEL_FILTER, WideView(r.filter));
    // The page's order of the percentiles, outermost last, by their index
    // in the record.
    struct Row {
        uint32_t label;
        int32_t index;
    };
    // Index 4, the median, is left out because it has a row of its own above the list. The indices
    // follow kMountainPercentiles, so a change of order there must be repeated here.
    static constexpr Row kRows[] = {{IDS_MOUNTAIN_P2_5, 0}, {IDS_MOUNTAIN_P5, 1},   {IDS_MOUNTAIN_P10, 2},
                                    {IDS_MOUNTAIN_P25, 3},  {IDS_MOUNTAIN_P75, 5},  {IDS_MOUNTAIN_P90, 6},
                                    {IDS_MOUNTAIN_P95, 7},  {IDS_MOUNTAIN_P97_5, 8}};
    for (int32_t c = 0; c < 2; ++c) {
        if (!Uses(r, c)) continue;
        const MountainPlotComparison& m = r.comparison[c];
        EndGraphInfoTable();
        WriteSpanningLabelRow(c == 0 ? IDS_MOUNTAIN_COMPARISON_1_HEADING : IDS_MOUNTAIN_COMPARISON_2_HEADING);
        WriteLabelTextRow(IDS_LABEL_SAMPLE_SIZE, m.n);
        WriteLabelNumberRow(IDS_SUMMARY_LOWEST_VALUE, m.minimum);
        WriteLabelNumberRow(IDS_SUMMARY_HIGHEST_VALUE, m.maximum);
        WriteLabelNumberRow(IDS_SUMMARY_MEDIAN, m.percentiles[4]);
        WriteHtml("<tr><td colspan=2>");
        WriteUiLabel(kNormalText, IDS_SUMMARY_PERCENTILES);
        WriteHtml("</td></tr>");
        for (const Row& row : kRows) WriteLabelNumberRow(row.label, m.percentiles[row.index]);
    }
    return EndGraphReport(window);
}

// Gives the general procedure code its steps for this record type: preparing it, correcting loaded
// settings, computing, naming and releasing. The report and dialog identifiers here must agree
// with those used in the graph specification and the no-data page.
constexpr ProcedureSpec kMountainPlotSpec = ProcedureSpecOf<MountainPlotRecord>()
                                                .Type(kMountainPlotType)
                                                .Dialog(ProcedureDialog::Variables, kMountainPlotDialogKind)
                                                .Report(kMountainPlotReportId, IDS_VARS_TITLE_MOUNTAIN,
                                                        kMountainPlotHelpId)
                                                .Block(kGraphBlobSize)
                                                .Options(kOptions)
                                                .Prepares<StartRecord>()
                                                .AfterLoad<CheckStoredSettings>()
                                                .Computes<ComputeStep>()
                                                .Names<ComposeName>()
                                                .Releases<ReleaseArrays>();

constexpr GraphProcedureSpec kMountainPlotGraph = [] {
    GraphProcedureSpec g;
    g.procedure = &kMountainPlotSpec;
    g.graphType = kMountainPlotGraphType;
    g.helpId = kMountainPlotHelpId;
    g.titleId = IDS_VARS_TITLE_MOUNTAIN;
    g.paint = DrawMountainPlot;
    g.freeRecords = FreeMountainPlotRecords;
    g.clickGraph = ShowMountainPlotPopup;
    g.writeGraphInfo = WriteMountainPlotGraphInfo;
    // The axis function loads interface texts, so it is wrapped to run in the interface language.
    // RestoreMountainPlotScales loads none and is entered as it is.
    g.resetScales = InInterfaceLanguage<SetMountainPlotAxes>;
    g.restoreScales = RestoreMountainPlotScales;
    g.dialogOnScript = true;
    return g;
}();

void RunMountainPlot(bool fromScript) { RunGraphProcedure(kMountainPlotGraph, fromScript, nullptr); }

// Adapts RunMountainPlot to an entry with a variant number, which is ignored because this plot has
// one form.
void RunMountainPlotEntry(bool fromScript, int32_t) { RunMountainPlot(fromScript); }

HWND RerunMountainPlot(SavedAnalysis*& item, bool withDialog)
{
    return RerunGraphProcedure(kMountainPlotGraph, item, withDialog);
}

// Connects saved items of this type with RerunMountainPlot, so it has to run before such an item
// is opened again.
void RegisterMountainPlot() { RegisterRecallProc(kMountainPlotType, RerunMountainPlot); }

bool AskMountainPlotVariables(MountainPlotRecord& r) { return AskProcedureSettings(kMountainPlotSpec, &r, false); }

void StoreMountainPlotSettings(WideSpan name, uint8_t* block, const MountainPlotRecord& r)
{
    StoreProcedureSettings(kMountainPlotSpec, name, block, kParameterAreaSize, &r);
}

void CreateMountainPlotItem(const MountainPlotRecord& r, SavedAnalysis*& item)
{
    item = NewProcedureItem(kMountainPlotSpec, &r);
}

HWND CreateMountainPlotWindow(MountainPlotRecord*& record, GraphRecord*& graph)
{
    return CreateGraphProcedureWindow(kMountainPlotGraph, record, graph);
}

// Also the window's freeRecords callback, through which a closed window's record is given back.
void FreeMountainPlotRecords(void* record) { FreeGraphProcedureRecord(kMountainPlotGraph, record); }
