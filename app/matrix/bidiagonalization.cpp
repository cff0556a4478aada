/*
 * Brings a matrix to upper bidiagonal form while gathering the transformations in the outer
 * factors. The exported functions wrap raw addresses and highest column indices in views and
 * choose the element type for two templates. The general template decomposes its input first,
 * hands the leading r x r block of L to the square template and multiplies the small factors it
 * gets back into Q and X. A refused work matrix ends the call, and outputs filled so far are not
 * restored.
 */
#include "app/matrix/bidiagonalization.h"

#include "app/matrix/gram_schmidt.h"
#include "app/matrix/householder.h"
#include "app/matrix/matrix_elements.h"

#include <algorithm>

namespace {

using namespace matrix_elements;

// These overloads let the templates pick the real or complex routine by element type. The matrix
// is square, so n goes in as both row and column count.
bool ReflectColumn(Ref<double> a, uint32_t n, uint32_t* p, uint32_t* q, Ref<double> h)
{
    return ReflectRealColumn(a.a, 0, a.hc, n, n, p, q, h.a, 0, h.hc);
}
bool ReflectColumn(Ref<ComplexNumber> a, uint32_t n, uint32_t* p, uint32_t* q, Ref<ComplexNumber> h)
{
    return ReflectComplexColumn(a.a, 0, a.hc, n, n, p, q, h.a, 0, h.hc);
}
bool ReflectRow(Ref<double> a, uint32_t n, uint32_t* p, uint32_t* q, Ref<double> h)
{
    return ReflectRealRow(a.a, 0, a.hc, n, n, p, q, h.a, 0, h.hc);
}
bool ReflectRow(Ref<ComplexNumber> a, uint32_t n, uint32_t* p, uint32_t* q, Ref<ComplexNumber> h)
{
    return ReflectComplexRow(a.a, 0, a.hc, n, n, p, q, h.a, 0, h.hc);
}
// The left factor of a column step: H for a real reflection (symmetric),
// H^H for a complex one, whose H is unitary but not Hermitian.
void LeftFactor(Ref<double> h, uint32_t, Ref<double>, Ref<double>* factor)
{
    *factor = h;
}
// The adjoint gets storage of its own, and the factor becomes a view of it; h itself stays as the
// reflection left it.
void LeftFactor(Ref<ComplexNumber> h, uint32_t n, Ref<ComplexNumber> adjoint,
                Ref<ComplexNumber>* factor)
{
    AdjointInto(Read(h), n, n, adjoint);
    *factor = adjoint;
}

// The product U * a * V stays equal to the input throughout. A column step changes a from the
// left, so its inverse joins U at the right end; a row step changes a from the right, so its
// matrix joins V at the left end.
template <typename T>
bool BidiagonalizeSquare(Ref<T> a, uint32_t n, Ref<T> u, Ref<T> v)
{
    SetIdentity(u, n);
    SetIdentity(v, n);
    // A single element is already bidiagonal, so both factors stay 1 and no work storage is taken.
    if (n == 1) return true;
    enum
    {
        kH,
        kCopy,
        kAdjoint
    };
    WorkMatrices<T, 3> work;
    if (!work.Take(kH, n, n) || !work.Take(kCopy, n, n) || !work.Take(kAdjoint, n, n)) return false;
    const Ref<T> h = work[kH], copy = work[kCopy];
    for (uint32_t k = 0; k < n; ++k) {
        // The pair is set afresh for every step; the reflections' advance
        // is not used.
        uint32_t p = k, q = k;
        if (!ReflectColumn(a, n, &p, &q, h)) return false;
        Ref<T> left = h;
        LeftFactor(h, n, work[kAdjoint], &left);
        // Each new entry of U needs a whole row of the old U, so the product is formed from a
        // copy.
        CopyInto(Read(u), n, n, copy);
        MultiplyInto(Read(copy), Read(left), n, n, n, u);
        // The last column has nothing to its right, so the row step is left out. For n = 3 there
        // are column steps at k = 0, 1, 2 and row steps at k = 0, 1.
        if (k + 2 > n) break;
        p = k;
        // Starting one column right of the diagonal leaves column k alone, so the zeros the column
        // step made there survive.
        q = k + 1;
        if (!ReflectRow(a, n, &p, &q, h)) return false;
        CopyInto(Read(v), n, n, copy);
        MultiplyInto(Read(h), Read(copy), n, n, n, v);
    }
    return true;
}

template <typename T>
uint32_t Bidiagonalize(Ref<const T> a, uint32_t n, uint32_t m, Ref<T> q, Ref<T> b, Ref<T> x,
                       bool* ok)
{
    *ok = false;
    const uint32_t k = std::min(n, m);
    enum
    {
        kL,
        kU,
        kV,
        kQ,
        kX
    };
    WorkMatrices<T, 5> work;
    if (!work.Take(kL, k, k)) return 0;
    const Ref<T> l = work[kL];
    // A zero matrix leaves L unwritten by the decomposition: B is then 0.
    for (uint64_t i = 0; i < k; ++i)
        for (uint64_t j = 0; j < k; ++j)
            l(i, j) = T{};
    uint32_t r = FactorQLX(a, n, m, q, l, x, ok);
    if (!*ok) return 0;
    // Rank 0 is reported as 1, and a 1 x 1 block needs no reduction, so the branch below starts at
    // 2.
    r = std::max(r, 1u);
    if (r >= 2) {
        // The decomposition has already set ok to true, so each later failure has to take it back.
        if (!work.Take(kU, r, r) || !work.Take(kV, r, r) || !work.Take(kQ, n, r) ||
            !work.Take(kX, r, m)) {
            *ok = false;
            return 0;
        }
        // The view of L keeps its k-column stride while r gives the size, so just the leading
        // block is reduced: with k = 4 and r = 2, the first two entries of the first two rows.
        if (!BidiagonalizeSquare(l, r, work[kU], work[kV])) {
            *ok = false;
            return 0;
        }
        // With L = U * B * V, A = Q * L * X becomes (Q * U) * B * (V * X). Only the first r
        // columns of Q and the first r rows of X are rewritten.
        CopyInto(Read(q), n, r, work[kQ]);
        MultiplyInto(Read(work[kQ]), Read(work[kU]), n, r, r, q);
        CopyInto(Read(x), r, m, work[kX]);
        MultiplyInto(Read(work[kV]), Read(work[kX]), r, r, m, x);
    }
    CopyInto(Read(l), k, k, b);
    return r;
}

} // namespace

bool BidiagonalizeRealSquare(double* a, uint64_t, uint64_t ahc, uint32_t n, double* u, uint64_t,
                             uint64_t uhc, double* v, uint64_t, uint64_t vhc)
{
    return BidiagonalizeSquare<double>({a, ahc}, n, {u, uhc}, {v, vhc});
}

bool BidiagonalizeComplexSquare(ComplexNumber* a, uint64_t, uint64_t ahc, uint32_t n,
                                ComplexNumber* u, uint64_t, uint64_t uhc, ComplexNumber* v,
                                uint64_t, uint64_t vhc)
{
    return BidiagonalizeSquare<ComplexNumber>({a, ahc}, n, {u, uhc}, {v, vhc});
}

uint32_t BidiagonalizeReal(const double* a, uint64_t, uint64_t ahc, uint32_t n, uint32_t m,
                           double* q, uint64_t, uint64_t qhc, double* b, uint64_t, uint64_t bhc,
                           double* x, uint64_t, uint64_t xhc, bool* ok)
{
    return Bidiagonalize<double>({a, ahc}, n, m, {q, qhc}, {b, bhc}, {x, xhc}, ok);
}

uint32_t BidiagonalizeComplex(const ComplexNumber* a, uint64_t, uint64_t ahc, uint32_t n,
                              uint32_t m, ComplexNumber* q, uint64_t, uint64_t qhc,
                              ComplexNumber* b, uint64_t, uint64_t bhc, ComplexNumber* x, uint64_t,
                              uint64_t xhc, bool* ok)
{
    return Bidiagonalize<ComplexNumber>({a, ahc}, n, m, {q, qhc}, {b, bhc}, {x, xhc}, ok);
}
