// The gamma and beta functions: Gamma and GammaLn for positive arguments,
// Gamma2 for every real argument, and Beta.
#pragma once

#include "mathlib/qvmath_api.h"

QVMATH_API int Beta(double a, double b, double* result);
QVMATH_API double Gamma(double x, int* ok);
QVMATH_API double GammaLn(double x, int* ok);
QVMATH_API double Gamma2(double x);

// ln Gamma(y + 1) - (y + 0.5) ln y + y - ln sqrt(2 pi), for y >= 0.
double StirlingError(double y);
// ln Gamma(x) - ((x - 0.5) ln x - x + ln sqrt(2 pi)) for 10 <= x.
double LogGammaCorrection(double x);
