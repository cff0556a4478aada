// The Cox regression computation on 10^5 and 10^6 cases x 10 covariates:
// integer times 1..1000 (many tied event times), about 70% events, the
// covariates standard normal, three of them with an effect.
// ComputeCoxRegression reads the sheet, sorts, fits the full model (enter)
// or runs the stepwise selection, builds the baseline table and the
// linear predictor. bench/regression_cox_timing.R times R's coxph() on
// data of the same kind. Run by hand: build/bench/regression_cox_bench,
// then Rscript bench/regression_cox_timing.R.
#include <cmath>
#include <random>

#include <benchmark/benchmark.h>

#include "bench/bench_sheet.h"

#include "app/base/long_operation.h"
#include "app/procedures/regression/cox_computation.h"
#include "app/statsupport/work_vectors.h"

namespace {

constexpr int32_t kCovariates = 10;

void FillCoxSheet(int32_t rows)
{
    static int32_t filled = 0;
    if (filled == rows) return;
    StartEmptySheet();
    ConnectFormulaMachine();
    for (int32_t c = 0; c < kCovariates + 2; ++c) {
        std::u16string name = c == 0 ? u"time" : c == 1 ? u"status" : u"x" + std::u16string(1, u'0' + (c - 2));
        WCHAR text[kNameCapacity] = {};
        CopyString(WideSpan(text), WideView(name));
        SetCellText(c, 0, WideSpan(text));
    }
    std::mt19937_64 random(149);
    std::normal_distribution<double> normal(0, 1);
    std::uniform_real_distribution<double> uniform(0, 1);
    double x[kCovariates];
    for (int32_t r = 1; r <= rows; ++r) {
        for (double& v : x) v = normal(random);
        const double rate = 0.01 * std::exp(0.5 * x[0] - 0.3 * x[1] + 0.2 * x[2]);
        std::exponential_distribution<double> time(rate);
        SetCellNumber(0, r, std::min(1000.0, std::ceil(time(random))), -1);
        SetCellNumber(1, r, uniform(random) < 0.7 ? 1.0 : 0.0, -1);
        for (int32_t c = 0; c < kCovariates; ++c) SetCellNumber(c + 2, r, x[c], -1);
    }
    filled = rows;
}

void CoxRegression(benchmark::State& state)
{
    if (!WorkVectorsAllocated() && !AllocateWorkVectors()) {
        state.SkipWithError("no work vectors");
        return;
    }
    const int32_t rows = static_cast<int32_t>(state.range(0));
    FillCoxSheet(rows);
    for (auto _ : state) {
        CoxParameters* p = NewCoxParameters();
        CopyString(WideSpan(p->timeName, kNameCapacity), WideView(u"time"));
        CopyString(WideSpan(p->endpointName, kNameCapacity), WideView(u"status"));
        for (int32_t c = 0; c < kCovariates; ++c) {
            const std::u16string name = u"x" + std::u16string(1, u'0' + c);
            CopyString(WideSpan(p->covariateNames[c + 1], kNameCapacity), WideView(name));
        }
        p->selectionMethod = static_cast<int32_t>(state.range(1));
        p->pEnter = 0.05;
        p->pRemove = 0.1;
        if (!ComputeCoxRegression(*p) || p->fitFailed || p->caseCount != rows)
            state.SkipWithError("the computation failed");
        EndLongOperation();
        state.counters["model columns"] = p->modelColumnCount;
        state.counters["event times"] = p->baselineRowCount;
        FreeCoxRegressionRecords(p);
    }
}
BENCHMARK(CoxRegression)
    ->Args({100000, 0})
    ->Args({100000, 3})
    ->Args({1000000, 0})
    ->Args({1000000, 3})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
