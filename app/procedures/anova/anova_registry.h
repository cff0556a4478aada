// The registry of the reference intervals, ANOVA and frequency tables: one
// row per way into a procedure of this folder
// (app/framework/procedure_registry.h).
#pragma once

#include "app/framework/procedure_registry.h"

const ProcedureFamily& AnovaProcedures();
