// Every routine that writes into a fixed array, on arrays of 0, 1 and 2
// units that are full (unterminated): nothing may be touched behind them.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/ansi_strings.h"
#include "app/base/bounded_strings.h"
#include "app/base/code_page.h"
#include "app/base/number_format.h"
#include "app/base/string_compare.h"
#include "app/base/text_fields.h"

namespace {

// Both tables hold lambdas that call one routine on the span they are handed, so the loops below
// can run each routine at each capacity. Only the units from the capacity on are checked. What a
// routine leaves within its capacity is not looked at here.
TEST(Capacities, NoRoutineWritesBehindASmallFullArray)
{
    // A failure names its routine by position in this table, counted from 0: routine 3 is
    // ConcatStrings, which here also gets its target as its first source. Inserting an entry
    // shifts the numbers after it.
    const std::vector<std::function<void(WideSpan)>> wide = {
        [](WideSpan s) { CopyString(s, u"abc"); },
        [](WideSpan s) { CopyStringTerminated(s, u"abc"); },
        [](WideSpan s) { AppendString(s, u"abc"); },
        [](WideSpan s) { ConcatStrings(s, s, u"abc"); },
        [](WideSpan s) { InsertString(s, u"abc", 0); },
        [](WideSpan s) { DeleteChars(s, 0, 1); },
        [](WideSpan s) { ExtractSubstring(s, u"abc", 1, 2); },
        [](WideSpan s) { AppendUiString(s, 1); },
        [](WideSpan s) { ReplacePlaceholder(s, u" ", u"abc"); },
        [](WideSpan s) { FormatWithTwoTexts(s, u"%s%s", u"a", u"b"); },
        [](WideSpan s) { ReplaceAllNoCase(s, u" ", u"xyz"); },
        [](WideSpan s) { UpperString(s); },
        [](WideSpan s) { CapitaliseWords(s); },
        [](WideSpan s) { ReverseString(s, u"abc"); },
        [](WideSpan s) { CollapseSpaces(s); },
        [](WideSpan s) { TrimSpaces(s); },
        [](WideSpan s) { RemoveSpaces(s); },
        [](WideSpan s) { QuoteText(s); },
        [](WideSpan s) { StripQuotes(s); },
        [](WideSpan s) { ExtractField(s, u"a b", SeparatorSet{u' '}, 1); },
        [](WideSpan s) { ExtractKeywordValue(u"a\rb", 1, s); },
        [](WideSpan s) { TrimTrailingZeros(s); },
        [](WideSpan s) { FormatRealGrouped(-1234.5, 2, true, true, s); },
        [](WideSpan s) { FormatRealPadZero(0.5, s); },
        [](WideSpan s) { AnsiToWide("abc", s); },
        [](WideSpan s) { Utf8ToWide("\xC3\xA9", s); },
    };
    for (uint32_t capacity = 0; capacity <= 2; ++capacity) {
        for (size_t r = 0; r < wide.size(); ++r) {
            WCHAR units[6];
            std::fill(units, units + 6, u' '); // full: no terminator within the capacity
            // This second fill replaces the spaces from the capacity on: capacity 1 gives one
            // space and five '#'. None of the six units is zero, so a search for a terminator
            // finds none in the array.
            std::fill(units + capacity, units + 6, u'#');
            wide[r](WideSpan(units, capacity));
            // At capacity 0 all six units must still be '#', so not even a terminator may be
            // written.
            EXPECT_TRUE(std::all_of(units + capacity, units + 6, [](WCHAR c) { return c == u'#'; }))
                << "routine " << r << ", capacity " << capacity;
        }
    }

    // Routine numbers start again at 0 here, so a failure message has to be read together with the
    // expectation it came from. The e acute given to WideToUtf8 takes two bytes, which at capacity
    // 2 fills the array and leaves no room for a terminator.
    const std::vector<std::function<void(AnsiSpan)>> ansi = {
        [](AnsiSpan s) { CopyAnsiString(s, "abc"); },
        [](AnsiSpan s) { AppendAnsiString(s, "abc"); },
        [](AnsiSpan s) { ConcatAnsiStrings(s, "ab", "cd"); },
        [](AnsiSpan s) { InsertAnsiString(s, "abc", 0); },
        [](AnsiSpan s) { DeleteAnsiChars(s, 0, 1); },
        [](AnsiSpan s) { ExtractAnsiSubstring(s, "abc", 0, 3); },
        [](AnsiSpan s) { ReplaceAllAnsiNoCase(s, " ", "xyz"); },
        [](AnsiSpan s) { TrimAnsiSpaces(s); },
        [](AnsiSpan s) { IntegerToAnsi(-123, s); },
        [](AnsiSpan s) { RealToAnsi(2, 1.5e-9, -1, s); },
        [](AnsiSpan s) { FormatAnsiWithInt(s, "%i", 42); },
        [](AnsiSpan s) { WideToAnsi(u"abc", s, '?'); },
        [](AnsiSpan s) { WideToUtf8(u"\u00e9", s); },
        [](AnsiSpan s) { FormatWithTextUtf8(s, u"%s", u"abc"); },
    };
    for (uint32_t capacity = 0; capacity <= 2; ++capacity) {
        for (size_t r = 0; r < ansi.size(); ++r) {
            char bytes[6];
            std::fill(bytes, bytes + 6, ' ');
            std::fill(bytes + capacity, bytes + 6, '#');
            ansi[r](AnsiSpan(bytes, capacity));
            // A routine that wrote '#' itself would go unnoticed, so keep that character out of
            // the arguments in both tables.
            EXPECT_TRUE(std::all_of(bytes + capacity, bytes + 6, [](char c) { return c == '#'; }))
                << "routine " << r << ", capacity " << capacity;
        }
    }
}

} // namespace
