// The data window's editing commands on the sheet as a whole or on the
// selected block: deleting contents, inserting and deleting rows and
// columns, excluding cells and rows from analyses, transposing, sorting
// rows, going to a cell, formatting columns, printing and the grid's
// context menu; and the answers to the frame's questions that enable its
// menu items and toolbar buttons.
//
// Every command works on the current cell when there is no selection (a
// block whose first column or row is negative counts as none), except
// print and transpose, which take the used part of the sheet, and the
// commands that need a block, which do nothing. The dialogs and the
// printing belong to the frame above the worksheet; the wiring lends them
// here, and a command whose dialog is not lent tells the user that it is
// not there yet.
#pragma once

#include <cstdint>

#include "platform/types.h"

// Undo codes of the clipboard messages.
constexpr int32_t kUndoClear = 7;
constexpr int32_t kUndoCut = 8;

// The undo steps these commands open.
constexpr int32_t kUndoStepInsertRows = 3;
constexpr int32_t kUndoStepInsertColumns = 4;
constexpr int32_t kUndoStepDeleteRows = 5;
constexpr int32_t kUndoStepDeleteColumns = 6;
constexpr int32_t kUndoStepExcludeRows = 20;
constexpr int32_t kUndoStepIncludeRows = 21;
constexpr int32_t kUndoStepExcludeCells = 22;
constexpr int32_t kUndoStepIncludeCells = 23;

// The commands of message 32781.
constexpr int32_t kInsertRowsCommand = 1809;
constexpr int32_t kDeleteRowsCommand = 1810;
constexpr int32_t kDeleteColumnsCommand = 1811;
constexpr int32_t kInsertColumnsCommand = 1867;

// The items the context menu adds after those of its resource.
constexpr uint32_t kGridMenuFixedItems = 17;
constexpr uint32_t kGridMenuSortAscending = 2043;
constexpr uint32_t kGridMenuSortDescending = 2044;
constexpr uint32_t kGridMenuSummary = 1886;
// The keyboard's menu opens at least this far left of the window's right
// edge, so that it does not cover the scroll bar.
constexpr int32_t kGridMenuRightMargin = 20;

// What the frame lends the commands. Each left null: the command tells the
// user it is not there yet (the context menu shows nothing).
struct DataCommandServices {
    // The Sort rows dialog on the key column, the rows and the order (1
    // ascending, 2 descending); false when cancelled.
    bool (*RunSortRowsDialog)(int32_t& column, int32_t& firstRow, int32_t& lastRow, int32_t& order);
    // The Go to cell dialog; false when cancelled.
    bool (*RunGoToCellDialog)(int32_t& row, int32_t& column);
    // The data window's context menu: the first submenu of popup menu 5001.
    HMENU (*GridContextMenu)();
};
void SetDataCommandServices(const DataCommandServices& services);

// Print hands the selected block (clamped to the used part of the sheet)
// or the used part itself to the frame's printing, which the wiring lends
// here; without it the command says it is not there yet.
using SpreadsheetPrinter = void (*)(HWND window, bool selection, int32_t firstColumn, int32_t firstRow,
                                    int32_t lastColumn, int32_t lastRow);
void SetSpreadsheetPrinter(SpreadsheetPrinter printer);
// The column format command opens the frame's Format spreadsheet dialog,
// which the wiring lends here: on the column page for the selected
// columns, else on the page shown last for the current column. True from
// the dialog repaints the grid.
using ColumnFormatter = bool (*)(int32_t page, int32_t firstColumn, int32_t lastColumn);
void SetColumnFormatter(ColumnFormatter formatter);

// Commands.
// Cut (kUndoCut, called only after the copy succeeded) and Delete
// (kUndoClear): the block limited to the used part, or the current cell.
void DeleteCellContents(HWND pane, int32_t undoCode);
// True when the sheet changed: a row command with whole columns selected,
// a column command with whole rows, and a deletion of rows or columns past
// all the sheet holds do nothing.
bool InsertDeleteCommand(HWND pane, int32_t command);
void SetExclusionMark(HWND pane, bool exclude);
// Swaps the cells of a square block across its diagonal, after asking.
// A number moves as its value with its own decimals, a text as it is, a
// formula as its result; a column name moved into a data row keeps a
// leading apostrophe so that it stays text. True when it changed the sheet
// (the caller then resets the undo journal).
bool TransposeCells(HWND window);
// Mode 0 the dialog, 1 ascending and 2 descending on the column under the
// pointer in the letter band. True when rows were sorted.
bool SortRowsCommand(HWND pane, int32_t mode);
// The remembered order back to ascending (a new window).
void ResetSortOrder();
void GoToCellCommand(HWND pane);
void RunColumnFormatCommand(HWND pane);
void PrintSpreadsheetCommand(HWND window);
// x, y in screen coordinates, or x = -1 from the keyboard.
void ShowGridContextMenu(HWND window, int32_t x, int32_t y);
// The steps of the context menu, for the menu and its tests: the items the
// last call added are taken off, then the sort items (when the pointer is
// over a used column's letter) and the summary item (with a selection) are
// added. The point is where the menu opens; false: no menu (a click over
// the entry bar).
void PrepareGridContextMenu(HMENU menu);
bool GetGridContextMenuPoint(HWND window, int32_t x, int32_t y, POINT& at);

// Services.
// The data window's font made again from the settings, the format toolbar
// updated, the grid repainted and the window given the focus.
void RecreateGridFont(HWND window);

// Queries of the frame.
// Kind 1 cut, 2 copy: always true.
bool CanCutOrCopy(HWND pane, int32_t kind);
// 0 no block or one cell, 1 one column, 2 one row, 3 a larger block; 16 is
// added to 1 and 2 when the current cell reads as a number, letter or date.
int32_t GetSelectionShape();
// 0 whole columns, 1 whole rows, 2 cells, 3 no selection.
int32_t GetSelectionKindCode(HWND pane);
bool IsCurrentCellExcluded(HWND pane);
