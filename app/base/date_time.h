// Dates and times: the day serial of the whole program, and the rules for
// reading and writing dates and times.
//
// A day serial is a real whose whole part counts days, 1 being 1 January
// 1801 (Julian day 2378862); the fraction is the time of day. Valid serials
// are above 0 and at most 438291 (31 December 3000).
//
// Most operations set DateResultOk: true when they begin, false when they
// meet an invalid date. Invalid input gives 0 or the empty text.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "platform/core.h"

// Date orders: 0 month-day-year, 1 day-month-year, 2 year-month-day.
// Time formats: 0 24-hour with seconds, 1 12-hour with seconds, 2 24-hour
// without seconds.
struct DateFormatSettings {
    uint8_t DateOrder;
    uint8_t TimeFormatMode;
    WCHAR DateSeparator;
    WCHAR TimeSeparator;
    uint8_t DayWidth;   // digits of the day in formatted dates, 1 or 2
    uint8_t MonthWidth; // digits of the month, 1 or 2
    uint8_t YearWidth;  // always 4
    double SecondsPerDay;
};
// The one instance, filled by LoadDateFormatSettings.
extern DateFormatSettings DateFormat;
// The user's date-order option, used when the program does not follow the
// regional settings (UseSystemNumberSymbols off).
extern uint8_t UserDateOrder;
// The user's date separator for the dates the interface shows, used when
// the program does not follow the regional settings; 0 is none (the
// system's is taken).
extern WCHAR UserDateSeparator;
extern bool DateResultOk;

constexpr int64_t kSerialOffset = 2378861; // Julian day of serial 0
constexpr double kLastValidSerial = 438291.0;

// Calendar and serials.
double DateSerial(int32_t year, int32_t month, int32_t day);
bool IsValidCalendarDate(int32_t day, int32_t month, int32_t year);
int64_t JulianDayNumber(int32_t month, int32_t day, int32_t year);
void JulianDayToCalendar(int64_t julianDay, int32_t& month, int32_t& day, int32_t& year);
void SerialToDate(double serial, int32_t& day, int32_t& month, int32_t& year);
void SerialToDateReals(double serial, double& day, double& month, double& year);
double DayOfSerial(double serial);
double MonthOfSerial(double serial);
double YearOfSerial(double serial);
double SerialToDecimalYear(double serial);
// 1 Monday .. 7 Sunday; 0 for a serial not above 0.
int32_t DayOfWeek(double serial);
// Weeks begin on Monday; week 1 holds 1 January.
int32_t WeekOfYear(double serial);
// Names from the support library in the language of a two-letter code; the
// empty text for a serial not above 0.
void GetDayNameOfSerial(WideView languageCode, double serial, WideSpan destination);
void GetMonthNameOfSerial(WideView languageCode, double serial, WideSpan destination);

// Clock.
double GetTodayDate();
int32_t GetTodaySerial();
double GetCurrentDateTime();
void GetSystemFileTime(FILETIME& fileTime);

// Parsing.
// Removes blanks, apostrophes and double quotes at both ends.
void TrimDateText(WideSpan text);
// A trimmed text in the date order (numbers separated by any one character
// but a colon) or as day, month name and year. Gives the serial and the
// position after the last number read.
double ParseDateText(WideView text, uint32_t& end);
// Hours and minutes, optional seconds, from start; a final "PM" or "AM"
// makes a 12-hour time. No range check: large values are durations.
double ParseTimeText(uint32_t start, WideView text);
double TextToDate(WideView text);
double TextToTime(WideView text);
// A plain number, or a date optionally followed by one blank and a time.
double TextToDateTime(WideView text);
// (hours * 3600 + minutes * 60 + seconds) / 86400, rounded up to the next
// 1/100000 of a day so that SecondOfTime reads back the second given.
double TimeToFraction(double hours, double minutes, double seconds);

// Formatting.
void FormatDate(double serial, WideSpan destination);
void FormatDateAnsi(double serial, AnsiSpan destination);
// The three texts in the date order, joined by the date separator.
void ComposeDateText(WideView yearText, WideView dayText, WideView monthText,
                     WideSpan destination);
// The time of day of the value's fraction; DateResultOk tells whether there
// was one (false for a value that is not finite), as after FormatDate.
void FormatTime(double value, WideSpan destination);
// Dates shown in the interface (not stored in cells): the date order and
// widths of FormatDate with the separator of the user's date settings
// rather than the cells' ".".
void FormatDisplayDate(double serial, WideSpan destination);
void FormatDisplayDateTime(double value, WideSpan destination);
void FormatTimeAnsi(double value, AnsiSpan destination);
void FormatDateTime(double value, WideSpan destination);
double HourOfTime(double value);
double MinuteOfTime(double value);
double SecondOfTime(double value);
double TimeOfDayInHours(double value);
// The date of a FILETIME (taken as UTC); the empty text for a zero one.
void FormatFileTimeDate(const FILETIME& fileTime, WideSpan destination);
// ((year - 1900) * 13 + month) * 32 + day; 0 is no date.
void PackedDateToFileTime(uint32_t packedDate, FILETIME& fileTime);

// Settings and start-up.
void LoadDateFormatSettings();
void InitDateModule();
