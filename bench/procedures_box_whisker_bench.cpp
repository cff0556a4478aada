// The box-and-whisker plot of 10^6 values with all points: the computation
// (read, sort, quartiles, whiskers, the record's copies) and one paint into
// a 1,200 x 900 bitmap, where every value is a marker stacked with its
// neighbours. The peer is procedures_box_whisker_timing.R, which times
// quantile(x, type = 5) and boxplot to png() on the same column (also with
// every value drawn over the box). Run by hand:
// build/bench/procedures_box_whisker_bench, then the R script.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "app/graphs/graph_window.h"
#include "app/procedures/distplots/box_whisker.h"
#include "bench_procedure_line.h"

namespace {

using namespace bench_line;

constexpr int32_t kRows = 1000000;

std::vector<Column> Sheet() { return {NumberColumn(u"X", SpreadValues(kRows))}; }

BoxAndWhiskerRecord* NewRecord()
{
    auto* r = static_cast<BoxAndWhiskerRecord*>(std::calloc(1, sizeof(BoxAndWhiskerRecord)));
    CopyString(WideSpan(r->variable), WideView(u"X"));
    r->plotAllPoints = 1;
    r->popupRow = -1;
    return r;
}

void BM_ComputeBoxAndWhisker(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_box_whisker_bench", Sheet());
    if (!harness) return;
    for (auto _ : state) {
        BoxAndWhiskerRecord* r = NewRecord();
        if (!ComputeBoxAndWhiskerPlot(*r) || r->n != kRows) state.SkipWithError("no plot");
        state.PauseTiming();
        FreeBoxAndWhiskerRecords(r);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ComputeBoxAndWhisker)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PaintBoxAndWhiskerAllPoints(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_box_whisker_bench", Sheet());
    if (!harness) return;
    BoxAndWhiskerRecord* r = NewRecord();
    if (!ComputeBoxAndWhiskerPlot(*r)) {
        state.SkipWithError("no plot");
        return;
    }
    GraphRecord* graph = NewGraphRecord();
    HWND window = CreateBoxAndWhiskerWindow(r, graph);
    GraphBitmap bitmap(1200, 900);
    for (auto _ : state) {
        bitmap.Paint(window);
    }
    DestroyWindow(window);
}
BENCHMARK(BM_PaintBoxAndWhiskerAllPoints)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
