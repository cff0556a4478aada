// Dialog fields read and written as integers, reals, formulas, column
// letters and characters, in the locales of both decimal symbols, on a
// modeless dialog of real edit fields.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "app/base/dialog_values.h"
#include "app/base/number_format.h"
#include "platform/dialog/dialog_fixture.h"
#include "platform/controls.h"
#include "platform/testing.h"

namespace {

// Runs each test once per locale, on one edit field that SetUp creates in a modeless dialog. Tests
// either put text in with Type and read it through a GetDialogItem function, or write through a
// setter and compare what Shown returns. Expected texts spell the decimal symbol as D, and Local
// swaps in the one SetUp took from NumberFormat. The formula evaluator, the locale and
// DecimalsTyped are shared state outside the fixture, so tests set what they rely on.
constexpr int kField = 100;

// TRUE for WM_INITDIALOG leaves the first focus to the dialog manager; FALSE for other messages
// asks for the default handling.
INT_PTR CALLBACK PlainDialog(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

class DialogValues : public qvtest::DialogTest, public testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        QvSetLocalePreset(GetParam());
        // The preset has to be in place before InitStringModule, and the symbol is read after
        // both, so that decimal_ belongs to the locale under test.
        InitStringModule();
        decimal_ = NumberFormat.DecimalSymbol;
        qvtest::TemplateWriter t(WS_POPUP | WS_CAPTION, 0, 0, 160, 60, u"Values");
        t.Item(WC_EDITW, u"", kField, WS_TABSTOP | ES_AUTOHSCROLL, 10, 10, 100, 14);
        dialog_ = CreateDialogIndirectParamW(nullptr, t.Get(), nullptr, PlainDialog, 0);
        ASSERT_NE(dialog_, nullptr);
        SetDialogValueServices({});
    }
    void TearDown() override
    {
        SetDialogValueServices({});
        // Goes back to the default locale and initializes the string module again, so a comma does
        // not stay behind for other tests.
        QvSetLocalePreset(nullptr);
        InitStringModule();
        DialogTest::TearDown();
    }
    // The text with every "D" standing for the decimal symbol in effect.
    std::u16string Local(std::u16string text) const
    {
        // Replaces each capital D, so a text passed through Local cannot contain the letter
        // itself.
        for (char16_t& c : text)
            if (c == u'D') c = decimal_;
        return text;
    }
    void Type(const std::u16string& text) { SetDlgItemTextW(dialog_, kField, text.c_str()); }
    std::u16string Shown() const
    {
        WCHAR text[600] = {};
        GetDlgItemTextW(dialog_, kField, text, 600);
        return text;
    }

    HWND dialog_ = nullptr;
    char16_t decimal_ = u'.';
};

TEST_P(DialogValues, RealFieldsReadNumbersAndTheirDecimals)
{
    struct Case {
        std::u16string typed;
        bool ok;
        double value;
        int32_t decimals;
    };
    // The count covers the digits as typed: 1D250 has the value 1.25 but three decimals, the zero
    // included.
    const Case cases[] = {
        {u"1D250", true, 1.25, 3},
        {u"1D5E-3", true, 0.0015, 1}, // the count stops at the exponent
        {u"  -2  ", true, -2, 0},
        {u"", false, kMissingReal, -1},
        {u"1D2D3", false, kMissingReal, -1},
        // No evaluator is lent: a formula fails as a text that is no number.
        {u"SQRT(2)", false, kMissingReal, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed.begin(), c.typed.end()));
        Type(Local(c.typed));
        // Preset to -1, so the failing cases show that a failed read leaves the count untouched.
        DecimalsTyped = -1;
        // Starts at 0, so finding kMissingReal after a failure proves that the function wrote it.
        double value = 0;
        EXPECT_EQ(GetDialogItemReal(dialog_, kField, value), c.ok);
        EXPECT_DOUBLE_EQ(value, c.value);
        EXPECT_EQ(DecimalsTyped, c.decimals);
    }
}

TEST_P(DialogValues, AFormulaIsEvaluatedForRowZeroWithFourDecimals)
{
    // Static, so that the lambda can write to it without a capture.
    static int32_t askedRow = -1;
    SetDialogValueServices({[](WideView expression, int32_t row, double& number) {
        askedRow = row;
        // Sets 7 even when the answer is false; the read of "A+" below must then discard it and
        // give kMissingReal.
        number = 7;
        return expression.view() == u"A+B";
    }});
    Type(u"A+B");
    double value = 0;
    EXPECT_TRUE(GetDialogItemReal(dialog_, kField, value));
    EXPECT_EQ(value, 7);
    EXPECT_EQ(DecimalsTyped, 4);
    EXPECT_EQ(askedRow, 0);
    Type(u"A+");
    EXPECT_FALSE(GetDialogItemReal(dialog_, kField, value));
    EXPECT_EQ(value, kMissingReal);
}

TEST_P(DialogValues, RealsAreShownWithoutTrailingZerosAndMissingAsEmpty)
{
    SetDialogItemReal(dialog_, kField, 2.5, 4);
    EXPECT_EQ(Shown(), Local(u"2D5"));
    SetDialogItemReal(dialog_, kField, kMissingReal, 4);
    EXPECT_EQ(Shown(), u"");
    double value = 0;
    EXPECT_FALSE(GetDialogItemReal(dialog_, kField, value));
    EXPECT_EQ(value, kMissingReal);
    // Trailing zeros of the three decimals are dropped here too, while the exponent keeps three
    // digits.
    SetDialogItemRealExponent(dialog_, kField, 0.0015, 3);
    EXPECT_EQ(Shown(), Local(u"1D5E-003"));
}

TEST_P(DialogValues, IntegerFields)
{
    SetDialogItemInt(dialog_, kField, kMissingInteger);
    EXPECT_EQ(Shown(), u"");
    SetDialogItemInt(dialog_, kField, -12);
    EXPECT_EQ(Shown(), u"-12");
    const struct {
        std::u16string typed;
        bool ok;
        // A text is taken whole or not at all: 12x does not yield 12, and a real is refused
        // instead of being cut to 1.
        int32_t value;
    } cases[] = {{u"-12", true, -12}, {u"", false, 0}, {u"12x", false, 0}, {u"1D5", false, 0}};
    for (const auto& c : cases) {
        Type(Local(c.typed));
        // 99 is none of the expected values, so a 0 after a failure was written by the call.
        int32_t value = 99;
        EXPECT_EQ(GetDialogItemInt(dialog_, kField, value), c.ok);
        EXPECT_EQ(value, c.value);
    }
}

TEST_P(DialogValues, ColumnFieldsTakeLettersOnly)
{
    // Columns count from 0: XFD is 24 * 676 + 6 * 26 + 4 = 16384 as a count from 1, hence index
    // 16383.
    SetDialogItemColumn(dialog_, kField, 16383);
    EXPECT_EQ(Shown(), u"XFD");
    const struct {
        std::u16string typed;
        bool ok;
        int32_t column;
    } cases[] = {
        {u"xfd", true, 16383}, {u"A", true, 0}, {u"", false, 0},
        {u"A1", false, 0}, {u"[", false, 0}, {u"\u00e9", false, 0},
        {u"XFE", false, -1}, // past the last column: the index is kept as read
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed.begin(), c.typed.end()));
        Type(c.typed);
        int32_t column = 99;
        EXPECT_EQ(GetDialogItemColumn(dialog_, kField, column), c.ok);
        EXPECT_EQ(column, c.column);
    }
}

TEST_P(DialogValues, CharactersAndEmptyFields)
{
    SetDialogItemChar(dialog_, kField, u';');
    EXPECT_EQ(Shown(), u";");
    // Starts at 1 so that the 0 expected for the empty field must come from the call.
    WCHAR c = 1;
    Type(u"ab");
    EXPECT_TRUE(GetDialogItemChar(dialog_, kField, c));
    EXPECT_EQ(c, u'a');
    Type(u"");
    EXPECT_FALSE(GetDialogItemChar(dialog_, kField, c));
    EXPECT_EQ(c, 0);

    Type(u"   ");
    EXPECT_TRUE(IsDialogItemEmpty(dialog_, kField));
    Type(u" x ");
    EXPECT_FALSE(IsDialogItemEmpty(dialog_, kField));
    // Fields are read up to 263 characters: what stands beyond is not seen.
    Type(std::u16string(300, u' ') + u"x");
    EXPECT_TRUE(IsDialogItemEmpty(dialog_, kField));
}

// The suffix comes from the locale's first letter, en-US giving Point and de-DE Comma, because a
// test name may not contain the hyphen.
INSTANTIATE_TEST_SUITE_P(Locales, DialogValues, testing::Values("en-US", "de-DE"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return info.param[0] == 'e' ? std::string("Point") : std::string("Comma");
                         });

} // namespace
