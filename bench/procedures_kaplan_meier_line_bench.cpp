// Kaplan-Meier survival analysis run headless as the script line
// "KAPLAN-MEIER" on 10^6 cases in six groups, the report written whole
// (the survival table of every distinct time in seven column pairs) and
// the test for trend asked for. The times are drawn from exponentials of
// six rates and kept to two decimals, 6,160 distinct times: with 10^6
// distinct times the page alone would take more than a gigabyte of disk.
// procedures_kaplan_meier_line_timing.R times survfit, its summary table
// and survdiff on the same data. Run by hand:
// build/bench/procedures_kaplan_meier_line_bench, then Rscript
// bench/procedures_kaplan_meier_line_timing.R.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "bench_procedure_line.h"

namespace {

using namespace bench_line;

constexpr int32_t kCases = 1000000;

// Case i (1-based): group g = 1 + (i * 7919) %% 6, time = round(-log(u) /
// (0.1 (1 + 0.1 g)), 2) with u = ((i * 104729) %% 1000003 + 0.5) / 1000003,
// status 1 unless (i * 31) %% 10 < 3.
std::vector<Column> Sheet()
{
    std::vector<double> time(kCases), status(kCases), group(kCases);
    for (int64_t i = 1; i <= kCases; ++i) {
        const double g = 1 + (i * 7919) % 6;
        const double u = (static_cast<double>((i * 104729) % 1000003) + 0.5) / 1000003.0;
        time[i - 1] = std::round(-std::log(u) / (0.1 * (1 + 0.1 * g)) * 100.0) / 100.0;
        status[i - 1] = (i * 31) % 10 < 3 ? 0 : 1;
        group[i - 1] = g;
    }
    return {NumberColumn(u"Time", time), NumberColumn(u"Status", status), NumberColumn(u"Group", group)};
}

void BM_KaplanMeierLine(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_kaplan_meier_line_bench", Sheet());
    if (!harness) return;
    TimeLineToPage(state, *harness, u"KAPLAN-MEIER",
                   {{u"TIME", u"Time"}, {u"ENDPOINT", u"Status"}, {u"FACTOR", u"Group"}, {u"LINEARTREND", u"1"}});
}
BENCHMARK(BM_KaplanMeierLine)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
