// The recent-commands list: the commands the user ran last, newest first,
// each once, for the menu of recent commands and Repeat.
#pragma once

#include <cstdint>

void InitRecentCommandsModule();

// 15 slots, slot 0 the newest.
constexpr uint32_t kRecentCommandSlots = 15;
// A command already on the list moves to the front; without an earlier
// entry the oldest falls off the end of a full list. The list keeps no
// snapshots of the procedure options: there are none yet.
void PushRecentCommand(int32_t code, int32_t argument, bool noSnapshot);
// False (code and argument 0) past the last entry.
bool GetRecentCommand(uint32_t index, int32_t& code, int32_t& argument);
void ClearRecentCommands();
// There are no snapshots to restore.
void RestoreRecentCommandOptions(int32_t code);
