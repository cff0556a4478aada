/*
 * Checks the date and time routines: day serials, in which the whole part counts days from
 * 1801-01-01 as 1 and the fraction is the time of day, then the parsing and formatting of texts,
 * file times, the clock and the names of days and months. Validity is reported through the global
 * DateResultOk, which has to be read before another date call changes it. The layout of texts
 * comes from the global DateFormat, which a test sets directly or has LoadDateFormatSettings fill
 * from the locale and user settings. No fixture resets these globals, so a value set in one test
 * stays in force until something sets it again.
 */
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "app/base/date_time.h"
#include "app/base/number_format.h"
#include "platform/core.h"
#include "platform/testing.h"
#include "tests/common/utf8.h"

namespace {

std::u16string Date(double serial)
{
    NameString out;
    FormatDate(serial, out);
    return std::u16string(out.view());
}

std::u16string Time(double value)
{
    FixedString<32> out;
    FormatTime(value, out);
    return std::u16string(out.view());
}

// Python: date(y, m, d).toordinal() - 657436 and date(y, m, d).isoweekday();
// R agrees: as.Date(c(1, 36525, 72684, 438291), origin = "1800-12-31") gives
// 1801-01-01, 1901-01-01, 2000-01-01 and 3000-12-31.
const struct {
    // The rows around the end of February pin the century rule. 1900 and 2100 have no leap day, so
    // 28 February and 1 March are neighbours (36218 and 36219), while in 2000 the serial 72743
    // lies between them.
    int32_t year, month, day;
    double serial;
    int32_t weekday;
} kSerials[] = {
    {1801, 1, 1, 1, 4},         {1801, 1, 2, 2, 5},         {1801, 12, 31, 365, 4},
    {1850, 6, 15, 18063, 6},    {1899, 12, 31, 36159, 7},   {1900, 1, 1, 36160, 1},
    {1900, 2, 28, 36218, 3},    {1900, 3, 1, 36219, 4},     {1904, 2, 29, 37679, 1},
    {1917, 11, 7, 42679, 3},    {1945, 5, 8, 52723, 2},     {1969, 7, 20, 61562, 7},
    {1970, 1, 1, 61727, 4},     {1989, 11, 9, 68979, 4},    {1999, 12, 31, 72683, 5},
    {2000, 1, 1, 72684, 6},     {2000, 2, 28, 72742, 1},    {2000, 2, 29, 72743, 2},
    {2000, 3, 1, 72744, 3},     {2001, 9, 11, 73303, 2},    {2020, 5, 17, 80126, 7},
    {2020, 12, 31, 80354, 4},   {2021, 3, 5, 80418, 5},     {2024, 2, 29, 81509, 4},
    {2038, 1, 19, 86582, 2},    {2099, 12, 31, 109208, 4},  {2100, 2, 28, 109267, 7},
    {2100, 3, 1, 109268, 1},    {2200, 1, 1, 145733, 3},    {2300, 6, 30, 182437, 6},
    {2400, 2, 29, 218840, 2},   {2500, 12, 25, 255664, 6},  {2600, 3, 1, 291889, 6},
    {2700, 7, 4, 328538, 3},    {2800, 2, 29, 364937, 2},   {2900, 3, 1, 401462, 1},
    {2999, 12, 31, 437926, 2},  {3000, 1, 1, 437927, 3},    {3000, 2, 28, 437985, 5},
    {3000, 12, 31, 438291, 3},
};

TEST(DaySerials, MatchTheProlepticCalendarOfOtherPrograms)
{
    for (const auto& c : kSerials) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
        EXPECT_EQ(DateSerial(c.year, c.month, c.day), c.serial);
        EXPECT_TRUE(DateResultOk);
        EXPECT_EQ(DayOfWeek(c.serial), c.weekday);
        int32_t d, m, y;
        // The added 0.75 is a time of 18:00. It must not round the date up to the next day.
        SerialToDate(c.serial + 0.75, d, m, y);
        EXPECT_EQ(d, c.day);
        EXPECT_EQ(m, c.month);
        EXPECT_EQ(y, c.year);
    }
}

TEST(DaySerials, RoundTripEveryValidSerial)
{
    // 438291 is 3000-12-31, the last day of the range. The assertions stop the test at the first
    // mismatch, where expectations could report hundreds of thousands.
    for (int32_t serial = 1; serial <= 438291; ++serial) {
        int32_t d, m, y;
        SerialToDate(serial, d, m, y);
        ASSERT_TRUE(IsValidCalendarDate(d, m, y)) << serial;
        ASSERT_EQ(DateSerial(y, m, d), serial);
    }
}

TEST(DaySerials, InvalidDatesAndTheRangeLimits)
{
    // The day before serial 1 and the day after the last one both give 0 and clear the flag, as do
    // a month or day number that no calendar has.
    EXPECT_EQ(DateSerial(1800, 12, 31), 0.0);
    EXPECT_FALSE(DateResultOk);
    EXPECT_EQ(DateSerial(3001, 1, 1), 0.0);
    EXPECT_FALSE(DateResultOk);
    EXPECT_EQ(DateSerial(2000, 13, 1), 0.0);
    EXPECT_FALSE(DateResultOk);
    EXPECT_EQ(DateSerial(2000, 1, 32), 0.0);
    EXPECT_FALSE(DateResultOk);
    // Two-digit years are years of the 1900s.
    EXPECT_EQ(DateSerial(20, 3, 4), DateSerial(1920, 3, 4));
    EXPECT_TRUE(DateResultOk);
    // An invalid day still gives the serial the count leads to.
    const double firstOfMarch = DateSerial(2021, 3, 1);
    // 29 February 2021 counts on to 1 March, so a result other than 0 does not prove a date valid.
    // Only the flag tells.
    EXPECT_EQ(DateSerial(2021, 2, 29), firstOfMarch);
    EXPECT_FALSE(DateResultOk);
    EXPECT_GT(DateSerial(1900, 2, 29), 0.0);
    EXPECT_FALSE(DateResultOk);
    DateSerial(2024, 2, 29);
    EXPECT_TRUE(DateResultOk);

    // Starting from 9 shows that a bad serial sets all three outputs to 0 instead of leaving them
    // alone.
    int32_t d = 9, m = 9, y = 9;
    for (double bad : {0.0, -5.0, std::nan(""), -std::numeric_limits<double>::infinity()}) {
        SerialToDate(bad, d, m, y);
        EXPECT_FALSE(DateResultOk);
        EXPECT_EQ(d + m + y, 0);
        EXPECT_EQ(DayOfWeek(bad), 0);
    }
    // The Julian calendar before the switch: 4 October 1582 was followed by
    // the 15th.
    EXPECT_EQ(JulianDayNumber(10, 4, 1582), 2299160);
    // The arguments are month, day, year, unlike DateSerial's year, month, day. The two numbers
    // are neighbours because the ten dates left out at the switch were never days.
    EXPECT_EQ(JulianDayNumber(10, 15, 1582), 2299161);
}

TEST(DaySerials, WeeksAndDecimalYears)
{
    // Week 1 begins on 1 January whatever its weekday, which is not ISO numbering: there 1 January
    // 2021 belongs to week 53 of 2020.
    for (int32_t year : {1801, 1900, 2000, 2021, 3000}) EXPECT_EQ(WeekOfYear(DateSerial(year, 1, 1)), 1);
    // 2021-01-01 was a Friday: 4 January (Monday) begins week 2.
    EXPECT_EQ(WeekOfYear(DateSerial(2021, 1, 3)), 1);
    EXPECT_EQ(WeekOfYear(DateSerial(2021, 1, 4)), 2);
    EXPECT_EQ(WeekOfYear(0), 0);
    EXPECT_DOUBLE_EQ(SerialToDecimalYear(DateSerial(2020, 7, 1)), 2020.5);
}

TEST(DateTexts, NumericFormsFollowTheDateOrder)
{
    // Order 0 is month, day, year; 1 is day, month, year; 2 is year, month, day.
    DateFormat.DateOrder = 1;
    const double last = DateSerial(2020, 12, 31);
    for (const char16_t* text : {u"31/12/2020", u"31.12.2020", u"31-12-2020", u"'31 12 2020'",
                                 u"  \"31/12/2020\" "}) {
        EXPECT_EQ(TextToDate(std::u16string_view(text)), last);
        EXPECT_TRUE(DateResultOk);
    }
    // In day-first order 31 would be the month. The parser rejects the text and does not try
    // another order.
    EXPECT_EQ(TextToDate(u"12/31/2020"), 0.0);
    EXPECT_FALSE(DateResultOk);
    EXPECT_EQ(TextToDate(u"1.2.20"), DateSerial(1920, 2, 1));

    DateFormat.DateOrder = 0;
    EXPECT_EQ(TextToDate(u"12/31/2020"), last);
    DateFormat.DateOrder = 2;
    EXPECT_EQ(TextToDate(u"2020-12-31"), last);

    // A time is not a date: the colon separates no date parts.
    for (uint8_t order : {0, 1, 2}) {
        DateFormat.DateOrder = order;
        // With the colon accepted, order 0 would read this as 30 October 1915, a valid date.
        EXPECT_EQ(TextToDate(u"10:30:15"), 0.0);
        EXPECT_FALSE(DateResultOk);
    }
}

TEST(DateTexts, MonthNamesAndRejectedTexts)
{
    for (uint8_t order : {0, 1, 2}) {
        DateFormat.DateOrder = order;
        // A month given by name fixes the reading as day, month, year, so the result is the same
        // in each order.
        EXPECT_EQ(TextToDate(u"5 jan 2021"), DateSerial(2021, 1, 5));
        EXPECT_EQ(TextToDate(u"5 January 2021"), DateSerial(2021, 1, 5));
        EXPECT_EQ(TextToDate(u"05-jan-21"), DateSerial(1921, 1, 5));
    }
    DateFormat.DateOrder = 1;
    // In turn: the month name first, a trailing letter, no year, no text, a month name cut to two
    // letters, a time after the date, and a number too large for 32 bits.
    for (const char16_t* bad : {u"Jan 5 2021", u"1/2/2020x", u"1/2", u"", u"5 ja 2021",
                                u"1/2/2020 10:30", u"99999999999/1/2000"}) {
        EXPECT_EQ(TextToDate(std::u16string_view(bad)), 0.0);
        EXPECT_FALSE(DateResultOk);
    }
}

TEST(DateTexts, DateTimesAndTimes)
{
    DateFormat.DateOrder = 1;
    // A plain number is taken as the serial itself.
    EXPECT_EQ(TextToDateTime(u"44000"), 44000.0);
    EXPECT_TRUE(DateResultOk);
    EXPECT_DOUBLE_EQ(TextToDateTime(u"1/2/2020 10:30"), DateSerial(2020, 2, 1) + TimeToFraction(10, 30, 0));
    EXPECT_TRUE(DateResultOk);
    // Only a proper gap may part date and time. A bad time, as in the next text, which has no
    // minutes, voids the whole result and does not leave just the date.
    EXPECT_EQ(TextToDateTime(u"1/2/2020x10:30"), 0.0);
    EXPECT_FALSE(DateResultOk);
    EXPECT_EQ(TextToDateTime(u"1/2/2020 10"), 0.0);
    EXPECT_FALSE(DateResultOk);

    // 10.5 hours / 24 = 0.4375.
    EXPECT_DOUBLE_EQ(TextToTime(u"10:30"), 0.4375);
    EXPECT_DOUBLE_EQ(TextToTime(u"10:30:15 pm"), TimeToFraction(22, 30, 15));
    EXPECT_EQ(TextToTime(u"10"), 0.0);
    EXPECT_FALSE(DateResultOk);
    // 12 PM is noon, 12 AM midnight; durations stay accepted.
    EXPECT_DOUBLE_EQ(TextToTime(u"12:30 PM"), TimeToFraction(12, 30, 0));
    EXPECT_DOUBLE_EQ(TextToTime(u"12:30 AM"), TimeToFraction(0, 30, 0));
    EXPECT_DOUBLE_EQ(TextToTime(u"1:05 pm"), TimeToFraction(13, 5, 0));
    EXPECT_DOUBLE_EQ(TextToTime(u"30:00"), TimeToFraction(30, 0, 0));
    EXPECT_DOUBLE_EQ(TextToDateTime(u"1/2/2020 12:30 PM"), DateSerial(2020, 2, 1) + TimeToFraction(12, 30, 0));
}

TEST(TimeFractions, ReadBackTheSecondsGiven)
{
    // Midnight is not 0 but 0.00001 of a day. That is 0.864 seconds, so it still reads back as
    // 0:00:00 in the loop below.
    EXPECT_DOUBLE_EQ(TimeToFraction(0, 0, 0), 0.00001);
    EXPECT_DOUBLE_EQ(TimeToFraction(12, 0, 0), 0.5);
    // A step of 7 shares no factor with 60, so the seconds run through all their values without
    // trying each second of the day.
    for (int32_t s = 0; s < 86400; s += 7) {
        const double t = TimeToFraction(s / 3600, (s / 60) % 60, s % 60);
        ASSERT_EQ(HourOfTime(t), s / 3600);
        ASSERT_EQ(MinuteOfTime(t), (s / 60) % 60) << s;
        ASSERT_EQ(SecondOfTime(t), s % 60) << s;
    }
    // On a multiple of 1/100000 of a day, which a double holds inexactly.
    EXPECT_EQ(MinuteOfTime(TimeToFraction(1, 3, 0)), 3);
    // 1:03:00 is 3780 / 86400 = 0.04375 of a day. A value cut off a hair below that would read
    // 1:02:59.
    EXPECT_EQ(SecondOfTime(TimeToFraction(1, 3, 0)), 0);
    EXPECT_EQ(SecondOfTime(TimeToFraction(0, 0, 59)), 59);
    EXPECT_DOUBLE_EQ(TimeOfDayInHours(TimeToFraction(6, 30, 0)), 6.5);
}

TEST(DateTexts, FormatsFollowTheShortDateFormat)
{
    const double serial = DateSerial(2021, 3, 5);
    // The pattern gives the order and the widths of day and month: "d" writes 5 and "dd" writes
    // 05. The separator stays "." and the year keeps four digits even for "yy".
    struct {
        const char16_t* shortDate;
        uint8_t order;
        const char16_t* expected;
    } cases[] = {
        {u"d/M/yyyy", 1, u"5.3.2021"},
        {u"dd/MM/yy", 1, u"05.03.2021"},
        {u"M/d/yyyy", 0, u"3.5.2021"},
        {u"yyyy-MM-dd", 2, u"2021.03.05"},
    };
    UseSystemNumberSymbols = 1;
    QvSetLocalePreset("en-US");
    for (const auto& c : cases) {
        QvSetLocaleValue(LOCALE_SSHORTDATE, c.shortDate);
        QvSetLocaleValue(LOCALE_IDATE, c.order == 0 ? u"0" : c.order == 1 ? u"1" : u"2");
        // DateFormat is filled from the locale by this call, so the locale values and
        // UseSystemNumberSymbols have to be set before it.
        LoadDateFormatSettings();
        EXPECT_EQ(DateFormat.DateOrder, c.order);
        EXPECT_EQ(Date(serial), c.expected);
    }
    EXPECT_EQ(Date(0), u"");
    EXPECT_FALSE(DateResultOk);

    // The user's own order when the program does not follow the locale.
    UseSystemNumberSymbols = 0;
    UserDateOrder = 2;
    LoadDateFormatSettings();
    EXPECT_EQ(DateFormat.DateOrder, 2);
    EXPECT_EQ(DateFormat.TimeFormatMode, 2);
    EXPECT_EQ(DateFormat.TimeSeparator, u':');
}

// Dates the interface shows take the order and the separator of the
// user's date settings: the system's when the program follows the regional
// settings, else the program's own (its separator only when it has one);
// the cells keep their ".".
TEST(DateTexts, DisplayedDatesFollowTheUserDateSettings)
{
    const double value = DateSerial(2026, 12, 17) + TimeToFraction(9, 5, 0);
    // The third row's user separator is ignored because the system is followed. In the last row
    // the program uses its own order but has no separator (0), so the system's "." is taken.
    struct {
        const char* preset;
        const char16_t* systemSeparator;
        const char16_t* systemOrder;
        uint8_t followSystem;
        uint8_t userOrder;
        WCHAR userSeparator;
        const char16_t* expected;
    } cases[] = {
        {"en-US", u"/", u"0", 1, 0, 0, u"12/17/2026 09:05"},
        {"de-DE", u".", u"1", 1, 0, 0, u"17.12.2026 09:05"},
        {"en-US", u"-", u"2", 1, 0, u'/', u"2026-12-17 09:05"},
        {"en-US", u"/", u"0", 0, 1, u'-', u"17-12-2026 09:05"},
        {"de-DE", u".", u"1", 0, 2, 0, u"2026.12.17 09:05"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qvtest::Utf8(c.expected));
        QvSetLocalePreset(c.preset);
        QvSetLocaleValue(LOCALE_SDATE, c.systemSeparator);
        QvSetLocaleValue(LOCALE_IDATE, c.systemOrder);
        // The pattern puts the day first in each case, yet the first row expects 12/17/2026: the
        // displayed order comes from LOCALE_IDATE.
        QvSetLocaleValue(LOCALE_SSHORTDATE, u"dd/MM/yyyy");
        UseSystemNumberSymbols = c.followSystem;
        UserDateOrder = c.userOrder;
        UserDateSeparator = c.userSeparator;
        LoadDateFormatSettings();
        NameString shown;
        FormatDisplayDateTime(value, shown);
        EXPECT_EQ(std::u16string(shown.view()), c.expected);
        NameString day;
        FormatDisplayDate(value, day);
        // Day and month have two digits and the year four in each row, so the date is the first 10
        // characters.
        EXPECT_EQ(std::u16string(day.view()), std::u16string(c.expected).substr(0, 10));
        EXPECT_NE(Date(value).find(u'.'), std::u16string::npos) << "cells keep their separator";
    }
    // Puts the settings back for the tests that follow. The load comes last because it carries
    // them into DateFormat.
    UseSystemNumberSymbols = 1;
    UserDateOrder = 0;
    UserDateSeparator = 0;
    QvSetLocalePreset("en-US");
    LoadDateFormatSettings();
}

// The callers of the formatters fall back to the number when no date or
// time came out, by the flag each formatter leaves: a time column's cell
// shows as a time only when FormatTime says it had one.
TEST(DateTexts, EveryFormatterTellsWhetherItHadADateOrATime)
{
    DateFormat.TimeFormatMode = 2;
    NameString text;
    // The flag is first set to the opposite of what is expected, so a formatter that left it
    // untouched would fail.
    DateResultOk = false;
    FormatTime(0.5 + 0.5 / 24, text);
    EXPECT_TRUE(DateResultOk) << "12:30 is a time";
    EXPECT_EQ(std::u16string(text.view()), u"12:30");
    for (const double none : {std::nan(""), double(INFINITY), -double(INFINITY)}) {
        DateResultOk = true;
        FormatTime(none, text);
        EXPECT_FALSE(DateResultOk) << none;
        EXPECT_EQ(text.length(), 0u);
    }
    DateResultOk = false;
    FormatDate(DateSerial(2021, 3, 5), text);
    EXPECT_TRUE(DateResultOk);
    FormatDate(-1, text);
    EXPECT_FALSE(DateResultOk);
    DateResultOk = false;
    FormatDateTime(DateSerial(2021, 3, 5) + 0.75, text);
    EXPECT_TRUE(DateResultOk);
    // -1 + 0.75 is -0.25, a value with a fraction but no valid day.
    FormatDateTime(-1 + 0.75, text);
    EXPECT_FALSE(DateResultOk) << "a time of day does not make a date valid";
}

TEST(DateTexts, TimesAndBoundedWriters)
{
    // Mode 2 writes 24-hour time without seconds, mode 1 12-hour time with seconds and no AM or
    // PM, and mode 0 24-hour time with seconds.
    DateFormat.TimeFormatMode = 2;
    EXPECT_EQ(Time(0.75), u"18:00");
    DateFormat.TimeFormatMode = 1;
    EXPECT_EQ(Time(0.75), u"06:00:00");
    DateFormat.TimeFormatMode = 0;
    EXPECT_EQ(Time(TimeToFraction(9, 5, 7)), u"09:05:07");

    // A writer never passes its capacity.
    WCHAR small[4] = {u'#', u'#', u'#', u'#'};
    WCHAR guard = u'!';
    FormatTime(0.75, WideSpan(small, 4));
    // "18:00" is cut to four units with no terminator, so the array is compared by its length.
    EXPECT_EQ(std::u16string(small, 4), u"18:0");
    EXPECT_EQ(guard, u'!');
    DateFormat.DayWidth = DateFormat.MonthWidth = 1;
    FormatDate(DateSerial(2021, 3, 5), WideSpan(small, 3));
    EXPECT_EQ(std::u16string(small, 3), u"3.5");

    DateFormat.DateOrder = 1;
    DateFormat.DayWidth = DateFormat.MonthWidth = 2;
    NameString both;
    // Mode 0 is still in force from above, which is why the time has seconds.
    FormatDateTime(DateSerial(2021, 3, 5) + 0.75, both);
    EXPECT_EQ(std::u16string(both.view()), u"05.03.2021 18:00:00");
}

TEST(FileTimes, PackedDatesAndFileTimeDates)
{
    // A zero file time means no date and gives an empty text, not a day in 1601.
    FILETIME zero = {0, 0};
    NameString text;
    FormatFileTimeDate(zero, text);
    EXPECT_EQ(text.length(), 0u);

    // Starts as nonzero so that the clearing by a packed 0 can be seen.
    FILETIME packed = {1, 1};
    PackedDateToFileTime(0, packed);
    EXPECT_EQ(packed.dwLowDateTime | packed.dwHighDateTime, 0u);

    // The packed form is ((year - 1900) * 13 + month) * 32 + day. Here (1560 + 5) * 32 + 17 =
    // 50097 is 17 May 2020.
    PackedDateToFileTime((120 * 13 + 5) * 32 + 17, packed);
    SYSTEMTIME time;
    ASSERT_TRUE(FileTimeToSystemTime(&packed, &time));
    EXPECT_EQ(time.wYear, 2020);
    EXPECT_EQ(time.wMonth, 5);
    EXPECT_EQ(time.wDay, 17);
    EXPECT_EQ(time.wHour + time.wMinute + time.wSecond, 0);

    DateFormat.DateOrder = 1;
    DateFormat.DayWidth = DateFormat.MonthWidth = 1;
    FormatFileTimeDate(packed, text);
    EXPECT_EQ(std::u16string(text.view()), u"17.5.2020");
}

TEST(Clock, TodayComesFromTheLocalTime)
{
    // 2021-03-05 12:00:00 UTC; the tests run in UTC.
    const ULONGLONG ticks = 13259419200ull * 10000000ull;
    // A FILETIME counts units of 100 nanoseconds from 1601, split into a low and a high half of 32
    // bits.
    FILETIME wall = {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    QvSetTestClock(1000, &wall);
    EXPECT_EQ(GetTodayDate(), DateSerial(2021, 3, 5));
    EXPECT_EQ(GetTodaySerial(), 80418);
    EXPECT_DOUBLE_EQ(GetCurrentDateTime(), 80418 + TimeToFraction(12, 0, 0));
    // The checks above are expectations, which carry on after a failure. An assertion would return
    // early and leave the test clock in place.
    QvReleaseTestClock();
}

} // namespace

namespace {

TEST(DateNames, ComeFromTheSupportLibrary)
{
    NameString name;
    GetDayNameOfSerial(u"de", 1, name); // a Thursday
    EXPECT_EQ(std::u16string(name.view()), u"Donnerstag");
    // The language code is accepted in upper or lower case.
    GetMonthNameOfSerial(u"EN", DateSerial(2021, 3, 5), name);
    EXPECT_EQ(std::u16string(name.view()), u"March");
    GetDayNameOfSerial(u"en", 0, name);
    EXPECT_EQ(name.length(), 0u);
    // An unknown language gives an empty name and no fallback to another language, even though
    // serial 1 is a valid day.
    GetMonthNameOfSerial(u"xx", 1, name);
    EXPECT_EQ(name.length(), 0u);
}

} // namespace
