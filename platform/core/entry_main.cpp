// The process entry of the layer's programs: keeps the argument vector,
// chooses the host (a display, or headless when QV_HEADLESS asks for it)
// and calls the program's wWinMain with its instance and command-line tail.
#include <cstdio>
#include <cstring>

#include "platform/core.h"
#include "platform/host.h"
#include "platform/testing.h"

extern "C" int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine,
                               int show);

namespace {

constexpr int kShowDefault = 10; // SW_SHOWDEFAULT

// The command line without the program's own name, as wWinMain receives it.
LPWSTR CommandLineTail(LPWSTR line)
{
    bool quoted = false;
    while (*line && (quoted || (*line != u' ' && *line != u'\t'))) {
        if (*line == u'"') quoted = !quoted;
        ++line;
    }
    while (*line == u' ' || *line == u'\t') ++line;
    return line;
}

} // namespace

int main(int argc, char** argv)
{
    QvProcessStart(argc, argv);
    if (!QvChooseProgramHost()) {
        const char* name = argc > 0 && argv[0] ? std::strrchr(argv[0], '/') : nullptr;
        name = name ? name + 1 : (argc > 0 && argv[0] ? argv[0] : "quorvel");
        std::fprintf(stderr, "%s: a display is needed (set DISPLAY, or QV_HEADLESS=1 to run without one)\n", name);
        return 1;
    }
    return wWinMain(GetModuleHandleW(nullptr), nullptr, CommandLineTail(GetCommandLineW()),
                    kShowDefault);
}
