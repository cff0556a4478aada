// The states of the main menu and the texts of the toolbar's tooltips, both
// taken from the document window in front at the moment they are needed:
// just before a menu opens, the view options get their check marks, the
// commands are enabled or greyed by the kind and the answers of that window,
// and a few items take a text that names what they will act on (Undo with
// the kind of its step, the File menu's export and print items, the
// exclusion toggle, the spreadsheet view). A window that answers nothing is
// taken as no window (kind 0), so every answer, however odd, only greys.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "platform/types.h"

// Whether the toolbar's buttons show tooltips. The options file does not
// keep a record of it yet; on until then.
extern bool ToolbarTooltipsOn;

// The positions in the main menu whose items have no command id of their
// own, or whose command id changes with the window in front.
constexpr int kEditMenuPosition = 1;
constexpr int kFormatMenuPosition = 3;
constexpr int kExportItemPosition = 7;   // in the File menu
constexpr int kPrintItemPosition = 10;   // in the File menu
constexpr int kGraphFormatItemPosition = 11; // in the Format menu
constexpr int kInsertItemPosition = 13;  // in the Edit menu, and Fill at 14
constexpr int kFillItemPosition = 14;
constexpr int kRemoveColumnsItemPosition = 15; // in the Edit menu, Remove rows at 16
constexpr int kExclusionItemPosition = 1;      // in the kept Tools menu
constexpr int kDataPopupExclusionPosition = 9; // in the data popup menu
constexpr int kSpreadsheetViewItemPosition = 4; // in the Window menu
// The toolbar's tooltip text field holds 80 units with its terminator.
constexpr uint32_t kTooltipFieldCapacity = 80;
constexpr uint32_t kTooltipTextCapacity = kNameCapacity;

// Sets every check mark, state and changing text of the menu for the window
// in front: the open dialog of the dialog runner, else the MDI client's
// active child. A menu other than the main menu bar (a popup menu of a
// window) gets the same states for the commands it holds and its own Undo
// item; of the items placed by position it has only the exclusion toggle,
// when that stands at its place in the data popup menu.
void InitMenuStates(HMENU menu);

// A check mark by command id.
void CheckMenuCommand(uint32_t commandId, bool checked);
// The item at the position becomes a string item with the id, the text and
// the state; nothing when the menu has no item there.
void SetMenuItemAt(HMENU menu, int position, uint32_t commandId, WideView text, bool enabled);
// The first item of the Edit menu (of the menu bar) or of the given popup
// menu, when it is Undo, takes the label of the undo kind; a kind without a
// label of its own takes the plain Undo label.
void SetUndoMenuItem(HMENU menu, bool enabled, int32_t undoKind);
// The File menu's export and print items for the kind of the window in
// front.
void SetDocumentMenuItems(int32_t kind);
// The exclusion item of the Tools menu and of the data popup menu: Include
// when the data window's current cell is excluded, Exclude otherwise.
void SetChildToggleMenuItem(HWND window, bool enabled);
// The spreadsheet-view item of the Window menu: Hide while the data window
// shows its second pane, Show otherwise.
void SetDataViewMenuItem(bool enabled);
// Unless kept, every "&" is removed; then the text ends at its first tab.
void StripMenuText(bool keepAmpersands, WideSpan text);

// The frame's WM_NOTIFY: fills the toolbar's request for a tooltip text
// (TTN_GETDISPINFOW) and answers 1 when it gave one; 0 for any other
// notification, with tooltips off, or when the command has no tooltip.
LRESULT HandleFrameNotify(LPARAM lParam);
// The tooltip of a toolbar command for the window in front, the clipboard
// and the document; false, with an empty text, when it has none.
bool GetToolbarTipText(uint32_t commandId, WideSpan text);
