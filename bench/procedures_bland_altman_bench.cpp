// The Bland-Altman plot of 10^6 pairs against the rank of the mean with
// the regression of the differences: the computation (read, rank with the
// sort, the sums, the SD, the fit and the record's copies) and one paint
// into a 1,200 x 900 bitmap with every option on. The peer is
// procedures_bland_altman_timing.R, which times the same figures written
// out (rank, mean, sd, qt, lm) and plot() to png() on the same columns.
// Run by hand: build/bench/procedures_bland_altman_bench, then the R script.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "app/framework/script_settings.h"
#include "app/graphs/graph_window.h"
#include "app/procedures/distplots/bland_altman.h"
#include "app/procedures/distplots/bland_altman_graph.h"
#include "bench_procedure_line.h"

namespace {

using namespace bench_line;

constexpr int32_t kRows = 1000000;

// A = SpreadValues, B = 0.98 A + ((i * 104729) mod 1001) / 100 - 5.
std::vector<Column> Sheet()
{
    std::vector<double> a = SpreadValues(kRows), b(kRows);
    for (int32_t i = 1; i <= kRows; ++i)
        b[i - 1] = 0.98 * a[i - 1] + static_cast<double>((static_cast<int64_t>(i) * 104729) % 1001) / 100.0 - 5.0;
    return {NumberColumn(u"A", a), NumberColumn(u"B", b)};
}

BlandAltmanParameters* NewRecord()
{
    auto* r = static_cast<BlandAltmanParameters*>(std::calloc(1, sizeof(BlandAltmanParameters)));
    CopyString(WideSpan(r->variableA), WideView(u"A"));
    CopyString(WideSpan(r->variableB), WideView(u"B"));
    r->differenceKind = kBlandAltmanPlotDifferences;
    r->xAxisKind = kBlandAltmanAxisRankOfMean;
    r->maxAllowedDifference = kMissingReal;
    r->pointedRow = -1;
    r->lineOfEquality = r->meanInterval = r->limitIntervals = 1;
    r->regressionLine = r->regressionInterval = 1;
    return r;
}

void BM_ComputeBlandAltman(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_bland_altman_bench", Sheet());
    if (!harness) return;
    for (auto _ : state) {
        BlandAltmanParameters* r = NewRecord();
        if (!ComputeBlandAltmanPlot(*r) || r->n != kRows || !r->regressionValid) state.SkipWithError("no plot");
        state.PauseTiming();
        FreeBlandAltmanRecords(r);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ComputeBlandAltman)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PaintBlandAltman(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_bland_altman_bench", Sheet());
    if (!harness) return;
    BlandAltmanParameters* r = NewRecord();
    if (!ComputeBlandAltmanPlot(*r)) {
        state.SkipWithError("no plot");
        return;
    }
    GraphRecord* graph = NewGraphRecord();
    HWND window = CreateBlandAltmanWindow(r, graph);
    GraphBitmap bitmap(1200, 900);
    for (auto _ : state) {
        bitmap.Paint(window);
    }
    DestroyWindow(window);
}
BENCHMARK(BM_PaintBlandAltman)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
