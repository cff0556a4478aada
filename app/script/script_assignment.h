// The assignment: a target, "=", "++" or "--", and for "=" an expression.
// Targets are cells (CELL(c, r) or a name such as B12), workspace variables
// with an optional index part, worksheet columns by heading, and procedure
// parameters (written "P." and a keyword). Every cell index is checked
// against the sheet before anything is stored.
#pragma once

#include <cstdint>

#include "app/script/script_interpreter.h"

constexpr uint8_t kTargetParameter = 3;
constexpr uint8_t kTargetCell = 4;
constexpr uint8_t kTargetVariable = 5;
constexpr uint8_t kTargetColumn = 6;
// An index written "[]": the whole row or column range.
constexpr int64_t kWholeIndex = 2147483647;

// The name is a plain array, so that a target made once per statement is
// not cleared whole: ResetScriptTarget sets every field a reader looks at.
struct ScriptTarget {
    uint8_t kind;
    int64_t column;
    int64_t row;
    int64_t index[2];
    bool indexed;
    WCHAR name[kNameCapacity];
    // The variable the name found when the target was read, good while the
    // list of variables keeps the generation it had then.
    ScriptVariable* variable;
    uint64_t generation;
    // The code of a procedure parameter target (app/script/script_parameters.h).
    uint32_t parameterCode; // a ParameterCode
};

void ResetScriptTarget(ScriptTarget& target);

bool ReadCellFunctionTarget(ScriptBlock& block, ScriptTarget& target);
bool ReadCellNameTarget(ScriptTarget& target);
bool ReadTarget(ScriptBlock& block, ScriptTarget& target);
// False when there is no target here or an error was raised.
bool ClassifyTarget(ScriptBlock& block, ScriptTarget& target);
// False when no target stands here or the operator is wrong.
bool ExecuteAssignment(ScriptBlock& block);
// Raises 22 or 21 for a cell outside the sheet.
bool CheckTargetCell(int64_t column, int64_t row, int32_t position);
