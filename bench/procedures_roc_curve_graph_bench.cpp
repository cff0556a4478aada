// The ROC curve analysis's graph: one paint into a 1,200 x 900 bitmap of
// a curve of 10^6 + 1 points (5 x 10^5 + 5 x 10^5 distinct values, the
// most a curve holds being 1,048,576 points), pixels merged, and of one of
// 10^4 + 1 points with a marker at every point; and the whole script line
// "ROCC" with its graph (reading, computation, report and the window's
// first paint) on the larger sheet. The peer is
// procedures_roc_curve_graph_timing.R, which times png(); plot(pROC::roc(
// ...)); dev.off() on the same values, with and without the roc() call.
// Run by hand: build/bench/procedures_roc_curve_graph_bench, then the R
// script, one after the other.
#include <benchmark/benchmark.h>

#include "app/framework/script_settings.h"
#include "app/procedures/roctables/roc_curve_analysis.h"
#include "app/procedures/roctables/roc_curve_analysis_graph.h"
#include "bench_procedure_line.h"

namespace {

using namespace bench_line;
using S = ScriptSetting;

// X: SpreadValues(2 n) (no ties), the first n positives (C = 1) shifted by
// 0.05, which keeps every value distinct and gives an area near 0.5.
std::vector<Column> Sheet(int32_t n)
{
    std::vector<double> x = SpreadValues(2 * n), c(2 * static_cast<size_t>(n));
    for (int32_t i = 0; i < 2 * n; ++i) {
        c[i] = i < n ? 1 : 0;
        if (i < n) x[i] += 0.05;
    }
    return {NumberColumn(u"X", x), NumberColumn(u"C", c)};
}

const std::vector<Parameter> kLine = {{u"VARIABLE1", u"X"}, {u"FACTOR1", u"C"}};

void Settings(bool markers)
{
    WriteScriptSetting(S::RocMethod, 1);
    WriteScriptSetting(S::RocCriterionList, 0);
    WriteScriptSetting(S::RocShowGraph, 1);
    WriteScriptSetting(S::RocMarkPoints, markers ? 1 : 0);
    WriteScriptSetting(S::RocGraphCi, 0);
    WriteScriptSetting(S::RocBootstrapYouden, 0);
    WriteScriptSetting(S::RocSummaryTable, 0);
}

void Paint(benchmark::State& state, int32_t n, bool markers)
{
    Harness* harness = StartedWithSheet(state, "procedures_roc_curve_graph_bench", Sheet(n));
    if (!harness) return;
    Settings(markers);
    RunCapture capture;
    if (!harness->RunLine(u"ROCC", kLine, capture) || !LastRocCurveAnalysisGraph()) {
        state.SkipWithError("no graph");
        return;
    }
    const HWND window = LastRocCurveAnalysisGraph();
    GraphBitmap bitmap(1200, 900);
    for (auto _ : state) bitmap.Paint(window);
    harness->CloseResultsWindows();
}

void BM_PaintRocCurveMillionPoints(benchmark::State& state) { Paint(state, 500000, false); }
BENCHMARK(BM_PaintRocCurveMillionPoints)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PaintRocCurveTenThousandMarkers(benchmark::State& state) { Paint(state, 5000, true); }
BENCHMARK(BM_PaintRocCurveTenThousandMarkers)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RocCurveLineWithGraph(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_roc_curve_graph_bench", Sheet(500000));
    if (!harness) return;
    Settings(false);
    for (auto _ : state) {
        RunCapture capture;
        if (!harness->RunLine(u"ROCC", kLine, capture) || !LastRocCurveAnalysisGraph()) {
            state.SkipWithError("no graph");
            break;
        }
        state.PauseTiming();
        harness->CloseResultsWindows();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RocCurveLineWithGraph)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
