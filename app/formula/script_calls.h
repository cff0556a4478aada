// The three instructions that reach out of a formula: a call of a function
// the user's scripts defined, a SCRIPT{ block whose text runs as script, and
// the current value of a parameter of the model being fitted. The script
// language answers the first two through its services (machine_services.h);
// the parameters come from the model-parameter table of the nonlinear
// regression.
//
// A SCRIPT{ block runs only in a document this program made, or one the
// user has chosen to trust: a document read from a file could otherwise run
// any script the moment its cells are shown. The flag is set for a new
// document and cleared by whoever opens one from a file; the question that
// trusts such a document sets it again.
#pragma once

#include "app/formula/formula_machine.h"
#include "app/formula/machine_services.h"

void SetDocumentScriptsTrusted(bool trusted);
bool DocumentScriptsTrusted();

// Opcode 230: count, name, then the arguments. The arguments go to the
// script language in written order; its result is pushed by its kind. A
// function that does not exist or does not complete fails the run.
void CallUserFunctionOp(FormulaContext& context);
// Opcode 231: the block's text (braces included) runs as script and its
// result is pushed by its kind; a block that sets no result gives the
// empty text.
void RunScriptBlockOp(FormulaContext& context);
// Opcode 38: the current value of the parameter; an index outside the
// table fails the run.
void PushModelParameter(FormulaContext& context);

// Frees the record's matrix and zeroes it.
void ClearUserFunctionValue(UserFunctionValue& value);

void RegisterScriptCallFunctions();
