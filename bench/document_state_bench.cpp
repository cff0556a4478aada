// The document state on large sheets: deleting 10 columns of a sheet of a
// million rows with its undo step, and undoing it, against the delete
// alone (goal: within 2x; the journal's temporary bytes per deleted cell
// are reported), and, on a million rows by ten columns, clearing a
// select-all selection with every cell recorded and making its clipboard
// text.
#include "app/base/sheet_dimensions.h"
#include "app/document/data_selection.h"
#include "app/document/modified_flags.h"
#include "app/document/undo_journal.h"
#include "app/worksheet/document_hooks.h"
#include "app/worksheet/row_operations.h"
#include "bench/bench_sheet.h"
#include "platform/memory.h"

#include <benchmark/benchmark.h>

namespace {

// Builds a full sheet for a delete, an undo, a clear or a copy and reports the time per cell as a
// counter. Three kinds of run change the sheet, so they call StartSheet again in each iteration
// with the clock paused, and only the statements after ResumeTiming are measured. The clipboard
// run builds its sheet once. StartSheet also connects the hooks and the undo journal that
// recording, clearing and undoing work through, so it has to come before any of them.
constexpr int32_t kRows = 1000000;
constexpr int32_t kColumns = 10;
constexpr int64_t kCells = static_cast<int64_t>(kRows) * kColumns;

void StartSheet()
{
    StartEmptySheet();
    ConnectFormulaMachine();
    WorksheetDocumentHooks hooks{};
    hooks.SetDocumentModified = SetDocumentModified;
    hooks.ClearSelection = ClearSelection;
    SetWorksheetDocumentHooks(hooks);
    SetWorksheetUndoJournal(UndoJournalForWorksheet());
    InitUndoJournalModule();
    InitSelectionModule();
    // Twelve columns are filled, 0 to 11, so deleting columns 1 to 10 leaves a filled column on
    // each side and column 11 has to move. Rows start at 1, which leaves row 0 without a heading.
    // Row 3 of column 2 holds 3 * 0.25 + 2 = 2.75.
    for (int32_t c = 0; c < kColumns + 2; ++c)
        for (int32_t r = 1; r <= kRows; ++r)
            SetCellNumber(c, r, r * 0.25 + c, -1);
}

void DeleteTenColumnsAlone(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        StartSheet();
        state.ResumeTiming();
        DeleteColumns(1, kColumns, false);
    }
    state.counters["ns_per_cell"] =
        NanosecondsPerItem(kCells * static_cast<int64_t>(state.iterations()));
}
BENCHMARK(DeleteTenColumnsAlone)->Unit(benchmark::kMillisecond)->Iterations(2);

void DeleteTenColumnsWithUndo(benchmark::State& state)
{
    uint64_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        StartSheet();
        state.ResumeTiming();
        // The step is recorded before the delete, while the cells are still there. The true passed
        // to DeleteColumns sets this run apart from the bare delete, which passes false.
        RecordUndoStep(kUndoDeleteColumns, 1, kColumns, 0, 0, 0, 0);
        DeleteColumns(1, kColumns, true);
        int32_t code = 0;
        GetUndoOperation(code); // every byte of the step on disk
        bytes = NewestUndoStepBytes();
    }
    state.counters["ns_per_cell"] =
        NanosecondsPerItem(kCells * static_cast<int64_t>(state.iterations()));
    // Bytes is overwritten in each iteration, so it describes one step, the last, and is divided
    // by the cells of one delete and not by the iterations.
    state.counters["temporary_bytes_per_cell"] =
        static_cast<double>(bytes) / static_cast<double>(kCells);
}
BENCHMARK(DeleteTenColumnsWithUndo)->Unit(benchmark::kMillisecond)->Iterations(2);

void UndoDeleteTenColumns(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        StartSheet();
        RecordUndoStep(kUndoDeleteColumns, 1, kColumns, 0, 0, 0, 0);
        DeleteColumns(1, kColumns, true);
        // The recording and the delete stay outside the clock; the undo alone is timed.
        state.ResumeTiming();
        UndoLastStep();
    }
    state.counters["ns_per_cell"] =
        NanosecondsPerItem(kCells * static_cast<int64_t>(state.iterations()));
}
BENCHMARK(UndoDeleteTenColumns)->Unit(benchmark::kMillisecond)->Iterations(2);

void ClearSelectAllRecorded(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        StartSheet();
        SetSelection(kSelectionCells, 0, 0, kLastColumn, kLastRow);
        state.ResumeTiming();
        // The result of opening the step decides whether the clear records its cells.
        bool record = RecordUndoStep(kUndoPaste, 0, 0, 0, 0, 0, 0);
        ClearSelectedCells(record);
        int32_t code = 0;
        GetUndoOperation(code);
    }
    // The selection covers the whole sheet, so all twelve filled columns count: 10,000,000 + 2 *
    // 1,000,000 = 12,000,000 cells in each iteration.
    state.counters["ns_per_cell"] =
        NanosecondsPerItem((kCells + 2 * kRows) * static_cast<int64_t>(state.iterations()));
}
BENCHMARK(ClearSelectAllRecorded)->Unit(benchmark::kMillisecond)->Iterations(2);

void ClipboardTextOfTenMillionCells(benchmark::State& state)
{
    StartSheet();
    SetSelection(kSelectionCells, 1, 1, kColumns, kRows);
    SIZE_T size = 0;
    for (auto _ : state) {
        HGLOBAL text = SelectionToClipboardText();
        // A failed text counts as size 0. GlobalSize gives the size of the memory block, which can
        // be larger than the text asked for. Each block is freed within the loop, so the texts
        // don't pile up.
        size = text != nullptr ? GlobalSize(text) : 0;
        GlobalFree(text);
    }
    state.counters["ns_per_cell"] =
        NanosecondsPerItem(kCells * static_cast<int64_t>(state.iterations()));
    state.counters["text_bytes"] = static_cast<double>(size);
}
BENCHMARK(ClipboardTextOfTenMillionCells)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
