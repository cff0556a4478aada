// The comparison of independent ROC curves on 10^6 cases in 24 groups:
// the rows read, each group's curve, area and DeLong standard error, the
// curves kept for the graph, the groups sorted; then the same with its
// page written. The peer is procedures_independent_roc_comparison_timing.R,
// which times by(d, d$group, function(s) pROC::roc(...)) with var on the
// same data. Run by hand: build/bench/procedures_independent_roc_comparison_bench,
// then the R script.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "app/framework/procedure_lifecycle.h"
#include "app/framework/report_writer.h"
#include "app/procedures/roctables/independent_roc_comparison.h"
#include "bench_procedure_line.h"

namespace {

using namespace bench_line;

constexpr int32_t kRows = 1000000;
constexpr int32_t kGroups = 24;

// Row i (1-based): group (i - 1) % 24 + 1, class 1 when (i * 31) % 7 < 3
// (else 0), value SpreadValues(10^6)[i - 1] / 1000 + 20 class + group:
// the R script's data.
std::vector<Column> Sheet()
{
    const std::vector<double> spread = SpreadValues(kRows);
    std::vector<double> y(kRows), c(kRows), g(kRows);
    for (int32_t i = 1; i <= kRows; ++i) {
        g[i - 1] = (i - 1) % kGroups + 1;
        c[i - 1] = (static_cast<int64_t>(i) * 31) % 7 < 3 ? 1 : 0;
        y[i - 1] = spread[i - 1] / 1000.0 + 20.0 * c[i - 1] + g[i - 1];
    }
    return {NumberColumn(u"Y", y), NumberColumn(u"C", c), NumberColumn(u"G", g)};
}

void Run(benchmark::State& state, bool page)
{
    Harness* harness = StartedWithSheet(state, "procedures_independent_roc_comparison_bench", Sheet());
    if (!harness) return;
    const ReportWindowSeams shown = GetReportWindowSeams();
    ReportWindowSeams seams = shown;
    seams.CreateResultsWindow = CountAndDiscard;
    SetReportWindowSeams(seams);
    for (auto _ : state) {
        void* record = NewProcedureRecord(kIndependentRocComparisonSpec, ProcedureRoad::Menu, 0);
        auto& r = *static_cast<IndependentRocCurveComparisonRecord*>(record);
        CopyString(WideSpan(r.variable), WideView(u"Y"));
        CopyString(WideSpan(r.classificationVariable), WideView(u"C"));
        CopyString(WideSpan(r.groupingVariable), WideView(u"G"));
        r.classificationCoding = ValueCodingTable{};
        r.classificationCoding.valueCount = 2;
        r.classificationCoding.values[0] = 0;
        r.classificationCoding.valueCodes[0] = 0;
        r.classificationCoding.values[1] = 1;
        r.classificationCoding.valueCodes[1] = 1;
        r.seMethod = 1;
        r.showGraph = 1;
        PagesWritten() = 0;
        const bool done = ComputeIndependentRocCurveComparison(r) && r.sampleCount == kGroups &&
                          r.caseCount == kRows && r.samples[kGroups]->points != nullptr;
        if (done && page) ShowProcedureReport(kIndependentRocComparisonSpec, record, nullptr);
        if (!done || (page && PagesWritten() != 1)) state.SkipWithError("no result");
        state.PauseTiming();
        FreeProcedureRecord(kIndependentRocComparisonSpec, record);
        state.ResumeTiming();
    }
    SetReportWindowSeams(shown);
}

void BM_ComputeIndependentRocComparison(benchmark::State& state) { Run(state, false); }
void BM_IndependentRocComparisonToPage(benchmark::State& state) { Run(state, true); }
BENCHMARK(BM_ComputeIndependentRocComparison)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_IndependentRocComparisonToPage)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
