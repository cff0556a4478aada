// The dialogs that edit the variables and filters over a real worksheet:
// the properties dialog with its value-label grid, the list dialogs and the
// define-status dialog, driven through the dialog manager's test answers
// and the messages a user's input sends.
#include "app/base/dialog_keyboard.h"
#include "app/base/dialog_runner.h"
#include "app/base/long_operation.h"
#include "app/base/ui_strings.h"
#include "app/document/define_status.h"
#include "app/document/document_file.h"
#include "app/document/modified_flags.h"
#include "app/document/variable_dialog_services.h"
#include "app/document/variable_properties.h"
#include "app/document/variables_dialog.h"
#include "app/document/variables_list.h"
#include "app/worksheet/cell_access.h"
#include "common/balloons.h"
#include "common/dialog_answers.h"
#include "common/english_bundle.h"
#include "common/window_picture.h"
#include "doubles/seam_doubles.h"
#include "lang/document_ids.h"
#include "platform/common_controls.h"
#include "platform/controls.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"
#include "tests/app/document/document_fixture.h"
#include "tests/app/document/variables_fixture.h"

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace document_test {
namespace {

using Texts = std::vector<std::u16string>;

// Answers the next dialog of the template with what the test does inside
// it.
void AnswerWith(UINT templateId, std::function<void(HWND)> inside)
{
    // Queues an answer for the template and hangs the callback on it, so the two calls belong
    // together in this order. Call it before the action that opens the dialog: that action returns
    // only after the dialog has closed.
    QvAnswerDialog(templateId);
    qvtest::AnswerCall(std::move(inside));
}

// The current help id as the dialogs see it through the two services set in SetUp. A dialog is
// expected to put its own id here while open and the earlier one back when it closes.
int32_t g_helpId = 0;
// Copied from g_helpId by a callback while its dialog is open. It stays at -1 if the callback
// never ran.
int32_t g_helpIdInDialog = -1;

// Fixture for the dialogs. A test queues a callback with AnswerWith, opens the dialog, and the
// callback acts as the user with the helpers below and closes it with Press. After that the test
// checks the stored variables, filters or codes.
class VariableDialogs : public VariablesListTest
{
protected:
    void SetUp() override
    {
        VariablesListTest::SetUp();
        VariableDialogServices services{};
        services.CurrentHelpId = [] { return g_helpId; };
        services.SetCurrentHelpId = [](int32_t id) { g_helpId = id; };
        SetVariableDialogServices(services);
        // An id for the tests to find again: a dialog that forgets to restore the help id leaves
        // something other than 7.
        g_helpId = 7;
        g_helpIdInDialog = -1;
        ResetDialogRunner();
        owner_ = CreateWindowExW(0, u"STATIC", u"Owner", WS_POPUP | WS_VISIBLE, 50, 50, 600, 500, nullptr,
                                 nullptr, nullptr, nullptr);
        // While this flag is set a name can enter the list twice, so the tests start with it off.
        DocumentLoading = false;
    }
    void TearDown() override
    {
        // Drops callbacks that were queued but not run, so they cannot answer a dialog of the next
        // test.
        qvtest::DialogCalls().clear();
        UINT failed[8] = {};
        // A dialog that opened without a queued answer is recorded by its template id. Reporting
        // it here makes an unexpected dialog fail the test that caused it.
        EXPECT_EQ(QvTakeFailedDialogs(failed, 8), 0u) << "a dialog went unanswered: " << failed[0];
        SetVariableDialogServices({});
        SetDialogShellServices({});
        DestroyWindow(owner_);
        VariablesListTest::TearDown();
    }

    // Writes the heading, which is row 0 of the column. The text is taken by value because
    // SetCellText wants a writable span, and the terminator is appended so that the span includes
    // it.
    static void Header(int32_t column, std::u16string text)
    {
        text.push_back(0);
        SetCellText(column, 0, WideSpan(text.data(), static_cast<uint32_t>(text.size())));
    }
    static std::u16string HeaderOf(int32_t column)
    {
        WCHAR text[kNameCapacity] = {};
        uint16_t attributes = 0;
        GetCellText(column, 0, WideSpan(text), attributes);
        return text;
    }
    static Texts Listed(int32_t kind)
    {
        Texts names;
        for (const ListEntry* e = FirstListEntry(kind); e; e = e->next) names.emplace_back(TextOf(e->name).view());
        return names;
    }
    // "value=label" of each value label of the variable, in order.
    static Texts ValueLabels(std::u16string_view name)
    {
        Texts out;
        // FindVariable gives null for an unknown name, and the loop then yields an empty list. The
        // variables first and entry carry the position from one NextValueLabel call to the next,
        // so they must live outside the loop.
        ListEntry* entry = FindVariable(WideView(name));
        bool first = true;
        double value = 0;
        WCHAR text[kNameCapacity] = {}, label[kNameCapacity] = {};
        while (entry && NextValueLabel(entry, first, value, WideSpan(text), WideSpan(label)))
            out.push_back(std::u16string(WideView(text).view()) + u"=" + std::u16string(WideView(label).view()));
        return out;
    }
    static void AddValueLabels(std::u16string_view name, const std::vector<std::pair<double, std::u16string>>& labels)
    {
        // The variable has to exist before FindVariable can return the entry the labels are
        // attached to. The empty text argument goes with labels for numbers.
        AddVariableOrFilter(kVariablesList, WideView(name));
        for (const auto& [value, label] : labels)
            SetValueLabel(FindVariable(WideView(name)), value, WideView(), WideView(std::u16string_view(label)));
    }

    // The grid's rows as "value=label".
    static Texts GridRows(HWND dialog)
    {
        // Column 0 holds the row number and is left out here; the value is in column 1 and the
        // label in column 2. The empty row at the end of the grid reads as "=".
        HWND grid = GetDlgItem(dialog, IDC_PROPERTIES_GRID);
        Texts rows;
        const int count = static_cast<int>(SendMessageW(grid, LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) rows.push_back(Cell(grid, i, 1) + u"=" + Cell(grid, i, 2));
        return rows;
    }
    static std::u16string Cell(HWND grid, int row, int column)
    {
        WCHAR text[kNameCapacity] = {};
        LVITEMW item{};
        // The row travels in wParam and the column in iSubItem; the list view copies the text into
        // the buffer given here.
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = kNameCapacity;
        SendMessageW(grid, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
        return text;
    }
    static void Type(HWND window, std::u16string_view text)
    {
        // Tab and Enter are sent as characters too, as "\t" and "\r". The window is fixed for the
        // whole call, so callers ask GetFocus again after a key that moves the editor to another
        // cell.
        for (const char16_t c : text) SendMessageW(window, WM_CHAR, c, 0);
    }
    static void ClickHeading(HWND dialog, int column)
    {
        // A list view reports a heading click to its parent with -1 as the item and the column in
        // iSubItem. Sending that notice to the dialog makes the click without any mouse
        // coordinates.
        NMLISTVIEW notice{};
        notice.hdr.hwndFrom = GetDlgItem(dialog, IDC_PROPERTIES_GRID);
        notice.hdr.idFrom = IDC_PROPERTIES_GRID;
        notice.hdr.code = static_cast<UINT>(LVN_COLUMNCLICK);
        notice.iItem = -1;
        notice.iSubItem = column;
        SendMessageW(dialog, WM_NOTIFY, IDC_PROPERTIES_GRID, reinterpret_cast<LPARAM>(&notice));
    }
    static void SelectRows(HWND dialog, std::initializer_list<int> rows)
    {
        // Adds rows to the selection. The mask covers the selected bit alone, and rows selected
        // earlier stay selected, which the tests of moving rows rely on.
        HWND grid = GetDlgItem(dialog, IDC_PROPERTIES_GRID);
        for (const int row : rows) {
            LVITEMW item{};
            item.stateMask = LVIS_SELECTED;
            item.state = LVIS_SELECTED;
            SendMessageW(grid, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
        }
    }
    static void Press(HWND dialog, int id)
    {
        // Sends the command straight to the dialog and returns when it has been handled. A
        // disabled button is not held back by this, so tests check IsWindowEnabled separately.
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
    }
    static std::u16string ItemText(HWND dialog, int index)
    {
        // LB_GETTEXT is not told the buffer's size, so these 600 characters must be more than the
        // longest item can have.
        WCHAR text[600] = {};
        SendDlgItemMessageW(dialog, IDC_LIST_ITEMS, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
        return text;
    }
    static Texts Items(HWND dialog)
    {
        Texts items;
        const LRESULT count = SendDlgItemMessageW(dialog, IDC_LIST_ITEMS, LB_GETCOUNT, 0, 0);
        for (int i = 0; i < count; ++i) items.push_back(ItemText(dialog, i));
        return items;
    }
    static std::u16string Text(HWND dialog, int id)
    {
        WCHAR text[600] = {};
        GetDlgItemTextW(dialog, id, text, 600);
        return text;
    }
    static std::u16string Ui(uint32_t id)
    {
        // Reads the expected text from the same string table as the program, so the tests do not
        // repeat the wording of titles.
        WCHAR text[kNameCapacity] = {};
        LoadUiString(id, WideSpan(text));
        return text;
    }
    bool Properties(int32_t kind, std::u16string_view name)
    {
        // The result tells how the dialog was closed, true for OK and false for Cancel. It does
        // not say that something was stored: OK with an empty name gives true as well.
        return EditVariableOrFilterProperties(kind, owner_, WideView(name));
    }

    // The window that owns the dialogs. SetUp creates it and TearDown destroys it before the base
    // fixture is taken down.
    HWND owner_ = nullptr;
};

// --- The properties dialog -----------------------------------------------

// The user types into the grid's cells: Tab goes from the value to its
// label, Enter from the label to the next row's value, and filling both
// cells of the last row adds the empty row below it. OK stores the rows
// that have a value, numbers as numbers and other texts as text codes.
TEST_F(VariableDialogs, TypingIntoTheGridAddsRowsAndOkStoresTheValueLabels)
{
    AddVariableOrFilter(kVariablesList, u"SMOKER");
    AnswerWith(IDD_VARIABLE_PROPERTIES, [](HWND dialog) {
        // Read while the dialog is open, as the id is back at 7 by the time Properties returns.
        g_helpIdInDialog = g_helpId;
        HWND grid = GetDlgItem(dialog, IDC_PROPERTIES_GRID);
        // A variable without value labels starts with just the empty row to type into.
        EXPECT_EQ(GridRows(dialog), (Texts{u"="}));
        // Row 0 in wParam and column 1 in lParam, so the editor opens on the first value.
        SendMessageW(grid, kOpenCellEditorMessage, 0, 1);
        // GetFocus is asked before each piece of text because Tab and Enter move the editing to
        // another cell. The third pair has a value that is not a number, which must end up as a
        // text code.
        for (const auto& [value, label] : {std::pair{u"1", u"One"}, {u"2", u"Two"}, {u"yes", u"Yes"}}) {
            Type(GetFocus(), value);
            Type(GetFocus(), u"\t");
            Type(GetFocus(), label);
            Type(GetFocus(), u"\r");
        }
        // A label without a value is dropped.
        Type(GetFocus(), u"\t");
        Type(GetFocus(), u"Orphan");
        EXPECT_EQ(GridRows(dialog), (Texts{u"1=One", u"2=Two", u"yes=Yes", u"="}))
            << "the last label is still in its editor";
        // Filling both cells of the third row added this one, and it has already received its row
        // number.
        EXPECT_EQ(Cell(grid, 3, 0), u"4");
        Press(dialog, IDOK);
    });
    EXPECT_TRUE(Properties(kVariablesList, u"SMOKER"));
    EXPECT_EQ(g_helpIdInDialog, kVariablePropertiesHelpId);
    EXPECT_EQ(g_helpId, 7) << "the earlier help id is back";
    EXPECT_EQ(ValueLabels(u"SMOKER"), (Texts{u"1=One", u"2=Two", u"yes=Yes"}));
    ListEntry* entry = FindVariable(u"SMOKER");
    int32_t position = 0;
    WCHAR label[kNameCapacity] = {};
    // Typed as "yes" and found as "YES", so the lookup does not depend on case. Positions count
    // from 0, which makes the third label 2.
    EXPECT_TRUE(FindValueLabel(entry, kTextCodeValue, u"YES", WideSpan(label), position));
    EXPECT_EQ(position, 2);
    EXPECT_TRUE(IsDocumentModified());
}

// A click on a cell opens its editor there, and the grid does not take the
// click as a selection; Cancel leaves the entry as it was.
TEST_F(VariableDialogs, AClickOpensTheCellAndCancelKeepsTheEntry)
{
    AddValueLabels(u"SEX", {{1, u"Male"}, {2, u"Female"}});
    AnswerWith(IDD_VARIABLE_PROPERTIES, [](HWND dialog) {
        HWND grid = GetDlgItem(dialog, IDC_PROPERTIES_GRID);
        RECT cell{};
        // LVM_GETSUBITEMRECT reads its input from the rectangle: top is the column and left the
        // part wanted. The call then overwrites both with coordinates.
        cell.top = 2;
        cell.left = LVIR_BOUNDS;
        SendMessageW(grid, LVM_GETSUBITEMRECT, 1, reinterpret_cast<LPARAM>(&cell));
        // Four pixels inside the right edge and halfway down, which is within the label cell of
        // row 1.
        SendMessageW(grid, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cell.right - 4, (cell.top + cell.bottom) / 2));
        HWND editor = GetFocus();
        ASSERT_EQ(GetParent(editor), grid);
        EXPECT_EQ(SendMessageW(editor, WM_APP + 20, 0, 0), 2) << "an in-cell editor";
        EXPECT_EQ(SendMessageW(grid, LVM_GETSELECTEDCOUNT, 0, 0), 0);
        // The letter lands behind the existing text, turning "Female" into "Females", so the
        // editor opens with the caret at the end.
        Type(editor, u"s");
        SendMessageW(editor, WM_KEYDOWN, VK_UP, 0);
        EXPECT_EQ(Cell(grid, 1, 2), u"Females");
        EXPECT_FALSE(IsWindow(editor)) << "Up stores the text and closes the editor";
        // The changed label has already reached the grid at this point. Cancel must therefore drop
        // the grid's contents and not just an open editor.
        Press(dialog, IDCANCEL);
    });
    EXPECT_FALSE(Properties(kVariablesList, u"SEX"));
    EXPECT_EQ(ValueLabels(u"SEX"), (Texts{u"1=Male", u"2=Female"}));
}

TEST_F(VariableDialogs, AHeadingSortsNumbersByValueThenTheOtherWayWithTheEmptyRowLast)
{
    // Chosen so that the two ways of sorting differ: as texts "10" would come before "2", as
    // numbers the order is 2, 5, 10.
    AddValueLabels(u"DOSE", {{10, u"High"}, {2, u"Low"}, {5, u"Mid"}});
    AnswerWith(IDD_VARIABLE_PROPERTIES, [](HWND dialog) {
        ClickHeading(dialog, 1);
        EXPECT_EQ(GridRows(dialog), (Texts{u"2=Low", u"5=Mid", u"10=High", u"="}));
        ClickHeading(dialog, 1);
        EXPECT_EQ(GridRows(dialog), (Texts{u"10=High", u"5=Mid", u"2=Low", u"="}));
        // A click on another heading starts in ascending order again, here by label: High, Low,
        // Mid.
        ClickHeading(dialog, 2);
        EXPECT_EQ(GridRows(dialog), (Texts{u"10=High", u"2=Low", u"5=Mid", u"="}));
        ClickHeading(dialog, 0);
        EXPECT_EQ(GridRows(dialog), (Texts{u"10=High", u"2=Low", u"5=Mid", u"="})) << "the numbers do not sort";
        HWND grid = GetDlgItem(dialog, IDC_PROPERTIES_GRID);
        // Row numbers belong to the position and not to the row's contents, so they still run from
        // 1 to 4 after three sorts.
        EXPECT_EQ(Cell(grid, 0, 0), u"1");
        EXPECT_EQ(Cell(grid, 3, 0), u"4");
        Press(dialog, IDOK);
    });
    EXPECT_TRUE(Properties(kVariablesList, u"DOSE"));
    EXPECT_EQ(ValueLabels(u"DOSE"), (Texts{u"10=High", u"2=Low", u"5=Mid"})) << "stored in the grid's order";
}

TEST_F(VariableDialogs, SelectedRowsMoveAsABlockAndDeleteRemovesThem)
{
    AddValueLabels(u"GRADE", {{1, u"A"}, {2, u"B"}, {3, u"C"}});
    AnswerWith(IDD_VARIABLE_PROPERTIES, [](HWND dialog) {
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_PROPERTIES_UP)));
        // Selecting a row enables the buttons. Up then has no room to move row 0, and the order
        // must stay as it is.
        SelectRows(dialog, {0});
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_PROPERTIES_UP)));
        Press(dialog, IDC_PROPERTIES_UP);
        EXPECT_EQ(GridRows(dialog), (Texts{u"1=A", u"2=B", u"3=C", u"="})) << "the first row stays";
        // Row 0 is still selected, so rows 0 and 1 now form the block. Down moves both past "3=C"
        // and keeps their order.
        SelectRows(dialog, {1});
        Press(dialog, IDC_PROPERTIES_DOWN);
        EXPECT_EQ(GridRows(dialog), (Texts{u"3=C", u"1=A", u"2=B", u"="}));
        HWND grid = GetDlgItem(dialog, IDC_PROPERTIES_GRID);
        EXPECT_EQ(Cell(grid, 0, 0), u"1") << "row numbers stay";
        // The selection moved along with the block, so this removes 1=A and 2=B, now in rows 1 and
        // 2. The empty row moves up and is renumbered from 4 to 2.
        Press(dialog, IDC_PROPERTIES_DELETE);
        EXPECT_EQ(GridRows(dialog), (Texts{u"3=C", u"="}));
        EXPECT_EQ(Cell(grid, 1, 0), u"2");
        // The selected rows are gone, and with no selection the button has nothing to act on.
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_PROPERTIES_DELETE)));
        Press(dialog, IDOK);
    });
    EXPECT_TRUE(Properties(kVariablesList, u"GRADE"));
    EXPECT_EQ(ValueLabels(u"GRADE"), (Texts{u"3=C"}));
}

// A column of data and the size of the grid that filling from it must give.
struct FillCase {
    const char* what;
    std::vector<double> data;
    size_t rows; // the grid's rows after filling, the empty row with them
};

TEST_F(VariableDialogs, FillingFromTheDataTakesEachValueOnceUpTo255)
{
    std::vector<double> many;
    // The values fall from 1000 to 701. The 255th is 1000 - 254 = 746, which is where the filling
    // has to stop. Falling values also show that rows are taken in sheet order and not sorted.
    for (int i = 0; i < 300; ++i) many.push_back(1000 - i);
    const FillCase cases[] = {
        {"repeated values", {1, 2, 1, 3}, 4},
        {"300 distinct values", many, kMostFilledValues + 1},
    };
    for (const FillCase& c : cases) {
        Header(1, u"V");
        // Data starts in row 1, below the heading in row 0.
        for (size_t r = 0; r < c.data.size(); ++r) SetCellNumber(1, static_cast<int32_t>(r + 1), c.data[r], -1);
        static size_t expected;
        static const FillCase* current;
        // The callback captures nothing and reads these two static variables, so they must be set
        // for the case before the dialog opens.
        expected = c.rows;
        current = &c;
        AnswerWith(IDD_VARIABLE_PROPERTIES, [](HWND dialog) {
            Press(dialog, IDC_PROPERTIES_FILL);
            const Texts rows = GridRows(dialog);
            ASSERT_EQ(rows.size(), expected) << current->what;
            if (expected == 4) {
                // The second 1 adds no row. Each value also becomes its own label.
                EXPECT_EQ(rows, (Texts{u"1=1", u"2=2", u"3=3", u"="}));
            } else {
                EXPECT_EQ(rows.front(), u"1000=1000") << "in row order";
                EXPECT_EQ(rows[kMostFilledValues - 1], u"746=746");
                EXPECT_EQ(rows.back(), u"=");
            }
            Press(dialog, IDCANCEL);
        });
        EXPECT_FALSE(Properties(kVariablesList, u"V"));
        // Removes the heading and the data, so that no values of this case are left in the column
        // for the next one.
        ClearCell(1, 0);
        for (size_t r = 0; r < c.data.size(); ++r) ClearCell(1, static_cast<int32_t>(r + 1));
    }
}

// Esc during the filling ends it where it is: no empty row comes after.
TEST_F(VariableDialogs, EscEndsTheFillingAtOnce)
{
    Header(1, u"V");
    // 50 values over 5,000 rows: the poll of row 4,096 sees the key first.
    for (int32_t r = 1; r <= 5000; ++r) SetCellNumber(1, r, (r - 1) / 100, -1);
    AnswerWith(IDD_VARIABLE_PROPERTIES, [](HWND dialog) {
        // Posted and not sent, so that the key waits in the queue until the filling polls for it.
        // Sent, it would be handled before the filling began.
        PostMessageW(dialog, WM_KEYDOWN, VK_ESCAPE, 0);
        Press(dialog, IDC_PROPERTIES_FILL);
        const Texts rows = GridRows(dialog);
        // At row 4,096 the value is 4095 / 100 = 40, so the values 0 to 40 have been taken: 41
        // rows and no empty one.
        EXPECT_EQ(rows.size(), 41u);
        EXPECT_EQ(rows.back(), u"40=40") << "no empty row after a stopped filling";
        Press(dialog, IDCANCEL);
    });
    EXPECT_FALSE(Properties(kVariablesList, u"V"));
}

// A new name renames the column the old name headed, and the list entry
// with it; an expression that heads no column keeps its entry and gets a
// second one.
TEST_F(VariableDialogs, ANewNameRenamesTheHeaderOfItsColumn)
{
    Header(3, u"AGE");
    // Writing the heading alone put the name into the list; the test adds no entry itself.
    ASSERT_EQ(Listed(kVariablesList), (Texts{u"AGE"}));
    // Header changed the document, so the flag is cleared here to show that the renaming sets it
    // again.
    SetDocumentModified(false);
    AnswerWith(IDD_VARIABLE_PROPERTIES, [](HWND dialog) {
        EXPECT_EQ(Text(dialog, IDC_PROPERTIES_NAME), u"AGE");
        SetDlgItemTextW(dialog, IDC_PROPERTIES_NAME, u"YEARS");
        SetDlgItemTextW(dialog, IDC_PROPERTIES_LABEL, u"Age in years");
        Press(dialog, IDOK);
    });
    EXPECT_TRUE(Properties(kVariablesList, u"AGE"));
    EXPECT_EQ(HeaderOf(3), u"YEARS");
    EXPECT_EQ(Listed(kVariablesList), (Texts{u"YEARS"}));
    WCHAR label[kNameCapacity] = {};
    EXPECT_TRUE(GetVariableOrFilterLabel(kVariablesList, false, u"YEARS", WideSpan(label)));
    EXPECT_EQ(std::u16string(label), u"Age in years");
    EXPECT_TRUE(IsDocumentModified());

    // This name is an expression and no heading of a column, so OK has nothing to rename and
    // stores LN(YEARS) as an entry of its own.
    AddVariableOrFilter(kVariablesList, u"LOG(YEARS)");
    AnswerWith(IDD_VARIABLE_PROPERTIES, [](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_PROPERTIES_NAME, u"LN(YEARS)");
        Press(dialog, IDOK);
    });
    EXPECT_TRUE(Properties(kVariablesList, u"LOG(YEARS)"));
    EXPECT_EQ(Listed(kVariablesList), (Texts{u"LN(YEARS)", u"LOG(YEARS)", u"YEARS"}));
}

TEST_F(VariableDialogs, AnEmptyNameStoresNothing)
{
    AnswerWith(IDD_VARIABLE_PROPERTIES, [](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_PROPERTIES_LABEL, u"Label without a name");
        SendMessageW(GetDlgItem(dialog, IDC_PROPERTIES_GRID), kOpenCellEditorMessage, 0, 1);
        Type(GetFocus(), u"1\tOne\r");
        Press(dialog, IDOK);
    });
    // OK still counts as confirmed; the missing name just means there is no entry for the label to
    // go to.
    EXPECT_TRUE(Properties(kVariablesList, u""));
    EXPECT_TRUE(Listed(kVariablesList).empty());
}

// A filter has a name and a label only; its editor button opens the filter
// editor on the field, whose text comes back when the editor is confirmed.
TEST_F(VariableDialogs, AFiltersPropertiesAreItsLabelAndItsEditorsText)
{
    DialogShellServices shell{};
    // Takes the place of the filter editor: it receives the field's present text, writes the new
    // text into the same span and returns true for a confirmed editor.
    shell.OpenVariableEditor = [](HWND, int32_t kind, WideSpan text) {
        EXPECT_EQ(kind, kFiltersList);
        EXPECT_EQ(text.view(), u"AGE>");
        CopyString(text, WideView(u"AGE>40"));
        return true;
    };
    SetDialogShellServices(shell);
    // Filters use a template of their own without the grid, which is why looking up the grid gives
    // null.
    AnswerWith(IDD_FILTER_PROPERTIES, [](HWND dialog) {
        g_helpIdInDialog = g_helpId;
        EXPECT_EQ(GetDlgItem(dialog, IDC_PROPERTIES_GRID), nullptr);
        SetDlgItemTextW(dialog, IDC_PROPERTIES_NAME, u"AGE>");
        Press(dialog, IDC_PROPERTIES_EDITOR);
        EXPECT_EQ(Text(dialog, IDC_PROPERTIES_NAME), u"AGE>40");
        SetDlgItemTextW(dialog, IDC_PROPERTIES_LABEL, u"Over forty");
        Press(dialog, IDOK);
    });
    EXPECT_TRUE(Properties(kFiltersList, u""));
    EXPECT_EQ(g_helpIdInDialog, kFilterPropertiesHelpId);
    // The dialog was opened with an empty name, so this is a new entry. It is stored under the
    // text that came from the editor, not the "AGE>" typed first.
    EXPECT_EQ(Listed(kFiltersList), (Texts{u"AGE>40"}));
    WCHAR label[kNameCapacity] = {};
    EXPECT_TRUE(GetVariableOrFilterLabel(kFiltersList, false, u"AGE>40", WideSpan(label)));
    EXPECT_EQ(std::u16string(label), u"Over forty");
}

// --- The list dialogs ----------------------------------------------------

TEST_F(VariableDialogs, TheListShowsLabelsAndEditOpensTheEntrysProperties)
{
    AddVariableOrFilter(kVariablesList, u"AGE");
    SetVariableOrFilterLabel(kVariablesList, u"AGE", u"Age in years", -1);
    AddVariableOrFilter(kVariablesList, u"WEIGHT");
    AnswerWith(IDD_VARIABLES_LIST, [](HWND dialog) {
        g_helpIdInDialog = g_helpId;
        EXPECT_EQ(Text(dialog, IDC_LIST_HEADING), Ui(IDS_VARIABLES_LIST_TITLE));
        // A middle dot separates name and label, and an entry without a label shows its name
        // alone.
        EXPECT_EQ(Items(dialog), (Texts{u"AGE \u00B7 Age in years", u"WEIGHT"}));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_LIST_EDIT)));
        // LB_SETSEL changes the selection without telling the dialog. The notice a real click
        // would cause is sent by hand on the next line, and it is what enables the button.
        SendDlgItemMessageW(dialog, IDC_LIST_ITEMS, LB_SETSEL, TRUE, 0);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_LIST_ITEMS, LBN_SELCHANGE), 0);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_LIST_EDIT)));
        // Queued from inside the open list dialog, because pressing Edit does not return until the
        // properties dialog has closed.
        AnswerWith(IDD_VARIABLE_PROPERTIES, [](HWND properties) {
            EXPECT_EQ(Text(properties, IDC_PROPERTIES_NAME), u"AGE");
            EXPECT_EQ(Text(properties, IDC_PROPERTIES_LABEL), u"Age in years");
            SetDlgItemTextW(properties, IDC_PROPERTIES_LABEL, u"Age");
            Press(properties, IDOK);
        });
        Press(dialog, IDC_LIST_EDIT);
        EXPECT_EQ(Items(dialog), (Texts{u"AGE \u00B7 Age", u"WEIGHT"}));
        // The label's change is already in the items, and the edited entry must still be the
        // selected one afterwards.
        EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_LIST_ITEMS, LB_GETSEL, 0, 0), TRUE) << "the edited entry";
        Press(dialog, IDCANCEL);
    });
    EditVariablesOrFiltersList(kVariablesList);
    EXPECT_EQ(g_helpIdInDialog, kVariablesListHelpId);
    EXPECT_EQ(g_helpId, 7);
}

// Each item carries its entry: a name with a middle dot of its own is not
// taken for the shorter name before it, and a name longer than an item
// shows opens whole.
TEST_F(VariableDialogs, ItemsActOnTheirOwnEntries)
{
    AddVariableOrFilter(kVariablesList, u"A");
    AddVariableOrFilter(kVariablesList, u"A\u00B7B");
    AnswerWith(IDD_VARIABLES_LIST, [](HWND dialog) {
        ASSERT_EQ(Items(dialog), (Texts{u"A", u"A\u00B7B"}));
        // Item 1 is the name containing the dot. If the entry were found again from the item's
        // text up to a dot, this would delete "A" instead.
        SendDlgItemMessageW(dialog, IDC_LIST_ITEMS, LB_SETSEL, TRUE, 1);
        Press(dialog, IDC_LIST_DELETE);
        EXPECT_EQ(Items(dialog), (Texts{u"A"}));
        Press(dialog, IDOK);
    });
    EditVariablesOrFiltersList(kVariablesList);
    EXPECT_EQ(Listed(kVariablesList), (Texts{u"A"}));

    static std::u16string longest;
    // Grows by "+1" until it reaches kNameLength and is then cut to that length exactly, as the
    // last addition can overshoot by one. It is static so that the callbacks can read it without a
    // capture.
    longest = u"X";
    while (longest.size() < kNameLength) longest += u"+1";
    longest.resize(kNameLength);
    AddVariableOrFilter(kVariablesList, WideView(std::u16string_view(longest)));
    AnswerWith(IDD_VARIABLES_LIST, [](HWND dialog) {
        // Item 0 is the "A" left from the first half. The item's text is cut to kListItemLength,
        // so the full name checked below must come from the entry itself.
        EXPECT_EQ(ItemText(dialog, 1).size(), kListItemLength);
        SendDlgItemMessageW(dialog, IDC_LIST_ITEMS, LB_SETSEL, TRUE, 1);
        AnswerWith(IDD_VARIABLE_PROPERTIES, [](HWND properties) {
            EXPECT_EQ(Text(properties, IDC_PROPERTIES_NAME), longest);
            Press(properties, IDCANCEL);
        });
        // A double click on the item opens the properties just as the Edit button does.
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_LIST_ITEMS, LBN_DBLCLK), 0);
        Press(dialog, IDOK);
    });
    EditVariablesOrFiltersList(kVariablesList);
}

// A document read may hold a name twice: each entry has its item, and
// deleting one leaves the other.
TEST_F(VariableDialogs, AnEntryListedTwiceHasTwoItems)
{
    // The flag lets the second AddVariableOrFilter keep the duplicate. It is switched off straight
    // after, so that the rest runs as for a user.
    DocumentLoading = true;
    AddVariableOrFilter(kVariablesList, u"AGE");
    AddVariableOrFilter(kVariablesList, u"AGE");
    DocumentLoading = false;
    SetVariableOrFilterLabel(kVariablesList, u"AGE", u"First", -1);
    AnswerWith(IDD_VARIABLES_LIST, [](HWND dialog) {
        // The label was set once, by name, and shows on both items. The texts are identical, so
        // just the entry behind an item tells which of the two is deleted.
        ASSERT_EQ(Items(dialog), (Texts{u"AGE \u00B7 First", u"AGE \u00B7 First"}));
        SendDlgItemMessageW(dialog, IDC_LIST_ITEMS, LB_SETSEL, TRUE, 1);
        Press(dialog, IDC_LIST_DELETE);
        EXPECT_EQ(Items(dialog), (Texts{u"AGE \u00B7 First"}));
        Press(dialog, IDOK);
    });
    EditVariablesOrFiltersList(kVariablesList);
    EXPECT_EQ(CountListEntries(kVariablesList), 1u);
}

TEST_F(VariableDialogs, DeleteAllEmptiesTheFiltersWithoutAQuestion)
{
    AddVariableOrFilter(kFiltersList, u"AGE>40");
    AddVariableOrFilter(kFiltersList, u"SEX=1");
    SetDocumentModified(false);
    AnswerWith(IDD_VARIABLES_LIST, [](HWND dialog) {
        g_helpIdInDialog = g_helpId;
        EXPECT_EQ(Text(dialog, IDC_LIST_HEADING), Ui(IDS_FILTERS_LIST_TITLE));
        // Headings are variables and not filters, so the filters' list has no button for taking
        // them over.
        EXPECT_EQ(GetDlgItem(dialog, IDC_LIST_TAKE_HEADERS), nullptr);
        // No answer for a message box is queued here, so a question would be reported as
        // unanswered in TearDown.
        Press(dialog, IDC_LIST_DELETE_ALL);
        EXPECT_TRUE(Items(dialog).empty());
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_LIST_DELETE_ALL)));
        Press(dialog, IDCANCEL);
    });
    EditVariablesOrFiltersList(kFiltersList);
    EXPECT_EQ(g_helpIdInDialog, kFiltersListHelpId);
    EXPECT_TRUE(Listed(kFiltersList).empty()) << "Cancel keeps what was done";
    EXPECT_TRUE(IsDocumentModified());
}

// The take-over adds the headers without a question to an empty list, and
// asks first when the list holds names: Yes clears it.
TEST_F(VariableDialogs, TheTakeOverOfTheHeadersAsksOnlyWhenTheListHoldsNames)
{
    Header(1, u"AGE");
    Header(2, u"SEX");
    // Header has put both names into the list already. Clearing it leaves the headings in the
    // sheet and the list empty, which is the case that asks nothing.
    ClearVariablesOrFilters(kVariablesList);
    AnswerWith(IDD_VARIABLES_LIST, [](HWND dialog) {
        Press(dialog, IDC_LIST_TAKE_HEADERS);
        EXPECT_EQ(Items(dialog), (Texts{u"AGE", u"SEX"}));
        Press(dialog, IDOK);
    });
    EditVariablesOrFiltersList(kVariablesList);
    EXPECT_EQ(QvPendingDialogAnswers(), 0u);

    // Makes the list differ from the headings both ways, with one name too many and one missing.
    // After Yes, LOG(AGE) must be gone and SEX back.
    AddVariableOrFilter(kVariablesList, u"LOG(AGE)");
    DeleteVariableOrFilter(kVariablesList, u"SEX");
    AnswerWith(IDD_VARIABLES_LIST, [](HWND dialog) {
        // The question appears while the button's command is being handled, so its answer has to
        // be queued before Press.
        QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
        QvAnswerPress(IDYES);
        Press(dialog, IDC_LIST_TAKE_HEADERS);
        EXPECT_EQ(Items(dialog), (Texts{u"AGE", u"SEX"}));
        Press(dialog, IDOK);
    });
    EditVariablesOrFiltersList(kVariablesList);
    EXPECT_EQ(Listed(kVariablesList), (Texts{u"AGE", u"SEX"}));
}

// --- The define-status dialog --------------------------------------------

class DefineStatus : public VariableDialogs
{
protected:
    void SetUp() override
    {
        // The base comes first, as it prepares the sheet and the services. Column 1 then gets the
        // heading RESULT, the numbers 0, 1, 1, 0, 2 in rows 1 to 5 and the text "yes" in row 6, so
        // it holds repeated values and both types.
        VariableDialogs::SetUp();
        Header(1, u"RESULT");
        const double values[] = {0, 1, 1, 0, 2};
        for (int32_t r = 0; r < 5; ++r) SetCellNumber(1, r + 1, values[r], -1);
        SetCellText(1, 6, WideSpan(yes_));
    }
    static Texts BoxList(HWND dialog, int id)
    {
        // The texts offered in the drop-down list of one box, in the order of the list. Boxes
        // reads what the boxes contain instead.
        Texts list;
        const LRESULT count = SendDlgItemMessageW(dialog, id, CB_GETCOUNT, 0, 0);
        for (int i = 0; i < count; ++i) {
            WCHAR text[kNameCapacity] = {};
            SendDlgItemMessageW(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            list.push_back(text);
        }
        return list;
    }
    // The boxes' texts, the five positive ones and then the five negative.
    static Texts Boxes(HWND dialog)
    {
        Texts boxes;
        for (int i = 0; i < kStatusBoxesPerState; ++i) boxes.push_back(Text(dialog, IDC_STATUS_POSITIVE_FIRST + i));
        for (int i = 0; i < kStatusBoxesPerState; ++i) boxes.push_back(Text(dialog, IDC_STATUS_NEGATIVE_FIRST + i));
        return boxes;
    }
    // The balloon the dialog shows points at the box of that id.
    static void ExpectBalloonAt(HWND dialog, int id)
    {
        // The balloon is recognised by its place, 10 pixels left of the box's right edge and 4
        // above its top. It is destroyed afterwards so that the next check cannot find the same
        // balloon again.
        HWND balloon = qvtest::FindBalloon();
        ASSERT_NE(balloon, nullptr) << "no balloon";
        RECT at{}, box{};
        GetWindowRect(balloon, &at);
        GetWindowRect(GetDlgItem(dialog, id), &box);
        EXPECT_EQ(at.left, box.right - 10) << "box " << id;
        EXPECT_EQ(at.top, box.top - 4) << "box " << id;
        DestroyWindow(balloon);
    }
    bool Run(std::u16string_view name, VariableProperties& record)
    {
        return RunDefineStatusDialog(1, owner_, WideView(name), record);
    }
    // A member and not a literal because the span passed to SetCellText has to be writable. Four
    // characters are the three letters and the terminator.
    WCHAR yes_[4] = u"yes";
};

TEST_F(DefineStatus, AListedVariableWithoutCodesShowsTheDefaultsAndItsValues)
{
    AnswerWith(IDD_DEFINE_STATUS, [](HWND dialog) {
        g_helpIdInDialog = g_helpId;
        EXPECT_EQ(Text(dialog, IDC_STATUS_NAME), u"RESULT");
        // Without stored codes the boxes start with 1 as positive and 0 as negative, although the
        // column also holds 2 and "yes".
        EXPECT_EQ(Boxes(dialog), (Texts{u"1", u"", u"", u"", u"", u"0", u"", u"", u"", u""}));
        for (const int id : {IDC_STATUS_POSITIVE_FIRST, IDC_STATUS_POSITIVE_LAST, IDC_STATUS_NEGATIVE_LAST})
            EXPECT_EQ(BoxList(dialog, id), (Texts{u"0", u"1", u"2", u"yes"})) << "box " << id;
        Press(dialog, IDCANCEL);
    });
    // An empty record from the caller means there are no codes to show from it.
    VariableProperties none{};
    EXPECT_FALSE(Run(u"RESULT", none));
    EXPECT_EQ(g_helpIdInDialog, kDefineStatusHelpId);
    EXPECT_EQ(g_helpId, 7);
    VariableProperties stored{};
    EXPECT_FALSE(GetVariableProperties(u"RESULT", stored)) << "Cancel stores nothing";
}

TEST_F(DefineStatus, ANumberAndATextOfOneStateStoreOneCodeOfEachType)
{
    AnswerWith(IDD_DEFINE_STATUS, [](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_STATUS_POSITIVE_FIRST + 1, u"yes");
        // The blanks around the 2 must not turn it into a text: it is expected back below as the
        // number 2.
        SetDlgItemTextW(dialog, IDC_STATUS_NEGATIVE_FIRST + 1, u" 2 ");
        Press(dialog, IDOK);
    });
    VariableProperties record{};
    EXPECT_TRUE(Run(u"RESULT", record));
    VariableProperties stored{};
    ASSERT_TRUE(GetVariableProperties(u"RESULT", stored));
    EXPECT_TRUE(SamePropertiesRecord(stored, record)) << "the caller's record gets the codes too";
    // Positive boxes are stored before negative ones, so the numbers are 1, 0, 2 with flags 1, 0,
    // 0. The flag is 1 for a positive code and 0 for a negative one, for numbers and texts alike.
    ASSERT_EQ(stored.numericCount, 3u);
    EXPECT_EQ(stored.numericCodes[0], 1);
    EXPECT_EQ(stored.numericFlags[0], 1);
    EXPECT_EQ(stored.numericCodes[1], 0);
    EXPECT_EQ(stored.numericCodes[2], 2);
    EXPECT_EQ(stored.numericFlags[2], 0);
    ASSERT_EQ(stored.textCount, 1u);
    EXPECT_EQ(std::u16string(stored.textCodes[0]), u"yes");
    EXPECT_EQ(stored.textFlags[0], 1);

    // Reopened with an empty caller's record: the stored codes, numbers
    // first.
    AnswerWith(IDD_DEFINE_STATUS, [](HWND dialog) {
        EXPECT_EQ(Boxes(dialog), (Texts{u"1", u"yes", u"", u"", u"", u"0", u"2", u"", u"", u""}));
        Press(dialog, IDCANCEL);
    });
    VariableProperties none{};
    EXPECT_FALSE(Run(u"RESULT", none));
}

TEST_F(DefineStatus, AStateWithoutACodeKeepsTheDialogOpen)
{
    AnswerWith(IDD_DEFINE_STATUS, [](HWND dialog) {
        // Empties the negative boxes and leaves the default 1 in the first positive one, so a
        // single state is without a code. The balloon has to point at the first box of that state.
        for (int i = 0; i < kStatusBoxesPerState; ++i) SetDlgItemTextW(dialog, IDC_STATUS_NEGATIVE_FIRST + i, u"");
        Press(dialog, IDOK);
        ExpectBalloonAt(dialog, IDC_STATUS_NEGATIVE_FIRST);
        // Now the other way round: the positive state is empty and the negative one has its code.
        SetDlgItemTextW(dialog, IDC_STATUS_POSITIVE_FIRST, u"");
        SetDlgItemTextW(dialog, IDC_STATUS_NEGATIVE_FIRST, u"0");
        Press(dialog, IDOK);
        ExpectBalloonAt(dialog, IDC_STATUS_POSITIVE_FIRST);
        Press(dialog, IDCANCEL);
    });
    VariableProperties none{};
    EXPECT_FALSE(Run(u"RESULT", none));
    VariableProperties stored{};
    EXPECT_FALSE(GetVariableProperties(u"RESULT", stored));
}

// Ten numbers would overrun the six numeric codes a record holds: the
// seventh box is refused and nothing is stored.
TEST_F(DefineStatus, ASeventhCodeOfOneTypeIsRefusedOnItsBox)
{
    AnswerWith(IDD_DEFINE_STATUS, [](HWND dialog) {
        const char16_t* numbers[] = {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"10"};
        for (int i = 0; i < kStatusBoxesPerState; ++i) {
            // The positive boxes get 1 to 5 and the negative ones 6 to 10. The sixth number still
            // fits in the first negative box, so the refusal belongs to the second one, which
            // holds 7.
            SetDlgItemTextW(dialog, IDC_STATUS_POSITIVE_FIRST + i, numbers[i]);
            SetDlgItemTextW(dialog, IDC_STATUS_NEGATIVE_FIRST + i, numbers[kStatusBoxesPerState + i]);
        }
        Press(dialog, IDOK);
        ExpectBalloonAt(dialog, IDC_STATUS_NEGATIVE_FIRST + 1);
        Press(dialog, IDCANCEL);
    });
    VariableProperties none{};
    EXPECT_FALSE(Run(u"RESULT", none));
    VariableProperties stored{};
    EXPECT_FALSE(GetVariableProperties(u"RESULT", stored));
}

// A caller's record with more codes of a state than boxes shows five.
TEST_F(DefineStatus, AtMostFiveCodesAreShownPerState)
{
    VariableProperties record{};
    record.numericCount = 6;
    // Six positive codes, 10 to 15, for five boxes: 15 is the one not shown. The text code keeps
    // the flag 0 of the empty record and so appears as negative.
    for (uint32_t i = 0; i < 6; ++i) {
        record.numericCodes[i] = 10 + i;
        record.numericFlags[i] = 1;
    }
    CopyString(WideSpan(record.textCodes[0], kTextCodeCapacity), WideView(u"no"));
    record.textCount = 1;
    AnswerWith(IDD_DEFINE_STATUS, [](HWND dialog) {
        EXPECT_EQ(Boxes(dialog), (Texts{u"10", u"11", u"12", u"13", u"14", u"no", u"", u"", u"", u""}));
        Press(dialog, IDCANCEL);
    });
    // A filled record from the caller is shown in place of the defaults 1 and 0, even though
    // nothing is stored for the variable.
    EXPECT_FALSE(Run(u"RESULT", record));
}

// Codes for a variable not in the list are not lost: it joins the list.
TEST_F(DefineStatus, OkAddsAVariableNotListedAndKeepsItsCodes)
{
    AnswerWith(IDD_DEFINE_STATUS, [](HWND dialog) {
        EXPECT_EQ(Boxes(dialog), (Texts(10, u""))) << "no codes for an unlisted name";
        SetDlgItemTextW(dialog, IDC_STATUS_POSITIVE_FIRST, u"2");
        SetDlgItemTextW(dialog, IDC_STATUS_NEGATIVE_FIRST, u"yes");
        Press(dialog, IDOK);
    });
    VariableProperties record{};
    // The expression heads no column and is not in the list. OK must add the entry first, as the
    // codes are kept with it.
    EXPECT_TRUE(Run(u"RESULT*2", record));
    EXPECT_NE(FindVariable(u"RESULT*2"), nullptr);
    VariableProperties stored{};
    ASSERT_TRUE(GetVariableProperties(u"RESULT*2", stored));
    EXPECT_TRUE(SamePropertiesRecord(stored, record));
    EXPECT_EQ(record.numericCount, 1u);
    EXPECT_EQ(record.numericCodes[0], 2);
    EXPECT_EQ(record.textCount, 1u);
    EXPECT_EQ(record.textFlags[0], 0);
}

TEST_F(DefineStatus, TheListsHoldTheFirst255ValuesInRowOrderAndEscStopsTheGathering)
{
    // Rows 1 to 300 hold 399 down to 100 and the rows after them hold 7. The 255th value is 400 -
    // 255 = 145, so neither the smaller ones nor the 7 may appear in the list.
    for (int32_t r = 1; r <= 5000; ++r) SetCellNumber(2, r, r <= 300 ? 400 - r : 7, -1);
    Header(2, u"MANY");
    AnswerWith(IDD_DEFINE_STATUS, [](HWND dialog) {
        const Texts list = BoxList(dialog, IDC_STATUS_NEGATIVE_LAST);
        ASSERT_EQ(list.size(), static_cast<size_t>(kMostStatusValues));
        EXPECT_EQ(list.front(), u"399");
        EXPECT_EQ(list.back(), u"145");
        Press(dialog, IDCANCEL);
    });
    VariableProperties none{};
    EXPECT_FALSE(Run(u"MANY", none));

    // 50 values over 5,000 rows: the poll of row 4,096 meets the key.
    for (int32_t r = 1; r <= 5000; ++r) SetCellNumber(2, r, (r - 1) / 100, -1);
    // Posted to the owner because the dialog does not exist yet when the message is queued.
    PostMessageW(owner_, WM_KEYDOWN, VK_ESCAPE, 0);
    AnswerWith(IDD_DEFINE_STATUS, [](HWND dialog) {
        // The value at row 4,096 is 4095 / 100 = 40, so the first box has the values 0 to 40. The
        // stop also leaves the next box without a list and the defaults 1 and 0 unset.
        EXPECT_EQ(BoxList(dialog, IDC_STATUS_POSITIVE_FIRST).size(), 41u);
        EXPECT_TRUE(BoxList(dialog, IDC_STATUS_POSITIVE_FIRST + 1).empty());
        EXPECT_EQ(Boxes(dialog), (Texts(10, u""))) << "no codes shown";
        Press(dialog, IDCANCEL);
    });
    EXPECT_FALSE(Run(u"MANY", none));
}

// --- Pictures and help pages ---------------------------------------------

TEST_F(VariableDialogs, LookAsReviewed)
{
    AddValueLabels(u"SEX", {{1, u"Male"}, {2, u"Female"}});
    SetVariableOrFilterLabel(kVariablesList, u"SEX", u"Sex of the patient", -1);
    AddVariableOrFilter(kVariablesList, u"AGE");
    AnswerWith(IDD_VARIABLE_PROPERTIES, [](HWND dialog) {
        // Paints what is still pending at once, so that the picture compared shows the finished
        // dialog.
        UpdateWindow(dialog);
        qvtest::ExpectWindowMatchesReference(dialog, QV_TEST_DATA_DIR "/variable_properties_dialog.png");
        Press(dialog, IDCANCEL);
    });
    // The result does not matter here, since the callback always cancels. Cancelling also leaves
    // the variables unchanged for the two pictures that follow.
    Properties(kVariablesList, u"SEX");
    AnswerWith(IDD_VARIABLES_LIST, [](HWND dialog) {
        UpdateWindow(dialog);
        qvtest::ExpectWindowMatchesReference(dialog, QV_TEST_DATA_DIR "/variables_list_dialog.png");
        Press(dialog, IDCANCEL);
    });
    EditVariablesOrFiltersList(kVariablesList);
    AnswerWith(IDD_DEFINE_STATUS, [](HWND dialog) {
        UpdateWindow(dialog);
        qvtest::ExpectWindowMatchesReference(dialog, QV_TEST_DATA_DIR "/define_status_dialog.png");
        Press(dialog, IDCANCEL);
    });
    VariableProperties none{};
    RunDefineStatusDialog(1, owner_, u"SEX", none);
}

// Each dialog's help page names the buttons as the dialog shows them.
TEST(VariableDialogHelp, EachPageNamesTheDialogsButtons)
{
    // Each help page with the buttons it has to mention. The filters' page has no "Take headers",
    // matching its dialog.
    const struct {
        const char* file;
        std::vector<std::string> buttons;
    } pages[] = {
        {"variable_properties.htm", {"Delete", "Fill", "OK", "Cancel"}},
        {"filter_properties.htm", {"OK", "Cancel"}},
        {"edit_variables_list.htm", {"New", "Edit", "Delete", "Delete all", "Take headers"}},
        {"edit_filters_list.htm", {"New", "Edit", "Delete", "Delete all"}},
        {"define_status.htm", {"OK", "Cancel"}},
    };
    for (const auto& page : pages) {
        std::ifstream in(std::string(QV_HELP_FOLDER "/en/") + page.file, std::ios::binary);
        ASSERT_TRUE(in) << page.file;
        // The extra parentheses around the first iterator keep this from being read as the
        // declaration of a function.
        const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The search includes the bold tags on both sides of the name, so "Delete all" on a page
        // does not count as "Delete".
        for (const std::string& button : page.buttons)
            EXPECT_NE(html.find("<b>" + button + "</b>"), std::string::npos) << page.file << ": " << button;
    }
}

} // namespace
} // namespace document_test
