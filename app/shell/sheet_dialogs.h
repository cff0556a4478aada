// The dialogs of the data window's commands: Sort rows, Find, Replace, Go
// to cell, Fill column and Fill series. Each opener takes the command's
// current values, runs its dialog over the main window and, when the
// dialog ends with OK, hands the user's values back and answers true; on
// Cancel (or when the dialog cannot be made) it answers false with every
// argument untouched. The search and replacement texts typed are kept, most
// recent first, in the application record's two text histories.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/shell/application_record.h"
#include "platform/dialog.h"

// Help ids and remembered-position slots (Fill column and Fill series share
// their slot).
constexpr int32_t kSortRowsHelpId = 58;
constexpr int32_t kFillSeriesHelpId = 59;
constexpr int32_t kFillColumnHelpId = 60;
constexpr int32_t kFindHelpId = 67;
constexpr int32_t kReplaceHelpId = 68;
constexpr int32_t kGoToCellHelpId = 632;
constexpr int32_t kSortRowsDialogSlot = 34;
constexpr int32_t kFindReplaceDialogSlot = 35;
constexpr int32_t kFillDialogSlot = 36;
constexpr int32_t kGoToCellDialogSlot = 46;

// Sort orders.
constexpr int32_t kSortAscending = 1;
constexpr int32_t kSortDescending = 2;

// Fill series kinds: a number, a letter, or a date stepped by days, weeks,
// months or years.
constexpr int32_t kSeriesNumber = 1;
constexpr int32_t kSeriesLetter = 2;
constexpr int32_t kSeriesDays = 3;
constexpr int32_t kSeriesWeeks = 4;
constexpr int32_t kSeriesMonths = 5;
constexpr int32_t kSeriesYears = 6;

// A history text holds at most this many characters.
constexpr uint32_t kHistoryTextLength = kTextHistoryCapacity - 1;

// The key column (index from 0), the rows, the order (1 or 2).
bool RunSortRowsDialog(int32_t& column, int32_t& firstRow, int32_t& lastRow, int32_t& order);
// The search text (kNameCapacity units) and the whole-cell flag.
bool RunFindDialog(WideSpan searchText, bool& wholeCell);
bool RunReplaceDialog(WideSpan searchText, WideSpan replacement, bool& allColumns, bool& replaceAll,
                      bool& wholeCell);
// The dialog opens empty; row 0 is the row of the variable names.
bool RunGoToCellDialog(int32_t& row, int32_t& column);
// The formula text holds kNameCapacity units. OK accepts only a formula
// that compiles for the column's first row.
bool RunFillColumnDialog(int32_t& column, int32_t& firstRow, int32_t& lastRow, WideSpan formula,
                         bool& valuesOnly, bool& emptyOnly);
// The start text as typed (kept by the command); the start value is the
// number, the letter's character code or the date's day serial.
bool RunFillSeriesDialog(WideView startText, double& startValue, double& increment, int32_t& kind);

INT_PTR CALLBACK SortRowsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK FindReplaceDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK GoToCellDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK FillColumnDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK FillSeriesDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The history routines. AddToHistory puts the text (cut to 79 characters)
// first; an entry equal to it ignoring case moves to the front instead, so
// no text is there twice; a text that is new drops the oldest of a full
// list. An empty text is not stored.
void AddToHistory(TextHistory& history, WideView text);
void MoveHistoryEntryToFront(TextHistory& history, uint32_t index);
// The combo box gets the history's non-empty entries in order, the current
// text in its edit, an 80-character limit and the expression-edit keys.
void FillHistoryCombo(HWND dialog, int32_t control, const TextHistory& history, WideView current);
