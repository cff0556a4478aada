/*
 * Runs the Options dialog on a private work copy of the settings. RunOptionsDialog fills the copy
 * from the live variables and opens the host, whose tree makes one page at a time. A page loads
 * its controls from the copy in WM_INITDIALOG and puts them back in WM_DESTROY, so switching pages
 * or closing the host is what collects the user's entries. After OK the copy is applied to the
 * live variables and the options file is saved; Cancel discards it, and a reset request leaves
 * both steps out. g_work and g_lastPage are shared by the host, the pages and the swatch drawing,
 * so g_work must be filled before a window is made.
 */
#include "app/shell/options_dialog.h"

#include "app/base/bounded_strings.h"
#include "app/base/date_time.h"
#include "app/base/dialog_layout.h"
#include "app/base/dialog_painting.h"
#include "app/base/dialog_runner.h"
#include "app/base/dialog_values.h"
#include "app/base/environment.h"
#include "app/base/file_layer.h"
#include "app/base/icon_buttons.h"
#include "app/base/input_alerts.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/settings_key.h"
#include "app/base/sheet_dimensions.h"
#include "app/base/string_compare.h"
#include "app/base/ui_strings.h"
#include "app/graphs/colour_schemes.h"
#include "app/shell/application_record.h"
#include "app/shell/colours.h"
#include "app/shell/context_help.h"
#include "app/shell/file_dialogs.h"
#include "app/shell/frame_window.h"
#include "app/shell/language.h"
#include "app/shell/mdi_client.h"
#include "app/shell/options_area.h"
#include "app/shell/options_file.h"
#include "app/shell/pending.h"
#include "app/shell/update_check.h"
#include "lang/worksheet_ids.h"
#include "lang/shell_ids.h"
#include "platform/common_controls.h"
#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "support/memory.h"
#include "support/shell_utils.h"

namespace {

// Rows of the folder list and of OptionsWorkCopy::folders; a row number from the list box is used
// directly as the index into the array.
constexpr uint32_t kFolderRows = 3;
// Stands for no focused swatch. FocusSwatch then has no previous frame to redraw.
constexpr int32_t kNoSwatch = -1;
// Taken when the minutes edit is left unreadable or below kMinRecoveryMinutes.
constexpr int32_t kDefaultRecoveryMinutes = 10;
constexpr int32_t kHostPositionSlot = 32;
constexpr int32_t kHoverHelpIcon = 25;
constexpr int32_t kHoverHelpKind = 2;
// The arrows of the days stop here; a larger number typed is kept.
constexpr int32_t kMostUpdateDays = 356;
// Pixels between the edge of a swatch control and its colour, leaving room for the frame that
// shows the focus.
constexpr int32_t kSwatchMargin = 3;
constexpr uint32_t kSheetColourCount = static_cast<uint32_t>(kCellColourCount);
// The grid list has one row more than the other colour lists: row 0 is the automatic colour, so
// row n stands for standard colour n - 1.
constexpr int32_t kGridColourItems = kStandardColourCount + 1;

// The settings while one Options command runs. The pages fill their
// controls from it and put their controls back into it when they are
// destroyed; only OK applies it.
struct OptionsWorkCopy
{
    // Set by InitOptionsHost before anything else, because filling the tree, selecting a page and
    // creating it all reach the host through this field.
    HWND hostWindow;
    // The page on show, or null while pages are being exchanged. It is still null while a new page
    // handles WM_INITDIALOG, since ShowOptionsPage stores the handle only after creation returns.
    HWND pageWindow;
    // Tree items by page index, not by their position in kPageRows.
    HTREEITEM pageItems[kOptionsPageSlots];
    COLORREF palette[kGraphPaletteColours];
    // Control id of the swatch drawn with the highlight frame. It outlives a change of page, so it
    // can name a control the present page does not have.
    int32_t focusedSwatch;
    int32_t recentFilesCount;
    // In the order number, text, excluded, formula, date. FillWorkCopy, ApplyWorkCopy and
    // kSheetColourLists all rely on the same order, so a change in one must be made in all three.
    int32_t spreadsheetColours[kSheetColourCount];
    COLORREF reportColours[kReportColours];
    // A standard colour number, or -1 for the automatic colour. The page shows it at row
    // gridColour + 1, so -1 is row 0 and 4 is row 5.
    int32_t gridColour;
    // The row of the export size list, stored as it is in Options.GraphExportSizeRule.
    int32_t graphExportSize;
    int32_t autoUpdateDays;
    // The row of the date order list: 0 for mm.dd.yyyy, 1 for dd.mm.yyyy, 2 for yyyy.mm.dd.
    int32_t dateOrder;
    WCHAR folders[kFolderRows][kPathField]; // data, graphs, results
    WCHAR backgroundPicture[kPathField];
    bool autoUpdate;
    bool cellValueList;
    bool showSplash;
    bool showEntryBar;
    bool openDataWindowOnLoad;
    bool smallPValueText;
    bool placeableMetafile;
    bool skipColumnNameList;
    bool nameCompletion;
    bool customRegional;
    // For this and the four symbols below, 0 means that none is stored. The regional page replaces
    // a 0 with the system's character when it opens.
    WCHAR decimalSymbol;
    WCHAR listSeparator;
    WCHAR dateSeparator;
    WCHAR timeSeparator;
    WCHAR groupingSymbol;
    int32_t interfaceLanguage;
    int32_t reportLanguage;
    // Set by the reset button of the general page. It makes OK skip the check of the symbols and
    // makes RunOptionsDialog neither apply nor save the copy.
    bool resetRequested;
    bool autoRecovery;
    int32_t autoRecoveryMinutes;
};

// The copy of the running command, null when none runs. Besides holding the data it is the guard
// against a second Options dialog, and the page procedures use it without testing it.
OptionsWorkCopy* g_work = nullptr;
// Index of the page shown last. It outlives the dialog, so the next command can reopen there, and
// it tells RegionalSymbolsAccepted which page pageWindow is.
int32_t g_lastPage = 0;

// Declared ahead because kPageRows needs the addresses of the page procedures before their
// definitions.
INT_PTR CALLBACK GeneralOptionsPageProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK WorksheetOptionsPageProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK ReportColoursPageProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK GraphColoursPageProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK FoldersOptionsPageProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK InputAssistancePageProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK WorksheetColoursPageProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK RegionalOptionsPageProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK UpdateOptionsPageProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK LanguageOptionsPageProc(HWND, UINT, WPARAM, LPARAM);

// The tree in the order it is built; parent -1 is the root.
struct OptionsPageRow
{
    // The page's fixed number: it selects the slot in pageItems, travels as the tree item's lParam
    // and is what g_lastPage remembers. It must stay below kOptionsPageSlots and be unique.
    int32_t index;
    uint32_t textId;
    // Index of the parent page, not its row number in the table.
    int32_t parent;
    int32_t templateId;
    int32_t helpId;
    DLGPROC procedure;
};
// A parent's row must stand before the rows of its children, because FillOptionsTree looks up the
// parent's tree item while it adds the child. The first row also serves as PageRow's answer for an
// index no row has.
constexpr OptionsPageRow kPageRows[] = {
    {kOptionsGeneralPage, IDS_OPTIONS_TREE_GENERAL, -1, IDD_OPTIONS_GENERAL, kOptionsGeneralHelpId,
     GeneralOptionsPageProc},
    {kOptionsLanguagesPage, IDS_OPTIONS_TREE_LANGUAGES, -1, IDD_OPTIONS_LANGUAGES, kOptionsLanguagesHelpId,
     LanguageOptionsPageProc},
    {kOptionsUpdatePage, IDS_OPTIONS_TREE_UPDATE, -1, IDD_OPTIONS_UPDATE, kOptionsUpdateHelpId,
     UpdateOptionsPageProc},
    {kOptionsRegionalPage, IDS_OPTIONS_TREE_REGIONAL, -1, IDD_OPTIONS_REGIONAL, kOptionsRegionalHelpId,
     RegionalOptionsPageProc},
    {kOptionsFoldersPage, IDS_OPTIONS_TREE_FOLDERS, -1, IDD_OPTIONS_FOLDERS, kOptionsFoldersHelpId,
     FoldersOptionsPageProc},
    {kOptionsWorksheetPage, IDS_OPTIONS_TREE_WORKSHEET, -1, IDD_OPTIONS_WORKSHEET, kOptionsWorksheetHelpId,
     WorksheetOptionsPageProc},
    {kOptionsWorksheetColoursPage, IDS_OPTIONS_TREE_WORKSHEET_COLOURS, kOptionsWorksheetPage,
     IDD_OPTIONS_WORKSHEET_COLOURS, kOptionsWorksheetColoursHelpId, WorksheetColoursPageProc},
    {kOptionsInputPage, IDS_OPTIONS_TREE_INPUT, -1, IDD_OPTIONS_INPUT, kOptionsInputHelpId,
     InputAssistancePageProc},
    {kOptionsReportColoursPage, IDS_OPTIONS_TREE_REPORT_COLOURS, -1, IDD_OPTIONS_REPORT_COLOURS,
     kOptionsReportColoursHelpId, ReportColoursPageProc},
    {kOptionsGraphColoursPage, IDS_OPTIONS_TREE_GRAPH_COLOURS, -1, IDD_OPTIONS_GRAPH_COLOURS,
     kOptionsGraphColoursHelpId, GraphColoursPageProc},
};

const OptionsPageRow& PageRow(int32_t index)
{
    for (const OptionsPageRow& row : kPageRows)
        if (row.index == index) return row;
    // An unlisted index gets the first row instead of a null, so callers can use the reference
    // untested. IsListedPage is there for callers that must tell the two cases apart.
    return kPageRows[0];
}

void Inset(RECT* box, int32_t dx, int32_t dy)
{
    // Positive amounts move the edges outwards and negative ones inwards. With dx and dy of -3, a
    // box of 0,0,24,24 becomes 3,3,21,21; the calls here all pass negative amounts to shrink a
    // box.
    box->left -= dx;
    box->right += dx;
    box->top -= dy;
    box->bottom += dy;
}

// The graph palette of the display profile in use.
GraphPalette& CurrentGraphPalette() { return GraphPalettes[ContrastMode == 1 ? 1 : 0]; }

bool IsListedPage(int32_t index)
{
    for (const OptionsPageRow& row : kPageRows)
        if (row.index == index) return true;
    return false;
}

// ---- shared page pieces ----

void SetCheck(HWND page, int32_t control, bool on)
{
    SendDlgItemMessageW(page, control, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool Checked(HWND page, int32_t control)
{
    // Only BST_CHECKED counts; an indeterminate box or a control the page does not have reads as
    // false.
    return SendDlgItemMessageW(page, control, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void SetSpinRange(HWND page, int32_t control, int32_t low, int32_t high)
{
    // UDM_SETRANGE expects the upper limit in the low word and the lower limit in the high word,
    // hence the reversed order. A range of 1 to 10 is passed as MAKELPARAM(10, 1). Both limits
    // must fit a signed 16-bit number.
    SendDlgItemMessageW(page, control, UDM_SETRANGE, 0, MAKELPARAM(high, low));
}

// A number that does not read leaves the field as it was.
void ReadNumber(HWND page, int32_t control, int32_t& field)
{
    int32_t value = 0;
    // The result goes through a local variable, so a failed read cannot touch the field. The
    // number is not checked against the spin range here; callers that need limits apply them
    // later.
    if (GetDialogItemInt(page, control, value)) field = value;
}

void ReadText(HWND page, int32_t control, WCHAR* field, uint32_t capacity)
{
    GetDlgItemTextW(page, control, field, static_cast<int>(capacity));
}

// frame: the host's page frame, which the page is made in. The pages
// answer WM_INITDIALOG with FALSE: the keyboard stays in the tree, so that
// the arrow keys walk on through the pages.
void BeginPage(HWND page, int32_t index, LPARAM frame)
{
    // The frame arrives as the creation parameter in lParam. ShowOptionsPage calls InitTabPage
    // again once the page belongs to the host.
    InitTabPage(page, reinterpret_cast<HWND>(frame), true);
    // Help keys, the context menu and the host's help button all use CurrentHelpId, so each page
    // sets it on opening. RunOptionsDialog restores the caller's value at the end.
    CurrentHelpId = PageRow(index).helpId;
}

// The messages every page answers alike; true when done.
bool RoutePageMessage(HWND page, UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result)
{
    // Preset for the cases that only report the message as handled; the static colour case
    // replaces it, and the default case sets it back to FALSE so that the page goes on with its
    // own switch.
    result = TRUE;
    switch (message) {
    case WM_HELP: HandleDialogHelp(reinterpret_cast<const HELPINFO*>(lParam), CurrentHelpId); return true;
    case WM_CONTEXTMENU: HandleDialogContextMenu(page, CurrentHelpId); return true;
    case WM_SIZE: HandleDialogResize(page); return true;
    case WM_SIZING:
        if (lParam) LayoutDialogControls(page, static_cast<int32_t>(wParam), *reinterpret_cast<RECT*>(lParam));
        return true;
    case WM_CTLCOLORSTATIC:
        // A dialog procedure returns the brush itself for the control colour messages, so the
        // handle goes out as the result in place of TRUE.
        result = reinterpret_cast<INT_PTR>(
            HandleDialogCtlColor(page, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam)));
        return true;
    default: result = FALSE; return false;
    }
}

// The system's current character of a locale item; fallback when the
// locale gives none.
WCHAR SystemCharacter(LCTYPE item, WCHAR fallback)
{
    WCHAR text[8] = {};
    // Only the first character is used, so a list separator of ", " comes back as a comma. A text
    // that does not fit the eight units makes GetLocaleInfoW return 0 and leads to the fallback as
    // well.
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, item, text, 8) <= 0 || text[0] == 0) return fallback;
    return text[0];
}

// ---- colour swatches (pages 2 and 3) ----

COLORREF* SwatchColour(int32_t control)
{
    // Palette swatches must have consecutive control ids: the id FIRST_SWATCH + 3 addresses
    // palette[3]. The returned pointer leads into the work copy, so writing through it changes the
    // setting that OK will apply.
    if (control >= IDC_OPTIONS_FIRST_SWATCH &&
        control < IDC_OPTIONS_FIRST_SWATCH + static_cast<int32_t>(kGraphPaletteColours))
        return &g_work->palette[control - IDC_OPTIONS_FIRST_SWATCH];
    // The order is that of reportColours, so the position of an id here is the index of its
    // colour.
    constexpr int32_t kReportSwatches[kReportColours] = {
        IDC_OPTIONS_TEXT_COLOUR, IDC_OPTIONS_RESULT_COLOUR, IDC_OPTIONS_WARNING_COLOUR,
        IDC_OPTIONS_HEADING_COLOUR, IDC_OPTIONS_RULE_COLOUR};
    for (uint32_t i = 0; i < kReportColours; ++i)
        if (kReportSwatches[i] == control) return &g_work->reportColours[i];
    // Null tells the callers that the control is no swatch, which is how commands and draw
    // requests of other controls are sorted out.
    return nullptr;
}

void RedrawSwatch(HWND page, int32_t control)
{
    HWND swatch = GetDlgItem(page, control);
    // The control is only marked for painting; Windows then asks the page through WM_DRAWITEM, and
    // DrawSwatchItem reads the colour afresh. A control that is not on this page is passed over.
    if (swatch) InvalidateRect(swatch, nullptr, TRUE);
}

void ChooseSwatchColour(HWND page, int32_t control)
{
    COLORREF* colour = SwatchColour(control);
    if (!colour) return;
    // The dialog works on a local value, so a cancelled choice leaves the work copy as it was.
    COLORREF chosen = *colour;
    if (!ChooseColour(page, chosen)) return;
    *colour = chosen;
    RedrawSwatch(page, control);
}

void FocusSwatch(HWND page, int32_t control)
{
    const int32_t previous = g_work->focusedSwatch;
    // Stored before either swatch is redrawn, because DrawColourSwatch compares it with the
    // control id to pick the frame. Both need painting: the old one loses its highlight and the
    // new one gains it.
    g_work->focusedSwatch = control;
    if (previous != kNoSwatch) RedrawSwatch(page, previous);
    RedrawSwatch(page, control);
}

// Clicks and focus of the swatches; true when the command was one.
bool SwatchCommand(HWND page, WPARAM wParam)
{
    const int32_t control = LOWORD(wParam);
    if (!SwatchColour(control)) return false;
    if (HIWORD(wParam) == BN_CLICKED) ChooseSwatchColour(page, control);
    if (HIWORD(wParam) == BN_SETFOCUS) FocusSwatch(page, control);
    // Any notification of a swatch counts as handled, including those that lead to no action here.
    return true;
}

bool DrawSwatchItem(HWND page, LPARAM lParam)
{
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (!item) return false;
    const COLORREF* colour = SwatchColour(static_cast<int32_t>(item->CtlID));
    if (!colour) return false;
    DrawColourSwatch(page, static_cast<int32_t>(item->CtlID), *colour);
    return true;
}

// ---- page 0, general ----

void BrowseBackgroundPicture(HWND page)
{
    WCHAR folder[kPathField] = {};
    WCHAR name[kPathField] = {};
    // The edit's present text is the starting name, so a path typed but not yet put back into the
    // work copy is respected.
    ReadText(page, IDC_OPTIONS_BACKGROUND_PICTURE, name, kPathField);
    uint32_t filter = 1;
    if (!RunFileDialog(page, kOpenPicture, WideSpan(folder), WideSpan(name), filter)) return;
    // Only the edit changes here. The work copy gets the picture when the page is destroyed, in
    // the same way as a typed path.
    SetDlgItemTextW(page, IDC_OPTIONS_BACKGROUND_PICTURE, name);
}

INT_PTR CALLBACK GeneralOptionsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = FALSE;
    if (RoutePageMessage(page, message, wParam, lParam, result)) return result;
    switch (message) {
    case WM_INITDIALOG:
        BeginPage(page, kOptionsGeneralPage, lParam);
        SetCheck(page, IDC_OPTIONS_SHOW_SPLASH, g_work->showSplash);
        SetSpinRange(page, IDC_OPTIONS_RECENT_FILES_SPIN, 0, kMaxRecentFilesShown);
        SetDialogItemInt(page, IDC_OPTIONS_RECENT_FILES, g_work->recentFilesCount);
        SetDlgItemTextW(page, IDC_OPTIONS_BACKGROUND_PICTURE, g_work->backgroundPicture);
        ShowWindow(page, SW_SHOW);
        return FALSE;
    // WM_DESTROY reaches the page before its child windows are destroyed, so the controls can
    // still be read. In WM_NCDESTROY they would be gone.
    case WM_DESTROY:
        g_work->showSplash = Checked(page, IDC_OPTIONS_SHOW_SPLASH);
        ReadNumber(page, IDC_OPTIONS_RECENT_FILES, g_work->recentFilesCount);
        ReadText(page, IDC_OPTIONS_BACKGROUND_PICTURE, g_work->backgroundPicture, kPathField);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_OPTIONS_BROWSE_PICTURE && HIWORD(wParam) == BN_CLICKED) {
            BrowseBackgroundPicture(page);
            return TRUE;
        }
        if (LOWORD(wParam) == IDC_OPTIONS_RESET_ALL && HIWORD(wParam) == BN_CLICKED) {
            g_work->resetRequested = true;
            // Posted, not sent: the host's OK destroys this page, and that must not happen while
            // the page is still inside its own command handler. The flag is set first so that
            // EndOptionsHost finds it.
            PostMessageW(g_work->hostWindow, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            return TRUE;
        }
        return FALSE;
    default: return FALSE;
    }
}

// ---- page 1, worksheet ----

INT_PTR CALLBACK WorksheetOptionsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = FALSE;
    if (RoutePageMessage(page, message, wParam, lParam, result)) return result;
    switch (message) {
    case WM_INITDIALOG:
        BeginPage(page, kOptionsWorksheetPage, lParam);
        // The sheet's dimensions are only displayed; WM_DESTROY does not read these two fields
        // back.
        SetDialogItemInt(page, IDC_OPTIONS_SHEET_COLUMNS, kSheetColumns);
        SetDialogItemInt(page, IDC_OPTIONS_SHEET_ROWS, kSheetRows);
        SetCheck(page, IDC_OPTIONS_OPEN_DATA_WINDOW, g_work->openDataWindowOnLoad);
        SetCheck(page, IDC_OPTIONS_CELL_VALUE_LIST, g_work->cellValueList);
        SetCheck(page, IDC_OPTIONS_SHOW_ENTRY_BAR, g_work->showEntryBar);
        ShowWindow(page, SW_SHOW);
        return FALSE;
    case WM_DESTROY:
        g_work->openDataWindowOnLoad = Checked(page, IDC_OPTIONS_OPEN_DATA_WINDOW);
        g_work->cellValueList = Checked(page, IDC_OPTIONS_CELL_VALUE_LIST);
        g_work->showEntryBar = Checked(page, IDC_OPTIONS_SHOW_ENTRY_BAR);
        return TRUE;
    default: return FALSE;
    }
}

// ---- page 8, worksheet colours ----

constexpr int32_t kSheetColourLists[kSheetColourCount] = {
    IDC_OPTIONS_NUMBER_COLOUR, IDC_OPTIONS_TEXT_CELL_COLOUR, IDC_OPTIONS_EXCLUDED_COLOUR,
    IDC_OPTIONS_FORMULA_COLOUR, IDC_OPTIONS_DATE_COLOUR};

void FillColourList(HWND page, int32_t control, int32_t items, int32_t selection)
{
    // What a row shows depends on its position alone: DrawColourListItem turns the item number
    // into a colour, so the list only needs the right number of rows.
    for (int32_t i = 0; i < items; ++i)
        SendDlgItemMessageW(page, control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u""));
    // A stored number outside the list selects row 0. As the page reads the selection back on
    // closing, visiting the page replaces such a number by the one for row 0.
    if (selection < 0 || selection >= items) selection = 0;
    SendDlgItemMessageW(page, control, CB_SETCURSEL, static_cast<WPARAM>(selection), 0);
}

int32_t ListSelection(HWND page, int32_t control)
{
    // CB_ERR, which is -1, comes back when nothing is selected. Callers store only results from 0
    // up and otherwise keep the old value.
    return static_cast<int32_t>(SendDlgItemMessageW(page, control, CB_GETCURSEL, 0, 0));
}

void DrawColourListItem(const DRAWITEMSTRUCT& item)
{
    // Windows passes -1 when the list has no item to draw, as in an empty combo box.
    if (item.itemID == static_cast<UINT>(-1)) return;
    RECT box = item.rcItem;
    FillRect(item.hDC, &box, GetSysColorBrush(COLOR_WINDOW));
    // Rows of the open list leave a one-pixel border of window colour between neighbouring
    // colours; the closed combo box's field uses its whole rectangle.
    if ((item.itemState & ODS_COMBOBOXEDIT) == 0) Inset(&box, -1, -1);
    const bool gridList = item.CtlID == IDC_OPTIONS_GRID_COLOUR;
    // Item numbers are colour numbers in all lists but the grid's, which is shifted by its
    // automatic row: item 0 gives -1 and takes the text branch, item 3 gives colour 2.
    const int32_t colourNumber = gridList ? static_cast<int32_t>(item.itemID) - 1 : static_cast<int32_t>(item.itemID);
    if (colourNumber < 0) {
        // The automatic grid colour is a word, not a swatch.
        WCHAR text[kNameCapacity] = {};
        LoadUiString(IDS_AUTOMATIC_COLOUR, WideSpan(text));
        SetBkMode(item.hDC, TRANSPARENT);
        // In the window's text colour: white on the list's white would
        // not be read.
        SetTextColor(item.hDC, GetSysColor(COLOR_WINDOWTEXT));
        DrawTextW(item.hDC, text, -1, &box, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    } else {
        HBRUSH fill = CreateSolidBrush(GetStandardColor(colourNumber));
        FillRect(item.hDC, &box, fill);
        // The brush is made for each item drawn and must be deleted each time, or the process
        // would lose a GDI handle per painting. The system and stock brushes used around it are
        // not deleted.
        DeleteObject(fill);
        FrameRect(item.hDC, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    // Drawn last, so that the colour does not cover it, and one pixel further in, so that the
    // black frame stays visible.
    if (item.itemState & (ODS_FOCUS | ODS_SELECTED)) {
        RECT focus = box;
        Inset(&focus, -1, -1);
        DrawFocusRect(item.hDC, &focus);
    }
}

INT_PTR CALLBACK WorksheetColoursPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = FALSE;
    if (RoutePageMessage(page, message, wParam, lParam, result)) return result;
    switch (message) {
    case WM_INITDIALOG:
        BeginPage(page, kOptionsWorksheetColoursPage, lParam);
        for (uint32_t i = 0; i < kSheetColourCount; ++i)
            FillColourList(page, kSheetColourLists[i], kStandardColourCount, g_work->spreadsheetColours[i]);
        FillColourList(page, IDC_OPTIONS_GRID_COLOUR, kGridColourItems, g_work->gridColour + 1);
        ShowWindow(page, SW_SHOW);
        return FALSE;
    case WM_DESTROY:
        for (uint32_t i = 0; i < kSheetColourCount; ++i) {
            const int32_t chosen = ListSelection(page, kSheetColourLists[i]);
            if (chosen >= 0) g_work->spreadsheetColours[i] = chosen;
        }
        // Undoes the shift by one made when the list was filled: row 0 is stored as -1, the
        // automatic colour.
        if (const int32_t chosen = ListSelection(page, IDC_OPTIONS_GRID_COLOUR); chosen >= 0)
            g_work->gridColour = chosen - 1;
        return TRUE;
    case WM_DRAWITEM:
        if (lParam) DrawColourListItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    default: return FALSE;
    }
}

// ---- page 2, report colours ----

INT_PTR CALLBACK ReportColoursPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = FALSE;
    if (RoutePageMessage(page, message, wParam, lParam, result)) return result;
    switch (message) {
    case WM_INITDIALOG:
        BeginPage(page, kOptionsReportColoursPage, lParam);
        SetCheck(page, IDC_OPTIONS_SMALL_P_VALUES, g_work->smallPValueText);
        ShowWindow(page, SW_SHOW);
        return FALSE;
    case WM_DESTROY: g_work->smallPValueText = Checked(page, IDC_OPTIONS_SMALL_P_VALUES); return TRUE;
    case WM_COMMAND: return SwatchCommand(page, wParam) ? TRUE : FALSE;
    case WM_DRAWITEM: return DrawSwatchItem(page, lParam) ? TRUE : FALSE;
    default: return FALSE;
    }
}

// ---- page 3, graph colours ----

INT_PTR CALLBACK GraphColoursPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = FALSE;
    if (RoutePageMessage(page, message, wParam, lParam, result)) return result;
    switch (message) {
    case WM_INITDIALOG: {
        BeginPage(page, kOptionsGraphColoursPage, lParam);
        // The position in this array is the number kept in graphExportSize, so reordering the
        // texts would change the meaning of settings already stored.
        constexpr uint32_t kSizeTexts[] = {IDS_EXPORT_SIZE_SCREEN, IDS_EXPORT_SIZE_WINDOW, IDS_EXPORT_SIZE_PAGE};
        for (uint32_t id : kSizeTexts) {
            WCHAR text[kNameCapacity] = {};
            LoadUiString(id, WideSpan(text));
            SendDlgItemMessageW(page, IDC_OPTIONS_EXPORT_SIZE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        }
        SendDlgItemMessageW(page, IDC_OPTIONS_EXPORT_SIZE, CB_SETCURSEL,
                            static_cast<WPARAM>(g_work->graphExportSize), 0);
        SetCheck(page, IDC_OPTIONS_PLACEABLE_METAFILE, g_work->placeableMetafile);
        ShowWindow(page, SW_SHOW);
        return FALSE;
    }
    case WM_DESTROY:
        if (const int32_t chosen = ListSelection(page, IDC_OPTIONS_EXPORT_SIZE); chosen >= 0)
            g_work->graphExportSize = chosen;
        g_work->placeableMetafile = Checked(page, IDC_OPTIONS_PLACEABLE_METAFILE);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_OPTIONS_DEFAULT_PALETTE && HIWORD(wParam) == BN_CLICKED) {
            // The defaults go into the work copy only, so Cancel still brings back the former
            // palette. Each swatch has to be redrawn because its colour changed without a click on
            // it.
            FillDefaultPalette(g_work->palette);
            for (uint32_t i = 0; i < kGraphPaletteColours; ++i)
                RedrawSwatch(page, IDC_OPTIONS_FIRST_SWATCH + static_cast<int32_t>(i));
            return TRUE;
        }
        return SwatchCommand(page, wParam) ? TRUE : FALSE;
    case WM_DRAWITEM: return DrawSwatchItem(page, lParam) ? TRUE : FALSE;
    default: return FALSE;
    }
}

// ---- page 4, folders and automatic recovery ----

void FillFolderList(HWND page, int32_t selected)
{
    HWND list = GetDlgItem(page, IDC_OPTIONS_FOLDER_LIST);
    // Emptied first because ChangeFolder calls this again to show a new path; without it the three
    // rows would be added a second time.
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    constexpr uint32_t kLabels[kFolderRows] = {IDS_OPTIONS_FOLDER_DATA, IDS_OPTIONS_FOLDER_GRAPHS,
                                               IDS_OPTIONS_FOLDER_RESULTS};
    for (uint32_t row = 0; row < kFolderRows; ++row) {
        WCHAR line[kNameCapacity + kPathField] = {};
        LoadUiString(kLabels[row], WideSpan(line));
        // The tab separates the label from the path, giving the list two columns in one string.
        AppendString(WideSpan(line), WideView(u"\t"));
        AppendString(WideSpan(line), WideView(g_work->folders[row]));
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
    }
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

void ChangeFolder(HWND page)
{
    const LRESULT row = SendDlgItemMessageW(page, IDC_OPTIONS_FOLDER_LIST, LB_GETCURSEL, 0, 0);
    // LB_GETCURSEL gives LB_ERR, a negative number, when no row is selected. The test keeps it,
    // and a row beyond the array, from being used as an index.
    if (row < 0 || row >= static_cast<LRESULT>(kFolderRows)) return;
    WCHAR path[kPathField] = {};
    CopyString(WideSpan(path, kPathCapacity), WideView(g_work->folders[row]));
    // The selection works on a local path, so the stored folder changes only when SelectFolder
    // answers 1.
    if (SelectFolder(page, path) != 1) return;
    CopyString(WideSpan(g_work->folders[row]), WideView(path, kPathCapacity));
    // The rows are rebuilt to show the new path, and the same row is selected again so that the
    // user can go on from there.
    FillFolderList(page, static_cast<int32_t>(row));
}

INT_PTR CALLBACK FoldersOptionsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = FALSE;
    if (RoutePageMessage(page, message, wParam, lParam, result)) return result;
    switch (message) {
    case WM_INITDIALOG:
        BeginPage(page, kOptionsFoldersPage, lParam);
        FillFolderList(page, 0);
        SetCheck(page, IDC_OPTIONS_AUTO_RECOVERY, g_work->autoRecovery);
        SetSpinRange(page, IDC_OPTIONS_RECOVERY_SPIN, kMinRecoveryMinutes, kMaxRecoveryMinutes);
        SetDialogItemInt(page, IDC_OPTIONS_RECOVERY_MINUTES, g_work->autoRecoveryMinutes);
        ShowWindow(page, SW_SHOW);
        return FALSE;
    case WM_DESTROY: {
        g_work->autoRecovery = Checked(page, IDC_OPTIONS_AUTO_RECOVERY);
        int32_t minutes = 0;
        // Unlike ReadNumber, an unreadable entry does not keep the former number: it becomes
        // kDefaultRecoveryMinutes, and so does one below the minimum.
        if (!GetDialogItemInt(page, IDC_OPTIONS_RECOVERY_MINUTES, minutes) || minutes < kMinRecoveryMinutes)
            minutes = kDefaultRecoveryMinutes;
        g_work->autoRecoveryMinutes = minutes;
        return TRUE;
    }
    case WM_COMMAND:
        if ((LOWORD(wParam) == IDC_OPTIONS_CHANGE_FOLDER && HIWORD(wParam) == BN_CLICKED) ||
            (LOWORD(wParam) == IDC_OPTIONS_FOLDER_LIST && HIWORD(wParam) == LBN_DBLCLK)) {
            ChangeFolder(page);
            return TRUE;
        }
        return FALSE;
    default: return FALSE;
    }
}

// ---- page 5, input assistance ----

INT_PTR CALLBACK InputAssistancePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = FALSE;
    if (RoutePageMessage(page, message, wParam, lParam, result)) return result;
    switch (message) {
    case WM_INITDIALOG:
        BeginPage(page, kOptionsInputPage, lParam);
        SetCheck(page, IDC_OPTIONS_SKIP_COLUMN_NAMES, g_work->skipColumnNameList);
        SetCheck(page, IDC_OPTIONS_NAME_COMPLETION, g_work->nameCompletion);
        ShowWindow(page, SW_SHOW);
        return FALSE;
    case WM_DESTROY:
        g_work->skipColumnNameList = Checked(page, IDC_OPTIONS_SKIP_COLUMN_NAMES);
        g_work->nameCompletion = Checked(page, IDC_OPTIONS_NAME_COMPLETION);
        return TRUE;
    default: return FALSE;
    }
}

// ---- page 9, regional settings ----

void EnableRegionalEdits(HWND page)
{
    // Decimal symbol, list separator and date order can be edited only with custom settings. The
    // click handler calls this for either radio button, since choosing one changes the other.
    const BOOL custom = Checked(page, IDC_OPTIONS_CUSTOM_REGIONAL) ? TRUE : FALSE;
    for (int32_t control : {IDC_OPTIONS_DECIMAL_SYMBOL, IDC_OPTIONS_LIST_SEPARATOR, IDC_OPTIONS_DATE_ORDER})
        EnableWindow(GetDlgItem(page, control), custom);
}

void ShowCharacter(HWND page, int32_t control, WCHAR character)
{
    const WCHAR text[2] = {character, 0};
    SetDlgItemTextW(page, control, text);
}

// The edit's one character; an emptied edit stands for the system's.
WCHAR ReadCharacter(HWND page, int32_t control, WCHAR system)
{
    WCHAR text[4] = {};
    GetDlgItemTextW(page, control, text, 4);
    // Only the first character counts. The system's character stands in for an empty edit, so the
    // result is not 0 as long as the caller passes a usable one.
    return text[0] != 0 ? text[0] : system;
}

INT_PTR CALLBACK RegionalOptionsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = FALSE;
    if (RoutePageMessage(page, message, wParam, lParam, result)) return result;
    OptionsWorkCopy& w = *g_work;
    switch (message) {
    case WM_INITDIALOG: {
        BeginPage(page, kOptionsRegionalPage, lParam);
        // A 0 would show as an empty edit. The thousands, date and time characters have no edit on
        // this page but are completed too, because ApplyWorkCopy stores all five together when
        // custom symbols are chosen.
        if (w.decimalSymbol == 0) w.decimalSymbol = SystemCharacter(LOCALE_SDECIMAL, u'.');
        if (w.listSeparator == 0) w.listSeparator = SystemCharacter(LOCALE_SLIST, u',');
        if (w.groupingSymbol == 0) w.groupingSymbol = SystemCharacter(LOCALE_STHOUSAND, u',');
        if (w.dateSeparator == 0) w.dateSeparator = SystemCharacter(LOCALE_SDATE, u'/');
        if (w.timeSeparator == 0) w.timeSeparator = SystemCharacter(LOCALE_STIME, u':');
        SetCheck(page, IDC_OPTIONS_CUSTOM_REGIONAL, w.customRegional);
        SetCheck(page, IDC_OPTIONS_SYSTEM_REGIONAL, !w.customRegional);
        SendDlgItemMessageW(page, IDC_OPTIONS_DECIMAL_SYMBOL, EM_LIMITTEXT, 1, 0);
        SendDlgItemMessageW(page, IDC_OPTIONS_LIST_SEPARATOR, EM_LIMITTEXT, 1, 0);
        ShowCharacter(page, IDC_OPTIONS_DECIMAL_SYMBOL, w.decimalSymbol);
        ShowCharacter(page, IDC_OPTIONS_LIST_SEPARATOR, w.listSeparator);
        // The row is the value kept in dateOrder, so these texts must stay in this order: row 1
        // means day first.
        for (const WCHAR* order : {u"mm.dd.yyyy", u"dd.mm.yyyy", u"yyyy.mm.dd"})
            SendDlgItemMessageW(page, IDC_OPTIONS_DATE_ORDER, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(order));
        SendDlgItemMessageW(page, IDC_OPTIONS_DATE_ORDER, CB_SETCURSEL, static_cast<WPARAM>(w.dateOrder), 0);
        EnableRegionalEdits(page);
        ShowWindow(page, SW_SHOW);
        return FALSE;
    }
    case WM_DESTROY:
        w.customRegional = Checked(page, IDC_OPTIONS_CUSTOM_REGIONAL);
        // With the system's settings chosen the edits are not read, and the work copy keeps the
        // symbols and date order it had.
        if (w.customRegional) {
            w.decimalSymbol = ReadCharacter(page, IDC_OPTIONS_DECIMAL_SYMBOL, SystemCharacter(LOCALE_SDECIMAL, u'.'));
            w.listSeparator = ReadCharacter(page, IDC_OPTIONS_LIST_SEPARATOR, SystemCharacter(LOCALE_SLIST, u','));
            if (const int32_t chosen = ListSelection(page, IDC_OPTIONS_DATE_ORDER); chosen >= 0) w.dateOrder = chosen;
        }
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_OPTIONS_CUSTOM_REGIONAL || LOWORD(wParam) == IDC_OPTIONS_SYSTEM_REGIONAL) {
            EnableRegionalEdits(page);
            return TRUE;
        }
        return FALSE;
    default: return FALSE;
    }
}

// A number symbol must not be mistaken for part of a number or end a
// field unseen: no digit, sign, exponent letter, blank or control
// character.
bool IsUsableSymbol(WCHAR c)
{
    if (c >= u'0' && c <= u'9') return false;
    // Signs and the exponent letter occur inside numbers: with E as decimal symbol, 1E5 could be
    // read in two ways.
    if (c == u'+' || c == u'-' || c == u'E' || c == u'e' || c == u' ') return false;
    // This also refuses 0, the mark of a symbol that was never stored. Characters from 0xA0 up
    // pass, among them the no-break space.
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) return false;
    return true;
}

// The symbols OK would store; 0 when they can be stored, else the edit
// of page 9 that holds the fault.
int32_t RegionalFault(WCHAR decimal, WCHAR list)
{
    if (!IsUsableSymbol(decimal)) return IDC_OPTIONS_DECIMAL_SYMBOL;
    // Equal symbols are charged to the list separator, because the decimal symbol has already
    // passed its own test. With a comma for both, "1,5" could be one number or two fields.
    if (!IsUsableSymbol(list) || list == decimal) return IDC_OPTIONS_LIST_SEPARATOR;
    return 0;
}

// ---- page 10, automatic update ----

void EnableUpdateDays(HWND page)
{
    // The spin button and both labels follow the check box together with the edit, so the whole
    // line looks disabled when updates are off.
    const BOOL on = Checked(page, IDC_OPTIONS_AUTO_UPDATE) ? TRUE : FALSE;
    for (int32_t control : {IDC_OPTIONS_UPDATE_DAYS, IDC_OPTIONS_UPDATE_DAYS_SPIN, IDC_OPTIONS_UPDATE_EVERY_LABEL,
                            IDC_OPTIONS_UPDATE_DAYS_LABEL})
        EnableWindow(GetDlgItem(page, control), on);
}

INT_PTR CALLBACK UpdateOptionsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = FALSE;
    if (RoutePageMessage(page, message, wParam, lParam, result)) return result;
    switch (message) {
    case WM_INITDIALOG:
        BeginPage(page, kOptionsUpdatePage, lParam);
        SetCheck(page, IDC_OPTIONS_AUTO_UPDATE, g_work->autoUpdate);
        SetSpinRange(page, IDC_OPTIONS_UPDATE_DAYS_SPIN, 1, kMostUpdateDays);
        SetDialogItemInt(page, IDC_OPTIONS_UPDATE_DAYS, g_work->autoUpdateDays);
        EnableUpdateDays(page);
        ShowWindow(page, SW_SHOW);
        return FALSE;
    // Only the number of days is read here; the check box was already put into the work copy by
    // its click handler.
    case WM_DESTROY: ReadNumber(page, IDC_OPTIONS_UPDATE_DAYS, g_work->autoUpdateDays); return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_OPTIONS_AUTO_UPDATE && HIWORD(wParam) == BN_CLICKED) {
            // Stored at the click, unlike the check boxes of the other pages, which are read when
            // the page is destroyed.
            g_work->autoUpdate = Checked(page, IDC_OPTIONS_AUTO_UPDATE);
            EnableUpdateDays(page);
            return TRUE;
        }
        if (LOWORD(wParam) == IDC_OPTIONS_CHECK_NOW && HIWORD(wParam) == BN_CLICKED) {
            HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
            RunAutomaticUpdateCheck(page, true);
            // SetCursor returns null when no cursor was shown before; the arrow is then set so
            // that the wait cursor does not stay.
            SetCursor(previous ? previous : LoadCursorW(nullptr, IDC_ARROW));
            return TRUE;
        }
        return FALSE;
    default: return FALSE;
    }
}

// ---- page 11, languages ----

void ReadLanguage(HWND page, int32_t control, int32_t& field)
{
    WCHAR name[kNameCapacity + 1] = {};
    // With nothing selected the text is empty, and the field keeps its language.
    if (GetDlgItemTextW(page, control, name, kNameCapacity + 1) <= 0) return;
    // The name, not the row number, leads back to the language, because the lists leave out
    // languages without a library. With only 1 and 3 present, language 3 stands in row 1.
    field = FindLanguageByName(WideView(name));
}

INT_PTR CALLBACK LanguageOptionsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = FALSE;
    if (RoutePageMessage(page, message, wParam, lParam, result)) return result;
    switch (message) {
    case WM_INITDIALOG: {
        BeginPage(page, kOptionsLanguagesPage, lParam);
        // Row number of the next name in both lists. It grows only for languages whose library
        // file exists, so it falls behind the language number i once one is skipped.
        int32_t added = 0;
        for (int32_t i = kEnglishLanguage; i <= kLastLanguage; ++i) {
            WCHAR path[kPathField] = {};
            GetLanguageLibraryPath(static_cast<uint32_t>(i), WideSpan(path));
            if (!DiskFileExists(WideView(path))) continue;
            WCHAR name[kNameCapacity] = {};
            LoadUiString(static_cast<uint32_t>(IDS_LANGUAGE_NAME_BASE + i), WideSpan(name));
            for (int32_t control : {IDC_OPTIONS_INTERFACE_LANGUAGE, IDC_OPTIONS_REPORT_LANGUAGE})
                SendDlgItemMessageW(page, control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
            if (i == g_work->interfaceLanguage)
                SendDlgItemMessageW(page, IDC_OPTIONS_INTERFACE_LANGUAGE, CB_SETCURSEL, static_cast<WPARAM>(added), 0);
            if (i == g_work->reportLanguage)
                SendDlgItemMessageW(page, IDC_OPTIONS_REPORT_LANGUAGE, CB_SETCURSEL, static_cast<WPARAM>(added), 0);
            ++added;
        }
        // A language that was never chosen, or whose library is absent, matched no row. The first
        // row is shown for it, and closing the page with OK then takes that row as the choice.
        for (int32_t control : {IDC_OPTIONS_INTERFACE_LANGUAGE, IDC_OPTIONS_REPORT_LANGUAGE})
            if (ListSelection(page, control) < 0) SendDlgItemMessageW(page, control, CB_SETCURSEL, 0, 0);
        ShowWindow(page, SW_SHOW);
        return FALSE;
    }
    case WM_DESTROY:
        ReadLanguage(page, IDC_OPTIONS_INTERFACE_LANGUAGE, g_work->interfaceLanguage);
        ReadLanguage(page, IDC_OPTIONS_REPORT_LANGUAGE, g_work->reportLanguage);
        return TRUE;
    default: return FALSE;
    }
}

// ---- the host ----

void ShowOptionsPage(int32_t index)
{
    if (!IsListedPage(index)) index = kOptionsGeneralPage;
    const OptionsPageRow& row = PageRow(index);
    // Set before the page is created, so from here on g_lastPage names the page pageWindow will
    // hold.
    g_lastPage = index;
    HWND page = CreateLanguageTabbedDialog(g_work->hostWindow, row.templateId, IDC_OPTIONS_PAGE_FRAME,
                                           row.procedure);
    g_work->pageWindow = page;
    // The page is made inside the frame and only then joins the host:
    // it is laid over the frame again in the host's coordinates.
    if (page) InitTabPage(page, GetDlgItem(g_work->hostWindow, IDC_OPTIONS_PAGE_FRAME), true);
}

void DestroyShownPage()
{
    if (!g_work->pageWindow) return;
    // The field is cleared before the window goes, so nothing called during the destruction finds
    // a dying page in it. DestroyWindow delivers WM_DESTROY before it returns; the work copy
    // therefore holds the page's values as soon as this function is done. A second call does
    // nothing.
    HWND page = g_work->pageWindow;
    g_work->pageWindow = nullptr;
    DestroyWindow(page);
}

HTREEITEM AddOptionsTreeItem(HTREEITEM parent, int32_t index, uint32_t textId)
{
    WCHAR text[kNameCapacity] = {};
    LoadUiString(textId, WideSpan(text));
    TVINSERTSTRUCTW insert = {};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    insert.item.pszText = text;
    // Comes back in TVN_SELCHANGED as itemNew.lParam, where the host takes it as the page to show.
    insert.item.lParam = index;
    auto item = reinterpret_cast<HTREEITEM>(SendDlgItemMessageW(g_work->hostWindow, IDC_OPTIONS_TREE,
                                                                TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    // Kept for SelectPage and for the children added later, which need their parent's handle.
    g_work->pageItems[index] = item;
    return item;
}

void FillOptionsTree()
{
    for (const OptionsPageRow& row : kPageRows) {
        // Read from a slot filled in an earlier round of this loop, which is why parents come
        // first in kPageRows.
        HTREEITEM parent = row.parent < 0 ? TVI_ROOT : g_work->pageItems[row.parent];
        AddOptionsTreeItem(parent, row.index, row.textId);
        if (row.parent >= 0)
            SendDlgItemMessageW(g_work->hostWindow, IDC_OPTIONS_TREE, TVM_EXPAND, TVE_EXPAND,
                                reinterpret_cast<LPARAM>(parent));
    }
}

void SelectPage(int32_t index)
{
    if (!IsListedPage(index)) index = kOptionsGeneralPage;
    // The tree reports the change to the host while this call is still running: the shown page is
    // destroyed and the new one created through OptionsHostProc. On return pageWindow is normally
    // the new page.
    SendDlgItemMessageW(g_work->hostWindow, IDC_OPTIONS_TREE, TVM_SELECTITEM, TVGN_CARET,
                        reinterpret_cast<LPARAM>(g_work->pageItems[index]));
    // Selecting the item that is selected already shows nothing new.
    if (!g_work->pageWindow) ShowOptionsPage(index);
}

void InitOptionsHost(HWND host)
{
    g_work->hostWindow = host;
    // Lets the Tab key move from the host's controls into the page, which is a child dialog with
    // controls of its own.
    SetWindowLongPtrW(host, GWL_EXSTYLE, GetWindowLongPtrW(host, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
    FillOptionsTree();
    SelectPage(g_lastPage);
    InitHoverButton(host, kHoverHelpIcon, IDC_DIALOG_HELP, kHoverHelpKind);
}

// OK refuses number symbols that could not be told from a number, with a
// balloon on the page that holds them.
bool RegionalSymbolsAccepted()
{
    OptionsWorkCopy& w = *g_work;
    WCHAR decimal = w.decimalSymbol;
    WCHAR list = w.listSeparator;
    bool custom = w.customRegional;
    // The page on show has not yet put its controls back, so its edits are read directly; the work
    // copy would still have the characters from before the user's typing.
    if (g_lastPage == kOptionsRegionalPage && w.pageWindow) {
        custom = Checked(w.pageWindow, IDC_OPTIONS_CUSTOM_REGIONAL);
        decimal = ReadCharacter(w.pageWindow, IDC_OPTIONS_DECIMAL_SYMBOL, SystemCharacter(LOCALE_SDECIMAL, u'.'));
        list = ReadCharacter(w.pageWindow, IDC_OPTIONS_LIST_SEPARATOR, SystemCharacter(LOCALE_SLIST, u','));
    }
    // With the system's symbols in use, the custom ones are not applied, so they are not tested
    // either.
    if (!custom) return true;
    const int32_t fault = RegionalFault(decimal, list);
    if (fault == 0) return true;
    // The fault can lie in stored symbols while another page is shown. Changing pages first saves
    // the present page's entries, then gives the balloon an edit to point at.
    if (g_lastPage != kOptionsRegionalPage) SelectPage(kOptionsRegionalPage);
    if (w.pageWindow) AlertDialogItem(w.pageWindow, fault, IDS_OPTIONS_SYMBOL_REFUSED, fault);
    return false;
}

void EndOptionsHost(HWND host, int32_t answer)
{
    // Checked while the page still exists, since a refusal leaves the dialog open with the page
    // intact. A reset skips the check because the symbols will not be applied.
    if (answer == IDOK && !g_work->resetRequested && !RegionalSymbolsAccepted()) return;
    // Must precede the end of the dialog: this is what writes the last page's entries into the
    // work copy. It happens for Cancel as well, where RunOptionsDialog throws the copy away.
    DestroyShownPage();
    EndDialog(host, answer == IDOK ? 1 : 0);
}

INT_PTR CALLBACK OptionsHostProc(HWND host, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = FALSE;
    if (RouteCommonDialogMessage(host, message, wParam, lParam, kHostPositionSlot, result)) return result;
    switch (message) {
    case WM_INITDIALOG: InitOptionsHost(host); return TRUE;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (!header || header->idFrom != IDC_OPTIONS_TREE) return FALSE;
        const auto* change = reinterpret_cast<const NMTREEVIEWW*>(lParam);
        // The tree announces a change before and after making it. The old page is destroyed at the
        // first notice, saving its entries, and the new one is created at the second, so two pages
        // do not exist side by side.
        if (header->code == TVN_SELCHANGINGW) DestroyShownPage();
        if (header->code == TVN_SELCHANGEDW) ShowOptionsPage(static_cast<int32_t>(change->itemNew.lParam));
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: EndOptionsHost(host, IDOK); return TRUE;
        case IDCANCEL: EndOptionsHost(host, IDCANCEL); return TRUE;
        case IDC_DIALOG_HELP: ShowHelpTopic(CurrentHelpId); return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}

// ---- the command ----

void FillWorkCopy(OptionsWorkCopy& w)
{
    // Clears every field, among them pageWindow and the tree items, which must not hold handles of
    // an earlier dialog.
    w = OptionsWorkCopy{};
    w.resetRequested = false;
    // The first palette swatch starts with the highlight frame although it has not received the
    // focus yet.
    w.focusedSwatch = IDC_OPTIONS_FIRST_SWATCH;
    const DisplayColourScheme& scheme = CurrentDisplayScheme();
    const GraphPalette& palette = CurrentGraphPalette();
    for (uint32_t i = 0; i < kGraphPaletteColours; ++i) w.palette[i] = palette[i];
    w.recentFilesCount = RecentFilesShown;
    w.spreadsheetColours[0] = scheme.NumberColour;
    w.spreadsheetColours[1] = scheme.TextColour;
    w.spreadsheetColours[2] = scheme.ExcludedColour;
    w.spreadsheetColours[3] = scheme.FormulaColour;
    w.spreadsheetColours[4] = scheme.DateColour;
    for (uint32_t i = 0; i < kReportColours; ++i) w.reportColours[i] = scheme.ReportColours[i];
    w.gridColour = scheme.GridColour;
    w.graphExportSize = static_cast<int32_t>(Options.GraphExportSizeRule);
    // The update settings and the splash screen are kept as named settings, read and written
    // through the setting functions; most others live in Options or module globals.
    w.autoUpdateDays = ReadSettingInt(WideView(u"AutoUpdateDays"), kDefaultUpdateDays);
    if (w.autoUpdateDays < 0) w.autoUpdateDays = 0;
    w.dateOrder = DateFormat.DateOrder;
    // The page edits the default folders. The folders in current use are not shown, and
    // ApplyFolder decides whether they move.
    CopyString(WideSpan(w.folders[0]), WideView(AppRecord.DefaultDataFolder));
    CopyString(WideSpan(w.folders[1]), WideView(AppRecord.DefaultGraphFolder));
    CopyString(WideSpan(w.folders[2]), WideView(AppRecord.DefaultResultsFolder));
    CopyString(WideSpan(w.backgroundPicture), WideView(AppRecord.BackgroundPicture));
    // The check itself runs when the value is absent, so the page must
    // show it on: read with the default of the check.
    w.autoUpdate = ReadSettingBool(WideView(u"AutoUpdate"), true);
    w.cellValueList = Options.CellValueListOn != 0;
    w.showSplash = ReadSettingBool(WideView(u"ShowSplashScreen"), true);
    w.showEntryBar = Options.ShowCellEntryBar != 0;
    w.openDataWindowOnLoad = Options.ShowDataWindowOnOpen != 0;
    w.smallPValueText = Options.ScientificSmallPValues != 0;
    w.placeableMetafile = Options.PlaceableMetafileHeader != 0;
    w.skipColumnNameList = Options.SkipColumnNameList != 0;
    w.nameCompletion = Options.NameCompletionOn != 0;
    // The options file keeps 1 for "follow the system".
    w.customRegional = UseSystemNumberSymbols == 0;
    w.decimalSymbol = CustomDecimalSymbol;
    w.listSeparator = CustomListSeparator;
    w.dateSeparator = Options.CustomDateSeparator;
    w.timeSeparator = Options.CustomTimeSeparator;
    w.groupingSymbol = CustomThousandsSeparator;
    w.interfaceLanguage = InterfaceLanguageCode;
    w.reportLanguage = ReportLanguage;
    w.autoRecovery = AutoRecoveryOn;
    w.autoRecoveryMinutes = AutoRecoveryMinutes;
}

void ApplyFolder(WCHAR* current, WCHAR* stored, const WCHAR* chosen)
{
    // The current folder follows only when the default was really changed, so pressing OK for some
    // other setting does not move a user who has browsed elsewhere. The comparison must come
    // before the copy into stored below, or the two would always be equal.
    if (!StringsEqualNoCase(WideView(chosen, kPathField), WideView(stored, kPathField)))
        CopyString(WideSpan(current, kPathField), WideView(chosen, kPathField));
    CopyString(WideSpan(stored, kPathField), WideView(chosen, kPathField));
}

// 0 (never chosen) and 1 are both English.
int32_t LanguageOf(int32_t index) { return index == 0 ? kEnglishLanguage : index; }

void ApplyWorkCopy(const OptionsWorkCopy& w)
{
    DisplayColourScheme& scheme = CurrentDisplayScheme();
    bool paletteChanged = false;
    GraphPalette& palette = CurrentGraphPalette();
    for (uint32_t i = 0; i < kGraphPaletteColours; ++i) {
        // Compared before the assignment below overwrites the old colour. One difference is enough
        // to notify the main window at the end.
        if (palette[i] != w.palette[i]) paletteChanged = true;
        palette[i] = w.palette[i];
    }
    ApplyFolder(AppRecord.DocumentFolder, AppRecord.DefaultDataFolder, w.folders[0]);
    ApplyFolder(AppRecord.CurrentGraphFolder, AppRecord.DefaultGraphFolder, w.folders[1]);
    ApplyFolder(AppRecord.CurrentResultsFolder, AppRecord.DefaultResultsFolder, w.folders[2]);
    WriteSettingBool(WideView(u"ShowSplashScreen"), w.showSplash);
    WriteSettingBool(WideView(u"AutoUpdate"), w.autoUpdate);
    WriteSettingInt(WideView(u"AutoUpdateDays"), w.autoUpdateDays);
    Options.SkipColumnNameList = w.skipColumnNameList ? 1 : 0;
    Options.NameCompletionOn = w.nameCompletion ? 1 : 0;
    int32_t recent = w.recentFilesCount;
    // The edit accepts numbers beyond the limits of its arrows, so the count is brought into 0 to
    // kMaxRecentFilesShown here: -2 becomes 0.
    if (recent < 0) recent = 0;
    if (recent > kMaxRecentFilesShown) recent = kMaxRecentFilesShown;
    RecentFilesShown = recent;
    for (uint32_t i = 0; i < kReportColours; ++i) scheme.ReportColours[i] = w.reportColours[i];
    scheme.NumberColour = static_cast<int16_t>(w.spreadsheetColours[0]);
    scheme.TextColour = static_cast<int16_t>(w.spreadsheetColours[1]);
    scheme.ExcludedColour = static_cast<int16_t>(w.spreadsheetColours[2]);
    scheme.FormulaColour = static_cast<int16_t>(w.spreadsheetColours[3]);
    scheme.DateColour = static_cast<int16_t>(w.spreadsheetColours[4]);
    AutoRecoveryOn = w.autoRecovery;
    AutoRecoveryMinutes = w.autoRecoveryMinutes;
    Options.CellValueListOn = w.cellValueList ? 1 : 0;
    Options.ShowCellEntryBar = w.showEntryBar ? 1 : 0;
    Options.ShowDataWindowOnOpen = w.openDataWindowOnLoad ? 1 : 0;
    Options.ScientificSmallPValues = w.smallPValueText ? 1 : 0;
    Options.PlaceableMetafileHeader = w.placeableMetafile ? 1 : 0;
    Options.GraphExportSizeRule = static_cast<uint32_t>(w.graphExportSize);
    // The window background is set again only for a different path, sparing that work on an OK
    // that left the picture alone.
    if (!StringsEqualNoCase(WideView(w.backgroundPicture), WideView(AppRecord.BackgroundPicture))) {
        CopyString(WideSpan(AppRecord.BackgroundPicture), WideView(w.backgroundPicture));
        SetMdiBackground(WideView(AppRecord.BackgroundPicture));
    }
    // The stored flag has the opposite sense of the check: custom symbols are stored as 0.
    UseSystemNumberSymbols = w.customRegional ? 0 : 1;
    // The page shows the system's characters where none are stored; they
    // become the custom ones only when the user chose custom symbols, so
    // that following the system stays following it. OK refused unusable
    // custom symbols; ones that came from elsewhere and cannot be used
    // keep the stored characters.
    if (w.customRegional && RegionalFault(w.decimalSymbol, w.listSeparator) == 0) {
        CustomThousandsSeparator = w.groupingSymbol;
        CustomDecimalSymbol = w.decimalSymbol;
        CustomListSeparator = w.listSeparator;
        Options.CustomDateSeparator = w.dateSeparator;
        Options.CustomTimeSeparator = w.timeSeparator;
    }
    UserDateOrder = static_cast<uint8_t>(w.dateOrder);
    // Both languages are passed even if only one changed, and with neither changed SetLanguages is
    // not called at all.
    if (LanguageOf(w.interfaceLanguage) != LanguageOf(InterfaceLanguageCode) ||
        LanguageOf(w.reportLanguage) != LanguageOf(ReportLanguage))
        SetLanguages(LanguageOf(w.interfaceLanguage), LanguageOf(w.reportLanguage));
    // Both calls stand after the symbols, separators and date order have been stored, so that the
    // formats are loaded with the new values in place.
    LoadDateFormatSettings();
    LoadNumberFormatSettings();
    scheme.GridColour = static_cast<int16_t>(w.gridColour);
    LoadProfileReportColours();
    LoadProfileCellColours();
    // Sent last, so that whatever the main window does in answer meets the new palette and
    // colours. A command run without a main window skips it.
    if (paletteChanged && MainWindow) SendMessageW(MainWindow, kForwardedMessage, 0, 0);
}

} // namespace

void InitOptionsDialogModule()
{
    g_lastPage = kOptionsGeneralPage;
    // Only the pointer is cleared, nothing is freed, so this belongs before the first Options
    // command and not during one.
    g_work = nullptr;
}

int32_t LastOptionsPageShown() { return g_lastPage; }

// Null outside the command and while one page is being replaced by the next, so callers have to
// test it.
HWND OptionsPageWindow() { return g_work ? g_work->pageWindow : nullptr; }

bool RunOptionsDialog(int32_t startPage, bool& resetRequested)
{
    // Set on entry, so the caller reads false after every early return too.
    resetRequested = false;
    if (g_work) return false; // one command at a time
    if (!Allocate(g_work, static_cast<int32_t>(sizeof(OptionsWorkCopy)))) {
        ShowOutOfMemoryError(MainWindow);
        return false;
    }
    // A negative start page means the page shown last. An index without a row is accepted here and
    // becomes the general page in SelectPage.
    if (startPage >= 0) g_lastPage = startPage;
    const int32_t helpId = CurrentHelpId;
    FillWorkCopy(*g_work);
    const int32_t answer = RunDialog(MainWindow, OptionsHostProc, IDD_OPTIONS, 1, 0);
    CurrentHelpId = helpId;
    // EndOptionsHost ends the dialog with 1 for OK and 0 for Cancel; any other answer, such as a
    // dialog that could not be made, is treated like Cancel.
    if (answer != 1) {
        Deallocate(g_work);
        return false;
    }
    // Taken out before the copy is freed, because the save below still depends on it. The reset
    // itself is left to the caller, who gets true together with this flag.
    resetRequested = g_work->resetRequested;
    if (!resetRequested) ApplyWorkCopy(*g_work);
    Deallocate(g_work);
    // Saved after the copy has been applied, since the file is written from the live variables and
    // not from the work copy.
    if (!resetRequested) SaveOptionsFile();
    return true;
}

// Paints straight into the control's client area in three layers: button face, frame, then the
// colour inside a margin. In a control of 24 by 24 pixels the margin of 3 leaves 18 by 18 for the
// colour. It works without a running Options command as well; g_work is then null and the frame is
// the ordinary one. The device context and the brush are given back before it returns.
void DrawColourSwatch(HWND page, int32_t controlId, COLORREF colour)
{
    HWND control = GetDlgItem(page, controlId);
    if (!control) return;
    RECT box{};
    GetClientRect(control, &box);
    HDC dc = GetDC(control);
    if (!dc) return;
    const bool focused = g_work && g_work->focusedSwatch == controlId;
    FillRect(dc, &box, GetSysColorBrush(COLOR_BTNFACE));
    FrameRect(dc, &box, GetSysColorBrush(focused ? COLOR_HIGHLIGHT : COLOR_WINDOWFRAME));
    RECT inner = box;
    Inset(&inner, -kSwatchMargin, -kSwatchMargin);
    HBRUSH fill = CreateSolidBrush(colour);
    FillRect(dc, &inner, fill);
    DeleteObject(fill);
    ReleaseDC(control, dc);
}
