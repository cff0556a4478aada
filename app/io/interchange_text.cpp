#include "app/io/interchange_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <new>

#include "app/base/file_error.h"
#include "app/base/file_layer.h"
#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/number_parse.h"
#include "app/base/sorting.h"
#include "app/io/import_stage.h"
#include "app/io/io_services.h"
#include "app/io/text_file.h"
#include "lang/base_ids.h"
#include "platform/files.h"

namespace {

// ReadFile takes a 32-bit count: a whole file is read in pieces.
constexpr uint32_t kReadPiece = 1u << 30;
constexpr size_t kFlushSize = 1u << 20;

void ShowCreateError(WideView path, uint32_t error)
{
    SetFileError(kSystemFileError, error);
    FixedString<kMessageCapacity> reason;
    FormatLastFileError(reason);
    ShowFileErrorMessage(IDS_FILE_NOT_CREATED, ImportOwnerWindow(), reason, path);
}

} // namespace

struct InterchangeWriter {
    FileRecord* File = nullptr;
    std::string Bytes;
    bool Failed = false;
    uint32_t Error = 0;
};

namespace {

constexpr CursorKind kHourglassCursor = 2;

void ShowInterchangeOpenError(WideView path, uint32_t reason)
{
    if (reason == ERROR_NOT_ENOUGH_MEMORY) {
        ShowOutOfMemoryError(ImportOwnerWindow());
        return;
    }
    SetFileError(kSystemFileError, reason);
    FixedString<kMessageCapacity> text;
    FormatLastFileError(text);
    ShowFileErrorMessage(IDS_FILE_NOT_OPENED, ImportOwnerWindow(), text, path);
}

} // namespace

bool ImportInterchangeFile(WideView path, int32_t status,
                           const std::function<bool(const std::vector<uint8_t>&, ImportStage*)>& read)
{
    std::vector<uint8_t> bytes;
    uint32_t reason = 0;
    const CursorKind cursor = SetCursorKind(kHourglassCursor);
    if (!ReadWholeFile(path, bytes, reason)) {
        SetCursorKind(cursor);
        ShowInterchangeOpenError(path, reason);
        return false;
    }
    ImportStage* stage = CreateImportStage();
    if (!stage) {
        SetCursorKind(cursor);
        return false;
    }
    BeginLongOperation(status, false);
    const bool staged = read(bytes, stage);
    EndLongOperation();
    SetCursorKind(cursor);
    if (!staged) {
        DiscardImportStage(stage);
        return false;
    }
    return CommitImportStage(stage, path);
}

bool NextInterchangeLine(const uint8_t* data, size_t size, size_t& position, std::string_view& line)
{
    if (position >= size) return false;
    const size_t start = position;
    size_t end = start;
    while (end < size && data[end] != 13 && data[end] != 10 && data[end] != 26) ++end;
    line = std::string_view(reinterpret_cast<const char*>(data) + start, std::min(end - start, kInterchangeLineBytes));
    if (end >= size) {
        position = size;
    } else if (data[end] == 26) {
        position = size;
    } else if (data[end] == 13 && end + 1 < size && data[end + 1] == 10) {
        position = end + 2;
    } else {
        position = end + 1;
    }
    return true;
}

void AppendInterchangeNumber(std::string& out, double value)
{
    char buffer[64];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (r.ec != std::errc()) return;
    out.append(buffer, r.ptr);
}

bool ReadInterchangeNumber(std::string_view field, double& value)
{
    while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
    while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
    if (field.empty()) return false;
    std::string_view digits = field;
    if (digits.front() == '+') digits.remove_prefix(1);
    // from_chars would take "inf" and "nan": only digits, a point and an
    // exponent are a number here.
    bool plain = !digits.empty();
    for (const char c : digits) {
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+')) plain = false;
    }
    if (plain) {
        double parsed = 0;
        const std::from_chars_result r = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
        if (r.ec == std::errc() && r.ptr == digits.data() + digits.size() && std::isfinite(parsed)) {
            value = parsed;
            return true;
        }
    }
    if (field.size() > 263) return false;
    std::u16string wide(field.begin(), field.end());
    bool ok = false;
    const double parsed = TextToReal(1, WideView(std::u16string_view(wide)), ok);
    if (!ok || !std::isfinite(parsed)) return false;
    value = parsed;
    return true;
}

bool StageInterchangeText(ImportStage* stage, int32_t column, int32_t row, std::u16string_view text)
{
    bool quote = text.empty() || text.front() == u'"' || text.front() == u'\'';
    if (!quote && text.size() <= 263) {
        bool ok = false;
        TextToReal(1, WideView(text), ok);
        quote = ok;
    }
    if (!quote) return StageImportedText(stage, column, row, WideView(text));
    // A text that reads as a number, or starts with a quote, goes in
    // double quotes: the entry keeps what lies between as a text.
    std::u16string quoted;
    quoted.reserve(text.size() + 2);
    quoted += u'"';
    quoted += text;
    quoted += u'"';
    return StageImportedText(stage, column, row, WideView(std::u16string_view(quoted)));
}

InterchangeWriter* BeginInterchangeFile(WideView path)
{
    FileRecord* file = CreateDiskFile(path, false);
    if (!file) {
        ShowFileCreateError(ImportOwnerWindow(), path);
        return nullptr;
    }
    InterchangeWriter* writer = new (std::nothrow) InterchangeWriter;
    if (!writer) {
        AbandonDiskFile(file);
        ShowOutOfMemoryError(ImportOwnerWindow());
        return nullptr;
    }
    writer->File = file;
    return writer;
}

std::string& InterchangeBytes(InterchangeWriter* writer) { return writer->Bytes; }

void FlushInterchangeBytes(InterchangeWriter* writer, bool always)
{
    if (!always && writer->Bytes.size() < kFlushSize) return;
    size_t done = 0;
    while (!writer->Failed && done < writer->Bytes.size()) {
        const uint32_t piece = static_cast<uint32_t>(std::min<size_t>(writer->Bytes.size() - done, kReadPiece));
        if (WriteFileBytes(writer->File, reinterpret_cast<const uint8_t*>(writer->Bytes.data() + done), piece) !=
            piece) {
            writer->Failed = true;
            writer->Error = GetLastError();
            if (!writer->Error) writer->Error = ERROR_WRITE_FAULT;
        }
        done += piece;
    }
    writer->Bytes.clear();
}

bool FinishInterchangeFile(InterchangeWriter*& writer, WideView path)
{
    FlushInterchangeBytes(writer, true);
    uint32_t error = writer->Error;
    if (writer->Failed) {
        AbandonDiskFile(writer->File);
    } else if (!CloseDiskFile(writer->File)) {
        error = GetLastError();
        if (!error) error = ERROR_WRITE_FAULT;
    }
    delete writer;
    writer = nullptr;
    if (error) {
        ShowCreateError(path, error);
        return false;
    }
    return true;
}

void AppendUtf16ToUtf8(std::string& out, std::u16string_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
}

namespace {

// The length of the valid UTF-8 sequence at data[i] with its code point,
// or 0.
size_t Utf8Sequence(const uint8_t* data, size_t size, size_t i, uint32_t& c)
{
    const uint8_t b = data[i];
    if (b < 0x80) {
        c = b;
        return 1;
    }
    size_t n = 0;
    uint32_t lowest = 0;
    if ((b & 0xE0) == 0xC0) {
        n = 2, c = b & 0x1F, lowest = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        n = 3, c = b & 0x0F, lowest = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        n = 4, c = b & 0x07, lowest = 0x10000;
    } else {
        return 0;
    }
    if (i + n > size) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((data[i + k] & 0xC0) != 0x80) return 0;
        c = (c << 6) | (data[i + k] & 0x3F);
    }
    if (c < lowest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return n;
}

} // namespace

bool IsValidUtf8(const uint8_t* data, size_t size)
{
    uint32_t c = 0;
    for (size_t i = 0; i < size;) {
        const size_t n = Utf8Sequence(data, size, i, c);
        if (!n) return false;
        i += n;
    }
    return true;
}

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    const uint8_t* data = reinterpret_cast<const uint8_t*>(text.data());
    uint32_t c = 0;
    for (size_t i = 0; i < text.size();) {
        size_t n = Utf8Sequence(data, text.size(), i, c);
        if (!n) {
            c = 0xFFFD;
            n = 1;
        }
        if (c >= 0x10000) {
            out.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(char16_t(c));
        }
        i += n;
    }
    return out;
}
