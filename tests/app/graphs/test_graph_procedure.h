// A graph procedure for the tests of the graph window: it fills a
// GraphRecord with a title and an axis block, and paints the graph objects
// behind the graph, a frame, a series with markers and the title, each
// with its own element code so that a hit test can find it. A delay per
// paint stands for a long drawing loop that polls for Stop.
#pragma once

#include <cstdint>

#include "app/graphs/graph_window.h"

struct TestGraphParameters {
    int32_t paintCount;
    int32_t setUpCount;
    // Each paint polls PollCancel this many times (0: none).
    int32_t pollsPerPaint;
    // Set when a poll saw the window's records gone.
    bool sawRecordsGone;
};

// Element codes the test graph draws with.
constexpr int32_t kTestSeriesCode = 700;
constexpr int32_t kTestFrameCode = 22;
constexpr int32_t kTestTitleCode = 3;

// Counts of the parameter records freed through the callback.
extern int32_t g_testGraphFreed;

// Fills a prepared record: title, both axes 0..10 with 6 ticks.
void SetUpTestGraph(void* parameters, GraphRecord* graph);
void PaintTestGraph(DrawContext* context, void* parameters, GraphRecord* graph, GraphViewState* view);
void FreeTestGraphParameters(void* parameters);
// A new test graph window (title id and graph type as given).
HWND OpenTestGraph(TestGraphParameters*& parameters, int32_t titleId = 0, SavedAnalysis* item = nullptr,
                   int32_t sliderKind = 0, int32_t graphType = 1);
// The device point of series point i (of the five) in the view's plot.
POINT TestSeriesPoint(const GraphViewState& view, int32_t i);
// A new saved analysis of a graph (kind 1) with an empty graph blob, as a
// graph window takes one to keep its record in.
SavedAnalysis* NewTestGraphItem();
