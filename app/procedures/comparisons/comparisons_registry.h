// The registry of the meta-analysis, comparison tables and nonlinear
// regression: one row per way into a procedure of this folder
// (app/framework/procedure_registry.h).
#pragma once

#include "app/framework/procedure_registry.h"

const ProcedureFamily& ComparisonProcedures();
