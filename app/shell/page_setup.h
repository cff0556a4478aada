// The program-wide page setups of the four kinds of printed document:
// notes, results, spreadsheet and scripts. Each window that prints starts
// from its kind's record and its page-setup command edits it; the options
// file keeps all four. The notes' record is NotesPageSetup of the notes
// module, which new notes copy; the other three live here.
#pragma once

#include "app/base/page_setup.h"
#include "app/document/notes.h"

#include <cstdint>

extern PageSetup ResultsPageSetup;
extern PageSetup SpreadsheetPageSetup;
extern PageSetup ScriptsPageSetup;

// The record of the kind (kPageSetupNotes .. kPageSetupScripts), or null
// for any other kind.
PageSetup* ProgramPageSetup(uint8_t kind);
// Start-up: each record to DefaultPageSetup of its kind.
void InitPageSetupModule();
