/*
 * Checks the text FormatPValue writes for a P value: fixed and exponent notation, the missing
 * mark, the "P <" form for values too small to show, the decimal symbol and the cut to the
 * caller's buffer. The formatter depends on state outside its arguments, so the fixture installs a
 * string library, a flag byte and a period as decimal symbol before each test and resets them
 * afterwards. The tests then vary the flag or the symbol and compare whole strings.
 */
#include "app/probability/p_value_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "app/base/number_format.h"
#include "app/base/ui_strings.h"
#include "tests/common/english_bundle.h"

namespace {

class PValueText : public ::testing::Test {
protected:
    void SetUp() override
    {
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        // Takes the address of the member, not the handle, so TearDown must clear it before the
        // fixture is destroyed.
        SetUiStringLibrarySource(&english_);
        savedSymbol_ = NumberFormat.DecimalSymbol;
        NumberFormat.DecimalSymbol = u'.';
        SetScientificSmallPValuesSource(&scientific_);
    }
    void TearDown() override
    {
        SetScientificSmallPValuesSource(nullptr);
        NumberFormat.DecimalSymbol = savedSymbol_;
        SetUiStringLibrarySource(nullptr);
    }
    static std::u16string Text(bool withLetterP, bool keepSpaces, double p, int32_t digits)
    {
        WCHAR text[264] = {};
        FormatPValue(withLetterP, keepSpaces, p, digits, WideSpan(text));
        return text;
    }

    HMODULE english_ = nullptr;
    uint8_t scientific_ = 0;
    // Starts as a period because GoogleTest runs TearDown even when the assertion in SetUp fails,
    // and TearDown then writes this value back.
    WCHAR savedSymbol_ = u'.';
};

struct Row {
    bool scientific;
    bool withLetterP;
    bool keepSpaces;
    double p;
    int32_t digits;
    std::u16string text;
};

TEST_F(PValueText, RowsOfEveryForm)
{
    const double missing = kMissingReal;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Row rows[] = {
        // The missing mark, whatever the flags.
        {false, true, true, missing, 4, u"n/a"},
        {true, false, false, missing, 4, u"n/a"},
        {false, true, true, nan, 4, u"n/a"},
        // Fixed notation, limited to 0..1; all zeros read "P <" the
        // smallest value the decimals show.
        {false, true, true, 0.03456, 4, u"P = 0.0346"},
        {false, true, true, 0.00004, 4, u"P < 0.0001"},
        {false, true, true, 0.0, 4, u"P < 0.0001"},
        {false, true, true, 1.2, 4, u"P = 1.0000"},
        {false, true, true, inf, 4, u"P = 1.0000"},
        {false, true, true, -0.5, 4, u"P < 0.0001"},
        {false, true, true, 0.049, 2, u"P = 0.05"},
        {false, true, true, 0.004, 2, u"P < 0.01"},
        {false, true, true, 1e-15, 4, u"P < 0.0001"},
        // The option on: exponent form below 10^-(digits - 1).
        {true, true, true, 0.0005, 4, u"P = 0.500E-003"},
        {true, true, true, 0.0000123, 4, u"P = 0.123E-004"},
        {true, true, true, 0.001, 4, u"P = 0.0010"},
        {true, true, true, 1e-15, 4, u"P < 1.0E-14"},
        {true, false, true, 1e-15, 4, u"<1.0E-14"},
        // Without the letter: spaces, "P" and "=" go; without keepSpaces
        // the spaces go.
        {false, false, true, 0.03456, 4, u"0.0346"},
        {false, false, true, 0.00004, 4, u"<0.0001"},
        {false, true, false, 0.03456, 4, u"P=0.0346"},
        {false, true, false, 0.00004, 4, u"P<0.0001"},
    };
    for (const Row& row : rows) {
        // The source was set to this byte's address, so writing it switches the notation for the
        // next call.
        scientific_ = row.scientific ? 1 : 0;
        EXPECT_EQ(Text(row.withLetterP, row.keepSpaces, row.p, row.digits), row.text)
            << row.p << " digits " << row.digits << " scientific " << row.scientific;
    }
}

TEST_F(PValueText, TheAllZerosFormFollowsTheDecimalSymbol)
{
    NumberFormat.DecimalSymbol = u',';
    // The flag is 0 in a new fixture, so 0.00002 is rounded to four zeros and shown as below
    // 0,0001.
    EXPECT_EQ(Text(true, true, 0.00002, 4), u"P < 0,0001");
    EXPECT_EQ(Text(true, true, 0.5, 3), u"P = 0,500");
}

TEST_F(PValueText, TheTextIsCutToTheCallersCapacity)
{
    // Filled with x so that the final zero must come from the call. "P = 0.0346" has ten
    // characters; a capacity of five keeps four and the terminator.
    WCHAR text[5] = {u'x', u'x', u'x', u'x', u'x'};
    FormatPValue(true, true, 0.03456, 4, WideSpan(text));
    EXPECT_EQ(std::u16string(text, 4), u"P = ");
    EXPECT_EQ(text[4], 0);
}

} // namespace
