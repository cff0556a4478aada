// The program's entry: the layer's main() hands over the instance and the
// command line.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/base/program_version.h"
#include "app/shell/program_entry.h"
#include "platform/core.h"
#include "platform/host.h"

extern "C" int WINAPI wWinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPWSTR /*commandLine*/,
                               int /*show*/)
{
    // The headless host has nobody in front of it: the program would wait
    // for ever behind a window that no one sees.
    if (std::strcmp(QvHostName(), "headless") == 0) {
        InitVersionModule();
        const std::u16string version(ProgramVersionText);
        std::fprintf(stderr, "Quorvel %s: there is no display to show the main window on.\n",
                     std::string(version.begin(), version.end()).c_str());
        return kExitOtherFailure;
    }
    return ProgramEntry(instance, nullptr);
}
