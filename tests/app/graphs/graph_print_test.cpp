// Printing graphs on the layer's PDF test printer: the graph's rectangle
// on the page, one page of the graph read back by pdfinfo and rasterised by
// pdftoppm against the bitmap at 600 and 3,600 dots per inch, and the
// Youden plot pages: every plot of a window, the plots of every case of
// windows whose case ids have gaps, one case, separate jobs, and the Youden
// print dialog with its counts and its checks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/graphs/bitmaps.h"
#include "app/graphs/graph_print.h"
#include "app/graphs/graph_render.h"
#include "app/worksheet/worksheet_store.h"
#include "common/balloons.h"
#include "common/command_output.h"
#include "common/english_bundle.h"
#include "common/test_folder.h"
#include "element_pictures.h"
#include "lang/base_ids.h"
#include "lang/graphs_ids.h"
#include "platform/dialog_testing.h"
#include "platform/gdi.h"
#include "platform/gdi_files.h"
#include "platform/testing.h"
#include "tests/app/graphs/graph_output_fixture.h"
#include "tests/app/graphs/youden_test_graph.h"

namespace {

using namespace graph_output;
using graph_pictures::Canvas;

std::string Pdfinfo(const std::string& path) { return qvtest::CommandOutput("pdfinfo '" + path + "' 2>&1"); }

int32_t Pages(const std::string& path)
{
    const std::string info = Pdfinfo(path);
    const size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

class GraphPrint : public GraphOutput {
protected:
    void TearDown() override
    {
        LastUsedRow = 0;
        GraphOutput::TearDown();
    }
    // A Youden plot window of these cases, with its record.
    HWND OpenYouden(const std::vector<int32_t>& cases, TestYoudenParameters*& parameters)
    {
        HWND window = OpenTestYoudenGraph(cases, parameters);
        EXPECT_NE(window, nullptr);
        MoveWindow(window, 0, 0, 420, 340, TRUE);
        return window;
    }
    static void UsePrinter(const QvTestPrinter& printer) { QvSetTestPrinters(&printer, 1, 0); }
};

// A page 2,000 units wide mapped onto a printable width of 4,800 pixels:
// the graph from 250 to 1,750 starts at 600 and is 3,600 wide; products
// are truncated.
TEST(PrintRectangle, IsTheDialogsRectangleScaledToThePrintablePage)
{
    struct Case {
        RECT graph;
        int32_t pageWidth, pageHeight, printableWidth, printableHeight;
        RECT expected;
    } const cases[] = {
        {{250, 250, 1750, 1375}, 2000, 2828, 4800, 6787, {600, 599, 4200, 3298}},
        {{1, 1, 2, 2}, 3, 3, 10, 10, {3, 3, 6, 6}},
        {{0, 0, 100, 100}, 100, 100, 2975, 4209, {0, 0, 2975, 4209}},
    };
    for (const Case& c : cases) {
        const RECT got = MapPrintRectangle(c.graph, c.pageWidth, c.pageHeight, c.printableWidth, c.printableHeight);
        EXPECT_EQ(got.left, c.expected.left);
        EXPECT_EQ(got.top, c.expected.top);
        EXPECT_EQ(got.right, c.expected.right);
        EXPECT_EQ(got.bottom, c.expected.bottom);
    }
}

TEST(YoudenPlotRecord, APageIsChosenByPositionOrByCase)
{
    int32_t cases[] = {3, 7, 12};
    YoudenPlotRecord record{3, 0, cases};
    struct Step {
        int32_t n;
        bool answer;
        int32_t position;
    } const steps[] = {{-2, true, 2}, {0, true, 0}, {12, true, 3}, {7, true, 2}, {5, false, 0}, {-3, true, 3}};
    for (const Step& s : steps) {
        EXPECT_EQ(SelectYoudenPlotPage(record, s.n), s.answer) << s.n;
        EXPECT_EQ(record.currentPosition, s.position) << s.n;
    }
    EXPECT_EQ(GetYoudenPlotPageCount(record), 3);
}

// One page of A4 with the graph in the dialog's rectangle, drawn at the
// printer's resolution: rasterised back at 100 dots per inch it shows what
// the bitmap shows at that size, at 600 and at 3,600 dots per inch, and the
// two pages agree closely. (The test graph puts its title a fixed number
// of device pixels above the plot, which moves it a little on the small
// bitmap against the fine pages: hence the looser bound there.)
TEST_F(GraphPrint, APrintedGraphIsOnePageThatShowsTheBitmapsPicture)
{
    HWND window = OpenGraph();
    std::vector<std::unique_ptr<Canvas>> pages;
    for (const uint32_t dpi : {600u, 3600u}) {
        SCOPED_TRACE(dpi);
        const std::string output = qvtest::ConfigFolder() + "/graph-" + std::to_string(dpi) + ".pdf";
        UsePrinter(QvTestPrinter{u"PDF File", TRUE, FALSE, TRUE, dpi, output.c_str()});
        Print = PrintSide{};
        ASSERT_TRUE(PrintGraph(window, GetGraphWindowState(window), false));
        EXPECT_EQ(Print.pagesPerJob, std::vector<int32_t>{1});
        const std::string info = Pdfinfo(output);
        EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
        EXPECT_NE(info.find("Page size:       595.276 x 841.89 pts (A4)"), std::string::npos) << info;
        // The graph's rectangle on the page, at 100 dots per inch.
        HDC printer = CreateDCW(u"WINSPOOL", u"PDF File", nullptr, nullptr);
        ASSERT_EQ(GetDeviceCaps(printer, LOGPIXELSX), static_cast<int>(dpi));
        const RECT place = MapPrintRectangle(Print.graph, Print.pageWidth, Print.pageHeight,
                                             GetDeviceCaps(printer, HORZRES), GetDeviceCaps(printer, VERTRES));
        DeleteDC(printer);
        const auto at100 = [dpi](int64_t v) { return static_cast<int32_t>(v * 100 / dpi); };
        const int32_t w = at100(place.right - place.left), h = at100(place.bottom - place.top);
        ASSERT_EQ(w, 620);
        const std::string base = qvtest::ConfigFolder() + "/printed-" + std::to_string(dpi);
        qvtest::CommandOutput("pdftoppm -r 100 -png -singlefile -x " + std::to_string(at100(place.left)) + " -y " +
                              std::to_string(at100(place.top)) + " -W " + std::to_string(w) + " -H " +
                              std::to_string(h) + " '" + output + "' '" + base + "'");
        auto printed = std::make_unique<Canvas>(w, h);
        Canvas drawn(w, h);
        HBITMAP page = QvLoadBitmapFile(Wide(base + ".png").c_str());
        ASSERT_NE(page, nullptr);
        HDC source = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(source, page);
        BitBlt(printed->dc, 0, 0, w, h, source, 0, 0, SRCCOPY);
        SelectObject(source, old);
        DeleteDC(source);
        DeleteObject(page);
        ASSERT_TRUE(PaintGraphBitmap(window, drawn.dc, w, h, true));
        EXPECT_LT(graph_pictures::InkMismatch(drawn, *printed, 3), 0.08);
        pages.push_back(std::move(printed));
    }
    EXPECT_LT(graph_pictures::InkMismatch(*pages[0], *pages[1], 1), 0.02);
}

// A cancelled dialog prints nothing and starts no job.
TEST_F(GraphPrint, ACancelledDialogPrintsNothing)
{
    HWND window = OpenGraph();
    Print.dialogOk = false;
    EXPECT_FALSE(PrintGraph(window, GetGraphWindowState(window), false));
    EXPECT_EQ(Print.jobs, 0);
    // A dialog that could build no page gives nothing to print into.
    Print.dialogOk = true;
    Print.pageWidth = 0;
    AnswerMessageBox();
    EXPECT_FALSE(PrintGraph(window, GetGraphWindowState(window), false));
    EXPECT_EQ(Print.jobs, 0);
    EXPECT_EQ(Messages(), std::vector<std::u16string>{qvtest::UiText(IDS_GRAPH_NOT_SAVED_OR_PRINTED)});
}

// Every plot of a Youden window on a page of its own; afterwards the
// window shows its normal display again.
TEST_F(GraphPrint, EveryPlotOfAYoudenWindowIsAPage)
{
    TestYoudenParameters* youden = nullptr;
    HWND window = OpenYouden({3, 7, 12}, youden);
    ASSERT_TRUE(PrintGraph(window, GetGraphWindowState(window), true));
    EXPECT_EQ(Print.pagesPerJob, std::vector<int32_t>{3});
    EXPECT_EQ(youden->printedPositions, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(youden->youden.currentPosition, 0);
    EXPECT_EQ(Pages(Print.output), 3);
    // Without all pages, the plot shown.
    youden->printedPositions.clear();
    Print = PrintSide{};
    ASSERT_TRUE(PrintGraph(window, GetGraphWindowState(window), false));
    EXPECT_EQ(youden->printedPositions, std::vector<int32_t>{0});
}

// Three windows whose case ids have gaps: the plots of every case are the
// seven plots there are, case by case and in window order; as separate
// jobs, one job per case that has plots, with a pause between two jobs of
// a PDF printer.
TEST_F(GraphPrint, EveryCasePrintsOnlyTheCasesWithPlots)
{
    TestYoudenParameters *first = nullptr, *second = nullptr, *third = nullptr;
    HWND a = OpenYouden({3, 7, 12}, first);
    OpenYouden({7, 12, 20}, second);
    OpenYouden({12}, third);
    EXPECT_EQ(CountYoudenPlotWindows(), 3);
    OpenGraph();
    EXPECT_EQ(CountYoudenPlotWindows(), 3) << "another graph is no Youden plot window";
    ASSERT_TRUE(PrintYoudenPlots(a, 0));
    EXPECT_EQ(Print.dialogs, 1);
    EXPECT_EQ(Print.pagesPerJob, std::vector<int32_t>{7});
    EXPECT_EQ(Pages(Print.output), 7);
    for (TestYoudenParameters* p : {first, second, third}) EXPECT_EQ(p->youden.currentPosition, 0);
    // Separate jobs: cases 3, 7, 12 and 20 only.
    Print = PrintSide{};
    Print.separate = true;
    ASSERT_TRUE(PrintYoudenPlots(a, 0));
    EXPECT_EQ(Print.pagesPerJob, (std::vector<int32_t>{1, 2, 3, 1}));
    EXPECT_EQ(Print.pauses, 3);
    EXPECT_EQ(Print.documentNames,
              (std::vector<std::u16string>{u"Case 3", u"Case 7", u"Case 12", u"Case 20"}));
    // Another printer takes the jobs without a pause.
    static const std::string laser = qvtest::ConfigFolder() + "/laser.pdf";
    const QvTestPrinter printers[] = {{u"Office Laser", TRUE, FALSE, TRUE, 300, laser.c_str()}};
    QvSetTestPrinters(printers, 1, 0);
    Print = PrintSide{};
    Print.printer = u"Office Laser";
    Print.separate = true;
    ASSERT_TRUE(PrintYoudenPlots(a, 0));
    EXPECT_EQ(Print.jobs, 4);
    EXPECT_EQ(Print.pauses, 0);
    // A cancelled dialog ends the whole printing.
    Print = PrintSide{};
    Print.separate = true;
    Print.dialogOk = false;
    EXPECT_FALSE(PrintYoudenPlots(a, 0));
    EXPECT_EQ(Print.dialogs, 1);
    EXPECT_EQ(Print.jobs, 0);
}

// One case from all windows: its plots on consecutive pages of one job,
// named by the case; a case without plots starts no job at all.
TEST_F(GraphPrint, OneCaseIsAJobOfItsPlotsFromEveryWindow)
{
    TestYoudenParameters *first = nullptr, *second = nullptr, *third = nullptr;
    HWND a = OpenYouden({3, 7, 12}, first);
    OpenYouden({7, 12, 20}, second);
    OpenYouden({12}, third);
    ASSERT_TRUE(PrintYoudenPlots(a, 7));
    EXPECT_EQ(Print.pagesPerJob, std::vector<int32_t>{2});
    EXPECT_EQ(Print.documentNames, std::vector<std::u16string>{u"Case 7"});
    EXPECT_EQ(first->printedPositions, std::vector<int32_t>{2});
    EXPECT_EQ(second->printedPositions, std::vector<int32_t>{1});
    EXPECT_TRUE(third->printedPositions.empty());
    Print = PrintSide{};
    EXPECT_FALSE(PrintYoudenPlots(a, 5));
    EXPECT_EQ(Print.dialogs, 0);
    EXPECT_EQ(Print.jobs, 0);
}

// A window that goes while the print dialog is open takes its plots with
// it: a job left with nothing to print is discarded, never a blank page.
TEST_F(GraphPrint, AJobLeftWithNothingToPrintIsDiscarded)
{
    TestYoudenParameters *first = nullptr, *second = nullptr;
    HWND a = OpenYouden({3, 7}, first);
    HWND b = OpenYouden({20}, second);
    Print.closeDuringDialog = b;
    ASSERT_TRUE(PrintYoudenPlots(a, 20));
    EXPECT_EQ(Print.jobs, 1);
    EXPECT_TRUE(Print.cancelled);
    EXPECT_EQ(Print.pagesPerJob, std::vector<int32_t>{0});
    EXPECT_TRUE(first->printedPositions.empty());
}

// --- The Youden print dialog ------------------------------------------------

std::u16string ItemText(HWND dialog, int id)
{
    WCHAR text[300] = {};
    GetDlgItemTextW(dialog, id, text, 300);
    return text;
}

struct DialogLook {
    std::u16string window, everyCase, oneCase;
    bool everyCaseEnabled = false;
    bool separateEnabled = false;
    bool comboEnabled = false;
    int32_t checked = 0;
    int32_t cases = 0;
};
DialogLook g_look;

void LookAtDialog(HWND dialog, void*)
{
    g_look.window = ItemText(dialog, IDC_YOUDEN_PRINT_WINDOW);
    g_look.everyCase = ItemText(dialog, IDC_YOUDEN_PRINT_EVERY_CASE);
    g_look.oneCase = ItemText(dialog, IDC_YOUDEN_PRINT_ONE_CASE);
    g_look.everyCaseEnabled = IsWindowEnabled(GetDlgItem(dialog, IDC_YOUDEN_PRINT_EVERY_CASE)) != FALSE;
    g_look.separateEnabled = IsWindowEnabled(GetDlgItem(dialog, IDC_YOUDEN_PRINT_SEPARATE_JOBS)) != FALSE;
    g_look.comboEnabled = IsWindowEnabled(GetDlgItem(dialog, IDC_YOUDEN_PRINT_CASE)) != FALSE;
    g_look.checked = 0;
    for (int id = IDC_YOUDEN_PRINT_DISPLAYED; id <= IDC_YOUDEN_PRINT_ONE_CASE; ++id)
        if (IsDlgButtonChecked(dialog, id) == BST_CHECKED) g_look.checked = id;
    g_look.cases = static_cast<int32_t>(SendDlgItemMessageW(dialog, IDC_YOUDEN_PRINT_CASE, CB_GETCOUNT, 0, 0));
}

bool g_balloonShown = false;
void LookForBalloon(HWND, void*)
{
    HWND balloon = qvtest::FindBalloon();
    g_balloonShown = balloon != nullptr;
    if (balloon) DestroyWindow(balloon);
}

// The dialog counts the plots of the window, the plots there are in all
// windows (not windows times rows) and the windows; choice 4 needs a case,
// and the case chosen is printed from every window.
TEST_F(GraphPrint, TheYoudenDialogCountsThePlotsAndAsksForACase)
{
    LastUsedRow = 25;
    TestYoudenParameters *first = nullptr, *second = nullptr, *third = nullptr;
    HWND a = OpenYouden({3, 7, 12}, first);
    OpenYouden({7, 12, 20}, second);
    OpenYouden({12}, third);
    QvAnswerDialog(IDD_PRINT_YOUDEN_PLOTS);
    QvAnswerCall(LookAtDialog, nullptr);
    QvAnswerSetCheck(IDC_YOUDEN_PRINT_ONE_CASE, BST_CHECKED);
    QvAnswerPress(IDOK);
    QvAnswerCall(LookForBalloon, nullptr);
    QvAnswerChooseItem(IDC_YOUDEN_PRINT_CASE, 11);
    QvAnswerPress(IDOK);
    ASSERT_TRUE(PrintYoudenPlotsCommand(a, GetGraphWindowState(a)));
    EXPECT_EQ(g_look.window, u"&Every plot of this window (3 pages)");
    EXPECT_EQ(g_look.everyCase, u"The plots of e&very case in all Youden plot windows (7 pages)");
    EXPECT_EQ(g_look.oneCase, u"The plots of &one case in all 3 Youden plot windows:");
    EXPECT_TRUE(g_look.everyCaseEnabled);
    EXPECT_EQ(g_look.checked, IDC_YOUDEN_PRINT_DISPLAYED);
    EXPECT_FALSE(g_look.separateEnabled);
    EXPECT_FALSE(g_look.comboEnabled);
    EXPECT_EQ(g_look.cases, 25);
    EXPECT_TRUE(g_balloonShown) << "OK without a case stays in the dialog";
    EXPECT_EQ(Print.pagesPerJob, std::vector<int32_t>{3}) << "case 12 from the three windows";
    EXPECT_EQ(RememberedYoudenChoice(), kYoudenPrintOneCase);
    EXPECT_EQ(RememberedYoudenCase(), 11);
}

// With one Youden window the every-case choice is not offered, and a
// remembered every-case choice becomes the plot shown; the separate-jobs
// box is kept only with the every-case choice.
TEST_F(GraphPrint, OneYoudenWindowOffersNoEveryCaseChoice)
{
    TestYoudenParameters* only = nullptr;
    TestYoudenParameters* other = nullptr;
    HWND a = OpenYouden({3, 7, 12}, only);
    HWND b = OpenYouden({4}, other);
    // Every case with separate jobs, chosen while two windows are open.
    QvAnswerDialog(IDD_PRINT_YOUDEN_PLOTS);
    QvAnswerSetCheck(IDC_YOUDEN_PRINT_EVERY_CASE, BST_CHECKED);
    QvAnswerCall(LookAtDialog, nullptr);
    QvAnswerSetCheck(IDC_YOUDEN_PRINT_SEPARATE_JOBS, BST_CHECKED);
    QvAnswerPress(IDOK);
    ASSERT_TRUE(PrintYoudenPlotsCommand(a, GetGraphWindowState(a)));
    EXPECT_TRUE(g_look.separateEnabled);
    EXPECT_TRUE(Print.separate);
    EXPECT_EQ(Print.jobs, 4);
    DestroyWindow(b);
    Print = PrintSide{};
    QvAnswerDialog(IDD_PRINT_YOUDEN_PLOTS);
    QvAnswerCall(LookAtDialog, nullptr);
    QvAnswerPress(IDOK);
    ASSERT_TRUE(PrintYoudenPlotsCommand(a, GetGraphWindowState(a)));
    EXPECT_FALSE(g_look.everyCaseEnabled);
    EXPECT_EQ(g_look.checked, IDC_YOUDEN_PRINT_DISPLAYED);
    EXPECT_EQ(only->printedPositions.back(), 0) << "the plot shown";
    // Cancel prints nothing.
    Print = PrintSide{};
    QvAnswerDialog(IDD_PRINT_YOUDEN_PLOTS);
    QvAnswerCancel();
    EXPECT_FALSE(PrintYoudenPlotsCommand(a, GetGraphWindowState(a)));
    EXPECT_EQ(Print.dialogs, 0);
}

} // namespace
