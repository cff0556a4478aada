// The data window in a started program: the one MDI child, where its
// children go for a range of client sizes, what it answers the frame, the
// counts and steps the grid modules build on, the cell-format lookup, the
// view origin's invariant, the clipboard messages going to the editor
// being typed in, and what small or odd windows and fonts do to it.
#include "app/base/edit_messages.h"
#include "app/base/fonts.h"
#include "app/base/window_kinds.h"
#include "app/document/data_selection.h"
#include "app/document/document_windows.h"
#include "app/document/undo_journal.h"
#include "app/shell/frame_window.h"
#include "app/shell/shell_fixture.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/column_properties.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/document_hooks.h"
#include "app/worksheet/entry_bar.h"
#include "app/worksheet/worksheet_store.h"
#include "common/window_picture.h"
#include "lang/base_ids.h"
#include "lang/worksheet_ids.h"
#include "platform/clipboard.h"
#include "platform/controls.h"
#include "platform/help.h"
#include "platform/host.h"
#include "platform/memory.h"
#include "platform/user.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using qvtest::AnswerBox;
using qvtest::SeenBoxes;

class DataWindowTest : public qvtest::StartedProgram
{
protected:
    HWND Open(bool reset = true)
    {
        HWND window = ShowDataWindow(WideView(u""), reset);
        QvHostRunPending();
        return window;
    }
    // The window's client area made w x h by sizing its outer frame.
    static void SetClientSize(HWND window, int w, int h)
    {
        RECT outer{};
        RECT client{};
        GetWindowRect(window, &outer);
        GetClientRect(window, &client);
        const int dw = (outer.right - outer.left) - client.right;
        const int dh = (outer.bottom - outer.top) - client.bottom;
        SetWindowPos(window, nullptr, 0, 0, w + dw, h + dh, SWP_NOZORDER | SWP_NOMOVE);
        QvHostRunPending();
    }
    // A child's rectangle in the data window's client coordinates.
    static RECT Placed(HWND child)
    {
        RECT r{};
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    static std::vector<LONG> Box(HWND child)
    {
        const RECT r = Placed(child);
        return {r.left, r.top, r.right - r.left, r.bottom - r.top};
    }
    static int MdiChildren()
    {
        int n = 0;
        for (HWND c = GetWindow(MdiClientWindow, GW_CHILD); c != nullptr;
             c = GetWindow(c, GW_HWNDNEXT))
            ++n;
        return n;
    }
};

TEST_F(DataWindowTest, OpensAsTheOnlyMdiChildAndASecondShowBringsItBack)
{
    HWND window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(DataWin.dataWindow, window);
    EXPECT_EQ(GetParent(window), MdiClientWindow);
    EXPECT_EQ(MdiChildren(), 1);
    WCHAR title[64] = {};
    GetWindowTextW(window, title, 64);
    EXPECT_EQ(std::u16string(title), qvtest::Ui(IDS_UNNAMED_DOCUMENT));
    const WCHAR* classes[] = {u"ScrollBar", u"ScrollBar", u"ScrollBar"};
    const HWND bars[] = {DataWin.sizeBox, DataWin.vScrollBar, DataWin.hScrollBar};
    const int ids[] = {kSizeBoxId, kVScrollBarId, kHScrollBarId};
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(bars[i], nullptr);
        WCHAR name[32] = {};
        GetClassNameW(bars[i], name, 32);
        EXPECT_EQ(std::u16string(name), classes[i]);
        EXPECT_EQ(GetDlgCtrlID(bars[i]), ids[i]);
    }
    WCHAR name[64] = {};
    GetClassNameW(DataWin.leftPane, name, 64);
    EXPECT_EQ(std::u16string(name), kGridPaneClass);
    GetClassNameW(DataWin.splitterBox, name, 64);
    EXPECT_EQ(std::u16string(name), kSplitterBoxClass);
    GetClassNameW(window, name, 64);
    EXPECT_EQ(std::u16string(name), kDataWindowClass);
    EXPECT_EQ(DataWin.rowHeaderChars, 11);

    // Moved away from A1, minimised and behind the focus: a second show
    // restores, raises and focuses the same window; with reset A1 is
    // current again.
    RestoreGridView(40, 3, 2, 1, 0, 3);
    ShowWindow(window, SW_MINIMIZE);
    HWND other = CreateWindowExW(WS_EX_MDICHILD, u"STATIC", u"other", WS_VISIBLE, 0, 0, 100, 80,
                                 MdiClientWindow, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(GetWindow(MdiClientWindow, GW_CHILD), window);
    SetFocus(MainWindow);
    EXPECT_EQ(ShowDataWindow(WideView(u""), false), window);
    QvHostRunPending();
    EXPECT_EQ(GetWindow(MdiClientWindow, GW_CHILD), window) << "brought to the top";
    DestroyWindow(other);
    EXPECT_FALSE(IsIconic(window));
    EXPECT_EQ(GetFocus(), window);
    EXPECT_EQ(CurrentRow(), 43) << "without reset the view stays";
    EXPECT_EQ(ShowDataWindow(WideView(u""), true), window);
    EXPECT_EQ(MdiChildren(), 1);
    EXPECT_EQ(CurrentColumn(), 0);
    EXPECT_EQ(CurrentRow(), 1);

    // Closed, it is made afresh next time.
    DestroyWindow(window);
    QvHostRunPending();
    EXPECT_EQ(DataWin.dataWindow, nullptr);
    EXPECT_EQ(DataWin.leftPane, nullptr);
    EXPECT_NE(Open(), nullptr);
}

TEST_F(DataWindowTest, TheWindowMenuCommandAndTheWorksheetsHookOpenIt)
{
    SendMessageW(MainWindow, WM_COMMAND, 1814, 0);
    QvHostRunPending();
    ASSERT_NE(DataWin.dataWindow, nullptr);
    EXPECT_EQ(SendToActiveMdiChild(kWindowKindMessage, 0, 0), kDataWindowKind);
    EXPECT_TRUE(SeenBoxes().empty());
    HWND first = DataWin.dataWindow;
    DocumentHooks().ShowDataWindow();
    EXPECT_EQ(DataWin.dataWindow, first);
    EXPECT_EQ(MdiChildren(), 1);
}

// A new or opened document: the title from its name, the view back at A1,
// the split as the document has it; a new name retitles the window.
TEST_F(DataWindowTest, DocumentEventsRetitleResetAndResplitTheWindow)
{
    HWND window = Open();
    ASSERT_NE(window, nullptr);
    SetDocumentFileName(WideView(u"/home/user/weights.qv1"));
    SendMessageW(window, kFileNameChangedMessage, 0, 0);
    WCHAR title[64] = {};
    GetWindowTextW(window, title, 64);
    EXPECT_EQ(std::u16string(title), u"weights");

    RestoreGridView(30, 4, 2, 2, 0, 4);
    DocumentSplitOn = true;
    DocumentSplitPosition = 150;
    BroadcastToMdiChildren(kMessageDocumentOpened, 0);
    EXPECT_EQ(CurrentColumn(), 0);
    EXPECT_EQ(CurrentRow(), 1);
    EXPECT_NE(DataWin.rightPane, nullptr) << "the document's split is shown";
    DocumentSplitOn = false;
    BroadcastToMdiChildren(kMessageDocumentOpened, 0);
    EXPECT_EQ(DataWin.rightPane, nullptr);

    // Transposing did nothing (its routine is not built): the journal keeps
    // its steps.
    SetCellNumber(0, 1, 5.0, -1);
    const int32_t values[6] = {1, 0, 0, 0, 0, 0};
    ASSERT_TRUE(UndoJournal().RecordUndoStep(-1, values));
    AnswerBox(IDOK);
    SendMessageW(window, kDataCommandMessage, 1881, 0);
    EXPECT_EQ(SendMessageW(window, kCanUndoMessage, 0, 0), 1);
}

TEST_F(DataWindowTest, ChildrenGoWhereTheLayoutPutsThemForEveryClientSize)
{
    HWND window = Open();
    ASSERT_NE(window, nullptr);
    const int cxV = GetSystemMetrics(SM_CXVSCROLL);
    const int cyH = GetSystemMetrics(SM_CYHSCROLL);
    // The row scroll bar starts below the entry bar.
    const int T = GetEntryBarHeight();
    struct Case
    {
        int w;
        int h;
        int barRow; // the horizontal bar's height
    };
    const Case cases[] = {
        {400, 300, cyH}, {200, 100, cyH}, {120, cyH, cyH}, {120, cyH - 1, 0}, {60, 4, 0}};
    for (const Case& c : cases) {
        SetClientSize(window, c.w, c.h);
        RECT rc{};
        GetClientRect(window, &rc);
        ASSERT_EQ(rc.right, c.w);
        ASSERT_EQ(rc.bottom, c.h);
        const int gridBottom = c.h - c.barRow;
        const int availW = c.w + 1 - cxV;
        const std::string at = std::to_string(c.w) + " x " + std::to_string(c.h);
        EXPECT_EQ(Box(DataWin.vScrollBar),
                  (std::vector<LONG>{c.w - cxV + 1, T, cxV, std::max(gridBottom + 2 - T, 0)}))
            << at;
        EXPECT_EQ(Box(DataWin.sizeBox),
                  (std::vector<LONG>{c.w - cxV + 1, gridBottom, cxV, c.barRow}))
            << at;
        EXPECT_EQ(Box(DataWin.hScrollBar),
                  (std::vector<LONG>{0, gridBottom + 1, std::max(availW - 4, 0), c.barRow}))
            << at;
        EXPECT_EQ(Box(DataWin.splitterBox),
                  (std::vector<LONG>{availW - 5, gridBottom + 1, 5, std::max(c.barRow - 1, 0)}))
            << at;
        EXPECT_EQ(Box(DataWin.leftPane),
                  (std::vector<LONG>{0, 0, std::max(availW, 0), gridBottom + 1}))
            << at;
    }

    // Maximised: the size box goes outside the client area with no size.
    ShowWindow(window, SW_MAXIMIZE);
    QvHostRunPending();
    RECT rc{};
    GetClientRect(window, &rc);
    EXPECT_EQ(Box(DataWin.sizeBox), (std::vector<LONG>{rc.right + 1, rc.bottom + 1, 0, 0}));
    EXPECT_TRUE(DataWindowSettings.maximized);
    ShowWindow(window, SW_RESTORE);
    QvHostRunPending();
    EXPECT_FALSE(DataWindowSettings.maximized);

    // Split at 150: the bar ends at the split, the box stands from the top
    // to the bottom, the right pane takes the rest beyond the box.
    SetClientSize(window, 400, 300);
    HWND right = CreateWindowExW(0, kGridPaneClass, u"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, window,
                                 nullptr, nullptr, nullptr);
    DataWin.rightPane = right;
    DocumentSplitPosition = 150;
    LayoutDataWindow(window);
    EXPECT_EQ(Box(DataWin.hScrollBar), (std::vector<LONG>{0, 300 - cyH + 1, 150, cyH}));
    EXPECT_EQ(Box(DataWin.splitterBox), (std::vector<LONG>{150, T, 5, 300}));
    EXPECT_EQ(Box(DataWin.leftPane), (std::vector<LONG>{0, 0, 150, 300 - cyH + 1}));
    EXPECT_EQ(Box(right), (std::vector<LONG>{154, 0, 400 - cxV + 1 - 150 - 4, 301}));
    // A split position beyond the window lays it out unsplit.
    DocumentSplitPosition = 2000;
    LayoutDataWindow(window);
    EXPECT_EQ(Box(DataWin.leftPane), (std::vector<LONG>{0, 0, 400 + 1 - cxV, 300 - cyH + 1}));
    EXPECT_GE(Box(right)[2], 0) << "never a negative width";
    DataWin.rightPane = nullptr;
    DestroyWindow(right);
    DocumentSplitPosition = 100;
}

// A window whose answers to the edit questions are fixed: the editor
// being typed in.
LRESULT CALLBACK AnsweringEditorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kCanUndoMessage: return 1;
    case kUndoOperationMessage: return 49;
    case kCanPasteMessage: return 1;
    case kCanCutMessage: return 5;
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

TEST_F(DataWindowTest, AnswersTheFramesQuestionsAndForwardsThemWhileTyping)
{
    HWND window = Open();
    ASSERT_NE(window, nullptr);
    struct Row
    {
        UINT message;
        WPARAM wParam;
        LRESULT answer;
    };
    const Row idle[] = {
        {kWindowKindMessage, 0, kDataWindowKind},
        {kEditModeMessage, 0, 0},
        {kGridLinesCheckMessage, 0, 2},
        {kCanUndoMessage, 0, 0},
        {kUndoOperationMessage, 0, 0},
        {kCanClearMessage, 0, 1},
        {kRecoveryCopyQuery, 0, 0},
        {kContextHelpMessage, 0, 1},
        {kDataCommandMessage, 12345, 0},
        {kDataCommandMessage, 1999, 0},
    };
    for (const Row& r : idle)
        EXPECT_EQ(SendMessageW(window, r.message, r.wParam, 0), r.answer)
            << r.message << " " << r.wParam;
    // The question for help opened the data window's topic.
    WCHAR topic[64] = {};
    EXPECT_NE(QvHelpTopicEntry(0, topic, 64), 0);
    // Grid lines toggled by their command.
    SendMessageW(window, kDataCommandMessage, 1891, 0);
    EXPECT_EQ(SendMessageW(window, kGridLinesCheckMessage, 0, 0), 1);
    SendMessageW(window, kDataCommandMessage, 1891, 0);
    EXPECT_EQ(SendMessageW(window, kGridLinesCheckMessage, 0, 0), 2);

    // The current cell for printing.
    RestoreGridView(7, 2, 3, 1, 0, 4);
    int32_t cell[2] = {};
    SendMessageW(window, kCurrentCellQueryMessage, 0, reinterpret_cast<LPARAM>(cell));
    EXPECT_EQ(cell[0], 4);
    EXPECT_EQ(cell[1], 9);

    // While the entry field is typed in, it answers.
    WNDCLASSW wc{};
    wc.lpfnWndProc = AnsweringEditorProc;
    wc.lpszClassName = u"QvAnsweringEditor";
    RegisterClassW(&wc);
    HWND editor = CreateWindowExW(0, u"QvAnsweringEditor", u"", WS_CHILD, 0, 0, 10, 10, window,
                                  nullptr, nullptr, nullptr);
    DataWin.entryEdit = editor;
    DataWin.entryEditing = true;
    EXPECT_EQ(SendMessageW(window, kUndoOperationMessage, 0, 0), 49);
    EXPECT_EQ(SendMessageW(window, kCanUndoMessage, 0, 0), 1);
    EXPECT_EQ(SendMessageW(window, kCanCutMessage, 0, 0), 5);
    EXPECT_EQ(SendMessageW(window, kEditModeMessage, 0, 0), 2);
    DataWin.entryEditing = false;
    DataWin.entryEdit = nullptr;
    // An in-cell editor answers as well, and puts the window in typing mode.
    DataWin.cellEditor = editor;
    DataWin.cellEditing = true;
    EXPECT_EQ(SendMessageW(window, kUndoOperationMessage, 0, 0), 49);
    EXPECT_EQ(SendMessageW(window, kEditModeMessage, 0, 0), 1);
    DataWin.cellEditing = false;
    DataWin.cellEditor = nullptr;
    DestroyWindow(editor);
    EXPECT_EQ(SendMessageW(window, kCanUndoMessage, 0, 0), 0) << "the grid answers again";

    // A real step in the journal: the grid's answers.
    SetCellNumber(0, 1, 5.0, -1);
    const int32_t values[6] = {1, 0, 0, 0, 0, 0};
    ASSERT_TRUE(UndoJournal().RecordUndoStep(-1, values));
    EXPECT_EQ(SendMessageW(window, kCanUndoMessage, 0, 0), 1);
    EXPECT_EQ(SendMessageW(window, kUndoOperationMessage, 0, 0), 1);

    // Minimised, there is no edit mode.
    ShowWindow(window, SW_MINIMIZE);
    QvHostRunPending();
    DataWin.entryEditing = true;
    EXPECT_EQ(SendMessageW(window, kEditModeMessage, 0, 0), 0);
    DataWin.entryEditing = false;
}

TEST_F(DataWindowTest, SaveToWordAsksForTheDocumentAndACancelChangesNothing)
{
    HWND window = Open();
    ASSERT_NE(window, nullptr);
    SetCellNumber(0, 1, 5.0, -1);
    // Saving the sheet for Word opens the save-to-Word dialog (3240).
    QvAnswerDialog(3240);
    QvAnswerPress(IDCANCEL);
    SendMessageW(window, kDataCommandMessage, 2046, 0);
    EXPECT_TRUE(SeenBoxes().empty());
    WCHAR text[32] = {};
    uint16_t attributes = 0;
    GetCellText(0, 1, WideSpan(text), attributes);
    EXPECT_EQ(std::u16string(text), u"5");
}

TEST_F(DataWindowTest, VisibleCountsAreAtLeastOneAndNeverCountTheLastColumn)
{
    DataWin.metrics.rowHeight = 0;
    int32_t rows = 0;
    GetVisibleRowCount(rows);
    EXPECT_EQ(rows, 1) << "before the first measurement";
    HWND window = Open();
    ASSERT_NE(window, nullptr);
    HDC dc = nullptr;
    BeginGridMetrics(false, DataWin.leftPane, dc);
    EndGridMetrics(false, DataWin.leftPane, dc);
    const int rowHeight = DataWin.metrics.rowHeight;
    ASSERT_GT(rowHeight, 3);
    const int cyH = GetSystemMetrics(SM_CYHSCROLL);
    SetClientSize(window, 400, cyH + GetEntryBarHeight() + 12 * rowHeight);
    GetVisibleRowCount(rows);
    EXPECT_EQ(rows, 10);
    SetClientSize(window, 400, 5);
    GetVisibleRowCount(rows);
    EXPECT_EQ(rows, 1);

    SetClientSize(window, 600, 300);
    const int w = DataWin.metrics.charWidth;
    const int header = GetRowHeaderWidth(DataWin.leftPane);
    EXPECT_EQ(header, w * 11 + w / 2);
    EXPECT_EQ(GetRowHeaderWidth(nullptr), 0) << "the right pane has no row numbers";
    RECT pane{};
    GetClientRect(DataWin.leftPane, &pane);
    const int columnWidth = GetColumnPixelWidth(0);
    int32_t columns = 0;
    SetPaneOrigin(DataWin.leftPane, 0, 0);
    GetVisibleColumnCount(DataWin.leftPane, columns);
    int expected = 0;
    while (header + (expected + 1) * columnWidth < pane.right)
        ++expected;
    EXPECT_EQ(columns, expected);
    // Near the end only the whole columns before 16,383 count.
    SetPaneOrigin(DataWin.leftPane, 16381, 0);
    GetVisibleColumnCount(DataWin.leftPane, columns);
    EXPECT_EQ(columns, 2);
    SetPaneOrigin(DataWin.leftPane, 16383, 0);
    GetVisibleColumnCount(DataWin.leftPane, columns);
    EXPECT_EQ(columns, 1);
    // A first column wider than the pane still counts as one.
    SetColumnWidth(5, 80);
    SetClientSize(window, 200, 300);
    SetPaneOrigin(DataWin.leftPane, 5, 0);
    GetVisibleColumnCount(DataWin.leftPane, columns);
    EXPECT_EQ(columns, 1);
}

TEST_F(DataWindowTest, TheRowScrollStepGrowsWithTheUsedRows)
{
    const struct
    {
        int32_t lastRow;
        int32_t step;
    } rows[] = {{15999, 1}, {16000, 8}, {199999, 8}, {200000, 16}, {399999, 16}, {400000, 32}};
    const int32_t kept = LastUsedRow;
    for (const auto& r : rows) {
        LastUsedRow = r.lastRow;
        EXPECT_EQ(GetRowScrollStep(), r.step) << r.lastRow;
    }
    LastUsedRow = kept;
}

TEST_F(DataWindowTest, TheCellsOwnWordDecidesItsFormatBeforeColumnRowAndFont)
{
    // Column B bold, row 3 italic and centred, the grid font plain.
    SetColumnFlags(1, kAttrBold);
    SetColumnAlignment(1, 1);
    SetRowAttributes(3, kAttrItalic | kAttrAlignCentre);
    // B2 holds a value whose word was cleared (a new cell takes the
    // column's style).
    SetCellNumber(1, 2, 1.0, -1);
    SetCellAttributes(1, 2, 0);
    SetCellNumber(2, 4, 1.0, -1);
    SetCellAttributes(2, 4, kAttrUnderline | kAttrAlignRight);
    struct Row
    {
        int32_t column;
        int32_t row;
        bool bold;
        bool italic;
        bool underline;
        int32_t alignment;
    };
    const Row rows[] = {
        {1, 2, false, false, false, 1}, // the cell's bare word beats the bold column
        {1, 7, true, false, false, 1},  // an empty cell of the column: the column's flags
        {4, 3, false, true, false, 2},  // the row's word, alignment included
        {2, 4, false, false, true, 0},  // the cell's own bits
        {6, 9, false, false, false, 0}, // nothing: the grid font
    };
    for (const Row& r : rows) {
        bool bold = true;
        bool italic = true;
        bool underline = true;
        int32_t alignment = -1;
        GetCellFormat(r.column, r.row, bold, italic, underline, alignment);
        EXPECT_EQ(bold, r.bold) << r.column << "," << r.row;
        EXPECT_EQ(italic, r.italic) << r.column << "," << r.row;
        EXPECT_EQ(underline, r.underline) << r.column << "," << r.row;
        EXPECT_EQ(alignment, r.alignment) << r.column << "," << r.row;
    }
    // A bold grid font shows bold where nothing else decides; the cell font
    // carries what the lookup says.
    DataWindowSettings.font.lfWeight = FW_BOLD;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int32_t alignment = 0;
    GetCellFormat(6, 9, bold, italic, underline, alignment);
    EXPECT_TRUE(bold);
    HFONT font = nullptr;
    CreateCellFont(2, 4, font, alignment);
    ASSERT_NE(font, nullptr);
    LOGFONTW made{};
    GetObjectW(font, sizeof made, &made);
    EXPECT_EQ(made.lfWeight, FW_NORMAL);
    EXPECT_EQ(made.lfUnderline, 1);
    EXPECT_EQ(alignment, 0);
    DeleteObject(font);
}

TEST_F(DataWindowTest, BothPanesKeepOneCurrentCellWhateverTheyScrollTo)
{
    HWND window = Open();
    ASSERT_NE(window, nullptr);
    HWND right =
        reinterpret_cast<HWND>(static_cast<intptr_t>(0x7e57)); // any handle but the left pane
    struct Step
    {
        bool left;
        int32_t first;
        int32_t offset;
    };
    const Step steps[] = {{true, 0, 3},       {false, 10, -7},   {true, 2, 0}, {false, 0, 9},
                          {true, 16000, 383}, {false, 16383, 0}, {true, 5, 5}};
    for (const Step& s : steps) {
        SetPaneOrigin(s.left ? DataWin.leftPane : right, s.first, s.offset);
        const int32_t current = s.first + s.offset;
        int32_t first = 0;
        int32_t offset = 0;
        GetPaneOrigin(DataWin.leftPane, first, offset);
        EXPECT_EQ(first + offset, current);
        GetPaneOrigin(right, first, offset);
        EXPECT_EQ(first + offset, current);
        EXPECT_EQ(CurrentColumn(), current);
    }
    EXPECT_EQ(GetPaneUndoSign(DataWin.leftPane), -1);
    EXPECT_EQ(GetPaneUndoSign(right), 1);
    // The right pane is active only while it exists.
    DataWin.leftPaneActive = false;
    EXPECT_EQ(GetActivePane(), DataWin.leftPane);
}

TEST_F(DataWindowTest, UndoingACellEditPutsTheViewBack)
{
    ASSERT_NE(Open(), nullptr);
    SetCellNumber(3, 5, 1.0, -1);
    const int32_t values[6] = {3, 2, 0, 3, 1, 2};
    ASSERT_TRUE(UndoJournal().RecordUndoStep(-1, values));
    ASSERT_TRUE(UndoJournal().RecordCellForUndo(3, 5));
    SetCellNumber(3, 5, 2.0, -1);
    ResetViewOrigin();
    SendMessageW(DataWin.dataWindow, WM_UNDO, 0, 0);
    const ViewOrigin& v = DataWin.view;
    EXPECT_EQ(
        (std::vector<int32_t>{v.firstRow, v.rowOffset, v.left.firstColumn, v.left.columnOffset,
                              v.right.firstColumn, v.right.columnOffset}),
        (std::vector<int32_t>{3, 2, 0, 3, 1, 2}));
    WCHAR text[32] = {};
    uint16_t attributes = 0;
    GetCellText(3, 5, WideSpan(text), attributes);
    EXPECT_EQ(std::u16string(text), u"1");
}

// The clipboard's text as a paste finds it.
void PutClipboardText(HWND owner, const std::u16string& text)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(WCHAR));
    auto* p = static_cast<WCHAR*>(GlobalLock(block));
    for (size_t i = 0; i < text.size(); ++i)
        p[i] = text[i];
    p[text.size()] = 0;
    GlobalUnlock(block);
    ASSERT_TRUE(OpenClipboard(owner));
    EmptyClipboard();
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
}

TEST_F(DataWindowTest, ClipboardMessagesGoToTheFieldBeingTypedIn)
{
    HWND window = Open();
    ASSERT_NE(window, nullptr);
    WCHAR old[kCellTextCapacity] = u"old";
    SetCellText(0, 1, WideSpan(old));
    HWND edit = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, window,
                                nullptr, nullptr, nullptr);
    DataWin.entryEdit = edit;
    DataWin.entryEditing = true;
    SetWindowTextW(edit, u"ab");
    SendMessageW(edit, EM_SETSEL, 2, 2);
    PutClipboardText(window, u"xy");
    // Paste from the menu (WM_COMMAND) and from the frame (WM_PASTE).
    SendMessageW(window, WM_COMMAND, 1806, 0);
    WCHAR text[64] = {};
    GetWindowTextW(edit, text, 64);
    EXPECT_EQ(std::u16string(text), u"abxy");
    EXPECT_TRUE(SeenBoxes().empty()) << "the grid's paste was not asked";
    SendMessageW(edit, EM_SETSEL, 0, 2);
    SendMessageW(window, WM_CUT, 0, 0);
    GetWindowTextW(edit, text, 64);
    EXPECT_EQ(std::u16string(text), u"xy");
    SendMessageW(window, WM_UNDO, 0, 0);
    GetWindowTextW(edit, text, 64);
    EXPECT_EQ(std::u16string(text), u"abxy") << "the field's own undo";
    uint16_t attributes = 0;
    GetCellText(0, 1, WideSpan(text), attributes);
    EXPECT_EQ(std::u16string(text), u"old") << "no cell changed under the field";
    DataWin.entryEditing = false;
    DataWin.entryEdit = nullptr;
    DestroyWindow(edit);
}

// With the real entry bar: typed text, then a click on the grid stores it
// first; the pasted text goes into the field and Enter stores "abxy".
TEST_F(DataWindowTest, APaneClickAndEnterStoreWhatTheEntryBarHolds)
{
    DataWindowSettings.showEntryBar = true;
    HWND window = Open();
    ASSERT_NE(window, nullptr);
    HWND field = DataWin.entryEdit;
    ASSERT_NE(field, nullptr);
    auto type = [field](std::u16string_view text) {
        for (char16_t ch : text)
            SendMessageW(field, WM_CHAR, ch, 1);
    };
    auto entered = [](int32_t column, int32_t row) {
        WCHAR text[kCellTextCapacity] = {};
        uint16_t attributes = 0;
        GetCellText(column, row, WideSpan(text), attributes);
        return std::u16string(text);
    };
    SendMessageW(field, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    type(u"7.25");
    EXPECT_TRUE(DataWin.entryEditing);
    const int below = GetEntryBarHeight() + 40;
    SendMessageW(DataWin.leftPane, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(80, below));
    EXPECT_FALSE(DataWin.entryEditing);
    EXPECT_EQ(entered(0, 1), u"7.25");
    EXPECT_TRUE(DataWin.leftPaneActive);

    SendMessageW(field, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    SendMessageW(field, EM_SETSEL, 0, -1);
    SendMessageW(field, WM_CLEAR, 0, 0);
    type(u"ab");
    PutClipboardText(window, u"xy");
    SendMessageW(MainWindow, WM_COMMAND, 1806, 0); // Edit > Paste from the frame
    SendMessageW(window, WM_PASTE, 0, 0);
    SendMessageW(field, WM_CHAR, VK_RETURN, 1);
    EXPECT_EQ(entered(0, 1), u"abxyxy") << "both pastes went into the typed text";
    EXPECT_EQ(entered(0, 2), u"");
    EXPECT_EQ(LastUsedColumn, 0);
}

TEST_F(DataWindowTest, SmallWindowsAndOddFontsGiveNoNegativeSizes)
{
    HWND window = Open();
    ASSERT_NE(window, nullptr);
    for (int points : {4, 28}) {
        FillLogFont(points, DEFAULT_PITCH | FF_SWISS, false, u"Arial", 5, DataWindowSettings.font);
        for (const SIZE size : {SIZE{0, 0}, SIZE{1, 1}, SIZE{300, 200}}) {
            SetClientSize(window, size.cx, size.cy);
            HDC dc = nullptr;
            BeginGridMetrics(false, DataWin.leftPane, dc);
            EndGridMetrics(false, DataWin.leftPane, dc);
            EXPECT_GT(DataWin.metrics.rowHeight, 3) << points;
            EXPECT_GE(DataWin.metrics.clientWidth, 0);
            EXPECT_GE(DataWin.metrics.clientHeight, 0);
            int32_t rows = 0;
            int32_t columns = 0;
            GetVisibleRowCount(rows);
            GetVisibleColumnCount(DataWin.leftPane, columns);
            EXPECT_GE(rows, 1);
            EXPECT_GE(columns, 1);
            for (HWND child :
                 {DataWin.leftPane, DataWin.hScrollBar, DataWin.vScrollBar, DataWin.splitterBox}) {
                const std::vector<LONG> box = Box(child);
                EXPECT_GE(box[2], 0) << points << " pt at " << size.cx << " x " << size.cy;
                EXPECT_GE(box[3], 0) << points << " pt at " << size.cx << " x " << size.cy;
            }
        }
    }
    ShowWindow(window, SW_MINIMIZE);
    QvHostRunPending();
    EXPECT_TRUE(DataWin.minimized);
    int32_t rows = 0;
    GetVisibleRowCount(rows);
    EXPECT_GE(rows, 1);
}

// Reviewed by eye: the data window in the frame's client, unsplit, the
// cell-entry bar along its top with the cell's name and the field, one row
// scroll bar at the right, the column scroll bar with the splitter box at
// its right end, and the size box.
TEST_F(DataWindowTest, TheUnsplitWindowWithTheEntryBarsPicture)
{
    DataWindowSettings.x = 0;
    DataWindowSettings.y = 0;
    DataWindowSettings.width = 420;
    DataWindowSettings.height = 260;
    DataWindowSettings.showEntryBar = true;
    DocumentSplitOn = false;
    HWND window = Open();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(DataWin.entryBar, nullptr);
    EXPECT_EQ(DataWin.rightPane, nullptr);
    UpdateWindow(window);
    QvHostRunPending();
    qvtest::ExpectWindowMatchesReference(window, QV_TEST_DATA_DIR "/data_window_unsplit.png");
}

TEST_F(DataWindowTest, AWindowThatCannotBeMadeIsError3AndLeavesNothing)
{
    HWND client = WorksheetMdiClient;
    WorksheetMdiClient = nullptr;
    AnswerBox(IDOK);
    EXPECT_EQ(ShowDataWindow(WideView(u""), true), nullptr);
    ASSERT_EQ(SeenBoxes().size(), 1u);
    EXPECT_EQ(SeenBoxes()[0], qvtest::Ui(IDS_WINDOW_NOT_CREATED));
    EXPECT_EQ(DataWin.dataWindow, nullptr);
    EXPECT_EQ(DataWin.leftPane, nullptr);
    WorksheetMdiClient = client;
}

} // namespace

namespace {

std::u16string ClipboardUnicodeText(HWND owner)
{
    std::u16string text;
    if (!OpenClipboard(owner)) return text;
    if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) {
        if (const WCHAR* data = static_cast<const WCHAR*>(GlobalLock(block))) {
            text = data;
            GlobalUnlock(block);
        }
    }
    CloseClipboard();
    return text;
}

std::u16string Entered(int32_t column, int32_t row)
{
    WCHAR text[kCellTextCapacity] = {};
    uint16_t attributes = 0;
    GetCellText(column, row, WideSpan(text), attributes);
    return text;
}

} // namespace

// The program's own pieces together: the selection's copy store, its text
// for other programs, the paste with one undo step, and a Cut whose copy
// failed keeping the cells.
TEST_F(DataWindowTest, ABlockCopiedAndPastedAndACutThatCouldNotCopy)
{
    HWND window = Open();
    ASSERT_NE(window, nullptr);
    SetCellNumber(0, 1, 1.0, -1);
    SetCellNumber(1, 1, 2.0, -1);
    SetCellNumber(0, 2, 3.0, -1);
    SetCellNumber(1, 2, 4.0, -1);
    SetSelection(0, 0, 1, 1, 2);
    SendMessageW(window, WM_COPY, 0, 0);
    EXPECT_EQ(ClipboardUnicodeText(window), u"1\t2\r\n3\t4\r\n");
    EXPECT_EQ(SendMessageW(window, kCanPasteMessage, 0, 0), 1);

    ClearSelection();
    RestoreGridView(1, 0, 3, 0, 3, 0);
    SendMessageW(window, WM_PASTE, 0, 0);
    EXPECT_EQ(Entered(3, 1), u"1");
    EXPECT_EQ(Entered(4, 2), u"4");
    int32_t code = -1;
    ASSERT_TRUE(GetUndoOperation(code));
    EXPECT_EQ(code, 9);
    SendMessageW(window, WM_UNDO, 0, 0);
    EXPECT_EQ(Entered(3, 1), u"") << "the paste taken back";

    // Text of another program, from the current cell on.
    PutClipboardText(window, u"7\t8\r\n");
    SendMessageW(window, WM_PASTE, 0, 0);
    EXPECT_EQ(Entered(3, 1), u"7");
    EXPECT_EQ(Entered(4, 1), u"8");

    // A text of 30,000 bytes or more is pasted without undo, and the steps
    // before it cannot be undone over its cells either.
    std::u16string big;
    while (big.size() * 2 < 30000) big += u"5\t6\r\n";
    PutClipboardText(window, big);
    SendMessageW(window, WM_PASTE, 0, 0);
    EXPECT_EQ(Entered(4, 1), u"6");
    EXPECT_FALSE(GetUndoOperation(code)) << "nothing is offered for undo";

    // The clipboard is held by another program: nothing is copied, so
    // nothing is cut.
    RestoreGridView(1, 0, 0, 0, 0, 0);
    QvFailNextClipboardCall(QV_CLIPBOARD_FAIL_OPEN);
    SendMessageW(window, WM_CUT, 0, 0);
    EXPECT_EQ(Entered(0, 1), u"1");
    EXPECT_EQ(ClipboardUnicodeText(window), big);
    EXPECT_TRUE(SeenBoxes().empty());
}
