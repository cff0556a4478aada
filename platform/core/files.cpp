// File handles: CreateFileW with its share modes, reading, writing, seeking,
// sizes and times.
//
// Share modes hold between processes through open-file-description locks on
// bytes far beyond any real data: every open handle with data access keeps a
// shared lock on the bytes that say what it does (reads, writes) and what it
// refuses to others (reading, writing). A new open probes the bytes its own
// access and sharing conflict with, under an exclusive flock of the file so
// that two opens cannot probe at the same moment. The kernel drops the
// locks of a process that dies, so a killed holder never blocks the file.
#include "platform/core/file_object.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/last_error.h"
#include "platform/core/paths.h"
#include "platform/files.h"
#include "platform/testing.h"

namespace qvplatform {

namespace {

constexpr off_t kLockBase = 0x7FFFFFFF00000000LL;
constexpr off_t kReadsByte = kLockBase + 1;
constexpr off_t kWritesByte = kLockBase + 2;
constexpr off_t kDeniesReadByte = kLockBase + 3;
constexpr off_t kDeniesWriteByte = kLockBase + 4;

std::atomic<unsigned> g_faultCountdown[5];
// Calls left before the process kills itself, for tests of an interrupted
// save; kept apart from the faults, which fail a call and go on.
std::atomic<unsigned> g_killCountdown[5];

// WriteFile takes a DWORD of bytes at a time, so WriteAll hands it a larger
// buffer in pieces of this size; tests make the pieces small.
constexpr DWORD kWriteAllPiece = DWORD{1} << 30;
std::atomic<DWORD> g_writeAllPiece{kWriteAllPiece};

// True when another open file description holds a lock on the byte.
bool ByteIsHeld(int fd, off_t byte)
{
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = byte;
    probe.l_len = 1;
    if (fcntl(fd, F_OFD_GETLK, &probe) != 0) return false;
    return probe.l_type != F_UNLCK;
}

bool HoldByte(int fd, off_t byte)
{
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Checks the open against the handles already open on the file and, when
// it fits, records its own access and sharing. False means a sharing
// violation.
bool ClaimShare(int fd, bool reads, bool writes, DWORD share)
{
    if (!reads && !writes) return true; // attribute-only opens share with everyone
    while (flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) return true; // a file system without locks shares freely
    }
    const bool conflict = (reads && ByteIsHeld(fd, kDeniesReadByte)) ||
                          (writes && ByteIsHeld(fd, kDeniesWriteByte)) ||
                          (!(share & FILE_SHARE_READ) && ByteIsHeld(fd, kReadsByte)) ||
                          (!(share & FILE_SHARE_WRITE) && ByteIsHeld(fd, kWritesByte));
    if (!conflict) {
        if (reads) HoldByte(fd, kReadsByte);
        if (writes) HoldByte(fd, kWritesByte);
        if (!(share & FILE_SHARE_READ)) HoldByte(fd, kDeniesReadByte);
        if (!(share & FILE_SHARE_WRITE)) HoldByte(fd, kDeniesWriteByte);
    }
    flock(fd, LOCK_UN);
    return !conflict;
}

// 100-ns units since 1601 from a Linux time.
FILETIME ToFileTime(const timespec& t)
{
    const ULONGLONG value = (static_cast<ULONGLONG>(t.tv_sec) + 11644473600ULL) * 10000000ULL +
                            static_cast<ULONGLONG>(t.tv_nsec) / 100;
    return FILETIME{static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
}

timespec FromFileTime(const FILETIME& ft)
{
    const ULONGLONG value = (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    timespec t{};
    t.tv_sec = static_cast<time_t>(value / 10000000ULL) - 11644473600LL;
    t.tv_nsec = static_cast<long>((value % 10000000ULL) * 100);
    return t;
}

} // namespace

FileObject::FileObject(int fd, std::string path, DWORD access, bool deleteOnClose)
    : fd_(fd), path_(std::move(path)), access_(access), deleteOnClose_(deleteOnClose)
{
}

FileObject::~FileObject()
{
    if (deleteOnClose_) unlink(path_.c_str());
    close(fd_);
}

bool FileObject::canRead() const { return AccessReads(access_); }
bool FileObject::canWrite() const { return AccessWrites(access_); }

DWORD MissingFileError(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return ERROR_FILE_NOT_FOUND;
    struct stat st {};
    const std::string folder = path.substr(0, slash);
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

bool AccessReads(DWORD access)
{
    return (access & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA)) != 0;
}

bool AccessWrites(DWORD access)
{
    return (access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA)) != 0;
}

bool RemoveUnlessHeld(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    // Under the flock that every open takes while it claims its share, so
    // that an open cannot come between the look and the removal.
    while (flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            close(fd);
            return false;
        }
    }
    bool removed = false;
    struct stat held {}, named {};
    if (!ByteIsHeld(fd, kReadsByte) && !ByteIsHeld(fd, kWritesByte) && fstat(fd, &held) == 0 &&
        lstat(path.c_str(), &named) == 0 && held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
        removed = unlink(path.c_str()) == 0;
    }
    flock(fd, LOCK_UN);
    close(fd);
    return removed;
}

int FileDescriptorOf(HANDLE file)
{
    const auto object = FindHandle<FileObject>(file);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return -1;
    }
    return object->fd();
}

bool InjectedFault(FaultCall call)
{
    std::atomic<unsigned>& kill = g_killCountdown[static_cast<int>(call)];
    for (unsigned left = kill.load(); left > 0;) {
        if (kill.compare_exchange_weak(left, left - 1)) {
            // SIGKILL cannot be caught: nothing of the process runs after
            // it, as when the system or the user ends it.
            if (left == 1) raise(SIGKILL);
            break;
        }
    }
    std::atomic<unsigned>& countdown = g_faultCountdown[static_cast<int>(call)];
    unsigned left = countdown.load();
    while (left > 0) {
        if (countdown.compare_exchange_weak(left, left - 1)) return left == 1;
    }
    return false;
}

} // namespace qvplatform

using qvplatform::FailWith;
using qvplatform::FailWithErrno;
using qvplatform::FileObject;

QV_EXTERN_C UINT QvFailFileCall(UINT call, UINT nth)
{
    if (call < 1 || call > 4) return 0;
    return qvplatform::g_faultCountdown[call].exchange(nth);
}

QV_EXTERN_C void QvKillAtFileCall(UINT call, UINT nth)
{
    if (call >= 1 && call <= 4) qvplatform::g_killCountdown[call].store(nth);
}

QV_EXTERN_C void QvSetWriteAllPiece(DWORD bytes)
{
    qvplatform::g_writeAllPiece.store(bytes == 0 ? qvplatform::kWriteAllPiece : bytes);
}

QV_EXTERN_C HANDLE WINAPI CreateFileW(LPCWSTR name, DWORD access, DWORD share,
                                      LPSECURITY_ATTRIBUTES /*security*/, DWORD disposition,
                                      DWORD flagsAndAttributes, HANDLE /*templateFile*/)
{
    if (!name || !*name) return FailWith(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
    if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) {
        return FailWith(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    }
    const std::string path = qvplatform::ToLinuxPath(qvplatform::WideView(name));
    const bool reads = qvplatform::AccessReads(access);
    const bool writes = qvplatform::AccessWrites(access);
    if (disposition == TRUNCATE_EXISTING && !writes) return FailWith(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);

    struct stat before {};
    const bool existed = stat(path.c_str(), &before) == 0;
    if (existed && S_ISDIR(before.st_mode)) {
        if (!(flagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) || disposition == CREATE_NEW ||
            disposition == CREATE_ALWAYS || writes) {
            return FailWith(existed && disposition == CREATE_NEW ? ERROR_FILE_EXISTS : ERROR_ACCESS_DENIED,
                            INVALID_HANDLE_VALUE);
        }
    }
    if (existed && disposition == CREATE_NEW) return FailWith(ERROR_FILE_EXISTS, INVALID_HANDLE_VALUE);
    if (!existed && (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING)) {
        return FailWith(errno == ENOENT ? qvplatform::MissingFileError(path) : qvplatform::ErrorFromErrno(errno),
                        INVALID_HANDLE_VALUE);
    }
    // A read-only file refuses writing to everyone, as the program expects,
    // whatever rights the Linux user has.
    if (existed && writes && S_ISREG(before.st_mode) && !(before.st_mode & S_IWUSR)) {
        return FailWith(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
    }

    int flags = O_CLOEXEC | (writes ? O_RDWR : O_RDONLY);
    if (disposition == CREATE_NEW) flags |= O_CREAT | O_EXCL;
    if (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) flags |= O_CREAT;
    const mode_t mode = (flagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    int fd = open(path.c_str(), flags, mode);
    if (fd < 0 && writes && errno == EACCES && !(flags & O_EXCL)) {
        fd = open(path.c_str(), (flags & ~O_RDWR) | O_WRONLY, mode); // a file we may not read
    }
    if (fd < 0) {
        const int reason = errno;
        if (reason == ENOENT) return FailWith(qvplatform::MissingFileError(path), INVALID_HANDLE_VALUE);
        if (reason == EEXIST) return FailWith(ERROR_FILE_EXISTS, INVALID_HANDLE_VALUE);
        return FailWith(qvplatform::ErrorFromErrno(reason), INVALID_HANDLE_VALUE);
    }
    if (!qvplatform::ClaimShare(fd, reads, writes, share)) {
        // A file this open has just made is its own; nobody else holds it.
        close(fd);
        return FailWith(ERROR_SHARING_VIOLATION, INVALID_HANDLE_VALUE);
    }
    // Truncation only after the sharing check, so a refused open changes nothing.
    if ((disposition == CREATE_ALWAYS && existed) || disposition == TRUNCATE_EXISTING) {
        if (ftruncate(fd, 0) != 0) {
            const int reason = errno;
            close(fd);
            return FailWith(qvplatform::ErrorFromErrno(reason), INVALID_HANDLE_VALUE);
        }
    }
    auto object = std::make_shared<FileObject>(fd, path, access,
                                               (flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) != 0);
    HANDLE handle = qvplatform::AddHandle(std::move(object));
    // CREATE_ALWAYS and OPEN_ALWAYS tell whether the file was there.
    SetLastError(existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS)
                     ? ERROR_ALREADY_EXISTS
                     : ERROR_SUCCESS);
    return handle;
}

QV_EXTERN_C HANDLE WINAPI QvOpenPrivateFile(LPCWSTR name, DWORD access, DWORD disposition)
{
    if (!name || !*name) return FailWith(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
    if (disposition != OPEN_EXISTING && disposition != CREATE_ALWAYS && disposition != CREATE_NEW) {
        return FailWith(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    }
    const std::string path = qvplatform::ToLinuxPath(qvplatform::WideView(name));
    const bool writes = qvplatform::AccessWrites(access);
    int flags = O_CLOEXEC | O_NOFOLLOW | (writes ? O_RDWR : O_RDONLY);
    if (disposition == CREATE_ALWAYS) flags |= O_CREAT;
    // Made here or not at all: whatever stands at the name (a file, a link)
    // is left alone.
    if (disposition == CREATE_NEW) flags |= O_CREAT | O_EXCL;
    const int fd = open(path.c_str(), flags, 0600);
    if (fd < 0) {
        const int reason = errno;
        if (reason == EEXIST) return FailWith(ERROR_FILE_EXISTS, INVALID_HANDLE_VALUE);
        if (reason == ELOOP) return FailWith(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
        if (reason == ENOENT) return FailWith(qvplatform::MissingFileError(path), INVALID_HANDLE_VALUE);
        return FailWith(qvplatform::ErrorFromErrno(reason), INVALID_HANDLE_VALUE);
    }
    // Checked on the open file itself, so nothing can be swapped in between.
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() ||
        (writes && (st.st_mode & 077) != 0 && fchmod(fd, 0600) != 0) ||
        (disposition == CREATE_ALWAYS && st.st_size != 0 && ftruncate(fd, 0) != 0)) {
        close(fd);
        return FailWith(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
    }
    auto object = std::make_shared<FileObject>(fd, path, access, false);
    HANDLE handle = qvplatform::AddHandle(std::move(object));
    SetLastError(ERROR_SUCCESS);
    return handle;
}

QV_EXTERN_C BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD bytes, LPDWORD read,
                                 LPOVERLAPPED overlapped)
{
    if (read) *read = 0;
    if (overlapped) return FailWith(ERROR_NOT_SUPPORTED, FALSE);
    const auto object = qvplatform::FindHandle<FileObject>(file);
    if (!object) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    if (!object->canRead()) return FailWith(ERROR_ACCESS_DENIED, FALSE);
    if (bytes > 0 && !buffer) return FailWith(ERROR_NOACCESS, FALSE);
    if (qvplatform::InjectedFault(qvplatform::FaultCall::ReadFile)) return FailWith(ERROR_READ_FAULT, FALSE);
    DWORD done = 0;
    while (done < bytes) {
        const ssize_t n = ::read(object->fd(), static_cast<char*>(buffer) + done, bytes - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (read) *read = done;
            return FailWithErrno(FALSE);
        }
        if (n == 0) break;
        done += static_cast<DWORD>(n);
    }
    if (read) *read = done;
    return TRUE;
}

QV_EXTERN_C BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD bytes, LPDWORD written,
                                  LPOVERLAPPED overlapped)
{
    if (written) *written = 0;
    if (overlapped) return FailWith(ERROR_NOT_SUPPORTED, FALSE);
    const auto object = qvplatform::FindHandle<FileObject>(file);
    if (!object) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    if (!object->canWrite()) return FailWith(ERROR_ACCESS_DENIED, FALSE);
    if (bytes > 0 && !buffer) return FailWith(ERROR_NOACCESS, FALSE);
    if (qvplatform::InjectedFault(qvplatform::FaultCall::WriteFile)) {
        return FailWith(ERROR_DISK_FULL, FALSE);
    }
    DWORD done = 0;
    while (done < bytes) {
        const ssize_t n = ::write(object->fd(), static_cast<const char*>(buffer) + done, bytes - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that stops short is a failure, never a smaller success.
            if (written) *written = done;
            return n < 0 ? FailWithErrno(FALSE) : FailWith(ERROR_DISK_FULL, FALSE);
        }
        done += static_cast<DWORD>(n);
    }
    if (written) *written = done;
    return TRUE;
}

QV_EXTERN_C BOOL WINAPI WriteAll(HANDLE file, LPCVOID bytes, ULONGLONG count)
{
    if (count > 0 && !bytes) return FailWith(ERROR_NOACCESS, FALSE);
    const auto* from = static_cast<const char*>(bytes);
    const ULONGLONG piece = qvplatform::g_writeAllPiece.load();
    ULONGLONG done = 0;
    do {
        // An empty buffer still goes to WriteFile once, which checks the handle.
        const DWORD size = static_cast<DWORD>(std::min(count - done, piece));
        DWORD written = 0;
        if (!WriteFile(file, from + done, size, &written, nullptr)) return FALSE;
        if (written != size) return FailWith(ERROR_WRITE_FAULT, FALSE);
        done += size;
    } while (done < count);
    return TRUE;
}

QV_EXTERN_C BOOL WINAPI SetFilePointerEx(HANDLE file, LARGE_INTEGER distance,
                                         PLARGE_INTEGER newPosition, DWORD method)
{
    const int fd = qvplatform::FileDescriptorOf(file);
    if (fd < 0) return FALSE;
    const int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR
                     : method == FILE_END   ? SEEK_END
                                            : -1;
    if (whence < 0) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    off_t base = 0;
    if (whence == SEEK_CUR) base = lseek(fd, 0, SEEK_CUR);
    if (whence == SEEK_END) {
        struct stat st {};
        if (fstat(fd, &st) != 0) return FailWithErrno(FALSE);
        base = st.st_size;
    }
    if (base < 0) return FailWithErrno(FALSE);
    if (distance.QuadPart < 0 && base + distance.QuadPart < 0) return FailWith(ERROR_NEGATIVE_SEEK, FALSE);
    const off_t at = lseek(fd, base + distance.QuadPart, SEEK_SET);
    if (at < 0) return FailWithErrno(FALSE);
    if (newPosition) newPosition->QuadPart = at;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

QV_EXTERN_C DWORD WINAPI SetFilePointer(HANDLE file, LONG distance, LPLONG distanceHigh, DWORD method)
{
    LARGE_INTEGER move;
    move.QuadPart = distanceHigh ? (static_cast<LONGLONG>(*distanceHigh) << 32) | static_cast<DWORD>(distance)
                                 : static_cast<LONGLONG>(distance);
    LARGE_INTEGER at{};
    if (!SetFilePointerEx(file, move, &at, method)) return INVALID_SET_FILE_POINTER;
    if (distanceHigh) *distanceHigh = at.u.HighPart;
    return at.u.LowPart;
}

QV_EXTERN_C BOOL WINAPI GetFileSizeEx(HANDLE file, PLARGE_INTEGER size)
{
    const int fd = qvplatform::FileDescriptorOf(file);
    if (fd < 0) return FALSE;
    if (!size) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    struct stat st {};
    if (fstat(fd, &st) != 0) return FailWithErrno(FALSE);
    size->QuadPart = st.st_size;
    return TRUE;
}

QV_EXTERN_C DWORD WINAPI GetFileSize(HANDLE file, LPDWORD sizeHigh)
{
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) return INVALID_FILE_SIZE;
    if (sizeHigh) *sizeHigh = static_cast<DWORD>(size.u.HighPart);
    SetLastError(ERROR_SUCCESS);
    return size.u.LowPart;
}

QV_EXTERN_C BOOL WINAPI SetEndOfFile(HANDLE file)
{
    const auto object = qvplatform::FindHandle<FileObject>(file);
    if (!object) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    if (!object->canWrite()) return FailWith(ERROR_ACCESS_DENIED, FALSE);
    const off_t at = lseek(object->fd(), 0, SEEK_CUR);
    if (at < 0 || ftruncate(object->fd(), at) != 0) return FailWithErrno(FALSE);
    return TRUE;
}

QV_EXTERN_C BOOL WINAPI FlushFileBuffers(HANDLE file)
{
    const int fd = qvplatform::FileDescriptorOf(file);
    if (fd < 0) return FALSE;
    if (qvplatform::InjectedFault(qvplatform::FaultCall::FlushFileBuffers)) {
        return FailWith(ERROR_DISK_FULL, FALSE);
    }
    if (fsync(fd) != 0) return FailWithErrno(FALSE);
    return TRUE;
}

QV_EXTERN_C BOOL WINAPI GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess,
                                    LPFILETIME lastWrite)
{
    const int fd = qvplatform::FileDescriptorOf(file);
    if (fd < 0) return FALSE;
    struct statx st {};
    if (statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &st) != 0) return FailWithErrno(FALSE);
    const auto toSpec = [](const statx_timestamp& t) { return timespec{t.tv_sec, t.tv_nsec}; };
    // Without a birth time the last change stands for the creation.
    const statx_timestamp born = (st.stx_mask & STATX_BTIME) ? st.stx_btime : st.stx_mtime;
    if (creation) *creation = qvplatform::ToFileTime(toSpec(born));
    if (lastAccess) *lastAccess = qvplatform::ToFileTime(toSpec(st.stx_atime));
    if (lastWrite) *lastWrite = qvplatform::ToFileTime(toSpec(st.stx_mtime));
    return TRUE;
}

QV_EXTERN_C BOOL WINAPI SetFileTime(HANDLE file, const FILETIME* /*creation*/,
                                    const FILETIME* lastAccess, const FILETIME* lastWrite)
{
    const int fd = qvplatform::FileDescriptorOf(file);
    if (fd < 0) return FALSE;
    timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
    if (lastAccess) times[0] = qvplatform::FromFileTime(*lastAccess);
    if (lastWrite) times[1] = qvplatform::FromFileTime(*lastWrite);
    if (futimens(fd, times) != 0) return FailWithErrno(FALSE);
    return TRUE;
}
