/*
 * Fills a list view with the script files of a folder and opens or deletes the files behind its
 * selected rows. A row carries a pointer to a heap ScriptFileItem, and the helpers turn row
 * numbers into items and back, because row numbers shift when rows go while the pointers stay.
 * CreateScriptFileList stores the window in gList, fills the list and then puts ScriptFileListProc
 * in front of the control's own procedure, through which the menu commands arrive. gList is the
 * state these functions share; without a window the helpers answer null, -1 or 0.
 */
#include "app/script/script_file_list.h"

#include <new>
#include <vector>

#include "app/base/dialog_keyboard.h"
#include "app/base/edit_messages.h"
#include "app/base/file_error.h"
#include "app/base/file_layer.h"
#include "app/base/messages.h"
#include "app/base/ui_strings.h"
#include "app/script/script_editor.h"
#include "app/script/script_window.h"
#include "app/script/script_window_shared.h"
#include "lang/script_ids.h"
#include "platform/common_controls.h"
#include "platform/files.h"

namespace {

constexpr int32_t kListControlId = 1;

struct FileListState {
    HWND window = nullptr;
    // The list view's own procedure, to which ScriptFileListProc hands on what it does not answer
    // itself.
    WNDPROC previous = nullptr;
};
FileListState gList;

// The pointer is borrowed from the row and is good only until that row is deleted. A negative row
// is refused here, so the -1 that RowOfItem gives for a missing item can be passed on without a
// test.
const ScriptFileItem* ItemOf(int32_t row)
{
    if (gList.window == nullptr || row < 0) return nullptr;
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    if (!SendMessageW(gList.window, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return nullptr;
    return reinterpret_cast<const ScriptFileItem*>(item.lParam);
}

// The search begins after the given row, so -1 starts at the top. With rows 1 and 3 selected,
// successive calls give 1, 3 and then -1, which ends the callers' loops.
int32_t NextSelected(int32_t after)
{
    if (gList.window == nullptr) return -1;
    return static_cast<int32_t>(
        SendMessageW(gList.window, LVM_GETNEXTITEM, static_cast<WPARAM>(after), LVNI_SELECTED));
}

int32_t RowCount()
{
    return gList.window != nullptr ? static_cast<int32_t>(SendMessageW(gList.window, LVM_GETITEMCOUNT, 0, 0)) : 0;
}

// Compares the pointers stored in the rows and does not read the item itself. The answer is -1
// when no row holds it.
int32_t RowOfItem(const ScriptFileItem* wanted)
{
    if (gList.window == nullptr || wanted == nullptr) return -1;
    LVFINDINFOW find{};
    find.flags = LVFI_PARAM;
    find.lParam = reinterpret_cast<LPARAM>(wanted);
    return static_cast<int32_t>(
        SendMessageW(gList.window, LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
}

// The path would be cut: the user is told, and the row is not acted on.
bool PathOfItem(const ScriptFileItem& item, WideSpan path)
{
    path.terminate(0);
    const uint32_t folder = WideView(item.folder).length();
    const uint32_t name = WideView(item.fileName).length();
    // The second test keeps a place for the terminating zero: a path of 260 characters needs a
    // span of at least 261.
    if (folder + name > kPathCapacity || path.capacity() <= folder + name) return false;
    ConcatStrings(path, WideView(item.folder), WideView(item.fileName));
    return true;
}

void TellPathTooLong(const ScriptFileItem& item)
{
    WCHAR format[kMessageCapacity] = {};
    WCHAR message[kMessageCapacity] = {};
    LoadUiString(IDS_SCRIPT_PATH_TOO_LONG, WideSpan(format));
    FormatWithText(WideSpan(message), WideView(format), WideView(item.fileName));
    ShowMessageBox(ScriptDialogOwner(), WideView(message), MB_ICONWARNING | MB_OK);
}

bool AskBeforeDeleting(int32_t count, const ScriptFileItem& first)
{
    WCHAR format[kMessageCapacity] = {};
    WCHAR message[kMessageCapacity] = {};
    if (count == 1) {
        LoadUiString(IDS_SCRIPT_DELETE_QUESTION, WideSpan(format));
        FormatWithText(WideSpan(message), WideView(format), WideView(first.fileName));
    } else {
        LoadUiString(IDS_SCRIPT_DELETE_SEVERAL_QUESTION, WideSpan(format));
        FormatWithInt(WideSpan(message), WideView(format), count);
    }
    return ShowMessageBox(ScriptDialogOwner(), WideView(message), MB_ICONQUESTION | MB_YESNO) == IDYES;
}

// The error code comes in as a value because later calls could change GetLastError. It is stored
// first, since FormatLastFileError takes no code of its own.
void TellNotDeleted(WideView path, DWORD error)
{
    SetFileError(kSystemFileError, error);
    WCHAR reason[kMessageCapacity] = {};
    FormatLastFileError(WideSpan(reason));
    ShowFileErrorMessage(IDS_SCRIPT_NOT_DELETED, ScriptDialogOwner(), WideView(reason), path);
}

} // namespace

HWND CreateScriptFileList(HWND parent, WideView title)
{
    RECT client{};
    GetClientRect(parent, &client);
    NameString caption;
    CopyString(caption, title);
    HWND list = CreateWindowExW(0, WC_LISTVIEWW, caption.data(),
                                WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | LVS_REPORT |
                                    LVS_NOCOLUMNHEADER,
                                0, 0, client.right, client.bottom, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListControlId)),
                                GetModuleHandleW(nullptr), nullptr);
    if (list == nullptr) return nullptr;
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    // Must be set before the fill: AddScriptFileColumn and AddScriptFileItem do nothing while
    // gList.window is null, and the pane would stay empty.
    gList.window = list;
    FillScriptFileList(client.right);
    gList.previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ScriptFileListProc)));
    return list;
}

HWND ScriptFileList() { return gList.window; }

void FillScriptFileList(int32_t columnWidth)
{
    AddScriptFileColumn(IDS_SCRIPT_NAME_COLUMN, 0, columnWidth);
    const WideSpan folder = ScriptsFolder();
    FixedString<kPathCapacity * 2> pattern;
    ConcatStrings(pattern, WideView(folder), WideView(kScriptFilePattern));
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(pattern.data(), &found);
    // A search without a match ends here too; the list then has its column but no rows.
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        // A folder's name can match the pattern as well. In a do-while loop, continue goes to the
        // condition, so the search still moves on to the next entry.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        AddScriptFileItem(WideView(folder), WideView(found.cFileName));
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

void AddScriptFileItem(WideView folder, WideView fileName)
{
    if (gList.window == nullptr) return;
    auto* item = new (std::nothrow) ScriptFileItem{};
    if (item == nullptr) return;
    CopyString(WideSpan(item->folder), folder);
    CopyString(WideSpan(item->fileName), fileName);
    LVITEMW row{};
    row.mask = LVIF_TEXT | LVIF_PARAM;
    row.iItem = 0;
    row.pszText = item->fileName;
    row.lParam = reinterpret_cast<LPARAM>(item);
    // Once inserted, the row owns the item. A refused insertion answers -1 and leaves no row
    // pointing at the item, so it is freed here.
    if (SendMessageW(gList.window, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&row)) < 0) delete item;
}

bool ListedScriptPath(int32_t row, WideSpan path)
{
    // Emptied here as well, since PathOfItem is not reached when the row has no item.
    path.terminate(0);
    const ScriptFileItem* item = ItemOf(row);
    return item != nullptr && PathOfItem(*item, path);
}

void OpenListedScript(int32_t row)
{
    const ScriptFileItem* item = ItemOf(row);
    if (item == nullptr) return;
    WCHAR path[kPathCapacity + 1] = {};
    if (!PathOfItem(*item, WideSpan(path))) {
        TellPathTooLong(*item);
        return;
    }
    OpenScriptPath(WideView(path));
}

void OpenSelectedScripts()
{
    // The items, not the row numbers: opening changes no row, but the
    // list is read once, top to bottom.
    std::vector<const ScriptFileItem*> items;
    // An item that could not be read goes in as null; RowOfItem turns it into -1, and
    // OpenListedScript ignores that row.
    for (int32_t row = NextSelected(-1); row >= 0; row = NextSelected(row)) items.push_back(ItemOf(row));
    for (const ScriptFileItem* item : items) OpenListedScript(RowOfItem(item));
}

bool DeleteListedScript(int32_t row)
{
    const ScriptFileItem* item = ItemOf(row);
    if (item == nullptr) return false;
    // The path is copied out of the item, so closing the tab does not depend on the row still
    // being there.
    WCHAR path[kPathCapacity + 1] = {};
    if (!PathOfItem(*item, WideSpan(path))) {
        TellPathTooLong(*item);
        return false;
    }
    if (!DeleteDiskFile(WideView(path))) {
        TellNotDeleted(WideView(path), GetLastError());
        return false;
    }
    CloseScriptByPath(WideView(path));
    // Closing may have asked a question: the row is found again by its item.
    const int32_t now = RowOfItem(item);
    if (now >= 0) SendMessageW(gList.window, LVM_DELETEITEM, static_cast<WPARAM>(now), 0);
    return true;
}

void DeleteSelectedScripts()
{
    std::vector<const ScriptFileItem*> items;
    for (int32_t row = NextSelected(-1); row >= 0; row = NextSelected(row)) items.push_back(ItemOf(row));
    // The question reads the first item's name, so an empty selection or an unreadable first item
    // has to end here.
    if (items.empty() || items.front() == nullptr) return;
    if (!AskBeforeDeleting(static_cast<int32_t>(items.size()), *items.front())) return;
    for (const ScriptFileItem* item : items) {
        // A deletion moves the rows below it up by one. With rows 1 and 2 selected, the second
        // file stands in row 1 once the first is gone, so a row number noted earlier would hit the
        // wrong file. A file that cannot be deleted does not stop the loop.
        const int32_t row = RowOfItem(item);
        if (row >= 0) DeleteListedScript(row);
    }
}

void SelectAllScriptFiles()
{
    if (gList.window == nullptr) return;
    LVITEMW state{};
    state.stateMask = LVIS_SELECTED;
    state.state = LVIS_SELECTED;
    // Item index -1 makes the list view apply the state to every row.
    SendMessageW(gList.window, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
}

// The cast restores the type that AddScriptFileItem allocated, so a row's lParam must hold nothing
// else.
void FreeScriptFileItem(LPARAM item) { delete reinterpret_cast<ScriptFileItem*>(item); }

void AddScriptFileColumn(uint32_t headingId, int32_t column, int32_t width)
{
    if (gList.window != nullptr) AddListPaneColumn(gList.window, column, headingId, width);
}

int32_t SelectedScriptFileCount()
{
    return gList.window != nullptr ? static_cast<int32_t>(SendMessageW(gList.window, LVM_GETSELECTEDCOUNT, 0, 0))
                                   : 0;
}

LRESULT CALLBACK ScriptFileListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Read before anything else runs, so the last call below has the procedure even if handling
    // the message changes gList.
    const WNDPROC previous = gList.previous;
    FollowListPaneFocus(window, message);
    switch (message) {
    case kScriptMenuCommandMessage:
        if (LOWORD(wParam) == kOpenScriptFilesCommand) OpenSelectedScripts();
        else if (LOWORD(wParam) == kDeleteScriptFilesCommand) DeleteSelectedScripts();
        return 0;
    case kSelectAllMessage:
        SelectAllScriptFiles();
        return 1;
    case kCanSelectAllMessage:
        return SelectedScriptFileCount() > 0 ? 1 : 0;
    case kCanClearMessage:
        return RowCount() > 0 ? 1 : 0;
    case kCanCutMessage:
    case kCanCopyMessage:
    case kCanPasteMessage:
    case kCanUndoMessage:
        return 0;
    // The last message a window gets. Both globals are cleared so that later calls do not send to
    // a dead handle, and the message still goes on to the control's own procedure.
    case WM_NCDESTROY:
        if (LastFocusedScriptControl == window) LastFocusedScriptControl = nullptr;
        if (gList.window == window) gList.window = nullptr;
        break;
    default:
        break;
    }
    return CallWindowProcW(previous, window, message, wParam, lParam);
}

// Forgets the handle without destroying a window, so it belongs before CreateScriptFileList.
void InitScriptFileListModule() { gList = FileListState{}; }
