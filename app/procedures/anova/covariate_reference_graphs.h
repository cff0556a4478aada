// The two graph windows of the reference interval depending on a
// covariate, over one paint that branches on the record's graph kind: the
// centile graph (the measurements against the covariate, the fitted mean,
// the chosen centile curves, a symmetric pair in one style and one legend
// entry, and the bootstrap bands of the centiles) and the z-score graph
// (the z-scores against the covariate, a smooth curve and the lines at
// z = +-1.645), with their pop-ups and info pages.
//
// The paint reads only its record and its own scratch arrays: a paint can
// run while another procedure's computation pumps messages, and that
// computation owns the work vectors.
#pragma once

#include <cstdint>

#include "app/graphs/draw_context.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/graph_window.h"
#include "app/procedures/anova/covariate_reference_interval.h"

constexpr int32_t kCovariateCentileGraphHelpId = 815;
constexpr int32_t kCovariateZScoreGraphHelpId = 816;
// A graph needs at least this many cases.
constexpr int32_t kCovariateGraphMinimumCases = 10;

// The window over a computed record (kind 1 or 2), which takes over the
// record, the graph record and the item (each pointer cleared) when it
// opens; none, with nothing taken, for fewer than 10 cases. With restored
// the graph record is a stored one and keeps its settings.
HWND CreateCovariateReferenceIntervalWindow(CovariateReferenceIntervalParams*& params, GraphRecord*& graph,
                                            SavedAnalysis*& item, bool restored = false);
// The titles callback: nice scales from the record's ranges, the axis
// titles, the centile graph's legend switched on.
void SetCovariateReferenceIntervalTitles(void* record, GraphRecord* graph);
// A re-run without edit: the stored scales kept where the data fit.
void RestoreCovariateReferenceIntervalAxes(GraphRecord& graph, const CovariateReferenceIntervalParams& params);
// The paint callback.
void DrawCovariateReferenceInterval(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view);
// One curve mean(x) + f SD(x) on the measurement's scale across the
// record's covariate range, cut where it leaves the plot; nothing for f the
// largest double or a colour that does not show.
void DrawCentileCurve(DrawContext* context, const CovariateReferenceIntervalParams& params, const GraphRecord& graph,
                      double factor, int32_t colour);
// The pop-up callback.
bool ShowCovariateReferenceIntervalPopup(HWND window, void* record, GraphRecord* graph, GraphViewState* view,
                                         int32_t x, int32_t y);
// The info pages.
HWND WriteCovariateReferenceIntervalGraphInfo(HWND window, void* record);
HWND WriteCovariateReferenceIntervalZScoreInfo(HWND window, void* record);
bool WriteCovariateReferenceIntervalInfoTable(const CovariateReferenceIntervalParams& params);
// The free callback.
void FreeCovariateReferenceIntervalWindowRecord(void* record);
