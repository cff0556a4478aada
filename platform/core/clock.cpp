// Tick counts, Sleep, wall-clock time and the FILETIME/SYSTEMTIME
// conversions.
#include "platform/core/clock.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <mutex>
#include <thread>

#include "platform/core.h"
#include "platform/testing.h"

namespace {

// 100-ns intervals between 1601-01-01 and 1970-01-01.
constexpr uint64_t kUnixEpochAsFileTime = 116444736000000000ULL;
// A second of file time holds this many 100-ns units, the scale shared by FILETIME values and the
// constant above.
constexpr uint64_t kTicksPerSecond = 10000000ULL;
constexpr uint64_t kTicksPerMillisecond = 10000ULL;

// Guards the three plain test-clock values below; g_testClock itself is atomic, so the real-clock
// path takes no lock.
std::mutex g_clockMutex;
std::atomic<bool> g_testClock{false};
uint64_t g_testTickMs = 0;
uint64_t g_testWallAtSet = 0; // file time when the test clock read g_testTickBase
uint64_t g_testTickBase = 0;

// Whole milliseconds, rounded down: 2 s and 345,678,901 ns give 2345. The monotonic clock is used
// because changes to the wall time do not move it.
uint64_t RealMonotonicMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000ULL + static_cast<uint64_t>(ts.tv_nsec) / 1000000ULL;
}

uint64_t RealWallFileTime()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return kUnixEpochAsFileTime + static_cast<uint64_t>(ts.tv_sec) * kTicksPerSecond +
           static_cast<uint64_t>(ts.tv_nsec) / 100ULL;
}

// Joins the halves arithmetically instead of casting the pointer, since FILETIME is a pair of
// 32-bit fields and need not be aligned for a 64-bit read.
uint64_t ToU64(const FILETIME& ft)
{
    return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

FILETIME FromU64(uint64_t value)
{
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(value & 0xFFFFFFFFULL);
    ft.dwHighDateTime = static_cast<DWORD>(value >> 32);
    return ft;
}

// Days from 1970-01-01 of a civil date, and back (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Years are counted from 1 March, so January and February belong to the year before and a leap
    // day falls at the end. For 1970-01-01 this gives y = 1969, era 4, yoe 369, doy 306 and doe
    // 135080; 4 * 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d)
{
    // Undoes DaysFromCivil. Day 0 becomes 719468, which splits into era 4 and doe 135080, then yoe
    // 369, doy 306 and mp 10, giving day 1, month 1 and, after the January correction at the end,
    // year 1970.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

bool IsLeap(unsigned y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month must already be known to lie in 1 to 12, as it indexes the table directly.
unsigned DaysInMonth(unsigned y, unsigned m)
{
    static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Offset of local time from UTC, in seconds, at the given UTC instant.
int64_t LocalOffsetAt(int64_t unixSeconds)
{
    const time_t t = static_cast<time_t>(unixSeconds);
    tzset(); // follow changes of TZ made while the process runs
    tm local{};
    // A time that cannot be broken down is treated as UTC, so conversions carry on with a zero
    // offset.
    if (!localtime_r(&t, &local)) return 0;
    return local.tm_gmtoff;
}

int64_t FileTimeToUnixSeconds(uint64_t ft)
{
    // Both operands are made signed first, so that instants before 1970 come out negative instead
    // of wrapping to huge values.
    return (static_cast<int64_t>(ft) - static_cast<int64_t>(kUnixEpochAsFileTime)) /
           static_cast<int64_t>(kTicksPerSecond);
}

} // namespace

uint64_t qvplatform::ClockMilliseconds()
{
    // The flag is tested without the lock to keep the usual path cheap; the value is then read
    // under the lock because another thread may be advancing it.
    if (g_testClock.load(std::memory_order_acquire)) {
        std::lock_guard lock(g_clockMutex);
        return g_testTickMs;
    }
    return RealMonotonicMs();
}

uint64_t qvplatform::WallClockFileTime()
{
    if (g_testClock.load(std::memory_order_acquire)) {
        std::lock_guard lock(g_clockMutex);
        // Wall time follows the test ticks: set at tick 1000 and advanced to 1250, it reads 250 *
        // 10000 = 2,500,000 units, a quarter second, past the starting value.
        return g_testWallAtSet + (g_testTickMs - g_testTickBase) * kTicksPerMillisecond;
    }
    return RealWallFileTime();
}

bool qvplatform::TestClockActive()
{
    return g_testClock.load(std::memory_order_acquire);
}

QV_EXTERN_C void QvSetTestClock(ULONGLONG tickMs, const FILETIME* wallUtc)
{
    std::lock_guard lock(g_clockMutex);
    g_testTickMs = tickMs;
    // Base and current tick start equal, so the wall clock reads exactly g_testWallAtSet until the
    // first advance.
    g_testTickBase = tickMs;
    // Without a given wall time the test clock starts from the real one, read once here and frozen
    // from then on.
    g_testWallAtSet = wallUtc ? ToU64(*wallUtc) : RealWallFileTime();
    // Published last, so that a reader who sees the flag set finds the values already in place.
    g_testClock.store(true, std::memory_order_release);
}

QV_EXTERN_C void QvAdvanceTestClock(ULONGLONG ms)
{
    std::lock_guard lock(g_clockMutex);
    // Moves the monotonic and the wall reading together, since the latter is derived from this
    // tick.
    g_testTickMs += ms;
}

QV_EXTERN_C void QvReleaseTestClock(void)
{
    g_testClock.store(false, std::memory_order_release);
}

QV_EXTERN_C DWORD WINAPI GetTickCount(void)
{
    // Keeps the low 32 bits, so the count wraps to 0 after about 49.7 days; callers should compare
    // ticks by unsigned subtraction.
    return static_cast<DWORD>(qvplatform::ClockMilliseconds() & 0xFFFFFFFFULL);
}

QV_EXTERN_C ULONGLONG WINAPI GetTickCount64(void)
{
    return qvplatform::ClockMilliseconds();
}

QV_EXTERN_C BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count)
{
    if (!count) return FALSE;
    if (qvplatform::TestClockActive()) {
        // Scaled to nanoseconds to agree with the fixed frequency reported below: 5 test
        // milliseconds are 5,000,000 counts.
        count->QuadPart = static_cast<LONGLONG>(qvplatform::ClockMilliseconds() * 1000000ULL);
        return TRUE;
    }
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    count->QuadPart = static_cast<LONGLONG>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
    return TRUE;
}

QV_EXTERN_C BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    if (!frequency) return FALSE;
    frequency->QuadPart = 1000000000LL; // nanoseconds
    return TRUE;
}

QV_EXTERN_C void WINAPI Sleep(DWORD milliseconds)
{
    // Under the test clock a sleep takes no real time: it advances the shared clock by the
    // requested amount, then yields so other threads can notice.
    if (qvplatform::TestClockActive()) {
        QvAdvanceTestClock(milliseconds);
        std::this_thread::yield();
        return;
    }
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

QV_EXTERN_C BOOL WINAPI FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* time)
{
    if (!fileTime || !time) return FALSE;
    const uint64_t value = ToU64(*fileTime);
    // Values with the top bit set are refused, which also keeps the day count well within the
    // signed arithmetic below.
    if (value >= 0x8000000000000000ULL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const uint64_t ms = value / kTicksPerMillisecond;
    const uint64_t days = ms / 86400000ULL;
    // Peeled from the largest unit down: 3,723,004 ms leaves 1 h, then 2 min, 3 s and 4 ms.
    uint64_t rest = ms % 86400000ULL;
    int64_t year = 0;
    unsigned month = 0, day = 0;
    // Day 0 of the file-time scale is 1601-01-01.
    CivilFromDays(static_cast<int64_t>(days) + DaysFromCivil(1601, 1, 1), year, month, day);
    time->wYear = static_cast<WORD>(year);
    time->wMonth = static_cast<WORD>(month);
    time->wDay = static_cast<WORD>(day);
    // 1601-01-01 was a Monday.
    time->wDayOfWeek = static_cast<WORD>((days + 1) % 7);
    time->wHour = static_cast<WORD>(rest / 3600000ULL);
    rest %= 3600000ULL;
    time->wMinute = static_cast<WORD>(rest / 60000ULL);
    rest %= 60000ULL;
    time->wSecond = static_cast<WORD>(rest / 1000ULL);
    time->wMilliseconds = static_cast<WORD>(rest % 1000ULL);
    return TRUE;
}

QV_EXTERN_C BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* time, FILETIME* fileTime)
{
    if (!time || !fileTime) return FALSE;
    const SYSTEMTIME& t = *time;
    // The order matters: the month is checked before DaysInMonth uses it as an index. wDayOfWeek
    // is ignored, so callers need not fill it in.
    if (t.wYear < 1601 || t.wYear > 30827 || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1 ||
        t.wDay > DaysInMonth(t.wYear, t.wMonth) || t.wHour > 23 || t.wMinute > 59 ||
        t.wSecond > 59 || t.wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Both day numbers are relative to 1970; subtracting that of 1601-01-01, which is -134774,
    // moves the count to the file-time origin and makes it non-negative.
    const int64_t days = DaysFromCivil(t.wYear, t.wMonth, t.wDay) - DaysFromCivil(1601, 1, 1);
    const uint64_t ms = static_cast<uint64_t>(days) * 86400000ULL + t.wHour * 3600000ULL +
                        t.wMinute * 60000ULL + t.wSecond * 1000ULL + t.wMilliseconds;
    *fileTime = FromU64(ms * kTicksPerMillisecond);
    return TRUE;
}

QV_EXTERN_C void WINAPI GetSystemTimeAsFileTime(FILETIME* utc)
{
    if (utc) *utc = FromU64(qvplatform::WallClockFileTime());
}

QV_EXTERN_C void WINAPI GetSystemTime(SYSTEMTIME* utc)
{
    if (!utc) return;
    const FILETIME now = FromU64(qvplatform::WallClockFileTime());
    FileTimeToSystemTime(&now, utc);
}

QV_EXTERN_C BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local)
{
    if (!utc || !local) return FALSE;
    const uint64_t value = ToU64(*utc);
    // The offset is looked up for the instant being converted, not for today, so a summer date
    // gets summer time even in winter.
    const int64_t offset = LocalOffsetAt(FileTimeToUnixSeconds(value));
    *local = FromU64(value + static_cast<uint64_t>(offset * static_cast<int64_t>(kTicksPerSecond)));
    return TRUE;
}

QV_EXTERN_C BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* local, FILETIME* utc)
{
    if (!local || !utc) return FALSE;
    const uint64_t value = ToU64(*local);
    // The offset at the local reading taken as UTC is right except within
    // the hour of a change; a second look settles it.
    int64_t offset = LocalOffsetAt(FileTimeToUnixSeconds(value));
    // With a zone one hour ahead, local 12:00 is first looked up as 12:00 UTC, then again at 11:00
    // UTC; that second offset is the one subtracted.
    offset = LocalOffsetAt(FileTimeToUnixSeconds(value) - offset);
    *utc = FromU64(value - static_cast<uint64_t>(offset * static_cast<int64_t>(kTicksPerSecond)));
    return TRUE;
}

QV_EXTERN_C void WINAPI GetLocalTime(SYSTEMTIME* local)
{
    if (!local) return;
    const FILETIME now = FromU64(qvplatform::WallClockFileTime());
    FILETIME localTime;
    FileTimeToLocalFileTime(&now, &localTime);
    FileTimeToSystemTime(&localTime, local);
}

QV_EXTERN_C LONG WINAPI CompareFileTime(const FILETIME* a, const FILETIME* b)
{
    // Both pointers must be valid, as there is no null check. Joining the halves first gives a
    // plain unsigned comparison.
    const uint64_t x = ToU64(*a);
    const uint64_t y = ToU64(*b);
    return x < y ? -1 : (x > y ? 1 : 0);
}
