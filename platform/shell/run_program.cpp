// Running a desktop tool to its end: the program is found on the search
// path and started from an argument vector (never through a shell, so no
// character of an argument can change what runs), with its output thrown
// away, and waited for at most a fixed time.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/core/last_error.h"
#include "platform/core/text.h"
#include "platform/shell.h"

extern char** environ;

namespace {

// A tool that has not ended by then hangs; it is stopped.
constexpr auto kToolTimeLimit = std::chrono::seconds(60);

bool ReplacesVariable(const std::string& entry, const std::vector<std::string>& added)
{
    const size_t equals = entry.find('=');
    for (const std::string& a : added) {
        const size_t e = a.find('=');
        if (e != std::string::npos && e == equals && entry.compare(0, e, a, 0, e) == 0) return true;
    }
    return false;
}

} // namespace

QV_EXTERN_C BOOL QvRunProgram(const LPCWSTR* arguments, const LPCWSTR* environment, DWORD* exitCode)
{
    using qvplatform::FailWith;
    if (exitCode) *exitCode = 0;
    if (!arguments || !arguments[0] || !arguments[0][0]) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    std::vector<std::string> argv;
    for (const LPCWSTR* a = arguments; *a; ++a) argv.push_back(qvplatform::ToUtf8(qvplatform::WideView(*a)));
    std::vector<std::string> added;
    for (const LPCWSTR* e = environment; e && *e; ++e) added.push_back(qvplatform::ToUtf8(qvplatform::WideView(*e)));
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        if (!ReplacesVariable(*e, added)) env.emplace_back(*e);
    }
    env.insert(env.end(), added.begin(), added.end());
    std::vector<char*> args, envp;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return FailWith(rc == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED, FALSE);

    const auto deadline = std::chrono::steady_clock::now() + kToolTimeLimit;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) return FailWith(ERROR_INVALID_HANDLE, FALSE);
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return FailWith(ERROR_TIMEOUT, FALSE);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A tool that the system ended answers as a failure of its own.
    if (exitCode) *exitCode = WIFEXITED(status) ? static_cast<DWORD>(WEXITSTATUS(status)) : 128u + WTERMSIG(status);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
