// The Kaplan-Meier survival graph: one step curve per group (groups 1..6;
// the all-cases curve is not drawn), optionally with its 95% band (S -+
// 1.96 SE, held within 0..1 and never moving back), ticks for censored
// cases and a number-at-risk table under the X axis; the Y axis shows the
// survival in percent, or 100 minus it.
//
// The window (graph type 220) owns the parameter record, its graph record
// and the graph item from its creation and frees the record through
// FreeKaplanMeierSurvivalGraphRecord. The paint allocates its point
// arrays per paint: without the curve's nothing is drawn, without the
// band's no band.
#pragma once

#include <cstdint>

#include "app/document/saved_analyses.h"
#include "app/graphs/graph_window.h"
#include "platform/types.h"

struct KaplanMeierParameters;
struct GraphProcedureSpec;
struct DrawContext;

constexpr int32_t kKaplanMeierSurvivalGraphType = 220;

// The window's callback set on the graph-procedure skeleton.
extern const GraphProcedureSpec kKaplanMeierSurvivalGraph;

// The graph window over a computed record: the graph record set up (new
// run) or kept as given (recalled), then the window, which takes record,
// graph and item (each pointer cleared) whether it opens or not.
HWND CreateKaplanMeierSurvivalWindow(KaplanMeierParameters*& p, GraphRecord*& graph, SavedAnalysis*& item);
HWND OpenRecalledKaplanMeierSurvivalWindow(KaplanMeierParameters*& p, GraphRecord*& graph, SavedAnalysis*& item);

// The callbacks. The set-up (also the reset callback): the Y range, the
// X maximum, both scales, the titles, the number-at-risk heading and row
// prefix. The restore keeps the stored scales where the data still fit.
void SetupKaplanMeierSurvivalGraph(void* record, GraphRecord* graph);
void RestoreKaplanMeierSurvivalScales(void* record, GraphRecord& graph);
void DrawKaplanMeierSurvival(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view);
HWND WriteKaplanMeierSurvivalGraphInfo(HWND window, void* record);
void FreeKaplanMeierSurvivalGraphRecord(void* record);

// --- the geometry, shared with the tests ------------------------------------
// Axis units to device units, as the frame left them.
struct SurvivalPlotMapping {
    int32_t left;
    int32_t bottom;
    double xStart;
    double yStart;
    double yEnd;
    double xScale;
    double yScale;
    bool hundredMinus;
    int32_t X(double time) const;
    int32_t Y(double percent) const;
    // The height of a survival S (0..1): 100 S, or 100 - 100 S.
    int32_t OfSurvival(double s) const;
};

// The new height held from moving back against the curve's direction:
// survival curves never rise on screen (the larger device y wins), 100 -
// S curves never fall; both reversed on a downward Y axis.
int32_t KeepCurveMonotone(int32_t height, int32_t previous, bool hundredMinus, bool downward);

// The step curve of group g (and with lower/upper its band lines) into the
// arrays of 2 x timeRowCount + 2 points each; the point counts written.
struct SurvivalCurvePoints {
    int32_t curve;
    int32_t band;
};
SurvivalCurvePoints BuildKaplanMeierCurvePoints(const KaplanMeierParameters& p, int32_t g,
                                                const SurvivalPlotMapping& m, POINT* curve, POINT* lower,
                                                POINT* upper);

// The ticks of the number-at-risk table: start + i x step while within the
// axis (start..end in the axis direction), stopping after the first above
// xMaximum, at most capacity of them. None when the step is 0 or not a
// finite number or points away from the end.
int32_t KaplanMeierRiskTicks(double start, double end, double step, double xMaximum, double* ticks,
                             int32_t capacity);
// The numbers at risk of group g at the ascending ticks: the group's cases
// less its events and censored cases at times not above each tick; one
// walk over the time rows.
void CountKaplanMeierAtRisk(const KaplanMeierParameters& p, int32_t g, const double* ticks, int32_t count,
                            int32_t* atRisk);
