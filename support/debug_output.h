// Developer diagnostics: trace output on the debug console (the process's
// standard error, in UTF-8), a log file, a plain alert and a step marker in
// the registry. Failures are ignored: a closed console swallows output and
// a log that cannot be opened is skipped.
#pragma once

#include "support/exports.h"

QV_EXTERN_C_BEGIN

QVSUPPORT_API void OpenDebugWindow(void);
QVSUPPORT_API void CloseDebugWindow(void);
QVSUPPORT_API void DBWr(LPCWSTR text);
QVSUPPORT_API void DBWrLn(void);
QVSUPPORT_API void DBWrI(INT value);
QVSUPPORT_API void DBWrII(INT a, INT b);
QVSUPPORT_API void DBWrD(double value);
QVSUPPORT_API void DBWrSI(LPCWSTR label, INT value);
QVSUPPORT_API void DBWrSD(LPCWSTR label, double value);
// The caller's 8-bit printf format with up to three arguments.
QVSUPPORT_API void DBWrs(LPCSTR format, ...);
// Formats into a buffer of 2,046 units and prints it; the count printed,
// or the formatted length while the console is closed.
QVSUPPORT_API INT DBmsg(LPCWSTR format, ...);
// A message box without owner, titled "Quorvel qvsupport", with OK.
QVSUPPORT_API INT DBAlert(LPCWSTR text);
QVSUPPORT_API void DBCreateLogFile(LPCWSTR path);
// Appends the text (in the system code page, at most 255 bytes) and CR LF
// to the log, when one was created.
QVSUPPORT_API void DBLog(LPCWSTR text);
// Writes the text as the value "step" of the program's key under
// HKEY_CURRENT_USER, which stays the registry layer's current key.
QVSUPPORT_API void DBRecStep(LPCSTR text);

QV_EXTERN_C_END
