// SYS( and @SYSTEMMETRICS( against the system's own answers (uname,
// gethostname, getcwd, the password file, the monotonic clock), the fixed
// codes, the application's fields through their seam, the temporary file
// of SYS(2054) and its deletion at exit; CELL(, CELLVALUE(, ROW(, COLUMN(,
// the value tests and the complex constructors.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <fstream>
#include <map>
#include <string>

#include "app/base/module_exit.h"
#include "app/base/program_version.h"
#include "app/base/shell_folders.h"
#include "app/formula/random_numbers.h"
#include "app/formula/system_functions.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "tests/app/formula/machine_fixture.h"

namespace {

using namespace machine_test;

// Copies each byte into one UTF-16 unit without decoding, so the comparisons below hold for ASCII
// names and paths; a multi-byte UTF-8 name would not come out as its characters.
std::u16string Wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}
// The reverse of Wide: each unit is cut to one byte. It serves failure messages and the file paths
// passed to stat, so those paths must be ASCII.
std::string Narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

// Display texts of the fake sheet, by cell.
std::map<std::pair<int32_t, int32_t>, std::u16string>& Shown()
{
    // One map lives for the whole process and is built on first use, so its entries outlast a test
    // unless SetUp clears them.
    static std::map<std::pair<int32_t, int32_t>, std::u16string> shown;
    return shown;
}
// Display-text service of the fake sheet. The key is the zero-based column and then the one-based
// row, so {3, 1} is D1. A cell without an entry shows the empty text, which is what CELL("XFD", 1)
// expects.
void ShownText(int32_t column, int32_t row, WideSpan text)
{
    const auto it = Shown().find({column, row});
    const std::u16string s = it == Shown().end() ? u"" : it->second;
    CopyString(text, WideView(std::u16string_view(s)));
}

// The application's fields as the frame would name them.
bool NamedText(int32_t code, WideSpan text)
{
    if (code == 1960) {
        CopyString(text, WideView(std::u16string_view(u"/home/u/data.qv1")));
        return true;
    }
    return false;
}
// The numeric counterpart of NamedText: number is written only when the answer is true.
bool NamedNumber(int32_t code, double& number)
{
    if (code != 2530) return false;
    number = 16;
    return true;
}

double gDraws[2] = {0.25, 0.75};
// Index of the next draw. It is never reset by ScriptedUniform, so a test must set it to 0 to be
// sure of getting 0.25 first.
int gDraw = 0;
double ScriptedUniform() { return gDraws[gDraw++ % 2]; }

class SystemFunctionsTest : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        // Values come from FakeEvaluateCell and display texts from ShownText, so a test can tell
        // whether a function read the value or the shown text of a cell.
        SetFormulaMachineSheet({FakeEvaluateCell, FakeRecalculate, ShownText, FakeUsedColumn, FakeUsedRow});
        // Starts each test with no application fields, which ApplicationFieldsAreEmptyUntilNamed
        // needs for its first half.
        SetSystemInfoServices({});
        Shown().clear();
        Shown()[{0, 1}] = u"A1 shown";
        Shown()[{1, 1}] = u"B1 shown";
        Shown()[{3, 1}] = u"D1 shown";
        Shown()[{11, 2}] = u"abc";
        Shown()[{1, 5}] = u"ignored";
    }
    void TearDown() override
    {
        SetSystemInfoServices({});
        SetUniformSourceForTesting(nullptr);
        MachineTest::TearDown();
    }
    // Runs the formula in D10 unless told otherwise. A wrong result kind is reported together with
    // the formula, but the text is still returned, so the caller's own comparison runs as well.
    static std::u16string TextOf(std::u16string_view formula, int32_t column = 3, int32_t row = 10)
    {
        const Outcome o = Run(formula, column, row);
        EXPECT_EQ(o.kind, kVmText) << Narrow(std::u16string(formula));
        return o.text;
    }
    // Like TextOf, but the result must be a plain number; a complex or text result is reported as
    // a failure.
    static double NumberOf(std::u16string_view formula, int32_t column = 3, int32_t row = 10)
    {
        const Outcome o = Run(formula, column, row);
        EXPECT_EQ(o.kind, kVmNumber) << Narrow(std::u16string(formula));
        return o.number;
    }
};

TEST_F(SystemFunctionsTest, SysAgreesWithTheSystem)
{
    utsname names{};
    ASSERT_EQ(uname(&names), 0);
    // The release's first three numbers, read here digit by digit.
    std::string release;
    int parts = 0;
    for (const char* p = names.release; *p != 0 && parts < 3; ++p) {
        if (*p >= '0' && *p <= '9') {
            release += *p;
        } else if (*p == '.' && parts < 2) {
            release += '.';
            ++parts;
        } else {
            break;
        }
    }
    EXPECT_EQ(TextOf(u"SYS(2)"), Wide(release));
    EXPECT_EQ(TextOf(u"SYS(20)"), Wide(release));

    char host[256] = {};
    // The last byte is kept back and stays zero, so the name is terminated even if gethostname
    // fills all the room it is given.
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    std::string shortHost = host;
    // Only the part before the first dot counts: "node7.lan" becomes "node7". Without a dot, find
    // gives npos and substr keeps the whole name.
    shortHost = shortHost.substr(0, shortHost.find('.'));
    EXPECT_EQ(TextOf(u"SYS(14)"), Wide(shortHost));
    EXPECT_EQ(TextOf(u"INFO(PCNAME)"), Wide(shortHost));

    char cwd[4096] = {};
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(TextOf(u"SYS(12)"), Wide(cwd));

    const passwd* user = getpwuid(geteuid());
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(TextOf(u"SYS(4)"), Wide(user->pw_name));
    EXPECT_EQ(TextOf(u"SYS(40)"), Wide(user->pw_name));

    // The 32-bit millisecond count since the system started.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The count is made in 64 bits and then cut to 32, so it starts again after about 49.7 days.
    // At 50 days, 4320000000 ms become 25032704.
    const double since = static_cast<double>(
        (static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u) &
        0xFFFFFFFFu);
    // Time passes between the clock reading above and the formula's own, hence the margin of two
    // seconds.
    EXPECT_NEAR(NumberOf(u"SYS(11)"), since, 2000.0);
    EXPECT_NEAR(NumberOf(u"SYS(TICKCOUNT)"), since, 2000.0);

    // No tracer in a plain test run; the kernel says so in its status file.
    std::ifstream status("/proc/self/status");
    std::string line;
    bool traced = false;
    // The prefix is 10 characters long, and stol skips the blank space behind it. Reading the real
    // state lets the check hold under a debugger too.
    while (std::getline(status, line))
        if (line.rfind("TracerPid:", 0) == 0) traced = std::stol(line.substr(10)) != 0;
    EXPECT_EQ(NumberOf(u"SYS(1055)"), traced ? 1.0 : 0.0);

    // The program's folder, with its final separator.
    char exe[4096] = {};
    // readlink writes no terminating zero, so the string below is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    std::string folder(exe, static_cast<size_t>(n));
    // Erases from behind the last slash, so "/opt/t/app" leaves "/opt/t/".
    folder.erase(folder.rfind('/') + 1);
    EXPECT_EQ(TextOf(u"SYS(13)"), Wide(folder));

    const std::u16string temp = TextOf(u"SYS(15)");
    struct stat info{};
    ASSERT_EQ(stat(Narrow(temp).c_str(), &info), 0) << Narrow(temp);
    EXPECT_TRUE(S_ISDIR(info.st_mode));

    // Today's day serial: 1 January 1801 is day 1.
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    using namespace std::chrono;
    // tm_year counts from 1900 and tm_mon from 0, hence the two corrections. The date is the local
    // one, not UTC.
    const year_month_day today{year(local.tm_year + 1900), month(unsigned(local.tm_mon + 1)),
                               day(unsigned(local.tm_mday))};
    // The difference of 1 January 1801 to itself is 0, so 1 is added; 2 January 1801 gives 2.
    const auto serial = (sys_days(today) - sys_days(year(1801) / January / 1)).count() + 1;
    EXPECT_EQ(NumberOf(u"SYS(1100)"), static_cast<double>(serial));
}

TEST_F(SystemFunctionsTest, SysFixedCodes)
{
    struct Case {
        int32_t code;
        double value;
    };
    // The values are compared exactly, without a margin. Codes 1160 and 1170 give 16384 and
    // 1048576, the same numbers that CELL( refuses as column and row further down.
    const Case cases[] = {
        {-1, 2},         {5, 64},         {50, 64},        {6, 0},          {60, 0},
        {7, 0},          {70, 0},         {1070, 0},       {1160, 16384},   {1170, 1048576},
        {1200, 13},      {1210, 99},      {1320, 264},     {1330, 260},     {3560, 65535},
        {3570, 4294967295.0}, {3572, 2147483647}, {3573, 1.3407807929942596e+154}, {3580, 255},
        {3590, 8},       {3595, 2},       {3600, 8},
    };
    for (const Case& c : cases) {
        const Outcome o = Run(u"SYS(" + Wide(std::to_string(c.code)) + u")");
        EXPECT_EQ(o.kind, kVmNumber) << c.code;
        EXPECT_EQ(o.number, c.value) << c.code;
    }
    EXPECT_EQ(NumberOf(u"SYS(1031)"), ProgramVersionNumber);
    EXPECT_EQ(TextOf(u"SYS(1)"), std::u16string(WideView(ProgramVersionText).view()));
    EXPECT_EQ(TextOf(u"SYS(10)"), std::u16string(WideView(ProgramVersionText).view()));
    // The current cell's column letters (D10 here, AB7 below).
    EXPECT_EQ(TextOf(u"SYS(1220)"), u"D");
    // Columns count from 0: A to Z are 0 to 25, AA is 26 and so 27 is AB.
    EXPECT_EQ(TextOf(u"SYS(1220)", 27, 7), u"AB");
    EXPECT_GE(NumberOf(u"SYS(2300)"), 1);
    EXPECT_EQ(NumberOf(u"SYS(2280)"), 5); // the fake sheet's change count
    // Unknown codes, the Wine version and codes of no table give the empty
    // text; SYS never fails.
    for (const char16_t* unknown : {u"SYS(0)", u"SYS(8)", u"SYS(1071)", u"SYS(9999)", u"SYS(1E12)",
                                    u"SYS(4005)", u"SYS(B1)"})
        EXPECT_EQ(TextOf(unknown), u"") << Narrow(unknown);
}

TEST_F(SystemFunctionsTest, SysNamesAndSymbols)
{
    // The apostrophe differs from the decimal symbol and the list separator, so a mix-up among
    // codes 16, 17 and 1642 would show.
    NumberFormat.ThousandsSeparator = u'\'';
    EXPECT_EQ(TextOf(u"SYS(16)"), u".");
    EXPECT_EQ(TextOf(u"SYS(\"decimalsymbol\")"), u".");
    EXPECT_EQ(TextOf(u"SYS(\"DecimalSymbol\")"), u".");
    // A name may be quoted in any case or written bare; all of these forms must reach the same
    // entry as code 16.
    EXPECT_EQ(TextOf(u"SYS(DECIMALSYMBOL)"), u".");
    EXPECT_EQ(TextOf(u"SYS(17)"), u",");
    EXPECT_EQ(TextOf(u"SYS(\"listseparator\")"), u",");
    EXPECT_EQ(TextOf(u"SYS(1642)"), u"'");
    EXPECT_EQ(TextOf(u"SYS(\"nosuchname\")"), u"");
    EXPECT_EQ(NumberOf(u"SYS(\"osbits\")"), 64);
    // With a decimal comma the list separator has to change as well, since the comma can no longer
    // part arguments.
    UseLocale(compiler_test::Locale::Comma);
    EXPECT_EQ(TextOf(u"SYS(16)"), u",");
    EXPECT_EQ(TextOf(u"SYS(17)"), u";");
}

TEST_F(SystemFunctionsTest, ApplicationFieldsAreEmptyUntilNamed)
{
    // Without services these codes give an empty text rather than an error, even 2530, which
    // becomes a number once it is named.
    for (int32_t code : {1048, 1064, 1066, 1080, 1810, 1820, 1830, 1840, 1880, 1890, 1900, 1960,
                         1970, 1975, 1980, 1990, 2000, 2520, 2530}) {
        const Outcome o = Run(u"SYS(" + Wide(std::to_string(code)) + u")");
        EXPECT_EQ(o.kind, kVmText) << code;
        EXPECT_EQ(o.text, u"") << code;
    }
    // Each service answers one code only, so 1810 and 2520 check that a refused code still ends as
    // the empty text.
    SetSystemInfoServices({NamedText, NamedNumber});
    EXPECT_EQ(TextOf(u"SYS(1960)"), u"/home/u/data.qv1");
    EXPECT_EQ(TextOf(u"SYS(1810)"), u"");
    EXPECT_EQ(NumberOf(u"SYS(2530)"), 16);
    EXPECT_EQ(TextOf(u"SYS(2520)"), u"");
}

TEST_F(SystemFunctionsTest, ScreenAndFoldersComeFromThePlatform)
{
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    const int bits = GetDeviceCaps(screen, BITSPIXEL);
    const int caps[4] = {GetDeviceCaps(screen, HORZRES), GetDeviceCaps(screen, HORZSIZE),
                         GetDeviceCaps(screen, VERTRES), GetDeviceCaps(screen, VERTSIZE)};
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(NumberOf(u"SYS(2620)"), bits);
    EXPECT_EQ(NumberOf(u"SYS(3000)"), caps[0]);
    EXPECT_EQ(NumberOf(u"SYS(3001)"), caps[1]);
    EXPECT_EQ(NumberOf(u"SYS(3002)"), caps[2]);
    EXPECT_EQ(NumberOf(u"SYS(3003)"), caps[3]);
    // Equality alone would also hold if both sides reported 0, so the width must be positive.
    EXPECT_GT(caps[0], 0);
    const std::pair<int32_t, int> folders[] = {{4000, 26}, {4001, 40}, {4002, 5}, {4010, 20}};
    for (const auto& [code, csidl] : folders) {
        WCHAR expected[264] = {};
        GetSpecialFolderPath(csidl, WideSpan(expected, 264));
        EXPECT_EQ(TextOf(u"SYS(" + Wide(std::to_string(code)) + u")"),
                  std::u16string(WideView(expected).view()))
            << code;
    }
    // The loop would pass if both sides were empty; this makes sure that at least one folder is
    // really found.
    EXPECT_NE(TextOf(u"SYS(4001)"), u"");
}

TEST_F(SystemFunctionsTest, SystemMetricsRangeChecksItsIndex)
{
    EXPECT_EQ(NumberOf(u"@SYSTEMMETRICS(0)"), GetSystemMetrics(SM_CXSCREEN));
    // The fraction is cut off, not rounded: 1.9 asks for index 1, which is SM_CYSCREEN.
    EXPECT_EQ(NumberOf(u"@SYSTEMMETRICS(1.9)"), GetSystemMetrics(SM_CYSCREEN));
    // Beyond the 32-bit range the index is refused, not wrapped to 0.
    for (const char16_t* bad : {u"@SYSTEMMETRICS(1E10)", u"@SYSTEMMETRICS(-3E9)",
                                u"@SYSTEMMETRICS(\"a\")", u"@SYSTEMMETRICS(B1)"})
        EXPECT_EQ(Run(bad).kind, 0) << Narrow(bad);
}

TEST_F(SystemFunctionsTest, TempFileOfSysIsDeletedAtExit)
{
    // Taken as a starting point because an earlier test in the same process may have left files on
    // the list.
    const uint32_t before = SystemInfoTempFileCount();
    const std::u16string first = TextOf(u"SYS(2054)");
    const std::u16string second = TextOf(u"SYS(2054)");
    // Each evaluation makes a file of its own; the name is not kept and given again.
    EXPECT_NE(first, second);
    EXPECT_EQ(SystemInfoTempFileCount(), before + 2);
    struct stat info{};
    EXPECT_EQ(stat(Narrow(first).c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 0);
    // Removes the files and also empties the list, so the count below is 0 and not the earlier
    // value.
    DeleteSystemInfoTempFiles();
    EXPECT_NE(stat(Narrow(first).c_str(), &info), 0);
    EXPECT_NE(stat(Narrow(second).c_str(), &info), 0);
    EXPECT_EQ(SystemInfoTempFileCount(), 0u);
}

// The program's exit steps remove the file: checked in a child process,
// which ends the way the program does.
TEST_F(SystemFunctionsTest, ProgramExitDeletesTheTempFiles)
{
    // In this style the child runs the test binary afresh instead of going on from a fork of the
    // parent's state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // _Exit skips exit handlers and static destructors, so the file's removal can only come from
    // RunModuleExits. The code is 0 only if the file existed before and was gone after; the empty
    // pattern accepts whatever is written to stderr.
    EXPECT_EXIT(
        {
            const std::u16string name = TextOf(u"SYS(2054)");
            struct stat info{};
            const bool made = stat(Narrow(name).c_str(), &info) == 0;
            RunModuleExits();
            const bool gone = stat(Narrow(name).c_str(), &info) != 0;
            std::_Exit(made && gone ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(SystemFunctionsTest, CellReadsByNumberHeadingOrLetters)
{
    EXPECT_EQ(TextOf(u"CELL(0, 1)"), u"A1 shown");
    EXPECT_EQ(TextOf(u"CELL(\"B\", 1)"), u"B1 shown");
    EXPECT_EQ(TextOf(u"CELL(\"b\", 1)"), u"B1 shown");
    // A heading comes before letters: Weight heads column 3 (D).
    EXPECT_EQ(TextOf(u"CELL(\"Weight\", 1)"), u"D1 shown");
    // Both arguments lose their fraction, giving column 1 and row 1.
    EXPECT_EQ(TextOf(u"CELL(1.7, 1.2)"), u"B1 shown");
    // The first refused column is 16384, which is XFE, and the first refused row is 1048576. A
    // quoted row, an empty heading and a cell name in place of a column are refused too.
    for (const char16_t* bad : {u"CELL(0, 1048576)", u"CELL(-1, 1)", u"CELL(16384, 1)",
                                u"CELL(\"A1\", 1)", u"CELL(\"\", 1)", u"CELL(1E12, 1)",
                                u"CELL(0, 1E12)", u"CELL(0, \"1\")", u"CELL(\"XFE\", 1)"}) {
        const Outcome o = Run(bad);
        EXPECT_EQ(o.kind, 0) << Narrow(bad);
    }
    EXPECT_EQ(Run(u"CELL(0, 1048576)").code, 200);
    // XFD is column 16383, the last one. It is read without error and is empty only because the
    // fake sheet has no text there.
    EXPECT_EQ(TextOf(u"CELL(\"XFD\", 1)"), u"");
}

TEST_F(SystemFunctionsTest, CellValueGivesTheNumberOrTheDisplayText)
{
    // D10 yields 30 as a number, so it can go on into the addition.
    EXPECT_EQ(NumberOf(u"CELLVALUE(3, 10)+1"), 31);
    EXPECT_EQ(NumberOf(u"CELLVALUE(\"Weight\", 5)"), 35);
    EXPECT_EQ(TextOf(u"CELLVALUE(11, 2)"), u"abc");
    EXPECT_EQ(TextOf(u"CELLVALUE(1, 1)"), u"B1 shown"); // a matrix cell shows its text
    // An excluded cell fails with its own code, 201, while CELL( reports a position outside the
    // sheet with 200.
    const Outcome excluded = Run(u"CELLVALUE(11, 5)");
    EXPECT_EQ(excluded.kind, 0);
    EXPECT_EQ(excluded.code, 201);
}

TEST_F(SystemFunctionsTest, RowAndColumn)
{
    EXPECT_EQ(NumberOf(u"COLUMN()", 0, 1), 0);
    EXPECT_EQ(NumberOf(u"ROW()", 0, 1), 1);
    // In E9 the row is 9 and the zero-based column 4, so 9 + 4 * 100 = 409.
    EXPECT_EQ(NumberOf(u"ROW()+COLUMN()*100", 4, 9), 409);
    // With a reference as argument the answer comes from that reference, not from the running cell
    // D10.
    EXPECT_EQ(NumberOf(u"ROW(B7)"), 7);
    EXPECT_EQ(NumberOf(u"COLUMN(C2)*2"), 4);
    EXPECT_EQ(NumberOf(u"COLUMN(Weight)"), 3);
    // The argument must itself be a reference; a number, an expression starting with one, or its
    // name as a text is not enough.
    for (const char16_t* bad : {u"ROW(5)", u"COLUMN(1+2)", u"ROW(B7+1)", u"ROW(\"B7\")"})
        EXPECT_EQ(Run(bad).kind, 0) << Narrow(bad);
    // Outside any cell the current column is 17000.
    const Compiled c = Compile(u"=COLUMN()", 0, -1, -1);
    ASSERT_TRUE(c.ok);
    // Column 17000 must give 0, not 17000.
    const Outcome outside = RunCode(c.code, 17000, 3);
    EXPECT_EQ(outside.kind, kVmNumber);
    EXPECT_EQ(outside.number, 0);
}

TEST_F(SystemFunctionsTest, ValueTests)
{
    struct Case {
        const char16_t* formula;
        double value;
    };
    // A matrix cell (B1) and a complex number count as strings here, since neither is a plain
    // number. ISEMPTY holds for an empty text and an empty cell, but not for 0.
    const Case cases[] = {
        {u"ISNUMBER(1)", 1},     {u"ISNUMBER(\"1\")", 0}, {u"ISNUMBER(B1)", 0},
        {u"ISSTRING(\"a\")", 1}, {u"ISSTRING(B1)", 1},    {u"ISSTRING(COMPLEX(1, 2))", 1},
        {u"ISSTRING(2)", 0},     {u"ISEMPTY(\"\")", 1},   {u"ISEMPTY(0)", 0},
        {u"ISEMPTY(\"a\")", 0},  {u"ISEMPTY(L3)", 1},     {u"ISEMPTY(L2)", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(NumberOf(c.formula), c.value) << Narrow(c.formula);
}

TEST_F(SystemFunctionsTest, ComplexConstructors)
{
    // A zero imaginary part gives a plain number; NumberOf would report a complex result.
    EXPECT_EQ(NumberOf(u"COMPLEX(3, 0)"), 3);
    EXPECT_EQ(NumberOf(u"POLAR(2, 0)"), 2);
    const Outcome z = Run(u"COMPLEX(3, -4)");
    ASSERT_EQ(z.kind, kVmComplex);
    EXPECT_EQ(z.complex.re, 3);
    EXPECT_EQ(z.complex.im, -4);
    // R: complex(modulus = 2, argument = pi/2) gives 1.2246467991473532e-16+2i.
    const Outcome p = Run(u"POLAR(2, PI()/2)");
    ASSERT_EQ(p.kind, kVmComplex);
    // The cosine of the double nearest pi/2 is not quite 0, so a tiny real part remains. The
    // margin of 1e-30 is far below it, so a result rounded to 0 would fail.
    EXPECT_NEAR(p.complex.re, 1.2246467991473532e-16, 1e-30);
    EXPECT_DOUBLE_EQ(p.complex.im, 2.0);
    // R: complex(modulus = 5, argument = 0.92729521800161219), the angle
    // atan2(4, 3), gives 3.0000000000000004+3.9999999999999996i.
    const Outcome q = Run(u"POLAR(5, 0.92729521800161219)");
    ASSERT_EQ(q.kind, kVmComplex);
    EXPECT_NEAR(q.complex.re, 3.0, 1e-14);
    EXPECT_NEAR(q.complex.im, 4.0, 1e-14);
    // Neither part may be a text or a matrix cell, and 1E308*10 overflows, so POLAR gets no finite
    // modulus.
    for (const char16_t* bad : {u"COMPLEX(\"a\", 1)", u"COMPLEX(1, B1)", u"POLAR(1E308*10, 1)"})
        EXPECT_EQ(Run(bad).kind, 0) << Narrow(bad);

    // Makes 0.25 the first draw and 0.75 the second; the checks below thus also fix that the real
    // part is drawn before the imaginary one.
    gDraw = 0;
    SetUniformSourceForTesting(ScriptedUniform);
    const Outcome r = Run(u"CRND()");
    ASSERT_EQ(r.kind, kVmComplex);
    EXPECT_EQ(r.complex.re, 0.25);
    EXPECT_EQ(r.complex.im, 0.75);
}

} // namespace
