/*
 * Turns one worksheet variable into a cumulative frequency graph, from the settings and the
 * computation to the paint, the click and the text report. The run and re-run entries hand
 * kCumulativeFrequencyGraph to the shared graph procedure code, and that table together with
 * kCumulativeFrequencySpec names the functions here as callbacks. ComputeCumulativeFrequency works
 * on a shared work vector in a fixed order (read, sort, statistics, copy) and leaves its results
 * in the parameter record. The paint and the click handler then work from that record and the
 * graph record alone, and both place points through the same percentage and device formulas, so a
 * click lands where a marker was drawn.
 */
#include "app/procedures/distplots/cumulative_frequency.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "app/base/long_operation.h"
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
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/framework/script_settings.h"
#include "app/framework/short_reports.h"
#include "app/graphs/axis_scale.h"
#include "app/graphs/colour_schemes.h"
#include "app/graphs/element_styles.h"
#include "app/graphs/info_box.h"
#include "app/graphs/lines.h"
#include "app/graphs/markers.h"
#include "app/graphs/shared_routines.h"
#include "app/graphs/xy_frame.h"
#include "app/probability/probability.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/procedures/common/vector_means.h"
#include "app/statsupport/category_table.h"
#include "app/statsupport/grouped_readers.h"
#include "app/statsupport/work_vectors.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/descriptive_ids.h"
#include "lang/distplots_ids.h"
#include "lang/framework_ids.h"
#include "lang/procedures_common_ids.h"
#include "lang/worksheet_ids.h"

namespace {

using P = CumulativeFrequencyParameters;
namespace B = CumulativeFrequencyBlock;

constexpr int32_t kValuesVector = 1;
// The whole sample's normal curve: pen style, width and colour elements.
constexpr int32_t kNormalStyle = 51;
constexpr int32_t kNormalWidth = 52;
// DrawCumulativeNormalCurve passes this negated to DrawPolyline, while the series colours go in as
// positive numbers.
constexpr int32_t kNormalColour = 50;
// The series of subgroup g: pen style 900 + g, colour 700 + g, marker
// 500 + g in colour 600 + g, all with the series line width.
constexpr int32_t kSeriesKind = 3;
// Subgroup g runs from 0 to 31 here, so the styles take 900 to 931, the colours 700 to 731, the
// markers 500 to 531 and the marker colours 600 to 631. A higher subgroup maximum must keep these
// ranges apart.
constexpr int32_t kSeriesStyle = 900;
constexpr int32_t kSeriesColour = 700;
constexpr int32_t kSeriesMarker = 500;
constexpr int32_t kSeriesMarkerColour = 600;
constexpr int32_t kSeriesWidth = 54;
constexpr double kPercentMaximum = 100.0;

P& Of(void* record) { return *static_cast<P*>(record); }

// --- settings ---

void StartRecord(P& p, ProcedureRoad, int32_t) { p.pointedRow = -1; }

void ComposeCumulativeName(const P& p, WideSpan name)
{
    ComposeVariableTitle(name, WideView(p.variable), false, WideView(p.filter));
}

// The first three arrays come from calloc and the names from new[], so each must go back the
// matching way. The null pointers make a second call harmless and tell the paint and the click
// handler that there is nothing to use.
void ReleaseArrays(P& p)
{
    std::free(p.sortedValues);
    std::free(p.valueRows);
    std::free(p.pointSubgroups);
    delete[] p.subgroupNames;
    p.sortedValues = nullptr;
    p.valueRows = nullptr;
    p.pointSubgroups = nullptr;
    p.subgroupNames = nullptr;
    // The window closes its pop-up itself.
    p.popup = nullptr;
}

// Option bytes from another document count as on when not 0.
void SettleOptions(P& p)
{
    p.normalCurve = p.normalCurve != 0 ? 1 : 0;
    p.polygon = p.polygon != 0 ? 1 : 0;
    p.allPoints = p.allPoints != 0 ? 1 : 0;
}

bool ComputeStep(P& p) { return ComputeCumulativeFrequency(p); }

// Each row ties a field to its place in the dialog and in the stored block. The subgroup variable
// has no script field, and the three flags are also remembered as settings.
constexpr ProcedureOptionRow kOptions[] = {
    Option<&P::variable>().Dialog(DialogSlot::Name1).Stored(B::Variable).Script(ScriptField::Variable1),
    Option<&P::filter>().Dialog(DialogSlot::Name9).Stored(B::Filter).Script(ScriptField::Filter1),
    Option<&P::subgroupVariable>().Dialog(DialogSlot::Name11).Stored(B::Subgroups),
    Option<&P::normalCurve>()
        .Dialog(DialogSlot::Flag1)
        .Stored(B::NormalCurve)
        .Remembered(ScriptSetting::CumulativeNormalCurve),
    Option<&P::polygon>().Dialog(DialogSlot::Flag2).Stored(B::Polygon).Remembered(ScriptSetting::CumulativePolygon),
    Option<&P::allPoints>()
        .Dialog(DialogSlot::Flag3)
        .Stored(B::AllPoints)
        .Remembered(ScriptSetting::CumulativeAllPoints),
};

// --- the computation ---

template <typename T>
T* NewCounted(int32_t n)
{
    // One element more than n, because the arrays run from 1 to n. The memory is zeroed, so the
    // unused element 0 holds 0.
    return static_cast<T*>(std::calloc(static_cast<size_t>(n) + 1, sizeof(T)));
}

// Fills the work vector and sets p.n and p.selected. False ends the computation, either because
// the read failed or because too few values were left and a report was written instead.
bool ReadValues(P& p)
{
    int32_t firstNonPositive = -1;
    if (!ReadVariableByGroups(WideView(p.variable), WideView(p.filter), WideView(p.subgroupVariable),
                              kCumulativeFrequencyMaximumSubgroups, kValuesVector, p.n, firstNonPositive, p.selected,
                              true))
        return false;
    // Two values give the report, three are enough for a graph. Later steps can therefore rely on
    // n being at least 3, though a single subgroup may still hold fewer values or none.
    if (p.n < 3) {
        ShortReportRow rows[8] = {};
        rows[0] = {WideView(p.variable), IDS_LABEL_VARIABLE};
        WriteNoDataReport(kCumulativeFrequencyGraphTypeCode, IDS_CUMULATIVE_TITLE, p.n, false, 0, rows,
                          ShortReportRow{WideView(p.filter), IDS_LABEL_FILTER}, ShortReportRow{});
        return false;
    }
    return true;
}

// The subgroups' names and each sorted value's subgroup; without memory
// for either, the whole sample.
void TakeSubgroups(P& p)
{
    if (!p.hasSubgroups) return;
    // One name more than there are subgroups, because entry 0 holds the label of the subgroup
    // variable.
    p.subgroupNames = new (std::nothrow) NameString[static_cast<size_t>(p.subgroupCount) + 1];
    p.pointSubgroups = NewCounted<uint8_t>(p.n);
    // Names and subgroup numbers are of use only together, so if one allocation fails both are
    // dropped. Clearing hasSubgroups is what makes the later loops treat the data as one sample.
    if (!p.subgroupNames || !p.pointSubgroups) {
        delete[] p.subgroupNames;
        std::free(p.pointSubgroups);
        p.subgroupNames = nullptr;
        p.pointSubgroups = nullptr;
        p.hasSubgroups = 0;
        return;
    }
    CopyCategoryNames(p.subgroupNames, p.subgroupCount + 1);
    // Set after the category names are copied, so the label stands in entry 0 whatever the copy
    // left there.
    GetVariableOrFilterLabel(kVariablesList, true, WideView(p.subgroupVariable), p.subgroupNames[0]);
    // Must follow the sort, because element i has to be the subgroup of the i-th sorted value. The
    // last argument is the size of the array, n + 1.
    CopyGroupBytesMapped(p.n, p.pointSubgroups, p.n + 1);
}

// Each subgroup's count, mean and SD in two passes; false on a stop.
bool SubgroupStatistics(P& p, const double* x)
{
    // Clears the entries left over from an earlier computation, also when there are no subgroups
    // now.
    for (CumulativeSubgroupStatistics& s : p.subgroupStatistics) s = CumulativeSubgroupStatistics{};
    if (!p.hasSubgroups) return true;
    for (int32_t i = 1; i <= p.n; ++i) {
        if (PollThrottleStep()) return false;
        // Subgroups are numbered from 1 and the statistics from 0, so subgroup 1 counts in entry
        // 0.
        CumulativeSubgroupStatistics& s = p.subgroupStatistics[p.pointSubgroups[i] - 1];
        ++s.count;
        s.sum += x[i];
    }
    for (CumulativeSubgroupStatistics& s : p.subgroupStatistics) {
        // An empty subgroup keeps the mean 0 from the reset and is not divided by its count.
        if (s.count > 0) s.mean = s.sum / s.count;
        // The second pass uses the same field for the squared deviations, so the plain sum has to
        // go first. For the values 2, 4 and 9 the sum 15 gives the mean 5, then the squares 9 + 1
        // + 16 = 26 give the SD as the root of 26 / 2, about 3.61.
        s.sum = 0;
    }
    for (int32_t i = 1; i <= p.n; ++i) {
        if (PollThrottleStep()) return false;
        CumulativeSubgroupStatistics& s = p.subgroupStatistics[p.pointSubgroups[i] - 1];
        const double d = x[i] - s.mean;
        s.sum += d * d;
    }
    for (CumulativeSubgroupStatistics& s : p.subgroupStatistics) {
        // A subgroup with one value keeps SD 0, which IsUsableSd rejects, so it gets points but no
        // normal curve.
        if (s.count > 1) {
            // Clears an error left by earlier arithmetic, which the test below would otherwise
            // blame on this square root.
            ClearMathError();
            s.sd = CheckedSqrt(s.sum / (s.count - 1));
            // A failed or infinite result becomes 0, the same mark as for a subgroup without
            // spread, so one test covers both cases.
            if (!IsMathOk() || !std::isfinite(s.sd)) s.sd = 0;
            ClearMathError();
        }
        s.sum = 0;
    }
    return true;
}

// The sorted values and their rows; a failed allocation leaves both out.
bool KeepValues(P& p, const double* x)
{
    // With neither polygon nor points only the normal curve is drawn, and that needs the mean and
    // SD but no single values.
    if (!p.polygon && !p.allPoints) return true;
    p.sortedValues = NewCounted<double>(p.n);
    p.valueRows = NewCounted<int32_t>(p.n);
    if (!p.sortedValues || !p.valueRows) {
        std::free(p.sortedValues);
        std::free(p.valueRows);
        p.sortedValues = nullptr;
        p.valueRows = nullptr;
        // Still a success: the graph opens without polygon, markers and pop-ups, because their
        // users test sortedValues first.
        return true;
    }
    // Both copies start at element 1, so the value and the worksheet row of a case share one
    // index. The work vector can then be reused by other computations.
    std::memcpy(p.sortedValues + 1, x + 1, static_cast<size_t>(p.n) * sizeof(double));
    std::memcpy(p.valueRows + 1, WorkRowNumbers + 1, static_cast<size_t>(p.n) * sizeof(int32_t));
    return !PollThrottleStep();
}

// Guards the division by the SD in CumulativeNormalPercentage. The missing code is an ordinary
// number to the arithmetic and needs a test of its own.
bool IsUsableSd(double sd) { return sd != kMissingReal && sd != 0 && std::isfinite(sd); }

// The count of the group a curve walks: the subgroup's, or n.
int32_t GroupCount(const P& p, int32_t g)
{
    // Takes g from 0, like the drawing loops, not the subgroup number from 1.
    return p.hasSubgroups ? p.subgroupStatistics[g].count : p.n;
}

} // namespace

// The order of steps matters: the subgroup numbers and rows are copied only after the sort, the
// subgroup statistics need those numbers, and the true extremes are saved before the axis range is
// adjusted. Options are settled first because later steps test them.
bool ComputeCumulativeFrequency(CumulativeFrequencyParameters& p)
{
    BeginLongOperation(-1, true);
    SettleOptions(p);
    if (!ReadValues(p)) return false;
    // The click handler compares this stamp with later changes to the data, so that it does not
    // show a case from rows that may have moved.
    p.dataStamp = TakeDataStamp();
    p.hasSubgroups = p.subgroupVariable[0] != 0 ? 1 : 0;
    // The limit keeps subgroup indexes within the fixed statistics array of the record.
    p.subgroupCount = p.hasSubgroups ? std::min(CountCategories(), kCumulativeFrequencyMaximumSubgroups) : 0;
    // A subgroup variable that yields no categories is handled as if none had been given.
    if (p.subgroupCount == 0) p.hasSubgroups = 0;
    p.rankOffset = 0;
    if (!SortWorkVector(kValuesVector, p.n)) return false;
    double se = 0;
    if (!ComputeVectorMeanAndSd(kValuesVector, p.n, p.mean, p.sd, se, p.xMin, p.xMax)) return false;
    p.normalUsable = IsUsableSd(p.sd) ? 1 : 0;
    // Kept before FixAxisRange, which takes xMin and xMax by reference. The report prints these
    // two, the axis uses the other pair.
    p.lowest = p.xMin;
    p.highest = p.xMax;
    const double* x = GetWorkVector(kValuesVector);
    TakeSubgroups(p);
    if (!SubgroupStatistics(p, x)) return false;
    FixAxisRange(p.xMin, p.xMax);
    // Tests the SD of the whole sample even when there are subgroups, so one offset holds for the
    // curves of all subgroups.
    if (p.normalCurve && p.normalUsable) p.rankOffset = 0.5;
    return KeepValues(p, x);
}

double CumulativeFrequencyValueAt(const CumulativeFrequencyParameters& p, int32_t index)
{
    // An index outside 1..n, or a record whose values were not kept, gives the missing code and
    // not a read beyond the array.
    return p.sortedValues && index >= 1 && index <= p.n ? p.sortedValues[index] : kMissingReal;
}

double CumulativePercentage(const CumulativeFrequencyParameters& p, int32_t k, int32_t count)
{
    // For a group of 4 the points stand at 25, 50, 75 and 100 with offset 0, and at 12.5, 37.5,
    // 62.5 and 87.5 with offset 0.5. An empty group gives 0 and avoids a division by zero.
    return count > 0 ? kPercentMaximum * (k - p.rankOffset) / count : 0.0;
}

bool CumulativeNormalPercentage(const CumulativeFrequencyParameters& p, int32_t subgroup, double x, double& percent)
{
    double mean = p.mean, sd = p.sd;
    if (subgroup >= 1) {
        if (subgroup > p.subgroupCount) return false;
        // The parameter counts subgroups from 1, with 0 for the whole sample, while the statistics
        // start at entry 0.
        mean = p.subgroupStatistics[subgroup - 1].mean;
        sd = p.subgroupStatistics[subgroup - 1].sd;
    }
    if (!IsUsableSd(sd)) return false;
    const double z = (x - mean) / sd;
    const double tail = kPercentMaximum * NormalTailProbability(std::fabs(z));
    // The tail is taken at the absolute z and mirrored for values above the mean. With mean 50 and
    // SD 10, x = 60 gives z = 1, a tail of about 15.87 and so 84.13 percent; x = 40 gives 15.87,
    // and the mean itself 50.
    percent = z > 0 ? kPercentMaximum - tail : tail;
    return std::isfinite(percent);
}

POINT CumulativeFrequencyDevicePoint(const RECT& plot, double xStart, double yStart, double xScale, double yScale,
                                     double value, double percent)
{
    // Device y grows downwards, so the percentage is subtracted from the bottom edge. The sums are
    // formed in 64 bits, so a value far outside the axis cannot overflow before it is clamped.
    return POINT{ClampDeviceUnits(static_cast<int64_t>(plot.left) + DeviceUnits(0.5 + (value - xStart) * xScale)),
                 ClampDeviceUnits(static_cast<int64_t>(plot.bottom) - DeviceUnits(0.5 + (percent - yStart) * yScale))};
}

// --- axes ---

namespace {

// The percentage axis: 0..100 with the remembered step, decimals, tick
// count and minor ticks.
struct PercentAxis {
    // The distance between labelled ticks, in percentage points.
    double step;
    int32_t decimals, tickCount, minorTicks;
};

PercentAxis RememberedPercentAxis()
{
    return PercentAxis{ReadScriptSetting(ScriptSetting::CumulativeAxisStep),
                       static_cast<int32_t>(ReadScriptSetting(ScriptSetting::CumulativeAxisDecimals)),
                       static_cast<int32_t>(ReadScriptSetting(ScriptSetting::CumulativeAxisTickCount)),
                       static_cast<int32_t>(ReadScriptSetting(ScriptSetting::CumulativeAxisMinorTicks))};
}

// The axis a stored graph without a Y axis gets.
constexpr PercentAxis kFixedPercentAxis{20, 0, 6, 3};

// Range and ends are the same for both callers; only the step, decimals and ticks differ between a
// new graph and the fixed axis.
void SetPercentAxis(GraphRecord& g, const PercentAxis& a)
{
    SetRecordInt32(g, kYScaleKindOffset, kScaleLinear);
    SetRecordDouble(g, kYDataMinimumOffset, 0);
    SetRecordDouble(g, kYDataMaximumOffset, kPercentMaximum);
    SetRecordDouble(g, kYStartOffset, 0);
    SetRecordDouble(g, kYEndOffset, kPercentMaximum);
    SetRecordDouble(g, kYStepOffset, a.step);
    SetRecordInt32(g, kYDecimalsOffset, a.decimals);
    // The count includes both ends: the fixed axis has step 20 and 6 ticks, at 0, 20, 40, 60, 80
    // and 100.
    SetRecordInt32(g, kYTickCountOffset, a.tickCount);
    SetRecordInt32(g, kYMinorTickCodeOffset, a.minorTicks);
}

// The legend box: titled by the subgroup variable, at the lower right of
// the plot, laid out once already so that the frame keeps this title and
// place.
void SetSubgroupLegend(const P& p, GraphRecord& g)
{
    LegendSpec spec{};
    // Read first, so that the fields not set below keep the values the graph record already has.
    ReadLegendSpec(g, spec);
    std::memset(spec.entries[0], 0, sizeof spec.entries[0]);
    // The span leaves out the last character, which the clearing above has set to zero, so the
    // text stays terminated at full length.
    GetVariableOrFilterLabel(kVariablesList, true, WideView(p.subgroupVariable),
                             WideSpan(spec.entries[0], kLegendEntryCapacity - 1));
    std::memset(spec.freeText, 0, sizeof spec.freeText);
    spec.anchor = kAnchorBottomRight;
    spec.placement = kInfoBoxFree;
    spec.present = 1;
    spec.textMode = 0;
    spec.xFraction = 0;
    spec.yFraction = 0;
    spec.initialised = 1;
    WriteLegendSpec(g, spec);
}

} // namespace

// Gives a graph its texts and scales afresh: the percentage title, an empty first label, the
// variable with its filter as the second label, a chosen X axis and the remembered percentage
// axis. RestoreCumulativeScales is the counterpart that keeps a stored X axis.
void ResetCumulativeFrequencyGraph(void* record, GraphRecord* graph)
{
    P& p = Of(record);
    GraphRecord& g = *graph;
    ApplyFirstSeriesLineWidth(GraphStyleTable(g));
    WCHAR text[kLabelTextCapacity] = {};
    LoadUiString(IDS_CUMULATIVE_PERCENT_AXIS, WideSpan(text, kLabelTextCapacity - 1));
    SetRecordText(g, kLabelText3Offset, kLabelTextCapacity, WideView(text));
    SetRecordText(g, kLabelText1Offset, kLabelTextCapacity, WideView());
    // The buffer still holds the percentage title and is cleared before it takes the variable's
    // label.
    std::memset(text, 0, sizeof text);
    GetVariableOrFilterLabel(kVariablesList, true, WideView(p.variable), WideSpan(text, kLabelTextCapacity - 1));
    AppendFilterLabel(WideSpan(text, kLabelTextCapacity - 1), WideView(p.filter));
    SetRecordText(g, kLabelText2Offset, kLabelTextCapacity, WideView(text));
    SetRecordInt32(g, kXScaleKindOffset, kScaleLinear);
    // Copies, so whatever the scale routine does to them does not reach the range in the record.
    double low = p.xMin, high = p.xMax;
    ChooseNiceAxisScale(0, kAxisArgumentX, false, false, -1, low, high, g);
    SetPercentAxis(g, RememberedPercentAxis());
    if (p.hasSubgroups) SetSubgroupLegend(p, g);
}

namespace {

// A re-run without edit: the stored X axis stays while the data fit; a
// stored graph that has no Y axis gets the fixed percentage axis.
void RestoreCumulativeScales(void* record, GraphRecord& g)
{
    P& p = Of(record);
    double low = p.xMin, high = p.xMax;
    RestoreAxisScales(kAxisArgumentX, false, false, -1, low, high, g);
    if (GetRecordInt32(g, kYScaleKindOffset) == kScaleNotSet) SetPercentAxis(g, kFixedPercentAxis);
}

// --- the paint ---

// One legend label per subgroup (0: the subgroup variable's label).
InfoBoxLabel g_legend[kCumulativeFrequencyMaximumSubgroups + 1];

// The plot rectangle with the axis starts and the device units per axis unit. The paint builds it
// from the draw context and the click handler from the view, and both convert through At.
struct Frame {
    RECT plot;
    double xStart, yStart, xs, ys;
    POINT At(double value, double percent) const
    {
        return CumulativeFrequencyDevicePoint(plot, xStart, yStart, xs, ys, value, percent);
    }
};

Frame FrameOf(const DrawContext* context, const GraphRecord& g)
{
    return Frame{RECT{context->clipLeft, context->clipTop, context->clipRight, context->clipBottom},
                 GetRecordDouble(g, kXStartOffset), GetRecordDouble(g, kYStartOffset), context->xScale,
                 context->yScale};
}

// Chooses the legend symbol to match what the series show. With subgroups but without a polygon it
// is the marker, whether or not the points are on.
uint8_t LegendMode(const P& p)
{
    if (!p.hasSubgroups) return kInfoBoxNoSymbol;
    if (p.polygon && p.allPoints) return kInfoBoxLineWithMarkers;
    return p.polygon ? kInfoBoxLine : kInfoBoxMarker;
}

// The points of group g (0-based; every value without subgroups) at
// their device positions, in order; their number. Esc: -1.
int32_t CurvePoints(const P& p, const Frame& f, int32_t g, int32_t count, POINT* at)
{
    // The rank within the group, not the position in the whole sample. If a subgroup holds the
    // sorted values 2 and 5, they get ranks 1 and 2 and percentages based on its own count.
    int32_t k = 0;
    for (int32_t i = 1; i <= p.n; ++i) {
        if (PollThrottleStep()) return -1;
        // Stored subgroup numbers start at 1, g at 0.
        if (p.hasSubgroups && p.pointSubgroups[i] != g + 1) continue;
        ++k;
        at[k - 1] = f.At(p.sortedValues[i], CumulativePercentage(p, k, count));
    }
    return k;
}

// The polygon and the markers of group g. False on Esc.
bool DrawCumulativeFrequencyCurve(DrawContext* context, const P& p, const Frame& f, int32_t g, int32_t count,
                                  POINT* buffer)
{
    const int32_t k = CurvePoints(p, f, g, count, buffer);
    if (k < 0) return false;
    // The markers come before the polygon because the polygon step packs the buffer in place,
    // after which it no longer holds k separate points.
    if (p.allPoints) DrawMarkers(context, buffer, k, kSeriesMarker + g, kSeriesMarkerColour + g);
    if (p.polygon) {
        // Points that fall on the one before them are left out.
        int32_t kept = 0;
        // The write index never passes the read index, so no point is overwritten before it has
        // been looked at. Positions A, A, B shrink to A, B.
        for (int32_t i = 0; i < k; ++i)
            if (kept == 0 || buffer[i].x != buffer[kept - 1].x || buffer[i].y != buffer[kept - 1].y)
                buffer[kept++] = buffer[i];
        SetSeriesPen(context, kSeriesKind, kSeriesStyle + g, kSeriesWidth);
        DrawPolyline(context, buffer, kept, kSeriesColour + g);
    }
    return true;
}

// The normal distribution function of subgroup s (0: the whole sample),
// sampled along the device columns; the parts above or below the plot are
// left out, a part that comes back in starts on the edge it crossed.
void DrawCumulativeNormalCurve(DrawContext* context, const P& p, const Frame& f, int32_t s, POINT* buffer,
                               int32_t capacity)
{
    if (!IsUsableSd(s == 0 ? p.sd : p.subgroupStatistics[s - 1].sd)) return;
    // Starts with the whole sample's colour; a subgroup's curve takes the pen and colour of its
    // polygon instead, so the two can be matched by eye.
    int32_t colour = -kNormalColour;
    if (s == 0) {
        SetElementPen(context, kNormalStyle, kNormalWidth);
    } else {
        SetSeriesPen(context, kSeriesKind, kSeriesStyle + s - 1, kSeriesWidth);
        colour = kSeriesColour + s - 1;
    }
    const int32_t width = f.plot.right - f.plot.left;
    // About 50 steps across the plot, but no closer than 5 device units. A width of 1000 gives
    // step 20, a width of 200 would give 4 and is raised to 5.
    const int32_t step = std::max(5, width / 50);
    int32_t count = 0;
    // Ends the current run of points. A single point makes no line and is dropped.
    auto flush = [&] {
        if (count >= 2) DrawPolyline(context, buffer, count, colour);
        count = 0;
    };
    POINT previous{};
    for (int32_t column = 0; column <= width + 1; column += step) {
        // The inverse of the horizontal part of At: from the device column back to a value on the
        // X axis.
        const double x = column / f.xs + f.xStart;
        double percent = 0;
        const bool valid = CumulativeNormalPercentage(p, s, x, percent);
        const POINT at = f.At(x, valid ? percent : 0.0);
        const bool inside = valid && at.y >= f.plot.top && at.y <= f.plot.bottom;
        // Column 0 only supplies the previous point. Two free places are asked for because a new
        // run stores the previous point as well as this one.
        if (column > 0 && inside && count + 2 <= capacity) {
            if (count == 0) buffer[count++] = previous;
            buffer[count++] = at;
        } else {
            flush();
        }
        // Clamped to the plot, so a run that starts here begins on the edge. In a plot from 50 to
        // 450, a point at 470 is remembered as 450.
        previous = POINT{at.x, std::clamp(at.y, f.plot.top, f.plot.bottom)};
    }
    flush();
}

} // namespace

void DrawCumulativeFrequency(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view)
{
    P& p = Of(record);
    GraphRecord& g = *graph;
    // The paint polls on a throttle of its own and begins no long
    // operation: it may come during another procedure's computation, whose
    // state it leaves alone.
    const uint64_t throttle[2] = {LongOperation.PollThrottle[0], LongOperation.PollThrottle[1]};
    LongOperation.PollThrottle[0] = 1;
    LongOperation.PollThrottle[1] = 1;
    // The percentage axis starts at 0 on each paint; FrameOf reads this field further down.
    SetRecordDouble(g, kYStartOffset, 0);
    SetRecordInt32(g, kLegendWidthEntryOffset, kSeriesWidth);
    // g_legend is shared by the graphs of this kind, so a paint with a legend refills it from its
    // own record before the frame uses it.
    const bool legend = p.hasSubgroups && p.subgroupNames;
    if (legend)
        for (int32_t k = 0; k <= p.subgroupCount; ++k)
            CopyString(WideSpan(g_legend[k], kInfoBoxLabelCapacity - 1), WideView(p.subgroupNames[k]));
    const FrameLayoutArguments layout{0, 0.0, 0.0, LegendMode(p), legend ? p.subgroupCount : 0,
                                      legend ? g_legend : nullptr, 0};
    PaintGraphFrame(kCumulativeFrequencyGraphTypeCode, context, g, view, {true, true, false}, {true, true, false},
                    layout);
    // Taken after the frame has been painted, from the clip rectangle and scales the context holds
    // then.
    const Frame f = FrameOf(context, g);
    // One buffer serves both kinds of curve: the samples of the normal curve, far fewer than half
    // the width, and up to n points of a group. A width of 1000 with 30 values gives 502 places,
    // with 5000 values 5000.
    const int32_t capacity = std::max((f.plot.right - f.plot.left) / 2 + 2, p.n);
    POINT* buffer = static_cast<POINT*>(std::malloc(static_cast<size_t>(std::max(capacity, 1)) * sizeof(POINT)));
    // Without memory for the buffer only the frame appears, and the throttle is still restored
    // below.
    if (buffer) {
        if (p.normalCurve) {
            if (p.hasSubgroups)
                for (int32_t s = 1; s <= p.subgroupCount; ++s)
                    DrawCumulativeNormalCurve(context, p, f, s, buffer, capacity);
            else
                DrawCumulativeNormalCurve(context, p, f, 0, buffer, capacity);
        }
        if (p.sortedValues && (p.polygon || p.allPoints)) {
            const int32_t groups = p.hasSubgroups ? p.subgroupCount : 1;
            // Esc ends the remaining groups only. The info box, the release of the buffer and the
            // restored throttle must still follow, so there is no return here.
            for (int32_t k = 0; k < groups; ++k)
                if (!DrawCumulativeFrequencyCurve(context, p, f, k, GroupCount(p, k), buffer)) break;
        }
        // Drawn last, so that it lies over the curves.
        DrawGraphInfoBox(context, g, view);
        std::free(buffer);
    }
    // An interrupted computation goes on with its own polling state. An early return added above
    // would have to restore it too.
    LongOperation.PollThrottle[0] = throttle[0];
    LongOperation.PollThrottle[1] = throttle[1];
}

namespace {

// The first value of group g whose position lies within the tolerance of
// the click; its sorted index, or 0.
int32_t FindCumulativeFrequencyPoint(const P& p, const Frame& f, int32_t g, int32_t count, int32_t x, int32_t y,
                                     int32_t tolerance)
{
    // Counts ranks exactly as CurvePoints does; if one of the two changes, the other must follow,
    // or clicks will miss the markers.
    int32_t k = 0;
    for (int32_t i = 1; i <= p.n; ++i) {
        if (p.hasSubgroups && p.pointSubgroups[i] != g + 1) continue;
        ++k;
        const POINT at = f.At(p.sortedValues[i], CumulativePercentage(p, k, count));
        // The search goes upwards, so among several values close to the click the smallest one
        // wins.
        if (IsNearClick(x, y, at.x, at.y, tolerance)) return i;
    }
    return 0;
}

} // namespace

bool ShowCumulativeFrequencyPopup(HWND window, void* record, GraphRecord* graph, GraphViewState* view, int32_t x,
                                  int32_t y)
{
    P& p = Of(record);
    // The position (-1, -1) is no place in the plot but asks for the case found by the last click.
    // It has to be handled before pointedRow is cleared below.
    if (x == -1 && y == -1) return ShowPointedCase(p.dataStamp, p.pointedRow, WideView(p.variable));
    p.pointedRow = 0;
    CloseGraphPopup(p.popup);
    // Without kept values there is nothing to hit, and after a change of the data the stored rows
    // may belong to other cases.
    if (!p.sortedValues || !p.valueRows || !view || !IsNewerThanDataChange(p.dataStamp)) return false;
    if (!p.polygon && !p.allPoints) return false;
    if (!IsNearPlot(*view, x, y)) return false;
    const Frame f{view->plot, GetRecordDouble(*graph, kXStartOffset), GetRecordDouble(*graph, kYStartOffset),
                  view->xScale, view->yScale};
    const int32_t tolerance = GraphHitTolerance(*view);
    const int32_t groups = p.hasSubgroups ? p.subgroupCount : 1;
    // Subgroups are searched in order, so where points of two subgroups overlap the lower-numbered
    // one is shown.
    for (int32_t g = 0; g < groups; ++g) {
        const int32_t i = FindCumulativeFrequencyPoint(p, f, g, GroupCount(p, g), x, y, tolerance);
        if (i == 0) continue;
        p.pointedRow = p.valueRows[i];
        ShowCasePopup(window, x, y, p.pointedRow, p.popup);
        return true;
    }
    return false;
}

// Reports the whole sample, also when the graph shows subgroups. The extremes are the true ones of
// the data, not the range adjusted for the axis.
HWND WriteCumulativeFrequencyGraphInfo(HWND window, void* record)
{
    const P& p = Of(record);
    if (!BeginGraphReport(IDS_CUMULATIVE_TITLE)) return nullptr;
    WriteLabelValueRow(false, IDS_LABEL_VARIABLE, WideView(p.variable));
    WriteLabelValueRow(false, IDS_LABEL_FILTER, WideView(p.filter));
    WriteLabelTextRow(IDS_LABEL_SAMPLE_SIZE, p.n);
    WriteLabelNumberRow(IDS_SUMMARY_LOWEST_VALUE, p.lowest);
    WriteLabelNumberRow(IDS_SUMMARY_HIGHEST_VALUE, p.highest);
    WriteLabelNumberRow(IDS_SUMMARY_ARITHMETIC_MEAN, p.mean);
    WriteLabelNumberRow(IDS_SUMMARY_STANDARD_DEVIATION, p.sd);
    return EndGraphReport(window);
}

// Describes the procedure to the shared code: its dialog, block, option rows and the steps for
// preparing, computing, naming and releasing a record. The settings functions below only pass this
// table on.
constexpr ProcedureSpec kCumulativeFrequencySpec =
    ProcedureSpecOf<CumulativeFrequencyParameters>()
        .Type(kCumulativeFrequencyType)
        .Dialog(ProcedureDialog::OneVariable, kCumulativeDistributionKind)
        .Report(kCumulativeFrequencyGraphTypeCode, IDS_CUMULATIVE_TITLE, kCumulativeFrequencyHelpId)
        .Block(kGraphBlobSize)
        .Options(kOptions)
        .Prepares<StartRecord>()
        .Computes<ComputeStep>()
        .Names<ComposeCumulativeName>()
        .Releases<ReleaseArrays>();

// The window side of the procedure, built at compile time. It points to the table above, so
// callers need to pass only this one.
constexpr GraphProcedureSpec kCumulativeFrequencyGraph = [] {
    GraphProcedureSpec g;
    g.procedure = &kCumulativeFrequencySpec;
    g.graphType = kCumulativeFrequencyGraphTypeCode;
    g.helpId = kCumulativeFrequencyHelpId;
    g.titleId = IDS_CUMULATIVE_TITLE;
    g.paint = DrawCumulativeFrequency;
    g.freeRecords = FreeCumulativeFrequencyRecords;
    g.clickGraph = ShowCumulativeFrequencyPopup;
    g.writeGraphInfo = WriteCumulativeFrequencyGraphInfo;
    // The reset loads texts from the string table, hence the wrapper for the interface language;
    // restoring the scales writes no text.
    g.resetScales = InInterfaceLanguage<ResetCumulativeFrequencyGraph>;
    g.restoreScales = RestoreCumulativeScales;
    return g;
}();

void RunCumulativeFrequencyDistribution(bool fromScript)
{
    RunGraphProcedure(kCumulativeFrequencyGraph, fromScript, nullptr);
}

// Gives the entry the signature the registry expects; the variant number is ignored, as there is
// only one form.
void RunCumulativeFrequencyEntry(bool fromScript, int32_t) { RunCumulativeFrequencyDistribution(fromScript); }

HWND RerunCumulativeFrequencyDistribution(SavedAnalysis*& item, bool withDialog)
{
    return RerunGraphProcedure(kCumulativeFrequencyGraph, item, withDialog);
}

void RegisterCumulativeFrequencyDistribution()
{
    // Links the type number of saved items to the re-run function, so that a stored graph can be
    // opened again.
    RegisterRecallProc(kCumulativeFrequencyType, RerunCumulativeFrequencyDistribution);
}

bool AskCumulativeFrequencyVariables(CumulativeFrequencyParameters& p)
{
    return AskProcedureSettings(kCumulativeFrequencySpec, &p, false);
}

// The caller's block must hold kParameterAreaSize bytes.
void StoreCumulativeFrequencySettings(WideSpan name, uint8_t* block, const CumulativeFrequencyParameters& p)
{
    StoreProcedureSettings(kCumulativeFrequencySpec, name, block, kParameterAreaSize, &p);
}

void NewCumulativeFrequencySavedItem(const CumulativeFrequencyParameters& p, SavedAnalysis*& item)
{
    item = NewProcedureItem(kCumulativeFrequencySpec, &p);
}

HWND CreateCumulativeFrequencyWindow(CumulativeFrequencyParameters*& p, GraphRecord*& graph)
{
    return CreateGraphProcedureWindow(kCumulativeFrequencyGraph, p, graph);
}

// Named in the graph table as the function that frees a record, and itself passes that table on.
// The arrays of the record are released through ReleaseArrays, which the procedure table names.
void FreeCumulativeFrequencyRecords(void* record) { FreeGraphProcedureRecord(kCumulativeFrequencyGraph, record); }
