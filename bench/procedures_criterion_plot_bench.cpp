// The plot versus criterion values on 5 x 10^5 + 5 x 10^5 values (10^5
// distinct values in each group; a worksheet holds 1,048,575 rows, so
// 10^6 + 10^6 cases do not fit one column): the menu command with its dialog answered for
// the cost plot with four prevalences and the sample prevalence (reading,
// sorting, the points, the direction, the range and optima of five
// curves, the window), and the paint of the five curves into a 1,200 x 900
// bitmap. The peer is procedures_criterion_plot_timing.R, which times
// pROC::coords(roc, "all") and the same per-point costs on the same
// values. Run by hand: build/bench/procedures_criterion_plot_bench, then
// the R script, one after the other.
#include <benchmark/benchmark.h>

#include "app/procedures/common/graph_procedure.h"
#include "app/procedures/roctables/criterion_plot.h"
#include "bench_procedure_line.h"
#include "lang/descriptive_ids.h"
#include "lang/framework_ids.h"

namespace {

using namespace bench_line;

constexpr int32_t kGroupSize = 500000;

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

// The cost plot at 10, 20, 30 and 40 % and the sample prevalence (50 %).
HWND Open(Harness& harness, RunCapture& capture)
{
    harness.RunMenuCommand(ID_GRAPHS_PLOT_VERSUS_CRITERION_VALUES, IDD_VARS_CRITERION_PLOT, capture, [](HWND d) {
        SetDlgItemTextW(d, IDC_VARS_NAME_1, u"X");
        SetDlgItemTextW(d, IDC_VARS_NAME_7, u"C");
        for (int32_t id : {IDC_VARS_BOX_7040, IDC_VARS_BOX_7042, IDC_VARS_BOX_7043, IDC_VARS_BOX_7157,
                           IDC_VARS_BOX_7381, IDC_VARS_BOX_24710})
            CheckDlgButton(d, id, BST_UNCHECKED);
        CheckDlgButton(d, IDC_VARS_BOX_7041, BST_CHECKED);
        CheckDlgButton(d, IDC_VARS_BOX_7051, BST_CHECKED);
        SetDlgItemTextW(d, IDC_VARS_NUMBER_7044, u"10");
        SetDlgItemTextW(d, IDC_VARS_NUMBER_7131, u"20");
        SetDlgItemTextW(d, IDC_VARS_NUMBER_7132, u"30");
        SetDlgItemTextW(d, IDC_VARS_NUMBER_7133, u"40");
    });
    return LastGraphProcedureWindow(kCriterionPlotGraph);
}

void BM_CriterionPlotMenuRun(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_criterion_plot_bench", Sheet());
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
BENCHMARK(BM_CriterionPlotMenuRun)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CriterionPlotPaint(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_criterion_plot_bench", Sheet());
    if (!harness) return;
    RunCapture capture;
    const HWND window = Open(*harness, capture);
    if (!window) {
        state.SkipWithError("no graph");
        return;
    }
    const auto& p = *static_cast<const CriterionPlotParams*>(GetGraphWindowState(window)->parameters);
    state.counters["points"] = p.pointCount;
    state.counters["curves"] = p.workingCount;
    state.counters["cases"] = p.positiveCount + p.negativeCount;
    GraphBitmap bitmap(1200, 900);
    for (auto _ : state) bitmap.Paint(window);
    harness->CloseResultsWindows();
}
BENCHMARK(BM_CriterionPlotPaint)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
