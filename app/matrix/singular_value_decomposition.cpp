#include "app/matrix/singular_value_decomposition.h"

#include "app/matrix/gram_schmidt.h"
#include "app/matrix/matrix_elements.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>

namespace {

using namespace matrix_elements;

// A handful of sweeps suffice in practice; the limit only keeps a fault
// from turning into a hang.
constexpr uint32_t kSweepLimit = 100;

bool IsFinite(double x)
{
    return std::isfinite(x);
}
bool IsFinite(const ComplexNumber& z)
{
    return std::isfinite(z.re) && std::isfinite(z.im);
}

template <typename T>
double MaxOffDiagonal(Ref<const T> s, uint64_t n)
{
    double largest = 0.0;
    for (uint64_t i = 0; i < n; ++i)
        for (uint64_t j = 0; j < n; ++j)
            if (i != j && Magnitude(s(i, j)) > largest) largest = Magnitude(s(i, j));
    return largest;
}

template <typename T>
bool AllFinite(Ref<const T> a, uint64_t rows, uint64_t cols)
{
    for (uint64_t i = 0; i < rows; ++i)
        for (uint64_t j = 0; j < cols; ++j)
            if (!IsFinite(a(i, j))) return false;
    return true;
}

// The rank of the decomposition: that of the complete orthogonal
// decomposition (whose factors are already in U, S and V), lowered where
// the bidiagonalisation of its middle factor finds less, as the rank
// function finds it. That bidiagonalisation's rank is the rank of the
// middle factor's own complete orthogonal decomposition, at least 1; its
// reflections change nothing, so only that decomposition is taken.
template <typename T>
bool SettleRank(Ref<const T> s, uint32_t* r)
{
    if (*r < 2) return true;
    WorkMatrices<T, 3> work;
    if (!work.Take(0, *r, *r) || !work.Take(1, *r, *r) || !work.Take(2, *r, *r)) return false;
    bool ok = false;
    const uint32_t rank = FactorQLX(s, *r, *r, work[0], work[1], work[2], &ok);
    if (!ok) return false;
    *r = std::max(rank, 1u);
    return true;
}

// Rows c and d of w (the columns being made orthogonal) and of j (the
// rotations so far), rotated so that w's two rows become orthogonal; alpha
// and beta are their squared lengths, kept up to date. With g = |<w_c, w_d>|
// and the phase eta of that product, the unitary step
// [w_c w_d] * [[c, s eta], [-s conj(eta), c]] with t = s / c the smaller
// root of t^2 - 2 zeta t - 1 = 0, zeta = (alpha - beta) / (2 g), zeroes the
// product and moves t g of squared length from w_c to w_d (Rutishauser's
// form of the angle and of the update).
template <typename T>
bool RotatePair(T* wc, T* wd, uint64_t length, T* jc, T* jd, uint64_t order, double tolerance,
                double* alpha, double* beta)
{
    T gamma{};
    for (uint64_t i = 0; i < length; ++i)
        gamma = Add(gamma, Multiply(Conjugate(wc[i]), wd[i]));
    const double g = Magnitude(gamma);
    if (*alpha == 0.0 || *beta == 0.0 || !(g > tolerance * std::sqrt(*alpha) * std::sqrt(*beta)))
        return false;
    const T eta = Scale(1.0 / g, gamma);
    const double zeta = (*alpha - *beta) / (2.0 * g);
    const double t = -std::copysign(1.0, zeta) / (std::fabs(zeta) + std::hypot(1.0, zeta));
    const double c = 1.0 / std::sqrt(1.0 + t * t);
    const double s = c * t;
    const T sEta = Scale(s, eta);
    const T sEtaBar = Conjugate(sEta);
    const auto rotate = [&](T* x, T* y, uint64_t count) {
        for (uint64_t i = 0; i < count; ++i) {
            const T xi = x[i], yi = y[i];
            x[i] = Subtract(Scale(c, xi), Multiply(sEtaBar, yi));
            y[i] = Add(Multiply(sEta, xi), Scale(c, yi));
        }
    };
    rotate(wc, wd, length);
    rotate(jc, jd, order);
    *alpha = std::fmax(*alpha - t * g, 0.0);
    *beta = std::fmax(*beta + t * g, 0.0);
    return true;
}

template <typename T>
double SquaredLength(const T* x, uint64_t length)
{
    double sum = 0.0;
    for (uint64_t i = 0; i < length; ++i)
        sum += SquaredModulus(x[i]);
    return sum;
}

// One-sided Jacobi on the k rows of w (each of the given length), the
// rotations gathered in the rows of j; squared holds k lengths of work. The
// lengths are taken afresh at every sweep, so that their updates never
// drift. False when the sweep limit came first.
template <typename T>
bool OrthogonaliseRows(Ref<T> w, uint32_t k, uint32_t length, Ref<T> j, double* squared,
                       uint32_t* passes)
{
    const double tolerance = std::sqrt(static_cast<double>(length)) * DBL_EPSILON;
    for (uint32_t sweep = 0; sweep < kSweepLimit; ++sweep) {
        for (uint32_t c = 0; c < k; ++c)
            squared[c] = SquaredLength(&w(c, 0), length);
        bool rotated = false;
        for (uint32_t c = 0; c + 1 < k; ++c)
            for (uint32_t d = c + 1; d < k; ++d)
                if (RotatePair(&w(c, 0), &w(d, 0), length, &j(c, 0), &j(d, 0), k, tolerance,
                               &squared[c], &squared[d]))
                    rotated = true;
        if (!rotated) return true;
        ++*passes;
    }
    return false;
}

template <typename T>
uint32_t FactorSVD(Ref<const T> a, uint32_t n, uint32_t m, Ref<T> u, Ref<T> s, Ref<T> v,
                   SvdOutcome* outcome)
{
    *outcome = SvdOutcome{};
    bool ok = false;
    uint32_t r = FactorQLX(a, n, m, u, s, v, &ok);
    if (!ok) return 0;
    if (!AllFinite(a, n, m)) {
        outcome->done = true;
        return r;
    }
    if (!SettleRank(Read(s), &r)) return 0;
    if (r == 0) {
        outcome->done = outcome->converged = true;
        return 0;
    }
    // The rotations work on the columns of A when it is tall or square and
    // on those of A^H when it is wide: k vectors of the longer length.
    const bool tall = n >= m;
    const uint32_t k = tall ? m : n, length = tall ? n : m;
    enum
    {
        kW,
        kJ
    };
    WorkMatrices<T, 2> work;
    WorkMatrices<double, 1> lengths;
    if (!work.Take(kW, k, length) || !work.Take(kJ, k, k) || !lengths.Take(0, 1, k)) return 0;
    const Ref<T> w = work[kW], j = work[kJ];
    const Ref<double> sigma = lengths[0];
    // Scaled by a power of two to a largest magnitude in [1, 2), exactly, so
    // that no squared length overflows or underflows for want of range.
    double largest = 0.0;
    for (uint32_t i = 0; i < n; ++i)
        for (uint32_t c = 0; c < m; ++c)
            largest = std::max(largest, Magnitude(a(i, c)));
    const int exponent = std::ilogb(largest);
    const double scale = std::ldexp(1.0, -exponent);
    for (uint32_t c = 0; c < k; ++c)
        for (uint32_t i = 0; i < length; ++i)
            w(c, i) = tall ? Scale(scale, a(i, c)) : Scale(scale, Conjugate(a(c, i)));
    SetIdentity(j, k);
    const bool swept = OrthogonaliseRows(w, k, length, j, &sigma(0, 0), &outcome->passes);
    outcome->done = true;
    if (!swept) return r;
    for (uint32_t c = 0; c < k; ++c)
        sigma(0, c) = std::sqrt(SquaredLength(&w(c, 0), length));
    // The r largest lengths are kept, in their own order. The smallest of
    // them is the threshold; of several lengths equal to it, the first
    // ones make up the count.
    double threshold = 0.0;
    {
        WorkMatrices<double, 1> sorted;
        if (!sorted.Take(0, 1, k)) return r;
        double* first = &sorted[0](0, 0);
        for (uint32_t c = 0; c < k; ++c)
            first[c] = sigma(0, c);
        std::nth_element(first, first + (r - 1), first + k, std::greater<double>());
        threshold = first[r - 1];
    }
    if (!(threshold > 0.0)) return r;
    uint32_t ties = r;
    for (uint32_t c = 0; c < k; ++c)
        if (sigma(0, c) > threshold) --ties;
    uint32_t col = 0;
    for (uint32_t c = 0; c < k; ++c) {
        const double value = sigma(0, c);
        if (value < threshold) continue;
        if (value == threshold) {
            if (ties == 0) continue;
            --ties;
        }
        const double inverse = 1.0 / value;
        for (uint32_t i = 0; i < n; ++i)
            u(i, col) = tall ? Scale(inverse, w(c, i)) : j(c, i);
        for (uint32_t x = 0; x < m; ++x)
            v(col, x) = tall ? Conjugate(j(c, x)) : Scale(inverse, Conjugate(w(c, x)));
        for (uint32_t x = 0; x < r; ++x)
            s(col, x) = FromReal<T>(0.0);
        s(col, col) = FromReal<T>(std::ldexp(value, exponent));
        ++col;
    }
    outcome->converged = true;
    return r;
}

} // namespace

double MaxOffDiagonalReal(const double* s, uint64_t, uint64_t shc, uint32_t n)
{
    return MaxOffDiagonal<double>({s, shc}, n);
}

double MaxOffDiagonalComplex(const ComplexNumber* s, uint64_t, uint64_t shc, uint32_t n)
{
    return MaxOffDiagonal<ComplexNumber>({s, shc}, n);
}

uint32_t FactorRealSVD(const double* a, uint64_t, uint64_t ahc, uint32_t n, uint32_t m, double* u,
                       uint64_t, uint64_t uhc, double* s, uint64_t, uint64_t shc, double* v,
                       uint64_t, uint64_t vhc, SvdOutcome* outcome)
{
    return FactorSVD<double>({a, ahc}, n, m, {u, uhc}, {s, shc}, {v, vhc}, outcome);
}

uint32_t FactorComplexSVD(const ComplexNumber* a, uint64_t, uint64_t ahc, uint32_t n, uint32_t m,
                          ComplexNumber* u, uint64_t, uint64_t uhc, ComplexNumber* s, uint64_t,
                          uint64_t shc, ComplexNumber* v, uint64_t, uint64_t vhc,
                          SvdOutcome* outcome)
{
    return FactorSVD<ComplexNumber>({a, ahc}, n, m, {u, uhc}, {s, shc}, {v, vhc}, outcome);
}
