// Comparison, case and search of the program's UTF-16 strings.
//
// Ordering follows the user's locale, except that weekday and month names
// order by their place in the calendar ("March" before "April"). That order
// is not a strict weak order (a weekday and a month of one number are equal,
// and mixed with other texts it is not transitive): never hand CompareStrings
// to std::sort, std::stable_sort, std::map or std::set; sort through the
// program's own sorting, which stays in bounds whatever it answers.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

// Three-way results.
constexpr uint8_t kCompareLess = 0;
constexpr uint8_t kCompareEqual = 1;
constexpr uint8_t kCompareGreater = 2;

uint8_t CompareStrings(WideView first, WideView second);
uint8_t CompareStringsNoCase(WideView first, WideView second);
// Equality by the locale's collation (no calendar rule).
bool StringsEqual(WideView first, WideView second);
bool StringsEqualNoCase(WideView first, WideView second);
// True, with the three-way result, when both texts are weekday or month names.
bool CompareDayMonthNames(WideView first, WideView second, uint8_t& result);

// Searches from start; an empty pattern is never found.
void FindNext(WideView pattern, WideView text, uint32_t start, bool& found, uint32_t& position);
void FindNextNoCase(WideView pattern, WideView text, uint32_t start, bool& found,
                    uint32_t& position);
// The position of the first match ignoring case, or -1.
int32_t FindTextNoCase(WideView text, WideView pattern);
void ReplaceFirstNoCase(WideSpan text, WideView pattern, WideView replacement);
// The next search starts behind each inserted replacement, so a replacement
// that holds the pattern is never replaced again.
void ReplaceAllNoCase(WideSpan text, WideView pattern, WideView replacement);

WCHAR UpperChar(WCHAR c);
void UpperString(WideSpan text);
void LowerString(WideSpan text);
bool IsAllUpper(WideView text);
// Lower case, then upper case for the first character and after every space.
void CapitaliseWords(WideSpan text);
// The source backwards (a surrogate pair stays one character), at most its
// first 1,024 units.
void ReverseString(WideSpan destination, WideView source);
