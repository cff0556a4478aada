// The rich-text label fields: what a label field stores for what the user
// typed, the form of the stored RTF, a formatted label too long for its
// field (kept as plain text, no character lost), the control the templates
// declare being replaced, and a symbol inserted with typing going on in
// the dialog face.
#include <gtest/gtest.h>

#include <string>

#include "app/base/insert_symbol.h"
#include "app/graphs/format_dialog.h"
#include "app/graphs/rich_text.h"
#include "common/english_bundle.h"
#include "app/base/ui_strings.h"
#include "lang/base_ids.h"
#include "lang/graphs_ids.h"
#include "platform/dialog_testing.h"
#include "platform/richedit.h"
#include "platform/user.h"

namespace {

// Checks that a label typed into a rich edit field is stored in a form that fits its capacity and
// reads back the same. The fixture keeps one field in a window that is not shown: Type and Bold
// fill it, and Read stores its contents and tells which kind of text came out. Tests then turn the
// stored string into plain text with Plain, or load it back into the field and ask the control
// about its formatting. The last two tests cover replacing a template's control and inserting a
// symbol through an answered dialog.
constexpr uint32_t kCapacity = 527;

class LabelFields : public testing::Test {
protected:
    void SetUp() override
    {
        english_ = qvtest::LoadEnglishBundle();
        // The source is the address of the member, so it has to be withdrawn before the library is
        // freed in TearDown.
        SetUiStringLibrarySource(&english_);
        parent_ = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
        field_ = CreateWindowExW(0, MSFTEDIT_CLASS, u"", WS_CHILD | ES_MULTILINE | ES_WANTRETURN, 10, 10, 300, 60,
                                 parent_, reinterpret_cast<HMENU>(static_cast<intptr_t>(IDC_LABEL_TITLE)), nullptr,
                                 nullptr);
        // Far above kCapacity, so the control itself does not cut a long text and the reading code
        // has to deal with it.
        SendMessageW(field_, EM_EXLIMITTEXT, 0, 4000);
    }
    void TearDown() override
    {
        // Destroying the parent destroys its child windows too, field_ among them.
        DestroyWindow(parent_);
        QvClearDialogAnswers();
        SetUiStringLibrarySource(nullptr);
        FreeLibrary(english_);
    }
    void Type(const std::u16string& text) { SetWindowTextW(field_, text.c_str()); }
    LabelTextKind Read(std::u16string& stored, uint32_t capacity = kCapacity)
    {
        // One unit more than the capacity, for the closing zero. Assigning from c_str() below then
        // cuts the result at that zero.
        std::u16string buffer(capacity + 1, u'\0');
        const LabelTextKind kind = ReadLabelEditText(field_, WideSpan(buffer.data(), capacity + 1), capacity);
        stored = buffer.c_str();
        return kind;
    }
    static std::u16string Plain(const std::u16string& label)
    {
        WCHAR plain[1100] = {};
        RichTextToPlainText(WideView(std::u16string_view(label)), WideSpan(plain));
        return plain;
    }
    // Formats the characters from "from" up to but not including "to", by selecting them as a user
    // would before pressing the button. The selection stays there afterwards.
    void Bold(int from, int to)
    {
        SendMessageW(field_, EM_SETSEL, static_cast<WPARAM>(from), to);
        ApplyLabelFormatButton(field_, IDC_LABEL_BOLD, true);
    }
    void ExpectStoredForm(const std::u16string& stored)
    {
        EXPECT_TRUE(IsRichText(WideView(std::u16string_view(stored))));
        // A rich edit control streams its RTF with CR LF between lines and before the last brace.
        // The stored form must have lost the LFs and any trailing break.
        EXPECT_EQ(stored.find(u'\n'), std::u16string::npos) << "no LF";
        EXPECT_EQ(stored.find(u"\r\n}"), std::u16string::npos);
        // Stops here on an empty string, since back() needs at least one character.
        ASSERT_FALSE(stored.empty());
        EXPECT_NE(stored.back(), u'\r');
    }

    HMODULE english_ = nullptr;
    HWND parent_ = nullptr;
    HWND field_ = nullptr;
};

TEST_F(LabelFields, WhatIsTypedIsKeptAsRichTextAndAnEmptyFieldAsNothing)
{
    std::u16string stored;
    Type(u"");
    EXPECT_EQ(Read(stored), LabelTextKind::Empty);
    EXPECT_EQ(stored, u"");
    // A single word, a label with a paragraph break, and letters outside ASCII, which RTF has to
    // write as escapes.
    for (const std::u16string typed : {u"Weeks", u"Two\rlines", u"\u00e9t\u00e9 \u03bc"}) {
        Type(typed);
        EXPECT_EQ(Read(stored), LabelTextKind::Rich) << std::string(typed.begin(), typed.end());
        ExpectStoredForm(stored);
        EXPECT_EQ(Plain(stored), typed);
        // And the field shows it again as it was.
        SetWindowTextW(field_, u"");
        SetLabelEditText(field_, WideView(std::u16string_view(stored)), kCapacity);
        WCHAR back[64] = {};
        GetWindowTextW(field_, back, 64);
        EXPECT_EQ(std::u16string(back), typed);
    }
}

TEST_F(LabelFields, FormattingSurvivesTheRoundTrip)
{
    Type(u"Area under the curve");
    Bold(0, 4);
    // Positions 11 to 13 are the word "the".
    SendMessageW(field_, EM_SETSEL, 11, 14);
    ApplyLabelFormatButton(field_, IDC_LABEL_SUBSCRIPT, true);
    std::u16string stored;
    ASSERT_EQ(Read(stored), LabelTextKind::Rich);
    ExpectStoredForm(stored);
    EXPECT_NE(stored.find(u"\\b"), std::u16string::npos);
    // \dn is the RTF control word that lowers text below the baseline, which is how the subscript
    // is stored.
    EXPECT_NE(stored.find(u"\\dn"), std::u16string::npos);
    SetWindowTextW(field_, u"");
    SetLabelEditText(field_, WideView(std::u16string_view(stored)), kCapacity);
    CHARFORMAT2W format{};
    // The control tells by the size which version of the structure it is given.
    format.cbSize = sizeof format;
    SendMessageW(field_, EM_SETSEL, 1, 2);
    SendMessageW(field_, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    EXPECT_TRUE(format.dwEffects & CFE_BOLD);
    // One character inside the lowered word, the "h". A negative offset lies below the baseline.
    SendMessageW(field_, EM_SETSEL, 12, 13);
    SendMessageW(field_, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    EXPECT_LT(format.yOffset, 0);
}

// A label whose RTF does not fit its 527 units is never cut in the middle
// of a word: its characters are kept as plain text.
TEST_F(LabelFields, AStyledLabelTooLongForItsFieldIsKeptAsPlainTextWithEveryCharacter)
{
    std::u16string typed;
    for (int i = 0; i < 200; ++i) typed += static_cast<char16_t>(u'a' + i % 26);
    Type(typed);
    // Every second letter becomes bold, which makes 100 bold runs. Switching bold on and off costs
    // about seven units a run, some 700 in all, while the 200 bare letters fit the 527 easily.
    for (int i = 0; i < 200; i += 2) Bold(i, i + 1);
    std::u16string stored;
    EXPECT_EQ(Read(stored), LabelTextKind::Plain);
    EXPECT_EQ(stored, typed);
    EXPECT_FALSE(IsRichText(WideView(std::u16string_view(stored))));
}

// Just over the field with the control's generator group, just within it
// without: the formatting is kept.
TEST_F(LabelFields, TheGeneratorGroupGoesFirstWhenTheLabelIsLong)
{
    int found = 0;
    std::u16string full;
    // The length of the generator group depends on the control, so a fitting label length is
    // searched for. An RTF of 540 units with a group of 35 would do: 540 is over 527, and the
    // remaining 505 is within it.
    for (int n = 380; n <= 526 && found == 0; ++n) {
        Type(std::u16string(static_cast<size_t>(n), u'x'));
        Bold(0, 1);
        // Read with ample room, so that the RTF comes back with its generator group still in it.
        if (Read(full, 2000) != LabelTextKind::Rich) continue;
        const size_t group = full.find(u"{\\*\\generator");
        ASSERT_NE(group, std::u16string::npos);
        const size_t length = full.find(u'}', group) - group + 1;
        if (full.size() > kCapacity && full.size() - length <= kCapacity) found = n;
    }
    ASSERT_NE(found, 0) << "no length falls between the two";
    std::u16string stored;
    // The search stops as soon as a length is found, so the field still holds that text and is now
    // read at the real capacity.
    EXPECT_EQ(Read(stored), LabelTextKind::Rich);
    EXPECT_EQ(stored.find(u"generator"), std::u16string::npos);
    EXPECT_LE(stored.size(), kCapacity);
    EXPECT_EQ(Plain(stored), std::u16string(static_cast<size_t>(found), u'x'));
}

TEST_F(LabelFields, TheTemplatesControlIsReplacedInPlace)
{
    HWND old = CreateWindowExW(0, u"RichEdit20A", u"", WS_CHILD | ES_MULTILINE | WS_BORDER, 20, 30, 150, 40, parent_,
                               reinterpret_cast<HMENU>(static_cast<intptr_t>(IDC_LABEL_X_TITLE)), nullptr, nullptr);
    ASSERT_NE(old, nullptr);
    HWND made = PrepareLabelEdit(parent_, IDC_LABEL_X_TITLE, u"Weeks", kCapacity);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(GetDlgItem(parent_, IDC_LABEL_X_TITLE), made);
    WCHAR className[32] = {};
    GetClassNameW(made, className, 32);
    EXPECT_EQ(std::u16string(className), u"RICHEDIT50W");
    RECT r{};
    GetWindowRect(made, &r);
    // GetWindowRect gives screen coordinates. A RECT is two points in a row, so one call maps both
    // corners into the parent.
    MapWindowPoints(nullptr, parent_, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, 20);
    EXPECT_EQ(r.top, 30);
    EXPECT_EQ(r.right - r.left, 150);
    EXPECT_NE(GetWindowLongW(made, GWL_STYLE) & ES_MULTILINE, 0);
    WCHAR text[16] = {};
    GetWindowTextW(made, text, 16);
    EXPECT_EQ(std::u16string(text), u"Weeks");
    // One less than the capacity, 526, which leaves room for the closing zero.
    EXPECT_EQ(SendMessageW(made, EM_GETLIMITTEXT, 0, 0), static_cast<LRESULT>(kCapacity - 1));
    EXPECT_EQ(SendMessageW(made, EM_GETEVENTMASK, 0, 0), ENM_CHANGE | ENM_SELCHANGE);
}

// Runs while the symbol dialog is open and sends it the click of one cell's button.
void PickASymbol(HWND dialog, void*)
{
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_SYMBOL_FIRST_CELL + 33, BN_CLICKED), 0);
}

TEST_F(LabelFields, TypingGoesOnInTheDialogFaceAfterASymbol)
{
    Type(u"p ");
    SendMessageW(field_, EM_SETSEL, 2, 2);
    // The answers are queued before the call that opens the dialog. None may be left afterwards,
    // which shows that the dialog did come up and used them.
    QvAnswerDialog(IDD_INSERT_SYMBOL);
    QvAnswerCall(PickASymbol, nullptr);
    InsertLabelSymbol(parent_, field_);
    EXPECT_EQ(QvPendingDialogAnswers(), 0u);
    SendMessageW(field_, WM_CHAR, u'q', 0);
    WCHAR text[16] = {};
    GetWindowTextW(field_, text, 16);
    ASSERT_EQ(std::u16string(text).size(), 4u) << "the symbol and the letter went in";
    // Selects the one character at the position and asks for its face. This moves the selection,
    // so it comes after the typing.
    const auto faceAt = [this](int at) {
        CHARFORMAT2W format{};
        format.cbSize = sizeof format;
        SendMessageW(field_, EM_SETSEL, static_cast<WPARAM>(at), at + 1);
        SendMessageW(field_, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
        return std::u16string(format.szFaceName);
    };
    EXPECT_EQ(faceAt(2), u"Symbol");
    EXPECT_EQ(faceAt(3), u"MS Shell Dlg 2");
}

} // namespace
