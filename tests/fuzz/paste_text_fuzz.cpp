// Clipboard text from any program pasted into the worksheet, as values and
// as evaluated text, at a place the first bytes choose near the sheet's
// corners: the paste keeps within the sheet (beyond it the out-of-range
// flag, never a cell), every cell it made reads back, and no change set
// is left open.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bench/empty_sheet.h"

#include "app/base/sheet_dimensions.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/clipboard_formats.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/row_operations.h"
#include "app/worksheet/worksheet_store.h"
#include "leak_suppressions.h"

// The message of fields beyond the sheet lays out its text: the font
// libraries under the layer keep their caches for the life of the process,
// as in the test programs.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return kLeakSuppressions;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = [] {
        StartEmptySheet();
        return true;
    }();
    (void)started;
    if (size < 3) return 0;
    // Where: near the top left or near the last column or row.
    const bool asText = (data[0] & 1) != 0;
    const int32_t column = (data[0] & 2) ? kLastColumn - (data[1] & 7) : data[1] & 7;
    const int32_t row = (data[0] & 4) ? kLastRow - (data[2] & 7) : 1 + (data[2] & 7);
    const size_t units = (size - 3) / 2;
    std::vector<WCHAR> text(units);
    for (size_t i = 0; i < units; ++i) text[i] = static_cast<WCHAR>(data[3 + 2 * i] | (data[4 + 2 * i] << 8));
    DataWin.view = ViewOrigin{row, 0, {column, 0}, {column, 0}};
    PasteTextBlock(text.data(), text.size(), asText, false);
    if (IsCellChangeSetOpen() || CellsNotStored) abort();
    if (LastUsedRow > kLastRow || LastUsedColumn > kLastColumn) abort();
    for (int32_t c = column; c <= LastUsedColumn; ++c) {
        for (int32_t r = row; r <= LastUsedRow && r < row + 300; ++r) {
            CellRecord record;
            if (ReadCellRecord(c, r, record, false) && record.codeLength > kCellRecordCodeCapacity) abort();
        }
    }
    // The next input starts from an empty sheet: only the columns used go.
    for (int32_t c = 0; c <= LastUsedColumn; ++c) ClearColumn(true, c);
    LastUsedRow = 0;
    LastUsedColumn = 0;
    DataOutOfRange = false;
    return 0;
}
