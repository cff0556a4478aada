// Time of the Hodges-Lehmann estimates with their intervals: the one-sample
// estimate at n = 10^4 (50,005,000 averages, stored and sorted in the value
// buffer) and 10^6 (5 x 10^11 averages, selected), the two-sample estimate
// at 10^3 x 10^3 (stored) and 10^5 x 10^5 (selected). The peer in R is
// kernels_rank_sum_timing.R (wilcox.test with conf.int = TRUE).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "app/procedures/common/rank_sum_kernels.h"
#include "app/statsupport/work_vectors.h"

namespace {

// Values of a smooth, skewed shape, elements 1..n: no random draws, so each
// run measures the same data.
std::vector<double> Sample(int64_t n, double shift)
{
    std::vector<double> x(static_cast<size_t>(n) + 1, 0.0);
    for (int64_t i = 1; i <= n; ++i)
        x[i] = std::exp(std::sin(0.37 * i) + 0.3 * std::cos(1.9 * i) * std::sin(0.01 * i)) + shift;
    return x;
}

void BM_OneSampleHodgesLehmann(benchmark::State& state)
{
    if (!WorkVectorsAllocated()) AllocateWorkVectors();
    const auto n = static_cast<int32_t>(state.range(0));
    const std::vector<double> x = Sample(n, -1.0);
    double estimate = 0;
    double low = 0;
    double high = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ComputeOneSampleHodgesLehmann(x.data(), n, estimate, low, high));
        benchmark::DoNotOptimize(estimate);
    }
}
BENCHMARK(BM_OneSampleHodgesLehmann)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_TwoSampleHodgesLehmann(benchmark::State& state)
{
    if (!WorkVectorsAllocated()) AllocateWorkVectors();
    const auto n = static_cast<int32_t>(state.range(0));
    const std::vector<double> x = Sample(n, 0.0);
    const std::vector<double> y = Sample(n + 1, 0.25);
    double estimate = 0;
    double low = 0;
    double high = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ComputeTwoSampleHodgesLehmann(x.data(), y.data() + 1, n, n, estimate, low, high));
        benchmark::DoNotOptimize(estimate);
    }
}
BENCHMARK(BM_TwoSampleHodgesLehmann)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
