// The XY frame painter: everything of an XY graph except its data. The
// plot-area background, the graph title, both axes with their tick marks,
// minor ticks, grid lines, tick labels and reference lines, the frame box or
// the open axis lines, and the axis titles. A graph procedure's paint
// callback calls it first; afterwards the drawing context holds the inner
// data area as its plot (clip) rectangle and the scales that map axis
// values to device units:
//   x = plot left + trunc((v - X start) x X scale + 0.5)
//   y = plot bottom - trunc((v - Y start) x Y scale + 0.5)
// (base-10 logarithms on logarithmic axes), and the info box is drawn last.
//
// The painter runs twice over the same code: the first pass lays out and
// measures, the second draws. On the screen it also records in the
// window's view the rectangles a click hits (the titles, the two label
// bands), the scales, the line widths and the data area.
//
// Sound where the inputs are not: a zero axis range is widened as
// FixAxisRange widens it before any division by it, a histogram with one
// class or none draws one class over the whole axis, label thinning over
// an empty band draws every label, and every position is made by the
// context's saturating conversion. A tick table that cannot be allocated
// leaves that axis without ticks and labels for the paint.
//
// User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "app/graphs/draw_context.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/info_box.h"
#include "app/graphs/ticks.h"

struct GraphViewState;

// The switches of one axis.
struct FrameAxisSwitches {
    bool show;
    bool gridLines;
    bool logarithmic;
};

// The values the frame passes on to the plot-area layout and the info box.
struct FrameLayoutArguments {
    int32_t aspectMode;
    double aspectLength1;
    double aspectLength2;
    uint8_t infoBoxKind;
    int32_t infoBoxCount;
    // Index 0..|count|; for the forest plots the row labels (0..count).
    const InfoBoxLabel* infoBoxLabels;
    // Read for graph types 80 and 200, and for 230 (above 0: no X labels).
    int32_t variant;
};

// The context's plot bottom carries, on entry, extra room the caller wants
// below the X labels (0 in a fresh context; for graph type 220 a multiple
// of the line height that adds lines under the X title). The view may be
// null (nothing is recorded).
void PaintGraphFrame(int32_t graphType, DrawContext* context, GraphRecord& graph, GraphViewState* view,
                     FrameAxisSwitches x, FrameAxisSwitches y, const FrameLayoutArguments& layout);


// Shared with the polar frame.
// An axis' tick table for one pass (count + 1 entries), or none when the
// count is not usable or no memory is left: the axis is then drawn without
// ticks and labels.
std::unique_ptr<TickTableEntry[]> MakeFrameTickTable(const GraphAxisFields& axis, bool logarithmic);
// The reference value in the slot at the offset as it lies on the axis
// (its logarithm on a logarithmic axis); false for an empty slot, and for a
// value a logarithmic axis cannot show.
bool ReferenceLinePosition(const GraphRecord& graph, uint32_t offset, bool logarithmic, double& value);
