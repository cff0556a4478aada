// The fixture graph of the output and editing tests: a scatter diagram of
// two groups as a graph procedure draws it, through the XY frame painter
// (title, axes with ticks, labels and grid lines, axis titles), the groups'
// markers, a fitted line and the info box (docked at the right), in a
// graph window of its own. Both axes run from 0 to 10; the X axis may be
// logarithmic instead.
#pragma once

#include <cstdint>

#include "app/graphs/graph_window.h"

constexpr int32_t kScatterGroupSize = 12;

struct ScatterTestOptions {
    int32_t graphType = 1;
    bool logarithmicX = false;
    SavedAnalysis* item = nullptr;
};

// Fills a prepared record: the titles and both axes by the nice scale (the
// parameters, when given, are the window's ScatterTestOptions' own).
void SetUpScatterTestGraph(void* parameters, GraphRecord* graph);
void PaintScatterTestGraph(DrawContext* context, void* parameters, GraphRecord* graph, GraphViewState* view);
// A new scatter window.
HWND OpenScatterTestGraph();
HWND OpenScatterTestGraph(const ScatterTestOptions& options);
// The plot (clip) rectangle the frame painter left in the last rendering
// of the output kind.
RECT LastScatterPlot(uint8_t outputKind);
// The value of point i (0..11) of group g (0 or 1) on the axis.
double ScatterValue(int32_t group, int32_t i, GraphAxis axis);
// The client point where the window's last screen paint drew that point.
POINT ScatterPoint(const GraphWindowState* state, int32_t group, int32_t i);
