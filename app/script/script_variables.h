// The workspace variables: named numbers, texts, matrices and complex
// numbers that scripts keep between statements and runs, and that formulas
// read by name; and the X value that formulas compiled with the X flag read.
//
// Each variable is a ScriptVariable record, the one the formula machine
// reads, held in a list node with its name. The list runs newest first;
// names are compared ignoring case and the first match is the variable.
// Exactly one of number, text, matrix and complex is current (the kind);
// setting one value frees the text and matrix no longer current. A
// variable owns its matrix alone, so its holder may change it in place.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/formula/machine_services.h"

// Kinds, the result kinds of the formula language.
constexpr uint8_t kScriptNumber = 1;
constexpr uint8_t kScriptText = 2;
constexpr uint8_t kScriptMatrix = 3;
constexpr uint8_t kScriptComplex = 4;

ScriptVariable* FindScriptVariable(WideView name);
// Added with the number 0.0 when absent; nil for an empty name or when
// memory runs out.
ScriptVariable* FindOrAddScriptVariable(WideView name);
// The number, and with a non-empty text the text as the value. A nil
// variable is ignored by every setter.
void SetScriptVariableValue(ScriptVariable* variable, double number, WideView text);
void SetScriptVariableNumber(ScriptVariable* variable, double number);
void SetScriptVariableText(ScriptVariable* variable, WideView text);
// A copy of the matrix, with the stamp and linked cell given
// (kScriptVariableUnlinked for none); false, the variable unchanged, when
// the copy cannot be had. The variable's own matrix may be passed.
bool SetScriptVariableMatrix(ScriptVariable* variable, const MatrixValue* matrix, uint64_t stamp,
                             int32_t column, int32_t row);
// The variable takes the matrix itself (no copy); nil is refused.
bool AdoptScriptVariableMatrix(ScriptVariable* variable, MatrixValue* matrix);
// After the holder changed the variable's matrix in place.
void NoteScriptVariableMatrixChanged(ScriptVariable* variable);
void SetScriptVariableComplex(ScriptVariable* variable, const ComplexNumber& complex);
// No number, no text, kind text; the link cleared. The machine's service.
void ClearScriptVariableValue(ScriptVariable* variable);
// By name: the value cleared, the variable kept; nil when there is none.
ScriptVariable* ClearScriptVariable(WideView name);
bool DeleteScriptVariable(WideView name);
// A new variable at the head of the list, number 0.0, even when one of
// that name exists (it then stands behind the new one); nil for an empty
// name or when memory runs out. The workspace file's reader.
ScriptVariable* AddScriptVariable(WideView name);
// The identifier of the variable's row in the workspace list.
uint32_t ScriptVariableListItem(const ScriptVariable* variable);
// The workspace list's own: the identifier of the row it gave the variable.
void SetScriptVariableListItem(ScriptVariable* variable, uint32_t item);
void ClearAllScriptVariables();

// The list in order, newest first.
ScriptVariable* FirstScriptVariable();
ScriptVariable* NextScriptVariable(const ScriptVariable* variable);
WideView ScriptVariableName(const ScriptVariable* variable);
// Advanced whenever a variable is added or removed: a compiled name may
// then compile differently.
uint64_t ScriptVariableListGeneration();

void SetFormulaX(double x);
double GetFormulaX();

// What the formula language reads of the workspace, for the program's
// wiring to hand over: the variables record with the user-function calls
// and SCRIPT{ runs, and the variable lookup, the name rule, the function
// lookup and the X value added to the compiler's record.
struct FormulaCompilerServices;
ScriptVariableServices WorkspaceVariableServices();
void AddScriptCompilerServices(FormulaCompilerServices& services);

// Module initialiser: the list empty, X at 0.0.
void InitScriptVariables();
