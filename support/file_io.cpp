// The FIO family over the platform's file calls.
#include "support/file_io.h"

#include <random>

#include "platform/files.h"
#include "platform/shell.h"
#include "platform/storage.h"
#include "platform/text.h"
#include "support/debug_output.h"
#include "support/memory.h"
#include "support/strings.h"

// The record behind a handle. A created file that replaces its target keeps
// both names until the close moves the new file over the old one.
struct FIOHandle {
    HANDLE file;
    BYTE valid;
    // A created file starts at 1 and an opened one at 0. Only the read functions change it
    // afterwards, so seeking or writing leaves the last answer standing.
    BYTE endOfFile;
    BYTE writeFailed; // sticky: set by any failed or short write
    BYTE replaces;    // the file is `temp`, to become `target` at the close
    // Both names are empty unless `replaces` is set. `temp` is 16 units longer than `target`,
    // which leaves room for the 12-unit suffix that CreateSiblingFile adds.
    WCHAR target[MAX_PATH];
    WCHAR temp[MAX_PATH + 16];
};

namespace {

// One record serves the whole library, not each handle or thread. Most calls clear it on entry, so
// a failure has to be read before the next call is made.
struct LastError {
    INT kind = FIO_ERROR_NONE;
    DWORD code = 0;
} lastError;

constexpr WCHAR kLineFeed = 10;
constexpr WCHAR kCarriageReturn = 13;
constexpr WCHAR kCtrlZ = 26;

bool IsSeparator(WCHAR c) { return c == u'\\' || c == u'/'; }

// Must directly follow the call that failed, because another platform call in between may replace
// the system's error code.
void FailWithSystemError() { qvsupport::SetSystemError(GetLastError()); }

// Takes over the file: if the record cannot be allocated, the file is closed here and the caller
// must not close it again. The name is unknown here, so removing the file from disk stays with the
// caller.
FIOHandle* NewHandle(HANDLE file)
{
    FIOHandle* handle = nullptr;
    if (!Allocate(handle, sizeof(FIOHandle))) {
        CloseHandle(file);
        qvsupport::SetSystemError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    handle->file = file;
    handle->valid = 1;
    // A new file has nothing to read yet; FIOOpen sets this back to 0 for an existing one.
    handle->endOfFile = 1;
    handle->writeFailed = 0;
    handle->replaces = 0;
    handle->target[0] = 0;
    handle->temp[0] = 0;
    return handle;
}

// A fresh name beside the target: the target's name, ".~qv" and eight
// hexadecimal digits, created exclusively.
HANDLE CreateSiblingFile(LPCWSTR target, LPWSTR temp)
{
    static std::random_device device;
    // Only a name that is already taken leads to another attempt; any other error is returned at
    // once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        WCHAR suffix[16] = u".~qv";
        const unsigned number = device();
        // The highest four bits come first: 0x1a2b3c4d gives 1 for the shift by 28 and d for the
        // shift by 0, so the suffix reads .~qv1a2b3c4d.
        for (int digit = 0; digit < 8; ++digit) suffix[4 + digit] = u"0123456789abcdef"[(number >> (28 - 4 * digit)) & 15];
        suffix[12] = 0;
        if (FAILED(StrConcat(temp, MAX_PATH + 16, target, suffix))) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return INVALID_HANDLE_VALUE;
        }
        // CREATE_NEW tests for the name and makes the file in one step, so two processes cannot
        // end up with the same one. The share mode of 0 keeps others from opening it until it is
        // closed.
        HANDLE file = CreateFileW(temp, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                  nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
    }
    // After 100 taken names the system's error is still ERROR_FILE_EXISTS, which the caller
    // records.
    return INVALID_HANDLE_VALUE;
}

// Reads one unit of `width` bytes; false at the end of the file or on
// failure.
bool ReadUnit(FIOHandle* handle, void* unit, DWORD width)
{
    DWORD read = 0;
    if (!ReadFile(handle->file, unit, width, &read, nullptr)) {
        FailWithSystemError();
        return false;
    }
    // At the end of the file ReadFile succeeds with fewer bytes, so the error record stays clear.
    // A single odd byte at the end of a UTF-16 file also counts as the end and is dropped.
    return read == width;
}

// The line reader of both widths: CR, LF and CR LF end a line; a CR is
// looked past by one unit, which is given back when it is not a LF.
template <typename Unit>
INT ReadLine(FIOHandle* handle, Unit* buffer, INT size)
{
    qvsupport::ClearFIOError();
    // Without at least one unit of room not even the terminator could be stored.
    if (!handle || !buffer || size <= 0) return 0;
    INT length = 0;
    for (;;) {
        Unit c = 0;
        if (!ReadUnit(handle, &c, sizeof c)) {
            // Text gathered before the end is still returned, so a last line without a line end
            // gives its length together with end of file. An empty line and the end both answer 0;
            // IsEOF tells them apart.
            handle->endOfFile = 1;
            break;
        }
        // The position stays just behind the Ctrl-Z and the flag is not tested on entry, so it is
        // the caller's IsEOF check that stops the reading there.
        if (c == static_cast<Unit>(kCtrlZ)) {
            handle->endOfFile = 1;
            break;
        }
        if (c == static_cast<Unit>(kLineFeed)) break;
        if (c == static_cast<Unit>(kCarriageReturn)) {
            Unit next = 0;
            // When a CR is the last unit of the file there is nothing to give back, and end of
            // file is reported only by the next call.
            if (ReadUnit(handle, &next, sizeof next) && next != static_cast<Unit>(kLineFeed)) {
                // The size is made signed before it is negated; an unsigned one would wrap to a
                // huge positive distance. The step back is two bytes for UTF-16 and one for 8-bit
                // text.
                SetFilePointer(handle->file, -static_cast<LONG>(sizeof next), nullptr, FILE_CURRENT);
            }
            break;
        }
        // One unit is kept for the terminator: with a size of 4 the line abcdef is stored as abc
        // and answers 3, while the loop still reads on to the line end.
        if (length < size - 1) buffer[length++] = c;
    }
    buffer[length] = 0;
    return length;
}

// Only a dot after the last separator counts as the start of an extension: C:\a.b\x.tmp becomes
// C:\a.b\x.htm, while C:\a.b\x has none and simply gets .htm added. The buffer must hold MAX_PATH
// units.
void ReplaceExtension(LPWSTR name, LPCWSTR extension)
{
    INT dot = -1;
    for (INT i = 0; name[i]; ++i) {
        if (name[i] == u'.') dot = i;
        if (IsSeparator(name[i])) dot = -1;
    }
    if (dot >= 0) name[dot] = 0;
    StrAppend(name, MAX_PATH, extension);
}

// The temporary folder, or its subfolder with a final separator.
bool TempFolder(LPCWSTR subfolder, LPWSTR out)
{
    if (GetTempPathW(MAX_PATH, out) == 0) {
        FailWithSystemError();
        return false;
    }
    if (subfolder && *subfolder) {
        // The subfolder is joined without a separator, which relies on GetTempPathW ending its
        // path with one.
        if (FAILED(StrAppend(out, MAX_PATH, subfolder))) return false;
        AppendBackslash(out);
    }
    return true;
}

// The 0 passed as the number lets GetTempFileNameW choose a free name and create the empty file
// for it. The name is therefore reserved on disk, and the caller has a real file to use or delete.
UINT MakeTempName(LPCWSTR subfolder, LPWSTR out)
{
    qvsupport::ClearFIOError();
    WCHAR folder[MAX_PATH];
    if (!TempFolder(subfolder, folder)) return 0;
    const UINT unique = GetTempFileNameW(folder, u"QV", 0, out);
    if (unique == 0) FailWithSystemError();
    return unique;
}

// The file already exists when its name is converted. If the conversion fails it is deleted, since
// the caller would never learn what to remove.
UINT MakeTempNameA(LPCWSTR subfolder, LPSTR out)
{
    WCHAR name[MAX_PATH];
    const UINT unique = MakeTempName(subfolder, name);
    if (unique == 0) return 0;
    if (WideCharToMultiByte(CP_ACP, 0, name, -1, out, MAX_PATH, nullptr, nullptr) == 0) {
        DeleteFileW(name);
        FailWithSystemError();
        return 0;
    }
    return unique;
}

// GetTempFileNameW vouches only for the .tmp name, so the .htm name beside it is checked
// separately. A taken one costs an attempt, and the next round starts from a fresh temporary name.
INT MakeTempHTMName(LPCWSTR subfolder, LPWSTR out)
{
    WCHAR temp[MAX_PATH];
    for (int attempt = 0; attempt < 1000; ++attempt) {
        if (MakeTempName(subfolder, temp) == 0) return 0;
        StrCopy(out, MAX_PATH, temp);
        ReplaceExtension(out, u".htm");
        if (GetFileAttributesW(out) == INVALID_FILE_ATTRIBUTES) {
            // MoveFileW does not overwrite, so a file that appears under the .htm name after the
            // check makes this fail instead of being lost.
            if (MoveFileW(temp, out)) return 1;
            // The error is recorded before the deletion, which could replace it.
            FailWithSystemError();
            DeleteFileW(temp);
            return 0;
        }
        // The name is taken: this intermediate file is of no further use.
        DeleteFileW(temp);
    }
    qvsupport::SetSystemError(ERROR_FILE_EXISTS);
    return 0;
}

} // namespace

namespace qvsupport {

void ClearFIOError() { lastError = {FIO_ERROR_NONE, 0}; }
// The HRESULT is stored bit for bit as a DWORD; GetFIOErrorString casts it back before comparing
// it with the STG_E codes.
void SetStorageError(HRESULT code) { lastError = {FIO_ERROR_STORAGE, static_cast<DWORD>(code)}; }
void SetSystemError(DWORD code) { lastError = {FIO_ERROR_SYSTEM, code}; }

// Leaves the last-error record alone, so the failure that led here can still be reported. The file
// is closed before it is deleted because it was opened without sharing. A handle from FIOOpen has
// no `replaces` and is merely closed.
void FIOAbandon(FIOHandle** handle)
{
    if (!handle || !*handle) return;
    FIOHandle* h = *handle;
    CloseHandle(h->file);
    if (h->replaces) DeleteFileW(h->temp);
    Deallocate(*handle);
}

} // namespace qvsupport

// The attributes choose between two ways. Temporary or delete-on-close files are opened directly
// under their own name, and all others are written to a sibling that FIOClose moves over the
// target.
QV_EXTERN_C FIOHandle* fiodocreate(LPCWSTR path, DWORD attributes)
{
    qvsupport::ClearFIOError();
    if (!path) {
        qvsupport::SetSystemError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (attributes & (FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE)) {
        // Scratch files hold nothing worth keeping: they are made in place.
        HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, attributes, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            FailWithSystemError();
            return nullptr;
        }
        return NewHandle(file);
    }
    // The target is not touched until the close, so one that could not be replaced is refused now
    // rather than after everything has been written. A target that does not exist yet is fine.
    const DWORD existing = GetFileAttributesW(path);
    if (existing != INVALID_FILE_ATTRIBUTES &&
        (existing & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))) {
        qvsupport::SetSystemError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // The copy has the size of the handle's own field, so a path that passes here also fits there
    // when it is stored below.
    WCHAR target[MAX_PATH];
    if (FAILED(StrCopy(target, MAX_PATH, path))) {
        qvsupport::SetSystemError(ERROR_FILENAME_EXCED_RANGE);
        return nullptr;
    }
    WCHAR temp[MAX_PATH + 16];
    HANDLE file = CreateSiblingFile(target, temp);
    if (file == INVALID_HANDLE_VALUE) {
        FailWithSystemError();
        return nullptr;
    }
    FIOHandle* handle = NewHandle(file);
    if (!handle) {
        // NewHandle has already closed the file, so only its name is left to remove.
        DeleteFileW(temp);
        return nullptr;
    }
    // Set only on this way: scratch files keep 0, and for them the close neither flushes nor
    // renames.
    handle->replaces = 1;
    StrCopy(handle->target, MAX_PATH, target);
    StrCopy(handle->temp, MAX_PATH + 16, temp);
    return handle;
}

QV_EXTERN_C FIOHandle* FIOCreate(LPCWSTR path) { return fiodocreate(path, FILE_ATTRIBUTE_NORMAL); }

// The temporary attribute is always present, so even without deletion on close the file is made in
// place and never through a sibling.
QV_EXTERN_C FIOHandle* CreateTempFileEx(LPCWSTR path, BOOL deleteOnClose)
{
    return fiodocreate(path, FILE_ATTRIBUTE_TEMPORARY | (deleteOnClose ? FILE_FLAG_DELETE_ON_CLOSE : 0));
}

// MakeTempName has already created the empty file; creating it again under the same name empties
// and reopens it. It disappears when the handle is closed.
QV_EXTERN_C FIOHandle* CreateTempFile(LPCWSTR subfolder)
{
    WCHAR name[MAX_PATH];
    if (MakeTempName(subfolder, name) == 0) return nullptr;
    return CreateTempFileEx(name, TRUE);
}

QV_EXTERN_C FIOHandle* FIOOpen(LPCWSTR path, INT mode)
{
    qvsupport::ClearFIOError();
    if (!path) {
        qvsupport::SetSystemError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    DWORD access = 0;
    DWORD share = 0;
    switch (mode) {
    case 0:
        access = GENERIC_READ;
        share = FILE_SHARE_READ;
        break;
    case 1:
        // The result is not checked: if the file is missing, the open below fails and reports it.
        // Setting the normal attribute clears others as well, such as hidden.
        SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
        access = GENERIC_WRITE;
        break;
    case 2:
        SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
        access = GENERIC_READ | GENERIC_WRITE;
        break;
    case 3: access = GENERIC_READ; break;
    default: break;
    }
    // OPEN_EXISTING neither creates nor shortens a file, so writing starts over the old bytes at
    // the front and a longer old tail remains.
    HANDLE file = CreateFileW(path, access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        FailWithSystemError();
        return nullptr;
    }
    FIOHandle* handle = NewHandle(file);
    // This holds for an empty file too; its end is noticed by the first read.
    if (handle) handle->endOfFile = 0;
    return handle;
}

// Each step runs or reports only while the earlier ones succeeded, so the record keeps the first
// error. The system handle and the record are released on every way through.
QV_EXTERN_C INT FIOClose(FIOHandle** handle)
{
    qvsupport::ClearFIOError();
    if (!handle || !*handle) return 0;
    FIOHandle* h = *handle;
    bool ok = !h->writeFailed;
    if (h->writeFailed) qvsupport::SetSystemError(ERROR_WRITE_FAULT);
    // The bytes must be on disk before the rename, or a crash could leave an incomplete file where
    // a good one was. Files written in place have no older version to protect.
    if (ok && h->replaces && !FlushFileBuffers(h->file)) {
        FailWithSystemError();
        ok = false;
    }
    if (!CloseHandle(h->file) && ok) {
        FailWithSystemError();
        ok = false;
    }
    if (h->replaces) {
        // The move has to follow the close, since the file was opened without sharing.
        if (ok && !MoveFileExW(h->temp, h->target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            FailWithSystemError();
            ok = false;
        }
        // What failed to become the target is of no use to anyone.
        if (!ok) DeleteFileW(h->temp);
    }
    Deallocate(*handle);
    return ok ? 1 : 0;
}

QV_EXTERN_C INT FIODeleteFile(LPCWSTR path)
{
    qvsupport::ClearFIOError();
    if (path && DeleteFileW(path)) return 1;
    FailWithSystemError();
    return 0;
}

QV_EXTERN_C DWORD FIOFileSize(FIOHandle* handle)
{
    qvsupport::ClearFIOError();
    if (!handle) return 0;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle->file, &size)) {
        FailWithSystemError();
        return 0;
    }
    // Only the low 32 bits are answered: a file of 4 GiB and 10 bytes gives 10. An empty file
    // gives 0 like a failure does; the error kind tells them apart.
    return static_cast<DWORD>(size.QuadPart);
}

// Only reports what the last read found and does not look at the file. A null handle counts as
// ended, so a loop that reads until the end stops.
QV_EXTERN_C INT IsEOF(FIOHandle* handle) { return !handle || handle->endOfFile ? 1 : 0; }

QV_EXTERN_C DWORD FIORead(FIOHandle* handle, void* buffer, DWORD count)
{
    qvsupport::ClearFIOError();
    if (!handle || !buffer) return 0;
    DWORD read = 0;
    if (!ReadFile(handle->file, buffer, count, &read, nullptr)) {
        FailWithSystemError();
        return 0;
    }
    // A short read is not yet the end: 10 bytes read in fours give 4, 4 and 2, and only the next
    // read, with 0, sets the flag.
    handle->endOfFile = read == 0 ? 1 : 0;
    return read;
}

QV_EXTERN_C INT FIOReadStr(FIOHandle* handle, LPWSTR buffer, INT size) { return ReadLine(handle, buffer, size); }

QV_EXTERN_C INT FIOReadStrA(FIOHandle* handle, LPSTR buffer, INT size) { return ReadLine(handle, buffer, size); }

// Answers the full count or 0, never a part.
QV_EXTERN_C DWORD FIOWrite(FIOHandle* handle, const void* buffer, DWORD count)
{
    qvsupport::ClearFIOError();
    if (!handle || !buffer) return 0;
    // Once a write is lost, later bytes would no longer follow what came before them, so the
    // handle refuses them until it is closed.
    if (handle->writeFailed) {
        qvsupport::SetSystemError(ERROR_WRITE_FAULT);
        return 0;
    }
    if (!WriteAll(handle->file, buffer, count)) {
        FailWithSystemError();
        handle->writeFailed = 1;
        return 0;
    }
    return count;
}

QV_EXTERN_C DWORD FIOWriteStr(FIOHandle* handle, LPCWSTR text)
{
    if (!text) return 0;
    // The count is in bytes and leaves out the terminator: abc is written as 6 bytes.
    return FIOWrite(handle, text, static_cast<DWORD>(StrLength(text)) * sizeof(WCHAR));
}

QV_EXTERN_C DWORD FIOWriteStrA(FIOHandle* handle, LPCSTR text)
{
    if (!text) return 0;
    DWORD length = 0;
    while (text[length]) ++length;
    return FIOWrite(handle, text, length);
}

QV_EXTERN_C DWORD FIOWriteLn(FIOHandle* handle)
{
    const WCHAR lineFeed = kLineFeed;
    return FIOWrite(handle, &lineFeed, sizeof lineFeed);
}

// The distance is signed, so -10 from FILE_END lands ten bytes before the end. The start of the
// file answers 0 just like a failure, which only the error kind reveals. A failed seek is not
// remembered for the close, so the caller has to check it.
QV_EXTERN_C DWORD FIOSeek(FIOHandle* handle, LONG distance, INT method)
{
    qvsupport::ClearFIOError();
    if (!handle) return 0;
    LARGE_INTEGER move{};
    move.QuadPart = distance;
    LARGE_INTEGER position{};
    if (!SetFilePointerEx(handle->file, move, &position, static_cast<DWORD>(method))) {
        FailWithSystemError();
        return 0;
    }
    return static_cast<DWORD>(position.QuadPart);
}

QV_EXTERN_C UINT GetTempFile(LPWSTR out) { return out ? MakeTempName(nullptr, out) : 0; }
QV_EXTERN_C UINT GetTempFileA(LPSTR out) { return out ? MakeTempNameA(nullptr, out) : 0; }
QV_EXTERN_C UINT GetTempFileEx(LPCWSTR subfolder, LPWSTR out) { return out ? MakeTempName(subfolder, out) : 0; }
QV_EXTERN_C UINT GetTempFileExA(LPCWSTR subfolder, LPSTR out) { return out ? MakeTempNameA(subfolder, out) : 0; }
QV_EXTERN_C INT GetTempHTMFile(LPWSTR out) { return out ? MakeTempHTMName(nullptr, out) : 0; }
QV_EXTERN_C INT GetTempHTMFileEx(LPCWSTR subfolder, LPWSTR out) { return out ? MakeTempHTMName(subfolder, out) : 0; }

// Only the last level is created, and a folder that already exists answers 0 with the system's
// error recorded.
QV_EXTERN_C INT CreateTempSubDir(LPCWSTR folder)
{
    qvsupport::ClearFIOError();
    WCHAR path[MAX_PATH];
    if (!TempFolder(nullptr, path) || FAILED(StrAppend(path, MAX_PATH, folder ? folder : u""))) return 0;
    if (CreateDirectoryW(path, nullptr)) return 1;
    FailWithSystemError();
    return 0;
}

// Answers 0 for success and an error code otherwise, the reverse of most calls here, because it
// passes on the result of SHFileOperationW.
QV_EXTERN_C INT EmptyTempSubFolder(LPCWSTR folder)
{
    // The pattern is handed over as a list ending in two terminators.
    WCHAR pattern[MAX_PATH + 1];
    if (!TempFolder(nullptr, pattern)) return ERROR_PATH_NOT_FOUND;
    if (FAILED(StrAppend(pattern, MAX_PATH, folder ? folder : u"")) ||
        FAILED(StrAppend(pattern, MAX_PATH, u"\\*.*")) || StrLength(pattern) >= MAX_PATH - 1) {
        return ERROR_FILENAME_EXCED_RANGE;
    }
    // The length check above leaves at most MAX_PATH - 2 units of text, so the second terminator
    // lands inside the buffer.
    pattern[StrLength(pattern) + 1] = 0;
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = pattern;
    operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
    return SHFileOperationW(&operation);
}

QV_EXTERN_C INT CopyDirectory(LPWSTR source, LPWSTR target, LPCWSTR pattern, BOOL recursive)
{
    if (!source || !target || !pattern) return ERROR_INVALID_PARAMETER;
    // The target's folders level by level, then the target itself.
    WCHAR level[MAX_PATH];
    bool first = true;
    for (INT i = 0; target[i] && i < MAX_PATH - 1; ++i) {
        // The first separator is skipped because it ends the drive or is the root: for C:\out\a
        // the loop creates C:\out, and the call after it creates the full target.
        if (!IsSeparator(target[i])) continue;
        if (first) {
            first = false;
            continue;
        }
        StrSlice(level, target, 0, i);
        // Failure is expected for folders that already exist and is ignored; only newly made ones
        // go to the debug output.
        if (CreateDirectoryW(level, nullptr)) {
            DBWr(level);
            DBWrLn();
        }
    }
    if (CreateDirectoryW(target, nullptr)) {
        DBWr(target);
        DBWrLn();
    }
    AppendBackslash(source);
    AppendBackslash(target);
    // Measured after the separators were added, so both lengths include them.
    const INT sourceLength = StrLength(source);
    const INT patternLength = StrLength(pattern);
    const INT targetLength = StrLength(target);
    // The 2 stands for the two terminators. The target's folders have already been made when this
    // answer is given.
    if (sourceLength + patternLength + 2 > MAX_PATH || targetLength + 2 > MAX_PATH) return ERROR_FILENAME_EXCED_RANGE;
    // Both names are lists ending in two terminators.
    WCHAR from[MAX_PATH + 1];
    WCHAR to[MAX_PATH + 1];
    StrConcat(from, MAX_PATH, source, pattern);
    from[sourceLength + patternLength + 1] = 0;
    StrCopy(to, MAX_PATH, target);
    to[targetLength + 1] = 0;
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_COPY;
    operation.pFrom = from;
    operation.pTo = to;
    operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_NOCONFIRMMKDIR |
                       FOF_NOCOPYSECURITYATTRIBS | (recursive ? 0 : FOF_NORECURSION);
    return SHFileOperationW(&operation);
}

QV_EXTERN_C void AppendBackslash(LPWSTR path)
{
    if (!path) return;
    const INT length = StrLength(path);
    // An empty path has no last character to test and becomes a single backslash.
    if (length > 0 && IsSeparator(path[length - 1])) return;
    // Without room for the separator and its terminator the path is left as it was.
    if (length + 1 < MAX_PATH) {
        path[length] = u'\\';
        path[length + 1] = 0;
    }
}

QV_EXTERN_C INT GetPathFromFileName(LPCWSTR path, LPWSTR out)
{
    if (!path || !out) return -1;
    StrCopy(out, MAX_PATH, path);
    INT last = -1;
    for (INT i = 0; out[i]; ++i) {
        if (IsSeparator(out[i]) || out[i] == u':') last = i;
    }
    if (last >= 0) out[last + 1] = 0;
    return last;
}

QV_EXTERN_C INT GetProgramPath(HINSTANCE instance, LPWSTR out)
{
    if (!out) return 0;
    WCHAR name[MAX_PATH];
    const DWORD length = GetModuleFileNameW(instance, name, MAX_PATH);
    out[0] = 0;
    // A length of MAX_PATH means that the name was cut, so its folder cannot be relied on.
    if (length == 0 || length >= MAX_PATH) return 0;
    INT last = -1;
    for (INT i = 0; name[i]; ++i) {
        if (IsSeparator(name[i])) last = i;
    }
    if (last < 0) return 0;
    // The separator itself is left out: C:\app\x.exe gives C:\app and 6.
    StrSlice(out, name, 0, last);
    return last;
}

// Folders count as existing too; dirExists tells them apart.
QV_EXTERN_C INT FileExists(LPCWSTR path) { return path && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES ? 1 : 0; }

QV_EXTERN_C INT dirExists(LPCWSTR path)
{
    if (!path) return 0;
    const DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
}

QV_EXTERN_C void SetFIOError(INT kind, DWORD code) { lastError = {kind, code}; }

QV_EXTERN_C INT GetFIOError(DWORD* code)
{
    if (code) *code = lastError.code;
    return lastError.kind;
}

// Text for a system error comes from the system, and the answer is its length. Storage errors use
// the fixed texts below and answer 0, as does a record without an error.
QV_EXTERN_C INT GetFIOErrorString(LPWSTR buffer, INT size)
{
    if (!buffer || size <= 0) return 0;
    buffer[0] = 0;
    if (lastError.code == 0 || lastError.kind == FIO_ERROR_NONE) return 0;
    if (lastError.kind == FIO_ERROR_SYSTEM) {
        const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                            lastError.code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer,
                                            static_cast<DWORD>(size), nullptr);
        if (length == 0) buffer[0] = 0;
        return static_cast<INT>(length);
    }
    LPCWSTR text = u"Unknown error.";
    switch (static_cast<HRESULT>(lastError.code)) {
    case STG_E_FILENOTFOUND: text = u"File not found."; break;
    case STG_E_TOOMANYOPENFILES: text = u"There are too many open files."; break;
    case STG_E_ACCESSDENIED: text = u"Insufficient permissions to open or create file."; break;
    case STG_E_INSUFFICIENTMEMORY: text = u"Insufficient memory."; break;
    case STG_E_DISKISWRITEPROTECTED: text = u"Disk is write protected."; break;
    case STG_E_MEDIUMFULL: text = u"Disk is full."; break;
    case STG_E_SHAREVIOLATION: text = u"Share violation - file is in use."; break;
    case STG_E_LOCKVIOLATION: text = u"Lock violation - file is in use."; break;
    case STG_E_INVALIDNAME: text = u"Invalid file name."; break;
    default: break;
    }
    StrCopy(buffer, static_cast<SIZE_T>(size), text);
    return 0;
}
