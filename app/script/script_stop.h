// The script runner's Stop flag: set when the Stop button is pressed while
// a script or a long computation runs; the runner reads and clears it.
#pragma once

extern bool StopRequested;

void RequestScriptStop();
