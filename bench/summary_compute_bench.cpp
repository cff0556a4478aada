// The Summary statistics procedure's computation of all values on 10^6
// rows: the copies into the analysed and pass vectors, the extremes with
// their rows, the sort, the summary record, the geometric, harmonic and
// trimmed means and the D'Agostino-Pearson test, as a menu run with those
// options computes them before its report. summary_compute_timing.R times
// R's summary(x); sd(x) on the same column.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "app/procedures/descriptive/summary_statistics_procedure.h"
#include "app/statsupport/work_vectors.h"

namespace {

constexpr int32_t kN = 1000000;

// The same values as the R script: ((1:n) * 7919) %% 1000003 / 7 + 1
void Fill()
{
    double* x = GetWorkVector(1);
    for (int32_t i = 1; i <= kN; ++i) {
        x[i] = static_cast<double>((static_cast<int64_t>(i) * 7919) % 1000003) / 7.0 + 1.0;
        WorkRowNumbers[i] = i;
    }
}

void BM_SummaryStatisticsCompute(benchmark::State& state)
{
    if (!WorkVectorsAllocated()) {
        InitWorkVectorsModule();
        AllocateWorkVectors();
    }
    auto* p = static_cast<SummaryStatisticsParams*>(std::calloc(1, sizeof(SummaryStatisticsParams)));
    for (auto _ : state) {
        state.PauseTiming();
        Fill();
        p->n = kN;
        p->normalityTest = 3;
        p->trimmedMeanOn = p->geometricMeanOn = p->harmonicMeanOn = true;
        p->trimPercent = 10;
        state.ResumeTiming();
        benchmark::DoNotOptimize(ComputeSummaryStatisticsOfGroup(*p, 0));
    }
    std::free(p);
}
BENCHMARK(BM_SummaryStatisticsCompute)->Unit(benchmark::kMillisecond);

} // namespace
