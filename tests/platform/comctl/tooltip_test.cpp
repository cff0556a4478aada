// Tooltips: texts asked of the owner at each showing once the pointer has
// rested on a tool for the initial delay, and hidden when it leaves.
#include "comctl_fixture.h"

#include <cstring>

namespace {

// How the owner answers TTN_GETDISPINFOW.
enum class Answer
{
    // The text is copied into the record's own szText array, which limits its length.
    InField,
    // lpszText is pointed at the owner's storage, so the length is not limited by the record.
    ByPointer,
    // No text is given, and so no tip appears.
    Nothing
};

// Holds both what a test wants AnswerTip to do and what AnswerTip saw when it was asked. SetUp
// replaces it whole, so nothing carries over between tests.
struct Asked
{
    int times = 0;
    LPARAM param = 0;
    UINT_PTR id = 0;
    Answer answer = Answer::InField;
    std::u16string text = u"Open a document";
    bool destroyTip = false;
    HWND tip = nullptr;
};
Asked g_asked;

// Installed as the log's answer hook. It reacts only to TTN_GETDISPINFOW, records who asked, and
// then fills the record in the way g_asked.answer selects.
LRESULT AnswerTip(NMHDR* header)
{
    if (header->code != TTN_GETDISPINFOW) return 0;
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(header);
    ++g_asked.times;
    g_asked.param = info->lParam;
    g_asked.id = header->idFrom;
    // Done before the answer is filled in, so the tooltip gets an ordinary reply although its
    // window no longer exists.
    if (g_asked.destroyTip) DestroyWindow(g_asked.tip);
    // The tooltip reads the text after this function has returned, so the string must outlive the
    // call. It stays valid until the next answer by pointer.
    static std::u16string kept;
    switch (g_asked.answer) {
    case Answer::InField: {
        // szText holds 80 units, and one is kept for the terminator: 100 characters are cut to 79,
        // shorter texts are copied whole.
        const size_t n = std::min<size_t>(g_asked.text.size(), 79);
        std::memcpy(info->szText, g_asked.text.data(), n * sizeof(WCHAR));
        info->szText[n] = 0;
        info->lpszText = info->szText;
        return 1;
    }
    case Answer::ByPointer:
        kept = g_asked.text;
        info->lpszText = kept.data();
        return 1;
    case Answer::Nothing:
        info->lpszText = nullptr;
        info->szText[0] = 0;
        return 0;
    }
    return 0;
}

std::u16string TextOf(HWND w)
{
    WCHAR text[512] = {};
    GetWindowTextW(w, text, 512);
    return text;
}

// Makes a static control as the tool and a tooltip owned by the parent, but registers no tool.
// Each test adds the record it needs, usually the one from ToolRecord.
class Tooltips : public qvtest::ComctlTest
{
protected:
    void SetUp() override
    {
        ComctlTest::SetUp();
        g_asked = Asked{};
        qvtest::Log().answer = AnswerTip;
        tool_ = Make(u"Static", SS_NOTIFY, 7, {20, 20, 120, 50}, u"tool");
        tip_ = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, parent_,
                               nullptr, nullptr, nullptr);
        g_asked.tip = tip_;
        SendMessageW(tip_, TTM_ACTIVATE, TRUE, 0);
    }
    // TTF_IDISHWND says that uId is a window handle, and TTF_SUBCLASS lets the tooltip watch that
    // window's mouse messages itself, so nothing has to be relayed. The default text makes it ask
    // the owner. lParam comes back in that request, where the first test checks it.
    TOOLINFOW ToolRecord(LPWSTR text = LPSTR_TEXTCALLBACKW) const
    {
        TOOLINFOW ti{};
        ti.cbSize = sizeof ti;
        ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        ti.hwnd = parent_;
        ti.uId = reinterpret_cast<UINT_PTR>(tool_);
        ti.lpszText = text;
        ti.lParam = 1960;
        return ti;
    }
    BOOL AddTool(TOOLINFOW ti)
    {
        return static_cast<BOOL>(
            SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
    }
    // The delay is read from the control, so the waits in the tests follow whatever value it uses.
    UINT Initial() const
    {
        return static_cast<UINT>(SendMessageW(tip_, TTM_GETDELAYTIME, TTDT_INITIAL, 0));
    }
    HWND tool_ = nullptr;
    HWND tip_ = nullptr;
};

TEST_F(Tooltips, TheTextIsAskedAtShowTimeOnceTheDelayHasPassed)
{
    // "given" is what the owner holds and "shown" what the tip displays. The same 100 characters
    // are cut to 79 through the field but arrive whole through the pointer.
    const struct
    {
        Answer answer;
        std::u16string given;
        std::u16string shown; // empty: no tip
    } cases[] = {
        {Answer::InField, u"Save the document", u"Save the document"},
        {Answer::ByPointer, u"Print the report", u"Print the report"},
        {Answer::InField, std::u16string(100, u'x'), std::u16string(79, u'x')},
        {Answer::ByPointer, std::u16string(100, u'y'), std::u16string(100, u'y')},
        {Answer::Nothing, u"", u""},
    };
    ASSERT_TRUE(AddTool(ToolRecord()));
    for (const auto& c : cases) {
        g_asked.times = 0;
        g_asked.answer = c.answer;
        g_asked.text = c.given;
        MoveTo(tool_, 30, 10);
        // Stops 100 ms short of the delay to prove that nothing is asked early. The 150 ms that
        // follow end 50 ms past it.
        qvtest::Wait(Initial() - 100);
        EXPECT_EQ(g_asked.times, 0) << "asked before the delay";
        EXPECT_FALSE(IsWindowVisible(tip_));
        qvtest::Wait(150);
        EXPECT_EQ(g_asked.times, 1);
        EXPECT_EQ(g_asked.param, 1960);
        EXPECT_EQ(g_asked.id, reinterpret_cast<UINT_PTR>(tool_));
        // With no text the owner is still asked once, but the tip stays hidden.
        EXPECT_EQ(IsWindowVisible(tip_) != FALSE, !c.shown.empty());
        if (!c.shown.empty()) {
            EXPECT_EQ(TextOf(tip_), c.shown);
        }
        // Leaving the tool hides the tip and also readies it for the next case, which needs the
        // pointer to enter the tool anew.
        MoveTo(parent_, 300, 200);
        qvtest::Wait(200);
        EXPECT_FALSE(IsWindowVisible(tip_)) << "the tip stays after the pointer left";
    }
}

TEST_F(Tooltips, EachShowingAsksAgainAndTheTipPopsAfterItsTime)
{
    ASSERT_TRUE(AddTool(ToolRecord()));
    MoveTo(tool_, 30, 10);
    qvtest::Wait(Initial() + 100);
    ASSERT_TRUE(IsWindowVisible(tip_));
    const UINT autopop = static_cast<UINT>(SendMessageW(tip_, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0));
    qvtest::Wait(autopop + 100, 250);
    EXPECT_FALSE(IsWindowVisible(tip_));
    const std::vector<UINT> codes = qvtest::Log().Codes(WM_NOTIFY);
    EXPECT_NE(std::find(codes.begin(), codes.end(), TTN_SHOW), codes.end());
    EXPECT_NE(std::find(codes.begin(), codes.end(), TTN_POP), codes.end());
    // The pointer has to leave and come back before the tip shows again. The count of 2 then
    // proves that the first text was not reused.
    MoveTo(parent_, 300, 200);
    qvtest::Wait(200);
    MoveTo(tool_, 40, 10);
    qvtest::Wait(Initial() + 100);
    EXPECT_EQ(g_asked.times, 2);
    EXPECT_TRUE(IsWindowVisible(tip_));
}

TEST_F(Tooltips, AClickHidesTheTipAndLeavingForTheDesktopCancelsIt)
{
    ASSERT_TRUE(AddTool(ToolRecord()));
    MoveTo(tool_, 30, 10);
    qvtest::Wait(Initial() + 100);
    ASSERT_TRUE(IsWindowVisible(tip_));
    ClickAt(tool_, 30, 10);
    EXPECT_FALSE(IsWindowVisible(tip_));
    // The pointer still rests on the tool, and even another full delay must not bring the tip back
    // after a click.
    qvtest::Wait(Initial() + 100);
    EXPECT_FALSE(IsWindowVisible(tip_)) << "no tip again until the pointer leaves the tool";

    MoveTo(parent_, 300, 200);
    qvtest::Wait(200);
    MoveTo(tool_, 30, 12);
    // The pointer leaves 100 ms before the tip is due. The next 300 ms run past that moment, so a
    // timer left running would show itself.
    qvtest::Wait(Initial() - 100);
    QvHostMouseLeave();
    qvtest::Wait(300);
    EXPECT_FALSE(IsWindowVisible(tip_));
}

TEST_F(Tooltips, FixedTextsAndMnemonicMarks)
{
    // Without TTS_NOPREFIX the tip drops the "&" mark and cuts the text at the tab, so
    // "&Open\tCtrl+O" shows as "Open".
    SetWindowLongW(tip_, GWL_STYLE, GetWindowLongW(tip_, GWL_STYLE) & ~TTS_NOPREFIX);
    ASSERT_TRUE(AddTool(ToolRecord(const_cast<LPWSTR>(u"&Open\tCtrl+O"))));
    MoveTo(tool_, 30, 10);
    qvtest::Wait(Initial() + 100);
    ASSERT_TRUE(IsWindowVisible(tip_));
    EXPECT_EQ(TextOf(tip_), u"Open");
    EXPECT_EQ(g_asked.times, 0) << "a fixed text asks no one";

    WCHAR buffer[4] = {};
    TOOLINFOW ti = ToolRecord(buffer);
    // The 4 is the buffer's size with the terminator. The "&" is still there because the tool
    // keeps its text as given and only the display is stripped.
    SendMessageW(tip_, TTM_GETTEXTW, 4, reinterpret_cast<LPARAM>(&ti));
    EXPECT_EQ(std::u16string(buffer), u"&Op") << "cut at the buffer's size";
}

TEST_F(Tooltips, ToolRecordsOfAWrongSizeAreRefused)
{
    TOOLINFOW ti = ToolRecord();
    // cbSize tells the control which form of the record it was given. A size it does not accept
    // must add nothing, hence the count of 0 afterwards.
    for (UINT size : {0u, 40u, 60u, 80u}) {
        ti.cbSize = size;
        EXPECT_FALSE(AddTool(ti)) << size;
    }
    EXPECT_EQ(SendMessageW(tip_, TTM_GETTOOLCOUNT, 0, 0), 0);
    // The oldest form of the record ends before lParam, and it is still accepted.
    ti.cbSize = TTTOOLINFOW_V1_SIZE;
    EXPECT_TRUE(AddTool(ti));
    EXPECT_EQ(SendMessageW(tip_, TTM_GETTOOLCOUNT, 0, 0), 1);
    EXPECT_FALSE(SendMessageW(tip_, TTM_GETTOOLINFOW, 0, 0));
    EXPECT_FALSE(SendMessageW(tip_, TTM_ENUMTOOLSW, 5, reinterpret_cast<LPARAM>(&ti)));
    // The tool is found by its window and id, so a record of full size removes one that was added
    // with the short form.
    ti.cbSize = sizeof ti;
    SendMessageW(tip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    EXPECT_EQ(SendMessageW(tip_, TTM_GETTOOLCOUNT, 0, 0), 0);
}

TEST_F(Tooltips, ATooltipDestroyedWhileItAsksForTheTextStopsThere)
{
    ASSERT_TRUE(AddTool(ToolRecord()));
    g_asked.destroyTip = true;
    MoveTo(tool_, 30, 10);
    qvtest::Wait(Initial() + 100);
    EXPECT_EQ(g_asked.times, 1);
    EXPECT_FALSE(IsWindow(tip_));
    // The tool had been watched through TTF_SUBCLASS. Moving over it once more checks that its
    // messages still work with the tooltip gone.
    MoveTo(tool_, 40, 12);
    qvtest::Wait(200);
}

TEST_F(Tooltips, ARectangleToolHearsWhatItsOwnerRelays)
{
    // With neither flag set, uId is a plain number and rect is an area in the owner's client
    // coordinates. The tooltip does not watch the owner, so it has to be told of mouse moves.
    TOOLINFOW ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = parent_;
    ti.uId = 3;
    ti.rect = RECT{200, 100, 260, 140};
    ti.lpszText = const_cast<LPWSTR>(u"A region of the owner");
    ASSERT_TRUE(AddTool(ti));
    MoveTo(parent_, 210, 110);
    MSG move{parent_, WM_MOUSEMOVE, 0, MAKELPARAM(210, 110), 0, {}};
    qvtest::Wait(Initial() + 100);
    EXPECT_FALSE(IsWindowVisible(tip_)) << "nothing relayed yet";
    // The delay counts from the relayed message and not from the move itself, so a second full
    // wait is needed.
    SendMessageW(tip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&move));
    qvtest::Wait(Initial() + 100);
    EXPECT_TRUE(IsWindowVisible(tip_));
    EXPECT_EQ(TextOf(tip_), u"A region of the owner");
    TTHITTESTINFOW hit{};
    hit.hwnd = parent_;
    hit.pt = POINT{250, 130};
    hit.ti.cbSize = sizeof hit.ti;
    EXPECT_TRUE(SendMessageW(tip_, TTM_HITTESTW, 0, reinterpret_cast<LPARAM>(&hit)));
    EXPECT_EQ(hit.ti.uId, 3u);
    // No event is relayed for this move, yet the tip must still notice that the pointer has left
    // the rectangle.
    MoveTo(parent_, 300, 200);
    qvtest::Wait(200);
    EXPECT_FALSE(IsWindowVisible(tip_));
}

TEST_F(Tooltips, AnInactiveTooltipShowsNothing)
{
    ASSERT_TRUE(AddTool(ToolRecord()));
    SendMessageW(tip_, TTM_ACTIVATE, FALSE, 0);
    MoveTo(tool_, 30, 10);
    qvtest::Wait(Initial() + 100);
    EXPECT_FALSE(IsWindowVisible(tip_));
    EXPECT_EQ(g_asked.times, 0);
}

} // namespace
