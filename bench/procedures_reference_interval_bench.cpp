// The reference interval on 10^6 values without the robust method (read,
// sort, transformation, moments, the twenty percentiles and the median),
// and the robust method with 10,000 bootstrap resamples of 1,000 values.
// The peer is procedures_reference_interval_timing.R, which times quantile
// on the same column and the same biweight bootstrap written out. Run by
// hand: build/bench/procedures_reference_interval_bench, then the R script.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "app/base/bounded_strings.h"
#include "app/procedures/distplots/reference_interval.h"
#include "bench_procedure_line.h"

namespace {

using namespace bench_line;

ReferenceIntervalRecord* NewRecord(bool robust)
{
    auto* r = static_cast<ReferenceIntervalRecord*>(std::calloc(1, sizeof(ReferenceIntervalRecord)));
    CopyString(WideSpan(r->variable), WideView(u"X"));
    r->level = 1;
    r->lambda = 1;
    r->robust = robust ? 1 : 0;
    r->replications = 10000;
    r->seed = 978;
    return r;
}

void Time(benchmark::State& state, int32_t rows, bool robust)
{
    Harness* harness = StartedWithSheet(state, "procedures_reference_interval_bench",
                                        {NumberColumn(u"X", SpreadValues(rows))});
    if (!harness) return;
    for (auto _ : state) {
        ReferenceIntervalRecord* r = NewRecord(robust);
        if (!ComputeReferenceInterval(*r) || r->n != rows || (robust && !r->robustResult))
            state.SkipWithError("no reference interval");
        state.PauseTiming();
        FreeReferenceIntervalRecords(r);
        state.ResumeTiming();
    }
}

void BM_ReferenceInterval(benchmark::State& state) { Time(state, 1000000, false); }
BENCHMARK(BM_ReferenceInterval)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RobustBootstrap(benchmark::State& state) { Time(state, 1000, true); }
BENCHMARK(BM_RobustBootstrap)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
