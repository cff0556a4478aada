// Property sets of a storage (the summary information and the document
// summary information), each kept in its stream of the storage. Properties
// are named by id; named properties (a dictionary) are not offered.
#include <atomic>
#include <cstring>
#include <new>

#include "platform/core/com_object.h"
#include "platform/core/text.h"
#include "platform/storage/compound_file.h"
#include "platform/storage/property_set.h"

QV_EXTERN_C const IID IID_IPropertyStorage = {0x00000138, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
QV_EXTERN_C const IID IID_IPropertySetStorage = {0x0000013A, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// PropertySetStreamName knows this format id and the next one only. They decide which sets Create,
// Open and Delete accept.
QV_EXTERN_C const FMTID FMTID_SummaryInformation = {0xF29F85E0, 0x4FF9, 0x1068, {0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9}};
QV_EXTERN_C const FMTID FMTID_DocSummaryInformation = {0xD5CDD502, 0x2E9C, 0x101B, {0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE}};

namespace qvplatform {

namespace {

// WriteMultiple refuses ids from here upward.
constexpr PROPID kFirstReserved = 0x80000000;

// The access mode is a number in the two low bits, not a set of flags. It has to be compared as a
// whole, as reading is 0 and has no bit to test.
bool ModeWrites(DWORD mode) { return (mode & 3) == STGM_WRITE || (mode & 3) == STGM_READWRITE; }

// Memory handed to the caller inside a PROPVARIANT must come from this allocator, because
// PropVariantClear gives it back with CoTaskMemFree. Null when memory runs out.
template <typename T>
T* TaskNew(size_t count)
{
    return static_cast<T*>(CoTaskMemAlloc(count * sizeof(T)));
}

// The caller's value as the set keeps it; false for types it cannot hold.
bool FromVariant(const PROPVARIANT& in, PropertyValue& out)
{
    // Starts from an empty value so that fields of other types keep their defaults.
    out = PropertyValue{};
    out.vt = in.vt;
    switch (in.vt) {
    case VT_I2: out.integer = in.iVal; return true;
    case VT_UI2: out.integer = in.uiVal; return true;
    case VT_BOOL: out.integer = in.boolVal; return true;
    case VT_I4: out.integer = in.lVal; return true;
    case VT_UI4: out.integer = in.ulVal; return true;
    case VT_I8: out.integer = in.hVal.QuadPart; return true;
    case VT_UI8: out.integer = static_cast<int64_t>(in.uhVal.QuadPart); return true;
    case VT_R4: out.real = in.fltVal; return true;
    case VT_R8: out.real = in.dblVal; return true;
    case VT_FILETIME:
        // Joins the halves into one 64-bit number: high 1 and low 2 become 0x100000002. The high
        // half is widened first, as shifting a 32-bit value by 32 is undefined.
        out.integer = static_cast<int64_t>((static_cast<uint64_t>(in.filetime.dwHighDateTime) << 32) |
                                           in.filetime.dwLowDateTime);
        return true;
    // Texts are kept as UTF-16 whatever the set's code page, which matters only when the set is
    // serialized. A null pointer counts as empty text.
    case VT_LPSTR: out.text = FromAnsi(in.pszVal ? std::string_view(in.pszVal) : std::string_view()); return true;
    case VT_LPWSTR: out.text = WString(WideView(in.pwszVal)); return true;
    case VT_BLOB:
        // A null pointer is accepted only together with a size of zero.
        if (in.blob.cbSize > 0 && !in.blob.pBlobData) return false;
        out.bytes.assign(reinterpret_cast<const char*>(in.blob.pBlobData), in.blob.cbSize);
        return true;
    case VT_CLSID:
        if (!in.puuid) return false;
        out.clsid = *in.puuid;
        return true;
    default: return false;
    }
}

// Copies the value out, with texts, blobs and class ids in fresh memory that the caller then owns.
// It covers every type that ReadValue and FromVariant let into a set, so for a stored value false
// means that an allocation failed.
bool ToVariant(const PropertyValue& in, PROPVARIANT& out)
{
    // Cleared first, so that after a failed allocation the pointer is null and the variant can
    // still be passed to PropVariantClear.
    out = PROPVARIANT{};
    out.vt = in.vt;
    switch (in.vt) {
    case VT_I2: out.iVal = static_cast<SHORT>(in.integer); return true;
    case VT_UI2: out.uiVal = static_cast<USHORT>(in.integer); return true;
    case VT_BOOL: out.boolVal = static_cast<VARIANT_BOOL>(in.integer); return true;
    case VT_I4: out.lVal = static_cast<LONG>(in.integer); return true;
    case VT_UI4: out.ulVal = static_cast<ULONG>(in.integer); return true;
    case VT_I8: out.hVal.QuadPart = in.integer; return true;
    case VT_UI8: out.uhVal.QuadPart = static_cast<ULONGLONG>(in.integer); return true;
    case VT_R4: out.fltVal = static_cast<FLOAT>(in.real); return true;
    case VT_R8: out.dblVal = in.real; return true;
    case VT_FILETIME:
        out.filetime.dwLowDateTime = static_cast<DWORD>(in.integer);
        out.filetime.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(in.integer) >> 32);
        return true;
    case VT_LPSTR: {
        const std::string bytes = ToAnsi(in.text);
        out.pszVal = TaskNew<CHAR>(bytes.size() + 1);
        if (!out.pszVal) return false;
        memcpy(out.pszVal, bytes.c_str(), bytes.size() + 1);
        return true;
    }
    case VT_LPWSTR:
        out.pwszVal = TaskNew<WCHAR>(in.text.size() + 1);
        if (!out.pwszVal) return false;
        in.text.copy(out.pwszVal, in.text.size());
        // copy() writes no terminator, hence the extra unit allocated above and set here.
        out.pwszVal[in.text.size()] = 0;
        return true;
    case VT_BLOB:
        out.blob.cbSize = static_cast<ULONG>(in.bytes.size());
        out.blob.pBlobData = TaskNew<BYTE>(in.bytes.size());
        if (!out.blob.pBlobData) return false;
        memcpy(out.blob.pBlobData, in.bytes.data(), in.bytes.size());
        return true;
    case VT_CLSID:
        out.puuid = TaskNew<CLSID>(1);
        if (!out.puuid) return false;
        *out.puuid = in.clsid;
        return true;
    default: return false;
    }
}

// A property set held in memory over its stream. Reads are answered from set_ alone; changes go to
// set_, mark it dirty and, unless the mode is transacted, are written out at once by Flush. In
// transacted mode only Commit writes, and Revert reads the stream again.
class PropertyStorage final : public qvplatform::ComObject<IPropertyStorage, IID_IPropertyStorage> {
public:
    // Takes over the caller's reference to the stream without adding one, and the destructor
    // releases it. Create passes dirty as true, so that even a set without properties gets
    // written; Open passes false, as the stream already holds the same set.
    PropertyStorage(IStream* stream, PropertySet set, DWORD mode, bool dirty)
        : stream_(stream), set_(std::move(set)), mode_(mode), dirty_(dirty)
    {
    }


    HRESULT STDMETHODCALLTYPE ReadMultiple(ULONG count, const PROPSPEC* specs, PROPVARIANT* values) override
    {
        if (count > 0 && (!specs || !values)) return STG_E_INVALIDPOINTER;
        bool any = false;
        for (ULONG i = 0; i < count; ++i) {
            // Each entry is overwritten without being freed, so the caller must not pass variants
            // that still own memory. An id not found stays VT_EMPTY.
            values[i] = PROPVARIANT{};
            if (specs[i].ulKind != PRSPEC_PROPID) continue;
            // The code page lives outside the map, so it is answered here.
            if (specs[i].propid == PID_CODEPAGE) {
                values[i].vt = VT_I2;
                values[i].iVal = static_cast<SHORT>(set_.codePage);
                any = true;
                continue;
            }
            const auto found = set_.values.find(specs[i].propid);
            if (found == set_.values.end()) continue;
            if (!ToVariant(found->second, values[i])) {
                // Frees the entries filled so far, including the failed one. Those after it have
                // not been initialized yet and must not be touched.
                FreePropVariantArray(i + 1, values);
                return STG_E_INSUFFICIENTMEMORY;
            }
            any = true;
        }
        // S_FALSE means that no requested property was found. If only some are missing, the result
        // is S_OK and the caller has to look for VT_EMPTY.
        return any ? S_OK : S_FALSE;
    }

    HRESULT STDMETHODCALLTYPE WriteMultiple(ULONG count, const PROPSPEC* specs, const PROPVARIANT* values,
                                            PROPID) override
    {
        if (!ModeWrites(mode_)) return STG_E_ACCESSDENIED;
        if (count > 0 && (!specs || !values)) return STG_E_INVALIDPOINTER;
        // Works on a copy, so that an invalid entry in the middle of the array leaves the set as
        // it was, without the entries before it.
        PropertySet changed = set_;
        for (ULONG i = 0; i < count; ++i) {
            if (specs[i].ulKind != PRSPEC_PROPID) return STG_E_INVALIDPARAMETER;
            const PROPID id = specs[i].propid;
            if (id == PID_DICTIONARY || id >= kFirstReserved) return STG_E_INVALIDPARAMETER;
            if (id == PID_CODEPAGE) {
                if (values[i].vt != VT_I2) return STG_E_INVALIDPARAMETER;
                // Existing texts need no conversion here: they are held decoded, and the next
                // Flush encodes the VT_LPSTR ones in the new code page.
                changed.codePage = static_cast<uint16_t>(values[i].iVal);
                continue;
            }
            // Writing an empty value removes the property.
            if (values[i].vt == VT_EMPTY) {
                changed.values.erase(id);
                continue;
            }
            PropertyValue value;
            if (!FromVariant(values[i], value)) return STG_E_INVALIDPARAMETER;
            changed.values[id] = std::move(value);
        }
        set_ = std::move(changed);
        dirty_ = true;
        return (mode_ & STGM_TRANSACTED) ? S_OK : Flush();
    }

    HRESULT STDMETHODCALLTYPE DeleteMultiple(ULONG count, const PROPSPEC* specs) override
    {
        if (!ModeWrites(mode_)) return STG_E_ACCESSDENIED;
        if (count > 0 && !specs) return STG_E_INVALIDPOINTER;
        for (ULONG i = 0; i < count; ++i) {
            // Ids the set does not have are passed over without error, and so is the code page,
            // which is not in the map.
            if (specs[i].ulKind == PRSPEC_PROPID) set_.values.erase(specs[i].propid);
        }
        dirty_ = true;
        return (mode_ & STGM_TRANSACTED) ? S_OK : Flush();
    }

    HRESULT STDMETHODCALLTYPE ReadPropertyNames(ULONG, const PROPID*, LPOLESTR*) override { return STG_E_UNIMPLEMENTEDFUNCTION; }
    HRESULT STDMETHODCALLTYPE WritePropertyNames(ULONG, const PROPID*, const LPOLESTR*) override { return STG_E_UNIMPLEMENTEDFUNCTION; }
    HRESULT STDMETHODCALLTYPE DeletePropertyNames(ULONG, const PROPID*) override { return STG_E_UNIMPLEMENTEDFUNCTION; }

    // In direct mode this finds work only if the set is newly created or an earlier write failed,
    // since each change has already been flushed.
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return Flush(); }

    HRESULT STDMETHODCALLTYPE Revert() override
    {
        if (!(mode_ & STGM_TRANSACTED)) return S_OK;
        // Read into a separate set, so that a failure leaves the present properties and the dirty
        // mark alone. The stream still holds the last committed state because only Flush writes to
        // it.
        PropertySet fresh;
        const HRESULT hr = ReadSet(stream_, fresh);
        if (FAILED(hr)) return hr;
        set_ = std::move(fresh);
        dirty_ = false;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Enum(void**) override { return STG_E_UNIMPLEMENTEDFUNCTION; }
    HRESULT STDMETHODCALLTYPE SetTimes(const FILETIME*, const FILETIME*, const FILETIME*) override { return S_OK; }

    HRESULT STDMETHODCALLTYPE SetClass(REFCLSID clsid) override
    {
        if (!ModeWrites(mode_)) return STG_E_ACCESSDENIED;
        set_.clsid = clsid;
        dirty_ = true;
        return (mode_ & STGM_TRANSACTED) ? S_OK : Flush();
    }

    HRESULT STDMETHODCALLTYPE Stat(STATPROPSETSTG* stat) override
    {
        if (!stat) return STG_E_INVALIDPOINTER;
        *stat = STATPROPSETSTG{};
        stat->fmtid = set_.fmtid;
        stat->clsid = set_.clsid;
        // Any code page other than 1200 is reported as ANSI, 65001 included.
        stat->grfFlags = set_.codePage == 1200 ? PROPSETFLAG_DEFAULT : PROPSETFLAG_ANSI;
        stat->dwOSVersion = set_.osVersion;
        return S_OK;
    }

    // Static because Open needs it before there is an object; Revert uses it too. The caller keeps
    // its reference to the stream.
    static HRESULT ReadSet(IStream* stream, PropertySet& set)
    {
        STATSTG stat{};
        // STATFLAG_NONAME spares the stream's name, which would otherwise be allocated and have to
        // be freed here.
        HRESULT hr = stream->Stat(&stat, STATFLAG_NONAME);
        if (FAILED(hr)) return hr;
        std::string bytes(static_cast<size_t>(stat.cbSize.QuadPart), '\0');
        LARGE_INTEGER start{};
        // Earlier reads and writes leave the stream's position behind the data, so it has to go
        // back to the start.
        stream->Seek(start, STREAM_SEEK_SET, nullptr);
        ULONG read = 0;
        hr = stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
        if (FAILED(hr)) return hr;
        // Cuts off what a short read did not fill, so that the parser sees only bytes that came
        // from the stream.
        bytes.resize(read);
        return ParsePropertySet(bytes, set);
    }

private:
    ~PropertyStorage()
    {
        // Has to come before the stream is released. Uncommitted changes of a transacted set are
        // dropped. An error cannot be returned from here; a caller who wants to see it calls
        // Commit first.
        if (dirty_ && !(mode_ & STGM_TRANSACTED)) Flush();
        stream_->Release();
    }

    HRESULT Flush()
    {
        if (!dirty_) return S_OK;
        const std::string bytes = SerializePropertySet(set_);
        ULARGE_INTEGER size;
        size.QuadPart = 0;
        // Emptied first, as a set that has become shorter would otherwise leave the end of the old
        // one behind it.
        HRESULT hr = stream_->SetSize(size);
        if (FAILED(hr)) return hr;
        LARGE_INTEGER start{};
        stream_->Seek(start, STREAM_SEEK_SET, nullptr);
        ULONG written = 0;
        hr = stream_->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
        if (FAILED(hr)) return hr;
        // Cleared only after the write succeeded, so that after a failure a later Commit, or in
        // direct mode the destructor, tries again.
        dirty_ = false;
        return S_OK;
    }

    IStream* stream_;
    PropertySet set_;
    DWORD mode_;
    bool dirty_;
};

// Maps format ids to streams of the storage and wraps each stream in a PropertyStorage. It keeps
// no list of open sets; sharing is left to the exclusive mode in which the streams are opened.
class PropertySetStorage final : public qvplatform::ComObject<IPropertySetStorage, IID_IPropertySetStorage> {
public:
    // Holds its own reference, so the storage outlives this object; the destructor gives it back.
    explicit PropertySetStorage(IStorage* storage) : storage_(storage) { storage_->AddRef(); }

    // Any other interface is the storage's.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        const HRESULT own = ComObject::QueryInterface(iid, object);
        // Only E_NOINTERFACE is passed on to the storage; any other result is returned as it is.
        return own == E_NOINTERFACE ? storage_->QueryInterface(iid, object) : own;
    }

    HRESULT STDMETHODCALLTYPE Create(REFFMTID fmtid, const CLSID* clsid, DWORD flags, DWORD mode,
                                     IPropertyStorage** set) override
    {
        if (!set) return STG_E_INVALIDPOINTER;
        *set = nullptr;
        if (flags & PROPSETFLAG_NONSIMPLE) return STG_E_INVALIDFLAG;
        const WString name = PropertySetStreamName(fmtid);
        if (name.empty()) return STG_E_INVALIDPARAMETER;
        IStream* stream = nullptr;
        // Transactions are handled by PropertyStorage, so the stream is opened in direct mode, and
        // the caller's sharing bits are replaced by exclusive access. For example, 0x10042
        // (transacted, deny none, read and write) becomes 0x12.
        const DWORD streamMode = (mode & ~(STGM_TRANSACTED | 0x70u)) | STGM_SHARE_EXCLUSIVE;
        const HRESULT hr = storage_->CreateStream(name.c_str(), streamMode, 0, 0, &stream);
        if (FAILED(hr)) return hr;
        PropertySet data;
        data.fmtid = fmtid;
        if (clsid) data.clsid = *clsid;
        data.codePage = (flags & PROPSETFLAG_ANSI) ? 1252 : 1200;
        // Receives the caller's full mode, not streamMode, as it needs the transacted bit. Nothing
        // is written yet: that happens with the first change, a Commit, or on release in direct
        // mode.
        auto* made = new (std::nothrow) PropertyStorage(stream, std::move(data), mode, true);
        if (!made) {
            // No object took over the stream, so its reference has to be released here.
            stream->Release();
            return STG_E_INSUFFICIENTMEMORY;
        }
        *set = made;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Open(REFFMTID fmtid, DWORD mode, IPropertyStorage** set) override
    {
        if (!set) return STG_E_INVALIDPOINTER;
        *set = nullptr;
        const WString name = PropertySetStreamName(fmtid);
        // No other format can have been stored through this class, so an unknown id is reported as
        // a missing set, while Create calls it an invalid parameter.
        if (name.empty()) return STG_E_FILENOTFOUND;
        IStream* stream = nullptr;
        const DWORD streamMode = (mode & ~(STGM_TRANSACTED | 0x70u)) | STGM_SHARE_EXCLUSIVE;
        HRESULT hr = storage_->OpenStream(name.c_str(), nullptr, streamMode, 0, &stream);
        if (FAILED(hr)) return hr;
        PropertySet data;
        hr = PropertyStorage::ReadSet(stream, data);
        if (FAILED(hr)) {
            // Until a PropertyStorage exists the reference is still held here, so each failure
            // after OpenStream has to release it.
            stream->Release();
            return hr;
        }
        auto* made = new (std::nothrow) PropertyStorage(stream, std::move(data), mode, false);
        if (!made) {
            stream->Release();
            return STG_E_INSUFFICIENTMEMORY;
        }
        *set = made;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Delete(REFFMTID fmtid) override
    {
        const WString name = PropertySetStreamName(fmtid);
        if (name.empty()) return STG_E_FILENOTFOUND;
        return storage_->DestroyElement(name.c_str());
    }

    HRESULT STDMETHODCALLTYPE Enum(void**) override { return STG_E_UNIMPLEMENTEDFUNCTION; }

private:
    ~PropertySetStorage() { storage_->Release(); }

    IStorage* storage_;
};

} // namespace

// Null when memory runs out. The caller's own reference to the storage is left untouched.
IPropertySetStorage* NewPropertySetStorage(IStorage* storage)
{
    return new (std::nothrow) PropertySetStorage(storage);
}

} // namespace qvplatform

// Frees the memory of the four types for which ToVariant allocates. The variant is then reset to
// VT_EMPTY, so clearing it a second time frees nothing twice. A null pointer counts as already
// clear.
QV_EXTERN_C HRESULT WINAPI PropVariantClear(PROPVARIANT* value)
{
    if (!value) return S_OK;
    switch (value->vt) {
    case VT_LPSTR: CoTaskMemFree(value->pszVal); break;
    case VT_LPWSTR: CoTaskMemFree(value->pwszVal); break;
    case VT_BLOB: CoTaskMemFree(value->blob.pBlobData); break;
    case VT_CLSID: CoTaskMemFree(value->puuid); break;
    default: break;
    }
    *value = PROPVARIANT{};
    return S_OK;
}

// Clears the variants but does not free the array itself, which remains the caller's.
QV_EXTERN_C HRESULT WINAPI FreePropVariantArray(ULONG count, PROPVARIANT* values)
{
    if (count > 0 && !values) return E_INVALIDARG;
    for (ULONG i = 0; i < count; ++i) PropVariantClear(&values[i]);
    return S_OK;
}
