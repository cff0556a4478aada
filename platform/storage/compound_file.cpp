// Compound files as storage and stream objects.
//
// An open compound file is one CompoundDocument: the file's handle (held
// with the sharing the caller asked for, so other openers meet it), and the
// whole tree in memory. Storage and stream objects work on nodes of that
// tree. Commit writes the tree as a new file through the layer's
// safe-replace routine, whose handle then becomes the document's; Revert
// reads the tree again from the file. Objects opened before a Revert answer
// STG_E_REVERTED from then on.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/random.h>
#include <unistd.h>

#include "platform/core/com_object.h"
#include "platform/core/file_object.h"
#include "platform/core/last_error.h"
#include "platform/core/paths.h"
#include "platform/files.h"
#include "platform/storage/compound_format.h"
#include "platform/storage/compound_file.h"

QV_EXTERN_C const IID IID_ISequentialStream = {0x0C733A30, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};
QV_EXTERN_C const IID IID_IStream = {0x0000000C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
QV_EXTERN_C const IID IID_IStorage = {0x0000000B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
QV_EXTERN_C const IID IID_IEnumSTATSTG = {0x0000000D, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace qvplatform {

namespace {

// Joins the two halves of a FILETIME, which counts units of 100 nanoseconds from 1601, into one
// number. High 1 and low 5 give 0x100000005. Nodes keep their times in this form and turn them
// back with ToFileTime when they are reported.
ULONGLONG Now()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

// The first cast keeps the low 32 bits and the shift brings down the high ones, in the order
// FILETIME declares them: 0x100000005 becomes low 5, high 1. FromFileTime is the exact reverse.
FILETIME ToFileTime(ULONGLONG value) { return FILETIME{static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)}; }
ULONGLONG FromFileTime(const FILETIME& t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

// Names handed to a caller must come from CoTaskMemAlloc, because the caller releases them with
// CoTaskMemFree. One character more than the text is allocated for the closing zero, so an empty
// text still gives a valid empty string. The result is null when memory runs out.
LPOLESTR TaskCopy(WStringView text)
{
    auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
    if (!copy) return nullptr;
    text.copy(copy, text.size());
    copy[text.size()] = 0;
    return copy;
}

// The access mode is a number in the two low bits, not a set of flags: 0 reads, 1 writes, 2 does
// both. A value of 3 counts here as not writing, and CheckRootMode turns it away for whole files.
bool ModeWrites(DWORD mode) { return (mode & 3) == STGM_WRITE || (mode & 3) == STGM_READWRITE; }

// Storage modes say what others are denied, file sharing says what they are allowed, so each case
// is turned round: denying writes leaves FILE_SHARE_READ. A mode of 0x12 (read and write,
// exclusive) masks to 0x10 and shares nothing. A mode with no sharing bits takes the default and
// shares both.
DWORD ShareOf(DWORD mode)
{
    switch (mode & 0x70) {
    case STGM_SHARE_EXCLUSIVE: return 0;
    case STGM_SHARE_DENY_WRITE: return FILE_SHARE_READ;
    case STGM_SHARE_DENY_READ: return FILE_SHARE_WRITE;
    default: return FILE_SHARE_READ | FILE_SHARE_WRITE;
    }
}

// The storage code of a system error of the file layer.
HRESULT StorageError(DWORD code)
{
    switch (code) {
    case ERROR_FILE_NOT_FOUND: return STG_E_FILENOTFOUND;
    case ERROR_PATH_NOT_FOUND: return STG_E_PATHNOTFOUND;
    case ERROR_ACCESS_DENIED: return STG_E_ACCESSDENIED;
    case ERROR_SHARING_VIOLATION: return STG_E_SHAREVIOLATION;
    case ERROR_LOCK_VIOLATION: return STG_E_LOCKVIOLATION;
    case ERROR_TOO_MANY_OPEN_FILES: return STG_E_TOOMANYOPENFILES;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return STG_E_INSUFFICIENTMEMORY;
    case ERROR_WRITE_PROTECT: return STG_E_DISKISWRITEPROTECTED;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return STG_E_MEDIUMFULL;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return STG_E_FILEALREADYEXISTS;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE: return STG_E_INVALIDNAME;
    // Any code not listed, even 0, still becomes a failure, so callers may return this result
    // directly without first checking that an error was set.
    default: return STG_E_WRITEFAULT;
    }
}

// Reads the file from its start whatever the handle's position, and leaves the reason in
// GetLastError when it returns false. An empty file succeeds with empty bytes, a case Reload
// handles by itself.
bool ReadWholeFile(HANDLE file, std::string& bytes)
{
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) return false;
    // The limit of 2 GB less one byte keeps the size within the DWORD count that ReadFile takes,
    // so the cast below cannot cut it short.
    if (size.QuadPart > 0x7FFFFFFFLL) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    // Earlier reads or writes through the same handle leave its position elsewhere, so it is moved
    // back to the start first.
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return false;
    try {
        bytes.resize(static_cast<size_t>(size.QuadPart));
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    DWORD read = 0;
    if (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) return false;
    // Fewer bytes than the size may arrive. Cutting the string to what was read keeps filler zeros
    // from being parsed as file content.
    bytes.resize(read);
    return true;
}

class Storage;

// A stream object is a position, a mode and a generation over a node it shares. The bytes belong
// to the node, so a write through one object is seen at once by its clones. Calls that touch the
// data go through Check first, and changes mark the document dirty so that the next commit writes
// them.
class Stream final : public qvplatform::ComObject<IStream, IID_ISequentialStream, IID_IStream> {
public:
    Stream(std::shared_ptr<CompoundDocument> document, std::shared_ptr<CompoundNode> node, DWORD mode)
        : document_(std::move(document)), node_(std::move(node)), mode_(mode), generation_(document_->generation)
    {
        // The count lets the storage above refuse to open, replace, delete or rename an element
        // that is in use. The destructor gives it back.
        ++node_->openCount;
    }


    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG bytes, ULONG* read) override
    {
        if (read) *read = 0;
        if (const HRESULT hr = Check(); FAILED(hr)) return hr;
        if (!buffer && bytes > 0) return STG_E_INVALIDPOINTER;
        const std::vector<uint8_t>& data = node_->data;
        ULONG n = 0;
        // A position at or past the end reads nothing. With 10 bytes of data, position 8 and 4
        // bytes asked, n is 2 and the answer is S_FALSE. The comparison before the subtraction
        // matters, since the unsigned difference would wrap for a position past the end.
        if (position_ < data.size()) n = static_cast<ULONG>(std::min<uint64_t>(bytes, data.size() - position_));
        if (n > 0) memcpy(buffer, data.data() + position_, n);
        position_ += n;
        if (read) *read = n;
        // Fewer bytes than asked answer S_FALSE, as readers of the end expect.
        return n < bytes ? S_FALSE : S_OK;
    }

    HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG bytes, ULONG* written) override
    {
        if (written) *written = 0;
        if (const HRESULT hr = Check(); FAILED(hr)) return hr;
        if (!ModeWrites(mode_)) return STG_E_ACCESSDENIED;
        if (!buffer && bytes > 0) return STG_E_INVALIDPOINTER;
        // An empty write succeeds without marking the document dirty, and does not extend the data
        // even when the position is past the end.
        if (bytes == 0) return S_OK;
        // Stream sizes are held below 4 GB here, and SetSize applies the same limit.
        if (position_ + bytes > 0xFFFFFFFFULL) return STG_E_MEDIUMFULL;
        std::vector<uint8_t>& data = node_->data;
        try {
            // Writing past the end fills the gap with zeros: with 10 bytes of data, position 12
            // and 4 bytes to write, the data grows to 16 and bytes 10 and 11 are 0. The growth
            // comes before the copy, so when memory runs out the data, the position and the dirty
            // mark are as they were.
            if (data.size() < position_ + bytes) data.resize(static_cast<size_t>(position_ + bytes));
        } catch (const std::bad_alloc&) {
            return STG_E_INSUFFICIENTMEMORY;
        }
        memcpy(data.data() + position_, buffer, bytes);
        position_ += bytes;
        if (written) *written = bytes;
        document_->dirty = true;
        return S_OK;
    }

    // Moves only this object's position. A place past the end is accepted and changes no data
    // until something is written there.
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override
    {
        if (const HRESULT hr = Check(); FAILED(hr)) return hr;
        int64_t base;
        switch (origin) {
        case STREAM_SEEK_SET: base = 0; break;
        case STREAM_SEEK_CUR: base = static_cast<int64_t>(position_); break;
        case STREAM_SEEK_END: base = static_cast<int64_t>(node_->data.size()); break;
        default: return STG_E_INVALIDFUNCTION;
        }
        // A move to before the start is refused and the position kept. In a stream of 100 bytes,
        // -30 from the end gives 70, while -101 fails.
        if (move.QuadPart < 0 && base + move.QuadPart < 0) return STG_E_INVALIDFUNCTION;
        position_ = static_cast<uint64_t>(base + move.QuadPart);
        if (newPosition) newPosition->QuadPart = position_;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override
    {
        if (const HRESULT hr = Check(); FAILED(hr)) return hr;
        if (!ModeWrites(mode_)) return STG_E_ACCESSDENIED;
        if (size.QuadPart > 0xFFFFFFFFULL) return STG_E_MEDIUMFULL;
        try {
            // Growth adds zeros and shrinking drops the tail. The position is not touched, so
            // after a cut below it the next read returns nothing and the next write fills the gap
            // with zeros.
            node_->data.resize(static_cast<size_t>(size.QuadPart));
        } catch (const std::bad_alloc&) {
            return STG_E_INSUFFICIENTMEMORY;
        }
        document_->dirty = true;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE CopyTo(IStream* target, ULARGE_INTEGER bytes, ULARGE_INTEGER* read,
                                     ULARGE_INTEGER* written) override
    {
        if (read) read->QuadPart = 0;
        if (written) written->QuadPart = 0;
        if (const HRESULT hr = Check(); FAILED(hr)) return hr;
        if (!target) return STG_E_INVALIDPOINTER;
        uint64_t left = bytes.QuadPart;
        uint8_t chunk[65536];
        while (left > 0) {
            ULONG got = 0;
            // The copy goes through Read, so this stream's position moves along with it. For
            // 150000 bytes the chunks are 65536, 65536 and 18928. Asking for more than is left is
            // no error: the loop ends when a read brings nothing, and the totals tell how much was
            // copied.
            Read(chunk, static_cast<ULONG>(std::min<uint64_t>(left, sizeof chunk)), &got);
            if (got == 0) break;
            if (read) read->QuadPart += got;
            ULONG put = 0;
            const HRESULT hr = target->Write(chunk, got, &put);
            if (written) written->QuadPart += put;
            if (FAILED(hr)) return hr;
            left -= got;
        }
        return S_OK;
    }

    // A stream's bytes live in its storage at once: there is nothing of its
    // own to commit or to revert.
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return Check(); }
    HRESULT STDMETHODCALLTYPE Revert() override { return Check(); }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }

    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override
    {
        if (!stat) return STG_E_INVALIDPOINTER;
        if (const HRESULT hr = Check(); FAILED(hr)) return hr;
        *stat = STATSTG{};
        // The name is a copy the caller must free. With STATFLAG_NONAME the pointer stays null and
        // there is nothing to free.
        if (!(flags & STATFLAG_NONAME)) stat->pwcsName = TaskCopy(node_->name);
        stat->type = STGTY_STREAM;
        stat->cbSize.QuadPart = node_->data.size();
        stat->grfMode = mode_;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Clone(IStream** clone) override
    {
        if (!clone) return STG_E_INVALIDPOINTER;
        *clone = nullptr;
        if (const HRESULT hr = Check(); FAILED(hr)) return hr;
        // The clone works on the same node, so both see each other's writes, but from here on each
        // has its own position. Its constructor counts it as one more opening, so the element
        // stays in use until both are released.
        auto* copy = new (std::nothrow) Stream(document_, node_, mode_);
        if (!copy) return STG_E_INSUFFICIENTMEMORY;
        copy->position_ = position_;
        *clone = copy;
        return S_OK;
    }

private:
    ~Stream() { --node_->openCount; }

    // Reload raises the document's generation, so an object opened at generation n fails once it
    // is n + 1. Closing the document has the same effect. Without this test an old stream would go
    // on writing into a tree that is no longer saved.
    HRESULT Check() const
    {
        return document_->generation != generation_ || document_->closed ? STG_E_REVERTED : S_OK;
    }

    // Sharing ownership keeps the document in memory after the root storage is released, so a
    // stream that outlives it can still run Check and answer with an error.
    std::shared_ptr<CompoundDocument> document_;
    std::shared_ptr<CompoundNode> node_;
    DWORD mode_;
    // Declared after document_ on purpose: members are set up in this order, and the constructor
    // reads the generation through document_.
    unsigned generation_;
    uint64_t position_ = 0;
};

// Walks a list taken when EnumElements was called, so elements added or removed later do not show.
// The object owns the names in its list and frees them when it goes.
class ElementEnumerator final : public qvplatform::ComObject<IEnumSTATSTG, IID_IEnumSTATSTG> {
public:
    explicit ElementEnumerator(std::vector<STATSTG> items) : items_(std::move(items)) {}

    HRESULT STDMETHODCALLTYPE Next(ULONG count, STATSTG* items, ULONG* fetched) override
    {
        if (!items) return STG_E_INVALIDPOINTER;
        ULONG n = 0;
        while (n < count && next_ < items_.size()) {
            items[n] = items_[next_++];
            // The caller gets a name of its own to free, while the one in the list stays for a
            // Reset, for a Clone and for the destructor. Handing out the list's pointer would free
            // it twice.
            items[n].pwcsName = TaskCopy(items[n].pwcsName ? WStringView(items[n].pwcsName) : WStringView());
            ++n;
        }
        if (fetched) *fetched = n;
        // With 5 elements, asking for 3 gives 3 and S_OK; asking for 3 again gives 2 and S_FALSE.
        // The items that came with S_FALSE are valid and their names must still be freed.
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override
    {
        // next_ never passes the size of the list, so this subtraction cannot wrap. Skipping too
        // far stops at the end and answers S_FALSE.
        const size_t left = items_.size() - next_;
        next_ += std::min<size_t>(count, left);
        return count <= left ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reset() override
    {
        next_ = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumSTATSTG** clone) override
    {
        if (!clone) return STG_E_INVALIDPOINTER;
        std::vector<STATSTG> copies = items_;
        // Copying the vector copies only the name pointers. Each is replaced by a string of its
        // own, because both enumerators free their names.
        for (STATSTG& item : copies) item.pwcsName = TaskCopy(WStringView(item.pwcsName));
        auto* copy = new (std::nothrow) ElementEnumerator(std::move(copies));
        if (!copy) return STG_E_INSUFFICIENTMEMORY;
        copy->next_ = next_;
        *clone = copy;
        return S_OK;
    }

private:
    ~ElementEnumerator()
    {
        for (STATSTG& item : items_) CoTaskMemFree(item.pwcsName);
    }

    std::vector<STATSTG> items_;
    size_t next_ = 0;
};

// A storage object works on one node of the document's tree. The root object also governs the
// file: its Commit writes it, its Revert reads it again and its release closes it. Objects below
// the root only change the shared tree and count themselves as open on their node.
class Storage final : public qvplatform::ComObject<IStorage, IID_IStorage> {
public:
    Storage(std::shared_ptr<CompoundDocument> document, std::shared_ptr<CompoundNode> node, DWORD mode, bool isRoot)
        : document_(std::move(document)), node_(std::move(node)), mode_(mode), isRoot_(isRoot),
          generation_(document_->generation)
    {
        // The root is not an element of any storage, so nothing looks at its count. The destructor
        // makes the same distinction, and the two must stay in step.
        if (!isRoot_) ++node_->openCount;
    }

    // A storage also answers for its property sets, with an object of their own.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        // Caught before the base class, which is told only of IStorage and so would not know this
        // interface.
        if (object && IsEqualGUID(iid, IID_IPropertySetStorage)) {
            IPropertySetStorage* sets = NewPropertySetStorage(this);
            *object = sets;
            return sets ? S_OK : E_OUTOFMEMORY;
        }
        return ComObject::QueryInterface(iid, object);
    }

    HRESULT STDMETHODCALLTYPE CreateStream(LPCOLESTR name, DWORD mode, DWORD, DWORD, IStream** stream) override
    {
        if (!stream) return STG_E_INVALIDPOINTER;
        *stream = nullptr;
        std::shared_ptr<CompoundNode> node;
        // CreateElement makes all the checks and puts the empty node into the tree, so the new
        // stream can be found by name before anything has been written to it.
        if (const HRESULT hr = CreateElement(name, mode, false, node); FAILED(hr)) return hr;
        *stream = new (std::nothrow) Stream(document_, node, mode);
        return *stream ? S_OK : STG_E_INSUFFICIENTMEMORY;
    }

    HRESULT STDMETHODCALLTYPE OpenStream(LPCOLESTR name, void*, DWORD mode, DWORD, IStream** stream) override
    {
        if (!stream) return STG_E_INVALIDPOINTER;
        *stream = nullptr;
        std::shared_ptr<CompoundNode> node;
        if (const HRESULT hr = OpenElement(name, mode, false, node); FAILED(hr)) return hr;
        *stream = new (std::nothrow) Stream(document_, node, mode);
        return *stream ? S_OK : STG_E_INSUFFICIENTMEMORY;
    }

    HRESULT STDMETHODCALLTYPE CreateStorage(LPCOLESTR name, DWORD mode, DWORD, DWORD, IStorage** storage) override
    {
        if (!storage) return STG_E_INVALIDPOINTER;
        *storage = nullptr;
        std::shared_ptr<CompoundNode> node;
        if (const HRESULT hr = CreateElement(name, mode, true, node); FAILED(hr)) return hr;
        *storage = new (std::nothrow) Storage(document_, node, mode, false);
        return *storage ? S_OK : STG_E_INSUFFICIENTMEMORY;
    }

    HRESULT STDMETHODCALLTYPE OpenStorage(LPCOLESTR name, IStorage* priority, DWORD mode, SNB, DWORD,
                                          IStorage** storage) override
    {
        if (!storage) return STG_E_INVALIDPOINTER;
        *storage = nullptr;
        if (priority) return STG_E_INVALIDPARAMETER;
        std::shared_ptr<CompoundNode> node;
        if (const HRESULT hr = OpenElement(name, mode, true, node); FAILED(hr)) return hr;
        *storage = new (std::nothrow) Storage(document_, node, mode, false);
        return *storage ? S_OK : STG_E_INSUFFICIENTMEMORY;
    }

    HRESULT STDMETHODCALLTYPE CopyTo(DWORD excludeCount, const IID*, SNB exclude, IStorage* target) override
    {
        if (const HRESULT hr = Check(); FAILED(hr)) return hr;
        if (!target) return STG_E_INVALIDPOINTER;
        // The copy works directly on nodes instead of through interface calls, so the target has
        // to be this same class.
        auto* other = dynamic_cast<Storage*>(target);
        // Copying into storages of other implementations is not offered.
        if (!other || excludeCount != 0 || exclude) return STG_E_UNIMPLEMENTEDFUNCTION;
        if (const HRESULT hr = other->Check(); FAILED(hr)) return hr;
        if (!ModeWrites(other->mode_)) return STG_E_ACCESSDENIED;
        for (const auto& child : node_->children) {
            if (auto existing = other->node_->Find(child->name)) {
                // An existing element is replaced when it is a stream or when the kinds differ,
                // and then it must not be open. Only a storage meeting a storage goes on to the
                // merge.
                if (existing->isStorage != child->isStorage || !existing->isStorage) {
                    if (existing->openCount > 0) return STG_E_ACCESSDENIED;
                } else {
                    // Storages of one name merge, as the copy semantics ask.
                    for (const auto& grand : child->children) existing->PutChild(grand->DeepCopy());
                    continue;
                }
            }
            // A deep copy, so that the two trees share no node and later writes on one side do not
            // appear on the other.
            other->node_->PutChild(child->DeepCopy());
        }
        other->document_->dirty = true;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE MoveElementTo(LPCOLESTR, IStorage*, LPCOLESTR, DWORD) override
    {
        return STG_E_UNIMPLEMENTEDFUNCTION;
    }

    HRESULT STDMETHODCALLTYPE Commit(DWORD flags) override
    {
        if (const HRESULT hr = Check(); FAILED(hr)) return hr;
        // A storage below the root writes into the root's tree at once; its
        // changes reach the file with the root's commit.
        if (!isRoot_) return S_OK;
        return document_->Commit(flags);
    }

    HRESULT STDMETHODCALLTYPE Revert() override
    {
        if (const HRESULT hr = Check(); FAILED(hr)) return hr;
        if (!isRoot_) return STG_E_UNIMPLEMENTEDFUNCTION; // nested transactions are not kept
        if (!document_->transacted) return S_OK;       // direct storages have nothing to undo
        const HRESULT hr = document_->Reload();
        if (SUCCEEDED(hr)) {
            // Reload has put a new tree in the document, so this object must take up both the new
            // root and the new generation, or its own next Check would fail. Storages and streams
            // opened earlier keep the old number. When Reload fails nothing has changed, and all
            // of them stay usable.
            node_ = document_->root;
            generation_ = document_->generation;
        }
        return hr;
    }

    HRESULT STDMETHODCALLTYPE EnumElements(DWORD, void*, DWORD, IEnumSTATSTG** elements) override
    {
        if (!elements) return STG_E_INVALIDPOINTER;
        *elements = nullptr;
        if (const HRESULT hr = Check(); FAILED(hr)) return hr;
        std::vector<STATSTG> items;
        for (const auto& child : node_->children) {
            STATSTG item{};
            // The copied names pass to the enumerator along with the list, and its destructor
            // frees them.
            item.pwcsName = TaskCopy(child->name);
            item.type = child->isStorage ? STGTY_STORAGE : STGTY_STREAM;
            item.cbSize.QuadPart = child->isStorage ? 0 : child->data.size();
            item.clsid = child->clsid;
            item.grfStateBits = child->stateBits;
            item.ctime = ToFileTime(child->created);
            item.mtime = ToFileTime(child->modified);
            items.push_back(item);
        }
        *elements = new (std::nothrow) ElementEnumerator(std::move(items));
        return *elements ? S_OK : STG_E_INSUFFICIENTMEMORY;
    }

    HRESULT STDMETHODCALLTYPE DestroyElement(LPCOLESTR name) override
    {
        if (const HRESULT hr = Check(); FAILED(hr)) return hr;
        if (!name) return STG_E_INVALIDPOINTER;
        if (!ModeWrites(mode_)) return STG_E_ACCESSDENIED;
        const auto node = node_->Find(WideView(name));
        if (!node) return STG_E_FILENOTFOUND;
        // The whole subtree is searched, not only the element itself: a stream still open inside a
        // removed storage would write into nodes that no commit reaches.
        if (IsOpen(*node)) return STG_E_ACCESSDENIED;
        node_->RemoveChild(node);
        Touch();
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE RenameElement(LPCOLESTR oldName, LPCOLESTR newName) override
    {
        if (const HRESULT hr = Check(); FAILED(hr)) return hr;
        if (!oldName || !newName) return STG_E_INVALIDPOINTER;
        if (!ModeWrites(mode_)) return STG_E_ACCESSDENIED;
        if (!IsValidElementName(WideView(newName))) return STG_E_INVALIDNAME;
        const auto node = node_->Find(WideView(oldName));
        if (!node) return STG_E_FILENOTFOUND;
        const auto clash = node_->Find(WideView(newName));
        // Finding the element itself under the new name is no clash, so a rename to a name that
        // leads to the same element goes through.
        if (clash && clash != node) return STG_E_FILEALREADYEXISTS;
        if (IsOpen(*node)) return STG_E_ACCESSDENIED;
        node->name = WString(WideView(newName));
        // The name was changed on the node directly, so the parent has to drop what it indexed
        // under the old name before the next Find.
        node_->ForgetIndex();
        Touch();
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE SetElementTimes(LPCOLESTR name, const FILETIME* created, const FILETIME*,
                                              const FILETIME* modified) override
    {
        if (const HRESULT hr = Check(); FAILED(hr)) return hr;
        if (!ModeWrites(mode_)) return STG_E_ACCESSDENIED;
        // Without a name the times of this storage itself are set. A null time leaves that value
        // as it is, and the access time is accepted but not kept.
        const auto node = name ? node_->Find(WideView(name)) : node_;
        if (!node) return STG_E_FILENOTFOUND;
        if (created) node->created = FromFileTime(*created);
        if (modified) node->modified = FromFileTime(*modified);
        document_->dirty = true;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE SetClass(REFCLSID clsid) override
    {
        if (const HRESULT hr = Check(); FAILED(hr)) return hr;
        if (!ModeWrites(mode_)) return STG_E_ACCESSDENIED;
        node_->clsid = clsid;
        document_->dirty = true;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE SetStateBits(DWORD bits, DWORD mask) override
    {
        if (const HRESULT hr = Check(); FAILED(hr)) return hr;
        if (!ModeWrites(mode_)) return STG_E_ACCESSDENIED;
        // Only the bits in the mask change. With state 12, mask 6 and bits 2, the first part keeps
        // 8, the second adds 2, and the state becomes 10.
        node_->stateBits = (node_->stateBits & ~mask) | (bits & mask);
        document_->dirty = true;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override
    {
        if (!stat) return STG_E_INVALIDPOINTER;
        if (const HRESULT hr = Check(); FAILED(hr)) return hr;
        *stat = STATSTG{};
        if (!(flags & STATFLAG_NONAME)) {
            // The root reports the path of its file, and an element below it its own name.
            stat->pwcsName = TaskCopy(isRoot_ ? WStringView(document_->path) : WStringView(node_->name));
        }
        stat->type = STGTY_STORAGE;
        stat->clsid = node_->clsid;
        stat->grfStateBits = node_->stateBits;
        stat->grfMode = mode_;
        stat->ctime = ToFileTime(node_->created);
        stat->mtime = ToFileTime(node_->modified);
        return S_OK;
    }

    const std::shared_ptr<CompoundDocument>& document() const { return document_; }
    const std::shared_ptr<CompoundNode>& node() const { return node_; }
    DWORD mode() const { return mode_; }

    // The same test as for streams. It is public because OpenedStorageOf asks it from outside the
    // class.
    HRESULT Check() const
    {
        return document_->generation != generation_ || document_->closed ? STG_E_REVERTED : S_OK;
    }

private:
    ~Storage()
    {
        if (!isRoot_) {
            --node_->openCount;
            return;
        }
        // A direct storage's changes reach its file when it is released; a
        // transacted one's only through Commit.
        if (!document_->transacted && document_->dirty && !document_->closed) document_->Commit(STGC_DEFAULT);
        // Closing comes after the commit above, since Commit refuses a closed document and needs
        // its handle. From here on storages and streams still held by callers answer
        // STG_E_REVERTED.
        document_->Close();
    }

    // True when the element or anything beneath it is open: with storage A released but its stream
    // B still held, A counts as open.
    static bool IsOpen(const CompoundNode& node)
    {
        if (node.openCount > 0) return true;
        for (const auto& child : node.children) {
            if (IsOpen(*child)) return true;
        }
        return false;
    }

    // Called when the list of elements changes through creating, deleting or renaming. Writing a
    // stream's bytes marks only the document and leaves its storage's time alone.
    void Touch()
    {
        node_->modified = Now();
        document_->dirty = true;
    }

    HRESULT CheckChildMode(DWORD mode) const
    {
        // Elements inside a compound file are opened for this caller alone.
        if ((mode & 0x70) != STGM_SHARE_EXCLUSIVE) return STG_E_INVALIDFLAG;
        // An element cannot be opened for writing under a storage that is itself read-only.
        if (ModeWrites(mode) && !ModeWrites(mode_)) return STG_E_ACCESSDENIED;
        return S_OK;
    }

    // Shared by CreateStream and CreateStorage. All refusals come before the tree is touched, so a
    // failed check leaves an existing element of that name in place.
    HRESULT CreateElement(LPCOLESTR name, DWORD mode, bool isStorage, std::shared_ptr<CompoundNode>& node)
    {
        if (const HRESULT hr = Check(); FAILED(hr)) return hr;
        if (!name) return STG_E_INVALIDPOINTER;
        if (!IsValidElementName(WideView(name))) return STG_E_INVALIDNAME;
        if (const HRESULT hr = CheckChildMode(mode); FAILED(hr)) return hr;
        // Even an element opened only for reading changes this storage by being created, so the
        // storage must be writable whatever mode was asked for the element.
        if (!ModeWrites(mode_)) return STG_E_ACCESSDENIED;
        if (auto existing = node_->Find(WideView(name))) {
            // Without STGM_CREATE a name in use is an error, whether a stream or a storage holds
            // it. With it the old element is replaced, provided nothing in it is open.
            if (!(mode & STGM_CREATE)) return STG_E_FILEALREADYEXISTS;
            if (IsOpen(*existing)) return STG_E_ACCESSDENIED;
        }
        try {
            node = std::make_shared<CompoundNode>();
            node->name = WString(WideView(name));
            node->isStorage = isStorage;
            if (isStorage) node->created = node->modified = Now();
            // In the place of the element it replaces, or at the end.
            node_->PutChild(node);
        } catch (const std::bad_alloc&) {
            return STG_E_INSUFFICIENTMEMORY;
        }
        Touch();
        return S_OK;
    }

    // Shared by OpenStream and OpenStorage, and changes nothing in the tree.
    HRESULT OpenElement(LPCOLESTR name, DWORD mode, bool isStorage, std::shared_ptr<CompoundNode>& node)
    {
        if (const HRESULT hr = Check(); FAILED(hr)) return hr;
        if (!name) return STG_E_INVALIDPOINTER;
        if (const HRESULT hr = CheckChildMode(mode); FAILED(hr)) return hr;
        if (mode & STGM_CREATE) return STG_E_INVALIDFLAG;
        node = node_->Find(WideView(name));
        // An element of the other kind is reported just like a missing one.
        if (!node || node->isStorage != isStorage) return STG_E_FILENOTFOUND;
        // An element has one opener at a time. A second reader of an open stream gets its object
        // through Clone instead.
        if (node->openCount > 0) return STG_E_ACCESSDENIED;
        return S_OK;
    }

    std::shared_ptr<CompoundDocument> document_;
    std::shared_ptr<CompoundNode> node_;
    DWORD mode_;
    bool isRoot_;
    unsigned generation_;
};

HRESULT CheckRootMode(DWORD mode)
{
    if ((mode & 3) == 3) return STG_E_INVALIDFLAG;
    // Converting a plain file and the simple mode are not offered, so asking for them fails at
    // once instead of being ignored.
    if (mode & (STGM_CONVERT | STGM_SIMPLE)) return STG_E_INVALIDFLAG;
    return S_OK;
}

// Used only by the size check in Commit; the writing itself works from the tree. It is null until
// set, and atomic so that it can be set while another thread commits.
std::atomic<StreamSizeOf> g_commitSizes{nullptr};

uint32_t RandomNumber()
{
    uint32_t value = 0;
    // The number only goes into the name of a scratch file. That the name is unused is ensured by
    // CREATE_NEW, not by this value, so the process id serves when no random bytes come.
    if (getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) value = static_cast<uint32_t>(getpid());
    return value;
}

} // namespace

void SetCommitStreamSizes(StreamSizeOf sizeOf) { g_commitSizes.store(sizeOf); }

// Checks the tree, builds the whole file in memory, has it replace the old one and then exchanges
// the handles. A failure at any step returns before the exchange, so the document keeps its handle
// and stays dirty, and the commit can be tried again. With nothing changed it succeeds without
// touching the file.
HRESULT CompoundDocument::Commit(DWORD /*flags*/)
{
    if (closed) return STG_E_REVERTED;
    if (!writable) return STG_E_ACCESSDENIED;
    if (!dirty) return S_OK;
    // A tree the format cannot hold fails here, before anything is written,
    // rather than going out cut short and reported as saved.
    if (!CompoundFileHolds(*root, g_commitSizes.load())) return STG_E_DOCFILETOOLARGE;
    std::string bytes;
    try {
        bytes = WriteCompoundFile(*root);
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
    HANDLE replaced = ReplaceFileSafely(path.c_str(), share,
                                        [&](HANDLE h) { return WriteAll(h, bytes.data(), bytes.size()) != 0; });
    if (replaced == INVALID_HANDLE_VALUE) return StorageError(GetLastError());
    // The new file holds the document now, with the same sharing as before.
    CloseHandle(file);
    // Later reloads read through this handle, so it must belong to the new file and not to the one
    // just replaced.
    file = replaced;
    dirty = false;
    return S_OK;
}

HRESULT CompoundDocument::Reload()
{
    std::string bytes;
    if (!ReadWholeFile(file, bytes)) return StorageError(GetLastError());
    // The tree is read into a separate root and installed only when complete. A file that cannot
    // be read or parsed leaves the current tree, generation and dirty mark untouched.
    auto fresh = std::make_shared<CompoundNode>();
    fresh->isStorage = true;
    // A file of no bytes counts as an empty storage instead of going to the parser.
    if (!bytes.empty()) {
        const HRESULT hr = ReadCompoundFile(bytes, *fresh);
        if (FAILED(hr)) return hr;
    }
    root = fresh;
    // This one step makes every storage and stream opened before answer STG_E_REVERTED;
    // Storage::Revert then brings its own object up to date.
    ++generation;
    dirty = false;
    return S_OK;
}

void CompoundDocument::Close()
{
    // A second call does nothing, so the handle is closed once and the file removed at most once.
    if (closed) return;
    closed = true;
    CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
    if (deleteOnRelease) unlink(ToLinuxPath(path).c_str());
}

// Gives other code of the layer access to the document and node behind a storage. The result is
// null for a storage of another class or one that was reverted or closed. Each output may be null,
// and no reference is added to the returned pointer, so it lasts only as long as the caller's own.
IStorage* OpenedStorageOf(IStorage* storage, std::shared_ptr<CompoundDocument>* document,
                          std::shared_ptr<CompoundNode>* node, DWORD* mode)
{
    auto* own = dynamic_cast<Storage*>(storage);
    if (!own || FAILED(own->Check())) return nullptr;
    if (document) *document = own->document();
    if (node) *node = own->node();
    if (mode) *mode = own->mode();
    return own;
}

} // namespace qvplatform

using namespace qvplatform;

QV_EXTERN_C HRESULT WINAPI StgCreateDocfile(LPCOLESTR name, DWORD mode, DWORD /*reserved*/, IStorage** storage)
{
    if (!storage) return STG_E_INVALIDPOINTER;
    *storage = nullptr;
    if (const HRESULT hr = CheckRootMode(mode); FAILED(hr)) return hr;
    auto document = std::make_shared<CompoundDocument>();
    document->transacted = (mode & STGM_TRANSACTED) != 0;
    document->writable = true;
    document->share = ShareOf(mode);
    document->root = std::make_shared<CompoundNode>();
    document->root->isStorage = true;
    // Set at first so that an existing file with content is replaced at the commit even if nothing
    // is added. It is cleared below once the empty compound file is on disk.
    document->dirty = true;
    document->deleteOnRelease = (mode & STGM_DELETEONRELEASE) != 0;
    if (!name) {
        // A scratch compound file of its own, gone when it is released.
        const std::string folder = UserTempFolder();
        if (folder.empty()) return STG_E_ACCESSDENIED;
        // Only a name already in use leads to another try. Any other error ends the loop and is
        // reported below, as is the last clash after 100 tries.
        for (int attempt = 0; attempt < 100; ++attempt) {
            char fileName[32];
            // The number 0x1A2B gives /~stg00001a2b.tmp. The name has 17 characters whatever the
            // number, so the buffer of 32 holds it with its closing zero.
            snprintf(fileName, sizeof fileName, "/~stg%08x.tmp", RandomNumber());
            document->path = FromLinuxPath(folder + fileName);
            document->file = CreateFileW(document->path.c_str(), GENERIC_READ | GENERIC_WRITE, document->share, nullptr,
                                         CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr);
            if (document->file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) break;
        }
        // Applies whatever the mode says, since the caller never chose a name for the file.
        document->deleteOnRelease = true;
    } else {
        document->path = WString(WideView(name));
        // An existing file is held, not emptied: it is replaced as a whole at
        // the first commit, so a failed save never leaves it destroyed.
        document->file = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, document->share, nullptr,
                                     (mode & STGM_CREATE) ? OPEN_ALWAYS : CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (document->file == INVALID_HANDLE_VALUE) return StorageError(GetLastError());
    // Opening with OPEN_ALWAYS succeeds either way and tells only through this code that the file
    // was there. It has to be read before the next system call can change it.
    const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    LARGE_INTEGER size{};
    GetFileSizeEx(document->file, &size);
    // True for a file made just now and for an empty one that was there before. One with content
    // is left alone and stays dirty.
    if (size.QuadPart == 0) {
        // A new file is a compound file from the start, empty.
        const std::string empty = WriteCompoundFile(*document->root);
        if (!WriteAll(document->file, empty.data(), empty.size())) {
            // Kept before the clean-up, whose own calls may set another error.
            const DWORD reason = GetLastError();
            // A file made here goes again; an empty one that was there
            // before stays, as empty as it was.
            if (existed) {
                // Part of the data may have been written. Going back to the start and ending the
                // file there makes it empty again.
                SetFilePointerEx(document->file, LARGE_INTEGER{}, nullptr, FILE_BEGIN);
                SetEndOfFile(document->file);
            }
            CloseHandle(document->file);
            if (!existed) unlink(ToLinuxPath(document->path).c_str());
            return StorageError(reason);
        }
        // The file and the tree now agree, so releasing the storage unchanged writes nothing.
        document->dirty = false;
    }
    *storage = new (std::nothrow) Storage(document, document->root, mode, true);
    return *storage ? S_OK : STG_E_INSUFFICIENTMEMORY;
}

QV_EXTERN_C HRESULT WINAPI StgOpenStorage(LPCOLESTR name, IStorage* priority, DWORD mode, SNB /*exclude*/,
                                          DWORD /*reserved*/, IStorage** storage)
{
    if (!storage) return STG_E_INVALIDPOINTER;
    *storage = nullptr;
    if (!name || priority) return STG_E_INVALIDPARAMETER;
    if (const HRESULT hr = CheckRootMode(mode); FAILED(hr)) return hr;
    // Creating belongs to StgCreateDocfile; here the file must already exist.
    if (mode & STGM_CREATE) return STG_E_INVALIDFLAG;
    auto document = std::make_shared<CompoundDocument>();
    document->path = WString(WideView(name));
    document->transacted = (mode & STGM_TRANSACTED) != 0;
    document->writable = ModeWrites(mode);
    document->share = ShareOf(mode);
    document->deleteOnRelease = (mode & STGM_DELETEONRELEASE) != 0;
    // Write access is asked for only when the mode needs it, so a file the user may only read can
    // still be opened for reading.
    document->file = CreateFileW(name, GENERIC_READ | (document->writable ? GENERIC_WRITE : 0), document->share,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (document->file == INVALID_HANDLE_VALUE) return StorageError(GetLastError());
    std::string bytes;
    if (!ReadWholeFile(document->file, bytes)) {
        // Saved first because closing the handle may replace the error.
        const DWORD reason = GetLastError();
        CloseHandle(document->file);
        return StorageError(reason);
    }
    document->root = std::make_shared<CompoundNode>();
    const HRESULT hr = ReadCompoundFile(bytes, *document->root);
    if (FAILED(hr)) {
        CloseHandle(document->file);
        return hr;
    }
    *storage = new (std::nothrow) Storage(document, document->root, mode, true);
    return *storage ? S_OK : STG_E_INSUFFICIENTMEMORY;
}

// Answers S_OK for a compound file and S_FALSE for any other. S_FALSE is a success code, so
// callers must compare with S_OK instead of testing for failure.
QV_EXTERN_C HRESULT WINAPI StgIsStorageFile(LPCOLESTR name)
{
    if (!name) return STG_E_INVALIDNAME;
    HANDLE file = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // The signature can be read even while the file is held exclusively.
        const std::string path = ToLinuxPath(WideView(name));
        // Goes straight to the system, past the file layer's sharing rules that may have refused
        // the open above. A file that cannot be opened this way either is reported as an error.
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return StorageError(GetLastError());
        char head[512];
        const ssize_t n = read(fd, head, sizeof head);
        close(fd);
        // Here the full 512 bytes are required, so a shorter file is answered with S_FALSE.
        return n == 512 && HasCompoundSignature(std::string_view(head, 512)) ? S_OK : S_FALSE;
    }
    char head[512];
    DWORD read = 0;
    const BOOL ok = ReadFile(file, head, sizeof head, &read, nullptr);
    CloseHandle(file);
    if (!ok) return STG_E_READFAULT;
    return HasCompoundSignature(std::string_view(head, read)) ? S_OK : S_FALSE;
}

QV_EXTERN_C HRESULT WINAPI WriteClassStg(IStorage* storage, REFCLSID clsid)
{
    if (!storage) return STG_E_INVALIDPOINTER;
    // Goes through the interface, so it works with any IStorage. For the storages here the class
    // is set in the tree and reaches the file with the root's commit.
    return storage->SetClass(clsid);
}

QV_EXTERN_C HRESULT WINAPI ReadClassStg(IStorage* storage, CLSID* clsid)
{
    if (!storage || !clsid) return STG_E_INVALIDPOINTER;
    STATSTG stat{};
    // Asking without the name means no string is allocated that would have to be freed here. On
    // failure the caller's clsid is left unchanged.
    const HRESULT hr = storage->Stat(&stat, STATFLAG_NONAME);
    if (FAILED(hr)) return hr;
    *clsid = stat.clsid;
    return S_OK;
}
