/*
 * Writes and reads a worksheet document as a start word followed by tagged records, each a data
 * length, a tag and the data. Saving runs CreateDocumentStream, WriteDocumentBody and
 * CloseDocumentFileHandle with commit; loading runs OpenDocumentStream, which consumes the start
 * word, then ReadDocumentBody and the close. The body writer sends its records through one
 * RecordWriter, the body reader checks each record's length against a catalogue and hands it to
 * ApplyRecord, which stores it in the worksheet store and the document's global settings. In a
 * compound file the other streams and the summary information follow the main stream. Names and
 * texts live in fields that a caller may bind to its own memory, and messages can be counted
 * instead of shown.
 */
#include "app/document/document_file.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

#include "app/base/code_page.h"
#include "app/base/date_time.h"
#include "app/base/fonts.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/program_version.h"
#include "app/base/ui_strings.h"
#include "app/document/document_streams.h"
#include "app/document/legacy_saved_analyses.h"
#include "app/document/modified_flags.h"
#include "app/document/notes.h"
#include "app/document/undo_journal.h"
#include "app/document/variables_stream.h"
#include "app/document/variables_list.h"
#include "app/formula/old_references.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/column_properties.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/matching_settings.h"
#include "app/worksheet/worksheet_page_setup.h"
#include "app/worksheet/worksheet_store.h"
#include "app/worksheet/worksheet_store_nodes.h"
#include "lang/document_ids.h"
#include "support/compound_storage.h"
#include "support/file_io.h"

// The same identifier in binary form and as text; the two must change together.
// CreateDocumentStream stamps the binary form into the storage, while OpenDocumentStream
// recognises a document by its start word and does not look at the identifier.
const GUID DataFileClassId = {0x6864BCDB, 0xD0AF, 0x46BC, {0xAE, 0xB1, 0x21, 0x68, 0xB8, 0xC1, 0x0E, 0xD9}};
const WCHAR DataFileClassIdText[39] = u"{6864BCDB-D0AF-46BC-AEB1-2168B8C10ED9}";

DocumentSummary DocumentProperties = {};
// Taken from the 920 record of the file being read and 0 until that record arrives, so a file
// without one counts as older than every version compared with it.
int32_t DocumentProgramVersion = 0;
// True while a full or merging read applies records and streams; a header-only read does not raise
// it. ReadDocumentBody must lower it on each way out.
bool DocumentLoading = false;
// This flag and the next come from the records of a restart copy. Each read that is not
// header-only starts by clearing them, so after an ordinary document both are false.
bool RestoredDataWindowFlag = false;
bool RestoredModifiedFlag = false;
bool DocumentDataWindowOpen = false;

namespace {

// While set, messages are counted instead of shown. QuietDocumentMessages is the one place that
// changes it, and it empties the counter and the codes each time.
bool g_quiet = false;
uint32_t g_quietCount = 0;
std::vector<uint32_t> g_quietCodes;
// Set when a read starts; cleared by the first variables stream or old
// variable record read.
bool g_variablesToBuild = false;

} // namespace

// Must be called while the read is still running: ReadDocumentBody tests the flag after the
// streams and, if it is still set, builds the variables from the header row.
void NoteVariablesRead() { g_variablesToBuild = false; }

// Codes 0 to 295 are the program's own; above 9000 an interface string.
void ShowDocumentError(uint32_t code)
{
    if (!g_quiet) {
        ShowErrorMessage(nullptr, code);
        return;
    }
    // Write errors, open errors and the saved-analyses warning raise the counter without adding a
    // code, so the count can be larger than the list of codes.
    ++g_quietCount;
    g_quietCodes.push_back(code);
}

void ShowDocumentWriteError(uint32_t id, WideView path, HRESULT failure)
{
    if (g_quiet) {
        ++g_quietCount;
        return;
    }
    DWORD code = 0;
    // A failure handed in by the caller wins over the last error of the file layer, which is asked
    // for only when failure is 0.
    const INT kind = failure != 0 ? FIO_ERROR_STORAGE : GetFIOError(&code);
    if (failure != 0) code = static_cast<DWORD>(failure);
    // The storage results of the file's own failures carry the system's
    // code in their low word (a full disk, access denied, a share
    // violation).
    uint32_t system = 0;
    // For example 0x80030070 has the storage facility in its high word, so its low word 0x70 gives
    // system error 112, the full disk. A storage result with another high word leaves system at 0.
    if (kind == FIO_ERROR_SYSTEM) system = code;
    else if (kind == FIO_ERROR_STORAGE && (code & 0xFFFF0000u) == 0x80030000u) system = code & 0xFFFFu;
    WCHAR reason[kMessageCapacity] = {};
    // The file layer's own text is fetched only when there is no system code; otherwise the reason
    // stays empty and the system code has to explain the failure.
    if (system == 0) GetFIOErrorString(reason, static_cast<INT>(kMessageCapacity));
    ShowFileWriteError(id, nullptr, path, system, WideView(reason));
}

namespace {

void ShowDocumentOpenError(WideView path)
{
    if (g_quiet) ++g_quietCount;
    else ShowFileOpenError(nullptr, path);
}

// CreateDocumentStream and OpenDocumentStream must agree on this name; with another one the main
// stream of existing documents would not be found.
constexpr const WCHAR* kMainStreamName = u"QuorvelData";
// Valid columns are 0 to 16383 and valid rows 0 to 1048575. Positions read from a file are checked
// against these bounds before they reach the store.
constexpr int32_t kSheetColumns = 16384;
constexpr int32_t kSheetRows = 1048576;
// Both the writer's flush mark and the size of the reader's buffer.
constexpr uint32_t kWriteBufferSize = 1u << 16;
// Error codes of the program's message table.

constexpr uint32_t kOldListRecordBytes = 1024;
// The bound is exclusive despite its name: a file of version 11699 has its packed variables read,
// one of version 11700 does not.
constexpr int32_t kLastPackedVariableVersion = 11700;
// The numbers are on disk and must not be reassigned. Their place counts too: a merging read takes
// tags 900 to 998 and ends at the first one outside that range, so a new record takes part in a
// merge by its number alone.
enum : uint16_t {
    kTagOldCell = 1,
    kTagDefaultWidth = 24,
    kTagDefaultDecimals = 25,
    kTagOldVariables = 30,
    kTagOldVariablesAgain = 31,
    kTagOldFilters = 32,
    kTagOldPackedVariable = 34,
    kTagColumn = 100,
    kTagColumnWidth = 110,
    kTagColumnDecimals = 112,
    kTagColumnFlags = 114,
    kTagColumnType = 115,
    kTagColumnAlignment = 116,
    kTagFillExpression = 118,
    kTagFormulaLength = 120,
    kTagFormulaCode = 123,
    kTagOldName = 300,
    kTagRestartName = 301,
    kTagRestartWindow = 306,
    kTagRestartModified = 310,
    kTagOldEnd = 712,
    kTagOldNoteEnd = 713,
    kTagDecimalSeparator = 800,
    kTagListSeparator = 801,
    kTagListSeparatorAgain = 802,
    kTagShortCell = 901,
    kTagAttributes = 902,
    kTagLongCell = 903,
    kTagShortRow = 904,
    kTagRow = 905,
    kTagCell = 906,
    kTagFormat = 919,
    kTagProgramVersion = 920,
    kTagDate = 925,
    kTagWindow = 929,
    kTagName = 930,
    kTagPlainHeader = 940,
    kTagNumberCell = 950,
    kTagTextCell = 951,
    kTagEnd = 999,
};

enum DataWindowTag : uint16_t {
    kTagWindowLeft = 352,
    kTagWindowTop = 353,
    kTagWindowWidth = 354,
    kTagWindowHeight = 355,
    kTagWindowMaximized = 357,
    kTagWorksheetFont = 358,
    kTagRowHeight = 520,
    kTagDisplayOption = 521,
};
// A row height read back above this is damage, not a font.
constexpr uint32_t kLargestRowHeight = 1000;

// The data window's split: its position (i16) and whether it is on.
enum SplitViewTag : uint16_t {
    kTagSplitPosition = 356,
    kTagSplitOn = 359,
};

// Each record holds one saved analysis; a record too short to hold one is
// counted with those that cannot be converted, never the file's damage.
enum OldSavedAnalysisTag : uint16_t {
    kTagOldSavedAnalysis = 540,
    kTagOldSavedGraph = 541,
    kTagOldSavedTwoGraphs = 542,
    kTagOldSavedOther = 550,
    kTagOldSavedAnalysisAgain = 552,
};
// ApplyRecord asks this before its switch, so these records need no case there. The numbers
// between them, such as 543 or 551, do not match and are passed over as unknown tags.
bool IsOldSavedAnalysisTag(uint16_t tag)
{
    return tag == kTagOldSavedAnalysis || tag == kTagOldSavedGraph || tag == kTagOldSavedTwoGraphs ||
           tag == kTagOldSavedOther || tag == kTagOldSavedAnalysisAgain;
}
// The worksheet's option byte, its page setup, the document's import path
// and case selection, their 8-bit forms and the older summary records.
enum : uint16_t {
    kTagWorksheetOption = 5,
    kTagOldColumn = 26,
    kTagOldFillExpression = 27,
    kTagOldColumnWithFlags = 28,
    kTagOldFormulaText = 29,
    kTagOldFormulaCode = 40,
    kTagPageSetup = 370,
    kTagOldAuthor = 380,
    kTagOldLastAuthor = 381,
    kTagOldTitle = 382,
    kTagOldKeywords = 383,
    kTagOldSubject = 384,
    kTagOldCreated = 385,
    kTagOldSaved = 386,
    kTagOldPrinted = 387,
    kTagOldImportPath = 412,
    kTagOldComments = 413,
    kTagOldCommentsAgain = 414,
    kTagOldCaseSelection = 420,
    kTagImportPath = 430,
    kTagCaseSelection = 432,
};
constexpr uint16_t kPageSetupRecordLength = 25;

// The matching settings: 600 opens the group; the entries and the status
// coding's values and texts each take a run of tags by their index.
enum : uint16_t {
    kTagMatching = 600,
    kTagMatchingStatus = 601,
    kTagMatchingCaseIdentification = 602,
    kTagMatchingFilter = 603,
    kTagMatchingPasses = 604,
    kTagMatchingSeed = 605,
    kTagMatchingVariable = 606,  // + entry index 0..5
    kTagMatchingTolerance = 612, // + entry index 0..5
    kTagCodingValueCount = 620,
    kTagCodingTextCount = 621,
    kTagCodingValue = 630,      // + value index 0..9
    kTagCodingValueCode = 640,  // + value index 0..9
    kTagCodingText = 650,       // + text index 0..9
    kTagCodingTextCode = 660,   // + text index 0..9
    kTagMatchingExact = 671,    // + entry index 0..5
};
// The file keeps room for six entries and ten values and texts; the record
// has four entries and six of each.
constexpr uint16_t kMatchingEntryTags = 6;
// Serves the catalogue's length check for the whole run of ten tags. Writing and applying go by
// kCodingSlots instead, so indices 6 to 9 are checked for length and then not stored.
constexpr uint16_t kCodingTags = 10;
constexpr int32_t kCodingSlots = 6;
// Only the values array is measured here, but the value codes, texts and text codes are indexed up
// to the same bound, so they must be at least as long.
static_assert(sizeof(ValueCodingTable::values) / sizeof(double) == kCodingSlots);

// Each entry holds a tag, whether it is still written, the least number of data bytes and, for a
// run, its last tag. ReadDocumentBody ends the read on a shorter record, and ApplyRecord and its
// helpers rely on that when they index bytes directly: a page setup of 20 bytes is refused before
// byte 23 is read. A new record whose bytes are indexed needs its minimum here; an unlisted tag
// gets no length check.
constexpr DocumentRecordInfo kRecordCatalogue[] = {
    {kTagOldCell, DocumentRecordUse::OldOnly, 7},
    {kTagDefaultWidth, DocumentRecordUse::Written, 2},
    {kTagDefaultDecimals, DocumentRecordUse::Written, 2},
    {kTagColumn, DocumentRecordUse::Written, 4},
    {kTagColumnWidth, DocumentRecordUse::Written, 2},
    {kTagColumnDecimals, DocumentRecordUse::Written, 1},
    {kTagColumnFlags, DocumentRecordUse::Written, 1},
    {kTagColumnType, DocumentRecordUse::Written, 1},
    {kTagColumnAlignment, DocumentRecordUse::Written, 1},
    {kTagFillExpression, DocumentRecordUse::Written, 0},
    {kTagFormulaLength, DocumentRecordUse::Written, 2},
    {kTagFormulaCode, DocumentRecordUse::Written, 0},
    {kTagOldName, DocumentRecordUse::OldOnly, 0},
    {kTagRestartName, DocumentRecordUse::Written, 0},
    {kTagRestartWindow, DocumentRecordUse::Written, 1},
    {kTagRestartModified, DocumentRecordUse::Written, 1},
    {kTagOldEnd, DocumentRecordUse::OldOnly, 0},
    {kTagOldNoteEnd, DocumentRecordUse::OldOnly, 0},
    {kTagDecimalSeparator, DocumentRecordUse::Written, 2},
    {kTagListSeparator, DocumentRecordUse::Written, 2},
    {kTagListSeparatorAgain, DocumentRecordUse::Written, 2},
    {kTagShortCell, DocumentRecordUse::OldOnly, 5},
    {kTagAttributes, DocumentRecordUse::Written, 2},
    {kTagLongCell, DocumentRecordUse::OldOnly, 7},
    {kTagShortRow, DocumentRecordUse::OldOnly, 4},
    {kTagRow, DocumentRecordUse::Written, 6},
    {kTagCell, DocumentRecordUse::Written, 8},
    {kTagFormat, DocumentRecordUse::Written, 4},
    {kTagProgramVersion, DocumentRecordUse::Written, 4},
    {kTagDate, DocumentRecordUse::Written, 8},
    {kTagWindow, DocumentRecordUse::Written, 8},
    {kTagName, DocumentRecordUse::Written, 0},
    {kTagPlainHeader, DocumentRecordUse::OldOnly, 0},
    {kTagNumberCell, DocumentRecordUse::OldOnly, 18},
    {kTagTextCell, DocumentRecordUse::OldOnly, 6},
    {kTagEnd, DocumentRecordUse::Written, 0},
    // The data window's records.
    {kTagWindowLeft, DocumentRecordUse::Written, 2},
    {kTagWindowTop, DocumentRecordUse::Written, 2},
    {kTagWindowWidth, DocumentRecordUse::Written, 2},
    {kTagWindowHeight, DocumentRecordUse::Written, 2},
    {kTagWindowMaximized, DocumentRecordUse::Written, 1},
    {kTagWorksheetFont, DocumentRecordUse::Written, kStoredFontSize},
    {kTagRowHeight, DocumentRecordUse::Written, 4},
    {kTagDisplayOption, DocumentRecordUse::Written, 1},
    // The split view's records.
    {kTagSplitPosition, DocumentRecordUse::Written, 2},
    {kTagSplitOn, DocumentRecordUse::Written, 1},
    // Saved analyses of older files.
    {kTagOldSavedAnalysis, DocumentRecordUse::OldOnly, 0, kTagOldSavedTwoGraphs},
    {kTagOldSavedOther, DocumentRecordUse::OldOnly, 0},
    {kTagOldSavedAnalysisAgain, DocumentRecordUse::OldOnly, 0},
    {kTagWorksheetOption, DocumentRecordUse::Written, 1},
    {kTagPageSetup, DocumentRecordUse::Written, kPageSetupRecordLength},
    {kTagImportPath, DocumentRecordUse::Written, 0},
    {kTagCaseSelection, DocumentRecordUse::Written, 0},
    {kTagOldColumn, DocumentRecordUse::OldOnly, 7},
    {kTagOldFillExpression, DocumentRecordUse::OldOnly, 2},
    {kTagOldColumnWithFlags, DocumentRecordUse::OldOnly, 7},
    {kTagOldFormulaText, DocumentRecordUse::OldOnly, 2},
    {kTagOldFormulaCode, DocumentRecordUse::OldOnly, 4},
    {kTagOldAuthor, DocumentRecordUse::OldOnly, 0, kTagOldSubject},
    {kTagOldCreated, DocumentRecordUse::OldOnly, 8, kTagOldPrinted},
    {kTagOldImportPath, DocumentRecordUse::OldOnly, 0},
    {kTagOldComments, DocumentRecordUse::OldOnly, 0, kTagOldCommentsAgain},
    {kTagOldCaseSelection, DocumentRecordUse::OldOnly, 0},
    {kTagMatching, DocumentRecordUse::Written, 4},
    {kTagMatchingStatus, DocumentRecordUse::Written, 0, kTagMatchingFilter},
    {kTagMatchingPasses, DocumentRecordUse::Written, 4, kTagMatchingSeed},
    {kTagMatchingVariable, DocumentRecordUse::Written, 0, kTagMatchingVariable + kMatchingEntryTags - 1},
    {kTagMatchingTolerance, DocumentRecordUse::Written, 8, kTagMatchingTolerance + kMatchingEntryTags - 1},
    {kTagCodingValueCount, DocumentRecordUse::Written, 4, kTagCodingTextCount},
    {kTagCodingValue, DocumentRecordUse::Written, 8, kTagCodingValue + kCodingTags - 1},
    {kTagCodingValueCode, DocumentRecordUse::Written, 1, kTagCodingValueCode + kCodingTags - 1},
    {kTagCodingText, DocumentRecordUse::Written, 0, kTagCodingText + kCodingTags - 1},
    {kTagCodingTextCode, DocumentRecordUse::Written, 1, kTagCodingTextCode + kCodingTags - 1},
    {kTagMatchingExact, DocumentRecordUse::Written, 1, kTagMatchingExact + kMatchingEntryTags - 1},
};

// The spans point at these buffers until a caller binds its own, so there is a field to read and
// write even when nothing has been bound.
WCHAR g_ownName[kPathCapacity + 1] = {};
WideSpan g_nameField(g_ownName);
WCHAR g_ownImportPath[kPathCapacity + 1] = {};
WideSpan g_importPathField(g_ownImportPath);
WCHAR g_ownCaseSelection[kNameCapacity] = {};
WideSpan g_caseSelectionField(g_ownCaseSelection);
HWND g_ownerWindow = nullptr;
// 0 switches this off. Any other value makes the record with that number, counted from 1 within
// each body, fail as a failed write would.
uint32_t g_failWriteAt = 0;

// The records go out through one buffer per body: a record at a time would
// be a stream call per cell. The buffer holds a whole record beyond its
// flush mark, so a record is always copied in one piece.
constexpr size_t kLongestRecord = 4 + 0xFFFF;

// The ok flag stays false after the first failure and every later call then does nothing, so a
// caller may write a series of records and look at the result once at the end. Nothing is flushed
// on destruction; the last bytes reach the file only through an explicit Flush.
struct RecordWriter {
    DocumentFileHandle& handle;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(kWriteBufferSize + kLongestRecord);
    size_t used = 0;
    bool ok = true;
    // Counts record headers for the comparison with g_failWriteAt. The start word goes out through
    // Value and is not counted.
    uint32_t count = 0;

    bool Flush()
    {
        if (!ok || used == 0) return ok;
        const uint32_t n = static_cast<uint32_t>(used);
        // A missing stream or file counts as 0 bytes written, and any short write is a failure.
        // The buffer is emptied either way, so bytes that did not get out are not tried again.
        uint32_t written = 0;
        if (handle.isCompound) written = handle.stream ? FIOLEWrite(handle.stream, buffer.data(), n) : 0;
        else written = handle.file ? WriteFileBytes(handle.file, buffer.data(), n) : 0;
        used = 0;
        if (written != n) ok = false;
        return ok;
    }
    // At most one record's bytes at a time.
    void Bytes(const void* data, size_t n)
    {
        // Between calls used is below kWriteBufferSize, at most 65535. A further 65535 bytes then
        // end at 131070, inside the buffer of 131075, so the copy needs no bounds check as long as
        // no call passes more than one record.
        if (!ok || n == 0) return;
        std::memcpy(buffer.data() + used, data, n);
        used += n;
        if (used >= kWriteBufferSize) Flush();
    }
    // Writes the bare value with no record header, which is the form of the start word.
    template <typename T> void Value(T value) { Bytes(&value, sizeof(T)); }
    // The header of a record of n data bytes; the data follows by Bytes.
    bool Header(uint16_t tag, size_t n)
    {
        if (!ok) return false;
        ++count;
        // The length field has 16 bits. A longer record is refused, since a wrapped length would
        // make the reader take the rest of its data for record headers.
        if (n > 0xFFFF || (g_failWriteAt != 0 && count == g_failWriteAt)) {
            ok = false;
            return false;
        }
        // Length first, then tag; the length leaves out these four bytes. A two-byte record with
        // tag 800 (0x0320) starts with the bytes 02 00 20 03.
        const uint16_t head[2] = {static_cast<uint16_t>(n), tag};
        Bytes(head, sizeof head);
        return ok;
    }
    bool Record(uint16_t tag, const void* data, size_t n)
    {
        if (!Header(tag, n)) return false;
        Bytes(data, n);
        return ok;
    }
    // The size on disk is the size of T, so calls name the type: a plain int left to deduction
    // would put four bytes where the reader expects one or two.
    template <typename T> bool Scalar(uint16_t tag, T value) { return Record(tag, &value, sizeof(T)); }
    bool Text(uint16_t tag, WideView text)
    {
        const std::u16string_view v = text.view();
        // Texts are cut to 2000 units and a terminator is added, giving at most 4002 bytes of
        // data. An empty text still makes a record of two bytes, which empties the field when it
        // is read back.
        const uint32_t n = v.size() < 2000u ? static_cast<uint32_t>(v.size()) : 2000u;
        std::vector<WCHAR> units(v.data(), v.data() + n);
        units.push_back(0);
        return Record(tag, units.data(), units.size() * sizeof(WCHAR));
    }
};

// The screen's scale in percent of 96 dots per inch; row heights are kept
// at 100 % so that a document opened on another screen keeps its rows.
int32_t ScreenScale()
{
    HDC screen = GetDC(nullptr);
    // A screen at 120 dots per inch gives 125. Without a usable resolution the scale is 100, so
    // the callers that divide by it are not handed 0.
    const int32_t dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen != nullptr) ReleaseDC(nullptr, screen);
    return dpi > 0 ? MulDiv(dpi, 100, 96) : 100;
}

// The window's placement and the worksheet font (352 to 358).
void WriteDataWindowPlacement(RecordWriter& out)
{
    out.Scalar<int16_t>(kTagWindowLeft, DataWindowSettings.x);
    out.Scalar<int16_t>(kTagWindowTop, DataWindowSettings.y);
    out.Scalar<int16_t>(kTagWindowWidth, DataWindowSettings.width);
    out.Scalar<int16_t>(kTagWindowHeight, DataWindowSettings.height);
    out.Scalar<uint8_t>(kTagWindowMaximized, DataWindowSettings.maximized ? 1 : 0);
    StoredFont stored{};
    // The font goes out in the stored form of fixed size, not as the system's structure; the
    // catalogue asks for exactly kStoredFontSize bytes or more when it is read.
    LogFontToStoredFont(DataWindowSettings.font, stored);
    uint8_t bytes[kStoredFontSize];
    WriteStoredFont(stored, bytes);
    out.Record(kTagWorksheetFont, bytes, kStoredFontSize);
}

// The row height at 100 % and the display option (520, 521).
void WriteWorksheetViewRecords(RecordWriter& out)
{
    const int32_t height = DataWin.metrics.rowHeight > 0 ? DataWin.metrics.rowHeight : 0;
    // A row of 25 pixels on a screen at 125 % is stored as 20, and reading it on the same screen
    // gives 25 again. A negative height is written as 0.
    out.Scalar<uint32_t>(kTagRowHeight, static_cast<uint32_t>(MulDiv(height, 100, ScreenScale())));
    out.Scalar<uint8_t>(kTagDisplayOption, DataWindowSettings.displayOption);
}

double LocalDaySerial()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    // The time of day as a part of one day, so 18:00 gives 64800 / 86400 = 0.75 on top of the
    // date's serial.
    const double fraction =
        (now.wHour * 3600.0 + now.wMinute * 60.0 + now.wSecond + now.wMilliseconds / 1000.0) / 86400.0;
    return DateSerial(now.wYear, now.wMonth, now.wDay) + fraction;
}

bool WriteCellRecord(void* context, int32_t column, int32_t row, const CellRecord& cell)
{
    // Called by ForEachCellRecord for the cells of the store, with the writer as context. False
    // reports a failed write, which WriteDocumentBody sees as the failure of the whole walk.
    auto& out = *static_cast<RecordWriter*>(context);
    // A cell with neither code nor attributes leaves no trace in the file. One with attributes
    // alone still gets a cell record of length 0, because the attributes record names no cell of
    // its own.
    if (cell.codeLength == 0 && cell.attributes == 0) return true;
    const uint16_t n = cell.codeLength;
    uint8_t head[8];
    const uint32_t r = static_cast<uint32_t>(row);
    const uint16_t c = static_cast<uint16_t>(column);
    // Row in bytes 0 to 3, column in 4 and 5, code length in 6 and 7, then the code. ApplyRecord
    // reads the same offsets.
    std::memcpy(head, &r, 4);
    std::memcpy(head + 4, &c, 2);
    std::memcpy(head + 6, &n, 2);
    // Straight from the store's record into the buffer: no copy per cell.
    if (!out.Header(kTagCell, 8u + n)) return false;
    out.Bytes(head, 8);
    out.Bytes(cell.code, n);
    if (!out.ok) return false;
    // Must follow its cell directly: the reader gives the attributes to the cell it met last.
    if (cell.attributes != 0 && !out.Scalar<uint16_t>(kTagAttributes, cell.attributes)) return false;
    return true;
}

void WriteColumnGroups(RecordWriter& out)
{
    for (int32_t column = 0; column < kSheetColumns && out.ok; ++column) {
        // Columns without an entry are left out. For the others the 100 record opens a group, and
        // the records up to the next 100 belong to that column, so nothing may be written ahead of
        // it.
        if (ColumnPropertiesEntry(column) == nullptr) continue;
        out.Scalar<uint32_t>(kTagColumn, static_cast<uint32_t>(column));
        // Width and decimals go out as unsigned bits and are turned back into signed values on
        // reading, so negative ones survive.
        out.Scalar<uint16_t>(kTagColumnWidth, static_cast<uint16_t>(ColumnPropertiesEntry(column)->width));
        out.Scalar<uint8_t>(kTagColumnDecimals, static_cast<uint8_t>(ColumnPropertiesEntry(column)->decimals));
        uint8_t flags = 0;
        GetColumnFlags(column, flags);
        out.Scalar<uint8_t>(kTagColumnFlags, flags);
        // Has to come after the flags. Reading flags with bit 0 set makes the column type 1, and
        // this later record then puts the real type in place.
        out.Scalar<uint8_t>(kTagColumnType, GetColumnType(column));
        out.Scalar<uint8_t>(kTagColumnAlignment, GetColumnAlignment(column));
        WCHAR fill[kCellCodeMax + 1] = {};
        GetColumnFillFormula(column, WideSpan(fill));
        if (fill[0] != 0) out.Text(kTagFillExpression, WideView(fill));
        uint8_t code[kCellRecordCodeCapacity] = {};
        uint16_t length = 0;
        if (GetColumnFormulaCode(column, code, length) && length > 0) {
            // The reader passes over this length and takes the size of the 123 record itself, so
            // the two must describe the same code.
            out.Scalar<uint16_t>(kTagFormulaLength, length);
            out.Record(kTagFormulaCode, code, length);
        }
    }
}

// The worksheet's page setup: the margins, the option, 0, 65535, the owner
// kind and 0.
void WritePageSetupRecord(RecordWriter& out)
{
    // Bytes 0 to 15 hold the four margins, 16 the option, 17 to 20 zero, 21 and 22 the filler, 23
    // the owner kind and 24 zero, 25 in all. Offsets are written out by hand, so the file does not
    // depend on how PageSetup is laid out in memory.
    uint8_t data[kPageSetupRecordLength] = {};
    const PageSetup& p = WorksheetPageSetup;
    const uint32_t margins[4] = {p.left, p.top, p.right, p.bottom};
    std::memcpy(data, margins, sizeof margins);
    data[16] = p.option;
    const uint16_t filler = 65535;
    std::memcpy(data + 21, &filler, 2);
    data[23] = p.ownerKind;
    out.Record(kTagPageSetup, data, sizeof data);
}

void WriteMatchingSettings(RecordWriter& out)
{
    const MatchingSettings* m = CaseControlMatchingSettings();
    // Without settings the whole group is missing from the file.
    if (!m) return;
    // The opening record must come first: on reading it puts the settings back to their defaults
    // and would wipe out whatever came before it. The reader does not look at its value.
    out.Scalar<uint32_t>(kTagMatching, 1);
    out.Text(kTagMatchingStatus, WideView(m->statusVariable));
    out.Text(kTagMatchingCaseIdentification, WideView(m->caseIdentification));
    out.Text(kTagMatchingFilter, WideView(m->filter));
    out.Scalar<uint32_t>(kTagMatchingPasses, static_cast<uint32_t>(m->passes));
    out.Scalar<uint32_t>(kTagMatchingSeed, static_cast<uint32_t>(m->seed));
    for (uint16_t i = 0; i < kMatchingCriteria; ++i) {
        const MatchingCriterion& c = m->criteria[i];
        out.Text(kTagMatchingVariable + i, WideView(c.variable));
        out.Scalar<double>(kTagMatchingTolerance + i, c.tolerance);
        out.Scalar<uint8_t>(kTagMatchingExact + i, c.exact);
    }
    const ValueCodingTable& t = m->statusCoding;
    // The counts are limited to 0 to 6 before they are written, so the stored count matches the
    // number of records after it. A valueCount of 9 writes 6 and six pairs of records.
    const int32_t values = t.valueCount < 0 ? 0 : (t.valueCount > kCodingSlots ? kCodingSlots : t.valueCount);
    const int32_t texts = t.textCount < 0 ? 0 : (t.textCount > kCodingSlots ? kCodingSlots : t.textCount);
    out.Scalar<uint32_t>(kTagCodingValueCount, static_cast<uint32_t>(values));
    out.Scalar<uint32_t>(kTagCodingTextCount, static_cast<uint32_t>(texts));
    for (int32_t i = 0; i < values; ++i) {
        out.Scalar<double>(static_cast<uint16_t>(kTagCodingValue + i), t.values[i]);
        out.Scalar<uint8_t>(static_cast<uint16_t>(kTagCodingValueCode + i), t.valueCodes[i]);
    }
    for (int32_t i = 0; i < texts; ++i) {
        out.Text(static_cast<uint16_t>(kTagCodingText + i), WideView(t.texts[i]));
        out.Scalar<uint8_t>(static_cast<uint16_t>(kTagCodingTextCode + i), t.textCodes[i]);
    }
}

// Reads through a buffer from the stream or the plain file.
struct RecordReader {
    // Reads ahead in blocks, so the position of the handle is beyond the last byte handed out.
    // Whatever still wants data from the main stream, such as the old note, has to go through this
    // same reader.
    DocumentFileHandle& handle;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(kWriteBufferSize);
    uint32_t at = 0;
    uint32_t end = 0;

    uint32_t Fill()
    {
        if (handle.isCompound) return handle.stream ? FIOLERead(handle.stream, buffer.data(), kWriteBufferSize) : 0;
        return handle.file ? ReadFileBytes(handle.file, buffer.data(), kWriteBufferSize) : 0;
    }
    // The count of bytes read into out (short at the end of the data).
    uint32_t Read(uint8_t* out, uint32_t n)
    {
        uint32_t done = 0;
        while (done < n) {
            if (at == end) {
                end = Fill();
                at = 0;
                // Nothing read means the end of the data or a missing handle, and a count above
                // the buffer's size is taken as a failed read. Both give the caller a short count.
                if (end == 0 || end > kWriteBufferSize) return done;
            }
            // A record may lie across two blocks. With one byte left in the buffer a four-byte
            // header takes that byte, refills and takes the other three.
            const uint32_t take = (end - at) < (n - done) ? (end - at) : (n - done);
            std::memcpy(out + done, buffer.data() + at, take);
            at += take;
            done += take;
        }
        return done;
    }
};

template <typename T> T Get(const std::vector<uint8_t>& data, size_t at)
{
    T value{};
    // A value that does not lie wholly inside the record comes back as zero instead of reading
    // past its end. The copy also does away with alignment, since offsets such as 6 for a double
    // are common here.
    if (at + sizeof(T) <= data.size()) std::memcpy(&value, data.data() + at, sizeof(T));
    return value;
}

// A UTF-16 text of the record into field, cut to the field and to its
// terminator.
void GetText(const std::vector<uint8_t>& data, size_t at, WideSpan field)
{
    field.terminate(0);
    if (field.capacity() == 0) return;
    // Counts whole units, so an odd last byte is dropped. A position beyond the record gives none
    // and leaves the field empty.
    const size_t units = at < data.size() ? (data.size() - at) / 2 : 0;
    size_t i = 0;
    // Stops one unit short of the capacity to keep room for the terminator set after the loop.
    for (; i < units && i + 1 < field.capacity(); ++i) {
        WCHAR c = 0;
        std::memcpy(&c, data.data() + at + 2 * i, 2);
        if (c == 0) break;
        field.data()[i] = c;
    }
    field.data()[i] = 0;
}

// An 8-bit text of an older record: the writer's system code page, which
// the reading system's ANSI code page stands for. Cut to the field before
// it is converted, since a text that does not fit converts to nothing.
void GetAnsiText(const std::vector<uint8_t>& data, size_t at, WideSpan field)
{
    field.terminate(0);
    if (field.capacity() == 0 || at >= data.size()) return;
    const char* bytes = reinterpret_cast<const char*>(data.data() + at);
    // One place of the field is kept for the terminator, so bytes that turn into one unit each
    // fill at most the rest.
    const size_t most = std::min(data.size() - at, size_t{field.capacity() - 1});
    uint32_t n = 0;
    while (n < most && bytes[n] != 0) ++n;
    AnsiBytesToWide(AnsiView(bytes, n), n, field);
}

// What has to be carried from one record to the next, since attributes and column records do not
// say which cell or column they mean. It lives for one call of ReadDocumentBody, as do the
// references in it.
struct ReadState {
    const DocumentReadMode& mode;
    DocumentHeader& header;
    // Starts as the mode asks and is switched off for the rest of the read once the journal cannot
    // take a cell.
    bool undo;
    // The cell that the next attributes record belongs to, with offsets already added; a column of
    // -1 means there is none and the attributes are dropped.
    int32_t lastColumn = -1;
    int32_t lastRow = -1;
    // Set by a 100 record. While it is -1 the records of a column group are read and passed over.
    int32_t currentColumn = -1;
    // Number of formulas of older files that could not be relocated and were kept as text; handed
    // out through oldCellsKept.
    int32_t kept = 0;
    bool damaged = false;
};

// Stores one cell at its offset position; false when memory ran out.
bool StoreCell(ReadState& s, int64_t column, int64_t row, const uint8_t* code, uint32_t n, bool setLast)
{
    // The sums are done in 64 bits because a row from the file can be as large as 4294967295, and
    // a 32-bit sum with the offset could wrap back into the sheet.
    column += s.mode.columnOffset;
    row += s.mode.rowOffset;
    // A cell outside the sheet, or one with too much code, is dropped without ending the read. The
    // flag gives one message after the whole document instead of one for each cell.
    if (column < 0 || row < 0 || column >= kSheetColumns || row >= kSheetRows || n > kCellStoredCodeMax) {
        DataOutOfRange = true;
        // Otherwise the attributes record of the dropped cell would land on the cell before it.
        if (setLast) s.lastColumn = -1;
        return true;
    }
    const auto c = static_cast<int32_t>(column);
    const auto r = static_cast<int32_t>(row);
    if (setLast) {
        s.lastColumn = c;
        s.lastRow = r;
    }
    // The old state has to be noted before the store changes. When that fails, the read goes on
    // without undo.
    if (s.undo && !RecordCellForUndo(c, r)) {
        s.undo = false;
        RecordUndoStep(0, 0, 0, 0, 0, 0, 0);
    }
    // A record without code has done its work by naming the cell for its attributes; the code the
    // store may hold there is left as it is.
    if (n == 0) return true;
    uint16_t length = static_cast<uint16_t>(n);
    // From format version 3 on the code is stored as it comes. Older code goes through relocation
    // below, on a copy with full capacity, since the record's own bytes must not be changed.
    if (s.header.formatVersion >= 3) return PutCellRecord(c, r, code, length);
    uint8_t bytes[kCellRecordCodeCapacity] = {};
    std::memcpy(bytes, code, n);
    // A formula that cannot be relocated is turned into text and still stored, so the cell keeps
    // its content. This counts as kept, not as damage.
    if (!RelocateOldFormulaCode(c, r, bytes, kCellRecordCodeCapacity, length)) {
        KeepOldFormulaAsText(c, r, bytes, kCellRecordCodeCapacity, length);
        ++s.kept;
    }
    return PutCellRecord(c, r, bytes, length);
}

bool IsHeaderTag(uint16_t tag)
{
    // The records a header-only read accepts; the first other tag ends it. The writer puts the
    // name last among them.
    return tag == kTagFormat || tag == kTagProgramVersion || tag == kTagDate || tag == kTagWindow || tag == kTagName;
}

// The matching settings' records behind 600: the group starts from the
// defaults; entries, values and texts beyond the record's slots, and
// counts beyond them, are not taken. False when the record could not be
// had for want of memory.
bool ApplyMatchingRecord(uint16_t tag, const std::vector<uint8_t>& d)
{
    // The one case that can return false, which then ends the read as damaged.
    if (tag == kTagMatching) return ResetCaseControlMatchingSettings() != nullptr;
    MatchingSettings* m = CaseControlMatchingSettings();
    if (!m) return true; // a group without its opening record
    ValueCodingTable& t = m->statusCoding;
    // Gives the index within a run of tags, or -1 outside its slots. Tag 632 in the run from 630
    // gives 2; tag 637 gives 7, which is beyond the six slots and so -1.
    const auto slot = [tag](uint16_t first, int32_t slots) {
        return tag >= first && tag < first + slots ? static_cast<int32_t>(tag - first) : -1;
    };
    const auto count = [&d] {
        // Read as unsigned, so a stored -1 becomes a very large number and ends at 6 like any
        // other count that is too high.
        const uint32_t n = Get<uint32_t>(d, 0);
        return static_cast<int32_t>(n < static_cast<uint32_t>(kCodingSlots) ? n : kCodingSlots);
    };
    int32_t i = -1;
    // Each condition from the runs of tags on sets i for its own branch. A tag that fits no
    // branch, such as an index beyond the slots, falls through and counts as applied. The direct
    // uses of d[0] rest on the catalogue's minimum of one byte.
    if (tag == kTagMatchingStatus) GetText(d, 0, WideSpan(m->statusVariable));
    else if (tag == kTagMatchingCaseIdentification) GetText(d, 0, WideSpan(m->caseIdentification));
    else if (tag == kTagMatchingFilter) GetText(d, 0, WideSpan(m->filter));
    else if (tag == kTagMatchingPasses) m->passes = Get<int32_t>(d, 0);
    else if (tag == kTagMatchingSeed) m->seed = Get<int32_t>(d, 0);
    else if ((i = slot(kTagMatchingVariable, kMatchingCriteria)) >= 0)
        GetText(d, 0, WideSpan(m->criteria[i].variable));
    else if ((i = slot(kTagMatchingTolerance, kMatchingCriteria)) >= 0)
        m->criteria[i].tolerance = Get<double>(d, 0);
    else if ((i = slot(kTagMatchingExact, kMatchingCriteria)) >= 0)
        m->criteria[i].exact = d[0];
    else if (tag == kTagCodingValueCount) t.valueCount = count();
    else if (tag == kTagCodingTextCount) t.textCount = count();
    else if ((i = slot(kTagCodingValue, kCodingSlots)) >= 0) t.values[i] = Get<double>(d, 0);
    else if ((i = slot(kTagCodingValueCode, kCodingSlots)) >= 0) t.valueCodes[i] = d[0];
    else if ((i = slot(kTagCodingText, kCodingSlots)) >= 0)
        GetText(d, 0, WideSpan(t.texts[i]));
    else if ((i = slot(kTagCodingTextCode, kCodingSlots)) >= 0) t.textCodes[i] = d[0];
    return true;
}

void GetFileTime(const std::vector<uint8_t>& d, FILETIME& time)
{
    // The low half is stored first. The catalogue guarantees all eight bytes.
    time.dwLowDateTime = Get<uint32_t>(d, 0);
    time.dwHighDateTime = Get<uint32_t>(d, 4);
}

// The column records of older files, each naming its column: width,
// decimals, flags and alignment; the fill expression and the formula as
// 8-bit text; the compiled formula with two bytes behind it that are no
// code.
void ApplyOldColumnRecord(uint16_t tag, const std::vector<uint8_t>& d)
{
    // The column is in the first two bytes of each of these records, so they work without an open
    // column group and leave the current one alone.
    const uint16_t column = Get<uint16_t>(d, 0);
    if (column >= kSheetColumns) {
        DataOutOfRange = true;
        return;
    }
    switch (tag) {
    case kTagOldColumn:
    case kTagOldColumnWithFlags:
        // Bytes 2 and 3 hold the width, 4 the decimals, 5 the flags and 6 the alignment. Both
        // records are read alike except that the flags byte of a 26 record is ignored.
        SetColumnWidth(column, static_cast<int16_t>(Get<uint16_t>(d, 2)));
        SetColumnDecimals(column, static_cast<int8_t>(d[4]));
        SetColumnAlignment(column, d[6]);
        if (tag == kTagOldColumnWithFlags) {
            uint8_t flags = d[5];
            // Bit 0 stands for column type 1. It is moved to the type and removed, so that it is
            // not kept in the flags as well.
            if (flags & 1u) {
                SetColumnType(column, 1);
                flags &= static_cast<uint8_t>(~1u);
            }
            SetColumnFlags(column, flags);
        }
        return;
    case kTagOldFillExpression:
    case kTagOldFormulaText: {
        WCHAR text[kCellCodeMax + 1] = {};
        GetAnsiText(d, 2, WideSpan(text));
        if (tag == kTagOldFillExpression) SetColumnFillFormula(column, WideView(text));
        else SetColumnFormula(column, WideView(text));
        return;
    }
    case kTagOldFormulaCode:
        // Two bytes of column in front and two bytes behind are not code: a record of 10 bytes
        // gives 6 bytes of code from offset 2. Four bytes or fewer would leave none, and such a
        // record is passed over.
        if (d.size() > 4 && d.size() - 4 <= kCellCodeMax)
            StoreColumnFormulaCode(column, d.data() + 2, static_cast<uint16_t>(d.size() - 4));
        return;
    default: return;
    }
}

// The worksheet's option and page setup, the document's texts, their
// older 8-bit forms and the older summary records; any other tag is
// skipped by its length.
bool ApplyDocumentValueRecord(uint16_t tag, const std::vector<uint8_t>& d)
{
    // Every tag that ApplyRecord has no case for ends up here. The result is true except when the
    // matching settings could not be set up.
    DocumentSummary& p = DocumentProperties;
    switch (tag) {
    case kTagOldColumn:
    case kTagOldFillExpression:
    case kTagOldColumnWithFlags:
    case kTagOldFormulaText:
    case kTagOldFormulaCode: ApplyOldColumnRecord(tag, d); return true;
    case kTagWorksheetOption: ShowFormulaResults = d[0] != 0; return true;
    case kTagPageSetup:
        // Picks single offsets out of the 25 bytes; 17 to 22 and 24 are not looked at.
        WorksheetPageSetup.left = Get<uint32_t>(d, 0);
        WorksheetPageSetup.top = Get<uint32_t>(d, 4);
        WorksheetPageSetup.right = Get<uint32_t>(d, 8);
        WorksheetPageSetup.bottom = Get<uint32_t>(d, 12);
        WorksheetPageSetup.option = d[16];
        WorksheetPageSetup.ownerKind = d[23];
        return true;
    case kTagImportPath: GetText(d, 0, g_importPathField); return true;
    case kTagCaseSelection: GetText(d, 0, g_caseSelectionField); return true;
    case kTagOldImportPath: GetAnsiText(d, 0, g_importPathField); return true;
    case kTagOldCaseSelection: GetAnsiText(d, 0, g_caseSelectionField); return true;
    // These older summary records fill the same fields that ReadDocumentBody passes to
    // ReadSummaryInformationW later, after the main stream of a compound file.
    case kTagOldAuthor: GetAnsiText(d, 0, WideSpan(p.Author)); return true;
    case kTagOldLastAuthor: GetAnsiText(d, 0, WideSpan(p.LastAuthor)); return true;
    case kTagOldTitle: GetAnsiText(d, 0, WideSpan(p.Title)); return true;
    case kTagOldKeywords: GetAnsiText(d, 0, WideSpan(p.Keywords)); return true;
    case kTagOldSubject: GetAnsiText(d, 0, WideSpan(p.Subject)); return true;
    case kTagOldComments:
    case kTagOldCommentsAgain: GetAnsiText(d, 0, WideSpan(p.Comments)); return true;
    case kTagOldCreated: GetFileTime(d, p.Created); return true;
    case kTagOldSaved: GetFileTime(d, p.Saved); return true;
    case kTagOldPrinted: GetFileTime(d, p.Printed); return true;
    default:
        // Covers 600 to 676, including numbers in between that have no meaning;
        // ApplyMatchingRecord lets those pass.
        if (tag >= kTagMatching && tag <= kTagMatchingExact + kMatchingEntryTags - 1)
            return ApplyMatchingRecord(tag, d);
        return true;
    }
}

// Applies one record; false ends the read as damaged.
bool ApplyRecord(ReadState& s, uint16_t tag, const std::vector<uint8_t>& d)
{
    // Comes first because the tags are scattered. The result of a single conversion does not
    // affect the read; the failures are reported together at the end.
    if (IsOldSavedAnalysisTag(tag)) {
        LoadLegacySavedAnalysis(d.data(), static_cast<uint32_t>(d.size()));
        return true;
    }
    const int32_t column = s.currentColumn;
    // Column records that come before a 100 record, or after one that named a column beyond the
    // sheet, have no target and are ignored.
    const bool haveColumn = column >= 0 && column < kSheetColumns;
    switch (tag) {
    case kTagFormat: s.header.formatVersion = Get<uint32_t>(d, 0); return true;
    case kTagProgramVersion: DocumentProgramVersion = Get<int32_t>(d, 0); return true;
    case kTagDate: s.header.date = Get<double>(d, 0); return true;
    case kTagWindow: s.header.window = Get<uint64_t>(d, 0); return true;
    case kTagName: GetText(d, 0, WideSpan(s.header.name)); return true;
    case kTagCell: {
        const uint16_t n = Get<uint16_t>(d, 6);
        // The cell's own length must fit in the record: a record of 20 bytes can carry at most 12
        // bytes of code. Bytes beyond the stated length are ignored.
        if (8u + n > d.size()) return false;
        return StoreCell(s, Get<uint16_t>(d, 4), Get<uint32_t>(d, 0), d.data() + 8, n, true);
    }
    case kTagShortCell: {
        // The shorter form: row in bytes 0 and 1, column in 2 and 3, one byte of length in 4, then
        // the code.
        const uint8_t n = d[4];
        if (5u + n > d.size()) return false;
        return StoreCell(s, Get<uint16_t>(d, 2), Get<uint16_t>(d, 0), d.data() + 5, n, true);
    }
    case kTagOldCell: {
        const uint8_t n = d[6];
        if (7u + n > d.size()) return false;
        // A record whose first word is not 0 is accepted but not stored.
        if (Get<int16_t>(d, 0) != 0) return true;
        // Passes false for setLast, so this cell does not become the target of an attributes
        // record that follows.
        return StoreCell(s, Get<int16_t>(d, 4), Get<int16_t>(d, 2), d.data() + 7, n, false);
    }
    case kTagLongCell: {
        // The data-file writer's form: no conversion by format version.
        const uint32_t version = s.header.formatVersion;
        // StoreCell relocates code by the header's version, so the version is raised for this one
        // call and put back for the other cells of the file. The length is whatever follows the
        // first seven bytes.
        s.header.formatVersion = kDocumentFormatVersion;
        const bool stored = StoreCell(s, Get<uint16_t>(d, 4), Get<uint32_t>(d, 0), d.data() + 7,
                                      static_cast<uint32_t>(d.size() - 7), true);
        s.header.formatVersion = version;
        return stored;
    }
    case kTagNumberCell: {
        // Column in bytes 0 and 1, row in 2 to 5, the number in 6 to 13 and the last argument in
        // 14 to 17, 18 bytes in all. This cell goes to the store directly, so the range check and
        // the undo step of StoreCell are repeated here.
        const int64_t c = int64_t{Get<int16_t>(d, 0)} + s.mode.columnOffset;
        const int64_t r = int64_t{Get<uint32_t>(d, 2)} + s.mode.rowOffset;
        if (c < 0 || r < 0 || c >= kSheetColumns || r >= kSheetRows) {
            DataOutOfRange = true;
            return true;
        }
        if (s.undo && !RecordCellForUndo(static_cast<int32_t>(c), static_cast<int32_t>(r))) {
            s.undo = false;
            RecordUndoStep(0, 0, 0, 0, 0, 0, 0);
        }
        SetCellNumber(static_cast<int32_t>(c), static_cast<int32_t>(r), Get<double>(d, 6), Get<int32_t>(d, 14));
        return true;
    }
    case kTagTextCell: {
        const int64_t c = int64_t{Get<int16_t>(d, 0)} + s.mode.columnOffset;
        const int64_t r = int64_t{Get<uint32_t>(d, 2)} + s.mode.rowOffset;
        if (c < 0 || r < 0 || c >= kSheetColumns || r >= kSheetRows) {
            DataOutOfRange = true;
            return true;
        }
        if (s.undo && !RecordCellForUndo(static_cast<int32_t>(c), static_cast<int32_t>(r))) {
            s.undo = false;
            RecordUndoStep(0, 0, 0, 0, 0, 0, 0);
        }
        // Room for 263 units and the terminator; GetText cuts a longer text to that.
        WCHAR text[264] = {};
        GetText(d, 6, WideSpan(text));
        SetCellText(static_cast<int32_t>(c), static_cast<int32_t>(r), WideSpan(text));
        return true;
    }
    case kTagAttributes:
        // The range was checked when the cell was stored, and a dropped cell leaves -1 here.
        if (s.lastColumn >= 0) SetCellAttributes(s.lastColumn, s.lastRow, Get<uint16_t>(d, 0));
        return true;
    case kTagRow:
    case kTagShortRow: {
        // The long form has the row in four bytes and the word at offset 4, the short form the row
        // in two and the word at offset 2. The row offset of the read applies to both.
        const int64_t r = (tag == kTagRow ? int64_t{Get<uint32_t>(d, 0)} : int64_t{Get<uint16_t>(d, 0)}) +
                          s.mode.rowOffset;
        const uint16_t word = tag == kTagRow ? Get<uint16_t>(d, 4) : Get<uint16_t>(d, 2);
        if (r < 0 || r >= kSheetRows) {
            DataOutOfRange = true;
            return true;
        }
        SetRowAttributes(static_cast<int32_t>(r), word);
        return true;
    }
    case kTagPlainHeader: SetRowAttributes(0, 4); return true;
    case kTagDefaultWidth: StoreDefaultColumnWidth = static_cast<int16_t>(Get<uint16_t>(d, 0)); return true;
    case kTagDefaultDecimals: StoreDefaultDecimals = static_cast<int8_t>(Get<uint16_t>(d, 0)); return true;
    case kTagColumn: {
        const uint32_t c = Get<uint32_t>(d, 0);
        // A column beyond the sheet closes the group instead of leaving the previous one open, or
        // its width and formula would go to the wrong column.
        s.currentColumn = c < static_cast<uint32_t>(kSheetColumns) ? static_cast<int32_t>(c) : -1;
        if (s.currentColumn < 0) DataOutOfRange = true;
        return true;
    }
    case kTagColumnWidth:
        if (haveColumn) SetColumnWidth(column, static_cast<int16_t>(Get<uint16_t>(d, 0)));
        return true;
    case kTagColumnDecimals:
        if (haveColumn) SetColumnDecimals(column, static_cast<int8_t>(d[0]));
        return true;
    case kTagColumnFlags:
        if (haveColumn) {
            uint8_t flags = d[0];
            // As in the older column records, bit 0 stands for type 1 and is taken out of the
            // flags. A type record that follows in the group overrides it.
            if (flags & 1u) {
                SetColumnType(column, 1);
                flags &= static_cast<uint8_t>(~1u);
            }
            SetColumnFlags(column, flags);
        }
        return true;
    case kTagColumnType:
        if (haveColumn) SetColumnType(column, d[0]);
        return true;
    case kTagColumnAlignment:
        if (haveColumn) SetColumnAlignment(column, d[0]);
        return true;
    case kTagFillExpression:
        if (haveColumn) {
            WCHAR text[kCellCodeMax + 1] = {};
            GetText(d, 0, WideSpan(text));
            SetColumnFillFormula(column, WideView(text));
        }
        return true;
    case kTagFormulaCode:
        // Empty code and code that is too long are passed over without calling the file damaged.
        if (haveColumn && !d.empty() && d.size() <= kCellCodeMax)
            StoreColumnFormulaCode(column, d.data(), static_cast<uint16_t>(d.size()));
        return true;
    // Only a restart copy or an older file changes the document's current name. The 930 name of an
    // ordinary file goes to the header, where the caller can look at it.
    case kTagRestartName: GetText(d, 0, g_nameField); return true;
    case kTagOldName: GetAnsiText(d, 0, g_nameField); return true;
    case kTagRestartWindow: RestoredDataWindowFlag = d[0] != 0; return true;
    case kTagRestartModified: RestoredModifiedFlag = d[0] != 0; return true;
    // The data window's records.
    case kTagWindowLeft: DataWindowSettings.x = Get<int16_t>(d, 0); return true;
    case kTagWindowTop: DataWindowSettings.y = Get<int16_t>(d, 0); return true;
    case kTagWindowWidth: DataWindowSettings.width = Get<int16_t>(d, 0); return true;
    case kTagWindowHeight: DataWindowSettings.height = Get<int16_t>(d, 0); return true;
    case kTagWindowMaximized: DataWindowSettings.maximized = d[0] != 0; return true;
    case kTagWorksheetFont: {
        uint8_t bytes[kStoredFontSize];
        // The whole stored font is present because the catalogue's minimum for this record is
        // kStoredFontSize.
        std::memcpy(bytes, d.data(), kStoredFontSize);
        StoredFont stored{};
        ReadStoredFont(bytes, stored);
        // The height stays that of this screen's font.
        const LONG height = DataWindowSettings.font.lfHeight;
        StoredFontToLogFont(stored, DataWindowSettings.font);
        DataWindowSettings.font.lfHeight = height;
        return true;
    }
    case kTagRowHeight: {
        // The value is the height at 100 %, so 20 becomes 25 on a screen at 125 %. One above 1000
        // is ignored and the present height stays.
        const uint32_t at100 = Get<uint32_t>(d, 0);
        if (at100 <= kLargestRowHeight)
            DataWin.metrics.rowHeight = MulDiv(static_cast<int32_t>(at100), ScreenScale(), 100);
        return true;
    }
    case kTagDisplayOption: DataWindowSettings.displayOption = d[0]; return true;
    // The split view's records. The position is taken as stored: the
    // data window checks it against its own width when it shows the
    // document.
    case kTagSplitPosition: DocumentSplitPosition = Get<int16_t>(d, 0); return true;
    case kTagSplitOn: DocumentSplitOn = d[0] != 0; return true;
    // Their readers take at most the first 1,024 bytes of a record.
    case kTagOldVariables:
    case kTagOldVariablesAgain:
        ReadLegacyListRecord(1, d.data(), std::min<uint32_t>(static_cast<uint32_t>(d.size()), kOldListRecordBytes));
        return true;
    case kTagOldFilters:
        ReadLegacyListRecord(2, d.data(), std::min<uint32_t>(static_cast<uint32_t>(d.size()), kOldListRecordBytes));
        return true;
    case kTagOldPackedVariable:
        // Only versions before 11700 wrote the packed entry.
        if (DocumentProgramVersion < kLastPackedVariableVersion)
            ReadPackedVariableRecord(d.data(),
                                     std::min<uint32_t>(static_cast<uint32_t>(d.size()), kOldListRecordBytes));
        return true;
    default: return ApplyDocumentValueRecord(tag, d);
    }
}

} // namespace

const DocumentRecordInfo* FindDocumentRecord(uint16_t tag)
{
    // An index by tag, made once: the reader asks for every record. The
    // first entry that covers a tag is its entry.
    static const auto index = [] {
        // One place for each possible 16-bit tag, so the lookup needs no range check; -1 marks a
        // tag without an entry.
        std::vector<int16_t> byTag(0x10000, -1);
        for (size_t i = 0; i < std::size(kRecordCatalogue); ++i) {
            const DocumentRecordInfo& info = kRecordCatalogue[i];
            // A last tag that is not above the first means an entry for a single tag.
            const uint32_t last = info.lastTag > info.tag ? info.lastTag : info.tag;
            // The counter is wider than a tag, so a run that ended at 65535 would still end the
            // loop instead of wrapping to 0.
            for (uint32_t t = info.tag; t <= last; ++t)
                if (byTag[t] < 0) byTag[t] = static_cast<int16_t>(i);
        }
        return byTag;
    }();
    // Points into the constant table, so the result stays valid for the whole run of the program.
    // An unknown tag gives null.
    if (index[tag] >= 0) return &kRecordCatalogue[index[tag]];
    return nullptr;
}

// Binding copies no text from the old field to the new one. The bound memory must outlive its use
// here; an empty span goes back to the buffer kept in this unit.
void BindDocumentFileName(WideSpan field) { g_nameField = field.capacity() > 0 ? field : WideSpan(g_ownName); }
WideSpan DocumentFileName() { return g_nameField; }
void SetDocumentOwnerWindow(HWND frame) { g_ownerWindow = frame; }
void BindDocumentTexts(WideSpan importPath, WideSpan caseSelection)
{
    g_importPathField = importPath.capacity() > 0 ? importPath : WideSpan(g_ownImportPath);
    g_caseSelectionField = caseSelection.capacity() > 0 ? caseSelection : WideSpan(g_ownCaseSelection);
}
WideSpan DocumentImportPath() { return g_importPathField; }
WideSpan DocumentCaseSelection() { return g_caseSelectionField; }
// Stays in force for every body written afterwards until it is set to 0 again.
void FailDocumentRecordWrite(uint32_t nth) { g_failWriteAt = nth; }
void QuietDocumentMessages(bool quiet)
{
    // Switching off clears the counter and the codes just as switching on does, so both must be
    // read before the call that ends the quiet time.
    g_quiet = quiet;
    g_quietCount = 0;
    g_quietCodes.clear();
}
uint32_t QuietDocumentMessageCount() { return g_quietCount; }
const std::vector<uint32_t>& QuietDocumentMessageCodes() { return g_quietCodes; }

// Only forgets what the handle refers to and closes nothing; an open handle has to go through
// CloseDocumentFileHandle.
void ClearDocumentFileHandle(DocumentFileHandle& handle) { handle = DocumentFileHandle{}; }

bool CloseDocumentFileHandle(DocumentFileHandle& handle, bool commit)
{
    bool ok = true;
    if (handle.isCompound) {
        // The stream is closed before its storage is committed or given up.
        if (handle.stream) CloseStream(&handle.stream);
        if (handle.storage) {
            // The result can be false only when a commit fails; giving up the changes always
            // returns true. A failed commit clears the handle too, so it cannot be tried again
            // with the same one.
            if (commit) ok = CloseStorage(&handle.storage) != FALSE;
            else QvEndStorageSave(&handle.storage, FALSE);
        }
    } else if (handle.file) {
        if (commit) ok = CloseDiskFile(handle.file);
        else AbandonDiskFile(handle.file);
    }
    ClearDocumentFileHandle(handle);
    return ok;
}

bool CreateDocumentStream(bool replace, WideView path, DocumentFileHandle& handle)
{
    // Anything the handle still refers to would be lost here, so it has to be closed before it is
    // used again.
    ClearDocumentFileHandle(handle);
    WCHAR name[kPathCapacity + 1] = {};
    CopyString(WideSpan(name), path);
    // Reusing the file keeps its streams that no writer rewrites; both ways
    // the file on disk changes only when the storage is committed.
    BYTE isStorage = 0;
    // When the existing file cannot be opened as a storage, a new one is made, just as for
    // replace.
    if (!replace) handle.storage = OpenStorage(name, &isStorage);
    if (!handle.storage) handle.storage = CreateStorage(name);
    handle.isCompound = 1;
    if (!handle.storage) return false;
    // From here on a failure gives up the storage, so a half-prepared document is not committed.
    if (!WriteClassStorage(handle.storage, DataFileClassId)) {
        CloseDocumentFileHandle(handle, false);
        return false;
    }
    handle.stream = CreateStream(handle.storage, kMainStreamName);
    if (!handle.stream) {
        CloseDocumentFileHandle(handle, false);
        return false;
    }
    return true;
}

bool OpenDocumentStream(WideView path, DocumentFileHandle& handle)
{
    ClearDocumentFileHandle(handle);
    WCHAR name[kPathCapacity + 1] = {};
    CopyString(WideSpan(name), path);
    BYTE isStorage = 0;
    handle.storage = OpenStorage(name, &isStorage);
    if (handle.storage) {
        handle.isCompound = 1;
        handle.stream = OpenStream(handle.storage, kMainStreamName);
        uint16_t word = 0;
        // The start word is consumed here. The position is then at the first record header, which
        // is where ReadDocumentBody has to begin.
        if (!handle.stream || FIOLERead(handle.stream, &word, 2) != 2 ||
            (word != kDocumentStartWord && word != kDocumentOldStartWord)) {
            CloseDocumentFileHandle(handle, false);
            ShowDocumentError(kDocumentDamagedOrNewerMessage);
            return false;
        }
        return true;
    }
    // A compound file that could not be opened is reported at once. Its bytes are not searched for
    // a start word as those of a plain file would be.
    if (isStorage) {
        ShowDocumentOpenError(path);
        return false;
    }
    handle.file = OpenDiskFile(path, 0, false);
    if (!handle.file) {
        ShowDocumentOpenError(path);
        return false;
    }
    // Words before the start word (a plain writer's preamble) are skipped.
    for (;;) {
        // The search moves two bytes at a time, so the start word is found only at an even offset.
        // Reaching the end without it means that the file is not a document.
        uint16_t word = 0;
        if (ReadFileBytes(handle.file, reinterpret_cast<uint8_t*>(&word), 2) != 2) break;
        if (word == kDocumentStartWord || word == kDocumentOldStartWord) return true;
    }
    CloseDocumentFileHandle(handle, false);
    ShowDocumentError(kDocumentDamagedOrNewerMessage);
    return false;
}

bool WriteDocumentBody(bool restartCopy, DocumentFileHandle& handle, const CarriedStreams* carried)
{
    RecordWriter out{handle};
    out.Value<uint16_t>(kDocumentStartWord);
    // Comes first so that a reader knows the format before it meets a cell, whose code is
    // relocated or not according to it.
    out.Scalar<uint32_t>(kTagFormat, kDocumentFormatVersion);
    out.Scalar<uint32_t>(kTagProgramVersion, static_cast<uint32_t>(ProgramVersionNumber));
    out.Scalar<double>(kTagDate, LocalDaySerial());
    out.Scalar<uint64_t>(kTagWindow, reinterpret_cast<uintptr_t>(g_ownerWindow));
    // Ends the group that a header-only read takes; that read stops right after the name.
    out.Text(kTagName, WideView(g_nameField));
    if (!ForEachCellRecord(WriteCellRecord, &out)) {
        // The end record still closes what was written.
        out.ok = true;
        out.Record(kTagEnd, nullptr, 0);
        out.Flush();
        return false;
    }
    // After the cells and before the worksheet option: tags 905 lie in the range a merge reads,
    // while option tag 5 ends it. Rows moved behind that record would be missing from merged
    // documents.
    for (int32_t row = 0; row <= LastUsedRow && out.ok; ++row) {
        uint16_t word = 0;
        if (!GetRowAttributes(row, word) || word == 0) continue;
        // Six of the eight bytes are used; the last two stay zero, and the reader asks for no more
        // than six.
        uint8_t data[8] = {};
        const uint32_t r = static_cast<uint32_t>(row);
        std::memcpy(data, &r, 4);
        std::memcpy(data + 4, &word, 2);
        out.Record(kTagRow, data, 8);
    }
    out.Scalar<uint8_t>(kTagWorksheetOption, ShowFormulaResults ? 1 : 0);
    out.Scalar<uint16_t>(kTagDefaultWidth, static_cast<uint16_t>(StoreDefaultColumnWidth));
    out.Scalar<uint16_t>(kTagDefaultDecimals, static_cast<uint16_t>(StoreDefaultDecimals));
    WriteColumnGroups(out);
    // These three records make the difference between a restart copy and an ordinary save.
    if (restartCopy) {
        out.Text(kTagRestartName, WideView(g_nameField));
        out.Scalar<uint8_t>(kTagRestartWindow, DocumentDataWindowOpen ? 1 : 0);
        out.Scalar<uint8_t>(kTagRestartModified, IsDataModified() ? 1 : 0);
    }
    WriteDataWindowPlacement(out);
    WriteWorksheetViewRecords(out);
    out.Scalar<int16_t>(kTagSplitPosition, DocumentSplitPosition);
    out.Scalar<uint8_t>(kTagSplitOn, DocumentSplitOn ? 1 : 0);
    WritePageSetupRecord(out);
    out.Text(kTagImportPath, WideView(g_importPathField));
    out.Text(kTagCaseSelection, WideView(g_caseSelectionField));
    WriteMatchingSettings(out);
    // The reader has no case for the three separator records and passes over them by their length,
    // so the separators in use are not changed by opening a document.
    out.Scalar<uint16_t>(kTagDecimalSeparator, NumberFormat.DecimalSymbol);
    out.Scalar<uint16_t>(kTagListSeparator, NumberFormat.ListSeparator);
    out.Scalar<uint16_t>(kTagListSeparatorAgain, NumberFormat.ListSeparator);
    // Without this record the reader takes the file for damaged, even when everything before it
    // was read.
    out.Record(kTagEnd, nullptr, 0);
    // Sends out what is still in the buffer. The result also covers every record before it,
    // because the writer keeps its first failure.
    bool ok = out.Flush();
    if (handle.isCompound && handle.storage) {
        // The other streams follow whatever the main stream gave.
        ok = WriteDocumentStreams(handle.storage, carried) && ok;
        const DocumentSummary& p = DocumentProperties;
        // The call stands in front of the conjunction so that it runs even when something before
        // it has failed. A plain file has no storage and gets neither streams nor summary.
        ok = WriteSummaryInformationW(handle.storage, u"Quorvel", p.Author, p.LastAuthor, p.Comments, p.Title,
                                      p.Subject, p.Keywords, &p.Created, &p.Saved, &p.Printed) == 1 &&
             ok;
    }
    return ok;
}

namespace {

// --- Saved analyses of older files: the one message after the read --------
void ReportUnconvertedSavedAnalyses()
{
    const uint32_t n = UnconvertedSavedAnalyses();
    // Cleared as soon as it is fetched, so the same failures are not reported again.
    ResetUnconvertedSavedAnalyses();
    if (n == 0) return;
    if (g_quiet) {
        ++g_quietCount;
        return;
    }
    WCHAR format[kMessageCapacity] = {};
    WCHAR message[kMessageCapacity] = {};
    LoadUiString(IDS_SAVED_ANALYSES_NOT_CONVERTED, WideSpan(format));
    // The count is limited to the largest signed value before the conversion, so it cannot turn
    // negative in the message.
    FormatWithInt(WideSpan(message), WideView(format), static_cast<int32_t>(std::min<uint32_t>(n, 0x7FFFFFFF)));
    ShowWarningText(nullptr, WideView(message));
}

// The old note that ends the main stream of older files: its bytes follow
// the record's header, read through the same buffered reader.
bool ReadOldNoteRecord(RecordReader& in)
{
    // The note is read through the record reader, since part of it may already be in the buffer.
    // The source points at that reader and is used only during this call.
    LegacyNoteSource source{&in, [](void* context, uint8_t* out, uint32_t count) {
                                return static_cast<RecordReader*>(context)->Read(out, count);
                            }};
    return ReadLegacyNote(source);
}

} // namespace

// Expects the position behind the start word. A full read takes the whole document, a merge takes
// cells and rows into the open one, and a header-only read stops after the name without touching
// the worksheet. Records are applied as they are met, then come the streams, the variables and the
// messages. A damaged file is not undone: what was read before the damage stays, and the caller
// learns of it from the result.
DocumentReadResult ReadDocumentBody(DocumentFileHandle& handle, const DocumentReadMode& mode,
                                    DocumentHeader& header, int32_t* oldCellsKept)
{
    header = DocumentHeader{};
    // A file without a format record is taken to be of the present version, so its cells are
    // stored without relocation.
    header.formatVersion = kDocumentFormatVersion;
    bool sawFormat = false;
    DataOutOfRange = false;
    // Reset in every mode, and a header-only read sets it too when it meets the 920 record, so
    // looking at another file's header replaces the value.
    DocumentProgramVersion = 0;
    ReadState s{mode, header, mode.undo};
    if (!mode.headerOnly) {
        ResetUnconvertedSavedAnalyses();
        DocumentLoading = true;
        g_variablesToBuild = true;
        RestoredDataWindowFlag = false;
        RestoredModifiedFlag = false;
    }
    if (!mode.headerOnly && !mode.merge) {
        // The document read is a new one: what its file does not say is
        // empty, never the texts of the document it replaces.
        DocumentProperties.Author[0] = 0;
        DocumentProperties.LastAuthor[0] = 0;
        g_importPathField.terminate(0);
        g_caseSelectionField.terminate(0);
    }
    RecordReader in{handle};
    bool ended = false;
    std::vector<uint8_t> data;
    while (!ended && !s.damaged) {
        uint8_t head[4] = {};
        const uint32_t got = in.Read(head, 4);
        // The data ran out before an end record. Since ended is still false, this gives a damaged
        // result.
        if (got < 4) break;
        uint16_t length = 0;
        uint16_t tag = 0;
        std::memcpy(&length, head, 2);
        std::memcpy(&tag, head + 2, 2);
        // A merge ends at the first record outside 900 to 998, which is treated as a proper end.
        // Column settings, window placement and document texts of the merged file are therefore
        // not taken over.
        if (mode.merge && (tag < 900 || tag > 998)) tag = kTagEnd;
        if (mode.headerOnly && !IsHeaderTag(tag)) {
            ended = true;
            break;
        }
        if (tag == kTagEnd || tag == kTagOldEnd) {
            ended = true;
            break;
        }
        // The length in this header is not used, as the note's reader fetches what it needs.
        // Nothing is read from the main stream after it.
        if (tag == kTagOldNoteEnd) {
            ended = true;
            if (!ReadOldNoteRecord(in)) s.damaged = true;
            break;
        }
        data.resize(length);
        if (length > 0 && in.Read(data.data(), length) != length) {
            s.damaged = true;
            break;
        }
        const DocumentRecordInfo* info = FindDocumentRecord(tag);
        // An unlisted tag has no minimum and goes on to be skipped, so additional records do not
        // make a file unreadable.
        if (info && length < info->minimumLength) {
            s.damaged = true;
            break;
        }
        if (tag == kTagFormat) {
            sawFormat = true;
            // With the format written first, no cell of the document has been stored when this
            // return is taken. A header-only caller gets the result without a message.
            if (Get<uint32_t>(data, 0) > kDocumentFormatVersion) {
                header.formatVersion = Get<uint32_t>(data, 0);
                DocumentLoading = false;
                if (!mode.headerOnly) ShowDocumentError(kDocumentDamagedOrNewerMessage);
                return DocumentReadResult::Newer;
            }
        }
        if (!ApplyRecord(s, tag, data)) s.damaged = true;
        if (tag == kTagName && mode.headerOnly) {
            ended = true;
            break;
        }
    }
    (void)sawFormat;
    // Set before the mode and the damage are looked at, so the caller gets the number of kept
    // formulas in those cases too.
    if (oldCellsKept) *oldCellsKept = s.kept;
    // Complete needs a proper stop: the name, a first record of another kind or an end record.
    // Data that merely runs out is damaged here as well.
    if (mode.headerOnly) return ended && !s.damaged ? DocumentReadResult::Complete : DocumentReadResult::Damaged;
    if (handle.isCompound && handle.storage) {
        // The other streams are read even when the main stream was damaged, so as much as possible
        // of the document is recovered.
        if (!ReadDocumentStreams(handle.storage, mode.merge)) s.damaged = true;
        // The call wants a place for the application's name; it is not used afterwards.
        WCHAR application[264] = {};
        DocumentSummary& p = DocumentProperties;
        ReadSummaryInformationW(handle.storage, application, 264, p.Author, 264, p.LastAuthor, 264, p.Comments,
                                2048, p.Title, 264, p.Subject, 264, p.Keywords, 264, &p.Created, &p.Saved,
                                &p.Printed);
    }
    BumpChangeCounter();
    // A document without variables of its own takes its header row as its
    // variables, every header kept as read. A merged one adds only headers
    // not listed yet, so the open document's names are not doubled.
    if (g_variablesToBuild && !mode.merge) FillVariablesFromHeaders(false);
    // Lowered between the two calls on purpose of order: a new document's variables are built
    // while DocumentLoading is true, a merged one's while it is false, though both calls pass the
    // same argument. Moving this line changes one of the two cases.
    DocumentLoading = false;
    if (g_variablesToBuild && mode.merge) FillVariablesFromHeaders(false);
    g_variablesToBuild = false;
    // Data beyond the sheet brings a message but no damaged result; the rest of the document
    // counts as read.
    if (DataOutOfRange) ShowDocumentError(kBeyondSheetMessage);
    ReportUnconvertedSavedAnalyses();
    if (!ended || s.damaged) {
        ShowDocumentError(kFileDamagedMessage);
        return DocumentReadResult::Damaged;
    }
    return DocumentReadResult::Complete;
}
