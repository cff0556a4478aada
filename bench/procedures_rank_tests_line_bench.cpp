// The rank tests of several samples run headless as script lines: the
// Kruskal-Wallis test with the Jonckheere-Terpstra trend test on 10^6
// values in 20 groups and on 10^5 values in 50,000 groups of two, and the
// Friedman test on 10^6 rows of 10 variables: reading, ranking, the tests
// and the page written and shown. procedures_rank_tests_line_timing.R times
// kruskal.test and friedman.test on the same data.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench_procedure_line.h"

namespace {

using namespace bench_line;

// y <- ((1:n) * 7919) %% 1000003 / 7; g <- (1:n) %% groups, or with
// `pairs` (1:n - 1) %/% 2 (groups of two cases in row order).
std::vector<Column> GroupsSheet(int32_t n, int32_t groups, bool pairs)
{
    std::vector<double> g(static_cast<size_t>(n));
    for (int32_t i = 1; i <= n; ++i) g[i - 1] = pairs ? (i - 1) / 2 : i % groups;
    return {NumberColumn(u"Y", SpreadValues(n)), NumberColumn(u"G", g)};
}

const std::vector<Parameter> kKruskalWallisLine = {{u"VARIABLE", u"Y"}, {u"FACTOR", u"G"}, {u"JONCKHEERE", u"1"}};

void BM_KruskalWallisTwentyGroups(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_rank_tests_line_bench", GroupsSheet(1000000, 20, false));
    if (!harness) return;
    TimeLineToPage(state, *harness, u"KRUSKAL-WALLIS", kKruskalWallisLine);
}
BENCHMARK(BM_KruskalWallisTwentyGroups)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_KruskalWallisManyGroups(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_rank_tests_line_bench", GroupsSheet(100000, 50000, true));
    if (!harness) return;
    TimeLineToPage(state, *harness, u"KRUSKAL-WALLIS", kKruskalWallisLine);
}
BENCHMARK(BM_KruskalWallisManyGroups)->Unit(benchmark::kMillisecond)->Iterations(3);

// Variable j (1..10): ((1:n) * 7919 * j) %% 1000003 / 7, so that the ranks
// within a row vary from row to row.
void BM_FriedmanTenVariables(benchmark::State& state)
{
    constexpr int32_t kRows = 1000000;
    std::vector<Column> sheet;
    std::vector<Parameter> line;
    for (int32_t j = 1; j <= 10; ++j) {
        std::vector<double> x(kRows);
        for (int32_t i = 1; i <= kRows; ++i)
            x[i - 1] = static_cast<double>((static_cast<int64_t>(i) * 7919 * j) % 1000003) / 7.0;
        const std::u16string name = u"V" + std::u16string(1, static_cast<char16_t>(u'A' + j - 1));
        sheet.push_back(NumberColumn(name, x));
        const std::string number = std::to_string(j);
        line.push_back({u"COVARIATE" + std::u16string(number.begin(), number.end()), name});
    }
    Harness* harness = StartedWithSheet(state, "procedures_rank_tests_line_bench", sheet);
    if (!harness) return;
    TimeLineToPage(state, *harness, u"FRIEDMAN", line);
}
BENCHMARK(BM_FriedmanTenVariables)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
