// Printing 100,000 rows by 10 columns of the worksheet to a PDF file through
// the print dialog (answered OK) and the print job of a test printer,
// against drawing the same pages straight to a cairo PDF surface: the pages
// the print made, each with its rows and columns, as the print told them
// page by page, and on each what the print puts there (header and footer,
// the column letters in their boxes, the row numbers in grey boxes, the
// dotted grid lines and every cell's text, one text line per cell). Goal:
// the print within 1.5 times the bare drawing. Reported: milliseconds per
// print. Run with --benchmark_repetitions=3
// --benchmark_enable_random_interleaving=true on a shared machine, so that
// both meet the same load.
#include <cairo-pdf.h>
#include <cairo.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/base/ui_strings.h"
#include "app/shell/colours.h"
#include "app/shell/page_setup.h"
#include "app/shell/print_dialog.h"
#include "app/shell/printing.h"
#include "app/shell/spreadsheet_print.h"
#include "app/worksheet/cell_evaluator.h"
#include "app/worksheet/data_window.h"
#include "bench_sheet.h"
#include "lang/shell_ids.h"
#include "platform/core.h"
#include "platform/dialog_testing.h"
#include "platform/testing.h"

namespace {

constexpr int32_t kColumns = 10;
constexpr int32_t kRows = 100000;
HMODULE g_english = nullptr;
const std::string kOutput = "/tmp/qv_spreadsheet_print_bench.pdf";
// The pages of the last print, in the order it drew them.
std::vector<SpreadsheetPage> g_pages;
void NotePage(const SpreadsheetPage& page) { g_pages.push_back(page); }

void Prepare()
{
    static bool ready = false;
    if (ready) return;
    ready = true;
    StartEmptySheet();
    for (int32_t c = 0; c < kColumns; ++c)
        for (int32_t r = 1; r <= kRows; ++r) SetCellNumber(c, r, r + c * 0.5, -1);
    UpdateUsedExtent();
    const std::string path = QV_BIN_DIR "/lang/quorvel_en64.dll";
    g_english = LoadLibraryW(std::u16string(path.begin(), path.end()).c_str());
    SetUiStringLibrarySource(&g_english);
    const QvTestPrinter printer{u"Bench PDF", TRUE, FALSE, TRUE, 300, kOutput.c_str()};
    QvSetTestPrinters(&printer, 1, 0);
    ReadDefaultPrinter();
    DataWindowSettings.font = LOGFONTW{};
    DataWindowSettings.font.lfHeight = -13;
    CopyString(WideSpan(DataWindowSettings.font.lfFaceName, 32), WideView(u"Arial"));
    DataWindowSettings.gridLines = true;
    SpreadsheetPageSetup = DefaultPageSetup(kPageSetupSpreadsheet);
}

// One print of the sheet, its pages noted.
void PrintOnce()
{
    g_pages.clear();
    QvAnswerDialog(IDD_PRINT_DATA);
    QvAnswerPress(IDOK);
    PrintSpreadsheet(nullptr, false, 0, 1, kColumns - 1, kRows);
}

void BM_PrintToPdf(benchmark::State& state)
{
    Prepare();
    SetSpreadsheetPageObserver(NotePage);
    for (auto _ : state) PrintOnce();
    SetSpreadsheetPageObserver(nullptr);
    state.counters["pages"] = static_cast<double>(g_pages.size());
    std::remove(kOutput.c_str());
}
BENCHMARK(BM_PrintToPdf)->Unit(benchmark::kMillisecond)->Iterations(2);

// The same pages at 300 dots per inch on A4 with the default margins: the
// rows and columns of each page the print made (a print runs first, untimed,
// when none has yet, so that the two can run in either order).
void BM_BareCairoPdf(benchmark::State& state)
{
    Prepare();
    if (g_pages.empty()) {
        SetSpreadsheetPageObserver(NotePage);
        PrintOnce();
        SetSpreadsheetPageObserver(nullptr);
    }
    const std::vector<SpreadsheetPage> pages = g_pages;
    constexpr double kPoint = 72.0 / 300.0;
    // The grid's dots as the print's dotted pen makes them: three pixels
    // on, three off, at the printer's resolution.
    const double dots[2] = {3 * kPoint, 3 * kPoint};
    auto text = [](cairo_t* cr, double x, double y, const char* utf8) {
        cairo_move_to(cr, x, y);
        cairo_show_text(cr, utf8);
    };
    for (auto _ : state) {
        cairo_surface_t* surface = cairo_pdf_surface_create(kOutput.c_str(), 595.0, 842.0);
        cairo_t* cr = cairo_create(surface);
        cairo_select_font_face(cr, "Arial", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 10.0);
        cairo_set_line_width(cr, kPoint);
        for (const SpreadsheetPage& page : pages) {
            const int columns = page.lastColumn - page.firstColumn + 1;
            const int rows = page.lastRow - page.firstRow + 1;
            char line[64];
            std::snprintf(line, sizeof line, "Page %d (%d-%d)", page.number, page.across, page.down);
            text(cr, 57.0, 40.0, "/tmp/sheet.qv1");
            text(cr, 480.0, 40.0, line);
            text(cr, 57.0, 800.0, "Quorvel - version 1.0");
            text(cr, 480.0, 800.0, "12.19.2026 13:27");
            // The row numbers' grey boxes as one fill.
            cairo_set_source_rgb(cr, 0.827, 0.827, 0.827);
            for (int k = 0; k < rows; ++k) cairo_rectangle(cr, 57.0, 73.0 + k * 13.0, 40.0, 13.0);
            cairo_fill(cr);
            cairo_set_source_rgb(cr, 0, 0, 0);
            // The letters' boxes and the row numbers' boxes, one stroke.
            for (int k = 0; k < columns; ++k) {
                char letters[4] = {static_cast<char>('A' + (page.firstColumn + k) % 26), 0};
                cairo_rectangle(cr, 97.0 + k * 45.0, 47.0, 45.0, 13.0);
                text(cr, 115.0 + k * 45.0, 57.0, letters);
            }
            for (int k = 0; k < rows; ++k) cairo_rectangle(cr, 57.0, 73.0 + k * 13.0, 40.0, 13.0);
            cairo_stroke(cr);
            for (int r = page.firstRow; r <= page.lastRow; ++r) {
                const double y = 73.0 + (r - page.firstRow) * 13.0;
                char number[16];
                std::snprintf(number, sizeof number, "%d", r);
                text(cr, 60.0, y + 10.0, number);
                for (int c = page.firstColumn; c <= page.lastColumn; ++c) {
                    WCHAR cell[64] = {};
                    bool excluded = false, fromFormula = false;
                    double value = 0;
                    EvaluateCell(true, true, c, r, excluded, fromFormula, value, WideSpan(cell));
                    char utf8[64] = {};
                    for (int i = 0; i < 63 && cell[i] != 0; ++i) utf8[i] = static_cast<char>(cell[i]);
                    text(cr, 100.0 + (c - page.firstColumn) * 45.0, y + 10.0, utf8);
                }
            }
            // The dotted grid: a line after each column and each row, one
            // stroke.
            const double bottom = 73.0 + rows * 13.0;
            for (int k = 1; k <= columns; ++k) {
                cairo_move_to(cr, 97.0 + k * 45.0, 60.0);
                cairo_line_to(cr, 97.0 + k * 45.0, bottom);
            }
            for (int k = 0; k <= rows; ++k) {
                cairo_move_to(cr, 97.0, 73.0 + k * 13.0);
                cairo_line_to(cr, 97.0 + columns * 45.0, 73.0 + k * 13.0);
            }
            cairo_set_dash(cr, dots, 2, 0);
            cairo_stroke(cr);
            cairo_set_dash(cr, nullptr, 0, 0);
            cairo_show_page(cr);
        }
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    state.counters["pages"] = static_cast<double>(pages.size());
    std::remove(kOutput.c_str());
}
BENCHMARK(BM_BareCairoPdf)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
