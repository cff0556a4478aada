/*
 * Checks the bounded UTF-16 string helpers: copying, appending, joining, formatting, searching,
 * slicing and deleting. A case usually writes into a fixed WCHAR buffer, compares the return code,
 * then reads the buffer back up to its terminator, so a cut result has to be both reported and
 * terminated. Sizes count units including the terminator. Steps within a test share one buffer, so
 * the append cases build on the text the step before left there.
 */
#include <string>

#include <gtest/gtest.h>

#include "support/strings.h"

namespace {

std::u16string Text(const WCHAR* text)
{
    // Reads up to the first null unit, so the buffer must be terminated before it comes here;
    // whatever lies after that null is not compared.
    return std::u16string(text);
}

TEST(BoundedStrings, CopyAppendConcat)
{
    WCHAR out[8];
    // A size of 4 holds three units and the terminator, so the text is cut to "abc" and the call
    // still reports the loss.
    EXPECT_EQ(StrCopy(out, 4, u"abcdef"), QV_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(Text(out), u"abc");
    // An exact fit is a success: six units and the terminator fill all 7.
    EXPECT_EQ(StrCopy(out, 7, u"abcdef"), 0);
    EXPECT_EQ(Text(out), u"abcdef");
    EXPECT_EQ(StrCopy(out, 6, u"abcdef"), QV_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(Text(out), u"abcde");

    EXPECT_EQ(StrCopy(out, 8, u"ab"), 0);
    EXPECT_EQ(StrAppend(out, 8, u"cd"), 0);
    EXPECT_EQ(Text(out), u"abcd");
    // Four units are in place, so three of the six new ones fit before the terminator at index 7.
    EXPECT_EQ(StrAppend(out, 8, u"efghij"), QV_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(Text(out), u"abcdefg");
    // A full buffer keeps its text and reports the unit it could not take. The empty append two
    // steps on succeeds, because nothing is lost.
    EXPECT_EQ(StrAppend(out, 8, u"x"), QV_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(Text(out), u"abcdefg");
    EXPECT_EQ(StrAppend(out, 8, u""), 0);

    EXPECT_EQ(StrConcat(out, 8, u"abc", u"def"), 0);
    EXPECT_EQ(Text(out), u"abcdef");
    // Four units fit: all of "abc" and the first of "def".
    EXPECT_EQ(StrConcat(out, 5, u"abc", u"def"), QV_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(Text(out), u"abcd");
}

TEST(BoundedStrings, BadSizesWriteNothing)
{
    // Known contents, so that a refused call which still wrote a terminator at index 0 would show.
    WCHAR out[4] = {u'x', u'y', 0, 0};
    EXPECT_EQ(StrCopy(out, 0, u"a"), QV_E_INVALIDARG);
    EXPECT_EQ(StrAppend(out, 0, u"a"), QV_E_INVALIDARG);
    EXPECT_EQ(StrConcat(out, 0, u"a", u"b"), QV_E_INVALIDARG);
    EXPECT_EQ(my_wsprintf(out, 0, u"%i", 1), QV_E_INVALIDARG);
    // 2147483648 is one more than the largest signed 32-bit number. The size itself is refused,
    // although the source is short.
    EXPECT_EQ(StrCopy(out, SIZE_T{2147483648u}, u"a"), QV_E_INVALIDARG);
    EXPECT_EQ(Text(out), u"xy");
}

TEST(BoundedStrings, AppendToAnUnterminatedBufferStaysInside)
{
    // All five units are used and none is null. The append must put a terminator into the last
    // one, which costs the 'e'.
    WCHAR out[5] = {u'a', u'b', u'c', u'd', u'e'};
    EXPECT_EQ(StrAppend(out, 5, u"x"), QV_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(Text(out), u"abcd");
}

TEST(MyWsprintf, Conversions)
{
    WCHAR out[64];
    auto check = [&](HRESULT result, const std::u16string& expected) {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(Text(out), expected);
    };
    check(my_wsprintf(out, 64, u"%i|%d|%u", -12, 34, 4294967295u), u"-12|34|4294967295");
    check(my_wsprintf(out, 64, u"%x|%X|%o|%#x", 255, 255, 8, 255), u"ff|FF|10|0xff");
    check(my_wsprintf(out, 64, u"[%5i][%-5i][%05i][%+i][% i]", 42, 42, 42, 42, 42), u"[   42][42   ][00042][+42][ 42]");
    // A star takes its width or precision from the arguments, ahead of the value: 4 then 7, 3 then
    // 7, 2 then 3.14159.
    check(my_wsprintf(out, 64, u"[%*i][%-*i][%.*f]", 4, 7, 3, 7, 2, 3.14159), u"[   7][7  ][3.14]");
    // The h prefix keeps the low 16 bits: 70000 - 65536 = 4464.
    check(my_wsprintf(out, 64, u"%hi|%hu|%li|%lli", 70000, 70000, -5L, -5000000000LL), u"4464|4464|-5|-5000000000");
    check(my_wsprintf(out, 64, u"%f|%.2f|%e|%g|%G", 2.5, 2.345, 1234.5, 0.0001, 1e20), u"2.500000|2.35|1.234500e+03|0.0001|1E+20");
    check(my_wsprintf(out, 64, u"%s|%.2s|%6s|%-6s|", u"\u00e9t\u00e9", u"abc", u"ab", u"ab"), u"\u00e9t\u00e9|ab|    ab|ab    |");
    // A lone percent sign at the end of the format is written as it stands.
    check(my_wsprintf(out, 64, u"%c%c|%%|100%", u'\u6f22', u'x'), u"\u6f22x|%|100%");
    check(my_wsprintf(out, 64, u"%hs", "plain"), u"plain");
    // An unknown conversion stands as written and takes no argument.
    check(my_wsprintf(out, 64, u"%q %i %y", 5), u"%q 5 %y");
}

TEST(MyWsprintf, CutsToTheSize)
{
    WCHAR out[6];
    // The full result "abcd-12" has seven units and five fit.
    EXPECT_EQ(my_wsprintf(out, 6, u"%s-%i", u"abcd", 12), QV_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(Text(out), u"abcd-");
    EXPECT_EQ(my_wsprintf(out, 1, u"%s", u"abc"), QV_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(Text(out), u"");
}

TEST(StringQueries, LengthEqualityAndSearch)
{
    EXPECT_EQ(StrLength(u""), 0);
    EXPECT_EQ(StrLength(u"abc"), 3);
    EXPECT_EQ(StrEqual(u"abc", u"abc"), 1);
    EXPECT_EQ(StrEqual(u"abc", u"abC"), 0);
    EXPECT_EQ(StrEqual(u"abc", u"ab"), 0);
    EXPECT_EQ(StrEqualI(u"abc", u"ABC"), 1);
    // Only A to Z fold.
    EXPECT_EQ(StrEqualI(u"\u00e9", u"\u00c9"), 0);
    EXPECT_EQ(StrEqualI(u"ab", u"abc"), 0);
    // Positions count from 0 and the first match wins; the other 'l' is at 3.
    EXPECT_EQ(StrPos(u"hello", u'l'), 2);
    EXPECT_EQ(StrPos(u"hello", u'z'), -1);
    EXPECT_EQ(StrPosA("hello", 'o'), 4);
    EXPECT_EQ(StrPosA("hello", 'z'), -1);
    EXPECT_EQ(StrSearch(u"abcabc", u"ca"), 2);
    EXPECT_EQ(StrSearch(u"abcabc", u"x"), -1);
    EXPECT_EQ(StrSearch(u"abc", u""), 0);
}

TEST(StringEdits, SliceAndDelete)
{
    WCHAR out[16];
    StrSlice(out, u"abcdef", 2, 3);
    EXPECT_EQ(Text(out), u"cde");
    // The count runs past the end, so the slice stops after the two units that are left.
    StrSlice(out, u"abcdef", 4, 10);
    EXPECT_EQ(Text(out), u"ef");
    StrSlice(out, u"abc", 7, 2);
    EXPECT_EQ(Text(out), u"");
    StrSlice(out, u"abc", 1, 0);
    EXPECT_EQ(Text(out), u"");

    struct DeleteCase {
        const char16_t* text;
        INT position;
        INT count;
        const char16_t* expected;
    };
    // A count past the end deletes up to the end: 4 and 9 leave "abcd". A position at or beyond
    // the length, or a negative one, changes nothing.
    const DeleteCase cases[] = {
        {u"abcdef", 1, 2, u"adef"}, {u"abcdef", 4, 9, u"abcd"}, {u"abcdef", 6, 1, u"abcdef"},
        {u"abcdef", 9, 1, u"abcdef"}, {u"abcdef", 0, 6, u""},    {u"abcdef", -1, 2, u"abcdef"},
    };
    for (const DeleteCase& c : cases) {
        WCHAR text[16];
        StrCopy(text, 16, c.text);
        StrDelete(text, c.position, c.count);
        EXPECT_EQ(Text(text), c.expected) << c.position << " " << c.count;
        const std::u16string source(c.text);
        std::string narrow(source.begin(), source.end());
        StrDeleteA(narrow.data(), c.position, c.count);
        // StrDeleteA shortens the text in place while the std::string keeps its old size, so the
        // result is read up to the new terminator.
        const std::string kept(narrow.c_str());
        EXPECT_EQ(std::u16string(kept.begin(), kept.end()), c.expected);
    }
}

} // namespace
