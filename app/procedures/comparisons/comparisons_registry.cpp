#include "app/procedures/comparisons/comparisons_registry.h"

#include "app/procedures/comparisons/multiple_method_comparison.h"
#include "app/procedures/comparisons/partial_correlation.h"
#include "lang/framework_ids.h"

namespace {

// entry name, menu command and variant, script keyword, registrar, run
// entry, follow-up link and its entry, descriptor.
constexpr ProcedureRegistryRow kRows[] = {
    {"RunPartialCorrelation", ID_STATISTICS_PARTIAL_CORRELATION, 0, u"PARTIALCORRELATION",
     "RegisterPartialCorrelation", RegisterPartialCorrelation, FromScriptEntry<RunPartialCorrelation>, 0, nullptr,
     &kPartialCorrelationSpec},
    {"RunMultipleMethodComparison", ID_STATISTICS_COMPARISON_OF_MULTIPLE_METHODS, 0, nullptr,
     "RegisterMultipleMethodComparison", RegisterMultipleMethodComparison,
     FromScriptEntry<RunMultipleMethodComparison>, 0, nullptr, &kMultipleMethodComparisonSpec},
};

constexpr ProcedureFamily kFamily =
    MakeProcedureFamily("meta-analysis, comparison tables and nonlinear regression", kRows);

} // namespace

const ProcedureFamily& ComparisonProcedures() { return kFamily; }
