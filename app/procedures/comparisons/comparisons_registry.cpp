#include "app/procedures/comparisons/comparisons_registry.h"

#include "app/procedures/comparisons/nonlinear_regression.h"
#include "app/procedures/comparisons/partial_correlation.h"
#include "lang/framework_ids.h"

namespace {

// entry name, menu command and variant, script keyword, registrar, run
// entry, follow-up link and its entry, descriptor.
constexpr ProcedureRegistryRow kRows[] = {
    {"RunPartialCorrelation", ID_STATISTICS_PARTIAL_CORRELATION, 0, u"PARTIALCORRELATION",
     "RegisterPartialCorrelation", RegisterPartialCorrelation, FromScriptEntry<RunPartialCorrelation>, 0, nullptr,
     &kPartialCorrelationSpec},
    {"RunNonlinearRegression", 0, 0, u"NONLINEARREGRESSION", "RegisterNonlinearRegression", RegisterNonlinearRegression,
     FromScriptEntry<RunNonlinearRegression>, 0, nullptr, &kNonlinearRegressionSpec},
};

constexpr ProcedureFamily kFamily =
    MakeProcedureFamily("meta-analysis, comparison tables and nonlinear regression", kRows);

} // namespace

const ProcedureFamily& ComparisonProcedures() { return kFamily; }
