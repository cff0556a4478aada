// The data window's one selection (a block of cells, whole columns or
// whole rows) and the editing done on it: deleting its contents, copying
// it to the user's block file and pasting that file elsewhere, and turning
// it into tab-separated text for the clipboard.
//
// Block file, little-endian: kind, first column, first row (u32 each);
// for kind 1 last column - first column, for kind 2 last row - first row;
// then one record per cell of the block, columns outer and rows inner:
// row offset, column offset (u32), attribute word, content length n (u16),
// n bytes of stored content; then the end marker 0xFFFFFFFF. A reader
// checks the whole file before it changes a cell.
#pragma once

#include "app/base/bounded_strings.h"
#include "platform/types.h"

#include <cstdint>
#include <vector>

constexpr int32_t kSelectionCells = 0;
constexpr int32_t kSelectionColumns = 1;
constexpr int32_t kSelectionRows = 2;

constexpr int32_t kEditDeleteContents = 0;
constexpr int32_t kEditCopyBlock = 1;
constexpr int32_t kEditPasteBlock = 3;

constexpr uint32_t kBlockFileEndMarker = 0xFFFFFFFFu;

// No selection, kind 0.
void InitSelectionModule();
// Makes the path of the block file: the user's own name in the work folder
// with ".blc".
void InitUserWorkFolder();
void GetBlockFilePath(WideSpan path);

// Keeps kind and anchor as given; the corners ordered and clamped to the
// sheet.
void SetSelection(int32_t kind, int32_t column1, int32_t row1, int32_t column2, int32_t row2);
void ClearSelection();
// False, kind -1, without a selection.
bool GetSelection(int32_t& kind, int32_t& column1, int32_t& row1, int32_t& column2, int32_t& row2);
bool GetSelectionAnchor(int32_t& column, int32_t& row);
bool IsCellInSelection(int32_t column, int32_t row);

// Deletes the cells of the selection within the used part of the sheet,
// recording each first while record is true; a cell that cannot be
// recorded clears the journal and turns record off.
void ClearSelectedCells(bool& record);
// 0 delete contents, 1 copy to the block file, 3 paste the block file with
// its first cell at (column, row). False when the operation did nothing.
bool EditSelection(int32_t operation, int32_t column, int32_t row);
bool WriteSelectionToBlockFile();
// Checks the whole block file first: a damaged one changes nothing, is
// reported and deleted. Cells that can reach a script, from a file this
// instance did not write, leave the document's scripts untrusted.
bool PasteBlockFile(int32_t column, int32_t row);

// A block file's bytes, checked: false for anything but a whole, sound
// file. The cells follow as (column offset, row offset, word, content).
struct BlockFileCell
{
    uint32_t ColumnOffset;
    uint32_t RowOffset;
    uint16_t Attributes;
    uint16_t Length;
    uint32_t Content; // offset of the content in the bytes
};
struct BlockFileContents
{
    int32_t Kind;
    int32_t FirstColumn;
    int32_t FirstRow;
    int32_t Extent; // kinds 1 and 2: the last column or row minus the first
    std::vector<BlockFileCell> Cells;
};
bool ReadBlockFileBytes(const uint8_t* bytes, uint64_t size, BlockFileContents& contents);

// The selection as UTF-16 text: each cell's display text, U+0009 between
// the cells of a row, CR LF after each row, one zero unit at the end; in a
// movable, zero-filled global memory block. None without a selection, or
// when the text cannot be had whole (the out-of-memory message is shown
// when it is too large).
HGLOBAL SelectionToClipboardText();
