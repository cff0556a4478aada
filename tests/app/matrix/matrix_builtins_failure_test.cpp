// Every matrix built-in that cannot make its result leaves the list of live
// values as it was: no value made and forgotten, and the result reference
// nil. The oversized operands claim sizes no block could have; the routines
// here refuse them before reading any element.
#include "app/matrix/matrix_covariance.h"
#include "app/matrix/matrix_determinant.h"
#include "app/matrix/matrix_reductions.h"
#include "matrix_value_fixtures.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using matrix_test::MatrixValueFixture;
using matrix_test::OversizedValue;

using MatrixBuiltinsFailureTest = MatrixValueFixture;

TEST_F(MatrixBuiltinsFailureTest, ResultsThatCannotBeMadeLeaveNothing)
{
    OversizedValue wide(2, 40000, kRealMatrixKind);
    OversizedValue longRow(1, 300000000, kRealMatrixKind);
    OversizedValue longColumn(300000000, 1, kComplexMatrixKind);
    OversizedValue huge(20000, 20000, kRealMatrixKind);
    struct Case
    {
        const char* what;
        std::function<bool(MatrixValue**)> call;
    };
    const Case cases[] = {
        {"MCOV of 40000 columns", [&](MatrixValue** r) { return CovarianceMatrix(&wide.value, r); }},
        {"MCOR of 40000 columns",
         [&](MatrixValue** r) { return CorrelationMatrix(&wide.value, r); }},
        {"CSUM of a long row", [&](MatrixValue** r) { return ColumnSums(&longRow.value, r); }},
        {"RMAX of a long complex column",
         [&](MatrixValue** r) { return RowMaxima(&longColumn.value, r); }},
        {"power 0 of 20000 x 20000",
         [&](MatrixValue** r) { return MatrixValuePower(&huge.value, 0, r); }},
    };
    for (const Case& c : cases) {
        MatrixValue* result = NewZeroMatrix(1, 1);
        const uint32_t live = CountLiveMatrixValues();
        EXPECT_FALSE(c.call(&result)) << c.what;
        EXPECT_EQ(result, nullptr) << c.what;
        EXPECT_EQ(CountLiveMatrixValues(), live - 1) << c.what;
    }
}

} // namespace
