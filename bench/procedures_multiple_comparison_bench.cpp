// The multiple comparison graph of 10^6 values: in 10 groups with boxes
// and every point, and in 10^5 groups with boxes (the reading through the
// group index, the ordering and the statistics of many small groups); and
// one paint of the 10 groups into a 1,200 x 900 bitmap. The peer is
// procedures_multiple_comparison_timing.R, which times tapply() of
// quantile(type = 5) on the same columns and boxplot(x ~ g) to png(). Run
// by hand: build/bench/procedures_multiple_comparison_bench, then the R
// script.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "app/graphs/graph_window.h"
#include "app/procedures/statgraphs/multiple_comparison_graph.h"
#include "bench_procedure_line.h"

namespace {

using namespace bench_line;

constexpr int32_t kRows = 1000000;

std::vector<Column> Sheet()
{
    std::vector<double> x = SpreadValues(kRows);
    std::vector<double> few(kRows), many(kRows);
    for (int32_t i = 0; i < kRows; ++i) {
        few[static_cast<size_t>(i)] = (i * 7) % 10 + 1;
        many[static_cast<size_t>(i)] = (static_cast<int64_t>(i) * 7919) % 100000 + 1;
    }
    return {NumberColumn(u"X", x), NumberColumn(u"FEW", few), NumberColumn(u"MANY", many)};
}

MultipleComparisonGraphRecord* NewRecord(const char16_t* grouping, int32_t style)
{
    auto* r = static_cast<MultipleComparisonGraphRecord*>(std::calloc(1, sizeof(MultipleComparisonGraphRecord)));
    CopyString(WideSpan(r->variable), WideView(u"X"));
    CopyString(WideSpan(r->grouping), WideView(grouping));
    r->popupRow = -1;
    r->style = style;
    r->centre = CentreMean;
    r->errorBars = ErrorBarConfidence;
    return r;
}

void Compute(benchmark::State& state, const char16_t* grouping, int32_t style, int32_t groups)
{
    Harness* harness = StartedWithSheet(state, "procedures_multiple_comparison_bench", Sheet());
    if (!harness) return;
    for (auto _ : state) {
        MultipleComparisonGraphRecord* r = NewRecord(grouping, style);
        if (!ComputeMultipleComparisonGraph(*r) || r->groupCount != groups) state.SkipWithError("no graph");
        state.PauseTiming();
        FreeMultipleComparisonGraphRecords(r);
        state.ResumeTiming();
    }
}

void BM_ComputeTenGroups(benchmark::State& state) { Compute(state, u"FEW", StyleBoxWhisker | StyleDataPoints, 10); }
BENCHMARK(BM_ComputeTenGroups)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ComputeManyGroups(benchmark::State& state) { Compute(state, u"MANY", StyleBoxWhisker, 100000); }
BENCHMARK(BM_ComputeManyGroups)->Unit(benchmark::kMillisecond)->Iterations(3);

void Paint(benchmark::State& state, int32_t style)
{
    Harness* harness = StartedWithSheet(state, "procedures_multiple_comparison_bench", Sheet());
    if (!harness) return;
    MultipleComparisonGraphRecord* r = NewRecord(u"FEW", style);
    if (!ComputeMultipleComparisonGraph(*r)) {
        state.SkipWithError("no graph");
        return;
    }
    GraphRecord* graph = NewGraphRecord();
    HWND window = CreateMultipleComparisonGraphWindow(r, graph);
    GraphBitmap bitmap(1200, 900);
    for (auto _ : state) {
        bitmap.Paint(window);
    }
    DestroyWindow(window);
}
// Every one of the 10^6 points as a marker over the boxes.
void BM_PaintTenGroups(benchmark::State& state) { Paint(state, StyleBoxWhisker | StyleDataPoints); }
BENCHMARK(BM_PaintTenGroups)->Unit(benchmark::kMillisecond)->Iterations(3);

// The boxes with their outside values alone, as boxplot() draws them.
void BM_PaintTenGroupBoxes(benchmark::State& state) { Paint(state, StyleBoxWhisker); }
BENCHMARK(BM_PaintTenGroupBoxes)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
