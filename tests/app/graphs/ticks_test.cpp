// Tick tables and tick label texts: the values and exponents of a table,
// the choice of the power-of-ten form, the mantissa split, the label texts
// under a decimal point and a decimal comma, the axis numbers of the dot
// diagram, and hostile counts and decimals from a recalled record.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/base/number_format.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/ticks.h"

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
// This is the largest finite double. As an axis end it must not count as a large number: the rule
// test below passes it for both ends and still expects a plain label.
const double kUnset = 1.7976931348623157e308;

// The rich-text label "mantissa 10 raised to the exponent".
std::u16string PowerLabel(const std::u16string& mantissa, int32_t exponent)
{
    // The digits and a possible minus sign are plain ASCII, so copying them char by char into the
    // UTF-16 string below is enough.
    const std::string e = std::to_string(exponent);
    return u"{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 MS Shell Dlg "
           u"2;}}\\viewkind4\\uc1\\pard\\qc\\f0\\fs17 " +
           mantissa + u"10\\up10 " + std::u16string(e.begin(), e.end()) + u"\\up0\\par";
}

// Each test gets a fresh fixture with a zeroed graph record. SetAxis and SetOptions write into
// that record and Label formats one value against it, so both must run before Label wherever the
// axis or the options matter. NumberFormat is global rather than part of the fixture, which is why
// it is set and put back around each test.
class TickLabels : public testing::Test {
protected:
    void SetUp() override { NumberFormat = {u'.', u',', u';'}; }
    // The locale test ends with a decimal comma in force. Without this reset, later tests in the
    // same process would format their numbers with it.
    void TearDown() override { NumberFormat = {u'.', 0, u','}; }

    void SetAxis(GraphAxis axis, int32_t kind, double start, double end)
    {
        // The braces zero the fields that are not named here, so nothing indeterminate reaches the
        // record.
        GraphAxisFields fields{};
        fields.scaleKind = kind;
        fields.start = start;
        fields.end = end;
        fields.step = 1;
        fields.tickCount = 2;
        WriteGraphAxis(graph_, axis, fields);
    }
    // All three options are written on each call, so a row of a table cannot inherit the rotation
    // or separators of the row before it.
    void SetOptions(bool powerOfTen, bool thousands, int32_t rotation = 0)
    {
        SetRecordByte(graph_, kPowerOfTenLabelsOffset, powerOfTen);
        SetRecordByte(graph_, kThousandsSeparatorsOffset, thousands);
        SetRecordInt32(graph_, kXLabelRotationOffset, rotation);
    }
    // The default exponent stands for a tick that is not a whole decade. Decimals go through
    // unchecked, because some callers pass values out of range on purpose.
    std::u16string Label(int32_t axisKind, int32_t decimals, double value, int32_t exponent = kNoTickExponent)
    {
        FixedString<kTickLabelBuffer> text;
        // This has to be an EXPECT: the ASSERT macros return without a value and would not compile
        // in a function that returns a string.
        EXPECT_EQ(FormatTickLabel(false, axisKind, nullptr, graph_, 2, 0, 0, decimals, value, 0, text, exponent), 0);
        return std::u16string(text.view());
    }
    GraphRecord graph_{};
};

TEST_F(TickLabels, TablesHoldRoundedValuesAndWholeDecades)
{
    // Entries are used from index 1, so six ticks need seven places.
    std::vector<TickTableEntry> table(7);
    ASSERT_TRUE(BuildTickTable(table.data(), false, 0, 0.1, 6, 1));
    // The comparison is exact on purpose. In doubles 0.1 x 3 is 0.30000000000000004, which equals
    // the literal 0.3 only after rounding.
    const double linear[] = {0, 0.1, 0.2, 0.3, 0.4, 0.5};
    for (int32_t i = 1; i <= 6; ++i) {
        EXPECT_EQ(table[i].value, linear[i - 1]) << i << ": rounded to three places, 0.1 x 3 reads 0.3";
        EXPECT_EQ(table[i].exponent, kNoTickExponent);
    }
    // On a logarithmic axis start and step are exponents: -2 with step 1 gives 10^-2 up to 10^3
    // for entries 1 to 6, hence the exponent i - 3.
    ASSERT_TRUE(BuildTickTable(table.data(), true, -2, 1, 6, 4));
    const double decades[] = {0.01, 0.1, 1, 10, 100, 1000};
    for (int32_t i = 1; i <= 6; ++i) {
        EXPECT_EQ(table[i].value, decades[i - 1]) << i;
        EXPECT_EQ(table[i].exponent, i - 3) << i;
    }
    // 10^0.5 = 3.16227766016838 (R: 10^0.5), to 4 + 4 places.
    ASSERT_TRUE(BuildTickTable(table.data(), true, 0.5, 1, 2, 4));
    EXPECT_EQ(table[1].value, 3.16227766);
    EXPECT_EQ(table[1].exponent, kNoTickExponent) << "a fractional start has no whole decades";
}

TEST_F(TickLabels, HostileCountsAndDecimalsBuildNoTableOrAHeldOne)
{
    // The -1 entries show whether a refused call wrote anything. The vector reaches index 1001, so
    // even a wrongly accepted count of 1001 would stay inside it.
    std::vector<TickTableEntry> table(1002, TickTableEntry{-1, -1});
    for (const int32_t count : {0, -1, INT_MIN, 1001, INT_MAX}) {
        EXPECT_FALSE(BuildTickTable(table.data(), false, 0, 1, count, 0)) << count;
        EXPECT_EQ(table[1].value, -1) << "nothing written for " << count;
    }
    EXPECT_FALSE(BuildTickTable(nullptr, false, 0, 1, 5, 0));
    // 1000 is the largest accepted count, and its last entry is 0 + 999 x 1.
    ASSERT_TRUE(BuildTickTable(table.data(), false, 0, 1, 1000, 0));
    EXPECT_EQ(table[1000].value, 999);
    // Decimals out of range do not refuse the table, unlike bad counts. 16 is the first value
    // above the 15 places that the label rows below show as the upper limit.
    for (const int32_t decimals : {-100, INT_MIN, 16, INT_MAX}) {
        ASSERT_TRUE(BuildTickTable(table.data(), false, 1.23456789, 1, 3, decimals)) << decimals;
        EXPECT_TRUE(std::isfinite(table[3].value)) << decimals;
        EXPECT_EQ(Label(kTickLabelYAxis, decimals, table[1].value).size() <= kTickLabelLength, true);
    }
    // 10^(10^9) overflows a double. The table is still built, but its ticks are not marked as
    // whole decades although the start and step are whole numbers.
    ASSERT_TRUE(BuildTickTable(table.data(), true, 1e9, 1e9, 3, 0)) << "whole exponents past every double";
    EXPECT_EQ(table[1].exponent, kNoTickExponent);
    // Only the success of the call is checked for a NaN start and an infinite step, not the
    // entries.
    ASSERT_TRUE(BuildTickTable(table.data(), true, kNaN, kInf, 3, 0));
}

TEST_F(TickLabels, ThePowerOfTenFormIsChosenByTheRules)
{
    // A cleared permission beats everything, and a logarithmic axis then always takes the form. On
    // a linear axis the value or either end decides by size without sign: 100000 and 0.00001
    // themselves qualify, 99999 does not. An end of 0 is ignored, and so is 1e-16, which lies
    // below the double epsilon of about 2.22e-16, while an end just above that epsilon counts.
    struct {
        bool allowed, logarithmic;
        double value, start, end;
        bool wanted;
    } cases[] = {
        {false, true, 1e9, 0, 1, false},          {true, true, 5, 0, 10, true},
        {true, false, 0, 0, 10, true},            {true, false, 0.00001, 0, 10, true},
        {true, false, 100000, 0, 10, true},       {true, false, -100000, 0, 10, true},
        {true, false, 5, 0, 10, false},           {true, false, 5, kUnset, kUnset, false},
        {true, false, 5, 0.00001, 10, true},      {true, false, 5, 2.2204460494e-16, 10, true},
        {true, false, 5, 1e-16, 10, false},       {true, false, 5, 0, 100000, true},
        {true, false, 5, 0, -0.00001, true},      {true, false, 5, 1, 99999, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NeedsPowerOfTenLabel(c.allowed, c.logarithmic, c.value, c.start, c.end), c.wanted)
            << c.value << " on " << c.start << " ... " << c.end;
}

TEST_F(TickLabels, SplitsMantissaAndExponent)
{
    struct {
        double value;
        // When set, the exponent passed in is kept and the mantissa is scaled to it: 50000 with
        // exponent 5 gives 0.5, and 1e20 gives 1e15. When clear, the exponent is found from the
        // value, as 0.05 gives 5 and -2.
        bool keep;
        int32_t wanted;
        double mantissa;
        int32_t exponent;
    } cases[] = {
        {2500, false, 0, 2.5, 3},     {0.05, false, 0, 5, -2},     {10, false, 0, 1, 1},
        {1, false, 0, 1, 0},          {100, false, 0, 1, 2},       {-0.00123, false, 0, -1.23, -3},
        {1e300, false, 0, 1, 300},    {3e-300, false, 0, 3, -300}, {50000, true, 5, 0.5, 5},
        {200000, true, 5, 2, 5},      {1e20, true, 5, 1e15, 5},    {0.002, true, -1, 0.02, -1},
    };
    for (const auto& c : cases) {
        double mantissa = 0;
        // The exponent is both input and output, so it has to be loaded afresh for each case.
        int32_t exponent = c.wanted;
        FixedString<16> text;
        ASSERT_TRUE(SplitMantissaExponent(c.value, 15, mantissa, c.keep, exponent, text)) << c.value;
        // The half unit of the fifteenth digit is added to the mantissa.
        EXPECT_NEAR(mantissa, c.mantissa, 1e-14 * std::fmax(1.0, std::fabs(c.mantissa))) << c.value;
        EXPECT_EQ(exponent, c.exponent) << c.value;
        EXPECT_EQ(text.length(), 0u) << "a split number writes no text";
    }
    // Zero and non-finite values have no mantissa to split. The call returns false and writes the
    // finished label instead, without a sign for -0.0 or negative infinity.
    struct {
        double value;
        const char16_t* text;
    } plain[] = {{0, u"0"}, {-0.0, u"0"}, {kInf, u"Infinite"}, {-kInf, u"Infinite"}, {kNaN, u"Infinite"}};
    for (const auto& p : plain) {
        double mantissa = 7;
        // Starting from 3 proves that the call resets the exponent to 0 rather than leaving it
        // alone.
        int32_t exponent = 3;
        FixedString<16> text;
        EXPECT_FALSE(SplitMantissaExponent(p.value, 0, mantissa, false, exponent, text));
        EXPECT_EQ(text.view(), p.text);
        EXPECT_EQ(exponent, 0);
    }
    // A wanted exponent far past every double ends at once, the mantissa 0.
    double mantissa = 1;
    // Scaling by one power of ten at a time would take about two billion steps here.
    int32_t exponent = INT_MAX;
    FixedString<16> text;
    ASSERT_TRUE(SplitMantissaExponent(5, 15, mantissa, true, exponent, text));
    EXPECT_EQ(exponent, INT_MAX);
    EXPECT_NEAR(mantissa, 0, 1e-14);
}

// Every row under a decimal point with comma grouping and under a decimal
// comma with point grouping: the labels differ only in those symbols.
TEST_F(TickLabels, LabelTextsFollowTheFormattingRulesInBothLocales)
{
    struct Row {
        int32_t axisKind;
        int32_t scaleKind;
        double start, end;
        bool powerOfTen, thousands;
        int32_t rotation, decimals;
        double value;
        // The exponent the tick table would supply. With 3 for the value 1000 the label is a bare
        // 10 raised to 3; with kNoTickExponent 316.22776602 is split into 3.162 and 2.
        int32_t exponent;
        std::u16string point, comma;
    };
    // On the axis 0 ... 200000 the midpoint 100000 fixes the exponent at 5, so 50000 reads 0.5x
    // and not 5x with exponent 4. Across zero each tick has its own exponent, so -50000 does read
    // -5x with 4.
    const Row rows[] = {
        // Plain labels: fixed decimals kept on a linear axis, grouped when asked.
        {1, kScaleLinear, 0, 2e6, false, true, 0, 2, 1234567.891, kNoTickExponent, u"1,234,567.89", u"1.234.567,89"},
        {1, kScaleLinear, 0, 2e6, false, false, 0, 2, 1234567.891, kNoTickExponent, u"1234567.89", u"1234567,89"},
        {1, kScaleLinear, 0, 10, false, false, 0, 2, 3, kNoTickExponent, u"3.00", u"3,00"},
        {1, kScaleLinear, 0, 10, false, false, 0, 0, -2, kNoTickExponent, u"-2", u"-2"},
        {1, kScaleLinear, 0, 10, false, false, 0, 99, 3, kNoTickExponent, u"3.000000000000000", u"3,000000000000000"},
        {1, kScaleLinear, 0, 10, false, false, 0, -5, 3.4, kNoTickExponent, u"3", u"3"},
        // Trailing zeros go on a logarithmic axis.
        {1, kScaleLogarithmic, -2, 3, false, true, 0, 4, 1000, 3, u"1,000", u"1.000"},
        {1, kScaleLogarithmic, -2, 3, false, false, 0, 4, 0.01, -2, u"0.01", u"0,01"},
        // Power-of-ten labels on a linear axis on one side of zero: one
        // exponent from the midpoint, 0 reads 0.
        {1, kScaleLinear, 0, 200000, true, true, 0, 0, 0, kNoTickExponent, u"0", u"0"},
        {1, kScaleLinear, 0, 200000, true, true, 0, 0, 50000, kNoTickExponent, PowerLabel(u"0.5x", 5),
         PowerLabel(u"0,5x", 5)},
        {1, kScaleLinear, 0, 200000, true, true, 0, 0, 200000, kNoTickExponent, PowerLabel(u"2x", 5),
         PowerLabel(u"2x", 5)},
        {1, kScaleLinear, 0, 200000, true, true, 0, 0, 100000, kNoTickExponent, PowerLabel(u"1x", 5),
         PowerLabel(u"1x", 5)},
        // An axis across zero: an exponent per tick, 0 still 0.
        {1, kScaleLinear, -100000, 200000, true, true, 0, 0, 150000, kNoTickExponent, PowerLabel(u"1.5x", 5),
         PowerLabel(u"1,5x", 5)},
        {1, kScaleLinear, -100000, 200000, true, true, 0, 0, -50000, kNoTickExponent, PowerLabel(u"-5x", 4),
         PowerLabel(u"-5x", 4)},
        {1, kScaleLinear, -100000, 200000, true, true, 0, 0, 0, kNoTickExponent, u"0", u"0"},
        // Three mantissa decimals, trimmed.
        {1, kScaleLinear, -1, 1e9, true, false, 0, 0, 123456789, kNoTickExponent, PowerLabel(u"1.235x", 8),
         PowerLabel(u"1,235x", 8)},
        // A logarithmic axis: whole decades as 10 raised, others per tick.
        {1, kScaleLogarithmic, -2, 3, true, false, 0, 4, 1000, 3, PowerLabel(u"", 3), PowerLabel(u"", 3)},
        {1, kScaleLogarithmic, 0.5, 2.5, true, false, 0, 4, 316.22776602, kNoTickExponent, PowerLabel(u"3.162x", 2),
         PowerLabel(u"3,162x", 2)},
        // Slanted X labels never take the form; Y labels whatever the rotation.
        {0, kScaleLogarithmic, -2, 3, true, false, 450, 0, 1000, 3, u"1000", u"1000"},
        {0, kScaleLinear, 0, 200000, true, false, 900, 0, 50000, kNoTickExponent, u"50000", u"50000"},
        {0, kScaleLinear, 0, 200000, true, false, 0, 0, 50000, kNoTickExponent, PowerLabel(u"0.5x", 5),
         PowerLabel(u"0,5x", 5)},
        {1, kScaleLinear, 0, 200000, true, false, 450, 0, 50000, kNoTickExponent, PowerLabel(u"0.5x", 5),
         PowerLabel(u"0,5x", 5)},
        // A free label decides by its value alone, an exponent per value.
        {-1, kScaleLinear, 0, 10, true, false, 0, 1, 1e6, kNoTickExponent, PowerLabel(u"1x", 6), PowerLabel(u"1x", 6)},
        {-1, kScaleLinear, 0, 10, true, false, 0, 1, 5, kNoTickExponent, u"5.0", u"5,0"},
        {-1, kScaleLinear, 0, 10, true, false, 0, 1, kInf, kNoTickExponent, u"Infinite", u"Infinite"},
    };
    for (const bool comma : {false, true}) {
        NumberFormat = comma ? NumberFormatSettings{u',', u'.', u';'} : NumberFormatSettings{u'.', u',', u';'};
        for (const Row& r : rows) {
            // A free label has neither axis kind, so its row is written to the Y axis. The record
            // is shared by all rows, and the axis not written keeps the settings of an earlier
            // row.
            const GraphAxis axis = r.axisKind == kTickLabelXAxis ? GraphAxis::X : GraphAxis::Y;
            SetAxis(axis, r.scaleKind, r.start, r.end);
            SetOptions(r.powerOfTen, r.thousands, r.rotation);
            EXPECT_EQ(Label(r.axisKind, r.decimals, r.value, r.exponent), comma ? r.comma : r.point)
                << "value " << r.value << " axis " << r.axisKind << (comma ? " with a decimal comma" : "");
        }
    }
}

TEST_F(TickLabels, LabelsAreCutAtTheCallersCapacity)
{
    SetAxis(GraphAxis::Y, kScaleLinear, 0, 200000);
    SetOptions(true, false);
    // The span covers ten of the twelve characters. The last two are guards that must still hold #
    // after a label far longer than the span.
    WCHAR buffer[12];
    std::fill(buffer, buffer + 12, u'#');
    FormatTickLabel(false, kTickLabelYAxis, nullptr, graph_, 2, 0, 0, 0, 50000, 0, WideSpan(buffer, 10),
                    kNoTickExponent);
    EXPECT_EQ(buffer[10], u'#');
    EXPECT_EQ(buffer[11], u'#');
    // The label is cut, not dropped: its first five characters are those of the rich-text form.
    EXPECT_EQ(std::u16string(buffer, 5), u"{\\rtf");
}

TEST_F(TickLabels, AxisNumbersTakeTheirDecimalsFromMagnitudeOrStep)
{
    struct {
        // On a logarithmic axis this is the exponent, so 4.3 stands for 10^4.3 = 19952.6 and is
        // printed as 20,000.
        double value;
        bool logarithmic, thousands;
        // On a linear axis the step sets the decimals: 0.1 gives three, 0.25 two, 5 one, 50 none,
        // and 500 rounds to tens, so 1234 reads 1230. A step of 0 or NaN gives none.
        double step;
        int32_t defaultDecimals;
        const char16_t* text;
    } cases[] = {
        {-3, true, false, 0, 5, u"0.001"}, // 0.001: the default decimals
        {2.5, true, false, 0, 5, u"316"},  // 316.2...: none
        {4.3, true, true, 0, 5, u"20,000"}, // 19952.6...: rounded to hundreds
        {3.2, true, false, 0, 5, u"1580"}, // 1584.9...: rounded to tens
        {0.5, true, false, 0, 5, u"3.16"},
        {1.234, false, false, 0.25, 0, u"1.23"},
        {12.34, false, false, 5, 0, u"12.3"},
        {12.34, false, false, 50, 0, u"12"},
        {1234, false, false, 500, 0, u"1230"},
        {1.5, false, false, 0.1, 0, u"1.500"},
        {7, false, false, 0, 0, u"7"},
        {7, false, false, kNaN, 0, u"7"},
    };
    for (const auto& c : cases) {
        FixedString<64> text;
        FormatAxisNumber(c.value, c.logarithmic, c.thousands, c.step, c.defaultDecimals, text);
        EXPECT_EQ(text.view(), c.text) << c.value << " step " << c.step;
    }
    // Negative decimals round to the left of the point. The change from tens to hundreds comes
    // just above 10000, which itself still rounds to tens.
    EXPECT_EQ(DecimalsForMagnitude(10001, 9), -2);
    EXPECT_EQ(DecimalsForMagnitude(10000, 9), -1);
    EXPECT_EQ(DecimalsForMagnitude(0.01, 9), 9);
    // The decimals are clamped both ways, since steps this extreme would otherwise ask for
    // hundreds of places.
    EXPECT_EQ(DecimalsForStep(1e300), -kMaximumAxisDecimals);
    EXPECT_EQ(DecimalsForStep(1e-300), kMaximumAxisDecimals);
    EXPECT_EQ(DecimalsForStep(-1), 0);
}

} // namespace
