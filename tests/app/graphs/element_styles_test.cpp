// Element codes to colours and pens, and the built-in schemes, the palette
// and the upgrade of older style tables.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/graphs/colour_schemes.h"
#include "app/graphs/draw_context.h"
#include "app/graphs/element_styles.h"
#include "platform/metafile.h"

namespace {

// These tests check how element codes become colours and pens and how whole style tables are
// filled, repaired and searched. The fixture loads scheme 1 into a table and builds a context over
// it; its tests then overwrite single entries through the context and read back a colour or the
// pen fields. The scheme tests work on bare tables and on shared state: the palettes, the contrast
// mode and the default tables. That state outlives a test, so code that changes it has to put it
// back.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// A context without a device: colours and pens only.
class ElementStyles : public testing::Test {
protected:
    void SetUp() override
    {
        // The reset comes first because the palette is shared by the whole process, and the
        // expected colours are those of the default palette.
        ResetGraphFormattingDefaults();
        GetGraphColorScheme(1, table_);
        CreateDrawContext(nullptr, context_, nullptr, table_, 1040, 0);
        ASSERT_NE(context_, nullptr);
    }
    void TearDown() override { FreeDrawContext(context_); }
    uint8_t table_[kElementStyleTableSize] = {};
    DrawContext* context_ = nullptr;
};

TEST_F(ElementStyles, ColoursOfCodes)
{
    context_->styleTable[100] = 17; // blue
    context_->styleTable[26] = 0;
    context_->styleTable[27] = 5;
    // An entry may hold any byte, so an index past the palette has to give white instead of
    // reading beyond it.
    context_->styleTable[101] = 200; // no such palette index
    // Entries 26 and 27 are not plain palette indexes. Entry 27 holds 5 and gives RGB(51, 51,
    // 153), while palette colour 5 is RGB(102, 51, 51); entry 26 holds 0 and gives white, while
    // index 0 is black. Codes past the table give black, negative codes beyond -42 give white, and
    // INT32_MIN is listed because it cannot be negated.
    const struct {
        int32_t code;
        COLORREF colour;
    } cases[] = {
        {19, kWhite}, {18, kBlack}, {3001, kBlack}, {INT32_MAX, kBlack}, {-3, RGB(0, 0, 128)},
        {0, kBlack},  {-42, kWhite}, {-43, kWhite}, {INT32_MIN, kWhite}, {100, RGB(0, 0, 255)},
        {26, kWhite}, {27, RGB(51, 51, 153)}, {101, kWhite},
    };
    for (const auto& c : cases) EXPECT_EQ(GetElementColour(context_, c.code), c.colour) << c.code;
    // Code -1 stands for no colour. The result has all bits set, which no RGB value has, so
    // callers can tell it from a real colour.
    EXPECT_EQ(GetElementColourOrNone(context_, -1), static_cast<COLORREF>(-1));
    EXPECT_EQ(GetElementColourOrNone(context_, -3), RGB(0, 0, 128));
}

TEST_F(ElementStyles, BlackAndWhiteOutput)
{
    // Without colour the entry is only compared with the background's entry: equal gives white,
    // different gives black. Entry 1 of scheme 1 is 3, which is why its bit 1 is set.
    context_->colourFlag = 0;
    // Scheme 1: bit 1 of entry 1 set, so the background is entry 7 (42).
    ASSERT_EQ(context_->styleTable[7], 42);
    context_->styleTable[100] = 17;   // differs from the background: black
    context_->styleTable[101] = 42;   // the background itself: white
    context_->styleTable[3] = 3;      // code -3 reads entry 3
    context_->styleTable[21] = 17;    // 21 and 43 are white whatever they hold
    context_->styleTable[43] = 17;
    const struct {
        int32_t code;
        COLORREF colour;
    } cases[] = {
        {100, kBlack}, {101, kWhite}, {-3, kBlack}, {21, kWhite}, {43, kWhite}, {19, kWhite}, {18, kBlack}, {-42, kWhite},
    };
    for (const auto& c : cases) EXPECT_EQ(GetElementColour(context_, c.code), c.colour) << c.code;
    context_->styleTable[3] = 42; // entry 3 like the background: white
    EXPECT_EQ(GetElementColour(context_, -3), kWhite);
}

// The result is first + (offset + offset / 100) % 100, applied from offset 99 on. Code 800 has
// offset 100, so 101 % 100 gives 701; 899 has 199, so 200 % 100 gives 700. Code 799 counts as
// folded though its value stays the same. For -5 the remainder is -12, and adding 100 gives 788.
TEST(WrapSeriesCode, FoldsSeriesOfHundredAndAbove)
{
    const struct {
        int32_t code;
        bool folded;
        int32_t result;
    } cases[] = {{798, false, 798}, {799, true, 799}, {800, true, 701}, {899, true, 700}, {900, true, 702},
                 {-5, true, 700 + ((-705 + -705 / 100) % 100 + 100) % 100}};
    for (const auto& c : cases) {
        int32_t code = c.code;
        EXPECT_EQ(WrapSeriesCode(code, 700, 799), c.folded) << c.code;
        EXPECT_EQ(code, c.result) << c.code;
        EXPECT_GE(code, 700);
        EXPECT_LE(code, 799);
    }
}

TEST_F(ElementStyles, Pens)
{
    // Style 7 comes back as 2, as in a cycle of five styles, while -1 is kept as it is.
    SetPen(context_, 7, 2.5);
    EXPECT_EQ(context_->penStyle, 2);
    EXPECT_EQ(context_->lineWidth, 2.5);
    SetPen(context_, -1, 1.0);
    EXPECT_EQ(context_->penStyle, -1);

    SetElementPen(context_, 0, 4);
    EXPECT_EQ(context_->penStyle, 0);
    EXPECT_EQ(context_->lineWidth, 2.0);
    // The width is half the entry: 7 gives 3.5. Code 4 above is an exception, 2.0 wide although
    // entry 4 holds the table's version, 28.
    context_->styleTable[24] = 7;
    SetElementPen(context_, 0, 24);
    EXPECT_EQ(context_->lineWidth, 3.5);

    context_->styleTable[905] = 3;
    context_->styleTable[305] = 6;
    // Code 1305 lands on entry 305, whose 6 gives the width 3.0. This is not the rule of
    // WrapSeriesCode, which would turn 1305 into 315.
    SetSeriesPen(context_, 3, 1005, 1305);
    EXPECT_EQ(context_->penStyle, 3);
    EXPECT_EQ(context_->lineWidth, 3.0);
    EXPECT_EQ(context_->hitSeries, 305);
    // Once something is hit the series is kept.
    context_->hitElement = 12;
    // Series code 300 would replace 305 here if the hit did not stop the recording.
    SetSeriesPen(context_, 3, 900, 300);
    EXPECT_EQ(context_->hitSeries, 305);
    // Codes outside the table read as entry 0, never past the table.
    SetSeriesPen(context_, 2, 1000000, 1000000);
    SetElementPen(context_, -5, -5);
    SetCycledStylePen(context_, INT32_MIN, 1.0);
}

TEST_F(ElementStyles, MetafilePensAreOneUnitWhenBroken)
{
    // Without a file name the metafile is recorded in memory. The device and the output kind must
    // both be set before SetPen, since the pen is made for them.
    HDC recorder = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    context_->dc = recorder;
    context_->outputKind = kOutputWmf;
    SetPen(context_, 1, 3.0);
    EXPECT_EQ(context_->lineWidth, 1.0);
    ASSERT_NE(context_->metafilePen, nullptr);
    LOGPEN pen{};
    GetObjectW(context_->metafilePen, sizeof pen, &pen);
    EXPECT_EQ(pen.lopnWidth.x, 1);
    SetPen(context_, 0, 3.0); // 1040 x 0: trunc(0.9 x 3 + 0.9) = 3
    GetObjectW(context_->metafilePen, sizeof pen, &pen);
    EXPECT_EQ(pen.lopnWidth.x, 3);
    SelectMetafileBrush(context_, 0, RGB(1, 2, 3));
    EXPECT_NE(context_->brush, nullptr);
    // The context is freed while its recorder is still open. TearDown passes the same member
    // again, so this call has to leave it in a state the second one accepts.
    FreeDrawContext(context_);
    DeleteEnhMetaFile(CloseEnhMetaFile(recorder));
}

// The period of a run of entries: the smallest p with entry i = entry i + p.
int PeriodOf(const uint8_t* table, int first, int last)
{
    // Periods are tried from the shortest, so a constant run gives 1. The last cycle may be
    // incomplete: 100 entries of period 8 hold twelve cycles and four entries more.
    for (int p = 1; p <= last - first; ++p) {
        bool repeats = true;
        for (int i = first; i + p <= last && repeats; ++i) repeats = table[i] == table[i + p];
        if (repeats) return p;
    }
    return last - first + 1;
}

TEST(ColourSchemes, BuiltInTablesHaveTheirShape)
{
    uint8_t t[4][kElementStyleTableSize];
    for (int s = 0; s < 4; ++s) GetGraphColorScheme(s + 1, t[s]);
    // Periods of the series cycles: scheme, first, last, period.
    const struct {
        // Some runs stop short of their hundred because the end entries break the cycle. In scheme
        // 1, entry 701 is 13 but entry 734, one period of 33 later, is 11, so that run starts at
        // 702.
        int scheme, first, last, period;
    } cycles[] = {
        {1, 300, 398, 33}, {1, 400, 499, 8}, {1, 500, 599, 32}, {1, 600, 699, 32}, {1, 702, 798, 33},
        {1, 800, 899, 8},  {1, 900, 998, 33}, {1, 1300, 1399, 32}, {1, 1600, 1699, 8}, {1, 2400, 2499, 32},
        {2, 400, 499, 32},  {2, 500, 599, 32}, {2, 700, 799, 8},  {2, 1100, 1199, 32}, {2, 2500, 2599, 32},
        {3, 900, 999, 32}, {3, 1000, 1099, 8}, {4, 1000, 1099, 8}, {4, 1800, 1899, 32}, {4, 300, 399, 1},
    };
    for (const auto& c : cycles)
        EXPECT_EQ(PeriodOf(t[c.scheme - 1], c.first, c.last), c.period) << c.scheme << ": " << c.first;
    // Spot entries: scheme, entry, value.
    const struct {
        int scheme, entry, value;
    } spots[] = {
        {1, 399, 2},  {1, 701, 13}, {1, 734, 11}, {1, 799, 11}, {1, 999, 3},  {1, 1101, 13}, {1, 1100, 15},
        {1, 4, 28},   {2, 4, 26},   {3, 4, 26},   {4, 4, 26},   {1, 7, 42},   {2, 7, 3},     {3, 7, 42},
        {4, 7, 0},    {1, 1, 3},    {2, 1, 2},    {2, 26, 43},  {4, 27, 1},   {1, 282, 26},  {2, 283, 208},
        {3, 251, 12}, {4, 251, 5},  {1, 18, 184}, {3, 299, 205}, {4, 1200, 21}, {2, 2300, 3}, {4, 2300, 0},
        {1, 2400, 3}, {1, 2403, 2}, {3, 1000, 1}, {4, 1007, 20}, {2, 1101, 34}, {2, 1102, 36},
    };
    for (const auto& s : spots) EXPECT_EQ(t[s.scheme - 1][s.entry], s.value) << s.scheme << ": " << s.entry;
    // Entries no scheme uses stay zero.
    for (int s = 0; s < 4; ++s) {
        for (int e : {0, 2, 3, 5, 6, 14, 23, 298}) EXPECT_EQ(t[s][e], 0) << s << ": " << e;
        for (int e = 2000; e < 2100; ++e) EXPECT_EQ(t[s][e], 0) << s << ": " << e;
        for (int e = 2200; e < 2300; ++e) EXPECT_EQ(t[s][e], 0) << s << ": " << e;
        for (int e = 2600; e < 3001; ++e) EXPECT_EQ(t[s][e], 0) << s << ": " << e;
    }
    // Another scheme number gives scheme 1.
    uint8_t other[kElementStyleTableSize];
    GetGraphColorScheme(0, other);
    EXPECT_EQ(std::memcmp(other, t[0], kElementStyleTableSize), 0);
    GetGraphColorScheme(-7, other);
    EXPECT_EQ(std::memcmp(other, t[0], kElementStyleTableSize), 0);
}

TEST(ColourSchemes, UpgradeByVersion)
{
    // The fallback is the default scheme of the current contrast mode, and that is scheme 1 only
    // in normal mode.
    ContrastMode = 0;
    uint8_t scheme1[kElementStyleTableSize];
    GetGraphColorScheme(1, scheme1);
    // Versions it does not know take the default scheme.
    for (uint8_t version : {0, 5, 29, 255}) {
        uint8_t table[kElementStyleTableSize] = {};
        table[4] = version;
        // A marker: it must be gone after the fallback has replaced the whole table.
        table[100] = 99;
        UpgradeGraphStyleRecord(table);
        EXPECT_EQ(std::memcmp(table, scheme1, kElementStyleTableSize), 0) << int(version);
    }
    // Version 6: series 0..32 repeated, then the entries of version 28.
    uint8_t table[kElementStyleTableSize] = {};
    table[4] = 6;
    // Each run starts from another base (1, 50, 100), so a copy taken from the wrong hundred shows
    // up as a wrong value.
    for (int i = 0; i <= 32; ++i) {
        table[300 + i] = static_cast<uint8_t>(i + 1);
        table[700 + i] = static_cast<uint8_t>(i + 50);
        table[900 + i] = static_cast<uint8_t>(i + 100);
    }
    table[400] = 7;
    table[500] = 8;
    table[600] = 9;
    UpgradeGraphStyleRecord(table);
    EXPECT_EQ(table[4], 28);
    for (int i = 0; i <= 32; ++i) {
        EXPECT_EQ(table[333 + i], i + 1);
        EXPECT_EQ(table[366 + i], i + 1);
        EXPECT_EQ(table[766 + i], i + 50);
        EXPECT_EQ(table[966 + i], i + 100);
    }
    // The new entries take the first entry of each series run, and not in ascending order: 283
    // comes from 600 and 284 from 500.
    EXPECT_EQ(table[282], 7);
    EXPECT_EQ(table[283], 9);
    EXPECT_EQ(table[284], 8);
    EXPECT_EQ(table[287], 50);
    EXPECT_EQ(table[288], 100);
    EXPECT_EQ(table[289], 1);
    // Version 28 is left as it is.
    uint8_t current[kElementStyleTableSize] = {};
    current[4] = 28;
    current[333] = 77;
    UpgradeGraphStyleRecord(current);
    EXPECT_EQ(current[333], 77);
    EXPECT_EQ(current[282], 0);
}

TEST(ColourSchemes, PaletteAndDefaults)
{
    ResetGraphFormattingDefaults();
    EXPECT_EQ(GetDefaultPaletteColour(22), RGB(255, 103, 0));
    EXPECT_EQ(GetDefaultPaletteColour(42), kWhite);
    EXPECT_EQ(GetDefaultPaletteColour(-1), kWhite);
    EXPECT_EQ(GetPaletteColour(41), RGB(192, 192, 192));
    EXPECT_EQ(GetPaletteColour(43), kWhite);
    EXPECT_EQ(GetPaletteColour(-1), kWhite);
    // The colour differs from entry 22 by only 5, 3 and 5 in its three parts, so the search must
    // find the closest entry, not an equal one.
    EXPECT_EQ(NearestPaletteIndex(RGB(250, 100, 5)), 22);
    EXPECT_EQ(NearestPaletteIndex(RGB(0, 0, 0)), 0);
    EXPECT_EQ(NearestPaletteIndex(RGB(255, 255, 255)), 42);
    for (COLORREF c : CustomColours) EXPECT_EQ(c, kWhite);
    // The normal default is scheme 1; the high-contrast one a monochrome
    // scheme (4 while high contrast is off).
    uint8_t scheme[kElementStyleTableSize];
    GetGraphColorScheme(1, scheme);
    EXPECT_EQ(std::memcmp(DefaultStyleTables[0], scheme, kElementStyleTableSize), 0);
    GetGraphColorScheme(4, scheme);
    EXPECT_EQ(std::memcmp(DefaultStyleTables[1], scheme, kElementStyleTableSize), 0);
    // The high-contrast palette is the one read in mode 1.
    GraphPalettes[1][5] = RGB(9, 9, 9);
    ContrastMode = 1;
    EXPECT_EQ(GetPaletteColour(5), RGB(9, 9, 9));
    // The mode goes back to 0 before the next check, which shows that writing palette 1 left
    // palette 0 alone.
    ContrastMode = 0;
    EXPECT_EQ(GetPaletteColour(5), RGB(102, 51, 51));
    ResetGraphFormattingDefaults();
}

TEST(ColourSchemes, FirstSeriesLineWidth)
{
    uint8_t table[kElementStyleTableSize] = {};
    table[300] = 5;
    table[400] = 9;
    ApplyFirstSeriesLineWidth(table);
    // Entry 300 is spread over its whole hundred, and the 9 in entry 400 shows that the copy stops
    // at 399.
    for (int e = 300; e < 400; ++e) EXPECT_EQ(table[e], 5);
    EXPECT_EQ(table[400], 9);
}

} // namespace
