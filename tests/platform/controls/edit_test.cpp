/*
 * Drives edit controls with window messages, host keyboard and mouse input and the clipboard, then
 * checks the answers, text, selection, notifications and painted pixels. The Edits fixture gives
 * each of its tests a fresh parent window whose procedure appends to two globals, so a test clears
 * those just before the step it measures. Keys and clicks go to the host, and pending messages are
 * pumped before the result is checked. Two later tests put edits in a dialog built from template
 * bytes, and the last one saves a window as a picture and counts pixels by colour.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/test_window_class.h"
#include "platform/clipboard.h"
#include "platform/controls.h"
#include "platform/dialog_testing.h"
#include "platform/gdi_files.h"
#include "platform/host.h"
#include "platform/testing.h"
#include "template_bytes.h"

namespace {

// A parent that records its edits' notifications and colour requests.
struct Heard {
    int id;
    WORD code;
    // Lets whole vectors be compared, so an expected list pins the order and number of
    // notifications and not just their presence.
    bool operator==(const Heard&) const = default;
};
// Global because a window procedure has no way to reach the fixture's members. It outlives a test,
// hence the clearing in SetUp, Make and Focused.
std::vector<Heard> g_heard;
std::vector<UINT> g_colourAsks;

// WM_COMMAND carries the control's id in the low word of wParam and the notification code in the
// high word, which is the order of Heard's fields.
LRESULT CALLBACK ParentProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    switch (m) {
    case WM_COMMAND: g_heard.push_back({LOWORD(wp), HIWORD(wp)}); return 0;
    // The message number itself is kept, because which of the two arrives is how a test tells an
    // editable control from a read-only or disabled one.
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: g_colourAsks.push_back(m); return 0;
    default: return DefWindowProcW(w, m, wp, lp);
    }
}

// The reported length leaves out the terminator while WM_GETTEXT's count includes it. For "abc" n
// is 3, the buffer holds 4 and the final resize drops the null again.
std::u16string TextOf(HWND edit)
{
    const auto n = static_cast<int>(SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0));
    std::u16string text(static_cast<size_t>(n) + 1, u'\0');
    SendMessageW(edit, WM_GETTEXT, static_cast<WPARAM>(n) + 1, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(n));
    return text;
}

std::pair<DWORD, DWORD> SelectionOf(HWND edit)
{
    // 99 lies beyond the selections expected in these tests, so a message that fills in nothing
    // shows up as a mismatch and cannot pass for position 0.
    DWORD from = 99, to = 99;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    return {from, to};
}

// The characters go to whatever has the focus, so a test calls Focused first. Pumping before
// returning means the text and notifications can be checked at once.
void Type(const char16_t* text)
{
    QvHostTypeText(text);
    QvHostRunPending();
}

// The modifiers are MK_ flags such as MK_SHIFT and MK_CONTROL, held for this one key press.
void Press(UINT key, UINT modifiers = 0)
{
    QvHostPressKey(key, modifiers);
    QvHostRunPending();
}

// Answers a marker when the clipboard cannot be opened, which keeps that case apart from the empty
// string given when there is no Unicode text.
std::u16string ClipboardText()
{
    std::u16string text;
    if (!OpenClipboard(nullptr)) return u"(closed)";
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
        // Copied while the clipboard is still open and the block locked, because the handle
        // belongs to the clipboard and may not be used after closing.
        text = static_cast<const char16_t*>(GlobalLock(h));
        GlobalUnlock(h);
    }
    CloseClipboard();
    return text;
}

void SetClipboardText(const std::u16string& text)
{
    // Two bytes for each UTF-16 unit plus a terminator, so "56" takes 6 bytes. Clipboard memory
    // must come from a movable global block.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * 2);
    auto* p = static_cast<char16_t*>(GlobalLock(block));
    std::copy(text.begin(), text.end(), p);
    p[text.size()] = 0;
    GlobalUnlock(block);
    // A failed ASSERT leaves only this helper; the calling test carries on with the old clipboard
    // contents.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // The clipboard owns the block once it accepts it, which is why nothing here frees it.
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
}

class Edits : public testing::Test {
protected:
    void SetUp() override
    {
        qvtest::TestWindowClass(u"QvTestEditParent", ParentProc);
        g_heard.clear();
        g_colourAsks.clear();
        parent_ = CreateWindowExW(0, u"QvTestEditParent", u"parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                                  0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        // Takes the child edits with it, so most tests need not destroy what they made.
        DestroyWindow(parent_);
        MSG msg;
        // Leftover messages are removed without being dispatched, so that none of them reaches the
        // windows of the next test.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        SetFocus(nullptr);
    }
    // The default id 5 is the one that turns up in the expected notification lists. Whatever
    // creation itself notifies is forgotten before the edit is handed back.
    HWND Make(DWORD style, const char16_t* text = u"", int width = 200, int height = 22, int id = 5)
    {
        // For a child window the menu argument carries the control id, which later comes back in
        // the low word of WM_COMMAND's wParam.
        HWND edit = CreateWindowExW(0, WC_EDITW, text, WS_CHILD | WS_VISIBLE | WS_BORDER | style, 10, 10, width,
                                    height, parent_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                    nullptr, nullptr);
        g_heard.clear();
        return edit;
    }
    // Focus on an edit, with the notifications that brings forgotten.
    HWND Focused(HWND edit)
    {
        SetFocus(edit);
        g_heard.clear();
        return edit;
    }
    HWND parent_ = nullptr;
};

TEST_F(Edits, TextMessagesKeepTheTextAndAnswerItsLength)
{
    HWND e = Make(ES_AUTOHSCROLL, u"made with");
    EXPECT_EQ(TextOf(e), u"made with");
    // Reads the title stored with the window without sending WM_GETTEXT, so the control gets no
    // chance to answer for itself.
    WCHAR raw[32] = {};
    EXPECT_EQ(InternalGetWindowText(e, raw, 32), 0) << "the text lives in the control only";
    EXPECT_TRUE(SetWindowTextW(e, u"Hello world"));
    EXPECT_EQ(SendMessageW(e, WM_GETTEXTLENGTH, 0, 0), 11);
    // The count of 6 includes the terminator, which leaves room for the five characters of
    // "Hello".
    WCHAR small[6] = {};
    EXPECT_EQ(SendMessageW(e, WM_GETTEXT, 6, reinterpret_cast<LPARAM>(small)), 5);
    EXPECT_EQ(std::u16string(small), u"Hello");
    // Reading text notifies nobody, so the single pair here comes from SetWindowTextW alone.
    EXPECT_EQ(g_heard, (std::vector<Heard>{{5, EN_UPDATE}, {5, EN_CHANGE}}));
    EXPECT_EQ(SelectionOf(e), (std::pair<DWORD, DWORD>{0, 0})) << "new text puts the caret first";
    EXPECT_FALSE(SendMessageW(e, EM_GETMODIFY, 0, 0));

    HWND multi = Make(ES_MULTILINE);
    SetWindowTextW(multi, u"a\r\nb");
    EXPECT_TRUE(g_heard.empty()) << "a multi-line edit keeps quiet about text set by the program";
}

TEST_F(Edits, SelectionsAreClampedOrderedAndReplaced)
{
    HWND e = Make(ES_AUTOHSCROLL, u"Hello world");
    struct Case {
        INT_PTR start, end;
        DWORD from, to;
    } cases[] = {
        {6, -1, 6, 11}, {8, 2, 2, 8}, {0, 500, 0, 11}, {500, 3, 3, 11}, {4, 4, 4, 4},
    };
    for (const Case& c : cases) {
        SendMessageW(e, EM_SETSEL, static_cast<WPARAM>(c.start), c.end);
        EXPECT_EQ(SelectionOf(e), (std::pair<DWORD, DWORD>{c.from, c.to})) << c.start << ", " << c.end;
        // Without pointers the same range comes back packed, the start in the low word and the end
        // in the high word.
        EXPECT_EQ(SendMessageW(e, EM_GETSEL, 0, 0), MAKELRESULT(c.from, c.to));
    }
    SendMessageW(e, EM_SETSEL, 2, 8);
    SendMessageW(e, EM_SETSEL, static_cast<WPARAM>(-1), 0);
    EXPECT_EQ(SelectionOf(e), (std::pair<DWORD, DWORD>{8, 8})) << "-1 drops the selection, the caret stays";
    // Selects "world" from 6 to the end. The replacement is five characters too, so the caret
    // lands behind it at 6 + 5 = 11.
    SendMessageW(e, EM_SETSEL, 6, -1);
    SendMessageW(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"there"));
    EXPECT_EQ(TextOf(e), u"Hello there");
    EXPECT_EQ(SelectionOf(e), (std::pair<DWORD, DWORD>{11, 11}));
    EXPECT_EQ(g_heard, (std::vector<Heard>{{5, EN_UPDATE}, {5, EN_CHANGE}}));
    EXPECT_TRUE(SendMessageW(e, EM_GETMODIFY, 0, 0));
}

TEST_F(Edits, TypingAndTheEditingKeys)
{
    HWND e = Focused(Make(ES_AUTOHSCROLL));
    Type(u"hello");
    EXPECT_EQ(TextOf(e), u"hello");
    EXPECT_EQ(g_heard.size(), 10u) << "EN_UPDATE and EN_CHANGE for each character";
    EXPECT_EQ(g_heard[0], (Heard{5, EN_UPDATE}));
    EXPECT_EQ(g_heard[1], (Heard{5, EN_CHANGE}));
    // Home and two Shift+Right select "he", which the typed J replaces, giving "Jllo".
    Press(VK_HOME);
    Press(VK_RIGHT, MK_SHIFT);
    Press(VK_RIGHT, MK_SHIFT);
    EXPECT_EQ(SelectionOf(e), (std::pair<DWORD, DWORD>{0, 2}));
    Type(u"J");
    EXPECT_EQ(TextOf(e), u"Jllo");
    // Backspace at the end leaves "Jll" and two steps left put the caret at 1, where Delete
    // removes an "l". The caret stays at 1, so Shift+Home then selects 0 to 1.
    Press(VK_END);
    Press(VK_BACK);
    Press(VK_LEFT);
    Press(VK_LEFT);
    Press(VK_DELETE);
    EXPECT_EQ(TextOf(e), u"Jl");
    Press(VK_HOME, MK_SHIFT);
    EXPECT_EQ(SelectionOf(e), (std::pair<DWORD, DWORD>{0, 1}));
    Press('A', MK_CONTROL);
    EXPECT_EQ(SelectionOf(e), (std::pair<DWORD, DWORD>{0, 2}));
    // Ctrl+A has selected everything, so this replaces the text. The caret ends at 9, Ctrl+Left
    // takes it to 4 and Ctrl+Backspace deletes "two " before it.
    Type(u"two words");
    Press(VK_LEFT, MK_CONTROL);
    EXPECT_EQ(SelectionOf(e), (std::pair<DWORD, DWORD>{4, 4})) << "Ctrl+Left goes to the word's start";
    Press(VK_BACK, MK_CONTROL);
    EXPECT_EQ(TextOf(e), u"words");
}

TEST_F(Edits, UndoTakesBackTheLastChangeAndASecondUndoRedoesIt)
{
    HWND e = Focused(Make(ES_AUTOHSCROLL, u"start "));
    // The text given at creation does not count as a change, so there is nothing to undo yet.
    EXPECT_FALSE(SendMessageW(e, EM_CANUNDO, 0, 0));
    EXPECT_FALSE(SendMessageW(e, EM_UNDO, 0, 0));
    // The caret starts at 0 even with initial text, so it is moved to the end before typing.
    SendMessageW(e, EM_SETSEL, 6, 6);
    Type(u"abc");
    EXPECT_TRUE(SendMessageW(e, EM_CANUNDO, 0, 0));
    g_heard.clear();
    EXPECT_TRUE(SendMessageW(e, EM_UNDO, 0, 0));
    EXPECT_EQ(TextOf(e), u"start ") << "the typing is one change";
    EXPECT_EQ(g_heard, (std::vector<Heard>{{5, EN_UPDATE}, {5, EN_CHANGE}}));
    Press('Z', MK_CONTROL);
    EXPECT_EQ(TextOf(e), u"start abc");
    // Two Backspaces turn "start abc" into "start a". The undo brings back only the second deleted
    // character.
    Press(VK_BACK);
    Press(VK_BACK);
    SendMessageW(e, EM_UNDO, 0, 0);
    EXPECT_EQ(TextOf(e), u"start ab") << "each deletion is a change of its own";
    // FALSE in wParam asks for a replacement without undo, and it also drops the undo that was
    // there.
    SendMessageW(e, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(u"!"));
    EXPECT_FALSE(SendMessageW(e, EM_CANUNDO, 0, 0)) << "a replacement that cannot be undone";
    // A typed character gives the next step an undo to discard; the same is done with "y" before
    // the new window text.
    Type(u"x");
    SendMessageW(e, EM_EMPTYUNDOBUFFER, 0, 0);
    EXPECT_FALSE(SendMessageW(e, EM_CANUNDO, 0, 0));
    Type(u"y");
    SetWindowTextW(e, u"fresh");
    EXPECT_FALSE(SendMessageW(e, EM_CANUNDO, 0, 0)) << "new text empties the undo";
}

TEST_F(Edits, TheLimitStopsWhatTheUserEntersButNotTheProgramsText)
{
    HWND e = Focused(Make(ES_AUTOHSCROLL));
    EXPECT_EQ(SendMessageW(e, EM_GETLIMITTEXT, 0, 0), 30000);
    SendMessageW(e, EM_LIMITTEXT, 5, 0);
    EXPECT_EQ(SendMessageW(e, EM_GETLIMITTEXT, 0, 0), 5);
    Type(u"abcdefg");
    EXPECT_EQ(TextOf(e), u"abcde");
    EXPECT_EQ(g_heard.back(), (Heard{5, EN_MAXTEXT}));
    // Selects "bc" of "abcde". Three characters remain around it and the limit is 5, so only "12"
    // of the five new characters fits. EN_MAXTEXT is sent ahead of the change notifications.
    SendMessageW(e, EM_SETSEL, 1, 3);
    g_heard.clear();
    SendMessageW(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"12345"));
    EXPECT_EQ(TextOf(e), u"a12de") << "cut to the room left";
    EXPECT_EQ(g_heard, (std::vector<Heard>{{5, EN_MAXTEXT}, {5, EN_UPDATE}, {5, EN_CHANGE}}));
    SetWindowTextW(e, u"longer than five");
    EXPECT_EQ(TextOf(e), u"longer than five");
    // A limit of 0 asks for the largest one the control supports.
    SendMessageW(e, EM_SETLIMITTEXT, 0, 0);
    EXPECT_EQ(SendMessageW(e, EM_GETLIMITTEXT, 0, 0), 0x7FFFFFFE);

    // Without ES_AUTOHSCROLL the text must fit the width.
    HWND narrow = Focused(Make(0, u"", 40));
    Type(u"wwwwwwwwwwwwwwwwwwww");
    const std::u16string kept = TextOf(narrow);
    EXPECT_GT(kept.size(), 0u);
    EXPECT_LT(kept.size(), 20u);
    EXPECT_EQ(g_heard.back(), (Heard{5, EN_MAXTEXT}));
}

TEST_F(Edits, NumberOnlyAndCaseStyles)
{
    HWND number = Focused(Make(ES_NUMBER | ES_AUTOHSCROLL));
    // Typing is filtered character by character, so the digits around the refused ones still get
    // in. A paste below is taken or refused as a whole.
    Type(u"12a3-4");
    EXPECT_EQ(TextOf(number), u"1234");
    SetClipboardText(u"56x");
    Press('V', MK_CONTROL);
    EXPECT_EQ(TextOf(number), u"1234") << "a paste with other characters is refused";
    SetClipboardText(u"56");
    Press('V', MK_CONTROL);
    EXPECT_EQ(TextOf(number), u"123456");

    HWND upper = Focused(Make(ES_UPPERCASE | ES_AUTOHSCROLL));
    Type(u"Mixed");
    EXPECT_EQ(TextOf(upper), u"MIXED");
    HWND lower = Focused(Make(ES_LOWERCASE | ES_AUTOHSCROLL));
    Type(u"Mixed");
    EXPECT_EQ(TextOf(lower), u"mixed");
}

TEST_F(Edits, APasswordIsKeptButNeverCopied)
{
    HWND e = Focused(Make(ES_PASSWORD | ES_AUTOHSCROLL));
    EXPECT_EQ(SendMessageW(e, EM_GETPASSWORDCHAR, 0, 0), u'*');
    Type(u"secret");
    EXPECT_EQ(TextOf(e), u"secret");
    // Known contents put there first show that neither the copy nor the cut touched the clipboard.
    // The cut must leave the text alone as well.
    SetClipboardText(u"before");
    SendMessageW(e, EM_SETSEL, 0, -1);
    SendMessageW(e, WM_COPY, 0, 0);
    SendMessageW(e, WM_CUT, 0, 0);
    EXPECT_EQ(ClipboardText(), u"before");
    EXPECT_EQ(TextOf(e), u"secret");
    SendMessageW(e, EM_SETPASSWORDCHAR, u'#', 0);
    EXPECT_EQ(SendMessageW(e, EM_GETPASSWORDCHAR, 0, 0), u'#');
    SendMessageW(e, EM_SETPASSWORDCHAR, 0, 0);
    EXPECT_FALSE(GetWindowLongW(e, GWL_STYLE) & ES_PASSWORD) << "no password character, no password";
    HWND plain = Make(ES_AUTOHSCROLL);
    EXPECT_EQ(SendMessageW(plain, EM_GETPASSWORDCHAR, 0, 0), 0);
}

TEST_F(Edits, AReadOnlyEditCopiesButTakesNoInputAndAsksForStaticColours)
{
    HWND e = Focused(Make(ES_READONLY | ES_AUTOHSCROLL, u"fixed"));
    Type(u"x");
    Press(VK_BACK);
    // The contents differ from the edit's text, so the later Ctrl+C is seen to have replaced them.
    SetClipboardText(u"pasted");
    Press('V', MK_CONTROL);
    EXPECT_EQ(TextOf(e), u"fixed");
    SendMessageW(e, EM_SETSEL, 0, -1);
    Press('C', MK_CONTROL);
    EXPECT_EQ(ClipboardText(), u"fixed");
    g_colourAsks.clear();
    // Invalidating and updating paints at once, so the one request recorded belongs to this paint.
    // The list is cleared first to drop requests from earlier paints.
    InvalidateRect(e, nullptr, FALSE);
    UpdateWindow(e);
    EXPECT_EQ(g_colourAsks, (std::vector<UINT>{WM_CTLCOLORSTATIC}));
    EXPECT_TRUE(SendMessageW(e, EM_SETREADONLY, FALSE, 0));
    EXPECT_FALSE(GetWindowLongW(e, GWL_STYLE) & ES_READONLY);
    g_colourAsks.clear();
    InvalidateRect(e, nullptr, FALSE);
    UpdateWindow(e);
    EXPECT_EQ(g_colourAsks, (std::vector<UINT>{WM_CTLCOLOREDIT}));
    // Everything is still selected from the EM_SETSEL before Ctrl+C, so the character replaces the
    // whole text.
    Type(u"!");
    EXPECT_EQ(TextOf(e), u"!");
    EnableWindow(e, FALSE);
    g_colourAsks.clear();
    InvalidateRect(e, nullptr, FALSE);
    UpdateWindow(e);
    EXPECT_EQ(g_colourAsks, (std::vector<UINT>{WM_CTLCOLORSTATIC})) << "disabled";
}

TEST_F(Edits, TheLineMessagesOfAMultiLineEdit)
{
    HWND e = Make(ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL, u"one\r\ntwo words\r\n\r\nlast", 200, 100);
    EXPECT_EQ(SendMessageW(e, EM_GETLINECOUNT, 0, 0), 4);
    const LRESULT starts[] = {0, 5, 16, 18, -1};
    for (int line = 0; line < 5; ++line) EXPECT_EQ(SendMessageW(e, EM_LINEINDEX, line, 0), starts[line]);
    struct Case {
        int pos;
        LRESULT line, length;
    } cases[] = {{0, 0, 3}, {3, 0, 3}, {5, 1, 9}, {14, 1, 9}, {16, 2, 0}, {18, 3, 4}, {22, 3, 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(SendMessageW(e, EM_LINEFROMCHAR, c.pos, 0), c.line) << c.pos;
        EXPECT_EQ(SendMessageW(e, EM_LINELENGTH, c.pos, 0), c.length) << c.pos;
    }
    EXPECT_EQ(SendMessageW(e, EM_LINELENGTH, 99, 0), 0);
    WCHAR buffer[16] = {};
    // EM_GETLINE reads the buffer's size from its first WORD. The returned text overwrites that
    // word, so it is set again before the next call.
    buffer[0] = 15;
    EXPECT_EQ(SendMessageW(e, EM_GETLINE, 1, reinterpret_cast<LPARAM>(buffer)), 9);
    EXPECT_EQ(std::u16string(buffer, 9), u"two words");
    buffer[0] = 3;
    EXPECT_EQ(SendMessageW(e, EM_GETLINE, 1, reinterpret_cast<LPARAM>(buffer)), 3) << "no more than fits";
    EXPECT_EQ(SendMessageW(e, EM_GETLINE, 7, reinterpret_cast<LPARAM>(buffer)), 0);
    // -1 means the caret's line; for the length, the unselected part of
    // the selection's lines.
    SendMessageW(e, EM_SETSEL, 7, 20);
    EXPECT_EQ(SendMessageW(e, EM_LINEINDEX, static_cast<WPARAM>(-1), 0), 18);
    EXPECT_EQ(SendMessageW(e, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0), 1);
    EXPECT_EQ(SendMessageW(e, EM_LINELENGTH, static_cast<WPARAM>(-1), 0), 2 + 2);

    HWND single = Make(ES_AUTOHSCROLL, u"just one");
    EXPECT_EQ(SendMessageW(single, EM_GETLINECOUNT, 0, 0), 1);
    EXPECT_EQ(SendMessageW(single, EM_LINELENGTH, 3, 0), 8);
    EXPECT_EQ(SendMessageW(single, EM_LINEINDEX, 1, 0), -1);
    // Three of the eight characters are selected, so five are left over.
    SendMessageW(single, EM_SETSEL, 2, 5);
    EXPECT_EQ(SendMessageW(single, EM_LINELENGTH, static_cast<WPARAM>(-1), 0), 5);
}

TEST_F(Edits, KeysMoveByLinesAndEnterBreaksTheLine)
{
    HWND e = Focused(Make(ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL, u"", 200, 100));
    // A carriage return in the typed text acts as the Enter key, and the edit stores it as a CR LF
    // pair.
    Type(u"first\rsecond line");
    EXPECT_EQ(TextOf(e), u"first\r\nsecond line");
    Press(VK_UP);
    EXPECT_EQ(SendMessageW(e, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0), 0);
    Press(VK_HOME);
    // From position 0 this goes to the start of the second line, which is 5 characters plus the
    // break, or 7. End then drops the selection and stops at 7 + 11 = 18.
    Press(VK_DOWN, MK_SHIFT);
    EXPECT_EQ(SelectionOf(e), (std::pair<DWORD, DWORD>{0, 7}));
    Press(VK_END);
    EXPECT_EQ(SelectionOf(e), (std::pair<DWORD, DWORD>{18, 18}));
    Press(VK_HOME);
    Press(VK_LEFT);
    EXPECT_EQ(SelectionOf(e), (std::pair<DWORD, DWORD>{5, 5})) << "the line break is one step";
    // The caret stands before the break, and Delete takes both of its characters together.
    Press(VK_DELETE);
    EXPECT_EQ(TextOf(e), u"firstsecond line");
}

TEST_F(Edits, AMultiLineEditWithoutSidewaysScrollWrapsAtSpaces)
{
    const std::u16string text = u"the quick brown fox jumps over the lazy dog again and again";
    HWND e = Make(ES_MULTILINE | ES_AUTOVSCROLL, text.c_str(), 90, 200);
    const auto lines = static_cast<int>(SendMessageW(e, EM_GETLINECOUNT, 0, 0));
    EXPECT_GT(lines, 2);
    std::u16string joined;
    for (int i = 0; i < lines; ++i) {
        WCHAR buffer[80] = {};
        // EM_GETLINE does not add a terminator, so the count it returns, not a null, decides how
        // much is joined.
        buffer[0] = 79;
        const auto n = static_cast<int>(SendMessageW(e, EM_GETLINE, i, reinterpret_cast<LPARAM>(buffer)));
        const auto start = static_cast<int>(SendMessageW(e, EM_LINEINDEX, i, 0));
        EXPECT_TRUE(start == 0 || text[static_cast<size_t>(start) - 1] == u' ') << "line " << i;
        joined.append(buffer, static_cast<size_t>(n));
    }
    // Wrapping is for display only: it puts no characters into the text, and the space at a wrap
    // stays at the end of the line before it.
    EXPECT_EQ(joined, text);
}

TEST_F(Edits, TheCaretIsScrolledIntoView)
{
    HWND e = Focused(Make(ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL, u"", 120, 40));
    // Eight short lines in a control 40 pixels high, which cannot show them all, with the caret
    // left on the last.
    Type(u"1\r2\r3\r4\r5\r6\r7\r8");
    const LRESULT first = SendMessageW(e, EM_GETFIRSTVISIBLELINE, 0, 0);
    EXPECT_GT(first, 3) << "typing keeps the caret in view";
    Press(VK_HOME, MK_CONTROL);
    EXPECT_EQ(SendMessageW(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    EXPECT_TRUE(SendMessageW(e, EM_LINESCROLL, 0, 2));
    EXPECT_EQ(SendMessageW(e, EM_GETFIRSTVISIBLELINE, 0, 0), 2);
    // Scrolls one line down, from 2 to 3. The answer packs the number of lines moved in the low
    // word and success in the high word.
    EXPECT_EQ(SendMessageW(e, EM_SCROLL, 1, 0), MAKELRESULT(1, TRUE));
    g_heard.clear();
    SendMessageW(e, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);
    EXPECT_EQ(SendMessageW(e, EM_GETFIRSTVISIBLELINE, 0, 0), 6) << "three lines a notch";
    EXPECT_EQ(g_heard, (std::vector<Heard>{{5, EN_VSCROLL}}));
    SendMessageW(e, WM_MOUSEWHEEL, MAKEWPARAM(0, 4 * WHEEL_DELTA), 0);
    EXPECT_EQ(SendMessageW(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    // The caret is still at the start of the text, which is in view, so nothing has to move.
    SendMessageW(e, EM_SCROLLCARET, 0, 0);
    EXPECT_EQ(SendMessageW(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);

    HWND single = Focused(Make(ES_AUTOHSCROLL, u"", 60));
    Type(u"a rather long line of text that runs past the edge");
    EXPECT_GT(SendMessageW(single, EM_GETFIRSTVISIBLELINE, 0, 0), 5) << "the first visible character";
    Press(VK_HOME);
    EXPECT_EQ(SendMessageW(single, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    SendMessageW(single, EM_SETSEL, 0, -1);
    EXPECT_GT(SendMessageW(single, EM_GETFIRSTVISIBLELINE, 0, 0), 5) << "a single-line edit shows its caret";
    // Scrolls the multi-line edit away from its first line and then puts the caret there, out of
    // view, without the view following.
    SendMessageW(e, EM_LINESCROLL, 0, 2);
    SendMessageW(e, EM_SETSEL, 0, 0);
    EXPECT_EQ(SendMessageW(e, EM_GETFIRSTVISIBLELINE, 0, 0), 2) << "a multi-line one waits for EM_SCROLLCARET";
}

TEST_F(Edits, CutCopyPasteAndClearGoThroughTheClipboard)
{
    HWND e = Focused(Make(ES_AUTOHSCROLL, u"Hello world"));
    SendMessageW(e, EM_SETSEL, 6, 11);
    SendMessageW(e, WM_COPY, 0, 0);
    EXPECT_EQ(ClipboardText(), u"world");
    SendMessageW(e, WM_CUT, 0, 0);
    EXPECT_EQ(TextOf(e), u"Hello ");
    SendMessageW(e, EM_SETSEL, 0, 0);
    SendMessageW(e, WM_PASTE, 0, 0);
    EXPECT_EQ(TextOf(e), u"worldHello ");
    // Selects only the "H" of "worldHello ", and clearing it does not go through the clipboard.
    SendMessageW(e, EM_SETSEL, 5, 6);
    SendMessageW(e, WM_CLEAR, 0, 0);
    EXPECT_EQ(TextOf(e), u"worldello ");
    Press('A', MK_CONTROL);
    Press('X', MK_CONTROL);
    EXPECT_EQ(TextOf(e), u"");
    EXPECT_EQ(ClipboardText(), u"worldello ");
    SetClipboardText(u"first line\r\nsecond");
    Press('V', MK_CONTROL);
    EXPECT_EQ(TextOf(e), u"first line") << "a single-line edit takes the first line";
    HWND multi = Focused(Make(ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL, u"", 200, 80));
    // The clipboard still holds both lines, and Shift+Insert is the other key for paste.
    Press(VK_INSERT, MK_SHIFT);
    EXPECT_EQ(TextOf(multi), u"first line\r\nsecond");
}

TEST_F(Edits, TheDialogCodesAndFocusNotifications)
{
    // The flags each of the three edits answers with; multi-line ones add DLGC_WANTALLKEYS,
    // depending on the key asked about.
    constexpr LRESULT kBase = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    HWND single = Make(ES_AUTOHSCROLL, u"", 200, 22, 1);
    HWND multi = Make(ES_MULTILINE, u"", 200, 60, 2);
    HWND wantsReturn = Make(ES_MULTILINE | ES_WANTRETURN, u"", 200, 60, 3);
    // With a MSG in lParam the edit is asked about one particular key; with null it gives its
    // general answer.
    auto code = [](HWND e, UINT message, WPARAM key) {
        MSG m{e, message, key, 0, 0, {}};
        return SendMessageW(e, WM_GETDLGCODE, key, reinterpret_cast<LPARAM>(&m));
    };
    EXPECT_EQ(SendMessageW(single, WM_GETDLGCODE, 0, 0), kBase);
    EXPECT_EQ(code(single, WM_KEYDOWN, VK_RETURN), kBase);
    EXPECT_EQ(SendMessageW(multi, WM_GETDLGCODE, 0, 0), kBase | DLGC_WANTALLKEYS);
    EXPECT_EQ(code(multi, WM_KEYDOWN, 'A'), kBase | DLGC_WANTALLKEYS);
    EXPECT_EQ(code(multi, WM_KEYDOWN, VK_TAB), kBase) << "Tab leaves the edit";
    EXPECT_EQ(code(multi, WM_KEYDOWN, VK_ESCAPE), kBase);
    EXPECT_EQ(code(multi, WM_KEYDOWN, VK_RETURN), kBase) << "Enter presses the default button";
    EXPECT_EQ(code(wantsReturn, WM_KEYDOWN, VK_RETURN), kBase | DLGC_WANTALLKEYS);

    SetFocus(single);
    SetFocus(multi);
    // Make cleared the list for the last edit, so it holds only the focus changes, and the first
    // edit hears of its loss before the second hears of its gain.
    EXPECT_EQ(g_heard, (std::vector<Heard>{{1, EN_SETFOCUS}, {1, EN_KILLFOCUS}, {2, EN_SETFOCUS}}));
    // Starts at a value the check below would reject, so a position that was not filled in is
    // noticed.
    POINT caret{-1, -1};
    EXPECT_TRUE(GetCaretPos(&caret));
    EXPECT_GE(caret.x, 0);
}

TEST_F(Edits, OutlandishArgumentsAreAnsweredSafely)
{
    HWND e = Make(ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL, u"ab\r\ncd", 200, 60);
    // The low 32 bits of INT64_MAX are all ones. Cut down to an int it would turn into -1, which
    // these messages read as the caret's line or the selection.
    const WPARAM huge = static_cast<WPARAM>(INT64_MAX);
    const WPARAM minusTwo = static_cast<WPARAM>(-2);
    struct Case {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        LRESULT answer;
    } cases[] = {
        {EM_LINEINDEX, huge, 0, -1},
        {EM_LINEINDEX, minusTwo, 0, 0},
        {EM_LINELENGTH, huge, 0, 0},
        {EM_LINEFROMCHAR, huge, 0, 1},
        {EM_POSFROMCHAR, huge, 0, -1},
        {EM_GETLINE, huge, 0, 0},
        {EM_LINESCROLL, huge, INT64_MIN, TRUE},
        {EM_LINESCROLL, minusTwo, INT64_MAX, TRUE},
        {EM_SCROLL, 99, 0, FALSE},
        {WM_GETTEXT, 0, 0, 0},
        {WM_GETTEXT, 10, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SendMessageW(e, c.message, c.wParam, c.lParam), c.answer) << std::hex << c.message;
    }
    // The huge start is clamped to the text's length and the negative end means the end of the
    // text, so both become 6.
    SendMessageW(e, EM_SETSEL, huge, INT64_MIN);
    EXPECT_EQ(SelectionOf(e), (std::pair<DWORD, DWORD>{6, 6}));
    // Position 3 lies between CR and LF, so the caret is moved back to 2, before the break.
    SendMessageW(e, EM_SETSEL, 3, 3);
    EXPECT_EQ(SelectionOf(e), (std::pair<DWORD, DWORD>{2, 2})) << "never inside a line break";
    SendMessageW(e, EM_LIMITTEXT, huge, 0);
    EXPECT_EQ(SendMessageW(e, EM_GETLIMITTEXT, 0, 0), 0x7FFFFFFE);
    // Margins of 500 pixels leave no room for text in a control 200 wide. Scrolling and painting
    // in that state must leave the text unchanged.
    SendMessageW(e, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(500, 500));
    SendMessageW(e, WM_HSCROLL, MAKEWPARAM(1, 0), 0);
    UpdateWindow(e);
    EXPECT_EQ(TextOf(e), u"ab\r\ncd");
}

TEST_F(Edits, TabsLineUpAtTheTabStops)
{
    HWND e = Make(ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL, u"a\tb\r\naaaa\tb", 300, 60);
    // The horizontal place of a character in client pixels, taken from the low word of the answer.
    auto x = [&](int pos) { return GET_X_LPARAM(SendMessageW(e, EM_POSFROMCHAR, static_cast<WPARAM>(pos), 0)); };
    // "a\tb": b at 2; "aaaa\tb": b at 10.
    EXPECT_EQ(x(2), x(10)) << "both tabs end at the first stop";
    EXPECT_GT(x(2), x(8));
    const int defaultStop = x(2);
    // One value sets an even spacing for all stops, in dialog units and not pixels.
    const int wide = 64;
    EXPECT_TRUE(SendMessageW(e, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&wide)));
    EXPECT_GT(x(2), defaultStop) << "a wider spacing";
    // Dialog units are quarters of an average character's width, so 8 is about two characters:
    // wider than "a", narrower than "aaaa".
    const int stops[] = {8, 100};
    SendMessageW(e, EM_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(stops));
    EXPECT_LT(x(2), x(10)) << "\"a\" reaches the first stop, \"aaaa\" goes past it to the second";
    EXPECT_TRUE(SendMessageW(e, EM_SETTABSTOPS, 0, 0));
    EXPECT_EQ(x(2), defaultStop);
    HWND single = Make(ES_AUTOHSCROLL);
    EXPECT_FALSE(SendMessageW(single, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&wide)));
}

TEST_F(Edits, AlignedTextStandsLeftCentredOrRight)
{
    struct Case {
        DWORD style;
        int leftMost, rightMost; // where the first character may stand
    } cases[] = {{ES_LEFT, 0, 6}, {ES_CENTER, 60, 100}, {ES_RIGHT, 150, 200}};
    // The control is 200 wide, so a centred text of three letters starts a little left of 100 and
    // a right-aligned one shortly before 200. Ranges leave room for different fonts.
    for (const Case& c : cases) {
        HWND e = Make(c.style | ES_AUTOHSCROLL, u"abc");
        const int x = GET_X_LPARAM(SendMessageW(e, EM_POSFROMCHAR, 0, 0));
        EXPECT_GE(x, c.leftMost) << "style " << c.style;
        EXPECT_LE(x, c.rightMost) << "style " << c.style;
        DestroyWindow(e);
    }
}

TEST_F(Edits, FontsAndMargins)
{
    HWND e = Make(ES_AUTOHSCROLL, u"margins");
    // Null means no font has been set and the default one is in use.
    EXPECT_EQ(SendMessageW(e, WM_GETFONT, 0, 0), 0);
    HFONT font = CreateFontW(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Arial");
    SendMessageW(e, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(e, WM_GETFONT, 0, 0)), font);
    // The flags say which halves of lParam count, with the left margin in the low word and the
    // right one in the high word.
    SendMessageW(e, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(7, 9));
    EXPECT_EQ(SendMessageW(e, EM_GETMARGINS, 0, 0), MAKELRESULT(7, 9));
    RECT format{};
    SendMessageW(e, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    RECT client{};
    GetClientRect(e, &client);
    EXPECT_EQ(format.left, 7);
    EXPECT_EQ(format.right, client.right - 9);
    const LRESULT first = SendMessageW(e, EM_POSFROMCHAR, 0, 0);
    EXPECT_EQ(GET_X_LPARAM(first), 7) << "the first character stands at the left margin";
    // Only the right flag is given, so the 0 in the left half is ignored and the left margin stays
    // 7.
    SendMessageW(e, EM_SETMARGINS, EC_RIGHTMARGIN, MAKELPARAM(0, 2));
    EXPECT_EQ(SendMessageW(e, EM_GETMARGINS, 0, 0), MAKELRESULT(7, 2));
    EXPECT_EQ(SendMessageW(e, EM_POSFROMCHAR, 7, 0), -1) << "past the last character";
    const LRESULT hit = SendMessageW(e, EM_CHARFROMPOS, 0, MAKELPARAM(GET_X_LPARAM(first) + 1, 5));
    EXPECT_EQ(LOWORD(hit), 0);
    // The edit uses the font without owning it, so it has to go before the font is deleted.
    DestroyWindow(e);
    DeleteObject(font);
}

TEST_F(Edits, TheMouseSetsAndDragsTheSelection)
{
    HWND e = Make(ES_AUTOHSCROLL, u"pick a word here");
    // Turns a character position into a point for the host's mouse calls, which take screen
    // coordinates. Four pixels are added downwards to land inside the line and not on its top
    // edge.
    auto screenOf = [&](int pos) {
        const LRESULT at = SendMessageW(e, EM_POSFROMCHAR, static_cast<WPARAM>(pos), 0);
        POINT p{GET_X_LPARAM(at), GET_Y_LPARAM(at) + 4};
        ClientToScreen(e, &p);
        return p;
    };
    const POINT from = screenOf(5), to = screenOf(11), before = screenOf(2);
    QvHostMouseMove(from.x, from.y);
    QvHostMouseButton(0, TRUE);
    QvHostMouseMove(to.x, to.y);
    QvHostMouseButton(0, FALSE);
    QvHostRunPending();
    EXPECT_EQ(GetFocus(), e) << "a click gives the focus";
    EXPECT_EQ(SelectionOf(e), (std::pair<DWORD, DWORD>{5, 11}));
    // Press and release at the same point make a plain click, which collapses the earlier
    // selection to a caret.
    QvHostMouseMove(before.x, before.y);
    QvHostMouseButton(0, TRUE);
    QvHostMouseButton(0, FALSE);
    QvHostRunPending();
    EXPECT_EQ(SelectionOf(e), (std::pair<DWORD, DWORD>{2, 2}));
    const POINT inWord = screenOf(8);
    // This message is sent straight to the edit and so needs client coordinates, hence the way
    // back from the screen. Character 8 is inside "word", which spans 7 to 11.
    SendMessageW(e, WM_LBUTTONDBLCLK, 0, [&] {
        POINT p = inWord;
        ScreenToClient(e, &p);
        return MAKELPARAM(p.x, p.y);
    }());
    EXPECT_EQ(SelectionOf(e), (std::pair<DWORD, DWORD>{7, 11})) << "a double click takes the word";
}

} // namespace

namespace {

// In a dialog template a predefined window class can be named by a number instead of a string.
constexpr WORD kEditClass = 0x0081;
constexpr WORD kButtonClass = 0x0080;
constexpr int kNameEdit = 20;
constexpr int kNotesEdit = 21;

// Filled while the dialog is still open, because its controls are gone once the modal call
// returns.
std::u16string g_nameAtOk;
std::vector<WORD> g_dialogHeard;

// Records the notifications of the two edits, and on OK reads the name before ending the dialog.
// Returning TRUE from WM_INITDIALOG leaves the initial focus to the system.
INT_PTR CALLBACK NameDialog(HWND d, UINT m, WPARAM wp, LPARAM)
{
    switch (m) {
    case WM_INITDIALOG: return TRUE;
    case WM_COMMAND:
        if (LOWORD(wp) == kNameEdit || LOWORD(wp) == kNotesEdit) g_dialogHeard.push_back(HIWORD(wp));
        if (LOWORD(wp) == IDOK) {
            WCHAR text[64] = {};
            GetDlgItemTextW(d, kNameEdit, text, 64);
            g_nameAtOk = text;
            EndDialog(d, IDOK);
        }
        return TRUE;
    default: return FALSE;
    }
}

// The order of the items is also the Tab order: name, notes, OK. Callers keep the returned bytes
// in a local variable for as long as the dialog is being created from them.
std::vector<BYTE> NameTemplate()
{
    return qvtest::DialogTemplateBytes(
        u"Name",
        {
            {ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 8, 8, 120, 14, kNameEdit, kEditClass, u""},
            {ES_MULTILINE | ES_AUTOVSCROLL | WS_BORDER | WS_TABSTOP, 8, 26, 120, 30, kNotesEdit, kEditClass,
             u""},
            {BS_DEFPUSHBUTTON | WS_TABSTOP, 140, 8, 50, 14, IDOK, kButtonClass, u"OK"},
        },
        200, 70);
}

TEST(EditDialogs, TheTestHookTypesIntoEditsAndTheDialogHearsIt)
{
    QvClearDialogAnswers();
    g_dialogHeard.clear();
    // The answers are lined up before the dialog opens, since DialogBoxIndirectParamW does not
    // return until the dialog has ended.
    QvAnswerDialog(QV_DIALOG_IN_MEMORY);
    QvAnswerSetText(kNameEdit, u"Ada");
    QvAnswerSetText(kNotesEdit, u"two\r\nlines");
    QvAnswerPress(IDOK);
    const std::vector<BYTE> bytes = NameTemplate();
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), nullptr,
                                      NameDialog, 0),
              IDOK);
    // The text is read back in the dialog procedure, which shows that it was in the edit before
    // the OK press was handled.
    EXPECT_EQ(g_nameAtOk, u"Ada");
    // Two in all means one EN_CHANGE per edit, not one per character.
    EXPECT_EQ(std::count(g_dialogHeard.begin(), g_dialogHeard.end(), static_cast<WORD>(EN_CHANGE)), 2)
        << "both edits tell of their new text, the multi-line one too";
    UINT failed[4];
    EXPECT_EQ(QvTakeFailedDialogs(failed, 4), 0u);
}

TEST(EditDialogs, TabSelectsAnEditsTextAndEnterInASingleLineEditPressesTheDefault)
{
    QvClearDialogAnswers();
    const std::vector<BYTE> bytes = NameTemplate();
    HWND d = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), nullptr,
                                        NameDialog, 0);
    ASSERT_NE(d, nullptr);
    HWND name = GetDlgItem(d, kNameEdit);
    HWND notes = GetDlgItem(d, kNotesEdit);
    SetDlgItemTextW(d, kNameEdit, u"Grace");
    // OK is the last stop in the Tab order, so the next Tab wraps round to the name edit.
    SetFocus(GetDlgItem(d, IDOK));
    // IsDialogMessageW gets each message first because it turns Tab and Enter into moves and
    // button presses. Only what it declines is translated and dispatched in the usual way.
    auto pump = [&] {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!IsDialogMessageW(d, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
    };
    QvHostPressKey(VK_TAB, 0);
    pump();
    EXPECT_EQ(GetFocus(), name);
    EXPECT_EQ(SendMessageW(name, EM_GETSEL, 0, 0), MAKELRESULT(0, 5)) << "Tab into an edit selects its text";
    // Moves on to the notes edit, which then receives the typed letter as its only character.
    QvHostPressKey(VK_TAB, 0);
    pump();
    QvHostTypeText(u"a");
    pump();
    EXPECT_EQ(GetFocus(), notes);
    EXPECT_EQ(GetWindowTextLengthW(notes), 1);
    // Drops a name left by an earlier dialog, so the check sees only what this Enter stores.
    g_nameAtOk.clear();
    SetFocus(name);
    QvHostPressKey(VK_RETURN, 0);
    pump();
    EXPECT_EQ(g_nameAtOk, u"Grace");
    // A modeless dialog is its creator's to destroy.
    DestroyWindow(d);
}

} // namespace

namespace {

// Pictures of a single-line and a multi-line edit with a selection.
LRESULT CALLBACK PictureParentProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    // A known background behind the edits; returning 1 tells the system that the erasing is done.
    if (m == WM_ERASEBKGND) {
        RECT r;
        GetClientRect(w, &r);
        FillRect(reinterpret_cast<HDC>(wp), &r, GetSysColorBrush(COLOR_3DFACE));
        return 1;
    }
    return DefWindowProcW(w, m, wp, lp);
}

TEST(EditPictures, TextAndSelectionsArePaintedWithTheSystemColours)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = PictureParentProc;
    wc.lpszClassName = u"QvTestEditPicture";
    RegisterClassExW(&wc);
    HWND parent = CreateWindowExW(0, u"QvTestEditPicture", u"Edits", WS_POPUP | WS_VISIBLE, 0, 0, 220, 150,
                                  nullptr, nullptr, nullptr, nullptr);
    auto make = [&](DWORD style, const char16_t* text, int y, int height) {
        // None of the edits is given the focus, and without ES_NOHIDESEL an unfocused edit hides
        // its selection, leaving no highlight to count.
        return CreateWindowExW(0, WC_EDITW, text, WS_CHILD | WS_VISIBLE | WS_BORDER | ES_NOHIDESEL | style, 10, y,
                               200, height, parent, nullptr, nullptr, nullptr);
    };
    HWND single = make(ES_AUTOHSCROLL, u"Selected text here", 10, 22);
    HWND multi = make(ES_MULTILINE | ES_AUTOVSCROLL, u"First line\r\nsecond line is longer\r\nthird\tcolumn", 40, 70);
    HWND readOnly = make(ES_READONLY | ES_AUTOHSCROLL, u"Read only", 118, 22);
    // Selects "text", characters 9 to 12. In the multi-line edit the selection covers "line", the
    // break after it and "second " up to position 19.
    SendMessageW(single, EM_SETSEL, 9, 13);
    SendMessageW(multi, EM_SETSEL, 6, 19);

    const std::string path = std::string(QvConfigHome()) + "/edits.png";
    const std::u16string widePath(path.begin(), path.end());
    // The picture is saved and loaded again, so the pixels counted are those that reached the
    // file.
    ASSERT_TRUE(QvSaveWindowPicture(parent, widePath.c_str()));
    HBITMAP picture = QvLoadBitmapFile(widePath.c_str());
    ASSERT_NE(picture, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, picture);
    // Counts the pixels of exactly one colour between two characters, in a band ten rows high that
    // starts the given number of pixels below the character's top. Both positions must be on the
    // same line, since the second one only supplies the right edge.
    auto count = [&](HWND e, int fromPos, int toPos, int line, COLORREF colour) {
        const LRESULT a = SendMessageW(e, EM_POSFROMCHAR, static_cast<WPARAM>(fromPos), 0);
        const LRESULT b = SendMessageW(e, EM_POSFROMCHAR, static_cast<WPARAM>(toPos), 0);
        POINT p{GET_X_LPARAM(a), GET_Y_LPARAM(a)}, q{GET_X_LPARAM(b), GET_Y_LPARAM(b)};
        // Moves the points from the edit's client area to the parent's. The parent is a popup
        // without a frame, so these are the picture's coordinates too.
        MapWindowPoints(e, parent, &p, 1);
        MapWindowPoints(e, parent, &q, 1);
        int n = 0;
        for (int x = p.x; x < q.x; ++x)
            for (int y = p.y + line; y < p.y + line + 10; ++y) n += GetPixel(dc, x, y) == colour;
        return n;
    };
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    // The letters themselves cover some of the background, so the checks ask for a minimum and not
    // an exact number. Where no highlight may appear, the count must be 0.
    EXPECT_GT(count(single, 9, 13, 1, highlight), 40) << "the selected word";
    EXPECT_EQ(count(single, 0, 8, 1, highlight), 0);
    EXPECT_GT(count(single, 0, 8, 1, window), 20);
    EXPECT_GT(count(multi, 6, 10, 1, highlight), 10) << "the end of the first line";
    EXPECT_GT(count(multi, 12, 19, 1, highlight), 10) << "the start of the second";
    EXPECT_EQ(count(multi, 19, 30, 1, highlight), 0);
    EXPECT_GT(count(readOnly, 0, 4, 1, GetSysColor(COLOR_3DFACE)), 20) << "read-only edits are grey";
    // A bitmap cannot be deleted while it is selected into a device context, so the old one is put
    // back first.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(picture);
    DestroyWindow(parent);
}

} // namespace
