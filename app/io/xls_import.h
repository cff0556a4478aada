// Excel workbooks (.xls), read into the worksheet through the import
// stage: one sheet of a BIFF5 or BIFF8 workbook (stream "Book" or
// "WorkBook" of a compound file), or a plain BIFF2, BIFF3 or BIFF4 file,
// which is a record stream of one worksheet. Numbers, texts, booleans ("1"
// and "0"), the cached results of formulas, dates and times (as the texts
// of the user's formats), column widths and the default width are taken;
// formulas, styles, names and everything else are skipped. Cell (r, c) of
// the file becomes worksheet cell (r, c), so the file's first row gives
// the headings.
//
// The whole stream is read into memory first and every record is checked
// against it: a count, length or offset is never used before it has been
// checked against the record, the shared-string table or the stream. The
// document is replaced only when a sheet has been read whole; an encrypted
// file, a refused recalculation, a cancelled choice, a missing shared
// string or a damaged workbook leave it as it was and answer false.
//
// The shared-string table is read record by record: a CONTINUE record that
// splits a string's characters starts with the option byte of the rest of
// them (which may change the width), one that falls between strings starts
// with the next string, and formatting runs and phonetic blocks may run on
// across a boundary. Every string's start is found once, so a lookup is a
// direct step.
//
// 8-bit texts of BIFF8 are the low bytes of UTF-16 (Latin-1); those of
// BIFF2 to BIFF5 are in the code page of the workbook's CODEPAGE record
// when the system knows it, else in the system code page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/base/bounded_strings.h"

struct ImportStage;

bool ImportXlsFile(WideView path);
// Registers the reader with the worksheet's file dispatch.
void InitXlsImportModule();

// How a read ended. Only Read puts anything into the document.
enum class BiffOutcome : uint8_t {
    Read,
    NotBiff,             // not a BIFF stream, or damaged: message 254
    Encrypted,           // FILEPASS: message 250 shown
    Refused,             // the recalculation question answered No
    Cancelled,           // the sheet choice cancelled
    SharedStringFailed,  // message 9001 shown
    OutOfMemory,         // message shown
};

// The stream versions of a compound file.
constexpr uint16_t kBiff5Version = 0x0500;
constexpr uint16_t kBiff8Version = 0x0600;

// One record of a stream in memory: its identifier and its body, which
// lies whole inside the stream.
struct BiffRecord {
    uint16_t Id = 0;
    uint32_t Length = 0;
    const uint8_t* Body = nullptr;
};

struct BiffCursor {
    const uint8_t* Data = nullptr;
    size_t Size = 0;
    size_t Position = 0;
    BiffRecord Current;
};
// The next record; false at the end of the stream or when a record's body
// runs past it.
bool NextBiffRecord(BiffCursor& cursor);
// The next count bytes of the current record's body from offset into the
// buffer, at most capacity of them (the rest is dropped); answers how many
// were copied, fewer when the body ends first.
uint32_t ReadBiffRecord(const BiffRecord& record, uint32_t offset, uint32_t count, uint8_t* buffer,
                        uint32_t capacity);

// The shared strings of a BIFF8 workbook: the bytes of the SST record and
// its CONTINUE records, where each record began, and where each string
// starts.
struct SharedStringTable {
    std::vector<uint8_t> Bytes;
    std::vector<uint32_t> Boundaries;  // starts of the CONTINUE bodies in Bytes
    std::vector<uint32_t> Starts;      // one per string that could be read
    std::vector<uint32_t> StartSegments; // per string: the first boundary after its start
    uint32_t TotalCount = 0;
    uint32_t UniqueCount = 0;
    bool Present = false;
};
// Finds the start of every string of the collected bytes (up to the unique
// count, and only strings that lie whole within the bytes).
void IndexSharedStrings(SharedStringTable& table);
// True with the text of string k, cut at the capacity; false when there is
// no table or k lies beyond the strings read.
bool GetSstString(const SharedStringTable& table, uint32_t k, WideSpan text);

// The readers over a stream in memory. A null stage reads and checks
// without keeping anything, asking nothing and showing nothing: of several
// sheets it reads the first (the fuzz targets). Messages of their own
// (encryption, the recalculation question, a missing shared string) are
// shown by them; message 254 for NotBiff is the caller's.
BiffOutcome ReadBiffWorkbook(uint16_t version, const uint8_t* data, size_t size, ImportStage* stage);
BiffOutcome ReadBiffWorksheetFile(const uint8_t* data, size_t size, ImportStage* stage);

// The day serial of the program for a spreadsheet day number: 1 is
// 1 January 1900, the fictitious 29 February 1900 (60) is skipped over,
// and date1904 counts from 1 January 1904.
double SpreadsheetDayToSerial(double value, bool date1904);
// The number an RK value stands for, and its decimals (0, 2 or -1 for
// automatic).
double DecodeRk(uint32_t rk, int32_t& decimals);
