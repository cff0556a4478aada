// Writes one integer value of the program's settings key, as a user's
// earlier choice would have left it: setting_probe <name> <value>.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/base/settings_key.h"
#include "platform/testing.h"

int main(int argc, char** argv)
{
    QvProcessStart(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: setting_probe <name> <value>\n");
        return 2;
    }
    const std::string name = argv[1];
    WriteSettingInt(WideView(std::u16string(name.begin(), name.end())), std::atoi(argv[2]));
    return ReadSettingInt(WideView(std::u16string(name.begin(), name.end())), -1) == std::atoi(argv[2]) ? 0 : 1;
}
