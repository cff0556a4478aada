// The menu-command dispatcher's flags that the shared procedure dialogs
// read and set.
#pragma once

// Set while a command chosen from the recent-commands list runs.
extern bool RepeatingRecentCommand;
