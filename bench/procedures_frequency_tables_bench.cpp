// The multiple frequency tables on the headless program: 24 variables of
// 10^6 rows against a grouping variable of 10 categories, as the menu
// command computes them once its dialog is confirmed: the rows read and
// counted, the categories sorted, the tables with their chi-squared tests
// written and the page shown in its results window.
// procedures_frequency_tables_timing.R times R's table(g, x) and
// chisq.test per variable on the same values. Reported: milliseconds for
// the page.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/procedures/roctables/multi_variable_tables.h"
#include "bench_procedure_line.h"

namespace {

using namespace bench_line;

constexpr int32_t kN = 1000000;
constexpr int32_t kVariables = 24;

std::u16string Name(int32_t j) { return u"V" + std::u16string(1, char16_t(u'A' + j)); }

// Variable j: ((1:n) * (7919 + 2 j)) %% 1000003 %% (3 + j %% 5); the
// grouping G: (1:n) %% 10 + 1, as the R script makes them.
std::vector<Column> Sheet()
{
    std::vector<Column> columns;
    for (int32_t j = 0; j < kVariables; ++j) {
        const int64_t p = 7919 + 2 * j;
        std::vector<double> x(kN);
        for (int32_t i = 1; i <= kN; ++i) x[size_t(i - 1)] = double((int64_t(i) * p) % 1000003 % (3 + j % 5));
        columns.push_back(NumberColumn(Name(j), x));
    }
    std::vector<double> g(kN);
    for (int32_t i = 1; i <= kN; ++i) g[size_t(i - 1)] = double(i % 10 + 1);
    columns.push_back(NumberColumn(u"G", g));
    return columns;
}

MultiVariableTableRecord Record()
{
    MultiVariableTableRecord record;
    ResizeMultiVariableTableRecord(record, kVariables);
    WriteMultiVariableTableField(record, kMultiVariableTableCountOffset, kVariables);
    WriteMultiVariableTableField(record, kMultiVariableTableTypeOffset, kMultipleFrequencyTablesAnalysis);
    SetMultiVariableTableGrouping(record, std::u16string_view(u"G"));
    for (int32_t j = 0; j < kVariables; ++j) SetMultiVariableTableName(record, uint32_t(j), std::u16string_view(Name(j)));
    return record;
}

void BM_MultipleFrequencyTables(benchmark::State& state)
{
    Harness* harness = StartedHarness("procedures_frequency_tables_bench");
    if (!harness) {
        state.SkipWithError("the program did not start");
        return;
    }
    if (!harness->BuildWorksheet(Sheet())) {
        state.SkipWithError("no worksheet");
        return;
    }
    MultiVariableTableRecord record = Record();
    harness->ReadCapturedPages(false);
    for (auto _ : state) {
        RunCapture capture;
        harness->CaptureAction(
            [&record] {
                SavedAnalysis* item = MakeMultiVariableTableItem(record);
                ComputeMultipleFrequencyTables(record, item);
                if (item) FreeSavedAnalysis(item);
            },
            capture);
        if (capture.pages.size() != 1) {
            state.SkipWithError("the tables gave no page");
            break;
        }
        state.PauseTiming();
        harness->CloseResultsWindows();
        state.ResumeTiming();
    }
    harness->ReadCapturedPages(true);
    FreeMultiVariableTableRecord(record);
}
BENCHMARK(BM_MultipleFrequencyTables)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
