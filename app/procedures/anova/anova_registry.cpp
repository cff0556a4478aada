/*
 * Ties the menu commands and script keywords of ANOVA, frequency-table, agreement, plot and
 * reference-interval procedures to the functions that run them. A compile-time table holds the
 * rows, a family object wraps it with a descriptive string, and the accessor returns that object.
 * Run entries share one shape, so procedures with another signature pass through FromScriptEntry,
 * a local wrapper or an entry function of their own. The five frequency-table rows share a
 * registrar and take their descriptors from one array by index, so the order of that array must
 * agree with the rows.
 */
#include "app/procedures/anova/anova_registry.h"

#include "app/procedures/anova/bland_altman_multiple.h"
#include "app/procedures/anova/covariate_reference_interval.h"
#include "app/procedures/anova/forest_plot.h"
#include "app/procedures/anova/frequency_tables.h"
#include "app/procedures/anova/interval_likelihood_ratios.h"
#include "app/procedures/anova/intraclass_correlation.h"
#include "app/procedures/anova/friedman_test.h"
#include "app/procedures/anova/kruskal_wallis.h"
#include "app/procedures/anova/one_way_anova.h"
#include "app/procedures/anova/polar_plot.h"
#include "app/procedures/anova/repeated_measures_anova.h"
#include "lang/framework_ids.h"

namespace {

// The entry of a procedure that only its menu command starts.
template <void (*F)()>
void MenuOnlyEntry(bool, int32_t)
{
    // A row's run entry takes a bool and an int32_t, which these procedures have no use for, so
    // both are dropped and F runs the same whatever is passed. Because F is a template argument,
    // each procedure gets a plain function of its own, whose address can stand in the constexpr
    // table.
    F();
}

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
    // Menu only: no script line reaches it.
    {"RunBlandAltmanMultipleMeasurements", ID_GRAPHS_BLAND_ALTMAN_PLOT_MULTIPLE_MEASUREMENTS, 0, nullptr,
     "RegisterBlandAltmanMultipleMeasurements", RegisterBlandAltmanMultipleMeasurements,
     RunBlandAltmanMultipleMeasurementsEntry, 0, nullptr, &kBlandAltmanMultipleSpec},
    {"RunPolarPlot", ID_GRAPHS_POLAR_PLOT, 0, u"POLARPLOT", "RegisterPolarPlot", RegisterPolarPlot, RunPolarPlotEntry,
     0, nullptr, &kPolarPlotSpec},
    {"RunForestPlot", ID_GRAPHS_FOREST_PLOT, 0, nullptr, "RegisterForestPlot", RegisterForestPlot, RunForestPlotEntry,
     0, nullptr, &kForestPlotSpec},
    {"RunIntervalLikelihoodRatios", ID_STATISTICS_INTERVAL_LIKELIHOOD_RATIOS, 0, nullptr,
     "RegisterIntervalLikelihoodRatios", RegisterIntervalLikelihoodRatios, MenuOnlyEntry<RunIntervalLikelihoodRatios>, 0,
     nullptr, &kIntervalLikelihoodRatiosSpec},
    {"RunFriedmanTest", ID_STATISTICS_FRIEDMAN_TEST, 0, u"FRIEDMAN", "RegisterFriedmanTest", RegisterFriedmanTest,
     FromScriptEntry<RunFriedmanTest>, 0, nullptr, &kFriedmanSpec},
    {"RunRepeatedMeasuresAnova", ID_STATISTICS_REPEATED_MEASURES_ANALYSIS_OF_VARIANCE, 0, u"REPEATED",
     "RegisterRepeatedMeasuresAnova", RegisterRepeatedMeasuresAnova, FromScriptEntry<RunRepeatedMeasuresAnova>, 0,
     nullptr, &kRepeatedMeasuresAnovaSpec},
    // The reference interval depending on a covariate: menu only.
    {"RunCovariateReferenceInterval", ID_STATISTICS_AGE_RELATED_REFERENCE_INTERVAL, 0, nullptr,
     "RegisterCovariateReferenceInterval", RegisterCovariateReferenceInterval,
     MenuOnlyEntry<RunCovariateReferenceInterval>, 0, nullptr, &kCovariateReferenceSpec},
    {"RunIntraclassCorrelation", ID_STATISTICS_INTRACLASS_CORRELATION, 0, u"INTRACLASSCC",
     "RegisterIntraclassCorrelation", RegisterIntraclassCorrelation, FromScriptEntry<RunIntraclassCorrelation>, 0,
     nullptr, &kIntraclassCorrelationSpec},
};

// Takes the whole array, so a new row needs no count or second edit here. Being constexpr, the
// table accepts only constants: ids, string literals and the addresses of functions and
// descriptors.
constexpr ProcedureFamily kFamily = MakeProcedureFamily("reference intervals, ANOVA and frequency tables", kRows);

} // namespace

// The object is a static constant, ready before any dynamic initialisation, so a caller may use it
// during start-up, keep the reference for the life of the program, and must not free it.
const ProcedureFamily& AnovaProcedures() { return kFamily; }
