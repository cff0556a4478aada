// The clustered multiple comparison graph of 10^6 values in 32 groups x 8
// clusters with boxes and every point, and one paint of it into a
// 1,200 x 900 bitmap. The peer is procedures_clustered_comparison_timing.R,
// which times tapply(x, list(a, b), quantile, type = 5) on the same columns
// and boxplot(x ~ b + a) to png(). Run by hand:
// build/bench/procedures_clustered_comparison_bench, then the R script.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "app/graphs/graph_window.h"
#include "app/procedures/statgraphs/clustered_comparison_graph.h"
#include "bench_procedure_line.h"

namespace {

using namespace bench_line;

constexpr int32_t kRows = 1000000;

std::vector<Column> Sheet()
{
    std::vector<double> x = SpreadValues(kRows);
    std::vector<double> a(kRows), b(kRows);
    for (int32_t i = 0; i < kRows; ++i) {
        a[static_cast<size_t>(i)] = (i * 7) % 32 + 1;
        b[static_cast<size_t>(i)] = (i * 3) % 8 + 1;
    }
    return {NumberColumn(u"X", x), NumberColumn(u"A", a), NumberColumn(u"B", b)};
}

ClusteredComparisonRecord* NewRecord(int32_t style)
{
    auto* r = static_cast<ClusteredComparisonRecord*>(std::calloc(1, sizeof(ClusteredComparisonRecord)));
    CopyString(WideSpan(r->variable), WideView(u"X"));
    CopyString(WideSpan(r->factor), WideView(u"A"));
    CopyString(WideSpan(r->secondFactor), WideView(u"B"));
    r->style = style;
    r->centreStatistic = CentreMean;
    r->errorBarKind = ErrorBarConfidence;
    return r;
}

void BM_ComputeCells(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_clustered_comparison_bench", Sheet());
    if (!harness) return;
    for (auto _ : state) {
        ClusteredComparisonRecord* r = NewRecord(StyleBoxWhisker | StyleDataPoints);
        if (!ComputeClusteredMultipleComparisonGraph(*r) || r->groupCount != 32 || r->clusterCount != 8)
            state.SkipWithError("no graph");
        state.PauseTiming();
        FreeClusteredMultipleComparisonGraphRecords(r);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ComputeCells)->Unit(benchmark::kMillisecond)->Iterations(3);

void Paint(benchmark::State& state, int32_t style)
{
    Harness* harness = StartedWithSheet(state, "procedures_clustered_comparison_bench", Sheet());
    if (!harness) return;
    ClusteredComparisonRecord* r = NewRecord(style);
    if (!ComputeClusteredMultipleComparisonGraph(*r)) {
        state.SkipWithError("no graph");
        return;
    }
    GraphRecord* graph = NewGraphRecord();
    HWND window = CreateClusteredMultipleComparisonGraphWindow(r, graph);
    GraphBitmap bitmap(1200, 900);
    for (auto _ : state) {
        bitmap.Paint(window);
    }
    DestroyWindow(window);
}
// The boxes with their outside values, as boxplot() draws them.
void BM_PaintBoxes(benchmark::State& state) { Paint(state, StyleBoxWhisker); }
BENCHMARK(BM_PaintBoxes)->Unit(benchmark::kMillisecond)->Iterations(3);

// Every one of the 10^6 points over the boxes.
void BM_PaintBoxesAndPoints(benchmark::State& state) { Paint(state, StyleBoxWhisker | StyleDataPoints); }
BENCHMARK(BM_PaintBoxesAndPoints)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
