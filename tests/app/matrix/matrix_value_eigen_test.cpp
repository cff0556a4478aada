// Eigenvalues and eigenvectors of matrix values against R's eigen, and the
// balanced and Hessenberg forms, which must keep R's eigenvalues of the
// input.
#include "app/formula/checked_math.h"
#include "app/formula/math_error.h"
#include "app/matrix/eigenvalues.h"
#include "app/matrix/matrix_storage.h"
#include "app/matrix/matrix_value_arithmetic.h"
#include "app/matrix/matrix_value_balance.h"
#include "app/matrix/matrix_value_eigen.h"
#include "app/matrix/matrix_value_inverse.h"
#include "mathlib/eigen.h"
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
using matrix_test::MultisetDistance;
using matrix_test::PartsOf;
using matrix_test::RandomComplexValue;
using matrix_test::RandomValue;
using matrix_test::RealsOf;
using matrix_test::RealValue;

using MatrixValueEigenTest = MatrixValueFixture;

// Eigenvalues as R gives them: real parts, then imaginary parts.
std::vector<ComplexNumber> Pairs(const std::vector<double>& re, const std::vector<double>& im)
{
    // The loop runs over re alone, so im must hold at least as many elements. Pairs({3, 2}, {0,
    // 0}) gives 3 + 0i and 2 + 0i.
    std::vector<ComplexNumber> z;
    for (size_t k = 0; k < re.size(); ++k) z.push_back({re[k], im[k]});
    return z;
}

// |A x - lambda x| / |x| for eigenvalue k and the vector the layout gives it.
double Residual(const MatrixValue* a, const std::vector<ComplexNumber>& lambda,
                const MatrixValue* vectors, uint64_t k)
{
    // Expects a real square matrix and real vectors of the same order, both stored row by row: row
    // i of vector column k is v[i * n + k].
    const uint64_t n = static_cast<uint64_t>(a->rows);
    const double* v = RealElements(vectors);
    // A pair at (k, k + 1): x = column k + i column k + 1 for the first,
    // its conjugate for the second.
    std::vector<ComplexNumber> x(n);
    // The sign of the imaginary part picks the columns, so a conjugate pair must be adjacent with
    // the positive member first. For the rotation case, lambda[0] = i and lambda[1] = -i both read
    // columns 0 and 1, and k = 1 negates the second. A real eigenvalue must carry an imaginary
    // part of exactly 0 to be read as one column.
    for (uint64_t i = 0; i < n; ++i) {
        if (lambda[k].im == 0)
            x[i] = {v[i * n + k], 0};
        else if (lambda[k].im > 0)
            x[i] = {v[i * n + k], v[i * n + k + 1]};
        else
            x[i] = {v[i * n + k - 1], -v[i * n + k]};
    }
    // Both sums collect squared moduli over all the rows; the root is taken once, at the end.
    double residual = 0, size = 0;
    for (uint64_t i = 0; i < n; ++i) {
        ComplexNumber ax{0, 0};
        // A is real, so the real and imaginary parts of x pass through the product separately.
        for (uint64_t j = 0; j < n; ++j) {
            ax.re += RealElements(a)[i * n + j] * x[j].re;
            ax.im += RealElements(a)[i * n + j] * x[j].im;
        }
        // The complex product lambda x written out: (a + bi)(c + di) has real part ac - bd and
        // imaginary part ad + bc.
        const double re = ax.re - (lambda[k].re * x[i].re - lambda[k].im * x[i].im);
        const double im = ax.im - (lambda[k].re * x[i].im + lambda[k].im * x[i].re);
        residual += re * re + im * im;
        size += x[i].re * x[i].re + x[i].im * x[i].im;
    }
    // Dividing by the size of x makes the result independent of how the vectors are scaled. A zero
    // vector gives 0 / 0, a NaN, which fails the caller's EXPECT_LE instead of passing as a
    // perfect fit.
    return std::sqrt(residual / size);
}

// Reads n eigenvalues from either layout. In the diagonal layout element (i, i) lies at i * (n +
// 1), so for n = 4 the indexes are 0, 5, 10 and 15; in the one-column layout element i is simply
// at i.
std::vector<ComplexNumber> ValuesOf(const MatrixValue* m, bool diagonal)
{
    std::vector<ComplexNumber> z;
    const uint64_t n = static_cast<uint64_t>(m->rows);
    for (uint64_t i = 0; i < n; ++i) z.push_back(ElementAsComplex(m, diagonal ? i * (n + 1) : i));
    return z;
}

// Each matrix is solved twice, once with the eigenvalues as an n x 1 column and once as an n x n
// diagonal matrix. Both runs must give the same numbers in the same order, and vectors that
// satisfy A x = lambda x.
TEST_F(MatrixValueEigenTest, EigenvaluesAndVectorsAgreeWithR)
{
    struct Case
    {
        const char* what;
        // A function and not a finished value, so each matrix comes to life only when its turn in
        // the loop comes and is freed at the end of that turn.
        std::function<MatrixValue*()> make;
        // The kind expected of the eigenvalues, not of the input, which is real in each case. One
        // complex pair makes the whole result complex, as for seed 9004, where two of the four
        // values are real.
        uint8_t kind;
        std::vector<ComplexNumber> expected; // in decreasing modulus
    };
    // R: eigen(random_matrix(seed, 4))$values, the generator of
    // data/reference_values.R, and for the symmetric case
    // eigen(M + t(M))$values with M = random_matrix(9103, 3).
    const Case cases[] = {
        {"seed 9004", [] { return RandomValue(9004, 4, 4); }, kComplexMatrixKind,
         Pairs({-0.54305068176768412, -0.31300159830576646, -0.31300159830576646,
                0.22128271381490822},
               {0, 0.31514064859684615, -0.31514064859684615, 0})},
        {"seed 9005", [] { return RandomValue(9005, 4, 4); }, kComplexMatrixKind,
         Pairs({0.64419671092572772, -0.59527985903513514, 0.067740633533734329,
                0.067740633533734329},
               {0, 0, 0.21133084561825241, -0.21133084561825241})},
        {"symmetric", [] {
             // M + t(M) is symmetric, which makes its eigenvalues real. M and its transpose are
             // freed here; the sum passes to the caller, which frees it.
             MatrixValue* m = RandomValue(9103, 3, 3);
             MatrixValue *t = nullptr, *s = nullptr;
             TransposeMatrixValue(m, &t);
             AddMatrixValues(m, t, &s);
             FreeMatrixValue(&m);
             FreeMatrixValue(&t);
             return s;
         },
         // R lists a symmetric matrix's values by size, here by modulus.
         kRealMatrixKind, Pairs({-1.1904314472974247, 0.73629992689568891, 0.42730738645292987},
                                {0, 0, 0})},
        {"diagonal (2, 3)", [] { return RealValue(2, 2, {2, 0, 0, 3}); }, kRealMatrixKind,
         Pairs({3, 2}, {0, 0})},
        {"rotation", [] { return RealValue(2, 2, {0, -1, 1, 0}); }, kComplexMatrixKind,
         Pairs({0, 0}, {1, -1})},
    };
    for (const Case& c : cases) {
        MatrixValue* a = c.make();
        // The flag changes only the shape of the eigenvalues: vectors are expected back, and
        // checked, in both runs.
        for (bool withoutVectors : {true, false}) {
            MatrixValue *values = nullptr, *vectors = nullptr;
            ClearMathError();
            ASSERT_TRUE(MatrixValueEigen(a, &values, &vectors, withoutVectors)) << c.what;
            EXPECT_TRUE(IsMathOk());
            const int32_t n = a->rows;
            EXPECT_EQ(values->kind, c.kind) << c.what;
            EXPECT_EQ(values->rows, n) << c.what;
            EXPECT_EQ(values->cols, withoutVectors ? 1 : n) << c.what;
            ASSERT_NE(vectors, nullptr) << c.what;
            EXPECT_EQ(vectors->kind, kRealMatrixKind) << c.what;
            const std::vector<ComplexNumber> got = ValuesOf(values, !withoutVectors);
            for (size_t k = 0; k < got.size(); ++k) {
                // Compared position by position, so the order counts too: decreasing modulus, and
                // within a pair the positive imaginary part first.
                EXPECT_NEAR(got[k].re, c.expected[k].re, 1e-12) << c.what << " " << k;
                EXPECT_NEAR(got[k].im, c.expected[k].im, 1e-12) << c.what << " " << k;
                // Uses the computed eigenvalues, not R's, so each vector is tested against the
                // very value it was returned with. R's vectors are not needed, as they could
                // differ by a factor.
                EXPECT_LE(Residual(a, got, vectors, k), 1e-12) << c.what << " " << k;
            }
            if (!withoutVectors) {
                // Zeros off the diagonal.
                for (int32_t i = 0; i < n; ++i)
                    for (int32_t j = 0; j < n; ++j) {
                        // The diagonal was compared above; everything else must be exactly 0, with
                        // no tolerance.
                        if (i == j) continue;
                        const ComplexNumber z = ElementAsComplex(values, i * n + j);
                        EXPECT_EQ(z.re, 0) << c.what;
                        EXPECT_EQ(z.im, 0) << c.what;
                    }
            }
            FreeMatrixValue(&values);
            FreeMatrixValue(&vectors);
        }
        FreeMatrixValue(&a);
    }
}

// Whatever the reason for the failure, both result references must come back nil, with the values
// they held before the call freed.
TEST_F(MatrixValueEigenTest, FailuresLeaveNeitherResult)
{
    // Entries near the largest double overflow the library's sweep.
    const double huge[4] = {1e308, 1e308, 1e308, 1e308};
    double w[4], v[4];
    // Confirms the premise of the first case below, that a return of 0 is what this matrix gets.
    // It stands before any matrix value is made, so stopping here leaves none behind.
    ASSERT_EQ(Eigen(2, huge, w, v), 0) << "the library must fail on this matrix";

    struct Case
    {
        const char* what;
        MatrixValue* a;
        // The maths error expected afterwards. Only the complex operand sets one; the other
        // failures show in the return value alone.
        int32_t code;
    };
    // All four operands are made at once and stay alive until their own turn, so the live count
    // below is compared with its value just before the call and not with a fixed number.
    const Case cases[] = {
        {"the library fails", RealValue(2, 2, {1e308, 1e308, 1e308, 1e308}), 0},
        {"2 x 3", RealValue(2, 3, {1, 2, 3, 4, 5, 6}), 0},
        {"missing marker", RealValue(2, 2, {1, kErrorValue, 0, 1}), 0},
        {"EIG(complex)", ComplexValue(2, 2, {{1, 1}, {0, 0}, {0, 0}, {1, 0}}), 4},
        {"nil", nullptr, 0},
    };
    for (const Case& c : cases) {
        MatrixValue* a = c.a;
        // Both references start out holding a live 1 x 1 value, to show that a failing call
        // disposes of old results.
        MatrixValue* values = RealValue(1, 1, {1});
        MatrixValue* vectors = RealValue(1, 1, {1});
        const uint32_t live = CountLiveMatrixValues();
        ClearMathError();
        EXPECT_FALSE(MatrixValueEigen(a, &values, &vectors, false)) << c.what;
        EXPECT_EQ(values, nullptr) << c.what;
        EXPECT_EQ(vectors, nullptr) << c.what;
        // The two placeholders are gone and nothing has replaced them. In the first turn four
        // operands and two placeholders make 6, and 4 must remain.
        EXPECT_EQ(CountLiveMatrixValues(), live - 2) << c.what;
        EXPECT_EQ(GetMathErrorCode(), c.code) << c.what;
        FreeMatrixValue(&a);
    }
    ClearMathError();
}

// The eigenvalues of a real value by the engine's own routine.
std::vector<ComplexNumber> EigenvaluesOf(const MatrixValue* m)
{
    // Works for real values only, since it hands RealElements to the routine. If the routine
    // fails, the returned list is empty. The results are copied into z, so w can be freed on
    // either path.
    const uint32_t n = static_cast<uint32_t>(m->rows);
    ComplexNumber* w = NewComplexVector(n);
    std::vector<ComplexNumber> z;
    if (RealMatrixEigenvalues(RealElements(m), HighRow(m), HighColumn(m), w, VectorHighIndex(w), n))
        z.assign(w, w + n);
    FreeComplexVector(&w);
    return z;
}

// The trace of m^k.
ComplexNumber PowerTrace(MatrixValue* m, int k)
{
    // Starts from a copy, so m is left as it was and the loop may free each intermediate power.
    // For k = 1 the loop does not run and the trace is that of the copy; k = 3 takes two products.
    MatrixValue* p = nullptr;
    CopyMatrixValue(&p, m);
    for (int i = 1; i < k; ++i) {
        // The product goes into a fresh reference because p is still an operand; the old power is
        // freed only afterwards.
        MatrixValue* q = nullptr;
        MultiplyMatrixValues(p, m, &q);
        FreeMatrixValue(&p);
        p = q;
    }
    // The infinite start makes the comparison fail if the trace were never written.
    ComplexNumber t{INFINITY, 0};
    ComplexMatrixTrace(p, &t);
    FreeMatrixValue(&p);
    return t;
}

// Scaling by D multiplies element (i, j) by d_i / d_j and keeps the eigenvalues. Element (3, 2),
// counted from 0, grows by 1e6 / 1e-3 = 1e9, from about 0.36 to 3.6e8, while the diagonal stays as
// it was.
TEST_F(MatrixValueEigenTest, BalancedAndHessenbergFormsKeepREigenvalues)
{
    // B = D A D^-1, A = random_matrix(9205, 5), D = diag(1, 1e3, 1e-3, 1e6, 1),
    // as R printed it; R: eigen(B)$values.
    MatrixValue* b = RealValue(
        5, 5,
        {-0.42795827096698724, 0.00030533985784525974, -153.00919471914375,
         3.7446435535068821e-07, -0.37757962098232456, 19.310150071657372,
         -0.45430774565521059, 449718.77287594543, 0.00042341572601507213, 348.10713531826951,
         -0.00036337670584366498, -2.7229511447823378e-07, -0.46398903567529703,
         -2.6372259471738839e-10, -0.00038564941514546494, 390279.65017141751,
         430.08043101526818, 361804073.61211443, -0.15893480119245815, -217203.64164430817,
         0.45839488411247487, 0.00024281727836598512, 29.997497112489114,
         1.6793396960382066e-07, 0.46622713141433292});
    const std::vector<ComplexNumber> expected =
        Pairs({-0.70113114439287871, -0.70113114439287871, 0.31915511548228881,
               0.31915511548228881, -0.2750106642544401},
              {0.0049628202477494544, -0.0049628202477494544, 0.41500932480248925,
               -0.41500932480248925, 0});
    // Both transforms are similarities, so the eigenvalues of their output must still be those R
    // found for b. An unchanged copy of b would pass this loop too, which is why the form of each
    // output is tested separately below.
    for (auto transform : {BalanceMatrixValue, HessenbergMatrixValue}) {
        MatrixValue* out = nullptr;
        ASSERT_TRUE(transform(b, &out));
        EXPECT_EQ(out->kind, kRealMatrixKind);
        EXPECT_LE(MultisetDistance(expected, EigenvaluesOf(out), 1.0), 1e-9);
        FreeMatrixValue(&out);
    }
    // Balancing brings the huge and tiny elements together.
    MatrixValue* balanced = nullptr;
    ASSERT_TRUE(BalanceMatrixValue(b, &balanced));
    const std::vector<double> e = RealsOf(balanced);
    // The largest element of b is about 3.6e8, so the bound of 1e3 can be met only if the scaling
    // was really undone.
    double largest = 0;
    for (double x : e) largest = std::max(largest, std::fabs(x));
    EXPECT_LT(largest, 1e3);
    FreeMatrixValue(&balanced);
    // Hessenberg: zero below the first subdiagonal.
    MatrixValue* h = nullptr;
    ASSERT_TRUE(HessenbergMatrixValue(b, &h));
    // Row i is checked up to column i - 2, leaving out the subdiagonal element at i - 1, which may
    // hold anything. For order 5 that makes 1 + 2 + 3 = 6 elements, each exactly 0.
    for (int32_t i = 2; i < 5; ++i)
        for (int32_t j = 0; j < i - 1; ++j) EXPECT_EQ(RealElements(h)[i * 5 + j], 0) << i << j;
    FreeMatrixValue(&h);
    FreeMatrixValue(&b);
}

// EigenvaluesOf handles real values only, so the complex forms are judged by traces instead: a
// similarity keeps the trace of every power, and no eigenvalues have to be computed.
TEST_F(MatrixValueEigenTest, ComplexFormsKeepRPowerSums)
{
    // Z = random_matrix(9303, 3) + 1i * random_matrix(9305, 3); its eigenvalues
    // are fixed by the traces of Z, Z^2 and Z^3. R: sum(eigen(Z)$values^k).
    MatrixValue* z = RandomComplexValue(9303, 3, 3);
    const ComplexNumber sums[3] = {{-0.59911814336623848, -0.17497520413015669},
                                   {-0.40048072842901333, 1.1842663018287836},
                                   {0.39111518424939046, -0.51743281357342208}};
    for (auto transform : {BalanceMatrixValue, HessenbergMatrixValue}) {
        MatrixValue* out = nullptr;
        ASSERT_TRUE(transform(z, &out));
        EXPECT_EQ(out->kind, kComplexMatrixKind);
        for (int k = 1; k <= 3; ++k) {
            // PowerTrace works on a copy, so out survives all three powers. The sum for power k is
            // at index k - 1.
            const ComplexNumber t = PowerTrace(out, k);
            EXPECT_NEAR(t.re, sums[k - 1].re, 1e-13) << k;
            EXPECT_NEAR(t.im, sums[k - 1].im, 1e-13) << k;
        }
        FreeMatrixValue(&out);
    }
    FreeMatrixValue(&z);
}

// Two inputs that are already in the wanted form must come back element for element: a 2 x 2
// matrix has nothing below its first subdiagonal, and a diagonal one has nothing off the diagonal
// to balance.
TEST_F(MatrixValueEigenTest, SmallFormsAndRefusals)
{
    MatrixValue* two = RealValue(2, 2, {1, 2, 3, 4});
    MatrixValue* diagonal = RealValue(3, 3, {5, 0, 0, 0, -1, 0, 0, 0, 1e6});
    MatrixValue* out = nullptr;
    ASSERT_TRUE(HessenbergMatrixValue(two, &out));
    EXPECT_EQ(RealsOf(out), RealsOf(two));
    // out still holds the Hessenberg result here. The call has to free it, or the fixture would
    // find it in the list at the end.
    ASSERT_TRUE(BalanceMatrixValue(diagonal, &out));
    EXPECT_EQ(RealsOf(out), RealsOf(diagonal));

    MatrixValue* wide = RealValue(2, 3, {1, 2, 3, 4, 5, 6});
    MatrixValue* marked = RealValue(2, 2, {1, kErrorValue, 0, 1});
    const MatrixValue* refused[] = {wide, marked, nullptr};
    // The first refusal meets an out that still holds the balanced matrix and must free it and set
    // it to nil. That is also why out is not freed at the end of the test.
    for (const MatrixValue* bad : refused) {
        EXPECT_FALSE(BalanceMatrixValue(bad, &out));
        EXPECT_EQ(out, nullptr);
        EXPECT_FALSE(HessenbergMatrixValue(bad, &out));
        EXPECT_EQ(out, nullptr);
    }
    for (MatrixValue* m : {two, diagonal, wide, marked}) FreeMatrixValue(&m);
}

} // namespace
