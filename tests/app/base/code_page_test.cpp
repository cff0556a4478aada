/*
 * Checks the conversions between UTF-16 and the ANSI code page, UTF-8 and code pages given by
 * number, along with the buffer size helpers and the rule for UTF-8 lead bytes. The ANSI
 * conversions depend on a code page that is set globally, so the conversion tests share a fixture
 * that resets it after each of them. The lead byte test reads no such state and stands outside the
 * fixture.
 */
#include <string>

#include <gtest/gtest.h>

#include "app/base/code_page.h"
#include "platform/testing.h"

namespace {

class CodePageConversion : public testing::Test {
protected:
    // A page set by one test would otherwise carry over into the next: byte 0xE9 is e acute in the
    // Western page but a Cyrillic letter in cp1251.
    void TearDown() override { QvSetAnsiCodePage(0); }
};

TEST_F(CodePageConversion, WesternTextEndsAtTheFirstUnrepresentableCharacter)
{
    FixedAnsiString<16> out;
    // A replacement of 0 ends the text at the character the page lacks, while '?' below is written
    // in its place.
    WideToAnsi(u"A\u00e9\u6f22", out, 0);
    EXPECT_EQ(out.view(), "A\xE9");
    WideToAnsi(u"A\u00e9\u6f22", out, '?');
    EXPECT_EQ(out.view(), "A\xE9?");
    // A space that is in the source must not be mistaken for the replacement, so the text goes on
    // to the "b".
    WideToAnsi(u"a b", out, ' ');
    EXPECT_EQ(out.view(), "a b");

    FixedString<16> wide;
    AnsiToWide("\x80 \xE9", wide);
    EXPECT_EQ(wide.view(), u"\u20ac \u00e9");
    // Exactly that many bytes, zero bytes included.
    const char bytes[4] = {'a', 0, 'b', 'c'};
    AnsiBytesToWide(AnsiView(bytes, 4), 3, wide);
    // Compared by an explicit length because the text holds a zero unit.
    EXPECT_EQ(std::u16string_view(wide.units, 3), std::u16string_view(u"a\0b", 3));
    AnsiBytesToWide(AnsiView(bytes, 4), 100, wide);
    EXPECT_EQ(wide.units[3], u'c') << "never past the source's capacity";
}

TEST_F(CodePageConversion, Utf8FitsWithItsTerminatorOrNotAtAll)
{
    FixedAnsiString<3> three;
    EXPECT_TRUE(WideToUtf8(u"\u00e9", three));
    // Two bytes for the character and one for the terminator fill the three exactly.
    EXPECT_EQ(std::string(three.units, 3), std::string("\xC3\xA9\0", 3));
    FixedAnsiString<2> two;
    EXPECT_FALSE(WideToUtf8(u"\u00e9", two));
    EXPECT_EQ(two.view(), "") << "an exact fit has no room for the terminator";
    FixedAnsiString<1> one;
    EXPECT_FALSE(WideToUtf8(u"\u00e9", one));
    EXPECT_EQ(one.view(), "") << "never half a sequence";
    EXPECT_TRUE(WideToUtf8(u"", one));

    const std::u16string unpaired = std::u16string(u"a") + u'\xD800' + u"b";
    FixedAnsiString<16> out;
    EXPECT_TRUE(WideToUtf8(std::u16string_view(unpaired), out));
    // The lone high surrogate becomes U+FFFD, which is EF BF BD. The literal is split because "b"
    // would otherwise be read as another hex digit of \xBD.
    EXPECT_EQ(out.view(), "a\xEF\xBF\xBD" "b");

    FixedString<16> wide;
    // 0xFF starts no sequence and the final 0xC3 lacks its second byte; each gives one U+FFFD.
    Utf8ToWide("x\xFFy\xC3", wide);
    EXPECT_EQ(wide.view(), u"x\uFFFDy\uFFFD");
    FixedString<2> small;
    Utf8ToWide("abc", small);
    EXPECT_EQ(small.view(), u"") << "too small: the empty text";
}

TEST_F(CodePageConversion, GivenAndUnknownCodePages)
{
    FixedString<16> wide;
    // Python: b'\xc0\xe1'.decode('cp1251') == 'Аб'
    CodePageToWide(1251, "\xC0\xE1", wide);
    EXPECT_EQ(wide.view(), u"\u0410\u0431");
    CodePageToWide(12345, "abc", wide);
    EXPECT_EQ(wide.view(), u"");
    CodePageToWide(kUtf8CodePage, "\xE2\x82\xAC", wide);
    EXPECT_EQ(wide.view(), u"\u20ac");

    ASSERT_TRUE(QvSetAnsiCodePage(1251));
    AnsiToWide("\xC0", wide);
    EXPECT_EQ(wide.view(), u"\u0410");
    FixedAnsiString<8> out;
    WideToAnsi(u"\u00e9", out, '?');
    EXPECT_EQ(out.view(), "?") << "cp1251 has no e acute";
}

TEST_F(CodePageConversion, BufferSizesAddAMargin)
{
    EXPECT_EQ(Utf8SizeOf(u"\u00e9"), 6u);
    EXPECT_EQ(Utf8SizeOf(u""), 4u);
    EXPECT_EQ(Utf8SizeOf(u"\U0001F600"), 8u);
    // The pair of surrogates and the "z" are 3 units, plus a margin of 4.
    EXPECT_EQ(Utf16SizeOfUtf8("\xF0\x9F\x98\x80z"), 7u);
}

// The lead bytes of RFC 3629's table: what follows each, and the range of
// the first following byte that keeps out overlong forms, surrogates and
// code points past U+10FFFF.
TEST(Utf8Leads, EachLeadAsksForItsFollowingBytes)
{
    struct Row {
        uint8_t lead;
        bool starts;
        uint32_t following;
        uint8_t low, high;
    };
    const Row rows[] = {
        {0x41, false, 0, 0x80, 0xBF}, {0x80, false, 0, 0x80, 0xBF}, {0xC1, false, 0, 0x80, 0xBF},
        {0xC2, true, 1, 0x80, 0xBF},  {0xDF, true, 1, 0x80, 0xBF},  {0xE0, true, 2, 0xA0, 0xBF},
        {0xE1, true, 2, 0x80, 0xBF},  {0xED, true, 2, 0x80, 0x9F},  {0xEF, true, 2, 0x80, 0xBF},
        {0xF0, true, 3, 0x90, 0xBF},  {0xF3, true, 3, 0x80, 0xBF},  {0xF4, true, 3, 0x80, 0x8F},
        {0xF5, false, 0, 0x80, 0xBF}, {0xFF, false, 0, 0x80, 0xBF},
    };
    for (const Row& row : rows) {
        Utf8Lead rule;
        EXPECT_EQ(ReadUtf8Lead(row.lead, rule), row.starts) << int(row.lead);
        EXPECT_EQ(rule.following, row.following) << int(row.lead);
        EXPECT_EQ(rule.low, row.low) << int(row.lead);
        EXPECT_EQ(rule.high, row.high) << int(row.lead);
    }
}

} // namespace
