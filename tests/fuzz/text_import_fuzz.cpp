// Text files come from anywhere: any bytes must be read into the staged
// sheet, in both layouts, without a crash, a hang or a read or write
// outside a buffer. Every column of the first line is chosen, as the
// column choice's Select all does, and the stage is discarded. The
// delimited file is also read straight into a worksheet, once with its
// plain lines split from the image and once all through the line reader,
// under a decimal point or a decimal comma: the two sheets must hold the
// same cells.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <vector>

#include "app/base/number_format.h"
#include "app/io/import_stage.h"
#include "app/io/text_file.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/worksheet_store.h"

namespace {

// The worksheet's cells, row by row, as their codes.
std::vector<std::vector<uint8_t>> Cells()
{
    std::vector<std::vector<uint8_t>> cells;
    CellRecord record;
    for (int32_t r = 0; r <= LastUsedRow; ++r)
        for (int32_t c = 0; c <= LastUsedColumn; ++c) {
            ClearCellRecord(record);
            if (ReadCellRecord(c, r, record, false)) cells.emplace_back(record.code, record.code + record.codeLength);
            else cells.emplace_back();
        }
    return cells;
}

// The delimited file read straight into the cleared worksheet.
std::vector<std::vector<uint8_t>> ReadStraight(const uint8_t* data, size_t size, char16_t separator, bool plain)
{
    ClearWorksheet(true);
    TextImportWork work;
    if (!OpenTextImageFromBytes(data, size, work)) return {};
    SetTextSeparator(work, separator);
    work.Mode = kTextLayoutDelimited;
    work.Position = work.Image.Begin;
    ReadTextColumnNames(work);
    std::memset(work.Selection, 0xFF, sizeof work.Selection);
    SplitPlainLinesInImports(plain);
    StageTextImport(work, nullptr);
    SplitPlainLinesInImports(true);
    FreeTextColumnNames(work);
    CloseTextImage(work);
    UpdateUsedExtent();
    return Cells();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte picks the separator and the layout.
    static const char16_t kSeparators[] = {u',', u';', u'\t', u'|', u'\u00A7', u'\u20AC', u' '};
    constexpr uint8_t kSeparatorCount = sizeof kSeparators / sizeof kSeparators[0];
    const uint8_t pick = size ? data[0] : 0;
    for (const uint8_t mode : {kTextLayoutDelimited, kTextLayoutFixedWidth}) {
        TextImportWork work;
        if (!OpenTextImageFromBytes(data, size, work)) continue;
        SetTextSeparator(work, kSeparators[pick % kSeparatorCount]);
        const uint8_t proposed = DetectTextLayout(work);
        if (proposed != kTextLayoutDelimited && proposed != kTextLayoutFixedWidth) abort();
        // The separator proposal reads the first lines and leaves the
        // reader as it found it.
        const uint64_t before = work.Position;
        WCHAR separator = work.SeparatorChar;
        if (ProposeTextSeparator(work, separator) && separator != u'\t' && separator != u';' && separator != u',' &&
            separator != u' ')
            abort();
        if (work.Position != before || work.SeparatorChar != kSeparators[pick % kSeparatorCount]) abort();
        work.Mode = mode;
        work.Position = work.Image.Begin;
        ReadTextColumnNames(work);
        if (work.Columns.size() > static_cast<size_t>(kTextImportColumns)) abort();
        std::memset(work.Selection, 0xFF, sizeof work.Selection);
        ImportStage* stage = CreateImportStage();
        if (!stage) return 0;
        StageTextImport(work, stage);
        DiscardImportStage(stage);
        if (stage) abort();
        FreeTextColumnNames(work);
        CloseTextImage(work);
    }
    static const bool ready = [] {
        InitWorksheetStoreModule();
        return InitWorksheetStore();
    }();
    // Files of a few thousand bytes keep a run short; the sheet is cleared
    // for each read.
    if (ready && size <= 4096) {
        const char16_t separator = kSeparators[pick % 6];
        // Numbers in either decimal symbol, read from the bytes or by the
        // parser alike.
        const WCHAR decimal = NumberFormat.DecimalSymbol;
        NumberFormat.DecimalSymbol = (pick & 0x80) != 0 ? u',' : u'.';
        const bool same = ReadStraight(data, size, separator, true) == ReadStraight(data, size, separator, false);
        NumberFormat.DecimalSymbol = decimal;
        if (!same) abort();
    }
    return 0;
}
