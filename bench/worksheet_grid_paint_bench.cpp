// Painting the grid on a sheet of 1,048,576 rows by 10 columns, in a data
// window whose left pane is 1920 x 1080 pixels: a full repaint of the pane
// (headers, lines, every shown cell evaluated, frame and header
// highlights), the view far down the sheet; and one step of a dragged
// selection (one more row inverted). Goal: a full paint under 16.7 ms.
#include "app/base/fonts.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/document_hooks.h"
#include "app/worksheet/grid_marks.h"
#include "app/worksheet/grid_paint.h"
#include "bench/bench_data_window.h"
#include "platform/user.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int32_t kPaneWidth = 1920;
constexpr int32_t kPaneHeight = 1080;

struct Frame : BenchFrame
{
    HWND window = nullptr;
};

// The window is made once; the pane is then sized to the goal's pixels.
Frame OpenOnAFullSheet()
{
    FillFullSheet();
    Frame f;
    static_cast<BenchFrame&>(f) = MakeDataWindowFrame(kPaneWidth + 60, kPaneHeight + 80);
    f.window = ShowDataWindow(WideView(), true);
    if (f.window != nullptr) {
        MoveWindow(DataWin.leftPane, 0, 0, kPaneWidth, kPaneHeight, FALSE);
        RestoreGridView(600000, 3, 0, 2, 0, 2);
        RefreshGridPanes(kRefreshAll);
    }
    return f;
}

void Close(const Frame& f)
{
    CloseDataWindowFrame(f);
}

void PaneCounters(benchmark::State& state)
{
    RECT rc{};
    GetClientRect(DataWin.leftPane, &rc);
    state.counters["pane_width"] = rc.right - rc.left;
    state.counters["pane_height"] = rc.bottom - rc.top;
}

void BM_PaintA1920x1080Pane(benchmark::State& state)
{
    const Frame f = OpenOnAFullSheet();
    if (f.window == nullptr) {
        state.SkipWithError("the window was not made");
        return;
    }
    for (auto _ : state) {
        InvalidateRect(DataWin.leftPane, nullptr, TRUE);
        UpdateWindow(DataWin.leftPane);
    }
    PaneCounters(state);
    Close(f);
}
BENCHMARK(BM_PaintA1920x1080Pane)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_DragSelectionOneRowFurther(benchmark::State& state)
{
    const Frame f = OpenOnAFullSheet();
    if (f.window == nullptr) {
        state.SkipWithError("the window was not made");
        return;
    }
    const int32_t top = DataWin.view.firstRow;
    InvertSelection(0, top, 5, top + 10);
    bool grown = false;
    for (auto _ : state) {
        if (grown) {
            InvertSelectionChange(0, top, 5, top + 11, 0, top, 5, top + 10);
        } else {
            InvertSelectionChange(0, top, 5, top + 10, 0, top, 5, top + 11);
        }
        grown = !grown;
    }
    PaneCounters(state);
    Close(f);
}
BENCHMARK(BM_DragSelectionOneRowFurther)->Unit(benchmark::kMicrosecond);

} // namespace
