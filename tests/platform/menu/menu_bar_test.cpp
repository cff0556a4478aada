// The menu bar of a window: opened with Alt and mnemonics, F10, the arrows
// and the mouse; the messages its owner hears; the window menu; the MDI
// window menu; and a reference picture of a window with its menu open.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/test_window_class.h"
#include "common/window_picture.h"
#include "platform/host.h"
#include "platform/menu.h"

namespace {

// Drives menu bars with made-up keys and clicks and checks what the window procedures hear. Input
// is queued through the host calls and handled while QvHostRunPending runs. The procedures append
// what they hear to global lists, which tests clear before a step and read after it. One fixture
// has a plain frame with three popups; another has an MDI frame whose maximised child puts its
// window menu and buttons on the bar.
enum : UINT {
    kOpen = 101,
    kSave = 102,
    kExit = 103,
    kUndo = 201,
    kRow = 211,
    kAbout = 301,
};

// Parameters are kept raw because their packing depends on the message: the low word of wParam is
// an item id in WM_COMMAND, but a position in WM_MENUSELECT when the item opens a popup.
struct Heard {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
std::vector<Heard> g_heard;
// The window to picture when Open is next selected, or null when none is wanted. FrameProc sets it
// back to null, which is how the test knows that the picture was taken.
HWND g_pictureOf = nullptr;
std::string g_reference;

// Takes the low word of wParam, the item id, from each WM_COMMAND and keeps the order of arrival.
// An empty result means that nothing was chosen.
std::vector<UINT> CommandsHeard()
{
    std::vector<UINT> commands;
    for (const Heard& h : g_heard)
        if (h.message == WM_COMMAND) commands.push_back(LOWORD(h.wParam));
    return commands;
}

int Count(UINT message)
{
    int n = 0;
    for (const Heard& h : g_heard) n += h.message == message;
    return n;
}

// Records the menu messages without changing how the menu behaves. What it answers with 0 needs no
// default handling here; the rest goes to DefWindowProcW.
LRESULT CALLBACK FrameProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    switch (m) {
    case WM_INITMENU:
    case WM_INITMENUPOPUP:
    case WM_ENTERMENULOOP:
    case WM_EXITMENULOOP:
    case WM_COMMAND:
        g_heard.push_back({m, wp, lp});
        return 0;
    case WM_MENUSELECT:
        g_heard.push_back({m, wp, lp});
        // The picture is taken while the menu is open, once Open is selected.
        if (g_pictureOf && LOWORD(wp) == kOpen) {
            HWND window = g_pictureOf;
            // Cleared before the picture is taken, so that a select message arriving meanwhile
            // cannot start a second one.
            g_pictureOf = nullptr;
            qvtest::ExpectWindowMatchesReference(window, g_reference);
        }
        return 0;
    case WM_SYSCOMMAND:
        g_heard.push_back({m, wp, lp});
        // The default procedure turns SC_KEYMENU into an open menu and SC_MINIMIZE into a
        // minimised window. Returning 0 here would stop both.
        return DefWindowProcW(w, m, wp, lp);
    case WM_CHAR:
        g_heard.push_back({m, wp, lp});
        return 0;
    default: return DefWindowProcW(w, m, wp, lp);
    }
}

class MenuBar : public testing::Test {
protected:
    void SetUp() override
    {
        qvtest::TestWindowClass(u"QvTestMenuFrame", FrameProc, qvtest::WindowColourBrush());
        g_heard.clear();
        bar_ = CreateMenu();
        file_ = CreatePopupMenu();
        // The ampersand marks the mnemonic letter. The text after the tab is only shown beside the
        // item; no accelerator table stands behind it.
        AppendMenuW(file_, MF_STRING, kOpen, u"&Open...\tCtrl+O");
        // Greyed, and followed by a separator, so the arrow keys have one item to stop on without
        // effect and one to skip. The positions are Open 0, Save 1, separator 2 and Exit 3.
        AppendMenuW(file_, MF_STRING | MF_GRAYED, kSave, u"&Save");
        AppendMenuW(file_, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(file_, MF_STRING, kExit, u"E&xit");
        edit_ = CreatePopupMenu();
        AppendMenuW(edit_, MF_STRING | MF_CHECKED, kUndo, u"&Undo");
        insert_ = CreatePopupMenu();
        AppendMenuW(insert_, MF_STRING, kRow, u"&Row");
        // With MF_POPUP the id argument carries the submenu's handle. Insert is at position 1 of
        // Edit, which the test of the owner's messages relies on.
        AppendMenuW(edit_, MF_POPUP, reinterpret_cast<UINT_PTR>(insert_), u"&Insert");
        // A local is enough: once appended, the popup belongs to the bar, and the bar is destroyed
        // with the frame.
        HMENU help = CreatePopupMenu();
        AppendMenuW(help, MF_STRING, kAbout, u"&About");
        AppendMenuW(bar_, MF_POPUP, reinterpret_cast<UINT_PTR>(file_), u"&File");
        AppendMenuW(bar_, MF_POPUP, reinterpret_cast<UINT_PTR>(edit_), u"&Edit");
        AppendMenuW(bar_, MF_POPUP, reinterpret_cast<UINT_PTR>(help), u"&Help");
        frame_ = CreateWindowExW(0, u"QvTestMenuFrame", u"Menus", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 360,
                                 220, nullptr, bar_, nullptr, nullptr);
        ASSERT_NE(frame_, nullptr);
        // Keys go to the window with the focus, so without this the frame might not hear them.
        SetFocus(frame_);
    }
    void TearDown() override
    {
        DestroyWindow(frame_);
        // Handles what is still queued, so that it does not run into the next test.
        QvHostRunPending();
    }
    // Queues the whole sequence before any of it is handled. The menu loop that the first key
    // starts does not return until the menu ends, so the later keys must already be waiting for
    // it.
    void Keys(const std::vector<std::pair<UINT, UINT>>& keys)
    {
        for (auto [key, modifiers] : keys) QvHostPressKey(key, modifiers);
        QvHostRunPending();
    }
    HWND frame_ = nullptr;
    HMENU bar_ = nullptr, file_ = nullptr, edit_ = nullptr, insert_ = nullptr;
};

// Goes into the modifiers argument of QvHostPressKey. The MdiWindowMenu test writes the same value
// as a literal, so the two must change together.
constexpr UINT kAlt = 0x100;

TEST_F(MenuBar, AltAndAMnemonicOpenThePopupAndEnterChooses)
{
    // A popup opened by keyboard has its first item selected, so Alt+F and Enter give Open. In the
    // longest case Down moves from Undo to Insert, Right opens its submenu, the first Left closes
    // that, the second moves on to the File popup, and Enter chooses Open there.
    struct Case {
        std::vector<std::pair<UINT, UINT>> keys;
        std::vector<UINT> commands;
    } cases[] = {
        {{{'F', kAlt}, {VK_RETURN, 0}}, {kOpen}},
        {{{'F', kAlt}, {VK_DOWN, 0}, {VK_DOWN, 0}, {VK_RETURN, 0}}, {kExit}}, // past the greyed item
        {{{'F', kAlt}, {VK_DOWN, 0}, {VK_RETURN, 0}}, {}},                   // a greyed item does nothing
        {{{'F', kAlt}, {'X', 0}}, {kExit}},
        {{{'E', kAlt}, {'I', 0}, {VK_RETURN, 0}}, {kRow}},                    // into a submenu
        {{{'F', kAlt}, {VK_RIGHT, 0}, {VK_RETURN, 0}}, {kUndo}},              // the next popup of the bar
        {{{'E', kAlt}, {VK_DOWN, 0}, {VK_RIGHT, 0}, {VK_LEFT, 0}, {VK_LEFT, 0}, {VK_RETURN, 0}}, {kOpen}},
        {{{'Q', kAlt}, {VK_RETURN, 0}}, {}}, // no item has that mnemonic
    };
    for (const Case& c : cases) {
        // The cases share one frame, so each must start with an empty list.
        g_heard.clear();
        Keys(c.keys);
        EXPECT_EQ(CommandsHeard(), c.commands) << c.keys.size();
        // Equal counts mean that each loop entered was also left, so the next case starts with the
        // menu closed. Zero of both passes too.
        EXPECT_EQ(Count(WM_ENTERMENULOOP), Count(WM_EXITMENULOOP));
    }
}

// The Enter that chooses an item and the Esc that closes the menu are the
// menu's: no character of theirs reaches the window once the menu is gone,
// while a key typed after it does.
TEST_F(MenuBar, TheKeyThatEndsTheMenuLeavesNoCharacterBehind)
{
    Keys({{'F', kAlt}, {VK_RETURN, 0}});
    EXPECT_EQ(CommandsHeard(), std::vector<UINT>{kOpen});
    Keys({{'F', kAlt}, {VK_ESCAPE, 0}, {VK_ESCAPE, 0}});
    Keys({{'F', kAlt}, {'X', 0}});
    // The list is not cleared between the three sequences, so this covers Enter, Esc and the
    // mnemonic X together.
    EXPECT_EQ(Count(WM_CHAR), 0);
    // The counter-check: a plain key with no menu open does arrive as WM_CHAR, so the zero above
    // is not due to characters never being recorded.
    Keys({{'A', 0}});
    EXPECT_EQ(Count(WM_CHAR), 1);
}

TEST_F(MenuBar, AltOrF10AloneSelectsTheBarAndTheArrowsOpenIt)
{
    // Alt alone selects File on the bar without opening it. Right moves to Edit, Down opens its
    // popup with Undo selected, and Enter chooses it.
    Keys({{VK_MENU, 0}, {VK_RIGHT, 0}, {VK_DOWN, 0}, {VK_RETURN, 0}});
    EXPECT_EQ(CommandsHeard(), std::vector<UINT>{kUndo});
    g_heard.clear();
    // Once the bar is active, a mnemonic works without Alt: H opens Help, whose first item is
    // About.
    Keys({{VK_F10, 0}, {'H', 0}, {VK_RETURN, 0}});
    EXPECT_EQ(CommandsHeard(), std::vector<UINT>{kAbout});
    // Esc closes the popup, a second Esc leaves the bar.
    g_heard.clear();
    // By the time Enter is read the bar has been left, so it goes to the window and chooses
    // nothing.
    Keys({{'F', kAlt}, {VK_ESCAPE, 0}, {VK_ESCAPE, 0}, {VK_RETURN, 0}});
    EXPECT_TRUE(CommandsHeard().empty());
    EXPECT_EQ(Count(WM_EXITMENULOOP), 1);
}

TEST_F(MenuBar, TheOwnerHearsTheMenuMessages)
{
    // Down selects Insert, Right opens its submenu, and Enter chooses Row. Two popups open on this
    // path.
    Keys({{'E', kAlt}, {VK_DOWN, 0}, {VK_RIGHT, 0}, {VK_RETURN, 0}});
    ASSERT_FALSE(g_heard.empty());
    EXPECT_EQ(g_heard.front().message, static_cast<UINT>(WM_SYSCOMMAND));
    // The low four bits of a WM_SYSCOMMAND wParam are used by the system, so they are masked off
    // before comparing.
    EXPECT_EQ(g_heard.front().wParam & 0xFFF0, static_cast<WPARAM>(SC_KEYMENU));
    std::vector<UINT> order;
    // Select messages come with each move of the selection and are checked further down; leaving
    // them out keeps the expected order short.
    for (const Heard& h : g_heard)
        if (h.message != WM_MENUSELECT && h.message != WM_SYSCOMMAND) order.push_back(h.message);
    // WM_INITMENU comes once for the bar, while WM_INITMENUPOPUP comes once for Edit and once for
    // Insert. The command follows the end of the loop, so its handler runs with the menu already
    // closed.
    const std::vector<UINT> expected = {WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP, WM_INITMENUPOPUP,
                                        WM_EXITMENULOOP, WM_COMMAND};
    EXPECT_EQ(order, expected);
    for (const Heard& h : g_heard) {
        if (h.message == WM_INITMENU) {
            EXPECT_EQ(reinterpret_cast<HMENU>(h.wParam), bar_);
        }
    }
    // The submenu item is selected by its position and flagged as a popup;
    // the closing select has 0xFFFF flags and no menu.
    bool sawInsert = false;
    for (const Heard& h : g_heard) {
        if (h.message != WM_MENUSELECT) continue;
        // lParam is the menu that holds the item. For an item that opens a popup the low word is
        // its position, 1 for Insert, and not an id.
        if (reinterpret_cast<HMENU>(h.lParam) == edit_ && LOWORD(h.wParam) == 1) {
            sawInsert = (HIWORD(h.wParam) & MF_POPUP) != 0;
        }
    }
    EXPECT_TRUE(sawInsert);
    // Each match overwrites the one before, so the pointer ends on the last select message. It
    // points into g_heard, which must not grow while it is in use.
    const Heard* closing = nullptr;
    for (const Heard& h : g_heard)
        if (h.message == WM_MENUSELECT) closing = &h;
    ASSERT_NE(closing, nullptr);
    EXPECT_EQ(HIWORD(closing->wParam), 0xFFFF);
    EXPECT_EQ(closing->lParam, 0);
}

TEST_F(MenuBar, TheMouseOpensTheBarAndChooses)
{
    RECT editItem{};
    // The rectangle is in screen coordinates, and the clicks below use it unchanged.
    ASSERT_TRUE(GetMenuItemRect(frame_, bar_, 1, &editItem));
    EXPECT_GT(editItem.left, 20);
    // Press on "Edit", then on its first item, which opens under it.
    QvHostClick(QV_MOUSE_LEFT, editItem.left + 5, (editItem.top + editItem.bottom) / 2);
    // 30 to the right and 10 below the bar item falls on the first row of the popup, Undo.
    QvHostClick(QV_MOUSE_LEFT, editItem.left + 30, editItem.bottom + 10);
    QvHostRunPending();
    EXPECT_EQ(CommandsHeard(), std::vector<UINT>{kUndo});
    // A press outside closes the menu without a command.
    g_heard.clear();
    QvHostClick(QV_MOUSE_LEFT, editItem.left + 5, (editItem.top + editItem.bottom) / 2);
    // The frame covers 20 to 380 across and 20 to 240 down, so this point is inside the window but
    // off the menu.
    QvHostClick(QV_MOUSE_LEFT, 300, 200);
    QvHostRunPending();
    EXPECT_TRUE(CommandsHeard().empty());
    EXPECT_EQ(Count(WM_EXITMENULOOP), 1);
}

TEST_F(MenuBar, AMenuGivenAfterCreationTakesARowOfItsOwnUnderTheCaption)
{
    // A frame made without a menu and given one later, as a program's main
    // window is: the bar lies between the caption and the client area, and
    // every item of it answers the mouse.
    HWND frame = CreateWindowExW(0, u"QvTestMenuFrame", u"Later", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 400, 20,
                                 360, 220, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(frame, nullptr);
    RECT before{}, after{};
    GetClientRect(frame, &before);
    ASSERT_TRUE(SetMenu(frame, bar_));
    GetClientRect(frame, &after);
    // The window keeps its outer size, so the row for the bar comes out of the client area: its
    // height falls by exactly one menu row.
    EXPECT_EQ(before.bottom - after.bottom, GetSystemMetrics(SM_CYMENU));
    RECT window{};
    GetWindowRect(frame, &window);
    // Down from the window's top edge: the sizing border, then half the caption's height.
    const int captionMiddle = window.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
    // 150 from the left edge keeps clear of the icon at one end of the caption and the buttons at
    // the other.
    EXPECT_EQ(SendMessageW(frame, WM_NCHITTEST, 0, MAKELPARAM(window.left + 150, captionMiddle)), HTCAPTION);
    for (UINT i = 0; i < 3; ++i) {
        RECT item{};
        ASSERT_TRUE(GetMenuItemRect(frame, bar_, i, &item));
        EXPECT_GE(item.top, captionMiddle) << "item " << i << " lies under the caption";
        EXPECT_EQ(SendMessageW(frame, WM_NCHITTEST, 0, MAKELPARAM(item.left + 3, (item.top + item.bottom) / 2)),
                  HTMENU)
            << "item " << i;
    }
    RECT editItem{};
    ASSERT_TRUE(GetMenuItemRect(frame, bar_, 1, &editItem));
    // Hit-testing alone would not show that the bar opens, so the same two clicks as on the first
    // frame follow.
    QvHostClick(QV_MOUSE_LEFT, editItem.left + 5, (editItem.top + editItem.bottom) / 2);
    QvHostClick(QV_MOUSE_LEFT, editItem.left + 30, editItem.bottom + 10);
    QvHostRunPending();
    EXPECT_EQ(CommandsHeard(), std::vector<UINT>{kUndo});
    // Taken away, the menu gives its row back to the client area.
    ASSERT_TRUE(SetMenu(frame, nullptr));
    GetClientRect(frame, &after);
    EXPECT_EQ(after.bottom, before.bottom);
    // A window destroys the menu it still has. This bar belongs to the fixture's frame as well, so
    // it has to be taken off, as above, before this frame goes.
    DestroyWindow(frame);
}

TEST_F(MenuBar, AltSpaceOpensTheWindowMenu)
{
    // N is the mnemonic of Minimize in the window menu.
    Keys({{VK_SPACE, kAlt}, {'N', 0}});
    bool minimised = false;
    // Searches the whole list, because opening the window menu is itself a WM_SYSCOMMAND and comes
    // before the one looked for.
    for (const Heard& h : g_heard) minimised = minimised || (h.message == WM_SYSCOMMAND && h.wParam == SC_MINIMIZE);
    EXPECT_TRUE(minimised) << "Mi&nimize of the window menu";
    EXPECT_TRUE(IsIconic(frame_));
}

TEST_F(MenuBar, AWindowWithItsMenuOpenMatchesTheReferencePicture)
{
    // Both globals must be set before the keys run, since FrameProc reads them in the middle of
    // the menu loop.
    g_pictureOf = frame_;
    g_reference = std::string(QV_TEST_DATA_DIR) + "/menu_open.png";
    // Alt+F selects Open, which sets off the picture. The two Esc keys then close the popup and
    // leave the bar, so that the menu loop ends.
    Keys({{'F', kAlt}, {VK_ESCAPE, 0}, {VK_ESCAPE, 0}});
    EXPECT_EQ(g_pictureOf, nullptr) << "the picture was taken";
}

// ---- the MDI window menu ----------------------------------------------------

HWND g_client = nullptr;

// Commands are recorded but still passed on: DefFrameProcW is what activates a child when its
// entry in the window menu is chosen.
LRESULT CALLBACK MdiFrameProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_COMMAND) g_heard.push_back({m, wp, lp});
    return DefFrameProcW(w, g_client, m, wp, lp);
}

LRESULT CALLBACK MdiChildProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    return DefMDIChildProcW(w, m, wp, lp);
}

TEST(MdiWindowMenu, ListsTheChildrenAndActivatesTheOneChosen)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = MdiFrameProc;
    wc.lpszClassName = u"QvTestMdiFrame";
    RegisterClassExW(&wc);
    wc.lpfnWndProc = MdiChildProc;
    wc.lpszClassName = u"QvTestMdiChild";
    RegisterClassExW(&wc);
    g_heard.clear();
    HMENU bar = CreateMenu();
    HMENU window = CreatePopupMenu();
    AppendMenuW(window, MF_STRING, 500, u"&Cascade");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(window), u"&Window");
    HWND frame = CreateWindowExW(0, u"QvTestMdiFrame", u"Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 500, 400,
                                 nullptr, bar, nullptr, nullptr);
    // Names the menu that gets the list of children and the id of the first one. Later children
    // count up from 1000, so the program's own ids, such as 500 for Cascade, have to stay out of
    // that range.
    CLIENTCREATESTRUCT ccs{window, 1000};
    g_client = CreateWindowExW(0, u"MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 480, 340, frame, nullptr,
                               nullptr, &ccs);
    ASSERT_NE(g_client, nullptr);
    HWND alpha = CreateMDIWindowW(u"QvTestMdiChild", u"Alpha", 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, g_client, nullptr, 0);
    HWND beta = CreateMDIWindowW(u"QvTestMdiChild", u"Beta", 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                 CW_USEDEFAULT, g_client, nullptr, 0);
    ASSERT_NE(beta, nullptr);
    // Cascade, a separator and the two children: the separator is at position 1, Alpha at 2 and
    // Beta at 3.
    ASSERT_EQ(GetMenuItemCount(window), 4);
    EXPECT_TRUE(GetMenuState(window, 1, MF_BYPOSITION) & MF_SEPARATOR);
    WCHAR text[64] = {};
    GetMenuStringW(window, 2, text, 64, MF_BYPOSITION);
    EXPECT_EQ(std::u16string(text), u"&1 Alpha");
    GetMenuStringW(window, 3, text, 64, MF_BYPOSITION);
    EXPECT_EQ(std::u16string(text), u"&2 Beta");
    EXPECT_EQ(GetMenuItemID(window, 2), 1000u);
    // Beta was created last and so is the active child.
    EXPECT_TRUE(GetMenuState(window, 3, MF_BYPOSITION) & MF_CHECKED) << "the active child is checked";
    EXPECT_FALSE(GetMenuState(window, 2, MF_BYPOSITION) & MF_CHECKED);

    // Alt+W, then "1": the frame hears the child's id and the child comes up.
    SetFocus(beta);
    QvHostPressKey('W', 0x100);
    // The digit is the mnemonic of the entry "&1 Alpha".
    QvHostPressKey('1', 0);
    QvHostRunPending();
    ASSERT_EQ(CommandsHeard(), std::vector<UINT>{1000});
    // The frame procedure only records the id; the change of active child comes from
    // DefFrameProcW.
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(g_client, WM_MDIGETACTIVE, 0, 0)), alpha);
    EXPECT_TRUE(GetMenuState(window, 2, MF_BYPOSITION) & MF_CHECKED);

    // A new title and a closed child show in the list.
    SetWindowTextW(alpha, u"Gamma");
    GetMenuStringW(window, 2, text, 64, MF_BYPOSITION);
    EXPECT_EQ(std::u16string(text), u"&1 Gamma");
    SendMessageW(g_client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(alpha), 0);
    ASSERT_EQ(GetMenuItemCount(window), 3);
    GetMenuStringW(window, 2, text, 64, MF_BYPOSITION);
    EXPECT_EQ(std::u16string(text), u"&1 Beta");
    // Ids go by place in the list and not by child: Beta had 1001 and moves down to 1000 once
    // Alpha is gone.
    EXPECT_EQ(GetMenuItemID(window, 2), 1000u) << "the ids follow the children";
    SendMessageW(g_client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(beta), 0);
    // Only Cascade is left, so the separator goes together with the last child.
    EXPECT_EQ(GetMenuItemCount(window), 1) << "no children, no list";
    DestroyWindow(frame);
}

// ---- a maximised child on the frame's bar -----------------------------------

std::vector<std::pair<HWND, WPARAM>> g_childCommands; // WM_SYSCOMMAND heard by the children

// Records before passing on, because SC_CLOSE can destroy the window during the default handling.
// The low four bits are masked off so that the value compares equal to an SC_ constant.
LRESULT CALLBACK RecordingMdiChildProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_SYSCOMMAND) g_childCommands.emplace_back(w, wp & 0xFFF0);
    return DefMDIChildProcW(w, m, wp, lp);
}

class MdiBar : public testing::Test {
protected:
    void SetUp() override
    {
        // A static initialiser runs once per process. The classes outlive each test, and
        // registering the same name again would fail.
        static const bool registered = [] {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = MdiFrameProc;
            // A class background may be a system colour index plus one instead of a brush; the one
            // keeps index 0 apart from a null brush.
            wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_APPWORKSPACE + 1));
            wc.lpszClassName = u"QvTestMdiBarFrame";
            RegisterClassExW(&wc);
            wc.lpfnWndProc = RecordingMdiChildProc;
            wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
            wc.lpszClassName = u"QvTestMdiBarChild";
            RegisterClassExW(&wc);
            return true;
        }();
        (void)registered;
        g_heard.clear();
        g_childCommands.clear();
        bar_ = CreateMenu();
        HMENU file = CreatePopupMenu();
        AppendMenuW(file, MF_STRING, kOpen, u"&Open");
        window_ = CreatePopupMenu();
        AppendMenuW(window_, MF_STRING, 500, u"&Cascade");
        AppendMenuW(bar_, MF_POPUP, reinterpret_cast<UINT_PTR>(file), u"&File");
        AppendMenuW(bar_, MF_POPUP, reinterpret_cast<UINT_PTR>(window_), u"&Window");
        frame_ = CreateWindowExW(0, u"QvTestMdiBarFrame", u"Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 30, 30, 420,
                                 300, nullptr, bar_, nullptr, nullptr);
        ASSERT_NE(frame_, nullptr);
        RECT area{};
        // Read after the frame has its bar, so the MDI client fills just the area left below it.
        GetClientRect(frame_, &area);
        CLIENTCREATESTRUCT ccs{window_, 1000};
        g_client = CreateWindowExW(0, u"MDICLIENT", nullptr, WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0,
                                   area.right, area.bottom, frame_, nullptr, nullptr, &ccs);
        ASSERT_NE(g_client, nullptr);
        alpha_ = Document(u"Alpha");
        beta_ = Document(u"Beta");
        ASSERT_NE(beta_, nullptr);
        // Beta is created last and is therefore the active child; the tests start from there, with
        // neither child maximised.
        SetFocus(beta_);
    }
    void TearDown() override
    {
        DestroyWindow(frame_);
        QvHostRunPending();
    }
    // Creates the child in g_client, so the client window must exist by then.
    static HWND Document(LPCWSTR title)
    {
        return CreateMDIWindowW(u"QvTestMdiBarChild", title, 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, g_client, nullptr, 0);
    }
    void Maximise(HWND child) { SendMessageW(g_client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(child), 0); }
    std::u16string FrameText() const
    {
        WCHAR text[128] = {};
        GetWindowTextW(frame_, text, 128);
        return text;
    }
    HWND ActiveChild() const { return reinterpret_cast<HWND>(SendMessageW(g_client, WM_MDIGETACTIVE, 0, 0)); }
    // Reads an item by position, not by id. Only the fields named in fMask are filled in; the
    // others stay zero from the initialiser.
    static MENUITEMINFOW Info(HMENU menu, int position)
    {
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_DATA | MIIM_BITMAP;
        EXPECT_TRUE(GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info)) << position;
        return info;
    }
    // The bar carries the child's four items, and the frame its title.
    void ExpectShown(HMENU bar, HWND child, const std::u16string& title)
    {
        // One window-menu button, the program's two menus and three child buttons: position 0,
        // then File 1 and Window 2, then minimise 3, restore 4 and close 5. A failed ASSERT leaves
        // only this helper, and the calling test goes on.
        ASSERT_EQ(GetMenuItemCount(bar), 6);
        const MENUITEMINFOW button = Info(bar, 0);
        EXPECT_EQ(button.hSubMenu, GetSystemMenu(child, FALSE)) << "the child's own window menu";
        EXPECT_TRUE(button.fType & MFT_BITMAP);
        EXPECT_EQ(button.hbmpItem, HBMMENU_SYSTEM);
        EXPECT_EQ(button.dwItemData, reinterpret_cast<ULONG_PTR>(child)) << "its icon is the child's";
        EXPECT_EQ(GetSubMenu(bar, 2), window_) << "the frame's own menus follow it";
        // Only the first of the three carries the right-justify flag, because it moves that item
        // and the ones after it to the right end.
        const struct {
            UINT id;
            HBITMAP bitmap;
            bool rightJustified;
        } buttons[] = {{SC_MINIMIZE, HBMMENU_MBAR_MINIMIZE, true},
                       {SC_RESTORE, HBMMENU_MBAR_RESTORE, false},
                       {SC_CLOSE, HBMMENU_MBAR_CLOSE, false}};
        for (int i = 0; i < 3; ++i) {
            const MENUITEMINFOW info = Info(bar, 3 + i);
            EXPECT_EQ(info.wID, buttons[i].id) << i;
            EXPECT_EQ(info.hbmpItem, buttons[i].bitmap) << i;
            EXPECT_EQ(info.hSubMenu, nullptr) << i;
            EXPECT_EQ((info.fType & MFT_RIGHTJUSTIFY) != 0, buttons[i].rightJustified) << i;
        }
        // The buttons stand at the bar's right end, the window-menu button
        // before File.
        RECT close{}, minimise{}, window{}, first{}, file{};
        ASSERT_TRUE(GetMenuItemRect(frame_, bar, 5, &close));
        ASSERT_TRUE(GetMenuItemRect(frame_, bar, 3, &minimise));
        ASSERT_TRUE(GetMenuItemRect(frame_, bar, 0, &first));
        ASSERT_TRUE(GetMenuItemRect(frame_, bar, 1, &file));
        GetWindowRect(frame_, &window);
        // Item rectangles are in screen coordinates, so the client area's corner is converted
        // before the edges are compared.
        POINT origin{0, 0};
        ClientToScreen(frame_, &origin);
        RECT area{};
        GetClientRect(frame_, &area);
        EXPECT_EQ(close.right, origin.x + area.right);
        // A gap of more than 100 shows that the buttons were pushed to the right end and do not
        // simply follow the program's menus.
        EXPECT_GT(minimise.left, file.right + 100);
        EXPECT_EQ(first.left, origin.x);
        EXPECT_EQ(file.left, first.right);
        EXPECT_EQ(FrameText(), title);
    }
    void ExpectNoneShown(HMENU bar, const std::u16string& title)
    {
        // Back to File and Window alone. Window at position 1 again shows that the button in front
        // has gone too.
        EXPECT_EQ(GetMenuItemCount(bar), 2);
        EXPECT_NE(GetSubMenu(bar, 0), nullptr);
        EXPECT_EQ(GetSubMenu(bar, 1), window_);
        EXPECT_EQ(FrameText(), title);
    }
    // Queues a click on an item of the bar (the menu loop takes the input
    // queued after it).
    void ClickBarItem(int position)
    {
        // Looked up on each call, since positions on the bar shift as the child's items come and
        // go.
        RECT item{};
        ASSERT_TRUE(GetMenuItemRect(frame_, bar_, static_cast<UINT>(position), &item));
        QvHostClick(QV_MOUSE_LEFT, (item.left + item.right) / 2, (item.top + item.bottom) / 2);
    }
    HWND frame_ = nullptr, alpha_ = nullptr, beta_ = nullptr;
    HMENU bar_ = nullptr, window_ = nullptr;
};

TEST_F(MdiBar, AMaximisedChildPutsItsButtonsOnTheFrameBarUntilItGivesWay)
{
    ExpectNoneShown(bar_, u"Frame");
    Maximise(beta_);
    ExpectShown(bar_, beta_, u"Frame - [Beta]");
    // Activating another child hands the maximised state and the items on.
    SendMessageW(g_client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(alpha_), 0);
    // Checked before the bar, because the items may only pass to Alpha if it is itself maximised
    // now.
    ASSERT_TRUE(IsZoomed(alpha_));
    ExpectShown(bar_, alpha_, u"Frame - [Alpha]");
    // A new title shows in the caption; the frame's own title stays first.
    SetWindowTextW(alpha_, u"Gamma");
    EXPECT_EQ(FrameText(), u"Frame - [Gamma]");
    SetWindowTextW(frame_, u"Program");
    // The caption is put together from two titles, so setting the frame's text replaces the first
    // part and keeps the child's part in brackets.
    EXPECT_EQ(FrameText(), u"Program - [Gamma]");
    SendMessageW(g_client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(alpha_), 0);
    ExpectNoneShown(bar_, u"Program");
    // A child that is not maximised taking the place of a maximised one
    // takes the items away; minimising does too.
    Maximise(alpha_);
    ShowWindow(alpha_, SW_MINIMIZE);
    ExpectNoneShown(bar_, u"Program");
    // Closing the maximised child passes the state to the next; closing the
    // last takes the items away.
    Maximise(beta_);
    ExpectShown(bar_, beta_, u"Program - [Beta]");
    SendMessageW(g_client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(beta_), 0);
    // Alpha was minimised above, yet it takes over the maximised state when Beta is closed.
    ASSERT_TRUE(IsZoomed(alpha_));
    ExpectShown(bar_, alpha_, u"Program - [Gamma]");
    SendMessageW(g_client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(alpha_), 0);
    ExpectNoneShown(bar_, u"Program");
}

TEST_F(MdiBar, TheButtonsOnTheBarActOnTheChild)
{
    // Closing the maximised child hands the state to the next child.
    struct Case {
        int position;
        UINT command;
        // Close has to come last, as it destroys Beta, which the other cases need. After restore
        // or minimise the bar is back to its 2 items; after close it still has 6, because Alpha is
        // maximised in turn.
        int itemsAfter;
    } cases[] = {{4, SC_RESTORE, 2}, {3, SC_MINIMIZE, 2}, {5, SC_CLOSE, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Needed in each round, since the case before left Beta restored or minimised.
        Maximise(beta_);
        ASSERT_EQ(GetMenuItemCount(bar_), 6);
        g_heard.clear();
        g_childCommands.clear();
        ClickBarItem(c.position);
        QvHostRunPending();
        // The click reaches the frame as WM_COMMAND with the SC_ value as its id. The frame then
        // sends the same value to the child as WM_SYSCOMMAND, so it is expected once in each list.
        EXPECT_EQ(CommandsHeard(), std::vector<UINT>{c.command}) << "the frame hears the command";
        ASSERT_EQ(g_childCommands.size(), 1u);
        EXPECT_EQ(g_childCommands[0], std::make_pair(beta_, static_cast<WPARAM>(c.command)))
            << "and hands it to the child";
        EXPECT_EQ(GetMenuItemCount(bar_), c.itemsAfter);
    }
    EXPECT_FALSE(IsWindow(beta_)) << "closed by its close button";
    EXPECT_TRUE(IsZoomed(alpha_));
    ShowWindow(alpha_, SW_RESTORE);
    // Pressed on a button and let go elsewhere, nothing is chosen.
    Maximise(alpha_);
    RECT restore{};
    ASSERT_TRUE(GetMenuItemRect(frame_, bar_, 4, &restore));
    g_heard.clear();
    QvHostMouseMove(restore.left + 5, restore.top + 5);
    QvHostMouseButton(QV_MOUSE_LEFT, TRUE);
    // Moves 60 to the left with the button still held, so the release falls off the item that was
    // pressed. A button on the bar acts on release, not on the press.
    QvHostMouseMove(restore.left - 60, restore.top + 5);
    QvHostMouseButton(QV_MOUSE_LEFT, FALSE);
    QvHostRunPending();
    EXPECT_TRUE(CommandsHeard().empty());
    EXPECT_TRUE(IsZoomed(alpha_));
}

TEST_F(MdiBar, TheWindowMenuButtonOpensTheChildsWindowMenu)
{
    Maximise(beta_);
    // The mouse: a press on the button, then Restore by its letter.
    ClickBarItem(0);
    QvHostPressKey('R', 0);
    QvHostRunPending();
    // The menu was opened from the frame's bar, so the choice is heard by the frame as a command,
    // just as with the buttons.
    EXPECT_EQ(CommandsHeard(), std::vector<UINT>{SC_RESTORE});
    EXPECT_FALSE(IsZoomed(beta_));
    // The keys: Alt+hyphen, and the window menu of a maximised child
    // offers no Maximize.
    Maximise(beta_);
    g_heard.clear();
    QvHostPressKey(VK_OEM_MINUS, kAlt);
    // X is the mnemonic of Maximize. With nothing to choose the menu stays open, so it takes two
    // Esc keys to close the popup and leave the bar.
    QvHostPressKey('X', 0);
    QvHostPressKey(VK_ESCAPE, 0);
    QvHostPressKey(VK_ESCAPE, 0);
    QvHostRunPending();
    EXPECT_TRUE(CommandsHeard().empty());
    EXPECT_TRUE(IsZoomed(beta_));
    QvHostPressKey(VK_OEM_MINUS, kAlt);
    QvHostPressKey('N', 0);
    QvHostRunPending();
    // The list was last cleared before the attempt with X, so this also shows that the attempt
    // left nothing behind.
    EXPECT_EQ(CommandsHeard(), std::vector<UINT>{SC_MINIMIZE});
    EXPECT_TRUE(IsIconic(beta_));
    // Alt+hyphen on a child that is not maximised opens its own window
    // menu, whose Maximize it hears itself.
    SendMessageW(g_client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(alpha_), 0);
    SetFocus(alpha_);
    g_childCommands.clear();
    QvHostPressKey(VK_OEM_MINUS, kAlt);
    QvHostPressKey('X', 0);
    QvHostRunPending();
    // Guards the call to back() below, which is undefined on an empty vector.
    ASSERT_FALSE(g_childCommands.empty());
    // Looks at the last entry only, so a WM_SYSCOMMAND that comes from opening the menu does not
    // matter.
    EXPECT_EQ(g_childCommands.back(), std::make_pair(alpha_, static_cast<WPARAM>(SC_MAXIMIZE)));
    EXPECT_TRUE(IsZoomed(alpha_));
    EXPECT_EQ(GetMenuItemCount(bar_), 6);
}

TEST_F(MdiBar, ANewBarTakesTheItemsAndTheOldOneLetsGoOfTheWindowMenu)
{
    Maximise(beta_);
    // Kept for the whole test: each bar must show this same handle, and it has to outlive all of
    // them.
    HMENU system = GetSystemMenu(beta_, FALSE);
    struct Way {
        const char* name;
        // A plain function pointer is enough, since neither lambda captures anything; the second
        // one finds the client through g_client.
        void (*give)(HWND frame, HMENU bar);
    } ways[] = {
        {"SetMenu", [](HWND frame, HMENU bar) { SetMenu(frame, bar); }},
        {"WM_MDISETMENU", [](HWND, HMENU bar) { SendMessageW(g_client, WM_MDISETMENU, reinterpret_cast<WPARAM>(bar), 0); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // In the first round this is the fixture's bar, which is used again at the end and so is
        // not destroyed. In the second it is the bar made in the round before.
        HMENU old = GetMenu(frame_);
        HMENU bar = CreateMenu();
        HMENU file = CreatePopupMenu();
        AppendMenuW(file, MF_STRING, kOpen, u"&Open");
        AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), u"&File");
        AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(CreatePopupMenu()), u"&Help");
        way.give(frame_, bar);
        EXPECT_EQ(GetMenu(frame_), bar);
        EXPECT_EQ(GetMenuItemCount(bar), 6);
        EXPECT_EQ(GetSubMenu(bar, 0), system);
        EXPECT_EQ(GetSubMenu(bar, 1), file);
        // Two items means that the button and the three child buttons were taken off the old bar,
        // not just added to the new one.
        EXPECT_EQ(GetMenuItemCount(old), 2) << "the old bar is as the program made it";
        // The program destroys its old bar: the child keeps its window menu.
        if (old != bar_) DestroyMenu(old);
        // DestroyMenu takes attached submenus with it, so the window menu survives only if it was
        // detached from the old bar first.
        EXPECT_TRUE(IsMenu(system));
        EXPECT_EQ(GetSystemMenu(beta_, FALSE), system);
    }
    // Back to the first bar; destroying the bar that held the button leaves
    // the window menu too.
    SetMenu(frame_, bar_);
    EXPECT_EQ(GetSubMenu(bar_, 0), system);
    HMENU spare = CreateMenu();
    // Here the window menu is still attached when its holder is destroyed, so detaching cannot be
    // what saves it: a child's window menu must not be destroyed along with a menu that contains
    // it.
    AppendMenuW(spare, MF_POPUP, reinterpret_cast<UINT_PTR>(system), u"&Borrowed");
    DestroyMenu(spare);
    EXPECT_TRUE(IsMenu(system));
}

TEST_F(MdiBar, AFrameWithAMaximisedChildMatchesTheReferencePicture)
{
    Maximise(beta_);
    // Handles what maximising left in the queue before the picture is compared.
    QvHostRunPending();
    qvtest::ExpectWindowMatchesReference(frame_, std::string(QV_TEST_DATA_DIR) + "/mdi_maximised.png");
}

} // namespace
