// The frame's answers to the formula language's SYS for the codes whose
// values the frame keeps: the folders and file names of the application
// record, the options file, the system version noted at start-up, the
// interface language and the icon size.
#pragma once

#include "app/formula/system_functions.h"

// The record SetSystemInfoServices takes; notes the system version.
SystemInfoServices FrameSystemInfoServices();
