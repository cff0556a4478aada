// Data Interchange Format files (.dif): each tuple a worksheet row, each
// vector a column, the first tuple the heading row. The importer reads the
// whole file into the import stage before it replaces the worksheet. A
// file that is malformed after its first tuple began replaces it with what
// was read before the damage, and says so; one that is malformed before
// leaves the document as it was.
//
// The layout as the reader takes it:
// - Lines end at CR, LF or CR LF; a Ctrl-Z ends the data; a last line
//   without a line end is read; a line keeps its first 65,535 bytes.
// - The encoding, for the whole file: UTF-8 when all of it is valid UTF-8
//   (what this program writes), else each line in the OEM code page.
// - Header items of three lines (topic, "vector,value", quoted string) up
//   to the topic DATA, then data items of two lines: -1,0 BOT begins a
//   tuple and -1,0 EOD ends the data; 0,n V a number, 0,x TRUE or FALSE 1
//   or 0, NA and ERROR an empty cell; 1,0 and a quoted string a text. A
//   string that opens a quote and does not close it on its line runs on
//   over the line ends (kept in the text) to a line that ends in a quote
//   and is followed by the next item or the end of the data; the data
//   ending first is a damage of its own, told by its own message.
// - Numbers read with "." and an exponent; a field that does not read so
//   is tried with the user's decimal symbol, as older versions wrote it.
//
// The writer writes UTF-8, numbers with "." as the shortest text that
// reads back to the same double, texts (and the cells of date and time
// columns, which DIF cannot type) as their display text in double quotes,
// each double quote inside as an apostrophe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/base/bounded_strings.h"

struct ImportStage;

bool ImportDifFile(WideView path);
bool ExportDifFile(WideView path);
// Registers both with the worksheet's file dispatch.
void InitDifFileModule();

// The reader over bytes in memory, open to the tests and the fuzz target.
struct DifReader {
    const uint8_t* Data = nullptr;
    size_t Size = 0;
    size_t Position = 0;
    bool Utf8 = true;
    // The current line as UTF-8.
    std::string Line;
    int32_t Row = -1;
    int32_t Column = 0;
    ImportStage* Stage = nullptr;
    // A staging step ran out of memory.
    bool OutOfMemory = false;
    // The data ended inside a text that opened a quote.
    bool UnclosedText = false;
    // Where the current line's bytes end in the file (its line end, or the
    // rest of a line cut at its length, lies from here to Position).
    size_t LineEnd = 0;
};

void OpenDifReader(DifReader& reader, const uint8_t* data, size_t size, ImportStage* stage);
// The next line into reader.Line: false when none is left.
bool ReadDifLine(DifReader& reader);
// One header item; false when the file ends inside it.
bool ReadDifHeaderItem(DifReader& reader, bool& isData);
// One data item into the stage; false for a malformed item or the end of
// the file.
bool ReadDifDataItem(DifReader& reader, bool& endOfData);
// The whole file: false when it is malformed (or the stage ran out of
// memory, reader.OutOfMemory).
bool StageDifFile(DifReader& reader);

// Writer steps, appending to out.
void WriteDifText(std::string& out, std::u16string_view text);
void WriteDifHeaderItem(std::string& out, std::string_view topic, int32_t vector, int32_t value,
                        std::u16string_view text);
// Indicator 0: the number and the string (V); -1: 0 and the bare string
// (BOT, EOD); 1: 0 and the string in double quotes.
void WriteDifDataItem(std::string& out, int32_t indicator, double number, std::u16string_view text);
