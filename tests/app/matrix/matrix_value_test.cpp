// Matrix values: the list of live values, the size rule, copying, the
// conversions between real and complex, element access and comparison.
#include "app/formula/checked_math.h"
#include "app/matrix/matrix_value.h"
#include "matrix_value_fixtures.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

using namespace matrix_test;

using MatrixValueTest = MatrixValueFixture;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

uint64_t HeaderWord(const MatrixValue* m, int back)
{
    // The elements pointer points past a header of two 64-bit words, so back = 1 reads the word
    // directly before the first element and back = 2 the one before that. The value must have an
    // element block.
    return static_cast<const uint64_t*>(m->elements)[-back];
}

TEST_F(MatrixValueTest, ConstructorsLinkNewestFirst)
{
    // The checks below rely on this order of creation: a, then b, then empty, so that the list
    // runs empty, b, a.
    MatrixValue* a = NewRealMatrixValue(2, 3, 7.5);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->rows, 2);
    EXPECT_EQ(a->cols, 3);
    EXPECT_EQ(a->kind, kRealMatrixKind);
    EXPECT_EQ(RealsOf(a), std::vector<double>(6, 7.5));
    // Highest column index first, then highest row index: no spare row or
    // column.
    EXPECT_EQ(HeaderWord(a, 2), 2u);
    EXPECT_EQ(HeaderWord(a, 1), 1u);

    const ComplexNumber z{1, -2};
    MatrixValue* b = NewComplexMatrixValue(1, 2, &z);
    ASSERT_NE(b, nullptr);
    // PartsOf lists the real and imaginary part of each element in turn, so two copies of 1 - 2i
    // give four numbers.
    EXPECT_EQ(PartsOf(b), (std::vector<double>{1, -2, 1, -2}));
    EXPECT_EQ(b->next, a);
    EXPECT_EQ(CountLiveMatrixValues(), 2u);

    // A complex value may have no rows or no columns; a real one may not.
    MatrixValue* empty = NewComplexMatrixValue(0, 3, &z);
    // A value without elements is still a full member of the list: it is linked and counted, and
    // it has to be freed like the others.
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(ElementCount(empty), 0u);
    EXPECT_EQ(empty->next, b);
    EXPECT_EQ(NewRealMatrixValue(0, 3, 1.0), nullptr);
    EXPECT_EQ(NewRealMatrixValue(3, 0, 1.0), nullptr);
    EXPECT_EQ(CountLiveMatrixValues(), 3u);

    // Freeing from the middle, the head and the tail keeps the rest linked.
    FreeMatrixValue(&b);
    EXPECT_EQ(b, nullptr);
    // Freeing b, which stood between the two, must join its neighbours, or a would drop out of the
    // list.
    EXPECT_EQ(empty->next, a);
    FreeMatrixValue(&empty);
    FreeMatrixValue(&a);
    EXPECT_EQ(CountLiveMatrixValues(), 0u);
}

TEST_F(MatrixValueTest, FreeingTwiceReleasesOnce)
{
    MatrixValue* first = NewZeroMatrix(2, 2);
    MatrixValue* other = NewZeroMatrix(1, 1);
    // A second reference to the same value. Freeing through first clears first alone, so second is
    // left holding the address of a released value.
    MatrixValue* second = first;
    FreeMatrixValue(&first);
    EXPECT_EQ(CountLiveMatrixValues(), 1u);
    // The value is no longer in the list: only the reference is cleared.
    FreeMatrixValue(&second);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(CountLiveMatrixValues(), 1u);
    MatrixValue* none = nullptr;
    // A null reference is accepted and changes nothing.
    FreeMatrixValue(&none);
    FreeMatrixValue(&other);

    // The results are dropped on purpose: the list of live values still reaches both, which is
    // what lets FreeAllMatrixValues release values that no caller refers to.
    NewZeroMatrix(3, 3);
    NewZeroComplexMatrix(2, 2);
    FreeAllMatrixValues();
    EXPECT_EQ(CountLiveMatrixValues(), 0u);
}

TEST_F(MatrixValueTest, SizeRuleInSixtyFourBits)
{
    struct Case
    {
        // Sixty-four bits wide, so that a case such as 2^40 rows reaches the rule uncut.
        int64_t rows, cols;
        uint8_t kind;
        bool allowed;
    };
    // The allowed and refused pairs straddle 2^31 bytes. For complex elements of 16 bytes, 16384 x
    // 8191 takes 2^31 - 2^18 + 16 bytes and fits, while one more column takes 2^31 + 16 and does
    // not. Zero rows are refused here for a real value.
    const Case cases[] = {
        {1, 1, kRealMatrixKind, true},
        // 16 + 16384 * 16383 * 8 = 2^31 - 2^17 + 16 bytes.
        {16384, 16383, kRealMatrixKind, true},
        {16384, 16384, kRealMatrixKind, false},
        {16384, 8191, kComplexMatrixKind, true},
        {16384, 8192, kComplexMatrixKind, false},
        {20000, 20000, kRealMatrixKind, false},
        // A product that wraps in 32 bits: 65536 * 65536 = 2^32.
        {65536, 65536, kRealMatrixKind, false},
        {0, 5, kRealMatrixKind, false},
        {-1, 5, kRealMatrixKind, false},
        {5, -1, kComplexMatrixKind, false},
        {int64_t{1} << 40, 1, kRealMatrixKind, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsMatrixValueSizeAllowed(c.rows, c.cols, c.kind), c.allowed)
            << c.rows << " x " << c.cols;
    // 131056 is 2^17 - 16: the elements fall 2^17 bytes short of 2^31 and the header adds 16. With
    // no elements, as in the next check, the header is all that remains.
    EXPECT_EQ(MatrixValueBlockBytes(16384, 16383, kRealMatrixKind), (int64_t{1} << 31) - 131056);
    EXPECT_EQ(MatrixValueBlockBytes(0, 7, kComplexMatrixKind), 16);

    // What the formula language asks for with MAKE(-1; 5; 0), MAKE(20000;
    // 20000; 0) and similar: refused before anything is written.
    EXPECT_EQ(NewRealMatrixValue(-1, 5, 0.0), nullptr);
    EXPECT_EQ(NewRealMatrixValue(5, -1, 0.0), nullptr);
    EXPECT_EQ(NewRealMatrixValue(20000, 20000, 0.0), nullptr);
    EXPECT_EQ(NewRealMatrixValue(16384, 16384, 0.0), nullptr);
    EXPECT_EQ(NewRealMatrixValue(65536, 65536, 0.0), nullptr);
    const ComplexNumber z{0, 0};
    // The element count would be 0 here, so the negative row count has to be refused for itself
    // and not through the product.
    EXPECT_EQ(NewComplexMatrixValue(-1, 0, &z), nullptr);
    EXPECT_EQ(NewComplexMatrixValue(16384, 8192, &z), nullptr);
    // 46341 is the smallest number whose square, 2147488281, exceeds the largest signed 32-bit
    // integer.
    EXPECT_EQ(NewZeroComplexMatrix(46341, 46341), nullptr);
    // None of the refused constructors may leave a value behind in the list.
    EXPECT_EQ(CountLiveMatrixValues(), 0u);
}

TEST_F(MatrixValueTest, CopyMakesAnIndependentValue)
{
    MatrixValue* source = ComplexValue(2, 1, {{1, 2}, {3, -4}});
    MatrixValue* copy = NewZeroMatrix(5, 5); // freed by the copy
    ASSERT_TRUE(CopyMatrixValue(&copy, source));
    // Different blocks: freeing or changing one value must not touch the other.
    EXPECT_NE(copy->elements, source->elements);
    EXPECT_EQ(copy->kind, kComplexMatrixKind);
    EXPECT_EQ(PartsOf(copy), (std::vector<double>{1, 2, 3, -4}));
    // The source and the new copy. The 5 x 5 value that the destination held before would make it
    // three.
    EXPECT_EQ(CountLiveMatrixValues(), 2u);

    // A nil source frees what the destination held and leaves it nil.
    EXPECT_FALSE(CopyMatrixValue(&copy, nullptr));
    EXPECT_EQ(copy, nullptr);
    EXPECT_EQ(CountLiveMatrixValues(), 1u);
    FreeMatrixValue(&source);
}

TEST_F(MatrixValueTest, MakeComplexAndBack)
{
    MatrixValue* m = RealValue(1, 2, {1, -2});
    ASSERT_TRUE(MakeMatrixComplex(&m));
    EXPECT_EQ(m->kind, kComplexMatrixKind);
    // A real x becomes the pair (x, 0), so the way back below loses nothing.
    EXPECT_EQ(PartsOf(m), (std::vector<double>{1, 0, -2, 0}));
    ASSERT_TRUE(MakeMatrixComplex(&m)); // already complex: unchanged
    ASSERT_TRUE(TryMakeMatrixReal(&m));
    EXPECT_EQ(RealsOf(m), (std::vector<double>{1, -2}));
    FreeMatrixValue(&m);

    MatrixValue* none = nullptr;
    EXPECT_FALSE(MakeMatrixComplex(&none));
    EXPECT_FALSE(TryMakeMatrixReal(&none));

    // The complex block of an oversized real value cannot be had: it stays
    // real and untouched.
    OversizedValue big(16384, 10000, kRealMatrixKind);
    MatrixValue* bigRef = &big.value;
    // The real block takes 16384 * 10000 * 8 = 1310720000 bytes, under 2^31, but twice that for
    // complex elements is over it. The refusal has to come before the value is changed, so both
    // its kind and its element pointer are compared.
    EXPECT_FALSE(MakeMatrixComplex(&bigRef));
    EXPECT_EQ(big.value.kind, kRealMatrixKind);
    EXPECT_EQ(big.value.elements, big.dummy);
}

TEST_F(MatrixValueTest, TryMakeRealThreshold)
{
    struct Case
    {
        ComplexNumber first;
        bool real;
        double realFirst; // the first element afterwards
    };
    // The limit on an imaginary part lies from 1e-15, still accepted, to below 2e-15, and holds
    // for both signs.
    const Case cases[] = {
        {{1, 1e-16}, true, 1},
        {{1, -1e-15}, true, 1},
        {{1, 2e-15}, false, 1},
        {{1, -2e-15}, false, 1},
        // Invalid elements do not hold the conversion back and become the
        // error value.
        {{kErrorValue, 5}, true, kErrorValue},
        {{1, kNaN}, true, kErrorValue},
        {{1, INFINITY}, true, kErrorValue},
    };
    for (const Case& c : cases) {
        // The second element is plainly real, so the first one alone decides the outcome.
        MatrixValue* m = ComplexValue(1, 2, {c.first, {2, 0}});
        EXPECT_EQ(TryMakeMatrixReal(&m), c.real) << c.first.re << " " << c.first.im;
        if (c.real) {
            EXPECT_EQ(RealsOf(m), (std::vector<double>{c.realFirst, 2}));
        } else {
            EXPECT_EQ(m->kind, kComplexMatrixKind);
        }
        FreeMatrixValue(&m);
    }

    // An error value written before the refusal stays written.
    MatrixValue* m = ComplexValue(1, 3, {{1, kNaN}, {2, 1}, {3, kNaN}});
    // The elements are taken in order. The first is invalid and is overwritten, the second has the
    // imaginary part 1 and stops the conversion, and the third is never reached, so its real part
    // is still 3. A refusal therefore does not mean an unchanged value.
    EXPECT_FALSE(TryMakeMatrixReal(&m));
    EXPECT_EQ(ComplexElements(m)[0].re, kErrorValue);
    EXPECT_EQ(ComplexElements(m)[2].re, 3.0);
    FreeMatrixValue(&m);
}

TEST_F(MatrixValueTest, ElementAccessIsRealAndBounded)
{
    MatrixValue* m = NewZeroMatrix(2, 3);
    ASSERT_TRUE(SetMatrixValueElement(&m, 1, 2, 6.5));
    double x = 0;
    ASSERT_TRUE(GetMatrixValueElement(&m, 1, 2, &x));
    EXPECT_EQ(x, 6.5);
    // Rows are stored one after another: element (1, 2) of a 2 x 3 value is number 1 * 3 + 2 = 5.
    EXPECT_EQ(RealElements(m)[5], 6.5);

    // One step outside each of the four bounds. Column 3 of row 0 needs a check of its own: its
    // number, 3, lies inside the block and would reach element (1, 0).
    const int32_t bad[][2] = {{-1, 0}, {0, -1}, {2, 0}, {0, 3}};
    for (const auto& b : bad) {
        x = 99;
        EXPECT_FALSE(GetMatrixValueElement(&m, b[0], b[1], &x));
        EXPECT_FALSE(SetMatrixValueElement(&m, b[0], b[1], 1.0));
        // A refused read leaves the caller's variable as it was, so the return value has to be
        // checked before x is used.
        EXPECT_EQ(x, 99);
    }
    MatrixValue* c = NewZeroComplexMatrix(2, 2);
    // Element access does not convert: a complex value is refused even where the element itself is
    // 0.
    EXPECT_FALSE(GetMatrixValueElement(&c, 0, 0, &x));
    EXPECT_FALSE(SetMatrixValueElement(&c, 0, 0, 1.0));
    MatrixValue* none = nullptr;
    EXPECT_FALSE(GetMatrixValueElement(&none, 0, 0, &x));
    FreeMatrixValue(&c);
    FreeMatrixValue(&m);
}

TEST_F(MatrixValueTest, InvalidElements)
{
    // A null value counts as invalid, so a caller can use this one test in place of a separate
    // null check.
    EXPECT_TRUE(MatrixHasInvalidElement(nullptr));
    const double reals[] = {kErrorValue, -kErrorValue, INFINITY, kNaN};
    for (double bad : reals) {
        MatrixValue* r = RealValue(1, 3, {1, bad, 3});
        // The bad number sits in the imaginary part, to show that both parts are examined.
        MatrixValue* c = ComplexValue(1, 2, {{1, 0}, {2, bad}});
        EXPECT_TRUE(MatrixHasInvalidElement(r)) << bad;
        EXPECT_TRUE(MatrixHasInvalidElement(c)) << bad;
        FreeMatrixValue(&r);
        FreeMatrixValue(&c);
    }
    // A number just below the largest finite double is still an ordinary element.
    MatrixValue* fine = RealValue(1, 2, {1.7976931348623155e308, -1});
    EXPECT_FALSE(MatrixHasInvalidElement(fine));
    FreeMatrixValue(&fine);
}

TEST_F(MatrixValueTest, EqualityThresholds)
{
    const double one = 1.0;
    struct Case
    {
        ComplexNumber b; // against the real ((1))
        bool equal;
    };
    // The imaginary part may reach a shade over 2^-52, about 2.2204460494e-16, but not 2.3e-16.
    // Real parts have more room: 2^-52 is the gap between 1 and the next double, and four such
    // steps still compare equal while five do not.
    const Case mixed[] = {
        {{1, 1e-16}, true},
        {{1, -2.2204460494e-16}, true},
        {{1, 2.3e-16}, false},
        {{1, 1e-15}, false},
        {{1, kNaN}, false},
        {{std::nextafter(one, 2.0), 0}, true},
        {{one + 4 * std::ldexp(1.0, -52), 0}, true},
        {{one + 5 * std::ldexp(1.0, -52), 0}, false},
    };
    MatrixValue* real = RealValue(1, 1, {1});
    for (const Case& c : mixed) {
        MatrixValue* complex = ComplexValue(1, 1, {c.b});
        EXPECT_EQ(MatrixValuesEqual(real, complex), c.equal) << c.b.re << " " << c.b.im;
        // Compared both ways round, because the real operand may stand on either side.
        EXPECT_EQ(MatrixValuesEqual(complex, real), c.equal) << c.b.re << " " << c.b.im;
        FreeMatrixValue(&complex);
    }

    MatrixValue* row = RealValue(1, 2, {1, 2});
    MatrixValue* column = RealValue(2, 1, {1, 2});
    MatrixValue* same = RealValue(1, 2, {1, 2});
    MatrixValue* other = RealValue(1, 2, {1, 2.001});
    // Both hold the elements 1, 2 in the same order, so the shape alone makes them unequal.
    EXPECT_FALSE(MatrixValuesEqual(row, column));
    EXPECT_TRUE(MatrixValuesEqual(row, same));
    EXPECT_FALSE(MatrixValuesEqual(row, other));
    EXPECT_FALSE(MatrixValuesEqual(row, nullptr));
    EXPECT_FALSE(MatrixValuesEqual(nullptr, row));

    MatrixValue* z1 = ComplexValue(1, 1, {{1, 2}});
    MatrixValue* z2 = ComplexValue(1, 1, {{1, 2.0000001}});
    EXPECT_TRUE(MatrixValuesEqual(z1, z1));
    EXPECT_FALSE(MatrixValuesEqual(z1, z2));
    for (MatrixValue* m : {real, row, column, same, other, z1, z2}) FreeMatrixValue(&m);
}

} // namespace
