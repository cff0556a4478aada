// Time of the sample sizes for hypothesis tests: per kind the seventeen
// computations of one page (the dialog's own α 0.05 and β 0.20, then the
// sixteen cells of the grid), and kind 5's iteration for ρ 0.01. The peer
// in R is calculators_sample_sizes_timing.R (the same formulas over the
// same grid).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "app/procedures/calculators/test_sample_sizes.h"

namespace {

constexpr double M = 1.7976931348623157e308;

const TestSampleSizeCase kCases[] = {
    {1, {0, 1, 1, M, M}, 0, 0, 0},        {2, {30, 20, M, M, M}, 0, 0, 0},
    {3, {5, 10, 15, 2, M}, 0, 0, 0},      {4, {20, 40, 1, M, M}, 1, 0, 0},
    {5, {0.3, M, M, M, M}, 0, 0, 0},      {6, {0.75, 0.6, 2.5, M, M}, 0, 0, 0},
    {7, {0.75, 0.85, 0.4, 0.6, 1}, 0, 0, 0}, {8, {0.3, 0.45, 2, M, M}, 0, 0, 0},
    {9, {30, 10, M, M, M}, 0, 0, 0},      {11, {5, 10, M, M, M}, 0, 0, 0},
};

int64_t Page(TestSampleSizeCase c)
{
    int64_t sum = 0;
    TestSampleSizeAnswer answer;
    c.zAlpha = 1.9599639845400536;
    c.zBeta = 0.84162123357291441;
    if (SolveTestSampleSize(c, answer)) sum += answer.total;
    for (int32_t row = 1; row <= 4; ++row)
        for (int32_t column = 1; column <= 4; ++column) {
            double level = 0, za = 0, zb = 0, unused = 0;
            SampleSizeGridLevel(column, level, za, unused);
            SampleSizeGridLevel(row, level, unused, zb);
            c.zAlpha = za;
            c.zBeta = zb;
            if (SolveTestSampleSize(c, answer)) sum += answer.total;
        }
    return sum;
}

void BM_PageComputations(benchmark::State& state)
{
    const TestSampleSizeCase& c = kCases[state.range(0)];
    for (auto _ : state) benchmark::DoNotOptimize(Page(c));
    state.SetLabel("kind " + std::to_string(c.kind));
}
BENCHMARK(BM_PageComputations)->DenseRange(0, 9)->Unit(benchmark::kNanosecond);

void BM_CorrelationIteration(benchmark::State& state)
{
    const TestSampleSizeCase c{5, {0.01, M, M, M, M}, 0, 1.9599639845400536, 0.84162123357291441};
    for (auto _ : state) {
        TestSampleSizeAnswer answer;
        benchmark::DoNotOptimize(SolveTestSampleSize(c, answer));
        benchmark::DoNotOptimize(answer.total);
    }
}
BENCHMARK(BM_CorrelationIteration)->Unit(benchmark::kNanosecond);

} // namespace

BENCHMARK_MAIN();
