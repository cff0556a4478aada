// The serial measurements graph: one paint into a 1,200 x 900 bitmap of
// 10^5 case curves of 10 points each (10^6 rows), the cases in 5 groups
// (the legend of the groups) and without a group variable (each case its
// own series, wrapping beyond the style table). The peer is
// procedures_serial_measurements_graph_timing.R, which times matplot() of
// the same curves into a 1200 x 900 png(). Run by hand:
// build/bench/procedures_serial_measurements_graph_bench, then the R
// script, one after the other.
#include <benchmark/benchmark.h>

#include "app/framework/procedure_lifecycle.h"
#include "app/graphs/graph_window.h"
#include "app/procedures/roctables/serial_measurements.h"
#include "app/procedures/roctables/serial_measurements_compute.h"
#include "app/procedures/roctables/serial_measurements_graph.h"
#include "bench_procedure_line.h"

namespace {

using namespace bench_line;

constexpr int32_t kCases = 100000;
constexpr int32_t kTimes = 10;
constexpr int32_t kRows = kCases * kTimes;

// Row i (0-based): case i / 10 + 1, time i % 10, group case % 5 + 1,
// value SpreadValues(10^6)[i] / 1000 + group: the R script's data.
std::vector<Column> Sheet()
{
    const std::vector<double> spread = SpreadValues(kRows);
    std::vector<double> t(kRows), y(kRows), c(kRows), g(kRows);
    for (int32_t i = 0; i < kRows; ++i) {
        c[i] = i / kTimes + 1;
        t[i] = i % kTimes;
        g[i] = static_cast<int32_t>(c[i]) % 5 + 1;
        y[i] = spread[i] / 1000.0 + g[i];
    }
    return {NumberColumn(u"T", t), NumberColumn(u"Y", y), NumberColumn(u"C", c), NumberColumn(u"G", g)};
}

void Paint(benchmark::State& state, bool groups)
{
    Harness* harness = StartedWithSheet(state, "procedures_serial_measurements_graph_bench", Sheet());
    if (!harness) return;
    void* record = NewProcedureRecord(kSerialMeasurementsSpec, ProcedureRoad::Menu, 0);
    auto* r = static_cast<SerialMeasurementsRecord*>(record);
    CopyString(WideSpan(r->timeName), WideView(u"T"));
    CopyString(WideSpan(r->valueName), WideView(u"Y"));
    CopyString(WideSpan(r->caseName), WideView(u"C"));
    if (groups) CopyString(WideSpan(r->groupName), WideView(u"G"));
    r->measure = kSerialArea;
    r->method = kSerialMethodParametric;
    r->normalityTest = 3;
    if (!ComputeSerialMeasurements(*r) || r->caseCount != kCases) {
        state.SkipWithError("no result");
        FreeProcedureRecord(kSerialMeasurementsSpec, record);
        return;
    }
    GraphRecord* graph = NewGraphRecord();
    SavedAnalysis* item = nullptr;
    const HWND window = CreateSerialMeasurementsWindow(r, graph, item);
    if (!window) {
        state.SkipWithError("no graph");
        return;
    }
    GraphBitmap bitmap(1200, 900);
    for (auto _ : state) bitmap.Paint(window);
    DestroyWindow(window);
}

void BM_PaintSerialCurvesInGroups(benchmark::State& state) { Paint(state, true); }
BENCHMARK(BM_PaintSerialCurvesInGroups)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PaintSerialCurvesEachItsOwn(benchmark::State& state) { Paint(state, false); }
BENCHMARK(BM_PaintSerialCurvesEachItsOwn)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
