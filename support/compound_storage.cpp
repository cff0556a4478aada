// Compound files over the platform's structured storage and its one save
// lifecycle (QvBeginStorageSave, QvEndStorageSave).
#include "support/compound_storage.h"

#include <string>

#include "platform/files.h"
#include "platform/text.h"
#include "support/file_io.h"
#include "support/strings.h"

namespace {

// Gives C callers structured storage through plain functions: a storage comes from CreateStorage
// or OpenStorage, streams and the summary set are opened inside it, and CloseStorage commits and
// releases it. Failing results pass through Record into the library's error state, which most
// entry points clear first, so a recorded failure can be told from an end of data. Streams should
// be closed before their storage, because releasing a storage invalidates what was opened from it.
// The narrow summary writer converts its texts and hands them to the wide one.
constexpr DWORD kStorageMode = STGM_TRANSACTED | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;
// Streams inside a compound file must be opened for exclusive access and have no transacted mode
// of their own, so the storage's flags cannot be reused here.
constexpr DWORD kStreamMode = STGM_SHARE_EXCLUSIVE | STGM_READWRITE;
// Indices 0 to 6 are texts and 7 to 9 are times, so kStringCount + i finds time i. The id table
// and the argument arrays must keep that order.
constexpr ULONG kSummaryCount = 10;
constexpr ULONG kStringCount = 7;
// The order of the properties in every read and write.
constexpr PROPID kSummaryIds[kSummaryCount] = {PIDSI_APPNAME,  PIDSI_AUTHOR,     PIDSI_LASTAUTHOR,  PIDSI_COMMENTS,
                                               PIDSI_TITLE,    PIDSI_SUBJECT,    PIDSI_KEYWORDS,    PIDSI_CREATE_DTM,
                                               PIDSI_LASTSAVE_DTM, PIDSI_LASTPRINTED};
// Includes the terminator, so a converted text keeps at most 511 units.
constexpr int kWideStringUnits = 512;

// Success codes such as S_FALSE count as success and leave the stored error alone. In a chain
// joined with && the first failure therefore stays the recorded one.
bool Record(HRESULT hr)
{
    if (FAILED(hr)) {
        qvsupport::SetStorageError(hr);
        return false;
    }
    return true;
}

// The path cut to the units the calls use.
std::u16string CutPath(LPCWSTR path)
{
    // MAX_PATH is 260, so at most 259 units remain: a text of 300 units loses its last 41.
    std::u16string text;
    for (int i = 0; path[i] && i < MAX_PATH - 1; ++i) text += path[i];
    return text;
}

void FillSpecs(PROPSPEC* specs)
{
    for (ULONG i = 0; i < kSummaryCount; ++i) {
        specs[i].ulKind = PRSPEC_PROPID;
        specs[i].propid = kSummaryIds[i];
    }
}

// The caller must release the returned interface. A failure here is not recorded, so callers
// return 0 with the error state still clear.
IPropertySetStorage* PropertySetsOf(IStorage* storage)
{
    IPropertySetStorage* sets = nullptr;
    if (FAILED(storage->QueryInterface(IID_IPropertySetStorage, reinterpret_cast<void**>(&sets)))) return nullptr;
    return sets;
}

// Reads the ten properties; `store` fills the buffer of string i from a
// value. FALSE when the set cannot be opened.
template <typename Store>
INT ReadSummary(IStorage* storage, DWORD mode, FILETIME* const times[3], Store store)
{
    qvsupport::ClearFIOError();
    if (!storage) return 0;
    IPropertySetStorage* sets = PropertySetsOf(storage);
    if (!sets) return 0;
    IPropertyStorage* set = nullptr;
    if (!Record(sets->Open(FMTID_SummaryInformation, mode, &set))) {
        sets->Release();
        return 0;
    }
    PROPSPEC specs[kSummaryCount];
    FillSpecs(specs);
    // Zeroed values have the type VT_EMPTY, which matches none of the type tests below.
    PROPVARIANT values[kSummaryCount] = {};
    // ReadMultiple answers S_FALSE when none of the properties exist, and that passes as success.
    // A missing property stays VT_EMPTY, and its output keeps what the caller put there.
    if (SUCCEEDED(set->ReadMultiple(kSummaryCount, specs, values))) {
        for (ULONG i = 0; i < kStringCount; ++i) store(i, values[i]);
        for (ULONG i = 0; i < 3; ++i) {
            if (times[i] && values[kStringCount + i].vt == VT_FILETIME) *times[i] = values[kStringCount + i].filetime;
        }
        // Frees the strings that ReadMultiple allocated, so it has to follow the copying done by
        // store.
        FreePropVariantArray(kSummaryCount, values);
    }
    set->Release();
    sets->Release();
    return 1;
}

// Cuts the UTF-16 text to the buffer, terminated.
void CopyWide(LPCWSTR text, LPWSTR out, INT size)
{
    // Without room for the terminator nothing is written.
    if (!out || size <= 0) return;
    INT i = 0;
    // One unit is kept back for the terminator: "Title" into a size of 4 becomes "Tit". A null
    // text gives an empty string.
    for (; text && text[i] && i < size - 1; ++i) out[i] = text[i];
    out[i] = 0;
}

void CopyNarrow(LPCSTR text, LPSTR out, INT size)
{
    if (!out || size <= 0) return;
    INT i = 0;
    for (; text && text[i] && i < size - 1; ++i) out[i] = text[i];
    out[i] = 0;
}

// The system code page's form of the text, cut to the buffer at a whole
// character.
void ToNarrow(LPCWSTR text, LPSTR out, INT size)
{
    if (!out || size <= 0) return;
    out[0] = 0;
    if (!text) return;
    // The conversion fails instead of cutting when the output is too small, so the text is
    // shortened by one unit until it fits. With size 4 and "Title", 5 and 4 units fail and 3
    // succeed, giving "Tit".
    for (INT units = StrLength(text); units > 0; --units) {
        const int n = WideCharToMultiByte(CP_ACP, 0, text, units, out, size - 1, nullptr, nullptr);
        if (n > 0) {
            out[n] = 0;
            return;
        }
    }
}

// The counterpart of ToNarrow: it retries with one byte less until the converted text fits. In a
// single-byte code page, 600 bytes into 512 units succeed at 511.
void ToWide(LPCSTR text, LPWSTR out, INT size)
{
    if (!out || size <= 0) return;
    out[0] = 0;
    if (!text || !*text) return;
    INT length = 0;
    while (text[length]) ++length;
    for (INT bytes = length; bytes > 0; --bytes) {
        const int n = MultiByteToWideChar(CP_ACP, 0, text, bytes, out, size - 1);
        if (n > 0) {
            out[n] = 0;
            return;
        }
    }
}

} // namespace

// The storage must end in CloseStorage or DiscardStorage, which finish the save begun here. A null
// path is recorded as an invalid name, where the stream functions leave the error clear for null
// arguments.
QV_EXTERN_C IStorage* CreateStorage(LPCWSTR path)
{
    qvsupport::ClearFIOError();
    if (!path) {
        qvsupport::SetStorageError(STG_E_INVALIDNAME);
        return nullptr;
    }
    const std::u16string name = CutPath(path);
    IStorage* storage = nullptr;
    if (!Record(QvBeginStorageSave(name.c_str(), &storage))) return nullptr;
    return storage;
}

// Null with isStorage 0 means a null path or no compound file, and no error is recorded. Null with
// isStorage 1 means that a compound file could not be opened, and the reason is recorded.
QV_EXTERN_C IStorage* OpenStorage(LPCWSTR path, BYTE* isStorage)
{
    qvsupport::ClearFIOError();
    if (isStorage) *isStorage = 0;
    // StgIsStorageFile answers S_FALSE for a file of another kind, which SUCCEEDED would accept,
    // hence the comparison with S_OK.
    if (!path || StgIsStorageFile(path) != S_OK) return nullptr;
    if (isStorage) *isStorage = 1;
    IStorage* storage = nullptr;
    if (!Record(StgOpenStorage(path, nullptr, kStorageMode, nullptr, 0, &storage))) return nullptr;
    return storage;
}

// Leaves the error state untouched, so it can be called without losing an earlier error.
QV_EXTERN_C INT IsStorageFile(LPCWSTR path) { return path && StgIsStorageFile(path) == S_OK ? 1 : 0; }

// STGM_CREATE replaces an existing stream of the same name. The caller owns the stream and gives
// it back through CloseStream.
QV_EXTERN_C IStream* CreateStream(IStorage* storage, LPCWSTR name)
{
    qvsupport::ClearFIOError();
    if (!storage || !name) return nullptr;
    IStream* stream = nullptr;
    const std::u16string cut = CutPath(name);
    if (!Record(storage->CreateStream(cut.c_str(), STGM_CREATE | kStreamMode, 0, 0, &stream))) return nullptr;
    return stream;
}

// Never creates: a name that is not in the storage gives null with the error recorded.
QV_EXTERN_C IStream* OpenStream(IStorage* storage, LPCWSTR name)
{
    qvsupport::ClearFIOError();
    if (!storage || !name) return nullptr;
    IStream* stream = nullptr;
    if (!Record(storage->OpenStream(name, nullptr, kStreamMode, 0, &stream))) return nullptr;
    return stream;
}

namespace {

// Releases the storage after an optional commit; false when the commit
// failed or was not asked for.
bool FinishStorage(IStorage** storage, bool commit)
{
    // The save is ended in both cases, but the result is recorded only for a commit, as && stops
    // before Record on a discard.
    const HRESULT hr = QvEndStorageSave(storage, commit ? TRUE : FALSE);
    return commit && Record(hr);
}

} // namespace

namespace qvsupport {

// Does not clear the error state, so the failure that made the writer give up is not wiped here.
void DiscardStorage(IStorage** storage)
{
    if (storage && *storage) FinishStorage(storage, false);
}

} // namespace qvsupport

// A null variable, as left by an earlier close, answers FALSE with no error recorded.
QV_EXTERN_C BOOL CloseStorage(IStorage** storage)
{
    qvsupport::ClearFIOError();
    if (!storage || !*storage) return FALSE;
    return FinishStorage(storage, true) ? TRUE : FALSE;
}

// Only drops the reference; what was written reaches the file when the storage is committed.
QV_EXTERN_C BOOL CloseStream(IStream** stream)
{
    qvsupport::ClearFIOError();
    if (!stream || !*stream) return FALSE;
    (*stream)->Release();
    *stream = nullptr;
    return TRUE;
}

// Returns the bytes read, which may be fewer than asked near the end: 100 requested with 40 left
// gives 40. Zero stands for the end, a null argument or a failure, and only a failure records an
// error.
QV_EXTERN_C DWORD FIOLERead(IStream* stream, void* buffer, DWORD count)
{
    qvsupport::ClearFIOError();
    if (!stream || !buffer) return 0;
    ULONG read = 0;
    if (!Record(stream->Read(buffer, count, &read))) return 0;
    return read;
}

// A failed write returns 0 even if part of the data was taken.
QV_EXTERN_C DWORD FIOLEWrite(IStream* stream, const void* buffer, DWORD count)
{
    qvsupport::ClearFIOError();
    if (!stream || !buffer) return 0;
    ULONG written = 0;
    if (!Record(stream->Write(buffer, count, &written))) return 0;
    return written;
}

// Origins 0, 1 and 2 are the stream's start, current position and end, passed on unchanged. The
// result is the new position counted from the start.
QV_EXTERN_C DWORD FIOLESeek(IStream* stream, DWORD offset, INT origin)
{
    qvsupport::ClearFIOError();
    if (!stream || origin < 0 || origin > 2) return 0;
    LARGE_INTEGER move{};
    move.QuadPart = offset;
    ULARGE_INTEGER position{};
    if (!Record(stream->Seek(move, static_cast<DWORD>(origin), &position))) return 0;
    return static_cast<DWORD>(position.QuadPart);
}

QV_EXTERN_C DWORD FIOLEFileSize(IStream* stream)
{
    qvsupport::ClearFIOError();
    if (!stream) return 0;
    STATSTG stat{};
    // STATFLAG_NONAME keeps Stat from allocating the stream's name, which would otherwise have to
    // be freed here.
    if (!Record(stream->Stat(&stat, STATFLAG_NONAME))) return 0;
    return static_cast<DWORD>(stat.cbSize.QuadPart);
}

QV_EXTERN_C INT ReadClassStorage(IStorage* storage, CLSID* clsid)
{
    qvsupport::ClearFIOError();
    return storage && clsid && Record(ReadClassStg(storage, clsid)) ? 1 : 0;
}

QV_EXTERN_C INT WriteClassStorage(IStorage* storage, REFCLSID clsid)
{
    qvsupport::ClearFIOError();
    // The class id becomes part of the file only when CloseStorage commits.
    return storage && Record(WriteClassStg(storage, clsid)) ? 1 : 0;
}

QV_EXTERN_C INT ReadSummaryInformationW(IStorage* storage, LPWSTR application, INT applicationSize, LPWSTR author,
                                        INT authorSize, LPWSTR lastAuthor, INT lastAuthorSize, LPWSTR comments,
                                        INT commentsSize, LPWSTR title, INT titleSize, LPWSTR subject,
                                        INT subjectSize, LPWSTR keywords, INT keywordsSize, FILETIME* created,
                                        FILETIME* saved, FILETIME* printed)
{
    LPWSTR buffers[kStringCount] = {application, author, lastAuthor, comments, title, subject, keywords};
    const INT sizes[kStringCount] = {applicationSize, authorSize, lastAuthorSize, commentsSize,
                                     titleSize,       subjectSize, keywordsSize};
    FILETIME* const times[3] = {created, saved, printed};
    return ReadSummary(storage, STGM_SHARE_EXCLUSIVE | STGM_READ, times, [&](ULONG i, const PROPVARIANT& value) {
        // The stored type decides the path: wide text is copied, narrow text is converted, and any
        // other type leaves the buffer as it was.
        if (value.vt == VT_LPWSTR) CopyWide(value.pwszVal, buffers[i], sizes[i]);
        if (value.vt == VT_LPSTR) ToWide(value.pszVal, buffers[i], sizes[i]);
    });
}

QV_EXTERN_C INT ReadSummaryInformation(IStorage* storage, LPSTR application, INT applicationSize, LPSTR author,
                                       INT authorSize, LPSTR lastAuthor, INT lastAuthorSize, LPSTR comments,
                                       INT commentsSize, LPSTR title, INT titleSize, LPSTR subject, INT subjectSize,
                                       LPSTR keywords, INT keywordsSize, FILETIME* created, FILETIME* saved,
                                       FILETIME* printed)
{
    LPSTR buffers[kStringCount] = {application, author, lastAuthor, comments, title, subject, keywords};
    const INT sizes[kStringCount] = {applicationSize, authorSize, lastAuthorSize, commentsSize,
                                     titleSize,       subjectSize, keywordsSize};
    FILETIME* const times[3] = {created, saved, printed};
    return ReadSummary(storage, STGM_SHARE_EXCLUSIVE | STGM_READWRITE, times, [&](ULONG i, const PROPVARIANT& value) {
        // Mirrors the wide reader: here narrow text is copied and wide text is converted.
        if (value.vt == VT_LPSTR) CopyNarrow(value.pszVal, buffers[i], sizes[i]);
        if (value.vt == VT_LPWSTR) ToNarrow(value.pwszVal, buffers[i], sizes[i]);
    });
}

QV_EXTERN_C INT WriteSummaryInformationW(IStorage* storage, LPCWSTR application, LPCWSTR author, LPCWSTR lastAuthor,
                                         LPCWSTR comments, LPCWSTR title, LPCWSTR subject, LPCWSTR keywords,
                                         const FILETIME* created, const FILETIME* saved, const FILETIME* printed)
{
    qvsupport::ClearFIOError();
    if (!storage) return 0;
    IPropertySetStorage* sets = PropertySetsOf(storage);
    if (!sets) return 0;
    IPropertyStorage* set = nullptr;
    HRESULT hr = sets->Open(FMTID_SummaryInformation, STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &set);
    // Only a missing set leads to its creation; any other failure is recorded below and ends the
    // call.
    if (hr == STG_E_FILENOTFOUND) {
        hr = sets->Create(FMTID_SummaryInformation, &FMTID_SummaryInformation, PROPSETFLAG_DEFAULT,
                          STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &set);
    }
    // The opened set holds its own reference, so its parent interface can go before the result is
    // checked.
    sets->Release();
    if (!Record(hr)) return 0;
    LPCWSTR texts[kStringCount] = {application, author, lastAuthor, comments, title, subject, keywords};
    const FILETIME* times[3] = {created, saved, printed};
    PROPSPEC specs[kSummaryCount];
    FillSpecs(specs);
    PROPVARIANT values[kSummaryCount] = {};
    for (ULONG i = 0; i < kStringCount; ++i) {
        values[i].vt = VT_LPWSTR;
        // A null text is written as an empty one, which replaces an older value instead of keeping
        // it. The pointers stay the caller's, so this array must not go through
        // FreePropVariantArray.
        values[i].pwszVal = const_cast<LPWSTR>(texts[i] ? texts[i] : u"");
    }
    for (ULONG i = 0; i < 3; ++i) {
        values[kStringCount + i].vt = VT_FILETIME;
        // A null time leaves the zeroed FILETIME in place, and that zero is written.
        if (times[i]) values[kStringCount + i].filetime = *times[i];
    }
    // The write and the set's flush into its stream must both succeed.
    const bool ok = Record(set->WriteMultiple(kSummaryCount, specs, values, PID_FIRST_USABLE)) &&
                    Record(set->Commit(STGC_DEFAULT));
    set->Release();
    return ok ? 1 : 0;
}

QV_EXTERN_C INT WriteSummaryInformation(IStorage* storage, LPCSTR application, LPCSTR author, LPCSTR lastAuthor,
                                        LPCSTR comments, LPCSTR title, LPCSTR subject, LPCSTR keywords,
                                        const FILETIME* created, const FILETIME* saved, const FILETIME* printed)
{
    LPCSTR texts[kStringCount] = {application, author, lastAuthor, comments, title, subject, keywords};
    WCHAR wide[kStringCount][kWideStringUnits];
    // A null text becomes an empty string, so each buffer is terminated before the wide writer
    // reads it.
    for (ULONG i = 0; i < kStringCount; ++i) ToWide(texts[i], wide[i], kWideStringUnits);
    return WriteSummaryInformationW(storage, wide[0], wide[1], wide[2], wide[3], wide[4], wide[5], wide[6], created,
                                    saved, printed);
}
