// The registry calls over one tree file per root.
//
// Every call takes the root's lock file (shared to read, exclusive to
// change), reads the file again when another process has replaced it, and
// after a change writes the whole tree through the layer's safe-replace
// routine. So processes see each other's changes, and a process killed while
// writing leaves the previous file in place. A file that is there but cannot
// be read, or is not a tree of ours (a later version, another program's
// bytes), is never written over: its root reads as empty and every change
// fails with ERROR_BADDB, so the user's settings stay as they are on disk.
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/handles.h"
#include "platform/core/last_error.h"
#include "platform/core/paths.h"
#include "platform/registry.h"
#include "platform/registry/registry_tree.h"

namespace qvplatform {

namespace {

// The numbers index g_roots, so a new root needs the next number and a longer array.
enum class Root { User = 0, Machine = 1 };

// What this process holds in memory of one root's file. The fields from loadedFrom to size tell
// which file the tree came from, and Refresh compares them with the disk to decide whether to read
// again. Access needs g_registryMutex, which WithTree holds.
struct RootStore {
    RegistryTree tree;
    bool loaded = false;
    bool writable = true; // false while the file holds what we could not read
    uint64_t generation = 0; // counts every new reading and every change of the tree
    std::string loadedFrom; // the file the tree was read from
    ino_t inode = 0;
    timespec modified{};
    // -1 stands for no file, which a real size cannot be, so an empty file and a missing one stay
    // distinct.
    off_t size = -1;
};

// Guards g_roots and the enumeration position in KeyObject. It is not recursive, so work run by
// WithTree must not call a registry function that enters WithTree again.
std::mutex g_registryMutex;
RootStore g_roots[2];

// Both limits count UTF-16 units without the terminator.
constexpr size_t kMaxKeyName = 255;
constexpr size_t kMaxValueName = 16383;

// What a handle from RegCreateKeyExW or RegOpenKeyExW stands for. It holds the path from the root,
// not a pointer into the tree, because Refresh replaces the whole tree and would leave such a
// pointer dangling. Calls that need the key walk the path anew, and a key deleted meanwhile shows
// up as not found.
struct KeyObject : KernelObject {
    Root root;
    std::vector<WString> path;
    REGSAM access;
    // Where the last enumeration of subkeys stood, so that listing them in
    // order takes one step per call instead of a walk from the first.
    uint64_t enumGeneration = UINT64_MAX;
    // The index and the folded name mean something only while enumGeneration equals the store's
    // generation; its starting value keeps a new handle from matching.
    DWORD enumIndex = 0;
    WString enumFolded;
};

// Worked out anew for each WithTree call, so when ConfigHome() answers another directory, Refresh
// sees a path other than loadedFrom and reads that file. RootLock adds ".lock" to this name.
std::string RootFile(Root root)
{
    return ConfigHome() + (root == Root::User ? "/registry-user.qvreg" : "/registry-machine.qvreg");
}

// A FILETIME as one number, the form lastWrite is kept in. The high half is shifted up by 32 bits,
// so high 1 and low 5 give 4294967301.
ULONGLONG Now()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

// The values the system itself holds, whatever the file says: the version
// of the web browser (the program draws report charts on a canvas from 9 on,
// which the display host's engine does).
void PutFixedMachineValues(RegistryTree& tree)
{
    // Walk creates the keys that are missing on the way and finds those the file already has,
    // whatever the case of their names.
    RegistryKey* key = tree.Walk({u"SOFTWARE", u"Microsoft", u"Internet Explorer"}, true);
    if (!key) return;
    const WString version = u"11.0.0.0";
    std::string data;
    for (char16_t unit : version) {
        // Text data is kept as UTF-16 bytes, low byte first: '1' is 0x0031 and becomes 0x31, 0x00.
        // The eight characters and the two-byte terminator make 18 bytes.
        data += static_cast<char>(unit & 0xFF);
        data += static_cast<char>(unit >> 8);
    }
    data.append(2, '\0');
    for (const char16_t* name : {u"svcVersion", u"Version"}) key->PutValue(RegistryValue{name, REG_SZ, data});
}

// Brings the tree up to the file when the file changed since it was read.
void Refresh(RootStore& store, const std::string& path)
{
    // The stat is taken before the read. If the file is replaced between the two, the stored
    // identity is the older one, so the next call sees a difference and reads again instead of
    // keeping stale contents.
    struct stat st {};
    const bool exists = stat(path.c_str(), &st) == 0;
    // A file kept because it could not be read is tried again every time:
    // a change of its permissions alone leaves its time and size as they were.
    if (store.loaded && store.writable && store.loadedFrom == path &&
        ((!exists && store.size < 0) ||
         (exists && st.st_ino == store.inode && st.st_size == store.size &&
          st.st_mtim.tv_sec == store.modified.tv_sec && st.st_mtim.tv_nsec == store.modified.tv_nsec))) {
        return;
    }
    // With no file this stays empty, and Parse takes that as a sound, empty tree. The root is then
    // writable, and its first change creates the file.
    std::string bytes;
    bool readable = true;
    if (exists) {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            char buffer[65536];
            ssize_t n;
            while ((n = read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<size_t>(n));
            // A read that breaks off must not count as the whole file, or the next change would
            // write the shortened tree over it.
            if (n < 0) readable = false;
            close(fd);
        } else {
            readable = errno == ENOENT; // gone since the stat: nothing to keep
        }
    }
    TreeFile form = TreeFile::Sound;
    store.tree = RegistryTree::Parse(bytes, &form);
    // Parse starts from a new tree, so the fixed values have to be put in after each reading. The
    // address tells which root this store is.
    if (&store == &g_roots[static_cast<int>(Root::Machine)]) PutFixedMachineValues(store.tree);
    store.writable = readable && form == TreeFile::Sound;
    // Makes the enumeration positions saved in handles stale, since the subkeys may differ now.
    ++store.generation;
    store.loaded = true;
    store.loadedFrom = path;
    store.inode = exists ? st.st_ino : 0;
    store.size = exists ? st.st_size : -1;
    store.modified = exists ? st.st_mtim : timespec{};
}

// Holds an flock on a file beside the tree file for as long as the object lives. The tree file
// itself cannot serve: a safe replace puts a new inode in its place, and a process waiting on the
// old one would lock a file no longer in use.
class RootLock {
public:
    RootLock(const std::string& path, bool exclusive)
        : fd_(open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        if (fd_ >= 0) {
            // A signal can interrupt the wait for another process, in which case flock is tried
            // again.
            while (flock(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
            }
        }
    }
    ~RootLock()
    {
        // Closing the descriptor drops the lock. O_CLOEXEC keeps a program started meanwhile from
        // inheriting the descriptor and holding the lock on.
        if (fd_ >= 0) close(fd_);
    }
    // A copy would close the same descriptor twice and drop the lock early.
    RootLock(const RootLock&) = delete;
    RootLock& operator=(const RootLock&) = delete;

private:
    int fd_;
};

// Runs `work` on the current tree of the root. `work` answers an error code
// and sets `changed` when it altered the tree, which is then written; a write
// that fails undoes the change by reading the file again.
template <typename Work>
LSTATUS WithTree(Root root, bool write, Work&& work)
{
    // The mutex comes first, for the threads of this process, then the file lock, for other
    // processes. Refresh must follow both, so that no process taking the same lock replaces the
    // file between the reading and the work. Leaving the function releases them in reverse order.
    std::lock_guard guard(g_registryMutex);
    const std::string path = RootFile(root);
    RootLock lock(path, write);
    RootStore& store = g_roots[static_cast<int>(root)];
    Refresh(store, path);
    // Checked before the work runs, so the tree in memory also stays as it was read.
    if (write && !store.writable) return ERROR_BADDB;
    bool changed = false;
    // Pointers into the tree must not outlive the work: the Refresh after a write replaces the
    // keys they point to.
    const LSTATUS status = work(store.tree, changed);
    if (changed) {
        ++store.generation;
        if (!WriteFileAtomically(path, store.tree.Serialize())) {
            // errno is taken at once, because the system calls in Refresh may overwrite it.
            const DWORD reason = ErrorFromErrno(errno);
            // Forces Refresh past its comparison. A failed write leaves the old file, whose
            // identity still matches, so without this the altered tree would stay in memory.
            store.loaded = false;
            Refresh(store, path);
            // A full disk keeps its own code; other write failures become ERROR_CANTWRITE.
            return static_cast<LSTATUS>(reason == ERROR_DISK_FULL ? ERROR_DISK_FULL : ERROR_CANTWRITE);
        }
        store.loaded = false; // read our own file's identity next time
        Refresh(store, path);
    }
    return status;
}

bool SplitPath(LPCWSTR subKey, std::vector<WString>& parts)
{
    const WStringView text = WideView(subKey);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(u'\\', start);
        if (end == WStringView::npos) end = text.size();
        if (end > start) {
            if (end - start > kMaxKeyName) return false;
            parts.emplace_back(text.substr(start, end - start));
        }
        // After the last piece `end` is text.size(), so `start` passes it and the loop ends.
        start = end + 1;
    }
    return true;
}

// The root and path a key handle stands for, and the rights it was opened with.
bool Resolve(HKEY key, Root& root, std::vector<WString>& path, REGSAM& access)
{
    const auto value = reinterpret_cast<uintptr_t>(key);
    // Predefined roots carry full rights; for an ordinary handle this is replaced below by the
    // rights it was opened with.
    access = KEY_ALL_ACCESS;
    path.clear();
    if (key == HKEY_CURRENT_USER) {
        root = Root::User;
        return true;
    }
    if (key == HKEY_LOCAL_MACHINE) {
        root = Root::Machine;
        return true;
    }
    if (key == HKEY_CLASSES_ROOT) {
        root = Root::Machine;
        // Classes live in the machine tree, so a key below HKEY_CLASSES_ROOT and the same key
        // below Software\Classes in HKEY_LOCAL_MACHINE are one.
        path = {u"Software", u"Classes"};
        return true;
    }
    // The rest of this range has no tree here and is refused before the handle table is asked.
    if (value >= 0x80000000U && value <= 0x800000FFU) return false;
    const auto object = FindHandle<KeyObject>(key);
    if (!object) return false;
    root = object->root;
    path = object->path;
    access = object->access;
    return true;
}

// Stores the rights as the caller asked for them; later calls on the handle test their bits.
HKEY NewKeyHandle(Root root, std::vector<WString> path, REGSAM access)
{
    auto object = std::make_shared<KeyObject>();
    object->root = root;
    object->path = std::move(path);
    object->access = access;
    return reinterpret_cast<HKEY>(AddHandle(std::move(object)));
}

// Looks the handle's key up in the tree: null when it was deleted.
RegistryKey* KeyOf(RegistryTree& tree, const std::vector<WString>& path)
{
    return tree.Walk(path, false);
}

// The size counts UTF-16 units: on entry the room including the terminator, on success the length
// without it. The name Version has 7 units, so *size must be at least 8 and comes back as 7. When
// the name does not fit, neither the buffer nor *size is touched.
LSTATUS CopyName(WStringView name, LPWSTR buffer, LPDWORD size)
{
    if (!size) return ERROR_INVALID_PARAMETER;
    if (!buffer || name.size() + 1 > *size) {
        return ERROR_MORE_DATA;
    }
    name.copy(buffer, name.size());
    buffer[name.size()] = 0;
    *size = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// The size counts bytes. The type and the needed size are set even when the data does not fit: 18
// bytes of data and room for 10 give ERROR_MORE_DATA with *size 18 and the buffer as it was.
// Without a buffer the call just tells the size, which RegQueryValueExA uses to learn how much to
// fetch.
LSTATUS CopyData(const RegistryValue& value, LPDWORD type, LPBYTE data, LPDWORD size)
{
    if (type) *type = value.type;
    if (!size) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    const DWORD needed = static_cast<DWORD>(value.data.size());
    if (!data) {
        *size = needed;
        return ERROR_SUCCESS;
    }
    if (needed > *size) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    memcpy(data, value.data.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

// The parent's map owns its subkeys, so erasing the entry frees the key with everything below it.
// The name is folded first, as the map's keys are.
void DeleteSubtree(RegistryKey& parent, WStringView name)
{
    parent.subKeys.erase(FoldName(name));
}

bool IsTextType(DWORD type)
{
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

} // namespace

} // namespace qvplatform

using namespace qvplatform;

// Joins the handle's path and subKey, then finds or makes the key within one WithTree call, so a
// process taking the same lock cannot create or delete it between the look-up and the creation.
// The lock is exclusive even when the key turns out to exist.
QV_EXTERN_C LSTATUS WINAPI RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD /*reserved*/, LPWSTR /*keyClass*/,
                                           DWORD options, REGSAM access, void* /*security*/, PHKEY result,
                                           LPDWORD disposition)
{
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    Root root;
    std::vector<WString> path;
    REGSAM parentAccess;
    if (!Resolve(key, root, path, parentAccess)) return ERROR_INVALID_HANDLE;
    std::vector<WString> below;
    if (!SplitPath(subKey, below)) return ERROR_INVALID_PARAMETER;
    path.insert(path.end(), below.begin(), below.end());
    bool created = false;
    // A predefined root needs no check, and creating below HKEY_CLASSES_ROOT makes
    // Software\Classes when the tree lacks it. The key behind an ordinary handle must still be
    // there, or Walk would bring a deleted key back.
    const bool baseMustExist = FindHandle<KeyObject>(key) != nullptr;
    const LSTATUS status = WithTree(root, true, [&](RegistryTree& tree, bool& changed) -> LSTATUS {
        // Taking the names of `below` off the end of the path leaves the handle's own key: with
        // path A, B, C and below C, that is A, B.
        if (baseMustExist && !tree.Walk(std::vector<WString>(path.begin(), path.end() - static_cast<long>(below.size())), false)) {
            return ERROR_KEY_DELETED;
        }
        RegistryKey* made = tree.Walk(path, false);
        if (!made) {
            // The right is needed only when something has to be made; an existing key opens
            // without it.
            if (!(parentAccess & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
            made = tree.Walk(path, true, &created, (options & REG_OPTION_VOLATILE) != 0);
            if (!made) return ERROR_INVALID_PARAMETER;
            made->lastWrite = Now();
            // A volatile key is left out of the file, so making one calls for no write.
            changed = created && !made->isVolatile;
        }
        return ERROR_SUCCESS;
    });
    if (status != ERROR_SUCCESS) return status;
    *result = NewKeyHandle(root, std::move(path), access);
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

// SplitPath appends to the handle's own path, so one look-up answers whether the key is there. The
// new handle gets the rights in `access`, not those of the parent handle.
QV_EXTERN_C LSTATUS WINAPI RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD /*options*/, REGSAM access, PHKEY result)
{
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    Root root;
    std::vector<WString> path;
    REGSAM parentAccess;
    if (!Resolve(key, root, path, parentAccess)) return ERROR_INVALID_HANDLE;
    if (!SplitPath(subKey, path)) return ERROR_INVALID_PARAMETER;
    const LSTATUS status = WithTree(root, false, [&](RegistryTree& tree, bool&) -> LSTATUS {
        return KeyOf(tree, path) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
    if (status != ERROR_SUCCESS) return status;
    *result = NewKeyHandle(root, std::move(path), access);
    return ERROR_SUCCESS;
}

QV_EXTERN_C LSTATUS WINAPI RegCloseKey(HKEY key)
{
    Root root;
    std::vector<WString> path;
    REGSAM access;
    if (!Resolve(key, root, path, access)) return ERROR_INVALID_HANDLE;
    // The predefined roots stay open.
    if (FindHandle<KeyObject>(key)) RemoveHandle(key);
    return ERROR_SUCCESS;
}

QV_EXTERN_C LSTATUS WINAPI RegFlushKey(HKEY key)
{
    Root root;
    std::vector<WString> path;
    REGSAM access;
    // Every change has reached its file before the call that made it returned.
    return Resolve(key, root, path, access) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

// A key that is gone gives ERROR_KEY_DELETED and a missing value ERROR_FILE_NOT_FOUND, so callers
// can tell the two apart.
QV_EXTERN_C LSTATUS WINAPI RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD /*reserved*/, LPDWORD type,
                                            LPBYTE data, LPDWORD size)
{
    Root root;
    std::vector<WString> path;
    REGSAM access;
    if (!Resolve(key, root, path, access)) return ERROR_INVALID_HANDLE;
    if (!(access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    return WithTree(root, false, [&](RegistryTree& tree, bool&) -> LSTATUS {
        RegistryKey* found = KeyOf(tree, path);
        if (!found) return ERROR_KEY_DELETED;
        const RegistryValue* value = found->FindValue(WideView(name));
        if (!value) return ERROR_FILE_NOT_FOUND;
        return CopyData(*value, type, data, size);
    });
}

// Checks the arguments before taking a lock, then replaces or adds the value. The data is stored
// byte for byte; a text value gets no terminator added.
QV_EXTERN_C LSTATUS WINAPI RegSetValueExW(HKEY key, LPCWSTR name, DWORD /*reserved*/, DWORD type,
                                          const BYTE* data, DWORD size)
{
    Root root;
    std::vector<WString> path;
    REGSAM access;
    if (!Resolve(key, root, path, access)) return ERROR_INVALID_HANDLE;
    if (!(access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    if (size > 0 && !data) return ERROR_NOACCESS;
    if (WideLength(name) > kMaxValueName) return ERROR_INVALID_PARAMETER;
    // These types have fixed widths, so a number of the wrong size is refused before it reaches
    // the tree.
    if ((type == REG_DWORD || type == REG_DWORD_BIG_ENDIAN) && size != 4) return ERROR_INVALID_PARAMETER;
    if (type == REG_QWORD && size != 8) return ERROR_INVALID_PARAMETER;
    return WithTree(root, true, [&](RegistryTree& tree, bool& changed) -> LSTATUS {
        RegistryKey* found = KeyOf(tree, path);
        if (!found) return ERROR_KEY_DELETED;
        RegistryValue value{WString(WideView(name)), type,
                            std::string(reinterpret_cast<const char*>(data), size)};
        // A value keeps the spelling of its name as it was first made.
        if (const RegistryValue* existing = found->FindValue(value.name)) value.name = existing->name;
        found->PutValue(std::move(value));
        found->lastWrite = Now();
        changed = !found->isVolatile;
        return ERROR_SUCCESS;
    });
}

// Fetches the data into a buffer of its own through the wide call, since the size in the caller's
// terms is known only after the conversion: the text Hi with its terminator is stored as 6 bytes
// and reported as 3. The caller's type and size are set only after both wide calls have succeeded.
QV_EXTERN_C LSTATUS WINAPI RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type,
                                            LPBYTE data, LPDWORD size)
{
    const WString wideName = FromAnsi(name ? std::string_view(name) : std::string_view());
    DWORD storedType = 0;
    DWORD storedSize = 0;
    LSTATUS status = RegQueryValueExW(key, name ? wideName.c_str() : nullptr, reserved, &storedType, nullptr, &storedSize);
    if (status != ERROR_SUCCESS) return status;
    std::string bytes(storedSize, '\0');
    // The lock is released between the two calls, so the value may have changed. The type is
    // fetched again to match these bytes, and the buffer is then cut to the size really copied.
    status = RegQueryValueExW(key, name ? wideName.c_str() : nullptr, reserved, &storedType,
                              reinterpret_cast<LPBYTE>(bytes.data()), &storedSize);
    if (status != ERROR_SUCCESS) return status;
    bytes.resize(storedSize);
    if (IsTextType(storedType)) {
        // Whole UTF-16 units only: 7 bytes give 3 units, and the odd last byte is dropped.
        WString text(bytes.size() / 2, u'\0');
        memcpy(text.data(), bytes.data(), text.size() * 2);
        bytes = ToAnsi(text);
    }
    if (type) *type = storedType;
    if (!size) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    if (!data) {
        *size = static_cast<DWORD>(bytes.size());
        return ERROR_SUCCESS;
    }
    if (bytes.size() > *size) {
        *size = static_cast<DWORD>(bytes.size());
        return ERROR_MORE_DATA;
    }
    memcpy(data, bytes.data(), bytes.size());
    *size = static_cast<DWORD>(bytes.size());
    return ERROR_SUCCESS;
}

// Text becomes UTF-16, and its size is counted anew from the result: the 3 bytes of Hi with its
// terminator become 3 units, 6 bytes. Other types pass through unchanged.
QV_EXTERN_C LSTATUS WINAPI RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data,
                                          DWORD size)
{
    // Checked here as well, because the string view below would read from `data` before the wide
    // call could refuse it.
    if (size > 0 && !data) return ERROR_NOACCESS;
    const WString wideName = FromAnsi(name ? std::string_view(name) : std::string_view());
    if (!IsTextType(type)) return RegSetValueExW(key, name ? wideName.c_str() : nullptr, reserved, type, data, size);
    const WString text = FromAnsi(std::string_view(reinterpret_cast<const char*>(data), size));
    return RegSetValueExW(key, name ? wideName.c_str() : nullptr, reserved, type,
                          reinterpret_cast<const BYTE*>(text.data()), static_cast<DWORD>(text.size() * 2));
}

QV_EXTERN_C LSTATUS WINAPI RegDeleteValueW(HKEY key, LPCWSTR name)
{
    Root root;
    std::vector<WString> path;
    REGSAM access;
    if (!Resolve(key, root, path, access)) return ERROR_INVALID_HANDLE;
    if (!(access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    return WithTree(root, true, [&](RegistryTree& tree, bool& changed) -> LSTATUS {
        RegistryKey* found = KeyOf(tree, path);
        if (!found) return ERROR_KEY_DELETED;
        // A missing value ends the work here, with the key's time and the file left alone.
        if (!found->EraseValue(WideView(name))) return ERROR_FILE_NOT_FOUND;
        found->lastWrite = Now();
        changed = !found->isVolatile;
        return ERROR_SUCCESS;
    });
}

namespace {

// Deletes the key below `key` at `subKey`: always when `recursive`, else only
// when it has no subkeys (and, for `onlyEmpty`, no values).
LSTATUS DeleteKey(HKEY key, LPCWSTR subKey, bool recursive, bool onlyEmpty)
{
    Root root;
    std::vector<WString> path;
    REGSAM access;
    if (!Resolve(key, root, path, access)) return ERROR_INVALID_HANDLE;
    // With an empty subKey the path stays the handle's own, so the target is that key itself.
    if (!SplitPath(subKey, path)) return ERROR_INVALID_PARAMETER;
    if (path.empty()) return ERROR_ACCESS_DENIED; // a root is never deleted
    return WithTree(root, true, [&](RegistryTree& tree, bool& changed) -> LSTATUS {
        RegistryKey* target = tree.Walk(path, false);
        if (!target) return ERROR_FILE_NOT_FOUND;
        // Tested first, so that SHDeleteEmptyKeyW answers ERROR_KEY_HAS_CHILDREN for subkeys too;
        // the next test would answer ERROR_ACCESS_DENIED.
        if (onlyEmpty && (!target->subKeys.empty() || !target->values.empty())) return ERROR_KEY_HAS_CHILDREN;
        if (!recursive && !target->subKeys.empty()) return ERROR_ACCESS_DENIED;
        // The parent is there, since the target was found at a path of at least one name.
        RegistryKey* parent = tree.Walk(std::vector<WString>(path.begin(), path.end() - 1), false);
        // Read now, because DeleteSubtree destroys the target.
        const bool wasVolatile = target->isVolatile;
        DeleteSubtree(*parent, path.back());
        parent->lastWrite = Now();
        changed = !wasVolatile;
        return ERROR_SUCCESS;
    });
}

} // namespace

// Values do not stop this call, but a single subkey does.
QV_EXTERN_C LSTATUS WINAPI RegDeleteKeyW(HKEY key, LPCWSTR subKey)
{
    if (!subKey) return ERROR_INVALID_PARAMETER;
    return DeleteKey(key, subKey, false, false);
}

QV_EXTERN_C LSTATUS WINAPI SHDeleteKeyW(HKEY key, LPCWSTR subKey)
{
    return DeleteKey(key, subKey, true, false);
}

QV_EXTERN_C LSTATUS WINAPI SHDeleteEmptyKeyW(HKEY key, LPCWSTR subKey)
{
    return DeleteKey(key, subKey, false, true);
}

// Lists the subkeys in the order of their folded names, which is the map's order, not the order of
// creation.
QV_EXTERN_C LSTATUS WINAPI RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD /*reserved*/,
                                         LPWSTR keyClass, LPDWORD classSize, PFILETIME lastWrite)
{
    Root root;
    std::vector<WString> path;
    REGSAM access;
    if (!Resolve(key, root, path, access)) return ERROR_INVALID_HANDLE;
    if (!(access & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
    const auto object = FindHandle<KeyObject>(key);
    return WithTree(root, false, [&](RegistryTree& tree, bool&) -> LSTATUS {
        RegistryKey* found = KeyOf(tree, path);
        if (!found) return ERROR_KEY_DELETED;
        if (index >= found->subKeys.size()) return ERROR_NO_MORE_ITEMS;
        // Read after Refresh and with the mutex held, so the number belongs to the very tree being
        // listed.
        const uint64_t generation = g_roots[static_cast<int>(root)].generation;
        auto at = found->subKeys.end();
        // The same index again, as after ERROR_MORE_DATA, finds the saved name; the next index
        // takes the first name after it. After index 4, index 5 is one upper_bound. Other indexes,
        // and predefined roots, which have no object, go to the walk below.
        if (object && object->enumGeneration == generation) {
            if (index == object->enumIndex) at = found->subKeys.find(object->enumFolded);
            else if (index == object->enumIndex + 1) at = found->subKeys.upper_bound(object->enumFolded);
        }
        if (at == found->subKeys.end()) {
            // The index is below the number of subkeys, so the walk cannot run past the end.
            at = found->subKeys.begin();
            std::advance(at, index);
        }
        if (object) {
            // Saved before the name is copied, so a retry with a larger buffer starts from here.
            object->enumGeneration = generation;
            object->enumIndex = index;
            object->enumFolded = at->first;
        }
        const LSTATUS status = CopyName(at->second->name, name, nameSize);
        if (status != ERROR_SUCCESS) return status;
        if (keyClass && classSize && *classSize > 0) keyClass[0] = 0;
        if (classSize) *classSize = 0;
        if (lastWrite) {
            // The reverse of Now(): the cast keeps the low 32 bits, the shift brings down the high
            // ones.
            lastWrite->dwLowDateTime = static_cast<DWORD>(at->second->lastWrite);
            lastWrite->dwHighDateTime = static_cast<DWORD>(at->second->lastWrite >> 32);
        }
        return ERROR_SUCCESS;
    });
}

// Values come in the order they are stored in. Deleting one moves the later ones down, so a caller
// that deletes index 0 finds the next value at index 0 again.
QV_EXTERN_C LSTATUS WINAPI RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD /*reserved*/,
                                         LPDWORD type, LPBYTE data, LPDWORD size)
{
    Root root;
    std::vector<WString> path;
    REGSAM access;
    if (!Resolve(key, root, path, access)) return ERROR_INVALID_HANDLE;
    if (!(access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    return WithTree(root, false, [&](RegistryTree& tree, bool&) -> LSTATUS {
        RegistryKey* found = KeyOf(tree, path);
        if (!found) return ERROR_KEY_DELETED;
        if (index >= found->values.size()) return ERROR_NO_MORE_ITEMS;
        const RegistryValue& value = found->values[index];
        // The name goes first. When the data then does not fit, *nameSize already holds the length
        // without the terminator and must be set to the room again before a retry.
        const LSTATUS status = CopyName(value.name, name, nameSize);
        if (status != ERROR_SUCCESS) return status;
        return CopyData(value, type, data, size);
    });
}

// Name lengths are in UTF-16 units without the terminator, data lengths in bytes. A longest subkey
// name of 7 therefore needs a buffer of 8 in RegEnumKeyExW.
QV_EXTERN_C LSTATUS WINAPI RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, LPDWORD classSize, LPDWORD /*reserved*/,
                                            LPDWORD subKeys, LPDWORD maxSubKeyLength, LPDWORD maxClassLength,
                                            LPDWORD values, LPDWORD maxValueNameLength, LPDWORD maxValueLength,
                                            LPDWORD securityDescriptorSize, PFILETIME lastWrite)
{
    Root root;
    std::vector<WString> path;
    REGSAM access;
    if (!Resolve(key, root, path, access)) return ERROR_INVALID_HANDLE;
    return WithTree(root, false, [&](RegistryTree& tree, bool&) -> LSTATUS {
        RegistryKey* found = KeyOf(tree, path);
        if (!found) return ERROR_KEY_DELETED;
        if (keyClass && classSize && *classSize > 0) keyClass[0] = 0;
        if (classSize) *classSize = 0;
        if (subKeys) *subKeys = static_cast<DWORD>(found->subKeys.size());
        if (maxSubKeyLength) {
            size_t longest = 0;
            for (const auto& [folded, child] : found->subKeys) longest = std::max(longest, child->name.size());
            *maxSubKeyLength = static_cast<DWORD>(longest);
        }
        if (maxClassLength) *maxClassLength = 0;
        if (values) *values = static_cast<DWORD>(found->values.size());
        size_t longestName = 0, longestData = 0;
        for (const RegistryValue& value : found->values) {
            longestName = std::max(longestName, value.name.size());
            longestData = std::max(longestData, value.data.size());
        }
        if (maxValueNameLength) *maxValueNameLength = static_cast<DWORD>(longestName);
        if (maxValueLength) *maxValueLength = static_cast<DWORD>(longestData);
        if (securityDescriptorSize) *securityDescriptorSize = 0;
        if (lastWrite) {
            lastWrite->dwLowDateTime = static_cast<DWORD>(found->lastWrite);
            lastWrite->dwHighDateTime = static_cast<DWORD>(found->lastWrite >> 32);
        }
        return ERROR_SUCCESS;
    });
}
