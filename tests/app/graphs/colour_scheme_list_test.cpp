// The named colour-scheme list: order and lookup ignoring case, replacement
// in place, the upgrade of what is stored, the built-in schemes under their
// interface names and the scripts' pick by English name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/graphs/colour_schemes.h"
#include "common/english_bundle.h"

namespace {

class ColourSchemeList : public testing::Test {
protected:
    void SetUp() override
    {
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        SetUiStringLibrarySource(&english_);
        ContrastMode = 0;
        FreeColourSchemeList();
    }
    void TearDown() override
    {
        FreeColourSchemeList();
        SetUiStringLibrarySource(nullptr);
        FreeLibrary(english_);
    }
    HMODULE english_ = nullptr;
};

// A current table whose entry 100 marks it.
ColourSchemeEntry Entry(const std::u16string& name, uint8_t mark)
{
    ColourSchemeEntry entry{};
    std::memcpy(entry.Name, name.data(), name.size() * sizeof(WCHAR));
    entry.Table[kStyleVersionEntry] = kCurrentStyleVersion;
    entry.Table[100] = mark;
    entry.Table[2050] = 9;
    return entry;
}

std::vector<std::u16string> Names()
{
    std::vector<std::u16string> names;
    ColourSchemeEntry entry;
    for (uint32_t i = 0; GetColourSchemeAt(i, entry); ++i) names.emplace_back(entry.Name);
    return names;
}

using Names_ = std::vector<std::u16string>;

TEST_F(ColourSchemeList, AddFindDeleteIgnoreCaseAndKeepNameOrder)
{
    for (const auto& [name, mark] : std::vector<std::pair<std::u16string, uint8_t>>{
             {u"print", 1}, {u"Blue", 2}, {u"apple", 3}, {u"Zebra", 4}, {u"blue", 5}, {u"Émile", 6}}) {
        ASSERT_TRUE(AddColourScheme(Entry(name, mark)));
    }
    // "blue" replaced the table of "Blue", which keeps its spelling;
    // accented letters sort with their base letter.
    EXPECT_EQ(Names(), (Names_{u"apple", u"Blue", u"Émile", u"print", u"Zebra"}));

    uint8_t table[kElementStyleTableSize];
    std::memset(table, 0xEE, sizeof table);
    ASSERT_TRUE(FindColourScheme(u"BLUE", kColourSchemeNameCapacity, table));
    EXPECT_EQ(table[100], 5);
    EXPECT_EQ(table[2050], 0) << "a scheme applied carries no per-series entries 2000..2099";
    // Only the first units of the name within its capacity count.
    ASSERT_TRUE(FindColourScheme(u"PRINTER", 5, table));
    EXPECT_EQ(table[100], 1);

    std::memset(table, 0xEE, sizeof table);
    EXPECT_FALSE(FindColourScheme(u"Green", kColourSchemeNameCapacity, table));
    EXPECT_EQ(table[100], 0xEE) << "a failed lookup leaves the table alone";

    EXPECT_TRUE(DeleteColourScheme(u"ZEBRA"));
    EXPECT_FALSE(DeleteColourScheme(u"Zebra"));
    EXPECT_FALSE(DeleteColourScheme(u"nothing"));
    EXPECT_TRUE(DeleteColourScheme(u"APPLE"));
    EXPECT_EQ(Names(), (Names_{u"Blue", u"Émile", u"print"}));

    ColourSchemeEntry entry;
    EXPECT_FALSE(GetColourSchemeAt(3, entry));
    ASSERT_TRUE(GetColourSchemeAt(0, entry));
    EXPECT_EQ(entry.Table[2050], 9) << "the list itself keeps what it was given";
}

TEST_F(ColourSchemeList, StoredTablesAreUpgradedAndLongNamesCut)
{
    // Version 6: series 0..32 repeat for 33..98 once stored.
    ColourSchemeEntry old = Entry(u"Old", 0);
    old.Table[kStyleVersionEntry] = 6;
    old.Table[305] = 4;
    ASSERT_TRUE(AddColourScheme(old));
    // Version 29 is one nobody knows: it becomes the default scheme.
    ColourSchemeEntry future = Entry(u"Future", 7);
    future.Table[kStyleVersionEntry] = 29;
    ASSERT_TRUE(AddColourScheme(future));
    // A name of more than 80 characters, with no terminator in the field.
    ColourSchemeEntry longName = Entry(u"", 8);
    for (WCHAR& unit : longName.Name) unit = u'x';
    ASSERT_TRUE(AddColourScheme(longName));

    ColourSchemeEntry entry;
    ASSERT_TRUE(GetColourSchemeAt(1, entry));
    EXPECT_EQ(std::u16string(entry.Name), u"Old");
    EXPECT_EQ(entry.Table[kStyleVersionEntry], kCurrentStyleVersion);
    EXPECT_EQ(entry.Table[338], 4);
    EXPECT_EQ(entry.Table[371], 4);
    ASSERT_TRUE(GetColourSchemeAt(0, entry));
    uint8_t standard[kElementStyleTableSize];
    GetGraphColorScheme(1, standard);
    EXPECT_EQ(std::memcmp(entry.Table, standard, kElementStyleTableSize), 0);
    ASSERT_TRUE(GetColourSchemeAt(2, entry));
    EXPECT_EQ(std::u16string(entry.Name), std::u16string(80, u'x'));
}

TEST_F(ColourSchemeList, BuiltInSchemesRegisterOnceAndScriptsFindThemByEnglishName)
{
    ASSERT_TRUE(AddColourScheme(Entry(u"COLOR - WHITE BACKGROUND", 9)));
    RegisterBuiltInColourSchemes();
    RegisterBuiltInColourSchemes();
    EXPECT_EQ(Names(), (Names_{u"Color - blue background", u"COLOR - WHITE BACKGROUND",
                               u"Monochrome - black background", u"Monochrome - white background"}));

    // Every stored scheme is at the current version; schemes 2..4, stored
    // at 26, repeat series 0..32 for 33..98; the user's table under the
    // name of scheme 1 was overwritten.
    for (int32_t index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        uint8_t table[kElementStyleTableSize];
        ASSERT_TRUE(CopyScriptColourScheme(index, table));
        uint8_t builtIn[kElementStyleTableSize];
        GetGraphColorScheme(index + 1, builtIn);
        EXPECT_EQ(table[kStyleVersionEntry], kCurrentStyleVersion);
        EXPECT_EQ(table[7], builtIn[7]);
        if (index == 0) {
            EXPECT_EQ(std::memcmp(table, builtIn, kElementStyleTableSize), 0);
            continue;
        }
        for (uint32_t block : {300u, 700u, 900u})
            for (uint32_t i = 0; i <= 32; ++i) {
                EXPECT_EQ(table[block + 33 + i], table[block + i]) << block + 33 + i;
                EXPECT_EQ(table[block + 66 + i], table[block + i]) << block + 66 + i;
            }
    }
    uint8_t table[kElementStyleTableSize] = {};
    EXPECT_FALSE(CopyScriptColourScheme(4, table));
    EXPECT_FALSE(CopyScriptColourScheme(-1, table));

    // Under other names (another interface language) the English lookup
    // finds nothing.
    FreeColourSchemeList();
    ASSERT_TRUE(AddColourScheme(Entry(u"Farbe - weißer Hintergrund", 1)));
    EXPECT_FALSE(CopyScriptColourScheme(0, table));
    EXPECT_EQ(table[100], 0);
}

} // namespace
