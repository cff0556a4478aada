// The Bland-Altman plot with multiple measurements per subject, true value
// varying, on 10^6 pairs of 127 subjects (the most the category table
// holds): the computation (read with the subjects, both passes over
// the differences, the variance components, the MOVER limits, the points)
// and one paint into a 1,200 x 900 bitmap. The peer is
// procedures_bland_altman_multiple_timing.R, which times the same
// computation with tapply on the same columns. Run by hand:
// build/bench/procedures_bland_altman_multiple_bench, then the R script.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "app/graphs/graph_window.h"
#include "app/procedures/anova/bland_altman_multiple.h"
#include "bench_procedure_line.h"

namespace {

using namespace bench_line;

constexpr int32_t kRows = 1000000;
constexpr int32_t kSubjects = 127;

// a as SpreadValues, b = a + the sine of its position, s = 1 + i mod 127
// (the R script's same columns).
std::vector<Column> Sheet()
{
    std::vector<double> a = SpreadValues(kRows), b(kRows), s(kRows);
    for (int32_t i = 0; i < kRows; ++i) {
        b[i] = a[i] + std::sin(static_cast<double>(i + 1));
        s[i] = 1 + (i % kSubjects);
    }
    return {NumberColumn(u"S", s), NumberColumn(u"A", a), NumberColumn(u"B", b)};
}

BlandAltmanMultipleMeasurementsParams* NewRecord()
{
    auto* r = static_cast<BlandAltmanMultipleMeasurementsParams*>(
        std::calloc(1, sizeof(BlandAltmanMultipleMeasurementsParams)));
    CopyString(WideSpan(r->methodA), WideView(u"A"));
    CopyString(WideSpan(r->methodB), WideView(u"B"));
    CopyString(WideSpan(r->subject), WideView(u"S"));
    r->differenceKind = kBlandAltmanDifferences;
    r->maximumDifference = 1.7976931348623157e308;
    r->limitIntervals = 1;
    r->popupRow = -1;
    return r;
}

void BM_ComputeBlandAltmanMultiple(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_bland_altman_multiple_bench", Sheet());
    if (!harness) return;
    for (auto _ : state) {
        BlandAltmanMultipleMeasurementsParams* r = NewRecord();
        if (!ComputeBlandAltmanMultipleMeasurements(*r) || r->m != kSubjects) state.SkipWithError("no plot");
        state.PauseTiming();
        FreeBlandAltmanMultipleMeasurementsRecords(r);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ComputeBlandAltmanMultiple)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PaintBlandAltmanMultiple(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_bland_altman_multiple_bench", Sheet());
    if (!harness) return;
    BlandAltmanMultipleMeasurementsParams* r = NewRecord();
    if (!ComputeBlandAltmanMultipleMeasurements(*r)) {
        state.SkipWithError("no plot");
        return;
    }
    GraphRecord* graph = NewGraphRecord();
    HWND window = CreateBlandAltmanMultipleMeasurementsWindow(r, graph);
    GraphBitmap bitmap(1200, 900);
    for (auto _ : state) {
        bitmap.Paint(window);
    }
    DestroyWindow(window);
}
BENCHMARK(BM_PaintBlandAltmanMultiple)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
