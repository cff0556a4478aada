/*
 * Checks the layer's time calls in two ways: tick counts, Sleep and the system time against a
 * clock that the test sets and moves by hand, and file time conversions against fixed values. The
 * tests that replace the clock share a fixture that gives it back afterwards, so that a
 * replacement does not outlive its test. MakeFileTime and Value carry 64-bit numbers into and out
 * of the two halves of a FILETIME for the conversion tests.
 */
#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

#include "platform/core.h"
#include "platform/testing.h"

namespace {

class TestClock : public testing::Test {
protected:
    void TearDown() override { QvReleaseTestClock(); }
};

FILETIME MakeFileTime(ULONGLONG value)
{
    return FILETIME{static_cast<DWORD>(value & 0xFFFFFFFF), static_cast<DWORD>(value >> 32)};
}

ULONGLONG Value(const FILETIME& ft)
{
    // Widened before the shift, since moving a 32-bit value by 32 bits is undefined.
    return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

TEST_F(TestClock, ReplacesTheTickCountsAndSleepAdvancesIt)
{
    QvSetTestClock(1000, nullptr);
    EXPECT_EQ(GetTickCount64(), 1000u);
    EXPECT_EQ(GetTickCount64(), 1000u) << "time stands still until the test moves it";
    QvAdvanceTestClock(500);
    EXPECT_EQ(GetTickCount(), 1500u);
    Sleep(60000); // returns at once
    EXPECT_EQ(GetTickCount64(), 61500u);
}

TEST_F(TestClock, The32BitCountWrapsAndTheDifferenceStaysRight)
{
    // 0xFFFFFFF6, ten ticks before the 32-bit count returns to 0; 20 ticks on, the 64-bit count is
    // 0x10000000A and its low half is 10.
    const ULONGLONG nearWrap = 0xFFFFFFFFULL - 9;
    QvSetTestClock(nearWrap, nullptr);
    const DWORD before = GetTickCount();
    QvAdvanceTestClock(20);
    EXPECT_EQ(GetTickCount(), 10u);
    EXPECT_EQ(GetTickCount64(), nearWrap + 20);
    // 10 - 0xFFFFFFF6 taken modulo 2^32 is 20, so elapsed time comes out right across one wrap as
    // long as the result stays a DWORD.
    EXPECT_EQ(static_cast<DWORD>(GetTickCount() - before), 20u);
}

TEST_F(TestClock, WallClockFollowsTheReplacedClock)
{
    // 2024-02-29 12:34:56.789 UTC
    const SYSTEMTIME leapDay{2024, 2, 0, 29, 12, 34, 56, 789};
    FILETIME wall;
    ASSERT_TRUE(SystemTimeToFileTime(&leapDay, &wall));
    QvSetTestClock(0, &wall);
    // 56.789 s plus 1.5 s is 58.289 s, the second and millisecond checked below.
    QvAdvanceTestClock(1500);
    SYSTEMTIME now;
    GetSystemTime(&now);
    EXPECT_EQ(now.wYear, 2024);
    EXPECT_EQ(now.wMonth, 2);
    EXPECT_EQ(now.wDay, 29);
    EXPECT_EQ(now.wDayOfWeek, 4); // a Thursday
    EXPECT_EQ(now.wSecond, 58);
    EXPECT_EQ(now.wMilliseconds, 289);
}

TEST(RealClock, TicksMoveForward)
{
    const ULONGLONG start = GetTickCount64();
    Sleep(20);
    EXPECT_GE(GetTickCount64() - start, 20u);
    SYSTEMTIME now;
    GetSystemTime(&now);
    EXPECT_GE(now.wYear, 2024);
}

struct DateCase {
    SYSTEMTIME time;
    ULONGLONG fileTime;
};

// File times: 100-ns units since 1601-01-01 UTC (values and weekdays from
// Python's datetime: (d - datetime(1601, 1, 1)) in 100-ns units).
const DateCase kDates[] = {
    {{1601, 1, 1, 1, 0, 0, 0, 0}, 0ULL},                     // a Monday
    {{1970, 1, 4, 1, 0, 0, 0, 0}, 116444736000000000ULL},    // the Unix epoch, a Thursday
    {{2000, 1, 6, 1, 0, 0, 0, 0}, 125911584000000000ULL},    // a Saturday
    {{2000, 2, 2, 29, 23, 59, 59, 999}, 125963423999990000ULL},
    {{2038, 1, 2, 19, 3, 14, 8, 0}, 137919572480000000ULL},  // past the 32-bit Unix limit
    {{1900, 3, 4, 1, 0, 0, 0, 0}, 94405824000000000ULL},     // 1900 was not a leap year
};

TEST(FileTimes, ConvertBothWays)
{
    for (const DateCase& c : kDates) {
        FILETIME ft;
        ASSERT_TRUE(SystemTimeToFileTime(&c.time, &ft)) << c.time.wYear;
        EXPECT_EQ(Value(ft), c.fileTime) << c.time.wYear;
        SYSTEMTIME back;
        // The way back starts from the table's number, not from ft, so an error in one direction
        // cannot cancel out an error in the other.
        const FILETIME expected = MakeFileTime(c.fileTime);
        ASSERT_TRUE(FileTimeToSystemTime(&expected, &back));
        EXPECT_EQ(back.wYear, c.time.wYear);
        EXPECT_EQ(back.wMonth, c.time.wMonth);
        EXPECT_EQ(back.wDay, c.time.wDay);
        EXPECT_EQ(back.wDayOfWeek, c.time.wDayOfWeek) << c.time.wYear;
        EXPECT_EQ(back.wHour, c.time.wHour);
        EXPECT_EQ(back.wMinute, c.time.wMinute);
        EXPECT_EQ(back.wSecond, c.time.wSecond);
        EXPECT_EQ(back.wMilliseconds, c.time.wMilliseconds);
    }
}

TEST(FileTimes, RefuseImpossibleDates)
{
    // One broken rule a row: 29 February in a common year, month 13, 31 April, day 0, hour 24, a
    // year before 1601, 1000 milliseconds.
    const SYSTEMTIME bad[] = {
        {1900, 2, 0, 29, 0, 0, 0, 0}, {2023, 13, 0, 1, 0, 0, 0, 0}, {2023, 4, 0, 31, 0, 0, 0, 0},
        {2023, 1, 0, 0, 0, 0, 0, 0},  {2023, 1, 0, 1, 24, 0, 0, 0}, {1600, 12, 0, 31, 0, 0, 0, 0},
        {2023, 1, 0, 1, 0, 0, 0, 1000},
    };
    for (const SYSTEMTIME& t : bad) {
        FILETIME ft;
        SetLastError(0);
        EXPECT_FALSE(SystemTimeToFileTime(&t, &ft)) << t.wYear << "-" << t.wMonth << "-" << t.wDay;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    const FILETIME negative = MakeFileTime(0x8000000000000000ULL);
    SYSTEMTIME out;
    EXPECT_FALSE(FileTimeToSystemTime(&negative, &out));
}

TEST(FileTimes, LocalTimeUsesTheZoneAndItsSummerTime)
{
    // A rule-based zone needs no zone database: UTC+1, summer UTC+2.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    const SYSTEMTIME winter{2023, 1, 0, 15, 12, 0, 0, 0};
    const SYSTEMTIME summer{2023, 7, 0, 15, 12, 0, 0, 0};
    for (const auto& [utcTime, hours] : {std::pair{winter, 1}, std::pair{summer, 2}}) {
        FILETIME utc, local, back;
        ASSERT_TRUE(SystemTimeToFileTime(&utcTime, &utc));
        ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
        // An hour is 3600 s of 10,000,000 units; the July date must be shifted by its own two
        // hours whatever the season of the test run.
        EXPECT_EQ(Value(local) - Value(utc), static_cast<ULONGLONG>(hours) * 36000000000ULL);
        ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
        EXPECT_EQ(Value(back), Value(utc));
    }
    setenv("TZ", "UTC", 1);
    tzset();
}

TEST(FileTimes, Compare)
{
    // Chosen so that the low halves (5 and 0) order the other way from the whole values; the high
    // half has to decide.
    const FILETIME a = MakeFileTime(5), b = MakeFileTime(0x100000000ULL);
    EXPECT_EQ(CompareFileTime(&a, &b), -1);
    EXPECT_EQ(CompareFileTime(&b, &a), 1);
    EXPECT_EQ(CompareFileTime(&a, &a), 0);
}

} // namespace
