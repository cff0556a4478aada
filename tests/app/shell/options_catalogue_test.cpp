// The options file's record catalogue as a table: the tags of the file
// format, each with its data length, in the order the saver writes them;
// the older tags apart; every variable carried by one record only; and the
// store that keeps the records and colour schemes no module reads yet.
#include "app/graphs/colour_schemes.h"
#include "app/base/fonts.h"
#include "app/base/page_setup.h"
#include "app/shell/options_catalogue.h"
#include "platform/user.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <span>
#include <utility>
#include <vector>

namespace {

// Checks the catalogue of option records against two hand-typed lists, the tags the saver writes
// with their lengths and the tags only older files hold, looking from list to rows and from rows
// back to list. Two helpers, one telling plain value forms from the rest and one giving the bytes
// of memory a row covers, serve the test that lengths fit their variables and that no two
// catalogue rows overlap. The last two tests work on stores that outlast a single test, the held
// records and the colour schemes, so they empty them at the start and again at the end.
struct TagLength
{
    uint16_t tag;
    uint16_t length; // 0: a text, its length the number of characters
};

// Every record the saver writes, in file order, with the length the file
// format gives it (typed from the format's table of records).
constexpr TagLength kFileRecords[] = {
    {100, 4},    {330, 0},   {331, 0},    {332, 0},   {333, 0},     {334, 0},   {335, 0},
    {336, 0},    {337, 0},   {350, 0},   {360, 0},    {450, 92},  {452, 92},    {453, 92},  {454, 92},
    {455, 92},   {456, 92},  {504, 2},    {610, 2},   {620, 2},     {630, 64},  {644, 3001},
    {645, 3001}, {650, 1},   {660, 1},    {662, 4},   {700, 172},   {702, 172}, {800, 1},
    {810, 2},    {811, 2},   {812, 2},    {813, 2},   {814, 2},     {815, 1},   {900, 1},
    {902, 1},    {910, 1},   {911, 44},   {912, 4},   {913, 4},     {914, 4},   {1002, 4},
    {1003, 4},   {1010, 2},  {1011, 2},   {1022, 2},  {1023, 2},    {1024, 1},  {1030, 2},
    {1032, 2},   {1050, 1},  {1052, 1},   {1054, 1},  {1056, 1},    {1057, 4},  {1070, 4},
    {1080, 1},   {1085, 1},  {1200, 1},   {1205, 4},  {1211, 4},    {1220, 1},  {1230, 1},
    {1235, 1},   {1240, 1},  {1245, 1},   {1250, 1},  {1270, 1},    {1280, 1},  {1300, 1},
    {1302, 1},   {1310, 1},  {1315, 2},   {1320, 1},  {1350, 44},   {1400, 1},  {1402, 1},
    {1411, 4},   {1412, 4},  {1420, 1},   {1500, 1},  {1510, 1},    {1512, 1},  {1514, 1},
    {1520, 1},   {1522, 1},  {1534, 1},   {1536, 1},  {1820, 4},    {1822, 4},  {1824, 4},
    {1826, 4},   {1828, 4},  {1850, 4},   {1852, 4},  {1854, 4},    {1856, 4},  {1858, 4},
    {1900, 2},   {1901, 4},  {1902, 4},   {1910, 4},  {1920, 1},    {1940, 1},  {2000, 1},
    {2010, 1},   {2020, 2},  {2021, 2},   {2022, 2},  {2030, 2},    {2031, 2},  {2032, 2},
    {2033, 2},   {2034, 2},  {2036, 2},   {2037, 2},  {2060, 4},    {2202, 4},  {2211, 1},
    {2221, 4},   {2226, 2},  {2300, 25},  {2301, 25}, {2302, 25},   {2303, 25}, {2400, 1},
    {2410, 1},   {2420, 2},  {2450, 1},   {2500, 1},  {2510, 2},    {2520, 2},  {2521, 8},
    {2522, 8},   {2523, 1},  {2524, 1},   {2550, 4},  {2555, 4},    {2560, 1},  {2564, 1},
    {2566, 1},   {2580, 1},  {2600, 1},   {2601, 2},  {2620, 1},    {2700, 2},  {2701, 2},
    {2702, 2},   {2703, 1},  {2704, 1},   {2705, 1},  {2706, 1},    {2750, 4},  {2751, 4},
    {2752, 4},   {2753, 4},  {2754, 1},   {2780, 1},  {2782, 4},    {2800, 1},  {2801, 1},
    {2802, 1},   {2803, 4},  {2804, 1},   {2805, 1},  {2810, 2},    {2812, 1},  {2813, 1},
    {2814, 1},   {2900, 1},  {2904, 1},   {2910, 1},  {2920, 1},    {2930, 1},  {2932, 8},  {2934, 12}, {2940, 1},
    {2945, 1},   {2950, 1},  {2980, 1},   {2982, 1},  {2984, 1},    {2990, 1},  {2992, 1},
    {3000, 2},   {3010, 1},  {3016, 1},   {3018, 1},  {3024, 1},    {3030, 1},  {3032, 4},
    {3034, 1},   {3036, 4},  {3040, 1},   {3050, 1},  {3060, 1},    {3066, 1},  {3068, 1},
    {3080, 1},   {3101, 4},  {3111, 4},   {3120, 1},  {3121, 1},    {3122, 1},  {3123, 1},
    {3124, 1},   {3125, 2},  {3126, 1},   {3200, 2},  {3201, 2},    {3202, 2},  {3204, 1},
    {3206, 1},   {3208, 1},  {3210, 4},   {3212, 4},  {3214, 4},    {3215, 4},  {3216, 1},
    {3217, 4},   {3218, 4},  {3219, 4},   {3223, 4},  {3224, 4},    {3225, 4},  {3230, 4},
    {3231, 4},   {3236, 4},  {3237, 4},   {3238, 1},  {3300, 1},    {3302, 1},  {3310, 1},
    {3312, 1},   {3314, 1},  {3316, 1},   {3321, 1},  {3330, 1},    {3340, 1},  {3350, 4},
    {3352, 4},   {3354, 4},  {3360, 4},   {3361, 4},  {3362, 1},    {3366, 1},  {3368, 1},
    {3380, 4},   {3382, 1},  {3384, 1},   {3400, 1},  {3410, 1},    {3411, 1},  {3412, 1},
    {3414, 1},   {3415, 1},  {3416, 1},   {3417, 4},  {3418, 4},    {3421, 2},  {3422, 2},
    {3430, 2},   {3500, 1},  {3510, 1},   {3520, 4},  {3530, 4},    {3531, 1},  {3532, 4},
    {3533, 1},   {3550, 4},  {3552, 4},   {3554, 4},  {3580, 1},    {3601, 8},  {3602, 8},
    {3620, 1},   {3621, 1},  {3622, 0},   {3623, 8},  {3624, 4},    {3650, 1},  {3680, 1},
    {3700, 4},   {3750, 1},  {3752, 1},   {3800, 4},  {3810, 4},    {3820, 4},  {3830, 1},
    {3840, 1},   {3850, 4},  {3855, 1},   {3860, 4},  {3865, 4},    {3867, 1},  {3868, 4},
    {3878, 1},   {3880, 4},  {3901, 808}, {4000, 1},  {4010, 4},    {4020, 1},  {4100, 1},
    {4301, 0},   {4302, 0},  {4303, 0},   {4304, 0},  {4305, 0},    {4306, 0},  {4307, 0},
    {4308, 0},   {4309, 0},  {4310, 0},   {5000, 8},  {5002, 4},    {5004, 4},  {5006, 4},
    {5020, 8},   {5022, 4},  {5024, 4},   {5026, 4},  {5040, 8},    {5042, 4},  {5044, 4},
    {5046, 4},   {5060, 1},  {5100, 4},   {5102, 4},  {5110, 1},    {5200, 1},  {5300, 8},
    {5301, 4},   {5302, 8},  {5304, 8},   {5306, 8},  {5308, 4},    {5400, 8},  {5401, 8},
    {5402, 8},   {5403, 8},  {5404, 1},   {5450, 4},  {5500, 8},    {6000, 8},  {6010, 40},
    {6011, 40},  {6012, 40}, {6013, 40},  {6014, 40}, {6015, 40},   {6016, 40}, {6017, 40},
    {6018, 40},  {6050, 48}, {6051, 48},  {6052, 48}, {6053, 48},   {6054, 48}, {6055, 48},
    {6056, 48},  {6057, 48}, {6058, 48},  {6059, 48}, {6060, 48},   {6061, 48}, {6062, 48},
    {6063, 48},  {7000, 2},  {7020, 2},   {7024, 0},  {7027, 3001}, {7299, 2},
};

// The tags only older files hold.
constexpr uint16_t kOlderTags[] = {
    200,  201,  202,  203,  300,  301,  302,  420,  422,  423,  424,  425,  426,  642,  643,
    802,  804,  806,  808,  1210, 1800, 1801, 1802, 1810, 1811, 1812, 2050, 2220, 3857, 4200,
    4201, 4202, 4203, 4204, 4205, 4206, 4207, 4208, 4209, 4210, 7025, 7026, 8000, 8010,
};

// True for the forms whose record is a plain run of equal values, so that width times Count gives
// both the record's length and the memory it fills. A form not listed here counts as something
// else: Target then gives no memory for it unless it has a case of its own, and the length and
// overlap checks pass it by.
bool IsValueForm(OptionForm form)
{
    switch (form) {
    case OptionForm::Byte:
    case OptionForm::Bool:
    case OptionForm::Int16:
    case OptionForm::Char16:
    case OptionForm::Int32:
    case OptionForm::Colour:
    case OptionForm::Real: return true;
    default: return false;
    }
}

// The bytes of memory a row writes into when it is read: empty for the
// records the options file handles itself or holds.
std::pair<const uint8_t*, size_t> Target(const OptionRecord& row)
{
    const auto* field = static_cast<const uint8_t*>(row.Field);
    switch (row.Form) {
    case OptionForm::Text:
    case OptionForm::FixedFolderText:
    case OptionForm::OldText:
    // Count is in 16-bit characters and includes the terminator, so a Count of 100 covers 200
    // bytes here while the row's Length is 198.
    case OptionForm::OldFixedFolderText: return {field, 2u * row.Count};
    case OptionForm::ShortInt32:
    case OptionForm::ScaledInt32:
    // The size is that of the variable in memory, whatever Length the record has in the file.
    case OptionForm::OldInt16: return {field, 4};
    case OptionForm::StoredFont:
    case OptionForm::OldStoredFont: return {field, sizeof(StoredFont)};
    case OptionForm::LogFont:
    case OptionForm::OldLogFont: return {field, sizeof(LOGFONTW)};
    case OptionForm::Placement: return {field, sizeof(WINDOWPLACEMENT)};
    case OptionForm::PageSetup: return {field, sizeof(PageSetup)};
    case OptionForm::OldChar8: return {field, 2};
    case OptionForm::OldStandardColour: return {field, 4};
    default:
        // Value rows can be arrays, so the whole array counts: a width of 8 with a Count of 5
        // covers 40 bytes.
        if (IsValueForm(row.Form)) return {field, OptionValueWidth(row.Form) * row.Count};
        // Callers test the pointer, not the size, to see that a row has no memory to compare.
        return {nullptr, 0};
    }
}

// Walks the format's list through FindOptionRecord and gathers the rows it meets, then proves
// order and completeness from that one list. A new record needs its line in kFileRecords at the
// same place in the order as its row in the catalogue, or this test fails.
TEST(OptionsCatalogue, ListsTheFileFormatsRecordsInItsOrderWithTheirLengths)
{
    // Each record of the format is found in the catalogue, and the
    // catalogue's rows come in the format's order.
    const std::span<const OptionRecord> catalogue = OptionRecordCatalogue();
    std::vector<const OptionRecord*> seen;
    for (const TagLength& record : kFileRecords) {
        const OptionRecord* row = FindOptionRecord(record.tag);
        ASSERT_NE(row, nullptr) << "tag " << record.tag;
        // The lookup also finds older rows, which lie in a table of their own, so the address
        // shows which of the two tables answered.
        EXPECT_TRUE(row >= catalogue.data() && row < catalogue.data() + catalogue.size())
            << "tag " << record.tag << " is written by the saver";
        // One row can answer for a run of tags. Neighbouring tags of the same run add it once,
        // while a row met again after another row is added a second time and breaks the order
        // check below.
        if (seen.empty() || seen.back() != row) seen.push_back(row);
        // This comes after the row was added to the seen list, so a run still counts for order and
        // completeness, and only its length goes unchecked here.
        if (row->Tag != row->LastTag) continue; // a run the options file walks itself
        // A text has no fixed length in the format, so only its form is checked here; its Length
        // is compared with Count in the test of rows and variables.
        if (record.length == 0) {
            EXPECT_TRUE(row->Form == OptionForm::Text || row->Form == OptionForm::FixedFolderText)
                << "tag " << record.tag;
        } else {
            EXPECT_EQ(row->Length, record.length) << "tag " << record.tag;
        }
    }
    // Rows lie in one array, so rising addresses mean catalogue order. Since equal neighbours were
    // dropped above, a sorted list also holds no row twice.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << "rows in file order";
    // With distinct rows that all lie in the catalogue, equal sizes mean that each catalogue row
    // was reached by some tag of the format.
    EXPECT_EQ(seen.size(), catalogue.size()) << "no row for a tag the format does not list";
}

// Looks both ways: each older tag must be found, and each older row must have its tag in the list.
// A tag missing on either side fails.
TEST(OptionsCatalogue, KeepsTheOlderTagsApartFromWhatTheSaverWrites)
{
    const std::span<const OptionRecord> catalogue = OptionRecordCatalogue();
    for (uint16_t tag : kOlderTags) {
        const OptionRecord* row = FindOptionRecord(tag);
        ASSERT_NE(row, nullptr) << "tag " << tag;
        const bool inCatalogue =
            row >= catalogue.data() && row < catalogue.data() + catalogue.size();
        // The colour schemes' older name and block belong to the scheme run.
        EXPECT_EQ(inCatalogue, tag == 7025 || tag == 7026) << "tag " << tag;
    }
    // A set, because the rows of the older table are looked up by tag and their order is not
    // checked.
    std::set<uint16_t> older(std::begin(kOlderTags), std::end(kOlderTags));
    for (const OptionRecord& row : OlderOptionRecords())
        EXPECT_TRUE(older.count(row.Tag)) << "older row " << row.Tag;
    // Tags between and beside the listed ones are nobody's.
    for (uint16_t tag : {0, 101, 451, 4300, 4311, 6019, 6040, 6064, 6080, 9000, 9999})
        EXPECT_EQ(FindOptionRecord(tag), nullptr) << "tag " << tag;
}

TEST(OptionsCatalogue, EachRowFitsItsVariableAndNoTwoRowsShareOne)
{
    // Holds the memory of the catalogue rows already checked, so each new row is compared with
    // those before it and each pair is tested once.
    std::vector<std::pair<const uint8_t*, size_t>> targets;
    for (std::span<const OptionRecord> table : {OptionRecordCatalogue(), OlderOptionRecords()}) {
        for (const OptionRecord& row : table) {
            if (IsValueForm(row.Form)) {
                EXPECT_NE(row.Field, nullptr) << "tag " << row.Tag;
                EXPECT_EQ(row.Length, OptionValueWidth(row.Form) * row.Count) << "tag " << row.Tag;
            }
            // Such a row works through a pair of functions, so both must be present. Target gives
            // no address for it, which leaves it out of the overlap check.
            if (row.Form == OptionForm::Int32Accessor) {
                EXPECT_TRUE(row.GetValue && row.SetValue) << "tag " << row.Tag;
            }
            // Min and Max are one pair for the whole row, so a row with limits must hold a single
            // value.
            if (row.Range != OptionRange::Any) {
                EXPECT_LE(row.Min, row.Max) << "tag " << row.Tag;
                EXPECT_EQ(row.Count, 1) << "tag " << row.Tag;
            }
            if (row.Form == OptionForm::Text || row.Form == OptionForm::FixedFolderText) {
                // Length leaves out the terminator that Count includes: a field of 260 characters
                // allows 259 in the file, which is 518 bytes.
                EXPECT_EQ(row.Length, 2 * (row.Count - 1)) << "tag " << row.Tag;
            }
        }
    }
    // Within the catalogue no two rows write the same bytes: a second
    // record of one variable would let the later one win at every load.
    for (const OptionRecord& row : OptionRecordCatalogue()) {
        // Older rows are not part of this loop, so an older tag may share its variable with a
        // current one without failing the test.
        const auto target = Target(row);
        if (!target.first) continue;
        for (const auto& other : targets) {
            // Each range ends just before start plus size, so touching is allowed: 4 bytes at
            // offset 0 and 4 at offset 4 are apart because 0 + 4 <= 4, while a start at offset 2
            // would overlap.
            const bool apart = target.first + target.second <= other.first ||
                               other.first + other.second <= target.first;
            EXPECT_TRUE(apart) << "tag " << row.Tag << " overlaps another row's variable";
        }
        // Added only after the comparison, otherwise the row would overlap itself.
        targets.push_back(target);
    }
}

// Compares the limits stored in the catalogue rows and loads no values, so a changed limit has to
// be changed here too.
TEST(OptionsCatalogue, TheValuesTheFrameReliesOnHaveTheirRanges)
{
    struct Case
    {
        uint16_t tag;
        OptionRange range;
        int32_t min, max;
    };
    const Case cases[] = {
        {1070, OptionRange::ToMin, 0, 1},  {662, OptionRange::Clamp, 1, 60},
        {610, OptionRange::Clamp, 1, 80},  {620, OptionRange::Clamp, -1, 14},
        {1315, OptionRange::Clamp, 0, 20},
    };
    for (const Case& c : cases) {
        const OptionRecord* row = FindOptionRecord(c.tag);
        // An ASSERT rather than an EXPECT, because the lines below read through the pointer.
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->Range, c.range) << "tag " << c.tag;
        EXPECT_EQ(row->Min, c.min) << "tag " << c.tag;
        EXPECT_EQ(row->Max, c.max) << "tag " << c.tag;
    }
}

// Follows one tag through missing, held, replaced, refused and forgotten, with a second and third
// tag beside it for the empty record and the largest one.
TEST(OptionsCatalogue, HeldRecordsAreKeptAsReadUntilForgotten)
{
    ForgetHeldOptionRecords();
    std::span<const uint8_t> data;
    // A tag that is not held answers false and leaves the span empty.
    EXPECT_FALSE(FindHeldOptionRecord(644, data));
    EXPECT_TRUE(data.empty());

    const uint8_t first[] = {1, 2, 3};
    const uint8_t second[] = {9};
    ASSERT_TRUE(HoldOptionRecord(644, first, sizeof first));
    ASSERT_TRUE(HoldOptionRecord(900, nullptr, 0)); // an empty record is held too
    ASSERT_TRUE(FindHeldOptionRecord(644, data));
    EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.end()), std::vector<uint8_t>({1, 2, 3}));
    // Holding a tag again replaces its data and does not append: the next lookup gives the single
    // byte 9, not four bytes.
    ASSERT_TRUE(HoldOptionRecord(644, second, sizeof second));
    ASSERT_TRUE(FindHeldOptionRecord(644, data));
    EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.end()), std::vector<uint8_t>({9}));
    // True with an empty span: only the return value tells an empty record from one that is not
    // held.
    EXPECT_TRUE(FindHeldOptionRecord(900, data));
    EXPECT_TRUE(data.empty());

    // More than one record can carry is refused and the old data stays.
    std::vector<uint8_t> large(kHeldRecordCapacity + 1, 7);
    // One byte over the capacity. The refusal must come before the old record is touched, which
    // the next lookup shows by still finding one byte.
    EXPECT_FALSE(HoldOptionRecord(644, large.data(), static_cast<uint32_t>(large.size())));
    ASSERT_TRUE(FindHeldOptionRecord(644, data));
    EXPECT_EQ(data.size(), 1u);
    // Now exactly at the capacity, which is still accepted, so the limit itself is a valid size.
    large.pop_back();
    EXPECT_TRUE(HoldOptionRecord(645, large.data(), static_cast<uint32_t>(large.size())));

    ForgetHeldOptionRecords();
    EXPECT_FALSE(FindHeldOptionRecord(644, data));
    EXPECT_FALSE(FindHeldOptionRecord(645, data));
}

// The list the options file saves is the graph formatting module's: in
// order of names ignoring case, whatever order they were added in.
TEST(OptionsCatalogue, ColourSchemesComeBackInNameOrder)
{
    // The list may still hold schemes from elsewhere in the program, and the positions below count
    // from an empty list.
    FreeColourSchemeList();
    ColourSchemeEntry scheme{};
    EXPECT_FALSE(GetColourSchemeAt(0, scheme));
    const WCHAR* names[3] = {u"c", u"A", u"b"};
    for (int i = 0; i < 3; ++i) {
        // A fresh zeroed entry on each pass, so the one character set below is already followed by
        // its terminator.
        ColourSchemeEntry added{};
        added.Name[0] = names[i][0];
        // The first and last bytes of the table mark each scheme: "c" gets 1 and 10, "A" 2 and 11,
        // "b" 3 and 12. Checking both ends shows that a table stayed with its name when the list
        // was ordered.
        added.Table[0] = static_cast<uint8_t>(i + 1);
        added.Table[kStyleVersionEntry] = kCurrentStyleVersion;
        added.Table[kElementStyleTableSize - 1] = static_cast<uint8_t>(10 + i);
        ASSERT_TRUE(AddColourScheme(added));
    }
    const struct {
        WCHAR name;
        uint8_t first, last;
    } expected[3] = {{u'A', 2, 11}, {u'b', 3, 12}, {u'c', 1, 10}};
    for (uint32_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(GetColourSchemeAt(i, scheme));
        EXPECT_EQ(scheme.Name[0], expected[i].name);
        EXPECT_EQ(scheme.Table[0], expected[i].first);
        EXPECT_EQ(scheme.Table[kElementStyleTableSize - 1], expected[i].last);
    }
    // The position just past the last scheme answers false, so a caller can count up from 0 until
    // the call fails.
    EXPECT_FALSE(GetColourSchemeAt(3, scheme));
    FreeColourSchemeList();
    EXPECT_FALSE(GetColourSchemeAt(0, scheme));
}

} // namespace
