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
    Harness* harness = StartedWithSheet(state, "twosample_ttest_bench", TwoGroupsSheet(kN));
    if (!harness) return;
    Options.NormalityTest = 3;
    Options.TTestFlag = 3;
    TimeLine(state, *harness, u"T-TEST", kTwoGroupsLine);
}
BENCHMARK(BM_IndependentTTestLine)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
