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
#include "platform/types.h"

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
// on the item's block, the item freed when it showed nothing. With edit,
// the block is first loaded into the module record and the dialog shown;
// Cancel leaves the item as it is and shows nothing, OK rewrites the
// item's block, name and version from the record before the computation.
HWND__* RerunMultiVariableTable(SavedAnalysis*& item, bool edit);
// Files RerunMultiVariableTable under the three analysis types.
void RegisterMultiVariableTables();
// The correlation table (correlation_table.cpp): reads the data,
// correlates every pair and writes the page; the window of the page, or
// nil when no page was shown. The item goes to the page (or is freed).
HWND__* ComputeCorrelationTable(const MultiVariableTableRecord& record, SavedAnalysis*& item);
// The multiple frequency tables (multiple_frequency_tables.cpp): each
// variable's table written as it is read; the window of the page, or nil
// when no page was shown (a stop, or memory that could not be had).
HWND__* ComputeMultipleFrequencyTables(const MultiVariableTableRecord& record, SavedAnalysis*& item);

// --- the runs ---------------------------------------------------------------

struct ProcedureSpec;
// One run of a table on the shared road: the record it computes (a copy
// of the module record, or a re-run's block), and what the computation
// keeps for the page until the release step frees it.
struct MultiVariableTableRun
{
    const MultiVariableTableRecord* record = nullptr;
    void* computed = nullptr;
    // The page's width, for the tables whose writer sets it.
    int32_t reportWidth = -1;
};
// The descriptors of the three tables: their type, their own dialog, their
// report ids and their steps. The record is the block (its size follows
// the variables), so the entries below, not the shared road, run them.
extern const ProcedureSpec kSummaryTableSpec;
extern const ProcedureSpec kCorrelationTableSpec;
extern const ProcedureSpec kMultipleFrequencyTablesSpec;
// The descriptor of the analysis type; none for another type.
const ProcedureSpec* MultiVariableTableSpec(uint32_t analysisType);

// The menu entries, and the one they share: the module record (made at
// the first run), cleared unless the command repeats a recent one, the
// dialog, the summary table's three remembered options written back
// whatever the dialog's answer, and after OK the table computed on a copy
// of the record with a saved item of its own.
void RunSummaryTable();
void RunCorrelationTable();
void RunMultipleFrequencyTables();
void RunMultiVariableTable(uint32_t analysisType);

// The dialog of the module record's type over the main window (templates
// 3150, 3151, 3247); true on OK. The repeat of a recent command is over
// once it has closed.
bool AskMultiVariableTableSettings();
INT_PTR CALLBACK MultiVariableTableDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The record's options, grouping variable and filter into the dialog's
// controls (the picker is not touched).
void ShowMultiVariableTableSettings(HWND dialog);
// Checks the dialog's entries and takes them into the module record; false
// (the dialog stays open, the record unchanged) after the picker's alert,
// the expression problem dialog, or the out-of-memory message.
bool ReadMultiVariableTableDialog(HWND dialog);
// F7: the options, grouping variable and filter of the last confirmed
// dialog into the record and the dialog; nothing before any.
void RecallMultiVariableTableSettings(HWND dialog);

// The statistics sub-dialog of the summary table (template 3265); true on
// OK, which took the statistics and the normality test into the record.
bool AskSummaryTableStatistics(HWND parent);
INT_PTR CALLBACK SummaryStatisticChoiceDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void ShowSummaryStatisticChoices(HWND dialog, uint32_t mask, uint32_t option);
// False, with alert 924 on the first box, when no statistic is checked.
bool ReadSummaryStatisticChoices(HWND dialog);

// The block of the procedure options that keeps the last confirmed
// settings for F7 (its fields by tag: present, mask, option, layout, flag,
// grouping variable, filter).
constexpr uint16_t kMultiVariableSettingsPresentTag = 4760;
constexpr uint16_t kMultiVariableSettingsMaskTag = 4761;
constexpr uint16_t kMultiVariableSettingsOptionTag = 4762;
constexpr uint16_t kMultiVariableSettingsLayoutTag = 4763;
constexpr uint16_t kMultiVariableSettingsFlagTag = 4764;
constexpr uint16_t kMultiVariableSettingsGroupingTag = 4765;
constexpr uint16_t kMultiVariableSettingsFilterTag = 4766;
