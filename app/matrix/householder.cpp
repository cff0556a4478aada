#include "app/matrix/householder.h"

#include "app/formula/checked_math.h"
#include "app/matrix/matrix_elements.h"

#include <algorithm>

namespace {

using namespace matrix_elements;

// The reflection vector and the row of products of one step.
template <typename T>
struct StepVectors
{
    WorkMatrices<T, 2> work;
    T* v = nullptr;
    T* w = nullptr;
    bool Take(uint32_t vLength, uint32_t wLength)
    {
        if (!work.Take(0, 1, vLength) || !work.Take(1, 1, wLength)) return false;
        v = work.Data(0);
        w = work.Data(1);
        return true;
    }
};

enum class Start
{
    kNoStorage,
    kClear,
    kReflect
};

// The common start of a column step: the work vectors, H = I and the length
// nu of column q from row p down. A column already clear below the pivot
// advances q only.
template <typename T>
Start StartColumn(Ref<T> a, uint32_t n, uint32_t m, uint32_t* p, uint32_t* q, Ref<T> h,
                  StepVectors<T>* vectors, double* nu)
{
    if (!vectors->Take(n - *p, m - *q)) return Start::kNoStorage;
    SetIdentity(h, n);
    double sum = 0.0;
    for (uint64_t i = *p; i < n; ++i)
        sum += SquaredModulus(a(i, *q));
    *nu = CheckedSqrt(sum);
    if (*nu < kTolerance) {
        *q += 1;
        return Start::kClear;
    }
    return Start::kReflect;
}

bool ReflectColumn(Ref<double> a, uint32_t n, uint32_t m, uint32_t* pp, uint32_t* qq, Ref<double> h)
{
    const uint64_t p = *pp, q = *qq;
    StepVectors<double> vectors;
    double nu = 0.0;
    switch (StartColumn(a, n, m, pp, qq, h, &vectors, &nu)) {
    case Start::kNoStorage: return false;
    case Start::kClear: return true;
    case Start::kReflect: break;
    }
    double* v = vectors.v;
    double* w = vectors.w;
    double below = 0.0;
    for (uint64_t i = p + 1; i < n; ++i) {
        v[i - p] = a(i, q);
        below += a(i, q) * a(i, q);
        a(i, q) = 0.0;
    }
    // The pivot becomes +nu whatever its sign, so a(p, q) - nu cancels when
    // the column is nearly clear and a(p, q) is positive; the same value as
    // -below / (a(p, q) + nu) has no cancellation. The column is set here, not
    // computed by the reflection, so an inexact v would leave H * A away from
    // the new A.
    v[0] = a(p, q) > 0.0 ? -below / (a(p, q) + nu) : a(p, q) - nu;
    a(p, q) = nu;
    double s = 0.0;
    for (uint64_t k = 0; k < n - p; ++k)
        s += v[k] * v[k];
    // A reflection too short to apply: the entries below the pivot are
    // cleared. The test is on the length, like every zero test here; on the
    // squared length it would throw away entries of up to 3e-8.
    const double length = CheckedSqrt(s);
    if (length >= kTolerance) {
        const double f = 1.0 / length;
        for (uint64_t k = 0; k < n - p; ++k)
            v[k] *= f;
        for (uint64_t c = 1; c < m - q; ++c) {
            double d = 0.0;
            for (uint64_t k = 0; k < n - p; ++k)
                d += v[k] * a(p + k, q + c);
            w[c] = d;
        }
        for (uint64_t i = p; i < n; ++i)
            for (uint64_t j = q + 1; j < m; ++j)
                a(i, j) -= v[i - p] * 2 * w[j - q];
        for (uint64_t i = p; i < n; ++i)
            for (uint64_t j = p; j < n; ++j)
                h(i, j) -= v[i - p] * 2 * v[j - p];
    }
    *pp += 1;
    *qq += 1;
    return true;
}

bool ReflectColumn(Ref<ComplexNumber> a, uint32_t n, uint32_t m, uint32_t* pp, uint32_t* qq,
                   Ref<ComplexNumber> h)
{
    const uint64_t p = *pp, q = *qq;
    StepVectors<ComplexNumber> vectors;
    double nu = 0.0;
    switch (StartColumn(a, n, m, pp, qq, h, &vectors, &nu)) {
    case Start::kNoStorage: return false;
    case Start::kClear: return true;
    case Start::kReflect: break;
    }
    ComplexNumber* v = vectors.v;
    ComplexNumber* w = vectors.w;
    double below = 0.0;
    for (uint64_t i = p + 1; i < n; ++i) {
        v[i - p] = a(i, q);
        below += SquaredModulus(a(i, q));
    }
    // a - nu without cancellation when Re(a) > 0:
    // (-below + 2i nu Im(a)) / (conj(a) + nu).
    const ComplexNumber pivot = a(p, q);
    v[0] = pivot.re > 0.0 ? Divide(ComplexNumber{-below, 2 * nu * pivot.im},
                                   ComplexNumber{pivot.re + nu, -pivot.im})
                          : Subtract(pivot, FromReal<ComplexNumber>(nu));
    double s = 0.0;
    for (uint64_t k = 0; k < n - p; ++k)
        s += SquaredModulus(v[k]);
    const double length = CheckedSqrt(s);
    if (length >= kTolerance) {
        const double f = 1.0 / length;
        for (uint64_t k = 0; k < n - p; ++k)
            v[k] = Scale(f, v[k]);
        for (uint64_t c = 0; c < m - q; ++c) {
            ComplexNumber d{};
            for (uint64_t k = 0; k < n - p; ++k)
                d = Add(d, Multiply(Conjugate(v[k]), a(p + k, q + c)));
            w[c] = d;
        }
        // The phase that makes the reflection carry column q to its length
        // over zeros; |tau - 1| = 1, so H is unitary.
        const ComplexNumber tau = Add(FromReal<ComplexNumber>(1.0), Divide(Conjugate(w[0]), w[0]));
        for (uint64_t i = p; i < n; ++i) {
            const ComplexNumber tv = Multiply(tau, v[i - p]);
            for (uint64_t j = q; j < m; ++j)
                a(i, j) = Subtract(a(i, j), Multiply(tv, w[j - q]));
            for (uint64_t j = p; j < n; ++j)
                h(i, j) = Subtract(h(i, j), Multiply(tv, Conjugate(v[j - p])));
        }
    }
    *pp += 1;
    *qq += 1;
    return true;
}

// The row reflection is the column reflection of the (conjugate) transpose,
// with the roles of p and q exchanged.
template <typename T>
bool ReflectRow(Ref<T> a, uint32_t n, uint32_t m, uint32_t* p, uint32_t* q, Ref<T> h)
{
    WorkMatrices<T, 1> work;
    if (!work.Take(0, m, n)) return false;
    const Ref<T> t = work[0];
    AdjointInto(Read(a), n, m, t);
    if (!ReflectColumn(t, m, n, q, p, h)) return false;
    AdjointInto(Read(t), m, n, a);
    return true;
}

template <typename T>
uint32_t HouseholderQR(Ref<const T> a, uint32_t n, uint32_t m, Ref<T> pm, Ref<T> b, bool* ok)
{
    *ok = false;
    enum
    {
        kH,
        kProduct
    };
    WorkMatrices<T, 2> work;
    if (!work.Take(kH, n, n) || !work.Take(kProduct, n, n)) return 0;
    const Ref<T> h = work[kH], product = work[kProduct];
    CopyInto(a, n, m, b);
    SetIdentity(pm, n);
    uint32_t p = 0, q = 0;
    do {
        if (!ReflectColumn(b, n, m, &p, &q, h)) return 0;
        // P = P * H^T (complex: P * H^H).
        for (uint64_t i = 0; i < n; ++i)
            for (uint64_t j = 0; j < n; ++j) {
                T s{};
                for (uint64_t k = 0; k < n; ++k)
                    s = Add(s, Multiply(pm(i, k), Conjugate(h(j, k))));
                product(i, j) = s;
            }
        CopyInto(Read(product), n, n, pm);
    } while (p < n && q < m);
    *ok = true;
    return std::min(p, q);
}

} // namespace

bool ReflectRealColumn(double* a, uint64_t, uint64_t ahc, uint32_t n, uint32_t m, uint32_t* p,
                       uint32_t* q, double* h, uint64_t, uint64_t hhc)
{
    return ReflectColumn(Ref<double>{a, ahc}, n, m, p, q, Ref<double>{h, hhc});
}

bool ReflectComplexColumn(ComplexNumber* a, uint64_t, uint64_t ahc, uint32_t n, uint32_t m,
                          uint32_t* p, uint32_t* q, ComplexNumber* h, uint64_t, uint64_t hhc)
{
    return ReflectColumn(Ref<ComplexNumber>{a, ahc}, n, m, p, q, Ref<ComplexNumber>{h, hhc});
}

bool ReflectRealRow(double* a, uint64_t, uint64_t ahc, uint32_t n, uint32_t m, uint32_t* p,
                    uint32_t* q, double* h, uint64_t, uint64_t hhc)
{
    return ReflectRow<double>({a, ahc}, n, m, p, q, {h, hhc});
}

bool ReflectComplexRow(ComplexNumber* a, uint64_t, uint64_t ahc, uint32_t n, uint32_t m,
                       uint32_t* p, uint32_t* q, ComplexNumber* h, uint64_t, uint64_t hhc)
{
    return ReflectRow<ComplexNumber>({a, ahc}, n, m, p, q, {h, hhc});
}

uint32_t FactorRealHouseholderQR(const double* a, uint64_t, uint64_t ahc, uint32_t n, uint32_t m,
                                 double* p, uint64_t, uint64_t phc, double* b, uint64_t,
                                 uint64_t bhc, bool* ok)
{
    return HouseholderQR<double>({a, ahc}, n, m, {p, phc}, {b, bhc}, ok);
}

uint32_t FactorComplexHouseholderQR(const ComplexNumber* a, uint64_t, uint64_t ahc, uint32_t n,
                                    uint32_t m, ComplexNumber* p, uint64_t, uint64_t phc,
                                    ComplexNumber* b, uint64_t, uint64_t bhc, bool* ok)
{
    return HouseholderQR<ComplexNumber>({a, ahc}, n, m, {p, phc}, {b, bhc}, ok);
}
