// The two graphs of a Deming regression (deming.h), each in its own window
// over its own copy of the record: the scatter diagram of method Y against
// method X with the line of identity and the Deming line (over the data's
// X range, or the whole axis with the window's extend-line option), the
// equation and n in the info box or the legend of the groups; and the plot
// of the perpendicular residuals against method X with its zero line,
// residuals beyond 4 residual SDs marked. A click names the case of a
// point; a double click then shows it in the data window.
//
// On logarithmic axes the markers and the zero line are placed at log10
// of their values, values of 0 or below are left out of the drawing and
// the pop-up, and the two lines are drawn as polylines sampled every 3
// device units, clipped to the plot.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "app/graphs/graph_window.h"
#include "platform/types.h"

struct DemingParams;

// The window of the record's graph kind over its set-up graph record;
// record, graph and item pass to the window (each pointer cleared). None,
// the three freed, when the record has too few pairs for a graph.
HWND CreateDemingGraphWindow(void*& record, GraphRecord*& graph, SavedAnalysis*& item, bool recalled);
// Axes, titles and legend in the interface language: the reset callback.
void SetUpDemingGraph(void* record, GraphRecord* graph);
// The axes of a graph recalled unchanged: kept while the data fit them.
void RestoreDemingAxes(GraphRecord& graph, const DemingParams& params);
void DrawDemingGraph(DrawContext* context, void* params, GraphRecord* graph, GraphViewState* view);
bool ShowDemingPopup(HWND window, void* params, GraphRecord* graph, GraphViewState* view, int32_t x, int32_t y);
HWND WriteDemingGraphInfo(HWND window, void* params);
HWND WriteDemingResidualGraphInfo(HWND window, void* params);
// The title of one method's axis: the variable's label, the replicate's,
// or both in "Mean of %s and %s".
void ComposeMethodAxisTitle(WideView variable, WideView replicate, WideSpan title);

// The axis ranges the set-up starts the scale choice from: for the
// scatter diagram the origin taken in where the data lie near it and one
// range for both axes; the residual plot's ranges as they are.
void DemingAxisRanges(const DemingParams& params, double& xLow, double& xHigh, double& yLow, double& yHigh);
// Whether the pair's residual is marked as far out (beyond 4 residual SDs).
bool IsDemingOutlyingResidual(const DemingParams& params, double residual);
