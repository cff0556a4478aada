// The statements that talk to the user (print and ?, println, vars, input,
// alert) and the forms in which values appear on the console.
#pragma once

#include <cstdint>

#include "app/matrix/matrix_value.h"
#include "app/script/script_interpreter.h"

constexpr int32_t kOutputPrint = 2;
constexpr int32_t kOutputLineEnd = 3;
constexpr int32_t kOutputInput = 4;
constexpr int32_t kOutputVariables = 5;

void ExecuteOutputStatement(ScriptBlock& block, int32_t mode, int32_t keywordLength);
// One item of a print or delete list; false at the end of the list.
bool ReadListItem(WideSpan buffer, bool parenthesised);
void ListWorkspaceVariables();
void ScriptWriteVariableValue(const ScriptVariable* variable);
void PrintMatrixValue(const MatrixValue* matrix);
void ExecuteInputStatement(ScriptBlock& block);
// After "alert(" was passed: the pressed button's code, 0 when skipping.
int32_t ShowScriptAlert(ScriptBlock& block);
// The platform's bell, for the beep statement.
void SoundScriptBeep();
