#include "app/worksheet/cell_editors.h"

#include "app/base/date_time.h"
#include "app/base/edit_messages.h"
#include "app/base/messages.h"
#include "app/base/enhanced_edit.h"
#include "app/base/sheet_dimensions.h"
#include "app/base/sorting.h"
#include "app/base/string_compare.h"
#include "app/formula/formula_code.h"
#include "app/formula/formula_compiler.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/cell_evaluator.h"
#include "app/worksheet/column_properties.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/document_hooks.h"
#include "app/worksheet/entry_bar.h"
#include "app/worksheet/grid_keys.h"
#include "app/worksheet/grid_paint.h"
#include "app/worksheet/worksheet_store.h"
#include "platform/clipboard.h"
#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/user.h"

#include <string_view>

namespace {

// The frame asks an editor for its window kind; 2 offers the editor's own
// Edit commands, and 49 names the edit box's own undo (string 1300 + 49).
constexpr LRESULT kEditorWindowKind = 2;
constexpr LRESULT kEditorUndoOperation = 49;
// Compiled codes that begin with one of these bytes are texts.
constexpr uint8_t kTextCodeBytes[3] = {250, 254, 255};
// The column scan lets a repaint through every so many rows.
constexpr int32_t kScanPaintInterval = 64;

// The value list: 128 texts, an empty entry ends it.
WCHAR g_valueList[kValueListEntries][kValueListTextMax + 1] = {};

// The open editor. The cell is the one it opened on, where its text goes:
// nothing moves the current cell while an editor is open, but should
// anything, the text still lands where it was typed.
struct EditorState
{
    bool open;
    bool isList;
    bool caretMode;
    bool cancelled;
    HFONT font;
    HWND pane;
    int32_t column;
    int32_t row;
    // What the editor showed when it opened: closing with this text stores
    // nothing.
    WCHAR openingText[kCellTextCapacity];
};
EditorState g_editor{};
WNDPROC g_standardEditProc = nullptr;
WNDPROC g_standardComboProc = nullptr;

const DataWindowServices& Services()
{
    return DataWindowServicesTable();
}

void IdleStatusText()
{
    if (Services().SetStatusText != nullptr) Services().SetStatusText(0);
}

void ApplyCommandStates()
{
    if (Services().ApplyCommandStates != nullptr) Services().ApplyCommandStates(false);
}

bool ValueListOn()
{
    return Services().CellValueListOn != nullptr && Services().CellValueListOn();
}

DWORD ReadingStyle()
{
    return Services().RightToLeftUi != nullptr && Services().RightToLeftUi() ? WS_EX_RTLREADING : 0;
}

void ClearValueList()
{
    for (auto& entry : g_valueList)
        entry[0] = 0;
}

std::u16string_view ListText(int32_t i)
{
    return WideView(g_valueList[i]).view();
}

// Begins text with prefix, both compared upper-cased over at most the
// list's text length.
bool StartsWithNoCase(std::u16string_view text, std::u16string_view upperPrefix)
{
    if (upperPrefix.size() > text.size() || upperPrefix.size() > kValueListTextMax) return false;
    for (size_t i = 0; i < upperPrefix.size(); ++i) {
        if (UpperChar(text[i]) != upperPrefix[i]) return false;
    }
    return true;
}

// A cell's display text that belongs in the list: a text, read neither as a
// date nor as a time.
bool IsListedText(uint8_t type, WideView text)
{
    if (type == kResultNumber || text.length() == 0) return false;
    TextToDate(text);
    if (DateResultOk) return false;
    TextToTime(text);
    return !DateResultOk;
}

// Adds the text unless the list holds it already (ignoring case); false
// when the list is full.
bool AddToList(WideView text, int32_t& filled)
{
    for (int32_t i = 0; i < filled; ++i) {
        if (StringsEqualNoCase(WideView(g_valueList[i]), text)) return true;
    }
    CopyString(WideSpan(g_valueList[filled]), text);
    ++filled;
    return filled < kValueListEntries;
}

// Lets waiting repaints through during the scan. Only paint messages are
// taken: a general poll would drop the characters the user types on while
// the editor opens.
void LetRepaintsThrough()
{
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE))
        DispatchMessageW(&msg);
}

// The current cell's left edge and band top in the pane; the metrics must
// have been measured.
void CurrentCellCorner(HWND pane, int32_t& x, int32_t& y)
{
    int32_t first = 0;
    int32_t offset = 0;
    GetPaneOrigin(pane, first, offset);
    x = GetRowHeaderWidth(pane);
    for (int32_t c = first; c < first + offset && c < kSheetColumns; ++c)
        x += GetColumnPixelWidth(c);
    y = GetEntryBarHeight() + (DataWin.view.rowOffset + 2) * DataWin.metrics.rowHeight;
}

void CurrentCell(HWND pane, int32_t& column, int32_t& row)
{
    int32_t first = 0;
    int32_t offset = 0;
    GetPaneOrigin(pane, first, offset);
    column = first + offset;
    row = CurrentRow();
}

// The step that lets the edit be undone, with the view it was made in.
void OpenUndoStep(HWND pane)
{
    const ViewOrigin& v = DataWin.view;
    const int32_t origin[6] = {v.firstRow,          v.rowOffset,         v.left.firstColumn,
                               v.left.columnOffset, v.right.firstColumn, v.right.columnOffset};
    UndoJournal().RecordUndoStep(GetPaneUndoSign(pane), origin);
}

// The cell's inside painted white, below the editor.
void WhitenCell(HWND pane, HDC dc, int32_t column, int32_t x, int32_t y)
{
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(WHITE_PEN));
    Rectangle(dc, x + 1, y + 1, x + GetColumnPixelWidth(column), y + DataWin.metrics.rowHeight);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    (void)pane;
}

// Makes the pane's current cell visible; gives it.
void ShowCurrentCell(HWND pane, int32_t& column, int32_t& row)
{
    CurrentCell(pane, column, row);
    GoToCell(pane, column, row, false);
    CurrentCell(pane, column, row);
}

// Opens the cell's undo step and whitens it; gives the cell's corner for
// placing the control.
void PrepareCell(HWND pane, int32_t column, int32_t& x, int32_t& y)
{
    OpenUndoStep(pane);
    x = 0;
    y = 0;
    HDC dc = GetDC(pane);
    if (dc == nullptr) return;
    BeginGridMetrics(true, pane, dc);
    CurrentCellCorner(pane, x, y);
    WhitenCell(pane, dc, column, x, y);
    EndGridMetrics(true, pane, dc);
    ReleaseDC(pane, dc);
}

void BeginEditing(HWND control, HWND pane, bool isList, int32_t column, int32_t row,
                  WideView openingText)
{
    g_editor.open = true;
    g_editor.isList = isList;
    g_editor.pane = pane;
    g_editor.column = column;
    g_editor.row = row;
    CopyString(WideSpan(g_editor.openingText), openingText);
    DataWin.cellEditor = control;
    DataWin.cellEditing = !isList;
    DataWin.listEditing = isList;
    IdleStatusText();
    ApplyCommandStates();
}

LRESULT StandardEdit(HWND edit, UINT message, WPARAM wParam, LPARAM lParam)
{
    return g_standardEditProc != nullptr
               ? CallWindowProcW(g_standardEditProc, edit, message, wParam, lParam)
               : DefWindowProcW(edit, message, wParam, lParam);
}

LRESULT StandardCombo(HWND combo, UINT message, WPARAM wParam, LPARAM lParam)
{
    return g_standardComboProc != nullptr
               ? CallWindowProcW(g_standardComboProc, combo, message, wParam, lParam)
               : DefWindowProcW(combo, message, wParam, lParam);
}

// Closes the editor (storing its text unless cancelled) and hands the key
// to the data window, which moves on from the cell.
LRESULT CloseAndPass(HWND control, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND dataWindow = DataWin.dataWindow;
    DestroyWindow(control);
    if (dataWindow != nullptr && IsWindow(dataWindow))
        SendMessageW(dataWindow, message, wParam, lParam);
    return 0;
}

// The editor's end, from its WM_DESTROY. A text equal to the opening text
// stores nothing: storing it again would round a number to the digits it is
// shown with, and mark an untouched document modified.
void FinishEditing(HWND control, bool isList)
{
    // A focused window loses the focus as its destruction begins.
    const bool hadFocus = GetFocus() == control || GetFocus() == nullptr;
    if (!g_editor.cancelled) {
        WCHAR text[kCellTextCapacity] = {};
        GetWindowTextW(control, text, static_cast<int>(kCellTextCapacity));
        // A list with nothing chosen has nothing to store.
        const bool chosen = !isList || SendMessageW(control, CB_GETCURSEL, 0, 0) != CB_ERR;
        const std::u16string_view typed = WideView(text).view();
        if (chosen && typed != WideView(g_editor.openingText).view()) {
            // A cell that memory cannot hold keeps what it had, and the
            // user hears of it.
            if (!SetCellText(g_editor.column, g_editor.row, WideSpan(text))) {
                CellsNotStored = false;
                ShowOutOfMemoryError(WorksheetMainWindow);
            }
            BumpChangeCounter();
        }
    }
    if (g_editor.font != nullptr) DeleteObject(g_editor.font);
    g_editor.font = nullptr;
    g_editor.open = false;
    g_editor.caretMode = false;
    DataWin.cellEditor = nullptr;
    DataWin.cellEditing = false;
    DataWin.listEditing = false;
    SetWindowLongPtrW(
        control, GWLP_WNDPROC,
        reinterpret_cast<LONG_PTR>(isList ? g_standardComboProc : g_standardEditProc));
    RefreshGridPanes(kRefreshData);
    if (!isList) {
        ResetInsertKeyState();
        SetCursorKind(0);
    }
    IdleStatusText();
    // The keys go back to the grid; a closed editor would otherwise keep
    // them from it (after Escape nothing else gives the focus back).
    if (hadFocus && DataWin.dataWindow != nullptr && IsWindow(DataWin.dataWindow))
        SetFocus(DataWin.dataWindow);
}

LRESULT EditKeyDown(HWND edit, WPARAM key, LPARAM lParam)
{
    switch (key) {
    case VK_F2:
        g_editor.caretMode = true;
        IdleStatusText();
        return 0;
    case VK_INSERT:
        g_editor.caretMode = true;
        IdleStatusText();
        InsertTextAtCaret(edit, VK_INSERT);
        return 0;
    case VK_HOME: {
        const LRESULT result = StandardEdit(edit, WM_KEYDOWN, key, lParam);
        InsertTextAtCaret(edit, 0);
        return result;
    }
    case VK_LEFT:
    case VK_RIGHT:
        if (!g_editor.caretMode) return CloseAndPass(edit, WM_KEYDOWN, key, lParam);
        if (InsertTextAtCaret(edit, static_cast<UINT>(key))) return 0;
        return StandardEdit(edit, WM_KEYDOWN, key, lParam);
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: return CloseAndPass(edit, WM_KEYDOWN, key, lParam);
    default: {
        const LRESULT result = StandardEdit(edit, WM_KEYDOWN, key, lParam);
        if (IsWindow(edit)) InsertTextAtCaret(edit, 0);
        ApplyCommandStates();
        return result;
    }
    }
}

LRESULT EditChar(HWND edit, WPARAM ch, LPARAM lParam)
{
    switch (ch) {
    case VK_ESCAPE:
        g_editor.cancelled = true;
        DestroyWindow(edit);
        return 0;
    case VK_RETURN:
    case VK_TAB:
        // The move that follows draws the frame at the next cell.
        DataWin.frameShown = false;
        return CloseAndPass(edit, WM_CHAR, ch, lParam);
    default: break;
    }
    if (ch == VK_BACK) InsertTextAtCaret(edit, VK_BACK);
    const LRESULT result = StandardEdit(edit, WM_CHAR, ch, lParam);
    if (!IsWindow(edit)) return result;
    InsertTextAtCaret(edit, 0);
    if (!g_editor.caretMode && ch != VK_BACK) AutoCompleteCellEditor(edit);
    ApplyCommandStates();
    return result;
}

bool HasSelection(HWND edit)
{
    DWORD start = 0;
    DWORD end = 0;
    StandardEdit(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return start != end;
}

LRESULT AnswerEditQuestion(HWND edit, UINT message)
{
    switch (message) {
    case kWindowKindMessage: return kEditorWindowKind;
    case kCanSelectAllMessage:
    case kCanCutMessage:
    case kCanCopyMessage: return HasSelection(edit) ? 1 : 0;
    case kCanPasteMessage: return IsClipboardFormatAvailable(CF_UNICODETEXT) ? 1 : 0;
    case kCanUndoMessage: return StandardEdit(edit, EM_CANUNDO, 0, 0);
    case kCanClearMessage: return GetWindowTextLengthW(edit) > 0 ? 1 : 0;
    case kUndoOperationMessage: return kEditorUndoOperation;
    default: return 0;
    }
}

} // namespace

int32_t CollectColumnTexts(bool includeCurrent, int32_t column, int32_t row, WideView text)
{
    ClearValueList();
    if (!ValueListOn()) return 0;
    int32_t filled = 0;
    if (text.length() > 0) {
        CopyString(WideSpan(g_valueList[0]), text);
        filled = 1;
    }
    if (column < 0 || column > kLastColumn) return filled;
    bool upwards = true;
    int32_t r = includeCurrent ? row : row - 1;
    for (int32_t looked = 0; looked < kValueListScanRows; ++looked) {
        if (upwards && r < 1) {
            upwards = false;
            r = row + 1;
        }
        if (!upwards && ((r > LastUsedRow && r > row) || r > kLastRow)) break;
        if (r >= 1) {
            WCHAR shown[kCellTextCapacity] = {};
            bool excluded = false;
            bool fromColumnFormula = false;
            double value = 0;
            const uint8_t type = EvaluateCell(true, true, column, r, excluded, fromColumnFormula,
                                              value, WideSpan(shown));
            if (IsListedText(type, WideView(shown)) && !AddToList(WideView(shown), filled))
                return filled;
        }
        if ((looked + 1) % kScanPaintInterval == 0) LetRepaintsThrough();
        r += upwards ? -1 : 1;
    }
    return filled;
}

WideView ValueListEntry(int32_t index)
{
    if (index < 0 || index >= kValueListEntries) return WideView();
    return WideView(g_valueList[index]);
}

void AutoCompleteCellEditor(HWND edit)
{
    if (!ValueListOn() || edit == nullptr || HasSelection(edit)) return;
    WCHAR typed[kCellTextCapacity] = {};
    GetWindowTextW(edit, typed, static_cast<int>(kCellTextCapacity));
    const uint32_t length = WideView(typed).length();
    if (length == 0) return;
    uint8_t code[kFormulaCodeCapacity] = {};
    uint16_t codeLength = 0;
    CompileFormula(0, g_editor.column, g_editor.row, WideView(typed), code, kFormulaCodeCapacity,
                   codeLength);
    if (code[0] != kTextCodeBytes[0] && code[0] != kTextCodeBytes[1] &&
        code[0] != kTextCodeBytes[2])
        return;
    WCHAR upper[kCellTextCapacity] = {};
    CopyString(WideSpan(upper), WideView(typed));
    UpperString(WideSpan(upper));
    const std::u16string_view prefix = WideView(upper).view();
    for (int32_t i = 0; i < kValueListEntries && g_valueList[i][0] != 0; ++i) {
        if (!StartsWithNoCase(ListText(i), prefix)) continue;
        SetWindowTextW(edit, g_valueList[i]);
        StandardEdit(edit, EM_SETSEL, length, static_cast<LPARAM>(ListText(i).size()));
        return;
    }
}

bool IsCellEditorInCaretMode()
{
    return g_editor.open && !g_editor.isList && g_editor.caretMode;
}

void OpenCellEditor(HWND pane, bool keepText, bool takeFocus)
{
    if (pane == nullptr || (DataWin.cellEditor != nullptr && IsWindow(DataWin.cellEditor))) return;
    ResetInsertKeyState();
    int32_t column = 0;
    int32_t row = 0;
    ShowCurrentCell(pane, column, row);
    g_editor.caretMode = keepText;
    g_editor.cancelled = false;
    WCHAR text[kCellTextCapacity] = {};
    if (keepText) {
        uint16_t attributes = 0;
        GetCellText(column, row, WideSpan(text), attributes);
    }
    int32_t x = 0;
    int32_t y = 0;
    PrepareCell(pane, column, x, y);
    const int32_t charW = DataWin.metrics.charWidth;
    HWND edit =
        CreateWindowExW(ReadingStyle(), u"Edit", u"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL,
                        x + charW / 2, y + 2, GetColumnWidth(column) * charW,
                        DataWin.metrics.textHeight, pane, nullptr, nullptr, nullptr);
    if (edit == nullptr) return;
    CollectColumnTexts(false, column, row, WideView());
    int32_t alignment = 0;
    CreateCellFont(column, row, g_editor.font, alignment);
    SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(g_editor.font), FALSE);
    SendMessageW(edit, EM_LIMITTEXT, kCellEditorTypedMax, 0);
    g_standardEditProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CellEditProc)));
    // Open before the text is set: the text's change notice is mirrored in
    // the entry bar as the editor's.
    BeginEditing(edit, pane, false, column, row, WideView(text));
    SetWindowTextW(edit, text);
    if (takeFocus) SetFocus(edit);
    if (keepText) {
        const LPARAM end = static_cast<LPARAM>(WideView(text).length());
        SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(end), end);
    }
}

void OpenCellComboBox(HWND pane)
{
    if (pane == nullptr || (DataWin.cellEditor != nullptr && IsWindow(DataWin.cellEditor))) return;
    g_editor.cancelled = false;
    int32_t column = 0;
    int32_t row = 0;
    ShowCurrentCell(pane, column, row);
    WCHAR text[kCellTextCapacity] = {};
    uint16_t attributes = 0;
    GetCellText(column, row, WideSpan(text), attributes);
    const int32_t n = CollectColumnTexts(true, column, row, WideView(text));
    const int32_t lines = n == 0 ? 1 : (n < kComboVisibleLines ? n : kComboVisibleLines);
    int32_t x = 0;
    int32_t y = 0;
    PrepareCell(pane, column, x, y);
    const int32_t charW = DataWin.metrics.charWidth;
    HWND combo = CreateWindowExW(
        ReadingStyle(), u"ComboBox", u"",
        WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_SORT | CBS_HASSTRINGS, x - 1,
        y - 1, (GetColumnWidth(column) + 1) * charW + 3, (lines + 3) * DataWin.metrics.textHeight,
        pane, nullptr, nullptr, nullptr);
    if (combo == nullptr) return;
    int32_t alignment = 0;
    CreateCellFont(column, row, g_editor.font, alignment);
    SendMessageW(combo, WM_SETFONT, reinterpret_cast<WPARAM>(g_editor.font), FALSE);
    for (int32_t i = 0; i < kValueListEntries && g_valueList[i][0] != 0; ++i)
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(g_valueList[i]));
    SendMessageW(combo, CB_SETEXTENDEDUI, TRUE, 0);
    SendMessageW(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    g_standardComboProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(combo, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CellComboProc)));
    SetFocus(combo);
    BeginEditing(combo, pane, true, column, row, WideView(text));
    SetCursorKind(0);
}

LRESULT CALLBACK CellEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_KEYDOWN: return EditKeyDown(edit, wParam, lParam);
    case WM_CHAR: return EditChar(edit, wParam, lParam);
    case WM_LBUTTONDOWN:
        g_editor.caretMode = true;
        InsertTextAtCaret(edit, 0);
        IdleStatusText();
        ApplyCommandStates();
        return StandardEdit(edit, message, wParam, lParam);
    case WM_LBUTTONUP:
        InsertTextAtCaret(edit, 0);
        ApplyCommandStates();
        return StandardEdit(edit, message, wParam, lParam);
    case kSelectAllMessage:
        StandardEdit(edit, EM_SETSEL, 0, -1);
        return StandardEdit(edit, message, wParam, lParam);
    case kWindowKindMessage:
    case kCanSelectAllMessage:
    case kCanCutMessage:
    case kCanCopyMessage:
    case kCanPasteMessage:
    case kCanUndoMessage:
    case kCanClearMessage:
    case kUndoOperationMessage: return AnswerEditQuestion(edit, message);
    case WM_DESTROY: {
        FinishEditing(edit, false);
        return StandardEdit(edit, message, wParam, lParam);
    }
    default: return StandardEdit(edit, message, wParam, lParam);
    }
}

LRESULT CALLBACK CellComboProc(HWND combo, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_KEYDOWN:
        if (wParam == VK_DELETE || wParam == VK_LEFT || wParam == VK_RIGHT)
            return CloseAndPass(combo, WM_KEYDOWN, wParam, lParam);
        return StandardCombo(combo, message, wParam, lParam);
    case WM_CHAR:
        switch (wParam) {
        case VK_ESCAPE:
            g_editor.cancelled = true;
            DestroyWindow(combo);
            return 0;
        case VK_RETURN:
            // The cell stays current and keeps its frame.
            DestroyWindow(combo);
            return 0;
        case VK_TAB:
            DataWin.frameShown = false;
            return CloseAndPass(combo, WM_CHAR, wParam, lParam);
        default: return StandardCombo(combo, message, wParam, lParam);
        }
    case kWindowKindMessage: return kEditorWindowKind;
    case kSelectAllMessage:
    case kCanSelectAllMessage:
    case kCanCutMessage:
    case kCanCopyMessage:
    case kCanPasteMessage:
    case kCanUndoMessage:
    case kCanClearMessage:
    case kUndoOperationMessage: return 0;
    case WM_DESTROY: {
        FinishEditing(combo, true);
        return StandardCombo(combo, message, wParam, lParam);
    }
    default: return StandardCombo(combo, message, wParam, lParam);
    }
}
