// The registry: keys and typed values under the roots the program uses,
// kept in files of the user's configuration folder and written atomically
// after every change, so that a crash never leaves a half-written tree.
#pragma once

#include "platform/core.h"

QV_EXTERN_C_BEGIN

typedef LONG LSTATUS;
typedef DWORD REGSAM;

// HKEY_CLASSES_ROOT is the key Software\Classes of HKEY_LOCAL_MACHINE.
#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)((LONG)0x80000000))
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)((LONG)0x80000001))
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)((LONG)0x80000002))

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_DWORD_LITTLE_ENDIAN 4
#define REG_DWORD_BIG_ENDIAN 5
#define REG_MULTI_SZ 7
#define REG_QWORD 11
#define REG_QWORD_LITTLE_ENDIAN 11

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_WOW64_64KEY 0x0100
#define KEY_WOW64_32KEY 0x0200
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_EXECUTE 0x20019
#define KEY_ALL_ACCESS 0xF003F

#define REG_OPTION_NON_VOLATILE 0x00000000
#define REG_OPTION_VOLATILE 0x00000001
#define REG_CREATED_NEW_KEY 0x00000001
#define REG_OPENED_EXISTING_KEY 0x00000002

QVPLATFORM_API LSTATUS WINAPI RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass,
                                              DWORD options, REGSAM access, void* security,
                                              PHKEY result, LPDWORD disposition);
QVPLATFORM_API LSTATUS WINAPI RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access,
                                            PHKEY result);
QVPLATFORM_API LSTATUS WINAPI RegCloseKey(HKEY key);
QVPLATFORM_API LSTATUS WINAPI RegFlushKey(HKEY key);
// Values keep exactly the bytes written; texts carry the terminator that
// the writer counted.
QVPLATFORM_API LSTATUS WINAPI RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type,
                                               LPBYTE data, LPDWORD size);
QVPLATFORM_API LSTATUS WINAPI RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type,
                                             const BYTE* data, DWORD size);
// The 8-bit forms convert names and text values (REG_SZ, REG_EXPAND_SZ,
// REG_MULTI_SZ) from and to the system's code page.
QVPLATFORM_API LSTATUS WINAPI RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type,
                                               LPBYTE data, LPDWORD size);
QVPLATFORM_API LSTATUS WINAPI RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type,
                                             const BYTE* data, DWORD size);
QVPLATFORM_API LSTATUS WINAPI RegDeleteValueW(HKEY key, LPCWSTR name);
// Deletes a key without subkeys.
QVPLATFORM_API LSTATUS WINAPI RegDeleteKeyW(HKEY key, LPCWSTR subKey);
// Subkeys come in the order of their names, compared without regard to case;
// values in the order they were first written.
QVPLATFORM_API LSTATUS WINAPI RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameSize,
                                            LPDWORD reserved, LPWSTR keyClass, LPDWORD classSize,
                                            PFILETIME lastWrite);
QVPLATFORM_API LSTATUS WINAPI RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameSize,
                                            LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
QVPLATFORM_API LSTATUS WINAPI RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, LPDWORD classSize,
                                               LPDWORD reserved, LPDWORD subKeys, LPDWORD maxSubKeyLength,
                                               LPDWORD maxClassLength, LPDWORD values,
                                               LPDWORD maxValueNameLength, LPDWORD maxValueLength,
                                               LPDWORD securityDescriptorSize, PFILETIME lastWrite);
// The shell's helpers: a key with everything below it, and a key only when
// it holds neither values nor subkeys.
QVPLATFORM_API LSTATUS WINAPI SHDeleteKeyW(HKEY key, LPCWSTR subKey);
QVPLATFORM_API LSTATUS WINAPI SHDeleteEmptyKeyW(HKEY key, LPCWSTR subKey);

QV_EXTERN_C_END
