// Transpose, inverse, pseudo-inverse and trace of matrix values, the
// inverses against R's solve and the pseudo-inverses against MASS::ginv.
#include "app/formula/math_error.h"
#include "app/matrix/matrix_value_inverse.h"
#include "matrix_value_fixtures.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace matrix_test;

using MatrixValueInverseTest = MatrixValueFixture;

// The largest difference relative to the largest expected magnitude.
double RelativeError(const std::vector<double>& computed, const std::vector<double>& expected)
{
    // Infinity fails any bound, so a result of the wrong size, or an empty list from a value of
    // the wrong kind, is reported without indexing past its end.
    if (computed.size() != expected.size()) return INFINITY;
    double scale = 0, error = 0;
    // One scale serves the whole matrix, so small elements are held to the same absolute error as
    // the largest. With {0.5, 0, 0, 0.25} expected, an error of 1e-13 in any element counts as
    // 2e-13. At least one expected element must be non-zero, or the division has no meaning.
    for (size_t k = 0; k < expected.size(); ++k) {
        scale = std::max(scale, std::fabs(expected[k]));
        error = std::max(error, std::fabs(computed[k] - expected[k]));
    }
    return error / scale;
}

// Complex values come back as real and imaginary parts in turn, twice as many numbers as elements.
// A nil value falls through to RealsOf, which gives an empty list.
std::vector<double> ValuesOf(const MatrixValue* m)
{
    return m != nullptr && m->kind == kComplexMatrixKind ? PartsOf(m) : RealsOf(m);
}

// One result reference serves all three calls. The second has to free the 3 x 2 result of the
// first, and the refusal of nil has to free the second and leave nil, so t needs no freeing at the
// end.
TEST_F(MatrixValueInverseTest, TransposeDoesNotConjugate)
{
    MatrixValue* a = RealValue(2, 3, {1, 2, 3, 4, 5, 6});
    MatrixValue* t = nullptr;
    ASSERT_TRUE(TransposeMatrixValue(a, &t));
    EXPECT_EQ(t->rows, 3);
    EXPECT_EQ(t->cols, 2);
    EXPECT_EQ(RealsOf(t), (std::vector<double>{1, 4, 2, 5, 3, 6}));
    MatrixValue* z = ComplexValue(1, 2, {{1, 2}, {3, -4}});
    ASSERT_TRUE(TransposeMatrixValue(z, &t));
    EXPECT_EQ(t->rows, 2);
    // The imaginary parts keep their signs; a conjugate transpose would give -2 and 4.
    EXPECT_EQ(PartsOf(t), (std::vector<double>{1, 2, 3, -4}));
    EXPECT_FALSE(TransposeMatrixValue(nullptr, &t));
    EXPECT_EQ(t, nullptr);
    FreeMatrixValue(&a);
    FreeMatrixValue(&z);
}

// Covers real and complex operands, each compared as a whole with its known inverse and checked
// for work values left behind.
TEST_F(MatrixValueInverseTest, InverseAgainstR)
{
    struct Case
    {
        MatrixValue* a;
        std::vector<double> inverse; // row by row; complex as real, imaginary
    };
    // The first three can be checked by hand: the diagonal 2, 4 inverts to 0.5, 0.25; 1 / 2i =
    // -0.5i; and 1 / (1 + i) = (1 - i) / 2.
    const Case cases[] = {
        {RealValue(2, 2, {2, 0, 0, 4}), {0.5, 0, 0, 0.25}},
        {ComplexValue(1, 1, {{0, 2}}), {0, -0.5}},
        {ComplexValue(1, 1, {{1, 1}}), {0.5, -0.5}},
        // R: solve(matrix(c(4, -2, 1, 3, 6, -4, 2, 1, 8), 3, byrow = TRUE))
        {RealValue(3, 3, {4, -2, 1, 3, 6, -4, 2, 1, 8}),
         {0.19771863117870722, 0.064638783269961975, 0.0076045627376425916,
          -0.12167300380228137, 0.11406844106463879, 0.072243346007604584,
          -0.034220532319391636, -0.030418250950570346, 0.1140684410646388}},
        // R: solve(matrix(c(2, 1, 0, 1, 1, 3, 1, 0, 0, 1, 4, 1, 1, 0, 1, 5), 4,
        //                 byrow = TRUE))
        {RealValue(4, 4, {2, 1, 0, 1, 1, 3, 1, 0, 0, 1, 4, 1, 1, 0, 1, 5}),
         {0.72222222222222232, -0.27777777777777779, 0.1111111111111111, -0.16666666666666666,
          -0.27777777777777779, 0.47222222222222221, -0.1388888888888889, 0.083333333333333329,
          0.11111111111111112, -0.1388888888888889, 0.30555555555555558, -0.083333333333333329,
          -0.16666666666666666, 0.083333333333333343, -0.083333333333333329, 0.25}},
        // R: solve(matrix(c(1+2i, 2-1i, 0+1i, 3+0i, 1+1i, -1+0i, 0-2i, 1+0i, 2+3i),
        //                 3, byrow = TRUE))
        {ComplexValue(3, 3,
                      {{1, 2}, {2, -1}, {0, 1}, {3, 0}, {1, 1}, {-1, 0}, {0, -2}, {1, 0}, {2, 3}}),
         {-0.010362694300518172, -0.16062176165803105, 0.23108808290155439, 0.081865284974093261,
          0.03212435233160623,   -0.0020725388601036286, 0.20725388601036274, 0.21243523316062179,
          0.17823834196891192,   -0.23730569948186525, -0.042487046632124333, -0.15854922279792746,
          -0.036269430051813469, -0.062176165803108821, 0.10880829015544037, 0.18652849740932642,
          0.21243523316062177,   -0.20725388601036265}},
    };
    for (size_t n = 0; n < std::size(cases); ++n) {
        const Case& c = cases[n];
        ClearMathError();
        MatrixValue* inverse = NewZeroMatrix(1, 1); // freed by the call
        // Counted with the 1 x 1 placeholder in place. The call frees that and adds the inverse,
        // so the number must come out the same: six operands and one result in the first turn,
        // before and after.
        const uint32_t live = CountLiveMatrixValues();
        ASSERT_TRUE(InvertMatrixValue(c.a, &inverse)) << n;
        EXPECT_EQ(inverse->kind, c.a->kind);
        EXPECT_EQ(inverse->rows, c.a->rows);
        EXPECT_LE(RelativeError(ValuesOf(inverse), c.inverse), 1e-12) << n;
        EXPECT_TRUE(IsMathOk());
        EXPECT_EQ(CountLiveMatrixValues(), live) << "the work values are gone";
        // The table is const, so the pointer is copied to have something whose address
        // FreeMatrixValue can take.
        MatrixValue* a = c.a;
        FreeMatrixValue(&a);
        FreeMatrixValue(&inverse);
    }
}

// Two kinds of refusal differ in what happens to the result reference: a square operand has it
// cleared even when no inverse follows, while a nil or non-square one leaves it alone.
TEST_F(MatrixValueInverseTest, InverseRefusals)
{
    // Singular, real and complex: no result and maths error 300.
    MatrixValue* singular[] = {RealValue(2, 2, {1, 2, 2, 4}),
                               ComplexValue(2, 2, {{1, 1}, {2, 2}, {1, 0}, {2, 0}}),
                               ComplexValue(2, 2, {{1, 1}, {2, 2}, {2, 2}, {4, 4}})};
    // In each matrix the second column is twice the first, so the determinant is 0. For the second
    // one it is (1 + i) * 2 - (2 + 2i) * 1.
    for (MatrixValue*& s : singular) {
        ClearMathError();
        MatrixValue* inverse = nullptr;
        EXPECT_FALSE(InvertMatrixValue(s, &inverse));
        EXPECT_EQ(inverse, nullptr);
        EXPECT_EQ(GetMathErrorCode(), 300);
        // Only the three operands remain, so the work values of a failed inversion are freed too.
        EXPECT_EQ(CountLiveMatrixValues(), 3u);
    }
    for (MatrixValue*& s : singular) FreeMatrixValue(&s);

    // Not square, or nil: the result reference is not touched.
    MatrixValue* wide = RealValue(2, 3, {1, 2, 3, 4, 5, 6});
    // kept remembers the pointer, so the checks below can tell an untouched reference from one
    // that was freed and replaced.
    MatrixValue* kept = RealValue(1, 1, {9});
    MatrixValue* ref = kept;
    EXPECT_FALSE(InvertMatrixValue(wide, &ref));
    EXPECT_FALSE(InvertMatrixValue(nullptr, &ref));
    EXPECT_EQ(ref, kept);
    EXPECT_EQ(RealsOf(kept), (std::vector<double>{9}));

    // A complex matrix of order 8192 needs a real system of 2^31 + 16 bytes:
    // refused before any block is taken, the elements never read. What the
    // result reference held is freed, as for every square operand.
    OversizedValue large(8192, 8192, kComplexMatrixKind);
    // Real and imaginary parts double the order to 16384, and 16384 * 16384 * 8 bytes is already
    // 2^31.
    EXPECT_FALSE(InvertMatrixValue(&large.value, &ref));
    EXPECT_EQ(ref, nullptr);
    // Only wide is left. The call freed the value that kept still points to, so kept must not be
    // used or freed from here on.
    EXPECT_EQ(CountLiveMatrixValues(), 1u);
    FreeMatrixValue(&wide);
}

// Unlike the inverse, the pseudo-inverse exists for any shape and rank, so the table holds wide,
// tall and rank-deficient matrices, and a complex one.
TEST_F(MatrixValueInverseTest, PseudoInverseAgainstR)
{
    struct Case
    {
        MatrixValue* a;
        std::vector<double> pinv; // a.cols x a.rows, row by row
    };
    // For a matrix of rank 1 the result is the conjugate transpose divided by the sum of the
    // squared moduli. {1, 1} gives 1 / 2 twice; the rank 1 case below has the sum 1 + 4 + 9 + 4 +
    // 16 + 36 = 70, so its first element is 1 / 70 = 0.0142857.
    const Case cases[] = {
        {RealValue(1, 2, {1, 1}), {0.5, 0.5}},
        // R: MASS::ginv(matrix(c(1, 2, 3, 4, 5, 6), 3, byrow = TRUE))
        {RealValue(3, 2, {1, 2, 3, 4, 5, 6}),
         {-1.3333333333333337, -0.33333333333333293, 0.66666666666666652, 1.0833333333333337,
          0.33333333333333298, -0.41666666666666652}},
        // R: MASS::ginv(matrix(c(1, 2, 3, 2, 4, 6), 2, byrow = TRUE)), rank 1
        {RealValue(2, 3, {1, 2, 3, 2, 4, 6}),
         {0.014285714285714282, 0.028571428571428564, 0.028571428571428564, 0.057142857142857127,
          0.042857142857142844, 0.085714285714285687}},
        // R: MASS::ginv(matrix(c(1+1i, 2+0i, 0-1i, 1+0i, 1i, 3-2i), 2, byrow = TRUE))
        {ComplexValue(2, 3, {{1, 1}, {2, 0}, {0, -1}, {1, 0}, {0, 1}, {3, -2}}),
         {0.14999999999999999, -0.23749999999999999, 0.10000000000000009, 0.087499999999999883,
          0.32499999999999996, 0.037500000000000006, -0.074999999999999942, 0.012499999999999969,
          -0.012499999999999942, -0.03749999999999995, 0.21250000000000008, 0.13750000000000001}},
    };
    for (size_t n = 0; n < std::size(cases); ++n) {
        const Case& c = cases[n];
        MatrixValue* x = nullptr;
        ASSERT_TRUE(PseudoInvertMatrixValue(c.a, &x)) << n;
        // The shape is that of the transpose: the 3 x 2 operand gives a 2 x 3 result.
        EXPECT_EQ(x->rows, c.a->cols);
        EXPECT_EQ(x->cols, c.a->rows);
        EXPECT_LE(RelativeError(ValuesOf(x), c.pinv), 1e-12) << n;
        MatrixValue* a = c.a;
        FreeMatrixValue(&a);
        FreeMatrixValue(&x);
    }
    MatrixValue* ref = nullptr;
    EXPECT_FALSE(PseudoInvertMatrixValue(nullptr, &ref));
    // A result beyond the size rule.
    OversizedValue large(20000, 20000, kRealMatrixKind);
    // 20000 * 20000 reals would take 3.2e9 bytes. The record has only a two-element dummy behind
    // it, so the refusal must come before the elements are read.
    EXPECT_FALSE(PseudoInvertMatrixValue(&large.value, &ref));
    EXPECT_EQ(ref, nullptr);
}

// Each trace function accepts only its own kind of square value and writes 0 on refusal.
TEST_F(MatrixValueInverseTest, Traces)
{
    MatrixValue* r = RealValue(2, 2, {1, 2, 3, 4});
    MatrixValue* z = ComplexValue(2, 2, {{1, 1}, {0, 0}, {0, 0}, {2, -3}});
    MatrixValue* wide = RealValue(1, 2, {1, 2});
    // Starting at 99 makes a written result, or a written 0, distinguishable from an output that
    // was never touched.
    double t = 99;
    ComplexNumber w{99, 99};
    ASSERT_TRUE(RealMatrixTrace(r, &t));
    EXPECT_EQ(t, 5.0);
    ASSERT_TRUE(ComplexMatrixTrace(z, &w));
    // (1 + i) + (2 - 3i) = 3 - 2i.
    EXPECT_EQ(w.re, 3.0);
    EXPECT_EQ(w.im, -2.0);

    // One operand for each ground of refusal: the wrong kind, not square, and nil.
    const MatrixValue* notReal[] = {z, wide, nullptr};
    for (const MatrixValue* m : notReal) {
        // Set again in each turn, since the 0 left by the previous refusal would hide a missing
        // write.
        t = 99;
        EXPECT_FALSE(RealMatrixTrace(m, &t));
        EXPECT_EQ(t, 0.0);
    }
    const MatrixValue* notComplex[] = {r, wide, nullptr};
    for (const MatrixValue* m : notComplex) {
        w = {99, 99};
        EXPECT_FALSE(ComplexMatrixTrace(m, &w));
        EXPECT_EQ(w.re, 0.0);
        EXPECT_EQ(w.im, 0.0);
    }
    // A matrix holding the missing marker has no trace.
    MatrixValue* missing = RealValue(2, 2, {1, 2, 3, 1.7976931348623157e308});
    // The marker sits in the real part alone, with an ordinary 0 as the imaginary part, and that
    // is enough for a refusal.
    MatrixValue* missingComplex = ComplexValue(1, 1, {{1.7976931348623157e308, 0}});
    EXPECT_FALSE(RealMatrixTrace(missing, &t));
    EXPECT_FALSE(ComplexMatrixTrace(missingComplex, &w));
    for (MatrixValue* m : {r, z, wide, missing, missingComplex}) FreeMatrixValue(&m);
}

} // namespace
