// Interface strings by id: cutting, clearing, UTF-8, and the English texts
// of every id the messages use.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/ui_strings.h"
#include "doubles/seam_doubles.h"
#include "english_strings.h"

namespace {

TEST(UiStrings, AMissingIdClearsTheWholeBuffer)
{
    WCHAR text[8];
    // The filler shows that every unit is set to zero, not just the first one.
    for (WCHAR& c : text) c = u'#';
    LoadUiString(999999, WideSpan(text));
    for (WCHAR c : text) EXPECT_EQ(c, 0);
}

TEST(UiStrings, ALongTextIsCutToCapacityLessOne)
{
    WCHAR text[10];
    LoadUiString(kUiStringLong, WideSpan(text));
    // Nine units of text and the terminator fill the ten. The larger buffer below shows that the
    // whole string has 300.
    EXPECT_EQ(std::u16string(text), std::u16string(9, u'x'));
    WCHAR whole[400] = {};
    LoadUiString(kUiStringLong, WideSpan(whole));
    EXPECT_EQ(std::u16string(whole).size(), 300u);
}

TEST(UiStrings, NoLibraryReadsEveryIdAsMissing)
{
    SetUiStringLibrarySource(nullptr);
    WCHAR text[8] = {u'a', u'b'};
    LoadUiString(kUiStringProgram, WideSpan(text));
    // The library source is shared by all tests here, so it is put back before the checks.
    UseTestStrings();
    EXPECT_EQ(text[0], 0);
    EXPECT_EQ(text[1], 0);
}

TEST(UiStrings, Utf8CutsAtAWholeCharacter)
{
    // Seven letters and the terminator fill these 8 bytes exactly. With 4 bytes, three letters
    // remain, since the terminator keeps its place.
    char text[8];
    std::memset(text, '#', sizeof text);
    LoadUiStringUtf8(kUiStringProgram, AnsiSpan(text));
    EXPECT_STREQ(text, "Quorvel");
    char small[4];
    LoadUiStringUtf8(kUiStringProgram, AnsiSpan(small));
    EXPECT_STREQ(small, "Quo");
    char none[4] = {'a', 'b', 'c', 0};
    LoadUiStringUtf8(999999, AnsiSpan(none));
    EXPECT_STREQ(none, "");
}

TEST(UiStrings, FromAGivenLibrary)
{
    HMODULE english = qvtest::LoadEnglishBundle();
    ASSERT_NE(english, nullptr);
    WCHAR text[64] = {};
    // The text arrives with its %s unfilled; loading does no formatting.
    LoadStringFromLibrary(english, 800, WideSpan(text));
    EXPECT_EQ(std::u16string(text), u"The file %s could not be opened.");
    char text8[64] = {};
    LoadStringFromLibraryUtf8(english, 800, AnsiSpan(text8));
    EXPECT_STREQ(text8, "The file %s could not be opened.");
    // The buffer still holds the message from before, so the zero shows that a null library clears
    // it.
    LoadStringFromLibrary(nullptr, 800, WideSpan(text));
    EXPECT_EQ(text[0], 0);
    // The handle was loaded by this test, so it is released here, after the last read from it.
    FreeLibrary(english);
}

using EnglishTexts = qvtest::EnglishStrings;

// Collects the ids whose texts must exist. An id that code starts to use has to be added here, or
// the test below will not notice that its text is missing.
std::vector<uint32_t> ListedIds()
{
    std::vector<uint32_t> ids = {
        // The error table's strings.
        815, 870, 871, 874, 875, 876, 817, 802, 888, 890, 940, 803, 806, 807, 808, 820, 889, 805,
        804, 816, 814, 809, 823, 872, 873, 919, 810, 811, 812, 821, 822, 886, 887, 907, 941, 933,
        891, 877, 878, 879, 880, 881, 882, 883, 884, 885, 892, 893, 897, 898, 899, 902, 903, 904,
        906, 908, 909, 912, 934, 935, 936, 913, 914, 915, 916, 917, 918, 921, 932, 937, 938, 2667,
        9019, 9020, 9021, 9022, 2978,
        // Codes raised as their own ids.
        939, 2893, 2915, 2916, 2921, 2955, 2958, 2962, 2976, 9001, 9009, 9024, 20230, 20231, 20232,
        20234, 20425, 21318, 21319, 21386, 21387, 25201, 25202, 25203, 25204,
        // File messages, questions and the program title.
        800, 920, 943, 2848, 27006, 1};
    // Runs of consecutive ids are added by loops that include both ends.
    for (uint32_t id = 827; id <= 869; ++id) ids.push_back(id); // codes 201-218, 220-236, 238-248
    for (uint32_t id = 25101; id <= 25109; ++id) ids.push_back(id);
    for (uint32_t id = 25151; id <= 25172; ++id) ids.push_back(id);
    return ids;
}

TEST_F(EnglishTexts, EveryListedIdHasAText)
{
    // A missing id reads as an empty text, so emptiness is the sign that the string is not there.
    for (uint32_t id : ListedIds()) EXPECT_FALSE(Text(id).empty()) << "string " << id;
    EXPECT_LE(Text(1).size(), 29u) << "the program title";
}

// Formatting takes its arguments by position. A translation or edit that drops, adds or swaps a
// placeholder would make it read the wrong argument.
TEST_F(EnglishTexts, PlaceholdersStandWhereTheyAreFilled)
{
    struct Case {
        uint32_t id;
        std::u16string placeholders; // in order
    };
    const Case cases[] = {
        {809, u"%i%i"}, {919, u"%i%i"}, {937, u"%i"},  {938, u"%i"},   {9019, u"%i"},
        {9020, u"%i"},  {9021, u"%i"},  {9022, u"%i"}, {943, u"%i"},   {800, u"%s"},
        {920, u"%s"},   {2848, u"%s"},  {27006, u"%s"}, {25153, u"%s"}, {25171, u"%s"},
        {815, u""},     {25158, u""},
    };
    for (const Case& c : cases) {
        const std::u16string text = Text(c.id);
        std::u16string found;
        // The bound i + 1 keeps the second unit inside the text and also works for an empty one,
        // where size() - 1 would wrap around.
        for (size_t i = 0; i + 1 < text.size(); ++i) {
            // Takes the percent sign with the unit after it, then skips that unit. In "%i of %i"
            // this collects "%i%i".
            if (text[i] == u'%') found += text.substr(i, 2), ++i;
        }
        EXPECT_EQ(found, c.placeholders) << "string " << c.id;
    }
}

} // namespace
