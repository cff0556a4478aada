// A scatter graph for the tests of the graph window's editing, painted as a
// graph procedure paints one: the XY frame with both axes (X and Y from 0
// to 10, linear unless asked otherwise), two groups of twelve points in
// their markers, a legend of two entries docked at the right, the graph
// title and both axis titles.
#pragma once

#include <cstdint>

#include "app/graphs/graph_window.h"

constexpr int32_t kScatterGroupSize = 12;

struct ScatterTestOptions {
    int32_t graphType = 1;
    bool logarithmicX = false;
    SavedAnalysis* item = nullptr;
};

// A new scatter graph window; none when it could not be made.
HWND OpenScatterTestGraph(const ScatterTestOptions& options = {});
// The value of point i (0..11) of group g (0 or 1) on the axis.
double ScatterValue(int32_t group, int32_t i, GraphAxis axis);
// The client point where the window's last screen paint drew that point.
POINT ScatterPoint(const GraphWindowState* state, int32_t group, int32_t i);
