#include "app/procedures/regression/regression_registry.h"

#include "app/procedures/regression/multiple_regression.h"
#include "app/procedures/regression/kaplan_meier.h"
#include "lang/framework_ids.h"

namespace {

// entry name, menu command and variant, script keyword, registrar, run
// entry, follow-up link and its entry, descriptor.
constexpr ProcedureRegistryRow kRows[] = {
    {"RunMultipleRegression", ID_STATISTICS_MULTIPLE_REGRESSION, 0, u"MULTIREGRESSION", "RegisterMultipleRegression",
     RegisterMultipleRegression, FromScriptEntry<RunMultipleRegression>, 0, nullptr, &kMultipleRegressionSpec},
    {"RunKaplanMeierSurvival", ID_STATISTICS_KAPLAN_MEIER_SURVIVAL_ANALYSIS, 0, u"KAPLAN-MEIER",
     "RegisterKaplanMeierSurvival", RegisterKaplanMeierSurvival, FromScriptEntry<RunKaplanMeierSurvival>, 0, nullptr,
     &kKaplanMeierSurvivalSpec},
};

constexpr ProcedureFamily kFamily = MakeProcedureFamily("regression and survival models", kRows);

} // namespace

const ProcedureFamily& RegressionProcedures() { return kFamily; }
