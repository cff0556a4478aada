// Calls per second of the matrix built-ins SOLVE, DETERM, SVD, RANK and EIG
// on random normal matrix values of orders 50, 100 and 200. Each label gives
// R's rate for the same work (solve(a, b), det(a), svd(a), qr(a)$rank,
// eigen(a)), measured once on the development machine with R 4.2 on the
// reference BLAS and LAPACK by matrix_builtins_timing.R. The SVD counter
// "ok" tells whether its passes converged on the matrix.
#include "app/matrix/matrix_determinant.h"
#include "app/matrix/matrix_rank.h"
#include "app/matrix/matrix_solve.h"
#include "app/matrix/matrix_value.h"
#include "app/matrix/matrix_value_eigen.h"
#include "app/matrix/matrix_value_svd.h"

#include <benchmark/benchmark.h>
#include <random>
#include <string>

namespace {

MatrixValue* NormalValue(int rows, int cols)
{
    std::mt19937 random(50);
    std::normal_distribution<double> normal;
    MatrixValue* m = NewZeroMatrix(rows, cols);
    for (uint64_t k = 0; k < ElementCount(m); ++k) RealElements(m)[k] = normal(random);
    return m;
}

enum Routine { kSolve, kDeterm, kSvd, kRank, kEig };

std::string RLabel(Routine routine, int n)
{
    // R's calls per second at n = 50, 100, 200.
    static const char* const labels[5][3] = {
        {"R solve(a, b): 10000/s", "R solve(a, b): 2500/s", "R solve(a, b): 375/s"},
        {"R det: 16000/s", "R det: 3333/s", "R det: 500/s"},
        {"R svd: 899/s", "R svd: 190/s", "R svd: 27.8/s"},
        {"R qr()$rank: 9412/s", "R qr()$rank: 1667/s", "R qr()$rank: 231/s"},
        {"R eigen: 578/s", "R eigen: 108/s", "R eigen: 12.3/s"}};
    return labels[routine][n == 50 ? 0 : n == 100 ? 1 : 2];
}

void BM_SolveMatrixValues(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    MatrixValue* a = NormalValue(n, n);
    MatrixValue* b = NormalValue(n, 1);
    MatrixValue* x = nullptr;
    for (auto _ : state) benchmark::DoNotOptimize(SolveMatrixValues(a, b, &x));
    FreeMatrixValue(&x);
    FreeMatrixValue(&a);
    FreeMatrixValue(&b);
    state.SetLabel(RLabel(kSolve, n));
}

void BM_MatrixDeterminant(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    MatrixValue* a = NormalValue(n, n);
    MatrixValue* work = nullptr;
    double det = 0;
    // The determinant decomposes its operand, so each call gets a fresh copy
    // (n^2 against the n^3 of the decomposition), as the formula machine
    // passes one.
    for (auto _ : state) {
        CopyMatrixValue(&work, a);
        benchmark::DoNotOptimize(MatrixDeterminant(work, &det));
    }
    FreeMatrixValue(&work);
    FreeMatrixValue(&a);
    state.SetLabel(RLabel(kDeterm, n));
}

void BM_MatrixValueSVD(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    MatrixValue* a = NormalValue(n, n);
    MatrixValue *u = nullptr, *s = nullptr, *v = nullptr;
    bool ok = false;
    for (auto _ : state) benchmark::DoNotOptimize(ok = MatrixValueSVD(a, &u, &s, &v));
    state.counters["ok"] = ok ? 1 : 0;
    FreeMatrixValue(&u);
    FreeMatrixValue(&s);
    FreeMatrixValue(&v);
    FreeMatrixValue(&a);
    state.SetLabel(RLabel(kSvd, n));
}

void BM_MatrixRank(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    MatrixValue* a = NormalValue(n, n);
    double rank = 0;
    for (auto _ : state) benchmark::DoNotOptimize(MatrixRank(a, &rank));
    FreeMatrixValue(&a);
    state.SetLabel(RLabel(kRank, n));
}

void BM_MatrixValueEigen(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    MatrixValue* a = NormalValue(n, n);
    MatrixValue *values = nullptr, *vectors = nullptr;
    for (auto _ : state) benchmark::DoNotOptimize(MatrixValueEigen(a, &values, &vectors, false));
    FreeMatrixValue(&values);
    FreeMatrixValue(&vectors);
    FreeMatrixValue(&a);
    state.SetLabel(RLabel(kEig, n));
}

BENCHMARK(BM_SolveMatrixValues)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatrixDeterminant)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatrixValueSVD)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatrixRank)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatrixValueEigen)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace
