// The Stata reader over the worksheet: data sets written byte by byte from
// the public layout (make_fixtures.py) and by R's haven and foreign
// packages (make_r_fixtures.R, with haven::read_dta's listings beside
// them), read into the staged sheet and committed; damaged and refused
// files leave the document as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/base/sheet_dimensions.h"
#include "app/base/ui_strings.h"
#include "app/document/variables_list.h"
#include "app/io/import_stage.h"
#include "app/io/io_services.h"
#include "app/io/stata_file.h"
#include "app/worksheet/file_dispatch.h"
#include "app/worksheet/worksheet_fixture.h"
#include "common/english_bundle.h"
#include "common/test_folder.h"
#include "common/utf8.h"
#include "lang/io_ids.h"
#include "platform/dialog.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"

namespace {

using worksheet_test::Record;
using worksheet_test::WorksheetTest;

// What the import reported to the outside during a test: paths and titles through the services,
// message text from the answered box. The vectors grow with each call, so a test that imports
// several files either resets the record or looks at its last entry.
struct Notes {
    std::vector<std::u16string> sources;
    std::vector<std::u16string> titles;
    std::u16string message;
};
// One static record for the whole process, because the service callbacks are lambdas without
// captures and have no fixture to write to. It outlives a test, so SetUp assigns a fresh Notes.
Notes& Seen()
{
    static Notes n;
    return n;
}

// Queues the answer to one message box and must run before the import that shows it. The text is
// read by the call queued ahead of the OK press, while the box still exists.
void AnswerMessageBox()
{
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerCall(
        [](HWND box, void*) {
            WCHAR text[512] = {};
            // GetWindowTextW cuts what does not fit and ends the text with a null, so at most 511
            // characters are kept.
            GetWindowTextW(GetDlgItem(box, 0xFFFF), text, 512);
            Seen().message = text;
        },
        nullptr);
    QvAnswerPress(IDOK);
}

// Loads the expected text by its id from the string source SetUp installed, so tests compare a
// message without repeating its wording. The copy lets the result outlive the fixed buffer.
std::u16string UiString(uint32_t id)
{
    FixedString<kMessageCapacity> text;
    LoadUiString(id, text);
    return std::u16string(text.view());
}

class StataFile : public WorksheetTest {
protected:
    void SetUp() override
    {
        WorksheetTest::SetUp();
        english_ = qvtest::LoadEnglishBundle();
        // A fatal failure here ends SetUp, and gtest then skips the test body.
        ASSERT_NE(english_, nullptr);
        // The address of the member is handed over, not the handle itself, so TearDown takes the
        // source away before it frees the library.
        SetUiStringLibrarySource(&english_);
        Seen() = Notes{};
        ImportExportServices services{};
        services.SetImportedFromFile = [](WideView path) { Seen().sources.emplace_back(path.view()); };
        services.SetDocumentTitle = [](WideView title) { Seen().titles.emplace_back(title.view()); };
        SetImportExportServices(services);
        ClearVariablesOrFilters(kVariablesList);
        QvClearDialogAnswers();
        // The folder carries the test's name, so one test's made.dta does not overwrite another's.
        folder_ = qvtest::ConfigFolder() + "/stata_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
        qvtest::WriteFile(folder_ + "/.keep", "");
    }
    void TearDown() override
    {
        UINT failed[4] = {};
        // A box that no test queued an answer for fails the test here. The array starts as zeros,
        // so failed[0] can be printed whatever the count is.
        EXPECT_EQ(QvTakeFailedDialogs(failed, 4), 0u) << "a message box came unasked, first " << failed[0];
        QvClearDialogAnswers();
        ClearVariablesOrFilters(kVariablesList);
        SetImportExportServices(ImportExportServices{});
        // The string source goes before FreeLibrary; the other order would leave it pointing at an
        // unloaded library.
        SetUiStringLibrarySource(nullptr);
        FreeLibrary(english_);
        WorksheetTest::TearDown();
    }
    static bool ImportFixture(const std::string& name)
    {
        const std::u16string path = qvtest::Wide(std::string(QV_TEST_DATA_DIR "/stata/") + name);
        return ImportStataFile(WideView(std::u16string_view(path)));
    }
    // Writes the bytes to disk first so that a made data set takes the same path through
    // ImportStataFile as a committed one. A second call in one test replaces the first file.
    bool ImportBytes(const std::string& bytes)
    {
        qvtest::WriteFile(folder_ + "/made.dta", bytes);
        const std::u16string path = qvtest::Wide(folder_ + "/made.dta");
        return ImportStataFile(WideView(std::u16string_view(path)));
    }
    static std::u16string Label(std::u16string_view name)
    {
        WCHAR label[kNameCapacity] = {};
        // A failed lookup gives a text no fixture uses as a label, so it differs from a label that
        // exists but is empty.
        if (!GetVariableOrFilterLabel(kVariablesList, false, WideView(name), WideSpan(label))) return u"<none>";
        return label;
    }
    static bool Empty(int32_t column, int32_t row) { return IsCellEmpty(column, row); }

    HMODULE english_ = nullptr;
    std::string folder_;
};

// A data set of numeric variables, built here for the cases too large or
// too odd to commit: every variable a byte with %8.0g.
std::string ByteDataSet(uint16_t variables, uint32_t observations, const std::string& dataLabel,
                        uint32_t rowsWritten = UINT32_MAX)
{
    // The parts follow in the fixed order of release 113: header, type codes, names, sort list,
    // formats, value label names, variable labels, expansion fields, data. The reader finds each
    // part by the sizes before it, so one wrong length shifts everything after it.
    std::string out;
    // Release 113, then 2 for low byte first, which the count bytes below must match.
    out += std::string{char(113), char(2), char(1), char(0)};
    // Low byte first: 20,000 is 0x4E20 and goes out as 20 4E.
    out += std::string{char(variables & 0xFF), char(variables >> 8)};
    for (int k = 0; k < 4; ++k) out.push_back(char((observations >> (8 * k)) & 0xFF));
    std::string label = dataLabel;
    // Pads a short label and cuts a long one to the 81-byte field. A label of 81 bytes fills it
    // with no null at the end, which the title test relies on.
    label.resize(81, '\0');
    // With these 18 zero bytes, an empty time stamp, the header comes to 4 + 2 + 4 + 81 + 18 = 109
    // bytes.
    out += label + std::string(18, '\0');
    out += std::string(variables, char(251));
    for (uint32_t i = 0; i < variables; ++i) {
        std::string name = "v" + std::to_string(i + 1);
        name.resize(33, '\0');
        out += name;
    }
    // Two bytes for each variable and one closing entry, all zero for no sort order; 20,000
    // variables take 40,002 bytes.
    out += std::string(2 * (variables + 1u), '\0');
    for (uint32_t i = 0; i < variables; ++i) {
        std::string format = "%8.0g";
        format.resize(12, '\0');
        out += format;
    }
    out += std::string(33u * variables, '\0') + std::string(81u * variables, '\0');
    out += std::string(5, '\0'); // the closing expansion item
    // UINT32_MAX stands for "as many rows as the header says". Another number makes the header
    // disagree with the data, and 0 also spares a data set without variables two thousand million
    // empty rounds of the loop.
    if (rowsWritten == UINT32_MAX) rowsWritten = observations;
    for (uint32_t r = 0; r < rowsWritten; ++r) out += std::string(variables, char(7));
    return out;
}

TEST_F(StataFile, TheThreeVariableDataSetOfEveryRelease)
{
    // make_fixtures.py: name str10 %10s, count byte %8.0g, weight double
    // %10.2f; haven::read_dta lists the same three rows for them all.
    for (const char* file : {"three_111.dta", "three_112.dta", "three_113.dta", "three_114.dta", "three_115.dta"}) {
        FreeWorksheetStore();
        InitWorksheetStore();
        ClearVariablesOrFilters(kVariablesList);
        // Without this the titles would pile up and the comparison with a single title would fail
        // from the second file on.
        Seen() = Notes{};
        ASSERT_TRUE(ImportFixture(file)) << file;
        EXPECT_EQ(Entered(0, 0), u"name") << file;
        EXPECT_EQ(Entered(1, 0), u"count");
        EXPECT_EQ(Entered(2, 0), u"weight");
        EXPECT_EQ(GetColumnType(0), kColumnText);
        EXPECT_EQ(GetColumnWidth(0), 10);
        EXPECT_EQ(GetColumnDecimals(1), -1) << "%8.0g keeps automatic decimals";
        EXPECT_EQ(GetColumnDecimals(2), 2);
        EXPECT_EQ(Entered(0, 1), u"alpha");
        EXPECT_EQ(Entered(0, 2), u"beta");
        EXPECT_TRUE(Empty(0, 3));
        // Row 0 holds the headings, so observation n is in row n.
        EXPECT_EQ(Value(1, 1), 1);
        EXPECT_TRUE(Empty(1, 2)) << "Stata's missing byte";
        EXPECT_EQ(Value(1, 3), 3);
        EXPECT_EQ(Value(2, 1), 72.5);
        EXPECT_EQ(Value(2, 2), 80.25);
        EXPECT_TRUE(Empty(2, 3));
        EXPECT_EQ(LastUsedRow, 3);
        EXPECT_EQ(Label(u"weight"), u"Weight in kg");
        EXPECT_EQ(Seen().titles, std::vector<std::u16string>{u"Three variables"});
        // Only the number of paths is checked, since the path itself depends on where the test
        // data folder lies.
        ASSERT_EQ(Seen().sources.size(), 1u);
    }
}

TEST_F(StataFile, DataSetsWrittenByR)
{
    // haven_v*.txt and foreign_v10.txt hold haven::read_dta's listings:
    // day 1960-01-01 and 2026-12-17 (days 0 and 24,457 from 1960), stamp
    // 1960-01-02 and 2000-03-01 12:30 (day 14,670).
    for (const char* file : {"haven_v8.dta", "haven_v10.dta", "haven_v12.dta"}) {
        FreeWorksheetStore();
        InitWorksheetStore();
        ClearVariablesOrFilters(kVariablesList);
        Seen() = Notes{};
        ASSERT_TRUE(ImportFixture(file)) << file;
        EXPECT_EQ(Entered(0, 0), u"name") << file;
        EXPECT_EQ(Entered(0, 1), u"alpha");
        EXPECT_TRUE(Empty(0, 3));
        EXPECT_EQ(Value(1, 1), 1);
        EXPECT_TRUE(Empty(1, 2));
        EXPECT_EQ(Value(2, 2), 80.25);
        EXPECT_TRUE(Empty(2, 3));
        EXPECT_EQ(GetColumnType(3), kColumnDate);
        EXPECT_EQ(Value(3, 1), kStataEpochSerial);
        EXPECT_EQ(Value(3, 2), kStataEpochSerial + 24457);
        EXPECT_TRUE(Empty(3, 3));
        EXPECT_EQ(GetColumnType(4), kColumnDate);
        EXPECT_EQ(Value(4, 1), kStataEpochSerial + 1);
        // The stamp's 12:30 would add about 0.52 to the serial; the whole number expected here
        // shows that the column keeps the day alone.
        EXPECT_EQ(Value(4, 2), kStataEpochSerial + 14670);
        EXPECT_EQ(Label(u"count"), u"Count");
        EXPECT_EQ(Seen().titles, std::vector<std::u16string>{u"Written by haven"});
    }
    // This import runs over the sheet haven_v12.dta left, with no reset between. That file's count
    // is missing in row 2, so the 2 checked below can come only from this one.
    ASSERT_TRUE(ImportFixture("foreign_v10.dta"));
    EXPECT_EQ(Entered(1, 0), u"count");
    EXPECT_EQ(Value(1, 2), 2);
    EXPECT_EQ(Value(2, 1), 72.5);
}

TEST_F(StataFile, EveryTypeKeepsItsRangeAndLeavesMissingValuesEmpty)
{
    // Rows 1 and 2 hold each type's largest and smallest values, rows 3
    // and 4 the values just past them.
    ASSERT_TRUE(ImportFixture("bounds_113.dta"));
    const double low[] = {-127, -32767, -2147483647, -1.7e38f, -1.7e308};
    // The float bounds carry the f suffix because the column holds the float nearest 1.7e38
    // widened to a double, which differs from the double 1.7e38. A byte ends at 100 because Stata
    // keeps 101 to 127 for missing values.
    const double high[] = {100, 32740, 2147483620, 1.7e38f, 8.98e307};
    for (int32_t c = 0; c < 5; ++c) {
        EXPECT_EQ(Value(c, 1), high[c]) << c;
        EXPECT_EQ(Value(c, 2), low[c]) << c;
        EXPECT_TRUE(Empty(c, 3)) << c;
        EXPECT_TRUE(Empty(c, 4)) << c;
    }
}

TEST_F(StataFile, ElapsedDatesAndPeriods)
{
    // %td 0 is 1 January 1960; %tc of one day in milliseconds 2 January;
    // %tw 1 the second week; %tm 6, %tq 1, %th 1 the year with a fraction;
    // %ty a plain number; the old %d format a date. Row 2: the value -1
    // (0 for the others) just before the epoch.
    ASSERT_TRUE(ImportFixture("dates_114.dta"));
    struct Case {
        int32_t column;
        uint8_t type;
        double first, second;
        const char16_t* entered; // row 1 as entered, when it shows decimals
    };
    // Periods are worked out as 1960 + 6/12 for month 6, 1960 + 1/4 for quarter 1 and 1960 + 1/2
    // for half-year 1; week 1 starts 7 days after the epoch. In column 1 the -1 is a millisecond,
    // which must round down to 31 December 1959, not towards zero. The 366 days of column 7 reach
    // 1 January 1961, as 1960 was a leap year.
    const Case cases[] = {
        {0, kColumnDate, kStataEpochSerial, kStataEpochSerial - 1, nullptr},
        {1, kColumnDate, kStataEpochSerial + 1, kStataEpochSerial - 1, nullptr},
        {2, kColumnDate, kStataEpochSerial + 7, kStataEpochSerial, nullptr},
        {3, kColumnGeneral, 1960.5, 1960, u"1960.500"},
        {4, kColumnGeneral, 1960.25, 1960, u"1960.25"},
        {5, kColumnGeneral, 1960.5, 1960, u"1960.5"},
        {6, kColumnGeneral, 1990, 0, nullptr},
        {7, kColumnDate, kStataEpochSerial + 366, kStataEpochSerial, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetColumnType(c.column), c.type) << c.column;
        EXPECT_EQ(Value(c.column, 1), c.first) << c.column;
        EXPECT_EQ(Value(c.column, 2), c.second) << c.column;
        if (c.entered) {
            EXPECT_EQ(Entered(c.column, 1), c.entered) << c.column;
        }
    }
    EXPECT_EQ(GetColumnWidth(0), 12);
}

TEST_F(StataFile, DisplayFormats)
{
    // In these fields -1 means that the format settles nothing for that property; for decimals it
    // leaves them automatic. A kind of 0 marks a format that is no date or period.
    struct Case {
        const char* format;
        int8_t alignment, type;
        int16_t width;
        int8_t decimals;
        char kind;
    };
    // Only texts take their width from the format, cut to 80 for %244s, while dates and periods
    // get 12. Fourteen decimals are too many and fall back to automatic. Periods such as %tm set a
    // kind but no column type, and the old %d form gives the same kind as %td.
    const Case cases[] = {
        {"%9.0g", -1, -1, -1, -1, 0},   {"%9.2f", -1, -1, -1, 2, 0},   {"%9.0f", -1, -1, -1, 0, 0},
        {"%9,2f", -1, -1, -1, 2, 0},    {"%9.2fc", -1, -1, -1, 2, 0},  {"%~8.2f", kAlignCentre, -1, -1, 2, 0},
        {"%-12s", kAlignLeft, kColumnText, 12, -1, 0},                 {"%10s", -1, kColumnText, 10, -1, 0},
        {"%244s", -1, kColumnText, 80, -1, 0},                         {"%9.14f", -1, -1, -1, -1, 0},
        {"%10.3e", -1, -1, -1, -1, 0},  {"", -1, -1, -1, -1, 0},        {"%-", kAlignLeft, -1, -1, -1, 0},
        {"%td", -1, kColumnDate, 12, -1, 'd'},                          {"%tcDDmonCCYY", -1, kColumnDate, 12, -1, 'c'},
        {"%tC", -1, kColumnDate, 12, -1, 'C'},                          {"%tm", -1, -1, 12, -1, 'm'},
        {"%-tq", kAlignLeft, -1, 12, -1, 'q'},                          {"%ty", -1, -1, 12, -1, 'y'},
        {"%dD_m_Y", -1, kColumnDate, 12, -1, 'd'},
    };
    for (const Case& c : cases) {
        const StataColumnFormat f = ReadStataDisplayFormat(c.format, std::strlen(c.format));
        EXPECT_EQ(f.Alignment, c.alignment) << c.format;
        EXPECT_EQ(f.Type, c.type) << c.format;
        EXPECT_EQ(f.Width, c.width) << c.format;
        EXPECT_EQ(f.Decimals, c.decimals) << c.format;
        EXPECT_EQ(f.DisplayKind, c.kind) << c.format;
    }
}

TEST_F(StataFile, RefusedFilesLeaveTheDocumentAsItWas)
{
    // XML-tagged, release 110 from foreign::write.dta(version = 7), cut
    // inside its data, an undefined type code (247), an expansion item
    // that runs past the end.
    for (const char* file : {"xml_117.dta", "foreign_v7.dta", "cut_113.dta", "type247_113.dta",
                             "expansion_past_end_113.dta"}) {
        FreeWorksheetStore();
        InitWorksheetStore();
        Text(0, 0, u"OLD");
        Number(0, 1, 41);
        // Read after the two cells are entered, so only a change made by the refused import could
        // alter it.
        const int modified = Record().modifiedTrue;
        Seen() = Notes{};
        // One answer for each file: the import has to use it up, which the pending count of 0 then
        // proves.
        AnswerMessageBox();
        EXPECT_FALSE(ImportFixture(file)) << file;
        EXPECT_EQ(QvPendingDialogAnswers(), 0u) << file << ": message 2962 was shown";
        EXPECT_EQ(Seen().message, UiString(IDS_MESSAGE_2962)) << file;
        EXPECT_EQ(Entered(0, 0), u"OLD") << file;
        EXPECT_EQ(Value(0, 1), 41) << file;
        EXPECT_EQ(LastUsedRow, 1) << file;
        EXPECT_EQ(Record().modifiedTrue, modified) << file;
        EXPECT_TRUE(Seen().sources.empty()) << file << ": the path is noted only with the data";
        EXPECT_TRUE(Seen().titles.empty()) << file;
    }
}

TEST_F(StataFile, TextsAreUtf8WhenAllOfThemAreElseTheCodePage)
{
    ASSERT_TRUE(ImportFixture("utf8_115.dta"));
    EXPECT_EQ(Entered(0, 0), u"caf\u00e9");
    EXPECT_EQ(Entered(0, 1), u"cr\u00e8me");
    EXPECT_EQ(Label(u"caf\u00e9"), u"Caf\u00e9");
    EXPECT_EQ(Seen().titles.back(), u"Donn\u00e9es");

    // Seen() is not reset here, so the second title is appended and back() reads the latest. The é
    // of code page 1252 is the single byte E9, which is not valid UTF-8 before a plain letter or a
    // null, so this file must take the other way to the same texts.
    FreeWorksheetStore();
    InitWorksheetStore();
    ClearVariablesOrFilters(kVariablesList);
    ASSERT_TRUE(ImportFixture("cp1252_113.dta"));
    EXPECT_EQ(Entered(0, 0), u"caf\u00e9");
    EXPECT_EQ(Entered(0, 1), u"cr\u00e8me");
    EXPECT_EQ(Label(u"caf\u00e9"), u"Caf\u00e9");
    EXPECT_EQ(Seen().titles.back(), u"Donn\u00e9es");
}

TEST_F(StataFile, VariablesPastTheSheetAreDroppedForMessage36)
{
    // Read into a stage alone: committing a sheet with every column in use
    // takes seconds. The commit shows message 36 for a stage with cells
    // outside the sheet (the frame's own tests).
    const std::string bytes = ByteDataSet(20000, 1, "wide");
    // The test owns this stage because nothing commits it. The checks after the null test are
    // EXPECTs, so a failure still reaches the discard.
    ImportStage* stage = CreateImportStage();
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(ReadStataBinaryFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), stage),
              kStataReadDone);
    EXPECT_TRUE(StageHadCellsOutsideSheet(stage));
    // 16,384 headings, 16,384 values of row 1 and the title.
    EXPECT_EQ(CountStagedItems(stage), 2u * kSheetColumns + 1);
    DiscardImportStage(stage);
}

TEST_F(StataFile, TheTitleKeepsEightyCharactersOfTheDataLabel)
{
    ASSERT_TRUE(ImportBytes(ByteDataSet(1, 1, std::string(81, 'L'))));
    ASSERT_EQ(Seen().titles.size(), 1u);
    EXPECT_EQ(Seen().titles[0], std::u16string(80, u'L'));
    // A UTF-8 character the 80th byte would split is left out whole.
    ASSERT_TRUE(ImportBytes(ByteDataSet(1, 1, std::string(79, 'L') + "\xc3\xa9" )));
    EXPECT_EQ(Seen().titles.back(), std::u16string(79, u'L'));
}

TEST_F(StataFile, CountsTheFileCannotHoldAreRefused)
{
    // nobs 2^31 - 1 with one row of data is refused; without variables
    // there are no values to miss, and the count reads nothing.
    AnswerMessageBox();
    // The header promises 3 x 2,147,483,647 = 6,442,450,941 bytes of data and the file has 3.
    EXPECT_FALSE(ImportBytes(ByteDataSet(3, 0x7FFFFFFF, "", 1)));
    EXPECT_EQ(Seen().message, UiString(IDS_MESSAGE_2962));
    // No answer is queued for this import, so a message box would fail the test in TearDown.
    EXPECT_TRUE(ImportBytes(ByteDataSet(0, 0x7FFFFFFF, "none", 0)));
    EXPECT_EQ(Seen().titles.back(), u"none");
}

TEST_F(StataFile, TheDispatchReachesTheReader)
{
    // The format table is shared by the process and is put back at the end; EXPECT rather than
    // ASSERT lets a failing test get that far.
    const DataFileFormats saved = GetDataFileFormats();
    InitStataFileModule();
    const std::u16string path = qvtest::Wide(std::string(QV_TEST_DATA_DIR "/stata/three_113.dta"));
    EXPECT_TRUE(OpenFileByType(WideView(std::u16string_view(path))));
    EXPECT_EQ(Entered(2, 0), u"weight");
    SetDataFileFormats(saved);
}

} // namespace
