// The up-down control: steps offered to the parent before they are made,
// the range, the buddy's number, and the acceleration by hold time.
#include "comctl_fixture.h"

namespace {

// Pairs an edit with an up-down control that writes its number there. The range is left to each
// test, and the arrows are pressed with the simulated mouse, so the steps take the same path as a
// user's.
class UpDown : public qvtest::ComctlTest
{
protected:
    void SetUp() override
    {
        ComctlTest::SetUp();
        edit_ = Make(u"Edit", WS_BORDER, 7053, {10, 10, 90, 32}, u"");
        updown_ = Make(UPDOWN_CLASSW, UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_NOTHOUSANDS, 7054,
                       {0, 0, 16, 22});
        // Without UDS_AUTOBUDDY the control has no partner until it is given one.
        SendMessageW(updown_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit_), 0);
    }
    // Leaves the button down until Release, so that a test can hold the arrow for a time. The up
    // arrow is the upper half, hence a point 2 pixels from the top or 3 from the bottom.
    void Press(bool up)
    {
        RECT r;
        GetClientRect(updown_, &r);
        const POINT p = ScreenPoint(updown_, r.right / 2, up ? 2 : r.bottom - 3);
        QvHostMouseMove(p.x, p.y);
        QvHostMouseButton(QV_MOUSE_LEFT, TRUE);
        qvtest::RunPending();
    }
    void Release()
    {
        QvHostMouseButton(QV_MOUSE_LEFT, FALSE);
        qvtest::RunPending();
    }
    std::u16string Buddy() const
    {
        WCHAR text[32] = {};
        GetWindowTextW(edit_, text, 32);
        return text;
    }
    // Lists the steps offered to the parent in order, not the ones made: a refused step is in the
    // list too.
    std::vector<int> Steps() const
    {
        std::vector<int> steps;
        for (const qvtest::Told& t : qvtest::Log().told)
            if (t.message == WM_NOTIFY && t.code == UDN_DELTAPOS) steps.push_back(t.position);
        return steps;
    }
    HWND edit_ = nullptr;
    HWND updown_ = nullptr;
};

TEST_F(UpDown, TheDefaultRangeRunsDownSoTheUpArrowStepsByMinusOne)
{
    HWND plain = Make(UPDOWN_CLASSW, 0, 7055, {200, 10, 216, 32});
    // The low word is the upper end and the high word the lower, so the range runs from 100 to 0.
    // Up moves towards the upper end, which here means counting down.
    EXPECT_EQ(SendMessageW(plain, UDM_GETRANGE, 0, 0), MAKELONG(0, 100));
    RECT r;
    GetClientRect(plain, &r);
    ClickAt(plain, r.right / 2, 2);
    ClickAt(plain, r.right / 2, r.bottom - 3);
    EXPECT_EQ(Steps(), (std::vector<int>{-1, 1}));
}

TEST_F(UpDown, DeltaPosComesFirstAndANonZeroAnswerCancels)
{
    SendMessageW(updown_, UDM_SETRANGE32, 1, 70);
    SendMessageW(updown_, UDM_SETPOS32, 0, 10);
    EXPECT_EQ(Buddy(), u"10");
    Press(true);
    Release();
    EXPECT_EQ(Buddy(), u"11");
    const std::vector<qvtest::Told>& told = qvtest::Log().told;
    // One press and release logs the offer, then WM_VSCROLL with the new position, and at the end
    // SB_ENDSCROLL from the release.
    ASSERT_GE(told.size(), 3u);
    EXPECT_EQ(told[0].code, UDN_DELTAPOS);
    EXPECT_EQ(told[1].message, static_cast<UINT>(WM_VSCROLL));
    EXPECT_EQ(told[1].code, static_cast<UINT>(SB_THUMBPOSITION));
    EXPECT_EQ(told[1].position, 11);
    EXPECT_EQ(told[1].from, updown_);
    EXPECT_EQ(told.back().code, static_cast<UINT>(SB_ENDSCROLL));

    qvtest::Log() = qvtest::ComctlLog{};
    qvtest::Log().answer = [](NMHDR*) -> LRESULT { return 1; };
    Press(true);
    Release();
    EXPECT_EQ(Buddy(), u"11");
    // The refused step sends no SB_THUMBPOSITION, but letting go of the button is still reported.
    EXPECT_EQ(qvtest::Log().Codes(WM_VSCROLL), (std::vector<UINT>{SB_ENDSCROLL}));
}

TEST_F(UpDown, StepsStopAtTheEndsAndTypedValuesOutsideTheRangeStay)
{
    // This message packs the upper end first: 70 in the low word, 1 in the high word.
    SendMessageW(updown_, UDM_SETRANGE, 0, MAKELPARAM(70, 1));
    LONG lower = 0, upper = 0;
    SendMessageW(updown_, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower),
                 reinterpret_cast<LPARAM>(&upper));
    EXPECT_EQ(lower, 1);
    EXPECT_EQ(upper, 70);
    SendMessageW(updown_, UDM_SETPOS32, 0, 69);
    // The first press goes from 69 to 70; the second has no room left and must not wrap round to
    // 1.
    Press(true);
    Release();
    Press(true);
    Release();
    EXPECT_EQ(Buddy(), u"70");

    SetWindowTextW(edit_, u"500");
    BOOL error = FALSE;
    SendMessageW(updown_, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error));
    EXPECT_TRUE(error);
    // The older message has no error pointer and reports the unusable text in its high word.
    EXPECT_NE(HIWORD(SendMessageW(updown_, UDM_GETPOS, 0, 0)), 0);
    EXPECT_EQ(Buddy(), u"500") << "reading the position leaves the typed text";
    SendMessageW(updown_, UDM_SETPOS32, 0, 500);
    EXPECT_EQ(Buddy(), u"70") << "a position the program sets is kept in the range";
}

TEST_F(UpDown, HoldingAnArrowSpeedsUpAfterOneSecond)
{
    SendMessageW(updown_, UDM_SETRANGE32, 80, 1200);
    SendMessageW(updown_, UDM_SETPOS32, 0, 100);
    // Each pair is seconds held and step size. They are given in the wrong order on purpose of the
    // check below: the first step must be 5, though the entry for 50 stands first.
    UDACCEL accels[] = {{1, 50}, {0, 5}};
    ASSERT_TRUE(SendMessageW(updown_, UDM_SETACCEL, 2, reinterpret_cast<LPARAM>(accels)));
    Press(true);
    qvtest::Wait(1500, 20);
    Release();
    const std::vector<int> steps = Steps();
    ASSERT_GT(steps.size(), 3u);
    EXPECT_EQ(steps.front(), 5);
    EXPECT_EQ(steps.back(), 50);
    // Splits the steps at the first 50; all before it must be 5 and all after it 50, so the speed
    // changes once and does not fall back.
    const auto firstFast = std::find(steps.begin(), steps.end(), 50);
    EXPECT_TRUE(std::all_of(steps.begin(), firstFast, [](int s) { return s == 5; }));
    EXPECT_TRUE(std::all_of(firstFast, steps.end(), [](int s) { return s == 50; }));
    // Adds up the offered steps, since their number depends on timing: twenty of 5 and ten of 50
    // would give 100 + 100 + 500 = 700.
    int total = 100;
    for (int s : steps)
        total += s;
    EXPECT_EQ(
        Buddy(), std::u16string(u"") + [&] {
            std::u16string t;
            for (char c : std::to_string(total))
                t.push_back(static_cast<char16_t>(c));
            return t;
        }());
    EXPECT_FALSE(SendMessageW(updown_, UDM_SETACCEL, 0, reinterpret_cast<LPARAM>(accels)));
    EXPECT_FALSE(SendMessageW(updown_, UDM_SETACCEL, 2, 0));
}

TEST_F(UpDown, TheBuddyMakesRoomAndShowsThousandsUnlessTold)
{
    RECT edit, arrows;
    GetWindowRect(edit_, &edit);
    GetWindowRect(updown_, &arrows);
    // UDS_ALIGNRIGHT places the arrows at the right end of the edit's old area and narrows the
    // edit, so the two meet without overlapping.
    EXPECT_EQ(arrows.left, edit.right);
    EXPECT_EQ(arrows.top, edit.top);
    HWND other = Make(u"Edit", 0, 1, {10, 100, 90, 120});
    HWND grouped = Make(UPDOWN_CLASSW, UDS_SETBUDDYINT, 2, {100, 100, 116, 120});
    // The separator comes from the locale, so it is fixed before the number is written and given
    // back at the end, or later tests would inherit it.
    QvSetLocalePreset("en-US");
    SendMessageW(grouped, UDM_SETBUDDY, reinterpret_cast<WPARAM>(other), 0);
    SendMessageW(grouped, UDM_SETRANGE32, 0, 5000);
    SendMessageW(grouped, UDM_SETPOS32, 0, 1200);
    WCHAR text[16] = {};
    GetWindowTextW(other, text, 16);
    EXPECT_EQ(std::u16string(text), u"1,200");
    // The position is read back through the buddy's text, and the comma must not end the number at
    // 1.
    EXPECT_EQ(SendMessageW(grouped, UDM_GETPOS32, 0, 0), 1200);
    QvSetLocalePreset(nullptr);
}

TEST_F(UpDown, AnAutomaticBuddyIsTheControlMadeJustBefore)
{
    // The edit has to be created directly before the up-down control; with another control in
    // between, that one would be chosen.
    HWND edit = Make(u"Edit", WS_BORDER, 8557, {10, 200, 90, 222});
    HWND updown =
        Make(UPDOWN_CLASSW, UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT, 7402, {0, 0, 16, 22});
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(updown, UDM_GETBUDDY, 0, 0)), edit);
    SendMessageW(updown, UDM_SETRANGE, 0, MAKELPARAM(999, 2));
    SendMessageW(updown, UDM_SETPOS, 0, MAKELPARAM(998, 0));
    WCHAR text[8] = {};
    GetWindowTextW(edit, text, 8);
    EXPECT_EQ(std::u16string(text), u"998");
}

TEST_F(UpDown, TheBuddysArrowKeysStepWithArrowKeys)
{
    HWND edit = Make(u"Edit", WS_BORDER, 8576, {10, 200, 90, 222});
    HWND updown =
        Make(UPDOWN_CLASSW, UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ARROWKEYS, 7403, {0, 0, 16, 22});
    SendMessageW(updown, UDM_SETRANGE32, 1, 99);
    SendMessageW(updown, UDM_SETPOS32, 0, 5);
    SetFocus(edit);
    QvHostPressKey(VK_UP, 0);
    QvHostPressKey(VK_UP, 0);
    QvHostPressKey(VK_DOWN, 0);
    qvtest::RunPending();
    // From 5 the keys lead to 6, 7 and back to 6.
    EXPECT_EQ(GetDlgItemInt(parent_, 8576, nullptr, FALSE), 6u);
    EXPECT_EQ(Steps(), (std::vector<int>{1, 1, -1}));
    SetFocus(edit_);
    QvHostPressKey(VK_UP, 0);
    qvtest::RunPending();
    // No position was set in this test, so the edit is still empty, and a step made by the key
    // would have put a number there.
    EXPECT_EQ(Buddy(), u"") << "without the style the keys stay the edit's";
}

TEST_F(UpDown, DestroyedInsideDeltaPosStopsThere)
{
    static HWND s_updown;
    s_updown = updown_;
    qvtest::Log().answer = [](NMHDR*) -> LRESULT {
        DestroyWindow(s_updown);
        return 0;
    };
    Press(true);
    Release();
    EXPECT_FALSE(IsWindow(updown_));
    const std::vector<UINT> codes = qvtest::Log().Codes(WM_VSCROLL);
    // The step was offered but not carried out: no new position may be reported by a control that
    // the answer destroyed.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), static_cast<UINT>(SB_THUMBPOSITION)), 0);
}

} // namespace
