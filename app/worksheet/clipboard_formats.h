// What the data window puts on the clipboard and how it reads it back:
// Copy, the copy half of Cut, Paste, Paste as evaluated text, and whether
// pasting is possible.
//
// A single cell travels as "QuorvelCell", a CellClipboardRecord that keeps
// the cell exactly (its code with the number's decimals, its text as
// entered, its attribute word); a block goes to the document's copy store
// and is only marked on the clipboard by "QuorvelCells". Both come with
// Unicode text for other programs. On paste the own formats win, then HTML
// copied from the program's own results pages (which carry the marker
// "<!--Quorvel-->"), then tab-separated text from the current cell on.
//
// Clipboard data comes from any program, so every reader here checks what
// it takes: a record of the wrong size or with a code length over the
// code field is ignored, header offsets are bounded, and a text of any
// size is scanned within its block.
#pragma once

#include "app/base/messages.h"

#include <cstddef>
#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/worksheet/worksheet_store.h"
#include "platform/types.h"

// "QuorvelCell": 1,062 bytes, little-endian, zero where nothing is written.
//   0    2    attribute word of the cell
//   2    2    code length (11 for a number, 0 for an empty cell)
//   4    530  the cell's code; bytes past the code length mean nothing (a
//             code of 529 bytes or fewer leaves byte 533 zero, and the
//             longest text's constant ends in that zero byte)
//   534  528  the text as entered, UTF-16, at most 263 units and a zero
constexpr size_t kCellClipboardRecordSize = 1062;
constexpr size_t kCellClipboardCodeOffset = 4;
constexpr size_t kCellClipboardCodeBytes = kCellStoredCodeMax;
constexpr size_t kCellClipboardTextOffset = 534;
constexpr size_t kCellClipboardTextBytes = 528;
static_assert(kCellClipboardCodeOffset + kCellClipboardCodeBytes <= kCellClipboardTextOffset,
              "the code field ends where the text begins");
// "QuorvelCells" and the single cell's Unicode text: 528-byte blocks.
constexpr size_t kCellsMarkerSize = 528;
constexpr size_t kSingleCellTextBytes = 528;

// A text block of this many bytes or more is pasted without undo: its
// cells would fill the journal.
constexpr size_t kUndoablePasteTextBytes = 30000;

struct CellClipboardRecord
{
    uint16_t attributes;
    uint16_t codeLength;
    uint8_t code[kCellClipboardCodeBytes];
    WCHAR text[kCellTextCapacity];
};

void WriteCellClipboardRecord(const CellClipboardRecord& record, uint8_t (&bytes)[kCellClipboardRecordSize]);
// False for fewer than 1,062 bytes or a code length beyond the code field;
// the text is cut at its first zero or at 263 units.
bool ReadCellClipboardRecord(const uint8_t* bytes, size_t size, CellClipboardRecord& record);

// The registered formats (registering again gives the same id).
UINT CellClipboardFormat();
UINT CellsClipboardFormat();
UINT HtmlClipboardFormatId();

// Paste's undo code.
constexpr int32_t kUndoPasteCells = 9;
// Fields that fell outside the sheet.

// Copy and the first half of Cut: true when the clipboard took the data
// (Cut deletes only then).
bool CopyCells(HWND pane);
// "QuorvelCell", "QuorvelCells" or text on the clipboard.
bool CanPasteCells();
// Paste (asText false) and Paste as evaluated text (asText true), at the
// current cell of the view over the selection.
void PasteCells(HWND pane, bool asText);

// The text paste of a block of units (also the end of the HTML path): tab
// between fields, CR, LF, CR LF or LF CR between lines, the text ending at
// its first zero or its length. Fields past the sheet's last column or row
// are not stored and error 36 tells so afterwards.
void PasteTextBlock(const WCHAR* text, size_t length, bool asText, bool recordUndo);

// The HTML conversion of a results page's clipboard text into tab-separated
// lines, in place: false, and the text untouched, without the marker or
// without usable position keywords.
bool ConvertHtmlClipboardText(WCHAR* text, size_t& length);
// The number of at most 10 decimal digits right after the keyword (found
// ignoring case) in the text; -1 without digits, with more digits, or with
// a value beyond 2^31 - 1.
int32_t ReadHtmlHeaderOffset(const WCHAR* text, size_t length, WideView keyword);
// Whether the text holds the tag (upper case, "<" included) at the
// position, compared ignoring case.
bool MatchTagAt(const WCHAR* text, size_t length, size_t position, WideView tag);
