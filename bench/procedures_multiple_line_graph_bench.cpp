// The paints of the two line graphs: the multiple line graph of 24 series
// over 10^6 cases with a LOESS curve per series into a 1,200 x 900
// bitmap, and the function plot of six formulas into a 4,000-pixel-wide
// bitmap (ten samples per pixel column, about 240,000 evaluations). The
// peer is procedures_multiple_line_graph_timing.R, which times matplot
// with lowess per series and curve(f, n = 40000) to png() on the same
// data. Run by hand: build/bench/procedures_multiple_line_graph_bench,
// then the R script.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "app/graphs/graph_window.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/procedures/statgraphs/function_plot.h"
#include "app/procedures/statgraphs/multiple_line_graph.h"
#include "bench_procedure_line.h"

namespace {

using namespace bench_line;

constexpr int32_t kCases = 1000000;

// Series s (1..24) at case i (1..n): s + sin(i / 5000 + s) + ((i * 7919)
// mod 1000) / 2000, the R script's same columns.
std::vector<Column> Sheet()
{
    std::vector<Column> columns;
    for (int32_t s = 1; s <= kMultipleLineSeries; ++s) {
        std::vector<double> y(kCases);
        for (int32_t i = 1; i <= kCases; ++i)
            y[i - 1] = s + std::sin(i / 5000.0 + s) + static_cast<double>((static_cast<int64_t>(i) * 7919) % 1000) / 2000.0;
        std::u16string name = u"S";
        for (char c : std::to_string(s)) name += static_cast<char16_t>(c);
        columns.push_back(NumberColumn(name, y));
    }
    return columns;
}

void BM_PaintMultipleLineGraphWithLoess(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_multiple_line_graph_bench", Sheet());
    if (!harness) return;
    auto* r = static_cast<MultipleLineGraphRecord*>(std::calloc(1, sizeof(MultipleLineGraphRecord)));
    for (int32_t s = 0; s < kMultipleLineSeries; ++s) {
        std::u16string name = u"S";
        for (char c : std::to_string(s + 1)) name += static_cast<char16_t>(c);
        CopyString(WideSpan(r->variables[s]), WideView(name));
    }
    r->smoothing = 1;
    r->method = kLineLoess;
    r->span = 80;
    r->window = 5;
    if (!ComputeMultipleLineGraph(*r) || r->n != kCases) {
        state.SkipWithError("no graph");
        return;
    }
    GraphRecord* graph = NewGraphRecord();
    HWND window = CreateMultipleLineGraphWindow(r, graph);
    GraphBitmap bitmap(1200, 900);
    for (auto _ : state) bitmap.Paint(window);
    DestroyWindow(window);
}
BENCHMARK(BM_PaintMultipleLineGraphWithLoess)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PaintFunctionPlotOfSixFormulas(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_multiple_line_graph_bench", {});
    if (!harness) return;
    auto* r = static_cast<FunctionPlotRecord*>(std::calloc(1, sizeof(FunctionPlotRecord)));
    const char16_t* formulas[] = {u"sin(x)", u"cos(x)*2", u"exp(-x^2/2)", u"x^3/10", u"1/x", u"sqrt(x)"};
    for (int32_t k = 0; k < kFunctionPlotFormulas; ++k) CopyString(WideSpan(r->formulas[k]), WideView(formulas[k]));
    r->xFrom = -3;
    r->xTo = 3;
    r->yFrom = -3;
    r->yTo = 3;
    r->automaticY = 0;
    GraphRecord* graph = NewGraphRecord();
    HWND window = CreateGraphProcedureWindow(kFunctionPlotGraph, r, graph);
    GraphBitmap bitmap(4000, 900);
    for (auto _ : state) bitmap.Paint(window);
    DestroyWindow(window);
}
BENCHMARK(BM_PaintFunctionPlotOfSixFormulas)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
