// The procedure parameters of scripts: an assignment (or input) whose
// target is "P." and a keyword, such as P.VARIABLE = "Weight" or
// P.BOOTSTRAPLOOPS = 2000, before the procedure line that uses it.
//
// A target is a parameter name when, upper-cased, it begins with "P." and
// the rest begins with a keyword of the table (app/script/script_parameters
// .cpp, in matching order: a keyword that begins another stands after it, so
// P.VARIABLES is VARIABLE, and TIMEZONE, first, is no parameter at all).
// The keyword gives a code (1000 to 8020); aliases share theirs.
//
// A parameter goes to one of three places: the script argument record
// (app/framework/script_arguments.h: names, filters, script-only values),
// a remembered procedure setting of the options, which then holds for
// later runs from the menu too and is saved with the options, or a program
// setting (app/script/parameter_values.h). A value that does not fit its
// kind is never an error: a boolean that is neither a word of its list nor
// the number 1 is false, a number that is no number is 0, a choice word in
// no list position is the list's fallback.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/framework/script_settings.h"

// A parameter keyword's number: 1000 to 8020, grouped by hundreds (texts;
// graphs; descriptive statistics, tests and regression; lists; tables,
// survival and meta-analysis; ...; program settings 7000 to 7036); 0 for a
// name that is no parameter.
using ParameterCode = uint32_t;

// The largest double: the value number when none was given (the input
// statement), so that the text is read as a number.
constexpr double kNoParameterNumber = 1.7976931348623157e308;

// The code of a parameter name, 0 when it is none.
ParameterCode GetParameterCode(WideView name);
bool IsParameterName(WideView name, ParameterCode& code);

// Stores one parameter: the value text (at most 263 characters, one pair
// of matching quotes around it removed), the value number
// (kNoParameterNumber: read the text) and the right-hand side as written
// (the assignment puts "=" before it; the input statement passes its line
// alone). True when stored; false when the code has no handler
// (IMPORTSQLTABLE), when the argument record cannot be made or when a
// program setting the value names cannot be reached.
bool SetScriptParameter(ParameterCode code, WideView valueText, double valueNumber, WideView rightHandText);

// The readers of the value being stored (the one SetScriptParameter is
// working on); outside a store they read an empty value.
bool ReadParameterBoolean();
int64_t ReadParameterInteger();
double ReadParameterReal();
// The value text, quotes removed: what a choice list reads.
WideView CurrentParameterText();


