// qvnetclient: prepares this workstation for the program on a network
// server, or removes that configuration. A quiet run (/AUTO, /QN) needs no
// display, so that login scripts and remote shells can run it: the display
// is opened only when the dialog is to be shown.
#include <cstdio>

#include "platform/host.h"
#include "platform/testing.h"
#include "tools/netclient/workstation_configurator.h"

namespace {

bool OpenDisplay()
{
    if (QvChooseProgramHost()) return true;
    std::fputs("qvnetclient: no display to show the setup dialog on; run it with /AUTO or /QN to configure quietly\n",
               stderr);
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QvProcessStart(argc, argv);
    setup::SetConfiguratorDisplay(OpenDisplay);
    return setup::ConfigureWorkstation();
}
