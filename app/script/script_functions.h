// Functions written in the script language: function name(a, b) { body }.
// A function is its upper-cased name, its parameter names and its body text
// (braces included). A call binds each argument to a workspace variable
// named like its parameter, runs the body as a nested run and removes those
// variables again; the value of the body's return statement is the result.
//
// The list runs newest first, so the latest definition of a name is the one
// found; older ones stay behind it until deleted. Every definition a script
// makes is temporary: it lives until the end of the next editor run.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/formula/machine_services.h"
#include "app/script/script_interpreter.h"

// Names and parameter names are kept whole up to this length; a longer one
// is refused rather than cut, so that two long names never meet.
constexpr uint32_t kUserFunctionNameLength = 31;
// The formula compiler holds a parameter count in one byte.
constexpr int32_t kMaxUserFunctionParameters = 255;

struct UserFunction;

// false when memory runs out; the name and parameters as given (the caller
// checked them).
bool DefineUserFunction(WideView name, WideView body, int32_t parameterCount,
                        const WideView* parameterNames, bool temporary);
// The count is 0 when there is no such function.
bool FindUserFunction(WideView name, int32_t& parameterCount);
// false when there is no such function, or when its body ended on an error
// or a stop; a body that ends by return, exit or at its end answers true.
bool CallUserFunction(WideView name, const UserFunctionValue* arguments, int32_t count,
                      UserFunctionValue& result);
bool DeleteUserFunction(WideView name);
void FreeTemporaryUserFunctions();
uint32_t CountUserFunctions();

// A SCRIPT{ block's text, braces included, as a nested run; false when it
// ended on an error or a stop.
bool RunScriptText(WideView text, int32_t length, UserFunctionValue& result);

// The statements; the executor calls them at the keyword.
void ExecuteFunctionDefinition(ScriptBlock& block);
// false, the position unchanged, when the statement is no call of a known
// function.
bool ExecuteFunctionCall(ScriptBlock& block);
void ExecuteReturnStatement(ScriptBlock& block);

// Splits a parameter text at commas, list separators and blanks; raises 31
// for an empty name and 32 for an invalid one (at position + its offset).
// The names are written into names (count entries).
bool SplitParameterNames(WideView text, int32_t position, NameString* names, int32_t count);

// What the formula language reads: the compiler's lookup (a count above 255
// cannot arise, definitions refuse it) and the machine's calls.
bool FindUserFunctionForCompiler(WideView name, uint8_t& parameterCount);

// The list empty.
void InitUserFunctionsModule();
