// The incomplete beta function ratio I_x(a, b) of A. R. Didonato and
// A. H. Morris, ACM TOMS Algorithm 708 (1992): power series, recurrences,
// continued fraction and asymptotic expansions chosen by the arguments.
// Accuracy: about 14 significant digits for both w and w1 = 1 - w.
#pragma once

namespace mathlib {

// w = I_x(a, b), w1 = 1 - w, with y = 1 - x passed by the caller so that the
// smaller of the two is exact. error: 0 good; 1 a or b negative; 2 both 0;
// 3 x outside [0, 1]; 4 y outside [0, 1]; 5 x + y differs from 1; 6 x = a = 0;
// 7 y = b = 0. On an error w and w1 are 0.
void BetaRatio(double a, double b, double x, double y, double* w, double* w1, int* error);

}  // namespace mathlib
