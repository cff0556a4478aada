// Determinants of matrix values against R's det and integer powers against
// R's products.
#include "app/formula/checked_math.h"
#include "app/formula/math_error.h"
#include "app/matrix/matrix_determinant.h"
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

using MatrixDeterminantTest = MatrixValueFixture;

TEST_F(MatrixDeterminantTest, RandomMatricesAgreeWithR)
{
    struct Case
    {
        uint32_t n;
        double det;
    };
    // R: det(random_matrix(4000 + n, n)), the generator of data/reference_values.R.
    const Case cases[] = {
        {1, -0.46868669659303813},   {2, 0.028740689171823045},   {3, 0.033036937254032554},
        {5, -0.0058871116516585982}, {8, -0.0046633114128668352}, {12, 0.031329270466849773},
        {20, 3.1127128764578863e-05},
    };
    for (const Case& c : cases) {
        // The seed 4000 + n has to match the one R used, so order 5 takes seed 4005. Another seed
        // gives another matrix and the listed determinant no longer applies.
        MatrixValue* a = RandomValue(4000 + c.n, c.n, c.n);
        double det = 0;
        // The first error recorded stays until it is cleared, so without this a leftover error
        // would make the IsMathOk check below fail for the wrong reason.
        ClearMathError();
        EXPECT_TRUE(MatrixDeterminant(a, &det)) << c.n;
        // The tolerance is relative because the determinants shrink with the order: for n = 20 it
        // allows about 3.1e-17 around 3.1e-5, where a fixed 1e-12 would say much less.
        EXPECT_NEAR(det, c.det, 1e-12 * std::fabs(c.det)) << c.n;
        EXPECT_TRUE(IsMathOk());
        FreeMatrixValue(&a);
    }
}

TEST_F(MatrixDeterminantTest, SignSingularAndRefusedOperands)
{
    struct Case
    {
        const char* what;
        MatrixValue* a;
        bool ok;
        double det;
    };
    // A singular matrix succeeds with 0, while a refused operand fails and also stores 0, so only
    // the return value tells the two apart.
    const Case cases[] = {
        {"one exchange", RealValue(2, 2, {0, 1, 1, 0}), true, -1},
        {"singular", RealValue(2, 2, {1, 2, 2, 4}), true, 0},
        {"1 x 1", RealValue(1, 1, {-3.5}), true, -3.5},
        {"2 x 3", RealValue(2, 3, {1, 2, 3, 4, 5, 6}), false, 0},
        {"complex", ComplexValue(1, 1, {{2, 0}}), false, 0},
        {"missing marker", RealValue(2, 2, {1, kErrorValue, 0, 1}), false, 0},
        {"nil", nullptr, false, 0},
    };
    for (const Case& c : cases) {
        MatrixValue* a = c.a;
        // The 99 is no expected result, so a refusal that left the output untouched would show up
        // as a mismatch with 0.
        double det = 99;
        ClearMathError();
        EXPECT_EQ(MatrixDeterminant(a, &det), c.ok) << c.what;
        EXPECT_EQ(det, c.det) << c.what;
        // This holds for the singular case too: a zero determinant is an answer, unlike a singular
        // solve, which records error 300.
        EXPECT_TRUE(IsMathOk()) << c.what;
        FreeMatrixValue(&a);
    }
}

TEST_F(MatrixDeterminantTest, PowersAgreeWithRProducts)
{
    MatrixValue* a = RealValue(3, 3, {1, 2, 0, -1, 3, 1, 2, 0, 1});
    struct Case
    {
        int32_t n;
        std::vector<double> expected;
    };
    // The elements are small integers that doubles hold exactly, so the powers are compared
    // without a tolerance.
    const Case cases[] = {
        {0, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
        {1, {1, 2, 0, -1, 3, 1, 2, 0, 1}},
        {2, {-1, 8, 2, -2, 7, 4, 4, 4, 1}},            // R: A %*% A
        {5, {1, 154, 88, 11, 155, 77, -22, 176, 89}}, // R: A %*% A %*% A %*% A %*% A
    };
    for (const Case& c : cases) {
        MatrixValue* p = nullptr;
        EXPECT_TRUE(MatrixValuePower(a, c.n, &p)) << c.n;
        EXPECT_EQ(RealsOf(p), c.expected) << c.n;
        FreeMatrixValue(&p);
    }
    // The reference starts out holding a value to show that a refused exponent replaces it with
    // nil; nothing is left in p to free afterwards.
    MatrixValue* p = RealValue(1, 1, {5});
    EXPECT_FALSE(MatrixValuePower(a, -1, &p));
    EXPECT_EQ(p, nullptr);
    FreeMatrixValue(&a);
}

TEST_F(MatrixDeterminantTest, PowerOfAValueThatIsNotSquareFails)
{
    MatrixValue* wide = RealValue(2, 3, {1, 2, 3, 4, 5, 6});
    MatrixValue* p = nullptr;
    EXPECT_TRUE(MatrixValuePower(wide, 1, &p)) << "a copy needs no product";
    // Exponent 0 is refused as well, although an identity takes no multiplication. The first pass
    // enters with p still holding the copy made above.
    for (int32_t n : {0, 2, 5}) {
        EXPECT_FALSE(MatrixValuePower(wide, n, &p)) << n;
        EXPECT_EQ(p, nullptr) << n;
    }
    EXPECT_FALSE(MatrixValuePower(nullptr, 2, &p));
    FreeMatrixValue(&wide);
}

TEST_F(MatrixDeterminantTest, PowerOfAComplexValueStaysComplex)
{
    // (1 + i)^3 = -2 + 2i.
    MatrixValue* z = ComplexValue(1, 1, {{1, 1}});
    // By steps, (1 + i)^2 = 2i and 2i (1 + i) = -2 + 2i. PartsOf lists the real part before the
    // imaginary one.
    MatrixValue* p = nullptr;
    ASSERT_TRUE(MatrixValuePower(z, 3, &p));
    EXPECT_EQ(matrix_test::PartsOf(p), (std::vector<double>{-2, 2}));
    FreeMatrixValue(&p);
    FreeMatrixValue(&z);
}

} // namespace
