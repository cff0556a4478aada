#include "app/io/text_file.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "app/base/code_page.h"
#include "app/base/file_error.h"
#include "app/base/file_layer.h"
#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/number_parse.h"
#include "app/base/sheet_dimensions.h"
#include "app/base/sorting.h"
#include "app/base/ui_strings.h"
#include "app/formula/formula_compiler.h"
#include "app/formula/value_stack.h"
#include "app/io/import_stage.h"
#include "app/io/io_services.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/cell_evaluator.h"
#include "app/worksheet/column_properties.h"
#include "app/worksheet/file_dispatch.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/base_ids.h"
#include "lang/io_ids.h"
#include "platform/files.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Long-operation kinds of the status bar.
constexpr int32_t kImportingStatus = 3;
constexpr int32_t kExportingStatus = 4;
constexpr int32_t kExaminingStatus = 8;
constexpr CursorKind kHourglassCursor = 2;

constexpr uint32_t kDefaultBlockSize = 1u << 20;
// ReadFile takes a 32-bit count: a whole image is read in pieces.
constexpr uint32_t kReadPiece = 1u << 30;
constexpr size_t kExportFlushSize = 1u << 20;

constexpr int kEndOfImage = -1;

int LoadWindow(TextImage& image, uint64_t position)
{
    if (position >= image.Size || !image.File || image.ReadFailed || image.Block.empty()) {
        return kEndOfImage;
    }
    bool ok = SeekTextFile(image.File, position);
    uint32_t got = 0;
    if (ok) {
        const uint64_t left = image.Size - position;
        const uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(left, image.Block.size()));
        got = ReadTextFileBytes(image.File, image.Block.data(), want, ok);
    }
    if (!ok || got == 0) {
        image.ReadFailed = true;
        image.ReadError = ok ? ERROR_HANDLE_EOF : GetLastError();
        image.WindowLength = 0;
        return kEndOfImage;
    }
    image.Window = image.Block.data();
    image.WindowStart = position;
    image.WindowLength = got;
    return image.Window[0];
}

// The byte at position, or kEndOfImage at and beyond the end.
inline int ImageByte(TextImage& image, uint64_t position)
{
    const uint64_t offset = position - image.WindowStart;
    if (offset < image.WindowLength && position < image.Size) return image.Window[offset];
    return LoadWindow(image, position);
}

void AppendUtf8(std::string& out, uint32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// UTF-16 units to UTF-8; a lone surrogate becomes U+FFFD. pending holds a
// high surrogate left over from the previous piece (0: none).
void AppendUtf16AsUtf8(std::string& out, const char16_t* units, size_t count, char16_t& pending)
{
    for (size_t i = 0; i < count; ++i) {
        // A run of ASCII (numbers, most texts) goes in at once, a byte for
        // each unit.
        if (!pending && units[i] < 0x80) {
            size_t end = i + 1;
            while (end < count && units[end] < 0x80) ++end;
            const size_t at = out.size();
            out.resize(at + (end - i));
            for (size_t k = i; k < end; ++k) out[at + (k - i)] = static_cast<char>(units[k]);
            i = end - 1;
            continue;
        }
        const char16_t u = units[i];
        if (pending) {
            if (u >= 0xDC00 && u <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((uint32_t(pending) - 0xD800) << 10) + (u - 0xDC00));
                pending = 0;
                continue;
            }
            AppendUtf8(out, 0xFFFD);
            pending = 0;
        }
        if (u >= 0xD800 && u <= 0xDBFF) {
            pending = u;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, u);
        }
    }
}

// How many bytes from position on, in whole words of eight, lie in the
// window and are ASCII.
uint64_t AsciiWordsInWindow(const TextImage& image, uint64_t position)
{
    const uint64_t offset = position - image.WindowStart;
    if (position < image.WindowStart || offset >= image.WindowLength || position >= image.Size) return 0;
    const uint64_t room = std::min(image.WindowLength - offset, image.Size - position);
    const uint8_t* bytes = image.Window + offset;
    uint64_t n = 0;
    for (; n + 8 <= room; n += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + n, sizeof word);
        if ((word & 0x8080808080808080u) != 0) break;
    }
    return n;
}

// Valid UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF)
// from position to the end of the image.
bool ImageIsUtf8(TextImage& image, uint64_t position)
{
    uint64_t p = position;
    for (;;) {
        const int b = ImageByte(image, p);
        if (b == kEndOfImage) return true;
        if (b < 0x80) {
            ++p;
            p += AsciiWordsInWindow(image, p);
            continue;
        }
        Utf8Lead rule;
        if (!ReadUtf8Lead(static_cast<uint8_t>(b), rule)) return false;
        for (uint32_t k = 1; k <= rule.following; ++k) {
            const int c = ImageByte(image, p + k);
            if (c == kEndOfImage) return false;
            if (k == 1 ? (c < rule.low || c > rule.high) : (c & 0xC0) != 0x80) return false;
        }
        p += 1 + rule.following;
    }
}

// Replaces the image by its UTF-8 conversion, held in memory.
bool ConvertImage(TextImportWork& work, uint32_t& reason)
{
    TextImage& image = work.Image;
    std::string out;
    try {
        out.reserve(static_cast<size_t>(std::min<uint64_t>(image.Size, uint64_t(1) << 30)) + 16);
        char16_t pending = 0;
        char16_t units[4096];
        uint64_t p = image.Begin;
        if (work.Encoding == kTextUtf16Little || work.Encoding == kTextUtf16Big) {
            const bool big = work.Encoding == kTextUtf16Big;
            for (;;) {
                size_t n = 0;
                while (n < 4096) {
                    const int a = ImageByte(image, p);
                    const int b = a == kEndOfImage ? kEndOfImage : ImageByte(image, p + 1);
                    if (b == kEndOfImage) break; // an odd last byte is not a character
                    units[n++] = big ? char16_t((a << 8) | b) : char16_t((b << 8) | a);
                    p += 2;
                }
                if (n == 0) break;
                AppendUtf16AsUtf8(out, units, n, pending);
            }
        } else {
            char bytes[4096];
            for (;;) {
                uint32_t n = 0;
                while (n < 4096) {
                    const int a = ImageByte(image, p);
                    if (a == kEndOfImage) break;
                    // A zero would end the conversion's source text.
                    bytes[n++] = a == 0 ? ' ' : static_cast<char>(a);
                    ++p;
                }
                if (n == 0) break;
                WCHAR wide[4096 + 1];
                AnsiBytesToWide(AnsiView(bytes, n), n, WideSpan(wide, n + 1));
                AppendUtf16AsUtf8(out, reinterpret_cast<const char16_t*>(wide), StringLength(WideView(wide, n + 1)),
                                  pending);
            }
        }
        if (pending) AppendUtf8(out, 0xFFFD);
    } catch (const std::bad_alloc&) {
        reason = ERROR_NOT_ENOUGH_MEMORY;
        return false;
    }
    if (image.ReadFailed) {
        reason = image.ReadError;
        return false;
    }
    image.Converted = std::move(out);
    image.Owned.reset();
    image.Block.clear();
    image.Window = reinterpret_cast<const uint8_t*>(image.Converted.data());
    image.WindowStart = 0;
    image.WindowLength = image.Converted.size();
    image.Size = image.Converted.size();
    image.Begin = 0;
    return true;
}

bool DecideEncoding(TextImportWork& work, uint32_t& reason)
{
    TextImage& image = work.Image;
    const int b0 = ImageByte(image, 0);
    const int b1 = ImageByte(image, 1);
    const int b2 = ImageByte(image, 2);
    if (b0 == 0xEF && b1 == 0xBB && b2 == 0xBF) {
        work.Encoding = kTextUtf8Mark;
        image.Begin = 3;
    } else if (b0 == 0xFF && b1 == 0xFE) {
        work.Encoding = kTextUtf16Little;
        image.Begin = 2;
    } else if (b0 == 0xFE && b1 == 0xFF) {
        work.Encoding = kTextUtf16Big;
        image.Begin = 2;
    } else {
        work.Encoding = kTextUtf8;
        image.Begin = 0;
    }
    if (work.Encoding == kTextUtf8 && !ImageIsUtf8(image, 0)) work.Encoding = kTextCodePage;
    if (image.ReadFailed) {
        reason = image.ReadError;
        return false;
    }
    if (work.Encoding >= kTextUtf16Little) return ConvertImage(work, reason);
    return true;
}

inline bool IsLineEnd(int b) { return b == 13 || b == 10 || b == 26; }

// Bytes that read as spaces.
inline int MapControl(int b)
{
    return (b == 0 || b == 7 || b == 8 || b == 12 || b == 27 || b == 127) ? ' ' : b;
}

inline bool SeparatorAt(TextImportWork& work, uint64_t p)
{
    for (uint32_t k = 0; k < work.SeparatorLength; ++k) {
        if (ImageByte(work.Image, p + k) != static_cast<uint8_t>(work.Separator[k])) return false;
    }
    return true;
}

// Consumes the line end at p (CR, LF, CR LF, LF CR or Ctrl-Z).
void SkipLineEnd(TextImportWork& work, uint64_t& p)
{
    const int b = ImageByte(work.Image, p);
    if (b == kEndOfImage) return;
    ++p;
    if (b == 13 || b == 10) {
        const int next = ImageByte(work.Image, p);
        if ((b == 13 && next == 10) || (b == 10 && next == 13)) ++p;
    }
}

// A field being copied into a string: leading spaces skipped, at most a
// cell's units kept, never part of a character.
struct FieldCopy {
    std::string& Out;
    size_t Start;
    uint32_t Units = 0;
    bool Leading = true;
    bool Keeping = true;
    bool Full = false;

    FieldCopy(std::string& out) : Out(out), Start(out.size()) {}
    void Add(int b)
    {
        if ((b & 0xC0) == 0x80) {
            if (Keeping) Out.push_back(static_cast<char>(b));
            return;
        }
        if (Leading) {
            if (b == ' ') return;
            Leading = false;
        }
        const uint32_t units = b >= 0xF0 ? 2 : 1;
        if (Full || Units + units > kNameLength) {
            Full = true;
            Keeping = false;
            return;
        }
        Keeping = true;
        Units += units;
        Out.push_back(static_cast<char>(b));
    }
    void Finish()
    {
        while (Out.size() > Start && Out.back() == ' ') Out.pop_back();
    }
};

// The closing double quote of a field opened just before q, or UINT64_MAX.
// The scan is a chain that steps over a doubled quote as one unit: a failed
// scan from f passes every byte at or after f that is not a quote, so a
// later scan that reaches such a byte will fail too, and stops there. That
// keeps a file full of unclosed quotes linear.
uint64_t FindClosingQuote(TextImportWork& work, uint64_t q)
{
    uint64_t i = q;
    for (;;) {
        const int b = ImageByte(work.Image, i);
        if (b == kEndOfImage) break;
        if (b == '"') {
            const int next = ImageByte(work.Image, i + 1);
            if (next == '"') {
                i += 2;
                continue;
            }
            if (next == kEndOfImage || IsLineEnd(next) || SeparatorAt(work, i + 1)) return i;
            ++i;
            continue;
        }
        if (i >= work.QuoteScanFailedFrom) break;
        ++i;
    }
    work.QuoteScanFailedFrom = std::min(work.QuoteScanFailedFrom, q);
    return UINT64_MAX;
}

// The closing single quote of a field opened just before q, within the
// line, or UINT64_MAX.
uint64_t FindClosingApostrophe(TextImportWork& work, uint64_t q)
{
    for (uint64_t i = q;; ++i) {
        const int b = ImageByte(work.Image, i);
        if (b == kEndOfImage || IsLineEnd(b)) return UINT64_MAX;
        if (b == '\'') {
            const int next = ImageByte(work.Image, i + 1);
            if (next == kEndOfImage || IsLineEnd(next) || SeparatorAt(work, i + 1)) return i;
        }
    }
}

bool ReadDelimitedLine(TextImportWork& work)
{
    uint64_t p = work.Position;
    if (ImageByte(work.Image, p) == kEndOfImage) return false;
    // An apostrophe scan that failed reached the line end: any later one on
    // this line fails as well.
    uint64_t apostropheFailedFrom = UINT64_MAX;
    int b = ImageByte(work.Image, p);
    if (IsLineEnd(b)) {
        SkipLineEnd(work, p);
        work.Position = p;
        return true;
    }
    for (;;) {
        FieldCopy copy(work.Line);
        // Fields past the column table are read over but not kept.
        const bool kept = work.FieldEnds.size() < static_cast<size_t>(kTextImportColumns);
        if (!kept) {
            copy.Full = true;
            copy.Keeping = false;
        }
        b = ImageByte(work.Image, p);
        uint64_t close = UINT64_MAX;
        if (b == '"') {
            close = FindClosingQuote(work, p + 1);
            if (close != UINT64_MAX) {
                for (uint64_t i = p + 1; i < close; ++i) {
                    const int c = ImageByte(work.Image, i);
                    // The first of a doubled quote stands for both; a lone
                    // quote (one the scan passed) is kept with what follows.
                    if (c == '"' && ImageByte(work.Image, i + 1) == '"') ++i;
                    if (c != 26) copy.Add(MapControl(c));
                }
            }
        } else if (b == '\'' && p + 1 < apostropheFailedFrom) {
            close = FindClosingApostrophe(work, p + 1);
            if (close == UINT64_MAX) {
                apostropheFailedFrom = p + 1;
            } else {
                for (uint64_t i = p + 1; i < close; ++i) copy.Add(MapControl(ImageByte(work.Image, i)));
            }
        }
        if (close != UINT64_MAX) {
            p = close + 1;
        } else {
            for (;;) {
                b = ImageByte(work.Image, p);
                if (b == kEndOfImage || IsLineEnd(b) || SeparatorAt(work, p)) break;
                copy.Add(MapControl(b));
                ++p;
            }
        }
        copy.Finish();
        if (kept) work.FieldEnds.push_back(static_cast<uint32_t>(work.Line.size()));
        // After a field: the separator, a line end or the end of the file
        // (a closing quote is always followed by one of them).
        if (SeparatorAt(work, p)) {
            p += work.SeparatorLength;
            b = ImageByte(work.Image, p);
            if (b == kEndOfImage || IsLineEnd(b)) break;
            continue;
        }
        break;
    }
    SkipLineEnd(work, p);
    work.Position = p;
    return true;
}

bool ReadFixedLine(TextImportWork& work)
{
    uint64_t p = work.Position;
    int b = ImageByte(work.Image, p);
    if (b == kEndOfImage) return false;
    // Only the first kTextColumnPositions characters are kept, each with
    // all of its bytes.
    uint32_t chars = 0;
    bool keep = false;
    while (b != kEndOfImage && !IsLineEnd(b)) {
        if ((b & 0xC0) != 0x80) {
            keep = chars < kTextColumnPositions;
            if (keep) {
                work.CharStarts.push_back(static_cast<uint32_t>(work.Line.size()));
                ++chars;
            }
        }
        if (keep) work.Line.push_back(static_cast<char>(MapControl(b)));
        ++p;
        b = ImageByte(work.Image, p);
    }
    work.CharStarts.push_back(static_cast<uint32_t>(work.Line.size()));
    SkipLineEnd(work, p);
    work.Position = p;
    return true;
}

inline bool ColumnBit(const TextImportWork& work, uint32_t p)
{
    return p < kTextColumnPositions && ((work.ColumnSet[p >> 6] >> (p & 63)) & 1u) != 0;
}

void AppendUtf8AsUtf16(std::u16string& out, const std::string& text)
{
    for (size_t i = 0; i < text.size();) {
        const uint8_t b = static_cast<uint8_t>(text[i]);
        uint32_t c = b;
        int more = 0;
        if (b >= 0xF0) {
            c = b & 0x07;
            more = 3;
        } else if (b >= 0xE0) {
            c = b & 0x0F;
            more = 2;
        } else if (b >= 0xC0) {
            c = b & 0x1F;
            more = 1;
        }
        ++i;
        for (int k = 0; k < more && i < text.size(); ++k, ++i) c = (c << 6) | (uint8_t(text[i]) & 0x3F);
        if (c >= 0x10000) {
            out.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(char16_t(c));
        }
    }
}

} // namespace

bool GetTextFileSize(HANDLE file, uint64_t& size)
{
    LARGE_INTEGER s{};
    if (!GetFileSizeEx(file, &s) || s.QuadPart < 0) return false;
    size = static_cast<uint64_t>(s.QuadPart);
    return true;
}

bool SeekTextFile(HANDLE file, uint64_t position)
{
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<int64_t>(position);
    LARGE_INTEGER at{};
    return SetFilePointerEx(file, to, &at, FILE_BEGIN) && static_cast<uint64_t>(at.QuadPart) == position;
}

uint32_t ReadTextFileBytes(HANDLE file, uint8_t* buffer, uint32_t count, bool& ok)
{
    uint32_t total = 0;
    ok = true;
    while (total < count) {
        DWORD got = 0;
        if (!ReadFile(file, buffer + total, count - total, &got, nullptr)) {
            ok = false;
            break;
        }
        if (got == 0) break;
        total += got;
    }
    return total;
}

bool ReadWholeFile(WideView path, std::vector<uint8_t>& bytes, uint32_t& reason)
{
    reason = 0;
    const std::u16string name(path.view());
    HANDLE file = CreateFileW(reinterpret_cast<LPCWSTR>(name.c_str()), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE || !file) {
        reason = GetLastError();
        return false;
    }
    uint64_t size = 0;
    bool ok = GetTextFileSize(file, size);
    if (!ok) reason = GetLastError();
    if (ok && size >= SIZE_MAX / 2) {
        reason = ERROR_NOT_ENOUGH_MEMORY;
        ok = false;
    }
    if (ok) {
        try {
            bytes.resize(static_cast<size_t>(size));
        } catch (const std::bad_alloc&) {
            reason = ERROR_NOT_ENOUGH_MEMORY;
            ok = false;
        }
    }
    uint64_t done = 0;
    while (ok && done < size) {
        const uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(size - done, kReadPiece));
        const uint32_t got = ReadTextFileBytes(file, bytes.data() + done, want, ok);
        if (!ok || got == 0) {
            reason = ok ? ERROR_HANDLE_EOF : GetLastError();
            ok = false;
            break;
        }
        done += got;
    }
    CloseHandle(file);
    if (!ok && !reason) reason = ERROR_READ_FAULT;
    return ok;
}

bool OpenTextImage(WideView path, TextImportWork& work, bool forceBlocks, uint32_t blockSize,
                   uint32_t& reason)
{
    reason = 0;
    const std::u16string name(path.view());
    HANDLE file = CreateFileW(reinterpret_cast<LPCWSTR>(name.c_str()), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE || !file) {
        reason = GetLastError();
        return false;
    }
    TextImage& image = work.Image;
    image.File = file;
    if (!GetTextFileSize(file, image.Size)) {
        reason = GetLastError();
        CloseTextImage(work);
        return false;
    }
    if (!forceBlocks && image.Size < SIZE_MAX / 2) {
        image.Owned.reset(new (std::nothrow) uint8_t[static_cast<size_t>(image.Size) + 1]);
    }
    if (image.Owned) {
        uint64_t done = 0;
        while (done < image.Size) {
            const uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(image.Size - done, kReadPiece));
            bool ok = true;
            const uint32_t got = ReadTextFileBytes(file, image.Owned.get() + done, want, ok);
            if (!ok || got == 0) {
                reason = ok ? ERROR_HANDLE_EOF : GetLastError();
                CloseTextImage(work);
                return false;
            }
            done += got;
        }
        image.Window = image.Owned.get();
        image.WindowStart = 0;
        image.WindowLength = image.Size;
    } else {
        try {
            image.Block.resize(blockSize ? blockSize : kDefaultBlockSize);
        } catch (const std::bad_alloc&) {
            reason = ERROR_NOT_ENOUGH_MEMORY;
            CloseTextImage(work);
            return false;
        }
    }
    if (!DecideEncoding(work, reason)) {
        CloseTextImage(work);
        return false;
    }
    work.Position = image.Begin;
    return true;
}

bool OpenTextImageFromBytes(const uint8_t* data, size_t size, TextImportWork& work)
{
    TextImage& image = work.Image;
    image.File = nullptr;
    image.Size = size;
    image.Window = data;
    image.WindowStart = 0;
    image.WindowLength = size;
    uint32_t reason = 0;
    if (!DecideEncoding(work, reason)) return false;
    work.Position = image.Begin;
    return true;
}

void CloseTextImage(TextImportWork& work)
{
    TextImage& image = work.Image;
    if (image.File) CloseHandle(image.File);
    image = TextImage();
}

void SetTextSeparator(TextImportWork& work, WCHAR separator)
{
    // A separator that cannot stand between fields (none, a line end, a
    // quote or half a surrogate pair) falls back to the comma. A space
    // separates like any other character: each one ends a field.
    if (separator == 0 || separator == 13 || separator == 10 || separator == 26 || separator == '"' ||
        separator == '\'' || (separator >= 0xD800 && separator <= 0xDFFF)) {
        separator = u',';
    }
    work.SeparatorChar = separator;
    std::string bytes;
    AppendUtf8(bytes, separator);
    std::memset(work.Separator, 0, sizeof work.Separator);
    std::memcpy(work.Separator, bytes.data(), bytes.size());
    work.SeparatorLength = static_cast<uint32_t>(bytes.size());
}

uint8_t DetectTextLayout(TextImportWork& work)
{
    BeginLongOperation(kExaminingStatus, false);
    std::fill(work.ColumnSet.begin(), work.ColumnSet.end(), 0);
    std::vector<uint64_t> notSeparator(kTextColumnPositions / 64);
    uint32_t counter = 0;
    uint32_t longest = 0;
    uint64_t p = work.Image.Begin;
    for (;;) {
        const int b = ImageByte(work.Image, p);
        if (b == kEndOfImage) break;
        if (IsLineEnd(b)) {
            longest = std::max(longest, counter);
            counter = 0;
            SkipLineEnd(work, p);
            continue;
        }
        if ((b & 0xC0) != 0x80 && counter < kTextColumnPositions) {
            if (MapControl(b) != ' ') work.ColumnSet[counter >> 6] |= uint64_t(1) << (counter & 63);
            if (!SeparatorAt(work, p)) notSeparator[counter >> 6] |= uint64_t(1) << (counter & 63);
            ++counter;
        }
        ++p;
        if ((p & 0xFFFF) == 0) PollThrottleStep();
    }
    longest = std::max(longest, counter);
    EndLongOperation();

    if (longest == 0) return kTextLayoutDelimited;
    auto bit = [](const std::vector<uint64_t>& set, uint32_t q) { return ((set[q >> 6] >> (q & 63)) & 1u) != 0; };
    uint32_t q = longest - 1;
    while (q > 0 && !(bit(work.ColumnSet, q) && bit(notSeparator, q))) --q;
    if (q == 0) return kTextLayoutDelimited;
    for (uint32_t k = 0; k < q; ++k) {
        if (!bit(work.ColumnSet, k)) return kTextLayoutFixedWidth;
    }
    return kTextLayoutDelimited;
}

namespace {

// How many lines the proposal of a separator reads: enough to see a
// heading and the data below it, few enough to cost nothing.
constexpr uint32_t kProposalLines = 20;
constexpr WCHAR kProposedSeparators[] = {u'\t', u';', u',', u' '};

// The field count of every line of the first kProposalLines (blank lines
// aside) read with the separator, as the import would read them; 0 when
// they differ or a line has fewer than two fields.
uint32_t EqualFieldCount(TextImportWork& work, WCHAR separator)
{
    SetTextSeparator(work, separator);
    work.Position = work.Image.Begin;
    work.QuoteScanFailedFrom = UINT64_MAX;
    uint32_t fields = 0;
    for (uint32_t lines = 0; lines < kProposalLines && ReadImportLine(work);) {
        if (work.Line.empty()) continue; // nothing but separators and blanks
        ++lines;
        const uint32_t n = static_cast<uint32_t>(work.FieldEnds.size());
        if (n < 2 || (fields != 0 && n != fields)) return 0;
        fields = n;
    }
    return fields;
}

} // namespace

bool ProposeTextSeparator(TextImportWork& work, WCHAR& separator)
{
    const uint8_t mode = work.Mode;
    const WCHAR before = work.SeparatorChar;
    const uint64_t position = work.Position;
    work.Mode = kTextLayoutDelimited;
    bool found = false;
    for (const WCHAR candidate : kProposedSeparators) {
        if (EqualFieldCount(work, candidate) != 0) {
            separator = candidate;
            found = true;
            break;
        }
    }
    work.Mode = mode;
    SetTextSeparator(work, before);
    work.Position = position;
    work.QuoteScanFailedFrom = UINT64_MAX;
    work.Line.clear();
    work.FieldEnds.clear();
    return found;
}

bool ReadImportLine(TextImportWork& work)
{
    work.Line.clear();
    work.FieldEnds.clear();
    work.CharStarts.clear();
    if (work.Mode == kTextLayoutFixedWidth) return ReadFixedLine(work);
    return ReadDelimitedLine(work);
}

bool ReadImportField(TextImportWork& work, uint32_t& position)
{
    work.Field.clear();
    work.FieldWidth = 0;
    if (work.Mode != kTextLayoutFixedWidth) {
        if (position >= work.FieldEnds.size()) return false;
        const uint32_t start = position == 0 ? 0 : work.FieldEnds[position - 1];
        work.Field.assign(work.Line, start, work.FieldEnds[position] - start);
        ++position;
        return true;
    }
    const uint32_t chars = work.CharStarts.empty() ? 0 : static_cast<uint32_t>(work.CharStarts.size() - 1);
    uint32_t k = position;
    while (k < chars && !ColumnBit(work, k)) ++k;
    if (k >= chars) {
        position = k;
        return false;
    }
    const uint32_t start = k;
    while (k < chars && ColumnBit(work, k)) ++k;
    work.FieldWidth = k - start;
    FieldCopy copy(work.Field);
    for (uint32_t i = work.CharStarts[start]; i < work.CharStarts[k]; ++i) copy.Add(uint8_t(work.Line[i]));
    copy.Finish();
    if (k < chars) ++k; // the blank position that ended the field
    position = k;
    return true;
}

void FreeTextColumnNames(TextImportWork& work)
{
    work.Columns.clear();
    work.Columns.shrink_to_fit();
    work.ColumnNames.clear();
    work.ColumnNames.shrink_to_fit();
}

void ReadTextColumnNames(TextImportWork& work)
{
    FreeTextColumnNames(work);
    work.AllNumeric = true;
    work.FirstLineNamed = false;
    if (!ReadImportLine(work)) {
        work.AllNumeric = false;
        return;
    }
    NameString prefix;
    LoadUiString(IDS_GENERATED_COLUMN_NAME, prefix);
    std::vector<int32_t> flags;
    std::vector<int32_t> widths;
    uint32_t position = 0;
    while (work.ColumnNames.size() < static_cast<size_t>(kTextImportColumns) && ReadImportField(work, position)) {
        std::u16string name;
        AppendUtf8AsUtf16(name, work.Field);
        if (name.empty()) {
            FixedString<16> number;
            IntegerToText(static_cast<int32_t>(work.ColumnNames.size() + 1), number);
            name.assign(prefix.view());
            name.append(number.view());
            flags.push_back(0);
        } else {
            flags.push_back(1);
            work.FirstLineNamed = true;
            bool ok = false;
            TextToReal(1, WideView(name), ok);
            if (!ok) work.AllNumeric = false;
        }
        widths.push_back(static_cast<int32_t>(work.FieldWidth));
        work.ColumnNames.push_back(std::move(name));
        PollThrottleStep();
    }
    // A first line of empty fields names nothing and is no data either.
    if (!work.FirstLineNamed) work.AllNumeric = false;
    work.Columns.assign(work.ColumnNames.size(), ImportColumnEntry{});
    for (size_t i = 0; i < work.Columns.size(); ++i) {
        ImportColumnEntry& entry = work.Columns[i];
        entry.name = work.ColumnNames[i].data();
        entry.nameLength = static_cast<int32_t>(work.ColumnNames[i].size());
        entry.widthOrDecimals = widths[i];
        entry.flagTypeOrLength = flags[i];
    }
}

namespace {

struct DataPass {
    TextImportWork* Work;
    ImportStage* Stage;
    bool Direct;
    bool Ok;
};

void PutText(DataPass& pass, int32_t column, int32_t row, const std::string& text)
{
    if (pass.Direct) {
        std::u16string wide;
        AppendUtf8AsUtf16(wide, text);
        if (column < 0 || column >= kSheetColumns || row >= kSheetRows) {
            DataOutOfRange = true;
            return;
        }
        EnterImportedText(column, row, WideView(wide));
    } else if (!StageImportedTextUtf8(pass.Stage, column, row, AnsiView(text.data(), uint32_t(text.size())))) {
        pass.Ok = false;
    }
}

// --- plain lines ------------------------------------------------------------
//
// Most lines of a data file are plain: ASCII without the bytes that read as
// spaces, whose fields are either runs between separators or double-quoted
// fields closed on the same line, each with its blanks trimmed and cut to a
// cell's length, exactly as the line reader reads them. Such a line is
// split straight from the image in memory, and its fields go to the cells
// without the line reader's copies; any other line (a field in single
// quotes, a quoted field that goes on past its line or is never closed, a
// byte outside ASCII) is left to the line reader, from the same position.

// One field of a plain line: its bytes as the line reader keeps them, in
// the image (or, for a quoted field with a doubled quote, in the line's
// copies).
struct PlainField {
    const char* Data;
    uint32_t Length;
};

// What a byte is to the plain scan, under the pass's separator: flags, 0
// for any other plain byte.
constexpr uint8_t kPlainStop = 1;     // the separator or a line end
constexpr uint8_t kPlainNotPlain = 2; // not a plain byte (a line end neither)

struct PlainLine {
    // The fields kept (as many as the columns read), Count of them.
    std::vector<PlainField> Fields;
    size_t Count = 0;
    // The quoted fields with a doubled quote, one quote kept for two: the
    // field's index and where its bytes begin here.
    std::string Copies;
    std::vector<std::pair<uint32_t, uint32_t>> Copied;
    uint8_t Kinds[256];

    PlainLine(uint8_t separator, size_t columns) : Fields(columns)
    {
        for (uint32_t b = 0; b < 256; ++b) {
            const bool plain = (b >= 0x20 && b < 0x7F) || b == 9;
            const bool stop = b == 13 || b == 10 || b == 26 || b == separator;
            Kinds[b] = static_cast<uint8_t>((plain ? 0 : kPlainNotPlain) | (stop ? kPlainStop : 0));
        }
    }
};

bool gSplitPlainLines = true;

// Delimited with a separator of one ASCII byte. A plain line is read from
// the bytes in memory: the whole image, or the window of one read block by
// block, where a line that runs past the window is left to the line reader
// (which moves the window there).
bool CanReadPlainLines(const TextImportWork& work)
{
    return gSplitPlainLines && work.Mode == kTextLayoutDelimited && work.SeparatorLength == 1 &&
           static_cast<uint8_t>(work.Separator[0]) < 0x80;
}

inline bool PlainLineEnd(uint8_t b)
{
    return b == 13 || b == 10 || b == 26;
}

// One field's bytes as the line reader keeps them: leading blanks skipped,
// at most a cell's length, trailing blanks dropped.
inline PlainField TrimPlainField(const uint8_t* from, uint64_t length)
{
    uint64_t a = 0;
    while (a < length && from[a] == ' ') ++a;
    uint64_t b = length;
    if (b - a > kNameLength) b = a + kNameLength;
    while (b > a && from[b - 1] == ' ') --b;
    return {reinterpret_cast<const char*>(from + a), static_cast<uint32_t>(b - a)};
}

// The units of a quoted field with a doubled quote, [from, to) within the
// quotes, into the line's copies as the line reader keeps them: one quote
// for two, leading blanks skipped, at most a cell's length, trailing blanks
// dropped.
void CopyQuotedPlainField(PlainLine& line, const uint8_t* bytes, uint64_t from, uint64_t to)
{
    std::string& out = line.Copies;
    const size_t start = out.size();
    for (uint64_t j = from; j < to && out.size() - start < kNameLength;) {
        uint8_t c = bytes[j];
        if (c == '"' && bytes[j + 1] == '"') {
            j += 2;
        } else {
            ++j;
        }
        if (out.size() == start && c == ' ') continue;
        out.push_back(static_cast<char>(c));
    }
    while (out.size() > start && out.back() == ' ') out.pop_back();
    line.Copied.emplace_back(static_cast<uint32_t>(line.Count), static_cast<uint32_t>(start));
    line.Fields[line.Count++] = {nullptr, static_cast<uint32_t>(out.size() - start)};
}

// The first position from p on (size where none) of a byte that is not a
// plain byte other than a stop: kinds[bytes[q]] != 0. Sixteen bytes at a
// time where they lie before size.
inline uint64_t PlainRunEnd(const uint8_t* bytes, uint64_t p, uint64_t size, uint8_t separator,
                            const uint8_t* kinds)
{
    uint64_t q = p;
#if defined(__SSE2__)
    // Below 0x20 but the tab (0x80 and above compare as below, signed),
    // 0x7F, or the separator: the bytes whose kind is not 0.
    const __m128i space = _mm_set1_epi8(0x20);
    const __m128i tab = _mm_set1_epi8(9);
    const __m128i rubout = _mm_set1_epi8(0x7F);
    const __m128i stop = _mm_set1_epi8(static_cast<char>(separator));
    while (q + 16 <= size) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + q));
        const __m128i low = _mm_andnot_si128(_mm_cmpeq_epi8(v, tab), _mm_cmplt_epi8(v, space));
        const __m128i other = _mm_or_si128(_mm_cmpeq_epi8(v, rubout), _mm_cmpeq_epi8(v, stop));
        const uint32_t found = static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(low, other)));
        if (found != 0) return q + static_cast<uint64_t>(std::countr_zero(found));
        q += 16;
    }
#else
    (void)separator;
#endif
    while (q < size && kinds[bytes[q]] == 0) ++q;
    return q;
}

// The next line when it is plain: its fields (as many as the line keeps
// room for) and the position past its end. False, nothing moved, at the end
// of the image, for a line that is not plain or one that does not lie in
// the window whole. Positions here count from the window's start; size is
// the window's end, the image's own where last.
bool ReadPlainLine(TextImportWork& work, PlainLine& line)
{
    const TextImage& image = work.Image;
    if (image.Window == nullptr || work.Position < image.WindowStart) return false;
    const uint64_t base = image.WindowStart;
    const uint8_t* bytes = image.Window;
    const uint64_t size = std::min(image.Size, base + image.WindowLength) - base;
    const bool last = base + size >= image.Size;
    const uint8_t separator = static_cast<uint8_t>(work.Separator[0]);
    const uint8_t* kinds = line.Kinds;
    uint64_t p = work.Position - base;
    if (p >= size) return false;
    line.Count = 0;
    line.Copies.clear();
    line.Copied.clear();
    if (!PlainLineEnd(bytes[p])) {
        for (;;) {
            const bool kept = line.Count < line.Fields.size();
            if (bytes[p] == '\'') return false;
            if (bytes[p] == '"') {
                // The closing quote: one followed by the separator, a line
                // end or the end; a doubled quote stands for one.
                bool doubled = false;
                uint64_t i = p + 1;
                for (;;) {
                    if (i >= size) return false;
                    const uint8_t c = bytes[i];
                    if (c == '"') {
                        if (i + 1 >= size && !last) return false;
                        if (i + 1 < size && bytes[i + 1] == '"') {
                            doubled = true;
                            i += 2;
                            continue;
                        }
                        if (i + 1 >= size || PlainLineEnd(bytes[i + 1]) || bytes[i + 1] == separator) break;
                    } else if ((kinds[c] & kPlainNotPlain) != 0) {
                        return false;
                    }
                    ++i;
                }
                // A scan that once failed from before here fails again there.
                if (work.QuoteScanFailedFrom <= base + i) return false;
                // Kept as the line reader keeps it, however long the field.
                if (kept) {
                    if (doubled) CopyQuotedPlainField(line, bytes, p + 1, i);
                    else line.Fields[line.Count++] = TrimPlainField(bytes + p + 1, i - p - 1);
                }
                p = i + 1;
            } else {
                const uint64_t q = PlainRunEnd(bytes, p, size, separator, kinds);
                const uint8_t kind = q < size ? kinds[bytes[q]] : 0;
                // The separator and the line ends stop the field first.
                if (kind == kPlainNotPlain) return false;
                if (q >= size && !last) return false;
                if (kept) line.Fields[line.Count++] = TrimPlainField(bytes + p, q - p);
                p = q;
            }
            // A separator ending the line starts no further field.
            if (p < size && bytes[p] == separator) {
                ++p;
                if (p >= size && !last) return false;
                if (p >= size || PlainLineEnd(bytes[p])) break;
                continue;
            }
            break;
        }
    }
    if (p < size) {
        const uint8_t b = bytes[p++];
        if (p >= size && !last && (b == 13 || b == 10)) return false;
        if (p < size && ((b == 13 && bytes[p] == 10) || (b == 10 && bytes[p] == 13))) ++p;
    }
    for (const auto& [field, at] : line.Copied) line.Fields[field].Data = line.Copies.data() + at;
    work.Position = base + p;
    return true;
}

// Columns whose numbers are kept back at most: a wide sheet writes its
// numbers one by one.
constexpr size_t kNumberRunColumns = 256;

// The fields of a plain line into the cleared worksheet, each as the direct
// pass enters a field; true when one was stored. numbers[i] writes the
// cells of target column i, and runs[i] and texts[i] (where there are runs)
// keep its numbers and its texts back.
bool PutPlainFields(const std::vector<int32_t>& target, int32_t row, const PlainLine& line,
                    std::vector<NumberCellWriter>& numbers, std::vector<ImportedNumberRun>& runs,
                    std::vector<ImportedTextRun>& texts)
{
    bool stored = false;
    const WCHAR symbol = NumberFormat.DecimalSymbol;
    const bool inRows = row < kSheetRows;
    const size_t n = std::min(line.Count, target.size());
    for (size_t i = 0; i < n; ++i) {
        const PlainField field = line.Fields[i];
        const int32_t column = target[i];
        if (column >= 0 && field.Length > 0) {
            stored = true;
            double value = 0;
            uint8_t decimals = 0;
            if (column >= kSheetColumns || !inRows) {
                DataOutOfRange = true;
            } else if (ReadPlainNumber(field.Data, field.Length, symbol, value, decimals) &&
                       numbers[i].TakesTypedNumber(row)) {
                if (runs.empty()) numbers[i].PutTypedNumber(row, value, decimals);
                else runs[i].Keep(numbers[i], row, value, decimals);
            } else if (texts.empty()) {
                EnterImportedAsciiText(column, row, field.Data, field.Length, numbers[i]);
            } else {
                texts[i].Enter(column, row, field.Data, field.Length, numbers[i]);
            }
        }
        PollThrottleStep();
    }
    return stored;
}

// The fields of a plain line into the stage, as the line reader's fields
// go; true when one was staged.
bool StagePlainFields(DataPass& pass, const std::vector<int32_t>& target, int32_t row, const PlainLine& line)
{
    bool stored = false;
    const size_t n = std::min(line.Count, target.size());
    for (size_t i = 0; i < n && pass.Ok; ++i) {
        const PlainField field = line.Fields[i];
        if (target[i] >= 0 && field.Length > 0) {
            stored = true;
            if (!StageImportedTextUtf8(pass.Stage, target[i], row, AnsiView(field.Data, field.Length)))
                pass.Ok = false;
        }
        PollThrottleStep();
    }
    return stored;
}

// The headings (or the first line as data) and every data line, into the
// stage or, in the direct pass, into the cleared worksheet.
void RunDataPass(DataPass& pass)
{
    TextImportWork& work = *pass.Work;
    std::vector<int32_t> target(work.Columns.size(), -1);
    int32_t selected = 0;
    for (size_t i = 0; i < work.Columns.size(); ++i) {
        if (IsImportColumnSelected(work.Selection, static_cast<int32_t>(i))) target[i] = selected++;
    }
    BeginLongOperation(kImportingStatus, false);
    int32_t row = work.AllNumeric ? 1 : 0;
    const bool headings = !work.AllNumeric && work.FirstLineNamed;
    std::string name;
    for (size_t i = 0; i < work.Columns.size() && pass.Ok; ++i) {
        if (target[i] < 0) continue;
        if (headings || work.Columns[i].flagTypeOrLength == 1) {
            name.clear();
            const std::u16string& wide = work.ColumnNames[i];
            char16_t pending = 0;
            AppendUtf16AsUtf8(name, wide.data(), wide.size(), pending);
            PutText(pass, target[i], row, name);
        }
        if (work.Mode == kTextLayoutFixedWidth) {
            const int16_t width = static_cast<int16_t>(std::min(work.Columns[i].widthOrDecimals, 80));
            if (pass.Direct) {
                SetColumnWidth(target[i], width);
            } else if (!StageColumnWidth(pass.Stage, target[i], width)) {
                pass.Ok = false;
            }
        }
    }
    ++row;
    const bool plainLines = CanReadPlainLines(work);
    PlainLine plain(static_cast<uint8_t>(work.Separator[0]), target.size());
    std::vector<NumberCellWriter> numbers;
    std::vector<ImportedNumberRun> runs;
    std::vector<ImportedTextRun> texts;
    if (plainLines && pass.Direct) {
        numbers.reserve(target.size());
        for (const int32_t column : target) numbers.emplace_back(column);
        if (target.size() <= kNumberRunColumns) {
            runs.resize(target.size());
            texts.resize(target.size());
        }
    }
    while (pass.Ok) {
        bool stored = false;
        if (plainLines && ReadPlainLine(work, plain)) {
            stored = pass.Direct ? PutPlainFields(target, row, plain, numbers, runs, texts)
                                 : StagePlainFields(pass, target, row, plain);
        } else {
            if (!ReadImportLine(work)) break;
            uint32_t position = 0;
            size_t i = 0;
            while (i < target.size() && ReadImportField(work, position)) {
                if (target[i] >= 0 && !work.Field.empty()) {
                    PutText(pass, target[i], row, work.Field);
                    stored = true;
                    if (!pass.Ok) break;
                }
                ++i;
                PollThrottleStep();
            }
        }
        // A line past the sheet's last row that held data has earned the
        // message; nothing further is read.
        if (row >= kSheetRows && stored) break;
        ++row;
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        runs[i].Store(numbers[i]);
        texts[i].Store(numbers[i]);
    }
    EndLongOperation();
}

void RunDirectPass(void* context) { RunDataPass(*static_cast<DataPass*>(context)); }

} // namespace

uint64_t ReadTextImportFieldsOnly(TextImportWork& work)
{
    const WCHAR symbol = NumberFormat.DecimalSymbol;
    const bool plainLines = CanReadPlainLines(work);
    PlainLine plain(static_cast<uint8_t>(work.Separator[0]), work.Columns.size());
    uint64_t numbers = 0;
    for (;;) {
        if (plainLines && ReadPlainLine(work, plain)) {
            for (size_t i = 0; i < plain.Count; ++i) {
                double value = 0;
                uint8_t decimals = 0;
                if (ReadPlainNumber(plain.Fields[i].Data, plain.Fields[i].Length, symbol, value, decimals)) ++numbers;
            }
            continue;
        }
        if (!ReadImportLine(work)) break;
        uint32_t position = 0;
        while (ReadImportField(work, position)) {
        }
    }
    return numbers;
}

void SplitPlainLinesInImports(bool split)
{
    gSplitPlainLines = split;
}

bool StageTextImport(TextImportWork& work, ImportStage* stage)
{
    DataPass pass{&work, stage, stage == nullptr, true};
    RunDataPass(pass);
    return pass.Ok && !work.Image.ReadFailed;
}

namespace {

// Once both questions are answered the data pass over an image in memory
// cannot fail, so it writes straight into the worksheet the commit has
// cleared: through the stage the import of a full-height sheet took half
// as long again and 360 MB more (bench/io_text_file_bench.cpp). An image
// read block by block can still meet a read error and goes through the
// stage.
constexpr bool kDirectDataPass = true;

void ShowReadError(WideView path, uint32_t code)
{
    SetFileError(kSystemFileError, code);
    FixedString<kMessageCapacity> reason;
    FormatLastFileError(reason);
    ShowFileErrorMessage(IDS_FILE_NOT_OPENED, ImportOwnerWindow(), reason, path);
}

} // namespace

bool ImportTextFile(WideView path)
{
    std::unique_ptr<TextImportWork> work(new (std::nothrow) TextImportWork);
    if (!work) {
        ShowOutOfMemoryError(ImportOwnerWindow());
        return false;
    }
    uint32_t reason = 0;
    if (!OpenTextImage(path, *work, false, 0, reason)) {
        if (reason == ERROR_NOT_ENOUGH_MEMORY) {
            ShowOutOfMemoryError(ImportOwnerWindow());
        } else {
            ShowReadError(path, reason);
        }
        return false;
    }
    SetTextSeparator(*work, NumberFormat.ListSeparator);
    const CursorKind cursor = SetCursorKind(kHourglassCursor);
    // The proposal reads the first lines only; the whole file is examined
    // for its column positions where no separator is proposed, or later,
    // where the user picks fixed width all the same (the positions do not
    // depend on the separator).
    int32_t kind = kTextLayoutDelimited;
    WCHAR separator = NumberFormat.ListSeparator;
    const bool proposed = ProposeTextSeparator(*work, separator);
    if (!proposed) kind = DetectTextLayout(*work);
    SetCursorKind(cursor);
    if (!AskTextFileType(kind, separator)) {
        CloseTextImage(*work);
        return false;
    }
    work->Mode = kind == kTextFileFixedWidth ? kTextLayoutFixedWidth : kTextLayoutDelimited;
    if (proposed && work->Mode == kTextLayoutFixedWidth) {
        const CursorKind examining = SetCursorKind(kHourglassCursor);
        DetectTextLayout(*work);
        SetCursorKind(examining);
    }
    SetTextSeparator(*work, separator);
    work->Position = work->Image.Begin;
    work->QuoteScanFailedFrom = UINT64_MAX;

    BeginLongOperation(kImportingStatus, false);
    ReadTextColumnNames(*work);
    EndLongOperation();
    if (!AskImportVariables(work->Columns.data(), kMaxImportedColumns,
                            static_cast<int32_t>(work->Columns.size()), work->Selection)) {
        CloseTextImage(*work);
        return false;
    }
    bool any = false;
    for (const uint64_t word : work->Selection) any = any || word != 0;
    if (!any && !work->Columns.empty()) {
        CloseTextImage(*work);
        return false;
    }

    DataPass pass{work.get(), nullptr, kDirectDataPass, true};
    ImportStage* stage = CreateImportStage();
    if (!stage) {
        CloseTextImage(*work);
        return false;
    }
    pass.Stage = stage;
    bool ok = true;
    if (kDirectDataPass && work->Image.Block.empty()) {
        ok = CommitImportStage(stage, path, RunDirectPass, &pass);
    } else {
        pass.Direct = false;
        const CursorKind before = SetCursorKind(kHourglassCursor);
        RunDataPass(pass);
        SetCursorKind(before);
        if (work->Image.ReadFailed) {
            ShowReadError(path, work->Image.ReadError);
            ok = false;
        }
        if (ok && pass.Ok) {
            ok = CommitImportStage(stage, path);
        } else {
            DiscardImportStage(stage);
            ok = false;
        }
    }
    CloseTextImage(*work);
    return ok;
}

namespace {

// A field's bytes at most: a text of kNameLength units between its quotes,
// each unit three bytes of UTF-8 or a doubled quote (a number's text is
// shorter), and the separator after it.
constexpr size_t kExportFieldMax = 2 + 3 * size_t{kNameLength} + 4;

// The bytes of the file on their way, written by the fields straight into
// a buffer that always has room for one more field.
struct ExportBuffer {
    FileRecord* File;
    std::string Bytes;
    size_t Size = 0;
    bool Failed = false;
    uint32_t Error = 0;

    explicit ExportBuffer(FileRecord* file) : File(file), Bytes(kExportFlushSize + 2 * kExportFieldMax, '\0') {}

    char* At() { return Bytes.data() + Size; }
    void Done(const char* end) { Size = static_cast<size_t>(end - Bytes.data()); }
    // Room for a field (and a line's end) after the cursor.
    char* Room()
    {
        if (Size > kExportFlushSize) Flush();
        return At();
    }

    void Flush()
    {
        if (Failed || Size == 0) {
            Size = 0;
            return;
        }
        size_t done = 0;
        while (done < Size) {
            const uint32_t piece = static_cast<uint32_t>(std::min<size_t>(Size - done, 1u << 30));
            if (WriteFileBytes(File, reinterpret_cast<const uint8_t*>(Bytes.data() + done), piece) != piece) {
                Failed = true;
                Error = GetLastError();
                if (!Error) Error = ERROR_WRITE_FAULT;
                break;
            }
            done += piece;
        }
        Size = 0;
    }
};

char* WriteBytes(char* out, const std::string& bytes)
{
    // Most often a single byte (a separator, a decimal symbol).
    if (bytes.size() == 1) {
        *out = bytes[0];
        return out + 1;
    }
    std::memcpy(out, bytes.data(), bytes.size());
    return out + bytes.size();
}

// UTF-8 of the units; a lone surrogate becomes U+FFFD. scratch is the
// converter's.
char* WriteWide(char* out, std::u16string_view text, std::string& scratch)
{
    scratch.clear();
    char16_t pending = 0;
    AppendUtf16AsUtf8(scratch, text.data(), text.size(), pending);
    if (pending) AppendUtf8(scratch, 0xFFFD);
    return WriteBytes(out, scratch);
}

// Between double quotes, each double quote doubled; line breaks stay.
char* WriteQuoted(char* out, std::u16string_view text, std::string& scratch)
{
    *out++ = '"';
    // The most texts are ASCII without a double quote: a byte a unit, in
    // one pass that finds whether they are.
    char16_t units = 0;
    bool quote = false;
    for (size_t k = 0; k < text.size(); ++k) {
        units |= text[k];
        quote |= text[k] == u'"';
        out[k] = static_cast<char>(text[k]);
    }
    if (units < 0x80 && !quote) {
        out += text.size();
        *out++ = '"';
        return out;
    }
    size_t i = 0;
    while (i < text.size()) {
        // ASCII is its own byte.
        const char16_t c = text[i];
        if (c < 0x80) {
            if (c == u'"') *out++ = '"';
            *out++ = static_cast<char>(c);
            ++i;
            continue;
        }
        // The converter's call is for the rest, a run at a time.
        size_t end = i;
        while (end < text.size() && text[end] >= 0x80) ++end;
        out = WriteWide(out, text.substr(i, end - i), scratch);
        i = end;
    }
    *out++ = '"';
    return out;
}

std::u16string_view Trimmed(std::u16string_view text)
{
    while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
    return text;
}

bool NeedsQuotes(std::u16string_view text, WCHAR separator)
{
    for (const char16_t c : text) {
        if (c == separator || c == u'"' || c == u'\'' || c == u'\r' || c == u'\n') return true;
    }
    return text.empty();
}

bool gExportRuns = true;

// The shortest text that reads back as the same double (FormatRealRoundTrip's
// text, written straight as bytes); nothing for the missing value.
char* WriteNumber(char* out, double value, const std::string& decimal, std::string& scratch)
{
    if (value == kMissingReal || value == -kMissingReal) return out;
    if (!std::isfinite(value)) {
        WCHAR number[kNameCapacity];
        FormatRealRoundTrip(value, WideSpan(number));
        return WriteWide(out, WideView(number).view(), scratch);
    }
    if (decimal.size() == 1 && decimal[0] == '.') {
        return gExportRuns ? WriteShortestReal(out, value) : std::to_chars(out, out + 32, value).ptr;
    }
    char text[kShortestRealRoom];
    const char* end = gExportRuns ? WriteShortestReal(text, value) : std::to_chars(text, text + 32, value).ptr;
    for (const char* c = text; c < end; ++c) {
        if (*c == '.') {
            out = WriteBytes(out, decimal);
        } else {
            *out++ = *c;
        }
    }
    return out;
}

// The number and text cells of a block of data rows, read a column at a
// time in one walk over the store's slots: the export then takes a number
// cell's value and a text constant's text from here instead of looking the
// cell up and asking the evaluator, which was most of its time.
class ExportBlock {
public:
    explicit ExportBlock(int32_t columns) : runs_(new (std::nothrow) CellValueRun[static_cast<size_t>(columns)])
    {
        columns_ = runs_ ? columns : 0;
    }

    bool Ready() const { return runs_ != nullptr; }

    // The block holds the row (1 .. lastRow), read since the last poll:
    // from it on, to the end of the block it was in when a poll came
    // between, else for as many rows as a block takes.
    void Cover(int32_t row, int32_t lastRow)
    {
        const int32_t end = firstRow_ + static_cast<int32_t>(count_);
        if (row >= firstRow_ && row < end) {
            if (!stale_) return;
            Read(row, static_cast<uint32_t>(end - row));
            return;
        }
        Read(row, static_cast<uint32_t>(std::min<int32_t>(lastRow - row + 1, kCellRunLimit)));
    }
    // What a poll served may have changed the cells: the rest of the block
    // is read again.
    void Forget() { stale_ = true; }

private:
    // Rows first .. first + count - 1 (count at most kCellRunLimit); a
    // column the store cannot read as a run leaves its cells to the
    // evaluator.
    void Read(int32_t first, uint32_t count)
    {
        firstRow_ = first;
        count_ = count;
        stale_ = false;
        for (int32_t column = 0; column < columns_; ++column) {
            CellValueRun& run = runs_[static_cast<size_t>(column)];
            if (!ReadCellValueRun(column, first, count, run)) std::fill_n(run.kinds, count, kRunCellOther);
        }
    }

public:
    // A number cell of the block's row that is written as its number: what
    // EvaluateCell would give it, without its display text, which the
    // export does not use. False for every other cell.
    bool NumberCell(int32_t column, int32_t row, double& value) const
    {
        const CellValueRun& run = runs_[static_cast<size_t>(column)];
        const uint32_t i = static_cast<uint32_t>(row - firstRow_);
        if (run.kinds[i] != kRunCellNumber) return false;
        // A cell of the column's formula that is excluded reads as empty.
        if (run.attributes[i] & kAttrFromColumnFormula) return false;
        value = run.values[i];
        return true;
    }

    // A text constant of the block's row whose evaluation gives its text
    // and changes nothing: its text. False for every other cell.
    bool TextCell(int32_t column, int32_t row, WCHAR (&units)[kCellTextCapacity], uint32_t& length) const
    {
        const CellValueRun& run = runs_[static_cast<size_t>(column)];
        const uint32_t i = static_cast<uint32_t>(row - firstRow_);
        return run.kinds[i] == kRunCellText && ReadPlainRunText(run, i, units, length);
    }

private:
    int32_t columns_ = 0;
    int32_t firstRow_ = 0;
    uint32_t count_ = 0;
    bool stale_ = false;
    std::unique_ptr<CellValueRun[]> runs_;
};

} // namespace

char* WriteShortestReal(char* out, double value)
{
    static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    static constexpr char kPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                     "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                     "8081828384858687888990919293949596979899";
    static constexpr uint64_t kTens[] = {10u,          100u,          1000u,          10000u,          100000u,
                                         1000000u,     10000000u,     100000000u,     1000000000u,     10000000000u,
                                         100000000000u, 1000000000000u, 10000000000000u, 100000000000000u,
                                         1000000000000000u};
    const double magnitude = std::fabs(value);
    // value = digits * 10^exponent.
    uint64_t digits = 0;
    int32_t exponent = 0;
    if (magnitude >= 1 && magnitude < 0x1p53 &&
        static_cast<double>(static_cast<uint64_t>(magnitude)) == magnitude) {
        // An integer below 2^53: no other decimal of as few digits reads
        // back as it, the doubles beside it being the integers beside it.
        digits = static_cast<uint64_t>(magnitude);
    } else {
        // A value that is the double nearest to a decimal of few digits,
        // the most of what people enter and files hold, has its digits from
        // an integer. With magnitude * 10^k below 2^50 the values that read
        // back as the same double span less than an eighth of 10^-k, so at
        // most one decimal of k digits after the point reads back so, and
        // the product rounded is that decimal's integer: the one to_chars
        // finds, its trailing zeros dropped. Everything else is left to
        // to_chars.
        uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        const int32_t biased = static_cast<int32_t>((bits >> 52) & 0x7FF);
        // magnitude < 2^(biased - 1022); zero, subnormals and from 2^50 on
        // aside.
        const int32_t room = 50 - (biased - 1022);
        if (biased == 0 || room < 1) return std::to_chars(out, out + 32, value).ptr;
        // The largest k with 2^(biased - 1022) * 10^k <= 2^50 (78913 / 2^18
        // is log10 2 from below), and at most 22: the powers of ten exact.
        const int32_t k = room >= 74 ? 22 : std::min(22, (room * 78913) >> 18);
        const double scaled = magnitude * kPowersOfTen[k];
        // Below 2^50, scaled + 0.5 is exact.
        digits = static_cast<uint64_t>(scaled + 0.5);
        if (digits == 0 || static_cast<double>(digits) / kPowersOfTen[k] != magnitude) {
            return std::to_chars(out, out + 32, value).ptr;
        }
        exponent = -k;
    }
    // Without trailing zeros: fewer than 16 of them, and at most 16 digits.
    if (digits % 10 == 0) {
        if (digits % 100000000 == 0) {
            digits /= 100000000;
            exponent += 8;
        }
        if (digits % 10000 == 0) {
            digits /= 10000;
            exponent += 4;
        }
        if (digits % 100 == 0) {
            digits /= 100;
            exponent += 2;
        }
        if (digits % 10 == 0) {
            digits /= 10;
            exponent += 1;
        }
    }
    int32_t count = 1;
    while (count < 16 && digits >= kTens[count - 1]) ++count;
    // The digits, and room to move 16 bytes from any of them: the moves
    // below are of a known size, where a move of any size is a call.
    char text[40];
    {
        uint64_t rest = digits;
        int32_t at = count;
        while (rest >= 100) {
            const uint32_t pair = static_cast<uint32_t>(rest % 100);
            rest /= 100;
            at -= 2;
            text[at] = kPairs[2 * pair];
            text[at + 1] = kPairs[2 * pair + 1];
        }
        if (rest >= 10) {
            at -= 2;
            text[at] = kPairs[2 * rest];
            text[at + 1] = kPairs[2 * rest + 1];
        } else {
            text[--at] = static_cast<char>('0' + rest);
        }
    }
    // The exponent of the first digit; below 100 in size here.
    const int32_t lead = count - 1 + exponent;
    const int32_t scientific = count + (count > 1 ? 1 : 0) + 4;
    const int32_t fixed = exponent >= 0 ? count + exponent : lead >= 0 ? count + 1 : count + 1 - lead;
    if (value < 0) *out++ = '-';
    if (fixed <= scientific) {
        if (exponent >= 0) {
            std::memcpy(out, text, 16);
            out += count;
            std::memset(out, '0', 16);
            return out + exponent;
        }
        if (lead >= 0) {
            std::memcpy(out, text, 16);
            out += lead + 1;
            *out++ = '.';
            std::memcpy(out, text + lead + 1, 16);
            return out + (count - lead - 1);
        }
        *out++ = '0';
        *out++ = '.';
        std::memset(out, '0', 24);
        out += -lead - 1;
        std::memcpy(out, text, 16);
        return out + count;
    }
    *out++ = text[0];
    if (count > 1) {
        *out++ = '.';
        std::memcpy(out, text + 1, 16);
        out += count - 1;
    }
    *out++ = 'e';
    *out++ = lead < 0 ? '-' : '+';
    const int32_t size = lead < 0 ? -lead : lead;
    *out++ = static_cast<char>('0' + size / 10);
    *out++ = static_cast<char>('0' + size % 10);
    return out;
}

void ReadExportedCellsInRuns(bool runs) { gExportRuns = runs; }

bool ExportTextFile(WideView path)
{
    const HWND owner = ImportOwnerWindow();
    FileRecord* file = CreateDiskFile(path, false);
    if (!file) {
        ShowFileCreateError(owner, path);
        return false;
    }
    ExportBuffer out(file);
    std::string scratch;
    const WCHAR separator = NumberFormat.ListSeparator;
    std::string separatorBytes;
    AppendUtf8(separatorBytes, separator);
    std::string decimalBytes;
    AppendUtf8(decimalBytes, NumberFormat.DecimalSymbol);
    const int32_t columns = LastUsedColumn + 1;
    std::vector<uint8_t> dateColumns(static_cast<size_t>(std::max(columns, 0)));
    for (int32_t column = 0; column < columns; ++column) {
        const int32_t columnType = GetColumnType(column);
        dateColumns[static_cast<size_t>(column)] = columnType >= kColumnTypeDate && columnType <= kColumnTypeDateTime;
    }
    std::unique_ptr<ExportBlock> block;
    if (columns > 0 && ShowFormulaResults && gExportRuns) {
        block.reset(new (std::nothrow) ExportBlock(columns));
        // Without the memory for it every cell goes through the evaluator.
        if (block && !block->Ready()) block.reset();
    }
    BeginLongOperation(kExportingStatus, false);
    for (int32_t row = 0; row <= LastUsedRow && !out.Failed; ++row) {
        if (!RowPassesExportSelection(row)) continue;
        for (int32_t column = 0; column <= LastUsedColumn; ++column) {
            char* at = out.Room();
            double value = kMissingReal;
            const bool dateColumn = dateColumns[static_cast<size_t>(column)] != 0;
            WCHAR units[kCellTextCapacity];
            uint32_t length = 0;
            if (block && row > 0) block->Cover(row, LastUsedRow);
            if (block && row > 0 && !dateColumn && block->NumberCell(column, row, value)) {
                // A number cell of a data row goes straight to its number:
                // no cell's text is built or cleared.
                VmResultKind = kVmNumber;
                at = WriteNumber(at, value, decimalBytes, scratch);
            } else if (block && row > 0 && block->TextCell(column, row, units, length)) {
                // And a text constant to its text.
                VmResultKind = kVmText;
                at = WriteQuoted(at, Trimmed(std::u16string_view(units, length)), scratch);
            } else {
                NameString text;
                bool excluded = false;
                bool fromColumnFormula = false;
                const uint8_t type = EvaluateCell(true, true, column, row, excluded, fromColumnFormula, value, text);
                if (row > 0 && type == kResultNumber && !dateColumn) {
                    at = WriteNumber(at, value, decimalBytes, scratch);
                } else {
                    const std::u16string_view shown = Trimmed(text.view());
                    if (row > 0 && type == kResultNumber && !NeedsQuotes(shown, separator)) {
                        at = WriteWide(at, shown, scratch);
                    } else {
                        at = WriteQuoted(at, shown, scratch);
                    }
                }
            }
            if (column < LastUsedColumn) at = WriteBytes(at, separatorBytes);
            out.Done(at);
            // What a poll serves may write cells: the block is read anew.
            const bool polls = PollThrottleStepPolls();
            PollThrottleStep();
            if (polls && block) block->Forget();
        }
        char* at = out.At();
        *at++ = '\r';
        *at++ = '\n';
        out.Done(at);
        if (out.Size >= kExportFlushSize) out.Flush();
    }
    out.Flush();
    EndLongOperation();
    uint32_t error = out.Error;
    if (out.Failed) {
        AbandonDiskFile(file);
    } else if (!CloseDiskFile(file)) {
        error = GetLastError();
        if (!error) error = ERROR_WRITE_FAULT;
    }
    if (error) {
        SetFileError(kSystemFileError, error);
        FixedString<kMessageCapacity> reason;
        FormatLastFileError(reason);
        ShowFileErrorMessage(IDS_FILE_NOT_CREATED, owner, reason, path);
        return false;
    }
    return true;
}

void InitTextFileModule()
{
    DataFileFormats formats = GetDataFileFormats();
    formats.ImportTextFile = ImportTextFile;
    formats.ExportTextFile = ExportTextFile;
    SetDataFileFormats(formats);
}
