// Cochran's Q test and Cronbach's alpha run headless as script lines on
// 10^6 cases x 24 variables (the reading, the sums, for alpha the item
// variances, the reversal check, 2 x 25 passes over the totals and the
// page). procedures_reliability_line_timing.R times the same work in R.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench_procedure_line.h"

namespace {

using namespace bench_line;

constexpr int32_t kVariables = 24;

// r <- ((1:n) * 7919) %% 1000003; x_j <- (r * j) %% 7 + (r %% (j + 2)),
// and b_j <- as.numeric(((r * (j + 3)) %% 11) < 5 + j %% 3).
std::vector<Column> Sheet(int32_t n, bool dichotomous)
{
    std::vector<Column> columns;
    for (int32_t j = 1; j <= kVariables; ++j) {
        std::vector<double> x(static_cast<size_t>(n));
        for (int32_t i = 1; i <= n; ++i) {
            const int64_t r = (static_cast<int64_t>(i) * 7919) % 1000003;
            x[i - 1] = dichotomous ? (((r * (j + 3)) % 11) < 5 + j % 3 ? 1.0 : 0.0)
                                   : static_cast<double>((r * j) % 7 + r % (j + 2));
        }
        columns.push_back(NumberColumn(u"V" + FromUtf8(std::to_string(j)), x));
    }
    return columns;
}

std::vector<Parameter> Line()
{
    std::vector<Parameter> line;
    for (int32_t j = 1; j <= kVariables; ++j)
        line.push_back({u"COVARIATE" + FromUtf8(std::to_string(j)), u"V" + FromUtf8(std::to_string(j))});
    return line;
}

void BM_CochranQMillionCases(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_reliability_line_bench", Sheet(1000000, true));
    if (!harness) return;
    TimeLine(state, *harness, u"COCHRANQ", Line());
}
BENCHMARK(BM_CochranQMillionCases)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CronbachAlphaMillionCases(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_reliability_line_bench", Sheet(1000000, false));
    if (!harness) return;
    TimeLine(state, *harness, u"CRONBACHALPHA", Line());
}
BENCHMARK(BM_CronbachAlphaMillionCases)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
