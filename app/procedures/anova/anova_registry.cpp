#include "app/procedures/anova/anova_registry.h"

#include "app/procedures/anova/one_way_anova.h"
#include "lang/framework_ids.h"

namespace {

// entry name, menu command and variant, script keyword, registrar, run
// entry, follow-up link and its entry, descriptor.
constexpr ProcedureRegistryRow kRows[] = {
    {"RunOneWayAnova", ID_STATISTICS_ONE_WAY_ANALYSIS_OF_VARIANCE, 0, u"ANOVA", "RegisterOneWayAnova",
     RegisterOneWayAnova, FromScriptEntry<RunOneWayAnova>, 0, nullptr, &kOneWayAnovaSpec},
};

constexpr ProcedureFamily kFamily = MakeProcedureFamily("reference intervals, ANOVA and frequency tables", kRows);

} // namespace

const ProcedureFamily& AnovaProcedures() { return kFamily; }
