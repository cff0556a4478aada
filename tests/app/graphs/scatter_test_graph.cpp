#include "tests/app/graphs/scatter_test_graph.h"

#include <string>

#include "app/graphs/axis_scale.h"
#include "app/graphs/element_styles.h"
#include "app/graphs/fit_lines.h"
#include "app/graphs/info_box.h"
#include "app/graphs/markers.h"
#include "app/graphs/xy_frame.h"

namespace {

constexpr int32_t kGroupSize = 12;
constexpr double kGroups[2][kGroupSize][2] = {
    {{1.0, 2.1}, {1.8, 2.9}, {2.5, 2.6}, {3.1, 4.0}, {3.9, 4.4}, {4.6, 4.1},
     {5.2, 5.6}, {6.0, 5.9}, {6.7, 6.8}, {7.5, 6.6}, {8.2, 7.9}, {9.0, 8.3}},
    {{0.5, 6.0}, {1.4, 7.2}, {2.2, 7.9}, {3.0, 7.1}, {3.8, 6.2}, {4.5, 5.0},
     {5.3, 4.4}, {6.1, 4.9}, {6.9, 5.8}, {7.6, 7.0}, {8.4, 7.7}, {9.3, 8.8}},
};

InfoBoxLabel g_labels[3];
RECT g_plots[kOutputSvg + 1] = {};

void SetLabel(int32_t i, const std::u16string& text)
{
    for (auto& unit : g_labels[i]) unit = 0;
    for (size_t k = 0; k < text.size(); ++k) g_labels[i][k] = text[k];
}

void SetText(GraphRecord& graph, uint32_t offset, const std::u16string& text)
{
    SetRecordText(graph, offset, kLabelTextCapacity, WideView(std::u16string_view(text)));
}

POINT Device(const DrawContext* context, const GraphRecord& graph, double x, double y)
{
    const double xStart = GetRecordDouble(graph, kXStartOffset);
    const double yStart = GetRecordDouble(graph, kYStartOffset);
    return POINT{context->clipLeft + DeviceUnits((x - xStart) * context->xScale + 0.5),
                 context->clipBottom - DeviceUnits((y - yStart) * context->yScale + 0.5)};
}

void FreeNothing(void*) {}

} // namespace

void SetUpScatterTestGraph(void*, GraphRecord* graph)
{
    SetText(*graph, kLabelText1Offset, u"Response by dose");
    SetText(*graph, kLabelText2Offset, u"Dose (mg)");
    SetText(*graph, kLabelText3Offset, u"Response");
    double low = 0.0, high = 10.0;
    ChooseNiceAxisScale(0, kAxisArgumentX, false, false, -1, low, high, *graph);
    low = 0.0;
    high = 10.0;
    ChooseNiceAxisScale(0, kAxisArgumentY, false, false, -1, low, high, *graph);
}

void PaintScatterTestGraph(DrawContext* context, void*, GraphRecord* graph, GraphViewState* view)
{
    SetLabel(1, u"Group A");
    SetLabel(2, u"Group B");
    SelectGraphTextFont(context, *graph);
    const FrameLayoutArguments layout{0, 0, 0, kInfoBoxMarker, 2, g_labels, 0};
    PaintGraphFrame(0, context, *graph, view, {true, true, false}, {true, true, false}, layout);
    if (context->outputKind <= kOutputSvg)
        g_plots[context->outputKind] = RECT{context->clipLeft, context->clipTop, context->clipRight, context->clipBottom};
    for (int32_t group = 0; group < 2; ++group) {
        POINT points[kGroupSize];
        for (int32_t i = 0; i < kGroupSize; ++i)
            points[i] = Device(context, *graph, kGroups[group][i][0], kGroups[group][i][1]);
        DrawMarkers(context, points, kGroupSize, 500 + group, 600 + group);
    }
    // Least squares of group A (R: coef(lm(y ~ x))): y = 1.216924 + 0.783141 x.
    SetSeriesPen(context, 2, 1500, 254);
    DrawLinearFitLine(context, *graph, 1.0, 9.0, 0.783141, 1.216924, -1600);
    DrawGraphInfoBox(context, *graph, view);
}

HWND OpenScatterTestGraph()
{
    GraphRecord* graph = NewGraphRecord();
    SetUpScatterTestGraph(nullptr, graph);
    void* parameters = nullptr;
    SavedAnalysis* item = nullptr;
    return CreateGraphWindow(1, 100, 0, PaintScatterTestGraph, &parameters, &graph, FreeNothing, nullptr, nullptr,
                             nullptr, SetUpScatterTestGraph, &item, false);
}

RECT LastScatterPlot(uint8_t outputKind) { return outputKind <= kOutputSvg ? g_plots[outputKind] : RECT{}; }
