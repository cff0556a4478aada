/*
 * Checks the start of the library and the decimal and list symbols it keeps. InitMyLib2 reads the
 * symbols, and HandleWinIniChange reads them again, so after changing a setting a test calls one
 * of them before it asks for a symbol. The locale settings outlive a test, and the fixture resets
 * them.
 */
#include <string>

#include <gtest/gtest.h>

#include "common/test_folder.h"
#include "platform/core.h"
#include "platform/testing.h"
#include "support/startup.h"
#include "support/system_utils.h"
#include "support/themes.h"

namespace {

class RegionalSettings : public testing::Test {
protected:
    void SetUp() override { QvSetLocalePreset("en-US"); }
    void TearDown() override
    {
        QvSetLocaleValue(LOCALE_SDECIMAL, nullptr);
        QvSetLocaleValue(LOCALE_SLIST, nullptr);
        QvSetLocalePreset(nullptr);
    }
};

TEST(Startup, SymbolsReadZeroBeforeTheLibraryStarts)
{
    // A fresh process of this test: nothing has called InitMyLib2 in it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style runs the statement in a newly started process, and its exit code
    // carries the answer: 0 if both symbols are still zero.
    EXPECT_EXIT(exit(GetsDecimal() == 0 && GetsList() == 0 ? 0 : 1), testing::ExitedWithCode(0), "");
}

TEST(Startup, InitReadsTheSystemAndReturnsOne)
{
    HINSTANCE program = GetModuleHandleW(nullptr);
    EXPECT_EQ(InitMyLib2(program), 1);
    // The minor version starts at 9, so the 0 expected below must have been written by the call.
    DWORD major = 0, minor = 9, build = 0;
    EXPECT_EQ(GetWindowsVersion(&major, &minor, &build), 10);
    EXPECT_EQ(minor, 0u);
    EXPECT_LE(build, 0xFFFFu);
    EXPECT_EQ(HandleSysColorsChange(nullptr), 1);
    EXPECT_EQ(HandleThemeChanged(), InitMyThemeModule());
}

struct SymbolCase {
    const char16_t* decimal; // null: the locale's own value
    const char16_t* list;
    const char* winIni;      // the "Intl" section of win.ini, or null
    char16_t expectedDecimal;
    char16_t expectedList;
};

// An empty or overlong locale value gives way to the win.ini entry, and an empty or absent entry
// to "." and ",". The rule against equal symbols comes last: "," for both in win.ini still yields
// ";" as the list separator.
const SymbolCase kSymbolCases[] = {
    {u".", u",", nullptr, u'.', u','},
    {u",", u";", nullptr, u',', u';'},
    {u",", u",", nullptr, u',', u';'},   // never equal: a comma decimal gets ";"
    {u".", u".", nullptr, u'.', u','},   // any other decimal gets ","
    {u";", u";", nullptr, u';', u','},
    {u"\u066b", u"\u066c", nullptr, u'\u066b', u'\u066c'},
    {u"ab", u"xyz", nullptr, u'a', u'x'}, // only the first unit is kept
    {u"", u"", "[Intl]\nsDecimal=,\nsList=;\n", u',', u';'},
    {u"", u"", "[Intl]\nsDecimal=,\nsList=,\n", u',', u';'},
    {u"", u"", "[Intl]\nsDecimal=\nsList=\n", u'.', u','},
    {u"", u"", nullptr, u'.', u','},
    {u"toolong", u"toolong", "[Intl]\nsDecimal=,\nsList=|\n", u',', u'|'},
};

TEST_F(RegionalSettings, DecimalAndListSeparator)
{
    InitMyLib2(GetModuleHandleW(nullptr));
    const std::string winIni = qvtest::ConfigFolder() + "/win.ini";
    for (const SymbolCase& c : kSymbolCases) {
        QvSetLocaleValue(LOCALE_SDECIMAL, c.decimal);
        QvSetLocaleValue(LOCALE_SLIST, c.list);
        // Without this, a row that has no win.ini would read the file of the row before.
        remove(winIni.c_str());
        if (c.winIni) qvtest::WriteFile(winIni, c.winIni);
        EXPECT_EQ(HandleWinIniChange(), 1);
        EXPECT_EQ(GetsDecimal(), c.expectedDecimal)
            << "decimal " << static_cast<int>(c.decimal[0]) << " list " << static_cast<int>(c.list[0]);
        EXPECT_EQ(GetsList(), c.expectedList)
            << "decimal " << static_cast<int>(c.decimal[0]) << " list " << static_cast<int>(c.list[0]);
    }
}

TEST_F(RegionalSettings, PresetsOfBothConventions)
{
    QvSetLocalePreset("de-DE");
    InitMyLib2(GetModuleHandleW(nullptr));
    EXPECT_EQ(GetsDecimal(), u',');
    EXPECT_EQ(GetsList(), u';');
    QvSetLocalePreset("en-US");
    // The new preset reaches the library only through this call; until then the German symbols
    // would stay.
    HandleWinIniChange();
    EXPECT_EQ(GetsDecimal(), u'.');
    EXPECT_EQ(GetsList(), u',');
}

} // namespace
