// Programs of the desktop that the display tests run (xdotool, xclip,
// ImageMagick's import, the PDF tools): each runs to its end while the
// layer's messages are handled, so that this process keeps answering the
// display meanwhile (xclip asks it for the clipboard, and the input xdotool
// plays reaches its windows).
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pump_until.h"

extern char** environ;

namespace qvtest {

// How a program ran.
struct DesktopRun {
    bool started = false;     // it could be started
    bool ended = false;       // it ended in the time given
    int status = -1;          // its wait status, once it ended
    bool inputWritten = true; // the text for its standard input went in
    std::string output;       // what it wrote on its standard output
    bool Succeeded() const { return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0; }
    // True when it ran to its end with exit status 0.
    explicit operator bool() const { return Succeeded(); }
};

// Runs the program (found on the PATH) for at most `ms` milliseconds; with
// `input`, that text is its standard input, else it shares this process's.
// The hook sees each message of the layer first, as the test's own loop
// would.
inline DesktopRun RunDesktopProgram(const std::vector<std::string>& argv, int ms = 10000,
                                    const std::string* input = nullptr, const MessageHook& hook = {})
{
    DesktopRun run;
    int outPipe[2];
    int inPipe[2] = {-1, -1};
    if (pipe(outPipe) != 0) return run;
    if (input && pipe(inPipe) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_addclose(&actions, outPipe[0]);
    if (input) {
        posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
        posix_spawn_file_actions_addclose(&actions, inPipe[1]);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    run.started = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(outPipe[1]);
    if (input) {
        close(inPipe[0]);
        if (run.started && !input->empty())
            run.inputWritten = write(inPipe[1], input->data(), input->size()) == static_cast<ssize_t>(input->size());
        close(inPipe[1]);
    }
    fcntl(outPipe[0], F_SETFL, O_NONBLOCK);
    const auto drain = [&] {
        char buffer[4096];
        ssize_t n;
        while ((n = read(outPipe[0], buffer, sizeof buffer)) > 0) run.output.append(buffer, static_cast<size_t>(n));
    };
    if (run.started) {
        run.ended = PumpUntil(
            [&] {
                drain();
                return waitpid(pid, &run.status, WNOHANG) == pid;
            },
            ms, hook);
    }
    drain();
    close(outPipe[0]);
    return run;
}

// xdotool with the arguments.
inline DesktopRun RunXdotool(const std::vector<std::string>& arguments, int ms = 10000)
{
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunDesktopProgram(argv, ms);
}

// What the program wrote on its standard output.
inline std::string DesktopProgramOutput(const std::vector<std::string>& argv)
{
    return RunDesktopProgram(argv).output;
}

// The part of a rectangle of the screen that lies on it, as ImageMagick's
// -crop spells it (WxH+X+Y); empty when none of it does.
inline std::string ScreenCrop(RECT area)
{
    area.right = std::min<LONG>(area.right, GetSystemMetrics(SM_CXSCREEN));
    area.bottom = std::min<LONG>(area.bottom, GetSystemMetrics(SM_CYSCREEN));
    area.left = std::max<LONG>(area.left, 0);
    area.top = std::max<LONG>(area.top, 0);
    if (area.right <= area.left || area.bottom <= area.top) return {};
    return std::to_string(area.right - area.left) + "x" + std::to_string(area.bottom - area.top) + "+" +
           std::to_string(area.left) + "+" + std::to_string(area.top);
}

// The window's client area in screen coordinates.
inline RECT ClientAreaOnScreen(HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    return {origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
}

// A rectangle of the screen taken by ImageMagick's import into a PNG file;
// what lies off the screen is left out, and a rectangle wholly off it is
// not taken.
inline DesktopRun ImportScreenArea(const RECT& area, const std::string& path, const MessageHook& hook = {})
{
    const std::string crop = ScreenCrop(area);
    if (crop.empty()) return {};
    return RunDesktopProgram({"import", "-window", "root", "-crop", crop, "+repage", path}, 10000, nullptr, hook);
}

// The window's client area as the screen shows it, taken by import.
inline DesktopRun ImportClientArea(HWND window, const std::string& path, const MessageHook& hook = {})
{
    return ImportScreenArea(ClientAreaOnScreen(window), path, hook);
}

// The pixels of a picture file as ImageMagick's convert reads them (8-bit
// RGB, no header): two pictures look alike when their pixels are equal.
inline std::string PicturePixels(const std::string& path, const MessageHook& hook = {})
{
    return RunDesktopProgram({"convert", path, "-depth", "8", "rgb:-"}, 10000, nullptr, hook).output;
}

} // namespace qvtest
