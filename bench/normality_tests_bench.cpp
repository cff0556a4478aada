// Time of one normality test on the sorted sample a summary record leaves:
// the chi-squared, Kolmogorov-Smirnov and D'Agostino-Pearson tests on
// 10^6 values, the two Shapiro tests on their largest sample of 5000.
// The peer in R is normality_tests_timing.R (shapiro.test on the same
// 5000 values).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/procedures/common/normality_tests.h"
#include "app/procedures/common/summary_statistics.h"
#include "app/statsupport/work_vectors.h"

namespace {

constexpr int32_t kVector = 1;

// Sorted values of a smooth, slightly skewed shape: no random draws, so
// each run measures the same data.
SummaryStatisticsRecord Prepare(int32_t n)
{
    if (!WorkVectorsAllocated()) AllocateWorkVectors();
    double* x = GetWorkVector(kVector);
    for (int32_t i = 1; i <= n; ++i) x[i] = std::sin(0.37 * i) + 0.3 * std::cos(1.9 * i) * std::sin(0.01 * i);
    std::sort(x + 1, x + n + 1);
    long double s = 0;
    for (int32_t i = 1; i <= n; ++i) s += x[i];
    const double mean = static_cast<double>(s / n);
    long double q = 0;
    for (int32_t i = 1; i <= n; ++i) q += (x[i] - mean) * (x[i] - mean);
    SummaryStatisticsRecord record{};
    record.n = n;
    record.mean = mean;
    record.sd = static_cast<double>(std::sqrt(q / (n - 1)));
    record.minimum = x[1];
    record.maximum = x[n];
    record.skewnessZ = 0.4;
    record.kurtosisZ = -1.2;
    record.skewnessTestDone = true;
    record.kurtosisTestDone = true;
    return record;
}

void BM_TestNormality(benchmark::State& state)
{
    const auto kind = static_cast<NormalityTestKind>(state.range(0));
    const auto n = static_cast<int32_t>(state.range(1));
    SummaryStatisticsRecord record = Prepare(n);
    WCHAR text1[263] = {};
    WCHAR text2[263] = {};
    for (auto _ : state) {
        benchmark::DoNotOptimize(TestNormality(kVector, kind, record, text1, text2));
        benchmark::DoNotOptimize(record.normalityP);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TestNormality)
    ->Args({1, 1000000})
    ->Args({2, 1000000})
    ->Args({3, 1000000})
    ->Args({4, 5000})
    ->Args({5, 5000})
    ->Unit(benchmark::kMillisecond);

} // namespace
