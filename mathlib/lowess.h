// W. S. Cleveland's robust locally weighted regression (LOWESS; J. Amer.
// Statist. Assoc. 74, 1979, and the 1981 program), used to draw smoothed
// curves through a scatter of points sorted by x.
#pragma once

namespace mathlib {

// Fitted values ys of y at each x (x ascending), with span f, nsteps
// robustness passes after the plain fit, and fits only at points more than
// delta beyond the last fitted abscissa (the others are interpolated).
// rw and res are work arrays of n values: robustness weights and residuals.
void Lowess(const double* x, const double* y, int n, double f, int nsteps, double delta, double* ys,
            double* rw, double* res);

// The local fit at xs over the window [nleft, nright] (0-based), with the
// weights written to w (n values) and multiplied by rw when useRobustness.
// Returns false when all weights are 0.
bool LowessPoint(const double* x, const double* y, int n, double xs, double* ys, int nleft, int nright,
                 double* w, bool useRobustness, const double* rw);

}  // namespace mathlib
