// Calls per second of the singular value decomposition and the
// pseudo-inverse of random normal matrices of orders 20, 50, 100 and 200;
// the SVD's counters give the passes its iteration used and whether it
// converged. Each label gives R's rate for the same work (svd(a),
// MASS::ginv(a)), measured once on the development machine with R 4.2 on
// the reference BLAS and LAPACK by matrix_linear_timing.R.
#include "app/matrix/pseudo_inverse.h"
#include "app/matrix/singular_value_decomposition.h"

#include <benchmark/benchmark.h>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<double> NormalMatrix(int n)
{
    std::mt19937 random(50);
    std::normal_distribution<double> normal;
    std::vector<double> a(static_cast<size_t>(n) * n);
    for (double& x : a)
        x = normal(random);
    return a;
}

int OrderIndex(int n)
{
    return n == 20 ? 0 : n == 50 ? 1 : n == 100 ? 2 : 3;
}

void BM_FactorRealSVD(benchmark::State& state)
{
    static const char* const kR[] = {"R svd: 9030/s", "R svd: 1440/s", "R svd: 256/s",
                                     "R svd: 36/s"};
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> a = NormalMatrix(n);
    std::vector<double> u(a.size()), s(a.size()), v(a.size());
    const uint64_t h = n - 1;
    SvdOutcome outcome;
    for (auto _ : state)
        benchmark::DoNotOptimize(FactorRealSVD(a.data(), h, h, n, n, u.data(), h, h, s.data(), h, h,
                                               v.data(), h, h, &outcome));
    state.SetItemsProcessed(state.iterations());
    state.counters["passes"] = outcome.passes;
    state.counters["converged"] = outcome.converged ? 1 : 0;
    state.SetLabel(kR[OrderIndex(n)]);
}
BENCHMARK(BM_FactorRealSVD)->Arg(20)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_PseudoInverseReal(benchmark::State& state)
{
    static const char* const kR[] = {"R ginv: 9090/s", "R ginv: 1250/s", "R ginv: 225/s",
                                     "R ginv: 30/s"};
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> a = NormalMatrix(n);
    std::vector<double> x(a.size());
    const uint64_t h = n - 1;
    bool ok = false;
    for (auto _ : state)
        benchmark::DoNotOptimize(PseudoInverseReal(a.data(), h, h, n, n, x.data(), h, h, &ok));
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(kR[OrderIndex(n)]);
}
BENCHMARK(BM_PseudoInverseReal)
    ->Arg(20)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond);

} // namespace
