// Instance slots between processes: numbers 1, 2, 3 for three programs, a
// killed program's slot taken again, and the window offset per instance.
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/application_record.h"
#include "app/shell/instance_slots.h"
#include "app/shell/startup.h"

// POSIX leaves this declaration to the program. Passing it on gives the probes the same
// environment as the test.
extern char** environ;

namespace {

// One running probe: its pid, the pipe to its input and its number.
struct Probe {
    pid_t pid = -1;
    int input = -1;
    unsigned number = 0;
};

// Returns only after the probe has printed its number, and so after it has claimed its slot. That
// makes the claims happen in the order of the calls. A probe that gives no answer has number 0.
Probe StartProbe()
{
    int in[2];
    int out[2];
    Probe probe;
    // Close-on-exec, so that no probe holds the input of another.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return probe;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicates on descriptors 0 and 1 do not inherit close-on-exec, so these two ends
    // survive into the probe.
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* argv[] = {const_cast<char*>(QV_SLOT_PROBE), nullptr};
    if (posix_spawn(&probe.pid, QV_SLOT_PROBE, &actions, nullptr, argv, environ) != 0) probe.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the probe's ends. With its own copy of out[1] still open, reading from a
    // probe that died without an answer would never reach end of file.
    close(in[0]);
    close(out[1]);
    probe.input = in[1];
    FILE* answer = fdopen(out[0], "r");
    if (answer) {
        if (std::fscanf(answer, "%u", &probe.number) != 1) probe.number = 0;
        std::fclose(answer);
    }
    return probe;
}

void EndProbe(Probe& probe)
{
    // Closing the pipe ends the probe's input, which lets it release its slot and exit. Waiting
    // before closing would hang, and returning without waiting would let the next probe start
    // while the slot is still held.
    if (probe.input >= 0) close(probe.input);
    if (probe.pid > 0) waitpid(probe.pid, nullptr, 0);
    probe = {};
}

void KillProbe(Probe& probe)
{
    // SIGKILL cannot be caught, so the probe never reaches ReleaseInstanceSlot. EndProbe then
    // reaps it, so the process is gone before another one starts.
    kill(probe.pid, SIGKILL);
    EndProbe(probe);
}

TEST(InstanceSlots, ProgramsAreNumberedInTurnAndAKilledOnesSlotIsTakenAgain)
{
    Probe first = StartProbe();
    Probe second = StartProbe();
    Probe third = StartProbe();
    EXPECT_EQ(first.number, 1u);
    EXPECT_EQ(second.number, 2u);
    EXPECT_EQ(third.number, 3u);

    KillProbe(second);
    // Slots 1 and 3 are still held here, so 2 is the only gap.
    Probe fourth = StartProbe();
    EXPECT_EQ(fourth.number, 2u) << "the killed program ran no exit step, yet its slot is free";

    // A program that ends normally gives its slot back at once.
    EndProbe(first);
    Probe fifth = StartProbe();
    EXPECT_EQ(fifth.number, 1u);

    EndProbe(third);
    EndProbe(fourth);
    EndProbe(fifth);
}

TEST(InstanceSlots, ThisProcessTakesTheLowestFreeSlotAndReleasesIt)
{
    EXPECT_EQ(ClaimInstanceSlot(), 1u);
    Probe other = StartProbe();
    EXPECT_EQ(other.number, 2u);
    // The other probe keeps 2, so the next one must fill the freed 1 and not move on to 3.
    ReleaseInstanceSlot();
    Probe again = StartProbe();
    EXPECT_EQ(again.number, 1u);
    EndProbe(other);
    EndProbe(again);
}

struct PlacementRow {
    uint32_t instance;
    int32_t shift;
};

TEST(InstanceSlots, EachInstanceOpensSixteenPixelsFurther)
{
    // The shift is 16 times the instance number less one: instance 3 gives 32 and instance 11
    // gives 160.
    const PlacementRow rows[] = {{1, 0}, {2, 16}, {3, 32}, {11, 160}};
    for (const PlacementRow& row : rows) {
        WINDOWPLACEMENT placement{};
        placement.length = kPlacementLength;
        placement.showCmd = SW_SHOWMAXIMIZED;
        placement.rcNormalPosition = {100, 80, 700, 480};
        PlaceSavedWindow(placement, row.instance);
        EXPECT_EQ(InstanceWindowShift(row.instance), row.shift);
        EXPECT_EQ(placement.rcNormalPosition.left, 100 + row.shift) << row.instance;
        EXPECT_EQ(placement.rcNormalPosition.top, 80 + row.shift);
        EXPECT_EQ(placement.rcNormalPosition.right - placement.rcNormalPosition.left, 600);
        EXPECT_EQ(placement.rcNormalPosition.bottom - placement.rcNormalPosition.top, 400);
        // Later instances open normal; the first keeps the saved state.
        EXPECT_EQ(placement.showCmd, row.instance == 1 ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    }
}

TEST(InstanceSlots, ASavedPlaceOffTheScreenIsMovedBackOntoIt)
{
    WINDOWPLACEMENT placement{};
    placement.length = kPlacementLength;
    // A window of 400 by 300 wholly beyond the work area. It is pushed back until its right and
    // bottom edges meet the area's, with its width kept.
    placement.rcNormalPosition = {5000, 4000, 5400, 4300};
    PlaceSavedWindow(placement, 1);
    RECT area{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    EXPECT_EQ(placement.rcNormalPosition.right, area.right);
    EXPECT_EQ(placement.rcNormalPosition.bottom, area.bottom);
    EXPECT_EQ(placement.rcNormalPosition.right - placement.rcNormalPosition.left, 400);
}

} // namespace
