// The incomplete gamma function ratios P(a, x) and Q(a, x) of A. R. Didonato
// and A. H. Morris, ACM TOMS Algorithm 654 (1986), with Temme's uniform
// expansion near x = a.
#pragma once

namespace mathlib {

// p = P(a, x), q = Q(a, x). accuracy 0 asks for about 14 significant digits
// (tolerance 5e-15), 1 for 6 and any other value for 3. p = 2 signals an
// error: a or x negative, both 0, or P and Q indeterminate (x extremely close
// to a very large a).
void GammaRatio(double a, double x, double* p, double* q, int accuracy);

}  // namespace mathlib
