// The stacking tool on 10 columns of 100,000 numbers: the 1,000,000 rows of
// identifier, source and value written into three empty columns, each run
// on the same sheet (the targets are cleared first); ns_per_row is per
// output row. About 2.2 s a run here (1.8 us a row: a column name evaluated
// and three cells stored); R's utils::stack of a data frame of the same
// shape takes 0.02 s, reshaping vectors in memory without cells to store:
//   df <- as.data.frame(matrix(runif(1e6, 0, 100), ncol = 10))
//   system.time(utils::stack(df))
#include <array>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_sheet.h"

#include "app/worksheet/cell_access.h"
#include "app/worksheet/document_hooks.h"
#include "app/worksheet/formula_cells.h"
#include "app/worksheet/stack_columns.h"
#include "app/worksheet/worksheet_store.h"

namespace {

constexpr int32_t kColumns = 10;
constexpr int32_t kRows = 100000;

std::vector<std::array<WCHAR, kNameCapacity>> FillColumns()
{
    StartEmptySheet();
    ConnectFormulaMachine();
    // A journal that takes every step, so that the run writes; what it
    // keeps is the document's business and not measured here.
    SetWorksheetUndoJournal({[](int32_t, const int32_t (&)[6]) { return true; },
                             [](int32_t, int32_t) { return true; },
                             [](int32_t, int32_t, uint16_t, const uint8_t*, uint16_t) { return true; },
                             [] {}});
    std::vector<std::array<WCHAR, kNameCapacity>> names(kColumns);
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> uniform(0, 100);
    for (int32_t c = 0; c < kColumns; ++c) {
        names[c] = {u'C', u'o', u'l', static_cast<WCHAR>(u'A' + c), 0};
        WCHAR header[kNameCapacity];
        CopyString(WideSpan(header, kNameCapacity), WideView(names[c].data(), kNameCapacity));
        SetCellText(c, 0, WideSpan(header, kNameCapacity));
        for (int32_t r = 1; r <= kRows; ++r) SetCellNumber(c, r, uniform(random), -1);
    }
    return names;
}

void StackTenColumns(benchmark::State& state)
{
    const auto names = FillColumns();
    StackRequest request{};
    request.targets[0] = kColumns;
    request.targets[1] = kColumns + 1;
    request.targets[2] = kColumns + 2;
    request.names = reinterpret_cast<const WCHAR(*)[kNameCapacity]>(names.data());
    request.count = kColumns;
    request.clearFirst = true;
    int64_t rows = 0;
    for (auto _ : state) {
        if (RunStackColumns(request) != 0) {
            state.SkipWithError("the stack was not written");
            break;
        }
        rows += static_cast<int64_t>(kColumns) * kRows;
    }
    state.counters["ns_per_row"] = NanosecondsPerItem(rows);
}
BENCHMARK(StackTenColumns)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
