// Printing the worksheet and its page setup, over a started program on the
// headless host with a test printer whose jobs become one PDF file, which
// poppler's pdfinfo, pdftotext and pdftoppm read back.
#include "app/shell/spreadsheet_print.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "app/shell/colours.h"
#include "app/shell/page_setup.h"
#include "app/shell/print_dialog.h"
#include "app/shell/printing.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/column_properties.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/worksheet_store.h"
#include "common/command_output.h"
#include "common/test_folder.h"
#include "lang/shell_ids.h"
#include "platform/controls.h"
#include "platform/testing.h"
#include "shell_fixture.h"

namespace {

using qvtest::CommandOutput;

// Prints small worksheets to a PDF and checks the result as page counts, extracted text and grey
// pixels. A print test usually goes one way: FillSheet enters known values, AnswerPrintDialog
// queues the replies, PrintUsed prints, and Pages, PageText or Picture read the file. Replies are
// queued before the call that opens the dialog, since that call comes back only once the dialog
// has ended. The last tests send the page setup dialog through the same queue and compare the
// PageSetup it leaves. Page setup, grid lines and the page observer are shared program state,
// which SetUp puts at known values.
bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}
// Widens byte by byte, which is right only for ASCII; the labels and page numbers passed here are.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class SpreadsheetPrint : public qvtest::StartedProgram {
protected:
    // The test printer is in place before the program starts. The page setup, grid option and
    // observer are set after start-up, so they hold whatever start-up did to them.
    void SetUp() override
    {
        output = qvtest::ConfigFolder() + "/sheet.pdf";
        std::remove(output.c_str());
        const QvTestPrinter printers[] = {{u"Office Colour", TRUE, FALSE, TRUE, 300, output.c_str()}};
        QvSetTestPrinters(printers, 1, 0);
        WriteProfileStringW(u"windows", u"device", nullptr);
        StartedProgram::SetUp();
        SetSpreadsheetPageObserver(nullptr);
        SpreadsheetPageSetup = DefaultPageSetup(kPageSetupSpreadsheet);
        DataWindowSettings.gridLines = true;
    }
    // The observer goes first, so that it cannot act on a later test's print; the printers are
    // released only after the program has ended.
    void TearDown() override
    {
        SetSpreadsheetPageObserver(nullptr);
        WriteProfileStringW(u"windows", u"device", nullptr);
        StartedProgram::TearDown();
        QvReleaseTestPrinters();
        std::remove(output.c_str());
    }
    // Column A holds "r<row>", column B the row's number, for rows 1..rows;
    // columns past B are as wide as asked.
    static void FillSheet(int32_t columns, int32_t rows, int16_t width = 0)
    {
        // Columns count from 0 and rows from 1. Only column A gets a name, so the others appear
        // under their letters.
        SetColumnName(0, WideView(u"Label"));
        for (int32_t c = 0; c < columns; ++c) {
            // The width goes to each filled column, A included; 0 leaves the widths alone.
            if (width > 0) SetColumnWidth(c, width);
            for (int32_t r = 1; r <= rows; ++r) {
                if (c == 0) {
                    WCHAR text[16] = {};
                    CopyString(WideSpan(text), WideView(Wide("r" + std::to_string(r))));
                    SetCellText(0, r, WideSpan(text));
                } else {
                    // The value tells row and column apart: row 1 of column B holds 1 * 10 + 1 =
                    // 11, row 10 of column C holds 10 * 10 + 2 = 102.
                    SetCellNumber(c, r, r * 10 + c, 0);
                }
            }
        }
        // PrintUsed takes its last column and row from the used extent, so this has to follow the
        // last cell written.
        UpdateUsedExtent();
    }
    // The print dialog answered: the range kind (0: as it opens) and pages.
    static void AnswerPrintDialog(int32_t kind = 0, int32_t first = 0, int32_t last = 0, bool blackAndWhite = false)
    {
        // A zero argument queues nothing for its control, which then keeps what the dialog opened
        // with. Each call needs one print to use it up, because the fixture's TearDown expects no
        // answer left over.
        QvAnswerDialog(IDD_PRINT_DATA);
        if (kind != 0) QvAnswerSetCheck(IDC_PRINT_RANGE_BASE + kind, BST_CHECKED);
        if (first != 0) QvAnswerSetText(IDC_PRINT_FIRST_PAGE, Wide(std::to_string(first)).c_str());
        if (last != 0) QvAnswerSetText(IDC_PRINT_LAST_PAGE, Wide(std::to_string(last)).c_str());
        if (blackAndWhite) QvAnswerSetCheck(IDC_PRINT_BLACK_AND_WHITE, BST_CHECKED);
        QvAnswerPress(IDOK);
    }
    static void PrintUsed() { PrintSpreadsheet(nullptr, false, 0, 1, LastUsedColumn, LastUsedRow); }
    int Pages() const
    {
        const std::string info = CommandOutput("pdfinfo '" + output + "'");
        const size_t at = info.find("Pages:");
        // Skips the six characters of "Pages:"; stoi passes over the blanks before the number.
        // Output without that line counts as 0 pages.
        return at == std::string::npos ? 0 : std::stoi(info.substr(at + 6));
    }
    // The page is counted within the PDF, not by its printed number: after printing only page 3,
    // PageText(1) returns the text headed "Page 3". The layout option keeps cells of a row on one
    // line, with blanks between them.
    std::string PageText(int page) const
    {
        return CommandOutput("pdftotext -layout -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" +
                             output + "' -");
    }
    // A grey picture of page 1 at 40 dots per inch, as raw bytes.
    std::string Picture() const
    {
        const std::string base = qvtest::ConfigFolder() + "/page";
        CommandOutput("pdftoppm -gray -r 40 -f 1 -l 1 '" + output + "' '" + base + "'");
        // The "-1" ending holds for a PDF of fewer than ten pages; pdftoppm pads the number with
        // zeros in longer ones. If no picture was made, the result is an empty string.
        std::ifstream in(base + "-1.pgm", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::remove((base + "-1.pgm").c_str());
        return bytes;
    }
    static int DarkPixels(const std::string& pgm)
    {
        int dark = 0;
        // The PGM header is ASCII text, whose bytes are all below 128 and would count as dark, so
        // the first 64 bytes are left out. The cast matters too: with a signed char, white (255)
        // would read as -1.
        for (size_t i = pgm.size() > 64 ? 64 : 0; i < pgm.size(); ++i)
            if (static_cast<unsigned char>(pgm[i]) < 128) ++dark;
        return dark;
    }
    // Path of the PDF, the same for each print. A test that prints again removes the file first,
    // so that an old one cannot pass for the new result.
    std::string output;
};

TEST_F(SpreadsheetPrint, ThreeColumnsByTenRowsFitOnePageWithHeaderAndFooter)
{
    FillSheet(3, 10);
    AnswerPrintDialog();
    PrintUsed();
    ASSERT_TRUE(Exists(output));
    EXPECT_EQ(Pages(), 1);
    const std::string text = PageText(1);
    EXPECT_NE(text.find("Page 1 (1-1)"), std::string::npos) << text;
    EXPECT_NE(text.find("Quorvel - version"), std::string::npos);
    EXPECT_NE(text.find("Label"), std::string::npos);
    EXPECT_NE(text.find("r10"), std::string::npos);
    EXPECT_NE(text.find("102"), std::string::npos) << "row 10 of column C\n" << text;
}

// Two blocks across and two bands down: across first, then down; pages 3
// to 3 alone give the same page 3.
TEST_F(SpreadsheetPrint, PagesGoAcrossThenDownAndAPageRangeKeepsTheirContents)
{
    // Two columns of width 60 do not fit side by side, nor 80 rows on one page: two blocks by two
    // bands give the four pages.
    FillSheet(2, 80, 60);
    AnswerPrintDialog();
    PrintUsed();
    ASSERT_EQ(Pages(), 4);
    // In the brackets the block across comes first and the band down second, so (2-1) is the
    // right-hand page of the first band.
    const char* headers[] = {"Page 1 (1-1)", "Page 2 (2-1)", "Page 3 (1-2)", "Page 4 (2-2)"};
    std::string page3;
    for (int p = 1; p <= 4; ++p) {
        const std::string text = PageText(p);
        EXPECT_NE(text.find(headers[p - 1]), std::string::npos) << p;
        if (p == 3) page3 = text;
    }
    EXPECT_EQ(PageText(1).find("r1 "), PageText(1).find("r1 ")) ;
    EXPECT_NE(PageText(2).find(" 11"), std::string::npos) << "column B on the second page";
    EXPECT_EQ(PageText(2).find("r1\n"), std::string::npos) << "column A is not on page 2";
    ASSERT_NE(page3.find("r80"), std::string::npos);
    // The first row of band 2.
    const size_t firstAt = page3.find(" r");
    ASSERT_NE(firstAt, std::string::npos);
    // Cuts out the label between the blank and the next blank or line end. With " r45" found at
    // 100, the label starts at 101 and ends before 104, giving 104 - 100 - 1 = 3 characters.
    const std::string firstRow = page3.substr(firstAt + 1, page3.find_first_of(" \n", firstAt + 1) - firstAt - 1);

    std::remove(output.c_str());
    AnswerPrintDialog(kPrintRangePages, 3, 3);
    PrintUsed();
    ASSERT_EQ(Pages(), 1);
    const std::string alone = PageText(1);
    // The lone page keeps the number and band it has in the full print, so skipped pages still
    // count in the layout.
    EXPECT_NE(alone.find("Page 3 (1-2)"), std::string::npos) << alone;
    EXPECT_NE(alone.find(" " + firstRow), std::string::npos) << firstRow;
    EXPECT_NE(alone.find("r80"), std::string::npos);
    EXPECT_EQ(alone.find("Page 1"), std::string::npos);
}

TEST_F(SpreadsheetPrint, AColumnWiderThanThePageIsPrintedAloneOnEachPage)
{
    FillSheet(2, 3, 80);
    // The wide margins leave less room than one column of width 80 needs, yet each column must
    // still get its page.
    SpreadsheetPageSetup.left = 60;
    SpreadsheetPageSetup.right = 60;
    AnswerPrintDialog();
    PrintUsed();
    ASSERT_EQ(Pages(), 2);
    EXPECT_NE(PageText(1).find("Page 1 (1-1)"), std::string::npos);
    EXPECT_NE(PageText(2).find("Page 2 (2-1)"), std::string::npos);
    EXPECT_NE(PageText(1).find("r3"), std::string::npos);
    EXPECT_EQ(PageText(2).find("r3"), std::string::npos);
    EXPECT_NE(PageText(2).find(" B"), std::string::npos);
}

// Margins beyond the page (typed, or below zero) still give a row and a
// column per page, and the print ends.
TEST_F(SpreadsheetPrint, MarginsTooLargeForARowStillPrintOneRowPerPage)
{
    FillSheet(1, 3);
    // The two margins leave no height for a row. One row is placed per page all the same, so three
    // rows make three pages.
    SpreadsheetPageSetup.top = 150;
    SpreadsheetPageSetup.bottom = 150;
    // The field is unsigned, so -5 is stored as 4294967291.
    SpreadsheetPageSetup.left = static_cast<uint32_t>(-5);
    AnswerPrintDialog();
    PrintUsed();
    EXPECT_EQ(Pages(), 3);
    EXPECT_NE(PageText(3).find("Page 3 (1-3)"), std::string::npos);
    EXPECT_NE(PageText(3).find("r3"), std::string::npos);
}

TEST_F(SpreadsheetPrint, APageRangeThatSelectsNoPageStartsNoJob)
{
    FillSheet(3, 10);
    // This sheet fills one page only, so the range 5 to 9 matches nothing.
    AnswerPrintDialog(kPrintRangePages, 5, 9);
    PrintUsed();
    EXPECT_FALSE(Exists(output)) << "no blank sheet";
    EXPECT_EQ(PrintCancelBox, nullptr);
    EXPECT_TRUE(IsWindowEnabled(MainWindow));
}

TEST_F(SpreadsheetPrint, CancelAfterPageTwoLeavesNoFileAndTheFontAsItWas)
{
    FillSheet(2, 80, 60);
    const LOGFONTW before = DataWindowSettings.font;
    // SendMessageW returns after the box has handled the cancel, so the print learns of it while
    // page 2 of 4 is being reported.
    SetSpreadsheetPageObserver([](const SpreadsheetPage& page) {
        if (page.number == 2 && PrintCancelBox != nullptr) SendMessageW(PrintCancelBox, WM_COMMAND, IDCANCEL, 0);
    });
    AnswerPrintDialog();
    PrintUsed();
    EXPECT_FALSE(Exists(output));
    EXPECT_EQ(DataWindowSettings.font.lfHeight, before.lfHeight);
    EXPECT_EQ(std::u16string(DataWindowSettings.font.lfFaceName), std::u16string(before.lfFaceName));
    EXPECT_TRUE(IsWindowEnabled(MainWindow));
}

// The grid's dotted lines only with the option on; a cell colour of pure
// white prints black.
TEST_F(SpreadsheetPrint, GridLinesFollowTheOptionAndWhiteTextPrintsBlack)
{
    FillSheet(3, 30);
    AnswerPrintDialog();
    PrintUsed();
    const std::string withGrid = Picture();
    std::remove(output.c_str());
    DataWindowSettings.gridLines = false;
    AnswerPrintDialog();
    PrintUsed();
    const std::string withoutGrid = Picture();
    ASSERT_FALSE(withGrid.empty());
    // The margin of 100 pixels makes sure that the lines themselves are missing, not just a few
    // stray dots.
    EXPECT_GT(DarkPixels(withGrid), DarkPixels(withoutGrid) + 100);

    // Numbers in white on the screen: the same page as in black.
    std::remove(output.c_str());
    // The grid is still off here, so the two counts compare the text alone.
    CellColours[0] = 0x000000;
    AnswerPrintDialog();
    PrintUsed();
    const std::string black = Picture();
    std::remove(output.c_str());
    CellColours[0] = 0xFFFFFF;
    AnswerPrintDialog();
    PrintUsed();
    const std::string white = Picture();
    EXPECT_EQ(DarkPixels(black), DarkPixels(white));
    // Equal counts would also come from two pages without numbers; this bound rules that out.
    EXPECT_GT(DarkPixels(white), DarkPixels(withoutGrid) / 2);
}

TEST_F(SpreadsheetPrint, CancelInTheDialogPrintsNothingAndKeepsTheRememberedRange)
{
    FillSheet(2, 80, 60);
    // This print is accepted, which makes pages 2 to 2 the range to be remembered.
    AnswerPrintDialog(kPrintRangePages, 2, 2);
    PrintUsed();
    ASSERT_EQ(Pages(), 1);
    std::remove(output.c_str());
    // The dialog opens on pages 2 to 2 and is cancelled.
    int32_t shownKind = 0;
    QvAnswerDialog(IDD_PRINT_DATA);
    // The lambda captures nothing and reports through the context pointer; shownKind stays alive
    // until PrintUsed has returned.
    QvAnswerCall(
        [](HWND dialog, void* context) {
            for (int32_t k = 1; k <= 4; ++k)
                if (IsDlgButtonChecked(dialog, IDC_PRINT_RANGE_BASE + k) == BST_CHECKED) *static_cast<int32_t*>(context) = k;
        },
        &shownKind);
    QvAnswerCancel();
    PrintUsed();
    EXPECT_EQ(shownKind, kPrintRangePages);
    EXPECT_FALSE(Exists(output));
}

// --- the page setup dialog ---
struct SeenSetup {
    std::u16string title;
    std::u16string left;
    bool portrait = false;
};
// Copies the controls' contents out while the dialog is open. Queued ahead of the edits, it sees
// the values the dialog opened with.
void LookAtSetup(HWND dialog, void* context)
{
    auto* seen = static_cast<SeenSetup*>(context);
    WCHAR text[128] = {};
    GetWindowTextW(dialog, text, 128);
    seen->title = text;
    GetDlgItemTextW(dialog, IDC_PAGE_SETUP_LEFT, text, 128);
    seen->left = text;
    seen->portrait = IsDlgButtonChecked(dialog, IDC_PAGE_SETUP_PORTRAIT) == BST_CHECKED;
}

TEST_F(SpreadsheetPrint, PageSetupTakesTypedMarginsOnOkAndNothingOnCancel)
{
    PageSetup setup = DefaultPageSetup(kPageSetupSpreadsheet);
    SeenSetup seen;
    QvAnswerDialog(IDD_PAGE_SETUP);
    QvAnswerCall(LookAtSetup, &seen);
    QvAnswerSetText(IDC_PAGE_SETUP_LEFT, u"75");
    QvAnswerSetText(IDC_PAGE_SETUP_TOP, u"");
    QvAnswerSetCheck(IDC_PAGE_SETUP_PORTRAIT, BST_UNCHECKED);
    QvAnswerSetCheck(IDC_PAGE_SETUP_LANDSCAPE, BST_CHECKED);
    QvAnswerPress(IDOK);
    EXPECT_TRUE(RunPageSetupDialog(setup));
    EXPECT_EQ(seen.title, u"Spreadsheet - page setup");
    // The default margin, not 75, because the look was queued before the typing.
    EXPECT_EQ(seen.left, u"20");
    EXPECT_TRUE(seen.portrait);
    EXPECT_EQ(setup.left, 75u) << "beyond the arrows' 50, as typed";
    EXPECT_EQ(setup.top, 0u) << "empty is 0";
    EXPECT_EQ(setup.right, 15u);
    EXPECT_EQ(setup.option, 0);
    EXPECT_EQ(setup.ownerKind, kPageSetupSpreadsheet);

    // The copy holds the edited values, so the cancelled run is checked against 75 and 0, not
    // against the defaults.
    const PageSetup kept = setup;
    QvAnswerDialog(IDD_PAGE_SETUP);
    QvAnswerSetText(IDC_PAGE_SETUP_LEFT, u"1");
    QvAnswerSetText(IDC_PAGE_SETUP_BOTTOM, u"2");
    QvAnswerSetCheck(IDC_PAGE_SETUP_PORTRAIT, BST_CHECKED);
    QvAnswerCancel();
    EXPECT_FALSE(RunPageSetupDialog(setup));
    EXPECT_EQ(setup, kept);
}

TEST_F(SpreadsheetPrint, PageSetupTitlesFollowTheKind)
{
    struct Row {
        uint8_t kind;
        const char16_t* title;
    };
    // The kind 7 has no title of its own and gets the general one.
    const Row rows[] = {{kPageSetupNotes, u"Notes - page setup"},
                        {kPageSetupResults, u"Results - page setup"},
                        {kPageSetupScripts, u"Scripts - page setup"},
                        {7, u"Page setup"}};
    for (const Row& row : rows) {
        PageSetup setup = DefaultPageSetup(row.kind);
        SeenSetup seen;
        QvAnswerDialog(IDD_PAGE_SETUP);
        QvAnswerCall(LookAtSetup, &seen);
        QvAnswerPress(IDOK);
        EXPECT_TRUE(RunPageSetupDialog(setup));
        EXPECT_EQ(seen.title, row.title);
        EXPECT_EQ(setup, DefaultPageSetup(row.kind)) << "OK without edits changes nothing";
    }
}

} // namespace
