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

// Comparison of multiple methods: the page, its short pages and the names of
// its saved analyses.
#define IDS_MULTI_METHODS_TITLE 21341
#define IDS_MULTI_METHODS_SHORT_TITLE 2950
#define IDS_MULTI_METHODS_LIST_LABEL 2631
#define IDS_MULTI_METHODS_FILTER_LABEL 2633
#define IDS_MULTI_METHODS_REFERENCE 21331
#define IDS_MULTI_METHODS_ERRORS_HEADING 21332
#define IDS_MULTI_METHODS_LIMITS_HEADING 21333
#define IDS_MULTI_METHODS_ZERO_REFERENCE_NOTE 21334
#define IDS_MULTI_METHODS_DIFFERENCES_HEADING 20750
#define IDS_MULTI_METHODS_PERCENTILE_95 24800
#define IDS_MULTI_METHODS_ITEM_DIFFERENCES 21343
#define IDS_MULTI_METHODS_ITEM_PERCENTAGES 21344
#define IDS_MULTI_METHODS_ITEM_RATIOS 21345
