// Calls per second of the studentized range: the probability over a grid of
// q, k and df (PTUKEY( in a column, a table of post-hoc tests), the
// quantile where it is computed rather than tabled (more than 10 means or an
// alpha other than 5% and 1%), and the tabled quantile.
// items_per_second in the output is calls per second.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "app/studentizedrange/studentized_range.h"

namespace {

constexpr double kQ[] = {1.0, 2.5, 3.5, 5.0, 8.0};
constexpr int32_t kK[] = {2, 5, 10, 20};
constexpr int32_t kDf[] = {3, 10, 30, 120, 1000, 2147483647};

void BM_StudentizedRangeProbability(benchmark::State& state)
{
    int64_t calls = 0;
    double sum = 0.0;
    for (auto _ : state) {
        for (double q : kQ)
            for (int32_t k : kK)
                for (int32_t df : kDf) {
                    sum += StudentizedRangeProbability(q, df, k);
                    ++calls;
                }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(calls);
}
BENCHMARK(BM_StudentizedRangeProbability);

void BM_StudentizedRangeQuantileComputed(benchmark::State& state)
{
    int64_t calls = 0;
    double sum = 0.0;
    for (auto _ : state) {
        for (int32_t df : kDf) {
            sum += StudentizedRangeQuantile(0.05, df, 12);
            sum += StudentizedRangeQuantile(0.10, df, 4);
            calls += 2;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(calls);
}
BENCHMARK(BM_StudentizedRangeQuantileComputed);

void BM_StudentizedRangeQuantileTabled(benchmark::State& state)
{
    int64_t calls = 0;
    double sum = 0.0;
    for (auto _ : state) {
        for (int32_t df : kDf) {
            sum += StudentizedRangeQuantile(0.05, df, 6);
            ++calls;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(calls);
}
BENCHMARK(BM_StudentizedRangeQuantileTabled);

} // namespace
