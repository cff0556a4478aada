// Calls per second of the linear solve, the inverse and the eigenvalues of a
// real matrix at orders 100, 200 and 500, on random normal matrices. Each
// label gives R's rate for the same work (solve(a, b), solve(a),
// eigen(a, only.values = TRUE)), measured once on the development machine
// with R 4.2 on the reference BLAS and LAPACK by matrix_linear_timing.R.
#include "app/matrix/complex_number.h"
#include "app/matrix/eigenvalues.h"
#include "app/matrix/lu_decomposition.h"

#include <benchmark/benchmark.h>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<double> NormalMatrix(int rows, int cols)
{
    std::mt19937 random(50);
    std::normal_distribution<double> normal;
    std::vector<double> a(static_cast<size_t>(rows) * cols);
    for (double& x : a)
        x = normal(random);
    return a;
}

const char* RLabel(const char* name, int n)
{
    // R's calls per second at n = 100, 200, 500.
    static const std::string labels[3][3] = {
        {"R solve(a, b): 2500/s", "R solve(a, b): 429/s", "R solve(a, b): 47/s"},
        {"R solve(a): 1111/s", "R solve(a): 177/s", "R solve(a): 11.4/s"},
        {"R eigen: 247/s", "R eigen: 32.3/s", "R eigen: 2.8/s"}};
    const int column = n == 100 ? 0 : n == 200 ? 1 : 2;
    const int row = name[0] == 's' ? 0 : name[0] == 'i' ? 1 : 2;
    return labels[row][column].c_str();
}

void BM_SolveMatrixEquation(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> a = NormalMatrix(n, n), b = NormalMatrix(n, 1);
    std::vector<double> x(n);
    const uint64_t h = n - 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            SolveMatrixEquation(a.data(), h, h, b.data(), h, 0, x.data(), h, 0, n, 1));
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(RLabel("solve", n));
}
BENCHMARK(BM_SolveMatrixEquation)->Arg(100)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_InvertRealMatrix(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> a = NormalMatrix(n, n);
    std::vector<double> inverse(static_cast<size_t>(n) * n);
    const uint64_t h = n - 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(InvertRealMatrix(a.data(), h, h, inverse.data(), h, h, n));
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(RLabel("invert", n));
}
BENCHMARK(BM_InvertRealMatrix)->Arg(100)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_RealMatrixEigenvalues(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> a = NormalMatrix(n, n);
    std::vector<ComplexNumber> ev(n);
    const uint64_t h = n - 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(RealMatrixEigenvalues(a.data(), h, h, ev.data(), h, n));
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(RLabel("eigen", n));
}
BENCHMARK(BM_RealMatrixEigenvalues)->Arg(100)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);

} // namespace
