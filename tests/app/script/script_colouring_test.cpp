// Syntax colouring on a rich edit of the headless host, read back character
// by character with EM_GETCHARFORMAT: which words, strings and comments take
// which colour, that visible-range mode leaves the text far above alone and
// keeps to its second, and that the control's text, selection, scroll
// position, notices and undo history come out as they went in.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/edit_messages.h"
#include "app/base/enhanced_edit.h"
#include "app/script/script_colouring.h"
#include "platform/host.h"
#include "platform/richedit.h"
#include "platform/testing.h"
#include "platform/user.h"

namespace {

int gChangeNotices = 0;

LRESULT CALLBACK CountingParent(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE) ++gChangeNotices;
    return DefWindowProcW(w, message, wParam, lParam);
}

class ScriptColouring : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = CountingParent;
        wc.lpszClassName = u"ColouringTestParent";
        RegisterClassW(&wc);
        parent_ = CreateWindowExW(0, u"ColouringTestParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 200, nullptr,
                                  nullptr, nullptr, nullptr);
        control_ = CreateWindowExW(0, MSFTEDIT_CLASS, u"", WS_CHILD | WS_VISIBLE | ES_MULTILINE | WS_VSCROLL, 0, 0,
                                   400, 200, parent_, nullptr, nullptr, nullptr);
        SendMessageW(control_, EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_SELCHANGE);
        gChangeNotices = 0;
    }
    void TearDown() override
    {
        QvReleaseTestClock();
        DestroyWindow(parent_);
    }

    void Put(const std::u16string& text) { SetWindowTextW(control_, text.c_str()); }
    std::u16string Text() const
    {
        GETTEXTLENGTHEX lengthOf{GTL_NUMCHARS, 1200};
        const auto n = SendMessageW(control_, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&lengthOf), 0);
        std::u16string text(static_cast<size_t>(n) + 1, u'\0');
        GETTEXTEX how{static_cast<DWORD>(text.size() * 2), GT_DEFAULT, 1200, nullptr, nullptr};
        text.resize(static_cast<size_t>(
            SendMessageW(control_, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&how), reinterpret_cast<LPARAM>(text.data()))));
        return text;
    }
    COLORREF ColourAt(int i) const
    {
        const CHARRANGE r{i, i + 1};
        SendMessageW(control_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
        CHARFORMAT2W f{};
        f.cbSize = sizeof(f);
        SendMessageW(control_, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&f));
        return (f.dwEffects & CFE_AUTOCOLOR) ? kPlainScriptColour : f.crTextColor;
    }
    // K keyword, C comment, S string, . plain, ? anything else.
    std::string Pattern(int from, int to) const
    {
        std::string p;
        for (int i = from; i < to; ++i) {
            const COLORREF c = ColourAt(i);
            p += c == kKeywordScriptColour   ? 'K'
                 : c == kCommentScriptColour ? 'C'
                 : c == kStringScriptColour  ? 'S'
                 : c == kPlainScriptColour   ? '.'
                                             : '?';
        }
        return p;
    }
    std::string Pattern() const { return Pattern(0, static_cast<int>(Text().size())); }
    void Paint(int from, int to, COLORREF colour)
    {
        const CHARRANGE r{from, to};
        SendMessageW(control_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
        CHARFORMAT2W f{};
        f.cbSize = sizeof(f);
        f.dwMask = CFM_COLOR;
        f.crTextColor = colour;
        SendMessageW(control_, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&f));
    }

    HWND parent_ = nullptr;
    HWND control_ = nullptr;
};

struct ColouringCase {
    const char16_t* text;
    const char* pattern;
};

TEST_F(ScriptColouring, ColoursKeywordsStringsAndCommentsByTheirRules)
{
    const std::u16string longWord(300, u'w');
    const std::u16string longPattern(300, u'.');
    const ColouringCase cases[] = {
        {u"while(x)", "KKKKK..."},
        {u"While(x)", "........"},
        {u"WHILE(x)", "........"},
        {u"whilex(", "......."},
        // An operator that is no separator ends the word without a look-up.
        {u"print+1", "......."},
        {u"print(1)", "KKKKK..."},
        {u"print 1", "KKKKK.."},
        // A digit or capital starts a new word.
        {u"x1while(", "..KKKKK."},
        {u"a{b}?c", ".K.KK."},
        {u"y=(x?1:2)+{3}", "....K.....K.K"},
        {u"\"{?}\" // {?}", "SSSSS.CCCCCC"},
        {u"'it''s' ok", "SSSSSSS..."},
        // Unterminated, to the end of the text.
        {u"x=\"abc if", "..SSSSSSS"},
        {u"if /* while", "KK.CCCCCCCC"},
        // Looked up at the ";": the keyword format covers the string too.
        {u"print\"a\";", "KKKKKKKK."},
        // A line comment on the last line, with no paragraph end after it.
        {u"x=1\r// last", "....CCCCCCC"},
        {u"x=1\rprint", "....KKKKK"},
        {u"for(i=1;i<3;i++) do {break;}", "KKK..............KK.KKKKKK.K"},
        {u"function f(a) { println a; }", "KKKKKKKK......K.KKKKKKK....K"},
        // Letters before a comment stay in the word; the word goes on after
        // the comment, which keeps its own colour.
        {u"/*c*/if(x)", "CCCCCKK..."},
        {u"cls;loop{else}", "KKK.KKKKKKKKKK"},
        {u"\x00e9print(", ".KKKKK."},
    };
    for (const ColouringCase& c : cases) {
        Put(c.text);
        HighlightScriptSyntax(control_, true);
        EXPECT_EQ(Pattern(), c.pattern) << std::string(c.text, c.text + std::u16string(c.text).size());
        EXPECT_EQ(Text(), std::u16string(c.text)) << "the text is never changed";
    }
    Put(longWord + u" while");
    HighlightScriptSyntax(control_, true);
    EXPECT_EQ(Pattern(), std::string(300, '.') + ".KKKKK");
}

TEST_F(ScriptColouring, ResetsEarlierColoursAndBoldness)
{
    Put(u"x = 1; y");
    Paint(0, 8, RGB(200, 0, 200));
    HighlightScriptSyntax(control_, true);
    EXPECT_EQ(Pattern(), "........");
}

TEST_F(ScriptColouring, LeavesSelectionScrollTextAndUndoAsTheyWere)
{
    std::u16string text;
    for (int i = 0; i < 200; ++i) text += u"x = 1; if (x) print x;\r";
    // Two controls alike but that one is coloured: undo must give the same.
    HWND reference = CreateWindowExW(0, MSFTEDIT_CLASS, u"", WS_CHILD | WS_VISIBLE | ES_MULTILINE | WS_VSCROLL, 0, 0,
                                     400, 200, parent_, nullptr, nullptr, nullptr);
    for (HWND control : {control_, reference}) {
        SetWindowTextW(control, text.c_str());
        EnhanceEdit(control, true);
        SetFocus(control);
        SendMessageW(control, EM_LINESCROLL, 0, 120);
        const CHARRANGE selection{3000, 3010};
        SendMessageW(control, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&selection));
        QvHostTypeText(u"q+r");
        QvHostRunPending();
    }
    const std::u16string typed = Text();
    ASSERT_EQ(typed.substr(3000, 3), u"q+r");
    const LRESULT firstLine = SendMessageW(control_, EM_GETFIRSTVISIBLELINE, 0, 0);
    ASSERT_GT(firstLine, 50);
    const LRESULT canUndo = SendMessageW(control_, kCanUndoMessage, 0, 0);
    CHARRANGE before{};
    SendMessageW(control_, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&before));
    gChangeNotices = 0;

    for (bool whole : {true, false}) {
        HighlightScriptSyntax(control_, whole);
        CHARRANGE after{};
        SendMessageW(control_, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&after));
        EXPECT_EQ(after.cpMin, before.cpMin);
        EXPECT_EQ(after.cpMax, before.cpMax);
        EXPECT_EQ(SendMessageW(control_, EM_GETFIRSTVISIBLELINE, 0, 0), firstLine);
        EXPECT_EQ(Text(), typed);
        EXPECT_EQ(gChangeNotices, 0) << "no change notice while colouring";
        EXPECT_EQ(SendMessageW(control_, EM_GETEVENTMASK, 0, 0), ENM_CHANGE | ENM_SELCHANGE);
    }
    EXPECT_EQ(SendMessageW(control_, kCanUndoMessage, 0, 0), canUndo);
    for (int step = 0; step < 3; ++step) {
        SendMessageW(control_, WM_UNDO, 0, 0);
        SendMessageW(reference, WM_UNDO, 0, 0);
        EXPECT_EQ(Text(), [&] {
            const int n = GetWindowTextLengthW(reference);
            std::u16string t(static_cast<size_t>(n) + 1, u'\0');
            GetWindowTextW(reference, t.data(), n + 1);
            t.resize(static_cast<size_t>(n));
            return t;
        }()) << "undo step " << step;
    }
}

// Sends the clock past the cap once the colouring has applied `after`
// formats.
WNDPROC gRichEditProc = nullptr;
int gFormatsUntilLate = -1;
LRESULT CALLBACK LateClock(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == EM_SETCHARFORMAT && gFormatsUntilLate >= 0 && gFormatsUntilLate-- == 0)
        QvAdvanceTestClock(kColouringTimeCapMs + 1);
    return CallWindowProcW(gRichEditProc, w, message, wParam, lParam);
}

TEST_F(ScriptColouring, VisibleRangeModeKeepsFarAboveAndStopsAfterASecond)
{
    std::u16string text;
    for (int i = 0; i < 400; ++i) text += u"if (x) print x; // note\r";
    const int lineLength = 24;
    Put(text);
    HighlightScriptSyntax(control_, true);
    SendMessageW(control_, EM_LINESCROLL, 0, 300);
    const POINTL corner{5, 5};
    const int firstChar = static_cast<int>(SendMessageW(control_, EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&corner)));
    ASSERT_GT(firstChar, 256);
    // Marks far above the visible part and just before it.
    Paint(0, 10, RGB(1, 2, 3));
    Paint(firstChar - 30, firstChar - 29, RGB(1, 2, 3));
    QvSetTestClock(1000000, nullptr);
    HighlightScriptSyntax(control_, false);
    EXPECT_EQ(ColourAt(0), RGB(1, 2, 3)) << "far above keeps its colours";
    EXPECT_NE(ColourAt(firstChar - 30), RGB(1, 2, 3)) << "the lead-in before the visible part is coloured";
    EXPECT_EQ(Pattern(399 * lineLength, 400 * lineLength), "KK.....KKKKK....CCCCCCC.");

    // Colours far down are taken away; once the clock passes the second
    // the walk stops and the end of the text stays as the reset left it.
    Paint(399 * lineLength, 400 * lineLength, RGB(1, 2, 3));
    gRichEditProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(control_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(LateClock)));
    gFormatsUntilLate = 3;
    HighlightScriptSyntax(control_, false);
    gFormatsUntilLate = -1;
    EXPECT_EQ(Pattern(399 * lineLength, 400 * lineLength), "........................");
    SetWindowLongPtrW(control_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gRichEditProc));
    // With the whole-text flag the cap does not apply.
    gFormatsUntilLate = 3;
    SetWindowLongPtrW(control_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(LateClock));
    HighlightScriptSyntax(control_, true);
    gFormatsUntilLate = -1;
    SetWindowLongPtrW(control_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gRichEditProc));
    EXPECT_EQ(Pattern(399 * lineLength, 400 * lineLength), "KK.....KKKKK....CCCCCCC.");
}

} // namespace
