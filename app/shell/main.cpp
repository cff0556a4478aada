// The program's entry: the layer's main() hands over the instance and the
// command line.
#include <cstdio>

#include "platform/core.h"
#include "support/startup.h"

extern "C" int WINAPI wWinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPWSTR /*commandLine*/,
                               int /*show*/)
{
    InitMyLib2(instance);
    std::printf("Quorvel 0.1, a statistics package: the frame window is not built yet.\n");
    return 0;
}
