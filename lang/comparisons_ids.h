// The ids of the meta-analysis, comparison tables and nonlinear regression: its interface texts,
// dialog templates and controls, menus and commands, as the resource
// scripts under lang/ define them and the code loads them by number.
#pragma once

// Partial correlation.
#define IDS_PARTIAL_CORRELATION_TITLE 20374
#define IDS_PARTIAL_CORRELATION_CONTROLS 20375

// Meta-analysis: the titles of the kinds and the titles of their effect axes
// (the relative-risk and risk-difference titles are the variable dialogs'
// own, IDS_VARS_TITLE_META_RISK_RATIO and IDS_VARS_TITLE_META_RISK_DIFFERENCE,
// and the odds ratio's axis is IDS_LOGISTIC_ODDS_RATIO).
#define IDS_META_ODDS_RATIO_TITLE 2739
#define IDS_META_CONTINUOUS_TITLE 2740
#define IDS_META_CORRELATION_TITLE 20392
#define IDS_META_PROPORTION_TITLE 20393
#define IDS_META_AREA_UNDER_CURVE_TITLE 20414
#define IDS_META_GENERIC_TITLE 20483
#define IDS_META_CONTINUOUS_EFFECT 2784
#define IDS_META_CORRELATION_EFFECT 20395
#define IDS_META_PROPORTION_EFFECT 20396
#define IDS_META_RELATIVE_RISK_EFFECT 20397
#define IDS_META_RISK_DIFFERENCE_EFFECT 20409
#define IDS_META_AREA_UNDER_CURVE_EFFECT 20413
#define IDS_META_GENERIC_EFFECT 25020
// The rows of the page of too few studies.
#define IDS_META_STUDY_VARIABLE 2758
#define IDS_META_DATA_VARIABLE_1 2759
#define IDS_META_DATA_VARIABLE_2 2760
#define IDS_META_DATA_VARIABLE_3 2761
#define IDS_META_DATA_VARIABLE_4 2762
#define IDS_META_FILTER 2763
// The meta-analysis report: the variables table, the study table's columns
// and pooled rows, and the heterogeneity section (2785, 2787 and 2790 are
// HTML).
#define IDS_META_STUDY_VARIABLE_LABEL 2764
#define IDS_META_GROUP_1_HEADING 2765
#define IDS_META_GROUP_2_HEADING 2766
#define IDS_META_TOTAL_CASES_LABEL 2767
#define IDS_META_POSITIVE_CASES_LABEL 2768
#define IDS_META_STUDY_COLUMN 21150
#define IDS_META_GROUP_1_COLUMN 21151
#define IDS_META_GROUP_2_COLUMN 21152
#define IDS_META_ODDS_RATIO_COLUMN 21153
#define IDS_META_RELATIVE_RISK_COLUMN 21154
#define IDS_META_RISK_DIFFERENCE_COLUMN 21155
#define IDS_META_WEIGHT_COLUMN 21330
#define IDS_META_FIXED_WEIGHT 2753
#define IDS_META_RANDOM_WEIGHT 2754
#define IDS_META_FIXED_TOTAL 2741
#define IDS_META_RANDOM_TOTAL 2742
#define IDS_META_HETEROGENEITY_HEADING 2787
#define IDS_META_I_SQUARED 2785
#define IDS_META_I_SQUARED_CI 2790
