// Comparison of computed values with reference values to a relative
// tolerance (absolute near 0, where a relative error means nothing).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>

inline ::testing::AssertionResult RelNear(double actual, double expected, double tolerance)
{
    const double scale = std::fabs(expected) > 1e-300 ? std::fabs(expected) : 1.0;
    const double error = std::fabs(actual - expected) / scale;
    if (actual == expected || error <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "actual " << std::setprecision(17) << actual << ", expected "
                                         << expected << ", relative error " << error << " > " << tolerance;
}
