// The weekday and month names of the support library (libqvsupport64),
// which knows them in many languages.
#pragma once

#include "platform/types.h"

// 1..7 for a weekday name (Monday first), else 1..12 for a month name,
// ignoring case, for words of 2 to 14 characters; -1 for another word of
// that length, 0 for a word of another length.
QV_EXTERN_C int IsDayOrMonthName(LPCWSTR word);
