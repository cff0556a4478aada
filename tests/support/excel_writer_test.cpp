// The BIFF8 workbook writer, read back by the peers: xlrd for the cells, their
// formats and the column widths, olefile for the compound file, and the csv
// that LibreOffice made once from the sample workbook below.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/storage_fixture.h"
#include "support/compound_storage.h"
#include "support/excel_writer.h"

namespace {

using qvtest::ReadFile;
using qvtest::Utf8;

// The payload leaves out the 4-byte header, so offsets into it count from the first data byte.
struct Record {
    uint16_t type;
    std::string payload;
};

// The sample workbook: 4 rows of 8 columns, one kind of cell per column.
enum Kind { kDouble, kInteger, kLabelA, kLabelW, kDate, kTime, kDateTime };
struct Cell {
    Kind kind;
    double number;
    const char* textA;
    const char16_t* textW;
};
constexpr Kind kColumnKinds[8] = {kDouble, kInteger, kInteger, kLabelA, kLabelW, kDate, kTime, kDateTime};
const char16_t* const kHeaders[8] = {u"Number", u"Integer", u"Negative", u"Text A",
                                     u"Text W", u"Date",    u"Time",     u"Date time"};
// Rows 1 to 3; texts in column 3 are windows-1252 bytes.
const struct {
    // Index i of each array belongs to sheet row i + 1, because row 0 holds the headers.
    double numbers[3];
    // The first two sit on either side of 2 to the 29, where the writer changes from the compact
    // integer record to a double.
    int32_t integers[3];
    // The smallest 32-bit integer is written as a subtraction because 2147483648 does not fit an
    // int, so its negation would have a wider type and narrow inside these braces.
    int32_t negatives[3];
    const char* textsA[3];
    // The third text holds a character outside the basic plane, which takes two UTF-16 units, so a
    // writer or reader that splits the pair would show up here.
    const char16_t* textsW[3];
    double dates[3];
    double times[3];
    double dateTimes[3];
} kSample = {
    {3.25, -0.125, 123456.5},
    {536870911, 536870912, 1073741822},
    {-5, -2147483647 - 1, -1},
    {"Caf\xe9 \x80", "R&D", nullptr}, // the third: 300 characters, cut to 255
    {u"a<b & R&D", u"&amp;", u"\u03a3 \U0001D11E clef"},
    // 2024-02-29, 1900-03-01, 9999-12-31: serials of the 1900 system,
    // as Python's date(y, m, d) - date(1899, 12, 30) counts them.
    {45351, 61, 2958465},
    // 12:30:15, 00:00:00, 23:59:59.
    {45015.0 / 86400, 0, 86399.0 / 86400},
    // 2024-02-29 18:00, 2000-01-01 12:00, 1970-01-01 06:00.
    {45351.75, 36526.5, 25569.25},
};

// WriteSample makes the file that most exact comparisons start from, and Records shows the raw
// records where a peer's view would hide how a value was stored.
class ExcelWriterTest : public qvtest::StorageFolderTest {
protected:
    // The records of the "Workbook" stream, through our own compound reader.
    std::vector<Record> Records(const std::string& name)
    {
        BYTE isStorage = 0;
        IStorage* storage = OpenStorage(WidePath(name).c_str(), &isStorage);
        // A file that cannot be opened gives an empty list, not a test failure, so callers that
        // index the result check its size first.
        if (!storage) return {};
        IStream* stream = OpenStream(storage, u"Workbook");
        std::string bytes(FIOLEFileSize(stream), '\0');
        FIOLERead(stream, bytes.data(), static_cast<DWORD>(bytes.size()));
        CloseStream(&stream);
        CloseStorage(&storage);
        std::vector<Record> records;
        // Each record is a type and a length, both little-endian 16-bit, followed by the data. The
        // bytes 7E 02 0A 00 mean type 0x027E with 10 bytes of data, so the next header is 14 bytes
        // further on. Fewer than 4 bytes left over end the walk.
        for (size_t at = 0; at + 4 <= bytes.size();) {
            // Each byte goes through uint8_t first: where char is signed, a byte of 0x80 or more
            // would otherwise be extended with one bits and spoil the combined number.
            const uint16_t type = static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8;
            const uint16_t length = static_cast<uint8_t>(bytes[at + 2]) | static_cast<uint8_t>(bytes[at + 3]) << 8;
            // The loop condition keeps at + 4 within the string, so substr cannot throw; a length
            // that runs past the end only gives a shorter payload.
            records.push_back({type, bytes.substr(at + 4, length)});
            at += 4 + length;
        }
        return records;
    }
    // ASSERT macros need a void function, and a failed one leaves only this function: the calling
    // test goes on and fails at its own checks.
    void WriteSample(const std::string& name)
    {
        ExcelWriter* w = CreateExcelFile(WidePath(name).c_str());
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(ExcelWriteDefaultColumnWidth(w, 10), 1);
        ASSERT_EQ(ExcelWriteColumnWidth(w, 0, 12), 1);
        ASSERT_EQ(ExcelWriteColumnWidth(w, 4, 300), 1); // written as 255
        for (uint16_t c = 0; c < 8; ++c) ASSERT_EQ(ExcelWriteLabelW(w, 0, c, kHeaders[c]), 1);
        // Stands in for the null entry among the narrow texts; 300 characters go in and the
        // readers must find 255.
        const std::string longText(300, 'x');
        for (uint16_t r = 1; r <= 3; ++r) {
            const int i = r - 1;
            ASSERT_EQ(ExcelWriteDouble(w, r, 0, kSample.numbers[i]), 1);
            ASSERT_EQ(ExcelWriteInteger(w, r, 1, kSample.integers[i]), 1);
            ASSERT_EQ(ExcelWriteInteger(w, r, 2, kSample.negatives[i]), 1);
            ASSERT_EQ(ExcelWriteLabelA(w, r, 3, kSample.textsA[i] ? kSample.textsA[i] : longText.c_str()), 1);
            ASSERT_EQ(ExcelWriteLabelW(w, r, 4, kSample.textsW[i]), 1);
            ASSERT_EQ(ExcelWriteDateTime(w, r, 5, kSample.dates[i], QV_EXCEL_DATE), 1);
            ASSERT_EQ(ExcelWriteDateTime(w, r, 6, kSample.times[i], QV_EXCEL_TIME), 1);
            ASSERT_EQ(ExcelWriteDateTime(w, r, 7, kSample.dateTimes[i], QV_EXCEL_DATE_TIME), 1);
        }
        // The file counts as written only when closing succeeds, so this result matters as much as
        // those of the single cells.
        ASSERT_EQ(CloseExcelFile(w), 1);
    }
};

// What xlrd reads of every cell: its type, its XF's format key and whether
// that XF is a style, its value (repr of the float, or the text), and for
// dates xldate_as_tuple.
constexpr char kReadCells[] = R"(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
print(book.sheet_names())
sheet = book.sheet_by_index(0)
print(sheet.nrows, sheet.ncols)
for r in range(sheet.nrows):
    for c in range(sheet.ncols):
        cell = sheet.cell(r, c)
        xf = book.xf_list[cell.xf_index]
        value = cell.value if cell.ctype == xlrd.XL_CELL_TEXT else repr(cell.value)
        line = '%d %d %d %d %d %s' % (r, c, cell.ctype, xf.format_key, xf.is_style, value)
        if cell.ctype == xlrd.XL_CELL_DATE:
            line += ' ' + repr(xlrd.xldate_as_tuple(cell.value, book.datemode))
        print(line)
for c, info in sorted(sheet.colinfo_map.items()):
    print('width', c, info.width)
print('default', sheet.defcolwidth)
)";

// Only text closed by a newline counts as a line: "a\nb\n" gives two, and a last piece without a
// newline is dropped. Empty lines are kept.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

TEST_F(ExcelWriterTest, XlrdReadsTheSampleCellsExactlyOnCellFormats)
{
    WriteSample("sample.xls");
    const std::vector<std::string> lines = Lines(Python(kReadCells, {Path("sample.xls")}));
    // Makes the indexes below valid: 2 lines on the book and the sheet, then 4 x 8 cells. The
    // exact count waits until after the cells, so that a fault in the widths does not hide the
    // cell comparisons.
    ASSERT_GE(lines.size(), 2u + 32u);
    EXPECT_EQ(lines[0], "['Sheet1']"); // found through the sheet's directory entry
    EXPECT_EQ(lines[1], "4 8");
    // Expected lines: row, column, cell type (1 text, 2 number, 3 date), the
    // XF's format key, 0 for a cell XF, the value.
    std::vector<std::string> expected;
    for (int c = 0; c < 8; ++c) expected.push_back("0 " + std::to_string(c) + " 1 0 0 " + Utf8(kHeaders[c]));
    // Rebuilds Python's spelling so that the values can be compared as text. For 3.25 one digit
    // gives 3 and two give 3.2, neither of which reads back as the same double; three give 3.25
    // and the loop stops.
    const auto number = [](double v) {
        char text[64];
        snprintf(text, sizeof text, "%.17g", v);
        // Python's repr of a float: the shortest that reads back.
        for (int digits = 1; digits <= 17; ++digits) {
            snprintf(text, sizeof text, "%.*g", digits, v);
            if (std::strtod(text, nullptr) == v) break;
        }
        std::string s = text;
        // Python marks whole floats with a fraction, so the serial 61 must become 61.0.
        if (s.find_first_of(".e") == std::string::npos) s += ".0";
        return s;
    };
    const char* const dates[3] = {"(2024, 2, 29, 0, 0, 0)", "(1900, 3, 1, 0, 0, 0)", "(9999, 12, 31, 0, 0, 0)"};
    // A serial below 1 has no day part, and xlrd then gives zeros for year, month and day.
    const char* const times[3] = {"(0, 0, 0, 12, 30, 15)", "(0, 0, 0, 0, 0, 0)", "(0, 0, 0, 23, 59, 59)"};
    const char* const dateTimes[3] = {"(2024, 2, 29, 18, 0, 0)", "(2000, 1, 1, 12, 0, 0)", "(1970, 1, 1, 6, 0, 0)"};
    for (int i = 0; i < 3; ++i) {
        const std::string row = std::to_string(i + 1) + " ";
        expected.push_back(row + "0 2 0 0 " + number(kSample.numbers[i]));
        expected.push_back(row + "1 2 0 0 " + number(kSample.integers[i]));
        expected.push_back(row + "2 2 0 0 " + number(kSample.negatives[i]));
        // The windows-1252 bytes E9 and 80 must come back as the characters they stand for, here
        // spelled in UTF-8.
        expected.push_back(row + "3 1 0 0 " + (i == 0 ? "Caf\xc3\xa9 \xe2\x82\xac" : i == 1 ? "R&D" : std::string(255, 'x')));
        expected.push_back(row + "4 1 0 0 " + Utf8(kSample.textsW[i]));
        // 14, 21 and 22 are Excel's built-in formats for a date, a time with seconds, and a date
        // with a time. xlrd reports cell type 3 only because of such a format; the stored value is
        // a plain number.
        expected.push_back(row + "5 3 14 0 " + number(kSample.dates[i]) + " " + dates[i]);
        expected.push_back(row + "6 3 21 0 " + number(kSample.times[i]) + " " + times[i]);
        expected.push_back(row + "7 3 22 0 " + number(kSample.dateTimes[i]) + " " + dateTimes[i]);
    }
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[2 + i], expected[i]);
    ASSERT_EQ(lines.size(), 2u + 32u + 3u);
    // BIFF8 keeps column widths in 1/256 of a character: 12 x 256 = 3072, and the width cut to 255
    // gives 65280. The default width is kept in whole characters.
    EXPECT_EQ(lines[34], "width 0 3072");
    EXPECT_EQ(lines[35], "width 4 65280");
    EXPECT_EQ(lines[36], "default 10");
}

// Nothing is written here: the test compares a stored conversion with fixed text. A change to the
// sample data therefore needs a new conversion as well as new expected rows.
TEST_F(ExcelWriterTest, LibreOfficeReadTheSampleAsWeMeantIt)
{
    // sample_libreoffice.csv: `soffice --headless --convert-to
    // 'csv:Text - txt - csv (StarCalc):44,34,76,1'` (UTF-8) of the sample
    // workbook as WriteSample writes it, made once. Numbers exact, texts equal, the three
    // date kinds shown as a date, a time and a date with a time.
    const std::vector<std::string> rows = Lines(ReadFile(QV_TEST_DATA_DIR "/sample_libreoffice.csv"));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], "\"Number\",\"Integer\",\"Negative\",\"Text A\",\"Text W\",\"Date\",\"Time\",\"Date time\"");
    EXPECT_EQ(rows[1], "3.25,536870911,-5,\"Caf\xc3\xa9 \xe2\x82\xac\",\"a<b & R&D\",2/29/2024,12:30:15,2/29/2024 18:00");
    EXPECT_EQ(rows[2], "-0.125,536870912,-2147483648,\"R&D\",\"&amp;\",3/1/1900,0:00:00,1/1/2000 12:00");
    EXPECT_EQ(rows[3], "123456.5,1073741822,-1,\"" + std::string(255, 'x') +
                           "\",\"\xce\xa3 \xf0\x9d\x84\x9e clef\",12/31/9999,23:59:59,1/1/1970 6:00");
}

// An RK record (0x027E) holds a signed 30-bit integer, so 2 to the 29 minus 1 is the largest that
// fits. Larger values, and negative ones too, must go into a NUMBER record (0x0203), whose double
// holds every 32-bit integer exactly.
TEST_F(ExcelWriterTest, IntegersAreCompactOnlyBelowTwoToThe29)
{
    const int32_t values[] = {5, 0, (1 << 29) - 1, 1 << 29, 1000000000, (1 << 30) - 2, (1 << 30) - 1, -5,
                              0x3FFFFFFF, 2147483647};
    ExcelWriter* w = CreateExcelFile(WidePath("integers.xls").c_str());
    for (uint16_t i = 0; i < std::size(values); ++i) ASSERT_EQ(ExcelWriteInteger(w, i, 0, values[i]), 1);
    ASSERT_EQ(CloseExcelFile(w), 1);
    std::vector<Record> cells;
    // The cell records are expected in the order of the write calls, so cells[i] can be compared
    // with values[i].
    for (const Record& r : Records("integers.xls")) {
        if (r.type == 0x027E || r.type == 0x0203) cells.push_back(r);
    }
    ASSERT_EQ(cells.size(), std::size(values));
    // An integer RK value of 5: 5 x 4 with bit 1 set.
    uint32_t rk = 0;
    // Row, column and XF index take 2 bytes each, which puts the value at offset 6. It is copied
    // out because that address need not be aligned for a 32-bit read.
    memcpy(&rk, cells[0].payload.data() + 6, 4);
    EXPECT_EQ(rk, 22u);
    for (size_t i = 0; i < std::size(values); ++i) {
        const bool compact = values[i] >= 0 && values[i] < (1 << 29);
        EXPECT_EQ(cells[i].type, compact ? 0x027E : 0x0203) << values[i];
    }
    // The record types alone do not prove the values, so a reader that knows both encodings has to
    // return the same integers.
    const std::vector<std::string> lines = Lines(Python(R"(
import sys, xlrd
sheet = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
for r in range(sheet.nrows):
    print(int(sheet.cell_value(r, 0)))
)",
                                                        {Path("integers.xls")}));
    ASSERT_EQ(lines.size(), std::size(values));
    for (size_t i = 0; i < std::size(values); ++i) EXPECT_EQ(lines[i], std::to_string(values[i]));
}

TEST_F(ExcelWriterTest, AWorkbookWithoutCellsOpensEmpty)
{
    ExcelWriter* w = CreateExcelFile(WidePath("empty.xls").c_str());
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(CloseExcelFile(w), 1);
    // A file that gave no records would pass this loop as well; the peers' output below is what
    // shows that the workbook can be read.
    for (const Record& r : Records("empty.xls")) EXPECT_NE(r.type, 0x0200) << "no DIMENSIONS";
    const std::string out = Python(R"(
import sys, olefile, xlrd
ole = olefile.OleFileIO(sys.argv[1])
print(ole.listdir())
book = xlrd.open_workbook(sys.argv[1])
print(book.sheet_names(), book.sheet_by_index(0).nrows, book.sheet_by_index(0).ncols)
)",
                                   {Path("empty.xls")});
    EXPECT_EQ(out, "[['Workbook']]\n['Sheet1'] 0 0\n");
}

// BIFF8 has 256 columns and 65536 rows. A 16-bit row cannot exceed its limit, so only columns need
// refusing, and 256 is the first one outside. The refused calls must leave the writer usable: the
// later writes and the close still succeed.
TEST_F(ExcelWriterTest, CellsTheFormatCannotHoldAreRefused)
{
    ExcelWriter* w = CreateExcelFile(WidePath("limits.xls").c_str());
    EXPECT_EQ(ExcelWriteDouble(w, 0, 256, 1), 0);
    EXPECT_EQ(ExcelWriteInteger(w, 0, 256, 1), 0);
    EXPECT_EQ(ExcelWriteLabelA(w, 0, 256, "a"), 0);
    EXPECT_EQ(ExcelWriteLabelW(w, 0, 256, u"a"), 0);
    EXPECT_EQ(ExcelWriteDateTime(w, 0, 256, 1, QV_EXCEL_DATE), 0);
    EXPECT_EQ(ExcelWriteColumnWidth(w, 256, 10), 0);
    // The cell itself is valid, so only the kind can be the reason for the refusal.
    for (const INT kind : {0, 4, -1}) EXPECT_EQ(ExcelWriteDateTime(w, 0, 0, 1, kind), 0);
    // An empty text is accepted, not refused like a bad column.
    EXPECT_EQ(ExcelWriteLabelW(w, 0, 0, u""), 1);
    EXPECT_EQ(ExcelWriteLabelA(w, 0, 0, ""), 1);
    // The last cell of the sheet: it has to be accepted, and makes xlrd count 65536 rows and 256
    // columns.
    EXPECT_EQ(ExcelWriteDouble(w, 65535, 255, 7), 1);
    ASSERT_EQ(CloseExcelFile(w), 1);
    const std::string out = Python(R"(
import sys, xlrd
sheet = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
print(sheet.nrows, sheet.ncols, sheet.cell_value(65535, 255))
)",
                                   {Path("limits.xls")});
    EXPECT_EQ(out, "65536 256 7.0\n");
    // The plus sign turns each lambda into a plain function pointer. Without it every lambda has
    // its own type and the braced list could not be deduced.
    for (const auto& call : {+[] { return ExcelWriteDouble(nullptr, 0, 0, 1); },
                             +[] { return ExcelWriteInteger(nullptr, 0, 0, 1); },
                             +[] { return ExcelWriteLabelA(nullptr, 0, 0, "a"); },
                             +[] { return ExcelWriteLabelW(nullptr, 0, 0, u"a"); },
                             +[] { return ExcelWriteDateTime(nullptr, 0, 0, 1, QV_EXCEL_DATE); },
                             +[] { return ExcelWriteColumnWidth(nullptr, 0, 1); },
                             +[] { return ExcelWriteDefaultColumnWidth(nullptr, 1); },
                             +[] { return CloseExcelFile(nullptr); }}) {
        EXPECT_EQ(call(), 0);
    }
}

TEST_F(ExcelWriterTest, AFailedWriteFlushOrReplaceKeepsThePreviousFile)
{
    WriteSample("keep.xls");
    const std::string before = ReadFile(Path("keep.xls"));
    // Taken before the faults, so that a leftover under any name shows as a difference.
    const std::vector<std::string> names = Names();
    for (const UINT fault : {QV_FAULT_WRITEFILE, QV_FAULT_FLUSHFILEBUFFERS, QV_FAULT_MOVEFILEEX}) {
        ExcelWriter* w = CreateExcelFile(WidePath("keep.xls").c_str());
        ASSERT_NE(w, nullptr);
        for (uint16_t row = 0; row < 3000; ++row) ExcelWriteDouble(w, row, 0, row * 0.5);
        // Armed only after the cells, so that the failure falls within CloseExcelFile.
        QvFailFileCall(fault, 1);
        EXPECT_EQ(CloseExcelFile(w), 0) << "fault " << fault;
        // Disarmed before the folder is looked at and the next round begins, so that one fault
        // cannot reach into another case.
        QvFailFileCall(fault, 0);
        EXPECT_EQ(ReadFile(Path("keep.xls")), before);
        EXPECT_EQ(Names(), names) << "no temporary file left";
    }
}

} // namespace
