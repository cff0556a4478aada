// The formula compiler's last error: its number (0 none) and the 0-based
// character position in the expression where it was found. The compiler
// sets it; the messages read it to describe the failure.
#pragma once

#include <cstdint>

struct CompileErrorState {
    int32_t Number;
    int32_t Position;
};
extern CompileErrorState CompileError;
