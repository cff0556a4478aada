// A type change in the Format spreadsheet dialog re-enters every used cell
// of the column; measured on a column of 1,048,575 numbers turned into
// texts, against storing the same texts with SetCellText, the store's own
// way in. The re-entry reads each number, makes its text and records it for
// undo (in the journal's scratch file); the storing is given the texts made
// before its timing starts, and records nothing. Both cut the texts' nodes
// from memory new to the process, the re-entry partly from what its numbers
// held. Goal: the re-entry no slower than storing. Reported: nanoseconds per
// cell.
#include "app/base/number_format.h"
#include "app/shell/format_spreadsheet_dialog.h"
#include "app/worksheet/column_properties.h"
#include "bench/bench_sheet.h"

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace {

constexpr int32_t kRows = 1048575;

void FillNumbers()
{
    StartEmptySheet();
    for (int32_t r = 1; r <= kRows; ++r) SetCellNumber(0, r, r * 0.25, -1);
    UpdateUsedExtent();
}

void BM_TypeChangeOfAFullColumn(benchmark::State& state)
{
    int64_t cells = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FillNumbers();
        FormatSpreadsheetRecord record{};
        record.firstColumn = 0;
        record.lastColumn = 0;
        LoadColumnFormat(record);
        record.type = kColumnText;
        state.ResumeTiming();
        ApplyColumnFormat(record);
        cells += kRows;
    }
    state.counters["ns_per_cell"] = NanosecondsPerItem(cells);
}
BENCHMARK(BM_TypeChangeOfAFullColumn)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StoringTheSameTexts(benchmark::State& state)
{
    // The texts the re-entry leaves, made before the timing starts.
    std::vector<std::array<WCHAR, 32>> texts(kRows + 1);
    for (int32_t r = 1; r <= kRows; ++r) FormatReal(2, r * 0.25, -1, WideSpan(texts[r].data(), texts[r].size()));
    int64_t cells = 0;
    for (auto _ : state) {
        state.PauseTiming();
        StartEmptySheet();
        SetColumnType(0, kColumnText);
        state.ResumeTiming();
        for (int32_t r = 1; r <= kRows; ++r) SetCellText(0, r, WideSpan(texts[r].data(), texts[r].size()));
        cells += kRows;
    }
    state.counters["ns_per_cell"] = NanosecondsPerItem(cells);
}
BENCHMARK(BM_StoringTheSameTexts)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
