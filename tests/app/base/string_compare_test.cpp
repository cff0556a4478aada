/*
 * Feeds UTF-16 literals to the comparison, search, replacement, case and reversal routines and
 * checks exact answers. The tests share a fixture that sets the en-US preset before the body and
 * passes null to the same call afterwards, because the order of "a" and "A" depends on the locale.
 * Answers come back as a compare code, a position or the contents of a fixed-capacity buffer. A
 * buffer filled to its last unit has no room for a terminator, so it is read with an explicit
 * count.
 */
#include <string>

#include <gtest/gtest.h>

#include "app/base/string_compare.h"
#include "platform/testing.h"

namespace {

class Comparison : public testing::Test {
protected:
    void SetUp() override { QvSetLocalePreset("en-US"); }
    void TearDown() override { QvSetLocalePreset(nullptr); }
};

TEST_F(Comparison, CalendarNamesOrderByTheirPlace)
{
    struct {
        const char16_t* a;
        const char16_t* b;
        uint8_t result;
    } rows[] = {
        {u"March", u"April", kCompareLess}, // month 3 before month 4
        {u"april", u"MARCH", kCompareGreater},
        {u"Monday", u"monday", kCompareEqual},
        {u"Mai", u"Juni", kCompareLess},    // German names count too
        {u"Dienstag", u"Monday", kCompareGreater},
        {u"Monday", u"January", kCompareEqual}, // weekday 1 and month 1
        {u"apple", u"Banana", kCompareLess},
        {u"a", u"A", kCompareLess},          // locale order: lower case first
        {u"April", u"apple", kCompareGreater}, // not both names: the locale decides
    };
    for (const auto& r : rows) {
        EXPECT_EQ(CompareStrings(std::u16string_view(r.a), std::u16string_view(r.b)), r.result)
            << testing::PrintToString(std::u16string(r.a)) << " "
            << testing::PrintToString(std::u16string(r.b));
    }
    EXPECT_EQ(CompareStringsNoCase(u"a", u"A"), kCompareEqual);
    EXPECT_TRUE(StringsEqualNoCase(u"\u00c9t\u00e9", u"\u00e9T\u00c9"));
    EXPECT_FALSE(StringsEqual(u"\u00c9t\u00e9", u"\u00e9T\u00c9"));
    EXPECT_FALSE(StringsEqual(u"March", u"m\u00e4rz")) << "no calendar rule for equality";

    // The result is read only after the call that answers true: "x" is no calendar name, while
    // both spellings of March are month 3.
    uint8_t result = 9;
    EXPECT_FALSE(CompareDayMonthNames(u"March", u"x", result));
    EXPECT_TRUE(CompareDayMonthNames(u"M\u00e4rz", u"march", result));
    EXPECT_EQ(result, kCompareEqual);
}

TEST_F(Comparison, SearchesKeepPositionsOfTheOriginal)
{
    EXPECT_EQ(FindTextNoCase(u"1.5e-3", u"E"), 3);
    EXPECT_EQ(FindTextNoCase(u"abc", u""), -1);
    // The match starts at unit 7 of the original. Folding the sharp s to two letters before
    // searching would shift it to 8.
    EXPECT_EQ(FindTextNoCase(u"stra\u00dfe \u00c9T\u00c9", u"\u00e9t\u00e9"), 7);
    bool found = false;
    uint32_t position = 0;
    // The search starts at unit 2, so the match at 1 is passed over and the one at 3 is found.
    // From 4 only "b" is left, and a start beyond the end finds nothing.
    FindNext(u"ab", u"xabab", 2, found, position);
    EXPECT_TRUE(found);
    EXPECT_EQ(position, 3u);
    FindNext(u"ab", u"xabab", 4, found, position);
    EXPECT_FALSE(found);
    FindNext(u"b", u"abc", 9, found, position);
    EXPECT_FALSE(found);
    FindNext(u"AB", u"xab", 0, found, position);
    EXPECT_FALSE(found) << "case-sensitive";
    FindNextNoCase(u"AB", u"xab", 0, found, position);
    EXPECT_TRUE(found);
    EXPECT_EQ(position, 1u);
    // The view ends after three units. "c" matches at index 2, but the "d" would have to be read
    // outside the array.
    const WCHAR unterminated[3] = {u'a', u'b', u'c'};
    FindNext(u"cd", WideView(unterminated, 3), 0, found, position);
    EXPECT_FALSE(found);
}

TEST_F(Comparison, ReplacementsAndCase)
{
    FixedString<32> text;
    CopyString(text, u"aXbxc");
    // Inserted text is not searched again; otherwise a replacement that contains its own pattern
    // would never finish.
    ReplaceAllNoCase(text, u"x", u"xx");
    EXPECT_EQ(text.view(), u"axxbxxc");
    ReplaceFirstNoCase(text, u"XX", u"-");
    EXPECT_EQ(text.view(), u"a-bxxc");
    ReplaceAllNoCase(text, u"", u"?");
    EXPECT_EQ(text.view(), u"a-bxxc") << "an empty pattern replaces nothing";
    // Four x become eight y, of which six fit.
    FixedString<6> small;
    CopyString(small, u"xxxx");
    ReplaceAllNoCase(small, u"x", u"yy");
    EXPECT_EQ(std::u16string_view(small.units, 6), u"yyyyyy") << "cut at the capacity, and it ends";

    CopyString(text, u"hELLO wORLD");
    CapitaliseWords(text);
    EXPECT_EQ(text.view(), u"Hello World");
    // The ideographic space U+3000 separates words too, so the letter after it is raised.
    CopyString(text, u"\u00e9t\u00e9\u3000\u00e9t\u00e9");
    CapitaliseWords(text);
    EXPECT_EQ(text.view(), u"\u00c9t\u00e9\u3000\u00c9t\u00e9");
    // Only a lower-case letter makes the answer false, so an empty text, digits and spaces pass.
    EXPECT_TRUE(IsAllUpper(u""));
    EXPECT_TRUE(IsAllUpper(u"ABC 1"));
    EXPECT_FALSE(IsAllUpper(u"ABc"));
    EXPECT_EQ(UpperChar(u'\u00ff'), u'\u0178');
    CopyString(text, u"Mixed \u00c4");
    UpperString(text);
    EXPECT_EQ(text.view(), u"MIXED \u00c4");
    LowerString(text);
    EXPECT_EQ(text.view(), u"mixed \u00e4");
}

TEST_F(Comparison, ReverseKeepsPairsAndBounds)
{
    FixedString<16> out;
    ReverseString(out, u"abc");
    EXPECT_EQ(out.view(), u"cba");
    // The emoji is two UTF-16 units. They must keep their order, or the reversed text would hold
    // an invalid surrogate pair.
    ReverseString(out, u"a\U0001F600b");
    EXPECT_EQ(out.view(), u"b\U0001F600a");
    ReverseString(out, u"x");
    EXPECT_EQ(out.view(), u"x");
    CopyString(out, u"12345");
    // Source and destination are the same buffer here, so no unit may be overwritten before it has
    // been read.
    ReverseString(out, out);
    EXPECT_EQ(out.view(), u"54321");
    FixedString<3> small;
    // The end of the whole source comes first, giving "fed"; cutting to three units before
    // reversing would give "cba".
    ReverseString(small, u"abcdef");
    EXPECT_EQ(std::u16string_view(small.units, 3), u"fed");
    // The result stops at 1024 units although the destination holds 2048, so the routine has a
    // limit of its own.
    const std::u16string longText(2000, u'z');
    FixedString<2048> big;
    ReverseString(big, std::u16string_view(longText));
    EXPECT_EQ(big.length(), 1024u);
}

} // namespace
