// The web host over the layer's browser control, headless: the links of a
// report as the owner hears of them, the creation wait, printing with the
// program's page setup, and the recovery after a print that never ended.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/test_folder.h"
#include "platform/browser_testing.h"
#include "platform/dialog.h"
#include "platform/dialog_testing.h"
#include "platform/files.h"
#include "platform/gdi.h"
#include "platform/peer_process.h"
#include "platform/registry.h"
#include "platform/testing.h"
#include "platform/user.h"
#include "support/internet_clients.h"
#include "support/registry_access.h"
#include "support/web_host.h"

namespace {

// The page setup that printing takes its header, footer and margins from. It belongs to the user,
// so the tests check that it is put back after a print.
constexpr const char16_t* kPageSetupKey = u"Software\\Microsoft\\internet explorer\\pagesetup";
// Holds the "printfail" mark, which is 1 while a print has the program's page setup in place and 0
// once the user's is back.
constexpr const char16_t* kCommonKey = u"Software\\Quorvel Software\\Common";

// Messages a test posts to the owner to act inside the creation wait.
constexpr UINT kAdvanceClock = WM_APP + 20;
constexpr UINT kDestroyOwner = WM_APP + 21;

// Both conversions go unit by unit, which is right for ASCII text such as the paths and links used
// here.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }
std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// One message as the owner received it. The text is copied while the message is handled, so it can
// be compared after the pointer in lParam is no longer good.
struct Heard {
    UINT message;
    WPARAM wParam;
    std::u16string text; // of the link messages
    LPARAM lParam;
};

// Global because a window procedure cannot reach the fixture. Tests empty it just before the step
// they measure, since creating a host adds a notice of its own.
std::vector<Heard> g_heard;
// When set, the owner destroys this host from inside its handler for the next command link.
WebControlHost* g_destroyOnCommand = nullptr;

// Records what the host forwards, and plays the owner that moves the clock or destroys itself when
// a posted message says so.
LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kWebHostCommandLink:
    case kWebHostNavigationNotice:
        g_heard.push_back(Heard{message, wParam, reinterpret_cast<const char16_t*>(lParam), lParam});
        if (message == kWebHostCommandLink && g_destroyOnCommand) {
            WebControlHost* host = g_destroyOnCommand;
            // Cleared before the host is destroyed, so a command heard during the destruction
            // cannot destroy it a second time.
            g_destroyOnCommand = nullptr;
            DestroyEmbeddedWebControl(host);
        }
        return 0;
    // These are recorded and go no further. In particular WM_CLOSE does not reach DefWindowProcW,
    // which would destroy the owner.
    case WM_CONTEXTMENU:
    case WM_CLOSE:
    case WM_COMMAND:
    case WM_KEYDOWN: g_heard.push_back(Heard{message, wParam, u"", lParam}); return 0;
    case WM_SYSCOMMAND:
        g_heard.push_back(Heard{message, wParam, u"", lParam});
        return 0;
    case kAdvanceClock:
        // lParam more times after the messages that are waiting.
        QvAdvanceTestClock(static_cast<ULONGLONG>(wParam));
        // The message goes to the back of the queue again with lParam one less, so a first lParam
        // of 2 gives three steps of the clock.
        if (lParam > 0) PostMessageW(window, kAdvanceClock, wParam, lParam - 1);
        return 0;
    case kDestroyOwner: DestroyWindow(window); return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

// The folder whose pages the browser control lets run commands. GetTempPathW ends its path with a
// separator, so the name is added directly.
std::string OwnFolder()
{
    WCHAR temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    return Narrow(temp) + "webhost";
}

// Handles the waiting messages. The limit of 200 keeps a message that posts itself again from
// holding the test forever.
void Pump()
{
    MSG message;
    for (int round = 0; round < 200 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++round) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// A missing key, a missing value and an empty value all read as empty text; "present" tells the
// last from the other two. InitRegistry comes first because ReadRegString reads from the key it
// selects.
std::u16string ReadValue(const char16_t* key, const char16_t* name, bool* present = nullptr)
{
    WCHAR text[300] = {};
    const bool there = InitRegistry(HKEY_CURRENT_USER, key, 0) && ReadRegString(name, text, 300);
    if (present) *present = there;
    return text;
}

// Opening a key does not create it, so asking does not change the answer.
bool KeyExists(const char16_t* path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// Writes the named values and leaves the key's other values alone, which the restore test needs
// when it changes just the header.
void WriteValues(const char16_t* path, const std::vector<std::pair<const char16_t*, const char16_t*>>& values)
{
    ASSERT_TRUE(InitRegistry(HKEY_CURRENT_USER, path, 1));
    for (const auto& [name, text] : values) ASSERT_TRUE(WriteRegString(name, text));
}

// Gives each test a fresh owner window, an empty list of heard messages and the pages to show.
// Tests create the host themselves and have to destroy it before the owner goes in TearDown.
class WebHost : public testing::Test {
protected:
    void SetUp() override
    {
        // A window class can be registered once under its name, so the static keeps the first
        // result for all later tests.
        static const bool registered = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = OwnerProc;
            wc.lpszClassName = u"QvWebHostTestOwner";
            return RegisterClassW(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        // These globals outlive a test, and a test that stopped early may have left something in
        // them.
        g_heard.clear();
        g_destroyOnCommand = nullptr;
        owner_ = CreateWindowExW(0, u"QvWebHostTestOwner", u"Results", WS_OVERLAPPEDWINDOW, 40, 30, 500, 400,
                                 nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(owner_);
        // It has the same print link as the report but lies outside OwnFolder, so a difference in
        // behaviour comes from the place alone.
        foreign_ = qvtest::WriteFile(qvtest::ConfigFolder() + "/foreign/page.html",
                                     "<html><head><title>Foreign</title></head><body>"
                                     "<a id='print' href='cmd:PRINT'>Print</a></body></html>");
        // Four units of scheme and 296 of text make 300.
        const std::string longCommand = "cmd:" + std::string(296, 'X');
        // The link ids are the ones the link cases follow by name. The title matters too: the
        // printed PDF file is named after it.
        report_ = qvtest::WriteFile(
            OwnFolder() + "/report.html",
            "<!DOCTYPE html><html><head><title>Descriptive statistics</title></head><!--Quorvel--><body>"
            "<h1>Descriptive statistics</h1><p><a id='print' href='cmd:PRINT'>Print</a> "
            "<a id='upper' href='CMD:Copy'>Copy</a> "
            "<a id='long' href='" + longCommand + "'>Long</a> "
            "<a id='second' href='second.html'>Second</a> "
            "<a id='newwin' href='second.html' target='_blank'>New window</a></p></body></html>");
        second_ = qvtest::WriteFile(OwnFolder() + "/second.html",
                                    "<html><head><title>Second</title></head><body><p>Two</p></body></html>");
    }
    void TearDown() override
    {
        // Held loads and the test clock are switches outside the fixture. They are reset here so
        // that a test that stopped at a failed ASSERT does not stall the next one.
        QvBrowserHoldLoads(FALSE);
        QvReleaseTestClock();
        // Some tests have already destroyed the owner.
        if (IsWindow(owner_)) DestroyWindow(owner_);
        Pump();
    }

    // Looked up anew at each call, because the page window goes away with its host; the answer is
    // then null.
    HWND Page() const { return FindWindowExW(owner_, nullptr, QV_BROWSER_PAGE_CLASS, nullptr); }

    // Walks the browser's log and keeps the address of the latest load that completed. Cancelled,
    // dropped and held entries are passed over, so a link that goes nowhere leaves the answer as
    // it was.
    std::u16string Location()
    {
        WCHAR url[600] = {};
        std::u16string last;
        for (UINT i = 0;; ++i) {
            const int kind = QvBrowserLogEntry(Page(), i, url, 600);
            if (kind == 0) break;
            if (kind == QV_BROWSE_LOADED) last = url;
        }
        return last;
    }

    HWND owner_ = nullptr;
    std::string report_;
    std::string second_;
    std::string foreign_;
};

TEST_F(WebHost, CreationShowsTheFirstPageAndRecordsItsLastStep)
{
    WebControlHost* host = CreateEmbeddedWebControlW(owner_, Wide(report_).c_str(), 0);
    ASSERT_TRUE(host);
    HWND page = Page();
    ASSERT_TRUE(page) << "the page is a child of the owner";
    EXPECT_EQ(QvBrowserLogEntry(page, 0, nullptr, 0), QV_BROWSE_LOADED) << "loaded before the call returned";
    RECT client, placed;
    GetClientRect(owner_, &client);
    GetWindowRect(page, &placed);
    // A client rectangle starts at 0, 0, so its right and bottom are the width and height the page
    // must fill.
    EXPECT_EQ(placed.right - placed.left, client.right);
    EXPECT_EQ(placed.bottom - placed.top, client.bottom);
    EXPECT_EQ(ReadValue(u"Software\\Quorvel Software\\Quorvel", u"step"), u"WH12");
    EXPECT_EQ(DestroyEmbeddedWebControl(host), 1);
    EXPECT_FALSE(Page()) << "the page went with the host";
}

TEST_F(WebHost, AHiddenHostHasNoSizeUntilItIsPlaced)
{
    const std::string narrow = report_;
    // The last argument 1 asks for a hidden host, which starts with no width until
    // ResizeEmbeddedWebControl places it.
    WebControlHost* host = CreateEmbeddedWebControlA(owner_, narrow.c_str(), 1);
    ASSERT_TRUE(host);
    RECT placed;
    GetWindowRect(Page(), &placed);
    EXPECT_EQ(placed.right - placed.left, 0);
    EXPECT_EQ(ResizeEmbeddedWebControl(host, 10, 20, 300, 200), 1);
    GetWindowRect(Page(), &placed);
    // The host is placed in the owner's client coordinates, while GetWindowRect answers in screen
    // coordinates, so the expected corner is converted first.
    POINT origin{10, 20};
    ClientToScreen(owner_, &origin);
    EXPECT_EQ(placed.left, origin.x);
    EXPECT_EQ(placed.top, origin.y);
    EXPECT_EQ(placed.right - placed.left, 300);
    EXPECT_EQ(placed.bottom - placed.top, 200);
    DestroyEmbeddedWebControl(host);

    // The path has 310 characters. Refusing it matters because a cut address would name some other
    // file.
    const std::string tooLong = "/tmp/" + std::string(300, 'a') + ".html";
    EXPECT_FALSE(CreateEmbeddedWebControlA(owner_, tooLong.c_str(), 0)) << "a URL cut to 260 units is refused";
}

// What one link does: the browser control decides which links may run a
// command; the host forwards what the control raises.
struct LinkCase {
    const char* name;
    bool foreignPage;
    const char16_t* id;
    UINT heard; // 0: the owner hears nothing
    // The end of the expected text. It is compared as an ending, since the browser reports a
    // relative link such as second.html with its full address.
    const char* text;
    bool navigates;
    int logged; // the browser's last log entry
};

TEST_F(WebHost, LinksReachTheOwnerAsTheBrowserControlsRuleLetsThem)
{
    // A short command is cancelled in the browser and forwarded to the owner, so the page stays
    // where it is. The 300-unit command is cancelled too, but the owner hears nothing; the log
    // entry tells that apart from a link the browser dropped by itself.
    const LinkCase cases[] = {
        {"a command on a report", false, u"print", kWebHostCommandLink, "cmd:PRINT", false, QV_BROWSE_CANCELLED},
        {"the scheme in capitals is no command", false, u"upper", 0, "", false, QV_BROWSE_DROPPED},
        // Raised by the browser, cancelled by the host, never sent.
        {"a command of 300 units", false, u"long", 0, "", false, QV_BROWSE_CANCELLED},
        {"an own page", false, u"second", kWebHostNavigationNotice, "second.html", true, QV_BROWSE_LOADED},
        {"a new window", false, u"newwin", 0, "", false, QV_BROWSE_NO_WINDOW},
        {"a command on a page outside the own folders", true, u"print", 0, "", false, QV_BROWSE_DROPPED},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        WebControlHost* host = CreateEmbeddedWebControlW(owner_, Wide(c.foreignPage ? foreign_ : report_).c_str(), 0);
        ASSERT_TRUE(host);
        const std::u16string before = Location();
        // Creating the host has already sent a notice for the first page, which must not count as
        // an effect of the link.
        g_heard.clear();
        ASSERT_TRUE(QvBrowserFollowLink(Page(), QV_LINK_BY_ID, c.id, TRUE));
        Pump();
        if (c.heard == 0) {
            // The text after << is evaluated only when the check fails, that is when there is a
            // first entry to show.
            EXPECT_TRUE(g_heard.empty()) << Narrow(g_heard[0].text);
        } else {
            // It has to be an ASSERT, as the checks after it read the first entry.
            ASSERT_EQ(g_heard.size(), 1u);
            EXPECT_EQ(g_heard[0].message, c.heard);
            EXPECT_EQ(g_heard[0].wParam, 0u);
            const std::string text = Narrow(g_heard[0].text);
            // Checked first, because a shorter text would make the start position below wrap to a
            // huge number.
            ASSERT_GE(text.size(), strlen(c.text));
            EXPECT_EQ(text.substr(text.size() - strlen(c.text)), c.text);
        }
        EXPECT_EQ(Location() != before, c.navigates) << Narrow(Location());
        int last = 0;
        // Entry kind 0 marks the end of the log, so the loop leaves the kind of the last entry in
        // "last".
        for (UINT i = 0; QvBrowserLogEntry(Page(), i, nullptr, 0) != 0; ++i) last = QvBrowserLogEntry(Page(), i, nullptr, 0);
        EXPECT_EQ(last, c.logged);
        DestroyEmbeddedWebControl(host);
    }
}

TEST_F(WebHost, TheOwnerMayDestroyTheHostInsideItsCommandHandler)
{
    WebControlHost* host = CreateEmbeddedWebControlW(owner_, Wide(report_).c_str(), 0);
    ASSERT_TRUE(host);
    g_heard.clear();
    // The owner now destroys the host while the host is still delivering the command to it. The
    // control has to come back from that call without needing the host again.
    g_destroyOnCommand = host;
    ASSERT_TRUE(QvBrowserFollowLink(Page(), QV_LINK_BY_ID, u"print", TRUE));
    Pump();
    ASSERT_EQ(g_heard.size(), 1u);
    EXPECT_EQ(g_heard[0].text, u"cmd:PRINT");
    EXPECT_FALSE(Page());
}

TEST_F(WebHost, TheContextMenuIsTheOwnersAtTheScreenPoint)
{
    WebControlHost* host = CreateEmbeddedWebControlW(owner_, Wide(report_).c_str(), 0);
    ASSERT_TRUE(host);
    g_heard.clear();
    ASSERT_TRUE(QvBrowserRightClick(Page(), 30, 40));
    ASSERT_EQ(g_heard.size(), 1u);
    EXPECT_EQ(g_heard[0].message, static_cast<UINT>(WM_CONTEXTMENU));
    // The click is given in the page's client coordinates, but WM_CONTEXTMENU carries a screen
    // point.
    POINT expected{30, 40};
    ClientToScreen(Page(), &expected);
    EXPECT_EQ(GET_X_LPARAM(g_heard[0].lParam), expected.x);
    EXPECT_EQ(GET_Y_LPARAM(g_heard[0].lParam), expected.y);
    DestroyEmbeddedWebControl(host);
}

TEST_F(WebHost, ActionsAndCommandsReachTheBrowser)
{
    WebControlHost* host = CreateEmbeddedWebControlW(owner_, Wide(report_).c_str(), 0);
    ASSERT_TRUE(host);
    EXPECT_EQ(EmbeddedWebControlNavigate2(host, Wide(second_).c_str()), 1);
    // A load may end only when messages are handled, so each look at the log comes after a Pump.
    Pump();
    // 11 is the length of both "second.html" and "report.html".
    EXPECT_EQ(Narrow(Location()).substr(Narrow(Location()).size() - 11), "second.html");
    EXPECT_EQ(DoEmbeddedWebControlAction(host, kWebActionBack), 1);
    Pump();
    EXPECT_EQ(Narrow(Location()).substr(Narrow(Location()).size() - 11), "report.html");
    EXPECT_EQ(DoEmbeddedWebControlAction(host, kWebActionForward), 1);
    Pump();
    EXPECT_EQ(Narrow(Location()).substr(Narrow(Location()).size() - 11), "second.html");
    // The focus is put on the owner first, so that finding it on the page proves the action moved
    // it.
    SetFocus(owner_);
    EXPECT_EQ(DoEmbeddedWebControlAction(host, kWebActionFocusPage), 1);
    EXPECT_EQ(GetFocus(), Page());
    EXPECT_EQ(DoEmbeddedWebControlAction(host, 99), 1) << "an unknown action does nothing";

    EXPECT_EQ(QueryEmbeddedWebControlCommandStatus(host, OLECMDID_COPY), OLECMDF_SUPPORTED | OLECMDF_ENABLED);
    // A status is otherwise a set of flags and not negative, so -2 cannot be mistaken for one.
    EXPECT_EQ(QueryEmbeddedWebControlCommandStatus(host, OLECMDID_SPELL), -2);
    EXPECT_EQ(DoEmbeddedWebControlCommand(host, OLECMDID_SELECTALL), S_OK);
    EXPECT_EQ(DoEmbeddedWebControlCommand(host, OLECMDID_SPELL), OLECMDERR_E_NOTSUPPORTED);
    DestroyEmbeddedWebControl(host);
}

TEST_F(WebHost, ANullHostAnswersFailure)
{
    // Calls that answer yes or no give 0 for a null host. The command call has to give a failing
    // HRESULT instead, since 0 would be S_OK there.
    EXPECT_EQ(EmbeddedWebControlNavigate2(nullptr, u"about:blank"), 0);
    EXPECT_EQ(ResizeEmbeddedWebControl(nullptr, 0, 0, 1, 1), 0);
    EXPECT_EQ(DoEmbeddedWebControlAction(nullptr, kWebActionBack), 0);
    EXPECT_TRUE(FAILED(DoEmbeddedWebControlCommand(nullptr, OLECMDID_COPY)));
    EXPECT_EQ(QueryEmbeddedWebControlCommandStatus(nullptr, OLECMDID_COPY), -2);
    EXPECT_EQ(PrintEmbeddedWebControl(nullptr, 0, u"", u"", 1, 1, 1, 1), 0);
    EXPECT_EQ(DestroyEmbeddedWebControl(nullptr), 0);
    EXPECT_FALSE(CreateEmbeddedWebControlW(nullptr, u"about:blank", 0));
    EXPECT_FALSE(CreateEmbeddedWebControlW(owner_, nullptr, 0));
}

// ---------------------------------------------------------------------------
// The creation wait.

TEST_F(WebHost, CloseRequestsWaitForTheEndOfTheCreationAndCommandsAndKeysAreDropped)
{
    // Posted before the host is created, so they are already in the queue when the creation wait
    // starts handling messages.
    PostMessageW(owner_, WM_CLOSE, 0, 0);
    PostMessageW(owner_, WM_SYSCOMMAND, SC_CLOSE, 0);
    PostMessageW(owner_, WM_COMMAND, 100, 0);
    PostMessageW(owner_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    PostMessageW(owner_, WM_KEYDOWN, VK_RETURN, 0);
    WebControlHost* host = CreateEmbeddedWebControlW(owner_, Wide(report_).c_str(), 0);
    ASSERT_TRUE(host);
    ASSERT_EQ(g_heard.size(), 1u) << "inside the call, only the first page's notice";
    EXPECT_EQ(g_heard[0].message, kWebHostNavigationNotice);
    g_heard.clear();
    Pump();
    // The two close requests arrive in the order they were posted. The command, the minimize
    // request and the key are gone for good, so nothing acted on a host that was half made.
    ASSERT_EQ(g_heard.size(), 2u);
    EXPECT_EQ(g_heard[0].message, static_cast<UINT>(WM_CLOSE));
    EXPECT_EQ(g_heard[1].message, static_cast<UINT>(WM_SYSCOMMAND));
    EXPECT_EQ(g_heard[1].wParam, static_cast<WPARAM>(SC_CLOSE));
    DestroyEmbeddedWebControl(host);
}

TEST_F(WebHost, AnOwnerDestroyedDuringTheWaitGivesNoHost)
{
    // The owner handles this inside the wait. The creation must then notice that its window is
    // gone and answer null rather than a host without an owner.
    PostMessageW(owner_, kDestroyOwner, 0, 0);
    EXPECT_FALSE(CreateEmbeddedWebControlW(owner_, Wide(report_).c_str(), 0));
    EXPECT_FALSE(IsWindow(owner_));
}

TEST_F(WebHost, APageThatNeverCompletesLeavesAUsableHostAfterThirtySeconds)
{
    // With the clock standing still between steps, the wait ends at an exact time and the test
    // does not really take thirty seconds.
    QvSetTestClock(5000, nullptr);
    QvBrowserHoldLoads(TRUE);
    // Inside the wait, 10 s pass three times over.
    PostMessageW(owner_, kAdvanceClock, 10000, 2);
    const ULONGLONG start = GetTickCount64();
    WebControlHost* host = CreateEmbeddedWebControlW(owner_, Wide(report_).c_str(), 0);
    ASSERT_TRUE(host);
    // The three steps make 30000, so a wait that gave up one step early would show 20000.
    EXPECT_EQ(GetTickCount64() - start, 30000u) << "it waited exactly as long as the limit";
    EXPECT_EQ(QvBrowserLogEntry(Page(), 0, nullptr, 0), QV_BROWSE_HELD);
    // Loads are let through again to show that the host still navigates, although its first page
    // did not complete.
    QvBrowserHoldLoads(FALSE);
    EXPECT_EQ(EmbeddedWebControlNavigate2(host, Wide(second_).c_str()), 1);
    Pump();
    EXPECT_EQ(Narrow(Location()).substr(Narrow(Location()).size() - 11), "second.html");
    DestroyEmbeddedWebControl(host);
}

// ---------------------------------------------------------------------------
// Printing with the program's page setup.

struct SeenDuringPrint {
    std::u16string header, footer, marginLeft, background, printFail;
};

// Runs as a queued dialog answer, in the middle of PrintEmbeddedWebControl; the context is the
// caller's SeenDuringPrint.
void LookAtPageSetup(HWND, void* context)
{
    auto* seen = static_cast<SeenDuringPrint*>(context);
    seen->header = ReadValue(kPageSetupKey, u"header");
    seen->footer = ReadValue(kPageSetupKey, u"footer");
    seen->marginLeft = ReadValue(kPageSetupKey, u"margin_left");
    seen->background = ReadValue(kPageSetupKey, u"Print_Background");
    seen->printFail = ReadValue(kCommonKey, u"printfail");
}

// Adds a printer check and a folder for the printed files to the base fixture.
class WebHostPrint : public WebHost {
protected:
    void SetUp() override
    {
        WebHost::SetUp();
        WCHAR printer[256];
        DWORD size = 256;
        // The tests expect a PDF file they can read back, so they are skipped where another
        // printer is the default. TearDown still runs after a skip.
        if (!GetDefaultPrinterW(printer, &size) || std::u16string(printer) != u"PDF File") {
            GTEST_SKIP() << "the machine has a default print queue";
        }
        documents_ = qvtest::ConfigFolder() + "/printed";
        qvtest::WriteFile(documents_ + "/.keep", "");
        // The PDF printer saves into the user's documents folder, and this variable points that
        // folder into the test's own.
        setenv("XDG_DOCUMENTS_DIR", documents_.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("XDG_DOCUMENTS_DIR");
        QvClearDialogAnswers();
        WebHost::TearDown();
    }

    // Prints through the print dialog, looking at the page setup while the
    // dialog is open.
    SeenDuringPrint PrintReport()
    {
        SeenDuringPrint seen;
        WebControlHost* host = CreateEmbeddedWebControlW(owner_, Wide(report_).c_str(), 0);
        EXPECT_TRUE(host);
        // An ASSERT cannot be used in a function that returns a value, so the missing host is
        // handled by returning the empty record.
        if (!host) return seen;
        QvAnswerDialog(QV_DIALOG_PRINT);
        QvAnswerCall(LookAtPageSetup, &seen);
        QvAnswerPress(IDOK);
        EXPECT_EQ(PrintEmbeddedWebControl(host, 1, u"Quorvel &b&p", u"&w", 0.5, 0.6, 0.7, 0.8), 1);
        // No answer is left over, so the dialog did open and LookAtPageSetup filled the record.
        EXPECT_EQ(QvPendingDialogAnswers(), 0u);
        DestroyEmbeddedWebControl(host);
        return seen;
    }

    std::string documents_;
};

TEST_F(WebHostPrint, TheProgramsSetupIsUsedForThePrintAndNoKeyIsLeftWhereTheUserHadNone)
{
    const SeenDuringPrint seen = PrintReport();
    EXPECT_EQ(seen.header, u"Quorvel &b&p");
    EXPECT_EQ(seen.footer, u"&w");
    // The margin 0.5 is written as text with five decimals.
    EXPECT_EQ(seen.marginLeft, u"0.50000");
    EXPECT_EQ(seen.background, u"yes");
    EXPECT_EQ(seen.printFail, u"1") << "marked while the print runs";
    EXPECT_FALSE(qvtest::ReadFile(documents_ + "/Descriptive statistics.pdf").empty());
    // The user had no such key, so the key itself has to go, not just the values in it.
    EXPECT_FALSE(KeyExists(kPageSetupKey));
    EXPECT_EQ(ReadValue(kCommonKey, u"printfail"), u"0");
    EXPECT_EQ(ReadValue(kCommonKey, u"deltree"), u"0");
}

TEST_F(WebHostPrint, TheUsersOwnSetupIsAsBeforeValueByValue)
{
    // An empty background option and no bottom margin at all.
    WriteValues(kPageSetupKey, {{u"header", u"&w&bPage &p of &P"},
                                {u"footer", u"&u&b&d"},
                                {u"margin_left", u"0.750000"},
                                {u"margin_top", u"0.750000"},
                                {u"margin_right", u"0.750000"},
                                {u"Print_Background", u""}});
    const SeenDuringPrint seen = PrintReport();
    EXPECT_EQ(seen.header, u"Quorvel &b&p");
    EXPECT_EQ(seen.background, u"yes");
    // The text alone is not enough here: the absent margin_bottom and the empty Print_Background
    // both read as "". The "present" flag checks that the first was not created and the second not
    // removed.
    const struct {
        const char16_t* name;
        const char16_t* text;
        bool present;
    } expected[] = {{u"header", u"&w&bPage &p of &P", true}, {u"footer", u"&u&b&d", true},
                    {u"margin_left", u"0.750000", true},     {u"margin_top", u"0.750000", true},
                    {u"margin_right", u"0.750000", true},    {u"margin_bottom", u"", false},
                    {u"Print_Background", u"", true}};
    for (const auto& e : expected) {
        SCOPED_TRACE(Narrow(e.name));
        bool present = false;
        EXPECT_EQ(ReadValue(kPageSetupKey, e.name, &present), e.text);
        EXPECT_EQ(present, e.present);
    }
    EXPECT_EQ(ReadValue(kCommonKey, u"printfail"), u"0");
}

// A printer process killed while its print dialog is open: the next start
// puts the user's page setup back, once.
struct KilledPrintCase {
    const char* name;
    bool userHadSetup;
};

TEST_F(WebHost, AfterAPrintKilledMidwayTheNextStartRestoresThePageSetupOnce)
{
    const KilledPrintCase cases[] = {{"the user had a page setup", true}, {"the user had none", false}};
    for (const KilledPrintCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The first round leaves a page setup behind, which would give the second round's user one
        // as well.
        RemoveRegDir(HKEY_CURRENT_USER, kPageSetupKey);
        if (c.userHadSetup) {
            WriteValues(kPageSetupKey, {{u"header", u"Mine"}, {u"footer", u""}, {u"margin_left", u"1.0"}});
        }
        // The print runs in a process of its own, because killing it is the point: none of its
        // code gets to put the page setup back.
        qvtest::Helper printer(qvtest::ProgramBeside("qv_web_printer"), {report_});
        ASSERT_TRUE(printer.started());
        // The helper writes this line once its print is under way. Killing it sooner could find
        // the user's setup still in place and test nothing.
        ASSERT_EQ(printer.WaitForLine(), "printing");
        printer.Kill();
        EXPECT_EQ(ReadValue(kPageSetupKey, u"header"), u"From the program") << "killed with the program's setup in place";
        EXPECT_EQ(ReadValue(kCommonKey, u"printfail"), u"1");

        // This call plays the next start. It has to find the mark at 1, put the saved setup back
        // and set the mark to 0, which is what keeps a second start from restoring again.
        EXPECT_EQ(InitWebhostModule(nullptr, owner_, nullptr), 1);
        EXPECT_EQ(ReadValue(kCommonKey, u"printfail"), u"0");
        if (c.userHadSetup) {
            EXPECT_EQ(ReadValue(kPageSetupKey, u"header"), u"Mine");
            EXPECT_EQ(ReadValue(kPageSetupKey, u"margin_left"), u"1.0");
            // Starts as true, so the check passes only if ReadValue really found the value
            // missing.
            bool present = true;
            ReadValue(kPageSetupKey, u"Print_Background", &present);
            EXPECT_FALSE(present) << "the program's background option went with it";
            // Once: a later change of the user's stays.
            WriteValues(kPageSetupKey, {{u"header", u"Changed"}});
            InitWebhostModule(nullptr, owner_, nullptr);
            EXPECT_EQ(ReadValue(kPageSetupKey, u"header"), u"Changed");
        } else {
            EXPECT_FALSE(KeyExists(kPageSetupKey));
        }
    }
}

TEST_F(WebHost, InitWebhostModuleMakesAHiddenRichEditChild)
{
    EXPECT_EQ(InitWebhostModule(nullptr, owner_, nullptr), 1);
    // FindWindowExW also finds windows that are not shown, so the control can be looked up by its
    // class.
    HWND edit = FindWindowExW(owner_, nullptr, u"RichEdit20W", nullptr);
    ASSERT_TRUE(edit);
    EXPECT_FALSE(IsWindowVisible(edit));
    RECT r;
    GetWindowRect(edit, &r);
    EXPECT_EQ(r.right - r.left, 0);
}

// ---------------------------------------------------------------------------
// A whole page as one file.

TEST_F(WebHost, SaveWholePageWritesTheMessageOrLeavesTheOldFile)
{
    // The page links to this sheet by a relative name, so saving has to resolve it against the
    // page's own folder.
    qvtest::WriteFile(OwnFolder() + "/style.css", "h1 { color: navy; }");
    const std::string page = qvtest::WriteFile(
        OwnFolder() + "/styled.html",
        "<html><head><link rel='stylesheet' href='style.css'><title>T</title></head><body><h1>T</h1></body></html>");
    const std::string target = qvtest::ConfigFolder() + "/saved.mht";
    ASSERT_EQ(SaveWholePage(Wide(page).c_str(), Wide(target).c_str()), 1);
    const std::string saved = qvtest::ReadFile(target);
    // The saved page is one MIME message whose parts hold the page and the files it uses.
    EXPECT_NE(saved.find("multipart/related"), std::string::npos);
    EXPECT_NE(saved.find("style.css"), std::string::npos);

    // The target already holds a good copy from the step above, so a save that emptied the file
    // before reading the page would be caught by the comparison.
    EXPECT_EQ(SaveWholePage(Wide(OwnFolder() + "/missing.html").c_str(), Wide(target).c_str()), 0);
    EXPECT_EQ(qvtest::ReadFile(target), saved) << "the old file stays";
    // The file name alone has more than 300 characters, and a cut path would write to a file the
    // caller did not name.
    const std::u16string longPath = Wide(qvtest::ConfigFolder() + "/" + std::string(300, 'p') + ".mht");
    EXPECT_EQ(SaveWholePage(Wide(page).c_str(), longPath.c_str()), 0) << "a path cut to 260 units is refused";
}

} // namespace
