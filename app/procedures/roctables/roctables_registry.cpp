#include "app/procedures/roctables/roctables_registry.h"

#include "app/procedures/roctables/multi_variable_tables.h"
#include "app/procedures/roctables/roc_curve_analysis.h"
#include "lang/framework_ids.h"

namespace {

// A menu entry that takes neither the script flag nor a variant.
template <void (*F)()>
void MenuEntry(bool, int32_t)
{
    F();
}

// entry name, menu command and variant, script keyword, registrar, run
// entry, follow-up link and its entry, descriptor.
constexpr ProcedureRegistryRow kRows[] = {
    // The tables by category: the summary statistics table from the menu
    // (no script keyword reaches it) and the re-run of all three types; the
    // correlation table and the frequency tables keep their menus' notices.
    {"RunSummaryTable", ID_STATISTICS_SUMMARY_STATISTICS_BY_CATEGORY, 0, nullptr, "RegisterMultiVariableTables",
     RegisterMultiVariableTables, MenuEntry<RunSummaryTable>, 0, nullptr, &kSummaryTableSpec},
    // ROC curve analysis.
    {"RunRocCurveAnalysis", ID_STATISTICS_ROC_CURVE_ANALYSIS, 0, u"ROCC", "RegisterRocCurveAnalysis",
     RegisterRocCurveAnalysis, FromScriptEntry<RunRocCurveAnalysis>, 0, nullptr, &kRocCurveAnalysisSpec},
};

constexpr ProcedureFamily kFamily = MakeProcedureFamily("ROC curves, tables and reliability tests", kRows);

} // namespace

const ProcedureFamily& RocTableProcedures() { return kFamily; }
