// The simple data-file writer: a data file of the program's own format in
// its plain form (no compound file), the main stream's record frame written
// straight to disk: the start word 6326, then records of a u16 data length,
// a u16 tag and the data, little-endian. Only the records a worksheet of
// numbers and texts with widths and decimals needs; the document reader
// opens such a file like any document. The caller passes every value.
//
// The file is made under a temporary name in the target's folder and
// renamed over the target when it is closed, so a failed save leaves no
// partial file and an existing one as it was. The first failed write is
// remembered: the writes after it do nothing and CloseSimpleDataFile
// answers false (the file layer keeps the system's reason).
#pragma once

#include "app/base/bounded_strings.h"
#include "app/worksheet/matching_outputs.h"

#include <cstdint>

struct SimpleDataFileWriter;

// The tags this writer emits.
constexpr uint16_t kSimpleStartWord = 6326;
constexpr uint16_t kSimpleDateTag = 925;
constexpr uint16_t kSimplePathTag = 930;
constexpr uint16_t kSimplePlainHeaderTag = 940;
constexpr uint16_t kSimpleTextCellTag = 951;
constexpr uint16_t kSimpleNumberCellTag = 950;
constexpr uint16_t kSimpleGlobalPrecisionTag = 25;
constexpr uint16_t kSimpleDefaultWidthTag = 24;
constexpr uint16_t kSimpleColumnTag = 100;
constexpr uint16_t kSimpleColumnDecimalsTag = 112;
constexpr uint16_t kSimpleColumnWidthTag = 110;
// Written by the close: the document reader takes a file without it for
// a cut one.
constexpr uint16_t kSimpleEndTag = 999;
// A text cell keeps at most this many characters.
constexpr uint32_t kSimpleLongestText = 254;

// Creates the file (under its temporary name) and writes the start word,
// the creation time (925), the path as given (930) and the plain header
// (940). Nil when the file cannot be created or no memory could be had;
// nothing is then left open.
SimpleDataFileWriter* CreateSimpleDataFile(WideView path);
// Writes the end record (999), flushes, closes and renames the file over its target, frees the
// writer and clears the reference. False when any write, the flush or the rename failed: the
// temporary file is then removed and the target untouched. False for a nil reference.
bool CloseSimpleDataFile(SimpleDataFileWriter*& writer);

// The records; false once the writer has failed (or for a nil writer).
bool WriteTextCellRecord(SimpleDataFileWriter* writer, int32_t column, int32_t row, WideView text);
bool WriteNumberCellRecord(SimpleDataFileWriter* writer, int32_t column, int32_t row, double value,
                           int32_t decimals);
bool WriteGlobalPrecisionRecord(SimpleDataFileWriter* writer, int32_t decimals);
bool WriteDefaultWidthRecord(SimpleDataFileWriter* writer, int32_t width);
// Each writes the column record (100) first when the column is not the one
// the last column record named (none after creation), then its own.
bool WriteColumnDecimalsRecord(SimpleDataFileWriter* writer, int32_t column, int32_t decimals);
bool WriteColumnWidthRecord(SimpleDataFileWriter* writer, int32_t column, int32_t width);
// The length, the tag and the data of one record.
bool WriteTaggedRecord(SimpleDataFileWriter* writer, uint16_t tag, const uint8_t* data,
                       uint16_t length);
// The bytes as they are; the number taken (0 for a count of 0, a nil
// writer, or a writer that has failed).
uint32_t WriteRawBytes(SimpleDataFileWriter* writer, const void* data, uint32_t count);

// The writer as the matching tool's seam of the worksheet takes it.
MatchedFileWriter SimpleDataFileMatchedWriter();
