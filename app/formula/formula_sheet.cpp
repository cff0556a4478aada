#include "app/formula/formula_sheet.h"

namespace {

int32_t NumberColumns(int32_t) { return 0; }
void NoHeadings(int32_t, WideSpan heading) { heading.terminate(0); }

FormulaSheetServices gSheet = {NumberColumns, NoHeadings, nullptr};

} // namespace

void SetFormulaSheetServices(const FormulaSheetServices& services)
{
    gSheet.GetColumnType = services.GetColumnType ? services.GetColumnType : NumberColumns;
    gSheet.GetColumnHeading = services.GetColumnHeading ? services.GetColumnHeading : NoHeadings;
    gSheet.GetChangeGeneration = services.GetChangeGeneration;
}

const FormulaSheetServices& GetFormulaSheetServices() { return gSheet; }

bool HasChangeGeneration() { return gSheet.GetChangeGeneration != nullptr; }
