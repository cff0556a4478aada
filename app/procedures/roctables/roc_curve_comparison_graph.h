// The graph window of the comparison of ROC curves: every compared
// variable's curve in one plot, sensitivity against 100 - specificity, over
// the diagonal of a useless test; curve c (1-based) in series style 899 + c
// and colour 699 + c, its point markers (when asked for) in symbol 500 + c
// and colour 600 + c, each curve's Youden point marked when the remembered
// flag asks for it, and a legend of the variables' labels.
//
// The window owns the record, its graph record and the graph item from its
// creation and frees the record with FreeRocCurveComparisonRecords.
#pragma once

#include <cstdint>

#include "app/document/saved_analyses.h"
#include "app/graphs/graph_window.h"
#include "app/procedures/roctables/roc_shared.h"
#include "platform/types.h"

struct RocComparisonParameters;
struct RocCurveResult;
struct GraphProcedureSpec;

constexpr int32_t kRocComparisonGraphType = 160;

// The window's callback set on the graph-procedure skeleton.
extern const GraphProcedureSpec kRocCurveComparisonGraph;

// Opens the window of a computed record: the graph record set up first.
// Record, graph and item pass to the window (each pointer cleared); nothing
// opens, and the caller keeps them, when the record was not computed.
HWND CreateRocCurveComparisonWindow(RocComparisonParameters*& record, GraphRecord*& graph, SavedAnalysis*& item);

// The reset callback and the set-up of a new graph: the filter's label as
// title, the axis titles, both axes 0 to 100 with the remembered steps, the
// legend box, the remembered optimal-point flag.
void SetupRocCurveComparisonGraph(void* record, GraphRecord* graph);
void DrawRocCurveComparison(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view);

// What one curve's drawing is made of: the polyline's positions (the start
// corner, then every point merged per pixel) and its codes, the count of
// point markers and the optimal point's marker position.
struct ComparedRocCurvePlan {
    int32_t styleCode;
    int32_t lineColourCode;
    int32_t markerSymbol;
    int32_t markerColour;
    int32_t lineCount;
    int32_t markerCount;
    bool optimalMarker;
    POINT optimalAt; // one unit right of and above the point
};
// The plan of curve index (0-based) of n1 positives and n2 negatives into
// the line buffer (pointCount + 1 positions at least).
ComparedRocCurvePlan PlanComparedRocCurve(const RocPlotMapping& m, const RocCurveResult& curve, int32_t index,
                                          int32_t n1, int32_t n2, bool markPoints, bool markOptimal, POINT* line);
// Draws curve index by its plan.
void DrawComparedRocCurve(DrawContext* context, const RocPlotMapping& m, const RocCurveResult& curve, int32_t index,
                          int32_t n1, int32_t n2, bool markPoints, bool markOptimal, POINT* line);
