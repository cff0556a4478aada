// Shell and file services: shortcuts, the folder picker, recent documents,
// auto-completion, network paths, long path names, libraries, path parts
// and the tokens of the command line.
#pragma once

#include "support/exports.h"

QV_EXTERN_C_BEGIN

// A launcher of the target with the description, saved under the shortcut
// path as the desktop keeps launchers; 0 on success, else the HRESULT of
// what failed.
QVSUPPORT_API HRESULT CreateLink(LPCWSTR target, LPCWSTR shortcut, LPCWSTR description);
// The folder-browse dialog; 1 with the chosen folder in path (260 units),
// 0 when cancelled.
QVSUPPORT_API INT SelectFolder(HWND owner, LPWSTR path);
// Adds the item (a path with flags SHARD_PATHW) to the desktop's recently
// used files; 1, or 0 when the file could not be added.
QVSUPPORT_API INT AddToRecentDocs(UINT flags, LPCVOID item);
// File-system auto-completion for an edit control; 1 when turned on.
QVSUPPORT_API INT EnableAutoComplete(HWND edit);
QVSUPPORT_API INT IsNetworkPath(LPCWSTR path);
// The long form of the path into out (260 units); 1 when found, otherwise
// the path is copied unchanged and the answer is 0.
QVSUPPORT_API INT MyGetLongPathName(LPCWSTR path, LPWSTR out);
QVSUPPORT_API HMODULE MyLoadLibrary(LPCWSTR name);
// Drive ("C:"), folder (with its final separator), name and extension (with
// its dot) of a path; "\" and "/" both separate. Any part may be left out
// with a null buffer. 1 on success; 0, with every part empty, when a part
// does not fit its size.
QVSUPPORT_API INT SplitPath(LPCWSTR path, LPWSTR drive, INT driveSize, LPWSTR folder, INT folderSize, LPWSTR name,
                            INT nameSize, LPWSTR extension, INT extensionSize);
// The n-th token (1 the program path) of the process's command line into
// token (size units, cut to fit); 1 when it exists. The command line itself
// is never changed.
QVSUPPORT_API INT ParseCmdLine(INT n, LPWSTR token, INT size);
// Copies the bytes; the areas must not overlap.
QVSUPPORT_API void MemMove(void* destination, const void* source, SIZE_T bytes);

QV_EXTERN_C_END

namespace qvsupport {

// The n-th token of a command-line text: white space separates; a token
// that begins with a quotation mark ends at the next one followed by white
// space or the end. 1 when it exists.
INT CommandLineToken(LPCWSTR commandLine, INT n, LPWSTR token, INT size);

} // namespace qvsupport
