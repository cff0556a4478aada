// The correlation table on the headless program: 24 variables of 10^5
// rows (276 pairs), Pearson's and Spearman's, as the menu command computes
// it once its dialog is confirmed: the rows read, every pair correlated and
// the page written and shown in its results window.
// procedures_correlation_table_timing.R times R's cor with pairwise
// complete observations on the same values. Reported: milliseconds per
// table.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/procedures/roctables/multi_variable_tables.h"
#include "bench_procedure_line.h"

namespace {

using namespace bench_line;

constexpr int32_t kN = 100000;
constexpr int32_t kVariables = 24;

std::u16string Name(int32_t j) { return u"V" + std::u16string(1, char16_t(u'A' + j)); }

// Variable j: ((1:n) * p_j) %% 1000003 / 7 + 1 with the j-th multiplier,
// as the R script makes it.
std::vector<Column> Sheet()
{
    std::vector<Column> columns;
    for (int32_t j = 0; j < kVariables; ++j) {
        const int64_t p = 7919 + 2 * j;
        std::vector<double> x(kN);
        for (int32_t i = 1; i <= kN; ++i) x[size_t(i - 1)] = double((int64_t(i) * p) % 1000003) / 7.0 + 1.0;
        columns.push_back(NumberColumn(Name(j), x));
    }
    return columns;
}

MultiVariableTableRecord Record(uint32_t method)
{
    MultiVariableTableRecord record;
    ResizeMultiVariableTableRecord(record, kVariables);
    WriteMultiVariableTableField(record, kMultiVariableTableCountOffset, kVariables);
    WriteMultiVariableTableField(record, kMultiVariableTableTypeOffset, kCorrelationTableAnalysis);
    WriteMultiVariableTableField(record, kMultiVariableTableOptionOffset, method);
    for (int32_t j = 0; j < kVariables; ++j) SetMultiVariableTableName(record, uint32_t(j), std::u16string_view(Name(j)));
    return record;
}

void BM_CorrelationTable(benchmark::State& state)
{
    Harness* harness = StartedHarness("procedures_correlation_table_bench");
    if (!harness) {
        state.SkipWithError("the program did not start");
        return;
    }
    if (!harness->BuildWorksheet(Sheet())) {
        state.SkipWithError("no worksheet");
        return;
    }
    MultiVariableTableRecord record = Record(uint32_t(state.range(0)));
    harness->ReadCapturedPages(false);
    for (auto _ : state) {
        RunCapture capture;
        harness->CaptureAction(
            [&record] {
                SavedAnalysis* item = MakeMultiVariableTableItem(record);
                ComputeCorrelationTable(record, item);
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
// 0: Pearson, 1: Spearman.
BENCHMARK(BM_CorrelationTable)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
