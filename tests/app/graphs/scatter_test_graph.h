// The fixture graph of the output tests: a scatter diagram of two groups
// as a graph procedure draws it, through the XY frame painter (title, axes
// with ticks, labels and grid lines, axis titles), the groups' markers, a
// fitted line and the info box, in a graph window of its own.
#pragma once

#include "app/graphs/graph_window.h"

// Fills a prepared record: the titles and both axes by the nice scale.
void SetUpScatterTestGraph(void* parameters, GraphRecord* graph);
void PaintScatterTestGraph(DrawContext* context, void* parameters, GraphRecord* graph, GraphViewState* view);
// A new scatter window.
HWND OpenScatterTestGraph();
// The plot (clip) rectangle the frame painter left in the last rendering
// of the output kind.
RECT LastScatterPlot(uint8_t outputKind);
