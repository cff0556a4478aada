// The element operations and work storage shared by the real and complex
// twins of the factorisations, so that one template body serves both: a
// real element is its own conjugate, and a complex one goes through the
// complex number routines.
#pragma once

#include "app/matrix/complex_number.h"
#include "app/matrix/dense_arithmetic.h"
#include "app/matrix/matrix_storage.h"

#include <cmath>
#include <cstdint>

namespace matrix_elements {

// Zero tests of the factorisations: absolute, never scaled by the matrix.
constexpr double kTolerance = 1e-15;

inline double Magnitude(double x)
{
    return std::fabs(x);
}
inline double Magnitude(const ComplexNumber& z)
{
    return AbsComplex(&z);
}
inline double SquaredModulus(double x)
{
    return x * x;
}
inline double SquaredModulus(const ComplexNumber& z)
{
    return z.re * z.re + z.im * z.im;
}
inline double Conjugate(double x)
{
    return x;
}
inline ComplexNumber Conjugate(const ComplexNumber& z)
{
    ComplexNumber c;
    return *ConjugateComplex(&z, &c);
}
inline double Multiply(double a, double b)
{
    return a * b;
}
inline ComplexNumber Multiply(const ComplexNumber& a, const ComplexNumber& b)
{
    ComplexNumber c;
    return *MultiplyComplex(&a, &b, &c);
}
inline double Add(double a, double b)
{
    return a + b;
}
inline ComplexNumber Add(const ComplexNumber& a, const ComplexNumber& b)
{
    ComplexNumber c;
    return *AddComplex(&a, &b, &c);
}
inline double Subtract(double a, double b)
{
    return a - b;
}
inline ComplexNumber Subtract(const ComplexNumber& a, const ComplexNumber& b)
{
    ComplexNumber c;
    return *SubtractComplex(&a, &b, &c);
}
inline double Divide(double a, double b)
{
    return a / b;
}
inline ComplexNumber Divide(const ComplexNumber& a, const ComplexNumber& b)
{
    ComplexNumber c;
    return *DivideComplex(&a, &b, &c);
}
inline double Scale(double f, double x)
{
    return x * f;
}
inline ComplexNumber Scale(double f, const ComplexNumber& z)
{
    ComplexNumber c;
    return *ScaleComplex(f, &z, &c);
}
// A real length as an element: x, or x + 0i.
template <typename T>
T FromReal(double x);
template <>
inline double FromReal<double>(double x)
{
    return x;
}
template <>
inline ComplexNumber FromReal<ComplexNumber>(double x)
{
    return ComplexNumber{x, 0.0};
}

template <typename T>
T* NewMatrix(uint32_t rows, uint32_t cols);
template <>
inline double* NewMatrix<double>(uint32_t rows, uint32_t cols)
{
    return NewRealMatrix(rows, cols);
}
template <>
inline ComplexNumber* NewMatrix<ComplexNumber>(uint32_t rows, uint32_t cols)
{
    return NewComplexMatrix(rows, cols);
}
inline void FreeMatrix(double** a)
{
    FreeRealMatrix(a, 0, 0);
}
inline void FreeMatrix(ComplexNumber** a)
{
    FreeComplexMatrix(a, 0, 0);
}

// Element (i, j) of a view: its address and highest column index.
template <typename T>
struct Ref
{
    T* a;
    uint64_t hc;
    T& operator()(uint64_t i, uint64_t j) const { return a[i * (hc + 1) + j]; }
};
// The same storage read with rows and columns exchanged.
template <typename T>
struct TransposedRef
{
    T* a;
    uint64_t hc;
    T& operator()(uint64_t i, uint64_t j) const { return a[j * (hc + 1) + i]; }
};

template <typename T>
Ref<const T> Read(Ref<T> a)
{
    return Ref<const T>{a.a, a.hc};
}

// c (n x m) = a (n x k) * b (k x m), into a distinct c.
inline void MultiplyInto(Ref<const double> a, Ref<const double> b, uint32_t n, uint32_t k,
                         uint32_t m, Ref<double> c)
{
    MultiplyRealMatrices(a.a, 0, a.hc, b.a, 0, b.hc, n, k, m, c.a, 0, c.hc);
}
inline void MultiplyInto(Ref<const ComplexNumber> a, Ref<const ComplexNumber> b, uint32_t n,
                         uint32_t k, uint32_t m, Ref<ComplexNumber> c)
{
    MultiplyComplexMatrices(a.a, 0, a.hc, b.a, 0, b.hc, n, k, m, c.a, 0, c.hc);
}
// c (cols x rows) = the transpose of a (rows x cols), conjugated when complex.
inline void AdjointInto(Ref<const double> a, uint32_t rows, uint32_t cols, Ref<double> c)
{
    TransposeRealMatrix(a.a, 0, a.hc, rows, cols, c.a, 0, c.hc);
}
inline void AdjointInto(Ref<const ComplexNumber> a, uint32_t rows, uint32_t cols,
                        Ref<ComplexNumber> c)
{
    ConjugateTransposeMatrix(a.a, 0, a.hc, rows, cols, c.a, 0, c.hc);
}
template <typename T>
void CopyInto(Ref<const T> a, uint64_t rows, uint64_t cols, Ref<T> c)
{
    for (uint64_t i = 0; i < rows; ++i)
        for (uint64_t j = 0; j < cols; ++j)
            c(i, j) = a(i, j);
}
template <typename T>
void SetIdentity(Ref<T> a, uint64_t n)
{
    for (uint64_t i = 0; i < n; ++i)
        for (uint64_t j = 0; j < n; ++j)
            a(i, j) = FromReal<T>(i == j ? 1.0 : 0.0);
}

// Work matrices of one call, given back when it returns on any path.
template <typename T, int Count>
class WorkMatrices
{
public:
    WorkMatrices() = default;
    WorkMatrices(const WorkMatrices&) = delete;
    WorkMatrices& operator=(const WorkMatrices&) = delete;
    ~WorkMatrices()
    {
        for (T*& m : matrices_)
            FreeMatrix(&m);
    }
    // False when the allocator refuses; what was taken is given back later.
    bool Take(int index, uint32_t rows, uint32_t cols)
    {
        matrices_[index] = NewMatrix<T>(rows, cols);
        return matrices_[index] != nullptr;
    }
    Ref<T> operator[](int index) const
    {
        return Ref<T>{matrices_[index], MatrixHighColumn(matrices_[index])};
    }
    T* Data(int index) const { return matrices_[index]; }

private:
    T* matrices_[Count] = {};
};

} // namespace matrix_elements
