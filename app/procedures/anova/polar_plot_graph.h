// The polar plot's window callbacks: the paint (the framework's polar
// frame, the angle spokes with their labels, the markers and the line in
// radius order), the information page, the pop-up naming the case under
// the mouse, and the caption and scale.
//
// The plot uses the X scale both across and up, so the circle stays
// round; the outer radius of the drawn circle is minus the X axis's first
// value.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/graphs/graph_window.h"
#include "platform/types.h"

struct PolarPlotParams;

// One spoke of the paint, for tests: its end and label anchor relative to
// the plot's left and bottom, its alignment and its text.
struct PolarSpoke {
    int32_t endX;
    int32_t endY;
    int32_t labelX;
    int32_t labelY;
    int32_t alignment;
    double labelValue;
    bool major;
};

void DrawPolarPlot(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view);
HWND WritePolarPlotGraphInfo(HWND window, void* record);
bool ShowPolarPlotPopup(HWND window, void* record, GraphRecord* graph, GraphViewState* view, int32_t x, int32_t y);
void SetPolarPlotTitles(void* record, GraphRecord* graph);

// trunc((angle mod 2 pi) / (pi / 2)): 0 upper right, 1 upper left, 2 lower
// left, 3 lower right.
int32_t AngleQuadrant(double angle);
// The spokes of the record's unit and direction, as the paint draws them,
// on a plot of the outer radius and scale with text of line height h and
// average character width w; at most 21.
int32_t ListPolarSpokes(const PolarPlotParams& record, double outerRadius, double scale, int32_t h, int32_t w,
                        PolarSpoke (&spokes)[21]);
// The label of a spoke in radians: "0", "Π/4" ... "7Π/4" for the eight
// eighths of a turn, empty for any other value.
void RadianSpokeLabel(double value, WideSpan text);
// The device pixel of a case on the plot (left and bottom in device units).
POINT PolarPlotPixel(const GraphRecord& graph, int32_t left, int32_t bottom, double scale, double x, double y);
