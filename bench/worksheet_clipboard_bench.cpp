// The clipboard's text paste and Find over a full-height sheet:
// - 1,048,575 rows of 10 numbers pasted as tab-separated text (the text a
//   spreadsheet program puts on the clipboard for such a block), without
//   undo, as a text of that size pastes; ns_per_item is per cell;
// - Find of a text that no cell holds over 10 columns of 1,048,576 cells,
//   every cell's displayed text compared; ns_per_item is per cell.
// Run by hand; the figures are for the closing note, not for any test.
// On a shared, loaded machine: about 240 ns of CPU a pasted cell (2.5 s
// for the whole paste) and 170 ns a searched cell (1.8 s).
#include <string>

#include <benchmark/benchmark.h>

#include "bench/bench_sheet.h"

#include "app/worksheet/cell_access.h"
#include "app/worksheet/clipboard_formats.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/document_hooks.h"
#include "app/worksheet/find_replace.h"
#include "app/worksheet/formula_cells.h"
#include "app/worksheet/worksheet_store.h"
#include "platform/dialog.h"
#include "platform/dialog_testing.h"

namespace {

constexpr int32_t kColumns = 10;
constexpr int32_t kRows = 1048575;

void StartSheet()
{
    StartEmptySheet();
    ConnectFormulaMachine();
    SetWorksheetUndoJournal({[](int32_t, const int32_t (&)[6]) { return true; },
                             [](int32_t, int32_t) { return true; },
                             [](int32_t, int32_t, uint16_t, const uint8_t*, uint16_t) { return true; },
                             [] {}});
    DataWin.view = ViewOrigin{1, 0, {0, 0}, {0, 0}};
}

std::u16string NumbersText()
{
    std::u16string text;
    text.reserve(static_cast<size_t>(kRows) * kColumns * 8);
    for (int32_t r = 1; r <= kRows; ++r) {
        for (int32_t c = 0; c < kColumns; ++c) {
            if (c > 0) text += u'\t';
            const std::string n = std::to_string((r * 37 + c * 11) % 100000 / 100.0).substr(0, 6);
            text.append(n.begin(), n.end());
        }
        text += u"\r\n";
    }
    return text;
}

void PasteTenColumnsOfText(benchmark::State& state)
{
    StartSheet();
    const std::u16string text = NumbersText();
    for (auto _ : state) {
        PasteTextBlock(text.data(), text.size(), false, false);
        benchmark::DoNotOptimize(LastUsedRow);
    }
    state.counters["ns_per_item"] = NanosecondsPerItem(state.iterations() * int64_t{kRows} * kColumns);
}
BENCHMARK(PasteTenColumnsOfText)->Unit(benchmark::kMillisecond)->Iterations(1);

void FindMissingText(benchmark::State& state)
{
    StartSheet();
    for (int32_t c = 0; c < kColumns; ++c)
        for (int32_t r = 1; r <= kRows; ++r) SetCellNumber(c, r, (r % 1000) / 10.0, -1);
    DataWindowServices services{};
    services.RunFindDialog = [](WideSpan search, bool& wholeCell) {
        CopyString(search, WideView(u"no such text"));
        wholeCell = false;
        return true;
    };
    SetDataWindowServices(services);
    for (auto _ : state) {
        DataWin.view = ViewOrigin{0, 0, {0, 0}, {0, 0}};
        // Yes to going on into the other columns; the not-found message
        // then closes at once.
        QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
        QvAnswerPress(IDYES);
        FindReplaceCommand(nullptr, false);
    }
    SetDataWindowServices(DataWindowServices{});
    state.counters["ns_per_item"] = NanosecondsPerItem(state.iterations() * int64_t{kRows + 1} * kColumns);
}
BENCHMARK(FindMissingText)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

