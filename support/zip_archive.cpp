// zlib blocks and minizip archives.
#include "support/zip_archive.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <zlib.h>

#include "platform/files.h"
#include "support/encodings.h"
#include "support/file_io.h"

namespace {

// Paths are cut to this many UTF-16 units, while an entry name gets this many bytes of UTF-8, of
// which a letter such as é takes two.
constexpr INT kLongestName = 259;
constexpr unsigned kPieceSize = 4096;
// General-purpose flag: the entry's name is UTF-8.
constexpr uLong kUtf8NameFlag = 1u << 11;
// Made by a Windows NTFS host, zip version 2.0: readers then take a name
// marked as UTF-8 as such, never through the old DOS code page.
constexpr uLong kVersionMadeBy = (10u << 8) | 20u;

// One open file of an archive, behind minizip's I/O table.
struct ArchiveFile {
    HANDLE file;
    // Set by a failed read or write and never cleared, so the error still shows at the close even
    // if later calls succeed.
    bool failed;
};

// minizip passes the path through as an untyped pointer, which lets a UTF-16 path reach
// CreateFileW unconverted. Adding to an archive asks for reading and writing without the create
// flag, so OPEN_EXISTING stays and a missing archive fails to open. A writer shares the file with
// nobody, a reader only with other readers.
voidpf OpenArchiveFile(voidpf, const void* name, int mode)
{
    DWORD access = 0;
    DWORD disposition = OPEN_EXISTING;
    if (mode & ZLIB_FILEFUNC_MODE_READ) access |= GENERIC_READ;
    if (mode & ZLIB_FILEFUNC_MODE_WRITE) access |= GENERIC_WRITE;
    if (mode & ZLIB_FILEFUNC_MODE_CREATE) disposition = CREATE_ALWAYS;
    HANDLE file = CreateFileW(static_cast<LPCWSTR>(name), access, (access & GENERIC_WRITE) ? 0 : FILE_SHARE_READ,
                              nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    // minizip is C code that expects null for a failed open, so running out of memory must not
    // throw through it. The handle has no other owner yet and is closed here.
    auto* open = new (std::nothrow) ArchiveFile{file, false};
    if (!open) CloseHandle(file);
    return open;
}

uLong ReadArchiveFile(voidpf, voidpf stream, void* buffer, uLong size)
{
    auto* open = static_cast<ArchiveFile*>(stream);
    DWORD read = 0;
    // A short count can mean the end of the file or an error; the flag lets ArchiveFileError tell
    // minizip which.
    if (!ReadFile(open->file, buffer, static_cast<DWORD>(size), &read, nullptr)) open->failed = true;
    return read;
}

uLong WriteArchiveFile(voidpf, voidpf stream, const void* buffer, uLong size)
{
    auto* open = static_cast<ArchiveFile*>(stream);
    // A failed write counts as 0 bytes, whatever part reached the disk; minizip takes a count
    // other than the one it asked for as an error.
    if (!WriteAll(open->file, buffer, size)) {
        open->failed = true;
        return 0;
    }
    return size;
}

ZPOS64_T TellArchiveFile(voidpf, voidpf stream)
{
    auto* open = static_cast<ArchiveFile*>(stream);
    LARGE_INTEGER none{};
    LARGE_INTEGER position{};
    if (!SetFilePointerEx(open->file, none, &position, FILE_CURRENT)) return static_cast<ZPOS64_T>(-1);
    return static_cast<ZPOS64_T>(position.QuadPart);
}

long SeekArchiveFile(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto* open = static_cast<ArchiveFile*>(stream);
    DWORD method = FILE_BEGIN;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR) method = FILE_CURRENT;
    if (origin == ZLIB_FILEFUNC_SEEK_END) method = FILE_END;
    LARGE_INTEGER move{};
    move.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(open->file, move, nullptr, method) ? 0 : -1;
}

int CloseArchiveFile(voidpf, voidpf stream)
{
    auto* open = static_cast<ArchiveFile*>(stream);
    // CloseHandle stands first so that the handle is closed even after an earlier failure, which
    // then still makes the close return -1.
    const bool ok = CloseHandle(open->file) && !open->failed;
    delete open;
    return ok ? 0 : -1;
}

int ArchiveFileError(voidpf, voidpf stream) { return static_cast<ArchiveFile*>(stream)->failed ? 1 : 0; }

zlib_filefunc64_def ArchiveFileCalls()
{
    zlib_filefunc64_def calls{};
    calls.zopen64_file = OpenArchiveFile;
    calls.zread_file = ReadArchiveFile;
    calls.zwrite_file = WriteArchiveFile;
    calls.ztell64_file = TellArchiveFile;
    calls.zseek64_file = SeekArchiveFile;
    calls.zclose_file = CloseArchiveFile;
    calls.zerror_file = ArchiveFileError;
    return calls;
}

// The archive path cut to the units the calls use.
void CutPath(LPCWSTR path, WCHAR (&out)[kLongestName + 1])
{
    INT i = 0;
    for (; path[i] && i < kLongestName; ++i) out[i] = path[i];
    out[i] = 0;
}

bool IsPlainAscii(const char* text)
{
    for (; *text; ++text) {
        // Where char is signed, the byte 0xC3 would compare as -61 and pass for ASCII without the
        // cast.
        if (static_cast<unsigned char>(*text) >= 0x80) return false;
    }
    return true;
}

// Zip entries carry a local time without a zone. minizip counts months from 0, so wMonth 3 becomes
// 2, but it takes the full year and subtracts 1980 itself.
zip_fileinfo EntryTimes()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    zip_fileinfo info{};
    info.tmz_date.tm_sec = now.wSecond;
    info.tmz_date.tm_min = now.wMinute;
    info.tmz_date.tm_hour = now.wHour;
    info.tmz_date.tm_mday = now.wDay;
    info.tmz_date.tm_mon = now.wMonth - 1;
    info.tmz_date.tm_year = now.wYear;
    return info;
}

} // namespace

QV_EXTERN_C INT Zip(BYTE* destination, DWORD* size, const BYTE* source, DWORD sourceSize)
{
    if (!destination || !size || (!source && sourceSize > 0)) return Z_STREAM_ERROR;
    uLongf room = *size;
    const int result = compress(destination, &room, source, sourceSize);
    *size = static_cast<DWORD>(room);
    return result;
}

QV_EXTERN_C INT UnZip(BYTE* destination, DWORD* size, const BYTE* source, DWORD sourceSize)
{
    if (!destination || !size || (!source && sourceSize > 0)) return Z_STREAM_ERROR;
    uLongf room = *size;
    const int result = uncompress(destination, &room, source, sourceSize);
    *size = static_cast<DWORD>(room);
    return result;
}

// The handle comes back with the entry already open: writeFileInZipFile may follow several times,
// then closeFileInZipFile, then closeZipFile.
QV_EXTERN_C ZipArchiveHandle createFileInZipFile(LPCWSTR archive, LPCWSTR entry)
{
    if (!archive || !entry) return nullptr;
    WCHAR path[kLongestName + 1];
    CutPath(archive, path);
    char name[kLongestName + 1] = {};
    UnicodeToUTF8(entry, name, sizeof name);
    if (!name[0]) return nullptr;
    // minizip copies this table, so a local one is enough although the handle outlives the call.
    zlib_filefunc64_def calls = ArchiveFileCalls();
    zipFile zip = zipOpen2_64(path, APPEND_STATUS_ADDINZIP, nullptr, &calls);
    if (!zip) return nullptr;
    const zip_fileinfo info = EntryTimes();
    const uLong flags = IsPlainAscii(name) ? 0 : kUtf8NameFlag;
    // The negative window size asks for raw deflate data without zlib's header, as zip entries
    // hold it. No password is given, so the entry is not encrypted.
    if (zipOpenNewFileInZip4_64(zip, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0,
                                -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, kVersionMadeBy, flags, 0) != ZIP_OK) {
        // minizip keeps the central directory in memory and writes new entries where it stood;
        // only zipClose puts it back, so the archive is closed here too.
        zipClose(zip, nullptr);
        return nullptr;
    }
    return zip;
}

QV_EXTERN_C INT writeFileInZipFile(ZipArchiveHandle handle, const void* bytes, UINT count)
{
    if (!handle || (!bytes && count > 0)) return ZIP_PARAMERROR;
    return zipWriteInFileInZip(handle, bytes, count);
}

QV_EXTERN_C INT closeFileInZipFile(ZipArchiveHandle handle)
{
    if (!handle) return ZIP_PARAMERROR;
    // Writes out the last deflated data, the CRC and the sizes, so a full disk may show only here.
    return zipCloseFileInZip(handle);
}

QV_EXTERN_C INT closeZipFile(ZipArchiveHandle handle)
{
    if (!handle) return ZIP_PARAMERROR;
    return zipClose(handle, "");
}

QV_EXTERN_C INT addFileToZipFile(LPCWSTR archive, LPCWSTR entry, const void* bytes, UINT count)
{
    ZipArchiveHandle zip = createFileInZipFile(archive, entry);
    if (!zip) return 0;
    // Every step runs so that the archive is closed; any failure fails the call.
    const bool written = writeFileInZipFile(zip, bytes, count) == ZIP_OK;
    const bool ended = closeFileInZipFile(zip) == ZIP_OK;
    const bool closed = closeZipFile(zip) == ZIP_OK;
    return written && ended && closed ? 1 : 0;
}

QV_EXTERN_C INT extractFileFromZipFileUpTo(LPCWSTR archive, LPCWSTR entry, LPCWSTR output, ULONGLONG largest)
{
    if (!archive || !entry || !output) return 0;
    WCHAR path[kLongestName + 1];
    CutPath(archive, path);
    char name[kLongestName + 1] = {};
    UnicodeToUTF8(entry, name, sizeof name);
    zlib_filefunc64_def calls = ArchiveFileCalls();
    unzFile zip = unzOpen2_64(path, &calls);
    if (!zip) return 0;
    // 2: names compared without regard to case, as the program's own file
    // names are.
    if (!name[0] || unzLocateFile(zip, name, 2) != UNZ_OK) {
        unzClose(zip);
        return 0;
    }
    // An entry that says it is too large is refused before anything is
    // written; one that lies is caught while it is inflated.
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
        unzClose(zip);
        return 0;
    }
    if (info.uncompressed_size > largest) {
        unzClose(zip);
        return 2;
    }
    if (unzOpenCurrentFile(zip) != UNZ_OK) {
        unzClose(zip);
        return 0;
    }
    // The output is created only after the archive, the entry and its declared size have passed,
    // so those failures leave the output path untouched.
    FIOHandle* file = FIOCreate(output);
    bool ok = file != nullptr;
    bool tooLarge = false;
    ULONGLONG written = 0;
    BYTE piece[kPieceSize];
    while (ok) {
        // A positive result is a byte count, 0 the end of the entry and a negative one an error;
        // only the error fails the call.
        const int n = unzReadCurrentFile(zip, piece, kPieceSize);
        if (n < 0) ok = false;
        if (n <= 0) break;
        // written never exceeds largest, so the subtraction cannot wrap, where a sum could. With
        // largest 10000, two pieces of 4096 leave 1808, and a third full piece is refused before
        // any of it is written.
        if (static_cast<ULONGLONG>(n) > largest - written) {
            tooLarge = true;
            ok = false;
            break;
        }
        written += static_cast<ULONGLONG>(n);
        if (FIOWrite(file, piece, static_cast<DWORD>(n)) != static_cast<DWORD>(n)) ok = false;
    }
    // The close checks the entry's CRC once all of it was read.
    if (unzCloseCurrentFile(zip) != UNZ_OK && !tooLarge) ok = false;
    unzClose(zip);
    if (!ok) {
        qvsupport::FIOAbandon(&file);
        return tooLarge ? 2 : 0;
    }
    return FIOClose(&file) ? 1 : 0;
}

QV_EXTERN_C INT extractFileFromZipFile(LPCWSTR archive, LPCWSTR entry, LPCWSTR output)
{
    // No 64-bit size exceeds this bound, so the answer 2 cannot arise and the caller sees just 1
    // or 0.
    const INT result = extractFileFromZipFileUpTo(archive, entry, output, ~ULONGLONG{0});
    return result == 1 ? 1 : 0;
}
