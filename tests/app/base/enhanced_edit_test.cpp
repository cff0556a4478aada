// Enhanced edit controls on the headless host: the undo history of a rich
// edit, overwrite mode on edits and rich edits, plain-text pasting, the
// Edit menu's questions, F8 and name completion in expression fields.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/dialog_keyboard.h"
#include "app/base/edit_messages.h"
#include "app/base/enhanced_edit.h"
#include "app/base/enhanced_edit_testing.h"
#include "english_strings.h"
#include "lang/base_ids.h"
#include "platform/clipboard.h"
#include "platform/controls.h"
#include "platform/dialog/dialog_fixture.h"
#include "platform/host.h"
#include "platform/memory.h"
#include "platform/menu.h"
#include "platform/richedit.h"

namespace {

constexpr int kFieldId = 100;

INT_PTR CALLBACK PlainDialog(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

class EnhancedEdit : public qvtest::DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        InitEditModule();
        SetDialogShellServices({});
    }
    void TearDown() override
    {
        // -1 switches the simulated copy failures off again, which would otherwise keep later
        // tests from recording snapshots.
        FailSnapshotCopiesAfter(-1);
        SetDialogShellServices({});
        DialogTest::TearDown();
        // The module is initialized anew after the base fixture's teardown, so that what closing
        // the controls changes is reset too.
        InitEditModule();
    }
    // A modeless dialog with one field of the class, focused.
    HWND Field(std::u16string className, DWORD style = ES_AUTOHSCROLL)
    {
        qvtest::TemplateWriter t(WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, 0, 200, 80, u"Edits");
        t.Item(className, u"", kFieldId, WS_TABSTOP | style, 10, 10, 150, 40);
        dialog_ = CreateDialogIndirectParamW(nullptr, t.Get(), nullptr, PlainDialog, 0);
        EXPECT_NE(dialog_, nullptr);
        HWND field = GetDlgItem(dialog_, kFieldId);
        // The typing and key functions name no window, so the field needs the focus to receive
        // them.
        SetFocus(field);
        return field;
    }
    HWND RichField(bool history)
    {
        HWND field = Field(MSFTEDIT_CLASS, ES_MULTILINE);
        // Enhances by window handle and chooses whether there is a history; the other tests go
        // through the dialog and the field id.
        EnhanceEdit(field, history);
        return field;
    }
    static void Type(const std::u16string& text)
    {
        QvHostTypeText(text.c_str());
        QvHostRunPending();
    }
    static void Press(UINT key, UINT modifiers = 0)
    {
        QvHostPressKey(key, modifiers);
        QvHostRunPending();
    }
    static std::u16string Text(HWND w)
    {
        const int n = GetWindowTextLengthW(w);
        // One character more than the length, for the terminator that GetWindowTextW writes; it is
        // cut off again below.
        std::u16string text(static_cast<size_t>(n) + 1, u'\0');
        GetWindowTextW(w, text.data(), n + 1);
        text.resize(static_cast<size_t>(n));
        return text;
    }
    static std::pair<DWORD, DWORD> Selection(HWND w)
    {
        DWORD s = 0, e = 0;
        // Asks through the two pointers, because the message's return value packs both ends into
        // 16 bits each and cannot carry positions such as 70001.
        SendMessageW(w, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
        return {s, e};
    }

    HWND dialog_ = nullptr;
};

TEST_F(EnhancedEdit, UndoGoesBackOneSnapshotPerStep)
{
    HWND edit = RichField(true);
    Type(u"a+b");
    ASSERT_EQ(Text(edit), u"a+b");
    // The + took a snapshot of "a"; b is pending and is stored first.
    SendMessageW(edit, WM_UNDO, 0, 0);
    EXPECT_EQ(Text(edit), u"a");
    EXPECT_EQ(Selection(edit), std::make_pair(DWORD{1}, DWORD{1}));
    SendMessageW(edit, WM_UNDO, 0, 0);
    EXPECT_EQ(Text(edit), u"");
    EXPECT_EQ(SendMessageW(edit, kCanUndoMessage, 0, 0), 0);
    // One undo more than there are snapshots must change nothing.
    SendMessageW(edit, WM_UNDO, 0, 0);
    EXPECT_EQ(Text(edit), u"");
}

TEST_F(EnhancedEdit, UndoStopsAtATextTheProgramSet)
{
    HWND edit = RichField(true);
    SetWindowTextW(edit, u"PRINT 1");
    // Setting the text is followed by moving the caret behind its 7 characters, so the typing is
    // added at the end.
    SendMessageW(edit, EM_SETSEL, 7, 7);
    Type(u" x");
    EXPECT_EQ(SendMessageW(edit, kCanUndoMessage, 0, 0), 1);
    // More undos than the two typed characters can need, so the text left is where the history
    // ends.
    for (int i = 0; i < 5; ++i) SendMessageW(edit, WM_UNDO, 0, 0);
    EXPECT_EQ(Text(edit), u"PRINT 1");
}

DWORD CALLBACK StreamScript(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* done)
{
    auto* text = reinterpret_cast<std::string*>(cookie);
    // Hands out at most size bytes and removes them from the string. Once it is empty, the next
    // call reports 0 bytes, which ends the stream.
    const LONG n = std::min<LONG>(size, static_cast<LONG>(text->size()));
    std::memcpy(buffer, text->data(), static_cast<size_t>(n));
    text->erase(0, static_cast<size_t>(n));
    *done = n;
    return 0;
}

TEST_F(EnhancedEdit, UndoStopsAtAStreamedInText)
{
    HWND edit = RichField(true);
    // Typed before the load, so that there is older history; the undos below must not get back to
    // "old".
    Type(u"old");
    std::string script = "LOADED";
    EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&script), 0, StreamScript};
    SendMessageW(edit, EM_STREAMIN, SF_TEXT, reinterpret_cast<LPARAM>(&stream));
    ASSERT_EQ(Text(edit), u"LOADED");
    SendMessageW(edit, EM_SETSEL, 6, 6);
    Type(u"+1");
    for (int i = 0; i < 4; ++i) SendMessageW(edit, WM_UNDO, 0, 0);
    EXPECT_EQ(Text(edit), u"LOADED");
}

TEST_F(EnhancedEdit, SnapshotsThatCannotBeCopiedAreNotRecorded)
{
    HWND edit = RichField(true);
    SetWindowTextW(edit, u"PRINT 1");
    SendMessageW(edit, EM_SETSEL, 7, 7);
    // Set after the program's text was recorded, so that base is kept while the snapshots of the
    // typed words fail; undo then falls straight back to "PRINT 1".
    FailSnapshotCopiesAfter(0);
    Type(u" x y");
    for (int i = 0; i < 3; ++i) SendMessageW(edit, WM_UNDO, 0, 0);
    EXPECT_EQ(Text(edit), u"PRINT 1");

    // Not even the base could be copied: undo leaves the text as it is.
    SetWindowTextW(edit, u"PRINT 2");
    SendMessageW(edit, EM_SETSEL, 7, 7);
    Type(u" z");
    for (int i = 0; i < 3; ++i) SendMessageW(edit, WM_UNDO, 0, 0);
    EXPECT_EQ(Text(edit), u"PRINT 2 z");
}

TEST_F(EnhancedEdit, AFullHistoryDropsItsOldestSnapshots)
{
    HWND edit = RichField(true);
    std::u16string typed;
    for (int i = 0; i < 40; ++i) typed += u"w ";
    Type(typed);
    std::u16string before;
    // 60 undos are more than the 33 slots can serve. The variable before holds the text ahead of
    // the last undo, so equality afterwards means that this undo changed nothing.
    for (int i = 0; i < 60; ++i) {
        before = Text(edit);
        SendMessageW(edit, WM_UNDO, 0, 0);
    }
    // 33 slots: the oldest words' snapshots are gone, and undo stops at the
    // oldest one kept instead of emptying the text.
    EXPECT_EQ(Text(edit), before);
    EXPECT_FALSE(Text(edit).empty());
    EXPECT_LT(Text(edit).size(), typed.size());
}

TEST_F(EnhancedEdit, WithoutHistoryUndoIsTheControlsOwn)
{
    HWND edit = RichField(false);
    Type(u"abc");
    // Without a history the question is passed on, so its answer has to match what the control
    // says itself.
    EXPECT_EQ(SendMessageW(edit, kCanUndoMessage, 0, 0), SendMessageW(edit, EM_CANUNDO, 0, 0));
    SendMessageW(edit, WM_UNDO, 0, 0);
    // Asks just for some change, since how much one undo takes back is up to the control.
    EXPECT_NE(Text(edit), u"abc");
}

TEST_F(EnhancedEdit, OverwriteModeReplacesTheCharacterAfterTheCaret)
{
    // Plain and rich edits must behave alike here, so both classes run through the same steps.
    for (const char16_t* className : {WC_EDITW, MSFTEDIT_CLASS}) {
        SCOPED_TRACE(std::string(className, className + std::char_traits<char16_t>::length(className)));
        HWND edit = Field(className);
        EnhanceDialogEdit(dialog_, kFieldId);
        SetWindowTextW(edit, u"abcd");
        SendMessageW(edit, EM_SETSEL, 1, 1);
        Press(VK_INSERT);
        ASSERT_TRUE(OverwriteMode);
        // Overwriting shows as a selection of one character, here the b, which the next typed
        // character replaces.
        EXPECT_EQ(Selection(edit), std::make_pair(DWORD{1}, DWORD{2}));
        Type(u"X");
        EXPECT_EQ(Text(edit), u"aXcd");
        // After the X the selection moves on to the c, ready for the next character.
        EXPECT_EQ(Selection(edit), std::make_pair(DWORD{2}, DWORD{3}));
        // Backspace deletes the character before the caret, not the one shown.
        Press(VK_BACK);
        EXPECT_EQ(Text(edit), u"acd");
        Press(VK_INSERT);
        EXPECT_FALSE(OverwriteMode);
        // Leaving the mode shrinks the selection back to a bare caret.
        EXPECT_EQ(Selection(edit).first, Selection(edit).second);
        DestroyWindow(dialog_);
    }
}

TEST_F(EnhancedEdit, OverwriteArrowsUseTheWholeText)
{
    const std::u16string long_(1000, u'x');
    for (const char16_t* className : {WC_EDITW, MSFTEDIT_CLASS}) {
        HWND edit = Field(className);
        EnhanceDialogEdit(dialog_, kFieldId);
        SetWindowTextW(edit, long_.c_str());
        SendMessageW(edit, EM_SETSEL, 1000, 1000);
        // The flag is set directly and InsertTextAtCaret called by hand, so its return value can
        // be checked: TRUE when it has dealt with the key, FALSE when the control is to handle it.
        OverwriteMode = true;
        EXPECT_TRUE(InsertTextAtCaret(edit, VK_LEFT));
        // From the end at 1000 the caret goes back one place and the last character is selected.
        EXPECT_EQ(Selection(edit), std::make_pair(DWORD{999}, DWORD{1000}));
        OverwriteMode = false;
        DestroyWindow(dialog_);
    }
    // Right at the end of a rich edit leaves the caret and the key to the control.
    HWND rich = RichField(false);
    SetWindowTextW(rich, u"abc");
    SendMessageW(rich, EM_SETSEL, 3, 3);
    OverwriteMode = true;
    EXPECT_FALSE(InsertTextAtCaret(rich, VK_RIGHT));
    EXPECT_EQ(Selection(rich), std::make_pair(DWORD{3}, DWORD{3}));
    OverwriteMode = false;
}

TEST_F(EnhancedEdit, DestroyingAnEnhancedControlClearsTheInsertToggle)
{
    HWND edit = Field(WC_EDITW);
    EnhanceDialogEdit(dialog_, kFieldId);
    Press(VK_INSERT);
    ASSERT_TRUE(OverwriteMode);
    // The low bit of GetKeyState is the key's toggle state, not whether it is held down.
    ASSERT_EQ(GetKeyState(VK_INSERT) & 1, 1);
    DestroyWindow(dialog_);
    EXPECT_FALSE(OverwriteMode);
    // The flag and the keyboard's toggle are cleared together; if one stayed set, the next press
    // of Insert would leave them out of step.
    EXPECT_EQ(GetKeyState(VK_INSERT) & 1, 0);
    EXPECT_FALSE(IsEnhancedEdit(edit));
}

TEST_F(EnhancedEdit, TheEditQuestionsSeeTheWholeSelection)
{
    HWND edit = RichField(true);
    // Longer than 65,535 characters, so positions kept in 16 bits would go wrong: 70000 would turn
    // into 4464.
    const std::u16string text(70001, u'y');
    SetWindowTextW(edit, text.c_str());
    // Leaves the last character out, so Select All still has something to add.
    SendMessageW(edit, EM_SETSEL, 0, 70000);
    EXPECT_EQ(SendMessageW(edit, kCanCutMessage, 0, 0), 1);
    EXPECT_EQ(SendMessageW(edit, kCanCopyMessage, 0, 0), 1);
    EXPECT_EQ(SendMessageW(edit, kCanSelectAllMessage, 0, 0), 1);
    SendMessageW(edit, EM_SETSEL, 65536, 65536);
    EXPECT_EQ(SendMessageW(edit, kCanCutMessage, 0, 0), 0) << "both ends 65,536: nothing selected";
    // Clear is still offered with nothing selected, unlike Cut.
    EXPECT_EQ(SendMessageW(edit, kCanClearMessage, 0, 0), 1);
    EXPECT_EQ(SendMessageW(edit, kUndoOperationMessage, 0, 0), kEditUndoLabel);
    SendMessageW(edit, kSelectAllMessage, 0, 0);
    EXPECT_EQ(Selection(edit), std::make_pair(DWORD{0}, DWORD{70001}));
}

void PutRichAndPlainText()
{
    const char rtf[] = "{\\rtf1\\ansi {\\b bold}}";
    const char16_t plain[] = u"plain";
    HGLOBAL rtfBlock = GlobalAlloc(GMEM_MOVEABLE, sizeof rtf);
    std::memcpy(GlobalLock(rtfBlock), rtf, sizeof rtf);
    GlobalUnlock(rtfBlock);
    // sizeof counts bytes including the terminator: 6 characters of 2 bytes, 12 in all.
    HGLOBAL textBlock = GlobalAlloc(GMEM_MOVEABLE, sizeof plain);
    std::memcpy(GlobalLock(textBlock), plain, sizeof plain);
    GlobalUnlock(textBlock);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // Once set, the blocks belong to the clipboard, so they are not freed here.
    SetClipboardData(RegisterClipboardFormatW(u"Rich Text Format"), rtfBlock);
    SetClipboardData(CF_UNICODETEXT, textBlock);
    CloseClipboard();
}

TEST_F(EnhancedEdit, RichEditsPastePlainTextOnly)
{
    HWND edit = RichField(true);
    PutRichAndPlainText();
    EXPECT_EQ(SendMessageW(edit, kCanPasteMessage, 0, 0), 1);
    // Pastes in three ways, by key, by WM_PASTE and by menu command, and each must take the plain
    // text.
    Press('V', MK_CONTROL);
    EXPECT_EQ(Text(edit), u"plain");
    SendMessageW(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(edit), u"plainplain");
    SendMessageW(edit, WM_COMMAND, ID_EDIT_PASTE, 0);
    EXPECT_EQ(Text(edit), u"plainplainplain");
    CHARFORMAT2W format{};
    format.cbSize = sizeof format;
    // 0 to -1 selects the whole text, so the format asked for below covers all three pastes.
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    // The rich form on the clipboard is bold, so a bold effect here would mean that it had been
    // pasted.
    EXPECT_FALSE(format.dwEffects & CFE_BOLD);
    // Each paste took a snapshot: undo goes back paste by paste.
    SendMessageW(edit, WM_UNDO, 0, 0);
    EXPECT_EQ(Text(edit), u"plainplain");
}

class EnhancedEditMenu : public EnhancedEdit {
protected:
    void SetUp() override
    {
        EnhancedEdit::SetUp();
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        SetUiStringLibrarySource(&english_);
    }
    void TearDown() override
    {
        // The string source points at english_, so it is switched back before the library is
        // freed.
        UseTestStrings();
        FreeLibrary(english_);
        EnhancedEdit::TearDown();
    }
    HMODULE english_ = nullptr;
};

// GetMenuState returns -1 for an id the menu lacks; all bits are then set, and the item counts as
// not enabled.
bool Enabled(HMENU menu, UINT id) { return !(GetMenuState(menu, id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)); }

TEST_F(EnhancedEditMenu, TheContextMenuFollowsWhatTheControlCanDo)
{
    HWND edit = RichField(true);
    // Emptied first, or text left on the clipboard would enable Paste in the first check.
    OpenClipboard(nullptr);
    EmptyClipboard();
    CloseClipboard();
    HMENU bar = LoadMenuW(english_, MAKEINTRESOURCEW(IDM_EDIT_POPUP));
    // The loaded menu is a bar whose first submenu is the popup. Destroying the bar at the end
    // destroys the popup with it.
    HMENU menu = GetSubMenu(bar, 0);
    UpdateEditContextMenu(edit, menu);
    for (UINT id : {ID_EDIT_UNDO, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_DELETE, ID_EDIT_SELECT_ALL})
        EXPECT_FALSE(Enabled(menu, id)) << id;
    Type(u"ab cd");
    // Selecting "ab" out of "ab cd" enables Cut and Copy and leaves Select All something to do;
    // the typing gives Undo its step.
    SendMessageW(edit, EM_SETSEL, 0, 2);
    PutRichAndPlainText();
    UpdateEditContextMenu(edit, menu);
    for (UINT id : {ID_EDIT_UNDO, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_DELETE, ID_EDIT_SELECT_ALL})
        EXPECT_TRUE(Enabled(menu, id)) << id;
    WCHAR label[64] = {};
    GetMenuStringW(menu, 0, label, 64, MF_BYPOSITION);
    EXPECT_EQ(std::u16string(label), u"&Undo");
    DestroyMenu(bar);

    // Chosen from the menu, Cut reaches the control.
    QvTestAnswerPopupMenu(ID_EDIT_CUT);
    POINT corner{0, 0};
    // WM_CONTEXTMENU carries screen coordinates, so the corner is converted before 5 is added to
    // land inside the control.
    ClientToScreen(edit, &corner);
    SendMessageW(edit, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(edit), MAKELPARAM(corner.x + 5, corner.y + 5));
    QvHostRunPending();
    EXPECT_EQ(Text(edit), u" cd");
}

// The expression editor's stand-in: the kinds it was opened for.
std::vector<int32_t> g_editorKinds;

TEST_F(EnhancedEdit, F8OpensTheExpressionEditorInVariableAndFilterFields)
{
    DialogShellServices services{};
    services.OpenVariableEditor = [](HWND, int32_t kind, WideSpan text) {
        g_editorKinds.push_back(kind);
        const char16_t edited[] = u"AGE > 40";
        // Copies 9 units, the 8 characters of the text and its terminator.
        for (uint32_t i = 0; i < sizeof edited / 2; ++i) text.put(i, edited[i]);
        return true;
    };
    SetDialogShellServices(services);
    const struct {
        int32_t kind;
        bool opens;
    } cases[] = {{1, true}, {2, true}, {3, false}, {11, false}, {12, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        g_editorKinds.clear();
        qvtest::ControlEvents().clear();
        // A test class whose messages are recorded in ControlEvents, which is how the arrival of
        // the key can be checked.
        HWND edit = Field(u"QvTestEdit");
        EnhanceExpressionEdit(dialog_, kFieldId, c.kind, true);
        Press(VK_F8);
        EXPECT_EQ(g_editorKinds.size(), c.opens ? 1u : 0u);
        if (c.opens) {
            WCHAR text[32] = {};
            GetWindowTextW(edit, text, 32);
            EXPECT_EQ(std::u16string(text), u"AGE > 40");
        }
        bool keyReached = false;
        for (const qvtest::ControlEvent& e : qvtest::ControlEvents())
            keyReached = keyReached || (e.window == edit && e.message == WM_KEYDOWN && e.wParam == VK_F8);
        EXPECT_TRUE(keyReached) << "the key goes on to the control";
        DestroyWindow(dialog_);
    }
}

TEST_F(EnhancedEdit, TypedNamesAreCompletedFromTheVariablesList)
{
    DialogShellServices services{};
    // Gives out one name per call. A nonzero restart goes back to the first name and is then
    // cleared; false means that the list is at its end or the kind has no names.
    services.NextVariableSuggestion = [](int32_t kind, uint8_t& restart, WideSpan name) {
        static const char16_t* const kNames[] = {u"WEIGHT", u"AGE", u"AGEGROUP"};
        static size_t next = 0;
        if (restart) next = 0;
        restart = 0;
        if (kind != 1 || next == 3) return false;
        const char16_t* n = kNames[next++];
        uint32_t i = 0;
        for (; n[i]; ++i) name.put(i, n[i]);
        name.terminate(i);
        return true;
    };
    SetDialogShellServices(services);
    HWND edit = Field(WC_EDITW);
    EnhanceExpressionEdit(dialog_, kFieldId, 1, true);
    // WEIGHT is passed over and AGE is the first name that fits, whatever the case typed.
    Type(u"ag");
    EXPECT_EQ(Text(edit), u"AGE");
    // The added E is left selected, so the next character typed replaces it instead of following
    // it.
    EXPECT_EQ(Selection(edit), std::make_pair(DWORD{2}, DWORD{3}));
    // The e takes the place of the selected E; with the g, AGEGROUP is the one name that still
    // fits.
    Type(u"eg");
    EXPECT_EQ(Text(edit), u"AGEGROUP");

    // A field that is no expression field completes nothing.
    HWND plain = Field(WC_EDITW);
    EnhanceDialogEdit(dialog_, kFieldId);
    Type(u"ag");
    EXPECT_EQ(Text(plain), u"ag");
}

TEST_F(EnhancedEdit, AControlIsEnhancedOnce)
{
    HWND edit = Field(WC_EDITW);
    EnhanceDialogEdit(dialog_, kFieldId);
    // An unchanged window procedure after the second call shows that the control was not
    // subclassed twice.
    const LONG_PTR procedure = GetWindowLongPtrW(edit, GWLP_WNDPROC);
    EnhanceExpressionEdit(dialog_, kFieldId, 1, true);
    EXPECT_EQ(GetWindowLongPtrW(edit, GWLP_WNDPROC), procedure);
    // A null window must be tolerated; the check is that the call returns.
    SubclassEnhancedEdit(nullptr, false, false, 0);
    EXPECT_EQ(GetComboEdit(dialog_, kFieldId), nullptr) << "no combo box of that id";
}

TEST_F(EnhancedEdit, ACombosEditPartIsEnhanced)
{
    HWND combo = Field(u"ComboBox", CBS_DROPDOWN);
    // A drop-down combo box keeps its text in an edit control of its own, and that child is the
    // window to enhance, not the box.
    HWND edit = GetComboEdit(dialog_, kFieldId);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(GetParent(edit), combo);
    EXPECT_EQ(GetComboEdit(combo, -1), edit) << "a negative id names the combo box itself";
    EnhanceExpressionCombo(dialog_, kFieldId, 1, true);
    EXPECT_TRUE(IsEnhancedEdit(edit));
    EXPECT_FALSE(IsEnhancedEdit(combo));
}

} // namespace
