/*
 * Pins the results of column naming, cell blocks, number helpers, text helpers and version values
 * with literal inputs. The functions are mostly called on their own, without shared state. The
 * exceptions are the year and version tests, which call InitVersionModule before they read the
 * global build date and version texts. Edge inputs get the most attention: the last column 16383,
 * the last row 1048575, reversed bounds and NaN.
 */
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "app/base/program_version.h"
#include "app/base/small_utilities.h"

namespace {

std::u16string Letters(int32_t index)
{
    FixedString<16> out;
    ColumnIndexToLetters(index, out);
    return std::u16string(out.view());
}

TEST(ColumnNames, LettersBothWays)
{
    // Letters count in base 26 without a zero digit, so Z (25) is followed by AA (26) and ZZ (701)
    // by AAA. XFD is 24 * 676 + 6 * 26 + 4 = 16384, less one for the zero-based index.
    const struct {
        int32_t index;
        const char16_t* letters;
    } cases[] = {{0, u"A"}, {25, u"Z"}, {26, u"AA"}, {51, u"AZ"}, {52, u"BA"}, {701, u"ZZ"},
                 {702, u"AAA"}, {16383, u"XFD"}};
    for (const auto& c : cases) {
        EXPECT_EQ(Letters(c.index), c.letters);
        EXPECT_EQ(ColumnLettersToIndex(std::u16string_view(c.letters)), c.index);
    }
    // Every column reads back.
    for (int32_t i = 0; i <= kLastColumn; ++i) ASSERT_EQ(ColumnLettersToIndex(std::u16string_view(Letters(i))), i);

    EXPECT_EQ(ColumnLettersToIndex(u""), -1);
    EXPECT_EQ(ColumnLettersToIndex(u"a"), 0);
    EXPECT_EQ(ColumnLettersToIndex(u"xfd"), 16383);
    EXPECT_EQ(ColumnLettersToIndex(u"XFE"), -1);
    EXPECT_EQ(ColumnLettersToIndex(u"A1"), -1);
    // Sixteen letters stand for a number far beyond 32 bits, so the answer must be -1 and not a
    // wrapped index.
    EXPECT_EQ(ColumnLettersToIndex(u"ZZZZZZZZZZZZZZZZ"), -1);

    FixedAnsiString<8> ansi;
    ColumnIndexToLettersAnsi(702, ansi);
    EXPECT_EQ(std::string(ansi.view()), "AAA");

    // The column is zero-based, but the row is printed as given, and row 0 leaves the number out:
    // (1, 0) is B and (27, 5) is AB5.
    FixedString<16> cell;
    FormatCellName(1, 0, cell);
    EXPECT_EQ(std::u16string(cell.view()), u"B");
    FormatCellName(27, 5, cell);
    EXPECT_EQ(std::u16string(cell.view()), u"AB5");
    // The name fills all three places, so it is compared by length and not up to a terminator.
    FixedString<3> small;
    FormatCellName(27, 5, small);
    EXPECT_EQ(std::u16string(small.data(), 3), u"AB5");
}

TEST(CellBlocks, CornersInAnyOrder)
{
    EXPECT_TRUE(IsInBlock(3, 3, 5, 5, 1, 1));
    EXPECT_FALSE(IsInBlock(6, 3, 5, 5, 1, 1));
    EXPECT_TRUE(IsInBlockRecord(2, 4, {5, 1, 1, 5}));
    // Values are brought into range as well as ordered: 20000 and -5 become 16383 and 0, then
    // change places; 2000000 becomes 1048575 and changes places with 3.
    int32_t c1 = 20000, c2 = -5, r1 = 2000000, r2 = 3;
    NormalizeCellBlock(c1, c2, r1, r2);
    EXPECT_EQ(c1, 0);
    EXPECT_EQ(c2, 16383);
    EXPECT_EQ(r1, 3);
    EXPECT_EQ(r2, 1048575);
}

TEST(Numbers, ClampsOrdersAndInterpolation)
{
    const double nan = std::nan("");
    // NaN fails every ordered comparison, yet the clamp must still yield a number in range, here
    // the upper limit.
    double x = nan;
    ClampReal(x, 0, 10);
    EXPECT_EQ(x, 10);
    int32_t i = 12;
    // Unlike a clamp, this sends 12 to 0 and not to the nearer limit 10.
    ResetOutOfRangeInt(i, 0, 10);
    EXPECT_EQ(i, 0);
    i = -3;
    ClampInt(i, 0, 10);
    EXPECT_EQ(i, 0);
    EXPECT_TRUE(std::isnan(MaxReal(nan, 1)));
    EXPECT_EQ(MaxReal(1, 2), 2);
    // Read as a signed 32-bit number, 3000000000 would be negative and wrongly win.
    EXPECT_EQ(MinCardinal(3000000000u, 5u), 5u);
    EXPECT_FALSE(IsBetweenInclusive(nan, 0, 1));
    EXPECT_TRUE(IsBetweenInclusive(1, 1, 0));
    EXPECT_FALSE(IsStrictlyBetween(1, 1, 0));
    double a = 2, b = 1;
    OrderReals(a, b);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(InterpolateLinear(1, 1.5, 2, 10, 20), 15);
    // Equal end points would mean a division by zero; the first value is the answer instead.
    EXPECT_EQ(InterpolateLinear(3, 7, 3, 10, 20), 10);
}

TEST(Texts, CharacterSumsAndTheYearPlaceholder)
{
    EXPECT_EQ(SumUpperCharCodes(u"ab"), SumUpperCharCodes(u"AB"));
    EXPECT_EQ(SumUpperCharCodes(u"AB"), 65u + 66u);

    InitVersionModule();
    const std::u16string year = std::u16string(u"") + static_cast<char16_t>(u'0' + BuildDate.Year / 1000) +
                                static_cast<char16_t>(u'0' + BuildDate.Year / 100 % 10) +
                                static_cast<char16_t>(u'0' + BuildDate.Year / 10 % 10) +
                                static_cast<char16_t>(u'0' + BuildDate.Year % 10);
    NameString text;
    // The match is case-sensitive, so the second placeholder has to survive.
    CopyString(text, u"(c) 1999-$year$, then $YEAR$");
    ReplaceYearPlaceholder(text);
    EXPECT_EQ(std::u16string(text.view()), u"(c) 1999-" + year + u", then $YEAR$");
}

TEST(Version, ThreeFormsOfOneRelease)
{
    InitVersionModule();
    const std::u16string text(ProgramVersionText);
    int dots = 0;
    for (char16_t c : text) dots += c == u'.';
    EXPECT_EQ(dots, 3);
    const std::u16string shortText(ProgramShortVersion);
    // Including the dot keeps a short text 1.2 from matching a full text 1.20.0.0.
    EXPECT_EQ(text.substr(0, shortText.size() + 1), shortText + u".");
    // major * 10000 + minor * 100 + release
    int parts[4] = {};
    int k = 0;
    for (char16_t c : text) {
        if (c == u'.') ++k;
        else parts[k] = parts[k] * 10 + (c - u'0');
    }
    EXPECT_EQ(ProgramVersionNumber, parts[0] * 10000 + parts[1] * 100 + parts[2]);
    EXPECT_EQ(OptionsVersionNumber, 0);
    EXPECT_GE(BuildDate.Year, 2026);
    EXPECT_GE(BuildDate.Month, 1);
    EXPECT_LE(BuildDate.Month, 12);
    EXPECT_GE(BuildDate.Day, 1);
    EXPECT_LE(BuildDate.Day, 31);
}

} // namespace
