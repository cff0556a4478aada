/*
 * Sets up, paints and opens a test graph with a frame, two fixed series and an info box.
 * OpenFramedTestGraph passes the setup and paint functions to CreateGraphWindow, and painting
 * reads the axis starts and style bits back from the record. The frame is painted before points
 * are placed, because Device relies on the context's clip edges and scales. The box labels sit in
 * one array shared by all graphs painted here.
 */
#include "tests/app/graphs/framed_test_graph.h"

#include <string>

#include "app/graphs/info_box.h"
#include "app/graphs/lines.h"
#include "app/graphs/markers.h"
#include "app/graphs/xy_frame.h"

namespace {

constexpr int32_t kPoints = 5;
constexpr double kSeries[2][kPoints][2] = {{{1, 2.0}, {3, 6.5}, {5, 4.0}, {7, 8.5}, {9, 7.0}},
                                           {{1, 5.0}, {3, 3.5}, {5, 5.5}, {7, 4.5}, {9, 2.5}}};
InfoBoxLabel g_labels[3];

// Clears the whole label first and copies at most capacity minus one units, so a longer text is
// cut and the label stays null-terminated.
void SetLabel(int32_t i, std::u16string_view text)
{
    for (auto& unit : g_labels[i]) unit = 0;
    for (size_t k = 0; k < text.size() && k + 1 < kInfoBoxLabelCapacity; ++k) g_labels[i][k] = text[k];
}

void SetText(GraphRecord& graph, uint32_t offset, std::u16string_view text)
{
    SetRecordText(graph, offset, kLabelTextCapacity, WideView(text));
}

// With xStart 0, xScale 30 and clipLeft 50, x = 3 gives 50 + DeviceUnits(90.5). Y is subtracted
// from the bottom edge because device rows grow downwards.
POINT Device(const DrawContext* context, const GraphRecord& graph, double x, double y)
{
    const double xStart = GetRecordDouble(graph, kXStartOffset);
    const double yStart = GetRecordDouble(graph, kYStartOffset);
    return POINT{context->clipLeft + DeviceUnits((x - xStart) * context->xScale + 0.5),
                 context->clipBottom - DeviceUnits((y - yStart) * context->yScale + 0.5)};
}

} // namespace

void SetUpFramedTestGraph(void* parameters, GraphRecord* graph)
{
    SetUpTestGraph(parameters, graph);
    SetText(*graph, kLabelText2Offset, u"Weeks");
    SetText(*graph, kLabelText3Offset, u"Score");
    // Runs after SetUpTestGraph, so whatever that left in these slots is overwritten.
    for (uint32_t slot = 0; slot < 2 * kReferenceValueSlots; ++slot)
        SetRecordDouble(*graph, kXReferenceValuesOffset + 8 * slot, kGraphMissingValue);
}

void PaintFramedTestGraph(DrawContext* context, void* parameters, GraphRecord* graph, GraphViewState* view)
{
    auto* test = static_cast<TestGraphParameters*>(parameters);
    if (test) ++test->paintCount;
    SetLabel(0, u"");
    SetLabel(1, u"Group A");
    SetLabel(2, u"Group B");
    SelectGraphTextFont(context, *graph);
    const FrameLayoutArguments layout{0, 0, 0, kInfoBoxMarker, 2, g_labels, 0};
    // Read anew at each paint, so a changed grid bit in the style table shows the next time the
    // graph is drawn.
    const bool grid = (GraphStyleTable(*graph)[1] & kFrameGridLinesBit) != 0;
    PaintGraphFrame(1, context, *graph, view, {true, grid, false}, {true, grid, false}, layout);
    for (int32_t s = 0; s < 2; ++s) {
        POINT points[kPoints];
        for (int32_t i = 0; i < kPoints; ++i) points[i] = Device(context, *graph, kSeries[s][i][0], kSeries[s][i][1]);
        // The polyline gets its own copy, so the markers use the original points whatever clipping
        // does to the array.
        POINT line[kPoints];
        for (int32_t i = 0; i < kPoints; ++i) line[i] = points[i];
        DrawClippedPolyline(context, line, kPoints, kTestSeriesCode + s);
        DrawMarkers(context, points, kPoints, 500 + s, 600 + s);
    }
    DrawGraphInfoBox(context, *graph, view);
}

// The caller's pointer and the window's share one parameter object, so a test can read paintCount
// while the window is open. FreeTestGraphParameters goes to the window for releasing it.
HWND OpenFramedTestGraph(TestGraphParameters*& parameters, int32_t graphType)
{
    parameters = new TestGraphParameters{};
    GraphRecord* graph = NewGraphRecord();
    SetUpFramedTestGraph(nullptr, graph);
    // A separate void pointer, because the window takes the address of a void* and the caller's
    // typed pointer cannot serve as one.
    void* handed = parameters;
    SavedAnalysis* item = nullptr;
    return CreateGraphWindow(graphType, 100, 0, PaintFramedTestGraph, &handed, &graph, FreeTestGraphParameters,
                             nullptr, nullptr, nullptr, SetUpFramedTestGraph, &item, false);
}
