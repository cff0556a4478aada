// A table row of a built-in: the call, the expected value and the code left
// in the maths error state (0 for ok), checked after the state was cleared
// as the formula machine clears it.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "app/formula/checked_math.h"
#include "app/formula/math_error.h"

namespace builtin_rows {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kMax = std::numeric_limits<double>::max();

struct Row {
    const char* call;
    std::function<double()> run;
    double expected;  // NaN: any value (only the code is checked)
    int32_t code;
    double tolerance = 0;  // relative; 0 asks for the exact value
};

inline void CheckRows(const std::vector<Row>& rows)
{
    for (const Row& row : rows) {
        SCOPED_TRACE(row.call);
        ClearMathError();
        const double value = row.run();
        EXPECT_EQ(GetMathErrorCode(), row.code);
        EXPECT_EQ(IsMathOk(), row.code == 0);
        if (std::isnan(row.expected)) continue;
        if (row.tolerance == 0) {
            EXPECT_EQ(value, row.expected);
        } else {
            const double scale = std::fabs(row.expected) > 1e-300 ? std::fabs(row.expected) : 1.0;
            EXPECT_LE(std::fabs(value - row.expected) / scale, row.tolerance)
                << "value " << value << " expected " << row.expected;
        }
    }
    ClearMathError();
}

}  // namespace builtin_rows
