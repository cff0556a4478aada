/*
 * Exercises the per-column records of the worksheet through their setters and getters: width,
 * decimals, alignment, type, style flags, column formula and fill expression. Several tests also
 * look at the raw record through ColumnPropertiesEntry, because what is stored can differ from
 * what a getter answers. A value equal to the current default is stored as a marker and resolved
 * when read, so the StoreDefault variables are state that the tests change between calls.
 */
#include "app/formula/formula_code.h"
#include "worksheet_fixture.h"

namespace worksheet_test {
namespace {

using Columns = WorksheetTest;

TEST_F(Columns, WidthsFollowTheDefaultAndAreLimitedTo80)
{
    EXPECT_EQ(GetColumnWidth(3), 10);
    SetColumnWidth(3, 200);
    EXPECT_EQ(GetColumnWidth(3), 80);
    SetColumnWidth(3, 10); // equal to the default: stored as -1
    EXPECT_EQ(ColumnPropertiesEntry(3)->width, -1);
    StoreDefaultColumnWidth = 12;
    EXPECT_EQ(GetColumnWidth(3), 12) << "follows a later change of the default";
    // Zero also returns the column to the default: the answer is 12, not 0.
    SetColumnWidth(3, 0);
    EXPECT_EQ(GetColumnWidth(3), 12);
    // The limit of 80 holds for the default too, so 90 is answered as 80. Index 16384 is one past
    // the last column, 16383, and gets the same limited default.
    StoreDefaultColumnWidth = 90;
    EXPECT_EQ(GetColumnWidth(4), 80);
    EXPECT_EQ(GetColumnWidth(16384), 80);
}

TEST_F(Columns, DecimalsFollowTheDefaultWhichMayBeAutomatic)
{
    EXPECT_EQ(GetColumnDecimals(1), -1);
    SetColumnDecimals(1, 3);
    EXPECT_EQ(GetColumnDecimals(1), 3);
    SetColumnDecimals(1, -1); // the default
    EXPECT_EQ(static_cast<uint8_t>(ColumnPropertiesEntry(1)->decimals), 255);
    StoreDefaultDecimals = 2;
    EXPECT_EQ(GetColumnDecimals(1), 2);
    // The comparison is with the default at the time of the call. It is now 2, so setting 2 stores
    // the marker, just as -1 did before.
    SetColumnDecimals(1, 2);
    EXPECT_EQ(static_cast<uint8_t>(ColumnPropertiesEntry(1)->decimals), 255);
}

TEST_F(Columns, AlignmentWithoutARecordIsTheSettingAndARecordStartsRight)
{
    DefaultColumnAlignment = kAlignLeft;
    EXPECT_EQ(GetColumnAlignment(5), kAlignLeft);
    // Setting only the width creates the record, and from then on the record's own alignment
    // answers instead of the setting.
    SetColumnWidth(5, 20);
    EXPECT_EQ(GetColumnAlignment(5), kAlignRight);
    SetColumnAlignment(5, kAlignCentre);
    EXPECT_EQ(GetColumnAlignment(5), kAlignCentre);
}

TEST_F(Columns, TypeZeroOnAColumnWithoutARecordMakesNone)
{
    SetColumnType(7, kColumnGeneral);
    EXPECT_EQ(ColumnPropertiesEntry(7), nullptr);
    SetColumnType(7, kColumnDate);
    EXPECT_EQ(GetColumnType(7), kColumnDate);
    SetColumnType(16384, kColumnText);
    EXPECT_EQ(GetColumnType(16384), kColumnGeneral);
}

TEST_F(Columns, StylesDoNotMarkTheDocumentModified)
{
    // Zeroed so that only the calls below count; the width change at the end shows that the
    // counter does react.
    Record().modifiedTrue = 0;
    SetColumnFlags(2, kAttrBold);
    EXPECT_EQ(Record().modifiedTrue, 0);
    uint8_t style = 0;
    EXPECT_TRUE(GetColumnFlags(2, style));
    EXPECT_EQ(style, kAttrBold);
    EXPECT_FALSE(GetColumnFlags(3, style));
    SetColumnWidth(2, 5);
    EXPECT_GT(Record().modifiedTrue, 0);
}

TEST_F(Columns, AFormulaInTheLastColumnRaisesTheExtentAndAnEmptyCodeIsNoFormula)
{
    const uint8_t code[20] = {fc::kFormulaWithEquals, fc::kInteger16, 1, 0, 0};
    StoreColumnFormulaCode(16383, code, 20);
    EXPECT_EQ(LastUsedColumn, 16383);
    uint8_t out[kCellRecordCodeCapacity];
    uint16_t length = 0;
    EXPECT_TRUE(GetColumnFormulaCode(16383, out, length));
    EXPECT_EQ(length, 20);

    const uint8_t empty[4] = {0, 1, 2, 3};
    StoreColumnFormulaCode(4, empty, 4);
    FixedString<kCellTextCapacity> text;
    EXPECT_FALSE(GetColumnFormulaText(4, text));
    EXPECT_FALSE(HasColumnFormula(4));
    EXPECT_EQ(ColumnPropertiesEntry(4)->formula, nullptr) << "freed on the spot";
}

TEST_F(Columns, ATextFormulaRoundTripsAndAnEmptyTextRemovesIt)
{
    FixedString<64> text;
    CopyString(text, WideView(std::u16string_view(u"=5")));
    SetColumnFormula(3, text);
    EXPECT_TRUE(HasColumnFormula(3));
    SetColumnFormula(3, WideView(std::u16string_view(u"")));
    EXPECT_FALSE(HasColumnFormula(3));
}

TEST_F(Columns, TheFillExpressionIsKeptAsACopy)
{
    FixedString<64> text;
    CopyString(text, WideView(std::u16string_view(u"RAND(10)")));
    SetColumnFillFormula(6, text);
    // Changing the caller's buffer afterwards shows up a record that kept only a pointer: it would
    // answer XAND(10).
    text.units[0] = u'X';
    FixedString<64> out;
    GetColumnFillFormula(6, out);
    EXPECT_EQ(std::u16string(out.view()), u"RAND(10)");
    SetColumnFillFormula(6, WideView(std::u16string_view(u"")));
    GetColumnFillFormula(6, out);
    EXPECT_EQ(out.length(), 0u);
    FreeColumnProperties(6);
    EXPECT_EQ(ColumnPropertiesEntry(6), nullptr);
}

} // namespace
} // namespace worksheet_test
