// Structured storage: compound files (storages holding streams and further
// storages, in the published compound-file binary format) and property sets
// such as the summary information.
//
// A compound file is read whole when it is opened and written whole when it
// is committed: the new file is written beside the old one, flushed, and
// then moved over it, so a failed or interrupted commit leaves the previous
// file as it was. A transacted storage changes its file only at Commit;
// Revert goes back to what the file holds. A direct storage commits when its
// last reference is released. A commit of a tree that the format cannot
// hold (a stream over 2 GiB, a file over about 2 TiB) fails with
// STG_E_DOCFILETOOLARGE and writes nothing.
#pragma once

#include "platform/com.h"

// Result codes.
#define STG_E_INVALIDFUNCTION ((HRESULT)0x80030001L)
#define STG_E_FILENOTFOUND ((HRESULT)0x80030002L)
#define STG_E_PATHNOTFOUND ((HRESULT)0x80030003L)
#define STG_E_TOOMANYOPENFILES ((HRESULT)0x80030004L)
#define STG_E_ACCESSDENIED ((HRESULT)0x80030005L)
#define STG_E_INVALIDHANDLE ((HRESULT)0x80030006L)
#define STG_E_INSUFFICIENTMEMORY ((HRESULT)0x80030008L)
#define STG_E_INVALIDPOINTER ((HRESULT)0x80030009L)
#define STG_E_NOMOREFILES ((HRESULT)0x80030012L)
#define STG_E_DISKISWRITEPROTECTED ((HRESULT)0x80030013L)
#define STG_E_SEEKERROR ((HRESULT)0x80030019L)
#define STG_E_WRITEFAULT ((HRESULT)0x8003001DL)
#define STG_E_READFAULT ((HRESULT)0x8003001EL)
#define STG_E_SHAREVIOLATION ((HRESULT)0x80030020L)
#define STG_E_LOCKVIOLATION ((HRESULT)0x80030021L)
#define STG_E_FILEALREADYEXISTS ((HRESULT)0x80030050L)
#define STG_E_INVALIDPARAMETER ((HRESULT)0x80030057L)
#define STG_E_MEDIUMFULL ((HRESULT)0x80030070L)
#define STG_E_PROPSETMISMATCHED ((HRESULT)0x800300F0L)
#define STG_E_ABNORMALAPIEXIT ((HRESULT)0x800300FAL)
#define STG_E_INVALIDHEADER ((HRESULT)0x800300FBL)
#define STG_E_INVALIDNAME ((HRESULT)0x800300FCL)
#define STG_E_UNKNOWN ((HRESULT)0x800300FDL)
#define STG_E_UNIMPLEMENTEDFUNCTION ((HRESULT)0x800300FEL)
#define STG_E_INVALIDFLAG ((HRESULT)0x800300FFL)
#define STG_E_INUSE ((HRESULT)0x80030100L)
#define STG_E_NOTCURRENT ((HRESULT)0x80030101L)
#define STG_E_REVERTED ((HRESULT)0x80030102L)
#define STG_E_CANTSAVE ((HRESULT)0x80030103L)
#define STG_E_OLDFORMAT ((HRESULT)0x80030104L)
#define STG_E_OLDDLL ((HRESULT)0x80030105L)
#define STG_E_SHAREREQUIRED ((HRESULT)0x80030106L)
#define STG_E_NOTFILEBASEDSTORAGE ((HRESULT)0x80030107L)
#define STG_E_DOCFILECORRUPT ((HRESULT)0x80030109L)
#define STG_E_DOCFILETOOLARGE ((HRESULT)0x80030111L)
#define STG_E_INCOMPLETE ((HRESULT)0x80030201L)
#define STG_E_TERMINATED ((HRESULT)0x80030202L)

// Open modes.
#define STGM_DIRECT 0x00000000L
#define STGM_TRANSACTED 0x00010000L
#define STGM_SIMPLE 0x08000000L
#define STGM_READ 0x00000000L
#define STGM_WRITE 0x00000001L
#define STGM_READWRITE 0x00000002L
#define STGM_SHARE_DENY_NONE 0x00000040L
#define STGM_SHARE_DENY_READ 0x00000030L
#define STGM_SHARE_DENY_WRITE 0x00000020L
#define STGM_SHARE_EXCLUSIVE 0x00000010L
#define STGM_PRIORITY 0x00040000L
#define STGM_DELETEONRELEASE 0x04000000L
#define STGM_NOSCRATCH 0x00100000L
#define STGM_CREATE 0x00001000L
#define STGM_CONVERT 0x00020000L
#define STGM_FAILIFTHERE 0x00000000L
#define STGM_NOSNAPSHOT 0x00200000L

#define STGC_DEFAULT 0
#define STGC_OVERWRITE 1
#define STGC_ONLYIFCURRENT 2
#define STGC_DANGEROUSLYCOMMITMERELYTODISKCACHE 4

#define STGTY_STORAGE 1
#define STGTY_STREAM 2
#define STGTY_LOCKBYTES 3
#define STGTY_PROPERTY 4

#define STREAM_SEEK_SET 0
#define STREAM_SEEK_CUR 1
#define STREAM_SEEK_END 2

#define STATFLAG_DEFAULT 0
#define STATFLAG_NONAME 1

typedef LPOLESTR* SNB;

typedef struct tagSTATSTG {
    LPOLESTR pwcsName; // task memory, freed by the caller
    DWORD type;
    ULARGE_INTEGER cbSize;
    FILETIME mtime;
    FILETIME ctime;
    FILETIME atime;
    DWORD grfMode;
    DWORD grfLocksSupported;
    CLSID clsid;
    DWORD grfStateBits;
    DWORD reserved;
} STATSTG;

struct ISequentialStream : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG bytes, ULONG* read) = 0;
    virtual HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG bytes, ULONG* written) = 0;

protected:
    ~ISequentialStream() = default;
};

struct IStream : ISequentialStream {
    virtual HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) = 0;
    virtual HRESULT STDMETHODCALLTYPE CopyTo(IStream* target, ULARGE_INTEGER bytes, ULARGE_INTEGER* read,
                                             ULARGE_INTEGER* written) = 0;
    virtual HRESULT STDMETHODCALLTYPE Commit(DWORD flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE Revert() = 0;
    virtual HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER bytes, DWORD type) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER bytes, DWORD type) = 0;
    virtual HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE Clone(IStream** clone) = 0;

protected:
    ~IStream() = default;
};
typedef IStream* LPSTREAM;

struct IEnumSTATSTG : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, STATSTG* items, ULONG* fetched) = 0;
    virtual HRESULT STDMETHODCALLTYPE Skip(ULONG count) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE Clone(IEnumSTATSTG** clone) = 0;

protected:
    ~IEnumSTATSTG() = default;
};

struct IStorage : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CreateStream(LPCOLESTR name, DWORD mode, DWORD reserved1, DWORD reserved2,
                                                   IStream** stream) = 0;
    virtual HRESULT STDMETHODCALLTYPE OpenStream(LPCOLESTR name, void* reserved1, DWORD mode, DWORD reserved2,
                                                 IStream** stream) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateStorage(LPCOLESTR name, DWORD mode, DWORD reserved1, DWORD reserved2,
                                                    IStorage** storage) = 0;
    virtual HRESULT STDMETHODCALLTYPE OpenStorage(LPCOLESTR name, IStorage* priority, DWORD mode, SNB exclude,
                                                  DWORD reserved, IStorage** storage) = 0;
    virtual HRESULT STDMETHODCALLTYPE CopyTo(DWORD excludeCount, const IID* excludeIids, SNB exclude,
                                             IStorage* target) = 0;
    virtual HRESULT STDMETHODCALLTYPE MoveElementTo(LPCOLESTR name, IStorage* target, LPCOLESTR newName,
                                                    DWORD flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE Commit(DWORD flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE Revert() = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumElements(DWORD reserved1, void* reserved2, DWORD reserved3,
                                                   IEnumSTATSTG** elements) = 0;
    virtual HRESULT STDMETHODCALLTYPE DestroyElement(LPCOLESTR name) = 0;
    virtual HRESULT STDMETHODCALLTYPE RenameElement(LPCOLESTR oldName, LPCOLESTR newName) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetElementTimes(LPCOLESTR name, const FILETIME* created,
                                                      const FILETIME* accessed, const FILETIME* modified) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetClass(REFCLSID clsid) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetStateBits(DWORD bits, DWORD mask) = 0;
    virtual HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) = 0;

protected:
    ~IStorage() = default;
};
typedef IStorage* LPSTORAGE;

// Property sets.
typedef const FMTID& REFFMTID;
// The variant types beyond the automation ones of com.h.
#define VT_LPSTR 30
#define VT_LPWSTR 31
#define VT_FILETIME 64
#define VT_BLOB 65
#define VT_CLSID 72

typedef DWORD PROPID;

typedef struct tagBLOB {
    ULONG cbSize;
    BYTE* pBlobData;
} BLOB;

// Strings, blobs and class ids of a property value are task memory;
// PropVariantClear frees them.
typedef struct tagPROPVARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        CHAR cVal;
        UCHAR bVal;
        SHORT iVal;
        USHORT uiVal;
        LONG lVal;
        ULONG ulVal;
        LARGE_INTEGER hVal;
        ULARGE_INTEGER uhVal;
        FLOAT fltVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        FILETIME filetime;
        CLSID* puuid;
        BLOB blob;
        LPSTR pszVal;
        LPWSTR pwszVal;
    };
} PROPVARIANT;

#define PRSPEC_LPWSTR 0
#define PRSPEC_PROPID 1
typedef struct tagPROPSPEC {
    ULONG ulKind;
    union {
        PROPID propid;
        LPOLESTR lpwstr;
    };
} PROPSPEC;

typedef struct tagSTATPROPSETSTG {
    FMTID fmtid;
    CLSID clsid;
    DWORD grfFlags;
    FILETIME mtime;
    FILETIME ctime;
    FILETIME atime;
    DWORD dwOSVersion;
} STATPROPSETSTG;

#define PROPSETFLAG_DEFAULT 0
#define PROPSETFLAG_NONSIMPLE 1
#define PROPSETFLAG_ANSI 2

#define PID_DICTIONARY 0
#define PID_CODEPAGE 1
#define PID_FIRST_USABLE 2

// The summary information's properties.
#define PIDSI_TITLE 2
#define PIDSI_SUBJECT 3
#define PIDSI_AUTHOR 4
#define PIDSI_KEYWORDS 5
#define PIDSI_COMMENTS 6
#define PIDSI_TEMPLATE 7
#define PIDSI_LASTAUTHOR 8
#define PIDSI_REVNUMBER 9
#define PIDSI_EDITTIME 10
#define PIDSI_LASTPRINTED 11
#define PIDSI_CREATE_DTM 12
#define PIDSI_LASTSAVE_DTM 13
#define PIDSI_PAGECOUNT 14
#define PIDSI_WORDCOUNT 15
#define PIDSI_CHARCOUNT 16
#define PIDSI_APPNAME 18
#define PIDSI_DOC_SECURITY 19

struct IPropertyStorage : IUnknown {
    // S_FALSE when none of the asked properties exists (all come back empty).
    virtual HRESULT STDMETHODCALLTYPE ReadMultiple(ULONG count, const PROPSPEC* specs, PROPVARIANT* values) = 0;
    virtual HRESULT STDMETHODCALLTYPE WriteMultiple(ULONG count, const PROPSPEC* specs, const PROPVARIANT* values,
                                                    PROPID firstNameId) = 0;
    virtual HRESULT STDMETHODCALLTYPE DeleteMultiple(ULONG count, const PROPSPEC* specs) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadPropertyNames(ULONG count, const PROPID* ids, LPOLESTR* names) = 0;
    virtual HRESULT STDMETHODCALLTYPE WritePropertyNames(ULONG count, const PROPID* ids, const LPOLESTR* names) = 0;
    virtual HRESULT STDMETHODCALLTYPE DeletePropertyNames(ULONG count, const PROPID* ids) = 0;
    virtual HRESULT STDMETHODCALLTYPE Commit(DWORD flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE Revert() = 0;
    virtual HRESULT STDMETHODCALLTYPE Enum(void** enumerator) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTimes(const FILETIME* created, const FILETIME* accessed,
                                               const FILETIME* modified) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetClass(REFCLSID clsid) = 0;
    virtual HRESULT STDMETHODCALLTYPE Stat(STATPROPSETSTG* stat) = 0;

protected:
    ~IPropertyStorage() = default;
};

struct IPropertySetStorage : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Create(REFFMTID fmtid, const CLSID* clsid, DWORD flags, DWORD mode,
                                             IPropertyStorage** set) = 0;
    virtual HRESULT STDMETHODCALLTYPE Open(REFFMTID fmtid, DWORD mode, IPropertyStorage** set) = 0;
    virtual HRESULT STDMETHODCALLTYPE Delete(REFFMTID fmtid) = 0;
    virtual HRESULT STDMETHODCALLTYPE Enum(void** enumerator) = 0;

protected:
    ~IPropertySetStorage() = default;
};

QV_EXTERN_C_BEGIN

QVPLATFORM_API extern const IID IID_ISequentialStream;
QVPLATFORM_API extern const IID IID_IStream;
QVPLATFORM_API extern const IID IID_IStorage;
QVPLATFORM_API extern const IID IID_IEnumSTATSTG;
QVPLATFORM_API extern const IID IID_IPropertyStorage;
QVPLATFORM_API extern const IID IID_IPropertySetStorage;
QVPLATFORM_API extern const FMTID FMTID_SummaryInformation;
QVPLATFORM_API extern const FMTID FMTID_DocSummaryInformation;

// A null name makes a temporary compound file, deleted on its release.
QVPLATFORM_API HRESULT WINAPI StgCreateDocfile(LPCOLESTR name, DWORD mode, DWORD reserved, IStorage** storage);
// STG_E_FILEALREADYEXISTS for a file that is not a compound file;
// STG_E_DOCFILECORRUPT for one whose structure is damaged.
QVPLATFORM_API HRESULT WINAPI StgOpenStorage(LPCOLESTR name, IStorage* priority, DWORD mode, SNB exclude,
                                             DWORD reserved, IStorage** storage);
// S_OK for a compound file, S_FALSE for another file.
QVPLATFORM_API HRESULT WINAPI StgIsStorageFile(LPCOLESTR name);
QVPLATFORM_API HRESULT WINAPI WriteClassStg(IStorage* storage, REFCLSID clsid);
QVPLATFORM_API HRESULT WINAPI ReadClassStg(IStorage* storage, CLSID* clsid);

// The layer's own: the one save lifecycle of the program's compound files.
// QvBeginStorageSave makes a transacted, exclusive storage over the file
// (an existing one is held, not emptied, and stays as it was until the
// end). QvEndStorageSave commits it when asked, releases it and sets the
// variable to null; it answers S_OK once the file holds the new tree, the
// commit's failure, or S_FALSE when it was not asked to commit. A save that
// ends without a commit (failed or abandoned) leaves the previous file as
// it was, and removes a file that did not exist before QvBeginStorageSave.
// QvEndStorageSave also ends storages opened otherwise (StgOpenStorage).
QVPLATFORM_API HRESULT WINAPI QvBeginStorageSave(LPCOLESTR name, IStorage** storage);
QVPLATFORM_API HRESULT WINAPI QvEndStorageSave(IStorage** storage, BOOL commit);
// Commits a storage of QvBeginStorageSave and keeps it open, still holding
// its file (now the new one) with the sharing it had, for a program that
// keeps its saved file to itself. Once committed, the file is the save's
// own: a later QvEndStorageSave without a commit leaves it. A failed commit
// changes nothing; the save then ends as any other.
QVPLATFORM_API HRESULT WINAPI QvCommitStorageSave(IStorage* storage);

QVPLATFORM_API HRESULT WINAPI PropVariantClear(PROPVARIANT* value);
QVPLATFORM_API HRESULT WINAPI FreePropVariantArray(ULONG count, PROPVARIANT* values);

QV_EXTERN_C_END
