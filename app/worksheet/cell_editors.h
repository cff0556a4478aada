// The in-cell editors of the data window: an edit box laid over the current
// cell for typing, or a drop-down list of the texts already used in the
// cell's column. At most one exists at a time (DataWin.cellEditor).
//
// An editor opens one undo step for its cell when it opens; that step stays
// also when the editing is cancelled. Destroying the editor window is how it
// closes from anywhere (Enter, Tab, the arrow keys, a click elsewhere, a
// command through EndCellEditing): the text is then stored with SetCellText,
// unless Escape cancelled it or the text equals the one the editor opened
// with. An unchanged text stores nothing, advances no change counter and
// leaves the document's flags, so F2 and Enter on a number shown rounded
// keep its full precision.
//
// The edit box opens in typing mode (a typed character opened it: the arrow
// keys store and leave the cell) or caret mode (F2, a double click, or F2,
// Insert or a click inside it later: Left and Right move the caret). In
// typing mode each typed character is completed from the column's texts.
#pragma once

#include "app/base/bounded_strings.h"
#include "platform/types.h"

#include <cstdint>

// The column's texts offered for completion and in the drop-down list.
constexpr int32_t kValueListEntries = 128;
constexpr uint32_t kValueListTextMax = 263;
// The edit box takes this many typed characters (the store keeps 263).
constexpr uint32_t kCellEditorTypedMax = 254;
// Rows of the column looked at for its texts, and the list's visible lines.
constexpr int32_t kValueListScanRows = 512;
constexpr int32_t kComboVisibleLines = 16;

// Opens the edit box over the current cell of the pane: keepText starts
// with the cell's text and the caret at its end, in caret mode; otherwise
// empty in typing mode (the caller then passes the typed character on).
// Nothing when an editor is open or the control cannot be made.
void OpenCellEditor(HWND pane, bool keepText, bool takeFocus);
// Opens the drop-down list over the current cell (menu command 1965),
// offering the column's texts sorted, the cell's own text selected.
void OpenCellComboBox(HWND pane);
// Fills the value list: text first (when not empty), then the texts of the
// column nearest above row (from row itself when includeCurrent), then
// those below, each once ignoring case, numbers, dates and times left out;
// at most kValueListScanRows rows are read, never row 0. Answers how many
// entries were filled (0 with auto-complete off, when the list stays
// empty). The scan lets waiting messages through, so the window may be
// repainted during it.
int32_t CollectColumnTexts(bool includeCurrent, int32_t column, int32_t row, WideView text);
// Entry i of the value list; empty past the last one.
WideView ValueListEntry(int32_t index);
// After a typed character: a text entry that begins one of the list's texts
// is replaced by it, the completed part selected so typing on overwrites it.
void AutoCompleteCellEditor(HWND edit);
// Whether the open edit box is in caret mode; false when none is open.
bool IsCellEditorInCaretMode();

LRESULT CALLBACK CellEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK CellComboProc(HWND combo, UINT message, WPARAM wParam, LPARAM lParam);
