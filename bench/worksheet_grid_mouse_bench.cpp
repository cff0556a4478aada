// One step of a mouse drag over the data window's grid on a sheet of
// 1,048,576 rows by 10 columns: the pointer moves to another cell inside
// the view (the difference of the old and new block inverted, the
// selection set, the size hint made), or, as a tick of the auto-scroll
// timer, lies below the grid (the same, plus one row scrolled and the
// uncovered band painted). Reported: microseconds per step.
#include "app/base/fonts.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/document_hooks.h"
#include "app/worksheet/entry_bar.h"
#include "app/worksheet/grid_mouse.h"
#include "bench/bench_data_window.h"
#include "platform/user.h"

#include <benchmark/benchmark.h>

namespace {

struct Selection
{
    bool present = false;
    int32_t kind = 0, c1 = 0, r1 = 0, c2 = 0, r2 = 0;
};
Selection g_selection;

struct Frame : BenchFrame
{
    HWND window = nullptr;
};

Frame OpenOnAFullSheet()
{
    FillFullSheet();
    DataWindowServices services{};
    services.GetSelection = [](int32_t& kind, int32_t& c1, int32_t& r1, int32_t& c2, int32_t& r2) {
        kind = g_selection.kind, c1 = g_selection.c1, r1 = g_selection.r1;
        c2 = g_selection.c2, r2 = g_selection.r2;
        return g_selection.present;
    };
    services.SetSelection = [](int32_t kind, int32_t c1, int32_t r1, int32_t c2, int32_t r2) {
        g_selection = {true, kind, c1, r1, c2, r2};
    };
    services.ClearSelection = [] { g_selection = {}; };
    SetDataWindowServices(services);
    Frame f;
    static_cast<BenchFrame&>(f) = MakeDataWindowFrame(1000, 700);
    f.window = ShowDataWindow(WideView(), true);
    if (f.window != nullptr) UpdateWindow(DataWin.leftPane);
    return f;
}

void Close(const Frame& f)
{
    CloseDataWindowFrame(f);
    SetDataWindowServices(DataWindowServices{});
}

// A pane point in the middle of column c, data row band k (k = 0 the first
// data row shown).
POINT CellPoint(int32_t column, int32_t band)
{
    int32_t x = GetRowHeaderWidth(DataWin.leftPane);
    for (int32_t c = 0; c < column; ++c)
        x += GetColumnPixelWidth(c);
    x += GetColumnPixelWidth(column) / 2;
    const int32_t y = GetEntryBarHeight() + (band + 2) * DataWin.metrics.rowHeight +
                      DataWin.metrics.rowHeight / 2;
    return {x, y};
}

void BM_DragStepInsideTheView(benchmark::State& state)
{
    const Frame f = OpenOnAFullSheet();
    if (f.window == nullptr) {
        state.SkipWithError("the window was not made");
        return;
    }
    HWND pane = DataWin.leftPane;
    const POINT start = CellPoint(1, 2);
    BeginCellDrag(pane, start.x, start.y);
    const POINT a = CellPoint(4, 10);
    const POINT b = CellPoint(6, 14);
    int64_t steps = 0;
    for (auto _ : state) {
        const POINT& p = (steps & 1) ? b : a;
        ExtendDragSelection(false, pane, p.x, p.y);
        ++steps;
    }
    EndDragSelection(pane);
    state.counters["us_per_step"] =
        benchmark::Counter(static_cast<double>(steps) * 1e-6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    Close(f);
}
BENCHMARK(BM_DragStepInsideTheView)->Unit(benchmark::kMicrosecond);

void BM_AutoScrollTickBelowTheGrid(benchmark::State& state)
{
    const Frame f = OpenOnAFullSheet();
    if (f.window == nullptr) {
        state.SkipWithError("the window was not made");
        return;
    }
    HWND pane = DataWin.leftPane;
    RECT client{};
    GetClientRect(pane, &client);
    const POINT start = CellPoint(1, 2);
    BeginCellDrag(pane, start.x, start.y);
    const int32_t below = client.bottom + 4 * DataWin.metrics.charWidth;
    int64_t steps = 0;
    for (auto _ : state) {
        ExtendDragSelection(true, pane, start.x + (steps & 1) * 60, below);
        UpdateWindow(pane);
        ++steps;
    }
    EndDragSelection(pane);
    state.counters["first_row"] = static_cast<double>(DataWin.view.firstRow);
    state.counters["us_per_step"] =
        benchmark::Counter(static_cast<double>(steps) * 1e-6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    Close(f);
}
BENCHMARK(BM_AutoScrollTickBelowTheGrid)->Unit(benchmark::kMicrosecond);

} // namespace
