/*
 * Turns two groups of values into the points, optima and value range of the plot.
 * ComputeCriterionValuesPlot drives the steps in a fixed order: read and sort both groups, build
 * the working prevalences, merge the groups into points, settle the test's direction, then
 * evaluate the chosen quantity at every point. Evaluation must come last because settling the
 * direction can rewrite the counts in the points. The point and curve functions depend only on the
 * record and their arguments, while widening the range goes through a file-level pointer that is
 * set just for the evaluation. Long loops poll for a stop, and a stop frees the points and returns
 * false.
 */
#include "app/procedures/roctables/criterion_plot_compute.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/formula/checked_math.h"
#include "app/framework/short_reports.h"
#include "app/procedures/roctables/classified_values.h"
#include "app/statsupport/roc_curve.h"
#include "lang/anova_ids.h"
#include "lang/framework_ids.h"
#include "lang/roctables_ids.h"
#include "lang/worksheet_ids.h"

namespace {

using P = CriterionPlotParams;

// The finite extremes of double. kLowest also marks an optimum not yet found and is the criterion
// of point 1, below every finite value in the data.
constexpr double kLowest = -1.7976931348623157e308;
constexpr double kHighest = 1.7976931348623157e308;
int32_t g_pointLimit = kCriterionPlotPointLimit;
// The record whose range is being widened; set only while EvaluatePoints runs.
P* g_computing = nullptr;

// The working list: the user's set slots and, when asked for, the sample
// prevalence unless a slot is almost equal to it; ascending.
void BuildWorkingPrevalences(P& p)
{
    // With slots 10 and 30 and a sample prevalence of 20, the list becomes 10, 20, 30. It cannot
    // overflow: four user slots and one sample value fill the five places at most.
    p.workingCount = 0;
    for (double& v : p.workingPrevalences) v = kMissingReal;
    if (!UsesPrevalences(p.plotKind)) return;
    bool sampleNeeded = p.includeSamplePrevalence != 0 && p.positiveCount + p.negativeCount > 0;
    for (int32_t s = 0; s < kCriterionPlotUserSlots; ++s) {
        if (!IsSetPrevalence(p.prevalences[s])) continue;
        // The sample prevalence is already rounded to 2 decimals, and a near match is enough to
        // drop it, so that the same curve is not drawn twice.
        if (sampleNeeded && IsAlmostEqual(p.prevalences[s], p.samplePrevalence)) sampleNeeded = false;
        p.workingPrevalences[p.workingCount++] = p.prevalences[s];
    }
    if (sampleNeeded) p.workingPrevalences[p.workingCount++] = p.samplePrevalence;
    std::sort(p.workingPrevalences, p.workingPrevalences + p.workingCount);
}

// One point per distinct value (point 1 below every value) into the
// record's array; false on a stop or when the limit is passed (the page
// is then written).
bool BuildPoints(P& p, const double* positives, const double* negatives)
{
    const int32_t n1 = p.positiveCount, n2 = p.negativeCount;
    // Each value adds at most one point, and point 1 comes on top, so n1 + n2 + 1 is enough. The
    // sum is taken in 64 bits so that large groups cannot overflow it.
    const int64_t most = std::min<int64_t>(static_cast<int64_t>(n1) + n2 + 1, g_pointLimit);
    p.points = static_cast<WorkPair*>(std::malloc((static_cast<size_t>(most) + 1) * sizeof(WorkPair)));
    if (!p.points) {
        ShowOutOfMemoryError(LongOperationWindow);
        return false;
    }
    int32_t count = 0, i = 1, j = 1;
    // Merges the two ascending vectors. With positives 3, 5 and negatives 2, 3, the points
    // (positives above c, negatives at or below c) are (2, 0) at the start, (2, 1) at 2, (1, 2) at
    // 3 and (0, 2) at 5. The value 3 occurs in both groups but gives one point.
    double c = kLowest;
    for (;;) {
        if (PollThrottleStep()) return false;
        while (i <= n1 && positives[i] == c) ++i;
        while (j <= n2 && negatives[j] == c) ++j;
        // Tested before the point is added, so the index never passes the allocated size. The
        // caller frees the array.
        if (count >= g_pointLimit) {
            WriteMessageReport(kCriterionPlotGraphType, IDS_CRITERION_PLOT_TITLE, IDS_ROC_POINT_LIMIT,
                               WideView(p.variableName), g_pointLimit);
            return false;
        }
        ++count;
        // i and j are the first entries not yet passed: n1 - i + 1 positives lie above c, and j -
        // 1 negatives lie at or below it.
        p.points[count] = WorkPair{n1 - i + 1, j - 1, c};
        // The test follows the store, so the point at the highest value, where no positives are
        // left above, is kept too.
        if (i > n1 && j > n2) break;
        if (i > n1)
            c = negatives[j];
        else if (j > n2)
            c = positives[i];
        else
            c = std::min(positives[i], negatives[j]);
    }
    p.pointCount = count;
    return true;
}

// The Youden point; a best index below 0 turns the test round.
bool FindYoudenPointAndDirection(P& p)
{
    double best = 0.0;
    p.optimalPointIndex = kNoCriterionPlotPoint;
    for (int32_t k = 1; k <= p.pointCount; ++k) {
        if (PollThrottleStep()) return false;
        const double j = PointSensitivity(p, k) + PointSpecificity(p, k) - 1.0;
        // Compares absolute sizes, so a strongly negative index can win; on ties the first point,
        // with the lowest criterion, stays. If the index is 0 everywhere, the point index remains
        // kNoCriterionPlotPoint.
        if (std::fabs(j) > std::fabs(best)) {
            best = j;
            p.optimalPointIndex = k;
            p.optimalCriterion = p.points[k].Value;
        }
    }
    CopyString(WideSpan(p.directionText, 4), WideView(u">"));
    if (best >= 0.0) return true;
    CopyString(WideSpan(p.directionText, 4), WideView(u"<="));
    // Calling values at or below the criterion positive swaps each count for its complement. With
    // 4 positives and 5 negatives, counts 1 and 1 give 0.25 + 0.20 - 1 = -0.55; they become 3 and
    // 4, giving 0.75 + 0.80 - 1 = 0.55. The criterion itself stays the same.
    for (int32_t k = 1; k <= p.pointCount; ++k) {
        if (PollThrottleStep()) return false;
        p.points[k].FirstCount = p.positiveCount - p.points[k].FirstCount;
        p.points[k].SecondCount = p.negativeCount - p.points[k].SecondCount;
    }
    return true;
}

// The unset mark is below every real value, so it needs its own test; without it no cost would
// ever count as lower.
void KeepLower(P& p, int32_t slot, double value, double criterion)
{
    if (p.bestValues[slot] == kLowest || value < p.bestValues[slot]) {
        p.bestValues[slot] = value;
        p.bestCriteria[slot] = criterion;
    }
}

// Needs no test for the unset mark, since any ordinary value exceeds kLowest. Equal values keep
// the earlier, lower criterion.
void KeepHigher(P& p, int32_t slot, double value, double criterion)
{
    if (value > p.bestValues[slot]) {
        p.bestValues[slot] = value;
        p.bestCriteria[slot] = criterion;
    }
}

// The range and the optima of the chosen quantity over every point.
bool EvaluatePoints(P& p)
{
    const int32_t kind = EffectiveCriterionPlotKind(p.plotKind);
    for (int32_t k = 1; k <= p.pointCount; ++k) {
        if (PollThrottleStep()) return false;
        const double criterion = p.points[k].Value;
        switch (kind) {
        case kCostPlot:
        case kAccuracyPlot:
        case kPositivePredictivePlot:
        case kNegativePredictivePlot:
            for (int32_t s = 0; s < p.workingCount; ++s) {
                double value = 0.0;
                // A predictive value is undefined where nobody gets that test result; such a point
                // adds nothing to the range.
                if (!PrevalenceCurveValue(p, kind, p.workingPrevalences[s], k, value)) continue;
                WidenCriterionPlotRange(value);
                // Cost is best when lowest and accuracy when highest. Predictive values only widen
                // the range and get no optimum.
                if (kind == kCostPlot) KeepLower(p, s, value, criterion);
                if (kind == kAccuracyPlot) KeepHigher(p, s, value, criterion);
            }
            break;
        case kLikelihoodRatioPlot:
            for (int32_t series = 0; series < 2; ++series) {
                double ratio = 0.0, se = 0.0;
                if (!LikelihoodRatioAt(p, series, k, ratio, se)) continue;
                WidenCriterionPlotRange(ratio);
                if (se == kMissingReal) continue;
                // The 95% limits are symmetric on the log scale: a ratio of 2 with an error of 0.5
                // gives about 0.75 to 5.33. LikelihoodRatioAt refuses points where the ratio would
                // be 0, so the logarithm is defined.
                WidenCriterionPlotRange(std::exp(std::log(ratio) - 1.96 * se));
                WidenCriterionPlotRange(std::exp(std::log(ratio) + 1.96 * se));
            }
            break;
        case kYoudenIndexPlot: {
            const double j = PointSensitivity(p, k) + PointSpecificity(p, k) - 1.0;
            WidenCriterionPlotRange(j);
            // There is no prevalence here, so slot 0 holds the single optimum.
            KeepHigher(p, 0, j, criterion);
            break;
        }
        default: break;
        }
    }
    return true;
}

} // namespace

bool IsSetPrevalence(double prevalence) { return prevalence != kMissingReal && prevalence > 0.0; }

bool UsesPrevalences(int32_t plotKind)
{
    return plotKind == kCostPlot || plotKind == kAccuracyPlot || plotKind == kPositivePredictivePlot ||
           plotKind == kNegativePredictivePlot;
}

// Kinds outside 0 to 6 fall back to 0, so an unknown stored number still gives a drawable plot.
int32_t EffectiveCriterionPlotKind(int32_t plotKind)
{
    return plotKind >= kSensitivitySpecificityPlot && plotKind <= kYoudenIndexPlot ? plotKind
                                                                                  : kSensitivitySpecificityPlot;
}

// Empty slots are marked before sorting because a 0 would otherwise sort first: 0, 30, empty, 10
// becomes 10, 30, empty, empty. Running it again changes nothing, so several steps can call it.
void NormalizeCriterionPlotPrevalences(P& p)
{
    for (int32_t s = 0; s < kCriterionPlotUserSlots; ++s)
        if (!IsSetPrevalence(p.prevalences[s])) p.prevalences[s] = kMissingReal;
    std::sort(p.prevalences, p.prevalences + kCriterionPlotUserSlots);
}

// A fraction from 0 to 1, not a percentage. It holds for both directions, because the counts
// themselves are rewritten when the test is turned round.
double PointSensitivity(const P& p, int32_t k)
{
    return p.positiveCount > 0 ? static_cast<double>(p.points[k].FirstCount) / p.positiveCount : 0.0;
}

double PointSpecificity(const P& p, int32_t k)
{
    return p.negativeCount > 0 ? static_cast<double>(p.points[k].SecondCount) / p.negativeCount : 0.0;
}

bool PrevalenceCurveValue(const P& p, int32_t kind, double prevalence, int32_t k, double& value)
{
    const double sens = PointSensitivity(p, k), spec = PointSpecificity(p, k), q = prevalence / 100.0;
    switch (kind) {
    case kCostPlot:
        // The relative form uses only the ratio of the two error costs and leaves out the costs of
        // correct results. With the figures above and a ratio of 5 it gives 5 x 0.2 x 0.1 + 0.8 x
        // 0.2 = 0.26.
        if (p.relativeCosts)
            value = (p.falseNegativeCost / p.falsePositiveCost) * q * (1.0 - sens) + (1.0 - q) * (1.0 - spec);
        else
            value = p.truePositiveCost * sens * q + p.falsePositiveCost * (1.0 - spec) * (1.0 - q) +
                    p.trueNegativeCost * spec * (1.0 - q) + p.falseNegativeCost * (1.0 - sens) * q;
        return true;
    case kAccuracyPlot: value = q * sens + (1.0 - q) * spec; return true;
    case kPositivePredictivePlot: {
        const double denominator = q * sens + (1.0 - q) * (1.0 - spec);
        if (!(denominator > 0.0)) return false;
        value = 100.0 * q * sens / denominator;
        return true;
    }
    case kNegativePredictivePlot: {
        const double denominator = (1.0 - q) * spec + q * (1.0 - sens);
        if (!(denominator > 0.0)) return false;
        value = 100.0 * (1.0 - q) * spec / denominator;
        return true;
    }
    default: return false;
    }
}

bool LikelihoodRatioAt(const P& p, int32_t series, int32_t k, double& ratio, double& standardError)
{
    const double sens = PointSensitivity(p, k), spec = PointSpecificity(p, k);
    // a and b are the positives with a positive and a negative test, c and d the negatives with a
    // negative and a positive test. For a = 8, b = 2, c = 6, d = 4, LR+ is 0.8 / 0.4 = 2 with an
    // error of sqrt(0.175) = 0.418, and LR- is 0.2 / 0.6 = 0.33.
    const double a = p.points[k].FirstCount, b = p.positiveCount - a;
    const double c = p.points[k].SecondCount, d = p.negativeCount - c;
    standardError = kMissingReal;
    if (series == 0) {
        if (sens == 0.0 || spec == 1.0) return false;
        ratio = sens / (1.0 - spec);
        if (a > 0 && d > 0) standardError = std::sqrt(1.0 / a - 1.0 / (a + b) + 1.0 / d - 1.0 / (d + c));
        return true;
    }
    if (spec == 0.0 || sens == 1.0) return false;
    ratio = (1.0 - sens) / spec;
    if (c > 0 && b > 0) standardError = std::sqrt(1.0 / c - 1.0 / (c + d) + 1.0 / b - 1.0 / (a + b));
    return true;
}

// Clearing the pointer makes a second call harmless, which matters because the computation frees
// on entry and on failure, and the release step frees again.
void FreeCriterionValuesPlotArrays(P& p)
{
    std::free(p.points);
    p.points = nullptr;
}

bool ReadCriterionValuesPlotData(P& p)
{
    ClassifiedValues read;
    const bool done = ReadClassifiedValuesOrReport(
        WideView(p.variableName), WideView(p.classificationName), WideView(p.filterText), p.classificationCoding,
        p.logTransform != 0, kCriterionPlotPositiveVector, kCriterionPlotNegativeVector, kCriterionPlotGraphType,
        IDS_CRITERION_PLOT_TITLE, read);
    // The counts are copied even when reading failed, so the record then holds whatever the reader
    // reported.
    p.positiveCount = read.positiveCount;
    p.negativeCount = read.negativeCount;
    return done;
}

void WidenCriterionPlotRange(double value)
{
    // Outside an evaluation the call does nothing.
    if (!g_computing) return;
    if (value < g_computing->valueMinimum) g_computing->valueMinimum = value;
    if (value > g_computing->valueMaximum) g_computing->valueMaximum = value;
}

bool ComputeCriterionValuesPlot(P& p)
{
    BeginLongOperation(-1, true);
    FreeCriterionValuesPlotArrays(p);
    // Cleared before any step that can fail, so a record whose earlier run succeeded does not
    // still pass as computed.
    p.computed = 0;
    p.pointCount = 0;
    NormalizeCriterionPlotPrevalences(p);
    if (!ReadCriterionValuesPlotData(p)) return false;
    if (ReportShortClassifiedGroup(WideView(p.variableName), WideView(p.classificationName), WideView(p.filterText),
                                   p.positiveCount, p.negativeCount, kCriterionPlotGraphType,
                                   IDS_CRITERION_PLOT_TITLE))
        return false;
    const int32_t kind = EffectiveCriterionPlotKind(p.plotKind);
    if (kind == kSensitivitySpecificityPlot) {
        p.valueMinimum = 0.0;
        p.valueMaximum = 100.0;
    } else {
        // An inverted range, so that the first value sets both ends.
        p.valueMinimum = kHighest;
        p.valueMaximum = kLowest;
    }
    // Ascending order is required by the merge in BuildPoints and lets the first and last entries
    // serve as the group's extremes.
    if (!SortWorkVectorValuesOnly(kCriterionPlotPositiveVector, p.positiveCount) ||
        !SortWorkVectorValuesOnly(kCriterionPlotNegativeVector, p.negativeCount))
        return false;
    double* positives = GetWorkVector(kCriterionPlotPositiveVector);
    double* negatives = GetWorkVector(kCriterionPlotNegativeVector);
    p.overallMinimum = std::min(positives[1], negatives[1]);
    p.overallMaximum = std::max(positives[p.positiveCount], negatives[p.negativeCount]);
    for (double& v : p.bestValues) v = kLowest;
    for (double& v : p.bestCriteria) v = kLowest;

    p.samplePrevalence = 0.0;
    // The 100.0 comes first so that the division is not done in integers: 2 positives and 5
    // negatives give 28.57.
    if (UsesPrevalences(kind) && p.includeSamplePrevalence)
        p.samplePrevalence = RoundToDecimals(100.0 * p.positiveCount / (p.positiveCount + p.negativeCount), 2);
    BuildWorkingPrevalences(p);

    positives[0] = kLowest;
    negatives[0] = kLowest;
    if (!BuildPoints(p, positives, negatives) || !FindYoudenPointAndDirection(p)) {
        FreeCriterionValuesPlotArrays(p);
        return false;
    }
    g_computing = &p;
    const bool evaluated = EvaluatePoints(p);
    // Cleared before the result is checked, so neither outcome leaves a pointer to a record that
    // may later be freed.
    g_computing = nullptr;
    if (!evaluated) {
        FreeCriterionValuesPlotArrays(p);
        return false;
    }
    // The range is still inverted if no ratio was defined at any point, and then there is nothing
    // to convert. Otherwise 0.1 to 10 becomes -1 to 1.
    if (kind == kLikelihoodRatioPlot && p.valueMinimum <= p.valueMaximum) {
        p.valueMinimum = CheckedLog10(p.valueMinimum);
        p.valueMaximum = CheckedLog10(p.valueMaximum);
    }
    p.computed = 1;
    return true;
}

void SetCriterionPlotPointLimitForTesting(int32_t limit) { g_pointLimit = limit > 0 ? limit : kCriterionPlotPointLimit; }
