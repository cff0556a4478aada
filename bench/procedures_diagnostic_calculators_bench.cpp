// The diagnostic test of a typed table with N = 2 * 10^9 split over the
// cells: the exact intervals of sensitivity, specificity, the single
// cut-off area and the prevalence at that size, the likelihood ratios and
// the predictive values. The peer is procedures_diagnostic_calculators_timing.R,
// which times the same binom.test and qbeta calls.
// Run by hand: build/bench/procedures_diagnostic_calculators_bench, then
// the R script.
#include <benchmark/benchmark.h>

#include "app/base/number_format.h"
#include "app/procedures/calculators/diagnostic_test.h"

namespace {

void BM_DiagnosticTestOfTwoBillion(benchmark::State& state)
{
    for (auto _ : state) {
        const DiagnosticTestResult r = ComputeDiagnosticTest(900000000, 200000000, 100000000, 800000000, kMissingReal);
        benchmark::DoNotOptimize(r.area.lower);
        benchmark::DoNotOptimize(r.negativeValue.upper);
    }
}
BENCHMARK(BM_DiagnosticTestOfTwoBillion)->Unit(benchmark::kMicrosecond)->Iterations(1000);

// A table whose area has a non-whole x = area N.
void BM_DiagnosticTestWithAFractionalArea(benchmark::State& state)
{
    for (auto _ : state) {
        const DiagnosticTestResult r = ComputeDiagnosticTest(700000001, 300000000, 299999999, 700000000, kMissingReal);
        benchmark::DoNotOptimize(r.area.lower);
    }
}
BENCHMARK(BM_DiagnosticTestWithAFractionalArea)->Unit(benchmark::kMicrosecond)->Iterations(1000);

} // namespace
