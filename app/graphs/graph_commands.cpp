/*
 * Runs a graph window: GraphWindowProc receives its messages and RunGraphCommand carries out its
 * commands, both on the GraphWindowState kept in the window's extra bytes from WM_CREATE to
 * WM_DESTROY. Record edits made here take an undo snapshot, change the record and mark the graph
 * changed, in that order; a cancelled dialog drops the snapshot. During a paint, commands,
 * repaints and a close are only noted in the state, and RunDeferredGraphWork posts them
 * afterwards. Host services are optional, so each is tested before it is called.
 */
#include "app/graphs/graph_commands.h"

#include <algorithm>
#include <cstring>

#include "app/base/messages.h"
#include "app/base/sorting.h"
#include "app/base/ui_strings.h"
#include "app/document/command_states.h"
#include "app/document/document_windows.h"
#include "app/document/variable_editor.h"
#include "app/graphs/bitmaps.h"
#include "app/graphs/element_dialog.h"
#include "app/graphs/format_dialog.h"
#include "app/graphs/graph_export.h"
#include "app/graphs/graph_fonts.h"
#include "app/graphs/graph_print.h"
#include "app/graphs/graph_render.h"
#include "app/graphs/graph_undo.h"
#include "app/graphs/graph_object_drawing.h"
#include "app/graphs/graph_objects.h"
#include "app/graphs/graph_objects_stream.h"
#include "app/graphs/graph_menus.h"
#include "app/graphs/graph_mouse.h"
#include "app/graphs/reference_lines.h"
#include "app/graphs/colour_schemes.h"
#include "app/graphs/info_box_sheet.h"
#include "lang/graphs_ids.h"
#include "platform/clipboard.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "support/memory.h"

namespace {

constexpr int32_t kSecondSizeHelpTopic = 203;
constexpr LRESULT kGraphWindowKindAnswer = kGraphWindowKind;
constexpr int32_t kHistogramType = 10;
constexpr int32_t kBackgroundElement = 7;
constexpr int32_t kNoGridType = 90;
// Where the graph record starts inside a saved analysis blob, in bytes: this offset for kind 1,
// the next one for kind 2. Both have to match the layout of the blobs.
constexpr uint32_t kGraphBlobOffset = 33112;
constexpr uint32_t kSecondGraphBlobOffset = 44744;
// In characters; it sizes the question and title buffers and also limits the combined text in
// ConfirmClose.
constexpr uint32_t kQuestionCapacity = 260;

const GraphWindowServices& Services() { return GetGraphWindowServices(); }

// Tells the frame about this window: wParam is 1 when it becomes active and 0 when it stops being
// active or is destroyed. Without a frame the notice is dropped.
void NotifyFrame(WPARAM wParam, LPARAM lParam)
{
    HWND frame = Services().FrameWindow ? Services().FrameWindow() : nullptr;
    if (frame) SendMessageW(frame, kFrameChildNotice, wParam, lParam);
}

// Called after commands, toolbar, key and wheel edits, and after an undo that restored nothing, so
// the user hears of a lost snapshot right after the action concerned.
void ReportUndoFailure(HWND window, GraphWindowState* state)
{
    if (TakeGraphUndoFailureNotice(state->undo) && Services().ShowUndoFailed) Services().ShowUndoFailed(window);
}

void ToggleGridLines(HWND window, GraphWindowState* state)
{
    // The snapshot has to come before the change; taken afterwards it would hold the new state and
    // undo would restore nothing.
    PushGraphUndo(state->undo, kUndoWholeRecord, nullptr, state->graph);
    uint8_t* table = GraphStyleTable(*state->graph);
    // The exclusive or flips the grid bit alone and keeps the other bits of the byte.
    // kGridLinesStateMessage reads the same bit back.
    table[1] = static_cast<uint8_t>(table[1] ^ kFrameGridLinesBit);
    MarkGraphChanged(window, state);
}

constexpr int32_t kFunctionGraphType = 50;

// The option of the graph types that have one; for graph type 50 its
// expression, edited in the expression editor as a plotted function. A
// cancelled editor changes nothing and leaves no snapshot.
void ToggleGraphTypeOption(HWND window, GraphWindowState* state)
{
    // Taken before it is known whether the editor will be confirmed, which is why the cancel path
    // below has to drop it.
    PushGraphUndo(state->undo, kUndoWholeRecord, nullptr, state->graph);
    if (state->graphType == kFunctionGraphType) {
        WCHAR expression[kShortTextCapacity] = {};
        GetRecordText(*state->graph, kExpressionTextOffset, kShortTextCapacity, WideSpan(expression));
        if (!OpenVariableEditor(window, kEditorPlot, WideSpan(expression))) {
            DropGraphUndoSnapshot(state->undo);
            return;
        }
        SetRecordText(*state->graph, kExpressionTextOffset, kShortTextCapacity,
                      WideView(std::u16string_view(expression)));
    } else {
        // Any nonzero value counts as on and becomes 0; 0 becomes 1.
        SetRecordByte(*state->graph, kGraphTypeOptionOffset,
                      GetRecordByte(*state->graph, kGraphTypeOptionOffset) ? 0 : 1);
    }
    MarkGraphChanged(window, state);
}

// The Format graph dialog at the page of the command (the axis page, or the
// page last confirmed): one undo step when the user confirms, none when he
// cancels.
void FormatGraph(HWND window, GraphWindowState* state, int32_t openingPage)
{
    PushGraphUndo(state->undo, kUndoWholeRecord, nullptr, state->graph);
    if (ShowFormatGraphDialog(openingPage, window, RenderGraph, 0)) MarkGraphChanged(window, state);
    else DropGraphUndoSnapshot(state->undo);
}

void EditInfoBox(HWND window, GraphWindowState* state)
{
    PushGraphUndo(state->undo, kUndoWholeRecord, nullptr, state->graph);
    // Without the drop, a cancelled sheet would leave an undo step that changes nothing.
    if (OpenInfoBoxPropertySheet(-1, window, state)) MarkGraphChanged(window, state);
    else DropGraphUndoSnapshot(state->undo);
}

// Returns the record to the defaults of its graph type: the values to keep are read, the record is
// zeroed and prepared anew, the kept values are written back, and the graph's own set-up callback
// runs last.
void ResetFormat(HWND window, GraphWindowState* state)
{
    GraphRecord& graph = *state->graph;
    PushGraphUndo(state->undo, kUndoWholeRecord, nullptr, &graph);
    // These reads have to stay ahead of the memset, which wipes the whole record.
    const uint8_t hidden = GetRecordByte(graph, kLegendHiddenOffset);
    const GraphAxisFields x = ReadGraphAxis(graph, GraphAxis::X);
    uint8_t guid[kGraphGuidBytes];
    std::memcpy(guid, graph.bytes + kGraphGuidOffset, kGraphGuidBytes);
    std::memset(graph.bytes, 0, kGraphRecordBytes);
    // The graph keeps its identity across a reset: its saved analysis and
    // its objects are filed under it.
    std::memcpy(graph.bytes + kGraphGuidOffset, guid, kGraphGuidBytes);
    PrepareGraphRecord(state->graphType, graph, false);
    // Put back after the defaults have been written, so that they cannot replace the kept setting.
    SetRecordByte(graph, kLegendHiddenOffset, hidden);
    // For this graph type the X axis keeps its step, start, end and tick count. Its other fields
    // are read back from the freshly prepared record and so take the defaults.
    if (state->graphType == kHistogramType) {
        GraphAxisFields kept = ReadGraphAxis(graph, GraphAxis::X);
        kept.step = x.step;
        kept.start = x.start;
        kept.end = x.end;
        kept.tickCount = x.tickCount;
        WriteGraphAxis(graph, GraphAxis::X, kept);
    }
    // Runs on the finished record, so whatever it sets wins over both the defaults and the values
    // put back above.
    if (state->callbacks.setUpGraphRecord) state->callbacks.setUpGraphRecord(state->parameters, &graph);
    MarkGraphChanged(window, state);
}

void Undo(HWND window, GraphWindowState* state)
{
    // Which part of the graph is selected is the window's business, not an
    // edit: undo leaves the legend's selection as it is.
    const uint8_t selected = GetRecordByte(*state->graph, kLegendSelectedOffset);
    // The snapshot replaces the record, its selection byte included, so the byte read above is
    // written back. When nothing could be restored, the record is left unmarked and a possible
    // undo failure is reported.
    if (PopGraphUndo(state->undo, state->graph)) {
        SetRecordByte(*state->graph, kLegendSelectedOffset, selected);
        MarkGraphChanged(window, state);
        return;
    }
    ReportUndoFailure(window, state);
}

// While the graph's report is open, saving, printing and Word go to it.
bool ForwardToReport(GraphWindowState* state, uint32_t command)
{
    if (!state->infoReportWindow) return false;
    SendMessageW(state->infoReportWindow, kGraphCommandMessage, command, 0);
    return true;
}

// The selected graph objects as objects; without a selection the graph
// as a picture.
void CopyGraph(HWND window, GraphWindowState* state)
{
    if (GraphWindowHasObjects(window, true)) {
        CopyGraphObjects(window, *state->graph, state->view);
        return;
    }
    CopyGraphToClipboard(window, state);
}

// Closes unless the user keeps the window: true when it may close.
bool ConfirmClose(HWND window, GraphWindowState* state)
{
    // Without a saved analysis there is nowhere to store the changes, so the window closes without
    // a question.
    if (!state->savedAnalysis || !state->changedSinceStored) return true;
    WCHAR question[kQuestionCapacity] = {};
    LoadUiString(IDS_GRAPH_STORE_CHANGES, WideSpan(question));
    std::u16string text(question);
    WCHAR title[kQuestionCapacity] = {};
    GetWindowTextW(window, title, kQuestionCapacity);
    text += u"\r\n\r\n";
    text += title;
    // Keeps the text within the capacity: a question of 100 characters, 4 for the line breaks and
    // a title of 200 make 304, cut to 260, so the end of the title is lost.
    if (text.size() > kQuestionCapacity) text.resize(kQuestionCapacity);
    // Without the service the answer counts as no: the window closes and the changes are not
    // stored.
    const int32_t answer =
        Services().AskSaveGraphChanges ? Services().AskSaveGraphChanges(window, WideView(text), true) : IDNO;
    if (answer == IDCANCEL) return false;
    if (answer == IDYES) SaveGraphAnalysis(window, state);
    return true;
}

// Like ConfirmClose, but the closing cannot be stopped: any answer except yes leaves the changes
// unstored.
void DocumentClosing(HWND window, GraphWindowState* state)
{
    if (state->savedAnalysis && state->changedSinceStored) {
        // Raised first, so that the user sees which graph the question is about, since this text
        // carries no title.
        BringWindowToTop(window);
        WCHAR question[kQuestionCapacity] = {};
        LoadUiString(IDS_GRAPH_STORE_CHANGES, WideSpan(question));
        if (Services().AskSaveGraphChanges &&
            Services().AskSaveGraphChanges(window, WideView(std::u16string_view(question)), false) == IDYES)
            SaveGraphAnalysis(window, state);
    }
    // Cleared whatever the answer was, so that a later WM_CLOSE passes ConfirmClose without asking
    // a second time.
    state->changedSinceStored = 0;
}

void Resize(HWND window, GraphWindowState* state, WPARAM kind)
{
    state->minimized = kind == SIZE_MINIMIZED ? 1 : 0;
    // Only a normal size is remembered; a maximized or minimized window leaves the stored pair
    // alone.
    if (kind == SIZE_RESTORED) {
        RECT client{};
        GetClientRect(window, &client);
        // The client area plus the frame on both sides, and for the height the caption as well,
        // gives the outer size of the window.
        const int32_t outerWidth = client.right + 2 * GetSystemMetrics(SM_CXFRAME);
        const int32_t outerHeight = client.bottom + GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYFRAME);
        // One pair is both read at creation and written here: the title
        // decides which.
        const int32_t pair = RememberedSizePair(state->titleId);
        // Starts from the current size, so that without a stored one the size is blended with
        // itself. With 800 remembered, a width of 600 stores 700, and another resize at 600 stores
        // 650.
        int32_t width = outerWidth, height = outerHeight;
        if (Services().GetRememberedSize) Services().GetRememberedSize(pair, width, height);
        if (Services().SetRememberedSize)
            Services().SetRememberedSize(pair, BlendRememberedSize(width, outerWidth),
                                         BlendRememberedSize(height, outerHeight));
    }
    if (kind != SIZE_MINIMIZED) UpdateGraphToolbar(window, state, false);
    if (state->statusBar) SendMessageW(state->statusBar, WM_SIZE, 0, 0);
    // Whatever was cached belongs to the old size.
    DiscardGraphCache(state);
    DestroyChildWindows(window);
    ApplyCommandStates(false);
}

// Order matters: the drag and the value box are ended while the graph still exists, and the state
// itself is freed last.
void Destroy(HWND window, GraphWindowState* state)
{
    CancelGraphDrag(window, state);
    EraseValueBox(nullptr, state);
    delete state->graph;
    // The state is still attached to the window during the steps below. A message arriving
    // meanwhile finds a null graph and gets the default handling.
    state->graph = nullptr;
    FreeGraphUndoStack(state->undo);
    FreeWindowGraphObjects(window);
    if (state->valueBoxBackground) DeleteObject(state->valueBoxBackground);
    if (state->view.paintObject) DeleteObject(state->view.paintObject);
    DiscardGraphCache(state);
    FreeGraphWindowRecords(state);
    // Detached before the delete, because further messages such as WM_NCDESTROY still arrive and
    // must not find a freed state.
    SetWindowLongPtrW(window, 0, 0);
    delete state;
}

void Paint(HWND window, GraphWindowState* state)
{
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(window, &ps);
    // Double buffered: the picture reaches the screen in one copy.
    RECT client{};
    GetClientRect(window, &client);
    HDC buffer = CreateCompatibleDC(dc);
    // At least one pixel each way: for a zero size, Windows returns a monochrome bitmap instead of
    // a compatible one.
    HBITMAP bits = CreateCompatibleBitmap(dc, std::max<LONG>(1, client.right), std::max<LONG>(1, client.bottom));
    if (buffer && bits) {
        HGDIOBJ old = SelectObject(buffer, bits);
        PaintGraphToDC(window, buffer, state);
        // The whole picture is drawn into the buffer, but only the invalid rectangle is copied to
        // the screen.
        BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
               ps.rcPaint.bottom - ps.rcPaint.top, buffer, ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
        // A bitmap cannot be deleted while it is selected into a device context, so the old one
        // goes back first.
        SelectObject(buffer, old);
    } else {
        // When memory for the buffer runs out, the graph is drawn straight to the screen.
        PaintGraphToDC(window, dc, state);
    }
    if (bits) DeleteObject(bits);
    if (buffer) DeleteDC(buffer);
    EndPaint(window, &ps);
    UpdateGraphToolbar(window, state, false);
}

// The arrow keys move the selected graph objects by a pixel (the other way
// across in a right-to-left interface); Delete deletes them. Both with undo.
void MoveObjectsByKey(HWND window, GraphWindowState* state, int32_t dx, int32_t dy)
{
    // With nothing selected, the key neither adds an undo step nor marks the graph as changed.
    if (!GraphWindowHasObjects(window, true)) return;
    MoveSelectedGraphObjects(window, state->undo, *state->graph, state->view, 0, dx, dy);
    state->changedSinceStored = 1;
}

// Returns false for a key it does not use, which GraphWindowProc then hands to the default
// procedure.
bool HandleKey(HWND window, GraphWindowState* state, WPARAM key)
{
    // The sign of a step to the right: VK_LEFT gives dx = -1 normally and +1 in a right-to-left
    // interface. The vertical steps are not affected.
    const int32_t s = Services().RightToLeftUi && Services().RightToLeftUi() ? -1 : 1;
    switch (key) {
    case VK_F5:
        DiscardGraphCache(state);
        InvalidateRect(window, nullptr, FALSE);
        UpdateWindow(window);
        break;
    case VK_LEFT: MoveObjectsByKey(window, state, -s, 0); break;
    case VK_RIGHT: MoveObjectsByKey(window, state, s, 0); break;
    case VK_UP: MoveObjectsByKey(window, state, 0, -1); break;
    case VK_DOWN: MoveObjectsByKey(window, state, 0, 1); break;
    case VK_DELETE:
        if (DeleteSelectedGraphObjects(window, state->undo)) state->changedSinceStored = 1;
        break;
    default: return false;
    }
    UpdateGraphToolbar(window, state, false);
    return true;
}

// An insertion tool: the next press in the window draws its shape. A graph
// that allows no insertion takes none.
bool ChooseInsertionTool(HWND window, GraphWindowState* state, int32_t tool)
{
    if (!GetGraphMenuStates(*state->graph).insertion) return false;
    // A drag already under way belongs to the earlier choice, so it is given up before the new
    // tool is set. The tool stays in the state for the mouse handlers, and Escape resets it to
    // kToolNone.
    CancelGraphDrag(window, state);
    state->insertionTool = tool;
    SetCursorKind(kInsertionCursorKind);
    return true;
}

// Commands 2005 and 2006: a reference line at the point where the context
// menu was opened (one fifth into the plot from the keyboard).
bool AddLineAtContextPoint(HWND window, GraphWindowState* state, bool horizontal)
{
    const GraphMenuStates states = GetGraphMenuStates(*state->graph);
    // Each direction has its own permission, because a graph may allow lines one way and not the
    // other.
    if (!(horizontal ? states.horizontalLines : states.verticalLines)) return false;
    DiscardGraphCache(state);
    // The x goes through MirrorClientX, as in the mouse handlers, so that all of them use the same
    // coordinates. When no line is added, the graph is not marked as changed.
    if (!AddReferenceLine(window, state->undo, *state->graph, state->view, horizontal,
                          MirrorClientX(window, state->contextPoint.x), state->contextPoint.y))
        return false;
    state->changedSinceStored = 1;
    return true;
}

LRESULT DefaultProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefMDIChildProcW(window, message, wParam, lParam);
}

} // namespace

// Each half is taken before adding, so the sum cannot overflow. Odd sizes lose their remainder:
// 801 and 601 give 400 + 300 = 700.
int32_t BlendRememberedSize(int32_t remembered, int32_t size) { return remembered / 2 + size / 2; }

// Writes the current graph record into the saved analysis in memory only; SaveGraphAnalysis does
// the storing. False means that the blob could not take the record.
bool CopyGraphToSavedAnalysis(GraphWindowState* state)
{
    SavedAnalysis* item = state ? state->savedAnalysis : nullptr;
    if (!item || !state->graph) return false;
    uint32_t offset = 0;
    // The kind selects the place in the blob. For any other kind there is no place for a record,
    // so nothing is copied and the result is still true.
    if (item->kind == 1)
        offset = kGraphBlobOffset;
    else if (item->kind == 2)
        offset = kSecondGraphBlobOffset;
    else
        return true;
    // A packed or short blob has no room where the record goes.
    if (item->packed || !item->blob || item->blobSize < offset + kGraphRecordBytes) return false;
    WriteGraphRecordBytes(*state->graph, item->blob + offset);
    return true;
}

bool SaveGraphAnalysis(HWND window, GraphWindowState* state)
{
    if (!state || !state->savedAnalysis) return false;
    // Stops before anything is stored: otherwise the stored analysis would keep an old graph
    // record beside the new objects.
    if (!CopyGraphToSavedAnalysis(state)) return false;
    if (Services().StoreSavedAnalysis) Services().StoreSavedAnalysis(*state->savedAnalysis);
    // The objects go with the graph, replacing those stored before.
    StoreWindowGraphObjects(window, state->savedAnalysis->id, state->savedAnalysis->kind);
    // Cleared only at the end, so that a save given up above still leads to the question on
    // closing.
    state->changedSinceStored = 0;
    return true;
}

// Carries out one command by its id. False covers several cases: no state, an unknown id, an
// action that failed or was refused, and a command put off because the graph is being painted.
bool RunGraphCommand(HWND window, GraphWindowState* state, uint32_t command)
{
    if (!state || !state->graph) return false;
    if (IsGraphPainting(state)) {
        // Commands wait in order of arrival. When all slots are taken, a further command is
        // dropped.
        if (state->deferredCount < kDeferredCommandSlots)
            state->deferredCommands[state->deferredCount++] = command;
        return false;
    }
    switch (command) {
    case kCmdSaveGraphAs: return ForwardToReport(state, command) || SaveGraphAs(window, state);
    case kCmdPrintGraph: return ForwardToReport(state, command) || PrintGraph(window, state, false);
    case kCmdSaveToWord: return ForwardToReport(state, command) || SaveGraphToWord(window, state);
    case kCmdCaptureWindow: return CaptureWindowToFile(window);
    case kCmdPrintYoudenPlots: return PrintYoudenPlotsCommand(window, state);
    case kCmdGraphInformation:
        // Only one report at a time: the handle blocks a second one until kInfoReportClosedMessage
        // clears it.
        if (!state->callbacks.writeGraphInfo || state->infoReportWindow) return false;
        state->infoReportWindow = state->callbacks.writeGraphInfo(window, state->parameters);
        return true;
    case kCmdToggleGridLines: ToggleGridLines(window, state); return true;
    case kCmdStoreAnalysis: return SaveGraphAnalysis(window, state);
    case kCmdGraphTypeOption: ToggleGraphTypeOption(window, state); return true;
    case kCmdChooseFont: ChooseGraphFont(window, state); return true;
    case kCmdLargerText: ChangeGraphTextSize(window, state, 1); return true;
    case kCmdSmallerText: ChangeGraphTextSize(window, state, -1); return true;
    case kCmdOpenCopy:
        // The current record goes into the blob first, so that the copy is opened from the graph
        // as it stands now. Nothing is stored, so the changed mark remains.
        if (!state->savedAnalysis || !CopyGraphToSavedAnalysis(state)) return false;
        if (!Services().RerunSavedAnalysisCopy) return false;
        Services().RerunSavedAnalysisCopy(*state->savedAnalysis);
        return true;
    case kCmdRefreshToolbar: UpdateGraphToolbar(window, state, false); return true;
    case kCmdResetFormat: ResetFormat(window, state); return true;
    case kCmdFormatGraph: FormatGraph(window, state, 0); return true;
    case kCmdFormatAxes: FormatGraph(window, state, kOpenAxisPage); return true;
    case kCmdInfoBoxSheet: EditInfoBox(window, state); return true;
    case kCmdFormatBackground:
        return ShowElementMenu(window, true, kBackgroundElement, 0, 0, 0, 0, state);
    case kCmdInsertTextBox: return ChooseInsertionTool(window, state, kToolTextBox);
    case kCmdInsertLine: return ChooseInsertionTool(window, state, kToolLine);
    case kCmdInsertEllipse: return ChooseInsertionTool(window, state, kToolEllipse);
    case kCmdInsertRectangle: return ChooseInsertionTool(window, state, kToolRectangle);
    case kCmdInsertBracket: return ChooseInsertionTool(window, state, kToolBracket);
    case kCmdInsertRangeBar: return ChooseInsertionTool(window, state, kToolRangeBar);
    case kCmdAddHorizontalLine: return AddLineAtContextPoint(window, state, true);
    case kCmdAddVerticalLine: return AddLineAtContextPoint(window, state, false);
    default: return false;
    }
}

// Called after a finished paint. A message is posted, not handled on the spot, so the work begins
// only after WM_PAINT has returned.
void RunDeferredGraphWork(HWND window, GraphWindowState* state)
{
    if (!state || IsGraphPainting(state)) return;
    // A close outranks the rest: the waiting commands are dropped because their window is about to
    // go. WM_CLOSE comes round again and now reaches ConfirmClose.
    if (state->closeDeferred) {
        state->closeDeferred = 0;
        state->deferredCount = 0;
        PostMessageW(window, WM_CLOSE, 0, 0);
        return;
    }
    // The queue is copied and emptied before posting, so that it is free for commands arriving
    // during a later paint.
    const uint8_t count = state->deferredCount;
    uint32_t commands[kDeferredCommandSlots];
    std::copy(state->deferredCommands, state->deferredCommands + count, commands);
    state->deferredCount = 0;
    for (uint8_t i = 0; i < count; ++i) PostMessageW(window, kGraphCommandMessage, commands[i], 0);
    if (state->repaintDeferred) {
        state->repaintDeferred = 0;
        InvalidateRect(window, nullptr, FALSE);
    }
}

// The order of the first tests matters: creation, the kind query and WM_NCDESTROY have to work
// without a state, and everything below the null check may rely on both the state and its graph.
LRESULT CALLBACK GraphWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE) {
        // Messages that arrive before this one find a null pointer and get the default handling.
        // The window class has to reserve extra bytes for a pointer at index 0.
        SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(TakeGraphWindowStateBeingCreated()));
        return DefaultProc(window, message, wParam, lParam);
    }
    GraphWindowState* state = reinterpret_cast<GraphWindowState*>(GetWindowLongPtrW(window, 0));
    // Answered even without a state, with graph type 0, so that other code can always ask a window
    // for its kind.
    if (message == kWindowKindMessage) {
        if (lParam) *reinterpret_cast<int32_t*>(lParam) = state ? state->graphType : 0;
        return kGraphWindowKindAnswer;
    }
    // Arrives after WM_DESTROY, when Destroy has already detached the state, so the frame is told
    // here, ahead of the null check.
    if (message == WM_NCDESTROY) {
        NotifyFrame(0, 0);
        return DefaultProc(window, message, wParam, lParam);
    }
    if (!state || !state->graph) {
        // The graph's own messages are answered with 0 when there is no graph. The test relies on
        // their ids forming one range from the first name to the second; an id outside it would go
        // to the default procedure.
        if (message >= kGraphCommandMessage && message <= kGraphTypeMessage) return 0;
        return DefaultProc(window, message, wParam, lParam);
    }
    switch (message) {
    case kGraphCommandMessage:
        RunGraphCommand(window, state, static_cast<uint32_t>(wParam));
        // An edit whose snapshot could not be written is still made, but
        // the user learns at once that undo has stopped.
        ReportUndoFailure(window, state);
        return 0;
    case kForgetSavedAnalysisMessage:
        // From here on the graph counts as never saved: closing asks nothing and SaveGraphAnalysis
        // returns false.
        if (state->savedAnalysis) FreeSavedAnalysis(state->savedAnalysis);
        state->savedAnalysis = nullptr;
        return 0;
    case kHelpTopicMessage:
        if (Services().ShowHelpTopic) Services().ShowHelpTopic(state->helpTopic);
        return 1;
    case kSelectAllMessage:
        if (state->infoReportWindow) {
            SendMessageW(state->infoReportWindow, message, wParam, lParam);
            return 0;
        }
        SetGraphObjectsSelected(window, nullptr, true);
        UpdateWindow(window);
        UpdateGraphToolbar(window, state, false);
        return 0;
    case kGraphFormatToolbarMessage:
        // Unlike a command, a toolbar edit is not queued during a paint but ignored.
        if (IsGraphPainting(state)) return 0;
        ApplyFormatToolbarCommand(window, state, static_cast<uint32_t>(wParam), lParam);
        ReportUndoFailure(window, state);
        return 0;
    case kGraphRecordMessage:
        if (lParam) *reinterpret_cast<GraphRecord**>(lParam) = state->graph;
        return 0;
    // 2 means that selected objects would be copied, 1 the whole graph as a picture, which is the
    // choice CopyGraph makes.
    case kCanCopyMessage: return GraphWindowHasObjects(window, true) ? 2 : 1;
    case kCanPasteMessage: return IsClipboardFormatAvailable(GraphObjectsClipboardFormat()) ? 1 : 0;
    case kCanUndoMessage: return CanUndoGraph(state->undo) ? 1 : 0;
    case kCanClearMessage:
        if (state->infoReportWindow) return SendMessageW(state->infoReportWindow, message, wParam, lParam);
        return GraphWindowHasObjects(window) ? 1 : 0;
    case kUndoOperationMessage: return kGraphUndoKind;
    case kHasSavedAnalysisMessage: return state->savedAnalysis ? 1 : 0;
    case kDiscardCacheMessage:
        DiscardGraphCache(state);
        // With wParam 1 the cache is dropped without asking for a repaint.
        if (wParam != 1) InvalidateRect(window, nullptr, FALSE);
        return 0;
    case kInfoReportClosedMessage: state->infoReportWindow = nullptr; return 0;
    case kDocumentClosingMessage: DocumentClosing(window, state); return 0;
    case kPopupTextWindowMessage: state->popupTextWindow = reinterpret_cast<HWND>(lParam); return 0;
    case kGridLinesStateMessage:
        // Three answers: 0 for the graph type without grid lines, 1 for off, 2 for on.
        if (state->graphType == kNoGridType) return 0;
        return (GraphStyleTable(*state->graph)[1] & kFrameGridLinesBit) ? 2 : 1;
    case kBackgroundColourMessage: return static_cast<LRESULT>(GetPaletteColour(GraphStyleTable(*state->graph)[7]));
    case kGraphTypeMessage: return state->graphType;
    case WM_PAINT:
        if (IsGraphPainting(state)) {
            // A paint asked for from inside a paint waits for this one.
            ValidateRect(window, nullptr);
            // The area was validated above because Windows keeps sending WM_PAINT for as long as
            // it is invalid. This flag makes RunDeferredGraphWork invalidate the window again.
            state->repaintDeferred = 1;
            return 0;
        }
        if (!GetUpdateRect(window, nullptr, FALSE)) return DefaultProc(window, message, wParam, lParam);
        Paint(window, state);
        RunDeferredGraphWork(window, state);
        return 0;
    // Reports the background as erased. Paint covers the area itself, and a separate erase would
    // flicker.
    case WM_ERASEBKGND: return 1;
    case WM_SIZE:
        Resize(window, state, wParam);
        return DefaultProc(window, message, wParam, lParam);
    case WM_CLOSE:
        if (IsGraphPainting(state)) {
            // Closing now would let Destroy free the graph while it is still being drawn.
            state->closeDeferred = 1;
            return 0;
        }
        if (!ConfirmClose(window, state)) return 0;
        return DefaultProc(window, message, wParam, lParam);
    case WM_DESTROY:
        Destroy(window, state);
        return 0;
    case WM_MDIACTIVATE:
        // lParam names the window being activated, so the same message gives 1 in the window
        // gaining the focus and 0 in the one losing it.
        NotifyFrame(reinterpret_cast<HWND>(lParam) == window ? 1 : 0, kGraphWindowKindAnswer);
        return DefaultProc(window, message, wParam, lParam);
    case WM_SETFOCUS:
        SetLastActiveWindow(window);
        return DefaultProc(window, message, wParam, lParam);
    case WM_NCLBUTTONDOWN: {
        const LRESULT result = DefaultProc(window, message, wParam, lParam);
        SetFocus(window);
        return result;
    }
    case WM_NCRBUTTONDOWN:
        if (Services().TrackSharedPopupMenu) Services().TrackSharedPopupMenu(window, kGraphWindowKindAnswer, lParam);
        return 0;
    case WM_MENUSELECT:
        if (Services().ShowMenuItemHint) Services().ShowMenuItemHint(wParam, lParam);
        return DefaultProc(window, message, wParam, lParam);
    case WM_SYSCOMMAND: {
        const uint32_t id = static_cast<uint32_t>(wParam & 0xFFFF);
        // These commands can also come from the system menu and are sent on to the ordinary
        // command path; every other id is left to Windows.
        if (id == kCmdOpenCopy || id == kCmdSaveGraphAs || id == kCmdPrintGraph) {
            SendMessageW(window, kGraphCommandMessage, id, 0);
            return 0;
        }
        return DefaultProc(window, message, wParam, lParam);
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case 3:
            if (Services().ShowHelpTopic) Services().ShowHelpTopic(state->helpTopic);
            return 0;
        case 8507: RunGraphCommand(window, state, kCmdPrintGraph); return 0;
        case kCmdSaveGraphAs: RunGraphCommand(window, state, kCmdSaveGraphAs); return 0;
        default: return DefaultProc(window, message, wParam, lParam);
        }
    case WM_KEYDOWN:
        if (HandleKey(window, state, wParam)) {
            // The arrows and Delete edit objects with their snapshots.
            ReportUndoFailure(window, state);
            return 0;
        }
        return DefaultProc(window, message, wParam, lParam);
    case WM_CHAR:
        // Escape has the same value, 27, as a character and as a virtual key. It ends the drag,
        // the chosen tool and the selection together.
        if (wParam == VK_ESCAPE) {
            CancelGraphDrag(window, state);
            state->insertionTool = kToolNone;
            SetGraphObjectsSelected(window, nullptr, false);
            InvalidateRect(window, nullptr, FALSE);
            UpdateGraphToolbar(window, state, false);
            return 0;
        }
        return DefaultProc(window, message, wParam, lParam);
    case WM_UNDO:
        if (IsGraphPainting(state)) return 0;
        Undo(window, state);
        return 0;
    case WM_COPY:
        if (state->infoReportWindow) return SendMessageW(state->infoReportWindow, message, wParam, lParam);
        if (IsGraphPainting(state)) return 0;
        CopyGraph(window, state);
        return 0;
    case WM_PASTE:
        if (IsGraphPainting(state)) return 0;
        // Only a paste that brought something in marks the graph as changed.
        if (PasteGraphObjects(window, *state->graph, state->view)) {
            state->changedSinceStored = 1;
            UpdateGraphToolbar(window, state, false);
        }
        return 0;
    case WM_CONTEXTMENU:
        // The hit test is a rendering of its own: not in the middle of one.
        if (IsGraphPainting(state)) return 0;
        ShowGraphContextMenu(window, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), state);
        return 0;
    case WM_MOUSEWHEEL:
        if (state->infoReportWindow || IsGraphPainting(state)) return 0;
        // One step for each message, whatever the distance: a delta of 120 or 240 enlarges the
        // text once, a negative one reduces it once.
        ChangeGraphTextSize(window, state, GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? 1 : -1);
        ReportUndoFailure(window, state);
        return 0;
    case WM_LBUTTONDOWN:
        // Takes the focus, so that the arrow keys, Delete and Escape reach this graph.
        SetFocus(window);
        GraphMouseDown(window, state, MirrorClientX(window, GET_X_LPARAM(lParam)), GET_Y_LPARAM(lParam));
        return 0;
    case WM_LBUTTONUP:
        GraphMouseUp(window, state, MirrorClientX(window, GET_X_LPARAM(lParam)), GET_Y_LPARAM(lParam));
        return 0;
    case WM_MOUSEMOVE:
        GraphMouseMove(window, state, MirrorClientX(window, GET_X_LPARAM(lParam)), GET_Y_LPARAM(lParam));
        return 0;
    case WM_LBUTTONDBLCLK:
        GraphDoubleClick(window, state, MirrorClientX(window, GET_X_LPARAM(lParam)), GET_Y_LPARAM(lParam));
        return 0;
    case WM_MOUSELEAVE: GraphMouseLeave(window, state); return 0;
    // lParam is the window gaining the mouse. It is null after a plain release, so CancelGraphDrag
    // is called then too.
    case WM_CAPTURECHANGED:
        // Another window took the mouse in the middle of a drag: the drag
        // is given up.
        if (reinterpret_cast<HWND>(lParam) != window) CancelGraphDrag(window, state);
        return 0;
    default: return DefaultProc(window, message, wParam, lParam);
    }
}
