// Stand-ins for the worksheet and data window modules that are not built
// yet; each goes when its module lands.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "platform/types.h"
// --- Painting and the grid marks (their stand-ins went with this block) ---
#include "app/worksheet/grid_marks.h"
#include "app/worksheet/grid_paint.h"
// --- end of painting and the grid marks ---
// --- The clipboard formats and find (their stand-ins went with this block) ---
#include "app/worksheet/clipboard_formats.h"
#include "app/worksheet/find_replace.h"
// --- end of the clipboard formats and find ---

// --- The data window's handlers that its later modules own ---------------
// Grid painting, scrolling, keys, the current-cell frame, the in-cell
// editors, the mouse, the data window commands, fill, find and the
// clipboard formats. They change nothing and report nothing done; a menu
// command that reaches one tells the user that it is not there yet.

// Undo codes of the clipboard messages.
constexpr int32_t kUndoClear = 7;
constexpr int32_t kUndoCut = 8;

// Commands.
void ShowGridContextMenu(HWND window, int32_t x, int32_t y);
bool InsertDeleteCommand(HWND pane, int32_t command);
void PrintSpreadsheetCommand(HWND window);
// --- spreadsheet printing ---
// Until the data window's commands land, its Print hands the selected
// block (clamped to the used part of the sheet) or the used part itself to
// the frame's printing, which the wiring lends here; without it the command
// says it is not there yet.
using SpreadsheetPrinter = void (*)(HWND window, bool selection, int32_t firstColumn, int32_t firstRow,
                                    int32_t lastColumn, int32_t lastRow);
void SetSpreadsheetPrinter(SpreadsheetPrinter printer);
// --- end of spreadsheet printing ---
bool SortRowsCommand(HWND pane, int32_t kind);
void ResetSortOrder();
void FillColumnCommand(HWND pane);
void ResetFillColumnChoices();
void RunColumnFormatCommand(HWND pane);
// --- the format spreadsheet dialog ---
// Until the data window's commands land, its column format command opens
// the frame's Format spreadsheet dialog, which the wiring lends here: on
// the column page for the selected columns, else on the page shown last
// for the current column. True from the dialog repaints the grid.
using ColumnFormatter = bool (*)(int32_t page, int32_t firstColumn, int32_t lastColumn);
void SetColumnFormatter(ColumnFormatter formatter);
// --- end of the format spreadsheet dialog ---
// True when it changed the sheet (the undo journal is then reset).
bool TransposeCells(HWND window);
// --- the summary statistics of the selection ---
// Until the data window's commands land, its summary command hands the
// selected block (whole columns from their heading row down to the last
// used row, whole rows across the used columns) or, without a selection,
// the current cell to the procedure, which the wiring lends here; without
// it the command says it is not there yet.
using SelectionSummaryRunner = void (*)(int32_t firstColumn, int32_t firstRow, int32_t lastColumn,
                                        int32_t lastRow);
void SetSelectionSummaryRunner(SelectionSummaryRunner runner);
void SummaryStatisticsCommand();
// --- end of the summary statistics of the selection ---
void FillSelection(int32_t kind);
void SetExclusionMark(HWND pane, bool exclude);
void GoToCellCommand(HWND pane);
void SaveWorksheetToWord();
void RecreateGridFont(HWND window);
// Clipboard.
void DeleteCellContents(HWND pane, int32_t undoCode);
// Edit states: 1 cut, 2 copy.
bool CanCutOrCopy(HWND pane, int32_t kind);
int32_t GetSelectionShape();
int32_t GetSelectionKindCode(HWND pane);
bool IsCurrentCellExcluded(HWND pane);
