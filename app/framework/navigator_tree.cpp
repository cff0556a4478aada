/*
 * Keeps a tree-view control in step with the document's notes and saved analyses, and turns the
 * user's actions in it into opening, renaming, deleting and sorting. BuildNavigatorTree inserts
 * the fixed roots first, then hangs analyses under type items made on demand, then the notes. Tree
 * handles are stored in the fixed items, type table, analysis nodes and notes, and lookups compare
 * against them, so they have to be cleared whenever the tree is emptied. HandleNavigatorNotify
 * receives the control's notifications, records the selection in Navigator.currentItem and passes
 * that item to the open, rename and delete functions.
 */
#include "app/framework/navigator_tree.h"

#include "app/base/bounded_strings.h"
#include "app/base/dialog_keyboard.h"
#include "app/base/memory_fill.h"
#include "app/base/sorting.h"
#include "app/base/string_compare.h"
#include "app/base/ui_strings.h"
#include "app/base/window_kinds.h"
#include "app/document/command_states.h"
#include "app/document/document_windows.h"
#include "app/document/modified_flags.h"
#include "app/document/notes.h"
#include "app/document/variables_dialog.h"
#include "app/framework/analysis_types.h"
#include "app/framework/navigator_panel.h"
#include "app/framework/saved_analyses.h"
#include "lang/document_ids.h"
#include "lang/framework_ids.h"
#include "platform/clipboard.h"
#include "platform/menu.h"
#include "platform/user.h"

// Slot 0 is a placeholder: FindFixedRootItem gives index 0 when nothing matches, and the loops
// that insert or look up roots start at 1.
NavigatorFixedItem NavigatorFixedItems[kNavigatorFixedItemCount + 1] = {};

namespace {

// Indexed by the same numbers as NavigatorFixedItems and kFixedImages, so the order of all three
// must change together. Entry 0 is never loaded, because InsertFixedRootItem rejects an index
// below 1.
constexpr uint32_t kFixedTextIds[kNavigatorFixedItemCount + 1] = {
    0, IDS_NAVIGATOR_DATA, IDS_NAVIGATOR_NOTES, IDS_VARIABLES_LIST_TITLE, IDS_FILTERS_LIST_TITLE,
    IDS_NAVIGATOR_SAVED_ANALYSES};
constexpr int32_t kFixedImages[kNavigatorFixedItemCount + 1] = {
    0, kNavigatorDataImage, kNavigatorNotesImage, kNavigatorVariablesImage, kNavigatorFiltersImage,
    kNavigatorSavedAnalysesImage};
constexpr int32_t kTextCapacity = 255;
constexpr int32_t kRenameLimit = 254;
constexpr int32_t kConfirmTextCapacity = 261;
// The types whose saved analyses cannot be edited and run as new: the
// summary of a worksheet selection, and a type kept only from old files.
constexpr uint32_t kNoRecallAsNewTypes[] = {25, 700};

// One buffer shared by every call of GetNavigatorItemText. It outlives the call, so the tree can
// read it after TVN_GETDISPINFOW returns, but the next call overwrites it; copy the text to keep
// it.
WCHAR g_itemText[kSavedAnalysisNameCapacity] = {};

// Gives null once the tree window has been destroyed, even if the stored handle is still set.
// Callers take null to mean there is nothing to do.
HWND Tree() { return Navigator.tree && IsWindow(Navigator.tree) ? Navigator.tree : nullptr; }
HWND MainWindow()
{
    const NavigatorServices& services = GetNavigatorServices();
    if (services.MainWindow) {
        if (HWND main = services.MainWindow()) return main;
    }
    return Navigator.panel ? GetParent(Navigator.panel) : nullptr;
}
void SetStatus(uint32_t id)
{
    if (GetNavigatorServices().SetStatusText) GetNavigatorServices().SetStatusText(id);
}

// Appends an item as the last child of the parent. With null text the tree asks for the label
// through TVN_GETDISPINFOW whenever it needs it, so a renamed note or analysis needs no text
// update in the control. The value goes into lParam, which CompareNavigatorItems reads as a
// SavedAnalysisNode pointer; pass 0 or such a pointer and nothing else.
HTREEITEM Insert(HTREEITEM parent, const WCHAR* text, int32_t image, LPARAM value, bool bold)
{
    HWND tree = Tree();
    if (!tree) return nullptr;
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_STATE;
    insert.item.pszText = const_cast<WCHAR*>(text ? text : LPSTR_TEXTCALLBACKW);
    insert.item.cchTextMax = kTextCapacity;
    insert.item.iImage = image;
    insert.item.iSelectedImage = image;
    insert.item.lParam = value;
    insert.item.state = bold ? TVIS_BOLD : 0;
    insert.item.stateMask = TVIS_BOLD;
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

bool IsExpanded(HTREEITEM item)
{
    HWND tree = Tree();
    return tree && (SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_EXPANDED) &
                    TVIS_EXPANDED) != 0;
}
bool HasChildren(HTREEITEM item)
{
    HWND tree = Tree();
    return tree && SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)) != 0;
}

void DeleteTreeItem(HTREEITEM item)
{
    if (HWND tree = Tree(); tree && item) SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item));
}

void TrackPopup(HMENU popup, POINT screen)
{
    HWND owner = MainWindow();
    if (!owner) owner = Navigator.panel;
    // The service, when set, tracks the menu itself. Otherwise TrackPopupMenu runs without
    // TPM_RETURNCMD, so the chosen command reaches the owner window as WM_COMMAND.
    if (GetNavigatorServices().TrackPopupMenu) {
        GetNavigatorServices().TrackPopupMenu(popup, screen.x, screen.y, owner);
        return;
    }
    TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0, owner, nullptr);
}

// One of the navigator's menus from the interface library, its first
// pop-up tracked at the point; the saved analyses' menu greys recall as
// new for the types that cannot be edited.
void TrackNavigatorMenu(uint32_t menuId, POINT screen, bool greyRecallAsNew)
{
    HMODULE library = ActiveUiStringLibrary();
    HMENU bar = library ? LoadMenuW(library, MAKEINTRESOURCEW(menuId)) : nullptr;
    if (!bar) return;
    if (HMENU popup = GetSubMenu(bar, 0)) {
        if (greyRecallAsNew) EnableMenuItem(popup, kNavigatorRecallAsNewCommand, MF_BYCOMMAND | MF_GRAYED);
        TrackPopup(popup, screen);
    }
    // The pop-up belongs to the bar, so destroying the bar frees both. The pop-up must not be
    // destroyed separately.
    DestroyMenu(bar);
}

void BringPanelToTop()
{
    if (Navigator.panel) BringWindowToTop(Navigator.panel);
}

// Fills the spare pop-up with one expand or collapse entry (and the extra
// entry) and tracks it.
void ShowToggleMenu(POINT screen, uint32_t expandText, uint32_t collapseText, uint32_t extraText,
                    uint32_t extraCommand)
{
    const NavigatorServices& services = GetNavigatorServices();
    // The menu is borrowed from the service and reused, which is why it is emptied here before
    // filling and is not destroyed after tracking.
    HMENU menu = services.SparePopupMenu ? services.SparePopupMenu() : nullptr;
    if (!menu) return;
    while (GetMenuItemCount(menu) > 0) DeleteMenu(menu, 0, MF_BYPOSITION);
    // ShowContextMenu must have stored the clicked item before this runs, since the item is not
    // passed as a parameter.
    HTREEITEM item = Navigator.contextItem;
    const bool children = HasChildren(item);
    WCHAR text[kTextCapacity + 1] = {};
    // A collapsed item offers expand and an expanded one with children offers collapse. An item
    // without children gets a greyed entry in either state.
    if (!IsExpanded(item)) {
        LoadUiString(expandText, WideSpan(text));
        AppendMenuW(menu, MF_STRING | (children ? 0 : MF_GRAYED), kNavigatorExpandCommand, text);
    } else if (children) {
        LoadUiString(collapseText, WideSpan(text));
        AppendMenuW(menu, MF_STRING, kNavigatorCollapseCommand, text);
    } else {
        LoadUiString(IDS_NAVIGATOR_EXPAND, WideSpan(text));
        AppendMenuW(menu, MF_STRING | MF_GRAYED, kNavigatorCollapseCommand, text);
    }
    if (extraText) {
        LoadUiString(extraText, WideSpan(text));
        AppendMenuW(menu, MF_STRING, extraCommand, text);
    }
    TrackPopup(menu, screen);
}

void ShowContextMenu()
{
    POINT screen{};
    // GetMessagePos packs two signed 16-bit screen coordinates. The casts keep the sign, which
    // matters on monitors left of or above the primary one: a low word of 0xFFF6 must become -10,
    // not 65526.
    const DWORD position = GetMessagePos();
    screen.x = static_cast<int16_t>(LOWORD(position));
    screen.y = static_cast<int16_t>(HIWORD(position));
    HTREEITEM item = nullptr;
    // A click off any item returns before contextItem is touched, so the previous context item
    // stays recorded.
    if (!HitTestNavigator(screen, item)) return;
    Navigator.contextItem = item;
    // The item right-clicked becomes the selected one, so that the menu's
    // command and the Tools menu's commands act on the item the user sees
    // marked.
    if (Navigator.tree) SendMessageW(Navigator.tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    int32_t index = 0;
    // Type items are tested first and share the plain expand or collapse menu with the
    // saved-analyses root. The remaining roots, notes and analyses each load a menu resource.
    if (IsTypeNodeItem(item)) {
        BringPanelToTop();
        ShowFolderContextMenu(screen);
    } else if (FindFixedRootItem(item, index)) {
        BringPanelToTop();
        if (index == kNavigatorNotesItem) {
            ShowNotesRootContextMenu(screen, IDS_NAVIGATOR_EXPAND_NOTES, IDS_NAVIGATOR_COLLAPSE_NOTES,
                                     IDS_NAVIGATOR_NEW_NOTES, kNavigatorNewNotesCommand);
        } else if (index == kNavigatorSavedAnalysesItem) {
            ShowFolderContextMenu(screen);
        } else {
            TrackNavigatorMenu(IDM_NAVIGATOR_FIXED_POPUP, screen, false);
        }
    } else if (FindNotesItemByTreeItem(item)) {
        BringPanelToTop();
        TrackNavigatorMenu(IDM_NAVIGATOR_NOTES_POPUP, screen, false);
    } else if (SavedAnalysisNode* node = FindSavedAnalysisNode(item); node && node->item && !node->folder) {
        BringPanelToTop();
        bool grey = false;
        // One match is enough to grey the entry. NavigatorCommandEnabled checks the same list, so
        // the pop-up and the command state agree.
        for (uint32_t type : kNoRecallAsNewTypes) grey = grey || node->item->typeId == type;
        TrackNavigatorMenu(IDM_NAVIGATOR_ANALYSIS_POPUP, screen, grey);
    }
}

// Answers 1 when some text is selected and 0 when there is just a caret, that is, when start and
// end are equal.
LRESULT RenameAnswerSelection(HWND box)
{
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return start != end ? 1 : 0;
}

// A null window leaves the earlier one recorded, so an open that yields no window does not erase
// lastOpened.
void RememberOpened(HWND window)
{
    if (window) Navigator.lastOpened = window;
}

} // namespace

// ---------------------------------------------------------------- building

void InsertFixedRootItem(int32_t index)
{
    if (index < 1 || index > kNavigatorFixedItemCount) return;
    NavigatorFixedItem& fixed = NavigatorFixedItems[index];
    LoadUiString(kFixedTextIds[index], WideSpan(fixed.text));
    fixed.treeItem = Insert(TVI_ROOT, fixed.text, kFixedImages[index], 0, true);
}

void InsertFixedRootItems()
{
    for (int32_t index = 1; index <= kNavigatorFixedItemCount; ++index) InsertFixedRootItem(index);
}

// Expects an empty tree: nothing here deletes old items, so a rebuild has to call ClearNavigator
// first or the roots appear twice. The roots come before the rest because their handles serve as
// the parents.
void BuildNavigatorTree()
{
    const CursorKind before = SetCursorKind(1);
    InsertFixedRootItems();
    ClearTypeTreeItems();
    // This pass must finish before the insertions start. Inserting an analysis can set
    // navigatorEntry on a type node further down the list, and a single combined loop would wipe
    // that handle when it got there.
    for (SavedAnalysisNode* node = SavedAnalysisList; node; node = node->next) node->navigatorEntry = nullptr;
    for (SavedAnalysisNode* node = SavedAnalysisList; node; node = node->next) {
        // Folder nodes are skipped, because EnsureTypeTreeItem creates a type's item when the
        // first analysis below it is inserted. Types without analyses thus stay out of the tree.
        if (!node->folder) InsertSavedAnalysisTreeItem(node);
    }
    // Sorts just the first level under the root. Deeper levels are sorted when the user expands
    // them, in the TVN_ITEMEXPANDINGW case.
    SortNavigatorChildren(NavigatorFixedItems[kNavigatorSavedAnalysesItem].treeItem);
    InsertNotesTreeItems();
    // If the kind was already 1 on entry, it goes to 0 rather than back to 1; other kinds are
    // restored unchanged.
    SetCursorKind(before == 1 ? 0 : before);
}

// Returns the type's item, creating it and any absent ancestors. For a type whose parent has
// parentId 0, the recursive call puts the parent under the saved-analyses root, then the type goes
// under the parent. On a null return kind is not written, so callers must give it a starting
// value.
HTREEITEM EnsureTypeTreeItem(uint32_t typeId, uint32_t& kind)
{
    uint32_t row = 0;
    if (!FindAnalysisType(typeId, row) || !Tree()) return nullptr;
    AnalysisTypeEntry& entry = AnalysisTypeTable[row];
    // The stored handle is trusted as long as it is set, so ClearTypeTreeItems must run whenever
    // the tree is emptied; otherwise new items would be inserted under a deleted parent.
    if (entry.treeItem) {
        kind = entry.kind;
        return entry.treeItem;
    }
    HTREEITEM parent = NavigatorFixedItems[kNavigatorSavedAnalysesItem].treeItem;
    if (entry.parentId != 0) {
        uint32_t parentKind = 0;
        parent = EnsureTypeTreeItem(entry.parentId, parentKind);
        if (!parent) return nullptr;
    }
    // The type node should be listed already; a row without one still gets
    // its place in the tree, with its title from the table.
    HTREEITEM item = Insert(parent, nullptr, kNavigatorTypeImage, reinterpret_cast<LPARAM>(entry.typeNode), true);
    entry.treeItem = item;
    if (entry.typeNode) entry.typeNode->navigatorEntry = item;
    kind = entry.kind;
    // The new item was appended last, so its siblings need sorting again.
    SortNavigatorChildren(parent);
    return item;
}

void InsertSavedAnalysisTreeItem(SavedAnalysisNode* node)
{
    if (!node || !node->item || !Tree()) return;
    uint32_t kind = 0;
    HTREEITEM parent = EnsureTypeTreeItem(node->item->typeId, kind);
    // A type no row has stays listed (and saved) but is not shown.
    if (!parent) return;
    const int32_t image = kind == kAnalysisKindGraph ? kNavigatorGraphImage : kNavigatorTestImage;
    // Appended without sorting; the type's children get their order when it is next expanded or
    // when the whole tree is sorted.
    node->navigatorEntry = Insert(parent, nullptr, image, reinterpret_cast<LPARAM>(node), false);
}

// The lParam is 0, so the comparison gives notes no order among themselves, and a note is found
// from its item by comparing navigatorEntry handles.
void InsertNavigatorTreeItem(NotesItem* note)
{
    if (!note || !Tree()) return;
    note->navigatorEntry =
        Insert(NavigatorFixedItems[kNavigatorNotesItem].treeItem, nullptr, kNavigatorNotesImage, 0, false);
}

void InsertNotesTreeItems()
{
    NotesItem* note = nullptr;
    // Passing true starts the walk at the first note and false moves on from the note held in the
    // variable, which must not be changed between calls.
    for (bool more = NextNotesItem(true, note); more; more = NextNotesItem(false, note)) InsertNavigatorTreeItem(note);
}

// With freeList false only the tree and the stored handles are cleared and the analyses stay in
// the list, ready for BuildNavigatorTree. With true the analyses are freed as well and the bare
// roots are put back.
void ClearNavigator(bool freeList)
{
    HWND tree = Tree();
    // Deleting items can make the control report a selection change, which sets currentItem. The
    // stored handles are therefore reset after this message, not before it.
    if (tree) SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    for (NavigatorFixedItem& fixed : NavigatorFixedItems) fixed.treeItem = nullptr;
    Navigator.currentItem = nullptr;
    Navigator.contextItem = nullptr;
    ClearTypeTreeItems();
    for (SavedAnalysisNode* node = SavedAnalysisList; node; node = node->next) node->navigatorEntry = nullptr;
    NotesItem* note = nullptr;
    for (bool more = NextNotesItem(true, note); more; more = NextNotesItem(false, note)) note->navigatorEntry = nullptr;
    if (!freeList) return;
    if (tree) InsertFixedRootItems();
    // Freed last: the loop above still walks the list, and the deleted tree items carried pointers
    // to these nodes in lParam.
    FreeSavedAnalysisNodes();
    if (tree) InvalidateRect(tree, nullptr, TRUE);
}

// ---------------------------------------------------------------- texts

NotesItem* FindNotesItemByTreeItem(HTREEITEM item)
{
    if (!item) return nullptr;
    NotesItem* note = nullptr;
    for (bool more = NextNotesItem(true, note); more; more = NextNotesItem(false, note)) {
        if (note->navigatorEntry == item) return note;
    }
    return nullptr;
}

// Returns the shared buffer, never null; a null or unknown item gives an empty string. A node
// without an analysis fails the third test and falls through to the type table, where row 0 means
// not found.
const WCHAR* GetNavigatorItemText(HTREEITEM item)
{
    g_itemText[0] = 0;
    if (!item) return g_itemText;
    int32_t index = 0;
    if (FindFixedRootItem(item, index)) {
        CopyString(WideSpan(g_itemText), WideView(NavigatorFixedItems[index].text));
    } else if (NotesItem* note = FindNotesItemByTreeItem(item)) {
        CopyString(WideSpan(g_itemText), WideView(note->name));
    } else if (SavedAnalysisNode* node = FindSavedAnalysisNode(item); node && node->item) {
        CopyString(WideSpan(g_itemText), WideView(node->item->name));
    } else if (const uint32_t row = FindTypeByTreeItem(item)) {
        LoadUiString(AnalysisTypeTable[row].title, WideSpan(g_itemText));
    }
    return g_itemText;
}

// The order matters: type names are reloaded, then the tree is emptied, rebuilt with the new
// texts, and the saved-analyses root expanded again. Item handles taken before this call are no
// longer valid.
void ReloadNavigatorTexts()
{
    ReloadTypeNodeNames();
    ClearNavigator(false);
    BuildNavigatorTree();
    ResetNavigator(false);
}

// ---------------------------------------------------------------- ordering

int CALLBACK CompareNavigatorItems(LPARAM first, LPARAM second, LPARAM)
{
    // Notes and type rows without a node carry a null lParam, so this test must come before the
    // pointers are used.
    if (first == 0 || second == 0) return 0;
    const SavedAnalysisNode* a = reinterpret_cast<const SavedAnalysisNode*>(first);
    const SavedAnalysisNode* b = reinterpret_cast<const SavedAnalysisNode*>(second);
    if (NavigatorSortsByType()) {
        if (a->folder && b->folder) {
            uint32_t rowA = 0;
            uint32_t rowB = 0;
            FindAnalysisType(a->folder, rowA);
            FindAnalysisType(b->folder, rowB);
            return rowA < rowB ? -1 : rowA > rowB ? 1 : 0;
        }
        if (a->folder || b->folder) return 0;
    }
    if (!a->item || !b->item) return 0;
    switch (CompareStringsNoCase(WideView(a->item->name), WideView(b->item->name))) {
    case kCompareLess: return -1;
    case kCompareEqual: return 0;
    default: return 1;
    }
}

// Orders the direct children only, not the levels below. sortDepth makes a call that arrives while
// a sort is under way return at once instead of starting a second sort inside the first.
void SortNavigatorChildren(HTREEITEM item)
{
    HWND tree = Tree();
    if (!tree || !item || Navigator.sortDepth > 0) return;
    ++Navigator.sortDepth;
    TVSORTCB sort{item, CompareNavigatorItems, 0};
    SendMessageW(tree, TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&sort));
    --Navigator.sortDepth;
}

// Covers the saved-analyses root and every type item now in the tree. Rows start at 1 because row
// 0 stands for no type.
void SortWholeNavigator()
{
    SortNavigatorChildren(NavigatorFixedItems[kNavigatorSavedAnalysesItem].treeItem);
    for (uint32_t row = 1; row <= kAnalysisTypeCount; ++row) {
        if (AnalysisTypeTable[row].treeItem) SortNavigatorChildren(AnalysisTypeTable[row].treeItem);
    }
}

// ---------------------------------------------------------------- notifications

void HandleNavigatorNotify(NMHDR* header, bool& handled, LRESULT& result)
{
    handled = false;
    result = 0;
    if (!header) return;
    switch (header->code) {
    case TVN_KEYDOWN: {
        const WORD key = reinterpret_cast<NMTVKEYDOWN*>(header)->wVKey;
        if (key == VK_F2) BeginNavigatorRename(Navigator.currentItem);
        else if (key == VK_F5) SortWholeNavigator();
        else if (key == VK_DELETE) DeleteNavigatorItem(Navigator.currentItem);
        break;
    }
    case TVN_SELCHANGEDW: Navigator.currentItem = reinterpret_cast<NMTREEVIEWW*>(header)->itemNew.hItem; break;
    case TVN_BEGINLABELEDITW: {
        HTREEITEM item = reinterpret_cast<NMTVDISPINFOW*>(header)->item.hItem;
        int32_t index = 0;
        handled = true;
        // A result of TRUE forbids the edit, which keeps roots and type items from being renamed
        // however the edit was started.
        if (IsTypeNodeItem(item) || FindFixedRootItem(item, index) || !item) {
            result = TRUE;
        } else {
            result = FALSE;
            // The edit control already exists when this notification arrives, so it can be
            // subclassed before the user types.
            SubclassRenameEdit();
        }
        break;
    }
    case TVN_ENDLABELEDITW: {
        const TVITEMW& item = reinterpret_cast<NMTVDISPINFOW*>(header)->item;
        // An empty text is a cancelled rename: the name stays.
        if (item.pszText && item.pszText[0]) {
            // Notes are renamed here, other items through RenameNavigatorItem. The label follows
            // by itself, since the tree asks for the text of these items on drawing.
            if (NotesItem* note = FindNotesItemByTreeItem(item.hItem)) {
                CopyString(WideSpan(note->name), WideView(item.pszText));
                SetNotesModified(true);
            } else {
                RenameNavigatorItem(item.hItem, WideView(item.pszText));
            }
        }
        break;
    }
    case TVN_GETDISPINFOW: {
        TVITEMW& item = reinterpret_cast<NMTVDISPINFOW*>(header)->item;
        if (item.mask & TVIF_TEXT) item.pszText = const_cast<WCHAR*>(GetNavigatorItemText(item.hItem));
        break;
    }
    case TVN_ITEMEXPANDINGW: {
        const NMTREEVIEWW* n = reinterpret_cast<NMTREEVIEWW*>(header);
        // Sorting just before the children show lets insertions skip it. Collapsing needs no
        // order, so it is left out.
        if (n->action == TVE_EXPAND || n->action == TVE_TOGGLE) SortNavigatorChildren(n->itemNew.hItem);
        break;
    }
    case static_cast<UINT>(NM_CLICK):
        if (Navigator.panel) SetLastActiveWindow(Navigator.panel);
        break;
    case static_cast<UINT>(NM_DBLCLK):
        BusyWait(100);
        OpenNavigatorItem(Navigator.currentItem, false);
        BusyWait(100);
        break;
    case static_cast<UINT>(NM_RETURN): OpenNavigatorItem(Navigator.currentItem, false); break;
    case static_cast<UINT>(NM_RCLICK): ShowContextMenu(); break;
    case static_cast<UINT>(NM_SETFOCUS): SetStatus(IDS_STATUS_IDLE); break;
    default: break;
    }
}

// ---------------------------------------------------------------- menus

void ShowFolderContextMenu(POINT screen)
{
    ShowToggleMenu(screen, IDS_NAVIGATOR_EXPAND, IDS_NAVIGATOR_COLLAPSE, 0, 0);
}

void ShowNotesRootContextMenu(POINT screen, uint32_t expandText, uint32_t collapseText, uint32_t extraText,
                              uint32_t extraCommand)
{
    ShowToggleMenu(screen, expandText, collapseText, extraText, extraCommand);
}

// ---------------------------------------------------------------- opening

void OpenNavigatorItem(HTREEITEM item, bool editAsNew)
{
    if (!item) return;
    int32_t index = 0;
    if (FindFixedRootItem(item, index)) {
        ActivateFixedRootItem(item);
    } else if (FindNotesItemByTreeItem(item)) {
        OpenNotesItemFromNavigator(item);
    } else if (SavedAnalysisNode* node = FindSavedAnalysisNode(item); node && node->item && !node->folder) {
        RecallSavedAnalysis(true, node->item, editAsNew);
    }
}

void ActivateFixedRootItem(HTREEITEM item)
{
    int32_t index = 0;
    if (!FindFixedRootItem(item, index)) return;
    switch (index) {
    case kNavigatorDataItem:
        if (GetNavigatorServices().ShowDataWindow) RememberOpened(GetNavigatorServices().ShowDataWindow());
        break;
    case kNavigatorNotesItem:
        // The root creates a note only while there are none; existing notes are opened from their
        // own items.
        if (!HasNotes()) RememberOpened(NewNotesItemFromNavigator(true));
        break;
    case kNavigatorVariablesItem: EditVariablesOrFiltersList(1); break;
    case kNavigatorFiltersItem: EditVariablesOrFiltersList(2); break;
    default: break;
    }
}

bool OpenNotesItemFromNavigator(HTREEITEM item)
{
    NotesItem* note = FindNotesItemByTreeItem(item);
    if (!note) return false;
    ShowNotesWindow(note);
    // The window is read after ShowNotesWindow, so that a window set during that call is the one
    // remembered.
    RememberOpened(note->window);
    return true;
}

// Returns null if no note could be added. With open false the result is whatever window the note
// has, which can be null although the note exists.
HWND NewNotesItemFromNavigator(bool open)
{
    WCHAR name[kNoteNameCapacity] = {};
    MakeUniqueNoteName(WideSpan(name));
    NotesItem* note = AddNotesItem(WideView(name));
    if (!note) return nullptr;
    // The notes module tells the tree of a new note itself; only a note it
    // did not tell is inserted here.
    if (!note->navigatorEntry) InsertNavigatorTreeItem(note);
    HTREEITEM notesRoot = NavigatorFixedItems[kNavigatorNotesItem].treeItem;
    if (HWND tree = Tree()) {
        SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(notesRoot));
        SelectNavigatorTreeItem(tree, note->navigatorEntry);
    }
    if (open) {
        // Cleared before the window is shown, so a note just created starts out unmodified.
        note->modified = false;
        ShowNotesWindow(note);
    }
    return note->window;
}

// ---------------------------------------------------------------- renaming

void BeginNavigatorRename(HTREEITEM item)
{
    HWND tree = Tree();
    int32_t index = 0;
    if (!tree || !item || FindFixedRootItem(item, index) || IsTypeNodeItem(item)) return;
    // The tree view needs the keyboard focus before TVM_EDITLABELW is sent.
    SetFocus(tree);
    // TVN_BEGINLABELEDITW is delivered while this message is being sent, so SubclassRenameEdit has
    // already run when it returns. The result is null if the edit was refused.
    Navigator.renameEdit =
        reinterpret_cast<HWND>(SendMessageW(tree, TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(item)));
    SetDocumentModified(true);
}

void SubclassRenameEdit()
{
    HWND tree = Tree();
    HWND box = tree ? reinterpret_cast<HWND>(SendMessageW(tree, TVM_GETEDITCONTROL, 0, 0)) : nullptr;
    if (!box) return;
    Navigator.renameEdit = box;
    SendMessageW(box, EM_LIMITTEXT, kRenameLimit, 0);
    // The control's own procedure is kept in a single field, which works because a tree edits one
    // label at a time. RenameEditProc needs it to pass messages on.
    Navigator.renameEditProc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RenameEditProc)));
}

LRESULT CALLBACK RenameEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Copied to a local because WM_DESTROY clears the field and still has to call the procedure
    // afterwards.
    WNDPROC own = Navigator.renameEditProc;
    auto Own = [&] {
        return own ? CallWindowProcW(own, window, message, wParam, lParam)
                   : DefWindowProcW(window, message, wParam, lParam);
    };
    switch (message) {
    case kWindowKindMessage: return kNavigatorRenameWindowKind;
    case 0x8053:
    case 0x8020:
    case 0x8021: return RenameAnswerSelection(window);
    case 0x8022: return IsClipboardFormatAvailable(CF_TEXT) ? 1 : 0;
    case 0x8023: return SendMessageW(window, EM_CANUNDO, 0, 0);
    case 0x8024: return GetWindowTextLengthW(window) > 0 ? 1 : 0;
    case 0x8025: return 49;
    case 0x8019: SendMessageW(window, EM_SETSEL, 0, -1); return Own();
    case WM_SETFOCUS:
        if (Navigator.panel) SetLastActiveWindow(Navigator.panel);
        return Own();
    case WM_UNDO: ApplyCommandStates(false); return Own();
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        SetStatus(0);
        ApplyCommandStates(false);
        return Own();
    case WM_DESTROY: {
        // The original procedure is put back and both fields are cleared before the message is
        // passed on, so nothing refers to the edit box once it is gone.
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(own));
        Navigator.renameEdit = nullptr;
        Navigator.renameEditProc = nullptr;
        return own ? CallWindowProcW(own, window, message, wParam, lParam) : 0;
    }
    default: return Own();
    }
}

// ---------------------------------------------------------------- deleting

bool ConfirmNavigatorDelete(WideView name)
{
    WCHAR text[kConfirmTextCapacity] = {};
    LoadUiString(IDS_NAVIGATOR_CONFIRM_DELETE, WideSpan(text));
    WCHAR question[kConfirmTextCapacity] = {};
    // The two buffers take turns as source and target, so no call reads the buffer it writes. The
    // message ends up as the loaded question, a blank line and the name.
    ConcatStrings(WideSpan(question), WideView(text), WideView(u"\r\n\r\n"));
    ConcatStrings(WideSpan(text), WideView(question), name);
    return ShowMessageBox(MainWindow(), WideView(text), MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

void DeleteNotesItemFromNavigator(HTREEITEM item)
{
    NotesItem* note = FindNotesItemByTreeItem(item);
    if (!note) return;
    if (ConfirmNavigatorDelete(WideView(note->name))) {
        // The links between note and tree are cut before either is deleted. The tree item goes
        // last, through the handle in the parameter, so the note is not read again after
        // DeleteNotesItem.
        if (Navigator.currentItem == item) Navigator.currentItem = nullptr;
        note->navigatorEntry = nullptr;
        DeleteNotesItem(note);
        DeleteTreeItem(item);
    }
    SetDocumentModified(true);
}

void DeleteNavigatorItem(HTREEITEM item)
{
    int32_t index = 0;
    if (!item || FindFixedRootItem(item, index) || IsTypeNodeItem(item)) return;
    if (FindNotesItemByTreeItem(item)) {
        DeleteNotesItemFromNavigator(item);
        return;
    }
    SavedAnalysisNode* node = FindSavedAnalysisNode(item);
    if (!node || !node->item || node->folder) return;
    if (!ConfirmNavigatorDelete(WideView(node->item->name))) return;
    // Reached only after the user answered Yes, so a refusal keeps the selection. The handles are
    // dropped before the deletion; a selection change the tree reports during it can then set
    // currentItem to the newly selected item.
    if (Navigator.currentItem == item) Navigator.currentItem = nullptr;
    if (Navigator.contextItem == item) Navigator.contextItem = nullptr;
    DeleteSavedAnalysisItem(item);
}

// ---------------------------------------------------------------- helpers

bool FindFixedRootItem(HTREEITEM item, int32_t& index)
{
    index = 0;
    // Roots not yet inserted have a null treeItem, so without this test a null item would match
    // the first of them.
    if (!item) return false;
    for (int32_t i = 1; i <= kNavigatorFixedItemCount; ++i) {
        if (NavigatorFixedItems[i].treeItem == item) {
            index = i;
            return true;
        }
    }
    return false;
}

bool HitTestNavigator(POINT screen, HTREEITEM& item)
{
    item = nullptr;
    HWND tree = Tree();
    if (!tree) return false;
    TVHITTESTINFO hit{};
    hit.pt = screen;
    ScreenToClient(tree, &hit.pt);
    item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    // TVM_HITTEST also returns an item for points on its indent, its button or the space right of
    // its text. Only the icon, label and state icon count as a hit here.
    if (!(hit.flags & TVHT_ONITEM)) item = nullptr;
    return item != nullptr;
}

void ToggleNavigatorItem(HTREEITEM item)
{
    if (HWND tree = Tree(); tree && item) SendMessageW(tree, TVM_EXPAND, TVE_TOGGLE, reinterpret_cast<LPARAM>(item));
}

void SelectNavigatorTreeItem(HWND tree, HTREEITEM item)
{
    if (!tree || !item) return;
    SendMessageW(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
    // Selecting the item makes the tree send TVN_SELCHANGEDW, which is how currentItem comes to
    // follow a selection made by code.
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
}

void ResetNavigator(bool)
{
    HWND tree = Tree();
    HTREEITEM saved = NavigatorFixedItems[kNavigatorSavedAnalysesItem].treeItem;
    if (tree && saved) SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(saved));
}

// The selected item takes precedence; the last right-clicked one is used only when nothing is
// selected.
HTREEITEM NavigatorCommandItem()
{
    return Navigator.currentItem ? Navigator.currentItem : Navigator.contextItem;
}

bool NavigatorCommandEnabled(uint32_t command)
{
    if (!Navigator.panel || !IsWindow(Navigator.panel)) return false;
    // These two commands act on no particular item, so they need just the panel and are answered
    // before the item is looked up.
    if (command == kNavigatorResetCommand || command == kNavigatorNewNotesCommand) return true;
    HTREEITEM item = NavigatorCommandItem();
    if (!item) return false;
    int32_t index = 0;
    const bool fixed = FindFixedRootItem(item, index);
    const bool notes = FindNotesItemByTreeItem(item) != nullptr;
    const SavedAnalysisNode* node = FindSavedAnalysisNode(item);
    // False for type items, which leaves them with the expand and collapse commands alone.
    const bool analysis = node && node->item && !node->folder;
    // The notes item opens new notes only while the document has none; the
    // saved-analyses item opens nothing.
    const bool fixedOpens = fixed && index != kNavigatorSavedAnalysesItem && (index != kNavigatorNotesItem || !HasNotes());
    switch (command) {
    case kNavigatorOpenCommand: return fixedOpens || notes || analysis;
    case kNavigatorActivateCommand: return fixedOpens;
    case kNavigatorRecallAsNewCommand: {
        if (!analysis) return false;
        for (uint32_t type : kNoRecallAsNewTypes)
            if (node->item->typeId == type) return false;
        return true;
    }
    case kNavigatorDuplicateCommand: return analysis;
    case kNavigatorRenameCommand:
    case kNavigatorDeleteCommand: return analysis || notes;
    // Both commands are enabled whenever there are children, whether or not the item is expanded
    // at the moment.
    case kNavigatorExpandCommand:
    case kNavigatorCollapseCommand: return HasChildren(item);
    default: return false;
    }
}
