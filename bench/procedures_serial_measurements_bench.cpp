// Serial measurements on 10^5 cases of 10 measurements each in 5 groups
// (10^6 rows): the computation from the rows (the cases found through
// their index, ordered by time, their areas, the group statistics, the
// automatic choice and the test) and its page written. The peer is
// procedures_serial_measurements_timing.R, which times the per-case
// trapezoid through tapply and kruskal.test on the same data. Run by hand:
// build/bench/procedures_serial_measurements_bench, then the R script.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "app/framework/procedure_lifecycle.h"
#include "app/framework/report_writer.h"
#include "app/procedures/roctables/serial_measurements.h"
#include "app/procedures/roctables/serial_measurements_compute.h"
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

void Run(benchmark::State& state, bool page)
{
    Harness* harness = StartedWithSheet(state, "procedures_serial_measurements_bench", Sheet());
    if (!harness) return;
    const ReportWindowSeams shown = GetReportWindowSeams();
    ReportWindowSeams seams = shown;
    seams.CreateResultsWindow = CountAndDiscard;
    SetReportWindowSeams(seams);
    for (auto _ : state) {
        void* record = NewProcedureRecord(kSerialMeasurementsSpec, ProcedureRoad::Menu, 0);
        auto& r = *static_cast<SerialMeasurementsRecord*>(record);
        CopyString(WideSpan(r.timeName), WideView(u"T"));
        CopyString(WideSpan(r.valueName), WideView(u"Y"));
        CopyString(WideSpan(r.caseName), WideView(u"C"));
        CopyString(WideSpan(r.groupName), WideView(u"G"));
        r.measure = kSerialArea;
        r.method = kSerialMethodAutomatic;
        r.normalityTest = 3;
        PagesWritten() = 0;
        const bool done = ComputeSerialMeasurements(r) && r.caseCount == kCases && r.testKind != kSerialNoTest;
        if (done && page) ShowProcedureReport(kSerialMeasurementsSpec, record, nullptr);
        if (!done || (page && PagesWritten() != 1)) state.SkipWithError("no result");
        state.PauseTiming();
        FreeProcedureRecord(kSerialMeasurementsSpec, record);
        state.ResumeTiming();
    }
    SetReportWindowSeams(shown);
}

void BM_ComputeSerialMeasurements(benchmark::State& state) { Run(state, false); }
void BM_SerialMeasurementsToPage(benchmark::State& state) { Run(state, true); }
BENCHMARK(BM_ComputeSerialMeasurements)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SerialMeasurementsToPage)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
