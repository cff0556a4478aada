// The tree view as the navigator uses it: items with texts or text
// callbacks asked at paint time, expanding with the parent's veto, the
// caret the parent may keep where it is, label edits begun, refused,
// cancelled and accepted (also by a slow second click), one delete notice
// per item, sorts with comparisons that are no order, and stale handles.
#include "comctl_fixture.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <set>

namespace {

using qvtest::Log;

// Gives each test a fresh tree of five items: "Data" (value 1) with children 10, 11 and 12, and
// "Results" (value 2). The values identify items in notices and in ChildValues, where a handle may
// already be dead. The helpers go through window messages alone, so what they return is what a
// program would see.
class TreeView : public qvtest::ComctlTest
{
protected:
    void SetUp() override
    {
        ComctlTest::SetUp();
        // TVS_LINESATROOT gives top-level items an expander, which the click in the expanding test
        // aims at, and TVS_EDITLABELS is what lets TVM_EDITLABELW and the slow click begin an
        // edit.
        tree_ = Make(WC_TREEVIEWW, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_EDITLABELS,
                     1, {10, 10, 250, 250});
        // Two top-level items, the first with three children.
        top_ = Insert(TVI_ROOT, u"Data", 1);
        // Each child is appended last, so kids_[i] holds value 10 + i and the vector starts in the
        // tree's own order.
        for (int i = 0; i < 3; ++i)
            kids_.push_back(Insert(top_, i == 0 ? u"alpha" : i == 1 ? u"beta" : u"gamma", 10 + i));
        other_ = Insert(TVI_ROOT, u"Results", 2);
    }
    // Returns null when the control refuses the item. The text goes through untouched, so
    // LPSTR_TEXTCALLBACKW, which is a marker and no real string, may be passed too.
    HTREEITEM Insert(HTREEITEM parent, const char16_t* text, LPARAM param,
                     HTREEITEM after = TVI_LAST, HWND tree = nullptr)
    {
        TVINSERTSTRUCTW in{};
        in.hParent = parent;
        in.hInsertAfter = after;
        in.item.mask = TVIF_TEXT | TVIF_PARAM;
        in.item.pszText = const_cast<LPWSTR>(text);
        in.item.lParam = param;
        return reinterpret_cast<HTREEITEM>(
            SendMessageW(tree ? tree : tree_, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in)));
    }
    std::u16string Text(HTREEITEM item, int capacity = 64) const
    {
        std::u16string buffer(static_cast<size_t>(capacity), u'\0');
        TVITEMW got{};
        got.mask = TVIF_TEXT;
        got.hItem = item;
        got.pszText = buffer.data();
        got.cchTextMax = capacity;
        if (!SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&got))) return u"<none>";
        // Built from c_str() to stop at the first null; the buffer itself still has its padding
        // and would compare unequal to the expected text. Reading the buffer and not got.pszText
        // also demands that the control wrote into the caller's memory.
        return buffer.c_str();
    }
    // Serves every relation TVM_GETNEXTITEM knows. The root and the caret belong to the tree and
    // not to an item, so they are asked for with a null handle.
    HTREEITEM Next(UINT code, HTREEITEM from = nullptr) const
    {
        return reinterpret_cast<HTREEITEM>(
            SendMessageW(tree_, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(from)));
    }
    HTREEITEM Caret() const { return Next(TVGN_CARET); }
    BOOL Select(HTREEITEM item) const
    {
        return static_cast<BOOL>(
            SendMessageW(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)));
    }
    BOOL Expand(HTREEITEM item, UINT code = TVE_EXPAND) const
    {
        return static_cast<BOOL>(
            SendMessageW(tree_, TVM_EXPAND, code, reinterpret_cast<LPARAM>(item)));
    }
    // The item must be showing: one under a collapsed parent has no rectangle, and the expectation
    // inside fails.
    RECT Label(HTREEITEM item) const
    {
        RECT r{};
        // The message takes the handle in the first bytes of the rectangle it then overwrites.
        // Copying the bytes avoids writing a pointer through a RECT, whose alignment is only that
        // of a LONG.
        std::memcpy(&r, &item, sizeof item);
        // TRUE asks for the text's rectangle alone. The whole line's middle could lie beyond a
        // short label, and ClickLabel would then miss it.
        EXPECT_TRUE(SendMessageW(tree_, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r)));
        return r;
    }
    void ClickLabel(HTREEITEM item)
    {
        const RECT r = Label(item);
        ClickAt(tree_, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // Follows the sibling chain from the first child, so the values come in the tree's order, and
    // a childless parent gives an empty vector.
    std::vector<LPARAM> ChildValues(HTREEITEM parent) const
    {
        std::vector<LPARAM> values;
        for (HTREEITEM i = Next(TVGN_CHILD, parent); i; i = Next(TVGN_NEXT, i)) {
            TVITEMW got{};
            got.mask = TVIF_PARAM;
            got.hItem = i;
            SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&got));
            values.push_back(got.lParam);
        }
        return values;
    }
    HWND tree_ = nullptr;
    HTREEITEM top_ = nullptr, other_ = nullptr;
    // Deleting an item does not clear its entry here, which is how the tests come by stale
    // handles.
    std::vector<HTREEITEM> kids_;
};

TEST_F(TreeView, ItemsKeepTheirPlacesTextsAndStatesAndStaleHandlesAreRefused)
{
    EXPECT_EQ(SendMessageW(tree_, TVM_GETCOUNT, 0, 0), 5);
    EXPECT_EQ(Next(TVGN_ROOT), top_);
    EXPECT_EQ(Next(TVGN_NEXT, top_), other_);
    EXPECT_EQ(Next(TVGN_PARENT, kids_[1]), top_);
    EXPECT_EQ(Next(TVGN_PREVIOUS, kids_[1]), kids_[0]);
    // Value 9 goes in front of 10, 11, 12. "Bravo" is then placed by text and lands before
    // "first", giving 8, 9, 10, 11, 12, and the last insertion puts 7 right behind alpha's 10.
    HTREEITEM first = Insert(top_, u"first", 9, TVI_FIRST);
    HTREEITEM sorted = Insert(top_, u"Bravo", 8, TVI_SORT);
    HTREEITEM afterAlpha = Insert(top_, u"after alpha", 7, kids_[0]);
    EXPECT_EQ(ChildValues(top_), (std::vector<LPARAM>{8, 9, 10, 7, 11, 12}))
        << "Bravo sorts before first";
    (void)first, (void)sorted, (void)afterAlpha;
    EXPECT_EQ(Text(kids_[2], 4), u"gam") << "cut to the capacity";

    TVITEMW bold{};
    bold.mask = TVIF_STATE;
    bold.hItem = other_;
    // The mask names the bits to change, so the item's other states stay as they are.
    bold.state = bold.stateMask = TVIS_BOLD;
    ASSERT_TRUE(SendMessageW(tree_, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&bold)));
    EXPECT_EQ(SendMessageW(tree_, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(other_), TVIS_BOLD),
              TVIS_BOLD);

    ASSERT_TRUE(SendMessageW(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(kids_[1])));
    HTREEITEM stale = kids_[1];
    TVITEMW got{};
    got.mask = TVIF_PARAM;
    got.hItem = stale;
    EXPECT_FALSE(SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&got)));
    EXPECT_FALSE(SendMessageW(tree_, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&got)));
    EXPECT_FALSE(Select(stale));
    EXPECT_FALSE(Expand(stale));
    EXPECT_FALSE(SendMessageW(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(stale)));
    EXPECT_FALSE(SendMessageW(tree_, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(stale)));
    EXPECT_EQ(SendMessageW(tree_, TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(stale)), 0);
    EXPECT_EQ(Next(TVGN_NEXT, stale), nullptr);
    // A dead parent must make the insertion fail; falling back to the top level would show in the
    // count at the end.
    TVINSERTSTRUCTW under{};
    under.hParent = stale;
    EXPECT_EQ(SendMessageW(tree_, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&under)), 0);
    // Each of these messages takes a pointer to a record, and a null one must be answered with 0.
    for (UINT message : {TVM_INSERTITEMW, TVM_GETITEMW, TVM_SETITEMW, TVM_HITTEST, TVM_GETITEMRECT,
                         TVM_SORTCHILDRENCB})
        EXPECT_EQ(SendMessageW(tree_, message, 0, 0), 0) << message;
    // Five from SetUp, three inserted and one deleted make 7, so none of the refused calls added
    // or removed an item.
    EXPECT_EQ(SendMessageW(tree_, TVM_GETCOUNT, 0, 0), 7);
}

TEST_F(TreeView, ExpandingAsksTheParentWhichMayRefuse)
{
    // The handler captures this by reference, so changing it later changes the answer without
    // installing a new handler.
    LRESULT refuse = TRUE;
    Log().answer = [&](NMHDR* n) -> LRESULT { return n->code == TVN_ITEMEXPANDINGW ? refuse : 0; };
    EXPECT_FALSE(Expand(top_));
    EXPECT_EQ(SendMessageW(tree_, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(top_), TVIS_EXPANDED),
              0);
    refuse = FALSE;
    EXPECT_TRUE(Expand(top_));
    // One and not two: the refused attempt sent the asking notice but no TVN_ITEMEXPANDEDW.
    EXPECT_EQ(Heard(TVN_ITEMEXPANDEDW), 1u);
    EXPECT_EQ(Next(TVGN_NEXTVISIBLE, top_), kids_[0]);
    EXPECT_FALSE(Expand(other_)) << "nothing to show";
    Expand(top_, TVE_COLLAPSE);
    EXPECT_TRUE(SendMessageW(tree_, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(kids_[1])));
    EXPECT_EQ(SendMessageW(tree_, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(top_), TVIS_EXPANDED),
              TVIS_EXPANDED)
        << "its parent is opened to show it";
    // The notices are counted from the start of the test: the expansion, the collapse, and the
    // opening done by TVM_ENSUREVISIBLE. The childless item added none.
    EXPECT_EQ(Heard(TVN_ITEMEXPANDEDW), 3u);

    // Collapsing an item takes the caret from its children to it.
    ASSERT_TRUE(Select(kids_[2]));
    EXPECT_TRUE(Expand(top_, TVE_TOGGLE));
    EXPECT_EQ(Caret(), top_);
    EXPECT_EQ(Next(TVGN_NEXTVISIBLE, top_), other_);

    // A click on the expander opens it again.
    TVHITTESTINFO hit{};
    const RECT label = Label(top_);
    const int indent = static_cast<int>(SendMessageW(tree_, TVM_GETINDENT, 0, 0));
    // There are no item images, so the expander's column, one indent wide, ends where the label
    // begins. Half an indent to the left is its middle: a label at 22 with an indent of 19 gives
    // 22 - 9 = 13.
    hit.pt = POINT{label.left - indent / 2, (label.top + label.bottom) / 2};
    EXPECT_EQ(SendMessageW(tree_, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)),
              reinterpret_cast<LRESULT>(top_));
    // Compared as a whole and not as a bit, so the point may not count as label or indent as well.
    EXPECT_EQ(hit.flags, static_cast<UINT>(TVHT_ONITEMBUTTON));
    ClickAt(tree_, hit.pt.x, hit.pt.y);
    EXPECT_EQ(SendMessageW(tree_, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(top_), TVIS_EXPANDED),
              TVIS_EXPANDED);
    EXPECT_EQ(Caret(), top_) << "the expander does not move the caret";
}

// The veto is tried on all three ways to move the caret, by message, by mouse and by key, before
// one selection is let through and its notice examined.
TEST_F(TreeView, AVetoedSelectionKeepsTheCaret)
{
    ASSERT_TRUE(Select(top_));
    // Selecting the first item has already logged a TVN_SELCHANGEDW, which would spoil the count
    // of zero below.
    Log().told.clear();
    Log().answer = [](NMHDR* n) -> LRESULT { return n->code == TVN_SELCHANGINGW ? TRUE : 0; };
    EXPECT_FALSE(Select(other_));
    EXPECT_EQ(Caret(), top_);
    ClickLabel(other_);
    EXPECT_EQ(Caret(), top_);
    EXPECT_EQ(Heard(TVN_SELCHANGEDW), 0u);
    // Key presses go to the window with the focus, so the tree needs it before VK_DOWN is pressed.
    SetFocus(tree_);
    QvHostPressKey(VK_DOWN, 0);
    qvtest::RunPending();
    EXPECT_EQ(Caret(), top_);
    // The key itself is still reported; only the selection it would have made is refused.
    EXPECT_EQ(Heard(TVN_KEYDOWN), 1u);

    NMTREEVIEWW changed{};
    Log().answer = [&](NMHDR* n) -> LRESULT {
        // Copied, since the record belongs to the sender and is only good while the notice is
        // being handled.
        if (n->code == TVN_SELCHANGEDW) changed = *reinterpret_cast<NMTREEVIEWW*>(n);
        return 0;
    };
    // The vetoed click hit this same point, and a prompt second one would pair up with it.
    qvtest::Wait(GetDoubleClickTime() + 100); // not a double click
    ClickLabel(other_);
    EXPECT_EQ(Caret(), other_);
    EXPECT_EQ(changed.action, static_cast<UINT>(TVC_BYMOUSE));
    EXPECT_EQ(changed.itemOld.hItem, top_);
    EXPECT_EQ(changed.itemNew.hItem, other_);
    EXPECT_EQ(changed.itemNew.lParam, 2);
    EXPECT_EQ(SendMessageW(tree_, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(top_), TVIS_SELECTED),
              0);
}

TEST_F(TreeView, EveryDeletedItemIsToldOnceAndATreeClearedFromItsNoticesStopsTouchingThem)
{
    // A multiset keeps repeats, so an item told twice makes the comparison fail where a plain set
    // would hide it.
    std::multiset<LPARAM> told;
    Log().answer = [&](NMHDR* n) -> LRESULT {
        if (n->code == TVN_DELETEITEMW)
            told.insert(reinterpret_cast<NMTREEVIEWW*>(n)->itemOld.lParam);
        return 0;
    };
    ASSERT_TRUE(SendMessageW(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(top_)));
    EXPECT_EQ(told, (std::multiset<LPARAM>{1, 10, 11, 12})) << "the item and its children";
    told.clear();
    Insert(other_, u"child", 20);
    // TVI_ROOT in place of an item deletes everything; "Results" and its new child must both be
    // told.
    ASSERT_TRUE(SendMessageW(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT)));
    EXPECT_EQ(told, (std::multiset<LPARAM>{2, 20}));
    EXPECT_EQ(SendMessageW(tree_, TVM_GETCOUNT, 0, 0), 0);

    // The tree cleared from TVN_SELCHANGINGW: the selection is not made.
    told.clear();
    HTREEITEM a = Insert(TVI_ROOT, u"a", 30);
    HTREEITEM b = Insert(TVI_ROOT, u"b", 31);
    ASSERT_TRUE(Select(a));
    // The deletion runs while Select(b) is still inside the control, and its own notices come back
    // through this same handler. When the outer call resumes, both the old caret and the item to
    // be selected are gone, so it has to fail and leave no caret.
    Log().answer = [&](NMHDR* n) -> LRESULT {
        if (n->code == TVN_SELCHANGINGW)
            SendMessageW(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
        if (n->code == TVN_DELETEITEMW)
            told.insert(reinterpret_cast<NMTREEVIEWW*>(n)->itemOld.lParam);
        return 0;
    };
    EXPECT_FALSE(Select(b));
    EXPECT_EQ(Caret(), nullptr);
    EXPECT_EQ(told, (std::multiset<LPARAM>{30, 31}));

    // The tree destroyed from a notice, and its items told on destruction.
    Insert(TVI_ROOT, u"c", 40);
    Insert(TVI_ROOT, u"d", 41);
    told.clear();
    // Here the window itself goes while its selection message is still being handled. The items
    // must be told during that destruction, and the control may not use its state once the notice
    // returns.
    Log().answer = [&](NMHDR* n) -> LRESULT {
        if (n->code == TVN_SELCHANGEDW) DestroyWindow(tree_);
        if (n->code == TVN_DELETEITEMW)
            told.insert(reinterpret_cast<NMTREEVIEWW*>(n)->itemOld.lParam);
        return 0;
    };
    // The result is not checked, because the tree that would answer no longer exists; the window
    // and the told values are examined instead.
    Select(Next(TVGN_ROOT));
    EXPECT_FALSE(IsWindow(tree_));
    EXPECT_EQ(told, (std::multiset<LPARAM>{40, 41}));
}

// One callback item is at the top level and one under the collapsed "Data", so a single paint
// shows both that visible texts are asked for and that hidden ones are not.
TEST_F(TreeView, TextCallbacksAreAskedWhenShownAndNotForCollapsedChildren)
{
    HTREEITEM asked = Insert(TVI_ROOT, LPSTR_TEXTCALLBACKW, 50);
    HTREEITEM hidden = Insert(top_, LPSTR_TEXTCALLBACKW, 51);
    std::vector<LPARAM> askedFor;
    Log().answer = [&](NMHDR* n) -> LRESULT {
        if (n->code != TVN_GETDISPINFOW) return 0;
        auto* info = reinterpret_cast<NMTVDISPINFOW*>(n);
        // The same notice can ask for other fields, such as an image, and those requests are not
        // counted.
        if (!(info->item.mask & TVIF_TEXT)) return 0;
        askedFor.push_back(info->item.lParam);
        static const char16_t kText[] = u"Saved analysis";
        // The handler replaces the pointer and does not fill the buffer it was given. The array is
        // static because the control reads it after the handler has returned.
        info->item.pszText = const_cast<LPWSTR>(kText); // pointing at the owner's own text
        return 0;
    };
    EXPECT_TRUE(askedFor.empty());
    // UpdateWindow paints before it returns, so the requests are already recorded when the next
    // lines look for them.
    InvalidateRect(tree_, nullptr, TRUE);
    UpdateWindow(tree_);
    EXPECT_TRUE(std::find(askedFor.begin(), askedFor.end(), 50) != askedFor.end());
    EXPECT_TRUE(std::find(askedFor.begin(), askedFor.end(), 51) == askedFor.end())
        << "its parent is collapsed";
    EXPECT_EQ(Text(asked), u"Saved analysis");
    // A text from the callback is cut like a stored one: capacity 6 leaves five characters and the
    // null.
    EXPECT_EQ(Text(asked, 6), u"Saved");
    (void)hidden;
}

// One way an edit can go. refuseBegin and keepEnd are the parent's answers to the two notices,
// where TRUE refuses the beginning but accepts the end. told says whether the end notice carried a
// text, and text is the label afterwards.
struct EditCase
{
    const char* what;
    LRESULT refuseBegin;
    UINT endKey;
    LRESULT keepEnd;
    bool told;
    const char16_t* text;
};

// Escape is paired with an accepting answer to show that the answer counts for nothing without a
// text. In the last case no edit opens, so its key and its end answer are not used.
const EditCase kEditCases[] = {
    {"accepted with Enter", FALSE, VK_RETURN, TRUE, true, u"Final model"},
    {"refused by the end notice", FALSE, VK_RETURN, FALSE, true, u"beta"},
    {"cancelled with Escape", FALSE, VK_ESCAPE, TRUE, false, u"beta"},
    {"refused when it begins", TRUE, VK_RETURN, TRUE, false, u"beta"},
};

TEST_F(TreeView, LabelEditsAreBegunCancelledAndAccepted)
{
    // The edited label is a child of "Data" and has to be on show.
    Expand(top_);
    for (const EditCase& c : kEditCases) {
        // The first case really renames the item, so each round puts "beta" back before it starts.
        TVITEMW reset{};
        reset.mask = TVIF_TEXT;
        reset.hItem = kids_[1];
        reset.pszText = const_cast<LPWSTR>(u"beta");
        SendMessageW(tree_, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&reset));
        int begun = 0, ended = 0;
        bool withText = false;
        std::u16string endText;
        HWND editInBegin = nullptr;
        // Drops the last round's counts together with its handler, which refers to locals of that
        // round that no longer exist.
        Log() = {};
        Log().answer = [&](NMHDR* n) -> LRESULT {
            auto* info = reinterpret_cast<NMTVDISPINFOW*>(n);
            if (n->code == TVN_BEGINLABELEDITW) {
                ++begun;
                // The edit control must exist before the parent is asked, so that the parent can
                // set it up, here with a text limit. This holds even when the parent then refuses.
                editInBegin = reinterpret_cast<HWND>(SendMessageW(tree_, TVM_GETEDITCONTROL, 0, 0));
                if (editInBegin) SendMessageW(editInBegin, EM_LIMITTEXT, 254, 0);
                EXPECT_EQ(info->item.hItem, kids_[1]);
                return c.refuseBegin;
            }
            if (n->code == TVN_ENDLABELEDITW) {
                ++ended;
                // A null text is how the end notice tells a cancelled edit from one that was
                // finished.
                withText = info->item.pszText != nullptr;
                if (withText) endText = info->item.pszText;
                return c.keepEnd;
            }
            return 0;
        };
        HWND edit = reinterpret_cast<HWND>(
            SendMessageW(tree_, TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(kids_[1])));
        EXPECT_EQ(begun, 1) << c.what;
        EXPECT_NE(editInBegin, nullptr) << c.what;
        if (c.refuseBegin) {
            EXPECT_EQ(edit, nullptr) << c.what;
        } else {
            ASSERT_NE(edit, nullptr) << c.what;
            // The edit opens with the whole label selected, so typing replaces "beta" and does not
            // add to it.
            QvHostTypeText(u"Final model");
            QvHostPressKey(c.endKey, 0);
            qvtest::RunPending();
            EXPECT_FALSE(IsWindow(edit)) << c.what;
            EXPECT_EQ(GetFocus(), tree_) << c.what;
        }
        // Escape still sends the end notice, only without a text; no end follows a beginning that
        // was refused.
        EXPECT_EQ(ended, c.refuseBegin ? 0 : 1) << c.what;
        EXPECT_EQ(withText, c.told) << c.what;
        if (c.told) {
            EXPECT_EQ(endText, u"Final model") << c.what;
        }
        EXPECT_EQ(Text(kids_[1]), c.text) << c.what;
    }
}

// The order of clicks and waits is the test: a click that selects, a pause too long for a double
// click, a click on the now selected label, and a second pause in which the edit opens.
TEST_F(TreeView, ASecondSlowClickOnTheSelectedLabelBeginsAnEdit)
{
    std::u16string endText;
    Log().answer = [&](NMHDR* n) -> LRESULT {
        if (n->code == TVN_ENDLABELEDITW) {
            auto* info = reinterpret_cast<NMTVDISPINFOW*>(n);
            if (info->item.pszText) endText = info->item.pszText;
            return TRUE;
        }
        return 0;
    };
    ClickLabel(other_);
    EXPECT_EQ(Caret(), other_);
    qvtest::Wait(GetDoubleClickTime() + 100);
    EXPECT_EQ(Heard(TVN_BEGINLABELEDITW), 0u) << "the first click only selects";
    ClickLabel(other_);
    // Not yet: a double click could still follow, so the control lets that time pass before it
    // begins the edit.
    EXPECT_EQ(Heard(TVN_BEGINLABELEDITW), 0u);
    qvtest::Wait(GetDoubleClickTime() + 100);
    ASSERT_EQ(Heard(TVN_BEGINLABELEDITW), 1u);
    QvHostTypeText(u"Tables");
    QvHostPressKey(VK_RETURN, 0);
    qvtest::RunPending();
    EXPECT_EQ(endText, u"Tables");
    EXPECT_EQ(Text(other_), u"Tables");

    // A double click is no slow click.
    const RECT r = Label(other_);
    ClickLabel(other_);
    SendMessageW(tree_, WM_LBUTTONDBLCLK, 0,
                 MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    // Long enough for an edit left waiting by the single click to open; the count staying at 1
    // shows that the double click called it off.
    qvtest::Wait(GetDoubleClickTime() + 100);
    EXPECT_EQ(Heard(TVN_BEGINLABELEDITW), 1u);
    EXPECT_EQ(Heard(static_cast<UINT>(NM_DBLCLK)), 1u);
}

TEST_F(TreeView, KeysClicksAndFocusGiveTheirNotices)
{
    const struct
    {
        const char* what;
        UINT code;
    } heard[] = {{"click", static_cast<UINT>(NM_CLICK)},
                 {"focus", static_cast<UINT>(NM_SETFOCUS)},
                 {"right click", static_cast<UINT>(NM_RCLICK)},
                 {"Enter", static_cast<UINT>(NM_RETURN)},
                 {"key", TVN_KEYDOWN}};
    ClickLabel(top_);
    const RECT r = Label(top_);
    // Two pixels inside the label's corner, turned into screen coordinates, which the simulated
    // mouse takes.
    const POINT p = ScreenPoint(tree_, r.left + 2, r.top + 2);
    QvHostClick(QV_MOUSE_RIGHT, p.x, p.y);
    qvtest::RunPending();
    QvHostPressKey(VK_RETURN, 0);
    qvtest::RunPending();
    // At least once and not exactly once, since these steps can cause a notice more than once.
    for (const auto& h : heard)
        EXPECT_GE(Heard(h.code), 1u) << h.what;
    QvHostPressKey(VK_RIGHT, 0);
    qvtest::RunPending();
    EXPECT_EQ(SendMessageW(tree_, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(top_), TVIS_EXPANDED),
              TVIS_EXPANDED);
    // With "Data" opened by the right arrow, the next visible line is its first child and no
    // longer "Results".
    QvHostPressKey(VK_DOWN, 0);
    qvtest::RunPending();
    EXPECT_EQ(Caret(), kids_[0]);
}

// A fixed seed makes the random answers the same in every run, so a failure can be repeated.
std::mt19937 g_random(20240611);

// Gives -1, 0 or 1 without looking at its arguments, so the same pair may be answered differently
// when asked again.
int CALLBACK AtRandom(LPARAM, LPARAM, LPARAM)
{
    return static_cast<int>(g_random() % 3) - 1;
}

// An item that counts as equal to every other, as a type node does among
// the analyses: equal to all, yet the others differ among themselves.
int CALLBACK EqualToAll(LPARAM a, LPARAM b, LPARAM)
{
    // With 5, 0 and 3, 5 equals 0 and 0 equals 3, yet 5 is greater than 3. Such equality does not
    // carry over, and std::sort, for one, has no defined behaviour with it.
    if (a == 0 || b == 0) return 0;
    return a < b ? -1 : a > b ? 1 : 0;
}

// What DeletingOnce needs besides the two values it is given. A victim that is not null has still
// to be deleted.
struct SortProbe
{
    HWND tree;
    HTREEITEM victim;
};
// Points to a local of the sort test, so it must be set before that sort and cleared before the
// test ends.
SortProbe* g_sortProbe = nullptr;

int CALLBACK DeletingOnce(LPARAM a, LPARAM b, LPARAM)
{
    if (g_sortProbe->victim) {
        SendMessageW(g_sortProbe->tree, TVM_DELETEITEM, 0,
                     reinterpret_cast<LPARAM>(g_sortProbe->victim));
        g_sortProbe->victim = nullptr;
    }
    // Asks for descending order, so a sort that had finished would have left 12, 11. Finding 11,
    // 12 shows that the old order was kept.
    return a < b ? 1 : -1;
}

TEST_F(TreeView, SortsKeepEveryChildOnceWhateverTheComparisonAnswers)
{
    std::vector<LPARAM> values;
    for (int i = 0; i < 200; ++i) {
        // 37 and 200 share no factor, so each value from 0 to 199 comes exactly once, out of
        // order: 0, 37, 74 and, for i = 6, 222 - 200 = 22.
        const LPARAM v = (i * 37) % 200; // 0 is among them
        Insert(other_, u"analysis", v);
        values.push_back(v);
    }
    std::sort(values.begin(), values.end());
    for (PFNTVCOMPARE compare : {&AtRandom, &EqualToAll}) {
        TVSORTCB sort{other_, compare, 0};
        EXPECT_TRUE(
            SendMessageW(tree_, TVM_SORTCHILDRENCB, FALSE, reinterpret_cast<LPARAM>(&sort)));
        std::vector<LPARAM> got = ChildValues(other_);
        // No particular order can be expected of these comparisons, so both sides are sorted and
        // only lost or doubled children show.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, values);
    }
    TVSORTCB byValue{other_, [](LPARAM a, LPARAM b, LPARAM) { return a < b   ? -1
                                                                     : a > b ? 1
                                                                             : 0; },
                     0};
    EXPECT_TRUE(SendMessageW(tree_, TVM_SORTCHILDRENCB, FALSE, reinterpret_cast<LPARAM>(&byValue)));
    // This comparison is a proper order, so the tree's own sequence is checked without sorting it
    // first.
    EXPECT_EQ(ChildValues(other_), values);

    // A child deleted from inside the sort: the sort gives up, the others stay.
    SortProbe probe{tree_, kids_[0]};
    g_sortProbe = &probe;
    TVSORTCB deleting{top_, &DeletingOnce, 0};
    EXPECT_FALSE(
        SendMessageW(tree_, TVM_SORTCHILDRENCB, FALSE, reinterpret_cast<LPARAM>(&deleting)));
    EXPECT_EQ(ChildValues(top_), (std::vector<LPARAM>{11, 12}));
    g_sortProbe = nullptr;
}

} // namespace
