#include "app/matrix/hessenberg.h"

#include "app/matrix/matrix_storage.h"

#include <cmath>
#include <utility>

namespace {

constexpr double kRadix = 2.0;
constexpr double kRadixSquared = 4.0;
// One unit in the last place above the double nearest to 0.95: a rescaling
// must shrink the sum of the two norms by a little more than 5 per cent.
constexpr double kAcceptance = 0.9500000000000001;
// Pivots of the reduction below this magnitude count as zero (absolute).
constexpr double kNegligiblePivot = 1e-15;

inline uint64_t At(uint64_t hc, uint64_t i, uint64_t j)
{
    return i * (hc + 1) + j;
}

inline double Magnitude(double x)
{
    return std::fabs(x);
}
inline double Magnitude(const ComplexNumber& z)
{
    return AbsComplex(&z);
}

// The pivot of reduction step m in column m - 1, the largest in magnitude
// from row m down (strictly larger: ties go to the earlier row), brought to
// row m by exchanging rows and then columns, a similarity. False when the
// pivot is negligible: the column below the diagonal is then set to exact
// zeros and the step has nothing more to do.
template <typename Element>
bool PivotColumn(Element* a, uint64_t hc, uint64_t n, uint64_t m, Element* pivot)
{
    Element x = a[At(hc, m, m - 1)];
    uint64_t p = m;
    for (uint64_t j = m + 1; j < n; ++j)
        if (Magnitude(a[At(hc, j, m - 1)]) > Magnitude(x)) {
            x = a[At(hc, j, m - 1)];
            p = j;
        }
    if (Magnitude(x) < kNegligiblePivot) {
        for (uint64_t j = m; j < n; ++j)
            a[At(hc, j, m - 1)] = Element{};
        return false;
    }
    if (p != m) {
        for (uint64_t j = m - 1; j < n; ++j)
            std::swap(a[At(hc, p, j)], a[At(hc, m, j)]);
        for (uint64_t i = 0; i < n; ++i)
            std::swap(a[At(hc, i, p)], a[At(hc, i, m)]);
    }
    *pivot = x;
    return true;
}

// The power of 2 by which row i is divided and column i multiplied, or 1 when
// the pair is left alone. c and r are the column and row norms without the
// diagonal.
double BalanceFactor(double c, double r)
{
    // A norm that is not finite (an infinite element, or sums past the
    // largest double) would never stop the halving below.
    if (!std::isfinite(c) || !std::isfinite(r) || c == 0.0 || r == 0.0) return 1.0;
    double g = r / kRadix;
    double f = 1.0;
    const double s = c + r;
    while (c < g) {
        f *= kRadix;
        c *= kRadixSquared;
    }
    g = r * kRadix;
    while (c > g) {
        f /= kRadix;
        c /= kRadixSquared;
    }
    return (c + r) / f < kAcceptance * s ? f : 1.0;
}

inline void Scale(double f, double* x)
{
    *x *= f;
}
inline void Scale(double f, ComplexNumber* z)
{
    ScaleComplex(f, z, z);
}

// Passes over every row and its column until one pass rescales none.
template <typename Element>
void Balance(Element* a, uint64_t hc, uint64_t n)
{
    bool done = false;
    while (!done) {
        done = true;
        for (uint64_t i = 0; i < n; ++i) {
            double c = 0.0, r = 0.0;
            for (uint64_t j = 0; j < n; ++j) {
                if (j == i) continue;
                c += Magnitude(a[At(hc, j, i)]);
                r += Magnitude(a[At(hc, i, j)]);
            }
            const double f = BalanceFactor(c, r);
            if (f == 1.0) continue;
            done = false;
            // The diagonal element is multiplied by both and keeps its value.
            const double g = 1.0 / f;
            for (uint64_t j = 0; j < n; ++j)
                Scale(g, &a[At(hc, i, j)]);
            for (uint64_t j = 0; j < n; ++j)
                Scale(f, &a[At(hc, j, i)]);
        }
    }
}

} // namespace

void BalanceRealMatrix(double* a, uint64_t, uint64_t hc, uint32_t n)
{
    Balance(a, hc, n);
}

void BalanceComplexMatrix(ComplexNumber* a, uint64_t, uint64_t hc, uint32_t n)
{
    Balance(a, hc, n);
}

bool ReduceRealToHessenberg(double* a, uint64_t, uint64_t hc, uint32_t n)
{
    if (n <= 2) return true;
    double* w = NewRealVector(n);
    if (w == nullptr) return false;
    for (uint64_t m = 1; m + 1 < n; ++m) {
        double x = 0.0;
        if (!PivotColumn(a, hc, n, m, &x)) continue;
        for (uint64_t i = m + 1; i < n; ++i)
            w[i] = -(a[At(hc, i, m - 1)] / x);
        for (uint64_t i = m + 1; i < n; ++i) {
            a[At(hc, i, m - 1)] = 0.0;
            for (uint64_t j = m; j < n; ++j)
                a[At(hc, i, j)] = a[At(hc, i, j)] + a[At(hc, m, j)] * w[i];
        }
        for (uint64_t i = 0; i < n; ++i) {
            double t = 0.0;
            for (uint64_t j = m + 1; j < n; ++j)
                t = t + a[At(hc, i, j)] * w[j];
            a[At(hc, i, m)] = a[At(hc, i, m)] - t;
        }
    }
    FreeRealVector(&w);
    return true;
}

bool ReduceComplexToHessenberg(ComplexNumber* a, uint64_t, uint64_t hc, uint32_t n)
{
    if (n <= 2) return true;
    ComplexNumber* w = NewComplexVector(n);
    if (w == nullptr) return false;
    const ComplexNumber zero{0.0, 0.0};
    for (uint64_t m = 1; m + 1 < n; ++m) {
        ComplexNumber x = zero;
        if (!PivotColumn(a, hc, n, m, &x)) continue;
        for (uint64_t i = m + 1; i < n; ++i) {
            ComplexNumber negated;
            ScaleComplex(-1.0, &a[At(hc, i, m - 1)], &negated);
            DivideComplex(&negated, &x, &w[i]);
        }
        for (uint64_t i = m + 1; i < n; ++i) {
            a[At(hc, i, m - 1)] = zero;
            for (uint64_t j = m; j < n; ++j) {
                ComplexNumber product;
                MultiplyComplex(&a[At(hc, m, j)], &w[i], &product);
                AddComplex(&a[At(hc, i, j)], &product, &a[At(hc, i, j)]);
            }
        }
        for (uint64_t i = 0; i < n; ++i) {
            ComplexNumber t = zero;
            for (uint64_t j = m + 1; j < n; ++j) {
                ComplexNumber product;
                MultiplyComplex(&a[At(hc, i, j)], &w[j], &product);
                AddComplex(&t, &product, &t);
            }
            SubtractComplex(&a[At(hc, i, m)], &t, &a[At(hc, i, m)]);
        }
    }
    FreeComplexVector(&w);
    return true;
}
