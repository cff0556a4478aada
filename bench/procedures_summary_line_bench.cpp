// The whole Summary statistics line on 10^6 rows on the headless program:
// the values read through the variable's reader, the computation with the
// trimmed, geometric and harmonic means and the D'Agostino-Pearson test, and
// the report written and shown in its results window. Run twice: as a
// user's script runs it (the parameter assignments and the procedure
// statement through the interpreter, the procedure driver's road), and as
// the run entry called directly with the same parameters, so that the
// script road's own cost shows as the difference. summary_compute_bench
// times the computation alone, and summary_compute_timing.R times R's
// summary(x); sd(x) on the same column. Reported: milliseconds per line.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench_procedure_line.h"

namespace {

using namespace bench_line;

constexpr int32_t kN = 1000000;

const std::vector<Parameter>& Line()
{
    static const std::vector<Parameter> line = {{u"VARIABLE", u"X"},
                                                {u"NORMALITYTEST", u"DAGOSTINOPEARSON"},
                                                {u"TRIMMEDMEAN", u"1"},
                                                {u"TRIMMEDMEANPERCENTAGE", u"10"},
                                                {u"GEOMETRICMEAN", u"1"},
                                                {u"HARMONICMEAN", u"1"}};
    return line;
}

template <bool Script>
void RunSummaryStatistics(benchmark::State& state)
{
    Harness* harness = StartedHarness("procedures_summary_line_bench");
    if (!harness) {
        state.SkipWithError("the program did not start");
        return;
    }
    // The same values as the R script: ((1:n) * 7919) %% 1000003 / 7 + 1
    static bool built = false;
    if (!built) {
        std::vector<double> x = SpreadValues(kN);
        for (double& v : x)
            v += 1.0;
        if (!harness->BuildWorksheet({NumberColumn(u"X", x)})) {
            state.SkipWithError("no worksheet");
            return;
        }
        built = true;
    }
    TimeLine(state, *harness, u"SUMMARYSTATS", Line(), !Script);
}
void BM_SummaryStatisticsScript(benchmark::State& state) { RunSummaryStatistics<true>(state); }
void BM_SummaryStatisticsEntry(benchmark::State& state) { RunSummaryStatistics<false>(state); }
BENCHMARK(BM_SummaryStatisticsScript)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SummaryStatisticsEntry)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
