#include "app/procedures/anova/anova_registry.h"

#include "app/procedures/anova/frequency_tables.h"
#include "app/procedures/anova/kruskal_wallis.h"
#include "app/procedures/anova/one_way_anova.h"
#include "app/procedures/anova/repeated_measures_anova.h"
#include "lang/framework_ids.h"

namespace {

// entry name, menu command and variant, script keyword, registrar, run
// entry, follow-up link and its entry, descriptor. One registrar files the
// re-run of all five frequency-table types.
constexpr ProcedureRegistryRow kRows[] = {
    {"RunOneWayAnova", ID_STATISTICS_ONE_WAY_ANALYSIS_OF_VARIANCE, 0, u"ANOVA", "RegisterOneWayAnova",
     RegisterOneWayAnova, FromScriptEntry<RunOneWayAnova>, 0, nullptr, &kOneWayAnovaSpec},
    {"RunChiSquaredTest", ID_STATISTICS_CHI_SQUARED_TEST, 0, u"CHI2TEST", "RegisterFrequencyTableTests",
     RegisterFrequencyTableTests, FromScriptEntry<RunChiSquaredTest>, 0, nullptr, &kFrequencyTableSpecs[0]},
    {"RunKappa", ID_STATISTICS_INTER_RATER_AGREEMENT_KAPPA, 0, u"KAPPA", "RegisterFrequencyTableTests",
     RegisterFrequencyTableTests, FromScriptEntry<RunKappa>, 0, nullptr, &kFrequencyTableSpecs[1]},
    {"RunFisherExactTest", ID_STATISTICS_FISHERS_EXACT_TEST, 0, u"FISHER", "RegisterFrequencyTableTests",
     RegisterFrequencyTableTests, FromScriptEntry<RunFisherExactTest>, 0, nullptr, &kFrequencyTableSpecs[2]},
    {"RunMcNemarTest", ID_STATISTICS_MCNEMAR_TEST, 0, u"MCNEMAR", "RegisterFrequencyTableTests",
     RegisterFrequencyTableTests, FromScriptEntry<RunMcNemarTest>, 0, nullptr, &kFrequencyTableSpecs[3]},
    {"RunRelativeRiskAndOddsRatio", ID_STATISTICS_RELATIVE_RISK_AND_ODDS_RATIO, 0, u"RELATIVERISK",
     "RegisterFrequencyTableTests", RegisterFrequencyTableTests, FromScriptEntry<RunRelativeRiskAndOddsRatio>, 0,
     nullptr, &kFrequencyTableSpecs[4]},
    {"RunKruskalWallisTest", ID_STATISTICS_KRUSKAL_WALLIS_TEST, 0, u"KRUSKAL-WALLIS", "RegisterKruskalWallisTest",
     RegisterKruskalWallisTest, FromScriptEntry<RunKruskalWallisTest>, 0, nullptr, &kKruskalWallisSpec},
    {"RunRepeatedMeasuresAnova", ID_STATISTICS_REPEATED_MEASURES_ANALYSIS_OF_VARIANCE, 0, u"REPEATED",
     "RegisterRepeatedMeasuresAnova", RegisterRepeatedMeasuresAnova, FromScriptEntry<RunRepeatedMeasuresAnova>, 0,
     nullptr, &kRepeatedMeasuresAnovaSpec},
};

constexpr ProcedureFamily kFamily = MakeProcedureFamily("reference intervals, ANOVA and frequency tables", kRows);

} // namespace

const ProcedureFamily& AnovaProcedures() { return kFamily; }
