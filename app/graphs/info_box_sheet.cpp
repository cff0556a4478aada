/*
 * Runs the info box property sheet as a dialog over a private copy of the graph record. The
 * opening function fills a state block, publishes it through one pointer and runs the dialog; the
 * sheet procedure builds the tabs and has one page at a time created, and the page procedures read
 * and write the copy through that pointer. Most edits reach the copy on the control's change
 * notification, but the border width is read when its page is destroyed. The copy goes back over
 * the record only after the dialog has ended with OK, so that last write is included.
 */
#include "app/graphs/info_box_sheet.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "app/base/dialog_runner.h"
#include "app/base/enhanced_edit.h"
#include "app/base/icon_buttons.h"
#include "app/base/messages.h"
#include "app/document/document_windows.h"
#include "app/graphs/format_dialog.h"
#include "app/graphs/style_samples.h"
#include "lang/worksheet_ids.h"
#include "lang/graphs_ids.h"
#include "platform/common_controls.h"
#include "support/memory.h"

int32_t InfoBoxSheetLastPage = 0;

namespace {

// Owned by OpenInfoBoxPropertySheet and set just for the run of its dialog. It also keeps a second
// sheet from opening, and the dialog procedures test it for null before using it.
InfoBoxSheetState* g_state = nullptr;

constexpr int32_t kLegendHelpId = 709;
// The edits hold one character less than the fields, which keep their
// terminator.
constexpr int32_t kEntryLength = kLegendEntryCapacity - 2;
constexpr int32_t kFreeTextLength = kLegendFreeTextCapacity - 2;
// Track bar positions 1 to 12 stand for the width codes 0 to 11.
constexpr int32_t kWidthPositions = 12;
constexpr int32_t kSampleItemHeight = 16;

// Slot 0 is the title, so entry i sits at slot i with no shift.
uint32_t EntryOffset(int32_t i) { return kLegendEntriesOffset + static_cast<uint32_t>(i) * kLegendEntryBytes; }

// The stored count may be negative; its magnitude is the number of entries, so -5 gives 5. It is
// raised to the negative limit before std::abs, because the magnitude of the smallest int32_t does
// not fit.
int32_t EntryCount(const GraphRecord& graph)
{
    return std::min(std::abs(std::max(GetRecordInt32(graph, kLegendCountOffset), -kLegendMaximumEntries)),
                    kLegendMaximumEntries);
}

bool HasEntries(const GraphRecord& graph) { return GetRecordInt32(graph, kLegendCountOffset) != 0; }
// Must agree with the tabs inserted by the sheet procedure and with the page choice in
// ShowInfoBoxSheetPage.
int32_t PageCount(const GraphRecord& graph) { return HasEntries(graph) ? 3 : 2; }

// The capacity counts characters including the terminator and must not exceed
// kLegendFreeTextCapacity, the size of the buffer. Longer text is cut by GetDlgItemTextW.
void CopyEditInto(HWND page, int32_t edit, uint32_t offset, uint32_t capacity)
{
    WCHAR text[kLegendFreeTextCapacity] = {};
    GetDlgItemTextW(page, edit, text, static_cast<int>(capacity));
    SetRecordText(g_state->working, offset, capacity, WideView(text));
}

// Reads the field before touching the edit. Setting the text can raise EN_CHANGE, which the page
// answers by copying the same text back, so this does no harm during WM_INITDIALOG. The capacity
// has the same bound as in CopyEditInto.
void ShowField(HWND page, int32_t edit, uint32_t offset, uint32_t capacity, int32_t length)
{
    WCHAR text[kLegendFreeTextCapacity] = {};
    GetRecordText(g_state->working, offset, capacity, WideSpan(text, capacity));
    SendDlgItemMessageW(page, edit, EM_LIMITTEXT, static_cast<WPARAM>(length), 0);
    SetDlgItemTextW(page, edit, text);
    EnhanceDialogEdit(page, edit);
}

// A dialog procedure hands back a message's result through DWLP_MSGRESULT. For a fixed-height
// owner-drawn combo box Windows asks while the control is being created, before WM_INITDIALOG, so
// nothing prepared there may be used here.
bool MeasureSampleItem(HWND page, LPARAM lParam)
{
    auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    if (measure == nullptr || measure->CtlType != ODT_COMBOBOX) return false;
    measure->itemHeight = kSampleItemHeight;
    SetWindowLongPtrW(page, DWLP_MSGRESULT, TRUE);
    return true;
}

} // namespace

InfoBoxSheetState* OpenInfoBoxSheetState() { return g_state; }

// Drops the pointer without freeing the block, so it belongs at start-up and not while a sheet is
// open.
void InitInfoBoxSheet()
{
    InfoBoxSheetLastPage = 0;
    g_state = nullptr;
}

void ShowInfoBoxSheetPage(HWND sheet, int32_t page)
{
    InfoBoxSheetState* s = g_state;
    if (s == nullptr) return;
    // Without entries the highest page is 1, so a request for 2 shows the style page as well. The
    // clamped number is what gets remembered when the sheet is confirmed.
    s->currentPage = std::clamp(page, 0, PageCount(s->working) - 1);
    int32_t templateId = IDD_INFO_BOX_GENERAL_PAGE;
    DLGPROC procedure = InfoBoxGeneralPageProc;
    if (s->currentPage == 1 && HasEntries(s->working)) {
        templateId = IDD_INFO_BOX_ENTRIES_PAGE;
        procedure = InfoBoxEntriesPageProc;
    } else if (s->currentPage >= 1) {
        templateId = IDD_INFO_BOX_STYLE_PAGE;
        procedure = InfoBoxStylePageProc;
    }
    s->page = CreateSheetPage(sheet, templateId, procedure);
}

// Title and free text are both kept in the copy whatever the mode; switching text mode only
// enables or disables the free text edit.
INT_PTR CALLBACK InfoBoxGeneralPageProc(HWND page, UINT message, WPARAM wParam, LPARAM)
{
    InfoBoxSheetState* s = g_state;
    if (s == nullptr) return message == WM_INITDIALOG ? TRUE : FALSE;
    switch (message) {
    case WM_INITDIALOG: {
        const bool textMode = GetRecordByte(s->working, kLegendTextModeOffset) != 0;
        // The record stores "hidden" while the box asks "shown", so the value is inverted here and
        // again on the click.
        CheckDlgButton(page, IDC_INFO_SHOWN, GetRecordByte(s->working, kLegendHiddenOffset) ? BST_UNCHECKED : BST_CHECKED);
        CheckDlgButton(page, IDC_INFO_TEXT_MODE, textMode ? BST_CHECKED : BST_UNCHECKED);
        ShowField(page, IDC_INFO_TITLE, EntryOffset(0), kLegendEntryCapacity, kEntryLength);
        ShowField(page, IDC_INFO_FREE_TEXT, kLegendFreeTextOffset, kLegendFreeTextCapacity, kFreeTextLength);
        EnableWindow(GetDlgItem(page, IDC_INFO_FREE_TEXT), textMode ? TRUE : FALSE);
        ShowWindow(page, SW_SHOW);
        SetFocus(GetDlgItem(page, IDC_INFO_SHOWN));
        // FALSE tells Windows to leave the focus where it was just set.
        return FALSE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_INFO_SHOWN:
            if (HIWORD(wParam) != BN_CLICKED) return FALSE;
            SetRecordByte(s->working, kLegendHiddenOffset, IsDlgButtonChecked(page, IDC_INFO_SHOWN) == BST_CHECKED ? 0 : 1);
            return TRUE;
        case IDC_INFO_TEXT_MODE: {
            if (HIWORD(wParam) != BN_CLICKED) return FALSE;
            const bool on = IsDlgButtonChecked(page, IDC_INFO_TEXT_MODE) == BST_CHECKED;
            SetRecordByte(s->working, kLegendTextModeOffset, on ? 1 : 0);
            EnableWindow(GetDlgItem(page, IDC_INFO_FREE_TEXT), on ? TRUE : FALSE);
            return TRUE;
        }
        case IDC_INFO_TITLE:
            if (HIWORD(wParam) == EN_CHANGE) CopyEditInto(page, IDC_INFO_TITLE, EntryOffset(0), kLegendEntryCapacity);
            return TRUE;
        case IDC_INFO_FREE_TEXT:
            if (HIWORD(wParam) == EN_CHANGE)
                CopyEditInto(page, IDC_INFO_FREE_TEXT, kLegendFreeTextOffset, kLegendFreeTextCapacity);
            return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}

INT_PTR CALLBACK InfoBoxEntriesPageProc(HWND page, UINT message, WPARAM wParam, LPARAM)
{
    InfoBoxSheetState* s = g_state;
    if (s == nullptr) return message == WM_INITDIALOG ? TRUE : FALSE;
    switch (message) {
    case WM_INITDIALOG: {
        const int32_t n = EntryCount(s->working);
        // The edits have consecutive ids from IDC_INFO_FIRST_ENTRY, entry 1 first. With 5 entries,
        // edits 1 to 5 are filled and the rest are removed from the page.
        for (int32_t i = 1; i <= kLegendMaximumEntries; ++i) {
            const int32_t edit = IDC_INFO_FIRST_ENTRY + i - 1;
            if (i <= n) {
                ShowField(page, edit, EntryOffset(i), kLegendEntryCapacity, kEntryLength);
            } else if (HWND control = GetDlgItem(page, edit)) {
                DestroyWindow(control);
            }
        }
        ShowWindow(page, SW_SHOW);
        SetFocus(GetDlgItem(page, IDC_INFO_FIRST_ENTRY));
        return FALSE;
    }
    case WM_COMMAND: {
        // Reverses the id arithmetic of WM_INITDIALOG: the first id plus 4 is entry 5. Ids of
        // other controls fall outside the range and are left unhandled.
        const int32_t i = LOWORD(wParam) - IDC_INFO_FIRST_ENTRY + 1;
        if (i < 1 || i > kLegendMaximumEntries || HIWORD(wParam) != EN_CHANGE) return FALSE;
        CopyEditInto(page, LOWORD(wParam), EntryOffset(i), kLegendEntryCapacity);
        return TRUE;
    }
    default: return FALSE;
    }
}

INT_PTR CALLBACK InfoBoxStylePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    InfoBoxSheetState* s = g_state;
    if (s == nullptr) return message == WM_INITDIALOG ? TRUE : FALSE;
    // Points into the working copy, so writing through it leaves the window's record alone until
    // OK.
    uint8_t* table = GraphStyleTable(s->working);
    switch (message) {
    case WM_INITDIALOG: {
        for (int32_t combo : {IDC_INFO_BORDER_COLOUR, IDC_INFO_FILL_COLOUR}) {
            // One item more than there are colours: item 0 is "none", and an item's index is the
            // value stored in the style table.
            for (int32_t i = 0; i < kSampleColours + 1; ++i) SendDlgItemMessageW(page, combo, CB_ADDSTRING, 0, 0);
            const int32_t entry = combo == IDC_INFO_BORDER_COLOUR ? kInfoBoxBorderColourEntry : kInfoBoxFillColourEntry;
            // A stored value beyond the list selects the last item. Selecting by message sends no
            // CBN_SELCHANGE, so the stored value itself stays until the user picks another.
            SendDlgItemMessageW(page, combo, CB_SETCURSEL, std::min<WPARAM>(table[entry], kSampleColours), 0);
        }
        HWND track = GetDlgItem(page, IDC_ELEMENT_LINE_WIDTH);
        SendMessageW(track, TBM_SETRANGE, TRUE, MAKELPARAM(1, kWidthPositions));
        // A track bar draws its first and last ticks itself, so only positions 2 to 11 are set.
        for (int32_t t = 2; t < kWidthPositions; ++t) SendMessageW(track, TBM_SETTIC, 0, t);
        SendMessageW(track, TBM_SETPOS, TRUE, std::min(table[kInfoBoxBorderWidthEntry] + 1, kWidthPositions));
        ShowWindow(page, SW_SHOW);
        SetFocus(GetDlgItem(page, IDC_INFO_BORDER_COLOUR));
        return FALSE;
    }
    case WM_MEASUREITEM: return MeasureSampleItem(page, lParam) ? TRUE : FALSE;
    case WM_DRAWITEM:
        if (lParam != 0) DrawColourSampleItem(page, *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam), true, IDS_COLOUR_NONE);
        return TRUE;
    case WM_COMMAND: {
        if (HIWORD(wParam) != CBN_SELCHANGE) return FALSE;
        const int32_t combo = LOWORD(wParam);
        if (combo != IDC_INFO_BORDER_COLOUR && combo != IDC_INFO_FILL_COLOUR) return FALSE;
        const LRESULT chosen = SendDlgItemMessageW(page, combo, CB_GETCURSEL, 0, 0);
        // CB_GETCURSEL answers -1 when nothing is selected; the check keeps that from being
        // narrowed into a byte.
        if (chosen >= 0 && chosen <= kSampleColours)
            table[combo == IDC_INFO_BORDER_COLOUR ? kInfoBoxBorderColourEntry : kInfoBoxFillColourEntry] =
                static_cast<uint8_t>(chosen);
        return TRUE;
    }
    // The page gets WM_DESTROY before its child windows are destroyed, so the track bar can still
    // be read. This happens both on a change of page and on closing the sheet; position 3 stores
    // code 2.
    case WM_DESTROY: {
        const LRESULT position = SendDlgItemMessageW(page, IDC_ELEMENT_LINE_WIDTH, TBM_GETPOS, 0, 0);
        table[kInfoBoxBorderWidthEntry] = static_cast<uint8_t>(std::clamp<LRESULT>(position - 1, 0, kWidthPositions - 1));
        return TRUE;
    }
    default: return FALSE;
    }
}

INT_PTR CALLBACK InfoBoxPropertySheetProc(HWND sheet, UINT message, WPARAM wParam, LPARAM lParam)
{
    InfoBoxSheetState* s = g_state;
    // Stands before the shared routing, which may handle the message and return.
    if (message == WM_NCDESTROY && s != nullptr) DestroySheetPage(s->page);
    INT_PTR result = FALSE;
    if (RouteCommonDialogMessage(sheet, message, wParam, lParam, kGraphSheetSlot, result)) return result;
    if (s == nullptr) return message == WM_INITDIALOG ? TRUE : FALSE;
    // The router gets the address of the page handle, so it sees the page that is current at the
    // time. The callback needs no context, as ShowInfoBoxSheetPage finds the state through
    // g_state.
    const SheetPages pages{&s->page,
                           [](HWND sheet, void*, int32_t index) { ShowInfoBoxSheetPage(sheet, index); },
                           s, false, nullptr};
    if (RouteSheetMessage(sheet, message, wParam, lParam, pages, result)) return result;
    switch (message) {
    case WM_INITDIALOG: {
        s->sheet = sheet;
        if (HasEntries(s->working)) {
            const uint32_t titles[] = {IDS_INFO_TAB_GENERAL, IDS_INFO_TAB_ENTRIES, IDS_INFO_TAB_BOX};
            InsertSheetTabs(sheet, titles, 3);
        } else {
            const uint32_t titles[] = {IDS_INFO_TAB_GENERAL, IDS_INFO_TAB_BOX};
            InsertSheetTabs(sheet, titles, 2);
        }
        // TCM_SETCURSEL sends no selection notification, so the first page has to be shown
        // explicitly.
        SendDlgItemMessageW(sheet, IDC_GRAPH_SHEET_TABS, TCM_SETCURSEL, static_cast<WPARAM>(s->currentPage), 0);
        ShowInfoBoxSheetPage(sheet, s->currentPage);
        InitHoverButton(sheet, kHelpButtonIcon, IDC_DIALOG_HELP, kPushButtonKind);
        return FALSE;
    }
    default: return FALSE;
    }
}

// Answers false without running a dialog when there is no graph, a sheet is already open or memory
// runs out; false after a run means it ended with anything but OK.
bool OpenInfoBoxPropertySheet(int32_t startPage, HWND graphWindow, GraphWindowState* state)
{
    if (state == nullptr || state->graph == nullptr || g_state != nullptr) return false;
    InfoBoxSheetState* s = nullptr;
    if (Allocate(s, static_cast<int32_t>(sizeof(InfoBoxSheetState))) == nullptr) {
        ShowOutOfMemoryError(GraphDialogParent());
        return false;
    }
    std::memset(s, 0, sizeof *s);
    int32_t page = startPage == -1 ? InfoBoxSheetLastPage : startPage;
    // Without entries the sheet has two tabs: a page past them is the first.
    if (!HasEntries(*state->graph) && page > 1) page = 0;
    s->currentPage = std::max(page, 0);
    std::memcpy(s->working.bytes, state->graph->bytes, kGraphRecordBytes);
    s->graphWindow = graphWindow;
    const int32_t helpId = CurrentDialogHelpId();
    SetDialogHelpId(kLegendHelpId);
    // Published only once the block is complete, because the dialog procedures start reading it
    // inside RunDialog.
    g_state = s;
    const int32_t ended = RunDialog(GraphDialogParent(), InfoBoxPropertySheetProc, IDD_INFO_BOX_SHEET, 1, 0);
    // By now the dialog and its pages are gone, and the last write of the style page is in the
    // copy.
    g_state = nullptr;
    SetDialogHelpId(helpId);
    const bool confirmed = ended == 1;
    if (confirmed) {
        std::memcpy(state->graph->bytes, s->working.bytes, kGraphRecordBytes);
        InfoBoxSheetLastPage = s->currentPage;
        DestroyChildWindows(graphWindow);
    } else {
        // The window draws again from its unchanged record.
        const RECT corner{1, 1, 2, 2};
        InvalidateWindow(graphWindow, &corner, false);
    }
    Deallocate(s);
    ShowIdleStatusText(0);
    return confirmed;
}
