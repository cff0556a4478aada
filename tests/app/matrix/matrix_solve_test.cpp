// Solutions of A * X = B for matrix values against R's solve, and the codes
// recorded when the call fails.
#include "app/formula/checked_math.h"
#include "app/formula/math_error.h"
#include "app/matrix/matrix_solve.h"
#include "matrix_value_fixtures.h"
#include "test_matrices.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

using matrix_test::ComplexValue;
using matrix_test::MatrixValueFixture;
using matrix_test::RandomValue;
using matrix_test::RealsOf;
using matrix_test::RealValue;

using MatrixSolveTest = MatrixValueFixture;

// Row-major order matters here: expected[3], 0.0247..., is the first element of the second row of
// x.
TEST_F(MatrixSolveTest, SeveralRightHandSidesAgreeWithR)
{
    MatrixValue* a = RandomValue(5004, 4, 4);
    MatrixValue* b = RandomValue(5005, 4, 3);
    // R: solve(random_matrix(5004, 4), random_matrix(5005, 4, 3)), row by row.
    const std::vector<double> expected = {
        1.6082803953350704,  1.2972015009580897,  0.40358048039180938, 0.024765868518830048,
        0.40556616413811281, 0.68225047854554066, -2.5000622317083208, -3.1471583931550273,
        -1.6397633166505463, 2.0255240736046152,  2.0718768144773652,  0.1313577609089448};
    MatrixValue* x = nullptr;
    ClearMathError();
    ASSERT_TRUE(SolveMatrixValues(a, b, &x));
    // The shape is asserted, not just expected, because the loop below indexes got by the 12
    // expected positions.
    ASSERT_EQ(x->rows, 4);
    ASSERT_EQ(x->cols, 3);
    const std::vector<double> got = RealsOf(x);
    // The tolerance is relative to each element, so 0.0247... must agree to about 2.5e-14 and
    // -3.147... to about 3.1e-12.
    for (size_t k = 0; k < expected.size(); ++k)
        EXPECT_NEAR(got[k], expected[k], 1e-12 * std::fabs(expected[k])) << k;
    EXPECT_TRUE(IsMathOk());
    FreeMatrixValue(&x);
    FreeMatrixValue(&a);
    FreeMatrixValue(&b);
}

TEST_F(MatrixSolveTest, SmallCases)
{
    // The leading element is 0, so elimination needs a row exchange before it can divide. The rows
    // read x2 = 2 and x1 = 3, which gives (3 | 2).
    MatrixValue* exchange = RealValue(2, 2, {0, 1, 1, 0});
    MatrixValue* rhs = RealValue(2, 1, {2, 3});
    MatrixValue* singular = RealValue(2, 2, {1, 2, 2, 4});
    MatrixValue* x = nullptr;
    ASSERT_TRUE(SolveMatrixValues(exchange, rhs, &x));
    EXPECT_EQ(RealsOf(x), (std::vector<double>{3, 2}));
    // A singular matrix solved with itself: the identity.
    ClearMathError();
    // Both operands are the same pointer. With another right-hand side this matrix fails with code
    // 300, as the next test shows, while here no code may be recorded. x still holds the first
    // solution on entry.
    ASSERT_TRUE(SolveMatrixValues(singular, singular, &x));
    EXPECT_EQ(RealsOf(x), (std::vector<double>{1, 0, 0, 1}));
    EXPECT_TRUE(IsMathOk());
    FreeMatrixValue(&x);
    FreeMatrixValue(&exchange);
    FreeMatrixValue(&rhs);
    FreeMatrixValue(&singular);
}

TEST_F(MatrixSolveTest, FailuresAndTheirCodes)
{
    MatrixValue* square = RealValue(2, 2, {2, 1, 1, 3});
    MatrixValue* singular = RealValue(2, 2, {1, 2, 2, 4});
    MatrixValue* ones = RealValue(2, 1, {1, 1});
    MatrixValue* three = RealValue(3, 1, {1, 2, 3});
    MatrixValue* wide = RealValue(2, 3, {1, 2, 3, 4, 5, 6});
    MatrixValue* marked = RealValue(2, 1, {1, kErrorValue});
    MatrixValue* complexA = ComplexValue(2, 2, {{1, 1}, {0, 0}, {0, 0}, {1, 0}});
    MatrixValue* complexB = ComplexValue(2, 1, {{1, 1}, {2, 0}});
    // The cases only borrow their operands; square, singular and ones are also used more than
    // once, so they are freed once at the end and not in the loop.
    struct Case
    {
        const char* what;
        const MatrixValue* a;
        const MatrixValue* b;
        int32_t code;
    };
    // Code 0 means the call returns false without recording anything: shape mismatches, nil
    // operands and the missing marker are reported by the return value alone.
    const Case cases[] = {
        {"singular", singular, ones, 300},
        {"B of 3 rows", square, three, 0},
        {"A not square", wide, ones, 0},
        {"nil A", nullptr, ones, 0},
        {"nil B", square, nullptr, 0},
        {"missing marker", square, marked, 0},
        {"SOLVE(complex, real)", complexA, ones, 4},
        {"SOLVE(real, complex)", square, complexB, 4},
    };
    // Taken while the eight operands are live. Equality after each pass shows that the old x and
    // any work values were released.
    const uint32_t live = CountLiveMatrixValues();
    for (const Case& c : cases) {
        // x starts as a live value, so finding nullptr afterwards proves that a failed call frees
        // and clears the result.
        MatrixValue* x = RealValue(1, 1, {7});
        // Needed in each pass: a code that is already recorded is not replaced, so the 300 of the
        // first case would show up in all later ones.
        ClearMathError();
        EXPECT_FALSE(SolveMatrixValues(c.a, c.b, &x)) << c.what;
        EXPECT_EQ(x, nullptr) << c.what;
        EXPECT_EQ(GetMathErrorCode(), c.code) << c.what;
        EXPECT_EQ(CountLiveMatrixValues(), live) << c.what;
    }
    // An earlier code stays the one recorded.
    ClearMathError();
    // The same operands gave 300 in the table; with 2 recorded beforehand, 2 must survive.
    SetMathError(2);
    MatrixValue* x = nullptr;
    EXPECT_FALSE(SolveMatrixValues(singular, ones, &x));
    EXPECT_EQ(GetMathErrorCode(), 2);
    ClearMathError();
    for (MatrixValue* m : {square, singular, ones, three, wide, marked, complexA, complexB}) {
        MatrixValue* v = m;
        FreeMatrixValue(&v);
    }
}

} // namespace
