// The weekday and month names of the support library (libqvsupport64),
// which knows them in many languages.
#pragma once

#include "platform/types.h"

// 1..7 for a weekday name (Monday first), else 1..12 for a month name,
// ignoring case, for words of 2 to 14 characters; -1 for another word of
// that length, 0 for a word of another length.
QV_EXTERN_C int IsDayOrMonthName(LPCWSTR word);
// The name of a weekday (1 Monday .. 7 Sunday) or a month (1..12) in the
// language of a two-letter code, into out (32 units); 1 when written, 0 for
// an unknown code or number.
QV_EXTERN_C int GetDayName(LPCWSTR code, int day, LPWSTR out);
QV_EXTERN_C int GetMonthName(LPCWSTR code, int month, LPWSTR out);
