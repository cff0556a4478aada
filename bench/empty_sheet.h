// An empty worksheet store lent to the formula language as the program's
// wiring lends it, with the number format the formulas are written in: for
// the benchmarks and the fuzz targets that work on a sheet.
#pragma once

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/formula/formula_compiler.h"
#include "app/formula/formula_sheet.h"
#include "app/formula/machine_services.h"
#include "app/formula/text_functions.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/formula_cells.h"
#include "app/worksheet/worksheet_store.h"

inline void StartEmptySheet()
{
    FreeWorksheetStore();
    InitWorksheetStoreModule();
    InitWorksheetStore();
    FormulaCompilerServices compiler = GetFormulaCompilerServices();
    AddWorksheetCompilerServices(compiler);
    SetFormulaCompilerServices(compiler);
    SetFormulaSheetServices(WorksheetSheetServices());
    SetFormulaMachineSheet(WorksheetMachineSheet());
    SetTextFunctionServices(WorksheetTextFunctionServices());
    InitLongOperationModule();
    NumberFormat.DecimalSymbol = u'.';
    NumberFormat.ThousandsSeparator = u',';
    NumberFormat.ListSeparator = u',';
}
