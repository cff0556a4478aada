/*
 * Defines the global page setup and restores its spreadsheet default.
 */
#include "app/worksheet/worksheet_page_setup.h"

PageSetup WorksheetPageSetup = DefaultPageSetup(kPageSetupSpreadsheet);

void ResetWorksheetPageSetup()
{
    WorksheetPageSetup = DefaultPageSetup(kPageSetupSpreadsheet);
}
