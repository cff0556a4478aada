// Controls of the platform layer for tests and for the process entry: they
// replace what a test must not take from the machine (the clock, the locale)
// and tell the layer about the process it runs in.
#pragma once

#include "platform/types.h"

QV_EXTERN_C_BEGIN

// The process entry: keeps the argument vector for GetCommandLineW. Called
// by the layer's main() before the program's wWinMain, and by test mains.
QVPLATFORM_API void QvProcessStart(int argc, char** argv);

// Replaces the millisecond clock behind GetTickCount, GetTickCount64, timers
// and the wall-clock time. While it is replaced, time stands still except
// through QvAdvanceTestClock, and Sleep advances it instead of waiting.
// wallUtc may be null: the wall clock then keeps the real time of the call.
QVPLATFORM_API void QvSetTestClock(ULONGLONG tickMs, const FILETIME* wallUtc);
QVPLATFORM_API void QvAdvanceTestClock(ULONGLONG ms);
QVPLATFORM_API void QvReleaseTestClock(void);

// Forces the locale values that GetLocaleInfoW answers. preset is "en-US"
// (decimal ".", list ",", month/day/year) or "de-DE" (decimal ",", list ";",
// day.month.year); null goes back to the Linux locale. The environment
// variable QV_LOCALE names a preset for a whole process.
QVPLATFORM_API BOOL QvSetLocalePreset(const char* preset);
// Replaces one value of the current locale (after any preset); a null value
// removes the replacement. An empty value makes GetLocaleInfoW answer an
// empty text.
QVPLATFORM_API void QvSetLocaleValue(LCTYPE type, LPCWSTR value);

// The folder of the user's configuration: QV_CONFIG_HOME when it is set,
// else $XDG_CONFIG_HOME/quorvel, else ~/.config/quorvel. Made on first use,
// owner-only. Returns a UTF-8 path without a final slash.
QVPLATFORM_API const char* QvConfigHome(void);

// Names the ANSI code page (GetACP, CP_ACP) of the process; 0 goes back to
// windows-1252, the default. The environment variable QV_ANSI_CODEPAGE names
// one for a whole process. FALSE, with nothing changed, for a code page the
// layer cannot convert.
QVPLATFORM_API BOOL QvSetAnsiCodePage(UINT codePage);

// Makes the n-th following call (1 = the next one) of WriteFile,
// FlushFileBuffers or MoveFileExW fail with ERROR_DISK_FULL, without effect,
// so that writers can test what a full disk does to their files; of
// ReadFile, with ERROR_READ_FAULT and nothing read, so that readers can test
// a damaged disk. n = 0
// clears the fault of that call. Answers how many calls the fault it
// replaces still had to wait: 0 once that fault has struck (or when none
// was set), so a test that fails the 1st, 2nd, 3rd ... call of a save in
// turn knows when the save made fewer calls than n.
#define QV_FAULT_WRITEFILE 1
#define QV_FAULT_FLUSHFILEBUFFERS 2
#define QV_FAULT_MOVEFILEEX 3
#define QV_FAULT_READFILE 4
QVPLATFORM_API UINT QvFailFileCall(UINT call, UINT nth);
// Makes the n-th following OleInitialize of the calling thread (1 = the
// next one) fail with E_OUTOFMEMORY, without effect; n = 0 clears the fault.
QVPLATFORM_API void QvFailOleInitialize(UINT nth);

// Makes the process kill itself with SIGKILL at the n-th following call of
// WriteFile, FlushFileBuffers, MoveFileExW or ReadFile (the call numbers of
// QvFailFileCall), before the call has any effect, so that a test can end a
// writer at a chosen point of its work; n = 0 clears it.
QVPLATFORM_API void QvKillAtFileCall(UINT call, UINT nth);

// WriteAll hands WriteFile at most this many bytes at a time (0 goes back
// to the normal 1 GiB pieces), so that a test can break a whole-buffer write
// off in its middle with QvFailFileCall.
QVPLATFORM_API void QvSetWriteAllPiece(DWORD bytes);

// Replaces the user name that WNetGetUserW answers: a null name goes back
// to the login name, an empty one makes the call fail with
// ERROR_NO_NETWORK, as where no network connection was ever made.
QVPLATFORM_API void QvSetNetworkUser(LPCWSTR user);

// Makes the next LoadLibraryW of the Office library (see platform/office.h)
// give a module that lacks the export `missingExport`, so that a loader can
// be tested on an incomplete library; an empty name makes that load fail
// with ERROR_MOD_NOT_FOUND instead; null clears the fault. A fault strikes
// once. A module already loaded keeps what it had.
QVPLATFORM_API void QvFailOfficeModuleLoad(LPCSTR missingExport);
// Makes the workbook reader of the Office library refuse sheets of more
// than `most` cells (as it refuses those of more than QV_OFFICE_MOST_CELLS);
// 0 goes back to that limit.
QVPLATFORM_API void QvSetOfficeCellLimit(UINT most);

// Limits of the HTTP client calls (platform/net.h), in milliseconds: the
// time to connect and the longest silence of a server before a call fails.
// 0 goes back to 30 s and 60 s.
QVPLATFORM_API void QvSetInternetLimits(DWORD connectMs, DWORD silenceMs);
// Sends the HTTP client's connections to 127.0.0.1 on port 443 to `port` of
// 127.0.0.1 instead, so that a test server on a free port answers calls
// that always use 443; 0 ends it.
QVPLATFORM_API void QvRedirectSecurePort(WORD port);

// Stands in for starting the programs that ShellExecuteW runs (a program
// asked for, and the desktop's opener of a document or an address): the
// recorder is handed the argument vector, in UTF-8, in place of a start,
// and its answer says whether the start succeeded. Everything ShellExecuteW
// checks before a start (the verb, the file's presence and permission) is
// still checked. Null goes back to starting programs.
typedef BOOL (*QvLaunchRecorder)(void* context, int argc, const char* const* argv);
QVPLATFORM_API void QvSetLaunchRecorder(QvLaunchRecorder recorder, void* context);
// How long ShellExecuteW waits for a started program that fails at once
// (an opener with no program for the address) before it counts the start as
// a success: 1500 milliseconds unless a test sets it.
QVPLATFORM_API void QvSetStartWait(DWORD milliseconds);

// The layer's test printers: while they are set they are the only printers
// there are, in place of CUPS's queues and the PDF printer, so that tests
// need no print server. Each writes its jobs as PDF files like the PDF
// printer: to `output` when it names a file (a UTF-8 path), else as the PDF
// printer does. `hasOrientation` FALSE makes its settings record carry no
// DM_ORIENTATION field (the printer prints as it is set up); `dpi` is the
// resolution it draws at (up to 4,800 dots per inch), and 0 makes it report
// a resolution of 0 while it draws at 300 dots per inch. The
// printer at defaultIndex is the default; count 0 leaves no printer at all.
// The records are copied. QvReleaseTestPrinters goes back to the real ones.
typedef struct QvTestPrinter {
    LPCWSTR name;
    BOOL hasOrientation;
    BOOL landscape;
    BOOL colour;
    UINT dpi;
    const char* output;
} QvTestPrinter;
QVPLATFORM_API void QvSetTestPrinters(const QvTestPrinter* printers, UINT count, UINT defaultIndex);
QVPLATFORM_API void QvReleaseTestPrinters(void);

// Makes the n-th StartDocW of the process from now, or the n-th StartPage,
// EndPage or EndDoc of a print job (counted from its StartDocW), answer
// `result` without effect, so that the callers of a print job can test
// what a spooler error does to it. The fault strikes once, in the job that
// is running or the next one; n = 0 clears it.
#define QV_PRINT_STARTDOC 1
#define QV_PRINT_STARTPAGE 2
#define QV_PRINT_ENDPAGE 3
#define QV_PRINT_ENDDOC 4
QVPLATFORM_API void QvFailPrintCall(UINT call, UINT nth, int result);

QV_EXTERN_C_END
