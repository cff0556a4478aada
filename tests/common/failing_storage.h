// A storage whose one stream fails its writes after a number of bytes, as
// a full medium does, for tests of what writers do with a failed write.
#pragma once

#include <algorithm>

#include "platform/storage.h"

namespace qvtest {

// A stream whose writes fail after a number of bytes, as a full medium does.
class FailingStream final : public IStream {
public:
    // The room is a total for all writes together, not a limit on each one.
    explicit FailingStream(ULONG room) : room_(room) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    // Only counts and never deletes, so the object belongs to whoever made it, and references()
    // can still be read after a writer has let go.
    ULONG STDMETHODCALLTYPE Release() override { return --references_; }
    HRESULT STDMETHODCALLTYPE Read(void*, ULONG, ULONG* read) override
    {
        if (read) *read = 0;
        // Reads as an empty stream: no bytes and S_FALSE, which is still a success code to
        // SUCCEEDED.
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG bytes, ULONG* written) override
    {
        // Takes what still fits, so a failing write may be a partial one. With a room of 10, two
        // writes of 6 bytes take 6 (S_OK) and then 4 (STG_E_MEDIUMFULL), and written() is 10. A
        // write of 0 bytes succeeds even when the room is used up.
        const ULONG fits = std::min(bytes, room_);
        room_ -= fits;
        written_ += fits;
        if (written) *written = fits;
        return fits == bytes ? S_OK : STG_E_MEDIUMFULL;
    }
    // Keeps no position and leaves the new-position output unset; seeking back does not give room
    // back either.
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override
    {
        return E_NOTIMPL;
    }
    // Succeeds even after a failed write, so the failure shows only in what Write returned.
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }
    ULONG references() const { return references_; }
    ULONG written() const { return written_; }

private:
    ULONG room_;
    ULONG written_ = 0;
    // Starts at 1 for the creator; a writer that releases all it took brings the count back to 1.
    ULONG references_ = 1;
};

// A storage that hands out one failing stream.
class OneStreamStorage final : public IStorage {
public:
    explicit OneStreamStorage(FailingStream* stream) : stream_(stream) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // Fixed answers, since nothing here depends on the storage's count: its lifetime is its
    // owner's.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateStream(LPCOLESTR, DWORD, DWORD, DWORD, IStream** stream) override
    {
        // The caller gets a reference of its own to release, as COM expects of an interface handed
        // out. Every call gives the same stream whatever the name, so room and counts are shared
        // between them.
        stream_->AddRef();
        *stream = stream_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OpenStream(LPCOLESTR, void*, DWORD, DWORD, IStream**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateStorage(LPCOLESTR, DWORD, DWORD, DWORD, IStorage**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OpenStorage(LPCOLESTR, IStorage*, DWORD, SNB, DWORD, IStorage**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CopyTo(DWORD, const IID*, SNB, IStorage*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE MoveElementTo(LPCOLESTR, IStorage*, LPCOLESTR, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EnumElements(DWORD, void*, DWORD, IEnumSTATSTG**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DestroyElement(LPCOLESTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RenameElement(LPCOLESTR, LPCOLESTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetElementTimes(LPCOLESTR, const FILETIME*, const FILETIME*, const FILETIME*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetClass(REFCLSID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetStateBits(DWORD, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }

private:
    // Borrowed without AddRef, so the stream must outlive its use here and its count shows only
    // the references others hold.
    FailingStream* stream_;
};

} // namespace qvtest
