// The procedure statement of scripts: "proc=KEYWORD;" (also "proc KEYWORD;",
// "proc2=" and "p.proc2="), after the parameters were assigned (P.NAME =
// value, app/script/script_parameters.h). The keyword is looked up in the
// language's table of 56 procedure keywords, compared whole and ignoring
// case, and the row's run entry is called with the from-script flag on:
// the entry takes its names from the script argument record, opens no
// dialog and shows its report or graph as from the menu.
//
// Each run entry is filed here when its procedure is built; a keyword whose
// entry is not filed yet stops the script with 43 "Procedure not available
// yet", never passing for done. A keyword of no row is 999 "Unknown
// command".
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/script/script_interpreter.h"

// The run entries of the table, one per procedure routine (a routine that
// serves several keywords takes the row's argument: paired 1 or 0, the
// meta-analysis kind, the multiple variables graph's mode).
enum class ScriptRunEntry : uint8_t {
    SummaryStatistics,
    OutlierDetection,
    Histogram,
    CumulativeFrequencyDistribution,
    NormalPlot,
    BoxAndWhiskerPlot,
    Correlation,
    RankCorrelation,
    ScatterDiagram,
    RegressionPlot,
    Regression,
    PartialCorrelation,
    MultipleRegression,
    LogisticRegression,
    ProbitRegression,
    OneSampleTTest,
    TTest,
    SignedRankSumTest,
    MannWhitneyWilcoxonTest,
    FTest,
    OneWayAnova,
    TwoWayAnova,
    Ancova,
    RepeatedMeasuresAnova,
    KruskalWallisTest,
    FriedmanTest,
    ChiSquaredTest,
    FisherExactTest,
    McNemarTest,
    CochranQTest,
    CronbachAlpha,
    IntraclassCorrelation,
    ConcordanceCorrelation,
    Kappa,
    RelativeRiskAndOddsRatio,
    BlandAltmanPlot,
    PassingBablokRegression,
    MountainPlot,
    FrequencyChart,
    RocCurveAnalysis,
    RocCurveComparison,
    FunctionPlot,
    KaplanMeierSurvival,
    CoxRegression,
    ReferenceInterval,
    ControlChart,
    MetaAnalysis,
    CoefficientOfVariationFromDuplicates,
    Responsiveness,
    PolarPlot,
    MultipleLineGraph,
    NonlinearRegression,
    // The members of the multiple graph family (MULTIBOXWHISKER and
    // MULTIBARGRAPH run them by P.GRAPHTYPE 0 to 3).
    MultipleComparisonGraph,
    ClusteredMultipleComparisonGraph,
    MultipleVariablesGraph,
    ClusteredMultipleVariablesGraph,
    Count
};

// A run entry as the statement calls it: fromScript (always true here) and
// the row's further argument (0 when the row has none).
using ScriptProcedureEntry = void (*)(bool fromScript, int32_t argument);
// Files the entry (null empties it again).
void SetScriptRunEntry(ScriptRunEntry entry, ScriptProcedureEntry routine);
ScriptProcedureEntry GetScriptRunEntry(ScriptRunEntry entry);

// The table, for the tests: the number of rows and row i's keyword, run
// entry and further argument.
struct ScriptProcedureRow {
    std::u16string_view keyword;
    ScriptRunEntry entry;
    int32_t argument;
};
uint32_t CountScriptProcedureRows();
const ScriptProcedureRow& GetScriptProcedureRow(uint32_t index);
// The row of a keyword (whole, ignoring case), or none.
const ScriptProcedureRow* FindScriptProcedureRow(WideView keyword);

// The statement, with the position behind "proc=" (or "proc" and one
// delimiter, "proc2=", "p.proc2=").
void ExecuteProcStatement(ScriptBlock& block);

// MULTIBOXWHISKER (member 1) and MULTIBARGRAPH (member: the record's bar
// type): the style word 2^member, plus 64 with MGRAPH_MARKERS and 4 with
// MGRAPH_NOTCHED, replaces the multiple graphs' remembered style, then the
// member that P.GRAPHTYPE names (0 to 3) runs; another graph type runs
// nothing. A member outside 0..15 runs nothing and raises 6 "Invalid
// argument" at position.
void RunMultipleGraphFamily(int32_t member, int32_t position);
