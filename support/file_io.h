// The library's own small file layer: handles over the system's files, byte
// and line reading and writing, temporary files and names, a few path
// helpers, and the last-error record that the compound-file calls share.
//
// Creating a file never destroys the one it replaces before the new one is
// whole: the bytes go to a fresh file beside the target, which is flushed and
// renamed over the target when the handle is closed. A write that fails is
// remembered by the handle: later writes answer 0 and the close fails, and
// the target keeps what it held.
#pragma once

#include "support/exports.h"

QV_EXTERN_C_BEGIN

typedef struct FIOHandle FIOHandle;

// Kinds of the last-error record.
#define FIO_ERROR_SYSTEM 0
#define FIO_ERROR_STORAGE 1
#define FIO_ERROR_NONE 2

// Handles. Paths are UTF-16; every call records its outcome in the
// last-error record.
QVSUPPORT_API FIOHandle* fiodocreate(LPCWSTR path, DWORD attributes);
QVSUPPORT_API FIOHandle* FIOCreate(LPCWSTR path);
QVSUPPORT_API FIOHandle* CreateTempFileEx(LPCWSTR path, BOOL deleteOnClose);
QVSUPPORT_API FIOHandle* CreateTempFile(LPCWSTR subfolder);
// Mode 0 reading (shared for reading), 1 writing, 2 reading and writing (both
// clear read-only first), 3 reading alone; other modes open with no access.
QVSUPPORT_API FIOHandle* FIOOpen(LPCWSTR path, INT mode);
// 1 when every write, the flush and the replacement of the target worked;
// the variable becomes null either way. 0 for a null handle.
QVSUPPORT_API INT FIOClose(FIOHandle** handle);
QVSUPPORT_API INT FIODeleteFile(LPCWSTR path);
QVSUPPORT_API DWORD FIOFileSize(FIOHandle* handle);
QVSUPPORT_API INT IsEOF(FIOHandle* handle);

// Reading and writing; a null handle answers 0.
QVSUPPORT_API DWORD FIORead(FIOHandle* handle, void* buffer, DWORD count);
// One line into a buffer of `size` units (bytes), always terminated: CR, LF
// and CR LF each end a line, Ctrl-Z and the end of the file end it and set
// end of file. A longer line is cut and its rest skipped. The answer is the
// length stored.
QVSUPPORT_API INT FIOReadStr(FIOHandle* handle, LPWSTR buffer, INT size);
QVSUPPORT_API INT FIOReadStrA(FIOHandle* handle, LPSTR buffer, INT size);
QVSUPPORT_API DWORD FIOWrite(FIOHandle* handle, const void* buffer, DWORD count);
QVSUPPORT_API DWORD FIOWriteStr(FIOHandle* handle, LPCWSTR text);
QVSUPPORT_API DWORD FIOWriteStrA(FIOHandle* handle, LPCSTR text);
// A line end of this layer: one UTF-16 line feed.
QVSUPPORT_API DWORD FIOWriteLn(FIOHandle* handle);
QVSUPPORT_API DWORD FIOSeek(FIOHandle* handle, LONG distance, INT method);

// Temporary names (buffers of MAX_PATH units unless stated).
QVSUPPORT_API UINT GetTempFile(LPWSTR out);
QVSUPPORT_API UINT GetTempFileA(LPSTR out);
QVSUPPORT_API UINT GetTempFileEx(LPCWSTR subfolder, LPWSTR out);
QVSUPPORT_API UINT GetTempFileExA(LPCWSTR subfolder, LPSTR out);
QVSUPPORT_API INT GetTempHTMFile(LPWSTR out);
QVSUPPORT_API INT GetTempHTMFileEx(LPCWSTR subfolder, LPWSTR out);
QVSUPPORT_API INT CreateTempSubDir(LPCWSTR folder);
QVSUPPORT_API INT EmptyTempSubFolder(LPCWSTR folder);
// Both buffers are changed in place and need room for two more units.
QVSUPPORT_API INT CopyDirectory(LPWSTR source, LPWSTR target, LPCWSTR pattern, BOOL recursive);

// Paths: a slash and a backslash both separate folders.
QVSUPPORT_API void AppendBackslash(LPWSTR path);
QVSUPPORT_API INT GetPathFromFileName(LPCWSTR path, LPWSTR out);
QVSUPPORT_API INT GetProgramPath(HINSTANCE instance, LPWSTR out);
QVSUPPORT_API INT FileExists(LPCWSTR path);
QVSUPPORT_API INT dirExists(LPCWSTR path);

// The last-error record and its text.
QVSUPPORT_API void SetFIOError(INT kind, DWORD code);
// The kind of the last error (FIO_ERROR_...) and its code.
QVSUPPORT_API INT GetFIOError(DWORD* code);
QVSUPPORT_API INT GetFIOErrorString(LPWSTR buffer, INT size);

QV_EXTERN_C_END

namespace qvsupport {

// The last-error record as the compound-file calls set it.
void ClearFIOError();
void SetStorageError(HRESULT code);
void SetSystemError(DWORD code);
// Closes the handle without keeping what was written: a created file never
// replaces its target, and is removed.
void FIOAbandon(FIOHandle** handle);

} // namespace qvsupport
