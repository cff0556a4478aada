// The lists of entered texts: a text equal ignoring case is not stored
// twice but moves to the front (in append mode too) with its first
// spelling, empty texts are never stored, a list that was never made stays
// silent, and the options file's walk over the first 50 entries with the
// loader's appends gives the list back in its order.
#include "app/base/bounded_strings.h"
#include "app/shell/history_lists.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

using Entries = std::vector<std::pair<std::u16string, int32_t>>;

// The arguments of one AddHistoryEntry call: without append a new text goes to the front, with it
// to the end.
struct Addition
{
    std::u16string text;
    int32_t value;
    bool append;
};

// One run of additions and the list it must leave, front entry first. When created is false the
// additions go to a list that does not exist.
struct HistoryCase
{
    const char* what;
    bool created;
    bool allowDuplicates;
    std::vector<Addition> additions;
    // Saved and loaded again as the options file does between runs.
    bool restarted;
    Entries expected;
};

// Reads a list front to back through the callback walk. The lambda captures nothing, so the vector
// travels in the context pointer, and each text is copied into a string of its own.
Entries Collect(int32_t id)
{
    Entries entries;
    ForEachHistoryEntry(
        id,
        [](WideView text, int32_t value, void* context) {
            static_cast<Entries*>(context)->emplace_back(std::u16string(text.view()), value);
        },
        &entries);
    return entries;
}

// The options file's round: the first 50 entries through the module's one
// cursor, then a new start that makes the list without duplicates and
// appends them in file order.
void Restart(int32_t id)
{
    // The entries are copied out here because the module is initialised again before they are put
    // back.
    Entries saved;
    WCHAR text[kNameCapacity] = {};
    int32_t value = 0;
    // A true first sets the cursor to the start, later calls move it on. The loop ends when the
    // list does or at the saved limit, whichever comes first.
    for (bool first = true; saved.size() < kSavedHistoryEntries; first = false) {
        if (!NextHistoryEntry(id, first, WideSpan(text), value)) break;
        saved.emplace_back(text, value);
    }
    InitHistoryListModule();
    // A failed ASSERT leaves only this function; the calling test goes on to its comparisons.
    ASSERT_TRUE(CreateHistoryList(id, false));
    // Appending keeps the file order; adding at the front would turn the list round.
    for (const auto& [entry, kept] : saved)
        AddHistoryEntry(id, WideView(entry), kept, true);
}

// For example, 7 gives f7(x). The text is ASCII, so widening it char by char is enough.
std::u16string Numbered(int n)
{
    const std::string text = "f" + std::to_string(n) + "(x)";
    return std::u16string(text.begin(), text.end());
}

// Each entry goes to the front, so number 60 ends up first and number 1 last.
std::vector<Addition> Sixty()
{
    std::vector<Addition> additions;
    for (int n = 1; n <= 60; ++n)
        additions.push_back({Numbered(n), n, false});
    return additions;
}

Entries NewestFifty()
{
    Entries entries;
    // Runs from 60 down to 11, which makes 50 entries; numbers 10 to 1 are the oldest and are lost
    // in the restart.
    for (int n = 60; n > 10; --n)
        entries.emplace_back(Numbered(n), n);
    return entries;
}

// In the first case cos(x) goes in front of sin(x), then SIN(X) finds sin(x), moves it to the
// front and replaces its value 1 by 3 while the spelling stays. In the last case c*x is put before
// the appended a*x and b*x, and that order must survive the restart.
const HistoryCase kCases[] = {
    {"the same text in capitals",
     true,
     false,
     {{u"sin(x)", 1, false}, {u"cos(x)", 2, false}, {u"SIN(X)", 3, false}},
     false,
     {{u"sin(x)", 3}, {u"cos(x)", 2}}},
    {"appending an equal third entry moves it to the front",
     true,
     false,
     {{u"a*x", 1, true}, {u"b*x", 2, true}, {u"c*x", 3, true}, {u"C*X", 9, true}},
     false,
     {{u"c*x", 9}, {u"a*x", 1}, {u"b*x", 2}}},
    {"an empty text",
     true,
     false,
     {{u"x^2", 1, false}, {u"", 5, false}, {u"", 6, true}},
     false,
     {{u"x^2", 1}}},
    {"a list never created", false, false, {{u"x^2", 1, false}}, false, {}},
    {"duplicates allowed",
     true,
     true,
     {{u"exp(x)", 1, false}, {u"EXP(X)", 2, false}},
     false,
     {{u"EXP(X)", 2}, {u"exp(x)", 1}}},
    {"60 entries across a restart", true, false, Sixty(), true, NewestFifty()},
    {"the order of appended entries across a restart",
     true,
     false,
     {{u"a*x", 1, true}, {u"b*x", 2, true}, {u"c*x", 3, false}},
     true,
     {{u"c*x", 3}, {u"a*x", 1}, {u"b*x", 2}}},
};

TEST(HistoryLists, AddingTextsGivesTheListInDisplayOrder)
{
    constexpr int32_t kId = kHistoryListExpressions;
    for (const HistoryCase& c : kCases) {
        SCOPED_TRACE(c.what);
        // Every case begins with an empty module, so no list or flag carries over from the case
        // before.
        InitHistoryListModule();
        if (c.created) {
            ASSERT_TRUE(CreateHistoryList(kId, c.allowDuplicates));
        }
        for (const Addition& a : c.additions)
            AddHistoryEntry(kId, WideView(a.text), a.value, a.append);
        if (c.restarted) Restart(kId);
        EXPECT_EQ(Collect(kId), c.expected);
        EXPECT_EQ(IsHistoryListEmpty(kId), c.expected.empty());
        // Adding to a missing list must not create it, so it is found only where the case made it.
        EXPECT_EQ(FindHistoryList(kId) != nullptr, c.created);
    }
}

TEST(HistoryLists, WalkingAListThatWasNeverCreatedEndsAtOnce)
{
    InitHistoryListModule();
    // A second, filled list exists, so the failing walk also shows that a missing list does not
    // fall back to another one.
    ASSERT_TRUE(CreateHistoryList(kHistoryListModels, false));
    AddHistoryEntry(kHistoryListModels, WideView(u"a+b*x"), 4, false);
    // Both outputs start with leftovers, to prove that a failed call clears them and does not just
    // leave them alone.
    WCHAR text[8] = u"stale";
    int32_t value = 7;
    EXPECT_FALSE(NextHistoryEntry(kHistoryListExpressions, true, WideSpan(text), value));
    EXPECT_EQ(text[0], 0);
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(IsHistoryListEmpty(kHistoryListExpressions));
}

TEST(HistoryLists, TextsAreCutToTheirBuffers)
{
    InitHistoryListModule();
    ASSERT_TRUE(CreateHistoryList(kHistoryListModels, false));
    const WCHAR typed[] = u"a+b*x+c*x^2";
    // The view covers the first 5 of the 11 characters, and just those, a+b*x, may be stored.
    AddHistoryEntry(kHistoryListModels, WideView(typed, 5), 1, false);
    EXPECT_EQ(Collect(kHistoryListModels), (Entries{{u"a+b*x", 1}}))
        << "at most the capacity is kept";

    WCHAR small[4] = {};
    int32_t value = 0;
    ASSERT_TRUE(NextHistoryEntry(kHistoryListModels, true, WideSpan(small), value));
    // The text fills all four places with no room for a closing zero, so the length is given
    // explicitly.
    EXPECT_EQ(std::u16string(small, 4), u"a+b*");
    EXPECT_EQ(value, 1);
    // The cut affected the caller's buffer alone; the walk still counts one entry and ends here.
    EXPECT_FALSE(NextHistoryEntry(kHistoryListModels, false, WideSpan(small), value));
}

TEST(HistoryLists, AnExistingListKeepsItsFlagAndClearingEndsAWalk)
{
    InitHistoryListModule();
    ASSERT_TRUE(CreateHistoryList(kHistoryListModels, false));
    // Making a list again succeeds but changes nothing: the first call's ban on duplicates stays
    // in force.
    ASSERT_TRUE(CreateHistoryList(kHistoryListModels, true));
    AddHistoryEntry(kHistoryListModels, WideView(u"log(x)"), 1, false);
    AddHistoryEntry(kHistoryListModels, WideView(u"LOG(X)"), 2, false);
    AddHistoryEntry(kHistoryListModels, WideView(u"ln(x)"), 3, false);
    // LOG(X) gave log(x) the value 2 without a second entry, then ln(x) went in front of it.
    EXPECT_EQ(Collect(kHistoryListModels), (Entries{{u"ln(x)", 3}, {u"log(x)", 2}}))
        << "still without duplicates";

    WCHAR text[kNameCapacity] = {};
    int32_t value = 0;
    // Puts the module's cursor on an entry, so that clearing the list happens in the middle of a
    // walk.
    ASSERT_TRUE(NextHistoryEntry(kHistoryListModels, true, WideSpan(text), value));
    ClearHistoryList(kHistoryListModels);
    EXPECT_FALSE(NextHistoryEntry(kHistoryListModels, false, WideSpan(text), value))
        << "the walk does not go on into freed entries";
    EXPECT_TRUE(IsHistoryListEmpty(kHistoryListModels));
    EXPECT_NE(FindHistoryList(kHistoryListModels), nullptr) << "the list stays";
}

} // namespace
