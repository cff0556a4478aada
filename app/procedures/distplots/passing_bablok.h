// Passing-Bablok regression of two methods measured on the same cases: the
// line Y = a + b X by the shifted median of all pairwise slopes, 95 % limits
// of a and b by the rank formula of the method (or bootstrap percentiles),
// the cusum test of linearity, the residual SD, optionally Spearman's rank
// correlation and bootstrap limits of the predicted Y at up to four X. The
// run, its report and its stored block are passing_bablok_report.h, the
// scatter diagram and the residual plot passing_bablok_graphs.h.
//
// Slopes: a pair of identical points gives none; equal X gives +- the
// largest double; a slope of exactly -1 is left out; slopes below -1 are
// counted in N but not kept, so the shifted median (offset K, their count)
// lies at the unshifted position among the kept slopes. The kept slopes go
// to the value buffer (value_buffer.h), which holds them in single
// precision from 32,769 cases on.
//
// Work vectors: 1 X and 2 Y as read; 3 sorted copies, then y - b x, the
// cusum scores and finally the residuals; 4 and 5 y - b x at the slope
// limits, then the positions along the line, and 4 finally the predicted
// values; 9 the residuals; 10 and 11 one bootstrap resample; 12 and 13 the
// bootstrap intercepts and slopes; 14 to 17 the bootstrap predictions; 5
// and 6 copies of X and Y for Spearman.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "platform/types.h"

constexpr uint32_t kPassingBablokType = 500;
constexpr int32_t kPassingBablokDialogKind = 18;
constexpr int32_t kPassingBablokReportId = 1500;
constexpr int32_t kPassingBablokHelpId = 198;
constexpr int32_t kPassingBablokMaximumSubgroups = 24;
constexpr int32_t kPassingBablokPredictions = 4;
constexpr int32_t kPassingBablokDefaultReplications = 1000;
constexpr int32_t kPassingBablokDefaultSeed = 978;
// The graph kinds of a record.
constexpr int32_t kPassingBablokScatterKind = 1;
constexpr int32_t kPassingBablokResidualKind = 2;
// The highest count of kept slopes and of counted reverse slopes.
constexpr uint64_t kPassingBablokMostSlopes = 4294967294ull;

struct PassingBablokPoint {
    double x;
    double y;
};

// An X at which bootstrap limits of the predicted Y are wanted; x missing:
// the slot is not in use.
struct PassingBablokPrediction {
    double x;
    double lower;
    double upper;
};

// The working record of one run (the scatter diagram's), or the copy the
// residual plot owns. Missing numbers hold the largest double.
struct PassingBablokRecord {
    // The record's graph range (scatter: X and Y data; residuals: 1..n or
    // the X data, and the residual range), and the data as read.
    double xAxisMin, yAxisMin, xAxisMax, yAxisMax;
    double xDataMin, yDataMin, xDataMax, yDataMax;
    double spearmanRho, spearmanP, spearmanLow, spearmanHigh;
    double meanX, meanY, medianX, medianY, sdX, sdY, semX, semY;
    double intercept, slope;
    double interceptLow, interceptHigh;
    double slopeLow, slopeHigh;
    double residualSd;
    PassingBablokPrediction predictions[kPassingBablokPredictions];
    HWND popup;
    uint64_t dataStamp; // the tick count when the data were read
    int32_t pointedRow; // -1 at first, 0 after a click on no point
    // Elements 1..n (element 0 unused): each case's worksheet row and the
    // point of the record's graph.
    int32_t* caseRows;
    PassingBablokPoint* points;
    int32_t graphKind;
    int32_t n;
    double linearityP;
    int32_t reportWidth;
    int32_t subgroupCount;
    int32_t replications;
    int32_t seed;
    // 0..subgroupCount: the subgroup variable's label, then the values.
    NameString* subgroupNames;
    // 1..n: the subgroup (1..subgroupCount) of each case.
    uint8_t* caseSubgroups;
    WCHAR variableX[kNameCapacity];
    WCHAR variableY[kNameCapacity];
    WCHAR filter[kNameCapacity];
    WCHAR subgroupVariable[kNameCapacity];
    WCHAR valuesFile[kPathCapacity + 1];
    uint8_t logDisplay;
    uint8_t scatterWanted;
    uint8_t residualWanted;
    uint8_t hasSubgroups;
    uint8_t computed;
    uint8_t overflow;
    uint8_t fitOk;
    uint8_t notComputable;
    uint8_t residualsByRank;
    uint8_t perpendicular;
    uint8_t spearmanWanted;
    uint8_t bootstrapCoefficients;
    uint8_t bootstrapPredictions;
};

// What the estimator gives.
struct PassingBablokLine {
    double xMin, yMin, xMax, yMax;
    double medianX, medianY, meanX, meanY, sdX, sdY, semX, semY;
    double a, b, aLow, aHigh, bLow, bHigh;
    double residualSd;
    double linearityP;
    // Counts of the pair loop: N, the reverse N2 and C2, the kept slopes.
    uint64_t slopeCount, reverseCount, reverseAbove, storedCount;
    bool fitOk, overflow, notComputable;
};

// Reads the data and computes everything the report and the graphs need;
// residual (a zeroed record, or none) becomes the residual plot's record.
// False when the run ends without results (a short page may have been
// written, or the user stopped); true otherwise, also when the estimate
// cannot be computed (the flags tell).
bool ComputePassingBablokRegression(PassingBablokRecord& record, PassingBablokRecord* residual, bool scatterWanted,
                                    bool residualWanted);
// The estimator on elements 1..n of two work vectors. In bootstrap mode
// no medians of X and Y, no rank-formula limits, no cusum and no residuals
// (it stops after a). False only when the user stopped or a sort failed.
bool EstimatePassingBablokLine(bool bootstrapMode, int32_t xVector, int32_t yVector, int32_t n, bool perpendicular,
                               PassingBablokLine& line);
// Replaces the chosen limits by percentile limits of the replicates (the
// estimate of each resample of n cases drawn with replacement); a limit
// stays missing when no replicate was counted. False when the user
// stopped (nothing is then to be shown).
bool BootstrapPassingBablokLine(bool coefficients, bool predictions, int32_t replications, int32_t seed,
                                int32_t xVector, int32_t yVector, int32_t n, double& aLow, double& aHigh,
                                double& bLow, double& bHigh, PassingBablokPrediction* triplets);
// The record's arrays and the record itself (a graph window's free
// callback); null is accepted.
void FreePassingBablokRegressionRecords(void* record);
// The arrays only; the record stays.
void ReleasePassingBablokArrays(PassingBablokRecord& record);

// Tests: a hook asked before each bootstrap replicate (stage 1, with the
// replicate's number) and before Spearman's ranking (stage 2, 0); true
// acts as an Esc there. Null removes it.
using PassingBablokCancelHook = bool (*)(int32_t stage, int32_t index);
void SetPassingBablokCancelHook(PassingBablokCancelHook hook);
