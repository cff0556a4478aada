// The repeated measures design with a grouping variable run headless as a
// script line: 10^6 subjects x 8 variables in 20 groups (the reading with
// the group lookup, the second pass over the cell and subject means, and
// the page with its levels, groups and both tables of effects).
// procedures_repeated_anova_groups_line_timing.R times car::Anova on the
// same data.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench_procedure_line.h"

namespace {

using namespace bench_line;

// r <- ((1:n) * 7919) %% 1000003; group <- (1:n) %% 20;
// y_j <- r / 7 + j * ((r * j) %% 101) / 10 + (group * j) %% 7 for j = 1..8.
std::vector<Column> GroupedSheet(int32_t n)
{
    std::vector<Column> columns;
    std::vector<double> group(static_cast<size_t>(n));
    for (int32_t i = 1; i <= n; ++i) group[i - 1] = i % 20;
    columns.push_back(NumberColumn(u"G", group));
    for (int32_t j = 1; j <= 8; ++j) {
        std::vector<double> y(static_cast<size_t>(n));
        for (int32_t i = 1; i <= n; ++i) {
            const int64_t r = (static_cast<int64_t>(i) * 7919) % 1000003;
            y[i - 1] = static_cast<double>(r) / 7.0 + j * static_cast<double>((r * j) % 101) / 10.0 +
                       static_cast<double>(((i % 20) * j) % 7);
        }
        columns.push_back(NumberColumn(u"Y" + std::u16string(1, static_cast<char16_t>(u'0' + j)), y));
    }
    return columns;
}

std::vector<Parameter> Line()
{
    std::vector<Parameter> line = {{u"FACTOR", u"G"}};
    for (int j = 1; j <= 8; ++j) {
        const std::u16string digit(1, static_cast<char16_t>(u'0' + j));
        line.push_back({u"COVARIATE" + digit, u"Y" + digit});
    }
    return line;
}

void BM_RepeatedMeasuresGroupedMillionSubjects(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_repeated_anova_groups_line_bench", GroupedSheet(1000000));
    if (!harness) return;
    TimeLine(state, *harness, u"REPEATED", Line());
}
BENCHMARK(BM_RepeatedMeasuresGroupedMillionSubjects)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
