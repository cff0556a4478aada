// The dBase import over the worksheet: tables built byte by byte by
// tests/app/io/data/dbase/make_dbase_fixtures.py (dBase III edge cases,
// Visual FoxPro, dBase 7) and one R's foreign::write.dbf wrote, read through
// the column choice (answered through the dialog manager's test hook) into
// the worksheet; damaged tables read in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/base/date_time.h"
#include "app/base/sheet_dimensions.h"
#include "app/io/dbase_file.h"
#include "app/io/field_selection.h"
#include "app/io/import_stage.h"
#include "app/io/io_services.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/column_properties.h"
#include "app/worksheet/file_dispatch.h"
#include "app/worksheet/worksheet_store.h"
#include "app/worksheet/worksheet_fixture.h"
#include "common/english_bundle.h"
#include "common/test_folder.h"
#include "common/utf8.h"
#include "platform/dialog_testing.h"
#include "platform/testing.h"

namespace {

using worksheet_test::Record;
using worksheet_test::WorksheetTest;

constexpr UINT kImportVariablesDialog = 3004;
constexpr int kListControl = 7046;
constexpr int kSelectAllButton = 7047;

// NoteSource is a plain function with no fixture to write to, so the paths go into a list that
// outlives each test; SetUp empties it.
std::vector<std::u16string>& NotedSources()
{
    static std::vector<std::u16string> noted;
    return noted;
}
void NoteSource(WideView path) { NotedSources().emplace_back(path.view()); }

std::string Fixture(const std::string& name) { return std::string(QV_TEST_DATA_DIR) + "/dbase/" + name; }

// Sets up the English texts, the service that notes the source path and the column choice dialog
// around the worksheet fixture. Tests queue their dialog answers first, import, then read the
// cells back.
class DbaseFile : public WorksheetTest {
protected:
    void SetUp() override
    {
        WorksheetTest::SetUp();
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        SetUiStringLibrarySource(&english_);
        NotedSources().clear();
        ImportExportServices services{};
        services.SetImportedFromFile = NoteSource;
        SetImportExportServices(services);
        InitImportVariablesDialog();
        // An answer left over from an earlier test would be taken by the first dialog of this one.
        QvClearDialogAnswers();
    }
    void TearDown() override
    {
        QvClearDialogAnswers();
        SetImportExportServices(ImportExportServices{});
        // The library source is the address of a member, which dies with the fixture, so it is
        // withdrawn before the test object goes.
        SetUiStringLibrarySource(nullptr);
        WorksheetTest::TearDown();
    }
    // Queues the answers for one column choice: all fields, then OK. It must run before the
    // import, because the dialog takes its answers while it is open.
    static void ChooseAll()
    {
        QvAnswerDialog(kImportVariablesDialog);
        QvAnswerPress(kSelectAllButton);
        QvAnswerPress(IDOK);
    }
    // The path stays in a member so that the view handed to the import remains valid and a test
    // can compare it with the noted source.
    bool Import(const std::string& name)
    {
        ChooseAll();
        path_ = qvtest::Wide(Fixture(name));
        return ImportDbaseFile(WideView(std::u16string_view(path_)));
    }
    static bool IsNumber(int32_t column, int32_t row) { return !std::isnan(Value(column, row)); }
    // Looks at the entered text and not at the number, since a cell holding text has no number
    // either and would pass as empty.
    static bool IsEmpty(int32_t column, int32_t row) { return Entered(column, row).empty(); }

    // What python3-dbfread lists of edge_dbase3.dbf (the deleted record left
    // out): WEIGHT 72.5, 0.25, None; BORN 2024-01-31, None, 2000-02-29; CODE
    // '123', 'abc', "'quoted'"; A 'x', '', 'q'; BB 'yz', '', 'Öl'; RATE 150.0,
    // -2.125, None; OK True, False, None.
    static void ExpectEdgeTable(const char* what)
    {
        SCOPED_TRACE(what);
        // A failed ASSERT leaves only this helper; the test that called it runs on with its next
        // statement.
        ASSERT_EQ(LastUsedRow, 3) << "the deleted record leaves no row";
        const std::vector<std::u16string> headings = {u"WEIGHT", u"BORN", u"CODE", u"A", u"BB", u"RATE", u"OK"};
        // Row 0 holds the headings, so the first record kept is row 1.
        for (size_t c = 0; c < headings.size(); ++c) EXPECT_EQ(Entered(int32_t(c), 0), headings[c]);
        EXPECT_DOUBLE_EQ(Value(0, 1), 72.5);
        EXPECT_DOUBLE_EQ(Value(0, 2), 0.25);
        EXPECT_TRUE(Entered(0, 3).empty());
        EXPECT_EQ(GetColumnType(1), kColumnDate);
        EXPECT_DOUBLE_EQ(Value(1, 1), DateSerial(2024, 1, 31));
        EXPECT_TRUE(Entered(1, 2).empty()) << "a blank date leaves the cell empty";
        EXPECT_DOUBLE_EQ(Value(1, 3), DateSerial(2000, 2, 29));
        EXPECT_DOUBLE_EQ(Value(2, 1), 123.0) << "character data that reads as a number";
        // Not a number here and the text below belong together: the cell must have taken "abc" as
        // text, not merely failed to give a number.
        EXPECT_TRUE(std::isnan(Value(2, 2)));
        EXPECT_EQ(Entered(2, 2), u"abc");
        EXPECT_EQ(Entered(2, 3), u"'quoted'") << "a quote-led text stays whole";
        EXPECT_EQ(Entered(3, 1), u"x");
        EXPECT_TRUE(Entered(3, 2).empty());
        EXPECT_EQ(Entered(4, 3), u"Öl") << "code page 1252 from the language byte";
        EXPECT_DOUBLE_EQ(Value(5, 1), 150.0) << "an F field is a number";
        EXPECT_DOUBLE_EQ(Value(5, 2), -2.125);
        EXPECT_TRUE(Entered(5, 3).empty());
        // A logical field arrives as a letter and not as 1 or 0; the unset one, which the Python
        // reader lists as None, arrives as a question mark.
        EXPECT_EQ(Entered(6, 1), u"T");
        EXPECT_EQ(Entered(6, 3), u"?");
        // Widths: the field length + 1, at least 3.
        const int32_t widths[] = {7, 9, 11, 3, 3, 11, 3};
        // BORN, a date of 8 characters, gets 9; OK, a logical of 1 character, would get 2 and is
        // raised to 3.
        for (int32_t c = 0; c < 7; ++c) EXPECT_EQ(GetColumnWidth(c), widths[c]) << "column " << c;
        EXPECT_EQ(GetColumnAlignment(0), kAlignRight);
        EXPECT_EQ(GetColumnAlignment(1), kAlignLeft);
        EXPECT_EQ(GetColumnAlignment(2), kAlignLeft);
        EXPECT_EQ(GetColumnDecimals(0), 2);
    }

    HMODULE english_ = nullptr;
    std::u16string path_;
};

TEST_F(DbaseFile, TheEdgeCasesOfADbaseThreeTable)
{
    ASSERT_TRUE(Import("edge_dbase3.dbf"));
    ExpectEdgeTable("dBase III");
    ASSERT_EQ(NotedSources().size(), 1u);
    EXPECT_EQ(NotedSources()[0], path_);
    // With nothing pending, the column choice really opened and took both presses; a leftover
    // would mean that it was passed over.
    EXPECT_EQ(QvPendingDialogAnswers(), 0u);
}

TEST_F(DbaseFile, NumbersReadWithThePointUnderADecimalComma)
{
    // The comma is now the decimal sign and the point the grouping sign, yet the file's "72.5"
    // must still give 72.5, so the same expectations serve for both locales.
    UseLocale(u',', u'.', u';');
    ASSERT_TRUE(Import("edge_dbase3.dbf"));
    ExpectEdgeTable("de-DE");
}

TEST_F(DbaseFile, RecordsStartAtTheHeaderLengthAndStopAtItsCount)
{
    ASSERT_TRUE(Import("edge_padded.dbf"));
    ExpectEdgeTable("64 bytes of padding after the terminator");
    // The store is emptied and set up anew between imports, otherwise cells from the table before
    // could satisfy the checks on the next one.
    FreeWorksheetStore();
    InitWorksheetStore();
    ASSERT_TRUE(Import("edge_bad_lengths.dbf"));
    ExpectEdgeTable("header and record lengths too small");
    FreeWorksheetStore();
    InitWorksheetStore();
    ASSERT_TRUE(Import("edge_short_count.dbf"));
    // The full table has four records, three live and one deleted. A count of three stops before
    // the last live one, which leaves rows 1 and 2.
    EXPECT_EQ(LastUsedRow, 2) << "three records counted, one of them deleted";
    EXPECT_DOUBLE_EQ(Value(0, 2), 0.25);
}

TEST_F(DbaseFile, VisualFoxProBinaryFieldsAreDecoded)
{
    ASSERT_TRUE(Import("foxpro.dbf"));
    ASSERT_EQ(LastUsedRow, 2);
    EXPECT_EQ(Entered(0, 0), u"ID");
    EXPECT_DOUBLE_EQ(Value(0, 1), -7.0);
    // The largest signed 32-bit value, which together with the -7 above shows that all four bytes
    // and the sign are read.
    EXPECT_DOUBLE_EQ(Value(0, 2), 2147483647.0);
    EXPECT_DOUBLE_EQ(Value(1, 1), 3.25);
    EXPECT_DOUBLE_EQ(Value(1, 2), -0.5);
    // The file holds the integer 123456789, and dividing it by 10,000 gives 12345.6789.
    EXPECT_DOUBLE_EQ(Value(2, 1), 12345.6789) << "currency in units of 1/10,000";
    EXPECT_DOUBLE_EQ(Value(2, 2), -1.0);
    EXPECT_EQ(GetColumnType(3), kColumnDateTime);
    // Half past one in the afternoon is 13.5 / 24 = 0.5625 of a day added to the day serial. The
    // tolerance of 1e-9 day is under a tenth of a millisecond.
    EXPECT_NEAR(Value(3, 1), DateSerial(2024, 1, 31) + 13.5 / 24.0, 1e-9);
    EXPECT_TRUE(IsEmpty(3, 2)) << "an empty date and time";
    EXPECT_DOUBLE_EQ(Value(4, 1), 8.0) << "a memo's block number";
    EXPECT_TRUE(IsEmpty(4, 2));
    EXPECT_TRUE(IsEmpty(5, 1)) << "a varbinary field is not stored as control bytes";
    EXPECT_EQ(Entered(6, 1), u"Hello");
}

TEST_F(DbaseFile, DbaseSevenHasLongerDescriptors)
{
    ASSERT_TRUE(Import("dbase7.dbf"));
    ASSERT_EQ(LastUsedRow, 2);
    EXPECT_EQ(Entered(0, 0), u"LONG_FIELD_NAME");
    EXPECT_DOUBLE_EQ(Value(0, 1), -42.0);
    EXPECT_DOUBLE_EQ(Value(0, 2), 1000.0);
    EXPECT_DOUBLE_EQ(Value(1, 1), -1.5);
    EXPECT_DOUBLE_EQ(Value(1, 2), 2.75);
    EXPECT_EQ(Entered(2, 1), u"seven");
    EXPECT_DOUBLE_EQ(Value(3, 1), DateSerial(2024, 1, 31));
    EXPECT_TRUE(IsEmpty(3, 2));
    EXPECT_TRUE(IsEmpty(4, 1)) << "a timestamp is left empty";
}

TEST_F(DbaseFile, TextsInTheCodePageOfTheLanguageByte)
{
    ASSERT_TRUE(Import("cyrillic_1251.dbf"));
    EXPECT_EQ(Entered(0, 1), u"Привет");
    // The mapping is also asked directly, which covers language bytes that no table in this test
    // carries.
    EXPECT_EQ(DbaseLanguageCodePage(0x01), 437u);
    EXPECT_EQ(DbaseLanguageCodePage(0x02), 850u);
    EXPECT_EQ(DbaseLanguageCodePage(0x03), 1252u);
    EXPECT_EQ(DbaseLanguageCodePage(0xC9), 1251u);
    EXPECT_EQ(DbaseLanguageCodePage(0x00), 0u) << "unknown: the system code page";
}

// A dBase III table in memory with one character field of the texts
// (each padded to the longest) and a language byte.
std::vector<uint8_t> TableOf(const std::vector<std::string>& texts, uint8_t language)
{
    // Starts at 1 so that a list of empty texts still makes a field with a length. The width goes
    // into single bytes below, and the record is one byte longer, so texts may have at most 254
    // bytes.
    size_t width = 1;
    for (const std::string& t : texts) width = std::max(width, t.size());
    std::vector<uint8_t> bytes(32, 0);
    bytes[0] = 0x03;
    // Only the low byte of the record count is set, which limits a table to 255 texts.
    bytes[4] = uint8_t(texts.size());
    // The header length: 32 bytes of file header, 32 for the one field descriptor and 1 for the
    // terminator make 65, the offset of the first record.
    bytes[8] = 65;
    // One byte more than the field, for the deletion flag that leads each record. For "Zurich" the
    // field is 6 bytes and the record 7.
    bytes[10] = uint8_t(width + 1);
    bytes[29] = language;
    std::vector<uint8_t> field(32, 0);
    // The name is one letter, and the zeros after it end it. Byte 11 then gives the type, C for
    // character, and byte 16 the length.
    field[0] = 'T';
    field[11] = 'C';
    field[16] = uint8_t(width);
    bytes.insert(bytes.end(), field.begin(), field.end());
    bytes.push_back(0x0D);
    for (const std::string& t : texts) {
        // A space in the flag byte marks a live record; an asterisk would mark a deleted one,
        // which the import leaves out.
        bytes.push_back(' ');
        for (size_t i = 0; i < width; ++i) bytes.push_back(i < t.size() ? uint8_t(t[i]) : ' ');
    }
    bytes.push_back(0x1A);
    return bytes;
}

// The texts of a table that are valid UTF-8 and hold a character of more
// than one byte are read as UTF-8, as R and the other programs on Linux
// write them whatever the language byte says; any other table keeps the
// code page its language byte names, or the system's.
TEST_F(DbaseFile, TextsInUtf8AreReadAsUtf8)
{
    // r_foreign_utf8.listing (python3-dbfread): Zürich, Köln, Москва.
    ASSERT_TRUE(Import("r_foreign_utf8.dbf"));
    EXPECT_EQ(Entered(1, 0), u"city");
    EXPECT_EQ(Entered(1, 1), u"Z\u00FCrich");
    EXPECT_EQ(Entered(1, 2), u"K\u00F6ln");
    EXPECT_EQ(Entered(1, 3), u"\u041C\u043E\u0441\u043A\u0432\u0430");
    EXPECT_DOUBLE_EQ(Value(2, 2), 45.0);

    struct Case {
        const char* What;
        std::vector<std::string> Texts;
        uint8_t Language;
        std::u16string First;
    };
    // The second case shows that the whole table decides. The lone F6 in "Köln" is not valid
    // UTF-8, so the valid C3 BC of the first text is also read byte by byte and comes out as two
    // characters.
    const Case cases[] = {
        {"UTF-8 under a 1252 language byte", {"Z\xC3\xBCrich", "plain"}, 0x57, u"Z\u00FCrich"},
        {"UTF-8 and an invalid byte: the system code page", {"Z\xC3\xBCrich", "K\xF6ln"}, 0, u"Z\u00C3\u00BCrich"},
        {"windows-1252 bytes", {"Z\xFCrich"}, 0x57, u"Z\u00FCrich"},
        {"ASCII alone", {"Zurich"}, 0, u"Zurich"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const std::vector<uint8_t> bytes = TableOf(c.Texts, c.Language);
        DbaseImportWork work;
        // The work record points into the vector, so the bytes must stay alive and unmoved until
        // the staging is done.
        work.Data = bytes.data();
        work.Size = bytes.size();
        ASSERT_TRUE(ReadDbaseHeader(work));
        // Setting all the bits chooses every field, which takes the place of the dialog that
        // ImportDbaseFile would open.
        std::memset(work.Selection, 0xFF, sizeof work.Selection);
        ImportStage* stage = CreateImportStage();
        ASSERT_TRUE(StageDbaseImport(work, stage));
        ASSERT_TRUE(CommitImportStage(stage, WideView(std::u16string_view(u"/t.dbf"))));
        EXPECT_EQ(Entered(0, 1), c.First);
    }
}

TEST_F(DbaseFile, MoreThanTwoHundredFiftyFiveFieldsOfferTheFirst255)
{
    ASSERT_TRUE(Import("many_fields.dbf"));
    // Columns count from 0, so 255 fields end at column 254.
    EXPECT_EQ(LastUsedColumn, 254);
    EXPECT_EQ(Entered(254, 0), u"F254");
    // The letters repeat every 26 fields: 254 % 26 is 20, and 20 letters after a is u.
    EXPECT_EQ(Entered(254, 1), std::u16string(1, char16_t(u'a' + 254 % 26)));
}

TEST_F(DbaseFile, ATableRWrote)
{
    // r_foreign.listing (python3-dbfread): name C 4, age N 5, weight N 19.14,
    // born D; Anna 31 72.5 1993-04-01; Bert 45 80.25 1979-12-31; Carl None
    // 66.0 None.
    ASSERT_TRUE(Import("r_foreign.dbf"));
    ASSERT_EQ(LastUsedRow, 3);
    EXPECT_EQ(Entered(0, 1), u"Anna");
    EXPECT_EQ(Entered(0, 3), u"Carl");
    EXPECT_DOUBLE_EQ(Value(1, 2), 45.0);
    EXPECT_TRUE(IsEmpty(1, 3));
    EXPECT_DOUBLE_EQ(Value(2, 2), 80.25);
    EXPECT_DOUBLE_EQ(Value(3, 1), DateSerial(1993, 4, 1));
    EXPECT_TRUE(IsEmpty(3, 3));
}

TEST_F(DbaseFile, AChosenFieldLandsInItsOrder)
{
    QvAnswerDialog(kImportVariablesDialog);
    // The items are chosen back to front, CODE before WEIGHT, but the columns must follow the
    // order of the file: WEIGHT in column 0, CODE in column 1.
    QvAnswerChooseItem(kListControl, 2);
    QvAnswerChooseItem(kListControl, 0);
    QvAnswerPress(IDOK);
    path_ = qvtest::Wide(Fixture("edge_dbase3.dbf"));
    ASSERT_TRUE(ImportDbaseFile(WideView(std::u16string_view(path_))));
    EXPECT_EQ(LastUsedColumn, 1);
    EXPECT_EQ(Entered(0, 0), u"WEIGHT");
    EXPECT_EQ(Entered(1, 0), u"CODE");
    EXPECT_EQ(Entered(1, 2), u"abc");
}

TEST_F(DbaseFile, NothingChangesUnlessTheImportIsDone)
{
    Text(0, 0, u"kept");
    Number(0, 1, 42);
    // Taken after the sheet is filled and before the first attempt, so the comparison at the end
    // covers all four failures together.
    const Snapshot before = Snap();
    const int modified = Record().modifiedTrue;
    path_ = qvtest::Wide(Fixture("edge_dbase3.dbf"));
    const WideView path{std::u16string_view(path_)};

    QvAnswerDialog(kImportVariablesDialog);
    QvAnswerCancel();
    EXPECT_FALSE(ImportDbaseFile(path)) << "Cancel in the column choice";
    QvAnswerDialog(kImportVariablesDialog);
    QvAnswerPress(IDOK);
    EXPECT_FALSE(ImportDbaseFile(path)) << "OK with no field chosen";
    ChooseAll();
    FailImportStageAllocations(0);
    // Queued behind the answers to the column choice because the dialogs come in that order: the
    // fields are chosen first, and only then does the stage fail and the message appear.
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerPress(IDOK);
    EXPECT_FALSE(ImportDbaseFile(path)) << "no memory for the stage";
    // Lifts the failure, so that the next attempt fails for its missing file and not for want of
    // memory.
    FailImportStageAllocations(-1);
    // Only a message box is answered here: a file that cannot be read never reaches the column
    // choice.
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerPress(IDOK);
    const std::u16string missing = qvtest::Wide(Fixture("no_such_table.dbf"));
    EXPECT_FALSE(ImportDbaseFile(WideView(std::u16string_view(missing)))) << "a file that is not there";

    EXPECT_EQ(Snap(), before);
    EXPECT_EQ(Record().modifiedTrue, modified);
    EXPECT_TRUE(NotedSources().empty()) << "the document still comes from where it came";
    EXPECT_EQ(QvPendingDialogAnswers(), 0u);
}

TEST_F(DbaseFile, TheDispatchOpensATable)
{
    // The table of formats outlives the test, so it is kept and put back. The checks in between
    // are EXPECTs, which go on after a failure and so reach the restore.
    const DataFileFormats saved = GetDataFileFormats();
    InitDbaseFileModule();
    ChooseAll();
    path_ = qvtest::Wide(Fixture("edge_dbase3.dbf"));
    EXPECT_TRUE(OpenFileByType(WideView(std::u16string_view(path_))));
    EXPECT_EQ(Entered(0, 0), u"WEIGHT");
    SetDataFileFormats(saved);
}

// Every cut of a table and tables whose counts disagree with their bytes:
// read whole, never past the bytes, and no record from a cut one.
TEST_F(DbaseFile, DamagedTablesAreReadWithinTheirBytes)
{
    const std::string whole = qvtest::ReadFile(Fixture("foxpro.dbf"));
    // Runs from no bytes at all, where the vector's data pointer may be null, up to and including
    // the whole file.
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        DbaseImportWork work;
        std::vector<uint8_t> bytes(whole.begin(), whole.begin() + ptrdiff_t(cut)); // exact size for the sanitizer
        work.Data = bytes.data();
        work.Size = bytes.size();
        ASSERT_TRUE(ReadDbaseHeader(work));
        // The staging starts reading at DataStart, so it must lie within the bytes even when the
        // header that names it is cut or promises more.
        EXPECT_LE(work.DataStart, work.Size);
        std::memset(work.Selection, 0xFF, sizeof work.Selection);
        ImportStage* stage = CreateImportStage();
        ASSERT_NE(stage, nullptr);
        EXPECT_TRUE(StageDbaseImport(work, stage));
        const uint32_t cells = CountStagedItems(stage);
        // The stage is never committed, so it must be given back in each round; the worksheet
        // stays as it was.
        DiscardImportStage(stage);
        // The first record is complete only from 563 bytes on. Below that, the bound of 7 x 5 = 35
        // items leaves room for what describes the seven fields but is there to catch values from
        // a partial record.
        if (cut < 520 + 43) {
            EXPECT_LE(cells, 7u * 5u) << "cut at " << cut << ": headings and columns only";
        }
    }
    // No terminator and a header length past the file: no records.
    std::string unterminated = qvtest::ReadFile(Fixture("edge_dbase3.dbf"));
    const size_t terminator = 32 + 7 * 32;
    // Makes sure that byte 256, after the 32-byte header and seven 32-byte descriptors, really is
    // the terminator before it is overwritten.
    ASSERT_EQ(unterminated[terminator], '\r');
    unterminated[terminator] = 'X';
    // Both bytes at 255 make a little-endian header length of 65535, more than this file has.
    unterminated[8] = char(0xFF);
    unterminated[9] = char(0xFF);
    DbaseImportWork work;
    work.Data = reinterpret_cast<const uint8_t*>(unterminated.data());
    work.Size = unterminated.size();
    ASSERT_TRUE(ReadDbaseHeader(work));
    // The start is held to the end of the data, which leaves no bytes to read as records.
    EXPECT_EQ(work.DataStart, work.Size);
}

} // namespace
