#include "app/procedures/comparisons/comparisons_registry.h"

namespace {

// No procedure of the family is built yet: its commands answer that they
// are not available.
constexpr ProcedureFamily kFamily = EmptyProcedureFamily("meta-analysis, comparison tables and nonlinear regression");

} // namespace

const ProcedureFamily& ComparisonProcedures() { return kFamily; }
