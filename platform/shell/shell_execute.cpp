// ShellExecuteW: documents, folders and addresses go to the desktop's
// opener; a program runs only when the caller asks to run one; both start
// from an argument vector, so that no text of a name or of the parameters is
// ever read by a shell.
//
// The execute bit alone never makes a file run: a report written with mode
// 755, a document from a vfat or smb mount or from an unpacked archive has
// it, and opening such a file for viewing must not execute it.
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "platform/shell.h"
#include "platform/testing.h"

extern char** environ;

namespace {

using qvplatform::WString;
using qvplatform::WStringView;

HINSTANCE Result(INT_PTR code) { return reinterpret_cast<HINSTANCE>(code); }

// "http:", "mailto:", "file:" and the like: a scheme of two or more
// characters, so that a drive letter is not taken for one.
bool IsAddress(WStringView text)
{
    const size_t colon = text.find(u':');
    if (colon == WStringView::npos || colon < 2) return false;
    const auto isLetter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    if (!isLetter(text[0])) return false;
    for (size_t i = 1; i < colon; ++i) {
        const char16_t c = text[i];
        if (!isLetter(c) && !(c >= u'0' && c <= u'9') && c != u'+' && c != u'-' && c != u'.') return false;
    }
    return true;
}

// Splits parameters as the system splits a command line: blanks separate,
// quotation marks group, backslashes are literal except before a quotation
// mark.
std::vector<std::string> SplitParameters(WStringView text)
{
    std::vector<std::string> out;
    WString current;
    bool inQuotes = false, any = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\\') {
            size_t slashes = 0;
            while (i < text.size() && text[i] == u'\\') {
                ++slashes;
                ++i;
            }
            if (i < text.size() && text[i] == u'"') {
                current.append(slashes / 2, u'\\');
                if (slashes % 2) {
                    current += u'"';
                } else {
                    inQuotes = !inQuotes;
                }
                any = true;
            } else {
                current.append(slashes, u'\\');
                --i;
            }
            any = true;
            continue;
        }
        if (c == u'"') {
            inQuotes = !inQuotes;
            any = true;
        } else if ((c == u' ' || c == u'\t') && !inQuotes) {
            if (any) out.push_back(qvplatform::ToUtf8(current));
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any) out.push_back(qvplatform::ToUtf8(current));
    return out;
}

QvLaunchRecorder g_launchRecorder = nullptr;
// How long a start waits to see whether the started program fails at once.
std::chrono::milliseconds g_startWait{1500};
void* g_launchContext = nullptr;

bool Spawn(const std::vector<std::string>& argv, bool searchPath)
{
    if (g_launchRecorder) {
        std::vector<const char*> recorded;
        for (const std::string& a : argv) recorded.push_back(a.c_str());
        return g_launchRecorder(g_launchContext, static_cast<int>(recorded.size()), recorded.data()) != FALSE;
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = searchPath ? posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ)
                              : posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ);
    if (rc != 0) return false;
    // The opener and the launchers (xdg-open, sensible-browser) end at once
    // with a failure when the desktop has no program for the address or the
    // document: that is a failed start, for the caller to report. One still
    // running after the wait has handed the file over, or is the program.
    const auto step = std::chrono::milliseconds(10);
    for (auto waited = std::chrono::milliseconds(0); waited < g_startWait; waited += step) {
        int status = 0;
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (ended < 0) return true; // collected elsewhere: nothing to tell
        std::this_thread::sleep_for(step);
    }
    // The started program runs on its own; a waiting thread collects its end.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return true;
}

} // namespace

QV_EXTERN_C HINSTANCE WINAPI ShellExecuteW(HWND /*owner*/, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters,
                                           LPCWSTR folder, INT /*show*/)
{
    const WStringView action = qvplatform::WideView(verb);
    // "runas" asks for the file to run as a program (here as this user: there
    // is no raising of rights to ask for).
    const bool runVerb = qvplatform::EqualsIgnoreCase(action, u"runas");
    if (!action.empty() && !runVerb && !qvplatform::EqualsIgnoreCase(action, u"open") &&
        !qvplatform::EqualsIgnoreCase(action, u"explore")) {
        return Result(SE_ERR_NOASSOC);
    }
    const WStringView target = qvplatform::WideView(file);
    if (target.empty()) return Result(SE_ERR_FNF);
    const char* own = std::getenv("QV_OPENER");
    const std::string opener = own && *own ? own : "xdg-open";

    if (IsAddress(target)) {
        return Spawn({opener, qvplatform::ToUtf8(target)}, true) ? Result(42) : Result(SE_ERR_NOASSOC);
    }
    std::string path = qvplatform::ToLinuxPath(target);
    if (path.empty() || path[0] != '/') {
        std::string base;
        if (folder && *folder) {
            base = qvplatform::ToLinuxPath(qvplatform::WideView(folder));
        } else {
            char cwd[PATH_MAX];
            base = getcwd(cwd, sizeof cwd) ? cwd : "/";
        }
        path = base + "/" + path;
    }
    // An absolute path also keeps a name that begins with "-" from being
    // read as an option by the opener.
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        const size_t slash = path.rfind('/');
        struct stat parent {};
        const bool folderExists = slash != std::string::npos && stat(path.substr(0, slash + 1).c_str(), &parent) == 0;
        return Result(folderExists ? SE_ERR_FNF : SE_ERR_PNF);
    }
    // A program is asked for by the verb, or by the command line the caller
    // hands it: a document takes no parameters.
    const bool runProgram = runVerb || !qvplatform::WideView(parameters).empty();
    if (runProgram && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR) && access(path.c_str(), X_OK) == 0) {
        std::vector<std::string> argv{path};
        for (std::string& a : SplitParameters(qvplatform::WideView(parameters))) argv.push_back(std::move(a));
        return Spawn(argv, false) ? Result(42) : Result(SE_ERR_ACCESSDENIED);
    }
    if (runVerb) return Result(SE_ERR_ACCESSDENIED); // not a program this user may run
    return Spawn({opener, path}, true) ? Result(42) : Result(SE_ERR_NOASSOC);
}

QV_EXTERN_C void QvSetLaunchRecorder(QvLaunchRecorder recorder, void* context)
{
    g_launchRecorder = recorder;
    g_launchContext = context;
}

QV_EXTERN_C void QvSetStartWait(DWORD milliseconds) { g_startWait = std::chrono::milliseconds(milliseconds); }
