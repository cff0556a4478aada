// The test graph drawn as a graph procedure draws one: the XY frame with
// its title, axes, tick labels and axis titles from the record, two series
// of markers joined by lines, and the info box with its two entries. The
// formatting dialogs' pictures and their preview show it, so that what the
// pages change (titles, axis ranges, colours, fonts) can be seen.
#pragma once

#include <cstdint>

#include "tests/app/graphs/test_graph_procedure.h"

// Titles, both axes 0..10 by 2, a legend of two groups.
void SetUpFramedTestGraph(void* parameters, GraphRecord* graph);
void PaintFramedTestGraph(DrawContext* context, void* parameters, GraphRecord* graph, GraphViewState* view);
HWND OpenFramedTestGraph(TestGraphParameters*& parameters, int32_t graphType = 1);
