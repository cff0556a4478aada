// The cumulative frequency distribution of 10^6 values: the computation
// (read, sort, mean and SD, the sorted values and their rows kept) and one
// paint of the polygon, every point and the normal curve into a 1,200 x 900
// bitmap. The peer is procedures_cumulative_frequency_timing.R, which
// times sort, mean, sd and ecdf on the same column and plot(ecdf(x)) with
// the normal curve to png(). Run by hand:
// build/bench/procedures_cumulative_frequency_bench, then the R script.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "app/graphs/graph_window.h"
#include "app/procedures/distplots/cumulative_frequency.h"
#include "bench_procedure_line.h"

namespace {

using namespace bench_line;

constexpr int32_t kRows = 1000000;

std::vector<Column> Sheet() { return {NumberColumn(u"X", SpreadValues(kRows))}; }

CumulativeFrequencyParameters* NewRecord()
{
    auto* p = static_cast<CumulativeFrequencyParameters*>(std::calloc(1, sizeof(CumulativeFrequencyParameters)));
    CopyString(WideSpan(p->variable), WideView(u"X"));
    p->pointedRow = -1;
    p->normalCurve = 1;
    p->polygon = 1;
    p->allPoints = 1;
    return p;
}

void BM_ComputeCumulativeFrequency(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_cumulative_frequency_bench", Sheet());
    if (!harness) return;
    for (auto _ : state) {
        CumulativeFrequencyParameters* p = NewRecord();
        if (!ComputeCumulativeFrequency(*p) || p->n != kRows) state.SkipWithError("no graph");
        state.PauseTiming();
        FreeCumulativeFrequencyRecords(p);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ComputeCumulativeFrequency)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PaintCumulativeFrequency(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_cumulative_frequency_bench", Sheet());
    if (!harness) return;
    CumulativeFrequencyParameters* p = NewRecord();
    if (!ComputeCumulativeFrequency(*p)) {
        state.SkipWithError("no graph");
        return;
    }
    GraphRecord* graph = NewGraphRecord();
    HWND window = CreateCumulativeFrequencyWindow(p, graph);
    GraphBitmap bitmap(1200, 900);
    for (auto _ : state) {
        bitmap.Paint(window);
    }
    DestroyWindow(window);
}
BENCHMARK(BM_PaintCumulativeFrequency)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
