// Shell links as desktop entries: a launcher of a program with its
// description, written in one piece with the launcher's mode.
#include "platform/shell/shell_link.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <new>
#include <string>
#include <sys/stat.h>

#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "platform/errors.h"

QV_EXTERN_C const CLSID CLSID_ShellLink = {0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
QV_EXTERN_C const IID IID_IShellLinkW = {0x000214F9, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
QV_EXTERN_C const IID IID_IPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
QV_EXTERN_C const IID IID_IPersist = {0x0000010C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace {

using qvplatform::WString;
using qvplatform::WStringView;

// A value of the string type: backslashes and control characters take the
// entry's escapes, so that one value stays one line.
std::string EscapeEntryString(const std::string& text)
{
    // Working byte by byte is sound for UTF-8, since the bytes of a character outside ASCII are
    // 0x80 or higher and cannot equal one of these cases.
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: out += c; break;
        }
    }
    return out;
}

// Builds the Exec value in two layers: first the quoting of a command argument, then the string
// escapes of the entry. The order matters, since the second layer must double the backslashes that
// the first one added. A "$" in the path becomes "\$" and then "\\$" in the file.
std::string ExecValue(WStringView programPath)
{
    std::string quoted = "\"";
    for (const char c : qvplatform::ToUtf8(programPath)) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        // A single percent sign would begin a field code such as the "%f" added below, so one in
        // the path is doubled.
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += "\"";
    return EscapeEntryString(quoted) + " %f";
}

// Copies with truncation: a capacity of 10 takes at most 9 characters and the terminator. A cut
// text still answers S_OK, so the caller gets no sign that something was left out.
HRESULT CopyOut(const WString& text, LPWSTR buffer, int capacity)
{
    if (!buffer || capacity <= 0) return E_INVALIDARG;
    const size_t n = std::min(text.size(), static_cast<size_t>(capacity - 1));
    text.copy(buffer, n);
    buffer[n] = 0;
    return S_OK;
}

// Holds the link's texts in memory until Save writes them as one desktop entry. The object is
// counted by reference and deletes itself, so it has to live on the heap.
class ShellLink final : public IShellLinkW, public IPersistFile {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object) return E_POINTER;
        // IUnknown is answered through the IShellLinkW base whichever interface the caller asks
        // from. COM compares IUnknown pointers to tell whether two interfaces belong to one
        // object, so this choice must stay the same.
        if (iid == IID_IUnknown || iid == IID_IShellLinkW) {
            *object = static_cast<IShellLinkW*>(this);
        } else if (iid == IID_IPersistFile || iid == IID_IPersist) {
            *object = static_cast<IPersistFile*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The new count is kept in a local because references_ no longer exists once the object
        // has deleted itself.
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE GetPath(LPWSTR path, int capacity, void* findData, DWORD) override
    {
        // No find data is ever filled in, so a caller that asks for it is refused instead of being
        // left with an untouched structure.
        if (findData) return E_INVALIDARG;
        return CopyOut(program_, path, capacity);
    }
    HRESULT STDMETHODCALLTYPE SetPath(LPCWSTR path) override { return Set(program_, path); }
    HRESULT STDMETHODCALLTYPE GetDescription(LPWSTR text, int capacity) override
    {
        return CopyOut(description_, text, capacity);
    }
    HRESULT STDMETHODCALLTYPE SetDescription(LPCWSTR text) override { return Set(description_, text); }
    // The icon index is dropped; the entry stores just the name or path of the icon.
    HRESULT STDMETHODCALLTYPE SetIconLocation(LPCWSTR icon, int) override { return Set(icon_, icon); }

    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override
    {
        if (!clsid) return E_POINTER;
        *clsid = CLSID_ShellLink;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsDirty() override { return dirty_ ? S_OK : S_FALSE; }
    HRESULT STDMETHODCALLTYPE Load(LPCOLESTR, DWORD) override { return E_NOTIMPL; }
    // Writes the whole entry and then gives the file the launcher's mode. A failure in either step
    // leaves the object dirty and the remembered name unchanged, so a caller can try again. A
    // program path must have been set first.
    HRESULT STDMETHODCALLTYPE Save(LPCOLESTR path, BOOL remember) override
    {
        if (!path || !path[0] || program_.empty()) return E_INVALIDARG;
        const std::string file = qvplatform::ToLinuxPath(WStringView(path));
        if (!qvplatform::WriteFileAtomically(file, Entry())) return HRESULT_FROM_WIN32(ErrorOf(errno));
        if (chmod(file.c_str(), 0755) != 0) return HRESULT_FROM_WIN32(ErrorOf(errno));
        dirty_ = false;
        if (remember) saved_ = path;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SaveCompleted(LPCOLESTR) override { return S_OK; }
    // The name comes from the last Save that asked to remember it. The copy is allocated with
    // CoTaskMemAlloc and belongs to the caller, who releases it with CoTaskMemFree. With no name
    // remembered the answer is S_FALSE and a null pointer.
    HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR* path) override
    {
        if (!path) return E_POINTER;
        *path = nullptr;
        if (saved_.empty()) return S_FALSE;
        *path = static_cast<LPOLESTR>(CoTaskMemAlloc((saved_.size() + 1) * sizeof(WCHAR)));
        if (!*path) return E_OUTOFMEMORY;
        return CopyOut(saved_, *path, static_cast<int>(saved_.size() + 1));
    }

private:
    // A null text is refused and leaves the field as it was, while an empty one is stored. Storing
    // marks the object dirty even when the text is the same.
    HRESULT Set(WString& field, LPCWSTR text)
    {
        if (!text) return E_INVALIDARG;
        field = text;
        dirty_ = true;
        return S_OK;
    }

    static DWORD ErrorOf(int error)
    {
        switch (error) {
        case ENOENT:
        case ENOTDIR: return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EROFS: return ERROR_ACCESS_DENIED;
        case ENOSPC: return ERROR_DISK_FULL;
        default: return ERROR_WRITE_FAULT;
        }
    }

    // An empty description leaves its line out, and an empty icon falls back to the program's own.
    // ExecValue has already escaped its result, so escaping it again here would double its
    // backslashes.
    std::string Entry() const
    {
        const std::string name = "Quorvel";
        std::string entry = "[Desktop Entry]\n";
        entry += "Type=Application\n";
        entry += "Name=" + name + "\n";
        if (!description_.empty()) entry += "Comment=" + EscapeEntryString(qvplatform::ToUtf8(description_)) + "\n";
        entry += "Exec=" + ExecValue(program_) + "\n";
        entry += "Icon=" + (icon_.empty() ? std::string("quorvel") : EscapeEntryString(qvplatform::ToUtf8(icon_))) + "\n";
        entry += "Terminal=false\n";
        entry += "Categories=Science;Math;\n";
        return entry;
    }

    // Starts at one for the creator, a reference that CreateShellLink gives back.
    std::atomic<ULONG> references_{1};
    WString program_;
    WString description_;
    WString icon_;
    WString saved_;
    bool dirty_ = false;
};

} // namespace

namespace qvplatform {

HRESULT CreateShellLink(REFIID iid, void** object)
{
    ShellLink* link = new (std::nothrow) ShellLink;
    if (!link) return E_OUTOFMEMORY;
    // On success the count goes to two and the Release below brings it to one, the caller's. When
    // the interface is refused the count is still one, and the same Release deletes the object.
    const HRESULT result = link->QueryInterface(iid, object);
    link->Release();
    return result;
}

} // namespace qvplatform

namespace {

// Returns the length without the terminator whether or not the text fitted, so a caller can ask
// with a null buffer and then allocate one byte more. A value of 5 bytes needs a capacity of 6;
// with 5 the buffer gets an empty string and not a cut value.
DWORD CopyValue(const std::string& value, LPSTR text, DWORD capacity)
{
    if (text && capacity > 0) {
        if (value.size() < capacity) {
            value.copy(text, value.size());
            text[value.size()] = 0;
        } else {
            text[0] = 0;
        }
    }
    return static_cast<DWORD>(value.size());
}

} // namespace

QV_EXTERN_C DWORD QvDesktopEntryExec(LPCWSTR programPath, LPSTR text, DWORD capacity)
{
    return CopyValue(ExecValue(WStringView(programPath ? programPath : u"")), text, capacity);
}

QV_EXTERN_C DWORD QvDesktopEntryString(LPCWSTR text, LPSTR out, DWORD capacity)
{
    return CopyValue(EscapeEntryString(qvplatform::ToUtf8(WStringView(text ? text : u""))), out, capacity);
}
