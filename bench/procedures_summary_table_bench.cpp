// The summary statistics table on the headless program: 24 variables of
// 10^6 rows by a grouping variable of 10 categories, all 20 statistics,
// the D'Agostino-Pearson test and the logarithmic attempt, as the menu
// command computes it once its dialog is confirmed: the rows read and
// filtered, the categories found, 240 summaries (each tried again on the
// logarithms when its test fails) and the page written and shown in its
// results window. procedures_summary_table_timing.R times R's aggregate of
// the same statistics on the same values. Reported: milliseconds per table.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/procedures/roctables/multi_variable_tables.h"
#include "app/procedures/roctables/summary_statistics_table.h"
#include "bench_procedure_line.h"

namespace {

using namespace bench_line;

constexpr int32_t kN = 1000000;
constexpr int32_t kVariables = 24;

// Variable j: ((1:n) * p_j) %% 1000003 / 7 + 1 with the j-th multiplier,
// as the R script makes it; G: (1:n) %% 10 + 1.
std::vector<Column> Sheet()
{
    std::vector<Column> columns;
    for (int32_t j = 0; j < kVariables; ++j) {
        const int64_t p = 7919 + 2 * j;
        std::vector<double> x(kN);
        for (int32_t i = 1; i <= kN; ++i) x[size_t(i - 1)] = double((int64_t(i) * p) % 1000003) / 7.0 + 1.0;
        columns.push_back(NumberColumn(u"V" + std::u16string(1, char16_t(u'A' + j)), x));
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
    WriteMultiVariableTableField(record, kMultiVariableTableTypeOffset, kSummaryTableAnalysis);
    WriteMultiVariableTableField(record, kMultiVariableTableMaskOffset, 0xFFFFF);
    WriteMultiVariableTableField(record, kMultiVariableTableStatisticCountOffset, 20);
    WriteMultiVariableTableField(record, kMultiVariableTableOptionOffset, 3);
    WriteMultiVariableTableField(record, kMultiVariableTableFlagOffset, 1);
    SetMultiVariableTableGrouping(record, std::u16string_view(u"G"));
    for (int32_t j = 0; j < kVariables; ++j) {
        const std::u16string name = u"V" + std::u16string(1, char16_t(u'A' + j));
        SetMultiVariableTableName(record, uint32_t(j), std::u16string_view(name));
    }
    return record;
}

void BM_SummaryTableByCategory(benchmark::State& state)
{
    Harness* harness = StartedHarness("procedures_summary_table_bench");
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
                ComputeSummaryTable(record, item);
                if (item) FreeSavedAnalysis(item);
            },
            capture);
        if (capture.pages.size() != 1) {
            state.SkipWithError("the table gave no page");
            break;
        }
        state.PauseTiming();
        harness->CloseResultsWindows();
        state.ResumeTiming();
    }
    harness->ReadCapturedPages(true);
    FreeMultiVariableTableRecord(record);
}
BENCHMARK(BM_SummaryTableByCategory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
