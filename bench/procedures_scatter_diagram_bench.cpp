// The scatter diagram on 10^6 rows in 24 subgroups: the computation (read,
// sort, subgroups, statistics of every group) and one paint with a LOESS
// curve per subgroup into a 1,200 x 900 bitmap. The peer is
// procedures_scatter_diagram_timing.R, which times order, by() over
// cor.test, lowess per group and plot to png() on the same data. Run by
// hand: build/bench/procedures_scatter_diagram_bench, then the R script.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/framework/script_settings.h"
#include "app/graphs/graph_window.h"
#include "app/procedures/statgraphs/scatter_diagram.h"
#include "bench_procedure_line.h"

namespace {

using namespace bench_line;

constexpr int32_t kRows = 1000000;

// x as SpreadValues, y = x / 1000 + its position's sine, g = 1 + i mod 24
// (the R script's same columns).
std::vector<Column> Sheet()
{
    std::vector<double> x = SpreadValues(kRows), y(kRows), g(kRows);
    for (int32_t i = 0; i < kRows; ++i) {
        y[i] = x[i] / 1000.0 + std::sin(static_cast<double>(i + 1));
        g[i] = 1 + (i % 24);
    }
    return {NumberColumn(u"X", x), NumberColumn(u"Y", y), NumberColumn(u"G", g)};
}

ScatterDiagramRecord* NewRecord()
{
    auto* r = static_cast<ScatterDiagramRecord*>(std::calloc(1, sizeof(ScatterDiagramRecord)));
    CopyString(WideSpan(r->variableX), WideView(u"X"));
    CopyString(WideSpan(r->variableY), WideView(u"Y"));
    CopyString(WideSpan(r->subgroup), WideView(u"G"));
    r->lineKind = kLoessLine;
    r->span = 80;
    r->window = 5;
    r->drawLines = 1;
    r->popupRow = -1;
    return r;
}

void BM_ComputeScatterDiagram(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_scatter_diagram_bench", Sheet());
    if (!harness) return;
    for (auto _ : state) {
        ScatterDiagramRecord* r = NewRecord();
        if (!ComputeScatterDiagram(*r) || r->groupCount != 24) state.SkipWithError("no diagram");
        state.PauseTiming();
        FreeScatterDiagramRecords(r);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ComputeScatterDiagram)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PaintScatterDiagramWithLoess(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_scatter_diagram_bench", Sheet());
    if (!harness) return;
    ScatterDiagramRecord* r = NewRecord();
    if (!ComputeScatterDiagram(*r)) {
        state.SkipWithError("no diagram");
        return;
    }
    GraphRecord* graph = NewGraphRecord();
    HWND window = CreateScatterDiagramWindow(r, graph);
    GraphBitmap bitmap(1200, 900);
    for (auto _ : state) {
        bitmap.Paint(window);
    }
    DestroyWindow(window);
}
BENCHMARK(BM_PaintScatterDiagramWithLoess)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
