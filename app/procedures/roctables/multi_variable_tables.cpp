#include "app/procedures/roctables/multi_variable_tables.h"

#include "app/base/code_page.h"
#include "app/base/pending.h"
#include "app/base/messages.h"
#include "app/base/ui_strings.h"
#include "app/framework/analysis_types.h"
#include "app/framework/procedure_items.h"
#include "app/procedures/roctables/summary_statistics_table.h"
#include "lang/roctables_ids.h"

#include <cstdlib>
#include <cstring>

namespace {

MultiVariableTableRecord Store;

// The fields of a block of version 0.
constexpr uint32_t kOldGroupingOffset = 28;
constexpr uint32_t kOldGroupingBytes = 263;
constexpr uint32_t kOldFilterOffset = 292;
constexpr uint32_t kOldFilterBytes = 262;
constexpr uint32_t kOldLayoutOffset = 555;
constexpr uint32_t kOldNamesOffset = 556;
constexpr uint32_t kOldSlotSize = 264;
constexpr uint32_t kOldNameBytes = 263;

// The normality test a block older than version 2 runs with.
constexpr uint32_t kOldNormalityTest = 3;

// Reads the UTF-16 text of the field [offset, offset + bytes) into text:
// at most `length` characters, ended at the first zero or the field's end,
// never past the record.
void ReadField(const MultiVariableTableRecord& record, uint32_t offset, uint32_t bytes, uint32_t length,
               WideSpan text)
{
    uint32_t n = 0;
    const uint64_t end = uint64_t(offset) + bytes;
    for (uint64_t at = offset; at + 2 <= end && at + 2 <= record.capacity && n < length; at += 2) {
        const WCHAR c = WCHAR(record.bytes[at] | (record.bytes[at + 1] << 8));
        if (c == 0) break;
        if (n + 1 >= text.capacity()) break;
        text.put(n++, c);
    }
    text.terminate(n);
}

void WriteField(MultiVariableTableRecord& record, uint32_t offset, uint32_t bytes, uint32_t length,
                WideView text)
{
    if (uint64_t(offset) + bytes > record.capacity) return;
    std::memset(record.bytes + offset, 0, bytes);
    const uint32_t n = text.length() < length ? text.length() : length;
    for (uint32_t i = 0; i < n; ++i) {
        record.bytes[offset + 2 * i] = uint8_t(text.at(i) & 0xFF);
        record.bytes[offset + 2 * i + 1] = uint8_t(text.at(i) >> 8);
    }
}

// An 8-bit text of a version-0 block, cut at its field's end.
void ReadOldText(const uint8_t* block, uint32_t offset, uint32_t bytes, WideSpan text)
{
    char buffer[kNameCapacity] = {};
    std::memcpy(buffer, block + offset, bytes < kNameLength ? bytes : kNameLength);
    AnsiToWide(AnsiView(buffer), text);
}

// A name slot lies before the spare slot that ends every record.
bool NameSlotInside(const MultiVariableTableRecord& record, uint64_t offset)
{
    return offset + 2 * uint64_t(kMultiVariableTableSlotSize) <= record.capacity;
}

bool KnownType(uint32_t type)
{
    return type == kSummaryTableAnalysis || type == kCorrelationTableAnalysis ||
           type == kMultipleFrequencyTablesAnalysis;
}

uint32_t ReadU32(const uint8_t* block, uint32_t offset)
{
    return uint32_t(block[offset]) | uint32_t(block[offset + 1]) << 8 | uint32_t(block[offset + 2]) << 16 |
           uint32_t(block[offset + 3]) << 24;
}

MultiVariableBlockRead ReadCurrentBlock(const SavedAnalysis& item, MultiVariableTableRecord& record)
{
    const uint8_t* block = item.blob;
    if (item.blobSize < kMultiVariableTableFixedSize) return MultiVariableBlockRead::Damaged;
    const uint64_t need =
        kMultiVariableTableFixedSize + uint64_t(kMultiVariableTableSlotSize) * ReadU32(block, 4);
    if (need > item.blobSize) return MultiVariableBlockRead::Damaged;
    if (!KnownType(ReadU32(block, kMultiVariableTableTypeOffset))) return MultiVariableBlockRead::Damaged;
    auto* bytes = static_cast<uint8_t*>(std::malloc(item.blobSize));
    if (!bytes) return MultiVariableBlockRead::OutOfMemory;
    std::memcpy(bytes, block, item.blobSize);
    std::free(record.bytes);
    record.bytes = bytes;
    record.capacity = item.blobSize;
    WriteMultiVariableTableField(record, kMultiVariableTableSizeOffset, item.blobSize);
    return MultiVariableBlockRead::Loaded;
}

MultiVariableBlockRead ReadOldBlock(const SavedAnalysis& item, MultiVariableTableRecord& record)
{
    const uint8_t* block = item.blob;
    if (item.blobSize < kOldNamesOffset) return MultiVariableBlockRead::Damaged;
    const uint32_t count = ReadU32(block, kMultiVariableTableCountOffset);
    if (kOldNamesOffset + uint64_t(kOldSlotSize) * count > item.blobSize) return MultiVariableBlockRead::Damaged;
    if (MultiVariableTableRecordSize(count) == 0) return MultiVariableBlockRead::Damaged;
    if (!KnownType(ReadU32(block, kMultiVariableTableTypeOffset))) return MultiVariableBlockRead::Damaged;
    MultiVariableTableRecord fresh;
    if (!ResizeMultiVariableTableRecord(fresh, count)) return MultiVariableBlockRead::OutOfMemory;
    for (uint32_t offset = kMultiVariableTableCountOffset; offset <= kMultiVariableTableFlagOffset; offset += 4)
        WriteMultiVariableTableField(fresh, offset, ReadU32(block, offset));
    NameString text;
    ReadOldText(block, kOldGroupingOffset, kOldGroupingBytes, text);
    SetMultiVariableTableGrouping(fresh, text);
    ReadOldText(block, kOldFilterOffset, kOldFilterBytes, text);
    SetMultiVariableTableFilter(fresh, text);
    SetMultiVariableTableLayout(fresh, block[kOldLayoutOffset]);
    for (uint32_t i = 0; i < count; ++i) {
        ReadOldText(block, kOldNamesOffset + kOldSlotSize * i, kOldNameBytes, text);
        SetMultiVariableTableName(fresh, i, text);
    }
    FreeMultiVariableTableRecord(record);
    record = fresh;
    return MultiVariableBlockRead::Loaded;
}

} // namespace

uint32_t MultiVariableTableRecordSize(uint64_t variableCount)
{
    const uint64_t size = kMultiVariableTableFixedSize + uint64_t(kMultiVariableTableSlotSize) * variableCount;
    return size > 0xFFFFFFFFull ? 0 : uint32_t(size);
}

bool ResizeMultiVariableTableRecord(MultiVariableTableRecord& record, uint32_t variableCount)
{
    const uint32_t size = MultiVariableTableRecordSize(variableCount);
    if (size == 0) return false;
    auto* bytes = static_cast<uint8_t*>(std::realloc(record.bytes, size));
    if (!bytes) return false;
    if (size > record.capacity) std::memset(bytes + record.capacity, 0, size - record.capacity);
    record.bytes = bytes;
    record.capacity = size;
    WriteMultiVariableTableField(record, kMultiVariableTableSizeOffset, size);
    // The spare slot after the names stays zero.
    std::memset(bytes + size - kMultiVariableTableSlotSize, 0, kMultiVariableTableSlotSize);
    return true;
}

void FreeMultiVariableTableRecord(MultiVariableTableRecord& record)
{
    std::free(record.bytes);
    record = MultiVariableTableRecord();
}

bool CopyMultiVariableTableRecord(const MultiVariableTableRecord& record, MultiVariableTableRecord& copy)
{
    copy = MultiVariableTableRecord();
    if (!record.bytes || record.capacity == 0) return false;
    auto* bytes = static_cast<uint8_t*>(std::malloc(record.capacity));
    if (!bytes) return false;
    std::memcpy(bytes, record.bytes, record.capacity);
    copy.bytes = bytes;
    copy.capacity = record.capacity;
    return true;
}

uint32_t ReadMultiVariableTableField(const MultiVariableTableRecord& record, uint32_t offset)
{
    return uint32_t(ReadBlobInt32(record.bytes, record.capacity, offset));
}

void WriteMultiVariableTableField(MultiVariableTableRecord& record, uint32_t offset, uint32_t value)
{
    WriteBlobInt32(record.bytes, record.capacity, offset, int32_t(value));
}

uint8_t MultiVariableTableLayout(const MultiVariableTableRecord& record)
{
    return ReadBlobByte(record.bytes, record.capacity, kMultiVariableTableLayoutOffset);
}

void SetMultiVariableTableLayout(MultiVariableTableRecord& record, uint8_t layout)
{
    WriteBlobByte(record.bytes, record.capacity, kMultiVariableTableLayoutOffset, layout);
}

void MultiVariableTableGrouping(const MultiVariableTableRecord& record, WideSpan text)
{
    ReadField(record, kMultiVariableTableGroupingOffset, kMultiVariableTableSlotSize, kNameLength, text);
}

void SetMultiVariableTableGrouping(MultiVariableTableRecord& record, WideView text)
{
    WriteField(record, kMultiVariableTableGroupingOffset, kMultiVariableTableSlotSize, kNameLength, text);
}

void MultiVariableTableFilter(const MultiVariableTableRecord& record, WideSpan text)
{
    ReadField(record, kMultiVariableTableFilterOffset, kMultiVariableTableFilterBytes,
              kMultiVariableTableFilterLength, text);
}

void SetMultiVariableTableFilter(MultiVariableTableRecord& record, WideView text)
{
    WriteField(record, kMultiVariableTableFilterOffset, kMultiVariableTableFilterBytes,
               kMultiVariableTableFilterLength, text);
}

void MultiVariableTableName(const MultiVariableTableRecord& record, uint32_t i, WideSpan text)
{
    const uint64_t offset = kMultiVariableTableNamesOffset + uint64_t(kMultiVariableTableSlotSize) * i;
    if (!NameSlotInside(record, offset)) {
        text.terminate(0);
        return;
    }
    ReadField(record, uint32_t(offset), kMultiVariableTableSlotSize, kNameLength, text);
}

void SetMultiVariableTableName(MultiVariableTableRecord& record, uint32_t i, WideView text)
{
    const uint64_t offset = kMultiVariableTableNamesOffset + uint64_t(kMultiVariableTableSlotSize) * i;
    if (!NameSlotInside(record, offset)) return;
    WriteField(record, uint32_t(offset), kMultiVariableTableSlotSize, kNameLength, text);
}

MultiVariableTableRecord& MultiVariableTableStore() { return Store; }

void InitMultiVariableTableModule() { Store = MultiVariableTableRecord(); }

uint32_t MultiVariableTableItemName(uint32_t analysisType)
{
    switch (analysisType) {
    case kSummaryTableAnalysis: return IDS_SUMMARY_TABLE_ITEM;
    case kCorrelationTableAnalysis: return IDS_CORRELATION_TABLE_ITEM;
    case kMultipleFrequencyTablesAnalysis: return IDS_MULTIPLE_FREQUENCY_TABLES_ITEM;
    default: return 0;
    }
}

SavedAnalysis* MakeMultiVariableTableItem(const MultiVariableTableRecord& record)
{
    const uint32_t type = ReadMultiVariableTableField(record, kMultiVariableTableTypeOffset);
    SavedAnalysis* item = NewProcedureAnalysis(type, record.capacity);
    if (!item) return nullptr;
    std::memcpy(item->blob, record.bytes, record.capacity);
    // A block of a size that happens to equal a test's or a graph's is
    // still this module's own bytes.
    item->kind = kSavedAnalysisOtherKind;
    item->auxiliary = kMultiVariableTableBlockVersion;
    NameString name;
    if (const uint32_t id = MultiVariableTableItemName(type)) LoadUiString(id, name);
    SetProcedureAnalysisName(*item, name);
    return item;
}

MultiVariableBlockRead ReadMultiVariableTableBlock(SavedAnalysis& item, MultiVariableTableRecord& record)
{
    // A packed form that does not unpack is as damaged as a short block.
    if (!item.blob || !UnpackSavedAnalysisBlob(item)) return MultiVariableBlockRead::Damaged;
    const uint32_t version = item.auxiliary;
    const MultiVariableBlockRead read = version >= 1 ? ReadCurrentBlock(item, record) : ReadOldBlock(item, record);
    if (read != MultiVariableBlockRead::Loaded) return read;
    if (version < kMultiVariableTableBlockVersion &&
        ReadMultiVariableTableField(record, kMultiVariableTableTypeOffset) == kSummaryTableAnalysis)
        WriteMultiVariableTableField(record, kMultiVariableTableOptionOffset, kOldNormalityTest);
    return read;
}

bool LoadMultiVariableTableBlock(SavedAnalysis& item, MultiVariableTableRecord& record)
{
    switch (ReadMultiVariableTableBlock(item, record)) {
    case MultiVariableBlockRead::Loaded: return true;
    case MultiVariableBlockRead::Damaged: ShowErrorMessage(nullptr, IDS_MULTI_VARIABLE_TABLE_DAMAGED); return false;
    case MultiVariableBlockRead::OutOfMemory: ShowOutOfMemoryError(nullptr); return false;
    }
    return false;
}

namespace {

HWND NotAvailable(uint32_t type)
{
    NameString title;
    LoadUiString(MultiVariableTableItemName(type), title);
    ShowNotAvailableYet(title);
    return nullptr;
}

} // namespace

HWND ComputeCorrelationTable(const MultiVariableTableRecord&, SavedAnalysis*&)
{
    return NotAvailable(kCorrelationTableAnalysis);
}

HWND ComputeMultipleFrequencyTables(const MultiVariableTableRecord&, SavedAnalysis*&)
{
    return NotAvailable(kMultipleFrequencyTablesAnalysis);
}

HWND RerunMultiVariableTable(SavedAnalysis*& item, bool edit)
{
    if (!item) return nullptr;
    if (edit) return NotAvailable(item->typeId);
    MultiVariableTableRecord record;
    if (!LoadMultiVariableTableBlock(*item, record)) return nullptr;
    HWND shown = nullptr;
    switch (ReadMultiVariableTableField(record, kMultiVariableTableTypeOffset)) {
    case kSummaryTableAnalysis: shown = ComputeSummaryTable(record, item); break;
    case kCorrelationTableAnalysis: shown = ComputeCorrelationTable(record, item); break;
    default: shown = ComputeMultipleFrequencyTables(record, item); break;
    }
    FreeMultiVariableTableRecord(record);
    if (!shown && item) FreeSavedAnalysis(item);
    return shown;
}

void RegisterMultiVariableTables()
{
    RegisterRecallProc(kSummaryTableAnalysis, RerunMultiVariableTable);
    RegisterRecallProc(kCorrelationTableAnalysis, RerunMultiVariableTable);
    RegisterRecallProc(kMultipleFrequencyTablesAnalysis, RerunMultiVariableTable);
}
