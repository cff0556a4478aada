// Reverse-communication root finding for monotone functions: a stepping
// search brackets the root (InvertMonotone), then the zero finder of J. C. P.
// Bus and T. J. Dekker (ACM TOMS 1, 1975, Algorithm R) narrows the bracket
// (FindBracketedZero). The caller evaluates the function: each call that
// returns status 1 asks for g(x) at the x it wrote, passed in on the next
// call. Both keep their state in process-wide statics (one search at a time).
#pragma once

namespace mathlib {

// Settings of the next InvertMonotone search: the search range, the first
// step max(absStep, relStep |x0|), the step multiplier and the tolerance
// max(absTol, relTol |x|).
void SetInvertMonotone(double low, double high, double absStep, double relStep, double stepMultiplier,
                       double absTol, double relTol);

// Start with *status = 0 and *x = the start value. Ends with status 0 (x is
// the root; a start value outside the range is returned as it is) or -1 (no
// root in the range: qleft tells whether it lies below the range, qhi whether
// g was above 0 at the end where the search stopped).
void InvertMonotone(int* status, double* x, double fx, bool* qleft, bool* qhi);

// Settings of the next FindBracketedZero: the bracket and the tolerance.
void SetFindBracketedZero(double xlo, double xhi, double absTol, double relTol);

// Start with *status = 0. Ends with status 0 and xlo (the best point) and xhi
// bracketing the zero within the tolerance, or -1 when g has the same sign at
// both ends (qleft, qhi as for InvertMonotone).
void FindBracketedZero(int* status, double* x, double fx, double* xlo, double* xhi, bool* qleft, bool* qhi);

}  // namespace mathlib
