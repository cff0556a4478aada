// Reductions of matrix values to a number, a row or a column: the missing
// marker skipped, the column-by-column visiting order, the complex square
// and the first of equal moduli kept.
#include "app/formula/checked_math.h"
#include "app/matrix/matrix_reductions.h"
#include "matrix_value_fixtures.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

using matrix_test::ComplexValue;
using matrix_test::MatrixValueFixture;
using matrix_test::PartsOf;
using matrix_test::RealsOf;
using matrix_test::RealValue;

using MatrixReductionsTest = MatrixValueFixture;

// Only this exact value marks a missing element. Its negative counts as an ordinary number in the
// real reductions, which several cases below rely on.
constexpr double M = kErrorValue;

TEST_F(MatrixReductionsTest, WholeMatrixReductionsOfRealValues)
{
    struct Case
    {
        const char* what;
        bool (*call)(const MatrixValue*, double*);
        int32_t rows, cols;
        std::vector<double> elements;
        bool ok;
        double expected;
    };
    // A maximum over markers alone leaves -M and a minimum leaves M, the extremes that any usable
    // element replaces. The row (-5, -7) would wrongly give 0 if the maximum started from 0. In
    // the sum of -M and 1, the 1 is lost to rounding, so the result is exactly -M.
    const Case cases[] = {
        {"MSUM skips the marker", MatrixSum, 2, 2, {1, 2, 3, M}, true, 6},
        {"MSUM of markers only", MatrixSum, 1, 2, {M, M}, false, 0},
        {"MSUM counts -M", MatrixSum, 1, 2, {-M, 1}, true, -M},
        {"MSSQ", MatrixSumOfSquares, 1, 3, {1, -2, 3}, true, 14},
        {"MMAX of a negative row", MatrixMaximum, 1, 2, {-5, -7}, true, -5},
        {"MMIN of equal elements", MatrixMinimum, 2, 1, {2, 2}, true, 2},
        {"MMAX of markers", MatrixMaximum, 1, 1, {M}, false, -M},
        {"MMIN of markers", MatrixMinimum, 1, 1, {M}, false, M},
        {"MMIN counts -M", MatrixMinimum, 1, 2, {3, -M}, true, -M},
    };
    for (const Case& c : cases) {
        MatrixValue* a = NewZeroMatrix(c.rows, c.cols);
        for (size_t k = 0; k < c.elements.size(); ++k) RealElements(a)[k] = c.elements[k];
        // A failing call also has to store its result, so this start value must be gone in the
        // false cases too.
        double result = 12345;
        EXPECT_EQ(c.call(a, &result), c.ok) << c.what;
        EXPECT_EQ(result, c.expected) << c.what;
        FreeMatrixValue(&a);
    }
}

TEST_F(MatrixReductionsTest, WholeMatrixReductionsOfComplexValues)
{
    struct Case
    {
        const char* what;
        bool (*call)(const MatrixValue*, ComplexNumber*);
        std::vector<ComplexNumber> row;
        bool ok;
        ComplexNumber expected;
    };
    // Elements are ordered by modulus: 3 + 4i and 5 both have modulus 5, and -i and 1 both have
    // modulus 1, so the earlier one is kept. An element is skipped when one part is invalid, and
    // here -M is invalid too, unlike in the real reductions.
    const Case cases[] = {
        {"MSSQ of i is the complex square", ComplexMatrixSumOfSquares, {{0, 1}}, true, {-1, 0}},
        {"MSUM skips invalid parts", ComplexMatrixSum, {{1, 2}, {M, 0}, {3, -1}}, true, {4, 1}},
        {"MMAX keeps the first of equal moduli", ComplexMatrixMaximum,
         {{3, 4}, {5, 0}, {1, 0}}, true, {3, 4}},
        {"MMIN", ComplexMatrixMinimum, {{3, 4}, {0, -1}, {1, 0}}, true, {0, -1}},
        {"MMAX of invalid elements starts at 0", ComplexMatrixMaximum, {{0, -M}}, false, {0, 0}},
    };
    for (const Case& c : cases) {
        MatrixValue* a = NewZeroComplexMatrix(1, static_cast<int32_t>(c.row.size()));
        for (size_t k = 0; k < c.row.size(); ++k) ComplexElements(a)[k] = c.row[k];
        ComplexNumber z{7, 7};
        EXPECT_EQ(c.call(a, &z), c.ok) << c.what;
        EXPECT_EQ(z.re, c.expected.re) << c.what;
        EXPECT_EQ(z.im, c.expected.im) << c.what;
        FreeMatrixValue(&a);
    }
}

TEST_F(MatrixReductionsTest, ARoutineRefusesTheOtherKindAndNil)
{
    // This value is handed over through out below and freed by ColumnSums, which is why only the
    // complex one is freed at the end. The pointer real must not be used after that call.
    MatrixValue* real = RealValue(1, 1, {2});
    MatrixValue* complex = ComplexValue(1, 1, {{2, 0}});
    double x = 1;
    ComplexNumber z{1, 1};
    // The kind is checked even though 2 + 0i has a real value; the refusal stores 0 over the 1 in
    // x.
    EXPECT_FALSE(MatrixSum(complex, &x));
    EXPECT_EQ(x, 0);
    EXPECT_FALSE(ComplexMatrixSum(real, &z));
    EXPECT_FALSE(MatrixMaximum(nullptr, &x));
    MatrixValue* out = real;
    EXPECT_FALSE(ColumnSums(nullptr, &out));
    EXPECT_EQ(out, nullptr) << "the reference was freed first";
    FreeMatrixValue(&complex);
}

TEST_F(MatrixReductionsTest, ColumnAndRowReductions)
{
    struct Case
    {
        const char* what;
        bool (*call)(const MatrixValue*, MatrixValue**);
        bool ok;
        int32_t rows, cols;
        std::vector<double> expected;
    };
    // Rows (1, M) and (2, M); the second case matrix has an empty first row.
    const Case cases[] = {
        {"CSUM", ColumnSums, true, 1, 2, {3, M}},
        {"RSUM", RowSums, true, 2, 1, {1, 2}},
        {"CSSQ", ColumnSumsOfSquares, true, 1, 2, {5, M}},
        {"CMAX", ColumnMaxima, true, 1, 2, {2, M}},
        {"RMIN", RowMinima, true, 2, 1, {1, 2}},
    };
    // The second column has no values, so its column results are M, while the row results skip the
    // marker and use the first column alone: the sum of squares is 1 + 4 = 5 for column 1.
    MatrixValue* a = RealValue(2, 2, {1, M, 2, M});
    for (const Case& c : cases) {
        MatrixValue* out = nullptr;
        EXPECT_EQ(c.call(a, &out), c.ok) << c.what;
        // An assertion that ends the test, because the next checks read through out.
        ASSERT_NE(out, nullptr) << c.what;
        EXPECT_EQ(out->rows, c.rows) << c.what;
        EXPECT_EQ(out->cols, c.cols) << c.what;
        EXPECT_EQ(RealsOf(out), c.expected) << c.what;
        FreeMatrixValue(&out);
    }
    FreeMatrixValue(&a);

    // A row without values: its sum stays 0, its sum of squares is marked.
    MatrixValue* b = RealValue(2, 2, {M, M, 3, 4});
    MatrixValue* out = nullptr;
    EXPECT_TRUE(RowSums(b, &out));
    EXPECT_EQ(RealsOf(out), (std::vector<double>{0, 7}));
    // The result of the call before is still in out; the routine frees it before storing the new
    // one, so no free is needed between calls.
    EXPECT_TRUE(RowSumsOfSquares(b, &out));
    EXPECT_EQ(RealsOf(out), (std::vector<double>{M, 25}));
    FreeMatrixValue(&b);

    // Nothing usable at all: false, the result stored all the same.
    MatrixValue* c = RealValue(1, 2, {M, M});
    // One usable element anywhere is enough for true, as with the matrix above and its empty row.
    // Here there is none, yet the caller still receives a result and has to free it.
    EXPECT_FALSE(RowSums(c, &out));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(RealsOf(out), (std::vector<double>{0}));
    EXPECT_FALSE(ColumnMinima(c, &out));
    EXPECT_EQ(RealsOf(out), (std::vector<double>{M, M}));
    FreeMatrixValue(&out);
    FreeMatrixValue(&c);
}

TEST_F(MatrixReductionsTest, ComplexColumnAndRowReductionsKeepTheKind)
{
    // Rows (3 + 4i, 1) and (5, invalid).
    MatrixValue* a = ComplexValue(2, 2, {{3, 4}, {1, 0}, {5, 0}, {0, M}});
    // The complex results are compared as flat lists of real and imaginary parts, so two columns
    // give four numbers. In column 1 the moduli tie at 5 and the first row wins; in column 2 the
    // invalid element is skipped and 1 remains.
    MatrixValue* out = nullptr;
    EXPECT_TRUE(ColumnMaxima(a, &out));
    EXPECT_EQ(PartsOf(out), (std::vector<double>{3, 4, 1, 0}));
    EXPECT_TRUE(ColumnSumsOfSquares(a, &out));
    // (3 + 4i)^2 + 25 = 18 + 24i; 1.
    EXPECT_EQ(PartsOf(out), (std::vector<double>{18, 24, 1, 0}));
    // Row 1 adds up to (3 + 4i) + 1 = 4 + 4i, and row 2 keeps 5 alone.
    EXPECT_TRUE(RowSums(a, &out));
    EXPECT_EQ(PartsOf(out), (std::vector<double>{4, 4, 5, 0}));
    FreeMatrixValue(&out);
    FreeMatrixValue(&a);

    // With no valid element, a minimum is marked in both parts while a sum stays 0 + 0i; both
    // calls return false and still store a complex result.
    MatrixValue* empty = ComplexValue(1, 1, {{M, 0}});
    EXPECT_FALSE(ColumnMinima(empty, &out));
    EXPECT_EQ(PartsOf(out), (std::vector<double>{M, M}));
    EXPECT_FALSE(RowSums(empty, &out));
    EXPECT_EQ(PartsOf(out), (std::vector<double>{0, 0}));
    FreeMatrixValue(&out);
    FreeMatrixValue(&empty);
}

} // namespace
