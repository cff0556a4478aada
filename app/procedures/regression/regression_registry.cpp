/*
 * Builds the constant table that ties each regression and survival procedure to its menu command,
 * script keyword, run function and descriptor, and hands it out as one family. Where two
 * procedures share a registrar, the first row of the pair names it and the second holds nullptr,
 * so the shared function stands in the table once. A new procedure needs a row here, with its
 * fields in the order given above the table.
 */
#include "app/procedures/regression/regression_registry.h"

#include "app/procedures/regression/multiple_regression.h"
#include "app/procedures/regression/cox_regression.h"
#include "app/procedures/regression/general_linear_model.h"
#include "app/procedures/regression/logistic_regression.h"
#include "app/procedures/regression/kaplan_meier.h"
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
    // The general linear model: one registrar files both types.
    {"RunTwoWayAnova", ID_STATISTICS_TWO_WAY_ANALYSIS_OF_VARIANCE, 0, u"2WAYANOVA", "RegisterGeneralLinearModel",
     RegisterGeneralLinearModel, FromScriptEntry<RunTwoWayAnova>, 0, nullptr, &kTwoWayAnovaSpec},
    {"RunAncova", ID_STATISTICS_ANALYSIS_OF_COVARIANCE, 0, u"ANCOVA", nullptr, nullptr, FromScriptEntry<RunAncova>, 0,
     nullptr, &kAncovaSpec},
    // Logistic and probit regression: one registrar files both re-runs.
    {"RunLogisticRegression", ID_STATISTICS_LOGISTIC_REGRESSION, 0, u"LOGISTICREGRESSION", "RegisterLogisticRegression",
     RegisterLogisticRegression, FromScriptEntry<RunLogisticRegression>, 0, nullptr, &kLogisticRegressionSpec},
    {"RunProbitRegression", ID_STATISTICS_PROBIT_REGRESSION, 0, u"PROBITREGRESSION", nullptr, nullptr,
     FromScriptEntry<RunProbitRegression>, 0, nullptr, &kProbitRegressionSpec},
    {"RunKaplanMeierSurvival", ID_STATISTICS_KAPLAN_MEIER_SURVIVAL_ANALYSIS, 0, u"KAPLAN-MEIER",
     "RegisterKaplanMeierSurvival", RegisterKaplanMeierSurvival, FromScriptEntry<RunKaplanMeierSurvival>, 0, nullptr,
     &kKaplanMeierSurvivalSpec},
};

// Being constexpr, the family is complete before any code runs, so it does not depend on the order
// in which other files initialise their globals.
constexpr ProcedureFamily kFamily = MakeProcedureFamily("regression and survival models", kRows);

} // namespace

// The reference is to an object with static storage, so it stays valid for the whole run and the
// caller has nothing to release.
const ProcedureFamily& RegressionProcedures() { return kFamily; }
