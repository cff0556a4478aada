#include "app/procedures/distplots/distplots_registry.h"

namespace {

// No procedure of the family is built yet: its commands answer that they
// are not available.
constexpr ProcedureFamily kFamily = EmptyProcedureFamily("distribution plots and method comparison");

} // namespace

const ProcedureFamily& DistributionPlotProcedures() { return kFamily; }
