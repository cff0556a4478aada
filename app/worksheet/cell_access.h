// Reading and writing single cells of the worksheet store: numbers, texts,
// formulas and prepared codes; cells back as records or texts; attributes
// and exclusion; the results the formula machine computes; column names in
// row 0; walks over the exported cells; and small services for the rest of
// the program (the label of a case, showing a case, reading a typed value).
//
// Setters given a position outside the sheet only set DataOutOfRange. A
// setter that answers a flag answers false only when memory ran out: the
// cell then keeps what it held and CellsNotStored is set.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/worksheet/worksheet_store.h"

// Writing.
// False when the code is longer than kCellCodeMax bytes or memory runs out;
// in both cases the cell keeps its old content.
bool PutCellRecord(int32_t column, int32_t row, const uint8_t* code, uint16_t codeLength);
bool SetCellNumber(int32_t column, int32_t row, double value, int32_t decimals);
// The text is cut to 263 characters in place, and a text read as a number
// loses its trailing zeros in place. A formula that does not fit a cell
// leaves the cell as it was and is no failure.
bool SetCellText(int32_t column, int32_t row, WideSpan text);
// SetCellText of a text below row 0, in a column not of text type, that the
// caller has read as the number value with TextToReal (1, text): the same
// cell, without reading the text a second time.
bool SetCellNumberText(int32_t column, int32_t row, WideSpan text, double value);
// SetCellText of the text FormatReal (2, value, kAutomaticDecimals)
// writes, leading blanks trimmed: the same cell, had without writing and reading the text where
// the number allows.
bool SetCellAutomaticNumber(int32_t column, int32_t row, double value);
// Numbers written down one column row after row (a fill, an import): each
// Put stores what the single setter named beside it stores, the slots
// looked up a block of rows at a time and the document marked modified
// once. False only when memory ran out (CellsNotStored is set and the
// cell keeps what it held). The column's slot blocks must not be freed
// while the writer holds one: Forget lets go of it (after anything that
// may have run a script, say).
struct CellSlotBlock;
class NumberCellWriter {
public:
    explicit NumberCellWriter(int32_t column);
    // SetCellNumber (column, row, value, decimals).
    bool PutNumber(int32_t row, double value, int32_t decimals);
    // SetCellAutomaticNumber (column, row, value).
    bool PutAutomaticNumber(int32_t row, double value);
    // The same, with AutomaticShownNumber (value) already had: shown and
    // its decimals, or decimals -1 where it gave false.
    bool PutShownAutomaticNumber(int32_t row, double value, double shown, int32_t decimals);
    // SetCellNumberText (column, row, text, value) of a text that shows
    // decimals decimals once its trailing zeros are gone, where
    // TakesTypedNumber (row): a row below row 0 in the sheet, a column not
    // of text type, the store made.
    bool TakesTypedNumber(int32_t row) const;
    bool PutTypedNumber(int32_t row, double value, uint8_t decimals);
    // PutTypedNumber (row, values[k], decimals[k]) for each row of a run of
    // count rows from firstRow, where TakesTypedNumber (firstRow) and every
    // row lies on the slot block of the first (at most kSlotBlockRows):
    // the nodes had and placed at once. How many rows were stored, from the
    // first: count unless memory ran out (CellsNotStored is then set, and
    // the rest keep what they held). The fill stores its shown numbers so,
    // each as PutShownAutomaticNumber stores it.
    uint32_t PutTypedNumbers(int32_t firstRow, uint32_t count, const double* values, const uint8_t* decimals);
    // PutCellRecord (column, row, code, length) of the text constant
    // BuildTextConstant (text) gives, where TakesText (row): a row below row 0 in the sheet, the store made.
    bool TakesText(int32_t row) const;
    bool PutText(int32_t row, WideView text);
    // PutText (row, text) for each row of a run of count rows from
    // firstRow, the text of row firstRow + k the ASCII bytes texts[k] of
    // lengths[k] (1 to kCellTextMax), where TakesText (firstRow) and every
    // row lies on the slot block of the first (at most kSlotBlockRows): the
    // nodes had and placed at once. How many rows were stored, from the
    // first, as PutTypedNumbers answers.
    uint32_t PutAsciiTexts(int32_t firstRow, uint32_t count, const char* const* texts, const uint32_t* lengths);
    void Forget() { block_ = nullptr; }

private:
    void MarkModified();
    // The row's slot (a CellNode**), nil where its block does not exist.
    uint8_t** SlotOf(int32_t row);
    uint16_t AttributesFor(int32_t row, const uint8_t* const* slot) const;
    bool Place(int32_t row, uint8_t** slot, uint8_t* node);
    bool Store(int32_t row, double value, uint8_t decimals);
    void RunAttributes(int32_t firstRow, uint32_t count, uint16_t* attributes);

    int32_t column_;
    bool textColumn_;
    bool modified_ = false;
    CellSlotBlock* block_ = nullptr;
    int32_t blockFirstRow_ = -1;
};
// PutCellRecord (column, row, code, codeLength) of every row of a run of
// count rows from firstRow, where TakesCellRecordRun says the store keeps
// the code as a node of its own in each (rows below row 0 in the sheet, all
// on one slot block, at most kSlotBlockRows; a code that is neither empty
// nor refused; the store made): the nodes had and placed at once and the
// document marked once. How many rows were stored, from the first: count
// unless memory ran out (CellsNotStored is then set, and the rest keep what
// they held).
bool TakesCellRecordRun(int32_t column, int32_t firstRow, uint32_t count, const uint8_t* code,
                        uint16_t codeLength);
uint32_t PutCellRecordRun(int32_t column, int32_t firstRow, uint32_t count, const uint8_t* code,
                          uint16_t codeLength);
// UTF-8; an invalid sequence becomes U+FFFD.
bool SetCellTextAnsi(int32_t column, int32_t row, AnsiView text);
bool StorePastedText(int32_t column, int32_t row, WideSpan text);
bool SetColumnName(int32_t column, WideView text);
bool ClearCell(int32_t column, int32_t row);
bool SetCellAttributes(int32_t column, int32_t row, uint16_t word);
// A cell below row 0 that holds a number takes the text (1..263 units) as
// its text constant, as SetCellText stores a text in a text column, and
// keeps its attributes. False, with the cell unchanged, for a cell that
// holds no number, row 0, another length, or when memory runs out.
bool ReplaceNumberWithText(int32_t column, int32_t row, WideView text);

// A run of a column's rows for a pass that gives its numbers texts (a
// column's type change): ReadCellRun reads every row of the run in one walk
// over the store's slots, the caller writes a text beside each number it
// changes, and ReplaceRunNumbersWithTexts stores them in one more walk over
// the same slots, each as ReplaceNumberWithText would, the nodes of a run
// had at once.
constexpr uint32_t kCellRunLimit = 256;
constexpr uint8_t kRunCellEmpty = 0;  // no cell in the row
constexpr uint8_t kRunCellNumber = 1; // a number, read as ReadCellNumber reads it
constexpr uint8_t kRunCellOther = 2;  // any other cell, one of attributes only too
struct CellRun {
    int32_t column;
    int32_t firstRow;
    uint32_t count;
    // Row firstRow + i is at i.
    uint8_t kinds[kCellRunLimit];
    double values[kCellRunLimit];
    uint8_t decimals[kCellRunLimit];
    uint16_t attributes[kCellRunLimit];
    // The caller's texts; an empty one leaves its row as it is.
    WCHAR texts[kCellRunLimit][kCellTextCapacity];
    // Set by ReplaceRunNumbersWithTexts: the row took its text.
    bool replaced[kCellRunLimit];
};
// Rows firstRow..firstRow + count - 1 of the column, every text emptied.
// False, with count 0, for a run of more than kCellRunLimit rows or one
// that is not wholly below row 0 in the sheet.
bool ReadCellRun(int32_t column, int32_t firstRow, uint32_t count, CellRun& run);
// Each row of the run with a text that still holds a number takes the text
// as its text constant and keeps its attributes; false where it did not
// (no number there any more, or memory ran out), the cell as it was. How
// many rows took their texts; the document is marked modified once when
// any did.
uint32_t ReplaceRunNumbersWithTexts(CellRun& run);

// A run of a column's rows as the text export reads them, in one walk over
// the store's slots: each number cell's value and attributes, and beside
// each text constant its cell, whose text ReadPlainRunText gives. The cells
// must not be written between the read and the last ReadPlainRunText of
// the run (results the evaluator stores in place aside).
constexpr uint8_t kRunCellText = 3; // a text constant; kRunCellOther holds the rest
struct CellValueRun {
    int32_t column;
    int32_t firstRow;
    uint32_t count;
    // Row firstRow + i is at i.
    uint8_t kinds[kCellRunLimit];
    double values[kCellRunLimit];
    uint16_t attributes[kCellRunLimit];
    const void* cells[kCellRunLimit];
};
// Rows firstRow..firstRow + count - 1 of the column; false, with count 0,
// as ReadCellRun.
bool ReadCellValueRun(int32_t column, int32_t firstRow, uint32_t count, CellValueRun& run);
// The text EvaluateCell gives the text constant of the run's row at i, into
// units (not terminated) with its length, where the cell is as a text
// constant stands after its evaluation (no exclusion of any kind, not the
// column's formula, no result stored): the evaluation would change
// nothing. False, nothing written, for any other cell.
bool ReadPlainRunText(const CellValueRun& run, uint32_t i, WCHAR (&units)[kCellTextCapacity], uint32_t& length);

// An operation that changes many cells and must change all of them or
// none (a paste, a fill): BeginCellOperation opens a change set (false,
// after the out-of-memory message, when it cannot); EndCellOperation keeps
// the changes, or, when a cell could not be stored, takes every change
// back, drops the undo step the operation opened (when it opened one) and
// shows the out-of-memory message, and answers false. CellsNotStored is
// cleared by both.
bool BeginCellOperation(HWND owner);
bool EndCellOperation(HWND owner, bool undoStepOpened);

// Reading.
bool ReadCellRecord(int32_t column, int32_t row, CellRecord& record, bool withColumnFormula);
// The number the cell holds and its decimals (kAutomaticDecimalsByte for
// automatic), without building its record; false for any other content.
bool ReadCellNumber(int32_t column, int32_t row, double& value, uint8_t& decimals);
// The same with the cell's attribute word as its record holds it.
bool ReadCellNumber(int32_t column, int32_t row, double& value, uint8_t& decimals, uint16_t& attributes);
void GetCellText(int32_t column, int32_t row, WideSpan text, uint16_t& attributes);
bool GetCellAttributes(int32_t column, int32_t row, uint16_t& word);
bool IsCellEmpty(int32_t column, int32_t row);
// True when the cell's cached result (or its number) is current.
bool IsCellResultCurrent(int32_t column, int32_t row);

// Exclusion.
bool IsRowExcluded(int32_t row);
bool IsCellExcluded(int32_t column, int32_t row);
void SetCellExcluded(int32_t column, int32_t row, bool excluded);
void SetRowExcluded(int32_t row, bool excluded);
void RecomputeRowExclusion();

// Results of formula cells, stored by the evaluator with the change
// counter it computed them at (0 for none, 253 for a failure).
void StoreCellResultNumber(int32_t column, int32_t row, uint8_t stamp, bool excluded, double value);
// The cell takes the matrix over (the reference is cleared) when it is a
// full node; otherwise the matrix stays with the caller.
void StoreCellResultMatrix(int32_t column, int32_t row, uint8_t stamp, bool excluded,
                           MatrixValue*& matrix);
void StoreCellResultComplex(int32_t column, int32_t row, uint8_t stamp, bool excluded,
                            ComplexNumber value);

// Column names.
// Blanks at both ends removed, every reserved character replaced by "_".
void MakeValidColumnName(WideSpan text);
bool IsColumnNameReservedChar(WCHAR c);
// column on entry: a column to skip (-1 for none).
bool FindColumnByName(WideView name, int32_t& column);
bool FindColumnByHeaderText(WideView name, int32_t& column);

// Walks over rows 0..LastUsedRow that pass the export selection (rows
// outer, columns inner); false as soon as the callback answers false.
using CellRecordVisitor = bool (*)(void* context, int32_t column, int32_t row,
                                   const CellRecord& record);
using CellPositionVisitor = bool (*)(void* context, int32_t column, int32_t row);
bool ForEachCellRecord(CellRecordVisitor visit, void* context);
bool ForEachSelectedCell(CellPositionVisitor visit, void* context);

// Services.
bool GetCaseLabel(int32_t row, WideSpan text);
void ShowCaseInDataWindow(int32_t row, WideView columnName);
// 0 nothing, 1 number, 2 letter, 3 date.
constexpr int32_t kEnteredNothing = 0;
constexpr int32_t kEnteredNumber = 1;
constexpr int32_t kEnteredLetter = 2;
constexpr int32_t kEnteredDate = 3;
int32_t ParseEnteredValue(int32_t column, int32_t row, WideSpan text, double& value);

// What the worksheet lends the expression compiler, for the program's
// wiring: its column types, column names and name cleaning written into the
// record (the script language's entries are left as they are), and the
// sheet the listing and the column statistics cache read. Each answers an
// empty sheet while the store is not made.
struct FormulaCompilerServices;
struct FormulaSheetServices;
void AddWorksheetCompilerServices(FormulaCompilerServices& services);
FormulaSheetServices WorksheetSheetServices();

// The codes of the two constant forms.
uint16_t BuildNumberConstant(double value, uint8_t decimals, uint8_t* code);
uint16_t BuildTextConstant(WideView text, uint8_t* code);
