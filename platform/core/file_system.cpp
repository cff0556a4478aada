// Files and folders by name: deleting, moving, copying, folders, attributes,
// full paths, folder searches, the temporary folder and temporary names, and
// the one routine by which the layer replaces a file safely.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/core/file_object.h"
#include "platform/core/last_error.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "platform/files.h"

using qvplatform::FailWith;
using qvplatform::FailWithErrno;
using qvplatform::WString;
using qvplatform::WStringView;

namespace qvplatform {

namespace {

// Carries out Windows-style file calls with Linux ones: names are first turned into Linux paths,
// and a failing errno is turned into a last-error code. Replacing a file runs in a fixed order: a
// temporary file is created beside the target, the caller fills it, and a commit flushes and
// renames it, while an abandon closes and deletes it. A folder search reads its matches up front
// and keeps them behind a handle until FindClose. The shared state is the process's fallback
// temporary folder, which a mutex guards.
std::string PathOf(LPCWSTR name) { return ToLinuxPath(WideView(name)); }

// Works on the text alone: "/a/b.txt" gives "/a", "/b.txt" gives "/", and a bare "b.txt" gives
// ".", so the answer can be opened as a folder in each case.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// A rename is recorded in the folder, so syncing the file alone would not make its new name
// survive a crash. Failures are ignored because the move has already happened by the time this
// runs.
void SyncFolder(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// * and ? of a search pattern, compared without regard to case. "*.*"
// matches names without a dot as well.
bool MatchesPattern(WStringView name, WStringView pattern)
{
    if (pattern == u"*.*" || pattern == u"*") return true;
    // Matching with one step of memory: starP is the last star seen and starN the place in the
    // name up to which it reaches. On a mismatch the star takes one more character and matching
    // resumes behind it. With "a*b" against "abcb", the star first takes nothing, b matches b, c
    // fails, and the star grows until it holds "bc" and the last b matches.
    size_t n = 0, p = 0, starP = WStringView::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || FoldCase(pattern[p]) == FoldCase(name[n]))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (starP != WStringView::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && (pattern[p] == u'*' || (pattern[p] == u'.' && p + 1 == pattern.size()))) ++p;
    // The name is used up here, so what is left of the pattern must be able to match nothing.
    // Stars can, and so can one final dot: "readme." matches "readme".
    return p == pattern.size();
}

// FILETIME counts 100-nanosecond steps from 1601, so the seconds are shifted from the Unix epoch
// before scaling, and 1500 nanoseconds add 15 steps. The 64-bit count is then split into its low
// and high halves.
FILETIME ToFileTime(const timespec& t)
{
    const ULONGLONG value = (static_cast<ULONGLONG>(t.tv_sec) + 11644473600ULL) * 10000000ULL +
                            static_cast<ULONGLONG>(t.tv_nsec) / 100;
    return FILETIME{static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
}

// Read-only follows the owner's write permission and is reported for non-folders only. Hidden
// follows the leading dot of the name, with "." and ".." left out. FILE_ATTRIBUTE_NORMAL is used
// just when no other attribute applies, so it is not combined with the rest.
DWORD AttributesOf(const std::string& name, const struct stat& st)
{
    DWORD attributes = 0;
    if (S_ISDIR(st.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
    else if (!(st.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
    if (name.size() > 1 && name[0] == '.' && name != "..") attributes |= FILE_ATTRIBUTE_HIDDEN;
    return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

// A path that ends in a slash gives an empty name, so callers with such input strip the slash
// first.
std::string BaseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// An owner-only folder of this user: made when missing, refused when it is
// someone else's, a link, or open to others.
bool IsPrivateFolder(const std::string& folder)
{
    // The result is ignored on purpose: the folder usually exists already, and the check that
    // follows decides in either case.
    mkdir(folder.c_str(), 0700);
    struct stat st {};
    // lstat looks at the name itself, so a link to a fitting folder is still seen as a link and
    // refused.
    if (lstat(folder.c_str(), &st) != 0) return false;
    // The mask 077 covers the group's and others' permissions: 0700 passes, while 0750 leaves 050
    // and is refused.
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

// The result of a folder search, complete from the start. `next` is the index that FindNextFileW
// delivers next, so changes in the folder during the search do not show.
struct FindSearch : KernelObject {
    std::vector<WIN32_FIND_DATAW> entries;
    size_t next = 0;
};

// Removes the copies `<target>.~xxxxxxxx` of earlier saves of the target
// that a killed or failed process left, unless a live process still holds
// one (a save of its own in progress).
void RemoveStaleCopies(const std::string& target)
{
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    // For the target "/a/b.txt" the prefix is "b.txt.~", and a name such as "b.txt.~0012abcd" is a
    // candidate.
    const std::string prefix = (slash == std::string::npos ? target : target.substr(slash + 1)) + ".~";
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> stale;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name(entry->d_name);
        // The exact length and the lower-case hex digits mirror the "%08x" that
        // CreateReplacementFile writes. If that format changes, these two tests have to change
        // with it, or leftovers stay behind.
        if (name.size() != prefix.size() + 8 || !name.starts_with(prefix)) continue;
        if (name.substr(prefix.size()).find_first_not_of("0123456789abcdef") != std::string_view::npos) continue;
        const std::string path = folder + "/" + std::string(name);
        struct stat st {};
        // Restricts the sweep to regular files of this user; lstat keeps a link with a matching
        // name from being taken for a file.
        if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid()) stale.push_back(path);
    }
    closedir(dir);
    // Deleting waits until the folder has been read, so the listing is not changed while readdir
    // walks it.
    for (const std::string& path : stale) RemoveUnlessHeld(path);
}

// When the system gives no random bytes, rand() is mixed with the process id so that two processes
// with the same rand() sequence still differ. Uniqueness does not rest on this number: its users
// create their file exclusively and try again on a clash.
uint32_t RandomNumber()
{
    uint32_t value = 0;
    if (getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) {
        value = static_cast<uint32_t>(rand()) ^ static_cast<uint32_t>(getpid());
    }
    return value;
}

} // namespace

namespace {

// The folder made when the expected one was refused: made once, so that
// every temporary path of the process names the same folder, and removed at
// exit when nothing was left in it.
std::mutex g_fallbackMutex;
// Empty until a fallback folder is made. It is read and written with g_fallbackMutex held.
std::string g_fallbackFolder;

// Registered with atexit by UserTempFolder. It reads the variable at exit time, so it acts on the
// latest folder if an earlier one had to be replaced.
void RemoveFallbackFolder()
{
    std::lock_guard guard(g_fallbackMutex);
    if (!g_fallbackFolder.empty()) rmdir(g_fallbackFolder.c_str());
}

// True when the folder is still there as this user's own, owner-only
// folder; unlike IsPrivateFolder, never makes it.
bool IsStillPrivate(const std::string& folder)
{
    struct stat st {};
    return lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

} // namespace

// Tries its candidates in order and returns the first that passes the privacy check, without a
// trailing slash. An empty string means that none did, and GetTempPathW turns this into an error.
std::string UserTempFolder()
{
    std::string base;
    // A configured home comes first, before the lock and the fallback folder are looked at. An
    // empty variable counts as not set.
    if (const char* own = std::getenv("QV_CONFIG_HOME"); own && *own) {
        base = ConfigHome() + "/tmp";
        if (IsPrivateFolder(base)) return base;
    }
    // Once the process has its fallback folder, every later temporary path
    // names it, even when the expected name would do again.
    std::lock_guard guard(g_fallbackMutex);
    // The folder is checked again on each call, since it may have been removed or opened to others
    // since; if so, the search goes on and may make another.
    if (!g_fallbackFolder.empty() && IsStillPrivate(g_fallbackFolder)) return g_fallbackFolder;
    const char* tmp = std::getenv("TMPDIR");
    const std::string shared = tmp && *tmp ? tmp : "/tmp";
    // The user id in the name keeps users of one shared temporary folder from colliding.
    base = shared + "/quorvel-" + std::to_string(geteuid());
    if (IsPrivateFolder(base)) return base;
    // The expected name is taken by someone else: a fresh private folder,
    // one for the whole process.
    std::string fresh = shared + "/quorvel-" + std::to_string(geteuid()) + "-XXXXXX";
    // mkdtemp replaces the six X in place, which is why it gets the string's own storage, and
    // creates the folder for its owner only.
    if (mkdtemp(fresh.data())) {
        // The variable is still empty only the first time, so the exit handler is registered once
        // even if the folder is made anew later.
        if (g_fallbackFolder.empty()) atexit(RemoveFallbackFolder);
        g_fallbackFolder = fresh;
        return fresh;
    }
    base = ConfigHome() + "/tmp";
    if (IsPrivateFolder(base)) return base;
    // No folder of this user's own: no temporary path at all, rather than
    // one that others can read or plant files in.
    return {};
}

// The callback gets an open handle and must not close it, because commit and abandon both go on
// using it.
HANDLE ReplaceFileSafely(LPCWSTR target, DWORD share, const std::function<bool(HANDLE)>& write)
{
    WCHAR temp[MAX_PATH * 4];
    HANDLE file = QvCreateReplacement(target, share, temp, MAX_PATH * 4);
    if (file == INVALID_HANDLE_VALUE) return file;
    // The creation step left the last error at ERROR_SUCCESS, so a code seen here was set during
    // the write. If the callback failed without setting one, ERROR_WRITE_FAULT stands in, so that
    // the caller does not find a failure labelled as success.
    if (!write(file)) {
        const DWORD reason = GetLastError();
        QvAbandonReplacement(file, temp);
        SetLastError(reason == ERROR_SUCCESS ? ERROR_WRITE_FAULT : reason);
        return INVALID_HANDLE_VALUE;
    }
    // A failed commit has already closed the handle and deleted the temporary file, so nothing is
    // left to abandon here.
    if (!QvCommitReplacement(file, temp, target)) return INVALID_HANDLE_VALUE;
    return file;
}

// Serves callers that think in errno: the write goes through ReplaceFileSafely with no sharing,
// and the last error is translated back afterwards. Three codes keep their meaning and the others
// become EIO.
bool WriteFileAtomically(const std::string& path, std::string_view bytes)
{
    const WString target = FromLinuxPath(path);
    HANDLE file = ReplaceFileSafely(target.c_str(), 0,
                                    [&](HANDLE h) { return WriteAll(h, bytes.data(), bytes.size()) != 0; });
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD reason = GetLastError();
        errno = reason == ERROR_DISK_FULL ? ENOSPC : reason == ERROR_ACCESS_DENIED ? EACCES
              : reason == ERROR_PATH_NOT_FOUND                                     ? ENOENT
                                                                                   : EIO;
        return false;
    }
    CloseHandle(file);
    return true;
}

} // namespace qvplatform

namespace {

// The process's umask, read without changing it where the system tells it
// (changing it, even for a moment, would race with files made meanwhile).
mode_t CurrentUmask()
{
    // The "e" in the mode closes the descriptor on exec. Lines are read until one carries the
    // Umask field; if none does, the slower way below is used.
    if (FILE* status = fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && fgets(line, sizeof line, status)) found = sscanf(line, "Umask: %o", &mask) == 1;
        fclose(status);
        if (found) return static_cast<mode_t>(mask & 0777);
    }
    // umask can be read only by setting it, so a value is put in and the old one restored at once.
    // With 022, a file another thread makes in between is not writable by group or others.
    const mode_t mask = umask(022);
    umask(mask);
    return mask;
}

// Declared ahead because the two exported functions below call it before its definition.
HANDLE CreateReplacementFile(LPCWSTR target, DWORD share, LPWSTR tempName, DWORD tempCapacity, bool document);

} // namespace

// A target that did not exist stays readable and writable by its owner only, even after the
// commit.
QV_EXTERN_C HANDLE WINAPI QvCreateReplacement(LPCWSTR target, DWORD share, LPWSTR tempName,
                                              DWORD tempCapacity)
{
    return CreateReplacementFile(target, share, tempName, tempCapacity, false);
}

// Differs from QvCreateReplacement only for a target that does not exist yet: its permissions are
// widened at commit to those of an ordinary new file.
QV_EXTERN_C HANDLE WINAPI QvCreateDocumentReplacement(LPCWSTR target, DWORD share, LPWSTR tempName,
                                                      DWORD tempCapacity)
{
    return CreateReplacementFile(target, share, tempName, tempCapacity, true);
}

namespace {

// On success the caller owns the open handle and finds the temporary name in tempName; it needs
// both for QvCommitReplacement or QvAbandonReplacement, one of which has to follow.
HANDLE CreateReplacementFile(LPCWSTR target, DWORD share, LPWSTR tempName, DWORD tempCapacity, bool document)
{
    using namespace qvplatform;
    if (!target || !tempName || tempCapacity == 0) return FailWith(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    const std::string targetPath = ToLinuxPath(WideView(target));
    WString temp;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        char suffix[16];
        // Two characters, eight hex digits and the terminator take 11 of the 16 bytes. The file
        // sits in the target's own folder, which keeps the later rename within one file system.
        snprintf(suffix, sizeof suffix, ".~%08x", RandomNumber());
        temp = FromLinuxPath(targetPath + suffix);
        // Equal length is refused too, since the terminator needs a unit: a capacity of 1040 takes
        // names of up to 1039.
        if (temp.size() >= tempCapacity) return FailWith(ERROR_BUFFER_OVERFLOW, INVALID_HANDLE_VALUE);
        file = CreateFileW(temp.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        // A clash of names is worth another number; any other failure would repeat and is returned
        // with its code.
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) return file;
        // Another save of the target removes copies that no one holds; one
        // that took ours before our handle held it leaves a name without
        // our file, and we start again under another.
        struct stat ours {}, named {};
        // Inode numbers are unique only within one device, so both values are compared. A name
        // that can no longer be looked up counts as lost as well.
        if (file != INVALID_HANDLE_VALUE &&
            (fstat(FileDescriptorOf(file), &ours) != 0 || stat((targetPath + suffix).c_str(), &named) != 0 ||
             ours.st_ino != named.st_ino || ours.st_dev != named.st_dev)) {
            // Closing is enough: the name is gone or belongs to another file by now, so it must
            // not be unlinked.
            CloseHandle(file);
            file = INVALID_HANDLE_VALUE;
        }
    }
    if (file == INVALID_HANDLE_VALUE) return file;
    // The new file keeps the permissions of the one it replaces; a file
    // that is new is the user's own while it is written, and a document
    // then takes what any new file would.
    struct stat old {};
    const bool existed = stat(targetPath.c_str(), &old) == 0;
    // Set before the caller writes a byte, so the new content is not open to more users than the
    // old one was.
    fchmod(FileDescriptorOf(file), existed ? (old.st_mode & 07777) : 0600);
    if (document && !existed) {
        // With a umask of 022 this gives 0666 & ~022 = 0644. It is only noted in the file object
        // and applied by QvCommitReplacement; otherwise the value stays -1 and the commit leaves
        // the permissions alone.
        if (const auto object = FindHandle<FileObject>(file)) object->setCommitMode(0666 & ~CurrentUmask());
    }
    CopyToBuffer(temp, tempName, tempCapacity);
    // Failed attempts may have left a code behind. Clearing it lets ReplaceFileSafely tell whether
    // the write set one.
    SetLastError(ERROR_SUCCESS);
    return file;
}

} // namespace

// On success the handle stays open and belongs to the caller. If flushing or moving fails, the
// handle is closed and the temporary file deleted, so the caller must not use or close it again.
QV_EXTERN_C BOOL WINAPI QvCommitReplacement(HANDLE file, LPCWSTR tempName, LPCWSTR target)
{
    using namespace qvplatform;
    if (!tempName || !target) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    const auto object = FindHandle<FileObject>(file);
    // Widened before the rename, so the target's name does not appear with the narrower
    // permissions used during the write.
    if (object && object->commitMode() >= 0) fchmod(object->fd(), static_cast<mode_t>(object->commitMode()));
    // The order matters: the data must be on disk before the name points to it, or a crash could
    // leave the target's name on incomplete content. A failed flush skips the move and leaves the
    // old file in place.
    if (!FlushFileBuffers(file) ||
        !MoveFileExW(tempName, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD reason = GetLastError();
        QvAbandonReplacement(file, tempName);
        SetLastError(reason == ERROR_SUCCESS ? ERROR_WRITE_FAULT : reason);
        return FALSE;
    }
    // The handle now stands for the file under the target's name.
    const std::string targetPath = ToLinuxPath(WideView(target));
    // The path kept in the object still names the temporary file, which no longer exists after the
    // move.
    if (object) object->setPath(targetPath);
    // Runs after the rename, when this save's own temporary name is gone, so what it finds are
    // leftovers or saves of others.
    RemoveStaleCopies(targetPath);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// Accepts a null or invalid handle and a null name, and keeps the last error, so the reason for
// giving up survives the cleanup.
QV_EXTERN_C void WINAPI QvAbandonReplacement(HANDLE file, LPCWSTR tempName)
{
    const DWORD reason = GetLastError();
    if (file && file != INVALID_HANDLE_VALUE) CloseHandle(file);
    if (tempName) unlink(qvplatform::ToLinuxPath(qvplatform::WideView(tempName)).c_str());
    SetLastError(reason);
}

// Sweeps leftovers without a save of its own and restores the last error, so it can be called
// between other file calls unnoticed.
QV_EXTERN_C void WINAPI QvRemoveStaleReplacements(LPCWSTR target)
{
    const DWORD reason = GetLastError();
    if (target) qvplatform::RemoveStaleCopies(qvplatform::ToLinuxPath(qvplatform::WideView(target)));
    SetLastError(reason);
}

QV_EXTERN_C BOOL WINAPI DeleteFileW(LPCWSTR name)
{
    if (!name) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    const std::string path = qvplatform::PathOf(name);
    struct stat st {};
    // lstat examines a link itself, as unlink later removes the link and not what it points to.
    if (lstat(path.c_str(), &st) != 0) {
        return FailWith(errno == ENOENT ? qvplatform::MissingFileError(path) : qvplatform::ErrorFromErrno(errno), FALSE);
    }
    // Folders and read-only files are not deleted by this call.
    if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR))) {
        // Linux would allow this, since unlink needs write permission on the folder and not on the
        // file; the refusal has to be made here.
        return FailWith(ERROR_ACCESS_DENIED, FALSE);
    }
    if (unlink(path.c_str()) != 0) return FailWithErrno(FALSE);
    return TRUE;
}

QV_EXTERN_C BOOL WINAPI MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags)
{
    if (!from || !to) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    if (flags & MOVEFILE_DELAY_UNTIL_REBOOT) return FailWith(ERROR_NOT_SUPPORTED, FALSE);
    // The test hook answers before either file is touched, so a simulated failure leaves both in
    // place.
    if (qvplatform::InjectedFault(qvplatform::FaultCall::MoveFileEx)) return FailWith(ERROR_DISK_FULL, FALSE);
    const std::string source = qvplatform::PathOf(from);
    const std::string target = qvplatform::PathOf(to);
    struct stat st {};
    if (lstat(source.c_str(), &st) != 0) {
        return FailWith(errno == ENOENT ? qvplatform::MissingFileError(source) : qvplatform::ErrorFromErrno(errno), FALSE);
    }
    int rc;
    if (flags & MOVEFILE_REPLACE_EXISTING) {
        struct stat existing {};
        // rename can put one folder in place of another that is empty; this check refuses a folder
        // as target in every case.
        if (stat(target.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
            return FailWith(ERROR_ACCESS_DENIED, FALSE);
        }
        // rename() replaces the target in one step: readers see the old file
        // or the new one, never a part of either.
        rc = rename(source.c_str(), target.c_str());
    } else {
        // The kernel checks and renames in one step. A separate test for the target would leave a
        // gap in which another process could create it and lose its file.
        rc = renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
        if (rc != 0 && errno == EEXIST) return FailWith(ERROR_ALREADY_EXISTS, FALSE);
    }
    // rename cannot cross file systems. With the caller's consent a regular file is copied
    // instead; folders and links keep the error.
    if (rc != 0 && errno == EXDEV && (flags & MOVEFILE_COPY_ALLOWED) && S_ISREG(st.st_mode)) {
        // CopyFileW's flag has the opposite sense, "fail if it exists", so the replace flag is
        // turned round. The source is deleted only after the copy succeeded.
        if (!CopyFileW(from, to, (flags & MOVEFILE_REPLACE_EXISTING) ? FALSE : TRUE)) return FALSE;
        unlink(source.c_str());
        rc = 0;
    }
    if (rc != 0) return FailWithErrno(FALSE);
    // Makes the new name durable. After a commit's flush of the content, this is the last step
    // that puts the replacement on disk.
    if (flags & MOVEFILE_WRITE_THROUGH) qvplatform::SyncFolder(qvplatform::FolderOf(target));
    return TRUE;
}

// Passes no replace flag, so an existing target fails with ERROR_ALREADY_EXISTS.
QV_EXTERN_C BOOL WINAPI MoveFileW(LPCWSTR from, LPCWSTR to)
{
    return MoveFileExW(from, to, MOVEFILE_COPY_ALLOWED);
}

QV_EXTERN_C BOOL WINAPI CopyFileW(LPCWSTR from, LPCWSTR to, BOOL failIfExists)
{
    if (!from || !to) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    // Both ends go through CreateFileW, so a file that someone holds without
    // sharing is refused with the sharing violation.
    HANDLE source = CreateFileW(from, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (source == INVALID_HANDLE_VALUE) return FALSE;
    struct stat st {};
    // Taken before the copy starts, so the times given to the target are not those changed by
    // reading the source.
    fstat(qvplatform::FileDescriptorOf(source), &st);
    if (!failIfExists) {
        // A read-only target is replaced only when the source could be read.
        const std::string target = qvplatform::PathOf(to);
        struct stat existing {};
        if (stat(target.c_str(), &existing) == 0 && !(existing.st_mode & S_IWUSR)) {
            CloseHandle(source);
            return FailWith(ERROR_ACCESS_DENIED, FALSE);
        }
    }
    HANDLE target = CreateFileW(to, GENERIC_WRITE, 0, nullptr, failIfExists ? CREATE_NEW : CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (target == INVALID_HANDLE_VALUE) {
        // Saved first, because closing the source could replace the code that explains the
        // failure.
        const DWORD reason = GetLastError();
        CloseHandle(source);
        return FailWith(reason, FALSE);
    }
    char buffer[65536];
    bool ok = true;
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(source, buffer, sizeof buffer, &read, nullptr)) {
            ok = false;
            break;
        }
        // A successful read of zero bytes marks the end of the source; an empty file leaves the
        // loop here on the first pass.
        if (read == 0) break;
        if (!WriteAll(target, buffer, read)) {
            ok = false;
            break;
        }
    }
    // Read before the cleanup calls below can change it.
    const DWORD reason = GetLastError();
    if (ok) {
        // Set after the last write, since writing would move the modification time forward again.
        const timespec times[2] = {st.st_atim, st.st_mtim};
        futimens(qvplatform::FileDescriptorOf(target), times);
        fchmod(qvplatform::FileDescriptorOf(target), st.st_mode & 07777);
    }
    CloseHandle(source);
    CloseHandle(target);
    if (!ok) {
        // An incomplete target is removed, so that it cannot be mistaken for a finished copy.
        unlink(qvplatform::PathOf(to).c_str());
        return FailWith(reason, FALSE);
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// Makes one level: a missing parent gives ERROR_PATH_NOT_FOUND. The process's umask reduces the
// permissions asked for.
QV_EXTERN_C BOOL WINAPI CreateDirectoryW(LPCWSTR name, LPSECURITY_ATTRIBUTES /*security*/)
{
    if (!name || !*name) return FailWith(ERROR_PATH_NOT_FOUND, FALSE);
    std::string path = qvplatform::PathOf(name);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (mkdir(path.c_str(), 0777) != 0) {
        if (errno == EEXIST) return FailWith(ERROR_ALREADY_EXISTS, FALSE);
        // The general mapping would call this a missing file, but here it is a folder on the way
        // that is missing.
        if (errno == ENOENT) return FailWith(ERROR_PATH_NOT_FOUND, FALSE);
        return FailWithErrno(FALSE);
    }
    return TRUE;
}

QV_EXTERN_C BOOL WINAPI RemoveDirectoryW(LPCWSTR name)
{
    if (!name) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    if (rmdir(qvplatform::PathOf(name).c_str()) != 0) {
        // Called on a file, rmdir gives ENOTDIR, which the general mapping would report as a
        // missing path.
        if (errno == ENOTDIR) return FailWith(ERROR_DIRECTORY, FALSE);
        return FailWithErrno(FALSE);
    }
    return TRUE;
}

// Follows links, so a link answers with its target's attributes and one that leads nowhere counts
// as missing. Trailing slashes go first, so that "/home/.cfg/" is judged by the name ".cfg" and
// comes out hidden.
QV_EXTERN_C DWORD WINAPI GetFileAttributesW(LPCWSTR name)
{
    if (!name || !*name) return FailWith(ERROR_PATH_NOT_FOUND, INVALID_FILE_ATTRIBUTES);
    std::string path = qvplatform::PathOf(name);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        return FailWith(errno == ENOENT ? qvplatform::MissingFileError(path) : qvplatform::ErrorFromErrno(errno),
                        INVALID_FILE_ATTRIBUTES);
    }
    return qvplatform::AttributesOf(qvplatform::BaseName(path), st);
}

QV_EXTERN_C BOOL WINAPI SetFileAttributesW(LPCWSTR name, DWORD attributes)
{
    if (!name) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    const std::string path = qvplatform::PathOf(name);
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        return FailWith(errno == ENOENT ? qvplatform::MissingFileError(path) : qvplatform::ErrorFromErrno(errno), FALSE);
    }
    // Read-only is the one attribute that lives in the file system (as the
    // write permissions); the others have no place there.
    if (S_ISDIR(st.st_mode)) return TRUE;
    mode_t mode = st.st_mode & 07777;
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        // Takes writing away from everyone, while clearing the attribute gives it back to the
        // owner only: 0664 becomes 0444 and then 0644.
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    } else if (!(mode & S_IWUSR)) {
        mode |= S_IWUSR;
    }
    // Skipping chmod when nothing changes lets the call succeed on a file whose permissions this
    // user may not change.
    if (mode != (st.st_mode & 07777) && chmod(path.c_str(), mode) != 0) return FailWithErrno(FALSE);
    return TRUE;
}

// The result tells two cases apart: a text that fits returns its length without the terminator,
// one that does not returns the size needed with it. A 12-unit folder therefore gives 12 or 13.
QV_EXTERN_C DWORD WINAPI GetCurrentDirectoryW(DWORD size, LPWSTR buffer)
{
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return FailWithErrno(DWORD{0});
    const WString wide = qvplatform::FromLinuxPath(cwd);
    if (!qvplatform::CopyToBuffer(wide, buffer, size)) return static_cast<DWORD>(wide.size() + 1);
    return static_cast<DWORD>(wide.size());
}

// The folder belongs to the whole process, so a change affects relative names used by its other
// threads too.
QV_EXTERN_C BOOL WINAPI SetCurrentDirectoryW(LPCWSTR name)
{
    if (!name) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    if (chdir(qvplatform::PathOf(name).c_str()) != 0) {
        return FailWith(errno == ENOENT ? ERROR_FILE_NOT_FOUND : qvplatform::ErrorFromErrno(errno), FALSE);
    }
    return TRUE;
}

QV_EXTERN_C DWORD WINAPI GetFullPathNameW(LPCWSTR name, DWORD size, LPWSTR buffer, LPWSTR* filePart)
{
    if (!name || !*name) return FailWith(ERROR_INVALID_NAME, DWORD{0});
    std::string path = qvplatform::PathOf(name);
    if (path.empty() || path[0] != '/') {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd)) return FailWithErrno(DWORD{0});
        path = std::string(cwd) + "/" + path;
    }
    // "." and ".." are resolved by the text alone, as the system does; the
    // file need not exist.
    std::vector<std::string> parts;
    size_t start = 0;
    // Splits at slashes and keeps a stack of names: "/a/./b/../c" pushes a and b, drops b at "..",
    // pushes c and gives "/a/c". The bound includes the length itself, so a path ending in a slash
    // yields one last empty part, which is skipped.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part == "..") {
            // At the root there is nothing to go up from, so further ".." parts have no effect.
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string full;
    for (const std::string& part : parts) full += "/" + part;
    // A trailing slash in the input is kept, and a path with no parts left becomes the root.
    if (full.empty() || path.back() == '/') full += "/";
    const WString wide = qvplatform::FromLinuxPath(full);
    // A missing or short buffer gets nothing written; the answer is then the size needed,
    // terminator included.
    if (!buffer || wide.size() >= size) return static_cast<DWORD>(wide.size() + 1);
    qvplatform::CopyToBuffer(wide, buffer, size);
    if (filePart) {
        // The file part points into the caller's buffer and shares its lifetime. A path that ends
        // in a slash has none and gives null.
        const size_t slash = wide.rfind(u'/');
        *filePart = slash + 1 < wide.size() ? buffer + slash + 1 : nullptr;
    }
    return static_cast<DWORD>(wide.size());
}

// An existing folder is reported as a fixed drive whatever device holds it. A null or empty root
// stands for "/".
QV_EXTERN_C UINT WINAPI GetDriveTypeW(LPCWSTR root)
{
    const std::string path = root ? qvplatform::PathOf(root) : std::string("/");
    struct stat st {};
    if (stat(path.empty() ? "/" : path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return DRIVE_NO_ROOT_DIR;
    return DRIVE_FIXED;
}

// Wildcards count in the last part of the pattern only; the folder before it is opened as written.
// A successful handle has to be given back with FindClose.
QV_EXTERN_C HANDLE WINAPI FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data)
{
    if (!pattern || !data) return FailWith(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    const std::string path = qvplatform::PathOf(pattern);
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const WString wanted = qvplatform::FromUtf8(slash == std::string::npos ? path : path.substr(slash + 1));
    if (wanted.empty()) return FailWith(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
    DIR* dir = opendir(folder.c_str());
    if (!dir) return FailWith(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
    auto search = std::make_shared<qvplatform::FindSearch>();
    std::vector<std::pair<WString, WIN32_FIND_DATAW>> found;
    while (dirent* entry = readdir(dir)) {
        const std::string entryName = entry->d_name;
        const WString wide = qvplatform::FromUtf8(entryName);
        // The name and its terminator must fit in cFileName, so longer names are left out instead
        // of being cut short.
        if (wide.size() >= MAX_PATH || !qvplatform::MatchesPattern(wide, wanted)) continue;
        struct stat st {};
        // Follows links, so an entry shows what it points to; one that leads nowhere or has
        // vanished since is skipped.
        if (fstatat(dirfd(dir), entry->d_name, &st, 0) != 0) continue;
        WIN32_FIND_DATAW item{};
        item.dwFileAttributes = qvplatform::AttributesOf(entryName, st);
        // The modification time stands in for the creation time, so both fields of an entry are
        // equal.
        item.ftCreationTime = qvplatform::ToFileTime(st.st_mtim);
        item.ftLastAccessTime = qvplatform::ToFileTime(st.st_atim);
        item.ftLastWriteTime = qvplatform::ToFileTime(st.st_mtim);
        if (!S_ISDIR(st.st_mode)) {
            // The size is split into 32-bit halves: 5368709120 bytes give a high part of 1 and a
            // low part of 0x40000000. Folders keep zero.
            item.nFileSizeHigh = static_cast<DWORD>(static_cast<ULONGLONG>(st.st_size) >> 32);
            item.nFileSizeLow = static_cast<DWORD>(st.st_size);
        }
        qvplatform::CopyToBuffer(wide, item.cFileName, MAX_PATH);
        found.emplace_back(wide, item);
    }
    closedir(dir);
    // readdir promises no order, so sorting makes the result repeatable. It compares code units,
    // which puts "B" before "a".
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [name, item] : found) search->entries.push_back(item);
    if (search->entries.empty()) return FailWith(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
    *data = search->entries[0];
    // Entry 0 goes out with this call, so FindNextFileW starts at the second.
    search->next = 1;
    SetLastError(ERROR_SUCCESS);
    return qvplatform::AddHandle(std::move(search));
}

// Moves on by one entry per call. ERROR_NO_MORE_FILES marks the normal end, and the handle stays
// open after it.
QV_EXTERN_C BOOL WINAPI FindNextFileW(HANDLE handle, LPWIN32_FIND_DATAW data)
{
    const auto search = qvplatform::FindHandle<qvplatform::FindSearch>(handle);
    if (!search || !data) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    if (search->next >= search->entries.size()) return FailWith(ERROR_NO_MORE_FILES, FALSE);
    *data = search->entries[search->next++];
    return TRUE;
}

QV_EXTERN_C BOOL WINAPI FindClose(HANDLE handle)
{
    // The lookup by type comes first, so a handle of another kind is refused and not removed.
    if (!qvplatform::FindHandle<qvplatform::FindSearch>(handle)) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    qvplatform::RemoveHandle(handle);
    return TRUE;
}

// The path ends in a slash, so a file name can be appended directly. A short buffer returns the
// size needed with the terminator, while 0 means that no private folder could be had.
QV_EXTERN_C DWORD WINAPI GetTempPathW(DWORD size, LPWSTR buffer)
{
    const std::string own = qvplatform::UserTempFolder();
    if (own.empty()) return FailWith(ERROR_PATH_NOT_FOUND, DWORD{0});
    const WString folder = qvplatform::FromLinuxPath(own + "/");
    if (!qvplatform::CopyToBuffer(folder, buffer, size)) return static_cast<DWORD>(folder.size() + 1);
    return static_cast<DWORD>(folder.size());
}

QV_EXTERN_C UINT WINAPI GetTempFileNameW(LPCWSTR folder, LPCWSTR prefix, UINT unique, LPWSTR name)
{
    if (!folder || !name) return FailWith(ERROR_INVALID_PARAMETER, UINT{0});
    WString base(qvplatform::WideView(folder));
    if (!base.empty() && base.back() != u'\\' && base.back() != u'/') base += u'\\';
    base += qvplatform::WideView(prefix).substr(0, 3);
    const auto nameFor = [&](UINT number) {
        char digits[8];
        // Only the low 16 bits are used, at most four hex digits: 0x1ABCD becomes "ABCD".
        snprintf(digits, sizeof digits, "%X", number & 0xFFFF);
        return base + qvplatform::FromUtf8(digits) + u".tmp";
    };
    // With a number from the caller the name is merely composed; the file is neither created nor
    // looked for.
    if (unique != 0) {
        const WString made = nameFor(unique);
        if (made.size() >= MAX_PATH) return FailWith(ERROR_BUFFER_OVERFLOW, UINT{0});
        qvplatform::CopyToBuffer(made, name, MAX_PATH);
        return unique & 0xFFFF;
    }
    const std::string folderPath = qvplatform::PathOf(folder);
    struct stat st {};
    if (stat(folderPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return FailWith(ERROR_DIRECTORY, UINT{0});
    }
    // Random numbers and an exclusive create: nobody can make the name wait
    // for us (as a link to another file), and two callers never share one.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // The remainder runs from 0 to 65534, so adding one gives 1 to 65535. Zero has to stay out
        // because it is the answer for failure.
        const UINT number = (qvplatform::RandomNumber() % 0xFFFF) + 1;
        const WString made = nameFor(number);
        if (made.size() >= MAX_PATH) return FailWith(ERROR_BUFFER_OVERFLOW, UINT{0});
        // The empty file is left in place to reserve the name, readable and writable by its owner
        // only. The caller has to delete it.
        const int fd = open(qvplatform::ToLinuxPath(made).c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0) {
            close(fd);
            qvplatform::CopyToBuffer(made, name, MAX_PATH);
            SetLastError(ERROR_SUCCESS);
            return number;
        }
        // Only a name already in use is worth another number; other errors would come back each
        // time.
        if (errno != EEXIST) return FailWithErrno(UINT{0});
    }
    return FailWith(ERROR_FILE_EXISTS, UINT{0});
}
