// The web-browser control on the display host (run under Xvfb): WebKit shows
// the page over the layer's picture, runs the page's scripts, and its links
// and right clicks, played by another X client (xdotool), go through the
// same link rule as headless.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../browser/browser_host.h"
#include "common/test_folder.h"
#include "desktop_program.h"
#include "pump_until.h"
#include "platform/clipboard.h"
#include "platform/files.h"
#include "platform/gdi.h"
#include "platform/gdi_files.h"
#include "platform/help.h"
#include "platform/host.h"
#include "platform/registry.h"
#include "platform/testing.h"

namespace {

using qvtest::BrowserHost;
using qvtest::PumpUntil;

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The colour of a screen pixel, from a screenshot of the whole screen.
COLORREF ScreenPixel(POINT at)
{
    // Flushed first, because the screenshot is taken by another program, which sees only what has
    // reached the X server.
    QvHostFlush();
    const std::string path = qvtest::ConfigFolder() + "/screen.png";
    qvtest::DesktopProgramOutput({"import", "-window", "root", "png24:" + path});
    HBITMAP shot = QvLoadBitmapFile(Wide(path).c_str());
    // CLR_INVALID equals no RGB value, so under PumpUntil a failed shot just leads to another try.
    if (!shot) return CLR_INVALID;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, shot);
    const COLORREF colour = GetPixel(dc, at.x, at.y);
    // A bitmap cannot be deleted while it is selected in a DC, so the old one goes back first.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(shot);
    return colour;
}

// The colour of a page point in the saved picture of the owner window.
COLORREF PicturePixel(HWND owner, HWND page, int x, int y)
{
    const std::string path = qvtest::ConfigFolder() + "/picture.png";
    QvHostFlush(); // the display's events, the engine's answers among them
    if (!QvSaveWindowPicture(owner, Wide(path).c_str())) return CLR_INVALID;
    HBITMAP picture = QvLoadBitmapFile(Wide(path).c_str());
    if (!picture) return CLR_INVALID;
    POINT p{x, y};
    ClientToScreen(page, &p);
    RECT r;
    GetWindowRect(owner, &r);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, picture);
    // The picture starts at the owner's outer corner, frame included, so the point goes from page
    // to screen and then loses the window's origin: with the owner at (40, 30), screen point (348,
    // 360) is picture point (308, 330).
    const COLORREF colour = GetPixel(dc, p.x - r.left, p.y - r.top);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(picture);
    return colour;
}

POINT OnScreen(HWND page, int x, int y)
{
    POINT p{x, y};
    ClientToScreen(page, &p);
    return p;
}

// Button 1 is left, 3 right. The click comes from another process through the X server and is
// handled only when this program pumps messages, so callers wait for its effect with PumpUntil.
void Click(POINT p, int button = 1)
{
    qvtest::DesktopProgramOutput({"xdotool", "mousemove", std::to_string(p.x), std::to_string(p.y), "click", std::to_string(button)});
}

// The tests click by these positions: (100, 40) is the middle of the link, which covers 20 to 180
// by 20 to 60; (100, 120) is the middle of the toggle, 100 to 140 down; (300, 300) lies on neither
// and shows the body's background. Moving a block here means moving the points.
const char kStyle[] =
    "<style>body{margin:0;background:#3366cc}"
    "#cmd{position:absolute;left:20px;top:20px;width:160px;height:40px;display:block;background:#ffffff}"
    "#toggle{position:absolute;left:20px;top:100px;width:160px;height:40px;background:#00ff00}</style>";

class BrowserOnDisplay : public testing::Test {
protected:
    // The host is started once for the suite; started_ then decides for each test whether it runs.
    static void SetUpTestSuite() { started_ = QvStartDisplayHost() != FALSE; }

    void SetUp() override
    {
        if (!started_) GTEST_SKIP() << "no display (run under run-under-xvfb)";
        WCHAR temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        std::string folder;
        // Narrows unit by unit, so the temporary folder's path has to be ASCII. GetTempPathW ends
        // it with a separator, which is why names are appended without one.
        for (const WCHAR* p = temp; *p; ++p) folder += static_cast<char>(*p);
        const std::string body = std::string("<body><a id='cmd' href='cmd:PRINT'>Print</a>") +
                                 "<div id='toggle' onclick=\"document.body.style.background='#cc3333'\"></div>"
                                 "<h1 style='margin-top:200px'>Descriptive statistics</h1></body></html>";
        // The own page lies in the temporary folder and carries the Quorvel marker comment. The
        // foreign page below has the same style and body but neither the folder nor the marker, so
        // a difference in how its link is treated comes from those two.
        own_ = qvtest::WriteFile(folder + "display/report.html",
                                 std::string("<html><head>") + kStyle + "<title>Report</title></head><!--Quorvel-->" + body);
        foreign_ = qvtest::WriteFile(qvtest::ConfigFolder() + "/foreign/page.html",
                                     std::string("<html><head>") + kStyle + "<title>Foreign</title></head>" + body);
    }

    // Creates the view on a shown owner and waits for the page.
    bool Open(BrowserHost& host, const std::string& page)
    {
        MoveWindow(host.owner(), 40, 30, 500, 400, TRUE);
        ShowWindow(host.owner(), SW_SHOW);
        UpdateWindow(host.owner());
        host.Create(Wide(page));
        // True only if navigation finished within 15 seconds; painting may come later, which is
        // why the tests go on to ScreenShows.
        return PumpUntil([&] { return host.navigationComplete; }, 15000);
    }

    // Waits until the screen shows `colour` at the page's client point.
    bool ScreenShows(BrowserHost& host, int x, int y, COLORREF colour)
    {
        // Takes a new screenshot at each try, so the page may paint at any time within 15 seconds.
        return PumpUntil([&] { return ScreenPixel(OnScreen(host.page(), x, y)) == colour; }, 15000);
    }

    static bool started_;
    std::string own_;
    std::string foreign_;
};

bool BrowserOnDisplay::started_ = false;

TEST_F(BrowserOnDisplay, WebKitShowsTheReportRunsItsScriptAndItsCommandLinkReachesTheOwner)
{
    BrowserHost host;
    ASSERT_TRUE(Open(host, own_));
    EXPECT_TRUE(ScreenShows(host, 300, 300, RGB(0x33, 0x66, 0xCC))) << "the page's own background, where the page is";
    EXPECT_TRUE(PumpUntil([&] { return PicturePixel(host.owner(), host.page(), 300, 300) == RGB(0x33, 0x66, 0xCC); }, 20000));
    // Drops what loading the page has sent, so the count below is of the clicks alone.
    host.messages().clear();
    Click(OnScreen(host.page(), 100, 120));
    EXPECT_TRUE(ScreenShows(host, 300, 300, RGB(0xCC, 0x33, 0x33))) << "the page's script ran on the click";
    // The window's picture is the engine's snapshot, which follows the script.
    EXPECT_TRUE(PumpUntil([&] { return PicturePixel(host.owner(), host.page(), 300, 300) == RGB(0xCC, 0x33, 0x33); }, 20000))
        << std::hex << PicturePixel(host.owner(), host.page(), 300, 300);
    Click(OnScreen(host.page(), 100, 40));
    EXPECT_TRUE(PumpUntil([&] { return !host.messages().empty(); }, 10000));
    ASSERT_EQ(host.messages().size(), 1u);
    EXPECT_EQ(host.messages()[0].message, qvtest::kCommandLink);
    EXPECT_EQ(host.messages()[0].url, u"cmd:PRINT");

    host.messages().clear();
    // Clear of link and toggle. Kept to compare with the message, since WM_CONTEXTMENU carries
    // screen coordinates.
    const POINT right = OnScreen(host.page(), 250, 250);
    Click(right, 3);
    ASSERT_TRUE(PumpUntil([&] { return !host.messages().empty(); }, 10000));
    EXPECT_EQ(host.messages()[0].message, static_cast<UINT>(WM_CONTEXTMENU));
    EXPECT_EQ(GET_X_LPARAM(host.messages()[0].lParam), right.x);
    EXPECT_EQ(GET_Y_LPARAM(host.messages()[0].lParam), right.y);
}

LRESULT CALLBACK CoverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A new window's user data is 0, so 1 there means that a left click reached the cover.
    if (message == WM_LBUTTONDOWN) SetWindowLongPtrW(window, GWLP_USERDATA, 1);
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(BrowserOnDisplay, AWindowOverThePageShowsAndTakesTheClicksWhereItLies)
{
    BrowserHost host;
    ASSERT_TRUE(Open(host, own_));
    ASSERT_TRUE(ScreenShows(host, 100, 40, RGB(0xFF, 0xFF, 0xFF))) << "the page's link";
    // Give the engine's picture of the page time to follow what it shows.
    ASSERT_TRUE(PumpUntil([&] { return PicturePixel(host.owner(), host.page(), 300, 300) == RGB(0x33, 0x66, 0xCC); }, 20000));
    // A window of the same owner over the link, above the page, as another
    // document window lies over a results window.
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = CoverProc;
    wc.hbrBackground = CreateSolidBrush(RGB(0xCC, 0x33, 0x33));
    wc.lpszClassName = u"QvTestCover";
    RegisterClassExW(&wc);
    RECT pageRect{};
    GetWindowRect(host.page(), &pageRect);
    // A child is placed in its parent's client coordinates, so the page's corner is taken from the
    // screen to the owner.
    POINT corner{pageRect.left, pageRect.top};
    ScreenToClient(host.owner(), &corner);
    // In page coordinates the cover spans 60 to 210 by 10 to 90: over the link's middle at (100,
    // 40), clear of (300, 300).
    HWND cover = CreateWindowExW(0, u"QvTestCover", u"", WS_CHILD | WS_VISIBLE, corner.x + 60, corner.y + 10, 150, 80,
                                 host.owner(), nullptr, nullptr, nullptr);
    ASSERT_TRUE(cover);
    SetWindowPos(cover, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    UpdateWindow(cover);
    EXPECT_TRUE(ScreenShows(host, 100, 40, RGB(0xCC, 0x33, 0x33))) << "the window over the page, not the page";
    EXPECT_TRUE(ScreenShows(host, 300, 300, RGB(0x33, 0x66, 0xCC))) << "the page where nothing covers it";
    host.messages().clear();
    Click(OnScreen(host.page(), 100, 40));
    EXPECT_TRUE(PumpUntil([&] { return GetWindowLongPtrW(cover, GWLP_USERDATA) == 1; }, 10000)) << "the click is the cover's";
    // The condition never holds, so this pumps for half a second and gives a wrongly followed link
    // time to report itself before the check.
    PumpUntil([] { return false; }, 500);
    EXPECT_TRUE(host.messages().empty()) << "the link under the cover was not followed";

    // Gone again, the whole page shows and its link answers.
    DestroyWindow(cover);
    EXPECT_TRUE(ScreenShows(host, 100, 40, RGB(0xFF, 0xFF, 0xFF)));
    Click(OnScreen(host.page(), 100, 40));
    EXPECT_TRUE(PumpUntil([&] { return !host.messages().empty(); }, 10000));
    UnregisterClassW(u"QvTestCover", nullptr);
    DeleteObject(wc.hbrBackground);
}

TEST_F(BrowserOnDisplay, KeysReachThePageThroughTheMessageLoop)
{
    WCHAR temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::string folder;
    for (const WCHAR* p = temp; *p; ++p) folder += static_cast<char>(*p);
    const std::string page = qvtest::WriteFile(
        folder + "display/keys.html",
        std::string("<html><head>") + kStyle + "</head><body onkeydown=\"if(event.key=='x')"
        "document.body.style.background='#cc3333'\"><p>Keys</p></body></html>");
    BrowserHost host;
    ASSERT_TRUE(Open(host, page));
    ASSERT_TRUE(ScreenShows(host, 300, 300, RGB(0x33, 0x66, 0xCC)));
    // Keys go to the window with the focus, so the click comes first, on a point without a link.
    Click(OnScreen(host.page(), 300, 300));
    EXPECT_TRUE(PumpUntil([&] { return GetFocus() == host.page(); }, 5000)) << "the click gave the page the focus";
    qvtest::DesktopProgramOutput({"xdotool", "key", "x"});
    EXPECT_TRUE(ScreenShows(host, 300, 300, RGB(0xCC, 0x33, 0x33)));
}

TEST_F(BrowserOnDisplay, APagesScriptMayNotReadOtherFiles)
{
    WCHAR temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::string folder;
    for (const WCHAR* p = temp; *p; ++p) folder += static_cast<char>(*p);
    // In the reader page's own folder, so the refusal has to hold even for a neighbour. The file
    // has to exist, or a failed read would look like a refused one.
    qvtest::WriteFile(folder + "display/secret.txt", "the user's data");
    // Green when the read was refused, red when the page got the file.
    const std::string page = qvtest::WriteFile(
        folder + "display/reader.html",
        std::string("<html><head>") + kStyle + "</head><body><script>"
        "var x=new XMLHttpRequest();x.onload=function(){document.body.style.background=x.responseText?'#ff0000':'#00ff00';};"
        "x.onerror=function(){document.body.style.background='#00ff00';};"
        "try{x.open('GET','secret.txt');x.send();}catch(e){document.body.style.background='#00ff00';}"
        "</script></body></html>");
    BrowserHost host;
    ASSERT_TRUE(Open(host, page));
    // Blue, the page's first colour, would mean that the script gave no result at all.
    EXPECT_TRUE(ScreenShows(host, 300, 300, RGB(0x00, 0xFF, 0x00)));
}

TEST_F(BrowserOnDisplay, ThePageIsClippedToItsOwnersClientArea)
{
    BrowserHost host;
    ASSERT_TRUE(Open(host, own_));
    // The page reaches over the owner's frame and caption: only the part
    // inside the client area shows.
    host.browser()->put_Left(-60);
    // With these values the page spans -60 to 840 both ways in the owner's client area, while the
    // owner is 500 by 400, so it passes every edge.
    host.browser()->put_Top(-60);
    host.browser()->put_Width(900);
    host.browser()->put_Height(900);
    RECT frame;
    GetWindowRect(host.owner(), &frame);
    POINT client{0, 0};
    ClientToScreen(host.owner(), &client);
    // Makes sure that the point 2 below the frame's top, used below, is in the caption and not in
    // the client area.
    ASSERT_GT(client.y - frame.top, 4);
    // This is page point (310, 310), since the page starts at -60: plain background.
    const POINT inside{client.x + 250, client.y + 250};
    EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(inside) == RGB(0x33, 0x66, 0xCC); }, 15000));
    const POINT caption{client.x + 250, frame.top + 2};
    EXPECT_NE(ScreenPixel(caption), RGB(0x33, 0x66, 0xCC)) << "the caption stays the layer's";
    EXPECT_NE(ScreenPixel(POINT{frame.right + 20, client.y + 250}), RGB(0x33, 0x66, 0xCC)) << "nothing beyond the window";
}

TEST_F(BrowserOnDisplay, TheSameLinkOnAForeignPageDoesNothing)
{
    BrowserHost host;
    ASSERT_TRUE(Open(host, foreign_));
    ASSERT_TRUE(ScreenShows(host, 300, 300, RGB(0x33, 0x66, 0xCC)));
    host.messages().clear();
    Click(OnScreen(host.page(), 100, 40));
    // Waiting for the log entry shows that the click was handled; only then does an empty message
    // list prove anything.
    EXPECT_TRUE(PumpUntil([&] { return host.Log().back() == QV_BROWSE_DROPPED; }, 10000));
    EXPECT_TRUE(host.messages().empty());
}

TEST_F(BrowserOnDisplay, AMissingPageShowsTheErrorPageAndStillCompletes)
{
    BrowserHost host;
    EXPECT_TRUE(Open(host, qvtest::ConfigFolder() + "/no/such/page.html"));
    EXPECT_EQ(host.Log().back(), QV_BROWSE_ERROR_PAGE);
    EXPECT_TRUE(ScreenShows(host, 300, 300, RGB(0xFF, 0xFF, 0xFF))) << "the error page, not the last page";
}

TEST_F(BrowserOnDisplay, CopiedHtmlReachesTheDesktopWithTheMarker)
{
    BrowserHost host;
    ASSERT_TRUE(Open(host, own_));
    ASSERT_EQ(host.browser()->ExecWB(OLECMDID_SELECTALL, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, nullptr), S_OK);
    ASSERT_EQ(host.browser()->ExecWB(OLECMDID_COPY, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, nullptr), S_OK);
    // xclip is a separate X client, so this reads what other programs would be given, not the
    // layer's own copy.
    const std::string html = qvtest::DesktopProgramOutput({"xclip", "-o", "-selection", "clipboard", "-t", "text/html"});
    EXPECT_NE(html.find("<!--Quorvel-->"), std::string::npos) << html;
    // The file has single quotes around the style, the clipboard double ones: the markup is
    // written out anew from the loaded page.
    EXPECT_NE(html.find("<h1 style=\"margin-top:200px\">Descriptive statistics</h1>"), std::string::npos) << html;
}

TEST_F(BrowserOnDisplay, CopyTakesWhatTheUserSelectedInThePage)
{
    // The page selects its table's second row itself, as a user's drag would.
    WCHAR temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::string folder;
    for (const WCHAR* p = temp; *p; ++p) folder += static_cast<char>(*p);
    const std::string page = qvtest::WriteFile(
        folder + "display/selected.html",
        "<html><head><meta charset='utf-8'><title>Selected</title></head><!--Quorvel--><body onload=\"var r=document.createRange();"
        "r.selectNode(document.getElementById('row'));getSelection().addRange(r);\"><table><tr><td>n</td><td>Mean</td>"
        "</tr><tr id='row'><td>12</td><td>caf\xC3\xA9</td></tr></table></body></html>");
    BrowserHost host;
    ASSERT_TRUE(Open(host, page));
    PumpUntil([] { return false; }, 500); // the page's own script runs after the load
    ASSERT_EQ(host.browser()->ExecWB(OLECMDID_COPY, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, nullptr), S_OK);
    const std::string html = qvtest::DesktopProgramOutput({"xclip", "-o", "-selection", "clipboard", "-t", "text/html"});
    EXPECT_NE(html.find("<!--Quorvel-->"), std::string::npos) << html;
    // The é is U+00E9, 233 in decimal, and is written as a character reference in the HTML.
    EXPECT_NE(html.find("<td>12</td><td>caf&#233;</td>"), std::string::npos) << html;
    EXPECT_EQ(html.find("Mean"), std::string::npos) << "only the selection: " << html;
    // The plain text separates the cells with a tab and keeps the é as its UTF-8 bytes C3 A9; the
    // match is exact, with no line break after the row.
    EXPECT_EQ(qvtest::DesktopProgramOutput({"xclip", "-o", "-selection", "clipboard"}), "12\tcaf\xC3\xA9");
}

// Stores the page setup that printing reads. In header and footer &b parts left, centre and right,
// &d and &t give date and time, &p and &P the page and the page count. "Footer left&b&bpage &p of
// &P" so leaves the centre empty and puts "page 1 of 3" at the right.
void WritePageSetup(const std::u16string& background)
{
    HKEY key = nullptr;
    // A failed ASSERT leaves this helper only; the calling test goes on.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Microsoft\\internet explorer\\pagesetup", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::pair<const char16_t*, std::u16string> values[] = {
        {u"header", u"Quorvel - version 1.0 &b&b&d &t"}, {u"footer", u"Footer left&b&bpage &p of &P"},
        {u"margin_left", u"0.75000"}, {u"margin_top", u"0.75000"}, {u"margin_right", u"0.75000"},
        {u"margin_bottom", u"0.75000"}, {u"Print_Background", background}};
    for (const auto& [name, value] : values) {
        // The size is in bytes and counts the null: "yes" takes (3 + 1) * 2 = 8.
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(char16_t)));
    }
    RegCloseKey(key);
}

TEST_F(BrowserOnDisplay, PrintingToThePdfPrinterStampsHeaderAndFooterOnEveryPage)
{
    WCHAR printer[256];
    DWORD size = 256;
    // With another default printer the job would go to a real queue and leave no file to examine.
    if (!GetDefaultPrinterW(printer, &size) || std::u16string(printer) != u"PDF File") {
        GTEST_SKIP() << "the machine has a default print queue";
    }
    const std::string documents = qvtest::ConfigFolder() + "/printed";
    // The PDF printer writes into the user's documents folder, which this points at the test's
    // own.
    setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
    WCHAR temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::string folder;
    for (const WCHAR* p = temp; *p; ++p) folder += static_cast<char>(*p);
    std::string page = "<html><head><style>body{background:#3366cc;color:#ffffff}</style><title>Printed</title></head><body>";
    // Enough rows to run past one page, so that repeated headers and page numbers can be checked.
    for (int row = 1; row <= 150; ++row) page += "<p>Row " + std::to_string(row) + "</p>";
    const std::string path = qvtest::WriteFile(folder + "display/printed.html", page + "</body></html>");
    BrowserHost host;
    ASSERT_TRUE(Open(host, path));
    // The page is loaded once and printed twice; only the stored background setting changes, so it
    // has to be read at each print.
    for (const char16_t* background : {u"yes", u"no"}) {
        SCOPED_TRACE(std::string(background[0] == u'y' ? "with" : "without") + " backgrounds");
        // Removes the last round's PDF, so a print that wrote nothing cannot pass on it; writing
        // .keep brings the folder back.
        qvtest::RemoveTree(documents);
        qvtest::WriteFile(documents + "/.keep", "");
        WritePageSetup(background);
        VARIANT wait;
        VariantInit(&wait);
        wait.vt = VT_I2;
        // Without waiting, ExecWB could return before the PDF that is read next is complete.
        wait.iVal = PRINT_WAITFORCOMPLETION;
        ASSERT_EQ(host.browser()->ExecWB(OLECMDID_PRINT, OLECMDEXECOPT_DONTPROMPTUSER, &wait, nullptr), S_OK);
        const std::string pdf = documents + "/Printed.pdf";
        const std::string info = qvtest::DesktopProgramOutput({"pdfinfo", pdf});
        // A4 is 210 by 297 mm; at 72 points to 25.4 mm that is 595.276 by 841.89.
        EXPECT_NE(info.find("Page size:       595.276 x 841.89 pts (A4)"), std::string::npos) << info;
        const std::string text = qvtest::DesktopProgramOutput({"pdftotext", "-layout", pdf, "-"});
        size_t pages = 0;
        // pdftotext ends each page with a form feed. A text of "a\fb\f" gives two rounds, a and b;
        // anything after the last feed is not counted.
        for (size_t start = 0, feed; (feed = text.find('\f', start)) != std::string::npos; start = feed + 1) {
            const std::string one = text.substr(start, feed - start);
            ++pages;
            EXPECT_NE(one.find("Quorvel - version 1.0"), std::string::npos) << one;
            EXPECT_NE(one.find("Footer left"), std::string::npos) << one;
            // pages has already been raised, so the first page is checked for "page 1 of".
            EXPECT_NE(one.find("page " + std::to_string(pages) + " of"), std::string::npos) << one;
        }
        EXPECT_GE(pages, 2u) << text;
        EXPECT_NE(text.find("Row 150"), std::string::npos);
        // A point of the page's body, in the middle of the first page.
        qvtest::DesktopProgramOutput({"pdftoppm", "-r", "20", "-f", "1", "-l", "1", "-png", "-singlefile", pdf, documents + "/first"});
        HBITMAP shot = QvLoadBitmapFile(Wide(documents + "/first.png").c_str());
        ASSERT_NE(shot, nullptr);
        BITMAP b{};
        GetObjectW(shot, sizeof b, &b);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, shot);
        // The rows are short and start at the left, so the middle of the page is plain background,
        // not text.
        const COLORREF middle = GetPixel(dc, b.bmWidth / 2, b.bmHeight / 2);
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(shot);
        EXPECT_EQ(middle, background[0] == u'y' ? RGB(0x33, 0x66, 0xCC) : RGB(0xFF, 0xFF, 0xFF));
    }
    unsetenv("XDG_DOCUMENTS_DIR");
}

// The help window on the display: WebKit shows the topic of the fixture
// help folder below the window's buttons.
TEST_F(BrowserOnDisplay, TheHelpWindowShowsTheTopicThroughWebKit)
{
    // The part before :: is the help folder, the part after it the topic.
    HWND window = HtmlHelpW(nullptr, Wide(QV_HELP_FIXTURE_DIR "::/print_setup.htm").c_str(), HH_DISPLAY_TOPIC, 0);
    ASSERT_NE(window, nullptr);
    MoveWindow(window, 60, 40, 640, 480, TRUE);
    UpdateWindow(window);
    HWND page = FindWindowExW(window, nullptr, QV_BROWSER_PAGE_CLASS, nullptr);
    ASSERT_NE(page, nullptr);
    // Has to match the background of the fixture's print_setup.htm.
    const COLORREF topicBackground = RGB(0x2A, 0x7F, 0x3F);
    EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(OnScreen(page, 400, 300)) == topicBackground; }, 20000))
        << std::hex << ScreenPixel(OnScreen(page, 400, 300));
    EXPECT_TRUE(PumpUntil([&] { return PicturePixel(window, page, 400, 300) == topicBackground; }, 20000));
    // The picture of the whole window, for a person to look at.
    if (const char* keep = getenv("QV_KEEP_HELP_PICTURE")) {
        QvSaveWindowPicture(window, Wide(keep).c_str());
    }
    HtmlHelpW(nullptr, nullptr, HH_CLOSE_ALL, 0);
    // Checked without pumping, so the window must be gone when HH_CLOSE_ALL returns.
    EXPECT_FALSE(IsWindow(window));
}

} // namespace
