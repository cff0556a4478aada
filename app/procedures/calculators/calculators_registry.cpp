#include "app/procedures/calculators/calculators_registry.h"

namespace {

// No procedure of the family is built yet: its commands answer that they
// are not available.
constexpr ProcedureFamily kFamily = EmptyProcedureFamily("calculators");

} // namespace

const ProcedureFamily& CalculatorProcedures() { return kFamily; }
