// Weekday and month names of 39 languages, today's date, Roman numerals.
#pragma once

#include "support/exports.h"

QV_EXTERN_C_BEGIN

// The name of a weekday (1 Monday .. 7 Sunday) or month (1..12) in the
// language of a two-letter code (either case) into out (32 units). 1 when
// written; 0, with nothing written, for an unknown code or number.
QVSUPPORT_API INT GetDayName(LPCWSTR code, INT day, LPWSTR out);
QVSUPPORT_API INT GetMonthName(LPCWSTR code, INT month, LPWSTR out);
// For a word of 2 to 14 units: the number of the first weekday name, else
// of the first month name, equal to it but for the case of A to Z, the
// languages taken in a fixed order; -1 when none; 0 for another length.
QVSUPPORT_API INT IsDayOrMonthName(LPCWSTR word);
// Today's local date as a Julian day number.
QVSUPPORT_API LONG Today(void);
// Today as day + 32 month + 416 (year - 1900).
QVSUPPORT_API LONG M2Today(void);
// The numeral of 0..3999 in form 0 (classic) to 4 (shortest) into out (16
// units); 1, or 0 with an empty text for a value or form out of range.
QVSUPPORT_API INT ArabicToRoman(INT value, INT form, LPWSTR out);
// The value of a numeral of I V X L C D M in either case; 1 when valid.
QVSUPPORT_API INT RomanToArabic(LPCWSTR text, INT* out);

QV_EXTERN_C_END

namespace qvsupport {

// The Julian day number of a date (a Julian-calendar date before 15
// October 1582); years count ..., -1, 1, ... without a year 0.
LONG JulianDay(INT month, INT day, INT year);
// The packed form of M2Today for a date.
LONG PackedDate(INT month, INT day, INT year);

// One language of the name table: its code, weekdays Monday first, months.
struct DayMonthNames {
    LPCWSTR code;
    LPCWSTR days[7];
    LPCWSTR months[12];
};
// The table, in its stored order, and its length.
const DayMonthNames* NameTable(int* count);
// The search order of IsDayOrMonthName, with the codes that have no names.
const LPCWSTR* NameSearchOrder(int* count);

} // namespace qvsupport
