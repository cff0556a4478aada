/*
 * Keeps the program's page setup records and lets the user edit one of them in a modal dialog.
 * RunPageSetupDialog copies the caller's record into g_working, the dialog procedure fills the
 * controls from that copy and on OK reads them back into it, and only then do the edited fields
 * reach the caller. The working copy is a single module variable, so one such dialog can run at a
 * time. The records themselves are found by kind through ProgramPageSetup, which the start-up
 * reset also uses.
 */
#include "app/shell/page_setup.h"

#include "app/base/dialog_runner.h"
#include "app/base/dialog_values.h"
#include "app/base/icon_buttons.h"
#include "app/shell/context_help.h"
#include "app/shell/frame_window.h"
#include "app/shell/graph_print_dialog.h"
#include "lang/shell_ids.h"
#include "platform/common_controls.h"
#include "platform/controls.h"
#include "platform/user.h"

PageSetup ResultsPageSetup = DefaultPageSetup(kPageSetupResults);
PageSetup SpreadsheetPageSetup = DefaultPageSetup(kPageSetupSpreadsheet);
PageSetup ScriptsPageSetup = DefaultPageSetup(kPageSetupScripts);

namespace {

// The up-down arrows offer these margins; a typed one is kept as it is.
constexpr int32_t kLargestArrowMargin = 50;

// The dialog's working copy; the caller's record changes only on OK.
PageSetup g_working{};

constexpr int32_t kMarginBoxes[4] = {IDC_PAGE_SETUP_LEFT, IDC_PAGE_SETUP_RIGHT, IDC_PAGE_SETUP_TOP,
                                     IDC_PAGE_SETUP_BOTTOM};

// Hands out a reference into setup, so one lookup serves both for showing a margin and for storing
// it. An id other than left, right or top lands on the bottom margin; callers here pass only ids
// from kMarginBoxes.
uint32_t& MarginOf(PageSetup& setup, int32_t box)
{
    switch (box) {
    case IDC_PAGE_SETUP_LEFT: return setup.left;
    case IDC_PAGE_SETUP_RIGHT: return setup.right;
    case IDC_PAGE_SETUP_TOP: return setup.top;
    default: return setup.bottom;
    }
}

const WCHAR* TitleOfKind(uint8_t kind)
{
    switch (kind) {
    case kPageSetupNotes: return u"Notes - page setup";
    case kPageSetupResults: return u"Results - page setup";
    case kPageSetupSpreadsheet: return u"Spreadsheet - page setup";
    case kPageSetupScripts: return u"Scripts - page setup";
    default: return nullptr;
    }
}

void InitPageSetupDialog(HWND dialog)
{
    if (const WCHAR* title = TitleOfKind(g_working.ownerKind)) SetWindowTextW(dialog, title);
    // Only option 1 counts as portrait. Any other value shows as landscape and becomes 0 on OK.
    CheckRadioButton(dialog, IDC_PAGE_SETUP_PORTRAIT, IDC_PAGE_SETUP_LANDSCAPE,
                     g_working.option == 1 ? IDC_PAGE_SETUP_PORTRAIT : IDC_PAGE_SETUP_LANDSCAPE);
    for (int32_t i = 0; i < 4; ++i) {
        // UDM_SETRANGE takes the maximum in the low word and the minimum in the high word, so this
        // is 0 to 50.
        SendDlgItemMessageW(dialog, IDC_PAGE_SETUP_SPIN_FIRST + i, UDM_SETRANGE, 0,
                            MAKELPARAM(kLargestArrowMargin, 0));
        SetDialogItemInt(dialog, kMarginBoxes[i], static_cast<int32_t>(MarginOf(g_working, kMarginBoxes[i])));
    }
    InitHoverButton(dialog, kPrintHelpIcon, IDC_PAGE_SETUP_HELP, kPushButtonKind);
}

void TakePageSetup(HWND dialog)
{
    g_working.option = IsDlgButtonChecked(dialog, IDC_PAGE_SETUP_PORTRAIT) == BST_CHECKED ? 1 : 0;
    for (const int32_t box : kMarginBoxes) {
        // As typed; an empty box, or one without a number, is 0. Printing
        // copes with any margin.
        int32_t margin = 0;
        if (!GetDialogItemInt(dialog, box, margin)) margin = 0;
        MarginOf(g_working, box) = static_cast<uint32_t>(margin);
    }
}

} // namespace

// The pointer leads to the live record, not a copy: a write through it changes the program-wide
// setup at once.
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
    // The result is dereferenced unchecked, so each value from notes to scripts needs its own case
    // in ProgramPageSetup; one without a case would write through null.
    for (uint8_t kind = kPageSetupNotes; kind <= kPageSetupScripts; ++kind) {
        *ProgramPageSetup(kind) = DefaultPageSetup(kind);
    }
}

INT_PTR CALLBACK PageSetupDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = FALSE;
    // The shared handling goes first, and a message it claims never reaches the switch below.
    if (RouteCommonDialogMessage(dialog, message, wParam, lParam, kPageSetupDialogSlot, result)) return result;
    switch (message) {
    case WM_INITDIALOG: InitPageSetupDialog(dialog); return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            TakePageSetup(dialog);
            // RunPageSetupDialog takes this 1 as OK; any other ending leaves the caller's record
            // alone.
            EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        case IDC_PAGE_SETUP_HELP:
            ShowHelpTopic(CurrentHelpId);
            SetWindowPos(dialog, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}

bool RunPageSetupDialog(PageSetup& setup)
{
    CurrentHelpId = kPageSetupHelpId;
    g_working = setup;
    if (RunDialog(MainWindow, PageSetupDialogProc, IDD_PAGE_SETUP, 0, 0) != 1) return false;
    // The kind stays the caller's.
    setup.left = g_working.left;
    setup.top = g_working.top;
    setup.right = g_working.right;
    setup.bottom = g_working.bottom;
    setup.option = g_working.option;
    return true;
}
