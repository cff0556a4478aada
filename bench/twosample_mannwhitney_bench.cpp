// The Mann-Whitney test run headless as a script line on two samples of
// 500,000 values (one variable under two criteria): reading, the summary
// section, the ranks of the million values and the Hodges-Lehmann median
// of the 2.5 10^11 differences with its interval, found by selection, and
// the page. twosample_mannwhitney_timing.R times wilcox.test(y, x,
// conf.int = TRUE) on the same data.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench_procedure_line.h"

namespace {

using namespace bench_line;

constexpr int32_t kN = 500000;

void BM_MannWhitneyLine(benchmark::State& state)
{
    // The values of the R script: w <- ((1:(2 n)) * 7919) %% 1000003 / 7,
    // the first n in group 1 and the next n in group 2 (no ties).
    Harness* harness = StartedWithSheet(state, "twosample_mannwhitney_bench", TwoGroupsSheet(kN));
    if (!harness) return;
    TimeLine(state, *harness, u"MANN-WHITNEY", kTwoGroupsLine);
}
BENCHMARK(BM_MannWhitneyLine)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
