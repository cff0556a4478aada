// The record shared by the three procedures that tabulate a list of
// variables at once (the summary statistics table, the correlation table
// and the multiple frequency tables). The record is also the block of the
// saved item of a result, so its bytes are a stored format: little-endian
// fields at fixed offsets, UTF-16 texts in fixed slots, read and written
// field by field, never as a memory image.
//
//   0 u32 size (1,612 + 528 x variableCount)   4 u32 variableCount
//   8 u32 statisticCount  12 u32 analysisType  16 u32 statisticMask
//  20 u32 option          24 u32 flag
//  28 grouping variable (528 bytes, at most 263 characters)
// 556 filter (526 bytes, at most 262 characters)
// 1082 u8 layout  1083 u8 zero
// 1084 the variables, 528 bytes each, then 528 spare zero bytes.
//
// A block of version 0 held 8-bit texts: the grouping variable in 263
// bytes at 28, the filter in 262 bytes at 292, the layout byte at 555 and
// name i in 263 bytes at 556 + 264 x i.
#pragma once

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"

#include <cstdint>

constexpr uint32_t kSummaryTableAnalysis = 820;
constexpr uint32_t kCorrelationTableAnalysis = 830;
constexpr uint32_t kMultipleFrequencyTablesAnalysis = 860;

// The block version a result's saved item is given.
constexpr uint32_t kMultiVariableTableBlockVersion = 2;

constexpr uint32_t kMultiVariableTableSizeOffset = 0;
constexpr uint32_t kMultiVariableTableCountOffset = 4;
constexpr uint32_t kMultiVariableTableStatisticCountOffset = 8;
constexpr uint32_t kMultiVariableTableTypeOffset = 12;
constexpr uint32_t kMultiVariableTableMaskOffset = 16;
constexpr uint32_t kMultiVariableTableOptionOffset = 20;
constexpr uint32_t kMultiVariableTableFlagOffset = 24;
constexpr uint32_t kMultiVariableTableGroupingOffset = 28;
constexpr uint32_t kMultiVariableTableFilterOffset = 556;
constexpr uint32_t kMultiVariableTableFilterBytes = 526;
constexpr uint32_t kMultiVariableTableLayoutOffset = 1082;
constexpr uint32_t kMultiVariableTableNamesOffset = 1084;
constexpr uint32_t kMultiVariableTableSlotSize = 528;
// The record without a variable: the fixed fields and the spare slot.
constexpr uint32_t kMultiVariableTableFixedSize = 1612;

// The filter keeps one character less than the other texts.
constexpr uint32_t kMultiVariableTableFilterLength = 262;

// 1,612 + 528 x n; 0 when that does not fit in 32 bits.
uint32_t MultiVariableTableRecordSize(uint64_t variableCount);

// The record: `bytes` holds `capacity` bytes (at least the size field
// says, as every writer here keeps it). Every accessor stays within the
// capacity: a field outside it reads as 0 or the empty text, a text
// without a terminator is cut at its field's end.
struct MultiVariableTableRecord
{
    uint8_t* bytes = nullptr;
    uint32_t capacity = 0;
};

// Resizes the record to MultiVariableTableRecordSize(variableCount) bytes
// (new bytes zero) and sets the size field; the count field is the
// caller's. False, the record unchanged, when memory ran out.
bool ResizeMultiVariableTableRecord(MultiVariableTableRecord& record, uint32_t variableCount);
void FreeMultiVariableTableRecord(MultiVariableTableRecord& record);
// A copy of the record's bytes; false, the copy empty, when memory ran out.
bool CopyMultiVariableTableRecord(const MultiVariableTableRecord& record,
                                  MultiVariableTableRecord& copy);

uint32_t ReadMultiVariableTableField(const MultiVariableTableRecord& record, uint32_t offset);
void WriteMultiVariableTableField(MultiVariableTableRecord& record, uint32_t offset, uint32_t value);
uint8_t MultiVariableTableLayout(const MultiVariableTableRecord& record);
void SetMultiVariableTableLayout(MultiVariableTableRecord& record, uint8_t layout);

void MultiVariableTableGrouping(const MultiVariableTableRecord& record, WideSpan text);
void SetMultiVariableTableGrouping(MultiVariableTableRecord& record, WideView text);
void MultiVariableTableFilter(const MultiVariableTableRecord& record, WideSpan text);
void SetMultiVariableTableFilter(MultiVariableTableRecord& record, WideView text);
// Variable i (0-based); the empty text for a slot outside the record.
void MultiVariableTableName(const MultiVariableTableRecord& record, uint32_t i, WideSpan text);
void SetMultiVariableTableName(MultiVariableTableRecord& record, uint32_t i, WideView text);

// The module's one record: empty at start-up, made at the first run of any
// of the three procedures and kept until the program ends.
MultiVariableTableRecord& MultiVariableTableStore();
void InitMultiVariableTableModule();

// The interface string that names a result of the analysis type; 0 for a
// type the module does not know.
uint32_t MultiVariableTableItemName(uint32_t analysisType);

// The saved item of a result: named by its type, kind 9, a new id, block
// version 2 and a copy of the record as its block. Nil when memory ran out.
SavedAnalysis* MakeMultiVariableTableItem(const MultiVariableTableRecord& record);

enum class MultiVariableBlockRead
{
    Loaded,
    // The block is shorter than its fixed part or than its variables need,
    // its record would pass 32 bits, or its type is none of the three.
    Damaged,
    OutOfMemory,
};
// Replaces the record by the block of the saved item, upgrading a block
// of version 0 or 1 (a summary table's normality test becomes kind 3).
// Anything but Loaded leaves the record as it was.
MultiVariableBlockRead ReadMultiVariableTableBlock(SavedAnalysis& item, MultiVariableTableRecord& record);
// As ReadMultiVariableTableBlock, telling the user why a block was not
// read (the damaged-analysis message or the out-of-memory message).
bool LoadMultiVariableTableBlock(SavedAnalysis& item, MultiVariableTableRecord& record);

struct HWND__;
// The re-run of a saved analysis of type 820, 830 or 860: the computation
// on the item's block, the item freed when it showed nothing. Editing the
// settings first needs the dialog, which is not built yet: that answers
// so and leaves the item as it is.
HWND__* RerunMultiVariableTable(SavedAnalysis*& item, bool edit);
// Files RerunMultiVariableTable under the three analysis types.
void RegisterMultiVariableTables();
// The correlation table and the multiple frequency tables are not built
// yet: they say so and show nothing.
HWND__* ComputeCorrelationTable(const MultiVariableTableRecord& record, SavedAnalysis*& item);
HWND__* ComputeMultipleFrequencyTables(const MultiVariableTableRecord& record, SavedAnalysis*& item);
