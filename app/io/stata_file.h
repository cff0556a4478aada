// Stata data sets (.dta) in the binary layout of releases 111 to 115,
// least significant byte first. One worksheet column per variable, the
// names as headings, one row per observation; display formats become
// column types, widths, alignments and decimals; variable labels become
// labels of the named variables; the data label becomes the document's
// title. Value labels, the sort order, characteristics and the time stamp
// are not read, and Stata files are never written.
//
// The whole file is checked before anything is staged: the release and
// byte order, every type code defined (1-244 strings, 251-255 numbers),
// the dictionary and expansion fields inside the file, and room in the
// file for every value the header counts. A file that fails any check is
// refused with message 2962 and the document stays as it was; so does an
// XML-tagged file (its first byte "<"). Only a read the staged sheet
// completed (or the user ended with Esc) replaces the document.
//
// Encoding, decided once per file: every text (names, labels, string
// values, the data label) is read as UTF-8 when all of them are valid
// UTF-8, else in the system code page.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/base/bounded_strings.h"

struct ImportStage;

// The data type codes: a string of Width bytes for the codes 1 to 244, a
// number of Width bytes for 251 to 255, stored when it lies in [Low,
// High] (anything outside is one of Stata's missing values and leaves the
// cell empty). Codes 0 and 245 to 250 are not defined.
enum StataValueKind : uint8_t {
    kStataUndefined = 0,
    kStataString = 1,
    kStataByte = 2,
    kStataInt = 3,
    kStataLong = 4,
    kStataFloat = 5,
    kStataDouble = 6,
};
struct StataTypeCode {
    uint8_t Code;
    StataValueKind Kind;
    uint8_t Width;
    double Low;
    double High;
};
extern const StataTypeCode kStataNumericTypes[5];
// The entry of a type code (Width the string's length for 1 to 244); a
// kStataUndefined entry for the codes without a width.
StataTypeCode StataTypeOf(uint8_t code);

// The display kinds a %t or %d format gives, and how a value of that kind
// is stored: as a day serial of a date column (DaySerial) from Scale
// units since 1960 (the value is multiplied by Scale, whole days kept),
// or as the number 1960 + value / PerYear with Decimals decimals.
struct StataDisplayKind {
    char Kind;
    bool DaySerial;
    double Scale;
    double PerYear;
    int8_t Decimals;
};
extern const StataDisplayKind kStataDisplayKinds[7];
// The program's day serial of 1 January 1960.
constexpr double kStataEpochSerial = 58074.0;

// What a display format gives its column (-1: left as it is).
struct StataColumnFormat {
    int8_t Alignment = -1;
    int8_t Type = -1;
    int16_t Width = -1;
    int8_t Decimals = -1;
    char DisplayKind = 0;
};
// Reads a display format such as "%9.2f", "%-12s" or "%td" (at most
// length bytes, ended at a zero byte).
StataColumnFormat ReadStataDisplayFormat(const char* format, size_t length);

// Stores one numeric value in column c, row r of the stage according to
// the column's display kind (0: a plain number, automatic decimals).
bool StoreStataValue(ImportStage* stage, int32_t column, int32_t row, char displayKind, double value);

enum StataReadResult : uint8_t {
    kStataReadDone = 0,     // read to the end, or ended with Esc
    kStataReadRefused = 1,  // not a data set this reader reads (message 2962)
    kStataReadNoMemory = 2, // the stage ran out of memory (message shown)
};
// Reads a binary data set held in memory into the stage. Shows nothing
// for a refused file; the caller shows message 2962.
StataReadResult ReadStataBinaryFile(const uint8_t* data, size_t size, ImportStage* stage);

// The file-type 11 reader: true when the document now holds the data set.
bool ImportStataFile(WideView path);
// Registers the reader with the worksheet's file dispatch.
void InitStataFileModule();
