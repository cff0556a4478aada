#include "app/io/field_selection.h"

#include "app/base/dialog_keyboard.h"
#include "app/base/dialog_runner.h"
#include "app/base/icon_buttons.h"
#include "app/base/messages.h"
#include "app/base/module_exit.h"
#include "app/base/ui_strings.h"
#include "app/io/io_services.h"
#include "lang/worksheet_ids.h"
#include "lang/io_ids.h"
#include "platform/controls.h"
#include "platform/user.h"

#include <cstring>
#include <new>
#include <string>

namespace {

// The Help button's icon and its kind of icon button.
constexpr int32_t kHelpIcon = 25;
constexpr int32_t kHelpButtonKind = 2;

// Made at start-up and kept to the end; null when its memory could not be
// had, and then every question is answered with the out-of-memory message.
ImportVariablesState* g_state = nullptr;

void ClearSelection(ImportVariablesState& state)
{
    std::memset(state.selection, 0, sizeof state.selection);
}

// Entries beyond the selection set are not listed, so that no index the
// list hands back can lie beyond the set.
int32_t ListedCount(const ImportVariablesState& state)
{
    if (state.entries == nullptr || state.count <= 0) return 0;
    return state.count < kImportSelectionBits ? state.count : kImportSelectionBits;
}

HWND List(HWND dialog)
{
    return GetDlgItem(dialog, IDC_IMPORT_VARIABLES_LIST);
}

// Select all takes as many lines as one import may take, the first ones:
// a file of more columns offers the choice of them, not a refusal.
void SelectAll(HWND dialog, bool selected)
{
    HWND list = List(dialog);
    SendMessageW(list, LB_SETSEL, FALSE, static_cast<LPARAM>(-1));
    if (!selected) return;
    const int32_t lines = static_cast<int32_t>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    const int32_t last = (lines < kMaxImportedColumns ? lines : kMaxImportedColumns) - 1;
    if (last >= 0) SendMessageW(list, LB_SELITEMRANGEEX, 0, static_cast<LPARAM>(last));
}

void ShowTooManyColumns(HWND dialog, int32_t selected)
{
    WCHAR format[kNameCapacity] = {};
    LoadUiString(IDS_IMPORT_TOO_MANY_COLUMNS, WideSpan(format));
    WCHAR text[kNameCapacity] = {};
    FormatWithTwoInts(WideSpan(text), WideView(format), selected, kMaxImportedColumns);
    ShowMessageBox(dialog, WideView(text), MB_ICONEXCLAMATION);
}

// OK: the set is made anew from the lines selected. Too many keeps the
// dialog open for the user to choose fewer; none at all is an answer too.
void AcceptSelection(HWND dialog, ImportVariablesState& state)
{
    HWND list = List(dialog);
    const int32_t selected = static_cast<int32_t>(SendMessageW(list, LB_GETSELCOUNT, 0, 0));
    ClearSelection(state);
    if (selected > kMaxImportedColumns) {
        ShowTooManyColumns(dialog, selected);
        return;
    }
    if (selected > 0) {
        int32_t* indices = new (std::nothrow) int32_t[static_cast<size_t>(selected) + 1];
        if (indices == nullptr) {
            ShowOutOfMemoryError(dialog);
            EndDialog(dialog, IDCANCEL);
            return;
        }
        const int32_t got = static_cast<int32_t>(
            SendMessageW(list, LB_GETSELITEMS, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(indices)));
        const int32_t listed = ListedCount(state);
        for (int32_t k = 0; k < got && k < selected; ++k) {
            const int32_t i = indices[k];
            if (i >= 0 && i < listed) state.selection[i >> 6] |= uint64_t{1} << (i & 63);
        }
        delete[] indices;
    }
    EndDialog(dialog, IDOK);
}

void ShowImportVariablesHelp()
{
    const DialogShellServices& shell = GetDialogShellServices();
    if (shell.ShowHelpTopic != nullptr) shell.ShowHelpTopic(kImportVariablesHelpId);
}

} // namespace

void InitImportVariablesDialog()
{
    // A second start (the tests start the modules again) keeps the record.
    if (g_state != nullptr) return;
    g_state = new (std::nothrow) ImportVariablesState{};
    if (g_state != nullptr) RegisterModuleExit(FreeImportVariablesDialog);
}

void FreeImportVariablesDialog()
{
    delete g_state;
    g_state = nullptr;
}

bool AskImportVariables(const ImportColumnEntry* entries, int32_t /*reserved*/, int32_t count,
                        uint64_t* selection)
{
    CloseSplashForImport();
    HWND owner = ImportOwnerWindow();
    if (g_state == nullptr) {
        ShowOutOfMemoryError(owner);
        return false;
    }
    g_state->entries = entries;
    g_state->count = count;
    ClearSelection(*g_state);
    const DialogShellServices& shell = GetDialogShellServices();
    const int32_t earlierHelpId = shell.CurrentHelpId ? shell.CurrentHelpId() : 0;
    if (shell.SetCurrentHelpId) shell.SetCurrentHelpId(kImportVariablesHelpId);
    const int32_t result = RunDialog(owner, ImportVariablesDialogProc, IDD_IMPORT_VARIABLES, 0, 0);
    if (shell.SetCurrentHelpId) shell.SetCurrentHelpId(earlierHelpId);
    if (result != IDOK || g_state == nullptr) return false;
    if (selection != nullptr) std::memcpy(selection, g_state->selection, sizeof g_state->selection);
    return selection != nullptr;
}

void FillImportVariablesList(HWND dialog)
{
    if (g_state == nullptr) return;
    HWND list = List(dialog);
    const int32_t listed = ListedCount(*g_state);
    std::u16string name;
    for (int32_t i = 0; i < listed; ++i) {
        const ImportColumnEntry& entry = g_state->entries[i];
        if (entry.name != nullptr && entry.nameLength > 0)
            name.assign(entry.name, static_cast<size_t>(entry.nameLength));
        else
            name.clear();
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
}

INT_PTR CALLBACK ImportVariablesDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = FALSE;
    if (RouteCommonDialogMessage(dialog, message, wParam, lParam, kImportVariablesDialogSlot, result))
        return result;
    if (g_state == nullptr) return FALSE;
    switch (message) {
    case WM_INITDIALOG:
        InitHoverButton(dialog, kHelpIcon, IDC_DIALOG_HELP, kHelpButtonKind);
        FillImportVariablesList(dialog);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: AcceptSelection(dialog, *g_state); return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        case IDC_DIALOG_HELP: ShowImportVariablesHelp(); return TRUE;
        case IDC_IMPORT_SELECT_ALL: SelectAll(dialog, true); return TRUE;
        case IDC_IMPORT_SELECT_NONE: SelectAll(dialog, false); return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}
