// A rendering of a captured graph window into a bitmap of the window's
// size, now: the window's own repaint copies its cached picture and runs
// no paint callback, so a test that changes the records and wants the
// callback to run again renders through this.
#pragma once

#include "app/graphs/draw_context.h"
#include "app/graphs/graph_render.h"
#include "tests/app/procedures/harness/procedure_harness.h"

inline void RenderGraphNow(const procedure_harness::CapturedGraph& graph)
{
    int32_t width = 800, height = 600;
    GetGraphWindowClientSize(graph.window, width, height);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bits = CreateCompatibleBitmap(dc, width, height);
    HGDIOBJ old = SelectObject(dc, bits);
    int32_t hit = 0;
    RenderGraph(WholeGraphRequest(graph.window, dc, kOutputBitmap, width, height), graph.state, hit);
    SelectObject(dc, old);
    DeleteObject(bits);
    DeleteDC(dc);
}
