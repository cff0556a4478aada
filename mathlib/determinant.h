// The determinant of a small matrix by cofactor expansion.
#pragma once

#include "mathlib/qvmath_api.h"

// rows: n pointers to rows of n doubles. 0 for n <= 0; NaN when memory for
// the minors runs out. The work grows as n!.
QVMATH_API double Determinant(double** rows, int n);
