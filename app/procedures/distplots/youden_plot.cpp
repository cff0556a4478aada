/*
 * Computes and draws a scatter of paired X and Y values with median lines, optional coverage
 * circles or SD rectangles round the median point, and an optional reference line.
 * ComputeYoudenPlot reads the pairs into shared work vectors, derives each variable's statistics,
 * then sigma, then the axis ranges, and copies the points into the parameter record. The axis,
 * paint, click and info callbacks work from that record alone, so they need a finished
 * computation. Two constant tables near the end, one for the procedure and one for its graph, hand
 * these steps to the common framework, and the last functions are thin entries into it.
 */
#include "app/procedures/distplots/youden_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/ui_strings.h"
#include "app/document/variables_list.h"
#include "app/formula/checked_math.h"
#include "app/formula/math_error.h"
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
#include "app/graphs/shapes.h"
#include "app/graphs/shared_routines.h"
#include "app/graphs/xy_frame.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/statsupport/category_table.h"
#include "app/statsupport/grouped_readers.h"
#include "app/statsupport/order_statistics.h"
#include "app/statsupport/work_vectors.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/descriptive_ids.h"
#include "lang/distplots_ids.h"
#include "lang/framework_ids.h"
#include "lang/procedures_common_ids.h"
#include "lang/statgraphs_ids.h"
#include "platform/gdi.h"

namespace {

using P = YoudenPlotParams;
namespace B = YoudenPlotBlock;
using S = ScriptSetting;

// Numbers of the shared work vectors. Number 3 is used twice: first as sorting space for the
// sample statistics, later for the standardised X values, so both statistics calls must be
// finished before anything is standardised.
constexpr int32_t kXVector = 1;
constexpr int32_t kYVector = 2;
constexpr int32_t kSortedVector = 3;
constexpr int32_t kStandardXVector = 3;
constexpr int32_t kStandardYVector = 4;
constexpr int32_t kKeptVector = 5;
// The reader's group limit: past it the read stops with its own page.
constexpr int32_t kGroupOverflow = 255;
// Elements: figure i (1..3) pen style 86 + i, width 90 + i, colour 82 + i;
// the reference line 47, 48 and colour 46; the median lines 80, 81 and 79;
// markers 500 + g and 600 + g, outliers 1300 + g and 1200 + g, the current
// point 251 and 250.
constexpr int32_t kFigureStyleBase = 86;
constexpr int32_t kFigureWidthBase = 90;
constexpr int32_t kFigureColourBase = 82;
constexpr int32_t kReferenceStyle = 47;
constexpr int32_t kReferenceWidth = 48;
constexpr int32_t kReferenceColour = 46;
constexpr int32_t kMedianStyle = 80;
constexpr int32_t kMedianWidth = 81;
constexpr int32_t kMedianColour = 79;
constexpr int32_t kPointSymbol = 500;
constexpr int32_t kPointColour = 600;
constexpr int32_t kOutlierSymbol = 1300;
constexpr int32_t kOutlierColour = 1200;
constexpr int32_t kCurrentSymbol = 251;
constexpr int32_t kCurrentColour = 250;
// Fences at 3 interquartile ranges; sixteenths of a width per balancing
// pass; the ratios the balancing aims at.
constexpr double kFenceRanges = 3;
constexpr double kBalanceSteps = 16;
constexpr double kMostYPerX = 0.9;
constexpr double kMostXPerY = 1.1;

// The framework passes the record to the callbacks untyped; each callback here relies on it being
// a YoudenPlotParams.
P& Of(void* record) { return *static_cast<P*>(record); }

bool IsCircles(int32_t mode) { return mode == kYoudenCircles || mode == kYoudenStandardisedCircles; }
bool HasFigures(int32_t mode) { return IsCircles(mode) || mode == kYoudenSdRectangles; }
// Bit i - 1 of the set switches figure i on, so 5 (binary 101) means figures 1 and 3. The mask
// drops whatever a stored value holds above the three figures.
int32_t LevelsOf(const P& p) { return (p.mode == kYoudenSdRectangles ? p.sdSet : p.coverage) & 7; }

// A block from another document may hold any mode: outside 0..3, none.
void SettleMode(P& p)
{
    if (p.mode < kYoudenNoFigures || p.mode > kYoudenSdRectangles) p.mode = kYoudenNoFigures;
}

// --- settings ---

int32_t Signed16(double value) { return static_cast<int16_t>(static_cast<uint16_t>(value)); }

void StartRecord(P& p, ProcedureRoad road, int32_t)
{
    // No point has been clicked yet; ShowYoudenPlotPopup later puts 0 or a row number here.
    p.popupRow = -1;
    // Both sets have a place in the saved block, so a re-run takes them from its item and not from
    // the remembered settings.
    if (road == ProcedureRoad::Rerun) return;
    // The sets are remembered only for the figures that use them (the
    // dialog step writes them back).
    p.coverage = Signed16(ReadScriptSetting(S::YoudenPlotCoverage));
    p.sdSet = Signed16(ReadScriptSetting(S::YoudenPlotSdSet));
}

// The dialog shows the remembered mode on a new run, the item's on a
// re-run (a stored 2 as circles without the same scale).
void BeforeDialog(P& p, bool ofItem)
{
    // Two fields hold the mode: chosenMode is the remembered choice, while mode is what the dialog
    // shows, the block stores and the computation may change.
    if (!ofItem) p.mode = p.chosenMode;
}

void AfterDialog(P& p)
{
    // Copied before the switch to standardised circles further down; copied after it, the next new
    // run would offer a mode the user did not pick.
    p.chosenMode = p.mode;
    // Written as an unsigned 16-bit number, which Signed16 turns back on reading: -1 is written as
    // 65535 and read as -1 again. A set is written only when its own kind of figure was chosen, so
    // the other keeps its remembered value.
    if (IsCircles(p.mode)) WriteScriptSetting(S::YoudenPlotCoverage, static_cast<uint16_t>(p.coverage));
    if (p.mode == kYoudenSdRectangles) WriteScriptSetting(S::YoudenPlotSdSet, static_cast<uint16_t>(p.sdSet));
    // Circles without the same scale are drawn on standardised values; the
    // remembered mode stays the dialog's.
    if (p.mode == kYoudenCircles && !p.sameScale) p.mode = kYoudenStandardisedCircles;
}

// Brings the values of a loaded block into the ranges the later steps count on: a mode of 0 to 3,
// 16-bit sets and flags of 0 or 1. The same-scale flag is not in the block, because the stored
// mode already tells the two kinds of circles apart.
void CheckStoredSettings(P& p, SavedAnalysis&)
{
    SettleMode(p);
    p.coverage = Signed16(p.coverage);
    p.sdSet = Signed16(p.sdSet);
    p.excludeOutliers = p.excludeOutliers != 0 ? 1 : 0;
    p.referenceLine = p.referenceLine != 0 ? 1 : 0;
}

void ComposeName(const P& p, WideSpan name)
{
    ComposeVariablePairTitle(name, WideView(p.variableX), false, WideView(p.variableY), false, WideView(),
                             WideView(p.filter));
}

bool ComputeStep(P& p) { return ComputeYoudenPlot(p); }

// Each array goes back the way it was obtained: the counted arrays come from calloc, the names
// from new[]. Clearing the pointers makes a second call harmless and lets the drawing code, which
// tests them, skip what is gone.
void ReleaseArrays(P& p)
{
    std::free(p.points);
    std::free(p.rows);
    delete[] p.groupNames;
    std::free(p.groupBytes);
    p.points = nullptr;
    p.rows = nullptr;
    p.groupNames = nullptr;
    p.groupBytes = nullptr;
    // This points into the rows array freed above, so it has to be cleared together with it.
    p.print.caseIds = nullptr;
    p.print.plotCount = 0;
    // The window closes its pop-up itself.
    p.popup = nullptr;
}

// The dialog's first name is Y, its second X; its choice the mode, its
// first two options the coverage and the SD sets, its flags same scale,
// exclusion and the reference line.
constexpr ProcedureOptionRow kOptions[] = {
    Option<&P::variableY>().Dialog(DialogSlot::Name1).Stored(B::VariableY),
    Option<&P::variableX>().Dialog(DialogSlot::Name2).Stored(B::VariableX),
    Option<&P::filter>().Dialog(DialogSlot::Name9).Stored(B::Filter),
    Option<&P::grouping>().Dialog(DialogSlot::Name11).Stored(B::Grouping),
    Option<&P::mode>().Dialog(DialogSlot::Choice).Stored(B::Mode),
    Option<&P::chosenMode>().Remembered(S::YoudenPlotStyle),
    Option<&P::coverage>().Dialog(DialogSlot::Option1).Stored(B::Coverage),
    Option<&P::sdSet>().Dialog(DialogSlot::Option2).Stored(B::SdSet),
    Option<&P::sameScale>().Dialog(DialogSlot::Flag1).Remembered(S::YoudenPlotSameScale),
    Option<&P::excludeOutliers>()
        .Dialog(DialogSlot::Flag2)
        .Stored(B::ExcludeOutliers)
        .Remembered(S::YoudenPlotExcludeOutliers),
    Option<&P::referenceLine>()
        .Dialog(DialogSlot::Flag3)
        .Stored(B::ReferenceLine)
        .Remembered(S::YoudenPlotReferenceLine),
};

// --- the computation ---

template <typename T>
T* NewCounted(int32_t n)
{
    // One element more than n, because points, rows and group bytes are indexed from 1 like the
    // work vectors. The memory is zeroed, the result is null on failure, and it must be released
    // with free.
    return static_cast<T*>(std::calloc(static_cast<size_t>(n) + 1, sizeof(T)));
}

bool OutOfMemory()
{
    ShowOutOfMemoryError(nullptr);
    return false;
}

// Fills work vectors 1 and 2 with the paired values and sets the number of pairs, which the rest
// of the computation takes from the record.
bool ReadPoints(P& p)
{
    if (!ReadVariablePairByGroups(WideView(p.variableX), WideView(p.variableY), WideView(), WideView(p.filter),
                                  WideView(), WideView(p.grouping), kGroupOverflow, kXVector, kYVector, 0, p.n,
                                  p.selected))
        return false;
    // Three pairs give the no-data page, four go on. Later steps read the first and last sorted
    // value without a check of their own and so rely on this limit.
    if (p.n < 4) {
        ShortReportRow rows[8] = {};
        rows[0] = {WideView(p.variableY), IDS_LABEL_VARIABLE_Y};
        rows[1] = {WideView(p.variableX), IDS_LABEL_VARIABLE_X};
        WriteNoDataReport(kYoudenPlotReportId, IDS_YOUDEN_TITLE, p.n, false, 0, rows,
                          ShortReportRow{WideView(p.filter), IDS_LABEL_FILTER}, ShortReportRow{});
        return false;
    }
    return true;
}

// The group names and each point's group; without either array the plot
// is drawn without groups.
void TakeGroups(P& p)
{
    if (!p.grouped) return;
    // Entry 0 is for the label of the grouping variable and entries 1 to groupCount for the group
    // names, hence the extra element.
    p.groupNames = new (std::nothrow) NameString[static_cast<size_t>(p.groupCount) + 1];
    p.groupBytes = NewCounted<uint8_t>(p.n);
    if (!p.groupNames || !p.groupBytes) {
        // Names and group bytes are kept or dropped together, so the record never claims groups
        // with only half of their data. The caller sets the group count to 0 once it sees the
        // cleared flag.
        delete[] p.groupNames;
        std::free(p.groupBytes);
        p.groupNames = nullptr;
        p.groupBytes = nullptr;
        p.grouped = 0;
        return;
    }
    CopyCategoryNames(p.groupNames, p.groupCount + 1);
    // Written after the names, so that the label stands in entry 0 whatever the copy left there;
    // the legend takes it as its first entry.
    GetVariableOrFilterLabel(kVariablesList, true, WideView(p.grouping), p.groupNames[0]);
    CopyGroupBytesMapped(p.n, p.groupBytes, p.n + 1);
}

// sigma from the differences of the working vectors over the points inside
// the fences; false on a stop.
bool ComputeSigma(P& p, const double* u, const double* v)
{
    // The fences are in the units of the data, so points are tested by their raw values even when
    // u and v are standardised.
    const double* x = GetWorkVector(kXVector);
    const double* y = GetWorkVector(kYVector);
    double sum = 0;
    int32_t m = 0;
    for (int32_t i = 1; i <= p.n; ++i) {
        if (PollThrottleStep()) return false;
        if (!IsYoudenPointInsideFences(p, x[i], y[i])) continue;
        sum += u[i] - v[i];
        ++m;
    }
    p.sigma = 0;
    // With no point inside the fences sigma stays 0, which counts as a result and not as a stop.
    if (m == 0) return true;
    const double mean = sum / m;
    double deviations = 0;
    for (int32_t i = 1; i <= p.n; ++i) {
        if (PollThrottleStep()) return false;
        if (IsYoudenPointInsideFences(p, x[i], y[i])) deviations += std::fabs(u[i] - v[i] - mean);
    }
    // A scaled mean absolute deviation, not a root of squares: differences of 1, 2 and 3 have mean
    // 2 and deviations adding up to 2, so sigma is the factor times 2 / 3.
    p.sigma = kYoudenMadFactor * deviations / m;
    return true;
}

// Makes room for the figures that are switched on, so that the axes chosen later can show them
// whole. The centre is the pair of medians, as in DrawFigures. With a median of 10 and an SD of 2,
// rectangle 3 needs at least 4 to 16.
void WidenForFigures(P& p)
{
    const double xm = p.x.median, ym = p.y.median;
    for (int32_t i = 1; i <= 3; ++i) {
        if (p.mode == kYoudenCircles && (p.coverage >> (i - 1) & 1)) {
            const double r = kYoudenCoverageFactors[i - 1] * p.sigma;
            ExtendRangeAroundCentre(xm, r, p.xMinimum, p.xMaximum);
            ExtendRangeAroundCentre(ym, r, p.yMinimum, p.yMaximum);
        } else if (p.mode == kYoudenStandardisedCircles && (p.coverage >> (i - 1) & 1)) {
            const double r = kYoudenCoverageFactors[i - 1] * p.sigma;
            // Sigma was computed from standardised values here, so the radius is in SDs and each
            // axis turns it back into its own units.
            ExtendRangeAroundCentre(xm, r * p.x.sd, p.xMinimum, p.xMaximum);
            ExtendRangeAroundCentre(ym, r * p.y.sd, p.yMinimum, p.yMaximum);
        } else if (p.mode == kYoudenSdRectangles && (p.sdSet >> (i - 1) & 1)) {
            ExtendRangeAroundCentre(xm, i * p.x.sd, p.xMinimum, p.xMaximum);
            ExtendRangeAroundCentre(ym, i * p.y.sd, p.yMinimum, p.yMaximum);
        }
    }
}

} // namespace

// The range can only grow: 5 to 9 with centre 8 and half width 2 becomes 5 to 10. A half width
// that is NaN fails both comparisons and changes nothing.
void ExtendRangeAroundCentre(double centre, double halfWidth, double& low, double& high)
{
    if (centre - halfWidth < low) low = centre - halfWidth;
    if (centre + halfWidth > high) high = centre + halfWidth;
}

// A point needs both coordinates within the fences, whose bounds belong to the inside. The
// computation of sigma and the choice of markers share this test, so a point drawn as an outlier
// is also one that sigma left out.
bool IsYoudenPointInsideFences(const YoudenPlotParams& p, double x, double y)
{
    if (!p.excludeOutliers) return true;
    // A value that does not compare (NaN) is outside.
    return x >= p.x.lowerFence && x <= p.x.upperFence && y >= p.y.lowerFence && y <= p.y.upperFence;
}

// The minimum and maximum cover all values, while the median, mean and SD cover those inside this
// variable's own fences. A pair that is extreme only in Y therefore still counts in the statistics
// of X, although sigma leaves it out.
bool ComputeYoudenSampleStatistics(int32_t v, int32_t n, bool excludeOutliers, YoudenSampleStatistics& s)
{
    // The summary needs the values in order only: their rows were copied
    // before and stay as read.
    double* sorted = GetWorkVector(kSortedVector);
    if (!sorted) return false;
    std::memcpy(sorted, GetWorkVector(v), (static_cast<size_t>(n) + 1) * sizeof(double));
    std::sort(sorted + 1, sorted + n + 1);
    const double* a = sorted;
    s.minimum = a[1];
    s.maximum = a[n];
    double q1 = 0, q3 = 0;
    WorkVectorPercentile(kSortedVector, n, 25, q1);
    WorkVectorPercentile(kSortedVector, n, 75, q3);
    int32_t first = 1, last = n;
    if (excludeOutliers) {
        // Quartiles of 10 and 14 give k = 12 and fences at -2 and 26.
        const double k = kFenceRanges * (q3 - q1);
        s.lowerFence = q1 - k;
        s.upperFence = q3 + k;
        while (first <= n && a[first] < s.lowerFence) ++first;
        while (last >= first && a[last] > s.upperFence) --last;
    } else {
        // Without exclusion the extremes serve as fences, so the whole sorted run is kept.
        s.lowerFence = s.minimum;
        s.upperFence = s.maximum;
    }
    // The percentile routine takes a vector number and a count, so a shortened run has to start at
    // element 1 of a vector of its own. If only the lowest of 10 values is cut off, first is 2, m
    // is 9 and elements 2 to 10 move to 1 to 9.
    int32_t kept = kSortedVector;
    const int32_t m = last - first + 1;
    if (m != n) {
        double* run = GetWorkVector(kKeptVector);
        std::memmove(run + 1, a + first, static_cast<size_t>(m) * sizeof(double));
        kept = kKeptVector;
    }
    const double* values = GetWorkVector(kept);
    WorkVectorPercentile(kept, m, 50, s.median);
    double sum = 0;
    for (int32_t i = 1; i <= m; ++i) sum += values[i];
    s.mean = sum / m;
    // The SD stays 0 for constant values, for a single kept value and when the root fails;
    // ComputeYoudenPlot takes 0 as the sign that no figure can be drawn.
    s.sd = 0;
    if (s.minimum != s.maximum && m > 1) {
        double squares = 0;
        for (int32_t i = 1; i <= m; ++i) squares += (values[i] - s.mean) * (values[i] - s.mean);
        // The error state is shared: it is cleared first so that the check sees only this root,
        // and again afterwards so that a failure here does not reach later formulas.
        ClearMathError();
        s.sd = CheckedSqrt(squares / (m - 1));
        if (!IsMathOk() || !std::isfinite(s.sd)) s.sd = 0;
        ClearMathError();
    }
    return true;
}

// Runs the steps in a fixed order, as each one uses the results before it: reading, groups,
// statistics, sigma, ranges, points. A false result means that a report page or message took the
// place of the plot, or that the run was stopped.
bool ComputeYoudenPlot(YoudenPlotParams& p)
{
    BeginLongOperation(-1, true);
    SettleMode(p);
    if (!ReadPoints(p)) return false;
    p.grouped = p.grouping[0] != 0 ? 1 : 0;
    p.groupCount = p.grouped ? CountCategories() : 0;
    // The legend array has room for this many groups and its heading, so a higher count ends in a
    // message page.
    if (p.groupCount > kYoudenMaximumGroups) {
        WriteMessageReport(kYoudenPlotReportId, IDS_YOUDEN_TITLE, IDS_SCATTER_SUBGROUPS_LIMIT, WideView(p.grouping),
                           kYoudenMaximumGroups);
        p.groupCount = 0;
        return false;
    }
    // The click handler compares this stamp with later data changes and shows no case once the
    // rows may no longer match the points.
    p.dataStamp = TakeDataStamp();
    p.points = NewCounted<YoudenPlotPoint>(p.n);
    if (!p.points) return OutOfMemory();
    // The row numbers may be missing without ending the run: case labels then fall back to the
    // point's position and clicks find no case.
    p.rows = NewCounted<int32_t>(p.n);
    if (p.rows) std::memcpy(p.rows, WorkRowNumbers, (static_cast<size_t>(p.n) + 1) * sizeof(int32_t));
    if (p.groupCount == 0) p.grouped = 0;
    TakeGroups(p);
    if (!p.grouped) p.groupCount = 0;
    if (!ComputeYoudenSampleStatistics(kXVector, p.n, p.excludeOutliers != 0, p.x) ||
        !ComputeYoudenSampleStatistics(kYVector, p.n, p.excludeOutliers != 0, p.y))
        return false;
    // Standardising divides by both SDs and the slope of the rectangles' reference line by that of
    // X, so a constant variable switches the figures off before either can happen.
    if (p.x.sd == 0 || p.y.sd == 0) p.mode = kYoudenNoFigures;
    const double* x = GetWorkVector(kXVector);
    const double* y = GetWorkVector(kYVector);
    const double* u = x;
    const double* v = y;
    if (p.mode == kYoudenStandardisedCircles) {
        // Reuses the vector that held the sorted values, which are no longer needed once both
        // statistics calls are done.
        double* su = GetWorkVector(kStandardXVector);
        double* sv = GetWorkVector(kStandardYVector);
        for (int32_t i = 1; i <= p.n; ++i) {
            if (PollThrottleStep()) return false;
            su[i] = (x[i] - p.x.mean) / p.x.sd;
            sv[i] = (y[i] - p.y.mean) / p.y.sd;
        }
        u = su;
        v = sv;
    }
    p.sigma = 0;
    // Rectangles are the highest mode and use the SDs directly. The other modes get a sigma, from
    // standardised differences if the circles are standardised and from raw ones otherwise.
    if (p.mode < kYoudenSdRectangles && !ComputeSigma(p, u, v)) return false;
    p.xMinimum = p.x.minimum;
    p.xMaximum = p.x.maximum;
    p.yMinimum = p.y.minimum;
    p.yMaximum = p.y.maximum;
    // Starts from the extremes of all the data, outliers included, and then adds the figures; the
    // outliers must stay visible since they are drawn too.
    WidenForFigures(p);
    FixAxisRange(p.xMinimum, p.xMaximum);
    FixAxisRange(p.yMinimum, p.yMaximum);
    // The paint and click callbacks run later and cannot count on the shared work vectors, so the
    // points get a copy of their own.
    for (int32_t i = 1; i <= p.n; ++i) {
        if (PollThrottleStep()) return false;
        p.points[i] = YoudenPlotPoint{x[i], y[i]};
    }
    p.print.plotCount = p.n;
    p.print.currentPosition = 0;
    // The rows count from 1 while the print code gets a pointer to the first case, hence the step
    // of one. Position 0 above stands for the normal display with no single case picked out.
    p.print.caseIds = p.rows ? p.rows + 1 : nullptr;
    return true;
}

// --- axes ---

namespace {

// The passes of one balancing loop counted at once: the high bound grows
// by a step each pass, the low one too while it stays above 0, until the
// ratio of the other width to this one is at most the limit.
void WidenBySteps(double& low, double& high, double other, double limit)
{
    // The step is a sixteenth of the starting width and stays the same however many passes follow.
    const double width = high - low;
    const double step = width / kBalanceSteps;
    // Written so that a NaN or empty width also returns; the searches below need a positive,
    // finite step to come to an end.
    if (!(step > 0) || !std::isfinite(step) || !std::isfinite(other)) return;
    auto tooNarrow = [&](double w) { return other / w > limit; };
    if (!tooNarrow(width)) return;
    // The passes in which the low bound may move: low - i step > 0.
    double lowPasses = 0;
    // With a low bound of 5 and a step of 2 this gives 2 passes, as 5 - 4 is above 0 and 5 - 6 is
    // not. A bound of 6 also gives 2, because the third pass would land on 0 exactly. The two
    // loops after it correct the count for rounding.
    if (low > 0) lowPasses = std::ceil(low / step) - 1;
    while (lowPasses > 0 && !(low - lowPasses * step > 0)) --lowPasses;
    while (low - (lowPasses + 1) * step > 0) ++lowPasses;
    // A pass adds two steps of width while the low bound still moves and one step after that.
    auto widthAfter = [&](double k) { return width + step * (k + std::min(k, lowPasses)); };
    const double need = (other / limit - width) / step;
    double k = std::ceil(need / 2);
    // Half the need is right only while the low bound moves in every pass. With 7 steps needed and
    // 2 low passes, 4 exceeds 2, so k becomes 5: five steps at the high end and two at the low end
    // make 7.
    if (k > lowPasses) k = std::ceil(need - lowPasses);
    if (k < 1) k = 1;
    // Rounding: the first count at which the loop would stop.
    while (tooNarrow(widthAfter(k))) ++k;
    while (k > 1 && !tooNarrow(widthAfter(k - 1))) --k;
    low -= std::min(k, lowPasses) * step;
    high += k * step;
}

} // namespace

// Widens one axis so that circles of equal scale fit the frame. X of 0 to 16 against Y of 0 to 18
// has the ratio 1.125, above 0.9; the step is 1, the low bound stays at 0 and four passes give 0
// to 20. When Y / X is at most 0.9, X / Y is at least 1.11, so the second test then widens Y.
void BalanceYoudenAxisRanges(double& xLow, double& xHigh, double& yLow, double& yHigh)
{
    const double xWidth = xHigh - xLow;
    const double yWidth = yHigh - yLow;
    if (!(xWidth > 0) || !(yWidth > 0)) return;
    if (yWidth / xWidth > kMostYPerX) {
        WidenBySteps(xLow, xHigh, yWidth, kMostYPerX);
        return;
    }
    if (xWidth / yWidth > kMostXPerY) WidenBySteps(yLow, yHigh, xWidth, kMostXPerY);
}

// Chooses fresh scales and default titles from the computed ranges. It works on copies of the
// ranges, so resetting the axes again starts from the same values and does not widen them further.
void SetYoudenPlotAxes(void* record, GraphRecord* graph)
{
    P& p = Of(record);
    GraphRecord& g = *graph;
    double xl = p.xMinimum, xh = p.xMaximum, yl = p.yMinimum, yh = p.yMaximum;
    if (p.mode == kYoudenCircles) {
        BalanceYoudenAxisRanges(xl, xh, yl, yh);
    } else if (p.mode == kYoudenStandardisedCircles && p.x.sd != 0 && p.y.sd != 0) {
        // Balancing must compare widths in SDs, because the two variables may have quite different
        // units. The bounds are divided by their SDs, balanced, and multiplied back afterwards.
        xl /= p.x.sd;
        xh /= p.x.sd;
        yl /= p.y.sd;
        yh /= p.y.sd;
        BalanceYoudenAxisRanges(xl, xh, yl, yh);
        xl *= p.x.sd;
        xh *= p.x.sd;
        yl *= p.y.sd;
        yh *= p.y.sd;
    }
    ChooseNiceAxisScale(kYoudenPlotGraphType, kAxisArgumentX, false, false, -1, xl, xh, g);
    ChooseNiceAxisScale(kYoudenPlotGraphType, kAxisArgumentY, false, false, -1, yl, yh, g);
    SetRecordText(g, kLabelText1Offset, kLabelTextCapacity, WideView());
    WCHAR title[kLabelTextCapacity] = {};
    const WideSpan span(title, kLabelTextCapacity - 1);
    GetVariableOrFilterLabel(kVariablesList, true, WideView(p.variableY), span);
    SetRecordText(g, kLabelText3Offset, kLabelTextCapacity, WideView(title));
    // The buffer is used again for the X title, which unlike the Y title also carries the filter.
    std::memset(title, 0, sizeof title);
    GetVariableOrFilterLabel(kVariablesList, true, WideView(p.variableX), span);
    AppendFilterLabel(span, WideView(p.filter));
    SetRecordText(g, kLabelText2Offset, kLabelTextCapacity, WideView(title));
}

namespace {

// Hands over local copies, so the computed ranges in the record stay as they are, and does no
// balancing, unlike SetYoudenPlotAxes.
void RestoreYoudenPlotScales(void* record, GraphRecord& g)
{
    P& p = Of(record);
    double low = p.xMinimum, high = p.xMaximum;
    RestoreAxisScales(kAxisArgumentX, false, false, -1, low, high, g);
    low = p.yMinimum;
    high = p.yMaximum;
    RestoreAxisScales(kAxisArgumentY, false, false, -1, low, high, g);
}

// --- the paint ---

struct PlotFrame {
    // The plot rectangle in device units, the axis values at its edges and the device units per
    // data unit. Positions go through At, while plain lengths such as radii have no start value to
    // subtract.
    RECT plot;
    double xStart, yStart, xEnd, yEnd, xScale, yScale;
    POINT At(double x, double y) const { return YoudenPlotDevicePoint(plot, xStart, yStart, xScale, yScale, x, y); }
    int32_t XLength(double length) const { return ClampDeviceUnits(DeviceUnits(length * xScale + 0.5)); }
    int32_t YLength(double length) const { return ClampDeviceUnits(DeviceUnits(length * yScale + 0.5)); }
};

PlotFrame FrameOf(const DrawContext* context, const GraphRecord& g)
{
    return PlotFrame{RECT{context->clipLeft, context->clipTop, context->clipRight, context->clipBottom},
                     GetRecordDouble(g, kXStartOffset),
                     GetRecordDouble(g, kYStartOffset),
                     GetRecordDouble(g, kXEndOffset),
                     GetRecordDouble(g, kYEndOffset),
                     context->xScale,
                     context->yScale};
}

// One array shared by all windows of this plot, so PaintFrame fills it again before each frame
// that has a legend. Entry 0 is the heading.
InfoBoxLabel g_legend[kYoudenMaximumGroups + 1];

// The point printed now, or 0: a position outside 1..n (the print code
// may set any) draws the normal display.
int32_t CurrentPoint(const P& p)
{
    const int32_t k = p.print.currentPosition;
    return k >= 1 && k <= p.n && p.points ? k : 0;
}

void PaintFrame(DrawContext* context, P& p, GraphRecord& g, GraphViewState* view)
{
    const int32_t current = CurrentPoint(p);
    WCHAR kept[kLabelTextCapacity] = {};
    // While a single case is shown, its label is added to the graph's title on a line of its own,
    // for this paint only.
    if (current > 0) {
        GetRecordText(g, kLabelText1Offset, kLabelTextCapacity, WideSpan(kept));
        WCHAR title[kLabelTextCapacity] = {};
        const WideSpan span(title, kLabelTextCapacity - 1);
        CopyString(span, WideView(kept));
        if (title[0] != 0) AppendString(span, WideView(u"\r\n"));
        WCHAR label[kNameCapacity] = {};
        GetCaseLabel(p.rows ? std::abs(p.rows[current]) : current, WideSpan(label));
        AppendString(span, WideView(label));
        SetRecordText(g, kLabelText1Offset, kLabelTextCapacity, WideView(title));
    }
    const bool legend = p.grouped && p.groupNames && p.groupCount > 0;
    if (legend)
        for (int32_t k = 0; k <= p.groupCount && k <= kYoudenMaximumGroups; ++k)
            CopyString(WideSpan(g_legend[k]), WideView(p.groupNames[k]));
    const int32_t frameMode = IsCircles(p.mode) ? p.mode : 0;
    const FrameLayoutArguments layout{frameMode, p.x.sd, p.y.sd, kInfoBoxMarker, legend ? p.groupCount : 0,
                                      legend ? g_legend : nullptr, 0};
    PaintGraphFrame(kYoudenPlotGraphType, context, g, view, {true, false, false}, {true, false, false}, layout);
    // Puts the user's title back; without this each painted case would add one more line to it.
    if (current > 0) SetRecordText(g, kLabelText1Offset, kLabelTextCapacity, WideView(kept));
}

// Draws the switched-on figures round the median point, with pen and colour entries that follow
// the figure's number.
void DrawFigures(DrawContext* context, const P& p, const PlotFrame& f)
{
    if (!HasFigures(p.mode)) return;
    const POINT centre = f.At(p.x.median, p.y.median);
    const int32_t levels = LevelsOf(p);
    for (int32_t i = 1; i <= 3; ++i) {
        if (!(levels >> (i - 1) & 1)) continue;
        SetElementPen(context, kFigureStyleBase + i, kFigureWidthBase + i);
        if (p.mode == kYoudenSdRectangles) {
            const int32_t hx = f.XLength(i * p.x.sd), hy = f.YLength(i * p.y.sd);
            DrawRectangle(context, centre.x - hx, centre.y - hy, centre.x + hx, centre.y + hy, -1,
                          kFigureColourBase + i);
        } else {
            double r = kYoudenCoverageFactors[i - 1] * p.sigma;
            // The radius is in SDs, and the X axis alone turns it into device units; the same
            // length then serves in all directions, so the figure is a true circle on the device.
            if (p.mode == kYoudenStandardisedCircles) r *= p.x.sd;
            DrawCircle(context, centre.x, centre.y, f.XLength(r), kFigureColourBase + i, -1);
        }
    }
}

// The part of the line a + b x (or, vertical, x = a) inside the axes'
// rectangle; false when it misses it.
bool ClipLine(const PlotFrame& f, bool vertical, double a, double b, double& x1, double& y1, double& x2, double& y2)
{
    // An axis may run from high to low, so the bounds are sorted before anything is compared with
    // them.
    const double xl = std::min(f.xStart, f.xEnd), xh = std::max(f.xStart, f.xEnd);
    const double yl = std::min(f.yStart, f.yEnd), yh = std::max(f.yStart, f.yEnd);
    if (vertical) {
        if (a < xl || a > xh) return false;
        x1 = x2 = a;
        y1 = yl;
        y2 = yh;
        return true;
    }
    // Starts with the line's ends at the left and right bounds and then moves each end that lies
    // too high or too low. For y = 2 + x in a square of 0 to 10 the ends are (0, 2) and (10, 12),
    // and the second moves to (8, 10).
    x1 = xl;
    x2 = xh;
    y1 = a + b * x1;
    y2 = a + b * x2;
    // Each end moved along the line onto the bound it crosses.
    auto onto = [&](double& x, double& y) {
        // A level line never crosses the upper or lower bound, and the division by b below would
        // fail; the test after the two calls deals with it.
        if (b == 0) return;
        if (y < yl) {
            y = yl;
            x = (yl - a) / b;
        } else if (y > yh) {
            y = yh;
            x = (yh - a) / b;
        }
    };
    onto(x1, y1);
    onto(x2, y2);
    if (b == 0 && (y1 < yl || y1 > yh)) return false;
    // A line that misses the rectangle gives itself away by ends moved outside the X range: y = 20
    // + x in the same square moves its left end to x = -10.
    return x1 <= x2 && x1 >= xl && x2 <= xh && y1 >= yl - 1e-12 * (yh - yl) && y1 <= yh + 1e-12 * (yh - yl);
}

void DrawReferenceLine(DrawContext* context, const P& p, const PlotFrame& f)
{
    if (!p.referenceLine || !HasFigures(p.mode)) return;
    const double xm = p.x.median, ym = p.y.median;
    bool vertical = false;
    double a = 0, b = 1;
    if (p.mode == kYoudenCircles) {
        // Slope 1 through the median point: medians of 10 and 12 give y = 2 + x.
        a = ym - xm;
    } else if (p.mode == kYoudenStandardisedCircles) {
        // Through the origin and the centre; with the centre on the Y axis
        // that line is the Y axis itself, and with the centre at the
        // origin there is none.
        if (xm == 0) {
            if (ym == 0) return;
            vertical = true;
            a = 0;
        } else {
            b = ym / xm;
            a = 0;
        }
    } else {
        // Follows the diagonal of the rectangles, which all have this ratio of sides. The division
        // relies on ComputeYoudenPlot having removed the mode when an SD is 0.
        b = p.y.sd / p.x.sd;
        a = ym - b * xm;
    }
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (!ClipLine(f, vertical, a, b, x1, y1, x2, y2)) return;
    SetElementPen(context, kReferenceStyle, kReferenceWidth);
    const POINT s = f.At(x1, y1), e = f.At(x2, y2);
    DrawLine(context, s.x, s.y, e.x, e.y, -kReferenceColour);
}

// Drawn in every mode, also without figures, straight across the plot rectangle and so without
// clipping.
void DrawMedianLines(DrawContext* context, const P& p, const PlotFrame& f)
{
    SetElementPen(context, kMedianStyle, kMedianWidth);
    const POINT centre = f.At(p.x.median, p.y.median);
    DrawLine(context, centre.x, f.plot.top, centre.x, f.plot.bottom, -kMedianColour);
    DrawLine(context, f.plot.left, centre.y, f.plot.right, centre.y, -kMedianColour);
}

// Byte 0 means no group and shares style 0 with the first group. Styles repeat after 100 groups,
// because symbol entry 500 + 100 would run into the colours that start at 600.
int32_t GroupOf(const P& p, int32_t i)
{
    if (!p.grouped || !p.groupBytes || p.groupBytes[i] == 0) return 0;
    return (p.groupBytes[i] - 1) % 100;
}

// False on a stop.
bool DrawYoudenPlotPoints(DrawContext* context, const P& p, const PlotFrame& f, int32_t current)
{
    if (!p.points) return true;
    for (int32_t i = 1; i <= p.n; ++i) {
        if (PollThrottleStep()) return false;
        // Left out here and drawn after the loop, so that no other marker covers it.
        if (i == current) continue;
        const POINT at = f.At(p.points[i].x, p.points[i].y);
        const int32_t g = GroupOf(p, i);
        if (IsYoudenPointInsideFences(p, p.points[i].x, p.points[i].y))
            DrawMarker(context, at.x, at.y, kPointSymbol + g, kPointColour + g);
        else
            DrawMarker(context, at.x, at.y, kOutlierSymbol + g, kOutlierColour + g);
    }
    if (current > 0) {
        const POINT at = f.At(p.points[current].x, p.points[current].y);
        // The size entry belongs to the shared style table, so it is enlarged for one marker and
        // then put back: 8 becomes 10, and the cap at 255 keeps the product within a byte.
        uint8_t& size = context->styleTable[kMarkerSizeEntry];
        const uint8_t before = size;
        size = static_cast<uint8_t>(std::min(255, before * 5 / 4));
        DrawMarker(context, at.x, at.y, kCurrentSymbol, kCurrentColour);
        size = before;
    }
    return true;
}

} // namespace

// Used for painting as well as for clicks, so both agree on where a point lies. Device Y grows
// downwards, hence the subtraction from the bottom edge. The sum is formed in 64 bits and then
// clamped, so a point far outside the plot cannot overflow.
POINT YoudenPlotDevicePoint(const RECT& plot, double xStart, double yStart, double xScale, double yScale, double x,
                            double y)
{
    return POINT{ClampDeviceUnits(static_cast<int64_t>(plot.left) + DeviceUnits(0.5 + (x - xStart) * xScale)),
                 ClampDeviceUnits(static_cast<int64_t>(plot.bottom) - DeviceUnits(0.5 + (y - yStart) * yScale))};
}

void DrawYoudenPlot(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view)
{
    P& p = Of(record);
    GraphRecord& g = *graph;
    // The poll throttle is shared by all long operations; it is set for this paint and restored at
    // the end, so a return added in between would leave the changed values behind.
    const uint64_t throttle[2] = {LongOperation.PollThrottle[0], LongOperation.PollThrottle[1]};
    LongOperation.PollThrottle[0] = 1;
    LongOperation.PollThrottle[1] = 1;
    const int32_t current = CurrentPoint(p);
    PaintFrame(context, p, g, view);
    // Taken after the frame has been painted, so the figures and points use the scales and
    // rectangle as that step leaves them.
    const PlotFrame f = FrameOf(context, g);
    DrawFigures(context, p, f);
    DrawReferenceLine(context, p, f);
    DrawMedianLines(context, p, f);
    // A stop only leaves the remaining points out; the info box is still drawn and the throttle
    // restored.
    DrawYoudenPlotPoints(context, p, f, current);
    DrawGraphInfoBox(context, g, view);
    LongOperation.PollThrottle[0] = throttle[0];
    LongOperation.PollThrottle[1] = throttle[1];
}

// Coordinates of -1, -1 do not stand for a click but ask for the case found by the last one. A
// real click closes the old pop-up first, even when no new one follows.
bool ShowYoudenPlotPopup(HWND window, void* record, GraphRecord* graph, GraphViewState* view, int32_t x, int32_t y)
{
    P& p = Of(record);
    if (x == -1 && y == -1) return ShowPointedCase(p.dataStamp, p.popupRow, WideView(p.variableX));
    p.popupRow = 0;
    CloseGraphPopup(p.popup);
    if (!p.points || !p.rows || !view || !IsNewerThanDataChange(p.dataStamp) || !IsNearPlot(*view, x, y))
        return false;
    const double xStart = GetRecordDouble(*graph, kXStartOffset), yStart = GetRecordDouble(*graph, kYStartOffset);
    const int32_t tolerance = GraphHitTolerance(*view);
    // The first point within the tolerance wins, so of several points on one spot the one read
    // first is shown.
    for (int32_t i = 1; i <= p.n; ++i) {
        const POINT at =
            YoudenPlotDevicePoint(view->plot, xStart, yStart, view->xScale, view->yScale, p.points[i].x, p.points[i].y);
        if (!IsNearClick(x, y, at.x, at.y, tolerance)) continue;
        p.popupRow = std::abs(p.rows[i]);
        ShowCasePopup(window, x, y, p.popupRow, p.popup);
        return true;
    }
    return false;
}

// Describes the figures in words, so without figures there is nothing to write and no window is
// returned.
HWND WriteYoudenPlotGraphInfo(HWND window, void* record)
{
    const P& p = Of(record);
    if (!HasFigures(p.mode)) return nullptr;
    const bool rectangles = p.mode == kYoudenSdRectangles;
    const int32_t levels = LevelsOf(p);
    // Counts the figures switched on, which decides between singular and plural wording and shows
    // where the last list entry stands.
    const int32_t c = (levels & 1) + (levels >> 1 & 1) + (levels >> 2 & 1);
    if (!BeginGraphReport(IDS_YOUDEN_TITLE)) return nullptr;
    WriteLabelValueRow(false, IDS_LABEL_VARIABLE_Y, WideView(p.variableY));
    WriteLabelValueRow(false, IDS_LABEL_VARIABLE_X, WideView(p.variableX));
    WriteLabelValueRow(false, IDS_LABEL_FILTER, WideView(p.filter));
    EndGraphInfoTable();
    WriteLabelTextRow(IDS_LABEL_SAMPLE_SIZE, p.n);
    EndGraphInfoTable();
    // "The circles show 90%, 95% and 99% coverage probability."
    static const char16_t* const kCoverage[3] = {u"90%", u"95%", u"99%"};
    static const char16_t* const kSds[3] = {u"1", u"2", u"3"};
    WCHAR text[kNameCapacity] = {};
    const WideSpan span(text, kNameCapacity - 1);
    LoadUiString(rectangles ? (c == 1 ? IDS_YOUDEN_ONE_RECTANGLE : IDS_YOUDEN_RECTANGLES)
                            : (c == 1 ? IDS_YOUDEN_ONE_CIRCLE : IDS_YOUDEN_CIRCLES),
                 span);
    NameString joint;
    int32_t written = 0;
    for (int32_t i = 0; i < 3; ++i) {
        if (!(levels >> i & 1)) continue;
        if (written > 0) {
            // The word for "and" goes before the last entry only: the set 5 gives "90% and 99%",
            // while 7 puts a comma after the first.
            if (written == c - 1) {
                LoadUiString(IDS_YOUDEN_LIST_AND, joint);
                AppendString(span, WideView(joint));
            } else {
                AppendString(span, WideView(u", "));
            }
        }
        AppendString(span, WideView(rectangles ? kSds[i] : kCoverage[i]));
        ++written;
    }
    LoadUiString(rectangles ? IDS_YOUDEN_SD_SUFFIX : IDS_YOUDEN_COVERAGE_SUFFIX, joint);
    AppendString(span, WideView(joint));
    WriteHtml("<tr><td colspan=2>");
    WriteReportText(kNormalText, WideView(text));
    WriteHtml("</td></tr>");
    WriteHtml("<tr><td colspan=2>");
    if (p.mode == kYoudenCircles) WriteUiLabel(kNormalText, IDS_YOUDEN_EQUAL_ERROR_NOTE);
    if (p.mode == kYoudenStandardisedCircles) WriteUiLabel(kNormalText, IDS_YOUDEN_STANDARDISED_NOTE);
    WriteHtml("</td></tr>");
    WriteHtml("<tr><td colspan=2>");
    WriteUiLabel(kNormalText, p.excludeOutliers ? IDS_YOUDEN_OUTLIERS_EXCLUDED : IDS_YOUDEN_OUTLIERS_KEPT);
    WriteHtml("</td></tr>");
    return EndGraphReport(window);
}

// The procedure's side of the plot: the steps above are attached by role, and the framework calls
// them. A new setting needs a row in kOptions to be asked for, stored or remembered.
constexpr ProcedureSpec kYoudenPlotSpec = ProcedureSpecOf<YoudenPlotParams>()
                                              .Type(kYoudenPlotType)
                                              .Dialog(ProcedureDialog::Variables, kYoudenPlotDialogKind)
                                              .Report(kYoudenPlotReportId, IDS_YOUDEN_TITLE, kYoudenPlotHelpId)
                                              .Block(kGraphBlobSize)
                                              .Options(kOptions)
                                              .Prepares<StartRecord>()
                                              .BeforeDialog<BeforeDialog>()
                                              .AfterDialog<AfterDialog>()
                                              .AfterLoad<CheckStoredSettings>()
                                              .Computes<ComputeStep>()
                                              .Names<ComposeName>()
                                              .Releases<ReleaseArrays>();

// Built in a function called on the spot, so that the fields can be set by name and the object is
// still a compile-time constant; fields not named keep their defaults.
constexpr GraphProcedureSpec kYoudenPlotGraph = [] {
    GraphProcedureSpec g;
    g.procedure = &kYoudenPlotSpec;
    g.graphType = kYoudenPlotGraphType;
    g.helpId = kYoudenPlotHelpId;
    g.titleId = IDS_YOUDEN_TITLE;
    g.paint = DrawYoudenPlot;
    g.freeRecords = FreeYoudenPlotRecords;
    g.clickGraph = ShowYoudenPlotPopup;
    g.writeGraphInfo = WriteYoudenPlotGraphInfo;
    g.resetScales = InInterfaceLanguage<SetYoudenPlotAxes>;
    g.restoreScales = RestoreYoudenPlotScales;
    return g;
}();

// Ignores its argument, so a script line and the menu start the same run.
void RunYoudenPlot(bool) { RunGraphProcedure(kYoudenPlotGraph, false, nullptr); }

void RunYoudenPlotEntry(bool, int32_t) { RunYoudenPlot(false); }

HWND RerunYoudenPlot(SavedAnalysis*& item, bool withDialog)
{
    return RerunGraphProcedure(kYoudenPlotGraph, item, withDialog);
}

void RegisterYoudenPlot() { RegisterRecallProc(kYoudenPlotType, RerunYoudenPlot); }

bool AskYoudenPlotVariables(YoudenPlotParams& p) { return AskProcedureSettings(kYoudenPlotSpec, &p, false); }

// The whole parameter area is passed as the size, so the caller's block must have room for at
// least that many bytes.
void StoreYoudenPlotSettings(WideSpan name, uint8_t* block, const YoudenPlotParams& p)
{
    StoreProcedureSettings(kYoudenPlotSpec, name, block, kParameterAreaSize, &p);
}

void CreateYoudenPlotItem(const YoudenPlotParams& p, SavedAnalysis*& item) { item = NewProcedureItem(kYoudenPlotSpec, &p); }

HWND CreateYoudenPlotWindow(YoudenPlotParams*& params, GraphRecord*& graph)
{
    return CreateGraphProcedureWindow(kYoudenPlotGraph, params, graph);
}

void FreeYoudenPlotRecords(void* record) { FreeGraphProcedureRecord(kYoudenPlotGraph, record); }
