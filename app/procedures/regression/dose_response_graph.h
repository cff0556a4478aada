// The dose-response graph of a logistic regression with one design column
// and of a probit regression: the fitted probability over the dose (one
// point every 2 device units), the observations as markers (logistic:
// coincident cases stacked from y = 1 down and from y = 0 up; probit: one
// marker per dose, sized 0.8 to 1.4 by its number of cases) and, for
// probit, the 95% confidence band of the dose that gives each probability
// (the limits of the report's dose table). The x axis is logarithmic with
// logDose.
//
// The window (graph type 1170) owns the record, its graph record and the
// graph item from its creation and frees the record through
// FreeDoseResponseGraphRecord. The graph has no information page.
#pragma once

#include <cstdint>

#include "app/document/saved_analyses.h"
#include "app/graphs/graph_window.h"
#include "platform/types.h"

struct LogisticParameters;
struct GraphProcedureSpec;
struct DrawContext;

constexpr int32_t kDoseResponseGraphType = 1170;

extern const GraphProcedureSpec kLogisticDoseResponseGraph;
extern const GraphProcedureSpec kProbitDoseResponseGraph;

// The window over a computed record that wants the graph
// (WantsLogisticRegressionGraph): none otherwise, and the caller keeps
// record, graph and item; else the graph record set up (new run) or kept
// (recalled) and the window, which takes record, graph and item (each
// pointer cleared) whether it opens or not.
HWND CreateLogisticRegressionWindow(LogisticParameters*& p, GraphRecord*& graph, SavedAnalysis*& item);
HWND OpenRecalledLogisticRegressionWindow(LogisticParameters*& p, GraphRecord*& graph, SavedAnalysis*& item);

// The callbacks. The set-up (also the reset): both scales, the titles.
void SetupLogisticRegressionGraph(void* record, GraphRecord* graph);
void RestoreLogisticRegressionScales(void* record, GraphRecord& graph);
void DrawLogisticRegression(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view);
// No information page: writes nothing and answers none.
HWND WriteLogisticRegressionGraphInfo(HWND window, void* record);
void FreeDoseResponseGraphRecord(void* record);

// --- the geometry, shared with the tests ------------------------------------
struct DoseResponseMapping {
    int32_t left;
    int32_t right;
    int32_t bottom;
    double xMinimum;
    double yMinimum;
    double xScale;
    double yScale;
    POINT At(double x, double y) const;
    // width / 2 + 1: the points of a curve.
    int32_t CurvePointCount() const;
};
// ProbitProbability(a + b x).
double FittedProbitProbability(const LogisticParameters& p, double x);
// The logistic curve 1 / (1 + e^-(a + b x)) at every second device unit;
// the count written.
int32_t ComputeLogisticCurvePoints(const LogisticParameters& p, const DoseResponseMapping& m, POINT* points);
// The probit curve (mode 0) or the lower (-2) or upper (+2) limit of the
// dose at each curve point's probability; a point whose limits cannot be
// had is left out. The count written.
int32_t ComputeProbitCurvePoints(const LogisticParameters& p, const DoseResponseMapping& m, int32_t mode,
                                 POINT* points);
// Whether the probit band is drawn: more than 2 dose groups, Sxx above
// 1e-6, a slope not almost 0.
bool HasProbitBand(const LogisticParameters& p);
// The observation markers: their device points and size factors (count
// from plotX); the count written.
int32_t ComputeDoseResponseMarkers(const LogisticParameters& p, const DoseResponseMapping& m, int32_t markerSize,
                                   POINT* points, double* factors);
