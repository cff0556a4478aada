// Stand-ins for the worksheet and data window modules that are not built
// yet; each goes when its module lands.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "platform/types.h"
// Painting and the grid marks (their stand-ins went with this block)
#include "app/worksheet/grid_marks.h"
#include "app/worksheet/grid_paint.h"
// The clipboard formats and find (their stand-ins went with this block)
#include "app/worksheet/clipboard_formats.h"
#include "app/worksheet/find_replace.h"
// Fill (its stand-ins went with this block)
#include "app/worksheet/fill_commands.h"

// --- The data window's handlers that its later modules own ---------------
// Grid painting, scrolling, keys, the current-cell frame, the in-cell
// editors, the mouse, the data window commands, fill, find and the
// clipboard formats. They change nothing and report nothing done; a menu
// command that reaches one tells the user that it is not there yet.

// The data window commands (their stand-ins went with this block)
#include "app/worksheet/data_window_commands.h"

// Commands.
// Until the data window's commands land, its summary command hands the
// selected block (whole columns from their heading row down to the last
// used row, whole rows across the used columns) or, without a selection,
// the current cell to the procedure, which the wiring lends here; without
// it the command says it is not there yet.
using SelectionSummaryRunner = void (*)(int32_t firstColumn, int32_t firstRow, int32_t lastColumn,
                                        int32_t lastRow);
void SetSelectionSummaryRunner(SelectionSummaryRunner runner);
void SummaryStatisticsCommand();
// The data window's Save to Word runs the sender the page export lends
// here; without it the command says it is not there yet.
using WorksheetToWordSender = void (*)();
void SetWorksheetToWordSender(WorksheetToWordSender sender);
void SaveWorksheetToWord();
