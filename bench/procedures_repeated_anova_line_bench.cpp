// The Repeated measures analysis of variance run headless as a script
// line: 10^6 subjects x 6 variables (the reading, the centred cross
// products and pair sums of every subject, and the page with its trends,
// means and 15 pairs). procedures_repeated_anova_line_timing.R times
// car::Anova on the same data.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench_procedure_line.h"

namespace {

using namespace bench_line;

// r <- ((1:n) * 7919) %% 1000003; y_j <- r / 7 + j * ((r * j) %% 101) / 10
// for j = 1..6.
std::vector<Column> SubjectsSheet(int32_t n)
{
    std::vector<Column> columns;
    for (int32_t j = 1; j <= 6; ++j) {
        std::vector<double> y(static_cast<size_t>(n));
        for (int32_t i = 1; i <= n; ++i) {
            const int64_t r = (static_cast<int64_t>(i) * 7919) % 1000003;
            y[i - 1] = static_cast<double>(r) / 7.0 + j * static_cast<double>((r * j) % 101) / 10.0;
        }
        columns.push_back(NumberColumn(u"Y" + std::u16string(1, static_cast<char16_t>(u'0' + j)), y));
    }
    return columns;
}

const std::vector<Parameter> kLine = {{u"COVARIATE1", u"Y1"}, {u"COVARIATE2", u"Y2"}, {u"COVARIATE3", u"Y3"},
                                      {u"COVARIATE4", u"Y4"}, {u"COVARIATE5", u"Y5"}, {u"COVARIATE6", u"Y6"}};

void BM_RepeatedMeasuresAnovaMillionSubjects(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_repeated_anova_line_bench", SubjectsSheet(1000000));
    if (!harness) return;
    TimeLine(state, *harness, u"REPEATED", kLine);
}
BENCHMARK(BM_RepeatedMeasuresAnovaMillionSubjects)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
