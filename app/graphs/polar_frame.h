// The polar plot's frame: its data lie in a circle, so the frame needs one
// scale across and up and a round plot area. Two passes as the XY frame
// (the first measures, the second draws with the same geometry): the
// title, the outer circle, grid rings at half-step spacing, two axes
// crossing at the centre, the radius labels along the horizontal axis (the
// magnitudes of the X ticks, so both sides read as radii), reference lines
// and the axis titles. Afterwards the context holds the plot rectangle and
// equal X and Y scales; the polar plot draws its angle labels and data,
// and the info box comes last.
//
// A zero X range is widened (as FixAxisRange widens it) before any scale
// is divided by it.
//
// User-interface thread only.
#pragma once

#include <cstdint>

#include "app/graphs/draw_context.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/xy_frame.h"

struct GraphViewState;

// The polar plot calls it with graph type 1886, both axes on, neither
// logarithmic, aspect mode 1, aspect lengths 0, no info-box entries and
// orientation (the layout's variant) 0. The axes' grid switches are not
// read: entry 1's grid bit draws the rings. The view may be null.
void PaintPolarFrame(int32_t graphType, DrawContext* context, GraphRecord& graph, GraphViewState* view,
                     FrameAxisSwitches x, FrameAxisSwitches y, const FrameLayoutArguments& layout);
