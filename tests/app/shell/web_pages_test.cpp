// The program's web pages: the address of every page, the three ways to a
// browser seen through the shell layer's launch recorder (nothing is
// started), a browser named by a registry fixture, and base addresses that
// must never reach the desktop's opener.
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/program_version.h"
#include "app/base/settings_key.h"
#include "app/shell/web_pages.h"
#include "common/test_folder.h"
#include "platform/registry.h"
#include "platform/testing.h"
#include "shell_fixture.h"

namespace {

struct Launches {
    // The whole argument list of each start, with the program first.
    std::vector<std::vector<std::string>> started;
    // The answer of each start in turn; a start beyond them succeeds.
    std::vector<bool> answers;
};

// Copies the arguments, so the record doesn't depend on the caller's pointers, then answers by
// position. With answers {false, false} the first two starts fail and the third, at index 2, lies
// beyond the list and succeeds.
BOOL Record(void* context, int argc, const char* const* argv)
{
    auto* launches = static_cast<Launches*>(context);
    launches->started.emplace_back(argv, argv + argc);
    const size_t n = launches->started.size() - 1;
    return n < launches->answers.size() ? launches->answers[n] : TRUE;
}

// Keeps the low byte of each code unit, which is enough for the ASCII addresses and paths compared
// here.
std::string Narrow(std::u16string_view text) { return std::string(text.begin(), text.end()); }

// The last of the three ways, reached when the registered browser and the opener have both failed.
const std::string kSystemBrowser = "/usr/bin/sensible-browser";

class WebPages : public qvtest::StartedProgram {
protected:
    void SetUp() override
    {
        StartedProgram::SetUp();
        QvSetLaunchRecorder(Record, &launches_);
        ASSERT_TRUE(OpenUserSettingsKey(true));
    }
    void TearDown() override
    {
        // Done before the fixture goes away, as the recorder points at launches_.
        QvSetLaunchRecorder(nullptr, nullptr);
        StartedProgram::TearDown();
    }
    static void SetBrowserCommand(const std::u16string& command)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u"HTTP\\shell\\open\\command", 0, nullptr, 0, KEY_WRITE, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        // The null name sets the key's default value. The size is in bytes and includes the
        // terminator: a command of 10 characters takes (10 + 1) * 2 = 22.
        RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                       static_cast<DWORD>((command.size() + 1) * 2));
        RegCloseKey(key);
    }
    // A program file that the registry can name as the browser.
    static std::string MakeBrowser()
    {
        const std::string path = qvtest::WriteFile(qvtest::ConfigFolder() + "/web/browser.exe", "#!/bin/sh\n");
        // Gives the owner the right to execute it, so that it can pass for a program; the recorder
        // keeps it from being run.
        chmod(path.c_str(), 0700);
        return path;
    }
    // Uses the program's own builder. The launch tests compare against it, and
    // EveryPageHasItsAddress checks it against written-out paths.
    static std::string Address(int32_t page)
    {
        NameString address;
        BuildWebPageAddress(page, address.span());
        return Narrow(address.view());
    }
    Launches launches_;
};

TEST_F(WebPages, EveryPageHasItsAddress)
{
    const std::string base = Narrow(std::u16string_view(kDefaultWebSiteAddress));
    const std::string version = Narrow(std::u16string_view(ProgramVersionText));
    ASSERT_FALSE(version.empty());
    const char* const paths[12] = {"index.php",   "index.php", "faq.php",   "feedback.php",
                                   "manual/index.php", "update.php?version=", "index.php", "index.php",
                                   "contact.php", "history.php", "manual/scripts.php", "index.php"};
    for (int32_t page = 0; page < 12; ++page) {
        // Page 5 alone carries the program's version, appended to its open query.
        const std::string expected = base + paths[page] + (page == 5 ? version : "");
        EXPECT_EQ(Address(page), expected) << "page " << page;
    }
    // A number below the table falls back to the start page.
    EXPECT_EQ(Address(-1), base + "index.php");
    // The setting names another site; a missing closing slash is supplied.
    WriteSettingString(kWebSiteAddressSetting, u"http://mirror.example.org/qv");
    EXPECT_EQ(Address(2), "http://mirror.example.org/qv/faq.php");
}

TEST_F(WebPages, TheRegisteredBrowserGetsTheAddressAsItsOneArgument)
{
    const std::string browser = MakeBrowser();
    // The quoted path is the program and "%1" marks the address. The recorded start must hold just
    // these two: the words -osint and -url are dropped.
    SetBrowserCommand(u"\"" + std::u16string(browser.begin(), browser.end()) + u"\" -osint -url \"%1\"");
    RunCommandHelpLink(4);
    ASSERT_EQ(launches_.started.size(), 1u);
    EXPECT_EQ(launches_.started[0], (std::vector<std::string>{browser, Address(4)}));
    EXPECT_TRUE(qvtest::SeenBoxes().empty());
}

TEST_F(WebPages, WithoutABrowserTheOpenerGetsTheAddressBare)
{
    RunCommandHelpLink(5);
    ASSERT_EQ(launches_.started.size(), 1u);
    // Two entries, the opener and the address; which program serves as opener is not checked.
    ASSERT_EQ(launches_.started[0].size(), 2u);
    EXPECT_EQ(launches_.started[0][1], Address(5)) << "no quotation marks around it";
    EXPECT_TRUE(qvtest::SeenBoxes().empty());
}

TEST_F(WebPages, EachWayThatFailsHandsOnToTheNext)
{
    const std::string browser = MakeBrowser();
    // Here the path stands without quotation marks, which must work as well.
    SetBrowserCommand(std::u16string(browser.begin(), browser.end()) + u" %1");
    // Two refusals push the command through to the third way, which succeeds for lack of a further
    // answer.
    launches_.answers = {false, false};
    RunCommandHelpLink(9);
    ASSERT_EQ(launches_.started.size(), 3u);
    EXPECT_EQ(launches_.started[0][0], browser);
    EXPECT_EQ(launches_.started[1].back(), Address(9));
    EXPECT_EQ(launches_.started[2], (std::vector<std::string>{kSystemBrowser, Address(9)}));
    EXPECT_TRUE(qvtest::SeenBoxes().empty());

    // All three fail: the error box, and nothing else.
    launches_ = {{}, {false, false, false}};
    qvtest::AnswerBox(IDOK);
    RunCommandHelpLink(9);
    EXPECT_EQ(launches_.started.size(), 3u);
    ASSERT_EQ(qvtest::SeenBoxes().size(), 1u);
    EXPECT_EQ(qvtest::SeenBoxes()[0], qvtest::Ui(897));
}

// The opener starts programs and opens local files: a base address that is
// not of the web, or that could split or end the argument, starts nothing.
TEST_F(WebPages, ABaseAddressThatIsNotOfTheWebStartsNothing)
{
    // The first five have another scheme or none, in small and capital letters. The next five
    // start correctly but hold a space, a quotation mark, a tab or a line break. The last shows
    // that the scheme must match as a whole, not just begin with "https".
    const char16_t* const bases[] = {u"file:///x",
                                     u"FILE:///etc/passwd",
                                     u"/usr/bin/xterm",
                                     u"javascript:alert(1)",
                                     u"ftp://example.org/",
                                     u"https://example.org/a b/",
                                     u"https://example.org/\"x\"",
                                     u"https://example.org/'x'",
                                     u"https://example.org/\t",
                                     u"https://example.org/\n--x",
                                     u"httpsx://example.org/"};
    for (const char16_t* base : bases) {
        SCOPED_TRACE(Narrow(base));
        WriteSettingString(kWebSiteAddressSetting, std::u16string_view(base));
        qvtest::SeenBoxes().clear();
        launches_ = {};
        // Each base brings up one box, so an answer is registered in every round.
        qvtest::AnswerBox(IDOK);
        RunCommandHelpLink(1);
        EXPECT_TRUE(launches_.started.empty());
        ASSERT_EQ(qvtest::SeenBoxes().size(), 1u);
        EXPECT_EQ(qvtest::SeenBoxes()[0], qvtest::Ui(897));
        // The builder itself gives an empty address for such a base, so no caller gets a part of
        // it to pass on.
        EXPECT_EQ(Address(1), "");
    }
}

} // namespace
