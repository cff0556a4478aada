/*
 * One modified Gram-Schmidt loop serves all the factorisations: QR runs it over the columns of a
 * work copy, and LQ runs it over the rows by handing it transposed references. The full QR extends
 * the resulting Q with orthogonalised unit vectors, and QLX applies LQ to the rows of R that carry
 * the rank. Templates hold the algorithms for both element kinds, and the exported functions wrap
 * raw addresses into references or forward references they are given. The rank returned by one
 * stage sets the size of the next, so ok must be checked before the rank is used.
 */
#include "app/matrix/gram_schmidt.h"

#include "app/formula/checked_math.h"
#include "app/matrix/matrix_elements.h"

#include <algorithm>

namespace {

using namespace matrix_elements;

// Whether every element of the n x m matrix is below the tolerance; the scan
// stops at the first one that is not.
template <typename T>
bool IsNegligibleMatrix(Ref<const T> a, uint64_t n, uint64_t m)
{
    // The test is on single elements, not on vector lengths, and is absolute, so a matrix of very
    // small but meaningful values counts as zero.
    for (uint64_t i = 0; i < n; ++i)
        for (uint64_t j = 0; j < m; ++j)
            if (Magnitude(a(i, j)) >= kTolerance) return false;
    return true;
}

// Modified Gram-Schmidt over `count` vectors of `length` elements held in
// the work matrix: w(i, j) is element i of vector j. lead(t, j) receives the
// coefficient of vector j on orthonormal vector t (R, or L read transposed)
// and q(i, t) element i of orthonormal vector t. Each accepted vector is
// moved to position r of the work matrix and at once taken out of every
// later vector; the loop stops when those are all negligible or the rank
// fills the length. Returns the rank.
template <typename T, typename Work, typename Lead, typename Out>
uint32_t Orthogonalize(uint64_t length, uint64_t count, Work w, Lead lead, Out q)
{
    // The rank r stays below k whenever a coefficient is written: it never exceeds j, and the loop
    // ends once it reaches length.
    const uint64_t k = std::min(length, count);
    // The loop writes only the staircase part and may stop early, so everything else must be zero
    // beforehand.
    for (uint64_t t = 0; t < k; ++t)
        for (uint64_t j = 0; j < count; ++j)
            lead(t, j) = T{};
    uint64_t r = 0;
    // For vectors (2, 0), (4, 0) and (1, 3), the first gives length 2 and coefficients 4 and 1,
    // leaving (0, 0) and (0, 3). The second is dropped, the third has length 3. The rank is 2,
    // with coefficient rows (2, 4, 1) and (0, 0, 3).
    for (uint64_t j = 0; j < count; ++j) {
        double s = 0.0;
        for (uint64_t i = 0; i < length; ++i)
            s += SquaredModulus(w(i, j));
        const double nu = CheckedSqrt(s);
        // A NaN length counts as independent and spreads.
        if (nu < kTolerance) {
            // r does not advance for a dependent vector, so the next accepted one uses the same
            // row. That gives the echelon form.
            lead(r, j) = T{};
            continue;
        }
        lead(r, j) = FromReal<T>(nu);
        const double f = 1.0 / nu;
        // Since r is at most j, this overwrites the vector itself or the slot of one already
        // handled, never a vector still to come.
        for (uint64_t i = 0; i < length; ++i)
            w(i, r) = Scale(f, w(i, j));
        bool anyLeft = false;
        // Later vectors are reduced at once, so each coefficient is taken from the current
        // residual rather than from the original vector. This loses less orthogonality to
        // rounding.
        for (uint64_t l = j + 1; l < count; ++l) {
            T d{};
            // The conjugate belongs on the orthonormal vector; with it on the other factor, the
            // subtraction below would not remove the component of a complex vector.
            for (uint64_t i = 0; i < length; ++i)
                d = Add(d, Multiply(Conjugate(w(i, r)), w(i, l)));
            lead(r, l) = d;
            for (uint64_t i = 0; i < length; ++i) {
                w(i, l) = Subtract(w(i, l), Multiply(w(i, r), d));
                if (Magnitude(w(i, l)) >= kTolerance) anyLeft = true;
            }
        }
        ++r;
        // anyLeft says something only if later vectors exist. Once r reaches length, the accepted
        // vectors span the whole space, while their coefficients for all later vectors are already
        // stored.
        if ((j + 1 < count && !anyLeft) || r >= length) break;
    }
    // Only the first r vectors are written; the rest of the output keeps what the caller had
    // there.
    for (uint64_t t = 0; t < r; ++t)
        for (uint64_t i = 0; i < length; ++i)
            q(i, t) = w(i, t);
    return static_cast<uint32_t>(r);
}

// Factors A over its columns. A is copied before the loop because orthogonalising destroys its
// input, and the caller's A is const.
template <typename T>
uint32_t QRBody(Ref<const T> a, uint32_t n, uint32_t m, Ref<T> q, Ref<T> r, bool* ok)
{
    *ok = true;
    // A zero matrix leaves early with one unit column in Q and one zero row in R. Other rows and
    // columns of the outputs are not touched.
    if (IsNegligibleMatrix(a, n, m)) {
        q(0, 0) = FromReal<T>(1.0);
        for (uint64_t i = 1; i < n; ++i)
            q(i, 0) = T{};
        for (uint64_t j = 0; j < m; ++j)
            r(0, j) = T{};
        return 0;
    }
    WorkMatrices<T, 1> work;
    if (!work.Take(0, n, m)) {
        *ok = false;
        return 0;
    }
    const Ref<T> w = work[0];
    for (uint64_t i = 0; i < n; ++i)
        for (uint64_t j = 0; j < m; ++j)
            w(i, j) = a(i, j);
    return Orthogonalize<T>(n, m, w, r, q);
}

// The rows of A orthogonalised as the columns are in the QR factorisation:
// the same loop over the transposed work matrix, L read transposed as the
// coefficients and Q transposed as the output.
template <typename T>
uint32_t LQBody(Ref<const T> a, uint32_t n, uint32_t m, Ref<T> l, Ref<T> q, bool* ok)
{
    *ok = true;
    // Mirrors the zero case of QR: Q receives a unit row and L a zero column.
    if (IsNegligibleMatrix(a, n, m)) {
        q(0, 0) = FromReal<T>(1.0);
        for (uint64_t j = 1; j < m; ++j)
            q(0, j) = T{};
        for (uint64_t i = 0; i < n; ++i)
            l(i, 0) = T{};
        return 0;
    }
    WorkMatrices<T, 1> work;
    if (!work.Take(0, n, m)) {
        *ok = false;
        return 0;
    }
    const Ref<T> w = work[0];
    for (uint64_t i = 0; i < n; ++i)
        for (uint64_t j = 0; j < m; ++j)
            w(i, j) = a(i, j);
    // Length and count swap places: there are n vectors of m elements. The references transpose
    // without conjugating, so the result satisfies A = L * Q directly for complex elements too.
    return Orthogonalize<T>(m, n, TransposedRef<T>{w.a, w.hc}, TransposedRef<T>{l.a, l.hc},
                            TransposedRef<T>{q.a, q.hc});
}

// Fills Q up to n columns. Unit vectors are tried in order, the components along the columns found
// so far are removed, and what remains is normalised into the next column. If Q has rank 1 with
// column (1, 0, 0), candidate 0 leaves nothing, and candidates 1 and 2 supply the other columns.
template <typename T>
bool FullQRBody(Ref<const T> a, uint32_t n, uint32_t m, Ref<T> q, Ref<T> rm)
{
    bool ok = true;
    // For rank 0 the unit column left by QR is not counted, so the loop below rebuilds column 0 as
    // well and Q becomes the identity.
    uint64_t r = QRBody(a, n, m, q, rm, &ok);
    if (!ok) return false;
    T* v = NewMatrix<T>(1, n);
    if (v == nullptr) return false;
    // The next unit vector to try. It never goes back, because a vector that was used or rejected
    // already lies in the span of the columns, within the tolerance.
    uint64_t c = 0;
    while (r < n) {
        double nu = 0.0;
        do {
            // Every candidate has been tried: only rounding of a matrix
            // holding no numbers gets here.
            if (c >= n) {
                FreeMatrix(&v);
                return false;
            }
            for (uint64_t i = 0; i < n; ++i)
                v[i] = FromReal<T>(i == c ? 1.0 : 0.0);
            for (uint64_t t = 0; t < r; ++t) {
                // The inner product of column t with unit vector c reduces to one element, the
                // conjugate of q(c, t).
                const T coefficient = Conjugate(q(c, t));
                for (uint64_t i = 0; i < n; ++i)
                    v[i] = Subtract(v[i], Multiply(coefficient, q(i, t)));
            }
            double s = 0.0;
            for (uint64_t i = 0; i < n; ++i)
                s += SquaredModulus(v[i]);
            nu = CheckedSqrt(s);
            ++c;
        } while (!(nu >= kTolerance));
        const double f = 1.0 / nu;
        for (uint64_t i = 0; i < n; ++i)
            q(i, r) = Scale(f, v[i]);
        // QR clears at most min(n, m) rows of R, so the rows added for the completed columns have
        // to be zeroed here.
        for (uint64_t j = 0; j < m; ++j)
            rm(r, j) = T{};
        ++r;
    }
    FreeMatrix(&v);
    return true;
}

// Runs QR into a work matrix for R, then LQ on R, so that A = Q * R = Q * (L * X). Q goes straight
// to the caller and is not changed by the second stage.
template <typename T>
uint32_t QLXBody(Ref<const T> a, uint32_t n, uint32_t m, Ref<T> q, Ref<T> l, Ref<T> x, bool* ok)
{
    const uint32_t k = std::min(n, m);
    WorkMatrices<T, 1> work;
    if (!work.Take(0, k, m)) {
        *ok = false;
        return 0;
    }
    const uint32_t r = QRBody(a, n, m, q, work[0], ok);
    if (!*ok) return 0;
    // QR has already put the unit column into Q; only X is still to be set.
    if (r == 0) {
        x(0, 0) = FromReal<T>(1.0);
        for (uint64_t j = 1; j < m; ++j)
            x(0, j) = T{};
        return 0;
    }
    const Ref<T> rm = work[0];
    // Only the first r rows of R are passed, as the remaining ones are zero. L is therefore
    // written as an r x r square at most, and its other elements keep their old contents.
    return LQBody(Ref<const T>{rm.a, rm.hc}, r, m, l, x, ok);
}

} // namespace

uint32_t FactorRealQR(const double* a, uint64_t, uint64_t ahc, uint32_t n, uint32_t m, double* q,
                      uint64_t, uint64_t qhc, double* r, uint64_t, uint64_t rhc, bool* ok)
{
    // The element type is named explicitly because it cannot be deduced from braced arguments.
    // Each pair is an element address and a highest column index; the highest row indices are not
    // used.
    return QRBody<double>({a, ahc}, n, m, {q, qhc}, {r, rhc}, ok);
}

uint32_t FactorComplexQR(const ComplexNumber* a, uint64_t, uint64_t ahc, uint32_t n, uint32_t m,
                         ComplexNumber* q, uint64_t, uint64_t qhc, ComplexNumber* r, uint64_t,
                         uint64_t rhc, bool* ok)
{
    return QRBody<ComplexNumber>({a, ahc}, n, m, {q, qhc}, {r, rhc}, ok);
}

bool FactorRealFullQR(const double* a, uint64_t, uint64_t ahc, uint32_t n, uint32_t m, double* q,
                      uint64_t, uint64_t qhc, double* r, uint64_t, uint64_t rhc)
{
    // No rank is returned here: the result says only whether the completion succeeded.
    return FullQRBody<double>({a, ahc}, n, m, {q, qhc}, {r, rhc});
}

bool FactorComplexFullQR(const ComplexNumber* a, uint64_t, uint64_t ahc, uint32_t n, uint32_t m,
                         ComplexNumber* q, uint64_t, uint64_t qhc, ComplexNumber* r, uint64_t,
                         uint64_t rhc)
{
    return FullQRBody<ComplexNumber>({a, ahc}, n, m, {q, qhc}, {r, rhc});
}

uint32_t FactorRealLQ(const double* a, uint64_t, uint64_t ahc, uint32_t n, uint32_t m, double* l,
                      uint64_t, uint64_t lhc, double* q, uint64_t, uint64_t qhc, bool* ok)
{
    return LQBody<double>({a, ahc}, n, m, {l, lhc}, {q, qhc}, ok);
}

uint32_t FactorComplexLQ(const ComplexNumber* a, uint64_t, uint64_t ahc, uint32_t n, uint32_t m,
                         ComplexNumber* l, uint64_t, uint64_t lhc, ComplexNumber* q, uint64_t,
                         uint64_t qhc, bool* ok)
{
    return LQBody<ComplexNumber>({a, ahc}, n, m, {l, lhc}, {q, qhc}, ok);
}

uint32_t FactorRealQLX(const double* a, uint64_t, uint64_t ahc, uint32_t n, uint32_t m, double* q,
                       uint64_t, uint64_t qhc, double* l, uint64_t, uint64_t lhc, double* x,
                       uint64_t, uint64_t xhc, bool* ok)
{
    return QLXBody<double>({a, ahc}, n, m, {q, qhc}, {l, lhc}, {x, xhc}, ok);
}

uint32_t FactorComplexQLX(const ComplexNumber* a, uint64_t, uint64_t ahc, uint32_t n, uint32_t m,
                          ComplexNumber* q, uint64_t, uint64_t qhc, ComplexNumber* l, uint64_t,
                          uint64_t lhc, ComplexNumber* x, uint64_t, uint64_t xhc, bool* ok)
{
    return QLXBody<ComplexNumber>({a, ahc}, n, m, {q, qhc}, {l, lhc}, {x, xhc}, ok);
}

namespace matrix_elements {

// The overloads below give other routines access to the templates, which are local to this source
// file. The element kind follows from the references passed in.
uint32_t FactorQR(Ref<const double> a, uint32_t n, uint32_t m, Ref<double> q, Ref<double> r,
                  bool* ok)
{
    return QRBody(a, n, m, q, r, ok);
}

uint32_t FactorQR(Ref<const ComplexNumber> a, uint32_t n, uint32_t m, Ref<ComplexNumber> q,
                  Ref<ComplexNumber> r, bool* ok)
{
    return QRBody(a, n, m, q, r, ok);
}

uint32_t FactorLQ(Ref<const double> a, uint32_t n, uint32_t m, Ref<double> l, Ref<double> q,
                  bool* ok)
{
    return LQBody(a, n, m, l, q, ok);
}

uint32_t FactorLQ(Ref<const ComplexNumber> a, uint32_t n, uint32_t m, Ref<ComplexNumber> l,
                  Ref<ComplexNumber> q, bool* ok)
{
    return LQBody(a, n, m, l, q, ok);
}

uint32_t FactorQLX(Ref<const double> a, uint32_t n, uint32_t m, Ref<double> q, Ref<double> l,
                   Ref<double> x, bool* ok)
{
    return QLXBody(a, n, m, q, l, x, ok);
}

uint32_t FactorQLX(Ref<const ComplexNumber> a, uint32_t n, uint32_t m, Ref<ComplexNumber> q,
                   Ref<ComplexNumber> l, Ref<ComplexNumber> x, bool* ok)
{
    return QLXBody(a, n, m, q, l, x, ok);
}

} // namespace matrix_elements
