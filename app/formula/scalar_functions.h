// The one- and two-argument maths functions of the formula machine: LOG(
// to FISHERZ2R( with one argument, MOD(, POWER(, ROUND(, ATAN2(, BETA(,
// the Bessel functions, RNDNORM( and PRND( with two. The arithmetic on a
// real is the scalar built-in's; here it is applied to whatever the
// argument is: a number, a complex value, a matrix or a worksheet range.
//
// A failing routine on a scalar fails the call and leaves its code in the
// maths error state; inside a matrix or a range a failing element becomes
// the missing value and the call goes on. Every handler leaves exactly one
// value on the stack.
#pragma once

#include "app/formula/formula_machine.h"
#include "app/matrix/complex_number.h"

using UnaryRoutine = double (*)(double);

// With the position on the function's opcode (behind the page byte):
// reads one argument item (an expression or a range) and pushes routine of
// it. EPS may come without an argument.
void EvalUnaryFunction(FormulaContext& context, UnaryRoutine routine);
// Reads two argument items and hands them to ApplyBinaryFunction.
void EvalBinaryFunction(FormulaContext& context, BinaryRoutine routine);

// The real-valued forms on a complex value: RE, IM, PHASE and ABS. False
// (x = 0) for every other routine.
bool ApplyComplexToReal(const ComplexNumber& z, UnaryRoutine routine, double& x);
// The complex form of a routine. False, with the missing value in both
// parts, when the routine has none for this z or fails; a failure of the
// numeric library's complex routine also fails the run.
bool ApplyComplexFunction(FormulaContext& context, const ComplexNumber& z, UnaryRoutine routine,
                          ComplexNumber& w);

// The real part of CSQRT(: the square root of x >= 0. Negative numbers
// are taken to the complex square root by the handler, which knows CSQRT(
// by this routine.
double RealSqrtForCsqrt(double x);
// PHASE( of a number: 0 for x >= 0, pi for x < 0.
double PhaseOfReal(double x);

// Registers these handlers and, with them, the density, distribution and
// variate functions of density_functions.h.
void RegisterScalarFunctions();
