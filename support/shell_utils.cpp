/*
 * Wraps shell services and splits paths and command lines into buffers the caller supplies. The
 * folder picker hands a copy of the starting path to its callback through the browse structure.
 * Path splitting works out all parts before it writes the first, then either delivers them all or
 * clears the buffers. Nothing is remembered between calls, so the command-line walk starts afresh
 * for each token.
 */
#include "support/shell_utils.h"

#include <cstring>
#include <string>

#include "platform/core.h"
#include "platform/network_path.h"
#include "platform/shell.h"
#include "platform/user.h"
#include "support/strings.h"
#include "support/system_utils.h"

namespace {

bool IsBlank(WCHAR c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

bool IsSeparator(WCHAR c)
{
    return c == u'\\' || c == u'/';
}

// Writes a part, or tells that it does not fit.
bool PutPart(const std::u16string& part, LPWSTR out, INT size)
{
    if (!out) return true;
    // The size counts the terminator: "C:" needs 3, and with 2 it is refused rather than cut.
    if (size <= 0 || part.size() >= static_cast<size_t>(size)) return false;
    StrCopy(out, static_cast<SIZE_T>(size), part.c_str());
    return true;
}

void ClearPart(LPWSTR out, INT size)
{
    if (out && size > 0) out[0] = 0;
}

} // namespace

QV_EXTERN_C HRESULT CreateLink(LPCWSTR target, LPCWSTR shortcut, LPCWSTR description)
{
    if (!target || !shortcut) return E_INVALIDARG;
    IShellLinkW* link = nullptr;
    // COM must already be initialised on the calling thread; it is not done here.
    HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                      reinterpret_cast<void**>(&link));
    if (FAILED(result)) return result;
    result = link->SetPath(target);
    if (SUCCEEDED(result)) result = link->SetDescription(description ? description : u"");
    IPersistFile* file = nullptr;
    if (SUCCEEDED(result)) result = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
    if (SUCCEEDED(result)) {
        result = file->Save(shortcut, TRUE);
        file->Release();
    }
    link->Release();
    return result;
}

namespace {

// The browser starts at the caller's folder, when there is one.
int CALLBACK StartAtFolder(HWND browser, UINT message, LPARAM, LPARAM data)
{
    const auto* start = reinterpret_cast<LPCWSTR>(data);
    // The selection can be set only once the dialog is initialised; TRUE marks the value sent as a
    // path text, not an item list.
    if (message == BFFM_INITIALIZED && start && start[0])
        SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(start));
    return 0;
}

} // namespace

QV_EXTERN_C INT SelectFolder(HWND owner, LPWSTR path)
{
    if (!path) return 0;
    WCHAR start[MAX_PATH];
    // The caller's buffer is start and result at once, so it needs room for MAX_PATH units; when
    // the user cancels, it is left untouched.
    StrCopy(start, MAX_PATH, path);
    WCHAR name[MAX_PATH] = {};
    BROWSEINFOW info{};
    info.hwndOwner = owner;
    info.pszDisplayName = name;
    info.lpszTitle = u"Select a folder:";
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    info.lpfn = StartAtFolder;
    info.lParam = reinterpret_cast<LPARAM>(start);
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
    if (!chosen) return 0;
    WCHAR folder[MAX_PATH];
    const BOOL ok = SHGetPathFromIDListW(chosen, folder);
    // The item list is this function's to free, and that happens before the conversion's answer is
    // looked at, so a failed conversion does not leak it.
    CoTaskMemFree(chosen);
    if (!ok) return 0;
    StrCopy(path, MAX_PATH, folder);
    return 1;
}

QV_EXTERN_C INT AddToRecentDocs(UINT flags, LPCVOID item)
{
    return SHAddToRecentDocs(flags, item) ? 1 : 0;
}

QV_EXTERN_C INT EnableAutoComplete(HWND /*edit*/)
{
    // The layer's shell library has no SHAutoComplete: the edit keeps
    // working without completion, as where the library is missing.
    return 0;
}

QV_EXTERN_C INT IsNetworkPath(LPCWSTR path)
{
    return PathIsNetworkPathW(path) ? 1 : 0;
}

QV_EXTERN_C INT MyGetLongPathName(LPCWSTR path, LPWSTR out)
{
    using GetLongPathNameProc = DWORD(WINAPI*)(LPCWSTR, LPWSTR, DWORD);
    if (!out) return 0;
    DWORD major = 0, minor = 0;
    GetWindowsVersion(&major, &minor, nullptr);
    // 4.10 passes and 4.0 does not; the entry is looked up at run time, so a system without it
    // takes the plain copy below.
    if (major > 4 || (major == 4 && minor > 9)) {
        const FARPROC entry = GetProcAddress(GetModuleHandleW(u"kernel32.dll"), "GetLongPathNameW");
        if (entry && path) {
            const DWORD units = qvsupport::EntryPointAs<GetLongPathNameProc>(entry)(path, out, MAX_PATH);
            // When the room is too small the call gives the size needed, so an answer of MAX_PATH
            // or more counts as a failure.
            if (units > 0 && units < MAX_PATH) return 1;
        }
    }
    // Names here have no short forms: the path is its own long form.
    StrCopy(out, MAX_PATH, path ? path : u"");
    return 0;
}

QV_EXTERN_C HMODULE MyLoadLibrary(LPCWSTR name)
{
    return LoadLibraryW(name);
}

QV_EXTERN_C INT SplitPath(LPCWSTR path, LPWSTR drive, INT driveSize, LPWSTR folder, INT folderSize, LPWSTR name,
                          INT nameSize, LPWSTR extension, INT extensionSize)
{
    const std::u16string text(path ? path : u"");
    size_t at = 0;
    std::u16string drivePart;
    const WCHAR first = text.empty() ? 0 : qvsupport::FoldAZ(text[0]);
    if (text.size() >= 2 && text[1] == u':' && first >= u'A' && first <= u'Z') {
        drivePart = text.substr(0, 2);
        at = 2;
    }
    size_t lastSeparator = std::u16string::npos;
    for (size_t i = at; i < text.size(); ++i) {
        if (IsSeparator(text[i])) lastSeparator = i;
    }
    const size_t nameStart = lastSeparator == std::u16string::npos ? at : lastSeparator + 1;
    // The folder keeps its last separator, so the four parts joined give the path again:
    // "C:\dir\a.b.txt" becomes "C:", "\dir\", "a.b" and ".txt".
    const std::u16string folderPart = text.substr(at, nameStart - at);
    const std::u16string file = text.substr(nameStart);
    // Only the last component is searched, so a dot in a folder name does not count; ".cfg" gives
    // an empty name and the extension ".cfg".
    const size_t dot = file.rfind(u'.');
    const std::u16string namePart = dot == std::u16string::npos ? file : file.substr(0, dot);
    const std::u16string extensionPart = dot == std::u16string::npos ? std::u16string() : file.substr(dot);
    if (PutPart(drivePart, drive, driveSize) && PutPart(folderPart, folder, folderSize) &&
        PutPart(namePart, name, nameSize) && PutPart(extensionPart, extension, extensionSize)) {
        return 1;
    }
    // Parts ahead of the one that did not fit may already be written, so all four buffers are
    // emptied.
    ClearPart(drive, driveSize);
    ClearPart(folder, folderSize);
    ClearPart(name, nameSize);
    ClearPart(extension, extensionSize);
    return 0;
}

INT qvsupport::CommandLineToken(LPCWSTR commandLine, INT n, LPWSTR token, INT size)
{
    if (!token || size <= 0) return 0;
    token[0] = 0;
    if (!commandLine || n < 1) return 0;
    LPCWSTR p = commandLine;
    for (INT count = 1;; ++count) {
        while (IsBlank(*p)) ++p;
        if (*p == 0) return 0;
        LPCWSTR start = p;
        LPCWSTR end;
        if (*p == u'"') {
            // A quote opens a quoted token only at its start, and closes it only before a blank or
            // the end: "a"b c" d gives a"b c, then d. Without a closing quote the token runs to
            // the end of the line.
            start = ++p;
            while (*p != 0 && !(*p == u'"' && (p[1] == 0 || IsBlank(p[1])))) ++p;
            end = p;
            if (*p == u'"') ++p;
        } else {
            while (*p != 0 && !IsBlank(*p)) ++p;
            end = p;
        }
        if (count == n) {
            // The token has no terminator of its own inside the command line, so it is copied out
            // to get one for StrCopy.
            const std::u16string text(start, end);
            StrCopy(token, static_cast<SIZE_T>(size), text.c_str());
            return 1;
        }
    }
}

QV_EXTERN_C INT ParseCmdLine(INT n, LPWSTR token, INT size)
{
    // The walk reads the line where it is: the start-up's own splitter and
    // later calls must find it whole.
    return qvsupport::CommandLineToken(GetCommandLineW(), n, token, size);
}

QV_EXTERN_C void MemMove(void* destination, const void* source, SIZE_T bytes)
{
    // With 0 bytes neither pointer is used, so both may be null then.
    if (bytes > 0) memcpy(destination, source, bytes);
}
