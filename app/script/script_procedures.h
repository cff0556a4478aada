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
// A value is read as its parameter's kind, and a value that does not fit
// its kind is never an error: one pair of matching quotes around it is
// removed; a boolean is "YES", "TRUE" or "1" for true, "NO", "FALSE" or
// "0" for false, ignoring case, else true exactly when it reads as the
// number 1; an integer is the number plus 0.4999 truncated toward zero; a
// text that is no number reads as 0; a word of a choice list matches when
// the upper-case value begins with it, and no match gives the list's
// fallback.
//
// The record is never emptied between lines: a parameter a script set for
// one procedure holds for every later one until it is set again. A run
// entry dispatched here is called with fromScript true and never opens a
// dialog.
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
    // Bit set: "GRUBBS" sets bit 0..3 by its choice (NO 0, LEFT 1, RIGHT 2,
    // DOUBLE 3), "OUTLIERSTUKEY" true bit 4, "GENERALIZEDESDTEST" true bit
    // 5; no parameter clears a bit. Default 16.
    uint32_t* outlierMethods;
    uint32_t* outlierLevelIndex;   // "GRUBBSALPHA", 0..7; default 1
    uint32_t* maxOutliers;         // "MAXOUTLIERS"; default 10
    uint16_t* rankCoefficients;    // "RANKCOEFFICIENTS": SPEARMAN 1, KENDALL 2, BOTH 3; default 1
    // Replications and seed: "BOOTSTRAPLOOPS" and "RANDOMNRSEED" set all
    // four procedures' pairs alike.
    uint32_t* rankBootstrap;           // [2]; default 500, 978
    uint32_t* referenceBootstrap;      // [2]; default 10000, 978
    uint32_t* responsivenessBootstrap; // [2]; default 1000, 978
    // "PAIRED" (also "COMPLETECASESONLY") and "FIRSTMINUSSECOND": the two
    // remembered flags of responsiveness, defaults 1 and 0; the line's
    // arguments keep them as well.
    uint8_t* responsivenessPaired;
    uint8_t* responsivenessFirstMinusSecond;
    int32_t* rocReplications;          // default 1000
    int32_t* rocSeed;                  // default 978
    uint8_t* cvDuplicatesMethod;   // "CVFROMDUPLICATES"; default 1
};
// Points the parameters at the program's settings; a member left none
// keeps this module's own copy.
void SetScriptSettingTargets(const ScriptSettingTargets& targets);
// The targets in use (for the tests and the wiring check).
const ScriptSettingTargets& GetScriptSettingTargets();
// Sets this module's own copies back to their defaults.
void ResetOwnScriptSettings();

// One parameter: its keyword (upper or lower case, with or without the
// "P." a script writes before it) and its value text. Makes the
// ScriptArguments record on first use. False, nothing stored, for a name
// that is no parameter of these procedures or when memory ran out.
bool SetScriptParameter(WideView name, WideView value);
// Whether a script's assignment target names a parameter: "P." and a
// name SetScriptParameter takes, in any case. Stores nothing.
bool IsScriptParameterName(WideView name);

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
// Runs the procedure filed under the keyword (ignoring case) with
// fromScript true. The record is left as the line's parameters made it
// (absent when no parameter was ever set, so the run goes on with its
// empty parameter record). The caller ends the long operation, as after a
// menu command.
ScriptDispatchResult DispatchScriptProcedure(WideView keyword);
