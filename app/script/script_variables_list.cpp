/*
 * Shows the workspace variables in a subclassed list view and puts off the writing of changed
 * values. ShowWorkspaceValue only queues the variable under its row identifier and, for the first
 * one queued, invalidates the window; the next message reaching WorkspaceListProc runs
 * ShowWaitingValues, which formats the values as they then are. The queue holds plain pointers, so
 * a variable's row must be deleted through DeleteWorkspaceRow before the variable is freed. Rows
 * are found by identifier because their index shifts as new ones go in at the top.
 */
#include "app/script/script_variables_list.h"

#include <algorithm>
#include <vector>

#include "app/base/edit_messages.h"
#include "app/base/number_format.h"
#include "app/matrix/complex_number.h"
#include "app/matrix/matrix_value_text.h"
#include "app/script/script_variables.h"
#include "app/script/script_window_shared.h"
#include "lang/script_ids.h"
#include "platform/common_controls.h"

namespace {

constexpr int32_t kListControlId = 1;
constexpr int32_t kNameColumnLimit = 60;
constexpr int32_t kValueColumnWidth = 300;

struct WorkspaceList {
    HWND window = nullptr;
    WNDPROC previous = nullptr;
    uint32_t lastItem = 0;
};
WorkspaceList gList;

// A changed value waits here until the list is next asked anything
// (painted, read): a script that assigns in a loop then costs the list one
// text per row and repaint, not one per assignment. By row identifier: the
// variable whose value the row is to show, null when none waits; and the
// identifiers waiting, in the order they came.
std::vector<const ScriptVariable*> gWaiting;
std::vector<uint32_t> gWaitingItems;
// Set while the queue is being written out: the messages this sends to the list come back through
// WorkspaceListProc, which would otherwise start it again.
bool gShowing = false;

uint32_t InsertRowAt(int32_t index, WideView name)
{
    if (gList.window == nullptr) return 0;
    NameString text;
    CopyString(text, name);
    // Counted up even when the insertion then fails, so an identifier is not given out twice on
    // one list view.
    const uint32_t item = ++gList.lastItem;
    LVITEMW row{};
    row.mask = LVIF_TEXT | LVIF_PARAM;
    row.iItem = index;
    row.pszText = text.data();
    row.lParam = static_cast<LPARAM>(item);
    if (SendMessageW(gList.window, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&row)) < 0) return 0;
    return item;
}

// gList.previous is kept on purpose: DestroyWorkspaceListView calls this before DestroyWindow, and
// the messages of the destruction still have to be passed on to the control's own procedure.
void Forget(HWND window)
{
    if (window != gList.window) return;
    gList.window = nullptr;
    gWaiting.clear();
    gWaitingItems.clear();
    if (LastFocusedScriptControl == window) LastFocusedScriptControl = nullptr;
}

// The value column of the row at the index.
void SetValueCell(int32_t index, NameString& text)
{
    LVITEMW cell{};
    cell.iSubItem = 1;
    cell.pszText = text.data();
    SendMessageW(gList.window, LVM_SETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&cell));
}

void SetValueText(uint32_t item, const ScriptVariable* variable)
{
    NameString text;
    FormatWorkspaceValue(variable, text);
    SetWorkspaceRowValue(item, text);
}

void ShowWaitingValues()
{
    if (gShowing || gWaitingItems.empty()) return;
    gShowing = true;
    std::vector<uint32_t> items;
    // The batch is taken out first, so a value queued during the loop lands in the emptied vector
    // and not in the one being walked.
    items.swap(gWaitingItems);
    for (const uint32_t item : items) {
        const ScriptVariable* variable = item < gWaiting.size() ? gWaiting[item] : nullptr;
        // The row was deleted while its value waited; its identifier is still in the queue but has
        // no variable any more.
        if (variable == nullptr) continue;
        gWaiting[item] = nullptr;
        SetValueText(item, variable);
    }
    gShowing = false;
}

} // namespace

HWND CreateWorkspaceListView(HWND parent, WideView caption)
{
    gList.lastItem = 0;
    RECT client{};
    GetClientRect(parent, &client);
    NameString title;
    CopyString(title, caption);
    HWND list = CreateWindowExW(0, WC_LISTVIEWW, title.data(),
                                WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | LVS_REPORT, 0, 0,
                                client.right, client.bottom, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListControlId)),
                                GetModuleHandleW(nullptr), nullptr);
    if (list == nullptr) return nullptr;
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT,
                 LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    // Half the client width, but at most 60: a client 100 wide gives 50, one 400 wide gives 60.
    AddListPaneColumn(list, 0, IDS_SCRIPT_NAME_COLUMN, std::min<int32_t>(client.right / 2, kNameColumnLimit));
    AddListPaneColumn(list, 1, IDS_SCRIPT_VALUE_COLUMN, kValueColumnWidth);
    gList.window = list;
    gList.previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WorkspaceListProc)));
    return list;
}

void FillWorkspaceList()
{
    // The list runs newest first; each row goes below the one before, so
    // the newest variable stands at the top as it would had its row been
    // made when it was.
    int32_t index = 0;
    for (ScriptVariable* v = FirstScriptVariable(); v != nullptr; v = NextScriptVariable(v)) {
        if (ScriptVariableName(v).length() == 0) {
            SetScriptVariableListItem(v, 0);
            continue;
        }
        const uint32_t item = InsertRowAt(index, ScriptVariableName(v));
        SetScriptVariableListItem(v, item);
        // The index stays put when no row was made, so the next variable takes the free place and
        // no gap arises.
        if (item == 0) continue;
        NameString text;
        FormatWorkspaceValue(v, text);
        SetValueCell(index, text);
        ++index;
    }
}

void DestroyWorkspaceListView()
{
    HWND list = gList.window;
    // Forgotten before it is destroyed, so that row operations arriving during the destruction
    // find no list view.
    Forget(list);
    if (list != nullptr && IsWindow(list)) DestroyWindow(list);
}

HWND WorkspaceListView() { return gList.window; }

uint32_t InsertWorkspaceRow(WideView name) { return InsertRowAt(0, name); }

int32_t FindWorkspaceRow(uint32_t item)
{
    // 0 is the identifier of a variable without a row and must not be searched for.
    if (gList.window == nullptr || item == 0) return -1;
    LVFINDINFOW find{};
    find.flags = LVFI_PARAM;
    find.lParam = static_cast<LPARAM>(item);
    // A start of -1 makes the search begin at the first row.
    return static_cast<int32_t>(SendMessageW(gList.window, LVM_FINDITEMW, static_cast<WPARAM>(-1),
                                             reinterpret_cast<LPARAM>(&find)));
}

void SetWorkspaceRowValue(uint32_t item, WideView value)
{
    const int32_t row = FindWorkspaceRow(item);
    if (row < 0) return;
    NameString text;
    CopyString(text, value);
    SetValueCell(row, text);
}

void DeleteWorkspaceRow(uint32_t item)
{
    // Drops the pointer before the caller frees the variable; the identifier left in gWaitingItems
    // is skipped later.
    if (item < gWaiting.size()) gWaiting[item] = nullptr;
    const int32_t row = FindWorkspaceRow(item);
    if (row >= 0) SendMessageW(gList.window, LVM_DELETEITEM, static_cast<WPARAM>(row), 0);
}

void FormatWorkspaceValue(const ScriptVariable* variable, WideSpan text)
{
    text.terminate(0);
    if (variable == nullptr) return;
    switch (variable->kind) {
    case kScriptMatrix:
        FormatMatrixValue(variable->matrix, kAutomaticDecimals, text);
        break;
    case kScriptComplex:
        FormatComplex(&variable->complex, static_cast<uint32_t>(kAutomaticDecimals), text.data(), text.capacity());
        break;
    case kScriptText:
        CopyString(text, WideView(variable->text));
        break;
    default:
        FormatReal(3, variable->number, kAutomaticDecimals, text);
        break;
    }
}

void ShowWorkspaceValue(const ScriptVariable* variable)
{
    if (gList.window == nullptr || variable == nullptr) return;
    const uint32_t item = ScriptVariableListItem(variable);
    if (item == 0) return;
    // The vector is indexed by identifier: identifier 5 needs a size of 6.
    if (item >= gWaiting.size()) gWaiting.resize(static_cast<size_t>(item) + 1, nullptr);
    // Already queued. The value is read only when it is written out, so the latest assignment is
    // the one shown.
    if (gWaiting[item] != nullptr) return;
    gWaiting[item] = variable;
    gWaitingItems.push_back(item);
    // The first value waiting asks for the repaint that shows them all.
    if (gWaitingItems.size() == 1) InvalidateRect(gList.window, nullptr, FALSE);
}

LRESULT CALLBACK WorkspaceListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Written out before the message is handled, so a reader of the row text gets current values.
    // Destruction is left out, since the rows are about to go.
    if (message != WM_NCDESTROY && message != WM_DESTROY) ShowWaitingValues();
    FollowListPaneFocus(window, message);
    switch (message) {
    case kCanCutMessage:
    case kCanCopyMessage:
    case kCanPasteMessage:
    case kCanUndoMessage:
    case kCanClearMessage:
    case kCanSelectAllMessage:
        // Answering 0 tells the askers that no edit command applies to this list.
        return 0;
    case WM_NCDESTROY: {
        const WNDPROC previous = gList.previous;
        Forget(window);
        return CallWindowProcW(previous, window, message, wParam, lParam);
    }
    default:
        break;
    }
    return CallWindowProcW(gList.previous, window, message, wParam, lParam);
}

void InitWorkspaceListModule()
{
    gList = WorkspaceList{};
    gWaiting.clear();
    gWaitingItems.clear();
    gShowing = false;
}
