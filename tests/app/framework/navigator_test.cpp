// The navigator driven by messages on the headless host: the panel placed
// beside the MDI client in a main window, its grip dragged and double
// clicked, and the tree of fixed items, notes, type nodes and saved
// analyses with its keys, label edits, deletes and context menus.
#include <algorithm>
#include <cstring>
#include <tuple>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/sorting.h"
#include "app/base/string_compare.h"
#include "app/base/ui_strings.h"
#include "app/base/window_kinds.h"
#include "app/document/document_windows.h"
#include "app/document/modified_flags.h"
#include "app/document/notes.h"
#include "app/framework/analysis_types.h"
#include "app/framework/navigator_panel.h"
#include "app/framework/navigator_tree.h"
#include "app/framework/saved_analyses.h"
#include "lang/document_ids.h"
#include "lang/framework_ids.h"
#include "platform/clipboard.h"
#include "platform/common_controls.h"
#include "platform/core.h"
#include "platform/dialog_testing.h"
#include "platform/gdi.h"
#include "platform/menu.h"
#include "platform/user.h"
#include "tests/common/english_bundle.h"

namespace {

using qvtest::UiText;

// One command of a context menu as it was when the menu opened.
struct MenuEntry
{
    std::u16string text;
    UINT id;
    bool grayed;
};
// One element for each menu opened, in order. The recorders below are at namespace scope because
// plain functions and lambdas without captures fill them; SetUp empties them for each test.
std::vector<std::vector<MenuEntry>> g_menus;
// The left edge from each resize of the MDI client; the tests read the last one as the current
// edge.
std::vector<int32_t> g_mdiLefts;
std::vector<std::u16string> g_boxes;
// The service lambdas read these three when they are called, so a test can change one before it
// makes the panel. SetUp puts the same starting values back.
int32_t g_scale = 100;
int32_t g_toolbars = 30;
int32_t g_status = 20;
HMENU g_spare = nullptr;
HWND g_frame = nullptr;

// Serves as the navigator's TrackPopupMenu. It copies the entries and returns at once without
// choosing a command, so a right click in a test doesn't wait for input.
void RecordMenu(HMENU menu, int32_t, int32_t, HWND)
{
    std::vector<MenuEntry> entries;
    // Goes by position, since a separator has no command id to ask by.
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        WCHAR text[256] = {};
        GetMenuStringW(menu, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
        const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        // Separators are left out, so sizes and indexes in the tests count commands only.
        if (state & MF_SEPARATOR) continue;
        entries.push_back({text, GetMenuItemID(menu, i), (state & MF_GRAYED) != 0});
    }
    g_menus.push_back(entries);
}

// Runs while the box is open; the text it reads from control 0xFFFF is the message that the delete
// test compares.
void LookAtBox(HWND box, void*)
{
    WCHAR text[1024] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 1024);
    g_boxes.push_back(text);
}
// Queues the answer to a message box that is still to come, so call it before the action that
// asks. The text is read first and the button pressed after it, as the press closes the box.
// TearDown fails the test if a queued answer was never used.
void AnswerBox(int button)
{
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerCall(LookAtBox, nullptr);
    QvAnswerPress(button);
}

// The title of the type's row.
std::u16string Title(uint32_t type)
{
    uint32_t row = 0;
    // A type without a row gives an empty title.
    if (!FindAnalysisType(type, row)) return {};
    return UiText(AnalysisTypeTable[row].title);
}

// Makes an item with a fresh id and a blob size that fits its kind: 0 a test, 1 a graph, any other
// value two graphs.
SavedAnalysis Item(uint32_t type, const std::u16string& name, uint16_t kind = 0)
{
    SavedAnalysis item{};
    item.typeId = type;
    item.kind = kind;
    // Leaves at least one unit of the zeroed name untouched, so a name that is cut still ends in a
    // null.
    const size_t n = std::min<size_t>(name.size(), kSavedAnalysisNameCapacity - 1);
    std::memcpy(item.name, name.data(), n * sizeof(WCHAR));
    // Static because the item holds a pointer to it after this function returns. The items all
    // share this one buffer.
    static uint8_t blob[kTwoGraphBlobSize] = {};
    item.blob = blob;
    item.blobSize = kind == 0 ? kTestBlobSize : kind == 1 ? kGraphBlobSize : kTwoGraphBlobSize;
    item.id = NewSavedAnalysisId();
    return item;
}

// Inside this fixture the plain name Navigator means the class, so the program's navigator state
// has to be written ::Navigator.
class Navigator : public testing::Test {
protected:
    void SetUp() override
    {
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        // Takes the address of the member, not the module itself, so the source has to be
        // withdrawn before the fixture goes. It is set ahead of everything that reads a title or a
        // menu text.
        SetUiStringLibrarySource(&english_);
        const std::string shared = std::string(QV_BIN_DIR) + "/qvshared64.dll";
        SharedResourceLibrary = LoadLibraryW(std::u16string(shared.begin(), shared.end()).c_str());
        QvClearDialogAnswers();
        g_menus.clear();
        g_mdiLefts.clear();
        g_boxes.clear();
        g_scale = 100;
        g_toolbars = 30;
        g_status = 20;
        width_ = 224;
        height_ = 200;
        sortByType_ = 1;
        // The navigator works on the fixture's own members through these pointers: a test sets
        // width_ before it opens the panel and reads it back after a drag. TearDown withdraws them
        // before the members die.
        SetNavigatorSettings({&width_, &height_, &sortByType_});
        // 900 by 700 is the outer size. The client area can be smaller, so the tests measure it
        // instead of counting from 900.
        g_frame = CreateWindowExW(0, u"STATIC", u"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 900, 700, nullptr,
                                  nullptr, nullptr, nullptr);
        CLIENTCREATESTRUCT data{};
        client_ = CreateWindowExW(0, u"MDICLIENT", u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 880, 660,
                                  g_frame, nullptr, nullptr, &data);
        SetDocumentMdiClient(client_);
        g_spare = CreatePopupMenu();
        NavigatorServices services{};
        services.MainWindow = [] { return g_frame; };
        services.ToolbarsHeight = [] { return g_toolbars; };
        services.StatusBarHeight = [] { return g_status; };
        // Only the left edge is kept, as that is where the panel ends.
        services.ResizeMdiClient = [](int32_t left, int32_t, int32_t) { g_mdiLefts.push_back(left); };
        services.ScalePercent = [] { return g_scale; };
        services.SparePopupMenu = [] { return g_spare; };
        services.TrackPopupMenu = RecordMenu;
        SetNavigatorServices(services);
        InitNotesModule();
        NotesFrameworkHooks hooks{};
        // Lets AddNotesItem put its note into the tree.
        hooks.InsertNavigatorTreeItem = InsertNavigatorTreeItem;
        SetNotesFrameworkHooks(hooks);
        InitAnalysisNavigator();
        // Starts from an unmarked document, so a mark seen later was made by the test.
        SetDocumentModified(false);
    }
    void TearDown() override
    {
        // Closing the panel still calls the resize service with a left edge of 0, so the services
        // and the main window have to outlive it. The list and the notes are emptied next, while
        // the notes hook is still set.
        DestroyAnalysisNavigator();
        ClearNavigator(true);
        CloseAllNotes();
        SetNotesFrameworkHooks({});
        DestroyWindow(g_frame);
        DestroyMenu(g_spare);
        SetDocumentMdiClient(nullptr);
        SetNavigatorServices({});
        SetNavigatorSettings({});
        // An answer left over means that a question the test expected was never asked.
        EXPECT_EQ(QvPendingDialogAnswers(), 0u);
        QvClearDialogAnswers();
        // The string source points at english_, so it is withdrawn before that library is freed.
        SetUiStringLibrarySource(nullptr);
        if (SharedResourceLibrary) FreeLibrary(SharedResourceLibrary);
        SharedResourceLibrary = nullptr;
        // TearDown also runs after a failed assertion in SetUp, when the bundle may not have been
        // loaded.
        if (english_) FreeLibrary(english_);
    }

    // Opens the panel with the settings and services as they are now, so change those first.
    HWND Panel()
    {
        CreateNavigatorPanel(g_frame);
        return GetNavigatorPanelWindow();
    }
    static HWND TreeWindow() { return ::Navigator.tree; }
    // The panel's place in the main window's client coordinates. Only the corner is converted and
    // the size is added to it; as the panel starts at 0, its right edge equals its width.
    static RECT PanelRect()
    {
        RECT r{};
        GetWindowRect(GetNavigatorPanelWindow(), &r);
        POINT corner{r.left, r.top};
        ScreenToClient(g_frame, &corner);
        return RECT{corner.x, corner.y, corner.x + r.right - r.left, corner.y + r.bottom - r.top};
    }
    static int32_t ClientWidth(HWND window)
    {
        RECT r{};
        GetClientRect(window, &r);
        return r.right - r.left;
    }
    // Counts from 1 in the tests: 1 is the data item, 2 the notes and 5 the saved analyses.
    static HTREEITEM Fixed(int32_t index) { return NavigatorFixedItems[index].treeItem; }
    static HTREEITEM Next(HTREEITEM item, UINT how)
    {
        return reinterpret_cast<HTREEITEM>(
            SendMessageW(TreeWindow(), TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
    }
    // TVI_ROOT is a marker and not a real item, so the top level is asked for with TVGN_ROOT
    // instead of as a child.
    static HTREEITEM First(HTREEITEM parent)
    {
        return parent == TVI_ROOT ? Next(nullptr, TVGN_ROOT) : Next(parent, TVGN_CHILD);
    }
    // The direct children in their present order, whether or not the parent is expanded. It sorts
    // nothing itself, so the tests can see when the navigator does.
    static std::vector<std::u16string> Children(HTREEITEM parent)
    {
        std::vector<std::u16string> texts;
        for (HTREEITEM c = First(parent); c; c = Next(c, TVGN_NEXT)) texts.push_back(Text(c));
        return texts;
    }
    static std::u16string Text(HTREEITEM item)
    {
        WCHAR text[300] = {};
        TVITEMW data{};
        data.mask = TVIF_TEXT | TVIF_HANDLE;
        data.hItem = item;
        data.pszText = text;
        data.cchTextMax = 300;
        SendMessageW(TreeWindow(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&data));
        // Reads through data.pszText and not the local buffer, because the control may answer with
        // a pointer to its own text.
        return data.pszText ? std::u16string(data.pszText) : std::u16string();
    }
    // Gives the first match, or null if there is none. Among items of equal text it can't tell
    // which is meant.
    static HTREEITEM Child(HTREEITEM parent, const std::u16string& text)
    {
        for (HTREEITEM c = First(parent); c; c = Next(c, TVGN_NEXT)) {
            if (Text(c) == text) return c;
        }
        return nullptr;
    }
    static void Select(HTREEITEM item)
    {
        SendMessageW(TreeWindow(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    }
    // Sent and not posted, so the key is fully handled on return. A key that opens a message box
    // therefore needs its answer queued first.
    static void Key(WPARAM key)
    {
        SendMessageW(TreeWindow(), WM_KEYDOWN, key, 0);
        SendMessageW(TreeWindow(), WM_KEYUP, key, 0);
    }
    static void Expand(HTREEITEM item)
    {
        SendMessageW(TreeWindow(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
    }
    static bool Expanded(HTREEITEM item)
    {
        // Masked again, as the control may return state bits beyond the one asked for.
        return (SendMessageW(TreeWindow(), TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_EXPANDED) &
                TVIS_EXPANDED) != 0;
    }
    // A right click on the item's label, through the queue so that the
    // message carries the point.
    static void RightClick(HTREEITEM item)
    {
        RECT r{};
        // TVM_GETITEMRECT takes the item in the rectangle's first bytes.
        std::memcpy(&r, &item, sizeof item);
        POINT at{4, 4};
        // TRUE asks for the label's rectangle and not the whole row. The click lands 2 pixels
        // inside its left edge at half height: top 20 and bottom 36 give y = 28.
        if (item && SendMessageW(TreeWindow(), TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r))) {
            at = POINT{r.left + 2, (r.top + r.bottom) / 2};
        } else {
            // With a null item, or one that has no rectangle because it is hidden, the click goes
            // near the right edge and far below the few rows, where no item is.
            at = POINT{ClientWidth(TreeWindow()) - 3, 600};
        }
        POINT screen = at;
        ClientToScreen(TreeWindow(), &screen);
        // The cursor is moved to the same point, so code that asks for the cursor and code that
        // reads the message agree.
        SetCursorPos(screen.x, screen.y);
        // Press and release are both queued before either is dispatched, so a handler of the press
        // that waits for the release finds it.
        PostMessageW(TreeWindow(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(at.x, at.y));
        PostMessageW(TreeWindow(), WM_RBUTTONUP, 0, MAKELPARAM(at.x, at.y));
        MSG msg{};
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    // The assertion ends only this helper when it fails; the calling test goes on.
    static void Add(uint32_t type, const std::u16string& name, uint16_t kind = 0)
    {
        SavedAnalysis item = Item(type, name, kind);
        ASSERT_TRUE(AddLoadedSavedAnalysis(true, true, item));
    }

    HMODULE english_ = nullptr;
    HWND client_ = nullptr;
    uint32_t width_ = 224;
    uint32_t height_ = 200;
    uint8_t sortByType_ = 1;
};

// ---------------------------------------------------------------- the panel

TEST_F(Navigator, PanelStandsBetweenToolbarsAndStatusBarInsideTheMainWindow)
{
    // Measured before the panel exists; the panel lies inside this width and doesn't change it.
    const int32_t client = ClientWidth(g_frame);
    const int32_t minimum = GetSystemMetrics(SM_CXMIN);
    // The margin is taken off only when the setting is wider than the client: 5000 is cut to the
    // client less 10, while a setting of exactly the client's width is kept whole.
    struct Case
    {
        uint32_t setting;
        int32_t scale;
        int32_t width;
    } cases[] = {
        {224, 100, 224},
        // Wider than the main window: the client less 10 pixels at 100 %,
        // 15 at 150 %.
        {5000, 100, client - 10},
        {5000, 150, client - 15},
        {static_cast<uint32_t>(client), 100, client},
        // Narrower than a window can be: the system's least width.
        {3, 100, minimum},
        {0, 100, minimum},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.setting << " at " << c.scale << " %");
        // Setting and scale have to be in place before the panel is made, which is when they are
        // applied.
        width_ = c.setting;
        g_scale = c.scale;
        g_mdiLefts.clear();
        HWND panel = Panel();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(SendMessageW(panel, kWindowKindMessage, 0, 0), kNavigatorWindowKind);
        const RECT r = PanelRect();
        EXPECT_EQ(r.left, 0);
        // With the starting values the panel runs from 30 below the top to 20 above the bottom of
        // the client area.
        EXPECT_EQ(r.top, g_toolbars);
        EXPECT_EQ(r.right - r.left, c.width);
        RECT frame{};
        GetClientRect(g_frame, &frame);
        EXPECT_EQ(r.bottom, frame.bottom - g_status);
        EXPECT_EQ(GetNavigatorPanelWidth(), c.width);
        ASSERT_FALSE(g_mdiLefts.empty());
        EXPECT_EQ(g_mdiLefts.back(), c.width);
        // The tree fills the panel but for the grip.
        EXPECT_EQ(ClientWidth(TreeWindow()), c.width - ::Navigator.gripWidth);
        DestroyAnalysisNavigator();
        EXPECT_EQ(GetNavigatorPanelWidth(), 0);
        // Closing the panel gives its width back to the MDI client.
        EXPECT_EQ(g_mdiLefts.back(), 0);
    }
}

TEST_F(Navigator, GripCollapsesRestoresAndDragsWithinTheMainWindow)
{
    HWND panel = Panel();
    ASSERT_NE(panel, nullptr);
    // Read from the navigator, since the checks need only that it is above zero.
    const int32_t g = ::Navigator.gripWidth;
    ASSERT_GT(g, 0);
    // Double click on the grip: down to the grip; again: back to 224.
    SendMessageW(panel, WM_LBUTTONDBLCLK, 0, MAKELPARAM(224 - 1, 100));
    // x = 223 is the last pixel of a panel 224 wide, and so on the grip. The collapsed width is
    // written to the setting as well.
    EXPECT_EQ(PanelRect().right, g);
    EXPECT_EQ(width_, static_cast<uint32_t>(g));
    EXPECT_EQ(g_mdiLefts.back(), g);
    // The panel is now no wider than its grip, so the second double click has to come at x = 1.
    SendMessageW(panel, WM_LBUTTONDBLCLK, 0, MAKELPARAM(1, 100));
    EXPECT_EQ(PanelRect().right, 224);
    EXPECT_EQ(width_, 224u);
    // A double click on the tree's side of the panel changes nothing.
    SendMessageW(panel, WM_LBUTTONDBLCLK, 0, MAKELPARAM(20, 100));
    EXPECT_EQ(PanelRect().right, 224);

    // The edge keeps its distance from the pointer. Pressed at width - 1 and released at x = 300,
    // the panel becomes 301 wide.
    struct Drag
    {
        int32_t to;
        int32_t width;
    } drags[] = {
        // The grip was pressed one pixel left of the edge.
        {300, 301},
        // Left of the grip's own width: as wide as the grip, never less.
        {-400, g},
        // Beyond the main window: the client less 10 pixels.
        {5000, ClientWidth(g_frame) - 10},
    };
    // Each drag starts from the width the one before it left: 224 becomes 301, then the grip's
    // width, then the client less 10.
    for (const Drag& d : drags) {
        SCOPED_TRACE(d.to);
        const int32_t from = static_cast<int32_t>(width_) - 1;
        SendMessageW(panel, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from, 100));
        EXPECT_TRUE(::Navigator.dragging);
        // The cast keeps the low 16 bits: -400 travels as 65136 and has to be read back as a
        // signed value, or the drag would seem to go far to the right.
        SendMessageW(panel, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(d.to), 100));
        SendMessageW(panel, WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(d.to), 100));
        // The release ends the drag, and the final width is in the setting by then.
        EXPECT_FALSE(::Navigator.dragging);
        EXPECT_EQ(PanelRect().right, d.width);
        EXPECT_EQ(width_, static_cast<uint32_t>(d.width));
        EXPECT_EQ(g_mdiLefts.back(), d.width);
    }
    // A press away from the grip starts no drag.
    SendMessageW(panel, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 100));
    // The panel is now almost as wide as the client, so x = 2 is over the tree's side.
    EXPECT_FALSE(::Navigator.dragging);
}

TEST_F(Navigator, ShrunkMainWindowKeepsThePanelInside)
{
    // 600 fits the first main window, so the panel takes it unchanged; only the later shrinking to
    // 400 makes it too wide.
    width_ = 600;
    HWND panel = Panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(PanelRect().right, 600);
    SetWindowPos(g_frame, nullptr, 0, 0, 400, 500, SWP_NOMOVE | SWP_NOZORDER);
    // The main window here is a bare STATIC window that tells the navigator nothing of its new
    // size, so the test asks for the layout itself.
    LayoutNavigatorPanel(true);
    EXPECT_EQ(PanelRect().right, ClientWidth(g_frame) - 10);
    // Some of the client area must be left for the MDI client.
    EXPECT_LT(g_mdiLefts.back(), ClientWidth(g_frame));
}

TEST_F(Navigator, IconSetFollowsTheWindowColour)
{
    // Only pure white selects the first set: a blue part of 254 instead of 255 already gives the
    // same icons as black. Indexes 0 and 7 are the ends of the eight icons.
    struct Case
    {
        COLORREF window;
        int32_t first;
        int32_t variables;
    } cases[] = {{RGB(255, 255, 255), 6150, 6158}, {RGB(255, 255, 254), 6113, 6130}, {RGB(0, 0, 0), 6113, 6130}};
    for (const Case& c : cases) {
        EXPECT_EQ(NavigatorIconId(0, c.window), c.first);
        EXPECT_EQ(NavigatorIconId(7, c.window), c.variables);
    }
    HWND panel = Panel();
    ASSERT_NE(panel, nullptr);
    HIMAGELIST before = ::Navigator.icons;
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(before), 8);
    // Kept to be put back at the end, since the system colour isn't the fixture's own and would
    // carry over to later tests.
    const COLORREF white = GetSysColor(COLOR_WINDOW);
    const INT index = COLOR_WINDOW;
    const COLORREF grey = RGB(230, 230, 230);
    SetSysColors(1, &index, &grey);
    SendMessageW(panel, WM_SYSCOLORCHANGE, 0, 0);
    EXPECT_EQ(ImageList_GetImageCount(::Navigator.icons), 8);
    // The tree must hold the list that is current after the change. The handle taken earlier isn't
    // compared, as the list may have been replaced.
    EXPECT_EQ(SendMessageW(TreeWindow(), TVM_GETIMAGELIST, TVSIL_NORMAL, 0),
              reinterpret_cast<LRESULT>(::Navigator.icons));
    // No assertion between the change and this line can leave the test early, so the colour is
    // restored even when a check fails.
    SetSysColors(1, &index, &white);
}

TEST_F(Navigator, ClosingThePanelKeepsTheListAndReopeningShowsIt)
{
    // Added while there is no panel, so it is only in the list until the tree is built from it.
    Add(60, u"Heights");
    ASSERT_NE(Panel(), nullptr);
    ResetNavigator(false);
    Expand(Child(Fixed(5), Title(40)));
    // Type 60 stands under folder 40, so the analysis itself is two levels below the
    // saved-analyses item.
    EXPECT_EQ(Children(Child(Fixed(5), Title(40))), std::vector<std::u16string>{Title(60)});
    DestroyAnalysisNavigator();
    ASSERT_NE(SavedAnalysisList, nullptr);
    ASSERT_NE(Panel(), nullptr);
    // Found without a reset this time: opening the panel is enough to build the tree from the
    // list.
    HTREEITEM histogram = Child(Child(Fixed(5), Title(40)), Title(60));
    ASSERT_NE(histogram, nullptr);
    EXPECT_EQ(Children(histogram), std::vector<std::u16string>{u"Heights"});
}

// ---------------------------------------------------------------- the tree

TEST_F(Navigator, EmptyDocumentShowsTheFiveFixedItems)
{
    ASSERT_NE(Panel(), nullptr);
    const std::vector<std::u16string> fixed = {UiText(IDS_NAVIGATOR_DATA), UiText(IDS_NAVIGATOR_NOTES),
                                               UiText(IDS_VARIABLES_LIST_TITLE), UiText(IDS_FILTERS_LIST_TITLE),
                                               UiText(IDS_NAVIGATOR_SAVED_ANALYSES)};
    EXPECT_EQ(Children(TVI_ROOT), fixed);
    Add(60, u"Heights");
    Add(160, u"Pairs");
    ASSERT_NE(AddNotesItem(WideView(u"Memo")), nullptr);
    // Shows that there is something to clear before the count of five is checked again.
    EXPECT_GT(SendMessageW(TreeWindow(), TVM_GETCOUNT, 0, 0), 5);
    // Clearing the document: the list goes, the fixed items stay.
    ClearNavigator(true);
    CloseAllNotes();
    EXPECT_EQ(SavedAnalysisList, nullptr);
    EXPECT_EQ(SendMessageW(TreeWindow(), TVM_GETCOUNT, 0, 0), 5);
    EXPECT_EQ(Children(TVI_ROOT), fixed);
    // Rows count from 1 up to and including kAnalysisTypeCount. A handle left in a row would name
    // a deleted item when the next tree is built.
    for (uint32_t row = 1; row <= kAnalysisTypeCount; ++row) EXPECT_EQ(AnalysisTypeTable[row].treeItem, nullptr);
}

TEST_F(Navigator, TypeNodesInTableOrderWithSortingByTypeAndByTitleWithout)
{
    // Added newest last, the titles out of table order.
    for (uint32_t type : {120u, 115u, 100u, 80u, 60u}) Add(type, u"One");
    // The same list is shown twice, with a new panel each time, so only the sort setting differs.
    for (bool byType : {true, false}) {
        SCOPED_TRACE(byType);
        sortByType_ = byType ? 1 : 0;
        ASSERT_NE(Panel(), nullptr);
        HTREEITEM plots = Child(Fixed(5), Title(40));
        ASSERT_NE(plots, nullptr);
        Expand(plots);
        std::vector<std::u16string> expected;
        // Table order is the rising order of these types, while they were added falling, so a tree
        // in the order of adding fails the check.
        for (uint32_t type : {60u, 80u, 100u, 115u, 120u}) expected.push_back(Title(type));
        // Uses the program's own comparison without case, so the expected order follows the loaded
        // titles and isn't written out here.
        if (!byType) std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
            return CompareStringsNoCase(WideView(a.c_str()), WideView(b.c_str())) == kCompareLess;
        });
        EXPECT_EQ(Children(plots), expected);
        DestroyAnalysisNavigator();
    }
}

TEST_F(Navigator, SavedAnalysesSortByNameOnExpandOrF5AndANewOneStandsLast)
{
    // Added in the reverse of the sorted order, so the first check can pass only if expanding
    // sorts.
    Add(20, u"beta");
    Add(20, u"Alpha");
    ASSERT_NE(Panel(), nullptr);
    ResetNavigator(false);
    HTREEITEM summary = Child(Fixed(5), Title(20));
    ASSERT_NE(summary, nullptr);
    Expand(summary);
    EXPECT_EQ(Children(summary), (std::vector<std::u16string>{u"Alpha", u"beta"}));
    // The type node is already expanded, so nothing sorts it again and the new item stays last
    // until F5.
    Add(20, u"Aardvark");
    EXPECT_EQ(Children(summary), (std::vector<std::u16string>{u"Alpha", u"beta", u"Aardvark"}));
    // F5 is sent with the type node selected, and its children are put in order.
    Select(summary);
    Key(VK_F5);
    EXPECT_EQ(Children(summary), (std::vector<std::u16string>{u"Aardvark", u"Alpha", u"beta"}));
}

TEST_F(Navigator, ListsFromElsewhereBuildWithoutLoss)
{
    // The longest name used here: all 255 characters must come back from the tree.
    const std::u16string longName(255, u'n');
    Add(60, u"Same");
    Add(60, u"Same");
    // Type 700 has no row in the table, so there is no node to put it under.
    Add(700, u"Unknown type");
    Add(60, longName);
    ASSERT_NE(Panel(), nullptr);
    HTREEITEM histogram = Child(Child(Fixed(5), Title(40)), Title(60));
    ASSERT_NE(histogram, nullptr);
    Expand(histogram);
    // Items of equal name are both kept.
    EXPECT_EQ(Children(histogram), (std::vector<std::u16string>{longName, u"Same", u"Same"}));
    // The item of a type no row has stays listed, shown nowhere.
    bool kept = false;
    for (SavedAnalysisNode* node = SavedAnalysisList; node; node = node->next) {
        // A node without a folder is one that is listed but not placed in the tree.
        kept = kept || (node->item && node->item->typeId == 700 && !node->folder);
    }
    EXPECT_TRUE(kept);
    // Folder 40 is the only child; the unknown type made no node of its own.
    EXPECT_EQ(Children(Fixed(5)).size(), 1u);
}

TEST_F(Navigator, RenameStartsOnlyOnNamedItemsAndMarksTheDocument)
{
    Add(20, u"Mean");
    ASSERT_NE(AddNotesItem(WideView(u"Memo")), nullptr);
    ASSERT_NE(Panel(), nullptr);
    ResetNavigator(false);
    HTREEITEM type = Child(Fixed(5), Title(20));
    Expand(type);
    HTREEITEM mean = Child(type, u"Mean");
    ASSERT_NE(mean, nullptr);
    // Two fixed items and a type node: F2 must open no box, leave the document unmarked and leave
    // the panel's window kind as it was.
    for (HTREEITEM refused : {Fixed(1), Fixed(5), type}) {
        Select(refused);
        SetDocumentModified(false);
        Key(VK_F2);
        EXPECT_EQ(::Navigator.renameEdit, nullptr);
        EXPECT_FALSE(IsDataModified());
        EXPECT_EQ(SendMessageW(GetNavigatorPanelWindow(), kWindowKindMessage, 0, 0), kNavigatorWindowKind);
    }
    // F2 on a saved analysis: the box takes at most 254 characters; Esc
    // cancels and the document stays marked.
    Select(mean);
    Key(VK_F2);
    HWND box = ::Navigator.renameEdit;
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(IsDataModified());
    EXPECT_EQ(SendMessageW(box, EM_GETLIMITTEXT, 0, 0), 254);
    // While the box is open the panel gives the rename kind too, so a caller that asks either
    // window learns that a name is being edited.
    EXPECT_EQ(SendMessageW(GetNavigatorPanelWindow(), kWindowKindMessage, 0, 0), kNavigatorRenameWindowKind);
    EXPECT_EQ(SendMessageW(box, kWindowKindMessage, 0, 0), kNavigatorRenameWindowKind);
    SendMessageW(box, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(::Navigator.renameEdit, nullptr);
    EXPECT_EQ(Text(mean), u"Mean");

    // The cases run on one item and build on each other: the empty text expects Median because the
    // case before it set that name.
    struct Case
    {
        std::u16string typed;
        std::u16string name;
    } cases[] = {
        {u"Median", u"Median"},
        // An empty text is a cancelled rename.
        {u"", u"Median"},
        {std::u16string(300, u'x'), std::u16string(254, u'x')},
    };
    for (const Case& c : cases) {
        Select(mean);
        Key(VK_F2);
        box = ::Navigator.renameEdit;
        ASSERT_NE(box, nullptr);
        SetWindowTextW(box, u"");
        // Typed one character at a time, because an edit control applies its limit to typing and
        // not to SetWindowText. Of the 300 characters, 254 are taken.
        for (char16_t ch : c.typed) SendMessageW(box, WM_CHAR, ch, 0);
        SendMessageW(box, WM_KEYDOWN, VK_RETURN, 0);
        // The node is looked up by its tree handle, so the rename has to keep the same tree item.
        EXPECT_EQ(FindSavedAnalysisNode(mean)->item->name, c.name);
        EXPECT_EQ(Text(mean), c.name);
    }
    // A note takes its new name too.
    HTREEITEM memo = Child(Fixed(2), u"Memo");
    ASSERT_NE(memo, nullptr);
    Select(memo);
    Key(VK_F2);
    ASSERT_NE(::Navigator.renameEdit, nullptr);
    SetWindowTextW(::Navigator.renameEdit, u"Minutes");
    SendMessageW(::Navigator.renameEdit, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(FindNotesItemByTreeItem(memo)->name, std::u16string(u"Minutes"));
}

TEST_F(Navigator, PasteGoesIntoARunningRenameAndNowhereElse)
{
    Add(20, u"Mean");
    ASSERT_NE(Panel(), nullptr);
    HWND panel = GetNavigatorPanelWindow();
    ResetNavigator(false);
    HTREEITEM type = Child(Fixed(5), Title(20));
    Expand(type);
    const char text[] = "Pasted";
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof text);
    // The size of the array includes the terminating null, which CF_TEXT needs.
    std::memcpy(GlobalLock(memory), text, sizeof text);
    GlobalUnlock(memory);
    // Once this succeeds the clipboard owns the memory, so the test doesn't free it.
    SetClipboardData(CF_TEXT, memory);
    CloseClipboard();
    // With no rename running the panel takes neither message and answers 0.
    EXPECT_EQ(SendMessageW(panel, WM_PASTE, 0, 0), 0);
    EXPECT_EQ(SendMessageW(panel, 0x8022, 0, 0), 0);
    Select(Child(type, u"Mean"));
    Key(VK_F2);
    HWND box = ::Navigator.renameEdit;
    ASSERT_NE(box, nullptr);
    SendMessageW(panel, 0x8019, 0, 0);
    EXPECT_EQ(SendMessageW(panel, 0x8020, 0, 0), 1);
    SendMessageW(panel, WM_PASTE, 0, 0);
    WCHAR typed[64] = {};
    GetWindowTextW(box, typed, 64);
    // The box held Mean, so the result shows that the paste replaced the old name and wasn't added
    // to it.
    EXPECT_EQ(std::u16string(typed), u"Pasted");
    EXPECT_EQ(SendMessageW(panel, 0x8022, 0, 0), 1);
    EXPECT_EQ(SendMessageW(panel, 0x8024, 0, 0), 1);
    EXPECT_EQ(SendMessageW(panel, 0x8025, 0, 0), 49);
    // Cancels the rename, so the box is closed before TearDown destroys the panel.
    SendMessageW(box, WM_KEYDOWN, VK_ESCAPE, 0);
}

TEST_F(Navigator, DeleteAsksForNamedItemsOnlyAndRemovesEmptiedFolders)
{
    Add(60, u"Heights");
    ASSERT_NE(AddNotesItem(WideView(u"Memo")), nullptr);
    ASSERT_NE(Panel(), nullptr);
    ResetNavigator(false);
    HTREEITEM plots = Child(Fixed(5), Title(40));
    Expand(plots);
    HTREEITEM histogram = Child(plots, Title(60));
    Expand(histogram);
    // Fixed items and type nodes: no question, nothing goes.
    for (HTREEITEM refused : {Fixed(1), Fixed(2), Fixed(5), plots, histogram}) {
        Select(refused);
        Key(VK_DELETE);
    }
    // No answer was queued for these keys, so a question would have been unexpected as well as
    // recorded.
    EXPECT_TRUE(g_boxes.empty());
    // A note answered No stays, and the document is marked.
    Select(Child(Fixed(2), u"Memo"));
    SetDocumentModified(false);
    // Queued first, because the key returns only after the box has been answered.
    AnswerBox(IDNO);
    Key(VK_DELETE);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0], UiText(IDS_NAVIGATOR_CONFIRM_DELETE) + u"\r\n\r\nMemo");
    EXPECT_TRUE(HasNotes());
    EXPECT_TRUE(IsDocumentModified());
    // The last analysis of type 60 answered Yes: its type node and folder
    // 40 go with it.
    Select(Child(histogram, u"Heights"));
    AnswerBox(IDYES);
    // WM_CLEAR to the panel deletes the selected item just as the Delete key does in the tree.
    SendMessageW(GetNavigatorPanelWindow(), WM_CLEAR, 0, 0);
    EXPECT_EQ(Children(Fixed(5)), std::vector<std::u16string>{});
    // The analysis was the only one, so the list's head is null again.
    EXPECT_EQ(SavedAnalysisList, nullptr);
    uint32_t row = 0;
    ASSERT_TRUE(FindAnalysisType(40, row));
    // The row has to forget its node together with the tree, or the next analysis in this folder
    // would be added under a deleted item.
    EXPECT_EQ(AnalysisTypeTable[row].treeItem, nullptr);
    // The handle is only compared here, as its item is gone. Null passes, and so does any item
    // other than the deleted type node.
    EXPECT_EQ(::Navigator.currentItem == nullptr || ::Navigator.currentItem != histogram, true);
}

TEST_F(Navigator, ContextMenusOfEachKindOfItem)
{
    Add(25, u"Selection");
    Add(20, u"Mean");
    ASSERT_NE(Panel(), nullptr);
    // After the reset the saved-analyses item stands expanded, which is why its menu offers
    // Collapse.
    ResetNavigator(false);
    HTREEITEM summary = Child(Fixed(5), Title(20));
    ASSERT_NE(summary, nullptr);
    // Over no item nothing opens.
    RightClick(nullptr);
    EXPECT_TRUE(g_menus.empty());
    // The expanded saved-analyses item with children: Collapse alone.
    RightClick(Fixed(5));
    ASSERT_EQ(g_menus.size(), 1u);
    ASSERT_EQ(g_menus[0].size(), 1u);
    EXPECT_EQ(g_menus[0][0].text, UiText(IDS_NAVIGATOR_COLLAPSE));
    EXPECT_EQ(g_menus[0][0].id, kNavigatorCollapseCommand);
    EXPECT_FALSE(g_menus[0][0].grayed);
    // The notes item without notes: Expand notes greyed, New notes.
    RightClick(Fixed(2));
    ASSERT_EQ(g_menus.size(), 2u);
    ASSERT_EQ(g_menus[1].size(), 2u);
    EXPECT_EQ(g_menus[1][0].text, UiText(IDS_NAVIGATOR_EXPAND_NOTES));
    EXPECT_TRUE(g_menus[1][0].grayed);
    EXPECT_EQ(g_menus[1][1].id, kNavigatorNewNotesCommand);
    EXPECT_FALSE(g_menus[1][1].grayed);
    // Saved analyses: recall as new greyed for type 25 only. Both types
    // share one title, so the type nodes are told apart by their rows.
    uint32_t row20 = 0;
    uint32_t row25 = 0;
    ASSERT_TRUE(FindAnalysisType(20, row20));
    ASSERT_TRUE(FindAnalysisType(25, row25));
    // Both names become plain pointers in the tuples, which gives the two tuples one type so that
    // they can share a list.
    for (auto [row, name, grey] : {std::tuple{row25, u"Selection", true}, std::tuple{row20, u"Mean", false}}) {
        HTREEITEM type = AnalysisTypeTable[row].treeItem;
        ASSERT_NE(type, nullptr);
        Expand(type);
        g_menus.clear();
        RightClick(Child(type, name));
        ASSERT_EQ(g_menus.size(), 1u);
        // Without this flag a menu that lacks the command would pass, as the loop would check
        // nothing.
        bool found = false;
        for (const MenuEntry& e : g_menus[0]) {
            if (e.id == kNavigatorRecallAsNewCommand) {
                found = true;
                // Narrows the first four characters for the failure message, Sele or Mean.
                EXPECT_EQ(e.grayed, grey) << std::string(name, name + 4);
            }
        }
        EXPECT_TRUE(found);
    }
    // The data item: the fixed items' menu.
    g_menus.clear();
    RightClick(Fixed(1));
    ASSERT_EQ(g_menus.size(), 1u);
    ASSERT_FALSE(g_menus[0].empty());
    EXPECT_EQ(g_menus[0][0].id, kNavigatorActivateCommand);
    // The navigator remembers the clicked item, since a command from the menu arrives later and
    // doesn't name it.
    EXPECT_EQ(::Navigator.contextItem, Fixed(1));
}

TEST_F(Navigator, FolderMenuOffersExpandOrCollapseByState)
{
    Add(60, u"Heights");
    ASSERT_NE(Panel(), nullptr);
    ResetNavigator(false);
    HTREEITEM plots = Child(Fixed(5), Title(40));
    ASSERT_NE(plots, nullptr);
    // The folder is still collapsed at the first click and expanded at the second, so the two
    // recorded menus show both states.
    RightClick(plots);
    Expand(plots);
    RightClick(plots);
    ASSERT_EQ(g_menus.size(), 2u);
    EXPECT_EQ(g_menus[0].at(0).id, kNavigatorExpandCommand);
    EXPECT_FALSE(g_menus[0].at(0).grayed);
    EXPECT_EQ(g_menus[1].at(0).id, kNavigatorCollapseCommand);
    EXPECT_EQ(g_menus[1].at(0).text, UiText(IDS_NAVIGATOR_COLLAPSE));
    // The forwarded toggle collapses the context item.
    SendMessageW(GetNavigatorPanelWindow(), kNavigatorToggleMessage, 0, 0);
    // The second right click made the folder the context item, and the toggle message works on
    // that.
    EXPECT_FALSE(Expanded(plots));
}

TEST_F(Navigator, NotesItemMakesANoteOnlyWhenThereIsNone)
{
    ASSERT_NE(Panel(), nullptr);
    Select(Fixed(2));
    Key(VK_RETURN);
    ASSERT_TRUE(HasNotes());
    const std::vector<std::u16string> one = Children(Fixed(2));
    ASSERT_EQ(one.size(), 1u);
    // The new note has to be in sight: its parent is expanded and the note becomes the current
    // item.
    EXPECT_TRUE(Expanded(Fixed(2)));
    EXPECT_EQ(Text(::Navigator.currentItem), one[0]);
    // With a note there, activating the item makes no other.
    Select(Fixed(2));
    Key(VK_RETURN);
    EXPECT_EQ(Children(Fixed(2)).size(), 1u);
    // The New notes command always makes one.
    SendMessageW(GetNavigatorPanelWindow(), kNavigatorNewNotesMessage, 0, 0);
    // The command adds a second note where Enter on the item, just before, added none.
    EXPECT_EQ(Children(Fixed(2)).size(), 2u);
}

TEST_F(Navigator, TextsFollowALanguageChangeWithTheSavedAnalysesExpanded)
{
    Add(60, u"Heights");
    ASSERT_NE(Panel(), nullptr);
    // No reset was made here, so the item starts collapsed and the reload has to expand it.
    EXPECT_FALSE(Expanded(Fixed(5)));
    // The language stays English, so the checks show that the tree is filled again with the right
    // texts and keeps the saved analyses.
    ReloadNavigatorTexts();
    EXPECT_TRUE(Expanded(Fixed(5)));
    EXPECT_EQ(Children(Fixed(5)), std::vector<std::u16string>{Title(40)});
    EXPECT_EQ(Text(Fixed(1)), UiText(IDS_NAVIGATOR_DATA));
}

} // namespace
