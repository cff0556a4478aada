/*
 * Holds one global flag that a stop request turns on.
 */
#include "app/script/script_stop.h"

bool StopRequested = false;

void RequestScriptStop() { StopRequested = true; }
