#include "app/procedures/roctables/roctables_registry.h"

namespace {

// No procedure of the family is built yet: its commands answer that they
// are not available.
constexpr ProcedureFamily kFamily = EmptyProcedureFamily("ROC curves, tables and reliability tests");

} // namespace

const ProcedureFamily& RocTableProcedures() { return kFamily; }
