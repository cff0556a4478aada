// The intraclass correlation coefficient run headless as a script line:
// 10^6 subjects x 4 raters (the reading, the second pass over the row and
// column means, the absolute-agreement form with its intervals and the
// page). procedures_intraclass_correlation_line_timing.R times the same
// mean squares and bounds in R.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench_procedure_line.h"

namespace {

using namespace bench_line;

// r <- ((1:n) * 7919) %% 1000003; y_j <- r / 7 + j * ((r * j) %% 101) / 10
// for j = 1..4.
std::vector<Column> RatersSheet(int32_t n)
{
    std::vector<Column> columns;
    for (int32_t j = 1; j <= 4; ++j) {
        std::vector<double> y(static_cast<size_t>(n));
        for (int32_t i = 1; i <= n; ++i) {
            const int64_t r = (static_cast<int64_t>(i) * 7919) % 1000003;
            y[i - 1] = static_cast<double>(r) / 7.0 + j * static_cast<double>((r * j) % 101) / 10.0;
        }
        columns.push_back(NumberColumn(u"R" + std::u16string(1, static_cast<char16_t>(u'0' + j)), y));
    }
    return columns;
}

const std::vector<Parameter> kLine = {{u"COVARIATE1", u"R1"}, {u"COVARIATE2", u"R2"}, {u"COVARIATE3", u"R3"},
                                      {u"COVARIATE4", u"R4"}, {u"ICCMODEL", u"FIXED"}, {u"ICCTYPE", u"AGREEMENT"}};

void BM_IntraclassCorrelationMillionSubjects(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_intraclass_correlation_line_bench", RatersSheet(1000000));
    if (!harness) return;
    TimeLine(state, *harness, u"INTRACLASSCC", kLine);
}
BENCHMARK(BM_IntraclassCorrelationMillionSubjects)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
