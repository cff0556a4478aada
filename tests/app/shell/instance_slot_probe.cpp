// A program that holds an instance slot: it prints its instance number and
// keeps the slot until its standard input ends (or it is killed).
#include <cstdio>

#include "app/shell/instance_slots.h"
#include "platform/testing.h"

int main(int argc, char** argv)
{
    QvProcessStart(argc, argv);
    std::printf("%u\n", ClaimInstanceSlot());
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    ReleaseInstanceSlot();
    return 0;
}
