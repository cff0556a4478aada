// The graph window of the comparison of independent ROC curves
// (independent_roc_comparison.h): one empirical curve per group,
// sensitivity against 100 - specificity, over the diagonal of a useless
// test, with a legend of the groups titled by the grouping variable, the
// optional markers at every point and the marker of each group's optimal
// point. There is no point callback, no information page and no options
// dialog of its own.
//
// The window owns the record, its graph record and the graph item from its
// creation and frees the record with FreeIndependentRocCurveComparisonGraphRecord.
#pragma once

#include <cstdint>

#include "app/document/saved_analyses.h"
#include "app/graphs/graph_window.h"
#include "app/procedures/roctables/roc_shared.h"
#include "platform/types.h"

struct IndependentRocCurveComparisonRecord;
struct RocSample;
struct GraphProcedureSpec;

constexpr int32_t kIndependentRocComparisonGraphType = 160;

// The window's callback set on the graph-procedure skeleton.
extern const GraphProcedureSpec kIndependentRocComparisonGraph;

// Opens the window of a computed record: none at once when the curves were
// not computed; else the graph record set up first. Record, graph and item
// pass to the window (each pointer cleared) when it opens.
HWND CreateIndependentRocCurveComparisonWindow(IndependentRocCurveComparisonRecord*& record, GraphRecord*& graph,
                                               SavedAnalysis*& item);
// The reset callback and the set-up of a new graph: the remembered
// optimal-point flag, the filter as the title, the ROC axis titles, both
// axes 0 to 100 with the remembered ROC axis settings, the legend.
void InitIndependentRocCurveComparisonGraph(void* record, GraphRecord* graph);
// The graph has no options dialog: nothing, and none.
HWND EditIndependentRocCurveComparisonGraphOptions(HWND window, void* record);
void DrawIndependentRocCurveComparison(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view);
// One group's curve from its start corner (top right under ">", bottom
// left under "<="), the points merged per pixel, in the polyline style;
// its markers (501 + k in colour 601 + k) with the markers on; its optimal
// point's marker when the graph marks it. buffer holds at least the
// plot's width plus its height plus 2 positions. The number of positions
// drawn.
int32_t DrawRocSampleCurve(DrawContext* context, const RocPlotMapping& m, const IndependentRocCurveComparisonRecord& r,
                           const RocSample& sample, int32_t styleCode, int32_t series, bool markOptimal,
                           POINT* buffer);
void FreeIndependentRocCurveComparisonGraphRecord(void* record);

// The positions the curve buffer of a paint holds for the plot mapping.
int32_t RocCurveBufferSize(const RocPlotMapping& m);
// Tests: the curve buffer of the next paints cannot be had.
void FailIndependentRocCurveBuffer(int32_t paints);
