// The Excel workbook export, read back by xlrd: cells at their worksheet
// places, widths, dates as the workbook's own date cells, the format's
// limits and a writer that fails.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/base/data_file_type.h"
#include "app/base/long_operation.h"
#include "app/base/ui_strings.h"
#include "lang/shell_ids.h"
#include "app/io/io_services.h"
#include "app/io/xls_export.h"
#include "app/io/xls_import.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/cell_evaluator.h"
#include "app/worksheet/column_properties.h"
#include "app/worksheet/file_dispatch.h"
#include "app/worksheet/worksheet_store.h"
#include "app/worksheet/worksheet_fixture.h"
#include "common/english_bundle.h"
#include "common/test_folder.h"
#include "common/utf8.h"
#include "platform/dialog.h"
#include "platform/dialog_testing.h"
#include "platform/peer_process.h"
#include "platform/testing.h"
#include "tests/app/io/date_sheet.h"

namespace {

using worksheet_test::WorksheetTest;

// Every cell xlrd reads: row, column, cell type (1 text, 2 number, 3 date),
// the value (repr of the float, or the text) and for a date its
// xldate_as_tuple (which refuses the days before 1 March 1900 as
// ambiguous); then the widths in 1/256 of a character and the default.
constexpr char kReadCells[] = R"(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True, ragged_rows=True)
print(book.sheet_names())
sheet = book.sheet_by_index(0)
for r in range(sheet.nrows):
    for c in range(sheet.row_len(r)):
        cell = sheet.cell(r, c)
        if cell.ctype == xlrd.XL_CELL_EMPTY or cell.ctype == xlrd.XL_CELL_BLANK:
            continue
        value = cell.value if cell.ctype == xlrd.XL_CELL_TEXT else repr(cell.value)
        line = '%d %d %d %s' % (r, c, cell.ctype, value)
        if cell.ctype == xlrd.XL_CELL_DATE:
            try:
                line += ' ' + repr(xlrd.xldate_as_tuple(cell.value, book.datemode))
            except xlrd.xldate.XLDateAmbiguous:
                line += ' ambiguous'
        print(line)
for c, info in sorted(sheet.colinfo_map.items()):
    print('width', c, info.width)
print('default', sheet.defcolwidth)
)";

// The cells the test evaluator computes, standing for formulas: a number
// and a text result.
uint8_t EvaluateWithFormulas(bool display, bool topLevel, int32_t column, int32_t row, bool& excluded,
                             bool& fromColumnFormula, double& value, WideSpan text)
{
    if (column == 5 && row == 1) {
        value = 7.25;
        CopyString(text, WideView(std::u16string_view(u"7.25")));
        return kResultNumber;
    }
    if (column == 5 && row == 2) {
        CopyString(text, WideView(std::u16string_view(u"seven")));
        return kResultText;
    }
    return ConstantOnlyEvaluator().EvaluateCell(display, topLevel, column, row, excluded, fromColumnFormula, value,
                                                text);
}

class XlsExport : public WorksheetTest {
protected:
    void SetUp() override
    {
        WorksheetTest::SetUp();
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        SetUiStringLibrarySource(&english_);
        QvClearDialogAnswers();
        folder_ = qvtest::ConfigFolder() + "/xls_export_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
        qvtest::WriteFile(folder_ + "/.keep", "");
    }
    void TearDown() override
    {
        QvFailFileCall(QV_FAULT_WRITEFILE, 0);
        QvFailFileCall(QV_FAULT_MOVEFILEEX, 0);
        UINT failed[4] = {};
        EXPECT_EQ(QvTakeFailedDialogs(failed, 4), 0u) << "a dialog came unasked, first " << failed[0];
        QvClearDialogAnswers();
        SetUiStringLibrarySource(nullptr);
        FreeLibrary(english_);
        WorksheetTest::TearDown();
    }

    std::string Path(const std::string& name) const { return folder_ + "/" + name; }
    WideView At(const std::string& path)
    {
        paths_.reserve(64);
        paths_.push_back(qvtest::Wide(path));
        return WideView(std::u16string_view(paths_.back()));
    }
    static void ExpectMessage()
    {
        QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
        QvAnswerPress(IDOK);
    }
    // Debian's own interpreter, which holds the Debian peer modules.
    static std::vector<std::string> XlrdLines(const std::string& path)
    {
        const std::string out = qvtest::RunProgram({"/usr/bin/python3", "-c", kReadCells, path});
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
            lines.push_back(out.substr(start, end - start));
        }
        return lines;
    }
    // Run by hand with QV_XLS_PEER_COPY=folder to hand the file to
    // LibreOffice; data/xls/ holds the csv it made of it.
    void CopyForPeer(const std::string& name) const
    {
        if (const char* peer = std::getenv("QV_XLS_PEER_COPY")) {
            qvtest::WriteFile(std::string(peer) + "/" + name, qvtest::ReadFile(Path(name)));
        }
    }
    std::string Listing() const { return qvtest::RunProgram({"ls", "-A", folder_}); }

    HMODULE english_ = nullptr;
    std::string folder_;
    std::vector<std::u16string> paths_;
};

TEST_F(XlsExport, AnEmptyWorksheetGivesAWorkbookWithTheDefaultWidthAndNoCells)
{
    ASSERT_TRUE(ExportXlsFile(At(Path("empty.xls"))));
    const std::vector<std::string> expected = {"['Sheet1']", "default 10"};
    EXPECT_EQ(XlrdLines(Path("empty.xls")), expected);
}

TEST_F(XlsExport, XlrdReadsTheCellsAtTheirPlacesWithTheirWidths)
{
    SetWorksheetEvaluator({EvaluateWithFormulas, ConstantOnlyEvaluator().RecalculateCell,
                           ConstantOnlyEvaluator().EvaluateCondition, ConstantOnlyEvaluator().EvaluateToText});
    Text(0, 0, u"Value");
    Text(1, 0, u"Name");
    Number(0, 1, 2.5);
    Number(0, 2, -1e-300);
    Number(0, 4, 0.1 + 0.2);
    Text(2, 3, u"Zoë & Σ");
    Number(1, 2, 123456789012.0);
    // Stand-ins for formula cells: their computed number and text go out.
    Text(5, 1, u"f");
    Text(5, 2, u"g");
    SetColumnWidth(1, 20);
    SetColumnWidth(5, 40);
    ASSERT_TRUE(ExportXlsFile(At(Path("cells.xls"))));
    CopyForPeer("cells.xls");
    SetWorksheetEvaluator(ConstantOnlyEvaluator());
    const std::vector<std::string> expected = {
        "['Sheet1']",
        "0 0 1 Value",
        "0 1 1 Name",
        "1 0 2 2.5",
        "1 5 2 7.25",
        "2 0 2 -1e-300",
        "2 1 2 123456789012.0",
        "2 5 1 seven",
        "3 2 1 Zo\xc3\xab & \xce\xa3",
        "4 0 2 0.30000000000000004",
        // Widths other than the default only, in 1/256 of a character.
        "width 1 5120",
        "width 5 10240",
        "default 10",
    };
    EXPECT_EQ(XlrdLines(Path("cells.xls")), expected);
}

TEST_F(XlsExport, DateAndTimeColumnsBecomeTheWorkbooksDateCells)
{
    WriteDateColumns();
    Number(1, 1, 0.5);
    Number(2, 1, kSerial29Feb2024 + 0.75);
    ASSERT_TRUE(ExportXlsFile(At(Path("dates.xls"))));
    CopyForPeer("dates.xls");
    // The day numbers of the workbook's 1900 system, as xlrd counts them
    // (1 is 1 January 1900, 61 is 1 March 1900), and the days xlrd gives.
    const std::vector<std::string> lines = XlrdLines(Path("dates.xls"));
    const std::vector<std::string> expected = {
        "['Sheet1']",
        "0 0 1 Day",
        "0 1 1 Time",
        "0 2 1 Stamp",
        "1 0 3 1.0 ambiguous",
        "1 1 3 0.5 (0, 0, 0, 12, 0, 0)",
        "1 2 3 45351.75 (2024, 2, 29, 18, 0, 0)",
        "2 0 3 59.0 ambiguous",
        "3 0 3 61.0 (1900, 3, 1, 0, 0, 0)",
        "4 0 3 73050.0 (2099, 12, 31, 0, 0, 0)",
        "5 0 1 06.15.1850", // its display text in the worksheet's date format
        "default 10",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(XlsExport, TheSerialShiftAroundTheFictitiousLeapDay)
{
    struct Case {
        uint8_t type;
        double value;
        bool held;
        double serial;
    };
    const Case cases[] = {
        {kColumnDate, kSerial1Jan1900, true, 1},
        {kColumnDate, kSerial28Feb1900, true, 59},
        {kColumnDate, kSerial1Mar1900, true, 61},
        {kColumnDateTime, kSerial28Feb1900 + 0.25, true, 59.25},
        {kColumnDate, kSerial1Jan1900 - 1, false, 0},
        {kColumnDate, kSerial15Jun1850, false, 0},
        {kColumnTime, 0.5, true, 0.5},
        {kColumnTime, -0.25, false, 0},
        {kColumnDate, std::nan(""), false, 0},
        // 31 December 9999 is the workbook's last day, 2,958,465.
        {kColumnDate, 2994623, true, 2958465},
        {kColumnDate, 2994624, false, 0},
    };
    for (const Case& c : cases) {
        double serial = -1;
        EXPECT_EQ(XlsDateSerial(c.type, c.value, serial), c.held) << c.value;
        if (c.held) {
            EXPECT_EQ(serial, c.serial) << c.value;
        }
    }
}

TEST_F(XlsExport, AWorksheetBeyondTheFormatsRowsOrColumnsIsRefusedWithoutAFile)
{
    struct Case {
        int32_t column, row;
    };
    // 65,537 used rows; 257 used columns.
    for (const Case c : {Case{0, 65536}, Case{256, 0}}) {
        FreeWorksheetStore();
        ASSERT_TRUE(InitWorksheetStore());
        Number(0, 0, 1);
        Number(c.column, c.row, 2);
        ExpectMessage();
        EXPECT_FALSE(ExportXlsFile(At(Path("big.xls")))) << c.column << " " << c.row;
        EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "the limit was shown";
        EXPECT_EQ(Listing(), ".keep\n") << "no file was made";
    }
    // The last row and column the format holds are written.
    FreeWorksheetStore();
    ASSERT_TRUE(InitWorksheetStore());
    Number(255, 65535, 3);
    ASSERT_TRUE(ExportXlsFile(At(Path("edge.xls"))));
    const std::vector<std::string> lines = XlrdLines(Path("edge.xls"));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "65535 255 2 3.0");
}

TEST_F(XlsExport, AFailedWriteOrReplaceKeepsTheOldFileAndSaysSo)
{
    Text(0, 0, u"A");
    Number(0, 1, 1);
    qvtest::WriteFile(Path("old.xls"), "the old file");
    for (const UINT call : {QV_FAULT_WRITEFILE, QV_FAULT_MOVEFILEEX}) {
        QvFailFileCall(call, 1);
        ExpectMessage();
        EXPECT_FALSE(ExportXlsFile(At(Path("old.xls")))) << call;
        QvFailFileCall(call, 0);
        EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "the failure was shown";
        EXPECT_EQ(qvtest::ReadFile(Path("old.xls")), "the old file");
        EXPECT_EQ(Listing(), ".keep\nold.xls\n") << "no temporary file stays";
    }
    // A folder that does not exist: the file cannot be made.
    ExpectMessage();
    EXPECT_FALSE(ExportXlsFile(At(Path("missing/new.xls"))));
    EXPECT_EQ(QvPendingDialogAnswers(), 0u);
}

TEST_F(XlsExport, TheDispatchReachesTheWriter)
{
    const DataFileFormats saved = GetDataFileFormats();
    InitXlsExportModule();
    Text(0, 0, u"A");
    Number(0, 1, 4);
    EXPECT_EQ(ExportFileByType(kDataFileXls, At(Path("d.xls")), false, WideView()), 1);
    SetDataFileFormats(saved);
    const std::vector<std::string> expected = {"['Sheet1']", "0 0 1 A", "1 0 2 4.0", "default 10"};
    EXPECT_EQ(XlrdLines(Path("d.xls")), expected);
}

// The row selection drops the rows it refuses while row 0, the headings,
// always stays; the rows that pass keep their worksheet row numbers.
bool OddRowsPass(int32_t row, uint16_t /*length*/, const uint8_t* /*code*/) { return row % 2 == 1; }

std::vector<int32_t> gBusyKinds;

TEST_F(XlsExport, TheRowSelectionKeepsTheHeadingsAndTheRowNumbers)
{
    WorksheetEvaluator evaluator = ConstantOnlyEvaluator();
    evaluator.EvaluateCondition = OddRowsPass;
    SetWorksheetEvaluator(evaluator);
    DataFileFormats saved = GetDataFileFormats();
    DataFileFormats formats = saved;
    formats.ExportXlsFile = ExportXlsFile;
    SetDataFileFormats(formats);
    gBusyKinds.clear();
    SetLongOperationDisplay({[](int32_t kind) { gBusyKinds.push_back(kind); }, [] {}, [](const WCHAR*) {}, [] {}});
    Text(0, 0, u"Value");
    Text(1, 0, u"Name");
    for (int32_t r = 1; r <= 5; ++r) {
        Number(0, r, r * 10);
        Text(1, r, std::u16string(1, static_cast<char16_t>(u'a' + r - 1)));
    }
    EXPECT_EQ(ExportFileByType(kDataFileXls, At(Path("sel.xls")), false, WideView(std::u16string_view(u"=1"))), 1);
    SetLongOperationDisplay({});
    SetDataFileFormats(saved);
    const std::vector<std::string> expected = {"['Sheet1']", "0 0 1 Value", "0 1 1 Name", "1 0 2 10.0", "1 1 1 a",
                                               "3 0 2 30.0", "3 1 1 c", "5 0 2 50.0", "5 1 1 e", "default 10"};
    EXPECT_EQ(XlrdLines(Path("sel.xls")), expected);
    EXPECT_EQ(gBusyKinds, (std::vector<int32_t>{15})) << "the workbook export's own status text";
    FixedString<64> status;
    LoadUiString(IDS_BUSY + 15, status);
    EXPECT_EQ(qvtest::Utf8(std::u16string(status.view())), "Exporting the workbook...");
}

// What we write, our own reader reads back: numbers bit for bit, texts as
// they were, dates and times as the texts the data window showed, empty
// cells empty.
TEST_F(XlsExport, OurImportReadsTheExportBackCellForCell)
{
    ImportExportServices services{};
    services.SetImportedFromFile = [](WideView) {};
    SetImportExportServices(services);
    const double numbers[] = {0.1, -0.0, 1e-300, 3.141592653589793, -123456789.125, 1e300, 4.9e-324, 65536};
    const std::u16string texts[] = {u"Zürich", u"", u"日本語", std::u16string(255, u'x'), u"  spaced  ", u"1.5"};
    Text(0, 0, u"Number");
    Text(1, 0, u"Text");
    Text(2, 0, u"Day");
    Text(3, 0, u"Time");
    SetColumnType(2, kColumnDate);
    SetColumnType(3, kColumnTime);
    for (int32_t r = 0; r < 8; ++r) Number(0, r + 1, numbers[r]);
    for (int32_t r = 0; r < 6; ++r) {
        if (!texts[r].empty()) Text(1, r + 1, texts[r]);
    }
    Number(2, 1, kSerial1Mar1900);
    Number(2, 2, kSerial29Feb2024);
    Number(3, 1, 0.75);
    SetColumnWidth(1, 24);
    std::vector<std::u16string> shown;
    for (int32_t column = 0; column < 4; ++column) {
        for (int32_t row = 0; row <= 8; ++row) shown.push_back(ShownText(column, row));
    }
    ASSERT_TRUE(ExportXlsFile(At(Path("round.xls"))));
    FreeWorksheetStore();
    InitWorksheetStoreModule();
    ASSERT_TRUE(InitWorksheetStore());
    ASSERT_TRUE(ImportXlsFile(At(Path("round.xls"))));
    for (int32_t r = 0; r < 8; ++r) {
        const double back = Value(0, r + 1);
        EXPECT_EQ(std::memcmp(&back, &numbers[r], sizeof back), 0) << "row " << r + 1 << ": " << back;
    }
    for (int32_t r = 0; r < 6; ++r) EXPECT_EQ(Entered(1, r + 1), texts[r]) << "row " << r + 1;
    EXPECT_EQ(Entered(0, 0), u"Number");
    EXPECT_EQ(Entered(2, 1), shown[2 * 9 + 1]);
    EXPECT_EQ(Entered(2, 2), shown[2 * 9 + 2]);
    EXPECT_EQ(Entered(3, 1), shown[3 * 9 + 1]);
    EXPECT_EQ(Entered(1, 7), u"") << "nothing below the texts";
    // The reader gives every workbook width two characters more, for the
    // cell margins the workbook leaves out of its widths.
    EXPECT_EQ(GetColumnWidth(1), 24 + 2);
    EXPECT_EQ(GetColumnWidth(0), 10 + 2);
    SetImportExportServices(ImportExportServices{});
}

} // namespace
