// The comparison of two rates at the largest counts the calculator takes:
// K1 and K2 near 2 * 10^9 (two exact Poisson intervals and two F quantiles
// at about 4 * 10^9 degrees of freedom). The peer is
// procedures_rate_calculators_timing.R, which times poisson.test on the
// same counts. Run by hand: build/bench/procedures_rate_calculators_bench,
// then the R script.
#include <benchmark/benchmark.h>

#include "app/procedures/calculators/rates_comparison.h"

namespace {

void BM_RateComparisonOfTwoBillionEvents(benchmark::State& state)
{
    for (auto _ : state) {
        const RateComparisonResult r = ComputeRateComparison(2000000000.0, 1e12, 1999000000.0, 1e12);
        benchmark::DoNotOptimize(r.ratioLower);
        benchmark::DoNotOptimize(r.ratioUpper);
    }
}
BENCHMARK(BM_RateComparisonOfTwoBillionEvents)->Unit(benchmark::kMillisecond)->Iterations(1000);

} // namespace
