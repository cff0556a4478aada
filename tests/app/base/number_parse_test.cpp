/*
 * Checks the reading of reals, integers and hexadecimal numbers from text, first against fixed
 * tables and then against random values. Small helpers wrap a text for the parser and expose the
 * bits of a double, so that a signed zero or an error in the last place counts as a difference.
 * Parser and formatter both take the decimal symbol from the global NumberFormat, which the
 * fixture resets around a test because some tests switch it to a comma. The last two tests join
 * both directions: value to text to value, and text to value to text.
 */
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "app/base/number_format.h"
#include "app/base/number_parse.h"

namespace {

class NumberParsing : public testing::Test {
protected:
    // NumberFormat is global, so it is set before a test as well as after it. TearDown also runs
    // when an ASSERT leaves a test early, so a comma set there does not reach the next test.
    void SetUp() override { NumberFormat = {u'.', 0, u','}; }
    void TearDown() override { NumberFormat = {u'.', 0, u','}; }
};

// Comparing bits is stricter than ==, which takes 0.0 and -0.0 as equal. memcpy reads the
// representation without breaking the aliasing rules.
uint64_t Bits(double value)
{
    uint64_t bits;
    memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The default exponent of 1 admits E notation; with 0 the text "1.5e3" is refused as a whole
// instead of being read as 1.5.
double Parse(std::u16string_view text, bool& ok, uint8_t exponent = 1)
{
    return TextToReal(exponent, WideView(text), ok);
}

const double kInf = std::numeric_limits<double>::infinity();

TEST_F(NumberParsing, TextToRealEdgeCases)
{
    // An exponent mark without digits is accepted and changes nothing: "1E" and "1e-" give 1. In
    // the last row the exponent 340 alone is beyond a double, but the digit stands in the 32nd
    // decimal, so the value is 1e308; the scale has to be judged after both are combined.
    struct {
        std::u16string_view text;
        uint8_t exponent;
        double value;
        bool ok;
    } rows[] = {
        {u"", 1, 0, false},
        {u"  -12.5  ", 1, -12.5, true},
        {u"- 3", 1, -3, true},
        {u".5", 1, 0.5, true},
        {u"5.", 1, 5, true},
        {u".", 1, 0, false},
        {u"1.5e3", 1, 1500, true},
        {u"1.5E-2", 1, 0.015, true},
        {u"1E", 1, 1, true},
        {u"E5", 1, 0, false},
        {u"1,234", 1, 0, false},
        {u"\u0661\u0662", 1, 12, true},
        {u"\u06F3.\u06F5", 1, 3.5, true},
        {u"   ", 1, 0, false},
        {u"\u22127", 1, -7, true},
        {u"1.5e3", 0, 0, false},
        {u"+4", 1, 4, true},
        {u"1e-", 1, 1, true},
        {u"\u00a012", 1, 0, false}, // only U+0020 is a blank here
        {u"12\t", 1, 0, false},
        {u"1e4294967296", 1, kInf, true}, // the exponent saturates instead of wrapping
        {u"1e-4294967296", 1, 0, true},
        {u"-1e99999999999999999999", 1, -kInf, true},
        {u"0.00000000000000000000000000000001e340", 1, 1e308, true},
    };
    for (const auto& r : rows) {
        // Starting from the opposite of the expected answer makes a parser that forgets to set ok
        // fail the row.
        bool ok = !r.ok;
        const double value = Parse(r.text, ok, r.exponent);
        EXPECT_EQ(ok, r.ok) << testing::PrintToString(std::u16string(r.text));
        // The value is compared for refused texts too: a failed read gives 0.
        EXPECT_EQ(value, r.value) << testing::PrintToString(std::u16string(r.text));
    }
    // 310 integer digits pass the limit on the integer part.
    bool ok = true;
    EXPECT_EQ(Parse(std::u16string(310, u'9'), ok), 0);
    EXPECT_FALSE(ok);
    // 301 integer digits are still within the limit. DOUBLE_EQ allows a few units in the last
    // place; the exact results are tested separately below.
    EXPECT_DOUBLE_EQ(Parse(u"1" + std::u16string(300, u'0'), ok), 1e300);
    EXPECT_TRUE(ok);
}

TEST_F(NumberParsing, TextToRealGivesTheNearestDouble)
{
    // float(t).hex() in Python.
    struct {
        // The same number written with either decimal symbol; rows without a fraction hold the
        // same text twice.
        const char16_t* dot;
        const char16_t* comma;
        double value;
    } rows[] = {
        {u"1.15", u"1,15", 0x1.2666666666666p+0},
        {u"0.1", u"0,1", 0x1.999999999999ap-4},
        {u"2.675", u"2,675", 0x1.5666666666666p+1},
        {u"123456.789", u"123456,789", 0x1.e240c9fbe76c9p+16},
        {u"1e-320", u"1e-320", 0x0.00000000007e8p-1022},
        {u"9007199254740993", u"9007199254740993", 0x1.0000000000000p+53},
        {u"1e400", u"1e400", kInf},
    };
    for (const auto& r : rows) {
        bool ok = false;
        EXPECT_EQ(Bits(Parse(r.dot, ok)), Bits(r.value))
            << testing::PrintToString(std::u16string(r.dot));
        EXPECT_TRUE(ok);
        // The symbol is read at the time of the call, so changing the global is enough to change
        // what the next Parse accepts. The checks in this loop are EXPECTs, so a failed row still
        // reaches the line that puts the point back.
        NumberFormat.DecimalSymbol = u',';
        EXPECT_EQ(Bits(Parse(r.comma, ok)), Bits(r.value))
            << testing::PrintToString(std::u16string(r.comma));
        EXPECT_TRUE(ok);
        // A view on the left makes this a comparison of the characters, not of two pointers. Texts
        // without a decimal symbol read the same under both settings and have nothing to be
        // refused for.
        if (std::u16string_view(r.dot) != r.comma) {
            Parse(r.dot, ok);
            EXPECT_FALSE(ok) << "the point is no decimal symbol now";
        }
        NumberFormat.DecimalSymbol = u'.';
    }
    bool ok = false;
    // == would also accept +0.0 here, so the sign of the zero is checked through the bits.
    EXPECT_EQ(Bits(Parse(u"-0", ok)), Bits(-0.0));
}

TEST_F(NumberParsing, IntegersAndHexadecimal)
{
    // Integers are read more strictly than reals: leading blanks pass, but a trailing blank or a
    // blank after the sign is refused, where TextToReal takes both. The lowest value is written as
    // -2147483647 - 1 because 2147483648 does not fit an int before the minus is applied.
    struct {
        std::u16string_view text;
        int32_t value;
        bool ok;
    } rows[] = {
        {u"2147483647", 2147483647, true},
        {u"2147483648", 0, false},
        {u"-2147483648", -2147483647 - 1, true},
        {u"-2147483649", 0, false},
        {u"12 ", 0, false},
        {u"  +12", 12, true},
        {u"- 12", 0, false},
        {u"", 0, false},
        {u"-", 0, false},
        {u"\u0664\u0662", 42, true},
        {u"99999999999999999999", 0, false},
    };
    for (const auto& r : rows) {
        bool ok = !r.ok;
        const int32_t value = TextToInteger(WideView(r.text), ok);
        EXPECT_EQ(ok, r.ok) << testing::PrintToString(std::u16string(r.text));
        // For a refused integer just the flag is tested, not the returned value.
        if (ok) {
            EXPECT_EQ(value, r.value) << testing::PrintToString(std::u16string(r.text));
        }
    }

    // An empty text is a valid 0 here, unlike for TextToInteger, and a 0x prefix is refused.
    struct {
        std::u16string_view text;
        uint32_t value;
        bool ok;
    } hex[] = {
        {u"ff", 255, true},
        {u"0x10", 0, false},
        {u"", 0, true},
        {u"FFFFFFFF", 0xFFFFFFFF, true},
        {u"100000000", 0, false}, // above 32 bits: no wrap to 0
        {u"-1", 0, false},
    };
    for (const auto& h : hex) {
        bool ok = !h.ok;
        EXPECT_EQ(HexToCardinal(WideView(h.text), ok), h.value)
            << testing::PrintToString(std::u16string(h.text));
        EXPECT_EQ(ok, h.ok) << testing::PrintToString(std::u16string(h.text));
    }
    bool ok = false;
    // 100000000 in hexadecimal is 2 to the 32nd, the first value HexToCardinal refuses; the real
    // version takes it.
    EXPECT_EQ(HexToReal(u"100000000", ok), 4294967296.0);
    EXPECT_TRUE(ok);
    EXPECT_EQ(HexToReal(u"1g", ok), 0);
    EXPECT_FALSE(ok);
}

TEST_F(NumberParsing, UnterminatedArraysAreReadToTheirCapacityOnly)
{
    const WCHAR digits[3] = {u'1', u'2', u'3'}; // no terminator, more digits behind
    // The x directly behind the view is no digit in any of the three notations, so reading one
    // unit too far would turn success into failure.
    const WCHAR guard[4] = {u'1', u'2', u'3', u'x'};
    bool ok = false;
    EXPECT_EQ(TextToReal(1, WideView(digits, 3), ok), 123);
    EXPECT_TRUE(ok);
    EXPECT_EQ(TextToInteger(WideView(guard, 3), ok), 123);
    EXPECT_TRUE(ok);
    EXPECT_EQ(HexToCardinal(WideView(guard, 3), ok), 0x123u);
    EXPECT_TRUE(ok);
    // A view of length 0 is an empty text although digits stand at its address.
    EXPECT_EQ(TextToReal(1, WideView(guard, 0), ok), 0);
    EXPECT_FALSE(ok);

    FixedString<8> text;
    CopyString(text, u"\u0661\u2212\u06F9");
    // Works in place: U+0661 becomes 1, the minus sign U+2212 becomes a hyphen and U+06F9 becomes
    // 9.
    NormaliseDigits(text);
    EXPECT_EQ(text.view(), u"1-9");
}

TEST_F(NumberParsing, RoundTripTextReadsBackBitForBit)
{
    // A fixed seed gives the same values in each run, so a failure can be repeated.
    std::mt19937_64 random(20261216);
    FixedString<64> text;
    for (int i = 0; i < 1000000; ++i) {
        double value;
        // Random bit patterns reach all magnitudes, subnormals included. Infinities and NaNs are
        // drawn again, and so is the missing value, which is written as an empty text and could
        // not be read back.
        do {
            const uint64_t bits = random();
            memcpy(&value, &bits, sizeof value);
        } while (!std::isfinite(value) || std::fabs(value) == kMissingReal);
        FormatRealRoundTrip(value, text);
        bool ok = false;
        const double back = TextToReal(1, text, ok);
        // ASSERT ends the test at the first bad value instead of reporting up to a million of
        // them.
        ASSERT_TRUE(ok) << testing::PrintToString(std::u16string(text.view()));
        ASSERT_EQ(Bits(back), Bits(value)) << testing::PrintToString(std::u16string(text.view()));
    }
    NumberFormat.DecimalSymbol = u',';
    FormatRealRoundTrip(0.1, text);
    EXPECT_EQ(text.view(), u"0,1");
    FormatRealRoundTrip(kMissingReal, text);
    EXPECT_EQ(text.view(), u"");
}

TEST_F(NumberParsing, TypedTextsComeBackThroughFixedFormatting)
{
    // A text of at most 12 significant digits with 0 to 9 decimals, parsed
    // and formatted with those decimals, is the text again.
    std::mt19937_64 random(5);
    FixedString<64> out;
    for (int i = 0; i < 200000; ++i) {
        const int decimals = static_cast<int>(random() % 10);
        // Keeps the total at 12 digits or fewer: with 9 decimals there are 1 to 3 integer digits,
        // with none there are 1 to 12.
        const int integerDigits = 1 + static_cast<int>(random() % (12 - decimals));
        std::u16string text;
        if (random() % 2) text += u'-';
        for (int d = 0; d < integerDigits; ++d) {
            // The first of several integer digits must not be 0, because formatting would not give
            // a leading zero back. A lone 0, as in "0.25", is allowed.
            const bool leading = d == 0 && integerDigits > 1;
            text += static_cast<char16_t>(leading ? u'1' + random() % 9 : u'0' + random() % 10);
        }
        if (decimals > 0) text += u'.';
        for (int d = 0; d < decimals; ++d) text += static_cast<char16_t>(u'0' + random() % 10);
        bool ok = false;
        const double value = TextToReal(1, std::u16string_view(text), ok);
        ASSERT_TRUE(ok);
        if (value == 0) continue; // "-0.00" is written without its sign
        FormatReal(0, value, decimals, out);
        ASSERT_EQ(out.view(), text) << "decimals " << decimals;
    }
}

} // namespace
