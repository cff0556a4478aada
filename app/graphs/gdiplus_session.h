// The program's GDI+ session over the platform's GDI+: started once by the
// start-up routine, shut down by an exit step at the end of the program.
#pragma once

#include <cstdint>

// Starts GDI+ and writes its status (0 when it started); registers the
// exit step that shuts it down.
bool StartGdiplus(uint32_t& status);
// Shuts GDI+ down; nothing when it is not running, so the exit step may
// run more than once.
void StopGdiplus();
