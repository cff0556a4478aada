// The SPSS import and export over the worksheet: a file PSPP wrote
// (data/spss/make_survey.sps, its listing beside it), the column choice
// answered through the dialog manager's test hook, the document left as it
// was on every road that does not import, the export's naming and its
// failures, and our export read back by our import and by PSPP.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/base/data_file_type.h"
#include "app/base/sheet_dimensions.h"
#include "app/document/variables_list.h"
#include "app/io/field_selection.h"
#include "app/io/import_stage.h"
#include "app/io/io_services.h"
#include "app/io/spss_file.h"
#include "app/io/xml_excel.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/column_properties.h"
#include "app/worksheet/file_dispatch.h"
#include "app/worksheet/worksheet_store.h"
#include "app/worksheet/worksheet_fixture.h"
#include "common/english_bundle.h"
#include "common/test_folder.h"
#include "common/utf8.h"
#include "platform/dialog_testing.h"
#include "platform/peer_process.h"
#include "platform/spssio.h"
#include "platform/testing.h"
#include "tests/app/io/date_sheet.h"

namespace {

using worksheet_test::Record;
using worksheet_test::WorksheetTest;

// The scripted answers address the dialog and its controls by these numbers, so a changed id in
// the import dialog has to be changed here too, or the answers no longer find their control.
constexpr UINT kImportVariablesDialog = 3004;
constexpr int kListControl = 7046;
constexpr int kSelectAllButton = 7047;

// Kept as a function static so that the captureless lambda in SetUp can reach it. It outlives each
// test, which is why SetUp empties it.
std::vector<std::u16string>& Sources()
{
    static std::vector<std::u16string> s;
    return s;
}

// The fixture puts its own string library, services and variable list in place for each test and
// takes them away again. Dialogs are answered from a queue: a test queues its answers before the
// call that opens the dialog, and TearDown fails the test if a dialog came that had no answer
// waiting.
class SpssFile : public WorksheetTest {
protected:
    void SetUp() override
    {
        WorksheetTest::SetUp();
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        // The string source gets the address of the member, not the handle, so it has to be unset
        // before english_ is freed or the fixture goes away.
        SetUiStringLibrarySource(&english_);
        Sources().clear();
        // Of the services, the tests fill in just the one that reports an import's source file.
        // Counting its calls shows whether an import was announced.
        ImportExportServices services{};
        services.SetImportedFromFile = [](WideView path) { Sources().emplace_back(path.view()); };
        SetImportExportServices(services);
        ClearVariablesOrFilters(kVariablesList);
        InitImportVariablesDialog();
        QvClearDialogAnswers();
        // One folder per test name, so files written by one test can't be picked up by another.
        folder_ = qvtest::ConfigFolder() + "/spss_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // This file also turns up in the folder listing that AFailedWriteOrReplaceKeepsTheOldFile
        // compares.
        qvtest::WriteFile(folder_ + "/.keep", "");
    }
    void TearDown() override
    {
        // Both faults are disarmed here as well, because a test that stops at a failed ASSERT
        // skips its own reset and would leave the next test's file calls failing.
        QvFailFileCall(QV_FAULT_WRITEFILE, 0);
        QvFailFileCall(QV_FAULT_MOVEFILEEX, 0);
        UINT failed[4] = {};
        // The first id in the array names the dialog that nobody answered, which is usually enough
        // to find the call that opened it.
        EXPECT_EQ(QvTakeFailedDialogs(failed, 4), 0u) << "a dialog came unasked, first " << failed[0];
        QvClearDialogAnswers();
        ClearVariablesOrFilters(kVariablesList);
        SetImportExportServices(ImportExportServices{});
        // The source is unset before FreeLibrary, since it points at english_ and would otherwise
        // refer to an unloaded module.
        SetUiStringLibrarySource(nullptr);
        FreeLibrary(english_);
        WorksheetTest::TearDown();
    }

    std::string Path(const std::string& name) const { return folder_ + "/" + name; }
    // Returns a view into paths_, so the string has to stay where it is until the fixture ends.
    // The reservation sees to that: after the first call it does nothing, and up to 64 paths can
    // be added without the vector moving its strings. A test that needs more than 64 calls must
    // raise the number, or earlier views would dangle.
    WideView At(const std::string& path)
    {
        paths_.reserve(64);
        paths_.push_back(qvtest::Wide(path));
        return WideView(std::u16string_view(paths_.back()));
    }
    static std::string Fixture(const std::string& name) { return std::string(QV_TEST_DATA_DIR "/spss/") + name; }
    // Queues the answer and must therefore run before the import it is meant for. Where a message
    // follows the dialog, ExpectMessage is queued after it, in the order in which the two appear.
    static void ChooseAll()
    {
        QvAnswerDialog(kImportVariablesDialog);
        QvAnswerPress(kSelectAllButton);
        QvAnswerPress(IDOK);
    }
    // Queues an OK for the next message box. Used together with a check that no answers are
    // pending, it proves that the message was really shown.
    static void ExpectMessage()
    {
        QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
        QvAnswerPress(IDOK);
    }
    static std::u16string Label(std::u16string_view name)
    {
        WCHAR label[kNameCapacity] = {};
        GetVariableOrFilterLabel(kVariablesList, false, WideView(name), WideSpan(label));
        return label;
    }
    // A numeric code is looked up by value with the text left empty; a text code is looked up by
    // passing kTextCodeValue and the text itself. The buffer starts zeroed, so a lookup that
    // writes nothing comes back as an empty string.
    static std::u16string ValueLabel(std::u16string_view name, double value, std::u16string_view text = u"")
    {
        WCHAR label[kNameCapacity] = {};
        int32_t position = 0;
        FindValueLabel(FindVariable(WideView(name)), value, WideView(text), WideSpan(label), position);
        return label;
    }
    static bool IsEmpty(int32_t column, int32_t row) { return Entered(column, row).empty(); }

    // A document with cells, as the user left it.
    void FillDocument()
    {
        Text(0, 0, u"kept");
        Number(0, 1, 42);
    }
    // What an import that doesn't go through must leave alone: the cells, the modified mark and
    // the number of announced sources. The defaulted comparison covers all three, and a member
    // added here is compared without further work.
    struct DocumentState {
        Snapshot sheet;
        int modified;
        size_t sources;
        bool operator==(const DocumentState&) const = default;
    };
    DocumentState Document() { return {Snap(), Record().modifiedTrue, Sources().size()}; }

    HMODULE english_ = nullptr;
    std::string folder_;
    std::vector<std::u16string> paths_;
};

TEST_F(SpssFile, ThePsppSurveyImportsAsPsppListsIt)
{
    ChooseAll();
    ASSERT_TRUE(ImportSpssFile(At(Fixture("survey.sav"))));
    ASSERT_EQ(Sources().size(), 1u);
    const std::vector<std::u16string> names = {u"id", u"age", u"name", u"born", u"seen",
                                               u"span", u"stamp", u"lag", u"note"};
    // Asserted rather than expected, since the loops below rely on there being nine columns.
    ASSERT_EQ(LastUsedColumn, 8);
    for (int32_t c = 0; c < 9; ++c) EXPECT_EQ(Entered(c, 0), names[c]);

    // The dictionary of survey_listing.txt.
    struct Column {
        uint8_t type;
        int32_t width;
        uint8_t alignment;
    };
    // One row per variable, in the order of the names above. The column for lag is general
    // although it holds a duration: a DTIME value arrives as a plain number of days.
    const Column columns[] = {
        {kColumnGeneral, 6, kAlignLeft},   {kColumnGeneral, 9, kAlignRight}, {kColumnText, 14, kAlignCentre},
        {kColumnDate, 11, kAlignRight},    {kColumnDate, 11, kAlignRight},   {kColumnTime, 6, kAlignRight},
        {kColumnDateTime, 18, kAlignRight}, {kColumnGeneral, 8, kAlignRight}, {kColumnText, 32, kAlignLeft},
    };
    for (int32_t c = 0; c < 9; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(GetColumnType(c), columns[c].type);
        EXPECT_EQ(GetColumnWidth(c), columns[c].width);
        EXPECT_EQ(GetColumnAlignment(c), columns[c].alignment);
    }
    EXPECT_EQ(GetColumnDecimals(0), 0);
    EXPECT_EQ(GetColumnDecimals(1), 1);
    EXPECT_EQ(Label(u"id"), u"Respondent");
    EXPECT_EQ(Label(u"age"), u"Age in years");
    EXPECT_EQ(Label(u"lag"), u"Delay");
    EXPECT_EQ(Label(u"born"), u"");
    EXPECT_EQ(ValueLabel(u"id", 1), u"first");
    EXPECT_EQ(ValueLabel(u"id", 2), u"second");
    // The label hangs on the text "Anna", so the lookup goes by text and kTextCodeValue stands in
    // for the number.
    EXPECT_EQ(ValueLabel(u"name", kTextCodeValue, u"Anna"), u"the first");

    // The cases of the listing.
    EXPECT_EQ(Value(0, 1), 1);
    EXPECT_EQ(Value(1, 1), 34.5);
    EXPECT_TRUE(IsEmpty(1, 2)) << "system-missing";
    EXPECT_TRUE(IsEmpty(1, 3)) << "99 is declared missing";
    EXPECT_EQ(ValueLabel(u"age", 99), u"missing") << "the declaration kept as a label";
    EXPECT_EQ(Entered(2, 1), u"Anna");
    EXPECT_TRUE(IsEmpty(2, 2)) << "an empty string";
    EXPECT_EQ(Value(3, 1), kSerial12Mar1990);
    // Cell serials run 79,701 days behind SPSS days, so SPSS day 79,702 becomes serial 1. The same
    // shift turns SPSS day 1 into -79,700 further down, which shows that dates before 1801 get
    // negative serials instead of being dropped.
    EXPECT_EQ(Value(3, 2), 1) << "1 January 1801, SPSS day 79,702";
    EXPECT_EQ(Value(4, 1), kSerial14Mar2020);
    EXPECT_EQ(Value(4, 2), kSerial31Dec1999);
    // The serial of a time is hours over 24: 36.5 / 24 is about 1.52, so the part before the point
    // is a whole day that must survive.
    EXPECT_NEAR(Value(5, 1), 36.5 / 24, 1e-12) << "TIME 36:30:00 keeps its whole day";
    EXPECT_NEAR(Value(5, 2), 10.0 / 86400, 1e-12);
    // The tolerance is wider than for the times. A serial near 72,700 has neighbouring doubles
    // about 1.5e-11 apart, so 1e-12 would ask for more than the number can hold.
    EXPECT_NEAR(Value(6, 1), kSerial1Jan2000 + 12.5 / 24, 1e-9);
    EXPECT_NEAR(Value(6, 2), 1 - 79701, 1e-9) << "15 October 1582";
    // Two days and three hours are 2 + 3 / 24 = 2.125. No date shift is applied, as this is a
    // length of time and not a point in it.
    EXPECT_NEAR(Value(7, 1), 2.125, 1e-12) << "DTIME 2 03:00:00 is a duration";
    EXPECT_NEAR(Value(7, 2), 1.0 / 86400, 1e-12);
    for (int32_t c = 3; c <= 7; ++c) EXPECT_TRUE(IsEmpty(c, 3)) << "system-missing in column " << c;
    // Just the start of the text is compared, so these two lines say nothing about what follows it
    // in the cell.
    EXPECT_EQ(Entered(8, 1).substr(0, 6), u"shorty");
    EXPECT_EQ(Entered(8, 3).substr(0, 2), u"xy");
    EXPECT_EQ(QvPendingDialogAnswers(), 0u);
}

// Values a file declares missing (data/spss/make_clinic.sps: two discrete
// values, a range, a range with a value beside it, two texts) leave their
// cells empty, as R's haven reads the numbers (clinic_haven.csv) and as the
// SPSS programs leave them out; a declared value without a label of its
// own gets the label "missing".
TEST_F(SpssFile, ValuesDeclaredMissingLeaveTheirCellsEmpty)
{
    ChooseAll();
    ASSERT_TRUE(ImportSpssFile(At(Fixture("clinic.sav"))));
    const std::vector<std::u16string> names = {u"id", u"visit", u"refused", u"score", u"dose", u"reply"};
    ASSERT_EQ(LastUsedColumn, 5);
    for (int32_t c = 0; c <= 5; ++c) EXPECT_EQ(Entered(c, 0), names[size_t(c)]);

    // The numbers as haven lists them, an empty field for NA.
    std::vector<std::vector<std::string>> haven;
    {
        std::string line;
        for (const char ch : qvtest::ReadFile(Fixture("clinic_haven.csv")) + "\n") {
            if (ch != '\n') {
                line.push_back(ch);
                continue;
            }
            if (line.empty()) continue;
            // A row starts with one empty field, which the characters then fill; each comma opens
            // the next one. An empty field between two commas is thus kept as an empty string and
            // later read as NA.
            haven.emplace_back(1);
            for (const char f : line) {
                if (f == ',') haven.back().emplace_back();
                else if (f != '"') haven.back().back().push_back(f);
            }
            line.clear();
        }
    }
    // A heading line and five cases. Keeping the heading as row 0 lets the same index serve the
    // listing and the worksheet, whose row 0 holds the names.
    ASSERT_EQ(haven.size(), 6u);
    ASSERT_EQ(LastUsedRow, 5);
    for (int32_t r = 1; r <= 5; ++r) {
        // The texts of reply are checked separately below, because haven treats them differently;
        // visit is checked by its heading alone.
        for (const int32_t c : {0, 2, 3, 4}) {
            SCOPED_TRACE(std::to_string(r) + "," + std::to_string(c));
            const std::string& listed = haven[size_t(r)][size_t(c)];
            if (listed.empty()) {
                EXPECT_TRUE(IsEmpty(c, r));
            } else {
                EXPECT_EQ(Value(c, r), std::stod(listed));
            }
        }
    }
    // The texts declared missing go as well, as the SPSS programs leave
    // them out (haven keeps string values as they are).
    const std::vector<std::u16string> replies = {u"yes", u"", u"no", u"", u"yes"};
    for (int32_t r = 1; r <= 5; ++r) EXPECT_EQ(Entered(5, r), replies[size_t(r - 1)]) << "row " << r;

    // A declared value keeps a label it already has; "missing" is filled in just where there was
    // none, as for 8 in the next line.
    EXPECT_EQ(ValueLabel(u"refused", 9), u"refused") << "its own label stays";
    EXPECT_EQ(ValueLabel(u"refused", 8), u"missing");
    EXPECT_EQ(ValueLabel(u"refused", 0), u"none");
    EXPECT_EQ(ValueLabel(u"score", 99), u"not measured");
    EXPECT_EQ(ValueLabel(u"dose", 999), u"missing") << "the value beside the range";
    EXPECT_EQ(ValueLabel(u"reply", kTextCodeValue, u"NA"), u"missing");
    EXPECT_EQ(ValueLabel(u"reply", kTextCodeValue, u"n/a"), u"missing");
    EXPECT_EQ(ValueLabel(u"reply", kTextCodeValue, u"yes"), u"agreed");
    EXPECT_EQ(QvPendingDialogAnswers(), 0u);
}

TEST_F(SpssFile, TheHavenFileImportsItsUtf8Texts)
{
    // haven_listing.txt: read_sav of the same file.
    ChooseAll();
    ASSERT_TRUE(ImportSpssFile(At(Fixture("haven_utf8.sav"))));
    EXPECT_EQ(Entered(0, 0), u"city");
    EXPECT_EQ(Entered(0, 1), u"Zürich");
    EXPECT_EQ(Entered(0, 2), u"Москва");
    EXPECT_EQ(Entered(0, 3), u"東京");
    EXPECT_EQ(Label(u"city"), u"Städte");
    EXPECT_EQ(Label(u"temp"), u"Température");
    EXPECT_EQ(ValueLabel(u"temp", 1), u"kalt");
    EXPECT_EQ(ValueLabel(u"temp", 2), u"warm");
    EXPECT_EQ(Value(1, 2), 2);
    EXPECT_EQ(GetColumnDecimals(1), 2);
}

TEST_F(SpssFile, APsppFileInWindows1252ImportsAsPsppListsIt)
{
    // pspp_cp1252.sps (SET LOCALE='windows-1252'); PSPP's listing is
    // pspp_cp1252.csv.
    ChooseAll();
    ASSERT_TRUE(ImportSpssFile(At(Fixture("pspp_cp1252.sav"))));
    EXPECT_EQ(Entered(0, 0), u"name");
    EXPECT_EQ(Entered(0, 1), u"Müller");
    EXPECT_EQ(Entered(0, 2), u"Café");
    // The euro sign is byte 0x80 in Windows-1252 but a control character in Latin-1, so this cell
    // tells the two encodings apart where the umlauts can't.
    EXPECT_EQ(Entered(0, 3), u"€ 10");
    EXPECT_EQ(Label(u"name"), u"Straße");
    EXPECT_EQ(Label(u"amount"), u"Betrag in €");
    EXPECT_EQ(ValueLabel(u"amount", 2), u"zwei Äpfel");
    EXPECT_EQ(Value(1, 1), 1.5);
    EXPECT_EQ(Value(1, 3), 3);
    EXPECT_EQ(GetColumnDecimals(1), 2);
}

TEST_F(SpssFile, AChosenVariableLandsInItsOrder)
{
    QvAnswerDialog(kImportVariablesDialog);
    // Items count from 0 in the file's order: 7 is lag and 2 is name. They are chosen in reverse
    // on purpose of the check: the columns come out in the file's order, name first, not in the
    // order of the clicks.
    QvAnswerChooseItem(kListControl, 7);
    QvAnswerChooseItem(kListControl, 2);
    QvAnswerPress(IDOK);
    ASSERT_TRUE(ImportSpssFile(At(Fixture("survey.sav"))));
    EXPECT_EQ(LastUsedColumn, 1);
    EXPECT_EQ(Entered(0, 0), u"name");
    EXPECT_EQ(Entered(1, 0), u"lag");
    EXPECT_EQ(GetColumnType(1), kColumnGeneral);
    EXPECT_NEAR(Value(1, 1), 2.125, 1e-12);
}

TEST_F(SpssFile, NoRoadButTheImportChangesTheDocument)
{
    // Every case below is compared with the same state taken once, so a change made by an earlier
    // case would show up in the later ones too.
    FillDocument();
    const DocumentState before = Document();
    qvtest::WriteFile(Path("not.sav"), "this is not an SPSS file at all");

    // Neither cancelling nor pressing OK with nothing chosen queues a message box, so TearDown
    // would report one if it came.
    QvAnswerDialog(kImportVariablesDialog);
    QvAnswerCancel();
    EXPECT_FALSE(ImportSpssFile(At(Fixture("survey.sav")))) << "cancel";
    EXPECT_EQ(Document(), before);

    QvAnswerDialog(kImportVariablesDialog);
    QvAnswerPress(IDOK);
    EXPECT_FALSE(ImportSpssFile(At(Fixture("survey.sav")))) << "nothing chosen";
    EXPECT_EQ(Document(), before);

    ExpectMessage();
    EXPECT_FALSE(ImportSpssFile(At(Path("not.sav")))) << "a file the layer refuses";
    EXPECT_EQ(Document(), before);

    ExpectMessage();
    EXPECT_FALSE(ImportSpssFile(At(Path("missing.sav")))) << "no such file";
    EXPECT_EQ(Document(), before);

    // The failure is armed before the call and lifted right after it. The column dialog still
    // opens and is answered, then the message follows, so the answers are queued in that order.
    FailImportStageAllocations(0);
    ChooseAll();
    ExpectMessage();
    EXPECT_FALSE(ImportSpssFile(At(Fixture("survey.sav")))) << "out of memory";
    FailImportStageAllocations(-1);
    EXPECT_EQ(Document(), before);
    EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "each failure was shown";
}

TEST_F(SpssFile, EveryOpenCodeButSuccessFails)
{
    struct Case {
        int code;
        uint32_t message;
    };
    // The numbers 33, 46 and 999 go through as bare codes to show that a code without a message of
    // its own falls back to 284, the one used for a bad file.
    const Case cases[] = {
        {SPSS_TOO_MANY_FILES, 280}, {SPSS_OPEN_FAILED, 281}, {SPSS_NO_MEMORY, 282}, {SPSS_READ_FAILED, 283},
        {SPSS_BAD_FILE, 284},       {SPSS_BAD_HANDLE, 284},  {33, 284},             {46, 284},
        {SPSS_BAD_ENCODING, 284},   {999, 284},
    };
    for (const Case& c : cases) EXPECT_EQ(SpssOpenMessage(c.code), c.message) << c.code;
}

TEST_F(SpssFile, TheFormatTablesGiveColumnTypesAndValues)
{
    struct Case {
        int32_t format;
        uint8_t type;
        int16_t width;
        double stored; // seconds in the file
        double cell;
    };
    // Serial 1 in the file's seconds: 79,702 days of 86,400 seconds make 6,886,252,800.
    const double day1 = 79702.0 * 86400;
    // The ADATE row adds an hour that must vanish, since a date cell holds whole days, while
    // DATETIME keeps its 43,200 seconds as half a day. DTIME turns 51 hours into 2.125 days, and
    // the plain numeric formats pass their value through. A width of 0 isn't the width of the
    // column: in the survey test lag, a DTIME, comes in 8 wide.
    const Case cases[] = {
        {SPSS_FMT_DATE, kColumnDate, 11, day1, 1},
        {SPSS_FMT_ADATE, kColumnDate, 11, day1 + 3600, 1},
        {SPSS_FMT_SDATE, kColumnDate, 11, day1, 1},
        {SPSS_FMT_DATETIME, kColumnDateTime, 18, day1 + 43200, 1.5},
        {SPSS_FMT_TIME, kColumnTime, 6, 36.5 * 3600, 36.5 / 24},
        {SPSS_FMT_DTIME, kColumnGeneral, 0, 51 * 3600, 2.125},
        {SPSS_FMT_A, kColumnText, 0, 0, 0},
        {SPSS_FMT_F, kColumnGeneral, 0, 2.5, 2.5},
        {SPSS_FMT_WKDAY, kColumnGeneral, 0, 3, 3},
        {SPSS_FMT_DOLLAR, kColumnGeneral, 0, -7.25, -7.25},
    };
    for (const Case& c : cases) {
        const SpssImportFormat format = SpssImportFormatOf(c.format);
        EXPECT_EQ(format.columnType, c.type) << c.format;
        EXPECT_EQ(format.width, c.width) << c.format;
        EXPECT_NEAR(SpssValueToCell(c.format, c.stored), c.cell, 1e-12) << c.format;
    }
    // The way back: 1.75 loses its three quarters of a day and gives the first second of day 1,
    // whereas a time of 36.5 / 24 goes back to the full 131,400 seconds.
    EXPECT_EQ(SpssValueFromCell(kColumnDate, 1.75), day1) << "a date keeps its day";
    EXPECT_EQ(SpssValueFromCell(kColumnTime, 36.5 / 24), 36.5 * 3600) << "a time keeps its days";
    EXPECT_EQ(SpssValueFromCell(kColumnDateTime, 1.5), day1 + 43200);
}

TEST_F(SpssFile, NamesFollowTheHeadings)
{
    // Reserved words are matched without regard to case and as whole words, so ALLE passes
    // although it begins with ALL.
    EXPECT_TRUE(IsSpssReservedWord(WideView(std::u16string_view(u"all"))));
    EXPECT_TRUE(IsSpssReservedWord(WideView(std::u16string_view(u"WITH"))));
    EXPECT_FALSE(IsSpssReservedWord(WideView(std::u16string_view(u"ALLE"))));
    struct Case {
        int32_t column;
        std::u16string_view heading;
        std::u16string_view name;
    };
    // An empty or blank heading is named after its column, counted from 0: 25 is Z, 26 is AA and
    // 27 is AB, giving V@AB. Leading spaces are dropped. A heading that starts with a digit, a
    // small letter or a letter such as Ä gets V_ in front; one that starts with a plain capital
    // stays as it is.
    const Case cases[] = {
        {27, u"", u"V@AB"}, {0, u"  ", u"V@A"}, {1, u"2nd", u"V_2nd"}, {2, u"age", u"V_age"},
        {3, u"  Age", u"Age"}, {4, u"ÄRGER", u"V_ÄRGER"},
    };
    for (const Case& c : cases) {
        NameString name;
        SpssNameOfHeading(c.column, WideView(c.heading), name);
        EXPECT_EQ(std::u16string(name.view()), std::u16string(c.name));
    }
}

// The names and labels a written file holds, as the layer reads them.
std::vector<std::pair<std::string, std::string>> Dictionary(const std::string& path)
{
    std::vector<std::pair<std::string, std::string>> out;
    int handle = -1;
    // A file that can't be opened gives an empty list, so callers check the size before they index
    // into it.
    if (spssOpenReadU8(path.c_str(), &handle) != SPSS_OK) return out;
    int count = 0;
    spssGetNumberofVariables(handle, &count);
    for (int i = 0; i < count; ++i) {
        char name[SPSS_MAX_VARNAME + 1] = {};
        int type = 0;
        spssGetVarInfo(handle, i, name, &type);
        // Zeroed for each variable, so one without a label yields an empty string and not the
        // label of the variable before it.
        char label[SPSS_MAX_VARLABEL + 1] = {};
        spssGetVarLabel(handle, name, label);
        out.emplace_back(name, label);
    }
    spssCloseRead(handle);
    return out;
}

TEST_F(SpssFile, RefusedNamesAreRenamedUntilTheLibraryTakesThem)
{
    // The second X is taken, so column B makes it X@B. That collides with the real heading X@B in
    // column C, which becomes X@B@C. ALL is a reserved word and turns into ALL@D. The V_ prefix
    // keeps age and Age apart, which otherwise differ just in case.
    const std::u16string_view headings[] = {u"X", u"X", u"X@B", u"ALL", u"2nd", u"age", u"Age"};
    for (int32_t c = 0; c < 7; ++c) {
        Text(c, 0, headings[c]);
        Number(c, 1, c);
    }
    // A number under an empty heading in column 27 stretches the sheet. The columns between are
    // empty but are written as variables all the same, which is why 28 are expected.
    Text(27, 0, u"");
    Number(27, 1, 27);
    ASSERT_TRUE(ExportSpssFile(At(Path("names.sav"))));
    const auto dictionary = Dictionary(Path("names.sav"));
    ASSERT_EQ(dictionary.size(), 28u);
    // Each pair is a name and its label. A heading that had to give way to an @ name lives on as
    // the label, while one that merely got V_ in front leaves the label empty.
    const std::pair<std::string, std::string> expected[] = {
        {"X", ""},    {"X@B", "X"},     {"X@B@C", "X@B"}, {"ALL@D", "ALL"},
        {"V_2nd", ""}, {"V_age", ""},   {"Age", ""},
    };
    for (int32_t c = 0; c < 7; ++c) EXPECT_EQ(dictionary[c], expected[c]) << c;
    EXPECT_EQ(dictionary[7].first, "V@H") << "an empty heading";
    EXPECT_EQ(dictionary[27].first, "V@AB");
}

TEST_F(SpssFile, LongTextsAndLabelsReadBackWhole)
{
    std::u16string cyrillic;
    // Runs through 32 Cyrillic letters over and over. Each takes two bytes in UTF-8, so 263
    // characters make 526 bytes, more than the 255 a single string segment of the format can hold.
    for (int i = 0; i < 263; ++i) cyrillic += static_cast<char16_t>(u'а' + i % 32);
    Text(0, 0, u"Note");
    Text(0, 1, cyrillic);
    Text(0, 2, u"short");
    SetColumnType(0, kColumnText);
    Text(1, 0, u"Age");
    Number(1, 1, 30);
    Text(1, 2, u"x");
    SetColumnType(1, kColumnText);
    Number(1, 3, 1.5);
    // 119 letters and an é make 120 characters but 121 bytes. A cut at 120 bytes would keep half
    // of the é, so the label has to end at 119.
    std::u16string label(119, u'l');
    label += u"é";
    SetVariableOrFilterLabel(kVariablesList, WideView(std::u16string_view(u"Note")),
                             WideView(std::u16string_view(label)), -1);
    ASSERT_TRUE(ExportSpssFile(At(Path("long.sav"))));
    const auto dictionary = Dictionary(Path("long.sav"));
    ASSERT_EQ(dictionary.size(), 2u);
    EXPECT_EQ(dictionary[0].second, std::string(119, 'l')) << "cut before the character, not inside it";

    ChooseAll();
    ASSERT_TRUE(ImportSpssFile(At(Path("long.sav"))));
    EXPECT_EQ(Entered(0, 1), cyrillic) << "526 bytes of UTF-8, not cut";
    EXPECT_EQ(Entered(0, 2), u"short");
    EXPECT_EQ(Entered(1, 3), u"1.5") << "a number in a text column is written as its text";
}

TEST_F(SpssFile, OurExportReadsBackWithItsDictionary)
{
    Text(0, 0, u"Id");
    Text(1, 0, u"Name");
    Text(2, 0, u"Born");
    Text(3, 0, u"Span");
    Text(4, 0, u"Stamp");
    SetColumnType(1, kColumnText);
    SetColumnType(2, kColumnDate);
    SetColumnType(3, kColumnTime);
    SetColumnType(4, kColumnDateTime);
    SetColumnDecimals(0, 1);
    SetColumnAlignment(1, kAlignCentre);
    SetColumnWidth(0, 7);
    Number(0, 1, 1.5);
    Text(1, 1, u"Zoë");
    Number(2, 1, kSerial12Mar1990);
    Number(3, 1, 36.5 / 24);
    Number(4, 1, kSerial1Jan2000 + 0.5);
    Number(0, 2, -2);
    // Row 2 leaves the date, time and date-time empty: system-missing.
    SetVariableOrFilterLabel(kVariablesList, WideView(std::u16string_view(u"Id")),
                             WideView(std::u16string_view(u"Identity")), -1);
    SetValueLabel(FindVariable(WideView(std::u16string_view(u"Id"))), -2, WideView(),
                  WideView(std::u16string_view(u"minus two")));
    ASSERT_TRUE(ExportSpssFile(At(Path("ours.sav"))));
    // Run by hand with QV_SPSS_PEER_COPY=folder to hand the file to PSPP and
    // haven; data/spss/ours_listing.txt holds what they made of it.
    if (const char* peer = std::getenv("QV_SPSS_PEER_COPY")) {
        qvtest::WriteFile(std::string(peer) + "/ours.sav", qvtest::ReadFile(Path("ours.sav")));
    }
    // The formats PSPP listed: F7.1, A4, EDATE10, TIME10.0, DATETIME17.0.
    {
        // The members stand in the order in which spssGetVarPrintFormat fills them, decimals
        // before width, so F7.1 is written as 1, 7.
        struct Format {
            int type, decimals, width;
            bool operator==(const Format&) const = default;
        };
        // F7.1 comes from the width and decimals set on column 0. A4 is the length of "Zoë" in
        // bytes, not characters: the ë takes two.
        const Format listed[] = {{SPSS_FMT_F, 1, 7}, {SPSS_FMT_A, 0, 4}, {SPSS_FMT_EDATE, 0, 10},
                                 {SPSS_FMT_TIME, 0, 10}, {SPSS_FMT_DATETIME, 0, 17}};
        const char* names[] = {"Id", "Name", "Born", "Span", "Stamp"};
        int handle = -1;
        ASSERT_EQ(spssOpenReadU8(Path("ours.sav").c_str(), &handle), SPSS_OK);
        for (int i = 0; i < 5; ++i) {
            Format format{};
            EXPECT_EQ(spssGetVarPrintFormat(handle, names[i], &format.type, &format.decimals, &format.width),
                      SPSS_OK);
            EXPECT_TRUE(format == listed[i]) << names[i] << ": " << format.type << " " << format.decimals << " "
                                             << format.width;
        }
        spssCloseRead(handle);
    }

    // The sheet and the variable list are emptied first, so whatever is found below was read from
    // the file and not left over from the setup.
    FreeWorksheetStore();
    InitWorksheetStore();
    ClearVariablesOrFilters(kVariablesList);
    ChooseAll();
    ASSERT_TRUE(ImportSpssFile(At(Path("ours.sav"))));
    EXPECT_EQ(LastUsedColumn, 4);
    // Row 2 holds nothing but the -2 in the first column, and the case must still be written and
    // read as a row.
    EXPECT_EQ(LastUsedRow, 2);
    const uint8_t types[] = {kColumnGeneral, kColumnText, kColumnDate, kColumnTime, kColumnDateTime};
    for (int32_t c = 0; c < 5; ++c) EXPECT_EQ(GetColumnType(c), types[c]) << c;
    EXPECT_EQ(GetColumnDecimals(0), 1);
    EXPECT_EQ(GetColumnWidth(0), 7);
    EXPECT_EQ(GetColumnAlignment(1), kAlignCentre);
    EXPECT_EQ(Label(u"Id"), u"Identity");
    EXPECT_EQ(ValueLabel(u"Id", -2), u"minus two");
    EXPECT_EQ(Value(0, 1), 1.5);
    EXPECT_EQ(Entered(1, 1), u"Zoë");
    EXPECT_EQ(Value(2, 1), kSerial12Mar1990);
    EXPECT_NEAR(Value(3, 1), 36.5 / 24, 1e-12);
    EXPECT_NEAR(Value(4, 1), kSerial1Jan2000 + 0.5, 1e-9);
    EXPECT_EQ(Value(0, 2), -2);
    for (int32_t c = 1; c < 5; ++c) EXPECT_TRUE(IsEmpty(c, 2)) << c;
}

// Every variable of a written file with its type and every case's value
// as text (numbers as printf's %g, system-missing as empty), as the layer
// reads them.
struct ReadBack {
    std::vector<std::string> names;
    std::vector<int> types;
    std::vector<std::vector<std::string>> cases;
};
ReadBack ReadBackFile(const std::string& path)
{
    ReadBack out;
    int handle = -1;
    if (spssOpenReadU8(path.c_str(), &handle) != SPSS_OK) return out;
    int count = 0;
    long cases = 0;
    spssGetNumberofVariables(handle, &count);
    spssGetNumberofCases(handle, &cases);
    // Values are fetched by handle, so the handles are collected once before the cases are read.
    // The maximum guards the vector's size against a negative count.
    std::vector<double> handles(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        char name[SPSS_MAX_VARNAME + 1] = {};
        int type = 0;
        spssGetVarInfo(handle, i, name, &type);
        spssGetVarHandle(handle, name, &handles[size_t(i)]);
        out.names.emplace_back(name);
        out.types.push_back(type);
    }
    // Each read moves on to the next case. A failed read ends the loop, so a damaged file shows up
    // as too few cases in the comparison.
    for (long c = 0; c < cases && spssReadCaseRecord(handle) == SPSS_OK; ++c) {
        std::vector<std::string>& values = out.cases.emplace_back();
        for (int i = 0; i < count; ++i) {
            if (out.types[size_t(i)] == SPSS_NUMERIC) {
                double value = 0;
                spssGetValueNumeric(handle, handles[size_t(i)], &value);
                char text[32] = {};
                // The system-missing value is skipped and leaves the zeroed text empty. %g prints
                // six significant digits, enough for numbers such as 80.25, but longer ones would
                // come out rounded.
                if (value != spssSysmisVal()) std::snprintf(text, sizeof text, "%g", value);
                values.emplace_back(text);
            } else {
                // The type is the string's length in bytes; one more is needed for the terminator.
                std::vector<char> text(size_t(out.types[size_t(i)]) + 1);
                spssGetValueChar(handle, handles[size_t(i)], text.data(), int(text.size()));
                values.emplace_back(text.data());
            }
        }
    }
    spssCloseRead(handle);
    return out;
}

// A workbook LibreOffice made of data/spss/mixed.csv (make_mixed.sh): every
// import but SPSS, Stata and dBase gives its text columns the general type,
// and one column mixes numbers and texts. Each such column is written as a
// string variable as wide as its longest text, its numbers as the texts
// they show, and reads back whole, here and in PSPP (mixed_ours_pspp.csv).
TEST_F(SpssFile, ColumnsThatHoldTextsAreWrittenAsStringVariables)
{
    ASSERT_TRUE(ImportXlsxFile(At(Fixture("mixed_libreoffice.xlsx"))));
    ASSERT_EQ(LastUsedColumn, 4);
    for (int32_t c = 0; c <= 4; ++c) EXPECT_EQ(GetColumnType(c), kColumnGeneral) << c;
    // Rebuilds the long text of the workbook: 38 repeats of seven characters make 266, cut back to
    // 263. The ü occurs 38 times at two bytes each, so the variable must be 301 bytes wide.
    std::u16string note;
    while (note.size() < 263) note += u"Zürich ";
    note.resize(263);
    EXPECT_EQ(Entered(2, 2), note);
    ASSERT_TRUE(ExportSpssFile(At(Path("mixed.sav"))));
    // Run by hand with QV_SPSS_PEER_COPY=folder to hand the file to PSPP.
    if (const char* peer = std::getenv("QV_SPSS_PEER_COPY"))
        qvtest::WriteFile(std::string(peer) + "/mixed_ours.sav", qvtest::ReadFile(Path("mixed.sav")));

    const ReadBack back = ReadBackFile(Path("mixed.sav"));
    EXPECT_EQ(back.names, (std::vector<std::string>{"V_name", "V_code", "V_note", "V_weight", "V_city"}));
    const std::string noteBytes = qvtest::Utf8(note);
    // Widths count bytes: 4 for Anna and Dora, 3 for codes such as n/a, and 12 for the six
    // Cyrillic letters of the second city. The code column is a string though 12 and 3.5 in it are
    // numbers; weight holds no texts and stays numeric.
    EXPECT_EQ(back.types, (std::vector<int>{4, 3, int(noteBytes.size()), SPSS_NUMERIC, 12}))
        << "each text column as wide as its longest text in bytes";
    // Bob fills three of four bytes and is expected without a trailing blank. The empty text in
    // the third case and the empty weight in the fourth both read as an empty string.
    const std::vector<std::vector<std::string>> cases = {
        {"Anna", "12", "first visit", "61.5", "Z\u00FCrich"},
        {"Bob", "n/a", noteBytes, "80.25", "\u041C\u043E\u0441\u043A\u0432\u0430"},
        {"Cem", "3.5", "", "72", "\u6771\u4EAC"},
        {"Dora", "A-7", "said \"no\"", "", "K\u00F6ln"},
    };
    EXPECT_EQ(back.cases, cases);

    // PSPP's listing of the file we wrote (the committed mixed_ours.sav is
    // these bytes but for the time of writing in its header).
    std::vector<std::vector<std::string>> pspp;
    // Unlike the reader for the haven listing, this one honours quotes, since a field here
    // contains them: a comma or newline within quotes belongs to the field. A row is stored when
    // its newline is reached, so the listing has to end in one.
    std::string field;
    bool quoted = false;
    std::vector<std::string> row;
    const std::string listing = qvtest::ReadFile(Fixture("mixed_ours_pspp.csv"));
    for (size_t i = 0; i < listing.size(); ++i) {
        const char ch = listing[i];
        // A doubled quote inside a quoted field stands for one quote character. This test has to
        // come before the plain one, which would otherwise close and reopen the field and lose the
        // character, turning said ""no"" into said no.
        if (ch == '"' && quoted && i + 1 < listing.size() && listing[i + 1] == '"') {
            field.push_back('"');
            ++i;
        } else if (ch == '"') {
            quoted = !quoted;
        } else if (ch == ',' && !quoted) {
            row.push_back(field);
            field.clear();
        } else if (ch == '\n' && !quoted) {
            row.push_back(field);
            field.clear();
            pspp.push_back(row);
            row.clear();
        } else if (ch != '\r') {
            field.push_back(ch);
        }
    }
    ASSERT_EQ(pspp.size(), 5u);
    EXPECT_EQ(pspp[0], back.names);
    for (size_t r = 0; r < cases.size(); ++r) {
        // Compares the text columns; the numbers of column 3, weight, were already checked through
        // our own reading above.
        for (const size_t c : {0u, 1u, 2u, 4u}) EXPECT_EQ(pspp[r + 1][c], cases[r][c]) << r << "," << c;
    }
}

TEST_F(SpssFile, AFailedWriteOrReplaceKeepsTheOldFile)
{
    Text(0, 0, u"A");
    Number(0, 1, 1);
    qvtest::WriteFile(Path("old.sav"), "the old file");
    // The two faults hit the export at different points: while the content is being written, and
    // when the finished file is to take the place of the old one. Either way the old bytes must
    // still be there.
    for (const UINT call : {QV_FAULT_WRITEFILE, QV_FAULT_MOVEFILEEX}) {
        QvFailFileCall(call, 1);
        ExpectMessage();
        EXPECT_FALSE(ExportSpssFile(At(Path("old.sav"))));
        QvFailFileCall(call, 0);
        EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "the failure was shown";
        EXPECT_EQ(qvtest::ReadFile(Path("old.sav")), "the old file");
        // With -A the listing includes names that begin with a dot, so a hidden leftover would be
        // seen as well.
        EXPECT_EQ(qvtest::RunProgram({"ls", "-A", folder_}), ".keep\nold.sav\n") << "no temporary file stays";
    }
}

TEST_F(SpssFile, TheDispatchReachesTheReaderAndTheWriter)
{
    // The formats are shared by the whole program, so a copy is taken and put back at the end. The
    // checks in between are EXPECTs, which let the test run on to that last line even when one
    // fails.
    const DataFileFormats saved = GetDataFileFormats();
    InitSpssFileModule();
    Text(0, 0, u"A");
    Number(0, 1, 4);
    EXPECT_EQ(ExportFileByType(kDataFileSav, At(Path("d.sav")), false, WideView()), 1);
    // Empties the sheet, so the 4 checked below can come from nowhere but the file.
    FreeWorksheetStore();
    InitWorksheetStore();
    ChooseAll();
    EXPECT_TRUE(OpenFileByType(At(Path("d.sav"))));
    EXPECT_EQ(Value(0, 1), 4);
    SetDataFileFormats(saved);
}

} // namespace
