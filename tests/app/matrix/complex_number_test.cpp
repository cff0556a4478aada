// Complex numbers: Smith's division branches, zero divisors, exact powers of
// i, the real-base power through the checked maths, and the text forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "app/base/number_format.h"
#include "app/formula/math_error.h"
#include "app/matrix/complex_number.h"

namespace {

// Exercises complex arithmetic, division, powers, comparison and text conversion on values passed
// by pointer, with the result written through the last pointer or, for text, into a buffer. The
// expected numbers are fixed constants, compared within a few roundings or exactly where the
// result must be exact. Failures show up as the largest double in both parts, which formatting in
// turn renders as an empty text. Two small helpers, Format and Real, build the actual and expected
// texts.
const double kMax = 1.7976931348623157e308;
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

ComplexNumber C(double re, double im) { return ComplexNumber{re, im}; }

// The tolerance is relative to each part on its own, so a small part isn't hidden by a large one.
// The added 1e-300 only matters when the expected part is 0 or extremely small.
void ExpectNear(const ComplexNumber& z, double re, double im, double tolerance)
{
    EXPECT_NEAR(z.re, re, tolerance * std::fabs(re) + 1e-300) << "real part";
    EXPECT_NEAR(z.im, im, tolerance * std::fabs(im) + 1e-300) << "imaginary part";
}

TEST(ComplexNumberTest, ArithmeticAgainstR)
{
    struct Row {
        const char* call;
        // Every operation is wrapped to this one shape so that a single loop can run them all.
        // Rows with a real base or exponent pass it as the real part of a or b, and the imaginary
        // part is ignored. The lambdas capture nothing, which is what lets them convert to a plain
        // function pointer.
        ComplexNumber (*run)(ComplexNumber, ComplexNumber);
        ComplexNumber a, b;
        double re, im;
    };
    // Smith's method divides by the larger part of the divisor first. For (1+2i)/(3+4i) the ratio
    // is 3/4 = 0.75 and the denominator 4 + 3 * 0.75 = 6.25, giving (0.75 + 2) / 6.25 = 0.44 and
    // (2 * 0.75 - 1) / 6.25 = 0.08.
    const Row rows[] = {
        // (2-3i)*(4+5i)
        {"multiply", [](ComplexNumber a, ComplexNumber b) { ComplexNumber r; MultiplyComplex(&a, &b, &r); return r; },
         C(2, -3), C(4, 5), 23, -2},
        // (1+2i)/(3+4i): |3| < |4|, the second branch
        {"divide, imaginary larger", [](ComplexNumber a, ComplexNumber b) { ComplexNumber r; DivideComplex(&a, &b, &r); return r; },
         C(1, 2), C(3, 4), 0.44, 0.080000000000000002},
        // (5+1i)/(1+3i)
        {"divide 5+i by 1+3i", [](ComplexNumber a, ComplexNumber b) { ComplexNumber r; DivideComplex(&a, &b, &r); return r; },
         C(5, 1), C(1, 3), 0.79999999999999993, -1.4000000000000001},
        // (3+1i)/(2+1i): the third branch
        {"divide, real larger", [](ComplexNumber a, ComplexNumber b) { ComplexNumber r; DivideComplex(&a, &b, &r); return r; },
         C(3, 1), C(2, 1), 1.3999999999999999, -0.20000000000000001},
        // (3+4i)/(2+2i): equal magnitudes take the third branch
        {"divide, equal parts", [](ComplexNumber a, ComplexNumber b) { ComplexNumber r; DivideComplex(&a, &b, &r); return r; },
         C(3, 4), C(2, 2), 1.75, 0.25},
        {"add", [](ComplexNumber a, ComplexNumber b) { ComplexNumber r; AddComplex(&a, &b, &r); return r; },
         C(1.5, -2), C(0.25, 4), 1.75, 2},
        {"subtract", [](ComplexNumber a, ComplexNumber b) { ComplexNumber r; SubtractComplex(&a, &b, &r); return r; },
         C(1.5, -2), C(0.25, 4), 1.25, -6},
        // (1+2i)^(0.5+1i)
        {"complex power", [](ComplexNumber a, ComplexNumber b) { ComplexNumber r; EXPECT_EQ(PowComplexComplex(&a, &b, &r), 1); return r; },
         C(1, 2), C(0.5, 1), 0.1042330549168707, 0.48309593926990946},
        // 2^(1+1i)
        {"real to complex power", [](ComplexNumber a, ComplexNumber b) { ComplexNumber r; EXPECT_EQ(PowRealComplex(a.re, &b, &r), 1); return r; },
         C(2, 0), C(1, 1), 1.5384778027279442, 1.2779225526272695},
        // (1+1i)^2.5
        {"complex to real power", [](ComplexNumber a, ComplexNumber b) { ComplexNumber r; EXPECT_NE(PowComplexReal(&a, b.re, &r), 0); return r; },
         C(1, 1), C(2.5, 0), -0.91017972112445455, 2.1973682269356196},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.call);
        ExpectNear(row.run(row.a, row.b), row.re, row.im, 4e-16);
    }
    const ComplexNumber z = C(3, 4);
    EXPECT_EQ(AbsComplex(&z), 5.0); // Mod(3+4i)
}

TEST(ComplexNumberTest, ResultMayBeAnOperand)
{
    ComplexNumber a = C(2, -3);
    const ComplexNumber b = C(4, 5);
    // The real part is 2 * 4 + 3 * 5 = 23. Storing it in a before computing the imaginary part
    // would give 23 * 5 - 3 * 4 = 103 instead of 2 * 5 - 3 * 4 = -2, so both parts must be worked
    // out before either is stored.
    MultiplyComplex(&a, &b, &a);
    EXPECT_EQ(a.re, 23.0);
    EXPECT_EQ(a.im, -2.0);
    ComplexNumber c = C(1, 2);
    const ComplexNumber d = C(3, 4);
    // The return value is the result pointer itself.
    EXPECT_EQ(DivideComplex(&c, &d, &c), &c);
    ExpectNear(c, 0.44, 0.08, 4e-16);
    ComplexNumber e = C(0, 2);
    bool ok = false;
    InvertComplex(&e, &ok, &e);
    EXPECT_TRUE(ok);
    EXPECT_EQ(e.re, 0.0);
    EXPECT_EQ(e.im, -0.5);
}

TEST(ComplexNumberTest, ZeroDivisorsGiveTheLargestDouble)
{
    ComplexNumber out;
    const ComplexNumber one = C(1, 1), zero = C(0, 0), negativeZero = C(-0.0, -0.0);
    ClearMathError();
    DivideComplex(&one, &zero, &out);
    EXPECT_EQ(out.re, kMax);
    EXPECT_EQ(out.im, kMax);
    EXPECT_TRUE(IsInvalidComplex(&out));
    // Negative zero compares equal to zero, so it must take the same path.
    DivideComplex(&one, &negativeZero, &out);
    EXPECT_EQ(out.re, kMax);
    DivideComplexByReal(&one, 0.0, &out);
    EXPECT_EQ(out.re, kMax);
    EXPECT_EQ(out.im, kMax);
    EXPECT_TRUE(IsMathOk()); // the caller tests the result, not the state

    // Starts as true so that the false below must come from the call.
    bool ok = true;
    InvertComplex(&zero, &ok, &out);
    EXPECT_FALSE(ok);
    EXPECT_EQ(out.re, kMax);
    EXPECT_EQ(out.im, kMax);
    // The squared modulus underflows to zero.
    const ComplexNumber tiny = C(1e-170, 0);
    InvertComplex(&tiny, &ok, &out);
    EXPECT_FALSE(ok);
}

TEST(ComplexNumberTest, WholePowersOfIAreExact)
{
    // The result depends on the exponent modulo 4: 2147483647 = 4 * 536870911 + 3, so i to that
    // power is i^3 = -i, and the negative exponent gives its inverse, i.
    const struct {
        double x, re, im;
    } rows[] = {{0, 1, 0}, {1, 0, 1}, {2, -1, 0}, {3, 0, -1}, {4, 1, 0}, {-1, 0, -1}, {-2, -1, 0},
                {2147483647.0, 0, -1}, {-2147483647.0, 0, 1}};
    const ComplexNumber i = C(0, 1);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.x);
        ComplexNumber out;
        EXPECT_EQ(PowComplexReal(&i, row.x, &out), 1);
        // Compared exactly, because going through the angle pi / 2 and a cosine would leave a
        // residue near 6e-17 where 0 is due.
        EXPECT_EQ(out.re, row.re);
        EXPECT_EQ(out.im, row.im);
    }
}

TEST(ComplexNumberTest, RealBasePowerUsesTheCheckedPower)
{
    ComplexNumber out;
    const ComplexNumber negative = C(-4, 0), positive = C(4, 0);
    ClearMathError();
    // The complex root 2i is not returned: a base with no imaginary part goes through the real
    // power, which rejects a negative base with a fractional exponent, returns 0 and sets the
    // error state.
    EXPECT_EQ(PowComplexReal(&negative, 0.5, &out), 0);
    EXPECT_FALSE(IsMathOk());
    EXPECT_EQ(PowComplexReal(&positive, 0.5, &out), 1);
    EXPECT_EQ(out.re, 2.0);
    EXPECT_EQ(out.im, 0.0);
}

TEST(ComplexNumberTest, WholeNumbers)
{
    // The accepted range is symmetric, from -(2^31 - 1) to 2^31 - 1. So -2147483648 is refused
    // although a 32-bit integer could hold it.
    const struct {
        double x;
        bool whole;
    } rows[] = {{2147483647.0, true}, {2147483648.0, false}, {-2147483647.0, true},
                {-2147483648.0, false}, {-3.0, true}, {2.5, false}, {-0.0, true},
                {1e300, false}, {kInf, false}, {-kInf, false}, {kNaN, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.x);
        EXPECT_EQ(IsWholeNumber(row.x), row.whole);
    }
}

TEST(ComplexNumberTest, ComparisonsAndParts)
{
    // The NaN in a makes it unequal even to itself.
    const ComplexNumber a = C(1, kNaN), b = C(1, 2), c = C(1, 2), d = C(1, -2);
    EXPECT_FALSE(ComplexEquals(&a, &a));
    EXPECT_TRUE(ComplexEquals(&b, &c));
    EXPECT_FALSE(ComplexEquals(&b, &d));
    ComplexNumber out;
    ConjugateComplex(&b, &out);
    EXPECT_TRUE(ComplexEquals(&out, &d));
    const ComplexNumber zero = C(0, 0);
    ConjugateComplex(&zero, &out);
    // Conjugating 0 gives -0, which EXPECT_EQ can't tell from 0; hence the sign bit.
    EXPECT_TRUE(std::signbit(out.im));
    EXPECT_EQ(ComplexRealPart(&b), 1.0);
    EXPECT_EQ(ComplexImagPart(&b), 2.0);
    // One bad part is enough: the largest double of either sign, an infinity or a NaN.
    const ComplexNumber invalid[] = {C(kMax, 0), C(0, -kMax), C(kInf, 0), C(0, kNaN)};
    for (const ComplexNumber& z : invalid) EXPECT_TRUE(IsInvalidComplex(&z));
    EXPECT_FALSE(IsInvalidComplex(&b));
}

// Fills the whole buffer with # first, so any unit written at or after the capacity is noticed.
// The capacity must not exceed 100, the size of the buffer.
std::u16string Format(ComplexNumber z, uint32_t decimals, uint32_t capacity = 100)
{
    char16_t text[100];
    for (char16_t& c : text) c = u'#';
    FormatComplex(&z, decimals, text, capacity);
    for (uint32_t i = capacity; i < 100; ++i) EXPECT_EQ(text[i], u'#') << "written past the capacity";
    // A text cut at the capacity may have no terminator, so the scan stops at whichever comes
    // first.
    uint32_t n = 0;
    while (n < capacity && text[n] != 0) ++n;
    return std::u16string(text, n);
}

// Builds the expected number text with FormatReal, so these tests check only how the parts are
// joined, not how a single number is laid out.
std::u16string Real(double x, int32_t decimals)
{
    char16_t text[263] = {};
    FormatReal(3, x, decimals, WideSpan(text, 263));
    return std::u16string(text);
}

TEST(ComplexNumberTest, FormatTexts)
{
    // A zero part is written as a bare 0, without decimals, even when decimals are asked for.
    EXPECT_EQ(Format(C(0, 0), 2), u"0+0i");
    EXPECT_EQ(Format(C(0, -2), 2), u"0-" + Real(2, 2) + u"i");
    EXPECT_EQ(Format(C(1.5, 2.25), 2), Real(1.5, 2) + u"+" + Real(2.25, 2) + u"i");
    // The sign of the imaginary part serves as the joining sign, so the number after it is
    // formatted from its magnitude.
    EXPECT_EQ(Format(C(-3, -0.5), 3), Real(-3, 3) + u"-" + Real(0.5, 3) + u"i");
    EXPECT_EQ(Format(C(kMax, 1), 2), u"");
    EXPECT_EQ(Format(C(1, kNaN), 2), u"");
    EXPECT_EQ(Format(C(0, kInf), 2), u"");
    // Cut at the capacity, never written past it.
    EXPECT_EQ(Format(C(0, -2), 2, 3), u"0-" + Real(2, 2).substr(0, 1));
    EXPECT_EQ(Format(C(123456, 7), 2, 1), Real(123456, 2).substr(0, 1));
    char16_t untouched[1] = {u'#'};
    const ComplexNumber z = C(1, 1);
    FormatComplex(&z, 2, untouched, 0);
    EXPECT_EQ(untouched[0], u'#');
}

TEST(ComplexNumberTest, ParseTexts)
{
    // A sign in first place belongs to the real part and does not split the text. After the split,
    // the imaginary part may carry its own signed exponent, as in 1+2e-3i. It needs digits before
    // the i and nothing after it, so a lone i fails.
    const struct {
        const char16_t* text;
        bool ok;
        double re, im;
    } rows[] = {
        {u"4", true, 4, 0},
        {u"3-4i", true, 3, -4},
        {u"-2.5i", true, 0, -2.5},
        {u"1+2e-3i", true, 1, 0.002},
        {u"+1.5+0.5i", true, 1.5, 0.5},
        {u"-1-1i", true, -1, -1},
        {u"2i", true, 0, 2},
        {u"i", false, kMax, kMax},
        {u"1+i", false, kMax, kMax},
        {u"3-4", false, kMax, kMax},
        {u"", false, kMax, kMax},
        {u"1e-3+2i", false, kMax, kMax}, // the exponent's sign starts the imaginary part
        {u"x+2i", false, kMax, kMax},
        {u"1+2j", false, kMax, kMax},
        {u"1+2ii", false, kMax, kMax},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.text, row.text + std::char_traits<char16_t>::length(row.text)));
        // The 7s would survive if a failed parse left its output alone; the rows expect the
        // largest double instead.
        ComplexNumber out = C(7, 7);
        // One more than the length, to take in the terminator.
        const uint32_t capacity = static_cast<uint32_t>(std::char_traits<char16_t>::length(row.text)) + 1;
        EXPECT_EQ(ParseComplex(row.text, capacity, &out), row.ok);
        EXPECT_EQ(out.re, row.re);
        EXPECT_EQ(out.im, row.im);
    }
}

TEST(ComplexNumberTest, ParseReadsOnlyWithinTheCapacity)
{
    // An unterminated text of three units: only "3-4" is read.
    const char16_t text[] = {u'3', u'-', u'4', u'i'};
    ComplexNumber out;
    EXPECT_FALSE(ParseComplex(text, 3, &out));
    EXPECT_TRUE(ParseComplex(text, 4, &out));
    EXPECT_EQ(out.re, 3.0);
    EXPECT_EQ(out.im, -4.0);
    // A long text is cut to the work buffer, never overrun.
    std::u16string longText(1000, u'1');
    // Either outcome of the parse is accepted here, as long as a success has no imaginary part.
    EXPECT_FALSE(ParseComplex(longText.c_str(), 1001, &out) && out.im != 0.0);
    std::u16string longImaginary = u"1+" + std::u16string(600, u'2') + u"i";
    // The cut removes the closing i, so the parse must fail.
    EXPECT_FALSE(ParseComplex(longImaginary.c_str(), static_cast<uint32_t>(longImaginary.size()) + 1, &out));
    // A null text with capacity 0 fails like any bad text and still writes the result.
    EXPECT_FALSE(ParseComplex(nullptr, 0, &out));
    EXPECT_EQ(out.re, kMax);
}

} // namespace
