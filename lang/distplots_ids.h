// The ids of the distribution plots and method comparison: its interface texts,
// dialog templates and controls, menus and commands, as the resource
// scripts under lang/ define them and the code loads them by number.
#pragma once

// The histogram.
#define IDS_HISTOGRAM_TITLE 257
#define IDS_HISTOGRAM_RELATIVE_AXIS 259
#define IDS_HISTOGRAM_COUNT_AXIS 260
#define IDS_HISTOGRAM_CLASS 21074
#define IDS_HISTOGRAM_START_ABOVE_MINIMUM 2936
#define IDS_HISTOGRAM_END_BELOW_MAXIMUM 2937
#define IDS_HISTOGRAM_CLASS_COUNT 2938
#define IDD_HISTOGRAM_CLASSES 3029
#define IDC_HISTOGRAM_VARIABLE 7025
#define IDC_HISTOGRAM_MEAN 7026
#define IDC_HISTOGRAM_SD 7027
#define IDC_HISTOGRAM_MINIMUM 7028
#define IDC_HISTOGRAM_MAXIMUM 7029
#define IDC_HISTOGRAM_START 7030
#define IDC_HISTOGRAM_END 7031
#define IDC_HISTOGRAM_CLASSES 7032

// The box-and-whisker plot. Its title is the text the reports' link to it
// shows (descriptive_ids.h), one string for both.
#define IDS_BOX_AND_WHISKER_TITLE 256

// Simple regression. Its title and dialog are the variables dialog's
// (descriptive_ids.h); the texts below are the report's.
#define IDS_REGRESSION_EQUATION_HEADING 269
#define IDS_REGRESSION_PLOT_LINK 299
#define IDS_REGRESSION_RESIDUAL_SD 368
#define IDS_REGRESSION_DIFFERENCE 512
#define IDS_REGRESSION_NO_FIT 2502
#define IDS_REGRESSION_SUBGROUPS_LIMIT 20221
#define IDS_REGRESSION_UNWEIGHTED_HEADING 20487
#define IDS_REGRESSION_WEIGHTED_HEADING 20488
#define IDS_REGRESSION_WEIGHTED_SUFFIX 20491
#define IDS_REGRESSION_INTERCEPT_DIFFERENCE 20499
#define IDS_REGRESSION_COEFFICIENT 20513
#define IDS_REGRESSION_SAVE_PREDICTED 20526
#define IDS_REGRESSION_PARAMETER 20574
#define IDS_REGRESSION_COMPARISON_HEADING 21053
#define IDS_REGRESSION_VARIANCES_DIFFER 21054
#define IDS_REGRESSION_SLOPES_HEADING 21055
#define IDS_REGRESSION_COMMON_SLOPE_HEADING 21056
#define IDS_REGRESSION_INTERCEPTS_HEADING 21057
// The normal plot.
#define IDS_NORMAL_PLOT_TITLE 632
#define IDS_NORMAL_PLOT_SCORE_AXIS 631
#define IDS_NORMAL_PLOT_STANDARDISED_AXIS 648
#define IDS_NORMAL_PLOT_VALUE_AXIS 20424
// The Bland-Altman plot; its title, method labels, line names and most of
// its axis titles are those of the plot with multiple measurements
// (anova_ids.h).
#define IDS_BA_PERCENTAGE_AXIS 312
#define IDS_BA_REPEATABILITY 317
#define IDS_BA_P_MEAN_ZERO 20608
#define IDS_BA_P_RATIO_ONE 20643
#define IDS_BA_RANK_OF_MEAN_AXIS 21414
#define IDS_BA_RANK_AXIS 21415
#define IDS_BA_PERCENTAGES_HEADING 21416
#define IDS_BA_SUBGROUPS_LIMIT 21417
// The regression plot's residual plot.
#define IDS_REGRESSION_RESIDUAL_PLOT_TITLE 22000
#define IDS_REGRESSION_RESIDUALS_AXIS 22001
// The cumulative frequency distribution.
#define IDS_CUMULATIVE_TITLE 261
#define IDS_CUMULATIVE_PERCENT_AXIS 296
