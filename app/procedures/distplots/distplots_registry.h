// The registry of the distribution plots and method comparison: one row per
// way into a procedure of this folder (app/framework/procedure_registry.h).
#pragma once

#include "app/framework/procedure_registry.h"

const ProcedureFamily& DistributionPlotProcedures();
