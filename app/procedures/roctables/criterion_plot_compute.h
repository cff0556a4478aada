// The plot versus criterion values, its data and computation: the values
// of a diagnostic variable in the two groups of a classification (code 1
// positive, any other accepted code negative), optionally as base-10
// logarithms; one ROC point per distinct value; the direction of the test
// by the sign of the best Youden index; and, for the chosen plot kind, the
// range of the plotted quantity and its optimum for every prevalence.
//
// Prevalences: the record's slots 1..4 are what the user gave (sorted
// ascending, empty slots last) and are what a saved analysis keeps. The
// computation works on a separate working list: those slots, plus the
// sample prevalence when it is asked for and no slot is almost equal to
// it, sorted ascending. Curves, legend, optima and the information page
// use the working list.
//
// Work vectors: 1 the positive values, 2 the negative values (1-based).
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/formula/formula_evaluation.h"
#include "app/statsupport/work_vectors.h"
#include "platform/types.h"

// The procedure's graph type, which its report pages carry as their code.
constexpr int32_t kCriterionPlotGraphType = 158;
constexpr int32_t kCriterionPlotPositiveVector = 1;
constexpr int32_t kCriterionPlotNegativeVector = 2;
// optimalPointIndex without a Youden point.
constexpr int32_t kNoCriterionPlotPoint = 2147483647;
// The most points one plot may have.
constexpr int32_t kCriterionPlotPointLimit = 1048575;
constexpr int32_t kCriterionPlotUserSlots = 4;
constexpr int32_t kCriterionPlotSlots = 5;

// The plotted quantity; any other kind is computed and drawn as kind 0.
enum CriterionPlotKind : int32_t {
    kSensitivitySpecificityPlot = 0,
    kCostPlot = 1,
    kLikelihoodRatioPlot = 2,
    kAccuracyPlot = 3,
    kPositivePredictivePlot = 4,
    kNegativePredictivePlot = 5,
    kYoudenIndexPlot = 6,
};

// Confidence display of kinds 0 and 2.
constexpr int32_t kNoLimits = 0, kErrorBars = 1, kConfidenceBands = 2;

struct CriterionPlotParams {
    double overallMinimum;
    double overallMaximum;
    double valueMinimum;  // of the plotted quantity; base-10 logarithms for kind 2
    double valueMaximum;
    double optimalCriterion;
    double falsePositiveCost;
    double falseNegativeCost;
    double truePositiveCost;
    double trueNegativeCost;
    double samplePrevalence;  // percent, 2 decimals; 0 when not asked for
    ValueCodingTable classificationCoding;
    WCHAR directionText[4];  // ">" or "<="
    int32_t positiveCount;
    int32_t negativeCount;
    int32_t pointCount;
    int32_t plotKind;
    uint8_t relativeCosts;
    uint8_t includeSamplePrevalence;
    uint8_t logTransform;
    uint8_t computed;
    int32_t optimalPointIndex;
    int32_t confidenceDisplay;
    // Points 1..pointCount (element 0 unused): true positives, true
    // negatives and the criterion; point 1 has kBelowAllCriterion.
    WorkPair* points;
    WCHAR variableName[kNameCapacity];
    WCHAR filterText[kNameCapacity];
    WCHAR classificationName[kNameCapacity];
    // The user's prevalences in percent (slots 0..3; kMissingReal or 0
    // empty); slot 4 unused.
    double prevalences[kCriterionPlotSlots];
    // The working list: workingCount set slots, ascending.
    double workingPrevalences[kCriterionPlotSlots];
    int32_t workingCount;
    // Optimum per working slot (kind 6: slot 0), kBelowAllCriterion unset.
    double bestValues[kCriterionPlotSlots];
    double bestCriteria[kCriterionPlotSlots];
};

// True for a prevalence slot that holds a value (neither kMissingReal nor
// 0 or below).
bool IsSetPrevalence(double prevalence);
// Kinds 1, 3, 4 and 5 draw one curve per prevalence.
bool UsesPrevalences(int32_t plotKind);
// The kind as drawn: other values count as kind 0.
int32_t EffectiveCriterionPlotKind(int32_t plotKind);
// The user's slots: empty ones (0 or below) as kMissingReal, sorted
// ascending so that empty slots come last.
void NormalizeCriterionPlotPrevalences(CriterionPlotParams& p);

// The fractions of point k.
double PointSensitivity(const CriterionPlotParams& p, int32_t k);
double PointSpecificity(const CriterionPlotParams& p, int32_t k);
// The quantity of kinds 1, 3, 4 and 5 at point k for prevalence (percent);
// false where a predictive value's denominator is not positive.
bool PrevalenceCurveValue(const CriterionPlotParams& p, int32_t kind, double prevalence, int32_t k, double& value);
// LR+ (series 0) or LR- (series 1) at point k with its standard error of
// the log ratio; false where the ratio is undefined; the error is
// kMissingReal where one of its counts is 0.
bool LikelihoodRatioAt(const CriterionPlotParams& p, int32_t series, int32_t k, double& ratio,
                       double& standardError);

// Frees the point array (the record's release step).
void FreeCriterionValuesPlotArrays(CriterionPlotParams& p);
// Reads the accepted rows into work vectors 1 and 2 and sets the counts;
// false when the log transformation met a value of 0 or below (the
// invalid-row page was written) or the user stopped.
bool ReadCriterionValuesPlotData(CriterionPlotParams& p);
// The whole step: true when the graph can be drawn. On false a page may
// have been written (too few cases, an invalid row, too many values).
bool ComputeCriterionValuesPlot(CriterionPlotParams& p);
// Widens the value range of the record being computed to include value.
void WidenCriterionPlotRange(double value);

// Test seam: lowers the point limit (0 puts kCriterionPlotPointLimit back).
void SetCriterionPlotPointLimitForTesting(int32_t limit);
