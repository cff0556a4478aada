// The unsymmetric eigensolver of Numerical Recipes, third edition (11.7),
// always with eigenvectors: balancing (B. N. Parlett and C. Reinsch, 1969),
// reduction to Hessenberg form by stabilised elementary similarity
// transformations, their accumulation, the shifted QR algorithm with
// back-substitution for the eigenvectors (hqr2 of the Handbook for
// Automatic Computation), undoing the balancing, and a sort by decreasing
// modulus.
#include "mathlib/eigen.h"

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <complex>
#include <cstdio>
#include <new>
#include <vector>

namespace {

// It is the relative size at which a subdiagonal element counts as zero, and with the norm it also
// replaces zero pivots in the back-substitution.
const double kEps = 2.220446049250313e-16;  // 2^-52
// The count restarts after each deflation, so this limits the sweeps spent on one eigenvalue or
// one pair, not on the whole matrix.
const int kMaxIterations = 30;

// Square matrix stored by rows in one block. Indexing yields a pointer to the start of a row, so
// m[i][j] reads naturally; callers must keep both indices within 0 to n - 1.
class Matrix {
public:
    explicit Matrix(int n, double fill = 0) : n_(n), data_(static_cast<size_t>(n) * n, fill) {}
    double* operator[](int i) { return data_.data() + static_cast<size_t>(i) * n_; }

private:
    int n_;
    std::vector<double> data_;
};

// Magnitude of a with the sign of b. A zero b counts as positive, so adding the result to b cannot
// give zero unless a is zero too.
double Sign(double a, double b) { return b >= 0 ? std::fabs(a) : -std::fabs(a); }

// The solver's only message: it goes to standard output, which a windowed
// process does not show.
void ReportNoConvergence(int line)
{
    std::printf("ERROR: %s\n     in file %s at line %d\n", "Error 290 - Contact tech support.",
                "eigen_unsym", line);
    std::fflush(stdout);
}

// Holds the working state of one solve, for a single Run. The steps hand results on through the
// members: a_ goes from balanced to Hessenberg to quasi-triangular form and finally holds
// back-substituted vectors, while zz_ collects the transformations and ends as the eigenvectors by
// column. scale_ and perm_ record what must later be undone or replayed.
class UnsymmetricEigen {
public:
    // Copies the row-major source, so the caller's matrix is not altered. zz_ starts as the
    // identity because AccumulateTransformations fills in only the parts that differ from it.
    UnsymmetricEigen(int n, const double* source)
        : n_(n), a_(n), zz_(n), wri_(n), scale_(n, 1.0), perm_(n, 0)
    {
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) a_[i][j] = source[static_cast<size_t>(i) * n + j];
        for (int i = 0; i < n; ++i) zz_[i][i] = 1.0;
    }

    // The order is fixed, since each step reads what the one before left. False means the QR
    // iteration failed; wri_ and zz_ are then incomplete and must not be copied out.
    bool Run()
    {
        Balance();
        ReduceToHessenberg();
        AccumulateTransformations();
        if (!QrWithVectors()) return false;
        UndoBalancing();
        SortByModulus();
        return true;
    }

    // Writes 2n doubles to w, as real and imaginary parts in turn, and n * n to v by rows. Column
    // k of v belongs to eigenvalue k; for a conjugate pair, two adjacent columns hold the real and
    // the imaginary part of the vector for the member with the positive imaginary part.
    void CopyOut(double* w, double* v)
    {
        for (int k = 0; k < n_; ++k) {
            w[2 * k] = wri_[k].real();
            w[2 * k + 1] = wri_[k].imag();
        }
        for (int i = 0; i < n_; ++i)
            for (int j = 0; j < n_; ++j) v[static_cast<size_t>(i) * n_ + j] = zz_[i][j];
    }

private:
    void Balance();
    void ReduceToHessenberg();
    void AccumulateTransformations();
    bool QrWithVectors();
    void UndoBalancing();
    void SortByModulus();

    int n_;
    Matrix a_, zz_;
    std::vector<std::complex<double>> wri_;
    std::vector<double> scale_;
    std::vector<int> perm_;
};

// Repeats a diagonal similarity scaling until no row and column pair gains enough from it. The
// factors are powers of 2, so short of overflow or underflow the scaling adds no rounding error.
void UnsymmetricEigen::Balance()
{
    const double radix = 2, sqrdx = radix * radix;
    bool done = false;
    while (!done) {
        done = true;
        for (int i = 0; i < n_; ++i) {
            double r = 0, c = 0;
            for (int j = 0; j < n_; ++j) {
                if (j != i) {
                    c += std::fabs(a_[j][i]);
                    r += std::fabs(a_[i][j]);
                }
            }
            // A norm that is infinite (or NaN) could never be brought within
            // a factor of 2 of the other: such a row and column stay as they
            // are.
            if (!std::isfinite(c) || !std::isfinite(r)) continue;
            // A zero norm has to be skipped: with c == 0 the first loop below would multiply zero
            // by 4 forever.
            if (c != 0 && r != 0) {
                double g = r / radix;
                double f = 1;
                const double s = c + r;
                // c is multiplied by f squared, so that c / f is the scaled column norm and r / f
                // the scaled row norm. With c = 1 and r = 100, c runs 4, 16, 64 and f ends at 8.
                while (c < g) {
                    f *= radix;
                    c *= sqrdx;
                }
                g = r * radix;
                while (c > g) {
                    f /= radix;
                    c /= sqrdx;
                }
                // Scale only for a gain above 5 percent, which also lets the outer loop end. In
                // the example (64 + 100) / 8 = 20.5 is below 0.95 * 101 = 95.95, so the row is
                // divided by 8 and the column multiplied by 8.
                if ((c + r) / f < 0.95 * s) {
                    done = false;
                    g = 1 / f;
                    scale_[i] *= f;
                    for (int j = 0; j < n_; ++j) a_[i][j] *= g;
                    for (int j = 0; j < n_; ++j) a_[j][i] *= f;
                }
            }
        }
    }
}

// Gaussian elimination below the subdiagonal, column by column. Each row operation is matched by
// the inverse column operation, which keeps the eigenvalues. The multipliers stay in the cleared
// places of a_ and the row swaps in perm_, both for AccumulateTransformations.
void UnsymmetricEigen::ReduceToHessenberg()
{
    for (int m = 1; m < n_ - 1; ++m) {
        double x = 0;
        int i = m;
        for (int j = m; j < n_; ++j) {
            // Taking the largest element as pivot keeps every multiplier at magnitude 1 or less,
            // which limits the growth of rounding errors.
            if (std::fabs(a_[j][m - 1]) > std::fabs(x)) {
                x = a_[j][m - 1];
                i = j;
            }
        }
        perm_[m] = i;
        if (i != m) {
            // The row swap starts at column m - 1 because the columns further left hold
            // multipliers of earlier steps in these rows, not matrix elements.
            for (int j = m - 1; j < n_; ++j) std::swap(a_[i][j], a_[m][j]);
            for (int j = 0; j < n_; ++j) std::swap(a_[j][i], a_[j][m]);
        }
        // A zero pivot means that the column is already clear from row m down, so there is nothing
        // to eliminate.
        if (x != 0) {
            for (i = m + 1; i < n_; ++i) {
                double y = a_[i][m - 1];
                if (y != 0) {
                    y /= x;
                    a_[i][m - 1] = y;
                    for (int j = m; j < n_; ++j) a_[i][j] -= y * a_[m][j];
                    // Subtracting y times row m from row i calls for adding y times column i to
                    // column m; without it the result would not be similar to the input.
                    for (int j = 0; j < n_; ++j) a_[j][m] += y * a_[j][i];
                }
            }
        }
    }
}

// Builds the product of all swaps and eliminations in zz_, from the last step back to the first,
// so that each step touches only the part already different from the identity.
void UnsymmetricEigen::AccumulateTransformations()
{
    for (int mp = n_ - 2; mp > 0; --mp) {
        for (int k = mp + 1; k < n_; ++k) zz_[k][mp] = a_[k][mp - 1];
        const int i = perm_[mp];
        if (i != mp) {
            // Row mp is still a unit row here, so swapping it with row i reduces to moving row i
            // up and leaving a unit row behind.
            for (int j = mp; j < n_; ++j) {
                zz_[mp][j] = zz_[i][j];
                zz_[i][j] = 0;
            }
            zz_[i][mp] = 1;
        }
    }
}

// Works upward from the last row: find a negligible subdiagonal element, split off a block of one
// or two rows, or else do a double-shift QR sweep on the active block l..nn. Once all eigenvalues
// are known, it solves for the vectors of the quasi-triangular matrix and multiplies them by zz_.
// Many locals change their meaning between these phases, so check later reads before moving an
// assignment.
bool UnsymmetricEigen::QrWithVectors()
{
    const int n = n_;
    Matrix& a = a_;
    Matrix& zz = zz_;
    int nn, m, l, k, j, its, i, mmin, na;
    double z = 0, y = 0, x = 0, w = 0, v, u, t, s = 0, r = 0, q = 0, p = 0, anorm = 0, ra, sa, vr, vi;

    // Starting at column i - 1 leaves out the multipliers that the reduction stored below the
    // subdiagonal.
    for (i = 0; i < n; ++i)
        for (j = std::max(i - 1, 0); j < n; ++j) anorm += std::fabs(a[i][j]);
    // An infinite or NaN element (or a norm that overflows) leaves no
    // subdiagonal that could ever count as converged to a finite value: the
    // answer is the same failure as after the last iteration, without
    // reporting infinite or NaN eigenvalues as a success.
    if (!std::isfinite(anorm)) {
        ReportNoConvergence(__LINE__);
        return false;
    }
    nn = n - 1;
    // t sums the exceptional shifts subtracted from the diagonal; it is added back whenever an
    // eigenvalue is split off.
    t = 0;
    while (nn >= 0) {
        its = 0;
        do {
            // Looks for the start of the active block. If no element is negligible the loop ends
            // with l = 0 and the block reaches the top row.
            for (l = nn; l > 0; --l) {
                s = std::fabs(a[l - 1][l - 1]) + std::fabs(a[l][l]);
                // With both diagonal neighbours zero there is no local scale, so the norm of the
                // whole matrix stands in.
                if (s == 0) s = anorm;
                if (std::fabs(a[l][l - 1]) <= kEps * s) {
                    a[l][l - 1] = 0;
                    break;
                }
            }
            x = a[nn][nn];
            if (l == nn) {
                // The shift is restored in the matrix as well as in wri_, because the
                // back-substitution reads the diagonal.
                wri_[nn] = a[nn][nn] = x + t;
                --nn;
            } else {
                y = a[nn - 1][nn - 1];
                w = a[nn][nn - 1] * a[nn - 1][nn];
                // Two rows are left, solved as a quadratic. For rows (4, 1) and (2, 3): x = 3, y =
                // 4, w = 2, p = 0.5, q = 2.25 and z = 1.5.
                if (l == nn - 1) {
                    p = 0.5 * (y - x);
                    q = p * p + w;
                    z = std::sqrt(std::fabs(q));
                    x += t;
                    a[nn][nn] = x;
                    a[nn - 1][nn - 1] = y + t;
                    if (q >= 0) {
                        // Adding with the sign of p avoids cancellation, and the second root comes
                        // from the product of the two. In the example z becomes 2, giving 3 + 2 =
                        // 5 and 3 - 2 / 2 = 2.
                        z = p + Sign(z, p);
                        wri_[nn - 1] = wri_[nn] = x + z;
                        if (z != 0) wri_[nn] = x - w / z;
                        x = a[nn][nn - 1];
                        // s cannot be zero: x is the subdiagonal element that the search above has
                        // just found not negligible. The rotation built from it makes the block
                        // upper triangular and is applied to zz as well.
                        s = std::fabs(x) + std::fabs(z);
                        p = x / s;
                        q = z / s;
                        r = std::sqrt(p * p + q * q);
                        p /= r;
                        q /= r;
                        for (j = nn - 1; j < n; ++j) {
                            z = a[nn - 1][j];
                            a[nn - 1][j] = q * z + p * a[nn][j];
                            a[nn][j] = q * a[nn][j] - p * z;
                        }
                        for (i = 0; i <= nn; ++i) {
                            z = a[i][nn - 1];
                            a[i][nn - 1] = q * z + p * a[i][nn];
                            a[i][nn] = q * a[i][nn] - p * z;
                        }
                        for (i = 0; i < n; ++i) {
                            z = zz[i][nn - 1];
                            zz[i][nn - 1] = q * z + p * zz[i][nn];
                            zz[i][nn] = q * zz[i][nn] - p * z;
                        }
                    } else {
                        // The member with the negative imaginary part goes to the higher index.
                        // The back-substitution relies on this order to recognise the lower row of
                        // a pair.
                        wri_[nn] = std::complex<double>(x + p, -z);
                        wri_[nn - 1] = std::conj(wri_[nn]);
                    }
                    nn -= 2;
                } else {
                    if (its == kMaxIterations) {
                        ReportNoConvergence(__LINE__);
                        return false;
                    }
                    if (its == 10 || its == 20) {
                        // Exceptional shift, to break a cycle.
                        t += x;
                        // Only rows 0 to nn are shifted; those below are finished and already have
                        // t added back.
                        for (i = 0; i < nn + 1; ++i) a[i][i] -= x;
                        s = std::fabs(a[nn][nn - 1]) + std::fabs(a[nn - 1][nn - 2]);
                        // These values stand for shifts with sum x + y = 1.5 s and product x * y -
                        // w = s * s, the form the sweep below expects.
                        y = x = 0.75 * s;
                        w = -0.4375 * s * s;
                    }
                    ++its;
                    // Seeks the lowest row where the sweep may start, namely where two consecutive
                    // subdiagonal elements are small together. p, q and r are the scaled first
                    // column of the double-shift product. The divisor a[m + 1][m] is not zero,
                    // since the search for l passed it, and m == l ends the loop at the latest.
                    for (m = nn - 2; m >= l; --m) {
                        z = a[m][m];
                        r = x - z;
                        s = y - z;
                        p = (r * s - w) / a[m + 1][m] + a[m][m + 1];
                        q = a[m + 1][m + 1] - z - r - s;
                        r = a[m + 2][m + 1];
                        s = std::fabs(p) + std::fabs(q) + std::fabs(r);
                        p /= s;
                        q /= s;
                        r /= s;
                        if (m == l) break;
                        u = std::fabs(a[m][m - 1]) * (std::fabs(q) + std::fabs(r));
                        v = std::fabs(p) *
                            (std::fabs(a[m - 1][m - 1]) + std::fabs(z) + std::fabs(a[m + 1][m + 1]));
                        if (u <= kEps * v) break;
                    }
                    // Clears the old multipliers from the second and third subdiagonal, where the
                    // sweep would otherwise take them for part of its bulge.
                    for (i = m; i < nn - 1; ++i) {
                        a[i + 2][i] = 0;
                        if (i != m) a[i + 2][i - 1] = 0;
                    }
                    // Chases the bulge down the block with reflections over three rows, or two in
                    // the last step, where k + 1 == nn and r is 0.
                    for (k = m; k < nn; ++k) {
                        if (k != m) {
                            p = a[k][k - 1];
                            q = a[k + 1][k - 1];
                            r = 0;
                            if (k + 1 != nn) r = a[k + 2][k - 1];
                            if ((x = std::fabs(p) + std::fabs(q) + std::fabs(r)) != 0) {
                                p /= x;
                                q /= x;
                                r /= x;
                            }
                        }
                        // s takes the sign of p so that p + s does not cancel. For a column (3, 4,
                        // 0), x = 7 and s = 5/7; then x = 1.6, y = 0.8 and q = 0.5, and the
                        // reflection turns the column into (-5, 0, 0).
                        if ((s = Sign(std::sqrt(p * p + q * q + r * r), p)) != 0) {
                            if (k == m) {
                                // At the start row the reflection merely flips the sign of the
                                // element to its left, which exists only if the sweep starts below
                                // l.
                                if (l != m) a[k][k - 1] = -a[k][k - 1];
                            } else {
                                a[k][k - 1] = -s * x;
                            }
                            p += s;
                            x = p / s;
                            y = q / s;
                            z = r / s;
                            q /= p;
                            r /= p;
                            // Rows are updated out to column n - 1 and columns from row 0, beyond
                            // the active block, because the eigenvectors need the whole triangular
                            // matrix and not just its diagonal.
                            for (j = k; j < n; ++j) {
                                p = a[k][j] + q * a[k + 1][j];
                                if (k + 1 != nn) {
                                    p += r * a[k + 2][j];
                                    a[k + 2][j] -= p * z;
                                }
                                a[k + 1][j] -= p * y;
                                a[k][j] -= p * x;
                            }
                            // Rows below k + 3 hold zeros in these columns, so the update can stop
                            // there.
                            mmin = nn < k + 3 ? nn : k + 3;
                            for (i = 0; i < mmin + 1; ++i) {
                                p = x * a[i][k] + y * a[i][k + 1];
                                if (k + 1 != nn) {
                                    p += z * a[i][k + 2];
                                    a[i][k + 2] -= p * r;
                                }
                                a[i][k + 1] -= p * q;
                                a[i][k] -= p;
                            }
                            for (i = 0; i < n; ++i) {
                                p = x * zz[i][k] + y * zz[i][k + 1];
                                if (k + 1 != nn) {
                                    p += z * zz[i][k + 2];
                                    zz[i][k + 2] -= p * r;
                                }
                                zz[i][k + 1] -= p * q;
                                zz[i][k] -= p;
                            }
                        }
                    }
                }
            }
        } while (l + 1 < nn);
    }

    // A zero norm means a zero matrix; the identity in zz then already holds its eigenvectors.
    if (anorm != 0) {
        for (nn = n - 1; nn >= 0; --nn) {
            p = wri_[nn].real();
            q = wri_[nn].imag();
            na = nn - 1;
            if (q == 0) {
                m = nn;
                a[nn][nn] = 1;
                // Solves upward from a last component of 1, writing the vector into column nn of
                // a. m is the topmost row solved so far.
                for (i = nn - 1; i >= 0; --i) {
                    w = a[i][i] - p;
                    r = 0;
                    for (j = m; j <= nn; ++j) r += a[i][j] * a[j][nn];
                    // This is the lower row of a complex pair. Its values wait in z and s until
                    // the row above is reached, and both unknowns are then solved together.
                    if (wri_[i].imag() < 0) {
                        z = w;
                        s = r;
                    } else {
                        m = i;
                        if (wri_[i].imag() == 0) {
                            t = w;
                            // A repeated eigenvalue can make the pivot zero; a tiny one avoids the
                            // division by zero.
                            if (t == 0) t = kEps * anorm;
                            a[i][nn] = -r / t;
                        } else {
                            x = a[i][i + 1];
                            y = a[i + 1][i];
                            // q is the determinant of the 2 by 2 system, written as the squared
                            // distance between the two eigenvalues.
                            q = (wri_[i].real() - p) * (wri_[i].real() - p) +
                                wri_[i].imag() * wri_[i].imag();
                            t = (x * s - z * r) / q;
                            a[i][nn] = t;
                            if (std::fabs(x) > std::fabs(z))
                                a[i + 1][nn] = (-r - w * t) / x;
                            else
                                a[i + 1][nn] = (-s - y * t) / z;
                        }
                        t = std::fabs(a[i][nn]);
                        // Rescales before large components can overflow in later sums. An
                        // eigenvector may be scaled freely, but all components found so far must
                        // be divided alike.
                        if (kEps * t * t > 1)
                            for (j = i; j <= nn; ++j) a[j][nn] /= t;
                    }
                }
            } else if (q < 0) {
                m = na;
                if (std::fabs(a[nn][na]) > std::fabs(a[na][nn])) {
                    a[na][na] = q / a[nn][na];
                    a[na][nn] = -(a[nn][nn] - p) / a[nn][na];
                } else {
                    const std::complex<double> temp =
                        std::complex<double>(0.0, -a[na][nn]) / std::complex<double>(a[na][na] - p, q);
                    a[na][na] = temp.real();
                    a[na][nn] = temp.imag();
                }
                a[nn][na] = 0;
                a[nn][nn] = 1;
                for (i = nn - 2; i >= 0; --i) {
                    w = a[i][i] - p;
                    ra = sa = 0;
                    for (j = m; j <= nn; ++j) {
                        ra += a[i][j] * a[j][na];
                        sa += a[i][j] * a[j][nn];
                    }
                    if (wri_[i].imag() < 0) {
                        z = w;
                        r = ra;
                        s = sa;
                    } else {
                        m = i;
                        if (wri_[i].imag() == 0) {
                            const std::complex<double> temp =
                                std::complex<double>(-ra, -sa) / std::complex<double>(w, q);
                            a[i][na] = temp.real();
                            a[i][nn] = temp.imag();
                        } else {
                            x = a[i][i + 1];
                            y = a[i + 1][i];
                            vr = (wri_[i].real() - p) * (wri_[i].real() - p) +
                                 wri_[i].imag() * wri_[i].imag() - q * q;
                            vi = 2.0 * q * (wri_[i].real() - p);
                            // The determinant vanishes when both pairs are equal; a small value in
                            // proportion to the norm replaces it.
                            if (vr == 0 && vi == 0)
                                vr = kEps * anorm *
                                     (std::fabs(w) + std::fabs(q) + std::fabs(x) + std::fabs(y) +
                                      std::fabs(z));
                            const std::complex<double> temp =
                                std::complex<double>(x * r - z * ra + q * sa, x * s - z * sa - q * ra) /
                                std::complex<double>(vr, vi);
                            a[i][na] = temp.real();
                            a[i][nn] = temp.imag();
                            if (std::fabs(x) > std::fabs(z) + std::fabs(q)) {
                                a[i + 1][na] = (-ra - w * a[i][na] + q * a[i][nn]) / x;
                                a[i + 1][nn] = (-sa - w * a[i][nn] - q * a[i][na]) / x;
                            } else {
                                const std::complex<double> temp2 =
                                    std::complex<double>(-r - y * a[i][na], -s - y * a[i][nn]) /
                                    std::complex<double>(z, q);
                                a[i + 1][na] = temp2.real();
                                a[i + 1][nn] = temp2.imag();
                            }
                        }
                    }
                    t = std::max(std::fabs(a[i][na]), std::fabs(a[i][nn]));
                    if (kEps * t * t > 1)
                        for (j = i; j <= nn; ++j) {
                            a[j][na] /= t;
                            a[j][nn] /= t;
                        }
                }
            }
        }
        // Going from the last column to the first allows the product to be formed in place, since
        // column j needs only columns 0 to j of zz, which are still unchanged.
        for (j = n - 1; j >= 0; --j) {
            for (i = 0; i < n; ++i) {
                z = 0;
                for (k = 0; k <= j; ++k) z += zz[i][k] * a[k][j];
                zz[i][j] = z;
            }
        }
    }
    return true;
}

// Balancing multiplied column i by scale_[i] and divided row i by it, so component i of each
// vector is multiplied by the same factor. The vectors are not normalised to unit length.
void UnsymmetricEigen::UndoBalancing()
{
    for (int i = 0; i < n_; ++i)
        for (int j = 0; j < n_; ++j) zz_[i][j] *= scale_[i];
}

// Insertion sort that moves each column of zz_ along with its eigenvalue: 1, -3, 2 becomes -3, 2,
// 1.
void UnsymmetricEigen::SortByModulus()
{
    std::vector<double> column(n_);
    for (int j = 1; j < n_; ++j) {
        const std::complex<double> x = wri_[j];
        const double modulus = std::abs(x);
        for (int k = 0; k < n_; ++k) column[k] = zz_[k][j];
        int i = j - 1;
        for (; i >= 0; --i) {
            // Strictly smaller only: equal moduli keep their order, so a
            // conjugate pair stays together.
            if (std::abs(wri_[i]) >= modulus) break;
            wri_[i + 1] = wri_[i];
            for (int k = 0; k < n_; ++k) zz_[k][i + 1] = zz_[k][i];
        }
        wri_[i + 1] = x;
        for (int k = 0; k < n_; ++k) zz_[k][i + 1] = column[k];
    }
}

}  // namespace

// Returns 1 on success and 0 if the iteration does not converge or an exception such as failed
// allocation occurs; w and v are then left untouched. An n of zero or less counts as success and
// writes nothing.
int Eigen(int n, const double* a, double* w, double* v)
{
    if (n <= 0) return 1;
    try {
        UnsymmetricEigen solver(n, a);
        if (!solver.Run()) return 0;
        solver.CopyOut(w, v);
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;
    } catch (...) {
        return 0;
    }
}
