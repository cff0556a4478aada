// The regression plot: the cases of Y against X in the model's scale with
// the fitted curve of the simple regression (regression.h), optionally its
// 95% confidence and prediction bands, the line of equality, one line per
// subgroup and a legend with the equation; on request a second window shows
// the residuals against X. Both windows come from one run and share one
// saved analysis (one id, two items: kind 1 the regression plot, kind 2 the
// residual plot), whose block holds the settings and both graph records.
//
// The record, the dialog, the reading and the fits are the regression's;
// this module adds the plot's run and re-run roads, the windows' callbacks
// and the items. A straight line is one clipped segment; the parabola and
// the bands are sampled polylines that break where they leave the plot.
// Through the origin no band is drawn.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "app/graphs/graph_window.h"
#include "app/procedures/distplots/regression.h"
#include "platform/types.h"

struct ProcedureSpec;
struct ReportLinkContext;

constexpr uint32_t kRegressionPlotType = 260;
constexpr int32_t kRegressionPlotDialogKind = 6;
constexpr int32_t kRegressionPlotHelpId = 36;
constexpr int32_t kRegressionGraphType = 60;
constexpr int32_t kResidualGraphType = 70;

// Offsets of the 56,376-byte block (zero elsewhere).
namespace RegressionPlotBlock {
constexpr uint32_t VariableX = 0; // 528 bytes each, UTF-16, zero-padded
constexpr uint32_t VariableY = 528;
constexpr uint32_t Filter = 1056;
constexpr uint32_t Subgroups = 1584;
constexpr uint32_t Weights = 2112;
constexpr uint32_t Model = 33048;         // i32
constexpr uint32_t SubgroupLines = 33052; // i32
constexpr uint32_t ConfidenceBand = 33092; // u8 each
constexpr uint32_t PredictionBand = 33093;
constexpr uint32_t ResidualPlot = 33094;
constexpr uint32_t ThroughOrigin = 33095;
constexpr uint32_t RegressionGraph = 33112; // the graph records
constexpr uint32_t ResidualGraph = 44744;   // all zero when none was made
} // namespace RegressionPlotBlock

extern const ProcedureSpec kRegressionPlotSpec;

// Run entry: the menu (fromScript false, no context), a script line (its
// run always asks for the residual plot), or the report's link with its
// context (variables, filter, subgroups and model of the report).
void RunRegressionPlot(bool fromScript, const ReportLinkContext* context);
void RunRegressionPlotEntry(bool fromScript, int32_t variant);
void RunRegressionPlotFromLink(ReportLinkContext& context);
// Re-run of a saved item of type 260 (either window's): the regression
// plot's window, or none (item then none: it was freed).
HWND RerunRegressionPlot(SavedAnalysis*& item, bool withDialog);

void StoreRegressionPlotParameters(WideSpan name, uint8_t* block, const RegressionRecord& r);
// The two items of a run: the first of kind 1, the second a copy of kind
// 2 with its own block; either none when memory ran out.
void NewRegressionPlotItems(const RegressionRecord& r, SavedAnalysis*& first, SavedAnalysis*& second);
// Opens the window of a computed record (mode 2 or 4) when it is drawable;
// takes over record, graph and item also when it opens none.
HWND CreateRegressionWindow(RegressionRecord*& record, GraphRecord*& graph, SavedAnalysis*& item, bool recalled);

// The windows' callbacks.
void SetRegressionGraphDefaults(void* record, GraphRecord* graph);
void RestoreRegressionAxes(void* record, GraphRecord& graph);
void DrawRegressionPlot(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view);
bool ShowRegressionPopup(HWND window, void* record, GraphRecord* graph, GraphViewState* view, int32_t x, int32_t y);
HWND WriteRegressionGraphInfo(HWND window, void* record);
HWND WriteResidualGraphInfo(HWND window, void* record);
void FreeRegressionPlotRecords(void* record);

// The curve of group g (band 0) or a limit of its band (+-1 confidence,
// +-2 prediction) over the line's extent, sampled every max(4, drawing
// width / 100) device units; a run of samples inside the plot is one
// polyline.
void DrawRegressionCurve(DrawContext* context, const RegressionRecord& r, const GraphRecord& graph, int32_t group,
                         int32_t band, int32_t colour);
// The legend of the all-data fit: its equation, n, r (signed as the slope;
// none when R² is below 0) or R² for the parabola, and the P of its F.
void ComposeRegressionLegend(const RegressionRecord& r, WideSpan text);

// The window the last run or re-run opened for each graph, or none.
HWND LastRegressionPlotWindow();
HWND LastResidualPlotWindow();
