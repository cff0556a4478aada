// Icon buttons drawn from a strip of known pixels, their hover and toggle
// states through the messages a panel gets, and the strips that draw
// nothing. The panels are made from templates of the test's own.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/dialog_keyboard.h"
#include "app/base/icon_buttons.h"
#include "english_strings.h"
#include "platform/dialog/dialog_fixture.h"
#include "platform/gdi_files.h"
#include "platform/host.h"
#include "platform/menu.h"

namespace {

// Builds an icon strip as a bitmap file in memory, gives it to the icon button module and compares
// the pixels that come out. Single drawings go to a 24 x 24 memory bitmap; hover, toggle and
// repaint behaviour is driven by messages sent to a real panel. The module reaches the main
// window, the shared menu and the language through the shell service callbacks, which read this
// file's globals. The fixture and the menu tests set those services up and clear them again,
// because they outlast a test.
constexpr int kIcon = 16;
constexpr int kButtonId = 500;
constexpr int kToggleId = 501;
constexpr int kShownIcon = 3;
constexpr COLORREF kBackground = RGB(240, 240, 240);

// Writes a little-endian 32-bit value; the four bytes from at onwards must already exist in the
// vector.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Icon 3, top row first: row 0 clear, row 1 opaque (200, 100, 50) but for a
// red first pixel, row 2 the same colour at alpha 128, row 3 opaque black,
// row 4 opaque white, the rest clear. Every other icon is opaque green, so
// reading the wrong column shows.
std::vector<uint8_t> MakeStrip(int width = kIcon * kIconStripCount, int height = kIcon, uint16_t bits = 32)
{
    // A 14-byte file header and a 40-byte info header come before the pixels.
    const size_t offset = 54;
    // Room for four bytes per pixel is made whatever bits says, so the 24-bit case differs from a
    // good strip in its header field alone.
    std::vector<uint8_t> b(offset + static_cast<size_t>(width) * height * 4, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, static_cast<uint32_t>(b.size()));
    Put32(b, 10, offset);
    Put32(b, 14, 40);
    Put32(b, 18, static_cast<uint32_t>(width));
    Put32(b, 22, static_cast<uint32_t>(height));
    b[26] = 1;
    b[28] = static_cast<uint8_t>(bits);
    for (int stored = 0; stored < height; ++stored) {
        // With 16 rows, stored row 0 is picture row 15. A positive height in the header announces
        // this order.
        const int r = height - 1 - stored; // rows are bottom-up
        for (int x = 0; x < width; ++x) {
            // Four-byte pixels always fill whole 32-bit units, so rows need no padding.
            uint8_t* p = &b[offset + (static_cast<size_t>(stored) * width + x) * 4];
            const int c = x % kIcon;
            uint8_t blue = 0, green = 0, red = 0, alpha = 0;
            if (x / kIcon != kShownIcon) {
                green = 255, alpha = 255;
            } else if (r == 1 || r == 2) {
                red = 200, green = 100, blue = 50, alpha = r == 1 ? 255 : 128;
                if (r == 1 && c == 0) red = 255, green = 0, blue = 0;
            } else if (r == 3) {
                alpha = 255;
            } else if (r == 4) {
                red = green = blue = alpha = 255;
            } else {
                // Clear pixels still carry a colour, so a drawing that ignored alpha would show it
                // instead of the fill.
                red = 10, green = 20, blue = 30;
            }
            // The file's byte order is blue, green, red, alpha.
            p[0] = blue, p[1] = green, p[2] = red, p[3] = alpha;
        }
    }
    return b;
}

// A 24 x 24 button puts the icon at (4, 5).
constexpr int kOriginX = 4;
// Centring gives (24 - 16) / 2 = 4 in both directions; the icon sits one pixel lower than that.
constexpr int kOriginY = 5;

// A memory bitmap the size of a button, owned together with its device context. At takes icon
// coordinates and adds the origin.
struct Surface {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    Surface()
    {
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        // Made from the screen's context: a new memory context holds a monochrome bitmap, and one
        // compatible with it would have no colours.
        bitmap = CreateCompatibleBitmap(screen, 24, 24);
        ReleaseDC(nullptr, screen);
        old = SelectObject(dc, bitmap);
    }
    ~Surface()
    {
        // The bitmap has to be deselected before it can be deleted.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    COLORREF At(int c, int r) const { return GetPixel(dc, kOriginX + c, kOriginY + r); }
    void Draw(UINT state, bool checked, bool hot) const
    {
        DRAWITEMSTRUCT item{};
        item.hDC = dc;
        item.rcItem = {0, 0, 24, 24};
        item.itemState = state;
        // The strip position is a pixel column, not an index: icon 3 starts at 3 * 16 = 48.
        DrawIconButton(&item, kShownIcon * kIcon, kIcon, kIcon, checked, hot, kBackground);
    }
};

bool g_rightToLeft = false;
HWND g_main = nullptr;
std::vector<WPARAM> g_mainCommands;
int g_drawItems = 0;

// Records the commands that reach the main window, then handles the message in the default way.
LRESULT CALLBACK MainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND) g_mainCommands.push_back(wParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

// Counts draw requests and passes every message on, so the panel behaves as it would without the
// counter.
INT_PTR CALLBACK CountingPanelProc(HWND panel, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DRAWITEM) ++g_drawItems;
    return PopupPanelProc(panel, message, wParam, lParam);
}

class IconButtons : public qvtest::DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        InitIconButtonModule();
        const std::vector<uint8_t> strip = MakeStrip();
        SetIconStrip(strip.data(), strip.size());
        g_rightToLeft = false;
        g_mainCommands.clear();
        WNDCLASSW wc{};
        wc.lpfnWndProc = MainProc;
        wc.lpszClassName = u"IconButtonsMain";
        // The result is not checked: from the second test on the class already exists, with the
        // same procedure.
        RegisterClassW(&wc);
        g_main = CreateWindowExW(0, u"IconButtonsMain", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                 nullptr);
        DialogShellServices services{};
        // The global is read at each call, so a test can switch the direction halfway through.
        services.RightToLeftUi = [] { return g_rightToLeft; };
        services.MainWindow = [] { return g_main; };
        SetDialogShellServices(services);
    }
    void TearDown() override
    {
        SetDialogShellServices({});
        InitIconButtonModule();
        DialogTest::TearDown();
    }
    static HWND MakePanel()
    {
        qvtest::TemplateWriter t(WS_POPUP | WS_VISIBLE, 0, 0, 100, 40, u"Panel");
        t.Item(u"Button", u"", kButtonId, BS_OWNERDRAW, 4, 4, 16, 16);
        t.Item(u"Button", u"", kToggleId, BS_OWNERDRAW, 24, 4, 16, 16);
        HWND panel = CreateDialogIndirectParamW(nullptr, t.Get(), nullptr, CountingPanelProc, 0);
        EXPECT_NE(panel, nullptr);
        // The template counts in dialog units. Moving the buttons gives them exact pixel sizes, on
        // which the icon origin and the gap between them depend.
        MoveWindow(GetDlgItem(panel, kButtonId), 4, 4, 24, 24, TRUE);
        MoveWindow(GetDlgItem(panel, kToggleId), 32, 4, 24, 24, TRUE);
        // Here the icon is given by its index, unlike the pixel column DrawIconButton takes.
        InitHoverButton(panel, kShownIcon, kButtonId, kPushButtonKind);
        InitHoverButton(panel, kShownIcon, kToggleId, kToggleButtonKind);
        return panel;
    }
    // RDW_UPDATENOW paints before the call returns, so pixels can be read straight after it.
    static void Paint(HWND window) { RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW); }
    static COLORREF Pixel(HWND button, int c, int r)
    {
        HDC dc = GetDC(button);
        const COLORREF colour = GetPixel(dc, kOriginX + c, kOriginY + r);
        ReleaseDC(button, dc);
        return colour;
    }
};

TEST_F(IconButtons, AlphaBlendsTheIconOverTheFill)
{
    Surface s;
    s.Draw(0, false, false);
    EXPECT_EQ(s.At(5, 0), kBackground) << "alpha 0 is the fill";
    EXPECT_EQ(s.At(5, 1), RGB(200, 100, 50)) << "alpha 255 is the icon";
    // (128 * pixel + 127 * 240) / 255 per channel, by hand: 219, 169, 144.
    EXPECT_EQ(s.At(5, 2), RGB(219, 169, 144));
    // The red pixel marks the icon's left edge. In the mirrored drawing below it must turn up in
    // column 15.
    EXPECT_EQ(s.At(0, 1), RGB(255, 0, 0));
    EXPECT_EQ(s.At(15, 1), RGB(200, 100, 50));

    // Disabled: grey (r + g + b) / 3 / 2 + 128.
    s.Draw(ODS_DISABLED, false, false);
    // Black gives 0 + 128 = 128. White gives 255 / 2 = 127, plus 128 = 255.
    EXPECT_EQ(s.At(5, 3), RGB(128, 128, 128));
    EXPECT_EQ(s.At(5, 4), RGB(255, 255, 255));

    // Mirrored for a right-to-left interface.
    g_rightToLeft = true;
    s.Draw(0, false, false);
    EXPECT_EQ(s.At(15, 1), RGB(255, 0, 0));
    EXPECT_EQ(s.At(0, 1), RGB(200, 100, 50));
}

TEST_F(IconButtons, HotAndCheckedFillIsTheHighlightLessSix)
{
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    // A channel below 6 stops at 0 instead of wrapping round.
    const COLORREF darker = RGB(std::max(0, GetRValue(light) - 6), std::max(0, GetGValue(light) - 6),
                                std::max(0, GetBValue(light) - 6));
    Surface s;
    s.Draw(0, true, true);
    EXPECT_EQ(s.At(5, 0), darker);
    // Point (1, 2) lies outside the icon, which starts at (4, 5), so the frame is seen there.
    EXPECT_EQ(GetPixel(s.dc, 1, 2), GetSysColor(COLOR_ACTIVECAPTION)) << "the frame";
    s.Draw(0, true, false);
    EXPECT_EQ(s.At(5, 0), light);
    s.Draw(0, false, true);
    EXPECT_EQ(s.At(5, 0), light);
}

TEST_F(IconButtons, BadStripsAndIndicesDrawNothing)
{
    const COLORREF untouched = RGB(1, 2, 3);
    // The surface is first filled with a colour that no drawing uses. Finding it afterwards means
    // that not even the button's background was painted.
    auto check = [&](const std::vector<uint8_t>& strip, int32_t column, const char* what) {
        SCOPED_TRACE(what);
        SetIconStrip(strip.data(), strip.size());
        Surface s;
        HBRUSH brush = CreateSolidBrush(untouched);
        RECT all{0, 0, 24, 24};
        FillRect(s.dc, &all, brush);
        DeleteObject(brush);
        DRAWITEMSTRUCT item{};
        item.hDC = s.dc;
        item.rcItem = all;
        DrawIconButton(&item, column, kIcon, kIcon, false, false, kBackground);
        EXPECT_EQ(s.At(5, 1), untouched);
    };
    check({}, 0, "no strip");
    check(MakeStrip(kIcon * 29), 0, "29 icons");
    check(MakeStrip(kIcon * kIconStripCount, kIcon - 1), 0, "too low");
    check(MakeStrip(kIcon * kIconStripCount, kIcon, 24), 0, "24-bit");
    std::vector<uint8_t> cut = MakeStrip();
    // One pixel is missing at the end while the header still states the full size.
    cut.resize(cut.size() - 4);
    check(cut, 0, "pixels cut short");
    std::vector<uint8_t> far = MakeStrip();
    // The offset is only 16 below 2^31, so adding a pixel position to it in signed 32-bit
    // arithmetic could overflow.
    Put32(far, 10, 0x7FFFFFF0);
    check(far, 0, "offset past the end");
    // In pixels index 30 is column 480 and index -1 is column -16.
    check(MakeStrip(), 30 * kIcon, "index 30");
    check(MakeStrip(), -kIcon, "index -1");
}

TEST_F(IconButtons, HoverLeaveAndToggleInAPanel)
{
    HWND panel = MakePanel();
    HWND button = GetDlgItem(panel, kButtonId);
    HWND toggle = GetDlgItem(panel, kToggleId);
    ASSERT_NE(FindIconButtonRecord(button), nullptr);
    Paint(panel);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // Row 0 of the icon is clear, so this pixel shows the button's fill, which is what changes
    // with the state.
    EXPECT_EQ(Pixel(button, 5, 0), face);

    // The hover and leave messages are sent directly, so the test does not depend on a real
    // pointer.
    SendMessageW(button, WM_MOUSEHOVER, 0, 0);
    Paint(panel);
    EXPECT_EQ(Pixel(button, 5, 0), GetSysColor(COLOR_BTNHIGHLIGHT));
    SendMessageW(button, WM_MOUSELEAVE, 0, 0);
    Paint(panel);
    EXPECT_EQ(Pixel(button, 5, 0), face);

    // A toggle's click inverts it and reaches the main window.
    SendMessageW(panel, WM_COMMAND, MAKEWPARAM(kToggleId, BN_CLICKED), reinterpret_cast<LPARAM>(toggle));
    // -1 is neither state, so a query that wrote nothing would be noticed.
    int32_t checked = -1;
    SendMessageW(panel, PanelGetButtonCheck, kToggleId, reinterpret_cast<LPARAM>(&checked));
    EXPECT_EQ(checked, 1);
    ASSERT_EQ(g_mainCommands.size(), 1u);
    EXPECT_EQ(g_mainCommands[0], MAKEWPARAM(kToggleId, BN_CLICKED));
    // A push button's click does not toggle it.
    SendMessageW(panel, WM_COMMAND, MAKEWPARAM(kButtonId, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    // checked still holds 1 from the toggle, so a 0 must have been written by this query.
    SendMessageW(panel, PanelGetButtonCheck, kButtonId, reinterpret_cast<LPARAM>(&checked));
    EXPECT_EQ(checked, 0);

    // Setting the state it has repaints nothing; a change repaints.
    Paint(panel);
    g_drawItems = 0;
    SendMessageW(panel, PanelSetButtonCheck, kToggleId, 1);
    // UpdateWindow paints only what has been invalidated; with nothing invalid no WM_DRAWITEM is
    // sent.
    UpdateWindow(toggle);
    EXPECT_EQ(g_drawItems, 0);
    SendMessageW(panel, PanelSetButtonCheck, kToggleId, 0);
    UpdateWindow(toggle);
    EXPECT_GT(g_drawItems, 0);
    SendMessageW(panel, PanelToggleButtonCheck, kToggleId, 0);
    SendMessageW(panel, PanelGetButtonCheck, kToggleId, reinterpret_cast<LPARAM>(&checked));
    EXPECT_EQ(checked, 1);
    Paint(panel);
    // The pointer is not over the toggle here; being checked is enough for the highlight fill.
    EXPECT_EQ(Pixel(toggle, 5, 0), GetSysColor(COLOR_BTNHIGHLIGHT));
    // The picture is for looking at; no check reads it.
    const std::string picture = testing::TempDir() + "icon_buttons.png";
    QvSaveWindowPicture(panel, std::u16string(picture.begin(), picture.end()).c_str());

    // A missing item is left alone; destroying frees the record.
    InitHoverButton(panel, 0, 999, kPushButtonKind);
    DestroyWindow(panel);
}

int g_menuAsked = 0;

TEST_F(IconButtons, EtchedLineSitsInTheGapAndNoMenuOutsideAGraphWindow)
{
    HWND panel = MakePanel();
    CreateEtchedLine(panel, kButtonId, kToggleId);
    HWND line = nullptr;
    // The buttons have the ids 500 and 501, so the child with id 0 is the line.
    for (HWND child = GetWindow(panel, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (GetDlgCtrlID(child) == 0) line = child;
    ASSERT_NE(line, nullptr);
    RECT panelRect{}, left{}, lineRect{};
    GetWindowRect(panel, &panelRect);
    GetWindowRect(GetDlgItem(panel, kButtonId), &left);
    GetWindowRect(line, &lineRect);
    // Buttons at 4..28 and 32..56 in the client: the line at 28 + 2.
    EXPECT_EQ(lineRect.left - left.right, 2);
    EXPECT_EQ(lineRect.right - lineRect.left, 1);
    // The line is as high as a button but starts one pixel lower. Differences of screen positions
    // are compared, so the panel's own place does not matter.
    EXPECT_EQ(lineRect.bottom - lineRect.top, left.bottom - left.top);
    EXPECT_EQ(lineRect.top, left.top + 1);

    g_menuAsked = 0;
    // Starts from the fixture's services, so the main window and language callbacks stay in place.
    DialogShellServices services = GetDialogShellServices();
    services.SharedPopupMenu = [] {
        ++g_menuAsked;
        return HMENU{};
    };
    services.GraphWindow = [](HWND) { return false; };
    SetDialogShellServices(services);
    SendMessageW(GetDlgItem(panel, kButtonId), WM_CONTEXTMENU, 0, MAKELPARAM(10, 10));
    // The menu must not even be fetched when the parent is not a graph window.
    EXPECT_EQ(g_menuAsked, 0);
    DestroyWindow(panel);
}

HMENU g_sharedMenu = nullptr;

// Needs the English strings rather than the panel fixture, so its test makes the main window and
// sets the services by itself.
class IconBarInGraph : public qvtest::EnglishStrings {};

TEST_F(IconBarInGraph, RightClickOffersRemoveIconsToTheMainWindow)
{
    InitIconButtonModule();
    g_mainCommands.clear();
    WNDCLASSW wc{};
    wc.lpfnWndProc = MainProc;
    wc.lpszClassName = u"IconButtonsMain";
    RegisterClassW(&wc);
    g_main = CreateWindowExW(0, u"IconButtonsMain", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HWND graph = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                                 nullptr);
    HWND button = CreateWindowExW(0, u"BUTTON", u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 0, 24, 24, graph,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(kButtonId)), nullptr, nullptr);
    g_sharedMenu = CreatePopupMenu();
    // Static, because a lambda without captures can read it but not the local variable graph.
    static HWND graphWindow;
    graphWindow = graph;
    DialogShellServices services{};
    services.MainWindow = [] { return g_main; };
    services.SharedPopupMenu = [] { return g_sharedMenu; };
    services.GraphWindow = [](HWND window) { return window == graphWindow; };
    SetDialogShellServices(services);
    InitHoverButton(graph, 0, kButtonId, kPushButtonKind);
    // The answer has to be in place before the right click, which brings up the menu.
    QvTestAnswerPopupMenu(kRemoveIconsCommand);
    EXPECT_EQ(SendMessageW(button, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(button), MAKELPARAM(5, 5)), 0);
    // The chosen command is looked for only after pending messages have been run.
    QvHostRunPending();
    EXPECT_EQ(GetMenuItemCount(g_sharedMenu), 1);
    ASSERT_EQ(g_mainCommands.size(), 1u);
    EXPECT_EQ(LOWORD(g_mainCommands[0]), kRemoveIconsCommand);
    // The callbacks hand out these handles, so they are removed before the windows and the menu
    // are destroyed.
    SetDialogShellServices({});
    // The button is a child of this window and is destroyed with it.
    DestroyWindow(graph);
    DestroyWindow(g_main);
    DestroyMenu(g_sharedMenu);
}

TEST_F(IconButtons, OnlyThePanelTemplatesOpen)
{
    EXPECT_EQ(OpenPopupPanel(g_main, 3133, 10), nullptr);
}

class IconBarMenu : public qvtest::EnglishStrings {};

HMENU g_menu = nullptr;

TEST_F(IconBarMenu, HoldsRemoveIconsAlone)
{
    g_menu = CreatePopupMenu();
    // An item left from an earlier use: the count of one below shows that building clears the
    // shared menu instead of adding to it.
    AppendMenuW(g_menu, MF_STRING, 1, u"Old");
    DialogShellServices services{};
    services.SharedPopupMenu = [] { return g_menu; };
    SetDialogShellServices(services);
    BuildIconBarMenu();
    ASSERT_EQ(GetMenuItemCount(g_menu), 1);
    EXPECT_EQ(GetMenuItemID(g_menu, 0), kRemoveIconsCommand);
    WCHAR text[32] = {};
    // MF_BYPOSITION makes 0 the first item's position; otherwise it would be taken for a command
    // id.
    GetMenuStringW(g_menu, 0, text, 32, MF_BYPOSITION);
    EXPECT_EQ(std::u16string(text), u"&Remove icons");
    SetDialogShellServices({});
    DestroyMenu(g_menu);
}

} // namespace
