// The arguments of the script's procedure line being executed: what a
// procedure's run entry reads when it is called with fromScript true.
//
// The record does not exist until the first parameter a script sets makes
// it; a run entry called with fromScript true before that goes on with its
// empty parameter record. The script's parameter setter
// (app/script/script_procedures.h) fills it, and nothing empties it
// between lines: a parameter holds for every later procedure until it is
// set again.
//
// The record sits below the procedures so that every run entry can read
// it; the parameters that set remembered settings write the options
// directly instead and are not held here.
#pragma once

#include "platform/types.h"

#include <cstdint>

// A counted UTF-16 text of a procedure line, not cut: the run entry cuts it
// to its slot (263 characters) when it copies it.
struct ScriptText
{
    uint32_t length;
    const WCHAR* characters; // length units, not terminated
};

struct ScriptArguments
{
    // Each none when the line did not give it.
    const ScriptText* firstVariable;  // "VARIABLEX", "VARIABLE1", "VARIABLE", "TIME"
    const ScriptText* secondVariable; // "VARIABLEY", "VARIABLE2", "ENDPOINT"
    const ScriptText* thirdVariable;  // "VARIABLE3", "SUBGROUPS"
    const ScriptText* firstFilter;    // "FILTER", "FILTERX", "FILTER1"
    const ScriptText* secondFilter;   // "FILTER2", "FILTERY"
    // Boolean option bytes, 0 or 1; 0 when not given.
    uint8_t firstLog;         // "LOGX", "LOGTRANSFORMATIONX", "LOG", "LOGTRANSFORMATION"
    uint8_t secondLog;        // "LOGY", "LOGTRANSFORMATIONY"
    uint8_t paired;           // "PAIRED", "COMPLETECASESONLY"
    uint8_t firstMinusSecond; // "FIRSTMINUSSECOND"
    // "TESTVALUE"; 0 when not given (the menu's test value too).
    double testValue;
    // "CTRL_MEAN"; kMissingReal when not given.
    double controlMean;
};

// The record, or none before the first procedure line.
const ScriptArguments* CurrentScriptArguments();
// The record, made (empty) when it does not exist yet; none only when
// memory ran out.
ScriptArguments* EnsureScriptArguments();
// Gives a text field of the record its own copy of the units (any earlier
// text of the field goes); false, the field unchanged, when memory ran out.
// field must point at one of the record's five text fields.
bool SetScriptArgumentText(const ScriptText* ScriptArguments::*field, const WCHAR* units, uint32_t length);
// Empties the record: texts gone, flags 0, the test value 0 and CTRL_MEAN
// missing. The record stays. (A headless run starts each line from it.)
void ClearScriptArguments();
// Frees the record (the program's end, a test's tear-down); it is absent
// again afterwards.
void FreeScriptArguments();
