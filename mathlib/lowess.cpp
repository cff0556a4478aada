// LOWESS after Cleveland's published program: tricube distance weights,
// weighted linear fits, and bisquare robustness weights from 6 times the
// median absolute residual.
#include "mathlib/lowess.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "mathlib/qvmath.h"

namespace mathlib {

// Fits one value at xs from the window nleft..nright of x, which must be in ascending order. The
// weights in w are reshaped until the fit is simply the sum of w[j] * y[j]. On false, *ys is not
// written and the caller supplies the value.
bool LowessPoint(const double* x, const double* y, int n, double xs, double* ys, int nleft, int nright,
                 double* w, bool useRobustness, const double* rw)
{
    const double range = x[n - 1] - x[0];
    // The distance to the farther end of the window, so that the weights fall to 0 at its edge.
    const double h = std::max(xs - x[nleft], x[nright] - xs);
    const double h9 = 0.999 * h;
    const double h1 = 0.001 * h;
    double a = 0;
    int j = nleft;
    // Points tied with the right end of the window are taken in as well.
    while (j < n) {
        w[j] = 0;
        const double r = std::fabs(x[j] - xs);
        if (r <= h9) {
            if (r <= h1) {
                w[j] = 1;
            } else {
                // Tricube weight: at half the window width u = 0.5 and the weight is 0.875 cubed,
                // about 0.67.
                const double u = r / h;
                const double c = 1 - u * u * u;
                w[j] = c * c * c;
            }
            if (useRobustness) w[j] *= rw[j];
            a += w[j];
        } else if (x[j] > xs) {
            break;
        }
        ++j;
    }
    const int nrt = j - 1;
    if (a <= 0) return false;
    for (j = nleft; j <= nrt; ++j) w[j] /= a;
    if (h > 0) {
        a = 0;
        for (j = nleft; j <= nrt; ++j) a += w[j] * x[j];
        double b = xs - a;
        double c = 0;
        for (j = nleft; j <= nrt; ++j) c += w[j] * (x[j] - a) * (x[j] - a);
        // Fit a slope only where the points are spread out enough.
        if (std::sqrt(c) > 0.001 * range) {
            // Folds the slope into the weights: a is the weighted mean of x and c its weighted
            // spread. Without this step the fit is a plain weighted mean.
            b /= c;
            for (j = nleft; j <= nrt; ++j) w[j] *= b * (x[j] - a) + 1;
        }
    }
    double fit = 0;
    for (j = nleft; j <= nrt; ++j) fit += w[j] * y[j];
    *ys = fit;
    return true;
}

// Makes nsteps + 1 passes at most, and each pass after the first uses the weights in rw from the
// residuals before it. res does double duty: it is the weight buffer of LowessPoint during a pass
// and holds the residuals after it. x must be ascending and n at least 1, as y[0] is read in any
// case.
void Lowess(const double* x, const double* y, int n, double f, int nsteps, double delta, double* ys,
            double* rw, double* res)
{
    if (n < 2) {
        ys[0] = y[0];
        return;
    }
    // Points per local fit: at least two, at most n.
    const int ns = std::max(2, std::min(n, static_cast<int>(f * n + 1e-7)));
    for (int iter = 1; iter <= nsteps + 1; ++iter) {
        int nleft = 0;
        int nright = ns - 1;
        int last = -1;  // the last point actually fitted
        int i = 0;
        for (;;) {
            if (nright < n - 1) {
                // Move the window right while that narrows it.
                const double d1 = x[i] - x[nleft];
                const double d2 = x[nright + 1] - x[i];
                if (d1 > d2) {
                    ++nleft;
                    ++nright;
                    continue;
                }
            }
            if (!LowessPoint(x, y, n, x[i], &ys[i], nleft, nright, res, iter > 1, rw)) ys[i] = y[i];
            if (last < i - 1) {
                // Interpolate the points skipped since the last fit.
                const double denom = x[i] - x[last];
                // denom cannot be 0, because points tied with x[last] have already been copied and
                // last moved past them.
                for (int j = last + 1; j < i; ++j) {
                    const double alpha = (x[j] - x[last]) / denom;
                    ys[j] = alpha * ys[i] + (1 - alpha) * ys[last];
                }
            }
            last = i;
            const double cut = x[last] + delta;
            for (i = last + 1; i < n; ++i) {
                if (x[i] > cut) break;
                if (x[i] == x[last]) {
                    ys[i] = ys[last];
                    last = i;
                }
            }
            // Jumps to the last point within delta of the previous fit, but always at least one
            // ahead. For x = 0, 1, 2, 3 and delta = 2, the point after 0 to be fitted is 2, and 1
            // is interpolated.
            i = std::max(last + 1, i - 1);
            if (last >= n - 1) break;
        }
        for (int k = 0; k < n; ++k) res[k] = y[k] - ys[k];
        double sc = 0;
        for (int k = 0; k < n; ++k) sc += std::fabs(res[k]);
        sc /= n;
        if (iter > nsteps) break;
        for (int k = 0; k < n; ++k) rw[k] = std::fabs(res[k]);
        // cmad is 6 times the median absolute residual; for even n, 3 times the sum of the two
        // middle values. nth_element reorders rw, so the weights below are computed again from
        // res.
        const int m1 = n / 2;
        double cmad;
        std::nth_element(rw, rw + m1, rw + n);
        if (n % 2 == 0) {
            const int m2 = n - m1 - 1;
            const double upper = rw[m1];
            std::nth_element(rw, rw + m2, rw + n);
            cmad = 3 * (upper + rw[m2]);
        } else {
            cmad = 6 * rw[m1];
        }
        if (cmad < 1e-7 * sc) break;  // residuals effectively zero
        const double c9 = .999 * cmad;
        const double c1 = .001 * cmad;
        for (int k = 0; k < n; ++k) {
            const double r = std::fabs(res[k]);
            if (r <= c1) {
                rw[k] = 1;
            } else if (r <= c9) {
                // Bisquare weight: a residual of half cmad gets 0.75 squared, 0.5625, and one near
                // or beyond cmad gets 0.
                const double u = r / cmad;
                const double v = 1 - u * u;
                rw[k] = v * v;
            } else {
                rw[k] = 0;
            }
        }
    }
}

}  // namespace mathlib

// Smooths y in place and returns 1, or 0 with y untouched when n is not positive or memory runs
// out.
extern "C" QVMATH_API int LoessSmoothing(const double* x, double* y, int32_t n, double span)
{
    if (n <= 0) return 0;
    double f = span;
    // The negated test also replaces a NaN span by two thirds.
    if (!(f > 0 && f < 1)) f = 0.6666666666666666;
    const double delta = 0.01 * (x[n - 1] - x[0]);
    std::vector<double> fit, weights, residuals;
    try {
        fit.assign(static_cast<size_t>(n), 0.0);
        weights.assign(static_cast<size_t>(n), 0.0);
        residuals.assign(static_cast<size_t>(n), 0.0);
    } catch (...) {
        return 0;  // y is left as it was
    }
    // The fit goes to a separate buffer because every pass reads the original y again.
    mathlib::Lowess(x, y, n, f, 3, delta, fit.data(), weights.data(), residuals.data());
    std::copy(fit.begin(), fit.end(), y);
    return 1;
}
