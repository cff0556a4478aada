// The shell's services: the user's folders, opening documents, folders and
// addresses with the desktop's programs, file operations on whole folders,
// and the user name of network connections.
#pragma once

#include "platform/com.h"

QV_EXTERN_C_BEGIN

// Folders by number. They follow the XDG folders of the user; when
// QV_CONFIG_HOME is set, all of them lie below it. The user's own folders are
// made when first asked for, as the program expects them to exist.
#define CSIDL_DESKTOP 0x0000
#define CSIDL_PROGRAMS 0x0002
#define CSIDL_PERSONAL 0x0005
#define CSIDL_RECENT 0x0008
#define CSIDL_DESKTOPDIRECTORY 0x0010
#define CSIDL_FONTS 0x0014
#define CSIDL_COMMON_PROGRAMS 0x0017
#define CSIDL_COMMON_DESKTOPDIRECTORY 0x0019
#define CSIDL_APPDATA 0x001A
#define CSIDL_LOCAL_APPDATA 0x001C
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_PROFILE 0x0028
#define CSIDL_FLAG_CREATE 0x8000
#define SHGFP_TYPE_CURRENT 0
#define SHGFP_TYPE_DEFAULT 1

// S_OK with the folder (forward slashes, no final slash); S_FALSE with the
// folder when a shared folder does not exist; E_FAIL with an empty path for
// the folders that have no counterpart here (the all-users desktop);
// E_INVALIDARG for unknown numbers.
QVPLATFORM_API HRESULT WINAPI SHGetFolderPathW(HWND owner, int folder, HANDLE token, DWORD flags, LPWSTR path);
QVPLATFORM_API BOOL WINAPI SHGetSpecialFolderPathW(HWND owner, LPWSTR path, int folder, BOOL create);

typedef GUID KNOWNFOLDERID;
typedef const KNOWNFOLDERID& REFKNOWNFOLDERID;
#define KF_FLAG_CREATE 0x00008000
QVPLATFORM_API extern const KNOWNFOLDERID FOLDERID_Documents;
QVPLATFORM_API extern const KNOWNFOLDERID FOLDERID_Desktop;
QVPLATFORM_API extern const KNOWNFOLDERID FOLDERID_RoamingAppData;
QVPLATFORM_API extern const KNOWNFOLDERID FOLDERID_LocalAppData;
QVPLATFORM_API extern const KNOWNFOLDERID FOLDERID_ProgramData;
QVPLATFORM_API extern const KNOWNFOLDERID FOLDERID_Profile;
// The path is task memory (CoTaskMemFree).
QVPLATFORM_API HRESULT WINAPI SHGetKnownFolderPath(REFKNOWNFOLDERID folder, DWORD flags, HANDLE token, PWSTR* path);

// Opening. A document or folder opens with the desktop's opener (xdg-open,
// or the program that QV_OPENER names); an address (a scheme and a colon)
// likewise. A program file runs, with the parameters split as a command
// line, only when the caller asks to run it: with the verb "runas" or with
// parameters; any other file, executable or not, goes to the opener.
// Programs start with an argument vector, never through a shell, so no
// character of a name or parameter can change what runs. The result is
// above 32 on success, else one of the SE_ERR codes.
#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_SHARE 26
#define SE_ERR_NOASSOC 31
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOW 5
QVPLATFORM_API HINSTANCE WINAPI ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters,
                                              LPCWSTR folder, INT show);

// File operations on lists of names, each ended by a zero and the list by a
// second one. A name's last part may hold * and ?. Answers 0 on success,
// else a system error code. No confirmation or progress is ever shown.
#define FO_MOVE 0x0001
#define FO_COPY 0x0002
#define FO_DELETE 0x0003
#define FO_RENAME 0x0004
typedef WORD FILEOP_FLAGS;
#define FOF_MULTIDESTFILES 0x0001
#define FOF_SILENT 0x0004
#define FOF_RENAMEONCOLLISION 0x0008
#define FOF_NOCONFIRMATION 0x0010
#define FOF_ALLOWUNDO 0x0040
#define FOF_FILESONLY 0x0080
#define FOF_SIMPLEPROGRESS 0x0100
#define FOF_NOCONFIRMMKDIR 0x0200
#define FOF_NOERRORUI 0x0400
#define FOF_NOCOPYSECURITYATTRIBS 0x0800
#define FOF_NORECURSION 0x1000
typedef struct _SHFILEOPSTRUCTW {
    HWND hwnd;
    UINT wFunc;
    LPCWSTR pFrom;
    LPCWSTR pTo;
    FILEOP_FLAGS fFlags;
    BOOL fAnyOperationsAborted;
    LPVOID hNameMappings;
    LPCWSTR lpszProgressTitle;
} SHFILEOPSTRUCTW, *LPSHFILEOPSTRUCTW;
QVPLATFORM_API int WINAPI SHFileOperationW(LPSHFILEOPSTRUCTW operation);

// Tells the desktop that files or associations changed. There is no shell
// here that keeps such state, so the call has nothing to do.
#define SHCNE_ASSOCCHANGED 0x08000000L
#define SHCNF_IDLIST 0x0000
QVPLATFORM_API void WINAPI SHChangeNotify(LONG event, UINT flags, LPCVOID item1, LPCVOID item2);

// Shell links: a launcher of a program, saved as a desktop entry (a
// ".desktop" file of type Application). CoCreateInstance makes one of class
// CLSID_ShellLink; its IShellLinkW takes the program and the description,
// and IPersistFile::Save writes the entry under the given path, replacing
// any file there at once, with mode 0755 as desktops want of launchers. The
// entry starts the program with the dropped files (Exec is the path,
// quoted as QvDesktopEntryExec quotes it).
struct IPersist : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) = 0;

protected:
    ~IPersist() = default;
};

struct IPersistFile : IPersist {
    // S_OK while the object holds what was not saved, else S_FALSE.
    virtual HRESULT STDMETHODCALLTYPE IsDirty() = 0;
    // Reading entries back is not offered: E_NOTIMPL.
    virtual HRESULT STDMETHODCALLTYPE Load(LPCOLESTR path, DWORD mode) = 0;
    // E_INVALIDARG without a path or a program; the failure of the write
    // as HRESULT_FROM_WIN32 of its error.
    virtual HRESULT STDMETHODCALLTYPE Save(LPCOLESTR path, BOOL remember) = 0;
    virtual HRESULT STDMETHODCALLTYPE SaveCompleted(LPCOLESTR path) = 0;
    // The path last saved under with remember set, in task memory; S_FALSE
    // and null when there is none.
    virtual HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR* path) = 0;

protected:
    ~IPersistFile() = default;
};

struct IShellLinkW : IUnknown {
    // The program's path; findData must be null.
    virtual HRESULT STDMETHODCALLTYPE GetPath(LPWSTR path, int capacity, void* findData, DWORD flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPath(LPCWSTR path) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDescription(LPWSTR text, int capacity) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDescription(LPCWSTR text) = 0;
    // The icon's name or file; the index is kept and not used.
    virtual HRESULT STDMETHODCALLTYPE SetIconLocation(LPCWSTR icon, int index) = 0;

protected:
    ~IShellLinkW() = default;
};

QVPLATFORM_API extern const CLSID CLSID_ShellLink;
QVPLATFORM_API extern const IID IID_IShellLinkW;
QVPLATFORM_API extern const IID IID_IPersistFile;
QVPLATFORM_API extern const IID IID_IPersist;

// The value of a desktop entry's Exec key that starts the program file and
// gives it the files dropped on the entry: the path quoted so that no
// character of it can change the command (inside the double quotes ", `,
// $ and \ take a backslash and % is doubled), the line's own escapes
// applied, followed by " %f". Answers the length of the UTF-8 text; it
// writes it with its terminator when that fits into capacity bytes, else
// only the terminator (when capacity is not 0).
QVPLATFORM_API DWORD QvDesktopEntryExec(LPCWSTR programPath, LPSTR text, DWORD capacity);
// A text as a desktop entry's value of the string type, in UTF-8:
// backslashes, tabs and line breaks take the entry's escapes, so that the
// value stays one line. Answers and writes as QvDesktopEntryExec does.
QVPLATFORM_API DWORD QvDesktopEntryString(LPCWSTR text, LPSTR out, DWORD capacity);

// Adds a file to the desktop's list of recently used files (the list its
// file choosers show), with the type the desktop gives its name. Only
// SHARD_PATHW is known: the item is a path. TRUE when the file was added;
// FALSE, with nothing changed, for another flag or a null item
// (ERROR_INVALID_PARAMETER), a missing file (ERROR_FILE_NOT_FOUND), a list
// that cannot be read (ERROR_INVALID_DATA: it is not replaced by a shorter
// one) or one that cannot be written.
#define SHARD_PIDL 0x00000001
#define SHARD_PATHA 0x00000002
#define SHARD_PATHW 0x00000003
QVPLATFORM_API BOOL WINAPI SHAddToRecentDocs(UINT flags, LPCVOID item);

// Runs a desktop tool and waits for its end: arguments[0] is looked for on
// the search path, the list ends with a null; environment is a null-ended
// list of "NAME=value" texts that replace or add to the program's own
// variables (null for none). The tool starts from the argument vector,
// never through a shell; its output is discarded; one that runs longer
// than a minute is stopped. TRUE with the tool's exit code; FALSE when it
// could not be started (ERROR_FILE_NOT_FOUND when there is no such
// program) or was stopped (ERROR_TIMEOUT).
QVPLATFORM_API BOOL QvRunProgram(const LPCWSTR* arguments, const LPCWSTR* environment, DWORD* exitCode);

// The user name of a network connection; with a null name, that of the
// user who runs the program. ERROR_MORE_DATA with the size needed when the
// buffer is too small.
QVPLATFORM_API DWORD WINAPI WNetGetUserW(LPCWSTR name, LPWSTR user, LPDWORD size);

// The folder browser: the dialog shows the title above the path of the
// folder, in the edit control edt1 (with IDOK and IDCANCEL). Its callback
// hears BFFM_INITIALIZED first and may send BFFM_SETSELECTIONW (wParam
// TRUE, lParam the path) to the dialog to start elsewhere. The answer is an
// item list in task memory (CoTaskMemFree) that SHGetPathFromIDListW turns
// into the path (forward slashes); null when cancelled.
typedef struct _SHITEMID {
    USHORT cb;
    BYTE abID[1];
} SHITEMID;
typedef struct _ITEMIDLIST {
    SHITEMID mkid;
} ITEMIDLIST, *LPITEMIDLIST;
typedef const ITEMIDLIST* LPCITEMIDLIST;
typedef const ITEMIDLIST* PCIDLIST_ABSOLUTE;
typedef ITEMIDLIST* PIDLIST_ABSOLUTE;

typedef int(CALLBACK* BFFCALLBACK)(HWND window, UINT message, LPARAM lParam, LPARAM data);
#define BIF_RETURNONLYFSDIRS 0x00000001
#define BIF_DONTGOBELOWDOMAIN 0x00000002
#define BIF_STATUSTEXT 0x00000004
#define BIF_RETURNFSANCESTORS 0x00000008
#define BIF_EDITBOX 0x00000010
#define BIF_VALIDATE 0x00000020
#define BIF_NEWDIALOGSTYLE 0x00000040
#define BIF_USENEWUI (BIF_NEWDIALOGSTYLE | BIF_EDITBOX)
#define BIF_NONEWFOLDERBUTTON 0x00000200
#define BFFM_INITIALIZED 1
#define BFFM_SELCHANGED 2
#define BFFM_SETSELECTIONW (0x0400 + 103) // WM_USER + 103

typedef struct _browseinfoW {
    HWND hwndOwner;
    PCIDLIST_ABSOLUTE pidlRoot;
    LPWSTR pszDisplayName; // MAX_PATH units: the chosen folder's own name
    LPCWSTR lpszTitle;
    UINT ulFlags;
    BFFCALLBACK lpfn;
    LPARAM lParam;
    int iImage;
} BROWSEINFOW, *LPBROWSEINFOW;

QVPLATFORM_API PIDLIST_ABSOLUTE WINAPI SHBrowseForFolderW(LPBROWSEINFOW info);
// The path of an item list into path (MAX_PATH units); FALSE when it has
// none or it does not fit.
QVPLATFORM_API BOOL WINAPI SHGetPathFromIDListW(PCIDLIST_ABSOLUTE list, LPWSTR path);

QV_EXTERN_C_END
