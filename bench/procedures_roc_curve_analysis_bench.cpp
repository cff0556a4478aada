// The ROC curve analysis as a script line "ROCC", headless: the reading of
// 10^6 + 10^6 rows, the sorts, the area with DeLong's error, the criteria
// and the page (no criterion list, no graph); and the same line on 10^4 +
// 10^4 rows with the stratified bootstrap of the area, the Youden criterion
// and the criteria at fixed levels at 1,000 replications. The peer is
// procedures_roc_curve_analysis_timing.R, which times pROC::roc with its
// DeLong variance and ci.auc(method = "bootstrap", boot.n = 1000,
// boot.stratified = TRUE) on the same values.
// Run by hand: build/bench/procedures_roc_curve_analysis_bench, then
// Rscript bench/procedures_roc_curve_analysis_timing.R, one after the other.
#include <benchmark/benchmark.h>

#include <cmath>

#include "app/framework/script_settings.h"
#include "bench_procedure_line.h"

namespace {

using namespace bench_line;
using S = ScriptSetting;

// As the R script: floor(((i * k) mod 1000003) / 1000003 * 1e5) / 1e5 + shift.
double Grid(int64_t i, int64_t k, double shift)
{
    return std::floor(static_cast<double>((i * k) % 1000003) / 1000003.0 * 1e5) / 1e5 + shift;
}

// X: n positives (C = 1) from one grid shifted by 0.2, then n negatives
// (C = 0) from another.
std::vector<Column> Sheet(int32_t n)
{
    std::vector<double> x(2 * static_cast<size_t>(n)), c(2 * static_cast<size_t>(n));
    for (int32_t i = 1; i <= n; ++i) {
        x[i - 1] = Grid(i, 7919, 0.2);
        c[i - 1] = 1;
        x[n + i - 1] = Grid(i, 104729, 0.0);
        c[n + i - 1] = 0;
    }
    return {NumberColumn(u"X", x), NumberColumn(u"C", c)};
}

const std::vector<Parameter> kLine = {{u"VARIABLE1", u"X"}, {u"FACTOR1", u"C"}};

void Settings(bool bootstrap)
{
    WriteScriptSetting(S::RocMethod, 1);
    WriteScriptSetting(S::RocCriterionList, 0);
    WriteScriptSetting(S::RocShowGraph, 0);
    WriteScriptSetting(S::RocBootstrapYouden, bootstrap ? 1 : 0);
    WriteScriptSetting(S::RocSummaryTable, bootstrap ? 1 : 0);
    WriteScriptSetting(S::RocBootstrapLoops, 1000);
    WriteScriptSetting(S::RocBootstrapSeed, 978);
}

void BM_RocCurveAnalysisDeLong(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_roc_curve_analysis_bench", Sheet(1000000));
    if (!harness) return;
    Settings(false);
    TimeLine(state, *harness, u"ROCC", kLine);
}
BENCHMARK(BM_RocCurveAnalysisDeLong)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RocCurveAnalysisBootstrap(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_roc_curve_analysis_bench", Sheet(10000));
    if (!harness) return;
    Settings(true);
    TimeLine(state, *harness, u"ROCC", kLine);
}
BENCHMARK(BM_RocCurveAnalysisBootstrap)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
