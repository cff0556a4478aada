// Cross products against R's crossprod, covariance and correlation matrices
// against R's cov and cor with use = "pairwise.complete.obs" (the missing
// marker standing for NA).
#include "app/formula/checked_math.h"
#include "app/matrix/matrix_covariance.h"
#include "matrix_value_fixtures.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

using matrix_test::ComplexValue;
using matrix_test::MatrixValueFixture;
using matrix_test::PartsOf;
using matrix_test::RealsOf;
using matrix_test::RealValue;

using MatrixCovarianceTest = MatrixValueFixture;

constexpr double M = kErrorValue;

// Element by element: markers exactly, numbers within a relative 1e-14.
void ExpectMatrix(const MatrixValue* m, const std::vector<double>& expected, const char* what)
{
    const std::vector<double> got = RealsOf(m);
    ASSERT_EQ(got.size(), expected.size()) << what;
    for (size_t k = 0; k < got.size(); ++k) {
        if (expected[k] == M)
            EXPECT_EQ(got[k], M) << what << " element " << k;
        else
            EXPECT_NEAR(got[k], expected[k], 1e-14 * std::max(1.0, std::fabs(expected[k])))
                << what << " element " << k;
    }
}

// Rows with NA where R had them (the marker here).
MatrixValue* ScatteredMarkers()
{
    return RealValue(6, 4, {2.5, 1,   M,   4,   3.1, 2, 7,   M, M,   3.5, 6, 1,
                            4.2, 5,   5.5, 2,   5.0, M, 4,   3.5, 1.7, 6,   2, 5});
}

TEST_F(MatrixCovarianceTest, CovariancesAgreeWithR)
{
    struct Case
    {
        const char* what;
        MatrixValue* a;
        std::vector<double> expected;
    };
    const Case cases[] = {
        // R: cov(cbind(c(1, 2, 3), c(NA, 4, 8)), use = "pairwise.complete.obs")
        {"(1, 2, 3) with (M, 4, 8)", RealValue(3, 2, {1, M, 2, 4, 3, 8}), {1, 2, 2, 8}},
        // the same with the columns swapped
        {"(M, 4, 8) with (1, 2, 3)", RealValue(3, 2, {M, 1, 4, 2, 8, 3}), {8, 2, 2, 1}},
        // R: cov(cbind(c(1, 2, 3), c(NA, NA, NA)), use = "pairwise.complete.obs")
        {"a column without values", RealValue(3, 2, {1, M, 2, M, 3, M}), {1, M, M, M}},
        // R: cov(cbind(c(1, 2, 3), c(2, 4, 6)))
        {"complete columns", RealValue(3, 2, {1, 2, 2, 4, 3, 6}), {1, 2, 2, 4}},
        {"one row", RealValue(1, 2, {1, 2}), {M, M, M, M}},
        // R: cov(Y, use = "pairwise.complete.obs"), Y the 6 x 4 matrix here
        {"6 x 4 with scattered markers", ScatteredMarkers(),
         {1.7350000000000001, -0.11666666666666665, 1.1500000000000001, -1.3916666666666668,
          -0.11666666666666665, 4.25, -3.3541666666666665, 0.33333333333333331,
          1.1500000000000001, -3.3541666666666665, 3.7999999999999998, -3.1041666666666665,
          -1.3916666666666668, 0.33333333333333331, -3.1041666666666665, 2.5499999999999998}},
    };
    for (const Case& c : cases) {
        MatrixValue* a = c.a;
        MatrixValue* out = nullptr;
        EXPECT_TRUE(CovarianceMatrix(a, &out)) << c.what;
        ExpectMatrix(out, c.expected, c.what);
        FreeMatrixValue(&out);
        FreeMatrixValue(&a);
    }
}

TEST_F(MatrixCovarianceTest, CorrelationsAgreeWithR)
{
    struct Case
    {
        const char* what;
        MatrixValue* a;
        std::vector<double> expected;
    };
    const double r12 = 0.8660254037844386, r13 = 0.7745966692414834;
    const Case cases[] = {
        // R: cor(cbind(c(1, 2, 3, 2), c(1, 2, 3, NA)), use = "pairwise.complete.obs")
        {"x with y missing its last", RealValue(4, 2, {1, 1, 2, 2, 3, 3, 2, M}), {1, 1, 1, 1}},
        // R: cor(cbind(c(1, 2, 3), c(2, 4, 6)))
        {"proportional columns", RealValue(3, 2, {1, 2, 2, 4, 3, 6}), {1, 1, 1, 1}},
        // R: cor(cbind(1:4, c(1, 1, 2, NA), c(5, 5, 5, 6)), use = "pairwise.complete.obs"):
        // columns 2 and 3 share rows where column 3 is constant.
        {"constant over the shared rows", RealValue(4, 3, {1, 1, 5, 2, 1, 5, 3, 2, 5, 4, M, 6}),
         {1, r12, r13, r12, 1, M, r13, M, 1}},
        // R: cor(cbind(c(1, 2, 3), c(NA, NA, NA)), use = "pairwise.complete.obs")
        {"a column without values", RealValue(3, 2, {1, M, 2, M, 3, M}), {1, M, M, M}},
        // R: cor(Y, use = "pairwise.complete.obs")
        {"6 x 4 with scattered markers", ScatteredMarkers(),
         {1, -0.046535517898999214, 0.3763334686914136, -0.73464280325835474,
          -0.046535517898999214, 1, -0.88136191502524941, 0.083955096032222704,
          0.3763334686914136, -0.88136191502524941, 1, -0.98710136383235814,
          -0.73464280325835474, 0.083955096032222704, -0.98710136383235814, 1}},
    };
    for (const Case& c : cases) {
        MatrixValue* a = c.a;
        MatrixValue* out = nullptr;
        EXPECT_TRUE(CorrelationMatrix(a, &out)) << c.what;
        ExpectMatrix(out, c.expected, c.what);
        for (double r : RealsOf(out)) {
            if (r == M) continue;
            EXPECT_LE(std::fabs(r), 1.0) << c.what;
        }
        FreeMatrixValue(&out);
        FreeMatrixValue(&a);
    }
}

TEST_F(MatrixCovarianceTest, RefusedOperands)
{
    MatrixValue* constant = RealValue(3, 2, {1, 4, 2, 4, 3, 4});
    MatrixValue* complex = ComplexValue(2, 1, {{1, 1}, {2, 0}});
    MatrixValue* marked = RealValue(2, 1, {1, M});
    MatrixValue* out = RealValue(1, 1, {1});
    EXPECT_FALSE(CorrelationMatrix(constant, &out)) << "a column of equal values";
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(CovarianceMatrix(complex, &out));
    EXPECT_FALSE(CorrelationMatrix(complex, &out));
    EXPECT_FALSE(CovarianceMatrix(nullptr, &out));
    EXPECT_FALSE(CrossProductMatrix(nullptr, &out));
    EXPECT_FALSE(CrossProductMatrix(marked, &out)) << "the marker is no number to multiply";
    EXPECT_EQ(out, nullptr);
    for (MatrixValue* m : {constant, complex, marked}) FreeMatrixValue(&m);
}

TEST_F(MatrixCovarianceTest, CrossProductsAgreeWithR)
{
    MatrixValue* a = RealValue(3, 2, {1, 2, 3, 4, 5, 6});
    MatrixValue* out = nullptr;
    ASSERT_TRUE(CrossProductMatrix(a, &out));
    EXPECT_EQ(RealsOf(out), (std::vector<double>{35, 44, 44, 56})); // R: crossprod(A)
    // Unconjugated: R: t(Z) %*% Z.
    MatrixValue* z = ComplexValue(3, 2, {{1, 2}, {3, -1}, {0, 1}, {2, 0}, {-1, 1}, {4, -2}});
    ASSERT_TRUE(CrossProductMatrix(z, &out));
    EXPECT_EQ(PartsOf(out), (std::vector<double>{-4, 2, 3, 13, 3, 13, 24, -22}));
    FreeMatrixValue(&out);
    FreeMatrixValue(&a);
    FreeMatrixValue(&z);
}

} // namespace
