// Office Open XML workbooks through the Office library: what openpyxl reads
// of our files (values, texts, widths, the bold header, dates), workbooks
// openpyxl wrote read by us, round trips, and every failing road of an
// import or export leaving the document or the old file as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/base/date_time.h"
#include "app/base/ui_strings.h"
#include "app/io/excel_common.h"
#include "app/io/import_stage.h"
#include "app/io/io_services.h"
#include "app/io/xml_excel.h"
#include "app/worksheet/cell_evaluator.h"
#include "app/worksheet/column_properties.h"
#include "app/worksheet/file_dispatch.h"
#include "app/worksheet/worksheet_fixture.h"
#include "app/worksheet/worksheet_store.h"
#include "common/english_bundle.h"
#include "common/test_folder.h"
#include "common/utf8.h"
#include "platform/dialog.h"
#include "platform/dialog_testing.h"
#include "platform/peer_process.h"
#include "platform/testing.h"
#include "tests/app/io/date_sheet.h"

namespace {

using qvtest::RunProgram;
using worksheet_test::WorksheetTest;

// The tests queue answers for this dialog before an import that must ask which sheet to read.
// Imports expected to go through unasked queue none.
constexpr UINT kSelectWorksheetDialog = 3054;
constexpr int kSheetList = 7046;

// Every cell openpyxl reads, as "row column kind value" (kind: the Python
// type name; floats as repr), then the widths it finds and whether row 1
// is bold.
constexpr char kReadCells[] = R"(
import sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
sheet = book.worksheets[0]
print(book.sheetnames)
for row in sheet.iter_rows():
    for cell in row:
        if cell.value is None:
            continue
        v = cell.value
        text = repr(v) if not isinstance(v, str) else v.encode('unicode_escape').decode()
        print(cell.row - 1, cell.column - 1, type(v).__name__, text)
for key in sorted(sheet.column_dimensions.keys()):
    d = sheet.column_dimensions[key]
    if d.width:
        print('width', key, d.width)
print('bold', all(c.font.b for c in sheet[1] if c.value is not None))
)";

// A workbook written by openpyxl: two sheets, the second with a number, a
// text, dates of 1 January 1900 (serial 1) and 1 March 1900 (61), a time of
// 18:00 (0.75), a date with a time, and a boolean.
constexpr char kWriteBook[] = R"(
import sys, datetime, openpyxl
book = openpyxl.Workbook()
first = book.active
first.title = 'First'
first['A1'] = 'one'
second = book.create_sheet('R&D "1"')
second['A1'] = 'Name'
second['B1'] = 'When'
second['A2'] = 2.5
second['B2'] = datetime.datetime(1900, 1, 1)
second['B3'] = datetime.datetime(1900, 3, 1)
second['C2'] = datetime.time(18, 0)
second['C3'] = datetime.datetime(2021, 3, 4, 12, 30)
second['A3'] = 'a<b & c'
second['D2'] = True
book.save(sys.argv[1])
)";

// Kept in static storage because the callback that fills it captures nothing. The text stays until
// the next answered box overwrites it or SetUp clears it, so a check reads the most recent
// message.
std::u16string& ShownMessage()
{
    static std::u16string text;
    return text;
}
// Must be called before the import or export that is to fail, because the box opens inside that
// call. The three steps are queued in the order they have to run: the text is read while the box
// is still open, and only then is OK pressed. TearDown reports an answer that was not used, so
// queuing one also asserts that a box appears.
void AnswerMessageBox()
{
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerCall(
        [](HWND box, void*) {
            WCHAR text[1024] = {};
            // 0xFFFF is the control whose text is taken as the message. At most 1023 characters
            // fit beside the terminating null.
            GetWindowTextW(GetDlgItem(box, 0xFFFF), text, 1024);
            ShownMessage() = text;
        },
        nullptr);
    QvAnswerPress(IDOK);
}

// Builds the expected text with the program's own formatter, so the checks follow its date format.
// The argument is the worksheet's day serial, not the workbook's: 1 January 1900 is 36160 here and
// 1 in a workbook.
std::u16string DateText(double serial)
{
    FixedString<kNameCapacity> text;
    FormatDate(serial, text);
    return std::u16string(text.view());
}

// Gives each test a fresh worksheet, English messages, an empty dialog queue and a folder of its
// own. The cell helpers take column before row, while the lines openpyxl prints give row before
// column: Number(0, 1, 2.5) is listed as "1 0 float 2.5".
class XmlExcel : public WorksheetTest {
protected:
    void SetUp() override
    {
        WorksheetTest::SetUp();
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        // Tests search the messages for English words such as "damaged", so the bundle has to be
        // in place before any message is built.
        SetUiStringLibrarySource(&english_);
        ImportExportServices services{};
        // A handler that does nothing stands in for the program's own; the other services stay
        // value-initialised.
        services.SetImportedFromFile = [](WideView) {};
        SetImportExportServices(services);
        QvClearDialogAnswers();
        ShownMessage().clear();
        // The test's name is part of the folder, so two tests can both use a name like cells.xlsx
        // without meeting each other's files.
        folder_ = qvtest::ConfigFolder() + "/xml_excel_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Putting a file in the folder makes sure it exists before the first export, which writes
        // into it directly.
        qvtest::WriteFile(folder_ + "/.keep", "");
    }
    void TearDown() override
    {
        // Takes back the fault AFailedReplaceAnswersFalseAndKeepsTheOldFile sets, so that it
        // cannot reach a later test.
        QvFailFileCall(QV_FAULT_MOVEFILEEX, 0);
        // Has to come before the queue is cleared. An answer still waiting means that a dialog the
        // test counted on did not open.
        EXPECT_EQ(QvPendingDialogAnswers(), 0u);
        QvClearDialogAnswers();
        SetImportExportServices(ImportExportServices{});
        // The source holds the address of this fixture's english_, so it is withdrawn before the
        // library is freed and the fixture destroyed.
        SetUiStringLibrarySource(nullptr);
        FreeLibrary(english_);
        WorksheetTest::TearDown();
    }
    std::string Path(const std::string& name) const { return folder_ + "/" + name; }
    // Run by hand with QV_OFFICE_PEER_COPY=folder to hand the file to
    // LibreOffice; data/office/ holds the csv it made of it.
    void CopyForPeer(const std::string& name, const std::string& as) const
    {
        if (const char* peer = std::getenv("QV_OFFICE_PEER_COPY"))
            qvtest::WriteFile(std::string(peer) + "/" + as, qvtest::ReadFile(Path(name)));
    }
    static std::u16string W(const std::string& path) { return qvtest::Wide(path); }
    bool Export(const std::string& path)
    {
        // The view is made from a string_view, so the wide path lives in a local until the call
        // has returned.
        const std::u16string wide = W(path);
        return ExportXlsxFile(WideView(std::u16string_view(wide)));
    }
    bool Import(const std::string& path)
    {
        const std::u16string wide = W(path);
        return ImportXlsxFile(WideView(std::u16string_view(wide)));
    }
    // Each line ends at its newline, and text after the last newline is dropped: "a\nb\n" gives
    // "a" and "b" with no empty third entry, which fits the output of Python's print.
    static std::vector<std::string> Lines(const std::string& out)
    {
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(out.substr(start, end - start));
        return lines;
    }
    // Entry 0 is the list of sheet names; then come the cells row by row, the widths and the bold
    // line. A script that fails yields fewer lines, which the callers' comparisons catch.
    static std::vector<std::string> PeerCells(const std::string& path)
    {
        return Lines(RunProgram({"/usr/bin/python3", "-c", kReadCells, path}));
    }
    // Puts in the two cells that ExpectDocumentKept looks for, one number and one text. Change
    // both helpers together.
    void FillDocument()
    {
        Number(0, 1, 42.0);
        Text(1, 0, u"keep");
    }
    void ExpectDocumentKept(const char* what)
    {
        // Adds the case's name to a failure, since one test calls this helper for several files.
        SCOPED_TRACE(what);
        EXPECT_DOUBLE_EQ(Value(0, 1), 42.0);
        EXPECT_EQ(Entered(1, 0), u"keep");
    }

    HMODULE english_ = nullptr;
    std::string folder_;
};

TEST_F(XmlExcel, OpenpyxlReadsOurValuesTextsWidthsAndBoldHeader)
{
    Text(0, 0, u"Value");
    Text(1, 0, u"Name");
    Number(0, 1, 2.5);
    // The sum is 0.30000000000000004 as a double. Written with 15 digits it would come back as
    // 0.3, so this cell shows that the export writes enough digits.
    Number(0, 2, 0.1 + 0.2);
    Number(0, 3, -1e-300);
    Text(1, 1, u"a<b & \"c\"");
    Text(1, 2, u"a  b\tc");
    Text(1, 3, u"Zo\u00eb \u03a3");
    SetColumnWidth(0, 15);
    SetColumnWidth(1, 30);
    ASSERT_TRUE(Export(Path("cells.xlsx")));
    const std::vector<std::string> expected = {
        "['Sheet1']",
        "0 0 str Value",
        "0 1 str Name",
        "1 0 float 2.5",
        "1 1 str a<b & \"c\"",
        "2 0 float 0.30000000000000004",
        "2 1 str a  b\\tc",
        "3 0 float -1e-300",
        "3 1 str Zo\\xeb \\u03a3",
        "width A 15.0",
        "width B 30.0",
        "bold True",
    };
    EXPECT_EQ(PeerCells(Path("cells.xlsx")), expected);
}

TEST_F(XmlExcel, DateAndTimeColumnsBecomeTheWorkbooksDatesAndTimes)
{
    WriteDateColumns();
    // A bare fraction in the time column: 0.5 of a day is 12:00.
    Number(1, 1, 0.5);
    // Half a day plus half of one twenty-fourth is 12:30 on 4 March 2021.
    Number(2, 1, kSerial4Mar2021 + 0.5 + 0.5 / 24);
    // The parts of this file are compared byte for byte with a committed workbook further down.
    // Any change in what the writer emits fails there, even one that openpyxl reads the same way,
    // until the committed file is made anew.
    ASSERT_TRUE(Export(Path("dates.xlsx")));
    CopyForPeer("dates.xlsx", "our_dates_en.xlsx");
    // Exports once more with a decimal comma and a semicolon as the list separator. This test
    // asserts only that the second export succeeds; its content goes to the peer copy.
    UseLocale(u',', u'.', u';');
    ASSERT_TRUE(Export(Path("dates_de.xlsx")));
    CopyForPeer("dates_de.xlsx", "our_dates_de.xlsx");
    UseLocale(u'.', u',', u',');
    // LibreOffice's csv and R's listings of this very workbook are
    // committed (from our_dates_en.xlsx): the workbook we write now holds
    // the same parts.
    EXPECT_EQ(RunProgram({"/usr/bin/python3", "-c",
                          "import sys, zipfile\n"
                          "a, b = (zipfile.ZipFile(p) for p in sys.argv[1:3])\n"
                          "n = sorted(a.namelist())\n"
                          "print(n == sorted(b.namelist()) and all(a.read(x) == b.read(x) for x in n))\n",
                          Path("dates.xlsx"), std::string(QV_TEST_DATA_DIR) + "/office/our_dates_en.xlsx"}),
              "True\n");
    const std::vector<std::string> lines = PeerCells(Path("dates.xlsx"));
    // The rows for 28 February and 1 March 1900 lie on either side of workbook serial 60, the 29
    // February 1900 that never was. They are serials 59 and 61, so a writer with one fixed offset
    // would get one of them wrong.
    const std::vector<std::string> expected = {
        "['Sheet1']",
        "0 0 str Day",
        "0 1 str Time",
        "0 2 str Stamp",
        "1 0 datetime datetime.datetime(1900, 1, 1, 0, 0)",
        "1 1 time datetime.time(12, 0)",
        "1 2 datetime datetime.datetime(2021, 3, 4, 12, 30)",
        "2 0 datetime datetime.datetime(1900, 2, 28, 0, 0)",
        "3 0 datetime datetime.datetime(1900, 3, 1, 0, 0)",
        "4 0 datetime datetime.datetime(2099, 12, 31, 0, 0)",
        // Before the workbook's first day: the display text.
        "5 0 str 06.15.1850",
        "width A 10.0",
        "width B 10.0",
        "width C 10.0",
        "bold True",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(XmlExcel, AMacroWorkbookPathGetsTheMacroWorkbookType)
{
    Text(0, 0, u"x");
    Number(0, 1, 1);
    ASSERT_TRUE(Export(Path("book.xlsm")));
    // Prints two lines: whether the content types name the macro-enabled main part, and the value
    // of A2, which is row 1 of column 0 and therefore the number 1.
    const std::string types = RunProgram(
        {"/usr/bin/python3", "-c",
         "import sys, zipfile, openpyxl\n"
         "z = zipfile.ZipFile(sys.argv[1])\n"
         "print('macroEnabled.main' in z.read('[Content_Types].xml').decode())\n"
         "z.close()\n"
         "print(openpyxl.load_workbook(sys.argv[1], keep_vba=True).active['A2'].value)\n",
         Path("book.xlsm")});
    EXPECT_EQ(types, "True\n1\n");
}

TEST_F(XmlExcel, ARoundTripKeepsNumbersBitForBitAndTextsExactly)
{
    // Values that lose bits easily: two that need up to 17 digits, a tiny negative one, a 15-digit
    // integer and the smallest positive double, 5e-324.
    const double numbers[] = {0.1 + 0.2, 1.0 / 3.0, -1e-300, 123456789012345.0, 5e-324};
    const std::u16string texts[] = {u"a  b", u"tab\there", u"two\nlines", u" lead", u"a<b&c"};
    Text(0, 0, u"n");
    Text(1, 0, u"t");
    for (int i = 0; i < 5; ++i) {
        Number(0, i + 1, numbers[i]);
        SetColumnType(1, kColumnText);
        Text(1, i + 1, texts[i]);
    }
    ASSERT_TRUE(Export(Path("round.xlsx")));
    // Empties the worksheet and sets it up again, module first and then store, so that whatever is
    // checked below can only have come from the file.
    FreeWorksheetStore();
    InitWorksheetStoreModule();
    ASSERT_TRUE(InitWorksheetStore());
    ASSERT_TRUE(Import(Path("round.xlsx")));
    for (int i = 0; i < 5; ++i) {
        double got = Value(0, i + 1);
        // Compares bytes because EXPECT_DOUBLE_EQ accepts a distance of four units in the last
        // place, and by that measure 5e-324 would pass as 0.
        EXPECT_EQ(std::memcmp(&got, &numbers[i], sizeof got), 0) << i;
        EXPECT_EQ(Entered(1, i + 1), texts[i]) << i;
    }
}

TEST_F(XmlExcel, ControlCharactersAreLeftOutOfLabels)
{
    // A carriage return becomes a line feed, and a CR LF pair becomes one, not two. Tabs and line
    // feeds stay, even at the ends. The ampersands come back unescaped: turning them into entities
    // is not this function's work.
    const struct {
        std::u16string in;
        std::u16string out;
    } cases[] = {
        {u"a\u0001b", u"ab"},
        {u"a\r\nb", u"a\nb"},
        {u"a\rb", u"a\nb"},
        {u"\tx\n", u"\tx\n"},
        {std::u16string(263, u'&'), std::u16string(263, u'&')},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CleanCellTextForXml(WideView(std::u16string_view(c.in))), c.out);
    }
    Text(0, 0, u"h");
    SetColumnType(0, kColumnText);
    Text(0, 1, u"x\u0001y");
    Text(0, 2, std::u16string(263, u'&'));
    ASSERT_TRUE(Export(Path("control.xlsx")));
    const std::vector<std::string> lines = PeerCells(Path("control.xlsx"));
    // Stops the test before lines[2] and lines[3] are read from a listing that is too short.
    // Entries 0 and 1 are the sheet names and the header.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[2], "1 0 str xy");
    EXPECT_EQ(lines[3], "2 0 str " + std::string(263, '&'));
    // Every XML part of the package is well formed.
    int status = -1;
    // The argument "sh" becomes $0 and folder_ becomes $1. The steps are joined by &&, and xargs
    // fails when xmllint does, so one malformed part gives a non-zero status and the file count is
    // not printed.
    const std::string listing = RunProgram(
        {"/bin/sh", "-c",
         "cd \"$1\" && rm -rf parts && mkdir parts && cd parts && python3 -m zipfile -e ../control.xlsx . && "
         "find . -name '*.xml' -o -name '*.rels' | sort | xargs xmllint --noout && find . -type f | wc -l",
         "sh", folder_},
        &status);
    EXPECT_EQ(status, 0) << "xmllint";
    EXPECT_GE(std::atoi(listing.c_str()), 5) << listing;
}

TEST_F(XmlExcel, WeReadAWorkbookThatOpenpyxlWrote)
{
    RunProgram({"/usr/bin/python3", "-c", kWriteBook, Path("peer.xlsx")});
    // Queued before the import, since the dialog opens while it runs. The list counts from 0, so
    // item 1 is the second sheet, whose name also holds an ampersand and quotes.
    QvAnswerDialog(kSelectWorksheetDialog);
    QvAnswerChooseItem(kSheetList, 1);
    QvAnswerPress(IDOK);
    ASSERT_TRUE(Import(Path("peer.xlsx")));
    EXPECT_EQ(Entered(0, 0), u"Name");
    EXPECT_EQ(Entered(1, 0), u"When");
    EXPECT_DOUBLE_EQ(Value(0, 1), 2.5);
    EXPECT_EQ(Entered(0, 2), u"a<b & c");
    // Serial 1 is 1 January 1900, serial 61 is 1 March 1900.
    EXPECT_EQ(Entered(1, 1), DateText(kSerial1Jan1900));
    EXPECT_EQ(Entered(1, 2), DateText(kSerial1Mar1900));
    FixedString<kNameCapacity> eighteen;
    // The added 9e-12 of a day is under a millionth of a second, so the text is still that of
    // 18:00.
    FormatTime(0.75 + 9e-12, eighteen);
    EXPECT_EQ(Entered(2, 1), std::u16string(eighteen.view()));
    // The line above compares two texts from the program; this one ties the result to the hour
    // itself.
    EXPECT_NE(Entered(2, 1).find(u"18"), std::u16string::npos);
}

// A workbook openpyxl wrote, with one of its members replaced: the list of
// sheets emptied, the workbook part cut short, or the sheet's cells.
constexpr char kDamageBook[] = R"(
import sys, zipfile, openpyxl
source, target, member, text = sys.argv[1:5]
book = openpyxl.Workbook()
book.active['A1'] = 'x'
book.save(source)
with zipfile.ZipFile(source) as old, zipfile.ZipFile(target, 'w') as new:
    for item in old.infolist():
        data = old.read(item.filename)
        if item.filename == member:
            data = text.encode()
        new.writestr(item, data)
)";

TEST_F(XmlExcel, EveryFailingImportLeavesTheDocumentAsItWas)
{
    qvtest::WriteFile(Path("not_a_zip.xlsx"), "plain text, not a package");
    RunProgram({"/usr/bin/python3", "-c", kWriteBook, Path("two.xlsx")});
    // A well-formed opening shared by two of the cases, so that what fails is the sheet list after
    // it.
    const std::string workbookHead =
        "<?xml version='1.0' encoding='UTF-8'?><workbook xmlns='http://schemas.openxmlformats.org/spreadsheetml/2006/"
        "main' xmlns:r='http://schemas.openxmlformats.org/officeDocument/2006/relationships'>";
    // The last case is cut inside its second cell, after a first cell that is complete. A reader
    // that wrote straight into the document would already have put "half" there when the error
    // came.
    const struct {
        const char* name;
        const char* member;
        std::string text;
    } damaged[] = {
        {"no_sheet.xlsx", "xl/workbook.xml", workbookHead + "<sheets/></workbook>"},
        {"cut_workbook.xlsx", "xl/workbook.xml", workbookHead + "<sheets><sheet name='S' sheetId='1' r:id="},
        {"cut_cells.xlsx", "xl/worksheets/sheet1.xml",
         "<?xml version='1.0'?><worksheet xmlns='http://schemas.openxmlformats.org/spreadsheetml/2006/main'>"
         "<sheetData><row r='1'><c r='A1' t='inlineStr'><is><t>half</t></is></c><c r='B1'><v>1"},
    };
    for (const auto& d : damaged)
        RunProgram({"/usr/bin/python3", "-c", kDamageBook, Path("source.xlsx"), Path(d.name), d.member, d.text});
    // Filled after the damaged files are made and before the first import; every failure below is
    // measured against these two cells.
    FillDocument();
    for (const auto& d : damaged) {
        AnswerMessageBox();
        EXPECT_FALSE(Import(Path(d.name))) << d.name;
        EXPECT_NE(ShownMessage(), u"") << d.name << ": the failure is said";
        ExpectDocumentKept(d.name);
    }
    // A missing file must be reported with both its name and the reason, while a file that is no
    // package must be called damaged.
    AnswerMessageBox();
    EXPECT_FALSE(Import(Path("missing.xlsx")));
    EXPECT_NE(ShownMessage().find(u"missing.xlsx"), std::u16string::npos);
    EXPECT_NE(ShownMessage().find(u"could not be found"), std::u16string::npos)
        << "the reason the library gave: " << qvtest::Utf8(ShownMessage());
    ExpectDocumentKept("a missing file");
    AnswerMessageBox();
    EXPECT_FALSE(Import(Path("not_a_zip.xlsx")));
    EXPECT_NE(ShownMessage().find(u"damaged"), std::u16string::npos) << qvtest::Utf8(ShownMessage());
    ExpectDocumentKept("not a package");
    // Cancelling makes the import answer false, but no message box is expected, so none is queued.
    QvAnswerDialog(kSelectWorksheetDialog);
    QvAnswerPress(IDCANCEL);
    EXPECT_FALSE(Import(Path("two.xlsx")));
    ExpectDocumentKept("a cancelled choice");
}

TEST_F(XmlExcel, AFailedReplaceAnswersFalseAndKeepsTheOldFile)
{
    Text(0, 0, u"old");
    ASSERT_TRUE(Export(Path("keep.xlsx")));
    const std::string before = qvtest::ReadFile(Path("keep.xlsx"));
    // Changes the document first, so that an export which did replace the file would leave
    // different bytes.
    Text(0, 0, u"new");
    // Makes the MoveFileEx step fail, the one that would put the new workbook in the old one's
    // place.
    QvFailFileCall(QV_FAULT_MOVEFILEEX, 1);
    AnswerMessageBox();
    EXPECT_FALSE(Export(Path("keep.xlsx")));
    EXPECT_EQ(qvtest::ReadFile(Path("keep.xlsx")), before);
    // A folder that does not exist cannot take the workbook.
    AnswerMessageBox();
    EXPECT_FALSE(Export(Path("no/such/folder.xlsx")));
    EXPECT_NE(ShownMessage().find(u"folder.xlsx"), std::u16string::npos);
}

TEST_F(XmlExcel, TheDispatchReachesTheReaderAndTheWriter)
{
    // The other tests call the reader and writer directly; this one goes through the dispatch, so
    // the module is initialised first.
    InitXmlExcelModule();
    Text(0, 0, u"x");
    Number(0, 1, 7);
    const std::u16string path = W(Path("dispatch.xlsx"));
    EXPECT_EQ(ExportFileByType(2, WideView(std::u16string_view(path)), false, WideView()), 1);
    FreeWorksheetStore();
    InitWorksheetStoreModule();
    ASSERT_TRUE(InitWorksheetStore());
    // Opening passes the path alone, with no file type, so the dispatch has to find the reader
    // itself.
    EXPECT_TRUE(OpenFileByType(WideView(std::u16string_view(path))));
    EXPECT_DOUBLE_EQ(Value(0, 1), 7);
}

// The library's value cells: serial 1 is 1 January 1900, 61 is 1 March
// 1900 (day serials 36,160 and 36,219), 0.75 is 18:00, and a kind the
// program does not know is left out.
TEST_F(XmlExcel, ValueCellsByKind)
{
    ImportStage* stage = CreateImportStage();
    ASSERT_NE(stage, nullptr);
    // The Put calls take no stage argument and write to the one set here. They also take row
    // before column, the reverse of Entered: row 1, column 0 is read back as Entered(0, 1).
    UseXlsxStage(stage);
    EXPECT_EQ(PutXlsxTextCell(0, 0, reinterpret_cast<LPCWSTR>(u"h")), 1);
    // Serial 1 becomes 36160, an offset of 36159, but serial 61 becomes 36219, an offset of 36158.
    // The step of one comes from workbook serial 60, which is no real day.
    EXPECT_EQ(PutXlsxValueCell(1, 0, 1, QV_CELL_DATE), 1);
    EXPECT_EQ(PutXlsxValueCell(2, 0, 61, QV_CELL_DATE), 1);
    EXPECT_EQ(PutXlsxValueCell(3, 0, 0.75, QV_CELL_TIME), 1);
    EXPECT_EQ(PutXlsxValueCell(4, 0, 2.5, QV_CELL_NUMBER), 1);
    // Kind 7 is unknown, yet the answer is 1: the cell stays empty and the import is not stopped.
    EXPECT_EQ(PutXlsxValueCell(5, 0, 9, 7), 1);
    EXPECT_EQ(PutXlsxValueCell(6, 0, 61.75, QV_CELL_DATE), 1) << "a day with a time of day";
    // Detached before the commit. The next call must answer 0 and leave row 6 alone, which the
    // stamp check at the end confirms.
    UseXlsxStage(nullptr);
    EXPECT_EQ(PutXlsxValueCell(6, 0, 9, QV_CELL_NUMBER), 0) << "no import under way";
    ASSERT_TRUE(CommitImportStage(stage, WideView(std::u16string_view(u"book.xlsx"))));
    EXPECT_EQ(Entered(0, 1), DateText(36160));
    EXPECT_EQ(Entered(0, 2), DateText(36219));
    FixedString<kNameCapacity> eighteen;
    FormatTime(0.75 + 9e-12, eighteen);
    EXPECT_EQ(Entered(0, 3), std::u16string(eighteen.view()));
    EXPECT_DOUBLE_EQ(Value(0, 4), 2.5);
    EXPECT_EQ(Entered(0, 5), u"");
    FixedString<kNameCapacity> stamp;
    // Doubles near 36219 lie about 7.3e-12 apart, so adding 9e-12 still moves the value, by one
    // step.
    FormatDateTime(36219.75 + 9e-12, stamp);
    EXPECT_EQ(Entered(0, 6), std::u16string(stamp.view()));
    EXPECT_NE(Entered(0, 6).find(u"18:00"), std::u16string::npos);
}

// Dates, times and date-and-times come back from our own workbook as the
// data window showed them.
TEST_F(XmlExcel, OurDatesReadBackAsTheDataWindowShowedThem)
{
    WriteDateColumns();
    Number(1, 1, 0.5);
    Number(1, 2, 0.75);
    Number(2, 1, kSerial4Mar2021 + 0.5 + 0.5 / 24);
    // Holds the displayed texts from before the export, since the store is freed before the
    // comparison.
    std::vector<std::u16string> before;
    for (const auto& [column, row] : {std::pair{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {1, 1}, {1, 2}, {2, 1}})
        before.push_back(ShownText(column, row));
    ASSERT_TRUE(Export(Path("dates_back.xlsx")));
    FreeWorksheetStore();
    InitWorksheetStoreModule();
    ASSERT_TRUE(InitWorksheetStore());
    ASSERT_TRUE(Import(Path("dates_back.xlsx")));
    size_t k = 0;
    // Must list the same cells in the same order as the loop that filled before, because k pairs
    // them by position. Cell (0, 5) is the date too early for a workbook serial; it travels as
    // text.
    for (const auto& [column, row] : {std::pair{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {1, 1}, {1, 2}, {2, 1}})
        EXPECT_EQ(Entered(column, row), before[k++]) << column << " " << row;
}

// A workbook LibreOffice saved in the 1904 date system: its days are the
// days its csv lists (day serial 37,620 is 1 January 1904: (date(1904, 1,
// 1) - date(1801, 1, 1)).days + 1), its times the times.
TEST_F(XmlExcel, ALibreOfficeWorkbookOfThe1904SystemGivesTheDaysOfItsCsv)
{
    // No dialog answer is queued, so this workbook has to import without a question.
    ASSERT_TRUE(Import(std::string(QV_TEST_DATA_DIR) + "/office/libreoffice_1904.xlsx"));
    FixedString<kNameCapacity> quarterPastSix, oneMinuteToMidnight;
    FormatTime(6.25 / 24 + 9e-12, quarterPastSix);
    FormatTime((23 + 59.0 / 60) / 24 + 9e-12, oneMinuteToMidnight);
    EXPECT_EQ(Entered(0, 0), u"Day");
    EXPECT_EQ(Entered(0, 1), DateText(37620));
    // 80417 is 42797 days after 37620, which is 4 March 2021; 72683 is 35063 days after it, which
    // is 31 December 1999.
    EXPECT_EQ(Entered(0, 2), DateText(80417));
    EXPECT_EQ(Entered(0, 3), DateText(72683));
    EXPECT_EQ(Entered(1, 1), std::u16string(quarterPastSix.view()));
    EXPECT_EQ(Entered(1, 2), std::u16string(oneMinuteToMidnight.view()));
    EXPECT_DOUBLE_EQ(Value(2, 1), 1.5);
    EXPECT_DOUBLE_EQ(Value(2, 2), -2);
}

// LibreOffice's own workbook: the cells of its csv
// (libreoffice_book_xlsx_data.csv); its dates and times come as the
// worksheet's own date and time texts.
TEST_F(XmlExcel, ALibreOfficeWorkbookGivesTheCellsOfItsCsv)
{
    const std::string fixture = std::string(QV_TEST_DATA_DIR) + "/office/libreoffice_book.xlsx";
    QvAnswerDialog(kSelectWorksheetDialog);
    QvAnswerChooseItem(kSheetList, 0);
    QvAnswerPress(IDOK);
    ASSERT_TRUE(Import(fixture));
    FixedString<kNameCapacity> halfPastTwelve, six;
    // 12.5 hours out of 24 is 12:30. The variable six holds the text for 0.75 of a day, 18:00.
    FormatTime(12.5 / 24 + 9e-12, halfPastTwelve);
    FormatTime(0.75 + 9e-12, six);
    // All cells are compared as entered text, numbers and booleans too, so 2.5 is expected as
    // "2.5" and a true flag as "TRUE". An empty text means that the import must leave the cell
    // blank, as beside "merged".
    const struct {
        int column, row;
        std::u16string text;
    } cells[] = {
        {0, 0, u"Name"}, {1, 0, u"Value"}, {4, 0, u"Flag"},
        {0, 1, u"rich bold text"}, {1, 1, u"2.5"}, {2, 1, DateText(kSerial4Mar2021)},
        {3, 1, std::u16string(halfPastTwelve.view())}, {4, 1, u"TRUE"},
        // LibreOffice writes the days before 1 March 1900 one serial later than
        // the workbook's 1900 system counts them (its own day 2 for 1
        // January 1900), which it alone reads back as 1 January.
        {0, 2, u"commented"}, {1, 2, u"-0.125"}, {2, 2, DateText(kSerial1Jan1900 + 1)},
        {3, 2, std::u16string(six.view())}, {4, 2, u"FALSE"},
        {0, 3, u"merged"}, {1, 3, u""}, {2, 3, u"after merge"},
        {0, 4, u"line one\nline two"}, {1, 4, u"a  b"}, {2, 4, u"7"}, {4, 4, u"7"},
        {0, 5, u"1"}, {0, 6, u"1"}, {0, 7, u""},
    };
    for (const auto& c : cells) EXPECT_EQ(Entered(c.column, c.row), c.text) << c.column << " " << c.row;
}

} // namespace
