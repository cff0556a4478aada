#include "app/procedures/regression/regression_registry.h"

#include "app/procedures/regression/multiple_regression.h"
#include "app/procedures/regression/logistic_regression.h"
#include "lang/framework_ids.h"

namespace {

// entry name, menu command and variant, script keyword, registrar, run
// entry, follow-up link and its entry, descriptor.
constexpr ProcedureRegistryRow kRows[] = {
    {"RunMultipleRegression", ID_STATISTICS_MULTIPLE_REGRESSION, 0, u"MULTIREGRESSION", "RegisterMultipleRegression",
     RegisterMultipleRegression, FromScriptEntry<RunMultipleRegression>, 0, nullptr, &kMultipleRegressionSpec},
    // Logistic and probit regression: one registrar files both re-runs.
    {"RunLogisticRegression", ID_STATISTICS_LOGISTIC_REGRESSION, 0, u"LOGISTICREGRESSION", "RegisterLogisticRegression",
     RegisterLogisticRegression, FromScriptEntry<RunLogisticRegression>, 0, nullptr, &kLogisticRegressionSpec},
    {"RunProbitRegression", ID_STATISTICS_PROBIT_REGRESSION, 0, u"PROBITREGRESSION", nullptr, nullptr,
     FromScriptEntry<RunProbitRegression>, 0, nullptr, &kProbitRegressionSpec},
};

constexpr ProcedureFamily kFamily = MakeProcedureFamily("regression and survival models", kRows);

} // namespace

const ProcedureFamily& RegressionProcedures() { return kFamily; }
