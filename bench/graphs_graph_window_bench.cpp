// The graph window's test graph on a 640 x 480 window: a repaint from the
// cached picture against a full rendering through the paint callback, and
// a hit test over the graph (goal: a cached repaint well under a
// millisecond, a hit test under 5 ms).
#include <benchmark/benchmark.h>

#include "app/document/document_windows.h"
#include "app/graphs/colour_schemes.h"
#include "app/graphs/graph_render.h"
#include "app/graphs/graph_window.h"
#include "platform/gdi.h"
#include "platform/gdiplus.h"
#include "platform/user.h"
#include "tests/app/graphs/graph_test_frame.h"
#include "tests/app/graphs/test_graph_procedure.h"

namespace {

struct Bench {
    ULONG_PTR token = 0;
    HWND graph = nullptr;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    Bench()
    {
        Gdiplus::GdiplusStartupInput input;
        GdiplusStartup(&token, &input, nullptr);
        GraphWindowServices s = qvtest::OpenGraphTestFrame();
        SetGraphWindowServices(s);
        InitGraphWindowModule();
        ResetGraphFormattingDefaults();
        TestGraphParameters* parameters = nullptr;
        graph = OpenTestGraph(parameters);
        MoveWindow(graph, 0, 0, 640, 480, TRUE);
        HDC screen = GetDC(graph);
        dc = CreateCompatibleDC(screen);
        bitmap = CreateCompatibleBitmap(screen, 700, 560);
        SelectObject(dc, bitmap);
        ReleaseDC(graph, screen);
    }
    ~Bench()
    {
        DeleteDC(dc);
        DeleteObject(bitmap);
        qvtest::CloseGraphTestFrame();
        GdiplusShutdown(token);
    }
};

Bench& Shared()
{
    static Bench bench;
    return bench;
}

void BM_RepaintFromCache(benchmark::State& state)
{
    Bench& b = Shared();
    GraphWindowState* window = GetGraphWindowState(b.graph);
    PaintGraphToDC(b.graph, b.dc, window);
    const uint32_t full = GraphFullPaintCount();
    for (auto _ : state) PaintGraphToDC(b.graph, b.dc, window);
    // The share of repaints that ran the paint callback: 0 when every one
    // was a copy of the cache.
    state.counters["painted"] =
        benchmark::Counter(static_cast<double>(GraphFullPaintCount() - full) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_RepaintFromCache)->Unit(benchmark::kMicrosecond);

void BM_FullRender(benchmark::State& state)
{
    Bench& b = Shared();
    GraphWindowState* window = GetGraphWindowState(b.graph);
    for (auto _ : state) {
        DiscardGraphCache(window);
        PaintGraphToDC(b.graph, b.dc, window);
    }
}
BENCHMARK(BM_FullRender)->Unit(benchmark::kMicrosecond);

void BM_HitTest(benchmark::State& state)
{
    Bench& b = Shared();
    GraphWindowState* window = GetGraphWindowState(b.graph);
    int32_t x = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(HitTestGraph(b.graph, window, 100 + x, 240));
        x = (x + 7) % 400;
    }
}
BENCHMARK(BM_HitTest)->Unit(benchmark::kMicrosecond);

} // namespace
