/*
 * Moves RTF between rich-edit controls and files or memory. Stream starts a transfer, and the
 * control then calls WriteToFile or ReadFromFile for each portion, with the file handle passed as
 * the cookie. Transfers to and from memory go through a scratch file, which is rewound between
 * filling and reading and discarded at the end. Separately, one static callback object answers the
 * controls' OLE questions.
 */
#include "support/rich_edit_stream.h"

#include "platform/files.h"
#include "platform/richedit.h"
#include "support/memory.h"

namespace {

DWORD CALLBACK WriteToFile(DWORD_PTR cookie, LPBYTE buffer, LONG bytes, LONG* done)
{
    const bool ok = bytes >= 0 && WriteAll(reinterpret_cast<HANDLE>(cookie), buffer, static_cast<ULONGLONG>(bytes));
    *done = ok ? bytes : 0;
    // A non-zero answer stops the streaming and reaches Stream through dwError.
    return ok ? 0 : 1;
}

DWORD CALLBACK ReadFromFile(DWORD_PTR cookie, LPBYTE buffer, LONG bytes, LONG* done)
{
    DWORD read = 0;
    const BOOL ok = ReadFile(reinterpret_cast<HANDLE>(cookie), buffer, static_cast<DWORD>(bytes), &read, nullptr);
    *done = static_cast<LONG>(read);
    // At the end of the file ReadFile succeeds with 0 bytes, and a done count of 0 tells the
    // control that the stream is complete.
    return ok ? 0 : 1;
}

bool Stream(HWND control, UINT message, HANDLE file, EDITSTREAMCALLBACK callback)
{
    EDITSTREAM stream{};
    stream.dwCookie = reinterpret_cast<DWORD_PTR>(file);
    stream.pfnCallback = callback;
    SendMessageW(control, message, SF_RTF, reinterpret_cast<LPARAM>(&stream));
    // The message's own result is not used; the error field, zero from the start, decides, so an
    // empty control still counts as success.
    return stream.dwError == 0;
}

// A new temporary file of a unique "QV" name, open for reading and writing.
HANDLE CreateScratch(WCHAR name[MAX_PATH])
{
    WCHAR folder[MAX_PATH];
    if (GetTempPathW(MAX_PATH, folder) == 0) return INVALID_HANDLE_VALUE;
    // The 0 makes the system pick a unique name and create the file, which is why it is then
    // opened as existing and deleted when that fails.
    if (GetTempFileNameW(folder, u"QV", 0, name) == 0) return INVALID_HANDLE_VALUE;
    HANDLE file = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (file == INVALID_HANDLE_VALUE) DeleteFileW(name);
    return file;
}

void Discard(HANDLE file, const WCHAR* name)
{
    // The file was opened without sharing, so the handle must be closed before the name can be
    // deleted.
    CloseHandle(file);
    DeleteFileW(name);
}

// The container answers of the rich-edit controls: a storage for each new
// object, consent to inserts and pastes, and nothing else.
class SharedRichEditCallback final : public IRichEditOleCallback {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IRichEditOleCallback)) {
            *object = this;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The object lives until the process ends.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetNewStorage(IStorage** storage) override
    {
        if (!storage) return E_POINTER;
        // With no name the system makes a temporary compound file, which goes away when the
        // storage is released.
        return StgCreateDocfile(nullptr,
                                STGM_DELETEONRELEASE | STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0,
                                storage);
    }
    HRESULT STDMETHODCALLTYPE GetInPlaceContext(IOleInPlaceFrame**, IOleInPlaceUIWindow**,
                                                OLEINPLACEFRAMEINFO*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ShowContainerUI(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryInsertObject(CLSID*, IStorage*, LONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DeleteObject(IOleObject*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryAcceptData(IDataObject*, CLIPFORMAT*, DWORD, BOOL, HGLOBAL) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetClipboardData(CHARRANGE*, DWORD, IDataObject**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDragDropEffect(BOOL, DWORD, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetContextMenu(WORD, IOleObject*, CHARRANGE*, HMENU*) override { return E_NOTIMPL; }
};

} // namespace

QV_EXTERN_C INT ExportRichEditText(HWND control, HANDLE file)
{
    // The handle stays the caller's: it is neither rewound nor closed here.
    if (!file || file == INVALID_HANDLE_VALUE) return 0;
    return Stream(control, EM_STREAMOUT, file, WriteToFile) ? 1 : 0;
}

QV_EXTERN_C INT GetRichEditText(HWND control, void** block, INT* size)
{
    if (!block || !size) return 0;
    WCHAR name[MAX_PATH];
    HANDLE file = CreateScratch(name);
    if (file == INVALID_HANDLE_VALUE) return 0;
    if (!Stream(control, EM_STREAMOUT, file, WriteToFile)) {
        Discard(file, name);
        return 0;
    }
    LARGE_INTEGER length{};
    LARGE_INTEGER start{};
    // The upper limit keeps bytes + 1 within INT: the largest length let through, 0x7FFFFFFE, asks
    // for 0x7FFFFFFF bytes. Streaming left the file position at the end, so it is rewound before
    // the read.
    if (!GetFileSizeEx(file, &length) || length.QuadPart >= 0x7FFFFFFF ||
        !SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) {
        Discard(file, name);
        return 0;
    }
    const INT bytes = static_cast<INT>(length.QuadPart);
    *size = 0;
    INT result = 1;
    if (bytes > 0) {
        char* text = static_cast<char*>(ALLOCATE(block, bytes + 1));
        DWORD read = 0;
        if (!text) {
            result = 0;
        } else if (!ReadFile(file, text, static_cast<DWORD>(bytes), &read, nullptr) ||
                   read != static_cast<DWORD>(bytes)) {
            // This nulls the caller's variable too, so a failed read leaves no half-filled block
            // behind.
            DEALLOCATE(block, bytes + 1);
            result = 0;
        } else {
            text[bytes] = 0;
            *size = bytes;
        }
    }
    Discard(file, name);
    return result;
}

QV_EXTERN_C INT SetRichEditText(HWND control, const void* rtf, INT size)
{
    // Null with size 0 is let through and streams an empty file into the control.
    if (size < 0 || (!rtf && size > 0)) return 0;
    WCHAR name[MAX_PATH];
    HANDLE file = CreateScratch(name);
    if (file == INVALID_HANDLE_VALUE) return 0;
    LARGE_INTEGER start{};
    if ((size > 0 && !WriteAll(file, rtf, static_cast<ULONGLONG>(size))) ||
        !SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) {
        Discard(file, name);
        return 0;
    }
    const bool ok = Stream(control, EM_STREAMIN, file, ReadFromFile);
    Discard(file, name);
    return ok ? 1 : 0;
}

QV_EXTERN_C IRichEditOleCallback* GetRichEditCallback(void)
{
    // Built on the first call; every caller gets the same pointer and has nothing to free.
    static SharedRichEditCallback callback;
    return &callback;
}
