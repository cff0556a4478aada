// The folder of the program file.
#pragma once

#include "app/base/bounded_strings.h"

// The full name of the program file cut after its last separator, so the
// folder ends with one; the empty text when the name cannot be had.
void GetProgramFolder(WideSpan destination);
