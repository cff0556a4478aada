/*
 * Checks how numbers become text, and how that text reads back, against hand-written tables,
 * against std::to_chars and against the program's own parser. Real and Digits turn one conversion
 * into a string for the table tests, while the tests of several numbers at once compare their
 * results with those of the single-number functions. The symbols come from the global
 * NumberFormat, which the fixture sets before each test and restores afterwards. The random tests
 * start from fixed seeds, so each run sees the same sequence of states. The last tests cover
 * destinations that are too small and where the symbols themselves come from.
 */
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/number_format.h"
#include "app/base/number_parse.h"
#include "platform/core.h"
#include "platform/testing.h"

namespace {

// Starts each test with the point as decimal symbol, so the expected texts don't depend on the
// machine's locale. A test may change NumberFormat freely, since TearDown puts it back.
class NumberTexts : public testing::Test {
protected:
    void SetUp() override { NumberFormat = {u'.', 0, u','}; }
    void TearDown() override
    {
        // Besides NumberFormat, the switch, the custom symbols and the locale overrides are reset.
        // The symbols test changes all of them, and they would otherwise reach whatever test runs
        // next.
        NumberFormat = {u'.', 0, u','};
        UseSystemNumberSymbols = 1;
        CustomDecimalSymbol = CustomListSeparator = CustomThousandsSeparator = 0;
        for (LCTYPE type : {LOCALE_SDECIMAL, LOCALE_SLIST, LOCALE_STHOUSAND})
            QvSetLocaleValue(type, nullptr);
        QvSetLocalePreset(nullptr);
    }
};

// The rows below show the kinds: 0 keeps fixed notation even for 123456789012345678, 1 writes an
// exponent even for 5, and 2 chooses by size. 3 agrees with 2 on 1e9 + 0.5 but writes 1e-20 as
// 10E-021, where 2 gives 0.
std::u16string Real(uint8_t kind, double value, int32_t decimals)
{
    // Room for the fixed notation of a very large double, which can have 309 digits before the
    // decimal symbol, so nothing is cut here.
    FixedString<600> out;
    FormatReal(kind, value, decimals, out);
    return std::u16string(out.view());
}

// Asks for automatic decimals. 254 gives the same texts, but 255 does not: it rounds to a whole
// number, so 7.5 becomes 8.
constexpr int32_t kAuto = -1;
const double kInf = std::numeric_limits<double>::infinity();

TEST_F(NumberTexts, FormatRealEdgeCases)
{
    // Some rows look alike but follow different rules. With a given count a half rounds away from
    // zero, so 2.5 gives 3. Fixed notation pads with zeros to that count, while exponent notation
    // drops them: 9.9999 with 2 decimals is 10E+000. Rounding up leaves the exponent alone, hence
    // 1000E+000. A negative number that rounds to zero keeps its sign, but -0.0 itself shows none.
    struct {
        uint8_t kind;
        double value;
        int32_t decimals;
        const char16_t* text;
    } rows[] = {
        {0, 3.14159, 2, u"3.14"},
        {0, 2.675, 2, u"2.67"}, // the binary value lies just below 2.675
        {0, 1.0 / 3.0, kAuto, u"0.333333333"},
        {0, -0.0, 2, u"0.00"},
        {0, -0.001, 2, u"-0.00"},
        {0, -1e-12, kAuto, u"-0"},
        {0, 7.5, 255, u"8"},
        {0, 0.5, 0, u"1"},
        {0, 2.5, 0, u"3"},
        {0, 123456789012345678.0, 0, u"123456789012340000"},
        {0, 123456789012345.678, 3, u"123456789012340.000"},
        {2, 1e14, kAuto, u"100000000000000"},
        {2, 1e15, kAuto, u"1E+015"},
        {2, 1.5e-9, kAuto, u"1.5E-009"},
        {2, 1e-20, kAuto, u"0"},
        {3, 1e-20, kAuto, u"10E-021"},
        {2, 0.000123, kAuto, u"0.000123"},
        {2, -2.5e20, 3, u"-250E+018"},
        {1, 12345.678, kAuto, u"12.345678E+003"},
        {1, 12345.678, 2, u"12.35E+003"},
        {1, 0.000123456, 3, u"1.235E-004"},
        {1, 5, kAuto, u"5E+000"},
        {1, 0, kAuto, u"0E+000"},
        {1, 9.9999, 2, u"10E+000"},
        {1, 999.9999999999999, kAuto, u"1000E+000"},
        {2, kInf, 2, u"Infinite"},
        {2, 1.2345e20, kAuto, u"123.45E+018"},
        {0, kInf, 2, u"Infinite"},
        {0, std::nan(""), kAuto, u"Infinite"},
        {7, 1e15, kAuto, u"1E+015"}, // an unknown kind is general
        {0, 100, kAuto, u"100"},
        {0, 2.5, 254, u"2.5"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(Real(r.kind, r.value, r.decimals), r.text)
            << "kind " << int(r.kind) << " value " << r.value << " decimals " << r.decimals;
    }
    // The missing value is an empty text with either sign and in all four kinds, unlike infinity
    // and NaN, which the rows above show as Infinite.
    for (uint8_t kind : {0, 1, 2, 3}) {
        EXPECT_EQ(Real(kind, kMissingReal, 2), u"") << int(kind);
        EXPECT_EQ(Real(kind, -kMissingReal, kAuto), u"") << int(kind);
    }
}

// The automatic format shows the correctly rounded decimal of the double:
// nine decimals below 10^6, fifteen significant digits from there, without
// trailing zeros. Texts from R (tests/app/base/r/automatic_number_format.R):
// sprintf("%.9f", x) below 10^6 and sprintf("%.15g", x) from 10^6, with
// trailing zeros dropped; the digits of sprintf("%.14e", x) before zeros in
// fixed notation from 10^15, those of sprintf("%.13e", x) in exponent
// notation.
TEST_F(NumberTexts, AutomaticDigitsAreTheCorrectlyRoundedDecimal)
{
    const double kLargest = 1.7976931348623157e308;
    // The two precision rules meet at 10^6, where six digits before the decimal symbol and nine
    // after it make fifteen. So 2/3 * 1e5 shows nine decimals, 66666.666666667, and 2/3 * 1e7 only
    // eight, 6666666.66666667. A given count of decimals works with fewer digits:
    // 123456789012345678 ends in 2340000 with 0 decimals in the table above, but in 2346000 here.
    struct {
        uint8_t kind;
        double value;
        const char16_t* text;
    } rows[] = {
        // near powers of ten
        {2, 9.9999999995, u"9.999999999"}, // the double lies below the half
        {2, 99999.9999999995, u"100000"},
        {2, 999999.999999999, u"999999.999999999"},
        {2, 999999.9999999995, u"1000000"},
        {2, 1e6 + 0.1, u"1000000.1"},
        {2, 99999999999999.5, u"99999999999999.5"},
        {2, 99999999999999.9, u"99999999999999.9"},
        {2, 1e14, u"100000000000000"},
        {0, 1e14 + 0.5, u"100000000000000"}, // a tie, to even
        // x.5 at 10^9 to 10^13; above 10^14 the general kind writes an exponent
        {2, 1e9 + 0.5, u"1000000000.5"},
        {2, 1e10 + 0.5, u"10000000000.5"},
        {2, 1e11 + 0.5, u"100000000000.5"},
        {2, 1e12 + 0.5, u"1000000000000.5"},
        {2, 1e13 + 0.5, u"10000000000000.5"},
        {2, -(1e9 + 0.5), u"-1000000000.5"},
        {0, 1e9 + 0.5, u"1000000000.5"},
        {3, 1e9 + 0.5, u"1000000000.5"},
        // sums and fractions that are no exact decimal
        {2, 0.1 + 0.2, u"0.3"},
        {2, 1.0 / 3.0, u"0.333333333"},
        {2, 2.0 / 3.0, u"0.666666667"},
        {2, 2.0 / 3.0 * 1e1, u"6.666666667"},
        {2, 2.0 / 3.0 * 1e2, u"66.666666667"},
        {2, 2.0 / 3.0 * 1e3, u"666.666666667"},
        {2, 2.0 / 3.0 * 1e4, u"6666.666666667"},
        {2, 2.0 / 3.0 * 1e5, u"66666.666666667"},
        {2, 2.0 / 3.0 * 1e6, u"666666.666666667"},
        {2, 2.0 / 3.0 * 1e7, u"6666666.66666667"},
        {2, 2.0 / 3.0 * 1e8, u"66666666.6666667"},
        {2, 2.0 / 3.0 * 1e9, u"666666666.666667"},
        {2, 2.0 / 3.0 * 1e10, u"6666666666.66667"},
        {2, 2.0 / 3.0 * 1e11, u"66666666666.6667"},
        {2, 2.0 / 3.0 * 1e12, u"666666666666.667"},
        {2, 2.0 / 3.0 * 1e13, u"6666666666666.67"},
        {2, 2.0 / 3.0 * 1e14, u"66666666666666.7"},
        {2, 123456789.123456789, u"123456789.123457"},
        {2, 9999999.95, u"9999999.95"},
        // the ninth decimal's rounding
        {2, 0.0009765625, u"0.000976562"}, // 2^-10: a tie, to even
        {0, 5e-10, u"0.000000001"},
        {2, 1e-8, u"0.00000001"},
        {2, 1.0000000005, u"1.000000001"},
        // denormals and tiny values round to zero, a negative one keeping its sign
        {2, 5e-324, u"0"},
        {2, -5e-324, u"-0"},
        {3, 2.2250738585072014e-308, u"0"},
        {0, -1e-12, u"-0"},
        // fixed notation from 10^15: fifteen digits, then zeros
        {0, 123456789012345678.0, u"123456789012346000"},
        {0, 4503599627370495.5, u"4503599627370500"},
        // the exponent notation keeps its fourteen digits
        {2, 1e14 + 0.5, u"100E+012"},
        {2, std::nextafter(kLargest, 0.0), u"179.76931348623E+306"},
        // the largest double is the missing value
        {2, kLargest, u""},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(Real(r.kind, r.value, kAuto), r.text) << "kind " << int(r.kind) << " value " << r.value;
        // 254 must give the automatic text for every row, not only for the one value in the table
        // above.
        EXPECT_EQ(Real(r.kind, r.value, 254), r.text) << "kind " << int(r.kind) << " value " << r.value;
    }
    // The digits stay the same under a decimal comma; only the symbol changes.
    NumberFormat.DecimalSymbol = u',';
    EXPECT_EQ(Real(2, 1e9 + 0.5, kAuto), u"1000000000,5");
    EXPECT_EQ(Real(2, 2.0 / 3.0, kAuto), u"0,666666667");
}

// Over numbers of every size in fixed notation, the automatic format's
// digits are those the standard library's correctly rounded conversion
// gives at the same precision.
TEST_F(NumberTexts, AutomaticDigitsAgreeWithACorrectlyRoundedConversion)
{
    // A fixed seed makes a failure repeatable.
    uint64_t state = 977;
    auto next = [&] {
        // Unsigned arithmetic wraps at 2^64, which this generator relies on. The shift drops the
        // low bits, the least random ones in a generator of this kind, and leaves 53 bits, which a
        // double holds exactly.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return state >> 11;
    };
    for (int i = 0; i < 200000; ++i) {
        // A fraction from 0 up to but not including 1, times a power of ten from 10^-9 to 10^14.
        double value = static_cast<double>(next()) / static_cast<double>(1ull << 53) *
                       std::pow(10.0, static_cast<int>(next() % 24) - 9);
        // Every fourth value is a half of a decimal the format shows, or a
        // few units of the last place from it.
        if (i % 4 == 0) {
            // Gives 0 to 14, so the added half runs from 0.5 down to 0.5e-14. With 9, a whole part
            // of 12 becomes 12.0000000005, a half of the ninth decimal, where rounding is hardest.
            const int32_t at = static_cast<int32_t>(next() % 15);
            value = std::floor(value) + 0.5 * std::pow(10.0, -at);
            // Takes zero, one or two steps to a neighbouring double, each up or down, so that both
            // sides of the half are tested as well as the half itself.
            for (int steps = static_cast<int>(next() % 3); steps > 0; --steps)
                value = std::nextafter(value, next() % 2 ? 0.0 : 1e300);
        }
        // Leaves out the sizes that kind 2 writes with an exponent: above 10^14, and between 1e-18
        // and 1e-8. Values of 1e-18 and less stay in, because both sides give 0 for them.
        if (value == 0 || !(value <= 1e14) || (1e-18 < value && value < 1e-8)) continue;
        // The sign is added after the range check, which looks at positive values only.
        if (next() % 2) value = -value;
        char text[64];
        const double a = std::fabs(value);
        // Mirrors the two precision rules. The general format with 15 digits stays in fixed
        // notation while the decimal exponent is below 15, and 10^14 is the largest value let
        // through, so no exponent turns up here.
        const std::to_chars_result end =
            a < 1e6 ? std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 9)
                    : std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15);
        std::string expected(text, end.ptr);
        // Only a text with a point may lose zeros, or 100 would become 1. 12.500000000 turns into
        // 12.5, and 3.000000000 first into 3. and then into 3.
        if (expected.find('.') != std::string::npos) {
            while (expected.back() == '0') expected.pop_back();
            if (expected.back() == '.') expected.pop_back();
        }
        const std::u16string shown = Real(2, value, kAuto);
        // ASSERT ends the test at the first difference, so that a broken rule doesn't report
        // thousands of numbers.
        ASSERT_EQ(std::string(shown.begin(), shown.end()), expected) << value;
    }
}

// The count covers all digits of the mantissa. With belowOne set, the leading zero is one of them,
// so 0.05 with 3 digits is 0.50E-001 and not 5.00E-002.
std::u16string Digits(double value, uint32_t digits, bool belowOne)
{
    FixedString<600> out;
    ConvertRealToDigits(value, digits, belowOne, out);
    return std::u16string(out.view());
}

// The numbers formatted side by side come out as FormatReal writes each:
// edge values, every decimals setting, random numbers of every size,
// numbers next to the rounding of a decimal and next to a power of ten
// (where the scaling may take a division more or less), in
// groups of one to six (past four the rest go one by one), under both
// decimal symbols.
TEST_F(NumberTexts, NumbersFormattedSideBySideAreTheTextsOfFormatReal)
{
    // The fixed values come first, so they are also the ones that fill up the last group when it
    // runs past the end.
    std::vector<double> values = {1,       -1,      0.5,     9.9999999995, 99999.999999999, 0.1 + 0.2,
                                  1e14,    -1e14,   1e14 + 1, 1e-8,        9.99e-9,         1e-18,
                                  0,       -0.0,    123456.789, 2.5,       0.0000000004,    3.14159,
                                  kMissingReal, std::numeric_limits<double>::infinity(), 1e300, 7.25e-5};
    uint64_t state = 12345;
    auto next = [&] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return state >> 11;
    };
    for (int i = 0; i < 3000; ++i) {
        const double mantissa = static_cast<double>(next()) / static_cast<double>(1ull << 53);
        // From -22 to 17, which reaches below and above the sizes written in fixed notation.
        const int exponent = static_cast<int>(next() % 40) - 22;
        const double value = mantissa * std::pow(10.0, exponent) * (next() % 2 ? 1 : -1);
        values.push_back(value);
        // The same number rounded to two decimals, which gives short texts beside the long ones.
        values.push_back(std::round(value * 100) / 100);
        // Within a few units of the last place of a half of a last decimal,
        // where the digits of the scaled value and the digit loop's may part.
        const double whole = static_cast<double>(next() % 1000000);
        // A whole part below a million plus half of a decimal place between 10^0 and 10^-9: 12
        // with the second place gives 12.005. Up to three steps then move it off the half.
        double edge = whole + 0.5 * std::pow(10.0, -static_cast<int>(next() % 10));
        for (int steps = static_cast<int>(next() % 4); steps > 0; --steps)
            edge = std::nextafter(edge, next() % 2 ? 0.0 : 1e9);
        values.push_back(edge);
        // A few units of the last place from a power of ten, or from a half
        // of a last decimal below one.
        double power = std::pow(10.0, static_cast<int>(next() % 15) + 1);
        // Starts from 10^1 to 10^15 and, about half of the time, takes off half of a decimal
        // place, so the values lie on both sides of the point where a digit is gained. Up to five
        // steps follow.
        power -= static_cast<double>(next() % 2) * 0.5 * std::pow(10.0, -static_cast<int>(next() % 10));
        for (int steps = static_cast<int>(next() % 6); steps > 0; --steps)
            power = std::nextafter(power, next() % 2 ? 0.0 : 1e300);
        values.push_back(power);
    }
    // Thirteen settings against six group sizes: as the two lengths share no factor, each size
    // meets each starting setting as the rounds go on. -7 stands for a negative count without a
    // meaning of its own.
    const int32_t settings[] = {-1, 0, 1, 2, 5, 9, 14, 15, 20, 21, 254, 255, -7};
    int64_t readBackGiven = 0;
    for (const WCHAR symbol : {u'.', u','}) {
        NumberFormat.DecimalSymbol = symbol;
        // Starts again for each symbol, so both see the same numbers in the same groups.
        size_t at = 0;
        for (size_t round = 0; at < values.size(); ++round) {
            const int32_t count = static_cast<int32_t>(round % 6) + 1;
            double group[6] = {};
            int32_t decimals[6] = {};
            FixedString<64> texts[6];
            // Each span points into the text of the same lane, so the results stay in texts after
            // the call.
            WideSpan spans[6] = {texts[0], texts[1], texts[2], texts[3], texts[4], texts[5]};
            for (int32_t k = 0; k < count; ++k) {
                // The last group may run past the end of the list; the remainder then takes
                // numbers from its start instead of reading beyond it.
                group[k] = values[(at + static_cast<size_t>(k)) % values.size()];
                decimals[k] = settings[(round + static_cast<size_t>(k)) % std::size(settings)];
            }
            FormatShownReals(group, decimals, count, spans);
            for (int32_t k = 0; k < count; ++k) {
                FixedString<64> expected;
                // Kind 2 is the reference. Its destination has the same 64 units as the lanes, so
                // a text that had to be cut would be cut alike.
                FormatReal(2, group[k], decimals[k], expected);
                ASSERT_EQ(texts[k].view(), expected.view())
                    << group[k] << " with " << decimals[k] << " decimals, lane " << k << " of " << count;
            }
            // The numbers the texts read back as, where given, are the
            // parser's to the bit.
            double readBack[6] = {};
            // The same call with one more destination. It writes the texts again, so the parser
            // below reads those of this call.
            FormatShownReals(group, decimals, count, spans, readBack);
            for (int32_t k = 0; k < count; ++k) {
                // NaN marks a lane for which no number was given; there is nothing to compare
                // then.
                if (std::isnan(readBack[k])) continue;
                ++readBackGiven;
                bool ok = false;
                const double parsed = TextToReal(1, texts[k], ok);
                ASSERT_TRUE(ok) << group[k] << " with " << decimals[k] << " decimals";
                // Compares the bits, because == would take -0 and 0 for the same number.
                ASSERT_EQ(std::memcmp(&parsed, &readBack[k], sizeof parsed), 0)
                    << group[k] << " with " << decimals[k] << " decimals reads back as " << parsed << ", given "
                    << readBack[k];
            }
            at += static_cast<size_t>(count);
        }
    }
    NumberFormat.DecimalSymbol = u'.';
    // Without this count the loop would also pass if every lane answered NaN and nothing was ever
    // compared.
    EXPECT_GT(readBackGiven, 1000) << "most plain texts read back without the parser";
}

// The shown numbers of a block are each value's own, and each the number
// its automatic text reads back as, with that text's decimals.
TEST_F(NumberTexts, ShownNumbersOfABlockAreThoseOfEachValue)
{
    // Holds limits of size on both sides, such as 1e14 and 1e15 or 1e-18 and 1e-19, and the values
    // without a number of their own: the missing value, the infinities and NaN.
    std::vector<double> values = {1,     -1,        0.5,          0.1 + 0.2, 1e14,   -1e14,  1e14 + 1,
                                  1e15,  1e-8,      9.99e-9,      1e-18,     1e-19,  0,      -0.0,
                                  2.5,   1000000.5, 123456.78901, 9.9999999995,   kMissingReal,
                                  -kMissingReal, kInf, -kInf, std::nan(""), 5e-324, 1e300, 20.0};
    uint64_t state = 99;
    for (int i = 0; i < 600; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const double mantissa = static_cast<double>(state >> 11) / static_cast<double>(1ull << 53);
        // A factor from -20 up to 40, times 10^-12 to 10^11, so about a third of the numbers are
        // negative and the sizes repeat every 24 passes.
        values.push_back((mantissa * 60.0 - 20.0) * std::pow(10.0, static_cast<int>(i % 24) - 12));
    }
    for (const WCHAR symbol : {u'.', u',', u';'}) {
        NumberFormat.DecimalSymbol = symbol;
        // Filled with values that can't pass as results: a decimals entry left at 99 fails the
        // checks below whether or not the single-number function has an answer.
        std::vector<double> shown(values.size(), -7.0);
        std::vector<int8_t> decimals(values.size(), 99);
        AutomaticShownNumbers(values.data(), static_cast<uint32_t>(values.size()), shown.data(), decimals.data());
        int32_t given = 0;
        for (size_t i = 0; i < values.size(); ++i) {
            double one = 0;
            int32_t oneDecimals = 0;
            // The function for a single number is the reference for the block, both for whether
            // there is a number at all and for its bits.
            const bool has = AutomaticShownNumber(values[i], one, oneDecimals);
            ASSERT_EQ(decimals[i] >= 0, has) << values[i];
            if (!has) {
                // -1 in decimals is the mark for no number. What stands in shown is not looked at
                // then.
                EXPECT_EQ(decimals[i], -1) << values[i];
                continue;
            }
            ++given;
            ASSERT_EQ(std::memcmp(&shown[i], &one, sizeof one), 0) << values[i];
            ASSERT_EQ(decimals[i], oneDecimals) << values[i];
            FixedString<64> text;
            // Checks the pair once more by way of the text. For 0.1 + 0.2 the text is 0.3, so the
            // shown number must be the double nearest 0.3, with one decimal, and not the slightly
            // larger sum.
            FormatReal(2, values[i], kAuto, text);
            bool ok = false;
            const double back = TextToReal(1, text, ok);
            int32_t counted = 0;
            CountDecimals(text, counted);
            ASSERT_TRUE(ok) << values[i];
            ASSERT_EQ(std::memcmp(&back, &shown[i], sizeof back), 0) << values[i];
            ASSERT_EQ(counted, decimals[i]) << values[i];
        }
        // With a semicolon as decimal symbol no number is given for any value. The other two
        // symbols must give more than 500 of the 626, which keeps the comparisons above from
        // passing on an empty set.
        if (symbol == u';') EXPECT_EQ(given, 0);
        else EXPECT_GT(given, 500);
    }
}

TEST_F(NumberTexts, ConvertRealToDigitsKeepsAFixedCountOfDigits)
{
    EXPECT_EQ(Digits(0.05, 3, true), u"0.50E-001");
    EXPECT_EQ(Digits(0.05, 3, false), u"5.00E-002");
    EXPECT_EQ(Digits(-1234.5, 5, false), u"-1.2345E+003");
    EXPECT_EQ(Digits(0, 5, false), u"0.0000E+000");
    // For zero, a count of 0 leaves no digits after the decimal symbol, but for other numbers it
    // means 15, as the third of one below shows.
    EXPECT_EQ(Digits(0, 0, false), u"0.E+000");
    EXPECT_EQ(Digits(kInf, 5, false), u"Infinite");
    EXPECT_EQ(Digits(1.0 / 3.0, 0, false), u"3.33333333333333E-001") << "0 digits means 15";
    // The smallest positive double is about 4.94e-324, so its own digits appear and not the 5 of
    // the literal.
    EXPECT_EQ(Digits(5e-324, 3, false), u"4.94E-324");
    // Large numbers use exponents in steps of three, so the mantissa may have up to three digits
    // before the decimal symbol. They count towards the four.
    EXPECT_EQ(Digits(1.7e308, 4, false), u"170.0E+306");
}

TEST_F(NumberTexts, ExponentDecimalsBoundTheMantissa)
{
    // A positive count only limits the decimals, so asking for 20 adds no zeros to the six that
    // are there.
    FixedString<64> out;
    FormatRealExponent(12345.678, 20, out);
    EXPECT_EQ(out.view(), u"12.345678E+003") << "never pads";
    FormatRealExponent(12345.678, 0, out);
    EXPECT_EQ(out.view(), u"12.345678E+003") << "0 leaves the digits";
    FormatRealExponent(12345.678, -5, out);
    EXPECT_EQ(out.view(), u"12E+003") << "another negative count rounds to a whole mantissa";
}

TEST_F(NumberTexts, GroupingTrimmingAndCounting)
{
    NumberFormat.ThousandsSeparator = u',';
    FixedString<64> out;
    // In the calls below, true as the third argument drops trailing zeros, and the last flag is
    // false for the number that comes out with an exponent.
    FormatRealGrouped(1234567.891, 2, false, true, out);
    EXPECT_EQ(out.view(), u"1,234,567.89");
    // Groups of three are counted from the decimal symbol in both directions, so the decimals
    // 2345678 become 234,567,8.
    FormatRealGrouped(1.2345678, kAuto, false, true, out);
    EXPECT_EQ(out.view(), u"1.234,567,8");
    FormatRealGrouped(-123456, 0, false, true, out);
    EXPECT_EQ(out.view(), u"-123,456");
    // Another negative count than -1 rounds to a whole mantissa here too: 123.45 becomes 123.
    FormatRealGrouped(1.2345e20, -2, false, false, out);
    EXPECT_EQ(out.view(), u"123E+018");
    FormatRealGrouped(1.5, 3, true, true, out);
    EXPECT_EQ(out.view(), u"1.5");
    FormatRealGrouped(2, 3, true, false, out);
    EXPECT_EQ(out.view(), u"2") << "no decimal symbol left at the end";
    // A separator of 0 switches the grouping off.
    NumberFormat.ThousandsSeparator = 0;
    FormatRealGrouped(1234567.891, 2, false, true, out);
    EXPECT_EQ(out.view(), u"1234567.89");

    // Only zeros that end the decimals go, and the symbol goes with them when none is left. A text
    // without a decimal symbol stays whole, an exponent in either case of the letter is kept, and
    // .0 is left alone because nothing would remain of it.
    struct {
        const char16_t* in;
        const char16_t* out;
    } trims[] = {
        {u"1.500", u"1.5"}, {u"3.0", u"3"}, {u"0.0", u"0"}, {u".0", u".0"},
        {u"100", u"100"},   {u"1.500E+003", u"1.5E+003"}, {u"2.000e-005", u"2e-005"},
        {u"100E+003", u"100E+003"},
    };
    for (const auto& t : trims) {
        FixedString<32> text;
        CopyString(text, WideView(std::u16string_view(t.in)));
        TrimTrailingZeros(text);
        EXPECT_EQ(text.view(), t.out) << testing::PrintToString(std::u16string(t.in));
    }

    // Starts at -1, which is no possible count, so a call that wrote nothing would be noticed. The
    // exponent's digits don't count as decimals.
    int32_t count = -1;
    CountDecimals(u"12.345E+003", count);
    EXPECT_EQ(count, 3);
    CountDecimals(u"12", count);
    EXPECT_EQ(count, 0);
    CountDecimals(u"-0.5", count);
    EXPECT_EQ(count, 1);

    // A text with one decimal gets a second one, while 0.05 already has two.
    FormatRealPadZero(0.2, out);
    EXPECT_EQ(out.view(), u"0.20");
    FormatRealPadZero(0.05, out);
    EXPECT_EQ(out.view(), u"0.05");
    FormatRealPadZero(1, out);
    EXPECT_EQ(out.view(), u"1") << "a whole number gets no zero";
}

TEST_F(NumberTexts, IntegersAndHexadecimal)
{
    FixedString<16> out;
    IntegerToText(kMissingInteger, out);
    EXPECT_EQ(out.view(), u"");
    // The smallest 32-bit integer has no positive counterpart, so a conversion that negates first
    // would overflow. It is written as a difference because 2147483648 does not fit an int.
    IntegerToText(-2147483647 - 1, out);
    EXPECT_EQ(out.view(), u"-2147483648");
    IntegerToText(0, out);
    EXPECT_EQ(out.view(), u"0");
    FormatHex8(255, out);
    EXPECT_EQ(out.view(), u"000000FF");
    // The top bit is set, so this shows that the value is treated as unsigned, with capital
    // letters.
    FormatHex8(0xDEADBEEF, out);
    EXPECT_EQ(out.view(), u"DEADBEEF");
}

TEST_F(NumberTexts, DecimalCommaIsUsedEverywhere)
{
    // Changing the global is enough, since the formatters read the symbol at each call.
    NumberFormat.DecimalSymbol = u',';
    EXPECT_EQ(Real(0, 3.14159, 2), u"3,14");
    EXPECT_EQ(Real(1, 12345.678, kAuto), u"12,345678E+003");
    EXPECT_EQ(Real(1, 12345.678, 2), u"12,35E+003") << "the mantissa is read back with the comma";
    EXPECT_EQ(Digits(0, 3, false), u"0,00E+000");
}

TEST_F(NumberTexts, SmallDestinationsAreCutWithoutOverrun)
{
    // Guard units behind the capacity must survive every formatter.
    for (uint32_t capacity : {0u, 1u, 2u, 5u}) {
        // Eight units for capacities of at most 5 leave three or more guard units, marked with a
        // character that no number text contains.
        WCHAR buffer[8];
        std::fill(buffer, buffer + 8, u'#');
        WideSpan span(buffer, capacity);
        FormatReal(0, 123456.789, 3, span);
        FormatReal(1, -1.5e-300, kAuto, span);
        FormatRealGrouped(-1234567.5, 2, true, true, span);
        FormatRealRoundTrip(0.1, span);
        // The huge counts here and in the next line must not lead to writes beyond the span
        // either. 4000000000 would even be negative as a signed 32-bit number.
        ConvertRealToDigits(1.0 / 7.0, 4000000000u, true, span);
        FormatRealFixed(1.0 / 7.0, 2000000000, span);
        IntegerToText(-123456, span);
        FormatHex8(0xABCDEF, span);
        // Checked once after all the calls. Each of them overwrites the text of the one before,
        // but a spoiled guard unit would remain visible.
        for (uint32_t i = capacity; i < 8; ++i)
            EXPECT_EQ(buffer[i], u'#') << "capacity " << capacity;
    }
    FixedString<5> five;
    FormatReal(0, 123456.789, 3, five);
    // The text fills all five units, so the length is given explicitly instead of looking for an
    // end.
    EXPECT_EQ(std::u16string_view(five.units, 5), u"12345") << "cut, no terminator";
    FixedString<4> four;
    FormatReal(1, 12345.678, kAuto, four);
    // The whole text is 12.345678E+003. The exponent is worked out first and then falls away with
    // the rest, leaving its first four units.
    EXPECT_EQ(std::u16string_view(four.units, 4), u"12.3") << "processed whole, then cut";
}

TEST_F(NumberTexts, SymbolsComeFromTheLocaleOrTheOptions)
{
    // The preset supplies all three symbols, and InitStringModule loads them into NumberFormat.
    QvSetLocalePreset("de-DE");
    InitStringModule();
    EXPECT_EQ(NumberFormat.DecimalSymbol, u',');
    EXPECT_EQ(NumberFormat.ListSeparator, u';');
    EXPECT_EQ(NumberFormat.ThousandsSeparator, u'.');

    // The list separator may not equal the decimal symbol. On a clash it becomes a semicolon
    // beside a decimal comma, and a comma beside a point, as the next step shows.
    QvSetLocaleValue(LOCALE_SLIST, u",");
    LoadNumberFormatSettings();
    EXPECT_EQ(NumberFormat.ListSeparator, u';') << "both symbols \",\" give the list \";\"";

    QvSetLocaleValue(LOCALE_SDECIMAL, u".");
    QvSetLocaleValue(LOCALE_SLIST, u".");
    LoadNumberFormatSettings();
    EXPECT_EQ(NumberFormat.ListSeparator, u',');

    // An empty locale answer falls back to the "Intl" profile section.
    QvSetLocaleValue(LOCALE_SDECIMAL, u"");
    QvSetLocaleValue(LOCALE_STHOUSAND, u"");
    // Only the decimal symbol is written to the profile, so the thousands separator has to come
    // from the default.
    ASSERT_TRUE(WriteProfileStringW(u"Intl", u"sDecimal", u"!"));
    LoadNumberFormatSettings();
    EXPECT_EQ(NumberFormat.DecimalSymbol, u'!');
    EXPECT_EQ(NumberFormat.ThousandsSeparator, 0) << "the profile trims its default blank: none";

    // With the switch off, neither the locale nor the profile counts any more: the exclamation
    // mark from the step before is gone, and the built-in point and comma take over.
    UseSystemNumberSymbols = 0;
    LoadNumberFormatSettings();
    EXPECT_EQ(NumberFormat.DecimalSymbol, u'.');
    EXPECT_EQ(NumberFormat.ListSeparator, u',');
    EXPECT_EQ(NumberFormat.ThousandsSeparator, 0) << "no custom symbols: none";

    // The same rule for clashes holds for custom symbols: a comma chosen for both leaves the list
    // with a semicolon.
    CustomDecimalSymbol = u',';
    CustomListSeparator = u',';
    CustomThousandsSeparator = u'\'';
    LoadNumberFormatSettings();
    EXPECT_EQ(NumberFormat.DecimalSymbol, u',');
    EXPECT_EQ(NumberFormat.ListSeparator, u';');
    EXPECT_EQ(NumberFormat.ThousandsSeparator, u'\'');
}

} // namespace
