// The modules' exit steps. A module that holds outside resources registers
// one step from its initialiser; the program entry runs them when the
// program ends, the last registered first. The list lives at the bottom of
// the program so that modules of every layer can register.
#pragma once

using ModuleExitStep = void (*)();

void RegisterModuleExit(ModuleExitStep step);
// Runs every registered step, newest first, and empties the list. A step
// registered while the list runs runs too.
void RunModuleExits();
