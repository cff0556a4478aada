// The Youden plot: two measurements of each case against each other, the
// first (X) across and the second (Y) up, about the centre of the two
// medians. Around the centre either coverage circles of 90, 95 or 99 % for a
// random error of equal size in both measurements (of radius k sigma, with
// sigma = 0.886 times the mean absolute deviation of the differences x - y
// and k = 2.146, 2.448, 3.035, the square roots of the chi-squared
// quantiles with 2 degrees of freedom to three decimals), in the data's
// units or on standardised values, or rectangles of 1, 2 or 3 SD; a
// reference line where points without random error lie; the two median
// lines. Points carry the markers of up to 24 groups. Values beyond 3
// interquartile ranges from the quartiles can be kept out of the medians,
// means, SDs and sigma; the axes still reach them.
//
// The record begins with the part graph printing reads (graph_print.h):
// one printed page per point, the current one drawn large with its case
// label in the title.
//
// Work vectors 1 (X) and 2 (Y), 3 (a sorted copy, then standardised X),
// 4 (standardised Y), 5 (the kept run of a sorted copy).
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "app/graphs/graph_print.h"
#include "app/graphs/graph_window.h"
#include "platform/types.h"

struct GraphProcedureSpec;
struct ProcedureSpec;

constexpr uint32_t kYoudenPlotType = 690;
constexpr int32_t kYoudenPlotDialogKind = 28;
constexpr int32_t kYoudenPlotReportId = 260;
constexpr int32_t kYoudenPlotHelpId = 564;
constexpr int32_t kYoudenMaximumGroups = 24;
// The radius factors of the 90, 95 and 99 % coverage circles.
constexpr double kYoudenCoverageFactors[3] = {2.146, 2.448, 3.035};
// sigma per mean absolute deviation of the differences.
constexpr double kYoudenMadFactor = 0.886;

enum YoudenFigureMode : int32_t {
    kYoudenNoFigures = 0,
    kYoudenCircles = 1,             // in the data's units
    kYoudenStandardisedCircles = 2, // on standardised values
    kYoudenSdRectangles = 3,
};

// Offsets of the 44,744-byte block (zero elsewhere; the graph record at
// 33,112).
namespace YoudenPlotBlock {
constexpr uint32_t VariableX = 0; // 528 bytes each, UTF-16, zero-padded
constexpr uint32_t VariableY = 528;
constexpr uint32_t Filter = 1056;
constexpr uint32_t Grouping = 1584;
constexpr uint32_t Mode = 33048;     // i32
constexpr uint32_t Coverage = 33052; // low 16 bits
constexpr uint32_t SdSet = 33056;    // low 16 bits
constexpr uint32_t ExcludeOutliers = 33092; // u8 each
constexpr uint32_t ReferenceLine = 33093;
} // namespace YoudenPlotBlock

struct YoudenPlotPoint {
    double x;
    double y;
};

// The summary of one variable; the fences are the extremes when outliers
// are kept.
struct YoudenSampleStatistics {
    double median;
    double minimum; // of all values
    double maximum;
    double mean;
    double sd;
    double lowerFence;
    double upperFence;
};

struct YoudenPlotParams {
    // What printing reads: the number of points, the highlighted point
    // (0: none) and the rows of points 1..n from element 0.
    YoudenPlotRecord print;
    double xMinimum; // the axis data range, widened by the figures
    double yMinimum;
    double xMaximum;
    double yMaximum;
    YoudenSampleStatistics x;
    YoudenSampleStatistics y;
    double sigma;
    int32_t n;
    int32_t popupRow; // -1 at first, 0 after a click on no point
    int32_t selected; // rows that passed the filter
    HWND popup;
    uint64_t dataStamp;
    int32_t* rows;           // 1..n
    YoudenPlotPoint* points; // 1..n, in reading order
    WCHAR variableX[kNameCapacity];
    WCHAR variableY[kNameCapacity];
    WCHAR filter[kNameCapacity];
    WCHAR grouping[kNameCapacity];
    int32_t groupCount;
    NameString* groupNames; // 0..groupCount: the variable's label, then the groups
    uint8_t* groupBytes;    // 1..n: the group (1..groupCount) of each point
    int32_t mode;
    int32_t coverage; // bits 90, 95, 99 %
    int32_t sdSet;    // bits 1, 2, 3 SD
    uint8_t sameScale;
    uint8_t excludeOutliers;
    uint8_t referenceLine;
    uint8_t grouped;
    // The mode the dialog showed before same-scale off turned circles into
    // standardised ones (the remembered mode).
    int32_t chosenMode;
};

extern const ProcedureSpec kYoudenPlotSpec;
extern const GraphProcedureSpec kYoudenPlotGraph;

void RunYoudenPlot(bool fromScript);
void RunYoudenPlotEntry(bool fromScript, int32_t variant);
HWND RerunYoudenPlot(SavedAnalysis*& item, bool withDialog);
void RegisterYoudenPlot();

bool AskYoudenPlotVariables(YoudenPlotParams& params);
// Reads the points and computes what the graph shows; false when nothing
// is to be shown (a page of its own, memory ran out or a stop).
bool ComputeYoudenPlot(YoudenPlotParams& params);
// The summary of work vector v over 1..n (vector 3 gets its sorted copy,
// vector 5 the kept run); false without the vectors.
bool ComputeYoudenSampleStatistics(int32_t v, int32_t n, bool excludeOutliers, YoudenSampleStatistics& s);
bool IsYoudenPointInsideFences(const YoudenPlotParams& params, double x, double y);
void ExtendRangeAroundCentre(double centre, double halfWidth, double& low, double& high);
// Widens X (or, when X needs nothing, Y) by sixteenths of its first width
// until the Y width is at most 0.9 times the X width (the X width at most
// 1.1 times the Y width); a lower bound that would reach 0 or below stays.
// The passes are counted, not run one by one.
void BalanceYoudenAxisRanges(double& xLow, double& xHigh, double& yLow, double& yHigh);
HWND CreateYoudenPlotWindow(YoudenPlotParams*& params, GraphRecord*& graph);
void CreateYoudenPlotItem(const YoudenPlotParams& params, SavedAnalysis*& item);
void StoreYoudenPlotSettings(WideSpan name, uint8_t* block, const YoudenPlotParams& params);
void FreeYoudenPlotRecords(void* params);

// The window's callbacks.
void SetYoudenPlotAxes(void* params, GraphRecord* graph);
void DrawYoudenPlot(DrawContext* context, void* params, GraphRecord* graph, GraphViewState* view);
bool ShowYoudenPlotPopup(HWND window, void* params, GraphRecord* graph, GraphViewState* view, int32_t x, int32_t y);
HWND WriteYoudenPlotGraphInfo(HWND window, void* params);

// The device point of (x, y) in a plot rectangle whose axes start at
// xStart and yStart.
POINT YoudenPlotDevicePoint(const RECT& plot, double xStart, double yStart, double xScale, double yScale, double x,
                            double y);
