#include "app/procedures/roctables/roctables_registry.h"

#include "app/procedures/roctables/multi_variable_tables.h"
#include "app/procedures/roctables/roc_curve_analysis.h"
#include "lang/framework_ids.h"

namespace {

// entry name, menu command and variant, script keyword, registrar, run
// entry, follow-up link and its entry, descriptor.
constexpr ProcedureRegistryRow kRows[] = {
    // The tables by category: only their re-run is filed so far; their menu
    // commands answer that they are not available until the dialog lands.
    {"RerunMultiVariableTable", 0, 0, nullptr, "RegisterMultiVariableTables", RegisterMultiVariableTables, nullptr, 0,
     nullptr, nullptr},
    // ROC curve analysis.
    {"RunRocCurveAnalysis", ID_STATISTICS_ROC_CURVE_ANALYSIS, 0, u"ROCC", "RegisterRocCurveAnalysis",
     RegisterRocCurveAnalysis, FromScriptEntry<RunRocCurveAnalysis>, 0, nullptr, &kRocCurveAnalysisSpec},
};

constexpr ProcedureFamily kFamily = MakeProcedureFamily("ROC curves, tables and reliability tests", kRows);

} // namespace

const ProcedureFamily& RocTableProcedures() { return kFamily; }
