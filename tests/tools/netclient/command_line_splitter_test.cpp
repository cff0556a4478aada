// The configurator's own command-line rules: blanks, the two quotes, empty
// and unclosed quotes, and the limits of 32 arguments and 1,023 units.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/netclient/command_line_splitter.h"

namespace {

using setup::GetCommandArgument;
using setup::SplitCommandLineText;

// Reads slots from 0 until the first empty one. The buffer exceeds 1,023 units and a terminator,
// so a cut in the results comes from the splitter and not from here.
std::vector<std::u16string> Arguments()
{
    std::vector<std::u16string> out;
    WCHAR buffer[1100];
    for (uint32_t i = 0; GetCommandArgument(WideSpan(buffer), i); ++i) out.emplace_back(buffer);
    return out;
}

struct SplitCase {
    const char* what;
    std::u16string line;
    std::vector<std::u16string> arguments;
    // What the split returns: true only when something follows the first argument.
    bool more;
};

TEST(CommandLineSplitter, SplitsAsItsRulesSay)
{
    const std::u16string longArgument(5000, u'x');
    std::u16string many = u"prog";
    std::vector<std::u16string> kept = {u"prog"};
    // "prog" and 32 more make 33 arguments; the last one, at i = 32, is left out of the expected
    // list.
    for (int i = 1; i <= 32; ++i) {
        many += u" a" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26));
        if (i < 32) kept.push_back(u"a" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)));
    }
    // A quote opens a quoted argument only at its start, so ab"c stays whole. The closing quote
    // ends the argument even without a blank: "a b"c gives two. A second quote right after the
    // opening one does not close it, so the text up to the next quote is taken. A tab is an
    // ordinary character.
    const std::vector<SplitCase> cases = {
        {"the program alone", u"qvnetclient", {u"qvnetclient"}, false},
        {"a quoted path with blanks", u"\"C:\\Program Files\\Quorvel\\qvnetclient.exe\" /QN",
         {u"C:\\Program Files\\Quorvel\\qvnetclient.exe", u"/QN"}, true},
        {"many blanks", u"   prog    /AUTO     /NOLNK   ", {u"prog", u"/AUTO", u"/NOLNK"}, true},
        {"single quotes", u"'a b'", {u"a b"}, false},
        {"the other quote inside", u"p \"it's here\" 'say \"hi\"'", {u"p", u"it's here", u"say \"hi\""}, true},
        {"an unclosed quote takes the rest", u"p \"a b  c", {u"p", u"a b  c"}, true},
        {"two quotes in a row keep the quote", u"p \"\" y z\" w", {u"p", u" y z", u"w"}, true},
        {"text after a closing quote", u"\"a b\"c d", {u"a b", u"c", u"d"}, true},
        {"a quote inside a plain argument", u"ab\"c d", {u"ab\"c", u"d"}, true},
        {"33 arguments keep 32", many, kept, true},
        {"an argument of 5,000 units keeps 1,023", u"p " + longArgument,
         {u"p", std::u16string(1023, u'x')}, true},
        {"nothing but blanks", u"    ", {}, false},
        {"an empty line", u"", {}, false},
        {"only blanks and a tab", u"p\tq", {u"p\tq"}, false},
    };
    for (const SplitCase& c : cases) {
        // The arguments are kept in shared storage, and each split replaces those of the one
        // before without a call to free them.
        EXPECT_EQ(SplitCommandLineText(WideView(std::u16string_view(c.line))), c.more) << c.what;
        EXPECT_EQ(Arguments(), c.arguments) << c.what;
    }
    setup::FreeCommandArguments();
}

TEST(CommandLineSplitter, AnArgumentIsAlwaysEndedInItsBuffer)
{
    const std::u16string line = u"p " + std::u16string(300, u'y');
    ASSERT_TRUE(SplitCommandLineText(WideView(std::u16string_view(line))));
    WCHAR small[16];
    for (WCHAR& c : small) c = u'#';
    ASSERT_TRUE(GetCommandArgument(WideSpan(small), 1));
    // 16 units hold 15 letters and the terminator; the rest of the 300 is dropped without an
    // error.
    EXPECT_EQ(std::u16string(small), std::u16string(15, u'y'));
    EXPECT_EQ(small[15], 0);

    WCHAR buffer[8];
    for (WCHAR& c : buffer) c = u'#';
    ASSERT_TRUE(GetCommandArgument(WideSpan(buffer), 0));
    EXPECT_EQ(std::u16string(buffer), u"p");
    for (int i = 1; i < 8; ++i) EXPECT_EQ(buffer[i], 0) << "the rest of the buffer is zeros";

    for (WCHAR& c : buffer) c = u'#';
    EXPECT_FALSE(GetCommandArgument(WideSpan(buffer), 2)) << "an empty slot";
    // Slots run from 0 to 31, so 32 is the first index outside them.
    EXPECT_FALSE(GetCommandArgument(WideSpan(buffer), 32)) << "outside the slots";
    // A failed call still empties the buffer, so the caller never sees the old content.
    EXPECT_EQ(buffer[0], 0);
    setup::FreeCommandArguments();
    // After freeing, even slot 0 counts as empty.
    EXPECT_FALSE(GetCommandArgument(WideSpan(buffer), 0)) << "given back";
}

} // namespace
