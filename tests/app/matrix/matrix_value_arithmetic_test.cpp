// Element-wise arithmetic with spreading, number operations, the matrix
// product and the Kronecker product of matrix values.
#include "app/formula/checked_math.h"
#include "app/formula/math_error.h"
#include "app/matrix/matrix_value_arithmetic.h"
#include "matrix_value_fixtures.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

using namespace matrix_test;

using MatrixValueArithmeticTest = MatrixValueFixture;

constexpr double M = kErrorValue;

struct Dense
{
    int32_t rows, cols;
    std::vector<double> v;
};

MatrixValue* Make(const Dense& d)
{
    MatrixValue* m = NewZeroMatrix(d.rows, d.cols);
    for (size_t k = 0; k < d.v.size() && m != nullptr; ++k) RealElements(m)[k] = d.v[k];
    return m;
}

TEST_F(MatrixValueArithmeticTest, SpreadingRulesAndRefusals)
{
    using Entry = bool (*)(MatrixValue*, MatrixValue*, MatrixValue**);
    struct Case
    {
        Dense a, b;
        Entry op;
        bool ok;
        Dense result;
    };
    const Case cases[] = {
        // Equal shapes.
        {{1, 2, {1, 2}}, {1, 2, {3, 5}}, SubtractMatrixValues, true, {1, 2, {-2, -3}}},
        // A single row spread over the rows of the other, either side.
        {{1, 3, {1, 2, 3}}, {2, 3, {10, 20, 30, 40, 50, 60}}, AddMatrixValues, true,
         {2, 3, {11, 22, 33, 41, 52, 63}}},
        {{2, 3, {10, 20, 30, 40, 50, 60}}, {1, 3, {1, 2, 3}}, AddMatrixValues, true,
         {2, 3, {11, 22, 33, 41, 52, 63}}},
        {{1, 2, {1, 2}}, {2, 2, {4, 4, 8, 8}}, SubtractMatrixValues, true, {2, 2, {-3, -2, -7, -6}}},
        // A single column spread over the columns of the other.
        {{2, 1, {1, 2}}, {2, 2, {1, 2, 3, 4}}, MultiplyMatrixElements, true, {2, 2, {1, 2, 6, 8}}},
        {{2, 2, {1, 2, 3, 4}}, {2, 1, {2, 4}}, DivideMatrixElements, true,
         {2, 2, {0.5, 1, 0.75, 1}}},
        // A 1 x 1 operand spreads over a single row or column only.
        {{1, 1, {10}}, {1, 3, {1, 2, 3}}, AddMatrixValues, true, {1, 3, {11, 12, 13}}},
        {{1, 3, {1, 2, 3}}, {1, 1, {10}}, SubtractMatrixValues, true, {1, 3, {-9, -8, -7}}},
        {{1, 1, {10}}, {3, 1, {1, 2, 3}}, AddMatrixValues, true, {3, 1, {11, 12, 13}}},
        {{3, 1, {1, 2, 3}}, {1, 1, {2}}, MultiplyMatrixElements, true, {3, 1, {2, 4, 6}}},
        {{1, 1, {10}}, {2, 2, {1, 2, 3, 4}}, AddMatrixValues, false, {}},
        {{2, 2, {1, 2, 3, 4}}, {1, 1, {10}}, AddMatrixValues, false, {}},
        // Equal columns but neither a single row; equal rows but neither a
        // single column; nothing in common.
        {{2, 2, {1, 2, 3, 4}}, {3, 2, {1, 2, 3, 4, 5, 6}}, AddMatrixValues, false, {}},
        {{2, 2, {1, 2, 3, 4}}, {2, 3, {1, 2, 3, 4, 5, 6}}, AddMatrixValues, false, {}},
        {{2, 3, {1, 2, 3, 4, 5, 6}}, {3, 2, {1, 2, 3, 4, 5, 6}}, AddMatrixValues, false, {}},
        // The error value and a zero divisor.
        {{1, 2, {1, 2}}, {1, 2, {0, 4}}, DivideMatrixElements, true, {1, 2, {M, 0.5}}},
        {{1, 3, {M, 1, 2}}, {1, 3, {1, M, 3}}, AddMatrixValues, true, {1, 3, {M, M, 5}}},
        {{1, 2, {M, 2}}, {1, 2, {0, 0}}, MultiplyMatrixElements, true, {1, 2, {M, 0}}},
        // The negative largest double is an ordinary number to the real path.
        {{1, 1, {-M}}, {1, 1, {-M}}, SubtractMatrixValues, true, {1, 1, {0}}},
    };
    for (size_t n = 0; n < std::size(cases); ++n) {
        const Case& c = cases[n];
        ClearMathError();
        MatrixValue* a = Make(c.a);
        MatrixValue* b = Make(c.b);
        MatrixValue* result = NewZeroMatrix(1, 1); // freed by the call
        EXPECT_EQ(c.op(a, b, &result), c.ok) << n;
        if (c.ok) {
            ASSERT_NE(result, nullptr) << n;
            EXPECT_EQ(result->rows, c.result.rows) << n;
            EXPECT_EQ(result->cols, c.result.cols) << n;
            EXPECT_EQ(RealsOf(result), c.result.v) << n;
        } else {
            EXPECT_EQ(result, nullptr) << n;
        }
        EXPECT_TRUE(IsMathOk()) << n;
        for (MatrixValue* m : {a, b, result}) FreeMatrixValue(&m);
        EXPECT_EQ(CountLiveMatrixValues(), 0u) << n;
    }

    MatrixValue* a = RealValue(1, 1, {1});
    MatrixValue* result = nullptr;
    EXPECT_FALSE(AddMatrixValues(a, nullptr, &result));
    EXPECT_FALSE(DivideMatrixElements(nullptr, a, &result));
    EXPECT_FALSE(CombineRealMatrices(nullptr, a, &result, kMatrixSum));
    EXPECT_FALSE(CombineComplexMatrices(a, nullptr, &result, kMatrixSum));
    EXPECT_EQ(result, nullptr);
    FreeMatrixValue(&a);
}

TEST_F(MatrixValueArithmeticTest, ComplexOperandsMakeTheOtherComplex)
{
    MatrixValue* a = RealValue(2, 2, {1, 2, 3, 4});
    MatrixValue* b = ComplexValue(2, 2, {{1, 1}, {0, -1}, {2, 0}, {0, 0}});
    MatrixValue* result = nullptr;
    ASSERT_TRUE(AddMatrixValues(a, b, &result));
    EXPECT_EQ(a->kind, kComplexMatrixKind);
    EXPECT_EQ(PartsOf(result), (std::vector<double>{2, 1, 2, -1, 5, 0, 4, 0}));

    // The complex element operations: an invalid part of either operand and
    // a zero divisor give the invalid value in both parts.
    MatrixValue* x = ComplexValue(1, 4, {{1, 2}, {-M, 0}, {1, INFINITY}, {3, 4}});
    MatrixValue* y = ComplexValue(1, 4, {{0, 0}, {1, 1}, {1, 1}, {1, 2}});
    ASSERT_TRUE(DivideMatrixElements(x, y, &result));
    EXPECT_EQ(PartsOf(result), (std::vector<double>{M, M, M, M, M, M, 2.2, -0.4}));
    ASSERT_TRUE(MultiplyMatrixElements(x, y, &result));
    EXPECT_EQ(PartsOf(result)[6], -5.0);
    EXPECT_EQ(PartsOf(result)[7], 10.0);
    // A real row spread over a complex matrix.
    MatrixValue* row = RealValue(1, 4, {1, 1, 1, 10});
    ASSERT_TRUE(SubtractMatrixValues(y, row, &result));
    EXPECT_EQ(PartsOf(result), (std::vector<double>{-1, 0, 0, 1, 0, 1, -9, 2}));
    EXPECT_EQ(row->kind, kComplexMatrixKind);

    // A real operand whose complex block cannot be had: no result, the
    // operands as they were.
    OversizedValue big(16384, 10000, kRealMatrixKind);
    ASSERT_FALSE(AddMatrixValues(&big.value, b, &result));
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(big.value.kind, kRealMatrixKind);
    OversizedValue wide(2, 70000000, kRealMatrixKind);
    ASSERT_FALSE(MultiplyMatrixValues(b, &wide.value, &result));
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(wide.value.kind, kRealMatrixKind);
    EXPECT_EQ(CountLiveMatrixValues(), 5u);
    for (MatrixValue* m : {a, b, x, y, row}) FreeMatrixValue(&m);
}

TEST_F(MatrixValueArithmeticTest, NumberOperationsSkipTheErrorValue)
{
    MatrixValue* r = RealValue(1, 3, {M, 2, -M});
    ASSERT_TRUE(ScaleMatrixValue(&r, -1));
    EXPECT_EQ(RealsOf(r), (std::vector<double>{M, -2, M}));
    ASSERT_TRUE(AddRealToMatrixValue(&r, 0.5));
    EXPECT_EQ(RealsOf(r), (std::vector<double>{M, -1.5, M}));

    MatrixValue* z = ComplexValue(1, 2, {{M, 3}, {1, 2}});
    ASSERT_TRUE(AddRealToMatrixValue(&z, 10));
    EXPECT_EQ(PartsOf(z), (std::vector<double>{M, 3, 11, 2}));
    ASSERT_TRUE(ScaleMatrixValue(&z, 2));
    EXPECT_EQ(PartsOf(z), (std::vector<double>{M, 3, 22, 4}));
    MatrixValue* none = nullptr;
    EXPECT_FALSE(AddRealToMatrixValue(&none, 1));
    EXPECT_FALSE(ScaleMatrixValue(&none, 1));
    FreeMatrixValue(&r);
    FreeMatrixValue(&z);
}

TEST_F(MatrixValueArithmeticTest, MatrixProduct)
{
    MatrixValue* a = RealValue(2, 3, {1, 2, 3, 4, 5, 6});
    MatrixValue* b = RealValue(3, 1, {1, 0, -1});
    MatrixValue* result = nullptr;
    ASSERT_TRUE(MultiplyMatrixValues(a, b, &result));
    EXPECT_EQ(result->rows, 2);
    EXPECT_EQ(result->cols, 1);
    EXPECT_EQ(RealsOf(result), (std::vector<double>{-2, -2}));
    EXPECT_FALSE(MultiplyMatrixValues(a, a, &result));
    EXPECT_EQ(result, nullptr);
    EXPECT_FALSE(MultiplyMatrixValues(nullptr, b, &result));

    // (1 + i, 2) (i | 1) = -1 + i + 2.
    MatrixValue* z = ComplexValue(1, 2, {{1, 1}, {2, 0}});
    MatrixValue* c = ComplexValue(2, 1, {{0, 1}, {1, 0}});
    ASSERT_TRUE(MultiplyMatrixValues(z, c, &result));
    EXPECT_EQ(PartsOf(result), (std::vector<double>{1, 1}));
    // A real operand is made complex.
    ASSERT_TRUE(MultiplyMatrixValues(b, z, &result));
    EXPECT_EQ(b->kind, kComplexMatrixKind);
    EXPECT_EQ(PartsOf(result), (std::vector<double>{1, 1, 2, 0, 0, 0, 0, 0, -1, -1, -2, 0}));
    // Complex values without columns or rows: the empty sums are 0.
    MatrixValue* noColumns = ComplexValue(2, 0, {});
    MatrixValue* noRows = ComplexValue(0, 3, {});
    ASSERT_TRUE(MultiplyMatrixValues(noColumns, noRows, &result));
    EXPECT_EQ(result->rows, 2);
    EXPECT_EQ(PartsOf(result), std::vector<double>(12, 0.0));
    MatrixValue* column = ComplexValue(3, 1, {{1, 0}, {2, 0}, {3, 0}});
    ASSERT_TRUE(MultiplyMatrixValues(noRows, column, &result));
    EXPECT_EQ(result->rows, 0);
    EXPECT_EQ(result->cols, 1);
    for (MatrixValue* m : {a, b, z, c, result, noColumns, noRows, column}) FreeMatrixValue(&m);
}

TEST_F(MatrixValueArithmeticTest, KroneckerProducts)
{
    struct Case
    {
        MatrixValue* a;
        MatrixValue* b;
        int32_t rows, cols;
        std::vector<double> expected; // reals, or real and imaginary parts
    };
    const Case cases[] = {
        {RealValue(2, 2, {1, 2, 3, 4}), RealValue(1, 2, {0, 1}), 2, 4, {0, 1, 0, 2, 0, 3, 0, 4}},
        // R: kronecker(matrix(c(1, -2, 3, 0.5), 2, byrow = TRUE),
        //              matrix(c(2, 0, 1, -1, 4, 3), 2, byrow = TRUE))
        {RealValue(2, 2, {1, -2, 3, 0.5}), RealValue(2, 3, {2, 0, 1, -1, 4, 3}), 4, 6,
         {2, 0, 1, -4, 0, -2, -1, 4, 3, 2, -8, -6, 6, 0, 3, 1, 0, 0.5, -3, 12, 9, -0.5, 2, 1.5}},
        // R: kronecker(KC, KR) and kronecker(KR, KC) with
        // KC = matrix(c(1+1i, 2-1i), 1), KR = matrix(c(1, 2), 2)
        {ComplexValue(1, 2, {{1, 1}, {2, -1}}), RealValue(2, 1, {1, 2}), 2, 2,
         {1, 1, 2, -1, 2, 2, 4, -2}},
        {RealValue(2, 1, {1, 2}), ComplexValue(1, 2, {{1, 1}, {2, -1}}), 2, 2,
         {1, 1, 2, -1, 2, 2, 4, -2}},
        // R: kronecker(KC, t(KC))
        {ComplexValue(1, 2, {{1, 1}, {2, -1}}), ComplexValue(2, 1, {{1, 1}, {2, -1}}), 2, 2,
         {0, 2, 3, 1, 3, 1, 3, -4}},
    };
    for (const Case& c : cases) {
        const uint8_t aKind = c.a->kind, bKind = c.b->kind;
        MatrixValue* result = nullptr;
        ASSERT_TRUE(KroneckerMatrixValues(c.a, c.b, &result));
        EXPECT_EQ(result->rows, c.rows);
        EXPECT_EQ(result->cols, c.cols);
        if (result->kind == kRealMatrixKind)
            EXPECT_EQ(RealsOf(result), c.expected);
        else
            EXPECT_EQ(PartsOf(result), c.expected);
        // The operands keep their kinds.
        EXPECT_EQ(c.a->kind, aKind);
        EXPECT_EQ(c.b->kind, bKind);
        for (MatrixValue* m : {c.a, c.b, result}) FreeMatrixValue(&m);
    }

    // Large operands: 65536 x 65536 elements neither fit the size rule nor
    // a 32-bit count, refused before anything is allocated.
    OversizedValue tall(65536, 1, kRealMatrixKind);
    OversizedValue wide(1, 65536, kRealMatrixKind);
    OversizedValue square(46341, 46341, kComplexMatrixKind);
    MatrixValue* result = NewZeroMatrix(1, 1);
    EXPECT_FALSE(KroneckerMatrixValues(&tall.value, &wide.value, &result));
    EXPECT_EQ(result, nullptr);
    EXPECT_FALSE(KroneckerMatrixValues(&square.value, &square.value, &result));
    EXPECT_FALSE(KroneckerMatrixValues(nullptr, &wide.value, &result));
    // An operand holding the missing marker fails, as all matrix algebra.
    MatrixValue* plain = RealValue(1, 2, {1, 2});
    MatrixValue* missing = RealValue(1, 1, {-1.7976931348623157e308});
    EXPECT_FALSE(KroneckerMatrixValues(plain, missing, &result));
    EXPECT_FALSE(KroneckerMatrixValues(missing, plain, &result));
    EXPECT_EQ(result, nullptr);
    for (MatrixValue* m : {plain, missing}) FreeMatrixValue(&m);
    EXPECT_EQ(CountLiveMatrixValues(), 0u);
}

} // namespace
