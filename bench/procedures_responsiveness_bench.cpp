// The Responsiveness procedure run headless as a script line on 10,000
// pairs with 1000 bootstrap replications: reading, the three indices on
// the data, the 10,000 jackknife samples and the 1000 resamples, the BCa
// limits and the page. procedures_responsiveness_timing.R times a
// boot::boot of the same three indices with boot.ci's BCa limits.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "app/shell/options_area.h"
#include "bench_procedure_line.h"

namespace {

using namespace bench_line;

constexpr int32_t kPairs = 10000;

void BM_ResponsivenessLine(benchmark::State& state)
{
    // The values of the R script: x <- 50 + 10 sin(0.37 i), y <- x + 2 +
    // 3 cos(1.3 i), i = 1..10000.
    std::vector<double> x(kPairs), y(kPairs);
    for (int32_t i = 0; i < kPairs; ++i) {
        x[i] = 50.0 + 10.0 * std::sin(0.37 * (i + 1));
        y[i] = x[i] + 2.0 + 3.0 * std::cos(1.3 * (i + 1));
    }
    Harness* harness = StartedWithSheet(state, "procedures_responsiveness_bench",
                                        {NumberColumn(u"X", x), NumberColumn(u"Y", y)});
    if (!harness) return;
    Options.ResponsivenessFlag = 1;
    Options.ResponsivenessBootstrap[0] = 1000;
    Options.ResponsivenessBootstrap[1] = 978;
    TimeLine(state, *harness, u"RESPONSIVENESS", {{u"VARIABLE1", u"X"}, {u"VARIABLE2", u"Y"}});
}
BENCHMARK(BM_ResponsivenessLine)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
