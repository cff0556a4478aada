#include "app/procedures/roctables/roctables_registry.h"

#include "app/procedures/roctables/cochran_q_test.h"
#include "app/procedures/roctables/criterion_plot.h"
#include "app/procedures/roctables/cronbach_alpha.h"
#include "app/procedures/roctables/dot_diagram.h"
#include "app/procedures/roctables/independent_roc_comparison.h"
#include "app/procedures/roctables/multi_variable_tables.h"
#include "app/procedures/roctables/roc_curve_analysis.h"
#include "app/procedures/roctables/roc_curve_comparison.h"
#include "app/procedures/roctables/serial_measurements.h"
#include "lang/framework_ids.h"

namespace {

// A menu command whose entry takes no argument.
template <void (*F)()>
void MenuOnlyEntry(bool, int32_t)
{
    F();
}

// entry name, menu command and variant, script keyword, registrar, run
// entry, follow-up link and its entry, descriptor.
constexpr ProcedureRegistryRow kRows[] = {
    // The tables by category: the summary statistics table from the menu
    // (no script keyword reaches it) and the re-run of all three types.
    {"RunSummaryTable", ID_STATISTICS_SUMMARY_STATISTICS_BY_CATEGORY, 0, nullptr, "RegisterMultiVariableTables",
     RegisterMultiVariableTables, MenuOnlyEntry<RunSummaryTable>, 0, nullptr, &kSummaryTableSpec},
    // The correlation table, from the menu only; its re-run is the module's.
    {"RunCorrelationTable", ID_STATISTICS_CORRELATION_TABLE, 0, nullptr, nullptr, nullptr,
     MenuOnlyEntry<RunCorrelationTable>, 0, nullptr, &kCorrelationTableSpec},
    // The multiple frequency tables, from the menu only; the re-run is the module's.
    {"RunMultipleFrequencyTables", ID_STATISTICS_FREQUENCY_TABLES_BY_CATEGORY, 0, nullptr, nullptr, nullptr,
     MenuOnlyEntry<RunMultipleFrequencyTables>, 0, nullptr, &kMultipleFrequencyTablesSpec},
    // ROC curve analysis.
    {"RunRocCurveAnalysis", ID_STATISTICS_ROC_CURVE_ANALYSIS, 0, u"ROCC", "RegisterRocCurveAnalysis",
     RegisterRocCurveAnalysis, FromScriptEntry<RunRocCurveAnalysis>, 0, nullptr, &kRocCurveAnalysisSpec},
    // Serial measurements: the menu only, no script keyword.
    {"RunSerialMeasurements", ID_STATISTICS_SERIAL_MEASUREMENTS, 0, nullptr, "RegisterSerialMeasurements",
     RegisterSerialMeasurements, MenuOnlyEntry<RunSerialMeasurements>, 0, nullptr, &kSerialMeasurementsSpec},
    // Cochran's Q test and Cronbach's alpha: the menu and a script line.
    {"RunCochranQTest", ID_STATISTICS_COCHRANS_Q_TEST, 0, u"COCHRANQ", "RegisterCochranQTest", RegisterCochranQTest,
     FromScriptEntry<RunCochranQTest>, 0, nullptr, &kCochranQTestSpec},
    {"RunCronbachAlpha", ID_STATISTICS_CRONBACHS_ALPHA, 0, u"CRONBACHALPHA", "RegisterCronbachAlpha",
     RegisterCronbachAlpha, FromScriptEntry<RunCronbachAlpha>, 0, nullptr, &kCronbachAlphaSpec},
    // The comparison of ROC curves: the menu and a script line.
    {"RunRocCurveComparison", ID_STATISTICS_COMPARISON_OF_ROC_CURVES, 0, u"COMPAREROCC", "RegisterRocCurveComparison",
     RegisterRocCurveComparison, FromScriptEntry<RunRocCurveComparison>, 0, nullptr, &kRocCurveComparisonSpec},
    // The comparison of independent ROC curves: the menu only.
    {"RunIndependentRocCurveComparison", ID_STATISTICS_COMPARISON_OF_INDEPENDENT_ROC_CURVES, 0, nullptr,
     "RegisterIndependentRocCurveComparison", RegisterIndependentRocCurveComparison,
     FromScriptEntry<RunIndependentRocCurveComparison>, 0, nullptr, &kIndependentRocComparisonSpec},
    // The interactive dot diagram: the menu only, no script keyword.
    {"RunInteractiveDotDiagram", ID_GRAPHS_INTERACTIVE_DOT_DIAGRAM, 0, nullptr, "RegisterInteractiveDotDiagram",
     RegisterInteractiveDotDiagram, MenuOnlyEntry<RunInteractiveDotDiagram>, 0, nullptr, &kDotDiagramSpec},
    // The plot versus criterion values: the menu only, no script keyword.
    {"RunCriterionValuesPlot", ID_GRAPHS_PLOT_VERSUS_CRITERION_VALUES, 0, nullptr, "RegisterCriterionValuesPlot",
     RegisterCriterionValuesPlot, MenuOnlyEntry<RunCriterionValuesPlot>, 0, nullptr, &kCriterionPlotSpec},
};

constexpr ProcedureFamily kFamily = MakeProcedureFamily("ROC curves, tables and reliability tests", kRows);

} // namespace

const ProcedureFamily& RocTableProcedures() { return kFamily; }
