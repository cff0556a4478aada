// Matrices made by formulas: the joining functions CBIND( and RBIND(, the
// constructors UNIT( .. RVEC( and the matrix literal between braces.
//
// Every size that comes from a formula is checked against the size rule of
// the matrix values (each dimension at least 1, the block below 2^31 bytes)
// before anything is allocated. Each handler leaves exactly one value on
// the stack: its result, or 0.0 with the run failed.
#pragma once

#include <cstdint>

#include "app/formula/formula_machine.h"

// Function codes of the joining functions and the constructors.
namespace matrix_code {
constexpr uint8_t kUnit = 2;
constexpr uint8_t kZero = 3;
constexpr uint8_t kMake = 7;
constexpr uint8_t kOnes = 16;
constexpr uint8_t kMagic = 36;
constexpr uint8_t kRandom = 37;
constexpr uint8_t kColumnBind = 38;
constexpr uint8_t kRowBind = 39;
constexpr uint8_t kColumnVector = 42;
constexpr uint8_t kRowVector = 43;
} // namespace matrix_code

// CBIND( and RBIND(: two or more pieces (values or ranges) side by side or
// one below the other. A piece that cannot be joined fails the call; the
// pieces are read to the closing bracket all the same.
void EvalMatrixBind(FormulaContext& context, uint8_t code);
// The constructors, with the position on the function's opcode.
void EvalMatrixConstructor(FormulaContext& context, uint8_t code);
// The matrix literal: column names, a single range or element expressions
// with rows separated; shorter rows are padded with the missing value.
void EvalMatrixLiteral(FormulaContext& context);

void RegisterMatrixConstructors();
