// The normal plot of 10^6 values: the computation (read, sort, mean and
// SD, the points with their normal scores, no test) and one paint of every
// point into a 1,200 x 900 bitmap. The peer is
// procedures_normal_plot_timing.R, which times qqnorm's scores on the same
// column and qqnorm with qqline to png(). Run by hand:
// build/bench/procedures_normal_plot_bench, then the R script.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "app/graphs/graph_window.h"
#include "app/procedures/distplots/normal_plot.h"
#include "bench_procedure_line.h"

namespace {

using namespace bench_line;

constexpr int32_t kRows = 1000000;

std::vector<Column> Sheet() { return {NumberColumn(u"X", SpreadValues(kRows))}; }

NormalPlotRecord* NewRecord()
{
    auto* r = static_cast<NormalPlotRecord*>(std::calloc(1, sizeof(NormalPlotRecord)));
    CopyString(WideSpan(r->variable), WideView(u"X"));
    r->popupRow = -1;
    return r;
}

void BM_ComputeNormalPlot(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_normal_plot_bench", Sheet());
    if (!harness) return;
    for (auto _ : state) {
        NormalPlotRecord* r = NewRecord();
        if (!ComputeNormalPlot(*r) || r->n != kRows) state.SkipWithError("no plot");
        state.PauseTiming();
        FreeNormalPlotRecords(r);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ComputeNormalPlot)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PaintNormalPlot(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_normal_plot_bench", Sheet());
    if (!harness) return;
    NormalPlotRecord* r = NewRecord();
    if (!ComputeNormalPlot(*r)) {
        state.SkipWithError("no plot");
        return;
    }
    GraphRecord* graph = NewGraphRecord();
    HWND window = CreateNormalPlotWindow(r, graph);
    GraphBitmap bitmap(1200, 900);
    for (auto _ : state) {
        bitmap.Paint(window);
    }
    DestroyWindow(window);
}
BENCHMARK(BM_PaintNormalPlot)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
