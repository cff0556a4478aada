/*
 * Fits a Deming regression line to pairs of measurements by two methods, writes the report and
 * opens a scatter plot and a residual plot on request. ComputeDemingRegression reads the pairs
 * into work vectors, finds each method's error variance from replicates or an entered CV, fits the
 * line with jackknife standard errors and copies the points into the graph records. The order of
 * these steps matters, because one work vector holds replicates, then differences, then residuals.
 * A first run and a recalled item share this computation and differ in where settings and graph
 * records come from. Records and items are handed over to the windows, which is why the report is
 * written from a copy.
 */
#include "app/procedures/distplots/deming.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/sorting.h"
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
#include "app/probability/probability.h"
#include "app/procedures/common/correlation.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/procedures/distplots/deming_graphs.h"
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

using P = DemingParams;
namespace B = DemingBlock;
using S = ScriptSetting;

// Numbers of the work vectors. A method with replicates is read into its first and replicate
// vectors and its means go to the values vector; a method without them is read straight into the
// values vector. The fit therefore looks at vectors 5 and 6 in either case.
constexpr int32_t kFirstX = 1;
constexpr int32_t kFirstY = 2;
// The jackknife still needs the differences held here, so Fit may write the residuals only after
// it has run.
constexpr int32_t kReplicateX = 3; // then the differences, then the residuals
constexpr int32_t kReplicateY = 4; // then the differences
constexpr int32_t kValuesX = 5;
constexpr int32_t kValuesY = 6;
constexpr int32_t kSlopePseudo = 7;
constexpr int32_t kInterceptPseudo = 8;
constexpr int32_t kDigits = 4;
// A downdated sum that keeps less than this part of the full one has lost
// too many digits to cancellation: it is recomputed from the pairs.
constexpr double kDowndateFloor = 1e-6;

// When set, each left-out fit is summed afresh from the pairs and not downdated. It applies to
// every later fit until UseDirectDemingJackknife changes it.
bool g_directJackknife = false;
// Windows opened by the latest run. ForgetWindows clears these at the start of each run, so they
// do not refer to an earlier one.
HWND g_lastReport = nullptr;
HWND g_lastScatter = nullptr;
HWND g_lastResidual = nullptr;

P& Of(void* record) { return *static_cast<P*>(record); }

bool Stopped() { return PollThrottleStep(); }

bool Usable(double v) { return std::isfinite(v) && v != kMissingReal; }

// --- settings ---

void StartRecord(P& p, ProcedureRoad, int32_t)
{
    p.pointedRow = -1;
    // Missing means that no CV was entered. A method that then has no replicates either gets no
    // error variance, and the report says so instead of giving a line.
    p.cvX = p.cvY = kMissingReal;
    p.reportWidth = kDemingReportWidth;
}

// A stored flag is a byte of any value: anything but 0 is on.
void SettleFlags(P& p)
{
    // A byte of 255 becomes 1, so later code can compare or copy the flags as plain 0 and 1.
    for (uint8_t* flag : {&p.logX, &p.logY, &p.scatterWanted, &p.residualWanted}) *flag = *flag ? 1 : 0;
}

void AfterLoad(P& p, SavedAnalysis&)
{
    SettleFlags(p);
    p.pointedRow = -1;
}

// The text of one method in the item's name: its label, then ", " and the
// replicate's label when one is given.
void MethodText(WideView variable, WideView replicate, WideSpan out)
{
    // When only one of the two labels exists it is returned alone, so no stray comma appears in
    // the name.
    NameString own, second;
    GetVariableOrFilterLabel(kVariablesList, true, variable, own);
    GetVariableOrFilterLabel(kVariablesList, true, replicate, second);
    if (second.length() == 0) {
        CopyString(out, WideView(own));
        return;
    }
    if (own.length() == 0) {
        CopyString(out, WideView(second));
        return;
    }
    FixedString<2 * kNameCapacity> both;
    CopyString(both, WideView(own));
    AppendString(both, WideView(u", "));
    AppendString(both, WideView(second));
    CopyString(out, WideView(both));
}

void ComposeName(const P& p, WideSpan name)
{
    WCHAR x[kNameCapacity] = {}, y[kNameCapacity] = {};
    MethodText(WideView(p.methodX), WideView(p.replicateX), WideSpan(x, kNameCapacity - 1));
    MethodText(WideView(p.methodY), WideView(p.replicateY), WideSpan(y, kNameCapacity - 1));
    ComposeVariablePairTitle(name, WideView(x), p.logX != 0, WideView(y), p.logY != 0, WideView(), WideView(p.filter));
}

void ReleaseStep(P& p) { ReleaseDemingArrays(p); }

// The dialog's name slots 1 to 4 are the methods and their replicates, 9
// the filter and 11 the grouping variable; its options 1 to 4 the two
// graphs and the two logarithmic axes; real 1 the CV of Y, real 2 the CV
// of X. Only the graph choices are remembered: the axes and the CVs start
// afresh in every run.
constexpr ProcedureOptionRow kOptions[] = {
    Option<&P::methodX>().Dialog(DialogSlot::Name1).Stored(B::MethodX),
    Option<&P::methodY>().Dialog(DialogSlot::Name2).Stored(B::MethodY),
    Option<&P::replicateX>().Dialog(DialogSlot::Name3).Stored(B::ReplicateX),
    Option<&P::replicateY>().Dialog(DialogSlot::Name4).Stored(B::ReplicateY),
    Option<&P::filter>().Dialog(DialogSlot::Name9).Stored(B::Filter),
    Option<&P::grouping>().Dialog(DialogSlot::Name11).Stored(B::Grouping),
    Option<&P::scatterWanted>().Dialog(DialogSlot::Flag1).Stored(B::ScatterWanted).Remembered(S::DemingScatter),
    Option<&P::residualWanted>().Dialog(DialogSlot::Flag2).Stored(B::ResidualWanted).Remembered(S::DemingResiduals),
    Option<&P::logX>().Dialog(DialogSlot::Flag3).Stored(B::LogX),
    Option<&P::logY>().Dialog(DialogSlot::Flag4).Stored(B::LogY),
    Option<&P::cvY>().Dialog(DialogSlot::Value1).Stored(B::CvY),
    Option<&P::cvX>().Dialog(DialogSlot::Value2).Stored(B::CvX),
};

// --- the computation ---

template <typename T>
T* NewArray(int64_t count)
{
    // Zeroed memory that has to be released with std::free. The group names are made with new[]
    // and need delete[], so the two kinds must not be mixed in ReleaseDemingArrays.
    return static_cast<T*>(std::calloc(static_cast<size_t>(count), sizeof(T)));
}

bool ReadPairs(P& p)
{
    // A replicate counts as given when its name is not empty. Both flags are set anew for each
    // compute and steer the choice of reader, of vectors and of error variance.
    p.xReplicates = p.replicateX[0] != 0 ? 1 : 0;
    p.yReplicates = p.replicateY[0] != 0 ? 1 : 0;
    bool read = false;
    // Each method picks its vectors by its own flag, and 0 stands for a replicate that was not
    // given. With replicates for X only, X goes to vectors 1 and 3 and Y goes straight to 6.
    if (p.xReplicates || p.yReplicates)
        read = ReadFourVariablesByGroups(WideView(p.methodX), WideView(p.methodY), WideView(p.replicateX),
                                         WideView(p.replicateY), WideView(p.filter), WideView(p.grouping),
                                         p.xReplicates ? kFirstX : kValuesX, p.yReplicates ? kFirstY : kValuesY,
                                         p.xReplicates ? kReplicateX : 0, p.yReplicates ? kReplicateY : 0, p.n,
                                         p.nSelected);
    else
        read = ReadVariablePairByGroups(WideView(p.methodX), WideView(p.methodY), WideView(), WideView(p.filter),
                                        WideView(), WideView(p.grouping), 255, kValuesX, kValuesY, 0, p.n,
                                        p.nSelected);
    if (!read) return false;
    // Too few pairs even for a report of results: a page naming the variables and the filter is
    // written, and false ends the run without any windows.
    if (p.n < kDemingFewestPairs) {
        ShortReportRow rows[8] = {};
        rows[0] = {WideView(p.methodX), IDS_LABEL_VARIABLE};
        rows[1] = {WideView(p.replicateX), IDS_LABEL_VARIABLE};
        rows[2] = {WideView(p.methodY), IDS_LABEL_VARIABLE};
        rows[3] = {WideView(p.replicateY), IDS_LABEL_VARIABLE};
        WriteNoDataReport(kDemingReportId, IDS_DEMING_TITLE, p.n, false, 0, rows,
                          ShortReportRow{WideView(p.filter), IDS_LABEL_FILTER}, ShortReportRow{});
        return false;
    }
    return true;
}

// The rows, group names and groups of the pairs for the graphs; without
// the names or the groups the graphs show no groups, without the rows no
// pop-ups. False after the page of too many groups.
bool TakeGraphArrays(P& p)
{
    // Checked before any allocation. Both group fields are cleared, so the record does not claim
    // groups for which it has no arrays.
    if (p.groupingActive && p.groupCount > kDemingMaximumGroups) {
        WriteMessageReport(kDemingReportId, IDS_DEMING_TITLE, IDS_SCATTER_SUBGROUPS_LIMIT, WideView(p.grouping),
                           kDemingMaximumGroups);
        p.groupCount = 0;
        p.groupingActive = 0;
        return false;
    }
    // Index 0 is unused, as in the work vectors, so the copy starts at 1. A null result is
    // accepted and costs only the pop-ups.
    p.pointRows = NewArray<int32_t>(static_cast<int64_t>(p.n) + 1);
    if (p.pointRows) std::memcpy(p.pointRows + 1, WorkRowNumbers + 1, static_cast<size_t>(p.n) * sizeof(int32_t));
    if (!p.groupingActive) return true;
    // One name more than there are groups: element 0 is kept for the label of the grouping
    // variable and the groups follow from 1.
    p.groupNames = new (std::nothrow) NameString[static_cast<size_t>(p.groupCount) + 1];
    p.pointGroups = NewArray<uint8_t>(static_cast<int64_t>(p.n) + 1);
    // Names and group numbers are of use only together. If either allocation fails both are
    // dropped and the graphs go on without groups, so the result is still true.
    if (!p.groupNames || !p.pointGroups) {
        delete[] p.groupNames;
        std::free(p.pointGroups);
        p.groupNames = nullptr;
        p.pointGroups = nullptr;
        p.groupingActive = 0;
        p.groupCount = 0;
        return true;
    }
    CopyCategoryNames(p.groupNames, p.groupCount + 1);
    // Written after CopyCategoryNames, which is given the whole array including element 0.
    GetVariableOrFilterLabel(kVariablesList, true, WideView(p.grouping), p.groupNames[0]);
    CopyGroupBytesMapped(p.n, p.pointGroups, p.n + 1);
    return true;
}

// Zero is refused because the fit divides by one variance and uses their ratio. NaN fails the
// first test, which is how a missing CV is caught.
bool UsableErrorVariance(double v) { return std::isfinite(v) && v > 0; }

// One method's mean, error variance and CV: from the replicates (their
// means replace the values, their differences the replicates) or from the
// entered CV. False on a stop.
bool TakeErrorVariance(int32_t n, bool replicates, int32_t firstVector, int32_t replicateVector,
                       int32_t valuesVector, double& mean, double& cv, double& variance)
{
    // The values vector is read for a method with a CV and written for one with replicates, whose
    // pair means become the values that are fitted.
    double* values = GetWorkVector(valuesVector);
    double sum = 0;
    if (replicates) {
        const double* first = GetWorkVector(firstVector);
        double* second = GetWorkVector(replicateVector);
        double squares = 0;
        for (int32_t i = 1; i <= n; ++i) {
            if (Stopped()) return false;
            const double d = first[i] - second[i];
            values[i] = (first[i] + second[i]) / 2.0;
            // Replaces the replicate by the difference, which the jackknife needs to take one pair
            // out of the variance. The first measurement stays, but the replicate itself is gone
            // after this line.
            second[i] = d;
            sum += values[i];
            squares += d * d;
        }
        mean = sum / n;
        // The error variance from duplicates is the sum of squared differences over 2n.
        // Differences of 2 and 4 give 20 / 4 = 5, an SD of about 2.24; with a mean of 50 the CV is
        // about 4.47.
        variance = squares / (2.0 * n);
        cv = 100.0 * std::sqrt(variance) / mean;
        return true;
    }
    for (int32_t i = 1; i <= n; ++i) {
        if (Stopped()) return false;
        sum += values[i];
    }
    mean = sum / n;
    // The missing marker is an ordinary number and would give a variance that looks real. NaN
    // passes through the arithmetic and is refused by UsableErrorVariance.
    const double c = cv == kMissingReal ? std::nan("") : cv;
    // The CV is a percentage of the mean: mean 50 and CV 4 give an SD of 2 and a variance of 4. A
    // mean of 0 gives a variance of 0 and so no line.
    variance = (mean * c / 100.0) * (mean * c / 100.0);
    return true;
}

// Sums of one fit: the means and the sums of squares and products about
// them.
struct FitSums {
    double meanX, meanY, sxx, syy, sxy;
};

// Over the pairs 1..n but `skip` (0: none), two passes; false on a stop.
bool SumPairs(const double* x, const double* y, int32_t n, int32_t skip, FitSums& s)
{
    double sx = 0, sy = 0;
    for (int32_t i = 1; i <= n; ++i) {
        // Pairs count from 1, so a skip of 0 matches none and the sums cover the whole sample.
        if (i == skip) continue;
        sx += x[i];
        sy += y[i];
    }
    // The means need the number of pairs really summed, one less when a pair is skipped.
    const int32_t m = skip > 0 ? n - 1 : n;
    s.meanX = sx / m;
    s.meanY = sy / m;
    s.sxx = s.syy = s.sxy = 0;
    for (int32_t i = 1; i <= n; ++i) {
        if (i == skip) continue;
        if (Stopped()) return false;
        const double dx = x[i] - s.meanX, dy = y[i] - s.meanY;
        s.sxx += dx * dx;
        s.syy += dy * dy;
        s.sxy += dx * dy;
    }
    return true;
}

// The Deming slope for the ratio delta (Y over X) and the root that has the
// sign of Sxy; not a number when Sxy is 0.
double DemingSlope(const FitSums& s, double delta)
{
    // The formula divides by Sxy, so this case has to leave before it.
    if (s.sxy == 0) return std::nan("");
    // With Sxx 10, Syy 40, Sxy 20 and delta 1, u is 30 / 40 = 0.75, the root is 1.25 and the slope
    // 2. With Sxy -20, u is -0.75 and the slope -0.75 - 1.25 = -2.
    const double u = (s.syy - delta * s.sxx) / (2.0 * s.sxy);
    const double root = std::sqrt(u * u + delta);
    return s.sxy > 0 ? u + root : u - root;
}

// Error variance of a method with replicates once pair i is left out;
// the full one without replicates.
double LeftOutVariance(bool replicates, double full, double squares, const double* d, int32_t i, int32_t n)
{
    if (!replicates) return full;
    // Takes the pair's own squared difference out of the sum and counts one pair less. Differences
    // of 2, 4 and 4 sum to 36; without the first pair the variance is 32 / 4 = 8.
    return (squares - d[i] * d[i]) / (2.0 * (n - 1));
}

// The pseudo-values' SD over sqrt(n).
double PseudoSe(const double* v, int32_t n)
{
    // Divides by n - 1, so it needs at least two pseudo-values, all of them filled in.
    double sum = 0;
    for (int32_t i = 1; i <= n; ++i) sum += v[i];
    const double mean = sum / n;
    double squares = 0;
    for (int32_t i = 1; i <= n; ++i) squares += (v[i] - mean) * (v[i] - mean);
    return std::sqrt(squares / (n - 1)) / std::sqrt(static_cast<double>(n));
}

double SumOfSquares(const double* d, int32_t n)
{
    double s = 0;
    for (int32_t i = 1; i <= n; ++i) s += d[i] * d[i];
    return s;
}

} // namespace

// Refits the line with each pair left out and turns the fits into pseudo-values, whose spread
// gives the standard errors. It expects the slope, the intercept and both error variances in the
// record, and the differences still in their vectors. False means only that the user stopped; a
// jackknife without a result returns true with missing figures.
bool ComputeDemingJackknife(DemingParams& p, bool direct)
{
    const int32_t n = p.n;
    const double* x = GetWorkVector(kValuesX);
    const double* y = GetWorkVector(kValuesY);
    const double* dx = GetWorkVector(kReplicateX);
    const double* dy = GetWorkVector(kReplicateY);
    double* slopes = GetWorkVector(kSlopePseudo);
    double* intercepts = GetWorkVector(kInterceptPseudo);
    // Cleared first, so that a stop or a left-out fit without a slope leaves missing values and
    // not those of an earlier compute.
    p.seIntercept = p.seSlope = kMissingReal;
    p.interceptLow = p.interceptHigh = p.slopeLow = p.slopeHigh = kMissingReal;
    FitSums full{};
    if (!SumPairs(x, y, n, 0, full)) return false;
    const double squaresX = p.xReplicates ? SumOfSquares(dx, n) : 0;
    const double squaresY = p.yReplicates ? SumOfSquares(dy, n) : 0;
    // Leaving out a pair lowers a sum of squares about the mean by n / (n - 1) times its squared
    // deviation. For 1, 2 and 6 the mean is 3 and the sum 14; without 6 it is 14 - 1.5 * 9 = 0.5,
    // which is the sum for 1 and 2 about 1.5.
    const double scale = static_cast<double>(n) / (n - 1);
    // Sxy may be negative or small by nature, so its loss of digits is measured against the size
    // of Sxx and Syy and not against the full Sxy.
    const double crossFloor = kDowndateFloor * std::sqrt(full.sxx * full.syy);
    bool valid = true;
    for (int32_t i = 1; i <= n; ++i) {
        if (Stopped()) return false;
        FitSums s{};
        const double ex = x[i] - full.meanX, ey = y[i] - full.meanY;
        // The mean without the pair, from the full mean: 3 - 3 / 2 = 1.5 in the example above.
        // This saves a pass over the data for each pair.
        s.meanX = full.meanX - ex / (n - 1);
        s.meanY = full.meanY - ey / (n - 1);
        s.sxx = full.sxx - scale * ex * ex;
        s.syy = full.syy - scale * ey * ey;
        s.sxy = full.sxy - scale * ex * ey;
        if (direct || s.sxx < kDowndateFloor * full.sxx || s.syy < kDowndateFloor * full.syy ||
            std::fabs(s.sxy) < crossFloor) {
            // The slow road: two passes over the pairs for this one fit. It replaces the downdated
            // sums and means together, so the rest of the loop need not know which road was taken.
            if (!SumPairs(x, y, n, i, s)) return false;
        }
        const double vx = LeftOutVariance(p.xReplicates, p.errorVarianceX, squaresX, dx, i, n);
        const double vy = LeftOutVariance(p.yReplicates, p.errorVarianceY, squaresY, dy, i, n);
        // A fit without a slope leaves the jackknife without a value: no
        // standard errors, no limits.
        if (!UsableErrorVariance(vx) || !UsableErrorVariance(vy) || s.sxy == 0) {
            // This pair's pseudo-values stay unwritten. That does no harm, because the test after
            // the loop returns before they are read.
            valid = false;
            continue;
        }
        // The variance ratio is that of the remaining pairs, so with replicates the uncertainty of
        // the ratio also enters the standard errors. With entered CVs the ratio is the same in
        // every round.
        const double b = DemingSlope(s, vy / vx);
        const double a = s.meanY - b * s.meanX;
        if (!std::isfinite(b) || !std::isfinite(a)) valid = false;
        // The pseudo-value is n times the full estimate less n - 1 times the left-out one. With n
        // 10, a full slope of 1.2 and a left-out slope of 1.1 it is 12 - 9.9 = 2.1.
        slopes[i] = n * p.slope - (n - 1) * b;
        intercepts[i] = n * p.intercept - (n - 1) * a;
    }
    // True, because the line itself stands: the report shows the coefficients and leaves their
    // errors and limits blank.
    if (!valid) return true;
    p.seSlope = PseudoSe(slopes, n);
    p.seIntercept = PseudoSe(intercepts, n);
    // The limits lie around the full-sample estimates and not around the means of the
    // pseudo-values, with n - 1 degrees of freedom.
    const double t = TCriticalValue95(n - 1);
    p.slopeLow = p.slope - t * p.seSlope;
    p.slopeHigh = p.slope + t * p.seSlope;
    p.interceptLow = p.intercept - t * p.seIntercept;
    p.interceptHigh = p.intercept + t * p.seIntercept;
    return true;
}

void UseDirectDemingJackknife(bool direct) { g_directJackknife = direct; }

namespace {

// Starts from element 1, so the vector must hold at least one value.
void Range(const double* v, int32_t n, double& low, double& high)
{
    low = high = v[1];
    for (int32_t i = 2; i <= n; ++i) {
        low = std::fmin(low, v[i]);
        high = std::fmax(high, v[i]);
    }
}

// Steps of the fit once both error variances exist; false on a stop.
bool Fit(P& p)
{
    const int32_t n = p.n;
    const double* x = GetWorkVector(kValuesX);
    const double* y = GetWorkVector(kValuesY);
    // The report shows X over Y, while the slope formula takes the inverse, Y over X. Variances of
    // 4 for X and 1 for Y are reported as 4 and fitted with delta 0.25, so the two must not be
    // exchanged.
    p.varianceRatio = p.errorVarianceX / p.errorVarianceY;
    const double delta = p.errorVarianceY / p.errorVarianceX;
    Range(x, n, p.xMin, p.xMax);
    Range(y, n, p.yMin, p.yMax);
    FitSums s{};
    if (!SumPairs(x, y, n, 0, s)) return false;
    // Without covariance there is no slope. This is a result and not a stop, so true is returned
    // and the report explains that nothing was computed.
    if (s.sxy == 0) {
        p.computed = 0;
        return true;
    }
    p.slope = DemingSlope(s, delta);
    double probability = 0;
    p.r = p.rLow = p.rHigh = kMissingReal;
    ComputePearsonCorrelation(kValuesX, kValuesY, n, p.r, probability, p.rLow, p.rHigh);
    // The correlation call reports no stop by its result here, so the cancel flag is looked at
    // before its figures are used.
    if (LongOperation.CancelRequested) return false;
    // The line passes through the point of the two means, which TakeErrorVariance left in the
    // record.
    p.intercept = p.meanY - p.slope * p.meanX;
    // Must come before the residuals are written below, since they overwrite the X differences
    // that it reads.
    if (!ComputeDemingJackknife(p, g_directJackknife)) return false;
    // The range of the data is kept apart, because xMin to yMax are later adjusted by FixAxisRange
    // for the axes.
    p.xMinData = p.xMin;
    p.yMinData = p.yMin;
    p.xMaxData = p.xMax;
    p.yMaxData = p.yMax;
    double* residuals = GetWorkVector(kReplicateX);
    // Turns vertical distances into perpendicular ones: with slope 0.75 the root is 1.25, and a
    // point 2.5 above the line has a residual of 2.
    const double root = std::sqrt(1.0 + p.slope * p.slope);
    double squares = 0;
    for (int32_t i = 1; i <= n; ++i) {
        if (Stopped()) return false;
        const double e = (y[i] - p.intercept - p.slope * x[i]) / root;
        residuals[i] = e;
        squares += e * e;
    }
    // Two degrees of freedom go to the slope and the intercept, so n must be above 2.
    p.residualSd = std::sqrt(squares / (n - 2));
    return true;
}

bool OutOfMemory()
{
    ShowOutOfMemoryError(nullptr);
    return false;
}

// The points of a graph's record; the out-of-memory message and false
// when they cannot be had.
bool TakePoints(P& p, const double* x, const double* y)
{
    p.points = NewArray<DemingPoint>(static_cast<int64_t>(p.n) + 1);
    if (!p.points) return OutOfMemory();
    // The work vectors are shared with other computations, so the window needs points of its own.
    for (int32_t i = 1; i <= p.n; ++i) p.points[i] = DemingPoint{x[i], y[i]};
    return true;
}

// The residual plot's own copies of the arrays the record holds.
void CopyArrays(const P& from, P& to)
{
    // The record was copied byte by byte, so these pointers still refer to the arrays of the first
    // one. They are cleared before anything can fail; otherwise both records would free the same
    // memory.
    to.pointRows = nullptr;
    to.groupNames = nullptr;
    to.pointGroups = nullptr;
    to.points = nullptr;
    to.popup = nullptr;
    if (from.pointRows) {
        to.pointRows = NewArray<int32_t>(static_cast<int64_t>(from.n) + 1);
        if (to.pointRows)
            std::memcpy(to.pointRows, from.pointRows, (static_cast<size_t>(from.n) + 1) * sizeof(int32_t));
    }
    if (from.groupingActive && from.groupNames && from.pointGroups) {
        to.groupNames = new (std::nothrow) NameString[static_cast<size_t>(from.groupCount) + 1];
        to.pointGroups = NewArray<uint8_t>(static_cast<int64_t>(from.n) + 1);
        if (to.groupNames && to.pointGroups) {
            for (int32_t k = 0; k <= from.groupCount; ++k) to.groupNames[k] = from.groupNames[k];
            std::memcpy(to.pointGroups, from.pointGroups, static_cast<size_t>(from.n) + 1);
        } else {
            // Half a set of groups is of no use, so whichever allocation succeeded is given back
            // and this graph is shown without groups. The other record keeps its own.
            delete[] to.groupNames;
            std::free(to.pointGroups);
            to.groupNames = nullptr;
            to.pointGroups = nullptr;
            to.groupingActive = 0;
        }
    }
}

// Steps of the graph data; false on a stop.
bool TakeGraphData(P& p, P* residual, bool& scatterWanted, bool& residualWanted)
{
    const double* x = GetWorkVector(kValuesX);
    const double* y = GetWorkVector(kValuesY);
    if (residualWanted && residual) {
        // Overwrites the whole record, so it must not own anything yet. CopyArrays has to follow
        // at once to part the two.
        std::memcpy(static_cast<void*>(residual), &p, sizeof(P));
        CopyArrays(p, *residual);
        residual->graphKind = kDemingResidualKind;
        const double* e = GetWorkVector(kReplicateX);
        // Starting from 0 keeps the zero line within the plot: residuals from 0.5 to 2 give a
        // range of 0 to 2.
        residual->yMin = residual->yMax = 0;
        for (int32_t i = 1; i <= p.n; ++i) {
            residual->yMin = std::fmin(residual->yMin, e[i]);
            residual->yMax = std::fmax(residual->yMax, e[i]);
        }
        residual->yMinData = residual->yMin;
        residual->yMaxData = residual->yMax;
        if (TakePoints(*residual, x, e)) {
            FixAxisRange(residual->xMin, residual->xMax);
            FixAxisRange(residual->yMin, residual->yMax);
        } else {
            // The flag ends with the compute, whose caller passed it by value. What tells the
            // caller that there is no plot is that the record has no points.
            residualWanted = false;
        }
    }
    if (scatterWanted) {
        p.graphKind = kDemingScatterKind;
        if (TakePoints(p, x, y)) {
            FixAxisRange(p.xMin, p.xMax);
            FixAxisRange(p.yMin, p.yMax);
        } else {
            scatterWanted = false;
        }
    }
    return !LongOperation.CancelRequested;
}

} // namespace

// False means that there is nothing more to show, since a page was already written or the user
// stopped. True with `computed` 0 means a report that explains why there is no line. `residual`
// may be null when no residual plot is wanted.
bool ComputeDemingRegression(DemingParams& p, DemingParams* residual, bool scatterWanted, bool residualWanted)
{
    BeginLongOperation(-1, true);
    SettleFlags(p);
    p.computed = 0;
    // The figures are cleared before the first return, so that a report after an early end shows
    // blanks and not numbers from an earlier compute.
    p.meanX = p.meanY = p.varianceRatio = kMissingReal;
    p.seIntercept = p.seSlope = kMissingReal;
    p.interceptLow = p.interceptHigh = p.slopeLow = p.slopeHigh = kMissingReal;
    p.r = p.rLow = p.rHigh = kMissingReal;
    p.graphKind = 0;
    if (!ReadPairs(p)) return false;
    // Marks the state of the data that the row numbers belong to, as taken right after the read.
    p.dataStamp = TakeDataStamp();
    p.enoughCases = p.n >= kDemingFewestForEstimates ? 1 : 0;
    // Returns true, so the report is still written with the sample size and the note on too few
    // cases.
    if (!p.enoughCases) return !LongOperation.CancelRequested;
    // Counts the groups met by the read above, so it belongs after ReadPairs.
    p.groupCount = p.grouping[0] != 0 ? CountCategories() : 0;
    p.groupingActive = p.groupCount > 0 ? 1 : 0;
    if (!p.groupingActive) p.groupCount = 0;
    // Both graphs show the rows and the groups of the pairs.
    if ((scatterWanted || residualWanted) && !TakeGraphArrays(p)) return false;
    // Assumed to succeed; the test of the variances and a zero Sxy in Fit set it back to 0.
    p.computed = 1;
    const int32_t n = p.n;
    // Both methods are settled before the fit, which needs the two variances together and takes
    // the means from here.
    if (!TakeErrorVariance(n, p.xReplicates, kFirstX, kReplicateX, kValuesX, p.meanX, p.cvX, p.errorVarianceX))
        return false;
    if (!TakeErrorVariance(n, p.yReplicates, kFirstY, kReplicateY, kValuesY, p.meanY, p.cvY, p.errorVarianceY))
        return false;
    // An error variance of 0 (a CV of 0, replicates all equal), or none at
    // all (no CV given, a mean of 0), gives no line.
    if (!UsableErrorVariance(p.errorVarianceX) || !UsableErrorVariance(p.errorVarianceY)) p.computed = 0;
    if (p.computed && !Fit(p)) return false;
    if (!p.computed) {
        p.residualWanted = 0;
        return !LongOperation.CancelRequested;
    }
    return TakeGraphData(p, residual, scatterWanted, residualWanted);
}

// --- the report ---

namespace {

// Missing and non-finite values become a blank cell, so the rows can be written without testing
// each figure. A mean of 0 with replicates, for example, gives no finite CV.
void WriteCell(double value, int32_t digits)
{
    if (Usable(value))
        WriteNumberNowrap(value, digits);
    else
        WriteHtml("&nbsp;");
}

void WriteMessageTable(const P& p, uint32_t labelId)
{
    BeginReportTable(p.reportWidth);
    WriteHtml("<tr><td class='l'>");
    WriteUiLabel(kWarningText, labelId);
    WriteHtml("</td></tr>");
    EndReportTable();
    BeginReportFooter(p.reportWidth);
    EndReportFooter(-1);
}

void WriteMeansRow(uint32_t labelId, double mean, double cv)
{
    WriteHtml("<tr><th class='thll'>");
    WriteUiLabel(kNormalText, labelId);
    WriteHtml("</th><td class='r'>");
    WriteCell(mean, kDigits);
    WriteHtml("</td><td class='l'>");
    WriteCell(cv, 2);
    WriteHtml("</td></tr>");
}

} // namespace

// The interval is shown only with both limits. After a jackknife without a result the row keeps
// its coefficient and has two blank cells.
void WriteDemingCoefficientRow(uint32_t labelId, double value, double se, double low, double high)
{
    WriteHtml("<tr><th scope='row' class='thll'>");
    WriteUiLabel(kNormalText, labelId);
    WriteHtml("</th><td class='r'>");
    WriteCell(value, kDigits);
    WriteHtml("</td><td class='r'>");
    WriteCell(se, kDigits);
    WriteHtml("</td><td class='r'>");
    if (Usable(low) && Usable(high))
        WriteConfidenceInterval(false, low, high, kDigits);
    else
        WriteHtml("&nbsp;");
    WriteHtml("</td></tr>");
}

void WriteDemingReport(DemingParams& p)
{
    // The width may depend on the report's language. It is stored in the record because the
    // message tables read it from there.
    p.reportWidth = ReportValueForLanguage(kDemingReportWidth, WideView(u"ru:460;pl:480"));
    const int32_t width = p.reportWidth;
    BeginReportTable(width);
    WriteVariableRows(120, IDS_DEMING_METHOD_X, WideView(p.methodX), false, IDS_DEMING_REPLICATE,
                      WideView(p.replicateX), false, -1, WideView());
    WriteVariableRows(120, IDS_DEMING_METHOD_Y, WideView(p.methodY), false, IDS_DEMING_REPLICATE,
                      WideView(p.replicateY), false, IDS_LABEL_FILTER, WideView(p.filter));
    EndReportTable();

    BeginReportTable(width);
    WriteHtml("<tr><th class='thtl'>");
    WriteUiLabel(kNormalText, IDS_DEMING_METHOD);
    WriteHtml("</th><th class='thtr'>");
    WriteUiLabel(kNormalText, IDS_ONE_WAY_MEAN);
    WriteHtml("</th><th class='thtl'>");
    WriteUiLabel(kNormalText, IDS_DEMING_CV);
    WriteHtml("</tr>");
    WriteMeansRow(IDS_DEMING_ROW_X, p.meanX, p.cvX);
    WriteMeansRow(IDS_DEMING_ROW_Y, p.meanY, p.cvY);
    EndReportTable();

    BeginReportTable(width);
    WriteHtml("<tr><th scope='row' class='thll' width=120>");
    WriteUiLabel(kNormalText, IDS_LABEL_SAMPLE_SIZE);
    WriteHtml("</th><td class='r'>");
    WriteUiText(p.n);
    WriteHtml("</td></tr>");
    // The report ends here for a sample too small to estimate anything: later figures would be
    // blank, and the note takes their place.
    if (p.n <= kDemingFewestPairs) {
        EndReportTable();
        WriteMessageTable(p, IDS_DEMING_TOO_FEW);
        return;
    }
    WriteHtml("<tr><th scope='row' class='thll'>");
    WriteUiLabel(kNormalText, IDS_DEMING_VARIANCE_RATIO);
    WriteHtml("</th><td class='r'>");
    WriteCell(p.varianceRatio, kDigits);
    WriteHtml("</td></tr>");
    EndReportTable();
    // The means, CVs and, where it was found, the variance ratio are already written, so the
    // reader can see which of them prevented the fit.
    if (!p.computed) {
        WriteMessageTable(p, IDS_DEMING_NOT_COMPUTED);
        return;
    }

    BeginHeading(2);
    WriteUiStringHtml(IDS_REGRESSION_EQUATION_HEADING);
    EndHeading();
    BeginReportTable(width);
    WriteHtml("<tr><td class=bordered colspan=4>");
    WriteUiLabel(kNormalText, p.logY ? IDS_GRAPH_EQUATION_LOG_Y : IDS_GRAPH_EQUATION_Y);
    WriteNumberNowrap(p.intercept, kDigits);
    WriteUiLabel(kNormalText, IDS_GRAPH_EQUATION_PLUS);
    WriteNumberNowrap(p.slope, kDigits);
    WriteUiLabel(kNormalText, p.logX ? IDS_GRAPH_EQUATION_LOG_X : IDS_GRAPH_EQUATION_X);
    WriteHtml("</td></tr>");
    WriteHtml("<tr><th scope='col' class='thtl'>");
    WriteUiLabel(kNormalText, IDS_REGRESSION_PARAMETER);
    WriteHtml("</th><th scope='col' class='thtr'>");
    WriteUiLabel(kNormalText, IDS_REGRESSION_COEFFICIENT);
    WriteHtml("</th><th scope='col' class='thtr'>");
    WriteUiLabel(kNormalText, IDS_LABEL_STD_ERROR);
    WriteHtml("</th><th scope='col' class='thtr'>");
    WriteUiLabel(kNormalText, IDS_LABEL_CI);
    WriteHtml("</th></tr>");
    WriteDemingCoefficientRow(IDS_SCATTER_INTERCEPT, p.intercept, p.seIntercept, p.interceptLow, p.interceptHigh);
    WriteDemingCoefficientRow(IDS_SCATTER_SLOPE, p.slope, p.seSlope, p.slopeLow, p.slopeHigh);
    EndReportTable();

    BeginReportTable(width);
    WriteHtml("<tr><th scope='row' class='thll'>");
    WriteUiLabel(kNormalText, IDS_DEMING_CORRELATION);
    WriteHtml("</th><td class='r'>");
    WriteCell(p.r, kDigits);
    WriteHtml("</td></tr>");
    // The usual interval by Fisher's transformation does not exist for a correlation of 1 or -1
    // and needs more than three pairs, so the row is left out in those cases.
    if (Usable(p.r) && std::fabs(p.r) < 1 && p.n > 3 && Usable(p.rLow) && Usable(p.rHigh)) {
        WriteHtml("<tr><th scope='row' class='thll'>");
        WriteUiLabel(kNormalText, IDS_SUMMARY_CI_95);
        WriteHtml("</th><td class='r'>");
        WriteConfidenceInterval(false, p.rLow, p.rHigh, kDigits);
        WriteHtml("</td></tr>");
    }
    EndReportTable();
    BeginReportFooter(width);
    EndReportFooter(-1);
}

// --- the descriptor, the items and the roads ---

namespace {

// The descriptor's compute step: the report alone (the run's own entries
// prepare the graphs).
bool ComputeStep(P& p) { return ComputeDemingRegression(p, nullptr, false, false); }

} // namespace

// The block has room for two graph records, because the report and both graphs are stored in items
// of the same layout. The compute step given here asks for no graphs.
constexpr ProcedureSpec kDemingSpec = ProcedureSpecOf<DemingParams>()
                                          .Type(kDemingType)
                                          .Dialog(ProcedureDialog::Variables, kDemingDialogKind)
                                          .Report(kDemingReportId, IDS_DEMING_TITLE, kDemingHelpId)
                                          .Block(kTwoGraphBlobSize)
                                          .Width<&DemingParams::reportWidth>()
                                          .Options(kOptions)
                                          .Prepares<StartRecord>()
                                          .AfterLoad<AfterLoad>()
                                          .Computes<ComputeStep>()
                                          .Writes<WriteDemingReport>()
                                          .Names<ComposeName>()
                                          .Releases<ReleaseStep>();

// Pairs each release with its allocation: std::free for the calloc arrays and delete[] for the
// names. The pointers are cleared, so it may run again on the same record.
void ReleaseDemingArrays(DemingParams& p)
{
    std::free(p.points);
    std::free(p.pointRows);
    delete[] p.groupNames;
    std::free(p.pointGroups);
    p.points = nullptr;
    p.pointRows = nullptr;
    p.groupNames = nullptr;
    p.pointGroups = nullptr;
    // The window closes its pop-up itself.
    p.popup = nullptr;
}

void FreeDemingRecords(void* record)
{
    // Null is accepted because the runs below clear a pointer once its record has gone to a window
    // and still call this at the end.
    if (!record) return;
    FreeProcedureRecord(kDemingSpec, record);
}

bool AskDemingVariables(DemingParams& p) { return AskProcedureSettings(kDemingSpec, &p, false); }

void StoreDemingSettings(WideSpan name, uint8_t* block, const DemingParams& p)
{
    StoreProcedureSettings(kDemingSpec, name, block, kParameterAreaSize, &p);
}

namespace {

// A copy of the item with its own block and the kind; none without memory.
SavedAnalysis* CopyItem(const SavedAnalysis& item, uint16_t kind)
{
    // The copy gets its own block, name and id, so it can outlive the item it came from. The
    // smaller of the two sizes is copied, which keeps a shorter old block from being read past its
    // end.
    SavedAnalysis* copy = NewProcedureAnalysis(kDemingType, kTwoGraphBlobSize);
    if (!copy) return nullptr;
    std::memcpy(copy->blob, item.blob, std::min(item.blobSize, copy->blobSize));
    SetProcedureAnalysisName(*copy, WideView(item.name));
    copy->id = item.id;
    copy->kind = kind;
    return copy;
}

// The graph records into the block of an item (those that exist).
void StoreGraphRecords(SavedAnalysis* item, const GraphRecord* scatter, const GraphRecord* residual)
{
    // An item that is absent, packed or too small is passed over without a message; it then has no
    // graph record and opens its graph with fresh settings.
    if (!item || !item->blob || item->packed || item->blobSize < kTwoGraphBlobSize) return;
    if (scatter) WriteGraphRecordBytes(*scatter, item->blob + B::ScatterGraph);
    if (residual) WriteGraphRecordBytes(*residual, item->blob + B::ResidualGraph);
}

// The stored graph record of a block at the offset, when its font size
// says it was stored.
bool ReadStoredGraph(const SavedAnalysis& item, uint32_t offset, GraphRecord& graph)
{
    if (!item.blob || item.packed || item.blobSize < offset + kGraphRecordSize) return false;
    if (ReadBlobInt32(item.blob, item.blobSize, offset + kTextSizeOffset) == 0) return false;
    return ReadGraphRecordBytes(item.blob + offset, kGraphRecordSize, graph);
}

GraphWindowState* StateOf(HWND window) { return window ? GetGraphWindowState(window) : nullptr; }

// The graph records of the windows the run opened into the blocks of the
// report item and of both windows' items.
void StoreWindowGraphRecords(SavedAnalysis* report)
{
    // Reads the records from the open windows and not from local pointers, which have been handed
    // over by then. Each item receives both records, so either graph can be restored from any of
    // the three.
    GraphWindowState* scatter = StateOf(g_lastScatter);
    GraphWindowState* residual = StateOf(g_lastResidual);
    const GraphRecord* scatterGraph = scatter ? scatter->graph : nullptr;
    const GraphRecord* residualGraph = residual ? residual->graph : nullptr;
    StoreGraphRecords(report, scatterGraph, residualGraph);
    if (scatter) StoreGraphRecords(scatter->savedAnalysis, scatterGraph, residualGraph);
    if (residual) StoreGraphRecords(residual->savedAnalysis, scatterGraph, residualGraph);
}

HWND ShowReport(P& p, SavedAnalysis*& item)
{
    // The item is passed on through a local and the caller's pointer cleared first. The caller's
    // later FreeSavedAnalysis then finds null and cannot free an item the report has taken.
    SavedAnalysis* handed = item;
    item = nullptr;
    const HWND window = ShowProcedureReport(kDemingSpec, &p, handed);
    g_lastReport = window;
    SetProcedureOutcomeWindow(window);
    return window;
}

void ForgetWindows()
{
    g_lastReport = g_lastScatter = g_lastResidual = nullptr;
}

} // namespace

void NewDemingSavedItems(const DemingParams& p, SavedAnalysis*& report, SavedAnalysis*& scatter,
                         SavedAnalysis*& residual)
{
    // Set first, so the caller gets null for all that could not be made. Without the report item
    // there are no graph items either, as they are copies of it.
    scatter = residual = nullptr;
    // The block keeps the CVs as entered: a method with replicates has its
    // own, computed anew in every run.
    P stored = p;
    if (p.xReplicates) stored.cvX = kMissingReal;
    if (p.yReplicates) stored.cvY = kMissingReal;
    report = NewProcedureItem(kDemingSpec, &stored);
    if (!report) return;
    report->kind = 0;
    scatter = CopyItem(*report, kDemingScatterKind);
    residual = CopyItem(*report, kDemingResidualKind);
}

// The menu road: ask, compute, make the items, open the graphs, write the report. Each early
// return has to free what exists so far and reset the cursor; the frees at the end then deal with
// whatever was not handed over.
void RunDemingRegression()
{
    BeginProcedureOutcome(kDemingSpec);
    ForgetWindows();
    void* record = NewProcedureRecord(kDemingSpec, ProcedureRoad::Menu, 0);
    if (!record) return;
    P& p = Of(record);
    if (!AskDemingVariables(p)) {
        FreeDemingRecords(record);
        SetCursorKind(0);
        return;
    }
    SetProcedureDialogConfirmed();
    SetCursorKind(2);
    bool scatterWanted = p.scatterWanted != 0, residualWanted = p.residualWanted != 0;
    P* residual = nullptr;
    if (residualWanted) {
        // The residual plot needs a second record because each window owns and frees its own.
        // Failing here, before the computation, avoids a long run that could not be shown.
        residual = NewProcedureParams<P>();
        if (!residual) {
            FreeDemingRecords(record);
            SetCursorKind(0);
            return;
        }
    }
    if (!ComputeDemingRegression(p, residual, scatterWanted, residualWanted)) {
        FreeDemingRecords(record);
        FreeDemingRecords(residual);
        SetCursorKind(0);
        return;
    }
    SavedAnalysis *reportItem = nullptr, *scatterItem = nullptr, *residualItem = nullptr;
    NewDemingSavedItems(p, reportItem, scatterItem, residualItem);
    // Read before the record can go to a window, like the copy below.
    const bool computed = p.computed != 0;
    // The windows first: a window prepares its graph record, which then
    // goes into the blocks of every item.
    // The report reads a copy: a window that fails to open frees the
    // record it was given.
    P report = p;
    if (computed && residualWanted && residual && residual->points) {
        GraphRecord* graph = NewGraphRecord();
        if (graph) {
            SetUpDemingGraph(residual, graph);
            void* handed = residual;
            // The window owns the record from the next line on, whether it opens or not, so the
            // pointer is cleared first and the free at the end does nothing.
            residual = nullptr;
            g_lastResidual = CreateDemingGraphWindow(handed, graph, residualItem, false);
        }
    }
    if (computed && scatterWanted && p.points) {
        GraphRecord* graph = NewGraphRecord();
        if (graph) {
            // Sets up axes and labels from the record, so it must run before the record is given
            // away.
            SetUpDemingGraph(record, graph);
            // `record` and `scatterItem` are freed again further down, so this relies on the call
            // clearing what it has taken.
            g_lastScatter = CreateDemingGraphWindow(record, graph, scatterItem, false);
        }
    }
    // Has to run after both windows exist and before ShowReport, which takes the report item away.
    StoreWindowGraphRecords(reportItem);
    ShowReport(report, reportItem);
    FreeSavedAnalysis(scatterItem);
    FreeSavedAnalysis(residualItem);
    FreeDemingRecords(record);
    FreeDemingRecords(residual);
    SetCursorKind(0);
}

void RunDemingRegressionEntry(bool, int32_t) { RunDemingRegression(); }

// Reopens a saved analysis on the current data, after the dialog if asked. From the moment the
// settings are loaded the item is used up: it is freed and set to null on failure as well as on
// success. The result is the report window or, without one, a graph window.
HWND RerunDemingRegression(SavedAnalysis*& item, bool editFirst)
{
    BeginProcedureOutcome(kDemingSpec);
    ForgetWindows();
    if (!item || !item->blob) return nullptr;
    void* record = NewProcedureRecord(kDemingSpec, ProcedureRoad::Rerun, 0);
    if (!record) return nullptr;
    P& p = Of(record);
    LoadProcedureSettings(kDemingSpec, *item, record);
    // The common way out after the settings are loaded. It does not know the residual record,
    // which has to be freed before the call if it exists.
    auto fail = [&]() -> HWND {
        FreeDemingRecords(record);
        FreeSavedAnalysis(item);
        item = nullptr;
        SetCursorKind(0);
        return nullptr;
    };
    if (editFirst) {
        if (!AskDemingVariables(p)) return fail();
        SetProcedureDialogConfirmed();
        WCHAR name[kSavedAnalysisNameCapacity] = {};
        // Writes the edited settings into the item's own block, so that the copies made from it
        // below carry them.
        StoreDemingSettings(WideSpan(name), item->blob, p);
        SetProcedureAnalysisName(*item, WideView(name));
    }
    bool scatterWanted = p.scatterWanted != 0, residualWanted = p.residualWanted != 0;
    P* residual = residualWanted ? NewProcedureParams<P>() : nullptr;
    if (residualWanted && !residual) return fail();
    if (!ComputeDemingRegression(p, residual, scatterWanted, residualWanted)) {
        FreeDemingRecords(residual);
        return fail();
    }
    const bool computed = p.computed != 0;
    GraphRecord* scatterGraph = nullptr;
    GraphRecord* residualGraph = nullptr;
    bool scatterStored = false, residualStored = false;
    if (computed && residualWanted && residual && residual->points && (residualGraph = NewGraphRecord())) {
        residualStored = ReadStoredGraph(*item, B::ResidualGraph, *residualGraph);
        // A stored graph record is kept, with its axes restored for the new data, only when the
        // settings were not edited. After an edit the graph is set up again on top of the stored
        // record; without a stored one it starts from an empty record, in case the read left part
        // of one behind.
        if (!residualStored || editFirst) {
            if (!residualStored) *residualGraph = GraphRecord{};
            SetUpDemingGraph(residual, residualGraph);
        } else {
            RestoreDemingAxes(*residualGraph, *residual);
        }
    }
    if (computed && scatterWanted && p.points && (scatterGraph = NewGraphRecord())) {
        scatterStored = ReadStoredGraph(*item, B::ScatterGraph, *scatterGraph);
        if (!scatterStored || editFirst) {
            if (!scatterStored) *scatterGraph = GraphRecord{};
            SetUpDemingGraph(record, scatterGraph);
        } else {
            RestoreDemingAxes(*scatterGraph, p);
        }
    }
    // The copies must be made before the item is freed, because its block holds the settings and
    // the stored graphs.
    SavedAnalysis* reportItem = CopyItem(*item, 0);
    SavedAnalysis* scatterItem = scatterGraph ? CopyItem(*item, kDemingScatterKind) : nullptr;
    SavedAnalysis* residualItem = residualGraph ? CopyItem(*item, kDemingResidualKind) : nullptr;
    FreeSavedAnalysis(item);
    item = nullptr;
    // The report reads a copy: a window that fails to open frees the
    // record it was given.
    P report = p;
    // A graph whose item could not be copied is not opened; its record and graph are freed at the
    // end.
    if (residualGraph && residualItem) {
        void* handed = residual;
        residual = nullptr;
        g_lastResidual = CreateDemingGraphWindow(handed, residualGraph, residualItem, residualStored);
    }
    if (scatterGraph && scatterItem)
        g_lastScatter = CreateDemingGraphWindow(record, scatterGraph, scatterItem, scatterStored);
    // A graph whose block kept no record opens as new.
    StoreWindowGraphRecords(reportItem);
    HWND result = ShowReport(report, reportItem);
    FreeSavedAnalysis(reportItem);
    // Without a report window the caller still gets a window of this run if one opened, the
    // scatter plot before the residual plot.
    if (!result) result = g_lastScatter ? g_lastScatter : g_lastResidual;
    // Frees the graph records that did not go to a window, so it too relies on the window call
    // clearing those it has taken.
    delete scatterGraph;
    delete residualGraph;
    FreeSavedAnalysis(scatterItem);
    FreeSavedAnalysis(residualItem);
    FreeDemingRecords(record);
    FreeDemingRecords(residual);
    SetCursorKind(0);
    return result;
}

// Ties the stored type code to the rerun above, which is how a saved item of this type finds its
// way back here.
void RegisterDemingRegression() { RegisterRecallProc(kDemingType, RerunDemingRegression); }

HWND LastDemingReportWindow() { return g_lastReport; }
HWND LastDemingScatterWindow() { return g_lastScatter; }
HWND LastDemingResidualWindow() { return g_lastResidual; }
