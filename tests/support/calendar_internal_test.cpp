/*
 * Checks the calendar's internal functions against independent sources: day numbers from Python
 * and std::chrono, and the table of day and month names from ICU. Two helpers turn ICU's names
 * into the form the table uses. A slow scan over table and search order then serves as the
 * reference for the name look-up, so the table must be right before that comparison means much.
 */
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "support/calendar.h"

namespace {

// The chosen dates sit around leap day rules: 1900-02-28 and 1900-03-01 are neighbours, 2415079
// and 2415080, while in 2000 the 29th of February comes directly before 2451605.
TEST(JulianDays, AgreeWithPython)
{
    // Python: d.toordinal() + 1721425, for every 9,973rd day from
    // 1582-10-15 and a few chosen dates.
    const struct {
        INT year, month, day;
        LONG julian;
    } cases[] = {
        {1582, 10, 15, 2299161}, {1600, 2, 29, 2305507}, {1610, 2, 3, 2309134},  {1637, 5, 25, 2319107},
        {1664, 9, 13, 2329080},  {1692, 1, 3, 2339053},  {1700, 3, 1, 2342032},  {1719, 4, 25, 2349026},
        {1746, 8, 14, 2358999},  {1773, 12, 3, 2368972}, {1801, 1, 1, 2378862},  {1801, 3, 25, 2378945},
        {1828, 7, 14, 2388918},  {1855, 11, 3, 2398891}, {1883, 2, 22, 2408864}, {1900, 2, 28, 2415079},
        {1900, 3, 1, 2415080},   {1910, 6, 14, 2418837}, {1937, 10, 3, 2428810}, {1965, 1, 22, 2438783},
        {1992, 5, 13, 2448756},  {2000, 2, 29, 2451604}, {2000, 3, 1, 2451605},  {2019, 9, 2, 2458729},
        {2024, 12, 31, 2460676}, {2046, 12, 22, 2468702}, {2074, 4, 12, 2478675}, {2101, 8, 2, 2488648},
        {2128, 11, 21, 2498621}, {2156, 3, 12, 2508594}, {2183, 7, 2, 2518567},  {2210, 10, 22, 2528540},
        {2238, 2, 10, 2538513},  {2265, 6, 1, 2548486},  {2292, 9, 20, 2558459}, {2320, 1, 11, 2568432},
        {2347, 5, 2, 2578405},   {2374, 8, 21, 2588378}, {2401, 12, 10, 2598351}, {2429, 3, 31, 2608324},
        {2456, 7, 20, 2618297},  {2483, 11, 9, 2628270}, {2511, 3, 1, 2638243},  {2538, 6, 20, 2648216},
        {2565, 10, 9, 2658189},  {2593, 1, 28, 2668162}, {2620, 5, 20, 2678135}, {2647, 9, 9, 2688108},
        {2674, 12, 29, 2698081}, {2702, 4, 20, 2708054}, {2729, 8, 9, 2718027},  {2756, 11, 28, 2728000},
        {2784, 3, 19, 2737973},  {2811, 7, 9, 2747946},  {2838, 10, 28, 2757919}, {2866, 2, 16, 2767892},
        {2893, 6, 7, 2777865},   {2920, 9, 27, 2787838}, {2948, 1, 17, 2797811}, {2975, 5, 8, 2807784},
        {3000, 12, 31, 2817152},
    };
    for (const auto& c : cases) {
        // JulianDay takes month, day, year, whereas the table is written year, month, day.
        EXPECT_EQ(qvsupport::JulianDay(c.month, c.day, c.year), c.julian) << c.year << "-" << c.month << "-" << c.day;
    }
    // The last day of the Julian calendar.
    EXPECT_EQ(qvsupport::JulianDay(10, 4, 1582), 2299160);
}

// Walks all 517,992 days from 2299161 to 2817152, which covers the month and century ends that the
// samples above step over.
TEST(JulianDays, EveryDayAgreesWithTheCivilCalendar)
{
    // 1970-01-01 is Julian day 2440588; std::chrono counts civil days.
    using namespace std::chrono;
    const sys_days first = year{1582} / October / 15;
    const sys_days last = year{3000} / December / 31;
    for (sys_days d = first; d <= last; d += days{1}) {
        const year_month_day ymd{d};
        // The count is negative before 1970; the first day is -141427, and adding 2440588 gives
        // 2299161.
        const LONG expected = static_cast<LONG>(d.time_since_epoch().count() + 2440588);
        const LONG got = qvsupport::JulianDay(static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                                              static_cast<int>(ymd.year()));
        if (got != expected) {
            ADD_FAILURE() << static_cast<int>(ymd.year()) << "-" << static_cast<unsigned>(ymd.month()) << "-"
                          << static_cast<unsigned>(ymd.day()) << ": " << got << " != " << expected;
            // Stops at the first difference, since one wrong rule could otherwise report hundreds
            // of thousands of days.
            break;
        }
    }
}

// The packed value is day + 32 * month + 416 * (year - 1900), where 416 = 13 * 32 leaves room for
// months up to 12. So 2024-02-29 is 29 + 64 + 51584 = 51677. Years of one or two digits are placed
// in a century first: 5 counts as 105, but 85 as 85.
TEST(JulianDays, PackedDates)
{
    EXPECT_EQ(qvsupport::PackedDate(2, 29, 2024), 29 + 64 + 416 * 124);
    EXPECT_EQ(qvsupport::PackedDate(12, 31, 1999), 31 + 384 + 416 * 99);
    EXPECT_EQ(qvsupport::PackedDate(1, 1, 5), 1 + 32 + 416 * 105);
    EXPECT_EQ(qvsupport::PackedDate(1, 1, 85), 1 + 32 + 416 * 85);
}

std::u16string FromIcu(const icu::UnicodeString& text)
{
    // The length is passed because ICU's buffer need not end in a zero.
    return std::u16string(reinterpret_cast<const char16_t*>(text.getBuffer()), static_cast<size_t>(text.length()));
}

// ICU's wide names standing alone; where they differ from the names in
// running text only by case, the case of running text (Latvian weekdays).
std::u16string IcuName(const icu::DateFormatSymbols& symbols, bool month, int index)
{
    int32_t count = 0;
    const icu::UnicodeString* alone =
        month ? symbols.getMonths(count, icu::DateFormatSymbols::STANDALONE, icu::DateFormatSymbols::WIDE)
              : symbols.getWeekdays(count, icu::DateFormatSymbols::STANDALONE, icu::DateFormatSymbols::WIDE);
    const icu::UnicodeString* running =
        month ? symbols.getMonths(count, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::WIDE)
              : symbols.getWeekdays(count, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::WIDE);
    // The comparison ignores case. The same word takes the spelling of running text; a different
    // word, such as an inflected month name, keeps the standalone form.
    return alone[index].caseCompare(running[index], 0) == 0 ? FromIcu(running[index]) : FromIcu(alone[index]);
}

// Compares all names of the 39 languages with ICU, after adjusting ICU's answer where the table
// follows another convention.
TEST(NameTable, AgreesWithIcu)
{
    int count = 0;
    const qvsupport::DayMonthNames* table = qvsupport::NameTable(&count);
    ASSERT_EQ(count, 39);
    for (int i = 0; i < count; ++i) {
        const std::u16string code(table[i].code);
        std::string locale;
        // Codes are stored as capital letters and ICU expects small ones: EN becomes en.
        for (char16_t c : code) locale += static_cast<char>(c - u'A' + 'a');
        if (locale == "no") locale = "nb"; // Norwegian Bokmål
        UErrorCode status = U_ZERO_ERROR;
        const icu::DateFormatSymbols symbols(icu::Locale(locale.c_str()), status);
        ASSERT_TRUE(U_SUCCESS(status)) << locale;
        // Monday, d = 0, is ICU's 2; Saturday, d = 5, is 7; Sunday, d = 6, wraps to 1.
        for (int d = 0; d < 7; ++d) {
            // ICU counts Sunday as 1; the table starts with Monday.
            std::u16string expected = IcuName(symbols, false, d == 6 ? 1 : d + 2);
            // Zulu weekdays keep their noun prefix in lower case.
            if (locale == "zu") expected[0] = static_cast<char16_t>(expected[0] - u'A' + u'a');
            EXPECT_EQ(std::u16string(table[i].days[d]), expected) << locale << " day " << d + 1;
        }
        for (int m = 0; m < 12; ++m) {
            std::u16string expected = IcuName(symbols, true, m);
            // Zulu months take the prefix u, with a hyphen before a vowel.
            if (locale == "zu") expected = (std::u16string_view(u"AEIOU").find(expected[0]) != std::u16string_view::npos ? u"u-" : u"u") + expected;
            EXPECT_EQ(std::u16string(table[i].months[m]), expected) << locale << " month " << m + 1;
        }
    }
}

// The order lists 41 codes against 39 rows of names, so a code may be searched without having
// names.
TEST(NameTable, SearchOrderCoversTheTable)
{
    int count = 0;
    const LPCWSTR* order = qvsupport::NameSearchOrder(&count);
    EXPECT_EQ(count, 41);
    EXPECT_EQ(std::u16string(order[0]), u"EN");
    EXPECT_EQ(std::u16string(order[1]), u"FR");
}

} // namespace

namespace {

// The answer of a plain scan: languages in search order, weekdays before
// months, the first name equal but for the case of A to Z.
INT ScanFor(const std::u16string& word)
{
    int languages = 0, orders = 0;
    const qvsupport::DayMonthNames* table = qvsupport::NameTable(&languages);
    const LPCWSTR* order = qvsupport::NameSearchOrder(&orders);
    // Folds a to z and nothing else, so accented letters still have to match exactly.
    auto fold = [](std::u16string text) {
        for (char16_t& c : text) {
            if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
        }
        return text;
    };
    const std::u16string wanted = fold(word);
    for (int o = 0; o < orders; ++o) {
        for (int i = 0; i < languages; ++i) {
            // A code without a row in the table matches nothing here and the scan moves on to the
            // next code.
            if (std::u16string(table[i].code) != order[o]) continue;
            for (int d = 0; d < 7; ++d) {
                // Days count from 1 for Monday and months from 1 for January; the number alone
                // does not tell which of the two was found.
                if (fold(table[i].days[d]) == wanted) return d + 1;
            }
            for (int m = 0; m < 12; ++m) {
                if (fold(table[i].months[m]) == wanted) return m + 1;
            }
        }
    }
    return -1;
}

// Looks up all names of the table as written and again in capitals. A name shared by several
// languages must give the answer of the language searched first, which need not be the one it was
// taken from.
TEST(NameTable, LookUpAgreesWithAPlainScan)
{
    int languages = 0;
    const qvsupport::DayMonthNames* table = qvsupport::NameTable(&languages);
    int checked = 0;
    for (int i = 0; i < languages; ++i) {
        std::vector<std::u16string> words;
        for (LPCWSTR name : table[i].days) words.push_back(name);
        for (LPCWSTR name : table[i].months) words.push_back(name);
        for (std::u16string word : words) {
            // Words shorter than 2 or longer than 14 characters answer 0, which differs from the
            // -1 of a word that was searched for and not found.
            if (word.size() < 2 || word.size() > 14) {
                EXPECT_EQ(IsDayOrMonthName(word.c_str()), 0);
                continue;
            }
            EXPECT_EQ(IsDayOrMonthName(word.c_str()), ScanFor(word)) << "language " << i;
            for (char16_t& c : word) {
                if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
            }
            EXPECT_EQ(IsDayOrMonthName(word.c_str()), ScanFor(word)) << "language " << i;
            ++checked;
        }
    }
    // The table holds 39 * 19 = 741 names, so this fails if the length rule skips more than a few.
    EXPECT_GT(checked, 700);
}

} // namespace
