// The Options command: a host dialog with a tree of page names on one side
// and one page at a time on the other. Every page edits a work copy of the
// settings, filled when the command starts and copied back from a page's
// controls whenever that page is destroyed (a page switch, OK, Cancel);
// nothing of the options changes before OK. OK applies the copy, applies
// at once what must take effect at once and saves the options file; Cancel
// drops the copy. User-interface thread only; one command at a time (the
// dialog is modal).
//
// Pages by index (6 and 7 are not used; any other index shows page 0):
// 0 general, 1 worksheet, 2 report colours, 3 graph colours, 4 folders and
// automatic recovery, 5 input assistance, 8 worksheet colours, 9 regional
// settings, 10 automatic update, 11 languages.
#pragma once

#include <cstdint>

#include "platform/types.h"

constexpr int32_t kOptionsGeneralPage = 0;
constexpr int32_t kOptionsWorksheetPage = 1;
constexpr int32_t kOptionsReportColoursPage = 2;
constexpr int32_t kOptionsGraphColoursPage = 3;
constexpr int32_t kOptionsFoldersPage = 4;
constexpr int32_t kOptionsInputPage = 5;
constexpr int32_t kOptionsWorksheetColoursPage = 8;
constexpr int32_t kOptionsRegionalPage = 9;
constexpr int32_t kOptionsUpdatePage = 10;
constexpr int32_t kOptionsLanguagesPage = 11;
constexpr int32_t kOptionsPageSlots = 12;

// The help ids of the host's pages.
constexpr int32_t kOptionsGeneralHelpId = 701;
constexpr int32_t kOptionsWorksheetHelpId = 702;
constexpr int32_t kOptionsWorksheetColoursHelpId = 703;
constexpr int32_t kOptionsReportColoursHelpId = 704;
constexpr int32_t kOptionsGraphColoursHelpId = 705;
constexpr int32_t kOptionsFoldersHelpId = 706;
constexpr int32_t kOptionsRegionalHelpId = 753;
constexpr int32_t kOptionsUpdateHelpId = 754;
constexpr int32_t kOptionsInputHelpId = 755;
constexpr int32_t kOptionsLanguagesHelpId = 821;

// The module initialiser: the first Options command shows page 0.
void InitOptionsDialogModule();

// The Options command. startPage >= 0 makes that page the one shown first;
// -1 shows the page shown last. True when the dialog ended with OK, also
// when the reset button of page 0 ended it: then resetRequested is set and
// nothing was applied (the frame asks and resets). False on Cancel and
// when there was no memory for the work copy (after the out-of-memory
// message; nothing opens).
bool RunOptionsDialog(int32_t startPage, bool& resetRequested);

// The page shown last (0 until a page was shown), and the window of the
// page shown now (null while no Options command runs).
int32_t LastOptionsPageShown();
HWND OptionsPageWindow();

// An owner-drawn colour swatch of pages 2 and 3: a frame in the control's
// area (the highlight colour while the swatch has the keyboard focus),
// and inside it, leaving a margin, a rectangle filled with the colour.
void DrawColourSwatch(HWND page, int32_t controlId, COLORREF colour);
