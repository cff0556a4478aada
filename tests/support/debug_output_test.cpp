/*
 * Checks the debug trace, its log file and the step marker kept in the registry. Printed captures
 * what an action sends to stderr, which stands in for the debug window. Whether that window is
 * open is state of the process that outlives a test, so the first two tests count on a process in
 * which it has not been opened yet, while the later print tests open it themselves.
 */
#include <string>

#include <gtest/gtest.h>

#include "common/test_folder.h"
#include "platform/registry.h"
#include "platform/testing.h"
#include "support/debug_output.h"
#include "support/registry_access.h"

namespace {

// Takes a plain function pointer, so the lambdas passed in cannot capture anything.
std::string Printed(void (*action)())
{
    testing::internal::CaptureStderr();
    action();
    return testing::internal::GetCapturedStderr();
}

TEST(DebugOutput, ConsoleClosedSwallowsOutput)
{
    EXPECT_EQ(Printed([] {
                  DBWr(u"hidden");
                  DBWrI(5);
              }),
              "");
    // The length of "12 items" comes back even though nothing is printed.
    EXPECT_EQ(DBmsg(u"%i items", 12), 8);
}

TEST(DebugOutput, TracesAsUtf8WhileOpen)
{
    EXPECT_EQ(Printed([] {
                  OpenDebugWindow();
                  // The text is not a format: %s comes out as it stands. Numbers get a space in
                  // front, and doubles five decimals.
                  DBWr(u"100%s \u00e9");
                  DBWrLn();
                  DBWrI(-3);
                  DBWrII(1, 2);
                  DBWrD(0.5);
                  DBWrSI(u"n", 7);
                  DBWrSD(u"x", 2.25);
                  DBWrs("|%d-%s|", 4, "a");
              }),
              "100%s \xc3\xa9\n -3 1 2 0.50000n 7x 2.25000|4-a|");
    testing::internal::CaptureStderr();
    EXPECT_EQ(DBmsg(u"%s=%i", u"k", 10), 4);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "k=10");
}

TEST(DebugOutput, OpeningAgainSaysSoAndClosingSilences)
{
    OpenDebugWindow();
    // The window is already open here. Both calls to open it print the heading, the one after
    // closing too.
    EXPECT_EQ(Printed([] {
                  OpenDebugWindow();
                  CloseDebugWindow();
                  DBWr(u"gone");
                  OpenDebugWindow();
              }),
              "Debug\n\nDebug\n\n");
}

TEST(DebugOutput, PrintsAreCutTo254Units)
{
    OpenDebugWindow();
    testing::internal::CaptureStderr();
    // The cut applies to text and number together, so the " 1" is lost.
    DBWrSI(std::u16string(300, u'a').c_str(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(254, 'a'));
}

TEST(DebugOutput, LogFile)
{
    const std::string path = qvtest::ConfigFolder() + "/trace.log";
    const std::u16string wide(path.begin(), path.end());
    DBLog(u"before any log");
    DBCreateLogFile(wide.c_str());
    EXPECT_EQ(qvtest::ReadFile(path), "");
    DBLog(u"first caf\u00e9");
    DBLog(u"second");
    // In the system code page (windows-1252 here).
    EXPECT_EQ(qvtest::ReadFile(path), "first caf\xe9\r\nsecond\r\n");
    DBLog(std::u16string(300, u'z').c_str());
    // Log lines are cut to 255 units, one more than prints, and the line end is added after the
    // cut.
    EXPECT_EQ(qvtest::ReadFile(path).size(), 12u + 8u + 255u + 2u);
    // Creating it again empties it.
    DBCreateLogFile(wide.c_str());
    EXPECT_EQ(qvtest::ReadFile(path), "");
}

TEST(DebugOutput, StepMarkerLeavesTheProgramKeySelected)
{
    ASSERT_EQ(InitRegistry(HKEY_CURRENT_USER, u"Software\\Other", 1), 1);
    ASSERT_EQ(WriteRegString(u"value", u"other"), 1);
    ASSERT_EQ(InitRegistry(HKEY_CURRENT_USER, u"Software\\Quorvel Software\\Quorvel", 1), 1);
    ASSERT_EQ(WriteRegString(u"value", u"program"), 1);
    // Selects the other key again; otherwise the program key would already be selected and the
    // reads below would prove nothing about DBRecStep.
    ASSERT_EQ(InitRegistry(HKEY_CURRENT_USER, u"Software\\Other", 0), 1);
    DBRecStep("step 3");
    WCHAR text[16];
    EXPECT_EQ(ReadRegString(u"value", text, 16), 1);
    EXPECT_EQ(std::u16string(text), u"program");
    EXPECT_EQ(ReadRegString(u"step", text, 16), 1);
    EXPECT_EQ(std::u16string(text), u"step 3");
}

TEST(DebugOutput, AlertCannotBeShownYet)
{
    EXPECT_EQ(DBAlert(u"text"), 0);
}

} // namespace
