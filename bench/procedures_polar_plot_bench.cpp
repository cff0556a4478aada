// The polar plot on 10^6 cases with the points connected: the computation
// (read, sort by radius, the positions) and one paint into a 1,200 x 900
// bitmap. The peer is procedures_polar_plot_timing.R, which times order(r)
// and plot(r * cos(t), r * sin(t), type = "b") to png() on the same data.
// Run by hand: build/bench/procedures_polar_plot_bench, then the R script.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "app/graphs/graph_window.h"
#include "app/procedures/anova/polar_plot.h"
#include "bench_procedure_line.h"

namespace {

using namespace bench_line;

constexpr int32_t kRows = 1000000;

// r as SpreadValues, t = the row's position in degrees mod 360 (the R
// script's same columns).
std::vector<Column> Sheet()
{
    std::vector<double> t(kRows);
    for (int32_t i = 0; i < kRows; ++i) t[i] = (i + 1) % 360;
    return {NumberColumn(u"R", SpreadValues(kRows)), NumberColumn(u"T", t)};
}

PolarPlotParams* NewRecord()
{
    auto* r = static_cast<PolarPlotParams*>(std::calloc(1, sizeof(PolarPlotParams)));
    CopyString(WideSpan(r->radius), WideView(u"R"));
    CopyString(WideSpan(r->angle), WideView(u"T"));
    r->angleUnit = kPolarDegrees;
    r->counterclockwise = 1;
    r->zeroDirection = kPolarZeroRight;
    r->connectPoints = 1;
    r->popupRow = -1;
    return r;
}

void BM_ComputeAndPaintPolarPlot(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_polar_plot_bench", Sheet());
    if (!harness) return;
    GraphBitmap bitmap(1200, 900);
    for (auto _ : state) {
        PolarPlotParams* r = NewRecord();
        if (!ComputePolarPlot(*r) || r->n != kRows) {
            state.SkipWithError("no plot");
            break;
        }
        GraphRecord* graph = NewGraphRecord();
        HWND window = CreatePolarPlotWindow(r, graph);
        bitmap.Paint(window);
        state.PauseTiming();
        DestroyWindow(window);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ComputeAndPaintPolarPlot)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
