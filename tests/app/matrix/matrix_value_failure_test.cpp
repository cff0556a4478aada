// Every refusal of the matrix value routines leaves the list of live values
// as it was: no value made and forgotten, none freed that the caller still
// holds, and the result references nil.
#include "app/matrix/magic_square.h"
#include "app/matrix/matrix_value_arithmetic.h"
#include "app/matrix/matrix_value_building.h"
#include "app/matrix/matrix_value_inverse.h"
#include "matrix_value_fixtures.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace matrix_test;

using MatrixValueFailureTest = MatrixValueFixture;

// Each entry makes one call that must be refused, and the loop below compares the live count
// before and after it. A value made and then lost shows as a higher count, an operand wrongly
// freed as a lower one.
TEST_F(MatrixValueFailureTest, RefusalsLeaveTheListUnchanged)
{
    // Operands that stay alive through the whole table.
    MatrixValue* square = RealValue(2, 2, {1, 2, 2, 4});
    MatrixValue* wide = RealValue(2, 3, {1, 2, 3, 4, 5, 6});
    // Three rows against the two of square, for the column append that must fail.
    MatrixValue* column3 = RealValue(3, 1, {1, 2, 3});
    // 163,840,000 elements take about 1.3e9 bytes as reals but 2.6e9 as complex numbers, so it is
    // the conversion to complex that passes 2^31 bytes.
    OversizedValue hugeReal(16384, 10000, kRealMatrixKind);
    OversizedValue hugeComplex(8192, 8192, kComplexMatrixKind);
    OversizedValue hugeSquare(20000, 20000, kRealMatrixKind);
    MatrixValue* none = nullptr;

    struct Case
    {
        const char* what;
        // Returns true if the routine wrongly accepted its input. Calls without a result reference
        // ignore the parameter, and for them the live count does the checking.
        std::function<bool(MatrixValue** result)> call;
    };
    const Case cases[] = {
        {"MAKE(-1; 5; 0)", [](MatrixValue**) { return NewRealMatrixValue(-1, 5, 0) != nullptr; }},
        {"MAKE(20000; 20000; 0)",
         [](MatrixValue**) { return NewRealMatrixValue(20000, 20000, 0) != nullptr; }},
        {"UNIT(50000)",
         [](MatrixValue** r) {
             *r = NewZeroMatrix(50000, 50000);
             // The test for nil comes first, so the identity step runs only on a matrix that was
             // really made. 50000 x 50000 reals would take 2e10 bytes.
             return *r != nullptr && SetIdentityMatrixValue(r);
         }},
        {"MAGIC(-3)", [](MatrixValue** r) { return NewMagicSquare(-3, r); }},
        {"MAGIC(40000)", [](MatrixValue** r) { return NewMagicSquare(40000, r); }},
        {"MRND(0; 3)", [](MatrixValue**) { return NewRandomMatrix(0, 3) != nullptr; }},
        {"copy of nil", [](MatrixValue** r) { return CopyMatrixValue(r, nullptr); }},
        {"complex of an oversized value",
         [&](MatrixValue**) {
             // The routine takes a reference, so it gets a local pointer; the check after the loop
             // shows that the record itself is still real.
             MatrixValue* m = &hugeReal.value;
             return MakeMatrixComplex(&m);
         }},
        {"CDEL(m; 4)", [&](MatrixValue** r) { return DeleteMatrixColumn(&wide, 4, r); }},
        {"RDEL(m; 0)", [&](MatrixValue** r) { return DeleteMatrixRow(&wide, 0, r); }},
        {"RDEL(nil; 1)", [&](MatrixValue** r) { return DeleteMatrixRow(&none, 1, r); }},
        {"CBIND of unequal rows",
         [&](MatrixValue**) {
             // Works on a second pointer to square, so that a refusal which still redirects the
             // reference counts as a failure too.
             MatrixValue* a = square;
             return AppendMatrixColumns(&a, column3) || a != square;
         }},
        {"RBIND with nil", [&](MatrixValue**) { return AppendMatrixRows(&square, nullptr); }},
        {"fill of nil", [&](MatrixValue**) { return FillMatrixValue(&none, 1); }},
        {"UNIT of 2 x 3", [&](MatrixValue**) { return SetIdentityMatrixValue(&wide); }},
        {"DIAG of 2 x 3", [&](MatrixValue** r) { return DiagonalMatrixValue(wide, r); }},
        {"2 x 2 + 2 x 3", [&](MatrixValue** r) { return AddMatrixValues(square, wide, r); }},
        {"huge + complex",
         [&](MatrixValue** r) { return AddMatrixValues(&hugeReal.value, &hugeComplex.value, r); }},
        {"2 x 3 * 2 x 3", [&](MatrixValue** r) { return MultiplyMatrixValues(wide, wide, r); }},
        {"KRON of huge", [&](MatrixValue** r) {
             // The product would have 16384 * 16384 = 268,435,456 rows and 10000 * 10000 =
             // 100,000,000 columns.
             return KroneckerMatrixValues(&hugeReal.value, &hugeReal.value, r);
         }},
        {"KRON with nil", [&](MatrixValue** r) { return KroneckerMatrixValues(none, square, r); }},
        {"TRANSPOSE of nil", [&](MatrixValue** r) { return TransposeMatrixValue(none, r); }},
        {"INV singular", [&](MatrixValue** r) { return InvertMatrixValue(square, r); }},
        {"INV complex 8192",
         [&](MatrixValue** r) { return InvertMatrixValue(&hugeComplex.value, r); }},
        {"PINV of huge",
         [&](MatrixValue** r) { return PseudoInvertMatrixValue(&hugeSquare.value, r); }},
    };
    for (const Case& c : cases) {
        const uint32_t live = CountLiveMatrixValues();
        MatrixValue* result = nullptr;
        EXPECT_FALSE(c.call(&result)) << c.what;
        EXPECT_EQ(result, nullptr) << c.what;
        EXPECT_EQ(CountLiveMatrixValues(), live) << c.what;
    }
    // Operands passed by reference must be unchanged as well: hugeReal was not marked complex, and
    // wide lost no row or column.
    EXPECT_EQ(hugeReal.value.kind, kRealMatrixKind);
    EXPECT_EQ(wide->rows, 2);
    EXPECT_EQ(wide->cols, 3);
    // square, wide and column3. The oversized records were never in the list and are not counted.
    EXPECT_EQ(CountLiveMatrixValues(), 3u);
    for (MatrixValue* m : {square, wide, column3}) FreeMatrixValue(&m);
}

} // namespace
