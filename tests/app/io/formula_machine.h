// The formula machine as the program connects it at start-up, for the file
// tests whose cells must evaluate as the data window shows them: the
// worksheet fixture's constant-only evaluator formats numbers on its own,
// and its next set-up puts it back.
#pragma once

#include "app/formula/formula_compiler.h"
#include "app/formula/formula_machine.h"
#include "app/formula/formula_sheet.h"
#include "app/formula/machine_services.h"
#include "app/formula/text_functions.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/formula_cells.h"

namespace io_test {

inline void ConnectTheFormulaMachine()
{
    FormulaCompilerServices compiler = GetFormulaCompilerServices();
    AddWorksheetCompilerServices(compiler);
    SetFormulaCompilerServices(compiler);
    SetFormulaSheetServices(WorksheetSheetServices());
    ConnectFormulaMachine();
    SetFormulaMachineSheet(WorksheetMachineSheet());
    SetTextFunctionServices(WorksheetTextFunctionServices());
}

} // namespace io_test
