// File mappings and their views.
//
// A named mapping is a file in the user's run folder. Every process that
// holds the mapping (a handle or a view) keeps a shared flock on that file;
// whoever gets an exclusive lock on it finds that no live process holds it,
// so the mapping does not exist any more and its bytes are stale. A killed
// process loses its locks with its descriptors, which frees its mappings.
// Creating and opening take a guard lock of the run folder, so that a
// creator's check-and-reset never races another process's open.
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/file_object.h"
#include "platform/core/last_error.h"
#include "platform/core/paths.h"
#include "platform/files.h"

using qvplatform::FailWith;

namespace qvplatform {

namespace {

// The shared file (or anonymous memory) behind one mapping object; views
// hold it as well, so it lives until the last handle and view are gone.
struct MappingFile {
    int fd = -1;
    uint64_t size = 0;
    bool writable = true;
    ~MappingFile()
    {
        if (fd >= 0) close(fd);
    }
};

struct MappingObject : KernelObject {
    std::shared_ptr<MappingFile> file;
};

struct View {
    std::shared_ptr<MappingFile> file;
    void* base;
    size_t length;
};

std::mutex g_viewsMutex;
std::map<uintptr_t, View>& g_views = *new std::map<uintptr_t, View>;

std::string RunFolder()
{
    std::string folder;
    if (const char* own = std::getenv("QV_CONFIG_HOME"); own && *own) {
        folder = ConfigHome() + "/run";
    } else if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        folder = std::string(runtime) + "/quorvel";
    } else if (const std::string temp = UserTempFolder(); !temp.empty()) {
        folder = temp + "/run";
    } else {
        folder = ConfigHome() + "/run";
    }
    mkdir(folder.c_str(), 0700);
    return folder;
}

// The file name of a mapping name: "Local\" and "Global\" are one space;
// everything but letters, digits and a few marks is written in hex, so that
// no name can reach outside the folder.
std::string FileNameOf(WStringView name)
{
    if (name.starts_with(u"Local\\")) name.remove_prefix(6);
    else if (name.starts_with(u"Global\\")) name.remove_prefix(7);
    std::string out = "map-";
    for (unsigned char c : ToUtf8(name)) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '{' ||
            c == '}' || c == '-' || c == '_') {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

class GuardLock {
public:
    explicit GuardLock(const std::string& folder)
        : fd_(open((folder + "/.guard").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        if (fd_ >= 0) {
            while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~GuardLock()
    {
        if (fd_ >= 0) close(fd_);
    }
    GuardLock(const GuardLock&) = delete;
    GuardLock& operator=(const GuardLock&) = delete;

private:
    int fd_;
};

// True when no live process holds the mapping file: our exclusive lock
// succeeds. The caller then owns it exclusively until it downgrades.
bool NobodyHolds(int fd)
{
    return flock(fd, LOCK_EX | LOCK_NB) == 0;
}

HANDLE AddMapping(std::shared_ptr<MappingFile> file)
{
    auto object = std::make_shared<MappingObject>();
    object->file = std::move(file);
    return AddHandle(std::move(object));
}

} // namespace

} // namespace qvplatform

QV_EXTERN_C HANDLE WINAPI CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES /*security*/,
                                             DWORD protect, DWORD sizeHigh, DWORD sizeLow,
                                             LPCWSTR name)
{
    using namespace qvplatform;
    const uint64_t size = (static_cast<uint64_t>(sizeHigh) << 32) | sizeLow;
    const DWORD page = protect & 0xFF;
    if (page != PAGE_READONLY && page != PAGE_READWRITE) return FailWith(ERROR_INVALID_PARAMETER, HANDLE{nullptr});
    auto mapping = std::make_shared<MappingFile>();
    mapping->writable = page == PAGE_READWRITE;

    if (file != INVALID_HANDLE_VALUE && file != nullptr) {
        // A mapping of an open file: its own bytes, grown to the size asked for.
        const auto object = FindHandle<FileObject>(file);
        if (!object) return FailWith(ERROR_INVALID_HANDLE, HANDLE{nullptr});
        if (mapping->writable && !object->canWrite()) return FailWith(ERROR_ACCESS_DENIED, HANDLE{nullptr});
        struct stat st {};
        fstat(object->fd(), &st);
        uint64_t wanted = size == 0 ? static_cast<uint64_t>(st.st_size) : size;
        if (wanted == 0) return FailWith(ERROR_FILE_INVALID, HANDLE{nullptr});
        if (wanted > static_cast<uint64_t>(st.st_size)) {
            if (!mapping->writable) return FailWith(ERROR_NOT_ENOUGH_MEMORY, HANDLE{nullptr});
            if (ftruncate(object->fd(), static_cast<off_t>(wanted)) != 0) return FailWithErrno(HANDLE{nullptr});
        }
        mapping->fd = fcntl(object->fd(), F_DUPFD_CLOEXEC, 0);
        mapping->size = wanted;
        SetLastError(ERROR_SUCCESS);
        return AddMapping(std::move(mapping));
    }

    if (size == 0) return FailWith(ERROR_INVALID_PARAMETER, HANDLE{nullptr});
    if (!name || !*name) {
        mapping->fd = memfd_create("qv-mapping", MFD_CLOEXEC);
        if (mapping->fd < 0 || ftruncate(mapping->fd, static_cast<off_t>(size)) != 0) return FailWithErrno(HANDLE{nullptr});
        mapping->size = size;
        SetLastError(ERROR_SUCCESS);
        return AddMapping(std::move(mapping));
    }

    const std::string folder = RunFolder();
    const std::string path = folder + "/" + FileNameOf(WideView(name));
    GuardLock guard(folder);
    mapping->fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (mapping->fd < 0) return FailWithErrno(HANDLE{nullptr});
    bool created = false;
    if (NobodyHolds(mapping->fd)) {
        // Left over from processes that are gone: the mapping is new, zeroed.
        if (ftruncate(mapping->fd, 0) != 0 || ftruncate(mapping->fd, static_cast<off_t>(size)) != 0) {
            return FailWithErrno(HANDLE{nullptr});
        }
        created = true;
    }
    flock(mapping->fd, LOCK_SH);
    struct stat st {};
    fstat(mapping->fd, &st);
    // An existing mapping keeps its size; a view cannot reach past it.
    mapping->size = static_cast<uint64_t>(st.st_size);
    HANDLE handle = AddMapping(std::move(mapping));
    SetLastError(created ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
    return handle;
}

QV_EXTERN_C HANDLE WINAPI OpenFileMappingW(DWORD access, BOOL /*inherit*/, LPCWSTR name)
{
    using namespace qvplatform;
    if (!name || !*name) return FailWith(ERROR_INVALID_PARAMETER, HANDLE{nullptr});
    const std::string folder = RunFolder();
    const std::string path = folder + "/" + FileNameOf(WideView(name));
    GuardLock guard(folder);
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return FailWith(ERROR_FILE_NOT_FOUND, HANDLE{nullptr});
    if (NobodyHolds(fd)) {
        // Nobody alive holds it: the mapping is gone, only its file remained.
        unlink(path.c_str());
        close(fd);
        return FailWith(ERROR_FILE_NOT_FOUND, HANDLE{nullptr});
    }
    flock(fd, LOCK_SH);
    auto mapping = std::make_shared<MappingFile>();
    mapping->fd = fd;
    mapping->writable = (access & FILE_MAP_WRITE) != 0;
    struct stat st {};
    fstat(fd, &st);
    mapping->size = static_cast<uint64_t>(st.st_size);
    SetLastError(ERROR_SUCCESS);
    return AddMapping(std::move(mapping));
}

QV_EXTERN_C LPVOID WINAPI MapViewOfFile(HANDLE handle, DWORD access, DWORD offsetHigh, DWORD offsetLow,
                                        SIZE_T bytes)
{
    using namespace qvplatform;
    const auto object = FindHandle<MappingObject>(handle);
    if (!object) return FailWith(ERROR_INVALID_HANDLE, LPVOID{nullptr});
    const std::shared_ptr<MappingFile>& file = object->file;
    const bool writes = (access & FILE_MAP_WRITE) != 0;
    if (writes && !file->writable) return FailWith(ERROR_ACCESS_DENIED, LPVOID{nullptr});
    const uint64_t offset = (static_cast<uint64_t>(offsetHigh) << 32) | offsetLow;
    if (offset % static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) != 0) return FailWith(ERROR_MAPPED_ALIGNMENT, LPVOID{nullptr});
    if (offset >= file->size) return FailWith(ERROR_ACCESS_DENIED, LPVOID{nullptr});
    const uint64_t length = bytes == 0 ? file->size - offset : bytes;
    if (length > file->size - offset) return FailWith(ERROR_ACCESS_DENIED, LPVOID{nullptr});
    const int protection = PROT_READ | (writes ? PROT_WRITE : 0);
    // A copy-on-write view changes only this process's pages.
    const int flags = (access & FILE_MAP_COPY) && !writes ? MAP_PRIVATE : MAP_SHARED;
    void* base = mmap(nullptr, static_cast<size_t>(length),
                      (access & FILE_MAP_COPY) ? PROT_READ | PROT_WRITE : protection, flags, file->fd,
                      static_cast<off_t>(offset));
    if (base == MAP_FAILED) return FailWithErrno(LPVOID{nullptr});
    std::lock_guard lock(g_viewsMutex);
    g_views[reinterpret_cast<uintptr_t>(base)] = View{file, base, static_cast<size_t>(length)};
    SetLastError(ERROR_SUCCESS);
    return base;
}

QV_EXTERN_C BOOL WINAPI UnmapViewOfFile(LPCVOID view)
{
    using namespace qvplatform;
    View found{};
    {
        std::lock_guard lock(g_viewsMutex);
        const auto at = g_views.find(reinterpret_cast<uintptr_t>(view));
        if (at == g_views.end()) return FailWith(ERROR_INVALID_ADDRESS, FALSE);
        found = std::move(at->second);
        g_views.erase(at);
    }
    munmap(found.base, found.length);
    return TRUE;
}
