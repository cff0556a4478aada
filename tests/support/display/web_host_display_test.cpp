// The web host on the display host (run under Xvfb): WebKit shows the report
// that CreateEmbeddedWebControlW opened, and a click on its "cmd:" link,
// played by another X client (xdotool), reaches the owner as the command
// link message with the link's text.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/test_folder.h"
#include "platform/display/desktop_program.h"
#include "platform/display/pump_until.h"
#include "platform/files.h"
#include "platform/gdi.h"
#include "platform/gdi_files.h"
#include "platform/host.h"
#include "support/web_host.h"

namespace {

using qvtest::PumpUntil;

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

std::vector<std::u16string> g_commands;

LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kWebHostCommandLink) {
        g_commands.push_back(reinterpret_cast<const char16_t*>(lParam));
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The colour of a screen pixel, from a screenshot of the whole screen.
COLORREF ScreenPixel(POINT at, const std::string& path)
{
    QvHostFlush();
    qvtest::RunDesktopProgram({"import", "-window", "root", "png24:" + path});
    HBITMAP shot = QvLoadBitmapFile(Wide(path).c_str());
    if (!shot) return CLR_INVALID;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, shot);
    const COLORREF colour = GetPixel(dc, at.x, at.y);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(shot);
    return colour;
}

TEST(WebHostOnDisplay, WebKitShowsTheReportAndItsCommandLinkReachesTheOwner)
{
    if (!QvStartDisplayHost()) GTEST_SKIP() << "no display (run under xvfb-run)";
    WCHAR temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::string folder;
    for (const WCHAR* p = temp; *p; ++p) folder += static_cast<char>(*p);
    const std::string report = qvtest::WriteFile(
        folder + "display/report.html",
        "<html><head><title>Report</title><style>body{margin:0;background:#3366cc}"
        "#print{position:absolute;left:20px;top:20px;width:160px;height:40px;display:block;background:#ffffff}"
        "</style></head><!--Quorvel--><body><a id='print' href='cmd:PRINT'>Print</a>"
        "<h1 style='margin-top:200px;color:#ffffff'>Descriptive statistics</h1></body></html>");

    WNDCLASSW wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = u"QvWebHostDisplayOwner";
    ASSERT_TRUE(RegisterClassW(&wc));
    HWND owner = CreateWindowExW(0, u"QvWebHostDisplayOwner", u"Results", WS_OVERLAPPEDWINDOW, 40, 30, 500, 400,
                                 nullptr, nullptr, nullptr, nullptr);
    ShowWindow(owner, SW_SHOW);
    UpdateWindow(owner);
    const ULONGLONG start = GetTickCount64();
    WebControlHost* host = CreateEmbeddedWebControlW(owner, Wide(report).c_str(), 0);
    ASSERT_TRUE(host);
    // The engine's notes end the wait as they come, not the time limit.
    EXPECT_LT(GetTickCount64() - start, 20000u);
    HWND page = FindWindowExW(owner, nullptr, QV_BROWSER_PAGE_CLASS, nullptr);
    ASSERT_TRUE(page);

    const std::string shot = qvtest::ConfigFolder() + "/screen.png";
    POINT background{300, 150};
    ClientToScreen(page, &background);
    EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(background, shot) == RGB(0x33, 0x66, 0xCC); }, 20000))
        << "the page's own background, where the page is";

    POINT link{100, 40};
    ClientToScreen(page, &link);
    qvtest::RunDesktopProgram({"xdotool", "mousemove", std::to_string(link.x), std::to_string(link.y), "click", "1"});
    ASSERT_TRUE(PumpUntil([&] { return !g_commands.empty(); }, 10000));
    ASSERT_EQ(g_commands.size(), 1u);
    EXPECT_EQ(g_commands[0], u"cmd:PRINT");

    EXPECT_EQ(DestroyEmbeddedWebControl(host), 1);
    DestroyWindow(owner);
}

} // namespace
