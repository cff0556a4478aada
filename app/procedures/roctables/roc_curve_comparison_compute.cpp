/*
 * Compares the areas under several ROC curves drawn from the same cases. The cases are read into
 * shared 1-based work vectors and regrouped so the positives come first, and each curve is then
 * computed from scratch copies of its two groups. Every pair's standard error comes either from
 * placement values or from ranks, and both are left in the same two vectors per curve. The work
 * vectors, the row numbers and the curve points are shared state that later steps overwrite, so
 * reading, regrouping, curve and pairs must run in that order. A false result from a step ends the
 * computation.
 */
#include "app/procedures/roctables/roc_curve_comparison_compute.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/base/messages.h"
#include "app/document/variables_list.h"
#include "app/formula/checked_math.h"
#include "app/framework/short_reports.h"
#include "app/procedures/common/average_ranks.h"
#include "app/procedures/common/correlation.h"
#include "app/procedures/common/factor_groups.h"
#include "app/statsupport/roc_curve.h"
#include "app/statsupport/statistical_tables.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/anova_ids.h"
#include "lang/descriptive_ids.h"
#include "lang/framework_ids.h"
#include "lang/roctables_ids.h"
#include "lang/worksheet_ids.h"

namespace {

using P = RocComparisonParameters;

constexpr int32_t kPositiveGroup = 1;
constexpr int32_t kNegativeGroup = 2;
// A fraction of the summed variances, not an absolute limit, so it scales with the data: for a sum
// of 0.25 a variance up to 2.5e-14 counts as none.
constexpr double kNoVarianceFraction = 1e-13;

struct Expressions {
    FactorExpression filter;
    FactorExpression classification;
    FactorExpression variables[kRocComparisonSlots];
};

// Curves are numbered from 1 here. Six curves take vectors 8 to 19 (curve 1 has 8 and 9, curve 6
// has 18 and 19), clear of the values in 1 to 6 and of the scratch and group vectors in 26 to 29.
// More slots would need this layout checked again.
int32_t PositivePlacementVector(int32_t c) { return 2 * c + 6; }
int32_t NegativePlacementVector(int32_t c) { return 2 * c + 7; }

// The first character is enough, since the direction is either ">" or "<=". A turned curve needs
// its placement values read the other way round.
bool IsTurned(const RocCurveResult& curve) { return curve.direction[0] == u'<'; }

// The page when a group is too small: the variable slots as the curves
// hold them (a gap in the slots closes up), the filter and the
// classification.
void WriteTooFewCasesPage(P& p)
{
    // Overwriting the slots in place works because each curve holds its own copy of its name. With
    // slots 1 and 3 filled, the names end up in slots 1 and 2 and the rest are emptied.
    for (int32_t s = 0; s < kRocComparisonSlots; ++s) {
        if (s < p.curveCount && p.curves[s])
            CopyString(WideSpan(p.variableNames[s]), WideView(p.curves[s]->name));
        else
            p.variableNames[s][0] = 0;
    }
    // The positives are tested first, so when both groups are short the page reports the positives
    // and their count.
    const bool positivesShort = p.positiveCount < 2;
    ShortReportRow rows[8] = {};
    for (int32_t s = 0; s < kRocComparisonSlots; ++s) rows[s] = {WideView(p.variableNames[s]), IDS_LABEL_VARIABLE};
    // The last row says which group is short.
    const uint32_t classLabel = positivesShort ? IDS_ILR_NO_POSITIVE_CASE : IDS_ILR_NO_NEGATIVE_CASE;
    WriteNoDataReport(kRocComparisonReportId, IDS_VARS_TITLE_ROC_COMPARISON,
                      positivesShort ? p.positiveCount : p.negativeCount, true, 0, rows,
                      ShortReportRow{WideView(p.filterText), IDS_LABEL_FILTER},
                      ShortReportRow{WideView(p.classificationName), classLabel});
}

// The cases ordered by group, positives first, each group in reading
// order: one stable pass per vector through the scratch vector.
bool SortCasesByGroup(const P& p)
{
    const double* group = GetWorkVector(kRocComparisonGroupVector);
    double* scratch = GetWorkVector(kRocComparisonFirstScratch);
    const int32_t n = p.caseCount;
    // The group vector goes last because it is the key for every pass; moved earlier, it would no
    // longer match the variables still in reading order.
    for (int32_t c = 1; c <= p.curveCount + 1; ++c) {
        const int32_t v = c <= p.curveCount ? c : kRocComparisonGroupVector;
        double* x = GetWorkVector(v);
        int32_t positives = 0;
        int32_t negatives = 0;
        for (int32_t i = 1; i <= n; ++i) {
            if (PollThrottleStep()) return false;
            // Positives are packed in place, which is possible because their write position never
            // passes the read position i. Groups 2, 1, 2, 1 with values 5, 6, 7, 8 give 6, 8 in
            // place and 5, 7 in scratch, joined below as 6, 8, 5, 7.
            if (group[i] == kPositiveGroup)
                x[++positives] = x[i];
            else
                scratch[++negatives] = x[i];
        }
        std::copy(scratch + 1, scratch + 1 + negatives, x + positives + 1);
    }
    return true;
}

// The row-number array numbered 1..count, the vector sorted with it, and
// the case position of each sorted position kept in order.
bool SortKeepingOrder(int32_t v, int32_t count, int32_t* order)
{
    // The numbers must be set anew before each sort, since the previous sort left them permuted.
    // If 7, 3, 5 is sorted to 3, 5, 7, the order kept is 2, 3, 1.
    for (int32_t i = 0; i <= count; ++i) WorkRowNumbers[i] = i;
    if (!SortWorkVector(v, count)) return false;
    if (order) {
        order[0] = count;
        for (int32_t i = 1; i <= count; ++i) order[i] = WorkRowNumbers[i];
    }
    return true;
}

// Must run before the next curve is computed, because the points lie in the shared work pairs. An
// earlier copy is released first, and the extra element makes room for the count at index 0.
bool KeepCurvePoints(RocCurveResult& curve)
{
    std::free(curve.points);
    curve.points = static_cast<WorkPair*>(std::calloc(static_cast<size_t>(curve.pointCount) + 1, sizeof(WorkPair)));
    if (!curve.points) return false;
    curve.points[0].FirstCount = curve.pointCount;
    for (int32_t i = 1; i <= curve.pointCount; ++i) curve.points[i] = GetWorkPair(i);
    return true;
}

// Hanley and McNeil: the average ranks of variable c within each group,
// in case order, into the vectors DeLong's placement values would take
// (2c + 6 the positives, 2c + 7 the negatives). Ranked once per variable,
// so that each pair's Spearman rho is Pearson's r of two rank vectors
// whose cases belong together, and the variables stay as read.
bool RankWithinGroups(const P& p, int32_t c)
{
    // Each group is copied to start at element 1 of the scratch vector. With 3 positives and 4
    // negatives the copies take cases 1 to 3 and then 4 to 7.
    CopyWorkVectorRange(c, kRocComparisonSecondScratch, 1, 1, p.positiveCount);
    if (!AssignAverageRanks(kRocComparisonSecondScratch, PositivePlacementVector(c), p.positiveCount)) return false;
    CopyWorkVectorRange(c, kRocComparisonSecondScratch, p.positiveCount + 1, 1, p.negativeCount);
    return AssignAverageRanks(kRocComparisonSecondScratch, NegativePlacementVector(c), p.negativeCount);
}

// Spearman's rho over one group from the rank vectors; a variable without
// spread gives 0.
bool GroupRankCorrelation(const P& p, int32_t c, int32_t d, bool positives, double& rho)
{
    const int32_t count = positives ? p.positiveCount : p.negativeCount;
    const int32_t vc = positives ? PositivePlacementVector(c) : NegativePlacementVector(c);
    const int32_t vd = positives ? PositivePlacementVector(d) : NegativePlacementVector(d);
    double pValue = 0.0, low = 0.0, high = 0.0;
    if (!ComputePearsonCorrelation(vc, vd, count, rho, pValue, low, high)) rho = 0.0;
    return !LongOperation.CancelRequested;
}

// Expects c < d, both 1-based, with the placement or rank vectors of both curves already filled.
// The entry is zeroed first, so under DeLong its two rank correlations stay 0.
bool ComputePair(P& p, int32_t c, int32_t d)
{
    const RocCurveResult& a = *p.curves[c - 1];
    const RocCurveResult& b = *p.curves[d - 1];
    RocPairStatistics& s = p.pairStatistics[c - 1][d - 1];
    s = RocPairStatistics{};
    if (p.standardErrorMethod == kRocComparisonDeLong) {
        s.differenceStandardError = DeLongDifferenceStandardError(
            GetWorkVector(PositivePlacementVector(c)), GetWorkVector(NegativePlacementVector(c)),
            GetWorkVector(PositivePlacementVector(d)), GetWorkVector(NegativePlacementVector(d)), p.positiveCount,
            p.negativeCount, a.area, b.area, a.standardError, b.standardError, IsTurned(a), IsTurned(b));
        return true;
    }
    if (!GroupRankCorrelation(p, c, d, true, s.rankCorrelationPositive)) return false;
    if (!GroupRankCorrelation(p, c, d, false, s.rankCorrelationNegative)) return false;
    s.differenceStandardError = HanleyMcNeilDifferenceStandardError(
        s.rankCorrelationPositive, s.rankCorrelationNegative, a.area, b.area, a.standardError, b.standardError);
    return true;
}

double Squared(double x) { return x * x; }

} // namespace

// The memory comes from calloc, so it must be released with free, as FreeRocCurveResult does. The
// optimal point is set apart because its "none" value is not zero.
RocCurveResult* NewRocCurveResult()
{
    auto* curve = static_cast<RocCurveResult*>(std::calloc(1, sizeof(RocCurveResult)));
    if (curve) curve->optimalPoint = kNoComparedRocPoint;
    return curve;
}

// Takes the pointer by reference and clears it, so a second call on the same slot does nothing.
void FreeRocCurveResult(RocCurveResult*& curve)
{
    if (!curve) return;
    std::free(curve->points);
    std::free(curve);
    curve = nullptr;
}

bool PrepareRocComparisonCurves(P& p)
{
    // Records of an earlier run are released first, so the function can be called again on the
    // same parameters.
    for (RocCurveResult*& curve : p.curves) FreeRocCurveResult(curve);
    p.curveCount = 0;
    for (int32_t s = 0; s < kRocComparisonSlots; ++s) {
        if (p.variableNames[s][0] == 0) continue;
        RocCurveResult* curve = NewRocCurveResult();
        if (!curve) {
            for (RocCurveResult*& made : p.curves) FreeRocCurveResult(made);
            p.curveCount = 0;
            ShowOutOfMemoryError(LongOperationWindow);
            return false;
        }
        CopyString(WideSpan(curve->name), WideView(p.variableNames[s]));
        // Curves are packed without gaps: with slots 1 and 3 filled, curves[0] and curves[1] are
        // used. The position here also decides the work vector, curve c (0-based) reading into
        // vector c + 1.
        p.curves[p.curveCount++] = curve;
    }
    return true;
}

bool ReadRocCurveComparisonData(P& p)
{
    p.caseCount = p.positiveCount = p.negativeCount = 0;
    auto e = std::make_unique<Expressions>();
    bool compiled = true;
    for (int32_t c = 0; c < p.curveCount; ++c) {
        AddVariableOrFilter(kVariablesList, WideView(p.curves[c]->name));
        // The compile call stands before the && so that every name is still compiled after one has
        // failed.
        compiled = CompileFactorExpression(WideView(p.curves[c]->name), e->variables[c]) && compiled;
    }
    AddVariableOrFilter(kVariablesList, WideView(p.classificationName));
    compiled = CompileFactorExpression(WideView(p.classificationName), e->classification) && compiled;
    if (IsFactorTextUsed(WideView(p.filterText))) AddVariableOrFilter(kFiltersList, WideView(p.filterText));
    compiled = CompileFactorExpression(WideView(p.filterText), e->filter) && compiled;
    // A name missing or not compiling gives no usable row.
    if (!compiled || p.curveCount < 1 || !IsFactorTextUsed(WideView(p.classificationName))) return true;
    double* values[kRocComparisonSlots] = {};
    for (int32_t c = 0; c < p.curveCount; ++c) values[c] = GetWorkVector(c + 1);
    double* group = GetWorkVector(kRocComparisonGroupVector);
    WCHAR text[kNameCapacity];
    double row[kRocComparisonSlots] = {};
    for (int32_t first = 1; first <= LastUsedRow; first += static_cast<int32_t>(kRowBlockSize)) {
        // The last block is shortened to the rows left: with blocks of 256 and 600 rows the counts
        // would be 256, 256 and 88. The 64-bit arithmetic keeps the subtraction from overflowing.
        const uint32_t count =
            static_cast<uint32_t>(std::min<int64_t>(kRowBlockSize, int64_t{LastUsedRow} - first + 1));
        e->filter.rows.Read(first, count);
        e->classification.rows.Read(first, count);
        for (int32_t c = 0; c < p.curveCount; ++c) e->variables[c].rows.Read(first, count);
        for (uint32_t i = 0; i < count; ++i) {
            if (PollThrottleStep()) return false;
            if (!e->filter.rows.Condition(i)) continue;
            double value = 0.0;
            text[0] = 0;
            const bool isNumber = e->classification.rows.Number(i, value, WideSpan(text, kNameCapacity));
            int32_t code = 0;
            // The classification has to be coded before the variables are read, because they reuse
            // the same text buffer.
            if (!CodeEvaluatedValue(&p.classCoding, isNumber, value, WideView(text, kNameCapacity), code)) continue;
            bool complete = true;
            // A case counts only when every compared variable has a number, so all curves rest on
            // the same cases. Without this the covariance and rank steps could not match element i
            // of one curve with element i of another.
            for (int32_t c = 0; c < p.curveCount && complete; ++c)
                complete = e->variables[c].rows.Number(i, row[c], WideSpan(text, kNameCapacity));
            if (!complete) continue;
            const int32_t at = ++p.caseCount;
            for (int32_t c = 0; c < p.curveCount; ++c) values[c][at] = row[c];
            // The stored group is 1 or 2 whatever the code was, so an accepted code of 3 is also
            // stored as 2.
            if (code == 1) {
                ++p.positiveCount;
                group[at] = kPositiveGroup;
            } else {
                ++p.negativeCount;
                group[at] = kNegativeGroup;
            }
        }
    }
    return true;
}

// Sorts vp and vn in place, so callers pass copies if case order still matters. Only DeLong keeps
// the sort orders, with which placement values can be put back in case order; otherwise null is
// passed. The criteria and the Youden index returned by the core are dropped, and only the optimal
// point is kept.
bool ComputeComparedRocArea(P& p, int32_t vp, int32_t vn, int32_t op, int32_t on, RocCurveResult& curve)
{
    const bool deLong = p.standardErrorMethod == kRocComparisonDeLong;
    if (!SortKeepingOrder(vp, p.positiveCount, deLong ? p.positiveOrder : nullptr)) return false;
    if (!SortKeepingOrder(vn, p.negativeCount, deLong ? p.negativeOrder : nullptr)) return false;
    double youdenCriterion = kMissingReal, accuracyCriterion = kMissingReal, youdenIndex = 0.0;
    double costCriterion = kMissingReal;
    curve.optimalPoint = kNoComparedRocPoint;
    return ComputeRocArea(p.standardErrorMethod, p.positiveCount, p.negativeCount, vp, vn, op, on,
                          deLong ? p.positiveOrder : nullptr, deLong ? p.negativeOrder : nullptr, kMissingReal,
                          curve.pointCount, curve.optimalPoint, curve.area, curve.standardError, youdenCriterion,
                          accuracyCriterion, youdenIndex, costCriterion, WideSpan(curve.direction, 4));
}

// Element i must belong to the same case in both curves. The complement is chosen so that each
// term averages to the area: positives 3 and 5 against negatives 1 and 4 give V = 0.5 and 0, so 1
// - V averages 0.75, and W = 1 and 0.5, which also averages 0.75.
double DeLongDifferenceStandardError(const double* vc, const double* wc, const double* vd, const double* wd,
                                     int32_t m, int32_t n, double ac, double ad, double sec, double sed,
                                     bool cTurned, bool dTurned)
{
    // Guards the divisions by m - 1 and n - 1. The 0 returned here stands for no usable standard
    // error, the same value as for two curves without a difference in variance.
    if (m < 2 || n < 2 || sec == kMissingReal || sed == kMissingReal) return 0.0;
    double s10 = 0.0;
    for (int32_t i = 1; i <= m; ++i) {
        const double x = (cTurned ? vc[i] : 1.0 - vc[i]) - ac;
        const double y = (dTurned ? vd[i] : 1.0 - vd[i]) - ad;
        s10 += x * y;
    }
    s10 /= m - 1.0;
    double s01 = 0.0;
    for (int32_t j = 1; j <= n; ++j) {
        const double x = (cTurned ? 1.0 - wc[j] : wc[j]) - ac;
        const double y = (dTurned ? 1.0 - wd[j] : wd[j]) - ad;
        s01 += x * y;
    }
    s01 /= n - 1.0;
    // The two variances and the covariance come from sums in different
    // orders: a difference within their rounding is none (two identical
    // variables).
    const double sum = Squared(sec) + Squared(sed);
    // For the data 3, 5 against 1, 4 compared with themselves, s10 and s01 are both 0.125, so the
    // covariance is 0.125. With squared errors of 0.125 each, the variance is 0.25 - 0.25 = 0.
    const double variance = sum - 2.0 * (s10 / m + s01 / n);
    return variance <= kNoVarianceFraction * sum ? 0.0 : CheckedSqrt(variance);
}

double HanleyMcNeilDifferenceStandardError(double rankPositive, double rankNegative, double ac, double ad,
                                           double sec, double sed)
{
    // Signs are dropped before averaging: correlations of 0.6 and -0.4 with areas of 0.8 and 0.7
    // look up the table at 0.5 and 0.75.
    const double r =
        LookupRocAreaCorrelation((std::fabs(rankPositive) + std::fabs(rankNegative)) / 2.0, (ac + ad) / 2.0);
    // With both errors 0.05 and r = 0.4 the variance is 0.005 - 0.002 = 0.003, giving about 0.055
    // against 0.071 for uncorrelated areas.
    return CheckedSqrt(Squared(sec) + Squared(sed) - 2.0 * r * sec * sed);
}

bool ComputeRocCurveComparison(P& p)
{
    BeginLongOperation(-1, true);
    p.computed = 1;
    if (!ReadRocCurveComparisonData(p)) return false;
    // Two cases per group are the least for which the divisors m - 1 and n - 1 are not zero.
    // Clearing the computed flag keeps CreateRocCurveComparisonWindow from opening a graph.
    if (p.positiveCount < 2 || p.negativeCount < 2) {
        WriteTooFewCasesPage(p);
        p.computed = 0;
        return false;
    }
    // The copies and ranks below take each group as one unbroken range, which holds only after
    // this step.
    if (!SortCasesByGroup(p)) return false;
    if (p.standardErrorMethod == kRocComparisonDeLong) {
        // Frees the arrays of an earlier run, whose group sizes may have differed. If one
        // allocation fails, the other stays in the record.
        std::free(p.positiveOrder);
        std::free(p.negativeOrder);
        p.positiveOrder = static_cast<int32_t*>(std::calloc(static_cast<size_t>(p.positiveCount) + 1, sizeof(int32_t)));
        p.negativeOrder = static_cast<int32_t*>(std::calloc(static_cast<size_t>(p.negativeCount) + 1, sizeof(int32_t)));
        if (!p.positiveOrder || !p.negativeOrder) {
            ShowOutOfMemoryError(LongOperationWindow);
            return false;
        }
    }
    // Runs downwards so that every curve d > c already has its area, error and vectors when pair
    // (c, d) is computed. With three curves the pairs come as (2,3), (1,2), (1,3).
    for (int32_t c = p.curveCount; c >= 1; --c) {
        RocCurveResult& curve = *p.curves[c - 1];
        CopyWorkVectorRange(c, kRocComparisonFirstScratch, 1, 1, p.positiveCount);
        CopyWorkVectorRange(c, kRocComparisonSecondScratch, p.positiveCount + 1, 1, p.negativeCount);
        if (!ComputeComparedRocArea(p, kRocComparisonFirstScratch, kRocComparisonSecondScratch,
                                    PositivePlacementVector(c), NegativePlacementVector(c), curve)) {
            // A curve of more distinct values than its records hold has a
            // page of its own.
            if (RocPointsOverflowed())
                WriteMessageReport(kRocComparisonReportId, IDS_VARS_TITLE_ROC_COMPARISON, IDS_ROC_POINT_LIMIT,
                                   WideView(curve.name), kRocPointLimit - 1);
            return false;
        }
        if (p.showGraph && !KeepCurvePoints(curve)) {
            ShowOutOfMemoryError(LongOperationWindow);
            p.showGraph = 0;
            return false;
        }
        // Must follow the area computation: ranking reuses the second scratch vector, which held
        // the curve's negatives, and fills the two vectors that were also handed to the core.
        if (p.standardErrorMethod == kRocComparisonHanleyMcNeil && !RankWithinGroups(p, c)) return false;
        for (int32_t d = c + 1; d <= p.curveCount; ++d)
            if (!ComputePair(p, c, d)) return false;
    }
    return !LongOperation.CancelRequested;
}
