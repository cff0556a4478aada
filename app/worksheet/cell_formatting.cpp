/*
 * Applies style, alignment and font commands to the data window's selection and its grid font.
 * Toolbar commands and the font dialog's style both become a FormatRequest, which
 * ApplyFormatToSelection writes to column flags, row words or sheet defaults, and then to the
 * cells themselves. The grid font lives in the shared DataWindowSettings.font; the entry points
 * change it first and call RecreateGridFont last, so that the window's font is rebuilt from the
 * final settings.
 */
#include "app/worksheet/cell_formatting.h"

#include <algorithm>

#include "app/base/bounded_strings.h"
#include "app/base/environment.h"
#include "app/base/fonts.h"
#include "app/base/sorting.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/column_properties.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/document_hooks.h"
#include "app/worksheet/pending.h"
#include "app/worksheet/window_part_services.h"
#include "app/worksheet/worksheet_store.h"
#include "platform/user.h"

namespace {

constexpr int32_t kUndoCellFormats = 24;
constexpr int32_t kGridFontDialogKind = 3;
constexpr int32_t kBoldWeight = 700;
constexpr int32_t kNormalWeight = 400;
constexpr uint32_t kFaceNameMax = 31;
// Cleared as a group before one bit is set, so a word never ends up with two alignments from here.
constexpr uint16_t kAlignmentBits = kAttrAlignRight | kAttrAlignLeft | kAttrAlignCentre;

uint16_t AlignmentBit(int32_t alignment)
{
    switch (alignment) {
    case 1: return kAttrAlignLeft;
    case 2: return kAttrAlignCentre;
    // Code 0 and unknown codes both align right.
    default: return kAttrAlignRight;
    }
}

template <typename Word>
Word WithBit(Word word, uint16_t bit, bool on)
{
    // The operators widen to int, and the cast cuts the result back to the word's own width. For a
    // column's one-byte flags this means that only bits in the low byte survive.
    return static_cast<Word>(on ? (word | bit) : (word & ~bit));
}

// Bold, italic and underline as asked; the bits sit at the same places in a
// cell's word, a row's word and a column's flags byte.
template <typename Word>
Word WithStyle(Word word, const FormatRequest& r)
{
    if (r.setBold) word = WithBit(word, kAttrBold, r.bold);
    if (r.setItalic) word = WithBit(word, kAttrItalic, r.italic);
    if (r.setUnderline) word = WithBit(word, kAttrUnderline, r.underline);
    return word;
}

// A cell's or row's word: the style, and one alignment bit in place of the
// other two.
uint16_t WithFormat(uint16_t word, const FormatRequest& r)
{
    word = WithStyle(word, r);
    if (r.setAlignment)
        word = static_cast<uint16_t>((word & ~kAlignmentBits) | AlignmentBit(r.alignment));
    return word;
}

void FormatColumns(int32_t c1, int32_t c2, const FormatRequest& r)
{
    for (int32_t c = c1; c <= c2; ++c) {
        uint8_t flags = 0;
        // A column with no stored flags starts from none set, so the request alone decides its
        // style.
        if (!GetColumnFlags(c, flags)) flags = 0;
        SetColumnFlags(c, WithStyle(flags, r));
        // Columns keep the alignment code itself, apart from the flags, whereas rows and cells
        // hold it as a bit in their word.
        if (r.setAlignment) SetColumnAlignment(c, static_cast<uint8_t>(r.alignment));
    }
}

void FormatRows(int32_t r1, int32_t r2, const FormatRequest& r)
{
    for (int32_t row = r1; row <= r2; ++row) {
        uint16_t word = 0;
        if (!GetRowAttributes(row, word)) word = 0;
        SetRowAttributes(row, WithFormat(word, r));
    }
}

// A select-all format is the sheet's new default: it goes to the grid font,
// and the columns and rows that carried a format of their own give it up so
// that the font shows through.
void ResetSheetDefaults(int32_t c1, int32_t r1, int32_t c2, int32_t r2, const FormatRequest& r,
                        LOGFONTW& font)
{
    // font is the caller's copy, which reaches the settings only when the caller stores it.
    // Alignment has no place in a font and gets to the cells through FormatCells alone.
    if (r.setBold) font.lfWeight = r.bold ? kBoldWeight : kNormalWeight;
    if (r.setItalic) font.lfItalic = r.italic ? 1 : 0;
    if (r.setUnderline) font.lfUnderline = r.underline ? 1 : 0;
    const int32_t lastColumn = std::min(c2, kSheetColumns - 1);
    for (int32_t c = c1; c <= lastColumn; ++c) {
        uint8_t flags = 0;
        if (!GetColumnFlags(c, flags)) continue;
        // The whole style goes, not just the parts the request sets: after a select-all bold, a
        // column that was italic is no longer so.
        SetColumnFlags(c, static_cast<uint8_t>(flags & ~kAttrStyleBits));
        SetColumnAlignment(c, DefaultColumnAlignment);
    }
    const int32_t lastRow = std::min(r2, kSheetRows - 1);
    for (int32_t row = r1; row <= lastRow; ++row) {
        uint16_t word = 0;
        // A zero word has nothing to clear, so such rows are not written.
        if (!GetRowAttributes(row, word) || word == 0) continue;
        SetRowAttributes(row, static_cast<uint16_t>(word & ~(kAttrStyleBits | kAlignmentBits)));
    }
}

void FormatCells(int32_t c1, int32_t r1, int32_t c2, int32_t r2, const FormatRequest& r)
{
    const int32_t values[6] = {c1, r1, c2, r2, 0, 0};
    // Must come before the first change, since the step is to keep the words the cells had until
    // now. The values name the block by its corners.
    UndoJournal().RecordUndoStep(kUndoCellFormats, values);
    for (int32_t c = c1; c <= c2; ++c) {
        for (int32_t row = r1; row <= r2; ++row) {
            uint16_t word = 0;
            if (!GetCellAttributes(c, row, word)) word = 0;
            SetCellAttributes(c, row, WithFormat(word, r));
        }
    }
}

int32_t ScreenPixelsPerInch(HWND window)
{
    HDC dc = GetDC(window);
    const int32_t dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 0;
    if (dc) ReleaseDC(window, dc);
    // Falls back to 96 when there is no device context or it reports nothing, so the size computed
    // from it is never zero for that reason.
    return dpi > 0 ? dpi : 96;
}

void SetGridFontFace(const WCHAR* face)
{
    LOGFONTW& font = DataWindowSettings.font;
    const WideSpan target(font.lfFaceName, kFaceNameMax + 1);
    if (face == nullptr) {
        target.terminate(0);
        return;
    }
    // The face is cut at 31 characters; the field keeps its terminator.
    uint32_t n = 0;
    while (n < kFaceNameMax && face[n] != 0) ++n;
    // A 40-character name gives n = 31, and the terminator lands at index 31, the last of the
    // field's 32 places.
    CopyString(target, WideView(face, n));
    target.terminate(n);
}

void ChangeGridFontSize(int32_t step, HWND dataWindow)
{
    if (DataWin.cellEditor != nullptr) {
        SetFocus(DataWin.cellEditor);
        return;
    }
    int32_t height = DataWindowSettings.font.lfHeight;
    // height goes in as the present size and comes back changed; on false the font is left as it
    // was and is not rebuilt.
    if (!ClampFontSizePoints(dataWindow, step, height)) return;
    DataWindowSettings.font.lfHeight = height;
    RecreateGridFont(dataWindow);
}

} // namespace

void HandleFormatToolbarCommand(HWND dataWindow, WPARAM wParam, LPARAM value)
{
    const int32_t command = static_cast<int32_t>(wParam);
    FormatRequest r{};
    switch (command) {
    case kFormatBold: r.setBold = true, r.bold = value != 0; break;
    case kFormatItalic: r.setItalic = true, r.italic = value != 0; break;
    case kFormatUnderline: r.setUnderline = true, r.underline = value != 0; break;
    case kFormatAlignLeft: r.setAlignment = true, r.alignment = 1; break;
    case kFormatCentre: r.setAlignment = true, r.alignment = 2; break;
    case kFormatAlignRight: r.setAlignment = true, r.alignment = 0; break;
    // Here value carries a pointer, which must stay valid until the name has been copied into the
    // font.
    case kFormatFontName: SetGridFontFace(reinterpret_cast<const WCHAR*>(value)); break;
    case kFormatFontSize: {
        const int32_t points = static_cast<int32_t>(value);
        // A negative lfHeight asks for character height rather than cell height. 12 points at 96
        // pixels per inch give 12 * 96 / 72 = 16, stored as -16; MulDiv rounds, so 10 points give
        // -13.
        DataWindowSettings.font.lfHeight = -MulDiv(points, ScreenPixelsPerInch(dataWindow), 72);
        break;
    }
    default: return;
    }
    // Font commands leave r empty. Passing it on would change no cell but still record an undo
    // step.
    if (command != kFormatFontName && command != kFormatFontSize) ApplyFormatToSelection(r);
    SetFocus(dataWindow);
    RecreateGridFont(dataWindow);
}

void ApplyFormatToSelection(const FormatRequest& r)
{
    SetCursorKind(1);
    // Worked on as a copy and stored at the end; only ResetSheetDefaults alters it. Changes made
    // to the settings' font in between would be overwritten.
    LOGFONTW font = DataWindowSettings.font;
    int32_t kind = -1, c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    const DataWindowServices& services = DataWindowServicesTable();
    const bool selected =
        services.GetSelection != nullptr && services.GetSelection(kind, c1, r1, c2, r2) && kind >= 0;
    if (!selected) {
        // Without a selection the current cell is formatted even when it lies beyond the used
        // extent, because the clipping below is skipped.
        c1 = c2 = CurrentColumn();
        r1 = r2 = CurrentRow();
    } else if (kind == 1) {
        FormatColumns(c1, c2, r);
    } else if (kind == 2) {
        // Whole columns and rows also go on to FormatCells below, since each cell carries a word
        // of its own beside the row's or column's format.
        FormatRows(r1, r2, r);
    } else if (c1 == 0 && r1 == 0 && c2 >= LastUsedColumn && r2 >= LastUsedRow) {
        ResetSheetDefaults(c1, r1, c2, r2, r, font);
    }
    bool anyCell = true;
    if (selected) {
        // Only cells within the used extent are formatted. A block that lies
        // wholly beyond it formats none: moving its first corner back onto
        // the last used column or row would format cells the user never
        // selected.
        c2 = std::min(c2, LastUsedColumn);
        r2 = std::min(r2, LastUsedRow);
        anyCell = c1 <= c2 && r1 <= r2;
    }
    if (anyCell) FormatCells(c1, r1, c2, r2, r);
    DataWindowSettings.font = font;
    SetCursorKind(0);
}

void RunGridFontDialog(HWND dataWindow)
{
    bool bold = false, italic = false, underline = false;
    int32_t alignment = 0;
    // The dialog opens with the current cell's style in the grid font's face and size, so the
    // comparison further down is against the cell, not the grid.
    GetCellFormat(CurrentColumn(), CurrentRow(), bold, italic, underline, alignment);
    LOGFONTW chosen = DataWindowSettings.font;
    chosen.lfWeight = bold ? kBoldWeight : kNormalWeight;
    chosen.lfItalic = italic ? 1 : 0;
    chosen.lfUnderline = underline ? 1 : 0;
    COLORREF colour = static_cast<COLORREF>(-1);
    // Cancelling leaves here, before the font or a cell has been touched.
    if (!WindowParts().ChooseFontDialog(kGridFontDialogKind, chosen, colour)) return;
    // The grid font takes the face, the size and the other fields; its style
    // stays, the style chosen goes to the cells.
    LOGFONTW& grid = DataWindowSettings.font;
    const LONG weight = grid.lfWeight;
    const BYTE keptItalic = grid.lfItalic;
    const BYTE keptUnderline = grid.lfUnderline;
    // Stored before ApplyFormatToSelection runs, because that function copies this font at its
    // start and writes the copy back. In the other order the new face and size would be missing
    // from its copy.
    grid = chosen;
    grid.lfWeight = weight;
    grid.lfItalic = keptItalic;
    grid.lfUnderline = keptUnderline;
    const bool newBold = chosen.lfWeight == kBoldWeight;
    const bool newItalic = chosen.lfItalic != 0;
    const bool newUnderline = chosen.lfUnderline != 0;
    // An unchanged style formats nothing, so choosing only a new face or size adds no undo step.
    if (newBold != bold || newItalic != italic || newUnderline != underline) {
        FormatRequest r{};
        // All three parts are set together: turning on bold alone also gives the selected cells
        // the italic and underline state shown in the dialog. Alignment stays as it is.
        r.setBold = r.setItalic = r.setUnderline = true;
        r.bold = newBold;
        r.italic = newItalic;
        r.underline = newUnderline;
        ApplyFormatToSelection(r);
    }
    // Needed even when no style changed, as the face or size may have; it comes last because a
    // select-all format can alter the grid font's style too.
    RecreateGridFont(dataWindow);
}

void EnlargeGridFont(HWND dataWindow) { ChangeGridFontSize(+1, dataWindow); }

void ReduceGridFont(HWND dataWindow) { ChangeGridFontSize(-1, dataWindow); }
