/*
 * Writes trace text to standard error, keeps a line-by-line log file and stores a step marker in
 * the registry. Wide text goes through Print, which converts it to UTF-8 and drops it while the
 * console is not attached; the number writers format into a small local buffer first, and DBWrs
 * sends its 8-bit text unconverted. The log does not depend on the console: it needs an earlier
 * DBCreateLogFile, whose path is kept for DBLog.
 */
#include "support/debug_output.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/files.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "support/registry_access.h"
#include "support/strings.h"

namespace {

// Set by the first OpenDebugWindow and never cleared; output reaches the
// console only while it is attached.
bool g_consoleOpened = false;
bool g_consoleAttached = false;
// Empty means that there is no log, and DBLog then does nothing.
WCHAR g_logPath[MAX_PATH] = {};
WCHAR g_message[2046] = {};

constexpr SIZE_T kPrintUnits = 255; // at most 254 units of output

// Prints UTF-16 text on the console as UTF-8; the units printed.
INT Print(LPCWSTR text)
{
    if (!g_consoleAttached) return 0;
    const INT units = StrLength(text);
    if (units == 0) return 0;
    // The first call measures and the second fills. With the unit count given, no terminator is
    // counted or printed.
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, units, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return 0;
    std::string utf8(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, units, utf8.data(), bytes, nullptr, nullptr);
    fwrite(utf8.data(), 1, utf8.size(), stderr);
    fflush(stderr);
    return units;
}

void PrintFormatted(LPCWSTR format, ...)
{
    if (!g_consoleAttached) return;
    WCHAR text[kPrintUnits];
    va_list arguments;
    va_start(arguments, format);
    qvsupport::FormatV(text, kPrintUnits, format, arguments);
    va_end(arguments);
    Print(text);
}

} // namespace

QV_EXTERN_C void OpenDebugWindow(void)
{
    const bool again = g_consoleOpened;
    g_consoleOpened = true;
    g_consoleAttached = true;
    // The first call is silent; the heading appears from the second one on, also after
    // CloseDebugWindow, which leaves g_consoleOpened set.
    if (again) Print(u"Debug\n\n");
}

QV_EXTERN_C void CloseDebugWindow(void)
{
    if (g_consoleOpened) g_consoleAttached = false;
}

QV_EXTERN_C void DBWr(LPCWSTR text)
{
    if (text) Print(text);
}

QV_EXTERN_C void DBWrLn(void)
{
    Print(u"\n");
}

QV_EXTERN_C void DBWrI(INT value)
{
    PrintFormatted(u" %i", value);
}

QV_EXTERN_C void DBWrII(INT a, INT b)
{
    PrintFormatted(u" %i %i", a, b);
}

QV_EXTERN_C void DBWrD(double value)
{
    PrintFormatted(u" %.5f", value);
}

QV_EXTERN_C void DBWrSI(LPCWSTR label, INT value)
{
    PrintFormatted(u"%s %i", label ? label : u"", value);
}

QV_EXTERN_C void DBWrSD(LPCWSTR label, double value)
{
    PrintFormatted(u"%s %.5f", label ? label : u"", value);
}

QV_EXTERN_C void DBWrs(LPCSTR format, ...)
{
    if (!g_consoleAttached || !format) return;
    char text[kPrintUnits];
    va_list arguments;
    va_start(arguments, format);
    // Longer output is cut to 254 bytes and a terminator.
    vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    fputs(text, stderr);
    fflush(stderr);
}

QV_EXTERN_C INT DBmsg(LPCWSTR format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // Formatted before the console is tested, because the length is returned even when nothing is
    // printed.
    qvsupport::FormatV(g_message, sizeof g_message / sizeof g_message[0], format, arguments);
    va_end(arguments);
    if (!g_consoleAttached) return StrLength(g_message);
    return Print(g_message);
}

QV_EXTERN_C INT DBAlert(LPCWSTR /*text*/)
{
    // Seam: the platform layer has no message boxes yet. The alert is not
    // shown and the answer is 0, a message box that could not be made.
    return 0;
}

QV_EXTERN_C void DBCreateLogFile(LPCWSTR path)
{
    StrCopy(g_logPath, MAX_PATH, path ? path : u"");
    if (g_logPath[0] == 0) return;
    // Empties an existing log and closes it at once. The path is kept even if this fails.
    HANDLE file = CreateFileW(g_logPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

QV_EXTERN_C void DBLog(LPCWSTR text)
{
    if (g_logPath[0] == 0) return;
    std::string line;
    if (text && text[0] != 0) {
        // A length of -1 includes the terminator, so "abc" measures 4 bytes and the line is
        // trimmed back to 3 afterwards.
        const int bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
        if (bytes > 1) {
            line.resize(static_cast<size_t>(bytes));
            WideCharToMultiByte(CP_ACP, 0, text, -1, line.data(), bytes, nullptr, nullptr);
            line.resize(static_cast<size_t>(bytes - 1));
        }
        // Cut before the line end is added, so CR LF is kept and a line takes at most 257 bytes.
        if (line.size() > 255) line.resize(255);
    }
    line += "\r\n";
    // Opened and closed again for each line. OPEN_EXISTING means that a log deleted in the
    // meantime is not made anew.
    HANDLE file = CreateFileW(g_logPath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    SetFilePointer(file, 0, nullptr, FILE_END);
    WriteAll(file, line.data(), line.size());
    CloseHandle(file);
}

QV_EXTERN_C void DBRecStep(LPCSTR text)
{
    // Selects the key that the write below goes to, so it has to come first.
    InitRegistry(HKEY_CURRENT_USER, u"Software\\Quorvel Software\\Quorvel", 1);
    WriteRegStringA("step", text ? text : "");
}
