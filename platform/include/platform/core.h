// The kernel services of the platform layer: last error, clocks and times,
// process and modules, environment, user and computer names, locale values,
// system message texts and profile (ini) files.
#pragma once

#include <cstdarg>

#include "platform/errors.h"
#include "platform/types.h"

typedef LONG_PTR(WINAPI* FARPROC)();

QV_EXTERN_C_BEGIN

// Last error of the calling thread.
QVPLATFORM_API DWORD WINAPI GetLastError(void);
QVPLATFORM_API void WINAPI SetLastError(DWORD code);

// Clocks. Both tick counts read one monotonic millisecond clock, which tests
// replace (platform/testing.h); the 32-bit count wraps after 49.7 days.
QVPLATFORM_API DWORD WINAPI GetTickCount(void);
QVPLATFORM_API ULONGLONG WINAPI GetTickCount64(void);
QVPLATFORM_API BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count);
QVPLATFORM_API BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency);
QVPLATFORM_API void WINAPI Sleep(DWORD milliseconds);

// Wall-clock time and its conversions.
QVPLATFORM_API void WINAPI GetSystemTime(SYSTEMTIME* utc);
QVPLATFORM_API void WINAPI GetLocalTime(SYSTEMTIME* local);
QVPLATFORM_API void WINAPI GetSystemTimeAsFileTime(FILETIME* utc);
QVPLATFORM_API BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* time, FILETIME* fileTime);
QVPLATFORM_API BOOL WINAPI FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* time);
QVPLATFORM_API BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local);
QVPLATFORM_API BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* local, FILETIME* utc);
QVPLATFORM_API LONG WINAPI CompareFileTime(const FILETIME* a, const FILETIME* b);

// Process and thread.
QVPLATFORM_API DWORD WINAPI GetCurrentProcessId(void);
QVPLATFORM_API DWORD WINAPI GetCurrentThreadId(void);
QVPLATFORM_API HANDLE WINAPI GetCurrentProcess(void);
QVPLATFORM_API LPWSTR WINAPI GetCommandLineW(void);

// The system version the layer reports: a current one, so that the program
// takes its modern drawing and dialog paths.
#define VER_PLATFORM_WIN32_NT 2
typedef struct _OSVERSIONINFOW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
} OSVERSIONINFOW, *LPOSVERSIONINFOW;
typedef struct _OSVERSIONINFOEXW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
} OSVERSIONINFOEXW, *LPOSVERSIONINFOEXW;
QVPLATFORM_API BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW info);
// The kernel's own release, which GetVersionExW does not tell: "6.8.0-45"
// gives 6, 8 and 0. FALSE when the system does not say.
QVPLATFORM_API BOOL QvGetKernelRelease(DWORD* major, DWORD* minor, DWORD* patch);
// Whether another process traces this one (a debugger is attached).
QVPLATFORM_API BOOL WINAPI IsDebuggerPresent(void);

// Local memory blocks (buffers that the layer hands out, such as the text
// of FormatMessageW with FORMAT_MESSAGE_ALLOCATE_BUFFER).
#define LMEM_FIXED 0x0000
#define LMEM_ZEROINIT 0x0040
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)
QVPLATFORM_API HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes);
QVPLATFORM_API HLOCAL WINAPI LocalFree(HLOCAL block);

// Modules. A null name is the program itself; the names of the system's own
// libraries ("kernel32.dll", "user32.dll", "ntdll.dll", ...) stand for this
// layer, so GetProcAddress finds what the layer offers and nothing else.
// Other names are shared libraries of ours, by full path or beside the
// program ("name.dll" also finds "libname.so").
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008
#define LOAD_LIBRARY_AS_IMAGE_RESOURCE 0x00000020
#define LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE 0x00000040
#define LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR 0x00000100
#define LOAD_LIBRARY_SEARCH_DEFAULT_DIRS 0x00001000
QVPLATFORM_API HMODULE WINAPI GetModuleHandleW(LPCWSTR name);
QVPLATFORM_API HMODULE WINAPI LoadLibraryW(LPCWSTR name);
QVPLATFORM_API HMODULE WINAPI LoadLibraryExW(LPCWSTR name, HANDLE reserved, DWORD flags);
QVPLATFORM_API BOOL WINAPI FreeLibrary(HMODULE module);
QVPLATFORM_API FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name);
QVPLATFORM_API DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);

// Environment, user and computer.
QVPLATFORM_API DWORD WINAPI GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size);
QVPLATFORM_API BOOL WINAPI SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value);
QVPLATFORM_API DWORD WINAPI ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR buffer, DWORD size);
#define UNLEN 256
#define MAX_COMPUTERNAME_LENGTH 15
QVPLATFORM_API BOOL WINAPI GetUserNameW(LPWSTR buffer, LPDWORD size);
QVPLATFORM_API BOOL WINAPI GetComputerNameW(LPWSTR buffer, LPDWORD size);

// Locale values of the user (read from the Linux locale, or forced by tests).
#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_SYSTEM_DEFAULT 0x0800
#define LOCALE_NOUSEROVERRIDE 0x80000000
#define LOCALE_RETURN_NUMBER 0x20000000
#define LOCALE_ILANGUAGE 0x00000001
#define LOCALE_SLANGUAGE 0x00000002
#define LOCALE_SENGLANGUAGE 0x00001001
#define LOCALE_SCOUNTRY 0x00000006
#define LOCALE_SLIST 0x0000000C
#define LOCALE_IMEASURE 0x0000000D
#define LOCALE_SDECIMAL 0x0000000E
#define LOCALE_STHOUSAND 0x0000000F
#define LOCALE_SGROUPING 0x00000010
#define LOCALE_IDIGITS 0x00000011
#define LOCALE_ILZERO 0x00000012
#define LOCALE_SNATIVEDIGITS 0x00000013
#define LOCALE_SDATE 0x0000001D
#define LOCALE_STIME 0x0000001E
#define LOCALE_SSHORTDATE 0x0000001F
#define LOCALE_SLONGDATE 0x00000020
#define LOCALE_IDATE 0x00000021
#define LOCALE_ILDATE 0x00000022
#define LOCALE_ITIME 0x00000023
#define LOCALE_S1159 0x00000028
#define LOCALE_S2359 0x00000029
#define LOCALE_SDAYNAME1 0x0000002A // Monday; SDAYNAME7 is Sunday
#define LOCALE_SABBREVDAYNAME1 0x00000031
#define LOCALE_SMONTHNAME1 0x00000038
#define LOCALE_SABBREVMONTHNAME1 0x00000044
#define LOCALE_SPOSITIVESIGN 0x00000050
#define LOCALE_SNEGATIVESIGN 0x00000051
#define LOCALE_SISO639LANGNAME 0x00000059
#define LOCALE_SISO3166CTRYNAME 0x0000005A
#define LOCALE_SNAME 0x0000005C
#define LOCALE_STIMEFORMAT 0x00001003
#define LOCALE_IDEFAULTANSICODEPAGE 0x00001004
#define LOCALE_IFIRSTDAYOFWEEK 0x0000100C
#define LOCALE_INEGNUMBER 0x00001010
QVPLATFORM_API int WINAPI GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR buffer, int size);
QVPLATFORM_API LCID WINAPI GetUserDefaultLCID(void);
QVPLATFORM_API LCID WINAPI GetSystemDefaultLCID(void);
QVPLATFORM_API LANGID WINAPI GetUserDefaultLangID(void);
QVPLATFORM_API LANGID WINAPI GetUserDefaultUILanguage(void);
QVPLATFORM_API LANGID WINAPI GetSystemDefaultLangID(void);
// The language of the user's messages (LC_MESSAGES, else LANG).
QVPLATFORM_API LANGID WINAPI GetSystemDefaultUILanguage(void);

// Message texts.
#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_STRING 0x00000400
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FF
#define LANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))
QVPLATFORM_API DWORD WINAPI FormatMessageW(DWORD flags, LPCVOID source, DWORD messageId,
                                           DWORD languageId, LPWSTR buffer, DWORD size,
                                           va_list* arguments);

// Profile (ini) files. A file name without a folder is looked up in the
// user's configuration folder, where "win.ini" lives as well.
QVPLATFORM_API DWORD WINAPI GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key,
                                                     LPCWSTR defaultValue, LPWSTR buffer,
                                                     DWORD size, LPCWSTR fileName);
QVPLATFORM_API UINT WINAPI GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue,
                                                 LPCWSTR fileName);
QVPLATFORM_API BOOL WINAPI WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key,
                                                      LPCWSTR value, LPCWSTR fileName);
QVPLATFORM_API DWORD WINAPI GetProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue,
                                              LPWSTR buffer, DWORD size);
QVPLATFORM_API UINT WINAPI GetProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue);
QVPLATFORM_API BOOL WINAPI WriteProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value);

QV_EXTERN_C_END
