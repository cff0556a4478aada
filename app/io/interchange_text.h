// What the readers and writers of the line-based interchange formats (DIF
// and SYLK) share: the whole file read into memory, its lines as the file
// layer cuts them, numbers written so that any program reads them back to
// the same double, and a writer that replaces the target only when every
// byte went out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/bounded_strings.h"

// A line holds at most this many bytes; the rest of a longer line is
// skipped.
constexpr size_t kInterchangeLineBytes = 65535;

struct ImportStage;
// The frame of an import: the whole file read under the hourglass (a file
// that cannot be read gets the file layer's message), a stage made, the
// bytes staged by read under the status text, and the stage put into the
// worksheet. A failed read discards the stage; why it failed is for read's
// caller to say. False when nothing was imported.
bool ImportInterchangeFile(WideView path, int32_t status,
                           const std::function<bool(const std::vector<uint8_t>&, ImportStage*)>& read);

// The next line from position: CR, LF and CR LF each end one, as does a
// Ctrl-Z, which also ends the data (position then stands at size); a last
// line without a line end is a line. False when no line is left.
bool NextInterchangeLine(const uint8_t* data, size_t size, size_t& position, std::string_view& line);

// The shortest text with "." that reads back as the same double (an
// exponent where that is shorter).
void AppendInterchangeNumber(std::string& out, double value);
// A number field: with ".", an exponent allowed, blanks around; when that
// fails, with the user's decimal symbol (files older versions wrote).
bool ReadInterchangeNumber(std::string_view field, double& value);

// A text value of the file (its quotes taken off) staged as a text, never
// as a number, and whole: the quotes that keep it text are added only when
// the text would otherwise read as something else. False when the stage
// ran out of memory.
bool StageInterchangeText(ImportStage* stage, int32_t column, int32_t row, std::u16string_view text);

// The bytes of an export, written through the file layer's replacing write.
struct InterchangeWriter;
InterchangeWriter* BeginInterchangeFile(WideView path);
std::string& InterchangeBytes(InterchangeWriter* writer);
// Writes what was gathered when it has grown large.
void FlushInterchangeBytes(InterchangeWriter* writer, bool always);
// Writes the rest and puts the file in place: false, after message 920
// with the path, when a write or the replace failed (the old file stays).
bool FinishInterchangeFile(InterchangeWriter*& writer, WideView path);

// UTF-16 to UTF-8 and back, invalid units becoming U+FFFD.
void AppendUtf16ToUtf8(std::string& out, std::u16string_view text);
bool IsValidUtf8(const uint8_t* data, size_t size);
std::u16string Utf8ToUtf16(std::string_view text);
