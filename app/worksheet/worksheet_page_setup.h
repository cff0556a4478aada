// The worksheet's own page setup, kept with the document and used when the
// sheet is printed. A new worksheet starts from the spreadsheet default.
#pragma once

#include "app/base/page_setup.h"

extern PageSetup WorksheetPageSetup;
void ResetWorksheetPageSetup();
