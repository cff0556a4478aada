// The interactive dot diagram on 10^6 + 10^6 values (10^5 distinct values
// in each group, so that the curve stays within the points one curve
// holds): the menu command with its dialog answered (reading, sorting, the
// ROC points and the Youden criterion, the window), the paint of the whole
// diagram into a 1,200 x 900 bitmap, and 1,000 presses that move the line.
// The peer is procedures_dot_diagram_timing.R, which times
// pROC::coords(roc, "best") and stripchart() into a 1200 x 900 png() on
// the same values. Run by hand: build/bench/procedures_dot_diagram_bench,
// then the R script, one after the other.
#include <benchmark/benchmark.h>

#include "app/procedures/roctables/dot_diagram.h"
#include "app/procedures/common/graph_procedure.h"
#include "bench_procedure_line.h"
#include "lang/descriptive_ids.h"
#include "lang/framework_ids.h"

namespace {

using namespace bench_line;

constexpr int32_t kGroupSize = 1000000;

// X: ((i * 7919) %% 1000003) %% 100000 / 10 for i = 1..2n, the first n the
// negatives (C = 0), the next n the positives (C = 1) shifted by 2,500.
std::vector<Column> Sheet()
{
    std::vector<double> x(2 * static_cast<size_t>(kGroupSize)), c(x.size());
    for (int32_t i = 1; i <= 2 * kGroupSize; ++i) {
        x[i - 1] = static_cast<double>((static_cast<int64_t>(i) * 7919) % 1000003 % 100000) / 10.0;
        c[i - 1] = i > kGroupSize ? 1 : 0;
        if (i > kGroupSize) x[i - 1] += 2500.0;
    }
    return {NumberColumn(u"X", x), NumberColumn(u"C", c)};
}

HWND Open(Harness& harness, RunCapture& capture)
{
    harness.RunMenuCommand(ID_GRAPHS_INTERACTIVE_DOT_DIAGRAM, IDD_VARS_DOT_PLOT, capture, [](HWND d) {
        SetDlgItemTextW(d, IDC_VARS_NAME_1, u"X");
        SetDlgItemTextW(d, IDC_VARS_NAME_7, u"C");
    });
    return LastGraphProcedureWindow(kDotDiagramGraph);
}

// A started harness with the diagram's window open; none (the benchmark
// skipped) when either failed.
HWND StartedWindow(benchmark::State& state, Harness*& harness)
{
    harness = StartedWithSheet(state, "procedures_dot_diagram_bench", Sheet());
    if (!harness) return nullptr;
    RunCapture capture;
    const HWND window = Open(*harness, capture);
    if (!window) state.SkipWithError("no graph");
    return window;
}

void BM_DotDiagramMenuRun(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_dot_diagram_bench", Sheet());
    if (!harness) return;
    for (auto _ : state) {
        RunCapture capture;
        if (!Open(*harness, capture)) {
            state.SkipWithError("no graph");
            break;
        }
        state.PauseTiming();
        harness->CloseResultsWindows();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DotDiagramMenuRun)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DotDiagramPaint(benchmark::State& state)
{
    Harness* harness = nullptr;
    const HWND window = StartedWindow(state, harness);
    if (!window) return;
    GraphBitmap bitmap(1200, 900);
    for (auto _ : state) bitmap.Paint(window);
    harness->CloseResultsWindows();
}
BENCHMARK(BM_DotDiagramPaint)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DotDiagramThousandPresses(benchmark::State& state)
{
    Harness* harness = nullptr;
    const HWND window = StartedWindow(state, harness);
    if (!window) return;
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
    const DotDiagramParams& p = *static_cast<const DotDiagramParams*>(GetGraphWindowState(window)->parameters);
    const int32_t x = (p.plotLeft + p.plotRight) / 2;
    const int32_t span = p.plotBottom - p.plotTop;
    for (auto _ : state) {
        for (int32_t k = 0; k < 1000; ++k) {
            const LPARAM at = MAKELPARAM(x, p.plotTop + 1 + (k * 37) % (span - 2));
            SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
            SendMessageW(window, WM_LBUTTONUP, 0, at);
        }
    }
    harness->CloseResultsWindows();
}
BENCHMARK(BM_DotDiagramThousandPresses)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
