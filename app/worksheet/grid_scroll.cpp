#include "app/worksheet/grid_scroll.h"

#include <algorithm>

#include "app/worksheet/data_window.h"
#include "app/worksheet/entry_bar.h"
#include "app/worksheet/grid_marks.h"
#include "app/worksheet/worksheet_store.h"
#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/user.h"

namespace {

bool Exists(HWND window)
{
    return window != nullptr && IsWindow(window);
}

int32_t PageOf(HWND pane, int32_t axis)
{
    int32_t page = 1;
    if (axis == kScrollRows) {
        GetVisibleRowCount(page);
    } else {
        GetVisibleColumnCount(pane, page);
    }
    return page;
}

int32_t OriginOf(HWND pane, int32_t axis)
{
    if (axis == kScrollRows) return DataWin.view.firstRow;
    int32_t first = 0;
    int32_t offset = 0;
    GetPaneOrigin(pane, first, offset);
    return first;
}

// Stores a new origin so that the current cell stays the same cell: the
// offset moves by what the origin moved.
void StoreOrigin(HWND pane, int32_t axis, int32_t origin)
{
    if (axis == kScrollRows) {
        ViewOrigin& v = DataWin.view;
        v.rowOffset += v.firstRow - origin;
        v.firstRow = origin;
        return;
    }
    int32_t first = 0;
    int32_t offset = 0;
    GetPaneOrigin(pane, first, offset);
    SetPaneOrigin(pane, origin, offset + first - origin);
}

// The bar that scrolls an axis of a pane: the data window's own row and
// column controls for the left pane, the right pane's window bar.
HWND BarOf(HWND pane, int32_t axis, int& bar)
{
    bar = SB_CTL;
    if (axis == kScrollRows) return DataWin.vScrollBar;
    if (IsLeftPane(pane)) return DataWin.hScrollBar;
    bar = SB_HORZ;
    return pane;
}

// The widths of columns first .. first + count - 1, in pixels; columns
// past the sheet count nothing.
int32_t WidthOfColumns(int32_t first, int32_t count)
{
    int64_t sum = 0;
    const int32_t last = std::min<int64_t>(static_cast<int64_t>(first) + count - 1, kLastGridColumn);
    for (int32_t c = std::max(first, 0); c <= last; ++c)
        sum += GetColumnPixelWidth(c);
    return static_cast<int32_t>(std::min<int64_t>(sum, 1 << 30));
}

// The thumb of a message carries 16 bits; while the bar itself tracks a
// drag its own record has the whole position, which wins when it agrees.
int32_t ThumbPosition(HWND pane, int32_t axis, int32_t thumb)
{
    int bar = SB_CTL;
    HWND window = BarOf(pane, axis, bar);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_TRACKPOS;
    if (Exists(window) && GetScrollInfo(window, bar, &info) &&
        (info.nTrackPos & 0xFFFF) == (thumb & 0xFFFF))
        return info.nTrackPos;
    return thumb;
}

void ToggleFrames(HWND pane, int32_t axis)
{
    if (axis == kScrollRows) {
        ToggleCurrentCellFrames();
    } else {
        ToggleCurrentCellFrame(pane, nullptr, true);
    }
}

// One pane's pixels moved by (dx, dy) inside area; the uncovered strip,
// and whatever was waiting to be painted where it moved to, is left to be
// painted.
void MovePanePixels(HWND pane, HDC given, int32_t dx, int32_t dy, const RECT& area)
{
    HDC dc = given != nullptr ? given : GetDC(pane);
    if (dc == nullptr) return;
    HRGN uncovered = CreateRectRgn(0, 0, 0, 0);
    HRGN waiting = CreateRectRgn(0, 0, 0, 0);
    const bool hadWaiting = GetUpdateRgn(pane, waiting, FALSE) > NULLREGION;
    ScrollDC(dc, dx, dy, &area, &area, uncovered, nullptr);
    if (hadWaiting) {
        OffsetRgn(waiting, dx, dy);
        CombineRgn(uncovered, uncovered, waiting, RGN_OR);
    }
    InvalidateRgn(pane, uncovered, FALSE);
    DeleteObject(waiting);
    DeleteObject(uncovered);
    if (given == nullptr) ReleaseDC(pane, dc);
}

} // namespace

void ClampOrigin(int32_t axis, int32_t& value)
{
    if (axis == kScrollRows) {
        value = std::clamp(value, 1, kLastOriginRow);
    } else {
        value = std::clamp(value, 0, kLastGridColumn);
    }
}

void GetScrollRangeForAxis(HWND pane, int32_t axis, int32_t page, int32_t& minimum,
                           int32_t& maximum)
{
    minimum = 0;
    if (axis == kScrollRows) {
        const int32_t top = std::max(DataWin.view.firstRow + page,
                                     std::max(LastUsedRow + page, 2 * page));
        maximum = top / GetRowScrollStep();
        return;
    }
    maximum = std::max(OriginOf(pane, axis) + page, std::max(LastUsedColumn + page, 2 * page));
}

void SetGridScrollBar(HWND pane, int32_t axis, int32_t page, int32_t position)
{
    ClampOrigin(axis, position);
    if (axis == kScrollRows || Exists(pane)) StoreOrigin(pane, axis, position);
    int bar = SB_CTL;
    HWND window = BarOf(pane, axis, bar);
    if (!Exists(window)) return;
    const int32_t scale = axis == kScrollRows ? GetRowScrollStep() : 1;
    int32_t minimum = 0;
    int32_t maximum = 0;
    GetScrollRangeForAxis(pane, axis, page, minimum, maximum);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = minimum;
    info.nMax = maximum - 1;
    info.nPage = static_cast<UINT>(std::max(page / scale, 0));
    info.nPos = position / scale;
    SetScrollInfo(window, bar, &info, TRUE);
}

void UpdateGridScrollBars()
{
    if (!Exists(DataWin.dataWindow)) return;
    int32_t rows = 1;
    GetVisibleRowCount(rows);
    if (Exists(DataWin.leftPane)) {
        SetGridScrollBar(DataWin.leftPane, kScrollRows, rows, DataWin.view.firstRow);
        int32_t columns = 1;
        GetVisibleColumnCount(DataWin.leftPane, columns);
        SetGridScrollBar(DataWin.leftPane, kScrollColumns, columns, DataWin.view.left.firstColumn);
    }
    if (Exists(DataWin.rightPane)) {
        int32_t columns = 1;
        GetVisibleColumnCount(DataWin.rightPane, columns);
        SetGridScrollBar(DataWin.rightPane, kScrollColumns, columns,
                         DataWin.view.right.firstColumn);
    }
}

void ScrollGridContents(HWND pane, HDC dc, int32_t axis, int32_t delta)
{
    if (delta == 0) return;
    const int32_t T = GetEntryBarHeight();
    const int32_t rowH = DataWin.metrics.rowHeight;
    if (axis == kScrollRows) {
        // The row numbers move with the cells; the letters and row 0 stay.
        const int64_t dy = static_cast<int64_t>(delta) * rowH;
        const int32_t clampedDy = static_cast<int32_t>(std::clamp<int64_t>(dy, -(1 << 30), 1 << 30));
        for (HWND each : {DataWin.leftPane, DataWin.rightPane}) {
            if (!Exists(each)) continue;
            RECT area{};
            GetClientRect(each, &area);
            area.top = std::min<LONG>(T + 2 * rowH, area.bottom);
            MovePanePixels(each, each == pane ? dc : nullptr, 0, clampedDy, area);
        }
        return;
    }
    if (!Exists(pane)) return;
    // The letters move with the cells; the row numbers stay.
    int32_t first = 0;
    int32_t offset = 0;
    GetPaneOrigin(pane, first, offset);
    const int32_t dx = delta < 0 ? -WidthOfColumns(first + delta, -delta)
                                 : WidthOfColumns(first, delta);
    RECT area{};
    GetClientRect(pane, &area);
    area.left = std::min<LONG>(GetRowHeaderWidth(pane) + 1, area.right);
    area.top = std::min<LONG>(T, area.bottom);
    MovePanePixels(pane, dc, dx, 0, area);
}

void ScrollGrid(HWND pane, HDC dc, int32_t axis, int32_t code, int32_t thumb)
{
    if (!Exists(pane) || (axis != kScrollRows && axis != kScrollColumns)) return;
    EndCellEditing();
    const bool ownDc = dc == nullptr;
    BeginGridMetrics(!ownDc, pane, dc);
    const int32_t page = PageOf(pane, axis);
    const int32_t pos = OriginOf(pane, axis);
    const int32_t used = axis == kScrollRows ? LastUsedRow : LastUsedColumn;
    const int32_t last = std::max(used + page, 2 * page);
    const int32_t scale = axis == kScrollRows ? GetRowScrollStep() : 1;
    int64_t target = pos;
    switch (code) {
    case SB_LINEUP: target = static_cast<int64_t>(pos) - 1; break;
    case SB_LINEDOWN: target = static_cast<int64_t>(pos) + 1; break;
    case SB_PAGEUP: target = static_cast<int64_t>(pos) - page; break;
    case SB_PAGEDOWN: target = static_cast<int64_t>(pos) + page; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        target = static_cast<int64_t>(ThumbPosition(pane, axis, thumb)) * scale;
        break;
    case SB_TOP: target = 0; break;
    case SB_BOTTOM: target = last; break;
    default: break;
    }
    int32_t next = static_cast<int32_t>(std::clamp<int64_t>(target, INT32_MIN, INT32_MAX));
    ClampOrigin(axis, next);
    // The frame goes before the pixels move and comes back after, so it is
    // never moved along with them.
    ToggleFrames(pane, axis);
    DataWin.frameShown = false;
    StoreOrigin(pane, axis, next);
    if (next != pos) ScrollGridContents(pane, dc, axis, pos - next);
    DataWin.frameShown = true;
    ToggleFrames(pane, axis);
    // While the thumb is dragged the bar keeps its own drag position.
    if (code != SB_THUMBTRACK && (next != pos || code == SB_THUMBPOSITION))
        SetGridScrollBar(pane, axis, page, next);
    EndGridMetrics(!ownDc, pane, dc);
    if (Exists(DataWin.dataWindow)) SetFocus(DataWin.dataWindow);
    UpdateHeaderHighlights();
}
