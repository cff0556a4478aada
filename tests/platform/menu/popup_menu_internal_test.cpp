// Tracking popup menus through the test answer and through the keys and
// the mouse: the owner's messages, the command returned or posted, and items
// the owner disables on the way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/controls.h"
#include "platform/menu.h"

namespace {

// The window procedure is a plain function without access to the fixture, so it leaves its records
// in these globals: menu messages in order of arrival, item data of drawn items and the wParam of
// commands.
std::vector<UINT> g_messages;
std::vector<ULONG_PTR> g_drawnData;
std::vector<WPARAM> g_commands;
// When set, the owner greys item 2 as the popup is about to open.
bool g_disableOnInit = false;

LRESULT CALLBACK Owner(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITMENUPOPUP:
        g_messages.push_back(message);
        // wParam is the handle of the opening popup. The change comes before a choice is made, so
        // tracking must look at the item's state after this message and not before it.
        if (g_disableOnInit) EnableMenuItem(reinterpret_cast<HMENU>(wParam), 2, MF_BYCOMMAND | MF_GRAYED);
        return 0;
    case WM_MENUSELECT:
        g_messages.push_back(message);
        // Once the owner-drawn item is selected, the open menu paints.
        if (LOWORD(wParam) == 9) {
            // Finds the open menu by its window class and paints it at once. The key that closes
            // the popup is already waiting, so the drawing must not be left for later.
            EnumWindows(
                [](HWND w, LPARAM) {
                    WCHAR name[16] = {};
                    GetClassNameW(w, name, 16);
                    if (std::u16string(name) == u"#32768") UpdateWindow(w);
                    // TRUE keeps the enumeration going, as the menu's window may come anywhere in
                    // the order.
                    return TRUE;
                },
                0);
        }
        return 0;
    case WM_ENTERMENULOOP:
    case WM_EXITMENULOOP:
    case WM_UNINITMENUPOPUP:
        g_messages.push_back(message);
        return 0;
    case WM_COMMAND:
        g_commands.push_back(wParam);
        return 0;
    case WM_MEASUREITEM: {
        auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        // The height of 30 is the mark by which WM_DRAWITEM below recognises that this measurement
        // was really used for the item.
        m->itemWidth = 60;
        m->itemHeight = 30;
        return TRUE;
    }
    case WM_DRAWITEM: {
        const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // Records the item data when the rectangle is exactly as high as was measured; with
        // another height the list stays empty and the owner-drawn test fails.
        if (d->CtlType == ODT_MENU && d->rcItem.bottom - d->rcItem.top == 30) g_drawnData.push_back(d->itemData);
        return TRUE;
    }
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// Gives each test a visible owner window and a fresh menu: Cut (1), Copy (2), a separator and a
// greyed Paste (3).
class PopupMenus : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = Owner;
        windowClass.lpszClassName = u"QvPopupOwner";
        // Runs again for each test with the same class name, and the result is not checked.
        RegisterClassW(&windowClass);
        owner = CreateWindowExW(0, u"QvPopupOwner", u"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                300, 200, nullptr, nullptr, nullptr, nullptr);
        menu = CreatePopupMenu();
        AppendMenuW(menu, MF_STRING, 1, u"&Cut");
        AppendMenuW(menu, MF_STRING, 2, u"&Copy");
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(menu, MF_STRING | MF_GRAYED, 3, u"&Paste");
        // The records outlive a single test, so they are emptied here. g_drawnData is not among
        // them; the test that needs it clears it itself.
        g_messages.clear();
        g_commands.clear();
        g_disableOnInit = false;
    }
    void TearDown() override
    {
        DestroyMenu(menu);
        DestroyWindow(owner);
    }
    HWND owner = nullptr;
    HMENU menu = nullptr;
};

} // namespace

TEST_F(PopupMenus, ReturnsTheChosenCommand)
{
    // The answer has to be set before tracking starts, because the tracking call returns only
    // after the menu has closed.
    QvTestAnswerPopupMenu(2);
    EXPECT_EQ(TrackPopupMenuEx(menu, TPM_RETURNCMD, 10, 10, owner, nullptr), 2);
    // The choice adds a WM_MENUSELECT: a popup dismissed without one sends a single message of
    // that kind between opening and closing.
    const std::vector<UINT> expected{WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_MENUSELECT,
                                     WM_MENUSELECT, WM_UNINITMENUPOPUP, WM_EXITMENULOOP};
    EXPECT_EQ(g_messages, expected);
    // Lets posted messages arrive first; otherwise a wrongly posted WM_COMMAND would go unnoticed.
    QvHostRunPending();
    EXPECT_TRUE(g_commands.empty());
}

TEST_F(PopupMenus, PostsTheCommandWithoutReturnCmd)
{
    QvTestAnswerPopupMenu(1);
    // Without TPM_RETURNCMD the result means success or failure, and the chosen id travels in
    // WM_COMMAND.
    EXPECT_TRUE(TrackPopupMenu(menu, TPM_RIGHTBUTTON, 10, 10, 0, owner, nullptr));
    EXPECT_TRUE(g_commands.empty()); // posted, not sent
    QvHostRunPending();
    // The low word holds the command id; the high word is 0 for a command that comes from a menu.
    EXPECT_EQ(g_commands, (std::vector<WPARAM>{MAKEWPARAM(1, 0)}));
}

TEST_F(PopupMenus, DismissedOrDisabledChoosesNothing)
{
    // 0 chooses nothing, 3 is the greyed Paste and 99 is no item of the menu.
    for (UINT answer : {0u, 3u, 99u}) {
        QvTestAnswerPopupMenu(answer);
        EXPECT_EQ(TrackPopupMenuEx(menu, TPM_RETURNCMD, 0, 0, owner, nullptr), 0) << answer;
    }
    // The owner may disable an item while the menu opens.
    g_disableOnInit = true;
    QvTestAnswerPopupMenu(2);
    // TPM_NONOTIFY keeps WM_INITMENUPOPUP from the owner, so item 2 stays enabled and is chosen.
    // The next call does notify and item 2 is greyed in time. The order matters, as the item
    // remains grey afterwards.
    EXPECT_EQ(TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_NONOTIFY, 0, 0, owner, nullptr), 2);
    QvTestAnswerPopupMenu(2);
    EXPECT_EQ(TrackPopupMenuEx(menu, TPM_RETURNCMD, 0, 0, owner, nullptr), 0);
    QvHostRunPending();
    EXPECT_TRUE(g_commands.empty());
}

TEST_F(PopupMenus, WithoutAnAnswerOrInputIsDismissedAtOnce)
{
    // A 0 from tracking may mean dismissal or failure. Starting from another error code shows that
    // a dismissal resets it to ERROR_SUCCESS.
    SetLastError(ERROR_INVALID_DATA);
    EXPECT_EQ(TrackPopupMenuEx(menu, TPM_RETURNCMD, 0, 0, owner, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    const std::vector<UINT> expected = {WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_MENUSELECT, WM_UNINITMENUPOPUP,
                                        WM_EXITMENULOOP};
    EXPECT_EQ(g_messages, expected);
    QvTestAnswerPopupMenu(1);
    // A null owner is refused, and so is a handle that is no menu on the next line.
    EXPECT_FALSE(TrackPopupMenuEx(menu, 0, 0, 0, nullptr, nullptr));
    EXPECT_FALSE(TrackPopupMenuEx(reinterpret_cast<HMENU>(&g_messages), 0, 0, 0, owner, nullptr));
}

// The keys to press, in order, and the command that tracking must then return; 0 means nothing was
// chosen.
struct KeyCase {
    std::vector<UINT> keys;
    int expected;
};

TEST_F(PopupMenus, TheKeysChooseInAnOpenPopup)
{
    // Down goes from nothing to Cut, then Copy, then over the separator to the greyed Paste.
    // Selection may rest on a greyed item, but Return does not choose it.
    const KeyCase cases[] = {
        {{VK_DOWN, VK_RETURN}, 1},
        {{VK_DOWN, VK_DOWN, VK_RETURN}, 2},
        {{VK_UP, VK_UP, VK_RETURN}, 2},           // up from nothing is the last item, then past the separator
        {{VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, 0}, // a greyed item is not chosen
        {{'P'}, 0},
        {{'C', 'C', VK_RETURN}, 2},               // a letter shared by two items selects each in turn
        {{VK_DOWN, VK_ESCAPE, VK_RETURN}, 0},
    };
    for (const KeyCase& c : cases) {
        // The keys are queued before the popup opens, since the tracking call does not return in
        // between.
        for (UINT key : c.keys) QvHostPressKey(key, 0);
        EXPECT_EQ(TrackPopupMenuEx(menu, TPM_RETURNCMD, 10, 10, owner, nullptr), c.expected) << c.keys.size();
        // Handles what a case left behind, such as the Return after Escape, before the next one
        // begins.
        QvHostRunPending();
    }
    AppendMenuW(menu, MF_STRING, 4, u"&Delete");
    QvHostPressKey('D', 0);
    EXPECT_TRUE(TrackPopupMenuEx(menu, 0, 10, 10, owner, nullptr)) << "a single match is chosen";
    QvHostRunPending();
    // Exactly one command also shows that the cases above, run with TPM_RETURNCMD, posted none.
    ASSERT_EQ(g_commands.size(), 1u);
    EXPECT_EQ(LOWORD(g_commands[0]), 4);
}

TEST_F(PopupMenus, AnOwnerDrawnItemIsMeasuredAndDrawnByTheOwner)
{
    g_drawnData.clear();
    // For an owner-drawn item the last argument is not text but a value for the owner, which comes
    // back as itemData when the item is drawn.
    AppendMenuW(menu, MF_OWNERDRAW, 9, reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(77)));
    // Up from no selection goes to the last item, the one just appended. Its selection makes the
    // owner paint the open menu before Return closes it.
    QvHostPressKey(VK_UP, 0);
    QvHostPressKey(VK_RETURN, 0);
    EXPECT_EQ(TrackPopupMenuEx(menu, TPM_RETURNCMD, 10, 10, owner, nullptr), 9);
    ASSERT_FALSE(g_drawnData.empty());
    EXPECT_EQ(g_drawnData.front(), 77u);
}

TEST_F(PopupMenus, TheMouseChoosesAnItem)
{
    // The popup opens at (40, 30): its first item lies just inside its
    // border, the items follow at the height of a line.
    QvHostClick(QV_MOUSE_LEFT, 60, 30 + 10);
    EXPECT_EQ(TrackPopupMenuEx(menu, TPM_RETURNCMD, 40, 30, owner, nullptr), 1);
    QvHostClick(QV_MOUSE_LEFT, 250, 150); // outside the popup
    EXPECT_EQ(TrackPopupMenuEx(menu, TPM_RETURNCMD, 40, 30, owner, nullptr), 0);
}

TEST_F(PopupMenus, MenuBarAndWindowMenuOfATopLevelWindow)
{
    HMENU bar = CreateMenu();
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(CreatePopupMenu()), u"&File");
    EXPECT_EQ(GetMenu(owner), nullptr);
    ASSERT_TRUE(SetMenu(owner, bar));
    EXPECT_EQ(GetMenu(owner), bar);
    int notAMenu = 0;
    EXPECT_FALSE(SetMenu(owner, reinterpret_cast<HMENU>(&notAMenu)));
    EXPECT_EQ(GetMenu(owner), bar);
    // Passing null detaches the bar without destroying it. The test uses it once more on the child
    // and then has to destroy it itself.
    ASSERT_TRUE(SetMenu(owner, nullptr));
    EXPECT_EQ(GetMenu(owner), nullptr);

    // A child's id is no menu, and a child takes none.
    HWND child = CreateWindowExW(0, u"QvPopupOwner", u"", WS_CHILD, 0, 0, 10, 10, owner,
                                 reinterpret_cast<HMENU>(static_cast<UINT_PTR>(7)), nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(GetMenu(child), nullptr);
    // Cleared first so that the error checked below can only come from SetMenu.
    SetLastError(0);
    EXPECT_FALSE(SetMenu(child, bar));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CHILD_WINDOW_MENU));
    EXPECT_EQ(GetDlgCtrlID(child), 7);
    DestroyMenu(bar);

    HMENU system = GetSystemMenu(owner, FALSE);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(GetSystemMenu(owner, FALSE), system);
    EXPECT_EQ(GetMenuItemCount(system), 7);
    EXPECT_EQ(GetMenuItemID(system, 6), static_cast<UINT>(SC_CLOSE));
    // Removing Close makes the window's menu differ from the standard one, so the reset below has
    // something to restore.
    DeleteMenu(system, SC_CLOSE, MF_BYCOMMAND);
    // TRUE resets the window menu and returns null. The menu is then fetched anew, not reached
    // through the old handle, and has its seven items again.
    EXPECT_EQ(GetSystemMenu(owner, TRUE), nullptr);
    EXPECT_EQ(GetMenuItemCount(GetSystemMenu(owner, FALSE)), 7);
    EXPECT_EQ(GetSystemMenu(nullptr, FALSE), nullptr);
}
