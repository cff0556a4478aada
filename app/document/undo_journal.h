// The undo journal of the worksheet: a stack of at most 128 steps, newest
// first, each an operation code, six integers that say where it acted and
// a copy of the state it overwrote. A step's copies go to a work file of
// its own (buffered, and unnamed from the moment it is made, so that no
// journal file outlives the journal or the process); a step of one edited
// cell keeps its one record in memory. Undo takes back the newest step and
// drops it; there is no redo.
//
// A step that could not save all it needs is never offered: recording
// fails, the whole journal is cleared and the operation goes on without
// undo.
#pragma once

#include "app/worksheet/document_hooks.h"

#include <cstdint>

// Operation codes (the sign of the single-cell code tells the pane).
constexpr int32_t kUndoCellFirstPane = -1;
constexpr int32_t kUndoCellSecondPane = 1;
constexpr int32_t kUndoDataTool = 2;
constexpr int32_t kUndoInsertRows = 3;
constexpr int32_t kUndoInsertColumns = 4;
constexpr int32_t kUndoDeleteRows = 5;
constexpr int32_t kUndoDeleteColumns = 6;
constexpr int32_t kUndoDeleteCells = 7;
constexpr int32_t kUndoCutCells = 8;
constexpr int32_t kUndoPaste = 9;
constexpr int32_t kUndoFillColumn = 10;
constexpr int32_t kUndoColumnWidth = 12;
constexpr int32_t kUndoMerge = 14;
constexpr int32_t kUndoMergeColumns = 15;
constexpr int32_t kUndoMergeRows = 16;
constexpr int32_t kUndoReplace = 17;
// kUndoSortRows (18) is the worksheet's.
constexpr int32_t kUndoFillSeries = 19;
constexpr int32_t kUndoExcludeRows = 20;
constexpr int32_t kUndoIncludeRows = 21;
constexpr int32_t kUndoExcludeCells = 22;
constexpr int32_t kUndoIncludeCells = 23;
constexpr int32_t kUndoFormatCells = 24;

constexpr uint32_t kUndoStepLimit = 128;

// Empty journal; the journal is cleared again when the program ends.
void InitUndoJournalModule();

// Code 0 clears the journal and answers true. Any other code opens a step
// and saves what the code needs; false when that failed, the journal then
// cleared. Ends by recomputing the command states.
bool RecordUndoStep(int32_t code, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f);
// Opens a step of a code whose undo puts cells back (the codes that save a
// block or the cells the operation adds) without copying any cell yet: the
// caller records each cell before it changes it, and only those
// (RecordCellForUndo, RecordNumberRunForUndo). False as RecordUndoStep, and
// for a code that is undone another way.
bool RecordUndoStepOfChangedCells(int32_t code, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e,
                                  int32_t f);
// Adds the cell's present state to the newest step. A negative column
// records nothing and answers true; no step, a step without its file, or a
// write that failed answers false (the caller then clears the journal).
bool RecordCellForUndo(int32_t column, int32_t row);
// The same for a state the caller read itself (attribute word and stored
// content of at most kCellRecordCodeCapacity bytes): the worksheet hands in
// the formulas it rewrites as it moves cells.
bool RecordFormulaForUndo(int32_t column, int32_t row, uint16_t attributes, const uint8_t* content,
                          uint16_t length);
// Number cells of one column in the consecutive rows firstRow..firstRow +
// count - 1, each with its value, decimals byte and attribute word as the
// store holds them, added to the newest step as one packed record (11
// bytes a cell, where a cell's own record takes 31). At most
// kUndoNumberRunLimit cells; false as RecordCellForUndo.
constexpr uint32_t kUndoNumberRunLimit = 4096;
bool RecordNumberRunForUndo(int32_t column, int32_t firstRow, uint32_t count, const double* values,
                            const uint8_t* decimals, const uint16_t* attributes);
// Every cell of the block, rows outer, columns inner, empty ones included;
// false at the first that cannot be recorded.
bool RecordCellRangeForUndo(int32_t column1, int32_t row1, int32_t column2, int32_t row2);
// Undoes the newest step and drops it; nothing on an empty journal.
void UndoLastStep();
// Drops the newest step without undoing it (its operation was taken back
// whole); nothing on an empty journal.
void DropNewestUndoStep();
// The newest step's code without its sign; false (code 0) when there is
// nothing to undo.
bool GetUndoOperation(int32_t& code);
void ClearUndoJournal();
uint32_t UndoStepCount();
// The bytes the newest step put in its file (0 without one): the
// temporary cost of a step.
uint64_t NewestUndoStepBytes();

// What the worksheet records through (its journal seam).
WorksheetUndoJournal UndoJournalForWorksheet();

// For tests: the n-th following journal file cannot be made (0: none).
void FailUndoJournalFile(uint32_t nth);
