// The Mountain plot of two comparisons of 10^6 pairs each: the computation
// (read, differences, sort, the nine percentiles, the copies and the rows
// for the marks) and one paint of both curves with a marker at every
// difference into a 1,200 x 900 bitmap. The peer is
// procedures_mountain_plot_timing.R, which times the same sorts and
// quantiles. Run by hand: build/bench/procedures_mountain_plot_bench, then
// the R script.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "app/graphs/graph_window.h"
#include "app/procedures/distplots/mountain_plot.h"
#include "bench_procedure_line.h"

namespace {

using namespace bench_line;

constexpr int32_t kRows = 1000000;

// R = SpreadValues, A = R shifted by a spread of its own, B = R scaled.
std::vector<Column> Sheet()
{
    std::vector<double> r = SpreadValues(kRows), a(kRows), b(kRows);
    for (int32_t i = 0; i < kRows; ++i) {
        a[i] = r[i] + static_cast<double>((static_cast<int64_t>(i + 1) * 104729) % 1009) / 100.0 - 5.0;
        b[i] = r[i] * 1.01 - 3.0;
    }
    return {NumberColumn(u"R", r), NumberColumn(u"A", a), NumberColumn(u"B", b)};
}

MountainPlotRecord* NewRecord()
{
    auto* r = static_cast<MountainPlotRecord*>(std::calloc(1, sizeof(MountainPlotRecord)));
    CopyString(WideSpan(r->reference), WideView(u"R"));
    CopyString(WideSpan(r->method1), WideView(u"A"));
    CopyString(WideSpan(r->method2), WideView(u"B"));
    r->marks = 1;
    r->popupRow = -1;
    return r;
}

void BM_ComputeMountainPlot(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_mountain_plot_bench", Sheet());
    if (!harness) return;
    for (auto _ : state) {
        MountainPlotRecord* r = NewRecord();
        if (!ComputeMountainPlot(*r) || r->comparison[1].n != kRows) state.SkipWithError("no plot");
        state.PauseTiming();
        FreeMountainPlotRecords(r);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ComputeMountainPlot)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PaintMountainPlot(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_mountain_plot_bench", Sheet());
    if (!harness) return;
    MountainPlotRecord* r = NewRecord();
    if (!ComputeMountainPlot(*r)) {
        state.SkipWithError("no plot");
        return;
    }
    GraphRecord* graph = NewGraphRecord();
    HWND window = CreateMountainPlotWindow(r, graph);
    GraphBitmap bitmap(1200, 900);
    for (auto _ : state) {
        bitmap.Paint(window);
    }
    DestroyWindow(window);
}
BENCHMARK(BM_PaintMountainPlot)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
