// Scrolling and moving the current cell in a data window whose pane is
// about 1920 x 1080 pixels, over a sheet of 1,048,576 rows by 10 columns.
// Each step is timed with the paint it leaves (the window is updated at
// once), so a figure is what the user waits for: a row scroll paints one
// band, a page scroll and a thumb move to the end paint the whole pane,
// and an arrow move inside the view repaints no cell at all (the frame
// is toggled in place; "cells_repainted" counts the moves that left
// anything to paint). Goal: a page under 16.7 ms (one frame at 60 Hz).
#include "app/base/fonts.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/document_hooks.h"
#include "app/worksheet/grid_keys.h"
#include "app/worksheet/grid_scroll.h"
#include "bench/bench_data_window.h"
#include "platform/controls.h"
#include "platform/user.h"

#include <benchmark/benchmark.h>

namespace {

struct Window
{
    HWND frame = nullptr;
    HWND client = nullptr;
    HWND data = nullptr;
};

Window& Shown()
{
    static Window w;
    return w;
}

// One window over the full sheet for every benchmark of the run.
HWND FullSheetWindow()
{
    Window& w = Shown();
    if (w.data != nullptr) return w.data;
    FillFullSheet();
    const BenchFrame f = MakeDataWindowFrame(1940, 1160);
    w.frame = f.frame;
    w.client = f.client;
    w.data = ShowDataWindow(WideView(), true);
    return w.data;
}

bool NothingToPaint()
{
    RECT update{};
    return !GetUpdateRect(DataWin.leftPane, &update, FALSE);
}

void Scroll(HWND window, int code, int thumb = 0)
{
    SendMessageW(window, WM_VSCROLL, MAKEWPARAM(code, thumb), 0);
    UpdateWindow(DataWin.leftPane);
}

void Key(HWND window, WPARAM key)
{
    SendMessageW(window, WM_KEYDOWN, key, 1);
    UpdateWindow(DataWin.leftPane);
}

void Report(benchmark::State& state, int64_t steps)
{
    state.counters["ms_per_step"] =
        benchmark::Counter(static_cast<double>(steps) * 1e-3,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_RowScroll(benchmark::State& state)
{
    HWND window = FullSheetWindow();
    if (window == nullptr) {
        state.SkipWithError("the window was not made");
        return;
    }
    Scroll(window, SB_THUMBPOSITION, 1000);
    int64_t steps = 0;
    for (auto _ : state) {
        Scroll(window, (steps & 1) != 0 ? SB_LINEUP : SB_LINEDOWN);
        ++steps;
    }
    Report(state, steps);
}
BENCHMARK(BM_RowScroll)->Unit(benchmark::kMillisecond);

void BM_PageScroll(benchmark::State& state)
{
    HWND window = FullSheetWindow();
    if (window == nullptr) {
        state.SkipWithError("the window was not made");
        return;
    }
    Scroll(window, SB_THUMBPOSITION, 1000);
    int64_t steps = 0;
    for (auto _ : state) {
        Scroll(window, (steps & 1) != 0 ? SB_PAGEUP : SB_PAGEDOWN);
        ++steps;
    }
    Report(state, steps);
}
BENCHMARK(BM_PageScroll)->Unit(benchmark::kMillisecond);

void BM_PageDownKey(benchmark::State& state)
{
    HWND window = FullSheetWindow();
    if (window == nullptr) {
        state.SkipWithError("the window was not made");
        return;
    }
    GoToCell(DataWin.leftPane, 0, 1, false);
    UpdateWindow(DataWin.leftPane);
    int64_t steps = 0;
    for (auto _ : state) {
        Key(window, (steps & 1) != 0 ? VK_PRIOR : VK_NEXT);
        ++steps;
    }
    state.counters["row"] = CurrentRow();
    Report(state, steps);
}
BENCHMARK(BM_PageDownKey)->Unit(benchmark::kMillisecond);

// The thumb released at the bar's end, then at its top again.
void BM_ThumbToTheEnd(benchmark::State& state)
{
    HWND window = FullSheetWindow();
    if (window == nullptr) {
        state.SkipWithError("the window was not made");
        return;
    }
    int minimum = 0, maximum = 0;
    GetScrollRange(DataWin.vScrollBar, SB_CTL, &minimum, &maximum);
    int64_t steps = 0;
    for (auto _ : state) {
        Scroll(window, SB_THUMBPOSITION, (steps & 1) != 0 ? 0 : maximum);
        ++steps;
    }
    state.counters["thumb_end"] = maximum;
    Report(state, steps);
}
BENCHMARK(BM_ThumbToTheEnd)->Unit(benchmark::kMillisecond);

// 1,000 arrow moves inside the view, down and back up again.
void BM_ThousandArrowMoves(benchmark::State& state)
{
    HWND window = FullSheetWindow();
    if (window == nullptr) {
        state.SkipWithError("the window was not made");
        return;
    }
    GoToCell(DataWin.leftPane, 2, 20, false);
    UpdateWindow(DataWin.leftPane);
    int64_t repainted = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            SendMessageW(window, WM_KEYDOWN, (i / 5) % 2 == 0 ? VK_DOWN : VK_UP, 1);
            if (!NothingToPaint()) {
                ++repainted;
                UpdateWindow(DataWin.leftPane);
            }
        }
    }
    state.counters["cells_repainted"] = static_cast<double>(repainted);
    state.counters["us_per_move"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 1000 * 1e-6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ThousandArrowMoves)->Unit(benchmark::kMillisecond);

} // namespace
