#include "app/worksheet/clipboard_formats.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/sheet_dimensions.h"
#include "app/base/sorting.h"
#include "app/formula/code_walk.h"
#include "app/formula/formula_code.h"
#include "app/formula/formula_compiler.h"
#include "app/formula/formula_evaluation.h"
#include "app/formula/script_calls.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/document_hooks.h"
#include "app/worksheet/worksheet_store.h"
#include "platform/clipboard.h"
#include "platform/memory.h"

namespace {

constexpr CursorKind kHourglassCursor = 1;

// Selection kinds of the document's selection.
constexpr int32_t kSelectionCells = 0;
constexpr int32_t kSelectionColumns = 1;
constexpr int32_t kSelectionRows = 2;

// The last "QuorvelCell" this process put on the clipboard. A record with
// other bytes came from another process, whose cells are another
// document's.
std::array<uint8_t, kCellClipboardRecordSize> g_lastCopied{};
bool g_haveLastCopied = false;

const DataWindowServices& Services() { return DataWindowServicesTable(); }

HWND ClipboardOwner() { return WorksheetMainWindow; }

void PutU16(uint8_t* at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value & 0xFF);
    at[1] = static_cast<uint8_t>(value >> 8);
}

uint16_t GetU16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

void ResetJournal()
{
    const int32_t none[6] = {};
    UndoJournal().RecordUndoStep(kUndoReset, none);
}

// Records the cell while recording holds; a cell that cannot be recorded
// resets the journal, so that no half step is offered for undo.
void RecordCell(bool& record, int32_t column, int32_t row)
{
    if (!record) return;
    if (UndoJournal().RecordCellForUndo(column, row)) return;
    ResetJournal();
    record = false;
}

bool OpenPasteStep(bool record)
{
    if (!record) {
        // The cells are not recorded, so the steps before cannot be undone
        // over them either.
        ResetJournal();
        return false;
    }
    const int32_t none[6] = {};
    if (UndoJournal().RecordUndoStep(kUndoPasteCells, none)) return true;
    ResetJournal();
    return false;
}

void ClearSelectionForPaste(bool& record)
{
    if (Services().ClearSelectedCells != nullptr) Services().ClearSelectedCells(record);
}

bool GetSelectedBlock(int32_t& kind, int32_t& c1, int32_t& r1, int32_t& c2, int32_t& r2)
{
    kind = -1;
    return Services().GetSelection != nullptr && Services().GetSelection(kind, c1, r1, c2, r2) && kind >= 0;
}

HGLOBAL ZeroBlock(size_t size) { return GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size); }

bool FillBlock(HGLOBAL block, const void* bytes, size_t size)
{
    void* data = GlobalLock(block);
    if (data == nullptr) return false;
    memcpy(data, bytes, size);
    GlobalUnlock(block);
    return true;
}

// Hands the block to the clipboard; a refused block stays ours to free.
bool Offer(UINT format, HGLOBAL block)
{
    if (block == nullptr) return false;
    if (SetClipboardData(format, block) != nullptr) return true;
    GlobalFree(block);
    return false;
}

// The units of a clipboard block, up to its first zero or its size, and
// the block's size in bytes.
bool ReadClipboardText(std::vector<WCHAR>& text, size_t& blockBytes)
{
    HANDLE block = GetClipboardData(CF_UNICODETEXT);
    if (block == nullptr) return false;
    blockBytes = GlobalSize(block);
    const WCHAR* data = static_cast<const WCHAR*>(GlobalLock(block));
    if (data == nullptr) return false;
    const size_t units = blockBytes / sizeof(WCHAR);
    size_t n = 0;
    while (n < units && data[n] != 0) ++n;
    text.assign(data, data + n);
    GlobalUnlock(block);
    text.push_back(0);
    return true;
}

bool CopySingleCell(int32_t column, int32_t row)
{
    HWND owner = ClipboardOwner();
    HGLOBAL textBlock = ZeroBlock(kSingleCellTextBytes);
    HGLOBAL cellBlock = ZeroBlock(kCellClipboardRecordSize);
    if (textBlock == nullptr || cellBlock == nullptr) {
        if (textBlock != nullptr) GlobalFree(textBlock);
        if (cellBlock != nullptr) GlobalFree(cellBlock);
        ShowOutOfMemoryError(owner);
        return false;
    }

    CellClipboardRecord record{};
    uint16_t attributes = 0;
    GetCellText(column, row, WideSpan(record.text), attributes);
    CellRecord cell;
    if (ReadCellRecord(column, row, cell, false)) {
        record.attributes = cell.attributes;
        record.codeLength = std::min<uint16_t>(cell.codeLength, kCellClipboardCodeBytes);
        memcpy(record.code, cell.code, record.codeLength);
    } else {
        record.attributes = attributes;
    }
    WCHAR shown[kCellTextCapacity] = {};
    if (ShowFormulaResults && row > 0) {
        EvaluateFormulaText(column, row, WideView(record.text), WideSpan(shown), true);
    } else {
        CopyString(WideSpan(shown), WideView(record.text));
    }
    shown[kCellTextCapacity - 1] = 0;
    uint8_t bytes[kCellClipboardRecordSize];
    WriteCellClipboardRecord(record, bytes);
    FillBlock(cellBlock, bytes, sizeof bytes);
    FillBlock(textBlock, shown, sizeof shown);

    if (!OpenClipboard(owner)) {
        GlobalFree(textBlock);
        GlobalFree(cellBlock);
        return false;
    }
    EmptyClipboard();
    const bool cellTaken = Offer(CellClipboardFormat(), cellBlock);
    const bool textTaken = Offer(CF_UNICODETEXT, textBlock);
    CloseClipboard();
    if (cellTaken) {
        memcpy(g_lastCopied.data(), bytes, sizeof bytes);
        g_haveLastCopied = true;
    }
    return cellTaken && textTaken;
}

bool CopyBlock()
{
    const DataWindowServices& services = Services();
    if (services.EditSelection == nullptr) return false;
    if (!services.EditSelection(1, CurrentColumn(), CurrentRow())) return false;
    HGLOBAL marker = ZeroBlock(kCellsMarkerSize);
    HGLOBAL text = services.SelectionToClipboardText != nullptr ? services.SelectionToClipboardText() : nullptr;
    if (!OpenClipboard(ClipboardOwner())) {
        if (marker != nullptr) GlobalFree(marker);
        if (text != nullptr) GlobalFree(text);
        return false;
    }
    EmptyClipboard();
    const bool markerTaken = Offer(CellsClipboardFormat(), marker);
    Offer(CF_UNICODETEXT, text);
    CloseClipboard();
    // Without the marker a paste would not find the copied block.
    return markerTaken;
}

// Cells that reach a script, from another process: that document's scripts
// must not run as this one's.
void DistrustForeignCell(const uint8_t* bytes, const CellClipboardRecord& record)
{
    const bool ours = g_haveLastCopied && memcmp(g_lastCopied.data(), bytes, kCellClipboardRecordSize) == 0;
    if (ours) return;
    if (record.codeLength > 0 && !IsDataSafeCode(record.code, record.codeLength)) SetDocumentScriptsTrusted(false);
}

void PasteSingleCell(const CellClipboardRecord& cell, bool recordUndo)
{
    // Every cell of the block takes the cell, or (memory ran out) none.
    if (!BeginCellOperation(ClipboardOwner())) return;
    bool record = OpenPasteStep(recordUndo);
    ClearSelectionForPaste(record);
    const int32_t column = CurrentColumn();
    const int32_t row = CurrentRow();
    RecordCell(record, column, row);

    int32_t kind = -1, c1 = column, r1 = row, c2 = column, r2 = row;
    if (!GetSelectedBlock(kind, c1, r1, c2, r2)) {
        c1 = c2 = column;
        r1 = r2 = row;
    } else if (kind == kSelectionColumns) {
        r1 = std::min(r1, LastUsedRow);
        r2 = LastUsedRow;
    } else if (kind == kSelectionRows) {
        c1 = std::min(c1, LastUsedColumn);
        c2 = LastUsedColumn;
    }
    c1 = std::max(c1, 0);
    r1 = std::max(r1, 0);
    c2 = std::min(c2, kLastColumn);
    r2 = std::min(r2, kLastRow);

    WCHAR name[kCellTextCapacity];
    for (int32_t c = c1; c <= c2 && !CellsNotStored; ++c) {
        for (int32_t r = r1; r <= r2 && !CellsNotStored; ++r) {
            PollThrottleStep();
            RecordCell(record, c, r);
            if (r == 0) {
                CopyString(WideSpan(name), WideView(cell.text));
                SetCellText(c, 0, WideSpan(name));
            } else if (cell.codeLength == 0) {
                ClearCell(c, r);
            } else {
                PutCellRecord(c, r, cell.code, cell.codeLength);
            }
            SetCellAttributes(c, r, cell.attributes);
        }
    }
    EndCellOperation(ClipboardOwner(), record);
}

// Stores one field at the cell; outside the sheet it only notes that.
void StoreField(int32_t column, int32_t row, const WCHAR* field, size_t length, bool asText, bool& record)
{
    if (column > kLastColumn || row > kLastRow) {
        DataOutOfRange = true;
        return;
    }
    WCHAR text[kCellTextCapacity] = {};
    const size_t n = std::min<size_t>(length, kCellTextMax);
    std::copy(field, field + n, text);
    RecordCell(record, column, row);
    if (asText) {
        // Text from any program run as a formula: one that reaches a
        // script is another document's code, so the scripts stop being
        // trusted before it runs, as they do for a pasted cell.
        uint8_t code[kFormulaCodeCapacity];
        uint16_t codeLength = 0;
        if (DocumentScriptsTrusted() && CompileFormula(0, column, row, WideView(text), code, kFormulaCodeCapacity, codeLength) &&
            !IsDataSafeCode(code, codeLength))
            SetDocumentScriptsTrusted(false);
        WCHAR result[kCellTextCapacity] = {};
        EvaluateFormulaText(column, row, WideView(text), WideSpan(result), true);
        SetCellText(column, row, WideSpan(result));
    } else {
        StorePastedText(column, row, WideSpan(text));
    }
}

void PasteClipboardText(const std::vector<WCHAR>& text, size_t blockBytes, bool asText)
{
    PasteTextBlock(text.data(), text.size(), asText, blockBytes < kUndoablePasteTextBytes);
}

bool IsLineBreak(WCHAR c) { return c == 13 || c == 10; }

} // namespace

void WriteCellClipboardRecord(const CellClipboardRecord& record, uint8_t (&bytes)[kCellClipboardRecordSize])
{
    memset(bytes, 0, sizeof bytes);
    PutU16(bytes + 0, record.attributes);
    const uint16_t length = std::min<uint16_t>(record.codeLength, kCellClipboardCodeBytes);
    PutU16(bytes + 2, length);
    memcpy(bytes + kCellClipboardCodeOffset, record.code, length);
    // The text field holds 263 units and the zero after them.
    for (uint32_t i = 0; i < kCellTextMax && record.text[i] != 0; ++i)
        PutU16(bytes + kCellClipboardTextOffset + 2 * i, record.text[i]);
}

bool ReadCellClipboardRecord(const uint8_t* bytes, size_t size, CellClipboardRecord& record)
{
    record = CellClipboardRecord{};
    if (bytes == nullptr || size < kCellClipboardRecordSize) return false;
    const uint16_t length = GetU16(bytes + 2);
    if (length > kCellClipboardCodeBytes) return false;
    record.attributes = GetU16(bytes + 0);
    record.codeLength = length;
    memcpy(record.code, bytes + kCellClipboardCodeOffset, length);
    for (uint32_t i = 0; i < kCellTextMax; ++i) {
        const WCHAR c = GetU16(bytes + kCellClipboardTextOffset + 2 * i);
        if (c == 0) break;
        record.text[i] = c;
    }
    return true;
}

UINT CellClipboardFormat() { return RegisterClipboardFormatW(u"QuorvelCell"); }
UINT CellsClipboardFormat() { return RegisterClipboardFormatW(u"QuorvelCells"); }
UINT HtmlClipboardFormatId() { return RegisterClipboardFormatW(u"HTML Format"); }

bool CopyCells(HWND pane)
{
    (void)pane;
    int32_t kind = -1, c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    if (GetSelectedBlock(kind, c1, r1, c2, r2)) return CopyBlock();
    return CopySingleCell(CurrentColumn(), CurrentRow());
}

bool CanPasteCells()
{
    return IsClipboardFormatAvailable(CellClipboardFormat()) || IsClipboardFormatAvailable(CellsClipboardFormat()) ||
           IsClipboardFormatAvailable(CF_TEXT);
}

void PasteCells(HWND pane, bool asText)
{
    (void)pane;
    const CursorKind before = SetCursorKind(kHourglassCursor);
    UpdateUsedExtent();
    HWND owner = ClipboardOwner();
    if (!OpenClipboard(owner)) {
        SetCursorKind(before);
        return;
    }
    // What the clipboard holds is copied out and the clipboard closed
    // before the cells change, so that no message box or long paste keeps
    // it from other programs.
    enum class Path { None, Text, Cell, Cells, Html } path = Path::None;
    const bool haveText = IsClipboardFormatAvailable(CF_UNICODETEXT) != FALSE;
    std::vector<WCHAR> text;
    size_t textBytes = 0;
    CellClipboardRecord cell{};
    std::array<uint8_t, kCellClipboardRecordSize> cellBytes{};
    if (asText && haveText) {
        path = Path::Text;
    } else if (IsClipboardFormatAvailable(CellClipboardFormat())) {
        HANDLE block = GetClipboardData(CellClipboardFormat());
        const SIZE_T size = block != nullptr ? GlobalSize(block) : 0;
        const uint8_t* data = block != nullptr ? static_cast<const uint8_t*>(GlobalLock(block)) : nullptr;
        if (data != nullptr && ReadCellClipboardRecord(data, size, cell)) {
            memcpy(cellBytes.data(), data, kCellClipboardRecordSize);
            path = Path::Cell;
        } else if (haveText) {
            // A damaged record is not ours to trust; the text that came
            // with it still pastes.
            path = Path::Text;
        }
        if (data != nullptr) GlobalUnlock(block);
    } else if (IsClipboardFormatAvailable(CellsClipboardFormat())) {
        path = Path::Cells;
    } else if (IsClipboardFormatAvailable(HtmlClipboardFormatId())) {
        path = haveText ? Path::Html : Path::None;
    } else if (haveText) {
        path = Path::Text;
    }
    if ((path == Path::Text || path == Path::Html) && !ReadClipboardText(text, textBytes)) path = Path::None;
    CloseClipboard();

    if (path == Path::Html) {
        size_t length = text.size() - 1;
        if (textBytes > 0 && ConvertHtmlClipboardText(text.data(), length)) {
            text.resize(length);
            text.push_back(0);
        }
        path = Path::Text;
    }
    switch (path) {
    case Path::None: SetCursorKind(before); return;
    case Path::Text: PasteClipboardText(text, textBytes, asText); break;
    case Path::Cell:
        DistrustForeignCell(cellBytes.data(), cell);
        PasteSingleCell(cell, true);
        break;
    case Path::Cells:
        if (Services().EditSelection == nullptr || !Services().EditSelection(3, CurrentColumn(), CurrentRow())) {
            SetCursorKind(before);
            return;
        }
        break;
    case Path::Html: break;
    }
    // The cell setters have marked the document modified where they
    // changed a cell.
    BumpChangeCounter();
    RefreshDataWindow();
    SetCursorKind(before);
}

void PasteTextBlock(const WCHAR* text, size_t length, bool asText, bool recordUndo)
{
    // Every field is pasted, or (memory ran out) none.
    if (!BeginCellOperation(ClipboardOwner())) return;
    bool record = OpenPasteStep(recordUndo);
    ClearSelectionForPaste(record);
    DataOutOfRange = false;
    const int32_t startColumn = CurrentColumn();
    int32_t column = startColumn;
    int32_t row = CurrentRow();
    size_t fieldStart = 0;
    size_t i = 0;
    for (; !CellsNotStored; ++i) {
        PollThrottleStep();
        // The end of the given length counts as the closing zero.
        const WCHAR c = i < length ? text[i] : WCHAR(0);
        if (c != 9 && c != 13 && c != 10 && c != 0) continue;
        const size_t fieldLength = i - fieldStart;
        if (c == 0 && fieldLength == 0) break;
        if (row > kLastRow) {
            // Every field from here on lies below the sheet.
            DataOutOfRange = true;
            break;
        }
        StoreField(column, row, text + fieldStart, fieldLength, asText, record);
        if (c == 0) break;
        if (c == 9) {
            ++column;
        } else {
            // CR LF and LF CR are one break each; CR CR are two.
            if (i + 1 < length && IsLineBreak(text[i + 1]) && text[i + 1] != c) ++i;
            column = startColumn;
            ++row;
        }
        fieldStart = i + 1;
    }
    if (!EndCellOperation(ClipboardOwner(), record)) return;
    if (DataOutOfRange) ShowErrorMessage(ClipboardOwner(), kBeyondSheetMessage);
}

// --- The HTML conversion ---

bool MatchTagAt(const WCHAR* text, size_t length, size_t position, WideView tag)
{
    const uint32_t n = tag.length();
    if (position > length || length - position < n) return false;
    for (uint32_t k = 0; k < n; ++k) {
        WCHAR c = text[position + k];
        if (c >= u'a' && c <= u'z') c = static_cast<WCHAR>(c - 32);
        if (c != tag.at(k)) return false;
    }
    return true;
}

int32_t ReadHtmlHeaderOffset(const WCHAR* text, size_t length, WideView keyword)
{
    const uint32_t n = keyword.length();
    WCHAR upper[64] = {};
    if (n == 0 || n >= 64) return -1;
    for (uint32_t k = 0; k < n; ++k) {
        WCHAR c = keyword.at(k);
        if (c >= u'a' && c <= u'z') c = static_cast<WCHAR>(c - 32);
        upper[k] = c;
    }
    for (size_t at = 0; at + n <= length; ++at) {
        if (!MatchTagAt(text, length, at, WideView(upper, n))) continue;
        // Offsets come from any program: ten digits at most, and a value
        // that fits, or the header is not one to trust.
        size_t p = at + n;
        int64_t value = 0;
        int digits = 0;
        while (p < length && text[p] >= u'0' && text[p] <= u'9') {
            if (++digits > 10) return -1;
            value = value * 10 + (text[p] - u'0');
            ++p;
        }
        if (digits == 0 || value > INT32_MAX) return -1;
        return static_cast<int32_t>(value);
    }
    return -1;
}

namespace {

// A named or numeric character reference at the position: its length and
// its character; false for anything else (the ampersand then stays).
bool DecodeEntity(const WCHAR* text, size_t length, size_t at, size_t& used, WCHAR& result)
{
    struct Named
    {
        const char16_t* name;
        WCHAR value;
    };
    static constexpr Named kNamed[] = {
        {u"&LT;", u'<'},       {u"&GT;", u'>'},       {u"&AMP;", u'&'},      {u"&QUOT;", u'"'},
        {u"&APOS;", u'\''},    {u"&NBSP;", u' '},     {u"&LE;", u'\u2264'},  {u"&GE;", u'\u2265'},
        {u"&NE;", u'\u2260'},  {u"&PLUSMN;", u'\u00B1'}, {u"&TIMES;", u'\u00D7'}, {u"&MINUS;", u'\u2212'},
        {u"&DEG;", u'\u00B0'}, {u"&MICRO;", u'\u00B5'}, {u"&SUP2;", u'\u00B2'}, {u"&CHI;", u'\u03C7'},
        {u"&ALPHA;", u'\u03B1'}, {u"&BETA;", u'\u03B2'}, {u"&MU;", u'\u03BC'}, {u"&SIGMA;", u'\u03C3'},
    };
    for (const Named& entry : kNamed) {
        const WideView name(std::u16string_view(entry.name));
        if (MatchTagAt(text, length, at, name)) {
            used = name.length();
            result = entry.value;
            return true;
        }
    }
    if (at + 2 >= length || text[at + 1] != u'#') return false;
    size_t p = at + 2;
    const bool hex = text[p] == u'x' || text[p] == u'X';
    if (hex) ++p;
    uint32_t value = 0;
    int digits = 0;
    for (; p < length && digits <= 7; ++p, ++digits) {
        const WCHAR c = text[p];
        uint32_t d;
        if (c >= u'0' && c <= u'9') d = c - u'0';
        else if (hex && c >= u'a' && c <= u'f') d = c - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F') d = c - u'A' + 10;
        else break;
        value = value * (hex ? 16 : 10) + d;
    }
    // Only characters of one unit, and not the zero that would end the text.
    if (digits == 0 || digits > 7 || p >= length || text[p] != u';' || value == 0 || value > 0xFFFF ||
        (value >= 0xD800 && value <= 0xDFFF))
        return false;
    used = p + 1 - at;
    result = static_cast<WCHAR>(value);
    return true;
}

// A field of blanks only (from &nbsp; or the spacing between tags) is an
// empty cell, not a cell holding blanks.
size_t EmptyBlankFields(WCHAR* text, size_t length)
{
    size_t out = 0;
    size_t fieldStart = 0;
    for (size_t i = 0; i <= length; ++i) {
        const WCHAR c = i < length ? text[i] : WCHAR(0);
        if (c != 9 && c != 13 && i < length) continue;
        bool blank = true;
        for (size_t k = fieldStart; k < i && blank; ++k) blank = text[k] == u' ';
        if (!blank)
            for (size_t k = fieldStart; k < i; ++k) text[out++] = text[k];
        if (i < length) text[out++] = c;
        fieldStart = i + 1;
    }
    return out;
}

} // namespace

bool ConvertHtmlClipboardText(WCHAR* text, size_t& length)
{
    size_t size = 0;
    while (size < length && text[size] != 0) ++size;
    bool marked = false;
    for (size_t at = 0; at < size && !marked; ++at) marked = MatchTagAt(text, size, at, WideView(u"<!--QUORVEL-->"));
    if (!marked) return false;
    int32_t start = ReadHtmlHeaderOffset(text, size, WideView(u"StartSelection:"));
    int32_t end = ReadHtmlHeaderOffset(text, size, WideView(u"EndSelection:"));
    if (start < 0 || end < 0) {
        start = ReadHtmlHeaderOffset(text, size, WideView(u"StartFragment:"));
        end = ReadHtmlHeaderOffset(text, size, WideView(u"EndFragment:"));
    }
    // Positions that do not lie in order within the text are not a page
    // of ours; the plain text paste takes it.
    if (start < 0 || end < start || static_cast<size_t>(end) > size) return false;

    size_t out = 0;
    size_t i = static_cast<size_t>(start);
    const size_t stop = static_cast<size_t>(end);
    while (i < stop) {
        const WCHAR c = text[i];
        if (c == 0) break;
        // U+00C2 before U+00A0 is a no-break space read as 8-bit text;
        // anywhere else it is a letter of the cell.
        if (c == 0xC2 && i + 1 < stop && text[i + 1] == 0xA0) {
            ++i;
            continue;
        }
        if (c == 0xA0) {
            text[out++] = u' ';
            ++i;
            continue;
        }
        if (c < 0x1C) {
            ++i;
            continue;
        }
        if (c == u'&') {
            size_t used = 0;
            WCHAR decoded = 0;
            if (DecodeEntity(text, stop, i, used, decoded)) {
                // Written as a character, so a decoded "<" never starts a tag.
                text[out++] = decoded;
                i += used;
                continue;
            }
            text[out++] = c;
            ++i;
            continue;
        }
        if (c != u'<') {
            text[out++] = c;
            ++i;
            continue;
        }
        static constexpr const char16_t* kCellEnds[] = {u"</TD>", u"</TH>"};
        static constexpr const char16_t* kLineTags[] = {u"<HR", u"<BR>", u"<BR/>", u"</P>", u"</H2>",
                                                        u"</TABLE>", u"<LI>", u"</TR>"};
        bool cellEnd = false;
        for (const char16_t* tag : kCellEnds) cellEnd = cellEnd || MatchTagAt(text, stop, i, WideView(std::u16string_view(tag)));
        bool lineTag = false;
        for (const char16_t* tag : kLineTags) lineTag = lineTag || MatchTagAt(text, stop, i, WideView(std::u16string_view(tag)));
        if (cellEnd) text[out++] = 9;
        else if (lineTag) text[out++] = 13;
        // The tag goes through its ">", or to the end when it has none.
        while (i < stop && text[i] != u'>') ++i;
        if (i < stop) ++i;
    }
    out = EmptyBlankFields(text, out);
    if (out < length) text[out] = 0;
    length = out;
    return true;
}
