// The ROC area and the two bootstraps at the sizes the procedures meet.
// Goals: ComputeRocArea, by either method, on 10^6 + 10^6 sorted values no
// slower than pROC::roc(controls = b, cases = a, direction = "<",
// algorithm = 2) on the same values; RunBootstrap with 2,000 resamples of
// the mean of 10^4 values no slower than boot::boot(x, function(d, i)
// mean(d[i]), R = 2000); BootstrapRocStatistics with 1,000 replicates of
// 1,000 + 1,000 values and the criterion table well under the 2 s the ROC
// dialog may take (pROC's ci.auc with boot.n = 1000 as the peer). The
// over-full curve at the real record limit must fail, not cut.
// bench/statsupport_roc_timing.R prints R's times.
#include <algorithm>
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/base/number_format.h"
#include "app/statsupport/bootstrap.h"
#include "app/statsupport/roc_bootstrap.h"
#include "app/statsupport/roc_curve.h"
#include "app/statsupport/work_vectors.h"

namespace {

constexpr int32_t kA = 1;
constexpr int32_t kB = 2;

// As the R script: floor(((i * k) mod 1000003) / 1000003 * 1e5) / 1e5 (+ shift).
double Grid(int64_t i, int64_t k, double shift)
{
    return std::floor(double((i * k) % 1000003) / 1000003.0 * 1e5) / 1e5 + shift;
}

void EnsureVectors()
{
    if (!WorkVectorsAllocated()) {
        InitWorkVectorsModule();
        AllocateWorkVectors();
    }
}

void PutSorted(int32_t v, int32_t n, int64_t k, double shift)
{
    std::vector<double> x(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) x[size_t(i)] = Grid(i + 1, k, shift);
    std::sort(x.begin(), x.end());
    for (int32_t i = 0; i < n; ++i) SetWorkValue(v, i + 1, x[size_t(i)]);
}

void RocArea(benchmark::State& state)
{
    EnsureVectors();
    const int32_t n = 1000000;
    PutSorted(kA, n, 7919, 0.2);
    PutSorted(kB, n, 104729, 0.0);
    const int32_t method = int32_t(state.range(0));
    int32_t m = 0, point = 0;
    double area = 0, se = 0, yc = 0, ac = 0, yi = 0, wc = 0;
    FixedString<4> relation;
    for (auto _ : state) {
        if (!ComputeRocArea(method, n, n, kA, kB, 4, 5, nullptr, nullptr, kMissingReal, m, point,
                            area, se, yc, ac, yi, wc, relation)) {
            state.SkipWithError("ComputeRocArea failed");
            break;
        }
        benchmark::DoNotOptimize(area);
    }
    state.counters["area"] = area;
    state.counters["se"] = se;
}
BENCHMARK(RocArea)->Arg(0)->Arg(1)->ArgName("delong")->Unit(benchmark::kMillisecond);

// 1,048,576 distinct values need one record more than the limit.
void RocAreaAtTheRecordLimit(benchmark::State& state)
{
    EnsureVectors();
    const int32_t n = 524288;
    for (int32_t i = 1; i <= n; ++i) {
        SetWorkValue(kA, i, 2.0 * i);
        SetWorkValue(kB, i, 2.0 * i - 1.0);
    }
    int32_t m = 0, point = 0;
    double area = 0, se = 0, yc = 0, ac = 0, yi = 0, wc = 0;
    FixedString<4> relation;
    for (auto _ : state) {
        const bool ok = ComputeRocArea(0, n, n, kA, kB, 4, 5, nullptr, nullptr, kMissingReal, m,
                                       point, area, se, yc, ac, yi, wc, relation);
        if (ok || !RocPointsOverflowed() || m != kRocPointLimit) {
            state.SkipWithError("an over-full curve did not fail at the limit");
            break;
        }
    }
}
BENCHMARK(RocAreaAtTheRecordLimit)->Unit(benchmark::kMillisecond);

void MeanStatistic(uint8_t, void*, const double* x, const double*, uint32_t n, uint32_t, bool& ok,
                   double* s)
{
    double sum = 0;
    for (uint32_t i = 1; i <= n; ++i) sum += x[i];
    s[0] = sum / n;
    ok = true;
}

void BootstrapMean(benchmark::State& state)
{
    const uint32_t n = 10000;
    std::vector<double> x(n + 1);
    for (uint32_t i = 1; i <= n; ++i) x[i] = Grid(i, 7919, 0.0);
    double est = 0, centre = 0, low = 0, high = 0;
    for (auto _ : state) {
        if (!RunBootstrap(95, 2000, 1, MeanStatistic, nullptr, x.data(), nullptr, true, n, n, 1,
                          &est, &centre, &low, &high)) {
            state.SkipWithError("RunBootstrap failed");
            break;
        }
        benchmark::DoNotOptimize(low);
    }
    state.counters["low"] = low;
    state.counters["high"] = high;
}
BENCHMARK(BootstrapMean)->Unit(benchmark::kMillisecond);

void BootstrapRoc(benchmark::State& state)
{
    EnsureVectors();
    const int32_t n = 1000;
    PutSorted(kA, n, 7919, 0.2);
    PutSorted(kB, n, 104729, 0.0);
    RocInterval area{}, yi{}, yc{}, wc{};
    double centres[10], lows[10], highs[10];
    for (auto _ : state) {
        if (!BootstrapRocStatistics(true, true, 1000, 1, n, n, kA, kB, 1.0, area, yi, yc, wc,
                                    centres, lows, highs)) {
            state.SkipWithError("BootstrapRocStatistics failed");
            break;
        }
        // The whole record: kept through one member, that member came back
        // spoilt in this build.
        benchmark::DoNotOptimize(area);
    }
    state.counters["low"] = area.Low;
    state.counters["high"] = area.High;
}
BENCHMARK(BootstrapRoc)->Unit(benchmark::kMillisecond);

}  // namespace
