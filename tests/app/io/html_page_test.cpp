// The worksheet as an HTML page: the head and the styles, cells styled as
// the data window shows them, what an HTML parser reads of the texts, a
// crafted font face, and a failed write leaving the old file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/base/ui_strings.h"
#include "app/framework/word_export.h"
#include "app/io/html_page.h"
#include "app/io/io_services.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/cell_evaluator.h"
#include "app/worksheet/column_properties.h"
#include "app/worksheet/file_dispatch.h"
#include "app/worksheet/pending.h"
#include "app/worksheet/worksheet_fixture.h"
#include "app/worksheet/worksheet_store.h"
#include "common/english_bundle.h"
#include "common/test_folder.h"
#include "common/utf8.h"
#include "platform/dialog.h"
#include "platform/dialog_testing.h"
#include "platform/peer_process.h"
#include "platform/testing.h"

namespace {

using qvtest::RunProgram;
using worksheet_test::WorksheetTest;

// The texts of the header and data cells in document order, as Python's
// html.parser reads them.
constexpr char kCellTexts[] = R"(
import sys
from html.parser import HTMLParser
class Cells(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.inside = False
        self.text = ''
    def handle_starttag(self, tag, attrs):
        if tag in ('td', 'th'):
            self.inside = True
            self.text = ''
    def handle_endtag(self, tag):
        if tag in ('td', 'th'):
            self.inside = False
            print(tag, self.text.replace('\xa0', '<nbsp>'))
    def handle_data(self, data):
        if self.inside:
            self.text += data
Cells().feed(open(sys.argv[1], encoding='utf-8').read())
)";

// The face that the look callback hands out. It is read at each call, so a test can change it
// after SetUp and before it makes the page; SetUp puts the plain name back.
std::u16string g_face = u"DejaVu Sans";

std::u16string& ShownMessage()
{
    static std::u16string text;
    return text;
}
// Queues the answer for one message box and must be called before the code that shows it. The text
// is read first and OK pressed second, as the box is gone after that.
void AnswerMessageBox()
{
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerCall(
        [](HWND box, void*) {
            WCHAR text[1024] = {};
            GetWindowTextW(GetDlgItem(box, 0xFFFF), text, 1024);
            ShownMessage() = text;
        },
        nullptr);
    QvAnswerPress(IDOK);
}

class HtmlPage : public WorksheetTest {
protected:
    void SetUp() override
    {
        WorksheetTest::SetUp();
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        SetUiStringLibrarySource(&english_);
        g_face = u"DejaVu Sans";
        ImportExportServices services{};
        // The order of the five colours is fixed: the blue in the first place comes out as #0000FF
        // on a number cell. A black text gets no colour of its own, since the style sheet already
        // makes the cells black.
        services.GetCellColours = [](COLORREF colours[5]) {
            // Numbers blue, texts black, excluded red, formulas green,
            // dates white (written as none).
            const COLORREF scheme[5] = {RGB(0, 0, 255), RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 128, 0),
                                        RGB(255, 255, 255)};
            for (int i = 0; i < 5; ++i) colours[i] = scheme[i];
        };
        services.GetDataWindowLook = [](DataWindowLook& look) {
            look.FontFace = g_face;
            look.FontSize = 11;
        };
        SetImportExportServices(services);
        QvClearDialogAnswers();
        // Named after the running test, so that no two tests here share files, not even when they
        // run side by side.
        folder_ = qvtest::ConfigFolder() + "/html_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        qvtest::WriteFile(folder_ + "/.keep", "");
    }
    void TearDown() override
    {
        // Zero disarms the write fault before the clean-up goes on, in case a test left it armed.
        QvFailFileCall(QV_FAULT_WRITEFILE, 0);
        // An answer still queued means that an expected message was not shown. This is how the
        // failed write test proves that the user was told, without a check of its own.
        EXPECT_EQ(QvPendingDialogAnswers(), 0u);
        QvClearDialogAnswers();
        SetImportExportServices(ImportExportServices{});
        SetUiStringLibrarySource(nullptr);
        FreeLibrary(english_);
        WorksheetTest::TearDown();
    }
    std::string Path(const std::string& name) const { return folder_ + "/" + name; }
    static std::string Page() { return MakeWorksheetHtml(WideView()); }
    // Gives what lies between the n-th row's opening and closing tags, counted from 0, so that
    // Row(page, 1) is the first row under the headings. With fewer rows it gives an empty string,
    // which fails the comparison and not the search.
    static std::string Row(const std::string& page, int n)
    {
        size_t at = 0;
        for (int i = 0; i <= n; ++i) {
            at = page.find("<tr>\r\n", at);
            if (at == std::string::npos) return {};
            // Steps over the 6 characters of the opening tag and its line end, so the next search
            // finds the following row and not the same one again.
            at += 6;
        }
        return page.substr(at, page.find("</tr>", at) - at);
    }

    HMODULE english_ = nullptr;
    std::string folder_;
};

TEST_F(HtmlPage, AnEmptySheetGivesTheHeadAndOneHeaderCell)
{
    const std::string page = Page();
    // Compared byte for byte, line ends included: any change to the head or the styles must be
    // made here too. An empty sheet still gives one header cell, filled with a non-breaking space.
    const std::string expected =
        "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset='utf-8'>\r\n"
        "<meta http-equiv='X-UA-Compatible' content='IE=Edge'>\r\n"
        "<meta name='viewport' content='width=device-width'>\r\n<style>\r\n"
        "body { font-family: \"DejaVu Sans\", Helvetica, sans-serif; font-size: 11pt; }\r\n"
        "h1 { font-size: 110%; } \r\n"
        "#spreadsheet { border: 1px solid gray; border-collapse: collapse; }\r\n"
        "#spreadsheet th, #spreadsheet td { border: 1px solid gray; text-align: right; color: black; padding: 1px "
        "4px 1px 4px; margin: 0px; font-weight: normal; }\r\n"
        "p { margin: 0px; padding:0px; }\r\n</style>\r\n</head>\r\n<body>\r\n<table id='spreadsheet'>\r\n"
        "<tr>\r\n<th style='background-color: #F9F9F9; '><p>&nbsp;</p></th></tr>\r\n"
        "</table>\r\n</body>\r\n</html>\r\n";
    EXPECT_EQ(page, expected);
}

TEST_F(HtmlPage, CellsCarryTheirStylesAndColours)
{
    Text(0, 0, u"Head");
    Text(1, 0, u"Other");
    Number(0, 1, 5);
    Text(1, 1, u"a<b");
    uint16_t word = 0;
    // The word is read first and the two bits are added to it, so the attributes the cell already
    // has are kept.
    GetCellAttributes(0, 1, word);
    SetCellAttributes(0, 1, word | kAttrBold | kAttrAlignCentre);
    const std::string page = Page();
    EXPECT_EQ(Row(page, 0), "<th style='background-color: #F9F9F9; '><p>Head</p></th>"
                            "<th style='background-color: #F9F9F9; '><p>Other</p></th>");
    // The number cell carries all three styles in a fixed order: weight, alignment, colour. The
    // text cell has none and still gets its empty style attribute.
    EXPECT_EQ(Row(page, 1), "<td style='font-weight: bold; text-align: center; color: #0000FF; '><p>5</p></td>"
                            "<td style=''><p>a&lt;b</p></td>");
}

TEST_F(HtmlPage, AParserReadsTheCellTextsInOrder)
{
    Text(0, 0, u"Name");
    Text(1, 0, u"Caf\u00e9");
    Text(0, 1, u"a<b & c");
    Number(1, 2, 2.5);
    // The wide path is a temporary that lives until the end of this whole statement, so the view
    // of it holds during the export.
    ASSERT_TRUE(ExportHtmlFile(WideView(std::u16string_view(qvtest::Wide(Path("page.html"))))));
    // The used area is 2 columns by 3 rows, so six cells come out. The two that are empty, at
    // column 1 of row 1 and column 0 of row 2, are written as non-breaking spaces, and the escaped
    // text reads back as it was typed.
    EXPECT_EQ(RunProgram({"/usr/bin/python3", "-c", kCellTexts, Path("page.html")}),
              "th Name\nth Caf\xc3\xa9\ntd a<b & c\ntd <nbsp>\ntd <nbsp>\ntd 2.5\n");
    // Starts at -1, so that a program which did not run cannot pass for one that ended with 0.
    int status = -1;
    RunProgram({"xmllint", "--html", "--noout", Path("page.html")}, &status);
    EXPECT_EQ(status, 0);
    // libxml2's HTML parser takes the encoding from the page alone: with
    // the charset line first in the head it reads the é; the same bytes
    // without the line it reads as Latin-1.
    const std::vector<std::string> read = {"xmllint", "--html", "--xpath", "string(//tr[1]/th[2])"};
    std::vector<std::string> marked = read;
    marked.push_back(Path("page.html"));
    EXPECT_EQ(RunProgram(marked), "Caf\xc3\xa9\n");
    std::string page = qvtest::ReadFile(Path("page.html"));
    const std::string line = "<meta charset='utf-8'>\r\n";
    // The tag is 6 characters and its line end 2, so the charset line must begin 8 characters
    // after the start of the head tag.
    ASSERT_EQ(page.find(line), page.find("<head>") + 8) << "first in the head";
    page.erase(page.find(line), line.size());
    std::vector<std::string> unmarked = read;
    unmarked.push_back(qvtest::WriteFile(Path("unmarked.html"), page));
    // The é is stored as the two bytes C3 A9. Read as Latin-1 they are two letters, and those
    // written as UTF-8 make the four bytes C3 83 C2 A9.
    EXPECT_EQ(RunProgram(unmarked), "Caf\xc3\x83\xc2\xa9\n");
}

// Takes the place of a real condition and does not look at its text. Row 0 would fail it, as 0 % 2
// is 0, so a heading in the output shows that the heading row is not put to the test.
bool OddRowsPass(int32_t row, uint16_t, const uint8_t*) { return row % 2 == 1; }

TEST_F(HtmlPage, TheRowSelectionKeepsTheHeadings)
{
    WorksheetEvaluator evaluator = ConstantOnlyEvaluator();
    // One function is swapped in a copy of the plain evaluator; the rest must stay in place for
    // the cells to be formatted.
    evaluator.EvaluateCondition = OddRowsPass;
    SetWorksheetEvaluator(evaluator);
    InitHtmlPageModule();
    Text(0, 0, u"v");
    for (int32_t r = 1; r <= 4; ++r) Number(0, r, r);
    const std::u16string path = qvtest::Wide(Path("sel.html"));
    // Of rows 1 to 4, only 1 and 3 pass. The "=1" is there to have a condition at all; its meaning
    // does not matter to OddRowsPass.
    EXPECT_EQ(ExportFileByType(12, WideView(std::u16string_view(path)), false, WideView(std::u16string_view(u"=1"))),
              1);
    SetWorksheetEvaluator(ConstantOnlyEvaluator());
    EXPECT_EQ(RunProgram({"/usr/bin/python3", "-c", kCellTexts, Path("sel.html")}), "th v\ntd 1\ntd 3\n");
}

TEST_F(HtmlPage, ACraftedFontFaceNeverLeavesTheStyleSheet)
{
    EXPECT_EQ(SafeFontFace(u"Liberation Sans-Narrow 2"), u"Liberation Sans-Narrow 2");
    // One bad character empties the whole name; the face is not cleaned up and used in part.
    // Letters, digits, spaces and hyphens pass, as the line before shows.
    EXPECT_EQ(SafeFontFace(u"Evil\"</style><script>"), u"");
    g_face = u"x\"</style><script>alert(1)</script>";
    const std::string page = Page();
    const size_t open = page.find("<style>");
    const size_t close = page.find("</style>");
    ASSERT_NE(open, std::string::npos);
    // The page must have a single closing style tag. A second one would mean that the face got
    // into the page and ended the style sheet early.
    EXPECT_EQ(page.find("</style>", close + 1), std::string::npos);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    // With the face refused, the rule falls back on the generic families alone, without an empty
    // pair of quotes in front.
    EXPECT_NE(page.find("body { font-family: Helvetica, sans-serif; font-size: 11pt; }"), std::string::npos);
}

TEST_F(HtmlPage, AFailedWriteKeepsTheOldFile)
{
    Text(0, 0, u"x");
    const std::u16string path = qvtest::Wide(Path("old.html"));
    qvtest::WriteFile(Path("old.html"), "old page");
    // The very first write fails, so nothing of the new page reaches the disk whole; the old file
    // must still be there under its name.
    QvFailFileCall(QV_FAULT_WRITEFILE, 1);
    AnswerMessageBox();
    EXPECT_FALSE(ExportHtmlFile(WideView(std::u16string_view(path))));
    EXPECT_EQ(qvtest::ReadFile(Path("old.html")), "old page");
}

TEST_F(HtmlPage, SaveToWordHandsTheScratchPageToTheWordExport)
{
    static std::string handed;
    // Starts as true, the opposite of what the dialog answers, so the false expected at the end
    // must have come through the call.
    static bool appendSeen = true;
    ImportExportServices services{};
    services.RunSaveToWordDialog = [](HWND, WideSpan target, bool& append, bool& dateStamp, bool& portrait) {
        CopyString(target, WideView(std::u16string_view(u"/tmp/out.docx")));
        append = false;
        dateStamp = false;
        portrait = true;
        return true;
    };
    services.ExportPageToWordDocument = [](HWND, bool append, bool, bool, WideSpan wordPath, WideView pageFile,
                                           bool) {
        appendSeen = append;
        // The page is a scratch file, so it is read during the call, while it is sure to exist,
        // and checked afterwards.
        handed = qvtest::ReadFile(qvtest::LinuxPath(pageFile.view()));
        // Answers true only if the path chosen in the dialog has arrived here unchanged.
        return std::u16string(wordPath.view()) == u"/tmp/out.docx";
    };
    SetImportExportServices(services);
    Text(0, 0, u"Head");
    InitHtmlPageModule();
    SaveWorksheetToWord();
    EXPECT_FALSE(appendSeen);
    EXPECT_NE(handed.find("<h1>Untitled.qv1</h1>"), std::string::npos);
    EXPECT_NE(handed.find("<p>Head</p>"), std::string::npos);
}

// The whole road: the page goes through the program's Word export, and
// python-docx reads the heading and the table's cells.
TEST_F(HtmlPage, PythonDocxReadsTheWordDocumentsHeadingAndCells)
{
    static std::string target;
    // Set apart from its declaration because a static is initialised once; a repeated run of the
    // test must still get its own folder.
    target = Path("sheet.docx");
    ImportExportServices services{};
    services.GetDataWindowLook = [](DataWindowLook& look) { look.FontFace = u"DejaVu Sans"; };
    services.RunSaveToWordDialog = [](HWND, WideSpan path, bool& append, bool& dateStamp, bool& portrait) {
        // The path is copied into the dialog's buffer before the temporary wide string goes away
        // at the end of the statement.
        CopyString(path, WideView(std::u16string_view(qvtest::Wide(target))));
        append = false;
        dateStamp = false;
        portrait = true;
        return true;
    };
    services.ExportPageToWordDocument = ExportPageToWordDocument;
    SetImportExportServices(services);
    Text(0, 0, u"Name");
    Text(1, 0, u"Value");
    Text(0, 1, u"a<b");
    Number(1, 1, 2.5);
    SendWorksheetToWord();
    const std::string read = RunProgram(
        {"/usr/bin/python3", "-c",
         "import sys, docx\n"
         "d = docx.Document(sys.argv[1])\n"
         "print([p.text for p in d.paragraphs if p.text.strip()])\n"
         "print([[c.text for c in row.cells] for t in d.tables for row in t.rows])\n",
         target});
    // The paragraphs python-docx lists are those outside tables, so the heading stands alone in
    // the first line and the cells follow row by row. The text a<b must come back unescaped, which
    // shows that the export decodes the page.
    EXPECT_EQ(read, "['Untitled.qv1']\n[['Name', 'Value'], ['a<b', '2.5']]\n");
    // Run by hand with QV_OFFICE_PEER_COPY=folder to hand the document to
    // LibreOffice Writer; data/office/worksheet_in_word.pdf is the PDF it
    // made of it.
    if (const char* peer = std::getenv("QV_OFFICE_PEER_COPY"))
        qvtest::WriteFile(std::string(peer) + "/worksheet_in_word.docx", qvtest::ReadFile(target));
}

// The document as LibreOffice Writer laid it out once (committed PDF):
// pdftotext finds the heading and every cell.
TEST_F(HtmlPage, TheWordDocumentAsLibreOfficePrintedIt)
{
    // Reads the committed PDF and exports nothing, so a change in the export cannot show here. The
    // five texts must match the sheet of the test before, from which the PDF was made; their order
    // on the page is not checked.
    const std::string text =
        RunProgram({"pdftotext", std::string(QV_TEST_DATA_DIR) + "/office/worksheet_in_word.pdf", "-"});
    for (const char* expected : {"Untitled.qv1", "Name", "Value", "a<b", "2.5"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
}

} // namespace
