#include "app/procedures/roctables/roctables_registry.h"

#include "app/procedures/roctables/multi_variable_tables.h"
#include "app/procedures/roctables/roc_curve_analysis.h"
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
    // The tables by category: only their re-run is filed so far; their menu
    // commands answer that they are not available until the dialog lands.
    {"RerunMultiVariableTable", 0, 0, nullptr, "RegisterMultiVariableTables", RegisterMultiVariableTables, nullptr, 0,
     nullptr, nullptr},
    // ROC curve analysis.
    {"RunRocCurveAnalysis", ID_STATISTICS_ROC_CURVE_ANALYSIS, 0, u"ROCC", "RegisterRocCurveAnalysis",
     RegisterRocCurveAnalysis, FromScriptEntry<RunRocCurveAnalysis>, 0, nullptr, &kRocCurveAnalysisSpec},
    // Serial measurements: the menu only, no script keyword.
    {"RunSerialMeasurements", ID_STATISTICS_SERIAL_MEASUREMENTS, 0, nullptr, "RegisterSerialMeasurements",
     RegisterSerialMeasurements, MenuOnlyEntry<RunSerialMeasurements>, 0, nullptr, &kSerialMeasurementsSpec},
};

constexpr ProcedureFamily kFamily = MakeProcedureFamily("ROC curves, tables and reliability tests", kRows);

} // namespace

const ProcedureFamily& RocTableProcedures() { return kFamily; }
