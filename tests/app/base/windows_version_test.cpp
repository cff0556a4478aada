/*
 * Checks that IsWindowsVersionAtLeast compares the major number first and the minor only when the
 * majors are equal: against 10.0, 9.9 is met but 10.1 is not.
 */
#include <gtest/gtest.h>

#include "app/base/windows_version.h"

namespace {

// The platform reports version 10.0.
TEST(WindowsVersion, RequestsAroundTenZero)
{
    struct Case {
        int32_t major, minor;
        bool met;
    };
    const Case cases[] = {
        {10, 0, true},  {10, 1, false}, {9, 9, true},  {11, 0, false}, {6, 0, true},
        {6, 3, true},   {5, 1, true},   {0, 0, true},  {-1, 5, true},  {10, -1, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsWindowsVersionAtLeast(c.major, c.minor), c.met) << c.major << "." << c.minor;
    }
}

} // namespace
