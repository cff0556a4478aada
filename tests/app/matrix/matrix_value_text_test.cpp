// The one-line text form of matrix values: separators of the locale, complex
// signs, empty places, the cut after a count of 230 and the buffer bound.
#include "app/base/number_format.h"
#include "app/formula/checked_math.h"
#include "app/matrix/matrix_value_text.h"
#include "matrix_value_fixtures.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace matrix_test;

std::u16string Repeated(std::u16string_view piece, int times)
{
    std::u16string text;
    for (int k = 0; k < times; ++k) text.append(piece);
    return text;
}

class MatrixValueTextTest : public MatrixValueFixture
{
protected:
    void SetUp() override
    {
        MatrixValueFixture::SetUp();
        saved_ = NumberFormat;
        UseSymbols(u'.', u',');
    }
    void TearDown() override
    {
        NumberFormat = saved_;
        MatrixValueFixture::TearDown();
    }
    static void UseSymbols(WCHAR decimal, WCHAR list)
    {
        NumberFormat.DecimalSymbol = decimal;
        NumberFormat.ListSeparator = list;
        NumberFormat.ThousandsSeparator = 0;
    }
    // Formats into a 264-unit buffer and frees the value.
    static std::u16string Text(MatrixValue* m, int32_t decimals = kAutomaticDecimals)
    {
        FixedString<264> text;
        FormatMatrixValue(m, decimals, text);
        FreeMatrixValue(&m);
        return std::u16string(text.view());
    }

private:
    NumberFormatSettings saved_{};
};

TEST_F(MatrixValueTextTest, Forms)
{
    // Each form is made once per symbol set, so the table holds makers.
    using Maker = MatrixValue* (*)();
    struct Row
    {
        Maker make;
        const char16_t* comma;     // decimal ".", list ","
        const char16_t* semicolon; // decimal ",", list ";"
    };
    const Row rows[] = {
        {[] { return RealValue(2, 2, {1, 2.5, -3, 4}); }, u"{1,2.5|-3,4}", u"{1;2,5|-3;4}"},
        {[] { return ComplexValue(1, 2, {{1, 2}, {3, -0.5}}); }, u"{1+2i,3-0.5i}",
         u"{1+2i;3-0,5i}"},
        // A negative zero imaginary part is not below 0.
        {[] { return ComplexValue(1, 1, {{1, -0.0}}); }, u"{1+0i}", u"{1+0i}"},
        // Invalid elements leave their place empty.
        {[] { return RealValue(1, 3, {1, kErrorValue, 3}); }, u"{1,,3}", u"{1;;3}"},
        {[] { return ComplexValue(2, 1, {{1, kErrorValue}, {2, 1}}); }, u"{|2+1i}", u"{|2+1i}"},
        // Almost zero is written as 0.
        {[] { return RealValue(1, 3, {-0.0, 5e-324, -1.5}); }, u"{0,0,-1.5}", u"{0;0;-1,5}"},
        // Very small and very large magnitudes in exponent form.
        {[] { return RealValue(1, 2, {1.5e-9, 2e15}); }, u"{1.5E-009,2E+015}",
         u"{1,5E-009;2E+015}"},
        // No rows, and two rows without columns.
        {[] { return ComplexValue(0, 3, {}); }, u"{}", u"{}"},
        {[] { return ComplexValue(2, 0, {}); }, u"{|}", u"{|}"},
    };
    for (const Row& r : rows) {
        UseSymbols(u'.', u',');
        EXPECT_EQ(Text(r.make()), r.comma);
        UseSymbols(u',', u';');
        EXPECT_EQ(Text(r.make()), r.semicolon);
    }
    UseSymbols(u'.', u',');
    EXPECT_EQ(Text(RealValue(1, 2, {2.5, 1.0 / 3}), 2), u"{2.50,0.33}");
    EXPECT_EQ(Text(nullptr), u"");
}

TEST_F(MatrixValueTextTest, LongRowIsCutAfterTheCount)
{
    MatrixValue* row = NewRealMatrixValue(1, 200, 5);
    // The count is 1 + 2c after the separator of element c: past 230 at 115.
    std::u16string expected = u"{" + Repeated(u"5,", 115) + u"...}";
    EXPECT_EQ(Text(row), expected);

    // A row separator counts but does not cut: the first row of 114 ends at
    // 228, the bar makes 229, and the separator after the next element cuts.
    MatrixValue* two = NewRealMatrixValue(2, 114, 5);
    expected = u"{" + Repeated(u"5,", 113) + u"5|5,...}";
    EXPECT_EQ(Text(two), expected);
}

TEST_F(MatrixValueTextTest, LongColumnStopsAtTheBound)
{
    // 200 rows: "{" and 200 digits with 199 bars would be 401 units; the
    // buffer of 264 ends without a closing brace, and nothing is written
    // past it.
    MatrixValue* column = NewRealMatrixValue(200, 1, 7);
    std::vector<WCHAR> buffer(300, u'#');
    FormatMatrixValue(column, kAutomaticDecimals, WideSpan(buffer.data(), 264));
    FreeMatrixValue(&column);
    std::u16string expected = u"{";
    while (expected.size() < 264) expected += expected.size() % 2 == 1 ? u'7' : u'|';
    EXPECT_EQ(std::u16string(buffer.data(), 264), expected);
    for (size_t k = 264; k < buffer.size(); ++k) ASSERT_EQ(buffer[k], u'#') << k;
}

} // namespace
