/*
 * Sends real input to an open dialog by running xdotool as child processes while a timer calls the
 * test's step procedure. StartPlaying resets the shared counts and starts the step timer and a
 * watchdog. PlayKeys records each child it starts, and InputMayStillCome collects those that have
 * ended without blocking. StopPlaying stops the timers, waits for the rest and checks their exit
 * statuses, so it must follow each StartPlaying.
 */
#include "tests/app/framework/display/dialog_player.h"

#include <cstddef>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "app/base/bounded_strings.h"
#include "app/base/dialog_runner.h"
#include "common/test_folder.h"
#include "platform/dialog.h"
#include "platform/gdi_files.h"
#include "platform/host.h"
#include "tests/platform/display/pump_until.h"

extern char** environ;

namespace dialog_player {

int g_step = 0;
// Nothing here advances this count: the step procedure must add one on each call, or the waits
// measured in ticks never end.
int g_ticks = 0;
int g_seenAt = 0;

namespace {

std::vector<pid_t> g_players;
// Players that ended before WaitForPlayers, with their exit statuses.
std::vector<int> g_endedStatuses;
// The tick at which every player started so far had ended; -1 while one
// runs.
int g_endedAt = -1;
UINT_PTR g_stuck = 0;
UINT_PTR g_playTimer = 0;

pid_t Spawn(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> args;
    // The pointers lead into the strings of argv, so argv must be complete before they are taken.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    return pid;
}

void EndStuckDialogLater()
{
    g_stuck = SetTimer(nullptr, 0, 90000, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        g_stuck = 0;
        if (HWND d = CurrentDialogWindow) {
            ADD_FAILURE() << "the dialog was still open at step " << g_step;
            EndDialog(d, 0);
        }
    });
}

} // namespace

void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QvHostFlush();
        QvHostRunPending();
    }
}

void PlayKeys(const std::vector<std::string>& arguments)
{
    const pid_t pid = Spawn(arguments);
    if (pid > 0) {
        g_players.push_back(pid);
        g_endedAt = -1;
    } else {
        ADD_FAILURE() << "xdotool did not start";
    }
}

bool InputMayStillCome()
{
    for (size_t i = 0; i < g_players.size();) {
        int status = -1;
        // With WNOHANG, waitpid gives 0 while the child runs. A child can be collected only once,
        // so its status is kept for WaitForPlayers.
        if (waitpid(g_players[i], &status, WNOHANG) == g_players[i]) {
            g_endedStatuses.push_back(status);
            g_players.erase(g_players.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    if (!g_players.empty()) {
        g_endedAt = -1;
        return true;
    }
    // Set once, at the first call that finds no player left. If that is tick 40, the answer stays
    // true up to tick 64 and is false from 65.
    if (g_endedAt < 0) g_endedAt = g_ticks;
    return g_ticks < g_endedAt + kRetryTicks;
}

void ClickAt(HWND dialog, int32_t id)
{
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    const pid_t pid = Spawn({"mousemove", std::to_string((r.left + r.right) / 2),
                             std::to_string((r.top + r.bottom) / 2), "click", "1"});
    int status = -1;
    // The child is collected here, so it does not go into g_players.
    qvtest::PumpUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 10000);
    Settle();
}

void WaitForPlayers()
{
    if (g_stuck) KillTimer(nullptr, g_stuck);
    g_stuck = 0;
    for (pid_t pid : g_players) {
        int status = -1;
        waitpid(pid, &status, 0);
        g_endedStatuses.push_back(status);
    }
    for (int status : g_endedStatuses) EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    g_players.clear();
    g_endedStatuses.clear();
    g_endedAt = -1;
}

void StartPlaying(TIMERPROC step)
{
    g_step = 0;
    g_ticks = 0;
    g_seenAt = 0;
    g_playTimer = SetTimer(nullptr, 0, 200, step);
    EndStuckDialogLater();
}

void StopPlaying()
{
    if (g_playTimer) KillTimer(nullptr, g_playTimer);
    g_playTimer = 0;
    WaitForPlayers();
}

bool FirstClick(HWND dialog, int id, bool done)
{
    if (g_ticks < 3) return false;
    if (!done) {
        // The click is tried at ticks 3, 28, 53 and so on until done is true.
        if (g_ticks % kRetryTicks == 3) {
            Settle();
            ClickAt(dialog, id);
        }
        return false;
    }
    // Zero means not seen yet. An effect first seen at tick 10 lets the keys start at 13.
    if (g_seenAt == 0) g_seenAt = g_ticks;
    return g_ticks >= g_seenAt + 3;
}

std::u16string ItemText(HWND dialog, int id)
{
    WCHAR text[kNameCapacity] = {};
    GetDlgItemTextW(dialog, id, text, static_cast<int>(kNameCapacity));
    return text;
}

bool FocusIn(HWND dialog, int id)
{
    HWND focus = GetFocus();
    HWND control = GetDlgItem(dialog, id);
    return focus != nullptr && (focus == control || GetParent(focus) == control);
}

std::u16string PicturePath(const std::string& name)
{
    const std::string path = qvtest::KeptPicturePath(name);
    return std::u16string(path.begin(), path.end());
}

bool Picture(HWND window, const std::string& name)
{
    return QvSaveWindowPicture(window, PicturePath(name).c_str()) != FALSE;
}

} // namespace dialog_player
