#include "app/worksheet/grid_paint.h"

#include <algorithm>

#include "app/base/bounded_strings.h"
#include "app/base/number_format.h"
#include "app/base/sheet_dimensions.h"
#include "app/base/small_utilities.h"
#include "app/formula/formula_code.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/cell_evaluator.h"
#include "app/worksheet/column_properties.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/entry_bar.h"
#include "app/worksheet/grid_marks.h"
#include "app/worksheet/grid_scroll.h"
#include "app/worksheet/worksheet_store.h"
#include "platform/gdi.h"

namespace {


GridColours gColours = {RGB(0, 0, 0),   RGB(0, 0, 255), RGB(255, 0, 0), RGB(0, 128, 0),
                        RGB(0, 0, 255), RGB(0, 0, 0),   true};

// The geometry of one pane at this paint.
struct PaneGeometry
{
    int32_t top;        // T
    int32_t rowHeight;  // rowH
    int32_t charWidth;
    int32_t rowHeader;  // W0
    int32_t firstColumn;
    int32_t width;
    int32_t height;
};

PaneGeometry Geometry(HWND pane)
{
    PaneGeometry g{};
    g.top = GetEntryBarHeight();
    g.rowHeight = DataWin.metrics.rowHeight;
    g.charWidth = DataWin.metrics.charWidth;
    g.rowHeader = GetRowHeaderWidth(pane);
    int32_t offset = 0;
    GetPaneOrigin(pane, g.firstColumn, offset);
    RECT client{};
    GetClientRect(pane, &client);
    g.width = client.right - client.left;
    g.height = client.bottom - client.top;
    return g;
}

// Nothing can be laid out before the font was measured.
bool Measured(const PaneGeometry& g)
{
    return g.rowHeight > 0 && g.charWidth > 0;
}

void Line(HDC dc, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

void PaintLetterBand(HDC dc, const PaneGeometry& g, HPEN shadow, HPEN highlight)
{
    const int32_t T = g.top;
    SelectObject(dc, shadow);
    Rectangle(dc, 0, T, g.width + 1, T + g.rowHeight + 1);
    SelectObject(dc, highlight);
    Line(dc, g.rowHeader + 1, T + 1, g.width + 1, T + 1);
    SetTextAlign(dc, TA_CENTER | TA_TOP);
    int32_t x = g.rowHeader;
    for (int32_t c = g.firstColumn; x <= g.width && c < kSheetColumns; ++c) {
        SelectObject(dc, highlight);
        Line(dc, x + 1, T + 1, x + 1, T + 1 + g.rowHeight);
        FixedString<16> letters;
        ColumnIndexToLetters(c, letters);
        const int32_t w = GetColumnPixelWidth(c);
        DrawCellText(false, dc, x + w / 2, T + 2, letters.data());
        x += w;
        SelectObject(dc, shadow);
        Line(dc, x, T, x, T + g.rowHeight);
    }
}

void PaintRowNumbers(HDC dc, const PaneGeometry& g, HPEN shadow, HPEN highlight)
{
    const int32_t T = g.top;
    const int32_t W0 = g.rowHeader;
    if (T + 1 > g.height) return;
    SelectObject(dc, shadow);
    Rectangle(dc, 0, T, W0 + 1, g.height + 1);
    SelectObject(dc, highlight);
    const POINT edge[3] = {{1, g.height + 1}, {1, T + 1}, {W0, T + 1}};
    Polyline(dc, edge, 3);
    SelectObject(dc, shadow);
    Line(dc, 2, T + g.rowHeight, W0, T + g.rowHeight);
    SelectObject(dc, highlight);
    Line(dc, 2, T + g.rowHeight + 1, W0, T + g.rowHeight + 1);
    SetTextAlign(dc, TA_RIGHT | TA_TOP);
    const COLORREF plain = GetSysColor(COLOR_BTNTEXT);
    int32_t row = DataWin.view.firstRow;
    for (int32_t y = T + 2 * g.rowHeight; y <= g.height; y += g.rowHeight, ++row) {
        SelectObject(dc, shadow);
        Line(dc, 2, y, W0 + 1, y);
        SelectObject(dc, highlight);
        Line(dc, 2, y + 1, W0, y + 1);
        if (row > 0 && row < kSheetRows) {
            SetTextColor(dc, IsRowExcluded(row) ? gColours.excluded : plain);
            FixedString<16> number;
            IntegerToText(row, number);
            DrawCellText(true, dc, W0 - g.charWidth - 3, y + 2, number.data());
        }
    }
}

// One pixel of a dotted line: odd positions along the line take the grid
// colour, the others the window colour.
struct DottedLine
{
    HDC dc;
    COLORREF ink;
    COLORREF paper;
    bool horizontal;
};

void PlotDot(int x, int y, LPARAM data)
{
    const DottedLine& line = *reinterpret_cast<const DottedLine*>(data);
    const int along = line.horizontal ? x : y;
    SetPixelV(line.dc, x, y, (along & 1) != 0 ? line.ink : line.paper);
}

// A solid line is the one-pixel strip a one-pixel pen would draw, end
// point left out, filled at once.
void DrawGridLine(HDC dc, bool dotted, DottedLine& dots, HBRUSH solid, int32_t x0, int32_t y0,
                  int32_t x1, int32_t y1)
{
    if (!dotted) {
        if (x1 <= x0 && y1 <= y0) return;
        const RECT strip = y0 == y1 ? RECT{x0, y0, x1, y0 + 1} : RECT{x0, y0, x0 + 1, y1};
        FillRect(dc, &strip, solid);
        return;
    }
    dots.horizontal = y0 == y1;
    LineDDA(x0, y0, x1, y1, PlotDot, reinterpret_cast<LPARAM>(&dots));
}

// Whether the cell's content is a formula (typed with its sign, or given
// by the column's formula).
bool HoldsFormula(int32_t column, int32_t row, bool fromColumnFormula)
{
    if (fromColumnFormula) return true;
    CellRecord record;
    if (!ReadCellRecord(column, row, record, false)) return false;
    return record.codeLength > 0 && record.code[0] == fc::kFormulaWithEquals;
}

COLORREF CellTextColour(int32_t column, int32_t row, bool excluded, bool formula, uint8_t kind)
{
    if (row == 0) return gColours.number;
    if (excluded) return gColours.excluded;
    if (formula) return gColours.formula;
    if (GetColumnType(column) > 1) return gColours.date;
    if (kind == kResultNumber || kind == kResultMatrix || kind == kResultComplex)
        return gColours.number;
    return gColours.text;
}

// The cell fonts of one paint: one per bold, italic and underline state,
// made when first needed and deleted when the paint ends, so that a pane of
// many cells does not make and delete a font for each.
struct CellFontCache
{
    HFONT fonts[8] = {};

    HFONT Get(bool bold, bool italic, bool underline)
    {
        HFONT& font = fonts[(bold ? 1 : 0) | (italic ? 2 : 0) | (underline ? 4 : 0)];
        if (font == nullptr) {
            LOGFONTW copy = DataWindowSettings.font;
            copy.lfItalic = italic ? 1 : 0;
            copy.lfUnderline = underline ? 1 : 0;
            copy.lfWeight = bold ? FW_BOLD : FW_NORMAL;
            font = CreateFontIndirectW(&copy);
        }
        return font;
    }
    void Free()
    {
        for (HFONT& font : fonts) {
            if (font != nullptr) DeleteObject(font);
            font = nullptr;
        }
    }
};

struct CellPainting
{
    HDC dc;
    PaneGeometry g;
    RECT paintRect;
    bool rightToLeft;
    HBRUSH window;
    CellFontCache fonts;
};

int32_t TextWidth(HDC dc, WideView text)
{
    SIZE extent{};
    if (!GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.length()), &extent)) return 0;
    return extent.cx;
}

// A number that does not fit its cell is never cut, which would show it
// without its sign or its first digits: it is written with fewer decimals,
// then in exponent form with fewer and fewer mantissa decimals, and when
// even that is too wide the cell is filled with "#" as far as it goes.
void FitNumberText(HDC dc, double value, int32_t room, WideSpan text)
{
    if (TextWidth(dc, WideView(text)) <= room) return;
    NameString fitted;
    int32_t decimals = 0;
    CountDecimals(WideView(text), decimals);
    bool exponent = false;
    for (uint32_t i = 0; i < text.length(); ++i) exponent = exponent || text.at(i) == u'E';
    if (!exponent) {
        // 255 asks for no decimals at all.
        for (int32_t d = decimals - 1; d >= 0; --d) {
            FormatReal(0, value, d == 0 ? 255 : d, fitted);
            if (TextWidth(dc, fitted.view()) <= room) return (void)CopyString(text, fitted.view());
        }
    }
    // A mantissa of up to 13 decimals, then a whole one (a negative count).
    for (int32_t d = 13; d >= -1; --d) {
        if (d == 0) continue;
        FormatRealExponent(value, d < 0 ? -2 : d, fitted);
        if (TextWidth(dc, fitted.view()) <= room) return (void)CopyString(text, fitted.view());
    }
    text.terminate(0);
    const int32_t hash = std::max<int32_t>(TextWidth(dc, WideView(u"#")), 1);
    const int32_t count = std::clamp<int32_t>(room / hash, 1, static_cast<int32_t>(text.capacity()) - 1);
    for (int32_t i = 0; i < count; ++i) text.put(static_cast<uint32_t>(i), u'#');
    text.terminate(static_cast<uint32_t>(count));
}

// The cell's display text, as painted in a cell from x to right with the
// cell's font in dc: a number fitted to the room between the margins.
uint8_t CellText(HDC dc, const PaneGeometry& g, int32_t column, int32_t row, int32_t x, int32_t right,
                 bool& excluded, bool& fromColumnFormula, WideSpan text)
{
    double value = 0;
    uint8_t kind = kResultNone;
    if (row < kSheetRows && column < kSheetColumns)
        kind = EvaluateCell(true, true, column, row, excluded, fromColumnFormula, value, text);
    if (kind == kResultNumber && row > 0 && GetColumnType(column) <= 1 && text.length() > 0)
        FitNumberText(dc, value, right - x - g.charWidth / 2 * 2, text);
    return kind;
}

void PaintCell(CellPainting& p, int32_t column, int32_t row, bool rowExcluded, int32_t x,
               int32_t right, int32_t y)
{
    HDC dc = p.dc;
    // Erase the inside (what a rectangle in the window colour covers); the
    // grid-line pixels at x and at y stay.
    const RECT inside{x + 1, y + 1, right, y + p.g.rowHeight};
    FillRect(dc, &inside, p.window);
    // The cell's font first: a number is fitted in the font it is written in.
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int32_t alignment = 0;
    GetCellFormat(column, row, bold, italic, underline, alignment);
    HFONT font = p.fonts.Get(bold, italic, underline);
    if (font != nullptr) SelectObject(dc, font);
    NameString text;
    bool excluded = false;
    bool fromColumnFormula = false;
    const uint8_t kind = CellText(dc, p.g, column, row, x, right, excluded, fromColumnFormula, text);
    if (text.length() == 0) return;
    excluded = excluded || rowExcluded;
    const bool formula = row > 0 && HoldsFormula(column, row, fromColumnFormula);
    SetTextColor(dc, CellTextColour(column, row, excluded, formula, kind));
    // The mirrored device context turns left into right: the codes swap so
    // that a text keeps its side as the reader sees it.
    if (p.rightToLeft && alignment != 2) alignment = alignment == 1 ? 0 : 1;
    const int32_t margin = p.g.charWidth / 2;
    int32_t at = right - margin;
    UINT align = TA_RIGHT | TA_TOP;
    if (alignment == 1) {
        at = x + margin;
        align = TA_LEFT | TA_TOP;
    } else if (alignment == 2) {
        at = x + (right - x) / 2;
        align = TA_CENTER | TA_TOP;
    }
    SetTextAlign(dc, align);
    // A text is cut half a character inside both borders. One that fits
    // with another half character to spare each side (room for a glyph's
    // overhang) cannot reach the margins, and is drawn without the clip.
    SIZE extent{};
    const uint32_t length = text.length();
    const bool fits = GetTextExtentPoint32W(dc, text.data(), static_cast<int>(length), &extent) &&
                      extent.cx <= right - x - 4 * margin;
    if (fits) {
        DrawCellText(false, dc, at, y + 2, text.data());
        return;
    }
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, x + margin, y + 1, right - margin, y + 1 + p.g.rowHeight);
    DrawCellText(false, dc, at, y + 2, text.data());
    RestoreDC(dc, saved);
}

void PaintRow(CellPainting& p, int32_t row, int32_t y)
{
    const PaneGeometry& g = p.g;
    // A band is painted only where its pixels, from y + 1 (the line at y
    // belongs to the band above as well) to the line at its bottom, meet
    // the rectangle; nothing else is evaluated.
    if (y + 1 >= p.paintRect.bottom || y + g.rowHeight < p.paintRect.top) return;
    const bool rowExcluded = row > 0 && row < kSheetRows && IsRowExcluded(row);
    int32_t x = g.rowHeader;
    for (int32_t c = g.firstColumn; x <= g.width; ++c) {
        const int32_t right = x + GetColumnPixelWidth(c);
        if (x + 1 < p.paintRect.right && right > p.paintRect.left)
            PaintCell(p, c, row, rowExcluded, x, right, y);
        x = right;
    }
}

bool RightToLeftInterface()
{
    const DataWindowServices& services = DataWindowServicesTable();
    return services.RightToLeftUi != nullptr && services.RightToLeftUi();
}

} // namespace

void SetGridColours(const GridColours& colours)
{
    gColours = colours;
}

const GridColours& GetGridColours()
{
    return gColours;
}

void PaintGrid(HWND pane, HDC dc, const RECT& paintRect)
{
    if (pane == nullptr || dc == nullptr) return;
    BeginGridMetrics(true, pane, dc);
    if (RightToLeftInterface()) SetLayout(dc, LAYOUT_RTL | LAYOUT_BITMAPORIENTATIONPRESERVED);
    LOGFONTW headerFont = DataWindowSettings.font;
    headerFont.lfWeight = FW_NORMAL;
    headerFont.lfItalic = 0;
    headerFont.lfUnderline = 0;
    headerFont.lfCharSet = 0;
    HFONT header = CreateFontIndirectW(&headerFont);
    HGDIOBJ before = header != nullptr ? SelectObject(dc, header) : nullptr;
    PaintHeaders(pane, dc, kHeaderLetters | kHeaderRowNumbers);
    if (before != nullptr) SelectObject(dc, before);
    if (header != nullptr) DeleteObject(header);
    PaintGridLines(pane, dc);
    PaintCells(pane, dc, paintRect);
    if (DataWin.frameShown) ToggleCurrentCellFrame(pane, dc, !DataWin.entryEditing);
    const DataWindowServices& services = DataWindowServicesTable();
    int32_t kind = 0, c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    if (services.GetSelection != nullptr && services.GetSelection(kind, c1, r1, c2, r2))
        InvertSelectionInPane(pane, dc, c1, r1, c2, r2);
    EndGridMetrics(true, pane, dc);
}

void PaintHeaders(HWND pane, HDC dc, int32_t parts)
{
    const PaneGeometry g = Geometry(pane);
    if (!Measured(g)) return;
    HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HPEN highlight = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    HGDIOBJ oldPen = SelectObject(dc, shadow);
    HGDIOBJ oldBrush = SelectObject(dc, GetSysColorBrush(COLOR_BTNFACE));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    if (parts & kHeaderLetters) PaintLetterBand(dc, g, shadow, highlight);
    if ((parts & kHeaderRowNumbers) && IsLeftPane(pane)) PaintRowNumbers(dc, g, shadow, highlight);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(shadow);
    DeleteObject(highlight);
}

void PaintGridLines(HWND pane, HDC dc)
{
    const PaneGeometry g = Geometry(pane);
    if (!Measured(g)) return;
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    SetBkColor(dc, window);
    COLORREF colour = window;
    bool dotted = false;
    if (DataWindowSettings.gridLines) {
        dotted = !gColours.gridUsesSystemColour;
        colour = dotted ? gColours.grid : GetSysColor(COLOR_BTNFACE);
    }
    HBRUSH solid = CreateSolidBrush(colour);
    DottedLine dots{dc, colour, window, true};
    // Pixel column 0 of the right pane belongs to the divider.
    const int32_t x0 = IsLeftPane(pane) ? g.rowHeader : 1;
    for (int32_t y = g.top + 2 * g.rowHeight; y < g.height; y += g.rowHeight)
        DrawGridLine(dc, dotted, dots, solid, x0, y, g.width, y);
    int32_t c = g.firstColumn;
    for (int32_t x = g.rowHeader + GetColumnPixelWidth(c); x < g.width;
         x += GetColumnPixelWidth(++c))
        DrawGridLine(dc, dotted, dots, solid, x, g.top + g.rowHeight, x, g.height);
    DeleteObject(solid);
}

void PaintCells(HWND pane, HDC dc, const RECT& paintRect)
{
    CellPainting p{dc, Geometry(pane), paintRect, RightToLeftInterface(), nullptr, {}};
    const PaneGeometry& g = p.g;
    if (!Measured(g)) return;
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    p.window = CreateSolidBrush(window);
    HPEN pen = CreatePen(PS_SOLID, 0, window);
    HGDIOBJ oldBrush = SelectObject(dc, p.window);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    // The cells leave font, colour, alignment and mode behind them; all go
    // back when the cells are done.
    const int saved = SaveDC(dc);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, window);
    // Each inside is erased in the background colour before its text.
    SetBkMode(dc, TRANSPARENT);
    PaintRow(p, 0, g.top + g.rowHeight);
    // One band beyond the last visible one is painted too.
    int32_t row = DataWin.view.firstRow;
    for (int32_t y = g.top + 2 * g.rowHeight; y - g.rowHeight <= g.height; y += g.rowHeight, ++row)
        PaintRow(p, row, y);
    RestoreDC(dc, saved);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(p.window);
    DeleteObject(pen);
    p.fonts.Free();
}

void GetPaintedCellText(HWND pane, int32_t column, int32_t row, WideSpan text)
{
    text.terminate(0);
    const PaneGeometry g = Geometry(pane);
    HDC dc = GetDC(pane);
    if (!dc || !Measured(g)) {
        if (dc) ReleaseDC(pane, dc);
        return;
    }
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int32_t alignment = 0;
    GetCellFormat(column, row, bold, italic, underline, alignment);
    CellFontCache fonts;
    HGDIOBJ old = SelectObject(dc, fonts.Get(bold, italic, underline));
    const int32_t x = GridColumnLeft(pane, column);
    bool excluded = false;
    bool fromColumnFormula = false;
    CellText(dc, g, column, row, x, x + GetColumnPixelWidth(column), excluded, fromColumnFormula, text);
    SelectObject(dc, old);
    fonts.Free();
    ReleaseDC(pane, dc);
}

void RefreshGridPanes(int32_t part)
{
    for (HWND pane : {DataWin.leftPane, DataWin.rightPane}) {
        if (pane == nullptr || !IsWindow(pane)) continue;
        RECT area{};
        GetClientRect(pane, &area);
        if (part == kRefreshData || part == kRefreshWithoutRowNumbers)
            area.left += GetRowHeaderWidth(pane);
        if (part == kRefreshData || part == kRefreshWithoutLetters)
            area.top += DataWin.metrics.rowHeight;
        InvalidateRect(pane, &area, TRUE);
        UpdateWindow(pane);
    }
    UpdateGridScrollBars();
}

int32_t GridBandTop(int32_t row)
{
    const int32_t T = GetEntryBarHeight();
    const int32_t rowH = DataWin.metrics.rowHeight;
    if (row == 0) return T + rowH;
    return T + (row - DataWin.view.firstRow + 2) * rowH;
}

int32_t GridColumnLeft(HWND pane, int32_t column)
{
    int32_t first = 0;
    int32_t offset = 0;
    GetPaneOrigin(pane, first, offset);
    int32_t x = GetRowHeaderWidth(pane);
    const int32_t last = column < kSheetColumns ? column : kSheetColumns;
    for (int32_t c = first; c < last; ++c) x += GetColumnPixelWidth(c);
    return x;
}
