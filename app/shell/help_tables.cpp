/*
 * Answers two questions from constant tables: which help page belongs to a help id, and which
 * description belongs to a control of a dialog. GetHelpTopicFile searches the sorted page table
 * and falls back on an index page. For controls, FillDialogHelpTable copies the pairs that serve a
 * help id, FindControlHelpId looks a control up in that copy, and DescriptionStringId turns the
 * result into a string resource id. The only changeable state read here is
 * Options.CalculatorHelpFlag, which selects between variants of a dialog's table.
 */
#include "app/shell/help_tables.h"

#include "app/shell/options_area.h"
#include "lang/worksheet_ids.h"
#include "lang/document_ids.h"
#include "lang/io_ids.h"
#include "lang/graphs_ids.h"
#include "lang/shell_ids.h"
#include "platform/dialog.h"

namespace {

// Both ends belong to the range, so {71, 72} serves exactly the ids 71 and 72. GetHelpTopicFile
// relies on rows that ascend and never overlap; a row out of order could hide itself or others
// from the search.
struct HelpTopicRow {
    int32_t first;
    int32_t last;
    const WCHAR* topic;
};

// The help ids and the topic pages they open, in ascending order of help
// id; a row is one id (first = last) or a range. Several ids share a page.
constexpr HelpTopicRow kHelpTopics[] = {
    {2, 2, u"about_quorvel.htm"},
    {4, 4, u"insufficient_data_error.htm"},
    {5, 5, u"blandaltman-error1.htm"},
    {6, 6, u"blandaltman-error2.htm"},
    {7, 7, u"number_of_categories_too_large.htm"},
    {8, 8, u"error_in_log_transformation.htm"},
    {14, 14, u"contents_bar.htm"},
    {15, 15, u"filter-dialog.htm"},
    {16, 16, u"vareditor.htm"},
    {17, 17, u"vareditor2.htm"},
    {31, 31, u"histogram.htm"},
    {32, 32, u"cumulative_frequency_distribution.htm"},
    {33, 33, u"frequencies_bar_charts.htm"},
    {34, 34, u"box_and_whisker_plot.htm"},
    {35, 35, u"scatter_diagram.htm"},
    {36, 36, u"scatter_diagram_regression_line.htm"},
    {38, 38, u"roc-curves.htm"},
    {42, 42, u"blandaltman.htm"},
    {45, 45, u"data_comparison_graphs.htm"},
    {48, 48, u"multiple_variables_graphs.htm"},
    {53, 53, u"normal_plot.htm"},
    {54, 54, u"graph_window.htm"},
    {55, 55, u"print_setup.htm"},
    {56, 56, u"print_dialogbox.htm"},
    {57, 57, u"print_graph_dialogbox.htm"},
    {58, 58, u"sort_rows.htm"},
    {59, 59, u"fill_series.htm"},
    {60, 60, u"fill_column.htm"},
    {61, 61, u"select_text_file_type.htm"},
    {62, 62, u"select_sheet.htm"},
    {63, 63, u"problem_with_filter-dialog.htm"},
    {64, 64, u"problem_with_variable-dialog.htm"},
    {65, 65, u"select_variables_dialog.htm"},
    {66, 66, u"histogram-definehistogram.htm"},
    {67, 67, u"find.htm"},
    {68, 68, u"find_and_replace.htm"},
    {71, 72, u"format_spreadsheet.htm"},
    {73, 73, u"graph_color_schemes-dialog.htm"},
    {74, 74, u"graph_colors-dialog.htm"},
    {75, 75, u"graph_axis_scaling-dialog.htm"},
    {76, 76, u"graph_font-dialog.htm"},
    {77, 77, u"graph_titles-dialog.htm"},
    {78, 78, u"edit_variables_list.htm"},
    {79, 79, u"edit_filters_list.htm"},
    {80, 80, u"select_variable_for_case_identification.htm"},
    {81, 81, u"subgroup_variable-dialog.htm"},
    {83, 83, u"properties.htm"},
    {84, 84, u"predictive values.htm"},
    {85, 85, u"test_for_one_mean.htm"},
    {86, 86, u"fishers_exact_test_for_a_2x2_table.htm"},
    {87, 87, u"chi-square_test.htm"},
    {88, 88, u"comparison_of_means_t-test.htm"},
    {89, 89, u"comparison_of_standard_deviations_F-test.htm"},
    {90, 90, u"comparison_of_correlation_coefficients.htm"},
    {91, 91, u"comparison_of_proportions.htm"},
    {92, 92, u"relative_risk.htm"},
    {93, 93, u"odds_ratio.htm"},
    {94, 94, u"inter-rater agreement on tabulated data.htm"},
    {96, 96, u"sampling_single_mean.htm"},
    {97, 97, u"sampling_single_proportion.htm"},
    {98, 98, u"sampling_comparison_of_two_means.htm"},
    {99, 99, u"sampling_correlation.htm"},
    {100, 100, u"sampling_comparison_of_two_proportions.htm"},
    {110, 110, u"save_residuals.htm"},
    {111, 111, u"save_predicted.htm"},
    {112, 112, u"save_zscores.htm"},
    {113, 113, u"save_differences.htm"},
    {155, 155, u"inter-rater agreement on raw data.htm"},
    {158, 158, u"summary_statistics.htm"},
    {159, 159, u"referenceinterval.htm"},
    {164, 164, u"correlation.htm"},
    {167, 167, u"regression.htm"},
    {169, 169, u"multiple_regression.htm"},
    {171, 171, u"F-test.htm"},
    {172, 172, u"ttest.htm"},
    {173, 173, u"wilcoxon.htm"},
    {174, 174, u"ttest.htm"},
    {175, 175, u"pairedttest.htm"},
    {176, 176, u"mannwhitney.htm"},
    {178, 178, u"F-test.htm"},
    {181, 181, u"kruskal-wallis_test.htm"},
    {185, 185, u"frequencies_bar_charts.htm"},
    {186, 186, u"fisher_exact_test.htm"},
    {187, 187, u"mcnemar_test.htm"},
    {188, 188, u"frequency_table_chi-square_test.htm"},
    {193, 193, u"clustered_multiple_comparison_graphs.htm"},
    {194, 194, u"multiple_comparison_graphs.htm"},
    {195, 195, u"clustered_multiple_variables_graphs.htm"},
    {198, 198, u"passing-bablok_regression.htm"},
    {199, 199, u"mountain_plot.htm"},
    {200, 200, u"bootstrap_options_passingbablok.htm"},
    {202, 202, u"serialmeasurements.htm"},
    {203, 203, u"control_chart.htm"},
    {204, 204, u"control_chart-rules.htm"},
    {212, 212, u"notes_editor.htm"},
    {214, 214, u"spreadsheet_overview.htm"},
    {231, 231, u"variables.htm"},
    {232, 232, u"filters.htm"},
    {236, 236, u"rank_correlation.htm"},
    {238, 238, u"fisher_exact_test.htm"},
    {239, 239, u"mcnemar_test.htm"},
    {240, 240, u"frequency_table_chi-square_test.htm"},
    {241, 241, u"one-way-analysis of variance.htm"},
    {242, 242, u"two-way_analysis_of_variance.htm"},
    {246, 246, u"logistic_regression.htm"},
    {247, 247, u"kaplan-meier.htm"},
    {249, 249, u"comparison_of_roc_curves.htm"},
    {250, 250, u"interactive_dot_diagram.htm"},
    {251, 251, u"comparison_of_independent_roc_curves.htm"},
    {564, 564, u"youdenplot.htm"},
    {566, 566, u"cox_proportional_hazards.htm"},
    {569, 569, u"meta-oddsratio.htm"},
    {570, 570, u"meta-continuous.htm"},
    {575, 575, u"exportgraph-options.htm"},
    {576, 576, u"deming_regression.htm"},
    {580, 580, u"percentilesbox.htm"},
    {581, 581, u"pairedttest.htm"},
    {582, 582, u"mannwhitney.htm"},
    {584, 584, u"onesamplettest.htm"},
    {585, 585, u"signtest.htm"},
    {586, 586, u"onesamplettest.htm"},
    {587, 587, u"signtest.htm"},
    {588, 588, u"sampling_ROC1.htm"},
    {589, 589, u"sampling_ROC2.htm"},
    {590, 590, u"mcnemartest2.htm"},
    {593, 593, u"plot_versus_criterion.htm"},
    {594, 594, u"summarystatisticstable.htm"},
    {596, 596, u"correlationtable.htm"},
    {597, 597, u"comparisonpairedsamples.htm"},
    {598, 598, u"comparisonindependentsamples.htm"},
    {599, 599, u"summarystatisticstable.htm"},
    {600, 600, u"how_to.htm"},
    {601, 602, u"generaterandomsample.htm"},
    {603, 603, u"creategroupsfromquantiles.htm"},
    {604, 604, u"creategroupsrandom.htm"},
    {605, 605, u"creategroupsuser.htm"},
    {606, 606, u"autoupdate.htm"},
    {609, 609, u"rankcases.htm"},
    {610, 610, u"percentileranks.htm"},
    {611, 611, u"z-scores.htm"},
    {612, 612, u"independentROCcurves.htm"},
    {613, 613, u"testoneproportion.htm"},
    {614, 614, u"print_data_dialogbox.htm"},
    {615, 615, u"diagnostic_test.htm"},
    {616, 616, u"likelihood_ratios.htm"},
    {617, 617, u"likelihood_ratios_results.htm"},
    {628, 628, u"likelihood_ratios_dialog2.htm"},
    {629, 629, u"likelihood_ratios_test.htm"},
    {630, 630, u"multiple_line_graph.htm"},
    {632, 632, u"gotocell.htm"},
    {701, 706, u"options.htm"},
    {707, 707, u"repeated-measures-anova.htm"},
    {709, 709, u"graph_legend.htm"},
    {710, 710, u"analysis-of-covariance.htm"},
    {712, 712, u"categorical_variables.htm"},
    {713, 713, u"intraclasscorrelation.htm"},
    {715, 715, u"friedman_test.htm"},
    {717, 717, u"powertransformation.htm"},
    {718, 718, u"rate.htm"},
    {719, 719, u"comparison_of_rates.htm"},
    {720, 720, u"dotplot.htm"},
    {723, 723, u"referenceinterval-graphdialog.htm"},
    {724, 724, u"objcolorbox.htm"},
    {725, 725, u"objfillsbox.htm"},
    {726, 726, u"objlinebox.htm"},
    {727, 727, u"objmarkerbox.htm"},
    {728, 728, u"objsfillsbox.htm"},
    {729, 729, u"objsline.htm"},
    {730, 730, u"objlineboxrefline.htm"},
    {731, 731, u"objsfillsbox_plotarea.htm"},
    {732, 732, u"objsline_tickmarks.htm"},
    {733, 733, u"objtextbox.htm"},
    {734, 734, u"objtextboxorientation.htm"},
    {735, 735, u"objtextboxorientation_axis.htm"},
    {736, 736, u"objtextbox_axis.htm"},
    {737, 737, u"objdrawingformatbox.htm"},
    {738, 738, u"objdrawinglineformatbox.htm"},
    {739, 739, u"objdrawingconnectorformatbox.htm"},
    {740, 740, u"cochranq.htm"},
    {742, 742, u"cronbach_alpha.htm"},
    {744, 744, u"cvfromduplicates.htm"},
    {746, 746, u"stackcolumns.htm"},
    {747, 747, u"blandaltmanmultiple.htm"},
    {749, 749, u"outliers.htm"},
    {751, 751, u"responsiveness.htm"},
    {753, 755, u"options.htm"},
    {756, 756, u"variable_properties.htm"},
    {757, 757, u"filter_properties.htm"},
    {758, 758, u"sampling_survival.htm"},
    {759, 759, u"youden_multipleprint.htm"},
    {780, 780, u"roc-curves-advanced.htm"},
    {781, 781, u"partialcorrelation.htm"},
    {783, 783, u"forestplot.htm"},
    {785, 785, u"autorecover.htm"},
    {786, 786, u"meta-relrisk.htm"},
    {787, 787, u"meta-correlation.htm"},
    {788, 788, u"meta-proportions.htm"},
    {795, 795, u"meta-riskdifference.htm"},
    {798, 798, u"meta-areaunderroccurve.htm"},
    {801, 801, u"objtexteditbox.htm"},
    {802, 802, u"functionsplot.htm"},
    {804, 804, u"polarplot.htm"},
    {806, 806, u"nonlinearregression.htm"},
    {810, 810, u"relativerisk.htm"},
    {811, 811, u"relativerisk.htm"},
    {812, 812, u"vareditor4.htm"},
    {813, 816, u"age-related-reference-interval.htm"},
    {818, 818, u"bootstrap_options.htm"},
    {820, 820, u"define_status.htm"},
    {821, 821, u"options.htm"},
    {822, 822, u"objdrawingerrorbarformatbox.htm"},
    {823, 823, u"graph_options-dialog.htm"},
    {824, 824, u"meta-generic.htm"},
    {825, 826, u"probitregression.htm"},
    {827, 827, u"savetoword.htm"},
    {828, 828, u"concordance.htm"},
    {829, 829, u"comparison_of_multiple_methods.htm"},
    {830, 830, u"matchcases.htm"},
    {831, 831, u"matchsettings.htm"},
    {832, 832, u"plot_versus_prevalence.htm"},
    {833, 833, u"multiplefrequencytables.htm"},
    {834, 834, u"sampling_mcnemar.htm"},
    {835, 835, u"sampling_blandaltman.htm"},
    {840, 840, u"samplesize_CI_singlemean.htm"},
    {841, 841, u"samplesize_CI_differencebetweenmeans.htm"},
    {842, 842, u"samplesize_CI_singleproportion.htm"},
    {843, 843, u"samplesize_CI_differencetwoproportions.htm"},
    {844, 844, u"samplesize_CI_differencepairedproportions.htm"},
    {845, 845, u"samplesize_CI_CVfromduplicates.htm"},
    {846, 846, u"samplesize_CI_pairedsamples.htm"},
    {847, 847, u"sampling_pairedsamples.htm"},
    {848, 848, u"samplesize_regressionbasedreferencelimits.htm"},
    {900, 900, u"bootstrap_options_referenceinterval.htm"},
    {999, 999, u"comparison_of_coefficients_of_variation.htm"},
};
// Taken from the array itself, so it follows the table; it is both the search's upper end and the
// value that stands for no row.
constexpr uint32_t kHelpTopicRows = sizeof kHelpTopics / sizeof kHelpTopics[0];
// Stops the build when a row is added or removed without changing this number, so that a row lost
// by accident is noticed.
static_assert(kHelpTopicRows == 234);

// Every dialog's table, written beside the templates.
constexpr WrittenDialogHelpTable kDialogHelpTables[] = {
#include "lang/dialog_help_tables.inc"
};
// Counts the rows that the include brings in, so a longer list needs no change here.
constexpr uint32_t kDialogHelpTableRows = sizeof kDialogHelpTables / sizeof kDialogHelpTables[0];

// Tells whether a row applies to the help id at this moment. The id range includes both ends. Rows
// for the same ids can differ by variant, and the flag is read at each call, so a change of the
// option takes effect the next time a table is filled.
bool Serves(const WrittenDialogHelpTable& row, int32_t helpId)
{
    if (helpId < row.firstHelpId || helpId > row.lastHelpId) return false;
    switch (row.variant) {
    case HelpTableVariant::Any: return true;
    // This variant and the next exclude each other: for any value of the flag exactly one of them
    // applies.
    case HelpTableVariant::CalculatorFlagClear: return Options.CalculatorHelpFlag == 0;
    case HelpTableVariant::CalculatorFlagSet: return Options.CalculatorHelpFlag != 0;
    }
    // Reached only when the variant is none of those above; such a row serves no id.
    return false;
}

} // namespace

// Writes a page name into topic whether or not the id is known; the return value alone tells the
// two cases apart. Id 57, the one the graph print dialog sets, gives print_graph_dialogbox.htm and
// true, while id 3 has no row and gives kHelpIndexTopic and false.
bool GetHelpTopicFile(int32_t helpId, WideSpan topic)
{
    topic.terminate(0);
    // The rows are sorted and do not overlap: the first whose end is not
    // below the id is the only one that can hold it.
    uint32_t low = 0;
    // One past the last row, so the search can end there when the id lies above every range, as
    // 1000 does.
    uint32_t high = kHelpTopicRows;
    while (low < high) {
        const uint32_t middle = (low + high) / 2;
        // A row that ends below the id is ruled out together with all rows before it. Otherwise
        // the row may itself be the answer, so high stays on it instead of going below it. The
        // middle is always less than high, so each turn narrows the range and the loop ends.
        if (kHelpTopics[middle].last < helpId) low = middle + 1;
        else high = middle;
    }
    // The search finds only a row that does not end too early; its start must be checked as well.
    // For id 3 it stops at {4, 4}, whose start is above 3, so the id falls into a gap. The bound
    // is tested first, or an id above all ranges would read past the table.
    const bool found = low < kHelpTopicRows && kHelpTopics[low].first <= helpId;
    CopyString(topic, WideView(std::u16string_view(found ? kHelpTopics[low].topic : kHelpIndexTopic)));
    return found;
}

// Takes the first row that serves the id, so the order of the written tables matters if two rows
// could serve the same id under the same flag.
void FillDialogHelpTable(int32_t helpId, DialogHelpTable& table)
{
    // Reset first, so nothing of an earlier dialog remains and an id that no row serves leaves the
    // table without pairs.
    table = DialogHelpTable{};
    for (const WrittenDialogHelpTable& row : kDialogHelpTables) {
        if (!Serves(row, helpId)) continue;
        // The pairs are copied into the caller's table, which therefore does not depend on the
        // written row afterwards. Unused pairs are copied along with the others.
        for (int32_t i = 0; i < kDialogHelpPairs; ++i) table.pairs[i] = row.pairs[i];
        return;
    }
}

// Goes through the pairs in order and returns the description of the first that names the control;
// a later pair with the same control id would not be reached. The result is meant for
// DescriptionStringId, which also understands kNoDescription.
int32_t FindControlHelpId(const DialogHelpTable& table, int32_t controlId)
{
    // Unused pairs are (0, 0): they are no pair of a control, so a window
    // without an id never shows description 0.
    if (controlId == 0) return kNoDescription;
    for (const DialogHelpPair& pair : table.pairs) {
        if (pair.control == controlId) return pair.description;
    }
    return kNoDescription;
}

// Packs two kinds of reference into one number. Zero or more is an offset from the base, so 12
// becomes IDS_CONTROL_DESCRIPTION_BASE + 12; a negative number is a string id with its sign
// turned, so -7100 becomes 7100. The result 0 means that there is no string to show.
uint32_t DescriptionStringId(int32_t description)
{
    if (description >= 0) return IDS_CONTROL_DESCRIPTION_BASE + static_cast<uint32_t>(description);
    // Must be tested before the sign is turned below, or the mark for no description would come
    // out as a string id.
    if (description == kNoDescription) return 0;
    // Widened to 64 bits before the sign is turned, because the lowest 32-bit number has no
    // positive counterpart in 32 bits. As written it becomes 2147483648, which fits the unsigned
    // result.
    return static_cast<uint32_t>(-static_cast<int64_t>(description));
}

// Together with WrittenDialogHelpTableAt this lets a caller walk through all written tables, with
// indexes from 0 up to one less than this count.
uint32_t WrittenDialogHelpTableCount() { return kDialogHelpTableRows; }

// Returns a reference to constant data that lasts as long as the program, so the caller may keep
// it and has nothing to free.
const WrittenDialogHelpTable& WrittenDialogHelpTableAt(uint32_t index)
{
    // An index past the end gives the first row instead of reading outside the array. The caller
    // cannot tell that from a real request for row 0, so a loop must stop by the count and not by
    // the result.
    return kDialogHelpTables[index < kDialogHelpTableRows ? index : 0];
}
