/*
 * Checks the UTF-16 string routines that write into a span of fixed capacity, and the templates
 * whose placeholders are filled from texts and numbers. The first group uses Guarded arrays to
 * show that nothing is written behind the capacity and that a full buffer may lack a terminator.
 * The template cases fix how placeholders and values pair up when there are too many of either,
 * and that the UTF-8 forms give the whole text or none.
 */
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "app/base/bounded_strings.h"
#include "app/base/number_format.h"
#include "doubles/seam_doubles.h"

namespace {

// An array of N units with guard units behind it: no routine may touch them.
template <uint32_t N>
struct Guarded {
    WCHAR units[N + 4];
    Guarded(std::u16string_view text = u"")
    {
        std::fill(units, units + N + 4, u'#');
        std::fill(units, units + N, 0);
        std::copy_n(text.data(), std::min<size_t>(text.size(), N), units);
    }
    WideSpan span() { return WideSpan(units, N); }
    std::u16string text() const { return std::u16string(WideView(units, N).view()); }
    bool intact() const
    {
        return std::all_of(units + N, units + N + 4, [](WCHAR c) { return c == u'#'; });
    }
};

TEST(BoundedStrings, CopyAppendAndConcatCutAtTheCapacity)
{
    Guarded<5> a(u"xy");
    AppendString(a.span(), u"abc");
    EXPECT_EQ(a.text(), u"xyabc");
    EXPECT_EQ(StringLength(a.span()), 5u) << "full, without terminator";
    EXPECT_TRUE(a.intact());

    Guarded<4> b;
    CopyString(b.span(), u"abcdef");
    EXPECT_EQ(b.text(), u"abcd");
    CopyStringTerminated(b.span(), u"abcdef");
    EXPECT_EQ(b.text(), u"abc");
    EXPECT_EQ(b.units[3], 0);
    EXPECT_TRUE(b.intact());

    Guarded<8> c(u"left");
    ConcatStrings(c.span(), c.span(), u"+right");
    EXPECT_EQ(c.text(), u"left+rig");
    Guarded<8> d(u"tail");
    // The harder overlap: writing "head:" first would overwrite "tail" before it was read. The
    // nine joined units are then cut to eight.
    ConcatStrings(d.span(), u"head:", d.span());
    EXPECT_EQ(d.text(), u"head:tai") << "both sources taken before writing";
    Guarded<8> e(u"ab");
    ConcatStrings(e.span(), e.span(), e.span());
    EXPECT_EQ(e.text(), u"abab");
    EXPECT_TRUE(c.intact() && d.intact() && e.intact());
}

TEST(BoundedStrings, InsertDeleteAndExtract)
{
    Guarded<16> a(u"abc");
    InsertString(a.span(), u"12", 10);
    EXPECT_EQ(a.text(), u"abc12");
    InsertString(a.span(), u"-", 1);
    EXPECT_EQ(a.text(), u"a-bc12");

    Guarded<5> full(u"abcd");
    // The full result would be "aXYZbcd", seven units. The five that fit take the whole array,
    // with no terminator.
    InsertString(full.span(), u"XYZ", 1);
    EXPECT_EQ(full.text(), u"aXYZb") << "units pushed past the capacity are lost";
    EXPECT_TRUE(full.intact());

    Guarded<8> b(u"abcdef");
    // The count is clipped to the four units left after position 2.
    DeleteChars(b.span(), 2, 10);
    EXPECT_EQ(b.text(), u"ab");
    // A start behind the end and a count of 0 both leave the text alone.
    DeleteChars(b.span(), 5, 1);
    DeleteChars(b.span(), 0, 0);
    EXPECT_EQ(b.text(), u"ab");

    Guarded<8> c;
    ExtractSubstring(c.span(), u"abcdef", 4, 5);
    EXPECT_EQ(c.text(), u"ef");
    // A start equal to the length is allowed and yields an empty text, replacing the "ef" from
    // before.
    ExtractSubstring(c.span(), u"abcdef", 6, 5);
    EXPECT_EQ(c.text(), u"");
    Guarded<2> small;
    ExtractSubstring(small.span(), u"abcdef", 1, 4);
    EXPECT_EQ(small.text(), u"bc");
    EXPECT_TRUE(small.intact());
}

TEST(BoundedStrings, CapacitiesZeroAndOneAndUnterminatedSources)
{
    WCHAR guard = u'#';
    // The span has no capacity but points at a real unit, so a routine that stored even a
    // terminator would change the '#'.
    WideSpan none(&guard, 0);
    CopyString(none, u"abc");
    AppendString(none, u"abc");
    CopyStringTerminated(none, u"abc");
    InsertString(none, u"abc", 0);
    DeleteChars(none, 0, 1);
    ExtractSubstring(none, u"abc", 0, 3);
    ConcatStrings(none, u"a", u"b");
    FormatWithText(none, u"%s", u"x");
    EXPECT_EQ(guard, u'#');

    Guarded<1> one;
    CopyString(one.span(), u"abc");
    EXPECT_EQ(one.text(), u"a");
    // With one unit of room the terminator takes it and no text remains, where CopyString above
    // stored the "a".
    CopyStringTerminated(one.span(), u"abc");
    EXPECT_EQ(one.text(), u"");
    InsertString(one.span(), u"xyz", 0);
    EXPECT_EQ(one.text(), u"x");
    EXPECT_TRUE(one.intact());

    const WCHAR unterminated[3] = {u'a', u'b', u'c'};
    Guarded<8> out;
    CopyString(out.span(), WideView(unterminated, 3));
    EXPECT_EQ(out.text(), u"abc");
    // The view's length bounds the search for a terminator, so the third unit is not counted.
    EXPECT_EQ(StringLength(WideView(unterminated, 2)), 2u);
}

TEST(BoundedStrings, InterfaceStringsAreAppendedByIdWithinTheirBuffer)
{
    NameString text;
    CopyString(text, u"Welcome to ");
    AppendUiString(text, kUiStringProgram);
    EXPECT_EQ(text.view(), u"Welcome to Quorvel");
    AppendUiString(text, 99999);
    EXPECT_EQ(text.view(), u"Welcome to Quorvel") << "an id without text appends nothing";

    // 400 units are more than the 263 expected, so the cut seen here is not the destination's.
    FixedString<400> wide;
    AppendUiString(wide, kUiStringLong);
    EXPECT_EQ(wide.length(), 263u) << "an interface string holds at most 263 units";
}

TEST(Templates, PlaceholdersFillInOrder)
{
    NameString out;
    // The first value turns the text into "a%s and %s". The search for the second starts at the
    // front again and finds the placeholder that came with the value, so the one from the template
    // stays.
    FormatWithTwoTexts(out, u"%s and %s", u"a%s", u"b");
    EXPECT_EQ(out.view(), u"ab and %s") << "a filled-in placeholder receives the next value";
    // kMissingInteger stands for no value: its placeholder is removed and nothing is put there.
    FormatWithInt(out, u"%i items", kMissingInteger);
    EXPECT_EQ(out.view(), u" items");
    FormatWithTwoInts(out, u"%i of %i", 3, -4);
    EXPECT_EQ(out.view(), u"3 of -4");
    FormatWithThreeInts(out, u"%i/%i", 1, 2, 3);
    EXPECT_EQ(out.view(), u"1/2") << "a missing placeholder drops its value";
    FormatWithSevenInts(out, u"%i%i%i%i%i%i%i%i", {1, 2, 3, 4, 5, 6, 7});
    EXPECT_EQ(out.view(), u"1234567%i") << "extra placeholders stay";
    FormatWithTextAndInt(out, u"%s=%i", u"n", 12);
    EXPECT_EQ(out.view(), u"n=12");
    FormatWithFourTexts(out, u"%s%s%s%s", u"a", u"b", u"c", u"d");
    EXPECT_EQ(out.view(), u"abcd");
    // One third stops after nine decimals, and 1e-12, too small for them, comes out as a plain 0
    // without sign or exponent.
    FormatWithIntAndFiveReals(out, u"%i: %r %r %r %r %r", 2, {0.5, 1.0 / 3.0, -2, 1e-12, 100});
    EXPECT_EQ(out.view(), u"2: 0.5 0.333333333 -2 0 100");

    // The value has to be taken before the template is written to out, or the old text would be
    // lost.
    FormatWithText(out, u"[%s]", out);
    EXPECT_EQ(out.view(), u"[2: 0.5 0.333333333 -2 0 100]") << "the value may be the destination";

    FixedString<16> empty;
    EXPECT_FALSE(ReplacePlaceholder(empty, u"%s", u"x"));
    EXPECT_EQ(empty.view(), u"");
    FixedString<16> text;
    CopyString(text, u"a%sb");
    // The result tells whether the placeholder was found. After a miss the text is unchanged, as
    // the next call still finds its "%s".
    EXPECT_FALSE(ReplacePlaceholder(text, u"%i", u"x"));
    EXPECT_TRUE(ReplacePlaceholder(text, u"%s", u"xyz"));
    EXPECT_EQ(text.view(), u"axyzb");
}

TEST(Templates, Utf8FormsReportWhetherTheTextFits)
{
    FixedAnsiString<16> out;
    EXPECT_TRUE(FormatWithTextUtf8(out, u"%s!", u"\u00e9t\u00e9"));
    EXPECT_EQ(out.view(), "\xC3\xA9t\xC3\xA9!");
    EXPECT_TRUE(FormatWithIntUtf8(out, u"n=%i", 42));
    EXPECT_EQ(out.view(), "n=42");
    EXPECT_TRUE(FormatWithTwoTextsUtf8(out, u"%s%s", u"a", u"b"));
    EXPECT_EQ(out.view(), "ab");
    EXPECT_TRUE(FormatWithTextAndIntUtf8(out, u"%s%i", u"x", 7));
    EXPECT_EQ(out.view(), "x7");
    FixedAnsiString<4> small;
    // Each é takes two bytes in UTF-8. The four bytes already fail in a FixedAnsiString<4>, so a
    // text must be shorter than the capacity to fit.
    EXPECT_FALSE(FormatWithTextUtf8(small, u"%s", u"\u00e9\u00e9"));
    EXPECT_EQ(small.view(), "") << "never a part of the text";
}

} // namespace
