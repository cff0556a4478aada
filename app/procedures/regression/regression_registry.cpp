#include "app/procedures/regression/regression_registry.h"

#include "app/procedures/regression/multiple_regression.h"
#include "app/procedures/regression/cox_regression.h"
#include "lang/framework_ids.h"

namespace {

// entry name, menu command and variant, script keyword, registrar, run
// entry, follow-up link and its entry, descriptor.
constexpr ProcedureRegistryRow kRows[] = {
    {"RunMultipleRegression", ID_STATISTICS_MULTIPLE_REGRESSION, 0, u"MULTIREGRESSION", "RegisterMultipleRegression",
     RegisterMultipleRegression, FromScriptEntry<RunMultipleRegression>, 0, nullptr, &kMultipleRegressionSpec},
    {"RunCoxRegression", ID_STATISTICS_COX_PROPORTIONAL_HAZARDS_REGRESSION, 0, u"COXREGRESSION",
     "RegisterCoxRegression", RegisterCoxRegression, FromScriptEntry<RunCoxRegression>, 0, nullptr,
     &kCoxRegressionSpec},
};

constexpr ProcedureFamily kFamily = MakeProcedureFamily("regression and survival models", kRows);

} // namespace

const ProcedureFamily& RegressionProcedures() { return kFamily; }
