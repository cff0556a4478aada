/*
 * Reads and writes files through a FileRecord that owns a system handle. Reads fill a buffer ahead
 * of the caller, so the system's position may lie beyond the bytes delivered; writes, seeks and
 * handing out the handle first put it back. Writes are not buffered here, and a failed one sets a
 * flag that stays set until the close. A file made for replacement is written under a temporary
 * name, and CloseDiskFile moves it over the target or, after a failed write, discards it. Reads,
 * writes and closes given no record return before clearing the stored error, so the reason of a
 * failed open outlives them.
 */
#include "app/base/file_layer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "app/base/code_page.h"
#include "app/base/file_error.h"
#include "app/base/number_format.h"
#include "app/base/number_parse.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace {

// Half of this, 128 KB, is also the size from which ReadFileBytes reads past the buffer straight
// into the caller's memory.
constexpr uint32_t kReadBufferSize = 256 * 1024;
constexpr uint32_t kNumberCapacity = kNameCapacity;

void ClearError()
{
    SetFileError(kNoFileError, 0);
}

// Call it right after the failing system call: another call in between, even a CloseHandle, may
// change what GetLastError returns.
void RecordSystemError()
{
    SetFileError(kSystemFileError, GetLastError());
}

// The name as a terminated text for the system's calls.
std::u16string Terminated(WideView name)
{
    return std::u16string(name.view());
}

// Takes over the handle: when there is no memory for the record the handle is closed here, so a
// caller must not close it again. The braces zero the other fields, so a record starts with an
// empty read buffer, no write failure and no replacement.
FileRecord* NewRecord(HANDLE handle, bool endOfFile, bool utf16)
{
    auto* record = new (std::nothrow) FileRecord{};
    if (!record) {
        CloseHandle(handle);
        SetFileError(kSystemFileError, ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    record->Handle = handle;
    record->EndOfFile = endOfFile;
    record->Utf16Text = utf16;
    return record;
}

uint32_t Available(const FileRecord& r)
{
    return r.BufferEnd - r.BufferPosition;
}

// Puts the system's file position back to the first byte not delivered
// and forgets what was read ahead.
void DropReadBuffer(FileRecord& r)
{
    const uint32_t ahead = Available(r);
    r.BufferPosition = r.BufferEnd = 0;
    if (ahead == 0) return;
    LARGE_INTEGER back{};
    // With BufferEnd at 262144 and 1000 bytes delivered, the position moves back by 261144 and
    // stands at the first undelivered byte.
    back.QuadPart = -static_cast<int64_t>(ahead);
    SetFilePointerEx(r.Handle, back, nullptr, FILE_CURRENT);
}

// Makes at least `need` bytes available when the file has them; false
// when fewer came (what did come stays available).
bool Ensure(FileRecord& r, uint32_t need, bool* failed = nullptr)
{
    while (Available(r) < need) {
        // The buffer is made at the first buffered read, so a record that is only written never
        // holds one.
        if (r.Buffer.empty()) {
            try {
                r.Buffer.resize(kReadBufferSize);
            } catch (const std::bad_alloc&) {
                return false;
            }
        }
        // Undelivered bytes slide to the front to make room behind them. The callers here ask for
        // 1 or 2 bytes, so at most one byte is moved and the read below always has space to fill.
        if (r.BufferPosition > 0) {
            const uint32_t left = Available(r);
            std::memmove(r.Buffer.data(), r.Buffer.data() + r.BufferPosition, left);
            r.BufferPosition = 0;
            r.BufferEnd = left;
        }
        DWORD got = 0;
        if (!ReadFile(r.Handle, r.Buffer.data() + r.BufferEnd, kReadBufferSize - r.BufferEnd, &got, nullptr)) {
            // Only a refused read sets this; the end of the data returns false without it, which
            // is how ReadFileBytes tells the two apart.
            if (failed) *failed = true;
            return false;
        }
        if (got == 0) return false;
        r.BufferEnd += got;
    }
    return true;
}

void WriteBytes(FileRecord* record, const void* bytes, uint32_t count)
{
    WriteFileBytes(record, static_cast<const uint8_t*>(bytes), count);
}

// The next character of a line: 1 or 2 bytes. Answers how many bytes
// came (fewer than the unit at the end of the data).
uint32_t NextUnit(FileRecord& r, uint32_t unitBytes, uint32_t& unit)
{
    if (!Ensure(r, unitBytes)) {
        const uint32_t partial = Available(r);
        // An odd byte at the end of UTF-16 data is consumed and dropped. ReadLine sees 1 instead
        // of 2 and ends the line without the end flag; the next call gets 0 and sets it.
        r.BufferPosition = r.BufferEnd;
        return partial;
    }
    const uint8_t* p = r.Buffer.data() + r.BufferPosition;
    unit = unitBytes == 2 ? static_cast<uint32_t>(p[0] | (p[1] << 8)) : p[0];
    r.BufferPosition += unitBytes;
    return unitBytes;
}

// Skips a line feed right after a carriage return.
void SkipLineFeed(FileRecord& r, uint32_t unitBytes)
{
    // This may read more of the file, as the carriage return can be the last byte in the buffer. A
    // unit other than a line feed stays there for the next line.
    if (!Ensure(r, unitBytes)) return;
    const uint8_t* p = r.Buffer.data() + r.BufferPosition;
    const uint32_t unit = unitBytes == 2 ? static_cast<uint32_t>(p[0] | (p[1] << 8)) : p[0];
    if (unit == 10) r.BufferPosition += unitBytes;
}

// Reads one line for both character types and both unit sizes. A last line without a line end
// comes back with its text and the end flag already set; after one that has a line end the flag is
// still off, and the next call gives an empty line and sets it. Loops over lines must therefore
// use the text before they test IsEndOfFile.
template <typename Unit>
void ReadLine(FileRecord* record, BoundedSpan<Unit> destination, uint32_t unitBytes)
{
    if (destination.capacity() > 0) destination.put(0, 0);
    if (!record) return;
    ClearError();
    FileRecord& r = *record;
    // One place is kept for the terminator. As n never passes room, the subtraction room - n below
    // cannot wrap.
    const uint32_t room = destination.capacity() ? destination.capacity() - 1 : 0;
    uint32_t n = 0;
    while (true) {
        if (unitBytes == 1 && Available(r) > 0) {
            // Whole runs of ordinary bytes at once: up to the first line
            // feed, carriage return or Ctrl-Z in the buffer.
            const uint8_t* p = r.Buffer.data() + r.BufferPosition;
            const uint8_t* end = r.Buffer.data() + r.BufferEnd;
            const uint8_t* stop = static_cast<const uint8_t*>(std::memchr(p, 10, static_cast<size_t>(end - p)));
            if (!stop) stop = end;
            // Each search covers only the part before the last stop, so the earliest of the three
            // wins. In "ab", return, "cd", line feed, the first search stops at 5 and this one at
            // 2.
            if (const void* cr = std::memchr(p, 13, static_cast<size_t>(stop - p))) stop = static_cast<const uint8_t*>(cr);
            if (const void* z = std::memchr(p, 26, static_cast<size_t>(stop - p))) stop = static_cast<const uint8_t*>(z);
            const uint32_t run = static_cast<uint32_t>(stop - p);
            const uint32_t kept = std::min(run, room - n);
            if constexpr (sizeof(Unit) == 1) {
                if (kept) std::memcpy(destination.data() + n, p, kept);
                n += kept;
            } else {
                // Each byte becomes one unit of its own: 0xE9 is stored as 0x00E9.
                for (uint32_t i = 0; i < kept; ++i) destination.put(n++, static_cast<Unit>(p[i]));
            }
            // The whole run is passed over even when only part of it was kept; that is how the
            // rest of a long line is skipped.
            r.BufferPosition += run;
            if (run > 0) r.EndOfFile = false;
            // The buffer ran out before the line ended. The next turn finds it empty and goes on
            // to NextUnit, which refills it.
            if (stop == end) continue;
        }
        uint32_t unit = 0;
        const uint32_t got = NextUnit(r, unitBytes, unit);
        if (got < unitBytes) {
            if (got == 0) r.EndOfFile = true;
            break;
        }
        r.EndOfFile = false;
        if (unit == 10) break;
        if (unit == 13) {
            SkipLineFeed(r, unitBytes);
            break;
        }
        if (unit == 26) {
            r.EndOfFile = true;
            break;
        }
        // Beyond the room the unit is read but not stored.
        if (n < room) destination.put(n++, static_cast<Unit>(unit));
    }
    destination.terminate(n);
}

} // namespace

namespace {

// Checks that the target may be replaced, then starts a temporary file and notes both names in the
// record. The target itself is not written here, so a failure at any step leaves it as it was. The
// attributes are only remembered, and CloseDiskFile applies them.
FileRecord* CreateReplacingFile(WideView name, uint32_t attributes, bool utf16, bool document)
{
    ClearError();
    const std::u16string target = Terminated(name);
    const DWORD existing = GetFileAttributesW(target.c_str());
    if (existing != INVALID_FILE_ATTRIBUTES) {
        // The old file must be one this process may replace now: a folder,
        // a read-only file or one held open by others is refused as a
        // direct create would refuse it.
        if (existing & FILE_ATTRIBUTE_DIRECTORY) {
            // No system call has failed at this point, so the error is set by hand for
            // RecordSystemError to pick up.
            SetLastError(ERROR_ACCESS_DENIED);
            RecordSystemError();
            return nullptr;
        }
        // Share mode 0 with read and write access succeeds only if the file can be written and
        // nobody else has it open. OPEN_EXISTING leaves its contents alone.
        HANDLE probe = CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
        if (probe == INVALID_HANDLE_VALUE) {
            RecordSystemError();
            return nullptr;
        }
        CloseHandle(probe);
    }
    WCHAR temporary[kPathCapacity * 2] = {};
    HANDLE handle = document ? QvCreateDocumentReplacement(target.c_str(), 0, temporary, kPathCapacity * 2)
                             : QvCreateReplacement(target.c_str(), 0, temporary, kPathCapacity * 2);
    if (handle == INVALID_HANDLE_VALUE) {
        RecordSystemError();
        return nullptr;
    }
    // A new file has nothing to read, so the end flag starts set.
    FileRecord* record = NewRecord(handle, true, utf16);
    if (!record) {
        // NewRecord has already closed the handle, so an invalid one is passed and just the
        // temporary file is left to remove.
        QvAbandonReplacement(INVALID_HANDLE_VALUE, temporary);
        return nullptr;
    }
    record->Replacing = true;
    record->TargetAttributes = attributes;
    record->TemporaryName = temporary;
    record->TargetName = target;
    return record;
}

} // namespace

FileRecord* CreateFileWithAttributes(WideView name, uint32_t attributes, bool utf16)
{
    return CreateReplacingFile(name, attributes, utf16, true);
}

FileRecord* CreateDiskFile(WideView name, bool utf16)
{
    return CreateReplacingFile(name, FILE_ATTRIBUTE_NORMAL, utf16, true);
}

FileRecord* CreatePrivateDiskFile(WideView name, bool utf16)
{
    return CreateReplacingFile(name, FILE_ATTRIBUTE_NORMAL, utf16, false);
}

// CREATE_ALWAYS empties an existing file at once and there is no temporary copy, so neither a
// failed write nor AbandonDiskFile brings the old contents back.
FileRecord* CreateWorkFile(WideView name, uint32_t flagsAndAttributes, bool utf16)
{
    ClearError();
    const std::u16string path = Terminated(name);
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                flagsAndAttributes, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        RecordSystemError();
        return nullptr;
    }
    return NewRecord(handle, true, utf16);
}

FileRecord* OpenDiskFile(WideView name, uint32_t mode, bool utf16)
{
    ClearError();
    const std::u16string path = Terminated(name);
    DWORD access = GENERIC_READ;
    DWORD share = FILE_SHARE_READ;
    switch (mode) {
    case 1: access = GENERIC_WRITE; share = 0; break;
    case 2: access = GENERIC_READ | GENERIC_WRITE; share = 0; break;
    case 3: share = 0; break;
    default: break;
    }
    // A read-only file would refuse the write access asked for below. The result is not checked,
    // as the open reports any trouble; the attribute is not put back afterwards.
    if (mode == 1 || mode == 2) SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    HANDLE handle = CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        RecordSystemError();
        return nullptr;
    }
    // Positions and sizes are 32-bit: a larger file is refused rather than
    // read with a wrapped size.
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle, &size) || size.QuadPart > 0xFFFFFFFFll) {
        // The reason is saved before CloseHandle can change the last error. A file of 4294967295
        // bytes still passes; one byte more gives ERROR_FILE_TOO_LARGE.
        const DWORD reason = size.QuadPart > 0xFFFFFFFFll ? ERROR_FILE_TOO_LARGE : GetLastError();
        CloseHandle(handle);
        SetLastError(reason);
        RecordSystemError();
        return nullptr;
    }
    return NewRecord(handle, false, utf16);
}

FileRecord* OpenPrivateFile(WideView name, bool create, bool utf16)
{
    ClearError();
    const std::u16string path = Terminated(name);
    HANDLE handle = QvOpenPrivateFile(path.c_str(), create ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                                      create ? CREATE_ALWAYS : OPEN_EXISTING);
    if (handle == INVALID_HANDLE_VALUE) {
        RecordSystemError();
        return nullptr;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle, &size) || size.QuadPart > 0xFFFFFFFFll) {
        const DWORD reason = size.QuadPart > 0xFFFFFFFFll ? ERROR_FILE_TOO_LARGE : GetLastError();
        CloseHandle(handle);
        SetLastError(reason);
        RecordSystemError();
        return nullptr;
    }
    // A file just emptied starts at its end; one opened for reading does not.
    return NewRecord(handle, create, utf16);
}

FileRecord* CreateNewPrivateFile(WideView name, bool utf16)
{
    ClearError();
    const std::u16string path = Terminated(name);
    HANDLE handle = QvOpenPrivateFile(path.c_str(), GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
    if (handle == INVALID_HANDLE_VALUE) {
        RecordSystemError();
        return nullptr;
    }
    // No size check is needed, because CREATE_NEW succeeds only with a new, empty file.
    return NewRecord(handle, true, utf16);
}

bool CloseDiskFile(FileRecord*& record)
{
    if (!record) return false;
    ClearError();
    FileRecord* r = record;
    // The caller's pointer is cleared first, so it cannot be used after the record is freed,
    // whatever the result.
    record = nullptr;
    bool ok = !r->WriteFailed;
    if (r->Replacing) {
        // A write that failed earlier means the temporary file is incomplete, so it is dropped and
        // the target keeps its old contents.
        if (!ok) {
            QvAbandonReplacement(r->Handle, r->TemporaryName.c_str());
        } else if (!QvCommitReplacement(r->Handle, r->TemporaryName.c_str(), r->TargetName.c_str())) {
            ok = false;
        } else {
            ok = CloseHandle(r->Handle) != 0;
            // Attributes go on last, when the file is written, moved and closed, so a read-only
            // one cannot hinder those steps. Whether setting them worked does not change the
            // answer.
            if (r->TargetAttributes != FILE_ATTRIBUTE_NORMAL && r->TargetAttributes != 0) {
                SetFileAttributesW(r->TargetName.c_str(), r->TargetAttributes);
            }
        }
    } else {
        // CloseHandle stands first in the expression so that the handle is closed even when a
        // write has failed.
        ok = CloseHandle(r->Handle) != 0 && ok;
    }
    delete r;
    return ok;
}

// Does not clear the stored error, unlike CloseDiskFile.
void AbandonDiskFile(FileRecord*& record)
{
    if (!record) return;
    FileRecord* r = record;
    record = nullptr;
    if (r->Replacing) {
        QvAbandonReplacement(r->Handle, r->TemporaryName.c_str());
    } else {
        CloseHandle(r->Handle);
    }
    delete r;
}

// The record still owns the handle, so the caller must not close it. Once the buffer is dropped,
// the system's position matches what was delivered, and the next read through the record starts
// wherever the caller left it.
HANDLE GetFileOsHandle(FileRecord* record)
{
    if (!record) return nullptr;
    DropReadBuffer(*record);
    return record->Handle;
}

uint32_t ReadFileBytes(FileRecord* record, uint8_t* buffer, uint32_t count)
{
    if (!record || !buffer) return 0;
    ClearError();
    FileRecord& r = *record;
    uint32_t done = 0;
    // A read the system refused is no end of the data: the flag stays off,
    // so a copier can tell a damaged source from a finished one.
    bool failed = false;
    while (done < count) {
        if (Available(r) == 0) {
            // Copying through the buffer gains nothing for a large rest. With 10 KB buffered and
            // 200 KB asked for, the 10 KB are copied first and the remaining 190 KB are read
            // directly. That path makes a single read, so it may return less than was asked for.
            if (count - done >= kReadBufferSize / 2) {
                DWORD got = 0;
                if (!ReadFile(r.Handle, buffer + done, count - done, &got, nullptr)) {
                    failed = true;
                    break;
                }
                done += got;
                break;
            }
            if (!Ensure(r, 1, &failed)) break;
        }
        const uint32_t take = std::min(Available(r), count - done);
        std::memcpy(buffer + done, r.Buffer.data() + r.BufferPosition, take);
        r.BufferPosition += take;
        done += take;
    }
    // A read that got some bytes leaves the flag off even if it reached the end; the next one,
    // finding nothing, sets it. A caller thus reads until 0 comes back and then asks IsEndOfFile.
    r.EndOfFile = done == 0 && !failed;
    return done;
}

// Answers the full count or 0, nothing in between; after a 0, part of the bytes may still have
// reached the file.
uint32_t WriteFileBytes(FileRecord* record, const uint8_t* buffer, uint32_t count)
{
    if (!record || !buffer || count == 0) return 0;
    ClearError();
    DropReadBuffer(*record);
    if (!WriteAll(record->Handle, buffer, count)) {
        record->WriteFailed = true;
        return 0;
    }
    return count;
}

uint32_t ReadFileBlock(FileRecord* record, void* address, uint32_t count)
{
    return ReadFileBytes(record, static_cast<uint8_t*>(address), count);
}

uint32_t WriteFileBlock(FileRecord* record, const void* address, uint32_t count)
{
    return WriteFileBytes(record, static_cast<const uint8_t*>(address), count);
}

uint32_t SeekDiskFile(FileRecord* record, int32_t offset, uint32_t origin)
{
    if (!record) return 0;
    ClearError();
    // Needed above all for origin 1: with 100 bytes delivered, an offset of 10 must lead to 110,
    // not to 10 past the end of the buffer. The end flag is not touched, so it goes on telling
    // about the last read.
    DropReadBuffer(*record);
    return SetFilePointer(record->Handle, offset, nullptr, origin);
}

// For a file being replaced this is the size of the temporary file so far, not that of the target.
uint32_t GetDiskFileSize(FileRecord* record)
{
    if (!record) return 0;
    ClearError();
    return GetFileSize(record->Handle, nullptr);
}

bool IsEndOfFile(FileRecord* record)
{
    return !record || record->EndOfFile;
}

// A failure shows only in the answer; LastFileError stays clear, here and in DiskFileExists.
bool DeleteDiskFile(WideView name)
{
    ClearError();
    return DeleteFileW(Terminated(name).c_str()) != 0;
}

bool DiskFileExists(WideView name)
{
    ClearError();
    const DWORD attributes = GetFileAttributesW(Terminated(name).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFileWritable(WideView name)
{
    // Mode 2 shares with nobody, so a file open elsewhere counts as not writable.
    FileRecord* record = OpenDiskFile(name, 2, false);
    if (!record) return false;
    CloseDiskFile(record);
    return true;
}

bool CanWriteFile(WideView name)
{
    if (IsFileWritable(name)) return true;
    FileRecord* record = CreateDiskFile(name, false);
    if (!record) return false;
    // The file gets its real name only at the close, so that result, not the create's, decides the
    // answer.
    const bool made = CloseDiskFile(record);
    DeleteDiskFile(name);
    return made;
}

void AppendLineToFile(WideView name, WideView text)
{
    FileRecord* record = nullptr;
    if (DiskFileExists(name)) {
        // An existing file is extended in place, while a new one takes the temporary-file route.
        // If either open fails the record is null and the calls below do nothing, so LastFileError
        // keeps the reason.
        record = OpenDiskFile(name, 1, false);
        SeekDiskFile(record, 0, 2);
    } else {
        record = CreateDiskFile(name, false);
    }
    WriteText(record, text);
    WriteLineEnd(record);
    CloseDiskFile(record);
}

void WriteText(FileRecord* record, WideView text)
{
    const uint32_t length = text.length();
    if (!record || length == 0) return;
    if (record->Utf16Text) {
        // Little-endian, as held in memory.
        WriteBytes(record, text.data(), length * 2);
        return;
    }
    std::vector<char> utf8;
    try {
        // One byte more than the text needs, for the terminator, which is not written to the file.
        utf8.assign(Utf8SizeOf(text) + 1, 0);
    } catch (const std::bad_alloc&) {
        // Nothing was written, but the flag makes the close fail, so a replacement with a gap in
        // its text never reaches the target.
        record->WriteFailed = true;
        return;
    }
    AnsiSpan converted(utf8.data(), static_cast<uint32_t>(utf8.size()));
    if (!WideToUtf8(text, converted)) {
        record->WriteFailed = true;
        return;
    }
    WriteBytes(record, utf8.data(), converted.length());
}

// The bytes go out unchanged, even in a UTF-16 record.
void WriteAnsiText(FileRecord* record, AnsiView text)
{
    const uint32_t length = text.length();
    if (length > 0) WriteBytes(record, text.data(), length);
}

void WriteTextLine(FileRecord* record, WideView text)
{
    WriteText(record, text);
    WriteLineEnd(record);
}

void WriteAnsiLine(FileRecord* record, AnsiView text)
{
    WriteAnsiText(record, text);
    WriteAnsiLineEnd(record);
}

void WriteChar(FileRecord* record, WCHAR c)
{
    if (!record) return;
    if (record->Utf16Text) {
        WriteBytes(record, &c, 2);
    } else {
        // Differs from WriteText above 0x7F: for U+00E9 this writes the single byte E9, WriteText
        // the two UTF-8 bytes C3 A9.
        WriteAnsiChar(record, static_cast<uint8_t>(c & 0xFF));
    }
}

void WriteAnsiChar(FileRecord* record, uint8_t c)
{
    WriteBytes(record, &c, 1);
}

void WriteQuotedText(FileRecord* record, WideView text)
{
    if (!record) return;
    // Built whole and written at once: the bytes WriteChar would give.
    std::vector<uint8_t> bytes;
    const auto put = [&](WCHAR c) {
        bytes.push_back(static_cast<uint8_t>(c & 0xFF));
        // Low byte first, as UTF-16 little-endian needs. The text a"b comes out as "a'b" in either
        // encoding.
        if (record->Utf16Text) bytes.push_back(static_cast<uint8_t>(c >> 8));
    };
    put(u'"');
    for (WCHAR c : text.view()) put(c == u'"' ? u'\'' : c);
    put(u'"');
    WriteBytes(record, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

void WriteInteger(FileRecord* record, int32_t value)
{
    FixedString<kNumberCapacity> text;
    IntegerToText(value, text);
    WriteText(record, text);
}

void WriteReal(FileRecord* record, WCHAR separator, double value)
{
    FixedString<kNumberCapacity> text;
    FormatReal(0, value, kAutomaticDecimals, text);
    // The callers write files for other programs and ask for their
    // separator; the program's own decimal symbol gives way to it.
    if (separator != 0) {
        // With a comma as the program's symbol and a point as separator, "3,5" becomes "3.5". A
        // separator of 0 keeps the text as formatted.
        for (uint32_t i = 0; i < text.length(); ++i) {
            if (text.units[i] == NumberFormat.DecimalSymbol) text.units[i] = separator;
        }
    }
    WriteText(record, text);
}

// Has no separator to swap, so the text is written just as FormatReal gives it.
void WriteRealDecimals(FileRecord* record, double value, int32_t decimals)
{
    FixedString<kNumberCapacity> text;
    FormatReal(0, value, decimals, text);
    WriteText(record, text);
}

// Follows the record's encoding: 0D 00 0A 00 in UTF-16, 0D 0A in 8-bit. WriteAnsiLineEnd writes
// the two bytes in both.
void WriteLineEnd(FileRecord* record)
{
    WriteChar(record, u'\r');
    WriteChar(record, u'\n');
}

void WriteAnsiLineEnd(FileRecord* record)
{
    WriteAnsiText(record, AnsiView("\r\n"));
}

void ReadTextLine(FileRecord* record, WideSpan destination)
{
    ReadLine<WCHAR>(record, destination, record && record->Utf16Text ? 2 : 1);
}

void ReadAnsiLine(FileRecord* record, AnsiSpan destination)
{
    ReadLine<char>(record, destination, 1);
}

bool ReadIntegerLine(FileRecord* record, int32_t& value)
{
    NameString line;
    ReadTextLine(record, line);
    // An empty line, the end of the data and a missing record all end here, with value unchanged.
    // A line that fails to parse does overwrite value, so use it only when the answer is true.
    if (line.length() == 0) return false;
    bool ok = false;
    value = TextToInteger(line, ok);
    return ok;
}
