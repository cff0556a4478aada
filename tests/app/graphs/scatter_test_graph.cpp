#include "tests/app/graphs/scatter_test_graph.h"

#include <cmath>
#include <string>

#include "app/graphs/axis_scale.h"
#include "app/graphs/draw_context.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/info_box.h"
#include "app/graphs/markers.h"
#include "app/graphs/xy_frame.h"

namespace {

// The two groups: x ascending in each.
constexpr double kGroups[2][kScatterGroupSize][2] = {
    {{1.0, 2.1}, {1.8, 2.9}, {2.5, 2.6}, {3.1, 4.0}, {3.9, 4.4}, {4.6, 4.1},
     {5.2, 5.6}, {6.0, 5.9}, {6.7, 6.8}, {7.5, 6.6}, {8.2, 7.9}, {9.0, 8.3}},
    {{0.5, 6.0}, {1.4, 7.2}, {2.2, 7.9}, {3.0, 7.1}, {3.8, 6.2}, {4.5, 5.0},
     {5.3, 4.4}, {6.1, 4.9}, {6.9, 5.8}, {7.6, 7.0}, {8.4, 7.7}, {9.3, 8.8}},
};

struct ScatterParameters {
    bool logarithmicX;
    InfoBoxLabel labels[3];
};

void SetLabel(InfoBoxLabel& label, const std::u16string& text)
{
    for (auto& unit : label) unit = 0;
    for (size_t k = 0; k < text.size() && k + 1 < kInfoBoxLabelCapacity; ++k) label[k] = text[k];
}

void SetText(GraphRecord& graph, uint32_t offset, const std::u16string& text)
{
    SetRecordText(graph, offset, kLabelTextCapacity, WideView(std::u16string_view(text)));
}

POINT Device(const GraphRecord& graph, const RECT& plot, double xScale, double yScale, bool logX, double x,
             double y)
{
    const double xStart = GetRecordDouble(graph, kXStartOffset);
    const double yStart = GetRecordDouble(graph, kYStartOffset);
    const double v = logX ? std::log10(x) : x;
    return POINT{plot.left + DeviceUnits((v - xStart) * xScale + 0.5), plot.bottom - DeviceUnits((y - yStart) * yScale + 0.5)};
}

void SetUpScatter(void* parameters, GraphRecord* graph)
{
    const auto* p = static_cast<const ScatterParameters*>(parameters);
    SetText(*graph, kLabelText1Offset, u"Scatter test graph");
    SetText(*graph, kLabelText2Offset, u"Dose");
    SetText(*graph, kLabelText3Offset, u"Response");
    const bool logX = p != nullptr && p->logarithmicX;
    // A logarithmic axis is scaled over the logarithms of its bounds.
    double xLow = logX ? std::log10(0.5) : 0.0, xHigh = logX ? 1.0 : 10.0, yLow = 0.0, yHigh = 10.0;
    ChooseNiceAxisScale(0, kAxisArgumentX, logX, false, -1, xLow, xHigh, *graph);
    ChooseNiceAxisScale(0, kAxisArgumentY, false, false, -1, yLow, yHigh, *graph);
}

void PaintScatter(DrawContext* context, void* parameters, GraphRecord* graph, GraphViewState* view)
{
    auto* p = static_cast<ScatterParameters*>(parameters);
    const bool logX = p->logarithmicX;
    FrameLayoutArguments layout{0, 0, 0, kInfoBoxMarker, 2, p->labels, 0};
    PaintGraphFrame(0, context, *graph, view, {true, true, logX}, {true, true, false}, layout);
    const RECT plot{context->clipLeft, context->clipTop, context->clipRight, context->clipBottom};
    for (int32_t group = 0; group < 2; ++group) {
        POINT points[kScatterGroupSize];
        for (int32_t i = 0; i < kScatterGroupSize; ++i)
            points[i] = Device(*graph, plot, context->xScale, context->yScale, logX, kGroups[group][i][0],
                               kGroups[group][i][1]);
        DrawMarkers(context, points, kScatterGroupSize, 500 + group, 600 + group);
    }
    DrawGraphInfoBox(context, *graph, view);
}

void FreeScatter(void* parameters) { delete static_cast<ScatterParameters*>(parameters); }

} // namespace

HWND OpenScatterTestGraph(const ScatterTestOptions& options)
{
    auto* parameters = new ScatterParameters{};
    parameters->logarithmicX = options.logarithmicX;
    SetLabel(parameters->labels[0], u"");
    SetLabel(parameters->labels[1], u"Placebo");
    SetLabel(parameters->labels[2], u"Treated");
    GraphRecord* graph = NewGraphRecord();
    if (graph) SetUpScatter(parameters, graph);
    void* handed = parameters;
    SavedAnalysis* item = options.item;
    return CreateGraphWindow(options.graphType, 100, 0, PaintScatter, &handed, &graph, FreeScatter, nullptr, nullptr,
                             nullptr, SetUpScatter, &item, false);
}

double ScatterValue(int32_t group, int32_t i, GraphAxis axis)
{
    return kGroups[group][i][axis == GraphAxis::X ? 0 : 1];
}

POINT ScatterPoint(const GraphWindowState* state, int32_t group, int32_t i)
{
    const GraphRecord& graph = *state->graph;
    const bool logX = GetRecordInt32(graph, kXScaleKindOffset) == kScaleLogarithmic;
    return Device(graph, state->view.plot, state->view.xScale, state->view.yScale, logX, kGroups[group][i][0],
                  kGroups[group][i][1]);
}
