// The process entry of the layer's programs: keeps the argument vector and
// calls the program's wWinMain with its instance and command-line tail.
#include "platform/core.h"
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
    return wWinMain(GetModuleHandleW(nullptr), nullptr, CommandLineTail(GetCommandLineW()),
                    kShowDefault);
}
