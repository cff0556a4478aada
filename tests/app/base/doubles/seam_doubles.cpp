// Test doubles of the base services' seams: a bundle of interface strings,
// and the English and German weekday and month names ("en" and "de").
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/base/bounded_strings.h"
#include "app/base/calendar_names.h"
#include "app/base/ui_strings.h"
#include "platform/core.h"
#include "doubles/seam_doubles.h"

namespace {

// The test bundle of interface strings, handed to LoadUiString before any
// test runs.
struct TestStrings {
    // Stands in for two services of the base code: the library that interface strings come from,
    // loaded and lent while static objects are constructed, and the calendar names, answered from
    // two tables. GetDayName and GetMonthName turn a language code into a table row through
    // LanguageOf and copy the name out. IsDayOrMonthName goes the other way, from a word in either
    // language to its number.
    HMODULE library = nullptr;
    TestStrings()
    {
        const std::string_view path = QV_BASE_TEST_STRINGS;
        const std::u16string wide(path.begin(), path.end());
        library = LoadLibraryW(wide.c_str());
        // Hands over the member's address, not its value, so this object has to live as long as
        // strings are read; g_testStrings is static for that.
        SetUiStringLibrarySource(&library);
    }
};
const TestStrings g_testStrings;

// Upper case of A to Z and of the German umlauts, enough for the names below.
char16_t Fold(char16_t c)
{
    if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
    // These lower-case umlauts also lie 32 above their capitals: U+00E4 becomes U+00C4.
    if (c == u'\u00e4' || c == u'\u00f6' || c == u'\u00fc') return static_cast<char16_t>(c - 32);
    return c;
}

bool SameIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    // The sizes are compared first because this form of std::equal reads as many characters from b
    // as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char16_t x, char16_t y) { return Fold(x) == Fold(y); });
}

// Row 0 is English and row 1 German, as LanguageOf returns them; weeks start on Monday, which is
// day 1.
const char16_t* const kDays[2][7] = {
    {u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday", u"Sunday"},
    {u"Montag", u"Dienstag", u"Mittwoch", u"Donnerstag", u"Freitag", u"Samstag", u"Sonntag"},
};
const char16_t* const kMonths[2][12] = {
    {u"January", u"February", u"March", u"April", u"May", u"June", u"July", u"August",
     u"September", u"October", u"November", u"December"},
    {u"Januar", u"Februar", u"M\u00e4rz", u"April", u"Mai", u"Juni", u"Juli", u"August",
     u"September", u"Oktober", u"November", u"Dezember"},
};

} // namespace

namespace {

int LanguageOf(LPCWSTR code)
{
    // A null code counts as an empty one and gives -1, like an unknown language.
    const std::u16string_view c(code ? code : u"");
    if (SameIgnoringCase(c, u"en")) return 0;
    if (SameIgnoringCase(c, u"de")) return 1;
    return -1;
}

// Takes no buffer size: out must hold the name and its terminator, at most 11 characters, for
// "Donnerstag".
int CopyName(const char16_t* name, LPWSTR out)
{
    std::u16string_view n(name);
    std::copy(n.begin(), n.end(), out);
    out[n.size()] = 0;
    return 1;
}

} // namespace

QV_EXTERN_C int GetDayName(LPCWSTR code, int day, LPWSTR out)
{
    const int language = LanguageOf(code);
    // Returns 0 and leaves out unwritten when the language is unknown, the buffer is null or the
    // day lies outside 1 to 7.
    if (language < 0 || !out || day < 1 || day > 7) return 0;
    return CopyName(kDays[language][day - 1], out);
}

QV_EXTERN_C int GetMonthName(LPCWSTR code, int month, LPWSTR out)
{
    const int language = LanguageOf(code);
    if (language < 0 || !out || month < 1 || month > 12) return 0;
    return CopyName(kMonths[language][month - 1], out);
}

QV_EXTERN_C int IsDayOrMonthName(LPCWSTR word)
{
    std::u16string_view w(word);
    // A length outside 2 to 14 gives 0, while a word of fitting length that is no name gives -1 at
    // the end.
    if (w.size() < 2 || w.size() > 14) return 0;
    for (int language = 0; language < 2; ++language) {
        for (int d = 0; d < 7; ++d) {
            // The result does not tell days from months: "Tuesday" and "Februar" both give 2.
            if (SameIgnoringCase(w, kDays[language][d])) return d + 1;
        }
        for (int m = 0; m < 12; ++m) {
            if (SameIgnoringCase(w, kMonths[language][m])) return m + 1;
        }
    }
    return -1;
}
