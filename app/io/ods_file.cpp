/*
 * Reads and writes OpenDocument spreadsheets. An import unpacks content.xml to a temporary file,
 * scans it for table elements, asks which one to take when there are several, and parses from that
 * table's offset. The XML callback gathers each cell in an OdsReader and puts finished cells in an
 * import stage, which is committed only once the table's end was seen. An export streams the
 * worksheet as XML into a copy of the template package under a temporary name, then moves it over
 * the target. The callback finds its state through the global g_reader, so only one parse may run
 * at a time.
 */
#include "app/io/ods_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "app/base/code_page.h"
#include "app/base/file_layer.h"
#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/temp_paths.h"
#include "app/base/ui_strings.h"
#include "app/io/excel_common.h"
#include "app/io/import_stage.h"
#include "app/io/io_services.h"
#include "app/io/xml_excel.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/cell_evaluator.h"
#include "app/worksheet/column_properties.h"
#include "app/worksheet/file_dispatch.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/base_ids.h"
#include "lang/io_ids.h"
#include "platform/files.h"
#include "support/zip_archive.h"

namespace {

constexpr int32_t kImportingStatus = 1;
constexpr int32_t kExportingStatus = 2;
// Zero-based last column and row, so a sheet has 16384 columns and 1048576 rows. The import clips
// repeated cells at these bounds, and the export fills its column list up to the first.
constexpr int64_t kLastSheetColumn = 16383;
constexpr int64_t kLastSheetRow = 1048575;
// A repeat count beyond this is taken as this: more than any sheet holds.
constexpr int64_t kLargestRepeat = int64_t{1} << 31;
// A cell text longer than this is cut: no cell holds more.
constexpr size_t kLongestCellText = 4096;
constexpr uint32_t kScanPiece = 1u << 20;

// Compares ASCII letters without regard to case, but only the first argument is lowered: expected
// has to be given in lower case or it can never match.
bool NameIs(std::string_view name, std::string_view expected)
{
    if (name.size() != expected.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const char a = name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] - 'A' + 'a') : name[i];
        if (a != expected[i]) return false;
    }
    return true;
}

// Gives the first attribute of that name, or null when there is none. The pointer leads into the
// node, so it must not be kept after the node is gone.
const std::string* Attribute(const XmlNode* node, std::string_view name)
{
    for (const XmlAttribute& attribute : node->Attributes) {
        if (NameIs(attribute.Name, name)) return &attribute.Value;
    }
    return nullptr;
}

// A repeat attribute: its integer value, 1 when absent or not a positive
// integer.
int64_t RepeatOf(const XmlNode* node, std::string_view name)
{
    const std::string* value = Attribute(node, name);
    if (!value) return 1;
    int64_t n = 0;
    const auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), n);
    if (error != std::errc() || end != value->data() + value->size() || n < 1) return 1;
    return std::min(n, kLargestRepeat);
}

// --- the reader's state, one import at a time ---
struct OdsReader {
    ImportStage* Stage = nullptr;
    // Zero-based position of the next cell. Row 0 is treated apart from the rest: its numbers are
    // staged as texts.
    int64_t Row = 0;
    int64_t Column = 0;
    // Repeat counts of the open row and the open cell. FinishCell multiplies the two, so one cell
    // element can fill a whole block of the sheet.
    int64_t RowsRepeated = 1;
    int64_t ColumnsRepeated = 1;
    int32_t TableDepth = 0;
    int32_t AnnotationDepth = 0;
    bool InCell = false;
    // ParagraphDepth tells whether character data belongs to the cell's text, while Paragraphs
    // counts those begun in the cell, so that a line break goes between them and not before the
    // first.
    int32_t ParagraphDepth = 0;
    int32_t Paragraphs = 0;
    bool IsFloat = false;
    bool IsDate = false;
    bool HasValue = false;
    double Value = 0;
    std::string Text;
    // Cells staged so far, with repeats counted one by one, against the bound in MostCells. The
    // check script of ReadOdsContentForCheck can set a lower bound.
    uint64_t StagedCells = 0;
    uint64_t MostCells = kMostOdsCells;
    bool OutsideNoted = false;
    // These flags tell why the callback ended the parse. TableEnded is the good end; StageFailed
    // and TooManyCells make the import drop the stage.
    bool TableEnded = false;
    bool StageFailed = false;
    bool TooManyCells = false;
};
// Set by ReadTable only while ParseXml runs and null otherwise. The callback refuses events when
// it is null.
OdsReader* g_reader = nullptr;

// Records the reason in the given flag and returns the false that ends the parse, so a caller can
// write both in one return statement.
bool Stop(bool& flag)
{
    flag = true;
    return false;
}

void AppendText(OdsReader& reader, std::string_view text)
{
    // The limit counts UTF-8 bytes, not characters. This test also keeps the subtraction in the
    // next line from wrapping below zero.
    if (reader.Text.size() >= kLongestCellText) return;
    reader.Text.append(text.substr(0, kLongestCellText - reader.Text.size()));
}

void ReadValueAttributes(OdsReader& reader, const XmlNode* node)
{
    // The flags are cleared first because the reader state is reused from cell to cell: a text
    // cell after a number would otherwise still count as a number.
    reader.IsFloat = false;
    reader.IsDate = false;
    reader.HasValue = false;
    if (const std::string* type = Attribute(node, "office:value-type")) {
        // Only the type "float" leads to a number. A percentage or currency cell has another type
        // and therefore comes in as the text it displays.
        reader.IsFloat = NameIs(*type, "float");
        reader.IsDate = NameIs(*type, "date") || NameIs(*type, "time");
    }
    if (const std::string* value = Attribute(node, "office:value")) {
        // The file's numbers are in the C locale whatever the user's is.
        double v = 0;
        const auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), v);
        // The whole attribute must be read: "1.5" counts, while "1,5" stops at the comma and does
        // not. from_chars also accepts "inf" and "nan", which isfinite turns away. A cell without
        // a valid value falls back to its text.
        reader.HasValue = error == std::errc() && end == value->data() + value->size() && std::isfinite(v);
        reader.Value = v;
    }
}

// Stages the cell that has just ended, over all its repeated rows and columns. Returns false only
// after setting StageFailed or TooManyCells; a cell with nothing to store returns true.
bool FinishCell(OdsReader& reader)
{
    const int64_t firstRow = reader.Row;
    const int64_t firstColumn = reader.Column;
    // The column moves on before any early return, so empty cells and cells outside the sheet
    // still push the following cells to their right places.
    reader.Column += reader.ColumnsRepeated;
    reader.InCell = false;
    // A number in row 0 is not taken as one: its displayed text is staged instead. A float cell
    // without a usable value goes the same way if it has text.
    const bool number = firstRow > 0 && reader.IsFloat && reader.HasValue;
    const bool text = !number && !reader.Text.empty();
    if (!number && !text) return true;
    const int64_t lastRow = firstRow + reader.RowsRepeated - 1;
    const int64_t lastColumn = firstColumn + reader.ColumnsRepeated - 1;
    if ((lastRow > kLastSheetRow || lastColumn > kLastSheetColumn) && !reader.OutsideNoted) {
        // One cell outside the sheet marks the stage for the message.
        reader.OutsideNoted = true;
        // The marker is a zero one column past the last, at column 16384 of row 0. OutsideNoted
        // keeps it to one per import however many cells lie outside.
        if (!StageNumber(reader.Stage, int32_t(kLastSheetColumn + 1), 0, 0, kAutomaticDecimals))
            return Stop(reader.StageFailed);
    }
    // Clips the block to the sheet. A cell at row 1048574 repeated 5 times would end at row
    // 1048578; the minimum is 1048575, which leaves 2 rows. A block that starts beyond the edge
    // gives zero or less and is skipped.
    const int64_t rows = std::min(lastRow, kLastSheetRow) - firstRow + 1;
    const int64_t columns = std::min(lastColumn, kLastSheetColumn) - firstColumn + 1;
    if (rows <= 0 || columns <= 0) return true;
    // The count is checked before the loops run, so a small element with huge repeat counts is
    // refused without staging any of its block. A cell repeated over 1000 rows and 100 columns
    // adds 100000 at once.
    reader.StagedCells += uint64_t(rows) * uint64_t(columns);
    if (reader.StagedCells > reader.MostCells) return Stop(reader.TooManyCells);
    std::string shown;
    // Dates and times are staged from their displayed text with an apostrophe in front; their
    // office:date-value and office:time-value attributes are not read.
    if (text) shown = reader.IsDate ? "'" + reader.Text : reader.Text;
    for (int64_t r = firstRow; r < firstRow + rows; ++r) {
        for (int64_t c = firstColumn; c < firstColumn + columns; ++c) {
            const bool staged =
                number ? StageNumber(reader.Stage, int32_t(c), int32_t(r), reader.Value, kAutomaticDecimals)
                       : StageImportedTextUtf8(reader.Stage, int32_t(c), int32_t(r),
                                               AnsiView(std::string_view(shown)));
            if (!staged) return Stop(reader.StageFailed);
        }
    }
    PollThrottleStep();
    return true;
}

bool IsCellName(std::string_view name)
{
    return NameIs(name, "table:table-cell") || NameIs(name, "table:covered-table-cell");
}

bool IsParagraphName(std::string_view name) { return NameIs(name, "text:p") || NameIs(name, "text:h"); }

// Turns the whitespace elements of a paragraph into characters: text:s gives as many spaces as its
// text:c says, or one without it. Other elements add nothing themselves, but the text inside them
// still arrives as text events.
void ParagraphContent(OdsReader& reader, const XmlNode* node)
{
    const std::string_view name = node->Name;
    if (NameIs(name, "text:s")) {
        // The count is held to the longest cell text before the string is built, since a repeat
        // count may be as high as 2^31 and would otherwise ask for that much memory.
        const int64_t count = std::min<int64_t>(RepeatOf(node, "text:c"), kLongestCellText);
        if (reader.Text.size() < kLongestCellText) AppendText(reader, std::string(size_t(count), ' '));
    } else if (NameIs(name, "text:tab")) {
        AppendText(reader, "\t");
    } else if (NameIs(name, "text:line-break")) {
        AppendText(reader, "\n");
    }
}

void StartParagraph(OdsReader& reader)
{
    if (reader.Paragraphs > 0) AppendText(reader, "\n");
    ++reader.Paragraphs;
}

} // namespace

// Keeps track of where the parse stands and hands each finished cell to FinishCell. The tests run
// from the outside in: annotations first, then table depth, then rows, cells and paragraphs.
// Returning false ends the parse, and the flags in the reader say why.
bool HandleOdsXmlEvent(uint32_t /*userValue*/, uint32_t event, XmlNode* node)
{
    if (!g_reader || !node) return false;
    OdsReader& reader = *g_reader;
    const std::string_view name = node->Name;
    // Cell comments have paragraphs of their own inside the cell element. Everything between the
    // start and end of an annotation is passed over, so those paragraphs do not mix with the
    // cell's text.
    if (NameIs(name, "office:annotation")) {
        if (event == kXmlElementStart) ++reader.AnnotationDepth;
        if (event == kXmlElementEnd) --reader.AnnotationDepth;
        return true;
    }
    if (reader.AnnotationDepth > 0) return true;
    if (NameIs(name, "table:table")) {
        if (event == kXmlElementStart) ++reader.TableDepth;
        // The parse ends with the first outermost table, so the sheets after the chosen one are
        // never read. An empty table element at the outer level ends it too, as a sheet without
        // cells.
        if (event == kXmlElementEnd && --reader.TableDepth <= 0) return Stop(reader.TableEnded);
        if (event == kXmlEmptyElement && reader.TableDepth == 0) return Stop(reader.TableEnded);
        return true;
    }
    // Tables inside a cell are not this table's rows.
    if (reader.TableDepth != 1) return true;
    // From here on the event lies directly in the chosen table. Elements without a branch below,
    // such as columns or row groups, have no effect on the position.
    switch (event) {
    case kXmlText:
        if (reader.InCell && reader.ParagraphDepth > 0) AppendText(reader, node->Data);
        return true;
    case kXmlElementStart:
        if (NameIs(name, "table:table-row")) {
            // The repeat count is only remembered here. Each cell of the row needs it in
            // FinishCell, and Row itself moves on when the row ends.
            reader.RowsRepeated = RepeatOf(node, "table:number-rows-repeated");
            reader.Column = 0;
        } else if (IsCellName(name)) {
            reader.ColumnsRepeated = RepeatOf(node, "table:number-columns-repeated");
            // Opening a cell resets all that the previous one left behind: depth, paragraph count,
            // text and value. Without this the texts of neighbouring cells would run together.
            reader.InCell = true;
            reader.ParagraphDepth = 0;
            reader.Paragraphs = 0;
            reader.Text.clear();
            ReadValueAttributes(reader, node);
        } else if (reader.InCell && IsParagraphName(name)) {
            StartParagraph(reader);
            ++reader.ParagraphDepth;
        } else if (reader.InCell && reader.ParagraphDepth > 0) {
            ParagraphContent(reader, node);
        }
        return true;
    case kXmlElementEnd:
        if (NameIs(name, "table:table-row")) {
            reader.Row += reader.RowsRepeated;
            reader.RowsRepeated = 1;
            reader.Column = 0;
        } else if (IsCellName(name)) {
            if (reader.InCell) return FinishCell(reader);
        } else if (reader.InCell && IsParagraphName(name)) {
            --reader.ParagraphDepth;
        }
        return true;
    case kXmlEmptyElement:
        if (NameIs(name, "table:table-row")) {
            // An empty row element has no end event, so the position moves at once. The same holds
            // for the empty cell below, which advances the column and stages nothing.
            reader.Row += RepeatOf(node, "table:number-rows-repeated");
            reader.Column = 0;
        } else if (IsCellName(name)) {
            reader.Column += RepeatOf(node, "table:number-columns-repeated");
        } else if (reader.InCell && IsParagraphName(name)) {
            // An empty paragraph is a blank line of the text. The paragraphs "a", an empty one and
            // "b" give "a", two line breaks and "b".
            StartParagraph(reader);
        } else if (reader.InCell && reader.ParagraphDepth > 0) {
            ParagraphContent(reader, node);
        }
        return true;
    default: return true;
    }
}

// --- the sheet scan ---
namespace {

// Finds the table elements of content.xml piece by piece, so that the scan
// never holds more of the file than a piece and one unfinished tag.
class TableScanner {
public:
    explicit TableScanner(std::vector<OdsTableEntry>& tables) : tables_(tables) {}
    // Appends the piece to what the last call left over and notes every complete table tag in it.
    // With last set no further piece follows, so a name at the very end is given up instead of
    // kept.
    void Add(const char* bytes, size_t size, bool last)
    {
        carry_.append(bytes, size);
        size_t at = 0;
        for (;;) {
            const size_t found = carry_.find(kOpening, at);
            if (found == std::string::npos) break;
            const size_t after = found + kOpening.size();
            // The name stands at the end of the bytes held, so the character that would tell it
            // from a longer name has not arrived. It is kept for the next piece.
            if (after >= carry_.size()) {
                at = found;
                if (!last) break;
                at = carry_.size();
                break;
            }
            const char next = carry_[after];
            // Only whitespace, ">" or "/" may follow the name. Without this test
            // "<table:table-row" and "<table:table-cell" would count as tables, since they start
            // with the same characters.
            if (next != ' ' && next != '\t' && next != '\n' && next != '\r' && next != '>' && next != '/') {
                at = after;
                continue;
            }
            const size_t close = carry_.find('>', after);
            if (close == std::string::npos) {
                at = found;
                break;
            }
            Note(std::string_view(carry_).substr(after, close - after), base_ + found);
            at = close + 1;
        }
        // Keep what may start a tag that the next piece finishes.
        size_t keep = at;
        if (keep < carry_.size() && carry_.compare(keep, 1, "<") != 0) {
            const size_t tail = carry_.size() > kOpening.size() ? carry_.size() - kOpening.size() : 0;
            keep = std::max(keep, tail);
        }
        // A tag that never ends within a reasonable length is not one.
        if (carry_.size() - keep > kScanPiece) keep = carry_.size();
        // base_ is the file offset of the first byte in carry_ and has to grow by just the bytes
        // erased. After 100 bytes are dropped, a table found at 20 in carry_ is noted at offset
        // 120, which the import later seeks to.
        base_ += keep;
        carry_.erase(0, keep);
    }

private:
    static constexpr std::string_view kOpening = "<table:table";
    void Note(std::string_view attributes, uint64_t offset)
    {
        // Tables beyond the size of the choice list, or at an offset that does not fit 32 bits,
        // are left out of the list without a message.
        if (tables_.size() >= size_t(kWorksheetChoiceEntries) || offset > 0xFFFFFFFFu) return;
        static constexpr std::string_view kName = "table:name=";
        size_t at = attributes.find(kName);
        // The name must follow whitespace, so that an attribute whose longer name merely ends in
        // "table:name=" is not taken for it.
        while (at != std::string_view::npos && at > 0 && attributes[at - 1] != ' ' && attributes[at - 1] != '\t' &&
               attributes[at - 1] != '\n' && attributes[at - 1] != '\r')
            at = attributes.find(kName, at + 1);
        std::string name;
        if (at != std::string_view::npos && at + kName.size() < attributes.size()) {
            const char quote = attributes[at + kName.size()];
            const size_t start = at + kName.size() + 1;
            const size_t end = attributes.find(quote, start);
            if ((quote == '"' || quote == '\'') && end != std::string_view::npos) {
                DecodeXmlText(attributes.substr(start, end - start), name);
            }
        }
        // A table with a missing or badly quoted name is still listed, with an empty name, because
        // its offset is enough to read it.
        tables_.push_back({std::move(name), uint32_t(offset)});
    }
    std::vector<OdsTableEntry>& tables_;
    std::string carry_;
    uint64_t base_ = 0;
};

} // namespace

void ScanOdsTables(const char* bytes, size_t size, std::vector<OdsTableEntry>& tables)
{
    tables.clear();
    TableScanner scanner(tables);
    scanner.Add(bytes, size, true);
}

// --- the import ---
namespace {

uint64_t g_largestContent = kLargestOdsContent;

void ShowNotSpreadsheet(WideView path)
{
    FixedString<kMessageCapacity> detail;
    LoadUiString(IDS_ODS_NOT_SPREADSHEET, detail);
    ShowFileErrorMessage(IDS_FILE_NOT_OPENED, ImportOwnerWindow(), detail, path);
}

// Reads the chosen table with the reader, which stands at its start.
int32_t ReadTable(XmlReader* reader, OdsReader& state)
{
    // g_reader points at the caller's state for the length of the parse only. It is cleared before
    // returning because that state is a local variable of the caller.
    g_reader = &state;
    SetXmlCallback(reader, 1, HandleOdsXmlEvent);
    SetXmlTextEvents(reader, true);
    const int32_t status = ParseXml(reader);
    g_reader = nullptr;
    return status;
}

} // namespace

// Zero puts the normal limit back.
void SetLargestOdsContentForTests(uint64_t bytes) { g_largestContent = bytes ? bytes : kLargestOdsContent; }

// Reads a content.xml that is already unpacked, with a chosen cell limit, and discards what it
// staged. The parse starts at the beginning of the file, so it is the first table that is read.
int32_t ReadOdsContentForCheck(WideView contentPath, uint64_t mostCells)
{
    XmlReader* reader = OpenXmlFile(contentPath);
    if (!reader) return kXmlNoReader;
    OdsReader state;
    state.MostCells = mostCells;
    state.Stage = CreateImportStage();
    int32_t status = kXmlOutOfMemory;
    if (state.Stage) status = ReadTable(reader, state);
    DiscardImportStage(state.Stage);
    CloseXmlFile(reader);
    return status;
}

bool ImportOdsFile(WideView path)
{
    const HWND owner = ImportOwnerWindow();
    // Reading is all an import needs: a read-only file is read as well.
    FileRecord* probe = OpenDiskFile(path, 0, false);
    if (!probe) {
        ShowFileOpenError(owner, path);
        return false;
    }
    CloseDiskFile(probe);
    BeginLongOperation(kImportingStatus, false);
    FixedString<kPathCapacity + 1> temp;
    MakeUniqueTempPath(WideView(std::u16string_view(u"odsfile")), WideView(std::u16string_view(u".xml")), temp);
    const std::u16string archive(path.view());
    const std::u16string content(temp.view());
    // A content.xml beyond the bound is refused before it is written out
    // (and one that claims less and inflates to more, when it passes it).
    const INT extracted =
        content.empty() ? 0
                        : extractFileFromZipFileUpTo(reinterpret_cast<LPCWSTR>(archive.c_str()),
                                                     reinterpret_cast<LPCWSTR>(u"content.xml"),
                                                     reinterpret_cast<LPCWSTR>(content.c_str()), g_largestContent);
    // Only 1 counts as unpacked. The name stays empty when no temporary path could be made, and
    // then there is no file to delete.
    if (extracted != 1) {
        EndLongOperation();
        if (!content.empty()) DeleteDiskFile(temp);
        if (extracted == 2) ShowOutOfMemoryError(owner);
        else ShowNotSpreadsheet(path);
        return false;
    }
    XmlReader* reader = OpenXmlFile(temp);
    // The way out of every failure from here on. The reader goes first because it holds the
    // temporary file open, and Windows normally does not delete an open file. The stage is not
    // covered: whoever has made one must discard it before calling this.
    auto fail = [&]() {
        CloseXmlFile(reader);
        DeleteDiskFile(temp);
        EndLongOperation();
        return false;
    };
    if (!reader) {
        ShowNotSpreadsheet(path);
        return fail();
    }
    // The scan and the parser share this one file: the scan reads it to the end, and the seek
    // further down puts it at the chosen table before the parse.
    FileRecord* file = GetXmlReaderFile(reader);
    uint64_t size = 0;
    {
        LARGE_INTEGER length{};
        if (GetFileSizeEx(GetFileOsHandle(file), &length)) size = uint64_t(length.QuadPart);
    }
    if (size > g_largestContent) {
        ShowOutOfMemoryError(owner);
        return fail();
    }
    std::vector<OdsTableEntry> tables;
    {
        TableScanner scanner(tables);
        std::vector<char> piece(kScanPiece);
        for (;;) {
            const uint32_t got = ReadFileBytes(file, reinterpret_cast<uint8_t*>(piece.data()), kScanPiece);
            // A short read marks the last piece. When the length is an exact multiple of the piece
            // size, one more read of zero bytes closes the scan.
            scanner.Add(piece.data(), got, got < kScanPiece);
            if (got < kScanPiece) break;
        }
    }
    if (tables.empty()) {
        ShowNotSpreadsheet(path);
        return fail();
    }
    // The first table is the answer when there is only one, and no question is asked then. With
    // several, AskWorksheet sets the position, and its refusal ends the import without a message.
    uint32_t position = tables.front().Offset;
    if (!AllocateWorksheetList()) return fail();
    for (const OdsTableEntry& table : tables) {
        FixedString<kWorksheetNameCapacity> name;
        Utf8ToWide(AnsiView(std::string_view(table.Name)), name);
        AddWorksheetName(name, table.Offset);
    }
    if (tables.size() > 1) {
        FixedString<kWorksheetAnswerCapacity> chosen;
        if (!AskWorksheet(chosen, position)) {
            FreeWorksheetList();
            return fail();
        }
    }
    FreeWorksheetList();
    // The reader has to stand at the opening tag of the chosen table, since the callback takes the
    // first table it meets and stops at its end.
    SeekDiskFile(file, int32_t(position), 0);
    OdsReader state;
    state.Stage = CreateImportStage();
    if (!state.Stage) return fail();
    const int32_t status = ReadTable(reader, state);
    // Success is judged by the flags and not by the status: the callback itself ends the parse by
    // returning false, long before the end of the document. Content that stops before the table's
    // end leaves TableEnded unset and is refused.
    if (!state.TableEnded || state.StageFailed || state.TooManyCells) {
        if (state.TooManyCells) {
            ShowOutOfMemoryError(owner);
        } else if (!state.StageFailed) {
            // The reader's own text says where the content went wrong.
            FixedString<kMessageCapacity> detail;
            const char* error = status != kXmlOk ? GetXmlError(reader) : "";
            if (error && *error) {
                Utf8ToWide(AnsiView(std::string_view(error)), detail);
            } else {
                LoadUiString(IDS_ODS_NOT_SPREADSHEET, detail);
            }
            ShowFileErrorMessage(IDS_FILE_NOT_OPENED, owner, detail, path);
        }
        DiscardImportStage(state.Stage);
        return fail();
    }
    CloseXmlFile(reader);
    DeleteDiskFile(temp);
    EndLongOperation();
    // The temporary file and the long operation are done with before the commit. Up to this point
    // the import has only filled its own stage.
    return CommitImportStage(state.Stage, path);
}

// --- the export ---
namespace {

// Where the content goes: a string, or the package member in pieces.
class ContentSink {
public:
    // With a null member nothing is ever flushed and the whole content stays in the buffer, which
    // is how MakeOdsContent gets it as a string.
    explicit ContentSink(ZipArchiveHandle member) : member_(member) {}
    void Put(std::string_view text)
    {
        buffer_.append(text);
        // Writes go out once 64 KB have gathered, so the many short texts do not each become a
        // call to the archive.
        if (member_ && buffer_.size() >= kFlushAt) Flush();
    }
    bool Flush()
    {
        if (member_ && !buffer_.empty()) {
            // A failed write is remembered and not reported at once. Put has no result, so the
            // writer must ask Flush at the end, which also sends the remainder.
            if (writeFileInZipFile(member_, buffer_.data(), UINT(buffer_.size())) != 0) failed_ = true;
            buffer_.clear();
        }
        return !failed_;
    }
    std::string& Text() { return buffer_; }

private:
    static constexpr size_t kFlushAt = 1u << 16;
    ZipArchiveHandle member_;
    std::string buffer_;
    bool failed_ = false;
};

std::string HexColour(COLORREF colour)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text = "#";
    // A COLORREF holds red in its lowest byte, while the text wants red first. The value 0x0080FF
    // gives the parts FF, 80 and 00 and so "#FF8000".
    for (const uint32_t part : {colour & 0xFF, colour >> 8 & 0xFF, colour >> 16 & 0xFF}) {
        text += kDigits[part >> 4];
        text += kDigits[part & 0xF];
    }
    return text;
}

// The shortest text that reads back to the same double, in the C locale.
std::string NumberText(double value)
{
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string("0");
}

// Days from 1 January 1970 of a civil date, and back (proleptic
// Gregorian).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d)
{
    // Years are counted from March, which puts the leap day at the end: January and February
    // belong to the year before. For 1 January 1801 that gives year 1800, era 4, day 306 of the
    // year and the result -61726.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d)
{
    // The reverse, again by years from March within eras of 400 years or 146097 days. The day
    // number -61667 becomes 657801, era 4, year 201 of the era and day 0 of that year, which is 1
    // March 1801.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp + (mp < 10 ? 3 : -9);
    y = yoe + era * 400 + (m <= 2);
}

std::string TwoDigits(int64_t n)
{
    std::string text = std::to_string(n);
    return text.size() < 2 ? "0" + text : text;
}

} // namespace

bool OdsDateValue(uint8_t columnType, double value, std::string& text)
{
    // Our day 1 is 1 January 1801; the last day anyone writes is in 9999.
    if (!std::isfinite(value) || value == kMissingReal || value < 0 || value > 3000000) return false;
    // The fraction of the day is rounded to whole seconds and may reach a full day: 0.999999 gives
    // 86400 seconds. The lines below carry that into the day, so a clock of 24:00:00 is never
    // written.
    int64_t seconds = std::llround((value - std::floor(value)) * 86400.0);
    int64_t day = int64_t(std::floor(value));
    if (seconds >= 86400) {
        seconds -= 86400;
        ++day;
    }
    const std::string clock = TwoDigits(seconds / 3600) + ":" + TwoDigits(seconds / 60 % 60) + ":" +
                              TwoDigits(seconds % 60);
    if (columnType == kColumnTime) {
        // A duration: whole days count as hours.
        text = "PT" + TwoDigits(day * 24 + seconds / 3600) + "H" + TwoDigits(seconds / 60 % 60) + "M" +
               TwoDigits(seconds % 60) + "S";
        return true;
    }
    // Times have returned by now, so only dates need a day of at least 1. A value below that has
    // no date, and WriteCell then writes the cell as a string.
    if (day < 1) return false;
    int64_t y = 0, m = 0, d = 0;
    // Day 1 is 1801-01-01 itself, hence the minus one. A date-and-time of 2.25 gives
    // "1801-01-02T06:00:00"; for a plain date column, or at midnight, the clock is left out.
    CivilFromDays(DaysFromCivil(1801, 1, 1) + day - 1, y, m, d);
    text = std::to_string(y) + "-" + TwoDigits(m) + "-" + TwoDigits(d);
    if (columnType == kColumnDateTime && seconds != 0) text += "T" + clock;
    return true;
}

namespace {

// A text as paragraphs: a run of spaces keeps its first space (after
// other text) and the rest as text:s, a tab is text:tab, a line break
// starts a new paragraph, characters XML cannot hold are left out, and
// "&", "<" and ">" are escaped. No length is cut.
std::string TextParagraphs(WideView text)
{
    const std::u16string clean = CleanCellTextForXml(text);
    std::string out = "<text:p>";
    size_t spaces = 0;
    bool afterText = false;
    // Writes the spaces counted so far, when their run ends. OpenDocument readers drop spaces at
    // the start of a paragraph and join runs of them, so "a", two spaces and "b" become an
    // ordinary space and one text:s, while two leading spaces become a text:s with the count 2.
    auto endSpaces = [&]() {
        if (spaces == 0) return;
        size_t rest = spaces;
        if (afterText) {
            out += ' ';
            --rest;
        }
        if (rest == 1) out += "<text:s/>";
        if (rest > 1) out += "<text:s text:c=\"" + std::to_string(rest) + "\"/>";
        spaces = 0;
    };
    for (size_t i = 0; i < clean.size(); ++i) {
        const char16_t c = clean[i];
        if (c == u' ') {
            ++spaces;
            continue;
        }
        endSpaces();
        if (c == u'\n') {
            out += "</text:p><text:p>";
            afterText = false;
            continue;
        }
        if (c == u'\t') {
            out += "<text:tab/>";
            // A space after a tab is then written as text:s as well, not as a plain space.
            afterText = false;
            continue;
        }
        afterText = true;
        if (c == u'&') out += "&amp;";
        else if (c == u'<') out += "&lt;";
        else if (c == u'>') out += "&gt;";
        else if (c < 0x80) out += char(c);
        else {
            // One character (a surrogate pair together) in UTF-8.
            const size_t n = (c >= 0xD800 && c <= 0xDBFF && i + 1 < clean.size()) ? 2 : 1;
            // Eight zero bytes leave room for the longest UTF-8 character, four bytes, and a zero
            // after it, so c_str ends at the right place.
            std::string bytes(8, '\0');
            WideToUtf8(WideView(std::u16string_view(clean).substr(i, n)), AnsiSpan(bytes.data(), 8));
            out += bytes.c_str();
            i += n - 1;
        }
    }
    // Spaces at the end of the text have no following character to write them out, so they are
    // written here.
    endSpaces();
    out += "</text:p>";
    return out;
}

// The order matters: WriteStyles pairs these names by index with its styleColours, and
// datedColours picks from both by the same index.
const char* const kColourStyles[] = {"ce1", "cenumber", "ceexcluded", "cetext", "cedatetime", "ceautoval"};
// The style names of the dated cells: the colour and the kind.
std::string DatedStyle(const char* colour, uint8_t type)
{
    // WriteStyles defines the styles and WriteCell refers to them, both by the name built here, so
    // that the two cannot drift apart.
    return std::string(colour) + (type == kColumnDate ? "-date" : type == kColumnTime ? "-time" : "-stamp");
}
const char* DataStyleOf(uint8_t type)
{
    return type == kColumnDate ? "Ndate" : type == kColumnTime ? "Ntime" : "Nstamp";
}

void WriteStyles(ContentSink& out)
{
    COLORREF colours[5];
    GetCellColoursForExport(colours);
    // Numbers, numbers, excluded rows, texts, dates, formula results.
    const COLORREF styleColours[6] = {colours[0], colours[0], colours[2], colours[1], colours[4], colours[3]};
    out.Put("<office:automatic-styles>");
    // The data styles of dates, times and date-and-times.
    out.Put("<number:date-style style:name=\"Ndate\"><number:year number:style=\"long\"/><number:text>-</number:text>"
            "<number:month number:style=\"long\"/><number:text>-</number:text><number:day number:style=\"long\"/>"
            "</number:date-style>");
    // With truncate-on-overflow set to false the hours run past 23, so a duration of 36 hours
    // shows as 36 and not as 12.
    out.Put("<number:time-style style:name=\"Ntime\" number:truncate-on-overflow=\"false\"><number:hours "
            "number:style=\"long\"/><number:text>:</number:text><number:minutes number:style=\"long\"/>"
            "<number:text>:</number:text><number:seconds number:style=\"long\"/></number:time-style>");
    out.Put("<number:date-style style:name=\"Nstamp\"><number:year number:style=\"long\"/><number:text>-</number:text>"
            "<number:month number:style=\"long\"/><number:text>-</number:text><number:day number:style=\"long\"/>"
            "<number:text> </number:text><number:hours number:style=\"long\"/><number:text>:</number:text>"
            "<number:minutes number:style=\"long\"/><number:text>:</number:text><number:seconds "
            "number:style=\"long\"/></number:date-style>");
    for (int i = 0; i < 6; ++i) {
        out.Put(std::string("<style:style style:name=\"") + kColourStyles[i] +
                "\" style:data-style-name=\"N0\" style:parent-style-name=\"Default\" style:family=\"table-cell\">"
                "<style:text-properties fo:color=\"" + HexColour(styleColours[i]) + "\"/></style:style>");
    }
    // Indexes of cedatetime, ceexcluded and ceautoval, the three colours WriteCell can give a
    // dated cell. Another colour chosen there for dated cells would need its index here, or the
    // cell would refer to a style that does not exist.
    const int datedColours[3] = {4, 2, 5};
    for (const int which : datedColours) {
        for (const uint8_t type : {kColumnDate, kColumnTime, kColumnDateTime}) {
            out.Put("<style:style style:name=\"" + DatedStyle(kColourStyles[which], type) + "\" style:data-style-name=\"" +
                    DataStyleOf(type) +
                    "\" style:parent-style-name=\"Default\" style:family=\"table-cell\"><style:text-properties "
                    "fo:color=\"" + HexColour(styleColours[which]) + "\"/></style:style>");
        }
    }
    const char kCellProperties[] =
        "<style:table-cell-properties style:repeat-content=\"false\" style:vertical-align=\"automatic\"/>";
    out.Put(std::string("<style:style style:name=\"celeft\" style:data-style-name=\"N0\" "
                        "style:parent-style-name=\"Default\" style:family=\"table-cell\">") +
            kCellProperties + "<style:paragraph-properties fo:margin-left=\"0cm\" fo:text-align=\"start\"/>" +
            "</style:style>");
    out.Put(std::string("<style:style style:name=\"ceright\" style:data-style-name=\"N0\" "
                        "style:parent-style-name=\"Default\" style:family=\"table-cell\">") +
            kCellProperties + "<style:paragraph-properties fo:text-align=\"end\" fo:margin-right=\"0cm\"/>" +
            "</style:style>");
    out.Put(std::string("<style:style style:name=\"cecenter\" style:data-style-name=\"N0\" "
                        "style:parent-style-name=\"Default\" style:family=\"table-cell\">") +
            kCellProperties + "<style:paragraph-properties fo:text-align=\"center\"/>" + "</style:style>");
    // Lengths in the C locale: the default width in characters at 5.2 a
    // centimetre.
    char width[32];
    std::snprintf(width, sizeof width, "%.3f", double(StoreDefaultColumnWidth) / 5.2);
    // snprintf follows the C locale setting of the program and may write a decimal comma. A width
    // of 13 characters is then "2,500", which has to become "2.500" to be a valid length.
    for (char* p = width; *p; ++p) {
        if (*p == ',') *p = '.';
    }
    out.Put("<style:style style:name=\"co1\" style:family=\"table-column\"><style:table-column-properties "
            "fo:break-before=\"auto\" style:column-width=\"" + std::string(width) + "cm\"/></style:style>");
    out.Put("<style:style style:name=\"ro1\" style:family=\"table-row\"><style:table-row-properties "
            "style:row-height=\"15pt\" style:use-optimal-row-height=\"true\" fo:break-before=\"auto\"/>"
            "</style:style>");
    out.Put("<style:style style:name=\"ta1\" style:family=\"table\" style:master-page-name=\"mp1\">"
            "<style:table-properties table:display=\"true\" style:writing-mode=\"lr-tb\"/></style:style>"
            "</office:automatic-styles>");
}

// Writes one cell in one of three forms: a date or time with its value, a float, or a string for
// all the rest. Row 0 always takes the string form.
void WriteCell(ContentSink& out, int32_t column, int32_t row)
{
    FixedString<kNameCapacity> text;
    bool excluded = false;
    bool computed = false;
    double value = kMissingReal;
    const uint8_t result = EvaluateCell(true, true, column, row, excluded, computed, value, text);
    const uint8_t type = row > 0 ? GetColumnType(column) : kColumnGeneral;
    const bool number = result == kResultNumber && std::isfinite(value) && value != kMissingReal &&
                        value != -kMissingReal;
    const bool dated = type == kColumnDate || type == kColumnTime || type == kColumnDateTime;
    std::string style;
    // The order decides which colour wins. Row 0 comes first, then exclusion; a computed value
    // takes its own colour over those of dates, numbers and texts, but not over that of an
    // excluded row.
    if (row == 0) style = "ce1";
    else if (excluded) style = "ceexcluded";
    else if (dated) style = "cedatetime";
    else if (number) style = "cenumber";
    else style = "cetext";
    if (row > 0 && !excluded && computed) style = "ceautoval";
    std::string dateValue;
    // A number in a dated column that has no valid date falls through to the string form below and
    // keeps its displayed text. It is not written as a float, because the test there excludes
    // dated columns.
    if (row > 0 && number && dated && OdsDateValue(type, value, dateValue)) {
        const bool time = type == kColumnTime;
        out.Put(std::string("<table:table-cell office:value-type=\"") + (time ? "time" : "date") + "\" office:" +
                (time ? "time-value" : "date-value") + "=\"" + dateValue + "\" table:style-name=\"" +
                DatedStyle(style.c_str(), type) + "\">" + TextParagraphs(text) + "</table:table-cell>");
        return;
    }
    if (row > 0 && number && !dated) {
        // Both the value and the visible text are the shortest form that reads back to the same
        // double, so the rounding of the column's display format does not reach the file.
        const std::string t = NumberText(value);
        out.Put("<table:table-cell office:value-type=\"float\" office:value=\"" + t + "\" table:style-name=\"" + style +
                "\"><text:p>" + t + "</text:p></table:table-cell>");
        return;
    }
    out.Put("<table:table-cell office:value-type=\"string\" table:style-name=\"" + style + "\">" +
            TextParagraphs(text) + "</table:table-cell>");
}

// A cell that is empty but lies in a column with a formula does not count as empty: it goes to
// WriteCell, which evaluates it.
bool IsEmptyWithoutFormula(int32_t column, int32_t row)
{
    FixedString<kNameCapacity> formula;
    return IsCellEmpty(column, row) && !GetColumnFormulaText(column, formula);
}

void WriteContent(ContentSink& out)
{
    out.Put("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r");
    out.Put("<office:document-content xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
            "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
            "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
            "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
            "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
            "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
            "xmlns:xlink=\"http://www.w3.org/1999/xlink\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
            "xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\" "
            "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
            "xmlns:of=\"urn:oasis:names:tc:opendocument:xmlns:of:1.2\" office:version=\"1.2\">");
    out.Put("<office:font-face-decls><style:font-face svg:font-family=\"Calibri\" style:name=\"Calibri\"/>"
            "</office:font-face-decls>");
    UpdateUsedExtent();
    WriteStyles(out);
    out.Put("<office:body><office:spreadsheet><table:calculation-settings table:case-sensitive=\"false\" "
            "table:search-criteria-must-apply-to-whole-cell=\"true\" table:use-wildcards=\"true\" "
            "table:use-regular-expressions=\"false\" table:automatic-find-labels=\"false\"/>"
            "<table:table table:name=\"Sheet1\" table:style-name=\"ta1\">");
    for (int32_t column = 0; column <= LastUsedColumn; ++column) {
        out.Put("<table:table-column table:style-name=\"co1\" table:default-cell-style-name=\"ce1\"/>");
    }
    if (LastUsedColumn < kLastSheetColumn) {
        // Fills the column list up to the sheet's full width. With LastUsedColumn 3 there are 4
        // single columns and a repeat of 16380, which makes 16384.
        out.Put("<table:table-column table:style-name=\"co1\" table:number-columns-repeated=\"" +
                std::to_string(kLastSheetColumn - LastUsedColumn) + "\" table:default-cell-style-name=\"ce1\"/>");
    }
    int64_t skipped = 0;
    bool anyRow = false;
    // Skipped rows are gathered and written as one repeated empty row before the next row with
    // content. Rows left out by the export selection count as well, so the rows after them keep
    // their numbers.
    auto endSkipped = [&]() {
        if (skipped == 1) out.Put("<table:table-row table:style-name=\"ro1\"></table:table-row>");
        if (skipped > 1)
            out.Put("<table:table-row table:style-name=\"ro1\" table:number-rows-repeated=\"" +
                    std::to_string(skipped) + "\"></table:table-row>");
        skipped = 0;
    };
    for (int32_t row = 0; row <= LastUsedRow; ++row) {
        if (!IsRowUsed(row) || !RowPassesExportSelection(row)) {
            ++skipped;
            continue;
        }
        endSkipped();
        anyRow = true;
        out.Put("<table:table-row table:style-name=\"ro1\">");
        int32_t empty = 0;
        // Empty cells are gathered in the same way. This has to run before each written cell, or
        // that cell would move to the left, and once more at the end of the row.
        auto endEmpty = [&]() {
            if (empty == 1) out.Put("<table:table-cell table:style-name=\"ce1\" />");
            if (empty > 1)
                out.Put("<table:table-cell table:style-name=\"ce1\" table:number-columns-repeated=\"" +
                        std::to_string(empty) + "\"/>");
            empty = 0;
        };
        for (int32_t column = 0; column <= LastUsedColumn; ++column) {
            if (IsEmptyWithoutFormula(column, row)) {
                ++empty;
                continue;
            }
            endEmpty();
            WriteCell(out, column, row);
            PollThrottleStep();
        }
        endEmpty();
        out.Put("</table:table-row>");
    }
    // A table holds at least one row.
    if (!anyRow) {
        skipped = std::max<int64_t>(skipped, 1);
    }
    endSkipped();
    out.Put("</table:table></office:spreadsheet></office:body></office:document-content>");
}

void ShowNotCreated(WideView path) { ShowFileErrorMessage(IDS_FILE_NOT_CREATED, ImportOwnerWindow(), WideView(), path); }

} // namespace

// Gives the content.xml that an export would write, without making a package.
std::string MakeOdsContent()
{
    ContentSink sink(nullptr);
    WriteContent(sink);
    return std::move(sink.Text());
}

bool ExportOdsFile(WideView path)
{
    const uint8_t* templateBytes = nullptr;
    uint32_t templateSize = 0;
    // The template is a package in itself. It is written out whole first, and content.xml is then
    // added to it as a further member.
    if (!GetOdsTemplateForExport(templateBytes, templateSize)) return false;
    const std::u16string target(path.view());
    // The package is made under a free name beside the target and put in
    // its place only when it is whole: a failure leaves the previous file
    // as it was.
    std::u16string temp;
    // Tries the endings 1 to 999 and takes the first name not in use. If all are taken temp stays
    // empty, no file is made and the create error is shown. The name lies in the target's folder,
    // so the later move is a rename on the same volume.
    for (int n = 1; n < 1000 && temp.empty(); ++n) {
        std::u16string name = target + u".~qv";
        for (const char digit : std::to_string(n)) name += static_cast<char16_t>(digit);
        if (GetFileAttributesW(reinterpret_cast<LPCWSTR>(name.c_str())) == INVALID_FILE_ATTRIBUTES) temp = name;
    }
    const WideView tempView{std::u16string_view(temp)};
    FileRecord* file = temp.empty() ? nullptr : CreateWorkFile(tempView, FILE_ATTRIBUTE_NORMAL, false);
    if (!file) {
        ShowFileCreateError(ImportOwnerWindow(), path);
        return false;
    }
    const bool templated = WriteFileBytes(file, templateBytes, templateSize) == templateSize;
    // The file has to be closed before the archive library opens it again by name, and a failed
    // close counts as a failed write.
    if (!CloseDiskFile(file) || !templated) {
        DeleteDiskFile(tempView);
        ShowNotCreated(path);
        return false;
    }
    BeginLongOperation(kExportingStatus, false);
    ZipArchiveHandle member =
        createFileInZipFile(reinterpret_cast<LPCWSTR>(temp.c_str()), reinterpret_cast<LPCWSTR>(u"content.xml"));
    bool ok = member != nullptr;
    if (ok) {
        ContentSink sink(member);
        WriteContent(sink);
        ok = sink.Flush();
        // The close calls stand before "&& ok" so that they run even after an earlier failure. The
        // member and the archive must both be closed before the file can be moved or deleted.
        ok = closeFileInZipFile(member) == 0 && ok;
        ok = closeZipFile(member) == 0 && ok;
    }
    EndLongOperation();
    if (!ok || !MoveFileExW(reinterpret_cast<LPCWSTR>(temp.c_str()), reinterpret_cast<LPCWSTR>(target.c_str()),
                            MOVEFILE_REPLACE_EXISTING)) {
        DeleteDiskFile(tempView);
        ShowNotCreated(path);
        return false;
    }
    return true;
}

void InitOdsFileModule()
{
    // Takes the present table, fills in the two ODS entries and puts it back, so that the entries
    // of other formats stay as they are.
    DataFileFormats formats = GetDataFileFormats();
    formats.ImportOdsFile = ImportOdsFile;
    formats.ExportOdsFile = ExportOdsFile;
    SetDataFileFormats(formats);
}
