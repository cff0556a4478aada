// The messages of script errors: the interpreter's own codes from a fixed
// table, 1000 plus a formula compiler error number, and 2000 plus a maths
// error code.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

constexpr int32_t kScriptErrorNestedTooDeeply = 41;
// A statement of a run started by a formula would change the cell that
// formula is being evaluated for.
constexpr int32_t kScriptErrorCellInEvaluation = 42;
constexpr int32_t kScriptErrorUnexpectedEnd = 40;
// A procedure keyword whose procedure is not built yet.
constexpr int32_t kScriptErrorProcedureNotAvailable = 43;
constexpr int32_t kScriptErrorUnknownCommand = 999;
constexpr int32_t kScriptCompilerErrorBase = 1000;
constexpr int32_t kScriptMathErrorBase = 2000;

// Writes " [Error: message]" into the text. A code without a message (2,
// the gaps of the table, 1000 and below 1) leaves the text unchanged, so
// the runner shows its default mark.
void GetScriptErrorMessage(int32_t code, WideSpan text);
