// The whole Outliers line with all three methods on 10^6 rows, as a script
// runs it on the headless program: the values read through the variable's
// reader and sorted, the description of the sample, the two-sided Grubbs
// test, the Tukey fences and the generalized ESD test of 10 steps, and the
// report written (every listed value a link) and shown in its results
// window. outliers_compute_bench times the methods alone, and
// outliers_compute_timing.R times R on the same column.
// Reported: milliseconds per line.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench_procedure_line.h"

namespace {

using namespace bench_line;

constexpr int32_t kN = 1000000;

void BM_OutliersLine(benchmark::State& state)
{
    // The same values as the R script: ((1:n) * 7919) %% 1000003 / 7 + 1,
    // the last ten raised by 10^6.
    std::vector<double> x = SpreadValues(kN);
    for (int32_t i = 1; i <= kN; ++i) {
        x[i - 1] += 1.0;
        if (i > kN - 10) x[i - 1] += 1e6;
    }
    Harness* harness =
        StartedWithSheet(state, "procedures_outliers_line_bench", {NumberColumn(u"X", x)});
    if (!harness) return;
    const std::vector<Parameter> line = {
        {u"VARIABLE", u"X"},        {u"NORMALITYTEST", u"NONE"},     {u"GRUBBS", u"DOUBLE"},
        {u"OUTLIERSTUKEY", u"YES"}, {u"GENERALIZEDESDTEST", u"YES"}, {u"MAXOUTLIERS", u"10"}};
    TimeLine(state, *harness, u"OUTLIERS", line);
}
BENCHMARK(BM_OutliersLine)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
