#include "app/worksheet/data_window_commands.h"

#include <algorithm>
#include <cstring>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/pending.h"
#include "app/base/sheet_dimensions.h"
#include "app/base/sorting.h"
#include "app/base/ui_strings.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/cell_evaluator.h"
#include "app/worksheet/column_properties.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/document_hooks.h"
#include "app/worksheet/entry_bar.h"
#include "app/worksheet/grid_keys.h"
#include "app/worksheet/grid_marks.h"
#include "app/worksheet/grid_paint.h"
#include "app/worksheet/row_operations.h"
#include "app/worksheet/row_sort.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/worksheet_ids.h"
#include "platform/menu.h"
#include "platform/user.h"

namespace {

// Selection kinds of the document's selection.
constexpr int32_t kCellsSelected = 0;
constexpr int32_t kColumnsSelected = 1;
constexpr int32_t kRowsSelected = 2;

// Program error codes of these commands.

constexpr uint32_t kCommandPrint = 1801;
constexpr uint32_t kCommandSort = 1815;
constexpr uint32_t kCommandColumnFormat = 1818;
constexpr uint32_t kCommandGoToCell = 1995;

DataCommandServices g_services{};
SpreadsheetPrinter g_printer = nullptr;
ColumnFormatter g_formatter = nullptr;
// 1 ascending, 2 descending: what the Sort rows dialog starts with.
int32_t g_sortOrder = 1;
// How many items the context menu added after those of its resource.
uint32_t g_addedMenuItems = 0;

const DataWindowServices& Window() { return DataWindowServicesTable(); }

void CommandNotThereYet(uint32_t commandId)
{
    if (Window().ShowCommandNotAvailable != nullptr) {
        Window().ShowCommandNotAvailable(commandId);
    } else {
        ShowNotAvailableYet(WideView());
    }
}

struct Block {
    int32_t kind;
    int32_t c1, r1, c2, r2;
};

// The selection as a normalised block; false without one (a block whose
// first corner is negative is none).
bool GetBlock(Block& b)
{
    b = Block{-1, 0, 0, 0, 0};
    if (Window().GetSelection == nullptr) return false;
    if (!Window().GetSelection(b.kind, b.c1, b.r1, b.c2, b.r2) || b.kind < 0) return false;
    if (b.c1 > b.c2) std::swap(b.c1, b.c2);
    if (b.r1 > b.r2) std::swap(b.r1, b.r2);
    return b.c1 >= 0 && b.r1 >= 0;
}

void SetSelectionBlock(int32_t kind, int32_t c1, int32_t r1, int32_t c2, int32_t r2)
{
    if (Window().SetSelection != nullptr) Window().SetSelection(kind, c1, r1, c2, r2);
}

void ClearSelectionBlock()
{
    if (Window().ClearSelection != nullptr) Window().ClearSelection();
}

bool OpenUndoStep(int32_t operation, int32_t a, int32_t b, int32_t c, int32_t d)
{
    const int32_t values[6] = {a, b, c, d, 0, 0};
    return UndoJournal().RecordUndoStep(operation, values);
}

// Empties the block column by column (whole columns with their names and
// properties), row by row (whole rows) or cell by cell in used rows, as
// the document's selection service does when it is not lent.
void ClearBlock(const Block& b)
{
    if (b.kind == kColumnsSelected) {
        for (int32_t c = b.c1; c <= b.c2; ++c) ClearColumn(true, c);
        return;
    }
    const int32_t lastRow = std::min(b.r2, LastUsedRow);
    if (b.kind == kRowsSelected) {
        for (int32_t r = b.r1; r <= lastRow; ++r) ClearRowsFrom(r);
        return;
    }
    const int32_t lastColumn = std::min(b.c2, LastUsedColumn);
    for (int32_t r = b.r1; r <= lastRow; ++r)
        for (int32_t c = b.c1; c <= lastColumn; ++c) ClearCell(c, r);
}

// --- Transpose ---

// What a cell gives its partner across the diagonal.
struct MovedCell {
    enum class Form { Empty, Code, Number, Text } form = Form::Empty;
    uint16_t codeLength = 0;
    uint8_t code[kCellRecordCodeCapacity];
    double value = 0;
    FixedString<kCellTextCapacity + 1> text;
};

bool IsConstantCode(const CellRecord& record)
{
    if (record.codeLength == kNumberConstantLength && record.code[0] == kNumberConstant) return true;
    return record.codeLength > 0 && record.code[0] == kTextConstant;
}

// A constant in a data row moves by its code, so that a number keeps its
// value and its own decimals to the last bit and a text stays text; a
// formula gives its result; a column name gets an apostrophe so that a
// data row keeps it as text.
void TakeCell(int32_t column, int32_t row, MovedCell& m)
{
    m.form = MovedCell::Form::Empty;
    m.text.units[0] = 0;
    CellRecord record;
    const bool stored = ReadCellRecord(column, row, record, false) && record.codeLength > 0;
    if (row > 0 && stored && IsConstantCode(record)) {
        m.form = MovedCell::Form::Code;
        m.codeLength = record.codeLength;
        memcpy(m.code, record.code, record.codeLength);
    }
    // The displayed text as well, for a move into row 0.
    bool excluded = false, fromColumnFormula = false;
    double value = 0;
    FixedString<kCellTextCapacity> shown;
    const uint8_t type = EvaluateCell(true, true, column, row, excluded, fromColumnFormula, value, shown);
    if (row == 0) {
        if (shown.length() > 0) {
            m.text.units[0] = u'\'';
            CopyString(WideSpan(m.text.units + 1, kCellTextCapacity), shown.source());
            m.form = MovedCell::Form::Text;
        }
        return;
    }
    CopyString(m.text, shown.source());
    if (m.form == MovedCell::Form::Code || !stored) return;
    if (type == kResultNumber) {
        m.form = MovedCell::Form::Number;
        m.value = value;
    } else if (m.text.length() > 0) {
        // A text result stays text even when it reads as a number ("007").
        m.form = MovedCell::Form::Code;
        m.codeLength = BuildTextConstant(shown.source(), m.code);
    }
}

void PutCell(int32_t column, int32_t row, MovedCell& m)
{
    if (row > 0 && m.form == MovedCell::Form::Code) {
        PutCellRecord(column, row, m.code, m.codeLength);
    } else if (row > 0 && m.form == MovedCell::Form::Number) {
        SetCellNumber(column, row, m.value, -1);
    } else if (m.form == MovedCell::Form::Empty) {
        ClearCell(column, row);
    } else {
        // A name moved to a data row keeps its apostrophe; into row 0 a
        // cell goes as it is shown (a name drops an apostrophe itself).
        SetCellText(column, row, m.text);
    }
}

// --- The context menu ---

void RemoveAddedItems(HMENU menu)
{
    const uint32_t added = std::min<uint32_t>(g_addedMenuItems, 6);
    for (uint32_t i = 0; i < added; ++i) {
        const int count = GetMenuItemCount(menu);
        if (count <= static_cast<int>(kGridMenuFixedItems)) break;
        DeleteMenu(menu, static_cast<UINT>(count - 1), MF_BYPOSITION);
    }
    g_addedMenuItems = 0;
}

void AppendItem(HMENU menu, uint32_t command, uint32_t stringId)
{
    FixedString<kNameCapacity> text;
    LoadUiString(stringId, text);
    AppendMenuW(menu, MF_STRING, command, text.data());
    ++g_addedMenuItems;
}

void AppendSeparator(HMENU menu)
{
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    ++g_addedMenuItems;
}

// Rows and columns past everything the sheet holds: deleting them would
// move nothing, so the command leaves the document as it is.
bool NothingToDelete(bool rows, int32_t first)
{
    UpdateUsedExtent();
    if (rows) return first > LastUsedRow;
    if (first > LastUsedColumn) return true;
    if (first < LastUsedColumn || HasColumnFormula(first)) return false;
    for (int32_t r = 0; r <= LastUsedRow; ++r)
        if (!IsCellEmpty(first, r)) return false;
    return true;
}

} // namespace

void SetDataCommandServices(const DataCommandServices& services) { g_services = services; }
void SetSpreadsheetPrinter(SpreadsheetPrinter printer) { g_printer = printer; }
void SetColumnFormatter(ColumnFormatter formatter) { g_formatter = formatter; }

void DeleteCellContents(HWND pane, int32_t undoCode)
{
    const CursorKind before = SetCursorKind(1);
    Block b;
    bool wholeColumns = false;
    if (!GetBlock(b)) {
        const int32_t c = CurrentColumn(), r = CurrentRow();
        OpenUndoStep(undoCode, c, r, c, r);
        ClearCell(c, r);
    } else {
        // Nothing lies beyond the used part: the step records only what is
        // there.
        Block used = b;
        used.c2 = std::min(b.c2, LastUsedColumn);
        used.r2 = std::min(b.r2, LastUsedRow);
        used.c1 = std::min(used.c1, used.c2);
        used.r1 = std::min(used.r1, used.r2);
        OpenUndoStep(undoCode, used.c1, used.r1, used.c2, used.r2);
        const bool done = Window().EditSelection != nullptr && Window().EditSelection(0, 0, 0);
        if (!done) ClearBlock(b);
        wholeColumns = b.kind == kColumnsSelected;
    }
    BumpChangeCounter();
    RefreshGridPanes(wholeColumns ? kRefreshAll : kRefreshData);
    SetCursorKind(before);
    (void)pane;
}

bool InsertDeleteCommand(HWND pane, int32_t command)
{
    int32_t column = CurrentColumn(), row = CurrentRow(), count = 1;
    const bool rowCommand = command == kInsertRowsCommand || command == kDeleteRowsCommand;
    Block b;
    if (GetBlock(b)) {
        if (rowCommand && b.kind == kColumnsSelected) return false;
        if (!rowCommand && b.kind == kRowsSelected) return false;
        count = rowCommand ? b.r2 - b.r1 + 1 : b.c2 - b.c1 + 1;
        column = b.c1;
        row = b.r1;
    }
    if ((command == kDeleteRowsCommand || command == kDeleteColumnsCommand) &&
        NothingToDelete(rowCommand, rowCommand ? row : column))
        return false;
    switch (command) {
    case kInsertRowsCommand:
        OpenUndoStep(kUndoStepInsertRows, row, count, 0, 0);
        InsertRows(row, count, true);
        break;
    case kInsertColumnsCommand:
        OpenUndoStep(kUndoStepInsertColumns, column, count, 0, 0);
        InsertColumns(column, count, true);
        break;
    case kDeleteRowsCommand:
        OpenUndoStep(kUndoStepDeleteRows, row, count, 0, 0);
        DeleteRows(row, count, true);
        break;
    case kDeleteColumnsCommand:
        OpenUndoStep(kUndoStepDeleteColumns, column, count, 0, 0);
        DeleteColumns(column, count, true);
        break;
    default: return false;
    }
    (void)pane;
    return true;
}

void SetExclusionMark(HWND pane, bool exclude)
{
    Block b;
    if (!GetBlock(b)) {
        // Without a selection the command takes the case of the current
        // cell: its whole row, as when that row is selected.
        const int32_t r = CurrentRow();
        if (r < 1) return;
        UpdateUsedExtent();
        OpenUndoStep(exclude ? kUndoStepExcludeRows : kUndoStepIncludeRows, 0, r, LastUsedColumn, r);
        SetRowExcluded(r, exclude);
        RefreshGridPanes(kRefreshAll);
        return;
    }
    // Whole columns would mark every row of the sheet.
    if (b.kind == kColumnsSelected) return;
    const CursorKind before = SetCursorKind(1);
    if (b.kind == kRowsSelected) {
        OpenUndoStep(exclude ? kUndoStepExcludeRows : kUndoStepIncludeRows, 0, b.r1, LastUsedColumn, b.r2);
        for (int32_t r = b.r1; r <= b.r2; ++r) {
            // Stop only keeps the window alive: the marks all go on.
            PollCancel(LongOperationWindow);
            SetRowExcluded(r, exclude);
        }
    } else {
        OpenUndoStep(exclude ? kUndoStepExcludeCells : kUndoStepIncludeCells, b.c1, b.r1, b.c2, b.r2);
        for (int32_t c = b.c1; c <= b.c2; ++c) {
            PollCancel(LongOperationWindow);
            for (int32_t r = b.r1; r <= b.r2; ++r) SetCellExcluded(c, r, exclude);
        }
    }
    SetCursorKind(before);
    RefreshGridPanes(kRefreshAll);
    (void)pane;
}

bool TransposeCells(HWND window)
{
    UpdateUsedExtent();
    Block b;
    if (!GetBlock(b)) {
        if (ShowErrorMessage(window, kTransposeAllQuestion) != IDYES) return false;
        b = Block{kCellsSelected, 0, 0, LastUsedColumn, LastUsedRow};
    } else {
        if (b.r2 - b.r1 != b.c2 - b.c1) {
            ShowErrorMessage(window, kSelectionUnsuitableMessage);
            return false;
        }
        if (ShowErrorMessage(window, kTransposeBlockQuestion) != IDYES) return false;
    }
    // The square over the longer side must lie within the sheet: its far
    // column and its far row both.
    const int32_t d = std::max(b.c2 - b.c1, b.r2 - b.r1);
    if (b.c1 + d > kLastColumn || b.r1 + d > kLastRow) {
        ShowErrorMessage(window, kNoRoomInSheetMessage);
        return false;
    }
    // Long, but it tells nothing in the status bar: only the hourglass.
    SetCursorKind(1);
    BeginLongOperation(kNoBusyIndication, true);
    MovedCell a, o;
    for (int32_t k = 0; k < d; ++k) {
        for (int32_t j = k + 1; j <= d; ++j) {
            if ((j & 1023) == 0) PollCancel(LongOperationWindow);
            TakeCell(b.c1 + j, b.r1 + k, a);
            TakeCell(b.c1 + k, b.r1 + j, o);
            PutCell(b.c1 + k, b.r1 + j, a);
            PutCell(b.c1 + j, b.r1 + k, o);
        }
    }
    BumpChangeCounter();
    RefreshGridPanes(kRefreshAll);
    EndLongOperation();
    SetCursorKind(0);
    return true;
}

bool SortRowsCommand(HWND pane, int32_t mode)
{
    UpdateUsedExtent();
    int32_t key = CurrentColumn();
    int32_t first = 1, last = LastUsedRow;
    Block b;
    if (GetBlock(b)) {
        InvertSelection(b.c1, b.r1, b.c2, b.r2);
        if (b.kind != kColumnsSelected) {
            first = b.r1;
            last = b.r2;
        }
    }
    // Row 0 holds the names and is never sorted.
    first = std::max(first, 1);
    last = std::max(last, 1);
    SetSelectionBlock(kRowsSelected, 0, first, LastUsedColumn, last);
    InvertSelection(0, first, LastUsedColumn, last);
    const int32_t shownFirst = first, shownLast = last;
    int32_t order = g_sortOrder;
    bool run = false;
    switch (mode) {
    case 0:
        if (g_services.RunSortRowsDialog == nullptr) {
            CommandNotThereYet(kCommandSort);
        } else {
            run = g_services.RunSortRowsDialog(key, first, last, order);
        }
        break;
    case 1:
    case 2:
        g_sortOrder = order = mode;
        key = DataWin.mouse.headerColumn;
        run = true;
        break;
    default: break;
    }
    InvertSelection(0, shownFirst, LastUsedColumn, shownLast);
    if (!run) {
        ClearSelectionBlock();
        return false;
    }
    first = std::clamp(first, 1, kLastRow);
    last = std::clamp(last, first, kLastRow);
    key = std::clamp(key, 0, kLastColumn);
    SetSelectionBlock(kRowsSelected, 0, first, LastUsedColumn, last);
    InvertSelection(0, first, LastUsedColumn, last);
    SortRows(key, first, last, order);
    (void)pane;
    return true;
}

void ResetSortOrder() { g_sortOrder = 1; }

void GoToCellCommand(HWND pane)
{
    if (g_services.RunGoToCellDialog == nullptr) {
        CommandNotThereYet(kCommandGoToCell);
        return;
    }
    int32_t row = CurrentRow(), column = CurrentColumn();
    const bool chosen = g_services.RunGoToCellDialog(row, column);
    if (Window().SetStatusText != nullptr) Window().SetStatusText(0);
    if (!chosen) return;
    GoToCell(pane, std::clamp(column, 0, kLastColumn), std::clamp(row, 0, kLastRow), false);
}

void RunColumnFormatCommand(HWND pane)
{
    if (g_formatter == nullptr) {
        CommandNotThereYet(kCommandColumnFormat);
        return;
    }
    Block b;
    const bool selected = GetBlock(b) && b.kind != kRowsSelected;
    const bool changed = selected ? g_formatter(1, b.c1, b.c2) : g_formatter(-1, CurrentColumn(), CurrentColumn());
    if (!changed) return;
    BumpChangeCounter();
    UpdateFormatToolbarForCell(pane != nullptr ? pane : GetActivePane());
    RefreshGridPanes(kRefreshAll);
    SetCursorKind(0);
}

void PrintSpreadsheetCommand(HWND window)
{
    if (g_printer == nullptr) {
        CommandNotThereYet(kCommandPrint);
        return;
    }
    UpdateUsedExtent();
    Block b;
    if (!GetBlock(b)) {
        g_printer(window, false, 0, 1, LastUsedColumn, LastUsedRow);
        return;
    }
    // Whole columns or rows reach as far as the used part does.
    if (b.kind == kColumnsSelected) {
        b.r1 = 1;
        b.r2 = LastUsedRow;
    } else if (b.kind == kRowsSelected) {
        b.c1 = 0;
        b.c2 = LastUsedColumn;
    }
    b.c2 = std::min(b.c2, LastUsedColumn);
    b.r2 = std::min(b.r2, LastUsedRow);
    b.r1 = std::max(b.r1, 1);
    b.c1 = std::min(b.c1, b.c2);
    if (b.r1 > b.r2) b.r1 = std::max(b.r2, 1);
    g_printer(window, true, b.c1, b.r1, b.c2, b.r2);
}

void PrepareGridContextMenu(HMENU menu)
{
    if (menu == nullptr) return;
    RemoveAddedItems(menu);
    const DragSelectionState& m = DataWin.mouse;
    if (m.hoverZoneColumn && m.headerColumn >= 0 && m.headerColumn <= LastUsedColumn) {
        AppendSeparator(menu);
        AppendItem(menu, kGridMenuSortAscending, IDS_GRID_MENU_SORT_ASCENDING);
        AppendItem(menu, kGridMenuSortDescending, IDS_GRID_MENU_SORT_DESCENDING);
    }
    Block b;
    if (GetBlock(b)) {
        AppendSeparator(menu);
        AppendItem(menu, kGridMenuSummary, IDS_TITLE_SUMMARY_STATISTICS);
    }
}

bool GetGridContextMenuPoint(HWND window, int32_t x, int32_t y, POINT& at)
{
    if (x != -1) {
        HWND pane = window == DataWin.dataWindow || window == nullptr ? GetActivePane() : window;
        POINT p{x, y};
        if (pane != nullptr) ScreenToClient(pane, &p);
        if (p.y < GetEntryBarHeight()) return false;
        at = POINT{x, y};
        return true;
    }
    HWND pane = nullptr;
    int32_t right = 0, bottom = 0;
    if (!GetLastFramePosition(pane, right, bottom) || pane == nullptr) {
        pane = GetActivePane();
        right = bottom = 0;
    }
    POINT p{right, bottom};
    if (pane != nullptr) ClientToScreen(pane, &p);
    if (DataWin.dataWindow != nullptr) {
        RECT r{};
        GetWindowRect(DataWin.dataWindow, &r);
        p.x = std::min<int32_t>(p.x, r.right - kGridMenuRightMargin);
    }
    at = p;
    return true;
}

void ShowGridContextMenu(HWND window, int32_t x, int32_t y)
{
    if (DataWin.dataWindow != nullptr) BringWindowToTop(DataWin.dataWindow);
    HMENU menu = g_services.GridContextMenu != nullptr ? g_services.GridContextMenu() : nullptr;
    if (menu == nullptr) return;
    PrepareGridContextMenu(menu);
    POINT at{};
    if (!GetGridContextMenuPoint(window, x, y, at)) return;
    // The frame owns the menu, so the chosen command comes back through it
    // as a data window command.
    HWND owner = WorksheetMainWindow != nullptr ? WorksheetMainWindow : DataWin.dataWindow;
    TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, owner, nullptr);
    if (Window().ApplyCommandStates != nullptr) Window().ApplyCommandStates(false);
}

void RecreateGridFont(HWND window)
{
    if (DataWin.gridFont != nullptr) DeleteObject(DataWin.gridFont);
    LOGFONTW font = DataWindowSettings.font;
    DataWin.gridFont = CreateFontIndirectW(&font);
    UpdateFormatToolbarForCell(GetActivePane());
    if (window != nullptr) LayoutDataWindow(window);
    RefreshGridPanes(kRefreshAll);
    if (window != nullptr) SetFocus(window);
}

bool CanCutOrCopy(HWND, int32_t) { return true; }

int32_t GetSelectionShape()
{
    Block b;
    if (!GetBlock(b)) return 0;
    const bool oneColumn = b.c1 == b.c2, oneRow = b.r1 == b.r2;
    if (oneColumn && oneRow) return 0;
    if (!oneColumn && !oneRow) return 3;
    int32_t shape = oneColumn ? 1 : 2;
    // A fill series needs a start it can count from.
    FixedString<kCellTextCapacity> text;
    uint16_t attributes = 0;
    GetCellText(CurrentColumn(), CurrentRow(), text, attributes);
    double value = 0;
    if (ParseEnteredValue(CurrentColumn(), CurrentRow(), text, value) > kEnteredNothing) shape += 16;
    return shape;
}

int32_t GetSelectionKindCode(HWND)
{
    Block b;
    if (!GetBlock(b)) return 3;
    switch (b.kind) {
    case kColumnsSelected: return 0;
    case kRowsSelected: return 1;
    default: return 2;
    }
}

bool IsCurrentCellExcluded(HWND) { return IsCellExcluded(CurrentColumn(), CurrentRow()); }
