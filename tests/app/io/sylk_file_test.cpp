// The SYLK import and export over the worksheet: the records of the
// format read from small files, the escapes both ways (every character
// from U+0080 to U+0DFF and the accent table), dates under pictures, the
// lines the export writes, our own files read back bit for bit under both
// number locales, and failed writes that keep the old file.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <string>
#include <vector>

#include "app/base/date_time.h"
#include "app/base/number_format.h"
#include "app/io/import_stage.h"
#include "app/io/dif_file.h"
#include "app/io/sylk_file.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/column_properties.h"
#include "app/worksheet/file_dispatch.h"
#include "app/worksheet/worksheet_store.h"
#include "interchange_fixture.h"

namespace {

using interchange_test::InterchangeTest;
using interchange_test::Look;
using interchange_test::NotedSources;

const std::string kEsc(1, '\x1B');

class SylkFile : public InterchangeTest {
protected:
    bool Import(const std::string& bytes, const std::string& name = "in.slk")
    {
        qvtest::WriteFile(Path(name), bytes);
        return ImportSylkFile(At(name));
    }
    std::vector<std::string> Export(const std::string& name = "out.slk")
    {
        EXPECT_TRUE(ExportSylkFile(At(name)));
        return Lines(qvtest::ReadFile(Path(name)));
    }
    static std::vector<std::string> CellLines(const std::vector<std::string>& lines)
    {
        std::vector<std::string> cells;
        for (const std::string& line : lines) {
            if (!line.empty() && (line[0] == 'C' || line.rfind("F;P", 0) == 0)) cells.push_back(line);
        }
        return cells;
    }
};

TEST_F(SylkFile, TheIdCellAndEndExample)
{
    ASSERT_TRUE(Import("ID;PWXL\r\nC;Y1;X1;K\"Name\"\r\nC;Y2;K3.5\r\nE\r\nC;Y3;X1;K9\r\n"));
    EXPECT_EQ(Entered(0, 0), u"Name");
    EXPECT_EQ(Value(0, 1), 3.5) << "X stays from the record before";
    EXPECT_EQ(LastUsedRow, 1) << "nothing after E";
    ASSERT_EQ(NotedSources().size(), 1u);
    // Our files' ID record, as older versions wrote it and as it is now.
    for (const char* id : {"ID;QUORVEL", "ID;PQUORVEL"}) {
        FreeWorksheetStore();
        InitWorksheetStore();
        ASSERT_TRUE(Import(std::string(id) + "\r\nC;Y1;X1;K\"Name\"\r\nC;Y2;K3.5\r\nE\r\n")) << id;
        EXPECT_EQ(Value(0, 1), 3.5) << id;
    }
}

TEST_F(SylkFile, APictureMakesTheNextValueADate)
{
    ASSERT_TRUE(Import("ID;P\r\nP;PGeneral\r\nP;Pdd/mm/yyyy\r\nC;Y1;X2;K\"d\"\r\nF;P1;FD0G;X2;Y3\r\nC;K36526\r\n"
                       "C;Y4;K36526\r\nE\r\n"));
    EXPECT_EQ(GetColumnType(1), kColumnDate);
    EXPECT_EQ(Value(1, 2), DateSerial(2000, 1, 1));
    EXPECT_EQ(Value(1, 3), 36526.0) << "the marks are off after one value";
}

// Pictures are told apart by the workbook reader's date and time tests.
TEST_F(SylkFile, PicturesMarkDatesAndTimesAsWorkbookFormatsDo)
{
    struct Case {
        const char* Picture;
        uint8_t Type; // the column's type after a value under the picture
    };
    const Case cases[] = {
        {"m/d/yy", kColumnDate},          {"d-mmm-yy", kColumnDate},
        {"h:mm AM/PM", kColumnTime},      {"[h]:mm:ss", kColumnTime},
        {"yyyy-mm-dd hh:mm", kColumnDateTime}, {"0.00", kColumnGeneral},
        {"[Blue]General", kColumnGeneral}, {"0%", kColumnGeneral},
    };
    for (const Case& c : cases) {
        FreeWorksheetStore();
        InitWorksheetStore();
        ASSERT_TRUE(Import(std::string("P;P") + c.Picture + "\r\nC;Y1;X1;K\"d\"\r\nF;P0\r\nC;Y2;K36526\r\nE\r\n"));
        EXPECT_EQ(GetColumnType(0), c.Type) << c.Picture;
    }
}

// The spreadsheet's day numbers count a 29 February 1900.
TEST_F(SylkFile, DayNumbersAroundTheFictitiousLeapDay)
{
    ASSERT_TRUE(Import("P;Pyyyy-mm-dd\r\nC;Y1;X1;K\"d\"\r\nF;P0\r\nC;Y2;K1\r\nF;P0\r\nC;Y3;K59\r\nF;P0\r\nC;Y4;K61\r\n"
                       "P;Phh:mm\r\nF;P1\r\nC;Y2;X2;K0.75\r\nE\r\n"));
    EXPECT_EQ(Value(0, 1), DateSerial(1900, 1, 1));
    EXPECT_EQ(Value(0, 2), DateSerial(1900, 2, 28));
    EXPECT_EQ(Value(0, 3), DateSerial(1900, 3, 1));
    EXPECT_EQ(GetColumnType(1), kColumnTime);
    EXPECT_EQ(Value(1, 1), 0.75);
}

// Line feeds alone and carriage returns alone end lines as CR LF does, and
// a last line without a line end is read.
TEST_F(SylkFile, EveryLineEndIsOneAndTheLastLineNeedsNone)
{
    const std::string crlf = "ID;P\r\nC;Y1;X1;K\"h\"\r\nC;Y2;X1;K2.5\r\nC;Y3;X1;K\"last\"";
    std::string lf;
    for (const char c : crlf) if (c != '\r') lf.push_back(c);
    std::string cr;
    for (const char c : crlf) if (c != '\n') cr.push_back(c);
    for (const std::string* bytes : std::vector<const std::string*>{&crlf, &lf, &cr}) {
        FreeWorksheetStore();
        InitWorksheetStore();
        ASSERT_TRUE(Import(*bytes));
        EXPECT_EQ(Entered(0, 0), u"h");
        EXPECT_EQ(Value(0, 1), 2.5);
        EXPECT_EQ(Entered(0, 2), u"last");
    }
}

TEST_F(SylkFile, ColumnWidthsAreRangeChecked)
{
    ASSERT_TRUE(Import("F;W1 3 15\r\nF;W4 x 15\r\nF;W5 5 99999\r\nF;W0 2147483647 7\r\nC;Y1;X1;K1\r\nE\r\n"));
    // The last record sets every column, so look at the middle one first.
    FreeWorksheetStore();
    InitWorksheetStore();
    ASSERT_TRUE(Import("F;W1 3 15\r\nF;W4 x 15\r\nF;W5 5 99999\r\nC;Y1;X1;K1\r\nE\r\n"));
    for (int32_t c = 0; c < 3; ++c) EXPECT_EQ(GetColumnWidth(c), 15) << c;
    EXPECT_EQ(GetColumnWidth(3), DefaultColumnWidth) << "a width that does not read changes nothing";
    EXPECT_GT(GetColumnWidth(4), 15) << "a huge width is cut to what a column holds";
}

TEST_F(SylkFile, PositionsOutsideTheSheetAreDropped)
{
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerPress(IDOK);
    ASSERT_TRUE(Import("C;Y1;X1;K\"a\"\r\nC;Y0;X0;K5\r\nC;Y2;X2147483647;K6\r\nC;Y2;X99999999999;K7\r\n"
                       "C;Y2;X2;K8\r\nE\r\n"));
    EXPECT_EQ(Entered(0, 0), u"a");
    EXPECT_EQ(Value(1, 1), 8.0);
    EXPECT_EQ(LastUsedColumn, 1);
    EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "message 36 was shown";
}

TEST_F(SylkFile, AccentEscapesAndOtherGroupsRead)
{
    const struct {
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {kEsc + "NBe", u"\u00E9"},
        {kEsc + "NDo", u"\u00F5"},
        {kEsc + "NAx", u"x"},                  // an accent without this letter
        {kEsc + "N!x", u"_"},                  // no accent at all
        {kEsc + "-?", u"\u00DF"},              // our three-character group
        {kEsc + "N0", u"\u02E0"},              // ours, beginning with N
        {kEsc + "x-?", u"\u00DF"},             // the four-character form of older writers
        {"a" + kEsc, u"a"},                    // a group cut by the line's end
        {"\xE9t\xE9", u"\u00E9t\u00E9"},       // plain bytes in the system code page
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeSylkText(c.bytes), c.text) << c.bytes;
}

// Every character the writer can group, and every accented letter, read
// back as written; ";" and a double quote stay in one field.
TEST_F(SylkFile, EveryEscapedCharacterRoundTrips)
{
    for (char32_t c = 0x80; c < 0xE00; ++c) {
        if (c >= 0xD800) break;
        const std::u16string text = u"a" + std::u16string(1, char16_t(c)) + u";b";
        std::string line = "C;Y2;X1;K";
        ASSERT_TRUE(WriteSylkText(line, text));
        line += ";X3";
        const std::vector<std::string> fields = SplitSylkFields(line);
        ASSERT_EQ(fields.size(), 5u) << std::hex << uint32_t(c);
        EXPECT_EQ(DecodeSylkText(std::string_view(fields[3]).substr(1)), u"\"" + text + u"\"") << std::hex
                                                                                               << uint32_t(c);
    }
    std::string out;
    EXPECT_TRUE(WriteSylkText(out, u"a\"b;c"));
    EXPECT_EQ(out, "\"a'b;;c\"") << "the double quote as an apostrophe, the semicolon doubled";
    out.clear();
    EXPECT_TRUE(WriteSylkText(out, u"\u00DF\u00E9"));
    EXPECT_EQ(out, "\"" + kEsc + "-?" + kEsc + "NBe\"");
    out.clear();
    EXPECT_FALSE(WriteSylkText(out, u"\u6771\U0001F600"));
    EXPECT_EQ(out, "\"??\"") << "characters whose group does not fit in bytes";
}

TEST_F(SylkFile, TheExportWritesItsLinesInOrder)
{
    Look().NumberColour = 0;
    Look().TextColour = 9;
    Look().FontFace = u"Sans";
    Look().FontSize = 10;
    Look().RowHeight = 12.75;
    Text(0, 0, u"name");
    Text(1, 0, u"n");
    Text(0, 1, u"x;\"y\"");
    Number(1, 1, 2.5);
    SetColumnWidth(1, 15);
    SetColumnAlignment(0, kAlignCentre);
    const std::vector<std::string> lines = Export();
    ASSERT_GE(lines.size(), 12u);
    EXPECT_EQ(lines[0], "ID;PQUORVEL") << "the program's name in the P field";
    EXPECT_EQ(lines[1], "P;PGeneral");
    EXPECT_EQ(lines[2], "P;PGeneral;;General;;General;;[Blue]General");
    EXPECT_EQ(lines[3], "P;Pyyyy-mm-dd");
    EXPECT_EQ(lines[6], "P;FSans;M200");
    EXPECT_EQ(lines[7], "B;Y2;X2");
    EXPECT_EQ(lines[9], "F;R1;SB");
    EXPECT_EQ(lines[10], "F;NSans;M200");
    const std::vector<std::string> tail(lines.begin() + 11, lines.end());
    const std::vector<std::string> expected = {
        "F;C1;FG0C", "F;W2 2 15", "C;Y1;X1;K\"name\"", "C;X2;K\"n\"", "C;Y2;X1;K\"x;;'y'\"", "F;P1", "C;X2;K2.5", "E"};
    EXPECT_EQ(tail, expected);
}

TEST_F(SylkFile, DatesGoOutAsDayNumbersUnderTheirPictures)
{
    Text(0, 0, u"d");
    Text(1, 0, u"t");
    Text(2, 0, u"dt");
    SetColumnType(0, kColumnDate);
    SetColumnType(1, kColumnTime);
    SetColumnType(2, kColumnDateTime);
    Number(0, 1, DateSerial(2000, 1, 1));
    Number(0, 2, DateSerial(1850, 6, 1));
    Number(1, 1, 0.5);
    Number(2, 1, DateSerial(1900, 2, 28) + 0.25);
    const std::u16string early = ShownText(0, 2);
    const std::vector<std::string> cells = CellLines(Export());
    const std::vector<std::string> expected = {
        "C;Y1;X1;K\"d\"",        "C;X2;K\"t\"",           "C;X3;K\"dt\"",
        "F;P1;X1;Y2",            "C;Y2;X1;K36526",        "F;P2;X2;Y2",
        "C;X2;K0.5",             "F;P3;X3;Y2",            "C;X3;K59.25",
        "C;Y3;X1;K\"" + qvtest::Utf8(early) + "\""};
    EXPECT_EQ(cells, expected);
    // Read back, they are the same dates.
    const std::u16string shown[] = {ShownText(0, 1), ShownText(1, 1), ShownText(2, 1)};
    FreeWorksheetStore();
    InitWorksheetStore();
    ASSERT_TRUE(ImportSylkFile(At("out.slk")));
    EXPECT_EQ(Value(0, 1), DateSerial(2000, 1, 1));
    EXPECT_EQ(ShownText(0, 1), shown[0]);
    EXPECT_EQ(ShownText(1, 1), shown[1]);
    EXPECT_EQ(ShownText(2, 1), shown[2]);
    EXPECT_EQ(GetColumnType(2), kColumnDateTime);
}

TEST_F(SylkFile, OwnFilesReadBackBitForBit)
{
    const double numbers[] = {3.25, 1e5, 1e-12, 1e300, 0.1 + 0.2, 123456789.123456789, -2.5e-7};
    std::u16string longText;
    while (longText.size() < 263) longText += u"äöüŒ;\"";
    longText.resize(263);
    const std::u16string texts[] = {u"Zürich", u"Ωμέγα", u"a;b", u"12", longText};
    std::u16string readBack = longText;
    for (char16_t& c : readBack) if (c == u'"') c = u'\'';
    const std::u16string expectedTexts[] = {u"Zürich", u"Ωμέγα", u"a;b", u"12", readBack};
    for (const WCHAR decimal : {u'.', u','}) {
        FreeWorksheetStore();
        InitWorksheetStore();
        UseLocale(decimal, decimal == u'.' ? u',' : u'.', decimal == u'.' ? u',' : u';');
        Text(0, 0, u"n");
        Text(1, 0, u"t");
        for (size_t i = 0; i < std::size(numbers); ++i) Number(0, int32_t(i) + 1, numbers[i]);
        for (size_t i = 0; i < std::size(texts); ++i) Text(1, int32_t(i) + 1, i == 3 ? u"\"12\"" : texts[i]);
        ASSERT_TRUE(ExportSylkFile(At("own.slk")));
        FreeWorksheetStore();
        InitWorksheetStore();
        ASSERT_TRUE(ImportSylkFile(At("own.slk")));
        for (size_t i = 0; i < std::size(numbers); ++i) {
            EXPECT_EQ(std::bit_cast<uint64_t>(Value(0, int32_t(i) + 1)), std::bit_cast<uint64_t>(numbers[i]))
                << numbers[i];
        }
        for (size_t i = 0; i < std::size(texts); ++i) EXPECT_EQ(Entered(1, int32_t(i) + 1), expectedTexts[i]) << i;
        EXPECT_TRUE(std::isnan(Value(1, 4))) << "a quoted 12 stays text";
    }
}

TEST_F(SylkFile, TheExportSaysHowManyCellsLostCharacters)
{
    Text(0, 0, u"t");
    Text(0, 1, u"東京");
    Text(0, 2, u"ok");
    Text(0, 3, u"€ 5 ༀ");
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerPress(IDOK);
    const std::vector<std::string> cells = CellLines(Export());
    EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "the count was shown";
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(cells[1], "C;Y2;X1;K\"??\"");
}

bool KeepOddRows(int32_t row, uint16_t length, const uint8_t*) { return length == 0 || row % 2 == 1; }

TEST_F(SylkFile, RowsTheSelectionSkipsWriteNoCells)
{
    const DataFileFormats saved = GetDataFileFormats();
    InitSylkFileModule();
    WorksheetEvaluator e = ConstantOnlyEvaluator();
    e.EvaluateCondition = KeepOddRows;
    SetWorksheetEvaluator(e);
    Text(0, 0, u"n");
    for (int32_t r = 1; r <= 4; ++r) Number(0, r, r);
    EXPECT_EQ(ExportFileByType(kDataFileSlk, At("sel.slk"), false, WideView(std::u16string_view(u"=1"))), 1);
    SetWorksheetEvaluator(ConstantOnlyEvaluator());
    SetDataFileFormats(saved);
    const std::vector<std::string> lines = Lines(qvtest::ReadFile(Path("sel.slk")));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "B;Y5;X1"), lines.end()) << "the full extent";
    EXPECT_EQ(CellLines(lines), (std::vector<std::string>{"C;Y1;X1;K\"n\"", "C;Y2;X1;K1", "C;Y4;X1;K3"}));
}

TEST_F(SylkFile, AFailedWriteOrReplaceKeepsTheOldFile)
{
    Text(0, 0, u"a");
    qvtest::WriteFile(Path("old.slk"), "the old file");
    for (const UINT call : {QV_FAULT_WRITEFILE, QV_FAULT_MOVEFILEEX}) {
        QvFailFileCall(call, 1);
        QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
        QvAnswerPress(IDOK);
        EXPECT_FALSE(ExportSylkFile(At("old.slk")));
        QvFailFileCall(call, 0);
        EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "message 920 was shown";
        EXPECT_EQ(qvtest::ReadFile(Path("old.slk")), "the old file");
    }
}

TEST_F(SylkFile, PicturesAreNumberedWithoutAFixedTable)
{
    std::string file;
    for (int i = 0; i < 3000; ++i) file += "P;PGeneral\r\n";
    file += "P;Pyyyy-mm-dd\r\nC;Y1;X1;K\"d\"\r\nF;P3000\r\nC;Y2;K2\r\nF;P99999999\r\nC;Y3;K2\r\nE\r\n";
    ASSERT_TRUE(Import(file));
    EXPECT_EQ(Value(0, 1), DateSerial(1900, 1, 2));
    EXPECT_EQ(Value(0, 2), 2.0) << "a picture not in the list changes nothing";
}

} // namespace

namespace {

// Files the spreadsheet program wrote (tests/app/io/data/peers/
// make_interchange_peers.sh, LF line ends, UTF-8) read to the listing its
// csv of the same sheet gives.
class InterchangePeers : public InterchangeTest {};

TEST_F(InterchangePeers, OtherProgramsFilesReadToTheirListing)
{
    const std::vector<std::vector<std::u16string>> listing = {
        {u"name", u"weight", u"city"},
        {u"Anna", u"72.5", u"Zürich"},
        {u"Bob", u"-0.125", u"Köln"},
        {u"Cem", u"0.00001", u"a;b"},
        {u"Dora", u"123456.75", u"Ωμέγα"},
    };
    const double weights[] = {72.5, -0.125, 1e-5, 123456.75};
    for (const char* name : {"office_sheet.slk", "office_sheet.dif"}) {
        SCOPED_TRACE(name);
        FreeWorksheetStore();
        InitWorksheetStore();
        const std::u16string path = qvtest::Wide(Fixture(std::string("peers/") + name));
        const std::string_view file(name);
        const bool sylk = file.substr(file.size() - 3) == "slk";
        ASSERT_TRUE(sylk ? ImportSylkFile(WideView(std::u16string_view(path)))
                         : ImportDifFile(WideView(std::u16string_view(path))));
        ASSERT_EQ(LastUsedRow, 4);
        ASSERT_EQ(LastUsedColumn, 2);
        for (int32_t r = 0; r <= 4; ++r) {
            EXPECT_EQ(Entered(0, r), listing[size_t(r)][0]);
            EXPECT_EQ(Entered(2, r), listing[size_t(r)][2]);
        }
        EXPECT_EQ(Entered(1, 0), u"weight");
        for (int32_t r = 1; r <= 4; ++r) EXPECT_EQ(Value(1, r), weights[r - 1]);
    }
}

} // namespace

namespace {

// Our DIF and SYLK files of one sheet, the same bytes under either number
// locale, are the committed tests/app/io/data/peers/own_sheet.dif and
// own_sheet.slk, which the spreadsheet program read to the committed
// own_sheet_dif.listing.csv and own_sheet_slk.listing.csv (the SYLK dates
// as dates).
class OwnInterchangeFiles : public InterchangeTest {};

TEST_F(OwnInterchangeFiles, AreTheCommittedFilesUnderEitherLocale)
{
    for (const WCHAR decimal : {u'.', u','}) {
        FreeWorksheetStore();
        InitWorksheetStore();
        UseLocale(decimal, decimal == u'.' ? u',' : u'.', decimal == u'.' ? u',' : u';');
        Text(0, 0, u"name");
        Text(1, 0, u"weight");
        Text(2, 0, u"city");
        Text(3, 0, u"day");
        SetColumnType(3, kColumnDate);
        const std::u16string names[] = {u"Anna", u"Bob", u"Cem"};
        const double weights[] = {72.5, 0.1 + 0.2, 1e-12};
        const std::u16string cities[] = {u"Zürich", u"Ωμέγα", u"a;b"};
        const double days[] = {DateSerial(2000, 1, 1), DateSerial(1900, 3, 1), DateSerial(2024, 2, 29)};
        for (int32_t r = 0; r < 3; ++r) {
            Text(0, r + 1, names[r]);
            Number(1, r + 1, weights[r]);
            Text(2, r + 1, cities[r]);
            Number(3, r + 1, days[r]);
        }
        ASSERT_TRUE(ExportDifFile(At("own_sheet.dif")));
        ASSERT_TRUE(ExportSylkFile(At("own_sheet.slk")));
        for (const char* name : {"own_sheet.dif", "own_sheet.slk"}) {
            EXPECT_EQ(qvtest::ReadFile(Path(name)), qvtest::ReadFile(Fixture(std::string("peers/") + name)))
                << name << " with decimal " << char(decimal);
        }
    }
}

} // namespace

namespace {

// The committed csv of own_sheet.dif and own_sheet.slk as the spreadsheet
// program and ssconvert read them (make_interchange_peers.sh) hold the sheet
// we wrote, except the texts a peer cannot read. The spreadsheet program
// takes SYLK bytes in its locale's character set and knows no escapes, so
// no form the SYLK text rule allows reaches it outside ASCII; ssconvert
// reads the accent escapes but not the general group, and DIF in its own
// 8-bit set rather than UTF-8.
TEST_F(OwnInterchangeFiles, PeersReadTheSheetWeWrote)
{
    const std::vector<std::vector<std::string>> sheet = {
        {"Anna", "72.5", "Z\u00FCrich", "2000-01-01"},
        {"Bob", "0.30000000000000004", "\u03A9\u03BC\u03AD\u03B3\u03B1", "1900-03-01"},
        {"Cem", "1e-12", "a;b", "2024-02-29"},
    };
    struct Case {
        const char* Listing;
        std::vector<int32_t> UnreadCities; // data rows from 1
    };
    const Case cases[] = {
        {"own_sheet_slk.listing.csv", {1, 2}},
        // Opened without naming the filter: the program finds the format
        // by the ID record's P field, and refused the file without it.
        {"own_sheet_slk.opened.csv", {1, 2}},
        {"own_sheet_dif.listing.csv", {}},
        {"own_sheet_slk.ssconvert.csv", {2}},
        {"own_sheet_dif.ssconvert.csv", {1, 2}},
    };
    // A peer's date as year, month and day in one of the orders it writes.
    const auto day = [](const std::string& text) {
        int a = 0, b = 0, c = 0;
        char s1 = 0, s2 = 0;
        if (std::sscanf(text.c_str(), "%d%c%d%c%d", &a, &s1, &b, &s2, &c) != 5) return -1.0;
        return s1 == '.' ? DateSerial(c, a, b) : DateSerial(a, b, c);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Listing);
        std::vector<std::string> lines(1);
        for (const char ch : qvtest::ReadFile(Fixture(std::string("peers/") + c.Listing))) {
            if (ch == '\n') {
                lines.emplace_back();
            } else if (ch != '\r') {
                lines.back().push_back(ch);
            }
        }
        ASSERT_GE(lines.size(), 4u);
        EXPECT_EQ(lines[0], "name,weight,city,day");
        for (size_t r = 1; r <= 3; ++r) {
            std::vector<std::string> cells;
            std::string cell;
            for (const char ch : lines[r] + ",") {
                if (ch == ',') {
                    cells.push_back(cell);
                    cell.clear();
                } else {
                    cell.push_back(ch);
                }
            }
            ASSERT_EQ(cells.size(), 4u) << lines[r];
            const std::vector<std::string>& want = sheet[r - 1];
            EXPECT_EQ(cells[0], want[0]);
            // Peers show the weight to their own precision.
            const double weight = std::strtod(want[1].c_str(), nullptr);
            EXPECT_NEAR(std::strtod(cells[1].c_str(), nullptr), weight, std::fabs(weight) * 1e-9);
            const bool unread =
                std::find(c.UnreadCities.begin(), c.UnreadCities.end(), int32_t(r)) != c.UnreadCities.end();
            if (unread) {
                EXPECT_NE(cells[2], want[2]) << "a peer reads it now: move the case";
            } else {
                EXPECT_EQ(cells[2], want[2]);
            }
            EXPECT_EQ(day(cells[3]), day(want[3])) << cells[3];
        }
    }
}

// The same sheet as ssconvert writes it (make_interchange_peers.sh): its
// SYLK writes "?" for every character outside ASCII and its DIF numbers
// with six significant digits, and we read what it wrote.
TEST_F(InterchangePeers, SsconvertFilesReadAsItWroteThem)
{
    const std::u16string cities[] = {u"city", u"Z?rich", u"K?ln", u"a;b", u"?????"};
    const double weights[] = {72.5, -0.125, 1e-5, 123456.75};
    ASSERT_TRUE(ImportSylkFile(WideView(std::u16string_view(qvtest::Wide(Fixture("peers/ssconvert_sheet.slk"))))));
    ASSERT_EQ(LastUsedRow, 4);
    for (int32_t r = 0; r <= 4; ++r) EXPECT_EQ(Entered(2, r), cities[r]);
    for (int32_t r = 1; r <= 4; ++r) EXPECT_EQ(Value(1, r), weights[r - 1]);
    FreeWorksheetStore();
    InitWorksheetStore();
    ASSERT_TRUE(ImportDifFile(WideView(std::u16string_view(qvtest::Wide(Fixture("peers/ssconvert_sheet.dif"))))));
    ASSERT_EQ(LastUsedRow, 4);
    EXPECT_EQ(Entered(2, 1), u"Zürich");
    EXPECT_EQ(Entered(2, 4), u"Ωμέγα");
    EXPECT_EQ(Value(1, 3), 1e-5);
    EXPECT_EQ(Value(1, 4), 123457.0) << "as ssconvert rounded it";
}

} // namespace
