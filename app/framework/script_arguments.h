// The script argument record: what the procedure parameters of scripts
// ("P." and a keyword, app/script/script_parameters.h) leave for the run
// entries of the procedures, read when an entry is called with fromScript
// true. Only the texts and script-only values live here; the parameters of
// remembered settings write the options themselves.
//
// One record for the whole process. It does not exist until the first
// parameter a script sets makes it (CurrentScriptArguments is none until
// then, and an entry reads nothing), and nothing empties it afterwards: a
// parameter holds for every later procedure, from any script, until it is
// set again. Keywords that share a field are aliases: the last one set
// wins.
//
// The record sits below the procedures so that every run entry can read
// it.
#pragma once

#include "platform/types.h"

#include <cstdint>

#include "app/base/bounded_strings.h"

// A counted text of the record: its length (at most 263 characters), then
// the characters and a terminating zero. A field holds none until its first
// assignment; an empty assignment gives a text of length 0, never none.
constexpr uint32_t kScriptTextLength = 263;
struct ScriptText
{
    uint64_t length;
    WCHAR characters[kScriptTextLength + 1];
};

constexpr int32_t kScriptVariableListSize = 25; // the last entry is never set
constexpr int32_t kScriptParameterValueCount = 6;

// The fields in their order, with the keywords that set them (see
// app/script/script_parameters.cpp for the whole table).
struct ScriptArguments
{
    const ScriptText* Variable1; // VARIABLE, VARIABLEX, VARIABLE1, TIME
    const ScriptText* Variable2; // VARIABLEY, VARIABLE2, ENDPOINT
    const ScriptText* Variable3; // VARIABLE3
    const ScriptText* Filter1;   // FILTER, FILTERX, FILTER1
    const ScriptText* Filter2;   // FILTERY, FILTER2
    const ScriptText* Factor1;   // SUBGROUPS, FACTOR, FACTOR1
    const ScriptText* Factor2;   // FACTOR2
    const ScriptText* Formula;   // FORMULA, FNCT, EQUATION
    const ScriptText* Weights;   // WEIGHTS
    // Entry n (1..24, index n - 1) by COVARIATEn, entries 1..6 also by
    // PARAMNAME0..5; the 25th is never set, so a reader walking the list to
    // its first none reads 24 names at most.
    const ScriptText* VariableList[kScriptVariableListSize];
    // Entry n + 1 (index n) by PARAMVALn (n = 0..5): the right-hand side as
    // written.
    const ScriptText* ParameterValues[kScriptParameterValueCount];
    double XMin; // -1
    double XMax; // 1
    double YMin;
    double YMax;
    uint8_t LogX; // LOG, LOGX, LOGTRANSFORMATION, LOGTRANSFORMATIONX
    uint8_t LogY; // LOGY, LOGTRANSFORMATIONY
    uint8_t AutoY;
    int32_t GraphType;
    uint8_t Notched; // MGRAPH_NOTCHED
    uint8_t Markers; // MGRAPH_MARKERS
    int32_t BarType; // MGRAPH_BARTYPE
    double TestValue;
    double Prevalence;             // ROCC_PREVALENCE
    uint8_t PrevalenceRatio;       // ROCC_PREVALENCERATIO
    uint8_t ListSensSpec;          // ROCC_LISTSENSSPEC
    uint8_t ListLikelihoodRatios;  // ROCC_LISTLRATIOS
    uint8_t ListPredictiveValues;  // ROCC_LISTPREDICT
    uint8_t LinearTrend;
    uint8_t NoGraph; // SURVIVALGRAPH NONE
    uint8_t Preview;
    double Lambda;
    double Shift;
    int32_t Legend;
    int32_t ControlChartType; // CTRL_TYPE plus 1
    int32_t ControlN;         // CTRL_N
    int32_t Rule12N;          // CTRL_RULE12N
    // CTRL_MEAN, CTRL_SD; the third and fourth have no keyword.
    double Numbers[4];
    // CTRL_APPLYRULES, CTRL_RULE12S, CTRL_RULE13S, CTRL_RULE22S,
    // CTRL_RULE41S, CTRL_RULE12X.
    uint8_t Rules[6];
    // CTRL_UCLIM, CTRL_UWLIM, CTRL_REFVAL, CTRL_LWLIM, CTRL_LCLIM.
    double ControlLimits[5];
};

// The record, or none before the first parameter of the process.
const ScriptArguments* CurrentScriptArguments();
// The record, made with its initial values when it does not exist yet;
// none only when memory ran out.
ScriptArguments* EnsureScriptArguments();
// Stores a text into a text field of the record (which must exist): the
// text up to its first zero, cut to 263 characters, in a block of its own;
// the field's previous block goes. False, the field unchanged, when memory
// ran out.
bool SetScriptArgumentText(const ScriptText*& field, WideView text);
// The one reader of the entries: copies the text of a field into their
// 264-character name slot (cut to the slot, terminated); true when it
// copied, false, the slot unchanged, for a field that was never set.
bool CopyScriptText(WideSpan slot, const ScriptText* text);
// The script's variable list (COVARIATE1, 2, ...) into the first count name
// slots, each as CopyScriptText copies it; an entry never set leaves its
// slot unchanged. Nothing while no script argument record exists.
void CopyScriptVariableList(WCHAR (*names)[kNameCapacity], int32_t count);

// For the tests and the headless runs, which start each case from no
// parameters: empties the record (texts freed, initial values) or frees it
// (absent again afterwards). A script never does either.
void ClearScriptArguments();
void FreeScriptArguments();
