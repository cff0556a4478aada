// The script's procedure lines: the parameters of a line and the dispatch
// of its keyword to the procedure's run entry.
//
// A procedure line is a keyword and parameters NAME=value. The interpreter
// (and a headless run, which does exactly what a script line does) calls
// SetScriptParameter for each parameter, then DispatchScriptProcedure with
// the keyword. Parameters of the line's own (variables, filters, flags, the
// test value) go into the ScriptArguments record; parameters of remembered
// settings (the normality test, the t-test variant, the means of the
// summary statistics, the outlier methods, the rank coefficients, the
// bootstrap) write those settings directly, so that they hold for later
// runs and preset later dialogs.
//
// Names and word values are compared after conversion to upper case.
// Booleans are "YES", "TRUE", "ON" or a number other than 0 for true and
// "NO", "FALSE", "OFF" or 0 for false. A run entry dispatched here is
// called with fromScript true and never opens a dialog.
#pragma once

#include "app/base/bounded_strings.h"
#include "app/framework/script_arguments.h"

#include <cstdint>

// The remembered settings that script parameters write. The program points
// each at its field of the options at start-up; until then (and in tests)
// each points at a copy of this module's own holding the option's default.
struct ScriptSettingTargets
{
    uint16_t* normalityTest;       // "NORMALITYTEST": 0 none .. 5; default 3
    uint32_t* tTestVariant;        // "EQUALVARIANCE": NO 0, YES 1, AUTO 2, BOTH 3; default 0
    uint8_t* trimmedMeanOn;        // "TRIMMEDMEAN", and 0 < "TRIMMEDMEANPERCENTAGE" < 100
    uint32_t* trimPercent;         // "TRIMMEDMEANPERCENTAGE"; default 10
    uint8_t* geometricMeanOn;      // "GEOMETRICMEAN"
    uint8_t* harmonicMeanOn;       // "HARMONICMEAN"
    uint32_t* outlierMethods;      // bit set: Grubbs 2, 4, 8 (1 for NO), Tukey 16, generalised ESD 32; default 16
    uint32_t* outlierLevelIndex;   // "GRUBBSALPHA", 0..7; default 1
    uint32_t* maxOutliers;         // "MAXOUTLIERS"; default 10
    uint16_t* rankCoefficients;    // "RANKCOEFFICIENTS": SPEARMAN 1, KENDALL 2, BOTH 3; default 1
    uint32_t* rankBootstrap;       // [2] replications, seed; default 500, 978
    uint32_t* responsivenessBootstrap; // [2]; default 1000, 978
    uint8_t* cvDuplicatesMethod;   // "CVFROMDUPLICATES"; default 1
};
// Points the parameters at the program's settings; a member left none
// keeps this module's own copy.
void SetScriptSettingTargets(const ScriptSettingTargets& targets);
// The targets in use (for the tests and the wiring check).
const ScriptSettingTargets& GetScriptSettingTargets();
// Sets this module's own copies back to their defaults.
void ResetOwnScriptSettings();

enum class ScriptParameterResult
{
    kApplied,
    kUnknownName,
    kBadValue,    // a number parameter whose value is no number, or out of range: nothing changed
    kOutOfMemory, // the record or a text could not be made: nothing changed
};
// One parameter of the procedure line. Makes the ScriptArguments record on
// first use. "BOOTSTRAPLOOPS" and "RANDOMNRSEED" set the bootstrap of rank
// correlation and of responsiveness, the two procedures that read them.
ScriptParameterResult SetScriptParameter(WideView name, WideView value);

// A procedure's run entry as the dispatcher calls it.
using ScriptProcedureEntry = void (*)(bool fromScript);

enum class ScriptDispatchResult
{
    kRan,
    kUnknownKeyword,
    // A keyword of the language whose procedure is not built yet: nothing
    // ran, and the caller says so.
    kNotAvailable,
};
// Files the run entry under the keyword (upper case); a keyword not yet in
// the table is added (a test's own procedure). Null empties the slot. False
// when the keyword is empty or the table is full.
bool RegisterScriptProcedure(const char* keyword, ScriptProcedureEntry entry);
// Whether the keyword is one of the language's procedure keywords (filled
// or not) or a registered one.
bool IsScriptProcedureKeyword(WideView keyword);
// Runs the procedure filed under the keyword with fromScript true, after
// making the ScriptArguments record if no parameter did; empties the
// record's line fields afterwards whatever happened. The caller ends the
// long operation, as after a menu command.
ScriptDispatchResult DispatchScriptProcedure(WideView keyword);
