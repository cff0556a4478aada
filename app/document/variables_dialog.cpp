/*
 * Runs one modal list box dialog for either the variables or the filters, with g_kind saying which
 * list is shown. The list itself stays the source of truth: FillItems rebuilds the box from it,
 * and each item's data holds a pointer to the entry it shows. Commands change the list first, then
 * refill the box, then refresh the buttons. Item pointers do not keep entries alive, so they are
 * checked against the entries now listed before they are read.
 */
#include "app/document/variables_dialog.h"

#include "app/base/bounded_strings.h"
#include "app/base/dialog_keyboard.h"
#include "app/base/dialog_runner.h"
#include "app/base/string_compare.h"
#include "app/base/ui_strings.h"
#include "app/document/variable_dialog_services.h"
#include "app/document/variable_properties.h"
#include "app/document/variables_list.h"
#include "lang/document_ids.h"
#include "platform/controls.h"
#include "platform/user.h"

#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// The kind of the list shown; the dialog is modal and not nested in itself.
int32_t g_kind = kVariablesList;

constexpr WCHAR kMiddleDot = 0x00B7;

HWND Items(HWND dialog)
{
    return GetDlgItem(dialog, IDC_LIST_ITEMS);
}

// "name · label", or the name alone, cut at the item's length.
void ComposeItemText(WideView name, WideSpan text)
{
    CopyString(text, name);
    WCHAR label[kNameCapacity] = {};
    // The call returns false when the entry has no label, and then no separator is added either. A
    // name "Dose" with the label "mg per day" gives "Dose · mg per day".
    if (GetVariableOrFilterLabel(g_kind, false, name, WideSpan(label)) && label[0]) {
        const WCHAR separator[4] = {u' ', kMiddleDot, u' ', 0};
        AppendString(text, WideView(separator));
        AppendString(text, WideView(label));
    }
}

// The entries the list holds now: an item's entry is used only while it is
// one of them.
using EntrySet = std::unordered_set<const ListEntry*>;
EntrySet ListedEntries()
{
    EntrySet listed;
    for (const ListEntry* e = FirstListEntry(g_kind); e; e = e->next) listed.insert(e);
    return listed;
}

// Gives null when the stored pointer is not in the set. The pointer is only compared here, not
// read through, so an item whose entry has been freed is simply passed over.
ListEntry* ItemEntry(HWND items, int index, const EntrySet& listed)
{
    auto* entry = reinterpret_cast<ListEntry*>(SendMessageW(items, LB_GETITEMDATA, static_cast<WPARAM>(index), 0));
    return entry && listed.count(entry) ? entry : nullptr;
}

// The zero pushed on the end gives UpperString a terminated buffer; it is popped again so that the
// key holds the name alone.
std::u16string NameKey(WideView name)
{
    std::u16string key(name.view());
    key.push_back(0);
    UpperString(WideSpan(key.data(), static_cast<uint32_t>(key.size())));
    key.pop_back();
    return key;
}

// The entries in the order the list's names come, each with its item. A
// name the list holds twice gives each of its entries in turn.
void FillItems(HWND dialog)
{
    HWND items = Items(dialog);
    SendMessageW(items, LB_RESETCONTENT, 0, 0);
    // The walk below yields only names, in alphabetical or column order, so this map leads each
    // name back to its entry.
    std::unordered_map<std::u16string, std::deque<ListEntry*>> byName;
    for (ListEntry* e = FirstListEntry(g_kind); e; e = e->next) byName[NameKey(TextOf(e->name))].push_back(e);
    WCHAR name[kNameCapacity] = {};
    bool first = true;
    while (NextVariableOrFilterName(g_kind, first, WideSpan(name))) {
        const auto found = byName.find(NameKey(WideView(name)));
        // No entry is left under this key, so the name gets no item.
        if (found == byName.end() || found->second.empty()) continue;
        ListEntry* entry = found->second.front();
        found->second.pop_front();
        // The last unit stays the terminator.
        WCHAR text[kListItemLength + 1] = {};
        ComposeItemText(TextOf(entry->name), WideSpan(text, kListItemLength));
        // The returned index is where the item landed. It is negative when the item could not be
        // added, and then there is nothing to attach the entry to.
        const LRESULT index = SendMessageW(items, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        if (index >= 0)
            SendMessageW(items, LB_SETITEMDATA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(entry));
    }
}

// Edit needs exactly one selected item, Delete at least one, Delete all any item at all. Call it
// after FillItems, because the refill drops the selection and may change the count.
void UpdateListButtons(HWND dialog)
{
    HWND items = Items(dialog);
    const LRESULT selected = SendMessageW(items, LB_GETSELCOUNT, 0, 0);
    const LRESULT count = SendMessageW(items, LB_GETCOUNT, 0, 0);
    EnableWindow(GetDlgItem(dialog, IDC_LIST_EDIT), selected == 1 ? TRUE : FALSE);
    EnableWindow(GetDlgItem(dialog, IDC_LIST_DELETE), selected > 0 ? TRUE : FALSE);
    EnableWindow(GetDlgItem(dialog, IDC_LIST_DELETE_ALL), count > 0 ? TRUE : FALSE);
}

std::vector<int> SelectedItems(HWND items)
{
    // A single-selection list box answers LB_GETSELCOUNT with LB_ERR, which is -1, so only a
    // positive count sizes the vector.
    const LRESULT count = SendMessageW(items, LB_GETSELCOUNT, 0, 0);
    std::vector<int> selected(count > 0 ? static_cast<size_t>(count) : 0);
    if (!selected.empty())
        SendMessageW(items, LB_GETSELITEMS, static_cast<WPARAM>(selected.size()),
                     reinterpret_cast<LPARAM>(selected.data()));
    return selected;
}

// The names of the selected entries, taken before any of them changes.
std::vector<std::u16string> SelectedNames(HWND items)
{
    std::vector<std::u16string> names;
    const EntrySet listed = ListedEntries();
    for (const int index : SelectedItems(items))
        if (const ListEntry* entry = ItemEntry(items, index, listed))
            names.emplace_back(TextOf(entry->name).view());
    return names;
}

// The item of the entry of that name after a refill; the first item that
// begins with the name when no entry has it any more (it was renamed).
int FindItemOfName(HWND items, const std::u16string& name)
{
    const LRESULT count = SendMessageW(items, LB_GETCOUNT, 0, 0);
    const EntrySet listed = ListedEntries();
    for (int i = 0; i < count; ++i)
        if (const ListEntry* entry = ItemEntry(items, i, listed))
            if (StringsEqualNoCase(TextOf(entry->name), WideView(std::u16string_view(name)))) return i;
    // An item shows at most kListItemLength characters, so a longer name is cut to the same length
    // before the search. The -1 starts at the top; without a match the result is LB_ERR, which
    // EditSelected ignores.
    std::u16string prefix = name.substr(0, kListItemLength);
    return static_cast<int>(
        SendMessageW(items, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(prefix.c_str())));
}

// Edits the selected names one after another. It works from copied names because each refill
// discards the selection and the item indices. Only the item of the last name edited is selected
// again.
void EditSelected(HWND dialog)
{
    HWND items = Items(dialog);
    int remembered = -1;
    for (const std::u16string& name : SelectedNames(items)) {
        EditVariableOrFilterProperties(g_kind, dialog, WideView(std::u16string_view(name)));
        BringWindowToTop(dialog);
        FillItems(dialog);
        remembered = FindItemOfName(items, name);
    }
    if (remembered >= 0) SendMessageW(items, LB_SETSEL, TRUE, remembered);
}

void NewEntry(HWND dialog)
{
    // The empty name stands for an entry that does not exist yet. The box is refilled only when
    // the call returns true.
    if (EditVariableOrFilterProperties(g_kind, dialog, WideView())) FillItems(dialog);
    BringWindowToTop(dialog);
}

// All entries are collected before the first is removed, since the indices and the listed set
// describe the list as it was. The refill comes last and replaces the items that still point to
// freed entries.
void DeleteSelected(HWND dialog)
{
    HWND items = Items(dialog);
    std::vector<ListEntry*> entries;
    const EntrySet listed = ListedEntries();
    for (const int index : SelectedItems(items))
        if (ListEntry* entry = ItemEntry(items, index, listed)) entries.push_back(entry);
    // Removing one entry leaves the others where they are.
    for (ListEntry* entry : entries) RemoveListEntry(g_kind, entry);
    FillItems(dialog);
}

void InitListDialog(HWND dialog)
{
    WCHAR title[kNameCapacity] = {};
    LoadUiString(g_kind == kFiltersList ? IDS_FILTERS_LIST_TITLE : IDS_VARIABLES_LIST_TITLE, WideSpan(title));
    SetWindowTextW(dialog, title);
    SetDlgItemTextW(dialog, IDC_LIST_HEADING, title);
    // FillVariablesFromHeaders works on the variables whatever g_kind says, so the filters dialog
    // must not offer its button.
    if (g_kind == kFiltersList) DestroyWindow(GetDlgItem(dialog, IDC_LIST_TAKE_HEADERS));
    FillItems(dialog);
    UpdateListButtons(dialog);
}

} // namespace

void EditVariablesOrFiltersList(int32_t kind)
{
    // Any kind other than kFiltersList opens the variables. This must be set before RunDialog,
    // because WM_INITDIALOG already reads it for the title and the items.
    g_kind = kind == kFiltersList ? kFiltersList : kVariablesList;
    // The object lives until the function returns, so it outlasts the modal dialog whose Help
    // button asks for the current id.
    const ScopedDialogHelpId help(g_kind == kFiltersList ? kFiltersListHelpId : kVariablesListHelpId);
    const DialogShellServices& shell = GetDialogShellServices();
    HWND owner = shell.MainWindow ? shell.MainWindow() : nullptr;
    RunDialog(owner, VariablesListDialogProc, IDD_VARIABLES_LIST, 1, 0);
    if (shell.SetStatusText) shell.SetStatusText(0, 0);
}

INT_PTR CALLBACK VariablesListDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = FALSE;
    // Registered in its slot, so that it opens where it was left by an
    // earlier version's options, but it does not keep its position.
    if (message == WM_NCDESTROY) {
        DialogPlacedAtPoint = 0;
        return FALSE;
    }
    // WM_NCDESTROY has returned above, so the common routing does not see it for this dialog. When
    // the routing takes a message, result carries the value to return.
    if (RouteCommonDialogMessage(dialog, message, wParam, lParam, kVariablesListDialogSlot, result))
        return result;
    switch (message) {
    case WM_INITDIALOG: InitListDialog(dialog); return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_LIST_ITEMS:
            // Other notifications, such as a changed selection, only refresh the buttons.
            if (HIWORD(wParam) == LBN_DBLCLK) EditSelected(dialog);
            UpdateListButtons(dialog);
            return TRUE;
        case IDC_LIST_NEW: NewEntry(dialog); UpdateListButtons(dialog); return TRUE;
        case IDC_LIST_EDIT: EditSelected(dialog); UpdateListButtons(dialog); return TRUE;
        case IDC_LIST_DELETE: DeleteSelected(dialog); UpdateListButtons(dialog); return TRUE;
        case IDC_LIST_DELETE_ALL:
            // Acts at once, with no question asked here.
            ClearVariablesOrFilters(g_kind);
            FillItems(dialog);
            UpdateListButtons(dialog);
            return TRUE;
        case IDC_LIST_TAKE_HEADERS:
            // With true the user is asked before headers join a list that holds entries. False
            // means the question was cancelled and the list is unchanged, so no refill is needed.
            if (FillVariablesFromHeaders(true)) FillItems(dialog);
            UpdateListButtons(dialog);
            return TRUE;
        case IDC_LIST_HELP:
            GetVariableDialogServices().ShowHelpTopic(GetVariableDialogServices().CurrentHelpId());
            return TRUE;
        case IDOK: EndDialog(dialog, IDOK); return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}
