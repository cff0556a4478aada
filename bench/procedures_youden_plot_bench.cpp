// The Youden plot of 10^6 points with outliers excluded and coverage
// circles on the same scale: the computation (read, the two sorted
// summaries with their fences, sigma, the points) and one paint into a
// 1,200 x 900 bitmap. The peer is procedures_youden_plot_timing.R, which
// times the same sorts, quantiles and statistics. Run by hand:
// build/bench/procedures_youden_plot_bench, then the R script.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "app/graphs/graph_window.h"
#include "app/procedures/distplots/youden_plot.h"
#include "bench_procedure_line.h"

namespace {

using namespace bench_line;

constexpr int32_t kRows = 1000000;

// X = SpreadValues, Y = X with a spread of its own.
std::vector<Column> Sheet()
{
    std::vector<double> x = SpreadValues(kRows), y(kRows);
    for (int32_t i = 0; i < kRows; ++i)
        y[i] = x[i] + static_cast<double>((static_cast<int64_t>(i + 1) * 104729) % 1009) / 10.0;
    return {NumberColumn(u"X", x), NumberColumn(u"Y", y)};
}

YoudenPlotParams* NewRecord()
{
    auto* p = static_cast<YoudenPlotParams*>(std::calloc(1, sizeof(YoudenPlotParams)));
    CopyString(WideSpan(p->variableX), WideView(u"X"));
    CopyString(WideSpan(p->variableY), WideView(u"Y"));
    p->mode = kYoudenCircles;
    p->coverage = 7;
    p->excludeOutliers = 1;
    p->referenceLine = 1;
    p->popupRow = -1;
    return p;
}

void BM_ComputeYoudenPlot(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_youden_plot_bench", Sheet());
    if (!harness) return;
    for (auto _ : state) {
        YoudenPlotParams* p = NewRecord();
        if (!ComputeYoudenPlot(*p) || p->n != kRows) state.SkipWithError("no plot");
        state.PauseTiming();
        FreeYoudenPlotRecords(p);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ComputeYoudenPlot)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PaintYoudenPlot(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_youden_plot_bench", Sheet());
    if (!harness) return;
    YoudenPlotParams* p = NewRecord();
    if (!ComputeYoudenPlot(*p)) {
        state.SkipWithError("no plot");
        return;
    }
    GraphRecord* graph = NewGraphRecord();
    HWND window = CreateYoudenPlotWindow(p, graph);
    GraphBitmap bitmap(1200, 900);
    for (auto _ : state) {
        bitmap.Paint(window);
    }
    DestroyWindow(window);
}
BENCHMARK(BM_PaintYoudenPlot)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
