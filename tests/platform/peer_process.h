// Starting other programs from tests: peer readers whose output a test
// checks, and the layer's helper program that holds files, mappings and
// registry writes in a process of its own.
#pragma once

#include <csignal>
#include <cstdio>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace qvtest {

// Runs the program with its arguments, answers its standard output (and
// its exit status through `status`), or nothing with status -1 when it could
// not be started.
inline std::string RunProgram(const std::vector<std::string>& argv, int* status = nullptr)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    std::string out;
    if (rc == 0) {
        char buffer[4096];
        ssize_t n;
        while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
    }
    close(pipeFds[0]);
    int waitStatus = -1;
    if (rc == 0) waitpid(pid, &waitStatus, 0);
    if (status) *status = rc == 0 && WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
    return out;
}

inline bool HaveProgram(const std::string& path)
{
    return access(path.c_str(), X_OK) == 0;
}

// A program built beside the test programs.
inline std::string ProgramBeside(const std::string& name)
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path(self, n > 0 ? static_cast<size_t>(n) : 0);
    return path.substr(0, path.rfind('/') + 1) + name;
}

// The layer's helper program.
inline std::string HelperPath() { return ProgramBeside("qv_platform_helper"); }

// A helper started in the background; it prints one line when it holds what
// it was asked to hold.
class Helper {
public:
    explicit Helper(const std::vector<std::string>& arguments) : Helper(HelperPath(), arguments) {}
    // Another helper program, for the tests of other libraries.
    Helper(const std::string& program, const std::vector<std::string>& arguments)
    {
        int pipeFds[2];
        if (pipe(pipeFds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        std::vector<std::string> all{program};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> args;
        for (const std::string& a : all) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFds[1]);
        output_ = pipeFds[0];
    }
    ~Helper()
    {
        Kill();
        if (output_ >= 0) close(output_);
    }
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;

    // The helper's first line, once it has printed it.
    std::string WaitForLine()
    {
        std::string line;
        char c;
        while (output_ >= 0 && read(output_, &c, 1) == 1 && c != '\n') line += c;
        return line;
    }
    void Kill()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    bool started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
    int output_ = -1;
};

} // namespace qvtest
