/*
 * Checks conversion between UTF-8 and UTF-16 in both directions, the translation of Windows-style
 * paths into Linux ones, and case-blind comparison of names. The tests share no state; the first
 * two walk a table of inputs with expected results and then add single cases. Input that cannot be
 * decoded has to yield U+FFFD and must not stop the conversion.
 */
#include <string>

#include <gtest/gtest.h>

#include "platform/core/paths.h"
#include "platform/core/text.h"

namespace {

using qvplatform::FromUtf8;
using qvplatform::ToUtf8;

TEST(Utf, BrokenInputBecomesReplacementCharacters)
{
    // The literal "a\xFF" "b" is split because the hex escape would otherwise take the b as
    // another digit. A whole malformed sequence gives one U+FFFD: the four bytes F4 90 80 80
    // become a single unit.
    struct {
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"plain", u"plain"},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", u"\u00e9\u20ac\U0001F600"},
        {"a\xFF" "b", u"a\uFFFDb"},
        {"\xC3", u"\uFFFD"},                     // cut sequence at the end
        {"\xE2\x82" "x", u"\uFFFDx"},            // cut sequence before a plain byte
        {"\xC0\xAF", u"\uFFFD"},                 // overlong form of '/'
        {"\xED\xA0\x80", u"\uFFFD"},             // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD"},         // beyond U+10FFFF
    };
    for (const auto& c : cases) EXPECT_EQ(FromUtf8(c.utf8), c.utf16) << c.utf8;

    EXPECT_EQ(ToUtf8(u"\u00e9\U0001F600"), "\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(ToUtf8(std::u16string(1, u'\xD800') + u"x"), "\xEF\xBF\xBDx") << "unpaired high";
    EXPECT_EQ(ToUtf8(std::u16string(1, u'\xDC00')), "\xEF\xBF\xBD") << "unpaired low";
}

TEST(Paths, OneRuleTurnsProgramPathsIntoLinuxPaths)
{
    struct {
        std::u16string in;
        std::string out;
    } cases[] = {
        {u"C:\\Users\\ann\\data.qv1", "/Users/ann/data.qv1"},
        {u"c:/tmp/x", "/tmp/x"},
        {u"\\\\?\\D:\\long\\path", "/long/path"},
        {u"relative\\file.txt", "relative/file.txt"},
        {u"/already/linux", "/already/linux"},
        {u"lang\\quorvel_en64.dll", "lang/quorvel_en64.dll"},
        {u"\u00e4\\\u00f6", "\xC3\xA4/\xC3\xB6"},
    };
    for (const auto& c : cases) EXPECT_EQ(qvplatform::ToLinuxPath(c.in), c.out);
    EXPECT_TRUE(qvplatform::IsBareFileName(u"quorvel.ini"));
    EXPECT_FALSE(qvplatform::IsBareFileName(u"a\\quorvel.ini"));
    // There is no separator here; the drive prefix alone disqualifies the name.
    EXPECT_FALSE(qvplatform::IsBareFileName(u"C:quorvel.ini"));
}

TEST(Text, CaseBlindComparisonOfNames)
{
    EXPECT_TRUE(qvplatform::EqualsIgnoreCase(u"Quorvel", u"QUORVEL"));
    EXPECT_TRUE(qvplatform::EqualsIgnoreCase(u"\u00c4rger", u"\u00e4RGER"));
    // The two signs are 0x20 apart, as Latin-1 letter pairs are, so a comparison that merely
    // ignored that bit would match them.
    EXPECT_FALSE(qvplatform::EqualsIgnoreCase(u"\u00d7", u"\u00f7")) << "multiplication and division signs";
    EXPECT_FALSE(qvplatform::EqualsIgnoreCase(u"ab", u"abc"));
}

} // namespace
