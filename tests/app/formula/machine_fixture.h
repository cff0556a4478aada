// The formula machine over code from the real compiler, a small fake sheet
// and fake workspace variables, with the function library registered. Run
// compiles a formula for a cell and evaluates it there; the cells the
// fixture fills are listed in SetUp.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/formula/checked_math.h"
#include "app/formula/formula_evaluation.h"
#include "app/formula/formula_machine.h"
#include "app/formula/function_library.h"
#include "app/formula/formula_sheet.h"
#include "app/formula/machine_services.h"
#include "app/formula/math_error.h"
#include "app/formula/value_stack.h"
#include "app/matrix/matrix_value.h"
#include "tests/app/formula/compiler_fixture.h"

namespace machine_test {

using compiler_test::Bytes;
using compiler_test::Compiled;

// One cell of the fake sheet. The kind decides which members FakeEvaluateCell hands over: text for
// a text, rows, cols and elements for a matrix, complex for a complex number. The number and the
// excluded flag are copied for every cell present.
struct FakeCell {
    uint8_t kind = 1;
    double number = 0.0;
    std::u16string text;
    Bytes matrix; // unused
    int rows = 0, cols = 0;
    std::vector<double> elements;
    ComplexNumber complex{0.0, 0.0};
    bool excluded = false;
};

// Keyed by column, then row, with column 0 for A and the row as a formula writes it: B1 is {1, 1}.
// The map lives for the whole process, which is why SetUp clears it.
inline std::map<std::pair<int32_t, int32_t>, FakeCell>& Sheet()
{
    static std::map<std::pair<int32_t, int32_t>, FakeCell> sheet;
    return sheet;
}
// Counts the calls of FakeEvaluateCell, absent cells included. SetUp leaves it alone, so a test
// has to zero it or compare two readings.
inline int gFetches = 0;

// Answers the machine's request for a cell. Numbers and texts go back through the parameters,
// while matrix and complex values go through the globals VmResultMatrix and VmResultComplex; the
// returned kind tells which to read.
inline uint8_t FakeEvaluateCell(int32_t column, int32_t row, bool& excluded, double& value, WideSpan text)
{
    ++gFetches;
    auto it = Sheet().find({column, row});
    if (it == Sheet().end()) {
        // A cell that is not in the map reads as an empty text. The excluded flag and the value
        // are left as the caller set them.
        text.terminate(0);
        return kVmText;
    }
    const FakeCell& cell = it->second;
    excluded = cell.excluded;
    value = cell.number;
    if (cell.kind == kVmText) {
        uint32_t n = 0;
        for (; n < cell.text.size(); ++n) text.put(n, cell.text[n]);
        text.terminate(n);
    } else if (cell.kind == kVmMatrix) {
        // The matrix of an earlier fetch is released first, since the global owns one matrix at a
        // time. The new one starts as zeros, and elements must not hold more than rows * cols
        // values because the loop writes all of them.
        FreeMatrixValue(&VmResultMatrix);
        VmResultMatrix = NewRealMatrixValue(cell.rows, cell.cols, 0.0);
        for (size_t k = 0; k < cell.elements.size(); ++k) RealElements(VmResultMatrix)[k] = cell.elements[k];
    } else if (cell.kind == kVmComplex) {
        VmResultComplex = cell.complex;
    }
    return cell.kind;
}
inline bool gRefreshes = false;
inline int gRecalculations = 0;
inline ScriptVariable gVariableA{};
// The linked cell's recalculation refreshes the variable when told to, as
// the script language does for a linked variable.
inline bool FakeRecalculate(int32_t, int32_t, double& value)
{
    ++gRecalculations;
    value = 0.0;
    if (gRefreshes) {
        // The 5 equals the value SetUp gives gGeneration, so the two match until a test moves the
        // generation.
        gVariableA.number = 99;
        gVariableA.state = 5;
    }
    return false;
}
inline void FakeCellText(int32_t, int32_t, WideSpan text) { text.terminate(0); }
inline int32_t FakeUsedColumn() { return 12; }
inline int32_t FakeUsedRow() { return 99; }

inline ScriptVariable gVariableM{};
inline MatrixValue* gMatrixM = nullptr;
// Knows two names, A and M. Another name gives null, so the lookup does not create variables.
inline ScriptVariable* FakeFindVariable(WideView name)
{
    if (name.view() == u"A") return &gVariableA;
    if (name.view() == u"M") return &gVariableM;
    return nullptr;
}
inline void FakeClearVariable(ScriptVariable*) {}
// Columns 7 to 10 map to types 1 to 4, so column 8 gives 2; other columns give 0.
inline int32_t FakeColumnType(int32_t column) { return column >= 7 && column <= 10 ? column - 6 : 0; }
inline void FakeHeading(int32_t, WideSpan heading) { heading.terminate(0); }
inline uint64_t gGeneration = 5;
inline uint64_t FakeGeneration() { return gGeneration; }

inline FakeCell Number(double x)
{
    FakeCell c;
    c.kind = kVmNumber;
    c.number = x;
    return c;
}
inline FakeCell Text(std::u16string text)
{
    FakeCell c;
    c.kind = kVmText;
    c.text = std::move(text);
    return c;
}
inline FakeCell Matrix(int rows, int cols, std::vector<double> elements)
{
    FakeCell c;
    c.kind = kVmMatrix;
    c.rows = rows;
    c.cols = cols;
    c.elements = std::move(elements);
    return c;
}

// A copy of what one run left in the parameters and globals, so it stays valid after the next run.
// For a complex matrix it keeps the real parts; a test that needs the imaginary parts must read
// VmResultMatrix before running another formula.
struct Outcome {
    uint8_t kind;
    double number;
    std::u16string text;
    int32_t code;
    std::vector<double> matrix; // row-major, real parts then nothing
    int rows = 0, cols = 0;
    ComplexNumber complex{0.0, 0.0};
};

// Run and RunCode are static and work through process-wide services, so free helpers can call them
// without a fixture object, but only between SetUp and TearDown.
class MachineTest : public compiler_test::CompilerTest {
public:
    void SetUp() override
    {
        CompilerTest::SetUp();
        InitFormulaMachineModule();
        RegisterFormulaFunctions();
        gGeneration = 5;
        SetFormulaMachineSheet({FakeEvaluateCell, FakeRecalculate, FakeCellText, FakeUsedColumn, FakeUsedRow});
        SetScriptVariableServices({FakeFindVariable, FakeClearVariable});
        SetFormulaSheetServices({FakeColumnType, FakeHeading, FakeGeneration});
        Sheet().clear();
        // Weight is column 3, Height column 4 (the compiler's fake names).
        Sheet()[{3, 10}] = Number(30);
        Sheet()[{4, 10}] = Number(40);
        Sheet()[{2, 10}] = Number(20);
        Sheet()[{5, 10}] = Number(50);
        Sheet()[{3, 5}] = Number(35);
        Sheet()[{3, 9}] = Number(39);
        Sheet()[{1, 1}] = Matrix(2, 2, {1, 2, 3, 4});      // B1
        Sheet()[{2, 1}] = Matrix(2, 2, {5, 6, 7, 8});      // C1
        Sheet()[{3, 1}] = Matrix(2, 2, {4, 7, 2, 6});      // D1
        Sheet()[{4, 1}] = Matrix(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}); // E1
        Sheet()[{5, 1}] = Matrix(1, 2, {1, 2});            // F1
        // A matrix cell with a missing element inside it, as opposed to a range that covers an
        // empty cell.
        Sheet()[{6, 1}] = Matrix(2, 2, {1, kErrorValue, 3, 4}); // G1
        Sheet()[{11, 2}] = Text(u"abc");  // A2
        Sheet()[{11, 3}] = Text(u"");     // A3, empty
        FakeCell z;
        z.kind = kVmComplex;
        z.complex = {1.0, 2.0};
        Sheet()[{11, 4}] = z; // L4
        FakeCell ex = Number(7);
        ex.excluded = true;
        Sheet()[{11, 5}] = ex; // L5
        gVariableA = {};
        gVariableA.number = 42;
        gVariableA.linkedColumn = kScriptVariableUnlinked;
        gVariableM = {};
        // Rebuilt as 1 to 9, row by row, for each test, so a change made by one test does not
        // reach the next.
        FreeMatrixValue(&gMatrixM);
        gMatrixM = NewRealMatrixValue(3, 3, 0.0);
        for (int k = 0; k < 9; ++k) RealElements(gMatrixM)[k] = k + 1;
        gVariableM.kind = kVmMatrix;
        // The variable shares this matrix and does not own it; gMatrixM is the pointer that gets
        // freed.
        gVariableM.matrix = gMatrixM;
        gVariableM.linkedColumn = kScriptVariableUnlinked;
    }
    void TearDown() override
    {
        // The services are emptied before gMatrixM is freed, because gVariableM still points to
        // that matrix.
        SetFormulaMachineSheet({});
        SetScriptVariableServices({});
        SetFormulaSheetServices({});
        FreeMatrixValue(&gMatrixM);
        FreeMatrixValue(&VmResultMatrix);
        CompilerTest::TearDown();
    }

    // Runs the text compiled for cell (column, row).
    static Outcome Run(std::u16string_view text, int32_t column = 3, int32_t row = 10)
    {
        // With the formula sign, so that cell names are references.
        const std::u16string formula = u"=" + std::u16string(text);
        const Compiled c = Compile(formula, 0, column, row);
        // This check does not stop the run, so code from a failed compilation is still executed
        // and the formula is named in the message.
        EXPECT_TRUE(c.ok) << std::string(text.begin(), text.end());
        return RunCode(c.code, column, row);
    }
    static Outcome RunCode(const Bytes& code, int32_t column = 3, int32_t row = 10)
    {
        ClearMathError();
        // The depth is compared after the run, so a formula that fails halfway must also leave the
        // value stack as it found it.
        const uint32_t before = StackDepth();
        bool excluded = false;
        // A start value that shows up in the outcome when the machine writes no number.
        double number = -1;
        WCHAR text[264] = {};
        uint8_t buffer[kFormulaCodeCapacity] = {};
        // The machine gets a writable copy in a zeroed buffer of full capacity, with the used
        // length passed separately. The code must fit kFormulaCodeCapacity, as the copy itself has
        // no limit.
        std::copy(code.begin(), code.end(), buffer);
        const uint8_t kind = ExecuteFormulaCode(column, row, buffer, kFormulaCodeCapacity,
                                                static_cast<uint16_t>(code.size()), excluded,
                                                number, WideSpan(text, 264));
        EXPECT_EQ(StackDepth(), before);
        Outcome o{};
        o.kind = kind;
        o.number = number;
        o.text = std::u16string(WideView(text, 264).view());
        o.code = GetMathErrorCode();
        if (kind == kVmMatrix && VmResultMatrix != nullptr) {
            o.rows = VmResultMatrix->rows;
            o.cols = VmResultMatrix->cols;
            for (uint64_t k = 0; k < ElementCount(VmResultMatrix); ++k)
                o.matrix.push_back(VmResultMatrix->kind == kComplexMatrixKind
                                       ? ComplexElements(VmResultMatrix)[k].re
                                       : RealElements(VmResultMatrix)[k]);
        }
        if (kind == kVmComplex) o.complex = VmResultComplex;
        return o;
    }
};

// One formula and the result it must give: kind 0 a failure, 1 a number,
// 2 a text.
struct ResultCase {
    const char16_t* formula;
    uint8_t kind;
    double number;
    const char16_t* text;
};

// The kind is asserted first because it decides which value means anything; for a failure nothing
// more is compared. The assertion leaves just this function, so ExpectResults goes on with its
// next case.
inline void ExpectResult(const ResultCase& c, const Outcome& o)
{
    const std::u16string_view formula(c.formula);
    const std::string name(formula.begin(), formula.end());
    ASSERT_EQ(o.kind, c.kind) << name;
    if (c.kind == kVmNumber) {
        EXPECT_DOUBLE_EQ(o.number, c.number) << name;
    } else if (c.kind == kVmText) {
        EXPECT_EQ(o.text, std::u16string(c.text)) << name;
    }
}

// The formulas run at the default cell, column 3 and row 10, which matters for those that refer to
// a named column.
inline void ExpectResults(std::initializer_list<ResultCase> cases)
{
    for (const ResultCase& c : cases) ExpectResult(c, MachineTest::Run(c.formula));
}

} // namespace machine_test
