// Stored formula code as documents and the worksheet hand it back: any
// bytes, length and owning cell must list as a text or "+ERR", adjust
// within the code's own bytes and walk as old-format code without reading
// or writing outside the record.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/base/number_format.h"
#include "app/formula/formula_listing.h"
#include "app/formula/formula_sheet.h"
#include "app/formula/formula_value_cache.h"
#include "app/formula/old_references.h"
#include "app/formula/reference_adjustment.h"

namespace {

int32_t FakeColumnType(int32_t column) { return column >= 0 ? column % 5 : 0; }
void FakeHeading(int32_t column, WideSpan heading)
{
    CopyString(heading, std::u16string_view(column == 3 ? u"Weight" : u""));
}
uint64_t FakeGeneration() { return 1; }

int32_t Signed(const uint8_t* p) { return static_cast<int32_t>(p[0] | (p[1] << 8)) - 32768; }

void CheckListing(const std::vector<WCHAR>& out)
{
    // Terminated within its room, and nothing written past it.
    bool terminated = false;
    for (uint32_t i = 0; i < kFormulaListingCapacity; ++i)
        if (out[i] == 0) terminated = true;
    if (!terminated) abort();
    for (size_t i = kFormulaListingCapacity; i < out.size(); ++i)
        if (out[i] != 0xABCD) abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Bytes 0-1 column, 2-3 row, 4-5 length, 6 the locale and the band;
    // the rest is the code, in a record of exactly its size.
    if (size < 7) return 0;
    const int32_t column = Signed(data) % 20000;
    const int32_t row = Signed(data + 2);
    const uint32_t codeSize = static_cast<uint32_t>(size - 7);
    const uint16_t length = static_cast<uint16_t>(data[4] | (data[5] << 8));
    NumberFormat = (data[6] & 1) ? NumberFormatSettings{u',', 0, u';'}
                                 : NumberFormatSettings{u'.', 0, u','};
    SetFormulaSheetServices({FakeColumnType, FakeHeading, FakeGeneration});

    std::vector<uint8_t> code(data + 7, data + size);
    const uint16_t inRecord = static_cast<uint16_t>(length % (codeSize + 2));

    std::vector<WCHAR> out(kFormulaListingCapacity + 16, 0xABCD);
    FormulaCodeToText(column, row, inRecord, code.data(), codeSize, WideSpan(out.data(), kFormulaListingCapacity));
    CheckListing(out);
    std::fill(out.begin(), out.end(), 0xABCD);
    OldFormulaCodeToText(column, row, inRecord, code.data(), codeSize, WideSpan(out.data(), kFormulaListingCapacity));
    CheckListing(out);

    // A row or column insertion or deletion around the cell.
    const int32_t shift = (data[6] >> 1) % 7 - 3;
    const bool rows = (data[6] & 0x10) != 0;
    const CellBlock source = rows ? CellBlock{0, 4, 16383, 1048575} : CellBlock{4, 0, 16383, 1048575};
    const CellBlock deleted = shift >= 0 ? kNoDeletedCells
                              : rows     ? CellBlock{0, 4 + shift, 16383, 3}
                                         : CellBlock{4 + shift, 0, 3, 1048575};
    std::vector<uint8_t> adjusted = code;
    bool changed = false;
    bool references = false;
    AdjustFormulaReferences(column, row, source, rows ? 0 : shift, rows ? shift : 0, deleted,
                            adjusted.data(), codeSize, inRecord, changed, references);
    if (!changed && adjusted != code) abort();
    // A code that was rewritten lists like any other.
    std::fill(out.begin(), out.end(), 0xABCD);
    FormulaCodeToText(column, row, inRecord, adjusted.data(), codeSize, WideSpan(out.data(), kFormulaListingCapacity));
    CheckListing(out);

    std::vector<uint8_t> old = code;
    if (!RelocateOldFormulaCode(column, row, old.data(), codeSize, inRecord) && old != code) abort();

    IsCacheableStatisticsKey(code.data(), static_cast<int32_t>(codeSize));
    return 0;
}
