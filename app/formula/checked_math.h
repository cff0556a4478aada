// Error-checking elementary maths: a domain error or an overflow is recorded
// in the maths error state and answered with a fixed substitute (0, or the
// error value where stated), never raised or returned as a stray infinity.
#pragma once

#include <cstdint>

// The largest double: marks a missing or invalid number.
constexpr double kErrorValue = 1.7976931348623157e308;

double CheckedSqrt(double x);
double CheckedLn(double x);
double CheckedLog10(double x);
double CheckedExp(double x);
double CheckedPower(double x, double y);
double IntegerPower(double x, int32_t n);
double CheckedSquare(double x);
double RoundToDecimals(double x, double n);
double CheckedGammaLn(double x);
// As CheckedGammaLn without clearing the state first.
double LogGamma(double x);
double CheckedMod(double x, double y);
double FloorReal(double x);
double FloorToWhole(double x);
double CeilReal(double x);
double TruncReal(double x);
// Rounds a positive x up to a 32-bit integer; saturates, and NaN gives 0.
int32_t CeilToInt(double x);
int32_t SignOfInt(int32_t n);
bool IsAlmostEqual(double a, double b);
bool IsAlmostZero(double x);
bool IsNonFinite(double x);
bool IsInvalidReal(double x);
void ResetMathError();
// Module initialiser: seeds the random generator from the clock and clears
// the maths error state.
void InitRandomGenerator();
