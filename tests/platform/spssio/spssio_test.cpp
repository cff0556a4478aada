// The SPSS I/O calls as the import and export of system files use them:
// files that PSPP and R's haven wrote read to the names, labels, formats,
// value labels, missing values and values of the listings those programs
// gave; a file written here reads back as the listings that PSPP and haven
// gave for it; bad names, bad calls and damaged files are refused; a failed
// write leaves the old file as it was.
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/test_folder.h"
#include "platform/files.h"
#include "platform/spssio.h"
#include "platform/testing.h"

namespace {

const double kSysmis = -DBL_MAX;

std::string DataPath(const std::string& name)
{
    return std::string(QV_TEST_DATA_DIR) + "/" + name;
}

struct Format {
    int type, decimals, width;
};

// One variable of a file as the dictionary calls answer it.
struct ExpectedVariable {
    const char* name;
    int type;
    const char* label;
    Format print;
    int alignment;
    int columnWidth;
    int measure;
};

struct OpenRead {
    int handle = -1;
    int code;
    explicit OpenRead(const std::string& path) { code = spssOpenReadU8(path.c_str(), &handle); }
    ~OpenRead()
    {
        if (code == SPSS_OK) spssCloseRead(handle);
    }
};

void ExpectDictionary(int handle, const std::vector<ExpectedVariable>& expected)
{
    int count = 0;
    ASSERT_EQ(spssGetNumberofVariables(handle, &count), SPSS_OK);
    ASSERT_EQ(count, static_cast<int>(expected.size()));
    for (int k = 0; k < count; ++k) {
        const ExpectedVariable& want = expected[static_cast<size_t>(k)];
        SCOPED_TRACE(want.name);
        char name[SPSS_MAX_VARNAME + 1];
        int type = -1;
        ASSERT_EQ(spssGetVarInfo(handle, k, name, &type), SPSS_OK);
        EXPECT_STREQ(name, want.name);
        EXPECT_EQ(type, want.type);
        char label[SPSS_MAX_VARLABEL + 1];
        const int labelCode = spssGetVarLabel(handle, name, label);
        EXPECT_EQ(labelCode, *want.label ? SPSS_OK : SPSS_NO_LABEL);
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
    std::vector<double> handles(static_cast<size_t>(variables));
    std::vector<int> types(static_cast<size_t>(variables));
    for (int k = 0; k < variables; ++k) {
        char name[SPSS_MAX_VARNAME + 1];
        spssGetVarInfo(handle, k, name, &types[static_cast<size_t>(k)]);
        spssGetVarHandle(handle, name, &handles[static_cast<size_t>(k)]);
    }
    std::vector<std::vector<std::string>> out;
    for (long row = 0; row < cases; ++row) {
        if (spssReadCaseRecord(handle) != SPSS_OK) break;
        std::vector<std::string> values;
        for (int k = 0; k < variables; ++k) {
            if (types[static_cast<size_t>(k)] == SPSS_NUMERIC) {
                double value = 0;
                spssGetValueNumeric(handle, handles[static_cast<size_t>(k)], &value);
                char text[40];
                snprintf(text, sizeof text, "%.17g", value);
                values.emplace_back(value == kSysmis ? "." : text);
            } else {
                char text[400];
                spssGetValueChar(handle, handles[static_cast<size_t>(k)], text, sizeof text);
                values.emplace_back(text);
            }
        }
        out.push_back(values);
    }
    return out;
}

const std::string k299 = std::string(299, 'x');

// pspp_types.sps, DISPLAY DICTIONARY (pspp_types.csv, table Variables).
// Alignment is the one thing that differs: libreadstat 1.1.8 does not hand
// out a file's alignments, so every variable reads with the alignment of
// its type (PSPP lists code as Center and score as Left).
const std::vector<ExpectedVariable> kPsppTypes = {
    {"id", 0, "Case number", {SPSS_FMT_F, 0, 4}, SPSS_ALIGN_RIGHT, 8, SPSS_MLVL_ORDINAL},
    {"grp", 0, "Treatment group", {SPSS_FMT_F, 0, 2}, SPSS_ALIGN_RIGHT, 8, SPSS_MLVL_NOMINAL},
    {"code", 3, "Short code", {SPSS_FMT_A, 0, 3}, SPSS_ALIGN_LEFT, 3, SPSS_MLVL_NOMINAL},
    {"score", 0, "Test score (points)", {SPSS_FMT_F, 2, 9}, SPSS_ALIGN_RIGHT, 12, SPSS_MLVL_SCALE},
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
    EXPECT_TRUE(NumericLabels(file.handle, "id").empty());

    // Missing Values: grp 9; code "zz"; score LOWEST THRU -100; 999.
    int format = -1;
    double v[3];
    ASSERT_EQ(spssGetVarNMissingValues(file.handle, "grp", &format, &v[0], &v[1], &v[2]), SPSS_OK);
    EXPECT_EQ(format, SPSS_ONE_MISSVAL);
    EXPECT_EQ(v[0], 9);
    ASSERT_EQ(spssGetVarNMissingValues(file.handle, "score", &format, &v[0], &v[1], &v[2]), SPSS_OK);
    EXPECT_EQ(format, SPSS_MISS_RANGEANDVAL);
    EXPECT_LT(v[0], -1e300); // LOWEST
    EXPECT_EQ(v[1], -100);
    EXPECT_EQ(v[2], 999);
    ASSERT_EQ(spssGetVarNMissingValues(file.handle, "id", &format, &v[0], &v[1], &v[2]), SPSS_OK);
    EXPECT_EQ(format, SPSS_NO_MISSVAL);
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
    EXPECT_EQ(spssReadCaseRecord(file.handle), SPSS_NO_MORE_CASES);
}

TEST(SpssRead, CodePageTextsComeOutInUtf8)
{
    // pspp_cp1252.sps (SET LOCALE='windows-1252'), pspp_cp1252.csv. The
    // value of the string's value label holds the UTF-8 bytes of "Café" in
    // this file: PSPP and haven both show it as "CafÃ©".
    OpenRead file(DataPath("pspp_cp1252.sav"));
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
int WriteTable(const std::string& path)
{
    int handle = -1;
    int first = spssOpenWriteU8(path.c_str(), &handle);
    if (first != SPSS_OK) return first;
    const auto note = [&first](int code) {
        if (first == SPSS_OK && code != SPSS_OK) first = code;
    };
    note(spssSetCompression(handle, 1));
    note(spssSetVarName(handle, "Age", 0));
    note(spssSetVarLabel(handle, "Age", "Age in years"));
    note(spssSetVarPrintFormat(handle, "Age", SPSS_FMT_F, 0, 3));
    note(spssSetVarWriteFormat(handle, "Age", SPSS_FMT_F, 0, 3));
    note(spssSetVarColumnWidth(handle, "Age", 6));
    note(spssSetVarNValueLabel(handle, "Age", 99, "No answer"));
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
    note(spssCommitHeader(handle));
    const char* names[] = {"Age", "Gruppe", "Born", "Clock", "At", "Note", "Größe"};
    double vars[7];
    for (int k = 0; k < 7; ++k) note(spssGetVarHandle(handle, names[k], &vars[k]));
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
        double date = kSysmis, time = kSysmis, at = kSysmis, atTime = 0;
        if (row.year) note(spssConvertDate(row.day, row.month, row.year, &date));
        if (row.hour >= 0) note(spssConvertTime(0, row.hour, row.minute, row.second, &time));
        if (row.atYear) {
            note(spssConvertDate(row.atDay, row.atMonth, row.atYear, &at));
            note(spssConvertTime(0, row.atHour, row.atMinute, row.atSecond, &atTime));
            at += atTime;
        }
        note(spssSetValueNumeric(handle, vars[2], date));
        note(spssSetValueNumeric(handle, vars[3], time));
        note(spssSetValueNumeric(handle, vars[4], at));
        note(spssSetValueChar(handle, vars[5], row.note));
        note(spssSetValueNumeric(handle, vars[6], row.size));
        note(spssCommitCaseRecord(handle));
    }
    note(spssCloseWrite(handle));
    return first;
}

// What PSPP (written_table.sps: DISPLAY DICTIONARY and LIST, in
// written_table.csv) and haven (written_table.R: read_sav, in
// written_table.txt) listed for the file WriteTable wrote. Alignment is the
// one property that the reader cannot take back from a file (see above):
// PSPP lists Note as Center.
const std::vector<ExpectedVariable> kWrittenTable = {
    {"Age", 0, "Age in years", {SPSS_FMT_F, 0, 3}, SPSS_ALIGN_RIGHT, 6, SPSS_MLVL_SCALE},
    {"Gruppe", 8, "Gruppe (Straße)", {SPSS_FMT_A, 0, 8}, SPSS_ALIGN_LEFT, 8, SPSS_MLVL_NOMINAL},
    {"Born", 0, "", {SPSS_FMT_EDATE, 0, 10}, SPSS_ALIGN_RIGHT, 8, SPSS_MLVL_SCALE},
    {"Clock", 0, "", {SPSS_FMT_TIME, 0, 8}, SPSS_ALIGN_RIGHT, 8, SPSS_MLVL_SCALE},
    {"At", 0, "", {SPSS_FMT_DATETIME, 0, 20}, SPSS_ALIGN_RIGHT, 8, SPSS_MLVL_SCALE},
    {"Note", 255, "", {SPSS_FMT_A, 0, 255}, SPSS_ALIGN_LEFT, 255, SPSS_MLVL_NOMINAL},
    {"Größe", 0, "", {SPSS_FMT_F, 2, 8}, SPSS_ALIGN_RIGHT, 8, SPSS_MLVL_ORDINAL},
};
const std::vector<std::vector<std::string>> kWrittenCases = {
    {"34", "a", "6886252800", "45015", "13197772799", "Zoë", "1.75"},
    {"99", "ü", "13171161600", "0", "13928566028", "a value past eight bytes", "."},
    {".", "", ".", ".", ".", "", "2.5"},
};

class SpssWrite : public testing::Test {
protected:
    void SetUp() override
    {
        folder_ = qvtest::ConfigFolder() + "/spss";
        qvtest::RemoveTree(folder_);
        qvtest::WriteFile(folder_ + "/.keep", "");
    }
    void TearDown() override
    {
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
