// The cells' entry points into the formula machine: a cell's value and
// display text with its cached result, the recalculation of one cell and of
// the whole sheet. They fill the worksheet's evaluator when
// ConnectFormulaMachine runs at start-up, and the machine's view of the
// sheet through the program's wiring.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

// The result kind; matrix and complex results in the machine's result
// slots. Whether the call is the outermost one is told by whether an
// evaluation runs, so the flag is advisory.
uint8_t EvaluateFormulaCell(bool display, bool outermost, int32_t column, int32_t row,
                            bool& excluded, bool& fromColumnFormula, double& value, WideSpan text);
// True when the result is a number and the cell is not excluded.
bool RecalculateFormulaCell(bool outermost, int32_t column, int32_t row, double& value);
// For tests: RecalculateFormulaCell reads the cells it can from their nodes
// (true, the default) or builds every cell's record (false).
void ReadRecalculatedCellsFromNodes(bool fromNodes);
// Every cell of the used block, in one of two orders that alternate from
// call to call: column by column downward, then row by row from the last
// used row upward.
void RecalculateSpreadsheet();
// The order the next RecalculateSpreadsheet takes: 1 columns downward,
// 0 rows upward.
int32_t NextRecalculationOrder();
void ResetRecalculationOrder();

// Replaces the constant-only evaluator by the formula machine.
void ConnectFormulaMachine();

// What the worksheet lends the formula machine, for the program's wiring:
// the cells of the sheet and the decimals its columns show.
struct FormulaMachineSheet;
struct TextFunctionServices;
FormulaMachineSheet WorksheetMachineSheet();
TextFunctionServices WorksheetTextFunctionServices();
