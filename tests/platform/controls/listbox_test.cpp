/*
 * Drives the platform's list box with window messages and with simulated clicks and key presses,
 * then checks what it answers, tells its parent and draws. The fixture fills lists, turns item
 * indexes into click positions and reads the selection back. The parent's Log() is shared state in
 * both directions: it records notifications, key questions and owner-draw requests, and a test
 * sets the item height or key answer in it before the list asks. Key presses need QvHostRunPending
 * before their effect is read. Tab stops and highlights are judged from the pixels of saved
 * pictures.
 */
#include <set>
#include <string>
#include <vector>

#include "control_parent.h"
#include "platform/dialog_testing.h"
#include "template_bytes.h"

namespace {

using qvtest::ControlTest;

class ListBoxes : public ControlTest {
protected:
    // Lists made here have the control id 21, under which the log finds their notifications.
    // LBS_NOINTEGRALHEIGHT keeps the height as asked, and LB_ADDSTRING sorts the items in when the
    // style has LBS_SORT.
    HWND List(DWORD style, std::vector<const char16_t*> items = {}, int height = 200)
    {
        HWND list = Make(WC_LISTBOXW, style | WS_BORDER | LBS_NOINTEGRALHEIGHT, 21, RECT{10, 10, 160, 10 + height});
        for (const char16_t* item : items) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        return list;
    }
    static std::u16string Text(HWND list, int i) { return qvtest::ItemTextOf(list, LB_GETTEXTLEN, LB_GETTEXT, i); }
    // Asks item by item, so it works for lists with single and with multiple selection alike.
    // LB_ERR is negative and does not count as selected.
    static std::set<int> Selected(HWND list)
    {
        std::set<int> out;
        const int n = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i)
            if (SendMessageW(list, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0) out.insert(i);
        return out;
    }
    // Clicks the middle of the item's row, counted from the top item shown. With rows of 16 and
    // top item 3, item 5 is clicked at y = 2 * 16 + 8 = 40. The list is not scrolled, so the item
    // has to be in view.
    static void ClickItem(HWND list, int index, UINT modifiers = 0)
    {
        const int h = static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
        const int top = static_cast<int>(SendMessageW(list, LB_GETTOPINDEX, 0, 0));
        ClickAt(list, 20, (index - top) * h + h / 2, modifiers);
    }
};

// Unsorted, with mixed case, accents and digits. Digits compare as characters, so "item 10" comes
// before "item 9" in the sorted list.
const std::vector<const char16_t*> kWords = {u"beta",   u"Alpha", u"gamma",   u"delta",  u"\u00c9p\u00e9e", u"epsilon",
                                             u"zeta",   u"Beta2", u"item 10", u"item 9", u"Zulu",           u"apple"};

TEST_F(ListBoxes, ASortedListKeepsItsItemsInTheOrderOfTheLocale)
{
    HWND list = List(LBS_SORT, kWords);
    // R: icuSetCollate(locale = "en_US"); sort(c("beta", "Alpha", "gamma",
    // "delta", "Épée", "epsilon", "zeta", "Beta2", "item 10", "item 9",
    // "Zulu", "apple"))
    const std::vector<std::u16string> sorted = {u"Alpha",  u"apple",   u"beta",    u"Beta2",  u"delta", u"\u00c9p\u00e9e",
                                                u"epsilon", u"gamma", u"item 10", u"item 9", u"zeta",  u"Zulu"};
    ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), static_cast<LRESULT>(sorted.size()));
    for (size_t i = 0; i < sorted.size(); ++i) EXPECT_EQ(Text(list, static_cast<int>(i)), sorted[i]) << i;
    // The list has "epsilon" at 6, so 7 is the place right after it; the count is now 13.
    EXPECT_EQ(SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Epsilon")), 7)
        << "an item equal but for case goes after the one there";
    // LB_INSERTSTRING places items where it is told, even in a sorted list.
    EXPECT_EQ(SendMessageW(list, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(u"zz first")), 0);
    // -1 appends. The twelve words, "Epsilon" and "zz first" make 14 items at 0 to 13, so the new
    // one is at 14 and the count is 15.
    EXPECT_EQ(SendMessageW(list, LB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"aa last")), 14);
    EXPECT_EQ(SendMessageW(list, LB_INSERTSTRING, 99, reinterpret_cast<LPARAM>(u"nowhere")), LB_ERR);
    EXPECT_EQ(SendMessageW(list, LB_DELETESTRING, 0, 0), 14) << "answers the count left";
    EXPECT_EQ(SendMessageW(list, LB_DELETESTRING, 14, 0), LB_ERR);
    EXPECT_EQ(Text(list, 99), u"<error>");
}

TEST_F(ListBoxes, FindingAndSelectingByText)
{
    HWND list = List(0, {u"Mean", u"Median", u"mode", u"Range", u"median"});
    // The search begins after start and wraps round the list, with start -1 beginning at item 0.
    // "ME" from 1 passes "mode" and "Range" and finds "median" at 4; "me" from 4 wraps to "Mean"
    // at 0.
    struct Case {
        UINT message;
        int start;
        const char16_t* text;
        LRESULT want;
    } cases[] = {
        {LB_FINDSTRING, -1, u"me", 0},          // prefix, any case
        {LB_FINDSTRING, 0, u"me", 1},           // starts after the index given
        {LB_FINDSTRING, 1, u"ME", 4},
        {LB_FINDSTRING, 4, u"me", 0},           // and wraps around
        {LB_FINDSTRING, -1, u"x", LB_ERR},
        {LB_FINDSTRINGEXACT, -1, u"MEDIAN", 1}, // whole text, any case
        {LB_FINDSTRINGEXACT, 1, u"median", 4},
        {LB_FINDSTRINGEXACT, -1, u"Med", LB_ERR},
        {LB_FINDSTRING, -1, u"", 0},            // the empty prefix fits everything
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SendMessageW(list, c.message, static_cast<WPARAM>(c.start), reinterpret_cast<LPARAM>(c.text)), c.want)
            << "start " << c.start;
    }
    EXPECT_EQ(SendMessageW(list, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"ra")), 3);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 3);
    EXPECT_EQ(SendMessageW(list, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"q")), LB_ERR);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 3) << "no match leaves the selection";
    EXPECT_TRUE(Log().heard.empty()) << "messages are not the user: no notifications";
}

TEST_F(ListBoxes, TheSelectionMessagesOfEachKindOfList)
{
    HWND single = List(0, {u"a", u"b", u"c", u"d", u"e"});
    EXPECT_EQ(SendMessageW(single, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_EQ(SendMessageW(single, LB_SETCURSEL, 2, 0), 2);
    EXPECT_EQ(SendMessageW(single, LB_SETCURSEL, 3, 0), 3);
    EXPECT_EQ(Selected(single), (std::set<int>{3}));
    EXPECT_EQ(SendMessageW(single, LB_SETCURSEL, static_cast<WPARAM>(-1), 0), LB_ERR) << "-1 clears and answers LB_ERR";
    EXPECT_TRUE(Selected(single).empty());
    EXPECT_EQ(SendMessageW(single, LB_SETSEL, TRUE, 1), LB_ERR) << "LB_SETSEL is for multiple selection";
    EXPECT_EQ(SendMessageW(single, LB_GETSELCOUNT, 0, 0), LB_ERR);

    for (DWORD kind : {LBS_MULTIPLESEL, LBS_EXTENDEDSEL}) {
        HWND multi = List(kind, {u"a", u"b", u"c", u"d", u"e", u"f"});
        // The steps build on each other, each starting from the selection the one before left.
        // LB_SELITEMRANGE takes the on or off flag in wParam and both ends packed in lParam;
        // LB_SELITEMRANGEEX takes one end in each and lets their order say whether to select, so 5
        // to 3 turns {1, 3, 4} into {1}.
        struct Step {
            UINT message;
            WPARAM wParam;
            LPARAM lParam;
            std::set<int> after;
        } steps[] = {
            {LB_SETSEL, TRUE, 1, {1}},
            {LB_SETSEL, TRUE, 4, {1, 4}},
            {LB_SELITEMRANGE, TRUE, MAKELPARAM(2, 3), {1, 2, 3, 4}},
            {LB_SETSEL, FALSE, 2, {1, 3, 4}},
            {LB_SELITEMRANGEEX, 5, 3, {1}},              // last before first: cleared
            {LB_SELITEMRANGEEX, 0, 2, {0, 1, 2}},
            {LB_SETSEL, TRUE, static_cast<LPARAM>(-1), {0, 1, 2, 3, 4, 5}},
            {LB_SELITEMRANGE, FALSE, MAKELPARAM(1, 4), {0, 5}},
        };
        for (const Step& s : steps) {
            SendMessageW(multi, s.message, s.wParam, s.lParam);
            EXPECT_EQ(Selected(multi), s.after) << "kind " << kind << " message " << s.message;
        }
        EXPECT_EQ(SendMessageW(multi, LB_GETSELCOUNT, 0, 0), 2);
        int items[4] = {-1, -1, -1, -1};
        EXPECT_EQ(SendMessageW(multi, LB_GETSELITEMS, 4, reinterpret_cast<LPARAM>(items)), 2);
        EXPECT_EQ(items[0], 0);
        EXPECT_EQ(items[1], 5);
        EXPECT_EQ(SendMessageW(multi, LB_GETSELITEMS, 1, reinterpret_cast<LPARAM>(items)), 1) << "no more than asked";
        EXPECT_EQ(SendMessageW(multi, LB_SETCURSEL, 1, 0), LB_ERR);
        EXPECT_EQ(SendMessageW(multi, LB_SETSEL, TRUE, 9), LB_ERR);
        DestroyWindow(multi);
    }
}

TEST_F(ListBoxes, ClicksSelectByTheKindOfList)
{
    struct Click {
        int index;
        UINT modifiers;
    };
    // Each case clicks through a new list. A plain or Ctrl click sets the anchor that a later
    // Shift click selects from. With Ctrl and Shift the range is added: 0 to 1, then 4, then 4 to
    // 6 gives {0, 1, 4, 5, 6}. Shift alone replaces the selection, so 5 to 6 leaves {5, 6}.
    struct Case {
        DWORD style;
        std::vector<Click> clicks;
        std::set<int> selected;
    } cases[] = {
        {0, {{1, 0}, {3, 0}}, {3}},
        {0, {{1, 0}, {3, MK_CONTROL}}, {3}},
        {LBS_MULTIPLESEL, {{1, 0}, {3, 0}, {5, 0}, {3, 0}}, {1, 5}},
        {LBS_EXTENDEDSEL, {{1, 0}, {3, 0}}, {3}},
        {LBS_EXTENDEDSEL, {{1, 0}, {4, MK_SHIFT}}, {1, 2, 3, 4}},
        {LBS_EXTENDEDSEL, {{4, 0}, {1, MK_SHIFT}}, {1, 2, 3, 4}},
        {LBS_EXTENDEDSEL, {{1, 0}, {3, MK_CONTROL}, {5, MK_CONTROL}, {3, MK_CONTROL}}, {1, 5}},
        {LBS_EXTENDEDSEL, {{0, 0}, {1, MK_SHIFT}, {4, MK_CONTROL}, {6, MK_CONTROL | MK_SHIFT}}, {0, 1, 4, 5, 6}},
        {LBS_EXTENDEDSEL, {{0, 0}, {2, MK_SHIFT}, {5, MK_CONTROL}, {6, MK_SHIFT}}, {5, 6}},
    };
    for (const Case& c : cases) {
        HWND list = List(c.style | LBS_NOTIFY, {u"a", u"b", u"c", u"d", u"e", u"f", u"g"});
        for (const Click& k : c.clicks) ClickItem(list, k.index, k.modifiers);
        EXPECT_EQ(Selected(list), c.selected) << "style " << c.style << ", " << c.clicks.size() << " clicks";
        // The caret goes to the item clicked last, even when that click deselected it.
        EXPECT_EQ(SendMessageW(list, LB_GETCARETINDEX, 0, 0), c.clicks.back().index);
        DestroyWindow(list);
        QvHostRunPending();
    }
}

TEST_F(ListBoxes, TheKeyboardMovesTheSelection)
{
    HWND list = List(LBS_NOTIFY, {u"Anova", u"Bartlett", u"Bonferroni", u"Chi-square", u"Cochran", u"Dunnett",
                                  u"Friedman", u"Kruskal", u"Levene", u"Mann", u"Tukey", u"Wilcoxon"},
                     static_cast<int>(4 * 16));
    RECT client;
    GetClientRect(list, &client);
    // Counted from the client area, because the border takes some of the 64 pixels; the division
    // drops a row that is partly shown.
    const int rows = static_cast<int>(client.bottom / SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    SetFocus(list);
    // Each key starts from the item the one before selected, and the first Down from no selection
    // at all. A letter looks for the next item beginning with it and wraps: the B items are 1 and
    // 2, so from the page's last item, which must be 2 or later, B gives 1, 2 and 1 again. With 4
    // rows shown, Page Down from 0 goes to 3 and Page Up from 11 to 8.
    struct Step {
        UINT key;
        UINT modifiers;
        LRESULT selected;
    } steps[] = {
        {VK_DOWN, 0, 0},  {VK_DOWN, 0, 1},           {VK_END, 0, 11}, {VK_UP, 0, 10},
        {VK_HOME, 0, 0},  {VK_NEXT, 0, rows - 1},    {'B', 0, 1},     {'B', 0, 2},
        {'B', 0, 1},      {'W', 0, 11},              {VK_PRIOR, 0, 11 - (rows - 1)},
    };
    for (const Step& s : steps) {
        QvHostPressKey(s.key, s.modifiers);
        QvHostRunPending();
        EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), s.selected) << "key " << s.key;
    }
    const LRESULT top = SendMessageW(list, LB_GETTOPINDEX, 0, 0);
    const LRESULT current = SendMessageW(list, LB_GETCURSEL, 0, 0);
    EXPECT_TRUE(current >= top && current < top + rows) << "the current item is kept in view";

    HWND extended = List(LBS_EXTENDEDSEL, {u"a", u"b", u"c", u"d", u"e"});
    SetFocus(extended);
    QvHostPressKey(VK_DOWN, 0);
    QvHostPressKey(VK_DOWN, MK_SHIFT);
    QvHostPressKey(VK_DOWN, MK_SHIFT);
    QvHostRunPending();
    EXPECT_EQ(Selected(extended), (std::set<int>{0, 1, 2}));
    // Moves the caret from 2 to 3 without touching the selection, so that the Space below adds 3.
    QvHostPressKey(VK_DOWN, MK_CONTROL);
    QvHostPressKey(VK_SPACE, MK_CONTROL);
    QvHostRunPending();
    EXPECT_EQ(Selected(extended), (std::set<int>{0, 1, 2, 3})) << "Ctrl moves the caret only; Ctrl+Space adds";
    HWND multiple = List(LBS_MULTIPLESEL, {u"a", u"b", u"c"});
    SetFocus(multiple);
    QvHostPressKey(VK_DOWN, 0);
    QvHostPressKey(VK_DOWN, 0);
    QvHostPressKey(VK_SPACE, 0);
    QvHostRunPending();
    EXPECT_EQ(Selected(multiple), (std::set<int>{1})) << "arrows move the caret, Space toggles";
}

TEST_F(ListBoxes, TheOwnerMayTakeTheKeysFirst)
{
    HWND list = List(LBS_WANTKEYBOARDINPUT, {u"a", u"b", u"c", u"d", u"e", u"f"});
    SetFocus(list);
    // The answers follow WM_VKEYTOITEM: -1 leaves the key to the list, -2 says that the owner has
    // dealt with it, and an index makes the list act on the key from that item. Down with the
    // answer 3 therefore ends on 4, and the next Down with -1 on 5.
    struct Step {
        LRESULT answer;
        LRESULT selected;
    } steps[] = {{-1, 0}, {-2, 0}, {3, 4}, {-1, 5}};
    for (const Step& s : steps) {
        Log().keyAnswer = s.answer;
        QvHostPressKey(VK_DOWN, 0);
        QvHostRunPending();
        EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), s.selected) << "answer " << s.answer;
    }
    EXPECT_EQ(Log().keysAsked.size(), 4u);
    EXPECT_EQ(Log().keysAsked[0], VK_DOWN);
}

TEST_F(ListBoxes, NotificationsComeInTheOrderOfWhatTheUserDid)
{
    HWND quiet = List(0, {u"a", u"b"});
    HWND list = Make(WC_LISTBOXW, LBS_NOTIFY | WS_BORDER, 22, RECT{200, 10, 300, 200});
    for (const char16_t* s : {u"a", u"b", u"c"}) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    ClickItem(list, 1);
    ClickItem(list, 1); // a double click
    ClickItem(list, 2);
    // Moving the focus brings LBN_KILLFOCUS from one list and LBN_SETFOCUS from the other; the
    // click after it gives no further code from the quiet list.
    SetFocus(quiet);
    ClickItem(quiet, 1);
    EXPECT_EQ(Log().CodesFrom(22), (std::vector<WORD>{LBN_SETFOCUS, LBN_SELCHANGE, LBN_DBLCLK, LBN_SELCHANGE, LBN_KILLFOCUS}))
        << "a click on the selected item changes nothing";
    EXPECT_EQ(Log().CodesFrom(21), (std::vector<WORD>{LBN_SETFOCUS})) << "without LBS_NOTIFY only the focus is told";
    ASSERT_FALSE(Log().heard.empty());
    EXPECT_EQ(Log().heard.front().from, list);
}

TEST_F(ListBoxes, ScrollingKeepsTheTopWithinTheItems)
{
    HWND list = Make(WC_LISTBOXW, WS_VSCROLL | WS_BORDER, 23, RECT{10, 10, 160, 10 + 107});
    const int h = static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    RECT client;
    GetClientRect(list, &client);
    EXPECT_EQ(client.bottom % h, 0) << "the height is cut to whole items";
    const int rows = client.bottom / h;
    EXPECT_FALSE(GetWindowLongW(list, GWL_STYLE) & WS_VSCROLL) << "nothing to scroll yet";
    for (int i = 0; i < 50; ++i) {
        const std::u16string text = u"item " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26));
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    EXPECT_TRUE(GetWindowLongW(list, GWL_STYLE) & WS_VSCROLL);
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(list, SB_VERT, &info));
    // nMax is the last index, not the count. With nPage rows on a page the bar stops at 49 - rows
    // + 1, which is the 50 - rows expected for the top below.
    EXPECT_EQ(info.nMax, 49);
    EXPECT_EQ(info.nPage, static_cast<UINT>(rows));
    EXPECT_EQ(SendMessageW(list, LB_SETTOPINDEX, 49, 0), LB_OKAY);
    EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 50 - rows) << "the last page is full";
    EXPECT_EQ(SendMessageW(list, LB_SETTOPINDEX, 50, 0), LB_ERR);
    // Item 3 lies above the page shown, so the list scrolls up just far enough to make it the top
    // one.
    SendMessageW(list, LB_SETCURSEL, 3, 0);
    EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 3) << "the selection is brought into view";
    // The bar's down arrow, through the mouse.
    RECT w;
    GetWindowRect(list, &w);
    // Five pixels in from the lower right corner of the window is past the border and on the
    // arrow. One click moves the top from 3 to 4.
    QvHostClick(QV_MOUSE_LEFT, w.right - 5, w.bottom - 5);
    QvHostRunPending();
    EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 4);
    EXPECT_EQ(GetScrollPos(list, SB_VERT), 4);
    RECT item{};
    EXPECT_EQ(SendMessageW(list, LB_GETITEMRECT, 5, reinterpret_cast<LPARAM>(&item)), LB_OKAY);
    EXPECT_EQ(item.top, h);
    EXPECT_EQ(item.bottom, 2 * h);
    // With item 4 on top, y = h + 1 is in the second row, so the low word is 5; 0 in the high word
    // means inside.
    EXPECT_EQ(SendMessageW(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, h + 1)), MAKELONG(5, 0));
    EXPECT_EQ(SendMessageW(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, 5000)), MAKELONG(3 + rows, 1))
        << "outside: the nearest item shown, and 1 in the high word";
    EXPECT_EQ(SendMessageW(list, LB_SETITEMHEIGHT, 0, MAKELPARAM(300, 0)), LB_ERR);
    // The answer counts the 50 items present as well as the 1000 asked for.
    EXPECT_GE(SendMessageW(list, LB_INITSTORAGE, 1000, 16000), 1050);
}

TEST_F(ListBoxes, ItemDataAndOwnerDrawing)
{
    // Set before Make, because the owner is asked for the height while the list is created.
    Log().itemHeight = 22;
    HWND list = Make(WC_LISTBOXW, LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT, 24, RECT{10, 10, 160, 110});
    ASSERT_EQ(Log().measured.size(), 1u);
    EXPECT_EQ(Log().measured[0].CtlType, static_cast<UINT>(ODT_LISTBOX));
    EXPECT_EQ(Log().measured[0].CtlID, 24u);
    EXPECT_EQ(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0), 22);
    // Without LBS_HASSTRINGS an item is the value given for it.
    for (LPARAM v : {LPARAM{1001}, LPARAM{1002}, LPARAM{1003}}) SendMessageW(list, LB_ADDSTRING, 0, v);
    EXPECT_EQ(SendMessageW(list, LB_GETITEMDATA, 1, 0), 1002);
    ULONG_PTR value = 0;
    // With no strings held, LB_GETTEXT copies the value itself and answers its size, so the buffer
    // must have room for a ULONG_PTR.
    EXPECT_EQ(SendMessageW(list, LB_GETTEXT, 2, reinterpret_cast<LPARAM>(&value)), static_cast<LRESULT>(sizeof value));
    EXPECT_EQ(value, 1003u);
    EXPECT_EQ(SendMessageW(list, LB_FINDSTRING, static_cast<WPARAM>(-1), 1002), 1);
    SendMessageW(list, LB_SETCURSEL, 1, 0);
    // Drops whatever was drawn up to here, so the three entries counted below are those of
    // UpdateWindow.
    Log().drawn.clear();
    UpdateWindow(list);
    ASSERT_EQ(Log().drawn.size(), 3u);
    for (UINT i = 0; i < 3; ++i) {
        const DRAWITEMSTRUCT& d = Log().drawn[i];
        EXPECT_EQ(d.CtlType, static_cast<UINT>(ODT_LISTBOX));
        EXPECT_EQ(d.itemID, i);
        EXPECT_EQ(d.itemData, 1001u + i);
        EXPECT_EQ(d.rcItem.top, static_cast<LONG>(22 * i));
        EXPECT_EQ((d.itemState & ODS_SELECTED) != 0, i == 1);
    }
    EXPECT_EQ(SendMessageW(list, LB_DELETESTRING, 0, 0), 2);
    ASSERT_EQ(Log().deleted.size(), 1u);
    EXPECT_EQ(Log().deleted[0].itemData, 1001u);
    // A sorted list of owner values asks the owner to compare them.
    HWND sorted = Make(WC_LISTBOXW, LBS_OWNERDRAWFIXED | LBS_SORT, 26, RECT{170, 10, 260, 110});
    for (LPARAM v : {LPARAM{30}, LPARAM{10}, LPARAM{20}, LPARAM{15}}) SendMessageW(sorted, LB_ADDSTRING, 0, v);
    const LRESULT inOrder[] = {10, 15, 20, 30};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(SendMessageW(sorted, LB_GETITEMDATA, static_cast<WPARAM>(i), 0), inOrder[i]);
    HWND strings = List(0, {u"x", u"y"});
    EXPECT_EQ(SendMessageW(strings, LB_SETITEMDATA, 1, 77), TRUE);
    EXPECT_EQ(SendMessageW(strings, LB_GETITEMDATA, 1, 0), 77);
    EXPECT_EQ(SendMessageW(strings, LB_GETITEMDATA, 5, 0), LB_ERR);
    SendMessageW(strings, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessageW(strings, LB_GETCOUNT, 0, 0), 0);
    // One entry is from the deletion above. Of the two strings cleared here, the one with 77 adds
    // the second; "x" with no data adds none.
    EXPECT_EQ(Log().deleted.size(), 2u) << "the item with a value is told of";
}

// The columns of tab stops, in dialog units of the list's font.
int AverageWidth(HWND list)
{
    HDC dc = GetDC(list);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SIZE size{};
    GetTextExtentPoint32W(dc, u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &size);
    SelectObject(dc, old);
    ReleaseDC(list, dc);
    // cx / 26 is twice the average width of the 52 letters; adding 1 before halving rounds up. A
    // width of 338 gives 13, then 7 for an average of 6.5.
    return (size.cx / 26 + 1) / 2;
}

// The leftmost column with dark ink in rows [top, bottom) from x = from.
int FirstInk(HDC dc, int from, int to, int top, int bottom)
{
    // Columns are the outer loop, so the first hit is the leftmost in any of the rows. Without ink
    // the answer is -1, which fails the callers' lower bounds.
    for (int x = from; x < to; ++x)
        for (int y = top; y < bottom; ++y) {
            const COLORREF c = GetPixel(dc, x, y);
            if (GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100) return x;
        }
    return -1;
}

TEST_F(ListBoxes, TabStopsLineTheColumnsUp)
{
    HWND list = Make(WC_LISTBOXW, LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT, 25, RECT{0, 0, 360, 60});
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"a\tb\tc"));
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Wide text\tb\tc"));
    const int stops[] = {60, 120};
    EXPECT_TRUE(SendMessageW(list, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(stops)));
    const int avg = AverageWidth(list);
    const int h = static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    const qvtest::Picture picture(qvtest::SavePicture(list, "listbox_tabs.png"));
    ASSERT_TRUE(picture.Loaded());
    HDC dc = picture.Dc();
    // A horizontal dialog unit is a quarter of the average width, and text begins 2 pixels in.
    // With an average of 6 the columns are at 92 and 182.
    const int second = 2 + 60 * avg / 4, third = 2 + 120 * avg / 4;
    for (int row = 0; row < 2; ++row) {
        // The search starts just left of the stop and ends before the next, so the first column's
        // text, wide as it is in row 1, must end before it.
        const int ink = FirstInk(dc, second - 3, third - 3, row * h, (row + 1) * h);
        EXPECT_GE(ink, second - 1) << "row " << row;
        EXPECT_LE(ink, second + 2) << "row " << row;
        const int last = FirstInk(dc, third - 1, 360, row * h, (row + 1) * h);
        EXPECT_LE(last, third + 2) << "row " << row;
        EXPECT_GE(last, third - 1) << "row " << row;
    }
    HWND plain = List(0, {u"x"});
    EXPECT_FALSE(SendMessageW(plain, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(stops))) << "needs LBS_USETABSTOPS";
}

TEST_F(ListBoxes, APictureOfTheKinds)
{
    SetWindowPos(parent_, nullptr, 0, 0, 340, 130, SWP_NOMOVE | SWP_NOZORDER);
    HWND single = Make(WC_LISTBOXW, WS_BORDER | WS_VSCROLL | LBS_SORT, 31, RECT{5, 5, 110, 125});
    for (const char16_t* w : kWords) SendMessageW(single, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(w));
    SendMessageW(single, LB_SETCURSEL, 2, 0);
    HWND multi = Make(WC_LISTBOXW, WS_BORDER | LBS_EXTENDEDSEL, 32, RECT{115, 5, 220, 125});
    for (const char16_t* w : kWords) SendMessageW(multi, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(w));
    SendMessageW(multi, LB_SELITEMRANGEEX, 1, 3);
    SendMessageW(multi, LB_SETSEL, TRUE, 5);
    SetFocus(multi);
    // Of the three lists only the owner-drawn one, made next, asks for this height.
    Log().itemHeight = 18;
    HWND drawn = Make(WC_LISTBOXW, WS_BORDER | LBS_OWNERDRAWFIXED, 33, RECT{225, 5, 335, 125});
    for (LPARAM v = 1; v <= 4; ++v) SendMessageW(drawn, LB_ADDSTRING, 0, v);
    SendMessageW(drawn, LB_SETCURSEL, 1, 0);
    UpdateWindow(parent_);
    const qvtest::Picture picture(qvtest::SavePicture(parent_, "listboxes.png"));
    ASSERT_TRUE(picture.Loaded());
    HDC dc = picture.Dc();
    const int h = static_cast<int>(SendMessageW(single, LB_GETITEMHEIGHT, 0, 0));
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    // 6 is the list's top at 5 plus its border of 1. With rows of 16 the middle of item 2 is at 6
    // + 32 + 8 = 46.
    EXPECT_EQ(GetPixel(dc, 50, 6 + 2 * h + h / 2), highlight) << "the current item of the single list";
    EXPECT_NE(GetPixel(dc, 50, 6 + h / 2), highlight);
    EXPECT_EQ(GetPixel(dc, 210, 6 + 5 * h + h / 2), highlight) << "a selected item of the extended list";
    EXPECT_EQ(GetPixel(dc, 330, 6 + 18 + 9), highlight) << "drawn by the owner";
}

// A dialog with a list box, answered by the test hook.
INT_PTR CALLBACK ChoosingDialog(HWND d, UINT m, WPARAM wp, LPARAM)
{
    if (m == WM_INITDIALOG) {
        for (const char16_t* s : {u"First", u"Second", u"Third"})
            SendDlgItemMessageW(d, 40, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        return TRUE;
    }
    // The first change of selection ends the dialog. The 100 added keeps the result apart from the
    // 0 and -1 of a dialog that failed to run: item 2 gives 102.
    if (m == WM_COMMAND && LOWORD(wp) == 40 && HIWORD(wp) == LBN_SELCHANGE) {
        EndDialog(d, 100 + SendDlgItemMessageW(d, 40, LB_GETCURSEL, 0, 0));
        return TRUE;
    }
    return FALSE;
}

TEST(ListBoxAnswers, TheTestHookChoosesAnItem)
{
    QvClearDialogAnswers();
    // LBS_NOTIFY is needed here: without it no LBN_SELCHANGE comes, and ChoosingDialog has no
    // other way to end.
    const std::vector<BYTE> t = qvtest::DialogTemplateBytes(
        u"List", {{LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 5, 5, 100, 60, 40, 0x0083, u""}}, 120, 80);
    // The answers are given beforehand, since the call below does not return until the dialog has
    // ended.
    QvAnswerDialog(QV_DIALOG_IN_MEMORY);
    QvAnswerChooseItem(40, 2);
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(t.data()), nullptr, ChoosingDialog, 0),
              102);
    UINT failed[4];
    EXPECT_EQ(QvTakeFailedDialogs(failed, 4), 0u);
}

} // namespace
