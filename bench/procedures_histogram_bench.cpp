// The histogram on 10^6 values: the computation (read, sort, sums, class
// layout and counts). The peer is procedures_histogram_timing.R, which
// times hist(x, plot = FALSE) on the same column. Run by hand:
// build/bench/procedures_histogram_bench, then the R script.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "app/graphs/graph_window.h"
#include "app/procedures/distplots/histogram.h"
#include "bench_procedure_line.h"

namespace {

using namespace bench_line;

constexpr int32_t kRows = 1000000;

std::vector<Column> Sheet() { return {NumberColumn(u"X", SpreadValues(kRows))}; }

void BM_ComputeHistogram(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_histogram_bench", Sheet());
    if (!harness) return;
    for (auto _ : state) {
        auto* r = static_cast<HistogramParams*>(std::calloc(1, sizeof(HistogramParams)));
        CopyString(WideSpan(r->variable), WideView(u"X"));
        GraphRecord* graph = NewGraphRecord();
        if (!ComputeHistogram(false, false, *r, *graph) || r->n != kRows) state.SkipWithError("no histogram");
        state.PauseTiming();
        delete graph;
        std::free(r);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ComputeHistogram)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
