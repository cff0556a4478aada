// The script language over the worksheet store, connected as the program's
// wiring connects them: the formula machine reads the store's cells and
// texts, the compiler knows the worksheet's and the script's names, and
// the script's variables are the workspace's. For the script tests, the
// script fuzz target and the script benchmarks; the store itself is theirs
// to make.
#pragma once

#include "app/formula/formula_compiler.h"
#include "app/formula/formula_sheet.h"
#include "app/formula/machine_services.h"
#include "app/formula/text_functions.h"
#include "app/script/script_variables.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/formula_cells.h"

namespace script_test {

inline void ConnectScriptLanguage()
{
    ConnectFormulaMachine();
    SetFormulaMachineSheet(WorksheetMachineSheet());
    SetTextFunctionServices(WorksheetTextFunctionServices());
    SetFormulaSheetServices(WorksheetSheetServices());
    FormulaCompilerServices compiler = GetFormulaCompilerServices();
    AddWorksheetCompilerServices(compiler);
    AddScriptCompilerServices(compiler);
    SetFormulaCompilerServices(compiler);
    SetScriptVariableServices(WorkspaceVariableServices());
}

} // namespace script_test
