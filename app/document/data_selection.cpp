/*
 * Everything here works from one module-wide selection, set by SetSelection and valid only while
 * its Active flag is on. A copy walks that selection and streams it through BufferedFile, which
 * also counts and hashes the bytes, and the size and hash are remembered. A paste loads the file
 * whole, checks it with ReadBlockFileBytes, compares it with the remembered size and hash to tell
 * whose cells they are, and only then records, clears and writes cells. The clipboard text takes
 * the same buffered route through a scratch file. The path of the block file is made on first
 * need.
 */
#include "app/document/data_selection.h"

#include "app/base/file_layer.h"
#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/scratch_path.h"
#include "app/base/sheet_dimensions.h"
#include "app/base/small_utilities.h"
#include "app/base/sorting.h"
#include "app/base/temp_paths.h"
#include "app/document/undo_journal.h"
#include "app/formula/code_walk.h"
#include "app/formula/formula_listing.h"
#include "app/formula/reference_adjustment.h"
#include "app/formula/script_calls.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/formula_cells.h"
#include "app/worksheet/row_operations.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/document_ids.h"
#include "platform/dialog.h"
#include "platform/memory.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// The anchor is the first corner as SetSelection received it, while Column1 to Row2 hold the
// ordered, clamped block. Setting columns 5 to 2 and rows 9 to 3 gives anchor (5, 9) and a block
// from (2, 3) to (5, 9). With Active off the other fields keep stale values, so Active must be
// tested before they are used.
struct DataSelection
{
    int32_t Kind;
    int32_t AnchorColumn;
    int32_t AnchorRow;
    int32_t Column1;
    int32_t Row1;
    int32_t Column2;
    int32_t Row2;
    bool Active;
};
DataSelection g_selection = {};

WCHAR g_blockFile[kPathCapacity] = {};

// What this instance last wrote to the block file: a file with the same
// size and hash is its own, anything else came from another instance.
bool g_wroteBlock = false;
uint64_t g_writtenSize = 0;
uint64_t g_writtenHash = 0;

constexpr uint64_t kHashStart = 14695981039346656037ull; // FNV-1a, 64 bits
constexpr uint64_t kHashPrime = 1099511628211ull;
constexpr size_t kBufferSize = 64 * 1024;
constexpr uint32_t kBlockHeaderFixed = 12;
constexpr uint32_t kCellHeader = 12;

// Takes the running value so that pieces can be chained: the copy hashes one Put at a time, the
// paste hashes the whole file in one call, and both reach the same result for the same bytes.
uint64_t Hash(uint64_t hash, const uint8_t* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        hash = (hash ^ bytes[i]) * kHashPrime;
    return hash;
}

void PollLoop()
{
    // The loops here cannot be stopped; the poll lets the window repaint.
    PollThrottleStep();
}

// Buffered writing of the block file and of the clipboard text; one failed
// write fails the whole.
struct BufferedFile
{
    // Not owned: nothing in the struct closes it, so the function that opened it must do so on
    // success and on failure.
    FileRecord* File = nullptr;
    std::vector<uint8_t> Buffer;
    uint64_t Written = 0;
    uint64_t HashValue = kHashStart;
    bool Failed = false;

    // The buffer is emptied even after a short write. From then on Failed makes Put and Flush do
    // nothing, so callers can write on and test it at the end.
    void Flush()
    {
        if (Buffer.empty() || Failed) return;
        const uint32_t size = static_cast<uint32_t>(Buffer.size());
        if (WriteFileBytes(File, Buffer.data(), size) != size) Failed = true;
        Buffer.clear();
    }
    void Put(const void* bytes, size_t count)
    {
        if (Failed) return;
        const auto* from = static_cast<const uint8_t*>(bytes);
        // Positions of the file layer are 32-bit: a larger file cannot be
        // read back whole.
        if (Written + count > 0xFFFFFFFFull) {
            Failed = true;
            return;
        }
        Written += count;
        HashValue = Hash(HashValue, from, count);
        Buffer.insert(Buffer.end(), from, from + count);
        if (Buffer.size() >= kBufferSize) Flush();
    }
    void PutU32(uint32_t value)
    {
        const uint8_t b[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
        Put(b, 4);
    }
    void PutU16(uint16_t value)
    {
        const uint8_t b[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
        Put(b, 2);
    }
};

uint32_t U32At(const uint8_t* p)
{
    // The top byte is widened to unsigned first, since a byte of 128 or more shifted by 24 would
    // run into the sign bit of int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t U16At(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Only whole columns are cut to the used rows. A block of cells keeps its full height, so its
// empty cells are copied too and clear their targets at the paste. When the used part ends before
// Row1 the result is below Row1 and the callers' loops do not run.
int32_t LastRowOf(const DataSelection& s)
{
    return s.Kind == kSelectionColumns ? std::min(s.Row2, LastUsedRow) : s.Row2;
}
int32_t LastColumnOf(const DataSelection& s)
{
    return s.Kind == kSelectionRows ? std::min(s.Column2, LastUsedColumn) : s.Column2;
}

void ReportDamagedBlockFile()
{
    ShowUiStringMessage(nullptr, IDS_BLOCK_FILE_DAMAGED, MB_ICONWARNING | MB_OK);
}

// The whole block file, read and checked; false for a missing or a
// damaged one (damaged is then set).
bool LoadBlockFile(std::vector<uint8_t>& bytes, BlockFileContents& contents, bool& damaged)
{
    damaged = false;
    FileRecord* file = OpenPrivateFile(WideView(g_blockFile), false, false);
    if (file == nullptr) return false;
    const uint32_t size = GetDiskFileSize(file);
    try {
        bytes.resize(size);
    } catch (const std::bad_alloc&) {
        AbandonDiskFile(file);
        ShowOutOfMemoryError(nullptr);
        return false;
    }
    const bool whole = ReadFileBytes(file, bytes.data(), size) == size;
    AbandonDiskFile(file);
    if (!whole || !ReadBlockFileBytes(bytes.data(), size, contents)) {
        damaged = true;
        return false;
    }
    return true;
}

// The cells a paste has recorded already. Each cell is recorded once, its
// state before the paste: a second record would hold the cleared cell, and
// undoing would put that back over the first.
struct RecordedBlocks
{
    CellBlock Blocks[2] = {kNoDeletedCells, kNoDeletedCells};
    bool Covers(int32_t column, int32_t row) const
    {
        for (const CellBlock& b : Blocks)
            if (column >= b.FirstColumn && column <= b.LastColumn && row >= b.FirstRow &&
                row <= b.LastRow)
                return true;
        return false;
    }
};

// The first cell that cannot be recorded turns record off for the rest of the paste and discards
// the journal, because undoing only part of a paste would leave a mix of old and new cells.
void RecordForPaste(int32_t column, int32_t row, bool& record, const RecordedBlocks& recorded)
{
    if (!record || recorded.Covers(column, row)) return;
    if (!RecordCellForUndo(column, row)) {
        record = false;
        RecordUndoStep(0, 0, 0, 0, 0, 0, 0);
    }
}

} // namespace

// Walks the bytes with at never past size, so size - at cannot wrap; each check comes before the
// read or the step that relies on it. One cell with 5 bytes of content makes 12 + 12 + 5 + 4 = 33
// bytes for kind 0. After a false return contents may hold the records read so far and must not be
// used.
bool ReadBlockFileBytes(const uint8_t* bytes, uint64_t size, BlockFileContents& contents)
{
    contents = BlockFileContents{};
    if (bytes == nullptr || size < kBlockHeaderFixed + 4) return false;
    const uint32_t kind = U32At(bytes);
    const uint32_t column = U32At(bytes + 4);
    const uint32_t row = U32At(bytes + 8);
    if (kind > static_cast<uint32_t>(kSelectionRows) ||
        column > static_cast<uint32_t>(kLastColumn) || row > static_cast<uint32_t>(kLastRow))
        return false;
    uint64_t at = kBlockHeaderFixed;
    uint32_t extent = 0;
    if (kind != kSelectionCells) {
        extent = U32At(bytes + at);
        at += 4;
        const uint32_t room = kind == kSelectionColumns ? kLastColumn - column : kLastRow - row;
        if (extent > room) return false;
    }
    contents.Kind = static_cast<int32_t>(kind);
    contents.FirstColumn = static_cast<int32_t>(column);
    contents.FirstRow = static_cast<int32_t>(row);
    contents.Extent = static_cast<int32_t>(extent);
    // A record is at least 12 bytes: no more records than that can hold.
    const uint64_t most = size / kCellHeader;
    for (;;) {
        if (size - at < 4) return false;
        const uint32_t rowOffset = U32At(bytes + at);
        // The marker is larger than any row offset the sheet allows, so it cannot be mistaken for
        // a record. Bytes after it make the file unsound.
        if (rowOffset == kBlockFileEndMarker) return at + 4 == size;
        if (size - at < kCellHeader) return false;
        const uint32_t columnOffset = U32At(bytes + at + 4);
        const uint16_t attributes = U16At(bytes + at + 8);
        const uint16_t length = U16At(bytes + at + 10);
        at += kCellHeader;
        if (rowOffset > static_cast<uint32_t>(kLastRow) - row ||
            columnOffset > static_cast<uint32_t>(kLastColumn) - column ||
            length > kCellRecordCodeCapacity || size - at < length || contents.Cells.size() >= most)
            return false;
        try {
            // Content points into the bytes instead of copying them: the caller must keep that
            // buffer as long as it uses the cells.
            contents.Cells.push_back(
                {columnOffset, rowOffset, attributes, length, static_cast<uint32_t>(at)});
        } catch (const std::bad_alloc&) {
            return false;
        }
        at += length;
    }
}

void InitSelectionModule()
{
    g_selection = {};
}

void InitUserWorkFolder()
{
    MakeUserScratchPath(u".blc", WideSpan(g_blockFile));
}

void GetBlockFilePath(WideSpan path)
{
    if (g_blockFile[0] == 0) InitUserWorkFolder();
    CopyString(path, WideView(g_blockFile));
}

void SetSelection(int32_t kind, int32_t column1, int32_t row1, int32_t column2, int32_t row2)
{
    g_selection.Kind = kind;
    g_selection.AnchorColumn = column1;
    g_selection.AnchorRow = row1;
    // Works on the parameters in place, so the anchor has to be taken before this call.
    NormalizeCellBlock(column1, column2, row1, row2);
    g_selection.Column1 = column1;
    g_selection.Row1 = row1;
    g_selection.Column2 = column2;
    g_selection.Row2 = row2;
    g_selection.Active = true;
}

void ClearSelection()
{
    g_selection.Active = false;
}

// Without a selection the corner outputs are left as they were.
bool GetSelection(int32_t& kind, int32_t& column1, int32_t& row1, int32_t& column2, int32_t& row2)
{
    if (!g_selection.Active) {
        kind = -1;
        return false;
    }
    kind = g_selection.Kind;
    column1 = g_selection.Column1;
    row1 = g_selection.Row1;
    column2 = g_selection.Column2;
    row2 = g_selection.Row2;
    return true;
}

bool GetSelectionAnchor(int32_t& column, int32_t& row)
{
    if (!g_selection.Active) return false;
    column = g_selection.AnchorColumn;
    row = g_selection.AnchorRow;
    return true;
}

bool IsCellInSelection(int32_t column, int32_t row)
{
    const DataSelection& s = g_selection;
    return s.Active && column >= s.Column1 && column <= s.Column2 && row >= s.Row1 && row <= s.Row2;
}

// Records before it clears, cell by cell, as the journal must hold the old content. After a failed
// record the clearing still goes on to the end, without undo.
void ClearSelectedCells(bool& record)
{
    if (!g_selection.Active) return;
    // Cells beyond the used part are empty: walking a whole column would
    // visit a million of them for nothing.
    const int32_t lastColumn = std::min(g_selection.Column2, LastUsedColumn);
    const int32_t lastRow = std::min(g_selection.Row2, LastUsedRow);
    for (int32_t c = g_selection.Column1; c <= lastColumn; ++c) {
        for (int32_t r = g_selection.Row1; r <= lastRow; ++r) {
            PollLoop();
            if (record && !RecordCellForUndo(c, r)) {
                record = false;
                RecordUndoStep(0, 0, 0, 0, 0, 0, 0);
            }
            ClearCell(c, r);
        }
    }
}

bool EditSelection(int32_t operation, int32_t column, int32_t row)
{
    switch (operation) {
    case kEditDeleteContents: {
        if (!g_selection.Active) return false;
        const CursorKind before = SetCursorKind(1);
        const DataSelection& s = g_selection;
        if (s.Kind == kSelectionColumns) {
            for (int32_t c = s.Column1; c <= s.Column2; ++c)
                ClearColumn(true, c);
        } else if (s.Kind == kSelectionRows) {
            for (int32_t r = s.Row1; r <= std::min(s.Row2, LastUsedRow); ++r)
                ClearRowsFrom(r);
        } else {
            for (int32_t r = s.Row1; r <= std::min(s.Row2, LastUsedRow); ++r) {
                if (!IsRowUsed(r)) continue;
                for (int32_t c = s.Column1; c <= std::min(s.Column2, LastUsedColumn); ++c)
                    ClearCell(c, r);
            }
        }
        BumpChangeCounter();
        SetCursorKind(before);
        return true;
    }
    case kEditCopyBlock: return g_selection.Active && WriteSelectionToBlockFile();
    case kEditPasteBlock: return PasteBlockFile(column, row);
    default: return false;
    }
}

// Streams header, cells and marker, and gives up the whole file when one write fails. Rows run
// fastest: a block of two columns and two rows yields the (row, column) offsets (0, 0), (1, 0),
// (0, 1), (1, 1).
bool WriteSelectionToBlockFile()
{
    if (!g_selection.Active) return false;
    if (g_blockFile[0] == 0) InitUserWorkFolder();
    BufferedFile out;
    out.File = OpenPrivateFile(WideView(g_blockFile), true, false);
    if (out.File == nullptr) return false;
    const CursorKind before = SetCursorKind(1);
    const DataSelection& s = g_selection;
    out.PutU32(static_cast<uint32_t>(s.Kind));
    out.PutU32(static_cast<uint32_t>(s.Column1));
    out.PutU32(static_cast<uint32_t>(s.Row1));
    // The extent is a distance, not a count: columns 4 to 6 write 2. It keeps the width of the
    // selection even when no cell record follows.
    if (s.Kind == kSelectionColumns) out.PutU32(static_cast<uint32_t>(s.Column2 - s.Column1));
    if (s.Kind == kSelectionRows) out.PutU32(static_cast<uint32_t>(s.Row2 - s.Row1));
    const int32_t lastColumn = LastColumnOf(s);
    const int32_t lastRow = LastRowOf(s);
    CellRecord record;
    for (int32_t c = s.Column1; c <= lastColumn && !out.Failed; ++c) {
        for (int32_t r = s.Row1; r <= lastRow; ++r) {
            PollLoop();
            // Stays 0 unless the cell can be read, so an absent cell still gets its record, with
            // no content.
            uint16_t length = 0;
            uint16_t attributes = 0;
            if (ReadCellRecord(c, r, record, false)) {
                length = record.codeLength;
                attributes = record.attributes;
            }
            out.PutU32(static_cast<uint32_t>(r - s.Row1));
            out.PutU32(static_cast<uint32_t>(c - s.Column1));
            out.PutU16(attributes);
            out.PutU16(length);
            if (length > 0) out.Put(record.code, length);
        }
    }
    out.PutU32(kBlockFileEndMarker);
    out.Flush();
    // After a failed write the close is skipped and the file goes to AbandonDiskFile instead. A
    // failed close counts as a failed copy too, since the last bytes may be missing.
    const bool ok = !out.Failed && CloseDiskFile(out.File);
    if (out.File != nullptr) AbandonDiskFile(out.File);
    // A file cut short would only be refused at the paste.
    if (!ok) DeleteDiskFile(WideView(g_blockFile));
    g_wroteBlock = ok;
    g_writtenSize = out.Written;
    g_writtenHash = out.HashValue;
    SetCursorKind(before);
    return ok;
}

// Checks first and changes later: file, undo step, selection, target, cells. The content to paste
// is already in bytes when the active selection is emptied, so pasting while the copied cells are
// still selected loses nothing of the copy, though the originals are deleted.
bool PasteBlockFile(int32_t column, int32_t row)
{
    if (g_blockFile[0] == 0) InitUserWorkFolder();
    std::vector<uint8_t> bytes;
    BlockFileContents block;
    bool damaged = false;
    if (!LoadBlockFile(bytes, block, damaged)) {
        if (damaged) {
            ReportDamagedBlockFile();
            DeleteDiskFile(WideView(g_blockFile));
        }
        return false;
    }
    const bool ours = g_wroteBlock && bytes.size() == g_writtenSize &&
                      Hash(kHashStart, bytes.data(), bytes.size()) == g_writtenHash;
    if (!ours) {
        // Cells from another instance are another document's: their scripts
        // and calls of the user's functions must not run as this one's.
        for (const BlockFileCell& cell : block.Cells) {
            if (cell.Length > 0 && !IsDataSafeCode(bytes.data() + cell.Content, cell.Length)) {
                SetDocumentScriptsTrusted(false);
                break;
            }
        }
    }
    const CursorKind before = SetCursorKind(1);
    bool record = RecordUndoStep(kUndoPaste, 0, 0, 0, 0, 0, 0);
    const DataSelection remembered = g_selection;
    // The first block uses the same bounds as ClearSelectedCells and is taken before that call,
    // while LastUsedColumn and LastUsedRow still have the values the clearing will start from.
    // With no used cell in the selection it is an empty range and covers nothing.
    RecordedBlocks recorded;
    if (remembered.Active)
        recorded.Blocks[0] = {remembered.Column1, remembered.Row1,
                              std::min(remembered.Column2, LastUsedColumn),
                              std::min(remembered.Row2, LastUsedRow)};
    ClearSelectedCells(record);

    // Whole columns ignore the row argument and whole rows the column argument, as they start at
    // 0.
    int32_t firstColumn = column;
    int32_t firstRow = row;
    if (block.Kind == kSelectionColumns) {
        firstRow = 0;
        const int32_t last = std::min(column + block.Extent, kLastColumn);
        // Taken once, so that the cells recorded and the block noted after the loop have the same
        // bounds, whatever the clearing does to LastUsedRow.
        const int32_t usedRows = LastUsedRow;
        for (int32_t c = column; c <= last; ++c) {
            for (int32_t r = 0; record && r <= usedRows; ++r)
                RecordForPaste(c, r, record, recorded);
            ClearColumn(false, c);
        }
        // Set only after the loop: set before it, Covers would answer true for these cells and
        // none of them would be recorded.
        recorded.Blocks[1] = {column, 0, last, usedRows};
    } else if (block.Kind == kSelectionRows) {
        firstColumn = 0;
        const int32_t last = std::min(row + block.Extent, kLastRow);
        const int32_t usedColumns = LastUsedColumn;
        for (int32_t r = row; r <= last; ++r) {
            for (int32_t c = 0; record && c <= usedColumns; ++c)
                RecordForPaste(c, r, record, recorded);
            ClearRowsFrom(r);
        }
        recorded.Blocks[1] = {0, row, usedColumns, last};
    }
    WCHAR text[kCellTextCapacity + 1] = {};
    for (const BlockFileCell& cell : block.Cells) {
        PollLoop();
        // A cell from column 3, row 8 of a block that began at (2, 5) has offsets 1 and 3; pasted
        // at (7, 10) it lands on column 8, row 13.
        const int32_t c = firstColumn + static_cast<int32_t>(cell.ColumnOffset);
        const int32_t r = firstRow + static_cast<int32_t>(cell.RowOffset);
        RecordForPaste(c, r, record, recorded);
        const uint8_t* content = bytes.data() + cell.Content;
        const int32_t sourceRow = block.FirstRow + static_cast<int32_t>(cell.RowOffset);
        // Empty cells of the source overwrite too: the paste replaces what lies under the block
        // and does not merge with it.
        if (cell.Length == 0) {
            ClearCell(c, r);
        } else if (r == 0 || sourceRow == 0) {
            // A name becomes a value and a value a name: each is taken as
            // if it had been typed there.
            FormulaCodeToText(c, sourceRow, cell.Length, content, cell.Length, WideSpan(text));
            SetCellText(c, r, WideSpan(text));
        } else {
            PutCellRecord(c, r, content, cell.Length);
            SetCellAttributes(c, r, cell.Attributes);
        }
    }
    // The relative parts of stored references are offsets from their own
    // cell, so a pasted formula already reads its cells from its new place
    // (=A1 copied one row down reads A2), and its absolute parts stay;
    // nothing is rewritten afterwards.
    if (remembered.Active) g_selection = remembered;
    SetCursorKind(before);
    BumpChangeCounter();
    return true;
}

// The length is unknown until the cells are evaluated, so the text goes to a scratch file first
// and the memory block is then allocated in its exact size. The caller owns the returned block.
HGLOBAL SelectionToClipboardText()
{
    if (!g_selection.Active) return nullptr;
    BufferedFile out;
    out.File = CreateUnlinkedScratchFile(true);
    if (out.File == nullptr) return nullptr;
    const CursorKind before = SetCursorKind(1);
    const DataSelection& s = g_selection;
    const int32_t lastColumn = LastColumnOf(s);
    const int32_t lastRow = LastRowOf(s);
    WCHAR text[kCellTextCapacity] = {};
    // Room for the worst cell: a unit takes 2 bytes, a doubled quote 4, and the two outer quotes
    // take the last 4.
    uint8_t units[4 * kCellTextCapacity + 4];
    const uint8_t tab[2] = {0x09, 0};
    const uint8_t lineEnd[4] = {0x0D, 0, 0x0A, 0};
    for (int32_t r = s.Row1; r <= lastRow && !out.Failed; ++r) {
        for (int32_t c = s.Column1; c <= lastColumn; ++c) {
            PollLoop();
            bool excluded = false;
            bool fromColumnFormula = false;
            double value = 0.0;
            // Empties the text of the previous cell, which would otherwise be taken for this one's
            // if the evaluation wrote nothing.
            text[0] = 0;
            EvaluateFormulaCell(true, true, c, r, excluded, fromColumnFormula, value,
                                WideSpan(text));
            const uint32_t n = StringLength(WideView(text));
            // A text that begins with a quote, or holds a tab or a line
            // end, goes between quotes with its quotes doubled: a reader of
            // tab-separated text would otherwise take it apart.
            bool quoted = n > 0 && text[0] == u'"';
            for (uint32_t i = 0; i < n && !quoted; ++i)
                quoted = text[i] == u'\t' || text[i] == u'\r' || text[i] == u'\n';
            uint32_t k = 0;
            auto unit = [&](WCHAR u) {
                units[k++] = static_cast<uint8_t>(u);
                units[k++] = static_cast<uint8_t>(u >> 8);
            };
            if (quoted) unit(u'"');
            for (uint32_t i = 0; i < n; ++i) {
                unit(text[i]);
                if (quoted && text[i] == u'"') unit(u'"');
            }
            if (quoted) unit(u'"');
            if (k > 0) out.Put(units, k);
            if (c < lastColumn) out.Put(tab, 2);
        }
        out.Put(lineEnd, 4);
    }
    // Goes through the file like the rest so that Written includes it: one cell showing 5 takes 2
    // + 4 + 2 = 8 bytes.
    const uint8_t zero[2] = {0, 0};
    out.Put(zero, 2);
    out.Flush();
    HGLOBAL block = nullptr;
    if (!out.Failed)
        block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(out.Written));
    if (block != nullptr) {
        auto* target = static_cast<uint8_t*>(GlobalLock(block));
        SeekDiskFile(out.File, 0, 0);
        const uint32_t size = static_cast<uint32_t>(out.Written);
        const bool whole = target != nullptr && ReadFileBytes(out.File, target, size) == size;
        GlobalUnlock(block);
        // GlobalFree answers null on success, which leads to the message below just as a failed
        // allocation does.
        if (!whole) block = GlobalFree(block);
    }
    AbandonDiskFile(out.File);
    SetCursorKind(before);
    // Never a text cut short: none, and the user is told why.
    if (block == nullptr) ShowOutOfMemoryError(nullptr);
    return block;
}
