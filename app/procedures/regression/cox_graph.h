// The survival graph of a Cox regression: the survival the model predicts,
// as a step curve at the covariate means or one curve per level of the
// curve factor (the other covariates at their means), in percent or as 100
// minus it. The window (graph type 1810, painted as 1820) owns the record,
// its graph record and the graph item from its creation and frees the
// record through FreeCoxRegressionGraphRecord.
#pragma once

#include <cstdint>

#include "app/document/saved_analyses.h"
#include "app/graphs/graph_window.h"
#include "platform/types.h"

struct CoxParameters;
struct GraphProcedureSpec;
struct DrawContext;

constexpr int32_t kCoxRegressionGraphType = 1810;
constexpr int32_t kCoxRegressionPaintType = 1820;

extern const GraphProcedureSpec kCoxRegressionGraph;

// Whether the record can have a graph: at least 2 cases, more cases than
// design columns plus one, and a baseline table.
bool HasCoxRegressionGraph(const CoxParameters& p);
// The window over a computed record: none when it can have no graph (the
// caller then keeps record, graph and item); otherwise the graph record
// set up (new run) or kept (recalled) and the window, which takes record,
// graph and item (each pointer cleared) whether it opens or not.
HWND CreateCoxRegressionWindow(CoxParameters*& p, GraphRecord*& graph, SavedAnalysis*& item);
HWND OpenRecalledCoxRegressionWindow(CoxParameters*& p, GraphRecord*& graph, SavedAnalysis*& item);

// The callbacks: the set-up (also the reset) fills the scales and titles;
// the restore keeps stored scales where the data fit.
void SetupCoxRegressionGraph(void* record, GraphRecord* graph);
void RestoreCoxRegressionScales(void* record, GraphRecord& graph);
void DrawCoxRegression(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view);
HWND WriteCoxRegressionGraphInfo(HWND window, void* record);
void FreeCoxRegressionGraphRecord(void* record);

// --- the geometry, shared with the tests ------------------------------------
struct CoxPlotMapping {
    int32_t left;
    int32_t top;
    int32_t bottom;
    double xMinimum;
    double xMaximum;
    double yMinimum;
    double yMaximum;
    double xScale;
    double yScale;
    int32_t X(double x) const;
    int32_t Y(double y) const;
};
// The step curve of profile c into points (2 x baselineRowCount + 2 of
// them): the count written; none with fewer than 2 baseline rows.
int32_t BuildCoxCurvePoints(const CoxParameters& p, int32_t profile, const CoxPlotMapping& m, POINT* points);
