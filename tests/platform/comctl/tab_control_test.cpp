// The tab control: items, the selection the user makes and the parent's
// veto, the display area, and the failures of bad indices and records.
#include "comctl_fixture.h"
#include "platform/controls/template_bytes.h"

namespace {

// Starts each test with three tabs, the first of them selected, and wraps the messages that the
// tests repeat. Apart from Insert's text and parameter, the helpers work by zero-based index on
// tabs_ alone.
class TabControl : public qvtest::ComctlTest
{
protected:
    void SetUp() override
    {
        ComctlTest::SetUp();
        tabs_ = Make(WC_TABCONTROLW, WS_CLIPSIBLINGS, 7306, {10, 10, 310, 210});
        // Count() is read before each insertion, so the parameters become 0, 10 and 20 and later
        // identify a tab whatever its index.
        for (const char16_t* title : {u"General", u"Entries", u"Box"})
            Insert(title, Count() * 10);
    }
    int Count() const { return static_cast<int>(SendMessageW(tabs_, TCM_GETITEMCOUNT, 0, 0)); }
    // Returns the new item's index, or -1 on failure. The default position 99 lies past the end
    // and so appends.
    LRESULT Insert(const char16_t* title, LPARAM param, int at = 99)
    {
        TCITEMW item{};
        item.mask = TCIF_TEXT | TCIF_PARAM;
        item.pszText = const_cast<LPWSTR>(title);
        item.lParam = param;
        return SendMessageW(tabs_, TCM_INSERTITEMW, static_cast<WPARAM>(at),
                            reinterpret_cast<LPARAM>(&item));
    }
    int Selected() const { return static_cast<int>(SendMessageW(tabs_, TCM_GETCURSEL, 0, 0)); }
    RECT ItemRect(int i) const
    {
        RECT r{};
        SendMessageW(tabs_, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
        return r;
    }
    // Clicks the middle of the tab as the control itself reports it, so the tests do not depend on
    // font or tab width.
    void ClickTab(int i)
    {
        const RECT r = ItemRect(i);
        ClickAt(tabs_, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    HWND tabs_ = nullptr;
};

TEST_F(TabControl, ItemsKeepTextParamAndStateAndTextsAreCutAtTheCapacity)
{
    ASSERT_EQ(Count(), 3);
    // Inserting at the front moves the others up by one: "General", still selected, goes from 0 to
    // 1, and "Entries" goes from 1 to 2, where the calls below look for it.
    EXPECT_EQ(Insert(u"Front", 99, 0), 0);
    EXPECT_EQ(Selected(), 1) << "the selection follows its item";
    TCITEMW set{};
    set.mask = TCIF_STATE;
    set.dwState = TCIS_BUTTONPRESSED;
    // Only the state bits named in dwStateMask are written, or returned when reading.
    set.dwStateMask = TCIS_BUTTONPRESSED;
    ASSERT_TRUE(SendMessageW(tabs_, TCM_SETITEMW, 2, reinterpret_cast<LPARAM>(&set)));

    // Five units leave room for four characters and the terminator, so "Entries" is cut to "Entr".
    WCHAR text[5] = {};
    TCITEMW got{};
    got.mask = TCIF_TEXT | TCIF_PARAM | TCIF_STATE;
    got.pszText = text;
    got.cchTextMax = 5;
    got.dwStateMask = TCIS_BUTTONPRESSED | TCIS_HIGHLIGHTED;
    ASSERT_TRUE(SendMessageW(tabs_, TCM_GETITEMW, 2, reinterpret_cast<LPARAM>(&got)));
    EXPECT_EQ(std::u16string(text), u"Entr");
    // "Entries" was added when one tab existed, so its parameter is 1 * 10.
    EXPECT_EQ(got.lParam, 10);
    EXPECT_EQ(got.dwState, static_cast<DWORD>(TCIS_BUTTONPRESSED));

    // With four items, index 4 is the first one past the end. The -1 turns into the largest
    // WPARAM, so it must not slip through as a small index.
    for (WPARAM bad : {WPARAM(4), WPARAM(-1), WPARAM(1000)}) {
        EXPECT_FALSE(SendMessageW(tabs_, TCM_GETITEMW, bad, reinterpret_cast<LPARAM>(&got)));
        EXPECT_FALSE(SendMessageW(tabs_, TCM_DELETEITEM, bad, 0));
        RECT r{};
        EXPECT_FALSE(SendMessageW(tabs_, TCM_GETITEMRECT, bad, reinterpret_cast<LPARAM>(&r)));
        // TCM_SETCURSEL normally returns the previous selection. That is 1 here, so -1 can only
        // mean failure.
        EXPECT_EQ(SendMessageW(tabs_, TCM_SETCURSEL, bad, 0), -1);
    }
    EXPECT_FALSE(SendMessageW(tabs_, TCM_GETITEMW, 0, 0));
    EXPECT_EQ(SendMessageW(tabs_, TCM_INSERTITEMW, 0, 0), -1);
    EXPECT_EQ(Count(), 4);
}

TEST_F(TabControl, SettingTheSelectionTellsNoOne)
{
    EXPECT_EQ(Selected(), 0);
    // The return value is the previous selection, 0, and not the new one.
    EXPECT_EQ(SendMessageW(tabs_, TCM_SETCURSEL, 2, 0), 0);
    EXPECT_EQ(Selected(), 2);
    EXPECT_TRUE(qvtest::Log().Codes(WM_NOTIFY).empty());
}

TEST_F(TabControl, AClickOffersTheChangeThenAnnouncesIt)
{
    ClickTab(2);
    EXPECT_EQ(Selected(), 2);
    // The order matters: the parent is asked first, hears of the change once it is made, and gets
    // the plain click last.
    const std::vector<UINT> expected{TCN_SELCHANGING, TCN_SELCHANGE, static_cast<UINT>(NM_CLICK)};
    EXPECT_EQ(qvtest::Log().Codes(WM_NOTIFY), expected);
    EXPECT_EQ(qvtest::Log().told[0].from, tabs_);
}

TEST_F(TabControl, TheParentVetoesAChangeByItsAnswer)
{
    // Returning 1 for TCN_SELCHANGING refuses the change. Other notifications get 0.
    qvtest::Log().answer = [](NMHDR* h) -> LRESULT { return h->code == TCN_SELCHANGING ? 1 : 0; };
    ClickTab(1);
    EXPECT_EQ(Selected(), 0);
    const std::vector<UINT> codes = qvtest::Log().Codes(WM_NOTIFY);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), TCN_SELCHANGE), 0);
    SendMessageW(tabs_, WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ(Selected(), 0) << "the keys are vetoed the same way";
    // Without the hook the same key moves the selection from 0 to 1, so it was the veto that held
    // it before.
    qvtest::Log().answer = nullptr;
    SendMessageW(tabs_, WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ(Selected(), 1);
}

// A dialog procedure's return value only says whether the message was handled. The answer to
// WM_NOTIFY goes through DWLP_MSGRESULT, and it counts only if TRUE is returned as well.
INT_PTR CALLBACK VetoingDialog(HWND dialog, UINT message, WPARAM, LPARAM lParam)
{
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == TCN_SELCHANGING) {
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, TRUE);
        return TRUE;
    }
    return FALSE;
}

TEST_F(TabControl, ADialogVetoesThroughItsMessageResult)
{
    const std::vector<BYTE> bytes = qvtest::DialogTemplateBytes(u"Tabs", {}, 200, 150);
    HWND dialog = CreateDialogIndirectParamW(
        nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), parent_, VetoingDialog, 0);
    ASSERT_NE(dialog, nullptr);
    // The dialog is made the parent here, so the notifications go to VetoingDialog.
    HWND tabs = Make(WC_TABCONTROLW, 0, 1, {5, 5, 250, 150}, u"", dialog);
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    for (const char16_t* t : {u"One", u"Two"}) {
        item.pszText = const_cast<LPWSTR>(t);
        SendMessageW(tabs, TCM_INSERTITEMW, 9, reinterpret_cast<LPARAM>(&item));
    }
    SendMessageW(tabs, WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 0);
    DestroyWindow(dialog);
}

TEST_F(TabControl, AdjustRectGoesBothWays)
{
    RECT window{0, 0, 300, 200};
    RECT display = window;
    // FALSE turns a window rectangle into the display area inside it, and TRUE does the reverse.
    // The round trip must give back exactly the rectangle it began with.
    SendMessageW(tabs_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
    // A rectangle's bottom is exclusive, so a display area that begins right at the tabs' bottom
    // edge also passes.
    EXPECT_GT(display.top, ItemRect(0).bottom - 1) << "the display area lies below the tabs";
    EXPECT_GT(display.left, 0);
    EXPECT_LT(display.right, 300);
    EXPECT_LT(display.bottom, 200);
    SendMessageW(tabs_, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&display));
    EXPECT_EQ(display.left, window.left);
    EXPECT_EQ(display.top, window.top);
    EXPECT_EQ(display.right, window.right);
    EXPECT_EQ(display.bottom, window.bottom);
}

TEST_F(TabControl, ItemRectsLieSideBySideAndHitTestFindsThem)
{
    const RECT a = ItemRect(0), b = ItemRect(1);
    EXPECT_LE(a.right, b.left);
    EXPECT_EQ(a.top, b.top);
    TCHITTESTINFO hit{{(b.left + b.right) / 2, (b.top + b.bottom) / 2}, 0};
    EXPECT_EQ(SendMessageW(tabs_, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 1);
    EXPECT_NE(hit.flags & TCHT_ONITEM, 0u);
    // A point far below the row of tabs hits no item: the index is -1 and the flags are
    // TCHT_NOWHERE alone.
    hit.pt = POINT{290, 150};
    EXPECT_EQ(SendMessageW(tabs_, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1);
    EXPECT_EQ(hit.flags, static_cast<UINT>(TCHT_NOWHERE));
}

TEST_F(TabControl, NeverTakesTheFocusWithFocusNever)
{
    HWND never = Make(WC_TABCONTROLW, TCS_FOCUSNEVER, 2, {10, 220, 300, 290});
    // Insert always works on tabs_, so the second control gets its own item through a direct
    // message below.
    Insert(u"x", 0);
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<LPWSTR>(u"Script");
    SendMessageW(never, TCM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    // The focus is put on the other control first, so that a click which took it would show.
    SetFocus(tabs_);
    RECT r{};
    SendMessageW(never, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
    ClickAt(never, r.left + 3, r.top + 3);
    EXPECT_EQ(GetFocus(), tabs_);
    ClickTab(1);
    EXPECT_EQ(GetFocus(), tabs_);
}

TEST_F(TabControl, DestroyedInsideItsOwnNotificationStopsThere)
{
    // A static lets the lambda reach the handle without capturing anything.
    static HWND s_tabs;
    s_tabs = tabs_;
    qvtest::Log().answer = [](NMHDR* h) -> LRESULT {
        // The window goes away while the control is still waiting for this answer. It must then
        // stop: the log holds this one notification, with neither TCN_SELCHANGE nor NM_CLICK after
        // it.
        if (h->code == TCN_SELCHANGING) DestroyWindow(s_tabs);
        return 0;
    };
    ClickTab(1);
    EXPECT_FALSE(IsWindow(tabs_));
    EXPECT_EQ(qvtest::Log().Codes(WM_NOTIFY).size(), 1u);
}

} // namespace
