// Simple regression's computation on 10^6 pairs: unweighted, with
// automatic weights, and with 24 subgroups (read, sort, transform, fits).
// The peer is procedures_regression_timing.R, which times lm and
// predict(interval = "confidence") on the same data. Run by hand:
// build/bench/procedures_regression_bench, then the R script.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "app/base/long_operation.h"
#include "app/framework/dialog_controls.h"
#include "app/procedures/distplots/regression.h"
#include "bench_procedure_line.h"

namespace {

using namespace bench_line;

constexpr int32_t kRows = 1000000;

// x as SpreadValues, y = 2 + x / 1000 + its position's sine, g = 1 + i mod
// 24 (the R script's same columns).
std::vector<Column> Sheet()
{
    std::vector<double> x = SpreadValues(kRows), y(kRows), g(kRows);
    for (int32_t i = 0; i < kRows; ++i) {
        y[i] = 2.0 + x[i] / 1000.0 + std::sin(static_cast<double>(i + 1));
        g[i] = 1 + (i % 24);
    }
    return {NumberColumn(u"X", x), NumberColumn(u"Y", y), NumberColumn(u"G", g)};
}

void Run(benchmark::State& state, const char16_t* weights, const char16_t* subgroups, int32_t categories)
{
    Harness* harness = StartedWithSheet(state, "procedures_regression_bench", Sheet());
    if (!harness) return;
    for (auto _ : state) {
        RegressionRecord r{};
        CopyString(WideSpan(r.variableX), WideView(u"X"));
        CopyString(WideSpan(r.variableY), WideView(u"Y"));
        CopyString(WideSpan(r.weights), WideView(weights));
        CopyString(WideSpan(r.subgroups), WideView(subgroups));
        r.model = kRegressionLine;
        r.mode = 2;
        if (!ComputeRegression(r) || r.categories != categories || !r.fits[0].ok) state.SkipWithError("no fit");
        EndLongOperation();
        state.PauseTiming();
        FreeRegressionRecords(r);
        state.ResumeTiming();
    }
}

void BM_RegressionUnweighted(benchmark::State& state) { Run(state, u"", u"", 0); }
BENCHMARK(BM_RegressionUnweighted)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RegressionAutomaticWeights(benchmark::State& state) { Run(state, kAutoWeightEntry, u"", 0); }
BENCHMARK(BM_RegressionAutomaticWeights)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Regression24Subgroups(benchmark::State& state) { Run(state, u"", u"G", 24); }
BENCHMARK(BM_Regression24Subgroups)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
