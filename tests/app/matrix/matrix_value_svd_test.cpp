// Singular value decompositions and ranks of matrix values: singular values
// against R's svd, U S V = A, ranks against R's qr, and the failures that
// leave no factor behind.
#include "app/formula/checked_math.h"
#include "app/matrix/matrix_rank.h"
#include "app/matrix/matrix_value_arithmetic.h"
#include "app/matrix/matrix_storage.h"
#include "app/matrix/matrix_value_svd.h"
#include "app/matrix/singular_value_decomposition.h"
#include "matrix_value_fixtures.h"
#include "test_matrices.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

using matrix_test::ComplexValue;
using matrix_test::MatrixValueFixture;
using matrix_test::RandomComplexValue;
using matrix_test::RandomValue;
using matrix_test::RealValue;

using MatrixValueSvdTest = MatrixValueFixture;

// The largest modulus of U S V - A.
double ReconstructionError(MatrixValue* u, MatrixValue* s, MatrixValue* v, const MatrixValue* a)
{
    MatrixValue *us = nullptr, *usv = nullptr;
    // Starting at infinity makes a failed product or a wrong shape fail the caller's upper bound,
    // since the loop that lowers the value is then skipped.
    double worst = INFINITY;
    // The && order matters: us is a usable factor for the second product only once the first has
    // succeeded.
    if (MultiplyMatrixValues(u, s, &us) && MultiplyMatrixValues(us, v, &usv) &&
        usv->rows == a->rows && usv->cols == a->cols) {
        worst = 0;
        for (uint64_t k = 0; k < ElementCount(a); ++k) {
            const ComplexNumber x = ElementAsComplex(usv, k), y = ElementAsComplex(a, k);
            worst = std::max(worst, std::hypot(x.re - y.re, x.im - y.im));
        }
    }
    // Reached on success and failure alike. Either pointer may still be null here, which
    // FreeMatrixValue accepts.
    FreeMatrixValue(&us);
    FreeMatrixValue(&usv);
    return worst;
}

TEST_F(MatrixValueSvdTest, SingularValuesAgreeWithR)
{
    struct Case
    {
        const char* what;
        // A maker rather than a value, so a matrix comes into being in its own turn of the loop
        // and is freed at the end of it.
        std::function<MatrixValue*()> make;
        uint8_t kind;
        // The length of this list is also the expected rank r, and so fixes the shapes of all
        // three factors.
        std::vector<double> values; // decreasing
    };
    // Two cases can be checked by hand. The rank-1 matrix has the squares 1 + 4 + 4 + 16 + 9 + 36
    // = 70, and sqrt(70) = 8.3666; its single listed value demands factors of 3 x 1, 1 x 1 and 1 x
    // 2. The row of 10000 ones has the length sqrt(10000) = 100.
    const Case cases[] = {
        // R: svd(random_matrix(7043, 4, 3))$d, the generator of data/reference_values.R.
        {"4 x 3", [] { return RandomValue(7043, 4, 3); }, kRealMatrixKind,
         {0.94772965807516207, 0.48589134309230225, 0.12548237711556334}},
        // R: svd(random_matrix(7035, 3, 5))$d
        {"3 x 5", [] { return RandomValue(7035, 3, 5); }, kRealMatrixKind,
         {0.93541330127991362, 0.72384176866214955, 0.5054163836429385}},
        // R: svd(random_matrix(7132, 3, 2) + 1i * random_matrix(7134, 3, 2))$d
        {"complex 3 x 2", [] { return RandomComplexValue(7132, 3, 2); }, kComplexMatrixKind,
         {1.107818773119376, 0.51998011643312236}},
        // R: svd(matrix(c(1, 2, 3, 2, 4, 6), 3))$d[1], the rank-1 matrix
        {"rank 1", [] { return RealValue(3, 2, {1, 2, 2, 4, 3, 6}); }, kRealMatrixKind,
         {8.3666002653407556}},
        {"1 x 10000 of ones", [] { return NewRealMatrixValue(1, 10000, 1); }, kRealMatrixKind,
         {100}},
    };
    for (const Case& c : cases) {
        MatrixValue* a = c.make();
        MatrixValue *u = nullptr, *s = nullptr, *v = nullptr;
        ASSERT_TRUE(MatrixValueSVD(a, &u, &s, &v)) << c.what;
        // The factors are cut to the rank, not to min(rows, cols): U is rows x r, S is r x r and V
        // is r x cols.
        const int32_t r = static_cast<int32_t>(c.values.size());
        EXPECT_EQ(u->rows, a->rows) << c.what;
        EXPECT_EQ(u->cols, r) << c.what;
        EXPECT_EQ(s->rows, r) << c.what;
        EXPECT_EQ(s->cols, r) << c.what;
        EXPECT_EQ(v->rows, r) << c.what;
        EXPECT_EQ(v->cols, a->cols) << c.what;
        EXPECT_EQ(u->kind, c.kind) << c.what;
        EXPECT_EQ(s->kind, c.kind) << c.what;
        std::vector<double> diagonal;
        for (int32_t i = 0; i < r; ++i) {
            // Elements are numbered row by row, so the diagonal of an r x r matrix lies r + 1
            // apart: 0, 4 and 8 for r = 3.
            const ComplexNumber d = ElementAsComplex(s, static_cast<uint64_t>(i) * (r + 1));
            EXPECT_LE(std::fabs(d.im), 1e-15) << c.what;
            diagonal.push_back(d.re);
            for (int32_t j = 0; j < r; ++j) {
                if (j == i) continue;
                // Off the diagonal the real part must be exactly 0, with no tolerance, whereas a
                // diagonal element may carry an imaginary rounding error of up to 1e-15.
                EXPECT_EQ(ElementAsComplex(s, i * r + j).re, 0) << c.what;
            }
        }
        // Sorting through reverse iterators gives decreasing order, matching the reference lists,
        // so the test does not depend on the order in which S holds its values.
        std::sort(diagonal.rbegin(), diagonal.rend());
        for (int32_t i = 0; i < r; ++i)
            EXPECT_NEAR(diagonal[i], c.values[i], 1e-12 * c.values[0]) << c.what << " " << i;
        // V goes into the product as it was returned, without a transpose or conjugate, so this
        // also pins down which form of V the decomposition delivers. The bound scales with the
        // largest singular value.
        EXPECT_LE(ReconstructionError(u, s, v, a), 1e-13 * c.values[0]) << c.what;
        FreeMatrixValue(&u);
        FreeMatrixValue(&s);
        FreeMatrixValue(&v);
        FreeMatrixValue(&a);
    }
}

TEST_F(MatrixValueSvdTest, FailuresLeaveNoFactor)
{
    struct Case
    {
        const char* what;
        MatrixValue* a;
    };
    // Unlike the makers of the test above, these matrices all exist before the loop starts, so the
    // inputs of later cases are among the live values while an earlier one runs.
    const Case cases[] = {
        {"rank 0", RealValue(2, 3, {0, 0, 0, 0, 0, 0})},
        {"complex rank 0", ComplexValue(1, 2, {{0, 0}, {0, 0}})},
        {"missing marker", RealValue(2, 2, {1, kErrorValue, 0, 1})},
        {"nil", nullptr},
    };
    for (const Case& c : cases) {
        MatrixValue* a = c.a;
        // The outputs start out holding values of their own, so the test shows that a failing call
        // releases and clears them. With null pointers on entry, a call that did nothing would
        // pass as well.
        MatrixValue* u = RealValue(1, 1, {1});
        MatrixValue* s = RealValue(1, 1, {1});
        MatrixValue* v = RealValue(1, 1, {1});
        // Counted after the three outputs are made. A drop of exactly 3 means that they were
        // freed, that no partial factor remains and that the input is still live. In the nil case,
        // which has no input, the count simply falls by the three outputs.
        const uint32_t live = CountLiveMatrixValues();
        EXPECT_FALSE(MatrixValueSVD(a, &u, &s, &v)) << c.what;
        EXPECT_EQ(u, nullptr) << c.what;
        EXPECT_EQ(s, nullptr) << c.what;
        EXPECT_EQ(v, nullptr) << c.what;
        EXPECT_EQ(CountLiveMatrixValues(), live - 3) << c.what;
        FreeMatrixValue(&a);
    }
    MatrixValue* real = RealValue(1, 1, {2});
    MatrixValue *u = nullptr, *s = nullptr, *v = nullptr;
    // The complex entry point refuses a real value instead of converting it.
    EXPECT_FALSE(ComplexMatrixValueSVD(real, &u, &s, &v));
    FreeMatrixValue(&real);
}

TEST_F(MatrixValueSvdTest, RanksOfConstructedMatricesAgreeWithR)
{
    struct Case
    {
        int32_t rows, cols, rank;
        double realRank, complexRank;
    };
    // A = random_matrix(8000 + r, n, r) %*% random_matrix(8100 + r, r, m).
    // Real, R: qr(A)$rank. Complex Z, the same product of the complex
    // matrices of seeds 8200 + r and 8300 + r: R's complex qr reports full
    // rank, so R: qr(rbind(cbind(Re(Z), -Im(Z)), cbind(Im(Z), Re(Z))))$rank / 2.
    const Case cases[] = {
        {5, 4, 2, 2, 2},
        {4, 6, 3, 3, 3},
        {6, 6, 1, 1, 1},
        {3, 3, 3, 3, 3},
    };
    for (const Case& c : cases) {
        // The rank is the inner dimension of the product: {5, 4, 2} multiplies 5 x 2 by 2 x 4,
        // which cannot exceed rank 2. It is also added to the seeds (8002, 8102, 8202, 8302 here),
        // so changing it picks other matrices than those ranked in R.
        MatrixValue* left = RandomValue(8000 + c.rank, c.rows, c.rank);
        MatrixValue* right = RandomValue(8100 + c.rank, c.rank, c.cols);
        MatrixValue* zLeft = RandomComplexValue(8200 + c.rank, c.rows, c.rank);
        MatrixValue* zRight = RandomComplexValue(8300 + c.rank, c.rank, c.cols);
        MatrixValue *a = nullptr, *z = nullptr;
        ASSERT_TRUE(MultiplyMatrixValues(left, right, &a));
        ASSERT_TRUE(MultiplyMatrixValues(zLeft, zRight, &z));
        // No matrix has rank -1, so the comparison fails if the call leaves its result unwritten.
        double rank = -1;
        EXPECT_TRUE(MatrixRank(a, &rank));
        EXPECT_EQ(rank, c.realRank) << c.rows << " x " << c.cols;
        EXPECT_TRUE(MatrixRank(z, &rank));
        EXPECT_EQ(rank, c.complexRank) << c.rows << " x " << c.cols;
        // The loop variable is a copy of the pointer: the matrices are freed, but left, right and
        // the others keep their old addresses and must not be used afterwards.
        for (MatrixValue* m : {left, right, zLeft, zRight, a, z}) FreeMatrixValue(&m);
    }
}

TEST_F(MatrixValueSvdTest, SmallRanksAndRefusals)
{
    struct Case
    {
        const char* what;
        MatrixValue* a;
        bool ok;
        double rank;
    };
    // In the complex case i * (1, i) = (i, -1), so the second row depends on the first and the
    // rank is 1. Rank 0 is a valid answer with ok true, unlike in the decomposition test above,
    // where a zero matrix is a failure.
    const Case cases[] = {
        {"3 x 2 of rank 1", RealValue(3, 2, {1, 2, 2, 4, 3, 6}), true, 1},
        {"identity", RealValue(2, 2, {1, 0, 0, 1}), true, 2},
        {"zero", RealValue(2, 3, {0, 0, 0, 0, 0, 0}), true, 0},
        {"complex, row 2 = i row 1", ComplexValue(2, 2, {{1, 0}, {0, 1}, {0, 1}, {-1, 0}}), true,
         1},
        {"complex zero", ComplexValue(1, 1, {{0, 0}}), true, 0},
        // The passes do not converge; the rank stands all the same.
        {"slow passes", RealValue(2, 2, {1, 0.001, 0, 1}), true, 2},
        {"missing marker", RealValue(1, 2, {kErrorValue, 1}), false, 0},
        {"nil", nullptr, false, 0},
    };
    for (const Case& c : cases) {
        MatrixValue* a = c.a;
        // The start value differs from the 0 expected on refusal, so a failing call has to write 0
        // and not merely return false.
        double rank = -1;
        EXPECT_EQ(MatrixRank(a, &rank), c.ok) << c.what;
        EXPECT_EQ(rank, c.rank) << c.what;
        FreeMatrixValue(&a);
    }
    MatrixValue* real = RealValue(1, 1, {1});
    double rank = -1;
    EXPECT_FALSE(ComplexMatrixRank(real, &rank));
    FreeMatrixValue(&real);
}

// The rank the whole factorisation returns, its passes run.
uint32_t FullFactorisationRank(const MatrixValue* a)
{
    const uint32_t rows = static_cast<uint32_t>(a->rows), cols = static_cast<uint32_t>(a->cols);
    // At most k = min(rows, cols) singular values exist, so the buffers are sized for the largest
    // possible rank: a 3 x 7 matrix gets a 3 x 3 U, a 3 x 3 S and a 3 x 7 V.
    const uint32_t k = std::min(rows, cols);
    double* u = NewRealMatrix(rows, k);
    double* s = NewRealMatrix(k, k);
    double* v = NewRealMatrix(k, cols);
    SvdOutcome outcome;
    const uint32_t r = FactorRealSVD(RealElements(a), HighRow(a), HighColumn(a), rows, cols, u,
                                     rows, k, s, k, k, v, k, cols, &outcome);
    FreeRealMatrix(&u, 0, 0);
    FreeRealMatrix(&s, 0, 0);
    FreeRealMatrix(&v, 0, 0);
    // An unfinished factorisation yields UINT32_MAX, which no matrix has as its rank, so the
    // comparison with a computed rank fails instead of matching by chance.
    return outcome.done ? r : UINT32_MAX;
}

TEST_F(MatrixValueSvdTest, RankWithoutThePassesIsTheFactorisationsRank)
{
    struct Case
    {
        const char* what;
        std::function<MatrixValue*()> make;
    };
    // The values lie where the two routes could part: {1, 0.001, 0, 1} has singular values of
    // about 1.0005 and 0.9995, and the diagonal 1e-15 sits near the rounding level of 1. The
    // expected rank is whatever the full factorisation says, not a number in the table.
    const Case cases[] = {
        {"random 6 x 4", [] { return RandomValue(8401, 6, 4); }},
        {"random 3 x 7", [] { return RandomValue(8402, 3, 7); }},
        {"close singular values", [] { return RealValue(2, 2, {1, 0.001, 0, 1}); }},
        {"a tiny singular value", [] { return RealValue(2, 2, {1, 0, 0, 1e-15}); }},
        {"rank 1", [] { return RealValue(3, 2, {1, 2, 2, 4, 3, 6}); }},
        {"zero", [] { return RealValue(2, 2, {0, 0, 0, 0}); }},
        {"1 x 1", [] { return RealValue(1, 1, {-3}); }},
    };
    for (const Case& c : cases) {
        MatrixValue* a = c.make();
        uint32_t rank = UINT32_MAX;
        EXPECT_TRUE(RealMatrixValueSvdRank(a, &rank)) << c.what;
        EXPECT_EQ(rank, FullFactorisationRank(a)) << c.what;
        FreeMatrixValue(&a);
    }
    // Rank 2 of the product of random 9 x 2 and 2 x 9 factors.
    MatrixValue* left = RandomValue(8403, 9, 2);
    MatrixValue* right = RandomValue(8404, 2, 9);
    MatrixValue* product = nullptr;
    // The product is 9 x 9 but has at most two singular values above rounding error, so both
    // routes must draw the line between real values and noise at the same place.
    ASSERT_TRUE(MultiplyMatrixValues(left, right, &product));
    uint32_t rank = 0;
    EXPECT_TRUE(RealMatrixValueSvdRank(product, &rank));
    EXPECT_EQ(rank, FullFactorisationRank(product));
    for (MatrixValue* m : {left, right, product}) FreeMatrixValue(&m);
}

} // namespace
