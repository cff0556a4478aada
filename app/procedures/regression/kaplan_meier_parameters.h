// The record of one Kaplan-Meier run: the names and options it was given,
// the groups of the factor, the product-limit table at every distinct time,
// and the comparison of the curves. The computation fills it
// (kaplan_meier_tables, kaplan_meier_comparison); the report and the graph
// only read it. One record per run, zeroed by whoever makes it and released
// with FreeKaplanMeierSurvivalRecords.
//
// Index g of the per-group arrays: 0 = all cases, 1..6 = the groups of the
// factor (1 alone without one). The largest double marks a value that is
// missing or was not computed.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/formula/formula_evaluation.h"
#include "platform/types.h"

struct MatrixValue;

constexpr int32_t kKaplanMeierMaximumGroups = 6;
constexpr int32_t kKaplanMeierGroupSlots = 8;

struct KaplanMeierGroup {
    // The factor value; the largest double for a text value.
    double value;
    double median;
    double medianLower;
    double medianUpper;
    double mean;
    double meanStandardError;
    // A number with up to 6 decimals and no trailing zeros, or the text.
    WCHAR valueText[kNameCapacity];
    // The value label of the factor value, else the value text.
    WCHAR label[kNameCapacity];
    // The label's place in the factor variable's label list;
    // kNoValueLabelPosition without one.
    int32_t labelPosition;
    uint8_t used;
    uint8_t isText;
};

// One distinct time. Survival and its standard error are those just after
// the time, written only while the group still has cases at risk.
struct KaplanMeierTimeRow {
    double time;
    int32_t events[kKaplanMeierGroupSlots];
    int32_t censored[kKaplanMeierGroupSlots];
    double survival[kKaplanMeierGroupSlots];
    double standardError[kKaplanMeierGroupSlots];
};

// The matrices of the logrank quadratic form U'V^-1 U.
enum KaplanMeierMatrix : int32_t {
    kKmScore = 0,
    kKmCovariance = 1,
    kKmScoreTransposed = 2,
    kKmCovarianceInverse = 3,
    kKmProduct = 4,
    kKmQuadraticForm = 5,
    kKmMatrixCount = 6,
};

struct KaplanMeierParameters {
    // Per group: the largest time at which it had an event or a censored
    // case (element 0 stays 0).
    double lastObservationTime[kKaplanMeierGroupSlots];
    int32_t caseCount[kKaplanMeierGroupSlots];
    double observedEvents[kKaplanMeierGroupSlots];
    double expectedEvents[kKaplanMeierGroupSlots];
    // The largest time read per group, element 0 over all cases.
    double maximumTime[kKaplanMeierGroupSlots];
    double logrankChiSquared;
    double trendChiSquared;
    double minimumTime;
    // The graph's Y range in percent.
    double lowestPercent;
    double highestPercent;
    double xMaximum;
    // The last hazard ratio HazardRatioCell gave, with its 95% limits.
    double hazardRatio;
    double hazardRatioLower;
    double hazardRatioUpper;
    // The variance of O - E of group 1 when there are two groups.
    double twoGroupVariance;
    MatrixValue* matrices[kKmMatrixCount];
    // The event-time table, (groupCount + 1) x (timeRowCount + 1), element
    // g * (timeRowCount + 1) + t: the number at risk and the events of group
    // g at row t, filled only at rows where groups 1..k have an event.
    double* atRisk;
    double* eventCounts;
    // Their totals over groups 1..k per row.
    double* totalAtRisk;
    double* totalEvents;
    // The covariance of the scores, (k - 1) x (k - 1) row by row; its
    // diagonal is the variance of each group.
    double* scoreCovariance;
    // Code 1 is the end point reached (an event); any other code censored.
    ValueCodingTable endpointCoding;
    WCHAR timeName[kNameCapacity];
    WCHAR endpointName[kNameCapacity];
    // Empty: one group.
    WCHAR factorName[kNameCapacity];
    WCHAR filterText[kNameCapacity];
    // Rows 1..timeRowCount; row 0 is all zero.
    KaplanMeierTimeRow* timeRows;
    int32_t groupCount;
    int32_t logrankDf;
    int32_t timeRowCount;
    // The report's page width, set by the report.
    int32_t reportWidth;
    KaplanMeierGroup groups[kKaplanMeierGroupSlots];
    uint8_t tooManyGroups;
    uint8_t twoGroupVarianceValid;
    uint8_t trendTest;
    uint8_t trendComputable;
    uint8_t showConfidenceBand;
    uint8_t plotHundredMinusSurvival;
    uint8_t markCensored;
    uint8_t numberAtRiskTable;
};

// Element (g, t) of one of the event-time arrays.
inline double& KaplanMeierCell(double* array, const KaplanMeierParameters& p, int32_t g, int32_t t)
{
    return array[static_cast<int64_t>(g) * (p.timeRowCount + 1) + t];
}
