// The program's entry: the layer's main() has chosen the display host (or
// refused to start without a display) and hands over the instance and the
// command line.
#include "app/shell/program_entry.h"
#include "platform/core.h"

extern "C" int WINAPI wWinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPWSTR /*commandLine*/,
                               int /*show*/)
{
    return ProgramEntry(instance, nullptr);
}
