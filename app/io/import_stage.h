// The import frame every reader of a foreign data file shares. A reader
// fills a staged sheet while it reads: numbers, imported texts, cell
// entries (only formula records that are the file's own formulas), column
// formats, the defaults, variable and value labels and the document's
// title. The open document is not touched until the reader has read the
// whole file and the user has answered every question; then one commit
// puts the staged sheet in place of the document: the document's scripts
// are distrusted (before any cell can be evaluated), the staged cells,
// column properties and defaults go in their order into a new sheet while
// the document's is set aside, and only when every cell was stored does
// the document give way (its file let go, the worksheet cleared whole) to
// the new sheet; then the labels and the title are applied in their
// order, the source file noted, and message 36 shown when a staged cell
// lay outside the sheet. A reader that fails, is refused or is cancelled
// discards the stage, and a commit that runs out of memory shows the
// out-of-memory message: in both cases nothing has changed.
#pragma once

#include <cstdint>
#include <string>

#include "app/base/bounded_strings.h"

struct ImportStage;
class NumberCellWriter;

// A new, empty stage; null, after the out-of-memory message, when its
// memory cannot be had.
ImportStage* CreateImportStage();
// Frees the stage and everything staged; the stage pointer becomes null.
// Nothing reaches the document.
void DiscardImportStage(ImportStage*& stage);

// Staging. Each answers false, after the out-of-memory message (shown once
// per stage), when memory ran out; the stage is then spoilt, its commit
// refused, and the reader discards it. A cell outside the sheet (16,384
// columns, 1,048,576 rows) is not kept but remembered for message 36.
bool StageNumber(ImportStage* stage, int32_t column, int32_t row, double value, int32_t decimals);
// A text read from the file, entered as EnterImportedText does at commit.
bool StageImportedText(ImportStage* stage, int32_t column, int32_t row, WideView text);
// The same from UTF-8 bytes (an invalid sequence becomes U+FFFD).
bool StageImportedTextUtf8(ImportStage* stage, int32_t column, int32_t row, AnsiView text);
// A cell entry compiled as typed (SetCellText): for a file's own formula
// records only, never for data.
bool StageCellEntry(ImportStage* stage, int32_t column, int32_t row, WideView text);
bool StageColumnWidth(ImportStage* stage, int32_t column, int16_t width);
bool StageColumnDecimals(ImportStage* stage, int32_t column, int8_t decimals);
bool StageColumnAlignment(ImportStage* stage, int32_t column, uint8_t alignment);
bool StageColumnType(ImportStage* stage, int32_t column, uint8_t type);
bool StageDefaultWidth(ImportStage* stage, int16_t width);
bool StageDefaultDecimals(ImportStage* stage, int8_t decimals);
// The label of the variable of that name (a column's heading).
bool StageVariableLabel(ImportStage* stage, WideView name, WideView label);
// A value label of the variable: a number value, or a text code (text not
// empty; the value is then ignored).
bool StageValueLabel(ImportStage* stage, WideView name, double value, WideView text, WideView label);
bool StageDocumentTitle(ImportStage* stage, WideView title);

// How many items are staged, and whether a staged cell lay outside the
// sheet.
uint32_t CountStagedItems(const ImportStage* stage);
bool StageHadCellsOutsideSheet(const ImportStage* stage);

// A pass that writes straight into the new sheet (through
// EnterImportedText, SetCellNumber and the column setters), for a reader
// whose data pass cannot fail once its questions are answered but for
// memory: a cell it puts outside the sheet counts for message 36
// (DataOutOfRange), one that could not be stored (CellsNotStored) fails
// the commit.
using ImportDirectPass = void (*)(void* context);

// The commit described above; sourcePath is the file the data came from.
// The stage is freed and its pointer nulled in every case. False without
// any change when the stage is null or spoilt, when the services record
// cannot note the source file, or when memory runs out (message shown).
bool CommitImportStage(ImportStage*& stage, WideView sourcePath, ImportDirectPass pass = nullptr,
                       void* context = nullptr);

// The one entry of an imported text into a cell, never through the
// cell-entry compiler: row 0 is a heading (as SetCellText enters
// headings); in a text column a text; a text that reads as a number (with
// exponent, in the user's decimal symbol) a number with its decimals
// counted from the text; a text that starts with a double or single quote
// the text up to the matching quote or the end; any other text a text as
// it stands. An empty text leaves the cell empty. False when memory ran
// out (as the cell setters answer). A writer of the column, where given,
// stores the texts.
bool EnterImportedText(int32_t column, int32_t row, WideView text, NumberCellWriter* writer = nullptr);

// EnterImportedText (column, row, text, &writer) of a text of length ASCII
// units (none zero) given as its bytes: a text that cannot read as a
// number nor opens a quote goes straight to the writer.
bool EnterImportedAsciiText(int32_t column, int32_t row, const char* text, uint32_t length,
                            NumberCellWriter& writer);

// The reading of ReadPlainNumber, inline: the import reads every field
// through it.
namespace plain_number {

// The digits make an integer below 2^53 and the power of ten they are over
// is exact, so their one correctly rounded division is the double nearest
// to the text, which is the number parser's reading.
inline constexpr double kPlainTens[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// One walk over the units: the digits make the integer as they come, and
// the one decimal symbol allowed is noted where it lies. At most 15 digits
// (with the symbol and a sign, 17 units), so the integer never overflows.
template <typename Unit>
inline bool ReadPlainNumberUnits(const Unit* field, uint32_t length, WCHAR symbol, double& value, uint8_t& decimals)
{
    if (symbol != u'.' && symbol != u',') return false;
    const bool negative = length > 0 && field[0] == '-';
    const uint32_t start = negative ? 1 : 0;
    if (length <= start || length - start > 16) return false;
    constexpr uint32_t kNone = UINT32_MAX;
    uint32_t point = kNone;
    uint32_t lastShown = 0; // the last digit that is not 0, its position
    uint64_t units = 0;
    for (uint32_t i = start; i < length; ++i) {
        const uint32_t digit = static_cast<uint32_t>(static_cast<WCHAR>(field[i])) - u'0';
        if (digit <= 9) {
            units = units * 10 + digit;
            if (digit != 0) lastShown = i;
            continue;
        }
        if (static_cast<WCHAR>(field[i]) != symbol || point != kNone) return false;
        point = i;
    }
    uint32_t places = 0;
    uint32_t shown = 0;
    if (point != kNone) {
        // Digits on both sides of the symbol.
        if (point == start || point + 1 == length) return false;
        places = length - point - 1;
        if (lastShown > point) shown = lastShown - point;
    } else if (length - start > 15) {
        return false;
    }
    if (units == 0) return false;
    const double magnitude = places == 0 ? static_cast<double>(units) : static_cast<double>(units) / kPlainTens[places];
    value = negative ? -magnitude : magnitude;
    decimals = static_cast<uint8_t>(shown);
    return true;
}

} // namespace plain_number

// A field of an optional minus sign, digits and, after the decimal symbol,
// more digits, at most 15 of them and not all zeros: the number that
// EnterImportedText reads it as and the decimals it shows once its trailing
// zeros are gone, from the units alone. False for any other field, which
// takes the text's way.
inline bool ReadPlainNumber(const char* field, uint32_t length, WCHAR symbol, double& value, uint8_t& decimals)
{
    return plain_number::ReadPlainNumberUnits(field, length, symbol, value, decimals);
}

inline bool ReadPlainNumber(const WCHAR* field, uint32_t length, WCHAR symbol, double& value, uint8_t& decimals)
{
    return plain_number::ReadPlainNumberUnits(field, length, symbol, value, decimals);
}


// The numbers of one column's consecutive rows on one slot block, kept back
// to be stored at once through the column's writer. For a pass that writes
// each cell of a cleared sheet once, so that a row's number stored later
// than the cells of other columns leaves the same sheet.
constexpr uint32_t kImportedNumberRunRows = 64; // the store's slot block
struct ImportedNumberRun {
    int32_t FirstRow = 0;
    uint32_t Count = 0;
    double Values[kImportedNumberRunRows];
    uint8_t Decimals[kImportedNumberRunRows];

    // PutTypedNumber (row, value, decimals), where the writer
    // TakesTypedNumber (row), deferred.
    void Keep(NumberCellWriter& writer, int32_t row, double value, uint8_t decimals);
    // Stores what is kept back.
    void Store(NumberCellWriter& writer);
};

// The texts of one column's consecutive rows on one slot block that
// EnterImportedAsciiText stores as they stand, kept back to be stored at
// once through the column's writer, for the same pass as ImportedNumberRun.
struct ImportedTextRun {
    int32_t FirstRow = 0;
    uint32_t Count = 0;
    uint32_t Starts[kImportedNumberRunRows];
    uint32_t Lengths[kImportedNumberRunRows];
    std::string Bytes;

    // EnterImportedAsciiText (column, row, text, length, writer), a text
    // that goes straight to the writer deferred (the others entered at
    // once). False when memory ran out.
    bool Enter(int32_t column, int32_t row, const char* text, uint32_t length, NumberCellWriter& writer);
    // Stores what is kept back.
    void Store(NumberCellWriter& writer);
};

// For tests: after this many more allocations of stages and their growth
// succeed, the next one fails (-1: none fails).
void FailImportStageAllocations(int32_t after);
