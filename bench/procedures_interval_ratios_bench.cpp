// Interval likelihood ratios on 10^6 cases: the computation without its
// dialog (reading the test values and their codes, sorting, the default
// intervals and the counts). The peer is procedures_interval_ratios_timing.R,
// which times sort, cut and table on the same values. Run by hand:
// build/bench/procedures_interval_ratios_bench, then the R script.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "app/procedures/anova/interval_likelihood_ratios.h"
#include "app/statsupport/work_vectors.h"
#include "bench_procedure_line.h"

namespace {

using namespace bench_line;

constexpr int32_t kRows = 1000000;

// X: SpreadValues; D: 1 for every third case.
std::vector<Column> Sheet()
{
    std::vector<double> d(kRows);
    for (int32_t i = 0; i < kRows; ++i) d[i] = (i + 1) % 3 == 0 ? 1 : 0;
    return {NumberColumn(u"X", SpreadValues(kRows)), NumberColumn(u"D", d)};
}

void BM_ComputeIntervalRatios(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_interval_ratios_bench", Sheet());
    if (!harness) return;
    for (auto _ : state) {
        auto* p = static_cast<IntervalLikelihoodRatiosParams*>(std::calloc(1, sizeof(IntervalLikelihoodRatiosParams)));
        CopyString(WideSpan(p->testVariable), WideView(u"X"));
        CopyString(WideSpan(p->classification), WideView(u"D"));
        p->classificationProperties = DefaultVariableProperties();
        bool done = ReadIntervalLikelihoodRatiosData(*p) && p->caseCount == kRows &&
                    SortWorkVector(1, p->caseCount);
        if (done) {
            const double* x = GetWorkVector(1);
            p->minimum = x[1];
            p->maximum = x[p->caseCount];
            BuildDefaultIntervals(*p);
            done = CountIntervalCases(*p, nullptr, false);
        }
        if (!done) state.SkipWithError("no counts");
        state.PauseTiming();
        std::free(p);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ComputeIntervalRatios)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
