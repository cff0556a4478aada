// The shell's folders of the user and of the machine.
#pragma once

#include "app/base/bounded_strings.h"

// The folder of the CSIDL number as the shell reports it, in the
// destination; true when the shell's folder service answered (the
// destination then holds the folder, or stays empty when the shell has
// none of that kind).
bool GetSpecialFolderPath(int csidl, WideSpan destination);
