// The graph window of the ROC curve analysis (roc_curve_analysis.h): the
// empirical curve, sensitivity against 100 - specificity, over the
// diagonal of a useless test, with optional 98.73% exact confidence bands,
// markers at every point and a marker at the Youden point, and an info box
// with the area and its P value. A click on the curve shows the
// sensitivity, the specificity and the criterion interpolated between the
// two points around the click in a pop-up; the window opens with the
// pop-up of the Youden point shown.
//
// The window owns the record, its graph record and the graph item from its
// creation and frees the record with FreeRocCurveAnalysisGraphRecord.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "app/graphs/graph_window.h"
#include "platform/types.h"

struct RocAnalysisParameters;
struct GraphProcedureSpec;

constexpr int32_t kRocCurveAnalysisGraphType = 140;

// The window's callback set on the graph-procedure skeleton.
extern const GraphProcedureSpec kRocCurveAnalysisGraph;

// Opens the window of a computed record with enough data: the graph record
// set up, then the first pop-up at the Youden point when there is one.
// Record, graph and item pass to the window (each pointer cleared) when it
// opens; without enough data nothing opens and the caller keeps them.
HWND CreateRocCurveAnalysisWindow(RocAnalysisParameters*& record, GraphRecord*& graph, SavedAnalysis*& item);
// The same over a graph record as stored (a re-run): the window counts as
// recalled.
HWND OpenRecalledRocCurveAnalysisWindow(RocAnalysisParameters*& record, GraphRecord*& graph, SavedAnalysis*& item);
// A stored graph record's axis whose settings are not marked as set gets
// the axis of a new graph (0 to 100, the remembered step and ticks).
void CompleteStoredRocAxes(GraphRecord& graph);

// The reset callback and the set-up of a new graph: title, axis titles,
// both axes 0 to 100 with the remembered steps, the info box with the
// area and P, the remembered optimal-point flag.
void SetupRocCurveAnalysisGraph(void* record, GraphRecord* graph);
void DrawRocCurveAnalysis(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view);
bool ShowRocCurveAnalysisPopup(HWND window, void* record, GraphRecord* graph, GraphViewState* view, int32_t x,
                               int32_t y);
HWND WriteRocCurveAnalysisGraphInfo(HWND window, void* record);
void WriteRocCurveAnalysisGraphInfoRows(const RocAnalysisParameters& p);
void FreeRocCurveAnalysisGraphRecord(void* record);

// The clicked position (sensitivity and specificity in percent, moved onto
// the curve) with its criterion and sign (">", ">=", "<=" or "<"), within
// the tolerance in percent; false when it lies on no segment of the curve.
bool LocateRocCurvePosition(const RocAnalysisParameters& p, double tolerance, double& sensitivity,
                            double& specificity, double& criterion, WideSpan sign);
// The criterion at c between (a, d) and (b, e), linear; the below-all
// criterion read as the lowest value; the largest double when a = b.
double InterpolateRocCriterion(double a, double b, double c, double d, double e, double lowestValue);
// The pop-up's text for the position: "Sensitivity: " with 1 decimal,
// "Specificity: " with 1 decimal, "Criterion: " with the sign (as one
// character for "<=" and ">=") and 4 decimals less their trailing zeros,
// the lines ended by carriage returns.
void ComposeRocPopupText(double sensitivity, double specificity, double criterion, WideView sign, WideSpan text);
// The info box's text: "AUC = " with 3 decimals, then the P value with 3
// digits on a line of its own.
void ComposeRocInfoBoxText(const RocAnalysisParameters& p, WideSpan text);
