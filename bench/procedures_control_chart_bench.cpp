// The control chart on 10^6 values with every rule on (n = 32): the
// computation (read, mean and SD, the baseline of the first 20 cases, the
// ranges), the rule check of every case, and one paint with case labels
// into a 1,200 x 900 bitmap. The peer is procedures_control_chart_timing.R,
// which times mean, sd and the same rules written vectorised (stats::filter
// for the runs) on the same values. Run by hand:
// build/bench/procedures_control_chart_bench, then the R script.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "app/graphs/graph_window.h"
#include "app/procedures/statgraphs/control_chart.h"
#include "bench_procedure_line.h"

namespace {

using namespace bench_line;

constexpr int32_t kRows = 1000000;

// x = 100 + 10 * sin(i / 7) + (i mod 13) / 4, the R script's column; the
// labels "c" and the row number.
std::vector<Column> Sheet(bool labels)
{
    std::vector<double> x(kRows);
    for (int32_t i = 0; i < kRows; ++i) x[i] = 100 + 10 * std::sin((i + 1) / 7.0) + ((i + 1) % 13) / 4.0;
    std::vector<Column> sheet = {NumberColumn(u"X", x)};
    if (labels) {
        std::vector<std::u16string> text(kRows);
        for (int32_t i = 0; i < kRows; ++i) text[i] = u"c" + FromUtf8(std::to_string(i + 1));
        sheet.push_back(TextColumn(u"L", text));
    }
    return sheet;
}

ControlChartRecord* NewRecord(bool labels)
{
    auto* r = static_cast<ControlChartRecord*>(std::calloc(1, sizeof(ControlChartRecord)));
    CopyString(WideSpan(r->variable), WideView(u"X"));
    if (labels) CopyString(WideSpan(r->labelVariable), WideView(u"L"));
    r->chartType = 1;
    r->baseline = 20;
    r->runLength = 32;
    r->limitMean = kMissingReal;
    r->limitSd = kMissingReal;
    r->popupRow = -1;
    r->applyRules = r->rule12S = r->rule13S = r->rule22S = r->rule41S = r->ruleNX = 1;
    return r;
}

void BM_ComputeControlChartAndRules(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_control_chart_bench", Sheet(false));
    if (!harness) return;
    for (auto _ : state) {
        ControlChartRecord* r = NewRecord(false);
        if (!ComputeControlChart(*r) || r->n != kRows) state.SkipWithError("no chart");
        int32_t flagged = 0;
        for (int32_t j = 1; j <= r->n; ++j) flagged += CheckControlRules(*r, j, false, WideSpan()) ? 1 : 0;
        benchmark::DoNotOptimize(flagged);
        state.PauseTiming();
        FreeControlChartRecords(r);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ComputeControlChartAndRules)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CheckControlRules(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_control_chart_bench", Sheet(false));
    if (!harness) return;
    ControlChartRecord* r = NewRecord(false);
    if (!ComputeControlChart(*r)) {
        state.SkipWithError("no chart");
        return;
    }
    for (auto _ : state) {
        int32_t flagged = 0;
        for (int32_t j = 1; j <= r->n; ++j) flagged += CheckControlRules(*r, j, false, WideSpan()) ? 1 : 0;
        benchmark::DoNotOptimize(flagged);
        // The R script prints its own count of the same cases.
        state.counters["flagged"] = flagged;
    }
    FreeControlChartRecords(r);
}
BENCHMARK(BM_CheckControlRules)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PaintControlChartWithLabels(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_control_chart_bench", Sheet(true));
    if (!harness) return;
    ControlChartRecord* r = NewRecord(true);
    if (!ComputeControlChart(*r)) {
        state.SkipWithError("no chart");
        return;
    }
    GraphRecord* graph = NewGraphRecord();
    HWND window = CreateControlChartWindow(r, graph);
    GraphBitmap bitmap(1200, 900);
    for (auto _ : state) {
        bitmap.Paint(window);
    }
    DestroyWindow(window);
}
BENCHMARK(BM_PaintControlChartWithLabels)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
