#include "app/document/pending.h"

#include "app/base/file_layer.h"
#include "app/base/pending.h"
#include "app/base/ui_strings.h"
#include "app/worksheet/document_hooks.h"
#include "lang/resource_ids.h"
#include "platform/user.h"

namespace {

bool g_dataModified = false;
bool g_notesModified = false;
bool g_documentModified = false;

struct RecentCommand {
    int32_t code;
    int32_t argument;
};
RecentCommand g_recent[kRecentCommandSlots] = {};
uint32_t g_recentCount = 0;

HWND g_mdiClient = nullptr;

// The routine's name as the user knows it: the menu's words for opening and
// saving a document.
void ShowDocumentFileNotAvailable(uint32_t titleId)
{
    WCHAR title[kNameCapacity] = {};
    LoadUiString(titleId, WideSpan(title));
    ShowNotAvailableYet(WideView(title));
}

constexpr uint32_t kOpenDocumentTitle = IDS_PENDING_OPEN_DOCUMENT;
constexpr uint32_t kSaveDocumentTitle = IDS_PENDING_SAVE_DOCUMENT;
constexpr uint32_t kVariablesListTitle = IDS_PENDING_VARIABLES_LIST;
constexpr uint32_t kFiltersListTitle = IDS_PENDING_FILTERS_LIST;

} // namespace

bool DocumentHasOwnFile = false;
WCHAR RecoveryFileName[kPathCapacity + 1] = {};

void InitUndoJournalModule() {}
void InitProcedureOptionsModule() {}
void InitRecentCommandsModule() { ClearRecentCommands(); }
void InitVariablesListModule() {}
void InitSelectionModule() {}
void InitModifiedFlagsModule()
{
    g_dataModified = false;
    g_notesModified = false;
    g_documentModified = false;
    // The worksheet marks the document modified through its hook.
    WorksheetDocumentHooks hooks = DocumentHooks();
    hooks.SetDocumentModified = SetDocumentModified;
    hooks.CloseAllNotes = CloseAllNotes;
    hooks.UpdateDocumentTitle = UpdateDocumentTitle;
    SetWorksheetDocumentHooks(hooks);
}
void InitDocumentFileModule() {}
void InitNotesModule() {}

void SetDocumentModified(bool modified)
{
    g_dataModified = modified;
    g_documentModified = modified || g_notesModified;
}
bool IsDataModified() { return g_dataModified; }
void SetNotesModified(bool modified) { g_notesModified = modified; }
bool AreNotesModified() { return g_notesModified; }
void UpdateModifiedIndicator() { g_documentModified = g_dataModified || g_notesModified; }
bool IsDocumentModified() { return g_documentModified; }

void PushRecentCommand(int32_t code, int32_t argument, bool /*noSnapshot*/)
{
    uint32_t found = g_recentCount;
    for (uint32_t i = 0; i < g_recentCount; ++i) {
        if (g_recent[i].code == code) {
            found = i;
            break;
        }
    }
    // Without an earlier entry the oldest falls off the end of a full list.
    uint32_t last = found < g_recentCount ? found : g_recentCount;
    if (last >= kRecentCommandSlots) last = kRecentCommandSlots - 1;
    for (uint32_t i = last; i > 0; --i) g_recent[i] = g_recent[i - 1];
    g_recent[0] = {code, argument};
    if (found == g_recentCount && g_recentCount < kRecentCommandSlots) ++g_recentCount;
}

bool GetRecentCommand(uint32_t index, int32_t& code, int32_t& argument)
{
    if (index >= g_recentCount) {
        code = 0;
        argument = 0;
        return false;
    }
    code = g_recent[index].code;
    argument = g_recent[index].argument;
    return true;
}

void ClearRecentCommands() { g_recentCount = 0; }
void RestoreRecentCommandOptions(int32_t) {}

bool OpenDocumentFile(WideView)
{
    ShowDocumentFileNotAvailable(kOpenDocumentTitle);
    return false;
}
bool SaveDocument(bool, WideView)
{
    ShowDocumentFileNotAvailable(kSaveDocumentTitle);
    return false;
}
bool WriteDocumentFile(WideView) { return false; }
void CloseDocumentFile() {}
bool RestoredDataWindowOpen() { return false; }
bool RestoredDocumentModified() { return false; }

void DeleteRecoveryFile()
{
    if (RecoveryFileName[0] != 0) DeleteDiskFile(WideView(RecoveryFileName));
    RecoveryFileName[0] = 0;
}

void CloseAllNotes() {}
void KeepOnlyClipboardText() {}
void UpdateDocumentTitle(bool) {}
void SetCommandStatesForWindow(intptr_t, bool, bool) {}
void ApplyCommandStates(bool) {}
void ShowStartupDialog() {}
void InitUserWorkFolder() {}
void EditVariablesOrFiltersList(int32_t kind)
{
    ShowDocumentFileNotAvailable(kind == 2 ? kFiltersListTitle : kVariablesListTitle);
}
HWND GetLastActiveWindow() { return nullptr; }

void SetDocumentMdiClient(HWND client)
{
    g_mdiClient = client;
    WorksheetMdiClient = client;
}

void EnumMdiChildren(HWND parent, UINT message, WPARAM wParam)
{
    if (!parent) return;
    for (HWND child = GetWindow(parent, GW_CHILD); child;) {
        // The next one first: a child may go away while it handles the message.
        HWND next = GetWindow(child, GW_HWNDNEXT);
        SendMessageW(child, message, wParam, 0);
        child = next;
    }
}

LRESULT SendToActiveChild(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!g_mdiClient) return 0;
    HWND child = reinterpret_cast<HWND>(SendMessageW(g_mdiClient, WM_MDIGETACTIVE, 0, 0));
    if (!child) return 0;
    return SendMessageW(child, message, wParam, lParam);
}
