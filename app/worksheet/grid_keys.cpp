/*
 * Turns key messages and clicks into changes of the current cell, the selection and the part of
 * the sheet on screen. The current cell is not stored as such: it is an origin plus an offset, per
 * pane for columns and in DataWin.view for rows, so a move may change either part. HandleGridKey
 * sends a message to the key-down or character table, and most entries end in MoveCurrentCell,
 * which works on local copies, corrects them against the sheet and the view, writes them back and
 * then repaints as little as it can. ClickCell gets its offsets from HitTestCell and leaves the
 * origin alone, while GoToCell picks an origin that suits a given cell.
 */
#include "app/worksheet/grid_keys.h"

#include <algorithm>

#include "app/base/sheet_dimensions.h"
#include "app/base/sorting.h"
#include "app/worksheet/cell_editors.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/entry_bar.h"
#include "app/worksheet/formula_cells.h"
#include "app/worksheet/grid_marks.h"
#include "app/worksheet/grid_mouse.h"
#include "app/worksheet/grid_paint.h"
#include "app/worksheet/grid_scroll.h"
#include "app/worksheet/pending.h"
#include "app/worksheet/worksheet_store.h"
#include "platform/user.h"

namespace {

constexpr int32_t kHelpTopicDataWindow = 214;
constexpr int32_t kUndoCodeClear = 7;
constexpr int32_t kSelectionKindCells = 0;
constexpr int32_t kSelectionKindRows = 2;
constexpr WPARAM kEscapeCharacter = 0x1B;

// Entries of this table may be null, so the code here tests each one before calling it; a missing
// service makes its action do nothing.
const DataWindowServices& Services()
{
    return DataWindowServicesTable();
}

// The high bit of GetKeyState means the key is down. The low bit is the toggle state and must be
// masked out.
bool KeyHeld(int key)
{
    return (GetKeyState(key) & 0x8000) != 0;
}

bool Exists(HWND window)
{
    return window != nullptr && IsWindow(window);
}

// Both corners are inclusive and hold sheet columns and rows, not offsets from the view. Contains
// relies on the first corner not lying beyond the second.
struct Block
{
    int32_t column1;
    int32_t row1;
    int32_t column2;
    int32_t row2;
};

// False means there is no selection or no service for it, and then the block must not be used. The
// kind is dropped, so selected rows are treated like any other block of cells.
bool ReadSelection(Block& block)
{
    int32_t kind = 0;
    return Services().GetSelection != nullptr &&
           Services().GetSelection(kind, block.column1, block.row1, block.column2, block.row2);
}

bool Contains(const Block& block, int32_t column, int32_t row)
{
    return column >= block.column1 && column <= block.column2 && row >= block.row1 &&
           row <= block.row2;
}

void Select(int32_t kind, int32_t column1, int32_t row1, int32_t column2, int32_t row2)
{
    if (Services().SetSelection != nullptr)
        Services().SetSelection(kind, column1, row1, column2, row2);
}

void Unselect()
{
    if (Services().ClearSelection != nullptr) Services().ClearSelection();
}

void FocusDataWindow()
{
    if (Exists(DataWin.dataWindow)) SetFocus(DataWin.dataWindow);
}

int32_t Clamp64(int64_t value, int32_t low, int32_t high)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, low, high));
}

// The current cell kept inside the sheet whatever the view did: a page move
// near the last row, or a page move up from a current cell scrolled far
// above the view, moves the origin by a page while the offset stays.
void KeepCellInSheet(int32_t firstColumn, int32_t& columnOffset, int32_t firstRow,
                     int32_t& rowOffset)
{
    // The sums are widened to 64 bits and clamped before they are narrowed again. Only the offsets
    // are corrected, so an offset may end up negative or larger than the view.
    const int64_t column = static_cast<int64_t>(firstColumn) + columnOffset;
    const int64_t row = static_cast<int64_t>(firstRow) + rowOffset;
    columnOffset = Clamp64(column, 0, kLastColumn) - firstColumn;
    rowOffset = Clamp64(row, 0, kLastRow) - firstRow;
}

// The view follows a one-step move by at most one row or two columns; a
// current cell far outside the view lands on its edge row or column.
void FollowRow(int32_t visibleRows, int32_t& firstRow, int32_t& rowOffset)
{
    // Origin and offset change together, so a one-step move keeps its target: with the view
    // starting at row 5, offset -1 means row 4 and becomes first row 4, offset 0. Downward with 20
    // visible rows, offset 20 becomes 19 and the first row goes up by one.
    if (rowOffset < 0) {
        // Row 0 is on screen at offset -1 while the view starts at row 1.
        if (rowOffset == -1 && firstRow == 1) return;
        rowOffset = 0;
        if (firstRow > 1) --firstRow;
    } else if (rowOffset > visibleRows - 1) {
        rowOffset = visibleRows - 1;
        // The view may start late enough that its last row is the sheet's.
        if (firstRow + visibleRows <= kLastRow) ++firstRow;
    }
}

void FollowColumn(int32_t visibleColumns, int32_t& firstColumn, int32_t& columnOffset)
{
    // With 8 visible columns, offset 8 becomes 7 and the origin moves by one; offset 9 becomes 7
    // and the origin moves by two. Either way the sum, and so the current column, stays the same.
    if (columnOffset < 0) {
        columnOffset = 0;
        if (firstColumn > 0) --firstColumn;
    } else if (columnOffset > visibleColumns) {
        columnOffset = visibleColumns - 1;
        if (firstColumn + visibleColumns + 1 <= kLastColumn) firstColumn += 2;
    } else if (columnOffset == visibleColumns) {
        columnOffset = visibleColumns - 1;
        if (firstColumn + visibleColumns <= kLastColumn) ++firstColumn;
    }
}

// The last used row as the first row of its page of vr rows.
void RowsToLastUsed(int32_t visibleRows, int32_t& firstRow, int32_t& rowOffset)
{
    // With 20 visible rows and last used row 105, the view starts at 100 with offset 5. A last row
    // of 7 would give first row 0, which is raised to 1 with offset 6; a last row of 0 gives
    // offset -1, the place of row 0 on screen.
    const int32_t last = std::clamp(LastUsedRow, 0, kLastRow);
    firstRow = last - last % std::max(visibleRows, 1);
    if (firstRow == 0) firstRow = 1;
    rowOffset = last - firstRow;
}

// Enter moving down passes rows as the major axis, and Tab passes columns. The current cell must
// already lie in the block. In rows 2 to 4 of columns 1 to 2, stepping forward from row 4, column
// 1 gives row 2, column 2, and from row 4, column 2 it returns to row 2, column 1.
void StepInBlock(bool backward, int32_t& major, int32_t majorFirst,
                 int32_t majorLow, int32_t majorHigh, int32_t& minor, int32_t minorFirst,
                 int32_t minorLow, int32_t minorHigh)
{
    // Offsets walk the block's cells: the major axis steps, wrapping into
    // the next line of the minor axis, which wraps round the block.
    if (backward) {
        --major;
        if (majorFirst + major < majorLow) {
            major = majorHigh - majorFirst;
            --minor;
            if (minorFirst + minor < minorLow) minor = minorHigh - minorFirst;
        }
    } else {
        ++major;
        if (majorFirst + major > majorHigh) {
            major = majorLow - majorFirst;
            ++minor;
            if (minorFirst + minor > minorHigh) minor = minorLow - minorFirst;
        }
    }
}

void AfterKey()
{
    if (Services().ApplyCommandStates != nullptr) Services().ApplyCommandStates(false);
    if (Services().SetStatusText != nullptr) Services().SetStatusText(0);
}

// Enter, Tab and Backspace are absent here because OnChar handles them as characters. A listed key
// counts as taken even when its service is missing.
bool OnKeyDown(WPARAM key)
{
    HWND pane = GetActivePane();
    const bool rightToLeft = Services().RightToLeftUi != nullptr && Services().RightToLeftUi();
    switch (key) {
    case VK_F1:
        if (Services().ShowHelpTopic != nullptr) Services().ShowHelpTopic(kHelpTopicDataWindow);
        break;
    case VK_F2: OpenCellEditor(pane, true, true); break;
    case VK_F5:
        SetCursorKind(1);
        RecalculateSpreadsheet();
        RefreshGridPanes(kRefreshData);
        SetCursorKind(0);
        break;
    case VK_F11:
        if (Services().CaptureWindowToFile != nullptr)
            Services().CaptureWindowToFile(DataWin.dataWindow);
        break;
    case VK_DOWN: MoveCurrentCell(pane, false, kMoveVertical, false); break;
    case VK_UP: MoveCurrentCell(pane, false, kMoveVertical, true); break;
    // In a right-to-left interface the two arrows swap direction, so each still moves the way it
    // points. Tab and Backspace in OnChar are not mirrored.
    case VK_RIGHT: MoveCurrentCell(pane, false, kMoveHorizontal, rightToLeft); break;
    case VK_LEFT: MoveCurrentCell(pane, false, kMoveHorizontal, !rightToLeft); break;
    case VK_HOME: MoveCurrentCell(pane, false, kMoveHome, false); break;
    case VK_END: MoveCurrentCell(pane, false, kMoveEnd, false); break;
    case VK_NEXT: MoveCurrentCell(pane, false, kMovePageDown, false); break;
    case VK_PRIOR: MoveCurrentCell(pane, false, kMovePageUp, false); break;
    case VK_DELETE: DeleteCellContents(pane, kUndoCodeClear); break;
    default: return false;
    }
    return true;
}

bool OnChar(WPARAM ch, LPARAM lParam)
{
    HWND pane = GetActivePane();
    const bool shift = KeyHeld(VK_SHIFT);
    switch (ch) {
    case VK_RETURN:
        MoveCurrentCell(pane, true,
                        DataWindowSettings.enterMovesDown ? kMoveVertical : kMoveHorizontal, shift);
        return true;
    case VK_TAB: MoveCurrentCell(pane, true, kMoveHorizontal, shift); return true;
    // Passing false for withinSelection makes Backspace act like an arrow key: it drops an
    // existing selection, and with Shift held it builds one.
    case VK_BACK: MoveCurrentCell(pane, false, kMoveHorizontal, true); return true;
    default: break;
    }
    // Other control characters (Control with a letter) open no editor;
    // Escape does, and the editor closes again on it without a change.
    if (ch < 0x20 && ch != kEscapeCharacter) return false;
    // The typed character only opens the editor, so it is sent on to it below; otherwise the first
    // letter of the entry would be lost.
    OpenCellEditor(pane, false, true);
    if (Exists(DataWin.dataWindow)) UpdateWindow(DataWin.dataWindow);
    if (Exists(DataWin.cellEditor)) SendMessageW(DataWin.cellEditor, WM_CHAR, ch, lParam);
    return true;
}

} // namespace

bool HandleGridKey(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)window;
    bool taken = false;
    if (message == WM_KEYDOWN) {
        taken = OnKeyDown(wParam);
    } else if (message == WM_CHAR) {
        taken = OnChar(wParam, lParam);
    }
    if (taken) AfterKey();
    return taken;
}

void MoveCurrentCell(HWND pane, bool withinSelection, int32_t kind, bool backward)
{
    if (!Exists(pane)) return;
    ViewOrigin& view = DataWin.view;
    int32_t fc = 0;
    int32_t co = 0;
    GetPaneOrigin(pane, fc, co);
    int32_t firstRow = view.firstRow;
    int32_t ro = view.rowOffset;
    Block block{};
    const bool hasSelection = ReadSelection(block);
    // Only Enter and Tab can walk a block, and only while the current cell is inside it. In every
    // other case an existing selection is dropped before the move.
    const bool inSelection =
        withinSelection && hasSelection && Contains(block, fc + co, firstRow + ro);
    bool fullRepaint = false;
    int32_t anchorColumn = fc + co;
    int32_t anchorRow = firstRow + ro;
    if (!inSelection && hasSelection) {
        // The anchor is fetched before the selection is cleared. Repeated Shift+arrow presses each
        // drop the block and build it again from this same anchor to the new cell, which is how
        // the block grows or shrinks.
        if (Services().GetSelectionAnchor == nullptr ||
            !Services().GetSelectionAnchor(anchorColumn, anchorRow)) {
            anchorColumn = block.column1;
            anchorRow = block.row1;
        }
        Unselect();
        fullRepaint = true;
    }
    const bool shift = KeyHeld(VK_SHIFT);
    const bool control = KeyHeld(VK_CONTROL);
    const int32_t oldFc = fc;
    const int32_t oldRo = ro;
    const int32_t oldCo = co;
    const int32_t oldFirstRow = firstRow;
    int32_t vr = 1;
    int32_t vc = 1;
    GetVisibleRowCount(vr);
    GetVisibleColumnCount(pane, vc);
    // This toggle runs while the view still holds the old cell; the one near the end runs after
    // the new position is stored. Changing the view before this call would break the pair.
    ToggleCurrentCellFrames();

    const int32_t column = fc + co;
    const int32_t row = firstRow + ro;
    switch (kind) {
    case kMoveVertical:
        if (inSelection) {
            StepInBlock(backward, ro, firstRow, block.row1, block.row2, co, fc,
                        block.column1, block.column2);
        } else if (backward) {
            if (row > 0) --ro;
        } else if (row < kLastRow) {
            ++ro;
        }
        break;
    case kMoveHorizontal:
        if (inSelection) {
            StepInBlock(backward, co, fc, block.column1, block.column2, ro, firstRow,
                        block.row1, block.row2);
        } else if (backward) {
            if (column > 0) --co;
        } else if (column < kLastColumn) {
            ++co;
        }
        break;
    case kMoveHome:
        fc = 0;
        co = 0;
        if (control) {
            // Control+Home goes to row 1, not row 0.
            firstRow = 1;
            ro = 0;
        }
        break;
    case kMoveEnd: {
        const int32_t last = std::clamp(LastUsedColumn, 0, kLastColumn);
        // The column is placed within its page of visible columns: last used column 13 with 5
        // visible gives offset 3 and first column 10.
        co = last % std::max(vc, 1);
        fc = last - co;
        if (control) {
            UpdateUsedExtent();
            RowsToLastUsed(vr, firstRow, ro);
        }
        break;
    }
    case kMovePageDown:
        if (control) {
            RowsToLastUsed(vr, firstRow, ro);
        } else {
            // Only the origin moves, so the cell keeps its place on screen and neither follow step
            // below runs. The clamps below deal with an origin that runs past the sheet.
            firstRow += vr;
        }
        break;
    case kMovePageUp:
        if (control) {
            firstRow = 1;
            ro = 0;
        } else {
            firstRow -= vr;
        }
        break;
    default: break;
    }
    // The origins are clamped before the follow step, which reads them, and again after it, which
    // may change them. KeepCellInSheet comes last because it fits the offsets to the final
    // origins.
    ClampOrigin(kScrollRows, firstRow);
    ClampOrigin(kScrollColumns, fc);
    if (ro != oldRo) {
        FollowRow(vr, firstRow, ro);
    } else if (co != oldCo) {
        FollowColumn(vc, fc, co);
    }
    ClampOrigin(kScrollRows, firstRow);
    ClampOrigin(kScrollColumns, fc);
    KeepCellInSheet(fc, co, firstRow, ro);

    // Shift builds a block only for moves made outside selection walking. For Enter and Tab it has
    // already been used as the backward direction.
    if ((kind == kMoveVertical || kind == kMoveHorizontal) && !withinSelection && shift) {
        Select(kSelectionKindCells, anchorColumn, anchorRow, fc + co, firstRow + ro);
        fullRepaint = true;
    }
    SetPaneOrigin(pane, fc, co);
    view.firstRow = firstRow;
    view.rowOffset = ro;
    DataWin.frameShown = false;
    // A scroll handles one axis, so a change of both origins repaints everything, as does a
    // changed selection. The distance is old minus new: going from first column 3 to 5 passes -2.
    // If neither origin changed, only the frame is redrawn.
    if (fullRepaint || (fc != oldFc && firstRow != oldFirstRow)) {
        RefreshGridPanes(kRefreshAll);
    } else if (fc != oldFc) {
        ScrollGridContents(pane, nullptr, kScrollColumns, oldFc - fc);
    } else if (firstRow != oldFirstRow) {
        ScrollGridContents(pane, nullptr, kScrollRows, oldFirstRow - firstRow);
    }
    DataWin.frameShown = true;
    ToggleCurrentCellFrames();
    UpdateHeaderHighlights();
    UpdateFormatToolbarForCell(pane);
    UpdateGridScrollBars();
    FocusDataWindow();
}

void HitTestCell(HWND pane, int32_t x, int32_t y, int32_t& columnOffset, int32_t& rowOffset)
{
    int32_t fc = 0;
    int32_t co = 0;
    GetPaneOrigin(pane, fc, co);
    const int64_t inside = static_cast<int64_t>(x) - GetRowHeaderWidth(pane);
    if (inside < 0) {
        columnOffset = fc == 0 ? 0 : -1;
    } else {
        // A point on a column's right border line belongs to that column;
        // past the last column it is the last column.
        int64_t edge = 0;
        // With columns 80 and 60 pixels wide, a point 80 pixels in gives offset 0 and one 81
        // pixels in gives offset 1. The loop stops short of kLastColumn, so the offset never
        // passes the last column.
        int32_t n = 0;
        for (int32_t c = fc; c < kLastColumn; ++c) {
            edge += GetColumnPixelWidth(c);
            if (edge >= inside) break;
            ++n;
        }
        columnOffset = n;
    }
    const int32_t rowH = DataWin.metrics.rowHeight;
    // With a bar height of 30 and rows of 20, y 35 falls in band 0 and gives -2, y 55 gives -1 and
    // y 75 gives 0, the first row of the view. A row height of zero gives -2 instead of a division
    // by zero.
    const int64_t band = rowH > 0 ? (static_cast<int64_t>(y) - GetEntryBarHeight()) / rowH : 0;
    rowOffset = Clamp64(band - 2, -2, kLastRow - DataWin.view.firstRow);
}

bool ClickCell(HWND pane, bool shift, int32_t x, int32_t y)
{
    if (!Exists(pane)) return false;
    const int32_t T = GetEntryBarHeight();
    const int32_t rowH = DataWin.metrics.rowHeight;
    // The corner above the row headers and beside the letter band selects the used area; no drag
    // may start from it.
    if (x < GetRowHeaderWidth(pane) && y > T && y < T + rowH) {
        SelectUsedArea(pane);
        return false;
    }
    int32_t fc = 0;
    int32_t co = 0;
    GetPaneOrigin(pane, fc, co);
    const int32_t firstRow = DataWin.view.firstRow;
    int32_t clickedCo = 0;
    int32_t clickedRo = 0;
    HitTestCell(pane, x, y, clickedCo, clickedRo);
    clickedCo = std::clamp(clickedCo, 0, kLastColumn - fc);
    // Offset -1 is a real cell, row 0, only while the view starts at row 1. Otherwise a click in
    // either heading band lands on the first row of the view.
    clickedRo = std::clamp(clickedRo, firstRow == 1 ? -1 : 0, kLastRow - firstRow);
    Block block{};
    const bool hadSelection = ReadSelection(block);
    if (shift) {
        if (hadSelection) {
            InvertSelection(block.column1, block.row1, block.column2, block.row2);
            Unselect();
        }
        // The current cell stays where it is and serves as the fixed corner, so further
        // Shift+clicks extend from the same cell. The block is read back afterwards so that the
        // highlight covers what was stored.
        Select(kSelectionKindCells, fc + co, firstRow + DataWin.view.rowOffset, fc + clickedCo,
               firstRow + clickedRo);
        if (ReadSelection(block))
            InvertSelection(block.column1, block.row1, block.column2, block.row2);
        UpdateHeaderHighlights();
        FocusDataWindow();
        return false;
    }
    // Editing ends before the position changes, while the editor still belongs to the old cell. A
    // click on the current cell skips this and leaves an open editor alone.
    if (clickedCo != co || clickedRo != DataWin.view.rowOffset) {
        EndCellEditing();
        ToggleCurrentCellFrames();
        SetPaneOrigin(pane, fc, clickedCo);
        DataWin.view.rowOffset = clickedRo;
        ToggleCurrentCellFrames();
    }
    if (ReadSelection(block)) {
        InvertSelection(block.column1, block.row1, block.column2, block.row2);
        Unselect();
    }
    UpdateHeaderHighlights();
    FocusDataWindow();
    return true;
}

void GoToCell(HWND pane, int32_t column, int32_t row, bool selectRow)
{
    // An editor still open would store its text into the cell it lands on.
    EndCellEditing();
    if (!Exists(pane)) return;
    column = std::clamp(column, 0, kLastColumn);
    row = std::clamp(row, 0, kLastRow);
    if (selectRow) Select(kSelectionKindRows, 0, row, kLastColumn, row);
    RECT client{};
    GetClientRect(pane, &client);
    const int32_t T = GetEntryBarHeight();
    const int32_t rowH = DataWin.metrics.rowHeight;
    // This is the largest row offset that counts as visible, not a count. A height of 400 with
    // rows of 20 holds 20 bands; two are headings, which leaves offsets 0 to 17.
    const int32_t rows = std::max(rowH > 0 ? (client.bottom - T) / rowH - 3 : 1, 1);
    int32_t fc = 0;
    int32_t co = 0;
    GetPaneOrigin(pane, fc, co);
    const int32_t oldFc = fc;
    const int32_t oldFirstRow = DataWin.view.firstRow;
    int32_t firstRow = oldFirstRow;
    const int64_t width = client.right;
    const int32_t w0 = GetRowHeaderWidth(pane);
    // The walk stops at the first column whose right edge reaches the client width. A target up to
    // that column does not move the horizontal origin.
    int32_t lastFull = fc;
    for (int64_t x = w0; lastFull < kLastColumn; ++lastFull) {
        const int32_t w = GetColumnPixelWidth(lastFull);
        if (x + w >= width) break;
        x += w;
    }
    // How many columns fit at the sheet's right end, minus one.
    int32_t fitting = 0;
    for (int64_t used = 0; fitting < kLastColumn + 1; ++fitting) {
        const int32_t w = GetColumnPixelWidth(kLastColumn - fitting);
        if (w0 + used + w >= width) break;
        used += w;
    }
    const int32_t tail = std::max(fitting - 1, 1);
    // A target outside the current range becomes the first column or row; one inside it leaves
    // that origin as it is, unless the limits below pull it back.
    if (column > lastFull || column < fc) fc = column;
    if (row > static_cast<int64_t>(firstRow) + rows || row < firstRow) firstRow = row;
    // Keeps the view from running past the sheet's right end: if 4 columns fit there, tail is 3
    // and the origin goes no further than kLastColumn - 3.
    if (fc + tail > kLastColumn) fc = kLastColumn - tail;
    if (static_cast<int64_t>(firstRow) + rows > kLastRow) firstRow = kLastRow - rows;
    // A target of row 0 also ends here: the view starts at row 1 and the offset becomes -1.
    if (firstRow < 1) firstRow = 1;
    ClampOrigin(kScrollRows, firstRow);
    ClampOrigin(kScrollColumns, fc);
    // Offsets are taken from the final origins, so the target stays exact whatever the limits
    // above did.
    co = column - fc;
    const int32_t ro = row - firstRow;
    // A selected row needs a repaint even if the view did not move. Otherwise moving the frame is
    // enough, with one toggle at the old cell and one at the new.
    if (fc != oldFc || firstRow != oldFirstRow || selectRow) {
        SetPaneOrigin(pane, fc, co);
        DataWin.view.firstRow = firstRow;
        DataWin.view.rowOffset = ro;
        RefreshGridPanes(kRefreshAll);
    } else {
        ToggleCurrentCellFrames();
        SetPaneOrigin(pane, fc, co);
        DataWin.view.rowOffset = ro;
        ToggleCurrentCellFrames();
    }
    UpdateFormatToolbarForCell(pane);
    UpdateGridScrollBars();
}
