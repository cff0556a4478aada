#include "app/procedures/anova/anova_registry.h"

#include "app/procedures/anova/frequency_tables.h"
#include "lang/framework_ids.h"

namespace {

// entry name, menu command and variant, script keyword, registrar, run
// entry, follow-up link and its entry, descriptor. The other four
// frequency-table procedures get their rows with their report bodies; the
// registrar files the re-run of all five types already.
constexpr ProcedureRegistryRow kRows[] = {
    {"RunChiSquaredTest", ID_STATISTICS_CHI_SQUARED_TEST, 0, u"CHI2TEST", "RegisterFrequencyTableTests",
     RegisterFrequencyTableTests, FromScriptEntry<RunChiSquaredTest>, 0, nullptr, &kFrequencyTableSpecs[0]},
};

constexpr ProcedureFamily kFamily = MakeProcedureFamily("reference intervals, ANOVA and frequency tables", kRows);

} // namespace

const ProcedureFamily& AnovaProcedures() { return kFamily; }
