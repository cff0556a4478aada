// The registry of the regression and survival models: one row per way into a
// procedure of this folder (app/framework/procedure_registry.h).
#pragma once

#include "app/framework/procedure_registry.h"

const ProcedureFamily& RegressionProcedures();
