// ROC curve analysis, its data and computation: one numeric diagnostic
// variable against a classification whose code 1 marks the positive cases
// (any other accepted code counts as negative). The record holds the
// inputs of one run and everything the report and the graph show: the
// area under the empirical curve with its standard error (DeLong or
// Hanley-McNeil) and the test against 0.5, the Youden and cost-optimal
// criteria, the criteria at fixed sensitivities and specificities and,
// when asked for, their stratified BCa bootstrap intervals.
//
// Work vectors: 1 the positive values, 2 the negative values (1-based,
// sorted by the computation); the ROC core and its bootstrap use 12..27
// and the pair array, so the bootstrap runs before the curve is built
// (it leaves its last resample's records there).
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/formula/formula_evaluation.h"
#include "app/statsupport/roc_curve.h"
#include "app/statsupport/work_vectors.h"
#include "platform/types.h"

constexpr int32_t kRocCurveAnalysisReportId = 1700;
// youdenPointIndex when no point has a Youden index above 0.
constexpr int32_t kNoRocPoint = 2147483647;
constexpr int32_t kRocPositiveVector = 1;
constexpr int32_t kRocNegativeVector = 2;

// prevalenceSource values.
constexpr int32_t kPrevalenceFromSample = 2;
constexpr int32_t kPrevalenceGiven = 3;

struct RocAnalysisParameters {
    double area;               // 0.5 or more: the core turns the curve below that
    double areaStandardError;  // by areaMethod
    double youdenIndex;
    double areaPValue;         // two-sided, area = 0.5
    double lowestValue;
    double highestValue;
    double prevalence;         // fraction
    double prevalencePercent;  // as given; kMissingReal when none
    double youdenCriterion;    // kMissingReal without a Youden point
    double youdenSensitivity, youdenSpecificity;  // percent; kMissingReal without a Youden point
    double costFalsePositive, costFalseNegative, costTruePositive, costTrueNegative;
    double costSlope;          // kMissingReal when no cost criterion is formed
    double costCriterion;
    double bootAreaMedian, bootAreaLower, bootAreaUpper;
    double bootYoudenMedian, bootYoudenLower, bootYoudenUpper;
    double bootCriterionMedian, bootCriterionLower, bootCriterionUpper;
    double bootCostCriterionMedian, bootCostCriterionLower, bootCostCriterionUpper;
    double costSensitivity, costSpecificity;  // percent
    // Rows 0-4 at the fixed sensitivities, 5-9 at the fixed specificities.
    CriterionTableRow fixedLevelRows[kCriterionTableRows];
    double fixedLevelMedian[kCriterionTableRows];
    double fixedLevelLower[kCriterionTableRows];
    double fixedLevelUpper[kCriterionTableRows];
    ValueCodingTable classificationCoding;
    WCHAR directionText[4];    // ">" or "<="
    int32_t prevalenceSource;  // kPrevalenceFromSample, kPrevalenceGiven, else unknown
    int32_t areaMethod;        // 1 DeLong, 0 Hanley-McNeil
    int32_t areaCiMethod;      // 0 exact binomial, 1 area +- 1.96 SE
    int32_t prevalenceDecimals;  // -1 automatic
    int32_t positiveCount, negativeCount;
    int32_t pointCount;
    int32_t youdenPointIndex;  // 1-based; kNoRocPoint for none
    int32_t plotLeft, plotRight, plotBottom, plotTop;
    int32_t curveLineWidth;
    int32_t reportWidth;
    int32_t bootstrapReplications;
    int32_t bootstrapSeed;
    // The curve kept for the graph: elements 1..pointCount (0 unused); null
    // when the graph is off or memory ran out.
    WorkPair* curvePoints;
    HWND popupWindow;
    WCHAR variableName[kNameCapacity];
    WCHAR filterText[kNameCapacity];
    WCHAR classificationName[kNameCapacity];
    bool enoughData;
    bool prevalenceKnown;
    bool youdenPopupPending;
    bool showGraph;
    bool graphConfidenceBands;
    bool criterionList;
    bool listSensSpecCi, listLikelihoodRatioCi, listPredictiveValueCi;
    bool listAllCriterionValues;
    bool markPoints;
    bool listSensSpec, listLikelihoodRatios, listPredictiveValues;
    bool bootstrapYouden;
    bool showSummaryTable;
    bool optimalCostCriterion;
    // The stored block keeps these two flags inverted (1 when the list or
    // its intervals are off): the forms its option table reads and writes.
    uint8_t sensSpecCiOffStored;
    uint8_t criterionListOffStored;
};

// The replications a stored block or a script line asks for, as a run may
// take them: 0 gives the default 1000, any other count outside the range
// the dialog accepts (100..1,048,576) the nearer bound, so that a damaged
// document cannot start a bootstrap that never ends.
int32_t UsableRocReplications(int32_t stored);

// Fills work vectors 1 and 2 and the two counts; false only when the user
// stopped the reading.
bool ReadRocCurveAnalysisData(RocAnalysisParameters& p);
// The whole computation after the record's inputs are set; false when there
// is nothing to report: a no-data or limit page was written, or the run was
// stopped or ran out of memory.
bool ComputeRocCurveAnalysis(RocAnalysisParameters& p);
// The prevalence of the record's source, its decimals and whether it is
// known, from the two counts.
void SetRocPrevalence(RocAnalysisParameters& p);
// The iso-cost slope ((1 - P) / P) (C_FP - C_TN) / (C_FN - C_TP), or
// kMissingReal with the cost criterion switched off when it is not
// positive or cannot be formed (or the prevalence is unknown).
void SetRocCostSlope(RocAnalysisParameters& p);
