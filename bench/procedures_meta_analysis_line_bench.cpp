// The whole "METAANALYSIS" line of the odds ratio over 10^5 studies: the
// worksheet rows read, the studies pooled and the page of 10^5 study rows
// written (the results window's browser left out: TimeLineToPage). The
// peer is procedures_meta_analysis_line_timing.R, which times escalc,
// rma.mh and rma of metafor on the same table. Run by hand:
// build/bench/procedures_meta_analysis_line_bench, then the R script.
#include "bench_procedure_line.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

using namespace bench_line;

constexpr int32_t kRows = 100000;

// Study i (from 1): n1 = 100 + i mod 50, e1 = 5 + 7i mod 40, n2 = 100 + 3i
// mod 60, e2 = 5 + 11i mod 45 (the R script's same rows).
std::vector<Column> Sheet()
{
    std::vector<double> study(kRows), n1(kRows), e1(kRows), n2(kRows), e2(kRows);
    for (int32_t k = 0; k < kRows; ++k) {
        const int64_t i = k + 1;
        study[k] = static_cast<double>(i);
        n1[k] = static_cast<double>(100 + i % 50);
        e1[k] = static_cast<double>(5 + (7 * i) % 40);
        n2[k] = static_cast<double>(100 + (3 * i) % 60);
        e2[k] = static_cast<double>(5 + (11 * i) % 45);
    }
    return {NumberColumn(u"study", study), NumberColumn(u"n1", n1), NumberColumn(u"e1", e1),
            NumberColumn(u"n2", n2), NumberColumn(u"e2", e2)};
}

void BM_MetaAnalysisLine(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_meta_analysis_line_bench", Sheet());
    if (!harness) return;
    TimeLineToPage(state, *harness, u"METAANALYSIS",
                   {{u"VARIABLE1", u"study"},
                    {u"COVARIATE1", u"n1"},
                    {u"COVARIATE2", u"e1"},
                    {u"COVARIATE3", u"n2"},
                    {u"COVARIATE4", u"e2"},
                    {u"CTRL_TYPE", u"0"}});
}
BENCHMARK(BM_MetaAnalysisLine)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
