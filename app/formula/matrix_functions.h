// The matrix built-ins of the formula language: the one- and two-matrix
// functions (INV( .. SUBSAMPLE(), reading their operands as ranges or
// values and handing the numerical work to the matrix engine, and the
// reading of a rectangle of worksheet cells into a matrix, which the
// joining functions, the matrix literal and the two-argument maths
// functions use as well.
//
// Every handler leaves exactly one value on the stack: its result, or 0.0
// with the run failed.
#pragma once

#include <cstdint>

#include "app/formula/formula_machine.h"
#include "app/formula/value_stack.h"
#include "app/matrix/matrix_value.h"

// Function codes of the one- and two-matrix functions.
namespace matrix_code {
constexpr uint8_t kInverse = 0;
constexpr uint8_t kNorm = 1;
constexpr uint8_t kTranspose = 4;
constexpr uint8_t kDeterminant = 5;
constexpr uint8_t kIndex = 6;
constexpr uint8_t kColumnCount = 8;
constexpr uint8_t kRowCount = 9;
constexpr uint8_t kMaximum = 10;
constexpr uint8_t kMinimum = 11;
constexpr uint8_t kSum = 12;
constexpr uint8_t kSumOfSquares = 13;
constexpr uint8_t kEigen = 14;
constexpr uint8_t kKronecker = 15;
constexpr uint8_t kRank = 17;
constexpr uint8_t kSingularValues = 18;
constexpr uint8_t kPseudoInverse = 19;
constexpr uint8_t kColumnMaxima = 20;
constexpr uint8_t kColumnMinima = 21;
constexpr uint8_t kColumnSums = 22;
constexpr uint8_t kColumnSumsOfSquares = 23;
constexpr uint8_t kRowMaxima = 24;
constexpr uint8_t kRowMinima = 25;
constexpr uint8_t kRowSums = 26;
constexpr uint8_t kRowSumsOfSquares = 27;
constexpr uint8_t kCrossProducts = 28;
constexpr uint8_t kTrace = 29;
constexpr uint8_t kDiagonal = 30;
constexpr uint8_t kCovariance = 31;
constexpr uint8_t kCorrelation = 32;
constexpr uint8_t kHessenberg = 33;
constexpr uint8_t kSolve = 34;
constexpr uint8_t kBalance = 35;
constexpr uint8_t kDeleteColumn = 40;
constexpr uint8_t kDeleteRow = 41;
constexpr uint8_t kResample = 44;
constexpr uint8_t kSubsample = 45;
} // namespace matrix_code

// What a matrix function reads behind its operands: the integers (INDEX:
// i then j; CDEL, RDEL: k; SUBSAMPLE: n) and the names of the workspace
// variables that receive further results (EIG: one; SVD: two).
struct MatrixFunctionArguments {
    int32_t integers[2] = {0, 0};
    int32_t integerCount = 0;
    WCHAR names[2][kVmTextCapacity] = {};
    int32_t nameCount = 0;
};

// The handler of the one- and two-matrix functions, with the position on
// the function's opcode (behind the page byte): reads the first operand,
// for SOLVE( and KRON( the second, then the integers and the names, and
// pushes the result.
void EvalMatrixFunction(FormulaContext& context, uint8_t code, bool secondOperand,
                        int32_t integerCount);
// The function on a matrix operand a (which the call may consume: *a is
// nil afterwards then) and, for SOLVE and KRON, b; the caller frees both.
// Pushes one value.
void ApplyMatrixFunction(FormulaContext& context, uint8_t code, MatrixValue** a,
                         const MatrixValue* b, const MatrixFunctionArguments& arguments);

// A new matrix of the rectangle's cells, rows outer and columns inner: a
// number is stored, a complex value makes the matrix complex (once) and is
// stored, any other cell gives the missing value (both parts when complex).
// Turned back into a real matrix when no imaginary part is left. Nil when
// the sheet cannot be read, the size is refused, memory runs out or the user
// stops the reading.
MatrixValue* MatrixFromCellRange(int32_t column1, int32_t row1, int32_t column2, int32_t row2);
// The reading behind it. Without allowComplex a complex cell is a missing
// value too; otherCells (when given) counts the cells that held neither a
// number nor an accepted complex value.
MatrixValue* ReadCellRectangle(int32_t column1, int32_t row1, int32_t column2, int32_t row2,
                               bool allowComplex, uint64_t* otherCells);

void RegisterMatrixFunctions();
