// The arithmetic, rounding, number-theory, logarithm and power built-ins of
// the formula language and the real forms of the complex-part functions.
// Every built-in takes its arguments in formula order and answers a double;
// a failure is a code in the maths error state and a substitute result. The
// built-ins that are checked routines themselves (SQRT, CSQRT CheckedSqrt,
// SQUARE CheckedSquare, POWER CheckedPower, ROUND RoundToDecimals, LOG
// CheckedLog10, LN CheckedLn, EXP CheckedExp, MOD CheckedMod, INT FloorReal,
// FLOOR FloorToWhole, CEIL CeilReal, TRUNC TruncReal) are bound directly.
#pragma once

double BuiltinRnd(double n);
// RNDNORM: a normal draw from two uniforms of the main generator.
double RandomNormal(double mean, double sd);
double BuiltinAbs(double x);
double BuiltinSign(double x);
double BuiltinNot(double x);
double BuiltinOdd(double x);
double BuiltinFact(double x);
double BuiltinIsPrime(double x);
double BuiltinNextPrime(double x);
double BuiltinPrnd(double a, double b);
double BuiltinEps(double x);
double BuiltinLogit(double p);
double BuiltinALogit(double x);
double BuiltinFisherR2Z(double r);
double BuiltinFisherZ2R(double z);
double BuiltinRe(double x);
double BuiltinIm(double x);
double BuiltinPhase(double x);
double BuiltinConj(double x);
