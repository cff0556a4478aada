// The meta-analysis of odds ratios over 10^6 studies: one pass over the
// worksheet rows (filter, study name, four counts), the Mantel-Haenszel
// estimate, and the two passes over the study list (Q and the
// random-effects estimate). The peer is procedures_meta_analysis_timing.R,
// which times escalc and rma.mh of metafor on the same table.
//
// And the whole "METAANALYSIS" line of the odds ratio over 10^5 studies:
// the rows read, the studies pooled and the page of 10^5 study rows written
// (the results window's browser left out: TimeLineToPage). Its peer is
// procedures_meta_analysis_line_timing.R (escalc, rma.mh and the
// DerSimonian-Laird random effects).
//
// Run by hand: build/bench/procedures_meta_analysis_bench, then the R
// scripts.
#include "app/base/long_operation.h"
#include "app/procedures/comparisons/meta_analysis.h"
#include "bench_procedure_line.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

using namespace bench_line;

constexpr int32_t kRows = 1000000;
constexpr int32_t kLineRows = 100000;

// Study i (from 1): n1 = 100 + i mod 50, e1 = 5 + 7i mod 40, n2 = 100 + 3i
// mod 60, e2 = 5 + 11i mod 45 (the R script's same rows).
std::vector<Column> Sheet(int32_t rows)
{
    std::vector<double> study(rows), n1(rows), e1(rows), n2(rows), e2(rows);
    for (int32_t k = 0; k < rows; ++k) {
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

void SetName(WCHAR (&slot)[kNameCapacity], const char16_t* text)
{
    CopyString(WideSpan(slot), WideView(text));
}

void BM_MetaAnalysisOddsRatio(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_meta_analysis_bench", Sheet(kRows));
    if (!harness) return;
    for (auto _ : state) {
        MetaAnalysisRecord* r = NewMetaAnalysisRecord();
        r->MetaKind = kMetaOddsRatio;
        SetMetaKindDefaults(*r);
        SetName(r->StudyVariable, u"study");
        SetName(r->DataVariables[0], u"n1");
        SetName(r->DataVariables[1], u"e1");
        SetName(r->DataVariables[2], u"n2");
        SetName(r->DataVariables[3], u"e2");
        BeginLongOperation(-1, true);
        const bool ok = ComputeMetaAnalysis(*r);
        EndLongOperation();
        if (!ok || r->StudyCount != kRows) {
            state.SkipWithError("no analysis");
            FreeMetaAnalysisRecords(r);
            break;
        }
        benchmark::DoNotOptimize(r->RandomEstimate);
        FreeMetaAnalysisRecords(r);
    }
}
BENCHMARK(BM_MetaAnalysisOddsRatio)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MetaAnalysisLine(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_meta_analysis_bench", Sheet(kLineRows));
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
