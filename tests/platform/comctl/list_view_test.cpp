// The list view in report mode: rows and cells, the notices the owner
// hears (one per deleted row, changes, clicks, keys, column clicks), label
// editing begun, refused, cancelled and accepted, text callbacks asked at
// paint time, finding and hit-testing a sorted, scrolled list, an "Edit"
// over a cell of a subclassed list, sorts with comparisons that are no
// order at all, and the failures of bad input.
#include "comctl_fixture.h"

#include <algorithm>
#include <random>
#include <set>

namespace {

using qvtest::Log;

// Gives each test a report-mode list, list_, as a child of the recording parent, so that its
// notices land in Log(). The helpers wrap the list's messages and work on list_, except MakeList,
// which makes a further list, and AddRow, which can be given one. Rows are named by their present
// index, so an index is out of date after a sort, an insertion or a deletion before it.
class ListView : public qvtest::ComctlTest
{
protected:
    // The base goes first: it makes parent_, which MakeList needs, and clears the log.
    void SetUp() override
    {
        ComctlTest::SetUp();
        list_ = MakeList(LVS_REPORT | LVS_SHOWSELALWAYS | LVS_EDITLABELS);
    }
    // Makes a list with three columns of 80, 70 and 90 pixels. Together they take 240 of the
    // default 300, which leaves an empty strip on the right that the hit test relies on.
    HWND MakeList(DWORD style, RECT r = {10, 10, 310, 210})
    {
        HWND list = Make(WC_LISTVIEWW, style, 8551, r);
        SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                     LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
        const struct
        {
            const char16_t* text;
            int width;
        } columns[] = {{u"Name", 80}, {u"Value", 70}, {u"Label", 90}};
        for (int i = 0; i < 3; ++i) {
            LVCOLUMNW c{};
            c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
            c.pszText = const_cast<LPWSTR>(columns[i].text);
            c.cx = columns[i].width;
            // The insertion answers with the new column's index, so this also checks that the
            // columns were added in order.
            EXPECT_EQ(SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i),
                                   reinterpret_cast<LPARAM>(&c)),
                      i);
        }
        return list;
    }
    // Returns the index the row got. The default position lies far past the end, which appends the
    // row; a null list means list_. The text may also be LPSTR_TEXTCALLBACKW, and then the list
    // asks its parent for it.
    int AddRow(const char16_t* text, LPARAM param, int at = 1 << 20, HWND list = nullptr)
    {
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = at;
        item.pszText = const_cast<LPWSTR>(text);
        item.lParam = param;
        return static_cast<int>(
            SendMessageW(list ? list : list_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    }
    // The row travels in wParam and the column in iSubItem. An assertion that fails here leaves
    // this helper but not the test that called it.
    void SetCell(int row, int sub, const char16_t* text)
    {
        LVITEMW item{};
        item.iSubItem = sub;
        item.pszText = const_cast<LPWSTR>(text);
        ASSERT_TRUE(SendMessageW(list_, LVM_SETITEMTEXTW, static_cast<WPARAM>(row),
                                 reinterpret_cast<LPARAM>(&item)));
    }
    // The capacity counts the terminator, so at most capacity - 1 units come back. The message
    // returns the number copied, and the buffer is cut to that: "the second value" with a capacity
    // of 5 gives "the ".
    std::u16string Cell(int row, int sub, int capacity = 64) const
    {
        std::u16string buffer(static_cast<size_t>(capacity), u'\0');
        LVITEMW item{};
        item.iSubItem = sub;
        item.pszText = buffer.data();
        item.cchTextMax = capacity;
        const LRESULT n = SendMessageW(list_, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                                       reinterpret_cast<LPARAM>(&item));
        return buffer.substr(0, static_cast<size_t>(n));
    }
    // Reads the value stored with a row. The message's result is not checked, so the row must
    // exist.
    LPARAM Param(int row) const
    {
        LVITEMW item{};
        item.mask = LVIF_PARAM;
        item.iItem = row;
        SendMessageW(list_, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        return item.lParam;
    }
    int Count() const { return static_cast<int>(SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0)); }
    // The mask names both bits, so a bit missing from state is cleared: Select(-1, 0) takes the
    // selection off the rows. A row of -1 addresses the whole list.
    void Select(int row, UINT state = LVIS_SELECTED | LVIS_FOCUSED)
    {
        LVITEMW item{};
        item.state = state;
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageW(list_, LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                     reinterpret_cast<LPARAM>(&item));
    }
    // The message takes its input from the rectangle it fills: the column goes in top and the
    // wanted part in left, and both are overwritten by the answer in the list's client
    // coordinates.
    RECT CellRect(int row, int sub, int code = LVIR_LABEL) const
    {
        RECT r{};
        r.top = sub;
        r.left = code;
        EXPECT_TRUE(SendMessageW(list_, LVM_GETSUBITEMRECT, static_cast<WPARAM>(row),
                                 reinterpret_cast<LPARAM>(&r)));
        return r;
    }
    // Clicks the middle of the cell by way of the host's mouse, so the row must be scrolled into
    // view first.
    void ClickCell(int row, int sub)
    {
        const RECT r = CellRect(row, sub);
        ClickAt(list_, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // Row i gets the value 100 + i and a name whose first letter runs fastest. Row 7 is "row Ha",
    // row 23 "row Xa" and row 49 "row Xb". The names stay distinct up to 26 * 26 = 676 rows, and
    // the tests compute positions from this pattern.
    void Fill(int rows)
    {
        for (int i = 0; i < rows; ++i) {
            const std::u16string name = u"row " +
                                        std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                                        std::u16string(1, static_cast<char16_t>(u'a' + i / 26));
            AddRow(name.c_str(), 100 + i);
        }
    }
    HWND list_ = nullptr;
};

TEST_F(ListView, RowsKeepTheirCellsValuesAndStatesAndTextsAreCutAtTheCapacity)
{
    EXPECT_EQ(AddRow(u"alpha", 1), 0);
    EXPECT_EQ(AddRow(u"gamma", 3), 1);
    // gamma moves from row 1 to row 2, which is why its value 3 is looked for there afterwards.
    EXPECT_EQ(AddRow(u"beta", 2, 1), 1) << "inserted before gamma";
    SetCell(1, 1, u"2.5");
    SetCell(1, 2, u"the second value");
    EXPECT_EQ(Count(), 3);
    EXPECT_EQ(Cell(1, 0), u"beta");
    EXPECT_EQ(Cell(1, 2), u"the second value");
    EXPECT_EQ(Cell(1, 2, 5), u"the ") << "cut to four units and the terminator";
    EXPECT_EQ(Cell(2, 1), u"") << "a cell never set is empty";
    EXPECT_EQ(Param(2), 3);

    Select(2);
    EXPECT_EQ(SendMessageW(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 2);
    EXPECT_EQ(SendMessageW(list_, LVM_GETITEMSTATE, 2, LVIS_SELECTED), LVIS_SELECTED);
    Select(-1, LVIS_SELECTED);
    EXPECT_EQ(SendMessageW(list_, LVM_GETSELECTEDCOUNT, 0, 0), 3) << "-1 selects every row";
    // Select(2) gave one notice. Selecting every row then changed rows 0 and 1, while row 2 was
    // already selected and added none: 1 + 2 = 3.
    EXPECT_EQ(Heard(LVN_ITEMCHANGED), 3u) << "one notice per row that changed";
    Select(-1, 0);
    EXPECT_EQ(SendMessageW(list_, LVM_GETSELECTEDCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessageW(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 2)
        << "the focus is not taken by -1";
}

TEST_F(ListView, BadIndicesNullRecordsAndBadColumnsFailAsDocumented)
{
    AddRow(u"one", 1);
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    RECT r{};
    // The list has one row, so 1 is the first index past the end. The negative values wrap to huge
    // WPARAMs and become negative again in iItem, so both forms of a bad index are tried.
    for (WPARAM bad : {WPARAM(1), WPARAM(-1), WPARAM(-7), WPARAM(1000)}) {
        item.iItem = static_cast<int>(bad);
        EXPECT_FALSE(SendMessageW(list_, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) << bad;
        EXPECT_FALSE(SendMessageW(list_, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item))) << bad;
        EXPECT_FALSE(SendMessageW(list_, LVM_DELETEITEM, bad, 0)) << bad;
        EXPECT_FALSE(SendMessageW(list_, LVM_GETSUBITEMRECT, bad, reinterpret_cast<LPARAM>(&r)))
            << bad;
        EXPECT_FALSE(SendMessageW(list_, LVM_GETITEMRECT, bad, reinterpret_cast<LPARAM>(&r)))
            << bad;
        EXPECT_EQ(SendMessageW(list_, LVM_EDITLABELW, bad, 0), 0) << bad;
        EXPECT_FALSE(SendMessageW(list_, LVM_ENSUREVISIBLE, bad, 0)) << bad;
    }
    // Row 0 exists, so it is the null record, or the null comparison for the sort, that makes
    // these fail.
    for (UINT message : {LVM_GETITEMW, LVM_SETITEMW, LVM_SETITEMSTATE, LVM_GETSUBITEMRECT,
                         LVM_GETITEMRECT, LVM_SORTITEMS, LVM_GETITEMTEXTW, LVM_SETITEMTEXTW})
        EXPECT_FALSE(SendMessageW(list_, message, 0, 0)) << message;
    // These messages answer with an index, where 0 would mean the first row or column, so their
    // failure is -1.
    for (UINT message :
         {LVM_INSERTITEMW, LVM_FINDITEMW, LVM_HITTEST, LVM_SUBITEMHITTEST, LVM_INSERTCOLUMNW})
        EXPECT_EQ(SendMessageW(list_, message, 0, 0), -1) << message;
    item.iItem = 0;
    // Such a sub-item must be refused by the number of columns; giving it storage would ask for a
    // row of a billion cells.
    item.iSubItem = 1 << 30;
    item.pszText = const_cast<LPWSTR>(u"far");
    EXPECT_FALSE(SendMessageW(list_, LVM_SETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&item)))
        << "no column's cell";
    EXPECT_FALSE(SendMessageW(list_, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    item.iSubItem = 2;
    EXPECT_EQ(SendMessageW(list_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)), -1)
        << "a row is inserted by its own text, not a cell's";
    r.top = 7; // no column shows sub-item 7
    r.left = LVIR_LABEL;
    EXPECT_FALSE(SendMessageW(list_, LVM_GETSUBITEMRECT, 0, reinterpret_cast<LPARAM>(&r)));
    EXPECT_FALSE(SendMessageW(list_, LVM_DELETECOLUMN, 3, 0));
    EXPECT_EQ(SendMessageW(list_, LVM_GETCOLUMNWIDTH, 5, 0), 0);
    EXPECT_FALSE(SendMessageW(list_, LVM_SETITEMCOUNT, static_cast<WPARAM>(-1), 0))
        << "no list holds that many";
    // An order must name each of the three columns once. This one is too short; the next has the
    // right length but repeats 0 and leaves out 2.
    const int wrongCount[] = {0, 1};
    EXPECT_FALSE(
        SendMessageW(list_, LVM_SETCOLUMNORDERARRAY, 2, reinterpret_cast<LPARAM>(wrongCount)));
    const int repeated[] = {0, 0, 1};
    EXPECT_FALSE(
        SendMessageW(list_, LVM_SETCOLUMNORDERARRAY, 3, reinterpret_cast<LPARAM>(repeated)));
    // None of the refused calls may have added or removed a row.
    EXPECT_EQ(Count(), 1);
}

TEST_F(ListView, EveryDeletedRowIsToldOnceWithItsValue)
{
    // The parent's answer to LVN_DELETEALLITEMS decides whether the rows are told one by one: 0
    // asks for them, TRUE declines. Destroying the window takes the same four rows away without a
    // delete message from the test.
    struct Case
    {
        const char* what;
        LRESULT answerToAll; // the parent's answer to LVN_DELETEALLITEMS
        bool destroy;        // the list goes with its window instead
        size_t notices;
    } cases[] = {
        {"delete all, parent wants each row", 0, false, 4},
        {"delete all, parent needs no rows", TRUE, false, 0},
        {"the list is destroyed", 0, true, 4},
    };
    for (const Case& c : cases) {
        HWND list = MakeList(LVS_REPORT);
        // Position 99 is past the end, so the rows are appended with the values 10 to 13.
        for (int i = 0; i < 4; ++i)
            AddRow(u"row", 10 + i, 99, list);
        // A multiset keeps duplicates, so a row told twice shows up, while the order of the
        // notices is left open.
        std::multiset<LPARAM> told;
        Log() = {};
        Log().answer = [&](NMHDR* n) -> LRESULT {
            if (n->code == LVN_DELETEITEM) told.insert(reinterpret_cast<NMLISTVIEW*>(n)->lParam);
            return n->code == LVN_DELETEALLITEMS ? c.answerToAll : 0;
        };
        // Both ways send their notices before the call returns, so told is complete by the time it
        // is checked.
        if (c.destroy)
            DestroyWindow(list);
        else
            EXPECT_TRUE(SendMessageW(list, LVM_DELETEALLITEMS, 0, 0));
        EXPECT_EQ(told.size(), c.notices) << c.what;
        if (c.notices) {
            EXPECT_EQ(told, (std::multiset<LPARAM>{10, 11, 12, 13})) << c.what;
        }
        if (!c.destroy) {
            EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 0) << c.what;
        }
        // The answer refers to told and c, which end with this round, so it goes before the next
        // list is made.
        Log().answer = nullptr;
        if (IsWindow(list)) DestroyWindow(list);
    }
    // One row: told while it is still there, so that the parent can read it.
    AddRow(u"first", 7);
    AddRow(u"second", 8);
    std::u16string seen;
    Log().answer = [&](NMHDR* n) -> LRESULT {
        // Reads the list from inside the notice. If the row were removed first, index 0 would
        // already give "second".
        if (n->code == LVN_DELETEITEM) seen = Cell(reinterpret_cast<NMLISTVIEW*>(n)->iItem, 0);
        return 0;
    };
    EXPECT_TRUE(SendMessageW(list_, LVM_DELETEITEM, 0, 0));
    EXPECT_EQ(seen, u"first");
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(Cell(0, 0), u"second");
}

TEST_F(ListView, AnOwnerDeletingRowsOrTheListInsideItsNoticesStopsTheListTouchingThem)
{
    Fill(6);
    // Each change notice deletes the first row: selecting every row must
    // neither read past the rows nor select one twice.
    Log().answer = [&](NMHDR* n) -> LRESULT {
        // Row 0 is deleted while the list is still going through its rows, so the remaining ones
        // move up under its loop and the count shrinks.
        if (n->code == LVN_ITEMCHANGED) SendMessageW(list_, LVM_DELETEITEM, 0, 0);
        return 0;
    };
    Select(-1, LVIS_SELECTED);
    // How many rows remain depends on how the list walks them, so the test demands just that at
    // least one went and the count is not negative.
    EXPECT_LT(Count(), 6);
    EXPECT_GE(Count(), 0);
    Log().answer = nullptr;

    // The list destroyed by its owner from a change, a click and a key.
    for (int way = 0; way < 3; ++way) {
        HWND list = MakeList(LVS_REPORT);
        AddRow(u"a", 1, 0, list);
        AddRow(u"b", 2, 1, list);
        // The list is captured by value because each round makes a new one and the old handle is
        // dead by then.
        Log().answer = [list](NMHDR* n) -> LRESULT {
            // The click is covered by the change notice: pressing on row 1 selects it, and that
            // notice destroys the list in the middle of its mouse handling.
            if (n->code == LVN_ITEMCHANGED || n->code == LVN_KEYDOWN) DestroyWindow(list);
            return 0;
        };
        if (way == 0) {
            LVITEMW item{};
            item.state = item.stateMask = LVIS_SELECTED;
            SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1),
                         reinterpret_cast<LPARAM>(&item));
        } else if (way == 1) {
            RECT r{};
            // As with the cell rectangle, left carries the code in and the edge out. Adding 20
            // pixels to that edge lands in the first column.
            r.left = LVIR_BOUNDS;
            SendMessageW(list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
            ClickAt(list, r.left + 20, (r.top + r.bottom) / 2);
        } else {
            // Sent straight to the list, so it needs neither the focus nor the message queue.
            SendMessageW(list, WM_KEYDOWN, VK_DOWN, 0);
        }
        EXPECT_FALSE(IsWindow(list)) << way;
        Log().answer = nullptr;
    }
}

// A label edit: how the parent answers the begin and end notices and how
// the user ends it.
struct EditCase
{
    const char* what;
    // The answer to LVN_BEGINLABELEDITW: TRUE forbids the edit.
    LRESULT refuseBegin;
    UINT endKey; // VK_RETURN, VK_ESCAPE, or 0: the focus goes elsewhere
    // The answer to LVN_ENDLABELEDITW: TRUE lets the list store the text, FALSE keeps the old
    // label.
    LRESULT keepEnd;
    bool told; // whether an end notice came with a text
    // What row 0 must show once the edit is over.
    const char16_t* label;
};

// In the Escape case the parent would agree to the end, yet the label stays, because the notice
// brings no text to store. Losing the focus counts as accepting.
const EditCase kEditCases[] = {
    {"accepted with Enter", FALSE, VK_RETURN, TRUE, true, u"renamed"},
    {"accepted but refused by the parent", FALSE, VK_RETURN, FALSE, true, u"alpha"},
    {"cancelled with Escape", FALSE, VK_ESCAPE, TRUE, false, u"alpha"},
    {"ended by losing the focus", FALSE, 0, TRUE, true, u"renamed"},
    {"refused when it begins", TRUE, VK_RETURN, TRUE, false, u"alpha"},
};

TEST_F(ListView, LabelEditsAreBegunCancelledAndAccepted)
{
    // A second control, clear of the list's right edge at 310, to take the focus in the case that
    // ends without a key.
    HWND other = Make(u"Edit", 0, 99, {320, 10, 390, 30});
    for (const EditCase& c : kEditCases) {
        // Fresh rows for each case, since an accepted edit has renamed row 0.
        SendMessageW(list_, LVM_DELETEALLITEMS, 0, 0);
        AddRow(u"alpha", 1);
        AddRow(u"beta", 2);
        int begun = 0, ended = 0;
        bool withText = false;
        std::u16string endText;
        HWND editInBegin = nullptr;
        Log() = {};
        Log().answer = [&](NMHDR* n) -> LRESULT {
            auto* info = reinterpret_cast<NMLVDISPINFOW*>(n);
            if (n->code == LVN_BEGINLABELEDITW) {
                ++begun;
                // Asked during the begin notice, before LVM_EDITLABELW has returned: the edit
                // control must already exist so that a parent can adjust it.
                editInBegin = reinterpret_cast<HWND>(SendMessageW(list_, LVM_GETEDITCONTROL, 0, 0));
                EXPECT_EQ(std::u16string(info->item.pszText), u"alpha");
                return c.refuseBegin;
            }
            if (n->code == LVN_ENDLABELEDITW) {
                ++ended;
                // A null text in the end notice means the edit was cancelled. Otherwise the text
                // is copied while the notice lasts.
                withText = info->item.pszText != nullptr;
                if (withText) endText = info->item.pszText;
                return c.keepEnd;
            }
            return 0;
        };
        HWND edit = reinterpret_cast<HWND>(SendMessageW(list_, LVM_EDITLABELW, 0, 0));
        EXPECT_EQ(begun, 1) << c.what;
        EXPECT_NE(editInBegin, nullptr) << c.what << ": the parent can take the edit when told";
        // A refusal leaves no edit behind: the message returns null and the list reports no edit
        // control.
        if (c.refuseBegin) {
            EXPECT_EQ(edit, nullptr) << c.what;
            EXPECT_EQ(SendMessageW(list_, LVM_GETEDITCONTROL, 0, 0), 0) << c.what;
        } else {
            ASSERT_NE(edit, nullptr) << c.what;
            EXPECT_EQ(GetFocus(), edit) << c.what;
            QvHostTypeText(u"renamed"); // the whole text is selected, so typing replaces it
            qvtest::RunPending();
            if (c.endKey)
                QvHostPressKey(c.endKey, 0);
            else
                SetFocus(other);
            qvtest::RunPending();
            EXPECT_FALSE(IsWindow(edit)) << c.what;
        }
        // An edit refused at its start is not ended either, so no end notice follows the begin
        // notice.
        EXPECT_EQ(ended, c.refuseBegin ? 0 : 1) << c.what;
        EXPECT_EQ(withText, c.told) << c.what;
        if (c.told) {
            EXPECT_EQ(endText, u"renamed") << c.what;
        }
        EXPECT_EQ(Cell(0, 0), c.label) << c.what;
    }
}

TEST_F(ListView, ASecondSlowClickOnTheChosenLabelBeginsAnEditAndADoubleClickDoesNot)
{
    AddRow(u"alpha", 1);
    AddRow(u"beta", 2);
    // The first click selects the row. The test clock stands still except in Wait, so the
    // intervals below are exact.
    ClickCell(1, 0);
    EXPECT_EQ(SendMessageW(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);
    // Moves past the double-click time so that the next click counts as a separate one. With a
    // time of 500 ms this is 600 ms, in twelve steps of 50.
    qvtest::Wait(GetDoubleClickTime() + 100);
    ClickCell(1, 0);
    EXPECT_EQ(Heard(LVN_BEGINLABELEDITW), 0u) << "not before the double-click time has passed";
    // After the second click the list must hold back for the double-click time, as a further click
    // could still make it a double click. The edit begins when that time runs out during this
    // wait.
    qvtest::Wait(GetDoubleClickTime() + 100);
    EXPECT_EQ(Heard(LVN_BEGINLABELEDITW), 1u);
    HWND edit = reinterpret_cast<HWND>(SendMessageW(list_, LVM_GETEDITCONTROL, 0, 0));
    ASSERT_NE(edit, nullptr);
    SendMessageW(list_, LVM_EDITLABELW, static_cast<WPARAM>(-1), 0);
    EXPECT_FALSE(IsWindow(edit)) << "-1 ends the edit";
}

TEST_F(ListView, ClicksKeysAndHeadingsGiveTheirNotices)
{
    Fill(3);
    HWND header = reinterpret_cast<HWND>(SendMessageW(list_, LVM_GETHEADER, 0, 0));
    ASSERT_NE(header, nullptr);
    int clickedColumn = -1;
    NMITEMACTIVATE click{};
    Log().answer = [&](NMHDR* n) -> LRESULT {
        if (n->code == LVN_COLUMNCLICK) clickedColumn = reinterpret_cast<NMLISTVIEW*>(n)->iSubItem;
        // The NM_ codes are negative numbers while the header's code is unsigned, hence the casts.
        if (n->code == static_cast<UINT>(NM_CLICK) || n->code == static_cast<UINT>(NM_DBLCLK) ||
            n->code == static_cast<UINT>(NM_RCLICK))
            click = *reinterpret_cast<NMITEMACTIVATE*>(n);
        return 0;
    };
    // The header is a window of its own. The rectangle is in its client coordinates, so the click
    // goes to the header and not to the list.
    RECT heading{};
    SendMessageW(header, HDM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&heading));
    ClickAt(header, (heading.left + heading.right) / 2, (heading.top + heading.bottom) / 2);
    EXPECT_EQ(clickedColumn, 2);

    ClickCell(1, 2);
    EXPECT_EQ(click.hdr.code, static_cast<UINT>(NM_CLICK));
    EXPECT_EQ(click.iItem, 1);
    EXPECT_EQ(click.iSubItem, 2);
    EXPECT_EQ(SendMessageW(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1)
        << "full-row selection takes a click on any cell";
    EXPECT_GE(Heard(LVN_ITEMCHANGED), 1u);

    // The middle of the cell is kept in two forms: screen coordinates for the host's right click,
    // and client coordinates for the double-click message.
    const RECT r = CellRect(2, 1);
    const POINT p = ScreenPoint(list_, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    QvHostClick(QV_MOUSE_RIGHT, p.x, p.y);
    qvtest::RunPending();
    EXPECT_EQ(click.hdr.code, static_cast<UINT>(NM_RCLICK));
    EXPECT_EQ(click.iItem, 2);

    // Sent as a message, so the result does not hang on the timing of two clicks.
    SendMessageW(list_, WM_LBUTTONDBLCLK, 0,
                 MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    EXPECT_EQ(click.hdr.code, static_cast<UINT>(NM_DBLCLK));
    EXPECT_EQ(click.iItem, 2);

    // Puts the focus on a known row, and the log is cleared after it so that the one key notice
    // can be counted. The host delivers keys to the focused window, so the list must have the
    // focus.
    Select(0);
    Log().told.clear();
    SetFocus(list_);
    QvHostPressKey(VK_DOWN, 0);
    qvtest::RunPending();
    EXPECT_EQ(Heard(LVN_KEYDOWN), 1u);
    EXPECT_EQ(SendMessageW(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 1);
    // Down without Shift moves the selection along with the focus, so row 1 alone is selected,
    // whatever was selected before.
    EXPECT_EQ(SendMessageW(list_, LVM_GETSELECTEDCOUNT, 0, 0), 1);
}

TEST_F(ListView, TextCallbacksAreAskedWhenTheRowsArePaintedAndOnlyForRowsShown)
{
    // Forty rows are more than the 200-pixel list can show, so some of them must go unasked.
    for (int i = 0; i < 40; ++i)
        AddRow(LPSTR_TEXTCALLBACKW, i);
    std::set<int> asked;
    Log().answer = [&](NMHDR* n) -> LRESULT {
        if (n->code != LVN_GETDISPINFOW) return 0;
        auto* info = reinterpret_cast<NMLVDISPINFOW*>(n);
        asked.insert(info->item.iItem);
        // The notice carries the row's value, so the answer can be made without reading the list:
        // 13 % 10 = 3 gives "item 3".
        const std::u16string text =
            u"item " + std::u16string(1, static_cast<char16_t>(u'0' + info->item.lParam % 10));
        // The text is written into the buffer the list provides: six units and the terminator.
        std::copy(text.begin(), text.end(), info->item.pszText);
        info->item.pszText[text.size()] = 0;
        return 0;
    };
    EXPECT_TRUE(asked.empty()) << "nothing is asked before the list is shown";
    InvalidateRect(list_, nullptr, TRUE);
    UpdateWindow(list_);
    const int perPage = static_cast<int>(SendMessageW(list_, LVM_GETCOUNTPERPAGE, 0, 0));
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(*asked.begin(), 0);
    // The page count covers whole rows. With row 0 at the top, the index perPage is the row that
    // may show in part at the bottom edge, so it is still allowed.
    EXPECT_LE(*asked.rbegin(), perPage) << "rows below the window are not asked";
    // Reading a cell asks the parent at once, even for a row not painted, and the answer is cut to
    // the caller's capacity like stored text.
    EXPECT_EQ(Cell(13, 0), u"item 3");
    EXPECT_EQ(Cell(13, 0, 3), u"it");
}

TEST_F(ListView, CustomDrawIsOfferedForTheListAndEachRowShown)
{
    Fill(3);
    // The one row with callback text, marked by the value 200, so that a request for text can come
    // from no other row.
    AddRow(LPSTR_TEXTCALLBACKW, 200);
    std::vector<std::pair<DWORD, LPARAM>> stages;
    bool askedSkipped = false;
    Log().answer = [&](NMHDR* n) -> LRESULT {
        if (n->code == LVN_GETDISPINFOW) askedSkipped = true;
        if (n->code != static_cast<UINT>(NM_CUSTOMDRAW)) return 0;
        auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(n);
        stages.emplace_back(draw->nmcd.dwDrawStage, draw->nmcd.lItemlParam);
        // This answer asks for a notice per row; without it the list's own stage would be the one
        // entry recorded.
        if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
        EXPECT_EQ(GetCurrentObject(draw->nmcd.hdc, OBJ_FONT),
                  reinterpret_cast<HGDIOBJ>(SendMessageW(list_, WM_GETFONT, 0, 0)))
            << "the row's DC holds the list's font";
        // The last row is drawn by the owner alone: its text is not asked.
        return draw->nmcd.lItemlParam == 200 ? CDRF_SKIPDEFAULT : CDRF_DODEFAULT;
    };
    // The whole client area is marked and painted at once, so the stages below are those of one
    // complete pass: the list first, then the rows from the top.
    InvalidateRect(list_, nullptr, TRUE);
    UpdateWindow(list_);
    const std::vector<std::pair<DWORD, LPARAM>> expected = {{CDDS_PREPAINT, 0},
                                                            {CDDS_ITEMPREPAINT, 100},
                                                            {CDDS_ITEMPREPAINT, 101},
                                                            {CDDS_ITEMPREPAINT, 102},
                                                            {CDDS_ITEMPREPAINT, 200}};
    EXPECT_EQ(stages, expected);
    // The skip has to be honoured before the list fetches the row's text, or row 200 would have
    // caused a request.
    EXPECT_FALSE(askedSkipped);
}

// Puts larger values first. The values are compared rather than subtracted because the difference
// of two LPARAMs may not fit an int.
int CALLBACK ByParamDescending(LPARAM a, LPARAM b, LPARAM)
{
    return a < b ? 1 : a > b ? -1 : 0;
}

TEST_F(ListView, FindingAndHitTestingASortedScrolledListNameTheRowsAsShown)
{
    Fill(50); // values 100..149 in row order
    SetCell(0, 1, u"v");
    // Descending order puts the value 149 - r in row r, and the rows looked for below follow from
    // that: 107 is in row 42, and the former row 0 is in row 49.
    ASSERT_TRUE(
        SendMessageW(list_, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(&ByParamDescending)));
    EXPECT_EQ(Param(0), 149);
    EXPECT_EQ(Cell(49, 1), u"v") << "the cells move with their row";
    // FALSE asks for the row to be wholly visible, so the list scrolls. The top row is then well
    // below 0, and the hit tests would show a forgotten scroll offset.
    ASSERT_TRUE(SendMessageW(list_, LVM_ENSUREVISIBLE, 45, FALSE));
    const int top = static_cast<int>(SendMessageW(list_, LVM_GETTOPINDEX, 0, 0));
    ASSERT_GT(top, 30);

    LVFINDINFOW find{};
    // A search begins after the row given in wParam, so -1 starts at row 0 and 42 starts at row
    // 43. With LVFI_WRAP the search goes on from the top and comes back to 42 itself.
    find.flags = LVFI_PARAM;
    find.lParam = 107;
    EXPECT_EQ(SendMessageW(list_, LVM_FINDITEMW, static_cast<WPARAM>(-1),
                           reinterpret_cast<LPARAM>(&find)),
              42);
    EXPECT_EQ(SendMessageW(list_, LVM_FINDITEMW, 42, reinterpret_cast<LPARAM>(&find)), -1)
        << "searched after 42";
    find.flags |= LVFI_WRAP;
    EXPECT_EQ(SendMessageW(list_, LVM_FINDITEMW, 42, reinterpret_cast<LPARAM>(&find)), 42);
    find.flags = LVFI_STRING;
    // "row Ha" was row 7 with the value 107, so it is now in row 42, the same row the search by
    // value found.
    find.psz = u"ROW Ha";
    EXPECT_EQ(SendMessageW(list_, LVM_FINDITEMW, static_cast<WPARAM>(-1),
                           reinterpret_cast<LPARAM>(&find)),
              42)
        << "ignoring case";
    // Matches the beginning of the text. "row Xb" had the value 149 and is now row 0; "row Xa" had
    // 123 and is now row 149 - 123 = 26.
    find.flags = LVFI_PARTIAL;
    find.psz = u"row X";
    EXPECT_EQ(SendMessageW(list_, LVM_FINDITEMW, static_cast<WPARAM>(-1),
                           reinterpret_cast<LPARAM>(&find)),
              0)
        << "row Xb, first after the sort";
    EXPECT_EQ(SendMessageW(list_, LVM_FINDITEMW, 0, reinterpret_cast<LPARAM>(&find)), 26)
        << "row Xa";

    // The name column shown second: hit tests and cell rectangles follow
    // the display order.
    const int order[] = {1, 0, 2};
    // The array gives the column shown at each place: the values take 0 to 70, the names 70 to 150
    // and the labels 150 to 240. Sub-item numbers keep their meaning, so a cell of column 0 now
    // lies in the middle.
    ASSERT_TRUE(SendMessageW(list_, LVM_SETCOLUMNORDERARRAY, 3, reinterpret_cast<LPARAM>(order)));
    int back[3] = {};
    ASSERT_TRUE(SendMessageW(list_, LVM_GETCOLUMNORDERARRAY, 3, reinterpret_cast<LPARAM>(back)));
    EXPECT_EQ(std::vector<int>(back, back + 3), std::vector<int>(order, order + 3));
    const RECT first = CellRect(top, 0);
    const int rowHeight = first.bottom - first.top;
    const struct
    {
        // x is in client pixels and rowsDown counts from the top row. An item of -1 stands for a
        // point that hits nothing.
        int x, rowsDown;
        int item, subItem;
    } points[] = {
        {10, 0, top, 1},      // the value column is shown first
        {75, 2, top + 2, 0},  // then the names, from 70 to 150
        {200, 3, top + 3, 2}, // then the labels
        {260, 1, -1, 0},      // right of the columns
    };
    for (const auto& p : points) {
        LVHITTESTINFO hit{};
        // Aims at the middle of the row, so that rounding at a row's edge cannot change the
        // answer.
        hit.pt = POINT{p.x, first.top + p.rowsDown * rowHeight + rowHeight / 2};
        const LRESULT got =
            SendMessageW(list_, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit));
        // The point at 260 is past the last column's edge at 240 and must miss, although the list
        // selects full rows.
        EXPECT_EQ(got, p.item) << p.x;
        EXPECT_EQ(hit.iItem, p.item) << p.x;
        if (p.item >= 0) {
            EXPECT_EQ(hit.iSubItem, p.subItem) << p.x;
            EXPECT_TRUE(hit.flags & LVHT_ONITEMLABEL) << p.x;
            const RECT cell = CellRect(p.item, p.subItem, LVIR_BOUNDS);
            // The left and top edges belong to the cell and the right and bottom ones do not, so
            // neighbouring cells share no pixel.
            EXPECT_TRUE(hit.pt.x >= cell.left && hit.pt.x < cell.right && hit.pt.y >= cell.top &&
                        hit.pt.y < cell.bottom)
                << p.x;
        } else {
            EXPECT_EQ(hit.flags, static_cast<UINT>(LVHT_NOWHERE)) << p.x;
        }
    }
    EXPECT_EQ(CellRect(top, 0).left, 70) << "the names follow the 70-pixel values";
}

// Comparisons that are no order: one answers at random, one ranks by a key
// that is not transitive, one reads the list and one deletes a row.
std::mt19937 g_random(20240517);

int CALLBACK AtRandom(LPARAM, LPARAM, LPARAM)
{
    // 0, 1 or 2 less one gives -1, 0 or 1. The arguments are ignored, so the same pair can get a
    // different answer each time it is asked.
    return static_cast<int>(g_random() % 3) - 1;
}

// Rock, paper, scissors on the value modulo 3: a cycle, never an order.
int CALLBACK Cyclic(LPARAM a, LPARAM b, LPARAM)
{
    // 0 goes before 1, 1 before 2 and 2 before 0. For 2 and 0, (2 + 1) % 3 is 0, which equals y,
    // so the answer is -1.
    const int x = static_cast<int>(a % 3), y = static_cast<int>(b % 3);
    if (x == y) return 0;
    return (x + 1) % 3 == y ? -1 : 1;
}

// What Reentering needs and what it found. sawOriginal starts true and is cleared by the first
// mismatch; deleteOnce asks for one deletion during the sort.
struct ReentryProbe
{
    HWND list;
    bool sawOriginal = true;
    bool deleteOnce = false;
};
// Reentering uses this without a check, so it must point at a live probe before a sort with that
// comparison starts.
ReentryProbe* g_probe = nullptr;

int CALLBACK Reentering(LPARAM a, LPARAM b, LPARAM)
{
    // The rows read from inside the sort are the rows before it.
    LVFINDINFOW find{};
    find.flags = LVFI_PARAM;
    find.lParam = a;
    // Before the sort, Fill's row r holds 100 + r, so the value a must be found in row a - 100
    // however far the sort has come.
    const LRESULT at = SendMessageW(g_probe->list, LVM_FINDITEMW, static_cast<WPARAM>(-1),
                                    reinterpret_cast<LPARAM>(&find));
    if (at != a - 100) g_probe->sawOriginal = false;
    if (g_probe->deleteOnce) {
        // Cleared before the deletion, so that later comparisons in the same sort delete nothing
        // more.
        g_probe->deleteOnce = false;
        SendMessageW(g_probe->list, LVM_DELETEITEM, 0, 0);
    }
    return a < b ? 1 : a > b ? -1 : 0;
}

TEST_F(ListView, SortsKeepEveryRowOnceWhateverTheComparisonAnswers)
{
    const struct
    {
        const char* what;
        PFNLVCOMPARE compare;
    } cases[] = {{"at random", &AtRandom}, {"cyclic", &Cyclic}};
    for (const auto& c : cases) {
        SendMessageW(list_, LVM_DELETEALLITEMS, 0, 0);
        Fill(300);
        // Three sorts in a row, so that the later ones start from an order already disturbed.
        for (int round = 0; round < 3; ++round)
            EXPECT_TRUE(SendMessageW(list_, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(c.compare)))
                << c.what;
        // No order can be expected, so the values are sorted here and compared with 100 to 399. A
        // lost row or a repeated one makes the two lists differ.
        std::vector<LPARAM> values;
        for (int i = 0; i < Count(); ++i)
            values.push_back(Param(i));
        std::sort(values.begin(), values.end());
        std::vector<LPARAM> expected(300);
        for (int i = 0; i < 300; ++i)
            expected[static_cast<size_t>(i)] = 100 + i;
        EXPECT_EQ(values, expected) << c.what;
        // The search returns the first match, so getting i back also shows that no earlier row has
        // the same value.
        for (int i = 0; i < Count(); ++i) {
            LVFINDINFOW find{};
            find.flags = LVFI_PARAM;
            find.lParam = Param(i);
            ASSERT_EQ(SendMessageW(list_, LVM_FINDITEMW, static_cast<WPARAM>(-1),
                                   reinterpret_cast<LPARAM>(&find)),
                      i)
                << c.what << ": texts and values stay with their rows";
        }
    }

    SendMessageW(list_, LVM_DELETEALLITEMS, 0, 0);
    Fill(40);
    ReentryProbe probe{list_};
    g_probe = &probe;
    EXPECT_TRUE(SendMessageW(list_, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(&Reentering)));
    EXPECT_TRUE(probe.sawOriginal) << "a comparison reading the list sees it as before the sort";
    // The comparison still ranks larger values first, so 139, the largest of 100 to 139, comes to
    // the top in spite of the reads.
    EXPECT_EQ(Param(0), 139);

    // A row deleted from inside the sort: the sort gives up, no row is lost
    // but the one deleted, none repeated.
    SendMessageW(list_, LVM_DELETEALLITEMS, 0, 0);
    Fill(40);
    // Assigned into the same object, so g_probe goes on pointing at it.
    probe = ReentryProbe{list_};
    probe.deleteOnce = true;
    probe.sawOriginal = true;
    EXPECT_FALSE(SendMessageW(list_, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(&Reentering)));
    ASSERT_EQ(Count(), 39);
    // Row 0, with the value 100, was deleted. The others keep their order from before the sort, so
    // row i holds 101 + i and the last one, row 38, holds 139.
    for (int i = 0; i < 39; ++i)
        EXPECT_EQ(Param(i), 101 + i);
    // The probe is a local, so the global pointer is cleared before it goes.
    g_probe = nullptr;
}

// The value-label grid's way of editing a cell: the list is subclassed, a
// press on a cell of column 1 or 2 opens an "Edit" over it, and Enter puts
// the text back into the cell.
struct CellEditor
{
    // The procedures that the two subclasses replaced. Messages not handled here are passed on to
    // them, and they are put back when the subclass ends.
    WNDPROC listProc = nullptr;
    WNDPROC editProc = nullptr;
    HWND edit = nullptr;
    // The cell under edit, kept from the press until Enter. The row is an index, so it holds as
    // long as the rows stay in place.
    int row = -1, column = -1;
};
// Shared by GridProc, which fills it when an edit opens, and CellEditProc, which reads it when
// Enter ends the edit. It has room for one edit at a time.
CellEditor g_cell;

LRESULT CALLBACK CellEditProc(HWND edit, UINT m, WPARAM wp, LPARAM lp)
{
    // Enter arrives here as a character, after its key press has been translated. It is answered
    // with 0 and not passed on, as the edit no longer exists by then.
    if (m == WM_CHAR && wp == u'\r') {
        HWND list = GetParent(edit);
        WCHAR text[264] = {};
        GetWindowTextW(edit, text, 264);
        LVITEMW item{};
        item.iSubItem = g_cell.column;
        item.pszText = text;
        SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(g_cell.row),
                     reinterpret_cast<LPARAM>(&item));
        // Cleared before the window goes, so that g_cell does not name an edit in the middle of
        // its destruction. The test also reads the null as a sign that the edit has ended.
        g_cell.edit = nullptr;
        // The original procedure is put back first, so the messages sent during the destruction go
        // straight to it.
        SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_cell.editProc));
        DestroyWindow(edit);
        return 0;
    }
    return CallWindowProcW(g_cell.editProc, edit, m, wp, lp);
}

LRESULT CALLBACK GridProc(HWND list, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_LBUTTONDOWN) {
        LVHITTESTINFO hit{};
        hit.pt = POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        SendMessageW(list, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit));
        // A press that hits no row, or that falls on column 0, is left to the list's own handling
        // at the end.
        if (hit.iItem >= 0 && hit.iSubItem > 0) {
            RECT r{};
            r.top = hit.iSubItem;
            r.left = LVIR_BOUNDS;
            SendMessageW(list, LVM_GETSUBITEMRECT, static_cast<WPARAM>(hit.iItem),
                         reinterpret_cast<LPARAM>(&r));
            WCHAR text[264] = {};
            LVITEMW item{};
            item.iSubItem = hit.iSubItem;
            item.pszText = text;
            item.cchTextMax = 264;
            SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(hit.iItem),
                         reinterpret_cast<LPARAM>(&item));
            g_cell.row = hit.iItem;
            g_cell.column = hit.iSubItem;
            // The list is the parent, so its client coordinates can be used as they are, and
            // CellEditProc finds the list through GetParent. The edit starts 3 pixels in from the
            // cell's left edge and ends at its right one, with 2 pixels free above and below.
            g_cell.edit = CreateWindowExW(0, u"Edit", text,
                                          WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | ES_AUTOHSCROLL |
                                              ES_WANTRETURN,
                                          r.left + 3, r.top + 2, r.right - r.left - 3,
                                          r.bottom - r.top - 4, list, nullptr, nullptr, nullptr);
            // Selects the whole text, so that typing replaces the old label.
            SendMessageW(g_cell.edit, EM_SETSEL, 0, -1);
            SetFocus(g_cell.edit);
            // The call returns the edit's own procedure, which CellEditProc needs for whatever it
            // passes on.
            g_cell.editProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
                g_cell.edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CellEditProc)));
            return 0; // the grid does not see the press
        }
    }
    // Goes through CallWindowProcW to the procedure that was there before the subclass.
    return CallWindowProcW(g_cell.listProc, list, m, wp, lp);
}

TEST_F(ListView, AnEditOverACellOfASubclassedListPutsItsTextBack)
{
    Fill(30);
    SetCell(21, 2, u"old label");
    // Brings rows 21 and 22 into view as well; the clicks below go to screen positions and need
    // them visible.
    SendMessageW(list_, LVM_ENSUREVISIBLE, 25, FALSE);
    // Starts from an empty record, then stores the list's own procedure, to which GridProc hands
    // on the messages it does not take.
    g_cell = CellEditor{};
    g_cell.listProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(list_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&GridProc)));
    ClickCell(21, 2);
    ASSERT_NE(g_cell.edit, nullptr);
    EXPECT_EQ(GetParent(g_cell.edit), list_);
    WCHAR shown[64] = {};
    GetWindowTextW(g_cell.edit, shown, 64);
    EXPECT_EQ(std::u16string(shown), u"old label");
    EXPECT_EQ(SendMessageW(list_, LVM_GETSELECTEDCOUNT, 0, 0), 0)
        << "the grid did not see the press";
    UpdateWindow(list_); // the list paints around its child
    QvHostTypeText(u"new label");
    // The typed text and Enter take effect when the pending messages run, so the results are read
    // after that.
    QvHostPressKey(VK_RETURN, 0);
    qvtest::RunPending();
    EXPECT_EQ(g_cell.edit, nullptr);
    EXPECT_EQ(Cell(21, 2), u"new label");
    ClickCell(22, 0); // column 0 goes to the list itself
    EXPECT_EQ(SendMessageW(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 22);
    // Ends the subclass before the fixture destroys the list, so its last messages do not pass
    // through GridProc.
    SetWindowLongPtrW(list_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_cell.listProc));
}

TEST_F(ListView, ColumnsKeepWidthsAndTextsAndAutoSizeToTheirWidestCell)
{
    AddRow(u"a much longer name than the column", 1);
    LVCOLUMNW c{};
    // Five letters and the terminator, just enough for "Label".
    WCHAR text[6] = {};
    c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    c.pszText = text;
    c.cchTextMax = 6;
    ASSERT_TRUE(SendMessageW(list_, LVM_GETCOLUMNW, 2, reinterpret_cast<LPARAM>(&c)));
    EXPECT_EQ(std::u16string(text), u"Label");
    EXPECT_EQ(c.cx, 90);
    EXPECT_EQ(c.iSubItem, 2);
    ASSERT_TRUE(SendMessageW(list_, LVM_SETCOLUMNWIDTH, 0, LVSCW_AUTOSIZE));
    // The column began at 80 pixels, and the 34 characters of the name need far more than that.
    EXPECT_GT(SendMessageW(list_, LVM_GETCOLUMNWIDTH, 0, 0), 150);
    ASSERT_TRUE(SendMessageW(list_, LVM_SETCOLUMNWIDTH, 1, 33));
    EXPECT_EQ(SendMessageW(list_, LVM_GETCOLUMNWIDTH, 1, 0), 33);
    // The header must follow the list: two of its three items remain.
    ASSERT_TRUE(SendMessageW(list_, LVM_DELETECOLUMN, 1, 0));
    HWND header = reinterpret_cast<HWND>(SendMessageW(list_, LVM_GETHEADER, 0, 0));
    EXPECT_EQ(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), 2);

    // A sorted list places rows by their text; an owner-data list is not made.
    HWND sorted = MakeList(LVS_REPORT | LVS_SORTASCENDING);
    // Each row is asked for at position 0, which in an unsorted list would put "zone" first and
    // "weight" last. The sort style overrides the position.
    for (const char16_t* name : {u"weight", u"Age", u"height", u"zone"})
        AddRow(name, 0, 0, sorted);
    WCHAR first[16] = {}, last[16] = {};
    LVITEMW read{};
    read.pszText = first;
    read.cchTextMax = 16;
    SendMessageW(sorted, LVM_GETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&read));
    read.pszText = last;
    SendMessageW(sorted, LVM_GETITEMTEXTW, 3, reinterpret_cast<LPARAM>(&read));
    EXPECT_EQ(std::u16string(first), u"Age");
    EXPECT_EQ(std::u16string(last), u"zone");
    DestroyWindow(sorted);
    EXPECT_EQ(Make(WC_LISTVIEWW, LVS_REPORT | LVS_OWNERDATA, 1, {0, 0, 50, 50}), nullptr);

    // Without a column header the columns are still there, and the rows
    // start at the top.
    HWND bare = MakeList(LVS_REPORT | LVS_NOCOLUMNHEADER);
    AddRow(u"x", 1, 0, bare);
    RECT r{};
    r.left = LVIR_BOUNDS;
    ASSERT_TRUE(SendMessageW(bare, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r)));
    // With a header the first row would start below it; here nothing stands above the rows.
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(SendMessageW(bare, LVM_GETCOLUMNWIDTH, 2, 0), 90);
    DestroyWindow(bare);
}

} // namespace
