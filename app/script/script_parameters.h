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

// --- the remembered settings the parameters write ---
//
// Each is a field of the options (app/shell/options_area.h), which the
// program's wiring points the slots at; until then (and in the tests) each
// slot is this module's own copy holding the option's default. A value is
// written with the field's own width.
enum class ScriptSetting : uint8_t {
    NormalityTest,              // u16, 3
    TrimPercent,                // u32, 10
    TrimmedMean,                // u8
    HarmonicMean,               // u8
    GeometricMean,              // u8
    HistogramNormalCurve,       // u8
    HistogramRelative,          // u8
    CumulativeNormalCurve,      // u8, 1
    CumulativePolygon,          // u8, 1
    CumulativeAllPoints,        // u8
    BoxPlotAllPoints,           // u8, 1
    BoxPlotVertical,            // u8
    MountainPlotMarks,          // u8, 1
    NormalPlotQq,               // u32
    LineOfEquality,             // u8: regression plot and scatter diagram
    RankCoefficients,           // u16, 1
    RankBootstrapLoops,         // u32, 500
    RankBootstrapSeed,          // u32, 978
    ReferenceBootstrapLoops,    // u32, 10000
    ReferenceBootstrapSeed,     // u32, 978
    ResponsivenessBootstrapLoops, // u32, 1000
    ResponsivenessBootstrapSeed,  // u32, 978
    RocBootstrapLoops,          // i32, 1000
    RocBootstrapSeed,           // i32, 978
    RegressionModel,            // u32, 2
    SelectionMethod,            // u16
    PEnter,                     // f64, 0.05
    PRemove,                    // f64, 0.1
    ReportVif,                  // u8
    ZeroOrderCorrelations,      // u8
    ClassificationCutoff,       // f64, 0.5
    DoseResponsePlot,           // u8, 1
    ProbitBinaryData,           // u8, 1
    DoseResponsePlotMarkers,    // u8
    TTestVariant,               // u32
    AnovaPostHocTest,           // u32, 2
    AnovaAlpha,                 // f64, 0.05
    KruskalWallisAlpha,         // f64, 0.05
    FriedmanAlpha,              // f64, 0.05
    CochranAlpha,               // f64, 0.05
    Jonckheere,                 // u8
    KappaWeighted,              // u8, 1
    KappaWeights,               // u16
    FrequencyChartType,         // u16, 1
    RelativeRisk,               // u8, 1
    OddsRatio,                  // u8, 1
    NumberNeededToTreat,        // u8
    SurvivalConfidenceBand,     // u8
    HundredMinusSurvival,       // u8: Kaplan-Meier and Cox regression
    MarkCensored,               // u8
    NumberAtRiskTable,          // u8
    ForestPlot,                 // u8, 1
    ForestMarkerSizeByWeight,   // u8, 1
    ForestDiamonds,             // u8, 1
    PooledEffects,              // u32: 0 both, 1 fixed only, 2 random only
    ForestRandomWeights,        // u8
    FunnelPlot,                 // u8
    PolarAngleUnit,             // u32, 1
    PolarCounterClockwise,      // u8, 1
    PolarOrientation,           // u32, 1
    PolarConnectPoints,         // u8
    BlandAltmanMethod,          // u16, 1
    BlandAltmanXAxis,           // u32
    BlandAltmanLineOfEquality,  // u8
    BlandAltmanMeanInterval,    // u8
    BlandAltmanLimitIntervals,  // u8
    BlandAltmanRegression,      // u8
    BlandAltmanRegressionInterval, // u8
    CvDuplicatesMethod,         // u8, 1
    PassingBablokScatter,       // u8, 1
    PassingBablokResiduals,     // u8, 1
    PassingBablokPerpendicular, // u8, 1
    PassingBablokByRank,        // u8, 1
    RocShowGraph,               // u8, 1
    RocGraphCi,                 // u8
    RocCriterionList,           // u8, 1
    RocSensSpecCi,              // u8, 1
    RocLikelihoodRatioCi,       // u8
    RocPredictiveValueCi,       // u8
    RocComparisonShowGraph,     // u8, 1
    RocMethod,                  // u32, 1
    RocCiMethod,                // u32
    RocMarkPoints,              // u8
    RocBootstrapYouden,         // u8
    RocSummaryTable,            // u8
    RocOptimalCost,             // u8
    OutlierMethods,             // u32, 16
    OutlierLevelIndex,          // u32, 1
    MaxOutliers,                // u32, 10
    IccModel,                   // u32
    IccType,                    // u32
    CronbachScaleReversal,      // u8, 1
    ResponsivenessPaired,       // u8, 1
    ResponsivenessFirstMinusSecond, // u8
    MultipleLineCompleteCases,  // u8
    MultipleLineType,           // u32, 64
    ReferenceIntervalLevel,     // u16, 1
    ReferenceIntervalSides,     // u16
    FollowClsi,                 // u8, 1
    RobustMethod,               // u8
    BoxCoxTransform,            // u8: reference intervals, both kinds
    ReferenceOutlierTest,       // u32: reference intervals, both kinds
    MultipleGraphStyle,         // u32, 3: the multiple graphs' style word
    MultipleGraphCentre,        // u32, 1: 1 the mean
    MultipleGraphErrorBars,     // u32, 1
    NonlinearTolerance,         // f64, 1e-10
    NonlinearIterations,        // u32, 1000
    NonlinearRegressionPlot,    // u8, 1
    NonlinearResidualsPlot,     // u8, 1
    GraphFontScale,             // u16, 2043
    GraphExponentialNotation,   // u8
    GraphSideMargins,           // u8, 1
    GraphDigitGrouping,         // u8
    Count
};
// The field's width and form: the slot refuses a field of another.
enum class SettingWidth : uint8_t { U8, U16, U32, I32, F64 };
SettingWidth GetScriptSettingWidth(ScriptSetting setting);
// Points the setting at the program's field; false, the slot unchanged,
// when the field's width is not the setting's. Null puts back this
// module's own copy.
bool SetScriptSettingSlot(ScriptSetting setting, uint8_t* field);
bool SetScriptSettingSlot(ScriptSetting setting, uint16_t* field);
bool SetScriptSettingSlot(ScriptSetting setting, uint32_t* field);
bool SetScriptSettingSlot(ScriptSetting setting, int32_t* field);
bool SetScriptSettingSlot(ScriptSetting setting, double* field);
// Whether the slot is the program's field (for the wiring's check).
bool IsScriptSettingConnected(ScriptSetting setting);
// A setting's value as it stands, widened (for the tests and the family
// statement's style word).
double ReadScriptSetting(ScriptSetting setting);
// Writes an integer with the field's width (low bits kept) or a real.
void WriteScriptSetting(ScriptSetting setting, double value);
// This module's own copies back to the defaults.
void ResetOwnScriptSettings();
