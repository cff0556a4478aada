// The whole chi-squared test line on 10^6 rows of a 200 x 100 table on the
// headless program: both classifications read and counted into their
// category lists (a linear scan of at most 200 and 100 categories a case),
// the sort, the chi-squared statistic, and the report with its 20,000 cells
// and their hidden percentages written and shown in its results window.
// procedures_frequency_line_timing.R times R's table(x, y) and
// chisq.test(t, correct = FALSE) on the same two columns. Beside it the
// weighted kappa line (quadratic weights) on 10^6 rows of a 100 x 100
// table, its standard error O(k^2) a call, and the relative risk line on
// 10^6 rows of a 2 x 2 table, against table() with psych::cohen.kappa and
// with the risk formulas. Reported: milliseconds per line.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench_procedure_line.h"

namespace {

using namespace bench_line;

constexpr int32_t kN = 1000000;

// The R script's x = ((1:n) * 7919) %% 1000003 %% 200 + 1 and
// y = ((1:n) * 104729) %% 1000003 %% 100 + 1.
std::vector<Column> Sheet()
{
    std::vector<double> x(kN), y(kN);
    for (int64_t i = 1; i <= kN; ++i) {
        x[i - 1] = static_cast<double>((i * 7919) % 1000003 % 200 + 1);
        y[i - 1] = static_cast<double>((i * 104729) % 1000003 % 100 + 1);
    }
    return {NumberColumn(u"X", x), NumberColumn(u"Y", y)};
}

void BM_ChiSquaredTestLine(benchmark::State& state)
{
    static Harness* harness = nullptr;
    if (!harness) harness = StartedWithSheet(state, "procedures_frequency_line_bench", Sheet());
    if (!harness) return;
    TimeLine(state, *harness, u"CHI2TEST", {{u"FACTOR1", u"X"}, {u"FACTOR2", u"Y"}});
}
BENCHMARK(BM_ChiSquaredTestLine)->Unit(benchmark::kMillisecond)->Iterations(3);

// The R script's a = ((1:n) * 7919) %% 1000003 %% m + 1 and
// b = ((1:n) * 104729) %% 1000003 %% m + 1 with m categories.
std::vector<Column> PairSheet(int64_t m)
{
    std::vector<double> a(kN), b(kN);
    for (int64_t i = 1; i <= kN; ++i) {
        a[i - 1] = static_cast<double>((i * 7919) % 1000003 % m + 1);
        b[i - 1] = static_cast<double>((i * 104729) % 1000003 % m + 1);
    }
    return {NumberColumn(u"X", a), NumberColumn(u"Y", b)};
}

void BM_WeightedKappaLine(benchmark::State& state)
{
    // Each benchmark of the program gives the one started program its sheet.
    Harness* harness = StartedWithSheet(state, "procedures_frequency_line_bench", PairSheet(100));
    if (!harness) return;
    TimeLine(state, *harness, u"KAPPA", {{u"FACTOR1", u"X"}, {u"FACTOR2", u"Y"}, {u"KAPPAWEIGHTS", u"QUADRATIC"}});
}
BENCHMARK(BM_WeightedKappaLine)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RelativeRiskLine(benchmark::State& state)
{
    // Each benchmark of the program gives the one started program its sheet.
    Harness* harness = StartedWithSheet(state, "procedures_frequency_line_bench", PairSheet(2));
    if (!harness) return;
    TimeLine(state, *harness, u"RELATIVERISK",
             {{u"FACTOR1", u"X"}, {u"FACTOR2", u"Y"}, {u"RELRISK", u"1"}, {u"ODDSRATIO", u"1"}});
}
BENCHMARK(BM_RelativeRiskLine)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
