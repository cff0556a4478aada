// Branches and loops: if ... else, while, do ... while, for and loop. Each
// runs its body with ExecuteBlock and an end mark ("}" after a brace, else
// ";"); a part that must not run is scanned in skip mode. A compound
// statement met while skipping scans each part once and never repeats.
// A condition holds when it gives exactly the integer 1.
#pragma once

#include "app/script/script_interpreter.h"

void ExecuteIfStatement(ScriptBlock& block);
void ExecuteWhileStatement(ScriptBlock& block);
void ExecuteDoStatement(ScriptBlock& block);
void ExecuteForStatement(ScriptBlock& block);
void ExecuteLoopStatement(ScriptBlock& block);
