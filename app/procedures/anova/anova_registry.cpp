#include "app/procedures/anova/anova_registry.h"

namespace {

// No procedure of the family is built yet: its commands answer that they
// are not available.
constexpr ProcedureFamily kFamily = EmptyProcedureFamily("reference intervals, ANOVA and frequency tables");

} // namespace

const ProcedureFamily& AnovaProcedures() { return kFamily; }
