#include "app/procedures/distplots/distplots_registry.h"

#include "app/procedures/distplots/bland_altman.h"
#include "app/procedures/distplots/box_whisker.h"
#include "app/procedures/distplots/deming.h"
#include "app/procedures/distplots/histogram.h"
#include "app/procedures/distplots/mountain_plot.h"
#include "app/procedures/distplots/reference_interval.h"
#include "app/procedures/distplots/regression.h"
#include "app/procedures/distplots/regression_plot.h"
#include "app/procedures/distplots/normal_plot.h"
#include "app/procedures/distplots/passing_bablok_report.h"
#include "app/procedures/distplots/predictive_values_plot.h"
#include "app/procedures/distplots/youden_plot.h"
#include "app/procedures/distplots/cumulative_frequency.h"
#include "app/procedures/distplots/data_comparison.h"
#include "lang/framework_ids.h"

namespace {

// entry name, menu command and variant, script keyword, registrar, run
// entry, follow-up link and its entry, descriptor. A command of the family
// without a row answers that it is not available yet.
constexpr ProcedureRegistryRow kRows[] = {
    {"RunHistogram", ID_GRAPHS_HISTOGRAM, 0, u"HISTOGRAM", "RegisterHistogram", RegisterHistogram, RunHistogramEntry,
     0, nullptr, &kHistogramSpec},
    {"RunBoxAndWhiskerPlot", ID_GRAPHS_BOX_AND_WHISKER_PLOT, 0, u"BOXANDWHISKER", "RegisterBoxAndWhiskerPlot",
     RegisterBoxAndWhiskerPlot, RunBoxAndWhiskerPlotEntry, ID_GRAPHS_BOX_AND_WHISKER_PLOT,
     RunBoxAndWhiskerPlotFromLink, &kBoxAndWhiskerSpec},
    {"RunBlandAltmanPlot", ID_GRAPHS_BLAND_ALTMAN_PLOT, 0, u"BLAND-ALTMAN", "RegisterBlandAltmanPlot",
     RegisterBlandAltmanPlot, RunBlandAltmanPlotEntry, 0, nullptr, &kBlandAltmanPlotSpec},
    {"RunReferenceInterval", ID_STATISTICS_REFERENCE_INTERVAL, 0, u"REFERENCEINTERVAL", "RegisterReferenceInterval",
     RegisterReferenceInterval, RunReferenceIntervalEntry, 0, nullptr, &kReferenceIntervalSpec},
    {"RunRegression", ID_STATISTICS_REGRESSION, 0, u"REGRESSION", "RegisterRegression", RegisterRegression,
     FromScriptEntry<RunRegression>, 0, nullptr, &kRegressionSpec},
    {"RunNormalPlot", ID_GRAPHS_NORMAL_PLOT, 0, u"NORMALPLOT", "RegisterNormalPlot", RegisterNormalPlot,
     RunNormalPlotEntry, 0, nullptr, &kNormalPlotSpec},
    // Its re-run is filed by the regression's registrar.
    {"RunRegressionPlot", ID_GRAPHS_SCATTER_DIAGRAM_AND_REGRESSION_LINE, 0, u"REGRESSIONPLOT", nullptr, nullptr,
     RunRegressionPlotEntry, ID_GRAPHS_SCATTER_DIAGRAM_AND_REGRESSION_LINE, RunRegressionPlotFromLink,
     &kRegressionPlotSpec},
    {"RunDemingRegression", ID_STATISTICS_DEMING_REGRESSION, 0, nullptr, "RegisterDemingRegression",
     RegisterDemingRegression, RunDemingRegressionEntry, 0, nullptr, &kDemingSpec},
    {"RunPassingBablokRegression", ID_STATISTICS_PASSING_BABLOK_REGRESSION, 0, u"PASSING-BABLOK",
     "RegisterPassingBablokRegression", RegisterPassingBablokRegression, RunPassingBablokRegressionEntry, 0, nullptr,
     &kPassingBablokSpec},
    // Method comparison: the Mountain plot.
    {"RunMountainPlot", ID_GRAPHS_MOUNTAIN_PLOT, 0, u"MOUNTAINPLOT", "RegisterMountainPlot", RegisterMountainPlot,
     RunMountainPlotEntry, 0, nullptr, &kMountainPlotSpec},
    {"RunYoudenPlot", ID_GRAPHS_YOUDEN_PLOT, 0, nullptr, "RegisterYoudenPlot", RegisterYoudenPlot,
     RunYoudenPlotEntry, 0, nullptr, &kYoudenPlotSpec},
    {"RunPredictiveValuesPlot", ID_GRAPHS_PREDICTIVE_VALUES_VERSUS_PREVALENCE, 0, nullptr,
     "RegisterPredictiveValuesPlot", RegisterPredictiveValuesPlot, RunPredictiveValuesPlotEntry, 0, nullptr,
     &kPredictiveValuesPlotSpec},
    {"RunCumulativeFrequencyDistribution", ID_GRAPHS_CUMULATIVE_FREQUENCY_DISTRIBUTION, 0, u"CUMULATIVE",
     "RegisterCumulativeFrequencyDistribution", RegisterCumulativeFrequencyDistribution,
     RunCumulativeFrequencyEntry, 0, nullptr, &kCumulativeFrequencySpec},
    {"RunDataComparisonGraph", ID_GRAPHS_DATA_COMPARISON_GRAPH, 0, nullptr, "RegisterDataComparisonGraph",
     RegisterDataComparisonGraph, RunDataComparisonEntry, ID_GRAPHS_DATA_COMPARISON_GRAPH, RunDataComparisonFromLink,
     &kDataComparisonSpec},
};

constexpr ProcedureFamily kFamily = MakeProcedureFamily("distribution plots and method comparison", kRows);

} // namespace

const ProcedureFamily& DistributionPlotProcedures() { return kFamily; }
