// The options file: hand-made files in hex (the framing, the edge cases of
// its records, the tags of older files, damage at every place a file can
// end), the exact bytes the saver writes for the records it builds itself,
// saves broken off by a full disk or a killed program that leave the
// previous file byte for byte, and a damaged file told once at start-up.
#include "app/graphs/colour_schemes.h"
#include "app/base/program_version.h"
#include "app/base/temp_paths.h"
#include "app/document/recent_commands.h"
#include "app/shell/application_record.h"
#include "app/shell/history_lists.h"
#include "app/shell/options_catalogue.h"
#include "app/shell/options_file.h"
#include "app/base/environment.h"
#include "app/base/number_format.h"
#include "app/shell/options_area.h"
#include "app/shell/colours.h"
#include "platform/testing.h"
#include "shell_fixture.h"
#include "tests/platform/peer_process.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// "A4 07 80 3E ..." into bytes.
Bytes Hex(const std::string& text)
{
    // The stream splits at any white space, so one or two spaces between pairs read alike and an
    // empty text gives no bytes. Each byte must stand alone: "A407" would be read as one number
    // and cut to 07.
    Bytes bytes;
    std::istringstream in(text);
    std::string pair;
    while (in >> pair) bytes.push_back(static_cast<uint8_t>(std::stoul(pair, nullptr, 16)));
    return bytes;
}

// The signature 1956 and the format 16000.
const std::string kHead = "A4 07 80 3E ";
// A record is a 16-bit length, a 16-bit tag and then the data, low byte first. Here the length is
// 2, the tag 0x270F = 9999 and the data two zero bytes. The leading space parts it from the
// records put before it.
const std::string kEnd = " 02 00 0F 27 00 00";

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an empty
// string, so a comparison of two texts does not show by itself that the file exists.
std::string FileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Makes the folder first, since an output stream creates a file but not the folders above it, and
// a test may write the file before any save has run.
void WriteFile(const std::filesystem::path& path, const Bytes& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Asks the program for the path, so that the tests look at the same file as the saver and the
// loader. Backslashes become slashes for std::filesystem, and each unit is narrowed to a char,
// which holds for ASCII paths.
std::filesystem::path OptionsPath()
{
    WCHAR path[kPathCapacity + 1] = {};
    GetOptionsFilePath(false, WideSpan(path));
    std::string text;
    for (const WCHAR* p = path; *p; ++p) text.push_back(*p == u'\\' ? '/' : static_cast<char>(*p));
    return text;
}

// Files that saves left beside the options file.
int CopiesBeside(const std::filesystem::path& file)
{
    int found = 0;
    // directory_iterator throws on a folder that is not there, and no folder means no copies.
    if (!std::filesystem::exists(file.parent_path())) return 0;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
        const std::string name = entry.path().filename().string();
        // Counts names that begin with the whole name of the file and go on after it: beside
        // "a.dat", "a.dat.x" counts, while "a.dat" itself and "b.dat" do not.
        found += name != file.filename().string() && name.rfind(file.filename().string(), 0) == 0;
    }
    return found;
}

std::vector<std::pair<std::u16string, int32_t>> HistoryOf(int32_t id)
{
    std::vector<std::pair<std::u16string, int32_t>> entries;
    WCHAR text[300];
    int32_t value = 0;
    // `first` begins the walk at the head of the list and false carries it on, so the entries come
    // in list order. A list without entries ends the loop at once and gives an empty vector.
    for (bool first = true; NextHistoryEntry(id, first, WideSpan(text), value); first = false)
        entries.emplace_back(text, value);
    return entries;
}

// How many calls of the kind a save makes: the settings in the registry
// are written before the file, so the file's own calls are the last ones.
UINT CallsOfASave(UINT call)
{
    // The first save makes the registry's keys as well.
    SaveOptionsFile();
    // Arms a fault so far off that the save does not reach it and uses it as a counter. Disarming
    // with 0 gives the calls still left: with 99997 left, the save made 3.
    QvFailFileCall(call, 100000);
    const bool saved = SaveOptionsFile();
    const UINT calls = 100000 - QvFailFileCall(call, 0);
    // A failed save gives 0, which the callers' check of the writes against the pieces of the file
    // then turns into a test failure.
    return saved ? calls : 0;
}

// Brings up the program's modules without its main window and starts each test with no options
// file and no set-aside copy, so no test sees what another one saved.
class OptionsFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        qvtest::PrepareProgram(u"quorvel");
        ConnectProgram();
        RunModuleInitialisers(nullptr);
        // A fixed version lets the version record be written by hand: 190101 is 0x0002E695, stored
        // as 95 E6 02 00, and 94 E6 02 00 is one version lower.
        ProgramVersionNumber = 190101;
        path_ = OptionsPath();
        // The child of the killed saves works on its parent's file.
        if (std::getenv("QV_OPTIONS_KILL_CALL")) return;
        // A missing file is no error for remove, so this also serves the first test, when there is
        // nothing to delete.
        std::filesystem::remove(path_);
        std::filesystem::remove(path_.parent_path() / "Quorvel Options (damaged).dat");
    }
    void TearDown() override
    {
        RunModuleExits();
        UseCommandLineText(nullptr);
    }
    // Runs the loader on bytes in memory, without touching the file on disk. `older` goes through
    // by reference, so the caller's starting value shows whether the loader wrote it.
    OptionsFileState Apply(const std::string& hex, bool& older)
    {
        const Bytes bytes = Hex(hex);
        return ApplyOptionsBytes(bytes.data(), bytes.size(), false, older);
    }
    std::filesystem::path path_;
};

// The edge cases and the bad input around them: what each file
// gives and whether it counts as whole and as of an older version.
// Little-endian hex of n bytes of the value.
std::string LeHex(uint64_t value, int bytes)
{
    std::string out;
    // Room for two hex digits, the space after them and the closing zero.
    char pair[4];
    // Takes the lowest byte and shifts the rest down, so the low byte comes first as in the file:
    // LeHex(200, 4) gives "C8 00 00 00 ".
    for (int i = 0; i < bytes; ++i, value >>= 8) {
        std::snprintf(pair, sizeof pair, "%02X ", static_cast<unsigned>(value & 0xFF));
        out += pair;
    }
    return out;
}

// n copies of one byte.
std::string Repeat(const char* pair, int n)
{
    std::string out;
    // The text may hold several bytes: eight pairs repeated 6 times make 48 bytes. The space after
    // each copy keeps the last pair of one apart from the first pair of the next.
    for (int i = 0; i < n; ++i) (out += pair) += ' ';
    return out;
}

// Each tag of older files, and the catalogue's own edge cases: the records
// of one file, then what they left in the variables.
TEST_F(OptionsFile, OlderTagsAndCatalogueEdgeCases)
{
    // A 60-byte font of older files: 12 points, weight 700, face "Tahoma".
    const std::string oldFont = "0C 00 00 00 " + Repeat("00", 12) + "BC 02 00 00 " + Repeat("00", 8) +
                                "54 61 68 6F 6D 61 " + Repeat("00", 26);
    // The 48 bytes of six reals 1.5.
    const std::string sixReals = Repeat("00 00 00 00 00 00 F8 3F", 6);
    // `before` sets the variables to a known start, `records` goes between the header and the end
    // record, and `check` looks at the variables after the load.
    struct Case {
        const char* what;
        std::string records;
        std::function<void()> before;
        std::function<bool()> check;
    };
    // References to the live profiles, caught by the lambdas below, so a check sees what the load
    // has just written and not a copy taken here.
    DisplayColourScheme& s0 = DisplayColourSchemes[0];
    DisplayColourScheme& s1 = DisplayColourSchemes[1];
    // Read "01 00 24 03 3B" as length 1, tag 0x0324 = 804 and data 3B, a semicolon. FE FF is -2 as
    // a signed 16-bit number, 63 00 is 99 and is held to 20, and a stored width of 200 on a 150
    // per cent screen becomes 300.
    const Case cases[] = {
        {"804 widens the list separator", "01 00 24 03 3B", [] { CustomListSeparator = u','; },
         [] { return CustomListSeparator == u';'; }},
        {"806 and 808 the date and time separators", "01 00 26 03 2F 01 00 28 03 2E",
         [] { Options.CustomDateSeparator = Options.CustomTimeSeparator = 0; },
         [] { return Options.CustomDateSeparator == u'/' && Options.CustomTimeSeparator == u'.'; }},
        {"1210 is sign-extended into 1211", "02 00 BA 04 FE FF", [] { Options.OpenFilterIndex = 1; },
         [] { return static_cast<int32_t>(Options.OpenFilterIndex) == -2; }},
        {"2220 into 2221", "02 00 AC 08 05 00", [] { Options.ReportSaveFilterIndex = 1; },
         [] { return Options.ReportSaveFilterIndex == 5u; }},
        {"1800 and 1810 become colours", "02 00 08 07 0C 00 02 00 12 07 0E 00", [] {},
         [&] { return s0.ReportColours[0] == GetStandardColor(12) && s1.ReportColours[0] == GetStandardColor(14); }},
        {"1820 then 1800: the later wins", "04 00 1C 07 11 22 33 00 02 00 08 07 0C 00", [] {},
         [&] { return s0.ReportColours[0] == GetStandardColor(12); }},
        {"1800 then 1820: the later wins", "02 00 08 07 0C 00 04 00 1C 07 11 22 33 00", [] {},
         [&] { return s0.ReportColours[0] == 0x00332211u; }},
        {"2050 sets 1205 to 2", "01 00 02 08 01", [] { Options.GraphExportSizeRule = 0; },
         [] { return Options.GraphExportSizeRule == 2u; }},
        {"a zero 2050 leaves it", "01 00 02 08 00", [] { Options.GraphExportSizeRule = 0; },
         [] { return Options.GraphExportSizeRule == 0u; }},
        {"3857 sets 3867, and 3868 to 1", "01 00 11 0F 01",
         [] { Options.MultipleLineFlags[1] = 0; Options.MultipleLineValue2 = 7; },
         [] { return Options.MultipleLineFlags[1] == 1 && Options.MultipleLineValue2 == 1u; }},
        {"422 is the graph font", "3C 00 A6 01 " + oldFont, [] {},
         [] {
             // The older block is 60 bytes: points at offset 0 (0C = 12), weight at offset 16 (BC
             // 02 = 700) and, at offset 28, a face of 32 bytes with 8-bit letters, which the load
             // widens to 16 bits.
             return std::u16string(Options.GraphFont.face) == u"Tahoma" && Options.GraphFont.points == 12 &&
                    Options.GraphFont.weight == 700;
         }},
        {"642 is converted into the held 644", "04 00 82 02 " + Repeat("00", 4), [] { ForgetHeldOptionRecords(); },
         [] {
             std::span<const uint8_t> held;
             // The file gave 4 bytes under 642, yet a block of the full table size is held under
             // 644. The check covers its size, not its contents.
             return FindHeldOptionRecord(644, held) && held.size() == kElementStyleTableSize;
         }},
        {"702 changes only the leading block of profile 1", "AC 00 BE 02 " + Repeat("07", 172),
         [&] { GraphPalettes[0][0] = 1; GraphPalettes[1][0] = 1; s1.GridColour = 5; },
         [&] { return GraphPalettes[1][0] == 0x07070707u && GraphPalettes[0][0] == 1u && s1.GridColour == 5; }},
        {"6055 fills entry 5 of the fourteen; 6070 is skipped",
         "30 00 A7 17 " + sixReals + "30 00 B6 17 " + sixReals,
         [] { Options.TestSampleSizeInputs = MissingInputs<14, 6>(); },
         [] {
             // Each record carries 48 bytes, six reals of 8 bytes, and 00 00 00 00 00 00 F8 3F is
             // 1.5. Every input was set to missing beforehand, so entry 13 still missing shows
             // that 6070 did not land in the last entry.
             return Options.TestSampleSizeInputs.Values[5][0] == 1.5 &&
                    Options.TestSampleSizeInputs.Values[5][5] == 1.5 &&
                    Options.TestSampleSizeInputs.Values[13][0] == kMissingReal;
         }},
        {"1411 follows the screen's scale", "04 00 83 05 " + LeHex(200, 4),
         [] { ScreenScalePercent = 150; }, [] { return Options.NavigatorWidth == 300u; }},
        {"1315 stays within 0..20", "02 00 23 05 63 00", [] { RecentFilesShown = 9; },
         [] { return RecentFilesShown == 20; }},
        {"610 within 1..80 and 620 within -1..14", "02 00 62 02 00 00 02 00 6C 02 14 00",
         [] { DefaultColumnWidth = 10; DefaultGlobalPrecision = 2; },
         [] { return DefaultColumnWidth == 1 && DefaultGlobalPrecision == 14; }},
        {"620 of -1 is taken", "02 00 6C 02 FF FF", [] { DefaultGlobalPrecision = 2; },
         [] { return DefaultGlobalPrecision == -1; }},
    };
    // The cases share one program state and nothing is put back between them, so a case whose
    // check depends on a starting value sets it in `before`. The screen scale of 150, for one,
    // stays for the rest of the test.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        bool older = false;
        // The file counts as whole in every case: a value out of range, or a record that is
        // skipped, is not damage.
        EXPECT_EQ(Apply(kHead + c.records + kEnd, older), OptionsFileState::kWhole);
        EXPECT_TRUE(c.check());
    }
}

TEST_F(OptionsFile, FramingAndSkippedRecords)
{
    // `fullScreen` and `minutes` are what tags 1070 and 662 must leave behind, so each case shows
    // both how the file is judged and which of its records took effect.
    struct Case {
        const char* what;
        std::string hex;
        OptionsFileState state;
        bool older;
        int32_t fullScreen;
        int32_t minutes;
    };
    // The end record is needed once there are records: a bare header is whole, while one good
    // record without the end is damaged. Out of range, 1070 falls back to 0, but 662 goes to the
    // nearest limit: FF FF, 65535, becomes 60. In the last case the header promises 255 bytes and
    // one follows, so the skip runs past the end.
    const Case cases[] = {
        {"a bare header loads nothing", kHead, OptionsFileState::kWhole, false, 0, 10},
        {"an empty file is damaged", "", OptionsFileState::kDamaged, true, 0, 10},
        {"a wrong signature is ignored entirely", "A5 07 80 3E 04 00 2E 04 01 00 00 00" + kEnd,
         OptionsFileState::kDamaged, true, 0, 10},
        {"a record", kHead + "04 00 2E 04 01 00 00 00" + kEnd, OptionsFileState::kWhole, false, 1, 10},
        {"1070 of length 2 is skipped and the next record read",
         kHead + "02 00 2E 04 01 00  04 00 96 02 1E 00 00 00" + kEnd, OptionsFileState::kWhole, false, 0, 30},
        {"an unknown tag with 10 bytes is skipped",
         kHead + "0A 00 28 23 01 02 03 04 05 06 07 08 09 0A  04 00 2E 04 01 00 00 00" + kEnd,
         OptionsFileState::kWhole, false, 1, 10},
        {"1070 outside 0..1 becomes 0", kHead + "04 00 2E 04 05 00 00 00" + kEnd, OptionsFileState::kWhole,
         false, 0, 10},
        {"662 below 1 becomes 1", kHead + "04 00 96 02 00 00 00 00" + kEnd, OptionsFileState::kWhole, false, 0,
         1},
        {"662 above 60 becomes 60", kHead + "04 00 96 02 FF FF 00 00" + kEnd, OptionsFileState::kWhole, false,
         0, 60},
        {"a lower version sets the flag", kHead + "04 00 64 00 94 E6 02 00" + kEnd, OptionsFileState::kWhole,
         true, 0, 10},
        {"an equal version does not", kHead + "04 00 64 00 95 E6 02 00" + kEnd, OptionsFileState::kWhole, false,
         0, 10},
        {"records without the end record are damaged; the whole ones stay",
         kHead + "04 00 2E 04 01 00 00 00", OptionsFileState::kDamaged, false, 1, 10},
        {"a file cut inside a record keeps the records before it",
         kHead + "04 00 2E 04 01 00 00 00  04 00 96 02 1E 00", OptionsFileState::kDamaged, false, 1, 10},
        {"a file cut inside a header", kHead + "04 00 2E 04 01 00 00 00  04 00", OptionsFileState::kDamaged,
         false, 1, 10},
        {"a skip past the end is a cut", kHead + "04 00 2E 04 01 00 00 00  FF 00 28 23 01",
         OptionsFileState::kDamaged, false, 1, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With 0 and 10 set before each case, an expected 0 and 10 means that no record changed
        // them, and a value from one case cannot pass for the result of the next.
        FullScreenMode = 0;
        AutoRecoveryMinutes = 10;
        // Starts false, so the cases that expect true show that the loader sets it, as it does for
        // an empty file or a wrong signature.
        bool older = false;
        EXPECT_EQ(Apply(c.hex, older), c.state);
        EXPECT_EQ(older, c.older);
        EXPECT_EQ(FullScreenMode, c.fullScreen);
        EXPECT_EQ(AutoRecoveryMinutes, c.minutes);
    }
}

// Two folders are in play. 330 and the older 200 set the current one, while 334 and the older 300
// set the fixed default and copy it into the current one. An empty text changes neither. The older
// tags hold 8-bit letters, the newer ones 16-bit units.
TEST_F(OptionsFile, FolderTextsAndTheirOlderForms)
{
    struct Case {
        const char* what;
        std::string records;
        // Expected in AppRecord.DocumentFolder, the folder in use.
        std::u16string data;
        // Expected in AppRecord.DefaultDataFolder, the fixed default.
        std::u16string fixedData;
    };
    const Case cases[] = {
        {"330 sets the data folder", "06 00 4A 01 61 00 62 00 63 00", u"abc", u""},
        {"334 of length 0 leaves the data folder", "00 00 4E 01", u"/docs", u""},
        {"334 with a text replaces it too", "04 00 4E 01 64 00 2F 00", u"d/", u"d/"},
        {"a text longer than its buffer is skipped",
         std::string("0C 02 4A 01 ") + [] {
             std::string s;
             // 262 units of two bytes make 524 = 0x020C, the length written in front of them. The
             // length must match the data, or the loader would look for the next record in the
             // wrong place and the case would test framing instead of the buffer limit.
             for (int i = 0; i < 262; ++i) s += "78 00 ";
             return s;
         }(),
         u"/docs", u""},
        {"an older 200 sets the data folder", "03 00 C8 00 78 79 7A", u"xyz", u""},
        {"an empty 200 leaves it", "00 00 C8 00", u"/docs", u""},
        {"an older 300 is fixed and copied", "02 00 2C 01 71 72", u"qr", u"qr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both folders go back to a known start for every case, so "/docs" and the empty text mean
        // "left alone" in the table above.
        CopyString(WideSpan(AppRecord.DocumentFolder), u"/docs");
        AppRecord.DefaultDataFolder[0] = 0;
        bool older = false;
        EXPECT_EQ(Apply(kHead + c.records + kEnd, older), OptionsFileState::kWhole);
        EXPECT_EQ(std::u16string(AppRecord.DocumentFolder), c.data);
        EXPECT_EQ(std::u16string(AppRecord.DefaultDataFolder), c.fixedData);
    }
}

// The tag carries the list: 4301 is list 1 and 4304 list 4, and in the older form 4203 is list 3.
// The data is a 4-byte value and then the text, so length 16 leaves 12 bytes for the six units of
// "sin(x)", and length 3 is too short even for the value.
TEST_F(OptionsFile, HistoryListsKeepFileOrderAndSkipBadEntries)
{
    // List 1: "sin(x)" value 7, then a numbered text of L = 3, then "x"
    // value 0; list 3 from the older 4203 (text only, value 0).
    const std::string records = "10 00 CD 10 07 00 00 00 73 00 69 00 6E 00 28 00 78 00 29 00 "
                                "03 00 CD 10 01 02 03 "
                                "06 00 CD 10 00 00 00 00 78 00 "
                                "04 00 6B 10 61 00 62 00";
    bool older = false;
    EXPECT_EQ(Apply(kHead + records + kEnd, older), OptionsFileState::kWhole);
    using Entries = std::vector<std::pair<std::u16string, int32_t>>;
    EXPECT_EQ(HistoryOf(1), (Entries{{u"sin(x)", 7}, {u"x", 0}}));
    EXPECT_EQ(HistoryOf(3), (Entries{{u"ab", 0}}));

    // 60 entries of one list come back as 50.
    std::string many;
    // Just two texts take turns, "b" and "a", so getting 50 entries back shows that the load keeps
    // repeated texts as well as that it stops at the limit.
    for (int i = 0; i < 60; ++i) many += "06 00 D0 10 00 00 00 00 " + std::string(i % 2 ? "61" : "62") + " 00 ";
    EXPECT_EQ(Apply(kHead + many + kEnd, older), OptionsFileState::kWhole);
    EXPECT_EQ(HistoryOf(4).size(), 50u);
}

TEST_F(OptionsFile, OlderRecentFilesFillTheFirstEmptySlots)
{
    // Every slot is full at first, so the two names can find a free one only if 8000 has emptied
    // the slots before them.
    for (auto& slot : AppRecord.RecentFiles) CopyString(WideSpan(slot), u"old");
    // 8000 empties the slots, each 8010 takes the next free one.
    const std::string records = "02 00 40 1F 00 00  03 00 4A 1F 61 2E 71  03 00 4A 1F 62 2E 71";
    bool older = false;
    EXPECT_EQ(Apply(kHead + records + kEnd, older), OptionsFileState::kWhole);
    EXPECT_EQ(std::u16string(AppRecord.RecentFiles[0]), u"a.q");
    EXPECT_EQ(std::u16string(AppRecord.RecentFiles[1]), u"b.q");
    // The third slot is empty and no longer "old", so 8000 cleared more than the two slots filled
    // again.
    EXPECT_EQ(AppRecord.RecentFiles[2][0], 0);
}

// Tag 7000 opens the list, 7020 begins a scheme, 7024 is its name in 16-bit units and 7025 in
// 8-bit letters, 7027 is the style block and 7299 closes the scheme. The 7024 record that comes
// before any 7020 is the part without a start.
TEST_F(OptionsFile, ColourSchemesFromCurrentAndOlderRecords)
{
    // One scheme "Blue" with a 5-byte style block (the rest zero, version
    // 28 at entry 4); one older scheme with an 8-bit name and no style,
    // whose table of no known version becomes the default scheme; a part
    // without its start is dropped.
    const std::string records = "02 00 58 1B 00 00 "
                                "05 00 70 1B 01 02 03 04 05 "
                                "02 00 6C 1B 00 00  08 00 70 1B 42 00 6C 00 75 00 65 00 "
                                "05 00 73 1B 09 08 07 00 1C  02 00 83 1C 00 00 "
                                "02 00 6C 1B 00 00  03 00 71 1B 4F 6C 64  02 00 83 1C 00 00";
    bool older = false;
    EXPECT_EQ(Apply(kHead + records + kEnd, older), OptionsFileState::kWhole);
    ColourSchemeEntry scheme;
    ASSERT_TRUE(GetColourSchemeAt(0, scheme));
    EXPECT_EQ(std::u16string(scheme.Name), u"Blue");
    EXPECT_EQ(scheme.Table[0], 9);
    EXPECT_EQ(scheme.Table[2], 7);
    EXPECT_EQ(scheme.Table[3], 0);
    // The block held five bytes, entries 0 to 4, so entry 5 is the first one the load had to fill
    // with zero.
    EXPECT_EQ(scheme.Table[5], 0);
    ASSERT_TRUE(GetColourSchemeAt(1, scheme));
    EXPECT_EQ(std::u16string(scheme.Name), u"Old");
    uint8_t standard[kElementStyleTableSize];
    FillDefaultColourScheme(ContrastMode, standard);
    EXPECT_EQ(std::memcmp(scheme.Table, standard, kElementStyleTableSize), 0);
    // Two schemes and no third: the stray part did not become a scheme of its own.
    EXPECT_FALSE(GetColourSchemeAt(2, scheme));
}

// The records the saver builds itself, byte for byte, found in a saved
// file, and what a load of those bytes gives back.
TEST_F(OptionsFile, SavedSpecialRecordsAreExactAndComeBackInOrder)
{
    CreateHistoryList(1, false);
    // Both entries are added in turn and "sin" stays in front of "cos", in the file and after the
    // load.
    AddHistoryEntry(1, u"sin", 7, true);
    AddHistoryEntry(1, u"cos", 0, true);
    EmptyRecentCommandList();
    // Each push puts a command in front, so 400 ends up first in the list, while the file holds
    // 300 before it.
    PushRecentCommand(300, 11, true);
    PushRecentCommand(400, 12, true);
    FreeColourSchemeList();
    ColourSchemeEntry scheme = {};
    CopyString(WideSpan(scheme.Name), u"Hi");
    scheme.Table[0] = 5;
    // A table whose version is not known is replaced by the default scheme on loading, so the
    // scheme needs a current version to come back as its own.
    scheme.Table[kStyleVersionEntry] = kCurrentStyleVersion;
    AddColourScheme(scheme);
    FullScreenMode = 1;

    const Bytes saved = BuildOptionsBytes();
    const std::string text(saved.begin(), saved.end());
    // Looks for the run of bytes anywhere in the file. A run that spans several records also
    // proves that they follow each other directly and in that order. The strings are built from
    // iterators, so zero bytes do not end them.
    auto has = [&](const std::string& hex) {
        const Bytes b = Hex(hex);
        return text.find(std::string(b.begin(), b.end())) != std::string::npos;
    };
    // Stops the test on a short result, because the comparisons below step 12 bytes from the front
    // and 6 from the back.
    ASSERT_GE(saved.size(), 14u);
    // Four bytes of header and eight of the version record: length 4, tag 100 and the 32-bit
    // version.
    EXPECT_EQ(Bytes(saved.begin(), saved.begin() + 12), Hex(kHead + "04 00 64 00 95 E6 02 00"))
        << "the header, then the version of the program";
    EXPECT_EQ(Bytes(saved.end() - 6, saved.end()), Hex(kEnd)) << "the end record last";
    EXPECT_TRUE(has("0A 00 CD 10 07 00 00 00 73 00 69 00 6E 00  0A 00 CD 10 00 00 00 00 63 00 6F 00 73 00"));
    EXPECT_TRUE(has("08 00 7C 15 2C 01 00 00 0B 00 00 00  08 00 7C 15 90 01 00 00 0C 00 00 00"))
        << "the oldest recent command first";
    // The last record is cut off on purpose: B9 0B is a length of 3001 for the style block, and
    // only its first two bytes, 05 00, are compared.
    EXPECT_TRUE(has("02 00 58 1B 00 00  02 00 6C 1B 00 00  04 00 70 1B 48 00 69 00  B9 0B 73 1B 05 00"));
    EXPECT_TRUE(has("04 00 2E 04 01 00 00 00"));

    // Empties everything the file should bring back, so what is found afterwards can have come
    // only from the load.
    ClearHistoryList(1);
    EmptyRecentCommandList();
    FreeColourSchemeList();
    FullScreenMode = 0;
    // Starts true, so the false checked below was written by the load.
    bool older = true;
    EXPECT_EQ(ApplyOptionsBytes(saved.data(), saved.size(), false, older), OptionsFileState::kWhole);
    EXPECT_FALSE(older);
    using Entries = std::vector<std::pair<std::u16string, int32_t>>;
    EXPECT_EQ(HistoryOf(1), (Entries{{u"sin", 7}, {u"cos", 0}}));
    int32_t code = 0, title = 0;
    ASSERT_TRUE(GetRecentCommand(0, code, title));
    EXPECT_EQ(code, 400);
    ASSERT_TRUE(GetRecentCommand(1, code, title));
    EXPECT_EQ(code, 300);
    EXPECT_EQ(title, 11);
    ASSERT_TRUE(GetColourSchemeAt(0, scheme));
    EXPECT_EQ(std::u16string(scheme.Name), u"Hi");
    EXPECT_EQ(FullScreenMode, 1);
}

TEST_F(OptionsFile, SaveThenLoadThroughTheFile)
{
    FullScreenMode = 1;
    ASSERT_TRUE(SaveOptionsFile());
    EXPECT_EQ(CopiesBeside(path_), 0);
    // Undoes the setting in memory after the save, so the 1 found at the end has come from the
    // file.
    FullScreenMode = 0;
    bool older = true;
    EXPECT_TRUE(LoadOptionsFile(older));
    EXPECT_FALSE(older);
    EXPECT_EQ(FullScreenMode, 1);
    EXPECT_FALSE(IsDamagedOptionsFilePending());
}

TEST_F(OptionsFile, AMissingFileAndABareHeaderAreSilent)
{
    bool older = false;
    EXPECT_FALSE(LoadOptionsFile(older));
    // A missing file counts as an older version, though nothing is reported as damaged.
    EXPECT_TRUE(older);
    EXPECT_FALSE(IsDamagedOptionsFilePending());
    ReportDamagedOptionsFile();
    EXPECT_EQ(QvTakeFailedDialogs(nullptr, 0), 0u) << "no box";

    // A bare header: read whole, no record, this version, and no box.
    WriteFile(path_, Hex(kHead));
    EXPECT_TRUE(LoadOptionsFile(older));
    // `older` came in true from the load above, so this false is the second load's own answer.
    EXPECT_FALSE(older);
    EXPECT_FALSE(IsDamagedOptionsFilePending());
    // The file stays in its place, unlike a damaged one, which the load moves aside.
    EXPECT_TRUE(std::filesystem::exists(path_));
}

// A full disk at each call of the save: the old file stays byte for byte,
// nothing is left beside it and the save answers false.
TEST_F(OptionsFile, AFailedSaveKeepsThePreviousFile)
{
    const UINT writes = CallsOfASave(QV_FAULT_WRITEFILE);
    // Rounds up to pieces of 4096 bytes: 10000 bytes give (10000 + 4095) / 4096 = 3.
    const UINT pieces = static_cast<UINT>((BuildOptionsBytes().size() + 4095) / 4096);
    // The numbers are unsigned, so fewer writes than pieces would make writes - pieces + 1 below
    // wrap round to a huge count.
    ASSERT_GE(writes, pieces);
    struct Fault {
        UINT call;
        UINT nth;
    };
    // The file's own calls come last in a save, so with 5 writes and 3 pieces the first write of
    // the file is 5 - 3 + 1 = the 3rd. The other faults strike its last write, the last flush and
    // the last move.
    const Fault faults[] = {{QV_FAULT_WRITEFILE, writes - pieces + 1},
                            {QV_FAULT_WRITEFILE, writes},
                            {QV_FAULT_FLUSHFILEBUFFERS, CallsOfASave(QV_FAULT_FLUSHFILEBUFFERS)},
                            {QV_FAULT_MOVEFILEEX, CallsOfASave(QV_FAULT_MOVEFILEEX)}};
    FullScreenMode = 1;
    ASSERT_TRUE(SaveOptionsFile());
    const std::string before = FileText(path_);
    // The file on disk now holds 1 and the memory 0, so a save that got through would change the
    // bytes and be noticed.
    FullScreenMode = 0;
    for (const Fault& f : faults) {
        SCOPED_TRACE(testing::Message() << "call " << f.call << " nth " << f.nth);
        QvFailFileCall(f.call, f.nth);
        EXPECT_FALSE(SaveOptionsFile());
        // Nothing left of the count means that the save reached the call meant to fail. The same
        // call disarms the fault, so it cannot strike in the next pass.
        EXPECT_EQ(QvFailFileCall(f.call, 0), 0u) << "the fault struck within the save";
        EXPECT_TRUE(FileText(path_) == before) << "the previous file byte for byte";
        EXPECT_EQ(CopiesBeside(path_), 0);
    }
}

std::string SelfPath()
{
    char self[4096];
    // readlink does not write a closing zero, so the string is built from the length it returns. A
    // failure gives an empty path.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    return std::string(self, n > 0 ? static_cast<size_t>(n) : 0);
}

// A second process saves over the file and is killed at a write, the
// flush or the move: the previous file stays as it was, and the next
// save takes away what the killed one left beside it.
TEST_F(OptionsFile, AKilledSaveKeepsThePreviousFile)
{
    // The parent saves with 0 and the child with 1, so a child that finished its save would leave
    // different bytes behind.
    FullScreenMode = 0;
    const UINT writes = CallsOfASave(QV_FAULT_WRITEFILE);
    const UINT pieces = static_cast<UINT>((BuildOptionsBytes().size() + 4095) / 4096);
    ASSERT_GE(writes, pieces);
    struct Point {
        UINT call;
        UINT nth;
    };
    const Point points[] = {{QV_FAULT_WRITEFILE, writes - pieces + 1},
                            {QV_FAULT_WRITEFILE, writes},
                            {QV_FAULT_FLUSHFILEBUFFERS, CallsOfASave(QV_FAULT_FLUSHFILEBUFFERS)},
                            {QV_FAULT_MOVEFILEEX, CallsOfASave(QV_FAULT_MOVEFILEEX)}};
    // There is no separate save here: this is the file that the counting saves above wrote.
    const std::string before = FileText(path_);
    for (const Point& p : points) {
        SCOPED_TRACE(testing::Message() << "call " << p.call << " nth " << p.nth);
        // The two variables tell the child where to die. The first also keeps the fixture's SetUp
        // in the child from deleting the file under test.
        setenv("QV_OPTIONS_KILL_CALL", std::to_string(p.call).c_str(), 1);
        setenv("QV_OPTIONS_KILL_AT", std::to_string(p.nth).c_str(), 1);
        int status = 0;
        const std::string out = qvtest::RunProgram(
            {SelfPath(), "--gtest_also_run_disabled_tests", "--gtest_filter=OptionsFile.DISABLED_Child"}, &status);
        // Cleared before the checks, since a variable left set would make SetUp skip its clean-up
        // for later tests in this process.
        unsetenv("QV_OPTIONS_KILL_CALL");
        unsetenv("QV_OPTIONS_KILL_AT");
        EXPECT_EQ(status, -1) << "killed within the save: " << out;
        EXPECT_NE(out.find("child: saving"), std::string::npos) << out;
        // The first line shows that the child got as far as the save, and the lack of the second
        // that it did not come through it.
        EXPECT_EQ(out.find("child: saved"), std::string::npos) << out;
        EXPECT_TRUE(FileText(path_) == before) << "the previous file byte for byte";
    }
    // What a killed save leaves beside the file is not checked inside the loop: a process that is
    // killed cannot tidy up, so that falls to this save.
    ASSERT_TRUE(SaveOptionsFile());
    EXPECT_EQ(CopiesBeside(path_), 0);
}

TEST_F(OptionsFile, DISABLED_Child)
{
    const char* call = std::getenv("QV_OPTIONS_KILL_CALL");
    const char* at = std::getenv("QV_OPTIONS_KILL_AT");
    // Without the variables there is nothing to do, so running the disabled tests by hand passes
    // here and leaves the files alone.
    if (!call || !at) return;
    FullScreenMode = 1;
    printf("child: saving\n");
    // Output still in the buffer is lost when the process is killed, and the parent looks for this
    // line.
    fflush(stdout);
    // Armed as late as possible, so that the count begins with the calls of this save, as it did
    // when the parent counted them.
    QvKillAtFileCall(static_cast<UINT>(std::atoi(call)), static_cast<UINT>(std::atoi(at)));
    const bool saved = SaveOptionsFile();
    printf("child: %s\n", saved ? "saved" : "failed");
    fflush(stdout);
}

// A damaged file: the whole records before the damage, the bytes kept
// aside, one box when told, none at the next start.
TEST_F(OptionsFile, ADamagedFileIsKeptAsideAndToldOnce)
{
    // The second record promises 4 bytes and has one, 1E. Taken as a value it would be 30 minutes,
    // so the 10 checked below shows that a cut record is dropped whole.
    const Bytes damaged = Hex(kHead + "04 00 2E 04 01 00 00 00  04 00 96 02 1E");
    WriteFile(path_, damaged);
    FullScreenMode = 0;
    AutoRecoveryMinutes = 10;
    bool older = true;
    EXPECT_FALSE(LoadOptionsFile(older));
    EXPECT_EQ(FullScreenMode, 1) << "the record before the cut";
    EXPECT_EQ(AutoRecoveryMinutes, 10) << "the cut record's default";
    EXPECT_FALSE(std::filesystem::exists(path_));
    const std::filesystem::path aside = path_.parent_path() / "Quorvel Options (damaged).dat";
    // The copy holds the whole damaged file, with the record that was read and the cut one too.
    EXPECT_EQ(FileText(aside), std::string(damaged.begin(), damaged.end()));
    EXPECT_TRUE(IsDamagedOptionsFilePending());

    qvtest::SeenBoxes().clear();
    // One answer for the one box expected. The second report below gets none, as it should show no
    // box.
    qvtest::AnswerBox(IDOK);
    ReportDamagedOptionsFile();
    ASSERT_EQ(qvtest::SeenBoxes().size(), 1u);
    EXPECT_NE(qvtest::SeenBoxes()[0].find(u"Quorvel Options (damaged).dat"), std::u16string::npos);
    ReportDamagedOptionsFile();
    EXPECT_EQ(QvTakeFailedDialogs(nullptr, 0), 0u) << "told once";

    // The damaged file has been moved away, so this load finds no file and behaves as on a first
    // run, with nothing to report.
    EXPECT_FALSE(LoadOptionsFile(older));
    EXPECT_TRUE(older) << "the next start is a first run";
    EXPECT_FALSE(IsDamagedOptionsFilePending());
}

// The same at a real start: the box comes once the main window is up.
class DamagedAtStart : public qvtest::StartedProgram {
protected:
    // The damaged file has to be in place before the program starts, since the start is what loads
    // it. Five zero bytes fail at the signature, so no record is read.
    void SetUp() override
    {
        // The fixture's start, with the box answered after the answers are
        // cleared.
        WriteFile(OptionsPath(), Hex("00 00 00 00 00"));
        qvtest::SeenBoxes().clear();
        QvClearDialogAnswers();
        qvtest::AnswerBox(IDOK);
        qvtest::PrepareProgram(u"quorvel");
        ConnectProgram();
        RunModuleInitialisers(nullptr);
        ASSERT_TRUE(StartApplication(GetModuleHandleW(nullptr)));
        ASSERT_NE(MainWindow, nullptr);
        // Runs the work still waiting after the start, so that the box has been shown and answered
        // by the time the test looks.
        QvHostRunPending();
    }
};

TEST_F(DamagedAtStart, TheBoxComesWithTheMainWindow)
{
    // Exactly one box, counted from the clearing in SetUp, so any other box at the start would
    // fail the test too.
    ASSERT_EQ(qvtest::SeenBoxes().size(), 1u);
    EXPECT_NE(qvtest::SeenBoxes()[0].find(u"damaged"), std::u16string::npos);
    // The file is gone from its place after the start as well, so the next start would not meet
    // the same damage again.
    EXPECT_FALSE(std::filesystem::exists(OptionsPath()));
}

} // namespace
