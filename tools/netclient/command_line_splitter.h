// The workstation configurator's command line: split once into at most 32
// arguments with the configurator's own quoting rules (not the program's:
// app/shell has its own splitter), kept until the program ends and handed
// out one at a time. Argument 0 is the program itself.
#pragma once

#include "app/base/bounded_strings.h"

namespace setup {

constexpr uint32_t kArgumentSlots = 32;
// The longest argument kept; longer ones are cut.
constexpr uint32_t kArgumentCapacity = 1023;

// Empties the slots and gives them back at the program's end at the latest.
void InitCommandLineModule();
void FinishCommandLineModule();

// Fills the slots from the process's command line; true when more than one
// argument was found (the program and at least one more).
bool SplitCommandLine();
// The same from a given line.
bool SplitCommandLineText(WideView line);

// Argument index in the destination (at most its capacity - 1 characters,
// always ended, the rest zeros) and true; false with the empty text for an
// index outside 0..31, false for an empty slot.
bool GetCommandArgument(WideSpan destination, uint32_t index);

void FreeCommandArguments();

} // namespace setup
