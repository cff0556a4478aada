// The Mann-Whitney test run headless as a script line on two samples of
// 500,000 values (one variable under two criteria): reading, the summary
// section, the ranks of the million values and the Hodges-Lehmann median
// of the 2.5 10^11 differences with its interval, found by selection, and
// the page. twosample_mannwhitney_timing.R times wilcox.test(y, x,
// conf.int = TRUE) on the same data.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "tests/app/procedures/harness/procedure_harness.h"

namespace {

using namespace procedure_harness;

constexpr int32_t kN = 500000;

void BM_MannWhitneyLine(benchmark::State& state)
{
    Harness harness;
    if (!harness.Start()) {
        state.SkipWithError("the program did not start");
        return;
    }
    // The values of the R script: w <- ((1:(2 n)) * 7919) %% 1000003 / 7,
    // the first n in group 1 and the next n in group 2 (no ties).
    std::vector<double> w(2 * kN), g(2 * kN);
    for (int32_t i = 0; i < 2 * kN; ++i) {
        w[i] = static_cast<double>((static_cast<int64_t>(i + 1) * 7919) % 1000003) / 7.0;
        g[i] = i < kN ? 1 : 2;
    }
    if (!harness.BuildWorksheet({NumberColumn(u"W", w), NumberColumn(u"G", g)})) {
        state.SkipWithError("the worksheet was not built");
        harness.Stop();
        return;
    }
    for (auto _ : state) {
        RunCapture capture;
        harness.RunLine(u"MANN-WHITNEY",
                        {{u"VARIABLE1", u"W"}, {u"VARIABLE2", u"W"}, {u"FILTER", u"G=1"}, {u"FILTER2", u"G=2"}},
                        capture);
        benchmark::DoNotOptimize(capture.pages.size());
        state.PauseTiming();
        harness.CloseResultsWindows();
        state.ResumeTiming();
    }
    harness.Stop();
}
BENCHMARK(BM_MannWhitneyLine)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
