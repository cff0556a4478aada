/*
 * Eigenvalues are found on a private copy, which is balanced, reduced to Hessenberg form and then
 * consumed by the QR iteration. The iteration works on the trailing active block, rows l to nn: it
 * looks for a negligible subdiagonal element, splits off one or two eigenvalues at the bottom, or
 * runs another double-shift sweep. Each eigenvalue is stored at the index of the diagonal position
 * it came from, so the results are not sorted. On failure, the entries already deflated at the
 * high end have been written.
 */
#include "app/matrix/eigenvalues.h"

#include "app/formula/checked_math.h"
#include "app/matrix/hessenberg.h"
#include "app/matrix/matrix_storage.h"

#include <algorithm>
#include <cmath>

namespace {

// Ordinary passes before an exceptional shift.
constexpr int kPassesBeforeExceptionalShift = 10;
// Passes allowed for one deflation, exceptional shifts included; a matrix
// holding NaN never deflates and would otherwise iterate for ever.
constexpr int kMaxPassesPerDeflation = 30;
// These two factors define the exceptional shift pair. With x = y = 0.75s and w = -0.4375s², the
// shifts have sum 1.5s and product xy - w = s², up to rounding.
constexpr double kShiftFactor = 0.75;
// One unit in the last place above 0.4375, not 0.4375 itself.
constexpr double kExceptionalShiftFactor = 0.43750000000000006;

} // namespace

bool RealMatrixEigenvalues(const double* a, uint64_t hr, uint64_t hc, ComplexNumber* result,
                           uint64_t resultHigh, uint32_t n)
{
    // The iteration reads element (0, 0) at once, so an empty matrix must not reach it.
    if (n == 0) return true;
    double* w = NewRealMatrix(n, n);
    if (w == nullptr) return false;
    const uint64_t whr = MatrixHighRow(w), whc = MatrixHighColumn(w);
    CopyRealMatrix(a, hr, hc, n, n, w, whr, whc);
    BalanceRealMatrix(w, whr, whc, n);
    bool ok = ReduceRealToHessenberg(w, whr, whc, n);
    if (ok) ok = HessenbergEigenvalues(w, whr, whc, result, resultHigh, n);
    // The copy is released whether or not the reduction and the iteration succeeded.
    FreeRealMatrix(&w, n, n);
    return ok;
}

bool HessenbergEigenvalues(double* h, uint64_t, uint64_t hc, ComplexNumber* result, uint64_t,
                           uint32_t n)
{
    const auto a = [h, hc](int64_t i, int64_t j) -> double& {
        return h[static_cast<uint64_t>(i) * (hc + 1) + static_cast<uint64_t>(j)];
    };
    // Signed indices are needed because the scans below count downwards and form l - 1 and m - 1.
    const int64_t order = n;
    // Row 0 contributes its diagonal element only.
    double anorm = std::fabs(a(0, 0));
    for (int64_t i = 1; i < order; ++i)
        for (int64_t j = i - 1; j < order; ++j)
            anorm += std::fabs(a(i, j));

    int64_t nn = order - 1;
    // Sum of the exceptional shifts taken off the diagonal so far; it is added back to each
    // eigenvalue when that is stored.
    double t = 0.0;
    int its = 0;
    int passes = 0;
    double p = 0.0, q = 0.0, r = 0.0, s = 0.0, w = 0.0, x = 0.0, y = 0.0, z = 0.0;
    for (;;) {
        // Moves up from the bottom to the first subdiagonal element too small to change the sum of
        // its diagonal neighbours. Rows l to nn then form the active block; l = 0 means that
        // nothing splits off.
        int64_t l = nn;
        while (l > 0) {
            s = std::fabs(a(l - 1, l - 1)) + std::fabs(a(l, l));
            if (s == 0.0) s = anorm;
            if (std::fabs(a(l, l - 1)) + s == s) break;
            --l;
        }
        x = a(nn, nn);
        if (l == nn) {
            result[nn] = ComplexNumber{x + t, 0.0};
            if (nn == 0) return true;
            --nn;
            its = 0;
            passes = 0;
            continue;
        }
        y = a(nn - 1, nn - 1);
        w = a(nn, nn - 1) * a(nn - 1, nn);
        if (l == nn - 1) {
            // The trailing 2 x 2 block has eigenvalues x + p ± sqrt(q). For rows (4, 2) and (1,
            // 3), y = 4, x = 3 and w = 2 give p = 0.5, q = 2.25 and z = 2, hence 5 and 3 - 2/2 =
            // 2.
            p = 0.5 * (y - x);
            q = p * p + w;
            z = CheckedSqrt(std::fabs(q));
            x += t;
            if (q >= 0.0) {
                // Adding the root with the sign of p avoids cancellation; the other eigenvalue
                // follows from the product of the two offsets, which is -w.
                z = p < 0.0 ? p - z : p + z;
                result[nn - 1] = ComplexNumber{x + z, 0.0};
                result[nn] = ComplexNumber{z == 0.0 ? x : x - w / z, 0.0};
            } else {
                result[nn - 1] = ComplexNumber{x + p, z};
                result[nn] = ComplexNumber{x + p, -z};
            }
            if (nn < 2) return true;
            nn -= 2;
            its = 0;
            passes = 0;
            continue;
        }
        // Unlike its, passes is not reset by an exceptional shift, so the limit holds for the
        // whole deflation. Passes 11 and 22 are the exceptional ones.
        if (passes == kMaxPassesPerDeflation) return false;
        ++passes;
        if (its < kPassesBeforeExceptionalShift) {
            ++its;
        } else {
            t += x;
            for (int64_t i = 0; i <= nn; ++i)
                a(i, i) -= x;
            s = std::fabs(a(nn, nn - 1)) + std::fabs(a(nn - 1, nn - 2));
            x = y = kShiftFactor * s;
            w = -kExceptionalShiftFactor * s * s;
            its = 0;
        }
        // Looks for the lowest row m where the sweep can start because two consecutive subdiagonal
        // elements are small enough; at worst it starts at l. Here nn is at least l + 2, so m + 2
        // stays in the block. p, q and r are the scaled first column of the double-shifted
        // product.
        int64_t m = nn - 2;
        for (;; --m) {
            z = a(m, m);
            r = x - z;
            s = y - z;
            p = (r * s - w) / a(m + 1, m) + a(m, m + 1);
            q = a(m + 1, m + 1) - z - r - s;
            r = a(m + 2, m + 1);
            s = std::fabs(p) + std::fabs(q) + std::fabs(r);
            p /= s;
            q /= s;
            r /= s;
            if (m == l) break;
            const double u = std::fabs(a(m, m - 1)) * (std::fabs(q) + std::fabs(r));
            const double v = std::fabs(p) * (std::fabs(a(m - 1, m - 1)) + std::fabs(z) +
                                             std::fabs(a(m + 1, m + 1)));
            if (u + v == v) break;
        }
        // Clears leftovers of the previous sweep below the subdiagonal, which is never zeroed
        // during a sweep. The new bulge is built up in these places and read back from them.
        a(m + 2, m) = 0.0;
        for (int64_t i = m + 3; i <= nn; ++i) {
            a(i, i - 2) = 0.0;
            a(i, i - 3) = 0.0;
        }
        // Each step reflects three rows and columns to push the bulge down by one; the last step,
        // k = nn - 1, has only two.
        for (int64_t k = m; k <= nn - 1; ++k) {
            if (k != m) {
                p = a(k, k - 1);
                q = a(k + 1, k - 1);
                r = k != nn - 1 ? a(k + 2, k - 1) : 0.0;
                x = std::fabs(p) + std::fabs(q) + std::fabs(r);
                if (x != 0.0) {
                    p /= x;
                    q /= x;
                    r /= x;
                }
            }
            s = CheckedSqrt(p * p + q * q + r * r);
            // Giving s the sign of p keeps p + s from cancelling.
            if (p < 0.0) s = -s;
            if (s == 0.0) continue;
            if (k == m) {
                if (l != m) a(k, k - 1) = -a(k, k - 1);
            } else {
                // The reflection turns the column into (-s, 0, 0), and x undoes the scaling. A
                // column (3, 4, 0) has x = 7 and s = 5/7, so -5 is stored.
                a(k, k - 1) = -s * x;
            }
            p += s;
            x = p / s;
            y = q / s;
            z = r / s;
            q /= p;
            r /= p;
            for (int64_t j = k; j <= nn; ++j) {
                p = a(k, j) + q * a(k + 1, j);
                if (k != nn - 1) {
                    p += r * a(k + 2, j);
                    a(k + 2, j) -= p * z;
                }
                a(k + 1, j) -= p * y;
                a(k, j) -= p * x;
            }
            // Row k + 3 is included because its subdiagonal element spreads into the bulge. Rows
            // above l are left alone, as only eigenvalues are wanted.
            const int64_t last = std::min(nn, k + 3);
            for (int64_t i = l; i <= last; ++i) {
                p = x * a(i, k) + y * a(i, k + 1);
                if (k != nn - 1) {
                    p += z * a(i, k + 2);
                    a(i, k + 2) -= p * r;
                }
                a(i, k + 1) -= p * q;
                a(i, k) -= p;
            }
        }
    }
}
