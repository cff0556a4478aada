// Passing-Bablok regression: the estimator on 10,000 pairs (5 x 10^7 slopes,
// their sort and the limits, read and summaries included), and the
// bootstrap of 1,000 replications of 300 pairs. The peer is
// procedures_passing_bablok_timing.R, which times the same estimator with
// vectorised slopes on the same data: x = i + ((37 i) mod 101) / 100,
// y = 0.9 x + ((53 i) mod 97) / 10. Run by hand:
// build/bench/procedures_passing_bablok_bench, then the R script.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/base/bounded_strings.h"
#include "app/base/long_operation.h"
#include "app/procedures/distplots/passing_bablok.h"
#include "app/procedures/distplots/passing_bablok_report.h"
#include "bench_procedure_line.h"

namespace {

using namespace bench_line;

std::vector<Column> Pairs(int32_t n)
{
    std::vector<double> x(n), y(n);
    for (int32_t i = 1; i <= n; ++i) {
        x[i - 1] = i + ((i * 37) % 101) / 100.0;
        y[i - 1] = 0.9 * x[i - 1] + ((i * 53) % 97) / 10.0;
    }
    return {NumberColumn(u"X", x), NumberColumn(u"Y", y)};
}

void Time(benchmark::State& state, int32_t rows, bool bootstrap)
{
    Harness* harness = StartedWithSheet(state, "procedures_passing_bablok_bench", Pairs(rows));
    if (!harness) return;
    for (auto _ : state) {
        PassingBablokRecord* r = NewPassingBablokRecord();
        CopyString(WideSpan(r->variableX), WideView(u"X"));
        CopyString(WideSpan(r->variableY), WideView(u"Y"));
        r->bootstrapCoefficients = bootstrap ? 1 : 0;
        r->replications = 1000;
        r->seed = 978;
        if (!ComputePassingBablokRegression(*r, nullptr, false, false) || !r->fitOk)
            state.SkipWithError("no Passing-Bablok line");
        EndLongOperation();
        state.PauseTiming();
        FreePassingBablokRegressionRecords(r);
        state.ResumeTiming();
    }
}

void BM_PassingBablok10000(benchmark::State& state) { Time(state, 10000, false); }
BENCHMARK(BM_PassingBablok10000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PassingBablokBootstrap300(benchmark::State& state) { Time(state, 300, true); }
BENCHMARK(BM_PassingBablokBootstrap300)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
