// The independent-samples t-test run headless as a script line on two
// samples of 500,000 values (one variable under two criteria, so that the
// residuals are kept too) with the D'Agostino-Pearson test of the
// residuals: reading, the summary section, the tests, the residuals file
// and the page. twosample_ttest_timing.R times t.test and var.test on the
// same data.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "app/shell/options_area.h"
#include "bench_procedure_line.h"

namespace {

using namespace bench_line;

constexpr int32_t kN = 500000;

void BM_IndependentTTestLine(benchmark::State& state)
{
    // The same values as the R script: x <- ((1:n) * 7919) %% 1000003 / 7,
    // the first n in group 1 and the next n in group 2.
    const std::vector<double> w = SpreadValues(2 * kN);
    std::vector<double> g(2 * kN);
    for (int32_t i = 0; i < 2 * kN; ++i)
        g[i] = i < kN ? 1 : 2;
    Harness* harness = StartedWithSheet(state, "twosample_ttest_bench",
                                        {NumberColumn(u"W", w), NumberColumn(u"G", g)});
    if (!harness) return;
    Options.NormalityTest = 3;
    Options.TTestFlag = 3;
    TimeLine(
        state, *harness, u"T-TEST",
        {{u"VARIABLE1", u"W"}, {u"VARIABLE2", u"W"}, {u"FILTER", u"G=1"}, {u"FILTER2", u"G=2"}});
}
BENCHMARK(BM_IndependentTTestLine)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
