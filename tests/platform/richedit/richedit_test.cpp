/*
 * Drives the rich edit control mainly by window messages and checks its text, formats, notices,
 * undo, layout and RTF. The fixture makes a new parent and control for each test, and the parent's
 * window procedure records the notices in g_heard. That list is shared, so a test clears it just
 * before the action whose notices it counts. Stream callbacks reach their data through the cookie,
 * a pointer to a string or a Source. Positions count UTF-16 units, with a paragraph end as one CR,
 * while sizes, offsets and indents are in twips, 20 to the point.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clipboard.h"
#include "platform/memory.h"
#include "platform/richedit.h"
#include "platform/testing.h"
#include "platform/text.h"

namespace {

// One notice as the parent got it. Command and notify codes are separate number ranges, so a code
// means something only together with its message.
struct Heard {
    UINT message; // WM_COMMAND or WM_NOTIFY
    UINT code;
};
// Global because a window procedure is a plain function and has no test object to write to.
std::vector<Heard> g_heard;

// Records the code of each notice in the order of arrival: the high word of wParam for WM_COMMAND,
// the header's code for WM_NOTIFY. The code is copied out at once, since the header belongs to the
// sender and need not outlive the call.
LRESULT CALLBACK ParentProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    switch (m) {
    case WM_COMMAND: g_heard.push_back({m, HIWORD(wp)}); return 0;
    case WM_NOTIFY: g_heard.push_back({m, reinterpret_cast<NMHDR*>(lp)->code}); return 0;
    default: return DefWindowProcW(w, m, wp, lp);
    }
}

class RichEdit : public testing::Test {
protected:
    // The result of RegisterClassW is not checked, because from the second test in one process on
    // the class is registered already. A failure that matters shows in the window that follows.
    void SetUp() override
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = u"QvRichEditTestParent";
        RegisterClassW(&wc);
        parent = CreateWindowExW(0, u"QvRichEditTestParent", u"", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_NE(parent, nullptr);
        edit = Make(MSFTEDIT_CLASS, ES_MULTILINE | WS_VSCROLL);
        // Drops whatever was heard while the control was being made.
        g_heard.clear();
    }
    // Destroying the parent also destroys its children, so controls from Make need no cleanup even
    // when an ASSERT leaves a test early.
    void TearDown() override { DestroyWindow(parent); }

    // Makes a child of 300 by 200 pixels; the tests of wrapping and of right-to-left text rely on
    // that width. For a child window the menu argument carries the control's id, here 7. The check
    // is an EXPECT because ASSERT cannot be used in a function that returns a value.
    HWND Make(LPCWSTR className, DWORD style)
    {
        HWND made = CreateWindowExW(0, className, u"", WS_CHILD | WS_VISIBLE | style, 0, 0, 300, 200, parent,
                                    reinterpret_cast<HMENU>(7), nullptr, nullptr);
        EXPECT_NE(made, nullptr);
        return made;
    }

    // Reads the whole text of a Unicode control, by default the fixture's. The length leaves out
    // the terminator, so "abc" needs a buffer of 4 units, and the last resize cuts the terminator
    // off again.
    std::u16string Text(HWND w = nullptr)
    {
        w = w ? w : edit;
        const auto n = static_cast<int>(SendMessageW(w, WM_GETTEXTLENGTH, 0, 0));
        std::u16string text(static_cast<size_t>(n) + 1, u'\0');
        SendMessageW(w, WM_GETTEXT, static_cast<WPARAM>(n) + 1, reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<size_t>(n));
        return text;
    }

    // Loads RTF in place of the whole text, or of the selection only. The string goes over as a C
    // string, so a zero byte in it would end it early.
    void SetRtf(const std::string& rtf, bool selection = false)
    {
        SETTEXTEX how{selection ? static_cast<DWORD>(ST_SELECTION) : 0u, CP_ACP};
        SendMessageW(edit, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&how), reinterpret_cast<LPARAM>(rtf.c_str()));
    }

    // Stream-out callback that appends each chunk to the string behind the cookie. It must report
    // all the bytes as taken: a callback that takes none and gives no error makes the stream fail.
    static DWORD CALLBACK Collect(DWORD_PTR cookie, LPBYTE buffer, LONG bytes, LONG* done)
    {
        reinterpret_cast<std::string*>(cookie)->append(reinterpret_cast<char*>(buffer), static_cast<size_t>(bytes));
        *done = bytes;
        return 0;
    }

    // Streams the content out as RTF, or in the form the flags ask for, and expects that no error
    // was reported. Tests of failing streams therefore call EM_STREAMOUT themselves.
    std::string Rtf(WPARAM flags = SF_RTF)
    {
        std::string out;
        EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&out), 0, Collect};
        SendMessageW(edit, EM_STREAMOUT, flags, reinterpret_cast<LPARAM>(&stream));
        EXPECT_EQ(stream.dwError, 0u);
        return out;
    }

    // Selects from one position up to, but not including, the other. A value past the end is cut
    // to the end, so 2147483647 twice puts the caret after the last character.
    void Select(LONG from, LONG to)
    {
        CHARRANGE r{from, to};
        SendMessageW(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
    }

    // Reads the format of the selection, or the default format. In the result dwMask tells which
    // members are the same over the whole range; one whose bit is missing says nothing. Without
    // cbSize the message is refused and the structure stays zero.
    CHARFORMAT2W Format(WPARAM scope = SCF_SELECTION)
    {
        CHARFORMAT2W f{};
        f.cbSize = sizeof f;
        SendMessageW(edit, EM_GETCHARFORMAT, scope, reinterpret_cast<LPARAM>(&f));
        return f;
    }

    // Changes just the effects named in the mask: with CFM_BOLD set, an effects value of 0 takes
    // bold away. The other members are left zero, so tests that set a size, colour or offset fill
    // a structure of their own.
    void Apply(DWORD mask, DWORD effects, WPARAM scope = SCF_SELECTION)
    {
        CHARFORMAT2W f{};
        f.cbSize = sizeof f;
        f.dwMask = mask;
        f.dwEffects = effects;
        SendMessageW(edit, EM_SETCHARFORMAT, scope, reinterpret_cast<LPARAM>(&f));
    }

    // Sends characters as the keyboard would, one WM_CHAR each, so that the typing format,
    // overtype and the text limit apply.
    void Type(std::u16string_view text)
    {
        for (char16_t c : text) SendMessageW(edit, WM_CHAR, c, 1);
    }

    // The codes of one message in the order heard, so that comparing the vectors checks order and
    // number as well.
    std::vector<UINT> CodesHeard(UINT message)
    {
        std::vector<UINT> codes;
        for (const Heard& h : g_heard)
            if (h.message == message) codes.push_back(h.code);
        return codes;
    }

    HWND parent = nullptr;
    HWND edit = nullptr;
};

TEST_F(RichEdit, EveryClassMakesAControl)
{
    for (LPCWSTR name : {u"RICHEDIT50W", u"RichEdit20W", u"RichEdit20A"}) {
        HWND w = Make(name, ES_MULTILINE);
        ASSERT_NE(w, nullptr) << std::string(name, name + 4);
        DestroyWindow(w);
    }
}

TEST_F(RichEdit, ParagraphEndsBecomeOneCr)
{
    // The three kinds of paragraph end are stored alike, as one CR, which makes 7 units.
    // GT_USECRLF writes each of the three ends as two units again, hence the 10, without the
    // terminator.
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"a\r\nb\nc\rd"));
    EXPECT_EQ(Text(), u"a\rb\rc\rd");
    char16_t buffer[32] = {};
    GETTEXTEX how{sizeof buffer, GT_USECRLF, 1200, nullptr, nullptr};
    EXPECT_EQ(SendMessageW(edit, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&how), reinterpret_cast<LPARAM>(buffer)), 10);
    EXPECT_EQ(std::u16string(buffer), u"a\r\nb\r\nc\r\nd");
    GETTEXTLENGTHEX length{GTL_USECRLF, 1200};
    EXPECT_EQ(SendMessageW(edit, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0), 10);
}

TEST_F(RichEdit, AnsiClassTakesEightBitText)
{
    HWND w = Make(u"RichEdit20A", ES_MULTILINE);
    // The byte e9 is é in code page 1252. The ANSI class takes and gives bytes with WM_SETTEXT and
    // WM_GETTEXT, yet EM_GETTEXTRANGE still answers in UTF-16, so the text inside is Unicode.
    SendMessageW(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Caf\xe9"));
    char bytes[16] = {};
    EXPECT_EQ(SendMessageW(w, WM_GETTEXT, sizeof bytes, reinterpret_cast<LPARAM>(bytes)), 4);
    EXPECT_STREQ(bytes, "Caf\xe9");
    char16_t units[16] = {};
    TEXTRANGEW range{{0, -1}, units};
    SendMessageW(w, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
    EXPECT_EQ(std::u16string(units), u"Caf\u00e9");
}

TEST_F(RichEdit, SelectionMessagesAndTheEnd)
{
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"hello world"));
    Select(6, 2147483647);
    CHARRANGE r{};
    SendMessageW(edit, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r.cpMin, 6);
    EXPECT_EQ(r.cpMax, 11);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    // Started at 9 so that a value the control did not write would show.
    DWORD from = 9, to = 9;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(from, 0u);
    EXPECT_EQ(to, 11u);
    Select(2147483647, 2147483647);
    SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"!"));
    EXPECT_EQ(Text(), u"hello world!");
    char16_t selected[8] = {};
    Select(0, 5);
    EXPECT_EQ(SendMessageW(edit, EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(selected)), 5);
    EXPECT_EQ(std::u16string(selected), u"hello");
}

// The words start at 0, 4, 8 and 12, and the text is 19 long. From 1 the first match without
// regard to case is ONE at 8; from 5 the whole word "two" is not found, as only "twofold" follows.
// The last case has no FR_DOWN and searches back from 19 to 0. The words sought all have three
// letters, which the end of the match and the failure text count on.
TEST_F(RichEdit, FindsTextBothWays)
{
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"One two ONE twofold"));
    struct Case {
        LONG from, to;
        const char16_t* what;
        WPARAM flags;
        LONG found;
    } cases[] = {
        {0, -1, u"one", FR_DOWN, 0},
        {1, -1, u"one", FR_DOWN, 8},
        {1, -1, u"one", FR_DOWN | FR_MATCHCASE, -1},
        {0, -1, u"two", FR_DOWN | FR_WHOLEWORD, 4},
        {5, -1, u"two", FR_DOWN | FR_WHOLEWORD, -1},
        {19, 0, u"one", 0, 8},
    };
    for (const Case& c : cases) {
        FINDTEXTEXW find{{c.from, c.to}, c.what, {}};
        EXPECT_EQ(SendMessageW(edit, EM_FINDTEXTEXW, c.flags, reinterpret_cast<LPARAM>(&find)), c.found)
            << std::string(c.what, c.what + 3) << " from " << c.from;
        if (c.found >= 0) {
            EXPECT_EQ(find.chrgText.cpMax, c.found + 3);
        }
    }
}

// The masks that EM_GETCHARFORMAT answers over selections of mixed formats.
TEST_F(RichEdit, UniformFormatMasksOverMixedSelections)
{
    // "plain bold italic": bold over 6..10, italic over 11..17, bold and
    // italic over 9..12.
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"plain bold italic"));
    // These calls leave size 320 on 0..5, bold on 6..12 and italic on 9..17; the space at 5 keeps
    // the plain format. So 4..7 mixes two sizes and mixes plain with bold, and only italic, absent
    // throughout, is uniform there.
    Select(6, 12);
    Apply(CFM_BOLD, CFE_BOLD);
    Select(9, 17);
    Apply(CFM_ITALIC, CFE_ITALIC);
    Select(0, 5);
    CHARFORMAT2W f{};
    f.cbSize = sizeof f;
    f.dwMask = CFM_SIZE;
    f.yHeight = 320;
    SendMessageW(edit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&f));
    struct Case {
        LONG from, to;
        DWORD uniform; // among bold, italic and size
        DWORD effects; // bold and italic where uniform
    } cases[] = {
        {0, 5, CFM_BOLD | CFM_ITALIC | CFM_SIZE, 0},
        {6, 9, CFM_BOLD | CFM_ITALIC | CFM_SIZE, CFE_BOLD},
        {9, 12, CFM_BOLD | CFM_ITALIC | CFM_SIZE, CFE_BOLD | CFE_ITALIC},
        {6, 12, CFM_BOLD | CFM_SIZE, CFE_BOLD},
        {9, 17, CFM_ITALIC | CFM_SIZE, CFE_ITALIC},
        {0, 17, 0, 0},
        {4, 7, CFM_ITALIC, 0},
    };
    for (const Case& c : cases) {
        Select(c.from, c.to);
        const CHARFORMAT2W got = Format();
        const DWORD asked = CFM_BOLD | CFM_ITALIC | CFM_SIZE;
        EXPECT_EQ(got.dwMask & asked, c.uniform) << c.from << ".." << c.to;
        // The effects are compared only where the mask calls them uniform, since elsewhere their
        // value has no meaning.
        EXPECT_EQ(got.dwEffects & c.uniform & (CFE_BOLD | CFE_ITALIC), c.effects) << c.from << ".." << c.to;
    }
    // An empty selection reports the format it would type, every member uniform.
    Select(8, 8);
    // Position 8 lies inside the bold range, so text typed there would be bold.
    const CHARFORMAT2W here = Format();
    EXPECT_EQ(here.dwMask & (CFM_BOLD | CFM_SIZE | CFM_FACE), static_cast<DWORD>(CFM_BOLD | CFM_SIZE | CFM_FACE));
    EXPECT_TRUE(here.dwEffects & CFE_BOLD);
}

// With nothing selected, a format changes no character but waits at the caret for the next ones
// typed. So "d" is bold, and the "a" typed before stays plain.
TEST_F(RichEdit, TypingTakesTheFormatSetAtAnEmptySelection)
{
    Type(u"ab");
    Apply(CFM_BOLD, CFE_BOLD);
    Type(u"cd");
    Select(3, 4);
    EXPECT_TRUE(Format().dwEffects & CFE_BOLD);
    Select(0, 1);
    EXPECT_FALSE(Format().dwEffects & CFE_BOLD);
    EXPECT_EQ(Text(), u"abcd");
}

// The notices, each only with its bit of the event mask.
TEST_F(RichEdit, EventMaskDecidesTheNotices)
{
    struct Case {
        DWORD mask;
        std::vector<UINT> commands;
        std::vector<UINT> notifies;
    } cases[] = {
        {ENM_NONE, {}, {}},
        {ENM_CHANGE, {EN_CHANGE}, {}},
        {ENM_SELCHANGE, {}, {EN_SELCHANGE}},
        {ENM_CHANGE | ENM_SELCHANGE | ENM_UPDATE, {EN_UPDATE, EN_CHANGE}, {EN_SELCHANGE}},
    };
    for (const Case& c : cases) {
        // Emptying the text can itself send notices under the mask of the case before, so the list
        // is cleared only after the text and the new mask are set.
        SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u""));
        SendMessageW(edit, EM_SETEVENTMASK, 0, c.mask);
        g_heard.clear();
        Type(u"x");
        // The vectors compare order too: EN_UPDATE has to come before EN_CHANGE.
        EXPECT_EQ(CodesHeard(WM_COMMAND), c.commands) << "mask " << c.mask;
        EXPECT_EQ(CodesHeard(WM_NOTIFY), c.notifies) << "mask " << c.mask;
    }
    // Colouring with the mask at 0 is silent, the formats change all the same.
    SendMessageW(edit, EM_SETEVENTMASK, 0, ENM_NONE);
    // Clears what the last case left behind; selecting and colouring must then add nothing.
    g_heard.clear();
    Select(0, 1);
    CHARFORMAT2W blue{};
    blue.cbSize = sizeof blue;
    blue.dwMask = CFM_COLOR;
    blue.crTextColor = RGB(0, 0, 255);
    SendMessageW(edit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&blue));
    EXPECT_TRUE(g_heard.empty());
    EXPECT_EQ(Format().crTextColor, RGB(0, 0, 255));
    // Focus notices are not masked.
    SetFocus(edit);
    EXPECT_EQ(CodesHeard(WM_COMMAND), std::vector<UINT>{EN_SETFOCUS});
}

// Each EM_REPLACESEL is an action of its own. With a limit of 16, the last 16 of 20 insertions can
// be undone and 4 characters stay; a limit of 0 keeps no undo at all.
TEST_F(RichEdit, UndoLimits)
{
    struct Case {
        WPARAM limit;
        int actions;
        int undone; // actions that can be undone
    } cases[] = {{0, 3, 0}, {16, 20, 16}, {16, 5, 5}};
    for (const Case& c : cases) {
        SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u""));
        SendMessageW(edit, EM_SETUNDOLIMIT, c.limit, 0);
        for (int i = 0; i < c.actions; ++i) SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"x"));
        int undone = 0;
        // The count bounds the loop, so a control that claims forever that it can undo fails the
        // test instead of hanging it.
        while (SendMessageW(edit, EM_CANUNDO, 0, 0) && undone <= c.actions) {
            EXPECT_TRUE(SendMessageW(edit, EM_UNDO, 0, 0));
            ++undone;
        }
        EXPECT_EQ(undone, c.undone) << "limit " << c.limit;
        EXPECT_EQ(Text().size(), static_cast<size_t>(c.actions - c.undone)) << "limit " << c.limit;
    }
}

// There are two actions here, the typing and the bold. Undo and redo move over the bold first; the
// last two undos take back the bold and then the typing, which leaves no text.
TEST_F(RichEdit, UndoAndRedoRestoreTextAndFormat)
{
    Type(u"one two");
    EXPECT_TRUE(SendMessageW(edit, EM_GETMODIFY, 0, 0));
    Select(0, 3);
    Apply(CFM_BOLD, CFE_BOLD);
    SendMessageW(edit, EM_UNDO, 0, 0);
    EXPECT_FALSE(Format().dwEffects & CFE_BOLD);
    EXPECT_TRUE(SendMessageW(edit, EM_CANREDO, 0, 0));
    SendMessageW(edit, EM_REDO, 0, 0);
    Select(0, 3);
    EXPECT_TRUE(Format().dwEffects & CFE_BOLD);
    SendMessageW(edit, EM_UNDO, 0, 0);
    SendMessageW(edit, EM_UNDO, 0, 0); // the typing is one action
    EXPECT_EQ(Text(), u"");
    SendMessageW(edit, EM_SETMODIFY, FALSE, 0);
    EXPECT_FALSE(SendMessageW(edit, EM_GETMODIFY, 0, 0));
}

// X and Y replace b and c. Z and W then meet the paragraph end and are inserted before it, so the
// lines never join. The second Insert key returns to inserting, and "!" goes in at the caret
// without replacing anything.
TEST_F(RichEdit, OvertypeReplacesButNeverAParagraphEnd)
{
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"abc\rdef"));
    Select(1, 1);
    SendMessageW(edit, WM_KEYDOWN, VK_INSERT, 0);
    Type(u"XYZW");
    EXPECT_EQ(Text(), u"aXYZW\rdef");
    SendMessageW(edit, WM_KEYDOWN, VK_INSERT, 0);
    Type(u"!");
    EXPECT_EQ(Text(), u"aXYZW!\rdef");
}

TEST_F(RichEdit, PlainPaste)
{
    const char16_t text[] = u"line one\r\nline two";
    // The size takes in the terminating zero, which CF_UNICODETEXT requires. Once SetClipboardData
    // succeeds the block belongs to the system, so the test must not free it.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof text);
    std::memcpy(GlobalLock(block), text, sizeof text);
    GlobalUnlock(block);
    ASSERT_TRUE(OpenClipboard(parent));
    EmptyClipboard();
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
    EXPECT_TRUE(SendMessageW(edit, EM_CANPASTE, CF_UNICODETEXT, 0));
    // Format 0 asks whether anything on the clipboard can be pasted.
    EXPECT_TRUE(SendMessageW(edit, EM_CANPASTE, 0, 0));
    EXPECT_FALSE(SendMessageW(edit, EM_CANPASTE, CF_BITMAP, 0));
    Type(u"> ");
    // The caret stands at 2 after "> ", so this sets the format for what comes next. The pasted
    // text is 17 units long, its CRLF stored as one CR, and so fills 2..19.
    Apply(CFM_BOLD, CFE_BOLD);
    SendMessageW(edit, EM_PASTESPECIAL, CF_UNICODETEXT, 0);
    EXPECT_EQ(Text(), u"> line one\rline two");
    // Pasted text takes the typing format, not a format of its own.
    Select(2, 19);
    EXPECT_TRUE(Format().dwEffects & CFE_BOLD);
    // Copy puts both plain text and RTF on the clipboard.
    Select(2, 6);
    SendMessageW(edit, WM_COPY, 0, 0);
    EXPECT_TRUE(IsClipboardFormatAvailable(RegisterClipboardFormatW(u"Rich Text Format")));
    Select(0, 0);
    SendMessageW(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(), u"line> line one\rline two");
    Select(0, 4);
    // The plain text on the clipboard has no formats, so bold here shows that WM_PASTE took the
    // RTF.
    EXPECT_TRUE(Format().dwEffects & CFE_BOLD);
}

// Goes from position to point and back. The paragraphs start at 0, 11, 31 and 32, so the list
// covers first and last characters, paragraph ends (10 and 30) and the empty paragraph at 31.
// Setting 11..17 to 24 points makes that line taller and mixes two sizes on it.
TEST_F(RichEdit, CharFromPosFindsWhatPosFromCharPlaced)
{
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"first line\rsecond, longer line\r\rlast"));
    Select(11, 17);
    Apply(CFM_SIZE, 0);
    CHARFORMAT2W big{};
    big.cbSize = sizeof big;
    big.dwMask = CFM_SIZE;
    big.yHeight = 480;
    SendMessageW(edit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&big));
    for (LONG pos : {0, 1, 5, 10, 11, 12, 16, 17, 30, 31, 32, 35}) {
        POINTL p{};
        SendMessageW(edit, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&p), pos);
        // A step of 1 and 2 pixels moves off the corner into the character, so the answer does not
        // hang on which neighbour owns the edge.
        POINTL inside{p.x + 1, p.y + 2};
        EXPECT_EQ(SendMessageW(edit, EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&inside)), pos) << pos;
    }
    POINTL a{}, b{};
    SendMessageW(edit, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&a), 0);
    SendMessageW(edit, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&b), 11);
    EXPECT_GT(b.y, a.y);
    EXPECT_EQ(SendMessageW(edit, EM_GETLINECOUNT, 0, 0), 4);
    EXPECT_EQ(SendMessageW(edit, EM_LINEINDEX, 1, 0), 11);
    EXPECT_EQ(SendMessageW(edit, EM_EXLINEFROMCHAR, 0, 33), 3);
}

// Both controls are 300 pixels wide, so the style alone makes the difference between several lines
// and one.
TEST_F(RichEdit, WrapsAtTheWindowUnlessAutoHScroll)
{
    const char16_t* text = u"many short words that will not fit on one line of three hundred pixels at all";
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_GT(SendMessageW(edit, EM_GETLINECOUNT, 0, 0), 1);
    HWND wide = Make(MSFTEDIT_CLASS, ES_MULTILINE | ES_AUTOHSCROLL);
    SendMessageW(wide, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(SendMessageW(wide, EM_GETLINECOUNT, 0, 0), 1);
    // A target line width of two inches wraps it again.
    HDC screen = GetDC(nullptr);
    // The width is in twips. The lines are counted after the device context is released, so the
    // wrapping must hold without it.
    SendMessageW(wide, EM_SETTARGETDEVICE, reinterpret_cast<WPARAM>(screen), 2880);
    ReleaseDC(nullptr, screen);
    EXPECT_GT(SendMessageW(wide, EM_GETLINECOUNT, 0, 0), 1);
}

// An insertion over the limit is cut to what fits, and EN_MAXTEXT comes before EN_CHANGE. At the
// limit a typed character changes nothing, so EN_MAXTEXT comes alone. It arrives although the mask
// holds only ENM_CHANGE.
TEST_F(RichEdit, TextPastTheLimitIsCut)
{
    SendMessageW(edit, EM_EXLIMITTEXT, 0, 5);
    SendMessageW(edit, EM_SETEVENTMASK, 0, ENM_CHANGE);
    g_heard.clear();
    SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"abcdefgh"));
    EXPECT_EQ(Text(), u"abcde");
    EXPECT_EQ(CodesHeard(WM_COMMAND), (std::vector<UINT>{EN_MAXTEXT, EN_CHANGE}));
    g_heard.clear();
    Type(u"z");
    EXPECT_EQ(Text(), u"abcde");
    EXPECT_EQ(CodesHeard(WM_COMMAND), std::vector<UINT>{EN_MAXTEXT});
}

// Sends bad arguments to messages that read or write through a pointer, and each must answer 0.
// The control learns from cbSize which structure it got, so a size that fits none has to stop the
// message. The wrong format asks for bold on the whole text, so the last check would see it if it
// got through.
TEST_F(RichEdit, NullPointersAndWrongSizesChangeNothing)
{
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"keep"));
    CHARFORMAT2W wrong{};
    wrong.cbSize = sizeof wrong - 4;
    wrong.dwMask = CFM_BOLD;
    wrong.dwEffects = CFE_BOLD;
    PARAFORMAT2 para{};
    para.cbSize = 10;
    struct Case {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    } cases[] = {
        {EM_SETCHARFORMAT, SCF_ALL, 0},
        {EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&wrong)},
        {EM_GETCHARFORMAT, SCF_SELECTION, 0},
        {EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&wrong)},
        {EM_SETPARAFORMAT, 0, 0},
        {EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&para)},
        {EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&para)},
        {EM_STREAMIN, SF_RTF, 0},
        {EM_STREAMOUT, SF_RTF, 0},
        {EM_GETTEXTEX, 0, 0},
        {EM_SETTEXTEX, 0, reinterpret_cast<LPARAM>("x")},
        {EM_GETTEXTRANGE, 0, 0},
        {EM_FORMATRANGE, 0, 0},
        {EM_GETOLEINTERFACE, 0, 0},
        {EM_CHARFROMPOS, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SendMessageW(edit, c.message, c.wParam, c.lParam), 0) << c.message;
    }
    EXPECT_EQ(Text(), u"keep");
    Select(0, 4);
    EXPECT_FALSE(Format().dwEffects & CFE_BOLD);
}

TEST_F(RichEdit, ParagraphFormats)
{
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"one\rtwo\rthree"));
    // The paragraphs start at 0, 4 and 8. The selection covers only parts of the second and third,
    // but a paragraph format applies to the whole of each paragraph it touches.
    Select(5, 9); // two and three
    PARAFORMAT2 p{};
    p.cbSize = sizeof p;
    p.dwMask = PFM_ALIGNMENT | PFM_NUMBERING | PFM_OFFSET | PFM_TABSTOPS;
    p.wAlignment = PFA_CENTER;
    p.wNumbering = PFN_BULLET;
    p.dxOffset = 240;
    p.cTabCount = 2;
    p.rgxTabs[0] = 720;
    p.rgxTabs[1] = 1440;
    EXPECT_TRUE(SendMessageW(edit, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&p)));
    PARAFORMAT2 got{};
    got.cbSize = sizeof got;
    Select(6, 6);
    SendMessageW(edit, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&got));
    EXPECT_EQ(got.wAlignment, PFA_CENTER);
    EXPECT_EQ(got.wNumbering, PFN_BULLET);
    EXPECT_EQ(got.dxOffset, 240);
    EXPECT_EQ(got.cTabCount, 2);
    // Over left and centred paragraphs together the alignment is mixed, and its mask bit must be
    // off.
    Select(0, 13);
    SendMessageW(edit, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&got));
    EXPECT_FALSE(got.dwMask & PFM_ALIGNMENT);
    Select(0, 0);
    SendMessageW(edit, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&got));
    EXPECT_EQ(got.wAlignment, PFA_LEFT);
}

// A picture and an object each stand in the text as one U+FFFC, so they take one position each,
// and both count as objects though neither is a link.
TEST_F(RichEdit, OleInterfaceCountsEmbeddedItems)
{
    SetRtf("{\\rtf1 a{\\pict\\wmetafile8\\picw10\\pich10 0102}b{\\object\\objemb{\\*\\objdata 01}}c}");
    EXPECT_EQ(Text(), u"a\ufffcb\ufffcc");
    IRichEditOle* ole = nullptr;
    ASSERT_TRUE(SendMessageW(edit, EM_GETOLEINTERFACE, 0, reinterpret_cast<LPARAM>(&ole)));
    ASSERT_NE(ole, nullptr);
    EXPECT_EQ(ole->GetObjectCount(), 2);
    EXPECT_EQ(ole->GetLinkCount(), 0);
    // The message hands out a counted reference that the caller has to release.
    ole->Release();
}

// A stream-in callback that gives part of an RTF text and then fails.
struct Source {
    std::string bytes;
    // How many bytes have been given so far.
    size_t at = 0;
    // Once this many bytes are given, the next call fails; npos means that it never does.
    size_t failAt = std::string::npos;
};

// Gives at most 10 bytes a call, so that RTF words are split between calls: the first one ends
// within "\ansi". At the end of the data it gives 0 bytes and no error, which ends a stream-in.
// The error 7 should come back in dwError.
DWORD CALLBACK Give(DWORD_PTR cookie, LPBYTE buffer, LONG bytes, LONG* done)
{
    auto* source = reinterpret_cast<Source*>(cookie);
    if (source->at >= source->failAt) {
        *done = 0;
        return 7;
    }
    const size_t n = std::min({static_cast<size_t>(bytes), source->bytes.size() - source->at, size_t{10}});
    std::memcpy(buffer, source->bytes.data() + source->at, n);
    source->at += n;
    *done = static_cast<LONG>(n);
    return 0;
}

TEST_F(RichEdit, StreamInReplacesOnlyWhenReadToTheEnd)
{
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"old note"));
    // Two calls give 20 bytes and the third fails, by then well inside valid RTF. The old text
    // must remain, so a stream has to be read to its end before it replaces anything.
    Source failing{"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 a new note that is long\\par}", 0, 20};
    EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&failing), 0, Give};
    SendMessageW(edit, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&stream));
    EXPECT_EQ(stream.dwError, 7u);
    EXPECT_EQ(Text(), u"old note");

    Source whole{failing.bytes};
    stream = EDITSTREAM{reinterpret_cast<DWORD_PTR>(&whole), 0, Give};
    SendMessageW(edit, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&stream));
    EXPECT_EQ(stream.dwError, 0u);
    EXPECT_EQ(Text(), u"a new note that is long");

    // Plain text, UTF-16, into the selection.
    Select(2, 5);
    // The length is given because every second byte is zero and would end a C string. The six
    // bytes are "OLD" in little-endian UTF-16, and they replace "new" at 2..5.
    Source plain{std::string("\x4f\x00\x4c\x00\x44\x00", 6)};
    stream = EDITSTREAM{reinterpret_cast<DWORD_PTR>(&plain), 0, Give};
    SendMessageW(edit, EM_STREAMIN, SF_TEXT | SF_UNICODE | SFF_SELECTION, reinterpret_cast<LPARAM>(&stream));
    EXPECT_EQ(Text(), u"a OLD note that is long");
}

TEST_F(RichEdit, StreamOutFailureEndsInDwError)
{
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"text"));
    // A lambda without captures converts to the plain function pointer the structure wants. Its
    // error must come back unchanged.
    EDITSTREAM stream{0, 0, [](DWORD_PTR, LPBYTE, LONG, LONG* done) -> DWORD {
                          *done = 0;
                          return 9;
                      }};
    SendMessageW(edit, EM_STREAMOUT, SF_RTF, reinterpret_cast<LPARAM>(&stream));
    EXPECT_EQ(stream.dwError, 9u);
    // A callback that takes nothing and reports no error would never end:
    // the stream ends with an error instead.
    stream = EDITSTREAM{0, 0, [](DWORD_PTR, LPBYTE, LONG, LONG* done) -> DWORD {
                            *done = 0;
                            return 0;
                        }};
    SendMessageW(edit, EM_STREAMOUT, SF_RTF, reinterpret_cast<LPARAM>(&stream));
    // The callback gave no error, so this one is the control's own, and just its not being 0 is
    // checked.
    EXPECT_NE(stream.dwError, 0u);
    // The failed streams left the text whole. Plain text goes out with CRLF for each stored CR, as
    // the next check shows.
    EXPECT_EQ(Rtf(SF_TEXT), "text");
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"a\rb"));
    EXPECT_EQ(Rtf(SF_TEXT), "a\r\nb");
}

} // namespace

namespace {

// ---- RTF in and out ----

TEST_F(RichEdit, RtfShapesOfTheLabelsRead)
{
    // A tick label: centred, 8.5 points, the exponent raised, no closing brace.
    SetRtf("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 MS Shell Dlg 2;}}"
           "\\viewkind4\\uc1\\pard\\qc\\f0\\fs17 5x10\\up10 3\\up0\\par");
    EXPECT_EQ(Text(), u"5x103");
    Select(0, 4);
    CHARFORMAT2W f = Format();
    EXPECT_EQ(f.yHeight, 170);
    EXPECT_EQ(f.yOffset, 0);
    EXPECT_EQ(std::u16string(f.szFaceName), u"MS Shell Dlg 2");
    Select(4, 5);
    EXPECT_EQ(Format().yOffset, 100);
    PARAFORMAT2 p{};
    p.cbSize = sizeof p;
    SendMessageW(edit, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&p));
    EXPECT_EQ(p.wAlignment, PFA_CENTER);

    // A text box's default text: two paragraphs joined by a raw CR.
    SetRtf("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang2067{\\fonttbl{\\f0\\fnil\\fcharset0 MS Shell Dlg 2;}}"
           "\\viewkind4\\uc1\\pard\\qc\\f0\\fs17 Double-click\\par\rto edit\\par");
    // The raw CR after \par is a line end of the RTF source, not text, so it adds no paragraph.
    EXPECT_EQ(Text(), u"Double-click\rto edit");

    // A stored label: our own RTF without its last closing brace and line ends.
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"Weight"));
    Select(0, 6);
    Apply(CFM_ITALIC, CFE_ITALIC);
    std::string stored = Rtf();
    // The output ends with \par, CRLF, the closing brace and CRLF. The brace is found by the line
    // end before it, so this must run before the newlines are removed; after that only CRs are
    // left at the end to strip.
    for (size_t at; (at = stored.find("\r\n}")) != std::string::npos;) stored.erase(at, 3);
    for (size_t at; (at = stored.find('\n')) != std::string::npos;) stored.erase(at, 1);
    while (!stored.empty() && stored.back() == '\r') stored.pop_back();
    // Emptied first, so that the text checked below can only come from the stored RTF.
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u""));
    SetRtf(stored);
    EXPECT_EQ(Text(), u"Weight");
    Select(0, 6);
    EXPECT_TRUE(Format().dwEffects & CFE_ITALIC);
}

TEST_F(RichEdit, WritesTheShapeTheLabelsExpect)
{
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"x2 caf\u00e9 \u03b1"));
    CHARFORMAT2W all{};
    all.cbSize = sizeof all;
    all.dwMask = CFM_FACE | CFM_SIZE;
    all.yHeight = 200;
    // Six units are the five letters and the terminator.
    std::copy_n(u"Arial", 6, all.szFaceName);
    SendMessageW(edit, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&all));
    Select(1, 2);
    CHARFORMAT2W up{};
    up.cbSize = sizeof up;
    up.dwMask = CFM_OFFSET | CFM_BOLD;
    up.yOffset = 100;
    up.dwEffects = CFE_BOLD;
    SendMessageW(edit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&up));
    EXPECT_EQ(Rtf(), "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}\r\n"
                     "{\\*\\generator Quorvel rich edit;}\\viewkind4\\uc1\\pard\\f0\\fs20 x\\b\\up10 2\\b0\\up0  "
                     "caf\\'e9 \\u945?\\par\r\n}\r\n");
}

TEST_F(RichEdit, RtfRoundTripKeepsTextAndFormats)
{
    SetRtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman\\fcharset161 Times New Roman;}}"
           "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green128\\blue0;}"
           "\\pard\\qr\\li720\\fi-360\\tx1440\\f0\\fs24 plain \\b bold\\b0  \\i italic\\i0  \\ul under\\ulnone  "
           "\\strike gone\\strike0  \\cf1 red\\cf0  \\f1\\'e1\\'e2\\f0  \\dn6 low\\up0  \\highlight2 back\\highlight0\\par"
           "\\pard\\qc second\\tab x\\line y\\par}");
    const std::u16string text = Text();
    // Bytes e1 and e2 are read by the font's Greek character set, which makes them alpha and beta,
    // and \line becomes a vertical tab inside the paragraph.
    EXPECT_EQ(text, u"plain bold italic under gone red \u03b1\u03b2 low back\rsecond\tx\vy");
    const std::string once = Rtf();
    SetRtf(once);
    EXPECT_EQ(Text(), text);
    // Compares output with output, not with the RTF above: the writer may choose other words than
    // the source, but reading its own text and writing it again must change nothing.
    EXPECT_EQ(Rtf(), once);
    struct Case {
        LONG from, to;
        DWORD effects;
        COLORREF colour;
        LONG offset;
    } cases[] = {
        {6, 10, CFE_BOLD, 0, 0},       {11, 17, CFE_ITALIC, 0, 0}, {18, 23, CFE_UNDERLINE, 0, 0},
        {24, 28, CFE_STRIKEOUT, 0, 0}, {29, 32, 0, RGB(255, 0, 0), 0}, {36, 39, 0, 0, -60},
    };
    for (const Case& c : cases) {
        Select(c.from, c.to);
        const CHARFORMAT2W f = Format();
        EXPECT_EQ(f.dwEffects & (CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_STRIKEOUT), c.effects) << c.from;
        // A colour of 0 in the table means that the colour is not checked.
        if (c.colour) {
            EXPECT_EQ(f.crTextColor, c.colour);
        }
        EXPECT_EQ(f.yOffset, c.offset) << c.from;
    }
    Select(40, 44);
    // The empty first entry of the colour table is number 0, the automatic colour, so \highlight2
    // is the green one.
    EXPECT_EQ(Format().crBackColor, RGB(0, 128, 0));
    Select(33, 35);
    EXPECT_EQ(std::u16string(Format().szFaceName), u"Times New Roman");
    EXPECT_EQ(Format().bCharSet, 161);
    PARAFORMAT2 p{};
    p.cbSize = sizeof p;
    Select(0, 0);
    SendMessageW(edit, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&p));
    EXPECT_EQ(p.wAlignment, PFA_RIGHT);
    // RTF measures the first line from the left indent, the message the other way round: the first
    // line starts at 720 - 360 = 360, and the following lines stand 360 further in.
    EXPECT_EQ(p.dxStartIndent, 360);
    EXPECT_EQ(p.dxOffset, 360);
    EXPECT_EQ(p.cTabCount, 1);
    // The second paragraph starts at 45.
    Select(50, 50);
    SendMessageW(edit, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&p));
    EXPECT_EQ(p.wAlignment, PFA_CENTER);
}

// Characters: code pages of the font's set (lead bytes too), \u with its
// fallback, symbol words.
TEST_F(RichEdit, RtfCharacters)
{
    struct Case {
        const char* rtf;
        const char16_t* text;
    } cases[] = {
        {"{\\rtf1\\ansi\\ansicpg1252 caf\\'e9}", u"caf\u00e9"},
        {"{\\rtf1{\\fonttbl{\\f0\\fcharset204 X;}}\\f0\\'c0\\'c1}", u"\u0410\u0411"},
        {"{\\rtf1{\\fonttbl{\\f0\\fcharset128 MS Gothic;}}\\f0\\'93\\'fa\\'96\\'7b}", u"\u65e5\u672c"},
        {"{\\rtf1{\\fonttbl{\\f0\\fcharset134 SimSun;}}\\f0\\'d6\\'d0\\'ce\\'c4}", u"\u4e2d\u6587"},
        {"{\\rtf1\\uc1\\u945?\\u-4064?}", u"\u03b1\uf020"},
        {"{\\rtf1\\uc2\\u8364\\'80\\'80x}", u"\u20acx"},
        {"{\\rtf1\\uc0\\u8364 x}", u"\u20acx"},
        {"{\\rtf1\\uc1\\u8364{\\b}x}", u"\u20acx"},
        {"{\\rtf1 a\\emdash b\\endash c\\bullet\\lquote\\rquote\\ldblquote\\rdblquote\\~\\-\\_}",
         u"a\u2014b\u2013c\u2022\u2018\u2019\u201c\u201d\u00a0\u00ad\u2011"},
        {"{\\rtf1 \\{\\}\\\\}", u"{}\\"},
        {"{\\rtf1{\\*\\unknown hidden}shown{\\*\\generator x;}}", u"shown"},
        {"{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt link}}}", u"link"},
        {"{\\rtf1{\\stylesheet{\\s0 Normal;}}{\\info{\\title t}}body}", u"body"},
        {"{\\RTF1 Upper}", u"Upper"},
    };
    for (const Case& c : cases) {
        SetRtf(c.rtf);
        EXPECT_EQ(Text(), c.text) << c.rtf;
    }
}

TEST_F(RichEdit, EmbeddedContentIsKeptAndNeverFollowed)
{
    // The four bytes after \bin4 are 01 and three braces. They are counted and not parsed, so the
    // group ends only at the brace after 02.
    const std::string pict = "{\\pict\\pngblip\\picw2\\pich2 89504e47\\bin4 \x01}{}\x02}";
    SetRtf("{\\rtf1 before" + pict + "after}");
    EXPECT_EQ(Text(), u"before\ufffcafter");
    const std::string out = Rtf();
    // The group must come back byte for byte, raw bytes included, and a second trip must change
    // nothing more.
    EXPECT_NE(out.find(pict), std::string::npos) << out;
    SetRtf(out);
    EXPECT_EQ(Rtf(), out);
    // Nothing of an object group becomes text.
    SetRtf("{\\rtf1 a{\\object\\objemb{\\*\\objclass Package}{\\*\\objdata 0105}{\\result{\\pict 00}}}b}");
    EXPECT_EQ(Text(), u"a\ufffcb");
}

// Damaged and hostile RTF is read as far as it is sound.
TEST_F(RichEdit, HostileRtfIsReadAsFarAsItIsSound)
{
    // 100000 open groups would overrun the stack of a reader that recursed for each of them, so
    // the depth must cost no more than memory.
    const std::string deep = "{\\rtf1 a" + std::string(100000, '{') + "b" + std::string(100000, '}') + "c}";
    const std::string longWord = "{\\rtf1 \\" + std::string(10000, 'x') + " word}";
    struct Case {
        std::string rtf;
        std::u16string text;
    } cases[] = {
        {deep, u"abc"},
        {longWord, u"word"},
        {"{\\rtf1 a}}}}b", u"a"},
        {"{\\rtf1 a{{{b", u"ab"},
        {"{\\rtf1 a\\bin999999999 xyz}", u"a"},
        {"{\\rtf1 a\\bin-5 b}", u"ab"},
        {"{\\rtf1 \\fs99999999999999999999 big\\up-99999999999 \\uc99999 x}", u"bigx"},
        {"{\\rtf1 a\\'zzb\\'4}", u"azzb4"},
        {"{\\rtf1 \\u99999999999?x}", u"\uffffx"},
        {"{\\rtf1{\\fonttbl{\\f99999999999 " + std::string(1000, 'F') + ";}}\\f99999999999 t}", u"t"},
        {"{\\rtf1{\\colortbl;\\red999\\green-1\\blue0;}\\cf999 t\\cf1 u}", u"tu"},
        {"{\\rtf1 \\", u""},
        {"{\\rtf1 {\\pict 0102", u"\ufffc"},
    };
    // The order of the cases matters: the last one, a picture without its end, is still loaded
    // when the loop is done, and the check after it writes that content out.
    for (const Case& c : cases) {
        SetRtf(c.rtf);
        // Cut to 60 characters, so that a failure does not print the hundreds of thousands of
        // braces.
        EXPECT_EQ(Text(), c.text) << c.rtf.substr(0, 60);
    }
    // A picture cut off by the end of the text is written back closed.
    const std::string out = Rtf();
    EXPECT_NE(out.find("{\\pict 0102}"), std::string::npos) << out;
}

// What decides is how the text begins, not which message brought it: "{\rt" without the f stays as
// written, while WM_SETTEXT reads real RTF as RTF.
TEST_F(RichEdit, NonRtfIsPlainText)
{
    SetRtf("{\\rt not rtf");
    EXPECT_EQ(Text(), u"{\\rt not rtf");
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"{\\rtf1 {\\b bold}}"));
    EXPECT_EQ(Text(), u"bold");
}

TEST_F(RichEdit, SelectionStreamsInsertAndOut)
{
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"head tail"));
    Select(5, 5);
    // The closing \par adds no paragraph end when RTF goes into a selection, so "tail" stays on
    // the same line.
    SetRtf("{\\rtf1{\\b mid }\\par}", true);
    EXPECT_EQ(Text(), u"head mid tail");
    Select(5, 8);
    EXPECT_TRUE(Format().dwEffects & CFE_BOLD);
    std::string out;
    EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&out), 0, Collect};
    // SFF_SELECTION limits the output to 5..8. The result must be a complete RTF text of its own,
    // which loading it into the emptied control shows.
    SendMessageW(edit, EM_STREAMOUT, SF_RTF | SFF_SELECTION, reinterpret_cast<LPARAM>(&stream));
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u""));
    SetRtf(out);
    EXPECT_EQ(Text(), u"mid");
}

} // namespace

namespace {

// Lines laid out again after edits stand where a fresh layout puts them.
TEST_F(RichEdit, EditedLayoutMatchesAFreshOne)
{
    SendMessageW(edit, WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(u"first paragraph with words that wrap around the width of the control\r"
                                          u"second\rthird paragraph\r\rfifth"));
    // The edits build on each other, so the positions of a row refer to the text left by the rows
    // above. A null text means that the row changes the size of its range instead.
    struct Edit {
        LONG from, to;
        const char16_t* with;
        LONG height; // 0: plain text
    } edits[] = {
        {7, 7, u"inserted ", 0},      {75, 76, u"", 0},          {3, 10, u"\r\r", 0},
        {20, 30, nullptr, 480},       {0, 0, u"x", 0},           {90, 96, nullptr, 120},
        {2147483647, 2147483647, u"\rend", 0},
    };
    for (const Edit& e : edits) {
        POINTL ignored{};
        // Without this the control might lay out only after the edit, and the test would compare
        // two fresh layouts.
        SendMessageW(edit, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&ignored), 0); // lay out before the edit
        Select(e.from, e.to);
        if (e.with) {
            SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(e.with));
        } else {
            CHARFORMAT2W f{};
            f.cbSize = sizeof f;
            f.dwMask = CFM_SIZE;
            f.yHeight = e.height;
            SendMessageW(edit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&f));
        }
        const std::string rtf = Rtf();
        // The second control gets the content as RTF, so that it has the same formats but none of
        // the history.
        HWND fresh = Make(MSFTEDIT_CLASS, ES_MULTILINE | WS_VSCROLL);
        SETTEXTEX how{0, CP_ACP};
        SendMessageW(fresh, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&how), reinterpret_cast<LPARAM>(rtf.c_str()));
        const LONG n = static_cast<LONG>(Text().size());
        ASSERT_EQ(Text(fresh), Text());
        EXPECT_EQ(SendMessageW(fresh, EM_GETLINECOUNT, 0, 0), SendMessageW(edit, EM_GETLINECOUNT, 0, 0));
        // Includes n, the place of the caret after the last character.
        for (LONG pos = 0; pos <= n; ++pos) {
            POINTL a{}, b{};
            SendMessageW(edit, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&a), pos);
            SendMessageW(fresh, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&b), pos);
            // Stops at the first mismatch, since one wrong line tends to shift every position
            // after it.
            ASSERT_TRUE(a.x == b.x && a.y == b.y) << "after editing " << e.from << ", position " << pos << " of " << n
                                                  << ": " << a.x << "," << a.y << " against " << b.x << "," << b.y;
        }
        DestroyWindow(fresh);
    }
    // Undo walks back through the same layouts.
    while (SendMessageW(edit, EM_UNDO, 0, 0)) {
    }
    EXPECT_EQ(Text(), u"first paragraph with words that wrap around the width of the control\rsecond\rthird "
                      u"paragraph\r\rfifth");
}

} // namespace

namespace {

// WM_SETFONT changes the font of the text already there and the default format as well, but it
// must neither set the modified flag nor use up the undo of the typing.
TEST_F(RichEdit, AFontIsNoEdit)
{
    Type(u"abc");
    SendMessageW(edit, EM_SETMODIFY, FALSE, 0);
    // A negative height asks for the height of the characters themselves, in pixels.
    HFONT font = CreateFontW(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, u"Times New Roman");
    SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    EXPECT_FALSE(SendMessageW(edit, EM_GETMODIFY, 0, 0));
    EXPECT_TRUE(SendMessageW(edit, EM_CANUNDO, 0, 0));
    Select(0, 3);
    const CHARFORMAT2W f = Format();
    EXPECT_EQ(std::u16string(f.szFaceName), u"Times New Roman");
    EXPECT_TRUE(f.dwEffects & CFE_BOLD);
    EXPECT_EQ(std::u16string(Format(SCF_DEFAULT).szFaceName), u"Times New Roman");
    // The font stays the caller's after WM_SETFONT, so the test deletes it, after its last look at
    // the formats.
    DeleteObject(font);
}

} // namespace

namespace {

// A right-to-left paragraph stands at the right edge; its Hebrew is drawn.
TEST_F(RichEdit, RightToLeftParagraphsStandAtTheRight)
{
    SetRtf("{\\rtf1 left\\par\\pard\\rtlpar \\u1513?\\u1500?\\u1493?\\u1501?\\par}");
    EXPECT_EQ(Text(), u"left\r\u05e9\u05dc\u05d5\u05dd");
    POINTL left{}, right{};
    SendMessageW(edit, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&left), 0);
    SendMessageW(edit, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&right), 5);
    EXPECT_LT(left.x, 20);
    // The control is 300 pixels wide, so 150 is its middle. The bound is loose, as the exact place
    // depends on the font.
    EXPECT_GT(right.x, 150);
    PARAFORMAT2 p{};
    p.cbSize = sizeof p;
    Select(6, 6);
    SendMessageW(edit, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&p));
    EXPECT_TRUE(p.wEffects & PFE_RTLPARA);
    EXPECT_NE(Rtf().find("\\rtlpar"), std::string::npos);
}

} // namespace

namespace {

// Each case starts with the caret at 13, the end of "three", whose line starts at 8. Home and Left
// lead to 7, just before the paragraph end: there Backspace takes the "o" of "two", and Delete
// takes the paragraph end and joins the lines.
TEST_F(RichEdit, KeysMoveAndEdit)
{
    struct Case {
        std::vector<WPARAM> keys; // virtual keys; 0x08 is sent as the Backspace character
        const char16_t* text;
        LONG from, to;
    } cases[] = {
        {{VK_HOME}, u"one two\rthree", 8, 8},
        {{VK_END}, u"one two\rthree", 13, 13},
        {{VK_HOME, VK_RIGHT, VK_RIGHT}, u"one two\rthree", 10, 10},
        {{VK_HOME, VK_DELETE}, u"one two\rhree", 8, 8},
        {{0x08}, u"one two\rthre", 12, 12},
        {{VK_UP, VK_HOME, VK_DELETE}, u"ne two\rthree", 0, 0},
        {{VK_HOME, VK_LEFT, 0x08}, u"one tw\rthree", 6, 6},
        {{VK_HOME, VK_LEFT, VK_DELETE}, u"one twothree", 7, 7},
    };
    for (const Case& c : cases) {
        SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"one two\rthree"));
        Select(13, 13);
        for (WPARAM key : c.keys) {
            // Backspace deletes as a character and goes as WM_CHAR; the other keys act on
            // WM_KEYDOWN.
            if (key == 0x08) SendMessageW(edit, WM_CHAR, 0x08, 1);
            else SendMessageW(edit, WM_KEYDOWN, key, 1);
        }
        EXPECT_EQ(Text(), c.text) << c.keys.size() << " keys ending " << c.keys.back();
        CHARRANGE r{};
        SendMessageW(edit, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&r));
        EXPECT_EQ(r.cpMin, c.from) << c.keys.back();
        EXPECT_EQ(r.cpMax, c.to) << c.keys.back();
    }
}

} // namespace

namespace {

// What the colouring does to keep the view: note the first visible line and
// character, work, scroll back by lines.
TEST_F(RichEdit, ScrollingByLinesAndBack)
{
    std::u16string text;
    // Sixty short lines are far more than 200 pixels can show, so there is room to scroll by 20.
    for (int i = 0; i < 60; ++i) text += u"line " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) + u"\r";
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    EXPECT_TRUE(SendMessageW(edit, EM_LINESCROLL, 0, 20));
    EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 20);
    POINTL corner{5, 5};
    const LRESULT first = SendMessageW(edit, EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&corner));
    EXPECT_EQ(SendMessageW(edit, EM_EXLINEFROMCHAR, 0, first), 20);
    SCROLLINFO bar{};
    bar.cbSize = sizeof bar;
    bar.fMask = SIF_POS;
    GetScrollInfo(edit, SB_VERT, &bar);
    EXPECT_GT(bar.nPos, 0);
    SendMessageW(edit, WM_VSCROLL, 6 /* top */, 0);
    EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    SendMessageW(edit, EM_LINESCROLL, 0, 20);
    SendMessageW(edit, EM_LINESCROLL, 0, -5);
    EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 15);
    // The caret scrolled into view brings its line back.
    Select(0, 0);
    SendMessageW(edit, EM_SCROLLCARET, 0, 0);
    EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

} // namespace

namespace {

// A long note loaded whole is never cut by the default limit; typing into
// it still is.
TEST_F(RichEdit, TheDefaultLimitBoundsTypingNotLoading)
{
    // The loaded text is already longer than the default limit, so a single typed character is
    // refused and reported, and the length stays at 40000.
    const std::u16string note(40000, u'n');
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(note.c_str()));
    EXPECT_EQ(SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0), 40000);
    g_heard.clear();
    Select(2147483647, 2147483647);
    Type(u"x");
    EXPECT_EQ(SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0), 40000);
    EXPECT_EQ(CodesHeard(WM_COMMAND), std::vector<UINT>{EN_MAXTEXT});
}

} // namespace

// A change of colour or underline keeps the characters where they stand;
// a change that measures differently (bold, size) still moves them.
TEST_F(RichEdit, OnlyChangesThatMeasureDifferentlyMoveTheText)
{
    SetWindowTextW(edit, u"while (x) print x;\rsecond line");
    auto xOf = [&](LONG pos) {
        POINTL p{};
        SendMessageW(edit, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&p), pos);
        return p.x;
    };
    // Position 12 stands on the same line after "while", the word formatted below, so its x takes
    // in that word's width. The same x before and after shows that the widths did not change.
    const LONG before = xOf(12);
    Select(0, 5);
    CHARFORMAT2W blue{};
    blue.cbSize = sizeof blue;
    blue.dwMask = CFM_COLOR | CFM_UNDERLINE;
    blue.dwEffects = CFE_UNDERLINE;
    blue.crTextColor = RGB(0, 0, 255);
    SendMessageW(edit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&blue));
    EXPECT_EQ(xOf(12), before);
    Select(0, 1);
    EXPECT_EQ(Format().crTextColor, RGB(0, 0, 255));
    Select(0, 5);
    CHARFORMAT2W big{};
    big.cbSize = sizeof big;
    big.dwMask = CFM_SIZE;
    big.yHeight = 480;
    SendMessageW(edit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&big));
    // At 24 points the first word is wider and pushes the rest of the line to the right, which
    // also shows that xOf does notice a move.
    EXPECT_GT(xOf(12), before);
}
