/*
 * Turns the WM_COMMAND messages of the main window into work. HandleFrameCommand looks the id up
 * first in a table of id ranges, whose small handlers act on the frame or pass the command to
 * another window, then in the table of procedures, and leaves what neither knows to DefFrameProcW.
 * DispatchProcedureCommand runs a procedure's entry, which can be swapped at run time, and records
 * the command as recent when the entry has reported success through CommandCompleted. The
 * recent-commands menu and the repeat command come back through that same function, with
 * RepeatingRecentCommand set beforehand.
 */
#include "app/shell/command_dispatcher.h"

#include "app/base/bounded_strings.h"
#include "app/base/dialog_keyboard.h"
#include "app/base/dialog_runner.h"
#include "app/base/long_operation.h"
#include "app/base/pending.h"
#include "app/base/sorting.h"
#include "app/base/ui_strings.h"
#include "app/document/command_states.h"
#include "app/document/document_save.h"
#include "app/document/document_windows.h"
#include "app/document/pending.h"
#include "app/document/recent_commands.h"
#include "app/document/variables_dialog.h"
#include "app/framework/navigator_panel.h"
#include "app/framework/navigator_tree.h"
#include "app/framework/pending.h"
#include "app/framework/one_variable_dialog.h"
#include "app/script/script_window.h"
#include "app/shell/application_record.h"
#include "app/shell/format_toolbar_link.h"
#include "app/shell/web_pages.h"
#include "app/shell/options_area.h"
#include "app/shell/frame_window.h"
#include "app/shell/information_dialogs.h"
#include "app/shell/language.h"
#include "app/shell/menus.h"
#include "app/shell/document_commands.h"
#include "app/shell/pending.h"
#include "app/shell/toolbars.h"
#include "app/shell/status_bar.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/pending.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/base_ids.h"
#include "lang/worksheet_ids.h"
#include "lang/framework_ids.h"
#include "lang/graphs_ids.h"
#include "lang/shell_ids.h"
#include "platform/menu.h"
#include "platform/user.h"

#ifndef TPM_VERNEGANIMATION
// Supplies the flag ShowRecentCommandsMenu passes to TrackPopupMenu when the platform headers are
// set for a Windows level that does not define it.
#define TPM_VERNEGANIMATION 0x2000L
#endif

// The reply of a procedure entry to its dispatcher. DispatchProcedureCommand clears it before the
// entry runs and reads it afterwards: an entry that leaves it false, for instance because its
// dialog was cancelled, is not added to the recent commands.
bool CommandCompleted = false;
// True while a command picked from the recent list runs. RepeatLast and ShowRecentCommandsMenu set
// it just before they call DispatchProcedureCommand, which clears it on both of its ways out, so
// the next ordinary command starts with it false.
bool RepeatingRecentCommand = false;

// One row for a procedure command: id, procedure name, the kind of argument it takes, a number for
// that argument, the title string and, last, noSnapshot. Commands can share a procedure and differ
// in the number alone: RunTTest gets 0 for independent samples and 1 for paired samples,
// RunMetaAnalysis 1 to 8 by the measure. Rows are found by a scan for the id, so their order is
// free, but a row's index also selects its slot in g_replaced. Keep kProcedureCommandCount equal
// to the number of rows: missing ones would be zero-filled.
const ProcedureCommand ProcedureCommands[kProcedureCommandCount] = {
    {ID_TESTS_LIKELIHOOD_RATIOS, "RunSummaryDataCalculator", ArgumentKind::CalculatorKind, 15, 0,
     IDS_TITLE_TESTS_LIKELIHOOD_RATIOS, false},
    {ID_SAMPLING_SURVIVAL_ANALYSIS, "RunSampleSizeCalculator", ArgumentKind::CalculatorKind, 8, 0,
     IDS_TITLE_SAMPLING_SURVIVAL_ANALYSIS, false},
    {ID_STATISTICS_SUMMARY_STATISTICS, "RunSummaryStatistics", ArgumentKind::FromScript, 0, 0,
     IDS_TITLE_STATISTICS_SUMMARY_STATISTICS, false},
    {ID_GRAPHS_HISTOGRAM, "RunHistogram", ArgumentKind::FromScript, 0, 0,
     IDS_TITLE_GRAPHS_HISTOGRAM, false},
    {ID_GRAPHS_CUMULATIVE_FREQUENCY_DISTRIBUTION, "RunCumulativeFrequencyDistribution",
     ArgumentKind::FromScript, 0, 0, IDS_TITLE_GRAPHS_CUMULATIVE_FREQUENCY_DISTRIBUTION, false},
    {ID_GRAPHS_BOX_AND_WHISKER_PLOT, "RunBoxAndWhiskerPlot", ArgumentKind::FromScriptVariant, 0, 0,
     IDS_TITLE_GRAPHS_BOX_AND_WHISKER_PLOT, false},
    {ID_STATISTICS_CORRELATION, "RunCorrelation", ArgumentKind::FromScript, 0, 0,
     IDS_TITLE_STATISTICS_CORRELATION, false},
    {ID_STATISTICS_RANK_CORRELATION, "RunRankCorrelation", ArgumentKind::FromScript, 0, 0,
     IDS_TITLE_STATISTICS_RANK_CORRELATION, false},
    {ID_GRAPHS_SCATTER_DIAGRAM, "RunScatterDiagram", ArgumentKind::FromScriptVariant, 0, 0,
     IDS_TITLE_GRAPHS_SCATTER_DIAGRAM, false},
    {ID_STATISTICS_INDEPENDENT_SAMPLES_T_TEST, "RunTTest", ArgumentKind::FromScriptVariant, 0, 0,
     IDS_TITLE_STATISTICS_INDEPENDENT_SAMPLES_T_TEST, false},
    {ID_STATISTICS_WILCOXON_TEST_PAIRED_SAMPLES, "RunMannWhitneyWilcoxonTest",
     ArgumentKind::FromScriptVariant, 1, 0,
     IDS_TITLE_STATISTICS_WILCOXON_TEST_PAIRED_SAMPLES, false},
    {ID_GRAPHS_BLAND_ALTMAN_PLOT, "RunBlandAltmanPlot", ArgumentKind::FromScript, 0, 0,
     IDS_TITLE_GRAPHS_BLAND_ALTMAN_PLOT, false},
    {ID_GRAPHS_CONTROL_CHART, "RunControlChart", ArgumentKind::FromScript, 0, 0,
     IDS_TITLE_GRAPHS_CONTROL_CHART, false},
    {ID_STATISTICS_REGRESSION, "RunRegression", ArgumentKind::FromScript, 0, 0,
     IDS_TITLE_STATISTICS_REGRESSION, false},
    {ID_GRAPHS_SCATTER_DIAGRAM_AND_REGRESSION_LINE, "RunRegressionPlot",
     ArgumentKind::FromScriptVariant, 0, 0, IDS_TITLE_GRAPHS_SCATTER_DIAGRAM_AND_REGRESSION_LINE,
     false},
    {ID_STATISTICS_MULTIPLE_REGRESSION, "RunMultipleRegression", ArgumentKind::FromScript, 0, 0,
     IDS_TITLE_STATISTICS_MULTIPLE_REGRESSION, false},
    {ID_STATISTICS_ONE_WAY_ANALYSIS_OF_VARIANCE, "RunOneWayAnova", ArgumentKind::FromScript, 0, 0,
     IDS_TITLE_STATISTICS_ONE_WAY_ANALYSIS_OF_VARIANCE, false},
    {ID_STATISTICS_TWO_WAY_ANALYSIS_OF_VARIANCE, "RunTwoWayAnova", ArgumentKind::FromScript, 0, 0,
     IDS_TITLE_STATISTICS_TWO_WAY_ANALYSIS_OF_VARIANCE, false},
    {ID_STATISTICS_KRUSKAL_WALLIS_TEST, "RunKruskalWallisTest", ArgumentKind::FromScript, 0, 0,
     IDS_TITLE_STATISTICS_KRUSKAL_WALLIS_TEST, false},
    {ID_STATISTICS_CHI_SQUARED_TEST, "RunChiSquaredTest", ArgumentKind::FromScript, 0, 0,
     IDS_TITLE_STATISTICS_CHI_SQUARED_TEST, false},
    {ID_STATISTICS_ROC_CURVE_ANALYSIS, "RunRocCurveAnalysis", ArgumentKind::FromScript, 0, 0,
     IDS_TITLE_STATISTICS_ROC_CURVE_ANALYSIS, false},
    {ID_STATISTICS_COMPARISON_OF_ROC_CURVES, "RunRocCurveComparison", ArgumentKind::FromScript, 0,
     0, IDS_TITLE_STATISTICS_COMPARISON_OF_ROC_CURVES, false},
    {ID_TESTS_PREDICTIVE_VALUES, "RunSummaryDataCalculator", ArgumentKind::CalculatorKind, 7, 0,
     IDS_TITLE_TESTS_PREDICTIVE_VALUES, false},
    {ID_TESTS_TEST_FOR_ONE_MEAN, "RunSummaryDataCalculator", ArgumentKind::CalculatorKind, 0, 0,
     IDS_TITLE_TESTS_TEST_FOR_ONE_MEAN, false},
    {ID_TESTS_CHI_SQUARED_TEST, "RunSummaryDataCalculator", ArgumentKind::CalculatorKind, 8, 0,
     IDS_TITLE_TESTS_CHI_SQUARED_TEST, false},
    {ID_TESTS_COMPARISON_OF_MEANS, "RunSummaryDataCalculator", ArgumentKind::CalculatorKind, 1, 0,
     IDS_TITLE_TESTS_COMPARISON_OF_MEANS, false},
    {ID_TESTS_COMPARISON_OF_STANDARD_DEVIATIONS, "RunSummaryDataCalculator",
     ArgumentKind::CalculatorKind, 4, 0, IDS_TITLE_TESTS_COMPARISON_OF_STANDARD_DEVIATIONS, false},
    {ID_TESTS_COMPARISON_OF_CORRELATION_COEFFICIENTS, "RunSummaryDataCalculator",
     ArgumentKind::CalculatorKind, 3, 0, IDS_TITLE_TESTS_COMPARISON_OF_CORRELATION_COEFFICIENTS,
     false},
    {ID_TESTS_COMPARISON_OF_PROPORTIONS, "RunSummaryDataCalculator", ArgumentKind::CalculatorKind,
     2, 0, IDS_TITLE_TESTS_COMPARISON_OF_PROPORTIONS, false},
    {ID_TESTS_RELATIVE_RISK, "RunSummaryDataCalculator", ArgumentKind::CalculatorKind, 5, 0,
     IDS_TITLE_TESTS_RELATIVE_RISK, false},
    {ID_TESTS_ODDS_RATIO, "RunSummaryDataCalculator", ArgumentKind::CalculatorKind, 6, 0,
     IDS_TITLE_TESTS_ODDS_RATIO, false},
    {ID_TESTS_INTER_RATER_AGREEMENT, "RunSummaryDataCalculator", ArgumentKind::CalculatorKind, 9, 0,
     IDS_TITLE_TESTS_INTER_RATER_AGREEMENT, false},
    {ID_GRAPHS_DATA_COMPARISON_GRAPH, "RunDataComparisonGraph", ArgumentKind::FromScript, 0, 0,
     IDS_TITLE_GRAPHS_DATA_COMPARISON_GRAPH, false},
    {ID_GRAPHS_MULTIPLE_COMPARISON_GRAPHS, "RunMultipleComparisonGraph",
     ArgumentKind::FromScriptVariant, 0, 0, IDS_TITLE_GRAPHS_MULTIPLE_COMPARISON_GRAPHS, false},
    {ID_GRAPHS_MULTIPLE_VARIABLES_GRAPHS, "RunMultipleVariablesGraph",
     ArgumentKind::FromScriptTwoVariants, 0, 0, IDS_TITLE_GRAPHS_MULTIPLE_VARIABLES_GRAPHS, false},
    {ID_STATISTICS_KAPLAN_MEIER_SURVIVAL_ANALYSIS, "RunKaplanMeierSurvival",
     ArgumentKind::FromScript, 0, 0, IDS_TITLE_STATISTICS_KAPLAN_MEIER_SURVIVAL_ANALYSIS, false},
    {ID_SAMPLING_SINGLE_MEAN, "RunSampleSizeCalculator", ArgumentKind::CalculatorKind, 1, 0,
     IDS_TITLE_SAMPLING_SINGLE_MEAN, false},
    {ID_SAMPLING_SINGLE_PROPORTION, "RunSampleSizeCalculator", ArgumentKind::CalculatorKind, 2, 0,
     IDS_TITLE_SAMPLING_SINGLE_PROPORTION, false},
    {ID_SAMPLING_COMPARISON_OF_TWO_MEANS, "RunSampleSizeCalculator", ArgumentKind::CalculatorKind,
     3, 0, IDS_TITLE_SAMPLING_COMPARISON_OF_TWO_MEANS, false},
    {ID_SAMPLING_COMPARISON_OF_TWO_PROPORTIONS, "RunSampleSizeCalculator",
     ArgumentKind::CalculatorKind, 4, 0, IDS_TITLE_SAMPLING_COMPARISON_OF_TWO_PROPORTIONS, false},
    {ID_STATISTICS_INTERVAL_LIKELIHOOD_RATIOS, "RunIntervalLikelihoodRatios", ArgumentKind::None, 0,
     0, IDS_TITLE_STATISTICS_INTERVAL_LIKELIHOOD_RATIOS, false},
    {ID_TESTS_COMPARISON_OF_TWO_ROC_CURVES, "RunSummaryDataCalculator",
     ArgumentKind::CalculatorKind, 12, 0, IDS_TITLE_TESTS_COMPARISON_OF_TWO_ROC_CURVES, false},
    {ID_TESTS_TEST_FOR_ONE_PROPORTION, "RunSummaryDataCalculator", ArgumentKind::CalculatorKind, 13,
     0, IDS_TITLE_TESTS_TEST_FOR_ONE_PROPORTION, false},
    {ID_STATISTICS_REPEATED_MEASURES_ANALYSIS_OF_VARIANCE, "RunRepeatedMeasuresAnova",
     ArgumentKind::FromScript, 0, 0, IDS_TITLE_STATISTICS_REPEATED_MEASURES_ANALYSIS_OF_VARIANCE,
     false},
    {ID_STATISTICS_F_TEST, "RunFTest", ArgumentKind::FromScript, 0, 0, IDS_TITLE_STATISTICS_F_TEST,
     false},
    {ID_STATISTICS_PASSING_BABLOK_REGRESSION, "RunPassingBablokRegression",
     ArgumentKind::FromScript, 0, 0, IDS_TITLE_STATISTICS_PASSING_BABLOK_REGRESSION, false},
    {ID_TESTS_FISHERS_EXACT_TEST_FOR_2X2_TABLE, "RunSummaryDataCalculator",
     ArgumentKind::CalculatorKind, 10, 0, IDS_TITLE_TESTS_FISHERS_EXACT_TEST_FOR_2X2_TABLE, false},
    {ID_TOOLS_OPTIONS, "RunOptionsCommand", ArgumentKind::MainWindow, 0, 0, IDS_TITLE_TOOLS_OPTIONS,
     true},
    {ID_STATISTICS_ANALYSIS_OF_COVARIANCE, "RunAncova", ArgumentKind::FromScript, 0, 0,
     IDS_TITLE_STATISTICS_ANALYSIS_OF_COVARIANCE, false},
    {ID_STATISTICS_INTRACLASS_CORRELATION, "RunIntraclassCorrelation", ArgumentKind::FromScript, 0,
     0, IDS_TITLE_STATISTICS_INTRACLASS_CORRELATION, false},
    {ID_STATISTICS_SERIAL_MEASUREMENTS, "RunSerialMeasurements", ArgumentKind::None, 0, 0,
     IDS_TITLE_STATISTICS_SERIAL_MEASUREMENTS, false},
    {ID_GRAPHS_NORMAL_PLOT, "RunNormalPlot", ArgumentKind::FromScript, 0, 0,
     IDS_TITLE_GRAPHS_NORMAL_PLOT, false},
    {ID_STATISTICS_INTER_RATER_AGREEMENT_KAPPA, "RunKappa", ArgumentKind::FromScript, 0, 0,
     IDS_TITLE_STATISTICS_INTER_RATER_AGREEMENT_KAPPA, false},
    {ID_GRAPHS_FREQUENCY_CHART, "RunFrequencyChart", ArgumentKind::FromScriptVariant, 0, 0,
     IDS_TITLE_GRAPHS_FREQUENCY_CHART, false},
    {ID_STATISTICS_LOGISTIC_REGRESSION, "RunLogisticRegression", ArgumentKind::FromScript, 0, 0,
     IDS_TITLE_STATISTICS_LOGISTIC_REGRESSION, false},
    {ID_STATISTICS_FISHERS_EXACT_TEST, "RunFisherExactTest", ArgumentKind::FromScript, 0, 0,
     IDS_TITLE_STATISTICS_FISHERS_EXACT_TEST, false},
    {ID_STATISTICS_MCNEMAR_TEST, "RunMcNemarTest", ArgumentKind::FromScript, 0, 0,
     IDS_TITLE_STATISTICS_MCNEMAR_TEST, false},
    {ID_SAMPLING_CORRELATION_COEFFICIENT, "RunSampleSizeCalculator", ArgumentKind::CalculatorKind,
     5, 0, IDS_TITLE_SAMPLING_CORRELATION_COEFFICIENT, false},
    {ID_GRAPHS_MOUNTAIN_PLOT, "RunMountainPlot", ArgumentKind::FromScript, 0, 0,
     IDS_TITLE_GRAPHS_MOUNTAIN_PLOT, false},
    {ID_STATISTICS_REFERENCE_INTERVAL, "RunReferenceInterval", ArgumentKind::FromScript, 0, 0,
     IDS_TITLE_STATISTICS_REFERENCE_INTERVAL, false},
    {ID_GRAPHS_CLUSTERED_MULTIPLE_COMPARISON_GRAPHS, "RunClusteredMultipleComparisonGraph",
     ArgumentKind::FromScriptVariant, 0, 0, IDS_TITLE_GRAPHS_CLUSTERED_MULTIPLE_COMPARISON_GRAPHS,
     false},
    {ID_GRAPHS_CLUSTERED_MULTIPLE_VARIABLES_GRAPHS, "RunClusteredMultipleVariablesGraph",
     ArgumentKind::FromScriptVariant, 0, 0, IDS_TITLE_GRAPHS_CLUSTERED_MULTIPLE_VARIABLES_GRAPHS,
     false},
    {ID_TOOLS_RANDOM_NUMBERS, "CreateRandomColumn", ArgumentKind::None, 0, 0,
     IDS_TITLE_TOOLS_RANDOM_NUMBERS, false},
    {ID_TOOLS_RANK_CASES, "RankCases", ArgumentKind::None, 0, 0, IDS_TITLE_TOOLS_RANK_CASES, false},
    {ID_TOOLS_Z_SCORES, "CreateZScores", ArgumentKind::None, 0, 0, IDS_TITLE_TOOLS_Z_SCORES, false},
    {ID_TOOLS_PERCENTILE_RANKS, "CreatePercentileRanks", ArgumentKind::None, 0, 0,
     IDS_TITLE_TOOLS_PERCENTILE_RANKS, false},
    {ID_TESTS_DIAGNOSTIC_TEST, "RunSummaryDataCalculator", ArgumentKind::CalculatorKind, 14, 0,
     IDS_TITLE_TESTS_DIAGNOSTIC_TEST, false},
    {ID_STATISTICS_FRIEDMAN_TEST, "RunFriedmanTest", ArgumentKind::FromScript, 0, 0,
     IDS_TITLE_STATISTICS_FRIEDMAN_TEST, false},
    {ID_TOOLS_POWER_TRANSFORMATION, "CreatePowerTransformation", ArgumentKind::None, 0, 0,
     IDS_TITLE_TOOLS_POWER_TRANSFORMATION, false},
    {ID_TESTS_RATE, "RunSummaryDataCalculator", ArgumentKind::CalculatorKind, 16, 0,
     IDS_TITLE_TESTS_RATE, false},
    {ID_TESTS_COMPARISON_OF_TWO_RATES, "RunSummaryDataCalculator", ArgumentKind::CalculatorKind, 17,
     0, IDS_TITLE_TESTS_COMPARISON_OF_TWO_RATES, false},
    {ID_TOOLS_CREATE_GROUPS_FROM_QUANTILES, "CreateGroupsFromQuantiles", ArgumentKind::None, 0, 0,
     IDS_TITLE_TOOLS_CREATE_GROUPS_FROM_QUANTILES, false},
    {ID_TOOLS_CREATE_RANDOM_GROUPS, "CreateRandomGroups", ArgumentKind::None, 0, 0,
     IDS_TITLE_TOOLS_CREATE_RANDOM_GROUPS, false},
    {ID_TOOLS_CREATE_USER_DEFINED_GROUPS, "CreateUserDefinedGroups", ArgumentKind::None, 0, 0,
     IDS_TITLE_TOOLS_CREATE_USER_DEFINED_GROUPS, false},
    {ID_GRAPHS_YOUDEN_PLOT, "RunYoudenPlot", ArgumentKind::FromScript, 0, 0,
     IDS_TITLE_GRAPHS_YOUDEN_PLOT, false},
    {ID_STATISTICS_META_ANALYSIS_ODDS_RATIO, "RunMetaAnalysis", ArgumentKind::FromScriptVariant, 1,
     0, IDS_TITLE_STATISTICS_META_ANALYSIS_ODDS_RATIO, false},
    {ID_STATISTICS_META_ANALYSIS_CONTINUOUS_MEASURE, "RunMetaAnalysis",
     ArgumentKind::FromScriptVariant, 2, 0, IDS_TITLE_STATISTICS_META_ANALYSIS_CONTINUOUS_MEASURE,
     false},
    {ID_STATISTICS_COX_PROPORTIONAL_HAZARDS_REGRESSION, "RunCoxRegression",
     ArgumentKind::FromScript, 0, 0, IDS_TITLE_STATISTICS_COX_PROPORTIONAL_HAZARDS_REGRESSION,
     false},
    {ID_STATISTICS_DEMING_REGRESSION, "RunDemingRegression", ArgumentKind::None, 0, 0,
     IDS_TITLE_STATISTICS_DEMING_REGRESSION, false},
    {ID_STATISTICS_PAIRED_SAMPLES_T_TEST, "RunTTest", ArgumentKind::FromScriptVariant, 1, 0,
     IDS_TITLE_STATISTICS_PAIRED_SAMPLES_T_TEST, false},
    {ID_STATISTICS_MANN_WHITNEY_TEST_INDEPENDENT_SAMPLES, "RunMannWhitneyWilcoxonTest",
     ArgumentKind::FromScriptVariant, 0, 0, IDS_TITLE_STATISTICS_MANN_WHITNEY_TEST_INDEPENDENT_SAMPLES,
     false},
    {ID_STATISTICS_ONE_SAMPLE_T_TEST, "RunOneSampleTTest", ArgumentKind::FromScript, 0, 0,
     IDS_TITLE_STATISTICS_ONE_SAMPLE_T_TEST, false},
    {ID_STATISTICS_SIGNED_RANK_SUM_TEST, "RunSignedRankSumTest", ArgumentKind::FromScript, 0, 0,
     IDS_TITLE_STATISTICS_SIGNED_RANK_SUM_TEST, false},
    {ID_SAMPLING_AREA_UNDER_ROC_CURVE, "RunSampleSizeCalculator", ArgumentKind::CalculatorKind, 6,
     0, IDS_TITLE_SAMPLING_AREA_UNDER_ROC_CURVE, false},
    {ID_SAMPLING_COMPARISON_OF_TWO_ROC_CURVES, "RunSampleSizeCalculator",
     ArgumentKind::CalculatorKind, 7, 0, IDS_TITLE_SAMPLING_COMPARISON_OF_TWO_ROC_CURVES, false},
    {ID_GRAPHS_MULTIPLE_COMPARISON_DOT_PLOTS, "RunMultipleVariablesGraph",
     ArgumentKind::FromScriptTwoVariants, 1, 0, IDS_TITLE_GRAPHS_MULTIPLE_COMPARISON_DOT_PLOTS,
     false},
    {ID_TESTS_MCNEMAR_TEST_ON_2X2_TABLE, "RunSummaryDataCalculator", ArgumentKind::CalculatorKind,
     11, 0, IDS_TITLE_TESTS_MCNEMAR_TEST_ON_2X2_TABLE, false},
    {ID_GRAPHS_INTERACTIVE_DOT_DIAGRAM, "RunInteractiveDotDiagram", ArgumentKind::None, 0, 0,
     IDS_TITLE_GRAPHS_INTERACTIVE_DOT_DIAGRAM, false},
    {ID_GRAPHS_PLOT_VERSUS_CRITERION_VALUES, "RunCriterionValuesPlot", ArgumentKind::None, 0, 0,
     IDS_TITLE_GRAPHS_PLOT_VERSUS_CRITERION_VALUES, false},
    {ID_STATISTICS_SUMMARY_STATISTICS_BY_CATEGORY, "RunSummaryTable", ArgumentKind::None, 0, 0,
     IDS_TITLE_STATISTICS_SUMMARY_STATISTICS_BY_CATEGORY, false},
    {ID_STATISTICS_CORRELATION_TABLE, "RunCorrelationTable", ArgumentKind::None, 0, 0,
     IDS_TITLE_STATISTICS_CORRELATION_TABLE, false},
    {ID_STATISTICS_CONCORDANCE_CORRELATION_COEFFICIENT, "RunConcordanceCorrelation",
     ArgumentKind::FromScript, 0, 0, IDS_TITLE_STATISTICS_CONCORDANCE_CORRELATION_COEFFICIENT,
     false},
    {ID_GRAPHS_MULTIPLE_LINE_GRAPH, "RunMultipleLineGraph", ArgumentKind::FromScript, 0, 0,
     IDS_TITLE_GRAPHS_MULTIPLE_LINE_GRAPH, false},
    {ID_STATISTICS_COCHRANS_Q_TEST, "RunCochranQTest", ArgumentKind::FromScript, 0, 0,
     IDS_TITLE_STATISTICS_COCHRANS_Q_TEST, false},
    {ID_STATISTICS_CRONBACHS_ALPHA, "RunCronbachAlpha", ArgumentKind::FromScript, 0, 0,
     IDS_TITLE_STATISTICS_CRONBACHS_ALPHA, false},
    {ID_STATISTICS_COEFFICIENT_OF_VARIATION_FROM_DUPLICATES,
     "RunCoefficientOfVariationFromDuplicates", ArgumentKind::FromScript, 0, 0,
     IDS_TITLE_STATISTICS_COEFFICIENT_OF_VARIATION_FROM_DUPLICATES, false},
    {ID_TOOLS_STACK_COLUMNS, "StackColumns", ArgumentKind::None, 0, 0,
     IDS_TITLE_TOOLS_STACK_COLUMNS, false},
    {ID_GRAPHS_BLAND_ALTMAN_PLOT_MULTIPLE_MEASUREMENTS, "RunBlandAltmanMultipleMeasurements",
     ArgumentKind::None, 0, 0, IDS_TITLE_GRAPHS_BLAND_ALTMAN_PLOT_MULTIPLE_MEASUREMENTS, false},
    {ID_STATISTICS_OUTLIER_DETECTION, "RunOutlierDetection", ArgumentKind::FromScript, 0, 0,
     IDS_TITLE_STATISTICS_OUTLIER_DETECTION, false},
    {ID_STATISTICS_RESPONSIVENESS, "RunResponsiveness", ArgumentKind::FromScript, 0, 0,
     IDS_TITLE_STATISTICS_RESPONSIVENESS, false},
    {ID_STATISTICS_PARTIAL_CORRELATION, "RunPartialCorrelation", ArgumentKind::FromScript, 0, 0,
     IDS_TITLE_STATISTICS_PARTIAL_CORRELATION, false},
    {ID_GRAPHS_FOREST_PLOT, "RunForestPlot", ArgumentKind::None, 0, 0, IDS_TITLE_GRAPHS_FOREST_PLOT,
     false},
    {ID_STATISTICS_META_ANALYSIS_RELATIVE_RISK, "RunMetaAnalysis", ArgumentKind::FromScriptVariant,
     5, 0, IDS_TITLE_STATISTICS_META_ANALYSIS_RELATIVE_RISK, false},
    {ID_STATISTICS_META_ANALYSIS_CORRELATION, "RunMetaAnalysis", ArgumentKind::FromScriptVariant, 3,
     0, IDS_TITLE_STATISTICS_META_ANALYSIS_CORRELATION, false},
    {ID_STATISTICS_META_ANALYSIS_PROPORTION, "RunMetaAnalysis", ArgumentKind::FromScriptVariant, 4,
     0, IDS_TITLE_STATISTICS_META_ANALYSIS_PROPORTION, false},
    {ID_STATISTICS_META_ANALYSIS_RISK_DIFFERENCE, "RunMetaAnalysis",
     ArgumentKind::FromScriptVariant, 6, 0, IDS_TITLE_STATISTICS_META_ANALYSIS_RISK_DIFFERENCE,
     false},
    {ID_STATISTICS_META_ANALYSIS_AREA_UNDER_ROC_CURVE, "RunMetaAnalysis",
     ArgumentKind::FromScriptVariant, 7, 0, IDS_TITLE_STATISTICS_META_ANALYSIS_AREA_UNDER_ROC_CURVE,
     false},
    {ID_GRAPHS_POLAR_PLOT, "RunPolarPlot", ArgumentKind::FromScript, 0, 0,
     IDS_TITLE_GRAPHS_POLAR_PLOT, false},
    {ID_GRAPHS_FUNCTION_PLOT, "RunFunctionPlot", ArgumentKind::FromScript, 0, 0,
     IDS_TITLE_GRAPHS_FUNCTION_PLOT, false},
    {ID_STATISTICS_NONLINEAR_REGRESSION, "RunNonlinearRegression", ArgumentKind::FromScript, 0, 0,
     IDS_TITLE_STATISTICS_NONLINEAR_REGRESSION, false},
    {ID_STATISTICS_RELATIVE_RISK_AND_ODDS_RATIO, "RunRelativeRiskAndOddsRatio",
     ArgumentKind::FromScript, 0, 0, IDS_TITLE_STATISTICS_RELATIVE_RISK_AND_ODDS_RATIO, false},
    {ID_STATISTICS_AGE_RELATED_REFERENCE_INTERVAL, "RunCovariateReferenceInterval",
     ArgumentKind::None, 0, 0, IDS_TITLE_STATISTICS_AGE_RELATED_REFERENCE_INTERVAL, false},
    {ID_STATISTICS_META_ANALYSIS_GENERIC, "RunMetaAnalysis", ArgumentKind::FromScriptVariant, 8, 0,
     IDS_TITLE_STATISTICS_META_ANALYSIS_GENERIC, false},
    {ID_STATISTICS_PROBIT_REGRESSION, "RunProbitRegression", ArgumentKind::FromScript, 0, 0,
     IDS_TITLE_STATISTICS_PROBIT_REGRESSION, false},
    {ID_STATISTICS_COMPARISON_OF_PAIRED_SAMPLES, "RunPairedSamplesTable", ArgumentKind::None, 0, 0,
     IDS_TITLE_STATISTICS_COMPARISON_OF_PAIRED_SAMPLES, false},
    {ID_STATISTICS_COMPARISON_OF_INDEPENDENT_SAMPLES, "RunIndependentSamplesTable",
     ArgumentKind::None, 0, 0, IDS_TITLE_STATISTICS_COMPARISON_OF_INDEPENDENT_SAMPLES, false},
    {ID_STATISTICS_COMPARISON_OF_MULTIPLE_METHODS, "RunMultipleMethodComparison",
     ArgumentKind::FromScript, 0, 0, IDS_TITLE_STATISTICS_COMPARISON_OF_MULTIPLE_METHODS, false},
    {ID_TOOLS_CASE_CONTROL_MATCHING, "CaseControlMatching", ArgumentKind::None, 0, 0,
     IDS_TITLE_TOOLS_CASE_CONTROL_MATCHING, true},
    {ID_GRAPHS_PREDICTIVE_VALUES_VERSUS_PREVALENCE, "RunPredictiveValuesPlot", ArgumentKind::None,
     0, 0, IDS_TITLE_GRAPHS_PREDICTIVE_VALUES_VERSUS_PREVALENCE, false},
    {ID_STATISTICS_FREQUENCY_TABLES_BY_CATEGORY, "RunMultipleFrequencyTables", ArgumentKind::None,
     0, 0, IDS_TITLE_STATISTICS_FREQUENCY_TABLES_BY_CATEGORY, false},
    {ID_SAMPLING_MCNEMAR_TEST, "RunSampleSizeCalculator", ArgumentKind::CalculatorKind, 9, 0,
     IDS_TITLE_SAMPLING_MCNEMAR_TEST, false},
    {ID_SAMPLING_BLAND_ALTMAN_PLOT, "RunSampleSizeCalculator", ArgumentKind::CalculatorKind, 10, 0,
     IDS_TITLE_SAMPLING_BLAND_ALTMAN_PLOT, false},
    {ID_SAMPLING_CONFIDENCE_INTERVAL_OF_MEAN, "RunConfidenceIntervalSampleSizeCalculator",
     ArgumentKind::CommandId, 0, 0, IDS_TITLE_SAMPLING_CONFIDENCE_INTERVAL_OF_MEAN, false},
    {ID_SAMPLING_CONFIDENCE_INTERVAL_OF_DIFFERENCE_BETWEEN_MEANS,
     "RunConfidenceIntervalSampleSizeCalculator", ArgumentKind::CommandId, 0, 0,
     IDS_TITLE_SAMPLING_CONFIDENCE_INTERVAL_OF_DIFFERENCE_BETWEEN_MEANS, false},
    {ID_SAMPLING_CONFIDENCE_INTERVAL_OF_PROPORTION, "RunConfidenceIntervalSampleSizeCalculator",
     ArgumentKind::CommandId, 0, 0, IDS_TITLE_SAMPLING_CONFIDENCE_INTERVAL_OF_PROPORTION, false},
    {ID_SAMPLING_CONFIDENCE_INTERVAL_OF_DIFFERENCE_OF_PROPORTIONS,
     "RunConfidenceIntervalSampleSizeCalculator", ArgumentKind::CommandId, 0, 0,
     IDS_TITLE_SAMPLING_CONFIDENCE_INTERVAL_OF_DIFFERENCE_OF_PROPORTIONS, false},
    {ID_SAMPLING_CONFIDENCE_INTERVAL_OF_DIFFERENCE_OF_PAIRED_PROPORTIONS,
     "RunConfidenceIntervalSampleSizeCalculator", ArgumentKind::CommandId, 0, 0,
     IDS_TITLE_SAMPLING_CONFIDENCE_INTERVAL_OF_DIFFERENCE_OF_PAIRED_PROPORTIONS, false},
    {ID_SAMPLING_CONFIDENCE_INTERVAL_OF_COEFFICIENT_OF_VARIATION,
     "RunConfidenceIntervalSampleSizeCalculator", ArgumentKind::CommandId, 0, 0,
     IDS_TITLE_SAMPLING_CONFIDENCE_INTERVAL_OF_COEFFICIENT_OF_VARIATION, false},
    {ID_SAMPLING_CONFIDENCE_INTERVAL_FOR_PAIRED_SAMPLES,
     "RunConfidenceIntervalSampleSizeCalculator", ArgumentKind::CommandId, 0, 0,
     IDS_TITLE_SAMPLING_CONFIDENCE_INTERVAL_FOR_PAIRED_SAMPLES, false},
    {ID_SAMPLING_PAIRED_SAMPLES, "RunSampleSizeCalculator", ArgumentKind::CalculatorKind, 11, 0,
     IDS_TITLE_SAMPLING_PAIRED_SAMPLES, false},
    {ID_SAMPLING_REGRESSION_BASED_REFERENCE_LIMITS, "RunConfidenceIntervalSampleSizeCalculator",
     ArgumentKind::CommandId, 0, 0, IDS_TITLE_SAMPLING_REGRESSION_BASED_REFERENCE_LIMITS, false},
    {ID_TESTS_COMPARISON_OF_COEFFICIENTS_OF_VARIATION, "RunSummaryDataCalculator",
     ArgumentKind::CalculatorKind, 18, 0, IDS_TITLE_TESTS_COMPARISON_OF_COEFFICIENTS_OF_VARIATION,
     false},
    {ID_STATISTICS_COMPARISON_OF_INDEPENDENT_ROC_CURVES, "RunIndependentRocCurveComparison",
     ArgumentKind::FromScript, 0, 0, IDS_TITLE_STATISTICS_COMPARISON_OF_INDEPENDENT_ROC_CURVES,
     false},
};

namespace {

// Adapts RunOptionsCommand to the signature of a procedure entry: the row is ignored and the main
// window is passed, which is what ArgumentKind::MainWindow in that row announces.
void RunOptionsEntry(const ProcedureCommand&) { RunOptionsCommand(MainWindow); }

// The entry a command has before ReplaceProcedureEntry gives it another. An id without a case gets
// CommandNotBuiltYet, so the result is never null and a row can be in the table, and in the menus,
// before its procedure is linked in.
ProcedureEntry BuiltInEntry(uint32_t id)
{
    switch (id) {
    case ID_TOOLS_OPTIONS:
        return RunOptionsEntry;
    default:
        return CommandNotBuiltYet;
    }
}

// Entries registered at run time, parallel to ProcedureCommands: slot n belongs to row n. Null,
// the starting value, means that the built-in entry applies.
ProcedureEntry g_replaced[kProcedureCommandCount] = {};

// The registered entry of the row if there is one, otherwise the built-in one. The row must be
// below kProcedureCommandCount, as no bounds are checked here; the result can be called without a
// null test.
ProcedureEntry EntryOf(uint32_t row)
{
    return g_replaced[row] ? g_replaced[row] : BuiltInEntry(ProcedureCommands[row].id);
}

// The id travels as the message's wParam, so one handler serves whole ranges of commands and the
// child window decides what each id means to it.
void ForwardToChild(const FrameCommandCall& call) { SendToActiveChild(kChildCommandMessage, call.id, 0); }
// Like ForwardToChild but with a message of its own, which lets a child tell the commands that
// insert and remove rows and columns from its other commands.
void EditFamily(const FrameCommandCall& call) { SendToActiveChild(kEditFamilyMessage, call.id, 0); }
void OpenRecent(const FrameCommandCall& call)
{
    // The distance from the first id of the range is the place in the list, counted from 0:
    // ID_FILE_RECENT_FIRST opens entry 0, the id after it entry 1.
    OpenRecentFile(static_cast<int32_t>(call.id - ID_FILE_RECENT_FIRST));
}
void New(const FrameCommandCall& call)
{
    // The script side marks its request in lParam, since the id is the same for both. Every other
    // lParam, such as the 0 of a menu item or the handle of a toolbar button, takes the second
    // form.
    if (call.lParam == kScriptNewDocument) NewDocument(false, false);
    else NewDocument(true, true);
}
void Open(const FrameCommandCall&) { RunOpenCommand(); }
// One handler for two rows: the row's argument is 0 for Save and 1 for Save As and becomes the
// second parameter.
void Save(const FrameCommandCall& call) { SaveOrExportDocument(false, call.argument != 0); }
void Export(const FrameCommandCall& call)
{
    // The window in front is asked for its kind first. A data window is exported by the document
    // code; for another kind the command goes on to the child, which does its own export.
    if (SendToActiveChild(kWindowKindMessage, 0, 0) == kDataWindowKind) SaveOrExportDocument(true, true);
    else ForwardToChild(call);
}
void Exit(const FrameCommandCall&) { CloseMainWindow(false, true); }
void Edit(const FrameCommandCall& call) { RouteEditCommand(call.id); }
void DataWindow(const FrameCommandCall&) { ShowDataWindow(WideView(AppRecord.DocumentPath), false); }
// The row's argument is the MDI message itself (WM_MDICASCADE, WM_MDITILE or WM_MDIICONARRANGE),
// so a further arrangement needs a row and no new handler. With a wParam of 0, which is
// MDITILE_VERTICAL, WM_MDITILE places the windows side by side.
void Arrange(const FrameCommandCall& call)
{
    if (MdiClientWindow) SendMessageW(MdiClientWindow, static_cast<UINT>(call.argument), 0, 0);
}
// Hands WM_CLOSE out to the child windows instead of destroying them, so that a window's own close
// handling, with its questions, still gets its say.
void CloseAllWindows(const FrameCommandCall&) { EnumMdiChildren(MdiClientWindow, WM_CLOSE, 0); }
// The document window in front is asked to close, as its close box asks it:
// a graph with changes still asks whether to keep them.
void CloseActiveWindow(const FrameCommandCall&)
{
    // WM_MDIGETACTIVE gives null when no document window is open, and then the command does
    // nothing. The handle must not be used after WM_CLOSE has been sent, because the window may be
    // gone by then.
    HWND child = MdiClientWindow ? reinterpret_cast<HWND>(SendMessageW(MdiClientWindow, WM_MDIGETACTIVE, 0, 0))
                                 : nullptr;
    if (child && IsWindow(child)) SendMessageW(child, WM_CLOSE, 0, 0);
}
void Help(const FrameCommandCall&)
{
    // Raised before the call, so that the request already counts as one from the keyboard when
    // ShowContextHelp runs.
    KeyboardHelpRequested = 1;
    ShowContextHelp();
}
void ToggleStatusBar(const FrameCommandCall&)
{
    // The setting is kept twice, for the normal and for the full-screen display, and
    // FullScreenMode picks the one in force; hiding the bar in one mode leaves the other as it
    // was. The reference makes the toggle write straight into the options, before the panes are
    // laid out by the new value.
    uint8_t& shown = Options.ShowStatusBar[FullScreenMode];
    shown = !shown;
    LayoutFramePanes(MainWindow, false);
}
void ProgramInfo(const FrameCommandCall& call) { ShowAboutBox(call.window); }
// The two menu items share this handler as a pair of choices: argument 1 moves the cell cursor
// down after Enter, 0 moves it right. It sets the value and does not toggle it, so choosing the
// same item twice changes nothing.
void EnterKey(const FrameCommandCall& call) { EnterMovesDown = call.argument != 0; }
// Declared ahead because RecentCommandsMenu falls back on it and stands before its definition.
void RepeatLast(const FrameCommandCall& call);
void RecentCommandsMenu(const FrameCommandCall& call)
{
    // False means that no menu was opened, for lack of a menu or of recent commands; with an empty
    // list RepeatLast then finds nothing either and returns. A menu the user dismisses gives true,
    // so backing out of it does not run the last command.
    if (!ShowRecentCommandsMenu()) RepeatLast(call);
}
void Properties(const FrameCommandCall&) { ShowDocumentProperties(); }
// The argument says what is merged from the other file: 1 cells, 2 rows, 3 columns.
void Merge(const FrameCommandCall& call) { RunMergeCommand(call.argument); }
// The worksheet's option byte, which the document file keeps.
void WorksheetOption(const FrameCommandCall&)
{
    // Flipped before the message goes round, so that the windows find the new value when they
    // react to it.
    ShowFormulaResults = !ShowFormulaResults;
    EnumMdiChildren(MdiClientWindow, kSettingsChangedMessage, 0);
}
// The argument chooses the list: 1 for the variables, 2 for the filters.
void Lists(const FrameCommandCall& call) { EditVariablesOrFiltersList(call.argument); }
// The row's argument is the number of the help page, which lets all the web links of the help menu
// share this line. The numbers must agree with those RunCommandHelpLink knows.
void HelpLink(const FrameCommandCall& call) { RunCommandHelpLink(call.argument); }
void ChildState(const FrameCommandCall&) { SendToActiveChild(kChildStateCommandMessage, 1, 0); }
void CaseIdentification(const FrameCommandCall&)
{
    RunCaseIdentificationDialog(WideSpan(AppRecord.CaseIdentificationExpression));
}
// Sends a command to the navigator panel. A row with argument 0 is delivered as an ordinary child
// command; a non-zero argument is itself the message to send, as kNavigatorToggleMessage is for
// expanding and collapsing. The id goes along as wParam in both cases, so the panel can still tell
// apart the ids of a range. Without a panel the command is dropped.
void Navigator(const FrameCommandCall& call)
{
    if (HWND panel = GetNavigatorPanelWindow()) {
        const UINT message = call.argument != 0 ? static_cast<UINT>(call.argument) : kChildCommandMessage;
        SendMessageW(panel, message, call.id, 0);
    }
}
void ToggleNavigator(const FrameCommandCall&)
{
    // The panel on screen decides, not the setting: a setting read from an
    // options file can be on while no panel is shown, and the first press
    // must still show it.
    const bool wasShown = GetNavigatorPanelWindow() != nullptr;
    // The state was taken before this line because destroying or making the panel changes the
    // answer of GetNavigatorPanelWindow. The option is then written from that earlier state, as
    // its opposite: shown before gives 0, not shown gives 1.
    if (wasShown) DestroyAnalysisNavigator();
    else AnalysisNavigator(MainWindow);
    Options.ShowNavigatorPanel[FullScreenMode] = wasShown ? 0 : 1;
}
// A button of the format toolbar has changed its own state when it sends
// its command; a menu item and a key have not, so they change it first.
void Format(const FrameCommandCall& call) { HandleFormatCommand(call.id, false, call.lParam == 0); }
// Serves the font name and font size boxes, which send WM_COMMAND for many events. The
// notification code, from the high word of wParam, filters them: 1 and 4 are acted on and differ
// in the second argument, and other codes are ignored so that they do not touch the text.
void FormatFont(const FrameCommandCall& call)
{
    if (call.code == 1) HandleFormatCommand(call.id, true, false);
    else if (call.code == 4) HandleFormatCommand(call.id, false, false);
}
void ToggleToolbar(const FrameCommandCall& call)
{
    // Argument 0 is the standard toolbar and 1 the format toolbar; the same number names the bar
    // to ShowToolbar. As with the status bar, the setting changed is the one of the present screen
    // mode.
    uint8_t& shown = call.argument == 0 ? Options.ShowStandardToolbar[FullScreenMode]
                                        : Options.ShowFormatToolbar[FullScreenMode];
    shown = !shown;
    ShowToolbar(call.argument, shown != 0);
}
void ScriptWindow(const FrameCommandCall& call) { HandleScriptWindowCommand(call.window); }
void ToggleToolbar2(const FrameCommandCall&)
{
    // This setting belongs to the current display scheme and not to Options, so a change of scheme
    // can change it too. Within the scheme it is again kept apart for normal and full-screen
    // display. ShowToolbar takes it under the number 2, after the 0 and 1 of ToggleToolbar.
    uint8_t& shown = CurrentDisplayScheme().SingleRowToolbars[FullScreenMode];
    shown = !shown;
    ShowToolbar(2, shown != 0);
}
void FullScreen(const FrameCommandCall&) { SetFullScreenMode(false); }
void Citation(const FrameCommandCall&) { ShowCitationDialog(); }
void English(const FrameCommandCall&) { SetLanguages(1, 1); }
// Runs entry 0 of the recent list again, or does nothing when the list is empty. The title is
// fetched because GetRecentCommand hands back both values; just the code is needed here.
void RepeatLast(const FrameCommandCall&)
{
    int32_t code = 0;
    int32_t title = 0;
    if (!GetRecentCommand(0, code, title)) return;
    // Has to come before the dispatch, which reads nothing of how it was called and clears the
    // flag when it ends.
    RepeatingRecentCommand = true;
    ShowMenuItemHint(static_cast<WPARAM>(code), 0, 0);
    DispatchProcedureCommand(static_cast<uint32_t>(code));
}

// Sorted by first id; single commands have first == last.
const FrameCommand kFrameCommands[] = {
    {ID_FILE_RECENT_FIRST, ID_FILE_RECENT_LAST, OpenRecent, 0},
    {ID_FILE_NEW, ID_FILE_NEW, New, 0},
    {ID_FILE_OPEN, ID_FILE_OPEN, Open, 0},
    {ID_FILE_SAVE, ID_FILE_SAVE, Save, 0},
    {ID_FILE_SAVE_AS, ID_FILE_SAVE_AS, Save, 1},
    {ID_FILE_EXPORT, ID_FILE_EXPORT, Export, 0},
    {ID_FILE_PAGE_SETUP, ID_FILE_PRINT, ForwardToChild, 0},
    {ID_FILE_EXIT, ID_FILE_EXIT, Exit, 0},
    {ID_EDIT_UNDO, ID_EDIT_SELECT_ALL, Edit, 0},
    {ID_EDIT_INSERT_ROWS, ID_EDIT_REMOVE_COLUMNS, EditFamily, 0},
    {ID_EDIT_FIND, ID_EDIT_FIND_AND_REPLACE, ForwardToChild, 0},
    {ID_WINDOW_DATA_WINDOW, ID_WINDOW_DATA_WINDOW, DataWindow, 0},
    {ID_EDIT_SORT_ROWS, ID_EDIT_FILL_COLUMN, ForwardToChild, 0},
    {ID_EDIT_FORMAT_COLUMNS, ID_EDIT_FORMAT_COLUMNS, ForwardToChild, 0},
    {ID_WINDOW_CASCADE, ID_WINDOW_CASCADE, Arrange, WM_MDICASCADE},
    {ID_WINDOW_TILE, ID_WINDOW_TILE, Arrange, WM_MDITILE},
    {ID_WINDOW_ARRANGE_ICONS, ID_WINDOW_ARRANGE_ICONS, Arrange, WM_MDIICONARRANGE},
    {ID_WINDOW_CLOSE_ALL, ID_WINDOW_CLOSE_ALL, CloseAllWindows, 0},
    {ID_HELP_CONTENTS_AND_INDEX, ID_HELP_CONTENTS_AND_INDEX, Help, 0},
    {ID_VIEW_STATUS_BAR, ID_VIEW_STATUS_BAR, ToggleStatusBar, 0},
    {ID_EDIT_PASTE_AS_TEXT, ID_EDIT_PASTE_AS_TEXT, ForwardToChild, 0},
    {ID_HELP_ABOUT, ID_HELP_ABOUT, ProgramInfo, 0},
    {ID_VIEW_MOVE_DOWN_AFTER_ENTER, ID_VIEW_MOVE_DOWN_AFTER_ENTER, EnterKey, 1},
    {ID_VIEW_MOVE_RIGHT_AFTER_ENTER, ID_VIEW_MOVE_RIGHT_AFTER_ENTER, EnterKey, 0},
    {ID_EDIT_INSERT_COLUMNS, ID_EDIT_INSERT_COLUMNS, EditFamily, 0},
    {ID_TOOLS_RECENT_COMMANDS, ID_TOOLS_RECENT_COMMANDS, RecentCommandsMenu, 0},
    {ID_FILE_DOCUMENT_PROPERTIES, ID_FILE_DOCUMENT_PROPERTIES, Properties, 0},
    {ID_FILE_MERGE_CELLS_FROM_FILE, ID_FILE_MERGE_CELLS_FROM_FILE, Merge, 1},
    {ID_FILE_MERGE_ROWS_FROM_FILE, ID_FILE_MERGE_ROWS_FROM_FILE, Merge, 2},
    {ID_FILE_MERGE_COLUMNS_FROM_FILE, ID_FILE_MERGE_COLUMNS_FROM_FILE, Merge, 3},
    {ID_VIEW_SHOW_FORMULAS, ID_VIEW_SHOW_FORMULAS, WorksheetOption, 0},
    {ID_TOOLS_VARIABLES, ID_TOOLS_VARIABLES, Lists, 1},
    {ID_TOOLS_FILTERS, ID_TOOLS_FILTERS, Lists, 2},
    {ID_HELP_REGISTER, ID_HELP_REGISTER, HelpLink, 8},
    {ID_EDIT_TRANSPOSE, ID_EDIT_TRANSPOSE, ForwardToChild, 0},
    {ID_HELP_SUPPORT, ID_HELP_SUPPORT, HelpLink, 9},
    {ID_FORMAT_GRAPH_INFORMATION, ID_EDIT_SELECTION_SUMMARY, ForwardToChild, 0},
    {ID_VIEW_GRID_LINES, ID_VIEW_GRID_LINES, ForwardToChild, 0},
    {ID_WINDOW_SHOW_SPREADSHEET_VIEW, ID_WINDOW_HIDE_SPREADSHEET_VIEW, ChildState, 0},
    {ID_HELP_HOW_TO, ID_HELP_HOW_TO, HelpLink, 1},
    {ID_TOOLS_CASE_IDENTIFICATION_VARIABLE, ID_TOOLS_CASE_IDENTIFICATION_VARIABLE,
     CaseIdentification, 0},
    {ID_TOOLS_OPEN_SAVED_ANALYSIS, ID_TOOLS_RENAME_SAVED_ANALYSIS, Navigator, 0},
    {ID_VIEW_CONTENTS_BAR, ID_VIEW_CONTENTS_BAR, ToggleNavigator, 0},
    {ID_TOOLS_ADD_TO_SAVED_ANALYSES, ID_TOOLS_ADD_TO_SAVED_ANALYSES, ForwardToChild, 0},
    {ID_TOOLS_EXPAND_ITEM, ID_TOOLS_COLLAPSE_ITEM, Navigator, kNavigatorToggleMessage},
    {ID_TOOLS_OPEN_CONTENTS_ITEM, ID_TOOLS_OPEN_CONTENTS_ITEM, Navigator, kNavigatorActivateFixedMessage},
    {ID_HELP_QUICK_START, ID_HELP_QUICK_START, HelpLink, 2},
    {ID_HELP_FREQUENTLY_ASKED_QUESTIONS, ID_HELP_FREQUENTLY_ASKED_QUESTIONS, HelpLink, 3},
    {ID_HELP_WEB_SITE, ID_HELP_WEB_SITE, HelpLink, 4},
    {ID_HELP_CHECK_FOR_UPDATES, ID_HELP_CHECK_FOR_UPDATES, HelpLink, 5},
    {ID_EDIT_FILL_DOWN, ID_TOOLS_INCLUDE_CASES, ForwardToChild, 0},
    {ID_TOOLS_NEW_NOTES, ID_TOOLS_NEW_NOTES, Navigator, kNavigatorNewNotesMessage},
    {ID_FORMAT_GRAPH_BACKGROUND, ID_FILE_PRINT_YOUDEN_PLOTS, ForwardToChild, 0},
    {ID_TOOLS_DUPLICATE_SAVED_ANALYSIS, ID_TOOLS_DUPLICATE_SAVED_ANALYSIS, Navigator, 0},
    {ID_VIEW_FONT, ID_VIEW_SMALLER_TEXT, ForwardToChild, 0},
    {ID_FORMAT_BOLD, ID_FORMAT_ALIGN_RIGHT, Format, 0},
    {ID_FORMAT_BULLETS, ID_FORMAT_BULLETS, Format, 0},
    {ID_FORMAT_FONT_NAME, ID_FORMAT_FONT_SIZE, FormatFont, 0},
    {ID_FORMAT_GRAPH_FORMAT, ID_FORMAT_GRAPH_FORMAT, ForwardToChild, 0},
    {ID_VIEW_STANDARD_TOOLBAR, ID_VIEW_STANDARD_TOOLBAR, ToggleToolbar, 0},
    {ID_VIEW_FORMAT_TOOLBAR, ID_VIEW_FORMAT_TOOLBAR, ToggleToolbar, 1},
    {ID_EDIT_CHOOSE_FROM_LIST, ID_EDIT_CHOOSE_FROM_LIST, ForwardToChild, 0},
    {ID_TOOLS_SCRIPT_WINDOW, ID_TOOLS_SCRIPT_WINDOW, ScriptWindow, 0},
    {ID_CHILD_SPARE_COMMAND, ID_CHILD_SPARE_COMMAND, ForwardToChild, 0},
    {ID_FORMAT_SHADOW, ID_FORMAT_SHADOW, Format, 0},
    {ID_VIEW_LARGE_TOOLBAR, ID_VIEW_LARGE_TOOLBAR, ToggleToolbar2, 0},
    {ID_TOOLS_EDIT_AS_NEW_ANALYSIS, ID_TOOLS_EDIT_AS_NEW_ANALYSIS, Navigator, 0},
    {ID_TOOLS_RUN_AS_NEW_ANALYSIS, ID_TOOLS_RUN_AS_NEW_ANALYSIS, ForwardToChild, 0},
    {ID_EDIT_GO_TO_CELL, ID_EDIT_GO_TO_CELL, ForwardToChild, 0},
    {ID_TOOLS_SHOW_SAVED_ANALYSES, ID_TOOLS_SHOW_SAVED_ANALYSES, Navigator, kNavigatorResetMessage},
    {ID_FORMAT_GRAPH_LEGEND, ID_FORMAT_GRAPH_LEGEND, ForwardToChild, 0},
    {ID_VIEW_FULL_SCREEN, ID_VIEW_FULL_SCREEN, FullScreen, 0},
    {ID_FORMAT_ADD_TEXT_BOX, ID_FORMAT_ADD_LINE, ForwardToChild, 0},
    {ID_FORMAT_ADD_ELLIPSE, ID_FORMAT_RESET_GRAPH_FORMAT, ForwardToChild, 0},
    {ID_FORMAT_REMOVE_ICONS, ID_FORMAT_REMOVE_ICONS, ForwardToChild, 0},
    {ID_HELP_CITATION, ID_HELP_CITATION, Citation, 0},
    {ID_FORMAT_ADD_RANGE_BAR, ID_FORMAT_ADD_RANGE_BAR, ForwardToChild, 0},
    {ID_TOOLS_ENGLISH_INTERFACE, ID_TOOLS_ENGLISH_INTERFACE, English, 0},
    {ID_EDIT_SORT_ASCENDING, ID_EDIT_SORT_DESCENDING, ForwardToChild, 0},
    {ID_FILE_SAVE_TO_WORD, ID_FILE_SAVE_TO_WORD, ForwardToChild, 0},
    {ID_TOOLS_REPEAT_LAST_COMMAND, ID_TOOLS_REPEAT_LAST_COMMAND, RepeatLast, 0},
    {ID_FILE_CLOSE_WINDOW, ID_FILE_CLOSE_WINDOW, CloseActiveWindow, 0},
    {ID_FORMAT_GRAPH_AXES, ID_FORMAT_GRAPH_AXES, ForwardToChild, 0},
};

// Finds the window that an undo, cut, copy, paste, clear or select-all should go to, in the order
// open dialog, navigator panel, active document window. It can move the keyboard focus on the way,
// and it gives null when nothing can take the command.
HWND EditTarget()
{
    // A dialog of the runner is open: its field with the focus takes the
    // command, the dialog itself when the focus is elsewhere.
    if (CurrentDialogWindow && IsWindow(CurrentDialogWindow)) {
        // IsChild is true for fields at any depth of the dialog but not for the dialog itself. It
        // keeps the command from reaching a document window that still has the focus behind the
        // dialog.
        HWND focus = GetFocus();
        if (focus && IsChild(CurrentDialogWindow, focus)) return focus;
        return CurrentDialogWindow;
    }
    // The panel is asked before the document windows, so text being edited in it is not passed
    // over in favour of the active child.
    HWND navigator = GetNavigatorPanelWindow();
    if (NavigatorTakesEditCommands()) return navigator;
    HWND child = MdiClientWindow ? reinterpret_cast<HWND>(SendMessageW(MdiClientWindow, WM_MDIGETACTIVE, 0, 0))
                                 : nullptr;
    if (!child) return nullptr;
    // The navigator can be the active MDI child itself. It is then returned as it is, without the
    // change of focus below.
    if (child == navigator) return child;
    // A child window may pass the focus on to a control inside it as soon as it gets it. Asking
    // GetFocus afterwards yields that inner control, which is the one that understands messages
    // such as WM_COPY; returning the child would miss it.
    SetFocus(child);
    return GetFocus();
}

} // namespace

// The row of the command, or null for an id that is not a procedure command. The pointer leads
// into the constant table and stays valid for the life of the program.
const ProcedureCommand* FindProcedureCommand(uint32_t id)
{
    for (const ProcedureCommand& row : ProcedureCommands) {
        if (row.id == id) return &row;
    }
    return nullptr;
}

// Stands in as the entry of a command that has none and tells the user so under the command's own
// title. It leaves CommandCompleted alone, so the dispatcher does not put the command among the
// recent ones.
void CommandNotBuiltYet(const ProcedureCommand& command)
{
    WCHAR title[kNameCapacity] = {};
    LoadUiString(command.titleId, WideSpan(title));
    ShowNotAvailableYet(WideView(title));
}

// Puts another entry in place of the present one for the given command; the module that implements
// a procedure can register itself this way without being named here. A later call replaces an
// earlier one, and a null entry brings the built-in one back. False means that the id has no row,
// and then nothing is changed.
bool ReplaceProcedureEntry(uint32_t id, ProcedureEntry entry)
{
    for (uint32_t row = 0; row < kProcedureCommandCount; ++row) {
        if (ProcedureCommands[row].id == id) {
            g_replaced[row] = entry;
            return true;
        }
    }
    return false;
}

// The row whose range holds the id, both ends included, or null. The first match wins, so ranges
// must not overlap, and a new id numbered between the first and last of an existing range falls to
// that range's handler. The scan goes through all rows in turn and does not depend on their being
// sorted.
const FrameCommand* FindFrameCommand(uint32_t id)
{
    for (const FrameCommand& row : kFrameCommands) {
        if (id >= row.first && id <= row.last) return &row;
    }
    return nullptr;
}

// Runs one procedure command from start to finish and answers whether the id was one. True says
// that the entry was called, not that it completed: a cancelled dialog also gives true. The menu,
// the recent list and the repeat command all pass through here, so what must hold for each run
// belongs in this function.
bool DispatchProcedureCommand(uint32_t id)
{
    // Done before the entry is called, so that options kept for this command are in place when its
    // dialog opens. It is called before the id has been looked up, so it must cope with ids that
    // are no procedure command.
    RestoreRecentCommandOptions(static_cast<int32_t>(id));
    // Clears what an earlier command left behind; without this a cancelled command could be
    // recorded on the strength of the one before it.
    CommandCompleted = false;
    uint32_t row = 0;
    while (row < kProcedureCommandCount && ProcedureCommands[row].id != id) ++row;
    if (row == kProcedureCommandCount) {
        // The flag is cleared on this path too; otherwise a recent entry whose id is unknown would
        // make the next command look like a repeat.
        RepeatingRecentCommand = false;
        return false;
    }
    const ProcedureCommand& command = ProcedureCommands[row];
    EntryOf(row)(command);
    // Completed commands alone enter the recent list. The row's noSnapshot goes with them; it is
    // true for the options command and for case-control matching and false for the rest of the
    // table. The command states are refreshed afterwards, when the list already holds the new
    // entry.
    if (CommandCompleted) {
        PushRecentCommand(command.id, static_cast<int32_t>(command.titleId), command.noSnapshot);
        SetCommandStatesForWindow(999, false, false);
    }
    // Cleared after the recording step and not before, so that both the entry and
    // PushRecentCommand can still see that this run is a repeat.
    RepeatingRecentCommand = false;
    // Reached whether or not the command completed, so a busy cursor set by an entry does not
    // outlast it.
    SetCursorKind(0);
    return true;
}

// Fills the shared popup menu with the recent commands, lets the user pick one and runs it. False
// means that no menu was shown; RecentCommandsMenu then tries RepeatLast instead.
bool ShowRecentCommandsMenu()
{
    HMENU menu = SharedPopupMenu();
    if (!menu) return false;
    // Empties the shared menu of what its last use left there. The items move up after each
    // deletion, so position 0 is deleted until the call fails: with three items it succeeds three
    // times and the fourth call ends the loop.
    while (DeleteMenu(menu, 0, MF_BYPOSITION)) {
    }
    int32_t code = 0;
    int32_t title = 0;
    uint32_t count = 0;
    // GetRecentCommand counts from 0 and ends the loop by answering false past the last entry.
    // Each item carries the command's own id, so the choice made in the menu can be dispatched
    // without a second lookup.
    for (uint32_t i = 0; GetRecentCommand(i, code, title); ++i) {
        WCHAR text[kNameCapacity] = {};
        LoadUiString(static_cast<uint32_t>(title), WideSpan(text));
        AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(code), text);
        ++count;
    }
    // An empty menu is not opened; the caller gets false and may do something else.
    if (count == 0) return false;
    // The menu opens under the recent-commands button; without the
    // standard toolbar, at the top left of the main window's client area.
    POINT at{GetSystemMetrics(SM_CXMENUCHECK), GetSystemMetrics(SM_CYMENU)};
    // TrackPopupMenu wants screen coordinates, so the point is converted from the client area. The
    // button's position needs no such step, as GetWindowRect already answers in screen
    // coordinates.
    ClientToScreen(MainWindow, &at);
    // The visibility test matters because the button can exist while its toolbar is hidden; its
    // rectangle would then place the menu at a spot where the user sees no button.
    if (HWND button = RecentCommandsButton(); button && IsWindowVisible(button)) {
        RECT r{};
        GetWindowRect(button, &r);
        at = {r.left, r.bottom};
    }
    // TPM_RETURNCMD makes the call return the chosen id, or 0 when the menu is dismissed, instead
    // of sending WM_COMMAND to the main window. That lets the repeat flag be set between the
    // choice and the run, which a command arriving through HandleFrameCommand would not allow.
    const UINT chosen = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_VERNEGANIMATION, at.x, at.y, 0, MainWindow, nullptr));
    if (chosen != 0) {
        RepeatingRecentCommand = true;
        ShowMenuItemHint(chosen, 0, 0);
        DispatchProcedureCommand(chosen);
    }
    // True also when nothing was chosen: the menu was shown, and that is what the caller asks
    // about.
    return true;
}

// Turns the six basic edit commands into the standard window messages and sends them to the window
// that EditTarget finds, so edit controls handle them without code of their own. Ids outside the
// range are ignored, which also keeps the table index within bounds.
void RouteEditCommand(uint32_t id)
{
    // In the order of the ids, which must be consecutive from ID_EDIT_UNDO to ID_EDIT_SELECT_ALL:
    // the id two above ID_EDIT_UNDO gives index 2, WM_COPY, and select-all has to be index 5. A
    // new id inside the range needs its message at the same place here.
    static const UINT kMessages[] = {WM_UNDO, WM_CUT, WM_COPY, WM_PASTE, WM_CLEAR, kSelectAllMessage};
    if (id < ID_EDIT_UNDO || id > ID_EDIT_SELECT_ALL) return;
    HWND target = EditTarget();
    if (target) SendMessageW(target, kMessages[id - ID_EDIT_UNDO], 0, 0);
    // The command may have changed the selection, the clipboard or what can be undone, so the
    // states of menus and buttons are worked out again, and the active child is asked to refresh
    // its own. This happens even when no target was found.
    ApplyCommandStates(false);
    SendToActiveChild(kChildCommandMessage, kRefreshStatesRequest, 0);
}

// Entry point for WM_COMMAND of the main window. The low word of wParam is the command and the
// high word the notification code, which is 0 from a menu and 1 from an accelerator key. Returns 0
// for a command handled here and otherwise the answer of DefFrameProcW.
LRESULT HandleFrameCommand(HWND window, WPARAM wParam, LPARAM lParam)
{
    const uint32_t id = LOWORD(wParam);
    // Shown before the lookup, so that the busy text stands while a long command runs; a command
    // that turns out to be unknown takes it away again below.
    SetStatusText(kBusyCommandString, 0);
    // The frame table is asked first, so an id present in both tables would never reach its
    // procedure.
    if (const FrameCommand* row = FindFrameCommand(id)) {
        // The handler gets the whole message together with the row's argument. Most handlers use a
        // part of it: the id for forwarding, lParam to know a button from a menu item, the code
        // for the font boxes.
        row->run({window, id, HIWORD(wParam), lParam, row->argument});
    } else if (!DispatchProcedureCommand(id)) {
        SetStatusText(0, 0);
        // Unknown ids must go on to the default frame procedure: in an MDI program it is what
        // activates a document window picked from the list in the Window menu.
        return DefFrameProcW(window, MdiClientWindow, WM_COMMAND, wParam, lParam);
    }
    // Reached after a frame command as well as after a procedure command, so a handler that began
    // a long operation need not end it on each of its own ways out.
    EndLongOperation();
    return 0;
}
