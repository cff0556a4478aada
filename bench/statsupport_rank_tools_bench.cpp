// Ranks and z-scores of a full column (1,048,575 values, each about ten
// times tied) as the rank and z-score tools compute them: the values
// sorted with their row numbers in work vector 1 and the tied ranks
// averaged, or the two passes of the mean and standard deviation and one
// division per value. Goal: each no slower than R's rank(x) and
// as.vector(scale(x)) on the same values (bench/statsupport_rank_tools_timing.R
// prints R's times).
#include <vector>

#include <benchmark/benchmark.h>

#include "app/statsupport/work_vectors.h"
#include "app/worksheet/rank_tools.h"

namespace {

constexpr int32_t kColumn = 1048575;

// The values the R script builds the same way: (i * 7919 mod 100003) / 100.
std::vector<double> ColumnValues()
{
    std::vector<double> values(kColumn + 1, 0.0);
    for (int64_t i = 1; i <= kColumn; ++i)
        values[static_cast<size_t>(i)] = static_cast<double>((i * 7919) % 100003) / 100.0;
    return values;
}

void EnsureWorkVectors()
{
    if (!WorkVectorsAllocated()) {
        InitWorkVectorsModule();
        AllocateWorkVectors();
    }
}

void RanksOfAColumn(benchmark::State& state)
{
    EnsureWorkVectors();
    const std::vector<double> values = ColumnValues();
    double* v1 = GetWorkVector(1);
    double* v2 = GetWorkVector(2);
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(values.begin(), values.end(), v1);
        for (int32_t i = 1; i <= kColumn; ++i) WorkRowNumbers[i] = i;
        state.ResumeTiming();
        SortWorkVector(1, kColumn);
        AverageRanksOfSorted(v1, kColumn, v2);
        benchmark::DoNotOptimize(v2[kColumn]);
    }
}
BENCHMARK(RanksOfAColumn)->Unit(benchmark::kMillisecond);

void ZScoresOfAColumn(benchmark::State& state)
{
    EnsureWorkVectors();
    const std::vector<double> values = ColumnValues();
    double* v1 = GetWorkVector(1);
    double* v2 = GetWorkVector(2);
    std::copy(values.begin(), values.end(), v1);
    for (auto _ : state) {
        double mean = 0.0, deviation = 0.0;
        SampleMeanAndDeviation(v1, kColumn, mean, deviation);
        for (int32_t i = 1; i <= kColumn; ++i) v2[i] = (v1[i] - mean) / deviation;
        benchmark::DoNotOptimize(v2[kColumn]);
    }
}
BENCHMARK(ZScoresOfAColumn)->Unit(benchmark::kMillisecond);

} // namespace
