// The trackbar's scroll codes from keys and the mouse, and the progress
// bar's range and clamped positions.
#include "comctl_fixture.h"

namespace {

// Gives each test a trackbar that runs from 1 to 100 and stands at 50, with a tick at every tenth
// position.
class Trackbar : public qvtest::ComctlTest
{
protected:
    void SetUp() override
    {
        ComctlTest::SetUp();
        track_ = Make(TRACKBAR_CLASSW, TBS_TOOLTIPS | TBS_TRANSPARENTBKGND, 2, {10, 10, 210, 40});
        SendMessageW(track_, TBM_SETRANGE, TRUE, MAKELONG(1, 100));
        for (int t = 10; t <= 90; t += 10)
            SendMessageW(track_, TBM_SETTIC, 0, t);
        SendMessageW(track_, TBM_SETPOS, TRUE, 50);
        // Replaces the whole log, so the tests see only what they cause themselves.
        qvtest::Log() = qvtest::ComctlLog{};
    }
    int Position() const { return static_cast<int>(SendMessageW(track_, TBM_GETPOS, 0, 0)); }
    HWND track_ = nullptr;
};

TEST_F(Trackbar, KeysGiveTheirCodesAndTheHandle)
{
    SetFocus(track_);
    // The rows build on each other, starting from 50: a line is 1 and a page is 20, so the
    // position goes 51, 50, 70, 50, 100. At either end the key still sends its code while the
    // position stays put, as with the second VK_RIGHT at 100.
    const struct
    {
        UINT key;
        UINT code;
        int position;
    } cases[] = {
        {VK_RIGHT, TB_LINEDOWN, 51}, {VK_LEFT, TB_LINEUP, 50}, {VK_NEXT, TB_PAGEDOWN, 70},
        {VK_PRIOR, TB_PAGEUP, 50},   {VK_END, TB_BOTTOM, 100}, {VK_RIGHT, TB_LINEDOWN, 100},
        {VK_HOME, TB_TOP, 1},        {VK_UP, TB_LINEUP, 1},
    };
    for (const auto& c : cases) {
        // Cleared for each key, so exactly two entries are expected: the key's own code and
        // TB_ENDTRACK.
        qvtest::Log() = qvtest::ComctlLog{};
        QvHostPressKey(c.key, 0);
        qvtest::RunPending();
        EXPECT_EQ(Position(), c.position) << c.key;
        const std::vector<qvtest::Told>& told = qvtest::Log().told;
        ASSERT_EQ(told.size(), 2u) << c.key;
        EXPECT_EQ(told[0].message, static_cast<UINT>(WM_HSCROLL));
        EXPECT_EQ(told[0].code, c.code);
        EXPECT_EQ(told[0].from, track_);
        EXPECT_EQ(told[1].code, static_cast<UINT>(TB_ENDTRACK));
    }
}

TEST_F(Trackbar, DraggingTheThumbTracksAndEndsWithItsPosition)
{
    RECT thumb{}, channel{};
    SendMessageW(track_, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    SendMessageW(track_, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    const int y = (thumb.top + thumb.bottom) / 2;
    POINT p = ScreenPoint(track_, (thumb.left + thumb.right) / 2, y);
    QvHostMouseMove(p.x, p.y);
    QvHostMouseButton(QV_MOUSE_LEFT, TRUE);
    qvtest::RunPending();
    HWND tip = reinterpret_cast<HWND>(SendMessageW(track_, TBM_GETTOOLTIPS, 0, 0));
    ASSERT_NE(tip, nullptr);
    // The channel's right end stands for the highest position, so the thumb stops at 100.
    p = ScreenPoint(track_, channel.right, y);
    QvHostMouseMove(p.x, p.y);
    qvtest::RunPending();
    EXPECT_TRUE(IsWindowVisible(tip)) << "the position shows while dragging";
    QvHostMouseButton(QV_MOUSE_LEFT, FALSE);
    qvtest::RunPending();
    EXPECT_FALSE(IsWindowVisible(tip));
    EXPECT_EQ(Position(), 100);
    const std::vector<qvtest::Told>& told = qvtest::Log().told;
    // The single move gives one TB_THUMBTRACK. Releasing the button adds TB_THUMBPOSITION and then
    // TB_ENDTRACK.
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told[0].code, static_cast<UINT>(TB_THUMBTRACK));
    EXPECT_EQ(told[0].position, 100);
    EXPECT_EQ(told[1].code, static_cast<UINT>(TB_THUMBPOSITION));
    EXPECT_EQ(told[1].position, 100);
    EXPECT_EQ(told[2].code, static_cast<UINT>(TB_ENDTRACK));
}

TEST_F(Trackbar, AClickBesideTheThumbPagesTowardsIt)
{
    RECT channel{};
    SendMessageW(track_, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    // Two pixels inside the channel's left end is far from the thumb, yet the click moves it by
    // one page only, from 50 to 30.
    ClickAt(track_, channel.left + 2, (channel.top + channel.bottom) / 2);
    EXPECT_EQ(Position(), 30);
    EXPECT_EQ(qvtest::Log().Codes(WM_HSCROLL), (std::vector<UINT>{TB_PAGEUP, TB_ENDTRACK}));
}

TEST_F(Trackbar, RangeTicksAndPositionsStayInside)
{
    // The nine ticks from 10 to 90 plus one at each end make 11. TBM_GETTIC leaves the ends out,
    // so its index 0 is the tick at 10.
    EXPECT_EQ(SendMessageW(track_, TBM_GETNUMTICS, 0, 0), 11);
    EXPECT_EQ(SendMessageW(track_, TBM_GETTIC, 0, 0), 10);
    EXPECT_EQ(SendMessageW(track_, TBM_GETTIC, 99, 0), -1);
    EXPECT_FALSE(SendMessageW(track_, TBM_SETTIC, 0, 500));
    SendMessageW(track_, TBM_SETPOS, TRUE, 500);
    EXPECT_EQ(Position(), 100);
    // Lowering the maximum below the current position pulls the position down with it, from 100 to
    // 12.
    SendMessageW(track_, TBM_SETRANGEMAX, TRUE, 12);
    EXPECT_EQ(Position(), 12);
    EXPECT_TRUE(qvtest::Log().told.empty()) << "what the program sets is not announced";
}

// Uses no fixture: the bar is a popup without a parent, so the test has to destroy it itself.
TEST(ProgressBar, RangesAndPositionsAreClamped)
{
    HWND bar = CreateWindowExW(0, PROGRESS_CLASSW, u"", WS_POPUP, 0, 0, 200, 20, nullptr, nullptr,
                               nullptr, nullptr);
    ASSERT_NE(bar, nullptr);
    // The return value is the range before the call, here the default of 0 to 100, with the low
    // end in the low word.
    EXPECT_EQ(SendMessageW(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 1024)), MAKELONG(0, 100));
    PBRANGE range{};
    // FALSE asks for the high end as the return value. The record receives both ends and may be
    // null, as in the later call.
    EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range)), 1024);
    EXPECT_EQ(range.iLow, 0);
    EXPECT_EQ(range.iHigh, 1024);
    // The short form holds unsigned 16-bit ends: 40000 stays 40000.
    SendMessageW(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 40000));
    EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, FALSE, 0), 40000);
    SendMessageW(bar, PBM_SETRANGE32, 0, 500);
    const struct
    {
        int set;
        int kept;
    } cases[] = {{250, 250}, {-3, 0}, {501, 500}, {500, 500}, {0, 0}};
    for (const auto& c : cases) {
        // -3 is sent as a huge unsigned value. The control must read it as signed, so that it is
        // clamped to 0 and not to 500.
        SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(c.set), 0);
        EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), c.kept) << c.set;
    }
    SendMessageW(bar, PBM_SETPOS, 100, 0);
    // Returns the position before the step, 100. The sum of 1100 is then clamped to 500.
    EXPECT_EQ(SendMessageW(bar, PBM_DELTAPOS, 1000, 0), 100);
    EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 500);
    DestroyWindow(bar);
}

} // namespace
