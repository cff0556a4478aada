/*
 * Runs the spreadsheet's data window, an MDI child that holds one or two grid panes, scroll bars,
 * a splitter box and an entry bar. ShowDataWindow registers the classes and creates the window
 * with its children, and LayoutDataWindow places them again after each size change. Keys, commands
 * and private messages arrive in DataWindowProc, while clicks and painting arrive in
 * GridWindowProc, which passes the focus up to the data window. An open editor gets the edit
 * messages ahead of the grid. Handles, view origin and font metrics live in the shared DataWin,
 * and the pixel sizes mean nothing until BeginGridMetrics has measured the font.
 */
#include "app/worksheet/data_window.h"

#include "app/base/environment.h"
#include "app/base/fonts.h"
#include "app/base/messages.h"
#include "app/base/module_exit.h"
#include "app/base/path_names.h"
#include "app/base/pending.h"
#include "app/base/service_record.h"
#include "app/base/sorting.h"
#include "app/base/ui_strings.h"
#include "app/formula/checked_math.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/cell_editors.h"
#include "app/worksheet/cell_formatting.h"
#include "app/worksheet/column_properties.h"
#include "app/worksheet/document_hooks.h"
#include "app/worksheet/entry_bar.h"
#include "app/worksheet/grid_keys.h"
#include "app/worksheet/grid_scroll.h"
#include "app/worksheet/pending.h"
#include "app/worksheet/split_view.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/worksheet_ids.h"
#include "platform/clipboard.h"
#include "platform/controls.h"

#include <cmath>
#include <cstring>

DataWindowState DataWin{};
DataWindowOptions DataWindowSettings{};
// Client x in pixels where the left pane ends. It counts only while a right pane exists and the
// value lies left of the vertical scroll bar.
int16_t DocumentSplitPosition = 100;
// Decides whether a second pane is made, both when the children are created and when a document is
// opened.
bool DocumentSplitOn = false;

namespace {

// Empty entries stay null: each caller tests its entry, and a missing one
// does nothing or answers 0 or false.
constinit ServiceRecord<DataWindowServices> g_servicesRecord{};
// Bound once to the record's table, so entries set later through SetDataWindowServices are seen
// here without a new lookup.
constinit const DataWindowServices& g_services = g_servicesRecord.Get();
// The path the window was last shown for, the title's source while no
// document names itself.
WCHAR g_shownPath[kPathCapacity + 1] = {};

// Digits shown without the interface's own digit shapes.
constexpr UINT kLatinDigitsOption = 0x0800;

// Menu commands that reach the window as WM_APP + 2 or WM_COMMAND.
constexpr uint32_t kCommandPageSetup = 1800;
constexpr uint32_t kCommandPrint = 1801;
constexpr uint32_t kCommandUndo = 1803;
constexpr uint32_t kCommandCut = 1804;
constexpr uint32_t kCommandCopy = 1805;
constexpr uint32_t kCommandPaste = 1806;
constexpr uint32_t kCommandClear = 1807;
constexpr uint32_t kCommandSelectAll = 1808;
constexpr uint32_t kCommandFind = 1812;
constexpr uint32_t kCommandReplace = 1813;
constexpr uint32_t kCommandSort = 1815;
constexpr uint32_t kCommandFillColumn = 1816;
constexpr uint32_t kCommandColumnFormat = 1818;
constexpr uint32_t kCommandPasteText = 1863;
constexpr uint32_t kCommandTranspose = 1881;
constexpr uint32_t kCommandSummary = 1886;
constexpr uint32_t kCommandGridLines = 1891;
// The fill commands are tested as the range 1921 to 1923, so 1922 belongs to them although it has
// no constant of its own. No other command may be given a number in between.
constexpr uint32_t kCommandFillDown = 1921;
constexpr uint32_t kCommandFillSeries = 1923;
constexpr uint32_t kCommandCapture = 1924;
constexpr uint32_t kCommandExclude = 1925;
constexpr uint32_t kCommandInclude = 1926;
constexpr uint32_t kCommandFont = 1941;
constexpr uint32_t kCommandEnlargeFont = 1942;
constexpr uint32_t kCommandReduceFont = 1943;
constexpr uint32_t kCommandCellList = 1965;
constexpr uint32_t kCommandGoToCell = 1995;
constexpr uint32_t kCommandFormatDisplay = 2000;
constexpr uint32_t kCommandSortAscending = 2043;
constexpr uint32_t kCommandSortDescending = 2044;
constexpr uint32_t kCommandSaveToWord = 2046;

constexpr int32_t kHelpTopicDataWindow = 214;
// The cell-name box at the left of the entry bar, for its double click.
constexpr int32_t kNameBoxWidth = 110;
constexpr int32_t kDataWindowPopupKind = 3;
// The sign tells which pane an edit came from, see GetPaneUndoSign.
constexpr int32_t kUndoCodeEditLeft = -1;
constexpr int32_t kUndoCodeEditRight = 1;

// The cursors in the order of DataWindowState::cursors.
constexpr int32_t kGridCursorIds[4] = {IDCUR_GRID_CELL, IDCUR_GRID_COLUMN_SELECT,
                                       IDCUR_GRID_ROW_SELECT, IDCUR_GRID_COLUMN_SIZE};

constexpr WCHAR kScrollBarClass[] = u"Scrollbar";

// A remembered handle can outlive its window, so a test against null alone is not enough before a
// message or the focus is sent to it.
bool IsAlive(HWND window)
{
    return window != nullptr && IsWindow(window);
}

HINSTANCE ProgramInstance()
{
    return GetModuleHandleW(nullptr);
}

HWND FrameOwner()
{
    return WorksheetMainWindow;
}

void SetStatusIdle()
{
    if (g_services.SetStatusText != nullptr) g_services.SetStatusText(0);
}

void ApplyStates()
{
    if (g_services.ApplyCommandStates != nullptr) g_services.ApplyCommandStates(false);
}

bool RightToLeft()
{
    return g_services.RightToLeftUi != nullptr && g_services.RightToLeftUi();
}

// The grid font's description as the options hold it, measured at normal
// weight without italic and underline.
LOGFONTW PlainGridFont()
{
    LOGFONTW font = DataWindowSettings.font;
    font.lfWeight = FW_NORMAL;
    font.lfItalic = 0;
    font.lfUnderline = 0;
    return font;
}

// The window that has the user's typing while an editor is open: the entry
// bar's field or the in-cell editor; null when none is being edited.
HWND EditorBeingEdited()
{
    // The entry field is asked first, so it gets the message if both kinds of editing are flagged.
    // A flag alone does not count: the window behind it must still exist.
    if (DataWin.entryEditing && IsAlive(DataWin.entryEdit)) return DataWin.entryEdit;
    if ((DataWin.cellEditing || DataWin.listEditing) && IsAlive(DataWin.cellEditor))
        return DataWin.cellEditor;
    return nullptr;
}

// The open editor answers the frame's edit questions while it is edited;
// -1 when the grid answers.
LRESULT ForwardEditQuestion(UINT message, WPARAM wParam, LPARAM lParam, bool& forwarded)
{
    // The caller must look at the flag and not at the result, because an editor may itself answer
    // 0.
    HWND editor = EditorBeingEdited();
    forwarded = editor != nullptr;
    return forwarded ? SendMessageW(editor, message, wParam, lParam) : 0;
}

void ClearMouseState()
{
    ResetDragSelectionState();
}

HWND CreateChild(const WCHAR* className, DWORD style, DWORD exStyle, int32_t id, HWND parent)
{
    // For a child window the menu parameter carries the child's id. Size and place stay 0 until
    // LayoutDataWindow moves the child.
    return CreateWindowExW(exStyle, className, u"", style, 0, 0, 0, 0, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ProgramInstance(),
                           nullptr);
}

// The panes lie above the entry bar and leave its strip unpainted, so that
// the bar shows through them. Here every window keeps a picture of its own
// and an unpainted strip would cover the bar: the pane's shape leaves the
// strip out instead.
void ShapePaneBelowBar(HWND pane, int32_t width, int32_t height, int32_t barHeight)
{
    if (pane == nullptr) return;
    if (barHeight <= 0) {
        // A null region takes the shape away, so the whole pane shows again once the bar has no
        // height.
        SetWindowRgn(pane, nullptr, TRUE);
        return;
    }
    const int32_t w = width < 0 ? 0 : width;
    // A pane lower than the bar gets an empty region. Without this bound the bottom edge would lie
    // above the top edge and the region would cover part of the strip.
    const int32_t h = height < barHeight ? barHeight : height;
    // The system owns the region after a successful call, so it must not be deleted or used again
    // here.
    SetWindowRgn(pane, CreateRectRgn(0, barHeight, w, h), TRUE);
}

void MoveChild(HWND window, int32_t x, int32_t y, int32_t width, int32_t height)
{
    // In a very small window the layout arithmetic goes below zero, so negative sizes are raised
    // to 0.
    if (window != nullptr)
        MoveWindow(window, x, y, width < 0 ? 0 : width, height < 0 ? 0 : height, TRUE);
}

bool EnsureClass(const WCHAR* className, UINT style, WNDPROC procedure, HICON icon, HCURSOR cursor,
                 HBRUSH background)
{
    WNDCLASSW existing{};
    // A class that is already registered counts as success and keeps its first icon, cursor and
    // brush. This lets ShowDataWindow register on every call.
    if (GetClassInfoW(ProgramInstance(), className, &existing)) return true;
    WNDCLASSW wc{};
    wc.style = style;
    wc.lpfnWndProc = procedure;
    wc.hInstance = ProgramInstance();
    wc.hIcon = icon;
    wc.hCursor = cursor;
    wc.hbrBackground = background;
    wc.lpszClassName = className;
    return RegisterClassW(&wc) != 0;
}

// Every field but the first row 0.
void ResetView()
{
    DataWin.view = ViewOrigin{};
    // Rows count from 1, so with every offset at 0 CurrentRow gives 1 and CurrentColumn gives 0.
    DataWin.view.firstRow = 1;
}

void RunDataCommand(HWND window, uint32_t command);
LRESULT AnswerPrivateMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                             bool& handled);

void OnCreate()
{
    DataWin.cellEditing = false;
    ClearMouseState();
    DataWin.frameShown = true;
    LOGFONTW font = DataWindowSettings.font;
    // The font belongs to DataWin until OnDestroy deletes it. BeginGridMetrics selects it for
    // drawing.
    DataWin.gridFont = CreateFontIndirectW(&font);
}

// The window and its children as none, and no editing under way.
void ForgetWindowsAndEditing()
{
    DataWin.dataWindow = nullptr;
    DataWin.leftPane = nullptr;
    DataWin.rightPane = nullptr;
    DataWin.splitterBox = nullptr;
    DataWin.vScrollBar = nullptr;
    DataWin.hScrollBar = nullptr;
    DataWin.sizeBox = nullptr;
    DataWin.entryBar = nullptr;
    DataWin.entryLabel = nullptr;
    DataWin.entryEdit = nullptr;
    DataWin.cellEditor = nullptr;
    DataWin.entryEditing = false;
    DataWin.cellEditing = false;
    DataWin.listEditing = false;
}

void OnDestroy()
{
    // Must come first: the children still exist while the parent handles WM_DESTROY, so a value
    // typed in the entry field can still be committed. Once the handles are forgotten,
    // EndCellEditing would find nothing to end.
    EndCellEditing();
    if (DataWin.gridFont != nullptr) DeleteObject(DataWin.gridFont);
    DataWin.gridFont = nullptr;
    // Its children go with it.
    ForgetWindowsAndEditing();
}

void OnSetFocus(HWND window)
{
    if (g_services.SetLastActiveWindow != nullptr) g_services.SetLastActiveWindow(window);
    UpdateWindow(window);
    // The window takes the focus only on behalf of an open editor, if there is one, so typing goes
    // on there after a click on a pane or the title bar. The in-cell editor comes before the entry
    // field.
    if (DataWin.cellEditor != nullptr && IsAlive(DataWin.cellEditor)) {
        SetFocus(DataWin.cellEditor);
    } else if (DataWin.entryEditing && IsAlive(DataWin.entryEdit)) {
        SetFocus(DataWin.entryEdit);
    }
    SetStatusIdle();
}

void OnMove(LPARAM lParam)
{
    // The place of a minimised window is not stored, so the settings keep the last real position.
    if (DataWin.minimized) return;
    // The message gives the client corner as two signed 16-bit halves. The cast keeps positions
    // left of or above the MDI client negative.
    const int32_t x = static_cast<int16_t>(LOWORD(lParam));
    const int32_t y = static_cast<int16_t>(HIWORD(lParam));
    // The settings hold the outer corner, so the frame and the caption are taken off. With a frame
    // of 4 and a caption of 19, a client corner at (104, 122) is stored as (100, 100).
    DataWindowSettings.x = static_cast<int16_t>(x - GetSystemMetrics(SM_CXFRAME));
    DataWindowSettings.y =
        static_cast<int16_t>(y - GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYFRAME) + 1);
    SetStatusIdle();
}

void OnSize(HWND window, WPARAM wParam)
{
    DataWindowSettings.maximized = wParam == SIZE_MAXIMIZED;
    // Set before the layout and the command states are refreshed; OnMove and EditMode also read
    // it.
    DataWin.minimized = wParam == SIZE_MINIMIZED;
    // A minimised window would report the size of its icon form, so only the restored and
    // maximised sizes are kept.
    if (wParam == SIZE_RESTORED || wParam == SIZE_MAXIMIZED) {
        RECT outer{};
        GetWindowRect(window, &outer);
        DataWindowSettings.width = static_cast<int16_t>(outer.right - outer.left);
        DataWindowSettings.height = static_cast<int16_t>(outer.bottom - outer.top);
        DataWin.lastWidth = DataWindowSettings.width;
        DataWin.lastHeight = DataWindowSettings.height;
    }
    LayoutDataWindow(window);
    ApplyStates();
}

void OnMouseWheel(WPARAM wParam)
{
    const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
    // The whole key state is compared, so only Ctrl by itself changes the font size. Ctrl together
    // with Shift or a mouse button scrolls as usual.
    if (GET_KEYSTATE_WPARAM(wParam) == MK_CONTROL) {
        if (delta > 0) {
            EnlargeGridFont(DataWin.dataWindow);
        } else {
            ReduceGridFont(DataWin.dataWindow);
        }
        return;
    }
    // Both panes share one first row, so the rows are scrolled through the left pane whichever
    // pane is active. One message moves one line step, whatever the size of the delta.
    ScrollGrid(DataWin.leftPane, nullptr, kScrollRows, delta > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
}

// The clipboard and undo messages act on the editor being edited, so that
// a paste goes into the typed text rather than into the grid under it
// (where the editor's commit would then overwrite it).
LRESULT OnEditMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // While an editor is open the message ends here and the grid is not touched, not even for
    // undo.
    if (HWND editor = EditorBeingEdited()) return SendMessageW(editor, message, wParam, lParam);
    HWND pane = GetActivePane();
    switch (message) {
    case WM_UNDO:
        if (g_services.UndoLastStep != nullptr) g_services.UndoLastStep();
        RefreshGridPanes(kRefreshAll);
        ApplyStates();
        break;
    case WM_CUT:
        // A cut deletes only what the clipboard holds now.
        if (CopyCells(pane)) DeleteCellContents(pane, kUndoCut);
        break;
    case WM_COPY: CopyCells(pane); break;
    case WM_PASTE: PasteCells(pane, false); break;
    case WM_CLEAR: DeleteCellContents(pane, kUndoClear); break;
    default: break;
    }
    (void)window;
    return 0;
}

void OnCommand(HWND window, WPARAM wParam, LPARAM lParam)
{
    // The entry field is this window's child: its notices go on to the bar.
    if (lParam != 0 && HandleEntryFieldCommand(wParam, lParam)) return;
    // The edit commands are sent back to the window as the standard messages, so a menu command
    // and a message from elsewhere take the same path through OnEditMessage, including the
    // hand-over to an open editor.
    switch (LOWORD(wParam)) {
    case kCommandUndo: SendMessageW(window, WM_UNDO, 0, 0); break;
    case kCommandCut: SendMessageW(window, WM_CUT, 0, 0); break;
    case kCommandCopy: SendMessageW(window, WM_COPY, 0, 0); break;
    case kCommandPaste: SendMessageW(window, WM_PASTE, 0, 0); break;
    case kCommandClear: SendMessageW(window, WM_CLEAR, 0, 0); break;
    case kCommandSelectAll: SendMessageW(window, kSelectAllMessage, 0, 0); break;
    default: break;
    }
}

// The kind is 0 for the general sort command, 1 for ascending and 2 for descending. Editing ends
// first, because an editor left open would stay over a cell whose row may move. The panes are
// repainted only if the sort reports that it did something.
void SortAndRepaint(HWND pane, int32_t kind)
{
    EndCellEditing();
    if (SortRowsCommand(pane, kind)) RefreshGridPanes(kRefreshData);
}

// Runs a menu command on the active pane, which is looked up once at the start. Most commands that
// read or change cells end the editing first, so that no half-typed value stays open while they
// work. A number that matches nothing here is ignored.
void RunDataCommand(HWND window, uint32_t command)
{
    HWND pane = GetActivePane();
    switch (command) {
    case kCommandPageSetup:
        if (g_services.RunPageSetupDialog != nullptr) g_services.RunPageSetupDialog();
        break;
    case kCommandPrint:
        EndCellEditing();
        PrintSpreadsheetCommand(window);
        break;
    case kCommandFind:
    case kCommandReplace:
        EndCellEditing();
        // Find and replace share one command, and the flag tells it which of the two was chosen.
        FindReplaceCommand(pane, command == kCommandReplace);
        break;
    case kCommandSort: SortAndRepaint(pane, 0); break;
    case kCommandSortAscending: SortAndRepaint(pane, 1); break;
    case kCommandSortDescending: SortAndRepaint(pane, 2); break;
    case kCommandFillColumn:
        EndCellEditing();
        FillColumnCommand(pane);
        break;
    case kCommandColumnFormat:
        EndCellEditing();
        RunColumnFormatCommand(pane);
        break;
    // The flag asks for text, where the WM_PASTE path passes false. This command goes straight to
    // the grid and is not offered to an open editor first.
    case kCommandPasteText: PasteCells(pane, true); break;
    case kCommandTranspose:
        EndCellEditing();
        // The steps before a transposition cannot be undone after it; one
        // that did nothing keeps them.
        if (TransposeCells(window) && IsWorksheetUndoJournalFilled()) {
            const int32_t none[6] = {};
            UndoJournal().RecordUndoStep(kUndoReset, none);
        }
        break;
    case kCommandSummary:
        EndCellEditing();
        SummaryStatisticsCommand();
        break;
    case kCommandGridLines:
        DataWindowSettings.gridLines = !DataWindowSettings.gridLines;
        RefreshGridPanes(kRefreshAll);
        break;
    case kCommandCapture:
        if (g_services.CaptureWindowToFile != nullptr) g_services.CaptureWindowToFile(window);
        break;
    case kCommandExclude:
    case kCommandInclude:
        EndCellEditing();
        SetExclusionMark(pane, command == kCommandExclude);
        break;
    case kCommandFont:
        EndCellEditing();
        if (DataWin.cellEditor != nullptr && IsAlive(DataWin.cellEditor)) {
            SetFocus(DataWin.cellEditor);
        } else {
            RunGridFontDialog(window);
        }
        break;
    case kCommandEnlargeFont:
        EndCellEditing();
        EnlargeGridFont(window);
        break;
    case kCommandReduceFont:
        EndCellEditing();
        ReduceGridFont(window);
        break;
    case kCommandCellList: OpenCellComboBox(pane); break;
    case kCommandGoToCell: GoToCellCommand(pane); break;
    case kCommandFormatDisplay: UpdateFormatToolbarForCell(pane); break;
    case kCommandSaveToWord: SaveWorksheetToWord(); break;
    default:
        // The number becomes a kind from 1 to 3, so command 1922 gives 1922 - 1921 + 1 = 2.
        if (command >= kCommandFillDown && command <= kCommandFillSeries) {
            EndCellEditing();
            FillSelection(static_cast<int32_t>(command - kCommandFillDown + 1));
        }
        break;
    }
}

// Brings an existing window in line with a newly opened document. The second pane is created or
// destroyed before the layout, since the layout divides the width by whether a right pane exists.
// The repaint comes last, when the view, font and places are all settled.
void OnDocumentOpened(HWND window)
{
    SetDataWindowTitle(window);
    ResetView();
    if (DocumentSplitOn) {
        CreateSecondPane();
    } else if (DataWin.rightPane != nullptr) {
        DestroySecondPane();
    }
    RecreateGridFont(window);
    LayoutDataWindow(window);
    RefreshGridPanes(kRefreshAll);
}

// Answers 0 when nothing is being edited or the window is minimised, 1 for an in-cell editor
// outside caret mode, and 2 for caret mode. Typing in the entry bar counts as 2.
int32_t EditMode()
{
    if (DataWin.minimized) return 0;
    if (DataWin.entryEditing) return 2;
    if (DataWin.cellEditor != nullptr && IsAlive(DataWin.cellEditor))
        return IsCellEditorInCaretMode() ? 2 : 1;
    return 0;
}

// Tells the frame which edit commands are possible. An open editor answers for itself, and
// otherwise the active pane does. Cutting and selecting all are tested alike with kind 1 and
// copying with kind 2, while clearing is possible whenever the grid answers.
LRESULT AnswerEditQuestion(UINT message, WPARAM wParam, LPARAM lParam)
{
    bool forwarded = false;
    const LRESULT answer = ForwardEditQuestion(message, wParam, lParam, forwarded);
    if (forwarded) return answer;
    HWND pane = GetActivePane();
    // Stays 0 when the undo service is missing, and that is then the answer for the undo
    // operation.
    int32_t code = 0;
    switch (message) {
    case kCanCutMessage:
    case kCanSelectAllMessage: return CanCutOrCopy(pane, 1) ? 1 : 0;
    case kCanCopyMessage: return CanCutOrCopy(pane, 2) ? 1 : 0;
    case kCanPasteMessage: return CanPasteCells() ? 1 : 0;
    case kCanUndoMessage:
        return g_services.GetUndoOperation != nullptr && g_services.GetUndoOperation(code) ? 1 : 0;
    case kCanClearMessage: return 1;
    case kUndoOperationMessage:
        if (g_services.GetUndoOperation != nullptr) g_services.GetUndoOperation(code);
        return code;
    default: return 0;
    }
}

// Handles the program's own messages. The flag tells DataWindowProc whether the message was one of
// these, because 0 is a valid answer to many of them. Only an unhandled message goes on to the
// default procedure.
LRESULT AnswerPrivateMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool& handled)
{
    handled = true;
    HWND pane = GetActivePane();
    switch (message) {
    case kDataCommandMessage: RunDataCommand(window, static_cast<uint32_t>(wParam)); return 0;
    case kMessageDocumentOpened: OnDocumentOpened(window); return 0;
    case kInsertDeleteMessage:
        SetCursor(LoadCursorByKind(1));
        EndCellEditing();
        // The panes are repainted only after a change. The cursor is set back on both paths.
        if (InsertDeleteCommand(pane, static_cast<int32_t>(wParam))) RefreshGridPanes(kRefreshAll);
        SetCursor(LoadCursorByKind(0));
        return 0;
    case kDocumentMergedMessage: RefreshGridPanes(kRefreshAll); return 0;
    case kContextHelpMessage:
        if (g_services.ShowHelpTopic != nullptr) g_services.ShowHelpTopic(kHelpTopicDataWindow);
        return 1;
    case kWindowKindMessage: return kDataWindowKind;
    case kFileNameChangedMessage: SetDataWindowTitle(window); return 0;
    case kSelectAllMessage: SelectUsedArea(pane); return 0;
    case kCancelMouseMessage: ResetDragSelectionState(); return 0;
    case kMessageWorksheetClearing: EndCellEditing(); return 0;
    case kFormatToolbarMessage: HandleFormatToolbarCommand(window, wParam, lParam); return 0;
    case kCanCutMessage:
    case kCanCopyMessage:
    case kCanPasteMessage:
    case kCanUndoMessage:
    case kCanClearMessage:
    case kUndoOperationMessage:
    case kCanSelectAllMessage: return AnswerEditQuestion(message, wParam, lParam);
    case kSplitMessage:
        // The splitter box does the work. The message is dropped while the box does not exist.
        if (DataWin.splitterBox != nullptr)
            SendMessageW(DataWin.splitterBox, message, wParam, lParam);
        return 0;
    case kMessageShowCase:
        // The two numbers are handed over in reverse order, lParam before wParam.
        GoToCell(pane, static_cast<int32_t>(lParam), static_cast<int32_t>(wParam), true);
        return 0;
    case kSelectionShapeMessage: return GetSelectionShape();
    case kSelectionKindMessage: return GetSelectionKindCode(pane);
    case kCurrentCellExcludedMessage: return IsCurrentCellExcluded(pane) ? 1 : 0;
    case kCurrentCellQueryMessage:
        // lParam must point to room for two 32-bit numbers, which receive the column and then the
        // row. A null pointer is ignored.
        if (lParam != 0) {
            int32_t* cell = reinterpret_cast<int32_t*>(lParam);
            cell[0] = CurrentColumn();
            cell[1] = CurrentRow();
        }
        return 0;
    case kEntryBarOptionMessage: return ApplyEntryBarOption() ? 1 : 0;
    case kEditModeMessage: return EditMode();
    // Neither state answers 0, so the sender can tell grid lines switched off from a window that
    // does not know the question.
    case kGridLinesCheckMessage: return DataWindowSettings.gridLines ? 2 : 1;
    case kRecoveryCopyQuery: return 0;
    default: handled = false; return 0;
    }
}

void OnGridPaint(HWND pane)
{
    RECT update{};
    // Without an update area there is nothing to draw, and the default procedure settles the
    // message.
    if (!GetUpdateRect(pane, &update, FALSE)) {
        DefWindowProcW(pane, WM_PAINT, 0, 0);
        return;
    }
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(pane, &ps);
    IntersectClipRect(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom);
    ToggleCurrentCellFrame(pane, dc, false);
    PaintGrid(pane, dc, ps.rcPaint);
    EndPaint(pane, &ps);
    // PaintGrid has just drawn the pane anew, so text still being typed in the entry field is put
    // back into its cell. This must follow the painting, or the grid would cover it.
    if (DataWin.entryEditing && IsAlive(DataWin.entryEdit)) {
        WCHAR text[kCellTextCapacity] = {};
        GetWindowTextW(DataWin.entryEdit, text, kCellTextCapacity);
        ShowEntryTextInCell(pane, WideView(text));
    }
}

// What every click on a pane does first, before the mouse module's work:
// a value typed in the entry bar is stored, the pane becomes the active one
// with the focus, and the command states and the format display follow.
// Over the entry bar's strip nothing more happens, except that a double
// click on the cell's name opens Go to cell.
void OnGridClick(HWND pane, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The commit must come before the mouse work, which can move the current cell. The value would
    // otherwise be stored while another cell is current.
    if (DataWin.entryEditing && IsAlive(DataWin.entryEdit))
        SendMessageW(DataWin.entryEdit, kDataCommandMessage, kEntryCommitRequest, 0);
    DataWin.leftPaneActive = IsLeftPane(pane);
    SetFocus(pane);
    ApplyStates();
    UpdateFormatToolbarForCell(pane);
    const int32_t x = GET_X_LPARAM(lParam);
    const int32_t y = GET_Y_LPARAM(lParam);
    if (y < GetEntryBarHeight()) {
        if (message == WM_LBUTTONDBLCLK && x < kNameBoxWidth) GoToCellCommand(pane);
        return;
    }
    HandleGridMouse(pane, message, wParam, lParam);
}

// Copies what is typed in the cell to the entry bar. The texts are compared first so that a field
// which already shows the same text is not written again. If the field is gone, its text counts as
// empty.
void OnGridEditorChanged(HWND editor)
{
    WCHAR typed[kCellTextCapacity] = {};
    WCHAR shown[kCellTextCapacity] = {};
    GetWindowTextW(editor, typed, kCellTextCapacity);
    if (IsAlive(DataWin.entryEdit)) GetWindowTextW(DataWin.entryEdit, shown, kCellTextCapacity);
    if (std::u16string_view(typed) != std::u16string_view(shown)) SetEntryBarText(WideView(typed));
}

} // namespace

// Service table.

void SetDataWindowServices(const DataWindowServices& services)
{
    g_servicesRecord.Set(services);
}
bool IsDataWindowServicesFilled()
{
    return g_servicesRecord.IsFilled();
}
const DataWindowServices& DataWindowServicesTable()
{
    return g_services;
}

// Module lifecycle.

// The settings a first run begins with; the options file replaces them.
void SetDefaultDataWindowSettings()
{
    // Clears every option before the few defaults are set, so nothing of earlier settings is left
    // over.
    DataWindowSettings = DataWindowOptions{};
    DataWindowSettings.showEntryBar = true;
    DataWindowSettings.enterMovesDown = true;
    DataWindowSettings.gridLines = true;
    constexpr WCHAR kFace[] = u"Arial";
    FillLogFont(10, DEFAULT_PITCH | FF_SWISS, false, kFace, 5, DataWindowSettings.font);
}

void InitDataWindowModule()
{
    // Registered first, so the cursors loaded later are released when the program ends.
    RegisterModuleExit(FinishDataWindowModule);
    SetDefaultDataWindowSettings();
    InitDataWindowState();
    // Null marks a cursor as not loaded, which makes RegisterDataWindowClass load it.
    for (HCURSOR& cursor : DataWin.cursors)
        cursor = nullptr;
    DataWin.colourSwapMode = true;
}

// Puts the shared state back to its start. The window handles are only forgotten and no window is
// destroyed, so this must run while the data window does not exist.
void InitDataWindowState()
{
    // Registering a name again gives the same format number, so running this more than once
    // changes nothing.
    DataWin.cellFormat = RegisterClipboardFormatW(u"QuorvelCell");
    DataWin.cellsFormat = RegisterClipboardFormatW(u"QuorvelCells");
    ForgetWindowsAndEditing();
    ResetFillColumnChoices();
    DataWin.entryChangesAreTyping = true;
    // The hooks may not be set yet when the module starts, hence the test.
    if (IsWorksheetDocumentHooksFilled()) DocumentHooks().SetDocumentModified(false);
    ResetView();
    ResetSortOrder();
    ResetHeaderHighlightCaches();
    // 0 could be a real index or coordinate, so -1 stands for none here and in the splitter state.
    DataWin.mouse.hoverIndex = -1;
    DataWin.splitter.trackX = -1;
}

void FinishDataWindowModule()
{
    for (HCURSOR& cursor : DataWin.cursors) {
        if (cursor != nullptr) DestroyCursor(cursor);
        cursor = nullptr;
    }
}

bool RegisterDataWindowClass()
{
    for (int i = 0; i < 4; ++i) {
        // Only cursors still null are loaded, so a later call can make up for a resource library
        // that was not there before. Without the library the class is still registered, just
        // without its icon.
        if (DataWin.cursors[i] == nullptr && SharedResourceLibrary != nullptr)
            DataWin.cursors[i] =
                LoadCursorW(SharedResourceLibrary, MAKEINTRESOURCEW(kGridCursorIds[i]));
    }
    HICON icon = SharedResourceLibrary != nullptr
                     ? LoadIconW(SharedResourceLibrary, MAKEINTRESOURCEW(IDI_DATA_WINDOW))
                     : nullptr;
    return EnsureClass(kDataWindowClass, 0, DataWindowProc, icon, LoadCursorW(nullptr, IDC_ARROW),
                       GetSysColorBrush(COLOR_BTNFACE));
}

bool RegisterGridClass()
{
    // CS_DBLCLKS is needed for the double click that OnGridClick answers. The class has no cursor,
    // because the system would otherwise restore it whenever the mouse moves, and no brush, so the
    // background is not erased before PaintGrid draws.
    return EnsureClass(kGridPaneClass, CS_DBLCLKS, GridWindowProc, nullptr, nullptr, nullptr);
}

bool RegisterSplitterBoxClass()
{
    return EnsureClass(kSplitterBoxClass, CS_DBLCLKS, SplitterBoxProc, nullptr,
                       LoadCursorByKind(20), GetSysColorBrush(COLOR_BTNFACE));
}

void ResetViewOrigin()
{
    ResetView();
}

// Shows the data window for a path, either by bringing the existing one forward or by creating it.
// Returns null after an error message if a class cannot be registered or the window cannot be
// made. With resetView false the existing window keeps its scroll position and is not repainted
// here.
HWND ShowDataWindow(WideView documentPath, bool resetView)
{
    CopyString(WideSpan(g_shownPath), documentPath);
    if (g_services.LoadSpreadsheetColours != nullptr) g_services.LoadSpreadsheetColours();
    // Must be set before the next call, which is made for its side effect alone:
    // GetSelectionColour can switch the mode off but does not switch it on again.
    DataWin.colourSwapMode = true;
    GetSelectionColour();
    if (DataWin.cellEditor != nullptr && IsAlive(DataWin.cellEditor))
        DestroyWindow(DataWin.cellEditor);
    if (resetView) ResetView();
    if (!RegisterDataWindowClass() || !RegisterGridClass() || !RegisterSplitterBoxClass()) {
        ShowErrorMessage(FrameOwner(), kWindowClassNotRegisteredMessage);
        return nullptr;
    }
    // Width of the row numbers in characters, with room to spare around the digits. A sheet of
    // 1000000 rows would give 6 + 5 = 11.
    DataWin.rowHeaderChars =
        static_cast<int32_t>(CheckedLog10(static_cast<double>(kSheetRows))) + 5;
    if (IsAlive(DataWin.dataWindow)) {
        HWND window = DataWin.dataWindow;
        if (IsIconic(window)) ShowWindow(window, SW_SHOWNORMAL);
        BringWindowToTop(window);
        SetFocus(window);
        if (resetView) RefreshGridPanes(kRefreshAll);
        return window;
    }
    // Copies, so that the fitting service adjusts the values for this window without writing into
    // the settings itself.
    int32_t x = DataWindowSettings.x;
    int32_t y = DataWindowSettings.y;
    int32_t width = DataWindowSettings.width;
    int32_t height = DataWindowSettings.height;
    if (g_services.FitChildWindowRect != nullptr)
        g_services.FitChildWindowRect(WorksheetMdiClient, DataWindowSettings.maximized, x, y, width,
                                      height);
    // This style makes an ordinary CreateWindowExW call produce an MDI child, and it requires the
    // MDI client as the parent. Without a client the creation is skipped and takes the same error
    // path as a failed one.
    DWORD exStyle = WS_EX_MDICHILD;
    if (RightToLeft()) exStyle |= WS_EX_RTLREADING;
    HWND window = WorksheetMdiClient == nullptr
                      ? nullptr
                      : CreateWindowExW(exStyle, kDataWindowClass, u"", 0, x, y, width, height,
                                        WorksheetMdiClient, nullptr, ProgramInstance(), nullptr);
    if (window == nullptr) {
        ShowErrorMessage(FrameOwner(), kWindowNotCreatedMessage);
        return nullptr;
    }
    // WM_CREATE and WM_SIZE can already have run inside the creation call, when the children were
    // still null. This is why the moving helpers pass over null windows. The handle is stored
    // before the children are made, since the panes pass the focus to it.
    DataWin.dataWindow = window;
    SetDataWindowTitle(window);
    CreateDataWindowChildren(window);
    UpdateGridScrollBars();
    // A window stored maximised was fitted at the client's margin; the MDI
    // client gives it its style, so it opens like any document window.
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    SetFocus(window);
    return window;
}

void RefreshDataWindow()
{
    if (IsAlive(DataWin.dataWindow)) RefreshGridPanes(kRefreshAll);
}

// Creates the children with no size and then lays them out. The entry bar comes before the layout,
// which starts the grid area below the bar's height. The second pane also has to exist by then, or
// the layout would use the undivided form.
void CreateDataWindowChildren(HWND dataWindow)
{
    UpdateUsedExtent();
    const DWORD child = WS_CHILD | WS_VISIBLE;
    DataWin.sizeBox = CreateChild(kScrollBarClass, child | SBS_SIZEBOX, 0, kSizeBoxId, dataWindow);
    DataWin.vScrollBar =
        CreateChild(kScrollBarClass, child | SBS_VERT, 0, kVScrollBarId, dataWindow);
    if (DataWin.vScrollBar != nullptr) SetScrollRange(DataWin.vScrollBar, SB_CTL, 0, 200, FALSE);
    DataWin.hScrollBar =
        CreateChild(kScrollBarClass, child | SBS_HORZ, 0, kHScrollBarId, dataWindow);
    if (DataWin.hScrollBar != nullptr) SetScrollRange(DataWin.hScrollBar, SB_CTL, 0, 200, FALSE);
    DataWin.splitterBox = CreateChild(kSplitterBoxClass, child | WS_CLIPSIBLINGS, 0, 0, dataWindow);
    DataWin.leftPane =
        CreateChild(kGridPaneClass, child, RightToLeft() ? WS_EX_RTLREADING : 0, 0, dataWindow);
    if (DocumentSplitOn) CreateSecondPane();
    CreateEntryBar(dataWindow);
    LayoutDataWindow(dataWindow);
    for (HWND shown : {DataWin.vScrollBar, DataWin.hScrollBar, DataWin.splitterBox, DataWin.sizeBox,
                       DataWin.leftPane, DataWin.rightPane}) {
        if (shown != nullptr) ShowWindow(shown, SW_SHOW);
    }
    PlaceEntryBar();
}

// Places all children from the client size. Take a client of 800 by 600, scroll bars of 17 and a
// bar height of 24. The grid bottom is 583 and the vertical bar starts at x 784. With a split at
// 300, the left pane is 300 wide, and the right pane starts at 304 and is 480 wide, ending at 784
// where the vertical bar begins.
void LayoutDataWindow(HWND dataWindow)
{
    if (dataWindow == nullptr) return;
    RECT rc{};
    GetClientRect(dataWindow, &rc);
    const int32_t cxV = GetSystemMetrics(SM_CXVSCROLL);
    int32_t cyH = GetSystemMetrics(SM_CYHSCROLL);
    // A client lower than the scroll bar gives the bar no height, so the grid bottom does not
    // become negative.
    if (rc.bottom - rc.top < cyH) cyH = 0;
    const int32_t gridBottom = rc.bottom - cyH;
    const int32_t T = GetEntryBarHeight();
    MoveChild(DataWin.vScrollBar, rc.right - cxV + 1, T, cxV, gridBottom + 2 - T);
    if (!IsZoomed(dataWindow)) {
        MoveChild(DataWin.sizeBox, rc.right - cxV + 1, gridBottom, cxV, cyH);
    } else {
        // A maximised window cannot be sized by dragging, so its size box is moved outside the
        // client area with no size.
        MoveChild(DataWin.sizeBox, rc.right + 1, rc.bottom + 1, 0, 0);
    }
    int32_t availW = rc.right - rc.left + 1 - cxV;
    // Both conditions are needed: a stored position can lie beyond a window that has become
    // narrower, and it remains stored when there is no second pane.
    if (DocumentSplitPosition < availW && DataWin.rightPane != nullptr) {
        availW = DocumentSplitPosition;
        MoveChild(DataWin.hScrollBar, 0, gridBottom + 1, availW, cyH);
        MoveChild(DataWin.splitterBox, availW, T, 5, rc.bottom);
    } else {
        MoveChild(DataWin.hScrollBar, 0, gridBottom + 1, availW - 4, cyH);
        // Undivided, the splitter box sits at the right end of the horizontal bar. In the example
        // the bar is 780 wide and the box runs from 779 to 784.
        MoveChild(DataWin.splitterBox, availW - 5, gridBottom + 1, 5, cyH - 1);
    }
    MovePane(DataWin.leftPane, 0, 0, availW, gridBottom + 1);
    // The shape is in pane coordinates and must follow the same width and height as the move
    // above.
    ShapePaneBelowBar(DataWin.leftPane, availW, gridBottom + 1, T);
    // Negative when the split lies too far right, for example 784 - 800 - 4 = -20. MovePane and
    // ShapePaneBelowBar both raise that to 0.
    const int32_t rightWidth = (rc.right - cxV + 1) - DocumentSplitPosition - 4;
    // This pane reaches the bottom of the client, because hScrollBar spans only the left part. Its
    // own horizontal scroll messages arrive in GridWindowProc.
    MovePane(DataWin.rightPane, availW + 4, 0, rightWidth, rc.bottom + 1);
    ShapePaneBelowBar(DataWin.rightPane, rightWidth, rc.bottom + 1, T);
    PlaceEntryBar();
    UpdateHeaderHighlights();
}

void MovePane(HWND window, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (window == nullptr) return;
    MoveWindow(window, x, y, width < 0 ? 0 : width, height < 0 ? 0 : height, TRUE);
    // Paints at once rather than when the queue is empty, which is the difference from MoveChild.
    UpdateWindow(window);
}

void SetDataWindowTitle(HWND window)
{
    if (window == nullptr) return;
    WCHAR title[kNameCapacity] = {};
    // When the service exists, its answer decides even if it is empty, and the title is then that
    // of an unnamed document. The remembered path is used only while the service is missing.
    const WideView path = g_services.DocumentFileName != nullptr ? g_services.DocumentFileName()
                                                                 : WideView(g_shownPath);
    if (path.length() > 0) {
        GetFileNameFromPath(path, true, WideSpan(title));
    } else {
        LoadUiString(IDS_UNNAMED_DOCUMENT, WideSpan(title));
    }
    SetWindowTextW(window, title);
}

// Ends whichever editing is under way and does nothing if there is none. An in-cell editor is
// closed by destroying its window, and the entry field is asked to commit its value. Only one of
// the two is handled, the in-cell editor first.
void EndCellEditing()
{
    if (DataWin.cellEditor != nullptr && IsAlive(DataWin.cellEditor)) {
        DestroyWindow(DataWin.cellEditor);
        // DestroyWindow returns after the editor has handled its own destruction, so the handle is
        // still valid during that time and is cleared only afterwards.
        DataWin.cellEditor = nullptr;
    } else if (DataWin.entryEditing && IsAlive(DataWin.entryEdit)) {
        SendMessageW(DataWin.entryEdit, WM_APP + 2, kEntryCommitRequest, 0);
    }
}

LRESULT CALLBACK DataWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: OnCreate(); return DefMDIChildProcW(window, message, wParam, lParam);
    case WM_DESTROY: OnDestroy(); return 0;
    case WM_NCDESTROY:
        if (WorksheetMainWindow != nullptr)
            SendMessageW(WorksheetMainWindow, kActiveChildNotice, 0, 0);
        return DefMDIChildProcW(window, message, wParam, lParam);
    case WM_MDIACTIVATE:
        // wParam names the child that loses activation. If it is not this window, this window is
        // the one being activated, and the main window gets 1 with the window kind.
        if (WorksheetMainWindow != nullptr)
            SendMessageW(WorksheetMainWindow, kActiveChildNotice,
                         reinterpret_cast<HWND>(wParam) != window ? 1 : 0, kDataWindowKind);
        // Hover marks from before the switch no longer fit the mouse position.
        DataWin.mouse.overBorder = false;
        DataWin.mouse.hoverZoneColumn = false;
        DataWin.mouse.hoverZoneRow = false;
        return DefMDIChildProcW(window, message, wParam, lParam);
    case WM_SETFOCUS: {
        // The MDI default goes first, so that OnSetFocus has the last word and can pass the focus
        // to an open editor.
        const LRESULT result = DefMDIChildProcW(window, message, wParam, lParam);
        OnSetFocus(window);
        return result;
    }
    case WM_NCLBUTTONDOWN: {
        const LRESULT result = DefMDIChildProcW(window, message, wParam, lParam);
        // The default handling includes moving the window by its title bar. Afterwards the focus
        // is asked for again, which leads through OnSetFocus back to an open editor.
        SetFocus(window);
        return result;
    }
    case WM_NCRBUTTONDOWN:
        if (g_services.TrackSharedPopupMenu != nullptr)
            g_services.TrackSharedPopupMenu(window, kDataWindowPopupKind, GET_X_LPARAM(lParam),
                                            GET_Y_LPARAM(lParam), false);
        return 0;
    case WM_CONTEXTMENU:
        ShowGridContextMenu(window, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_MENUSELECT:
        if (g_services.ShowMenuItemHint != nullptr) g_services.ShowMenuItemHint(wParam, lParam, 0);
        return 0;
    case WM_MOVE: OnMove(lParam); return DefMDIChildProcW(window, message, wParam, lParam);
    case WM_SIZE: OnSize(window, wParam); return DefMDIChildProcW(window, message, wParam, lParam);
    case WM_VSCROLL:
        ScrollGrid(DataWin.leftPane, nullptr, kScrollRows, LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_HSCROLL:
        // This bar belongs to the left pane, so using it makes that pane the active one.
        DataWin.leftPaneActive = true;
        ScrollGrid(DataWin.leftPane, nullptr, kScrollColumns, LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_MOUSEWHEEL: OnMouseWheel(wParam); return 0;
    case WM_KEYDOWN:
    case WM_CHAR:
        // Keys that the grid does not use go to the MDI default, which needs them for its own
        // shortcuts.
        if (HandleGridKey(window, message, wParam, lParam)) return 0;
        return DefMDIChildProcW(window, message, wParam, lParam);
    case WM_COMMAND: OnCommand(window, wParam, lParam); return 0;
    case WM_UNDO:
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
    case WM_CLEAR: return OnEditMessage(window, message, wParam, lParam);
    default: break;
    }
    bool handled = false;
    const LRESULT answer = AnswerPrivateMessage(window, message, wParam, lParam, handled);
    if (handled) return answer;
    return DefMDIChildProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK GridWindowProc(HWND pane, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETFOCUS:
        // A pane does not keep the focus. It notes that it is the active one and passes the focus
        // to the data window, where the keys are handled.
        DataWin.leftPaneActive = IsLeftPane(pane);
        if (DataWin.dataWindow != nullptr) SetFocus(DataWin.dataWindow);
        return 0;
    case WM_CONTEXTMENU:
        ShowGridContextMenu(pane, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: OnGridClick(pane, message, wParam, lParam); return 0;
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
    case WM_TIMER: HandleGridMouse(pane, message, wParam, lParam); return 0;
    case WM_HSCROLL: {
        DataWin.leftPaneActive = IsLeftPane(pane);
        int32_t position = 0;
        // The message carries only 16 bits of the thumb position, so the full value is read from
        // the scroll bar. If that fails, the message has no effect.
        if (GetHorzTrackPos(pane, position))
            ScrollGrid(pane, nullptr, kScrollColumns, static_cast<int16_t>(LOWORD(wParam)),
                       position);
        return 0;
    }
    case WM_PAINT: OnGridPaint(pane); return 0;
    case WM_COMMAND:
        if (HIWORD(wParam) == EN_CHANGE && lParam != 0) {
            OnGridEditorChanged(reinterpret_cast<HWND>(lParam));
            return 0;
        }
        if (HIWORD(wParam) == CBN_SELENDOK && lParam != 0) {
            DestroyWindow(reinterpret_cast<HWND>(lParam));
            return 0;
        }
        return 0;
    default: return DefWindowProcW(pane, message, wParam, lParam);
    }
}

// Grid geometry and view.

void BeginGridMetrics(bool haveDc, HWND window, HDC& dc)
{
    if (!haveDc) dc = GetDC(window);
    RECT client{};
    GetClientRect(window, &client);
    DataWin.metrics.clientWidth = client.right - client.left;
    DataWin.metrics.clientHeight = client.bottom - client.top;
    // The plain form is measured, so that a bold or italic grid font does not change the row
    // height and column widths.
    const LOGFONTW plain = PlainGridFont();
    HFONT measuring = CreateFontIndirectW(&plain);
    HGDIOBJ before = SelectObject(dc, measuring);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    DataWin.metrics.textHeight = tm.tmHeight;
    DataWin.metrics.rowHeight = tm.tmHeight + 3;
    DataWin.metrics.charWidth = tm.tmAveCharWidth;
    const int32_t dpi = GetDeviceCaps(dc, LOGPIXELSY);
    // The height in points without the last pixel. A text height of 16 gives a row height of 19,
    // and 18 pixels at 96 dpi are 13.5 points, rounded to 14.
    DataWin.metrics.rowHeightPoints =
        dpi > 0 ? std::abs(MulDiv(DataWin.metrics.rowHeight - 1, 72, dpi)) : 0;
    // The measuring font has to leave the device context before it can be deleted.
    SelectObject(dc, before);
    DeleteObject(measuring);
    DataWin.savedFont = static_cast<HFONT>(SelectObject(dc, DataWin.gridFont));
}

void EndGridMetrics(bool haveDc, HWND window, HDC dc)
{
    // The grid font must be out of the context before release, since the font can be deleted and
    // made anew later.
    if (DataWin.savedFont != nullptr) SelectObject(dc, DataWin.savedFont);
    DataWin.savedFont = nullptr;
    if (!haveDc) ReleaseDC(window, dc);
}

// Only the left pane shows row numbers. With 11 characters of 7 pixels the width is 77 + 3 = 80.
int32_t GetRowHeaderWidth(HWND pane)
{
    if (!IsLeftPane(pane)) return 0;
    const int32_t w = DataWin.metrics.charWidth;
    return w * DataWin.rowHeaderChars + w / 2;
}

bool IsLeftPane(HWND pane)
{
    // The null test matters before the panes exist, when a null pane would otherwise equal the
    // null left pane.
    return pane != nullptr && pane == DataWin.leftPane;
}

HWND GetActivePane()
{
    // Falls back to the left pane when no right one exists. The result is still null before the
    // children are created.
    if (!DataWin.leftPaneActive && DataWin.rightPane != nullptr) return DataWin.rightPane;
    return DataWin.leftPane;
}

void GetPaneOrigin(HWND pane, int32_t& firstColumn, int32_t& columnOffset)
{
    const PaneOrigin& origin = IsLeftPane(pane) ? DataWin.view.left : DataWin.view.right;
    firstColumn = origin.firstColumn;
    columnOffset = origin.columnOffset;
}

// Keeps the rule that first column plus offset gives the same current column in both panes. If the
// left pane gets first column 10 and offset 2, the current column is 12. A right pane that starts
// at column 40 then gets the offset 12 - 40 = -28, meaning the current cell lies left of its view.
void SetPaneOrigin(HWND pane, int32_t firstColumn, int32_t columnOffset)
{
    ViewOrigin& v = DataWin.view;
    if (IsLeftPane(pane)) {
        v.left = {firstColumn, columnOffset};
        v.right.columnOffset = v.left.firstColumn + v.left.columnOffset - v.right.firstColumn;
    } else {
        v.right = {firstColumn, columnOffset};
        v.left.columnOffset = v.right.firstColumn + v.right.columnOffset - v.left.firstColumn;
    }
}

// Stores the numbers as given, without adjusting one pane to the other. The caller must pass pairs
// whose sums agree, or the panes will disagree about the current column.
void RestoreGridView(int32_t firstRow, int32_t rowOffset, int32_t leftFirstColumn,
                     int32_t leftColumnOffset, int32_t rightFirstColumn, int32_t rightColumnOffset)
{
    DataWin.view.firstRow = firstRow;
    DataWin.view.rowOffset = rowOffset;
    DataWin.view.left = {leftFirstColumn, leftColumnOffset};
    DataWin.view.right = {rightFirstColumn, rightColumnOffset};
}

int32_t GetPaneUndoSign(HWND pane)
{
    return IsLeftPane(pane) ? kUndoCodeEditLeft : kUndoCodeEditRight;
}

int32_t CurrentColumn()
{
    // The left pane can stand for both, because SetPaneOrigin keeps the sum equal in the two
    // panes.
    return DataWin.view.left.firstColumn + DataWin.view.left.columnOffset;
}
int32_t CurrentRow()
{
    return DataWin.view.firstRow + DataWin.view.rowOffset;
}

int32_t GetColumnPixelWidth(int32_t column)
{
    // One character is added as spacing, so a column of 10 characters at 7 pixels takes 77.
    return (GetColumnWidth(column) + 1) * DataWin.metrics.charWidth;
}

void GetVisibleRowCount(int32_t& count)
{
    const int32_t rowHeight = DataWin.metrics.rowHeight;
    // The row height is 0 until the font has been measured, and this avoids a division by it.
    if (rowHeight <= 0) {
        count = 1;
        return;
    }
    RECT client{};
    if (DataWin.dataWindow != nullptr) GetClientRect(DataWin.dataWindow, &client);
    const int32_t height = client.bottom - client.top;
    // Rounds down and takes two rows off. A client height of 600 with a scroll bar of 17, an entry
    // bar of 24 and rows of 19 gives 559 / 19 = 29, so the count is 27. It never falls below 1.
    count = (height - GetSystemMetrics(SM_CYHSCROLL) - GetEntryBarHeight()) / rowHeight - 2;
    if (count < 1) count = 1;
}

// Counts the columns that fit completely, starting at the pane's first column. With a header of
// 80, columns of 77 and a pane of 400, the right edges are 157, 234, 311 and 388, so the count is
// 4. Even a pane too narrow for one column reports 1.
void GetVisibleColumnCount(HWND pane, int32_t& count)
{
    int32_t first = 0;
    int32_t offset = 0;
    GetPaneOrigin(pane, first, offset);
    RECT client{};
    if (pane != nullptr) GetClientRect(pane, &client);
    const int32_t width = client.right - client.left;
    int32_t x = GetRowHeaderWidth(pane);
    int32_t n = 0;
    // A zero character width would count every column; nothing is shown
    // before the font was measured.
    if (DataWin.metrics.charWidth > 0) {
        while (first + n < kLastGridColumn && x + GetColumnPixelWidth(first + n) < width) {
            x += GetColumnPixelWidth(first + n);
            ++n;
        }
    }
    count = n == 0 ? 1 : n;
}

// The step grows with the used rows: 1 up to row 15999, 8 from 16000, 16 from 200000 and 32 from
// 400000. WM_VSCROLL carries its position in 16 bits, too few to number every row of a large
// sheet.
int32_t GetRowScrollStep()
{
    if (LastUsedRow < 16000) return 1;
    if (LastUsedRow < 200000) return 8;
    if (LastUsedRow < 400000) return 16;
    return 32;
}

// Reads the position as a 32-bit value while the thumb is dragged. On failure the result is false
// and the position is left as the caller set it.
bool GetHorzTrackPos(HWND pane, int32_t& position)
{
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_TRACKPOS;
    if (pane == nullptr || !GetScrollInfo(pane, SB_HORZ, &info)) return false;
    position = info.nTrackPos;
    return true;
}

void DrawCellText(bool latinDigits, HDC dc, int32_t x, int32_t y, const WCHAR* text)
{
    // The length is found by the closing zero, so the text must have one. Latin digits take
    // precedence over right-to-left reading, and the two options are not combined.
    const int length = static_cast<int>(std::u16string_view(text).size());
    if (latinDigits) {
        ExtTextOutW(dc, x, y, kLatinDigitsOption, nullptr, text, static_cast<UINT>(length),
                    nullptr);
    } else if (RightToLeft()) {
        ExtTextOutW(dc, x, y, ETO_RTLREADING, nullptr, text, static_cast<UINT>(length), nullptr);
    } else {
        TextOutW(dc, x, y, text, length);
    }
}

// Returns the background for selected cells and may clear colourSwapMode along the way. If the
// window colour equals the usual selection colour, the selection would be invisible, so the
// inverse is used: RGB(232, 232, 242) becomes RGB(23, 23, 13). High contrast uses the inverse too.
COLORREF GetSelectionColour()
{
    const COLORREF base = RunningUnderWine ? RGB(201, 201, 208) : RGB(232, 232, 242);
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    const bool highContrast = g_services.IsHighContrast != nullptr && g_services.IsHighContrast();
    if (highContrast || window == base) {
        DataWin.colourSwapMode = false;
        return RGB(255 - GetRValue(window), 255 - GetGValue(window), 255 - GetBValue(window));
    }
    return base;
}

// The caller owns the new pen and must delete it. The brush belongs to the system and must not be
// deleted. Any style other than 1 and 2 gets the plain button face.
void GetHeaderPenAndBrush(int32_t style, COLORREF& colour, HBRUSH& brush, HPEN& pen)
{
    const int index = style == 1 ? COLOR_BTNSHADOW : style == 2 ? COLOR_3DLIGHT : COLOR_BTNFACE;
    colour = GetSysColor(index);
    brush = GetSysColorBrush(index);
    pen = CreatePen(PS_SOLID, 1, colour);
}

namespace {

// Alignment is 0 for right, 1 for left and 2 for centre, and the first bit found in that order
// wins. With no alignment bit set, the value passed in remains, which in GetCellFormat is the
// column's.
void FormatFromWord(uint16_t word, bool& bold, bool& italic, bool& underline, int32_t& alignment)
{
    bold = (word & kAttrBold) != 0;
    italic = (word & kAttrItalic) != 0;
    underline = (word & kAttrUnderline) != 0;
    if (word & kAttrAlignRight) {
        alignment = 0;
    } else if (word & kAttrAlignLeft) {
        alignment = 1;
    } else if (word & kAttrAlignCentre) {
        alignment = 2;
    }
}

} // namespace

// Finds the format from the narrowest source that has one: the cell, then the column, then a
// formatted row, then the grid font. The sources are not mixed for bold, italic and underline.
// Alignment starts from the column and is changed only by a cell or row word.
void GetCellFormat(int32_t column, int32_t row, bool& bold, bool& italic, bool& underline,
                   int32_t& alignment)
{
    alignment = GetColumnAlignment(column);
    uint16_t word = 0;
    uint8_t flags = 0;
    // A cell that exists decides even with no format bit set: formats are
    // written onto the cells a command touches.
    if (GetCellAttributes(column, row, word)) {
        FormatFromWord(word, bold, italic, underline, alignment);
    } else if (GetColumnFlags(column, flags)) {
        bold = (flags & kAttrBold) != 0;
        italic = (flags & kAttrItalic) != 0;
        underline = (flags & kAttrUnderline) != 0;
    } else if (GetRowAttributes(row, word) && word != 0) {
        // Every row has a word; only a formatted row speaks.
        FormatFromWord(word, bold, italic, underline, alignment);
    } else {
        const LOGFONTW& font = DataWindowSettings.font;
        bold = font.lfWeight == FW_BOLD;
        italic = font.lfItalic != 0;
        underline = font.lfUnderline != 0;
    }
}

// Builds the font for one cell from the grid font's face and size and the cell's own attributes.
// The caller owns the font and has to delete it after taking it out of the device context.
void CreateCellFont(int32_t column, int32_t row, HFONT& font, int32_t& alignment)
{
    LOGFONTW copy = DataWindowSettings.font;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    GetCellFormat(column, row, bold, italic, underline, alignment);
    copy.lfItalic = italic ? 1 : 0;
    copy.lfUnderline = underline ? 1 : 0;
    copy.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    font = CreateFontIndirectW(&copy);
}

void UpdateFormatToolbarForCell(HWND pane)
{
    if (g_services.UpdateFormatToolbar == nullptr || pane == nullptr) return;
    int32_t first = 0;
    int32_t offset = 0;
    GetPaneOrigin(pane, first, offset);
    // First column plus offset is the current cell whichever pane is passed, so the toolbar shows
    // the same cell for both.
    const int32_t column = first + offset;
    const int32_t row = CurrentRow();
    HDC dc = GetDC(pane);
    const int32_t dpi = dc != nullptr ? GetDeviceCaps(dc, LOGPIXELSY) : 0;
    if (dc != nullptr) ReleaseDC(pane, dc);
    // The font height can be negative, which in a LOGFONTW means character height, hence the
    // absolute value. A height of -13 at 96 dpi gives 9.75 points, shown as 10. Without a device
    // context the size is 0.
    const int32_t size = dpi > 0 ? std::abs(MulDiv(DataWindowSettings.font.lfHeight, 72, dpi)) : 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int32_t alignment = 0;
    GetCellFormat(column, row, bold, italic, underline, alignment);
    // The toolbar numbers the alignments differently: left stays 1, right goes from 0 to 2, and
    // anything else becomes 3.
    const int32_t code = alignment == 1 ? 1 : alignment == 0 ? 2 : 3;
    WCHAR face[LF_FACESIZE + 1] = {};
    // The buffer is one longer than the face name and starts as zeros, so the copy ends in a zero
    // even if the name fills its whole field.
    for (int i = 0; i < LF_FACESIZE && DataWindowSettings.font.lfFaceName[i] != 0; ++i)
        face[i] = DataWindowSettings.font.lfFaceName[i];
    g_services.UpdateFormatToolbar(0x9F, WideView(face), size, code, bold, italic, underline);
}
