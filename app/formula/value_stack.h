// The formula machine's value stack: every operand, argument and
// intermediate result of an evaluation is a slot of one process-wide
// array of fixed-size values, added on demand and reused. The
// result slots of the last evaluation and the table of cells whose
// formulas are running live here as well.
//
// Each run of formula code owns at most kValuesPerRun values above the top
// it found on entry; a nested run (a referenced cell, a user function, a
// script block) gets as many again above its caller's. A push beyond the
// run's share fails the evaluation and overwrites nothing.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/matrix/complex_number.h"
#include "app/matrix/matrix_value.h"

constexpr uint8_t kVmNumber = 1;
constexpr uint8_t kVmText = 2;
constexpr uint8_t kVmMatrix = 3;
constexpr uint8_t kVmComplex = 4;
constexpr uint32_t kVmTextCapacity = kNameCapacity;
constexpr uint32_t kValuesPerRun = 64;
constexpr int32_t kCellsInEvaluationMax = 56;

struct VmValue {
    uint8_t kind;
    int32_t integerPart;
    double number;
    MatrixValue* matrix; // owned
    ComplexNumber complex;
    // Before the text, so that a number's push and pop touch one line.
    uint8_t signMark;
    WCHAR text[kVmTextCapacity];
};

// The state of the running evaluation that the stack operations read and
// write: its ok flag and its current sign mark.
struct VmRunState {
    bool ok = true;
    uint8_t signMark = 0;
    // The depth of the stack when the run began; pushes stay below
    // floor + kValuesPerRun.
    uint32_t floor = 0;
};
// The state of the innermost running evaluation (a default one outside).
VmRunState& CurrentRun();
// Makes run the current one and gives back the one it replaces.
VmRunState* SwapCurrentRun(VmRunState* run);

void PushNumber(double x);
// The number on top of the stack times factor, as a pop of it and a push of
// the product leave the stack; false, with nothing changed, when the top
// is no number (or the run has no value of its own), and the caller pops.
bool ScaleTopNumber(double factor);
void PushInteger(int32_t n);
void PushText(WideView text);
void PushComplex(const ComplexNumber& z);
// Without copy the stack takes m over; nil pushes the invalid real.
void PushMatrix(MatrixValue* m, bool copy);
double PopNumber();
int32_t PopInteger();
// The out text is left alone when the value is not a text.
void PopText(WideSpan text);
bool PopNumberAndText(double& number, WideSpan text);
// matrix: nil or a new copy the caller owns.
void PopValue(double& number, WideSpan text, MatrixValue*& matrix, ComplexNumber& complex,
              uint8_t& kind);

// A value popped off the stack, with room for its text. A matrix it holds
// is its own and goes with it unless taken.
struct VmOperand {
    double number = 0.0;
    WCHAR text[kVmTextCapacity];
    MatrixValue* matrix = nullptr;
    ComplexNumber complex = {0.0, 0.0};
    uint8_t kind = 0;
    VmOperand() { text[0] = 0; }
    ~VmOperand()
    {
        if (matrix != nullptr) FreeMatrixValue(&matrix);
    }
    VmOperand(const VmOperand&) = delete;
    VmOperand& operator=(const VmOperand&) = delete;
    void Pop()
    {
        if (matrix != nullptr) FreeMatrixValue(&matrix);
        PopValue(number, WideSpan(text, kVmTextCapacity), matrix, complex, kind);
    }
    WideView Text() const { return WideView(text, kVmTextCapacity); }
    bool Empty() const { return kind != kVmNumber && text[0] == 0; }
    MatrixValue* TakeMatrix()
    {
        MatrixValue* m = matrix;
        matrix = nullptr;
        return m;
    }
};

// The number of values on the stack, and setting it back to an earlier
// count (values above are dropped; their matrices go when the nodes are
// reused).
uint32_t StackDepth();
void SetStackDepth(uint32_t depth);
// Slots used so far, the bottom one included.
uint32_t StackNodeCount();

// Result slots of the last evaluation through the entry points.
extern MatrixValue* VmResultMatrix;
extern ComplexNumber VmResultComplex;
extern uint8_t VmResultKind;

// Cells whose formulas are running: entry 1 is the outermost one (column
// -1 for a row evaluation).
extern int32_t CellsInEvaluationCount;
void SetCellInEvaluation(int32_t index, int32_t column, int32_t row);
bool IsCellInEvaluation(int32_t column, int32_t row);
// The cell of entry index (1 to CellsInEvaluationCount); false outside.
bool GetCellInEvaluation(int32_t index, int32_t& column, int32_t& row);
void OrderIntPair(int32_t& a, int32_t& b);

// The 32-bit integer part of a number: toward zero within the int32 range,
// else 0 (NaN too).
int32_t IntegerPartOf(double x);

void InitFormulaMachineModule();
void CloseFormulaMachine();
