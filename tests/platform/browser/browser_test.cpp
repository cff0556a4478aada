/*
 * Drives a whole browser object through BrowserHost and checks what the owner window, the event
 * sink, the browser's log and the clipboard receive. The Browser fixture first writes a report
 * page with its companions into the own folder and a foreign page elsewhere; ShellBrowser also
 * puts a recording script in place of the desktop's opener. A test creates a host, starts an
 * action, pumps the queue and then looks at the results. The first load already leaves a notice,
 * events and a log entry, so tests either clear these or count them in.
 */
#include <chrono>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "browser_host.h"
#include "common/test_folder.h"
#include "platform/clipboard.h"
#include "platform/files.h"
#include "platform/registry.h"

namespace {

using qvtest::BrowserHost;

// Both convert unit by unit with no decoding, so they hold for ASCII only, which is enough for the
// paths and page texts used here.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }
std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

std::string OwnFolder()
{
    WCHAR temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The temp path ends in a separator, so the name is added without one. Pages below this folder
    // count as the program's own and may send commands.
    return Narrow(temp) + "pages";
}

// Pages here are not the program's own, so the same cmd: link that works in the report is dropped.
std::string ForeignFolder() { return qvtest::ConfigFolder() + "/foreign"; }

// The tests depend on details of this page: the link ids, the comment between head and body that
// copied HTML must carry, the &amp; that must reach the opener as a plain &, and the word FOREIGN,
// which SetUp replaces by a real URL.
const char kReportPage[] =
    "<!DOCTYPE html>\r\n<html><head><meta charset='utf-8'>"
    "<link id='MyStyles' rel='stylesheet' type='text/css' href='report.css'><title>Descriptive statistics</title>\r\n"
    "</head>\r\n<!--Quorvel--><body><p id='measureheight' style='font-size:12px'></p>\r\n"
    "<h1 id='heading'>Descriptive statistics</h1>"
    "<table id='results'><tr><th>n</th><th>Mean</th></tr><tr><td>12</td><td>4.5</td></tr></table>"
    "<p><a id='print' href='cmd:PRINT'>Print</a> <a id='cmx' href='cmx:PRINT'>Not a command</a> "
    "<a id='web' href='https://example.org/help?a=1&amp;b=2'>On the web</a> "
    "<a id='mail' href='mailto:someone@example.org'>Mail</a> "
    "<a id='newwin' href='second.html' target='_blank'>New window</a> "
    "<a id='second' href='second.html'>Second page</a> "
    "<a id='foreign' href='FOREIGN'>Elsewhere</a> "
    "<a id='anchor' href='#results'>Results</a> "
    "<a id='script' href='javascript:alert(1)'>Script</a></p>"
    "<img src='chart.png'></body></html>";

class Browser : public testing::Test {
protected:
    void SetUp() override
    {
        foreign_ = qvtest::WriteFile(ForeignFolder() + "/foreign.html",
                                     "<html><head><title>Foreign</title></head><body>"
                                     "<a id='print' href='cmd:PRINT'>Print</a></body></html>");
        std::string page = kReportPage;
        // The search minds case, so it skips the id 'foreign' and finds the seven letters of the
        // href.
        page.replace(page.find("FOREIGN"), 7, "file://" + foreign_);
        report_ = qvtest::WriteFile(OwnFolder() + "/report.html", page);
        qvtest::WriteFile(OwnFolder() + "/report.css", "body { color: black; }\r\n");
        // The length is given because the data contains NUL bytes; without it the string would
        // stop after the first eight bytes.
        qvtest::WriteFile(OwnFolder() + "/chart.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\0", 12));
        second_ = qvtest::WriteFile(OwnFolder() + "/second.html",
                                    "<html><head><title>Second</title></head><body><p>Two</p></body></html>");
    }

    std::string report_;
    std::string second_;
    std::string foreign_;
};

// What one link of the report page does, headless as on the display host.
struct LinkCase {
    const char16_t* id;
    bool userAction;
    int logged;             // the browser's log entry
    UINT ownerMessage;      // 0 for none
    const char* ownerUrl;   // the URL the owner is given
    bool viewChanges;
};

TEST_F(Browser, EachLinkOfAReportGoesWhereTheLinkRuleSends)
{
    // The two "print" rows differ in userAction alone, so they show that the same link is a
    // command for a click and nothing for a script.
    const LinkCase cases[] = {
        {u"print", true, QV_BROWSE_CANCELLED, qvtest::kCommandLink, "cmd:PRINT", false},
        {u"print", false, QV_BROWSE_DROPPED, 0, "", false}, // a timer script, not the user
        {u"cmx", true, QV_BROWSE_DROPPED, 0, "", false},    // shares two letters: no command
        {u"newwin", true, QV_BROWSE_NO_WINDOW, 0, "", false},
        {u"second", true, QV_BROWSE_LOADED, qvtest::kNavigationNotice, "second.html", true},
        {u"foreign", true, QV_BROWSE_DROPPED, 0, "", false},
        {u"anchor", true, QV_BROWSE_ANCHOR, 0, "", false},
        {u"script", true, QV_BROWSE_DROPPED, 0, "", false},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(Narrow(c.id) + (c.userAction ? " clicked" : " by script"));
        // A new host for each row keeps one link's navigation and log out of the next row.
        BrowserHost host;
        ASSERT_TRUE(host.Create(Wide(report_)));
        const std::u16string before = host.Location();
        // Create's own load has already sent a notice and fired events; without clearing, the
        // checks below would count them.
        host.messages().clear();
        host.events.clear();
        ASSERT_TRUE(QvBrowserFollowLink(host.page(), QV_LINK_BY_ID, c.id, c.userAction));
        EXPECT_TRUE(host.messages().empty()) << "nothing happens before the message loop runs";
        host.Pump();
        // Entry 0 is the load of the report, entry 1 what became of the link.
        ASSERT_EQ(host.Log().size(), 2u);
        EXPECT_EQ(host.Log()[1], c.logged);
        if (c.ownerMessage == 0) {
            EXPECT_TRUE(host.messages().empty());
        } else {
            ASSERT_EQ(host.messages().size(), 1u);
            EXPECT_EQ(host.messages()[0].message, c.ownerMessage);
            const std::string url = Narrow(host.messages()[0].url);
            // Only the end is compared, because the page's links are relative and the owner gets a
            // full URL: for "second.html" that is the last 11 characters of a file URL.
            EXPECT_EQ(url.substr(url.size() - strlen(c.ownerUrl)), c.ownerUrl);
        }
        EXPECT_EQ(host.Location() != before, c.viewChanges) << Narrow(host.Location());
        const bool newWindowAsked = std::find(host.events.begin(), host.events.end(), DISPID_NEWWINDOW2) != host.events.end();
        // Compared as two booleans, so the event must come for the _blank link and must stay away
        // for the others.
        EXPECT_EQ(newWindowAsked, c.logged == QV_BROWSE_NO_WINDOW);
    }
}

TEST_F(Browser, ACommandLinkOnAForeignPageNeverReachesTheOwner)
{
    BrowserHost host;
    ASSERT_TRUE(host.Create(Wide(foreign_))) << "the program may show any file page";
    host.messages().clear();
    ASSERT_TRUE(QvBrowserFollowLink(host.page(), QV_LINK_BY_TEXT, u"Print", TRUE));
    host.Pump();
    // Invoke forwards each BeforeNavigate2 it gets to the owner, so an empty list means that the
    // browser dropped the link before firing the event.
    EXPECT_TRUE(host.messages().empty());
    EXPECT_EQ(host.Log().back(), QV_BROWSE_DROPPED);
    // Nor does the program's own Navigate2 of a command, which no user asked for.
    host.Navigate(u"cmd:EXIT");
    EXPECT_TRUE(host.messages().empty());
}

TEST_F(Browser, TheOwnerMayCloseTheViewInsideACommandLink)
{
    BrowserHost host;
    ASSERT_TRUE(host.Create(Wide(report_)));
    host.destroyOnCommand = true;
    ASSERT_TRUE(QvBrowserFollowLink(host.page(), QV_LINK_BY_ID, u"print", TRUE));
    // Both links are queued before any message is dispatched. The first closes the view from
    // inside Invoke, so the second comes up when its page no longer exists.
    ASSERT_TRUE(QvBrowserFollowLink(host.page(), QV_LINK_BY_ID, u"second", TRUE)) << "queued behind it";
    host.Pump();
    ASSERT_EQ(host.messages().size(), 2u) << "the page's notice, then the command; nothing after the close";
    EXPECT_EQ(host.messages()[1].message, qvtest::kCommandLink);
    // page() searches the owner's children again, so null proves that the window itself is gone
    // and not just the host's pointer.
    EXPECT_EQ(host.page(), nullptr);
    EXPECT_EQ(host.browser(), nullptr);
}

// Catches what the browser hands to the desktop: QV_OPENER names a script that writes its
// arguments to a file, one per line.
class ShellBrowser : public Browser {
protected:
    void SetUp() override
    {
        Browser::SetUp();
        record_ = qvtest::ConfigFolder() + "/opened.txt";
        // Opened takes the existence of this file as its signal, so a leftover from an earlier run
        // would be read as the new result.
        unlink(record_.c_str());
        // The script writes to a side file and then renames it. The rename within one folder
        // happens in one step, so Opened cannot read a half-written record.
        const std::string opener = qvtest::WriteFile(qvtest::ConfigFolder() + "/opener.sh",
                                                     "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.tmp\"\nmv \"$0.tmp\" \"" +
                                                         record_ + "\"\n");
        chmod(opener.c_str(), 0700);
        setenv("QV_OPENER", opener.c_str(), 1);
    }
    // The environment belongs to the whole process, so the variable would otherwise reach later
    // tests.
    void TearDown() override { unsetenv("QV_OPENER"); }
    std::string Opened()
    {
        // The opener runs on its own time, with nothing to wait on, so the file is polled: 500
        // tries of 10 ms, about five seconds, before the text that makes the comparison fail.
        for (int i = 0; i < 500; ++i) {
            if (access(record_.c_str(), F_OK) == 0) return qvtest::ReadFile(record_);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return "<the opener did not run>";
    }
    std::string record_;
};

TEST_F(ShellBrowser, AWebLinkIsAnnouncedThenOpenedOnTheDesktopAndTheViewStays)
{
    BrowserHost host;
    ASSERT_TRUE(host.Create(Wide(report_)));
    const std::u16string before = host.Location();
    host.messages().clear();
    ASSERT_TRUE(QvBrowserFollowLink(host.page(), QV_LINK_BY_ID, u"web", TRUE));
    host.Pump();
    ASSERT_EQ(host.messages().size(), 1u);
    EXPECT_EQ(host.messages()[0].message, qvtest::kNavigationNotice);
    EXPECT_EQ(Narrow(host.messages()[0].url), "https://example.org/help?a=1&b=2");
    // The script ends each argument with a line feed, so this one line shows that the URL arrived
    // as a single argument, with nothing cut off at the '&'.
    EXPECT_EQ(Opened(), "https://example.org/help?a=1&b=2\n");
    EXPECT_EQ(host.Location(), before);
    EXPECT_EQ(host.Log().back(), QV_BROWSE_SHELL);
}

TEST_F(Browser, TheCreationWaitEndsWithNavigateCompleteAndTheEventsComeInOrder)
{
    BrowserHost host;
    ASSERT_TRUE(host.Create(Wide(report_)));
    const std::vector<DISPID> expected = {DISPID_BEFORENAVIGATE2, DISPID_NAVIGATECOMPLETE2, DISPID_DOCUMENTCOMPLETE};
    // Create goes by NavigateComplete2, but its Pump runs on through the queue, so
    // DocumentComplete has been recorded too.
    EXPECT_EQ(host.events, expected);
    ASSERT_EQ(host.messages().size(), 1u);
    EXPECT_EQ(host.messages()[0].message, qvtest::kNavigationNotice);
    EXPECT_EQ(Narrow(host.Location()), "file://" + report_);
    BSTR title = nullptr;
    ASSERT_EQ(host.browser()->get_LocationName(&title), S_OK);
    EXPECT_EQ(std::u16string(title), u"Descriptive statistics");
    SysFreeString(title);
    WCHAR text[400];
    ASSERT_GT(QvBrowserPageText(host.page(), text, 400), 0);
    // Lines of the page text end in a plain line feed; the clipboard test below expects CR LF for
    // the same table.
    EXPECT_NE(std::u16string(text).find(u"n\tMean\n12\t4.5"), std::u16string::npos) << Narrow(text);
    // The page window is the one the host's focus action looks for.
    EXPECT_EQ(FindWindowExW(host.owner(), nullptr, u"Internet Explorer_Server", nullptr), host.page());
}

TEST_F(Browser, AHeldLoadNeverCompletesUntilStopped)
{
    BrowserHost host;
    // Set before Create so that the very first load is caught. Create then returns false although
    // the view exists, which is why browser() can still be used.
    QvBrowserHoldLoads(TRUE);
    EXPECT_FALSE(host.Create(Wide(report_)));
    EXPECT_FALSE(host.navigationComplete);
    VARIANT_BOOL busy = VARIANT_FALSE;
    host.browser()->get_Busy(&busy);
    EXPECT_EQ(busy, VARIANT_TRUE);
    EXPECT_EQ(host.Log().back(), QV_BROWSE_HELD);
    // A hold left on would also catch the Navigate at the end of the test.
    QvBrowserHoldLoads(FALSE);
    EXPECT_EQ(host.browser()->Stop(), S_OK);
    host.browser()->get_Busy(&busy);
    EXPECT_EQ(busy, VARIANT_FALSE);
    EXPECT_TRUE(host.Navigate(Wide(report_))) << "the host stays usable";
}

TEST_F(Browser, AMissingPageShowsTheErrorPageStillCompletesAndARefreshRevivesIt)
{
    // These characters have a meaning in URLs, in HTML or in both. A plain path is escaped on its
    // way to a URL, so the error page shows them as %3C %26 %22 %27 %3E, in the order of the name.
    const std::string missing = OwnFolder() + "/later <&\"'>.html";
    BrowserHost host;
    EXPECT_TRUE(host.Create(Wide(missing))) << "the host's wait ends";
    EXPECT_EQ(host.Log().back(), QV_BROWSE_ERROR_PAGE);
    WCHAR text[600];
    QvBrowserPageText(host.page(), text, 600);
    EXPECT_NE(std::u16string(text).find(u"cannot be shown"), std::u16string::npos);
    EXPECT_NE(std::u16string(text).find(u"%3C%26%22%27%3E"), std::u16string::npos) << Narrow(text);
    // A URL given as it stands is escaped, so it stays text and never becomes markup.
    host.Navigate(Wide("file://" + OwnFolder() + "/x<b>&'\"</p><script>.html"));
    QvBrowserPageText(host.page(), text, 600);
    // The characters appear in the page's text just as given. Had they gone into the error page as
    // markup, <b> and </p> would have vanished from it.
    EXPECT_NE(std::u16string(text).find(u"x<b>&'\"</p><script>.html"), std::u16string::npos) << Narrow(text);
    // Goes back to the missing page, since the refresh below has to act on that one.
    host.Navigate(Wide("file://" + missing));

    qvtest::WriteFile(missing, "<html><head><title>Here now</title></head><body>Ready</body></html>");
    VARIANT level;
    VariantInit(&level);
    level.vt = VT_I2;
    level.iVal = REFRESH_COMPLETELY;
    // The refresh must ask for the URL that failed, not for the error page on show; the file
    // written just above is what it should find.
    ASSERT_EQ(host.browser()->Refresh2(&level), S_OK);
    host.Pump();
    EXPECT_EQ(host.Log().back(), QV_BROWSE_LOADED);
    QvBrowserPageText(host.page(), text, 600);
    // The whole text is compared, so nothing of the error page may remain.
    EXPECT_EQ(std::u16string(text), u"Ready");
}

TEST_F(Browser, AHiddenViewIsEmptyUntilResized)
{
    BrowserHost host;
    // The second argument asks for a view of no size; Create still succeeds, so the load does not
    // depend on the view having an area.
    ASSERT_TRUE(host.Create(Wide(report_), true));
    RECT rect;
    GetWindowRect(host.page(), &rect);
    EXPECT_EQ(rect.right - rect.left, 0);
    EXPECT_EQ(rect.bottom - rect.top, 0);
    host.browser()->put_Left(0);
    host.browser()->put_Top(0);
    host.browser()->put_Width(300);
    host.browser()->put_Height(200);
    // A client rectangle starts at 0,0, so right and bottom are the width and height just set.
    GetClientRect(host.page(), &rect);
    EXPECT_EQ(rect.right, 300);
    EXPECT_EQ(rect.bottom, 200);
}

TEST_F(Browser, HistoryGoesBackAndForward)
{
    BrowserHost host;
    ASSERT_TRUE(host.Create(Wide(report_)));
    EXPECT_EQ(host.browser()->GoBack(), E_FAIL) << "nothing before the first page";
    ASSERT_TRUE(host.Navigate(Wide(second_)));
    // GoBack only starts the navigation; the location is read after the queue has been pumped.
    ASSERT_EQ(host.browser()->GoBack(), S_OK);
    host.Pump();
    EXPECT_EQ(Narrow(host.Location()), "file://" + report_);
    ASSERT_EQ(host.browser()->GoForward(), S_OK);
    host.Pump();
    EXPECT_EQ(Narrow(host.Location()), "file://" + second_);
    // The second page is the newest entry, so there is nothing further forward, just as GoBack
    // failed at the first.
    EXPECT_EQ(host.browser()->GoForward(), E_FAIL);
    ASSERT_EQ(host.browser()->GoHome(), S_OK);
    host.Pump();
    // Home is the report here, the first page this host was given.
    EXPECT_EQ(Narrow(host.Location()), "file://" + report_);
    EXPECT_EQ(host.browser()->GoSearch(), E_NOTIMPL) << "the program never searches";
}

TEST_F(Browser, ARightClickAsksTheContainerAtTheScreenPoint)
{
    BrowserHost host;
    ASSERT_TRUE(host.Create(Wide(report_)));
    host.messages().clear();
    // No Pump follows: the click goes through ShowContextMenu and SendMessageW to the owner before
    // this call returns.
    ASSERT_TRUE(QvBrowserRightClick(host.page(), 30, 20));
    ASSERT_EQ(host.messages().size(), 1u);
    EXPECT_EQ(host.messages()[0].message, static_cast<UINT>(WM_CONTEXTMENU));
    POINT expected{30, 20};
    // The click is given in the page's client coordinates, while the menu message carries screen
    // coordinates, so the expected point is converted in the same way.
    ClientToScreen(host.page(), &expected);
    EXPECT_EQ(GET_X_LPARAM(host.messages()[0].lParam), expected.x);
    EXPECT_EQ(GET_Y_LPARAM(host.messages()[0].lParam), expected.y);
}

// A command with the answer and flags its query must give and the result of running it.
struct CommandCase {
    OLECMDID id;
    HRESULT query;
    int flags;
    HRESULT exec;
};

TEST_F(Browser, AReadOnlyPageEnablesOnlyCopyAndSelectAll)
{
    // There are three groups: commands that work on a page which cannot be edited, editing
    // commands that are known but disabled, and commands that are not supported at all. Copy is
    // run first, with nothing selected yet, and must succeed all the same.
    const CommandCase cases[] = {
        {OLECMDID_COPY, S_OK, OLECMDF_SUPPORTED | OLECMDF_ENABLED, S_OK},
        {OLECMDID_SELECTALL, S_OK, OLECMDF_SUPPORTED | OLECMDF_ENABLED, S_OK},
        {OLECMDID_CUT, S_OK, OLECMDF_SUPPORTED, OLECMDERR_E_DISABLED},
        {OLECMDID_PASTE, S_OK, OLECMDF_SUPPORTED, OLECMDERR_E_DISABLED},
        {OLECMDID_UNDO, S_OK, OLECMDF_SUPPORTED, OLECMDERR_E_DISABLED},
        {OLECMDID_DELETE, S_OK, OLECMDF_SUPPORTED, OLECMDERR_E_DISABLED},
        {OLECMDID_ZOOM, OLECMDERR_E_NOTSUPPORTED, 0, OLECMDERR_E_NOTSUPPORTED},
        {OLECMDID_FIND, OLECMDERR_E_NOTSUPPORTED, 0, OLECMDERR_E_NOTSUPPORTED},
        {OLECMDID_SAVEAS, OLECMDERR_E_NOTSUPPORTED, 0, OLECMDERR_E_NOTSUPPORTED},
    };
    BrowserHost host;
    ASSERT_TRUE(host.Create(Wide(report_)));
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.id));
        // Starts with a bit that no row expects, so a query that leaves the flags untouched is
        // noticed, even where 0 is the right answer.
        OLECMDF flags = static_cast<OLECMDF>(0x40);
        EXPECT_EQ(host.browser()->QueryStatusWB(c.id, &flags), c.query);
        EXPECT_EQ(static_cast<int>(flags), c.flags);
        EXPECT_EQ(host.browser()->ExecWB(c.id, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, nullptr), c.exec);
    }
}

TEST_F(Browser, BadArgumentsFailWithoutHarm)
{
    BrowserHost host;
    ASSERT_TRUE(host.Create(Wide(report_)));
    IWebBrowser2* browser = host.browser();
    EXPECT_EQ(browser->Navigate2(nullptr, nullptr, nullptr, nullptr, nullptr), E_POINTER);
    VARIANT number;
    VariantInit(&number);
    number.vt = VT_I4;
    number.lVal = 7;
    EXPECT_EQ(browser->Navigate2(&number, nullptr, nullptr, nullptr, nullptr), E_INVALIDARG);
    VARIANT nullText;
    VariantInit(&nullText);
    nullText.vt = VT_BSTR;
    EXPECT_EQ(browser->Navigate2(&nullText, nullptr, nullptr, nullptr, nullptr), E_INVALIDARG);
    VARIANT loop;
    VariantInit(&loop);
    // A reference that points to itself: code that follows references without a limit would never
    // come back from it.
    loop.vt = VT_VARIANT | VT_BYREF;
    loop.pvarVal = &loop;
    EXPECT_EQ(browser->Navigate2(&loop, nullptr, nullptr, nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(browser->Invoke(DISPID_BEFORENAVIGATE2, GUID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr,
                              nullptr),
              E_INVALIDARG);
    // 9 lies outside the defined execution options, which run from 0 to 3, so even a command that
    // is enabled must be refused.
    EXPECT_EQ(browser->ExecWB(OLECMDID_COPY, static_cast<OLECMDEXECOPT>(9), nullptr, nullptr), E_INVALIDARG);
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(u"wait");
    EXPECT_EQ(browser->ExecWB(OLECMDID_PRINT, OLECMDEXECOPT_DONTPROMPTUSER, &text, nullptr), E_INVALIDARG);
    VariantClear(&text);
    EXPECT_EQ(browser->QueryStatusWB(OLECMDID_COPY, nullptr), E_POINTER);
    EXPECT_EQ(browser->get_LocationURL(nullptr), E_POINTER);
    // The one entry is the report's own load.
    EXPECT_EQ(host.Log().size(), 1u) << "nothing was navigated";
}

// The published "HTML Format" header: the number after `key`.
long HeaderNumber(const std::string& text, const std::string& key)
{
    const size_t at = text.find(key);
    if (at == std::string::npos) return -1;
    // stol stops at the line's end and reads the padding zeros as part of a decimal number.
    return std::stol(text.substr(at + key.size(), 10));
}

TEST_F(Browser, CopyPutsTheSelectionsTextAndMarkedHtmlOnTheClipboard)
{
    BrowserHost host;
    ASSERT_TRUE(host.Create(Wide(report_)));
    ASSERT_TRUE(QvBrowserSelect(host.page(), u"results"));
    // A failed selection must leave the earlier one in place: the copy below still has to deliver
    // the results table.
    EXPECT_FALSE(QvBrowserSelect(host.page(), u"no-such-id"));
    ASSERT_EQ(host.browser()->ExecWB(OLECMDID_COPY, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, nullptr), S_OK);

    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE unicode = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(unicode, nullptr);
    // The clipboard owns this memory and it may go once the clipboard is closed, so the text is
    // used, and the HTML below copied, before CloseClipboard.
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(GlobalLock(unicode))), u"n\tMean\r\n12\t4.5");
    GlobalUnlock(unicode);
    // Registering a name that is already registered returns the same format number, so this finds
    // the block the browser stored.
    HANDLE htmlBlock = GetClipboardData(RegisterClipboardFormatW(u"HTML Format"));
    ASSERT_NE(htmlBlock, nullptr);
    const std::string html(static_cast<const char*>(GlobalLock(htmlBlock)));
    GlobalUnlock(htmlBlock);
    CloseClipboard();

    // Searching backwards from position 0 can match only at the very start, so this is a "starts
    // with" test.
    EXPECT_EQ(html.rfind("Version:0.9\r\n", 0), 0u);
    const long startHtml = HeaderNumber(html, "StartHTML:");
    const long endHtml = HeaderNumber(html, "EndHTML:");
    const long start = HeaderNumber(html, "StartFragment:");
    const long end = HeaderNumber(html, "EndFragment:");
    // These checks come before the casts below: a negative difference turned into size_t would be
    // a huge length.
    ASSERT_GT(start, startHtml);
    ASSERT_GT(end, start);
    EXPECT_EQ(endHtml, static_cast<long>(html.size()));
    EXPECT_EQ(html.substr(static_cast<size_t>(startHtml), 6), "<html>");
    const std::string head = html.substr(static_cast<size_t>(startHtml), static_cast<size_t>(start - startHtml));
    EXPECT_NE(head.find("<!--Quorvel-->"), std::string::npos) << "the page's own marker, before the fragment";
    const std::string fragment = html.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
    EXPECT_EQ(fragment.rfind("<table id=\"results\">", 0), 0u) << fragment;
    EXPECT_NE(fragment.find("<td>12</td>"), std::string::npos);
    // The end marker is 18 characters long and must begin exactly where the fragment ends, which
    // pins EndFragment to the byte.
    EXPECT_EQ(html.substr(static_cast<size_t>(end), 18), "<!--EndFragment-->");
}

TEST_F(Browser, SelectAllCopiesTheBodyAndAForeignPageCarriesNoMarker)
{
    BrowserHost host;
    ASSERT_TRUE(host.Create(Wide(foreign_)));
    ASSERT_EQ(host.browser()->ExecWB(OLECMDID_SELECTALL, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, nullptr), S_OK);
    ASSERT_EQ(host.browser()->ExecWB(OLECMDID_COPY, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, nullptr), S_OK);
    ASSERT_TRUE(OpenClipboard(nullptr));
    const std::string html(static_cast<const char*>(GlobalLock(GetClipboardData(RegisterClipboardFormatW(u"HTML Format")))));
    CloseClipboard();
    // Searches the whole block, header included, so the name may not appear anywhere in what a
    // foreign page copies.
    EXPECT_EQ(html.find("Quorvel"), std::string::npos);
    // The source has single quotes; copied markup is written anew with double ones.
    EXPECT_NE(html.find("<a id=\"print\" href=\"cmd:PRINT\">Print</a>"), std::string::npos) << html;
}

TEST(BrowserVersion, TheSystemsBrowserIsVersionEleven)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Internet Explorer", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    // Both values must give version 11, whichever of them a caller reads.
    for (const char16_t* name : {u"svcVersion", u"Version"}) {
        WCHAR text[64] = {};
        // The size is in bytes, 128 for 64 two-byte characters. The query overwrites it with the
        // length of the data, so it is set again for each name.
        DWORD size = sizeof text;
        DWORD type = 0;
        ASSERT_EQ(RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
        EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
        EXPECT_EQ(std::u16string(text).substr(0, 3), u"11.");
    }
    RegCloseKey(key);
}

} // namespace
