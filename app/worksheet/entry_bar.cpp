/*
 * Runs the strip above the grid in which the current cell's text is shown and edited. Creating the
 * bar window builds its label, its field and its font, and then replaces the field's window
 * procedure, so keys, clicks and edit commands pass through EntryEditProc before the standard edit
 * code. A text change comes back as EN_CHANGE and is previewed in the panes; the cell itself is
 * written only by CommitEntryBar. Two flags in DataWin steer this: entryEditing says that a value
 * is waiting to be stored, and entryChangesAreTyping is lowered while the program writes the
 * field. The commit works out its target from the view as it stands, so it has to run before the
 * current cell moves.
 */
#include "app/worksheet/entry_bar.h"

#include <algorithm>

#include "app/base/edit_messages.h"
#include "app/base/messages.h"
#include "app/base/enhanced_edit.h"
#include "app/base/fonts.h"
#include "app/base/sorting.h"
#include "app/base/string_compare.h"
#include "app/base/window_kinds.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/document_hooks.h"
#include "app/worksheet/pending.h"
#include "app/worksheet/window_part_services.h"
#include "app/worksheet/worksheet_store.h"
#include "platform/clipboard.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/user.h"

namespace {

// The Undo item names the field's own undo: interface string 1300 + 49.
constexpr LRESULT kFieldUndoOperation = 49;
constexpr int32_t kEntryFontPoints = 10;
constexpr int32_t kEntryFontFace = 0;
constexpr uint32_t kTextCapacity = kNameCapacity;

// What the bar measured when it was made; the height is 1 until then.
int32_t g_barHeight = 1;
// Also fixes where the field starts: PaintBar and PlaceEntryBar both measure from it, so they must
// agree on it. It stays 0 until a bar has been measured.
int32_t g_labelWidth = 0;
// Owned here: made in CreateBarChildren and deleted in DestroyBarChildren. The controls only
// borrow it through WM_SETFONT.
HFONT g_entryFont = nullptr;
// The procedure the field had before EntryEditProc took its place; null until the first field has
// been made.
WNDPROC g_standardEditProc = nullptr;

const DataWindowServices& Services() { return DataWindowServicesTable(); }

void IdleStatusText()
{
    if (Services().SetStatusText) Services().SetStatusText(0);
}

void ApplyCommandStates()
{
    if (Services().ApplyCommandStates) Services().ApplyCommandStates(false);
}

DWORD ReadingStyle()
{
    return Services().RightToLeftUi && Services().RightToLeftUi() ? WS_EX_RTLREADING : 0;
}

void ReadFieldText(HWND field, WideSpan text)
{
    text.terminate(0);
    if (field) GetWindowTextW(field, text.data(), static_cast<int>(text.capacity()));
}

// Hands a message to the edit control's own code. Sending it to the window instead would enter
// EntryEditProc again.
LRESULT Standard(HWND field, UINT message, WPARAM wParam, LPARAM lParam)
{
    return g_standardEditProc ? CallWindowProcW(g_standardEditProc, field, message, wParam, lParam)
                              : DefWindowProcW(field, message, wParam, lParam);
}

bool FieldHasSelection(HWND field)
{
    DWORD start = 0, end = 0;
    Standard(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // EM_GETSEL reports equal ends when there is just a caret and nothing selected.
    return start != end;
}

void CreateBarChildren(HWND bar)
{
    LOGFONTW description{};
    BuildLogFont(kEntryFontPoints, kEntryFontFace, description);
    g_entryFont = CreateFontIndirectW(&description);
    HDC dc = GetDC(bar);
    if (dc) {
        HGDIOBJ old = SelectObject(dc, g_entryFont);
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        SelectObject(dc, old);
        ReleaseDC(bar, dc);
        // A third more than the font height, in whole pixels: a height of 16 gives 64 / 3 = 21.
        // The lower bound keeps the bar from having no height.
        g_barHeight = std::max<int32_t>(tm.tmHeight * 4 / 3, 1);
        g_labelWidth = tm.tmAveCharWidth * 18;
    }
    // The label starts 6 pixels in and ends 8 short of the label area: with a g_labelWidth of 126
    // it is 112 wide and covers 6 to 118.
    HWND label = CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 6, 3,
                                 std::max(g_labelWidth - 14, 0), g_barHeight, bar,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEntryLabelId)), nullptr,
                                 nullptr);
    // The label's tooltip text comes by callback from its id.
    if (label) WindowParts().AddWindowTooltip(label, kEntryLabelId);
    // The size is left at zero because CreateEntryBar calls PlaceEntryBar once the bar, and with
    // it this field, exists.
    HWND field = CreateWindowExW(ReadingStyle(), u"Edit", u"",
                                 WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | ES_AUTOHSCROLL, 0, 0, 0, 0, bar,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEntryEditId)), nullptr, nullptr);
    DataWin.entryLabel = label;
    DataWin.entryEdit = field;
    if (label) SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(g_entryFont), FALSE);
    if (!field) return;
    SendMessageW(field, WM_SETFONT, reinterpret_cast<WPARAM>(g_entryFont), FALSE);
    SendMessageW(field, EM_LIMITTEXT, kEntryTypedMax, 0);
    EnableWindow(field, TRUE);
    // Above the panes, as the data window's own child.
    SetParent(field, GetParent(bar));
    // Done last, so that the font, the limit and the change of parent above reach the plain edit
    // control. The value returned is the procedure that Standard calls from now on.
    g_standardEditProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EntryEditProc)));
    ResetInsertKeyState();
}

void DestroyBarChildren()
{
    if (DataWin.entryLabel) WindowParts().RemoveWindowTooltip(DataWin.entryLabel, kEntryLabelId);
    // The field is the data window's child now: it goes with the bar, and
    // its end stores a value still being typed.
    if (DataWin.entryEdit) DestroyWindow(DataWin.entryEdit);
    if (g_entryFont) DeleteObject(g_entryFont);
    g_entryFont = nullptr;
    // Cleared only after DestroyWindow: the field's WM_DESTROY may call CommitEntryBar, which
    // finds the field through DataWin.entryEdit and would store nothing if that were already null.
    DataWin.entryEdit = nullptr;
    DataWin.entryLabel = nullptr;
    DataWin.entryBar = nullptr;
}

void PaintBar(HWND bar)
{
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(bar, &ps);
    RECT rc{};
    GetClientRect(bar, &rc);
    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    const RECT label{rc.left + 1, rc.top + 1, g_labelWidth, rc.bottom};
    FillRect(dc, &label, face);
    FrameRect(dc, &label, face);
    HBRUSH window = GetSysColorBrush(COLOR_WINDOW);
    // This strip and the next one fill the 3 pixels above and the 4 pixels left of the field, the
    // same offsets PlaceEntryBar uses, so that the field seems to reach the edge of its area.
    const RECT above{g_labelWidth, rc.top, rc.right, 3};
    FillRect(dc, &above, window);
    const RECT left{g_labelWidth, rc.top, g_labelWidth + 4, rc.bottom};
    FillRect(dc, &left, window);
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, rc.right, rc.top, nullptr);
    LineTo(dc, rc.left, rc.top);
    LineTo(dc, rc.left, rc.bottom);
    // The pen has to leave the device context before it is deleted, since GDI does not delete a
    // pen that is still selected.
    SelectObject(dc, old);
    DeleteObject(pen);
    EndPaint(bar, &ps);
}

// The field's text is shown in the current cell while it is typed, unless
// the program wrote it or an in-cell editor is the one being typed in.
void PreviewFieldText()
{
    if (DataWin.cellEditor || !DataWin.entryChangesAreTyping) return;
    WCHAR text[kTextCapacity] = {};
    ReadFieldText(DataWin.entryEdit, WideSpan(text));
    ShowEntryTextInCell(DataWin.leftPane, WideView(text));
    if (DataWin.rightPane) ShowEntryTextInCell(DataWin.rightPane, WideView(text));
}

// Typing begins: the in-cell editor closes, only one of the two is edited.
void BeginTyping()
{
    DataWin.entryEditing = true;
    if (DataWin.cellEditor) DestroyWindow(DataWin.cellEditor);
}

// Stores the value, then passes the key on so the current cell moves as
// the grid's own key moves it.
LRESULT CommitAndPass(HWND field, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND dataWindow = GetParent(field);
    CommitEntryBar();
    if (dataWindow) SendMessageW(dataWindow, message, wParam, lParam);
    // The field itself does not get the key, so Enter makes no warning sound and Up or Down does
    // not move the caret.
    return 0;
}

LRESULT AfterTyping(HWND field, LRESULT result)
{
    // Handling the key can lead to the field being destroyed, so the handle is checked before it
    // is used again.
    if (IsWindow(field)) InsertTextAtCaret(field, 0);
    ApplyCommandStates();
    return result;
}

LRESULT EditKeyDown(HWND field, WPARAM key, LPARAM lParam)
{
    switch (key) {
    case VK_INSERT:
        InsertTextAtCaret(field, VK_INSERT);
        return Standard(field, WM_KEYDOWN, key, lParam);
    case VK_HOME: {
        // The standard handling goes first here, unlike for Insert, so the call after it meets the
        // caret where Home has put it.
        const LRESULT result = Standard(field, WM_KEYDOWN, key, lParam);
        InsertTextAtCaret(field, 0);
        return result;
    }
    case VK_LEFT:
    case VK_RIGHT:
        // A true result means the arrow key has been dealt with, and the edit control must not
        // move the caret as well.
        if (InsertTextAtCaret(field, static_cast<UINT>(key))) return 0;
        return Standard(field, WM_KEYDOWN, key, lParam);
    case VK_UP:
    case VK_DOWN: return CommitAndPass(field, WM_KEYDOWN, key, lParam);
    default: return AfterTyping(field, Standard(field, WM_KEYDOWN, key, lParam));
    }
}

LRESULT EditChar(HWND field, WPARAM ch, LPARAM lParam)
{
    // The key codes of Tab, Enter and Backspace equal their character codes (9, 13 and 8), so they
    // can be compared with a WM_CHAR value. The test comes before BeginTyping because these two
    // end an entry rather than start one.
    if (ch == VK_TAB || ch == VK_RETURN) return CommitAndPass(field, WM_CHAR, ch, lParam);
    if (!DataWin.entryEditing) BeginTyping();
    // Called while the character before the caret is still there; the standard handling below
    // removes it.
    if (ch == VK_BACK) InsertTextAtCaret(field, VK_BACK);
    return AfterTyping(field, Standard(field, WM_CHAR, ch, lParam));
}

} // namespace

int32_t GetEntryBarHeight() { return DataWindowSettings.showEntryBar ? g_barHeight : 0; }

bool RegisterEntryBarClass()
{
    WNDCLASSW existing{};
    // Registering a class name a second time fails, so a class that is already there counts as
    // success and the function can be called for each new bar.
    if (GetClassInfoW(nullptr, kEntryBarClass, &existing)) return true;
    WNDCLASSW wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = EntryBarProc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kEntryBarClass;
    return RegisterClassW(&wc) != 0;
}

void CreateEntryBar(HWND dataWindow)
{
    if (!DataWindowSettings.showEntryBar || !dataWindow || DataWin.entryBar) return;
    if (!RegisterEntryBarClass()) return;
    // WM_CREATE is handled before this call returns, so the children exist and the font is
    // measured by the time PlaceEntryBar runs. Until then the final size is not known, hence the
    // zeros.
    DataWin.entryBar = CreateWindowExW(ReadingStyle(), kEntryBarClass, u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                                       0, 0, 0, 0, dataWindow,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEntryBarId)), nullptr, nullptr);
    PlaceEntryBar();
}

void PlaceEntryBar()
{
    if (!DataWindowSettings.showEntryBar || !DataWin.dataWindow) return;
    RECT rc{};
    GetClientRect(DataWin.dataWindow, &rc);
    // The bar reaches one scroll bar's width past the client area, while the field stops at its
    // edge. With a client width of 800, a scroll bar of 17, a label width of 126 and a height of
    // 21, the bar is 817 wide and the field is 670 by 18 at (130, 3).
    if (DataWin.entryBar)
        MoveWindow(DataWin.entryBar, 0, 0, std::max<int32_t>(rc.right + GetSystemMetrics(SM_CXVSCROLL), 0),
                   GetEntryBarHeight(), FALSE);
    // The field is a child of the data window, not of the bar, but the bar sits at (0, 0), so
    // offsets within the bar hold for both.
    if (DataWin.entryEdit)
        MoveWindow(DataWin.entryEdit, g_labelWidth + 4, 3, std::max<int32_t>(rc.right - g_labelWidth - 4, 0),
                   std::max(g_barHeight - 3, 0), TRUE);
}

void SetEntryBarText(WideView text)
{
    HWND field = DataWin.entryEdit;
    if (!field) return;
    WCHAR copy[kTextCapacity] = {};
    CopyString(WideSpan(copy), text);
    // SetWindowTextW sends EN_CHANGE before it returns, and PreviewFieldText ignores it while this
    // flag is down. It must be raised again afterwards, or real typing would no longer be
    // previewed.
    DataWin.entryChangesAreTyping = false;
    SetWindowTextW(field, copy);
    UpdateWindow(field);
    DataWin.entryChangesAreTyping = true;
}

void CommitEntryBar()
{
    HWND field = DataWin.entryEdit;
    if (!field) return;
    HWND dataWindow = GetParent(field);
    WCHAR typed[kTextCapacity] = {};
    ReadFieldText(field, WideSpan(typed));
    HWND pane = GetActivePane();
    int32_t firstColumn = 0, columnOffset = 0;
    GetPaneOrigin(pane, firstColumn, columnOffset);
    const ViewOrigin& v = DataWin.view;
    // The current cell is the pane's first column and the view's first row plus their offsets:
    // first column 3 with offset 2 is column 5, first row 100 with offset 4 is row 104.
    const int32_t column = firstColumn + columnOffset;
    const int32_t row = v.firstRow + v.rowOffset;
    WCHAR shown[kTextCapacity] = {};
    uint16_t attributes = 0;
    GetCellText(column, row, WideSpan(shown), attributes);
    if (IsInSheet(column, row) && !StringsEqual(WideView(typed), WideView(shown))) {
        // The view's origin is noted before the cell changes, and the step is opened ahead of the
        // write it belongs to.
        const int32_t origin[6] = {v.firstRow, v.rowOffset, v.left.firstColumn, v.left.columnOffset,
                                   v.right.firstColumn, v.right.columnOffset};
        UndoJournal().RecordUndoStep(GetPaneUndoSign(pane), origin);
        // A cell that memory cannot hold keeps what it had, and the user
        // hears of it.
        if (!SetCellText(column, row, WideSpan(typed))) {
            // The failure is dealt with on the spot, so the shared flag is taken down again and
            // the step just opened for this cell is dropped.
            CellsNotStored = false;
            UndoJournal().DropNewestUndoStep();
            ShowOutOfMemoryError(WorksheetMainWindow);
        }
        BumpChangeCounter();
    }
    // From here on everything runs even when the text was unchanged and nothing was stored. With
    // the flag down, destroying the field later does not commit a second time.
    DataWin.entryEditing = false;
    ResetInsertKeyState();
    IdleStatusText();
    RefreshGridPanes(kRefreshData);
    // The commit may run while windows are being destroyed, so the data window is checked before
    // it is given the focus.
    if (dataWindow && IsWindow(dataWindow)) SetFocus(dataWindow);
    SetCursorKind(0);
}

bool ApplyEntryBarOption()
{
    HWND dataWindow = DataWin.dataWindow;
    if (!dataWindow) return false;
    const bool on = DataWindowSettings.showEntryBar;
    // The option already holds its new value; if the bar's presence agrees with it there is
    // nothing to change.
    if (on == (DataWin.entryBar != nullptr)) return false;
    // Editing ends while the bar and its field still exist, since a value being typed can only be
    // read from the field.
    EndCellEditing();
    if (on) CreateEntryBar(dataWindow);
    else DestroyWindow(DataWin.entryBar);
    LayoutDataWindow(dataWindow);
    RedrawWindow(dataWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    return true;
}

bool HandleEntryFieldCommand(WPARAM wParam, LPARAM lParam)
{
    // The id alone is not enough: a menu command or accelerator with the same id arrives with a
    // zero lParam, and the handle comparison turns it away.
    if (LOWORD(wParam) != kEntryEditId || DataWin.entryEdit == nullptr ||
        reinterpret_cast<HWND>(lParam) != DataWin.entryEdit)
        return false;
    // The other notices of the field, such as those about focus, are claimed as well but need no
    // action.
    if (HIWORD(wParam) == EN_CHANGE) PreviewFieldText();
    return true;
}

LRESULT CALLBACK EntryBarProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        CreateBarChildren(bar);
        return DefWindowProcW(bar, message, wParam, lParam);
    case WM_DESTROY: DestroyBarChildren(); return 0;
    case WM_CTLCOLORSTATIC:
        SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        // System colour brushes belong to the system, so this one can be returned each time
        // without being kept or deleted.
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_COMMAND:
        // Gives a notice that arrives at the bar itself the same preview as
        // HandleEntryFieldCommand gives one that arrives at the data window.
        if (LOWORD(wParam) == kEntryEditId && HIWORD(wParam) == EN_CHANGE) PreviewFieldText();
        return 0;
    case WM_PAINT: PaintBar(bar); return 0;
    default: return DefWindowProcW(bar, message, wParam, lParam);
    }
}

LRESULT CALLBACK EntryEditProc(HWND field, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // The frame then offers the field's own edit commands.
    case kWindowKindMessage: return kEntryBarKind;
    case kDataCommandMessage:
        if (wParam == kEntryCommitRequest) CommitEntryBar();
        return Standard(field, message, wParam, lParam);
    case kCanCutMessage:
    case kCanCopyMessage:
    case kCanSelectAllMessage: return FieldHasSelection(field) ? 1 : 0;
    // Windows offers CF_TEXT for Unicode text on the clipboard too, so this one format covers
    // both.
    case kCanPasteMessage: return IsClipboardFormatAvailable(CF_TEXT) ? 1 : 0;
    case kCanUndoMessage: return Standard(field, EM_CANUNDO, 0, 0);
    case kCanClearMessage: return GetWindowTextLengthW(field) > 0 ? 1 : 0;
    case kUndoOperationMessage: return kFieldUndoOperation;
    // An end beyond the text is taken as the end of the text, so its length need not be asked for.
    case kSelectAllMessage: return Standard(field, EM_SETSEL, 0, 2147483647);
    case WM_DESTROY: {
        // Only a value being typed is stored: a field that merely shows the
        // cell may hold a text the cell no longer has.
        if (DataWin.entryEditing) CommitEntryBar();
        // The original procedure is put back before the message goes on, so what follows during
        // destruction, such as WM_NCDESTROY, goes straight to the edit control.
        WNDPROC standard = g_standardEditProc;
        SetWindowLongPtrW(field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(standard));
        return standard ? CallWindowProcW(standard, field, message, wParam, lParam)
                        : DefWindowProcW(field, message, wParam, lParam);
    }
    case WM_LBUTTONDOWN:
        // A click alone counts as the start of typing. If the text is then left as it is,
        // CommitEntryBar finds it equal to the cell's and stores nothing.
        BeginTyping();
        InsertTextAtCaret(field, 0);
        ApplyCommandStates();
        IdleStatusText();
        return Standard(field, message, wParam, lParam);
    case WM_LBUTTONUP:
        InsertTextAtCaret(field, 0);
        ApplyCommandStates();
        return Standard(field, message, wParam, lParam);
    case WM_PASTE:
    case WM_CUT:
    case WM_CLEAR:
    case WM_UNDO:
        // The Edit menu's commands change the field's text: that is typing.
        if (!DataWin.entryEditing) BeginTyping();
        return Standard(field, message, wParam, lParam);
    case WM_KEYDOWN: return EditKeyDown(field, wParam, lParam);
    case WM_CHAR: return EditChar(field, wParam, lParam);
    default: return Standard(field, message, wParam, lParam);
    }
}
