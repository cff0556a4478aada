// Plain text files: values separated by one separator character, or
// aligned in fixed-width columns. The importer reads the whole file,
// proposes its layout, asks the user for the layout and the columns, and
// only then replaces the worksheet (through the import stage), so that a
// cancelled or refused import leaves the document as it was. The exporter
// writes the worksheet as separated text that other programs read back
// exactly.
//
// Reading, as the importer and the tests use it:
// - Encoding, decided once for the whole file: a UTF-8 byte-order mark is
//   dropped and the file read as UTF-8; a UTF-16 mark (either byte order)
//   makes the reader convert the file to UTF-8 first; otherwise the file is
//   UTF-8 when all of it is valid UTF-8, else it is read in the system code
//   page (AnsiToWide).
// - Lines end at CR, LF, CR LF or LF CR, and at a Ctrl-Z, which is dropped.
//   The bytes 0, 7, 8, 12, 27 and 127 read as spaces.
// - Delimited fields: a double quote at the start of a field opens a quoted
//   field that runs to the matching double quote followed by the separator
//   or a line end; a doubled double quote inside stands for one, and the
//   field may go on over line ends. A single quote at the start of a field
//   opens a quoted field within the line, closed the same way, for the files
//   older versions wrote. A quote that is never closed so is an ordinary
//   character, as is any quote elsewhere in a field. A separator outside
//   ASCII is matched as its UTF-8 character. A separator ending a line
//   starts no further field; one at its start gives an empty first field.
//   A delimited line is read whole however long it is.
// - Fixed-width fields: the runs of character positions that are blank in
//   no line of the file. Positions from 65,536 on are not looked at.
// - Every field loses its leading and trailing spaces and keeps at most a
//   cell's 263 UTF-16 units, cut between whole characters.
// - File sizes and positions are 64-bit; the file is read in one allocation
//   when it can be had, else block by block, with the same result.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/base/bounded_strings.h"
#include "app/io/field_selection.h"

constexpr uint8_t kTextLayoutDelimited = 1;
constexpr uint8_t kTextLayoutFixedWidth = 2;
// The column table: one entry per field of the first line.
constexpr int32_t kTextImportColumns = 16385;
// Character positions the fixed-width column set covers.
constexpr uint32_t kTextColumnPositions = 65536;

enum TextEncoding : uint8_t {
    kTextUtf8 = 0,
    kTextUtf8Mark = 1,
    kTextUtf16Little = 2,
    kTextUtf16Big = 3,
    kTextCodePage = 4,
};

// The file's bytes as UTF-8, either in memory or read block by block from
// the open file through a window.
struct TextImage {
    HANDLE File = nullptr;
    // The image's bytes are [Begin, Size): a byte-order mark lies before.
    uint64_t Size = 0;
    uint64_t Begin = 0;
    std::unique_ptr<uint8_t[]> Owned;
    // A file converted to UTF-8 (from UTF-16 or the code page).
    std::string Converted;
    // The bytes [WindowStart, WindowStart + WindowLength) are at Window.
    const uint8_t* Window = nullptr;
    uint64_t WindowStart = 0;
    uint64_t WindowLength = 0;
    std::vector<uint8_t> Block;
    // A read of the file failed: the image ends there.
    bool ReadFailed = false;
    uint32_t ReadError = 0;
};

struct TextImportWork {
    TextImage Image;
    TextEncoding Encoding = kTextUtf8;
    uint64_t Position = 0;
    uint8_t Mode = kTextLayoutDelimited;
    WCHAR SeparatorChar = u',';
    // The separator as UTF-8 bytes (1 to 3).
    char Separator[4] = {',', 0, 0, 0};
    uint32_t SeparatorLength = 1;
    // Bit p: some line holds a character other than a space at position p.
    std::vector<uint64_t> ColumnSet = std::vector<uint64_t>(kTextColumnPositions / 64);
    // The current line: delimited, its fields one after another, bounded by
    // FieldEnds; fixed width, its characters (UTF-8), CharStarts[k] being
    // the byte offset of character k and one more entry for the end.
    std::string Line;
    std::vector<uint32_t> FieldEnds;
    std::vector<uint32_t> CharStarts;
    // The current field and, in fixed-width mode, its width as read.
    std::string Field;
    uint32_t FieldWidth = 0;
    std::vector<ImportColumnEntry> Columns;
    std::vector<std::u16string> ColumnNames;
    uint64_t Selection[kImportSelectionWords] = {};
    bool AllNumeric = true;
    // The first line held at least one non-empty field.
    bool FirstLineNamed = false;
    // A double-quoted field opened at or after this position found no
    // closing quote: any later open that reaches a position past it that
    // is not a quote fails as well (see ReadDelimitedLine).
    uint64_t QuoteScanFailedFrom = UINT64_MAX;
};

bool ImportTextFile(WideView path);
// For the benchmark: the data pass's reading alone, from the position to
// the end, nothing stored: each plain line split and its fields read as
// numbers where they read as one, any other line through the line reader.
// How many fields read as numbers.
uint64_t ReadTextImportFieldsOnly(TextImportWork& work);
bool ExportTextFile(WideView path);
// Registers both with the worksheet's file dispatch.
void InitTextFileModule();

// Inner routines of the exporter, open to the tests.
// What std::to_chars (out, out + 32, value) writes: the shortest text that
// reads back as value, fixed or with an exponent, whichever is shorter
// (fixed on a tie). The end of the text; it is not terminated. out has room
// for kShortestRealRoom bytes, which the writing may use past the text.
constexpr size_t kShortestRealRoom = 48;
char* WriteShortestReal(char* out, double value);
// For tests: the export reads number and text cells a block of rows at a
// time (true, as always) or asks the evaluator about every cell and writes
// numbers through std::to_chars (false).
void ReadExportedCellsInRuns(bool runs);

// Inner routines of the importer, open to the tests.
// Opens the image of a file: false with the reason (a system error code)
// when the file cannot be opened or read. forceBlocks reads it block by
// block, as when no allocation of its size can be had; blockSize is the
// window (0: the usual 1 MiB).
bool OpenTextImage(WideView path, TextImportWork& work, bool forceBlocks, uint32_t blockSize,
                   uint32_t& reason);
// The same over bytes in memory (the fuzz target's and the tests' road).
bool OpenTextImageFromBytes(const uint8_t* data, size_t size, TextImportWork& work);
void CloseTextImage(TextImportWork& work);
void SetTextSeparator(TextImportWork& work, WCHAR separator);
// The proposed layout mode; fills the column set.
uint8_t DetectTextLayout(TextImportWork& work);
// The separator a person would pick: the first of tab, semicolon, comma
// and space that splits the first lines of the file (blank ones aside),
// read as the import reads them, into the same number of fields, at least
// two. True with it in separator; false, separator unchanged, when none
// does, and the layout is then DetectTextLayout's. The read position and
// the separator of work are left as they were.
bool ProposeTextSeparator(TextImportWork& work, WCHAR& separator);
// The next line from the read position: false at the end of the file.
bool ReadImportLine(TextImportWork& work);
// The next field of the current line from position (a field number when
// delimited, a character position when fixed width): false when the line
// has no further field.
bool ReadImportField(TextImportWork& work, uint32_t& position);
void FreeTextColumnNames(TextImportWork& work);
// For tests: the direct pass splits plain lines itself (true, as always) or
// leaves every line to the line reader (false).
void SplitPlainLinesInImports(bool split);
struct ImportStage;
// The data pass: the headings (or the first line as data) and every
// further line, of the columns selected in work.Selection, into the
// stage, or with a null stage straight into the worksheet (the direct pass
// of CommitImportStage, after the worksheet was cleared). The column table
// must have been read. False when the stage ran out of memory or the file
// could not be read to its end.
bool StageTextImport(TextImportWork& work, ImportStage* stage);
// Reads the first line into the column table (names, header flags, widths,
// the all-numeric flag).
void ReadTextColumnNames(TextImportWork& work);

// Large-file access of the platform layer, kept in one place: the size of
// an open file, a move of its position and a read at the position.
bool GetTextFileSize(HANDLE file, uint64_t& size);
bool SeekTextFile(HANDLE file, uint64_t position);
uint32_t ReadTextFileBytes(HANDLE file, uint8_t* buffer, uint32_t count, bool& ok);
// Reads the whole file into bytes: false with the reason (a system error
// code), also when the file is too large to hold.
bool ReadWholeFile(WideView path, std::vector<uint8_t>& bytes, uint32_t& reason);
