// The navigator's tree: five fixed items at the top (data, notes,
// variables, filters, saved analyses), the notes under the notes item and
// the saved analyses under the nodes of their analysis types, which hang
// under the saved-analyses item in the folders of the analysis-type table.
// Type nodes and saved analyses carry their SavedAnalysisNode as item value
// and show their names through the text callback, so a rename or a
// language change needs no item to be touched; fixed items and notes carry
// 0. What the user does with the items (open, recall as new, rename,
// delete, duplicate, new notes, expand and collapse, by mouse, keys and
// context menus) is here too; the panel forwards its commands.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "platform/common_controls.h"
#include "platform/types.h"

struct NotesItem;
struct SavedAnalysisNode;

// The fixed items, in their order at the top level.
constexpr int32_t kNavigatorDataItem = 1;
constexpr int32_t kNavigatorNotesItem = 2;
constexpr int32_t kNavigatorVariablesItem = 3;
constexpr int32_t kNavigatorFiltersItem = 4;
constexpr int32_t kNavigatorSavedAnalysesItem = 5;
constexpr int32_t kNavigatorFixedItemCount = 5;
constexpr int32_t kNavigatorFixedTextCapacity = 33;

// The images of the icon list, by what they stand for.
constexpr int32_t kNavigatorTypeImage = 0;
constexpr int32_t kNavigatorTestImage = 1;
constexpr int32_t kNavigatorGraphImage = 2;
constexpr int32_t kNavigatorDataImage = 3;
constexpr int32_t kNavigatorNotesImage = 4;
constexpr int32_t kNavigatorSavedAnalysesImage = 5;
constexpr int32_t kNavigatorFiltersImage = 6;
constexpr int32_t kNavigatorVariablesImage = 7;

struct NavigatorFixedItem
{
    HTREEITEM treeItem;
    WCHAR text[kNavigatorFixedTextCapacity];
};
// Index 1..5; 0 is unused.
extern NavigatorFixedItem NavigatorFixedItems[kNavigatorFixedItemCount + 1];

// Fills the tree from the list of saved analyses and the document's notes
// under freshly inserted fixed items.
void BuildNavigatorTree();
// Empties the tree (when there is one). With freeList the list of saved
// analyses is freed too, every row forgets its type node and tree item and
// the five fixed items come back, so the tree shows an empty document.
void ClearNavigator(bool freeList);
void InsertFixedRootItems();
void InsertFixedRootItem(int32_t index);
// The tree item of the type's node, inserted with the folders above it
// when missing; kind is the row's (0 folder, 1 test, 2 graph). None for a
// type no row has or when there is no tree.
HTREEITEM EnsureTypeTreeItem(uint32_t typeId, uint32_t& kind);
// Inserted last under its type node, not sorted in.
void InsertSavedAnalysisTreeItem(SavedAnalysisNode* node);
// The notes module calls it for a note made or loaded.
void InsertNavigatorTreeItem(NotesItem* note);
void InsertNotesTreeItems();

// The text the tree shows for an item (an empty text for an unknown one);
// valid until the next call.
const WCHAR* GetNavigatorItemText(HTREEITEM item);
// After a language change: type nodes take their titles again, the tree is
// rebuilt and the saved-analyses item expanded.
void ReloadNavigatorTexts();

// Orders two item values: fixed items and notes (0) are equal to all;
// with sorting by type, type nodes by table row and a type node equal to
// a saved analysis; otherwise by name ignoring case.
int CALLBACK CompareNavigatorItems(LPARAM first, LPARAM second, LPARAM unused);
void SortNavigatorChildren(HTREEITEM item);
// The children of the saved-analyses item and of every type node.
void SortWholeNavigator();

// The tree's notifications as the panel passes them on; handled says
// whether result is the answer.
void HandleNavigatorNotify(NMHDR* header, bool& handled, LRESULT& result);

void ShowFolderContextMenu(POINT screen);
void ShowNotesRootContextMenu(POINT screen, uint32_t expandText, uint32_t collapseText, uint32_t extraText,
                              uint32_t extraCommand);

void OpenNavigatorItem(HTREEITEM item, bool editAsNew);
void ActivateFixedRootItem(HTREEITEM item);
bool OpenNotesItemFromNavigator(HTREEITEM item);
// A new note under the notes item, selected; opened when asked. Its window,
// or none (also when no note could be made).
HWND NewNotesItemFromNavigator(bool open);

void BeginNavigatorRename(HTREEITEM item);
void SubclassRenameEdit();
LRESULT CALLBACK RenameEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

void DeleteNavigatorItem(HTREEITEM item);
void DeleteNotesItemFromNavigator(HTREEITEM item);
// Yes or No with the name under the question; true for Yes.
bool ConfirmNavigatorDelete(WideView name);

// Whether the item is one of the five, and which.
bool FindFixedRootItem(HTREEITEM item, int32_t& index);
// The item under the screen point; false over no item.
bool HitTestNavigator(POINT screen, HTREEITEM& item);
void ToggleNavigatorItem(HTREEITEM item);
void SelectNavigatorTreeItem(HWND tree, HTREEITEM item);
// Expands the saved-analyses item; the flag changes nothing.
void ResetNavigator(bool clear);

// The note shown by a tree item, or none.
NotesItem* FindNotesItemByTreeItem(HTREEITEM item);
