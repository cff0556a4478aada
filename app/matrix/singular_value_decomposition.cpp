#include "app/matrix/singular_value_decomposition.h"

#include "app/matrix/bidiagonalization.h"
#include "app/matrix/gram_schmidt.h"
#include "app/matrix/matrix_elements.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace matrix_elements;

// The unshifted iteration converges slowly where singular values lie close
// together: these limits bound its time.
constexpr uint32_t kRealPassLimit = 500;
constexpr uint32_t kComplexPassLimit = 100;

uint32_t Bidiagonalize(Ref<const double> a, uint32_t n, Ref<double> q, Ref<double> b, Ref<double> x,
                       bool* ok)
{
    return BidiagonalizeReal(a.a, 0, a.hc, n, n, q.a, 0, q.hc, b.a, 0, b.hc, x.a, 0, x.hc, ok);
}
uint32_t Bidiagonalize(Ref<const ComplexNumber> a, uint32_t n, Ref<ComplexNumber> q,
                       Ref<ComplexNumber> b, Ref<ComplexNumber> x, bool* ok)
{
    return BidiagonalizeComplex(a.a, 0, a.hc, n, n, q.a, 0, q.hc, b.a, 0, b.hc, x.a, 0, x.hc, ok);
}
uint32_t PassLimit(double)
{
    return kRealPassLimit;
}
uint32_t PassLimit(const ComplexNumber&)
{
    return kComplexPassLimit;
}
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

template <typename T>
uint32_t FactorSVD(Ref<const T> a, uint32_t n, uint32_t m, Ref<T> u, Ref<T> s, Ref<T> v,
                   SvdOutcome* outcome)
{
    *outcome = SvdOutcome{};
    bool ok = false;
    uint32_t r = FactorQLX(a, n, m, u, s, v, &ok);
    if (!ok) return 0;
    enum
    {
        kU,
        kS,
        kV,
        kW1,
        kW2
    };
    WorkMatrices<T, 5> work;
    if (r >= 1 && (!work.Take(kU, n, r) || !work.Take(kS, r, r) || !work.Take(kV, r, m) ||
                   !work.Take(kW1, r, r) || !work.Take(kW2, r, r)))
        return 0;
    // One step A = (U W1) S' (W2 V) from the copies of U, S and V, with the
    // middle factor's own factors W1 and W2 put into place.
    const auto applyFactors = [&](uint32_t rank) {
        MultiplyInto(Read(work[kU]), Read(work[kW1]), n, r, rank, u);
        MultiplyInto(Read(work[kW2]), Read(work[kV]), rank, r, m, v);
    };
    const auto copyFactors = [&]() {
        CopyInto(Read(u), n, r, work[kU]);
        CopyInto(Read(s), r, r, work[kS]);
        CopyInto(Read(v), r, m, work[kV]);
    };
    bool converged = true;
    if (r >= 2) {
        copyFactors();
        const uint32_t rank = Bidiagonalize(Read(work[kS]), r, work[kW1], s, work[kW2], &ok);
        if (!ok) return 0;
        applyFactors(rank);
        r = rank;
    }
    const uint32_t limit = PassLimit(T{});
    while (outcome->passes < limit && MaxOffDiagonal(Read(s), r) > kTolerance) {
        copyFactors();
        const uint32_t rank = FactorQLX(Read(work[kS]), r, r, work[kW1], s, work[kW2], &ok);
        if (!ok) return 0;
        if (rank < r) {
            // A singular value near the tolerance: the pass cannot keep r;
            // stop with the factors from before it.
            CopyInto(Read(work[kU]), n, r, u);
            CopyInto(Read(work[kS]), r, r, s);
            CopyInto(Read(work[kV]), r, m, v);
            converged = false;
            break;
        }
        applyFactors(r);
        ++outcome->passes;
    }
    outcome->done = true;
    // A NaN is never the largest off-diagonal element, and NaN columns can
    // even look dependent and leave rank 0: only finite factors count.
    const uint64_t width = std::max(r, 1u);
    outcome->converged = converged && MaxOffDiagonal(Read(s), r) <= kTolerance &&
                         AllFinite(Read(s), r, r) && AllFinite(Read(u), n, width) &&
                         AllFinite(Read(v), width, m);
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
