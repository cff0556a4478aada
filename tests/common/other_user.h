// Running a check as an ordinary user: a file of mode 0200 is unreadable
// only to someone who is not root, and the tests run as root on some
// machines.
#pragma once

#include <cstdlib>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qvtest {

constexpr uid_t kNobody = 65534;

// A fresh folder that the ordinary user `nobody` owns, reachable by it (a
// folder below the shared temporary folder); empty when it cannot be made.
inline std::string FolderForNobody()
{
    std::string folder = "/tmp/qv-nobody-XXXXXX";
    if (!mkdtemp(folder.data())) return {};
    if (chown(folder.c_str(), kNobody, kNobody) != 0 || chmod(folder.c_str(), 0755) != 0) return {};
    return folder;
}

// Runs `check` in a child process: as `nobody` when this process is root,
// else as this user. The answer is the child's exit status, or -1 when it
// could not run.
inline int RunAsOrdinaryUser(const std::function<int()>& check)
{
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(126);
        _exit(check());
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

} // namespace qvtest
