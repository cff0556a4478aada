// Symbolic-link files (.slk): records of fields separated by ";", one a
// line. Cell (X, Y) of the file is column X - 1 and row Y - 1, so the
// file's first row is the heading row. The importer reads the whole file
// into the import stage before the worksheet is replaced.
//
// The layout as the reader takes it:
// - Lines end at CR, LF or CR LF; a Ctrl-Z ends the data; a last line
//   without a line end is read; a line keeps its first 65,535 bytes.
// - Fields split at ";"; a doubled ";" is one ";" of the field; the bytes
//   of an escape group are never split.
// - C: X and Y the position (they stay for later records), K the value; F:
//   X and Y, P the picture for the next value; F;W first last width; P;P a
//   picture; E the end. Other records are ignored.
// - Texts: plain bytes in the system code page, or in UTF-8 when the
//   whole file is valid UTF-8 (as other programs write it); escape groups: ESC "N",
//   an accent ("@".."O") and a letter, the accented letter; ESC, a
//   character h and a character l from "0".."?", the character
//   (h - 32) x 16 + (l - 48) (the writer's form, h "N" included); ESC, m,
//   h, l with h not from "0".."?", the same character (older writers).
// - A value under a date or time picture is the spreadsheet's day number
//   (1 = 1 January 1900, counting a 29 February 1900) and becomes a date,
//   time or date-and-time column's value.
//
// The writer writes ASCII and escape groups only; characters from U+0E00
// on, whose group does not fit in bytes, become "?" and the export says
// in how many cells.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/bounded_strings.h"

struct ImportStage;

bool ImportSylkFile(WideView path);
bool ExportSylkFile(WideView path);
// Registers both with the worksheet's file dispatch.
void InitSylkFileModule();

struct SylkPicture {
    int32_t Number = 0;
    bool Date = false;
    bool Time = false;
};
using SylkPictureList = std::vector<SylkPicture>;

// The reader over bytes in memory, open to the tests and the fuzz target.
struct SylkReader {
    int32_t Column = 1;
    int32_t Row = 1;
    bool DateMark = false;
    bool TimeMark = false;
    SylkPictureList Pictures;
    int32_t PictureCounter = 0;
    ImportStage* Stage = nullptr;
    bool OutOfMemory = false;
    // Plain bytes are UTF-8 (else the system code page).
    bool Utf8 = false;
    // Columns already staged as date, time or date-and-time columns.
    std::vector<uint8_t> TypedColumns;
    // The widths the F;W records gave (0: none), staged once at the end.
    std::vector<int16_t> Widths;
};

// Reads every record of the bytes into the stage: false when the stage
// ran out of memory.
bool StageSylkFile(SylkReader& reader, const uint8_t* data, size_t size);
// The fields of one line, split as above.
std::vector<std::string> SplitSylkFields(std::string_view line);
void ReadSylkCellRecord(SylkReader& reader, const std::vector<std::string>& fields);
void ReadSylkFormatRecord(SylkReader& reader, const std::vector<std::string>& fields);
void ReadSylkPictureRecord(SylkReader& reader, const std::vector<std::string>& fields);
void AddSylkPicture(SylkReader& reader, std::string_view picture);
void SelectSylkPicture(SylkReader& reader, int32_t number);
void FreeSylkPictures(SylkReader& reader);
// The text of a value's bytes, escape groups decoded.
std::u16string DecodeSylkText(std::string_view bytes, bool utf8 = false);

// Appends the text in double quotes (double quotes inside as apostrophes,
// ";" doubled, escapes as above); true when every character was written
// as it is.
bool WriteSylkText(std::string& out, std::u16string_view text);
// The colour tag of a colour index 0..15 ("[Blue]"); empty for any other.
std::string_view GetSylkColourTag(int32_t index);
