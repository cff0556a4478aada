// The save lifecycle of compound files, shared by every writer of the
// program: one place that knows which saves made their file, so that a save
// that never commits takes that file away again.
#include <algorithm>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "platform/core/text.h"
#include "platform/files.h"
#include "platform/storage.h"

namespace {

constexpr DWORD kSaveMode = STGM_CREATE | STGM_TRANSACTED | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;

// Storages whose file did not exist before QvBeginStorageSave, with its name.
std::mutex g_newFilesMutex;
std::vector<std::pair<IStorage*, qvplatform::WString>> g_newFiles;

// The name of the file the storage made, taken off the list; empty for a
// storage over a file that was there before.
qvplatform::WString TakeNewFile(IStorage* storage)
{
    std::lock_guard guard(g_newFilesMutex);
    const auto found = std::find_if(g_newFiles.begin(), g_newFiles.end(),
                                    [&](const auto& entry) { return entry.first == storage; });
    if (found == g_newFiles.end()) return {};
    qvplatform::WString name = std::move(found->second);
    g_newFiles.erase(found);
    return name;
}

} // namespace

QV_EXTERN_C HRESULT WINAPI QvBeginStorageSave(LPCOLESTR name, IStorage** storage)
{
    if (!storage) return STG_E_INVALIDPOINTER;
    *storage = nullptr;
    if (!name) return STG_E_INVALIDNAME;
    const bool existed = GetFileAttributesW(name) != INVALID_FILE_ATTRIBUTES;
    const HRESULT hr = StgCreateDocfile(name, kSaveMode, 0, storage);
    if (FAILED(hr) || existed) return hr;
    try {
        std::lock_guard guard(g_newFilesMutex);
        g_newFiles.emplace_back(*storage, qvplatform::WString(qvplatform::WideView(name)));
    } catch (const std::bad_alloc&) {
        // Unlisted, a failed first save leaves an empty compound file: still
        // a sound file, and nothing that was there is lost.
    }
    return hr;
}

QV_EXTERN_C HRESULT WINAPI QvEndStorageSave(IStorage** storage, BOOL commit)
{
    if (!storage || !*storage) return STG_E_INVALIDPOINTER;
    IStorage* s = *storage;
    *storage = nullptr;
    const HRESULT hr = commit ? s->Commit(STGC_DEFAULT) : S_FALSE;
    const bool committed = commit && SUCCEEDED(hr);
    const qvplatform::WString made = TakeNewFile(s);
    // Released uncommitted, a transacted storage leaves its file alone.
    s->Release();
    if (!committed && !made.empty()) DeleteFileW(made.c_str());
    return hr;
}

QV_EXTERN_C HRESULT WINAPI QvCommitStorageSave(IStorage* storage)
{
    if (!storage) return STG_E_INVALIDPOINTER;
    const HRESULT hr = storage->Commit(STGC_DEFAULT);
    // The file holds a committed tree now: it stays whatever follows.
    if (SUCCEEDED(hr)) TakeNewFile(storage);
    return hr;
}
