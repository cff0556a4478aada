/*
 * Opens a graph window whose paint draws the common test graph, labels it with the current plot
 * and logs that position on printer output. The parameter record is shared by the paint, the free
 * callback and the caller, so the caller may read the log only until the free callback deletes the
 * record.
 */
#include "tests/app/graphs/youden_test_graph.h"

#include <string>

#include "app/graphs/graph_window.h"
#include "app/graphs/text_drawing.h"
#include "tests/app/graphs/test_graph_procedure.h"

namespace {

void PaintTestYouden(DrawContext* context, void* parameters, GraphRecord* graph, GraphViewState* view)
{
    auto* youden = static_cast<TestYoudenParameters*>(parameters);
    PaintTestGraph(context, nullptr, graph, view);
    const int32_t position = youden->youden.currentPosition;
    std::u16string label = u"All plots";
    // Positions count from 1: position 2 reads caseIds[1], while 0 or a position past plotCount
    // keeps the label for all plots.
    if (position > 0 && position <= youden->youden.plotCount) {
        const std::string text = "Case " + std::to_string(youden->caseIds[position - 1]);
        label.assign(text.begin(), text.end());
    }
    DrawTextAt(context, kTextAlignLeft, context->drawingWidth / 20, context->drawingHeight * 19 / 20,
               WideView(std::u16string_view(label)), kTestTitleCode);
    if (context->outputKind == kOutputPrinter) youden->printedPositions.push_back(position);
}

void FreeTestYouden(void* parameters) { delete static_cast<TestYoudenParameters*>(parameters); }

} // namespace

HWND OpenTestYoudenGraph(const std::vector<int32_t>& caseIds, TestYoudenParameters*& parameters)
{
    parameters = new TestYoudenParameters{};
    parameters->caseIds = caseIds;
    parameters->youden.plotCount = static_cast<int32_t>(caseIds.size());
    // Points into the record's own copy, so the caller's vector may go; resizing the copy could
    // leave this pointer dangling.
    parameters->youden.caseIds = parameters->caseIds.data();
    GraphRecord* graph = NewGraphRecord();
    SetUpTestGraph(nullptr, graph);
    void* handed = parameters;
    SavedAnalysis* item = nullptr;
    return CreateGraphWindow(kYoudenPlotGraphType, 100, 0, PaintTestYouden, &handed, &graph, FreeTestYouden, nullptr,
                             nullptr, nullptr, SetUpTestGraph, &item, false);
}
