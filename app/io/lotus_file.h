// Lotus worksheets (.wk1): the single worksheet read from and written to
// the WK1 record layout. The reader reads the whole file into the import
// stage and replaces the document only when the file was read to its EOF
// record; a damaged file shows the damaged-file message and leaves the
// document as it was.
//
// Records (a u16 type and a u16 body length, little-endian, then the body):
// 1 EOF; 7 WINDOW1 (default format at 4, default width at 6); 8 COLW1 (u16
// column, u8 width); 13 INTEGER, 14 NUMBER, 15 LABEL and 16 FORMULA, each
// after a cell header (u8 format byte, i16 column, i16 row). Others are
// skipped by their length. The format byte: bits 4-6 the type (0 fixed, 1
// scientific, 2 currency, 3 percent, 4 comma, 7 special), bits 0-3 the
// decimals or the special code (2..4 and 7..10 dates, 9 and 11..12 times
// where the code says so).
//
// A formula's translated text is entered as typed; one that opens with a
// cell reference gets a "+" in front (as a Lotus user types it), since the
// cell-entry compiler reads no reference at the first character of a text
// without "=".
//
// Day numbers: Lotus counts from 31 December 1899 with a 29 February 1900
// that never was; below 61 a day number is one day later than ours would
// be, so it gets 36,159 added, from 61 on 36,158.
//
// The writer writes BOF, RANGE, one NUMBER or LABEL per cell and EOF, only
// for a sheet of at most 8,192 rows and 256 columns (the record fields are
// 16-bit): a larger sheet is refused before any file is made. Dates and
// times are written as Lotus day numbers with the date and time formats;
// numbers with the column's decimals (general when automatic); labels in
// the system code page, a character it lacks as "?", after which the
// export says how many cells lost characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/base/bounded_strings.h"

constexpr int32_t kLotusRows = 8192;
constexpr int32_t kLotusColumns = 256;

bool ImportLotusFile(WideView path);
bool ExportLotusFile(WideView path);
// Registers the reader and the writer with the worksheet's file dispatch.
void InitLotusFileModule();

// Inner routines, open to the tests and the fuzz target.
struct LotusFormat {
    bool Protected;
    uint8_t Type;     // 0..7
    uint8_t Decimals; // or the special code
};
LotusFormat DecodeLotusFormat(uint8_t format);

// A record body being read: Data[Position, Size).
struct LotusRecordReader {
    const uint8_t* Data = nullptr;
    size_t Size = 0;
    size_t Position = 0;
};
// Each false when the body is too short (nothing read).
bool ReadLotusCellHeader(LotusRecordReader& reader, uint8_t& format, int32_t& column, int32_t& row);
bool ReadLotusInteger(LotusRecordReader& reader, int32_t& value);
bool ReadLotusNumber(LotusRecordReader& reader, double& value);
// The rest of the body: the prefix character, the text (at most 255 bytes
// kept) up to a zero byte or the body's end.
bool ReadLotusLabel(LotusRecordReader& reader, char& prefix, std::string& text);

// The day serial of the program for a Lotus day number, and back (false
// for a serial before 1 January 1900, which Lotus cannot hold).
double LotusDayToSerial(double day);
bool SerialToLotusDay(double serial, double& day);

struct ImportStage;
// Reads the records of data[0, size) into the stage (which may be null to
// check the file only). complete tells whether the EOF record was reached;
// false when the stage ran out of memory.
bool StageLotusImport(const uint8_t* data, size_t size, ImportStage* stage, bool& complete);

// Writer steps, appending to the bytes of the file.
void WriteLotusBof(std::string& out);
void WriteLotusRange(std::string& out, int32_t lastColumn, int32_t lastRow);
void WriteLotusNumber(std::string& out, int32_t row, int32_t column, double value, uint8_t format);
void WriteLotusLabel(std::string& out, int32_t row, int32_t column, char prefix, std::string_view text);
void WriteLotusEof(std::string& out);
