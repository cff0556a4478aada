// The format commands of the data window: bold, italic, underline and the
// alignment of the selected cells, and the grid font (face and size) every
// cell is written with.
//
// A format lives in three places of the worksheet: the attribute word of
// each cell, the format flags byte of a whole column and the attribute word
// of a whole row; the grid font is the spreadsheet font of the window's
// options. A block of cells is formatted within the used extent only: a
// selection that lies wholly beyond it formats no cell, while the flags of
// the columns and the words of the rows it names are still set. One undo
// step (code 24) keeps the cells' former words; column flags, row words and
// the font are not part of it.
#pragma once

#include <cstdint>

#include "platform/gdi.h"
#include "platform/types.h"

// Format toolbar commands (the data window's message 32798).
constexpr int32_t kFormatBold = 1950;
constexpr int32_t kFormatItalic = 1951;
constexpr int32_t kFormatUnderline = 1952;
constexpr int32_t kFormatAlignLeft = 1955;
constexpr int32_t kFormatCentre = 1956;
constexpr int32_t kFormatAlignRight = 1957;
constexpr int32_t kFormatFontName = 1960;
constexpr int32_t kFormatFontSize = 1961;

// What to change: only the parts whose set flag is true. Alignment codes:
// 0 right, 1 left, 2 centred.
struct FormatRequest {
    bool setBold;
    bool bold;
    bool setItalic;
    bool italic;
    bool setUnderline;
    bool underline;
    bool setAlignment;
    int32_t alignment;
};

// value is 0 or 1 for the toggles, a pointer to the face name for 1960 and
// a size in points for 1961. Unknown commands change nothing; a handled one
// focuses the data window and recreates the grid font.
void HandleFormatToolbarCommand(HWND dataWindow, WPARAM command, LPARAM value);
// Formats the selection (whole columns, whole rows or a block of cells, or
// the current cell when there is none). A block that covers the whole used
// sheet also resets the sheet's defaults: the grid font takes the style,
// and formatted columns and rows lose theirs.
void ApplyFormatToSelection(const FormatRequest& request);
// The font dialog for the grid font: face and size go to the grid font,
// a chosen style that differs from the current cell's formats the
// selection. The dialog is the frame's (window_part_services.h).
void RunGridFontDialog(HWND dataWindow);
// One point larger or smaller within 4 to 28 points; with an in-cell
// editor open only the editor takes the focus.
void EnlargeGridFont(HWND dataWindow);
void ReduceGridFont(HWND dataWindow);
