// Bold on 20 whole columns of a sheet of 100,000 rows (and of a million),
// as the format toolbar's Bold does it: the columns' flags, one undo step
// holding every cell's former word in the journal's work file, and a word
// written into every used cell. Reported: ns_per_cell, the cells given a
// word, the nodes of the cell heap the command added (bytes) and the
// journal's temporary bytes.
#include "app/document/data_selection.h"
#include "app/document/modified_flags.h"
#include "app/document/undo_journal.h"
#include "app/worksheet/cell_formatting.h"
#include "app/worksheet/cell_heap.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/document_hooks.h"
#include "bench/bench_sheet.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int32_t kColumns = 20;

void StartSheet(int32_t rows)
{
    StartEmptySheet();
    WorksheetDocumentHooks hooks{};
    hooks.SetDocumentModified = SetDocumentModified;
    hooks.ClearSelection = ClearSelection;
    SetWorksheetDocumentHooks(hooks);
    SetWorksheetUndoJournal(UndoJournalForWorksheet());
    InitUndoJournalModule();
    InitSelectionModule();
    DataWindowServices services{};
    services.GetSelection = GetSelection;
    SetDataWindowServices(services);
    for (int32_t c = 0; c < kColumns; ++c)
        for (int32_t r = 1; r <= rows; ++r) SetCellNumber(c, r, r * 0.25 + c, -1);
    UpdateUsedExtent();
    SetSelection(1, 0, 0, kColumns - 1, kSheetRows - 1);
}

void BoldOnTwentyWholeColumns(benchmark::State& state)
{
    const int32_t rows = static_cast<int32_t>(state.range(0));
    uint64_t added = 0;
    uint64_t journal = 0;
    for (auto _ : state) {
        state.PauseTiming();
        StartSheet(rows);
        const uint64_t before = CellHeapUsedBytes();
        state.ResumeTiming();
        FormatRequest bold{};
        bold.setBold = true;
        bold.bold = true;
        ApplyFormatToSelection(bold);
        state.PauseTiming();
        added += CellHeapUsedBytes() - before;
        journal += NewestUndoStepBytes();
        state.ResumeTiming();
    }
    const int64_t cells = static_cast<int64_t>(kColumns) * (rows + 1);
    const double n = static_cast<double>(state.iterations());
    state.counters["ns_per_cell"] = NanosecondsPerItem(cells * static_cast<int64_t>(state.iterations()));
    state.counters["cells"] = static_cast<double>(cells);
    state.counters["heap_bytes_added"] = static_cast<double>(added) / n;
    state.counters["journal_bytes"] = static_cast<double>(journal) / n;
}
BENCHMARK(BoldOnTwentyWholeColumns)->Arg(100000)->Arg(1048575)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
