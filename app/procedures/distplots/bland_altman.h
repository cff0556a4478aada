// The Bland-Altman plot of two methods A and B measured on the same cases:
// the differences A - B, the percentage differences 100 (A - B) / x or the
// ratios A / B against x, the mean of A and B, A, B, their geometric mean,
// or the rank of the mean, of A or of B. The mean difference (for ratios
// the mean of ln A - ln B, shown through exp) with its 95% interval and the
// P of no bias, the limits of agreement mean -/+ 1.96 SD with their 95%
// intervals, optionally the least-squares line of the plotted values on x
// with its confidence curves, the coefficient of repeatability, a maximum
// allowed difference and subgroups with their own markers.
//
// The interval of a limit is t(n - 1) SD sqrt(1.96^2 / (2 (n - 1)) + 1 / n)
// either side. The repeatability is 1.96 sqrt(sum (A - B)^2 / n), also for
// percentages; for ratios over ln A - ln B.
//
// Work vectors: 1 (A, then x) and 2 (B, then the plotted value); in the
// rank modes 6 (the ranked quantity, sorted) and 7 (its mid-ranks); 28 and
// 29 the regression's predicted values and residuals. The record keeps
// copies of everything the graph needs (bland_altman_graph.h).
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "app/graphs/graph_window.h"
#include "platform/types.h"

struct GraphProcedureSpec;
struct ProcedureSpec;

constexpr uint32_t kBlandAltmanPlotType = 480;
constexpr int32_t kBlandAltmanPlotDialogKind = 4;
constexpr int32_t kBlandAltmanPlotGraphType = 90;
constexpr int32_t kBlandAltmanPlotReportId = 90;
constexpr int32_t kBlandAltmanPlotHelpId = 42;
// More subgroups than this stop the run with a page.
constexpr int32_t kBlandAltmanMaximumSubgroups = 24;

enum BlandAltmanPlotKind : int32_t {
    kBlandAltmanPlotDifferences = 1,
    kBlandAltmanPlotPercentages = 2,
    kBlandAltmanPlotRatios = 3,
};

enum BlandAltmanPlotAxis : int32_t {
    kBlandAltmanAxisMean = 0,
    kBlandAltmanAxisOfA = 1,
    kBlandAltmanAxisOfB = 2,
    kBlandAltmanAxisGeometric = 3,
    kBlandAltmanAxisRankOfMean = 4,
    kBlandAltmanAxisRankOfA = 5,
    kBlandAltmanAxisRankOfB = 6,
};

// Offsets of the 44,744-byte block (zero elsewhere; the graph record at
// 33,112).
namespace BlandAltmanPlotBlock {
constexpr uint32_t VariableA = 0; // 528 bytes each, UTF-16, zero-padded
constexpr uint32_t VariableB = 528;
constexpr uint32_t Filter = 1056;
constexpr uint32_t Subgroup = 1584;
constexpr uint32_t MaximumDifference = 32976; // f64; 0 or the largest double: not set
constexpr uint32_t DifferenceKind = 33048;    // i32 each
constexpr uint32_t XAxisKind = 33052;
constexpr uint32_t LineOfEquality = 33092; // u8 each
constexpr uint32_t MeanInterval = 33093;
constexpr uint32_t RegressionLine = 33094;
constexpr uint32_t RegressionInterval = 33095;
constexpr uint32_t LimitIntervals = 33096;
} // namespace BlandAltmanPlotBlock

struct BlandAltmanPlotPoint {
    double x;
    double y;
};

// The least-squares line of the plotted values on x.
struct BlandAltmanRegression {
    double meanX;
    double meanY;
    double sxx; // sum of squared deviations of x
    double syy;
    double seSlope;
    double seIntercept;
    double rSquared;
    double slope;
    double intercept;
    double quadratic;
    double residualSd;
    double ssResidual;
    double ssRegression;
};

struct BlandAltmanParameters {
    double xMin; // the axis ranges as they are built, then fixed
    double yMin;
    double xMax; // with room on the right for the line labels
    double yMax;
    double meanDifference; // for ratios the mean of ln A - ln B
    double sdDifference;
    double repeatability;
    double xMaxData; // the largest x before the room was added
    double lowerLimit; // for ratios back through exp, as the four bounds
    double upperLimit;
    double lowerLimitLow;
    double lowerLimitHigh;
    double upperLimitLow;
    double upperLimitHigh;
    double maxAllowedDifference; // kMissingReal: not set
    BlandAltmanRegression regression;
    int32_t regressionDf;
    uint64_t dataStamp; // the tick count when the data were read
    HWND popup;
    int32_t xAxisKind;
    int32_t pointedRow;             // -1 at first, 0 after a click on no point
    int32_t* pointRows;             // 1..n: the worksheet row of each point
    BlandAltmanPlotPoint* points;   // 1..n
    int32_t n;
    int32_t differenceKind;
    int32_t nSelected; // rows that passed the filter
    WCHAR variableA[kNameCapacity];
    WCHAR variableB[kNameCapacity];
    WCHAR filter[kNameCapacity];
    WCHAR subgroupVariable[kNameCapacity];
    int32_t subgroupCount;
    NameString* subgroupNames; // 0..subgroupCount: the variable's label, then the values in sorted order
    uint8_t* pointSubgroups;   // 1..n: the subgroup (1..subgroupCount) of each point
    uint8_t hasSubgroups;
    uint8_t lineOfEquality;
    uint8_t meanInterval;
    uint8_t regressionLine;
    uint8_t regressionInterval;
    uint8_t limitIntervals;
    uint8_t regressionValid;
};

extern const ProcedureSpec kBlandAltmanPlotSpec;
extern const GraphProcedureSpec kBlandAltmanPlotGraph;

// The entry: the menu (false) or a script line (true).
void RunBlandAltmanPlot(bool fromScript);
// The registry's form of the entry.
void RunBlandAltmanPlotEntry(bool fromScript, int32_t variant);
HWND RerunBlandAltmanPlot(SavedAnalysis*& item, bool withDialog);
void RegisterBlandAltmanPlot();

bool AskBlandAltmanVariables(BlandAltmanParameters& params);
// Reads the pairs and computes everything the graph and its page show;
// false when nothing is to be shown (a page of its own was written, memory
// ran out or the user stopped).
bool ComputeBlandAltmanPlot(BlandAltmanParameters& params);
// The information page: the graph window's HTML callback.
HWND WriteBlandAltmanGraphInfo(HWND window, void* params);
void WriteBlandAltmanEstimateRow(uint32_t labelId, double value, double low, double high);
void WriteBlandAltmanCoefficientRow(uint32_t labelId, double value, double se, int32_t df, int32_t n);
void NewBlandAltmanSavedItem(const BlandAltmanParameters& params, SavedAnalysis*& item);
void StoreBlandAltmanSettings(WideSpan name, uint8_t* block, const BlandAltmanParameters& params);
