// The built-in functions of the formula machine: each family registers its
// handlers in the machine's dispatch table.
#pragma once

// Registers every family; run once at start-up, after the machine's own
// module start-up. Running it again changes nothing.
void RegisterFormulaFunctions();
