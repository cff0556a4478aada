// Deming regression with a replicate of X: the computation (read, the
// error variances, the fit, Pearson's r, the jackknife and the residuals)
// on 10^6 pairs with the downdated jackknife, and on 10^4 pairs with every
// leave-one-out fit recomputed from scratch for comparison. The peer is
// procedures_deming_timing.R, which times the same figures written out in
// base R (vectorised downdating on 10^6 pairs, the sapply form on 10^4).
// Run by hand: build/bench/procedures_deming_bench, then the R script.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "app/procedures/distplots/deming.h"
#include "bench_procedure_line.h"

namespace {

using namespace bench_line;

// X = SpreadValues, X2 = X + ((i * 7) mod 11) / 10 - 0.5,
// Y = 1.02 X + ((i * 104729) mod 1001) / 100 - 5.
std::vector<Column> Sheet(int32_t rows)
{
    std::vector<double> x = SpreadValues(rows), x2(rows), y(rows);
    for (int32_t i = 1; i <= rows; ++i) {
        x2[i - 1] = x[i - 1] + static_cast<double>((static_cast<int64_t>(i) * 7) % 11) / 10.0 - 0.5;
        y[i - 1] = 1.02 * x[i - 1] + static_cast<double>((static_cast<int64_t>(i) * 104729) % 1001) / 100.0 - 5.0;
    }
    return {NumberColumn(u"X", x), NumberColumn(u"X2", x2), NumberColumn(u"Y", y)};
}

DemingParams* NewRecord()
{
    auto* r = static_cast<DemingParams*>(std::calloc(1, sizeof(DemingParams)));
    CopyString(WideSpan(r->methodX), WideView(u"X"));
    CopyString(WideSpan(r->replicateX), WideView(u"X2"));
    CopyString(WideSpan(r->methodY), WideView(u"Y"));
    r->cvX = kMissingReal;
    r->cvY = 4;
    r->pointedRow = -1;
    return r;
}

void Compute(benchmark::State& state, int32_t rows, bool direct)
{
    Harness* harness = StartedWithSheet(state, "procedures_deming_bench", Sheet(rows));
    if (!harness) return;
    UseDirectDemingJackknife(direct);
    for (auto _ : state) {
        DemingParams* r = NewRecord();
        if (!ComputeDemingRegression(*r, nullptr, false, false) || r->n != rows || !r->computed ||
            r->seSlope == kMissingReal)
            state.SkipWithError("no fit");
        state.PauseTiming();
        FreeDemingRecords(r);
        state.ResumeTiming();
    }
    UseDirectDemingJackknife(false);
}

void BM_DemingDowndated(benchmark::State& state) { Compute(state, 1000000, false); }
BENCHMARK(BM_DemingDowndated)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DemingDirect(benchmark::State& state) { Compute(state, 10000, true); }
BENCHMARK(BM_DemingDirect)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
