// Opening a data tool's dialog on a sheet of 1,048,576 rows by 200 columns:
// the random numbers dialog made from the English bundle, its target list
// filled with and without the empty-only filter, then cancelled. The sheet
// holds a number in rows 1 and 1,048,575 of every column and one column
// (the 100th) holds only its last row, so the empty-only scan reads one
// column to its end and every other one stops at once.
#include <string>

#include "bench_sheet.h"

#include "app/base/ui_strings.h"
#include "app/worksheet/data_tools.h"
#include "app/worksheet/random_column.h"
#include "app/base/sheet_dimensions.h"
#include "platform/core.h"
#include "platform/dialog_testing.h"
#include "lang/worksheet_ids.h"

namespace {

constexpr int32_t kColumns = 200;

HMODULE g_english = nullptr;
uint8_t g_emptyOnly = 1;

void PrepareSheet()
{
    static bool ready = false;
    if (ready) return;
    ready = true;
    StartEmptySheet();
    for (int32_t column = 0; column < kColumns; ++column) {
        if (column != 99) SetCellNumber(column, 1, column, -1);
        SetCellNumber(column, kLastRow, column, -1);
    }
    UpdateUsedExtent();
    const std::string path = QV_BIN_DIR "/lang/quorvel_en64.dll";
    g_english = LoadLibraryW(std::u16string(path.begin(), path.end()).c_str());
    SetUiStringLibrarySource(&g_english);
    BindDataToolSwitches({&g_emptyOnly, nullptr, nullptr, nullptr, nullptr});
}

void OpenRandomNumbersDialog(benchmark::State& state)
{
    PrepareSheet();
    g_emptyOnly = static_cast<uint8_t>(state.range(0));
    for (auto _ : state) {
        QvAnswerDialog(IDD_RANDOM_COLUMN);
        QvAnswerCancel();
        benchmark::DoNotOptimize(CreateRandomColumn());
    }
    state.SetLabel(g_emptyOnly ? "empty columns only" : "every column");
}
BENCHMARK(OpenRandomNumbersDialog)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
