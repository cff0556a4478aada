// The status bar (docking, parts, texts, a subclass's background) and the
// header control (items, layout, the parent's veto).
#include "comctl_fixture.h"

namespace {

// Gives each test a fresh status bar, child of the inherited parent_ window, and a way to read
// back the text of one part.
class StatusBar : public qvtest::ComctlTest
{
protected:
    void SetUp() override
    {
        ComctlTest::SetUp();
        // Position and size are all zero because a status bar works out its own place from the
        // parent's client area. The base SetUp runs first since parent_ belongs to the base class.
        bar_ = CreateWindowExW(0, STATUSCLASSNAMEW, u"", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0,
                               0, 0, 0, parent_, reinterpret_cast<HMENU>(1), nullptr, nullptr);
    }
    // Asks for the length first, then fetches the text into a buffer of that size. The low word of
    // the reply is the length and the high word the drawing type, so only LOWORD may size the
    // buffer. For " Ready" the length is 6: the buffer gets 7 units to hold the terminator and is
    // then cut back to 6.
    std::u16string PartText(int part) const
    {
        const LRESULT n = SendMessageW(bar_, SB_GETTEXTLENGTHW, static_cast<WPARAM>(part), 0);
        std::u16string text(LOWORD(n) + 1u, u'\0');
        SendMessageW(bar_, SB_GETTEXTW, static_cast<WPARAM>(part),
                     reinterpret_cast<LPARAM>(text.data()));
        text.resize(LOWORD(n));
        return text;
    }
    HWND bar_ = nullptr;
};

TEST_F(StatusBar, DocksAlongTheParentsBottomAndFollowsItsSize)
{
    RECT r, parent;
    GetWindowRect(bar_, &r);
    GetClientRect(parent_, &parent);
    // GetWindowRect answers in screen coordinates and GetClientRect in client ones, so these
    // direct comparisons need the parent's client area to start at the screen's origin.
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, parent.right);
    EXPECT_EQ(r.bottom, parent.bottom);
    EXPECT_GE(r.bottom - r.top, 18);
    EXPECT_LE(r.bottom - r.top, 26);
    MoveWindow(parent_, 0, 0, 500, 200, TRUE);
    // WM_SIZE makes the bar dock again. It measures the parent itself, so zero arguments are
    // enough.
    SendMessageW(bar_, WM_SIZE, 0, 0);
    GetWindowRect(bar_, &r);
    EXPECT_EQ(r.right, 500);
    EXPECT_EQ(r.bottom, 200);
}

TEST_F(StatusBar, PartsHoldTheirTexts)
{
    // Each value is the right edge of a part in client coordinates, and -1 stretches the last part
    // to the bar's own right end. Part 1 thus runs from 200 to 250.
    const int edges[] = {200, 250, 300, 350, -1};
    ASSERT_TRUE(SendMessageW(bar_, SB_SETPARTS, 5, reinterpret_cast<LPARAM>(edges)));
    int got[5] = {};
    EXPECT_EQ(SendMessageW(bar_, SB_GETPARTS, 5, reinterpret_cast<LPARAM>(got)), 5);
    EXPECT_EQ(got[3], 350);
    ASSERT_TRUE(SendMessageW(bar_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(u" Ready")));
    // The drawing type travels in the same argument as the part index, which sits in the low byte.
    // It comes back below in the high word of the text length.
    ASSERT_TRUE(
        SendMessageW(bar_, SB_SETTEXTW, 3 | SBT_NOBORDERS, reinterpret_cast<LPARAM>(u" NUM ")));
    EXPECT_EQ(PartText(0), u" Ready");
    EXPECT_EQ(PartText(3), u" NUM ");
    EXPECT_EQ(HIWORD(SendMessageW(bar_, SB_GETTEXTLENGTHW, 3, 0)), SBT_NOBORDERS);
    RECT part{};
    ASSERT_TRUE(SendMessageW(bar_, SB_GETRECT, 1, reinterpret_cast<LPARAM>(&part)));
    // The left edge only has to lie beyond 200, which leaves room for a gap between parts, while
    // the right edge must be exactly 250.
    EXPECT_GT(part.left, 200);
    EXPECT_EQ(part.right, 250);
    // Refused in turn: a part beyond the five that exist, a count of zero parts, a null array of
    // edges, and the rectangle of a part that does not exist.
    EXPECT_FALSE(SendMessageW(bar_, SB_SETTEXTW, 7, reinterpret_cast<LPARAM>(u"x")));
    EXPECT_FALSE(SendMessageW(bar_, SB_SETPARTS, 0, reinterpret_cast<LPARAM>(edges)));
    EXPECT_FALSE(SendMessageW(bar_, SB_SETPARTS, 3, 0));
    EXPECT_FALSE(SendMessageW(bar_, SB_GETRECT, 9, reinterpret_cast<LPARAM>(&part)));

    // Simple mode shows a single part and reports a count of 1. It must leave the stored parts
    // alone, which the last check proves by reading part 0 again.
    SendMessageW(bar_, SB_SIMPLE, TRUE, 0);
    EXPECT_TRUE(SendMessageW(bar_, SB_ISSIMPLE, 0, 0));
    EXPECT_EQ(SendMessageW(bar_, SB_GETPARTS, 0, 0), 1);
    SendMessageW(bar_, SB_SIMPLE, FALSE, 0);
    EXPECT_EQ(PartText(0), u" Ready") << "the parts come back as they were";
}

// The procedure that RedBackground replaced. It is a global because a window procedure is handed
// no context of its own.
WNDPROC g_previous = nullptr;
// Fills the whole client area on WM_ERASEBKGND and returns 1 to say that the background is done.
// Other messages go on to the replaced procedure, so the bar still does its own painting and
// answers its SB_ messages.
LRESULT CALLBACK RedBackground(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_ERASEBKGND) {
        RECT r;
        GetClientRect(w, &r);
        HBRUSH red = CreateSolidBrush(RGB(200, 0, 0));
        FillRect(reinterpret_cast<HDC>(wp), &r, red);
        DeleteObject(red);
        return 1;
    }
    return CallWindowProcW(g_previous, w, m, wp, lp);
}

TEST_F(StatusBar, ASubclassPaintsTheBackground)
{
    g_previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(bar_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RedBackground)));
    SendMessageW(bar_, SB_SETTEXTW, SBT_NOBORDERS, reinterpret_cast<LPARAM>(u""));
    // TRUE asks for the background to be erased as well, and UpdateWindow paints at once, so the
    // pixel can be read without running a message loop.
    InvalidateRect(bar_, nullptr, TRUE);
    UpdateWindow(bar_);
    HDC dc = GetDC(bar_);
    EXPECT_EQ(GetPixel(dc, 100, 10), RGB(200, 0, 0));
    ReleaseDC(bar_, dc);
}

// Builds a header 400 wide with three items of 100 each, so the dividers lie at 100, 200 and 300.
// The rectangles, clicks and drags in the tests rely on these numbers.
class Header : public qvtest::ComctlTest
{
protected:
    void SetUp() override
    {
        ComctlTest::SetUp();
        header_ = Make(WC_HEADERW, HDS_BUTTONS, 5, {0, 0, 400, 20});
        for (const char16_t* t : {u"Name", u"Start value", u"Unit"}) {
            HDITEMW item{};
            item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
            item.pszText = const_cast<LPWSTR>(t);
            item.cxy = 100;
            item.fmt = HDF_LEFT | HDF_STRING;
            // An index past the end appends, so 99 keeps the items in the order of the list.
            SendMessageW(header_, HDM_INSERTITEMW, 99, reinterpret_cast<LPARAM>(&item));
        }
    }
    HWND header_ = nullptr;
};

TEST_F(Header, ItemsLayoutAndClicks)
{
    EXPECT_EQ(SendMessageW(header_, HDM_GETITEMCOUNT, 0, 0), 3);
    // Six units hold five characters and the terminator, so "Start value" comes back as "Start".
    WCHAR text[6] = {};
    HDITEMW got{};
    got.mask = HDI_TEXT | HDI_WIDTH;
    got.pszText = text;
    got.cchTextMax = 6;
    ASSERT_TRUE(SendMessageW(header_, HDM_GETITEMW, 1, reinterpret_cast<LPARAM>(&got)));
    EXPECT_EQ(std::u16string(text), u"Start");
    EXPECT_EQ(got.cxy, 100);
    EXPECT_FALSE(SendMessageW(header_, HDM_GETITEMW, 3, reinterpret_cast<LPARAM>(&got)));
    EXPECT_FALSE(SendMessageW(header_, HDM_GETITEMW, 0, 0));

    // The header claims a strip at the top of the area: place receives its position and height,
    // and area.top moves down by that height to leave the rest for the content.
    RECT area{0, 0, 400, 300};
    WINDOWPOS place{};
    HDLAYOUT layout{&area, &place};
    ASSERT_TRUE(SendMessageW(header_, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout)));
    EXPECT_EQ(place.y, 0);
    EXPECT_EQ(area.top, place.cy);
    EXPECT_GT(place.cy, 10);

    RECT second{};
    ASSERT_TRUE(SendMessageW(header_, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second)));
    EXPECT_EQ(second.left, 100);
    EXPECT_EQ(second.right, 200);
    // x = 150 is the middle of the second item, well away from the dividers at 100 and 200, so
    // this is an item click and not the start of a drag.
    ClickAt(header_, 150, 10);
    EXPECT_EQ(qvtest::Log().Codes(WM_NOTIFY), (std::vector<UINT>{HDN_ITEMCLICKW}));
}

TEST_F(Header, TheParentRefusesAChangeOfWidth)
{
    // A nonzero answer to HDN_ITEMCHANGINGW refuses the change. The comparison gives 1 for that
    // code and 0 for the others.
    qvtest::Log().answer = [](NMHDR* h) -> LRESULT { return h->code == HDN_ITEMCHANGINGW; };
    HDITEMW item{};
    item.mask = HDI_WIDTH;
    item.cxy = 40;
    EXPECT_FALSE(SendMessageW(header_, HDM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    RECT first{};
    SendMessageW(header_, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
    EXPECT_EQ(first.right, 100);
    // The same record is sent again without the hook, which shows that only the parent's answer
    // had stopped it.
    qvtest::Log().answer = nullptr;
    EXPECT_TRUE(SendMessageW(header_, HDM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    SendMessageW(header_, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
    EXPECT_EQ(first.right, 40);
    const std::vector<UINT> codes = qvtest::Log().Codes(WM_NOTIFY);
    EXPECT_EQ(codes.back(), HDN_ITEMCHANGEDW);
}

TEST_F(Header, DraggingADividerTracksTheWidth)
{
    // The drag starts on the first item's right divider at 100 and ends 30 further on, so the
    // width becomes 130. The host's mouse calls take screen coordinates, hence the conversion.
    const POINT from = ScreenPoint(header_, 100, 10), to = ScreenPoint(header_, 130, 10);
    QvHostMouseMove(from.x, from.y);
    QvHostMouseButton(QV_MOUSE_LEFT, TRUE);
    QvHostMouseMove(to.x, to.y);
    QvHostMouseButton(QV_MOUSE_LEFT, FALSE);
    qvtest::RunPending();
    RECT first{};
    SendMessageW(header_, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
    EXPECT_EQ(first.right, 130);
    const std::vector<UINT> codes = qvtest::Log().Codes(WM_NOTIFY);
    // This must be an ASSERT: front() and back() on an empty vector are undefined.
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front(), HDN_BEGINTRACKW);
    EXPECT_EQ(codes.back(), HDN_ENDTRACKW);
}

} // namespace
