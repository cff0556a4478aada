// The spacing of doubles, a tolerant equality test and thin wrappers over
// the C maths library for the formula language.
#pragma once

#include "mathlib/qvmath_api.h"

QVMATH_API double Eps(double x);
QVMATH_API int AlmostEqual(double a, double b);
QVMATH_API double Ceil(double x);
QVMATH_API double Floor(double x);
QVMATH_API double Mod(double a, double b);
QVMATH_API double Pow(double x, double y, int* ok);
QVMATH_API double ACos(double x, int* ok);
QVMATH_API double ASin(double x, int* ok);
QVMATH_API double ATan(double x, int* ok);
QVMATH_API double Atan2(double y, double x);
QVMATH_API double Cosh(double x, int* ok);
QVMATH_API double Sinh(double x, int* ok);
QVMATH_API double Tanh(double x, int* ok);
QVMATH_API double ACosh(double x, int* ok);
QVMATH_API double ASinh(double x, int* ok);
QVMATH_API double ATanh(double x, int* ok);
QVMATH_API double Hypot(double a, double b);
