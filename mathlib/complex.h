// Complex elementary functions on pairs of doubles (real part first). Each
// reads its inputs before it writes its output, so the output may be one of
// the inputs.
#pragma once

#include "mathlib/qvmath_api.h"

QVMATH_API double cArg(const double* z);
// The squared modulus, summed without scaling: 3 + 4i gives 25, while parts near 1e200 overflow to
// infinity although cAbs still finds a finite modulus.
QVMATH_API double cNorm(const double* z);
QVMATH_API int cAbs(const double* z, double* r);
QVMATH_API int cConj(const double* z, double* w);
QVMATH_API int cPolar(double r, double theta, double* w);
QVMATH_API int cAdd(const double* a, const double* b, double* w);
QVMATH_API int cSub(const double* a, const double* b, double* w);
QVMATH_API int cMul(const double* a, const double* b, double* w);
// A divisor of exactly zero writes 0 + 0i and returns 0, the one case here where a status is not
// 1. A NaN divisor writes NaN to both parts yet returns 1.
QVMATH_API int cDiv(const double* a, const double* b, double* w);
QVMATH_API int cExp(const double* z, double* w);
QVMATH_API int cLog(const double* z, double* w);
QVMATH_API int cLog10(const double* z, double* w);
QVMATH_API int cSqrt(const double* z, double* w);
QVMATH_API int cSin(const double* z, double* w);
QVMATH_API int cCos(const double* z, double* w);
QVMATH_API int cTan(const double* z, double* w);
QVMATH_API int cSinh(const double* z, double* w);
QVMATH_API int cCosh(const double* z, double* w);
QVMATH_API int cTanh(const double* z, double* w);
QVMATH_API int cAsin(const double* z, double* w);
QVMATH_API int cAcos(const double* z, double* w);
QVMATH_API int cAtan(const double* z, double* w);
QVMATH_API int cAsinh(const double* z, double* w);
QVMATH_API int cAcosh(const double* z, double* w);
QVMATH_API int cAtanh(const double* z, double* w);
QVMATH_API int cPow2C(const double* z, const double* w, double* r);
QVMATH_API int cPowRC(double x, const double* w, double* r);
// A negative real z goes through its logarithm with angle pi, which gives the principal value: z =
// -8 with x = 1/3 yields about 1 + 1.732i, not -2.
QVMATH_API int cPowCR(const double* z, double x, double* r);
