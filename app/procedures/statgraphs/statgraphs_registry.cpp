#include "app/procedures/statgraphs/statgraphs_registry.h"

namespace {

// No procedure of the family is built yet: its commands answer that they
// are not available.
constexpr ProcedureFamily kFamily = EmptyProcedureFamily("statistical graphs");

} // namespace

const ProcedureFamily& StatisticalGraphProcedures() { return kFamily; }
