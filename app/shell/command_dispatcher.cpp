#include "app/shell/command_dispatcher.h"

bool RepeatingRecentCommand = false;
