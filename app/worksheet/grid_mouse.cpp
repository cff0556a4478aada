/*
 * Turns the mouse messages and timer ticks of a grid pane into cursor shapes, column sizing and
 * block selection. HandleGridMouse sends each message on according to the state in DataWin.mouse,
 * which nearly every function here shares. UpdateGridCursor notes the zone under the pointer, a
 * press acts on that zone, moves and ticks extend what the press began, and the release ends it.
 * The selection itself is kept behind the service table, while its highlight exists only as
 * flipped pixels, so a change of the stored block has to go together with the matching inversion.
 */
#include "app/worksheet/grid_mouse.h"

#include "app/base/bounded_strings.h"
#include "app/base/sheet_dimensions.h"
#include "app/base/ui_strings.h"
#include "app/worksheet/cell_editors.h"
#include "app/worksheet/column_properties.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/document_hooks.h"
#include "app/worksheet/entry_bar.h"
#include "app/worksheet/grid_keys.h"
#include "app/worksheet/grid_marks.h"
#include "app/worksheet/grid_paint.h"
#include "app/worksheet/grid_scroll.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/worksheet_ids.h"
#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/user.h"

#include <cmath>
#include <cstdlib>

namespace {

// The grid cursors in DataWin.cursors.
constexpr int32_t kCellCursor = 0;
constexpr int32_t kColumnSelectCursor = 1;
constexpr int32_t kRowSelectCursor = 2;
constexpr int32_t kColumnSizeCursor = 3;

// Whole rows reach one column past the sheet's last.
constexpr int32_t kRowsEndColumn = kSheetColumns;
constexpr COLORREF kSizingLineColour = RGB(192, 192, 192);
constexpr UINT kLongestScrollDelay = 350;
constexpr UINT kShortestScrollDelay = 1;
constexpr double kScrollDelayScale = 40000.0;
constexpr double kScrollDelayPower = 2.5;
// The undo step of column widths.
constexpr int32_t kUndoColumnWidths = 12;

DragSelectionState& Mouse()
{
    return DataWin.mouse;
}

const DataWindowServices& Services()
{
    return DataWindowServicesTable();
}

// What the mouse needs of a pane, in its client pixels.
struct PaneGeometry
{
    int32_t top;     // T
    int32_t numbers; // W0
    int32_t charW;
    int32_t rowH;
    int32_t width;
    int32_t height;
};

// Reads the pane's layout afresh on each call, as the metrics, the entry bar and the client size
// can change between messages.
PaneGeometry Measure(HWND pane)
{
    // Before the grid has been measured, a measuring pass is run on a temporary device context.
    if (DataWin.metrics.charWidth <= 0 && pane != nullptr) {
        HDC dc = GetDC(pane);
        if (dc != nullptr) {
            BeginGridMetrics(true, pane, dc);
            EndGridMetrics(true, pane, dc);
            ReleaseDC(pane, dc);
        }
    }
    PaneGeometry g{};
    g.top = GetEntryBarHeight();
    g.numbers = GetRowHeaderWidth(pane);
    // The fallback of 1 here and for the row height lets callers divide by these values without a
    // test for zero.
    g.charW = DataWin.metrics.charWidth > 0 ? DataWin.metrics.charWidth : 1;
    g.rowH = DataWin.metrics.rowHeight > 0 ? DataWin.metrics.rowHeight : 1;
    RECT client{};
    if (pane != nullptr) GetClientRect(pane, &client);
    g.width = client.right - client.left;
    g.height = client.bottom - client.top;
    return g;
}

int32_t Clamp(int32_t value, int32_t low, int32_t high)
{
    return value < low ? low : value > high ? high : value;
}

int32_t PaneFirstColumn(HWND pane)
{
    int32_t first = 0;
    int32_t offset = 0;
    GetPaneOrigin(pane, first, offset);
    return first;
}

void ShowGridCursor(int32_t which)
{
    HCURSOR cursor = DataWin.cursors[which];
    // A grid cursor that was not loaded is replaced by the arrow, since a null cursor would make
    // the pointer disappear.
    SetCursor(cursor != nullptr ? cursor : LoadCursorW(nullptr, IDC_ARROW));
}

// UpdateGridCursor calls this before it sets one of the flags, so the zones exclude each other.
void ClearHoverFlags()
{
    Mouse().overBorder = false;
    Mouse().hoverZoneColumn = false;
    Mouse().hoverZoneRow = false;
}

void ApplyCommandStates()
{
    if (Services().ApplyCommandStates != nullptr) Services().ApplyCommandStates(false);
}

void IdleStatusText()
{
    if (Services().SetStatusText != nullptr) Services().SetStatusText(0);
}

bool ReadSelection(int32_t& kind, int32_t& c1, int32_t& r1, int32_t& c2, int32_t& r2)
{
    // Without the service there is no selection, and the output arguments keep the caller's
    // values.
    return Services().GetSelection != nullptr && Services().GetSelection(kind, c1, r1, c2, r2);
}

void StoreSelection(int32_t kind, int32_t c1, int32_t r1, int32_t c2, int32_t r2)
{
    if (Services().SetSelection != nullptr) Services().SetSelection(kind, c1, r1, c2, r2);
}

void DropSelection()
{
    if (Services().ClearSelection != nullptr) Services().ClearSelection();
}

// The highlighted block is inverted back and the selection cleared.
void TakeSelectionAway()
{
    int32_t kind = 0;
    int32_t c1 = 0;
    int32_t r1 = 0;
    int32_t c2 = 0;
    int32_t r2 = 0;
    // The inversion needs the stored corners, so it must come before the selection is dropped.
    // Flipping the highlighted block once more restores its normal look.
    if (ReadSelection(kind, c1, r1, c2, r2)) InvertSelection(c1, r1, c2, r2);
    DropSelection();
}

// The cell under a pane point, kept within the sheet (whole rows may reach
// one column past it).
void CellAt(HWND pane, int32_t x, int32_t y, int32_t& column, int32_t& row)
{
    int32_t columnOffset = 0;
    int32_t rowOffset = 0;
    HitTestCell(pane, x, y, columnOffset, rowOffset);
    column = Clamp(PaneFirstColumn(pane) + columnOffset, 0, kLastColumn);
    row = Clamp(DataWin.view.firstRow + rowOffset, 0, kLastRow);
    // A column drag always reaches down to the last row and a row drag always across all columns,
    // wherever the pointer is, so only one coordinate follows the mouse.
    if (Mouse().dragKind == kDragColumns) row = kLastRow;
    if (Mouse().dragKind == kDragRows) column = kRowsEndColumn;
}

// Zero in autoScrollTimer means that no timer runs, and ExtendDragSelection relies on that.
void StopTimer(HWND pane)
{
    if (Mouse().autoScrollTimer != 0) KillTimer(pane, kAutoScrollTimerId);
    Mouse().autoScrollTimer = 0;
}

void StartTimer(HWND pane, UINT delay)
{
    // With no callback the ticks arrive as WM_TIMER messages of the pane and reach OnTimer.
    Mouse().autoScrollTimer = SetTimer(pane, kAutoScrollTimerId, delay, nullptr);
}

// The current cell moved to (column, row) with its frame taken away before
// and drawn again after.
void MoveCurrentCellTo(HWND pane, int32_t column, int32_t row)
{
    ToggleCurrentCellFrames();
    const int32_t first = PaneFirstColumn(pane);
    // The cell is stored as offsets from the first shown column and row, so moving it does not
    // scroll. With first = 4 and firstRow = 10, column 7 and row 12 are stored as 3 and 2.
    SetPaneOrigin(pane, first, column - first);
    DataWin.view.rowOffset = row - DataWin.view.firstRow;
    ToggleCurrentCellFrames();
}

// Scrolls one step towards the pointer when it is past the grid's edges;
// answers the overshoot that sets the next tick's delay.
bool AutoScroll(HWND pane, const PaneGeometry& g, int32_t x, int32_t y, int32_t& ox, int32_t& oy)
{
    const DragSelectionState& m = Mouse();
    ox = 0;
    oy = 0;
    bool scrolled = false;
    if (x > g.width) {
        ox = x - g.width;
        ScrollGrid(pane, nullptr, kScrollColumns, SB_LINEDOWN, 0);
        scrolled = true;
    } else if (x < g.numbers && m.dragKind != kDragRows) {
        ox = g.numbers - x;
        ScrollGrid(pane, nullptr, kScrollColumns, SB_LINEUP, 0);
        scrolled = true;
    }
    const int32_t dataTop = g.top + 2 * g.rowH;
    // Both panes show the same rows; the first pane scrolls them.
    HWND rowsPane = DataWin.leftPane != nullptr ? DataWin.leftPane : pane;
    if (y > g.height) {
        // Vertical overshoot counts double: 15 pixels below the pane give 30, which shortens the
        // delay to the next tick.
        oy = 2 * (y - g.height);
        ScrollGrid(rowsPane, nullptr, kScrollRows, SB_LINEDOWN, 0);
        scrolled = true;
    } else if (y < dataTop && m.dragKind != kDragColumns) {
        oy = 2 * (dataTop - y);
        ScrollGrid(rowsPane, nullptr, kScrollRows, SB_LINEUP, 0);
        scrolled = true;
    }
    return scrolled;
}

void OnButtonDown(HWND pane, WPARAM wParam, int32_t x, int32_t y)
{
    // With the capture, moves and the release still arrive when the pointer leaves the pane, which
    // auto-scroll and the end of a drag depend on.
    SetCapture(pane);
    // The zone is read again at the press: the last move may have been
    // elsewhere (a press right after the window came up).
    UpdateGridCursor(pane, x, y);
    const DragSelectionState& m = Mouse();
    if (m.overBorder) {
        BeginColumnSizing(pane, x);
    } else if (m.hoverZoneColumn) {
        SelectColumnFromHeader(pane);
    } else if (m.hoverZoneRow) {
        SelectRowFromHeader(pane);
    } else if (!m.dragInProgress) {
        // The drag starts only if ClickCell answers true.
        if (ClickCell(pane, (wParam & MK_SHIFT) != 0, x, y)) BeginCellDrag(pane, x, y);
    }
}

void OnButtonUp(HWND pane, int32_t x)
{
    DataWin.leftPaneActive = IsLeftPane(pane);
    ApplyCommandStates();
    UpdateFormatToolbarForCell(pane);
    if (Mouse().sizing) {
        EndColumnSizing(pane, x);
    } else if (Mouse().dragInProgress) {
        EndDragSelection(pane);
    }
    StopTimer(pane);
    // The capture is given back only if this pane still holds it.
    if (GetCapture() == pane) ReleaseCapture();
}

void OnTimer(HWND pane, WPARAM id)
{
    if (id != kAutoScrollTimerId) return;
    // A Windows timer repeats by itself, so it is stopped at each tick, and ExtendDragSelection
    // starts it again with a delay that suits the present overshoot.
    StopTimer(pane);
    if (!Mouse().dragInProgress) return;
    // A timer message carries no pointer position, so it is asked for. This is what keeps the grid
    // scrolling while the mouse is held still outside the pane.
    POINT p{};
    GetCursorPos(&p);
    ScreenToClient(pane, &p);
    ExtendDragSelection(true, pane, p.x, p.y);
}

} // namespace

void HandleGridMouse(HWND pane, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The signed macros matter, because with the capture held the coordinates become negative to
    // the left of and above the pane.
    const int32_t x = GET_X_LPARAM(lParam);
    const int32_t y = GET_Y_LPARAM(lParam);
    switch (message) {
    case WM_MOUSEMOVE:
        if (Mouse().sizing) {
            TrackColumnSizing(pane, x);
        } else if (Mouse().dragInProgress) {
            ExtendDragSelection(false, pane, x, y);
        } else {
            UpdateGridCursor(pane, x, y);
        }
        break;
    case WM_LBUTTONDOWN: OnButtonDown(pane, wParam, x, y); break;
    // Windows sends this in place of the second press, so no new drag starts on a double click.
    case WM_LBUTTONDBLCLK: OpenCellEditor(pane, true, true); break;
    case WM_LBUTTONUP: OnButtonUp(pane, x); break;
    case WM_TIMER: OnTimer(pane, wParam); break;
    default: break;
    }
}

// Forgets the timer without killing it, so a running timer must be stopped first, as
// EndDragSelection does. The drag kind, the anchor and the current cell are kept.
void ResetDragSelectionState()
{
    DragSelectionState& m = Mouse();
    ClearHoverFlags();
    m.hoverIndex = -1;
    m.sizing = false;
    m.dragInProgress = false;
    m.blockShown = false;
    m.autoScrollTimer = 0;
    // No count is ever -1, so the next drag shows its size hint at once.
    m.lastHintColumns = -1;
    m.lastHintRows = -1;
}

void UpdateGridCursor(HWND pane, int32_t x, int32_t y)
{
    DragSelectionState& m = Mouse();
    if (DataWin.cellEditor != nullptr) {
        // A press then goes to the cell, which closes the editor.
        ClearHoverFlags();
        ShowGridCursor(kCellCursor);
        return;
    }
    const PaneGeometry g = Measure(pane);
    // GW_CHILD gives the MDI child at the top of the stacking order. When that is another window,
    // the pointer stays an arrow here.
    const bool topmost = WorksheetMdiClient == nullptr ||
                         GetWindow(WorksheetMdiClient, GW_CHILD) == DataWin.dataWindow;
    if (!topmost || y < g.top) {
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        return;
    }
    if (x > 0 && x < g.numbers && y > g.top + g.rowH && y < g.height) {
        // The line just below the letters belongs to row 0. With top = 30, rowH = 20 and firstRow
        // = 5, y = 60 gives row 0, and y = 115 gives 85 / 20 = 4, less 2, plus 5, which is row 7.
        m.hoverIndex = y < g.top + 2 * g.rowH
                           ? 0
                           : Clamp((y - g.top) / g.rowH - 2 + DataWin.view.firstRow, 0, kLastRow);
        ClearHoverFlags();
        m.hoverZoneRow = true;
        ShowGridCursor(kRowSelectCursor);
        return;
    }
    if (y > g.top && y < g.top + g.rowH && x > g.numbers) {
        int32_t c = PaneFirstColumn(pane);
        // A column takes up its width plus one character, and the sizing strip spans the last
        // character of a column and the first of the next. With numbers = 40, charW = 8 and two
        // columns of width 10, the first border is 120, its strip covers 121 to 135, and the next
        // border is 208.
        int32_t border = g.numbers + GetColumnWidth(c) * g.charW;
        for (;;) {
            if (x > border && x < border + 2 * g.charW) {
                m.sizedColumn = c;
                m.sizedBorderX = border;
                // The column's left edge, from which the new width is measured later. In the
                // example above it is 40 for the first column and 208 - 80 = 128 for the second.
                m.sizedLeftX = border - GetColumnWidth(c) * g.charW;
                ClearHoverFlags();
                m.overBorder = true;
                ShowGridCursor(kColumnSizeCursor);
                return;
            }
            // The strips of the earlier columns were already tested, so a pointer not past this
            // border lies in column c.
            if (x <= border) break;
            ++c;
            if (c > kLastColumn) {
                c = kLastColumn;
                break;
            }
            border += (GetColumnWidth(c) + 1) * g.charW;
            if (border > g.width) break;
        }
        if (x < g.width) {
            m.hoverIndex = c;
            m.headerColumn = c;
            ClearHoverFlags();
            m.hoverZoneColumn = true;
            ShowGridCursor(kColumnSelectCursor);
            return;
        }
    }
    ClearHoverFlags();
    ShowGridCursor(kCellCursor);
}

void DrawColumnSizingLine(HWND pane, int32_t x)
{
    HDC dc = GetDC(pane);
    if (dc == nullptr) return;
    const PaneGeometry g = Measure(pane);
    HPEN pen = CreatePen(PS_DASH, 1, kSizingLineColour);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    // XOR drawing makes a second line at the same x erase the first. Each line drawn therefore
    // needs exactly one more call with the same x.
    const int oldMode = SetROP2(dc, R2_XORPEN);
    MoveToEx(dc, x, g.top + g.rowH, nullptr);
    LineTo(dc, x, g.height);
    SetROP2(dc, oldMode);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    ReleaseDC(pane, dc);
}

void BeginColumnSizing(HWND pane, int32_t x)
{
    DragSelectionState& m = Mouse();
    m.sizing = true;
    // One line marks the fixed left edge and the other follows the pointer. EndColumnSizing erases
    // both.
    DrawColumnSizingLine(pane, m.sizedLeftX);
    DrawColumnSizingLine(pane, x);
    m.lastLineX = x;
}

void TrackColumnSizing(HWND pane, int32_t x)
{
    DragSelectionState& m = Mouse();
    const PaneGeometry g = Measure(pane);
    // For an unchanged or unusable position the line stays where it was last accepted, and
    // lastLineX goes on naming the line that is on the screen.
    if (x == m.lastLineX || x >= g.width || x < m.sizedLeftX + 2) return;
    DrawColumnSizingLine(pane, m.lastLineX);
    DrawColumnSizingLine(pane, x);
    m.lastLineX = x;
}

// Turns the pointer position into a width in whole characters. With leftX = 40, charWidth = 8 and
// clientWidth = 600, x = 123 gives (123 - 40 - 2) / 8 = 10, and x = 900 is first cut to 596 and
// gives 69, both before the clamp.
int32_t SizedColumnWidth(int32_t x, int32_t leftX, int32_t charWidth, int32_t clientWidth)
{
    if (charWidth <= 0) return kSizedWidthMin;
    const int32_t limit = clientWidth - charWidth / 2;
    const int32_t at = x < limit ? x : limit;
    return Clamp((at - leftX - charWidth / 4) / charWidth, kSizedWidthMin, kSizedWidthMax);
}

void EndColumnSizing(HWND pane, int32_t x)
{
    DragSelectionState& m = Mouse();
    // Both lines go off before the widths change, while the pixels beneath them are still those
    // they were drawn over.
    DrawColumnSizingLine(pane, m.sizedLeftX);
    DrawColumnSizingLine(pane, m.lastLineX);
    const PaneGeometry g = Measure(pane);
    const int32_t width = SizedColumnWidth(x, m.sizedLeftX, g.charW, g.width);
    const int32_t column = m.sizedColumn;
    int32_t kind = 0;
    int32_t c1 = 0;
    int32_t r1 = 0;
    int32_t c2 = 0;
    int32_t r2 = 0;
    const bool selected = ReadSelection(kind, c1, r1, c2, r2);
    bool changed = false;
    // When the sized column belongs to a selection of several whole columns, each of them gets the
    // new width. Otherwise only the sized column changes, and only if its width differs.
    if (selected && kind == kDragColumns && c2 > c1 && column >= c1 && column <= c2) {
        c1 = Clamp(c1, 0, kLastColumn);
        c2 = Clamp(c2, 0, kLastColumn);
        const int32_t step[6] = {c1, c2, 0, 0, 0, 0};
        // The step names the range of columns but not their widths, and it is recorded while the
        // old widths are still in place.
        UndoJournal().RecordUndoStep(kUndoColumnWidths, step);
        for (int32_t c = c1; c <= c2; ++c)
            SetColumnWidth(c, static_cast<int16_t>(width));
        changed = true;
    } else if (column >= 0 && column <= kLastColumn && width != GetColumnWidth(column)) {
        const int32_t step[6] = {column, column, 0, 0, 0, 0};
        UndoJournal().RecordUndoStep(kUndoColumnWidths, step);
        SetColumnWidth(column, static_cast<int16_t>(width));
        changed = true;
    }
    if (changed) RefreshGridPanes(kRefreshAll);
    m.sizing = false;
    m.overBorder = false;
}

void SelectColumnFromHeader(HWND pane)
{
    DragSelectionState& m = Mouse();
    if (m.hoverIndex < 0) return;
    const int32_t c = Clamp(m.hoverIndex, 0, kLastColumn);
    // The old highlight must go before the new block is stored, because its corners are read from
    // the stored selection.
    TakeSelectionAway();
    m.dragKind = kDragColumns;
    m.dragInProgress = true;
    // The inversion below shows the block at once, so ExtendDragSelection must not invert the
    // anchor a second time.
    m.blockShown = true;
    m.anchorColumn = m.currentColumn = c;
    m.anchorRow = 0;
    m.currentRow = kLastRow;
    m.lastHintColumns = -1;
    m.lastHintRows = -1;
    // Stored before the cell moves, because the frame toggles in that move already repaint the
    // header highlights from the selection.
    StoreSelection(kDragColumns, c, 0, c, kLastRow);
    // The first shown row is used, so the click does not scroll the grid.
    MoveCurrentCellTo(pane, c, DataWin.view.firstRow);
    InvertSelection(c, 0, c, kLastRow);
    UpdateHeaderHighlights();
}

void SelectRowFromHeader(HWND pane)
{
    DragSelectionState& m = Mouse();
    if (m.hoverIndex < 0) return;
    const int32_t r = Clamp(m.hoverIndex, 0, kLastRow);
    TakeSelectionAway();
    m.dragKind = kDragRows;
    // The names' row selects but starts no drag.
    m.dragInProgress = r != 0;
    m.blockShown = true;
    m.anchorColumn = 0;
    m.currentColumn = kRowsEndColumn;
    m.anchorRow = m.currentRow = r;
    m.lastHintColumns = -1;
    m.lastHintRows = -1;
    StoreSelection(kDragRows, 0, r, kRowsEndColumn, r);
    MoveCurrentCellTo(pane, PaneFirstColumn(pane), r);
    // The stored block ends one column later than this one, but BlockRects adds no width past the
    // sheet's last column, so both stand for the same pixels.
    InvertSelection(0, r, kLastColumn, r);
    UpdateHeaderHighlights();
}

// Only notes the anchor. Nothing is stored or highlighted until the pointer reaches another cell,
// so a plain click leaves no selection behind.
void BeginCellDrag(HWND pane, int32_t x, int32_t y)
{
    DragSelectionState& m = Mouse();
    m.blockShown = false;
    m.lastHintColumns = -1;
    m.lastHintRows = -1;
    // Must be set before CellAt, which reads it. The kind left from an earlier column drag would
    // put the anchor on the last row.
    m.dragKind = kDragCells;
    int32_t column = 0;
    int32_t row = 0;
    CellAt(pane, x, y, column, row);
    m.anchorColumn = m.currentColumn = column;
    m.anchorRow = m.currentRow = row;
    m.dragInProgress = true;
}

// Gives the milliseconds to the next tick, shorter the further the pointer is outside. With
// charWidth = 8, ox = 80 and oy = 0, d is 10 and the delay 40000 / 316.2, so 126. At ox = 40 the
// 715 is cut to 350. Without overshoot the answer is 0, which means no timer.
UINT AutoScrollDelay(int32_t ox, int32_t oy, int32_t charWidth)
{
    double d = static_cast<double>(ox) + static_cast<double>(oy);
    // Past a corner the mean of both overshoots counts, not their sum.
    if (ox > 0 && oy > 0) d /= 2;
    if (d <= 0) return 0;
    d /= charWidth > 0 ? charWidth : 1;
    const double delay = std::floor(kScrollDelayScale / std::pow(d, kScrollDelayPower));
    // Compared as a double before the cast, since a tiny d gives a value too large for UINT.
    if (delay >= kLongestScrollDelay) return kLongestScrollDelay;
    if (delay < kShortestScrollDelay) return kShortestScrollDelay;
    return static_cast<UINT>(delay);
}

void ExtendDragSelection(bool fromTimer, HWND pane, int32_t x, int32_t y)
{
    DragSelectionState& m = Mouse();
    if (!m.dragInProgress) return;
    const PaneGeometry g = Measure(pane);
    // A move outside the grid only starts the timer, and the block then grows on the ticks. The
    // scrolling speed thus does not depend on how many move messages arrive.
    if (!fromTimer) {
        const bool outside = x > g.width || (x < g.numbers && m.dragKind != kDragRows) ||
                             y > g.height || (y < g.top + 2 * g.rowH && m.dragKind != kDragColumns);
        if (outside) {
            // A running timer is left alone, as setting it again at each move would keep putting
            // off its tick.
            if (m.autoScrollTimer == 0) StartTimer(pane, kAutoScrollFirstDelay);
            return;
        }
        StopTimer(pane);
    }
    int32_t column = 0;
    int32_t row = 0;
    CellAt(pane, x, y, column, row);
    if (column != m.currentColumn || row != m.currentRow || m.blockShown) {
        if (!m.blockShown) {
            // On the first step away from the anchor, its own cell is flipped, so that the screen
            // matches the old block passed below. From row 3 to row 5, this flips row 3 and the
            // change then adds rows 4 and 5.
            InvertSelection(m.anchorColumn, m.anchorRow, m.anchorColumn, m.anchorRow);
            m.blockShown = true;
        }
        // Needs the previous current cell, so it must run before the two assignments below.
        InvertSelectionChange(m.anchorColumn, m.anchorRow, m.currentColumn, m.currentRow,
                              m.anchorColumn, m.anchorRow, column, row);
        m.currentColumn = column;
        m.currentRow = row;
        ShowDragSizeHint();
        StoreSelection(m.dragKind, m.anchorColumn, m.anchorRow, m.currentColumn, m.currentRow);
        // The row numbers and letters follow the block as it grows.
        UpdateHeaderHighlights();
    }
    int32_t ox = 0;
    int32_t oy = 0;
    // With the pointer back inside nothing scrolls and the timer stays off. Otherwise the next
    // tick extends the block to the cell then under the pointer.
    if (!AutoScroll(pane, g, x, y, ox, oy)) return;
    const UINT delay = AutoScrollDelay(ox, oy, g.charW);
    if (delay != 0) StartTimer(pane, delay);
}

void EndDragSelection(HWND pane)
{
    DragSelectionState& m = Mouse();
    // A click that never left its cell ends without a selection. A single column or row chosen
    // from its header has blockShown set and is kept, and so is a drag that came back to its
    // anchor.
    if (m.currentColumn == m.anchorColumn && m.currentRow == m.anchorRow && !m.blockShown) {
        DropSelection();
    } else {
        StoreSelection(m.dragKind, m.anchorColumn, m.anchorRow, m.currentColumn, m.currentRow);
    }
    StopTimer(pane);
    ResetDragSelectionState();
    // Runs after the selection is settled, so after a plain click the current cell's row and
    // column are the ones lit.
    UpdateHeaderHighlights();
    IdleStatusText();
}

void SelectUsedArea(HWND pane)
{
    (void)pane;
    TakeSelectionAway();
    // The clamp makes a value below 0 into 0, so the block has at least the cell in column 0 and
    // row 0.
    const int32_t lastColumn = Clamp(LastUsedColumn, 0, kLastColumn);
    const int32_t lastRow = Clamp(LastUsedRow, 0, kLastRow);
    StoreSelection(kDragCells, 0, 0, lastColumn, lastRow);
    InvertSelection(0, 0, lastColumn, lastRow);
    UpdateHeaderHighlights();
}

void ShowDragSizeHint()
{
    DragSelectionState& m = Mouse();
    // Both ends count and the direction does not matter: from column 5 back to column 2 is 4
    // columns.
    const int32_t columns = std::abs(m.currentColumn - m.anchorColumn) + 1;
    const int32_t rows = std::abs(m.currentRow - m.anchorRow) + 1;
    WCHAR format[kNameCapacity] = {};
    WCHAR text[kNameCapacity] = {};
    bool show = false;
    if (m.dragKind == kDragColumns) {
        // The text is made again only when the count has changed, so moves within one cell leave
        // the status bar alone.
        if (columns != m.lastHintColumns) {
            LoadUiString(columns > 1 ? IDS_DRAG_COLUMNS : IDS_DRAG_ONE_COLUMN, WideSpan(format));
            FormatWithInt(WideSpan(text), WideView(format), columns);
            show = true;
        }
    } else if (m.dragKind == kDragRows) {
        if (rows != m.lastHintRows) {
            LoadUiString(rows > 1 ? IDS_DRAG_ROWS : IDS_DRAG_ONE_ROW, WideSpan(format));
            FormatWithInt(WideSpan(text), WideView(format), rows);
            show = true;
        }
    } else if (columns != m.lastHintColumns || rows != m.lastHintRows) {
        LoadUiString(IDS_DRAG_CELLS, WideSpan(format));
        FormatWithTwoInts(WideSpan(text), WideView(format), columns, rows);
        show = true;
    }
    if (show && Services().ShowStatusBarText != nullptr)
        Services().ShowStatusBarText(WideView(text));
    m.lastHintColumns = columns;
    m.lastHintRows = rows;
}
