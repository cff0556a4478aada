// Time of the correlation kernels: Pearson and Spearman on 10^6 pairs,
// and Kendall's tau with its 500-resample bias-corrected and accelerated
// bootstrap on 10^4 and 10^5 pairs. The peer in R is
// correlation_kernels_timing.R (cor.test with each method on the same
// data).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "app/procedures/common/correlation.h"
#include "app/statsupport/work_vectors.h"

namespace {

constexpr int32_t kX = 1;
constexpr int32_t kY = 2;

// A noisy monotone relation without random draws, so each run measures
// the same data; rounded so that some values tie.
void Fill(int32_t n)
{
    if (!WorkVectorsAllocated()) AllocateWorkVectors();
    double* x = GetWorkVector(kX);
    double* y = GetWorkVector(kY);
    for (int32_t i = 1; i <= n; ++i) {
        x[i] = std::round(1000.0 * std::sin(0.37 * i)) / 1000.0;
        y[i] = std::round(1000.0 * (x[i] + 0.5 * std::cos(1.3 * i))) / 1000.0;
    }
}

void BM_Pearson(benchmark::State& state)
{
    const int32_t n = static_cast<int32_t>(state.range(0));
    Fill(n);
    for (auto _ : state) {
        double r = 0, p = 0, low = 0, high = 0;
        benchmark::DoNotOptimize(ComputePearsonCorrelation(kX, kY, n, r, p, low, high));
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_Pearson)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_Spearman(benchmark::State& state)
{
    const int32_t n = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Fill(n); // the ranks replace the values
        state.ResumeTiming();
        double rho = 0, p = 0, low = 0, high = 0;
        benchmark::DoNotOptimize(ComputeSpearmanCorrelation(kX, kY, n, rho, p, low, high));
        benchmark::DoNotOptimize(rho);
    }
}
BENCHMARK(BM_Spearman)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_KendallBootstrap(benchmark::State& state)
{
    const int32_t n = static_cast<int32_t>(state.range(0));
    Fill(n);
    for (auto _ : state) {
        double tau = 0, z = 0, p = 0, low = 0, high = 0;
        benchmark::DoNotOptimize(ComputeKendallTauBootstrap(500, 978, kX, kY, n, tau, z, p, low, high));
        benchmark::DoNotOptimize(tau);
    }
}
BENCHMARK(BM_KendallBootstrap)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
