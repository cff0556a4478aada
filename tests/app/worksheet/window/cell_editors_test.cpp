// The in-cell editors in a started program: completion from the column's
// texts, caret and typing mode, Escape, an unchanged text that stores
// nothing, the value list (128 texts, nearest first, texts only, each once)
// and the drop-down list's Enter, Tab, Delete and Escape.
#include "app/shell/options_area.h"
#include "app/worksheet/cell_editors.h"
#include "app/worksheet/column_properties.h"
#include "platform/controls.h"
#include "tests/app/worksheet/window/cell_editing_fixture.h"

#include <cstdio>

namespace editing_test {
namespace {

class CellEditors : public CellEditingTest
{
};

// "Abc" two rows above: typing ab offers Abc with the c selected, and x
// typed on replaces the suggestion. With the option off nothing completes
// and the list stays empty.
TEST_F(CellEditors, TypingCompletesFromTheColumnUnlessTheOptionIsOff)
{
    struct Case
    {
        bool on;
        std::u16string shown;
        std::pair<DWORD, DWORD> selection;
        std::u16string stored;
        int32_t listed;
    };
    const Case cases[] = {{true, u"Abc", {2, 3}, u"Abx", 1}, {false, u"ab", {2, 2}, u"abx", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.on ? "on" : "off");
        Options.CellValueListOn = c.on ? 1 : 0;
        Put(1, 1, u"Abc");
        Put(1, 2, u"12");
        GoTo(1, 3);
        OpenCellEditor(pane_, false, true);
        ASSERT_NE(Editor(), nullptr);
        EXPECT_FALSE(IsCellEditorInCaretMode());
        Type(u"ab");
        EXPECT_EQ(EditorText(), c.shown);
        EXPECT_EQ(EditorSelection(), c.selection);
        Type(u"x");
        Char(VK_RETURN);
        EXPECT_EQ(Editor(), nullptr);
        EXPECT_EQ(Entered(1, 3), c.stored);
        EXPECT_EQ(CollectColumnTexts(false, 1, 3, WideView()), c.listed);
        ClearCell(1, 3);
    }
}

// A number or a formula typed is never completed to a text.
TEST_F(CellEditors, NumbersAndFormulasAreNotCompleted)
{
    Put(0, 1, u"1abc");
    Put(0, 2, u"=1abc");
    GoTo(0, 3);
    for (std::u16string_view typed : {u"1", u"=1"}) {
        OpenCellEditor(pane_, false, true);
        Type(typed);
        EXPECT_EQ(EditorText(), typed);
        Char(VK_ESCAPE);
    }
}

// Caret mode (F2, or F2 in a typing editor) moves the caret with Left and
// Right; typing mode stores and hands the key to the data window.
TEST_F(CellEditors, LeftAndRightMoveTheCaretInCaretModeAndLeaveTheCellInTypingMode)
{
    WatchKeys();
    Put(1, 2, u"hello");
    GoTo(1, 2);
    OpenCellEditor(pane_, true, true);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_TRUE(IsCellEditorInCaretMode());
    EXPECT_EQ(EditorText(), u"hello");
    EXPECT_EQ(EditorSelection(), (std::pair<DWORD, DWORD>{5, 5})) << "caret at the end";
    EXPECT_EQ(GetFocus(), Editor());
    Key(VK_LEFT);
    Key(VK_LEFT);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(EditorSelection(), (std::pair<DWORD, DWORD>{3, 3}));
    Type(u"X");
    Key(VK_RIGHT);
    ASSERT_NE(Editor(), nullptr) << "still editing";
    EXPECT_TRUE(PassedKeys().empty());
    Char(VK_RETURN);
    EXPECT_EQ(Entered(1, 2), u"helXlo");

    GoTo(1, 3);
    OpenCellEditor(pane_, false, true);
    Type(u"z");
    Key(VK_F2);
    EXPECT_TRUE(IsCellEditorInCaretMode()) << "F2 switches to caret mode";
    Key(VK_LEFT);
    EXPECT_NE(Editor(), nullptr);
    Char(VK_ESCAPE);

    PassedKeys().clear();
    OpenCellEditor(pane_, false, true);
    Type(u"7");
    Key(VK_RIGHT);
    EXPECT_EQ(Editor(), nullptr) << "typing mode: the key leaves the cell";
    ASSERT_EQ(PassedKeys().size(), 1u);
    EXPECT_EQ(PassedKeys()[0].message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(PassedKeys()[0].key, static_cast<WPARAM>(VK_RIGHT));
    EXPECT_EQ(PassedKeys()[0].cellThen, u"7") << "stored before the key moved on";
}

// Up, Down, Page Up and Page Down store in either mode, then move on; Enter
// and Tab do the same as characters.
TEST_F(CellEditors, VerticalKeysEnterAndTabStoreFirstAndPassTheKeyOn)
{
    WatchKeys();
    struct Case
    {
        const char* name;
        UINT message;
        WPARAM key;
    };
    const Case cases[] = {{"Up", WM_KEYDOWN, VK_UP},         {"Down", WM_KEYDOWN, VK_DOWN},
                          {"Page Up", WM_KEYDOWN, VK_PRIOR}, {"Page Down", WM_KEYDOWN, VK_NEXT},
                          {"Enter", WM_CHAR, VK_RETURN},     {"Tab", WM_CHAR, VK_TAB}};
    int32_t row = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PassedKeys().clear();
        GoTo(2, row);
        OpenCellEditor(pane_, true, true);
        Type(u"5.5");
        SendMessageW(Editor(), c.message, c.key, 1);
        EXPECT_EQ(Editor(), nullptr);
        ASSERT_FALSE(PassedKeys().empty());
        EXPECT_EQ(PassedKeys()[0].key, c.key);
        EXPECT_EQ(PassedKeys()[0].cellThen, u"5.5");
        ++row;
    }
}

// Escape after typing leaves the cell; the step opened for the cell stays
// in the journal, the document is not modified, and the grid has the keys.
TEST_F(CellEditors, EscapeStoresNothingButKeepsTheUndoStep)
{
    Put(0, 4, u"old");
    SetDocumentModified(false);
    const uint32_t steps = UndoStepCount();
    GoTo(0, 4);
    OpenCellEditor(pane_, false, true);
    Type(u"new");
    Char(VK_ESCAPE);
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(GetFocus(), window_) << "the keys go to the grid again";
    EXPECT_EQ(Entered(0, 4), u"old");
    EXPECT_EQ(UndoStepCount(), steps + 1);
    int32_t code = 0;
    EXPECT_TRUE(GetUndoOperation(code));
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(IsDocumentModified());
}

// An editor closed with the text it opened with stores nothing: a number
// of 13 digits shown with 9, a formula, a date and a text of 263
// characters keep their stored bytes, the change counter stays and the
// document stays unmodified, after Enter and after a close from outside.
TEST_F(CellEditors, AnUnchangedTextSurvivesF2AndEnterBitForBit)
{
    SetCellNumber(0, 1, 0.1234567890123, -1);
    Put(1, 1, u"=A1*2");
    Put(2, 1, u"12/25/2024");
    Put(3, 1, std::u16string(263, u'w'));
    ASSERT_EQ(Entered(0, 1), u"0.123456789") << "shown rounded";
    ASSERT_EQ(Entered(3, 1).size(), 263u);
    for (int32_t column = 0; column < 4; ++column) {
        SCOPED_TRACE(column);
        for (bool enter : {true, false}) {
            const std::vector<uint8_t> before = Stored(column, 1);
            ASSERT_FALSE(before.empty());
            SetDocumentModified(false);
            const uint8_t counter = ChangeCounter;
            GoTo(column, 1);
            OpenCellEditor(pane_, true, true);
            ASSERT_NE(Editor(), nullptr);
            if (enter) {
                Char(VK_RETURN);
            } else {
                EndCellEditing();
            }
            EXPECT_EQ(Editor(), nullptr);
            EXPECT_EQ(Stored(column, 1), before);
            EXPECT_EQ(ChangeCounter, counter);
            EXPECT_FALSE(IsDocumentModified());
        }
    }
    // A changed text is stored and counted.
    GoTo(0, 1);
    OpenCellEditor(pane_, true, true);
    Type(u"1");
    Char(VK_RETURN);
    EXPECT_EQ(Entered(0, 1), u"0.1234567891");
    EXPECT_TRUE(IsDocumentModified());
}

// The list starts with the cell's own text, then the nearest texts above,
// then below, each once: 128 of a column of 200 different texts; the
// drop-down list shows them sorted, 16 lines at a time.
TEST_F(CellEditors, TheListHoldsTheFirst128TextsFoundAndShows16SortedLines)
{
    char name[8];
    for (int32_t row = 1; row <= 200; ++row) {
        std::snprintf(name, sizeof name, "t%03d", row);
        Put(4, row, std::u16string(name, name + 4));
    }
    GoTo(4, 100);
    OpenCellComboBox(pane_);
    HWND combo = Editor();
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(DataWin.listEditing);
    EXPECT_EQ(std::u16string(ValueListEntry(0).view()), u"t100");
    EXPECT_EQ(std::u16string(ValueListEntry(1).view()), u"t099");
    EXPECT_EQ(std::u16string(ValueListEntry(99).view()), u"t001");
    EXPECT_EQ(std::u16string(ValueListEntry(100).view()), u"t101");
    EXPECT_EQ(std::u16string(ValueListEntry(127).view()), u"t128");
    EXPECT_EQ(ValueListEntry(128).length(), 0u);
    ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 128);
    WCHAR first[16] = {};
    WCHAR last[16] = {};
    SendMessageW(combo, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(first));
    SendMessageW(combo, CB_GETLBTEXT, 127, reinterpret_cast<LPARAM>(last));
    EXPECT_EQ(std::u16string(first), u"t001");
    EXPECT_EQ(std::u16string(last), u"t128");
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 99) << "the cell's own text chosen";
    EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    RECT dropped{};
    SendMessageW(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    const LRESULT item = SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0);
    ASSERT_GT(item, 0);
    RECT field{};
    GetWindowRect(combo, &field);
    // Sixteen lines and the three of room the list is given beyond them,
    // less the field.
    const LONG lines = (dropped.bottom - dropped.top - (field.bottom - field.top)) / item;
    EXPECT_GE(lines, 16);
    EXPECT_LE(lines, 17);
    Char(VK_ESCAPE);
    EXPECT_EQ(Editor(), nullptr);
}

// Numbers, dates and times stay out, a text differing only in case is
// listed once, the heading row is never read, and only up to 512 rows are.
TEST_F(CellEditors, TheListHoldsTextsOnlyEachOnce)
{
    Put(5, 0, u"Heading");
    Put(5, 1, u"apple");
    Put(5, 2, u"APPLE");
    Put(5, 3, u"5");
    Put(5, 4, u"3/4/2021");
    Put(5, 5, u"10:30");
    Put(5, 6, u"pear");
    Put(5, 600, u"far");
    EXPECT_EQ(CollectColumnTexts(false, 5, 7, WideView()), 2);
    EXPECT_EQ(std::u16string(ValueListEntry(0).view()), u"pear");
    EXPECT_EQ(std::u16string(ValueListEntry(1).view()), u"APPLE");
    WCHAR own[] = u"Own";
    EXPECT_EQ(CollectColumnTexts(true, 5, 6, WideView(own)), 3);
    EXPECT_EQ(std::u16string(ValueListEntry(0).view()), u"Own");
    EXPECT_EQ(std::u16string(ValueListEntry(1).view()), u"pear");
}

// Enter stores the choice and stays; Tab stores it and passes Tab on;
// Delete stores it before the data window hears Delete; Escape and a list
// with nothing chosen store nothing.
TEST_F(CellEditors, TheDropDownListStoresTheChoiceOnEnterTabAndDelete)
{
    WatchKeys();
    Put(3, 1, u"apple");
    Put(3, 2, u"banana");
    struct Case
    {
        const char* name;
        UINT message;
        WPARAM key;
        bool choose;
        std::u16string stored;
        bool passed;
    };
    const Case cases[] = {
        {"Enter", WM_CHAR, VK_RETURN, true, u"banana", false},
        {"Tab", WM_CHAR, VK_TAB, true, u"banana", true},
        {"Delete", WM_KEYDOWN, VK_DELETE, true, u"banana", true},
        {"Escape", WM_CHAR, VK_ESCAPE, true, u"", false},
        {"nothing chosen", WM_CHAR, VK_RETURN, false, u"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearCell(3, 3);
        PassedKeys().clear();
        GoTo(3, 3);
        OpenCellComboBox(pane_);
        HWND combo = Editor();
        ASSERT_NE(combo, nullptr);
        ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 2);
        SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
        SendMessageW(combo, CB_SETCURSEL, c.choose ? 1 : static_cast<WPARAM>(-1), 0);
        SendMessageW(combo, c.message, c.key, 1);
        EXPECT_EQ(Editor(), nullptr);
        EXPECT_FALSE(IsWindow(combo));
        if (c.key == VK_DELETE) {
            ASSERT_EQ(PassedKeys().size(), 1u);
            EXPECT_EQ(PassedKeys()[0].cellThen, u"banana") << "stored before Delete";
        } else {
            EXPECT_EQ(Entered(3, 3), c.stored);
            EXPECT_EQ(PassedKeys().size(), c.passed ? 1u : 0u);
        }
        EXPECT_EQ(CurrentRow(), 3) << "the list itself never moves the current cell";
    }
}

// A choice picked from the dropped list (the list's Enter) closes it and
// stores the choice.
TEST_F(CellEditors, PickingFromTheDroppedListStoresTheChoice)
{
    Put(3, 1, u"apple");
    Put(3, 2, u"banana");
    GoTo(3, 3);
    OpenCellComboBox(pane_);
    HWND combo = Editor();
    ASSERT_NE(combo, nullptr);
    ASSERT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    SendMessageW(combo, WM_KEYDOWN, VK_DOWN, 1);
    SendMessageW(combo, WM_KEYDOWN, VK_DOWN, 1);
    SendMessageW(combo, WM_KEYDOWN, VK_RETURN, 1);
    QvHostRunPending();
    EXPECT_FALSE(IsWindow(combo));
    EXPECT_EQ(Entered(3, 3), u"banana");
}

// The editors answer the frame's edit questions while open.
TEST_F(CellEditors, TheEditorsAnswerTheFramesEditQuestions)
{
    Put(0, 1, u"abc");
    GoTo(0, 1);
    OpenCellEditor(pane_, true, true);
    EXPECT_EQ(SendMessageW(Editor(), kWindowKindMessage, 0, 0), 2);
    EXPECT_EQ(SendMessageW(window_, kCanCopyMessage, 0, 0), 0) << "a caret, no selection";
    SendMessageW(Editor(), kSelectAllMessage, 0, 0);
    EXPECT_EQ(SendMessageW(window_, kCanCopyMessage, 0, 0), 1);
    EXPECT_EQ(SendMessageW(window_, kCanClearMessage, 0, 0), 1);
    EXPECT_EQ(SendMessageW(window_, kUndoOperationMessage, 0, 0), 49);
    EndCellEditing();
    OpenCellComboBox(pane_);
    EXPECT_EQ(SendMessageW(Editor(), kWindowKindMessage, 0, 0), 2);
    EXPECT_EQ(SendMessageW(window_, kCanClearMessage, 0, 0), 0);
    EndCellEditing();
}

} // namespace
} // namespace editing_test
