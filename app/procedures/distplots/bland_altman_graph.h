// The graph window of the Bland-Altman plot (bland_altman.h): the points in
// the markers of their subgroups, the lines of the mean difference and of
// the limits of agreement with their names and values in the right margin,
// their intervals as bars near the left edge, the line of equality, the
// lines at the maximum allowed difference, and the regression line with
// its confidence curves, each cut at the plot's edges. A click names the
// case of a point; a double click then shows it in the data window.
#pragma once

#include <cstdint>

#include "app/graphs/graph_window.h"
#include "platform/types.h"

struct BlandAltmanParameters;

// Titles and scales of the window, from the record.
HWND CreateBlandAltmanWindow(BlandAltmanParameters*& params, GraphRecord*& graph);
void ResetBlandAltmanGraph(void* params, GraphRecord* graph);
void DrawBlandAltmanPlot(DrawContext* context, void* params, GraphRecord* graph, GraphViewState* view);
bool ShowBlandAltmanPopup(HWND window, void* params, GraphRecord* graph, GraphViewState* view, int32_t x,
                          int32_t y);
void FreeBlandAltmanRecords(void* params);

// The regression line at x (side 0) or its upper (+1) or lower (-1) 95%
// confidence bound; valid false without a fitted line.
double BlandAltmanBandValue(const BlandAltmanParameters& params, double x, bool& valid, int32_t side);
