// Draws per second of the variates and decompositions per second of Eigen.
// Each benchmark's label gives R's rate for the same work, measured once on
// the development machine (R 4.2, rnorm(1e7), rgamma(1e7, 2.5),
// rpois(1e7, lambda), rbinom(1e7, 100, 0.3), eigen(matrix(rnorm(n * n), n))),
// to read beside the rate measured here.
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "mathlib/eigen.h"
#include "mathlib/variates.h"

namespace {

void BM_RndNormal(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(RndNormal(0, 1));
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("R rnorm: 2.0e7/s");
}
BENCHMARK(BM_RndNormal);

void BM_RndGamma(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(RndGamma(2.5, 1));
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("R rgamma: 1.1e7/s");
}
BENCHMARK(BM_RndGamma);

void BM_RndPoisson(benchmark::State& state)
{
    const double lambda = static_cast<double>(state.range(0)) / 10;
    for (auto _ : state) benchmark::DoNotOptimize(RndPoisson(lambda));
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(lambda < 30 ? "R rpois(4.5): 2.3e7/s" : "R rpois(100): 1.6e7/s");
}
BENCHMARK(BM_RndPoisson)->Arg(45)->Arg(1000);

void BM_RndBinomial(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(RndBinomial(100, 0.3));
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("R rbinom(100, 0.3): 1.1e7/s");
}
BENCHMARK(BM_RndBinomial);

void BM_Eigen(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::mt19937 random(50);
    std::normal_distribution<double> normal;
    std::vector<double> a(static_cast<size_t>(n) * n), w(2 * n), v(static_cast<size_t>(n) * n);
    for (double& x : a) x = normal(random);
    for (auto _ : state) benchmark::DoNotOptimize(Eigen(n, a.data(), w.data(), v.data()));
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(n == 50 ? "R eigen: 540/s" : n == 100 ? "R eigen: 130/s" : "R eigen: 19/s");
}
BENCHMARK(BM_Eigen)->Arg(50)->Arg(100)->Arg(200);

}  // namespace
