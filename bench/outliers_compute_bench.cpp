// The outlier methods on 10^6 values as a run with all three computes
// them: the sort, the two-sided Grubbs test, the Tukey quartiles and the
// generalized ESD test with 10 steps; and the simple regression fit of a
// straight line, a parabola and an auto-weighted line on 10^6 pairs.
// outliers_compute_timing.R times R on the same data; procedures_outliers_line_bench
// times the whole OUTLIERS line.
#include <benchmark/benchmark.h>

#include <cmath>

#include "app/procedures/descriptive/outlier_detection_procedure.h"
#include "app/procedures/common/simple_regression.h"
#include "app/statsupport/order_statistics.h"
#include "app/statsupport/work_vectors.h"

namespace {

constexpr int32_t kN = 1000000;

void Prepare()
{
    if (!WorkVectorsAllocated()) {
        InitWorkVectorsModule();
        AllocateWorkVectors();
    }
}

// The same values as the R script: ((1:n) * 7919) %% 1000003 / 7 + 1, the
// last ten raised by 10^6.
void Fill()
{
    double* x = GetWorkVector(1);
    for (int32_t i = 1; i <= kN; ++i) {
        x[i] = static_cast<double>((static_cast<int64_t>(i) * 7919) % 1000003) / 7.0 + 1.0;
        if (i > kN - 10) x[i] += 1e6;
        WorkRowNumbers[i] = i;
    }
}

void BM_OutlierMethods(benchmark::State& state)
{
    Prepare();
    for (auto _ : state) {
        state.PauseTiming();
        Fill();
        state.ResumeTiming();
        SortWorkVector(1, kN);
        const double* x = GetWorkVector(1);
        double sum = 0.0;
        for (int32_t i = 1; i <= kN; ++i) sum += x[i];
        const double mean = sum / kN;
        double ss = 0.0;
        for (int32_t i = 1; i <= kN; ++i) ss += (x[i] - mean) * (x[i] - mean);
        GrubbsResult grubbs{};
        ComputeGrubbsOutlier(x, kN, mean, std::sqrt(ss / (kN - 1)), OutlierMethod::GrubbsTwoSided, 0.05, grubbs);
        double q1 = 0, q3 = 0;
        WorkVectorPercentile(1, kN, 25, q1);
        WorkVectorPercentile(1, kN, 75, q3);
        EsdResult esd;
        ComputeGeneralizedEsd(x, kN, 0.05, 10, esd);
        benchmark::DoNotOptimize(esd.count + grubbs.position + q1 + q3);
    }
}
BENCHMARK(BM_OutlierMethods)->Unit(benchmark::kMillisecond);

// x <- (1:n) / n * 10; y <- 3 + 2 * x + 0.1 * x^2 + sin(1:n)
void FillPairs()
{
    double* x = GetWorkVector(4);
    double* y = GetWorkVector(5);
    for (int32_t i = 1; i <= kN; ++i) {
        x[i] = i / static_cast<double>(kN) * 10.0;
        y[i] = 3.0 + 2.0 * x[i] + 0.1 * x[i] * x[i] + std::sin(static_cast<double>(i));
    }
}

void BM_FitSimpleRegression(benchmark::State& state)
{
    Prepare();
    FillPairs();
    const int32_t model = state.range(0) == 1 ? kParabolaModel : kStraightLineModel;
    const bool autoWeight = state.range(0) == 2;
    for (auto _ : state) {
        int32_t df = 0;
        bool ok = false;
        double r[14] = {};
        benchmark::DoNotOptimize(FitSimpleRegression(false, model, kN, 4, 5, autoWeight, -1, 6, 7, df, ok, r[0], r[1],
                                                     r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[9], r[10], r[11],
                                                     r[12]));
    }
}
// 0 the line, 1 the parabola, 2 the auto-weighted line.
BENCHMARK(BM_FitSimpleRegression)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
