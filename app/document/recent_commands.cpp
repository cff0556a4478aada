#include "app/document/recent_commands.h"

namespace {

struct RecentCommand {
    int32_t code;
    int32_t argument;
};
RecentCommand g_recent[kRecentCommandSlots] = {};
uint32_t g_recentCount = 0;

} // namespace

void InitRecentCommandsModule() { ClearRecentCommands(); }

void PushRecentCommand(int32_t code, int32_t argument, bool /*noSnapshot*/)
{
    uint32_t found = g_recentCount;
    for (uint32_t i = 0; i < g_recentCount; ++i) {
        if (g_recent[i].code == code) {
            found = i;
            break;
        }
    }
    // Without an earlier entry the oldest falls off the end of a full list.
    uint32_t last = found < g_recentCount ? found : g_recentCount;
    if (last >= kRecentCommandSlots) last = kRecentCommandSlots - 1;
    for (uint32_t i = last; i > 0; --i) g_recent[i] = g_recent[i - 1];
    g_recent[0] = {code, argument};
    if (found == g_recentCount && g_recentCount < kRecentCommandSlots) ++g_recentCount;
}

bool GetRecentCommand(uint32_t index, int32_t& code, int32_t& argument)
{
    if (index >= g_recentCount) {
        code = 0;
        argument = 0;
        return false;
    }
    code = g_recent[index].code;
    argument = g_recent[index].argument;
    return true;
}

void ClearRecentCommands() { g_recentCount = 0; }
void RestoreRecentCommandOptions(int32_t) {}
