// Block files come from the work folder, where another instance of the
// program (or anything else the user runs) may have written them: any bytes
// must be read as a sound block or refused, and every cell the reader hands
// out must lie inside the file and inside the sheet.
#include "app/base/sheet_dimensions.h"
#include "app/document/data_selection.h"
#include "app/worksheet/worksheet_store.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // In an allocation of exactly its size, so a read past the end is seen.
    std::vector<uint8_t> bytes(data, data + size);
    BlockFileContents contents;
    if (!ReadBlockFileBytes(bytes.data(), bytes.size(), contents)) return 0;
    if (contents.Kind < 0 || contents.Kind > kSelectionRows) abort();
    if (contents.FirstColumn < 0 || contents.FirstColumn > kLastColumn) abort();
    if (contents.FirstRow < 0 || contents.FirstRow > kLastRow) abort();
    for (const BlockFileCell& cell : contents.Cells) {
        if (cell.Content > size || cell.Length > size - cell.Content) abort();
        if (cell.Length > kCellRecordCodeCapacity) abort();
        if (contents.FirstColumn + static_cast<int64_t>(cell.ColumnOffset) > kLastColumn) abort();
        if (contents.FirstRow + static_cast<int64_t>(cell.RowOffset) > kLastRow) abort();
    }
    return 0;
}
