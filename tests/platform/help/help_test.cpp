// Context help, headless: topics of a fixture help folder shown in the help
// window through the web-browser control, its Back, Forward and Home
// buttons, missing topics, and the link rule on help pages.
#include <chrono>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/test_folder.h"
#include "platform/browser_testing.h"
#include "platform/com.h"
#include "platform/help.h"
#include "platform/user.h"

namespace {

// Asks for help topics through HtmlHelpW and checks what the browser page in the help window then
// shows. The suite builds one help folder and a script that takes the place of the desktop's
// opener and writes its arguments to a file. Tests show a topic, pump the message queue and
// compare the page text, the topic log or the script's file. Nothing here empties the log, so
// tests that read it count its entries first and look at the next index.
std::u16string W(const std::string& text) { return std::u16string(text.begin(), text.end()); }
// Keeps the low byte of each UTF-16 unit, with no encoding step, so it is right only for ASCII
// such as the topic names used here.
std::string N(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// Handles the messages already queued and returns without waiting for more. The cap of 200 ends
// the loop even if handling one message keeps posting another.
void Pump()
{
    MSG message;
    for (int round = 0; round < 200 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++round) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

class HelpTopics : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A copy of the fixture folder with a link that leads out of it.
        folder_ = qvtest::ConfigFolder() + "/program/help/en";
        for (const char* page : {"index.htm", "print_setup.htm", "graph_window.htm"}) {
            qvtest::WriteFile(folder_ + "/" + page, qvtest::ReadFile(std::string(QV_TEST_DATA_DIR "/en/") + page));
        }
        qvtest::WriteFile(qvtest::ConfigFolder() + "/program/secret.htm", "<html><body>secret</body></html>");
        symlink("../secret.htm", (folder_ + "/outside.htm").c_str());
        record_ = qvtest::ConfigFolder() + "/opened.txt";
        // The script writes one argument per line to a temporary name and then renames it, so that
        // Opened, which waits for the file to exist, finds it complete.
        const std::string opener = qvtest::WriteFile(qvtest::ConfigFolder() + "/opener.sh",
                                                     "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.tmp\"\nmv \"$0.tmp\" \"" +
                                                         record_ + "\"\n");
        chmod(opener.c_str(), 0700);
        setenv("QV_OPENER", opener.c_str(), 1);
    }
    // Clears what would outlive the test: the help window, desktop mode and the opener's file. A
    // file left behind would make the next Opened call return at once with an old address.
    void TearDown() override
    {
        HtmlHelpW(nullptr, nullptr, HH_CLOSE_ALL, 0);
        QvShowHelpOnDesktop(FALSE);
        unlink(record_.c_str());
    }

    // Shows a topic as context help does: the folder, "::/" and the topic.
    HWND Show(const std::string& topic)
    {
        HWND window = HtmlHelpW(nullptr, W(folder_ + "::/" + topic).c_str(), HH_DISPLAY_TOPIC, 0);
        Pump();
        return window;
    }
    static HWND Page(HWND window) { return FindWindowExW(window, nullptr, QV_BROWSER_PAGE_CLASS, nullptr); }
    static std::string Text(HWND window)
    {
        // Zeroed, so a call that writes nothing gives an empty string.
        WCHAR text[2000] = {};
        QvBrowserPageText(Page(window), text, 2000);
        return N(text);
    }
    static void Press(HWND window, int button)
    {
        // Sent, not posted: the command has been handled when the call returns, and Pump then
        // handles what it posted.
        SendMessageW(window, WM_COMMAND, button, 0);
        Pump();
    }
    static std::string Opened()
    {
        // The opener runs as its own process, so this polls for about 5 seconds, 500 tries 10 ms
        // apart. The fallback text makes the comparison fail readably.
        for (int i = 0; i < 500; ++i) {
            if (access(record_.c_str(), F_OK) == 0) return qvtest::ReadFile(record_);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return "<the opener did not run>";
    }
    // Probes indexes from 0 until one answers 0, so the count is also the index the next topic
    // shown will get.
    static int Entries()
    {
        int n = 0;
        while (QvHelpTopicEntry(static_cast<UINT>(n), nullptr, 0) != 0) ++n;
        return n;
    }

    static std::string folder_;
    static std::string record_;
};

std::string HelpTopics::folder_;
std::string HelpTopics::record_;

TEST_F(HelpTopics, ATopicShowsItsPageInTheHelpWindowAndIsRecorded)
{
    const int before = Entries();
    HWND window = Show("print_setup.htm");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_NE(Text(window).find("Choose the printer and the paper"), std::string::npos) << Text(window);
    WCHAR topic[64];
    EXPECT_EQ(QvHelpTopicEntry(static_cast<UINT>(before), topic, 64), QV_HELP_SHOWN);
    EXPECT_EQ(std::u16string(topic), u"print_setup.htm");
    // The one help window shows the next topic; a folder written with a
    // final separator names the same folder.
    EXPECT_EQ(HtmlHelpW(nullptr, W(folder_ + "/::/graph_window.htm").c_str(), HH_DISPLAY_TOPIC, 0), window);
    Pump();
    EXPECT_NE(Text(window).find("A graph is shown"), std::string::npos);
    // No Pump follows, so the window has to be gone when the call returns.
    HtmlHelpW(nullptr, nullptr, HH_CLOSE_ALL, 0);
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(HelpTopics, BackForwardAndHomeWalkTheTopicsShown)
{
    HWND window = Show("print_setup.htm");
    Show("graph_window.htm");
    Press(window, QV_HELP_BACK);
    EXPECT_NE(Text(window).find("Print setup"), std::string::npos) << Text(window);
    Press(window, QV_HELP_FORWARD);
    EXPECT_NE(Text(window).find("The graph window"), std::string::npos) << Text(window);
    // The contents page was never asked for by this test, so it cannot come from the history.
    Press(window, QV_HELP_HOME);
    EXPECT_NE(Text(window).find("Help contents"), std::string::npos) << Text(window);
    // A link between topics is a help page's own navigation.
    Show("print_setup.htm");
    ASSERT_TRUE(QvBrowserFollowLink(Page(window), QV_LINK_BY_ID, u"next", TRUE));
    Pump();
    EXPECT_NE(Text(window).find("A graph is shown"), std::string::npos) << Text(window);
}

TEST_F(HelpTopics, TopicsOutsideTheFolderAreMissingTopics)
{
    // The last topic holds markup. Put into the page unescaped, its tag would vanish from the text
    // and its &amp; would read back as a bare &, so the search for the topic below would fail.
    const char* topics[] = {
        "no_such_topic.htm", "../x.htm", "..", "sub/print_setup.htm", "sub\\print_setup.htm",
        "https://www.quorvel.invalid/x.htm", "file:print_setup.htm", "outside.htm", "<img src=x onerror=alert(1) &amp;.htm",
    };
    for (const char* topic : topics) {
        SCOPED_TRACE(topic);
        const int before = Entries();
        HWND window = Show(topic);
        ASSERT_NE(window, nullptr);
        const std::string text = Text(window);
        EXPECT_NE(text.find("Help topic not found"), std::string::npos) << text;
        EXPECT_NE(text.find(topic), std::string::npos) << "the page names the topic, as text: " << text;
        EXPECT_EQ(text.find("secret"), std::string::npos);
        WCHAR recorded[64];
        EXPECT_EQ(QvHelpTopicEntry(static_cast<UINT>(before), recorded, 64), QV_HELP_MISSING);
        EXPECT_EQ(N(recorded), topic);
    }
    // A folder that is not there has no topics at all.
    HWND window = HtmlHelpW(nullptr, W(folder_ + "/none::/print_setup.htm").c_str(), HH_DISPLAY_TOPIC, 0);
    Pump();
    EXPECT_NE(Text(window).find("Help topic not found"), std::string::npos);
}

TEST_F(HelpTopics, AWebLinkOnAHelpPageGoesToTheDesktopAndOtherFilesNowhere)
{
    HWND window = Show("graph_window.htm");
    ASSERT_TRUE(QvBrowserFollowLink(Page(window), QV_LINK_BY_ID, u"web", TRUE));
    Pump();
    // One argument gives one line, so this also shows that the opener was given the address and
    // nothing else.
    EXPECT_EQ(Opened(), "https://www.quorvel.invalid/manual\n");
    EXPECT_NE(Text(window).find("A graph is shown"), std::string::npos) << "the help window stays";
    ASSERT_TRUE(QvBrowserFollowLink(Page(window), QV_LINK_BY_ID, u"outside", TRUE));
    Pump();
    EXPECT_NE(Text(window).find("A graph is shown"), std::string::npos) << Text(window);
}

TEST_F(HelpTopics, OnTheDesktopTheTopicOpensInTheDesktopsBrowser)
{
    QvShowHelpOnDesktop(TRUE);
    // No help window is made in this mode, hence the null handle.
    EXPECT_EQ(Show("print_setup.htm"), nullptr);
    EXPECT_EQ(Opened(), "file://" + folder_ + "/print_setup.htm\n");
}

TEST_F(HelpTopics, TheOtherHelpCommands)
{
    DWORD cookie = 0;
    HtmlHelpW(nullptr, u"", HH_INITIALIZE, reinterpret_cast<DWORD_PTR>(&cookie));
    EXPECT_NE(cookie, 0u);
    HWND window = Show("index.htm");
    ASSERT_NE(window, nullptr);
    // Handing back the cookie from HH_INITIALIZE closes the open window as well.
    HtmlHelpW(nullptr, nullptr, HH_UNINITIALIZE, cookie);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(HtmlHelpW(nullptr, W(folder_).c_str(), 0x000F /* a help context */, 55), nullptr);
    // Read straight after the refused call, since later calls on the thread may change the last
    // error.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    EXPECT_TRUE(WinHelpW(nullptr, nullptr, HELP_QUIT, 0));
    EXPECT_FALSE(WinHelpW(nullptr, u"quorvel.hlp", HELP_CONTEXT, 55));
}

} // namespace
