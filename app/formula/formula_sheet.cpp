/*
 * Holds the worksheet callbacks that the formula code reads, starting with plain defaults so that
 * a column's type and heading can be asked for before any worksheet is wired in.
 */
#include "app/formula/formula_sheet.h"

#include "app/base/service_record.h"

namespace {

int32_t NumberColumns(int32_t) { return 0; }
void NoHeadings(int32_t, WideSpan heading) { heading.terminate(0); }

// The change count stays null when none was given: HasChangeGeneration tests for that, and the
// statistics cache stores nothing without it.
void CompleteSheet(FormulaSheetServices& sheet)
{
    if (!sheet.GetColumnType) sheet.GetColumnType = NumberColumns;
    if (!sheet.GetColumnHeading) sheet.GetColumnHeading = NoHeadings;
}

constinit ServiceRecord<FormulaSheetServices> gSheetRecord({NumberColumns, NoHeadings, nullptr},
                                                           CompleteSheet);
constinit const FormulaSheetServices& gSheet = gSheetRecord.Get();

} // namespace

void SetFormulaSheetServices(const FormulaSheetServices& services) { gSheetRecord.Set(services); }

const FormulaSheetServices& GetFormulaSheetServices() { return gSheetRecord.Get(); }

bool IsFormulaSheetServicesFilled() { return gSheetRecord.IsFilled(); }

bool HasChangeGeneration() { return gSheet.GetChangeGeneration != nullptr; }
