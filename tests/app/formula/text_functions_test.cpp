// The text and logic functions on the machine over the fake sheet. Digests
// come from Python's hashlib over the UTF-8 bytes, RSHASH from a separate
// implementation of the hash in Python, the Roman numerals from the
// published definition of the five forms and its worked examples; the rest
// are worked by hand from the functions' rules.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/base/date_time.h"
#include "app/formula/text_functions.h"
#include "tests/app/formula/machine_fixture.h"

namespace {

using namespace machine_test;
using compiler_test::Locale;

// AGE is column N (13): 35 in row 10, nothing in row 11, 15 in row 12 and an
// excluded 40 in row 13.
constexpr int32_t kAgeColumn = 13;

int gUserFunctionCalls = 0;

// Stands in for the user-function call: counts, then steps over the call
// of f() and gives 1.
void FakeUserFunction(FormulaContext& context)
{
    ++gUserFunctionCalls;
    while (!context.reader.AtEnd() && context.reader.Byte() != fc::kCloseBracket) {
    }
    PushNumber(1.0);
}

int32_t gDecimals = -1;
int32_t FakeColumnDecimals(int32_t) { return gDecimals; }

class TextFunctionsTest : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        SetFormulaCompilerServices({FindScriptVariable, IsValidVariableName, FindUserFunction,
                                    FormulaX, GetColumnType, FindColumnWithAge,
                                    CleanHeadingName});
        Sheet()[{kAgeColumn, 10}] = Number(35);
        Sheet()[{kAgeColumn, 12}] = Number(15);
        FakeCell excluded = Number(40);
        excluded.excluded = true;
        Sheet()[{kAgeColumn, 13}] = excluded;
        gUserFunctionCalls = 0;
        gDecimals = -1;
    }
    void TearDown() override
    {
        RegisterFormulaOperation(false, fc::kUserFunction, nullptr);
        SetTextFunctionServices({});
        MachineTest::TearDown();
    }
    static int32_t FindColumnWithAge(WideView name)
    {
        if (name.view() == u"AGE") return kAgeColumn;
        return FindColumnByName(name);
    }
};

// --- logic ------------------------------------------------------------------

TEST_F(TextFunctionsTest, AndOrTakeOnlyExactZeroAndOne)
{
    ExpectResults({
        {u"AND(1,2)", 1, 1, nullptr},   // 2 is not false
        {u"AND(1,0,1)", 1, 0, nullptr},
        {u"OR(2,0)", 1, 0, nullptr},    // 2 is not true
        {u"OR(0,1)", 1, 1, nullptr},
        {u"OR(0,0,0,1,0)", 1, 1, nullptr},
        {u"AND(1,\"a\")", 0, 0, nullptr},
        {u"OR(1,1/0)", 0, 0, nullptr}, // no short cut
    });
}

TEST_F(TextFunctionsTest, IfForgetsOnlyTheBranchNotTaken)
{
    ExpectResults({
        {u"IF(1,5,1/0)", 1, 5, nullptr},
        {u"IF(0,1/0,5)", 1, 5, nullptr},
        {u"IF(1,1/0,5)", 0, 0, nullptr},
        {u"IF(0,5,1/0)", 0, 0, nullptr},
        {u"IF(0.1*3/0.3,\"yes\",\"no\")", 2, 0, u"yes"}, // 1 and an ulp
        {u"IF(2,\"yes\",\"no\")", 2, 0, u"no"},
        {u"IF(\"x\",1,2)", 0, 0, nullptr},
        {u"IF(1/0,1,2)", 0, 0, nullptr},
        {u"IF(0,1,IF(1,7,1/0))", 1, 7, nullptr},
    });
    // The error of the branch not taken is not the run's error.
    const Outcome o = Run(u"IF(1,5,1/0)");
    EXPECT_EQ(o.code, 0);
}

// A branch not taken that fails part way leaves the evaluator inside it;
// the rest of the formula must still be read from the end of the call.
TEST_F(TextFunctionsTest, IfGoesOnBehindAFailedBranch)
{
    ExpectResults({
        {u"IF(1,5,1/0+2)*10", 1, 50, nullptr},
        {u"IF(0,1/0+SUM(1,2),5)+1", 1, 6, nullptr},
        {u"IF(1,5,LEFT(1,2)+3)+1", 1, 6, nullptr},
        {u"CONCAT(IF(1,\"a\",1/0<2),\"b\")", 2, 0, u"ab"},
        // Nested lists in the branch: a call, a matrix literal, an index, a
        // user function (none is defined here, so it fails).
        {u"IF(0,SUM(1,LEFT(1,2)),5)+1", 1, 6, nullptr},
        {u"IF(1,5,{1,2|3,1/0}+1)+1", 1, 6, nullptr},
        {u"IF(1,5,M[1,LEFT(1,1)]+1)+1", 1, 6, nullptr},
        {u"IF(1,5,g(1,2)+1)+1", 1, 6, nullptr},
        {u"IF(1,IF(0,1/0+1,2)+1,1/0-1)*2", 1, 6, nullptr},
    });
}

// L5 holds an excluded 7: the row is excluded only when its branch is taken.
TEST_F(TextFunctionsTest, IfExcludesOnlyThroughTheBranchTaken)
{
    for (const auto& [formula, passes] : {std::pair{u"=IF(1,5,L5)", true}, {u"=IF(0,5,L5)", false}}) {
        const Compiled c = Compile(formula, 0, 3, 10);
        ASSERT_TRUE(c.ok);
        uint8_t buffer[kFormulaCodeCapacity] = {};
        std::copy(c.code.begin(), c.code.end(), buffer);
        double number = 0.0;
        WCHAR text[264] = {};
        EXPECT_EQ(EvaluateNumber(10, static_cast<uint16_t>(c.code.size()), buffer,
                                 kFormulaCodeCapacity, number, WideSpan(text, 264)),
                  passes);
        if (passes) {
            EXPECT_EQ(number, 5);
        }
    }
}

TEST_F(TextFunctionsTest, IfPassesMatricesThrough)
{
    const Outcome o = Run(u"IF(1,M,0)");
    ASSERT_EQ(o.kind, kVmMatrix);
    EXPECT_EQ(o.rows, 3);
    EXPECT_EQ(o.matrix[8], 9);
}

TEST_F(TextFunctionsTest, AnyComparesLikeWithLike)
{
    ExpectResults({
        {u"ANY(3,1,2,3)", 1, 1, nullptr},
        {u"ANY(3,1,2)", 1, 0, nullptr},
        {u"ANY(0.1+0.2,0.3)", 1, 1, nullptr},
        {u"ANY(\"B\",\"a\",\"b\")", 1, 1, nullptr},
        {u"ANY(1,\"1\")", 1, 0, nullptr},
        {u"ANY(1,1,1/0)", 0, 0, nullptr},
    });
}

// --- CATEGORIZE ---------------------------------------------------------------

TEST_F(TextFunctionsTest, CategorizeRunsNestedAndKeepsTheStack)
{
    UseLocale(Locale::Comma);
    ExpectResult({u"1+CATEGORIZE(\"AGE\";\"<20\";1;\">=20\";2)", 1, 3, nullptr},
          Run(u"1+CATEGORIZE(\"AGE\";\"<20\";1;\">=20\";2)"));
    EXPECT_EQ(Run(u"1+CATEGORIZE(\"AGE\";\"<20\";1;\">=20\";2)", 3, 12).number, 2);
}

// Cell O10 notes whether the running cell D10 is still among the cells in
// evaluation when CATEGORIZE's text reaches it: a circle through D10 must
// still be seen there.
bool gRunningCellSeen = false;
uint8_t EvaluateCellNotingCircle(int32_t column, int32_t row, bool& excluded, double& value,
                                 WideSpan text)
{
    if (column != 14 || row != 10) return FakeEvaluateCell(column, row, excluded, value, text);
    gRunningCellSeen = IsCellInEvaluation(3, 10);
    value = 1.0;
    return kVmNumber;
}

TEST_F(TextFunctionsTest, CategorizeKeepsTheCellsInEvaluation)
{
    SetFormulaMachineSheet({EvaluateCellNotingCircle, FakeRecalculate, FakeCellText, FakeUsedColumn, FakeUsedRow});
    CellsInEvaluationCount = 1;
    SetCellInEvaluation(1, 3, 10);
    gRunningCellSeen = false;
    EXPECT_EQ(Run(u"CATEGORIZE(\"=O10\",\"=1\",\"one\")").text, u"one");
    EXPECT_TRUE(gRunningCellSeen);
    EXPECT_EQ(CellsInEvaluationCount, 1);
}

// Cell O11 runs its formula, CATEGORIZE of its own value, whenever it is
// read, and knows no circle: only the bound on texts inside texts ends
// the chain.
std::vector<uint8_t> gSelfCode;
int gSelfRuns = 0;
uint8_t EvaluateCellRunningItself(int32_t column, int32_t row, bool& excluded, double& value,
                                  WideSpan text)
{
    if (column != 14 || row != 11) return FakeEvaluateCell(column, row, excluded, value, text);
    ++gSelfRuns;
    uint8_t buffer[kFormulaCodeCapacity] = {};
    std::copy(gSelfCode.begin(), gSelfCode.end(), buffer);
    return ExecuteFormulaCode(column, row, buffer, kFormulaCodeCapacity,
                              static_cast<uint16_t>(gSelfCode.size()), excluded, value, text);
}

TEST_F(TextFunctionsTest, CategorizeBoundsTextsInsideTexts)
{
    const char16_t* formula = u"=CATEGORIZE(\"=O11\",\"=1\",1,2)";
    gSelfCode = Compile(formula, 0, 14, 11).code;
    gSelfRuns = 0;
    SetFormulaMachineSheet({EvaluateCellRunningItself, FakeRecalculate, FakeCellText, FakeUsedColumn, FakeUsedRow});
    EXPECT_EQ(RunCode(gSelfCode, 14, 11).kind, 0);
    EXPECT_EQ(gSelfRuns, 8);
}

TEST_F(TextFunctionsTest, CategorizePicksTheFirstMatchOrTheDefault)
{
    const char16_t* pairs = u"CATEGORIZE(\"AGE\",\"<20\",\"young\",\">=20\",\"adult\")";
    EXPECT_EQ(Run(pairs, 3, 10).text, u"adult");
    EXPECT_EQ(Run(pairs, 3, 12).text, u"young");
    // An empty AGE shows as nothing and gives the empty text.
    const Outcome empty = Run(pairs, 3, 11);
    EXPECT_EQ(empty.kind, kVmText);
    EXPECT_EQ(empty.text, u"");

    const char16_t* withDefault = u"CATEGORIZE(\"AGE\",\"<10\",1,\">90\",2,9)";
    EXPECT_EQ(Run(withDefault, 3, 10).number, 9);
    EXPECT_EQ(Run(withDefault, 3, 11).text, u"");
    EXPECT_EQ(Run(u"CATEGORIZE(\"AGE\",\"<10\",1)", 3, 10).text, u"");
    // Both conditions hold: the first one counts.
    EXPECT_EQ(Run(u"CATEGORIZE(\"AGE\",\">1\",1,\">2\",2)", 3, 10).number, 1);
    EXPECT_EQ(Run(u"CATEGORIZE(\"AGE*2\",\"=70\",\"double\")", 3, 10).text, u"double");
}

TEST_F(TextFunctionsTest, CategorizeFailsOnBadArguments)
{
    ExpectResults({
        {u"CATEGORIZE(5,\"<20\",1)", 0, 0, nullptr},
        {u"CATEGORIZE(\"AGE\",20,1)", 0, 0, nullptr},
        {u"CATEGORIZE(\"AGE\",\"<20\",1/0)", 0, 0, nullptr},
    });
    // A comparison too long for the compiler is not read cut.
    Sheet()[{11, 20}] = Text(u"<" + std::u16string(261, u'1'));
    EXPECT_EQ(Run(u"CATEGORIZE(\"AGE\",L20,1,2)").kind, 0);
    Sheet()[{11, 20}] = Text(u"<" + std::u16string(259, u'1'));
    EXPECT_EQ(Run(u"CATEGORIZE(\"AGE\",L20,1,2)").number, 1);
    // A row whose AGE is excluded is excluded, as with AGE itself.
    const Outcome excluded = Run(u"CATEGORIZE(\"AGE\",\"<20\",1,2)", 3, 13);
    EXPECT_EQ(excluded.kind, 0);
    EXPECT_EQ(excluded.code, 201);
}

// The texts come from data: a user function or a script block in them is
// never run.
TEST_F(TextFunctionsTest, CategorizeRefusesScriptCalls)
{
    RegisterFormulaOperation(false, fc::kUserFunction, FakeUserFunction);
    EXPECT_EQ(Run(u"f()").number, 1);
    ASSERT_EQ(gUserFunctionCalls, 1);
    gUserFunctionCalls = 0;
    EXPECT_EQ(Run(u"CATEGORIZE(\"AGE\",\"<f()\",1,2)").kind, 0);
    EXPECT_EQ(Run(u"CATEGORIZE(\"f()+AGE\",\"<20\",1,2)").kind, 0);
    EXPECT_EQ(Run(u"CATEGORIZE(\"AGE\",\"<SCRIPT{a=1;}\",1,2)").kind, 0);
    EXPECT_EQ(gUserFunctionCalls, 0);
}

// --- conversions ------------------------------------------------------------

TEST_F(TextFunctionsTest, Conversions)
{
    ExpectResults({
        {u"CONVERT(1,\"in\",\"cm\")", 1, 2.54, nullptr},
        {u"CONVERT(1,\"in\",\"g\")", 0, 0, nullptr},
        {u"CONVERT(\"1\",\"in\",\"cm\")", 0, 0, nullptr},
        {u"STR(3.14159,2)", 2, 0, u"3.14"},
        {u"STR(2.5,-1)", 2, 0, u"2.5"},
        {u"STR(2.5,1E10)", 0, 0, nullptr},
        {u"STR(\"a\",1)", 0, 0, nullptr},
        {u"VAL(\"12.5\")", 1, 12.5, nullptr},
        {u"VAL(7)", 1, 7, nullptr},
        {u"VAL(\"abc\")", 0, 0, nullptr},
    });
}

TEST_F(TextFunctionsTest, CharactersAndCodes)
{
    ExpectResults({
        {u"CHAR(65)", 2, 0, u"A"},
        {u"CHAR(0)", 2, 0, u""},
        {u"CHAR(128512)", 2, 0, u"\U0001F600"},
        {u"LEN(CHAR(128512))", 1, 2, nullptr},
        {u"ULEN(CHAR(128512))", 1, 1, nullptr},
        {u"CODE(CHAR(128512))", 1, 128512, nullptr},
        {u"CODE(\"abc\")", 1, 97, nullptr},
        {u"CODE(\"\")", 1, 0, nullptr},
        {u"CHAR(1E10)", 0, 0, nullptr},
        {u"CHAR(-1E300)", 0, 0, nullptr},
        {u"ACHAR(65)", 2, 0, u"A"},
        {u"ACHAR(256)", 0, 0, nullptr},
        {u"ACHAR(-1)", 0, 0, nullptr},
        {u"ACHAR(1E300)", 0, 0, nullptr},
        {u"ACODE(\"AB\")", 1, 65, nullptr},
        {u"ACODE(CHAR(128512))", 0, 0, nullptr},
        {u"LEN(\"abc\")", 1, 3, nullptr},
        {u"LEN(5)", 0, 0, nullptr},
        {u"ULEN(5)", 0, 0, nullptr},
    });
}

TEST_F(TextFunctionsTest, HexadecimalTexts)
{
    ExpectResults({
        {u"DEC2HEX(0)", 2, 0, u""},
        {u"DEC2HEX(255)", 2, 0, u"FF"},
        {u"DEC2HEX(256)", 2, 0, u"0100"},
        {u"DEC2HEX(65535.9)", 2, 0, u"FFFF"},
        {u"DEC2HEX(4294967295)", 2, 0, u"FFFFFFFF"},
        {u"DEC2HEX(4294967296)", 0, 0, nullptr},
        {u"DEC2HEX(-1)", 0, 0, nullptr},
        {u"DEC2HEX(1E300)", 0, 0, nullptr},
        {u"DEC2HEX(\"ff\")", 0, 0, nullptr},
        {u"HEX2DEC(\"ff\")", 1, 255, nullptr},
        {u"HEX2DEC(10)", 1, 16, nullptr},
        {u"HEX2DEC(\"FFFFFFFF\")", 1, -1, nullptr},
        {u"HEX2DEC(\"123456789\")", 0, 0, nullptr},
        {u"HEX2DEC(\"\")", 0, 0, nullptr},
        {u"HEX2DEC(\"1G\")", 0, 0, nullptr},
    });
}

// The five forms: 0 classic to 4 simplified, with the worked examples of
// the published definition for 499 and 999.
TEST_F(TextFunctionsTest, RomanNumeralsInTheirFiveForms)
{
    ExpectResults({
        {u"ROMAN(499)", 2, 0, u"CDXCIX"},
        {u"ROMAN(499,0)", 2, 0, u"CDXCIX"},
        {u"ROMAN(499,1)", 2, 0, u"LDVLIV"},
        {u"ROMAN(499,2)", 2, 0, u"XDIX"},
        {u"ROMAN(499,3)", 2, 0, u"VDIV"},
        {u"ROMAN(499,4)", 2, 0, u"ID"},
        {u"ROMAN(999,0)", 2, 0, u"CMXCIX"},
        {u"ROMAN(999,1)", 2, 0, u"LMVLIV"},
        {u"ROMAN(999,2)", 2, 0, u"XMIX"},
        {u"ROMAN(999,3)", 2, 0, u"VMIV"},
        {u"ROMAN(999,4)", 2, 0, u"IM"},
        {u"ROMAN(2024)", 2, 0, u"MMXXIV"},
        {u"ROMAN(3999)", 2, 0, u"MMMCMXCIX"},
        {u"ROMAN(0)", 2, 0, u""},
        {u"ROMAN(4000)", 0, 0, nullptr},
        {u"ROMAN(-1)", 0, 0, nullptr},
        {u"ROMAN(1E300)", 0, 0, nullptr},
        {u"ROMAN(10,5)", 0, 0, nullptr},
        {u"ROMAN(10,-1)", 0, 0, nullptr},
        {u"ROMAN(\"X\")", 0, 0, nullptr},
        {u"ARABIC(\"MCMXCIX\")", 1, 1999, nullptr},
        {u"ARABIC(\"mmxxiv\")", 1, 2024, nullptr},
        {u"ARABIC(\"LDVLIV\")", 1, 499, nullptr},
        {u"ARABIC(\"ID\")", 1, 499, nullptr},
        {u"ARABIC(\"VX\")", 0, 0, nullptr},
        {u"ARABIC(\"XIZ\")", 0, 0, nullptr},
        {u"ARABIC(\"\")", 0, 0, nullptr},
        {u"ARABIC(12)", 0, 0, nullptr},
    });
}

// LibreOffice Calc 7.4: ROMAN(n; form) for the five forms, and ARABIC of
// each numeral giving n back.
TEST_F(TextFunctionsTest, RomanNumeralsAsCalcWritesThem)
{
    struct {
        int n;
        const char16_t* forms[5];
    } const cases[] = {
        {1, {u"I", u"I", u"I", u"I", u"I"}},
        {4, {u"IV", u"IV", u"IV", u"IV", u"IV"}},
        {9, {u"IX", u"IX", u"IX", u"IX", u"IX"}},
        {14, {u"XIV", u"XIV", u"XIV", u"XIV", u"XIV"}},
        {40, {u"XL", u"XL", u"XL", u"XL", u"XL"}},
        {45, {u"XLV", u"VL", u"VL", u"VL", u"VL"}},
        {49, {u"XLIX", u"VLIV", u"IL", u"IL", u"IL"}},
        {90, {u"XC", u"XC", u"XC", u"XC", u"XC"}},
        {99, {u"XCIX", u"VCIV", u"IC", u"IC", u"IC"}},
        {400, {u"CD", u"CD", u"CD", u"CD", u"CD"}},
        {450, {u"CDL", u"LD", u"LD", u"LD", u"LD"}},
        {490, {u"CDXC", u"LDXL", u"XD", u"XD", u"XD"}},
        {495, {u"CDXCV", u"LDVL", u"XDV", u"VD", u"VD"}},
        {499, {u"CDXCIX", u"LDVLIV", u"XDIX", u"VDIV", u"ID"}},
        {900, {u"CM", u"CM", u"CM", u"CM", u"CM"}},
        {950, {u"CML", u"LM", u"LM", u"LM", u"LM"}},
        {990, {u"CMXC", u"LMXL", u"XM", u"XM", u"XM"}},
        {995, {u"CMXCV", u"LMVL", u"XMV", u"VM", u"VM"}},
        {999, {u"CMXCIX", u"LMVLIV", u"XMIX", u"VMIV", u"IM"}},
        {1999, {u"MCMXCIX", u"MLMVLIV", u"MXMIX", u"MVMIV", u"MIM"}},
        {2024, {u"MMXXIV", u"MMXXIV", u"MMXXIV", u"MMXXIV", u"MMXXIV"}},
        {3999, {u"MMMCMXCIX", u"MMMLMVLIV", u"MMMXMIX", u"MMMVMIV", u"MMMIM"}},
    };
    for (const auto& c : cases) {
        for (int form = 0; form < 5; ++form) {
            const std::string n = std::to_string(c.n), f = std::to_string(form);
            const std::u16string roman = u"ROMAN(" + std::u16string(n.begin(), n.end()) + u"," +
                                         std::u16string(f.begin(), f.end()) + u")";
            const Outcome o = Run(roman);
            ASSERT_EQ(o.kind, kVmText) << n << " form " << f;
            EXPECT_EQ(o.text, std::u16string(c.forms[form])) << n << " form " << f;
            const Outcome back = Run(u"ARABIC(\"" + std::u16string(c.forms[form]) + u"\")");
            ASSERT_EQ(back.kind, kVmNumber) << n << " form " << f;
            EXPECT_EQ(back.number, c.n) << n << " form " << f;
        }
    }
    // Calc reads a numeral that repeats I four times, and refuses the others.
    ExpectResults({
        {u"ARABIC(\"IIII\")", 1, 4, nullptr},
        {u"ARABIC(\"VX\")", 0, 0, nullptr},
        {u"ARABIC(\"XIZ\")", 0, 0, nullptr},
    });
}

TEST_F(TextFunctionsTest, DigestsAndHashes)
{
    ExpectResults({
        // Python: hashlib.md5(t.encode("utf-8")).hexdigest()
        {u"MD5(\"abc\")", 2, 0, u"900150983cd24fb0d6963f7d28e17f72"},
        {u"MD5(\"\")", 2, 0, u"d41d8cd98f00b204e9800998ecf8427e"},
        {u"MD5(\"\u00e9\")", 2, 0, u"66ddcd97cfdeabb2f6fb8a999b4bc76f"},
        {u"MD5(CHAR(128512))", 2, 0, u"2a02eac39d716a70ecf37579185927b6"},
        {u"MD5(12)", 0, 0, nullptr},
        // Python, the hash over the UTF-16 units in 32 bits.
        {u"RSHASH(\"abc\")", 1, 2969643692.0, nullptr},
        {u"RSHASH(\"Quorvel\")", 1, 1270793060.0, nullptr},
        {u"RSHASH(CHAR(128512))", 1, 486607027.0, nullptr},
        {u"RSHASH(\"\")", 1, 0, nullptr},
    });
    // 200 characters of three UTF-8 bytes each: all 600 bytes are digested.
    // Python: hashlib.md5(("\u20ac" * 200).encode("utf-8")).hexdigest()
    const Outcome o = Run(u"MD5(REPT(\"\u20ac\",200))");
    EXPECT_EQ(o.text, u"e30cc79d8b2370c161bbf498f9da0292");
}

// --- texts ------------------------------------------------------------------

TEST_F(TextFunctionsTest, PiecesOfTexts)
{
    ExpectResults({
        {u"LEFT(\"abc\",0)", 2, 0, u""},
        {u"RIGHT(\"abc\",0)", 2, 0, u""},
        {u"LEFT(\"abc\",2)", 2, 0, u"ab"},
        {u"RIGHT(\"abc\",2)", 2, 0, u"bc"},
        {u"RIGHT(\"abc\",5)", 2, 0, u"abc"},
        {u"LEFT(\"abc\",257)", 2, 0, u"a"},
        {u"LEFT(\"abc\",-2)", 2, 0, u"ab"},
        {u"LEFT(\"abc\",1E10)", 0, 0, nullptr},
        {u"LEFT(5,1)", 0, 0, nullptr},
        {u"MID(\"abcdef\",2,3)", 2, 0, u"bcd"},
        {u"MID(\"abcdef\",5,10)", 2, 0, u"ef"},
        {u"MID(\"abcdef\",7,1)", 2, 0, u""},
        {u"MID(\"abcdef\",0,1)", 0, 0, nullptr},
        {u"MID(\"abcdef\",1,-1)", 0, 0, nullptr},
        // Not taken modulo 65536: the start lies far behind the text.
        {u"MID(\"abcdef\",65537,1)", 2, 0, u""},
        {u"MID(\"abcdef\",1E300,1)", 0, 0, nullptr},
        {u"REPT(\"ab\",3)", 2, 0, u"ababab"},
        {u"REPT(\"ab\",256)", 2, 0, u""},
        {u"LEN(REPT(\"ab\",200))", 1, 263, nullptr},
        {u"RIGHT(REPT(\"ab\",200),2)", 2, 0, u"ba"},
        {u"UPPER(\"abc\u00e9\")", 2, 0, u"ABC\u00c9"},
        {u"LOWER(\"ABC\")", 2, 0, u"abc"},
        {u"UPPER(5)", 1, 5, nullptr},
        {u"PROPER(\"hello wORLD\")", 2, 0, u"Hello World"},
        {u"REVERSE(\"abc\")", 2, 0, u"cba"},
        {u"REVERSE(CONCAT(\"a\",CHAR(128512)))", 2, 0, u"\U0001F600a"},
        {u"REVERSE(12.5)", 2, 0, u"5.21"},
        // Title case makes the sharp s two letters: 264 units, cut to 263.
        {u"LEN(PROPER(CONCAT(REPT(\"\u00df\",255),REPT(\"\u00df\",8))))", 1, 263, nullptr},
        {u"LEFT(PROPER(\"\u00df\u00df\"),3)", 2, 0, u"Ss\u00df"},
    });
}

TEST_F(TextFunctionsTest, ConcatJoinsTextsAndNumbers)
{
    ExpectResults({
        {u"CONCAT(\"x\",12.5)", 2, 0, u"x12.5"},
        {u"CONCAT(2.50000)", 2, 0, u"2.5"},
        {u"CONCAT(\"a\",1,\"b\",-3)", 2, 0, u"a1b-3"},
        {u"CONCAT(\"a\",1/0,\"b\")", 0, 0, nullptr},
        {u"LEN(CONCAT(REPT(\"x\",200),REPT(\"y\",200)))", 1, 263, nullptr},
    });
    UseLocale(Locale::Comma);
    EXPECT_EQ(Run(u"CONCAT(\"x\";12,5)").text, u"x12,5");
}

// A number shown by PROPER and REVERSE is written as its column shows it.
TEST_F(TextFunctionsTest, NumbersTakeTheColumnsDecimals)
{
    SetTextFunctionServices({FakeColumnDecimals});
    gDecimals = 3;
    EXPECT_EQ(Run(u"REVERSE(12.5)").text, u"005.21");
    gDecimals = -1;
    EXPECT_EQ(Run(u"PROPER(12.5)").text, u"12.5");
}

// Every number argument takes any double, the extremes included: those
// that become integers are checked first, and NaN fails them all.
TEST_F(TextFunctionsTest, NumberArgumentsTakeAnyDouble)
{
    const double nan = std::nan("");
    const double inf = HUGE_VAL;
    const double values[] = {nan, inf, -inf, 1.7976931348623157e308, -1.7976931348623157e308,
                             1e300, -1e300, 2147483648.0, -2147483649.0, 9223372036854775808.0,
                             4294967296.0, 65536.5, -0.5, 0.0};
    // Cell L30 holds the value.
    const char16_t* checked[] = {
        u"LEFT(\"abc\",L30)", u"RIGHT(\"abc\",L30)", u"REPT(\"ab\",L30)",
        u"MID(\"abc\",L30,1)", u"MID(\"abc\",1,L30)", u"CHAR(L30)", u"ACHAR(L30)",
        u"ROMAN(L30)", u"ROMAN(1,L30)", u"DEC2HEX(L30)", u"STR(1,L30)"};
    const char16_t* others[] = {
        u"STR(L30,2)", u"HEX2DEC(L30)", u"CONCAT(L30)", u"UPPER(L30)", u"REVERSE(L30)",
        u"PROPER(L30)", u"IF(L30,1,2)", u"AND(L30)", u"OR(L30)", u"ANY(L30,1)",
        u"CONVERT(L30,\"in\",\"cm\")", u"VAL(L30)"};
    for (double v : values) {
        Sheet()[{11, 30}] = Number(v);
        for (const char16_t* f : checked) {
            const Outcome o = Run(f);
            if (std::isnan(v)) {
                EXPECT_EQ(o.kind, 0) << std::string(f, f + std::u16string_view(f).size());
            }
        }
        for (const char16_t* f : others) Run(f);
    }
    Sheet()[{11, 30}] = Number(65536.5);
    EXPECT_EQ(Run(u"LEFT(\"abc\",L30)").text, u""); // 65536 is 0 modulo 256
    EXPECT_EQ(Run(u"DEC2HEX(L30)").text, u"010000");
}

// A number read from a date or time column is written as its column
// writes it (I is a date column, J a time column).
TEST_F(TextFunctionsTest, NumbersOfDateColumnsAreDates)
{
    Sheet()[{8, 10}] = Number(80000);
    Sheet()[{9, 10}] = Number(0.5);
    WCHAR date[264] = {}, time[264] = {};
    FormatDate(80000, WideSpan(date, 264));
    FormatTime(0.5, WideSpan(time, 264));
    ASSERT_NE(date[0], 0);
    EXPECT_EQ(Run(u"PROPER(I10)").text, std::u16string(WideView(date, 264).view()));
    EXPECT_EQ(Run(u"PROPER(J10)").text, std::u16string(WideView(time, 264).view()));
    EXPECT_EQ(Run(u"PROPER(80000)").text, u"80000"); // D10 is a number column
}

TEST_F(TextFunctionsTest, ParameterListNamesTheModelsParameters)
{
    const Outcome o = Run(u"@PARAMLIST(\"K1+K2*X+K1\")");
    ASSERT_EQ(o.kind, kVmText);
    EXPECT_EQ(o.text, u"K1\tK2");
    EXPECT_EQ(Run(u"@PARAMLIST(3)").kind, 0);
}

} // namespace
