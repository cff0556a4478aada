/*
 * Checks by table how a running version is compared with a required one, and how the nth token is
 * cut out of a command line into a bounded buffer.
 */
#include <string>

#include <gtest/gtest.h>

#include "support/shell_utils.h"
#include "support/system_utils.h"

namespace {

TEST(SystemVersion, AtLeast)
{
    // The minor number decides only when the major numbers are equal: 5.1 is below 6.0 although
    // its minor is the greater.
    const struct {
        DWORD runningMajor, runningMinor, major, minor;
        bool expected;
    } cases[] = {
        {10, 0, 6, 0, true},  {5, 1, 6, 0, false}, {6, 0, 6, 0, true},  {6, 1, 6, 2, false},
        {6, 2, 6, 1, true},   {10, 0, 10, 0, true}, {10, 0, 10, 1, false}, {10, 0, 11, 0, false},
        {5, 1, 5, 1, true},   {5, 0, 5, 1, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qvsupport::VersionAtLeast(c.runningMajor, c.runningMinor, c.major, c.minor), c.expected)
            << c.runningMajor << "." << c.runningMinor << " >= " << c.major << "." << c.minor;
    }
}

TEST(CommandLine, Tokens)
{
    // A quotation mark opens a quoted token only at its start, so x"y"z keeps its marks, and a
    // mark followed by more text, as in "a"b", does not close it.
    const char16_t* const line = u"  \"C:\\Program Files\\Quorvel\\quorvel.exe\" /RESTART \"my file.qv1\"\tx\"y\"z \"\"  \"a\"b\" c";
    const struct {
        INT n;
        INT found;
        const char16_t* token;
    } cases[] = {
        {1, 1, u"C:\\Program Files\\Quorvel\\quorvel.exe"},
        {2, 1, u"/RESTART"},
        {3, 1, u"my file.qv1"},
        {4, 1, u"x\"y\"z"},
        {5, 1, u""},            // an empty quoted token
        {6, 1, u"a\"b"},        // a quotation mark inside ends nothing
        {7, 1, u"c"},
        {8, 0, u""},
        {0, 0, u""},
    };
    for (const auto& c : cases) {
        // The buffer starts with a '?', so a token that is not found passes only if the call wrote
        // the empty string.
        WCHAR token[64] = {u'?', 0};
        EXPECT_EQ(qvsupport::CommandLineToken(line, c.n, token, 64), c.found) << c.n;
        EXPECT_EQ(std::u16string(token), c.token) << c.n;
    }
    WCHAR token[4];
    // A token whose quotation mark is never closed runs to the end of the line, and counts as
    // found even when cut.
    EXPECT_EQ(qvsupport::CommandLineToken(u"prog \"unterminated arg", 2, token, 4), 1);
    EXPECT_EQ(std::u16string(token), u"unt"); // cut to the buffer
    EXPECT_EQ(qvsupport::CommandLineToken(u"   ", 1, token, 4), 0);
}

} // namespace
