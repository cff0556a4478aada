// The One-way analysis of variance run headless as a script line: 10^6
// rows in 10 groups (Levene's test, the F-test, Tukey-Kramer comparisons
// when the F-test asks for them, the D'Agostino-Pearson test of the
// residuals, the residuals file and the page), and 10^5 rows in 50,000
// groups of about two cases (the group index, the two orderings and a page
// of 50,000 rows; the F-test asks for no comparisons).
// procedures_anova_line_timing.R times anova(lm()), car::leveneTest and
// TukeyHSD on the same data.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "app/shell/options_area.h"
#include "bench_procedure_line.h"

namespace {

using namespace bench_line;

// r <- ((1:n) * 7919) %% 1000003; y <- r / 7; g <- (1:n) %% groups, or
// with `scattered` r %% groups (groups whose means differ by chance alone,
// so that no comparisons are asked for).
std::vector<Column> GroupsSheet(int32_t n, int32_t groups, bool scattered)
{
    std::vector<double> g(static_cast<size_t>(n));
    for (int32_t i = 1; i <= n; ++i) {
        const int64_t r = (static_cast<int64_t>(i) * 7919) % 1000003;
        g[i - 1] = static_cast<double>(scattered ? r % groups : i % groups);
    }
    return {NumberColumn(u"Y", SpreadValues(n)), NumberColumn(u"G", g)};
}

const std::vector<Parameter> kLine = {{u"VARIABLE", u"Y"}, {u"FACTOR", u"G"}, {u"ANOVAPOSTHOCTEST", u"TUKEYKRAMER"}};

void BM_OneWayAnovaTenGroups(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_anova_line_bench", GroupsSheet(1000000, 10, false));
    if (!harness) return;
    Options.NormalityTest = 3;
    TimeLineToPage(state, *harness, u"ANOVA", kLine);
}
BENCHMARK(BM_OneWayAnovaTenGroups)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OneWayAnovaManyGroups(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_anova_line_bench", GroupsSheet(100000, 50000, true));
    if (!harness) return;
    Options.NormalityTest = 0;
    TimeLineToPage(state, *harness, u"ANOVA", kLine);
}
BENCHMARK(BM_OneWayAnovaManyGroups)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
