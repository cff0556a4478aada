// The formula compiler's last error: whether one was recorded in the
// current compilation (the first is kept), its number (1 to 21) and the
// 0-based character position in the expression where it was found. The
// compiler sets it; the messages read it to describe the failure.
#pragma once

#include <cstdint>

struct CompileErrorState {
    uint8_t Failed;
    int32_t Number;
    int32_t Position;
};
extern CompileErrorState CompileError;
