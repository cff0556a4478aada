// The evaluator of formula code. The code keeps the tokens in written
// order, so it is parsed again at run time by recursive descent, computing
// on the value stack as it goes: comparisons, then + and -, then the
// products and quotients, then signs and powers, and the primary, which
// dispatches on an opcode to a literal, a constant, a reference or a
// built-in function. Every read of the code goes through the bounded
// reader; a read past the length ends the run as an error.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/base/sheet_dimensions.h"
#include "app/formula/code_reader.h"
#include "app/formula/value_stack.h"

// The state of one run of formula code.
struct FormulaContext {
    FormulaContext(const uint8_t* code, uint32_t capacity, uint32_t length)
        : reader(code, capacity, length), code(code), capacity(capacity)
    {
    }
    FormulaCodeReader reader;
    const uint8_t* code;
    uint32_t capacity;
    int32_t column = -1;
    int32_t row = 0;
    uint8_t columnType = 0;
    bool excluded = false;
    VmRunState run;
    // Brackets and arguments open at once; bounds the recursion.
    uint32_t nesting = 0;

    bool Ok() const { return run.ok && !reader.Malformed(); }
    void Fail() { run.ok = false; }
};

// An operation of the dispatch: reads its operands at the position, which
// points at its own opcode (after the page prefix for the second page),
// and leaves exactly one value on the stack.
using FormulaOperation = void (*)(FormulaContext& context);
// Function families register their handlers at start-up; an opcode
// without one fails the evaluation and pushes 0.0.
void RegisterFormulaOperation(bool secondPage, uint8_t opcode, FormulaOperation operation);
// A family's table of handlers, registered in one go.
struct FormulaOperationEntry {
    bool secondPage;
    uint8_t opcode;
    FormulaOperation operation;
};
template <size_t N>
void RegisterFormulaOperations(const FormulaOperationEntry (&entries)[N])
{
    for (const FormulaOperationEntry& entry : entries)
        RegisterFormulaOperation(entry.secondPage, entry.opcode, entry.operation);
}
// The end of a call that fails: the evaluation fails and 0.0 stands for
// the call's value, so the stack stays balanced.
void FailWithZero(FormulaContext& context);
// Whether the byte at the position is this one (false at the end).
bool NextIs(const FormulaContext& context, uint8_t byte);
// Steps over the byte when it is next; otherwise the code is not what the
// compiler writes and the run fails.
bool Expect(FormulaContext& context, uint8_t byte);
// Whether the opcode names an operation at all (built in or registered).
bool IsFormulaOperation(bool secondPage, uint8_t opcode);
// The operation the opcode has now (nil for none), and whether one is the
// machine's own reader of number literals.
FormulaOperation FormulaOperationAt(bool secondPage, uint8_t opcode);
bool IsLiteralOperation(FormulaOperation operation);
// Whether the opcode's operation is still the one the machine itself has
// for it (a literal, a constant, a bracket, a reference).
bool IsMachineBuiltInOperation(bool secondPage, uint8_t opcode, FormulaOperation operation);

void EvaluateExpression(FormulaContext& context);
void EvaluateAdditiveLevel(FormulaContext& context);
void EvaluateMultiplicativeLevel(FormulaContext& context);
void EvaluatePowerLevel(FormulaContext& context);
void EvaluatePrimary(FormulaContext& context);
bool NextComparisonOperator(FormulaContext& context, uint8_t& op);
// 0 a before b, 1 equal, 2 a after b; a is trimmed, both upper-cased.
int32_t CompareTexts(WideView a, WideView b);
void SkipFillerBytes(FormulaContext& context);
// With the position on an opcode: n arguments, each behind one byte.
void EvaluateArguments(FormulaContext& context, int32_t n);
void EvaluateOneArgument(FormulaContext& context);
// Over the opcode, then expressions separated by 25, then the closing
// byte; the number of expressions.
int32_t EvaluateArgumentList(FormulaContext& context);

// The physical and mathematical constants of the second page (E( and the
// constants from 195 on); false, with 0, for any other sub-opcode.
bool SecondPageConstantValue(uint8_t opcode, double& value);
// A routine of numbers called as the functions call them: on a clean maths
// error state, a code recorded before put back afterwards. True when it
// succeeded: for one argument a clean state, for two a clean code.
bool CallUnaryRoutine(double (*routine)(double), double x, double& r);
using BinaryRoutine = double (*)(double, double);
bool CallBinaryRoutine(BinaryRoutine routine, double a, double b, double& r);

// Two operands of any numeric kind through a two-argument routine: numbers
// directly, matrices element by element with a scalar spread over the
// other, complex values for the power and ROUND only. Pushes one value.
void ApplyBinaryFunction(FormulaContext& context, BinaryRoutine routine, uint8_t kind1,
                         uint8_t kind2, double number1, double number2,
                         const MatrixValue* matrix1, const MatrixValue* matrix2,
                         const ComplexNumber& complex1, const ComplexNumber& complex2);
// The routines the dispatch recognises by identity besides the power,
// ROUND and MOD (the scalar families name them when they register).
void SetBinaryRoutineIdentities(BinaryRoutine atan2, BinaryRoutine prnd);

// Counts the calls out of formulas into the script language, which may
// change any cell: a loop that read cells ahead of its rows reads again
// when a row's run made one.
void NoteScriptCall();
uint64_t ScriptCallCount();

// References.
bool IsValidCellPosition(int32_t column, int32_t row);
// True when the cell's value is a number; matrix and complex results are
// in the result slots; a failure fails the run.
bool FetchCellValue(FormulaContext& context, int32_t column, int32_t row, double& number,
                    WideSpan text);
void PushColumnValueRef(FormulaContext& context);
void PushCellValueRef(FormulaContext& context);
void PushStaticCellRef(FormulaContext& context);
void PushNamedValue(FormulaContext& context);
void PushMatrixElement(FormulaContext& context, int32_t i, int32_t j, const MatrixValue* m);
// Parses a reference instruction without fetching; other bytes leave the
// current cell.
bool ReadCellAddress(FormulaContext& context, int32_t& column, int32_t& row);
// As ReadCellAddress, but a number literal is pushed and gives false.
bool ReadRefOrNumberArgument(FormulaContext& context, int32_t& column, int32_t& row);
