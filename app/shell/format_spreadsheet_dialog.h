// The Format spreadsheet dialog: the display format of a range of worksheet
// columns (width, decimals, alignment, data type and fill formula) on one
// page, the worksheet's default width and decimals on the other. The column
// page steps to the previous or next column, applying the format as it
// goes. The dialog works on one record, allocated while it is open; each
// page saves its fields into it when it is destroyed, so switching pages
// keeps what was typed.
//
// A change of a column's type re-enters its cells from what is stored, not
// from what is shown: formulas stay, a number keeps its value (bit for bit;
// under the text type it becomes its shown text only when that text reads
// back as the same number, else its shortest exact text), and texts are
// read again under the new type ("12" in a text column becomes 12 in a
// general one). The re-entry can be stopped with Esc between columns.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "platform/types.h"

constexpr int32_t kFormatSheetDefaultsPage = 0;
constexpr int32_t kFormatColumnPage = 1;
constexpr int32_t kColumnFormatHelpId = 71;
constexpr int32_t kSheetDefaultsHelpId = 72;
constexpr int32_t kFormatDialogSlot = 28;
constexpr uint32_t kColumnFormulaCapacity = 264;

struct FormatSpreadsheetRecord {
    HWND dialog;
    HWND pageWindow;
    int32_t page;
    int32_t defaultDecimals; // -1: the field was left empty
    int32_t defaultWidth;    // -1: empty
    int32_t width;           // -1: the worksheet's default
    int32_t decimals;        // -1: the worksheet's default
    int32_t alignment;       // 1 left, 2 centred, 3 the default
    int32_t firstColumn, lastColumn;
    WCHAR formula[kColumnFormulaCapacity];
    uint8_t type;
    bool changed;            // the previous/next buttons applied a format
};

// Start-up: the page shown last is the sheet defaults page.
void InitFormatSpreadsheetModule();

// Opens the dialog on page (-1: the page shown last) for columns first to
// last (0-based). True when the worksheet's formats changed: confirmed, or
// cancelled after the previous/next buttons applied a format. False, after
// the out-of-memory message, when the record cannot be had.
bool RunFormatSpreadsheetDialog(int32_t page, int32_t firstColumn, int32_t lastColumn);

// The record's column fields from the first column of its range.
void LoadColumnFormat(FormatSpreadsheetRecord& record);
// The record's column fields to every column of its range, as one undo
// step. Widths of 0 or below -1 become 1, above 80 become 80; decimals
// below -1 become -1, above 14 become 14.
void ApplyColumnFormat(FormatSpreadsheetRecord& record);
// The record's defaults to the worksheet: a width above 0 replaces the
// default width (kept within 1..80), decimals within -1..14.
void ApplySheetDefaults(const FormatSpreadsheetRecord& record);
// One up-down step of a number field: step -1 adds one, +1 takes one off,
// the value kept within minimum..maximum; an empty field counts as -1 and
// a negative value shows as an empty field.
void StepDialogNumber(HWND page, int32_t step, int32_t edit, int32_t minimum, int32_t maximum);

// For tests: the record of the open dialog, null when none is open.
FormatSpreadsheetRecord* OpenFormatSpreadsheetRecord();

INT_PTR CALLBACK FormatSpreadsheetDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ColumnPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK SheetDefaultsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
