#include "app/base/windows_version.h"

#include "support/system_utils.h"

bool IsWindowsVersionAtLeast(int32_t major, int32_t minor)
{
    DWORD runningMajor = 0;
    DWORD runningMinor = 0;
    GetWindowsVersion(&runningMajor, &runningMinor, nullptr);
    // Compared as signed numbers, so that a negative request is met by any
    // system.
    const int64_t have = runningMajor;
    if (have != major) return have > major;
    return static_cast<int64_t>(runningMinor) >= minor;
}
