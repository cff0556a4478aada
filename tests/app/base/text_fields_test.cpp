/*
 * Checks the in-place text routines for spaces and quotes and the readers that copy one field or
 * line out of a text. The in-place ones run through a helper on a 64-unit copy, while the readers
 * get an output buffer, often a tiny one, to show where a result is cut. Fields and lines are both
 * numbered from 0, but a run of separators counts as one whereas an empty line between others
 * keeps its own number.
 */
#include <string>

#include <gtest/gtest.h>

#include "app/base/text_fields.h"

namespace {

// The routine changes the buffer in place, and the view then ends at the new terminator. Texts
// must fit 64 units.
std::u16string Apply(void (*routine)(WideSpan), std::u16string_view text)
{
    FixedString<64> buffer;
    CopyString(buffer, text);
    routine(buffer);
    return std::u16string(buffer.view());
}

TEST(Spaces, TrimCollapseAndRemove)
{
    EXPECT_EQ(Apply(CollapseSpaces, u"  a   b\u00a0"), u"a b");
    EXPECT_EQ(Apply(CollapseSpaces, u"a\u3000 \u3000b"), u"a\u3000b")
        << "a run keeps its first space";
    EXPECT_EQ(Apply(CollapseSpaces, u"\t a"), u"\t a") << "a tab is no space here";
    EXPECT_EQ(Apply(TrimLeadingSpaces, u" \u00a0x "), u"x ");
    EXPECT_EQ(Apply(TrimTrailingSpaces, u" x \u3000"), u" x");
    EXPECT_EQ(Apply(TrimSpaces, u"   "), u"");
    EXPECT_EQ(Apply(RemoveSpaces, u" a b\u00a0c "), u"abc");

    // A text longer than any work buffer is collapsed whole.
    std::u16string longText(400, u'a');
    // Two neighbouring spaces become one, so 400 units shrink to 399.
    longText[100] = longText[101] = u' ';
    FixedString<512> buffer;
    CopyString(buffer, std::u16string_view(longText));
    CollapseSpaces(buffer);
    EXPECT_EQ(buffer.length(), 399u);

    // There is no terminator to find, so the end must come from the span's size. The trailing
    // space at index 2 then turns into the terminator.
    WCHAR full[3] = {u' ', u'a', u' '}; // unterminated
    TrimTrailingSpaces(WideSpan(full, 3));
    EXPECT_EQ(full[2], 0);
}

TEST(Quotes, AddAndStrip)
{
    EXPECT_EQ(Apply(QuoteText, u"abc"), u"\"abc\"");
    EXPECT_EQ(Apply(QuoteText, u"\"\""), u"\"\"");
    // Only missing quotes are added: a lone quote counts as the opening one and gets its partner.
    EXPECT_EQ(Apply(QuoteText, u"\""), u"\"\"");
    EXPECT_EQ(Apply(QuoteText, u""), u"\"\"");
    EXPECT_EQ(Apply(QuoteText, u"\"abc"), u"\"abc\"");
    // Stripping needs two quotes of the same kind, so a single quote or a mixed pair stays.
    EXPECT_EQ(Apply(StripQuotes, u"'"), u"'");
    EXPECT_EQ(Apply(StripQuotes, u"'abc\""), u"'abc\"");
    EXPECT_EQ(Apply(StripQuotes, u"'abc'"), u"abc");
    EXPECT_EQ(Apply(StripQuotes, u"\"\""), u"");
    FixedString<3> small;
    CopyString(small, u"abc");
    // The opening quote moves the text one unit along, which pushes "c" out and leaves no room for
    // the closing quote.
    QuoteText(small);
    EXPECT_EQ(std::u16string_view(small.units, 3), u"\"ab") << "cut at the capacity";
}

TEST(Fields, SeparatorRunsCountAsOne)
{
    FixedString<16> out;
    const SeparatorSet blank{u' '};
    // The leading blank opens no empty field: "a" is field 0, "b" field 1, and the blank at the
    // end adds no field 2.
    ExtractField(out, u" a  b ", blank, 1);
    EXPECT_EQ(out.view(), u"b");
    ExtractField(out, u" a  b ", blank, 2);
    EXPECT_EQ(out.view(), u"");
    const SeparatorSet semicolon{u';'};
    ExtractField(out, u";a;;b", semicolon, 0);
    EXPECT_EQ(out.view(), u"a");
    ExtractField(out, u";a;;b", semicolon, 1);
    EXPECT_EQ(out.view(), u"b");
    FixedString<2> small;
    ExtractField(small, u"abcdef", semicolon, 0);
    EXPECT_EQ(std::u16string_view(small.units, 2), u"ab");
}

TEST(Lines, NthLineAndLineCount)
{
    FixedString<16> out;
    EXPECT_TRUE(ExtractKeywordValue(u"x\r\ny", 1, out));
    EXPECT_EQ(out.view(), u"y");
    EXPECT_TRUE(ExtractKeywordValue(u"x\r\ny", 0, out));
    EXPECT_EQ(out.view(), u"x");
    EXPECT_FALSE(ExtractKeywordValue(u"x\r\ny", 2, out));
    // A line break at the very end starts no further line.
    EXPECT_FALSE(ExtractKeywordValue(u"x\r", 1, out)) << "the empty last line";
    EXPECT_FALSE(ExtractKeywordValue(u"", 0, out));
    EXPECT_EQ(out.view(), u"");
    // Read until false, as the pop-up text reads its lines: nothing of the
    // last line read is left behind, and a line is cut to the capacity.
    struct Row {
        const char16_t* text;
        uint32_t n;
        bool answer;
        const char16_t* line;
    } const rows[] = {
        {u"A\r\nB", 1, true, u"B"},   {u"A\r\nB", 2, false, u""}, {u"A\r", 1, false, u""},
        {u"\r\rC", 1, true, u""},     {u"", 0, false, u""},        {u"abcdef", 0, true, u"abcd"},
    };
    for (const Row& row : rows) {
        FixedString<4> line;
        // The old content makes sure that a false answer also empties the buffer.
        CopyString(line, u"old");
        EXPECT_EQ(GetNthTextLine(WideView(std::u16string_view(row.text)), row.n, line), row.answer) << row.n;
        EXPECT_EQ(std::u16string(line.view()), row.line) << row.n;
    }
    // Counts lines: one return gives 2, no return gives 1, and only the empty text gives 0.
    EXPECT_EQ(CountCarriageReturns(u"a\r\nb"), 2u);
    EXPECT_EQ(CountCarriageReturns(u"a"), 1u);
    EXPECT_EQ(CountCarriageReturns(u""), 0u);
}

} // namespace
