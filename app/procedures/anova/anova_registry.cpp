#include "app/procedures/anova/anova_registry.h"

#include "app/procedures/anova/frequency_tables.h"
#include "app/procedures/anova/kruskal_wallis.h"
#include "app/procedures/anova/one_way_anova.h"
#include "lang/framework_ids.h"

namespace {

// entry name, menu command and variant, script keyword, registrar, run
// entry, follow-up link and its entry, descriptor. The other four
// frequency-table procedures get their rows with their report bodies; the
// registrar files the re-run of all five types already.
constexpr ProcedureRegistryRow kRows[] = {
    {"RunOneWayAnova", ID_STATISTICS_ONE_WAY_ANALYSIS_OF_VARIANCE, 0, u"ANOVA", "RegisterOneWayAnova",
     RegisterOneWayAnova, FromScriptEntry<RunOneWayAnova>, 0, nullptr, &kOneWayAnovaSpec},
    {"RunChiSquaredTest", ID_STATISTICS_CHI_SQUARED_TEST, 0, u"CHI2TEST", "RegisterFrequencyTableTests",
     RegisterFrequencyTableTests, FromScriptEntry<RunChiSquaredTest>, 0, nullptr, &kFrequencyTableSpecs[0]},
    {"RunKruskalWallisTest", ID_STATISTICS_KRUSKAL_WALLIS_TEST, 0, u"KRUSKAL-WALLIS", "RegisterKruskalWallisTest",
     RegisterKruskalWallisTest, FromScriptEntry<RunKruskalWallisTest>, 0, nullptr, &kKruskalWallisSpec},
};

constexpr ProcedureFamily kFamily = MakeProcedureFamily("reference intervals, ANOVA and frequency tables", kRows);

} // namespace

const ProcedureFamily& AnovaProcedures() { return kFamily; }
