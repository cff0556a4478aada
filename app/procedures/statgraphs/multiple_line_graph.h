// The multiple line graph: up to 24 numeric variables as lines over the
// sequence of cases. Every worksheet row that passes the filter and the
// missing-value rule is one position on the X axis (1, 2, ... n in row
// order); an optional category variable labels the positions under the X
// axis. Each variable is one series: a polyline through its values that
// joins the valid points on each side of a missing one, optional markers
// and an optional moving average, LOESS or isotonic curve under the
// window's smoothing slider. The Y axis may be logarithmic (the values are
// then base-10 logarithms from the reading on).
//
// Work vectors: 1..24 (one per series) while reading; the paint copies a
// series' valid points into 29 (x) and 28 (y) for its curve.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "app/graphs/fit_lines.h"
#include "app/graphs/graph_window.h"
#include "platform/types.h"

struct GraphProcedureSpec;
struct ProcedureSpec;

constexpr uint32_t kMultipleLineGraphType = 655;
constexpr int32_t kMultipleLineGraphDialogKind = 32;
constexpr int32_t kMultipleLineGraphGraphType = 1872;
constexpr int32_t kMultipleLineGraphHelpId = 630;
constexpr int32_t kMultipleLineGraphReportId = 1872;
constexpr int32_t kMultipleLineSeries = 24;
// Bit of the option word: markers on every valid point.
constexpr int32_t kMultipleLineMarkers = 64;

// Offsets of the 44,744-byte block (zero elsewhere; the graph record at
// 33,112).
namespace MultipleLineGraphBlock {
constexpr uint32_t Filter = 0; // 528 bytes each, UTF-16, zero-padded
constexpr uint32_t Category = 528;
constexpr uint32_t FirstVariable = 6336;
constexpr uint32_t VariableStride = 528;
constexpr uint32_t OptionWord = 33048; // u32 each
constexpr uint32_t Window = 33052;
constexpr uint32_t Method = 33056;
constexpr uint32_t Span = 33060;
constexpr uint32_t LogScale = 33092; // u8 each
constexpr uint32_t CompleteCases = 33093;
constexpr uint32_t Smoothing = 33095;
constexpr uint32_t LayoutMark = 33105; // always 1
} // namespace MultipleLineGraphBlock

enum MultipleLineSmoother : int32_t {
    kLineMovingAverage = 1,
    kLineLoess = 2,
    kLineIsotonic = 4,
};

// The label of one plotted case: length counts the characters plus one.
struct PointLabel {
    WCHAR* text;
    uint32_t length;
    PointLabel* next;
};

struct LineSeries {
    double* values;         // 1..n, kMissingReal for a missing value
    IsotonicCache isotonic; // none until the paint computes it
    FormulaCode code;
    uint16_t codeLength;
    uint8_t used;
};

struct MultipleLineGraphRecord {
    PointLabel* labels; // none without a category variable
    int32_t* rows;      // 1..n: the worksheet row of each case; none when it could not be had
    double yMinimum;    // after the logarithms
    double yMaximum;
    double xMinimum; // 1
    double xMaximum; // n, at least 2
    int32_t seriesCount;
    int32_t n;
    HWND popup;
    uint64_t dataStamp;
    int32_t longestLabel; // characters plus one
    int32_t popupRow;
    int32_t rowsScanned;
    int32_t optionWord;
    int32_t method;
    int32_t window;
    int32_t span;
    WCHAR category[kNameCapacity];
    LineSeries series[kMultipleLineSeries]; // series i + 1 at index i
    WCHAR variables[kMultipleLineSeries][kNameCapacity];
    WCHAR filter[kNameCapacity];
    uint8_t logScale;
    uint8_t completeCases;
    uint8_t smoothing;
};

extern const ProcedureSpec kMultipleLineGraphSpec;
extern const GraphProcedureSpec kMultipleLineGraphGraph;

void RunMultipleLineGraph(bool fromScript);
HWND RerunMultipleLineGraph(SavedAnalysis*& item, bool withDialog);
void RegisterMultipleLineGraph();
// The registry's form of the entry.
void RunMultipleLineGraphEntry(bool fromScript, int32_t variant);

bool AskMultipleLineGraphVariables(MultipleLineGraphRecord& record);
// 0 data read, 1 nothing to plot, 5 a value the logarithm cannot take
// (its page written), -1 stopped by the user.
int32_t ReadMultipleLineGraphData(MultipleLineGraphRecord& record);
// Reads and prepares the series; false when nothing is to be shown.
bool ComputeMultipleLineGraph(MultipleLineGraphRecord& record);
HWND CreateMultipleLineGraphWindow(MultipleLineGraphRecord*& record, GraphRecord*& graph);
void MakeMultipleLineGraphItem(const MultipleLineGraphRecord& record, SavedAnalysis*& item);
void StoreMultipleLineGraphSettings(WideSpan name, uint8_t* block, const MultipleLineGraphRecord& record);
void FreeMultipleLineGraphRecords(void* record);

// The window's callbacks.
void ApplyMultipleLineGraphDefaults(void* record, GraphRecord* graph);
void DrawMultipleLineGraph(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view);
void DrawMultipleLineGraphMarkers(DrawContext* context, const MultipleLineGraphRecord& record, int32_t series,
                                  const GraphRecord& graph);
bool ShowMultipleLineGraphPopup(HWND window, void* record, GraphRecord* graph, GraphViewState* view, int32_t x,
                                int32_t y);
HWND WriteMultipleLineGraphInfo(HWND window, void* record);

// The device point of case j (1..n) at the value on the graph's axes.
POINT MultipleLineDevicePoint(const GraphRecord& graph, const RECT& plot, double xScale, double yScale, int32_t j,
                              double value);
