// The fixed-arity functions of the formula machine that take plain numbers
// only: the densities (PDF...), distribution functions (CDF...) and random
// variates (RND...) of the common distributions, NOT(, HYPOT( and FISHER(.
// Each argument is an expression evaluated to a number; a text, a matrix
// or a complex value fails the call through the pop. A routine's domain
// error fails the call and leaves its code in the maths error state.
#pragma once

#include "app/formula/formula_machine.h"

using ScalarRoutine1 = double (*)(double);
using ScalarRoutine2 = double (*)(double, double);
using ScalarRoutine3 = double (*)(double, double, double);
using ScalarRoutine4 = double (*)(double, double, double, double);

// With the position on the function's opcode (behind the page byte): read
// the arguments and the closing byte, push routine(arguments).
void EvalScalarFunction1(FormulaContext& context, ScalarRoutine1 routine);
void EvalScalarFunction2(FormulaContext& context, ScalarRoutine2 routine);
void EvalScalarFunction3(FormulaContext& context, ScalarRoutine3 routine);
void EvalScalarFunction4(FormulaContext& context, ScalarRoutine4 routine);

// CDFPOISSON(: the probability of at most x events, Q(x + 1, lambda). The
// machine has always counted so; BuiltinCdfPoisson, which this shifts,
// keeps its own contract Q(x, lambda), fewer than x events.
double PoissonAtMost(double x, double lambda);
// FISHER(: the two-sided P value of Fisher's exact test of the table of
// the integer parts (a, b / c, d), or the missing value (the largest
// double) when the test cannot be computed.
double FisherTestOfCells(double a, double b, double c, double d);

void RegisterDensityFunctions();
