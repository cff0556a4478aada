// The SPSS I/O calls as the import and export of system files use them:
// files that PSPP and R's haven wrote read to the names, labels, formats,
// value labels, missing values and values of the listings those programs
// gave; a file written here reads back as the listings that PSPP and haven
// gave for it; bad names, bad calls and damaged files are refused; a failed
// write leaves the old file as it was.
#include <sys/stat.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/test_folder.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/spssio.h"
#include "platform/testing.h"

namespace {

// The value that stands for a missing number, the most negative finite double; the test of the
// encoding calls compares it with spssSysmisVal.
const double kSysmis = -DBL_MAX;

std::string DataPath(const std::string& name)
{
    return std::string(QV_TEST_DATA_DIR) + "/" + name;
}

// Kept in the order in which the format calls take them, decimals before width: {SPSS_FMT_F, 2, 9}
// is nine columns with two decimals.
struct Format {
    int type, decimals, width;
};

// One variable of a file as the dictionary calls answer it.
struct ExpectedVariable {
    const char* name;
    // 0 for a number, otherwise the width of the string in bytes.
    int type;
    // Empty when the variable has no label; the label call is then expected to answer
    // SPSS_NO_LABEL.
    const char* label;
    Format print;
    int alignment;
    int columnWidth;
    int measure;
};

// Opens a file for reading for the length of a scope. The handle is closed only if the open
// succeeded, so a test can look at code and leave early. A copy would close the same handle twice.
struct OpenRead {
    int handle = -1;
    int code;
    explicit OpenRead(const std::string& path) { code = spssOpenReadU8(path.c_str(), &handle); }
    ~OpenRead()
    {
        if (code == SPSS_OK) spssCloseRead(handle);
    }
};

// Compares the variables in file order. A failing ASSERT leaves this helper but not the test that
// called it, so the caller's later checks still run.
void ExpectDictionary(int handle, const std::vector<ExpectedVariable>& expected)
{
    int count = 0;
    ASSERT_EQ(spssGetNumberofVariables(handle, &count), SPSS_OK);
    // The count has to match before the loop, since k indexes the expected list.
    ASSERT_EQ(count, static_cast<int>(expected.size()));
    for (int k = 0; k < count; ++k) {
        const ExpectedVariable& want = expected[static_cast<size_t>(k)];
        // Adds the variable's name to failures in this round, which would otherwise show the same
        // lines for each variable.
        SCOPED_TRACE(want.name);
        char name[SPSS_MAX_VARNAME + 1];
        int type = -1;
        ASSERT_EQ(spssGetVarInfo(handle, k, name, &type), SPSS_OK);
        EXPECT_STREQ(name, want.name);
        EXPECT_EQ(type, want.type);
        char label[SPSS_MAX_VARLABEL + 1];
        const int labelCode = spssGetVarLabel(handle, name, label);
        EXPECT_EQ(labelCode, *want.label ? SPSS_OK : SPSS_NO_LABEL);
        // Also checked without a label: the call must then leave an empty string in the buffer.
        EXPECT_STREQ(label, want.label);
        Format print{};
        ASSERT_EQ(spssGetVarPrintFormat(handle, name, &print.type, &print.decimals, &print.width), SPSS_OK);
        EXPECT_EQ(print.type, want.print.type);
        EXPECT_EQ(print.decimals, want.print.decimals);
        EXPECT_EQ(print.width, want.print.width);
        int value = -1;
        ASSERT_EQ(spssGetVarAlignment(handle, name, &value), SPSS_OK);
        EXPECT_EQ(value, want.alignment);
        ASSERT_EQ(spssGetVarColumnWidth(handle, name, &value), SPSS_OK);
        EXPECT_EQ(value, want.columnWidth);
        ASSERT_EQ(spssGetVarMeasureLevel(handle, name, &value), SPSS_OK);
        EXPECT_EQ(value, want.measure);
    }
}

// Copies the labels out and gives the library's arrays back, with the count they came with. A
// refused call and a variable without labels both give an empty list.
std::vector<std::pair<double, std::string>> NumericLabels(int handle, const char* name)
{
    double* values = nullptr;
    char** labels = nullptr;
    int count = 0;
    std::vector<std::pair<double, std::string>> out;
    if (spssGetVarNValueLabels(handle, name, &values, &labels, &count) != SPSS_OK) return out;
    for (int k = 0; k < count; ++k) out.emplace_back(values[k], labels[k]);
    spssFreeVarNValueLabels(values, labels, count);
    return out;
}

// The same for a string variable, whose label values are texts. It works on a handle open for
// writing too, which the test of call order uses.
std::vector<std::pair<std::string, std::string>> StringLabels(int handle, const char* name)
{
    char** values = nullptr;
    char** labels = nullptr;
    int count = 0;
    std::vector<std::pair<std::string, std::string>> out;
    if (spssGetVarCValueLabels(handle, name, &values, &labels, &count) != SPSS_OK) return out;
    for (int k = 0; k < count; ++k) out.emplace_back(values[k], labels[k]);
    spssFreeVarCValueLabels(values, labels, count);
    return out;
}

// Every case of the file, each value as a text: numbers printed with %.17g
// ("." for system-missing), strings as they are.
std::vector<std::vector<std::string>> Cases(int handle)
{
    int variables = 0;
    long cases = 0;
    spssGetNumberofVariables(handle, &variables);
    spssGetNumberofCases(handle, &cases);
    // A variable's handle is a double. It is looked up by name once, before the rows, and the type
    // decides later which of the two value calls is used.
    std::vector<double> handles(static_cast<size_t>(variables));
    std::vector<int> types(static_cast<size_t>(variables));
    for (int k = 0; k < variables; ++k) {
        char name[SPSS_MAX_VARNAME + 1];
        spssGetVarInfo(handle, k, name, &types[static_cast<size_t>(k)]);
        spssGetVarHandle(handle, name, &handles[static_cast<size_t>(k)]);
    }
    std::vector<std::vector<std::string>> out;
    for (long row = 0; row < cases; ++row) {
        // A case that cannot be read ends the list early, so the comparison with the expected rows
        // fails. Reading moves the file forward, so one open file can be listed once.
        if (spssReadCaseRecord(handle) != SPSS_OK) break;
        std::vector<std::string> values;
        for (int k = 0; k < variables; ++k) {
            if (types[static_cast<size_t>(k)] == SPSS_NUMERIC) {
                double value = 0;
                spssGetValueNumeric(handle, handles[static_cast<size_t>(k)], &value);
                // The longest text of %.17g has 24 characters, with sign, point, 16 decimals and a
                // three-digit exponent, so 40 are enough.
                char text[40];
                snprintf(text, sizeof text, "%.17g", value);
                // The missing value is recognised by exact comparison, because it is a fixed
                // number and not the result of a calculation.
                values.emplace_back(value == kSysmis ? "." : text);
            } else {
                // The widest string in the files read here has 300 bytes.
                char text[400];
                spssGetValueChar(handle, handles[static_cast<size_t>(k)], text, sizeof text);
                values.emplace_back(text);
            }
        }
        out.push_back(values);
    }
    return out;
}

// What remains of the 300-byte note in case 3 once its cut last character is dropped.
const std::string k299 = std::string(299, 'x');

// pspp_types.sps, DISPLAY DICTIONARY (pspp_types.csv, table Variables).
const std::vector<ExpectedVariable> kPsppTypes = {
    {"id", 0, "Case number", {SPSS_FMT_F, 0, 4}, SPSS_ALIGN_RIGHT, 8, SPSS_MLVL_ORDINAL},
    {"grp", 0, "Treatment group", {SPSS_FMT_F, 0, 2}, SPSS_ALIGN_RIGHT, 8, SPSS_MLVL_NOMINAL},
    {"code", 3, "Short code", {SPSS_FMT_A, 0, 3}, SPSS_ALIGN_CENTER, 3, SPSS_MLVL_NOMINAL},
    {"score", 0, "Test score (points)", {SPSS_FMT_F, 2, 9}, SPSS_ALIGN_LEFT, 12, SPSS_MLVL_SCALE},
    {"born", 0, "Date of birth", {SPSS_FMT_DATE, 0, 11}, SPSS_ALIGN_RIGHT, 8, SPSS_MLVL_SCALE},
    {"visit", 0, "Visit day", {SPSS_FMT_ADATE, 0, 10}, SPSS_ALIGN_RIGHT, 8, SPSS_MLVL_SCALE},
    {"clock", 0, "Time of day", {SPSS_FMT_TIME, 0, 8}, SPSS_ALIGN_RIGHT, 8, SPSS_MLVL_SCALE},
    {"stamp", 0, "Recorded at", {SPSS_FMT_DATETIME, 0, 20}, SPSS_ALIGN_RIGHT, 8, SPSS_MLVL_SCALE},
    {"note", 300, "Free text note", {SPSS_FMT_A, 0, 300}, SPSS_ALIGN_LEFT, 40, SPSS_MLVL_NOMINAL},
};

TEST(SpssRead, PsppFileReadsAsPsppListsIt)
{
    OpenRead file(DataPath("pspp_types.sav"));
    ASSERT_EQ(file.code, SPSS_OK);
    ExpectDictionary(file.handle, kPsppTypes);

    // Table Value Labels.
    EXPECT_EQ(NumericLabels(file.handle, "grp"),
              (std::vector<std::pair<double, std::string>>{{1, "Control"}, {2, "Treatment"}, {9, "Not known"}}));
    EXPECT_EQ(StringLabels(file.handle, "code"),
              (std::vector<std::pair<std::string, std::string>>{{"a", "Alpha"}, {"b", "Beta"}, {"zz", "Unknown"}}));
    EXPECT_EQ(StringLabels(file.handle, "note"),
              (std::vector<std::pair<std::string, std::string>>{{"short", "A short note"}}));
    // Shows that an unlabelled variable gives no labels, and not those of another one.
    EXPECT_TRUE(NumericLabels(file.handle, "id").empty());

    // Missing Values: grp 9; code "zz"; score LOWEST THRU -100; 999.
    int format = -1;
    // How many of the three values count, and as what, depends on the format returned with them.
    double v[3];
    ASSERT_EQ(spssGetVarNMissingValues(file.handle, "grp", &format, &v[0], &v[1], &v[2]), SPSS_OK);
    EXPECT_EQ(format, SPSS_ONE_MISSVAL);
    EXPECT_EQ(v[0], 9);
    ASSERT_EQ(spssGetVarNMissingValues(file.handle, "score", &format, &v[0], &v[1], &v[2]), SPSS_OK);
    // With this format the first two values are the ends of the range and the third is the single
    // value beside it.
    EXPECT_EQ(format, SPSS_MISS_RANGEANDVAL);
    // The open end of the range comes back as a huge negative number, so it is tested by size and
    // not by an exact value.
    EXPECT_LT(v[0], -1e300); // LOWEST
    EXPECT_EQ(v[1], -100);
    EXPECT_EQ(v[2], 999);
    ASSERT_EQ(spssGetVarNMissingValues(file.handle, "id", &format, &v[0], &v[1], &v[2]), SPSS_OK);
    EXPECT_EQ(format, SPSS_NO_MISSVAL);
    // Missing values of strings have at most 8 bytes, and the ninth holds the terminator.
    char t[3][9];
    ASSERT_EQ(spssGetVarCMissingValues(file.handle, "code", &format, t[0], t[1], t[2]), SPSS_OK);
    EXPECT_EQ(format, SPSS_ONE_MISSVAL);
    EXPECT_STREQ(t[0], "zz");

    // Table Data List, the dates and times as seconds (FORMATS ... F14.0).
    // The note of case 3 is 299 x and the first byte of an "é" that PSPP
    // cut at 300 bytes: the cut character is left out.
    const std::vector<std::vector<std::string>> expected = {
        {"1", "1", "a", "12.5", "6886252800", "86400", "0", "86400", "Zoë Ünal"},
        {"2", "2", "b", "-3.25", "13165977600", "13171161600", "45015", "13197772799", "short"},
        {"3", "9", "zz", "999", "86400", "13923360000", "86399", "13928566028", k299},
        {"4", ".", "", ".", ".", ".", ".", ".", ""},
    };
    EXPECT_EQ(Cases(file.handle), expected);
    // Cases has read the file to its end, so one more read must say so and not repeat the last
    // case.
    EXPECT_EQ(spssReadCaseRecord(file.handle), SPSS_NO_MORE_CASES);
}

TEST(SpssRead, CodePageTextsComeOutInUtf8)
{
    // pspp_cp1252.sps (SET LOCALE='windows-1252'), pspp_cp1252.csv. The
    // value of the string's value label holds the UTF-8 bytes of "Café" in
    // this file: PSPP and haven both show it as "CafÃ©".
    OpenRead file(DataPath("pspp_cp1252.sav"));
    // The file is stored in a code page but its texts are expected in UTF-8, where a character
    // such as ß or ü takes two bytes.
    ASSERT_EQ(file.code, SPSS_OK);
    ExpectDictionary(file.handle, {
        {"name", 10, "Straße", {SPSS_FMT_A, 0, 10}, SPSS_ALIGN_LEFT, 10, SPSS_MLVL_NOMINAL},
        {"amount", 0, "Betrag in €", {SPSS_FMT_F, 2, 7}, SPSS_ALIGN_RIGHT, 8, SPSS_MLVL_SCALE},
    });
    EXPECT_EQ(StringLabels(file.handle, "name"),
              (std::vector<std::pair<std::string, std::string>>{{"CafÃ©", "Kaffee für alle"}}));
    EXPECT_EQ(NumericLabels(file.handle, "amount"),
              (std::vector<std::pair<double, std::string>>{{2, "zwei Äpfel"}}));
    EXPECT_EQ(Cases(file.handle), (std::vector<std::vector<std::string>>{
                                      {"Müller", "1.5"}, {"Café", "2"}, {"€ 10", "3"}}));
}

TEST(SpssRead, HavenFileReadsAsHavenListsIt)
{
    // haven_cp1252.R, haven::read_sav(user_na = TRUE): haven_cp1252.txt.
    // haven lists no measurement levels: its writer gives numbers scale and
    // strings nominal.
    OpenRead file(DataPath("haven_cp1252.sav"));
    ASSERT_EQ(file.code, SPSS_OK);
    ExpectDictionary(file.handle, {
        {"rank", 0, "Räng", {SPSS_FMT_F, 2, 8}, SPSS_ALIGN_RIGHT, 8, SPSS_MLVL_SCALE},
        {"city", 8, "City", {SPSS_FMT_A, 0, 8}, SPSS_ALIGN_LEFT, 8, SPSS_MLVL_NOMINAL},
        {"day", 0, "", {SPSS_FMT_DATE, 0, 11}, SPSS_ALIGN_RIGHT, 8, SPSS_MLVL_SCALE},
        {"at", 0, "", {SPSS_FMT_DATETIME, 0, 20}, SPSS_ALIGN_RIGHT, 8, SPSS_MLVL_SCALE},
    });
    // 99 is both labelled and declared missing below. It still comes out as 99 in the cases, while
    // a system-missing number is listed as a point.
    EXPECT_EQ(NumericLabels(file.handle, "rank"),
              (std::vector<std::pair<double, std::string>>{{1, "First"}, {2, "Second"}, {99, "Refused"}}));
    EXPECT_EQ(StringLabels(file.handle, "city"),
              (std::vector<std::pair<std::string, std::string>>{{"Café", "Kaffee"}}));
    int format = -1;
    double v[3];
    ASSERT_EQ(spssGetVarNMissingValues(file.handle, "rank", &format, &v[0], &v[1], &v[2]), SPSS_OK);
    EXPECT_EQ(format, SPSS_ONE_MISSVAL);
    EXPECT_EQ(v[0], 99);
    EXPECT_EQ(Cases(file.handle), (std::vector<std::vector<std::string>>{
                                      {"1", "München", "6886252800", "13197772799"},
                                      {"2", "Café", "13171161600", "10015488001"},
                                      {"99", "€ 10", "12219379200", "."},
                                      {".", "", ".", "13928566028"}}));
}

} // namespace

namespace {

// The fixed table that the writing tests write. Its file, kept with
// QV_KEEP_SPSS_FILE, is the one the peers' listings in data/ were made from.
int WriteTable(const std::string& path, bool compressed = true)
{
    int handle = -1;
    int first = spssOpenWriteU8(path.c_str(), &handle);
    // Without an open file there is no handle for the calls below, so the function ends here.
    if (first != SPSS_OK) return first;
    // Keeps the first failure and lets the remaining calls run. That way spssCloseWrite is reached
    // and the handle is given up even after a failed write, and the caller still learns what went
    // wrong first.
    const auto note = [&first](int code) {
        if (first == SPSS_OK && code != SPSS_OK) first = code;
    };
    note(spssSetCompression(handle, compressed ? 1 : 0));
    note(spssSetVarName(handle, "Age", 0));
    note(spssSetVarLabel(handle, "Age", "Age in years"));
    note(spssSetVarPrintFormat(handle, "Age", SPSS_FMT_F, 0, 3));
    note(spssSetVarWriteFormat(handle, "Age", SPSS_FMT_F, 0, 3));
    note(spssSetVarColumnWidth(handle, "Age", 6));
    note(spssSetVarNValueLabel(handle, "Age", 99, "No answer"));
    // With one missing value the last two numbers carry no meaning.
    note(spssSetVarNMissingValues(handle, "Age", SPSS_ONE_MISSVAL, 99, 0, 0));
    note(spssSetVarName(handle, "Gruppe", 8));
    note(spssSetVarLabel(handle, "Gruppe", "Gruppe (Straße)"));
    note(spssSetVarCValueLabel(handle, "Gruppe", "a", "Alpha"));
    note(spssSetVarCValueLabel(handle, "Gruppe", "ü", "Über"));
    note(spssSetVarCMissingValues(handle, "Gruppe", SPSS_ONE_MISSVAL, "x", "", ""));
    note(spssSetVarName(handle, "Born", 0));
    note(spssSetVarPrintFormat(handle, "Born", SPSS_FMT_EDATE, 0, 10));
    note(spssSetVarName(handle, "Clock", 0));
    note(spssSetVarPrintFormat(handle, "Clock", SPSS_FMT_TIME, 0, 8));
    note(spssSetVarName(handle, "At", 0));
    note(spssSetVarPrintFormat(handle, "At", SPSS_FMT_DATETIME, 0, 20));
    note(spssSetVarName(handle, "Note", 255));
    note(spssSetVarAlignment(handle, "Note", SPSS_ALIGN_CENTER));
    note(spssSetVarName(handle, "Größe", 0));
    note(spssSetVarMeasureLevel(handle, "Größe", SPSS_MLVL_ORDINAL));
    // Ends the description of the variables: names and labels are refused after this, and values
    // are refused before it.
    note(spssCommitHeader(handle));
    const char* names[] = {"Age", "Gruppe", "Born", "Clock", "At", "Note", "Größe"};
    double vars[7];
    // Fetched in the order of names, so vars[0] is Age and vars[6] is Größe; the loop over the
    // rows relies on these positions.
    for (int k = 0; k < 7; ++k) note(spssGetVarHandle(handle, names[k], &vars[k]));
    // A year of 0 means no date. A missing time needs an hour of -1 instead, because hour 0 is
    // midnight, which the second row uses.
    struct Row {
        double age;
        const char* group;
        int day, month, year, hour, minute, second;
        int atDay, atMonth, atYear, atHour, atMinute, atSecond;
        const char* note;
        double size;
    };
    const Row rows[] = {
        {34, "a", 1, 1, 1801, 12, 30, 15, 1, 1, 2001, 23, 59, 59, "Zoë", 1.75},
        {99, "ü", 29, 2, 2000, 0, 0, 0, 29, 2, 2024, 6, 7, 8, "a value past eight bytes", kSysmis},
        {kSysmis, "", 0, 0, 0, -1, 0, 0, 0, 0, 0, -1, 0, 0, "", 2.5},
    };
    for (const Row& row : rows) {
        note(spssSetValueNumeric(handle, vars[0], row.age));
        note(spssSetValueChar(handle, vars[1], row.group));
        // Set to missing again for each row, so that a row without a date or time does not take
        // over that of the row before.
        double date = kSysmis, time = kSysmis, at = kSysmis, atTime = 0;
        if (row.year) note(spssConvertDate(row.day, row.month, row.year, &date));
        if (row.hour >= 0) note(spssConvertTime(0, row.hour, row.minute, row.second, &time));
        if (row.atYear) {
            note(spssConvertDate(row.atDay, row.atMonth, row.atYear, &at));
            note(spssConvertTime(0, row.atHour, row.atMinute, row.atSecond, &atTime));
            // A moment is the seconds of its day plus the seconds within it: 1 January 2001 is
            // 13197686400, and 23:59:59 adds 86399, giving 13197772799.
            at += atTime;
        }
        note(spssSetValueNumeric(handle, vars[2], date));
        note(spssSetValueNumeric(handle, vars[3], time));
        note(spssSetValueNumeric(handle, vars[4], at));
        note(spssSetValueChar(handle, vars[5], row.note));
        note(spssSetValueNumeric(handle, vars[6], row.size));
        note(spssCommitCaseRecord(handle));
    }
    // Closing can fail as well, for instance when the finished file cannot take the target's
    // place, so its answer is noted like the others.
    note(spssCloseWrite(handle));
    return first;
}

// What PSPP (written_table.sps: DISPLAY DICTIONARY and LIST, in
// written_table.csv) and haven (written_table.R: read_sav, in
// written_table.txt) listed for the file WriteTable wrote.
const std::vector<ExpectedVariable> kWrittenTable = {
    {"Age", 0, "Age in years", {SPSS_FMT_F, 0, 3}, SPSS_ALIGN_RIGHT, 6, SPSS_MLVL_SCALE},
    {"Gruppe", 8, "Gruppe (Straße)", {SPSS_FMT_A, 0, 8}, SPSS_ALIGN_LEFT, 8, SPSS_MLVL_NOMINAL},
    {"Born", 0, "", {SPSS_FMT_EDATE, 0, 10}, SPSS_ALIGN_RIGHT, 8, SPSS_MLVL_SCALE},
    {"Clock", 0, "", {SPSS_FMT_TIME, 0, 8}, SPSS_ALIGN_RIGHT, 8, SPSS_MLVL_SCALE},
    {"At", 0, "", {SPSS_FMT_DATETIME, 0, 20}, SPSS_ALIGN_RIGHT, 8, SPSS_MLVL_SCALE},
    {"Note", 255, "", {SPSS_FMT_A, 0, 255}, SPSS_ALIGN_CENTER, 255, SPSS_MLVL_NOMINAL},
    {"Größe", 0, "", {SPSS_FMT_F, 2, 8}, SPSS_ALIGN_RIGHT, 8, SPSS_MLVL_ORDINAL},
};
// The rows of WriteTable as texts. 12:30:15 is 12 * 3600 + 30 * 60 + 15 = 45015 seconds, and the
// midnight of the second row is 0, which is different from the point for a missing time in the
// third.
const std::vector<std::vector<std::string>> kWrittenCases = {
    {"34", "a", "6886252800", "45015", "13197772799", "Zoë", "1.75"},
    {"99", "ü", "13171161600", "0", "13928566028", "a value past eight bytes", "."},
    {".", "", ".", ".", ".", "", "2.5"},
};

// Gives the writing tests a folder with known contents, so that leftovers of a failed write show
// up in its listing, and clears the injected faults after each test.
class SpssWrite : public testing::Test {
protected:
    void SetUp() override
    {
        folder_ = qvtest::ConfigFolder() + "/spss";
        qvtest::RemoveTree(folder_);
        // Opening a file for writing fails in a missing folder, so the folder is made anew by
        // putting a file in it.
        qvtest::WriteFile(folder_ + "/.keep", "");
    }
    void TearDown() override
    {
        // The faults and the piece size hold for the whole process. A test that leaves early would
        // otherwise make file calls fail in the tests after it.
        QvFailFileCall(QV_FAULT_WRITEFILE, 0);
        QvFailFileCall(QV_FAULT_FLUSHFILEBUFFERS, 0);
        QvFailFileCall(QV_FAULT_MOVEFILEEX, 0);
        QvSetWriteAllPiece(0);
    }
    std::string folder_;
};

TEST_F(SpssWrite, WrittenFileReadsAsThePeersListIt)
{
    const std::string path = folder_ + "/table.sav";
    ASSERT_EQ(WriteTable(path), SPSS_OK);
    if (const char* keep = getenv("QV_KEEP_SPSS_FILE")) {
        std::filesystem::copy_file(path, keep, std::filesystem::copy_options::overwrite_existing);
    }
    OpenRead file(path);
    ASSERT_EQ(file.code, SPSS_OK);
    // Also covers what WriteTable never sets: a number gets F8.2, column width 8 and scale level,
    // and a string is left-aligned and nominal with a column as wide as itself, as with the 255 of
    // Note.
    ExpectDictionary(file.handle, kWrittenTable);
    EXPECT_EQ(NumericLabels(file.handle, "Age"),
              (std::vector<std::pair<double, std::string>>{{99, "No answer"}}));
    EXPECT_EQ(StringLabels(file.handle, "Gruppe"),
              (std::vector<std::pair<std::string, std::string>>{{"a", "Alpha"}, {"ü", "Über"}}));
    int format = -1;
    double v[3];
    ASSERT_EQ(spssGetVarNMissingValues(file.handle, "Age", &format, &v[0], &v[1], &v[2]), SPSS_OK);
    EXPECT_EQ(format, SPSS_ONE_MISSVAL);
    EXPECT_EQ(v[0], 99);
    char t[3][9];
    ASSERT_EQ(spssGetVarCMissingValues(file.handle, "Gruppe", &format, t[0], t[1], t[2]), SPSS_OK);
    EXPECT_EQ(format, SPSS_ONE_MISSVAL);
    EXPECT_STREQ(t[0], "x");
    EXPECT_EQ(Cases(file.handle), kWrittenCases);
}

} // namespace

namespace {

// Runs the names through one open file, in order. An accepted name stays in the dictionary and can
// make a later one a duplicate.
TEST_F(SpssWrite, NamesThatAFileCannotHoldAreRefused)
{
    const std::string path = folder_ + "/names.sav";
    int handle = -1;
    ASSERT_EQ(spssOpenWriteU8(path.c_str(), &handle), SPSS_OK);
    ASSERT_EQ(spssSetVarName(handle, "Age", 0), SPSS_OK);
    ASSERT_EQ(spssSetVarName(handle, "Größe", 0), SPSS_OK);
    struct Case {
        std::string name;
        int answer;
    };
    // Length is counted in bytes: 31 letters and 17 two-byte characters make 65 and are refused,
    // though they are only 48 characters. Reserved words are refused in any case of letters, but
    // ALLE, which merely begins with one, is accepted. Case is ignored beyond ASCII too, so grÖße
    // repeats Größe.
    const Case cases[] = {
        {std::string(64, 'a'), SPSS_OK},
        {std::string(65, 'b'), SPSS_BAD_VARNAME},               // over 64 bytes
        {"Z" + std::string(31, 'x') + "\xc3\xa9", SPSS_OK},     // 34 bytes
        {std::string(31, 'y') + "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", SPSS_BAD_VARNAME}, // 65 bytes
        {"", SPSS_BAD_VARNAME},
        {" ", SPSS_BAD_VARNAME},
        {"two words", SPSS_BAD_VARNAME},
        {"2nd", SPSS_BAD_VARNAME},
        {"_x", SPSS_BAD_VARNAME},
        {"$x", SPSS_BAD_VARNAME},
        {"#x", SPSS_BAD_VARNAME},
        {"x-y", SPSS_BAD_VARNAME},
        {"end.", SPSS_BAD_VARNAME},
        {"\xc3", SPSS_BAD_VARNAME},                            // cut UTF-8
        {"ALL", SPSS_BAD_VARNAME},
        {"with", SPSS_BAD_VARNAME},
        {"To", SPSS_BAD_VARNAME},
        {"and", SPSS_BAD_VARNAME},
        {"age", SPSS_DUPLICATE_VAR},
        {"AGE", SPSS_DUPLICATE_VAR},
        {"GRÖSSE", SPSS_OK},                                   // no folding of ß to SS
        {"grÖße", SPSS_DUPLICATE_VAR},
        {"@id", SPSS_OK},
        {"v_2.x$#@", SPSS_OK},
        {"ALLE", SPSS_OK},
        {"Écart", SPSS_OK},
        {"x1", SPSS_OK},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(spssSetVarName(handle, c.name.c_str(), 0), c.answer) << c.name;
    }
    int count = 0;
    spssGetNumberofVariables(handle, &count);
    // Two names from before the list and the eight accepted in it; a refused name adds no
    // variable.
    EXPECT_EQ(count, 2 + 8);
    // One more than 32767, the longest string a variable can have.
    EXPECT_EQ(spssSetVarName(handle, "wide", 32768), SPSS_BAD_VARTYPE);
    EXPECT_EQ(spssSetVarName(handle, "negative", -1), SPSS_BAD_VARTYPE);
    // The header was never committed, and closing still answers SPSS_OK and gives up the handle.
    EXPECT_EQ(spssCloseWrite(handle), SPSS_OK);
}

TEST_F(SpssWrite, CallsOnBadHandlesOrOutOfOrderAreRefused)
{
    const std::string path = folder_ + "/order.sav";
    int handle = -1;
    ASSERT_EQ(spssOpenWriteU8(path.c_str(), &handle), SPSS_OK);
    double number = 0;
    // No variable exists yet, but the answer is about the header, so the state of the file is
    // checked before the variable's handle.
    EXPECT_EQ(spssSetValueNumeric(handle, 1.0, 5), SPSS_HEADER_NOT_COMMITTED);
    EXPECT_EQ(spssCommitCaseRecord(handle), SPSS_HEADER_NOT_COMMITTED);
    // A refused commit leaves the header open, so variables can still be added below.
    EXPECT_EQ(spssCommitHeader(handle), SPSS_DICTIONARY_EMPTY);
    ASSERT_EQ(spssSetVarName(handle, "x", 0), SPSS_OK);
    ASSERT_EQ(spssSetVarName(handle, "s", 4), SPSS_OK);
    EXPECT_EQ(spssSetVarLabel(handle, "nothing", "label"), SPSS_VAR_NOT_FOUND);
    EXPECT_EQ(spssSetVarNValueLabel(handle, "s", 1, "one"), SPSS_NUMERIC_EXPECTED);
    EXPECT_EQ(spssSetVarCValueLabel(handle, "x", "a", "A"), SPSS_STRING_EXPECTED);
    // A string format on a number and a number format on a string are both refused, each with the
    // code of the call that was made.
    EXPECT_EQ(spssSetVarPrintFormat(handle, "x", SPSS_FMT_A, 0, 4), SPSS_BAD_PRINT_FORMAT);
    EXPECT_EQ(spssSetVarWriteFormat(handle, "s", SPSS_FMT_F, 2, 8), SPSS_BAD_WRITE_FORMAT);
    EXPECT_EQ(spssSetVarPrintFormat(handle, "x", 99, 0, 8), SPSS_BAD_PRINT_FORMAT);
    // The range runs from 5 down to 1, so its ends are the wrong way round.
    EXPECT_EQ(spssSetVarNMissingValues(handle, "x", SPSS_MISS_RANGE, 5, 1, 0), SPSS_BAD_MISSING_FORMAT);
    // A range is refused for a string even with its ends in order.
    EXPECT_EQ(spssSetVarCMissingValues(handle, "s", SPSS_MISS_RANGE, "a", "b", ""), SPSS_BAD_MISSING_FORMAT);
    EXPECT_EQ(spssSetCompression(handle, 7), SPSS_BAD_COMPRESSION);
    // A value label's value is cut to the string's width; strings wider
    // than 8 bytes take none (readstat would record them under a width that
    // readers refuse).
    ASSERT_EQ(spssSetVarCValueLabel(handle, "s", "abcdef", "cut"), SPSS_OK);
    EXPECT_EQ(StringLabels(handle, "s"), (std::vector<std::pair<std::string, std::string>>{{"abcd", "cut"}}));
    // Nine bytes is the first width past the limit of eight.
    ASSERT_EQ(spssSetVarName(handle, "wide", 9), SPSS_OK);
    EXPECT_EQ(spssSetVarCValueLabel(handle, "wide", "a", "A"), SPSS_LONG_STRING_LABEL);
    EXPECT_EQ(spssReadCaseRecord(handle), SPSS_OPEN_FOR_WRITING);
    EXPECT_EQ(spssCloseRead(handle), SPSS_OPEN_FOR_WRITING);
    // A date format too narrow for its type is widened, not refused.
    ASSERT_EQ(spssSetVarPrintFormat(handle, "x", SPSS_FMT_DATETIME, 3, 4), SPSS_OK);
    int type, decimals, width;
    ASSERT_EQ(spssGetVarPrintFormat(handle, "x", &type, &decimals, &width), SPSS_OK);
    // The narrowest date and time, such as 29-FEB-2024 06:07, has 11 + 1 + 5 = 17 characters. Only
    // the width is raised; the three decimals stay as given.
    EXPECT_EQ(width, 17);
    EXPECT_EQ(decimals, 3);
    ASSERT_EQ(spssCommitHeader(handle), SPSS_OK);
    EXPECT_EQ(spssSetVarName(handle, "late", 0), SPSS_HEADER_COMMITTED);
    EXPECT_EQ(spssSetVarLabel(handle, "x", "late"), SPSS_HEADER_COMMITTED);
    EXPECT_EQ(spssCommitHeader(handle), SPSS_HEADER_COMMITTED);
    double x = 0, s = 0;
    // The lookup ignores case: X finds the variable named x.
    ASSERT_EQ(spssGetVarHandle(handle, "X", &x), SPSS_OK);
    ASSERT_EQ(spssGetVarHandle(handle, "s", &s), SPSS_OK);
    EXPECT_EQ(spssSetValueChar(handle, x, "text"), SPSS_STRING_EXPECTED);
    EXPECT_EQ(spssSetValueNumeric(handle, s, 1), SPSS_NUMERIC_EXPECTED);
    // Handles are whole numbers from 1 up to the number of variables, which is three here (x, s
    // and wide). So 0, 1.5 and 4 are each refused.
    EXPECT_EQ(spssSetValueNumeric(handle, 0.0, 1), SPSS_BAD_VARHANDLE);
    EXPECT_EQ(spssSetValueNumeric(handle, 1.5, 1), SPSS_BAD_VARHANDLE);
    EXPECT_EQ(spssSetValueNumeric(handle, 4.0, 1), SPSS_BAD_VARHANDLE);
    // A text past the width is cut at a character: "aé" and half an "é"
    // would be 4 bytes.
    ASSERT_EQ(spssSetValueChar(handle, s, "a\xc3\xa9\xc3\xa9"), SPSS_OK);
    // Only s has a value at this point: the values for x were refused, and wide was never given
    // one.
    ASSERT_EQ(spssCommitCaseRecord(handle), SPSS_OK);
    ASSERT_EQ(spssCloseWrite(handle), SPSS_OK);
    // The handle is gone, and so is one that was never given.
    EXPECT_EQ(spssCloseWrite(handle), SPSS_BAD_HANDLE);
    EXPECT_EQ(spssSetVarName(handle, "y", 0), SPSS_BAD_HANDLE);
    // type serves only as a place for the answer here.
    EXPECT_EQ(spssGetNumberofVariables(handle, &type), SPSS_BAD_HANDLE);
    EXPECT_EQ(spssGetValueNumeric(12345, 1.0, &number), SPSS_BAD_HANDLE);
    EXPECT_EQ(spssCloseRead(-1), SPSS_BAD_HANDLE);

    OpenRead file(path);
    ASSERT_EQ(file.code, SPSS_OK);
    EXPECT_EQ(spssSetVarName(file.handle, "y", 0), SPSS_OPEN_FOR_READING);
    EXPECT_EQ(spssCloseWrite(file.handle), SPSS_OPEN_FOR_READING);
    // Before the first read there is no current case. After the last one the answer is
    // SPSS_NO_MORE_CASES, so the two states can be told apart.
    EXPECT_EQ(spssGetValueNumeric(file.handle, 1.0, &number), SPSS_NO_CASE);
    // The values never set come back as missing and as an empty string. The text is cut to three
    // bytes, because the fourth would have been half a character.
    EXPECT_EQ(Cases(file.handle), (std::vector<std::vector<std::string>>{{".", "a\xc3\xa9", ""}}));
    EXPECT_EQ(spssReadCaseRecord(file.handle), SPSS_NO_MORE_CASES);
    EXPECT_EQ(spssGetValueNumeric(file.handle, 1.0, &number), SPSS_NO_MORE_CASES);
}

TEST(SpssCalls, OnlyUtf8IsOffered)
{
    EXPECT_EQ(spssSetInterfaceEncoding(SPSS_ENCODING_UTF8), SPSS_OK);
    EXPECT_EQ(spssSetInterfaceEncoding(SPSS_ENCODING_CODEPAGE), SPSS_BAD_ENCODING);
    EXPECT_EQ(spssGetInterfaceEncoding(), SPSS_ENCODING_UTF8);
    EXPECT_EQ(spssSysmisVal(), -DBL_MAX);
}

TEST(SpssCalls, DatesCountSecondsFrom14October1582)
{
    // 1 January 1801 is day 79,702 of the count (the program's day serial
    // 1 plus 79,701); Julian day numbers 2378862 - 2299160.
    double date = 0;
    ASSERT_EQ(spssConvertDate(1, 1, 1801, &date), SPSS_OK);
    // 79702 * 86400 is 6886252800, the number that the listings above show for this date.
    EXPECT_EQ(date, 79702.0 * 86400);
    // The first day that converts is day 1 of the count. Day 0, 14 October 1582, is refused below.
    ASSERT_EQ(spssConvertDate(15, 10, 1582, &date), SPSS_OK);
    EXPECT_EQ(date, 86400.0);
    // PSPP's LIST of 29-FEB-2024 06:07:08 (pspp_types.csv): 13928566028.
    double time = 0;
    ASSERT_EQ(spssConvertDate(29, 2, 2024, &date), SPSS_OK);
    ASSERT_EQ(spssConvertTime(0, 6, 7, 8, &time), SPSS_OK);
    EXPECT_EQ(date + time, 13928566028.0);
    long day = 0;
    int hour = 0, minute = 0;
    double second = 0;
    // The number is split into whole days, hours and minutes, with the fraction kept in the
    // seconds: 161210 days leave 22028.5 seconds, which is 6 hours, 7 minutes and 8.5 seconds.
    ASSERT_EQ(spssConvertSPSSTime(&day, &hour, &minute, &second, 13928566028.5), SPSS_OK);
    EXPECT_EQ(day, 13928566028 / 86400);
    EXPECT_EQ(hour, 6);
    EXPECT_EQ(minute, 7);
    EXPECT_EQ(second, 8.5);
    int d = 0, m = 0, y = 0;
    ASSERT_EQ(spssConvertSPSSDate(&d, &m, &y, 13171161600), SPSS_OK);
    // Packs the three parts into one number, so that one check covers them: 29 * 10000 + 2 * 100 +
    // 0 = 290200.
    EXPECT_EQ(d * 10000 + m * 100 + y % 100, 290200);
    // The first argument counts whole days, so a duration may pass 24 hours although the hour
    // itself may not.
    ASSERT_EQ(spssConvertTime(2, 1, 0, 0, &time), SPSS_OK);
    EXPECT_EQ(time, 2 * 86400.0 + 3600);

    struct Bad {
        int day, month, year;
    };
    // A February 29 outside a leap year, a day past its month's end, day 0, month 13, and two
    // dates before the first that converts.
    for (const Bad& bad : {Bad{29, 2, 2023}, Bad{31, 4, 2000}, Bad{0, 1, 2000}, Bad{1, 13, 2000}, Bad{14, 10, 1582},
                           Bad{1, 1, 1500}}) {
        EXPECT_EQ(spssConvertDate(bad.day, bad.month, bad.year, &date), SPSS_BAD_DATE) << bad.day << "." << bad.month;
    }
    EXPECT_EQ(spssConvertTime(0, 24, 0, 0, &time), SPSS_BAD_TIME);
    EXPECT_EQ(spssConvertTime(0, 0, 60, 0, &time), SPSS_BAD_TIME);
    EXPECT_EQ(spssConvertTime(0, 0, 0, 60, &time), SPSS_BAD_TIME);
    EXPECT_EQ(spssConvertTime(-1, 0, 0, 0, &time), SPSS_BAD_TIME);
    // A missing time has no parts to split into, and neither has a value that is not a number.
    EXPECT_EQ(spssConvertSPSSTime(&day, &hour, &minute, &second, -DBL_MAX), SPSS_BAD_TIME);
    EXPECT_EQ(spssConvertSPSSTime(&day, &hour, &minute, &second, NAN), SPSS_BAD_TIME);
}

// The files of the folder, and of the layer's temporary folder.
std::set<std::string> FilesIn(const std::string& folder)
{
    // A sorted set, because a folder is listed in no fixed order and two listings are compared as
    // a whole.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().string());
    return names;
}

std::string TempFolder()
{
    WCHAR buffer[MAX_PATH];
    const DWORD length = GetTempPathW(MAX_PATH, buffer);
    // The length does not count the terminator, so the range holds just the path. Each unit is
    // narrowed by itself, which suits an ASCII path.
    return std::string(buffer, buffer + length);
}

// Repeats the same write and makes the first call of one kind fail, then the second, and so on,
// until the write needs fewer calls than that. Each failure in between has to leave the old file
// and both folders as they were.
TEST_F(SpssWrite, FailedWriteLeavesTheOldFileAndNoTemporaryFile)
{
    const std::string path = folder_ + "/kept.sav";
    const std::string old = "the old file's bytes";
    qvtest::WriteFile(path, old);
    const std::set<std::string> before = FilesIn(folder_);
    // The temporary folder may hold files of other programs, so it is compared with its listing
    // from before instead of being expected empty.
    const std::set<std::string> tempBefore = FilesIn(TempFolder());
    // Small pieces, so that the last writes break off the file in its middle.
    QvSetWriteAllPiece(256);
    for (const UINT call : {QV_FAULT_WRITEFILE, QV_FAULT_FLUSHFILEBUFFERS, QV_FAULT_MOVEFILEEX}) {
        UINT struck = 0;
        // The bound only stops a loop that never gets through; the normal way out is the break
        // below.
        for (UINT nth = 1; nth < 200; ++nth) {
            QvFailFileCall(call, nth);
            const int code = WriteTable(path);
            // Taking the fault off also tells whether it struck: a result other than 0 means that
            // the nth call was never made.
            if (QvFailFileCall(call, 0) != 0) {
                // The write made fewer calls than nth: it went through.
                EXPECT_EQ(code, SPSS_OK);
                break;
            }
            ++struck;
            SCOPED_TRACE(testing::Message() << "call " << call << ", failed the " << nth << "th");
            EXPECT_NE(code, SPSS_OK);
            // The listing compares names alone, so the old file's bytes are checked separately.
            EXPECT_EQ(qvtest::ReadFile(path), old);
            EXPECT_EQ(FilesIn(folder_), before);
            EXPECT_EQ(FilesIn(TempFolder()), tempBefore);
        }
        // Without a single hit the write would not use this call, and the checks above would never
        // have run.
        EXPECT_GT(struck, 0u) << call;
        // The write that went through replaced the file: put the old one back.
        qvtest::WriteFile(path, old);
    }
    QvSetWriteAllPiece(0);
    EXPECT_EQ(FilesIn(TempFolder()), tempBefore);
    EXPECT_EQ(FilesIn(folder_), before);
}

TEST_F(SpssWrite, AnAbandonedWriteLeavesTheOldFileAndNoTemporaryFile)
{
    const std::string path = folder_ + "/kept.sav";
    qvtest::WriteFile(path, "the old file");
    const std::set<std::string> before = FilesIn(folder_);
    const std::set<std::string> tempBefore = FilesIn(TempFolder());
    int handle = -1;
    ASSERT_EQ(spssOpenWriteU8(path.c_str(), &handle), SPSS_OK);
    ASSERT_EQ(spssSetVarName(handle, "x", SPSS_NUMERIC), SPSS_OK);
    ASSERT_EQ(spssCommitHeader(handle), SPSS_OK);
    // Gives the write up after the header, where closing would have put the new file in place of
    // the old one.
    EXPECT_EQ(spssAbandonWrite(handle), SPSS_OK);
    EXPECT_EQ(spssCloseWrite(handle), SPSS_BAD_HANDLE) << "the handle is gone";
    EXPECT_EQ(spssAbandonWrite(handle), SPSS_BAD_HANDLE);
    EXPECT_EQ(qvtest::ReadFile(path), "the old file");
    EXPECT_EQ(FilesIn(folder_), before);
    EXPECT_EQ(FilesIn(TempFolder()), tempBefore);
    int reading = -1;
    ASSERT_EQ(spssOpenReadU8(DataPath("pspp_types.sav").c_str(), &reading), SPSS_OK);
    // Refusing to abandon a file open for reading leaves its handle valid, as the close after it
    // shows.
    EXPECT_EQ(spssAbandonWrite(reading), SPSS_OPEN_FOR_READING);
    EXPECT_EQ(spssCloseRead(reading), SPSS_OK);
}

// A case count of -1 in the header says the writer did not know it, as
// streaming writers do; the cases are then those the data area holds, in
// a plain file as in a compressed one.
TEST_F(SpssWrite, AnUnknownCaseCountReadsTheCasesTheDataHolds)
{
    // In a plain file a case has a fixed size, while a compressed one has to be decoded to find
    // its end, so both ways of counting are tested.
    for (const bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "compressed" : "plain");
        const std::string path = folder_ + "/unknown_count.sav";
        ASSERT_EQ(WriteTable(path, compressed), SPSS_OK);
        std::string bytes = qvtest::ReadFile(path);
        ASSERT_GT(bytes.size(), 84u);
        // Confirms that the three cases of WriteTable are counted at this place, low byte first,
        // before the bytes are overwritten.
        ASSERT_EQ(static_cast<uint8_t>(bytes[80]), 3u) << "the case count at 80";
        // Four bytes of 0xFF are -1 as a signed 32-bit number.
        for (size_t k = 80; k < 84; ++k) bytes[k] = static_cast<char>(0xFF);
        qvtest::WriteFile(path, bytes);
        OpenRead file(path);
        ASSERT_EQ(file.code, SPSS_OK);
        long cases = 0;
        ASSERT_EQ(spssGetNumberofCases(file.handle, &cases), SPSS_OK);
        EXPECT_EQ(cases, 3);
        EXPECT_EQ(Cases(file.handle), kWrittenCases);
        // A plain data area that ends inside a case is a damaged file.
        if (!compressed) {
            // Numbers and strings are stored in pieces of 8 bytes, so cutting 4 leaves the last
            // case with half a piece.
            qvtest::WriteFile(path, bytes.substr(0, bytes.size() - 4));
            int handle = -1;
            EXPECT_EQ(spssOpenReadU8(path.c_str(), &handle), SPSS_BAD_FILE);
        }
    }
}

// A target that may not be written is refused at the open, as every other
// writer refuses it, whoever runs the program: the read-only file keeps
// its bytes and the system's error tells why.
TEST_F(SpssWrite, AReadOnlyTargetIsRefusedAtOpen)
{
    const std::string path = qvtest::WriteFile(folder_ + "/read_only.sav", "the old file");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    int handle = -1;
    // Cleared first, so that the error checked below must come from this open.
    SetLastError(0);
    EXPECT_EQ(spssOpenWriteU8(path.c_str(), &handle), SPSS_OPEN_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(qvtest::ReadFile(path), "the old file");
    EXPECT_EQ(WriteTable(path), SPSS_OPEN_FAILED);
    EXPECT_EQ(qvtest::ReadFile(path), "the old file");
    chmod(path.c_str(), 0644);
    // The same write succeeds once the mode allows it, so the mode was what the refusals were
    // about.
    EXPECT_EQ(WriteTable(path), SPSS_OK);
}

TEST_F(SpssWrite, ATargetThatCannotBeWrittenAnswersAtOpen)
{
    int handle = -1;
    // The missing folder is reported by the open and not only at the close, before a caller has
    // spent work on the data.
    EXPECT_EQ(spssOpenWriteU8((folder_ + "/no such folder/x.sav").c_str(), &handle), SPSS_OPEN_FAILED);
    EXPECT_EQ(spssOpenReadU8((folder_ + "/missing.sav").c_str(), &handle), SPSS_OPEN_FAILED);
}

// Damaged and hostile files: the good PSPP file with its bytes changed.
TEST(SpssRead, DamagedFilesAnswerBadFile)
{
    const std::string good = qvtest::ReadFile(DataPath("pspp_types.sav"));
    // The cuts and patches below use fixed positions, which have to lie inside the file.
    ASSERT_GT(good.size(), 1000u);
    // Takes the bytes by value, so good stays unchanged for the next case. The value is stored low
    // byte first: 1000 is 0x3E8 and becomes E8 03 00 00.
    const auto put32 = [](std::string bytes, size_t at, uint32_t value) {
        for (int k = 0; k < 4; ++k) bytes[at + static_cast<size_t>(k)] = static_cast<char>(value >> (8 * k));
        return bytes;
    };
    // The file header: 64 bytes of text, layout code at 64, the number of
    // 8-byte pieces of a case at 68, compression at 72, the case count at 80.
    struct Case {
        const char* what;
        std::string bytes;
    };
    // 176 bytes are the whole fixed header, so that file ends where the first variable should
    // begin. A width of 3 pieces is too small, as the seven numbers and the short code alone need
    // 8. The two huge numbers must be refused as damage, not taken as amounts of memory to
    // reserve.
    const std::vector<Case> cases = {
        {"empty", ""},
        {"not a system file", "this is plain text, not a system file at all"},
        {"header only", good.substr(0, 176)},
        {"cut in the dictionary", good.substr(0, 700)},
        {"cut in the value labels", good.substr(0, good.size() * 2 / 3)},
        {"cut in the cases", good.substr(0, good.size() - 40)},
        {"more cases than the data holds", put32(good, 80, 1000)},
        {"a case count past any memory", put32(good, 80, 0x7fffffff)},
        {"case width that does not add up", put32(good, 68, 3)},
        {"a case width past any memory", put32(good, 68, 0x7ffffff0)},
    };
    const std::string folder = qvtest::ConfigFolder() + "/damaged";
    for (const Case& c : cases) {
        const std::string path = qvtest::WriteFile(folder + "/file.sav", c.bytes);
        int handle = -1;
        const int code = spssOpenReadU8(path.c_str(), &handle);
        EXPECT_EQ(code, SPSS_BAD_FILE) << c.what;
        // Reached only when a damaged file was accepted; the check above has then failed already,
        // and the handle is not left open.
        if (code == SPSS_OK) spssCloseRead(handle);
    }
}

} // namespace
