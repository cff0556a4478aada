// The forest plot: one row per worksheet row that passes the filter, with
// the case's label at the side, a horizontal line between its two limits
// and a marker at its estimate, on one value axis (optionally
// logarithmic: the three values then base-10 logarithms) with the
// no-effect line where the value is 0. Nothing checks the order of the
// estimate and its limits.
//
// Every case takes the plot's own element styles, or (common style off)
// case k the styles of data series k mod 100.
#pragma once

#include <climits>
#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "app/graphs/graph_window.h"
#include "platform/types.h"

struct GraphProcedureSpec;
struct ProcedureSpec;

constexpr uint32_t kForestPlotType = 695;
constexpr int32_t kForestPlotDialogKind = 41;
constexpr int32_t kForestPlotGraphCode = 1887;
constexpr int32_t kForestPlotHelpId = 783;
constexpr int32_t kForestPlotReportId = 1887;

// Offsets of the 44,744-byte block (zero elsewhere; the graph record at
// 33,112).
namespace ForestPlotBlock {
constexpr uint32_t Label = 0; // 528 bytes each, UTF-16, zero-padded
constexpr uint32_t Estimate = 528;
constexpr uint32_t Lower = 1056;
constexpr uint32_t Upper = 1584;
constexpr uint32_t Filter = 2112;
constexpr uint32_t LogScale = 33092; // u8 each
constexpr uint32_t CommonStyle = 33093;
} // namespace ForestPlotBlock

struct ForestPlotCase {
    double estimate;
    double lower;
    double upper;
    ForestPlotCase* next;
    int32_t row;
    WCHAR label[kNameCapacity];
};

struct ForestPlotParams {
    ForestPlotCase* cases; // in worksheet row order; none before the computation
    double minimum;        // of all three values, after the logarithms
    double maximum;
    int32_t n;
    WCHAR label[kNameCapacity];
    WCHAR filter[kNameCapacity];
    WCHAR estimate[kNameCapacity];
    WCHAR lower[kNameCapacity];
    WCHAR upper[kNameCapacity];
    uint8_t logScale;
    uint8_t commonStyle;
};

extern const ProcedureSpec kForestPlotSpec;
extern const GraphProcedureSpec kForestPlotGraph;

// The entry of the menu command (no script keyword).
void RunForestPlot();
HWND RerunForestPlot(SavedAnalysis*& item, bool withDialog);
void RegisterForestPlot();
// The registry's form of the entry.
void RunForestPlotEntry(bool fromScript, int32_t variant);

bool AskForestPlotVariables(ForestPlotParams& record);
// Reads the cases; false when nothing is to be shown (a page of its own
// was written, memory ran out or the user stopped).
bool ComputeForestPlot(ForestPlotParams& record);
HWND CreateForestPlotWindow(ForestPlotParams*& record, GraphRecord*& graph);
void PackForestPlotAnalysis(WideSpan name, uint8_t* block, const ForestPlotParams& record);
void FreeForestPlotRecords(void* record);

// The window's callbacks.
void SetForestPlotTitles(void* record, GraphRecord* graph);
void DrawForestPlot(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view);
HWND WriteForestPlotGraphInfo(HWND window, void* record);
// Case k's row centred at the device units below the plot's top, its
// label starting (right to left: ending) at labelX; kNoForestLabel draws
// the row without its label.
constexpr int32_t kNoForestLabel = INT32_MIN;
void DrawForestPlotCase(DrawContext* context, const ForestPlotParams& record, const GraphRecord& graph, int32_t k,
                        int32_t centre, const ForestPlotCase& item, int32_t labelX);
void WriteForestPlotInfoRow(uint32_t labelId, WideView name);

// The element codes a case draws with: pen style and width, line colour,
// marker symbol and colour.
struct ForestCaseStyle {
    int32_t penStyle;
    int32_t penWidth;
    int32_t lineColour;
    int32_t markerSymbol;
    int32_t markerColour;
};
ForestCaseStyle ForestPlotCaseStyle(bool commonStyle, int32_t k);
// The centre of row k of n below the plot's top: at (k + 1/2) of a row's
// height, so that more rows than pixels still spread over the plot
// instead of piling up on its first line.
int32_t ForestPlotRowCentre(int32_t k, int32_t n, int64_t plotHeight);
// The device x of a value on the axis of the graph.
int32_t ForestPlotX(const GraphRecord& graph, int32_t left, double scale, double value);
