// Files, folders, temporary names and named shared memory: the kernel's file
// calls over POSIX. Paths the program builds with backslashes and drive
// letters become Linux paths by one rule; paths the layer answers use
// forward slashes.
#pragma once

#include "platform/core.h"

QV_EXTERN_C_BEGIN

typedef struct _SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

typedef struct _OVERLAPPED OVERLAPPED, *LPOVERLAPPED;

// Access rights, sharing and creation.
#define GENERIC_READ 0x80000000UL
#define GENERIC_WRITE 0x40000000UL
#define GENERIC_EXECUTE 0x20000000UL
#define GENERIC_ALL 0x10000000UL
#define FILE_READ_DATA 0x0001
#define FILE_WRITE_DATA 0x0002
#define FILE_APPEND_DATA 0x0004
#define FILE_READ_ATTRIBUTES 0x0080
#define FILE_WRITE_ATTRIBUTES 0x0100
#define DELETE 0x00010000UL

#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004

#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)

#define FILE_FLAG_WRITE_THROUGH 0x80000000UL
#define FILE_FLAG_OVERLAPPED 0x40000000UL
#define FILE_FLAG_NO_BUFFERING 0x20000000UL
#define FILE_FLAG_RANDOM_ACCESS 0x10000000UL
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000UL
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000UL
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000UL

#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
#define INVALID_SET_FILE_POINTER ((DWORD)-1)
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)

// Handles of files, find searches and mappings are closed by CloseHandle
// (find searches by FindClose).
QVPLATFORM_API BOOL WINAPI CloseHandle(HANDLE handle);

// A second open that conflicts with the access or sharing of an open handle,
// in this process or another, fails with ERROR_SHARING_VIOLATION.
QVPLATFORM_API HANDLE WINAPI CreateFileW(LPCWSTR name, DWORD access, DWORD share,
                                         LPSECURITY_ATTRIBUTES security, DWORD disposition,
                                         DWORD flagsAndAttributes, HANDLE templateFile);
// Reads up to `bytes`; fewer only at the end of the file.
QVPLATFORM_API BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD bytes, LPDWORD read,
                                    LPOVERLAPPED overlapped);
// Writes all bytes or fails with the reason (ERROR_DISK_FULL for a full disk);
// `written` then tells how many bytes reached the file.
QVPLATFORM_API BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD bytes, LPDWORD written,
                                     LPOVERLAPPED overlapped);
// The layer's own: writes a whole buffer of any size, through as many
// WriteFile calls as a 32-bit count needs. TRUE once every byte is in the
// file; FALSE, with the reason as the last error, when any piece failed
// (the bytes before it may then be in the file). Every writer of a whole
// buffer goes through here, so none can cut a size to 32 bits.
QVPLATFORM_API BOOL WINAPI WriteAll(HANDLE file, LPCVOID bytes, ULONGLONG count);
QVPLATFORM_API BOOL WINAPI SetFilePointerEx(HANDLE file, LARGE_INTEGER distance,
                                            PLARGE_INTEGER newPosition, DWORD method);
QVPLATFORM_API DWORD WINAPI SetFilePointer(HANDLE file, LONG distance, LPLONG distanceHigh,
                                           DWORD method);
QVPLATFORM_API BOOL WINAPI GetFileSizeEx(HANDLE file, PLARGE_INTEGER size);
QVPLATFORM_API DWORD WINAPI GetFileSize(HANDLE file, LPDWORD sizeHigh);
QVPLATFORM_API BOOL WINAPI SetEndOfFile(HANDLE file);
QVPLATFORM_API BOOL WINAPI FlushFileBuffers(HANDLE file);
QVPLATFORM_API BOOL WINAPI GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess,
                                       LPFILETIME lastWrite);
QVPLATFORM_API BOOL WINAPI SetFileTime(HANDLE file, const FILETIME* creation,
                                       const FILETIME* lastAccess, const FILETIME* lastWrite);

// Files and folders by name.
#define MOVEFILE_REPLACE_EXISTING 0x00000001
#define MOVEFILE_COPY_ALLOWED 0x00000002
#define MOVEFILE_DELAY_UNTIL_REBOOT 0x00000004
#define MOVEFILE_WRITE_THROUGH 0x00000008
QVPLATFORM_API BOOL WINAPI DeleteFileW(LPCWSTR name);

// Replacing a file that is written piece by piece, so that a failed or
// broken-off write leaves the old file as it was. QvCreateReplacement
// creates a new temporary file exclusively in the target's folder, with the
// target's permissions (the user's own for a new target), open for reading
// and writing with `share`, and hands back its name. QvCommitReplacement
// flushes it and moves it over the target in one step; the handle stays
// open and now stands for the target. When the commit fails, and in
// QvAbandonReplacement, the handle is closed, the temporary file removed
// and the target left alone.
QVPLATFORM_API HANDLE WINAPI QvCreateReplacement(LPCWSTR target, DWORD share, LPWSTR tempName,
                                                 DWORD tempCapacity);
// The same for a document the user saves or exports: a new target takes
// the permissions any new file gets (0666 less the process's umask) when
// it is committed, as a file created directly would; until then the
// temporary file stays the user's own.
QVPLATFORM_API HANDLE WINAPI QvCreateDocumentReplacement(LPCWSTR target, DWORD share, LPWSTR tempName,
                                                         DWORD tempCapacity);
QVPLATFORM_API BOOL WINAPI QvCommitReplacement(HANDLE file, LPCWSTR tempName, LPCWSTR target);
QVPLATFORM_API void WINAPI QvAbandonReplacement(HANDLE file, LPCWSTR tempName);
// Removes the temporary files of replacements of the target that a killed
// process left beside it (every commit does so too); one that a live
// process still holds, a save in progress, stays.
QVPLATFORM_API void WINAPI QvRemoveStaleReplacements(LPCWSTR target);
QVPLATFORM_API BOOL WINAPI MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags);
QVPLATFORM_API BOOL WINAPI MoveFileW(LPCWSTR from, LPCWSTR to);
QVPLATFORM_API BOOL WINAPI CopyFileW(LPCWSTR from, LPCWSTR to, BOOL failIfExists);
QVPLATFORM_API BOOL WINAPI CreateDirectoryW(LPCWSTR name, LPSECURITY_ATTRIBUTES security);
QVPLATFORM_API BOOL WINAPI RemoveDirectoryW(LPCWSTR name);
QVPLATFORM_API DWORD WINAPI GetFileAttributesW(LPCWSTR name);
QVPLATFORM_API BOOL WINAPI SetFileAttributesW(LPCWSTR name, DWORD attributes);
QVPLATFORM_API DWORD WINAPI GetFullPathNameW(LPCWSTR name, DWORD size, LPWSTR buffer,
                                             LPWSTR* filePart);
QVPLATFORM_API DWORD WINAPI GetCurrentDirectoryW(DWORD size, LPWSTR buffer);
QVPLATFORM_API BOOL WINAPI SetCurrentDirectoryW(LPCWSTR name);

#define DRIVE_UNKNOWN 0
#define DRIVE_NO_ROOT_DIR 1
#define DRIVE_REMOVABLE 2
#define DRIVE_FIXED 3
#define DRIVE_REMOTE 4
#define DRIVE_CDROM 5
#define DRIVE_RAMDISK 6
// Every drive letter stands for the one Linux root, a fixed disk.
QVPLATFORM_API UINT WINAPI GetDriveTypeW(LPCWSTR root);

// Searching a folder. The pattern's last part may hold * and ?, compared
// without regard to case; "*.*" matches every name. Entries come sorted by
// name, "." and ".." first.
typedef struct _WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    WCHAR cFileName[MAX_PATH];
    WCHAR cAlternateFileName[14];
} WIN32_FIND_DATAW, *PWIN32_FIND_DATAW, *LPWIN32_FIND_DATAW;
QVPLATFORM_API HANDLE WINAPI FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data);
QVPLATFORM_API BOOL WINAPI FindNextFileW(HANDLE search, LPWIN32_FIND_DATAW data);
QVPLATFORM_API BOOL WINAPI FindClose(HANDLE search);

// Temporary files. The temporary folder is the user's own (owner-only
// permissions), answered with a final slash. GetTempFileNameW with unique 0
// creates the file exclusively under a name that cannot be guessed:
// the folder, three characters of the prefix, four hexadecimal digits and
// ".tmp"; with another unique number it only forms the name.
QVPLATFORM_API DWORD WINAPI GetTempPathW(DWORD size, LPWSTR buffer);
QVPLATFORM_API UINT WINAPI GetTempFileNameW(LPCWSTR folder, LPCWSTR prefix, UINT unique,
                                            LPWSTR name);

// TRUE when the last part of the name is a symbolic link (whatever it
// points to, if anything).
QVPLATFORM_API BOOL WINAPI QvIsLink(LPCWSTR name);
// Makes sure a folder is private to the user: TRUE when it is a real folder
// (not a link) owned by the user who runs the program, whose permissions
// are then narrowed to the owner's alone; FALSE (ERROR_ACCESS_DENIED for a
// link, another's folder or a file) otherwise, with nothing changed.
QVPLATFORM_API BOOL WINAPI QvSecurePrivateFolder(LPCWSTR name);
// Opens a file that must be the user's own, for a work file whose name
// others could guess: a link in the last part of the name is never
// followed, a file the call makes is owner-only (0600), and an existing
// one that is not a regular file owned by the user is refused with
// ERROR_ACCESS_DENIED (its permissions are narrowed to the owner's when it
// is opened for writing). disposition: OPEN_EXISTING, CREATE_ALWAYS,
// which empties a file that is there, or CREATE_NEW, which makes the file
// or fails with ERROR_FILE_EXISTS when anything (a link too) has the name.
// No share claims are taken.
QVPLATFORM_API HANDLE WINAPI QvOpenPrivateFile(LPCWSTR name, DWORD access, DWORD disposition);

// File mappings. A named mapping is shared by the user's processes and
// exists only while some live process holds a handle to it or a view of it;
// "Local\" and "Global\" name the same space.
#define PAGE_READONLY 0x02
#define PAGE_READWRITE 0x04
#define SEC_COMMIT 0x08000000
#define FILE_MAP_COPY 0x0001
#define FILE_MAP_WRITE 0x0002
#define FILE_MAP_READ 0x0004
#define FILE_MAP_ALL_ACCESS 0x000F001F
QVPLATFORM_API HANDLE WINAPI CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES security,
                                                DWORD protect, DWORD sizeHigh, DWORD sizeLow,
                                                LPCWSTR name);
QVPLATFORM_API HANDLE WINAPI OpenFileMappingW(DWORD access, BOOL inherit, LPCWSTR name);
QVPLATFORM_API LPVOID WINAPI MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh,
                                           DWORD offsetLow, SIZE_T bytes);
QVPLATFORM_API BOOL WINAPI UnmapViewOfFile(LPCVOID view);

QV_EXTERN_C_END
