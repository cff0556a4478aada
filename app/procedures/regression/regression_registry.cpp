#include "app/procedures/regression/regression_registry.h"

namespace {

// No procedure of the family is built yet: its commands answer that they
// are not available.
constexpr ProcedureFamily kFamily = EmptyProcedureFamily("regression and survival models");

} // namespace

const ProcedureFamily& RegressionProcedures() { return kFamily; }
