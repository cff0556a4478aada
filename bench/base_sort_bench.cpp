// The heap sort of item numbers against std::sort on the same doubles
// (goal: within 4x), and the cost of one step of the long-operation
// throttle against a bare loop.
#include <algorithm>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/base/long_operation.h"
#include "app/base/sorting.h"

namespace {

std::vector<double> RandomDoubles(size_t n)
{
    std::mt19937_64 random(42);
    std::uniform_real_distribution<double> uniform(0, 1);
    std::vector<double> values(n);
    for (double& v : values) v = uniform(random);
    return values;
}

void HeapSortOfAMillionDoubles(benchmark::State& state)
{
    const std::vector<double> input = RandomDoubles(1000000);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<double> values = input;
        state.ResumeTiming();
        SortReals(values.data(), static_cast<uint32_t>(values.size()));
        benchmark::DoNotOptimize(values.data());
    }
}
BENCHMARK(HeapSortOfAMillionDoubles)->Unit(benchmark::kMillisecond);

void StdSortOfAMillionDoubles(benchmark::State& state)
{
    const std::vector<double> input = RandomDoubles(1000000);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<double> values = input;
        state.ResumeTiming();
        std::sort(values.begin(), values.end());
        benchmark::DoNotOptimize(values.data());
    }
}
BENCHMARK(StdSortOfAMillionDoubles)->Unit(benchmark::kMillisecond);

// A loop over a million rows with and without the throttle; the polls
// find no window and no message.
void RowLoopWithThrottle(benchmark::State& state)
{
    const std::vector<double> values = RandomDoubles(1 << 20);
    for (auto _ : state) {
        BeginLongOperation(kNoBusyIndication, false);
        double sum = 0;
        for (double v : values) {
            sum += v;
            if (PollThrottleStep()) break;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(RowLoopWithThrottle)->Unit(benchmark::kMicrosecond);

void RowLoopBare(benchmark::State& state)
{
    const std::vector<double> values = RandomDoubles(1 << 20);
    for (auto _ : state) {
        double sum = 0;
        for (double v : values) sum += v;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(RowLoopBare)->Unit(benchmark::kMicrosecond);

} // namespace
