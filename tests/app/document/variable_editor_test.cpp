// The expression editor: its function help read as a table, the shipped
// help strings against the compiler's vocabulary, and the dialog driven
// through the dialog manager's test answers over a small worksheet.
#include "app/base/dialog_keyboard.h"
#include "app/base/dialog_runner.h"
#include "app/base/fonts.h"
#include "app/base/long_operation.h"
#include "app/document/expression_check.h"
#include "app/document/variable_editor.h"
#include "app/document/variable_dialog_services.h"
#include "app/document/variables_list.h"
#include "app/formula/function_names.h"
#include "common/english_bundle.h"
#include "common/window_picture.h"
#include "doubles/seam_doubles.h"
#include "platform/clipboard.h"
#include "platform/memory.h"
#include "lang/document_ids.h"
#include "platform/controls.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"
#include "tests/app/document/document_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// Code units from 128 up become "?", so a full-width parenthesis reads as "?" in a trace. The
// result only labels failures and is not compared.
std::string Narrow(std::u16string_view text)
{
    std::string out;
    for (const char16_t c : text) out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

// The text and the separator go into the parser; the other three fields are the entry expected
// back.
struct ParseCase {
    const char16_t* text;
    WCHAR separator;
    uint32_t category;
    const char16_t* name;
    const char16_t* description;
};

TEST(FunctionHelp, ParsesEachFormOfHelpString)
{
    // Seven characters longer than the 43 a name entry keeps, so both uses below have to cut it.
    const std::u16string longName(50, u'N');
    const ParseCase cases[] = {
        {u"1 SUM(list) The sum of list.", u',', 1, u"SUM(list)", u"The sum of list."},
        // Extra spaces after the name go; the description keeps its own.
        {u"12 IF(c,a,b)   Gives a  or b.", u',', 12, u"IF(c,a,b)", u"Gives a  or b."},
        // The list separator in effect replaces every comma, in the name
        // and in the description.
        {u"6 IF(c,a,b) a, else b", u';', 6, u"IF(c;a;b)", u"a; else b"},
        // A full-width right parenthesis ends the name before any ")".
        {u"3 F\uFF08a)b\uFF09 Wide.", u',', 3, u"F\uFF08a)b\uFF09", u"Wide."},
        // No parenthesis: the name runs to the first space.
        {u"4 PI the number", u',', 4, u"PI", u"the number"},
        // Neither parenthesis nor space: the whole text, cut at 43.
        {u"5 ABC", u',', 5, u"ABC", u""},
        // No category digits: category 0 and nothing is removed.
        {u"SUM(x) d", u',', 0, u"SUM(x)", u"d"},
        // A missing string leaves the entry empty.
        {u"", u',', 0, u"", u""},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        FunctionHelpEntry entry{};
        // Filling the entry with non-zero bytes first shows up a field the parser leaves untouched
        // or a text it leaves unterminated. The empty help string depends on this: its zero
        // category and empty texts must be written, not inherited.
        std::memset(&entry, 0x7F, sizeof entry);
        ParseFunctionHelp(WideView(std::u16string_view(c.text)), c.separator, entry);
        EXPECT_EQ(entry.category, c.category);
        EXPECT_EQ(std::u16string(entry.name), c.name);
        EXPECT_EQ(std::u16string(entry.description), c.description);
    }
    FunctionHelpEntry entry{};
    const std::u16string text = u"7 " + longName;
    ParseFunctionHelp(WideView(std::u16string_view(text)), u',', entry);
    EXPECT_EQ(std::u16string(entry.name), longName.substr(0, 43));
    // The name is cut at 43 characters, but the description is still taken from behind the real
    // right parenthesis, so "d" is found although "(x)" no longer fits into the name.
    const std::u16string longer = u"7 " + longName + u"(x) d";
    ParseFunctionHelp(WideView(std::u16string_view(longer)), u',', entry);
    EXPECT_EQ(std::u16string(entry.name).size(), 43u);
    EXPECT_EQ(std::u16string(entry.description), u"d");
}

// The name as listed and the separator go in; the text to insert and its number of argument places
// are expected back.
struct TemplateCase {
    const char16_t* name;
    WCHAR separator;
    const char16_t* text;
    uint32_t count;
};

TEST(FunctionHelp, TemplatesKeepParenthesesAndSeparators)
{
    // The count is one more than the separators whenever there are parentheses: IF(cond,a,b) has
    // two separators and gives 3, and PI() gives 1 although it takes no argument. Only a name
    // without parentheses gives 0.
    const TemplateCase cases[] = {
        {u"IF(cond,a,b)", u',', u"IF(,,)", 3},
        {u"IF(cond;a;b)", u';', u"IF(;;)", 3},
        {u"SQRT(x)", u',', u"SQRT()", 1},
        {u"PI()", u',', u"PI()", 1},
        {u"ROW", u',', u"ROW", 0},
        {u"F\uFF08a,b\uFF09", u',', u"F\uFF08,\uFF09", 2},
    };
    for (const TemplateCase& c : cases) {
        SCOPED_TRACE(Narrow(c.name));
        std::u16string text;
        // No case expects 99, so a call that does not write the count fails.
        uint32_t count = 99;
        FunctionTemplateText(WideView(std::u16string_view(c.name)), c.separator, text, count);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(count, c.count);
    }
}

// Whether the compiler reads a call of the entry with that many arguments.
bool AcceptsArguments(const FunctionName& f, int32_t n)
{
    // The meaning of First and Second depends on the family, so each case works out its own range
    // for n.
    switch (f.Kind) {
    case Family::Fixed: return n == f.First;
    case Family::RangeArguments:
        // A negative First means "at least", a positive one "exactly". With Second 1, First 2
        // accepts only 2 arguments, while First -2 accepts 2 or more.
        return f.First < 0 ? n >= -f.First + f.Second - 1 : n == f.First + f.Second - 1;
    // A Second of 0 means there is no upper limit.
    case Family::List: return n >= f.First && (f.Second == 0 || n <= f.Second);
    // One argument is needed on top of First: with First 1 the call needs at least 2.
    case Family::Aggregate: return n >= f.First + 1;
    case Family::Constant: return n == 0;
    // An entry of a further family accepts no count at all, so a help string that names one fails
    // the test.
    default: return false;
    }
}

// Makes the English bundle the source of the interface strings for one test and puts the test
// strings back afterwards. The source is given the address of the member and not the handle
// itself, so the fixture object has to live as long as that source is in use.
class ShippedHelp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        SetUiStringLibrarySource(&english_);
    }
    void TearDown() override
    {
        // The string source is switched back before the library is freed; in the other order it
        // would still refer to an unloaded module.
        UseTestStrings();
        FreeLibrary(english_);
    }
    HMODULE english_ = nullptr;
};

TEST_F(ShippedHelp, EveryFunctionStringNamesACallTheCompilerReads)
{
    EXPECT_EQ(qvtest::UiText(IDS_FUNCTION_CATEGORY_FIRST), u"All functions");
    // The count includes category 0, "All functions", so the categories a function may name run
    // from 1 to the count less one.
    uint32_t categories = 0;
    for (uint32_t id = IDS_FUNCTION_CATEGORY_FIRST; id <= IDS_FUNCTION_CATEGORY_LAST; ++id)
        if (!qvtest::UiText(id).empty()) ++categories;
    EXPECT_GE(categories, 2u);
    auto table = std::make_unique<FunctionHelpTable>();
    LoadFunctionHelpTable(*table);
    // Slot 0 stays at zero, since each function must name a category of at least 1.
    std::vector<uint32_t> perCategory(categories, 0);
    for (uint32_t i = 0; i < kFunctionHelpCount; ++i) {
        const FunctionHelpEntry& entry = table->entries[i];
        const std::u16string name(entry.name);
        SCOPED_TRACE(std::to_string(IDS_FUNCTION_HELP_FIRST + i) + " " + Narrow(name));
        ASSERT_FALSE(name.empty());
        EXPECT_GE(entry.category, 1u);
        // This one has to be fatal: the category is the index into the counters on the next line.
        ASSERT_LT(entry.category, categories);
        ++perCategory[entry.category];
        EXPECT_LE(name.size(), 43u);
        EXPECT_FALSE(std::u16string(entry.description).empty());
        const size_t open = name.find(u'(');
        ASSERT_NE(open, std::u16string::npos);
        ASSERT_EQ(name.back(), u')');
        // The length leaves out the head and both parentheses. IF(cond,a,b) has 12 characters with
        // the "(" at 2, so 12 - 2 - 2 = 8 characters remain: "cond,a,b".
        const std::u16string inside = name.substr(open + 1, name.size() - open - 2);
        // An empty inside means no argument; otherwise there is one more than the commas. PI()
        // gives 0 and "cond,a,b" gives 1 + 2 = 3.
        int32_t arguments = inside.empty() ? 0 : 1;
        for (const char16_t c : inside) arguments += c == u',' ? 1 : 0;
        // The head keeps its "(" because the compiler's table stores it as part of the text, and
        // the whole text is compared, so a longer function name with the same beginning does not
        // match.
        const std::u16string head = name.substr(0, open + 1);
        const FunctionName* found = nullptr;
        for (const FunctionName& f : FunctionNameTable)
            if (std::u16string_view(f.Text) == head) found = &f;
        ASSERT_NE(found, nullptr) << "not a function of the compiler";
        EXPECT_TRUE(AcceptsArguments(*found, arguments)) << arguments << " arguments";
    }
    // A category without a function would leave the user with an empty function list after
    // choosing it.
    for (uint32_t c = 1; c < categories; ++c) EXPECT_GT(perCategory[c], 0u) << "category " << c;
}

// --- the dialog ------------------------------------------------------------

int32_t g_helpId = 0;
// Written by a callback while the dialog is open and read after it has closed; -1 shows that the
// callback did not run. It is a global because the callbacks capture nothing.
int32_t g_helpIdInDialog = -1;

// Drives the real editor without a user. A test first queues its answers, the template expected
// and then the steps to take in it, and calls Open last, since Open returns only once the dialog
// has closed. The help id services read and write a global here, so a test can see the id change
// during the dialog and return afterwards.
class VariableEditor : public document_test::DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        SetUiStringLibrarySource(&english_);
        owner_ = CreateWindowExW(0, u"STATIC", u"Owner", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr,
                                 nullptr, nullptr, nullptr);
        VariableDialogServices services{};
        services.CurrentHelpId = [] { return g_helpId; };
        services.SetCurrentHelpId = [](int32_t id) { g_helpId = id; };
        SetVariableDialogServices(services);
        // Any id other than the editor's own would do; the tests look for this 7 again after the
        // dialog.
        g_helpId = 7;
        g_helpIdInDialog = -1;
        // The choice outlives a dialog, so without this reset a test could open on the category an
        // earlier one picked and miss the functions it wants to double-click.
        FunctionCategoryChoice = 0;
        ResetDialogRunner();
    }
    void TearDown() override
    {
        // Answers a failed test left in the queue must not reach the dialog of the next test.
        QvClearDialogAnswers();
        SetVariableDialogServices({});
        ClearVariablesOrFilters(kVariablesList);
        DestroyWindow(owner_);
        UseTestStrings();
        FreeLibrary(english_);
        DocumentTest::TearDown();
    }
    // The text is both input and output. It is copied back after a cancel as well, which lets a
    // test check that a dialog not confirmed leaves the caller's text alone.
    bool Open(int32_t kind, std::u16string& text)
    {
        WCHAR buffer[kNameCapacity] = {};
        CopyString(WideSpan(buffer), WideView(std::u16string_view(text)));
        const bool confirmed = OpenVariableEditor(owner_, kind, WideSpan(buffer));
        text = buffer;
        return confirmed;
    }
    // A dialog that failed and one that was cancelled both make Open return false, so tests that
    // expect false call this to tell the two apart.
    static void ExpectNoFailedDialog()
    {
        UINT failed[4] = {};
        EXPECT_EQ(QvTakeFailedDialogs(failed, 4), 0u) << "the dialog ended by itself";
    }

    HMODULE english_ = nullptr;
    HWND owner_ = nullptr;
};

std::u16string ItemText(HWND dialog, int32_t id)
{
    // Twice the name capacity, so a text that went past the field's limit is read with its excess
    // and not cut to a length that looks right.
    WCHAR text[kNameCapacity * 2] = {};
    GetDlgItemTextW(dialog, id, text, kNameCapacity * 2);
    return text;
}

DWORD Caret(HWND dialog)
{
    DWORD start = 0, end = 0;
    SendDlgItemMessageW(dialog, IDC_EDITOR_EXPRESSION, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                        reinterpret_cast<LPARAM>(&end));
    // With nothing selected both ends are equal, so the end is the caret position, counted in
    // characters from 0.
    return end;
}

std::vector<std::u16string> ListItems(HWND dialog, int32_t id)
{
    std::vector<std::u16string> items;
    const LRESULT count = SendDlgItemMessageW(dialog, id, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        WCHAR text[kNameCapacity] = {};
        // This message takes no buffer size, so each item must fit into the name capacity together
        // with its terminator.
        SendDlgItemMessageW(dialog, id, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        items.push_back(text);
    }
    return items;
}

// Double-clicks the item of the list, as the user does.
void DoubleClick(HWND dialog, int32_t id, std::u16string_view text)
{
    // The search begins at the first item because of the -1. The view is copied into a string
    // since the message needs a terminated text; the temporary lives until the call has returned.
    const LRESULT index = SendDlgItemMessageW(dialog, id, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                              reinterpret_cast<LPARAM>(std::u16string(text).c_str()));
    ASSERT_GE(index, 0) << Narrow(text);
    SendDlgItemMessageW(dialog, id, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // Setting the selection by message does not notify the dialog, so the notification is sent by
    // hand. It goes before the double-click, the order in which a real one arrives.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, LBN_DBLCLK), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void PutClipboardText(const char16_t* text)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // The extra character is the terminator, which this clipboard format requires.
    const size_t bytes = (std::char_traits<char16_t>::length(text) + 1) * sizeof(char16_t);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
    std::memcpy(GlobalLock(block), text, bytes);
    GlobalUnlock(block);
    // Once this succeeds the system owns the block, so it is not freed here.
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
}

// Returns an empty text when the clipboard cannot be opened or holds no text. The characters are
// copied while the block is locked.
std::u16string ClipboardText()
{
    std::u16string text;
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        text = static_cast<const char16_t*>(GlobalLock(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

TEST_F(VariableEditor, KindsWithoutATemplateOpenNoDialog)
{
    // No answer is queued for these kinds. Open must return false by itself, with the text and the
    // help id as they were.
    for (const int32_t kind : {0, 4, 7, 11, 12}) {
        std::u16string text = u"A+1";
        EXPECT_FALSE(Open(kind, text)) << kind;
        EXPECT_EQ(text, u"A+1");
    }
    ExpectNoFailedDialog();
    EXPECT_EQ(g_helpId, 7);
}

// The template, with and without a selection: the caret stands at the
// first argument, and a selection becomes that argument without the
// clipboard.
TEST_F(VariableEditor, FunctionTemplatesLeaveTheCaretAtTheFirstArgument)
{
    // A marker text: it must still be there at the end, which shows that the insertions did not go
    // through the clipboard.
    PutClipboardText(u"keep");
    QvAnswerDialog(IDD_VARIABLE_EDITOR);
    QvAnswerCall(
        [](HWND dialog, void*) {
            g_helpIdInDialog = g_helpId;
            SetDlgItemTextW(dialog, IDC_EDITOR_EXPRESSION, u"1+");
            // An empty selection behind "1+". The template goes in at 2, and the three characters
            // of "IF(" bring the caret to 5.
            SendDlgItemMessageW(dialog, IDC_EDITOR_EXPRESSION, EM_SETSEL, 2, 2);
            DoubleClick(dialog, IDC_EDITOR_FUNCTIONS, u"IF(cond,a,b)");
            EXPECT_EQ(ItemText(dialog, IDC_EDITOR_EXPRESSION), u"1+IF(,,)");
            EXPECT_EQ(Caret(dialog), 5u);
            // The picked function's description is shown.
            EXPECT_EQ(ItemText(dialog, IDC_EDITOR_DESCRIPTION).rfind(u"IF(cond,a,b) ", 0), 0u);

            SetDlgItemTextW(dialog, IDC_EDITOR_EXPRESSION, u"A+B*2");
            // Selects "B*2", characters 2 to 5. "A+ROUND(" takes 8 characters, the selection 3 and
            // the separator 1, so the caret ends at 12, ready for the second argument.
            SendDlgItemMessageW(dialog, IDC_EDITOR_EXPRESSION, EM_SETSEL, 2, 5);
            DoubleClick(dialog, IDC_EDITOR_FUNCTIONS, u"ROUND(x,d)");
            EXPECT_EQ(ItemText(dialog, IDC_EDITOR_EXPRESSION), u"A+ROUND(B*2,)");
            EXPECT_EQ(Caret(dialog), 12u) << "after the separator that follows the selection";

            SetDlgItemTextW(dialog, IDC_EDITOR_EXPRESSION, u"");
            DoubleClick(dialog, IDC_EDITOR_FUNCTIONS, u"PI()");
            EXPECT_EQ(ItemText(dialog, IDC_EDITOR_EXPRESSION), u"PI()");
            // Between the parentheses, although the function takes no argument, because its
            // template counts one argument place.
            EXPECT_EQ(Caret(dialog), 3u);
        },
        nullptr);
    QvAnswerCancel();
    std::u16string text = u"";
    EXPECT_FALSE(Open(kEditorVariable, text));
    EXPECT_EQ(g_helpIdInDialog, kVariableEditorHelpId);
    EXPECT_EQ(g_helpId, 7) << "the earlier help id is back";
    EXPECT_EQ(ClipboardText(), u"keep");
    ExpectNoFailedDialog();
}

TEST_F(VariableEditor, WithTheListSeparatorSemicolonFunctionsShowAndInsertIt)
{
    // Both symbols are set before the dialog opens. The list then shows the function with
    // semicolons, so the double-click has to look it up under that spelling, and the decimal key
    // carries the comma.
    NumberFormat.ListSeparator = u';';
    NumberFormat.DecimalSymbol = u',';
    QvAnswerDialog(IDD_VARIABLE_EDITOR);
    QvAnswerCall(
        [](HWND dialog, void*) {
            DoubleClick(dialog, IDC_EDITOR_FUNCTIONS, u"IF(cond;a;b)");
            EXPECT_EQ(ItemText(dialog, IDC_EDITOR_EXPRESSION), u"IF(;;)");
            EXPECT_EQ(ItemText(dialog, IDC_EDITOR_DECIMAL), u",");
        },
        nullptr);
    QvAnswerCancel();
    std::u16string text;
    EXPECT_FALSE(Open(kEditorVariable, text));
    ExpectNoFailedDialog();
}

// The keys type as the keyboard does, so the field's limit holds: a whole
// expression of 263 characters takes no further character.
TEST_F(VariableEditor, KeypadInputObeysTheFieldsLimit)
{
    QvAnswerDialog(IDD_VARIABLE_EDITOR);
    QvAnswerCall(
        [](HWND dialog, void*) {
            EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_EDITOR_EXPRESSION, EM_GETLIMITTEXT, 0, 0),
                      static_cast<LRESULT>(kNameLength));
            // The caret stands behind the "1" the dialog opened with, so the keys append to it.
            SendDlgItemMessageW(dialog, IDC_EDITOR_EXPRESSION, EM_SETSEL, 1, 1);
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_EDITOR_PLUS, BN_CLICKED), 0);
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_EDITOR_DIGIT_0 + 7, BN_CLICKED), 0);
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_EDITOR_LESS_EQUAL, BN_CLICKED), 0);
            EXPECT_EQ(ItemText(dialog, IDC_EDITOR_EXPRESSION), u"1+7<=");
            // Left steps back over the "=" and Delete removes what follows the caret, so "<="
            // typed by one key comes apart into single characters.
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_EDITOR_LEFT, BN_CLICKED), 0);
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_EDITOR_DELETE, BN_CLICKED), 0);
            EXPECT_EQ(ItemText(dialog, IDC_EDITOR_EXPRESSION), u"1+7<");

            // One character short of the limit. The key types "<>", of which only the "<" still
            // fits.
            std::u16string full(kNameLength - 1, u'1');
            SetDlgItemTextW(dialog, IDC_EDITOR_EXPRESSION, full.c_str());
            SendDlgItemMessageW(dialog, IDC_EDITOR_EXPRESSION, EM_SETSEL, full.size(), full.size());
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_EDITOR_NOT_EQUAL, BN_CLICKED), 0);
            EXPECT_EQ(ItemText(dialog, IDC_EDITOR_EXPRESSION), full + u"<");
        },
        nullptr);
    QvAnswerCancel();
    std::u16string text = u"1";
    EXPECT_FALSE(Open(kEditorVariable, text));
    EXPECT_EQ(text, u"1");
    ExpectNoFailedDialog();
}

// The result is what the caller's buffer holds afterwards. In refused cases that is the "start" it
// went in with, and not what was typed.
struct OkCase {
    int32_t kind;
    const char16_t* typed;
    bool enabled;
    bool confirmed;
    const char16_t* result;
};

TEST_F(VariableEditor, OkFollowsTheExpressionCheck)
{
    // The same text can pass for one kind and fail for another: X^2 is accepted for a plot and
    // refused for a variable, and an empty text is accepted only for the filter. A filter of
    // blanks comes back empty, while blanks before a variable's expression stay.
    static const OkCase cases[] = {
        {kEditorVariable, u"1+2", true, true, u"1+2"},
        {kEditorVariable, u"  1+2", true, true, u"  1+2"}, // leading spaces stay
        {kEditorVariable, u"1+(", false, false, u"start"},
        {kEditorVariable, u"", false, false, u"start"},
        {kEditorFilter, u"", true, true, u""}, // clears the filter
        {kEditorFilter, u"   ", true, true, u""},
        {kEditorFilter, u"3>2", true, true, u"3>2"},
        {kEditorPlot, u"X^2", true, true, u"X^2"},
        {kEditorVariable, u"X^2", false, false, u"start"},
        {kEditorModel, u"2*EXP(0.5*X)", true, true, u"2*EXP(0.5*X)"},
    };
    for (const OkCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + Narrow(c.typed));
        const UINT templateId = c.kind == kEditorFilter ? IDD_FILTER_EDITOR
                                : c.kind == kEditorPlot ? IDD_PLOT_EDITOR
                                                        : IDD_VARIABLE_EDITOR;
        QvAnswerDialog(templateId);
        QvAnswerSetText(IDC_EDITOR_EXPRESSION, c.typed);
        QvAnswerCall(
            [](HWND dialog, void* context) {
                // The case arrives through the context pointer because the callback captures
                // nothing.
                const OkCase& c = *static_cast<const OkCase*>(context);
                EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, IDOK)) != FALSE, c.enabled);
                // The command is sent straight to the dialog, so it arrives even when the button
                // is disabled. The refused cases thus check that the dialog itself does not close
                // on it.
                SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            },
            const_cast<OkCase*>(&c));
        // An accepted dialog is already closed by its OK. A cancel queued for it would be left
        // over for the next case.
        if (!c.confirmed) QvAnswerCancel();
        std::u16string text = u"start";
        EXPECT_EQ(Open(c.kind, text), c.confirmed);
        EXPECT_EQ(text, c.result);
        ExpectNoFailedDialog();
    }
}

TEST_F(VariableEditor, ALongestExpressionComesBackWhole)
{
    // Grows from 1 by two characters at a time, so it meets only an odd length exactly: 263 is 1 +
    // 2 * 131. With an even limit it would end one too long, which the next check catches.
    std::u16string longest = u"1";
    while (longest.size() < kNameLength) longest += u"+1";
    ASSERT_EQ(longest.size(), kNameLength);
    // Checked beforehand so that a failure further down points to the dialog and not to the
    // expression.
    ASSERT_TRUE(IsValidExpression(kExpressionVariable, WideView(std::u16string_view(longest))));
    QvAnswerDialog(IDD_VARIABLE_EDITOR);
    QvAnswerPress(IDOK);
    std::u16string text = longest;
    EXPECT_TRUE(Open(kEditorVariable, text));
    EXPECT_EQ(text, longest);
}

// The category chosen lists its functions only and is remembered for the
// next opening.
TEST_F(VariableEditor, TheChosenCategoryIsKept)
{
    QvAnswerDialog(IDD_VARIABLE_EDITOR);
    QvAnswerCall(
        [](HWND dialog, void*) {
            const size_t all = ListItems(dialog, IDC_EDITOR_FUNCTIONS).size();
            EXPECT_EQ(all, kFunctionHelpCount) << "category 0 lists every function";
            EXPECT_EQ(ItemText(dialog, IDC_EDITOR_CATEGORIES), u"All functions");
        },
        nullptr);
    // Item 8 holds TODAY() and not SUM(list), so the list after the choice must have both gained
    // its filter and kept its own functions.
    QvAnswerChooseItem(IDC_EDITOR_CATEGORIES, 8);
    QvAnswerCall(
        [](HWND dialog, void*) {
            const std::vector<std::u16string> items = ListItems(dialog, IDC_EDITOR_FUNCTIONS);
            EXPECT_LT(items.size(), kFunctionHelpCount);
            EXPECT_NE(std::find(items.begin(), items.end(), u"TODAY()"), items.end());
            EXPECT_EQ(std::find(items.begin(), items.end(), u"SUM(list)"), items.end());
        },
        nullptr);
    QvAnswerCancel();
    std::u16string text;
    EXPECT_FALSE(Open(kEditorVariable, text));
    // The choice is kept even though the dialog was cancelled.
    EXPECT_EQ(FunctionCategoryChoice, 8);
    QvAnswerDialog(IDD_VARIABLE_EDITOR);
    QvAnswerCall(
        [](HWND dialog, void*) {
            EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_EDITOR_CATEGORIES, CB_GETCURSEL, 0, 0), 8);
        },
        nullptr);
    QvAnswerCancel();
    EXPECT_FALSE(Open(kEditorVariable, text));
    ExpectNoFailedDialog();
}

TEST_F(VariableEditor, TheArrowKeysShowSymbolArrows)
{
    QvAnswerDialog(IDD_VARIABLE_EDITOR);
    QvAnswerCall(
        [](HWND dialog, void*) {
            // These are the codes of the left and right arrows in the Symbol font. In an ordinary
            // text font they would show as a not sign and a registered sign, which is why the font
            // is checked as well.
            EXPECT_EQ(ItemText(dialog, IDC_EDITOR_LEFT), std::u16string(1, u'\u00AC'));
            EXPECT_EQ(ItemText(dialog, IDC_EDITOR_RIGHT), std::u16string(1, u'\u00AE'));
            EXPECT_EQ(reinterpret_cast<HFONT>(SendDlgItemMessageW(dialog, IDC_EDITOR_LEFT, WM_GETFONT, 0, 0)),
                      GetSymbolFont());
        },
        nullptr);
    QvAnswerCancel();
    std::u16string text;
    EXPECT_FALSE(Open(kEditorVariable, text));
}

// A column AGE of 300 rows: halves from 0.5 and a text in every tenth row.
void FillValueSheet()
{
    WCHAR heading[8] = u"AGE";
    SetCellText(0, 0, WideSpan(heading));
    for (int32_t row = 1; row <= 300; ++row) {
        if (row % 10 == 0) {
            WCHAR text[8] = {};
            // Only row 10 holds "ten"; the other 29 tenth rows repeat "tens". With the 270 numbers
            // that makes 272 distinct values, more than the 255 that are listed.
            CopyString(WideSpan(text), WideView(row == 10 ? u"ten" : u"tens"));
            SetCellText(0, row, WideSpan(text));
        } else {
            SetCellNumber(0, row, row * 0.5, -1);
        }
    }
    UpdateUsedExtent();
}

TEST_F(VariableEditor, DistinctValuesStopAt255WithTextsInQuotes)
{
    FillValueSheet();
    std::vector<std::u16string> values;
    ASSERT_TRUE(CollectDistinctValues(WideView(u"AGE"), kValueListLimit, values));
    ASSERT_EQ(values.size(), kValueListLimit);
    // Values stand in the order they first occur. Rows 1 to 20 have no repeats, so row n is at
    // index n - 1: row 10 at 9 and row 20 at 19. From row 30 on "tens" is not added again.
    EXPECT_EQ(values[0], u"0.5");
    EXPECT_EQ(values[1], u"1") << "no trailing zeros";
    EXPECT_EQ(values[9], u"\"ten\"");
    EXPECT_EQ(values[19], u"\"tens\"");
    EXPECT_EQ(std::count(values.begin(), values.end(), u"\"tens\""), 1) << "each value once";
    // An expression that does not compile makes the call fail.
    EXPECT_FALSE(CollectDistinctValues(WideView(u"AGE+("), kValueListLimit, values));
}

// Esc stops the walk: a value further down than the first poll is not
// listed.
TEST_F(VariableEditor, EscStopsFillingTheValues)
{
    WCHAR heading[8] = u"AGE";
    SetCellText(0, 0, WideSpan(heading));
    // Every row holds 1 except row 9000, which makes the 2 a sign of how far the walk came.
    for (int32_t row = 1; row <= 10000; ++row) SetCellNumber(0, row, row == 9000 ? 2.0 : 1.0, -1);
    UpdateUsedExtent();
    std::vector<std::u16string> values;
    InitLongOperationModule();
    // The first run has no Esc waiting and finds both values, so the missing 2 in the second run
    // can only come from the stop.
    ASSERT_TRUE(CollectDistinctValues(WideView(u"AGE"), kValueListLimit, values));
    EXPECT_EQ(values, (std::vector<std::u16string>{u"1", u"2"}));
    MSG msg;
    // Empties the message queue, so the Esc posted below is not preceded by older messages.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    LongOperationWindow = nullptr;
    // Posted and not sent: it has to wait in the queue until the walk looks for it.
    PostMessageW(owner_, WM_KEYDOWN, VK_ESCAPE, 0);
    InitLongOperationModule();
    // Stopping is not a failure: the call still returns true and keeps the values found so far.
    ASSERT_TRUE(CollectDistinctValues(WideView(u"AGE"), kValueListLimit, values));
    EXPECT_EQ(values, (std::vector<std::u16string>{u"1"}));
}

TEST_F(VariableEditor, TheFilterEditorListsTheValuesOfThePickedVariable)
{
    FillValueSheet();
    AddVariableOrFilter(kVariablesList, WideView(u"AGE"));
    QvAnswerDialog(IDD_FILTER_EDITOR);
    QvAnswerCall(
        [](HWND dialog, void*) {
            // One double-click does two things: it inserts the name into the expression and fills
            // the list of values for it.
            DoubleClick(dialog, IDC_EDITOR_VARIABLES, u"AGE");
            const std::vector<std::u16string> values = ListItems(dialog, IDC_EDITOR_VALUES);
            ASSERT_EQ(values.size(), kValueListLimit);
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_EDITOR_EQUAL, BN_CLICKED), 0);
            // The value goes in with its quotes, so the finished filter compares with a text and
            // passes the filter check below.
            DoubleClick(dialog, IDC_EDITOR_VALUES, u"\"ten\"");
            EXPECT_EQ(ItemText(dialog, IDC_EDITOR_EXPRESSION), u"AGE=\"ten\"");
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        },
        nullptr);
    std::u16string text;
    EXPECT_TRUE(Open(kEditorFilter, text));
    EXPECT_EQ(text, u"AGE=\"ten\"");
    EXPECT_TRUE(IsValidExpression(kExpressionFilter, WideView(std::u16string_view(text))));
    ExpectNoFailedDialog();
}

TEST_F(VariableEditor, LooksAsReviewed)
{
    AddVariableOrFilter(kVariablesList, WideView(u"AGE"));
    AddVariableOrFilter(kVariablesList, WideView(u"WEIGHT"));
    QvAnswerDialog(IDD_FILTER_EDITOR);
    QvAnswerCall(
        [](HWND dialog, void*) {
            // Paints whatever is still pending, so the picture is not taken of a half-drawn
            // window.
            UpdateWindow(dialog);
            qvtest::ExpectWindowMatchesReference(dialog, QV_TEST_DATA_DIR "/filter_editor_dialog.png");
        },
        nullptr);
    QvAnswerCancel();
    // The expression and the two variables fix what the dialog shows; changing them changes the
    // picture it is compared with.
    std::u16string text = u"AGE>40";
    EXPECT_FALSE(Open(kEditorFilter, text));
}

} // namespace

namespace {

// Each kind's help topic has its page, and the page names the lists the
// dialog shows.
TEST_F(ShippedHelp, EachEditorKindHasItsHelpPage)
{
    for (const char* page : {"vareditor.htm", "filter-dialog.htm", "vareditor2.htm", "vareditor4.htm"}) {
        std::ifstream in(std::string(QV_HELP_FOLDER "/en/") + page, std::ios::binary);
        // Fatal, so a missing page is reported by name and not as a row of missing labels.
        ASSERT_TRUE(in) << page;
        // The extra parentheses around the first iterator keep this from being read as the
        // declaration of a function.
        const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The labels are searched with their bold tags, so a page that only mentions the words in
        // plain text does not pass.
        for (const char* label : {"<b>Variables</b>", "<b>Functions</b>", "<b>All functions</b>", "<b>OK</b>"})
            EXPECT_NE(html.find(label), std::string::npos) << page << ": " << label;
    }
}

} // namespace
