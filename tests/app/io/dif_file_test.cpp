// The DIF import and export over the worksheet: items read in memory and
// from files (one an older file in the OEM code page with a decimal
// comma), our own files read back bit for bit under both number locales,
// the header's counts, damaged files that leave the document as it was,
// and failed writes that keep the old file.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "app/base/date_time.h"
#include "app/base/number_format.h"
#include "app/io/dif_file.h"
#include "app/io/import_stage.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/column_properties.h"
#include "app/worksheet/file_dispatch.h"
#include "app/worksheet/worksheet_store.h"
#include "interchange_fixture.h"

namespace {

using interchange_test::InterchangeTest;
using interchange_test::NotedSources;

// The shortest header the tests use: TABLE and DATA without the VECTORS and TUPLES counts, so the
// reader has to find the size from the tuples. Tests append their tuples directly to it.
constexpr char kHeader[] = "TABLE\r\n0,1\r\n\"X\"\r\nDATA\r\n0,0\r\n\"\"\r\n";

// Import goes through a real file in the test's folder, so it covers the reading of the file as
// well as the parsing. Tests that need only the parser use DifReader on bytes in memory.
class DifFile : public InterchangeTest {
protected:
    bool Import(const std::string& bytes, const std::string& name = "in.dif")
    {
        qvtest::WriteFile(Path(name), bytes);
        return ImportDifFile(At(name));
    }
    static bool IsNumber(int32_t column, int32_t row) { return !std::isnan(Value(column, row)); }
};

// Headings A and B and one row with 1.5 and x, line by line.
TEST_F(DifFile, TheExportWritesTheHeaderAndOneTupleARow)
{
    Text(0, 0, u"A");
    Text(1, 0, u"B");
    Number(0, 1, 1.5);
    Text(1, 1, u"x");
    ASSERT_TRUE(ExportDifFile(At("out.dif")));
    // Header entries take three lines each, data items two: a type with a number, then a text.
    // VECTORS 0,2 counts the two columns, and TUPLES 0,2 counts the heading row and the one data
    // row.
    const std::vector<std::string> expected = {
        "TABLE", "0,1", "\"QUORVEL\"", "VECTORS", "0,2", "\"\"", "TUPLES", "0,2", "\"\"", "DATA", "0,0", "\"\"",
        "-1,0", "BOT", "1,0", "\"A\"", "1,0", "\"B\"", "-1,0", "BOT", "0,1.5", "V", "1,0", "\"x\"", "-1,0", "EOD"};
    EXPECT_EQ(Lines(qvtest::ReadFile(Path("out.dif"))), expected);
}

TEST_F(DifFile, EmptyCellsQuotesAndDateColumnsAreWrittenAsTexts)
{
    Text(0, 0, u"say");
    Text(1, 0, u"day");
    Text(0, 1, u"he said \"no\"");
    SetColumnType(1, kColumnDate);
    Number(1, 1, DateSerial(2000, 1, 1));
    // Column 2 gets a number but no heading, so the heading row must still write an empty text
    // there to keep the columns aligned.
    Number(2, 1, 7);
    ASSERT_TRUE(ExportDifFile(At("out.dif")));
    const std::vector<std::string> lines = Lines(qvtest::ReadFile(Path("out.dif")));
    // Twelve header lines, then twice 2 lines for BOT and 6 for three cells, then 2 for EOD: 30 in
    // all.
    ASSERT_EQ(lines.size(), 12u + 2 + 6 + 2 + 6 + 2);
    EXPECT_EQ(lines[18], "1,0");
    EXPECT_EQ(lines[23], "\"he said 'no'\"") << "a double quote goes out as an apostrophe";
    EXPECT_EQ(lines[25], "\"" + qvtest::Utf8(ShownText(1, 1)) + "\"") << "DIF has no dates: the display text";
    EXPECT_NE(ShownText(1, 1), u"36160");
    EXPECT_EQ(lines[26], "0,7");
}

TEST_F(DifFile, DataItemsOfEveryKind)
{
    // The data row has seven items under four headings; the extra ones must still land in columns
    // of their own.
    const std::string data = std::string(kHeader) +
                             "-1,0\r\nBOT\r\n1,0\r\n\"Weight\"\r\n1,0\r\n\"b\"\r\n1,0\r\n\"c\"\r\n1,0\r\n\"d\"\r\n"
                             "-1,0\r\nBOT\r\n0,3.25\r\nV\r\n0,1E5\r\nV\r\n0,0\r\nTRUE\r\n0,0\r\nNA\r\n"
                             "0,0\r\nFALSE\r\n1,0\r\n\"12\"\r\n0,abc\r\nV\r\n-1,0\r\nEOD\r\n";
    ASSERT_TRUE(Import(data));
    EXPECT_EQ(Entered(0, 0), u"Weight") << "a quoted heading loses its quotes";
    EXPECT_EQ(Value(0, 1), 3.25);
    EXPECT_EQ(Value(1, 1), 1e5) << "an exponent is a number";
    // The item reads 0,0 followed by TRUE, so the word on the second line decides the value and
    // not the number on the first.
    EXPECT_EQ(Value(2, 1), 1.0);
    EXPECT_EQ(Decimals(2, 1), 0);
    EXPECT_TRUE(Entered(3, 1).empty()) << "NA leaves the cell empty and moves on";
    EXPECT_EQ(Value(4, 1), 0.0);
    EXPECT_EQ(Entered(5, 1), u"12") << "a quoted text stays text";
    // The text alone would not show this, since a number 12 would be entered as the same two
    // characters.
    EXPECT_FALSE(IsNumber(5, 1));
    EXPECT_EQ(Entered(6, 1), u"abc") << "a number field that is none is its text";
    ASSERT_EQ(NotedSources().size(), 1u);
}

TEST_F(DifFile, LineFeedsAloneEndLinesAsCarriageReturnsDo)
{
    // The last line deliberately has no line end, so each of the three variants also tests the end
    // of the data.
    const std::string crlf = std::string(kHeader) +
                             "-1,0\r\nBOT\r\n1,0\r\n\"h\"\r\n-1,0\r\nBOT\r\n0,2.5\r\nV\r\n-1,0\r\nEOD";
    std::string lf;
    // The variants are made by leaving out one of the two characters, so the three files differ in
    // nothing but their line ends.
    for (const char c : crlf) if (c != '\r') lf.push_back(c);
    std::string cr;
    for (const char c : crlf) if (c != '\n') cr.push_back(c);
    for (const std::string* bytes : std::vector<const std::string*>{&crlf, &lf, &cr}) {
        FreeWorksheetStore();
        InitWorksheetStore();
        ASSERT_TRUE(Import(*bytes)) << "a last line without a line end is read";
        EXPECT_EQ(Entered(0, 0), u"h");
        EXPECT_EQ(Value(0, 1), 2.5);
    }
}

// A file damaged before its first tuple shows message 286 and changes
// nothing; one damaged after it keeps what was read before the damage and
// shows the message.
TEST_F(DifFile, DamagedFilesKeepWhatWasReadBeforeTheDamage)
{
    Text(0, 0, u"kept");
    Number(0, 1, 42);
    const std::vector<std::string> nothingRead = {
        "TABLE\r\n0,1\r\n\"X\"\r\n",                       // no DATA
        std::string(kHeader) + "no comma\r\nV\r\n",
    };
    for (const std::string& bytes : nothingRead) {
        // The answer is queued before the import, because the message box opens inside it and
        // takes the answer there.
        QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
        QvAnswerPress(IDOK);
        EXPECT_FALSE(Import(bytes));
        EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "message 286 was shown";
        EXPECT_EQ(Entered(0, 0), u"kept");
        EXPECT_EQ(Value(0, 1), 42.0);
    }
    EXPECT_TRUE(NotedSources().empty());

    // A heading and one complete number, with no EOD. Whatever is appended is damaged after the
    // first tuple, so "h" and 1 must survive.
    const std::string good = std::string(kHeader) + "-1,0\r\nBOT\r\n1,0\r\n\"h\"\r\n-1,0\r\nBOT\r\n0,1\r\nV\r\n";
    // In the second case the literal is split after \x1A because a hex escape takes in all the hex
    // digits that follow, and the 5 would become part of it.
    const std::vector<std::string> damaged = {
        good,                                               // no EOD
        good + "0,3.2\x1A" "5\r\nV\r\n-1,0\r\nEOD\r\n",     // Ctrl-Z inside an item
        good + "no comma\r\nV\r\n-1,0\r\nEOD\r\n",
        good + "x,0\r\nV\r\n-1,0\r\nEOD\r\n",               // indicator not an integer
    };
    for (const std::string& bytes : damaged) {
        FreeWorksheetStore();
        InitWorksheetStore();
        Text(0, 0, u"kept");
        QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
        QvAnswerPress(IDOK);
        // The import reports success although the message was shown, since what was read did
        // replace the sheet.
        EXPECT_TRUE(Import(bytes));
        EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "message 286 was shown";
        EXPECT_EQ(Entered(0, 0), u"h");
        EXPECT_EQ(Value(0, 1), 1.0);
        // The Ctrl-Z case would otherwise leave 3.2, the part before the mark, in column 1.
        EXPECT_EQ(LastUsedColumn, 0) << "nothing of the damaged item";
    }
    EXPECT_EQ(NotedSources().size(), damaged.size());
}

// A text that opens a quote runs on over its line ends to its closing
// quote; one that never closes ends the reading with a message of its own,
// and what was read before it stays.
TEST_F(DifFile, AQuotedTextRunsOnOverItsLines)
{
    // The third cell of the data row has "1,0" as its text, the same characters as the line that
    // announces a text. The reader must tell them apart by the quotes.
    const std::string items = std::string(kHeader) + "-1,0\r\nBOT\r\n1,0\r\n\"a\"\r\n1,0\r\n\"x\"\r\n"
                                                     "-1,0\r\nBOT\r\n1,0\r\n\"one\r\n\r\nthree\"\r\n0,2\r\nV\r\n"
                                                     "1,0\r\n\"1,0\"\r\n1,0\r\n\"a \"\"b\"\"\nc\"\r\n-1,0\r\nEOD\r\n";
    ASSERT_TRUE(Import(items));
    EXPECT_EQ(Entered(0, 0), u"a");
    EXPECT_EQ(Entered(1, 0), u"x");
    EXPECT_EQ(Entered(0, 1), u"one\r\n\r\nthree") << "an empty line inside, the line ends as they stood";
    EXPECT_EQ(Value(1, 1), 2.0);
    EXPECT_EQ(Entered(2, 1), u"1,0") << "a one-line text that looks like an item";
    EXPECT_EQ(Entered(3, 1), u"a \"b\"\nc") << "a doubled quote is one";

    // Lies outside everything the next file holds, so only a replaced sheet, not one written over,
    // can make it vanish.
    Text(5, 5, u"old");
    std::u16string shown;
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    // Runs while the box is open and must be queued before the press that closes it. The lambda
    // captures nothing, so the string to fill travels through the untyped pointer.
    QvAnswerCall(
        [](HWND box, void* text) {
            WCHAR message[1024] = {};
            // 0xFFFF is the control id under which Windows puts the text of a message box.
            GetWindowTextW(GetDlgItem(box, 0xFFFF), message, 1024);
            *static_cast<std::u16string*>(text) = message;
        },
        &shown);
    QvAnswerPress(IDOK);
    const std::string unclosed = std::string(kHeader) + "-1,0\r\nBOT\r\n1,0\r\n\"h\"\r\n-1,0\r\nBOT\r\n"
                                                        "0,7\r\nV\r\n1,0\r\n\"never closed\r\n-1,0\r\nEOD\r\n";
    EXPECT_TRUE(Import(unclosed));
    EXPECT_EQ(QvPendingDialogAnswers(), 0u);
    EXPECT_NE(shown.find(u"quotation mark"), std::u16string::npos) << qvtest::Utf8(shown);
    EXPECT_EQ(Entered(0, 0), u"h");
    EXPECT_EQ(Value(0, 1), 7.0) << "what came before the text stays";
    EXPECT_TRUE(Entered(1, 1).empty());
    EXPECT_TRUE(Entered(5, 5).empty()) << "the sheet was replaced";
}

// DIF files that the spreadsheet program and ssconvert wrote of a sheet
// whose texts hold line breaks (data/peers/make_interchange_peers.sh, in
// UTF-8): each text keeps its break, the quotes inside come out single, as
// both programs read their own files back.
TEST_F(DifFile, OtherProgramsTextsWithLineBreaksKeepThem)
{
    for (const char* name : {"peers/linebreak_office.dif", "peers/linebreak_ssconvert.dif"}) {
        SCOPED_TRACE(name);
        FreeWorksheetStore();
        InitWorksheetStore();
        // The wide path is a temporary that lives to the end of the full expression, long enough
        // for the import to use the view.
        ASSERT_TRUE(ImportDifFile(WideView(std::u16string_view(qvtest::Wide(Fixture(name))))));
        ASSERT_EQ(LastUsedRow, 3);
        ASSERT_EQ(LastUsedColumn, 2);
        EXPECT_EQ(Entered(1, 0), u"note");
        EXPECT_EQ(Entered(1, 1), u"two\nlines");
        EXPECT_EQ(Entered(2, 1), u"Z\u00FCrich");
        EXPECT_EQ(Entered(1, 2), u"plain");
        EXPECT_EQ(Entered(1, 3), u"say \"hi\"\nthen \"bye\"");
        EXPECT_EQ(Entered(2, 3), u"\u03A9\u03BC\u03AD\u03B3\u03B1");
        EXPECT_EQ(Entered(0, 3), u"Cem");
    }
}

TEST_F(DifFile, AnOlderFileInTheOemCodePageWithADecimalComma)
{
    UseLocale(u',', u'.', u';');
    ASSERT_TRUE(ImportDifFile(WideView(std::u16string_view(qvtest::Wide(Fixture("dif/oem_437.dif"))))));
    EXPECT_EQ(Entered(0, 0), u"Café") << "0x82 is é in code page 437";
    EXPECT_EQ(Entered(0, 1), u"résumé");
    // Only the first comma separates the type from the value: 0 is the type, and the rest, "3,25",
    // is read with the comma as decimal sign.
    EXPECT_EQ(Value(1, 1), 3.25) << "0,3,25 under a decimal comma";
}

// Our files read back the same cells, whatever the number locale.
TEST_F(DifFile, OwnFilesReadBackBitForBit)
{
    // These need many digits or an exponent: 0.1 + 0.2 is not the same double as 0.3, and a file
    // written with too few digits would lose the difference.
    const double numbers[] = {3.25, 1e5, 1e-12, 1e300, 0.1 + 0.2, 123456789.123456789, -2.5e-7};
    std::u16string longText;
    while (longText.size() < 263) longText += u"äöü€";
    // The loop adds four characters a round and stops at 264; the cut makes it exactly 263.
    longText.resize(263);
    const std::u16string texts[] = {u"Zürich", u"Ωμέγα", u"東京", longText};
    for (const WCHAR decimal : {u'.', u','}) {
        FreeWorksheetStore();
        InitWorksheetStore();
        // The grouping sign and list separator change along with the decimal sign, so that no two
        // of the three clash under the comma.
        UseLocale(decimal, decimal == u'.' ? u',' : u'.', decimal == u'.' ? u',' : u';');
        Text(0, 0, u"n");
        Text(1, 0, u"t");
        for (size_t i = 0; i < std::size(numbers); ++i) Number(0, int32_t(i) + 1, numbers[i]);
        for (size_t i = 0; i < std::size(texts); ++i) Text(1, int32_t(i) + 1, texts[i]);
        ASSERT_TRUE(ExportDifFile(At("own.dif")));
        const std::string bytes = qvtest::ReadFile(Path("own.dif"));
        EXPECT_NE(bytes.find("0,1e-12\r\n"), std::string::npos);
        EXPECT_NE(bytes.find("0,1e+300\r\n"), std::string::npos);
        // Without an empty store the cells typed in above would pass for imported ones.
        FreeWorksheetStore();
        InitWorksheetStore();
        ASSERT_TRUE(ImportDifFile(At("own.dif")));
        for (size_t i = 0; i < std::size(numbers); ++i) {
            // The bits are compared, so a difference in the last place fails, which a printed
            // value might hide.
            EXPECT_EQ(std::bit_cast<uint64_t>(Value(0, int32_t(i) + 1)), std::bit_cast<uint64_t>(numbers[i]))
                << numbers[i] << " with decimal " << char(decimal);
        }
        for (size_t i = 0; i < std::size(texts); ++i) EXPECT_EQ(Entered(1, int32_t(i) + 1), texts[i]);
    }
}

// Keeps every row when there is no condition, otherwise rows 1, 3 and 5 of the five. The
// condition's bytes are not read, so the "=1" passed below only has to be there.
bool KeepOddRows(int32_t row, uint16_t length, const uint8_t*) { return length == 0 || row % 2 == 1; }

TEST_F(DifFile, TuplesCountWhatTheSelectionKept)
{
    const DataFileFormats saved = GetDataFileFormats();
    InitDifFileModule();
    // Starts from the usual evaluator and swaps only the condition, leaving its other functions in
    // place.
    WorksheetEvaluator e = ConstantOnlyEvaluator();
    e.EvaluateCondition = KeepOddRows;
    SetWorksheetEvaluator(e);
    Text(0, 0, u"n");
    for (int32_t r = 1; r <= 5; ++r) Number(0, r, r);
    EXPECT_EQ(ExportFileByType(kDataFileDif, At("sel.dif"), false, WideView(std::u16string_view(u"=1"))), 1);
    // Evaluator and formats are put back before the checks, because a failed ASSERT would leave
    // the test at once and carry them into the next one.
    SetWorksheetEvaluator(ConstantOnlyEvaluator());
    SetDataFileFormats(saved);
    const std::vector<std::string> lines = Lines(qvtest::ReadFile(Path("sel.dif")));
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(lines[7], "0,4") << "the heading and rows 1, 3 and 5";
    int32_t bots = 0;
    // Each comparison adds 1 or 0, so the sum is the number of tuples that were really written,
    // heading included.
    for (const std::string& line : lines) bots += line == "BOT";
    EXPECT_EQ(bots, 4);
}

TEST_F(DifFile, AFailedWriteOrReplaceKeepsTheOldFile)
{
    Text(0, 0, u"a");
    Number(0, 1, 1);
    qvtest::WriteFile(Path("old.dif"), "the old file");
    // The two faults strike at different moments: WriteFile while the new content is written,
    // MoveFileEx when the finished file is to take the old one's place.
    for (const UINT call : {QV_FAULT_WRITEFILE, QV_FAULT_MOVEFILEEX}) {
        QvFailFileCall(call, 1);
        QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
        QvAnswerPress(IDOK);
        EXPECT_FALSE(ExportDifFile(At("old.dif")));
        // Lifted before the next round, so that each round has only its own fault.
        QvFailFileCall(call, 0);
        EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "message 920 was shown";
        EXPECT_EQ(qvtest::ReadFile(Path("old.dif")), "the old file");
    }
}

// Every cut of a good file is read within its bytes.
TEST_F(DifFile, EveryCutOfAFileIsReadWithinItsBytes)
{
    const std::string whole = std::string(kHeader) +
                              "-1,0\r\nBOT\r\n1,0\r\n\"h\"\r\n-1,0\r\nBOT\r\n0,2.5\r\nV\r\n1,0\r\n\"x\"\r\n-1,0\r\nEOD\r\n";
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        // A copy of exactly the cut's length, so that a read past the end leaves the allocation
        // and a memory checker can see it.
        std::vector<uint8_t> bytes(whole.begin(), whole.begin() + ptrdiff_t(cut));
        ImportStage* stage = CreateImportStage();
        ASSERT_NE(stage, nullptr);
        DifReader reader;
        OpenDifReader(reader, bytes.data(), bytes.size(), stage);
        const bool read = StageDifFile(reader);
        // A file is complete once EOD is there. The last two bytes are its line end, so the cuts
        // without it, with the carriage return alone and with both succeed, and any shorter one
        // fails.
        EXPECT_EQ(read, cut >= whole.size() - 2) << "cut at " << cut;
        // Given back whether the reading succeeded or not, since nothing is committed here.
        DiscardImportStage(stage);
    }
}

} // namespace
