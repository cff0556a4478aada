/*
 * Draws and takes away the marks that lie over the painted grid. A block of cells is turned by
 * BlockRects into pixel rectangles of one pane, and InvertCellArea or InvertRgn then flips those
 * pixels. Since a flip is undone by the same flip, a mark has to come off while scroll position,
 * column widths and colour mode are still those it was drawn with. gMarks is shared by the
 * functions here: it keeps the last cell rectangle of each pane, the last frame position and the
 * rows last lit, so that later calls know what to erase or where to draw.
 */
#include "app/worksheet/grid_marks.h"

#include <algorithm>
#include <vector>

#include "app/base/number_format.h"
#include "app/base/sheet_dimensions.h"
#include "app/base/small_utilities.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/colour_swap.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/entry_bar.h"
#include "app/worksheet/grid_paint.h"
#include "app/worksheet/worksheet_store.h"
#include "platform/gdi.h"

namespace {

constexpr int32_t kPlainHeader = 0;
constexpr int32_t kHighlightedHeader = 1;

// The rows lit last and the scroll position at that time. While valid is false,
// UpdateRowHeaderHighlight lights the new rows without first painting old ones plain.
struct RowHighlightCache
{
    bool valid;
    int32_t firstRow;
    int32_t lastRow;
    int32_t viewFirstRow;
};

struct ColumnHighlightCache
{
    bool valid;
    int32_t firstColumn;
    int32_t lastColumn;
    int32_t paneFirstColumn;
};

struct MarksState
{
    RowHighlightCache rows;
    ColumnHighlightCache leftColumns;
    ColumnHighlightCache rightColumns;
    // Client pixels of each pane's current cell, written by ToggleCurrentCellFrame and RepaintCell
    // and read back by ShowEntryTextInCell and GetCurrentCellRect.
    RECT leftCell;
    RECT rightCell;
    // Set by every toggle that gets as far as drawing, also by one that takes the frame away. It
    // tells that a frame position is known, not that a frame is on the screen.
    bool framed;
    HWND framedPane;
    int32_t frameRight;
    int32_t frameBottom;
};
MarksState gMarks{};

bool RightToLeftInterface()
{
    // An unset entry in the service table counts as a left-to-right interface.
    const DataWindowServices& services = DataWindowServicesTable();
    return services.RightToLeftUi != nullptr && services.RightToLeftUi();
}

// A device context of the pane laid out as the paint lays it out.
HDC TakePaneDc(HWND pane)
{
    // The caller must release the result with ReleaseDC. Under LAYOUT_RTL x runs from the right
    // edge, so the same coordinates serve both directions, and the second flag keeps bitmaps from
    // being mirrored.
    HDC dc = GetDC(pane);
    if (dc != nullptr && RightToLeftInterface())
        SetLayout(dc, LAYOUT_RTL | LAYOUT_BITMAPORIENTATIONPRESERVED);
    return dc;
}

// Answers a reference, so callers can also store through it. A pane that is not the left one gets
// the right pane's entry.
RECT& CellRectOf(HWND pane)
{
    return IsLeftPane(pane) ? gMarks.leftCell : gMarks.rightCell;
}

ColumnHighlightCache& ColumnCacheOf(HWND pane)
{
    return IsLeftPane(pane) ? gMarks.leftColumns : gMarks.rightColumns;
}

int32_t ClientHeight(HWND pane)
{
    RECT rc{};
    GetClientRect(pane, &rc);
    return rc.bottom - rc.top;
}

int32_t ClientWidth(HWND pane)
{
    RECT rc{};
    GetClientRect(pane, &rc);
    return rc.right - rc.left;
}

// The header texts are written at normal weight, like the paint's bands.
HFONT CreateHeaderFont()
{
    // Works on a copy, so the settings keep their own weight and style. The caller owns the font
    // and must select it out of the device context before deleting it.
    LOGFONTW font = DataWindowSettings.font;
    font.lfWeight = FW_NORMAL;
    font.lfItalic = 0;
    font.lfUnderline = 0;
    font.lfCharSet = 0;
    return CreateFontIndirectW(&font);
}

// Answers false when there is no selection or no service to ask, and the callers then fall back to
// the current cell. The corners come out in ascending order: a drag upwards from row 9 to row 4 is
// answered as 4 to 9.
bool SelectedBlock(int32_t& c1, int32_t& r1, int32_t& c2, int32_t& r2)
{
    const DataWindowServices& services = DataWindowServicesTable();
    int32_t kind = 0;
    if (services.GetSelection == nullptr || !services.GetSelection(kind, c1, r1, c2, r2))
        return false;
    if (c1 > c2) std::swap(c1, c2);
    if (r1 > r2) std::swap(r1, r2);
    return true;
}

// Paints the number cells of rows a to b, both included, in the given style. The caller must have
// selected the header font and right alignment, because the x given to the text is the right edge
// of the number.
void PaintRowHeaders(HWND pane, HDC dc, int32_t style, int32_t a, int32_t b)
{
    const int32_t T = GetEntryBarHeight();
    const int32_t rowH = DataWin.metrics.rowHeight;
    const int32_t charW = DataWin.metrics.charWidth;
    const int32_t W0 = GetRowHeaderWidth(pane);
    const int32_t height = ClientHeight(pane);
    const int32_t firstRow = DataWin.view.firstRow;
    COLORREF colour = 0;
    HBRUSH brush = nullptr;
    HPEN pen = nullptr;
    GetHeaderPenAndBrush(style, colour, brush, pen);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    SetBkColor(dc, colour);
    const COLORREF excluded = GetGridColours().excluded;
    const COLORREF plain = GetSysColor(COLOR_BTNTEXT);
    auto paintRow = [&](int32_t r, int32_t y) {
        if (y > T) Rectangle(dc, 2, y + 2, W0 - 1, y + rowH - 1);
        // Row 0 gets its box but no number.
        if (r > 0 && r < kSheetRows && y > T + rowH) {
            SetTextColor(dc, IsRowExcluded(r) ? excluded : plain);
            FixedString<16> number;
            IntegerToText(r, number);
            DrawCellText(true, dc, W0 - charW - 3, y + 2, number.data());
        }
    };
    // Row 0 has a fixed line under the column letters whatever the scroll position, so it is
    // painted apart from the scrolled rows.
    if (a == 0) paintRow(0, T + rowH);
    for (int32_t r = std::max(a, firstRow); r <= b; ++r) {
        // Two lines, the letters and row 0, come before the first scrolled row. With T = 30, rowH
        // = 20 and firstRow = 5, row 5 lies at 70 and row 7 at 110.
        const int32_t y = T + (r - firstRow + 2) * rowH;
        if (y > height) break;
        paintRow(r, y);
    }
    // The old objects go back first, since GDI does not delete a pen that is still selected into a
    // device context.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
}

// Paints the letter cells of columns a to b, both included. The caller must have selected the
// header font and centred alignment, because the text is placed at the middle of the column.
void PaintColumnHeaders(HWND pane, HDC dc, int32_t style, int32_t a, int32_t b)
{
    const int32_t T = GetEntryBarHeight();
    const int32_t rowH = DataWin.metrics.rowHeight;
    const int32_t width = ClientWidth(pane);
    int32_t first = 0;
    int32_t offset = 0;
    GetPaneOrigin(pane, first, offset);
    COLORREF colour = 0;
    HBRUSH brush = nullptr;
    HPEN pen = nullptr;
    GetHeaderPenAndBrush(style, colour, brush, pen);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    SetBkColor(dc, colour);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    int32_t x = GetRowHeaderWidth(pane);
    // Columns have different widths, so x is found by adding them up from the pane's first column,
    // and columns before a only move x on. With a header 40 wide, first = 2, widths 60 and 80 and
    // a = b = 3, column 3 starts at 100, its box runs from 102 to 179 and its letters are centred
    // on 140.
    for (int32_t c = first; c < kSheetColumns && x <= width; ++c) {
        const int32_t w = GetColumnPixelWidth(c);
        if (c >= a && c <= b) {
            Rectangle(dc, x + 2, T + 2, x + w - 1, T + rowH - 1);
            FixedString<16> letters;
            ColumnIndexToLetters(c, letters);
            DrawCellText(false, dc, x + w / 2, T + 2, letters.data());
        }
        if (c > b) break;
        x += w;
    }
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
}

// The data part and the header-row part of a block in a pane; false when
// nothing of it is visible there. The corners are in order.
bool BlockRects(HWND pane, int32_t c1, int32_t r1, int32_t c2, int32_t r2, RECT& data,
                bool& hasData, RECT& header, bool& hasHeader)
{
    hasData = false;
    hasHeader = false;
    // Without measured metrics there is no layout to compute, so the block counts as not visible.
    if (DataWin.metrics.rowHeight <= 0 || DataWin.metrics.charWidth <= 0) return false;
    int32_t vr = 1;
    int32_t vc = 1;
    GetVisibleRowCount(vr);
    GetVisibleColumnCount(pane, vc);
    int32_t fc = 0;
    int32_t offset = 0;
    GetPaneOrigin(pane, fc, offset);
    const int32_t fr = DataWin.view.firstRow;
    // Must be read before r1 is raised to the first shown row below, which would lose the fact
    // that the block includes row 0.
    const bool headerToo = r1 == 0;
    // The block is out of view when it starts below or to the right of the shown cells, or ends to
    // the left of or above them. A block that includes row 0 passes the last test, as that row
    // does not scroll away.
    if (r1 - fr > vr || c2 < fc || c1 > fc + vc || (r2 < fr && r1 != 0)) return false;
    c1 = std::max(c1, fc);
    // A far end is cut one cell past the visible count, so the mark still runs to the pane's edge
    // while the width loop below stays short. With fc = 3 and vc = 5, an end at column 1000
    // becomes 9 and one at column 8 stays.
    if (c2 - fc > vc) c2 = fc + vc + 1;
    r1 = std::max(r1, fr);
    if (r2 - fr > vr) r2 = fr + vr + 1;
    const int32_t T = GetEntryBarHeight();
    const int32_t rowH = DataWin.metrics.rowHeight;
    const int32_t left = GridColumnLeft(pane, c1);
    int32_t right = left;
    for (int32_t c = c1; c <= c2 && c < kSheetColumns; ++c) right += GetColumnPixelWidth(c);
    // With T = 30, rowH = 20 and fr = 5, rows 6 to 8 give top = 90 and bottom = 150, three rows of
    // 20 pixels.
    const int32_t top = T + (r1 - fr + 2) * rowH;
    const int32_t bottom = T + (r2 - fr + 3) * rowH;
    // A block from row 0 that ends above the first shown row has only its header part in view.
    if (r2 >= fr) {
        data = RECT{left + 1, top, right, bottom + 1};
        hasData = true;
    }
    if (headerToo) {
        header = RECT{left + 1, T + rowH, right, T + 2 * rowH - 1};
        hasHeader = true;
    }
    return hasData || hasHeader;
}

// The caller must delete the region. It is empty when the block is not visible in the pane, and
// null only when it could not be created.
HRGN BlockRegion(HWND pane, int32_t c1, int32_t r1, int32_t c2, int32_t r2)
{
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    // This call takes both columns and then both rows, while BlockRects takes the corners as
    // column and row pairs.
    NormalizeCellBlock(c1, c2, r1, r2);
    RECT data{};
    RECT header{};
    bool hasData = false;
    bool hasHeader = false;
    if (region == nullptr || !BlockRects(pane, c1, r1, c2, r2, data, hasData, header, hasHeader))
        return region;
    for (const auto& [rect, present] : {std::pair{data, hasData}, std::pair{header, hasHeader}}) {
        if (!present) continue;
        HRGN part = CreateRectRgnIndirect(&rect);
        CombineRgn(region, region, part, RGN_OR);
        DeleteObject(part);
    }
    return region;
}

// Flips a region piece by piece, because InvertCellArea works on rectangles. The rectangles of a
// region do not overlap, so no pixel is flipped twice and thereby put back.
void InvertRegionRects(HDC dc, HRGN region)
{
    // The first call only asks for the size in bytes, which depends on how many rectangles the
    // region consists of. A failure gives 0 and ends the function at the next test.
    const DWORD size = GetRegionData(region, 0, nullptr);
    if (size < sizeof(RGNDATAHEADER)) return;
    std::vector<char> buffer(size);
    RGNDATA* data = reinterpret_cast<RGNDATA*>(buffer.data());
    if (GetRegionData(region, size, data) != size) return;
    const RECT* rects = reinterpret_cast<const RECT*>(data->Buffer);
    for (DWORD i = 0; i < data->rdh.nCount; ++i) InvertCellArea(dc, rects[i]);
}

// Flips only the difference of the two blocks. If the old block has rows 2 to 5 and the new one
// rows 2 to 7 of the same columns, just rows 6 and 7 change, and the part they share is not
// touched and does not flicker.
void InvertChangeInPane(HWND pane, const int32_t (&oldBlock)[4], const int32_t (&newBlock)[4],
                        bool swapMode)
{
    HRGN before = BlockRegion(pane, oldBlock[0], oldBlock[1], oldBlock[2], oldBlock[3]);
    HRGN after = BlockRegion(pane, newBlock[0], newBlock[1], newBlock[2], newBlock[3]);
    HRGN change = CreateRectRgn(0, 0, 0, 0);
    // CombineRgn answers NULLREGION for an empty result and a lower value for a failure, so a
    // device context is taken only when there are pixels to change.
    if (before != nullptr && after != nullptr && change != nullptr &&
        CombineRgn(change, before, after, RGN_XOR) > NULLREGION) {
        HDC dc = TakePaneDc(pane);
        if (dc != nullptr) {
            if (swapMode) {
                InvertRegionRects(dc, change);
            } else {
                InvertRgn(dc, change);
            }
            ReleaseDC(pane, dc);
        }
    }
    // Reached on each path, so whichever regions were created are freed even when another one
    // failed.
    for (HRGN region : {before, after, change})
        if (region != nullptr) DeleteObject(region);
}

} // namespace

void ToggleCurrentCellFrame(HWND pane, HDC dc, bool updateEntry)
{
    if (pane == nullptr || !DataWin.frameShown) return;
    int32_t fc = 0;
    int32_t co = 0;
    GetPaneOrigin(pane, fc, co);
    const int32_t ro = DataWin.view.rowOffset;
    const int32_t firstRow = DataWin.view.firstRow;
    // A current cell to the left of the pane's first column has no place in it. This return also
    // leaves the entry bar and the header highlights as they are.
    if (co < 0) return;
    // An offset of -1 is accepted only with firstRow 1, where it means row 0, which has its own
    // line. With another firstRow it would mean a row that is scrolled out of view.
    if (ro == -1 && firstRow != 1) return;
    const int32_t column = fc + co;
    const int32_t row = firstRow + ro;
    if (DataWin.entryLabel != nullptr) {
        NameString name;
        FormatCellName(column, row, name);
        SetWindowTextW(DataWin.entryLabel, name.data());
    }
    if (updateEntry && DataWin.entryEdit != nullptr) {
        NameString text;
        uint16_t attributes = 0;
        GetCellText(column, row, text, attributes);
        // Room for one character and the terminator is enough to learn whether the entry bar is
        // empty. When both it and the cell are empty, the text is not set again.
        WCHAR shown[2] = {};
        GetWindowTextW(DataWin.entryEdit, shown, 2);
        if (text.length() > 0 || shown[0] != 0) SetEntryBarText(text);
    }
    const int32_t T = GetEntryBarHeight();
    const int32_t rowH = DataWin.metrics.rowHeight;
    const int32_t x = GridColumnLeft(pane, column) + 1;
    const int32_t y = T + (ro + 2) * rowH + 1;
    const int32_t right = x + GetColumnPixelWidth(column);
    const int32_t bottom = y + rowH;
    const bool ownDc = dc == nullptr;
    if (ownDc) dc = TakePaneDc(pane);
    if (dc == nullptr) return;
    // R2_NOT inverts what is on the screen, so the colour of the pen has no effect, and the null
    // brush keeps the inside of the cell unchanged.
    HPEN pen = CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    const int oldRop = SetROP2(dc, R2_NOT);
    // A row above the first shown one is never framed.
    if (y >= T + rowH) Rectangle(dc, x, y, right, bottom);
    // Recorded even when the rectangle above was not drawn, so the stored position is that of the
    // current cell as of this call.
    CellRectOf(pane) = RECT{x, y, right, bottom};
    gMarks.framed = true;
    gMarks.framedPane = pane;
    gMarks.frameRight = right;
    gMarks.frameBottom = bottom;
    SetROP2(dc, oldRop);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DrawPaneDivider(pane, dc);
    if (ownDc) ReleaseDC(pane, dc);
    // The left pane is passed whichever pane was framed, because it alone carries the row numbers.
    UpdateRowHeaderHighlight(DataWin.leftPane);
    UpdateColumnHeaderHighlight(pane);
}

void ToggleCurrentCellFrames()
{
    HWND active = GetActivePane();
    HWND other = active == DataWin.leftPane ? DataWin.rightPane : DataWin.leftPane;
    // Both calls write to the same entry bar and the same last frame position, so the active pane
    // has to come second for its cell to remain there. With a single pane, the other one is null
    // and its call does nothing.
    ToggleCurrentCellFrame(other, nullptr, true);
    ToggleCurrentCellFrame(active, nullptr, true);
}

void UpdateHeaderHighlights()
{
    UpdateRowHeaderHighlight(DataWin.leftPane);
    if (DataWin.rightPane != nullptr) UpdateColumnHeaderHighlight(DataWin.rightPane);
    UpdateColumnHeaderHighlight(DataWin.leftPane);
}

void UpdateRowHeaderHighlight(HWND pane)
{
    if (pane == nullptr || !IsLeftPane(pane) || DataWin.metrics.rowHeight <= 0) return;
    int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    if (!SelectedBlock(c1, r1, c2, r2)) r1 = r2 = CurrentRow();
    const int32_t first = std::max(r1, 0);
    // Keeps the range from being reversed, so at least one row is lit.
    const int32_t last = std::max(r2, first);
    HDC dc = TakePaneDc(pane);
    if (dc == nullptr) return;
    HFONT font = CreateHeaderFont();
    HGDIOBJ oldFont = font != nullptr ? SelectObject(dc, font) : nullptr;
    SetTextAlign(dc, TA_RIGHT | TA_TOP);
    RowHighlightCache& cache = gMarks.rows;
    const int32_t viewFirst = DataWin.view.firstRow;
    // The old rows are painted plain before the new ones are lit, because the ranges may overlap.
    // Going from 4 to 6 to 5 to 7, all three old rows turn plain and then 5 to 7 are lit, which
    // leaves 4 plain. When nothing changed, the plain pass is skipped.
    if (cache.valid &&
        (cache.firstRow != first || cache.lastRow != last || cache.viewFirstRow != viewFirst))
        PaintRowHeaders(pane, dc, kPlainHeader, cache.firstRow, cache.lastRow);
    PaintRowHeaders(pane, dc, kHighlightedHeader, first, last);
    cache = {true, first, last, viewFirst};
    if (oldFont != nullptr) SelectObject(dc, oldFont);
    if (font != nullptr) DeleteObject(font);
    ReleaseDC(pane, dc);
}

void UpdateColumnHeaderHighlight(HWND pane)
{
    if (pane == nullptr || DataWin.metrics.rowHeight <= 0 || DataWin.metrics.charWidth <= 0) return;
    int32_t fc = 0;
    int32_t offset = 0;
    GetPaneOrigin(pane, fc, offset);
    int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    if (!SelectedBlock(c1, r1, c2, r2)) c1 = c2 = CurrentColumn();
    // With fc = 6 and a selection of columns 2 to 4, first becomes 6 and last stays 4. The
    // reversed range means that nothing is lit in this pane.
    const int32_t first = std::max(c1, fc);
    const int32_t last = c2;
    HDC dc = TakePaneDc(pane);
    if (dc == nullptr) return;
    HFONT font = CreateHeaderFont();
    HGDIOBJ oldFont = font != nullptr ? SelectObject(dc, font) : nullptr;
    SetTextAlign(dc, TA_CENTER | TA_TOP);
    // The whole band is first painted plain, which clears an earlier highlight wherever it was,
    // and the selected part is then painted over it.
    PaintColumnHeaders(pane, dc, kPlainHeader, fc, kLastGridColumn);
    if (first <= last) PaintColumnHeaders(pane, dc, kHighlightedHeader, first, last);
    ColumnCacheOf(pane) = {true, first, last, fc};
    if (oldFont != nullptr) SelectObject(dc, oldFont);
    if (font != nullptr) DeleteObject(font);
    ReleaseDC(pane, dc);
}

void ResetHeaderHighlightCaches()
{
    gMarks.rows = {};
    gMarks.leftColumns = {};
    gMarks.rightColumns = {};
    gMarks.leftCell = {};
    gMarks.rightCell = {};
    // With this cleared, GetLastFramePosition answers false, so the old right and bottom values
    // need no reset.
    gMarks.framed = false;
    gMarks.framedPane = nullptr;
}

void InvertSelection(int32_t column1, int32_t row1, int32_t column2, int32_t row2)
{
    // The mode is read once: the colour lookup may switch it off on the
    // way, and the frame must come back on as it went off.
    const bool swapMode = DataWin.colourSwapMode;
    if (swapMode) ToggleCurrentCellFrames();
    InvertSelectionInPane(DataWin.leftPane, nullptr, column1, row1, column2, row2);
    InvertSelectionInPane(DataWin.rightPane, nullptr, column1, row1, column2, row2);
    if (swapMode) ToggleCurrentCellFrames();
}

// A second call with the same block, scroll position and colour mode puts the pixels back. A
// device context passed in stays with the caller and is not released here.
void InvertSelectionInPane(HWND pane, HDC dc, int32_t column1, int32_t row1, int32_t column2,
                           int32_t row2)
{
    if (pane == nullptr) return;
    NormalizeCellBlock(column1, column2, row1, row2);
    RECT data{};
    RECT header{};
    bool hasData = false;
    bool hasHeader = false;
    if (!BlockRects(pane, column1, row1, column2, row2, data, hasData, header, hasHeader)) return;
    const bool ownDc = dc == nullptr;
    if (ownDc) dc = TakePaneDc(pane);
    if (dc == nullptr) return;
    if (hasData) InvertCellArea(dc, data);
    if (hasHeader) InvertCellArea(dc, header);
    if (ownDc) ReleaseDC(pane, dc);
}

void InvertSelectionChange(int32_t oldColumn1, int32_t oldRow1, int32_t oldColumn2,
                           int32_t oldRow2, int32_t newColumn1, int32_t newRow1,
                           int32_t newColumn2, int32_t newRow2)
{
    const int32_t before[4] = {oldColumn1, oldRow1, oldColumn2, oldRow2};
    const int32_t after[4] = {newColumn1, newRow1, newColumn2, newRow2};
    // A swap leaves the frame's inverted pixels as they are, so a cell that
    // changes under the frame would keep the old colours there; the frame
    // goes off around the swap as it does for a whole selection.
    const bool swapMode = DataWin.colourSwapMode;
    if (swapMode) ToggleCurrentCellFrames();
    for (HWND pane : {DataWin.leftPane, DataWin.rightPane})
        if (pane != nullptr) InvertChangeInPane(pane, before, after, swapMode);
    if (swapMode) ToggleCurrentCellFrames();
}

void InvertCellArea(HDC dc, const RECT& rect)
{
    if (DataWin.colourSwapMode) {
        const COLORREF selection = GetSelectionColour();
        // Asked a second time because looking up the selection colour may have switched the mode
        // off.
        if (DataWin.colourSwapMode &&
            SwapColoursThroughSeam(dc, rect, GetSysColor(COLOR_WINDOW), selection))
            return;
    }
    // Reached in the plain mode, after the mode went off, and when the swap failed.
    InvertRect(dc, &rect);
}

void ShowEntryTextInCell(HWND pane, WideView text)
{
    if (pane == nullptr) return;
    const RECT cell = CellRectOf(pane);
    HDC dc = TakePaneDc(pane);
    if (dc == nullptr) return;
    // RestoreDC takes the brush, pen, font, colours and clipping out again in one step, and only
    // then can the brush and the pen be deleted.
    const int saved = SaveDC(dc);
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    HBRUSH brush = CreateSolidBrush(window);
    HPEN pen = CreatePen(PS_SOLID, 0, window);
    SelectObject(dc, brush);
    SelectObject(dc, pen);
    if (DataWin.gridFont != nullptr) SelectObject(dc, DataWin.gridFont);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, window);
    // Keeps a text longer than the cell from running over its neighbours.
    IntersectClipRect(dc, cell.left, cell.top, cell.right - 1, cell.bottom);
    // The erased inside leaves the inverted frame around it.
    Rectangle(dc, cell.left + 2, cell.top + 2, cell.right - 2, cell.bottom - 2);
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    const int32_t y = cell.top + (DataWin.colourSwapMode ? 1 : 2);
    TextOutW(dc, cell.left + DataWin.metrics.charWidth, y, text.data(),
             static_cast<int>(text.length()));
    RestoreDC(dc, saved);
    DeleteObject(brush);
    DeleteObject(pen);
    ReleaseDC(pane, dc);
}

void RepaintCell(HWND pane, int32_t firstColumn, int32_t columnOffset, int32_t rowOffset)
{
    if (pane == nullptr) return;
    int32_t x = GetRowHeaderWidth(pane);
    // Adds up the widths of the columns before the cell. With a header 40 wide, firstColumn 2, an
    // offset of 2 and widths 60, 60 and 80, the cell starts at 160 and its rectangle ends at 241.
    for (int32_t c = firstColumn; c < firstColumn + columnOffset && c < kSheetColumns; ++c)
        x += GetColumnPixelWidth(c);
    const int32_t y = GetEntryBarHeight() + (rowOffset + 2) * DataWin.metrics.rowHeight;
    const RECT cell{x, y, x + 1 + GetColumnPixelWidth(firstColumn + columnOffset),
                    y + 1 + DataWin.metrics.rowHeight};
    InvalidateRect(pane, &cell, TRUE);
    // Has the invalid area painted now, before later messages are handled.
    UpdateWindow(pane);
    CellRectOf(pane) = cell;
}

void DrawPaneDivider(HWND pane, HDC dc)
{
    if (pane == nullptr || dc == nullptr || pane != DataWin.rightPane) return;
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DDKSHADOW));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    MoveToEx(dc, 0, GetEntryBarHeight() + 1, nullptr);
    // LineTo leaves out its end point, so the end lies beyond the pane's last pixel row.
    LineTo(dc, 0, ClientHeight(pane) + 1);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

RECT GetCurrentCellRect(HWND pane)
{
    if (pane == nullptr) return RECT{};
    return CellRectOf(pane);
}

// On false the output arguments are left as the caller set them.
bool GetLastFramePosition(HWND& pane, int32_t& right, int32_t& bottom)
{
    if (!gMarks.framed) return false;
    pane = gMarks.framedPane;
    right = gMarks.frameRight;
    bottom = gMarks.frameBottom;
    return true;
}
