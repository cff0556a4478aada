/*
 * Compares, searches and changes text by the user's locale. The ordering functions first try both
 * texts as weekday or month names and fall back on the platform's collation, while the equality
 * functions use collation alone. Case-blind searches run on upper-cased copies, and the replace
 * functions apply the positions found there to the caller's text. Changes are made in place.
 */
#include "app/base/string_compare.h"

#include <algorithm>
#include <string>

#include "app/base/calendar_names.h"
#include "app/base/text_fields.h"
#include "app/base/unit_strings.h"
#include "platform/core.h"
#include "platform/text.h"

namespace {

uint8_t Collate(WideView first, WideView second, DWORD flags)
{
    const std::u16string_view a = first.view();
    const std::u16string_view b = second.view();
    switch (CompareStringW(LOCALE_USER_DEFAULT, flags, a.data(), static_cast<int>(a.size()),
                           b.data(), static_cast<int>(b.size()))) {
    case CSTR_EQUAL: return kCompareEqual;
    case CSTR_GREATER_THAN: return kCompareGreater;
    default: return kCompareLess; // a failed comparison counts as less
    }
}

// The calendar number of a weekday or month name, below 1 for other words.
int DayOrMonthNumber(WideView text)
{
    const uint32_t length = text.length();
    // The limit of 14 keeps the copy and its closing zero within the 15 units of word. Longer
    // texts and those under two characters are answered without a lookup.
    if (length < 2 || length > 14) return 0;
    WCHAR word[15];
    std::copy_n(text.data(), length, word);
    word[length] = 0;
    return IsDayOrMonthName(word);
}

// Calendar order wins only when both texts are such names. If one is not, both are compared as
// ordinary text.
uint8_t CompareWithCalendar(WideView first, WideView second, DWORD flags)
{
    uint8_t result = kCompareLess;
    if (CompareDayMonthNames(first, second, result)) return result;
    return Collate(first, second, flags);
}

std::u16string UpperCopy(WideView text)
{
    std::u16string copy(text.view());
    CharUpperBuffW(copy.data(), static_cast<DWORD>(copy.size()));
    return copy;
}

} // namespace

uint8_t CompareStrings(WideView first, WideView second)
{
    return CompareWithCalendar(first, second, 0);
}

uint8_t CompareStringsNoCase(WideView first, WideView second)
{
    return CompareWithCalendar(first, second, NORM_IGNORECASE);
}

bool StringsEqual(WideView first, WideView second)
{
    return Collate(first, second, 0) == kCompareEqual;
}

bool StringsEqualNoCase(WideView first, WideView second)
{
    return Collate(first, second, NORM_IGNORECASE) == kCompareEqual;
}

// Leaves result untouched when it returns false. Two names with the same number compare as equal
// however they are spelled, which StringsEqual does not grant.
bool CompareDayMonthNames(WideView first, WideView second, uint8_t& result)
{
    const int a = DayOrMonthNumber(first);
    if (a < 1) return false;
    const int b = DayOrMonthNumber(second);
    if (b < 1) return false;
    result = a == b ? kCompareEqual : (a > b ? kCompareGreater : kCompareLess);
    return true;
}

void FindNext(WideView pattern, WideView text, uint32_t start, bool& found, uint32_t& position)
{
    unit_strings::FindNext<WCHAR>(pattern, text, start, found, position, nullptr);
}

void FindNextNoCase(WideView pattern, WideView text, uint32_t start, bool& found,
                    uint32_t& position)
{
    // Upper-casing keeps every unit in place, so positions in the copies are
    // positions in the caller's text.
    const std::u16string upperPattern = UpperCopy(pattern);
    const std::u16string upperText = UpperCopy(text);
    FindNext(std::u16string_view(upperPattern), std::u16string_view(upperText), start, found,
             position);
}

int32_t FindTextNoCase(WideView text, WideView pattern)
{
    bool found = false;
    uint32_t position = 0;
    FindNextNoCase(pattern, text, 0, found, position);
    // Limited to INT32_MAX so that a far position cannot turn negative and be taken for -1, not
    // found.
    return found ? static_cast<int32_t>(std::min<uint32_t>(position, INT32_MAX)) : -1;
}

void ReplaceFirstNoCase(WideSpan text, WideView pattern, WideView replacement)
{
    bool found = false;
    uint32_t position = 0;
    FindNextNoCase(pattern, text, 0, found, position);
    if (!found) return;
    // Deleting first leaves position valid, since everything before it stays in place, and frees
    // room for the replacement.
    DeleteChars(text, position, pattern.length());
    InsertString(text, replacement, position);
}

void ReplaceAllNoCase(WideSpan text, WideView pattern, WideView replacement)
{
    // Handing over FindNextNoCase is what makes the shared replace loop ignore case.
    unit_strings::ReplaceAll(text, pattern, replacement, &FindNextNoCase, &InsertString);
}

WCHAR UpperChar(WCHAR c)
{
    // ASCII maps the same under every locale: only other characters need
    // the platform's case tables.
    if (c < 0x80) return c >= u'a' && c <= u'z' ? static_cast<WCHAR>(c - (u'a' - u'A')) : c;
    // A single character travels in the low word of the pointer.
    return static_cast<WCHAR>(reinterpret_cast<ULONG_PTR>(
        CharUpperW(reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(c)))));
}

void UpperString(WideSpan text)
{
    // Works on the length without the closing zero and changes the caller's text directly.
    CharUpperBuffW(text.data(), text.length());
}

void LowerString(WideSpan text)
{
    CharLowerBuffW(text.data(), text.length());
}

// Characters without an upper-case form pass, so "A1-" is true, and so is the empty text.
bool IsAllUpper(WideView text)
{
    const uint32_t length = text.length();
    for (uint32_t i = 0; i < length; ++i) {
        if (UpperChar(text.at(i)) != text.at(i)) return false;
    }
    return true;
}

void CapitaliseWords(WideSpan text)
{
    // Comes first so that capitals inside words disappear: "new YORK" becomes "new york" and then
    // "New York".
    LowerString(text);
    if (text.capacity() == 0) return;
    text.put(0, UpperChar(text.at(0)));
    // Stopping one short of the capacity keeps i + 1 inside the text. After a trailing space that
    // unit is the closing zero, which UpperChar returns unchanged.
    for (uint32_t i = 0; i + 1 < text.capacity() && text.at(i) != 0; ++i) {
        if (IsSpaceChar(text.at(i))) text.put(i + 1, UpperChar(text.at(i + 1)));
    }
}

void ReverseString(WideSpan destination, WideView source)
{
    constexpr uint32_t kWork = 1024;
    // Only the first 1,024 units are taken; the rest of a longer text does not reach the
    // destination.
    const uint32_t length = std::min(source.length(), kWork);
    FixedString<kWork> work; // the destination may be the source
    std::copy_n(source.data(), length, work.units);
    if (length < 2) {
        CopyString(destination, WideView(work.units, length));
        return;
    }
    FixedString<kWork> reversed;
    uint32_t out = 0;
    // Here i counts the units still to be moved, so the last one is at i - 1. The text A, D83D,
    // DE00 comes out as D83D, DE00, A: the pair moves as one and takes 2 from i.
    for (uint32_t i = length; i > 0;) {
        const WCHAR c = work.units[i - 1];
        // A pair keeps its order: reversing it would leave two lone surrogates.
        if (c >= 0xDC00 && c <= 0xDFFF && i >= 2 && work.units[i - 2] >= 0xD800 &&
            work.units[i - 2] <= 0xDBFF) {
            reversed.units[out++] = work.units[i - 2];
            reversed.units[out++] = c;
            i -= 2;
        } else {
            reversed.units[out++] = c;
            i -= 1;
        }
    }
    CopyString(destination, WideView(reversed.units, out));
}
