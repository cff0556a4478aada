// The names of the program facts that SYS( and INFO( answer, tied to their
// numbers. Several facts have a second number; a name always looks up to
// the first.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

bool GetBuiltinVariableName(int32_t number, WideSpan name);
// The first of the numbers 1 to 17 whose name equals the name, ignoring
// case; 0 when none does.
int32_t FindBuiltinVariable(WideView name);
// The name of the number, or the number in decimal digits.
void BuiltinVariableText(int32_t number, WideSpan text);
