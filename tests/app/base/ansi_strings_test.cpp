/*
 * Checks the 8-bit string routines that work in a caller's buffer of fixed capacity, from copying
 * and joining to searching and number conversion. The buffers sit in a Guarded, whose trailing
 * bytes reveal a write past the capacity, and text() reads the content up to the terminator or the
 * capacity. The cases also pin down which routines keep room for a terminator, since they differ
 * in this.
 */
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "app/base/ansi_strings.h"
#include "app/base/number_format.h"
#include "platform/testing.h"

namespace {

template <uint32_t N>
struct Guarded {
    char bytes[N + 4];
    Guarded(std::string_view text = "")
    {
        std::fill(bytes, bytes + N + 4, '#');
        std::fill(bytes, bytes + N, 0);
        // A starting text of N bytes or more fills the array and leaves no terminator.
        std::copy_n(text.data(), std::min<size_t>(text.size(), N), bytes);
    }
    AnsiSpan span() { return AnsiSpan(bytes, N); }
    std::string text() const { return std::string(AnsiView(bytes, N).view()); }
    bool intact() const
    {
        return std::all_of(bytes + N, bytes + N + 4, [](char c) { return c == '#'; });
    }
};

TEST(AnsiStrings, CopyAppendConcat)
{
    Guarded<4> a;
    CopyAnsiString(a.span(), "abcdef");
    EXPECT_EQ(a.text(), "abc");
    EXPECT_EQ(a.bytes[3], 0) << "always terminated";
    Guarded<5> b("abc");
    // Unlike the copy above, appending may use the last byte: "abc" and two bytes of "def" fill
    // all five.
    AppendAnsiString(b.span(), "def");
    EXPECT_EQ(b.text(), "abcde") << "no terminator";
    Guarded<6> c;
    ConcatAnsiStrings(c.span(), "abc", "def");
    EXPECT_EQ(c.text(), "abcde");
    EXPECT_EQ(AnsiStringLength(c.span()), 5u);
    EXPECT_TRUE(a.intact() && b.intact() && c.intact());
}

TEST(AnsiStrings, InsertInPlaceDeleteExtract)
{
    Guarded<16> a("abc");
    InsertAnsiString(a.span(), "12", 1);
    EXPECT_EQ(a.text(), "a12bc");
    // A position past the end counts as the end.
    InsertAnsiString(a.span(), "Z", 99);
    EXPECT_EQ(a.text(), "a12bcZ");
    Guarded<6> b("abcd");
    // "abXYZcd" needs seven bytes; one of the six is kept for the terminator, so "cd" is lost.
    InsertAnsiString(b.span(), "XYZ", 2);
    EXPECT_EQ(b.text(), "abXYZ") << "always terminated within the capacity";
    EXPECT_EQ(b.bytes[5], 0);
    Guarded<16> c("hello");
    InsertAnsiString(c.span(), AnsiView(c.bytes, 16), 5);
    EXPECT_EQ(c.text(), "hellohello") << "the source may be the destination";
    EXPECT_TRUE(a.intact() && b.intact() && c.intact());

    DeleteAnsiChars(c.span(), 2, 100);
    EXPECT_EQ(c.text(), "he");
    Guarded<3> d;
    ExtractAnsiSubstring(d.span(), "abcdef", 1, 10);
    EXPECT_EQ(d.text(), "bcd");
    ExtractAnsiSubstring(d.span(), "abcdef", 1, 0);
    EXPECT_EQ(d.text(), "");
    EXPECT_TRUE(d.intact());
}

TEST(AnsiStrings, JoinedAndAliasedSourcesPassAKilobyteWorkBuffer)
{
    // The 8-bit routines join through 1,024 bytes, whatever room the
    // destination has; the UTF-16 ones have no such limit.
    const std::string first(1000, 'a');
    const std::string second(100, 'b');
    // The destination could hold all 1,100 joined bytes, so the cut after 1,000 + 24 comes from
    // the work buffer alone.
    Guarded<2000> joined;
    ConcatAnsiStrings(joined.span(), std::string_view(first), std::string_view(second));
    EXPECT_EQ(joined.text(), first + std::string(24, 'b'));
    Guarded<3000> self(std::string(1500, 'x'));
    InsertAnsiString(self.span(), AnsiView(self.bytes, 3000), 0);
    EXPECT_EQ(self.text(), std::string(2524, 'x')) << "1,024 bytes of the aliased source go in";
    EXPECT_TRUE(joined.intact() && self.intact());
}

TEST(AnsiStrings, SearchAndReplaceIgnoreCase)
{
    EXPECT_EQ(FindAnsiString("Hello", "LL"), 2);
    EXPECT_EQ(FindAnsiString("Hello", "x"), -1);
    EXPECT_EQ(FindAnsiString("caf\xC9", "\xE9"), 3) << "code-page letters too";
    Guarded<16> a("a.b.c");
    // The replacement contains the text searched for, so the scan has to go on behind it or it
    // would never end.
    ReplaceAllAnsiNoCase(a.span(), ".", "..");
    EXPECT_EQ(a.text(), "a..b..c");
    EXPECT_TRUE(AnsiStringsEqualNoCase("\xE9T\xC9", "\xC9t\xE9"));
    EXPECT_FALSE(AnsiStringsEqualNoCase("abc", "abd"));
    Guarded<16> b("  x  ");
    TrimAnsiSpaces(b.span());
    EXPECT_EQ(b.text(), "x");
}

TEST(AnsiStrings, NumbersGoThroughUtf16)
{
    NumberFormat = {u'.', 0, u','};
    bool ok = false;
    EXPECT_EQ(AnsiToInteger("-42", ok), -42);
    EXPECT_TRUE(ok);
    // ok is still true from the call before, so this also shows that a failure clears it. The
    // trailing space is refused here, while AnsiToReal below accepts spaces on both sides.
    AnsiToInteger("1 ", ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(AnsiToReal(1, " 1.5e2 ", ok), 150);
    EXPECT_TRUE(ok);
    Guarded<16> out;
    IntegerToAnsi(-7, out.span());
    EXPECT_EQ(out.text(), "-7");
    RealToAnsi(0, 2.5, 2, out.span());
    EXPECT_EQ(out.text(), "2.50");
    FormatAnsiWithInt(out.span(), "%i \xE9l\xE9ments", 3);
    EXPECT_EQ(out.text(), "3 \xE9l\xE9ments");
    EXPECT_TRUE(out.intact());
}

} // namespace
