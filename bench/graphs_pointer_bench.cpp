// The pointer over a scatter of 10^6 points in a 640 x 480 graph window:
// a move with the coordinates in the status bar (goal: a few microseconds,
// whatever the number of points), and a move with a hit test of the point
// under the pointer, which renders every point in hit-test mode (goal:
// well under the 100 ms after which a pointer feels slow).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/document/document_windows.h"
#include "app/graphs/axis_scale.h"
#include "app/graphs/colour_schemes.h"
#include "app/graphs/graph_mouse.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/graph_render.h"
#include "app/graphs/graph_window.h"
#include "app/graphs/markers.h"
#include "app/graphs/xy_frame.h"
#include "platform/gdi.h"
#include "platform/gdiplus.h"
#include "platform/user.h"
#include "tests/app/graphs/graph_test_frame.h"

namespace {

constexpr int32_t kPoints = 1000000;
// Coordinates texts shown, to tell moves over the plot from moves beside it.
uint64_t g_shown = 0;

struct Scatter {
    std::vector<double> x;
    std::vector<double> y;
    std::vector<POINT> device;
};

// A fixed cloud in 0..10 x 0..10 (a linear congruential sequence).
Scatter* MakeScatter()
{
    auto* s = new Scatter;
    s->x.resize(kPoints);
    s->y.resize(kPoints);
    s->device.resize(kPoints);
    uint64_t state = 12345;
    const auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    for (int32_t i = 0; i < kPoints; ++i) {
        s->x[i] = 10 * next();
        s->y[i] = 10 * next();
    }
    return s;
}

void PaintScatter(DrawContext* context, void* parameters, GraphRecord* graph, GraphViewState* view)
{
    auto* s = static_cast<Scatter*>(parameters);
    FrameLayoutArguments layout{0, 0, 0, 0, 0, nullptr, 0};
    PaintGraphFrame(0, context, *graph, view, {true, true, false}, {true, true, false}, layout);
    const double xStart = GetRecordDouble(*graph, kXStartOffset);
    const double yStart = GetRecordDouble(*graph, kYStartOffset);
    for (int32_t i = 0; i < kPoints; ++i)
        s->device[i] = POINT{context->clipLeft + DeviceUnits((s->x[i] - xStart) * context->xScale + 0.5),
                             context->clipBottom - DeviceUnits((s->y[i] - yStart) * context->yScale + 0.5)};
    DrawMarkers(context, s->device.data(), kPoints, 500, 600);
}

void SetUpScatter(void*, GraphRecord* graph)
{
    double low = 0, high = 10;
    ChooseNiceAxisScale(0, kAxisArgumentX, false, false, -1, low, high, *graph);
    low = 0;
    high = 10;
    ChooseNiceAxisScale(0, kAxisArgumentY, false, false, -1, low, high, *graph);
}

void FreeScatter(void* parameters) { delete static_cast<Scatter*>(parameters); }

struct Bench {
    ULONG_PTR token = 0;
    HWND graph = nullptr;
    Bench()
    {
        Gdiplus::GdiplusStartupInput input;
        GdiplusStartup(&token, &input, nullptr);
        GraphWindowServices s = qvtest::OpenGraphTestFrame({u"STATIC", u"", true});
        SetGraphWindowServices(s);
        GraphEditServices e{};
        e.SetStatusLiteral = [](WideView) { ++g_shown; };
        e.SetStatusText = [](uint32_t) {};
        SetGraphEditServices(e);
        InitGraphWindowModule();
        ResetGraphFormattingDefaults();
        GraphRecord* record = NewGraphRecord();
        SetUpScatter(nullptr, record);
        void* parameters = MakeScatter();
        SavedAnalysis* item = nullptr;
        graph = CreateGraphWindow(1, 100, 0, PaintScatter, &parameters, &record, FreeScatter, nullptr, nullptr,
                                  nullptr, SetUpScatter, &item, false);
        MoveWindow(graph, 0, 0, 640, 480, TRUE);
        InvalidateRect(graph, nullptr, FALSE);
        UpdateWindow(graph);
    }
    ~Bench()
    {
        qvtest::CloseGraphTestFrame();
        GdiplusShutdown(token);
    }
};

Bench& Shared()
{
    static Bench bench;
    return bench;
}

// The pointer's path: across the plot and back.
POINT PathPoint(const GraphViewState& view, int32_t step)
{
    const RECT& p = view.plot;
    const int32_t w = std::max<int32_t>(1, p.right - p.left);
    const int32_t h = std::max<int32_t>(1, p.bottom - p.top);
    return POINT{p.left + (step * 7) % w, p.top + (step * 5) % h};
}

void BM_PointerMoveWithCoordinates(benchmark::State& state)
{
    Bench& b = Shared();
    GraphWindowState* window = GetGraphWindowState(b.graph);
    int32_t step = 0;
    const uint64_t shown = g_shown;
    for (auto _ : state) {
        const POINT p = PathPoint(window->view, step++);
        SendMessageW(b.graph, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
    }
    // 1 when every move showed its coordinates.
    state.counters["shown"] =
        benchmark::Counter(static_cast<double>(g_shown - shown) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_PointerMoveWithCoordinates)->Unit(benchmark::kMicrosecond);

void BM_PointerMoveWithHitTest(benchmark::State& state)
{
    Bench& b = Shared();
    GraphWindowState* window = GetGraphWindowState(b.graph);
    int32_t step = 0;
    for (auto _ : state) {
        const POINT p = PathPoint(window->view, step++);
        SendMessageW(b.graph, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
        benchmark::DoNotOptimize(HitTestGraph(b.graph, window, p.x, p.y));
    }
}
BENCHMARK(BM_PointerMoveWithHitTest)->Unit(benchmark::kMillisecond);

} // namespace
