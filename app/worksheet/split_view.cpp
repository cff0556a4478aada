/*
 * Splits the data window into two grid panes and runs the splitter box with which the user moves
 * or closes the split. The box procedure turns mouse messages into a drag held in g_drag, and the
 * release hands base plus distance to SetSplitPosition. That checks the band, then stores the
 * document's position and has CreateSecondPane build the right pane, or closes the split. Layout
 * is a separate step: ToggleSplitView and EndDrag call LayoutDataWindow after the change.
 */
#include "app/worksheet/split_view.h"

#include <algorithm>

#include "app/worksheet/column_properties.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/entry_bar.h"
#include "app/worksheet/grid_scroll.h"
#include "app/worksheet/pending.h"
#include "platform/gdi.h"
#include "platform/user.h"

namespace {

// The drag lives only between a press on the box and its release.
struct SplitterDrag {
    bool dragging = false;
    int32_t base = 0;
    int32_t delta = 0;
};
SplitterDrag g_drag;

constexpr int32_t kTrackWidth = 4;
constexpr int16_t kNewDocumentSplitPosition = 100;

int32_t ScrollBarWidth() { return GetSystemMetrics(SM_CXVSCROLL); }

int32_t ClientWidth()
{
    RECT rc{};
    if (DataWin.dataWindow) GetClientRect(DataWin.dataWindow, &rc);
    return rc.right - rc.left;
}

// The grid font's width; measured here when nothing has measured it yet.
int32_t CharWidth()
{
    if (DataWin.metrics.charWidth <= 0 && DataWin.dataWindow) {
        HWND window = DataWin.leftPane ? DataWin.leftPane : DataWin.dataWindow;
        HDC dc = nullptr;
        BeginGridMetrics(false, window, dc);
        EndGridMetrics(false, window, dc);
    }
    return std::max(DataWin.metrics.charWidth, 1);
}

int32_t LeftHeaderWidth() { return GetRowHeaderWidth(DataWin.leftPane); }

// Closing the split puts the stored position at the right edge, where the
// box then sits.
void CloseSplit()
{
    DestroySecondPane();
    DocumentSplitOn = false;
    // This position lies right of the band's upper end, so at the same window width a later
    // CreateSecondPane leaves the view unsplit.
    if (DataWin.dataWindow)
        DocumentSplitPosition = static_cast<int16_t>(ClientWidth() - ScrollBarWidth());
    DataWin.leftPaneActive = true;
}

bool InBand(int32_t x)
{
    int32_t low = 0, high = 0;
    return GetSplitBand(low, high) && x >= low && x <= high;
}

// The right pane starts at the first column whose left edge in the left
// pane lies at or right of the split; the current cell stays where it is.
void PlaceRightPaneOrigin(int32_t x)
{
    const int32_t charWidth = CharWidth();
    int32_t column = std::clamp(DataWin.view.left.firstColumn, 0, kLastGridColumn);
    int32_t edge = LeftHeaderWidth();
    // Each column takes its width plus one character. With a header of 40, characters of 8 and
    // columns of 10, the edges are 40, 128 and 216, so a split at 200 starts the right pane two
    // columns further on.
    while (edge < x && column < kLastGridColumn) {
        edge += (GetColumnWidth(column) + 1) * charWidth;
        ++column;
    }
    const int32_t current = DataWin.view.left.firstColumn + DataWin.view.left.columnOffset;
    DataWin.view.right.firstColumn = column;
    // The offset counts from the pane's own first column: first 3 and offset 4 mean column 7, so a
    // right pane starting at 5 gets 2. It is negative when the current column lies left of that
    // pane.
    DataWin.view.right.columnOffset = current - column;
}

HWND MakeRightPane()
{
    DWORD exStyle = 0;
    const DataWindowServices& services = DataWindowServicesTable();
    if (services.RightToLeftUi && services.RightToLeftUi()) exStyle |= WS_EX_RTLREADING;
    return CreateWindowExW(exStyle, kGridPaneClass, u"", WS_CHILD | WS_VISIBLE | WS_HSCROLL, 0, 0, 0, 0,
                           DataWin.dataWindow, nullptr, nullptr, nullptr);
}

void PaintSplitterBox(HWND box)
{
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(box, &ps);
    RECT rc{};
    GetClientRect(box, &rc);
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DDKSHADOW));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetSysColorBrush(COLOR_BTNFACE));
    Rectangle(dc, rc.left, rc.top, rc.right, rc.bottom + 1);
    HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DLIGHT));
    SelectObject(dc, light);
    MoveToEx(dc, 1, 1, nullptr);
    LineTo(dc, 1, rc.bottom - 1);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(light);
    DeleteObject(pen);
    EndPaint(box, &ps);
}

void EndDrag(bool apply)
{
    if (!g_drag.dragging) return;
    g_drag.dragging = false;
    // Base and delta are still unchanged here, so this second inversion removes the track before
    // any pane moves.
    DrawSplitterTrack();
    if (!apply) return;
    if (g_drag.delta != 0) {
        SetSplitPosition(g_drag.base + g_drag.delta);
        if (g_drag.delta > 0 && DataWin.rightPane) InvalidateRect(DataWin.rightPane, nullptr, FALSE);
    }
    if (DataWin.dataWindow) LayoutDataWindow(DataWin.dataWindow);
}

// With the mouse captured, x is negative left of the box; the cast keeps the sign, so 0xFFF6 reads
// as -10.
int32_t PointerX(LPARAM lParam) { return static_cast<int16_t>(LOWORD(lParam)); }

} // namespace

bool GetSplitBand(int32_t& low, int32_t& high)
{
    if (!DataWin.dataWindow) return false;
    const int32_t charWidth = CharWidth();
    low = LeftHeaderWidth() + charWidth;
    // Client width 800, scroll bar 17, header 40 and characters of 8 give a band of 48 to 771. In
    // a very narrow window high falls below low and no position is accepted.
    high = ClientWidth() - ScrollBarWidth() - 4 - charWidth;
    return true;
}

void CreateSecondPane()
{
    DocumentSplitOn = true;
    if (!DataWin.dataWindow) return;
    // A position from a file or from a wider window may lie outside what
    // this window can show: the view then opens unsplit.
    if (!InBand(DocumentSplitPosition)) {
        CloseSplit();
        return;
    }
    if (DataWin.rightPane) return;
    PlaceRightPaneOrigin(DocumentSplitPosition);
    DataWin.rightPane = MakeRightPane();
    if (!DataWin.rightPane) {
        CloseSplit();
        return;
    }
    UpdateGridScrollBars();
}

void ResetDocumentSplit()
{
    DocumentSplitPosition = kNewDocumentSplitPosition;
    DocumentSplitOn = false;
}

void DestroySecondPane()
{
    if (!DataWin.rightPane) return;
    HWND pane = DataWin.rightPane;
    // Cleared before the window goes, so code run by messages during the destruction finds no
    // right pane.
    DataWin.rightPane = nullptr;
    DestroyWindow(pane);
    DataWin.leftPaneActive = true;
}

void SetSplitPosition(int32_t x)
{
    if (!InBand(x)) {
        CloseSplit();
        return;
    }
    DocumentSplitPosition = static_cast<int16_t>(x);
    // An existing pane keeps its first column; only the stored position changes.
    if (DataWin.rightPane) return;
    CreateSecondPane();
    DataWin.leftPaneActive = true;
}

void ToggleSplitView()
{
    if (!DataWin.dataWindow) return;
    if (DocumentSplitOn) {
        // -1 lies left of the band, so this takes the closing path.
        SetSplitPosition(-1);
    } else {
        const int32_t c0 = std::clamp(DataWin.view.left.firstColumn, 0, kLastGridColumn);
        const int32_t c1 = std::min(c0 + 1, kLastGridColumn);
        // The two extra characters match the one per column in PlaceRightPaneOrigin, so the split
        // falls on the third column's left edge: (10 + 10 + 2) * 8 + 40 = 216.
        SetSplitPosition((GetColumnWidth(c0) + GetColumnWidth(c1) + 2) * CharWidth() + LeftHeaderWidth());
    }
    LayoutDataWindow(DataWin.dataWindow);
    UpdateGridScrollBars();
}

void StartSplitterDrag()
{
    g_drag.base = DocumentSplitPosition;
    const int32_t maxX = ClientWidth() - 3 - ScrollBarWidth();
    // Without a right pane the box sits at the right end whatever position is stored, so the drag
    // starts there.
    if (g_drag.base > maxX || !DataWin.rightPane) g_drag.base = maxX;
}

int32_t ClampSplitterDelta(int32_t distance)
{
    // With characters wider than a pixel these limits reach beyond the band, so a drag to either
    // end closes the split on release. For base 200, header 40 and distance -190 the result is
    // -159: the track stands at 41, below a band starting at 48.
    const int32_t low = LeftHeaderWidth() + 1;
    if (g_drag.base + distance <= low) return low - g_drag.base;
    const int32_t high = ClientWidth() - ScrollBarWidth() - 3;
    if (g_drag.base + distance >= high) return high - g_drag.base;
    return distance;
}

void DrawSplitterTrack()
{
    HWND window = DataWin.dataWindow;
    if (!window) return;
    RECT rc{};
    GetClientRect(window, &rc);
    const int32_t x = g_drag.base + g_drag.delta;
    const RECT track{x, GetEntryBarHeight() + 1, x + kTrackWidth, rc.bottom};
    HDC dc = GetDC(window);
    if (!dc) return;
    InvertRect(dc, &track);
    ReleaseDC(window, dc);
}

bool IsSplitterDragging() { return g_drag.dragging; }
int32_t SplitterDragBase() { return g_drag.base; }
int32_t SplitterDragDelta() { return g_drag.delta; }

LRESULT CALLBACK SplitterBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: g_drag.dragging = false; return 0;
    case kSplitMessage:
    case WM_LBUTTONDBLCLK: ToggleSplitView(); return 0;
    case WM_LBUTTONDOWN:
        SetCapture(box);
        g_drag.dragging = true;
        StartSplitterDrag();
        g_drag.delta = ClampSplitterDelta(PointerX(lParam));
        DrawSplitterTrack();
        return 0;
    case WM_MOUSEMOVE: {
        if (!g_drag.dragging) return DefWindowProcW(box, message, wParam, lParam);
        const int32_t d = ClampSplitterDelta(PointerX(lParam));
        if (d != g_drag.delta) {
            // The old track must be inverted away while delta still holds its place.
            DrawSplitterTrack();
            g_drag.delta = d;
            DrawSplitterTrack();
        }
        return 0;
    }
    case WM_LBUTTONUP:
        // The drag ends before the capture goes, so the capture-lost notice
        // finds no drag left to cancel.
        EndDrag(true);
        if (GetCapture() == box) ReleaseCapture();
        return 0;
    case WM_CAPTURECHANGED:
        // Another window took the mouse: the track goes, the split stays.
        EndDrag(false);
        return 0;
    case WM_PAINT: PaintSplitterBox(box); return 0;
    default: return DefWindowProcW(box, message, wParam, lParam);
    }
}
