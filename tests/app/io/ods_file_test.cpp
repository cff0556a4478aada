// OpenDocument spreadsheets: what odfpy, zipfile and xmllint find in our
// packages, the same content in every locale, round trips, hand-cut
// content.xml files for each way a table can spell its cells, the bounds on
// repetitions, and failing roads that leave the document or the old file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/base/ui_strings.h"
#include "app/document/variables_list.h"
#include "app/io/io_services.h"
#include "app/io/ods_file.h"
#include "app/worksheet/cell_evaluator.h"
#include "app/worksheet/column_properties.h"
#include "app/worksheet/file_dispatch.h"
#include "app/worksheet/worksheet_fixture.h"
#include "app/worksheet/worksheet_store.h"
#include "common/english_bundle.h"
#include "common/test_folder.h"
#include "common/utf8.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/dialog_testing.h"
#include "platform/peer_process.h"
#include "platform/resources.h"
#include "platform/testing.h"
#include "tests/app/io/date_sheet.h"
#include "tests/app/io/export_peers.h"

namespace {

using qvtest::RunProgram;
using worksheet_test::WorksheetTest;

// The import raises this dialog when a package holds more than one table, and the list box in it
// names them. Tests queue their answers against the first id and send list-box messages to the
// second.
constexpr UINT kSelectWorksheetDialog = 3054;
constexpr int kSheetList = 7046;

// Every cell odfpy finds in the first table: row, column (repetitions
// expanded), value type, the value attribute (office:value, date-value or
// time-value) and the paragraphs' text joined by "|".
constexpr char kReadCells[] = R"(
import sys
from odf.opendocument import load
from odf import table, text
from odf.namespaces import OFFICENS, TEXTNS
def content(node):
    out = ''
    for child in node.childNodes:
        if child.nodeType == child.TEXT_NODE:
            out += child.data
        elif child.qname == (TEXTNS, 's'):
            out += ' ' * int(child.getAttrNS(TEXTNS, 'c') or 1)
        elif child.qname == (TEXTNS, 'tab'):
            out += '\\t'
        else:
            out += content(child)
    return out
doc = load(sys.argv[1])
sheet = doc.spreadsheet.getElementsByType(table.Table)[0]
print(sheet.getAttribute('name'))
r = 0
for row in sheet.getElementsByType(table.TableRow):
    rows = int(row.getAttribute('numberrowsrepeated') or 1)
    c = 0
    for cell in row.getElementsByType(table.TableCell):
        cols = int(cell.getAttribute('numbercolumnsrepeated') or 1)
        kind = cell.getAttrNS(OFFICENS, 'value-type')
        if kind:
            value = cell.getAttrNS(OFFICENS, 'value') or cell.getAttrNS(OFFICENS, 'date-value') or cell.getAttrNS(OFFICENS, 'time-value') or ''
            paragraphs = [content(p) for p in cell.getElementsByType(text.P)]
            print(r, c, kind, value, '|'.join(paragraphs), cell.getAttribute('stylename'))
        c += cols
    r += rows
)";

// A package of a content.xml, made with Python's zipfile: mimetype first
// and stored.
constexpr char kMakePackage[] = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    z.writestr(zipfile.ZipInfo('mimetype'), 'application/vnd.oasis.opendocument.spreadsheet')
    z.writestr('content.xml', open(sys.argv[2], 'rb').read(), compress_type=zipfile.ZIP_DEFLATED)
)";

// Package puts the table elements between this head and the tail below, which closes the three
// elements opened here. Every prefix the hand-cut rows use has to be declared in this string,
// including dc for the creator inside a comment; a row using a new prefix needs its namespace
// added first.
constexpr char kContentHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content "
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" office:version=\"1.2\"><office:body><office:spreadsheet>";
constexpr char kContentTail[] = "</office:spreadsheet></office:body></office:document-content>";

// Both arguments go into the markup as they stand, so the caller escapes them: a table called R&D
// is passed as R&amp;D. Empty rows give a table without any row, which is enough for tests that
// only look at the choice of tables.
std::string Table(const std::string& name, const std::string& rows)
{
    return "<table:table table:name=\"" + name + "\">" + rows + "</table:table>";
}

// The text of the last message box answered. It has static storage because the callback that fills
// it captures nothing and so cannot reach a test's locals; SetUp empties it between tests.
std::u16string& ShownMessage()
{
    static std::u16string text;
    return text;
}
// Queues the answer to one message box, so it has to run before the call that raises the box. An
// answer that is never used fails the check in TearDown, which means that queuing one also asserts
// that the box appears.
void AnswerMessageBox()
{
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerCall(
        [](HWND box, void*) {
            // 0xFFFF is the id a message box gives its text control. The buffer takes 1,023
            // characters and the terminator; a longer message would be cut there.
            WCHAR text[1024] = {};
            GetWindowTextW(GetDlgItem(box, 0xFFFF), text, 1024);
            ShownMessage() = text;
        },
        nullptr);
    // The press comes last in the queue because it closes the box, and the text has to be read
    // while the control still exists.
    QvAnswerPress(IDOK);
}

// Each test works on a fresh worksheet and in a folder of its own. A round trip is Export, Reset,
// Import: without the Reset, cells left from before the export could pass for imported ones. Cell
// helpers take the column first and then the row, both from 0.
class OdsFile : public WorksheetTest {
protected:
    // The base fixture comes first, then the two libraries, then the services that draw on them. A
    // failed ASSERT in here makes gtest skip the test's body, while TearDown still runs.
    void SetUp() override
    {
        WorksheetTest::SetUp();
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        // The address of the member is handed over, not the handle itself, so TearDown withdraws
        // it before the bundle is freed.
        SetUiStringLibrarySource(&english_);
        ASSERT_TRUE(io_test::LoadSharedLibrary());
        ImportExportServices services{};
        services.SetImportedFromFile = [](WideView) {};
        services.GetCellColours = [](COLORREF colours[5]) {
            // The parameter is written as an array but is a pointer to the caller's five entries,
            // so the scheme is copied entry by entry and has to fill all five.
            const COLORREF scheme[5] = {RGB(0, 0, 255), RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 128, 0), RGB(128, 0, 128)};
            for (int i = 0; i < 5; ++i) colours[i] = scheme[i];
        };
        // The template comes out of the shared library loaded above, so an export needs that
        // library to stay loaded for as long as this service is set.
        services.GetOdsTemplate = io_test::OdsTemplateOfSharedLibrary;
        SetImportExportServices(services);
        QvClearDialogAnswers();
        ShownMessage().clear();
        // The test's name is part of the folder, so tests can use the same file names without
        // meeting each other's files.
        folder_ = qvtest::ConfigFolder() + "/ods_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // This file stays in the folder for the whole test; the check for leftover temporary files
        // filters its name out.
        qvtest::WriteFile(folder_ + "/.keep", "");
    }
    void TearDown() override
    {
        // A count of 0 disarms a fault. Doing this first covers a test that ended early on an
        // ASSERT with a fault still armed, which would otherwise strike file calls of a later
        // test.
        QvFailFileCall(QV_FAULT_MOVEFILEEX, 0);
        QvFailFileCall(QV_FAULT_WRITEFILE, 0);
        // Every queued answer must have been used by now: one left over means that an expected
        // dialog never came up. The queue is cleared afterwards all the same, so a failure here
        // does not spill into the next test.
        EXPECT_EQ(QvPendingDialogAnswers(), 0u);
        QvClearDialogAnswers();
        // The callbacks and the string source are withdrawn before the libraries behind them are
        // freed, so nothing is left pointing into an unloaded module.
        SetImportExportServices(ImportExportServices{});
        SetUiStringLibrarySource(nullptr);
        FreeLibrary(english_);
        io_test::FreeSharedLibrary();
        WorksheetTest::TearDown();
    }
    std::string Path(const std::string& name) const { return folder_ + "/" + name; }
    // Run by hand with QV_OFFICE_PEER_COPY=folder to hand the file to
    // LibreOffice; data/office/ holds the csv it made of it.
    void CopyForPeer(const std::string& name, const std::string& as) const
    {
        // Without the variable in the environment getenv gives null and nothing is copied, so
        // ordinary runs write only to the test's own folder.
        if (const char* peer = std::getenv("QV_OFFICE_PEER_COPY"))
            qvtest::WriteFile(std::string(peer) + "/" + as, qvtest::ReadFile(Path(name)));
    }
    bool Export(const std::string& path)
    {
        // The view does not own its characters. The converted path therefore needs a named string
        // that lives until the export returns.
        const std::u16string wide = qvtest::Wide(path);
        return ExportOdsFile(WideView(std::u16string_view(wide)));
    }
    bool Import(const std::string& path)
    {
        const std::u16string wide = qvtest::Wide(path);
        return ImportOdsFile(WideView(std::u16string_view(wide)));
    }
    // A package holding the tables as its content.
    std::string Package(const std::string& name, const std::string& tables)
    {
        // WriteFile returns the path it wrote, which becomes the script's second argument. The
        // bare XML stays beside the package as name.xml, so a test can also scan the content
        // without unpacking it.
        const std::string content = qvtest::WriteFile(Path(name + ".xml"), kContentHead + tables + kContentTail);
        RunProgram({"/usr/bin/python3", "-c", kMakePackage, Path(name), content});
        return Path(name);
    }
    // Throws the whole store away and builds a new one, so what a test reads after the next import
    // can only have come from the file.
    void Reset()
    {
        FreeWorksheetStore();
        InitWorksheetStoreModule();
        ASSERT_TRUE(InitWorksheetStore());
    }
    // Only text that ends in a newline counts as a line: "a\nb\n" gives a and b, while "a\nb"
    // gives a alone. Python's print ends each of its lines with one, so nothing of the scripts'
    // output is lost.
    static std::vector<std::string> Lines(const std::string& out)
    {
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(out.substr(start, end - start));
        return lines;
    }
    // One number and one text, in the two places ExpectDocumentKept looks at. Change the two
    // methods together.
    void FillDocument()
    {
        Number(0, 1, 42.0);
        Text(1, 0, u"keep");
    }
    void ExpectDocumentKept(const char* what)
    {
        SCOPED_TRACE(what);
        EXPECT_DOUBLE_EQ(Value(0, 1), 42.0);
        EXPECT_EQ(Entered(1, 0), u"keep");
    }

    HMODULE english_ = nullptr;
    std::string folder_;
};

// Python's and libxml2's readers judge the package here instead of our own import, so a mistake
// shared by our writer and reader would still show.
TEST_F(OdsFile, OdfpyZipfileAndXmllintReadOurPackage)
{
    Text(0, 0, u"Value");
    Text(1, 0, u"Name");
    Text(2, 0, u"Day");
    Text(3, 0, u"Time");
    Text(4, 0, u"Stamp");
    // The column's type decides how a number is written: the same kind of double becomes a date in
    // column 2, a time in column 3, a date with a time in column 4 and a plain float in column 0.
    SetColumnType(2, kColumnDate);
    SetColumnType(3, kColumnTime);
    SetColumnType(4, kColumnDateTime);
    Number(0, 1, 2.5);
    // The sum is not the double nearest to 0.3. It takes 17 digits, 0.30000000000000004, to name
    // it exactly, and the expected value and text below both carry them.
    Number(0, 2, 0.1 + 0.2);
    Text(1, 1, u"R&D <1>");
    // Runs of spaces, tabs and line breaks each need markup of their own in this format. The
    // reading script turns the tab into a backslash and a t, and joins paragraphs with a bar, so
    // this text is expected as "a  b\tc|line two" on a single line.
    Text(1, 2, u"a  b\tc\nline two");
    // The first day of 1900 and the two days around the end of its February, which had no 29th: a
    // day counted too many or too few there would show in one of the expected dates.
    Number(2, 1, kSerial1Jan1900);
    Number(2, 2, kSerial28Feb1900);
    Number(2, 3, kSerial1Mar1900);
    Number(2, 4, kSerial31Dec2099);
    // Times are fractions of a day: 0.5 is 12:00, and 0.5 / 24 adds half an hour, which makes
    // 12:30.
    Number(3, 1, 0.5);
    Number(3, 2, 0.5 + 0.5 / 24);
    // 4 March 2021 (day serial 80,417) at 12:30, and the same day at its
    // start.
    Number(4, 1, 80417 + 0.5 + 0.5 / 24);
    Number(4, 2, 80417);
    // Rows 3 and 4 have nothing in this column and only a date in column 2. The value in row 5
    // shows that the rows in between are still counted.
    Number(0, 5, 9);
    ASSERT_TRUE(Export(Path("book.ods")));
    CopyForPeer("book.ods", "our_book_en.ods");
    // The second export runs with a decimal comma. The separators are set back right after it, so
    // the checks below run with the decimal point again.
    UseLocale(u',', u'.', u';');
    ASSERT_TRUE(Export(Path("book_de.ods")));
    CopyForPeer("book_de.ods", "our_book_de.ods");
    UseLocale(u'.', u',', u',');
    const std::vector<std::string> cells = Lines(RunProgram({"/usr/bin/python3", "-c", kReadCells, Path("book.ods")}));
    // The table's name, then one line a cell: row, column, type, value, text and style. The row
    // comes first here, the other way round from Number and Text above. String cells have no value
    // attribute, which leaves two spaces before their text.
    const std::vector<std::string> expected = {
        "Sheet1",
        "0 0 string  Value ce1",
        "0 1 string  Name ce1",
        "0 2 string  Day ce1",
        "0 3 string  Time ce1",
        "0 4 string  Stamp ce1",
        "1 0 float 2.5 2.5 cenumber",
        "1 1 string  R&D <1> cetext",
        "1 2 date 1900-01-01 01.01.1900 cedatetime-date",
        "1 3 time PT12H00M00S 12:00 cedatetime-time",
        "1 4 date 2021-03-04T12:30:00 03.04.2021 12:30 cedatetime-stamp",
        "2 0 float 0.30000000000000004 0.30000000000000004 cenumber",
        "2 1 string  a  b\\tc|line two cetext",
        "2 2 date 1900-02-28 02.28.1900 cedatetime-date",
        "2 3 time PT12H30M00S 12:30 cedatetime-time",
        "2 4 date 2021-03-04 03.04.2021 00:00 cedatetime-stamp",
        "3 2 date 1900-03-01 03.01.1900 cedatetime-date",
        "4 2 date 2099-12-31 12.31.2099 cedatetime-date",
        "5 0 float 9 9 cenumber",
    };
    EXPECT_EQ(cells, expected);
    // LibreOffice's csv of this very package is committed
    // (our_book_en_libreoffice.csv, from our_book_en.ods): the package we
    // write now holds the same content.
    EXPECT_EQ(RunProgram({"/usr/bin/python3", "-c", io_test::kSameMembers, Path("book.ods"),
                          std::string(QV_TEST_DATA_DIR) + "/office/our_book_en.ods"}),
              "same\n");
    // An OpenDocument package has to begin with an uncompressed mimetype member, so that its kind
    // can be told from the first bytes. The script prints the first member with its method, 0 for
    // stored, and then all names sorted, so the order of the other members is not checked.
    const std::string layout = RunProgram(
        {"/usr/bin/python3", "-c",
         "import sys, zipfile\n"
         "z = zipfile.ZipFile(sys.argv[1])\n"
         "first = z.infolist()[0]\n"
         "print(first.filename, first.compress_type, z.read('mimetype').decode())\n"
         "print(sorted(i.filename for i in z.infolist()))\n",
         Path("book.ods")});
    EXPECT_EQ(layout, "mimetype 0 application/vnd.oasis.opendocument.spreadsheet\n"
                      "['META-INF/manifest.xml', 'content.xml', 'meta.xml', 'mimetype', 'styles.xml']\n");
    // It starts at -1 so that only a program that really ran and succeeded gives 0. The steps are
    // chained with &&, so a failed extraction counts as much as a malformed part.
    int status = -1;
    RunProgram({"/bin/sh", "-c",
                "cd \"$1\" && rm -rf parts && mkdir parts && cd parts && python3 -m zipfile -e ../book.ods . && "
                "xmllint --noout content.xml styles.xml meta.xml META-INF/manifest.xml",
                "sh", folder_},
               &status);
    EXPECT_EQ(status, 0) << "every part is well formed";
}

// The dates, times and date-and-times of our package come back as the
// data window showed them.
TEST_F(OdsFile, OurDatesReadBackAsTheDataWindowShowedThem)
{
    WriteDateColumns();
    Number(1, 1, 0.5);
    Number(1, 2, 0.75);
    Number(2, 1, kSerial4Mar2021 + 0.5 + 0.5 / 24);
    // Pairs of column and row. Their shown texts are taken before the Reset, since they are gone
    // with the old store, and are compared in the same order through k.
    const std::pair<int32_t, int32_t> cells[] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {1, 1}, {1, 2}, {2, 1}};
    std::vector<std::u16string> before;
    for (const auto& [column, row] : cells) before.push_back(ShownText(column, row));
    ASSERT_TRUE(Export(Path("dates_back.ods")));
    Reset();
    ASSERT_TRUE(Import(Path("dates_back.ods")));
    size_t k = 0;
    // The import keeps a date or time as the text in the file, so what was shown before the export
    // is compared with what now counts as entered.
    for (const auto& [column, row] : cells) EXPECT_EQ(Entered(column, row), before[k++]) << column << " " << row;
}

// LibreOffice's package of the 1904 date system: the days, times and
// numbers of its csv.
TEST_F(OdsFile, ALibreOfficePackageOfThe1904SystemGivesTheCellsOfItsCsv)
{
    ASSERT_TRUE(Import(std::string(QV_TEST_DATA_DIR) + "/office/libreoffice_1904.ods"));
    const struct {
        int column, row;
        std::u16string text;
    } cells[] = {{0, 0, u"Day"},        {1, 0, u"Time"},  {2, 0, u"Number"}, {0, 1, u"1904-01-01"},
                 {1, 1, u"06:15"},      {2, 1, u"1.5"},   {0, 2, u"2021-03-04"}, {1, 2, u"23:59"},
                 {2, 2, u"-2"},         {0, 3, u"1999-12-31"}};
    for (const auto& c : cells) EXPECT_EQ(Entered(c.column, c.row), c.text) << c.column << " " << c.row;
    // The loop above compares texts only; this checks the number behind one of them.
    EXPECT_DOUBLE_EQ(Value(2, 1), 1.5);
}

TEST_F(OdsFile, TheContentIsTheSameBytesInEveryLocaleAndReadsBackBitForBit)
{
    // Values that expose a lossy or local way of writing: 0.1 + 0.2 and 1.0 / 3.0 need many
    // digits, -1e-300 needs a sign and an exponent, and 123456.789 is large enough to attract a
    // thousands separator.
    const double numbers[] = {2.5, 0.1 + 0.2, -1e-300, 1.0 / 3.0, 123456.789};
    Text(0, 0, u"x");
    for (int i = 0; i < 5; ++i) Number(0, i + 1, numbers[i]);
    UseLocale(u'.', u',', u',');
    const std::string english = MakeOdsContent();
    UseLocale(u',', u'.', u';');
    const std::string german = MakeOdsContent();
    EXPECT_EQ(english, german);
    EXPECT_NE(english.find("office:value=\"0.30000000000000004\""), std::string::npos);
    EXPECT_NE(english.find("style:column-width=\"1.923cm\""), std::string::npos);
    // The decimal comma is still in force for both the export and the import, so the reader too
    // must take the point in office:value as the decimal sign whatever the locale says.
    ASSERT_TRUE(Export(Path("de.ods")));
    Reset();
    ASSERT_TRUE(Import(Path("de.ods")));
    for (int i = 0; i < 5; ++i) {
        const double got = Value(0, i + 1);
        // The bytes are compared because EXPECT_DOUBLE_EQ would let neighbouring doubles pass, and
        // == would not tell 0 from -0.
        EXPECT_EQ(std::memcmp(&got, &numbers[i], sizeof got), 0) << i;
    }
    UseLocale(u'.', u',', u',');
}

TEST_F(OdsFile, TextsKeepSpacesTabsAndLineBreaksAndDropControlCharacters)
{
    // The 263 ampersands become 1,315 characters once each is written as an entity of five. The
    // last text holds a character that XML 1.0 forbids even as a reference, so the writer has to
    // leave it out.
    const std::u16string texts[] = {u"a  b", u"tab\there", u"two\nlines", u"  lead and trail  ",
                                    std::u16string(263, u'&'), u"x\u0001y"};
    Text(0, 0, u"t");
    SetColumnType(0, kColumnText);
    for (int i = 0; i < 6; ++i) Text(0, i + 1, texts[i]);
    ASSERT_TRUE(Export(Path("texts.ods")));
    int status = -1;
    RunProgram({"/bin/sh", "-c", "cd \"$1\" && python3 -m zipfile -e texts.ods parts && xmllint --noout parts/content.xml",
                "sh", folder_},
               &status);
    // Had the control character reached the file, xmllint would reject the content.
    EXPECT_EQ(status, 0);
    Reset();
    ASSERT_TRUE(Import(Path("texts.ods")));
    // Only the first five texts come back unchanged. The sixth is checked on its own, without its
    // control character.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Entered(0, i + 1), texts[i]) << i;
    EXPECT_EQ(Entered(0, 6), u"xy");
}

// The table's layout: a column element per used column and one repeating
// the rest to 16,384, two empty rows as one repeated row element, empty
// cells as one repeated cell, and "&" escaped.
TEST_F(OdsFile, TheTablesColumnsRowsAndEscapes)
{
    // Columns 0 to 2 are in use and rows 1 and 2 are empty. That gives three single column
    // elements and one repeated 16,384 - 3 = 16,381 times, a row element repeated twice, and in
    // the last row two empty cells after the text.
    Text(0, 0, u"a");
    Text(2, 0, u"c");
    Text(0, 3, u"R&D");
    const std::string content = MakeOdsContent();
    const std::string single = "<table:table-column table:style-name=\"co1\" table:default-cell-style-name=\"ce1\"/>";
    EXPECT_NE(content.find(single + single + single +
                           "<table:table-column table:style-name=\"co1\" table:number-columns-repeated=\"16381\" "
                           "table:default-cell-style-name=\"ce1\"/>"),
              std::string::npos);
    EXPECT_NE(content.find("<table:table-row table:style-name=\"ro1\" table:number-rows-repeated=\"2\">"
                           "</table:table-row>"),
              std::string::npos);
    EXPECT_NE(content.find("<text:p>R&amp;D</text:p></table:table-cell><table:table-cell table:style-name=\"ce1\" "
                           "table:number-columns-repeated=\"2\"/></table:table-row>"),
              std::string::npos);
    EXPECT_EQ(content.find('\n'), std::string::npos);
    EXPECT_EQ(content.find('\r'), content.find("?>") + 2) << "one carriage return after the declaration";
}

// Hand-cut tables for the ways a row can spell its cells, each with the
// cells they must give (column, row, entered text).
TEST_F(OdsFile, CellsLandInTheirColumnsWhateverTheirMarkup)
{
    struct Case {
        const char* what;
        std::string rows;
        // Column, row and text. An empty text is a check as well: it shows that a repetition
        // stopped where it should, or that a cell without content stayed empty.
        std::vector<std::tuple<int, int, std::u16string>> cells;
    };
    // Row 0 holds the headings, which the worksheet makes into names: the
    // texts under test stand below it.
    const std::string head = "<table:table-row><table:table-cell><text:p>h</text:p></table:table-cell></table:table-row>";
    // The positions follow from the repetitions. Three float rows after the heading fill rows 1 to
    // 3, so row 4 must be empty. With 1,048,570 empty rows after row 0, "end" lands in row
    // 1,048,571. With 16,383 empty cells in columns 0 to 16,382, "last" lands in column 16,383,
    // the sheet's last. In the first row a float gives its paragraph, D1 and not 1.5, because
    // headings are names.
    const std::vector<Case> cases = {
        {"three repeated rows of a float",
         head + "<table:table-row table:number-rows-repeated=\"3\"><table:table-cell office:value-type=\"float\" "
                "office:value=\"2\"><text:p>2</text:p></table:table-cell></table:table-row>",
         {{0, 1, u"2"}, {0, 2, u"2"}, {0, 3, u"2"}, {0, 4, u""}}},
        {"four repeated empty cells",
         head + "<table:table-row><table:table-cell table:number-columns-repeated=\"4\"/><table:table-cell>"
         "<text:p>e</text:p></table:table-cell></table:table-row>",
         {{4, 1, u"e"}, {0, 1, u""}}},
        {"a float in the first row is its text",
         "<table:table-row><table:table-cell office:value-type=\"float\" office:value=\"1.5\"><text:p>D1</text:p>"
         "</table:table-cell></table:table-row>",
         {{0, 0, u"D1"}}},
        {"a date cell is its text",
         head + "<table:table-row><table:table-cell office:value-type=\"date\" office:date-value=\"2021-03-04\">"
                "<text:p>03/04/2021</text:p></table:table-cell></table:table-row>",
         {{0, 1, u"03/04/2021"}}},
        {"two paragraphs are one cell",
         head + "<table:table-row><table:table-cell><text:p>one</text:p><text:p>two</text:p></table:table-cell>"
         "<table:table-cell><text:p>next</text:p></table:table-cell></table:table-row>",
         {{0, 1, u"one\ntwo"}, {1, 1, u"next"}}},
        {"a comment is left out",
         head + "<table:table-row><table:table-cell><office:annotation><dc:creator>me</dc:creator><text:p>note</text:p>"
         "</office:annotation><text:p>shown</text:p></table:table-cell><table:table-cell><text:p>b</text:p>"
         "</table:table-cell></table:table-row>",
         {{0, 1, u"shown"}, {1, 1, u"b"}}},
        {"merged cells keep their columns",
         head + "<table:table-row><table:table-cell table:number-columns-spanned=\"2\"><text:p>wide</text:p>"
         "</table:table-cell><table:covered-table-cell/><table:table-cell><text:p>c</text:p></table:table-cell>"
         "</table:table-row>",
         {{0, 1, u"wide"}, {1, 1, u""}, {2, 1, u"c"}}},
        {"a number cell without a paragraph still advances",
         head + "<table:table-row><table:table-cell office:value-type=\"float\" office:value=\"3\"/>"
                "<table:table-cell office:value-type=\"float\" office:value=\"4\"></table:table-cell>"
                "<table:table-cell><text:p>t</text:p></table:table-cell></table:table-row>",
         {{1, 1, u"4"}, {2, 1, u"t"}}},
        {"spaces, tabs, line breaks, spans and links",
         head + "<table:table-row><table:table-cell><text:p>a<text:s text:c=\"2\"/>b<text:tab/>c<text:line-break/>"
         "<text:span>d</text:span> <text:a>e</text:a></text:p></table:table-cell></table:table-row>",
         {{0, 1, u"a  b\tc\nd e"}}},
        {"entities", head + "<table:table-row><table:table-cell><text:p>&amp;lt; &amp; &quot;&#233;&#x3a3;</text:p>"
                     "</table:table-cell></table:table-row>",
         {{0, 1, u"&lt; & \"\u00e9\u03a3"}}},
        {"repeated empty rows",
         head + "<table:table-row table:number-rows-repeated=\"1048570\"><table:table-cell "
                "table:number-columns-repeated=\"16384\"/></table:table-row><table:table-row><table:table-cell>"
                "<text:p>end</text:p></table:table-cell></table:table-row>",
         {{0, 1048571, u"end"}}},
        {"16,384 columns", "<table:table-row><table:table-cell table:number-columns-repeated=\"16383\"/>"
                           "<table:table-cell><text:p>last</text:p></table:table-cell></table:table-row>",
         {{16383, 0, u"last"}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty store, as a cell left by the case before could satisfy
        // the expected texts.
        Reset();
        const std::string path = Package("case" + std::to_string(n++) + ".ods", Table("S", c.rows));
        ASSERT_TRUE(Import(path));
        for (const auto& [column, row, text] : c.cells) EXPECT_EQ(Entered(column, row), text) << column << " " << row;
    }
}

// Covers both ways to the names: the scan run directly on the XML, and the import that goes
// through the dialog.
TEST_F(OdsFile, TwoTablesAskAndTheSecondIsReadWithItsNameResolved)
{
    const std::string path =
        Package("two.ods", Table("First", "<table:table-row><table:table-cell><text:p>1</text:p></table:table-cell>"
                                          "</table:table-row>") +
                               Table("R&amp;D &quot;1&quot;", "<table:table-row><table:table-cell><text:p>2</text:p>"
                                                              "</table:table-cell></table:table-row>"));
    std::vector<OdsTableEntry> tables;
    const std::string content = qvtest::ReadFile(Path("two.ods.xml"));
    ScanOdsTables(content.data(), content.size(), tables);
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[1].Name, "R&D \"1\"");
    // Two tables raise the choice, whereas the tests with a single table queue no answer for it.
    // The list counts from 0, so item 1 is the second table, and the cell must read 2 and not 1.
    QvAnswerDialog(kSelectWorksheetDialog);
    QvAnswerChooseItem(kSheetList, 1);
    QvAnswerPress(IDOK);
    ASSERT_TRUE(Import(path));
    EXPECT_EQ(Entered(0, 0), u"2");
}

TEST_F(OdsFile, TheChoiceOffersTheFirst256Tables)
{
    std::string tables;
    // 300 tables, T0 to T299, which is 44 more than the list may offer. They need no rows because
    // the choice is cancelled.
    for (int i = 0; i < 300; ++i) tables += Table("T" + std::to_string(i), "");
    const std::string path = Package("many.ods", tables);
    // Static because the callback captures nothing and could not reach an ordinary local.
    static LRESULT offered = 0;
    QvAnswerDialog(kSelectWorksheetDialog);
    QvAnswerCall([](HWND dialog, void*) { offered = SendMessageW(GetDlgItem(dialog, kSheetList), LB_GETCOUNT, 0, 0); },
                 nullptr);
    // Cancelling makes the import return false, and the count read just before is checked once the
    // dialog is gone.
    QvAnswerPress(IDCANCEL);
    EXPECT_FALSE(Import(path));
    EXPECT_EQ(offered, 256);
}

TEST_F(OdsFile, AReadOnlyFileImports)
{
    const std::string path = Package("readonly.ods", Table("S", "<table:table-row><table:table-cell><text:p>r</text:p>"
                                                                "</table:table-cell></table:table-row>"));
    // For an ordinary user these permissions make any open for writing fail, so the import has to
    // ask for reading only.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    ASSERT_TRUE(Import(path));
    EXPECT_EQ(Entered(0, 0), u"r");
}

// The same two cells are checked after each failure, so the trace text passed along is what tells
// which import disturbed them.
TEST_F(OdsFile, EveryFailingImportLeavesTheDocumentAsItWas)
{
    FillDocument();
    AnswerMessageBox();
    EXPECT_FALSE(Import(Path("missing.ods")));
    ExpectDocumentKept("a missing file");
    qvtest::WriteFile(Path("plain.ods"), "not a package");
    AnswerMessageBox();
    EXPECT_FALSE(Import(Path("plain.ods")));
    ExpectDocumentKept("not a package");
    // The cell is never closed, so the row's end tag arrives where the cell's is due. The XML
    // reader's complaint about that, with "but expected" in it, has to reach the message along
    // with the file's name.
    const std::string malformed =
        Package("malformed.ods", "<table:table table:name=\"S\"><table:table-row><table:table-cell><text:p>x</text:p>"
                                 "</table:table-row></table:table>");
    AnswerMessageBox();
    EXPECT_FALSE(Import(malformed));
    EXPECT_NE(ShownMessage().find(u"malformed.ods"), std::u16string::npos);
    EXPECT_NE(ShownMessage().find(u"but expected"), std::u16string::npos) << "the reader's own text";
    ExpectDocumentKept("malformed content");
    // Cancelling is the user's own decision and not an error, so no message box is queued for it.
    const std::string two = Package("choice.ods", Table("A", "") + Table("B", ""));
    QvAnswerDialog(kSelectWorksheetDialog);
    QvAnswerPress(IDCANCEL);
    EXPECT_FALSE(Import(two));
    ExpectDocumentKept("a cancelled choice");
    // More repeated content than the stage may hold is refused whole.
    const std::string huge = Package(
        "huge.ods", Table("S", "<table:table-row table:number-rows-repeated=\"1048576\"><table:table-cell "
                               "table:number-columns-repeated=\"200\"><text:p>x</text:p></table:table-cell>"
                               "</table:table-row>"));
    AnswerMessageBox();
    // 1,048,576 rows of 200 cells each come to 209,715,200 cells, all from a single row element.
    // Both repetitions lie within the sheet, so it is their product that must be refused.
    EXPECT_FALSE(Import(huge));
    ExpectDocumentKept("too many cells");
    // A content.xml past the bound on its inflated size is refused with the
    // out-of-memory message, before it is written out.
    SetLargestOdsContentForTests(1000);
    // The 2,000 spaces alone exceed the bound of 1,000 although they deflate to very little, so a
    // check of the compressed size would miss them.
    const std::string large = Package("large.ods", Table("S", std::string(2000, ' ')));
    AnswerMessageBox();
    EXPECT_FALSE(Import(large));
    // Set back at once, so that the low bound does not reach later imports.
    SetLargestOdsContentForTests(0);
    EXPECT_NE(ShownMessage().find(u"memory"), std::u16string::npos) << std::string(ShownMessage().begin(), ShownMessage().end());
    ExpectDocumentKept("content too large");
}

TEST_F(OdsFile, RepetitionsPastTheSheetAreClampedAndNotedOnce)
{
    // 16,380 empty cells fill columns 0 to 16,379, which leaves four for the text. Its count of
    // 2,147,483,648 is one more than a signed 32-bit integer holds, so it must neither turn
    // negative nor stop the import: the text ends up in columns 16,380 to 16,383.
    const std::string path = Package(
        "wide.ods", Table("S", "<table:table-row><table:table-cell table:number-columns-repeated=\"16380\"/>"
                               "<table:table-cell table:number-columns-repeated=\"2147483648\"><text:p>x</text:p>"
                               "</table:table-cell></table:table-row>"));
    // One answer for the whole import: the cells cut off are reported in a single message, not one
    // by one.
    AnswerMessageBox(); // cells outside the sheet
    ASSERT_TRUE(Import(path));
    EXPECT_EQ(Entered(16380, 0), u"x");
    EXPECT_EQ(Entered(16383, 0), u"x");
}

// A package of a few hundred bytes whose rows repeat one cell over every
// column of the sheet: the sheet costs the slots of the rows it holds,
// some kilobytes a column, not a page of 65,536 slots for each.
TEST_F(OdsFile, ACellRepeatedOverEveryColumnCostsWhatItHolds)
{
    // As ClearWorksheet empties it in the program, whose hooks these tests
    // stand in for: the new headings go into an empty list.
    ClearVariablesOrFilters(kVariablesList);
    // One row of headings and three of numbers, each over all 16,384 columns, so the last used row
    // is 3 and the last used column 16,383.
    const std::string path = Package(
        "across.ods", Table("S", "<table:table-row><table:table-cell table:number-columns-repeated=\"16384\">"
                                 "<text:p>name</text:p></table:table-cell></table:table-row>"
                                 "<table:table-row table:number-rows-repeated=\"3\"><table:table-cell "
                                 "office:value-type=\"float\" office:value=\"2.5\" "
                                 "table:number-columns-repeated=\"16384\"><text:p>2.5</text:p>"
                                 "</table:table-cell></table:table-row>"));
    EXPECT_LT(qvtest::ReadFile(path).size(), 2000u) << "a small package";
    ASSERT_TRUE(Import(path));
    EXPECT_EQ(LastUsedColumn, 16383);
    EXPECT_EQ(LastUsedRow, 3);
    EXPECT_EQ(Entered(16383, 0), u"name");
    EXPECT_DOUBLE_EQ(Value(16383, 3), 2.5);
    // The bound comes to 13,107,200 bytes for the sheet. A page of 65,536 slots for every column
    // would be 1,073,741,824 slots, far past it whatever the size of a slot.
    EXPECT_LT(WorksheetSlotBytes(), uint64_t{16384} * 800) << "under 800 bytes of slots a column";
    // The import made a name for each of the 16,384 headings; they are removed again so that later
    // tests do not find them.
    ClearVariablesOrFilters(kVariablesList);
}

// An export must replace an existing file either completely or not at all. The test fails the move
// and then each write in turn, and compares the old file byte by byte after every attempt.
TEST_F(OdsFile, AFailedPackageLeavesTheOldFileAndAGoodOneAnswersOne)
{
    // The module is set up before ExportFileByType is asked for type 13, the route the good export
    // below takes.
    InitOdsFileModule();
    Text(0, 0, u"old");
    const std::u16string path = qvtest::Wide(Path("keep.ods"));
    EXPECT_EQ(ExportFileByType(13, WideView(std::u16string_view(path)), false, WideView()), 1);
    const std::string before = qvtest::ReadFile(Path("keep.ods"));
    // The document now differs from the file, so a replacement that went through by mistake would
    // change the bytes compared below.
    Text(0, 0, u"new");
    QvFailFileCall(QV_FAULT_MOVEFILEEX, 1);
    AnswerMessageBox();
    EXPECT_FALSE(Export(Path("keep.ods")));
    QvFailFileCall(QV_FAULT_MOVEFILEEX, 0);
    EXPECT_EQ(qvtest::ReadFile(Path("keep.ods")), before);
    // Every write of the package failed in turn: the template's, the new
    // member's, the archive's directory.
    int failures = 0;
    // Write n fails in round n, so each round gets one write further than the last. The loop ends
    // when an export needs fewer than n writes; the limit of 50 only keeps it from running on.
    for (UINT n = 1; n < 50; ++n) {
        QvFailFileCall(QV_FAULT_WRITEFILE, n);
        AnswerMessageBox();
        const bool exported = Export(Path("keep.ods"));
        // Disarming returns what was left of the count: 0 means that the fault struck, anything
        // else that the export finished before reaching write n.
        const bool struck = QvFailFileCall(QV_FAULT_WRITEFILE, 0) == 0;
        // No box came up in this round, so its queued answer is dropped here, or TearDown would
        // count it as pending. The file now holds the new content and is no longer compared with
        // the old.
        if (!struck) {
            // Fewer writes than n: the export ran whole.
            QvClearDialogAnswers();
            EXPECT_TRUE(exported);
            break;
        }
        ++failures;
        EXPECT_FALSE(exported) << "write " << n;
        EXPECT_EQ(qvtest::ReadFile(Path("keep.ods")), before) << "write " << n;
    }
    EXPECT_GE(failures, 3);
    RunProgram({"/bin/sh", "-c", "ls -A \"$1\" | grep -v '^keep.ods$' | grep -v '^.keep$' || true", "sh", folder_});
    // Counts the names in the folder other than the package and .keep. After all the failed rounds
    // the answer has to be 0.
    EXPECT_EQ(RunProgram({"/bin/sh", "-c", "ls -A \"$1\" | grep -c -v -e '^keep.ods$' -e '^.keep$'", "sh", folder_}),
              "0\n")
        << "no temporary file left";
}

// LibreOffice's own package: every cell lands where LibreOffice's csv of
// the same file puts it (libreoffice_book_ods_data.csv). Dates and times
// are their texts as the file shows them; the csv writes times in its own
// format (12:30:00 PM for the 12:30 shown).
TEST_F(OdsFile, ALibreOfficePackageGivesTheCellsOfItsCsv)
{
    const std::string fixture = std::string(QV_TEST_DATA_DIR) + "/office/libreoffice_book.ods";
    // The empty texts matter as much as the others: "after merge" in column 2 with nothing in
    // column 1 shows that a covered cell still takes up its column.
    const struct {
        int column, row;
        std::u16string text;
    } cells[] = {
        {0, 0, u"Name"}, {1, 0, u"Value"}, {2, 0, u"Day"}, {3, 0, u"Time"}, {4, 0, u"Flag"},
        {0, 1, u"rich bold text"}, {1, 1, u"2.5"}, {2, 1, u"2021-03-04"}, {3, 1, u"12:30"}, {4, 1, u"TRUE"},
        {0, 2, u"commented"}, {1, 2, u"-0.125"}, {2, 2, u"1900-01-01"}, {3, 2, u"18:00"}, {4, 2, u"FALSE"},
        {0, 3, u"merged"}, {1, 3, u""}, {2, 3, u"after merge"}, {3, 3, u""},
        {0, 4, u"line one\nline two"}, {1, 4, u"a  b"}, {2, 4, u"7"}, {3, 4, u"7"}, {4, 4, u"7"},
        {0, 5, u"1"}, {1, 5, u""}, {0, 6, u"1"}, {0, 7, u""},
    };
    // This package has more than one sheet, so each import of it needs an answer to the choice,
    // here the first sheet.
    QvAnswerDialog(kSelectWorksheetDialog);
    QvAnswerChooseItem(kSheetList, 0);
    QvAnswerPress(IDOK);
    ASSERT_TRUE(Import(fixture));
    for (const auto& c : cells) EXPECT_EQ(Entered(c.column, c.row), c.text) << c.column << " " << c.row;
    EXPECT_DOUBLE_EQ(Value(1, 2), -0.125);
    // The second sheet, whose name needs its references resolved.
    std::vector<OdsTableEntry> tables;
    Reset();
    QvAnswerDialog(kSelectWorksheetDialog);
    QvAnswerCall(
        [](HWND dialog, void*) {
            WCHAR name[64] = {};
            // LB_GETTEXT has no parameter for the buffer's size, so the buffer must be large
            // enough beforehand; the expected name has seven characters.
            SendMessageW(GetDlgItem(dialog, kSheetList), LB_GETTEXT, 1, reinterpret_cast<LPARAM>(name));
            EXPECT_EQ(std::u16string(name), u"R&D \"1\"");
        },
        nullptr);
    // Queued after the callback, so the name is read from the open dialog before the choice is
    // made and confirmed.
    QvAnswerChooseItem(kSheetList, 1);
    QvAnswerPress(IDOK);
    ASSERT_TRUE(Import(fixture));
    EXPECT_EQ(Entered(0, 0), u"Second");
    EXPECT_DOUBLE_EQ(Value(0, 1), 42);
}

} // namespace
