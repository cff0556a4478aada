// The Excel workbook import: BIFF8 and BIFF5 streams built record by record
// from the published record layouts, written into compound files through
// the program's own storage layer, plain BIFF2 and BIFF4 files, and the
// shared-string table split across CONTINUE records in both widths.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/base/date_time.h"
#include "app/base/storage_stream.h"
#include "app/base/ui_strings.h"
#include "app/document/modified_flags.h"
#include "app/io/excel_common.h"
#include "app/io/import_stage.h"
#include "app/io/io_services.h"
#include "app/io/xls_import.h"
#include "app/worksheet/column_properties.h"
#include "app/worksheet/worksheet_fixture.h"
#include "app/worksheet/worksheet_store.h"
#include "common/english_bundle.h"
#include "common/test_folder.h"
#include "common/utf8.h"
#include "lang/base_ids.h"
#include "lang/io_ids.h"
#include "platform/dialog_testing.h"
#include "platform/testing.h"

namespace {

using worksheet_test::WorksheetTest;

// The scripted answers wait for the sheet choice under this dialog number and reach its list box
// through the second one.
constexpr UINT kSelectWorksheetDialog = 3054;
constexpr int kSheetList = 7046;

using Bytes = std::vector<uint8_t>;

// Low byte first, as the records store numbers: 0x0600 goes out as 00 06. Bits above the sixteenth
// are dropped by the casts, so a count passed here must fit 16 bits.
void Put16(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
// The low half goes first, so that the four bytes together are little-endian as well.
void Put32(Bytes& b, uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
// Takes the bit pattern through memcpy and writes the low word first. For 1.5 the upper word is
// 0x3FF80000, so the eight bytes end in 00 00 F8 3F.
void PutDouble(Bytes& b, double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    Put32(b, uint32_t(bits));
    Put32(b, uint32_t(bits >> 32));
}
void PutBytes(Bytes& b, std::string_view s) { b.insert(b.end(), s.begin(), s.end()); }

// A record stream as the file holds it.
struct Stream {
    Bytes bytes;
    // Appends the record's id, the length of its body and the body, and returns where the id
    // stands. The body therefore starts at the returned offset + 4, which callers add before
    // patching a field. The length field has 16 bits, so a body must stay below 65,536 bytes.
    size_t Record(uint16_t id, const Bytes& body)
    {
        const size_t at = bytes.size();
        Put16(bytes, id);
        Put16(bytes, uint32_t(body.size()));
        bytes.insert(bytes.end(), body.begin(), body.end());
        return at;
    }
    // Overwrites four bytes in place, low byte first. They must already be in the stream: this
    // fills in a placeholder and does not grow the vector.
    void Patch32(size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(v >> (8 * i));
    }
};

// The six bytes that open the cell records: row, column, index of the XF. Row comes first here,
// while the worksheet helpers Value, Entered, Number and Text take the column first, so
// NumberCell(1, 0, ...) is checked with Value(0, 1).
Bytes Cell(uint32_t row, uint32_t column, uint32_t xf)
{
    Bytes b;
    Put16(b, row);
    Put16(b, column);
    Put16(b, xf);
    return b;
}
// The common six bytes and an 8-byte double, 14 bytes in all; the formula cells of the tests start
// from this layout and add to it.
Bytes NumberCell(uint32_t row, uint32_t column, uint32_t xf, double v)
{
    Bytes b = Cell(row, column, xf);
    PutDouble(b, v);
    return b;
}
// A number packed into one 32-bit RK word, under XF 0, so no date or time format applies to it.
Bytes RkCell(uint32_t row, uint32_t column, uint32_t rk)
{
    Bytes b = Cell(row, column, 0);
    Put32(b, rk);
    return b;
}
// A BIFF8 text: count, option byte 0 (8-bit), characters.
Bytes Label8(uint32_t row, uint32_t column, std::string_view latin1)
{
    Bytes b = Cell(row, column, 0);
    Put16(b, uint32_t(latin1.size()));
    b.push_back(0);
    PutBytes(b, latin1);
    return b;
}
// Type 5 opens the workbook globals and 0x10 a worksheet. The body has 16 bytes (2 + 2 + 3 * 4),
// and the test of damaged offsets counts on that size to find the first BOUNDSHEET.
Bytes Bof(uint16_t type)
{
    Bytes b;
    Put16(b, 0x0600);
    Put16(b, type);
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 0);
    return b;
}
// The number format's index sits at byte 2 and the rest is zero up to the 20 bytes of a BIFF8 XF.
// With its header such a record takes 24 bytes, which the test of damaged offsets also counts on.
Bytes Xf(uint32_t format)
{
    Bytes b;
    Put16(b, 0);
    Put16(b, format);
    b.resize(20, 0);
    return b;
}

// One sheet to be written by Workbook(): the records are id and body pairs and go out in this
// order between the sheet's BOF and EOF. Order matters where a record belongs to the one before
// it, as a STRING does to its FORMULA.
struct Sheet {
    std::string name;
    bool hidden = false;
    std::vector<std::pair<uint16_t, Bytes>> records;
};

// A BIFF8 workbook: globals (XF 0 general, XF 1 format 14, XF 2 format 20,
// extra records), a BOUNDSHEET per sheet, then the sheets.
Bytes Workbook(const std::vector<Sheet>& sheets, const std::vector<std::pair<uint16_t, Bytes>>& globals = {})
{
    // The BOUNDSHEET records come before the sheets they point to, so their offsets are written as
    // 0 first and patched when each sheet's position is known. A cell's XF index counts the three
    // XF records in the order written: 1 is a date, 2 a time.
    Stream s;
    s.Record(0x0809, Bof(5));
    s.Record(0x00E0, Xf(0));
    s.Record(0x00E0, Xf(14));
    s.Record(0x00E0, Xf(20));
    for (const auto& [id, body] : globals) s.Record(id, body);
    std::vector<size_t> offsets;
    for (const Sheet& sheet : sheets) {
        Bytes b;
        // Placeholder for the stream offset of the sheet's BOF.
        Put32(b, 0);
        b.push_back(sheet.hidden ? 1 : 0);
        b.push_back(0);
        // The name's length takes one byte and the 0 after it says 8-bit characters, so a name may
        // have at most 255 of them.
        b.push_back(uint8_t(sheet.name.size()));
        b.push_back(0);
        PutBytes(b, sheet.name);
        // The offset field is the first in the body, just behind the 4-byte header. Without extra
        // globals the first one lies at 20 + 3 * 24 + 4 = 96.
        offsets.push_back(s.Record(0x0085, b) + 4);
    }
    s.Record(0x000A, {});
    for (size_t i = 0; i < sheets.size(); ++i) {
        // The stream's size at this moment is where the next record begins, so the patch has to
        // come before the sheet's BOF is appended.
        s.Patch32(offsets[i], uint32_t(s.bytes.size()));
        s.Record(0x0809, Bof(0x10));
        for (const auto& [id, body] : sheets[i].records) s.Record(id, body);
        s.Record(0x000A, {});
    }
    return s.bytes;
}

// A failed ASSERT returns from this helper only; the test that called it runs on and then fails at
// its import as well.
void WriteCompound(const std::u16string& path, const char16_t* streamName, const Bytes& bytes)
{
    IStorage* storage = CreateCompoundFile(reinterpret_cast<LPCWSTR>(path.c_str()));
    ASSERT_NE(storage, nullptr);
    StorageStream* stream = CreateStorageStream(storage, reinterpret_cast<LPCWSTR>(streamName), false);
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(WriteStreamBytes(stream, bytes.data(), uint32_t(bytes.size())), bytes.size());
    // The stream is closed before the storage that holds it, and both results are checked, since a
    // write may fail as late as the close.
    ASSERT_TRUE(CloseStorageStream(stream));
    ASSERT_TRUE(CloseCompoundFile(storage));
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::u16string UiString(uint32_t id)
{
    FixedString<kMessageCapacity> text;
    LoadUiString(id, text);
    return std::u16string(text.view());
}

// The text of the last message box that AnswerMessageBox answered. It is a static behind a
// function because the dialog callback is a lambda without captures. It outlives a test, so it is
// cleared in SetUp and again before a second message is compared.
std::u16string& ShownMessage()
{
    static std::u16string text;
    return text;
}
// Queues the answer to one message box. It must be called before the import, which shows the box
// and waits inside the call. The text is fetched between the box's arrival and the press, because
// the press closes the window.
void AnswerMessageBox(int button = IDOK)
{
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerCall(
        [](HWND box, void*) {
            WCHAR text[512] = {};
            // Item 0xFFFF is the message's own static text. At most 511 characters are kept, with
            // the closing zero.
            GetWindowTextW(GetDlgItem(box, 0xFFFF), text, 512);
            ShownMessage() = text;
        },
        nullptr);
    QvAnswerPress(button);
}

// Each test builds a file, imports it through ImportXlsFile and looks at the worksheet cells.
// Dialog answers, the string library, the import services and the code page are global to the
// program, so SetUp and TearDown put them into a known state around each test.
class XlsImport : public WorksheetTest {
protected:
    void SetUp() override
    {
        WorksheetTest::SetUp();
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        // The address of the member is handed over, not the handle, so TearDown takes the source
        // away before the fixture is destroyed.
        SetUiStringLibrarySource(&english_);
        ImportExportServices services{};
        // An empty function in place of the service, so that a call through the pointer has
        // somewhere to go; the tests do not look at the name it would receive.
        services.SetImportedFromFile = [](WideView) {};
        SetImportExportServices(services);
        QvClearDialogAnswers();
        ShownMessage().clear();
        folder_ = qvtest::ConfigFolder() + "/xls_import";
        // The folder's name is the same for every test of this fixture, so it may exist already;
        // the result is not checked for that reason.
        mkdir(folder_.c_str(), 0755);
    }
    void TearDown() override
    {
        QvClearDialogAnswers();
        // One test switches to code page 1251; this brings back 1252 for the tests after it, even
        // when that test stopped at a failed ASSERT.
        QvSetAnsiCodePage(1252);
        SetImportExportServices(ImportExportServices{});
        SetUiStringLibrarySource(nullptr);
        WorksheetTest::TearDown();
    }
    std::u16string PathOf(const std::string& name) { return qvtest::Wide(folder_ + "/" + name); }
    // Writes book.xls anew on each call and imports it. BIFF8 streams go in under the default name
    // "Workbook"; the BIFF5 test passes "Book".
    bool ImportCompound(const Bytes& stream, const char16_t* streamName = u"Workbook")
    {
        const std::u16string path = PathOf("book.xls");
        WriteCompound(path, streamName, stream);
        return ImportXlsFile(WideView(std::u16string_view(path)));
    }
    bool ImportPlain(const Bytes& bytes)
    {
        const std::string name = folder_ + "/plain.xls";
        // The unnamed ofstream is destroyed at the end of this statement, which flushes and closes
        // the file before the import opens it.
        std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        const std::u16string path = qvtest::Wide(name);
        return ImportXlsFile(WideView(std::u16string_view(path)));
    }
    // A document with one cell, to see that a refused import leaves it.
    void FillDocument()
    {
        Number(0, 1, 42.0);
        Text(1, 0, u"keep");
    }
    // Checks the two cells FillDocument puts in, so the two must be changed together. A refused
    // import passes only if it neither cleared nor overwrote them.
    void ExpectDocumentKept(const char* what)
    {
        SCOPED_TRACE(what);
        EXPECT_DOUBLE_EQ(Value(0, 1), 42.0);
        EXPECT_EQ(Entered(1, 0), u"keep");
    }
    HMODULE english_ = nullptr;
    std::string folder_;
};

// The values a BIFF8 reader must give for each cell kind; the RK words are
// those of the record description (0x2: 0, 0x193: 100/100, 0x197: 101/100,
// 0x3FF80000: the upper word of 1.5, 0xFFFFFFFE: -1).
TEST_F(XlsImport, EveryCellKindOfABiffEightSheet)
{
    // A FORMULA has the layout of a number cell up to its cached result; the eight bytes added
    // stand for the fields behind it.
    Bytes formulaNumber = NumberCell(3, 0, 0, 2.5);
    formulaNumber.resize(formulaNumber.size() + 8, 0);
    Bytes formulaText = Cell(3, 1, 0);
    // FF FF in the last two bytes of the result marks it as something other than a number, and the
    // 0 in the first byte as a text. The text itself comes in the STRING record that must follow
    // directly.
    for (uint8_t v : {0, 0, 0, 0, 0, 0, 0xFF, 0xFF}) formulaText.push_back(v);
    formulaText.resize(formulaText.size() + 8, 0);
    Bytes stringRecord;
    Put16(stringRecord, 3);
    stringRecord.push_back(0);
    PutBytes(stringRecord, "abc");
    Bytes boolTrue = Cell(4, 0, 0);
    // Two bytes follow the cell header: the value, then 0 for a boolean or 1 for an error code.
    // The same record id therefore serves the TRUE cell and the error cell.
    boolTrue.push_back(1);
    boolTrue.push_back(0);
    Bytes error = Cell(4, 1, 0);
    error.push_back(7);
    error.push_back(1);
    // Several RK numbers of one row: row, first column, a pair of XF index and RK word per cell,
    // and the last column at the end. Five pairs from column 0 give a last column of 4.
    Bytes mulrk;
    Put16(mulrk, 5);
    Put16(mulrk, 0);
    for (uint32_t rk : {0x2u, 0x193u, 0x197u, 0x3FF80000u, 0xFFFFFFFEu}) {
        Put16(mulrk, 0);
        Put32(mulrk, rk);
    }
    Put16(mulrk, 4);
    // First column 2, last column 3, width 2,560 in 1/256 of a character. That is 10 characters,
    // and the import adds two, hence the 12 expected for both columns.
    Bytes colinfo;
    Put16(colinfo, 2);
    Put16(colinfo, 3);
    Put16(colinfo, 2560);
    Put16(colinfo, 0);
    Put16(colinfo, 0);
    Put16(colinfo, 0);
    Sheet sheet{"Data", false,
                {{0x0204, Label8(0, 0, "name")},
                 {0x0203, NumberCell(1, 0, 0, 7.0)},
                 {0x0203, NumberCell(1, 1, 0, 0.125)},
                 {0x0203, NumberCell(2, 0, 1, 36526.0)},  // 1 January 2000
                 {0x0203, NumberCell(2, 1, 2, 0.5)},      // 12:00
                 {0x027E, RkCell(2, 2, 0x193)},
                 {0x0006, formulaNumber},
                 {0x0006, formulaText},
                 {0x0207, stringRecord},
                 {0x0205, boolTrue},
                 {0x0205, error},
                 {0x00BD, mulrk},
                 {0x007D, colinfo},
                 {0x0204, Label8(6, 0, "123")},
                 {0x0204, Label8(6, 1, "it's")}}};
    // With a single visible sheet no choice is offered, so no dialog answer is queued.
    ASSERT_TRUE(ImportCompound(Workbook({sheet})));
    EXPECT_EQ(Entered(0, 0), u"name");
    EXPECT_DOUBLE_EQ(Value(0, 1), 7.0);
    EXPECT_DOUBLE_EQ(Value(1, 1), 0.125);
    FixedString<kNameCapacity> date;
    // Dates and times arrive as texts in the worksheet's display format, so the expected text is
    // made with the same formatter instead of being spelled out.
    FormatDate(DateSerial(2000, 1, 1), date);
    EXPECT_EQ(Entered(0, 2), date.view());
    FixedString<kNameCapacity> noon;
    FormatTime(0.5, noon);
    EXPECT_EQ(Entered(1, 2), noon.view());
    // 0x193 is 403: its two low bits are set, for an integer and for a division by 100, and 403 >>
    // 2 = 100, which gives 1.
    EXPECT_DOUBLE_EQ(Value(2, 2), 1.0);
    EXPECT_DOUBLE_EQ(Value(0, 3), 2.5) << "a formula's cached number";
    EXPECT_EQ(Entered(1, 3), u"abc") << "the STRING after a FORMULA";
    EXPECT_EQ(Entered(0, 4), u"1") << "TRUE";
    EXPECT_TRUE(Entered(1, 4).empty()) << "an error cell stays empty";
    const double rk[] = {0.0, 1.0, 1.01, 1.5, -1.0};
    for (int32_t c = 0; c < 5; ++c) EXPECT_DOUBLE_EQ(Value(c, 5), rk[c]) << "MULRK column " << c;
    EXPECT_EQ(GetColumnWidth(2), 12) << "COLINFO 2,560";
    EXPECT_EQ(GetColumnWidth(3), 12);
    // Value gives NaN for a cell that holds a text, so this fails if the label "123" were turned
    // into a number.
    EXPECT_TRUE(std::isnan(Value(0, 6))) << "a label that looks like a number stays a text";
    EXPECT_EQ(Entered(1, 6), u"it's") << "an apostrophe inside a label is kept";
}

TEST_F(XlsImport, RkValuesAndTheirDecimals)
{
    // The record description's examples.
    const struct {
        uint32_t rk;
        double value;
        // 2 where the RK word asks for the division by 100, 0 for a plain integer, and -1 for a
        // word that holds the top of a double, whose decimals the word does not tell.
        int32_t decimals;
    } cases[] = {{0x2, 0.0, 0}, {0x193, 1.0, 2}, {0x197, 1.01, 2}, {0x3FF80000, 1.5, -1}, {0xFFFFFFFE, -1.0, 0}};
    for (const auto& c : cases) {
        // 99 is expected by no case, so a decoder that leaves the argument untouched is noticed.
        int32_t decimals = 99;
        // The lowest bit asks for the division by 100 and the next one marks an integer. 0x197 is
        // 407, 407 >> 2 = 101, so 1.01. 0xFFFFFFFE is a signed integer: shifted with its sign it
        // gives -1. 0x3FF80000 has neither bit and is the upper word of 1.5.
        EXPECT_DOUBLE_EQ(DecodeRk(c.rk, decimals), c.value) << std::hex << c.rk;
        EXPECT_EQ(decimals, c.decimals) << std::hex << c.rk;
    }
}

TEST_F(XlsImport, SerialsBeforeMarchNineteenHundredAreNotADayEarly)
{
    // The 1900 system counts a 29 February 1900 that did not exist, as day 60. Days from 61 on are
    // thus one higher than the real count and need a different shift from days 1 to 59. The 1904
    // system starts at 0 and has no such gap: its 35,064 is the same day as 36,526, a difference
    // of 1,462.
    const struct {
        double value;
        bool date1904;
        int32_t year, month, day;
    } cases[] = {{1, false, 1900, 1, 1},  {59, false, 1900, 2, 28}, {61, false, 1900, 3, 1},
                 {36526, false, 2000, 1, 1}, {0, true, 1904, 1, 1}, {35064, true, 2000, 1, 1}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(SpreadsheetDayToSerial(c.value, c.date1904), DateSerial(c.year, c.month, c.day)) << c.value;
    // The day that never was lands on 1 March, not on 28 February twice.
    EXPECT_DOUBLE_EQ(SpreadsheetDayToSerial(60, false), DateSerial(1900, 3, 1));
}

// SST split the way writers split it: a CONTINUE inside a string's
// characters, where the rest changes from 8-bit to UTF-16, and one that
// falls between two strings (its first string's count starts with 0x01).
TEST_F(XlsImport, SharedStringsSplitAcrossContinueRecords)
{
    // The table is filled by hand as the reader would have gathered it: the record bodies joined
    // in Bytes without their headers, and in Boundaries the offset at which each CONTINUE body
    // began.
    SharedStringTable table;
    table.Present = true;
    Bytes& b = table.Bytes;
    // Total and unique count of the strings, both 4 here.
    Put32(b, 4);
    Put32(b, 4);
    // The count is in characters, not bytes, so it stays 5 although the string is stored half in
    // 8-bit and half in UTF-16.
    Put16(b, 5);   // "abcdé" ...
    b.push_back(0);
    PutBytes(b, "ab");
    table.Boundaries.push_back(uint32_t(b.size()));
    // A CONTINUE that falls inside the characters starts with an option byte of its own. It
    // belongs to neither the text nor the count, and the width it gives holds for the rest of the
    // string.
    b.push_back(1);  // ... the rest in UTF-16
    for (char16_t c : std::u16string(u"cdé")) Put16(b, c);
    // This boundary lies between two strings, where no extra option byte is written; the next byte
    // already belongs to a count.
    table.Boundaries.push_back(uint32_t(b.size()));
    Put16(b, 0x101);  // a count whose low byte is 1: nothing may be dropped
    b.push_back(0);
    for (int i = 0; i < 0x101; ++i) b.push_back('x');
    Put16(b, 2);  // with one formatting run
    // Option bit 0x08 announces formatting runs: their number stands between the option byte and
    // the characters, and four bytes per run follow the characters.
    b.push_back(0x08);
    Put16(b, 1);
    PutBytes(b, "Zz");
    table.Boundaries.push_back(uint32_t(b.size()));
    // These four bytes have to be skipped across the boundary. If they were missed, the fourth
    // string would be looked for four bytes too early.
    Put32(b, 0);  // the run, in the next record
    Put16(b, 1);
    b.push_back(1);
    Put16(b, u'Ω');
    // Fills Starts from Bytes and Boundaries; the strings can be fetched by index only after this.
    IndexSharedStrings(table);
    ASSERT_EQ(table.Starts.size(), 4u);
    // Room for the longest string of the table, 0x101 = 257 characters.
    FixedString<300> text;
    ASSERT_TRUE(GetSstString(table, 0, text));
    EXPECT_EQ(text.view(), u"abcdé");
    ASSERT_TRUE(GetSstString(table, 1, text));
    EXPECT_EQ(text.view(), std::u16string(0x101, u'x'));
    ASSERT_TRUE(GetSstString(table, 2, text));
    EXPECT_EQ(text.view(), u"Zz");
    ASSERT_TRUE(GetSstString(table, 3, text));
    EXPECT_EQ(text.view(), u"Ω");
    EXPECT_FALSE(GetSstString(table, 4, text)) << "beyond the table";
}

TEST_F(XlsImport, LabelSstCellsAndLatinOneUnderAnotherCodePage)
{
    // Under code page 1251 the byte E9 is a Cyrillic letter, so an import that sent compressed
    // texts through the system's code page would show й where é is expected.
    QvSetAnsiCodePage(1251);
    Bytes sst;
    Put32(sst, 2);
    Put32(sst, 2);
    Put16(sst, 3);
    sst.push_back(0);
    PutBytes(sst, "\xE9\xDF\xFF");  // é ß ÿ as the low bytes of UTF-16
    Put16(sst, 2);
    sst.push_back(1);
    Put16(sst, u'α');
    Put16(sst, u'中');
    // A LABELSST cell holds no text, only the common six bytes and a 32-bit index into the shared
    // strings, counted from 0.
    Bytes first = Cell(1, 0, 0);
    Put32(first, 0);
    Bytes second = Cell(1, 1, 0);
    Put32(second, 1);
    ASSERT_TRUE(ImportCompound(Workbook({{"S", false, {{0x00FD, first}, {0x00FD, second}, {0x0204, Label8(2, 0, "\xE9")}}}},
                                        {{0x00FC, sst}})));
    EXPECT_EQ(Entered(0, 1), u"éßÿ");
    EXPECT_EQ(Entered(1, 1), u"α中");
    EXPECT_EQ(Entered(0, 2), u"é") << "a compressed LABEL is Latin-1 too";
}

TEST_F(XlsImport, TheSheetChoiceSkipsHiddenSheetsAndReadsTheOneChosen)
{
    const std::vector<Sheet> sheets = {{"One", false, {{0x0203, NumberCell(1, 0, 0, 1.0)}}},
                                       {"Secret", true, {{0x0203, NumberCell(1, 0, 0, 99.0)}}},
                                       {"Two", false, {{0x0203, NumberCell(1, 0, 0, 2.0)}}},
                                       {"Three", false, {{0x0203, NumberCell(1, 0, 0, 3.0)}}}};
    // The answers are queued before the import because the dialog opens and closes inside that
    // call.
    QvAnswerDialog(kSelectWorksheetDialog);
    // The list holds the visible sheets only: One is 0, Two is 1 and Three is 2. If the hidden
    // sheet were counted, index 2 would pick Two and the value would be 2.
    QvAnswerChooseItem(kSheetList, 2);
    QvAnswerPress(IDOK);
    ASSERT_TRUE(ImportCompound(Workbook(sheets)));
    EXPECT_DOUBLE_EQ(Value(0, 1), 3.0) << "the third visible sheet";
    EXPECT_EQ(QvPendingDialogAnswers(), 0u);

    // One visible sheet behind a hidden one is read without asking.
    ASSERT_TRUE(ImportCompound(Workbook({sheets[1], sheets[2]})));
    EXPECT_DOUBLE_EQ(Value(0, 1), 2.0);
}

// The choice holds 256 sheets: a workbook of 300 offers the first 256, and
// the last of them is read when chosen.
TEST_F(XlsImport, AWorkbookOfMoreThanTwoHundredFiftySixSheetsOffersTheFirst)
{
    // Each sheet's one number is its own place in the workbook, so the value read tells which
    // sheet was chosen: list index 255 is S256 with 256.
    std::vector<Sheet> sheets;
    for (int i = 1; i <= 300; ++i)
        sheets.push_back({"S" + std::to_string(i), false, {{0x0203, NumberCell(1, 0, 0, double(i))}}});
    // Static because the callback is a lambda without captures and cannot reach a local. It is set
    // to -1 at each run, so a dialog that did not come shows as a wrong count.
    static LRESULT offered;
    offered = -1;
    QvAnswerDialog(kSelectWorksheetDialog);
    QvAnswerCall([](HWND dialog, void*) { offered = SendMessageW(GetDlgItem(dialog, kSheetList), LB_GETCOUNT, 0, 0); },
                 nullptr);
    QvAnswerChooseItem(kSheetList, 255);
    QvAnswerPress(IDOK);
    ASSERT_TRUE(ImportCompound(Workbook(sheets)));
    EXPECT_EQ(offered, 256);
    EXPECT_DOUBLE_EQ(Value(0, 1), 256.0) << "sheet S256";
    EXPECT_EQ(QvPendingDialogAnswers(), 0u);
}

TEST_F(XlsImport, EveryRoadThatReadsNoSheetLeavesTheDocument)
{
    const Sheet sheet{"A", false, {{0x0203, NumberCell(1, 0, 0, 5.0)}}};
    // Index 7 in a workbook that has no shared-string table at all.
    Bytes beyond = Cell(1, 0, 0);
    Put32(beyond, 7);
    // A zero in this record makes the import ask before it reads the sheet, and the road answers
    // No.
    Bytes recalc;
    Put16(recalc, 0);
    // What the message says: the shared-string failure names the damage
    // and that the worksheet was left as it was.
    const struct {
        const char* what;
        Bytes stream;
        int button;
        bool message;
        uint32_t text; // the string shown, 0: not checked
    } roads[] = {
        {"encrypted", Workbook({sheet}, {{0x002F, Bytes(6, 0)}}), IDOK, true, 0},
        {"a shared string beyond the table", Workbook({{"A", false, {{0x00FD, beyond}}}}), IDOK, true,
         IDS_FILE_TEXTS_NOT_READ},
        {"recalculation refused", Workbook({sheet}, {{0x005F, recalc}}), IDNO, true, 0},
        {"sheet choice cancelled", Workbook({sheet, sheet}), IDCANCEL, false, 0},
    };
    // Each road starts from the same state: the document filled, the modified flag cleared after
    // the filling so that only the import could set it, and no answer or message left from the
    // road before.
    for (const auto& road : roads) {
        SCOPED_TRACE(road.what);
        FillDocument();
        SetDocumentModified(false);
        QvClearDialogAnswers();
        ShownMessage().clear();
        if (road.message) {
            AnswerMessageBox(road.button);
        } else {
            QvAnswerDialog(kSelectWorksheetDialog);
            QvAnswerPress(IDCANCEL);
        }
        // The import returns false both for a failure with a message and for a choice the user
        // cancels without one.
        EXPECT_FALSE(ImportCompound(road.stream));
        ExpectDocumentKept(road.what);
        EXPECT_FALSE(IsDocumentModified());
        EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "the message or the dialog was shown";
        if (road.message) {
            EXPECT_FALSE(ShownMessage().empty());
        }
        if (road.text != 0) {
            WCHAR text[kMessageCapacity] = {};
            LoadUiString(road.text, WideSpan(text));
            EXPECT_EQ(ShownMessage(), std::u16string(text));
            EXPECT_NE(ShownMessage().find(u"left as it was"), std::u16string::npos);
        }
    }
}

TEST_F(XlsImport, DamagedWorkbooksAreRefusedWithTheMessage)
{
    // A sheet offset inside the globals, one past the stream's end, no
    // BOF, and a compound file without a workbook stream.
    Bytes inside = Workbook({{"A", false, {}}});
    Bytes past = inside;
    // The BOUNDSHEET's offset: after BOF (4 + 16) and three XFs (3 * 24).
    const size_t offset = 20 + 3 * 24 + 4;
    // Points the sheet at byte 4, which lies in the body of the globals' own BOF and is not the
    // start of a record.
    for (int i = 0; i < 4; ++i) inside[offset + i] = i == 0 ? 4 : 0;
    // 0x7F7F7F7F, about 2.1 thousand million, far beyond the end of this small stream. `past` was
    // copied before `inside` was altered, so each stream has just one wrong offset.
    for (int i = 0; i < 4; ++i) past[offset + i] = 0x7F;
    const struct {
        const char* what;
        Bytes stream;
        const char16_t* name;
    } cases[] = {{"offset inside the globals", inside, u"Workbook"},
                 {"offset past the end", past, u"Workbook"},
                 {"no BOF", Bytes{1, 2, 3, 4, 5, 6}, u"Workbook"},
                 {"no workbook stream", Workbook({{"A", false, {}}}), u"Other"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FillDocument();
        QvClearDialogAnswers();
        AnswerMessageBox();
        EXPECT_FALSE(ImportCompound(c.stream, c.name));
        ExpectDocumentKept(c.what);
        EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "message 254";
    }
    FillDocument();
    AnswerMessageBox();
    EXPECT_FALSE(ImportPlain(Bytes{'n', 'o', 't', ' ', 'x', 'l', 's', 0}));
    ExpectDocumentKept("neither a compound file nor BIFF");
}

// Each refusal says what happened: an encrypted workbook is "protected or
// encrypted" (878), a file that is no workbook "could not be read" (882).
TEST_F(XlsImport, TheRefusalMessagesSayWhatHappened)
{
    // The numbers are pinned along with the texts, so a renumbering of the string table shows
    // here.
    EXPECT_EQ(IDS_EXCEL_PROTECTED, 878);
    EXPECT_EQ(IDS_EXCEL_NOT_READ, 882);
    const std::u16string protectedText = UiString(IDS_EXCEL_PROTECTED);
    const std::u16string notReadText = UiString(IDS_EXCEL_NOT_READ);
    EXPECT_NE(protectedText.find(u"encrypted"), std::u16string::npos) << qvtest::Utf8(protectedText);
    EXPECT_NE(notReadText.find(u"could not be read"), std::u16string::npos) << qvtest::Utf8(notReadText);

    const Sheet sheet{"A", false, {{0x0203, NumberCell(1, 0, 0, 5.0)}}};
    AnswerMessageBox();
    // The record 0x002F among the globals is enough for the refusal; its body is only zeros and
    // nothing is decrypted.
    EXPECT_FALSE(ImportCompound(Workbook({sheet}, {{0x002F, Bytes(6, 0)}})));
    EXPECT_EQ(ShownMessage(), protectedText) << "an encrypted BIFF8 workbook";

    // Cleared so that the first import's text cannot stand in for a second message that did not
    // come.
    ShownMessage().clear();
    AnswerMessageBox();
    EXPECT_FALSE(ImportPlain(Bytes{'n', 'o', 't', ' ', 'x', 'l', 's', 0}));
    EXPECT_EQ(ShownMessage(), notReadText) << "a file that is no workbook";
}

TEST_F(XlsImport, AReadOnlyWorkbookIsReadAndLeftUnchanged)
{
    const std::u16string path = PathOf("readonly.xls");
    WriteCompound(path, u"Workbook", Workbook({{"A", false, {{0x0203, NumberCell(1, 0, 0, 8.0)}}}}));
    const std::string name = folder_ + "/readonly.xls";
    ASSERT_EQ(chmod(name.c_str(), 0444), 0);
    // Taken after the mode is changed and before the import, so the comparison at the end covers
    // whatever the import itself might do to the file.
    const std::string before = ReadAll(name);
    ASSERT_TRUE(ImportXlsFile(WideView(std::u16string_view(path))));
    EXPECT_DOUBLE_EQ(Value(0, 1), 8.0);
    struct stat st{};
    ASSERT_EQ(stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    EXPECT_EQ(ReadAll(name), before);
    // Writable again, so that a later run can create the file anew.
    chmod(name.c_str(), 0644);
}

TEST_F(XlsImport, BiffFiveTextsInTheWorkbookCodePage)
{
    // A BIFF5 stream: CODEPAGE 1251, a LABEL with an 8-bit Cyrillic text.
    Stream s;
    // A BIFF5 BOF has 8 bytes, half of the BIFF8 one, so Bof() cannot be used here.
    Bytes bof;
    Put16(bof, 0x0500);
    Put16(bof, 5);
    Put32(bof, 0);
    s.Record(0x0809, bof);
    Bytes cp;
    Put16(cp, 1251);
    s.Record(0x0042, cp);
    Bytes sheet;
    Put32(sheet, 0);
    sheet.push_back(0);
    sheet.push_back(0);
    // In BIFF5 the name's characters follow its length byte directly, without the option byte of
    // BIFF8.
    sheet.push_back(1);
    PutBytes(sheet, "A");
    const size_t at = s.Record(0x0085, sheet) + 4;
    s.Record(0x000A, {});
    s.Patch32(at, uint32_t(s.bytes.size()));
    Bytes bof2 = bof;
    // Byte 2 is the low byte of the type: 5 for the globals becomes 0x10 for the worksheet.
    bof2[2] = 0x10;
    s.Record(0x0809, bof2);
    Bytes label = Cell(1, 0, 0);
    // The 16-bit count is followed at once by 8-bit characters. No option byte tells their
    // meaning, so the CODEPAGE record has to: in 1251, CC E8 F0 is Мир.
    Put16(label, 3);
    PutBytes(label, "\xCC\xE8\xF0");  // Мир
    s.Record(0x0204, label);
    s.Record(0x000A, {});
    ASSERT_TRUE(ImportCompound(s.bytes, u"Book"));
    EXPECT_EQ(Entered(0, 1), u"Мир");
}

TEST_F(XlsImport, PlainBiffTwoAndFourFiles)
{
    // BIFF2: BOF 0x0009, INTEGER, NUMBER, LABEL with attribute bytes.
    Stream two;
    two.Record(0x0009, Bytes{0, 0, 0x10, 0});
    // Row 1, column 0, then three attribute bytes where later versions have an XF index; the value
    // comes at byte 7.
    Bytes integer = {1, 0, 0, 0, 0, 0, 0};
    // The largest value an INTEGER holds. Read as a signed number it would come out as -1.
    Put16(integer, 65535);
    two.Record(0x0002, integer);
    Bytes number = {1, 0, 1, 0, 0, 0, 0};
    PutDouble(number, -2.5);
    two.Record(0x0003, number);
    // Row 0, column 0, three attribute bytes and a length of a single byte, 3.
    Bytes label = {0, 0, 0, 0, 0, 0, 0, 3};
    PutBytes(label, "abc");
    two.Record(0x0004, label);
    two.Record(0x000A, {});
    ASSERT_TRUE(ImportPlain(two.bytes));
    EXPECT_DOUBLE_EQ(Value(0, 1), 65535.0);
    EXPECT_DOUBLE_EQ(Value(1, 1), -2.5);
    EXPECT_EQ(Entered(0, 0), u"abc");

    // BIFF4: a FORMAT "d-mmm-yy" (ordinal 0), an XF naming it, a date cell.
    Stream four;
    four.Record(0x0409, Bytes{0, 4, 0x10, 0, 0, 0});
    Bytes general = {0, 0, 7};
    PutBytes(general, "General");
    four.Record(0x041E, general);
    Bytes dateFormat = {0, 0, 8};
    PutBytes(dateFormat, "d-mmm-yy");
    four.Record(0x041E, dateFormat);
    // The second byte of an XF names its FORMAT by place: 0 is General and 1 is d-mmm-yy. The
    // cell's XF index counts the XF records in turn, so the cell with XF 1 leads to the date
    // format.
    four.Record(0x0443, Bytes{0, 0, 0, 0});
    four.Record(0x0443, Bytes{0, 1, 0, 0});
    four.Record(0x0203, NumberCell(1, 0, 1, 36526.0));
    // The same number under the General format must stay a number, which shows that the format
    // alone makes the date.
    four.Record(0x0203, NumberCell(1, 1, 0, 36526.0));
    four.Record(0x000A, {});
    ASSERT_TRUE(ImportPlain(four.bytes));
    FixedString<kNameCapacity> date;
    FormatDate(DateSerial(2000, 1, 1), date);
    EXPECT_EQ(Entered(0, 1), date.view());
    EXPECT_DOUBLE_EQ(Value(1, 1), 36526.0);

    // An encrypted plain file.
    Stream locked;
    locked.Record(0x0209, Bytes{0, 3, 0x10, 0});
    locked.Record(0x002F, Bytes(4, 0));
    FillDocument();
    // Two answers, because this refusal shows two message boxes one after the other; the pending
    // count of 0 below proves that both came.
    AnswerMessageBox();
    AnswerMessageBox();
    EXPECT_FALSE(ImportPlain(locked.bytes));
    ExpectDocumentKept("encrypted BIFF3");
    EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "messages 250 and 254";
}

TEST_F(XlsImport, DamagedRecordsNeverReadPastTheStream)
{
    // Cut records of every kind, a MULRK whose pairs run past its body, a
    // LABEL whose length exceeds the record.
    Bytes shortMulrk;
    // Row 1, first column 0, one whole pair with 1 in it, and two bytes more. The whole pair must
    // still be read.
    Put16(shortMulrk, 1);
    Put16(shortMulrk, 0);
    Put16(shortMulrk, 0);
    Put32(shortMulrk, 0x193);
    Put16(shortMulrk, 0);  // half a pair
    Bytes longLabel = Cell(1, 1, 0);
    // Claims 200 UTF-16 characters, which would need 400 bytes, where only two follow.
    Put16(longLabel, 200);
    longLabel.push_back(1);
    PutBytes(longLabel, "ab");
    std::vector<std::pair<uint16_t, Bytes>> records = {{0x00BD, shortMulrk}, {0x0204, longLabel}};
    // Each of these bodies has three bytes, fewer than the six of a cell header, so not even the
    // column is complete.
    for (uint16_t id : {0x0203, 0x0204, 0x0205, 0x0006, 0x0207, 0x027E, 0x00BD, 0x00FD, 0x007D, 0x0055})
        records.push_back({id, Bytes{1, 0, 0}});
    const Bytes stream = Workbook({{"A", false, records}});
    // Damaged cell records are passed over and do not make the whole sheet fail.
    EXPECT_EQ(ReadBiffWorkbook(kBiff8Version, stream.data(), stream.size(), nullptr), BiffOutcome::Read);
    // The same stream given with a length of 0, 7, 14 and so on, so that the end falls within
    // headers, bodies and globals alike. The outcome depends on the cut and is not checked; each
    // call has to come back.
    for (size_t cut = 0; cut < stream.size(); cut += 7)
        ReadBiffWorkbook(kBiff8Version, stream.data(), cut, nullptr);
    ASSERT_TRUE(ImportCompound(stream));
    EXPECT_DOUBLE_EQ(Value(0, 1), 1.0) << "the whole pair of the MULRK";
    // Column 1 is where the half pair of the MULRK would land; no number may appear there.
    EXPECT_TRUE(std::isnan(Value(1, 1)));
}

} // namespace

namespace {

// Workbooks written by other programs (tests/app/io/data/xls/make_xls_files.sh)
// and the cells xlrd reads from them: `list_xls.py *.xls` (xlrd 1.2.0,
// open_workbook(path, formatting_info=True), sheet.cell(r, c).value and
// xlrd.xldate_as_tuple), committed as xlrd.listing.
enum class Kind { Number, Text, Boolean };
// One expected cell. `number` serves numbers and, as 1 or 0, booleans; `text` is UTF-8 and is null
// for the other two kinds, so it may be read only after the kind is checked.
struct PeerCell {
    int32_t row, column;
    Kind kind;
    double number;
    const char* text;
};
// Sheet "Values" of values_office8.xls and values_gnumeric8.xls.
const PeerCell kPeerValues[] = {
    {0, 0, Kind::Text, 0, "n"},          {0, 5, Kind::Text, 0, "joined"},
    {1, 0, Kind::Number, 1.0, nullptr},  {1, 1, Kind::Number, 0.125, nullptr},
    {1, 2, Kind::Boolean, 1, nullptr},   {1, 3, Kind::Text, 0, "plain"},
    {1, 4, Kind::Number, 1.125, nullptr},  // a formula's cached number
    {2, 0, Kind::Number, -2.0, nullptr}, {2, 1, Kind::Number, -2.5, nullptr},
    {2, 2, Kind::Boolean, 0, nullptr},   {2, 3, Kind::Text, 0, "\u00e9 \u00df \u00ff"},
    {2, 4, Kind::Number, -4.5, nullptr}, {3, 0, Kind::Number, 123456789.0, nullptr},
    {3, 1, Kind::Number, 3.141592653589793, nullptr},
    {3, 3, Kind::Text, 0, "\u03b1\u03b2\u03b3"},
    {3, 4, Kind::Number, 246913578.0, nullptr},
    {4, 0, Kind::Number, 1e-300, nullptr}, {4, 1, Kind::Number, 1.5e300, nullptr},
    {4, 3, Kind::Text, 0, "\u4e2d\u6587"}, {4, 5, Kind::Text, 0, "it's"},
    // A row of RK numbers, which the writers keep as MULRK.
    {5, 0, Kind::Number, 10.0, nullptr}, {5, 1, Kind::Number, 20.0, nullptr},
    {5, 2, Kind::Number, 30.0, nullptr}, {5, 3, Kind::Number, 40.0, nullptr},
    {5, 4, Kind::Number, 50.0, nullptr}, {6, 0, Kind::Number, 0.01, nullptr},
    {6, 1, Kind::Number, 1.01, nullptr}, {6, 2, Kind::Number, -1.01, nullptr},
    {6, 3, Kind::Number, 100.5, nullptr}, {6, 4, Kind::Number, 0.0, nullptr},
};
// Sheet "Dates": xldate_as_tuple of each cell (both date systems give the
// same tuples; 1 March 1900 is XLDateNegative under 1904 and left out).
struct PeerDate {
    int32_t row, column;
    int32_t year, month, day, hour, minute, second;
    // True for a cell shown as a time of day: its year, month and day are 0 and only the clock
    // part is compared.
    bool time;
};
const PeerDate kPeerDates[] = {
    {1, 0, 2000, 1, 1, 0, 0, 0, false},   {1, 1, 0, 0, 0, 12, 0, 0, true},
    {1, 2, 2000, 1, 1, 18, 0, 0, false},  {2, 1, 0, 0, 0, 6, 30, 15, true},
    {2, 2, 2024, 2, 29, 6, 45, 0, false}, {3, 0, 2024, 2, 29, 0, 0, 0, false},
    {3, 1, 0, 0, 0, 23, 59, 59, true},    {3, 2, 1999, 12, 31, 0, 0, 0, false},
};

// Adds the import of files from the test data folder to the fixture above. They are opened where
// they lie, not copied, and the expected cells are tables shared by the tests.
class XlsPeerFiles : public XlsImport {
protected:
    // Imports a fixture, choosing the visible sheet at `choice` when asked.
    bool ImportPeer(const std::string& name, int choice = -1)
    {
        QvClearDialogAnswers();
        // Without a choice no answer is queued. With one, the check below that nothing is pending
        // proves the dialog really came.
        if (choice >= 0) {
            QvAnswerDialog(kSelectWorksheetDialog);
            QvAnswerChooseItem(kSheetList, choice);
            QvAnswerPress(IDOK);
        }
        const std::u16string path = qvtest::Wide(std::string(QV_TEST_DATA_DIR "/xls/") + name);
        const bool read = ImportXlsFile(WideView(std::u16string_view(path)));
        EXPECT_EQ(QvPendingDialogAnswers(), 0u) << name;
        return read;
    }
    void ExpectCell(const PeerCell& cell)
    {
        SCOPED_TRACE(testing::Message() << "row " << cell.row << " column " << cell.column);
        switch (cell.kind) {
        // Compared exactly, not nearly: 1.01 and 1e-300 must come out as the same doubles the
        // compiler makes of the literals.
        case Kind::Number: EXPECT_EQ(Value(cell.column, cell.row), cell.number); break;
        case Kind::Text: EXPECT_EQ(Entered(cell.column, cell.row), qvtest::Wide(cell.text)); break;
        // The import writes booleans as the texts 1 and 0, so they are looked up as entered text
        // and not through Value.
        case Kind::Boolean: EXPECT_EQ(Entered(cell.column, cell.row), cell.number ? u"1" : u"0"); break;
        }
    }
    void ExpectDates()
    {
        for (const PeerDate& d : kPeerDates) {
            SCOPED_TRACE(testing::Message() << "row " << d.row << " column " << d.column);
            // The part of a day gone by: 6:30:15 is 23,415 of 86,400 seconds, about 0.271.
            const double fraction = (d.hour * 3600 + d.minute * 60 + d.second) / 86400.0;
            FixedString<kNameCapacity> text;
            if (d.time) {
                FormatTime(fraction, text);
            } else {
                // The clock part is added to the day as the cell had it, so a stamp such as 1
                // January 2000 18:00 goes to the formatter as the serial plus 0.75.
                FormatDate(DateSerial(d.year, d.month, d.day) + fraction, text);
            }
            EXPECT_EQ(Entered(d.column, d.row), text.view());
        }
    }
};

TEST_F(XlsPeerFiles, BiffEightOfBothWritersReadsAsXlrdListsIt)
{
    // An import reads one sheet, so each file is opened three times, with another choice each
    // time.
    for (const char* file : {"values_office8.xls", "values_gnumeric8.xls"}) {
        SCOPED_TRACE(file);
        // Four sheets, "Secret" hidden: the choice offers Values, Dates, Last.
        ASSERT_TRUE(ImportPeer(file, 0));
        for (const PeerCell& cell : kPeerValues) ExpectCell(cell);
        // xlrd widths 1,661 and 8,303 (column 0 and 3), 2,953 elsewhere.
        EXPECT_EQ(GetColumnWidth(0), 1661 / 256 + 2);
        // The division drops the remainder before the two characters of margin are added: 8,303 /
        // 256 gives 32, so 34.
        EXPECT_EQ(GetColumnWidth(3), 8303 / 256 + 2);
        EXPECT_EQ(GetColumnWidth(1), 2953 / 256 + 2);

        ASSERT_TRUE(ImportPeer(file, 1));
        ExpectDates();
        FixedString<kNameCapacity> march;
        FormatDate(DateSerial(1900, 3, 1), march);
        EXPECT_EQ(Entered(0, 2), march.view()) << "xlrd: 61.0 (1900, 3, 1)";

        // Index 2 is the fourth sheet of the file, as the hidden one is not in the list.
        ASSERT_TRUE(ImportPeer(file, 2));
        EXPECT_EQ(Entered(0, 0), u"last");
        EXPECT_EQ(Value(0, 1), 3.0);
    }
}

TEST_F(XlsPeerFiles, TheNineteenOhFourDateSystem)
{
    // xlrd: datemode 1; 2000-01-01 is 35064.0, 1900-03-01 is -1401.0.
    for (const char* file : {"dates1904_office8.xls", "dates1904_gnumeric8.xls"}) {
        SCOPED_TRACE(file);
        // No choice is passed, so the import must read the dates without asking for a sheet.
        ASSERT_TRUE(ImportPeer(file));
        ExpectDates();
        FixedString<kNameCapacity> march;
        FormatDate(DateSerial(1900, 3, 1), march);
        // 1 March 1900 is 61 in the 1900 system and 61 - 1,462 = -1,401 here, so a negative day
        // number has to be accepted as a date.
        EXPECT_EQ(Entered(0, 2), march.view()) << "a day before the 1904 epoch";
    }
}

TEST_F(XlsPeerFiles, BiffSevenOfTheSecondWriter)
{
    // Its numbers, booleans and 8-bit texts; it labels the workbook with
    // code page 1200 and writes its other texts as UTF-16 bytes, which
    // xlrd cannot read either, so those are left out.
    ASSERT_TRUE(ImportPeer("values_gnumeric7.xls", 0));
    const auto ascii = [](const char* text) {
        // The cast matters where char is signed: a byte of 0x80 or more would then be negative and
        // the comparison would not see it.
        for (const char* p = text; *p; ++p)
            if (static_cast<unsigned char>(*p) >= 0x80) return false;
        return true;
    };
    // The kind is tested first, since numbers and booleans have a null text that the lambda must
    // not walk through.
    for (const PeerCell& cell : kPeerValues)
        if (cell.kind != Kind::Text || ascii(cell.text)) ExpectCell(cell);
    EXPECT_EQ(GetColumnWidth(3), 8303 / 256 + 2);
    ASSERT_TRUE(ImportPeer("values_gnumeric7.xls", 1));
    ExpectDates();
}

// 10,000 unique texts, their shared-string table split by each writer
// wherever its records fill; xlrd's listing holds every 1,111th row. The
// second writer puts the CJK ones in RSTRING records, in UTF-16.
TEST_F(XlsPeerFiles, TenThousandSharedStrings)
{
    // Rebuilds the text of a row from its number alone: five digits with leading zeros, and the
    // remainder by 4 picks plain, Latin-1, Greek or Chinese characters. So 8-bit and UTF-16
    // strings alternate throughout the table.
    const auto textOf = [](int i) {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%05d", i);
        switch (i % 4) {
        case 0: return "text " + std::string(digits);
        case 1: return "caf\u00e9 " + std::string(digits) + " \u00df\u00ff";
        case 2: return "\u03b1\u03b2\u03b3 " + std::string(digits);
        default: return "\u4e2d\u6587 " + std::string(digits);
        }
    };
    EXPECT_EQ(textOf(3333), "caf\u00e9 03333 \u00df\u00ff") << "xlrd: 3333 0 text 'café 03333 ßÿ'";
    EXPECT_EQ(textOf(1111), "\u4e2d\u6587 01111") << "xlrd: 1111 0 text '中文 01111'";
    for (const char* file : {"strings_office8.xls", "strings_gnumeric8.xls"}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(ImportPeer(file));
        // Counts all rows that differ, but only the first four are reported one by one; a table
        // misread from some point on would otherwise print thousands of lines.
        int wrong = 0;
        // The first row is the header: its text the variable's name.
        EXPECT_EQ(Entered(0, 0), u"text_00000");
        // Starts at 1 because row 0 has become the column's name, in which the space of "text
        // 00000" is an underscore.
        for (int i = 1; i < 10000; ++i)
            if (Entered(0, i) != qvtest::Wide(textOf(i)) && ++wrong < 5)
                ADD_FAILURE() << "row " << i << ": " << qvtest::Utf8(std::u16string(Entered(0, i)));
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace
