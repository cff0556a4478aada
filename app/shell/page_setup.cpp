#include "app/shell/page_setup.h"

PageSetup ResultsPageSetup = DefaultPageSetup(kPageSetupResults);
PageSetup SpreadsheetPageSetup = DefaultPageSetup(kPageSetupSpreadsheet);
PageSetup ScriptsPageSetup = DefaultPageSetup(kPageSetupScripts);

PageSetup* ProgramPageSetup(uint8_t kind)
{
    switch (kind) {
    case kPageSetupNotes: return &NotesPageSetup;
    case kPageSetupResults: return &ResultsPageSetup;
    case kPageSetupSpreadsheet: return &SpreadsheetPageSetup;
    case kPageSetupScripts: return &ScriptsPageSetup;
    default: return nullptr;
    }
}

void InitPageSetupModule()
{
    for (uint8_t kind = kPageSetupNotes; kind <= kPageSetupScripts; ++kind) {
        *ProgramPageSetup(kind) = DefaultPageSetup(kind);
    }
}
