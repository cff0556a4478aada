/*
 * Drives combo boxes through window messages and simulated input, then checks return values,
 * selection, text, geometry and pictures. Most tests run on a fixture whose parent window writes
 * WM_COMMAND and owner-draw traffic to a shared log; a test acts on a combo box and then compares
 * the logged codes, order included. In those tests simulated input is followed by QvHostRunPending
 * before results are read, and the log is cleared wherever setup traffic would blur the
 * comparison. The dialog tests need no parent: they queue answers first, then run a modal dialog
 * whose procedure packs the outcome into the number given to EndDialog.
 */
#include <string>
#include <vector>

#include "control_parent.h"
#include "platform/dialog_testing.h"
#include "template_bytes.h"

namespace {

using qvtest::ControlTest;

// Codes() filters the log by this id, so other controls in a test take different ids to keep their
// notifications out.
constexpr int kId = 50;

// The base class makes a new parent and resets the log for each test, so nothing logged carries
// over from one test to the next.
class ComboBoxes : public ControlTest {
protected:
    // Items are appended in the order given, so without CBS_SORT an index in the vector is also
    // the index in the list. The height is that of the whole window as asked for; for the
    // drop-down styles it ends up as the height of the dropped list.
    HWND Combo(DWORD style, std::vector<const char16_t*> items = {}, int height = 150)
    {
        HWND combo = Make(WC_COMBOBOXW, style | WS_TABSTOP, kId, RECT{10, 10, 160, 10 + height});
        for (const char16_t* item : items) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        // Drops what creation and filling sent, so that Codes() starts empty for the caller. The
        // chosen itemHeight in the log survives this.
        Log().Clear();
        return combo;
    }
    static std::u16string Text(HWND w)
    {
        // Room for 255 characters and the terminator; longer text would come back cut short.
        WCHAR buffer[256] = {};
        GetWindowTextW(w, buffer, 256);
        return buffer;
    }
    static std::u16string ItemText(HWND combo, int i)
    {
        return qvtest::ItemTextOf(combo, CB_GETLBTEXTLEN, CB_GETLBTEXT, i);
    }
    // The popup list of a dropped combo box: the visible top-level window
    // that is not the parent.
    static HWND DroppedList()
    {
        // Walks the top-level windows from the top of the z-order and matches by class name. A
        // closed list fails the visibility check, and the list of a simple combo box is a child
        // window, so neither is found; the answer is then nullptr.
        for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
            WCHAR name[32] = {};
            GetClassNameW(w, name, 32);
            if (IsWindowVisible(w) && std::u16string(name) == u"ComboLBox") return w;
        }
        return nullptr;
    }
    static std::vector<WORD> Codes() { return Log().CodesFrom(kId); }
};

// The order matters, since the tests use these positions (0 to 6) as expected indices. Items 2 and
// 3 share a prefix and differ in case, which lets the searches tell prefix from whole text and
// first match from next.
const std::vector<const char16_t*> kTests = {u"Kolmogorov-Smirnov", u"Mann-Whitney", u"median test", u"Median",
                                             u"Kruskal-Wallis", u"Wilcoxon", u"Friedman"};

TEST_F(ComboBoxes, FindExactIgnoresCaseAndSelectStringTakesAPrefix)
{
    HWND combo = Combo(CBS_DROPDOWNLIST, kTests);
    // The search begins after start, and -1 begins at the first item. With start 2, "MED" is tried
    // from item 3 on and finds "Median" there, while from -1 it stops at "median test", item 2.
    struct Case {
        UINT message;
        int start;
        const char16_t* text;
        LRESULT want;
        LRESULT selectedAfter; // CB_GETCURSEL afterwards
    } cases[] = {
        {CB_FINDSTRINGEXACT, -1, u"MEDIAN", 3, -1},       // whole text, any case
        {CB_FINDSTRINGEXACT, -1, u"median t", CB_ERR, -1},
        {CB_FINDSTRINGEXACT, 3, u"wilcoxon", 5, -1},
        {CB_FINDSTRINGEXACT, 5, u"kolmogorov-smirnov", 0, -1}, // wraps past the end
        {CB_FINDSTRING, -1, u"med", 2, -1},
        {CB_FINDSTRING, 2, u"MED", 3, -1},
        {CB_SELECTSTRING, -1, u"kru", 4, 4},              // prefix: selects it
        {CB_SELECTSTRING, -1, u"median", 2, 2},            // the first that starts so
        {CB_SELECTSTRING, 2, u"median", 3, 3},             // after the index given
        {CB_SELECTSTRING, -1, u"Student", CB_ERR, 3},      // no match: unchanged
    };
    // The rows share one combo box, so their order counts: the last one finds no match and expects
    // 3, the selection left by the row before it.
    for (const Case& c : cases) {
        EXPECT_EQ(SendMessageW(combo, c.message, static_cast<WPARAM>(c.start), reinterpret_cast<LPARAM>(c.text)), c.want)
            << "message " << c.message << " start " << c.start;
        EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), c.selectedAfter);
        // Only exact searches are followed by a reset. The select rows must keep their result for
        // the row after them.
        if (c.message == CB_FINDSTRINGEXACT) SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    }
    EXPECT_EQ(Text(combo), u"Median") << "the field shows the selected item";
    EXPECT_TRUE(Codes().empty()) << "messages are not the user: no notifications";
}

TEST_F(ComboBoxes, SortedItemsAndTheirMessages)
{
    // Sorting ignores case: by character code "Beta" would come before "alpha".
    HWND combo = Combo(CBS_DROPDOWNLIST | CBS_SORT, {u"gamma", u"alpha", u"Beta"});
    EXPECT_EQ(ItemText(combo, 0), u"alpha");
    EXPECT_EQ(ItemText(combo, 1), u"Beta");
    EXPECT_EQ(ItemText(combo, 2), u"gamma");
    // CB_INSERTSTRING puts the item at the index given even in a sorted list, so "zeta" lands
    // first and the order becomes zeta, alpha, Beta, gamma.
    EXPECT_EQ(SendMessageW(combo, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(u"zeta")), 0);
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(SendMessageW(combo, CB_SETITEMDATA, 2, 42), TRUE);
    EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, 2, 0), 42);
    EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 2, 0), 2);
    EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 9, 0), CB_ERR);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR) << "a bad index clears the selection";
    // The answer is the number of items left. With "zeta" gone, "gamma" is at index 2 again, which
    // the selection by text below depends on.
    EXPECT_EQ(SendMessageW(combo, CB_DELETESTRING, 0, 0), 3);
    EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXTLEN, 7, 0), CB_ERR);
    // The text is matched without regard to case, so "GAMMA" picks "gamma".
    EXPECT_EQ(SetWindowTextW(combo, u"GAMMA"), TRUE) << "a drop-down list selects the item of that text";
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(SendMessageW(combo, CB_RESETCONTENT, 0, 0), CB_OKAY);
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessageW(combo, CB_LIMITTEXT, 5, 0), CB_ERR) << "a drop-down list has no text to limit";
}

TEST_F(ComboBoxes, ADropDownComboBoxIsAsHighAsItsField)
{
    HWND combo = Combo(CBS_DROPDOWNLIST, kTests, 200);
    RECT r;
    GetWindowRect(combo, &r);
    // An index of -1 asks for the height of the field instead of that of a list item.
    const LRESULT field = SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
    // The exact height is left open, so it is only bounded: taller than the field's own item
    // height and far below the 200 asked for.
    EXPECT_LT(r.bottom - r.top, 40);
    EXPECT_GT(r.bottom - r.top, field);
    RECT dropped{};
    SendMessageW(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    EXPECT_EQ(dropped.bottom - dropped.top, 200) << "the height it was made with is for the list";
    HWND simple = Combo(CBS_SIMPLE, kTests, 120);
    GetWindowRect(simple, &r);
    EXPECT_EQ(r.bottom - r.top, 120) << "a simple combo box shows its list within its height";
}

TEST_F(ComboBoxes, TheDroppedListChoosesOrCancels)
{
    HWND combo = Combo(CBS_DROPDOWNLIST, kTests);
    // This is the committed selection when the list first drops; being set by message, it adds no
    // code to the log.
    SendMessageW(combo, CB_SETCURSEL, 1, 0);
    EXPECT_EQ(SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0), TRUE);
    EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    HWND list = DroppedList();
    ASSERT_NE(list, nullptr);
    RECT comboRect, listRect;
    GetWindowRect(combo, &comboRect);
    GetWindowRect(list, &listRect);
    EXPECT_EQ(listRect.top, comboRect.bottom) << "the list drops below the field";
    EXPECT_EQ(listRect.left, comboRect.left);
    // Holding the capture is what brings a press outside the list to the list window, and so lets
    // it cancel, as tested further down.
    EXPECT_EQ(GetCapture(), list);
    // A click on the fourth item chooses it.
    const int h = static_cast<int>(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
    // The list may be scrolled when it drops, so the click is placed relative to the first visible
    // item. With top index 0 the point is 3.5 item heights down, the middle of item 3.
    const int top = static_cast<int>(SendMessageW(combo, CB_GETTOPINDEX, 0, 0));
    ClickAt(list, 10, (3 - top) * h + h / 2);
    EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_FALSE(IsWindowVisible(list));
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 3);
    // The change is told last, after the list has closed, so a parent handling CBN_SELCHANGE finds
    // the list already up.
    EXPECT_EQ(Codes(), (std::vector<WORD>{CBN_DROPDOWN, CBN_SELENDOK, CBN_CLOSEUP, CBN_SELCHANGE}));

    // Hovering moves the highlight; a press outside cancels and puts the
    // selection back.
    Log().Clear();
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    // Read again because the new selection may have scrolled the list differently on this second
    // drop.
    const int newTop = static_cast<int>(SendMessageW(combo, CB_GETTOPINDEX, 0, 0));
    POINT p{10, (5 - newTop) * h + h / 2};
    // This is the handle from the first drop, so the test relies on the combo box showing the same
    // list window again.
    ClientToScreen(list, &p);
    QvHostMouseMove(p.x, p.y);
    QvHostRunPending();
    // While the list is down, the current selection follows the highlight, although nothing has
    // been chosen yet.
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 5);
    // A screen point near the bottom right corner of the 400 by 300 parent, clear of both the
    // field and the list.
    QvHostClick(QV_MOUSE_LEFT, 390, 290);
    QvHostRunPending();
    EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 3);
    // No CBN_SELCHANGE: hovering to item 5 is not reported, and cancelling returns to item 3.
    EXPECT_EQ(Codes(), (std::vector<WORD>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ComboBoxes, TheMouseOpensTheListFromTheField)
{
    HWND combo = Combo(CBS_DROPDOWNLIST, kTests);
    RECT r;
    GetWindowRect(combo, &r);
    QvHostMouseMove(r.left + 20, (r.top + r.bottom) / 2);
    // The button goes down here and stays down until the release over the list, so the whole
    // gesture is one drag.
    QvHostMouseButton(QV_MOUSE_LEFT, TRUE);
    QvHostRunPending();
    EXPECT_EQ(GetFocus(), combo);
    EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    // Dragging into the list and releasing over an item chooses it.
    HWND list = DroppedList();
    ASSERT_NE(list, nullptr);
    const int h = static_cast<int>(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
    // Nothing was selected, so the list is taken to start at item 0, and 2.5 item heights down is
    // the middle of item 2.
    POINT p{10, 2 * h + h / 2};
    ClientToScreen(list, &p);
    QvHostMouseMove(p.x, p.y);
    QvHostMouseButton(QV_MOUSE_LEFT, FALSE);
    QvHostRunPending();
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
    // The press moves the focus first, so CBN_SETFOCUS comes ahead of the drop; the rest matches a
    // choice made by clicking.
    EXPECT_EQ(Codes(), (std::vector<WORD>{CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELENDOK, CBN_CLOSEUP, CBN_SELCHANGE}));
}

TEST_F(ComboBoxes, TheKeyboardWithAndWithoutTheExtendedInterface)
{
    // One key press and the state expected right after it: whether the list is down and which item
    // is current.
    struct Step {
        UINT key;
        UINT modifiers;
        bool dropped;
        LRESULT selected;
    };
    // The codes cover all steps of a case together. By default, arrows change the selection even
    // with the list closed, and F4 opens it. Each move is told at once, so Enter adds only
    // CBN_SELENDOK and CBN_CLOSEUP. Esc after moving from 2 to 1 leaves 1 selected, unlike the
    // outside press after hovering, which restores the old item. In the extended interface F4 does
    // nothing, and the first Down opens the list without moving, so the selection stays -1 until
    // the second.
    struct Case {
        bool extended;
        std::vector<Step> steps;
        std::vector<WORD> codes;
    } cases[] = {
        {false,
         {{VK_DOWN, 0, false, 0}, {VK_DOWN, 0, false, 1}, {VK_F4, 0, true, 1}, {VK_DOWN, 0, true, 2},
          {VK_RETURN, 0, false, 2}, {VK_DOWN, 0x100, true, 2}, {VK_UP, 0, true, 1}, {VK_ESCAPE, 0, false, 1},
          {VK_END, 0, false, 6}},
         {CBN_SELCHANGE, CBN_SELCHANGE, CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP, CBN_DROPDOWN,
          CBN_SELCHANGE, CBN_SELENDCANCEL, CBN_CLOSEUP, CBN_SELCHANGE}},
        {true,
         {{VK_F4, 0, false, -1}, {VK_DOWN, 0, true, -1}, {VK_DOWN, 0, true, 0}, {VK_RETURN, 0, false, 0}},
         {CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}},
    };
    for (const Case& c : cases) {
        HWND combo = Combo(CBS_DROPDOWNLIST, kTests);
        SendMessageW(combo, CB_SETEXTENDEDUI, c.extended, 0);
        EXPECT_EQ(SendMessageW(combo, CB_GETEXTENDEDUI, 0, 0), c.extended ? TRUE : FALSE);
        SetFocus(combo);
        // Clears again after Combo() did, because taking the focus is itself reported and would
        // lead the expected codes.
        Log().Clear();
        for (const Step& s : c.steps) {
            QvHostPressKey(s.key, s.modifiers);
            QvHostRunPending();
            EXPECT_EQ(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) != 0, s.dropped) << "key " << s.key;
            EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), s.selected) << "key " << s.key;
        }
        EXPECT_EQ(Codes(), c.codes) << (c.extended ? "extended" : "default");
        // The next case makes its combo box with the same id and place. Anything sent during
        // destruction is wiped by the Clear() in Combo().
        DestroyWindow(combo);
    }
}

TEST_F(ComboBoxes, TheEditFieldOfADropDown)
{
    HWND combo = Combo(CBS_DROPDOWN | CBS_AUTOHSCROLL, kTests);
    // In this style the edit field is a child window of its own, and the first one in z-order.
    HWND edit = GetWindow(combo, GW_CHILD);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 5, 0), 5);
    EXPECT_EQ(Text(combo), u"Wilcoxon");
    EXPECT_EQ(Text(edit), u"Wilcoxon");
    EXPECT_TRUE(Codes().empty()) << "the text set with the selection is no edit of the user's";
    SetFocus(combo);
    EXPECT_EQ(GetFocus(), edit) << "the edit field takes the focus";
    EXPECT_EQ(SendMessageW(combo, CB_LIMITTEXT, 4, 0), TRUE);
    SetWindowTextW(combo, u"");
    // Emptying the field above is setup; clearing afterwards leaves only what typing causes.
    Log().Clear();
    QvHostTypeText(u"abcdef");
    QvHostRunPending();
    EXPECT_EQ(Text(combo), u"abcd") << "typing stops at the limit";
    const std::vector<WORD> codes = Codes();
    // Only the first pair is checked, since the number of codes for the six characters is not
    // fixed here. What matters is that CBN_EDITUPDATE comes before CBN_EDITCHANGE.
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ(codes[0], CBN_EDITUPDATE);
    EXPECT_EQ(codes[1], CBN_EDITCHANGE);
    // The arrows move through the list and the field follows.
    Log().Clear();
    // Selecting by message adds no code, so the single CBN_SELCHANGE expected below belongs to the
    // Down key, which moves from item 1 to 2. The field's text changes too, but without edit
    // codes.
    SendMessageW(combo, CB_SETCURSEL, 1, 0);
    QvHostPressKey(VK_DOWN, 0);
    QvHostRunPending();
    EXPECT_EQ(Text(combo), u"median test");
    EXPECT_EQ(Codes(), (std::vector<WORD>{CBN_SELCHANGE}));
    // Focus leaving the combo box is told once.
    HWND other = Make(WC_BUTTONW, BS_PUSHBUTTON, 51, RECT{200, 10, 260, 30});
    SetFocus(other);
    // The log was not cleared since the arrow key, hence the CBN_SELCHANGE in front.
    EXPECT_EQ(Codes(), (std::vector<WORD>{CBN_SELCHANGE, CBN_KILLFOCUS}));
    // A list dropped and closed without an item keeps the typed text; with
    // an item committed before, that item shows again.
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    SetWindowTextW(combo, u"ab?");
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
    EXPECT_EQ(Text(combo), u"ab?");
    SendMessageW(combo, CB_SETCURSEL, 2, 0);
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
    EXPECT_EQ(Text(combo), u"median test") << "the committed item shows again";
}

TEST_F(ComboBoxes, ASimpleComboBoxShowsItsListBelowTheField)
{
    HWND combo = Combo(CBS_SIMPLE, kTests, 120);
    HWND list = nullptr;
    // The list of a simple combo box is a child beside the edit field, so it is looked for by
    // class name among the children, not with DroppedList().
    for (HWND c = GetWindow(combo, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        WCHAR name[32] = {};
        GetClassNameW(c, name, 32);
        if (std::u16string(name) == u"ComboLBox") list = c;
    }
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(IsWindowVisible(list));
    // The message answers TRUE even though this style has nothing to drop.
    EXPECT_EQ(SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0), TRUE);
    EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0)) << "nothing drops down";
    const int h = static_cast<int>(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
    // 1.5 item heights down is the middle of item 1. The second click at the same point counts as
    // a double click: it adds CBN_DBLCLK and no second CBN_SELCHANGE.
    ClickAt(list, 10, h + h / 2);
    ClickAt(list, 10, h + h / 2);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(Text(combo), u"Mann-Whitney");
    EXPECT_EQ(Codes(), (std::vector<WORD>{CBN_SELCHANGE, CBN_DBLCLK}));
}

TEST_F(ComboBoxes, OwnerDrawnItemsAndField)
{
    // Must be set before the combo box is made, because WM_MEASUREITEM arrives during creation.
    // Make() is called directly since Combo() would clear the measure requests checked next.
    Log().itemHeight = 20;
    HWND combo = Make(WC_COMBOBOXW, CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, kId, RECT{10, 10, 160, 160});
    // The field (item -1) and the items are measured once each.
    ASSERT_EQ(Log().measured.size(), 2u);
    for (const MEASUREITEMSTRUCT& m : Log().measured) {
        EXPECT_EQ(m.CtlType, static_cast<UINT>(ODT_COMBOBOX));
        EXPECT_EQ(m.CtlID, static_cast<UINT>(kId));
    }
    // Either request may come first; one of them has to be for the field.
    EXPECT_TRUE(Log().measured[0].itemID == static_cast<UINT>(-1) || Log().measured[1].itemID == static_cast<UINT>(-1));
    // Without CBS_HASSTRINGS, the value passed to CB_ADDSTRING is stored as the item's data and is
    // not read as text, so plain numbers will do.
    for (LPARAM v : {LPARAM{7}, LPARAM{8}}) SendMessageW(combo, CB_ADDSTRING, 0, v);
    EXPECT_EQ(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0), 20);
    EXPECT_EQ(SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), 20);
    EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, 1, 0), 8);
    SendMessageW(combo, CB_SETCURSEL, 1, 0);
    // Earlier draw requests are dropped so that the last entry comes from the repaint that
    // follows.
    Log().drawn.clear();
    UpdateWindow(combo);
    ASSERT_FALSE(Log().drawn.empty());
    // A reference into the log's vector, good only until the vector is cleared below; all checks
    // on it come before that.
    const DRAWITEMSTRUCT& d = Log().drawn.back();
    EXPECT_EQ(d.CtlType, static_cast<UINT>(ODT_COMBOBOX));
    EXPECT_EQ(d.CtlID, static_cast<UINT>(kId));
    EXPECT_EQ(d.itemID, 1u);
    EXPECT_EQ(d.itemData, 8u);
    EXPECT_TRUE(d.itemState & ODS_COMBOBOXEDIT);
    EXPECT_EQ(d.hwndItem, combo);
    Log().drawn.clear();
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    // The list is a window of its own and needs its own update. Its two items give exactly two
    // draw requests, neither marked as the field.
    UpdateWindow(DroppedList());
    ASSERT_EQ(Log().drawn.size(), 2u);
    EXPECT_EQ(Log().drawn[0].CtlType, static_cast<UINT>(ODT_COMBOBOX));
    EXPECT_EQ(Log().drawn[0].hwndItem, combo) << "the list's items are the combo box's";
    EXPECT_FALSE(Log().drawn[0].itemState & ODS_COMBOBOXEDIT);
    SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
}

TEST_F(ComboBoxes, SixteenThousandItems)
{
    HWND combo = Combo(CBS_DROPDOWNLIST | CBS_SORT);
    // Reserves room for 16384 items at 12 bytes each: six characters of two bytes.
    SendMessageW(combo, CB_INITSTORAGE, 16384, 16384 * 12);
    // Counting down makes each new item sort ahead of all those present, so the final order can
    // only come from sorting, not from the order of adding.
    for (int i = 16383; i >= 0; --i) {
        const std::string digits = std::to_string(i);
        // Padding to five digits makes text order equal number order: 820 becomes "v00820" and
        // sorts before "v08200". The largest number, 16383, has five digits, so the padding length
        // cannot go below zero.
        const std::u16string text =
            u"v" + std::u16string(5 - digits.size(), u'0') + std::u16string(digits.begin(), digits.end());
        ASSERT_GE(SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())), 0);
    }
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 16384);
    EXPECT_EQ(SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"V16383")), 16383);
    // Ten items, "v08200" to "v08209", start with this prefix; the first of them wins.
    EXPECT_EQ(SendMessageW(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"v0820")), 8200);
    EXPECT_EQ(ItemText(combo, 8200), u"v08200");
}

TEST_F(ComboBoxes, APictureOfTheKinds)
{
    // Sized so that all three kinds fit into one picture.
    SetWindowPos(parent_, nullptr, 0, 0, 340, 150, SWP_NOMOVE | SWP_NOZORDER);
    HWND dropList = Make(WC_COMBOBOXW, CBS_DROPDOWNLIST, 61, RECT{5, 5, 160, 150});
    HWND dropDown = Make(WC_COMBOBOXW, CBS_DROPDOWN, 62, RECT{5, 40, 160, 150});
    HWND simple = Make(WC_COMBOBOXW, CBS_SIMPLE, 63, RECT{170, 5, 330, 140});
    for (HWND c : {dropList, dropDown, simple})
        for (const char16_t* t : kTests) SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    SendMessageW(dropList, CB_SETCURSEL, 1, 0);
    SendMessageW(dropDown, CB_SETCURSEL, 5, 0);
    SendMessageW(simple, CB_SETCURSEL, 2, 0);
    // The focus is set before painting because the highlight checked below depends on it.
    SetFocus(dropList);
    UpdateWindow(parent_);
    const qvtest::Picture picture(qvtest::SavePicture(parent_, "comboboxes.png"));
    ASSERT_TRUE(picture.Loaded());
    HDC dc = picture.Dc();
    RECT r;
    // The parent is a borderless popup at the screen's origin, so screen coordinates serve
    // directly as picture coordinates.
    GetWindowRect(dropList, &r);
    // 25 pixels in from the right edge is still the field; 15 pixels in, as used next, is already
    // the button.
    EXPECT_EQ(GetPixel(dc, r.right - 25, (r.top + r.bottom) / 2), GetSysColor(COLOR_HIGHLIGHT))
        << "the focused drop-down list shows its item highlighted";
    EXPECT_EQ(GetPixel(dc, r.right - 15, r.top + 5), GetSysColor(COLOR_3DFACE)) << "the button";
    SendMessageW(dropList, CB_SHOWDROPDOWN, TRUE, 0);
    HWND list = DroppedList();
    ASSERT_NE(list, nullptr);
    UpdateWindow(list);
    // No pixels are read from this picture; SavePicture itself checks that it could be written.
    qvtest::SavePicture(list, "combobox_dropped.png");
    SendMessageW(dropList, CB_SHOWDROPDOWN, FALSE, 0);
}

// The result tells which notification ended the dialog and what text the combo box had then: 7 or
// 8 for a selection, 9 or 10 for an edit, the odd numbers being the expected texts. The first such
// notification closes the dialog.
INT_PTR CALLBACK ComboDialog(HWND d, UINT m, WPARAM wp, LPARAM)
{
    if (m == WM_INITDIALOG) {
        // The items must be added here, since the template brings none and the test picks index 1,
        // "Listwise".
        for (const char16_t* s : {u"Pairwise", u"Listwise"})
            SendDlgItemMessageW(d, 41, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        return TRUE;
    }
    if (m == WM_COMMAND && LOWORD(wp) == 41 && HIWORD(wp) == CBN_EDITCHANGE) {
        WCHAR text[32] = {};
        GetDlgItemTextW(d, 41, text, 32);
        EndDialog(d, std::u16string(text) == u"Casewise" ? 9 : 10);
        return TRUE;
    }
    if (m == WM_COMMAND && LOWORD(wp) == 41 && HIWORD(wp) == CBN_SELCHANGE) {
        WCHAR text[32] = {};
        GetDlgItemTextW(d, 41, text, 32);
        EndDialog(d, std::u16string(text) == u"Listwise" ? 7 : 8);
        return TRUE;
    }
    return FALSE;
}

TEST(ComboBoxAnswers, TheTestHookChoosesAnItem)
{
    // Answers left over from an earlier test would otherwise be played into this dialog.
    QvClearDialogAnswers();
    const std::vector<BYTE> t = qvtest::DialogTemplateBytes(
        u"Missing values", {{CBS_DROPDOWNLIST | WS_TABSTOP, 5, 5, 100, 60, 41, 0x0085, u""}}, 120, 80);
    // Answers are queued beforehand because DialogBoxIndirectParamW does not return until the
    // dialog has ended.
    QvAnswerDialog(QV_DIALOG_IN_MEMORY);
    QvAnswerChooseItem(41, 1);
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(t.data()), nullptr, ComboDialog, 0), 7);
    const std::vector<BYTE> typed = qvtest::DialogTemplateBytes(
        u"Missing values", {{CBS_DROPDOWN | WS_TABSTOP, 5, 5, 100, 60, 41, 0x0085, u""}}, 120, 80);
    QvAnswerDialog(QV_DIALOG_IN_MEMORY);
    QvAnswerSetText(41, u"Casewise");
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(typed.data()), nullptr, ComboDialog, 0),
              9)
        << "text set into the edit field is told as typing";
}

// In a dialog, Enter and Esc belong to a dropped list, not to the buttons.
struct DroppedInDialog {
    // Both defaults are the failing values, so the expectations hold only if the second callback
    // really ran and found the list closed.
    bool reached = false;
    bool droppedAfterEnter = true;
};
DroppedInDialog g_droppedInDialog;

INT_PTR CALLBACK KeysDialog(HWND d, UINT m, WPARAM wp, LPARAM)
{
    if (m == WM_INITDIALOG) {
        for (const char16_t* s : {u"Ascending", u"Descending"})
            SendDlgItemMessageW(d, 41, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        // Returning FALSE after setting the focus keeps the dialog manager from moving it, so the
        // simulated keys go to the combo box.
        SetFocus(GetDlgItem(d, 41));
        return FALSE;
    }
    if (m == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
        // Packs button and selection into one number: IDOK (1) with item 1 gives 101, while
        // IDCANCEL (2) with the same item would give 201.
        EndDialog(d, LOWORD(wp) * 100 + SendDlgItemMessageW(d, 41, CB_GETCURSEL, 0, 0));
        return TRUE;
    }
    return FALSE;
}

TEST(ComboBoxAnswers, EnterAndEscCloseADroppedListInADialog)
{
    QvClearDialogAnswers();
    g_droppedInDialog = DroppedInDialog{};
    const std::vector<BYTE> t = qvtest::DialogTemplateBytes(
        u"Sort", {{CBS_DROPDOWNLIST | WS_TABSTOP, 5, 5, 100, 60, 41, 0x0085, u""},
                  {BS_DEFPUSHBUTTON | WS_TABSTOP, 5, 40, 50, 14, IDOK, 0x0080, u"OK"},
                  {BS_PUSHBUTTON | WS_TABSTOP, 60, 40, 50, 14, IDCANCEL, 0x0080, u"Cancel"}},
        120, 80);
    QvAnswerDialog(QV_DIALOG_IN_MEMORY);
    QvAnswerCall(
        [](HWND, void*) {
            // F4 opens the list, two Downs reach item 1 and Enter closes it; F4 opens it again and
            // Esc closes it. Had Enter or Esc got through to OK or Cancel, the dialog would have
            // ended at that point.
            QvHostPressKey(VK_F4, 0);
            QvHostPressKey(VK_DOWN, 0);
            QvHostPressKey(VK_DOWN, 0);
            QvHostPressKey(VK_RETURN, 0);
            QvHostPressKey(VK_F4, 0);
            QvHostPressKey(VK_ESCAPE, 0);
        },
        nullptr);
    // A separate callback, so that reaching it shows the dialog outlived the keys. The dropped
    // state is read after both Enter and Esc.
    QvAnswerCall(
        [](HWND d, void*) {
            g_droppedInDialog.reached = true;
            g_droppedInDialog.droppedAfterEnter = SendDlgItemMessageW(d, 41, CB_GETDROPPEDSTATE, 0, 0) != 0;
        },
        nullptr);
    // This press is what should end the dialog, giving 101 with item 1 still selected.
    QvAnswerPress(IDOK);
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(t.data()), nullptr, KeysDialog, 0),
              IDOK * 100 + 1);
    EXPECT_TRUE(g_droppedInDialog.reached) << "neither key ended the dialog";
    EXPECT_FALSE(g_droppedInDialog.droppedAfterEnter);
}

} // namespace

namespace {

TEST_F(ComboBoxes, TheInformationNamesTheFieldTheButtonAndTheList)
{
    // editField says whether the item window is a separate edit child; button says whether the
    // style has a drop-down button.
    struct Case {
        const char* name;
        DWORD style;
        bool editField;
        bool button;
    };
    const Case cases[] = {
        {"drop-down", CBS_DROPDOWN, true, true},
        {"drop-down list", CBS_DROPDOWNLIST, false, true},
        {"simple", CBS_SIMPLE, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND combo = Combo(c.style, {u"one", u"two"});
        COMBOBOXINFO info{};
        // The caller has to fill in the size before the call; a wrong size is refused, as the next
        // test shows.
        info.cbSize = sizeof info;
        ASSERT_TRUE(GetComboBoxInfo(combo, &info));
        EXPECT_EQ(info.hwndCombo, combo);
        EXPECT_NE(info.hwndList, nullptr);
        // For a drop-down list the item window is the combo box itself, whose parent is the test's
        // window, so the comparison is false as expected.
        EXPECT_EQ(GetParent(info.hwndItem) == combo, c.editField) << "the edit, or the combo box itself";
        if (!c.editField) { EXPECT_EQ(info.hwndItem, combo); }
        RECT client{};
        GetClientRect(combo, &client);
        EXPECT_GT(info.rcItem.right, info.rcItem.left);
        EXPECT_LE(info.rcItem.right, client.right);
        if (c.button) {
            EXPECT_EQ(info.rcButton.right - info.rcButton.left, GetSystemMetrics(SM_CXVSCROLL));
            EXPECT_LE(info.rcItem.right, info.rcButton.left) << "the field ends where the button starts";
            // Zero means the button is neither pressed nor hidden, which fits a list that has not
            // been dropped.
            EXPECT_EQ(info.stateButton, 0u);
        } else {
            EXPECT_EQ(info.stateButton, static_cast<DWORD>(STATE_SYSTEM_INVISIBLE));
        }
        DestroyWindow(combo);
    }
}

TEST_F(ComboBoxes, TheInformationIsRefusedToAWrongSizeOrAnotherClass)
{
    HWND combo = Combo(CBS_DROPDOWN);
    COMBOBOXINFO info{};
    info.cbSize = sizeof info - 4;
    EXPECT_FALSE(GetComboBoxInfo(combo, &info));
    EXPECT_FALSE(GetComboBoxInfo(combo, nullptr));
    // The right size is restored so that the window's class is the only reason left for the
    // refusal.
    info.cbSize = sizeof info;
    HWND button = Make(WC_BUTTONW, BS_PUSHBUTTON, kId + 1, RECT{10, 200, 80, 220});
    EXPECT_FALSE(GetComboBoxInfo(button, &info));
}

} // namespace
