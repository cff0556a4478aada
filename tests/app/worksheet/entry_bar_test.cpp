// The cell-entry bar: its field lies above the panes as the data window's
// child; a typed value is stored in the current cell, as one undo step,
// before Enter, Shift+Enter, Tab, Up or Down move on; a commit request (what
// a click on a pane or a command sends) stores it too; an unchanged text
// records nothing, a long text shown in the field commits unchanged; the
// field answers the frame's edit questions while it is typed in, and the
// Edit menu's paste goes into the typed text; switching the bar off stores
// what was typed.
#include "app/base/edit_messages.h"
#include "app/base/window_kinds.h"
#include "app/worksheet/entry_bar.h"
#include "platform/dialog_testing.h"
#include "app/worksheet/cell_heap.h"
#include "platform/clipboard.h"
#include "platform/controls.h"
#include "platform/memory.h"
#include "tests/app/worksheet/window_parts_fixture.h"

#include <cstring>

namespace worksheet_test {
namespace {

// What reached the data window after the field passed a key on, and
// whether the cell held the typed value by then.
struct Passed {
    UINT message = 0;
    WPARAM key = 0;
    bool shift = false;
    std::u16string cellThen;
};
std::vector<Passed> g_passed;
WNDPROC g_dataWindowProc = nullptr;
int32_t g_watchColumn = 0, g_watchRow = 0;

LRESULT CALLBACK WatchKeys(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_KEYDOWN || message == WM_CHAR) {
        FixedString<kCellTextCapacity> text;
        uint16_t attributes = 0;
        GetCellText(g_watchColumn, g_watchRow, text, attributes);
        g_passed.push_back({message, wParam, (GetKeyState(VK_SHIFT) & 0x8000) != 0, std::u16string(text.view())});
    }
    return CallWindowProcW(g_dataWindowProc, window, message, wParam, lParam);
}

class EntryBar : public WindowPartsTest {
protected:
    void SetUp() override
    {
        WindowPartsTest::SetUp();
        DataWindowSettings.showEntryBar = true;
        g_passed.clear();
    }
    void TearDown() override
    {
        SetShift(false);
        WindowPartsTest::TearDown();
    }
    void OpenWithBar()
    {
        ASSERT_NE(Open(), nullptr);
        ASSERT_NE(DataWin.entryEdit, nullptr);
        g_dataWindowProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(DataWin.dataWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WatchKeys)));
    }
    static void SetShift(bool down)
    {
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        keys[VK_SHIFT] = down ? 0x80 : 0;
        SetKeyboardState(keys);
    }
    static void GoTo(int32_t column, int32_t row)
    {
        DataWin.view.left = {0, column};
        DataWin.view.right = {0, column};
        DataWin.view.firstRow = 1;
        DataWin.view.rowOffset = row - 1;
        g_watchColumn = column;
        g_watchRow = row;
    }
    static HWND Field() { return DataWin.entryEdit; }
    static void ClickIntoField() { SendMessageW(Field(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2)); }
    static void Type(std::u16string_view text)
    {
        for (char16_t ch : text) SendMessageW(Field(), WM_CHAR, ch, 1);
    }
    static void Show(std::u16string_view text)
    {
        FixedString<kCellTextCapacity + 8> buffer;
        CopyString(buffer, WideView(text));
        SetEntryBarText(buffer);
    }
    static std::u16string FieldText()
    {
        WCHAR text[300] = {};
        GetWindowTextW(Field(), text, 300);
        return text;
    }
    static void PutTextOnClipboard(std::u16string_view text)
    {
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * 2);
        auto* units = static_cast<char16_t*>(GlobalLock(memory));
        std::memcpy(units, text.data(), text.size() * 2);
        units[text.size()] = 0;
        GlobalUnlock(memory);
        SetClipboardData(CF_UNICODETEXT, memory);
        CloseClipboard();
    }
};

TEST_F(EntryBar, TheFieldLiesAboveThePanesAsTheDataWindowsChild)
{
    OpenWithBar();
    EXPECT_EQ(GetParent(Field()), DataWin.dataWindow);
    EXPECT_EQ(GetParent(DataWin.entryLabel), DataWin.entryBar);
    EXPECT_GT(GetEntryBarHeight(), 1);
    EXPECT_EQ(SendMessageW(Field(), kWindowKindMessage, 0, 0), kEntryBarKind);
    EXPECT_EQ(SendMessageW(Field(), EM_GETLIMITTEXT, 0, 0), 254);
    const RECT bar = ChildRect(DataWin.entryBar);
    EXPECT_EQ(bar.top, 0);
    EXPECT_EQ(bar.bottom, GetEntryBarHeight());
    DataWindowSettings.showEntryBar = false;
    EXPECT_EQ(GetEntryBarHeight(), 0);
}

// Each key stores the value first and then reaches the data window, which
// moves the current cell as the grid's own key does.
TEST_F(EntryBar, EnterShiftEnterTabUpAndDownStoreTheValueAndMoveOn)
{
    struct Case {
        const char* name;
        UINT message;
        WPARAM key;
        bool shift;
    };
    const Case cases[] = {
        {"Enter", WM_CHAR, VK_RETURN, false}, {"Shift+Enter", WM_CHAR, VK_RETURN, true},
        {"Tab", WM_CHAR, VK_TAB, false},      {"Up", WM_KEYDOWN, VK_UP, false},
        {"Down", WM_KEYDOWN, VK_DOWN, false},
    };
    OpenWithBar();
    int32_t row = 2;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Record().steps.clear();
        g_passed.clear();
        GoTo(1, row);
        Show(u"");
        ClickIntoField();
        EXPECT_TRUE(DataWin.entryEditing);
        Type(u"12.5");
        EXPECT_TRUE(IsCellEmpty(1, row)) << "typing alone changes no cell";
        SetShift(k.shift);
        SendMessageW(Field(), k.message, k.key, 1);
        SetShift(false);
        EXPECT_EQ(Entered(1, row), u"12.5");
        EXPECT_EQ(Value(1, row), 12.5);
        ASSERT_EQ(g_passed.size(), 1u);
        EXPECT_EQ(g_passed[0].message, k.message);
        EXPECT_EQ(g_passed[0].key, k.key);
        EXPECT_EQ(g_passed[0].shift, k.shift);
        EXPECT_EQ(g_passed[0].cellThen, u"12.5") << "stored before the key moved on";
        ASSERT_EQ(Record().steps.size(), 1u);
        const Recorder::Step& step = Record().steps[0];
        EXPECT_EQ(step.operation, -1);
        EXPECT_EQ(std::vector<int32_t>(step.values, step.values + 6),
                  (std::vector<int32_t>{1, row - 1, 0, 1, 0, 1}));
        EXPECT_FALSE(DataWin.entryEditing);
        EXPECT_EQ(GetFocus(), DataWin.dataWindow);
        ++row;
    }
}

TEST_F(EntryBar, AnEditInTheRightPaneIsRecordedForThatPane)
{
    OpenWithBar();
    GoTo(2, 3);
    HWND second = CreateWindowExW(0, u"STATIC", u"", WS_CHILD, 0, 0, 1, 1, DataWin.dataWindow, nullptr, nullptr,
                                  nullptr);
    DataWin.rightPane = second;
    DataWin.leftPaneActive = false;
    ClickIntoField();
    Type(u"x");
    SendMessageW(Field(), WM_CHAR, VK_RETURN, 1);
    DataWin.rightPane = nullptr;
    DataWin.leftPaneActive = true;
    DestroyWindow(second);
    EXPECT_EQ(Entered(2, 3), u"x");
    ASSERT_EQ(Record().steps.size(), 1u);
    EXPECT_EQ(Record().steps[0].operation, 1);
}

// A click on a pane or a command that ends editing sends the field the
// commit request before it acts.
TEST_F(EntryBar, AClickOnAPaneAndTheCommitRequestStoreTheTypedValueFirst)
{
    OpenWithBar();
    GoTo(0, 0);
    ClickIntoField();
    Type(u"Weight");
    SendMessageW(Field(), kDataCommandMessage, kEntryCommitRequest, 0);
    EXPECT_EQ(Entered(0, 0), u"Weight") << "row 0 takes the column heading";
    EXPECT_FALSE(DataWin.entryEditing);
    EXPECT_TRUE(g_passed.empty());
    // A click on a pane stores the value before the click acts.
    GoTo(0, 2);
    Show(u"");
    ClickIntoField();
    Type(u"4");
    SendMessageW(DataWin.leftPane, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(40, 60));
    EXPECT_EQ(Entered(0, 2), u"4");
    EXPECT_FALSE(DataWin.entryEditing);
    // EndCellEditing sends the same request while the field is typed in.
    GoTo(0, 1);
    Show(u"");
    ClickIntoField();
    Type(u"3");
    EndCellEditing();
    EXPECT_EQ(Entered(0, 1), u"3");
}

TEST_F(EntryBar, ATextEqualToTheCellsStoresNothingAndRecordsNoStep)
{
    OpenWithBar();
    Number(1, 1, 12.5);
    Text(2, 1, std::u16string(263, u'w'));
    struct Case {
        int32_t column;
        std::u16string shown;
    };
    const Case cases[] = {{1, u"12.5"}, {2, std::u16string(263, u'w')}, {3, u""}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.column);
        const Snapshot before = Snap();
        Record().steps.clear();
        GoTo(k.column, 1);
        Show(k.shown);
        EXPECT_EQ(FieldText(), k.shown) << "a long text is shown whole";
        ClickIntoField();
        SendMessageW(Field(), WM_CHAR, VK_RETURN, 1);
        EXPECT_TRUE(Snap() == before);
        EXPECT_TRUE(Record().steps.empty());
        EXPECT_FALSE(DataWin.entryEditing);
    }
}

// A typed value that memory cannot hold (the slot block of its row, or
// its node): the cell keeps what it held, the user is told, and no undo
// step stays for it; the next value typed is stored.
TEST_F(EntryBar, ATypedValueMemoryCannotHoldIsToldAndTheCellKeepsItsValue)
{
    OpenWithBar();
    Number(1, 70000, 3);
    const struct {
        const char* what;
        int32_t row;
        void (*fail)();
    } cases[] = {
        {"a slot block", 5000, [] { FailWorksheetTableAllocation(1); }},
        {"a node", 70000, [] { FailCellHeapAllocation(1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Snapshot before = Snap();
        Record().steps.clear();
        GoTo(1, c.row);
        Show(Entered(1, c.row));
        ClickIntoField();
        SendMessageW(Field(), WM_KEYDOWN, VK_END, 1);
        Type(u"9");
        c.fail();
        QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
        QvAnswerPress(IDOK);
        SendMessageW(Field(), WM_CHAR, VK_RETURN, 1);
        FailWorksheetTableAllocation(0);
        FailCellHeapAllocation(0);
        EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "the out-of-memory message was shown";
        EXPECT_TRUE(Snap() == before);
        EXPECT_TRUE(Record().steps.empty()) << "no undo step of a value not stored";
        EXPECT_FALSE(CellsNotStored);
    }
    GoTo(1, 5000);
    Show(u"");
    ClickIntoField();
    Type(u"4");
    SendMessageW(Field(), WM_CHAR, VK_RETURN, 1);
    EXPECT_EQ(Value(1, 5000), 4);
}

TEST_F(EntryBar, TheFieldAnswersTheEditQuestionsAndThePasteGoesIntoTheTypedText)
{
    OpenWithBar();
    Text(1, 1, u"old");
    Text(1, 2, u"below");
    GoTo(1, 1);
    Show(u"");
    ClickIntoField();
    Type(u"ab");
    EXPECT_EQ(SendMessageW(DataWin.dataWindow, kUndoOperationMessage, 0, 0), 49);
    EXPECT_EQ(SendMessageW(DataWin.dataWindow, kCanClearMessage, 0, 0), 1);
    EXPECT_EQ(SendMessageW(DataWin.dataWindow, kCanCopyMessage, 0, 0), 0);
    PutTextOnClipboard(u"xy");
    EXPECT_EQ(SendMessageW(DataWin.dataWindow, kCanPasteMessage, 0, 0), 1);
    const Snapshot before = Snap();
    SendMessageW(DataWin.dataWindow, WM_PASTE, 0, 0);
    EXPECT_TRUE(Snap() == before) << "the paste went to the field, not the grid";
    EXPECT_EQ(FieldText(), u"abxy");
    // Asked before Enter: Enter moves on, and the bar then shows the next
    // cell (here an empty one).
    SendMessageW(Field(), kSelectAllMessage, 0, 0);
    EXPECT_EQ(SendMessageW(Field(), kCanCopyMessage, 0, 0), 1);
    SendMessageW(Field(), WM_CHAR, VK_RETURN, 1);
    EXPECT_EQ(Entered(1, 1), u"abxy");
    EXPECT_EQ(Entered(1, 2), u"below");
    EXPECT_EQ(LastUsedColumn, 1);
    EXPECT_EQ(LastUsedRow, 2);
}

TEST_F(EntryBar, SwitchingTheBarOffStoresWhatWasTyped)
{
    OpenWithBar();
    GoTo(0, 4);
    ClickIntoField();
    Type(u"7");
    DataWindowSettings.showEntryBar = false;
    EXPECT_EQ(SendMessageW(DataWin.dataWindow, kEntryBarOptionMessage, 0, 0), 1);
    EXPECT_EQ(DataWin.entryBar, nullptr);
    EXPECT_EQ(DataWin.entryEdit, nullptr);
    EXPECT_EQ(Entered(0, 4), u"7");
    EXPECT_EQ(SendMessageW(DataWin.dataWindow, kEntryBarOptionMessage, 0, 0), 0);
    DataWindowSettings.showEntryBar = true;
    EXPECT_EQ(SendMessageW(DataWin.dataWindow, kEntryBarOptionMessage, 0, 0), 1);
    EXPECT_NE(DataWin.entryEdit, nullptr);
    EXPECT_EQ(GetParent(DataWin.entryEdit), DataWin.dataWindow);
}

// A field that only shows the cell stores nothing when it goes, even when
// the cell changed since.
TEST_F(EntryBar, AFieldNotTypedInStoresNothingWhenItGoes)
{
    OpenWithBar();
    GoTo(0, 1);
    Show(u"stale");
    Text(0, 1, u"new");
    DestroyWindow(DataWin.dataWindow);
    EXPECT_EQ(Entered(0, 1), u"new");
}

} // namespace
} // namespace worksheet_test
