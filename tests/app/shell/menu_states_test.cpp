// The main menu's states and the toolbar's tooltips, read from a started
// program whose document window is a test child that answers the frame's
// questions as told and keeps nothing else.
#include <climits>
#include <cstring>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "app/base/edit_messages.h"
#include "app/base/window_kinds.h"
#include "app/document/data_selection.h"
#include "app/document/document_windows.h"
#include "app/graphs/graph_commands.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/graph_window.h"
#include "app/shell/application_record.h"
#include "app/shell/menu_states.h"
#include "app/shell/menus.h"
#include "app/shell/options_area.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/base_ids.h"
#include "lang/worksheet_ids.h"
#include "lang/shell_ids.h"
#include "platform/clipboard.h"
#include "platform/common_controls.h"
#include "platform/memory.h"
#include "platform/menu.h"
#include "shell_fixture.h"
#include "tests/app/graphs/test_graph_procedure.h"

namespace {

using qvtest::Ui;

// What the test child answers, by message; a message without an answer
// goes to the default procedure (which answers 0).
std::map<UINT, LRESULT> g_answers;

// The map is looked up at each message, so a test can change an answer while the window stays
// open. What has no answer goes on to DefMDIChildProcW, which keeps creation, activation and
// closing working as for a real document window.
LRESULT CALLBACK AnsweringChild(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages below WM_APP belong to the system and never reach the map; an answer stored under
    // such a number would have no effect.
    if (message >= WM_APP) {
        const auto found = g_answers.find(message);
        if (found != g_answers.end()) return found->second;
    }
    return DefMDIChildProcW(window, message, wParam, lParam);
}

// Builds the expected tooltip from a resource text without calling StripMenuText, so the
// expectation does not depend on the code being tested: "&Undo paste\tCtrl+Z" gives "Undo paste".
std::u16string Stripped(uint32_t id)
{
    std::u16string text = Ui(id);
    std::u16string out;
    for (char16_t c : text) {
        if (c == u'\t') break;
        if (c != u'&') out += c;
    }
    return out;
}

// The helpers read the menu as the last OpenMenu left it. A test therefore sets its answers or
// options first, calls OpenMenu, and then looks; after each change it has to call OpenMenu again.
// Tooltips need no such step, as each request is sent to the frame afresh.
class MenuStates : public qvtest::StartedProgram {
protected:
    void SetUp() override
    {
        qvtest::StartedProgram::SetUp();
        // The map is global and outlives a test, so answers from the test before must go before a
        // child is opened.
        g_answers.clear();
        WNDCLASSW wc{};
        wc.lpfnWndProc = AnsweringChild;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = u"QvAnsweringChild";
        // From the second test in a process on the class already exists and this call fails; the
        // first registration stays in force, so the result is not looked at.
        RegisterClassW(&wc);
    }
    // Puts back globals that the tests change, since they would otherwise carry over into the next
    // test; this is done before the base class ends the program.
    void TearDown() override
    {
        ClearSelection();
        DocumentSplitOn = false;
        AppRecord.DocumentPath[0] = 0;
        ToolbarTooltipsOn = true;
        qvtest::StartedProgram::TearDown();
    }
    // The kind is stored before the window is created, so it is already there if the frame asks
    // during creation or activation. Kind 0 stores nothing, and the child then answers 0 through
    // the default procedure. The stored kind holds for every answering child until the map is
    // cleared or changed.
    HWND OpenChild(LRESULT kind, DWORD style = 0)
    {
        if (kind != 0) g_answers[kWindowKindMessage] = kind;
        return CreateMDIWindowW(u"QvAnsweringChild", u"document", WS_VISIBLE | style, 0, 0, 200, 100,
                                MdiClientWindow, GetModuleHandleW(nullptr), 0);
    }
    // WM_INITMENU is what Windows sends just before a menu is shown; the frame sets greying,
    // checks and labels in answer to it.
    static void OpenMenu() { SendMessageW(MainWindow, WM_INITMENU, reinterpret_cast<WPARAM>(MainMenu), 0); }
    static bool Enabled(uint32_t id)
    {
        const UINT state = GetMenuState(MainMenu, id, MF_BYCOMMAND);
        // A missing id gives -1, which has the grey bits set too. Without this check a command
        // that is not in the menu would pass as properly greyed.
        EXPECT_NE(state, static_cast<UINT>(-1)) << id << " is in the menu";
        return (state & (MF_GRAYED | MF_DISABLED)) == 0;
    }
    static bool Checked(uint32_t id) { return (GetMenuState(MainMenu, id, MF_BYCOMMAND) & MF_CHECKED) != 0; }
    // By position, for items that open a submenu or whose id changes. For a submenu the high byte
    // of the state is its item count, but the two grey flags lie in the low byte, so the mask
    // still works.
    static bool EnabledAt(HMENU menu, int position)
    {
        return (GetMenuState(menu, static_cast<UINT>(position), MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED)) == 0;
    }
    // Returns the raw label with its access key mark and the shortcut after the tab; a position
    // that does not exist gives an empty string.
    static std::u16string TextAt(HMENU menu, int position)
    {
        WCHAR text[kNameCapacity] = {};
        GetMenuStringW(menu, static_cast<UINT>(position), text, kNameCapacity, MF_BYPOSITION);
        return text;
    }
    // Positions 1 and 3 hold only while no child is maximised; a maximised one puts its window
    // menu first and moves the others one place on.
    static HMENU Edit() { return GetSubMenu(MainMenu, 1); }
    static HMENU Format() { return GetSubMenu(MainMenu, 3); }
    // The toolbar's tooltip request for a command, as the tooltip control
    // sends it to the frame.
    static LRESULT AskTooltip(uint32_t command, NMTTDISPINFOW& info)
    {
        // Cleared on each request, so a null lpszText afterwards means that the frame supplied no
        // text.
        info = {};
        info.hdr.code = TTN_GETDISPINFOW;
        info.lParam = static_cast<LPARAM>(command);
        return SendMessageW(MainWindow, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    }
    static std::u16string Tip(uint32_t command)
    {
        // The text may lie in info's own buffer, so it is copied into the returned string before
        // info goes out of scope.
        NMTTDISPINFOW info;
        if (AskTooltip(command, info) != 1 || info.lpszText == nullptr) return u"(none)";
        return info.lpszText;
    }
};

// What one window kind should make of the menu. With child false no window is opened at all, and
// the row describes the empty frame.
struct KindRow
{
    int32_t kind;
    bool child;
    uint32_t exportText;
    uint32_t printText;
    bool fileItems;   // items 7 and 10 enabled
    bool preview;     // 1800
    bool graph;       // 1885 and the Format menu's item 11
    bool data;        // 1815 and the Edit menu's items 15 and 16
    bool views;       // 1941
};

// Kinds 10, 15 and 11 share the general document wording but not the same commands: 10 can export
// and print, 15 has only the view commands, and 11 has neither.
const KindRow kKindRows[] = {
    {0, false, IDS_MENU_EXPORT_DOCUMENT, IDS_MENU_PRINT_DOCUMENT, false, false, false, false, false},
    {3, true, IDS_MENU_EXPORT_DATA, IDS_MENU_PRINT_DATA, true, true, false, true, true},
    {4, true, IDS_MENU_EXPORT_GRAPH, IDS_MENU_PRINT_GRAPH, true, false, true, false, true},
    {7, true, IDS_MENU_EXPORT_RESULTS, IDS_MENU_PRINT_RESULTS, true, true, false, false, true},
    {9, true, IDS_MENU_EXPORT_NOTES, IDS_MENU_PRINT_NOTES, true, true, false, false, true},
    {10, true, IDS_MENU_EXPORT_DOCUMENT, IDS_MENU_PRINT_DOCUMENT, true, false, false, false, true},
    // The script window sets up no pages of its own.
    {15, true, IDS_MENU_EXPORT_DOCUMENT, IDS_MENU_PRINT_DOCUMENT, false, false, false, false, true},
    {11, true, IDS_MENU_EXPORT_DOCUMENT, IDS_MENU_PRINT_DOCUMENT, false, false, false, false, false},
};

// Each row opens its own window, checks the menu and closes the window again, so no row sees the
// child of the one before.
TEST_F(MenuStates, EachWindowKindGetsItsFileItemsAndCommands)
{
    for (const KindRow& row : kKindRows) {
        SCOPED_TRACE(row.kind);
        HWND child = row.child ? OpenChild(row.kind) : nullptr;
        OpenMenu();
        // The ids are checked before the texts, so that a right label on the wrong command cannot
        // pass.
        EXPECT_EQ(GetMenuItemID(FileMenu, 7), static_cast<UINT>(ID_FILE_EXPORT));
        EXPECT_EQ(GetMenuItemID(FileMenu, 10), static_cast<UINT>(ID_FILE_PRINT));
        EXPECT_EQ(TextAt(FileMenu, 7), Ui(row.exportText));
        EXPECT_EQ(TextAt(FileMenu, 10), Ui(row.printText));
        EXPECT_EQ(EnabledAt(FileMenu, 7), row.fileItems);
        EXPECT_EQ(EnabledAt(FileMenu, 10), row.fileItems);
        // Cascade depends on a document window being there and not on its kind; it is enabled even
        // for kind 11.
        EXPECT_EQ(Enabled(ID_WINDOW_CASCADE), row.child);
        EXPECT_EQ(Enabled(ID_FILE_PAGE_SETUP), row.preview);
        EXPECT_EQ(Enabled(ID_FORMAT_GRAPH_INFORMATION), row.graph);
        EXPECT_EQ(EnabledAt(Format(), 11), row.graph);
        EXPECT_EQ(Enabled(ID_EDIT_SORT_ROWS), row.data);
        EXPECT_EQ(EnabledAt(Edit(), 15), row.data);
        EXPECT_EQ(EnabledAt(Edit(), 16), row.data);
        EXPECT_EQ(Enabled(ID_VIEW_FONT), row.views);
        // Closed through the MDI client, which keeps track of the active child; only then can the
        // next row's window be the one in front.
        if (child) SendMessageW(MdiClientWindow, WM_MDIDESTROY, reinterpret_cast<WPARAM>(child), 0);
        g_answers.clear();
    }
}

// Separates having a window from knowing its kind: the window arrangement command is enabled,
// while the commands that depend on a kind stay grey.
TEST_F(MenuStates, AWindowThatAnswersNothingIsKindZeroButStillAWindow)
{
    ASSERT_NE(OpenChild(0), nullptr);
    OpenMenu();
    EXPECT_TRUE(Enabled(ID_WINDOW_TILE)) << "a document window is there";
    EXPECT_FALSE(EnabledAt(FileMenu, 7));
    EXPECT_EQ(TextAt(FileMenu, 7), Ui(IDS_MENU_EXPORT_DOCUMENT));
    EXPECT_FALSE(Enabled(ID_VIEW_FONT));
    EXPECT_FALSE(Enabled(ID_EDIT_CUT));
    EXPECT_EQ(TextAt(Edit(), 0), Ui(IDS_UNDO));
}

// Sets the options one way and then the other, so that a check or greying from the first round
// must also be taken away again.
TEST_F(MenuStates, TheViewChecksFollowTheOptionsOfTheScreenMode)
{
    // This check runs opposite to its variable: the item shows formulas, so it is ticked when
    // results are not shown.
    ShowFormulaResults = false;
    EnterMovesDown = false;
    Options.ShowStatusBar[0] = 0;
    // Index 0 is the set for the normal screen, which is why Full screen is expected unchecked.
    // The 1 ticks the large toolbar item and greys the standard one.
    CurrentDisplayScheme().SingleRowToolbars[0] = 1;
    OpenMenu();
    EXPECT_TRUE(Checked(ID_VIEW_SHOW_FORMULAS));
    EXPECT_FALSE(Checked(ID_VIEW_MOVE_DOWN_AFTER_ENTER));
    EXPECT_TRUE(Checked(ID_VIEW_MOVE_RIGHT_AFTER_ENTER));
    EXPECT_FALSE(Checked(ID_VIEW_STATUS_BAR));
    EXPECT_TRUE(Checked(ID_VIEW_LARGE_TOOLBAR));
    EXPECT_FALSE(Enabled(ID_VIEW_STANDARD_TOOLBAR)) << "greyed while toolbar 2 is shown";
    EXPECT_FALSE(Checked(ID_VIEW_FULL_SCREEN));

    ShowFormulaResults = true;
    EnterMovesDown = true;
    Options.ShowStatusBar[0] = 1;
    CurrentDisplayScheme().SingleRowToolbars[0] = 0;
    OpenMenu();
    EXPECT_FALSE(Checked(ID_VIEW_SHOW_FORMULAS));
    EXPECT_TRUE(Checked(ID_VIEW_MOVE_DOWN_AFTER_ENTER));
    EXPECT_TRUE(Checked(ID_VIEW_STATUS_BAR));
    EXPECT_FALSE(Checked(ID_VIEW_LARGE_TOOLBAR));
    EXPECT_TRUE(Enabled(ID_VIEW_STANDARD_TOOLBAR));
}

// The results child answers each question separately. Undo operation 9 has to come out as the
// paste label at position 0 of the Edit menu.
TEST_F(MenuStates, TheEditItemsAndTheUndoLabelComeFromTheWindow)
{
    g_answers[kCanCutMessage] = 1;
    // The one question answered with 0, between answers of 1: a mix-up of neighbouring questions
    // would enable Copy or grey Cut or Paste.
    g_answers[kCanCopyMessage] = 0;
    g_answers[kCanPasteMessage] = 1;
    g_answers[kCanClearMessage] = 1;
    g_answers[kCanUndoMessage] = 1;
    g_answers[kUndoOperationMessage] = 9;
    ASSERT_NE(OpenChild(kResultsWindowKind), nullptr);
    OpenMenu();
    EXPECT_TRUE(Enabled(ID_EDIT_CUT));
    EXPECT_FALSE(Enabled(ID_EDIT_COPY));
    EXPECT_TRUE(Enabled(ID_EDIT_PASTE));
    EXPECT_TRUE(Enabled(ID_EDIT_PASTE_AS_TEXT));
    EXPECT_TRUE(Enabled(ID_EDIT_SELECT_ALL)) << "32804";
    // Stays grey although the child answers 1 to the clear question.
    EXPECT_FALSE(Enabled(ID_EDIT_DELETE)) << "32851";
    EXPECT_EQ(GetMenuItemID(Edit(), 0), static_cast<UINT>(ID_EDIT_UNDO));
    EXPECT_EQ(TextAt(Edit(), 0), Ui(IDS_UNDO_PASTE)) << "the label keeps its shortcut on the menu bar";
    EXPECT_TRUE(EnabledAt(Edit(), 0));
}

// Menus found by a fixed position would hit the wrong one here: Edit moves from 1 to 2 and the
// Window menu to kWindowMenuPosition + 1.
TEST_F(MenuStates, WithAMaximisedChildUndoStillLandsOnTheEditMenu)
{
    g_answers[kCanUndoMessage] = 1;
    // Operation 5 is the deletion of rows, a label different from the plain Undo, so finding it
    // proves that the text was set on the shifted menu.
    g_answers[kUndoOperationMessage] = 5;
    HWND child = OpenChild(kDataWindowKind, WS_MAXIMIZE);
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(IsActiveChildMaximized());
    // The child's window menu comes first on the bar; every menu of the
    // program's is one place on.
    ASSERT_EQ(GetSubMenu(MainMenu, 0), GetSystemMenu(child, FALSE));
    ASSERT_EQ(GetSubMenu(MainMenu, 1), FileMenu);
    OpenMenu();
    EXPECT_EQ(TextAt(GetSubMenu(MainMenu, 2), 0), Ui(IDS_UNDO_DELETE_ROWS));
    EXPECT_EQ(TextAt(FileMenu, 7), Ui(IDS_MENU_EXPORT_DATA));
    EXPECT_EQ(GetMenuItemID(GetSubMenu(MainMenu, kWindowMenuPosition + 1), 4),
              static_cast<UINT>(ID_WINDOW_SHOW_SPREADSHEET_VIEW));
}

TEST_F(MenuStates, WholeColumnsAndWholeRowsGreyTheirOwnInsertAndRemove)
{
    ASSERT_NE(OpenChild(kDataWindowKind), nullptr);
    // The numbers are start column, start row, end column, end row: here columns 1 to 2, and in
    // the second half rows 3 to 5. The unused pair is 0.
    SetSelection(kSelectionColumns, 1, 0, 2, 0);
    OpenMenu();
    EXPECT_FALSE(Enabled(ID_EDIT_INSERT_ROWS));
    EXPECT_FALSE(Enabled(ID_EDIT_REMOVE_ROWS));
    EXPECT_TRUE(Enabled(ID_EDIT_INSERT_COLUMNS));
    EXPECT_TRUE(Enabled(ID_EDIT_REMOVE_COLUMNS));

    SetSelection(kSelectionRows, 0, 3, 0, 5);
    OpenMenu();
    EXPECT_TRUE(Enabled(ID_EDIT_INSERT_ROWS));
    EXPECT_TRUE(Enabled(ID_EDIT_REMOVE_ROWS));
    EXPECT_FALSE(Enabled(ID_EDIT_INSERT_COLUMNS));
    EXPECT_FALSE(Enabled(ID_EDIT_REMOVE_COLUMNS));
}

// The Edit menu names each command by what the data window does with its
// id: a label over another command's id runs the wrong one.
TEST_F(MenuStates, TheEditItemsNameTheCommandsTheDataWindowRuns)
{
    // The ids are plain numbers and the labels literal text, so neither side of the comparison
    // moves along when a constant or a resource is changed. Access key marks and the shortcut
    // after the tab count as part of the label.
    const struct {
        UINT id;
        const char16_t* text;
    } items[] = {
        {1809, u"Insert &rows"},      {1867, u"Insert &columns"},  {1810, u"Remove ro&ws"},
        {1811, u"Remove c&olumns"},   {1815, u"&Sort rows..."},    {1816, u"Fill &column..."},
        {1818, u"Format colu&mns..."}, {1863, u"Paste as te&xt"},  {1881, u"T&ranspose"},
        {1921, u"Fill &down"},        {1922, u"Fill &right"},      {1923, u"Fill &series..."},
        {1995, u"&Go to cell...\tCtrl+G"},
    };
    for (const auto& item : items) {
        WCHAR text[128] = {};
        GetMenuStringW(GetMenu(MainWindow), item.id, text, 128, MF_BYCOMMAND);
        EXPECT_EQ(std::u16string(text), item.text) << item.id;
    }
}

// The frame asks a real graph window for its record (the window writes the
// record's address where lParam points): vertical reference lines need an
// X scale, horizontal ones a Y scale, and a graph that allows no insertion
// greys every insertion command and the legend sheet, but never the Format
// dialog.
TEST_F(MenuStates, AGraphWindowsRecordDecidesWhichInsertionCommandsItAllows)
{
    // In the last case both axes have a scale, yet both line commands must be grey: the ban on
    // insertion outweighs the scales.
    struct Case {
        const char* name;
        int32_t xScale;
        int32_t yScale;
        uint8_t noInsertion;
        bool vertical;
        bool horizontal;
        bool insertion;
    } cases[] = {
        {"both axes scaled", kScaleLinear, kScaleLogarithmic, 0, true, true, true},
        {"no X scale", kScaleNotSet, kScaleLinear, 0, false, true, true},
        {"no Y scale", kScaleLinear, kScaleNotSet, 0, true, false, true},
        {"no insertion", kScaleLinear, kScaleLinear, 1, false, false, false},
    };
    TestGraphParameters* parameters = nullptr;
    HWND graph = OpenTestGraph(parameters);
    ASSERT_NE(graph, nullptr);
    // The window fills this through lParam. It starts null, so a window that did not answer is
    // caught by the comparison below before the record is written to.
    GraphRecord* record = nullptr;
    SendMessageW(graph, kGraphRecordMessage, 0, reinterpret_cast<LPARAM>(&record));
    ASSERT_EQ(record, GetGraphWindowRecord(GetGraphWindowState(graph))) << "the window gives its record";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The record is changed in place and the window stays open; the frame reads it anew at
        // each OpenMenu, so the new scales count at once.
        SetRecordInt32(*record, kXScaleKindOffset, c.xScale);
        SetRecordInt32(*record, kYScaleKindOffset, c.yScale);
        SetRecordByte(*record, kNoInsertionOffset, c.noInsertion);
        OpenMenu();
        EXPECT_EQ(Enabled(ID_FORMAT_ADD_VERTICAL_LINE), c.vertical);
        EXPECT_EQ(Enabled(ID_FORMAT_ADD_HORIZONTAL_LINE), c.horizontal);
        for (uint32_t id : {ID_FORMAT_ADD_TEXT_BOX, ID_FORMAT_ADD_LINE, ID_FORMAT_ADD_ELLIPSE,
                            ID_FORMAT_ADD_RECTANGLE, ID_FORMAT_ADD_BRACKET, ID_FORMAT_ADD_RANGE_BAR,
                            ID_FORMAT_GRAPH_LEGEND})
            EXPECT_EQ(Enabled(id), c.insertion) << id;
        // These four hold in every case, including the one without insertion.
        EXPECT_TRUE(Enabled(ID_FORMAT_RESET_GRAPH_FORMAT));
        EXPECT_TRUE(Enabled(ID_FORMAT_GRAPH_INFORMATION));
        EXPECT_TRUE(Enabled(ID_FORMAT_GRAPH_FORMAT));
        EXPECT_TRUE(EnabledAt(Format(), 11));
    }
    DestroyWindow(graph);
}

// A window that answers the question without a record greys the two
// reference-line commands and leaves the others to its kind.
TEST_F(MenuStates, AGraphWindowWithoutARecordGreysItsReferenceLineCommands)
{
    // The answering child returns 0 for the record message and leaves the caller's pointer alone,
    // so the frame knows the kind but has no scales to go by.
    ASSERT_NE(OpenChild(kGraphWindowKind), nullptr);
    OpenMenu();
    EXPECT_FALSE(Enabled(ID_FORMAT_ADD_VERTICAL_LINE));
    EXPECT_FALSE(Enabled(ID_FORMAT_ADD_HORIZONTAL_LINE));
    EXPECT_TRUE(Enabled(ID_FORMAT_ADD_LINE));
}

// One answer to the selection shape question, the three fill commands it should enable, and
// whether the submenu that holds them opens.
struct ShapeRow
{
    LRESULT answer;
    bool down;
    bool right;
    bool series;
    bool fillMenu;
};

TEST_F(MenuStates, TheSelectionShapeEnablesTheFillCommands)
{
    // In these rows 1 allows down, 2 right and 3 both. Series needs the 16 together with down
    // alone: 17 = 16 + 1 enables it, 19 = 16 + 3 does not. -1 has all bits set, yet enables no
    // command; only 0 greys the submenu itself.
    const ShapeRow rows[] = {
        {0, false, false, false, false}, {1, true, false, false, true},  {2, false, true, false, true},
        {3, true, true, false, true},    {17, true, false, true, true},  {19, true, true, false, true},
        {-1, false, false, false, true},
    };
    ASSERT_NE(OpenChild(kDataWindowKind), nullptr);
    for (const ShapeRow& row : rows) {
        SCOPED_TRACE(row.answer);
        // The window is opened once and only its answer changes, so each row also has to undo the
        // greying left by the one before.
        g_answers[kSelectionShapeMessage] = row.answer;
        OpenMenu();
        EXPECT_EQ(Enabled(ID_EDIT_FILL_DOWN), row.down);
        EXPECT_EQ(Enabled(ID_EDIT_FILL_RIGHT), row.right);
        EXPECT_EQ(Enabled(ID_EDIT_FILL_SERIES), row.series);
        EXPECT_EQ(EnabledAt(Edit(), 14), row.fillMenu);
    }
}

// Each pair shares one menu position, where both the id and the label are exchanged. Checking the
// label alone would miss an item that still runs the other command.
TEST_F(MenuStates, TheExclusionAndSpreadsheetViewItemsTakeTurns)
{
    g_answers[kSelectionKindMessage] = 1;
    g_answers[kCurrentCellExcludedMessage] = 1;
    ASSERT_NE(OpenChild(kDataWindowKind), nullptr);
    DocumentSplitOn = true;
    OpenMenu();
    EXPECT_EQ(GetMenuItemID(MainSubmenu4, 1), static_cast<UINT>(ID_TOOLS_INCLUDE_CASES));
    EXPECT_EQ(TextAt(MainSubmenu4, 1), Ui(IDS_MENU_INCLUDE_CASES));
    EXPECT_TRUE(EnabledAt(MainSubmenu4, 1));
    // Kept over the second OpenMenu below, which must change item 4 inside this same menu.
    HMENU windowMenu = GetSubMenu(MainMenu, kWindowMenuPosition);
    EXPECT_EQ(GetMenuItemID(windowMenu, 4), static_cast<UINT>(ID_WINDOW_HIDE_SPREADSHEET_VIEW));
    EXPECT_EQ(TextAt(windowMenu, 4), Ui(IDS_MENU_HIDE_SPREADSHEET_VIEW));

    // The child still answers that the cell is excluded, but without a selection the item goes
    // back to Exclude and is greyed.
    g_answers[kSelectionKindMessage] = 0;
    DocumentSplitOn = false;
    OpenMenu();
    EXPECT_EQ(GetMenuItemID(MainSubmenu4, 1), static_cast<UINT>(ID_TOOLS_EXCLUDE_CASES));
    EXPECT_EQ(TextAt(MainSubmenu4, 1), Ui(IDS_MENU_EXCLUDE_CASES));
    EXPECT_FALSE(EnabledAt(MainSubmenu4, 1));
    EXPECT_EQ(GetMenuItemID(windowMenu, 4), static_cast<UINT>(ID_WINDOW_SHOW_SPREADSHEET_VIEW));
}

// Three answers to the grid lines question: none greys the item, 2 enables and checks it, 1
// removes the check.
TEST_F(MenuStates, ValueLabelsFollowTheWindowsAnswer)
{
    ASSERT_NE(OpenChild(kDataWindowKind), nullptr);
    OpenMenu();
    EXPECT_FALSE(Enabled(ID_VIEW_GRID_LINES));
    g_answers[kGridLinesCheckMessage] = 2;
    OpenMenu();
    EXPECT_TRUE(Enabled(ID_VIEW_GRID_LINES));
    EXPECT_TRUE(Checked(ID_VIEW_GRID_LINES));
    g_answers[kGridLinesCheckMessage] = 1;
    OpenMenu();
    EXPECT_FALSE(Checked(ID_VIEW_GRID_LINES));
}

TEST_F(MenuStates, OddAnswersAndOddIdsOnlyGrey)
{
    // Values that do not survive being cut to 32 bits: the smallest and 1 << 40 become 0, the
    // largest becomes -1. -5000 fits, but is no known kind or operation.
    for (LRESULT odd : {static_cast<LRESULT>(INT64_MIN), static_cast<LRESULT>(-5000), static_cast<LRESULT>(1) << 40,
                        static_cast<LRESULT>(INT64_MAX)}) {
        SCOPED_TRACE(odd);
        for (UINT message : {kWindowKindMessage, kCanUndoMessage, kUndoOperationMessage, kCanCopyMessage,
                             kSelectionShapeMessage, kSelectionKindMessage, kCurrentCellExcludedMessage,
                             kGridLinesCheckMessage}) {
            g_answers[message] = odd;
        }
        // Every question, the kind included, now gets the same odd value, and the frame has to
        // treat the window as none of its known kinds.
        HWND child = OpenChild(odd);
        ASSERT_NE(child, nullptr);
        OpenMenu();
        EXPECT_FALSE(Enabled(ID_EDIT_SORT_ROWS));
        EXPECT_FALSE(TextAt(Edit(), 0).empty()) << "an unknown undo kind says Undo";
        // A menu other than the main one and a null handle: nothing is checked afterwards, the
        // calls just have to return. The same goes for the tooltip ids below.
        InitMenuStates(Edit());
        InitMenuStates(nullptr);
        for (uint32_t id : {0u, 1u, 3u, 1803u, 1805u, 9999u, 0xFFFFFFFFu}) {
            WCHAR text[kTooltipTextCapacity] = {};
            GetToolbarTipText(id, WideSpan(text));
        }
        SendMessageW(MdiClientWindow, WM_MDIDESTROY, reinterpret_cast<WPARAM>(child), 0);
        g_answers.clear();
    }
    // A notification without a header, and below one with a code other than the tooltip request,
    // are both answered with 0, meaning not handled.
    EXPECT_EQ(HandleFrameNotify(0), 0);
    NMHDR other{};
    other.code = 12345;
    EXPECT_EQ(HandleFrameNotify(reinterpret_cast<LPARAM>(&other)), 0);
    NMTTDISPINFOW info;
    EXPECT_EQ(AskTooltip(0, info), 0);
    EXPECT_EQ(info.lpszText, nullptr);
    EXPECT_EQ(AskTooltip(9999, info), 0) << "a command without a tooltip";
}

// Gives the Paste command something to paste, so that its tooltip is the long one for cells.
void PutTextOnClipboard()
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    const char16_t text[] = u"12";
    // sizeof counts the terminating null that CF_UNICODETEXT needs: two characters and the null
    // make 6 bytes. The memory must be moveable for the clipboard to take it.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof(text));
    std::memcpy(GlobalLock(memory), text, sizeof(text));
    GlobalUnlock(memory);
    // From here on the clipboard owns the memory, so it is not freed here; it has to be unlocked
    // before it is handed over.
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
}

TEST_F(MenuStates, ALongTooltipIsCutAt79AndNoneShowsWithTooltipsOff)
{
    // Guards the test itself: with a shorter resource text the cut below would never happen and
    // the comparison would prove nothing.
    ASSERT_GT(Stripped(IDS_TIP_PASTE_CELLS).size(), 79u) << "the fixture needs a long tooltip";
    ASSERT_NE(OpenChild(kDataWindowKind), nullptr);
    PutTextOnClipboard();
    NMTTDISPINFOW info;
    ASSERT_EQ(AskTooltip(ID_EDIT_PASTE, info), 1);
    // The text has to lie in the request's own buffer, which holds 80 characters, 79 and the null.
    // It stays valid as long as the request does.
    EXPECT_EQ(info.lpszText, info.szText);
    EXPECT_EQ(std::u16string(info.lpszText), Stripped(IDS_TIP_PASTE_CELLS).substr(0, 79));
    // With a module handle set, the tooltip control would take lpszText for a string resource of
    // that module.
    EXPECT_EQ(info.hinst, nullptr);

    ToolbarTooltipsOn = false;
    // Switched off, the same command that had a tooltip a moment ago gets 0, a null pointer and an
    // empty buffer.
    EXPECT_EQ(AskTooltip(ID_EDIT_PASTE, info), 0);
    EXPECT_EQ(info.lpszText, nullptr);
    EXPECT_EQ(info.szText[0], 0);
}

// Starts without a document window, where Undo and Cut say that they cannot be used, and then
// changes the answers of one open child.
TEST_F(MenuStates, TooltipsFollowTheWindowInFront)
{
    EXPECT_EQ(Tip(ID_EDIT_UNDO), Stripped(IDS_TIP_CANNOT_UNDO));
    EXPECT_EQ(Tip(ID_EDIT_CUT), Stripped(IDS_TIP_CANNOT_CUT));
    // No window is open, so the tooltip falls back on the command's own string; the expectation
    // allows for a language file that has none.
    EXPECT_EQ(Tip(ID_FORMAT_ALIGN_LEFT), Ui(ID_FORMAT_ALIGN_LEFT).empty() ? u"(none)" : Stripped(ID_FORMAT_ALIGN_LEFT));
    EXPECT_EQ(Tip(IDC_DIALOG_HELP), Stripped(IDS_TIP_HELP));
    EXPECT_EQ(Tip(ID_FILE_SAVE_TO_WORD), Stripped(IDS_SAVE_TO_WORD_WORDS));

    g_answers[kCanUndoMessage] = 1;
    g_answers[kUndoOperationMessage] = 9;
    g_answers[kCanCutMessage] = 1;
    // On a graph window 2 means that an object of the graph would be copied, and 1, set further
    // down, the graph as a whole.
    g_answers[kCanCopyMessage] = 2;
    HWND graph = OpenChild(kGraphWindowKind);
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(Tip(ID_EDIT_UNDO), u"Undo paste") << "cut at the tab, without the access key";
    EXPECT_EQ(Tip(ID_EDIT_CUT), Stripped(IDS_TIP_CUT));
    EXPECT_EQ(Tip(ID_EDIT_COPY), Stripped(IDS_TIP_COPY_GRAPH_OBJECT));
    g_answers[kCanCopyMessage] = 1;
    EXPECT_EQ(Tip(ID_EDIT_COPY), Stripped(IDS_TIP_COPY_GRAPH));
    // The window stays the same and only its answer changes. The tooltip follows at once because
    // the kind is asked for at each request.
    g_answers[kWindowKindMessage] = kResultsWindowKind;
    EXPECT_EQ(Tip(ID_EDIT_COPY), Stripped(IDS_TIP_COPY));
    g_answers[kWindowKindMessage] = kDataWindowKind;
    EXPECT_EQ(Tip(ID_FORMAT_ALIGN_LEFT), Stripped(IDS_TIP_ALIGN_LEFT_CELLS));
    EXPECT_EQ(Tip(ID_FILE_PRINT), Stripped(IDS_TIP_PRINT)) << "no printer is kept by the print set-up yet";
}

// The first path, 17 characters long, is shown whole. The second, with 38, is shortened to its
// drive and file name, "C:renamed.qv1".
TEST_F(MenuStates, SavesTooltipShowsThePathTheDocumentWasSavedUnder)
{
    EXPECT_EQ(Tip(ID_FILE_SAVE), Stripped(IDS_TIP_SAVE)) << "an unnamed document";
    CopyString(WideSpan(AppRecord.DocumentPath), WideView(u"C:\\data\\first.qv1"));
    EXPECT_EQ(Tip(ID_FILE_SAVE), Stripped(IDS_TIP_SAVE) + u" (C:\\data\\first.qv1)");
    // Save as puts the new path in the record; the tooltip asks it anew.
    CopyString(WideSpan(AppRecord.DocumentPath), WideView(u"C:\\Users\\u\\Documents\\study\\renamed.qv1"));
    EXPECT_EQ(Tip(ID_FILE_SAVE), Stripped(IDS_TIP_SAVE) + u" (C:renamed.qv1)");
}

// Needs no started program, as StripMenuText works on the given buffer alone. The tab ends the
// text in both modes; keep only decides about the access key marks.
TEST(MenuText, StripMenuTextDropsAccessKeysUnlessKeptAndEndsAtTheTab)
{
    struct Row
    {
        bool keep;
        const char16_t* in;
        const char16_t* out;
    };
    const Row rows[] = {
        {false, u"&Undo paste\tCtrl+Z", u"Undo paste"},
        {true, u"&Undo paste\tCtrl+Z", u"&Undo paste"},
        {false, u"R&&D", u"RD"},
        {false, u"\tCtrl+Z", u""},
        {false, u"", u""},
    };
    for (const Row& row : rows) {
        WCHAR text[kNameCapacity] = {};
        CopyString(WideSpan(text), WideView(std::u16string_view(row.in)));
        StripMenuText(row.keep, WideSpan(text));
        EXPECT_EQ(std::u16string(text), row.out);
    }
}

} // namespace
