// The complex value of the formula language, the script and the complex
// matrices, and the small routines that build, compare, format, read and
// compute with it.
//
// Operands are passed by address, real operands by value, the result's
// address last. Both parts of a result are computed before either is stored,
// so the result may be one of the operands. A zero divisor or unreadable
// text gives both parts the largest double.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/types.h"

struct ComplexNumber {
    double re;
    double im;
};
// The numeric library's complex routines read and write this layout as two
// doubles, real part first.
static_assert(sizeof(ComplexNumber) == 16, "a complex number is two doubles");
static_assert(offsetof(ComplexNumber, im) == 8, "the real part comes first");

ComplexNumber* MakeComplex(double re, double im, ComplexNumber* out);
double ComplexRealPart(const ComplexNumber* z);
double ComplexImagPart(const ComplexNumber* z);
bool IsInvalidComplex(const ComplexNumber* z);
// Exact comparison of both parts; a NaN part is never equal.
bool ComplexEquals(const ComplexNumber* a, const ComplexNumber* b);
ComplexNumber* AddComplex(const ComplexNumber* a, const ComplexNumber* b, ComplexNumber* out);
ComplexNumber* SubtractComplex(const ComplexNumber* a, const ComplexNumber* b, ComplexNumber* out);
ComplexNumber* MultiplyComplex(const ComplexNumber* a, const ComplexNumber* b, ComplexNumber* out);
// Smith's method; an exact zero divisor gives the largest double in both
// parts and records nothing.
ComplexNumber* DivideComplex(const ComplexNumber* a, const ComplexNumber* b, ComplexNumber* out);
ComplexNumber* ScaleComplex(double x, const ComplexNumber* z, ComplexNumber* out);
ComplexNumber* DivideComplexByReal(const ComplexNumber* z, double x, ComplexNumber* out);
ComplexNumber* AddRealToComplex(const ComplexNumber* z, double x, ComplexNumber* out);
ComplexNumber* ConjugateComplex(const ComplexNumber* z, ComplexNumber* out);
// The squared modulus is not scaled: parts below about 1e-162 count as zero.
ComplexNumber* InvertComplex(const ComplexNumber* z, bool* ok, ComplexNumber* out);
double AbsComplex(const ComplexNumber* z);
int32_t PowComplexComplex(const ComplexNumber* z, const ComplexNumber* w, ComplexNumber* out);
int32_t PowRealComplex(double x, const ComplexNumber* w, ComplexNumber* out);
// Non-zero on success; a real base goes through the checked power, whose
// error stays in the maths error state.
int32_t PowComplexReal(const ComplexNumber* z, double x, ComplexNumber* out);
bool IsWholeNumber(double x);
// Real part (or 0), sign, magnitude of the imaginary part (or 0), "i"; the
// empty text for an invalid value. Cut at the capacity.
void FormatComplex(const ComplexNumber* z, uint32_t decimals, WCHAR* text, uint32_t capacity);
bool ParseComplex(const WCHAR* text, uint32_t capacity, ComplexNumber* out);
