/*
 * Runs the print dialog for the spreadsheet or for results and turns the user's choices into
 * values and a printer context. RunPrintDialog loads the caller's values into g_dialog and sets
 * PrintKind, InitPrintDialog shows them, and the dialog procedure keeps range and colour current
 * while the user works. On OK TakePrintChoices checks and stores everything, after which
 * RunPrintDialog copies it out and makes the context. The current printer is shared with the
 * printing module, so choosing another one here outlasts the dialog, even when it is cancelled.
 */
#include "app/shell/print_dialog.h"

#include "app/base/dialog_runner.h"
#include "app/base/dialog_values.h"
#include "app/base/icon_buttons.h"
#include "app/base/input_alerts.h"
#include "app/base/small_utilities.h"
#include "app/shell/context_help.h"
#include "app/shell/frame_window.h"
#include "app/shell/graph_print_dialog.h"
#include "app/shell/printing.h"
#include "lang/shell_ids.h"
#include "platform/common_controls.h"
#include "platform/controls.h"
#include "platform/user.h"

namespace {

constexpr int32_t kMarginBoxes[4] = {IDC_PRINT_MARGIN_LEFT, IDC_PRINT_MARGIN_RIGHT,
                                     IDC_PRINT_MARGIN_TOP, IDC_PRINT_MARGIN_BOTTOM};

// What the dialog procedure and RunPrintDialog share, since the procedure is not handed the
// caller's variables. It is reset at the start of each run.
struct PrintDialogState
{
    bool colour = false;
    // False greys the black-and-white box, and keeps a newly chosen colour printer from switching
    // colour on.
    bool colourAllowed = false;
    int32_t rangeKind = kPrintRangeAll;
    int32_t firstPage = 1;
    int32_t lastPage = 1;
    // A full copy of the caller's record, so fields the dialog does not show survive the round
    // trip.
    PageSetup setup{};
};
PrintDialogState g_dialog;

bool Checked(HWND dialog, int32_t id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

void EnableItem(HWND dialog, int32_t id, bool enable)
{
    EnableWindow(GetDlgItem(dialog, id), enable ? TRUE : FALSE);
}

// The kind of the last checked range button; the kind kept when none is.
int32_t CheckedRangeKind(HWND dialog, int32_t kept)
{
    int32_t kind = kept;
    // Relies on the range buttons having consecutive ids in the order of the kinds, from
    // IDC_PRINT_RANGE_BASE + 1 to IDC_PRINT_RANGE_BASE + 4.
    for (int32_t k = kPrintRangeAll; k <= kPrintRangePages; ++k)
        if (Checked(dialog, IDC_PRINT_RANGE_BASE + k)) kind = k;
    return kind;
}

void EnablePageBoxes(HWND dialog, bool enable)
{
    EnableItem(dialog, IDC_PRINT_FIRST_PAGE, enable);
    EnableItem(dialog, IDC_PRINT_LAST_PAGE, enable);
}

// Points into the record passed in, so the same lookup reads from g_dialog.setup and writes to the
// local copy in TakePrintChoices. Ids other than left, right and top fall to the bottom margin.
uint32_t* MarginField(PageSetup& setup, int32_t box)
{
    switch (box) {
    case IDC_PRINT_MARGIN_LEFT: return &setup.left;
    case IDC_PRINT_MARGIN_RIGHT: return &setup.right;
    case IDC_PRINT_MARGIN_TOP: return &setup.top;
    default: return &setup.bottom;
    }
}

void InitPrintDialog(HWND dialog)
{
    // Must come before ColourPrinter is read below, because reading the default printer also
    // measures whether it prints in colour.
    if (PrinterName[0] == 0) ReadDefaultPrinter();
    if (!g_dialog.colourAllowed) EnableItem(dialog, IDC_PRINT_BLACK_AND_WHITE, false);
    // The printer decides the colour the dialog starts with, whatever the
    // caller had.
    g_dialog.colour = ColourPrinter;
    ShowPrinterChoice(dialog, g_dialog.colour);
    CheckDlgButton(dialog, g_dialog.setup.option == 1 ? IDC_PRINT_PORTRAIT : IDC_PRINT_LANDSCAPE,
                   BST_CHECKED);
    for (int32_t i = 0; i < 4; ++i) {
        SendDlgItemMessageW(dialog, IDC_PRINT_MARGIN_SPIN_FIRST + i, UDM_SETRANGE, 0,
                            MAKELPARAM(kLargestOfferedMargin, 0));
        SetDialogItemInt(dialog, kMarginBoxes[i],
                         static_cast<int32_t>(*MarginField(g_dialog.setup, kMarginBoxes[i])));
    }
    // Range controls are touched for the spreadsheet only; results run from another template and
    // keep the default range.
    if (PrintKind == kDataPrintKind) {
        // A kind from elsewhere than the buttons would check some other
        // control: it shows as printing all.
        if (g_dialog.rangeKind < kPrintRangeAll || g_dialog.rangeKind > kPrintRangePages)
            g_dialog.rangeKind = kPrintRangeAll;
        // Selection can be picked only if the caller came in with it. The button then stays
        // enabled when the user moves to another range, so the choice can be taken back.
        EnableItem(dialog, IDC_PRINT_RANGE_SELECTION, g_dialog.rangeKind == kPrintRangeSelection);
        EnablePageBoxes(dialog, g_dialog.rangeKind == kPrintRangePages);
        CheckDlgButton(dialog, IDC_PRINT_RANGE_BASE + g_dialog.rangeKind, BST_CHECKED);
        // The page boxes get numbers only when a page range is the starting choice; otherwise they
        // keep what the template gives them.
        if (g_dialog.rangeKind == kPrintRangePages) {
            SetDialogItemInt(dialog, IDC_PRINT_FIRST_PAGE, g_dialog.firstPage);
            SetDialogItemInt(dialog, IDC_PRINT_LAST_PAGE, g_dialog.lastPage);
        }
    }
    InitHoverButton(dialog, kPrintHelpIcon, IDC_PRINT_HELP, kPushButtonKind);
    SetFocus(GetDlgItem(dialog, IDOK));
}

// Choosing a printer resets the colour choice: a printer without colour turns it off, a colour
// printer turns it on if the caller allows colour, and otherwise it stays as it was. If
// ChoosePrinter answers false, the colour and the shown printer are left alone.
void ChooseAnotherPrinter(HWND dialog)
{
    if (ChoosePrinter(dialog)) {
        if (!ColourPrinter)
            g_dialog.colour = false;
        else if (g_dialog.colourAllowed)
            g_dialog.colour = true;
        ShowPrinterChoice(dialog, g_dialog.colour);
    }
    SetWindowPos(dialog, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// The page range of the boxes; false (with the alert shown on the box to
// correct) when a page is no number of 1 or more. An empty last page
// prints the first page alone.
bool ReadPageRange(HWND dialog, int32_t& first, int32_t& last)
{
    // The first page has no fallback: an empty box is refused just as 0 is.
    if (!GetDialogItemInt(dialog, IDC_PRINT_FIRST_PAGE, first) || first < 1) {
        AlertDialogItem(dialog, IDC_PRINT_FIRST_PAGE, IDS_PRINT_FIRST_PAGE_INVALID,
                        IDC_PRINT_FIRST_PAGE);
        return false;
    }
    // With 4 in the first box and nothing in the last, the range becomes 4 to 4.
    if (!GetDialogItemInt(dialog, IDC_PRINT_LAST_PAGE, last)) {
        last = first;
        return true;
    }
    // A last page of 0 would make a range from page 0.
    if (last < 1) {
        AlertDialogItem(dialog, IDC_PRINT_LAST_PAGE, IDS_PRINT_FIRST_PAGE_INVALID,
                        IDC_PRINT_LAST_PAGE);
        return false;
    }
    // Pages typed in reverse are accepted: 7 and 3 become 3 to 7.
    OrderInts(first, last);
    return true;
}

// OK: takes the dialog's choices; false when the dialog stays open.
bool TakePrintChoices(HWND dialog)
{
    // Choices gather in locals and reach g_dialog only after the page range has passed, so a
    // refused OK leaves the stored margins, orientation and pages as they were.
    PageSetup setup = g_dialog.setup;
    for (const int32_t box : kMarginBoxes) {
        int32_t margin = 0;
        // The answer is not needed, as margin starts at 0. The arrows' limit does not apply to
        // typed values: 75 stays 75, while -3 ends as 0.
        GetDialogItemInt(dialog, box, margin);
        // Taken as typed; only a negative number, which a margin cannot be,
        // becomes 0.
        *MarginField(setup, box) = margin > 0 ? static_cast<uint32_t>(margin) : 0;
    }
    setup.option = Checked(dialog, IDC_PRINT_PORTRAIT) ? 1 : 0;
    int32_t rangeKind = g_dialog.rangeKind;
    int32_t first = g_dialog.firstPage;
    int32_t last = g_dialog.lastPage;
    if (PrintKind == kDataPrintKind) {
        rangeKind = CheckedRangeKind(dialog, rangeKind);
        // The page boxes are read for a page range only, so leftover text in them cannot block OK
        // for the other ranges.
        if (rangeKind == kPrintRangePages && !ReadPageRange(dialog, first, last)) return false;
    }
    g_dialog.colour = !Checked(dialog, IDC_PRINT_BLACK_AND_WHITE);
    g_dialog.setup = setup;
    g_dialog.rangeKind = rangeKind;
    g_dialog.firstPage = first;
    g_dialog.lastPage = last;
    return true;
}

} // namespace

INT_PTR CALLBACK PrintDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = FALSE;
    if (RouteCommonDialogMessage(dialog, message, wParam, lParam, kPrintDialogSlot, result))
        return result;
    switch (message) {
    // FALSE tells the system to leave the focus alone, because InitPrintDialog has already put it
    // on the OK button.
    case WM_INITDIALOG: InitPrintDialog(dialog); return FALSE;
    case WM_NOTIFY: return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_PRINT_HELP: ShowHelpTopic(CurrentHelpId); return TRUE;
        case IDC_PRINT_RANGE_ALL:
        case IDC_PRINT_RANGE_SELECTION:
        case IDC_PRINT_RANGE_CURRENT_PAGE:
        case IDC_PRINT_RANGE_PAGES:
            // Stored at each click, so the page boxes are enabled exactly while the page range is
            // chosen.
            g_dialog.rangeKind = CheckedRangeKind(dialog, g_dialog.rangeKind);
            EnablePageBoxes(dialog, g_dialog.rangeKind == kPrintRangePages);
            return TRUE;
        case IDC_PRINT_CHOOSE_PRINTER: ChooseAnotherPrinter(dialog); return TRUE;
        case IDOK:
            // A refused page range keeps the dialog open with the alert's box to correct.
            if (TakePrintChoices(dialog)) EndDialog(dialog, IDOK);
            return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}

bool RunPrintDialog(int32_t kind, bool colourAllowed, bool& colour, int32_t& rangeKind,
                    int32_t& firstPage, int32_t& lastPage, PageSetup& pageSetup, HDC& dc)
{
    // Has to be set before the dialog runs: both filling the controls and taking the choices
    // depend on it.
    PrintKind = kind;
    // Starts from the defaults, so a results run never inherits the range of an earlier
    // spreadsheet run.
    g_dialog = PrintDialogState{};
    g_dialog.colourAllowed = colourAllowed;
    g_dialog.colour = colour;
    g_dialog.setup = pageSetup;
    const bool data = kind == kDataPrintKind;
    if (data) {
        g_dialog.rangeKind = rangeKind;
        g_dialog.firstPage = firstPage;
        g_dialog.lastPage = lastPage;
    }
    CurrentHelpId = data ? kDataPrintHelpId : kResultsPrintHelpId;
    const int32_t ended =
        RunDialog(MainWindow, PrintDialogProc, data ? IDD_PRINT_DATA : IDD_PRINT_RESULTS, 1, 0);
    if (ended != IDOK) return false;
    if (data) {
        rangeKind = g_dialog.rangeKind;
        // For the other ranges the caller's page numbers stay untouched.
        if (rangeKind == kPrintRangePages) {
            firstPage = g_dialog.firstPage;
            lastPage = g_dialog.lastPage;
        }
    }
    colour = g_dialog.colour;
    pageSetup = g_dialog.setup;
    // Made from the record just taken over, so the context has the orientation chosen in the
    // dialog and not the one passed in.
    dc = CreateCurrentPrinterContext(pageSetup.option == 1, false);
    return true;
}
