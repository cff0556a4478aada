// Dates and times. The conversions between calendar dates and Julian day
// numbers are the published algorithm with the switch from the Julian to the
// Gregorian calendar on 15 October 1582 (Press et al., Numerical Recipes,
// 2nd ed., section 1.1, julday and caldat); trunc and div go toward zero and
// every integer is 64-bit, so no date of the valid range can overflow.
#include "app/base/date_time.h"

#include <cmath>
#include <limits>

#include "app/base/calendar_names.h"
#include "app/base/code_page.h"
#include "app/base/number_format.h"
#include "app/base/number_parse.h"

// Shared by the parsing and formatting routines here; LoadDateFormatSettings replaces these start
// values. DateOrder 0 is month-day-year, 1 day-month-year and 2 year-month-day.
DateFormatSettings DateFormat = {0, 2, u'.', u':', 2, 2, 4, 86400.0};
// Takes effect only when LoadDateFormatSettings runs while UseSystemNumberSymbols is off.
uint8_t UserDateOrder = 0;
// Zero means that no separator of the program's own is set, and the system's is used for display.
WCHAR UserDateSeparator = 0;
// The outcome of the latest date or time operation. Later calls overwrite it, so a caller must
// read it before calling another routine that sets it.
bool DateResultOk = true;

namespace {

// Rounds toward zero, so -0.5 gives 0. The value must fit 64 bits, which callers ensure before
// they convert a serial.
int64_t Trunc(double x) { return static_cast<int64_t>(std::trunc(x)); }

bool IsDigit(WCHAR c) { return c >= u'0' && c <= u'9'; }
bool IsLetter(WCHAR c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// A run of digits at position, read with TextToInteger; false when there is
// no digit there or the run does not convert.
bool ReadNumber(WideView text, uint32_t& position, int32_t& value)
{
    // at() gives 0 beyond the capacity, so the scan ends even in a text without a terminator. The
    // position moves only on success, and a failed read leaves it at the start of the run.
    uint32_t end = position;
    while (IsDigit(text.at(end))) ++end;
    if (end == position) return false;
    bool ok = false;
    // The view covers the digits alone, so the separator behind them cannot disturb the
    // conversion.
    value = TextToInteger(WideView(text.data() + position, end - position), ok);
    if (!ok) return false;
    position = end;
    return true;
}

// Skips the one character at position, which must be inside the text. A
// colon separates the parts of a time, never of a date.
bool SkipDateSeparator(WideView text, uint32_t& position)
{
    const WCHAR c = text.at(position);
    if (c == 0 || c == u':') return false;
    ++position;
    return true;
}

// Accepts a colon too, which SkipDateSeparator refuses; the parts of a time may be joined by any
// one character.
bool SkipAny(WideView text, uint32_t& position)
{
    if (text.at(position) == 0) return false;
    ++position;
    return true;
}

// The first three letters decide and the whole run of letters is skipped, so "jan" and "January"
// both give 1. With fewer than three letters, or no match, the result is 0 and the position stays.
int32_t MonthOfName(WideView text, uint32_t& position)
{
    static const char16_t* const kMonths[12] = {u"JAN", u"FEB", u"MAR", u"APR", u"MAY", u"JUN",
                                                u"JUL", u"AUG", u"SEP", u"OCT", u"NOV", u"DEC"};
    uint32_t end = position;
    while (IsLetter(text.at(end))) ++end;
    if (end - position < 3) return 0;
    WCHAR head[3];
    for (uint32_t i = 0; i < 3; ++i) {
        const WCHAR c = text.at(position + i);
        // Only ASCII letters reach this point, so a test against the lower-case start is enough:
        // 'j' is 106, less 32 is 74, 'J'.
        head[i] = c >= u'a' ? static_cast<WCHAR>(c - 32) : c;
    }
    for (int32_t m = 0; m < 12; ++m) {
        if (head[0] == kMonths[m][0] && head[1] == kMonths[m][1] && head[2] == kMonths[m][2]) {
            position = end;
            return m + 1;
        }
    }
    return 0;
}

bool EndsWithNoCase(WideView text, char16_t first, char16_t second)
{
    const uint32_t n = text.length();
    if (n <= 3) return false;
    auto upper = [](WCHAR c) { return c >= u'a' && c <= u'z' ? static_cast<WCHAR>(c - 32) : c; };
    return upper(text.at(n - 2)) == first && upper(text.at(n - 1)) == second;
}

// The fraction of a day of a value: the value modulo 1, as the formula
// language's MOD gives it.
double FractionOfDay(double value) { return std::fabs(value - std::floor(value)); }

// Pads a single digit only: 5 with width 2 gives "05", with width 1 "5", and 12 stays "12" at
// either width.
void WriteDigits(WideSpan destination, int32_t value, uint8_t width)
{
    FixedString<16> digits;
    IntegerToText(value, digits);
    if (width >= 2 && value >= 0 && value < 10) {
        FixedString<16> padded;
        CopyString(padded, u"0");
        AppendString(padded, digits);
        CopyString(destination, padded);
        return;
    }
    CopyString(destination, digits);
}

// The separator of the dates the interface shows (LoadDateFormatSettings).
WCHAR g_displayDateSeparator = u'/';

// The three texts in the date order, joined by separator.
void JoinDateTexts(WideView yearText, WideView dayText, WideView monthText, WCHAR separator,
                   WideSpan destination);

// Day, month and year as FormatDate writes them, joined by separator.
void ComposeDate(int32_t day, int32_t month, int32_t year, WideSpan destination,
                 WCHAR separator = DateFormat.DateSeparator)
{
    FixedString<16> dayText;
    FixedString<16> monthText;
    FixedString<16> yearText;
    WriteDigits(dayText, day, DateFormat.DayWidth);
    WriteDigits(monthText, month, DateFormat.MonthWidth);
    IntegerToText(year, yearText);
    JoinDateTexts(yearText, dayText, monthText, separator, destination);
}

void ClearText(WideSpan text) { text.terminate(0); }

// Reads a locale value; an empty one counts as missing.
bool LocaleValue(LCTYPE type, WideSpan destination)
{
    ClearText(destination);
    const int n = GetLocaleInfoW(LOCALE_USER_DEFAULT, type, destination.data(),
                                 static_cast<int>(destination.capacity()));
    // The returned count includes the terminator: 0 is a failure and 1 an empty value, so text
    // starts at 2.
    return n > 1 && destination.at(0) != 0;
}

} // namespace

bool IsValidCalendarDate(int32_t day, int32_t month, int32_t year)
{
    if (day < 1 || month < 1 || month > 12) return false;
    switch (month) {
    case 4: case 6: case 9: case 11:
        return day <= 30;
    case 2: {
        // Century years are leap only when 400 divides them: February has 28 days in 1900 and 29
        // in 2000.
        const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
        return day <= (leap ? 29 : 28);
    }
    default:
        return day <= 31;
    }
}

int64_t JulianDayNumber(int32_t month, int32_t day, int32_t year)
{
    // DateSerial calls this even after the validity check has failed, so values far out of range
    // are stopped here with 0.
    if (year > 3000 || day > 31 || month > 12) return 0;
    // The calendar has no year 0, so negative years move up by one and year -1 counts as 0 in the
    // sums.
    int64_t y = year < 0 ? int64_t{year} + 1 : year;
    int64_t m;
    if (month > 2) {
        m = int64_t{month} + 1;
    } else {
        // January and February count as the last months of the year before, which puts the leap
        // day at the end of the counting year. March becomes 4 and February 15.
        y -= 1;
        m = int64_t{month} + 13;
    }
    // For 15 October 1582, y is 1582 and m is 11: 577825 + 336 + 15 + 1720995 = 2299171, before
    // the Gregorian correction. The extra 0.0001 in 30.6001 keeps products that should be whole
    // from rounding just below.
    int64_t j = Trunc(365.25 * static_cast<double>(y)) + Trunc(30.6001 * static_cast<double>(m)) +
                day + 1720995;
    // 15 October 1582, the first Gregorian day.
    if ((int64_t{year} * 12 + month) * 31 + day >= 588829) {
        // Takes out the leap days that the Gregorian calendar drops. For 1582, a is 15 and the
        // correction 2 - 15 + 3 = -10, which turns 2299171 into 2299161, the limit tested in
        // JulianDayToCalendar.
        const int64_t a = Trunc(0.01 * static_cast<double>(y));
        j += 2 - a + Trunc(0.25 * static_cast<double>(a));
    }
    return j;
}

// The inverse of JulianDayNumber. Day 2299161 gives alpha 11, a 2299171, b 2300695, c 6298, d
// 2300344 and e 11, hence day 15, month 10 and year 1582.
void JulianDayToCalendar(int64_t j, int32_t& month, int32_t& day, int32_t& year)
{
    int64_t a;
    if (j >= 2299161) {
        const int64_t alpha = Trunc((static_cast<double>(j - 1867216) - 0.25) / 36524.25);
        a = j + 1 + alpha - Trunc(0.25 * static_cast<double>(alpha));
    } else if (j < 0) {
        // Moves a negative day forward by whole blocks of 36525 days, a Julian century, so that
        // the steps below work on positive numbers. The same number of centuries comes off the
        // year at the end: j = -1 moves by one block and 100 years.
        a = j + 36525 * (1 - j / 36525);
    } else {
        a = j;
    }
    const int64_t b = a + 1524;
    const int64_t c = Trunc(6680.0 + (static_cast<double>(b - 2439870) - 122.1) / 365.25);
    const int64_t d = 365 * c + Trunc(0.25 * static_cast<double>(c));
    const int64_t e = Trunc(static_cast<double>(b - d) / 30.6001);
    int64_t dd = b - d - Trunc(30.6001 * static_cast<double>(e));
    int64_t mm = e - 1;
    // The counting year starts in March, so 13 and 14 stand for January and February of the next
    // calendar year; the line after next lowers the year for the other months.
    if (mm > 12) mm -= 12;
    int64_t yy = c - 4715;
    if (mm > 2) --yy;
    // Skips the missing year 0: a computed 0 becomes -1.
    if (yy <= 0) --yy;
    if (j < 0) yy -= 100 * (1 - j / 36525);
    day = static_cast<int32_t>(dd);
    month = static_cast<int32_t>(mm);
    year = static_cast<int32_t>(yy);
}

double DateSerial(int32_t year, int32_t month, int32_t day)
{
    // Short years fall in the 1900s: 21 becomes 1921, not 2021.
    if (year < 100) year += 1900;
    // An impossible date is flagged but still computed: 31 April yields the serial of 1 May with
    // DateResultOk false. Callers must test the flag, not the number.
    DateResultOk = IsValidCalendarDate(day, month, year);
    const int64_t serial = JulianDayNumber(month, day, year) - kSerialOffset;
    if (serial <= 0) {
        DateResultOk = false;
        return 0.0;
    }
    return static_cast<double>(serial);
}

void SerialToDate(double serial, int32_t& day, int32_t& month, int32_t& year)
{
    // Beyond any calendar this program knows: also the guard of the
    // conversion below against values outside 64 bits.
    if (!(serial > 0.0) || serial > 1e15) {
        // The test is written as "not above zero" so that NaN ends here as well.
        day = month = year = 0;
        DateResultOk = false;
        return;
    }
    DateResultOk = true;
    // Drops the time of day: 45000.75 and 45000 name the same date.
    JulianDayToCalendar(Trunc(serial) + kSerialOffset, month, day, year);
}

void SerialToDateReals(double serial, double& day, double& month, double& year)
{
    int32_t d, m, y;
    SerialToDate(serial, d, m, y);
    day = d;
    month = m;
    year = y;
}

double DayOfSerial(double serial)
{
    double d, m, y;
    SerialToDateReals(serial, d, m, y);
    return d;
}

double MonthOfSerial(double serial)
{
    double d, m, y;
    SerialToDateReals(serial, d, m, y);
    return m;
}

double YearOfSerial(double serial)
{
    double d, m, y;
    SerialToDateReals(serial, d, m, y);
    return y;
}

double SerialToDecimalYear(double serial)
{
    double d, m, y;
    SerialToDateReals(serial, d, m, y);
    // Counts twelve equal months of 31 equal days: 1 July 2020 gives 2020 + 6/12 = 2020.5, and 31
    // December ends just short of the next year.
    return y + (m - 1.0) / 12.0 + (d - 1.0) / 12.0 / 31.0;
}

int32_t DayOfWeek(double serial)
{
    if (!(serial > 0.0) || serial > 1e15) {
        DateResultOk = false;
        return 0;
    }
    DateResultOk = true;
    // The result runs 1..7 and is passed straight to GetDayName, where 1 is Monday. Serial 5 gives
    // 7 % 7 + 1 = 1, and serial 11 gives 13 % 7 + 1 = 7.
    return static_cast<int32_t>(Trunc(serial + 2.0) % 7) + 1;
}

int32_t WeekOfYear(double serial)
{
    int32_t day, month, year;
    SerialToDate(serial, day, month, year);
    if (!DateResultOk) return 0;
    const double first = DateSerial(year, 1, 1);
    // The year's first day may lie before serial 1 although the given date does not, so the flag
    // is tested again.
    if (!DateResultOk) return 0;
    // Weeks start on Monday, and the one holding 1 January is week 1 however short. If 1 January
    // is a Sunday (7), w is 6 and the week 1; the next day w is 7 and the week 2.
    const int64_t w = DayOfWeek(first) + Trunc(serial - first) - 1;
    return static_cast<int32_t>(w / 7 + 1);
}

void GetDayNameOfSerial(WideView languageCode, double serial, WideSpan destination)
{
    ClearText(destination);
    const int32_t weekday = DayOfWeek(serial);
    if (weekday < 1 || weekday > 7) return;
    FixedString<3> code;
    CopyString(code, languageCode);
    WCHAR name[32] = {};
    if (GetDayName(code.data(), weekday, name)) CopyString(destination, WideView(name));
}

void GetMonthNameOfSerial(WideView languageCode, double serial, WideSpan destination)
{
    ClearText(destination);
    int32_t day, month, year;
    SerialToDate(serial, day, month, year);
    // A refused serial comes back as month 0, so this test covers it too and the destination stays
    // empty.
    if (month < 1 || month > 12) return;
    FixedString<3> code;
    CopyString(code, languageCode);
    WCHAR name[32] = {};
    if (GetMonthName(code.data(), month, name)) CopyString(destination, WideView(name));
}

double GetTodayDate()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    return DateSerial(now.wYear, now.wMonth, now.wDay);
}

int32_t GetTodaySerial() { return static_cast<int32_t>(GetTodayDate()); }

double GetCurrentDateTime()
{
    SYSTEMTIME now;
    // One reading of the clock serves both parts, so midnight cannot fall between the date and the
    // time.
    GetLocalTime(&now);
    return DateSerial(now.wYear, now.wMonth, now.wDay) +
           TimeToFraction(now.wHour, now.wMinute, now.wSecond);
}

// Gives UTC, unlike the routines above, which use local time.
void GetSystemFileTime(FILETIME& fileTime) { GetSystemTimeAsFileTime(&fileTime); }

void TrimDateText(WideSpan text)
{
    auto trimmed = [](WCHAR c) { return c == u' ' || c == u'\'' || c == u'"'; };
    const uint32_t n = text.length();
    uint32_t first = 0;
    while (first < n && trimmed(text.at(first))) ++first;
    uint32_t last = n;
    while (last > first && trimmed(text.at(last - 1))) --last;
    // Moves the kept part forward in place; writing from the front is right because the target
    // index never exceeds the source index.
    for (uint32_t i = first; i < last; ++i) text.put(i - first, text.at(i));
    text.terminate(last - first);
}

// Sets end to the first unit behind the date, or to 0 when neither form matches. A date of the
// right form but with impossible values still sets end, and DateSerial clears the flag.
double ParseDateText(WideView text, uint32_t& end)
{
    DateResultOk = true;
    int32_t a, b, c;
    uint32_t p = 0;
    if (ReadNumber(text, p, a) && SkipDateSeparator(text, p) && ReadNumber(text, p, b) &&
        SkipDateSeparator(text, p) && ReadNumber(text, p, c)) {
        end = p;
        // "3/4/2021" is 4 March with order 0 and 3 April with order 1; order 2 expects the year
        // first.
        switch (DateFormat.DateOrder) {
        case 0: return DateSerial(c, a, b);
        case 2: return DateSerial(a, b, c);
        default: return DateSerial(c, b, a);
        }
    }
    // The month-name form, whatever the date order: 5 January 2021, 05-jan-21.
    p = 0;
    int32_t day, year, month = 0;
    if (ReadNumber(text, p, day) && SkipDateSeparator(text, p) &&
        (month = MonthOfName(text, p)) != 0 && SkipDateSeparator(text, p) &&
        ReadNumber(text, p, year)) {
        end = p;
        return DateSerial(year, month, day);
    }
    end = 0;
    DateResultOk = false;
    return 0.0;
}

double ParseTimeText(uint32_t start, WideView text)
{
    DateResultOk = true;
    int32_t hours, minutes, seconds = 0;
    uint32_t p = start;
    if (!ReadNumber(text, p, hours) || !SkipAny(text, p) || !ReadNumber(text, p, minutes)) {
        DateResultOk = false;
        return 0.0;
    }
    uint32_t q = p;
    // Seconds are optional. In "12:30 PM" the blank is skipped on the copy q, no digit follows and
    // the seconds stay 0.
    if (SkipAny(text, q) && ReadNumber(text, q, seconds)) p = q;
    // A 12-hour time: 12 PM is noon and 12 AM midnight; other hours stay as
    // typed, so a duration such as 30:00 keeps its meaning.
    if (EndsWithNoCase(text, u'P', u'M')) {
        if (hours >= 1 && hours <= 11) hours += 12;
    } else if (EndsWithNoCase(text, u'A', u'M')) {
        if (hours == 12) hours = 0;
    }
    return TimeToFraction(hours, minutes, seconds);
}

double TextToDate(WideView text)
{
    // Trimming works in place, so it runs on a copy and the caller's text stays as it was.
    NameString copy;
    CopyString(copy, text);
    TrimDateText(copy);
    uint32_t end = 0;
    const double serial = ParseDateText(copy, end);
    // The date must use up the whole trimmed text; anything left behind it makes the result
    // invalid.
    if (!DateResultOk || copy.source().at(end) != 0) {
        DateResultOk = false;
        return 0.0;
    }
    return serial;
}

double TextToTime(WideView text) { return ParseTimeText(0, text); }

double TextToDateTime(WideView text)
{
    bool plain = false;
    // A plain number is taken as a serial already and returned unchanged, so "45000.5" never
    // reaches the date parser.
    const double number = TextToReal(0, text, plain);
    if (plain) {
        DateResultOk = true;
        return number;
    }
    NameString copy;
    CopyString(copy, text);
    TrimDateText(copy);
    uint32_t end = 0;
    const double serial = ParseDateText(copy, end);
    if (!DateResultOk) return 0.0;
    const WCHAR next = copy.source().at(end);
    if (next == 0) return serial;
    // Only a blank may part the date from the time, and the time is read from the unit just behind
    // it.
    if (next != u' ') {
        DateResultOk = false;
        return 0.0;
    }
    const double time = ParseTimeText(end + 1, copy);
    if (!DateResultOk) return 0.0;
    return serial + time;
}

double TimeToFraction(double hours, double minutes, double seconds)
{
    const double t = hours * 3600.0 + minutes * 60.0 + seconds;
    // The smallest double above 0.864: t / d then never lands exactly on a
    // multiple of 1/100000 of a day, so the floor rounds up.
    static const double d = std::nextafter(0.864, 1.0);
    // Rounding up to the next 1/100000 of a day, 0.864 seconds, keeps the stored time from falling
    // before the second it names. One second is 1.157 steps and becomes 0.00002; that is 1.728
    // seconds, which SecondsOfDay floors back to 1.
    return std::floor(1.0 + t / d) / 100000.0;
}

void ComposeDateText(WideView yearText, WideView dayText, WideView monthText,
                     WideSpan destination)
{
    JoinDateTexts(yearText, dayText, monthText, DateFormat.DateSeparator, destination);
}

namespace {

void JoinDateTexts(WideView yearText, WideView dayText, WideView monthText, WCHAR separatorChar,
                   WideSpan destination)
{
    const WCHAR separator[2] = {separatorChar, 0};
    WideView first = monthText, second = dayText, third = yearText;
    if (DateFormat.DateOrder == 1) {
        first = dayText;
        second = monthText;
    } else if (DateFormat.DateOrder == 2) {
        first = yearText;
        second = monthText;
        third = dayText;
    }
    // Joined in a local buffer, so any of the three texts may lie in the destination.
    NameString text;
    CopyString(text, first);
    AppendString(text, separator);
    AppendString(text, second);
    AppendString(text, separator);
    AppendString(text, third);
    CopyString(destination, text);
}

} // namespace

void FormatDate(double serial, WideSpan destination)
{
    ClearText(destination);
    int32_t day, month, year;
    SerialToDate(serial, day, month, year);
    if (!DateResultOk) return;
    ComposeDate(day, month, year, destination);
}

void FormatDateAnsi(double serial, AnsiSpan destination)
{
    NameString text;
    FormatDate(serial, text);
    // A character that the ANSI code page lacks shows as a question mark; with 0 the text would
    // end there.
    WideToAnsi(text, destination, '?');
}

// The clock fields come from the whole seconds of the day. Times made by
// TimeToFraction lie on multiples of 1/100000 of a day, which a double can
// hold only approximately: taken field by field, 01:03:00 read back as
// 01:02:60. A microsecond of tolerance puts them on the second they name.
namespace {
double SecondsOfDay(double value) { return std::floor(FractionOfDay(value) * 86400.0 + 1e-6); }
} // namespace

double HourOfTime(double value) { return std::floor(SecondsOfDay(value) / 3600.0); }

double MinuteOfTime(double value)
{
    // All clock fields derive from the same whole number of seconds, so they agree with each
    // other: 3780 gives hour 1, then (3780 - 3600) / 60 = 3 minutes and 0 seconds.
    const double minute = std::floor((SecondsOfDay(value) - HourOfTime(value) * 3600.0) / 60.0);
    return minute < 0.0 ? 0.0 : minute > 60.0 ? 60.0 : minute;
}

double SecondOfTime(double value)
{
    const double second = SecondsOfDay(value) - HourOfTime(value) * 3600.0 - MinuteOfTime(value) * 60.0;
    return second < 0.0 ? 0.0 : second > 60.0 ? 60.0 : second;
}

double TimeOfDayInHours(double value)
{
    return HourOfTime(value) + MinuteOfTime(value) / 60.0 + SecondOfTime(value) / 3600.0;
}

void FormatTime(double value, WideSpan destination)
{
    ClearText(destination);
    // Every finite value has a time of day; the callers read the flag as
    // they do after a date, and fall back to the number without one.
    DateResultOk = std::isfinite(value);
    if (!DateResultOk) return;
    int32_t hour = static_cast<int32_t>(HourOfTime(value));
    // Mode 1 is the 12-hour clock: 13 becomes 1, while 0 and 12 stay, and no AM or PM is added.
    // Mode 2 leaves the seconds out below.
    if (DateFormat.TimeFormatMode == 1 && hour > 12) hour -= 12;
    const WCHAR separator[2] = {DateFormat.TimeSeparator, 0};
    FixedString<16> text;
    FixedString<4> field;
    WriteDigits(text, hour, 2);
    AppendString(text, separator);
    WriteDigits(field, static_cast<int32_t>(MinuteOfTime(value)), 2);
    AppendString(text, field);
    if (DateFormat.TimeFormatMode != 2) {
        AppendString(text, separator);
        WriteDigits(field, static_cast<int32_t>(SecondOfTime(value)), 2);
        AppendString(text, field);
    }
    CopyString(destination, text);
}

void FormatTimeAnsi(double value, AnsiSpan destination)
{
    FixedString<16> text;
    FormatTime(value, text);
    WideToAnsi(text, destination, '?');
}

void FormatDateTime(double value, WideSpan destination)
{
    NameString text;
    FormatDate(value, text);
    // FormatTime sets the shared flag anew, so the verdict on the date is kept here and combined
    // afterwards. A value of 0.5 has a time but no date, and the result is flagged as failed.
    const bool dated = DateResultOk;
    AppendString(text, u" ");
    FixedString<16> time;
    FormatTime(value, time);
    DateResultOk = dated && DateResultOk;
    AppendString(text, time);
    CopyString(destination, text);
}

void FormatDisplayDate(double serial, WideSpan destination)
{
    ClearText(destination);
    int32_t day, month, year;
    SerialToDate(serial, day, month, year);
    if (!DateResultOk) return;
    ComposeDate(day, month, year, destination, g_displayDateSeparator);
}

void FormatDisplayDateTime(double value, WideSpan destination)
{
    NameString text;
    FormatDisplayDate(value, text);
    // Saved for the same reason as in FormatDateTime: the time would otherwise hide a refused
    // date.
    const bool dated = DateResultOk;
    AppendString(text, u" ");
    FixedString<16> time;
    FormatTime(value, time);
    DateResultOk = dated && DateResultOk;
    AppendString(text, time);
    CopyString(destination, text);
}

void FormatFileTimeDate(const FILETIME& fileTime, WideSpan destination)
{
    ClearText(destination);
    // A zero file time means no date; converted, it would show as 1 January 1601.
    if (fileTime.dwLowDateTime == 0 && fileTime.dwHighDateTime == 0) return;
    SYSTEMTIME time;
    if (!FileTimeToSystemTime(&fileTime, &time)) return;
    // The fields are written as stored, in UTC, and DateResultOk is left alone, so an empty text
    // is the only sign of failure.
    ComposeDate(time.wDay, time.wMonth, time.wYear, destination);
}

void PackedDateToFileTime(uint32_t packedDate, FILETIME& fileTime)
{
    fileTime.dwLowDateTime = 0;
    fileTime.dwHighDateTime = 0;
    if (packedDate == 0) return;
    SYSTEMTIME time = {};
    // The packed form is ((year - 1900) * 13 + month) * 32 + day. 51695 gives 51695 % 32 = 15,
    // then 1615 % 13 = 3 and 1615 / 13 = 124, which is 15 March 2024.
    time.wDay = static_cast<WORD>(packedDate % 32);
    time.wMonth = static_cast<WORD>((packedDate / 32) % 13);
    time.wYear = static_cast<WORD>((packedDate / 32) / 13 + 1900);
    // The system refuses impossible dates such as month 0; the result is then the same zero time
    // as for an empty packed date.
    if (!SystemTimeToFileTime(&time, &fileTime)) {
        fileTime.dwLowDateTime = 0;
        fileTime.dwHighDateTime = 0;
    }
}

void LoadDateFormatSettings()
{
    // A reload starts from fixed values, so no setting of an earlier call survives.
    // UseSystemNumberSymbols, UserDateOrder and UserDateSeparator must be set before this runs.
    DateFormat.SecondsPerDay = 86400.0;
    DateFormat.DateOrder = 0;
    DateFormat.TimeFormatMode = 2;
    DateFormat.DateSeparator = u'.';
    DateFormat.YearWidth = 4;

    NameString value;
    if (!LocaleValue(LOCALE_STIME, value)) {
        GetProfileStringW(u"intl", u"sTime", u":", value.data(), value.capacity());
    }
    // Only the first unit of the system's separator is kept, as the setting holds a single
    // character.
    DateFormat.TimeSeparator = value.source().at(0) ? value.source().at(0) : u':';

    if (UseSystemNumberSymbols) {
        int32_t order = 0;
        bool ok = false;
        if (LocaleValue(LOCALE_IDATE, value)) order = TextToInteger(value, ok);
        // Reached when the locale value is missing or not a number; an order outside 0..2 then
        // falls back to 0.
        if (!ok) order = static_cast<int32_t>(GetProfileIntW(u"intl", u"iDate", 0));
        DateFormat.DateOrder = order >= 0 && order <= 2 ? static_cast<uint8_t>(order) : 0;
    } else {
        DateFormat.DateOrder = UserDateOrder;
    }

    // The interface shows dates as the user reads them: the program's own
    // separator when it does not follow the system and has one, else the
    // system's.
    g_displayDateSeparator = u'/';
    if (!UseSystemNumberSymbols && UserDateSeparator != 0) {
        g_displayDateSeparator = UserDateSeparator;
    } else {
        ClearText(value);
        if (!LocaleValue(LOCALE_SDATE, value))
            GetProfileStringW(u"intl", u"sDate", u"/", value.data(), value.capacity());
        if (value.source().at(0) != 0) g_displayDateSeparator = value.source().at(0);
    }

    FixedString<81> shortLocale;
    if (LocaleValue(LOCALE_SSHORTDATE, shortLocale)) {
        CopyString(value, shortLocale);
    } else {
        ClearText(value);
        GetProfileStringW(u"intl", u"sShortDate", u"", value.data(), value.capacity());
    }
    if (value.source().at(0) == 0) CopyString(value, u"dd.mm.yyyy");
    // Only the number of day and month letters in the pattern counts: "d/M/yyyy" gives widths 1
    // and 1, "dd.MM.yyyy" 2 and 2. Without a pattern from the system, the fallback above gives two
    // digits for both.
    uint32_t days = 0, months = 0;
    for (WCHAR c : value.view()) {
        if (c == u'd' || c == u'D') ++days;
        if (c == u'm' || c == u'M') ++months;
    }
    auto width = [](uint32_t count) -> uint8_t { return count >= 2 ? 2 : 1; };
    DateFormat.DayWidth = width(days);
    DateFormat.MonthWidth = width(months);
}

void InitDateModule() { LoadDateFormatSettings(); }
