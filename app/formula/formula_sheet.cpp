#include "app/formula/formula_sheet.h"

#include "app/base/service_record.h"

namespace {

int32_t NumberColumns(int32_t) { return 0; }
void NoHeadings(int32_t, WideSpan heading) { heading.terminate(0); }

void CompleteSheet(FormulaSheetServices& sheet)
{
    if (!sheet.GetColumnType) sheet.GetColumnType = NumberColumns;
    if (!sheet.GetColumnHeading) sheet.GetColumnHeading = NoHeadings;
}

ServiceRecord<FormulaSheetServices> gSheet({NumberColumns, NoHeadings, nullptr}, CompleteSheet);

} // namespace

void SetFormulaSheetServices(const FormulaSheetServices& services) { gSheet.Set(services); }

const FormulaSheetServices& GetFormulaSheetServices() { return gSheet.Get(); }

bool IsFormulaSheetServicesFilled() { return gSheet.IsFilled(); }

bool HasChangeGeneration() { return gSheet.Get().GetChangeGeneration != nullptr; }
