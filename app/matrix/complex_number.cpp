/*
 * Implements complex arithmetic, powers, formatting and parsing on a pair of doubles. Results are
 * written through one small helper, except where the numeric library writes straight into the two
 * adjacent parts. Failures in division and parsing store the error value in both parts, which the
 * validity test recognises and the formatter turns into empty text. Powers of a real base also
 * depend on the shared maths error state.
 */
#include "app/matrix/complex_number.h"

#include <cmath>

#include "app/base/bounded_strings.h"
#include "app/base/number_format.h"
#include "app/base/number_parse.h"
#include "app/formula/checked_math.h"
#include "app/formula/math_error.h"
#include "mathlib/qvmath.h"

namespace {

constexpr uint32_t kWorkCapacity = kNameLength;
// What is left of the text after its real part has been split off.
constexpr uint32_t kImaginaryCapacity = 256;

// Both parts arrive by value, so callers may pass expressions that read the very number being
// overwritten.
ComplexNumber* Store(double re, double im, ComplexNumber* out)
{
    out->re = re;
    out->im = im;
    return out;
}

ComplexNumber* StoreInvalid(ComplexNumber* out)
{
    return Store(kErrorValue, kErrorValue, out);
}

// The units [first, first + count) of a text as a terminated work buffer.
void CopyUnits(const WCHAR* from, uint32_t count, WCHAR* to, uint32_t capacity)
{
    // Stops at the count, at a terminator or one unit short of the capacity, so there is room for
    // the closing zero. The capacity must be at least 1.
    uint32_t n = 0;
    while (n < count && n + 1 < capacity && from[n] != 0) {
        to[n] = from[n];
        ++n;
    }
    to[n] = 0;
}

uint32_t Length(const WCHAR* text)
{
    uint32_t n = 0;
    while (text[n] != 0) ++n;
    return n;
}

bool ReadReal(const WCHAR* text, uint32_t length, double& value)
{
    bool ok = false;
    value = TextToReal(1, WideView(text, length), ok);
    return ok;
}

} // namespace

ComplexNumber* MakeComplex(double re, double im, ComplexNumber* out)
{
    return Store(re, im, out);
}

double ComplexRealPart(const ComplexNumber* z) { return z->re; }

double ComplexImagPart(const ComplexNumber* z) { return z->im; }

bool IsInvalidComplex(const ComplexNumber* z)
{
    // One invalid part is enough to make the whole number invalid.
    return IsInvalidReal(z->re) || IsInvalidReal(z->im);
}

bool ComplexEquals(const ComplexNumber* a, const ComplexNumber* b)
{
    return a->re == b->re && a->im == b->im;
}

ComplexNumber* AddComplex(const ComplexNumber* a, const ComplexNumber* b, ComplexNumber* out)
{
    return Store(a->re + b->re, a->im + b->im, out);
}

ComplexNumber* SubtractComplex(const ComplexNumber* a, const ComplexNumber* b, ComplexNumber* out)
{
    return Store(a->re - b->re, a->im - b->im, out);
}

ComplexNumber* MultiplyComplex(const ComplexNumber* a, const ComplexNumber* b, ComplexNumber* out)
{
    const double re = a->re * b->re - a->im * b->im;
    const double im = a->im * b->re + a->re * b->im;
    return Store(re, im, out);
}

ComplexNumber* DivideComplex(const ComplexNumber* a, const ComplexNumber* b, ComplexNumber* out)
{
    if (b->re == 0.0 && b->im == 0.0) return StoreInvalid(out);
    // Dividing by the larger part of b keeps the ratio r within -1 to 1 and avoids squaring the
    // divisor. For (1 + 2i) / (3 + 4i), r = 0.75 and d = 6.25, which gives 0.44 + 0.08i.
    if (std::fabs(b->re) < std::fabs(b->im)) {
        const double r = b->re / b->im;
        const double d = b->re * r + b->im;
        const double re = (a->re * r + a->im) / d;
        const double im = (a->im * r - a->re) / d;
        return Store(re, im, out);
    }
    const double r = b->im / b->re;
    const double d = b->im * r + b->re;
    const double re = (a->im * r + a->re) / d;
    const double im = (a->im - a->re * r) / d;
    return Store(re, im, out);
}

ComplexNumber* ScaleComplex(double x, const ComplexNumber* z, ComplexNumber* out)
{
    return Store(x * z->re, x * z->im, out);
}

ComplexNumber* DivideComplexByReal(const ComplexNumber* z, double x, ComplexNumber* out)
{
    // Negative zero compares equal to 0.0 and is refused as well.
    if (x == 0.0) return StoreInvalid(out);
    return Store(z->re / x, z->im / x, out);
}

ComplexNumber* AddRealToComplex(const ComplexNumber* z, double x, ComplexNumber* out)
{
    return Store(z->re + x, z->im, out);
}

ComplexNumber* ConjugateComplex(const ComplexNumber* z, ComplexNumber* out)
{
    return Store(z->re, -z->im, out);
}

ComplexNumber* InvertComplex(const ComplexNumber* z, bool* ok, ComplexNumber* out)
{
    // The inverse is the conjugate over the squared modulus: for 2i, d = 4 and the result is
    // -0.5i.
    const double d = z->re * z->re + z->im * z->im;
    if (d == 0.0) {
        *ok = false;
        return StoreInvalid(out);
    }
    *ok = true;
    return Store(z->re / d, -(z->im / d), out);
}

double AbsComplex(const ComplexNumber* z)
{
    double r = 0.0;
    // The address of the real part stands for both doubles, relying on the layout asserted in the
    // header.
    cAbs(&z->re, &r);
    return r;
}

int32_t PowComplexComplex(const ComplexNumber* z, const ComplexNumber* w, ComplexNumber* out)
{
    // The library reads both operands before it writes the result.
    const ComplexNumber a = *z, b = *w;
    return cPow2C(&a.re, &b.re, &out->re);
}

int32_t PowRealComplex(double x, const ComplexNumber* w, ComplexNumber* out)
{
    // Copying the operand keeps it intact when out is the same number as w.
    const ComplexNumber b = *w;
    return cPowRC(x, &b.re, &out->re);
}

int32_t PowComplexReal(const ComplexNumber* z, double x, ComplexNumber* out)
{
    // Only an exact i with an exponent in the 32-bit range comes here; larger exponents go on to
    // the library. For x = 6 the remainder is 2 and the result -1; for x = -1 it is 3 and the
    // result -i.
    if (z->re == 0.0 && z->im == 1.0 && IsWholeNumber(x)) {
        // Whole powers of i are exact: the floored remainder picks the result.
        const double k = CheckedMod(x, 4.0);
        if (k == 0.0) Store(1.0, 0.0, out);
        else if (k == 1.0) Store(0.0, 1.0, out);
        else if (k == 2.0) Store(-1.0, 0.0, out);
        else Store(0.0, -1.0, out);
        return 1;
    }
    // A real base stays real, even when it is negative and the exponent fractional: it goes to the
    // checked power, whose error state decides the return value.
    if (z->im == 0.0) {
        Store(CheckedPower(z->re, x), 0.0, out);
        return IsMathOk() ? 1 : 0;
    }
    const ComplexNumber a = *z;
    cPowCR(&a.re, x, &out->re);
    return 1;
}

bool IsWholeNumber(double x)
{
    // The negated test also turns NaN away before the conversion.
    if (!(std::fabs(x) <= 2147483647.0)) return false;
    // The range test must come first, since converting a double that does not fit an int32_t is
    // undefined. The limit is symmetric, so -2147483648 does not count as whole.
    return static_cast<double>(static_cast<int32_t>(x)) == x;
}

void FormatComplex(const ComplexNumber* z, uint32_t decimals, WCHAR* text, uint32_t capacity)
{
    const WideSpan out(text, capacity);
    // The text is emptied first, so an invalid value leaves an empty string and not the buffer's
    // old content.
    out.terminate(0);
    if (IsInvalidComplex(z)) return;
    const double re = z->re, im = z->im;
    if (IsAlmostZero(re))
        CopyString(out, u"0");
    else
        FormatReal(3, re, static_cast<int32_t>(decimals), out);
    // A tiny negative part is written as +0, never with a minus sign; a zero value gives "0+0i".
    if (IsAlmostZero(im)) {
        AppendString(out, u"+0");
    } else {
        AppendString(out, im < 0.0 ? u"-" : u"+");
        FixedString<kWorkCapacity> part;
        // The sign has already been appended, so only the magnitude is formatted.
        FormatReal(3, std::fabs(im), static_cast<int32_t>(decimals), part);
        AppendString(out, part);
    }
    AppendString(out, u"i");
}

bool ParseComplex(const WCHAR* text, uint32_t capacity, ComplexNumber* out)
{
    WCHAR work[kWorkCapacity];
    const WideView source(text, capacity);
    // A null text is read as an empty one, and text beyond the work buffer is cut.
    CopyUnits(source.data() ? source.data() : u"", source.length(), work, kWorkCapacity);
    Store(0.0, 0.0, out);
    uint32_t length = Length(work);
    double value = 0.0;
    // Plain real text such as "3" is tried first; the imaginary part then keeps the zero stored
    // above.
    if (ReadReal(work, length, value)) {
        out->re = value;
        return true;
    }
    // A leading sign belongs to the first number, so the search for the end of the real part
    // starts behind it. In "-2i" it stops at the i, and the whole text is the imaginary part.
    uint32_t p = (work[0] == u'+' || work[0] == u'-') ? 1 : 0;
    while (p < length && work[p] != u'i' && work[p] != u'+' && work[p] != u'-') ++p;
    if (p >= length) return StoreInvalid(out), false;
    double re = 0.0;
    if (work[p] != u'i') {
        if (!ReadReal(work, p, re)) return StoreInvalid(out), false;
        WCHAR rest[kImaginaryCapacity + 1];
        // In "3+4i", p is 1: "3" is the real part, and "+4i" moves to the front of the buffer with
        // its sign, so both forms share the code below.
        CopyUnits(work + p, kImaginaryCapacity, rest, kImaginaryCapacity + 1);
        CopyUnits(rest, kImaginaryCapacity, work, kWorkCapacity);
        length = Length(work);
    }
    // The i must be the last unit, so "4i5" is refused.
    if (length == 0 || work[length - 1] != u'i') return StoreInvalid(out), false;
    double im = 0.0;
    if (!ReadReal(work, length - 1, im)) return StoreInvalid(out), false;
    Store(re, im, out);
    return true;
}
