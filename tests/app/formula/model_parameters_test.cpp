/*
 * Checks how identifiers in a model formula become numbered parameter slots. The helpers either
 * list the names, separated by tabs, or compile the formula to bytes. Compiling also fills a
 * parameter table shared by the whole program, so the tests compile first and then count, copy or
 * search what that left behind.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/formula/compiler_state.h"
#include "app/formula/formula_code.h"
#include "app/formula/model_parameters.h"

namespace {

std::u16string ListNames(std::u16string_view formula)
{
    WCHAR text[2048] = {};
    ListModelParameterNames(WideView(formula), text);
    return std::u16string(text);
}

struct Model {
    bool Ok;
    std::vector<uint8_t> Code;
};

Model CompileModel(std::u16string_view formula)
{
    uint8_t code[kFormulaCodeCapacity];
    // Stays 0 if a failing compile never sets it, which makes the returned code empty.
    uint16_t length = 0;
    const bool ok = CompileModelFormula(WideView(formula), code, kFormulaCodeCapacity, length);
    return {ok, std::vector<uint8_t>(code, code + length)};
}

// "p1+p2+...+pn"
std::u16string Parameters(int n)
{
    std::u16string text;
    for (int i = 1; i <= n; ++i) {
        if (i > 1) text += u"+";
        text += u"p";
        for (char c : std::to_string(i)) text += char16_t(c);
    }
    return text;
}

TEST(ModelParametersTest, NamesInOrderOfFirstAppearance)
{
    EXPECT_EQ(ListNames(u"d+(a-d)/(1+(x/c)^b)"), u"d\ta\tc\tb");
    EXPECT_EQ(ListNames(u"a+b*x+c*x^2"), u"a\tb\tc");
    // x is the independent variable, and A and a are one parameter.
    EXPECT_EQ(ListNames(u"a+b*x"), u"a\tb");
    EXPECT_EQ(ListNames(u"A+a*x"), u"A");
    // A formula that fails still lists what it collected.
    EXPECT_EQ(ListNames(u"a+b*(x"), u"a\tb");
}

TEST(ModelParametersTest, ModelCodeRefersToSlots)
{
    const Model model = CompileModel(u"a+b*x");
    ASSERT_TRUE(model.Ok);
    // 38 is followed by a slot index: a is slot 0, b slot 1. x becomes 185 and takes no slot.
    EXPECT_EQ(model.Code, (std::vector<uint8_t>{38, 0, 10, 38, 1, 12, 185, 0}));
    EXPECT_EQ(ModelParameterCount(), 2);
    ModelParameter copy[kModelParameterSlots] = {};
    ASSERT_EQ(CopyModelParameters(copy), 2);
    EXPECT_EQ(std::u16string_view(copy[1].Name), u"b");
    // The largest finite double is what a newly collected parameter holds.
    EXPECT_EQ(copy[1].Value, 1.7976931348623157e308);
}

TEST(ModelParametersTest, TwentyFourWorkAndTheTwentyFifthIsAnError)
{
    const Model full = CompileModel(Parameters(24));
    EXPECT_TRUE(full.Ok);
    EXPECT_EQ(ModelParameterCount(), 24);
    const std::u16string text = Parameters(25);
    const Model over = CompileModel(text);
    EXPECT_FALSE(over.Ok);
    EXPECT_EQ(CompileError.Number, 9);
    // Just past p25: 9 names of 2 characters, 16 of 3 and 24 plus signs make 90.
    EXPECT_EQ(CompileError.Position, static_cast<int32_t>(text.size()));
    EXPECT_EQ(ModelParameterCount(), 24);
    // Starts as a valid slot, so the check below proves that a failed search overwrites it.
    uint8_t index = 0;
    EXPECT_FALSE(FindModelParameter(std::u16string_view(u"p25"), index));
    EXPECT_EQ(index, kNoModelParameter);
    EXPECT_EQ(FindOrAddModelParameter(std::u16string_view(u"p25")), kNoModelParameter);
    // p3 has a slot, yet a full table refuses this call too.
    EXPECT_EQ(FindOrAddModelParameter(std::u16string_view(u"P3")), kNoModelParameter);
}

TEST(ModelParametersTest, NoIdentifiersNoParameters)
{
    EXPECT_TRUE(CompileModel(u"1+2").Ok);
    ModelParameter copy[kModelParameterSlots] = {};
    EXPECT_EQ(CopyModelParameters(copy), 0);
    EXPECT_EQ(ListNames(u"1+2"), u"");
}

TEST(ModelParametersTest, LongNamesAreCutAndStillOneParameter)
{
    const std::u16string name(80, u'k');
    // Both names are cut to the same 63 characters, so they share one slot.
    EXPECT_EQ(ListNames(name + u"+" + name), std::u16string(63, u'k'));
}

int gChanges = 0;
void CountChange() { ++gChanges; }

TEST(ModelParametersTest, AddingAParameterCountsAsAChange)
{
    SetModelParameterChangeHook(CountChange);
    gChanges = 0;
    CompileModel(u"a+b+a");
    // The second a finds its slot and adds nothing.
    EXPECT_EQ(gChanges, 2);
    // The hook outlives the test unless it is cleared.
    SetModelParameterChangeHook(nullptr);
}

} // namespace
