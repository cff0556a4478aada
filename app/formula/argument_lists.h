// Arguments of the list functions: each item is either a rectangle of
// worksheet cells (two references joined by the range byte, optionally
// marked) or a value. The two list functions that read their items
// directly, AUC( and COUNTS(, live here too.
#pragma once

#include <cstdint>

#include "app/formula/formula_machine.h"

// Reads one list item. False when an expression item (mark 233) was
// evaluated onto the stack; true with isRange set for a range (corners
// ordered, nothing fetched); true with isRange clear when a plain item was
// evaluated onto the stack. A single reference is a value, not a range.
bool ReadRangeOrValueArgument(FormulaContext& context, int32_t& firstColumn, int32_t& firstRow,
                              int32_t& lastColumn, int32_t& lastRow, bool& isRange);
// The baseline option of AUC( and AUCT(: 0 none, 1 the first value, 2 the
// minimum; -1 after a failure (the run then fails). Reads the option and
// the separator after it.
int32_t ReadAucBaselineOption(FormulaContext& context);
// The number of cells of a range, in 64 bits (a whole sheet holds 2^34).
uint64_t RangeCellCount(int32_t firstColumn, int32_t firstRow, int32_t lastColumn, int32_t lastRow);

// A range walked row by row, each row left to right. visit answers false to
// stop the walk; the walk also stops, failing the run, when the user
// presses Esc. True when every cell was visited.
using RangeCellVisitor = bool (*)(void* state, int32_t column, int32_t row);
bool WalkRangeCells(FormulaContext& context, int32_t firstColumn, int32_t firstRow,
                    int32_t lastColumn, int32_t lastRow, RangeCellVisitor visit, void* state);

// AUC(option, x1, y1, x2, y2, ...): the trapezoid area under the points.
void ComputeAucArea(FormulaContext& context);
// COUNTS(items...): value items count 1 each, range cells when they hold a
// number, a matrix, a complex value or a non-empty text and are not
// excluded.
void CountNonEmptyCells(FormulaContext& context);

// Frees two work arrays of the list aggregates (either may be nil).
void FreeRealArrayPair(double** a, double** b);

void RegisterArgumentListFunctions();
