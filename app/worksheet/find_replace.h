// Find and Replace over the worksheet, column by column from the current
// cell, comparing the displayed texts of cells (formula results, not
// formulas) ignoring case, with the wildcards '?' (one character) and '*'
// (any run of characters), either within the cell or against the whole
// cell. A search text that reads as a number matches number cells by
// value in whole-cell mode.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "platform/types.h"

// Replace's undo code.
constexpr int32_t kUndoReplaceCells = 17;

// Find (replace false) and Replace from the data window's pane.
void FindReplaceCommand(HWND pane, bool replace);

// The whole cell against the pattern (upper case): the cell's leading
// blanks are skipped; '?' matches one character, and a final '?' also the
// end of the text; '*' matches any run, anywhere in the pattern. An empty
// text matches only an empty pattern.
bool MatchWholeCell(WideView pattern, WideView text);

// The pattern (upper case, a leading and a trailing '*' already taken off
// and noted as fromStart and toEnd) anywhere in the text, '?' matching one
// character and any other '*' itself. With a replacement, the found part
// (from the start with fromStart, to the end with toEnd) is replaced in
// newText, at most 263 characters.
bool FindInCellText(WideView pattern, WideView text, bool fromStart, bool toEnd,
                    const WideView* replacement, WideSpan newText);

// The remembered settings; a new program starts with whole cell on, all
// columns off, replace all on.
struct FindReplaceSettings
{
    bool wholeCell;
    bool allColumns;
    bool replaceAll;
};
FindReplaceSettings& FindReplaceChoices();
