// The plot versus criterion values' side of the graph window: the
// criterion values along the horizontal axis (logarithmic for
// log-transformed values) and the chosen quantity along the vertical one:
// sensitivity and specificity with error bars or bands, one curve per
// prevalence (cost, accuracy, predictive values), the two likelihood
// ratios with their limits on a logarithmic axis, or the Youden index. No
// mouse tracking and no pop-up.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/graphs/graph_window.h"
#include "platform/types.h"

struct CriterionPlotParams;

// The paint callback and its four drawings.
void DrawCriterionValuesPlot(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view);
void DrawSensitivitySpecificityPlot(DrawContext* context, CriterionPlotParams& p, GraphRecord& graph,
                                    GraphViewState* view);
void DrawPrevalenceCurvesPlot(DrawContext* context, CriterionPlotParams& p, GraphRecord& graph,
                              GraphViewState* view);
void DrawLikelihoodRatioPlot(DrawContext* context, CriterionPlotParams& p, GraphRecord& graph,
                             GraphViewState* view);
void DrawYoudenIndexPlot(DrawContext* context, CriterionPlotParams& p, GraphRecord& graph, GraphViewState* view);

// The legend entry of working slot s: the prevalence and " %", with " (*)"
// on the first slot exactly equal to the sample prevalence when that was
// included.
void ComposeCriterionPlotPrevalenceText(const CriterionPlotParams& p, int32_t s, WideSpan text);
// The caption of the plot kind (the item name's and the information
// page's).
uint32_t CriterionPlotCaptionId(const CriterionPlotParams& p);
// A criterion as the information page writes it: the direction and the
// value (its antilog for log-transformed values); the criterion below
// every value as ">=" ("<" when turned) the lowest value.
void ComposeCriterionPlotCriterionText(const CriterionPlotParams& p, double criterion, WideSpan text);

// The information page and its rows.
HWND WriteCriterionValuesPlotGraphInfo(HWND window, void* record);
void WriteCriterionValuesPlotInfoRows(const CriterionPlotParams& p);
// The reset callback and the set-up of a new or edited graph: titles,
// vertical axis by kind, horizontal axis over the data (and the optimal
// criterion when there is one).
void SetCriterionValuesPlotDefaults(void* record, GraphRecord* graph);
void SetCriterionPlotVerticalAxis(CriterionPlotParams& p, GraphRecord& graph);
// A recalled graph keeps its vertical scale while the values fit it.
void CheckCriterionValuesPlotAxis(GraphRecord& graph, CriterionPlotParams& p);

// Test seam: the next paint finds no memory for the bands.
void FailCriterionPlotBandsForTesting(bool fail);
