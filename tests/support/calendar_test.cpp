/*
 * Exercises the public calendar functions: names by language code, recognising a name, Roman
 * numerals in both directions, and today's date. Success is reported by the return value and the
 * result goes to a buffer or variable of the caller, so the tests fill these with a marker first
 * to see whether they were written. Roman numerals are checked by converting there and back. The
 * date test replaces the clock and has to give it back.
 */
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/core.h"
#include "platform/testing.h"
#include "support/calendar.h"

namespace {

// Accepts either of the two name functions, as they share a signature, and turns a zero result
// into a visible "(none)".
std::u16string Name(INT (*get)(LPCWSTR, INT, LPWSTR), const char16_t* code, INT number)
{
    WCHAR out[32] = {u'?', 0};
    if (!get(code, number, out)) return u"(none)";
    return out;
}

// Codes work in any mix of case, and names keep the capitals of their language: Dutch maandag,
// Afrikaans Maandag.
TEST(DayAndMonthNames, FixedForms)
{
    EXPECT_EQ(Name(GetDayName, u"EN", 1), u"Monday");
    EXPECT_EQ(Name(GetDayName, u"en", 7), u"Sunday");
    EXPECT_EQ(Name(GetMonthName, u"EN", 1), u"January");
    EXPECT_EQ(Name(GetDayName, u"NL", 1), u"maandag");
    EXPECT_EQ(Name(GetMonthName, u"NL", 1), u"januari");
    EXPECT_EQ(Name(GetMonthName, u"De", 1), u"Januar");
    EXPECT_EQ(Name(GetDayName, u"AF", 1), u"Maandag");
    EXPECT_EQ(Name(GetMonthName, u"ZU", 1), u"uJanuwari");
    EXPECT_EQ(Name(GetMonthName, u"FR", 3), u"mars");
}

// Both ends of the ranges are tried, 0 and 8 for days and 0 and 13 for months, as are codes that
// are not two letters long. All calls share one buffer, so its marker surviving to the end shows
// that none of them wrote.
TEST(DayAndMonthNames, UnknownCodesAndNumbersWriteNothing)
{
    WCHAR out[32] = {u'?', 0};
    EXPECT_EQ(GetDayName(u"XX", 1, out), 0);
    EXPECT_EQ(GetDayName(u"BG", 1, out), 0); // searched, but without names
    EXPECT_EQ(GetDayName(u"EN", 0, out), 0);
    EXPECT_EQ(GetDayName(u"EN", 8, out), 0);
    EXPECT_EQ(GetMonthName(u"EN", 0, out), 0);
    EXPECT_EQ(GetMonthName(u"EN", 13, out), 0);
    EXPECT_EQ(GetMonthName(u"E", 1, out), 0);
    EXPECT_EQ(GetMonthName(u"ENG", 1, out), 0);
    EXPECT_EQ(std::u16string(out), u"?");
}

// Gives 1 to 7 or 1 to 12 for a name, 0 for a word outside 2 to 14 characters, and -1 for a word
// of fitting length that is no name. When languages share a word, the search order decides.
TEST(DayAndMonthNames, IsDayOrMonthName)
{
    const struct {
        const char16_t* word;
        INT expected;
    } cases[] = {
        {u"MARS", 3},          // French March comes before Swedish and Icelandic
        {u"monday", 1},
        {u"MONDAY", 1},
        {u"May", 5},
        {u"mai", 5},           // French May
        {u"Montag", 1},
        {u"DIENSTAG", 2},
        {u"M", 0},             // one letter
        {u"", 0},
        {u"abcdefghijklmno", 0}, // 15 letters
        {u"Xyzzy", -1},
        {u"\u6708\u66dc\u65e5", 1}, // Japanese Monday
        {u"uJanuwari", 1},
        {u"UJANUWARI", 1},
        {u"Septembre", 9},
        {u"MARTS", 3},         // Danish
        {u"LUNEDI", -1},       // accented letters do not fold to plain ones
        {u"LUNED\u00cc", -1},  // only A to Z fold
        {u"LUNED\u00ec", 1},
        {u"Sabato", 6},        // Italian before Portuguese and Spanish s\u00e1bado
        {u"April", 4},
        {u"Juni", 6},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsDayOrMonthName(c.word), c.expected) << "case " << (&c - cases);
    }
}

TEST(RomanNumerals, Form0AgreesWithR)
{
    // R: cat(as.character(as.roman(1:3899)), sep = "\n")
    std::ifstream file(QV_TEST_DATA_DIR "/roman_r.txt");
    ASSERT_TRUE(file.good());
    std::string line;
    INT value = 0;
    while (std::getline(file, line)) {
        ++value;
        // Sixteen is just enough: the longest numeral in this range, MMMDCCCLXXXVIII for 3888, has
        // 15 letters and a terminating zero.
        WCHAR out[16];
        ASSERT_EQ(ArabicToRoman(value, 0, out), 1);
        const std::u16string expected(line.begin(), line.end());
        ASSERT_EQ(std::u16string(out), expected) << value;
        INT back = -1;
        ASSERT_EQ(RomanToArabic(expected.c_str(), &back), 1) << line;
        ASSERT_EQ(back, value);
    }
    // Catches a shortened data file, which would otherwise pass with fewer values compared.
    EXPECT_EQ(value, 3899);
}

// Higher forms allow bolder subtraction. For 499, form 0 writes 400 + 90 + 9, form 1 writes 450 +
// 45 + 4 as LD VL IV, and form 4 writes 500 - 1 as ID. Reading takes no form and must return 499
// for all five.
TEST(RomanNumerals, FormsAndLimits)
{
    // ROMAN(499; form) of a spreadsheet for forms 0 to 4.
    const char16_t* const k499[5] = {u"CDXCIX", u"LDVLIV", u"XDIX", u"VDIV", u"ID"};
    for (INT form = 0; form <= 4; ++form) {
        WCHAR out[16];
        EXPECT_EQ(ArabicToRoman(499, form, out), 1);
        EXPECT_EQ(std::u16string(out), k499[form]) << form;
        INT back = 0;
        EXPECT_EQ(RomanToArabic(out, &back), 1);
        EXPECT_EQ(back, 499);
    }
    WCHAR out[16] = {u'?', 0};
    EXPECT_EQ(ArabicToRoman(49, 0, out), 1);
    EXPECT_EQ(std::u16string(out), u"XLIX");
    EXPECT_EQ(ArabicToRoman(3999, 0, out), 1);
    EXPECT_EQ(std::u16string(out), u"MMMCMXCIX");
    // Zero succeeds and gives an empty string.
    EXPECT_EQ(ArabicToRoman(0, 0, out), 1);
    EXPECT_EQ(std::u16string(out), u"");
    for (auto [value, form] : {std::pair{4000, 0}, {-1, 0}, {10, 5}, {10, -1}}) {
        // The marker is set again in each pass, because a refused value or form must leave an
        // empty string, not old text.
        out[0] = u'?';
        EXPECT_EQ(ArabicToRoman(value, form, out), 0);
        EXPECT_EQ(out[0], 0);
    }
}

TEST(RomanNumerals, Reading)
{
    const struct {
        const char16_t* text;
        INT valid;
        INT value;
    } cases[] = {
        {u"XLII", 1, 42}, {u"xlii", 1, 42}, {u"VX", 0, 0},   {u"", 1, 0},      {u"MMMM", 0, 0},
        {u"IIII", 1, 4},  {u"IIIII", 0, 0}, {u"IIV", 0, 0},   {u"IXI", 0, 0},  {u"XIX", 1, 19},  {u"X1", 0, 0},
        {u"LC", 0, 0},    {u"DM", 0, 0},    {u"VV", 0, 0},   {u"MCMXCIX", 1, 1999}, {u"IM", 1, 999},
        {u"CMM", 0, 0},
    };
    for (const auto& c : cases) {
        INT value = -1;
        EXPECT_EQ(RomanToArabic(c.text, &value), c.valid) << "case " << (&c - cases);
        // The value is compared only for valid text, so nothing is required of it after a refusal.
        if (c.valid) {
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST(Dates, TodayReadsTheLocalDate)
{
    // 2024-02-29 12:00 UTC; the tests run in UTC.
    const ULONGLONG kSeconds = 1709208000ULL; // date -d '2024-02-29 12:00 UTC' +%s
    // File times count 100-nanosecond steps from 1601, which is 11644473600 seconds before 1970,
    // and there are 10,000,000 such steps in a second.
    const ULONGLONG ticks = (kSeconds + 11644473600ULL) * 10000000ULL;
    FILETIME wall{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    QvSetTestClock(0, &wall);
    // Python: date(2024, 2, 29).toordinal() + 1721425
    EXPECT_EQ(Today(), 2460370);
    // The packed form of the same day: 29 + 64 + 51584 = 51677.
    EXPECT_EQ(M2Today(), 29 + 32 * 2 + 416 * 124);
    // Without this, later tests in the same process would still see the fixed date.
    QvReleaseTestClock();
}

} // namespace
