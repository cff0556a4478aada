/*
 * Computes the ROC analysis into its parameter record. The values are read into a positive and a
 * negative work vector, sorted, and used for the prevalence, the cost slope, the optional
 * bootstrap, the area with its criteria, the criterion table and the P value. The order matters:
 * the prevalence needs the counts, the slope needs the prevalence, and bootstrap and area need the
 * slope. Too few cases or too many curve points write a page of their own in place of a result,
 * and false tells the caller to stop.
 */
#include "app/procedures/roctables/roc_curve_analysis_compute.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/document/variables_list.h"
#include "app/framework/option_dialogs.h"
#include "app/framework/short_reports.h"
#include "app/probability/probability.h"
#include "app/procedures/common/factor_groups.h"
#include "app/procedures/roctables/classified_values.h"
#include "app/statsupport/roc_bootstrap.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/anova_ids.h"
#include "lang/framework_ids.h"
#include "lang/roctables_ids.h"
#include "lang/worksheet_ids.h"

namespace {

using P = RocAnalysisParameters;

// The placement values of DeLong's error go to this scratch vector, one
// group after the other.
constexpr int32_t kPlacementVector = 25;
constexpr int32_t kDefaultRocReplications = 1000;

void WriteTooFewCasesPage(const P& p, uint32_t messageId)
{
    ShortReportRow rows[8] = {};
    rows[0] = {WideView(p.variableName), IDS_LABEL_VARIABLE};
    rows[1] = {WideView(p.classificationName), IDS_LABEL_CLASSIFICATION_VARIABLE};
    WriteNoDataReport(kRocCurveAnalysisReportId, IDS_ROC_ANALYSIS_TITLE, p.positiveCount + p.negativeCount, true,
                      messageId, rows, ShortReportRow{WideView(p.filterText), IDS_LABEL_FILTER}, ShortReportRow{});
}

// Finds the first decimal place at which the prevalence shows a digit other than 0: 0.25 gives 1
// and 0.03 gives 2. Anything too small for five places, such as 0.000004, gets 8.
int32_t DecimalsOfSamplePrevalence(double prevalence)
{
    double bound = 0.1;
    for (int32_t decimals = 1; decimals <= 5; ++decimals, bound /= 10.0)
        if (prevalence >= bound) return decimals;
    return 8;
}

// Sensitivity and specificity at a criterion in percent; both missing when
// the criterion is.
void FractionsAt(const P& p, double criterion, double& sensitivity, double& specificity)
{
    sensitivity = specificity = kMissingReal;
    if (criterion == kMissingReal) return;
    double s = kMissingReal;
    double t = kMissingReal;
    // The two lookups can fail separately, so one fraction may be present while the other stays
    // missing.
    if (SensitivityAtCriterion(p.positiveCount, p.pointCount, criterion, s)) sensitivity = 100.0 * s;
    if (SpecificityAtCriterion(p.negativeCount, p.pointCount, criterion, t)) specificity = 100.0 * t;
}

// Results go to local variables first, so a failed or stopped bootstrap leaves the record's fields
// as they were. Only the parts that were asked for are copied; the area's interval is taken in
// either case.
bool RunBootstrap(P& p)
{
    RocInterval area{}, youdenIndex{}, youdenCriterion{}, costCriterion{};
    double centres[kCriterionTableRows] = {};
    double lows[kCriterionTableRows] = {};
    double highs[kCriterionTableRows] = {};
    if (!BootstrapRocStatistics(p.bootstrapYouden, p.showSummaryTable, p.bootstrapReplications,
                                static_cast<uint32_t>(p.bootstrapSeed), p.positiveCount, p.negativeCount,
                                kRocPositiveVector, kRocNegativeVector, p.costSlope, area, youdenIndex,
                                youdenCriterion, costCriterion, centres, lows, highs))
        return false;
    p.bootAreaMedian = area.Centre;
    p.bootAreaLower = area.Low;
    p.bootAreaUpper = area.High;
    if (p.bootstrapYouden) {
        p.bootYoudenMedian = youdenIndex.Centre;
        p.bootYoudenLower = youdenIndex.Low;
        p.bootYoudenUpper = youdenIndex.High;
        p.bootCriterionMedian = youdenCriterion.Centre;
        p.bootCriterionLower = youdenCriterion.Low;
        p.bootCriterionUpper = youdenCriterion.High;
        // The interval of the cost criterion is kept only together with the Youden bootstrap, and
        // only when SetRocCostSlope found a usable slope.
        if (p.costSlope != kMissingReal) {
            p.bootCostCriterionMedian = costCriterion.Centre;
            p.bootCostCriterionLower = costCriterion.Low;
            p.bootCostCriterionUpper = costCriterion.High;
        }
    }
    if (p.showSummaryTable) {
        for (int32_t r = 0; r < kCriterionTableRows; ++r) {
            p.fixedLevelMedian[r] = centres[r];
            p.fixedLevelLower[r] = lows[r];
            p.fixedLevelUpper[r] = highs[r];
        }
    }
    return true;
}

// The curve's records into the record's own array for the graph; false on
// a stop. Without memory the graph is switched off and the report follows.
bool CopyCurve(P& p)
{
    std::free(p.curvePoints);
    // One element more than there are points, because the points are numbered from 1 and element 0
    // is used for the count.
    p.curvePoints = static_cast<WorkPair*>(std::calloc(static_cast<size_t>(p.pointCount) + 1, sizeof(WorkPair)));
    if (p.curvePoints == nullptr) {
        ShowOutOfMemoryError(LongOperationWindow);
        p.showGraph = false;
        return true;
    }
    // Element 0 carries the count, as the graph reads it.
    p.curvePoints[0].FirstCount = p.pointCount;
    for (int32_t i = 1; i <= p.pointCount; ++i) {
        // On a stop the partly filled array stays in the record and is freed when the record is
        // released.
        if (PollThrottleStep()) return false;
        p.curvePoints[i] = GetWorkPair(i);
    }
    return true;
}

// Returns false so that a caller can write the page and report failure in one expression.
bool WriteOverflowPage(const P& p)
{
    WriteMessageReport(kRocCurveAnalysisReportId, IDS_ROC_ANALYSIS_TITLE, IDS_ROC_POINT_LIMIT,
                       WideView(p.variableName), kRocPointLimit - 1);
    return false;
}

} // namespace

// A stored 0 means no number was set and gives 1000. It is tested before the clamp, which would
// otherwise turn it into one of the bounds. A value already in range comes back unchanged, so
// calling this twice does no more than once.
int32_t UsableRocReplications(int32_t stored)
{
    if (stored == 0) return kDefaultRocReplications;
    return std::clamp(stored, kFewestReplications, kMostReplications);
}

bool ReadRocCurveAnalysisData(P& p)
{
    ClassifiedValues read;
    const ClassifiedReading outcome =
        ReadClassifiedValues(WideView(p.variableName), WideView(p.classificationName), WideView(p.filterText),
                             p.classificationCoding, false, kRocPositiveVector, kRocNegativeVector, read);
    // The counts are copied whatever the outcome, so they reflect what was read even when false is
    // returned.
    p.positiveCount = read.positiveCount;
    p.negativeCount = read.negativeCount;
    return outcome == ClassifiedReading::Done;
}

// Sets the prevalence as a fraction: 20 positive and 60 negative cases give 0.25, and a given 30
// percent gives 0.3. With any other source it stays unknown. The sample road divides by the number
// of cases, so there must be at least one.
void SetRocPrevalence(P& p)
{
    p.prevalenceKnown = false;
    if (p.prevalenceSource == kPrevalenceFromSample) {
        p.prevalence = static_cast<double>(p.positiveCount) / (static_cast<double>(p.positiveCount) + p.negativeCount);
        p.prevalenceDecimals = DecimalsOfSamplePrevalence(p.prevalence);
        p.prevalenceKnown = true;
    } else if (p.prevalenceSource == kPrevalenceGiven && p.prevalencePercent != kMissingReal) {
        p.prevalence = p.prevalencePercent / 100.0;
        p.prevalenceDecimals = -1;
        // At 0 or 100 percent the prevalence counts as unknown, which also switches off the cost
        // criterion in SetRocCostSlope.
        p.prevalenceKnown = p.prevalencePercent > 0.0 && p.prevalencePercent < 100.0;
    }
}

// With a prevalence of 0.2 and costs of 1, 1, 0 and 0 the slope is (0.8 / 0.2) * (1 / 1) = 4. When
// no positive, finite slope comes out, the slope stays missing and the option is switched off in
// the record. As items are stored after computing, the block then holds it switched off too.
void SetRocCostSlope(P& p)
{
    p.costSlope = kMissingReal;
    if (!p.prevalenceKnown) p.optimalCostCriterion = false;
    if (!p.optimalCostCriterion) return;
    if (p.prevalence != 0.0 && p.costFalseNegative != p.costTruePositive) {
        const double slope = ((1.0 - p.prevalence) / p.prevalence) * (p.costFalsePositive - p.costTrueNegative) /
                             (p.costFalseNegative - p.costTruePositive);
        if (slope > 0.0 && std::isfinite(slope)) {
            p.costSlope = slope;
            return;
        }
    }
    p.optimalCostCriterion = false;
}

bool ComputeRocCurveAnalysis(P& p)
{
    BeginLongOperation(-1, true);
    if (!ReadRocCurveAnalysisData(p)) return false;
    if (p.positiveCount < 2) {
        WriteTooFewCasesPage(p, IDS_ILR_NO_POSITIVE_CASE);
        return false;
    }
    if (p.negativeCount < 2) {
        WriteTooFewCasesPage(p, IDS_ILR_NO_NEGATIVE_CASE);
        return false;
    }
    // Both counts are at least 2 from here on, so the sample prevalence has a divisor above 0.
    SetRocPrevalence(p);
    // Stays missing when no bootstrap is run.
    p.bootAreaLower = p.bootAreaUpper = kMissingReal;
    p.enoughData = p.positiveCount > 1 && p.negativeCount > 1;
    if (!p.enoughData) {
        p.showGraph = false;
        return false;
    }
    // The work vectors are numbered from 1, so after sorting the lowest value is at index 1 and
    // the highest at the index equal to the count.
    if (!SortWorkVector(kRocPositiveVector, p.positiveCount) || !SortWorkVector(kRocNegativeVector, p.negativeCount))
        return false;
    const double* positives = GetWorkVector(kRocPositiveVector);
    const double* negatives = GetWorkVector(kRocNegativeVector);
    p.lowestValue = std::min(positives[1], negatives[1]);
    p.highestValue = std::max(positives[p.positiveCount], negatives[p.negativeCount]);
    // Has to come before the bootstrap and the area, as both are given the slope.
    SetRocCostSlope(p);

    if (p.bootstrapYouden || p.showSummaryTable) {
        // False has two causes here: too many curve points, which gets its own page, and otherwise
        // a stop or failure, which ends without one.
        if (!RunBootstrap(p)) return RocPointsOverflowed() ? WriteOverflowPage(p) : false;
    }

    // A criterion no point improves stays missing: without a Youden point
    // (every point has J = 0) nothing may be read at another point's place.
    p.youdenCriterion = kMissingReal;
    p.costCriterion = kMissingReal;
    p.youdenIndex = 0.0;
    p.youdenPointIndex = kNoRocPoint;
    double accuracyCriterion = kMissingReal;
    if (!ComputeRocArea(p.areaMethod, p.positiveCount, p.negativeCount, kRocPositiveVector, kRocNegativeVector,
                        kPlacementVector, kPlacementVector, nullptr, nullptr, p.costSlope, p.pointCount,
                        p.youdenPointIndex, p.area, p.areaStandardError, p.youdenCriterion, accuracyCriterion,
                        p.youdenIndex, p.costCriterion, WideSpan(p.directionText, 4)))
        return RocPointsOverflowed() ? WriteOverflowPage(p) : false;
    if (p.youdenPointIndex == kNoRocPoint) p.youdenCriterion = kMissingReal;

    FractionsAt(p, p.youdenCriterion, p.youdenSensitivity, p.youdenSpecificity);
    FractionsAt(p, p.costCriterion, p.costSensitivity, p.costSpecificity);

    BuildCriterionTable(p.positiveCount, p.negativeCount, p.pointCount, p.lowestValue,
                        WideView(p.directionText, 4), p.fixedLevelRows);

    // A two-sided normal test of the area against 0.5: an area of 0.7 with an error of 0.1 gives z
    // = 2 and P of about 0.046. An error of 0 would mean dividing by zero, so P is set to 1 for an
    // area of exactly 0.5 and to 0 for any other.
    if (p.areaStandardError == 0.0)
        p.areaPValue = p.area == 0.5 ? 1.0 : 0.0;
    else if (p.areaStandardError == kMissingReal)
        p.areaPValue = kMissingReal;
    else
        p.areaPValue = 2.0 * NormalTailProbability(std::fabs((p.area - 0.5) / p.areaStandardError));

    // Comes after the area because that call sets the number of points to copy.
    if (p.showGraph && !CopyCurve(p)) return false;
    // The fractions and the criterion table poll too but answer all the
    // same: a stop there still ends the run without a result.
    return !LongOperation.CancelRequested;
}
