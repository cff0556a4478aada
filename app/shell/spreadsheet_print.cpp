#include "app/shell/spreadsheet_print.h"

#include <algorithm>
#include <vector>

#include "app/base/date_time.h"
#include "app/base/program_version.h"
#include "app/base/small_utilities.h"
#include "app/base/sorting.h"
#include "app/document/document_file.h"
#include "app/shell/application_record.h"
#include "app/shell/colours.h"
#include "app/shell/graph_print_dialog.h"
#include "app/shell/page_setup.h"
#include "app/shell/print_dialog.h"
#include "app/shell/printing.h"
#include "app/worksheet/cell_evaluator.h"
#include "app/worksheet/column_properties.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/worksheet_store.h"
#include "platform/gdi.h"
#include "platform/user.h"

namespace {

// The remembered choice of the print dialog between prints.
int32_t g_rangeKind = kPrintRangeAll;
int32_t g_firstPage = 1;
int32_t g_lastPage = 1;
SpreadsheetPageObserver g_observer = nullptr;

// Row numbers are written up to this one; the row-number column is as wide
// as the digits of 1,048,576 and four more characters.
constexpr int32_t kLastNumberedRow = 1048575;
constexpr int32_t kRowNumberCharacters = 10;
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kLightGrey = 0xD3D3D3;

// The measures of one job on its printer, in printer pixels.
struct Geometry {
    int32_t textHeight;   // T
    int32_t charWidth;    // C
    int32_t cellMargin;   // p
    int32_t pitch;        // P = T + 2p + 1
    int32_t band;         // B = T x 3 / 2, above the grid
    int32_t left, top;    // the origin on the sheet
    int32_t width;        // W
    int32_t height;       // H
    int32_t sheetWidth;   // from the origin to the sheet's edges
    int32_t sheetHeight;
    int32_t gridHeight() const { return height - 2 * textHeight; }
    int32_t numbersWidth() const { return kRowNumberCharacters * charWidth; }
};

int32_t NonNegative(uint32_t margin)
{
    const int32_t value = static_cast<int32_t>(margin);
    return value < 0 ? 0 : value;
}

Geometry MeasurePage(HDC dc, const PageSetup& setup)
{
    Geometry g{};
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    g.textHeight = metrics.tmHeight;
    g.charWidth = metrics.tmAveCharWidth > 0 ? metrics.tmAveCharWidth : 1;
    const int32_t horzRes = GetDeviceCaps(dc, HORZRES);
    const int32_t vertRes = GetDeviceCaps(dc, VERTRES);
    int32_t horzSize = GetDeviceCaps(dc, HORZSIZE);
    int32_t vertSize = GetDeviceCaps(dc, VERTSIZE);
    if (horzSize <= 0) horzSize = 1;
    if (vertSize <= 0) vertSize = 1;
    g.cellMargin = MulDiv(1, horzRes, horzSize) / 3;
    g.pitch = g.textHeight + 2 * g.cellMargin + 1;
    g.band = g.textHeight * 3 / 2;
    g.left = MulDiv(NonNegative(setup.left), horzRes, horzSize);
    const int32_t right = horzRes - MulDiv(NonNegative(setup.right), horzRes, horzSize);
    g.top = MulDiv(NonNegative(setup.top), vertRes, vertSize) - g.textHeight;
    const int32_t bottom = vertRes - MulDiv(NonNegative(setup.bottom), vertRes, vertSize);
    g.width = right - g.left;
    g.height = bottom - g.top;
    g.sheetWidth = horzRes - g.left;
    g.sheetHeight = vertRes - g.top;
    return g;
}

int32_t ColumnPixels(const Geometry& g, int32_t column) { return (GetColumnWidth(column) + 1) * g.charWidth; }

// The columns and rows one page takes from (c0, r0): at least one of each.
void PlanPage(const Geometry& g, int32_t c0, int32_t cl, int32_t r0, int32_t rl, int32_t& lastColumn,
              int32_t& lastRow)
{
    int32_t y = g.band + 2 * g.pitch;
    lastRow = r0;
    for (int32_t r = r0; r <= rl && (y - g.pitch < g.gridHeight() || r == r0); ++r) {
        lastRow = r;
        y += g.pitch;
    }
    int32_t x = g.numbersWidth() + ColumnPixels(g, c0);
    lastColumn = c0;
    for (int32_t c = c0 + 1; c <= cl; ++c) {
        const int32_t w = ColumnPixels(g, c);
        if (x + w > g.width) break;
        x += w;
        lastColumn = c;
    }
}

std::vector<SpreadsheetPage> PlanPages(const Geometry& g, int32_t c0, int32_t r0, int32_t cl, int32_t rl)
{
    std::vector<SpreadsheetPage> pages;
    int32_t number = 0;
    int32_t down = 0;
    for (int32_t row = r0; row <= rl;) {
        ++down;
        int32_t across = 0;
        int32_t bandEnd = row;
        for (int32_t column = c0; column <= cl;) {
            SpreadsheetPage page{};
            page.number = ++number;
            page.across = ++across;
            page.down = down;
            page.firstColumn = column;
            page.firstRow = row;
            PlanPage(g, column, cl, row, rl, page.lastColumn, page.lastRow);
            pages.push_back(page);
            bandEnd = page.lastRow;
            column = page.lastColumn + 1;
        }
        row = bandEnd + 1;
    }
    return pages;
}

bool PagePrinted(const SpreadsheetPage& page, int32_t kind, int32_t first, int32_t last, int32_t column,
                 int32_t row)
{
    switch (kind) {
    case kPrintRangeCurrentPage:
        return column >= page.firstColumn && column <= page.lastColumn && row >= page.firstRow &&
               row <= page.lastRow;
    case kPrintRangePages: return page.number >= first && page.number <= last;
    default: return true;
    }
}

void TextAt(HDC dc, int32_t x, int32_t y, UINT align, WideView text)
{
    SetTextAlign(dc, align | TA_TOP);
    TextOutW(dc, x, y, text.data(), static_cast<int>(text.length()));
}

void DrawBox(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom) { Rectangle(dc, left, top, right, bottom); }

// The column letters, the row numbers and their boxes.
void DrawFrame(HDC dc, const Geometry& g, const SpreadsheetPage& page, int32_t lastRowDrawn, bool colour)
{
    HPEN pen = CreatePen(PS_SOLID, 1, kBlack);
    HBRUSH grey = colour ? CreateSolidBrush(kLightGrey) : nullptr;
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, grey ? static_cast<HGDIOBJ>(grey) : GetStockObject(NULL_BRUSH));
    SetTextColor(dc, kBlack);
    int32_t x = g.numbersWidth();
    for (int32_t c = page.firstColumn; c <= page.lastColumn; ++c) {
        const int32_t w = ColumnPixels(g, c);
        DrawBox(dc, x, g.band, x + w + 1, g.band + g.pitch + 1);
        WCHAR letters[8] = {};
        ColumnIndexToLetters(c, WideSpan(letters));
        TextAt(dc, x + w / 2, g.band + g.cellMargin + 1, TA_CENTER, WideView(letters));
        x += w;
    }
    // The corner, the names row, then the data rows.
    const int32_t numbers = g.numbersWidth();
    DrawBox(dc, 0, g.band, numbers + 1, g.band + g.pitch + 1);
    DrawBox(dc, 0, g.band + g.pitch, numbers + 1, g.band + 2 * g.pitch + 1);
    // The data rows' boxes as the boxes above are drawn, but the insides
    // first, then every outline in one call, then the numbers: no inside
    // reaches another box's outline and each number lies well inside its
    // own box, so the page is the same, and it gets one stroke and one run
    // of texts where a box at a time gave it three pieces a row.
    std::vector<POINT> outlines;
    for (int32_t r = page.firstRow; r <= lastRowDrawn; ++r) {
        const int32_t y = g.band + 2 * g.pitch + (r - page.firstRow) * g.pitch;
        if (grey) {
            const RECT inside{1, y + 1, numbers, y + g.pitch};
            FillRect(dc, &inside, grey);
        }
        outlines.insert(outlines.end(), {{0, y}, {numbers, y}, {numbers, y + g.pitch}, {0, y + g.pitch}});
    }
    const std::vector<INT> corners(outlines.size() / 4, 4);
    if (!corners.empty()) {
        SelectObject(dc, GetStockObject(NULL_BRUSH));
        PolyPolygon(dc, outlines.data(), corners.data(), static_cast<int>(corners.size()));
    }
    for (int32_t r = page.firstRow; r <= lastRowDrawn; ++r) {
        const int32_t y = g.band + 2 * g.pitch + (r - page.firstRow) * g.pitch;
        if (r >= 1 && r <= kLastNumberedRow) {
            WCHAR digits[16] = {};
            FormatWithInt(WideSpan(digits), WideView(u"%i"), r);
            TextAt(dc, numbers / 2, y + g.cellMargin + 1, TA_CENTER, WideView(digits));
        }
    }
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    if (grey) DeleteObject(grey);
    DeleteObject(pen);
}

void DrawGridLines(HDC dc, const Geometry& g, const SpreadsheetPage& page, int32_t lastRowDrawn)
{
    HPEN pen = CreatePen(PS_DOT, 1, kBlack);
    HGDIOBJ old = SelectObject(dc, pen);
    const int32_t top = g.band + g.pitch;
    const int32_t bottom = g.band + 2 * g.pitch + (lastRowDrawn - page.firstRow + 1) * g.pitch;
    // All lines of the page go out as one figure list: a page with a
    // stroke per line costs its printer far more than the lines.
    std::vector<POINT> points;
    int32_t x = g.numbersWidth();
    for (int32_t c = page.firstColumn; c <= page.lastColumn; ++c) {
        x += ColumnPixels(g, c);
        points.push_back({x, top});
        points.push_back({x, bottom});
    }
    for (int32_t y = top + g.pitch; y <= bottom; y += g.pitch) {
        points.push_back({g.numbersWidth() + 1, y});
        points.push_back({x, y});
    }
    const std::vector<DWORD> counts(points.size() / 2, 2);
    if (!counts.empty()) PolyPolyline(dc, points.data(), counts.data(), static_cast<DWORD>(counts.size()));
    SelectObject(dc, old);
    DeleteObject(pen);
}

COLORREF TextColour(bool colour, const COLORREF (&colours)[kCellColourCount], int32_t column, int32_t row,
                    uint8_t type, bool excluded, bool fromFormula)
{
    if (!colour || row == 0) return kBlack;
    if (excluded) return colours[2];
    if (fromFormula) return colours[3];
    if (GetColumnType(column) > 1) return colours[4];
    if (type == kResultNumber) return colours[0];
    return colours[1];
}

// The job's cell fonts, one per mix of bold, italic and underline, made
// from the spreadsheet font at the printer's size when first needed: a
// font per cell would cost more than the drawing.
struct CellFonts {
    HFONT fonts[8] = {};
    HFONT Get(int32_t column, int32_t row, int32_t& alignment)
    {
        bool bold = false, italic = false, underline = false;
        GetCellFormat(column, row, bold, italic, underline, alignment);
        const int32_t index = (bold ? 1 : 0) | (italic ? 2 : 0) | (underline ? 4 : 0);
        if (fonts[index] == nullptr) {
            LOGFONTW face = DataWindowSettings.font;
            face.lfWeight = bold ? FW_BOLD : FW_NORMAL;
            face.lfItalic = italic ? 1 : 0;
            face.lfUnderline = underline ? 1 : 0;
            fonts[index] = CreateFontIndirectW(&face);
        }
        return fonts[index];
    }
    ~CellFonts()
    {
        for (HFONT font : fonts)
            if (font) DeleteObject(font);
    }
};

void DrawRow(HDC dc, const Geometry& g, const SpreadsheetPage& page, int32_t row, int32_t y, bool colour,
             const COLORREF (&colours)[kCellColourCount], CellFonts& fonts)
{
    int32_t x = g.numbersWidth();
    // A row's cells mostly share one font: it is selected when it changes,
    // and the one before the row is back at its end.
    HGDIOBJ before = nullptr;
    HFONT selected = nullptr;
    for (int32_t c = page.firstColumn; c <= page.lastColumn; ++c) {
        const int32_t w = ColumnPixels(g, c);
        WCHAR text[kCellTextCapacity] = {};
        bool excluded = false;
        bool fromFormula = false;
        double value = 0;
        uint8_t type = 0;
        if (row < kSheetRows && c < kSheetColumns)
            type = EvaluateCell(true, true, c, row, excluded, fromFormula, value, WideSpan(text));
        if (text[0] != 0) {
            int32_t alignment = 0;
            HFONT font = fonts.Get(c, row, alignment);
            if (font && font != selected) {
                HGDIOBJ previous = SelectObject(dc, font);
                if (before == nullptr) before = previous;
                selected = font;
            }
            SetTextColor(dc, TextColour(colour, colours, c, row, type, excluded, fromFormula));
            const RECT clip{x + g.charWidth / 2, y + g.cellMargin, x + w - g.charWidth / 2, y + g.cellMargin + g.pitch};
            int32_t at = x + g.charWidth / 2;
            UINT align = TA_LEFT;
            if (alignment == 2) {
                at = x + w / 2;
                align = TA_CENTER;
            } else if (alignment == 0) {
                at = x + w - g.charWidth / 2;
                align = TA_RIGHT;
            }
            SetTextAlign(dc, align | TA_TOP);
            ExtTextOutW(dc, at, y + g.cellMargin + 1, ETO_CLIPPED, &clip, text,
                        static_cast<UINT>(StringLength(text)), nullptr);
        }
        x += w;
    }
    if (before) SelectObject(dc, before);
}

void DrawPage(HDC dc, const Geometry& g, const SpreadsheetPage& page, bool colour, CellFonts& fonts)
{
    SetBkMode(dc, TRANSPARENT);
    COLORREF colours[kCellColourCount] = {};
    for (int32_t i = 0; i < kCellColourCount; ++i) colours[i] = CellColours[i] == kWhite ? kBlack : CellColours[i];
    const int32_t saved = SaveDC(dc);
    // A column wider than the page is cut at the sheet's edge; so is the
    // one row that margins too large for any still print.
    IntersectClipRect(dc, 0, 0, g.sheetWidth, g.sheetHeight);
    DrawFrame(dc, g, page, page.lastRow, colour);
    if (DataWindowSettings.gridLines) DrawGridLines(dc, g, page, page.lastRow);
    DrawRow(dc, g, page, 0, g.band + g.pitch, colour, colours, fonts);
    for (int32_t r = page.firstRow; r <= page.lastRow; ++r)
        DrawRow(dc, g, page, r, g.band + 2 * g.pitch + (r - page.firstRow) * g.pitch, colour, colours, fonts);
    RestoreDC(dc, saved);
}

void DrawHeaderAndFooter(HDC dc, const Geometry& g, const SpreadsheetPage& page, WideView printedAt)
{
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kBlack);
    TextAt(dc, 0, 0, TA_LEFT, WideView(AppRecord.DocumentPath));
    WCHAR header[64] = {};
    FormatWithThreeInts(WideSpan(header), WideView(u"Page %i (%i-%i)"), page.number, page.across, page.down);
    TextAt(dc, g.width, 0, TA_RIGHT, WideView(header));
    WCHAR footer[64] = {};
    CopyString(WideSpan(footer), WideView(u"Quorvel - version "));
    AppendString(WideSpan(footer), WideView(ProgramShortVersion));
    TextAt(dc, 0, g.height + 2 * g.textHeight, TA_LEFT, WideView(footer));
    TextAt(dc, g.width, g.height + 2 * g.textHeight, TA_RIGHT, printedAt);
}

// Sets the page up: the font selected and the origin moved.
void SetUpPage(HDC dc, HFONT font, const Geometry& g)
{
    SelectObject(dc, font);
    SetViewportOrgEx(dc, g.left, g.top, nullptr);
}

} // namespace

void InitSpreadsheetPrintModule()
{
    g_rangeKind = kPrintRangeAll;
    g_firstPage = 1;
    g_lastPage = 1;
}

void SetSpreadsheetPageObserver(SpreadsheetPageObserver observer) { g_observer = observer; }

void PrintSpreadsheet(HWND, bool selection, int32_t firstColumn, int32_t firstRow, int32_t lastColumn,
                      int32_t lastRow)
{
    int32_t kind = selection ? kPrintRangeSelection : g_rangeKind;
    int32_t first = g_firstPage;
    int32_t last = g_lastPage;
    bool colour = ColourPrinter;
    HDC dc = nullptr;
    if (!RunPrintDialog(kDataPrintKind, true, colour, kind, first, last, SpreadsheetPageSetup, dc)) return;
    int32_t c0 = firstColumn;
    int32_t r0 = firstRow;
    int32_t cl = lastColumn;
    int32_t rl = lastRow;
    if (kind == kPrintRangeSelection) {
        if (r0 < 1) r0 = 1;
    } else {
        g_rangeKind = kind;
        g_firstPage = first;
        g_lastPage = last;
        c0 = 0;
        r0 = 1;
        cl = LastUsedColumn;
        rl = LastUsedRow;
        if (kind == kPrintRangeCurrentPage) {
            cl = std::max(cl, CurrentColumn());
            rl = std::max(rl, CurrentRow());
        }
    }
    if (rl < r0) rl = r0;
    if (cl < c0) cl = c0;
    if (dc == nullptr) return;

    // The spreadsheet font at the printer's resolution for the job: the
    // cells' own fonts are made from it.
    const LOGFONTW screenFont = DataWindowSettings.font;
    HDC screen = GetDC(nullptr);
    const int32_t screenDpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    const int32_t points = MulDiv(screenFont.lfHeight, 72, screenDpi > 0 ? screenDpi : 96);
    DataWindowSettings.font.lfHeight = MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72);
    HFONT font = CreateFontIndirectW(&DataWindowSettings.font);
    HGDIOBJ oldFont = SelectObject(dc, font);
    const Geometry g = MeasurePage(dc, SpreadsheetPageSetup);
    const std::vector<SpreadsheetPage> pages = PlanPages(g, c0, r0, cl, rl);
    const int32_t currentColumn = CurrentColumn();
    const int32_t currentRow = CurrentRow();
    bool any = false;
    for (const SpreadsheetPage& page : pages) any = any || PagePrinted(page, kind, first, last, currentColumn, currentRow);
    auto restore = [&] {
        SelectObject(dc, oldFont);
        DeleteObject(font);
        DataWindowSettings.font = screenFont;
    };
    // No page chosen: no job, so no blank sheet comes out.
    if (!any) {
        restore();
        DeleteDC(dc);
        return;
    }
    // The font stays alive until the job's context is deleted.
    SelectObject(dc, oldFont);
    if (!StartPrintJob(dc)) {
        DeleteObject(font);
        DataWindowSettings.font = screenFont;
        return;
    }
    GetSystemTimeAsFileTime(&DocumentProperties.Printed);
    WCHAR printedAt[64] = {};
    FormatDateTime(GetCurrentDateTime(), WideSpan(printedAt));
    bool firstPrinted = true;
    CellFonts fonts;
    for (const SpreadsheetPage& page : pages) {
        if (PrintCancelled || !PollPrintCancel(dc)) break;
        if (!PagePrinted(page, kind, first, last, currentColumn, currentRow)) continue;
        if (!firstPrinted && (!NextPrintPage(dc) || PrintCancelled)) break;
        firstPrinted = false;
        SetUpPage(dc, font, g);
        DrawHeaderAndFooter(dc, g, page, WideView(printedAt));
        DrawPage(dc, g, page, colour, fonts);
        if (g_observer) g_observer(page);
    }
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    SetCursorKind(0);
    EndPrintJob(dc);
    DeleteObject(font);
    DataWindowSettings.font = screenFont;
}
