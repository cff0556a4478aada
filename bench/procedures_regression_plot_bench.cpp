// The regression plot of 10^6 pairs with both bands and the residual plot:
// the computation (read, sort, fit, the widened axis, the points of both
// graphs) and one paint of the regression plot into a 1,200 x 900 bitmap.
// The peer is procedures_regression_plot_timing.R, which times lm with
// predict(interval = "confidence"/"prediction") and plot() with the line
// and the bands to png() on the same columns. Run by hand:
// build/bench/procedures_regression_plot_bench, then the R script.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "app/base/long_operation.h"
#include "app/framework/procedure_items.h"
#include "app/graphs/graph_window.h"
#include "app/procedures/distplots/regression.h"
#include "app/procedures/distplots/regression_plot.h"
#include "bench_procedure_line.h"

namespace {

using namespace bench_line;

constexpr int32_t kRows = 1000000;

// The columns of procedures_regression_bench.cpp: x as SpreadValues, y = 2
// + x / 1000 + its position's sine.
std::vector<Column> Sheet()
{
    std::vector<double> x = SpreadValues(kRows), y(kRows);
    for (int32_t i = 0; i < kRows; ++i) y[i] = 2.0 + x[i] / 1000.0 + std::sin(static_cast<double>(i + 1));
    return {NumberColumn(u"X", x), NumberColumn(u"Y", y)};
}

RegressionRecord* NewRecord()
{
    RegressionRecord* r = NewProcedureParams<RegressionRecord>();
    CopyString(WideSpan(r->variableX), WideView(u"X"));
    CopyString(WideSpan(r->variableY), WideView(u"Y"));
    r->model = kRegressionLine;
    r->mode = kRegressionPlotMode;
    r->popupRow = -1;
    r->confidenceBand = r->predictionBand = r->residualPlot = 1;
    return r;
}

void BM_ComputeRegressionPlot(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_regression_plot_bench", Sheet());
    if (!harness) return;
    for (auto _ : state) {
        RegressionRecord* r = NewRecord();
        RegressionRecord* residual = NewProcedureParams<RegressionRecord>();
        if (!ComputeRegression(*r, residual, true) || !r->residualPlot || residual->n != kRows)
            state.SkipWithError("no plot");
        EndLongOperation();
        state.PauseTiming();
        FreeRegressionPlotRecords(r);
        FreeRegressionPlotRecords(residual);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ComputeRegressionPlot)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PaintRegressionPlot(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_regression_plot_bench", Sheet());
    if (!harness) return;
    RegressionRecord* r = NewRecord();
    if (!ComputeRegression(*r, nullptr, false)) {
        state.SkipWithError("no plot");
        return;
    }
    EndLongOperation();
    GraphRecord* graph = NewGraphRecord();
    SavedAnalysis* item = nullptr;
    HWND window = CreateRegressionWindow(r, graph, item, false);
    GraphBitmap bitmap(1200, 900);
    for (auto _ : state) {
        bitmap.Paint(window);
    }
    DestroyWindow(window);
}
BENCHMARK(BM_PaintRegressionPlot)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
