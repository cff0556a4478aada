// Deming regression of two methods X and Y measured on the same cases when
// both carry measurement error. The error variance of each method comes
// from a replicate measurement (sum d^2 / 2n over the differences of the
// two measurements, the method's value then being their mean) or from an
// entered coefficient of variation ((mean x CV / 100)^2). With delta the
// ratio of the error variances (Y over X) the slope is the root of
// Sxy b^2 + (delta Sxx - Syy) b - delta Sxy = 0 that has the sign of Sxy;
// the intercept is mean Y - b mean X. The standard errors of both come from
// the jackknife (pseudo-values n b - (n - 1) b_i), the 95% limits from t
// with n - 1 degrees of freedom; the residual SD is that of the
// perpendicular residuals (y - a - b x) / sqrt(1 + b^2) on n - 2; Pearson's
// r of the analysed values with its interval.
//
// The leave-one-out fits are downdated from the full sums in constant time
// each; a pair whose downdated sums keep fewer than six digits has its
// sums recomputed directly, so the results equal a recompute from scratch.
//
// Work vectors: 1 and 2 the first measurements of X and Y, 3 and 4 their
// replicates (3 then the residuals), 5 and 6 the analysed values of X and
// Y (the means of the replicates where given), 7 and 8 the pseudo-values of
// the slope and of the intercept.
//
// A run makes three saved items of type 495 with one id and one block: the
// report (kind 0), the scatter diagram (kind 1) and the residual plot (kind
// 2), each graph item kept only when its window took it. The graphs are
// deming_graphs.h.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "app/graphs/graph_window.h"
#include "platform/types.h"

struct ProcedureSpec;

constexpr uint32_t kDemingType = 495;
constexpr int32_t kDemingDialogKind = 32;
constexpr int32_t kDemingReportId = 270;
constexpr int32_t kDemingHelpId = 576;
constexpr int32_t kDemingScatterGraphType = 270;
constexpr int32_t kDemingResidualGraphType = 280;
constexpr int32_t kDemingReportWidth = 400;
// More groups than this stop a run that wants a graph with a page.
constexpr int32_t kDemingMaximumGroups = 24;
// The fewest complete pairs for any result, and for estimates.
constexpr int32_t kDemingFewestPairs = 3;
constexpr int32_t kDemingFewestForEstimates = 6;

constexpr int32_t kDemingScatterKind = 1;
constexpr int32_t kDemingResidualKind = 2;

// Offsets of the 56,376-byte block (zero elsewhere).
namespace DemingBlock {
constexpr uint32_t MethodX = 0; // 528 bytes each, UTF-16, zero-padded
constexpr uint32_t MethodY = 528;
constexpr uint32_t ReplicateX = 1056;
constexpr uint32_t ReplicateY = 1584;
constexpr uint32_t Filter = 2112;
constexpr uint32_t Grouping = 2640;
constexpr uint32_t CvY = 32976; // f64 each; the missing value when not entered
constexpr uint32_t CvX = 32984;
constexpr uint32_t ScatterWanted = 33092; // u8 each
constexpr uint32_t ResidualWanted = 33093;
constexpr uint32_t LogX = 33094;
constexpr uint32_t LogY = 33095;
constexpr uint32_t ScatterGraph = 33112;
constexpr uint32_t ResidualGraph = 44744;
} // namespace DemingBlock

struct DemingPoint {
    double x;
    double y;
};

struct DemingParams {
    double xMin, yMin, xMax, yMax; // the plotted ranges (the residual plot: X and the residuals)
    double xMinData, yMinData, xMaxData, yMaxData; // the data ranges (the drawn line's X range)
    double intercept, slope;
    double seIntercept, seSlope; // the missing value when a leave-one-out fit has none
    double interceptLow, interceptHigh, slopeLow, slopeHigh;
    double meanX, meanY; // the missing value until computed
    double cvX, cvY;     // percent: entered, or from the replicates
    double errorVarianceX, errorVarianceY;
    double varianceRatio; // X over Y
    double residualSd;
    double r, rLow, rHigh;
    HWND popup;
    uint64_t dataStamp; // the tick count when the data were read
    int32_t pointedRow; // -1 at first, 0 after a click on no point
    int32_t* pointRows; // 1..n: the worksheet row of each pair
    DemingPoint* points; // 1..n
    int32_t graphKind;   // 1 scatter diagram, 2 residual plot
    int32_t n;
    int32_t nSelected; // rows that met the filter
    int32_t reportWidth;
    uint8_t logX, logY;
    uint8_t scatterWanted, residualWanted;
    WCHAR methodX[kNameCapacity];
    WCHAR replicateX[kNameCapacity];
    WCHAR methodY[kNameCapacity];
    WCHAR replicateY[kNameCapacity];
    WCHAR filter[kNameCapacity];
    WCHAR grouping[kNameCapacity];
    int32_t groupCount;
    NameString* groupNames; // 0..groupCount: the grouping variable's label, then the groups
    uint8_t* pointGroups;   // 1..n: the group (1..groupCount) of each pair
    uint8_t groupingActive;
    uint8_t enoughCases;
    uint8_t xReplicates, yReplicates;
    uint8_t computed;
};

extern const ProcedureSpec kDemingSpec;

// The menu command's entry (the procedure has no script keyword).
void RunDemingRegression();
void RunDemingRegressionEntry(bool fromScript, int32_t variant);
HWND RerunDemingRegression(SavedAnalysis*& item, bool editFirst);
void RegisterDemingRegression();

bool AskDemingVariables(DemingParams& params);
// Reads, estimates and prepares the graph data (the residual record, when
// given, becomes the residual plot's copy). False when nothing is to be
// shown: a page of its own was written, memory ran out or the user stopped.
bool ComputeDemingRegression(DemingParams& params, DemingParams* residual, bool scatterWanted,
                             bool residualWanted);
void WriteDemingReport(DemingParams& params);
void WriteDemingCoefficientRow(uint32_t labelId, double value, double se, double low, double high);
// The report item (a new id) and the two graph items, copies of it with
// kinds 1 and 2; an item that cannot be had is none.
void NewDemingSavedItems(const DemingParams& params, SavedAnalysis*& report, SavedAnalysis*& scatter,
                         SavedAnalysis*& residual);
void StoreDemingSettings(WideSpan name, uint8_t* block, const DemingParams& params);
// The record's arrays and the record: the free callback of both windows.
void FreeDemingRecords(void* params);
// Releases the arrays a record holds (not the record).
void ReleaseDemingArrays(DemingParams& params);

// The jackknife of the fit in the record's work vectors 5 and 6 (and 3
// and 4 for the replicates' differences): the downdated form (direct
// false) or every leave-one-out fit recomputed from scratch. False on a
// stop; a leave-one-out fit without a slope leaves the SEs and limits
// missing.
bool ComputeDemingJackknife(DemingParams& params, bool direct);
// Tests and benchmarks: the computation's jackknife recomputes every
// leave-one-out fit from scratch while set.
void UseDirectDemingJackknife(bool direct);

// The window of the last run's report, and of its graphs (none when none).
HWND LastDemingReportWindow();
HWND LastDemingScatterWindow();
HWND LastDemingResidualWindow();
