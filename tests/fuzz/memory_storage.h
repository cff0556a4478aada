// Compound storage in memory for the fuzz targets of document streams: a
// compound file on disk would spend each run's time in its file, not in the
// reader.
#pragma once

#include "platform/storage.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

namespace qvfuzz {

// Keeps a storage and its streams wholly in memory behind the COM interfaces. The storage maps
// each name to a stream object it holds by value, and creating or opening a stream hands out a
// pointer to that object, so the pointer is good only while the storage lives. Bytes written
// through one pointer stay in the map and are there at the next open of that name. A stream has a
// single position, shared by everyone who opened it, and both creating and opening set it back to
// zero.
class MemoryStream final : public IStream
{
public:
    std::string bytes;
    size_t at = 0;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    // The count is a constant, so releasing never destroys the object; its lifetime is that of the
    // map entry or variable that holds it.
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG n, ULONG* read) override
    {
        // A position at or past the end gives zero here; without the test the unsigned subtraction
        // would wrap. With 10 bytes, position 8 and n 4, k is 2, the position moves to 10 and the
        // result is S_FALSE.
        const size_t k = at < bytes.size() ? std::min<size_t>(n, bytes.size() - at) : 0;
        if (k > 0) std::memcpy(buffer, bytes.data() + at, k);
        at += k;
        if (read) *read = static_cast<ULONG>(k);
        return k == n ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Write(const void* data, ULONG n, ULONG* written) override
    {
        // A seek may have left the position past the end. The gap is filled with zeros first,
        // since replace throws when its start lies beyond the string.
        if (at > bytes.size()) bytes.resize(at);
        // Overwrites what overlaps and appends the rest: with 10 bytes, position 8 and n 4, two
        // bytes are replaced by four and the size becomes 12.
        bytes.replace(at, std::min<size_t>(n, bytes.size() - at), static_cast<const char*>(data),
                      n);
        at += n;
        if (written) *written = n;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin,
                                   ULARGE_INTEGER* position) override
    {
        const int64_t base = origin == STREAM_SEEK_SET   ? 0
                             : origin == STREAM_SEEK_CUR ? static_cast<int64_t>(at)
                                                         : static_cast<int64_t>(bytes.size());
        const int64_t to = base + move.QuadPart;
        // A target before the start is refused with the position unchanged; one past the end is
        // accepted, and Read and Write cope with it.
        if (to < 0) return STG_E_INVALIDFUNCTION;
        at = static_cast<size_t>(to);
        if (position) position->QuadPart = at;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override
    {
        // Growth adds zeros and shrinking cuts the tail. The position stays put, so it may now lie
        // past the end.
        bytes.resize(static_cast<size_t>(size.QuadPart));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*,
                                     ULARGE_INTEGER*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }
};

class MemoryStorage final : public IStorage
{
public:
    // Map nodes do not move when others are added, so stream pointers already handed out stay
    // valid. Names compare unit by unit, so case matters.
    std::map<std::u16string, MemoryStream> streams;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateStream(LPCOLESTR name, DWORD, DWORD, DWORD,
                                           IStream** stream) override
    {
        // Makes the stream if the name is new; an existing one is reused and emptied, which
        // earlier holders of its pointer see too.
        MemoryStream& s = streams[name];
        s.bytes.clear();
        s.at = 0;
        *stream = &s;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OpenStream(LPCOLESTR name, void*, DWORD, DWORD,
                                         IStream** stream) override
    {
        const auto found = streams.find(name);
        if (found == streams.end()) return STG_E_FILENOTFOUND;
        found->second.at = 0;
        *stream = &found->second;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CreateStorage(LPCOLESTR, DWORD, DWORD, DWORD, IStorage**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE OpenStorage(LPCOLESTR, IStorage*, DWORD, SNB, DWORD,
                                          IStorage**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CopyTo(DWORD, const IID*, SNB, IStorage*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE MoveElementTo(LPCOLESTR, IStorage*, LPCOLESTR, DWORD) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EnumElements(DWORD, void*, DWORD, IEnumSTATSTG**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DestroyElement(LPCOLESTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RenameElement(LPCOLESTR, LPCOLESTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetElementTimes(LPCOLESTR, const FILETIME*, const FILETIME*,
                                              const FILETIME*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetClass(REFCLSID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetStateBits(DWORD, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
};

} // namespace qvfuzz
