// The formula machine run on code from the real compiler, over a small
// fake sheet and fake workspace variables: operators and their type rules,
// literals, constants, references, the two-operand functions, the value
// stack's limits and the row entry points.
#include <gtest/gtest.h>

#include <cmath>

#include "app/base/date_time.h"
#include "tests/app/formula/machine_fixture.h"

namespace {

using namespace machine_test;
using FormulaMachineTest = MachineTest;

struct NumberRow {
    const char16_t* text;
    uint8_t kind;
    double value;
    int32_t code;
};

// Operators, precedence and the number rules.
TEST_F(FormulaMachineTest, OperatorsOnNumbers)
{
    const NumberRow rows[] = {
        {u"1+2*3", 1, 7, 0},
        {u"(1+2)*3", 1, 9, 0},
        {u"2^3^2", 1, 64, 0},
        {u"-2^2", 1, -4, 0},
        {u"2^(-1)", 1, 0.5, 0},
        {u"8/2/2", 1, 2, 0},
        {u"0.1+0.2=0.3", 1, 1, 0},
        {u"0.1+0.2<>0.3", 1, 1, 0},
        {u"3>2=1", 1, 1, 0},
        {u"1<=1", 1, 1, 0},
        {u"2>=3", 1, 0, 0},
        {u"1 AND 1", 1, 1, 0},
        {u"1 OR 0", 1, 1, 0},
        {u"2 AND 1", 1, 0, 0},
        {u"TRUE+FALSE", 1, 1, 0},
        {u"PI()", 1, 3.141592653589793, 0},
        {u"E()", 1, 2.718281828459045, 0},
        {u"LIGHTSPEED()", 1, 299792458, 0},
        {u"ROW", 1, 10, 0},
        {u"COLUMN", 1, 3, 0},
        {u"1.5e3", 1, 1500, 0},
        // Overflow is a non-finite result of finite operands.
        {u"1e200*1e-69", 1, 1e131, 0},
        {u"1e200/1e-200", 0, 0, 3},
        {u"1e308+1e308", 0, 0, 3},
        {u"-1e308-1e308", 0, 0, 3},
        {u"1/0", 0, 0, 2},
        {u"0*1e308", 1, 0, 0},
        {u"2^10", 1, 1024, 0},
        {u"0^-1", 0, 0, 79},
        {u"0^0", 0, 0, 79},
        {u"(-4)^0.5", 0, 0, 83},
        {u"(-8)^(1/3)", 0, 0, 82},
        // The first error wins.
        {u"1/0+0^0", 0, 0, 2},
    };
    for (const NumberRow& r : rows) {
        const Outcome o = Run(r.text);
        const std::string name(std::u16string_view(r.text).begin(), std::u16string_view(r.text).end());
        EXPECT_EQ(o.kind, r.kind) << name;
        if (r.kind == 1) {
            EXPECT_DOUBLE_EQ(o.number, r.value) << name;
        }
        EXPECT_EQ(o.code, r.code) << name;
    }
}

TEST_F(FormulaMachineTest, TextsComparedTrimmedAndFolded)
{
    const ResultCase rows[] = {
        {u"\"abc\"=\"ABC \"", 1, 0, nullptr},
        {u"\" abc\"=\"ABC\"", 1, 1, nullptr},
        {u"\"abc\"<\"abd\"", 1, 1, nullptr},
        {u"\"b\">\"A\"", 1, 1, nullptr},
        {u"\"ab\"+\"cd\"", 2, 0, u"abcd"},
        {u"\"ab\"-\"cd\"", 0, 0, nullptr},
        {u"\"ab\"*2", 0, 0, nullptr},
        {u"-\"ab\"", 2, 0, u"ab"},
        {u"\"a\" AND \"b\"", 0, 0, nullptr},
        {u"\"a\"=1", 1, 0, nullptr},
        {u"\"a\"<>1", 1, 1, nullptr},
        {u"\"a\"<1", 0, 0, nullptr},
        // One empty operand of "=" fails; two are compared.
        {u"\"\"=1", 0, 0, nullptr},
        {u"\"\"=\"\"", 1, 1, nullptr},
        {u"L3=1", 0, 0, nullptr},
        {u"L3<>1", 1, 1, nullptr},
        {u"L2", 2, 0, u"abc"},
    };
    for (const ResultCase& r : rows) ExpectResult(r, Run(r.formula));
}

TEST_F(FormulaMachineTest, ComplexValues)
{
    Outcome o = Run(u"1/(0+2i)");
    EXPECT_EQ(o.kind, 4);
    EXPECT_DOUBLE_EQ(o.complex.re, 0.0);
    EXPECT_DOUBLE_EQ(o.complex.im, -0.5);
    o = Run(u"1/(0+0i)");
    EXPECT_EQ(o.kind, 0);
    EXPECT_EQ(o.code, 2);
    o = Run(u"2i*2i");
    EXPECT_EQ(o.kind, 1);
    EXPECT_DOUBLE_EQ(o.number, -4.0);
    o = Run(u"L4+1");
    EXPECT_EQ(o.kind, 4);
    EXPECT_EQ(o.complex.re, 2.0);
    EXPECT_EQ(o.complex.im, 2.0);
    o = Run(u"3-L4");
    EXPECT_EQ(o.complex.re, 2.0);
    EXPECT_EQ(o.complex.im, -2.0);
    o = Run(u"L4=L4");
    EXPECT_EQ(o.kind, 1);
    EXPECT_EQ(o.number, 1.0);
    EXPECT_EQ(Run(u"L4<L4").kind, 0);
    // Powers against R: (1+2i)^(0.5+1i) and 2^(1i).
    o = Run(u"L4^(0.5+1i)");
    ASSERT_EQ(o.kind, 4);
    EXPECT_NEAR(o.complex.re, 0.1042330549168707, 1e-14);   // R: (1+2i)^(0.5+1i)
    EXPECT_NEAR(o.complex.im, 0.48309593926990946, 1e-14);
    o = Run(u"2^(1i)");
    ASSERT_EQ(o.kind, 4);
    EXPECT_NEAR(o.complex.re, 0.76923890136397211, 1e-14);  // R: 2^(1i)
    EXPECT_NEAR(o.complex.im, 0.63896127631363475, 1e-14);
    o = Run(u"L4^2");
    EXPECT_NEAR(o.complex.re, -3.0, 1e-14); // R: (1+2i)^2
    EXPECT_NEAR(o.complex.im, 4.0, 1e-14);
    o = Run(u"1i^2");
    EXPECT_EQ(o.kind, 1);
    EXPECT_NEAR(o.number, -1.0, 1e-15);
    EXPECT_EQ(Run(u"L4*1e308*1e308").code, 3);
}

TEST_F(FormulaMachineTest, MatrixOperators)
{
    struct Row {
        const char16_t* text;
        uint8_t kind;
        int rows, cols;
        std::vector<double> elements;
    } rows[] = {
        {u"5-F1", 3, 1, 2, {4, 3}},
        {u"F1-5", 3, 1, 2, {-4, -3}},
        {u"B1+C1", 3, 2, 2, {6, 8, 10, 12}},
        {u"C1-B1", 3, 2, 2, {4, 4, 4, 4}},
        {u"B1*2", 3, 2, 2, {2, 4, 6, 8}},
        {u"B1/2", 3, 2, 2, {0.5, 1, 1.5, 2}},
        {u"-B1", 3, 2, 2, {-1, -2, -3, -4}},
        // R: matrix(c(1,3,2,4),2) %*% matrix(c(5,7,6,8),2)
        {u"B1*C1", 3, 2, 2, {19, 22, 43, 50}},
        {u"B1&*C1", 3, 2, 2, {5, 12, 21, 32}},
        {u"C1&/B1", 3, 2, 2, {5, 3, 7.0 / 3, 2}},
        // R: 2 * solve(matrix(c(4,2,7,6),2))
        {u"2/D1", 3, 2, 2, {1.2, -1.4, -0.4, 0.8}},
        // R: matrix(c(1,3,2,4),2) %*% solve(matrix(c(4,2,7,6),2))
        {u"B1/D1", 3, 2, 2, {0.2, 0.1, 1.0, -0.5}},
        {u"B1^2", 3, 2, 2, {1, 4, 9, 16}},
        {u"2^B1", 3, 2, 2, {2, 4, 8, 16}},
        {u"B1=B1", 1, 0, 0, {}},
        {u"B1*E1", 0, 0, 0, {}},
        {u"B1/0", 0, 0, 0, {}},
        // The missing marker: carried element-wise, refused by the algebra.
        {u"G1*2", 3, 2, 2, {2, kErrorValue, 6, 8}},
        {u"G1+1", 3, 2, 2, {2, kErrorValue, 4, 5}},
        {u"G1*B1", 0, 0, 0, {}},
        {u"B1/G1", 0, 0, 0, {}},
        {u"1/G1", 0, 0, 0, {}},
        {u"B1+\"a\"", 0, 0, 0, {}},
    };
    for (const Row& r : rows) {
        const Outcome o = Run(r.text);
        const std::string name(std::u16string_view(r.text).begin(), std::u16string_view(r.text).end());
        ASSERT_EQ(o.kind, r.kind) << name;
        if (r.kind != 3) continue;
        EXPECT_EQ(o.rows, r.rows) << name;
        EXPECT_EQ(o.cols, r.cols) << name;
        ASSERT_EQ(o.matrix.size(), r.elements.size()) << name;
        for (size_t k = 0; k < r.elements.size(); ++k) EXPECT_NEAR(o.matrix[k], r.elements[k], 1e-14) << name << " " << k;
    }
    EXPECT_EQ(Run(u"B1/0").code, 2);
}

// ApplyBinaryFunction directly, for the routines the power operator does
// not reach.
TEST_F(FormulaMachineTest, BinaryFunctionTable)
{
    FormulaContext context(nullptr, 0, 0);
    VmRunState* outer = SwapCurrentRun(&context.run);
    const uint32_t depth = StackDepth();
    MatrixValue* m = NewRealMatrixValue(2, 2, 0.0);
    const double e[] = {1, 5, 7, 0};
    for (int k = 0; k < 4; ++k) RealElements(m)[k] = e[k];
    MatrixValue* wide = NewRealMatrixValue(2, 3, 1.0);
    const ComplexNumber none{0, 0};
    auto pop = [&](uint8_t& kind, double& n, MatrixValue*& mm, ComplexNumber& z) {
        WCHAR t[264];
        PopValue(n, WideSpan(t, 264), mm, z, kind);
    };
    uint8_t kind;
    double n;
    MatrixValue* out = nullptr;
    ComplexNumber z;
    // MOD(M, 3) element-wise; an element by 0 becomes the invalid real.
    ApplyBinaryFunction(context, CheckedMod, kVmMatrix, kVmNumber, 0, 3, m, nullptr, none, none);
    pop(kind, n, out, z);
    ASSERT_EQ(kind, kVmMatrix);
    EXPECT_EQ(RealElements(out)[1], 2.0);
    EXPECT_EQ(RealElements(out)[2], 1.0);
    FreeMatrixValue(&out);
    ApplyBinaryFunction(context, CheckedMod, kVmNumber, kVmMatrix, 7, 0, nullptr, m, none, none);
    pop(kind, n, out, z);
    ASSERT_EQ(kind, kVmMatrix);
    EXPECT_EQ(RealElements(out)[0], 0.0);
    EXPECT_EQ(RealElements(out)[1], 2.0);
    EXPECT_EQ(RealElements(out)[3], kErrorValue);
    EXPECT_TRUE(context.run.ok);
    FreeMatrixValue(&out);
    // Shapes that differ, and a complex operand of MOD, fail.
    ApplyBinaryFunction(context, CheckedMod, kVmMatrix, kVmMatrix, 0, 0, m, wide, none, none);
    EXPECT_FALSE(context.run.ok);
    pop(kind, n, out, z);
    context.run.ok = true;
    ApplyBinaryFunction(context, CheckedMod, kVmComplex, kVmNumber, 0, 2, nullptr, nullptr, {1, 1}, none);
    EXPECT_FALSE(context.run.ok);
    pop(kind, n, out, z);
    context.run.ok = true;
    // ROUND(COMPLEX(1.26, 2.34), 1) = 1.3 + 2.3i.
    ApplyBinaryFunction(context, RoundToDecimals, kVmComplex, kVmNumber, 0, 1, nullptr, nullptr, {1.26, 2.34}, none);
    pop(kind, n, out, z);
    EXPECT_EQ(kind, kVmComplex);
    EXPECT_NEAR(z.re, 1.3, 1e-15);
    EXPECT_NEAR(z.im, 2.3, 1e-15);
    EXPECT_TRUE(context.run.ok);
    // A text operand fails.
    ApplyBinaryFunction(context, CheckedPower, kVmNumber, kVmText, 2, 0, nullptr, nullptr, none, none);
    EXPECT_FALSE(context.run.ok);
    pop(kind, n, out, z);
    EXPECT_EQ(StackDepth(), depth);
    FreeMatrixValue(&m);
    FreeMatrixValue(&wide);
    SwapCurrentRun(outer);
}

TEST_F(FormulaMachineTest, References)
{
    // In cell (3, 10), opcode 27 with the column expression, written by hand: 5, +1, -1, 1-2.
    auto columnRef = [](Bytes expression) {
        return compiler_test::Code({27, expression, 22});
    };
    using compiler_test::Int;
    EXPECT_EQ(RunCode(columnRef(Int(5))).number, 50.0);
    EXPECT_EQ(RunCode(columnRef(compiler_test::Code({15, Int(1)}))).number, 40.0);
    EXPECT_EQ(RunCode(columnRef(compiler_test::Code({14, Int(1)}))).number, 20.0);
    EXPECT_EQ(RunCode(columnRef(compiler_test::Code({Int(1), 11, Int(2)}))).number, 20.0);
    // Two arguments: the first must be 0; more than two fail.
    EXPECT_EQ(RunCode(compiler_test::Code({27, Int(0), 25, Int(5), 22})).number, 50.0);
    EXPECT_EQ(RunCode(compiler_test::Code({27, Int(1), 25, Int(5), 22})).kind, 0);
    EXPECT_EQ(RunCode(compiler_test::Code({27, Int(0), 25, Int(0), 25, Int(5), 22})).kind, 0);
    // Columns by name: the current row, Name[5], Name[-1].
    EXPECT_EQ(Run(u"Weight").number, 30.0);
    EXPECT_EQ(Run(u"Weight[5]").number, 35.0);
    EXPECT_EQ(Run(u"Weight[-1]").number, 39.0);
    // Outside the sheet and excluded cells.
    Outcome o = RunCode(columnRef(Int(-4)));
    EXPECT_EQ(o.kind, 0);
    EXPECT_EQ(o.code, 200);
    o = RunCode(compiler_test::Code({compiler_test::Ref(3, 16384, 1), 0}));
    EXPECT_EQ(o.code, 200);
    o = RunCode(compiler_test::Ref(3, 0, 1048576));
    EXPECT_EQ(o.code, 200);
    bool excluded = false;
    double number = 0;
    WCHAR text[264];
    const Compiled c = Compile(u"=L5+1", 0, 3, 10);
    ClearMathError();
    EXPECT_EQ(ExecuteFormulaCode(3, 10, c.code.data(), kFormulaCodeCapacity, uint16_t(c.code.size()),
                                 excluded, number, WideSpan(text, 264)),
              0);
    EXPECT_TRUE(excluded);
    EXPECT_EQ(GetMathErrorCode(), 201);
    EXPECT_FALSE(EvaluateNumber(10, uint16_t(c.code.size()), c.code.data(), kFormulaCodeCapacity,
                                number, WideSpan(text, 264)));
    // Index lists on stored references.
    EXPECT_EQ(Run(u"E1[0,2]").matrix, (std::vector<double>{2, 5, 8}));
    EXPECT_EQ(Run(u"E1[2,0]").matrix, (std::vector<double>{4, 5, 6}));
    EXPECT_EQ(Run(u"E1[2,3]").number, 6.0);
    EXPECT_EQ(Run(u"E1[0,0]").kind, 0);
    EXPECT_EQ(Run(u"E1[4,1]").kind, 0);
    EXPECT_EQ(Run(u"D10[1,1]").number, 30.0); // a number cell takes indices 0 and 1
    EXPECT_EQ(Run(u"D10[2,1]").kind, 0);
    EXPECT_EQ(Run(u"L4[1,1]").kind, 0); // complex cell: an index list fails
    EXPECT_EQ(Run(u"L2[0,0]").kind, 0); // text cell
    // Workspace variables.
    EXPECT_EQ(Run(u"A").number, 42.0);
    EXPECT_EQ(Run(u"M[2,3]").number, 6.0);
    EXPECT_EQ(Run(u"M[0,1]").matrix, (std::vector<double>{1, 4, 7}));
}

std::u16string Nested(int ones)
{
    std::u16string text;
    for (int i = 1; i < ones; ++i) text += u"1+(";
    text += u"1";
    for (int i = 1; i < ones; ++i) text += u")";
    return text;
}

// A run holds 64 values; the next push fails the run and overwrites
// nothing, and the stack is back at its entry top.
TEST_F(FormulaMachineTest, SixtyFourValuesPerRun)
{
    Outcome o = Run(Nested(64));
    EXPECT_EQ(o.kind, 1);
    EXPECT_EQ(o.number, 64.0);
    o = Run(Nested(65));
    EXPECT_EQ(o.kind, 0);
    EXPECT_LE(StackNodeCount(), 1u + 64u + 1u);
    // A run nested above 63 values of its caller still gets its own 64.
    VmRunState outerRun;
    VmRunState* saved = SwapCurrentRun(&outerRun);
    for (int i = 0; i < 63; ++i) PushNumber(i);
    SwapCurrentRun(saved);
    o = Run(Nested(64));
    EXPECT_EQ(o.kind, 1);
    EXPECT_EQ(o.number, 64.0);
    EXPECT_EQ(StackDepth(), 63u);
    SetStackDepth(0);
}

TEST_F(FormulaMachineTest, StackOperations)
{
    VmRunState run;
    VmRunState* saved = SwapCurrentRun(&run);
    SetStackDepth(0);
    EXPECT_EQ(PopNumber(), 0.0);
    EXPECT_FALSE(run.ok);
    run.ok = true;
    PushComplex({2, 0});
    EXPECT_EQ(PopNumber(), 2.0);
    PushComplex({2, -0.0});
    EXPECT_EQ(PopNumber(), 2.0);
    PushComplex({2, 1e-300});
    EXPECT_EQ(PopNumber(), 0.0);
    EXPECT_FALSE(run.ok);
    run.ok = true;
    const double ints[] = {3.9, -3.9, 2147483647.0};
    const int32_t expected[] = {3, -3, 2147483647};
    for (int i = 0; i < 3; ++i) {
        PushNumber(ints[i]);
        EXPECT_EQ(PopInteger(), expected[i]);
    }
    EXPECT_TRUE(run.ok);
    PushNumber(2147483648.0);
    EXPECT_EQ(PopInteger(), 0);
    EXPECT_FALSE(run.ok);
    run.ok = true;
    PushNumber(std::nan(""));
    PopInteger();
    EXPECT_FALSE(run.ok);
    run.ok = true;
    std::u16string longText(300, u'x');
    PushText(WideView(longText.data(), 300));
    WCHAR text[300] = {};
    PopText(WideSpan(text, 300));
    EXPECT_EQ(WideView(text, 300).length(), 263u);
    // 1 x 1 matrices become scalars.
    MatrixValue* one = NewRealMatrixValue(1, 1, 7.5);
    PushMatrix(one, false);
    EXPECT_EQ(PopNumber(), 7.5);
    ComplexNumber z{1, 0};
    MatrixValue* c = NewComplexMatrixValue(1, 1, &z);
    PushMatrix(c, false);
    double n;
    MatrixValue* m = nullptr;
    ComplexNumber out;
    uint8_t kind;
    PopValue(n, WideSpan(text, 300), m, out, kind);
    EXPECT_EQ(kind, kVmNumber);
    EXPECT_EQ(n, 1.0);
    EXPECT_TRUE(run.ok);
    SwapCurrentRun(saved);
}

// Signing the number on top in place leaves what its pop and the push of
// the product leave; anything else on top, or no value of the run, is
// left to the caller.
TEST_F(FormulaMachineTest, TopNumberIsScaledAsAPopAndPushWould)
{
    VmRunState run;
    VmRunState* saved = SwapCurrentRun(&run);
    SetStackDepth(0);
    EXPECT_FALSE(ScaleTopNumber(-1.0)) << "empty";
    EXPECT_TRUE(run.ok);
    PushText(WideView(u"7"));
    EXPECT_FALSE(ScaleTopNumber(-1.0)) << "a text";
    EXPECT_EQ(StackDepth(), 1u);
    SetStackDepth(0);
    const double numbers[] = {2.5, -3.9, 0.0, 2147483648.0, -2147483647.0};
    for (const double x : numbers)
        for (const double factor : {1.0, -1.0}) {
            run.signMark = 1;
            PushNumber(x);
            run.signMark = 0;
            ASSERT_TRUE(ScaleTopNumber(factor));
            EXPECT_EQ(StackDepth(), 1u);
            run.signMark = 1;
            const double expected = factor * x;
            const double popped = PopNumber();
            EXPECT_EQ(popped, expected);
            EXPECT_EQ(std::signbit(popped), std::signbit(expected));
            EXPECT_EQ(run.signMark, 0) << "the mark of the push";
            PushNumber(x);
            ASSERT_TRUE(ScaleTopNumber(factor));
            const bool fits = std::fabs(expected) <= 2147483647.0;
            EXPECT_EQ(PopInteger(), fits ? static_cast<int32_t>(expected) : 0) << x;
            EXPECT_EQ(run.ok, fits);
            run.ok = true;
            EXPECT_EQ(StackDepth(), 0u);
        }
    SwapCurrentRun(saved);
}

// Untrusted code: no read past the length, no value left behind, kind 0.
TEST_F(FormulaMachineTest, MalformedCodeFails)
{
    const Bytes cases[] = {
        {99},
        {220, 5},
        {220},
        {200, 2, 0, 0},           // a real cut short
        {204, 1},                 // an int16 cut short
        {204, 1, 0, 10},          // an operand missing behind the operator
        {21, 204, 1, 0},          // an unclosed bracket
        {221, 'a', 0},            // a text without its zero
        {29, 5, 0, 'A', 0},       // a name longer than the code
        {208, 0, 1, 0},           // a reference cut short
        {27, 204, 5, 0},          // a column list without its end
        {60, 233},                // a list item cut short
        {14},
        {17, 17, 17},
    };
    for (const Bytes& code : cases) {
        const Outcome o = RunCode(code);
        EXPECT_EQ(o.kind, 0) << int(code[0]) << " size " << code.size();
    }
    // 1 = with one empty operand, and an unknown opcode behind a value.
    EXPECT_EQ(RunCode(compiler_test::Code({compiler_test::Int(1), 1, 221, 0, 0})).kind, 0);
    EXPECT_EQ(RunCode(compiler_test::Code({compiler_test::Int(1), 10, 99})).kind, 0);
}

TEST_F(FormulaMachineTest, RowEntryPoints)
{
    auto code = [](std::u16string_view text) { return Compile(u"=" + std::u16string(text), 0, -1, -1).code; };
    // An empty criterion passes; a result of 2 does not.
    EXPECT_TRUE(EvaluateCondition(4, 0, nullptr, kFormulaCodeCapacity));
    Bytes empty = {0};
    EXPECT_TRUE(EvaluateCondition(4, 1, empty.data(), kFormulaCodeCapacity));
    Bytes two = code(u"2");
    EXPECT_FALSE(EvaluateCondition(4, uint16_t(two.size()), two.data(), kFormulaCodeCapacity));
    Bytes yes = code(u"ROW=10");
    EXPECT_TRUE(EvaluateCondition(10, uint16_t(yes.size()), yes.data(), kFormulaCodeCapacity));
    EXPECT_FALSE(EvaluateCondition(9, uint16_t(yes.size()), yes.data(), kFormulaCodeCapacity));
    // The excluded cell makes the row fail.
    Bytes ex = code(u"L5=7");
    EXPECT_FALSE(EvaluateCondition(3, uint16_t(ex.size()), ex.data(), kFormulaCodeCapacity));
    // Coded values without a table: 1, 2, 0.7.
    struct Row {
        const char16_t* text;
        bool ok;
        int32_t code;
    } rows[] = {{u"1", true, 1}, {u"2", false, -1}, {u"0.7", true, 0}, {u"\"x\"", false, -1}};
    for (const Row& r : rows) {
        Bytes c = code(r.text);
        int32_t result = 99;
        EXPECT_EQ(EvaluateCodedValue(nullptr, 1, uint16_t(c.size()), c.data(), kFormulaCodeCapacity, result), r.ok);
        EXPECT_EQ(result, r.code);
    }
    ValueCodingTable table{};
    table.values[0] = 5;
    table.values[1] = 7;
    table.valueCodes[0] = 1;
    table.valueCodes[1] = 2;
    table.valueCount = 2;
    const std::u16string yesText = u"Yes";
    std::copy(yesText.begin(), yesText.end(), table.texts[0]);
    table.textCodes[0] = 3;
    table.textCount = 1;
    int32_t result = 0;
    Bytes seven = code(u"3+4");
    EXPECT_TRUE(EvaluateCodedValue(&table, 1, uint16_t(seven.size()), seven.data(), kFormulaCodeCapacity, result));
    EXPECT_EQ(result, 2);
    Bytes yesCode = code(u"\"yES\"");
    EXPECT_TRUE(EvaluateCodedValue(&table, 1, uint16_t(yesCode.size()), yesCode.data(), kFormulaCodeCapacity, result));
    EXPECT_EQ(result, 3);
    Bytes six = code(u"6");
    EXPECT_FALSE(EvaluateCodedValue(&table, 1, uint16_t(six.size()), six.data(), kFormulaCodeCapacity, result));
    EXPECT_EQ(result, -1);
    // Texts.
    double number = 0;
    EXPECT_TRUE(EvaluateExpressionText(WideView(u"2*ROW"), 21, number));
    EXPECT_EQ(number, 42.0);
    EXPECT_FALSE(EvaluateExpressionText(WideView(u""), 21, number));
    WCHAR text[264];
    EXPECT_EQ(EvaluateFormulaText(-1, 4, WideView(u"1+1"), WideSpan(text, 264), true), 2.0);
    EXPECT_EQ(std::u16string(WideView(text, 264).view()), u"2");
    Bytes five = code(u"2.5*2");
    EvaluateToText(0, 1, uint16_t(five.size()), five.data(), kFormulaCodeCapacity, WideSpan(text, 264));
    EXPECT_EQ(std::u16string(WideView(text, 264).view()), u"5");
    EXPECT_EQ(StackDepth(), 0u);
}

// Typed columns show a number as a date, a time or both; a number that is
// no day serial falls back to the plain form.
TEST_F(FormulaMachineTest, TextsOfDateAndTimeColumns)
{
    struct Form {
        uint8_t type;
        const char16_t* formula;
        void (*expected)(double, WideSpan);
        double value;
    };
    const Form forms[] = {
        // Python: date(2021, 3, 5).toordinal() - 657436 = 80418
        {2, u"80418", FormatDate, 80418},
        {3, u"0.75", FormatTime, 0.75},
        {4, u"80418.5", FormatDateTime, 80418.5},
    };
    for (const Form& f : forms) {
        const Bytes code = Compile(f.formula, 0, -1, -1).code;
        WCHAR text[264], expected[264];
        EvaluateToText(f.type, 1, uint16_t(code.size()), code.data(), kFormulaCodeCapacity, WideSpan(text, 264));
        f.expected(f.value, WideSpan(expected, 264));
        EXPECT_NE(WideView(expected, 264).length(), 0u);
        EXPECT_EQ(std::u16string(WideView(text, 264).view()), std::u16string(WideView(expected, 264).view()));
    }
    const Bytes negative = Compile(u"-5", 0, -1, -1).code;
    WCHAR text[264];
    EvaluateToText(2, 1, uint16_t(negative.size()), negative.data(), kFormulaCodeCapacity, WideSpan(text, 264));
    EXPECT_EQ(std::u16string(WideView(text, 264).view()), u"-5");
    const Bytes failing = Compile(u"1/0", 0, -1, -1).code;
    EvaluateToText(2, 1, uint16_t(failing.size()), failing.data(), kFormulaCodeCapacity, WideSpan(text, 264));
    EXPECT_EQ(std::u16string(WideView(text, 264).view()), u"");
}

// An entry called inside a running evaluation keeps the caller's values.
TEST_F(FormulaMachineTest, EntriesInsideARunKeepTheStack)
{
    static Bytes inner;
    inner = Compile(u"ROW*2", 0, -1, -1).code;
    RegisterFormulaOperation(true, 250, [](FormulaContext& context) {
        context.reader.Byte();
        double number = 0;
        WCHAR text[264];
        EvaluateNumber(context.row, uint16_t(inner.size()), inner.data(), kFormulaCodeCapacity, number,
                       WideSpan(text, 264));
        PushNumber(number);
    });
    const Bytes code = compiler_test::Code({compiler_test::Int(1), 10, compiler_test::Int(2), 12, 220, 250});
    const Outcome o = RunCode(code, 3, 10);
    EXPECT_EQ(o.kind, 1);
    EXPECT_EQ(o.number, 41.0);
    RegisterFormulaOperation(true, 250, nullptr);
}

} // namespace

namespace {

// A variable linked to a cell is refreshed when the sheet changed since;
// one that stays stale, or is being refreshed, gives its name.
TEST_F(FormulaMachineTest, LinkedVariablesRefresh)
{
    gVariableA.linkedColumn = 1;
    gVariableA.linkedRow = 2;
    gVariableA.state = 5; // the current generation
    gRecalculations = 0;
    EXPECT_EQ(Run(u"A").number, 42.0);
    EXPECT_EQ(gRecalculations, 0);
    gVariableA.state = 4;
    gRefreshes = true;
    EXPECT_EQ(Run(u"A").number, 99.0);
    EXPECT_EQ(gRecalculations, 1);
    gVariableA.state = 4;
    gRefreshes = false;
    Outcome o = Run(u"A");
    EXPECT_EQ(o.kind, 2);
    EXPECT_EQ(o.text, u"A");
    gVariableA.state = kScriptVariableRefreshing;
    o = Run(u"A");
    EXPECT_EQ(o.text, u"A");
    // A name the workspace does not hold fails.
    EXPECT_EQ(RunCode({29, 1, 0, 'Z', 0}).kind, 0);
}

} // namespace
