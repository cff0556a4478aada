// The ini file's switches: defaults without a file, each key's reading
// (case-blind names, comments, leading digits), the clamped ranges, and the
// program folder the file is looked for in.
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "app/base/environment.h"
#include "app/base/program_folders.h"
#include "common/test_folder.h"

namespace {

// Each call overwrites the same test.ini, so a read sees just the text of the latest call. The
// path is widened char by char, which is right for ASCII paths only. Callers hand the returned
// string straight to WideView inside one statement, and the temporary lives until that statement
// ends.
std::u16string WriteIni(const std::string& text)
{
    const std::string path = qvtest::ConfigFolder() + "/test.ini";
    qvtest::WriteFile(path, text);
    return std::u16string(path.begin(), path.end());
}

// Reads the global switches as the last read left them. The checks are EXPECTs, so one wrong
// default does not hide the others.
void ExpectDefaults()
{
    EXPECT_FALSE(AcceptFullWidthBrackets);
    EXPECT_FALSE(HideSplashScreen);
    EXPECT_TRUE(AutoUpdateAllowed);
    EXPECT_FALSE(PostHocUserAlpha);
    EXPECT_EQ(DefaultColumnAlignment, 0);
    EXPECT_EQ(DefaultColumnWidth, 10);
    EXPECT_EQ(DefaultGlobalPrecision, -1);
    EXPECT_FALSE(AutoRecoveryOn);
    EXPECT_EQ(AutoRecoveryMinutes, 10);
}

TEST(IniOptions, WithoutAFileEverySwitchHasItsDefault)
{
    // Two switches are moved off their defaults first; otherwise the checks could pass on
    // untouched start values without the read having reset anything.
    AutoUpdateAllowed = false;
    DefaultColumnWidth = 3;
    ReadIniOptionsFrom(WideView(u"/no/such/folder/quorvel.ini"));
    ExpectDefaults();
    InitEnvironmentModule(); // the program folder holds no ini file either
    ExpectDefaults();
    EXPECT_FALSE(RunningUnderWine);
    EXPECT_EQ(WineVersion[0], 0);
}

TEST(IniOptions, ADamagedFileGivesTheDefaults)
{
    // The length 34 is needed because the literal holds a zero byte before "zz", where a plain C
    // string would end. The section name has no closing bracket, and the key and its value stand
    // on separate lines.
    ReadIniOptionsFrom(WideView(WriteIni(std::string("\x01\xff\xfe[Quorvel\nHideSplashScreen\n=1\x00zz", 34))));
    ExpectDefaults();
}

TEST(IniOptions, EachKeyAsItIsRead)
{
    // The checks are lambdas without captures, so they fit a plain function pointer and look at
    // the globals only when called, after the file has been read.
    struct Case {
        const char* line;
        bool (*check)();
    };
    const Case cases[] = {
        {"HideSplashScreen=1", [] { return HideSplashScreen; }},
        {"HideSplashScreen=2", [] { return !HideSplashScreen; }}, // only 1 counts
        {"hidesplashscreen=1", [] { return HideSplashScreen; }},  // names are case-blind
        {"AutoUpdate=0", [] { return !AutoUpdateAllowed; }},
        {"AcceptFullWidthBrackets=1", [] { return AcceptFullWidthBrackets; }},
        {"PostHocUserAlpha=1", [] { return PostHocUserAlpha; }},
        {"DefaultColumnAlignment=Center", [] { return DefaultColumnAlignment == 2; }},
        {"DefaultColumnAlignment=LEFT", [] { return DefaultColumnAlignment == 1; }},
        {"DefaultColumnAlignment=middle", [] { return DefaultColumnAlignment == 0; }},
        {"DefaultGlobalPrecision=99", [] { return DefaultGlobalPrecision == -1; }},
        {"DefaultGlobalPrecision=3", [] { return DefaultGlobalPrecision == 3; }},
        {"DefaultColumnWidth=12abc", [] { return DefaultColumnWidth == 12; }}, // leading digits
        {"DefaultColumnWidth=abc", [] { return DefaultColumnWidth == 1; }},    // 0, held to 1
        {"DefaultColumnWidth=0", [] { return DefaultColumnWidth == 1; }},
        {"DefaultColumnWidth=500", [] { return DefaultColumnWidth == 80; }},
        {"AutoRecovery=1", [] { return AutoRecoveryOn; }},
        {"AutoRecoveryTime=25", [] { return AutoRecoveryMinutes == 25; }},
        {"AutoRecoveryTime=0", [] { return AutoRecoveryMinutes == 1; }},
        {"AutoRecoveryTime=-5", [] { return AutoRecoveryMinutes == 1; }},
        {"AutoRecoveryTime=1000", [] { return AutoRecoveryMinutes == 60; }},
        {";HideSplashScreen=1", [] { return !HideSplashScreen; }}, // a comment
    };
    for (const Case& c : cases) {
        // The same key stands under [Other] first, so the ";HideSplashScreen=1" row fails if a
        // foreign section is read. Rows also rely on each read starting from the defaults: after
        // LEFT has set 1, "middle" must give 0 again.
        ReadIniOptionsFrom(WideView(WriteIni(std::string("[Other]\nHideSplashScreen=1\n[Quorvel]\n") + c.line + "\n")));
        EXPECT_TRUE(c.check()) << c.line;
    }
}

TEST(ProgramFolder, IsTheFolderOfTheProgramWithItsSeparator)
{
    PathString folder;
    GetProgramFolder(folder);
    const std::u16string text(folder.view());
    // Fatal on purpose, since back() on an empty string is undefined.
    ASSERT_FALSE(text.empty());
    EXPECT_TRUE(text.back() == u'/' || text.back() == u'\\');
    std::string path(text.begin(), text.end());
    // The name is appended without a slash, so this also depends on the separator at the folder's
    // end.
    EXPECT_TRUE(std::ifstream(path + "base_tests").good()) << path;
}

} // namespace
