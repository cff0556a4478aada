// The process: its command line, ids, environment, user and computer names,
// and the layer's local memory blocks.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pwd.h>
#include <string>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

#include "platform/core.h"
#include "platform/core/last_error.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "platform/testing.h"

using qvplatform::FailWith;
using qvplatform::WString;
using qvplatform::WStringView;

namespace {

// Guards g_commandLine and g_commandLineSet together, so that one thread cannot read the text
// while another builds it.
std::mutex g_processMutex;
// GetCommandLineW hands out a pointer into this string, so assigning to it again ends the life of
// pointers given out earlier.
WString g_commandLine;
// Kept apart from the text because an empty line is a possible result, and emptiness could not
// tell "not built yet" from "built and empty".
bool g_commandLineSet = false;

// Quotes one argument so that the system's command-line splitting gives it
// back unchanged: backslashes are literal except before a quotation mark.
void AppendQuotedArgument(WString& line, WStringView argument)
{
    // Backslashes alone need no quoting. An empty argument has to take the quoted path, since
    // without its "" it would vanish from the line.
    if (!argument.empty() && argument.find_first_of(u" \t\n\v\"") == WStringView::npos) {
        line += argument;
        return;
    }
    line += u'"';
    size_t backslashes = 0;
    for (char16_t c : argument) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        if (c == u'"') {
            // The run is doubled and one more backslash escapes the mark itself. One backslash
            // before a quotation mark gives 1 * 2 + 1 = 3, which splits back into one backslash
            // and a literal mark.
            line.append(backslashes * 2 + 1, u'\\');
        } else {
            // Before any other character the run is literal, so it is copied at its own length.
            line.append(backslashes, u'\\');
        }
        backslashes = 0;
        line += c;
    }
    // The closing mark follows, so a run at the end is doubled. Otherwise `C:\my dir\` would
    // escape that mark and swallow the next argument.
    line.append(backslashes * 2, u'\\');
    line += u'"';
}

// Splits at the zero bytes that end the arguments; two zeros in a row give an empty argument. The
// list is empty when the file cannot be opened.
std::vector<std::string> ReadOwnArguments()
{
    std::vector<std::string> args;
    FILE* f = fopen("/proc/self/cmdline", "rb");
    if (!f) return args;
    std::string current;
    int c;
    while ((c = fgetc(f)) != EOF) {
        if (c == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(c);
        }
    }
    fclose(f);
    return args;
}

// The arguments app, `a b` and an empty one become `app "a b" ""`.
WString BuildCommandLine(const std::vector<std::string>& args)
{
    WString line;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i > 0) line += u' ';
        AppendQuotedArgument(line, qvplatform::FromUtf8(args[i]));
    }
    return line;
}

// A copy of the answer with its size checked the way the environment and
// name calls answer: the length without the zero on success, else the
// needed size with the zero.
DWORD AnswerText(WStringView text, LPWSTR buffer, DWORD size)
{
    // For "abc" a buffer of 4 gives 3, while a buffer of 3 gives 4. A caller with a buffer can
    // therefore take a result below its size as success.
    if (qvplatform::CopyToBuffer(text, buffer, size)) return static_cast<DWORD>(text.size());
    return static_cast<DWORD>(text.size() + 1);
}

} // namespace

QV_EXTERN_C void QvProcessStart(int argc, char** argv)
{
    std::vector<std::string> args;
    // A null entry becomes an empty argument, so the ones after it keep their positions.
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    std::lock_guard lock(g_processMutex);
    g_commandLine = BuildCommandLine(args);
    g_commandLineSet = true;
}

QV_EXTERN_C LPWSTR WINAPI GetCommandLineW(void)
{
    std::lock_guard lock(g_processMutex);
    // Reached without a stored line only if QvProcessStart has not run. The result is kept even
    // when it is empty, so /proc is read at most once here.
    if (!g_commandLineSet) {
        g_commandLine = BuildCommandLine(ReadOwnArguments());
        g_commandLineSet = true;
    }
    // This is the shared string itself, not a copy: the caller must not free it, and it holds
    // until QvProcessStart assigns a new line.
    return g_commandLine.data();
}

QV_EXTERN_C DWORD WINAPI GetCurrentProcessId(void)
{
    return static_cast<DWORD>(getpid());
}

QV_EXTERN_C DWORD WINAPI GetCurrentThreadId(void)
{
    // The kernel's thread id, which for the main thread equals the process id.
    return static_cast<DWORD>(syscall(SYS_gettid));
}

QV_EXTERN_C HANDLE WINAPI GetCurrentProcess(void)
{
    // A pseudo handle with the fixed value -1. Nothing is opened, so there is nothing to close.
    return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
}

QV_EXTERN_C BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW info)
{
    // The caller sets the size field before the call, and it decides which of the two records the
    // memory is taken to be.
    if (!info || (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW) &&
                  info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXW))) {
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    }
    const DWORD size = info->dwOSVersionInfoSize;
    // Clears everything after the size field, so members not set below read as zero. Using the
    // caller's size keeps the write within the shorter record.
    memset(reinterpret_cast<BYTE*>(info) + sizeof(DWORD), 0, size - sizeof(DWORD));
    info->dwMajorVersion = 10;
    info->dwMinorVersion = 0;
    // The version is fixed at 10.0.19045 and does not depend on the running kernel;
    // QvGetKernelRelease reads that one.
    info->dwBuildNumber = 19045;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    if (size == sizeof(OSVERSIONINFOEXW)) {
        reinterpret_cast<LPOSVERSIONINFOEXW>(info)->wProductType = 1; // a workstation
    }
    return TRUE;
}

QV_EXTERN_C BOOL QvGetKernelRelease(DWORD* major, DWORD* minor, DWORD* patch)
{
    utsname names{};
    unsigned a = 0, b = 0, c = 0;
    // Two numbers are enough: "6.8" leaves the patch at 0, and "5.15.3-generic" gives 5, 15 and 3.
    // On failure the caller's variables stay untouched.
    if (uname(&names) != 0 || std::sscanf(names.release, "%u.%u.%u", &a, &b, &c) < 2) {
        return FailWith(ERROR_NOT_SUPPORTED, FALSE);
    }
    if (major) *major = a;
    if (minor) *minor = b;
    if (patch) *patch = c;
    return TRUE;
}

QV_EXTERN_C BOOL WINAPI IsDebuggerPresent(void)
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return FALSE;
    char line[256];
    long tracer = 0;
    while (std::fgets(line, sizeof line, status)) {
        // The kernel writes the tracing process's id after this label, or 0 if there is none. The
        // label is 10 characters long, and strtol skips the blank space behind it.
        if (std::strncmp(line, "TracerPid:", 10) == 0) {
            tracer = std::strtol(line + 10, nullptr, 10);
            break;
        }
    }
    std::fclose(status);
    return tracer != 0 ? TRUE : FALSE;
}

QV_EXTERN_C const char* QvConfigHome(void)
{
    // Outlives the call, so the returned pointer stays good until the same thread calls again or
    // ends. The caller does not free it.
    thread_local std::string home;
    home = qvplatform::ConfigHome();
    return home.c_str();
}

// Local blocks carry their size in front, so that LocalFree needs nothing
// else; the alignment suits any record.
namespace {
// The alignment also rounds the record's size up to a multiple of 16, so the address just past it
// is as well aligned as the header.
struct alignas(16) LocalHeader {
    SIZE_T bytes;
    uint32_t magic;
};
constexpr uint32_t kLocalMagic = 0x4C4F434BU;
} // namespace

QV_EXTERN_C HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes)
{
    // Keeps the sum of header and block size from wrapping to a small number, which would yield a
    // block far shorter than asked for.
    if (bytes > (SIZE_MAX >> 1)) return FailWith(ERROR_NOT_ENOUGH_MEMORY, HLOCAL{nullptr});
    auto* header = static_cast<LocalHeader*>(
        (flags & LMEM_ZEROINIT) ? calloc(1, sizeof(LocalHeader) + bytes)
                                : malloc(sizeof(LocalHeader) + bytes));
    if (!header) return FailWith(ERROR_NOT_ENOUGH_MEMORY, HLOCAL{nullptr});
    header->bytes = bytes;
    header->magic = kLocalMagic;
    // The caller sees the memory behind the header. That is not the address malloc gave, so the
    // block must go back through LocalFree, not free.
    return header + 1;
}

QV_EXTERN_C HLOCAL WINAPI LocalFree(HLOCAL block)
{
    if (!block) return nullptr;
    LocalHeader* header = static_cast<LocalHeader*>(block) - 1;
    // Reads the header in front of the block, so the pointer must be one LocalAlloc returned.
    // Failure gives the block back, while null means success.
    if (header->magic != kLocalMagic) return FailWith(ERROR_INVALID_HANDLE, block);
    header->magic = 0;
    free(header);
    return nullptr;
}

QV_EXTERN_C DWORD WINAPI GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size)
{
    if (!name || !*name) return FailWith(ERROR_INVALID_PARAMETER, DWORD{0});
    const char* value = getenv(qvplatform::ToUtf8(qvplatform::WideView(name)).c_str());
    if (!value) return FailWith(ERROR_ENVVAR_NOT_FOUND, DWORD{0});
    // A variable with empty text can return 0 just as a missing one does; the cleared error lets
    // the caller tell them apart.
    SetLastError(ERROR_SUCCESS);
    return AnswerText(qvplatform::FromUtf8(value), buffer, size);
}

QV_EXTERN_C BOOL WINAPI SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value)
{
    // In the environment the first `=` ends the name, so a name cannot hold one.
    if (!name || !*name || qvplatform::WideView(name).find(u'=') != WStringView::npos) {
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    }
    const std::string key = qvplatform::ToUtf8(qvplatform::WideView(name));
    // A null value removes the variable, while an empty one sets it to empty text. The 1 lets
    // setenv replace an existing value.
    const int rc = value ? setenv(key.c_str(), qvplatform::ToUtf8(qvplatform::WideView(value)).c_str(), 1)
                         : unsetenv(key.c_str());
    return rc == 0 ? TRUE : qvplatform::FailWithErrno(FALSE);
}

QV_EXTERN_C DWORD WINAPI ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR buffer, DWORD size)
{
    if (!source) return FailWith(ERROR_INVALID_PARAMETER, DWORD{0});
    const WStringView text = qvplatform::WideView(source);
    WString out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'%') {
            out += text[i];
            continue;
        }
        const size_t close = text.find(u'%', i + 1);
        // A lone % or the first of two is copied, and just that one character is used up. In
        // `%%HOME%` the second % can thus still open HOME.
        if (close == WStringView::npos || close == i + 1) {
            out += text[i];
            continue;
        }
        const std::string key = qvplatform::ToUtf8(text.substr(i + 1, close - i - 1));
        if (const char* value = getenv(key.c_str())) {
            out += qvplatform::FromUtf8(value);
            i = close;
        } else {
            // An unknown name stays as written, and its closing % may open the next.
            out += text.substr(i, close - i);
            // The loop's own step then lands on the closing %. With NO unset in `%NO%HOME%`, close
            // is 3, i becomes 2 and then 3, and HOME is expanded next.
            i = close - 1;
        }
    }
    // The count includes the ending zero, whether or not it fitted.
    qvplatform::CopyToBuffer(out, buffer, size);
    return static_cast<DWORD>(out.size() + 1);
}

QV_EXTERN_C BOOL WINAPI GetUserNameW(LPWSTR buffer, LPDWORD size)
{
    if (!size) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    std::string name;
    passwd entry{};
    passwd* found = nullptr;
    char scratch[4096];
    // The entry's strings live in scratch, so the name is copied out at once. USER serves only if
    // the account lookup finds nothing.
    if (getpwuid_r(geteuid(), &entry, scratch, sizeof scratch, &found) == 0 && found) {
        name = found->pw_name;
    } else if (const char* user = getenv("USER")) {
        name = user;
    }
    const WString wide = qvplatform::FromUtf8(name);
    if (!qvplatform::CopyToBuffer(wide, buffer, *size)) {
        *size = static_cast<DWORD>(wide.size() + 1);
        return FailWith(ERROR_INSUFFICIENT_BUFFER, FALSE);
    }
    *size = static_cast<DWORD>(wide.size() + 1); // this call counts the zero
    return TRUE;
}

QV_EXTERN_C BOOL WINAPI GetComputerNameW(LPWSTR buffer, LPDWORD size)
{
    if (!size) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    char host[256] = {};
    // One byte less than the array is offered, so the last zero stays in place even if the system
    // cuts a long name without ending it.
    if (gethostname(host, sizeof host - 1) != 0) strcpy(host, "localhost");
    // Keeps the part before the first dot: "pc.lan" becomes "pc".
    if (char* dot = strchr(host, '.')) *dot = 0;
    const WString wide = qvplatform::FromUtf8(host);
    if (!qvplatform::CopyToBuffer(wide, buffer, *size)) {
        *size = static_cast<DWORD>(wide.size() + 1);
        // The error differs from GetUserNameW's for the same condition, but the size reported on
        // failure likewise includes the zero.
        return FailWith(ERROR_BUFFER_OVERFLOW, FALSE);
    }
    *size = static_cast<DWORD>(wide.size()); // this one does not
    return TRUE;
}
