// The forest plot of 10^4 cases on a logarithmic axis: the reading of the
// cases and one paint into a 1,200 x 900 bitmap. The peer is
// procedures_forest_plot_timing.R, which draws the same rows with plot,
// segments and points on a log axis to png(). Run by hand:
// build/bench/procedures_forest_plot_bench, then the R script.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "app/graphs/graph_window.h"
#include "app/procedures/anova/forest_plot.h"
#include "bench_procedure_line.h"

namespace {

using namespace bench_line;

constexpr int32_t kRows = 10000;

// Case i: estimate exp(sin(i)), limits estimate / 1.5 and estimate * 1.5,
// label "Case i" (the R script's same rows).
std::vector<Column> Sheet()
{
    std::vector<double> estimate(kRows), low(kRows), high(kRows);
    std::vector<std::u16string> labels(kRows);
    for (int32_t i = 0; i < kRows; ++i) {
        estimate[i] = std::exp(std::sin(static_cast<double>(i + 1)));
        low[i] = estimate[i] / 1.5;
        high[i] = estimate[i] * 1.5;
        const std::string text = "Case " + std::to_string(i + 1);
        labels[i] = std::u16string(text.begin(), text.end());
    }
    return {TextColumn(u"Study", labels), NumberColumn(u"OR", estimate), NumberColumn(u"Low", low),
            NumberColumn(u"High", high)};
}

ForestPlotParams* NewRecord()
{
    auto* r = static_cast<ForestPlotParams*>(std::calloc(1, sizeof(ForestPlotParams)));
    CopyString(WideSpan(r->label), WideView(u"Study"));
    CopyString(WideSpan(r->estimate), WideView(u"OR"));
    CopyString(WideSpan(r->lower), WideView(u"Low"));
    CopyString(WideSpan(r->upper), WideView(u"High"));
    r->logScale = 1;
    r->commonStyle = 1;
    return r;
}

void BM_ReadAndPaintForestPlot(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_forest_plot_bench", Sheet());
    if (!harness) return;
    GraphBitmap bitmap(1200, 900);
    for (auto _ : state) {
        ForestPlotParams* r = NewRecord();
        if (!ComputeForestPlot(*r) || r->n != kRows) {
            state.SkipWithError("no plot");
            break;
        }
        GraphRecord* graph = NewGraphRecord();
        HWND window = CreateForestPlotWindow(r, graph);
        bitmap.Paint(window);
        state.PauseTiming();
        DestroyWindow(window);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReadAndPaintForestPlot)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
