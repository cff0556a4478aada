/*
 * Computes inverses of triangular matrices by substitution and builds the right inverse and the
 * pseudo-inverse on them. The pseudo-inverse factors A = Q * R, hands the first r rows of R to the
 * right inverse, and multiplies the result by the conjugate transpose of Q. The right inverse uses
 * substitution directly when R is square and otherwise goes through a second factorisation R = L *
 * Q. The templates serve both element kinds; the exported functions wrap addresses and highest
 * column indices into views and ignore the highest row indices.
 */
#include "app/matrix/pseudo_inverse.h"

#include "app/matrix/gram_schmidt.h"
#include "app/matrix/matrix_elements.h"

namespace {

using namespace matrix_elements;

template <typename T>
T NegatedTimes(const T& s, const T& d)
{
    return Multiply(Scale(-1.0, s), d);
}

// From the last row up: the rows below i are final when row i is formed.
template <typename T>
void InvertUpper(Ref<const T> u, uint64_t n, Ref<T> x)
{
    // The test decrements i after comparing, so the unsigned index runs from n - 1 to 0 without
    // wrapping. U and X must not overlap: x(i, j) is stored while u(i, j) is still needed for the
    // later columns of the row.
    for (uint64_t i = n; i-- > 0;) {
        for (uint64_t j = 0; j < i; ++j)
            x(i, j) = T{};
        const T d = Divide(FromReal<T>(1.0), u(i, i));
        x(i, i) = d;
        for (uint64_t j = i + 1; j < n; ++j) {
            T s{};
            // The sum stops at j because x(k, j) is 0 below the diagonal. For U = [2 1; 0 4], row
            // 1 gives x(1, 1) = 0.25; row 0 then has d = 0.5 and s = 1 * 0.25, so x(0, 1) =
            // -0.125.
            for (uint64_t k = i + 1; k <= j; ++k)
                s = Add(s, Multiply(u(i, k), x(k, j)));
            x(i, j) = NegatedTimes(s, d);
        }
    }
}

// From the first row down: the rows above i are final when row i is formed.
template <typename T>
void InvertLower(Ref<const T> l, uint64_t n, Ref<T> x)
{
    for (uint64_t i = 0; i < n; ++i) {
        for (uint64_t j = i + 1; j < n; ++j)
            x(i, j) = T{};
        const T d = Divide(FromReal<T>(1.0), l(i, i));
        x(i, i) = d;
        for (uint64_t j = 0; j < i; ++j) {
            T s{};
            // Starts at j because x(k, j) is 0 above the diagonal. For L = [2 0; 1 4], x(0, 0) =
            // 0.5, then d = 0.25 and s = 0.5 give x(1, 0) = -0.125.
            for (uint64_t k = j; k < i; ++k)
                s = Add(s, Multiply(l(i, k), x(k, j)));
            x(i, j) = NegatedTimes(s, d);
        }
    }
}

template <typename T>
bool RightInverse(Ref<const T> r, uint32_t n, uint32_t m, Ref<T> x)
{
    // A square R is already upper triangular, so no factorisation or work storage is needed; its
    // diagonal must be free of zeros.
    if (n == m) {
        InvertUpper(r, n, x);
        return true;
    }
    enum
    {
        kL,
        kInverse,
        kQ
    };
    WorkMatrices<T, 3> work;
    if (!work.Take(kL, n, n) || !work.Take(kInverse, n, n) || !work.Take(kQ, n, m)) return false;
    bool ok = false;
    // A rank below n would leave no invertible n x n factor L, so this must be settled before the
    // substitution divides by its diagonal.
    if (FactorLQ(r, n, m, work[kL], work[kQ], &ok) != n || !ok) return false;
    InvertLower(Read(work[kL]), n, work[kInverse]);
    const Ref<T> q = work[kQ], li = work[kInverse];
    // X = Q^T * L^-1 (complex: Q^H); L^-1 is lower triangular.
    for (uint64_t i = 0; i < m; ++i)
        for (uint64_t j = 0; j < n; ++j) {
            T s{};
            for (uint64_t k = j; k < n; ++k)
                s = Add(s, Multiply(Conjugate(q(k, i)), li(k, j)));
            x(i, j) = s;
        }
    return true;
}

template <typename T>
uint32_t PseudoInverse(Ref<const T> a, uint32_t n, uint32_t m, Ref<T> x, bool* ok)
{
    *ok = false;
    enum
    {
        kQ,
        kR,
        kRightInverse
    };
    WorkMatrices<T, 3> work;
    // The rank is not known yet, so Q and R get their full sizes; the right inverse is taken
    // later, when r is known.
    if (!work.Take(kQ, n, n) || !work.Take(kR, n, m)) return 0;
    bool factored = false;
    const uint32_t r = FactorQR(a, n, m, work[kQ], work[kR], &factored);
    if (!factored) return 0;
    if (r == 0) {
        for (uint64_t i = 0; i < m; ++i)
            for (uint64_t j = 0; j < n; ++j)
                x(i, j) = T{};
        *ok = true;
        return 0;
    }
    if (!work.Take(kRightInverse, m, r)) return r;
    // The rank-deficient right inverse leaves R+ unwritten: X stays as it
    // was, undefined for the caller.
    if (!RightInverse(Read(work[kR]), r, m, work[kRightInverse])) return r;
    const Ref<T> q = work[kQ], rp = work[kRightInverse];
    for (uint64_t i = 0; i < m; ++i)
        for (uint64_t j = 0; j < n; ++j) {
            T s{};
            // Only the first r columns of Q take part. For A = (3, 4)^T with Q's first column
            // (0.6, 0.8) and R = 5, R+ = 0.2 and X = (0.12, 0.16).
            for (uint64_t k = 0; k < r; ++k)
                s = Add(s, Multiply(rp(i, k), Conjugate(q(j, k))));
            x(i, j) = s;
        }
    *ok = true;
    return r;
}

} // namespace

void InvertRealUpperTriangular(const double* u, uint64_t, uint64_t uhc, uint32_t n, double* x,
                               uint64_t, uint64_t xhc)
{
    InvertUpper<double>({u, uhc}, n, {x, xhc});
}

void InvertComplexUpperTriangular(const ComplexNumber* u, uint64_t, uint64_t uhc, uint32_t n,
                                  ComplexNumber* x, uint64_t, uint64_t xhc)
{
    InvertUpper<ComplexNumber>({u, uhc}, n, {x, xhc});
}

void InvertRealLowerTriangular(const double* l, uint64_t, uint64_t lhc, uint32_t n, double* x,
                               uint64_t, uint64_t xhc)
{
    InvertLower<double>({l, lhc}, n, {x, xhc});
}

void InvertComplexLowerTriangular(const ComplexNumber* l, uint64_t, uint64_t lhc, uint32_t n,
                                  ComplexNumber* x, uint64_t, uint64_t xhc)
{
    InvertLower<ComplexNumber>({l, lhc}, n, {x, xhc});
}

bool RightInverseReal(const double* r, uint64_t, uint64_t rhc, uint32_t n, uint32_t m, double* x,
                      uint64_t, uint64_t xhc)
{
    return RightInverse<double>({r, rhc}, n, m, {x, xhc});
}

bool RightInverseComplex(const ComplexNumber* r, uint64_t, uint64_t rhc, uint32_t n, uint32_t m,
                         ComplexNumber* x, uint64_t, uint64_t xhc)
{
    return RightInverse<ComplexNumber>({r, rhc}, n, m, {x, xhc});
}

uint32_t PseudoInverseReal(const double* a, uint64_t, uint64_t ahc, uint32_t n, uint32_t m,
                           double* x, uint64_t, uint64_t xhc, bool* ok)
{
    return PseudoInverse<double>({a, ahc}, n, m, {x, xhc}, ok);
}

uint32_t PseudoInverseComplex(const ComplexNumber* a, uint64_t, uint64_t ahc, uint32_t n,
                              uint32_t m, ComplexNumber* x, uint64_t, uint64_t xhc, bool* ok)
{
    return PseudoInverse<ComplexNumber>({a, ahc}, n, m, {x, xhc}, ok);
}
