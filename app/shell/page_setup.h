// The program-wide page setups of the four kinds of printed document:
// notes, results, spreadsheet and scripts. Each window that prints starts
// from its kind's record and its page-setup command edits it; the options
// file keeps all four. The notes' record is NotesPageSetup of the notes
// module, which new notes copy; the other three live here.
#pragma once

#include "app/base/page_setup.h"
#include "app/document/notes.h"
#include "platform/types.h"

#include <cstdint>

extern PageSetup ResultsPageSetup;
extern PageSetup SpreadsheetPageSetup;
extern PageSetup ScriptsPageSetup;

// The help topic and the remembered-position slot of the dialog.
constexpr int32_t kPageSetupHelpId = 55;
constexpr int32_t kPageSetupDialogSlot = 27;

// The record of the kind (kPageSetupNotes .. kPageSetupScripts), or null
// for any other kind.
PageSetup* ProgramPageSetup(uint8_t kind);
// Start-up: each record to DefaultPageSetup of its kind.
void InitPageSetupModule();

// The page setup dialog over the main window on a copy of setup, titled by
// its kind ("Spreadsheet - page setup"; another kind keeps the template's
// title). On OK the margins, as typed (an empty box is 0), and the
// orientation go back into setup and the answer is true; on Cancel setup
// is as it was.
bool RunPageSetupDialog(PageSetup& setup);
INT_PTR CALLBACK PageSetupDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
