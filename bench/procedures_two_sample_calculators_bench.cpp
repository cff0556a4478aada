// The comparisons of two correlation coefficients, two standard deviations
// and two coefficients of variation over 10^6 sets of typed figures, with
// sizes up to 2 * 10^9 (the F probability at many degrees of freedom is the
// cost). The peer is procedures_two_sample_calculators_timing.R, which
// times the same formulas with pnorm and pf on the same sets.
// Run by hand: build/bench/procedures_two_sample_calculators_bench, then
// the R script.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "app/procedures/calculators/correlations_comparison.h"
#include "app/procedures/calculators/cv_comparison.h"
#include "app/procedures/calculators/standard_deviations_comparison.h"

namespace {

constexpr int32_t kSets = 1000000;

// Set i: n1 = 4 + (i * 7919) %% 2e9, n2 = 4 + (i * 104729) %% 2e9, as the R
// script makes them.
int32_t SizeOf(int64_t i, int64_t p) { return int32_t(4 + (i * p) % 2000000000); }

void BM_CorrelationComparisons(benchmark::State& state)
{
    for (auto _ : state) {
        double sum = 0.0;
        for (int64_t i = 1; i <= kSets; ++i) {
            CorrelationComparisonResult r{};
            ComputeCorrelationComparison(0.5, SizeOf(i, 7919), 0.2 + 1e-7 * double(i % 1000), SizeOf(i, 104729), r);
            sum += r.p;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_CorrelationComparisons)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_VarianceComparisons(benchmark::State& state)
{
    for (auto _ : state) {
        double sum = 0.0;
        for (int64_t i = 1; i <= kSets; ++i)
            sum += ComputeVarianceComparison(1.0 + 1e-4 * double(i % 100), SizeOf(i, 7919), 1.0, SizeOf(i, 104729)).p;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_VarianceComparisons)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CvComparisons(benchmark::State& state)
{
    for (auto _ : state) {
        double sum = 0.0;
        for (int64_t i = 1; i <= kSets; ++i)
            sum += ComputeCvComparison(10.0 + 1e-3 * double(i % 100), SizeOf(i, 7919), 10.0, SizeOf(i, 104729)).p;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_CvComparisons)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
