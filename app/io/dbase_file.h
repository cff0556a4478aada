// dBase tables (.dbf): dBase III and IV, Visual FoxPro and dBase 7. The
// importer reads the whole file, offers its fields in the column choice and
// only then replaces the worksheet (through the import stage), so that a
// cancelled, empty or failed import leaves the document as it was.
//
// The layout as the reader takes it (numbers little-endian unless said):
// - The table header: the version byte at 0 (dBase 7 when its low three
//   bits are 4), the record count at 4 (32-bit), the header length at 8 and
//   the record length at 10 (16-bit), the language byte at 29.
// - Field descriptors from offset 32 (68 in dBase 7, after the language
//   driver's name), 32 bytes each (48 in dBase 7), until a 0x0D stands where
//   the next one would begin or the file ends. Name: 11 bytes (32 in dBase 7), zero-padded; type letter at 11
//   (32); length at 16 (33); decimal count at 17 (34).
// - Records from the header length, the header's record length apart (the
//   length is never taken smaller than the flag byte and the fields need,
//   nor the start before the descriptors' end), as many as the header
//   counts, up to the end of the file or a 0x1A where a record would
//   begin. A record whose flag byte is '*' is deleted and leaves no row.
// - Texts are UTF-8 when all of them (field names and character fields)
//   are valid UTF-8 and one holds a character of more than one byte; else
//   in the code page the language byte names when the platform knows it,
//   else in the system code page.
// - A file cut inside its header or descriptors, or whose header length
//   lies past its end, or with no field at all, is refused as damaged
//   before anything is asked.
//
// What becomes of a field: N and F a number (read with the point, whatever
// the user's decimal symbol; asterisks alone, the mark of a missing value,
// an empty cell); D (YYYYMMDD) a date in a date column, blank
// an empty cell; Visual FoxPro's I (32-bit integer), B (double), Y
// (currency, 64-bit in units of 1/10,000) and T (day number and
// milliseconds) numbers, T in a date-and-time column; dBase 7's I and +
// (big-endian, sign bit flipped) and O (big-endian double, ordered) numbers;
// memo fields the text of their block number; other binary fields of
// Visual FoxPro and dBase 7 stay empty; every other field is character
// data: a text that reads as a number becomes the number, any other text
// stays text as it stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/base/bounded_strings.h"
#include "app/io/field_selection.h"

// The column table; the column choice is offered at most the first 255.
constexpr int32_t kDbaseColumnTable = 256;
constexpr int32_t kDbaseOfferedFields = 255;

struct DbaseField {
    uint8_t Type = 'C';
    uint32_t Offset = 0; // within the record, after the flag byte
    uint32_t Length = 0;
    int32_t Decimals = 0;
};

struct DbaseImportWork {
    // The file's bytes: owned, or lent by the caller (the fuzz target).
    std::vector<uint8_t> Owned;
    const uint8_t* Data = nullptr;
    size_t Size = 0;
    uint8_t Version = 0;
    uint32_t CodePage = 0;
    // The texts are UTF-8, whatever the language byte names.
    bool Utf8 = false;
    uint64_t RecordCount = 0;
    size_t DataStart = 0;
    size_t RecordLength = 0;
    // Every descriptor read; the column table covers the first 256.
    std::vector<DbaseField> Fields;
    std::vector<ImportColumnEntry> Columns;
    std::vector<std::u16string> ColumnNames;
    int32_t OfferedCount = 0;
    uint64_t Selection[kImportSelectionWords] = {};
    // Set by ReadDbaseHeader for bytes that cannot be a whole table: shorter
    // than the table header, no field, descriptors without their 0x0D (the
    // file was cut inside them), or a header length past the end of the
    // file. The importer refuses such a file as damaged.
    bool Damaged = false;
};

bool ImportDbaseFile(WideView path);
// Registers the reader with the worksheet's file dispatch.
void InitDbaseFileModule();

// Inner routines, open to the tests and the fuzz target.
// The code page a language byte names (0: not one this reader knows).
uint32_t DbaseLanguageCodePage(uint8_t language);
// Reads the header and the descriptors of work.Data and fills the column
// table: false when the memory for it cannot be had.
bool ReadDbaseHeader(DbaseImportWork& work);
void FreeDbaseColumnNames(DbaseImportWork& work);
struct ImportStage;
// The headings and the records of the fields selected in work.Selection,
// into the stage, or with a null stage straight into the worksheet (the
// direct pass of CommitImportStage). False when the stage ran out of
// memory.
bool StageDbaseImport(DbaseImportWork& work, ImportStage* stage);
