// The column choice of an import, driven through the dialog manager's test
// hook: the names in file order, select all and none, an empty choice, too
// many columns, the three ways of cancelling, and an importer that hands
// more entries than the selection set has bits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/base/dialog_keyboard.h"
#include "app/base/ui_strings.h"
#include "app/io/field_selection.h"
#include "common/english_bundle.h"
#include "lang/io_ids.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"

namespace {

// The importer's side: names it owns and the entries that point at them.
struct Columns {
    // Each entry's name pointer leads into the string at the same index here, so the names must
    // not be changed once the entries are made. A copied Columns would still point at the strings
    // of the one it was copied from.
    std::vector<std::u16string> names;
    std::vector<ImportColumnEntry> entries;
    // The names are moved into place before any pointer is taken. A short string keeps its
    // characters inside the string object itself, so a pointer taken before the move could be left
    // hanging.
    explicit Columns(std::vector<std::u16string> given) : names(std::move(given))
    {
        entries.resize(names.size());
        for (size_t i = 0; i < names.size(); ++i) {
            entries[i] = ImportColumnEntry{};
            entries[i].name = names[i].data();
            // The length goes with the pointer, so an empty name is an entry of length 0 with a
            // valid pointer, which the dialog lists as an empty line.
            entries[i].nameLength = static_cast<int32_t>(names[i].size());
        }
    }
    // Entry i is named "V" and i + 1: Numbered(3) gives V1, V2 and V3, so the column behind bit 0
    // is V1.
    static Columns Numbered(int32_t count)
    {
        std::vector<std::u16string> names;
        names.reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            const std::string n = "V" + std::to_string(i + 1);
            names.emplace_back(n.begin(), n.end());
        }
        return Columns(std::move(names));
    }
};

using Selection = std::vector<uint64_t>;

// A set with bits already on in every word, and a different value in each: word 0 ends in A5, word
// 1 in A4. Leftover bits show up after an OK, and a changed word shows up after a cancel.
Selection Pattern()
{
    Selection s(kImportSelectionWords);
    for (size_t i = 0; i < s.size(); ++i) s[i] = 0xA5A5A5A5A5A5A5A5ull ^ i;
    return s;
}

// Walks the whole set and not just the bits of the listed columns, so bits left over from
// Pattern() beyond the last column count as selected too. The result is in ascending order.
std::vector<int32_t> SelectedBits(const Selection& s)
{
    std::vector<int32_t> bits;
    for (int32_t i = 0; i < kImportSelectionBits; ++i)
        if (IsImportColumnSelected(s.data(), i)) bits.push_back(i);
    return bits;
}

HWND List(HWND dialog)
{
    return GetDlgItem(dialog, IDC_IMPORT_VARIABLES_LIST);
}

int32_t SelectedCount(HWND dialog)
{
    // LB_GETSELCOUNT counts the selection of a list box that allows several lines; for a
    // single-selection list it answers LB_ERR, which is -1.
    return static_cast<int32_t>(SendMessageW(List(dialog), LB_GETSELCOUNT, 0, 0));
}

// What the test saw inside the dialog.
struct Look {
    std::vector<std::u16string> lines;
    // Starts at -1 so that a ReadLines that did not run cannot be taken for an empty list.
    int32_t count = -1;
    std::vector<int32_t> selectedCounts;
    int32_t helpId = -1;
    std::u16string message;
    bool openAfterMessage = false;
};
// The callbacks given to the test hook are plain functions or lambdas without captures, so what
// they see goes into this one shared object. SetUp empties it for each test.
Look& Seen()
{
    static Look look;
    return look;
}

void ReadLines(HWND dialog, void*)
{
    HWND list = List(dialog);
    Seen().count = static_cast<int32_t>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    // The count is that of the whole list, but at most the first 8 texts are read, which keeps the
    // tests with many thousands of lines short.
    for (int32_t i = 0; i < Seen().count && i < 8; ++i) {
        // LB_GETTEXT takes no buffer size, so the buffer must hold the longest line plus its
        // terminator; the names used here are a few characters long.
        WCHAR text[300] = {};
        SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        Seen().lines.emplace_back(text);
    }
}
void CountSelected(HWND dialog, void*)
{
    Seen().selectedCounts.push_back(SelectedCount(dialog));
}

int32_t g_helpId = 0;

class FieldSelection : public ::testing::Test {
protected:
    void SetUp() override
    {
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        SetUiStringLibrarySource(&english_);
        shell_ = GetDialogShellServices();
        // Starts from the services already in place and swaps just the two help id calls, so the
        // rest of the shell goes on working. TearDown puts the saved set back.
        DialogShellServices services = shell_;
        services.CurrentHelpId = [] { return g_helpId; };
        services.SetCurrentHelpId = [](int32_t id) { g_helpId = id; };
        SetDialogShellServices(services);
        // A value for the help that was current before the dialog; the first test checks that it
        // returns once the dialog has closed.
        g_helpId = 7;
        InitImportVariablesDialog();
        QvClearDialogAnswers();
        Seen() = Look{};
    }
    void TearDown() override
    {
        UINT failed[4] = {};
        EXPECT_EQ(QvTakeFailedDialogs(failed, 4), 0u) << "a dialog stayed open or came unasked: " << failed[0];
        QvClearDialogAnswers();
        SetDialogShellServices(shell_);
        // The string source holds the address of english_, so it is taken away before the library
        // is freed.
        SetUiStringLibrarySource(nullptr);
        FreeLibrary(english_);
    }
    // Runs the dialog to its end, so the answers must be queued before this call. The selection
    // must have kImportSelectionWords words, as Pattern() gives it.
    static bool Ask(const Columns& columns, Selection& selection)
    {
        return AskImportVariables(columns.entries.data(), kMaxImportedColumns,
                                  static_cast<int32_t>(columns.entries.size()), selection.data());
    }

    DialogShellServices shell_{};
    HMODULE english_ = nullptr;
};

TEST_F(FieldSelection, ListsTheNamesInFileOrderAndSelectsAllOrNone)
{
    const Columns columns({u"AGE", u"Column 2", u"\u00c5se", u"", u"weight"});
    QvAnswerDialog(IDD_IMPORT_VARIABLES);
    QvAnswerCall(ReadLines, nullptr);
    QvAnswerCall([](HWND, void*) { Seen().helpId = g_helpId; }, nullptr);
    QvAnswerCall(CountSelected, nullptr);
    QvAnswerPress(IDC_IMPORT_SELECT_ALL);
    QvAnswerCall(CountSelected, nullptr);
    QvAnswerPress(IDC_IMPORT_SELECT_NONE);
    QvAnswerCall(CountSelected, nullptr);
    // The low byte of Pattern() is A5, with bits 0, 2, 5 and 7 on and bits 1 and 4 off. The
    // expected answer {1, 4} therefore needs both new bits set and old ones cleared.
    QvAnswerChooseItem(IDC_IMPORT_VARIABLES_LIST, 1);
    QvAnswerChooseItem(IDC_IMPORT_VARIABLES_LIST, 4);
    QvAnswerPress(IDOK);
    Selection selection = Pattern();
    EXPECT_TRUE(Ask(columns, selection));
    EXPECT_EQ(Seen().lines, (std::vector<std::u16string>{u"AGE", u"Column 2", u"\u00c5se", u"", u"weight"}));
    EXPECT_EQ(Seen().selectedCounts, (std::vector<int32_t>{0, 5, 0})) << "nothing selected at first";
    EXPECT_EQ(Seen().helpId, kImportVariablesHelpId);
    EXPECT_EQ(g_helpId, 7) << "the earlier help id is back";
    EXPECT_EQ(SelectedBits(selection), (std::vector<int32_t>{1, 4})) << "the whole set is written";
}

TEST_F(FieldSelection, OkWithNothingSelectedAnswersAnEmptySelection)
{
    const Columns columns({u"only"});
    QvAnswerDialog(IDD_IMPORT_VARIABLES);
    QvAnswerPress(IDOK);
    Selection selection = Pattern();
    // An OK with no line chosen is still a yes: the answer is true and the bits of the pattern are
    // gone, which sets it apart from a cancel.
    EXPECT_TRUE(Ask(columns, selection));
    EXPECT_TRUE(SelectedBits(selection).empty());
}

// Select all over a longer line takes the first 16,384 columns, as many as
// a sheet takes, and OK takes them.
TEST_F(FieldSelection, SelectAllTakesTheFirstColumnsASheetHolds)
{
    const Columns columns = Columns::Numbered(kMaxImportedColumns + 1);
    QvAnswerDialog(IDD_IMPORT_VARIABLES);
    QvAnswerPress(IDC_IMPORT_SELECT_ALL);
    QvAnswerCall(CountSelected, nullptr);
    QvAnswerPress(IDOK);
    Selection selection = Pattern();
    EXPECT_TRUE(Ask(columns, selection));
    EXPECT_EQ(Seen().selectedCounts, (std::vector<int32_t>{kMaxImportedColumns}));
    const std::vector<int32_t> bits = SelectedBits(selection);
    ASSERT_EQ(bits.size(), static_cast<size_t>(kMaxImportedColumns));
    EXPECT_EQ(bits.front(), 0);
    // Of the 16,385 entries, the last one chosen has index 16,383; index 16,384 stays out.
    EXPECT_EQ(bits.back(), kMaxImportedColumns - 1);
}

TEST_F(FieldSelection, MoreColumnsThanASheetTakesAreRefusedAndTheDialogStaysOpen)
{
    const Columns columns = Columns::Numbered(kMaxImportedColumns + 1);
    QvAnswerDialog(IDD_IMPORT_VARIABLES);
    QvAnswerPress(IDC_IMPORT_SELECT_ALL);
    // Select all has taken indexes 0 to 16,383; this adds index 16,384, the one line left, and
    // makes 16,385 chosen lines, one too many for the OK that follows.
    QvAnswerChooseItem(IDC_IMPORT_VARIABLES_LIST, kMaxImportedColumns);
    QvAnswerPress(IDOK);
    // After the message the same dialog is still open, with the lines as
    // the user left them, and takes a smaller choice.
    QvAnswerCall([](HWND dialog, void*) { Seen().openAfterMessage = IsWindow(dialog) != FALSE; }, nullptr);
    QvAnswerCall(CountSelected, nullptr);
    QvAnswerPress(IDC_IMPORT_SELECT_NONE);
    QvAnswerChooseItem(IDC_IMPORT_VARIABLES_LIST, kMaxImportedColumns);
    QvAnswerPress(IDOK);
    // The message comes up over the dialog.
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    // This script is queued after the dialog's but plays in the middle of it, while the first OK
    // is being handled. The answers are matched to the window by the dialog id, not by the order
    // of queueing alone.
    QvAnswerCall(
        [](HWND box, void*) {
            WCHAR text[512] = {};
            // 0xFFFF is the control id of the text in a message box.
            GetWindowTextW(GetDlgItem(box, 0xFFFF), text, 512);
            Seen().message = text;
        },
        nullptr);
    QvAnswerPress(IDOK);
    Selection selection = Pattern();
    EXPECT_TRUE(Ask(columns, selection));
    EXPECT_TRUE(Seen().openAfterMessage);
    EXPECT_EQ(Seen().selectedCounts, (std::vector<int32_t>{kMaxImportedColumns + 1}));
    WCHAR format[kNameCapacity] = {};
    LoadUiString(IDS_IMPORT_TOO_MANY_COLUMNS, WideSpan(format));
    WCHAR expected[kNameCapacity] = {};
    // The expected text is built from the same resource string, so a new wording does not break
    // the test. The search for 16385 below makes sure that the count really gets into the message.
    FormatWithTwoInts(WideSpan(expected), WideView(format), 16385, 16384);
    EXPECT_EQ(Seen().message, std::u16string(expected));
    EXPECT_NE(Seen().message.find(u"16385"), std::u16string::npos);
    EXPECT_EQ(SelectedBits(selection), (std::vector<int32_t>{kMaxImportedColumns}))
        << "only the choice made after the message";
}

TEST_F(FieldSelection, CancelEscAndTheCloseBoxLeaveTheCallersSetAsItWas)
{
    const Columns columns({u"a", u"b"});
    struct Way {
        const char* what;
        void (*answer)();
    };
    const Way ways[] = {
        {"Cancel", [] { QvAnswerPress(IDCANCEL); }},
        {"Esc", [] { QvAnswerCancel(); }},
        {"the close box", [] {
             // WM_SYSCOMMAND with SC_CLOSE is what a click on the close box sends, so this goes
             // the same way as the mouse would.
             QvAnswerCall([](HWND dialog, void*) { SendMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); },
                          nullptr);
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        QvAnswerDialog(IDD_IMPORT_VARIABLES);
        // Selecting every line first gives the dialog something it could write back by mistake;
        // the untouched pattern then proves that a cancel writes nothing.
        QvAnswerPress(IDC_IMPORT_SELECT_ALL);
        way.answer();
        Selection selection = Pattern();
        EXPECT_FALSE(Ask(columns, selection));
        EXPECT_EQ(selection, Pattern());
        // Asked inside the loop, so that a dialog left open is reported under the way that failed
        // to close it.
        UINT failed[2] = {};
        EXPECT_EQ(QvTakeFailedDialogs(failed, 2), 0u) << "the dialog closed";
    }
}

TEST_F(FieldSelection, EntriesBeyondTheSetAreNotListed)
{
    const Columns columns = Columns::Numbered(kImportSelectionBits + 100);
    QvAnswerDialog(IDD_IMPORT_VARIABLES);
    QvAnswerCall(ReadLines, nullptr);
    QvAnswerChooseItem(IDC_IMPORT_VARIABLES_LIST, kImportSelectionBits - 1);
    QvAnswerPress(IDOK);
    // One word more than the set needs. The last word is a guard: its 0x5555 must survive the
    // call.
    Selection selection(kImportSelectionWords + 1, 0);
    selection.back() = 0x5555;
    // Called directly because the limit differs from that in Ask: with 0 as the limit, choosing
    // the last listed line is still accepted.
    EXPECT_TRUE(AskImportVariables(columns.entries.data(), 0, static_cast<int32_t>(columns.entries.size()),
                                   selection.data()));
    EXPECT_EQ(Seen().count, kImportSelectionBits);
    EXPECT_EQ(Seen().lines.front(), u"V1");
    EXPECT_EQ(SelectedBits(selection), (std::vector<int32_t>{kImportSelectionBits - 1}));
    EXPECT_EQ(selection.back(), 0x5555u) << "nothing is written beyond the set";
}

TEST_F(FieldSelection, WithoutItsRecordTheDialogAnswersOutOfMemory)
{
    // Without the record the dialog does not open, so the one thing queued is the answer to the
    // message box. The call must return false and leave the set alone.
    FreeImportVariablesDialog();
    const Columns columns({u"a"});
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerPress(IDOK);
    Selection selection = Pattern();
    EXPECT_FALSE(Ask(columns, selection));
    EXPECT_EQ(selection, Pattern());
    EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "the message was shown";
    InitImportVariablesDialog();
}

} // namespace
