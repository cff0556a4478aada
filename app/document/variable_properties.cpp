/*
 * Runs the modal properties dialog of a variable or filter and applies the result on OK.
 * EditVariableOrFilterProperties keeps the state on its stack and publishes it in g_state, where
 * the dialog, grid and cell editor procedures find it. For a variable, the list view itself holds
 * the value labels while the dialog runs: they are loaded into its rows at opening, changed there
 * by the commands, and read back by ConfirmProperties. One edit control lies over the cell being
 * edited, and every command that reads, deletes or reorders rows closes it first, so that its text
 * has reached the grid.
 */
#include "app/document/variable_properties.h"

#include "app/base/dialog_keyboard.h"
#include "app/base/dialog_runner.h"
#include "app/base/enhanced_edit.h"
#include "app/base/environment.h"
#include "app/base/fonts.h"
#include "app/base/number_format.h"
#include "app/base/number_parse.h"
#include "app/base/sorting.h"
#include "app/base/string_compare.h"
#include "app/base/text_fields.h"
#include "app/base/ui_strings.h"
#include "app/document/data_values.h"
#include "app/document/variable_dialog_services.h"
#include "app/document/variables_list.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/data_window.h"
#include "lang/document_ids.h"
#include "platform/common_controls.h"
#include "platform/user.h"

#include <string>
#include <vector>

namespace {

// The frame's question to the focus window, which a cell editor answers as
// an in-cell editor.
constexpr UINT kWindowKindQuery = WM_APP + 20;
constexpr LRESULT kInCellEditorKind = 2;

// These are list view subitem indexes. Subitem 0 holds the row number, which cannot be edited or
// sorted by.
constexpr int kValueColumn = 1;
constexpr int kLabelColumn = 2;
constexpr int kColumnCount = 3;
// A heading id of 0 means no string is loaded, so the row number column gets an empty heading.
constexpr uint32_t kColumnHeadings[kColumnCount] = {0, IDS_VALUE_COLUMN, IDS_VALUE_LABEL_COLUMN};
constexpr int kColumnWidths[kColumnCount] = {30, 60, 90};

struct PropertiesDialogState {
    HWND cellEditor = nullptr;
    HWND grid = nullptr;
    // The window procedures that GridProc and CellEditorProc replaced. Messages are passed on to
    // them, and each is put back when its window is destroyed.
    WNDPROC gridProcedure = nullptr;
    WNDPROC editorProcedure = nullptr;
    int32_t kind = kVariablesList;
    // The cell the editor was last opened on. Both keep their values after the editor closes, so
    // cellEditor alone tells whether one is open.
    int32_t editRow = 0;
    int32_t editColumn = 0;
    // The name given by the caller until OK, then the text of the name field. ConfirmProperties
    // copies the old one before it overwrites this.
    WCHAR name[kNameCapacity] = {};
    WCHAR label[kNameCapacity] = {};
    // The name as the dialog opened: the one renamed, and the one filling
    // from the data evaluates.
    WCHAR openingName[kNameCapacity] = {};
    // The direction the next sort of each column uses: 1 ascending, -1 descending. SortByColumn
    // flips its column's entry after each sort.
    int32_t sortDirection[kColumnCount] = {1, 1, 1};
};
// The dialog is modal and never opens over itself: one state, the one of
// the running dialog (null while none runs).
PropertiesDialogState* g_state = nullptr;

// --- The grid's cells -----------------------------------------------------

struct GridRow {
    // The row number is not kept here, because it follows from the position and Renumber writes it
    // again.
    std::u16string value;
    std::u16string label;
};

int RowCount(HWND grid)
{
    return static_cast<int>(SendMessageW(grid, LVM_GETITEMCOUNT, 0, 0));
}

// The text goes through a fixed buffer, so a longer one comes back cut to kNameCapacity - 1
// characters.
std::u16string GridCell(HWND grid, int row, int column)
{
    WCHAR text[kNameCapacity] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = kNameCapacity;
    SendMessageW(grid, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return std::u16string(WideView(text).view());
}

// The cast is needed because LVITEMW has one non-const text pointer for reading and writing; when
// a text is set, the control only reads from it.
void SetGridCell(HWND grid, int row, int column, const std::u16string& text)
{
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = const_cast<LPWSTR>(text.c_str());
    SendMessageW(grid, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

// Indexes count from 0 and the numbers shown from 1, so index 0 gives "1".
std::u16string RowNumber(int index)
{
    WCHAR number[16] = {};
    IntegerToText(index + 1, WideSpan(number));
    return std::u16string(WideView(number).view());
}

// The row is first inserted with its number and then gets its other cells. Empty texts need no
// message, since the cells of a new item start empty. The cells are set on the index the control
// returns, and -1, a failed insertion, ends the function.
void AppendRow(HWND grid, const std::u16string& value, const std::u16string& label)
{
    const int index = RowCount(grid);
    const std::u16string number = RowNumber(index);
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = index;
    item.pszText = const_cast<LPWSTR>(number.c_str());
    item.lParam = index;
    const int row = static_cast<int>(SendMessageW(grid, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    if (row < 0) return;
    if (!value.empty()) SetGridCell(grid, row, kValueColumn, value);
    if (!label.empty()) SetGridCell(grid, row, kLabelColumn, label);
}

// Needed after rows were deleted or rewritten: the number shown and the item's lParam both hold
// the row's position, and neither follows by itself when rows above go away.
void Renumber(HWND grid)
{
    const int count = RowCount(grid);
    for (int i = 0; i < count; ++i) {
        LVITEMW item{};
        item.mask = LVIF_PARAM;
        item.iItem = i;
        item.lParam = i;
        SendMessageW(grid, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        SetGridCell(grid, i, 0, RowNumber(i));
    }
}

// Only the value and the label count; the row number is present even in the row kept for new
// input.
bool RowIsEmpty(HWND grid, int row)
{
    return GridCell(grid, row, kValueColumn).empty() && GridCell(grid, row, kLabelColumn).empty();
}

bool RowSelected(HWND grid, int row)
{
    return (SendMessageW(grid, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED) & LVIS_SELECTED) != 0;
}

// A row of -1 addresses every item of the list view; OpenCellEditor uses this to clear the whole
// selection.
void SelectRow(HWND grid, int row, bool selected)
{
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED;
    item.state = selected ? LVIS_SELECTED : 0;
    SendMessageW(grid, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

std::vector<GridRow> ReadRows(HWND grid)
{
    std::vector<GridRow> rows;
    const int count = RowCount(grid);
    rows.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        rows.push_back({GridCell(grid, i, kValueColumn), GridCell(grid, i, kLabelColumn)});
    return rows;
}

// Decides whether a cell counts as a number or as text. CompareRows and StoreValueLabels both ask
// here, so sorting and storing agree. The value is written even when the result is false, so
// callers must test the result first.
bool ReadNumber(const std::u16string& text, double& value)
{
    bool ok = false;
    value = TextToReal(1, WideView(std::u16string_view(text)), ok);
    return ok;
}

// Delete, Up and Down work on the selected rows, so they are enabled only while at least one row
// is selected.
void UpdateRowButtons(HWND dialog)
{
    HWND grid = GetDlgItem(dialog, IDC_PROPERTIES_GRID);
    const BOOL any = SendMessageW(grid, LVM_GETSELECTEDCOUNT, 0, 0) > 0 ? TRUE : FALSE;
    EnableWindow(GetDlgItem(dialog, IDC_PROPERTIES_DELETE), any);
    EnableWindow(GetDlgItem(dialog, IDC_PROPERTIES_UP), any);
    EnableWindow(GetDlgItem(dialog, IDC_PROPERTIES_DOWN), any);
}

// --- The cell editor ------------------------------------------------------

// The editor's text goes into its cell; a last row that now holds both a
// value and a label gets an empty row below it, so that there is always a
// row for the next value label.
void StoreEditorText(PropertiesDialogState& state, HWND editor)
{
    WCHAR text[kNameCapacity] = {};
    GetWindowTextW(editor, text, kNameCapacity);
    HWND grid = state.grid;
    const int row = state.editRow;
    // A row outside the grid drops the text instead of writing it to another cell.
    if (row < 0 || row >= RowCount(grid)) return;
    SetGridCell(grid, row, state.editColumn, std::u16string(WideView(text).view()));
    // The cell is written before this test, which reads both cells back. With three rows,
    // completing the row at index 2 appends an empty one at index 3; completing the row at index 1
    // appends nothing.
    if (row == RowCount(grid) - 1 && !GridCell(grid, row, kValueColumn).empty() &&
        !GridCell(grid, row, kLabelColumn).empty())
        AppendRow(grid, u"", u"");
}

// Stores the open editor's text and destroys it; nothing when none is open.
void CloseCellEditor(PropertiesDialogState& state)
{
    HWND editor = state.cellEditor;
    if (!editor) return;
    // Cleared first: the destruction takes the focus away from the editor,
    // and its kill-focus must not close it a second time.
    state.cellEditor = nullptr;
    StoreEditorText(state, editor);
    DestroyWindow(editor);
}

// Passes a message to the edit control's own procedure, or to the default one when there is no
// state or no saved procedure.
LRESULT CallEditor(HWND editor, UINT message, WPARAM wParam, LPARAM lParam)
{
    return g_state && g_state->editorProcedure
               ? CallWindowProcW(g_state->editorProcedure, editor, message, wParam, lParam)
               : DefWindowProcW(editor, message, wParam, lParam);
}

LRESULT EditorKeyDown(HWND editor, WPARAM key, LPARAM lParam)
{
    PropertiesDialogState& state = *g_state;
    switch (key) {
    case VK_UP:
    case VK_DOWN: {
        HWND grid = state.grid;
        // The editor window is gone after this call, so the key goes to the grid, whose own
        // procedure then moves through the rows.
        CloseCellEditor(state);
        SendMessageW(grid, WM_KEYDOWN, key, lParam);
        return 0;
    }
    // The Insert key goes to InsertTextAtCaret alone; the edit control does not get it.
    case VK_INSERT: InsertTextAtCaret(editor, VK_INSERT); return 0;
    case VK_LEFT:
    case VK_RIGHT:
        // A nonzero answer means the arrow key has been dealt with, and only otherwise does the
        // edit control move its caret.
        if (InsertTextAtCaret(editor, static_cast<UINT>(key))) return 0;
        return CallEditor(editor, WM_KEYDOWN, key, lParam);
    default: {
        const LRESULT result = CallEditor(editor, WM_KEYDOWN, key, lParam);
        // The edit control's handling of the key may have ended with the window destroyed, so its
        // handle is tested before it is used again.
        if (IsWindow(editor)) InsertTextAtCaret(editor, 0);
        return result;
    }
    }
}

// Tab and Enter move on: the value's label, or the next row's value.
LRESULT EditorChar(HWND editor, WPARAM ch, LPARAM lParam)
{
    PropertiesDialogState& state = *g_state;
    if (ch == u'\t' || ch == u'\r') {
        // The target is worked out before the editor closes. From the value of row 2 it is the
        // label of row 2; from the label of row 2 it is the value of row 3. In the last row,
        // closing the editor appends a row if value and label are both filled, so the next row
        // then exists; if the value is empty, the target lies past the end and OpenCellEditor
        // opens nothing.
        const int row = state.editColumn >= kLabelColumn ? state.editRow + 1 : state.editRow;
        const int column = state.editColumn >= kLabelColumn ? kValueColumn : kLabelColumn;
        HWND grid = state.grid;
        CloseCellEditor(state);
        SendMessageW(grid, kOpenCellEditorMessage, static_cast<WPARAM>(row), column);
        return 0;
    }
    if (ch == VK_BACK) InsertTextAtCaret(editor, VK_BACK);
    const LRESULT result = CallEditor(editor, WM_CHAR, ch, lParam);
    if (IsWindow(editor)) InsertTextAtCaret(editor, 0);
    return result;
}

LRESULT CALLBACK CellEditorProc(HWND editor, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!g_state) return DefWindowProcW(editor, message, wParam, lParam);
    PropertiesDialogState& state = *g_state;
    switch (message) {
    case kWindowKindQuery: return kInCellEditorKind;
    case WM_GETDLGCODE:
        // Tab and Enter move between the cells, not between the controls.
        return CallEditor(editor, message, wParam, lParam) | DLGC_WANTALLKEYS | DLGC_WANTTAB;
    case WM_KILLFOCUS: {
        // The edit control handles the loss of focus while its window still exists, and the result
        // is kept because CloseCellEditor destroys that window. When the closing itself caused
        // this message, cellEditor is already null and nothing more is done.
        const LRESULT result = CallEditor(editor, message, wParam, lParam);
        if (state.cellEditor == editor) CloseCellEditor(state);
        return result;
    }
    case WM_DESTROY: {
        // Destroyed with the dialog while open: its text is stored all the
        // same.
        if (state.cellEditor == editor) {
            // Cleared before the text is stored, as in CloseCellEditor. When that function started
            // the destruction, the test above fails and the text is not stored twice.
            state.cellEditor = nullptr;
            StoreEditorText(state, editor);
        }
        // The control's own procedure is put back before it gets WM_DESTROY, so the messages that
        // still follow go straight to it and no longer depend on the dialog's state.
        WNDPROC own = state.editorProcedure;
        SetWindowLongPtrW(editor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(own));
        return own ? CallWindowProcW(own, editor, message, wParam, lParam)
                   : DefWindowProcW(editor, message, wParam, lParam);
    }
    case WM_KEYDOWN: return EditorKeyDown(editor, wParam, lParam);
    case WM_CHAR: return EditorChar(editor, wParam, lParam);
    default: return CallEditor(editor, message, wParam, lParam);
    }
}

// The grid's counterpart of CallEditor. Calling it directly passes a message to the list view
// without going through GridProc again.
LRESULT CallGrid(HWND grid, UINT message, WPARAM wParam, LPARAM lParam)
{
    return g_state && g_state->gridProcedure
               ? CallWindowProcW(g_state->gridProcedure, grid, message, wParam, lParam)
               : DefWindowProcW(grid, message, wParam, lParam);
}

// Opens the editor over a cell of the value or label column. By a click
// the click is handed on, so that the caret lands where the user clicked;
// by message the whole text is selected.
void OpenCellEditor(PropertiesDialogState& state, int row, int column, bool byClick, LPARAM point)
{
    HWND grid = state.grid;
    SelectRow(grid, -1, false);
    if (state.cellEditor) {
        // The cell is already being edited, so no second editor is made. A click goes to the list
        // view's own procedure; sent as a message, it would come back here through GridProc.
        if (state.editRow == row && state.editColumn == column) {
            if (byClick) CallGrid(grid, WM_LBUTTONDOWN, 0, point);
            return;
        }
        CloseCellEditor(state);
    }
    // Tested after the earlier editor is closed, because storing its text can append the row now
    // asked for. Column 0 is refused, so row numbers stay read-only.
    if (row < 0 || row >= RowCount(grid) || column < kValueColumn || column > kLabelColumn) return;
    state.editRow = row;
    state.editColumn = column;
    RECT cell{};
    // LVM_GETSUBITEMRECT takes its input in the rectangle it fills: top is the subitem index and
    // left the part wanted.
    cell.top = column;
    cell.left = LVIR_BOUNDS;
    if (!SendMessageW(grid, LVM_GETSUBITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&cell))) return;
    const std::u16string text = GridCell(grid, row, column);
    // The editor is a child of the grid, so the cell rectangle serves as its coordinates. A cell
    // from 30 to 90 across and 20 to 38 down gives an editor at 33, 22 that is 57 wide and 14
    // high: it ends at the cell's right edge and leaves two pixels above and below.
    HWND editor = CreateWindowExW(0, u"Edit", text.c_str(),
                                  WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | ES_AUTOHSCROLL | ES_WANTRETURN,
                                  cell.left + 3, cell.top + 2, cell.right - cell.left - 3,
                                  cell.bottom - cell.top - 4, grid, nullptr, nullptr, nullptr);
    if (!editor) return;
    if (HFONT font = GetMessageFont(0)) SendMessageW(editor, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SendMessageW(editor, EM_LIMITTEXT, kNameLength, 0);
    // Set before the editor gets the focus, because CellEditorProc compares its window with this
    // field to decide whether a kill-focus or a destruction still has text to store.
    state.cellEditor = editor;
    state.editorProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(editor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CellEditorProc)));
    EnableWindow(editor, TRUE);
    SetFocus(editor);
    if (byClick) {
        // The point is in grid coordinates and is converted to the editor's. The casts to int16_t
        // keep the sign of coordinates left of or above the window. The button-up follows at once,
        // so that the edit control does not stay in a mouse selection.
        POINT at{static_cast<int16_t>(LOWORD(point)), static_cast<int16_t>(HIWORD(point))};
        MapWindowPoints(grid, editor, &at, 1);
        SendMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        SendMessageW(editor, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    } else {
        SendMessageW(editor, EM_SETSEL, 0, -1);
    }
}

LRESULT CALLBACK GridProc(HWND grid, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!g_state) return DefWindowProcW(grid, message, wParam, lParam);
    PropertiesDialogState& state = *g_state;
    switch (message) {
    case WM_DESTROY: {
        WNDPROC own = state.gridProcedure;
        SetWindowLongPtrW(grid, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(own));
        return own ? CallWindowProcW(own, grid, message, wParam, lParam)
                   : DefWindowProcW(grid, message, wParam, lParam);
    }
    case WM_VSCROLL:
        // The editor was placed at a fixed spot over its cell, and scrolling would move the rows
        // away beneath it.
        CloseCellEditor(state);
        return CallGrid(grid, message, wParam, lParam);
    case WM_LBUTTONDOWN: {
        LVHITTESTINFO hit{};
        hit.pt.x = static_cast<int16_t>(LOWORD(lParam));
        hit.pt.y = static_cast<int16_t>(HIWORD(lParam));
        SendMessageW(grid, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit));
        // A click on a value or label cell opens the editor and is kept from the list view, so it
        // selects no row. A click on the row number or outside the rows closes the editor and goes
        // on to the list view, which handles selection.
        if (hit.iItem >= 0 && hit.iSubItem > 0) {
            OpenCellEditor(state, hit.iItem, hit.iSubItem, true, lParam);
            return 0;
        }
        CloseCellEditor(state);
        return CallGrid(grid, message, wParam, lParam);
    }
    case kOpenCellEditorMessage:
        OpenCellEditor(state, static_cast<int>(wParam), static_cast<int>(lParam), false, 0);
        return 0;
    default: return CallGrid(grid, message, wParam, lParam);
    }
}

// --- The grid's commands --------------------------------------------------

void SetUpGrid(HWND dialog, PropertiesDialogState& state)
{
    HWND grid = state.grid;
    SendMessageW(grid, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT,
                 LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    for (int c = 0; c < kColumnCount; ++c) {
        WCHAR heading[kNameCapacity] = {};
        if (kColumnHeadings[c]) LoadUiString(kColumnHeadings[c], WideSpan(heading));
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.cx = kColumnWidths[c];
        column.pszText = heading;
        column.iSubItem = c;
        SendMessageW(grid, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column));
    }
    // A name without an entry, as for a new variable, skips the loop and leaves just the empty
    // row.
    ListEntry* entry = FindVariable(WideView(state.name));
    bool first = true;
    double value = 0;
    WCHAR valueText[kNameCapacity] = {};
    WCHAR label[kNameCapacity] = {};
    while (entry && NextValueLabel(entry, first, value, WideSpan(valueText), WideSpan(label)))
        AppendRow(grid, std::u16string(WideView(valueText).view()), std::u16string(WideView(label).view()));
    AppendRow(grid, u"", u"");
    // The rows above were added before the subclassing. From here on, clicks and scrolling pass
    // through GridProc, which relies on the procedure saved here.
    state.gridProcedure =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(grid, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&GridProc)));
    UpdateRowButtons(dialog);
}

void DeleteSelectedRows(HWND dialog, PropertiesDialogState& state)
{
    CloseCellEditor(state);
    HWND grid = state.grid;
    // Runs from the last row up, because a deletion shifts the rows below it: going down, the row
    // after a deleted one would take its index and be skipped.
    for (int i = RowCount(grid) - 1; i >= 0; --i)
        if (RowSelected(grid, i)) SendMessageW(grid, LVM_DELETEITEM, static_cast<WPARAM>(i), 0);
    // The row for a new value label stays.
    if (RowCount(grid) == 0 || !RowIsEmpty(grid, RowCount(grid) - 1)) AppendRow(grid, u"", u"");
    // The remaining rows still carry their old numbers. After deleting the second of four they
    // would read 1, 3, 4.
    Renumber(grid);
    EnableWindow(GetDlgItem(dialog, IDC_PROPERTIES_DELETE), FALSE);
    UpdateRowButtons(dialog);
    SetFocus(grid);
}

// Numbers by value, other texts by the shared text order; -direction,
// 0 or +direction.
int CompareRows(const std::u16string& a, const std::u16string& b, int direction)
{
    // The comparison is by value only if both texts are numbers: "2" against "10" gives -1 for
    // direction 1 and 1 for direction -1. A number against a text falls through to the text order.
    double x = 0, y = 0;
    if (ReadNumber(a, x) && ReadNumber(b, y)) return x == y ? 0 : (x < y ? -direction : direction);
    const uint8_t order = CompareStrings(WideView(std::u16string_view(a)), WideView(std::u16string_view(b)));
    return order == kCompareEqual ? 0 : (order == kCompareLess ? -direction : direction);
}

// Replaces the whole grid. The caller passes only filled rows, and the empty row for new input is
// added again at the end.
void WriteRows(HWND grid, const std::vector<GridRow>& rows)
{
    SendMessageW(grid, LVM_DELETEALLITEMS, 0, 0);
    for (const GridRow& row : rows) AppendRow(grid, row.value, row.label);
    AppendRow(grid, u"", u"");
    Renumber(grid);
}

// The text order is not a strict weak order: an insertion sort, which
// stays in bounds whatever the comparison answers, and keeps equal rows in
// their order.
void SortByColumn(HWND dialog, PropertiesDialogState& state, int column)
{
    if (column != kValueColumn && column != kLabelColumn) return;
    CloseCellEditor(state);
    const CursorKind earlier = SetCursorKind(1);
    // Empty rows are left out, so that the input row is not sorted in among the others; WriteRows
    // puts it back at the end.
    std::vector<GridRow> rows;
    for (GridRow& row : ReadRows(state.grid))
        if (!row.value.empty() || !row.label.empty()) rows.push_back(std::move(row));
    const int direction = state.sortDirection[column];
    for (size_t i = 1; i < rows.size(); ++i) {
        // The moving row is held apart because the shifts overwrite its place. For 3, 1, 2
        // ascending, taking out 1 shifts 3 and gives 1, 3, 2; taking out 2 shifts 3 again, stops
        // at 1 and gives 1, 2, 3.
        GridRow moving = std::move(rows[i]);
        size_t j = i;
        while (j > 0) {
            const std::u16string& left = column == kValueColumn ? rows[j - 1].value : rows[j - 1].label;
            const std::u16string& right = column == kValueColumn ? moving.value : moving.label;
            if (CompareRows(left, right, direction) <= 0) break;
            rows[j] = std::move(rows[j - 1]);
            --j;
        }
        rows[j] = std::move(moving);
    }
    // The next click on the same heading sorts the other way; the other column keeps its own
    // direction.
    state.sortDirection[column] = -direction;
    WriteRows(state.grid, rows);
    UpdateRowButtons(dialog);
    SetFocus(state.grid);
    SetCursorKind(earlier);
}

// Only the texts change places. The items stay, so their numbers and lParam remain right without
// Renumber. Row b ends selected and row a unselected, which suits the caller: it passes a selected
// row as a and an unselected neighbour as b.
void SwapRowTexts(HWND grid, int a, int b)
{
    const std::u16string value = GridCell(grid, a, kValueColumn);
    const std::u16string label = GridCell(grid, a, kLabelColumn);
    SetGridCell(grid, a, kValueColumn, GridCell(grid, b, kValueColumn));
    SetGridCell(grid, a, kLabelColumn, GridCell(grid, b, kLabelColumn));
    SetGridCell(grid, b, kValueColumn, value);
    SetGridCell(grid, b, kLabelColumn, label);
    SelectRow(grid, b, true);
    SelectRow(grid, a, false);
}

// Each selected row whose neighbour on that side is not selected changes
// places with it; a block of selected rows thus moves as a whole, and a
// block at the edge stays.
void MoveSelectedRows(PropertiesDialogState& state, bool up)
{
    CloseCellEditor(state);
    HWND grid = state.grid;
    const int count = RowCount(grid);
    if (count <= 1) return;
    // The scan starts at the edge the rows move towards. With A, B, C, D and B and C selected,
    // moving up first gives B, A, C, D; then C finds an unselected row above it, giving B, C, A,
    // D. Scanned the other way, C would find B still selected and stay behind.
    if (up) {
        for (int i = 1; i < count; ++i)
            if (RowSelected(grid, i) && !RowSelected(grid, i - 1)) SwapRowTexts(grid, i, i - 1);
    } else {
        for (int i = count - 2; i >= 0; --i)
            if (RowSelected(grid, i) && !RowSelected(grid, i + 1)) SwapRowTexts(grid, i, i + 1);
    }
    SetFocus(grid);
}

// Each value the name takes in the data that the grid does not hold yet
// (ignoring case) becomes a row with itself as label, up to 255 rows. Esc
// ends the filling where it is.
void FillFromData(HWND dialog, PropertiesDialogState& state, WideView openingName)
{
    CloseCellEditor(state);
    HWND grid = state.grid;
    // The empty input row is taken out first, so that the new rows follow directly on the filled
    // ones.
    const int last = RowCount(grid) - 1;
    if (last >= 0 && RowIsEmpty(grid, last)) SendMessageW(grid, LVM_DELETEITEM, static_cast<WPARAM>(last), 0);
    std::vector<std::u16string> values;
    for (GridRow& row : ReadRows(grid)) values.push_back(std::move(row.value));
    // The values already in the grid go in at the front of the list, so that they are not gathered
    // again. Everything from this index on is new: with 3 held and 5 in the list afterwards, the
    // entries at 3 and 4 become rows.
    const size_t held = values.size();
    const CursorKind earlier = SetCursorKind(2);
    const bool whole = GatherDistinctValues(openingName, kMostFilledValues, true, values);
    for (size_t i = held; i < values.size(); ++i) AppendRow(grid, values[i], values[i]);
    SetCursorKind(earlier);
    if (!whole) return;
    AppendRow(grid, u"", u"");
    Renumber(grid);
    UpdateRowButtons(dialog);
    SetFocus(grid);
}

void OpenEditorOnName(HWND dialog, PropertiesDialogState& state)
{
    WCHAR text[kNameCapacity] = {};
    GetDlgItemTextW(dialog, IDC_PROPERTIES_NAME, text, kNameCapacity);
    const DialogShellServices& shell = GetDialogShellServices();
    // The dialog's kinds, 1 for a variable and 2 for a filter, are also the numbers of the
    // matching editors, so the kind is passed unchanged. The field is written only if the editor
    // was confirmed; without an editor service the text stays as it is.
    if (shell.OpenVariableEditor && shell.OpenVariableEditor(dialog, state.kind, WideSpan(text)))
        SetDlgItemTextW(dialog, IDC_PROPERTIES_NAME, text);
    BringWindowToTop(dialog);
}

// --- OK -------------------------------------------------------------------

void StoreValueLabels(HWND grid, WideView name)
{
    ListEntry* entry = FindVariable(name);
    if (!entry) return;
    // All old value labels go first, so that one deleted from the grid also disappears from the
    // variable. The entry must exist by now, which is why ConfirmProperties stores the name's
    // label before calling this.
    FreeValueLabels(entry);
    for (const GridRow& row : ReadRows(grid)) {
        // A label without a value has nothing to be attached to and is not stored; this also
        // passes over the empty input row.
        if (row.value.empty()) continue;
        const WideView label{std::u16string_view(row.label)};
        double number = 0;
        // A value of "2" is stored as the number 2 with no text; "north" is stored as
        // kTextCodeValue with the text "north".
        if (ReadNumber(row.value, number))
            SetValueLabel(entry, number, WideView(), label);
        else
            SetValueLabel(entry, kTextCodeValue, WideView(std::u16string_view(row.value)), label);
    }
}

void ConfirmProperties(HWND dialog, PropertiesDialogState& state)
{
    CloseCellEditor(state);
    // EndDialog only marks the dialog for closing. Its window is destroyed after the dialog
    // procedure returns, so the fields and the grid can still be read below.
    EndDialog(dialog, IDOK);
    WCHAR oldName[kNameCapacity] = {};
    CopyString(WideSpan(oldName), WideView(state.name));
    GetDlgItemTextW(dialog, IDC_PROPERTIES_NAME, state.name, kNameCapacity);
    GetDlgItemTextW(dialog, IDC_PROPERTIES_LABEL, state.label, kNameCapacity);
    const WideView name(state.name);
    // A change of case alone does not count as a new name and leaves the column heading as it is.
    if (name.length() > 0 && !StringsEqualNoCase(name, WideView(oldName))) {
        int32_t column = -1;
        // The old name is empty when the dialog was opened for a new entry, and then there is no
        // column to rename. Row 0 is the heading cell; the name is copied because SetCellText
        // takes a writable span.
        if (oldName[0] && FindColumnByName(WideView(oldName), column)) {
            WCHAR header[kNameCapacity] = {};
            CopyString(WideSpan(header), name);
            SetCellText(column, 0, WideSpan(header));
            RefreshDataWindow();
        }
    }
    // Must come before StoreValueLabels, which looks the entry up by the new name and stores
    // nothing if it finds none.
    SetVariableOrFilterLabel(state.kind, name, WideView(state.label), -1);
    if (state.kind == kVariablesList && name.length() > 0) StoreValueLabels(state.grid, name);
}

void InitPropertiesDialog(HWND dialog, PropertiesDialogState& state)
{
    state.grid = GetDlgItem(dialog, IDC_PROPERTIES_GRID);
    // Copied now because state.name is overwritten at OK and the name field can change at any time
    // before that.
    CopyString(WideSpan(state.openingName), WideView(state.name));
    WCHAR label[kNameCapacity] = {};
    GetVariableOrFilterLabel(state.kind, false, WideView(state.name), WideSpan(label));
    SendDlgItemMessageW(dialog, IDC_PROPERTIES_NAME, EM_LIMITTEXT, kNameLength, 0);
    SendDlgItemMessageW(dialog, IDC_PROPERTIES_LABEL, EM_LIMITTEXT, kNameLength, 0);
    SetDlgItemTextW(dialog, IDC_PROPERTIES_NAME, state.name);
    SetDlgItemTextW(dialog, IDC_PROPERTIES_LABEL, label);
    EnhanceExpressionEdit(dialog, IDC_PROPERTIES_NAME, state.kind, true);
    EnhanceDialogEdit(dialog, IDC_PROPERTIES_LABEL);
    if (HFONT bold = GetArialBoldFont())
        SendDlgItemMessageW(dialog, IDC_PROPERTIES_EDITOR, WM_SETFONT, reinterpret_cast<WPARAM>(bold), FALSE);
    // What follows sets up the grid and its arrow buttons, which belong to the variable dialog; a
    // filter has no value labels.
    if (state.kind != kVariablesList || !state.grid) return;
    // The arrows are glyphs of a symbol font, the ones each font has.
    const HFONT arrows = RunningUnderWine ? GetSymbolFont() : GetWingdingsFont();
    // These character codes belong to the font chosen above. Both depend on RunningUnderWine, so a
    // change to one needs the matching change to the other.
    const WCHAR up[2] = {static_cast<WCHAR>(RunningUnderWine ? 0x00AD : 0xF0E9), 0};
    const WCHAR down[2] = {static_cast<WCHAR>(RunningUnderWine ? 0x00AF : 0xF0EA), 0};
    for (const int id : {IDC_PROPERTIES_UP, IDC_PROPERTIES_DOWN})
        if (arrows) SendDlgItemMessageW(dialog, id, WM_SETFONT, reinterpret_cast<WPARAM>(arrows), FALSE);
    SetDlgItemTextW(dialog, IDC_PROPERTIES_UP, up);
    SetDlgItemTextW(dialog, IDC_PROPERTIES_DOWN, down);
    SetUpGrid(dialog, state);
}

void HandleGridNotice(HWND dialog, PropertiesDialogState& state, const NMHDR* header)
{
    if (!header || header->idFrom != IDC_PROPERTIES_GRID) return;
    const UINT code = header->code;
    // A selection can change by mouse, by keyboard or through SelectRow, so the buttons are
    // brought up to date on each change notice and on each click.
    if (code == LVN_ITEMCHANGED || code == static_cast<UINT>(NM_CLICK)) {
        UpdateRowButtons(dialog);
    } else if (code == static_cast<UINT>(LVN_COLUMNCLICK)) {
        // For this notice the header is the first member of an NMLISTVIEW, whose iSubItem is the
        // column clicked.
        SortByColumn(dialog, state, reinterpret_cast<const NMLISTVIEW*>(header)->iSubItem);
    }
}

} // namespace

bool EditVariableOrFilterProperties(int32_t kind, HWND owner, WideView name)
{
    PropertiesDialogState state;
    // Any kind other than the filter's is treated as a variable.
    state.kind = kind == kFiltersList ? kFiltersList : kVariablesList;
    CopyString(WideSpan(state.name), name);
    // Must stay in scope until RunDialog returns, since the Help button asks for the current help
    // id while the dialog runs.
    const ScopedDialogHelpId help(state.kind == kFiltersList ? kFilterPropertiesHelpId
                                                             : kVariablePropertiesHelpId);
    // The earlier pointer is put back after the run, so that g_state does not go on pointing at
    // this function's local state once it has returned.
    PropertiesDialogState* earlier = g_state;
    g_state = &state;
    const int32_t result =
        RunDialog(owner, PropertiesDialogProc,
                  state.kind == kFiltersList ? IDD_FILTER_PROPERTIES : IDD_VARIABLE_PROPERTIES, 1, 0);
    g_state = earlier;
    return result == IDOK;
}

INT_PTR CALLBACK PropertiesDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = FALSE;
    // The handling shared by the dialogs comes first; when it takes a message, its result is
    // returned and the cases below do not see it.
    if (RouteCommonDialogMessage(dialog, message, wParam, lParam, kPropertiesDialogSlot, result))
        return result;
    if (!g_state) return FALSE;
    PropertiesDialogState& state = *g_state;
    switch (message) {
    case WM_INITDIALOG: InitPropertiesDialog(dialog, state); return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_PROPERTIES_EDITOR: OpenEditorOnName(dialog, state); return TRUE;
        case IDC_PROPERTIES_DELETE: DeleteSelectedRows(dialog, state); return TRUE;
        case IDC_PROPERTIES_FILL: FillFromData(dialog, state, WideView(state.openingName)); return TRUE;
        case IDC_PROPERTIES_UP: MoveSelectedRows(state, true); return TRUE;
        case IDC_PROPERTIES_DOWN: MoveSelectedRows(state, false); return TRUE;
        case IDC_PROPERTIES_HELP:
            GetVariableDialogServices().ShowHelpTopic(GetVariableDialogServices().CurrentHelpId());
            return TRUE;
        case IDOK: ConfirmProperties(dialog, state); return TRUE;
        // Closing the editor writes its text to the grid only, and the grid is discarded with the
        // dialog, so Cancel changes no list.
        case IDCANCEL: CloseCellEditor(state); EndDialog(dialog, IDCANCEL); return TRUE;
        default: return FALSE;
        }
    case WM_NOTIFY: HandleGridNotice(dialog, state, reinterpret_cast<const NMHDR*>(lParam)); return TRUE;
    default: return FALSE;
    }
}
