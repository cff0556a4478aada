// The computation of the reference interval depending on a covariate run
// headless on a worksheet: 10^6 cases without the bootstrap (reading,
// sorting, the two two-stage fits with the collinearity checks, z-scores,
// the summary and the tabulation values), and with the bootstrap at 95%
// (1 + B + n refits of both models; B = 5000 and n = 10^5 by default, or
// QV_BENCH_COVARIATE_CASES and QV_BENCH_COVARIATE_REPLICATIONS for a run
// of a size that finishes in minutes). procedures_covariate_reference_
// timing.R times the same fits in R (lm, car::vif, boot and boot.ci).
//
// The paint of the centile graph of 10^5 cases with the 2.5th and 97.5th
// centiles and their bands into a 1,200 x 900 bitmap, and the workbook of
// the fine table (100 rows) with four centiles; the peer is
// procedures_covariate_reference_paint_timing.R (plot, lines and polygon
// to png(), openxlsx::write.xlsx). The bands' limits of the paint are set
// beside the centiles instead of bootstrapped (10^5 jackknife refits would
// take hours): the paint draws the same polylines either way.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/base/file_layer.h"
#include "app/base/long_operation.h"
#include "app/framework/procedure_items.h"
#include "app/procedures/anova/covariate_reference_computation.h"
#include "app/procedures/anova/covariate_reference_graphs.h"
#include "app/procedures/anova/covariate_reference_interval.h"
#include "app/procedures/anova/covariate_reference_report.h"
#include "app/graphs/graph_window.h"
#include "bench_procedure_line.h"

namespace {

using namespace bench_line;

int32_t FromEnvironment(const char* name, int32_t fallback)
{
    const char* text = std::getenv(name);
    return text ? std::atoi(text) : fallback;
}

// The values of the R script: x = 20 + 60 ((i * 7919) mod 1000003) /
// 1000003, y = 3 + 0.05 x + (0.2 + 0.01 x) sin(1.3 i), i = 1..n.
std::vector<Column> Sheet(int32_t n)
{
    std::vector<double> x(n), y(n);
    for (int32_t i = 0; i < n; ++i) {
        const double k = static_cast<double>((static_cast<int64_t>(i + 1) * 7919) % 1000003);
        x[i] = 20.0 + 60.0 * k / 1000003.0;
        y[i] = 3.0 + 0.05 * x[i] + (0.2 + 0.01 * x[i]) * std::sin(1.3 * (i + 1));
    }
    return {NumberColumn(u"X", x), NumberColumn(u"Y", y)};
}

void TimeComputation(benchmark::State& state, int32_t n, int32_t level, int32_t replications)
{
    Harness* harness = StartedWithSheet(state, "procedures_covariate_reference_bench", Sheet(n));
    if (!harness) return;
    for (auto _ : state) {
        auto* p = NewProcedureParams<CovariateReferenceIntervalParams>();
        StartCovariateReferenceIntervalParams(*p);
        CopyString(WideSpan(p->covariate), WideView(u"X"));
        CopyString(WideSpan(p->measurement), WideView(u"Y"));
        p->bootstrapLevel = level;
        p->bootstrapReplications = replications;
        const bool done = ComputeCovariateReferenceInterval(*p, nullptr, false, false);
        EndLongOperation();
        if (!done || p->computed != 1) state.SkipWithError("not computed");
        benchmark::DoNotOptimize(p->sdModel.coefficients[0]);
        FreeCovariateReferenceIntervalRecords(p);
    }
}

void BM_CovariateReferenceMillionCases(benchmark::State& state) { TimeComputation(state, 1000000, 0, 0); }
BENCHMARK(BM_CovariateReferenceMillionCases)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CovariateReferenceBootstrap(benchmark::State& state)
{
    TimeComputation(state, FromEnvironment("QV_BENCH_COVARIATE_CASES", 100000), 2,
                    FromEnvironment("QV_BENCH_COVARIATE_REPLICATIONS", 5000));
}
BENCHMARK(BM_CovariateReferenceBootstrap)->Unit(benchmark::kMillisecond)->Iterations(1);

CovariateReferenceIntervalParams* Computed(int32_t selection, bool graph)
{
    auto* p = NewProcedureParams<CovariateReferenceIntervalParams>();
    StartCovariateReferenceIntervalParams(*p);
    CopyString(WideSpan(p->covariate), WideView(u"X"));
    CopyString(WideSpan(p->measurement), WideView(u"Y"));
    p->bootstrapLevel = 0;
    p->centileSelection = selection;
    const bool done = ComputeCovariateReferenceInterval(*p, nullptr, graph, false);
    EndLongOperation();
    if (!done || p->computed != 1) {
        FreeCovariateReferenceIntervalRecords(p);
        return nullptr;
    }
    return p;
}

// Limits 5% beside each statistic's centile, in the order the bootstrap
// leaves them.
void SetBandsBesideTheCentiles(CovariateReferenceIntervalParams& p)
{
    const int32_t count = CountBootstrapStatistics(p);
    p.lowerLimits = NewCountedReals(count);
    p.upperLimits = NewCountedReals(count);
    int32_t s = 0;
    for (const double* table : {p.coarseTicks, p.fineTicks}) {
        for (int64_t j = 0; j < CountedLength(table); ++j)
            for (int32_t k = 0; k < kCovariateCentileCount; ++k)
                if ((p.centileSelection >> k) & 1) {
                    const double c = CovariateCentileAt(p, k, table[j]);
                    p.lowerLimits[s] = 0.95 * c;
                    p.upperLimits[s++] = 1.05 * c;
                }
    }
    for (int32_t k = 0; k < kCovariateCentileCount; ++k)
        if ((p.centileSelection >> k) & 1)
            for (int32_t j = 0; j < 300; ++j) {
                const double c = CovariateCentileAt(p, k, p.grid[j]);
                p.lowerLimits[s] = 0.95 * c;
                p.upperLimits[s++] = 1.05 * c;
            }
    p.bootstrapDone = 1;
    p.bootstrapLevel = 2;
}

void BM_PaintCentileGraphWithBands(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_covariate_reference_bench", Sheet(100000));
    if (!harness) return;
    CovariateReferenceIntervalParams* p = Computed(0x42, true);
    if (p == nullptr) {
        state.SkipWithError("not computed");
        return;
    }
    SetBandsBesideTheCentiles(*p);
    GraphRecord* graph = NewGraphRecord();
    SavedAnalysis* mine = NewProcedureAnalysis(kCovariateReferenceType, kCovariateReferenceBlobSize);
    HWND window = CreateCovariateReferenceIntervalWindow(p, graph, mine);
    if (window == nullptr) {
        state.SkipWithError("no window");
        return;
    }
    GraphBitmap bitmap(1200, 900);
    for (auto _ : state) bitmap.Paint(window);
    DestroyWindow(window);
}
BENCHMARK(BM_PaintCentileGraphWithBands)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CentileWorkbook(benchmark::State& state)
{
    // x = 100 i / 999, i = 0..999: the fine values 0, 1, ..., 99.
    std::vector<double> x(1000), y(1000);
    for (int32_t i = 0; i < 1000; ++i) {
        x[i] = 100.0 * i / 999.0;
        y[i] = 3.0 + 0.05 * x[i] + (0.2 + 0.01 * x[i]) * std::sin(1.3 * (i + 1));
    }
    Harness* harness =
        StartedWithSheet(state, "procedures_covariate_reference_bench", {NumberColumn(u"X", x), NumberColumn(u"Y", y)});
    if (!harness) return;
    // The 2.5th, 5th, 95th and 97.5th centiles over 100 fine values.
    CovariateReferenceIntervalParams* p = Computed(0x66, false);
    if (p == nullptr || CountedLength(p->fineTicks) != 100) {
        state.SkipWithError("not the table of 100 rows");
        return;
    }
    for (auto _ : state) {
        if (!ExportCentileWorkbook(*p)) state.SkipWithError("no workbook");
        state.PauseTiming();
        DeleteDiskFile(WideView(p->workbookPath));
        state.ResumeTiming();
    }
    FreeCovariateReferenceIntervalRecords(p);
}
BENCHMARK(BM_CentileWorkbook)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
