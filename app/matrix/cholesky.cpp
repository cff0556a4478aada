/*
 * Factors a positive definite matrix into an upper triangle, one row at a time from the top. Each
 * row needs only the rows of U already finished above it and the matching row of A. The real and
 * complex functions follow the same steps, and the pivot test doubles as the test for
 * definiteness.
 */
#include "app/matrix/cholesky.h"

#include "app/formula/checked_math.h"

namespace {

// The stride is hc + 1 because hc is the highest index, not a count: with hc = 2, element (1, 2)
// lies at 1 * 3 + 2 = 5.
inline uint64_t At(uint64_t hc, uint64_t i, uint64_t j)
{
    return i * (hc + 1) + j;
}

} // namespace

bool FactorRealCholesky(const double* a, uint64_t, uint64_t ahc, uint32_t n, double* u, uint64_t,
                        uint64_t uhc)
{
    for (uint64_t i = 0; i < n; ++i) {
        for (uint64_t j = 0; j < i; ++j)
            u[At(uhc, i, j)] = 0.0;
        double sum = 0.0;
        for (uint64_t k = 0; k < i; ++k)
            sum += u[At(uhc, k, i)] * u[At(uhc, k, i)];
        // For rows (4, 2) and (2, 5), the first row of U is (2, 1); then d = 5 - 1 = 4 and the
        // last diagonal element is 2.
        const double d = a[At(ahc, i, i)] - sum;
        // Written so that a NaN pivot is refused as well.
        if (!(d > 0.0)) return false;
        const double root = CheckedSqrt(d);
        u[At(uhc, i, i)] = root;
        for (uint64_t j = i + 1; j < n; ++j) {
            double dot = 0.0;
            for (uint64_t k = 0; k < i; ++k)
                dot += u[At(uhc, k, i)] * u[At(uhc, k, j)];
            u[At(uhc, i, j)] = (a[At(ahc, i, j)] - dot) / root;
        }
    }
    return true;
}

bool FactorComplexCholesky(const ComplexNumber* a, uint64_t, uint64_t ahc, uint32_t n,
                           ComplexNumber* u, uint64_t, uint64_t uhc)
{
    for (uint64_t i = 0; i < n; ++i) {
        for (uint64_t j = 0; j < i; ++j)
            u[At(uhc, i, j)] = ComplexNumber{0.0, 0.0};
        double sum = 0.0;
        for (uint64_t k = 0; k < i; ++k) {
            const ComplexNumber& v = u[At(uhc, k, i)];
            sum += v.re * v.re + v.im * v.im;
        }
        // The squared moduli are real, so the pivot is too, and the same test works without
        // complex arithmetic.
        const double d = a[At(ahc, i, i)].re - sum;
        if (!(d > 0.0)) return false;
        const double root = CheckedSqrt(d);
        u[At(uhc, i, i)] = ComplexNumber{root, 0.0};
        const double reciprocal = 1.0 / root;
        for (uint64_t j = i + 1; j < n; ++j) {
            ComplexNumber dot{0.0, 0.0};
            for (uint64_t k = 0; k < i; ++k) {
                ComplexNumber conjugate, product;
                // Entry (i, j) of U^H * U takes the conjugate of the first factor; without it the
                // product would be U^T * U.
                ConjugateComplex(&u[At(uhc, k, i)], &conjugate);
                MultiplyComplex(&conjugate, &u[At(uhc, k, j)], &product);
                AddComplex(&dot, &product, &dot);
            }
            ComplexNumber difference;
            SubtractComplex(&a[At(ahc, i, j)], &dot, &difference);
            ScaleComplex(reciprocal, &difference, &u[At(uhc, i, j)]);
        }
    }
    return true;
}
