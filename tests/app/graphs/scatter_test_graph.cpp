/*
 * Draws a scatter graph of two fixed groups of points through the graph window code, and gives
 * tests the same data and device positions to check against. Opening a graph copies the options,
 * sets titles and axis scales in a new record, and hands both to the window with the paint and
 * free callbacks. Painting lays out the frame first, then places the markers from the resulting
 * plot rectangle and scales. Painting and point lookup share one conversion, so they round alike.
 */
#include "tests/app/graphs/scatter_test_graph.h"

#include <cmath>
#include <string>

#include "app/graphs/axis_scale.h"
#include "app/graphs/element_styles.h"
#include "app/graphs/fit_lines.h"
#include "app/graphs/info_box.h"
#include "app/graphs/markers.h"
#include "app/graphs/xy_frame.h"

namespace {

// Indexed by group, point, then x and y. The fit line's coefficients are worked from the first
// group, so changing its numbers means working them out again.
constexpr double kGroups[2][kScatterGroupSize][2] = {
    {{1.0, 2.1}, {1.8, 2.9}, {2.5, 2.6}, {3.1, 4.0}, {3.9, 4.4}, {4.6, 4.1},
     {5.2, 5.6}, {6.0, 5.9}, {6.7, 6.8}, {7.5, 6.6}, {8.2, 7.9}, {9.0, 8.3}},
    {{0.5, 6.0}, {1.4, 7.2}, {2.2, 7.9}, {3.0, 7.1}, {3.8, 6.2}, {4.5, 5.0},
     {5.3, 4.4}, {6.1, 4.9}, {6.9, 5.8}, {7.6, 7.0}, {8.4, 7.7}, {9.3, 8.8}},
};

InfoBoxLabel g_labels[3];
// One plot rectangle for each output kind up to kOutputSvg, all zero until that kind is painted.
RECT g_plots[kOutputSvg + 1] = {};

void SetLabel(int32_t i, const std::u16string& text)
{
    // Clearing the whole label first leaves no tail of a longer earlier text.
    for (auto& unit : g_labels[i]) unit = 0;
    for (size_t k = 0; k < text.size(); ++k) g_labels[i][k] = text[k];
}

void SetText(GraphRecord& graph, uint32_t offset, const std::u16string& text)
{
    SetRecordText(graph, offset, kLabelTextCapacity, WideView(std::u16string_view(text)));
}

bool LogarithmicX(const void* parameters)
{
    return parameters != nullptr && static_cast<const ScatterTestOptions*>(parameters)->logarithmicX;
}

POINT Device(const GraphRecord& graph, const RECT& plot, double xScale, double yScale, double x, double y)
{
    const double xStart = GetRecordDouble(graph, kXStartOffset);
    const double yStart = GetRecordDouble(graph, kYStartOffset);
    // The start and scale of a logarithmic axis are in powers of ten, so x = 10 is placed at 1; x
    // must be above zero there.
    const double v = GetRecordInt32(graph, kXScaleKindOffset) == kScaleLogarithmic ? std::log10(x) : x;
    return POINT{plot.left + DeviceUnits((v - xStart) * xScale + 0.5),
                 plot.bottom - DeviceUnits((y - yStart) * yScale + 0.5)};
}

void FreeOptions(void* parameters) { delete static_cast<ScatterTestOptions*>(parameters); }

} // namespace

void SetUpScatterTestGraph(void* parameters, GraphRecord* graph)
{
    SetText(*graph, kLabelText1Offset, u"Response by dose");
    SetText(*graph, kLabelText2Offset, u"Dose (mg)");
    SetText(*graph, kLabelText3Offset, u"Response");
    const bool logX = LogarithmicX(parameters);
    // A logarithmic axis is scaled over the logarithms of its bounds.
    double low = logX ? std::log10(0.5) : 0.0, high = logX ? 1.0 : 10.0;
    // With logX the bounds are about -0.301 and 1, that is 0.5 to 10, which holds every x from 0.5
    // to 9.3.
    ChooseNiceAxisScale(0, kAxisArgumentX, logX, false, -1, low, high, *graph);
    low = 0.0;
    high = 10.0;
    ChooseNiceAxisScale(0, kAxisArgumentY, false, false, -1, low, high, *graph);
}

void PaintScatterTestGraph(DrawContext* context, void* parameters, GraphRecord* graph, GraphViewState* view)
{
    SetLabel(1, u"Group A");
    SetLabel(2, u"Group B");
    SelectGraphTextFont(context, *graph);
    const bool logX = LogarithmicX(parameters);
    const FrameLayoutArguments layout{0, 0, 0, kInfoBoxMarker, 2, g_labels, 0};
    PaintGraphFrame(0, context, *graph, view, {true, true, logX}, {true, true, false}, layout);
    const RECT plot{context->clipLeft, context->clipTop, context->clipRight, context->clipBottom};
    if (context->outputKind <= kOutputSvg) g_plots[context->outputKind] = plot;
    for (int32_t group = 0; group < 2; ++group) {
        POINT points[kScatterGroupSize];
        for (int32_t i = 0; i < kScatterGroupSize; ++i)
            points[i] = Device(*graph, plot, context->xScale, context->yScale, kGroups[group][i][0],
                               kGroups[group][i][1]);
        DrawMarkers(context, points, kScatterGroupSize, 500 + group, 600 + group);
    }
    // The fit is straight in x itself, so it is left out on a logarithmic axis.
    if (!logX) {
        // Least squares of group A (R: coef(lm(y ~ x))): y = 1.216924 + 0.783141 x.
        SetSeriesPen(context, 2, 1500, 254);
        // Slope comes before intercept; the line runs from y = 2.000 at x = 1 to about 8.265 at x
        // = 9.
        DrawLinearFitLine(context, *graph, 1.0, 9.0, 0.783141, 1.216924, -1600);
    }
    DrawGraphInfoBox(context, *graph, view);
}

HWND OpenScatterTestGraph() { return OpenScatterTestGraph(ScatterTestOptions{}); }

HWND OpenScatterTestGraph(const ScatterTestOptions& options)
{
    auto* parameters = new ScatterTestOptions(options);
    // The window's copy drops the saved item, which is passed to CreateGraphWindow separately.
    parameters->item = nullptr;
    GraphRecord* graph = NewGraphRecord();
    if (graph) SetUpScatterTestGraph(parameters, graph);
    void* handed = parameters;
    SavedAnalysis* item = options.item;
    return CreateGraphWindow(options.graphType, 100, 0, PaintScatterTestGraph, &handed, &graph, FreeOptions, nullptr,
                             nullptr, nullptr, SetUpScatterTestGraph, &item, false);
}

RECT LastScatterPlot(uint8_t outputKind) { return outputKind <= kOutputSvg ? g_plots[outputKind] : RECT{}; }

double ScatterValue(int32_t group, int32_t i, GraphAxis axis)
{
    return kGroups[group][i][axis == GraphAxis::X ? 0 : 1];
}

POINT ScatterPoint(const GraphWindowState* state, int32_t group, int32_t i)
{
    return Device(*state->graph, state->view.plot, state->view.xScale, state->view.yScale, kGroups[group][i][0],
                  kGroups[group][i][1]);
}
