/*
 * Compares two methods of measurement case by case and computes the mean difference, percentage or
 * ratio with its limits of agreement, an optional regression line and the axis ranges. One
 * parameter record carries everything: the option table fills it from dialog, script or saved
 * block, ComputeBlandAltmanPlot adds the results, and the painter and the information page read
 * them. During the computation the pairs lie in shared work vectors, which are overwritten step by
 * step, so the order of the steps matters. The two descriptors near the end tie these functions to
 * the shared procedure and graph framework, which the run and re-run entries call.
 */
#include "app/procedures/distplots/bland_altman.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/document/variables_list.h"
#include "app/formula/checked_math.h"
#include "app/framework/analysis_types.h"
#include "app/framework/procedure_items.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/recall_registry.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/framework/script_arguments.h"
#include "app/framework/script_settings.h"
#include "app/framework/short_reports.h"
#include "app/graphs/axis_scale.h"
#include "app/probability/probability.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/procedures/common/simple_regression.h"
#include "app/procedures/distplots/bland_altman_graph.h"
#include "app/statsupport/category_table.h"
#include "app/statsupport/grouped_readers.h"
#include "app/statsupport/work_vectors.h"
#include "lang/anova_ids.h"
#include "lang/descriptive_ids.h"
#include "lang/distplots_ids.h"
#include "lang/framework_ids.h"
#include "lang/graphs_ids.h"
#include "lang/statgraphs_ids.h"
#include "lang/worksheet_ids.h"

namespace {

using P = BlandAltmanParameters;
namespace B = BlandAltmanPlotBlock;
using S = ScriptSetting;

// Vectors 1 and 2 change meaning on the way: ReadPairs leaves the raw A and B in them, and
// TakePoints replaces these by x and the plotted value. Every step after TakePoints relies on the
// second meaning.
constexpr int32_t kAVector = 1;
constexpr int32_t kBVector = 2;
constexpr int32_t kRankedVector = 6;
constexpr int32_t kRankVector = 7;
constexpr int32_t kPredictedVector = 28;
constexpr int32_t kResidualVector = 29;
// The limits of agreement lie at the mean plus and minus 1.96 SD, the span that holds 95% of a
// normal distribution. The coefficient of repeatability uses the same factor.
constexpr double kZ = 1.96;
// 1.96 squared, as the published interval of a limit writes it.
constexpr double kZSquared = 3.8416;
constexpr int32_t kDigits = 4;

P& Of(void* record) { return *static_cast<P*>(record); }

// With ratios the mean, the SD and the sums are kept as natural logarithms, while the plotted
// values, the limits and the ranges are plain ratios. Code that mixes the two must convert first.
bool IsRatios(const P& p) { return p.differenceKind == kBlandAltmanPlotRatios; }

// Tests a range, so the rank kinds must stay consecutive, with the rank of the mean first and the
// rank of B last.
bool IsRankAxis(int32_t kind) { return kind >= kBlandAltmanAxisRankOfMean && kind <= kBlandAltmanAxisRankOfB; }

// A block or a remembered setting from elsewhere may hold any number: the
// kinds outside their lists are the first of them.
void SettleKinds(P& p)
{
    if (p.differenceKind < kBlandAltmanPlotDifferences || p.differenceKind > kBlandAltmanPlotRatios)
        p.differenceKind = kBlandAltmanPlotDifferences;
    if (p.xAxisKind < kBlandAltmanAxisMean || p.xAxisKind > kBlandAltmanAxisRankOfB) p.xAxisKind = kBlandAltmanAxisMean;
}

// --- settings ---

void StartRecord(P& p, ProcedureRoad road, int32_t)
{
    p.pointedRow = -1;
    // kMissingReal means that no maximum allowed difference was given; SettleRanges then leaves it
    // out of the Y range.
    p.maxAllowedDifference = kMissingReal;
    if (road != ProcedureRoad::Script) return;
    // The script's CTRL_MEAN: its size is the maximum allowed difference.
    if (const ScriptArguments* a = CurrentScriptArguments()) {
        const double value = a->Numbers[0];
        // The sign is dropped, so -5 and 5 both give 5: the value is a distance to either side of
        // zero. An invalid number or 0 leaves the maximum unset.
        if (!IsInvalidReal(value) && value != 0) p.maxAllowedDifference = std::fabs(value);
    }
}

void CheckStoredSettings(P& p, SavedAnalysis&)
{
    // Runs after a saved block is loaded. A stored maximum of 0 becomes kMissingReal, so that both
    // ways of saying "none" look alike from here on.
    SettleKinds(p);
    if (p.maxAllowedDifference == 0.0) p.maxAllowedDifference = kMissingReal;
}

// Remembered kinds are brought into their lists before the dialog shows them as choices.
void BeforeDialog(P& p, bool) { SettleKinds(p); }

void ComposeName(const P& p, WideSpan name)
{
    // The ratio title joins the two names with a slash; differences and percentages share the
    // ordinary title of a pair.
    if (IsRatios(p))
        ComposeTwoVariableTitle(name, WideView(p.variableA), false, WideView(p.variableB), false, WideView(),
                                WideView(p.filter), WideView(u" / "));
    else
        ComposeVariablePairTitle(name, WideView(p.variableA), false, WideView(p.variableB), false, WideView(),
                                 WideView(p.filter));
}

bool ComputeStep(P& p) { return ComputeBlandAltmanPlot(p); }

void ReleaseArrays(P& p)
{
    // The names come from new[] and the other three arrays from calloc, so each must go back by
    // its own road. Clearing the pointers makes a second call harmless and keeps a later run from
    // reading freed memory.
    std::free(p.points);
    std::free(p.pointRows);
    delete[] p.subgroupNames;
    std::free(p.pointSubgroups);
    p.points = nullptr;
    p.pointRows = nullptr;
    p.subgroupNames = nullptr;
    p.pointSubgroups = nullptr;
    // The window closes its pop-up itself.
    p.popup = nullptr;
}

// The dialog's flags 1 to 5 are the line of equality, the interval of the
// mean, the regression line, its curves and the intervals of the limits;
// its method list is the X axis. The remembered flags are shared with the
// plot of multiple measurements.
constexpr ProcedureOptionRow kOptions[] = {
    Option<&P::variableA>().Dialog(DialogSlot::Name1).Stored(B::VariableA).Script(ScriptField::Variable1),
    Option<&P::variableB>().Dialog(DialogSlot::Name2).Stored(B::VariableB).Script(ScriptField::Variable2),
    Option<&P::filter>().Dialog(DialogSlot::Name9).Stored(B::Filter).Script(ScriptField::Filter1),
    Option<&P::subgroupVariable>().Dialog(DialogSlot::Name11).Stored(B::Subgroup),
    Option<&P::differenceKind>().Dialog(DialogSlot::Choice).Stored(B::DifferenceKind).Remembered(S::BlandAltmanMethod),
    Option<&P::xAxisKind>().Dialog(DialogSlot::Option1).Stored(B::XAxisKind).Remembered(S::BlandAltmanXAxis),
    Option<&P::maxAllowedDifference>().Dialog(DialogSlot::Value1).Stored(B::MaximumDifference),
    Option<&P::lineOfEquality>()
        .Dialog(DialogSlot::Flag1)
        .Stored(B::LineOfEquality)
        .Remembered(S::BlandAltmanLineOfEquality),
    Option<&P::meanInterval>().Dialog(DialogSlot::Flag2).Stored(B::MeanInterval).Remembered(S::BlandAltmanMeanInterval),
    Option<&P::regressionLine>()
        .Dialog(DialogSlot::Flag3)
        .Stored(B::RegressionLine)
        .Remembered(S::BlandAltmanRegression),
    Option<&P::regressionInterval>()
        .Dialog(DialogSlot::Flag4)
        .Stored(B::RegressionInterval)
        .Remembered(S::BlandAltmanRegressionInterval),
    Option<&P::limitIntervals>()
        .Dialog(DialogSlot::Flag5)
        .Stored(B::LimitIntervals)
        .Remembered(S::BlandAltmanLimitIntervals),
};

// --- the computation ---

template <typename T>
T* NewArray(int64_t count)
{
    // Returns zeroed memory, or null when there is none. Callers ask for n + 1 elements because
    // cases are numbered from 1 and element 0 stays unused.
    return static_cast<T*>(std::calloc(static_cast<size_t>(count), sizeof(T)));
}

// Returns false so that a computation step can show the message and end in one statement.
bool OutOfMemory()
{
    ShowOutOfMemoryError(nullptr);
    return false;
}

// Writes the page that names the offending row and returns false, which ends the computation. The
// callers pass kind 1 for a bad value of A, 2 for one of B and 3 when only the pair together
// cannot be used.
bool Refuse(int32_t kind, WideView name1, WideView name2, int32_t row)
{
    WriteInvalidRowReportFor(kind, kBlandAltmanPlotReportId, IDS_VARS_TITLE_BLAND_ALTMAN, name1, name2, row);
    return false;
}

bool ReadPairs(P& p)
{
    if (!ReadVariablePairByGroups(WideView(p.variableA), WideView(p.variableB), WideView(), WideView(p.filter),
                                  WideView(), WideView(p.subgroupVariable), kNoGroupLimit, kAVector, kBVector, 0, p.n,
                                  p.nSelected))
        return false;
    // Three pairs are the least that work: the regression intervals use n - 2 degrees of freedom,
    // which would be 0 with two pairs, and the SD divides by n - 1.
    if (p.n < 3) {
        ShortReportRow rows[8] = {};
        rows[0] = {WideView(p.variableA), IDS_LABEL_METHOD_A};
        rows[1] = {WideView(p.variableB), IDS_LABEL_METHOD_B};
        WriteNoDataReport(kBlandAltmanPlotReportId, IDS_VARS_TITLE_BLAND_ALTMAN, p.n, false, 0, rows,
                          ShortReportRow{WideView(p.filter), IDS_LABEL_FILTER}, ShortReportRow{});
        return false;
    }
    return true;
}

// The subgroups' names and each point's subgroup, taken after the rank
// sort so that every point keeps its own case's subgroup; without either
// array the plot is drawn without subgroups.
void TakeSubgroups(P& p)
{
    if (!p.hasSubgroups) return;
    // One slot more than there are subgroups: slot 0 is reserved for the label of the subgroup
    // variable.
    p.subgroupNames = new (std::nothrow) NameString[static_cast<size_t>(p.subgroupCount) + 1];
    p.pointSubgroups = NewArray<uint8_t>(static_cast<int64_t>(p.n) + 1);
    // Subgroups are optional decoration, so a failed allocation does not stop the plot. Whichever
    // array did succeed is released (both calls accept null), and clearing hasSubgroups makes the
    // caller set the count to 0 as well.
    if (!p.subgroupNames || !p.pointSubgroups) {
        delete[] p.subgroupNames;
        std::free(p.pointSubgroups);
        p.subgroupNames = nullptr;
        p.pointSubgroups = nullptr;
        p.hasSubgroups = 0;
        return;
    }
    CopyCategoryNames(p.subgroupNames, p.subgroupCount + 1);
    // Comes after the copy of the names, so that the variable's label is what finally stands in
    // slot 0.
    GetVariableOrFilterLabel(kVariablesList, true, WideView(p.subgroupVariable), p.subgroupNames[0]);
    CopyGroupBytesMapped(p.n, p.pointSubgroups, p.n + 1);
}

// The rank modes: the ranked quantity sorted with A, B, the rows and the
// groups carried along, and its mid-ranks (ties share the mean of their
// ranks). False on a stop.
bool RankCases(P& p)
{
    const int32_t n = p.n;
    const double* a = GetWorkVector(kAVector);
    const double* b = GetWorkVector(kBVector);
    double* v = GetWorkVector(kRankedVector);
    for (int32_t i = 1; i <= n; ++i) {
        if (PollThrottleStep()) return false;
        // The mean is the fallback, used for the rank of the mean. TakePoints and XOf still need
        // the raw A and B, so the ranked quantity goes into a vector of its own.
        v[i] = p.xAxisKind == kBlandAltmanAxisRankOfA   ? a[i]
               : p.xAxisKind == kBlandAltmanAxisRankOfB ? b[i]
                                                         : (a[i] + b[i]) / 2.0;
    }
    // A and B travel with the sort key, so that a[i], b[i] and rank[i] belong to the same case
    // afterwards. Sorting the key alone would pair ranks with the wrong cases.
    if (!SortWorkVectorTriple(kRankedVector, kBVector, kAVector, n)) return false;
    double* rank = GetWorkVector(kRankVector);
    int32_t i = 1;
    while (i <= n) {
        if (PollThrottleStep()) return false;
        // Finds the run of equal values from i to j and gives them all the middle rank. For the
        // sorted values 3, 5, 5, 8 the run of fives covers positions 2 and 3, so both get (2 + 3)
        // / 2 = 2.5; the next run starts at 4 and the 8 gets rank 4.
        int32_t j = i;
        while (j < n && v[j + 1] == v[i]) ++j;
        const double mid = (static_cast<double>(i) + j) / 2.0;
        for (int32_t k = i; k <= j; ++k) rank[k] = mid;
        i = j + 1;
    }
    return true;
}

double XOf(int32_t kind, double a, double b)
{
    // For the rank kinds this gives the underlying quantity and not the rank, because the
    // percentages are taken relative to it. TakePoints puts in the rank afterwards.
    switch (kind) {
    case kBlandAltmanAxisOfA:
    case kBlandAltmanAxisRankOfA: return a;
    case kBlandAltmanAxisOfB:
    case kBlandAltmanAxisRankOfB: return b;
    case kBlandAltmanAxisGeometric: return CheckedSqrt(a * b);
    default: return (a + b) / 2.0;
    }
}

void Widen(double& low, double& high, double value)
{
    // The comparisons are negated on purpose: a bound that is not a number fails them and is
    // replaced by the value, where a plain "greater than" would keep it.
    if (!(low <= value)) low = value;
    if (!(high >= value)) high = value;
}

// x and the plotted value of every case into vectors 1 and 2, the ranges,
// the sum of the analysed differences and of the squared raw ones. False
// after the page naming a value that cannot be used, or on a stop.
bool TakePoints(P& p, double& sum, double& squares)
{
    double* a = GetWorkVector(kAVector);
    double* b = GetWorkVector(kBVector);
    const double* rank = GetWorkVector(kRankVector);
    const bool ratios = IsRatios(p);
    const bool ranks = IsRankAxis(p.xAxisKind);
    sum = 0;
    squares = 0;
    for (int32_t i = 1; i <= p.n; ++i) {
        if (PollThrottleStep()) return false;
        // Both values are copied first, since a[i] and b[i] are overwritten at the end of the same
        // pass.
        const double va = a[i], vb = b[i];
        double y = 0, d = 0, q = 0;
        if (ratios) {
            // A value of 0 or below has no logarithm: its ratio would enter
            // the mean and the limits with a wrong sign or not at all.
            if (!(va > 0)) return Refuse(1, WideView(p.variableA), WideView(), WorkRowNumbers[i]);
            if (!(vb > 0)) return Refuse(2, WideView(p.variableB), WideView(), WorkRowNumbers[i]);
        }
        // The geometric mean of a pair of opposite signs does not exist.
        if (p.xAxisKind == kBlandAltmanAxisGeometric && va * vb < 0)
            return Refuse(3, WideView(p.variableA), WideView(p.variableB), WorkRowNumbers[i]);
        // Here x is still on the scale of the measurements, even for a rank axis; the percentage
        // below divides by it.
        double x = XOf(p.xAxisKind, va, vb);
        if (ratios) {
            y = va / vb;
            // The analysis runs on the logarithm while the plot shows the ratio. For A = 4 and B =
            // 2 the plotted y is 2, d is ln 2 = 0.693 and q is 0.480.
            d = CheckedLn(va) - CheckedLn(vb);
            q = CheckedSquare(d);
        } else {
            y = va - vb;
            q = CheckedSquare(y);
            if (p.differenceKind == kBlandAltmanPlotPercentages) {
                // A percentage of 0 does not exist. With the mean on the X axis this happens for A
                // = 5 and B = -5, although neither value is 0 itself.
                if (x == 0) return Refuse(3, WideView(p.variableA), WideView(p.variableB), WorkRowNumbers[i]);
                // For A = 11 and B = 9 with their mean as x, this is 100 * 2 / 10 = 20. The square
                // q was taken before and stays that of the raw difference, 4, because the
                // coefficient of repeatability is in units of measurement.
                y = 100.0 * (va - vb) / x;
            }
            d = y;
        }
        // Only now may the rank take the place of x, after the percentage has been computed.
        if (ranks) x = rank[i];
        a[i] = x;
        b[i] = y;
        // The first case sets the ranges, so nothing left in the record from an earlier run can
        // widen them.
        if (i == 1) {
            p.xMin = p.xMax = x;
            p.yMin = p.yMax = y;
        } else {
            Widen(p.xMin, p.xMax, x);
            Widen(p.yMin, p.yMax, y);
        }
        sum += d;
        squares += q;
    }
    return true;
}

// The SD of the analysed differences about their mean; false on a stop.
bool TakeSd(P& p)
{
    const double* y = GetWorkVector(kBVector);
    const bool ratios = IsRatios(p);
    double e2 = 0;
    for (int32_t i = 1; i <= p.n; ++i) {
        if (PollThrottleStep()) return false;
        // Vector 2 holds plain ratios but the mean is one of logarithms, so the logarithm is taken
        // again before subtracting.
        const double e = (ratios ? CheckedLn(y[i]) : y[i]) - p.meanDifference;
        e2 += e * e;
    }
    // ReadPairs has refused fewer than three pairs, so the divisor is at least 2.
    p.sdDifference = CheckedSqrt(e2 / (p.n - 1));
    return true;
}

// Turns a result of the logarithmic analysis back into a ratio: 0.693 becomes 2 again. Differences
// and percentages pass unchanged.
double OnPlotScale(const P& p, double value) { return IsRatios(p) ? CheckedExp(value) : value; }

void TakeLimits(P& p)
{
    const double m = p.meanDifference, s = p.sdDifference;
    const int32_t n = p.n;
    const double t = TCriticalValue95(n - 1);
    // Half the width of the 95% interval of a limit. With n = 101 and s = 1 the root is
    // sqrt(3.8416 / 200 + 1 / 101) = 0.171 and t is about 1.984, so h is about 0.34, against 0.20
    // for the mean alone.
    const double h = t * s * std::sqrt(kZSquared / (2.0 * (n - 1)) + 1.0 / n);
    const double lower = m - kZ * s, upper = m + kZ * s;
    // Everything is added up on the analysis scale and converted last. For ratios the intervals
    // are therefore not symmetric about their limits. The stored limits are on the plot's scale,
    // unlike meanDifference and sdDifference.
    p.lowerLimit = OnPlotScale(p, lower);
    p.upperLimit = OnPlotScale(p, upper);
    p.lowerLimitLow = OnPlotScale(p, lower - h);
    p.lowerLimitHigh = OnPlotScale(p, lower + h);
    p.upperLimitLow = OnPlotScale(p, upper - h);
    p.upperLimitHigh = OnPlotScale(p, upper + h);
    // The Y range holds the limits with some room.
    if (p.yMin > OnPlotScale(p, m - 2.1 * s)) p.yMin = OnPlotScale(p, m - 2.2 * s);
    // The test uses 2.1 SD and the new bound 2.2 SD. With mean 0 and SD 1 a largest value of 1.9
    // moves the bound to 2.2, while 2.15 already leaves room and stays.
    if (p.yMax < OnPlotScale(p, m + 2.1 * s)) p.yMax = OnPlotScale(p, m + 2.2 * s);
    // Without spread the half-width h is 0 and the intervals shrink to the mean, so there is
    // nothing to make room for.
    if (p.limitIntervals && s != 0) {
        p.yMin = std::fmin(p.yMin, p.lowerLimitLow);
        p.yMax = std::fmax(p.yMax, p.upperLimitHigh);
    }
    // Perfect agreement is a difference of 0 or a ratio of 1. Far from the data it would fall
    // outside the plot, so the range is stretched to reach it.
    if (p.lineOfEquality) Widen(p.yMin, p.yMax, IsRatios(p) ? 1.0 : 0.0);
    if (p.meanInterval) {
        // Half the width of the 95% interval of the mean. It can exceed 2.2 SD in very small
        // samples: with n = 3, t is about 4.30 and the half-width about 2.48 SD.
        const double hm = t * s / std::sqrt(static_cast<double>(n));
        Widen(p.yMin, p.yMax, OnPlotScale(p, m - hm));
        Widen(p.yMin, p.yMax, OnPlotScale(p, m + hm));
    }
}

// The least-squares line of the plotted values (vector 2) on x (vector 1);
// false only on a stop.
bool FitRegression(P& p)
{
    // Cleared first, so that a line switched off or a failed fit cannot leave an earlier result
    // marked as usable.
    p.regressionValid = 0;
    if (!p.regressionLine) return true;
    BlandAltmanRegression& r = p.regression;
    bool ok = false;
    if (!FitSimpleRegression(false, kStraightLineModel, p.n, kAVector, kBVector, false, 0, kResidualVector,
                             kPredictedVector, p.regressionDf, ok, r.meanX, r.meanY, r.sxx, r.syy, r.seSlope,
                             r.seIntercept, r.rSquared, r.slope, r.intercept, r.quadratic, r.residualSd, r.ssResidual,
                             r.ssRegression))
        return false;
    // A fit that fails without a stop is no error: the computation goes on, and the page leaves
    // out the regression rows.
    p.regressionValid = ok ? 1 : 0;
    return !LongOperation.CancelRequested;
}

void SettleRanges(P& p)
{
    const double m = p.meanDifference;
    if (p.yMin == p.yMax) {
        // Every difference the same: half and one and a half times the
        // mean (the lower first whatever its sign), or -1..1 about 0.
        double low = 0, high = 0;
        if (IsRatios(p)) {
            // Halving and enlarging the logarithm keeps both bounds positive. When every ratio is
            // 4 the range becomes 2 to 8; when every ratio is 1, m is 0 and the range is 0.5 to
            // 1.5.
            low = m == 0 ? 0.5 : CheckedExp(0.5 * m);
            high = m == 0 ? 1.5 : CheckedExp(1.5 * m);
        } else {
            low = m == 0 ? -1.0 : 0.5 * m;
            high = m == 0 ? 1.0 : 1.5 * m;
        }
        // With a negative mean the two come out reversed: for m = -4 low is -2 and high is -6, and
        // the range becomes -6 to -2.
        p.yMin = std::fmin(low, high);
        p.yMax = std::fmax(low, high);
    }
    const double l = p.maxAllowedDifference;
    if (l != kMissingReal && l != 0) {
        // The mirror image of the maximum depends on the scale: for a ratio of 1.25 it is 1 / 1.25
        // = 0.8, for a difference of 10 it is -10.
        Widen(p.yMin, p.yMax, IsRatios(p) ? 1.0 / l : -l);
        Widen(p.yMin, p.yMax, l);
    }
    // The end of the data must be saved before the axis is lengthened by an eighth of its span.
    // With x from 10 to 90, xMaxData stays 90 and xMax becomes 100.
    p.xMaxData = p.xMax;
    p.xMax = p.xMax + (p.xMax - p.xMin) / 8.0;
    // Comes last, because any later widening would undo what it settles for the axes.
    FixAxisRange(p.xMin, p.xMax);
    FixAxisRange(p.yMin, p.yMax);
}

// The record's copies of the points and their rows; without rows the
// pop-up names no case. False on a stop.
bool KeepPoints(P& p)
{
    // The work vectors are shared by other procedures, so the plot needs copies of its own that
    // last beyond this computation.
    const double* x = GetWorkVector(kAVector);
    const double* y = GetWorkVector(kBVector);
    for (int32_t i = 1; i <= p.n; ++i) {
        if (PollThrottleStep()) return false;
        p.points[i] = BlandAltmanPlotPoint{x[i], y[i]};
    }
    p.pointRows = NewArray<int32_t>(static_cast<int64_t>(p.n) + 1);
    // Taken after the rank sort, which also reorders the row numbers, so pointRows[i] still names
    // the case of points[i]. Element 0 is skipped on both sides.
    if (p.pointRows) std::memcpy(p.pointRows + 1, WorkRowNumbers + 1, static_cast<size_t>(p.n) * sizeof(int32_t));
    return true;
}

} // namespace

// Fills the record's results from the data; false means the run ends without a plot, after a page,
// a message or a stop. Arrays allocated before such an end stay in the record until ReleaseArrays
// frees them. The settings must already be in the record.
bool ComputeBlandAltmanPlot(BlandAltmanParameters& p)
{
    BeginLongOperation(-1, true);
    SettleKinds(p);
    p.regressionValid = 0;
    if (!ReadPairs(p)) return false;
    p.hasSubgroups = p.subgroupVariable[0] != 0 ? 1 : 0;
    p.subgroupCount = p.hasSubgroups ? CountCategories() : 0;
    // Checked before any array is allocated. The page names the variable and the maximum, and the
    // count is reset so that the record does not keep a number beyond it.
    if (p.subgroupCount > kBlandAltmanMaximumSubgroups) {
        WriteMessageReport(kBlandAltmanPlotReportId, IDS_VARS_TITLE_BLAND_ALTMAN, IDS_BA_SUBGROUPS_LIMIT,
                           WideView(p.subgroupVariable), kBlandAltmanMaximumSubgroups);
        p.subgroupCount = 0;
        return false;
    }
    p.dataStamp = TakeDataStamp();
    p.points = NewArray<BlandAltmanPlotPoint>(static_cast<int64_t>(p.n) + 1);
    // The points are the one array the plot cannot do without; a shortage for the rows or the
    // subgroups only drops that feature.
    if (!p.points) return OutOfMemory();
    // A subgroup variable that yields no categories is treated as if none had been chosen.
    if (p.subgroupCount == 0) p.hasSubgroups = 0;
    // Sorting must come first: TakeSubgroups copies each case's group in the order found here, and
    // TakePoints overwrites the raw values that the ranking reads.
    if (IsRankAxis(p.xAxisKind) && !RankCases(p)) return false;
    TakeSubgroups(p);
    if (!p.hasSubgroups) p.subgroupCount = 0;
    double sum = 0, squares = 0;
    if (!TakePoints(p, sum, squares)) return false;
    // The root mean square of the raw differences times 1.96. It is taken about 0 and not about
    // the mean, so a constant bias between the methods enlarges it.
    p.repeatability = kZ * CheckedSqrt(squares / p.n);
    p.meanDifference = sum / p.n;
    if (!TakeSd(p)) return false;
    TakeLimits(p);
    if (!FitRegression(p)) return false;
    SettleRanges(p);
    return KeepPoints(p);
}

// --- the information page ---

void WriteBlandAltmanEstimateRow(uint32_t labelId, double value, double low, double high)
{
    // The estimate and its interval go on two rows. All three numbers must already be on the scale
    // to be shown, as nothing is converted here.
    WriteLabelNumberRow(labelId, value);
    WriteConfidenceIntervalRow(low, high);
}

void WriteBlandAltmanCoefficientRow(uint32_t labelId, double value, double se, int32_t df, int32_t n)
{
    WriteHtml("<tr><td>");
    WriteUiLabel(kNormalText, labelId);
    WriteHtml("</td><td>");
    WriteNumberNowrap(value, kDigits);
    WriteHtml("</td><td>");
    WriteNumberNowrap(se, kDigits);
    WriteHtml("</td>");
    // A standard error of practically 0, as when the points lie exactly on a line, would make t a
    // division by zero.
    if (std::fabs(se) > 1e-13) {
        const double t = value / se;
        WriteHtml("<td>");
        // A very large t is written with one decimal to keep the column narrow.
        WriteNumberNowrap(t, t > 9999 ? 1 : kDigits);
        WriteHtml("</td>");
        double p = kMissingReal;
        // The P-value uses the degrees of freedom handed in, while the interval below derives its
        // own from n; a caller must pass both for the same fit.
        TTwoSidedProbability(df, t, p);
        WriteNumberCell(kSignificanceLevel, false, false, p, kDigits, false, 1);
        const double t95 = TCriticalValue95(n - 2);
        WriteHtml("<td>");
        WriteConfidenceInterval(false, value - t95 * se, value + t95 * se, kDigits);
        WriteHtml("</td>");
    } else {
        // Three empty cells stand for t, P and the interval, so the row still has the six columns
        // of the heading.
        WriteHtml("<td>&nbsp;</td><td>&nbsp;</td><td>&nbsp;</td>");
    }
    WriteHtml("</tr>");
}

namespace {

void WriteRegressionRows(const P& p)
{
    const BlandAltmanRegression& r = p.regression;
    EndGraphInfoTable();
    WriteHtml("<tr><td>");
    WriteUiLabel(kNormalText, IDS_REGRESSION_EQUATION_HEADING);
    WriteHtml("</td><td>");
    WriteUiLabel(kNormalText, IDS_GRAPH_EQUATION_Y);
    WriteNumberNowrap(r.intercept, kDigits);
    WriteUiLabel(kNormalText, IDS_GRAPH_EQUATION_PLUS);
    WriteNumberNowrap(r.slope, kDigits);
    WriteUiLabel(kNormalText, IDS_GRAPH_EQUATION_X);
    WriteHtml("</td></tr>");
    EndGraphInfoTable();
    WriteHtml("<tr>");
    // The order of these headings must match the cells written by WriteBlandAltmanCoefficientRow.
    for (uint32_t id : {IDS_REGRESSION_PARAMETER, IDS_REGRESSION_COEFFICIENT, IDS_LABEL_STANDARD_ERROR, IDS_LABEL_T, IDS_LABEL_P,
                        IDS_LABEL_CI_COEFFICIENT}) {
        WriteHtml("<td>");
        WriteUiLabel(kNormalText, id);
        WriteHtml("</td>");
    }
    WriteHtml("</tr>");
    WriteBlandAltmanCoefficientRow(IDS_SCATTER_INTERCEPT, r.intercept, r.seIntercept, p.regressionDf, p.n);
    WriteBlandAltmanCoefficientRow(IDS_SCATTER_SLOPE, r.slope, r.seSlope, p.regressionDf, p.n);
}

// The coefficient of repeatability and its interval, hidden until the
// label is clicked (the page's own script shows them).
void WriteRepeatabilityRows(const P& p)
{
    WriteHtml("<tr><td id='CRfield0' style='vertical-align:bottom; cursor:pointer;color:blue; ' onclick='");
    // The script uses double quotes because the onclick attribute around it is in single quotes.
    // The three ids must match those of the elements written here.
    WriteHtml("document.getElementById(\"CRfield1\").style.visibility=\"visible\"; "
              "document.getElementById(\"CRfield0\").style.color=\"black\"; "
              "document.getElementById(\"CRfield2\").style.visibility=\"visible\";");
    WriteHtml("'>");
    WriteUiLabel(kNormalText, IDS_BA_REPEATABILITY);
    WriteHtml("</td><td style='vertical-align:bottom'><span id='CRfield1' style='visibility:hidden; '>");
    WriteFormattedNumberNowrap(false, p.repeatability, kDigits);
    WriteHtml("</span></td></tr>");
    // Recovers the sum of the squared differences from the stored coefficient: with 3.92 and n =
    // 10 it is 2 * 2 * 10 = 40. The squares are about 0, with no mean estimated, hence n degrees
    // of freedom below and not n - 1.
    const double q = (p.repeatability / kZ) * (p.repeatability / kZ) * p.n;
    bool ok = false;
    const double c1 = ChiSquaredQuantile(p.n, 0.025, ok);
    const double c2 = ChiSquaredQuantile(p.n, 0.975, ok);
    WriteHtml("<tr id='CRfield2' style='visibility:hidden'><td style='vertical-align:bottom;'>");
    WriteUiLabel(kNormalText, IDS_LABEL_CI_ROW);
    WriteHtml("</td><td style='vertical-align:bottom'>");
    WriteConfidenceInterval(false, kZ * CheckedSqrt(q / c1), kZ * CheckedSqrt(q / c2), kDigits);
    WriteHtml("</td></tr>");
}

} // namespace

HWND WriteBlandAltmanGraphInfo(HWND window, void* record)
{
    // Works from the stored results alone and reads no data again, so it needs a record that
    // ComputeBlandAltmanPlot has completed.
    const P& p = Of(record);
    if (!BeginGraphReport(IDS_VARS_TITLE_BLAND_ALTMAN)) return nullptr;
    WriteLabelValueRow(false, IDS_LABEL_METHOD_A, WideView(p.variableA));
    WriteLabelValueRow(false, IDS_LABEL_METHOD_B, WideView(p.variableB));
    WriteLabelValueRow(false, IDS_LABEL_FILTER, WideView(p.filter));
    EndGraphInfoTable();
    WriteSpanningLabelRow(p.differenceKind == kBlandAltmanPlotPercentages ? IDS_BA_PERCENTAGES_HEADING
                          : IsRatios(p)                                  ? IDS_BA_MULTIPLE_RATIOS_HEADING
                                                                         : IDS_BA_MULTIPLE_DIFFERENCES_HEADING);
    EndGraphInfoTable();
    WriteLabelTextRow(IDS_LABEL_SAMPLE_SIZE, p.n);
    const double m = p.meanDifference, s = p.sdDifference;
    const double se = s / std::sqrt(static_cast<double>(p.n));
    const double t = TCriticalValue95(p.n - 1);
    // For ratios the interval is formed on the logarithms and then converted, which makes the
    // shown mean a geometric one.
    if (IsRatios(p))
        WriteBlandAltmanEstimateRow(IDS_SUMMARY_GEOMETRIC_MEAN, CheckedExp(m), CheckedExp(m - t * se),
                                    CheckedExp(m + t * se));
    else
        WriteBlandAltmanEstimateRow(IDS_SUMMARY_ARITHMETIC_MEAN, m, m - t * se, m + t * se);
    // Equal differences have no spread: no test of the bias, whose t would
    // be a division by 0.
    double probability = kMissingReal;
    // One test serves both scales: a mean logarithm of 0 is the same as a mean ratio of 1. The
    // label below names the matching hypothesis.
    if (se > 0) TTwoSidedProbability(p.n - 1, m / se, probability);
    WriteHtml("<tr><td>");
    WriteUiStringHtml(IsRatios(p) ? IDS_BA_P_RATIO_ONE : IDS_BA_P_MEAN_ZERO);
    WriteHtml("</td>");
    WriteLeftNumberCell(kSignificanceLevel, false, false, probability, kDigits, false);
    WriteHtml("</tr>");
    // The limits were converted by TakeLimits already; applying the exponential here, as for the
    // mean above, would convert them twice.
    WriteBlandAltmanEstimateRow(IDS_BA_MULTIPLE_LOWER_LIMIT, p.lowerLimit, p.lowerLimitLow, p.lowerLimitHigh);
    WriteBlandAltmanEstimateRow(IDS_BA_MULTIPLE_UPPER_LIMIT, p.upperLimit, p.upperLimitLow, p.upperLimitHigh);
    // Both flags are needed: the line may have been asked for and still not have been fitted.
    if (p.regressionLine && p.regressionValid) WriteRegressionRows(p);
    // For ratios the squares were those of logarithms, so the coefficient would not be in units of
    // measurement and is left out.
    if (!IsRatios(p)) WriteRepeatabilityRows(p);
    return EndGraphReport(window);
}

// --- the descriptor and the roads ---

constexpr ProcedureSpec kBlandAltmanPlotSpec = ProcedureSpecOf<BlandAltmanParameters>()
                                                   .Type(kBlandAltmanPlotType)
                                                   .Dialog(ProcedureDialog::Variables, kBlandAltmanPlotDialogKind)
                                                   .Report(kBlandAltmanPlotReportId, IDS_VARS_TITLE_BLAND_ALTMAN,
                                                           kBlandAltmanPlotHelpId)
                                                   .Block(kGraphBlobSize)
                                                   .Options(kOptions)
                                                   .Prepares<StartRecord>()
                                                   .BeforeDialog<BeforeDialog>()
                                                   .AfterLoad<CheckStoredSettings>()
                                                   .Computes<ComputeStep>()
                                                   .Names<ComposeName>()
                                                   .Releases<ReleaseArrays>();

namespace {

// A re-run without edit: the stored axes stay while the data fit.
void RestoreScales(void* record, GraphRecord& graph)
{
    P& p = Of(record);
    // Local copies go to the call, and the Y range takes them over only after the X axis is done.
    double low = p.xMin, high = p.xMax;
    RestoreAxisScales(kAxisArgumentX, false, false, -1, low, high, graph);
    low = p.yMin;
    high = p.yMax;
    RestoreAxisScales(kAxisArgumentY, false, false, -1, low, high, graph);
}

} // namespace

// Built at compile time; fields not set here keep the defaults of GraphProcedureSpec. It points to
// the procedure descriptor, so changes to the options or the computation there reach the plot
// without an edit here.
constexpr GraphProcedureSpec kBlandAltmanPlotGraph = [] {
    GraphProcedureSpec g;
    g.procedure = &kBlandAltmanPlotSpec;
    g.graphType = kBlandAltmanPlotGraphType;
    g.helpId = kBlandAltmanPlotHelpId;
    g.titleId = IDS_VARS_TITLE_BLAND_ALTMAN;
    g.paint = DrawBlandAltmanPlot;
    g.freeRecords = FreeBlandAltmanRecords;
    g.clickGraph = ShowBlandAltmanPopup;
    g.writeGraphInfo = WriteBlandAltmanGraphInfo;
    g.resetScales = InInterfaceLanguage<ResetBlandAltmanGraph>;
    g.restoreScales = RestoreScales;
    return g;
}();

void RunBlandAltmanPlot(bool fromScript) { RunGraphProcedure(kBlandAltmanPlotGraph, fromScript, nullptr); }

// Gives the plot the two-argument form of an entry; the number is ignored.
void RunBlandAltmanPlotEntry(bool fromScript, int32_t) { RunBlandAltmanPlot(fromScript); }

HWND RerunBlandAltmanPlot(SavedAnalysis*& item, bool withDialog)
{
    return RerunGraphProcedure(kBlandAltmanPlotGraph, item, withDialog);
}

// Ties the saved analysis type to the re-run handler, so it has to run before a saved plot can be
// reopened through the registry.
void RegisterBlandAltmanPlot() { RegisterRecallProc(kBlandAltmanPlotType, RerunBlandAltmanPlot); }

bool AskBlandAltmanVariables(BlandAltmanParameters& p) { return AskProcedureSettings(kBlandAltmanPlotSpec, &p, false); }

void NewBlandAltmanSavedItem(const BlandAltmanParameters& p, SavedAnalysis*& item)
{
    item = NewProcedureItem(kBlandAltmanPlotSpec, &p);
}

// The size handed on is always kParameterAreaSize, whatever the caller allocated, so the block
// must be at least that long.
void StoreBlandAltmanSettings(WideSpan name, uint8_t* block, const BlandAltmanParameters& p)
{
    StoreProcedureSettings(kBlandAltmanPlotSpec, name, block, kParameterAreaSize, &p);
}
