// The order statistics, the Box-Cox power and the minimiser at the sizes
// procedures meet. Goals: SortRealArray and the five percentiles of a
// reference summary (2.5, 25, 50, 75, 97.5) of 10^6 values no slower than
// R's quantile(x, c(.025, .25, .5, .75, .975), type = 5) on the same values
// (bench/statsupport_order_statistics_timing.R prints R's times); the
// interpolated confidence interval of a percentile at n = 10^6 and the
// Box-Cox power of 10^5 values each well under the 100 ms a dialog may
// take; the four-parameter logistic fitted to 10^4 points no slower than
// R's nls on the same points.
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/statsupport/box_cox.h"
#include "app/statsupport/least_squares.h"
#include "app/statsupport/order_statistics.h"
#include "app/statsupport/percentiles.h"
#include "app/statsupport/real_arrays.h"
#include "app/statsupport/work_vectors.h"

namespace {

constexpr int32_t kMillion = 1000000;

// Scattered values the R script builds the same way: (i * 7919 mod 1000003) / 1000003.
double Scattered(int64_t i)
{
    return static_cast<double>((i * 7919) % 1000003) / 1000003.0;
}

void SortAndFivePercentiles(benchmark::State& state)
{
    std::vector<double> values(kMillion);
    for (int32_t i = 0; i < kMillion; ++i) values[static_cast<size_t>(i)] = Scattered(i + 1);
    double* a = NewRealArray(kMillion);
    const double ps[] = {2.5, 25, 50, 75, 97.5};
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(values.begin(), values.end(), a + 1);
        state.ResumeTiming();
        SortRealArray(a, kMillion);
        double sum = 0.0;
        for (double p : ps) {
            double value = 0.0;
            SortedArrayPercentile(a, kMillion, p, value);
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
    FreeRealArray(&a);
}
BENCHMARK(SortAndFivePercentiles)->Unit(benchmark::kMillisecond);

void PercentileIntervalInterpolated(benchmark::State& state)
{
    if (!WorkVectorsAllocated()) {
        InitWorkVectorsModule();
        AllocateWorkVectors();
    }
    for (int32_t i = 1; i <= kMillion; ++i) SetWorkValue(1, i, i);
    const double p = static_cast<double>(state.range(0)) / 10.0;
    double low = 0.0, high = 0.0;
    for (auto _ : state) {
        if (!ComputePercentileCI(1, 90, p, kMillion, true, low, high)) {
            state.SkipWithError("no interval");
            break;
        }
        benchmark::DoNotOptimize(low + high);
    }
    state.counters["low"] = low;
    state.counters["high"] = high;
}
BENCHMARK(PercentileIntervalInterpolated)->Arg(25)->Arg(500)->Unit(benchmark::kMillisecond);

void BoxCoxOfHundredThousand(benchmark::State& state)
{
    constexpr int32_t n = 100000;
    std::vector<double> x(n + 2);
    for (int32_t i = 1; i <= n; ++i) x[static_cast<size_t>(i)] = std::exp(3.0 * Scattered(i));
    double lambda = 0.0, shift = 0.0;
    for (auto _ : state) {
        if (!EstimateBoxCoxLambda(x.data(), n, 1.0, lambda, shift)) {
            state.SkipWithError("no estimate");
            break;
        }
    }
    state.counters["lambda"] = lambda;
}
BENCHMARK(BoxCoxOfHundredThousand)->Unit(benchmark::kMillisecond);

double Logistic4(const double* p, double t)
{
    return p[0] + (p[1] - p[0]) / (1.0 + std::exp((p[2] - std::log(t)) / p[3]));
}

void EvaluateLogistic(const double* p, double* hx, int32_t, int32_t n, void* data)
{
    const double* t = static_cast<const double*>(data);
    for (int32_t i = 0; i < n; ++i) hx[i] = Logistic4(p, t[i]);
}

void LogisticOfTenThousand(benchmark::State& state)
{
    // The R script makes the same points: t = i / 1000, y = the curve at
    // (0.05, 2.2, 1.1, 0.9) plus 0.01 (i * 37 mod 11 - 5).
    constexpr int32_t n = 10000;
    const double truth[4] = {0.05, 2.2, 1.1, 0.9};
    std::vector<double> t(n), y(n);
    for (int32_t i = 1; i <= n; ++i) {
        t[static_cast<size_t>(i - 1)] = i / 1000.0;
        y[static_cast<size_t>(i - 1)] = Logistic4(truth, i / 1000.0) + 0.01 * ((i * 37) % 11 - 5);
    }
    for (auto _ : state) {
        double p[4] = {0, 2, 1, 1};
        double info[kMinimizerInfoSize];
        double covariance[16];
        if (MinimizeLeastSquares(EvaluateLogistic, p, y.data(), 4, n, 1000, 1e-10, info,
                                 kMinimizerInfoSize, covariance, t.data()) < 0) {
            state.SkipWithError("no fit");
            break;
        }
        state.counters["iterations"] = info[kInfoIterations];
        state.counters["evaluations"] = info[kInfoEvaluations];
    }
}
BENCHMARK(LogisticOfTenThousand)->Unit(benchmark::kMillisecond);

} // namespace
