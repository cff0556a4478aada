// The data comparison graph of two samples of 5 x 10^5 values: the
// computation (both reads, sorts, quartiles, fences, notches, means and
// their intervals) and one paint of the notched boxes, every point, the
// mean markers with their error bars and the joining line into a
// 1,200 x 900 bitmap. The peer is procedures_data_comparison_timing.R,
// which times sort, quantile(type = 5), mean, sd and qt on the same
// columns and boxplot() with stripchart() to png(). Run by hand:
// build/bench/procedures_data_comparison_bench, then the R script.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "app/graphs/graph_window.h"
#include "app/procedures/distplots/data_comparison.h"
#include "bench_procedure_line.h"

namespace {

using namespace bench_line;

constexpr int32_t kRows = 500000;

std::vector<Column> Sheet()
{
    std::vector<double> a = SpreadValues(2 * kRows);
    std::vector<double> b(a.begin() + kRows, a.end());
    a.resize(kRows);
    return {NumberColumn(u"A", a), NumberColumn(u"B", b)};
}

DataComparisonRecord* NewRecord()
{
    auto* r = static_cast<DataComparisonRecord*>(std::calloc(1, sizeof(DataComparisonRecord)));
    CopyString(WideSpan(r->variable1), WideView(u"A"));
    CopyString(WideSpan(r->variable2), WideView(u"B"));
    r->popupRow = -1;
    r->elements = DataComparisonElement::NotchedBox | DataComparisonElement::AllPoints |
                  DataComparisonElement::CentreMarker | DataComparisonElement::JoiningLine;
    r->centre = kDataComparisonMean;
    r->errorBars = 1;
    return r;
}

void BM_ComputeDataComparison(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_data_comparison_bench", Sheet());
    if (!harness) return;
    for (auto _ : state) {
        DataComparisonRecord* r = NewRecord();
        if (!ComputeDataComparisonGraph(*r) || r->n[0] != kRows || r->n[1] != kRows) state.SkipWithError("no graph");
        state.PauseTiming();
        FreeDataComparisonRecords(r);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ComputeDataComparison)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PaintDataComparison(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_data_comparison_bench", Sheet());
    if (!harness) return;
    DataComparisonRecord* r = NewRecord();
    if (!ComputeDataComparisonGraph(*r)) {
        state.SkipWithError("no graph");
        return;
    }
    GraphRecord* graph = NewGraphRecord();
    HWND window = CreateDataComparisonWindow(r, graph);
    GraphBitmap bitmap(1200, 900);
    for (auto _ : state) {
        bitmap.Paint(window);
    }
    DestroyWindow(window);
}
BENCHMARK(BM_PaintDataComparison)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
