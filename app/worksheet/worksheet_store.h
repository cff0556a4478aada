// The worksheet store: the document's one data sheet of 16,384 columns by
// 1,048,576 rows (row 0 holds the column names), kept sparse (a column
// costs nothing until written, then a page table of 16 pages of 65,536
// rows, whose cell slots are made 64 rows at a time as rows are written),
// with every cell's content as formula code in a node of the private cell
// heap.
//
// Everything that reads or writes data goes through it. The used extent
// (LastUsedRow, LastUsedColumn) bounds every loop over the sheet.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/base/sheet_dimensions.h"
#include "app/matrix/complex_number.h"
#include "app/matrix/matrix_value.h"


// The rows of a slot block: a column's slots are made this many rows at a
// time, and the passes that write runs of rows write a block's at once.
constexpr int32_t kCellSlotBlockRows = 64;

// Cell codes hold at most kCellCodeMax bytes (the compiler's capacity),
// except a text constant of the longest cell text, which takes 2 * kCellTextMax + 4
// bytes; a record has room for a little more.
constexpr uint16_t kCellCodeMax = 529;
constexpr uint16_t kTextConstantMax = 530;
constexpr uint32_t kCellRecordCodeCapacity = 536;
// Cell texts hold at most this many characters.
constexpr uint32_t kCellTextMax = kNameLength;
constexpr uint32_t kCellTextCapacity = kCellTextMax + 1;
// The longest code of any cell the store holds: what every carrier of
// cells (the document file, a merge, the clipboard's cell) must take, or a
// cell of the longest text would be lost on its way.
constexpr uint16_t kCellStoredCodeMax = kTextConstantMax > kCellCodeMax ? kTextConstantMax : kCellCodeMax;
static_assert(kTextConstantMax == 2 * kCellTextMax + 4, "a text constant: its kind, the units, their zero, 0");
static_assert(kCellStoredCodeMax <= kCellRecordCodeCapacity, "a record takes the longest cell");

// The constant forms the store builds and recognises itself.
constexpr uint8_t kNumberConstant = 199; // decimals, f64 little-endian, 0: 11 bytes
constexpr uint8_t kTextConstant = 250;   // UTF-16 characters, their zero, 0
constexpr uint16_t kNumberConstantLength = 11;
constexpr uint8_t kAutomaticDecimalsByte = 254;

// The marker-or-stamp byte: 252 marks a number node; a full node holds the
// change counter of its cached result, 0 for none and 253 for a failed
// evaluation.
constexpr uint8_t kNumberNodeMarker = 252;
constexpr uint8_t kStampNever = 0;
constexpr uint8_t kStampFailed = 253;

// AttributeWord bits, kept per cell and per row.
constexpr uint16_t kAttrExcluded = 0x0001;
constexpr uint16_t kAttrExcludedByReference = 0x0002;
constexpr uint16_t kAttrBold = 0x0004;
constexpr uint16_t kAttrItalic = 0x0008;
constexpr uint16_t kAttrUnderline = 0x0010;
constexpr uint16_t kAttrStyleBits = kAttrBold | kAttrItalic | kAttrUnderline;
constexpr uint16_t kAttrFromColumnFormula = 0x0020;
constexpr uint16_t kAttrAlignRight = 0x0040;
constexpr uint16_t kAttrAlignLeft = 0x0080;
constexpr uint16_t kAttrAlignCentre = 0x0100;
constexpr uint16_t kAttrOldExcluded = 0x8000;

// Kinds of a cached result.
constexpr uint8_t kCachedNumber = 0;
constexpr uint8_t kCachedMatrix = 1;
constexpr uint8_t kCachedComplex = 2;

// The transfer form of one cell. resultGeneration is the ChangeGeneration
// at which the cached result was computed (0 for none or a failure); the
// stamp byte goes with it for those that still read the 8-bit counter.
struct CellRecord {
    double cachedValue;
    uint16_t attributes;
    uint16_t codeLength;
    uint8_t stamp;
    uint8_t cachedKind;
    MatrixValue* cachedMatrix; // owned by the cell when cachedKind is 1
    ComplexNumber cachedComplex;
    uint64_t resultGeneration;
    uint8_t code[kCellRecordCodeCapacity];
};
// Zeroes the fields and the first kClearedCodeBytes bytes of the code, the
// bytes a read of a number constant sets and one more.
constexpr uint32_t kClearedCodeBytes = kNumberConstantLength + 1u;
void ClearCellRecord(CellRecord& record);
// True when the record's cached result was computed at the current
// generation (a number node read back always is).
bool IsCachedResultCurrent(const CellRecord& record);

// Module state, read program-wide.
extern int32_t LastUsedRow;
extern int32_t LastUsedColumn;
// The 8-bit generation: 1 to 249, then 1 again; never 0 or 250 to 255.
extern uint8_t ChangeCounter;
// The generation that cached results are compared with: advanced by every
// BumpChangeCounter and never wrapping.
extern uint64_t ChangeGeneration;
// The millisecond stamp (GetTickCount64) of the last change that can move
// cases to other rows.
extern uint64_t DataChangeTick;
extern bool ShowFormulaResults;
extern bool DataOutOfRange;
// Set by every cell setter that could not store its cell because memory
// ran out (the cell then keeps what it held); cleared only by the callers
// that test it.
extern bool CellsNotStored;
extern bool SuspendHeaderSync;
extern int32_t WorksheetGeneration;
// The store's defaults, copied from the settings at every reset.
extern int16_t StoreDefaultColumnWidth;
extern int8_t StoreDefaultDecimals;

// Lifecycle.
void InitWorksheetStoreModule();
bool InitWorksheetStore();
void FreeWorksheetStore();
void ClearWorksheet(bool full);
bool IsWorksheetStoreReady();

// Change tracking.
void BumpChangeCounter();
void StampDataChange();
bool IsNewerThanDataChange(uint64_t tick);

// Extent and occupancy.
void UpdateUsedExtent();
bool IsRowUsed(int32_t row);
bool IsColumnUsed(int32_t column);

// Row attributes.
bool GetRowAttributes(int32_t row, uint16_t& word);
void SetRowAttributes(int32_t row, uint16_t word);

// The characters that end a name in formula text: the compiler's
// terminator table, which InitWorksheetStore sets up from the ini option
// (the full-width brackets end a name unless they are accepted as name
// characters).
bool IsNameDelimiterChar(WCHAR c);

bool IsInSheet(int32_t column, int32_t row);

// Change sets, for the operations that change many cells and must change
// all of them or none (a paste, a fill): while one is open, every node
// the cell setters replace or free is kept aside with its position, and
// every attribute word they change in place, so that the operation can be
// taken back whole when a cell could not be stored. A change that cannot
// be kept fails as memory running out does. Sets nest: an inner set's
// changes stay for the outer one. Rows and columns must not move while a
// set is open (the changes are kept by position). Opening fails while the
// store is not made or sets are nested eight deep.
bool OpenCellChangeSet();
// Closes the newest set: the kept nodes are freed (an inner set leaves
// them to the outer one).
void KeepCellChanges();
// Closes the newest set with every cell it changed as it was when the set
// opened, and the used extent with them.
void TakeBackCellChanges();
bool IsCellChangeSetOpen();

// Replacing the whole sheet (an import) so that the document stays as it
// was until the new sheet holds everything: BeginSheetReplacement sets
// the document's cells, column properties, row words, extent and defaults
// aside and puts an empty sheet (with the defaults of the settings) in
// their place for the caller to fill; nil, with nothing changed, when
// memory runs out. While the replacement is under way the changes of the
// new sheet do not mark the document modified. AbandonSheetReplacement
// frees the new sheet and puts the document's back. CompleteSheetReplacement
// gives the document's sheet back for clearDocument to empty (with the
// document state that goes with it, as ClearWorksheet does), then puts the
// new sheet in its place and marks the document modified when the new
// sheet was changed. The record is freed and nulled by both.
struct WorksheetSetAside;
WorksheetSetAside* BeginSheetReplacement();
void AbandonSheetReplacement(WorksheetSetAside*& aside);
void CompleteSheetReplacement(WorksheetSetAside*& aside, void (*clearDocument)());
bool IsSheetReplacementUnderWay();
// What a change of the sheet's cells or column properties does to the
// document: marks it modified, or while a replacement is under way notes
// it for the completion.
void NoteSheetModified();

// The bytes the page tables, pages and slot blocks of the sheet hold.
uint64_t WorksheetSlotBytes();

// For tests: the n-th following allocation of the store's tables, pages,
// slot blocks and change sets fails (0 clears it). Answers how many
// allocations the fault it replaces still had to wait: 0 once that fault
// has struck (or when none was set).
uint32_t FailWorksheetTableAllocation(uint32_t nth);
