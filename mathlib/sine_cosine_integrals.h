// The sine and cosine integrals Si(x) and Ci(x).
#pragma once

#include "mathlib/qvmath_api.h"

QVMATH_API int SinIntegral(double x, double* si);
QVMATH_API int CosIntegral(double x, double* ci);

// Both integrals at once; false when the series or the fraction does not
// converge.
bool SineCosineIntegrals(double x, double* si, double* ci);
