// The normal plot of one variable under an optional filter: each
// observation against the normal score of its rank, with the straight line
// where the points of a normal distribution of the sample's mean and
// standard deviation would lie. In the Q-Q variant the observations are
// standardised first and the line is the line of identity. A normality
// test chosen in the dialog is run on the data; its result goes to the
// information page and to the graph's info box. A click on a point shows
// the case it belongs to.
//
// The score of the i-th smallest of n values is the standard normal
// quantile of i / (n + 1). With a standard deviation of 0 no line is drawn
// and, in the Q-Q variant, every value stands at 0.
//
// Work vector 1 holds the values while they are read and sorted; the record
// keeps the points and their rows for the paint and the pop-up.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "app/graphs/graph_window.h"
#include "platform/types.h"

struct GraphProcedureSpec;
struct ProcedureSpec;

constexpr uint32_t kNormalPlotType = 100;
constexpr int32_t kNormalPlotGraphTypeCode = 30;
constexpr int32_t kNormalPlotHelpId = 53;
constexpr int32_t kNormalPlotReportId = 30;

// Offsets of the 44,744-byte block (zero elsewhere; the graph record at
// 33,112).
namespace NormalPlotBlock {
constexpr uint32_t Variable = 0; // 528 bytes each, UTF-16, zero-padded
constexpr uint32_t Filter = 528;
constexpr uint32_t QqPlot = 33048;        // i32
constexpr uint32_t NormalityTest = 33052; // i32, 0 none, 1..5
} // namespace NormalPlotBlock

struct NormalPlotPoint {
    double value; // the observation, or its standardised value (Q-Q)
    double score;
};

struct NormalPlotRecord {
    // The plotted values as found, and made usable for the value axis.
    double minimum;
    double maximum;
    double valueAxisMinimum;
    double valueAxisMaximum;
    double scoreAxisMinimum;
    double scoreAxisMaximum;
    double mean;
    double sd;     // divisor n - 1
    double testP;  // kMissingReal when no test result exists
    int32_t n;
    int32_t selected; // rows that passed the filter
    uint64_t dataStamp;
    HWND popup;
    int32_t popupRow; // -1 at first, 0 after a click on no point
    WCHAR variable[kNameCapacity];
    WCHAR filter[kNameCapacity];
    WCHAR testText1[kNameCapacity];
    WCHAR testText2[kNameCapacity];
    NormalPlotPoint* points; // 1..n in ascending order; none: no markers
    int32_t* rows;           // 0..n: the worksheet row of each point
    int32_t qq;
    int32_t normalityTest;
};

extern const ProcedureSpec kNormalPlotSpec;
extern const GraphProcedureSpec kNormalPlotGraph;

// The normal score of rank i among n.
double NormalScore(int32_t i, int32_t n);

// The entry: the menu (false) or a script line (true).
void RunNormalPlot(bool fromScript);
HWND RerunNormalPlot(SavedAnalysis*& item, bool withDialog);
void RegisterNormalPlot();
// The registry's form of the entry.
void RunNormalPlotEntry(bool fromScript, int32_t variant);

bool AskNormalPlotVariables(NormalPlotRecord& record);
// Reads, sorts, computes and tests; false when nothing is to be shown (a
// page of its own was written or the user stopped).
bool ComputeNormalPlot(NormalPlotRecord& record);
HWND CreateNormalPlotWindow(NormalPlotRecord*& record, GraphRecord*& graph);
void CreateNormalPlotItem(const NormalPlotRecord& record, SavedAnalysis*& item);
void StoreNormalPlotSettings(WideSpan name, uint8_t* block, const NormalPlotRecord& record);
void FreeNormalPlotRecords(void* record);

// The window's callbacks.
void SetNormalPlotAxes(void* record, GraphRecord* graph);
void DrawNormalPlot(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view);
bool ShowNormalPlotPopup(HWND window, void* record, GraphRecord* graph, GraphViewState* view, int32_t x, int32_t y);
HWND WriteNormalPlotGraphInfo(HWND window, void* record);

// The device point of (value, score) in a plot rectangle whose axes start
// at xStart and yStart with the given pixels per unit.
POINT NormalPlotDevicePoint(const RECT& plot, double xStart, double yStart, double xScale, double yScale,
                            const NormalPlotPoint& point);
