/*
 * Opens graph windows for tests and paints a fixed five-point graph in them. OpenTestGraph fills a
 * record through SetUpTestGraph and hands it, the parameters and the callbacks to
 * CreateGraphWindow. Each paint derives the plot rectangle and the scales from the drawing size
 * and leaves them in the view, where TestSeriesPoint reads them; a view must therefore have been
 * painted before its points mean anything. A paint can also serve window messages partway, so that
 * tests can close or repaint a window while it is drawing.
 */
#include "tests/app/graphs/test_graph_procedure.h"

#include <cstring>

#include "app/base/long_operation.h"
#include "app/document/saved_analyses.h"
#include "app/graphs/graph_object_drawing.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/lines.h"
#include "app/graphs/markers.h"
#include "app/graphs/text_drawing.h"
#include "platform/user.h"
#include "support/memory.h"

int32_t g_testGraphFreed = 0;

namespace {
constexpr double kSeries[5] = {2.0, 6.5, 4.0, 8.5, 7.0};
}

void SetUpTestGraph(void* parameters, GraphRecord* graph)
{
    // OpenTestGraph passes null for its own call, so setUpCount leaves that one out.
    if (parameters) ++static_cast<TestGraphParameters*>(parameters)->setUpCount;
    SetRecordText(*graph, kLabelText1Offset, kLabelTextCapacity, WideView(std::u16string_view(u"Test graph")));
    GraphAxisFields axis{0.0, 10.0, 2.0, 0.0, 10.0, 0, 6, 1, kScaleLinear};
    WriteGraphAxis(*graph, GraphAxis::X, axis);
    WriteGraphAxis(*graph, GraphAxis::Y, axis);
}

SavedAnalysis* NewTestGraphItem()
{
    SavedAnalysis* item = nullptr;
    Allocate(item, sizeof(SavedAnalysis));
    *item = SavedAnalysis{};
    // The assignment above resets every field, so the blob must be attached after it or its
    // pointer would be lost.
    Allocate(item->blob, kGraphBlobSize);
    std::memset(item->blob, 0, kGraphBlobSize);
    item->blobSize = kGraphBlobSize;
    item->kind = 1;
    return item;
}

POINT TestSeriesPoint(const GraphViewState& view, int32_t i)
{
    // Point i sits at 2i + 1 on the X axis, and i must be 0 to 4. For a 600 by 400 drawing the
    // plot is 90 to 540 by 60 to 340 and the scales are 45 and 28, so point 0 (1, 2.0) lands at 90
    // + 45 = 135 and 340 - 56 = 284.
    const RECT& p = view.plot;
    return POINT{p.left + static_cast<LONG>((i * 2 + 1) * view.xScale + 0.5),
                 p.bottom - static_cast<LONG>(kSeries[i] * view.yScale + 0.5)};
}

void PaintTestGraph(DrawContext* context, void* parameters, GraphRecord* graph, GraphViewState* view)
{
    auto* test = static_cast<TestGraphParameters*>(parameters);
    if (test) ++test->paintCount;
    const int32_t w = context->drawingWidth;
    const int32_t h = context->drawingHeight;
    view->plot = RECT{w * 15 / 100, h * 15 / 100, w * 90 / 100, h * 85 / 100};
    // The divisor is the length of the axes set in SetUpTestGraph; change both together.
    view->xScale = (view->plot.right - view->plot.left) / 10.0;
    view->yScale = (view->plot.bottom - view->plot.top) / 10.0;
    const RECT& p = view->plot;
    // As a frame painter does: the objects behind the graph first.
    DrawGraphObjectLayer(context, context->dc, *graph, *view, true);
    DrawLine(context, p.left, p.bottom, p.right, p.bottom, kTestFrameCode);
    DrawLine(context, p.left, p.top, p.left, p.bottom, kTestFrameCode);
    DrawLine(context, p.left, p.top, p.right, p.top, kTestFrameCode);
    DrawLine(context, p.right, p.top, p.right, p.bottom, kTestFrameCode);
    POINT points[5];
    for (int32_t i = 0; i < 5; ++i) points[i] = TestSeriesPoint(*view, i);
    POINT line[5];
    // The polyline gets a copy, so the markers use the computed points whatever DrawPolyline does
    // to its array.
    for (int32_t i = 0; i < 5; ++i) line[i] = points[i];
    DrawPolyline(context, line, 5, kTestSeriesCode);
    DrawMarkers(context, points, 5, 500, 600);
    WCHAR title[kLabelTextCapacity] = {};
    GetRecordText(*graph, kLabelText1Offset, kLabelTextCapacity, WideSpan(title));
    DrawTextAt(context, kTextAlignCentre, w / 2, p.top - 6, WideView(std::u16string_view(title)), kTestTitleCode);
    if (test) {
        // A loop that serves every waiting message of the window, as a
        // nested message loop would: closes, commands and paints arrive in
        // the middle of the drawing.
        for (int32_t i = 0; i < test->pollsPerPaint; ++i) {
            MSG msg;
            while (PeekMessageW(&msg, context->window, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
            PollCancel(context->window);
            // Looked up afresh in each round, since a message just served may have closed the
            // window. The graph pointer is only compared here, not followed.
            GraphWindowState* state = GetGraphWindowState(context->window);
            if (state == nullptr || state->graph != graph) test->sawRecordsGone = true;
        }
    }
}

void FreeTestGraphParameters(void* parameters)
{
    ++g_testGraphFreed;
    delete static_cast<TestGraphParameters*>(parameters);
}

HWND OpenTestGraph(TestGraphParameters*& parameters, int32_t titleId, SavedAnalysis* item, int32_t sliderKind,
                   int32_t graphType)
{
    parameters = new TestGraphParameters{};
    GraphRecord* graph = NewGraphRecord();
    SetUpTestGraph(nullptr, graph);
    SetRecordInt32(*graph, kSliderKindOffset, sliderKind);
    SetRecordInt32(*graph, kSliderValueOffset, 40);
    // CreateGraphWindow receives the addresses of these locals, so whatever it stores there leaves
    // the caller's parameters pointer intact for reading the counts.
    void* handed = parameters;
    SavedAnalysis* handedItem = item;
    return CreateGraphWindow(graphType, 100, titleId, PaintTestGraph, &handed, &graph, FreeTestGraphParameters, nullptr,
                             nullptr, nullptr, SetUpTestGraph, &handedItem, false);
}
