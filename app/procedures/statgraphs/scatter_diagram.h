// The scatter diagram: one marker for every worksheet row that passes the
// filter and gives a number for both X and Y, optionally split by a
// subgroup variable into at most 24 subgroups, on linear or logarithmic
// axes (the values then base-10 logarithms before anything else), with an
// optional line of equality on one scale for both axes and one curve per
// group: a moving average, a LOESS smooth, the reduced major axis line or
// the isotonic regression. For all points and for each subgroup it keeps
// n, the means and standard deviations of X and Y and Pearson's r with its
// 95% Fisher-z interval and P, which feed the info box, the info page and
// the reduced major axis lines.
//
// Work vectors: 1 (X) and 2 (Y) while reading, 3 and 4 for the statistics
// of a group; the paint copies a group into 29 (x) and 28 (y) for its
// curve (the LOESS leaves the fitted values in 28).
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "app/graphs/fit_lines.h"
#include "app/graphs/graph_window.h"
#include "app/graphs/shared_routines.h"
#include "platform/types.h"

struct GraphProcedureSpec;
struct ProcedureSpec;
struct ReportLinkContext;

constexpr uint32_t kScatterDiagramType = 200;
constexpr int32_t kScatterDiagramDialogKind = 3;
constexpr int32_t kScatterDiagramGraphType = 50;
constexpr int32_t kScatterDiagramHelpId = 35;
constexpr int32_t kScatterDiagramReportId = 50;
constexpr int32_t kScatterMaximumSubgroups = 24;

// Offsets of the 44,744-byte block (zero elsewhere; the graph record at
// 33,112).
namespace ScatterDiagramBlock {
constexpr uint32_t VariableX = 0; // 528 bytes each, UTF-16, zero-padded
constexpr uint32_t VariableY = 528;
constexpr uint32_t Filter = 1056;
constexpr uint32_t Subgroup = 1584;
constexpr uint32_t LineKind = 33048; // u32 each
constexpr uint32_t Window = 33052;
constexpr uint32_t Span = 33056;
constexpr uint32_t LogX = 33092; // u8 each
constexpr uint32_t LogY = 33093;
constexpr uint32_t LineOfEquality = 33094;
constexpr uint32_t DrawLines = 33095;
} // namespace ScatterDiagramBlock

enum LineKind : int32_t {
    kMovingAverageLine = 1,
    kLoessLine = 2,
    kReducedMajorAxisLine = 3,
    kIsotonicLine = 4,
};

// The statistics of one group (index 0: all points).
struct ScatterGroupStatistics {
    IsotonicCache isotonic; // none until the paint computes it
    double meanX;
    double meanY;
    double sdX;
    double sdY;
    double r;    // 0 when there is none
    double low;  // kMissingReal when missing
    double high;
    double p;
    int32_t n;
    int32_t df;    // n - 2, set for n >= 3
    uint8_t valid; // r, the interval and P are meaningful
};

using ScatterPoint = LegendPoint;

struct ScatterDiagramRecord {
    double xMinimum; // after the logarithms, made usable by FixAxisRange
    double yMinimum;
    double xMaximum;
    double yMaximum;
    int32_t n;
    int32_t popupRow; // -1 after allocation, 0 for none
    int32_t rowsAccepted;
    HWND popup;
    uint64_t dataStamp; // GetTickCount64 when the data were read
    int32_t* rows;           // 0..n: the worksheet row of each point
    ScatterPoint* points;    // 0..n, sorted by x ascending (0 unused)
    WCHAR variableX[kNameCapacity];
    WCHAR variableY[kNameCapacity];
    WCHAR filter[kNameCapacity];
    WCHAR subgroup[kNameCapacity];
    int32_t lineKind;
    int32_t window; // moving-average points
    int32_t span;   // LOESS span in per cent
    int32_t groupCount;
    NameString* groupNames;          // 0..count: 0 the label of the variable
    uint8_t* groupOfPoint;           // 0..n: 1..count
    ScatterGroupStatistics* groups;  // 0..count
    uint8_t subgroups;
    uint8_t logX;
    uint8_t logY;
    uint8_t lineOfEquality;
    uint8_t drawLines;
};

extern const ProcedureSpec kScatterDiagramSpec;
extern const GraphProcedureSpec kScatterDiagramGraph;

// The entry: menu and script line with no context, a report link with its.
void RunScatterDiagram(bool fromScript, const ReportLinkContext* context);
HWND RerunScatterDiagram(SavedAnalysis*& item, bool withDialog);
void RegisterScatterDiagram();
// The registry's forms of the entry.
void RunScatterDiagramEntry(bool fromScript, int32_t variant);
void RunScatterDiagramFromLink(ReportLinkContext& context);

bool AskScatterDiagramVariables(ScatterDiagramRecord& record);
// Reads, sorts, transforms and computes; false when nothing is to be shown
// (a page of its own was written, memory ran out or the user stopped).
bool ComputeScatterDiagram(ScatterDiagramRecord& record);
// The window over a computed record (the defaults, the item, the window).
HWND CreateScatterDiagramWindow(ScatterDiagramRecord*& record, GraphRecord*& graph);
void MakeScatterDiagramItem(const ScatterDiagramRecord& record, SavedAnalysis*& item);
void StoreScatterDiagramSettings(WideSpan name, uint8_t* block, const ScatterDiagramRecord& record);
void FreeScatterDiagramRecords(void* record);

// The window's callbacks.
void ApplyScatterDiagramDefaults(void* record, GraphRecord* graph);
void DrawScatterDiagram(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view);
HWND WriteScatterDiagramGraphInfo(HWND window, void* record);
bool ShowScatterDiagramPopup(HWND window, void* record, GraphRecord* graph, GraphViewState* view, int32_t x,
                             int32_t y);

// The info-box text of the statistics of all points: "r = " r with two
// decimals, unless |r| is 1 "; " and P, a line break, "n = " n.
void FormatScatterInfoText(const ScatterGroupStatistics& all, WideSpan text);
// The device point of a data value pair on the axes of the graph.
POINT ScatterDevicePoint(const GraphRecord& graph, const RECT& plot, double xScale, double yScale, double x,
                         double y);
