// Calls per second of the formula built-ins that function plots and column
// fills call most, over one fixed grid of arguments (the same grid as
// formula_builtins_timing.R, which times R's pnorm, pt, pf, dgamma and rnorm
// on it). items_per_second in the output is calls per second.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/formula/arithmetic_builtins.h"
#include "app/formula/checked_math.h"
#include "app/formula/distribution_builtins.h"
#include "app/formula/random_numbers.h"
#include "app/formula/special_builtins.h"

namespace {

// Times each built-in by running it over every combination of its argument lists. A benchmark
// hands RunGrid a lambda that makes one pass over the grid and returns how many calls it made, and
// RunGrid adds these up for the rate. One iteration is therefore a whole pass, and the time shown
// per iteration is not the time of one call. Changing a list changes the grid of each benchmark
// that loops over it.
const std::vector<double> kX = {-3, -1.5, -0.2, 0.4, 1.1, 2.5, 4};
const std::vector<double> kPositive = {0.05, 0.5, 1, 2.5, 7, 20};
const std::vector<double> kDf = {1, 2.5, 5, 10, 30, 100};
const std::vector<double> kDf1 = {1, 3, 8};
const std::vector<double> kDf2 = {5, 20, 100};
const std::vector<double> kShape = {0.5, 1, 3, 10};
const std::vector<double> kScale = {0.5, 2};

// The body must return the exact number of calls it made, since the rate rests on that sum. As a
// template parameter the lambda keeps its own type, so the compiler can inline it and add little
// to the time measured.
template <typename Body>
void RunGrid(benchmark::State& state, Body body)
{
    int64_t calls = 0;
    for (auto _ : state) calls += body();
    state.SetItemsProcessed(calls);
}

}  // namespace

static void BM_CheckedPower(benchmark::State& state)
{
    RunGrid(state, [] {
        int64_t n = 0;
        // Bases come from the positive list because a negative base with a fractional exponent,
        // such as -3 to the power 0.4, has no real result. The pass makes 6 * 7 = 42 calls.
        for (double x : kPositive)
            for (double y : kX) {
                // Without DoNotOptimize the compiler could drop a call whose result is unused.
                benchmark::DoNotOptimize(CheckedPower(x, y));
                ++n;
            }
        return n;
    });
}
BENCHMARK(BM_CheckedPower);

static void BM_Erf(benchmark::State& state)
{
    RunGrid(state, [] {
        int64_t n = 0;
        for (double x : kX) {
            benchmark::DoNotOptimize(BuiltinErf(x));
            ++n;
        }
        return n;
    });
}
BENCHMARK(BM_Erf);

static void BM_CdfNormal(benchmark::State& state)
{
    RunGrid(state, [] {
        int64_t n = 0;
        for (double x : kX) {
            benchmark::DoNotOptimize(BuiltinCdfNormal(x, 0, 1));
            ++n;
        }
        return n;
    });
}
BENCHMARK(BM_CdfNormal);

static void BM_CdfStudentT(benchmark::State& state)
{
    RunGrid(state, [] {
        int64_t n = 0;
        for (double df : kDf)
            for (double x : kX) {
                benchmark::DoNotOptimize(BuiltinCdfStudentT(x, df));
                ++n;
            }
        return n;
    });
}
BENCHMARK(BM_CdfStudentT);

static void BM_CdfF(benchmark::State& state)
{
    RunGrid(state, [] {
        int64_t n = 0;
        for (double df1 : kDf1)
            for (double df2 : kDf2)
                for (double x : kPositive) {
                    // One pass makes 3 * 3 * 6 = 54 calls.
                    benchmark::DoNotOptimize(BuiltinCdfF(x, df1, df2));
                    ++n;
                }
        return n;
    });
}
BENCHMARK(BM_CdfF);

static void BM_PdfGamma(benchmark::State& state)
{
    RunGrid(state, [] {
        int64_t n = 0;
        for (double a : kShape)
            for (double b : kScale)
                for (double x : kPositive) {
                    // One pass makes 4 * 2 * 6 = 48 calls; x is taken from the positive list.
                    benchmark::DoNotOptimize(BuiltinPdfGamma(x, a, b));
                    ++n;
                }
        return n;
    });
}
BENCHMARK(BM_PdfGamma);

static void BM_RndNorm(benchmark::State& state)
{
    // Seeded once, before the clock starts, so each run of the benchmark begins with the same
    // draws, while later iterations carry on along the sequence.
    SeedRandom(978);
    RunGrid(state, [] {
        // There is no grid here: the mean and deviation stay at 0 and 1, and a pass is 100 draws.
        for (int i = 0; i < 100; ++i) benchmark::DoNotOptimize(RandomNormal(0, 1));
        return int64_t{100};
    });
}
BENCHMARK(BM_RndNorm);
