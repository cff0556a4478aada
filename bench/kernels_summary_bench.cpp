// The summary statistics record over a full work vector, once with the sort
// and once on data already sorted. kernels_summary_timing.R times R's
// summary(x); sd(x) on the same data for comparison.
#include <benchmark/benchmark.h>

#include "app/procedures/common/summary_statistics.h"
#include "app/statsupport/work_vectors.h"

namespace {

constexpr int32_t kN = 1000000;
constexpr int32_t kVector = 2;

// The same values as the R script: ((1:n) * 7919) %% 1000003 / 7
void Fill()
{
    double* x = GetWorkVector(kVector);
    for (int32_t i = 1; i <= kN; ++i) {
        x[i] = static_cast<double>((static_cast<int64_t>(i) * 7919) % 1000003) / 7.0;
        WorkRowNumbers[i] = i;
    }
}

void Prepare()
{
    if (!WorkVectorsAllocated()) {
        InitWorkVectorsModule();
        AllocateWorkVectors();
    }
}

void BM_SummaryStatisticsUnsorted(benchmark::State& state)
{
    Prepare();
    SummaryStatisticsRecord r;
    for (auto _ : state) {
        state.PauseTiming();
        Fill();
        state.ResumeTiming();
        benchmark::DoNotOptimize(ComputeSummaryStatistics(true, false, kVector, kN, r));
    }
}
BENCHMARK(BM_SummaryStatisticsUnsorted)->Unit(benchmark::kMillisecond);

void BM_SummaryStatisticsSorted(benchmark::State& state)
{
    Prepare();
    Fill();
    SummaryStatisticsRecord r;
    ComputeSummaryStatistics(true, false, kVector, kN, r);
    for (auto _ : state) benchmark::DoNotOptimize(ComputeSummaryStatistics(false, false, kVector, kN, r));
}
BENCHMARK(BM_SummaryStatisticsSorted)->Unit(benchmark::kMillisecond);

} // namespace
