// The plot-area layout: where, inside the drawing, the rectangle in which
// data are plotted goes, so that the tick labels, the axis titles, the
// graph title and a docked info box all fit around it. The frame painters
// run it in both passes of every paint with the same inputs, so both
// passes agree. Everything is in device units of the current drawing; L
// and W are the line height and the average character width of the font
// the caller made current, and integer divisions truncate toward zero.
//
// The polar plot and the coverage-ellipse plot want one axis step equally
// long across and up: the layout shrinks the plot rectangle one unit at a
// time, alternating sides, until the two lengths differ by less than one
// unit. A zero axis range is widened first (as FixAxisRange widens it) and
// the shrinking stops at a rectangle of one unit, so the loop always ends.
//
// User-interface thread only.
#pragma once

#include <cstdint>

#include "app/graphs/draw_context.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/info_box.h"
#include "app/graphs/ticks.h"

// The narrowest a frame squeezes its plot, in units.
constexpr int32_t kSmallestPlot = 40;

// The graph types the frame treats apart (besides the histogram and the
// function plot of the axis scale).
enum FrameGraphType : int32_t {
    kBoxWhiskerGraphType = 40,
    kFrequencyChartGraphType = 80,
    kRocCurveGraphType = 140,
    kDotDiagramGraphType = 150,
    kRocComparisonGraphType = 160,
    kDataComparisonGraphType = 170,
    kMultipleVariablesGraphType = 200,
    kClusteredMultipleVariablesGraphType = 210,
    kKaplanMeierGraphType = 220,
    kControlChartGraphType = 230,
    kCoverageEllipseGraphType = 260,
    kForestPlotGraphType = 1830,
    kPolarPlotGraphType = 1886,
    kForestPlotOtherGraphType = 1887,
};
inline bool IsForestPlot(int32_t graphType)
{
    return graphType == kForestPlotGraphType || graphType == kForestPlotOtherGraphType;
}

// The aspect modes of the coverage-ellipse plot: 1 one X step as long as
// one Y step; 2 the two aspect lengths equally long on their axes.
constexpr int32_t kAspectEqualSteps = 1;
constexpr int32_t kAspectEqualLengths = 2;

// The signed length of an axis range (end - start), widened as
// FixAxisRange widens equal bounds, so that no scale divides by zero.
double UsableAxisRange(double start, double end);

// The values the layout takes in and gives back besides the plot
// rectangle, which it writes into the context's clip rectangle.
struct PlotAreaMeasures {
    // In and out: raised to the widest tick label measured.
    int32_t widestYLabel;
    int32_t widestXLabel;
    // Out: the room the info box leaves (LayoutGraphInfoBox).
    int32_t rightLimit;
    int32_t bottomLimit;
    int32_t leftOffset;
    int32_t topOffset;
    // In and out: extra room below the X labels, raised by slanted labels.
    int32_t extraSpace;
};

// Places the plot rectangle. The tick tables hold the axis' tick count + 1
// entries (entry 0 spare) and may be null (that axis is not measured). The
// info-box kind, count and labels go to LayoutGraphInfoBox (for the forest
// plots with count 0 and no labels: their labels are the rows). The variant
// is read for graph types 80 and 200 only. On the polar and
// coverage-ellipse plots the context's X and Y scales are written too.
void LayoutPlotArea(int32_t graphType, DrawContext* context, GraphRecord& graph, bool measureXLabels,
                    bool measureYLabels, const TickTableEntry* xTable, const TickTableEntry* yTable,
                    int32_t aspectMode, double aspectLength1, double aspectLength2, uint8_t infoBoxKind,
                    int32_t infoBoxCount, const InfoBoxLabel* infoBoxLabels, int32_t titleLines, int32_t xTitleLines,
                    int32_t yTitleLines, int32_t variant, PlotAreaMeasures& measures);

// The info box's part of the layout, in the measuring pass of every paint:
// sets up a new box's defaults once, refreshes its entries when the label
// set changed (count < 0 lists them in reverse; at most 24), decides
// whether it has anything to show, stores its size in the context and
// gives back the room it leaves: the right and bottom limits of the plot
// area and the offsets by which a box docked on the left or at the top
// pushes it. The graph's text font is current afterwards.
void LayoutGraphInfoBox(DrawContext* context, GraphRecord& graph, uint8_t kind, int32_t count,
                        const InfoBoxLabel* labels, int32_t& rightLimit, int32_t& bottomLimit, int32_t& leftOffset,
                        int32_t& topOffset);
