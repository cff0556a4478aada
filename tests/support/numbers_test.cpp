/*
 * Checks number conversion, rounding, ordering and the selection of the k-th smallest value.
 * Conversions between text and doubles depend on a decimal symbol kept by the library, which the
 * fixture sets through the locale and InitMyLib2. A failed parse leaves its output variable alone,
 * so the tests seed that variable with a value no case expects. ArraySelect counts from 1 and
 * reorders its input, so arrays carry an extra place 0 and are built anew for each selection.
 */
#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core.h"
#include "platform/testing.h"
#include "support/numbers.h"
#include "support/startup.h"

namespace {

class DecimalSymbol : public testing::Test {
protected:
    // The locale value is set first because InitMyLib2 is what makes the library pick it up; in
    // the other order the library would keep the earlier symbol.
    void Use(const char16_t* decimal)
    {
        QvSetLocaleValue(LOCALE_SDECIMAL, decimal);
        InitMyLib2(GetModuleHandleW(nullptr));
    }
    // Only the locale override is removed; the library is not started again here, so a test that
    // depends on the symbol calls Use first.
    void TearDown() override { QvSetLocaleValue(LOCALE_SDECIMAL, nullptr); }
};

TEST_F(DecimalSymbol, DoubleToStr)
{
    WCHAR out[64];
    Use(u",");
    // With -1 the number gets just the decimals it needs: 2.5 gives one, and 3 gives none and no
    // decimal symbol.
    EXPECT_EQ(DoubleToStr(out, 64, 2.5, -1), 0);
    EXPECT_EQ(std::u16string(out), u"2,5");
    DoubleToStr(out, 64, 3, -1);
    EXPECT_EQ(std::u16string(out), u"3");
    DoubleToStr(out, 64, 3.14159, 2);
    EXPECT_EQ(std::u16string(out), u"3,14");
    DoubleToStr(out, 64, -0.000125, -1);
    EXPECT_EQ(std::u16string(out), u"-0,000125");
    DoubleToStr(out, 64, 100, 0);
    EXPECT_EQ(std::u16string(out), u"100");
    // "12345,5" needs 8 units with its terminator. With room for 4 the call reports an
    // insufficient buffer, yet leaves the first three units, terminated.
    EXPECT_EQ(DoubleToStr(out, 4, 12345.5, 1), static_cast<HRESULT>(0x8007007A));
    EXPECT_EQ(std::u16string(out), u"123");
    Use(u".");
    DoubleToStr(out, 64, 2.5, -1);
    EXPECT_EQ(std::u16string(out), u"2.5");
}

// One parse: the symbol in force, the text, and the expected outcome. The value counts only where
// the result is 1.
struct DoubleCase {
    const char16_t* decimal;
    const char16_t* text;
    INT result;
    double value;
};

TEST_F(DecimalSymbol, StrToDouble)
{
    const DoubleCase cases[] = {
        {u",", u"1,5", 1, 1.5},
        {u",", u"1.5", 0, 0},       // a point is not the decimal symbol here
        {u",", u"1,5,0", 0, 0},
        {u",", u"-2,5e3", 1, -2500},
        {u".", u"1.5", 1, 1.5},
        {u".", u"1,5", 0, 0},
        {u".", u"+0.25", 1, 0.25},
        {u".", u".5", 1, 0.5},
        {u".", u"5.", 1, 5},
        {u".", u"1e-3", 1, 0.001},
        {u".", u"", 0, 0},
        {u".", u"abc", 0, 0},
        {u".", u"1.5x", 0, 0},
        {u".", u" 1.5", 0, 0},
        {u".", u"inf", 0, 0},
        {u".", u"nan", 0, 0},
        {u".", u"0x1p3", 0, 0},
        {u".", u"1e", 0, 0},
        {u".", u"-", 0, 0},
        {u".", u"+-1", 0, 0},
        {u".", u"1e999", 0, 0},     // out of range
        {u".", u"\u0661", 0, 0},
    };
    Use(u".");
    double value = 0;
    // "1." and 253 fives make 255 units, the longest text accepted. One more digit is refused
    // although the number is well formed.
    const std::u16string longest = u"1." + std::u16string(253, u'5');
    EXPECT_EQ(StrToDouble(longest.c_str(), &value), 1);
    EXPECT_EQ(StrToDouble((longest + u"5").c_str(), &value), 0); // 256 units
    for (const DoubleCase& c : cases) {
        Use(c.decimal);
        // No case expects -7, so finding it afterwards proves that a failed parse wrote nothing.
        double value = -7;
        EXPECT_EQ(StrToDouble(c.text, &value), c.result) << "case " << (&c - cases);
        if (c.result) {
            EXPECT_DOUBLE_EQ(value, c.value);
        } else {
            EXPECT_EQ(value, -7);
        }
    }
}

TEST(Numbers, StrToInteger)
{
    struct Case {
        const char16_t* text;
        INT result;
        INT value;
    };
    // The whole text must be a number, so a leading space or trailing letters fail. 2147483648 is
    // one above the INT range and is refused, not wrapped or clamped.
    const Case cases[] = {
        {u"42", 1, 42},       {u"-17", 1, -17},       {u"+8", 1, 8},         {u"", 0, 0},
        {u"12abc", 0, 0},     {u"1.0", 0, 0},          {u"2147483647", 1, 2147483647},
        {u"-2147483648", 1, -2147483647 - 1},          {u"2147483648", 0, 0}, {u" 1", 0, 0},
        {u"-", 0, 0},         {u"+-3", 0, 0},
    };
    for (const Case& c : cases) {
        INT value = -99;
        EXPECT_EQ(StrToInteger(c.text, &value), c.result);
        EXPECT_EQ(value, c.result ? c.value : -99);
    }
}

TEST(Numbers, IntegerToStrAndInt)
{
    WCHAR out[16];
    // The smallest INT is written as a difference because 2147483648 alone does not fit an int,
    // and the minus sign would apply only afterwards.
    EXPECT_EQ(IntegerToStr(-2147483647 - 1, 0, out, 16), 0);
    EXPECT_EQ(std::u16string(out), u"-2147483648");
    EXPECT_EQ(IntegerToStr(12345, 0, out, 3), static_cast<HRESULT>(0x8007007A));
    EXPECT_EQ(std::u16string(out), u"12");

    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    // Halves round away from zero (2.5 to 3, -0.5 to -1), values beyond the INT range stop at its
    // ends, and NaN gives 0.
    const struct {
        double value;
        INT expected;
    } cases[] = {
        {2.5, 3}, {-2.5, -3}, {2.4999, 2}, {-0.5, -1}, {0.49, 0}, {1e10, 2147483647}, {-1e10, -2147483647 - 1},
        {2147483647.4, 2147483647}, {kNaN, 0}, {std::numeric_limits<double>::infinity(), 2147483647},
    };
    for (const auto& c : cases) EXPECT_EQ(Int(c.value), c.expected) << c.value;
}

TEST(Numbers, SwapsAndDateSort)
{
    INT a = 5, b = 3;
    IntSort(&a, &b);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 5);
    IntSort(&a, &b);
    EXPECT_EQ(a, 3);
    IntSwap(&a, &b);
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 3);
    // Positive values come first in ascending order, and a zero or negative value goes behind a
    // positive one: 0, 7 becomes 7, 0. The pair 0, -2 stays as it is.
    const struct {
        INT a, b, first, second;
    } dates[] = {{9, 4, 4, 9}, {4, 9, 4, 9}, {0, 7, 7, 0}, {7, 0, 7, 0}, {-1, 3, 3, -1}, {0, -2, 0, -2}, {5, 5, 5, 5}};
    for (const auto& d : dates) {
        INT x = d.a, y = d.b;
        DateSort(&x, &y);
        EXPECT_EQ(x, d.first);
        EXPECT_EQ(y, d.second);
    }
}

TEST(Numbers, ArraySelectAgreesWithSortedOrder)
{
    // R: x <- c(3.5, -1, 7, 7, 2.25, 10, 0, -4.5, 3.5, 8, 1e6, -2, 5, 5, 6.75); sort(x)[k], k = 1..15
    const double input[15] = {3.5, -1, 7, 7, 2.25, 10, 0, -4.5, 3.5, 8, 1e6, -2, 5, 5, 6.75};
    const double sorted[15] = {-4.5, -2, -1, 0, 2.25, 3.5, 3.5, 5, 5, 6.75, 7, 7, 8, 10, 1e+06};
    for (int k = 1; k <= 15; ++k) {
        double values[16] = {};
        for (int i = 0; i < 15; ++i) values[i + 1] = input[i];
        // Equal values each take a rank of their own: 3.5 is both the 6th and the 7th smallest.
        EXPECT_EQ(ArraySelect(values, 15, k), sorted[k - 1]) << k;
        // The k-th place holds it, with no larger value before it.
        for (int i = 1; i < k; ++i) EXPECT_LE(values[i], values[k]);
        for (int i = k + 1; i <= 15; ++i) EXPECT_GE(values[i], values[k]);
    }
    // R: sort(c(2, 1))[1], sort(c(2, 1))[2]
    double two[3] = {0, 2, 1};
    EXPECT_EQ(ArraySelect(two, 2, 1), 1);
    double two2[3] = {0, 2, 1};
    EXPECT_EQ(ArraySelect(two2, 2, 2), 2);
    double one[2] = {0, 42};
    EXPECT_EQ(ArraySelect(one, 1, 1), 42);
}

TEST(Numbers, ArraySelectOutsideTheRangeTouchesNothing)
{
    // With n = 5 the valid ranks are 1 to 5. The array has 6 places, so using k = 6 as an index
    // would already read past its end.
    for (INT k : {0, -1, 6}) {
        double values[6] = {99, 5, 4, 3, 2, 1};
        EXPECT_EQ(ArraySelect(values, 5, k), DBL_MAX);
        EXPECT_EQ(values[1], 5);
        EXPECT_EQ(values[5], 1);
    }
    double values[2] = {0, 1};
    EXPECT_EQ(ArraySelect(values, 0, 1), DBL_MAX);
}

TEST(Numbers, ArraySelectWithNaNsStaysInsideTheArray)
{
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    for (int k = 1; k <= 9; ++k) {
        // Exactly n + 1 places, so that the address checker sees any step
        // outside; position 0 must not move.
        std::vector<double> values = {-1, kNaN, 3, kNaN, 1, 2, kNaN, 0, 5, kNaN};
        // A NaN compares false with everything, so a scan that relies on a comparison to stop
        // could run on. The result is ignored because NaNs have no rank.
        ArraySelect(values.data(), 9, k);
        EXPECT_EQ(values[0], -1);
    }
}

} // namespace
