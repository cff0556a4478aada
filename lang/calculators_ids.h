// The ids of the calculators: its interface texts,
// dialog templates and controls, menus and commands, as the resource
// scripts under lang/ define them and the code loads them by number.
#pragma once

// The summary-data calculators: one template per kind.
#define IDD_CALC_ONE_MEAN 3040
#define IDD_CALC_MEAN_COMPARISON 3041

// Controls every summary-data template shares: the numeric fields, the
// view's placeholder, the option box and buttons, the comment and the
// buttons beside the view, the captions of the fields and of the two
// sample groups.
#define IDC_CALC_FIELD_1 7007
#define IDC_CALC_FIELD_2 7008
#define IDC_CALC_FIELD_3 7009
#define IDC_CALC_FIELD_4 7010
#define IDC_CALC_FIELD_5 7011
#define IDC_CALC_FIELD_6 7012
#define IDC_CALC_REPORT 7024
#define IDC_CALC_OPTION 7049
#define IDC_CALC_OPTION_A 7050
#define IDC_CALC_OPTION_B 7051
#define IDC_CALC_COMMENT 8506
#define IDC_CALC_SAVE 2046
#define IDC_CALC_CLEAR 8530
#define IDC_CALC_GROUP_1 8533
#define IDC_CALC_GROUP_2 8534
#define IDC_CALC_ORIENTATION 8621
#define IDC_CALC_LABEL_1 32002
#define IDC_CALC_LABEL_2 32003
#define IDC_CALC_LABEL_3 32004
#define IDC_CALC_LABEL_4 32006
#define IDC_CALC_LABEL_5 32007
#define IDC_CALC_LABEL_6 32008

// Window titles of the calculators.
#define IDS_CALC_TITLE_ONE_MEAN 20300
#define IDS_CALC_TITLE_MEAN_COMPARISON 20301

// Page texts: the answers of an option section and the result labels.
#define IDS_CALC_DF 193
#define IDS_CALC_OPTION_NO 200
#define IDS_CALC_T_STATISTIC 514
#define IDS_CALC_DEGREES_OF_FREEDOM 515
#define IDS_CALC_MEAN_CI 516
#define IDS_CALC_OPTION_YES 23160

// The calculators on proportions and 2 x 2 tables: templates, titles,
// the captions their templates add and their result labels.
#define IDD_CALC_PROPORTION_COMPARISON 3044
#define IDD_CALC_ONE_PROPORTION 3163
#define IDS_CALC_TITLE_PROPORTION_COMPARISON 20302
#define IDS_CALC_TITLE_ONE_PROPORTION 20313
#define IDC_CALC_LABEL_2B 32005
#define IDS_CALC_PROPORTION_EXACT_CI 23420
#define IDS_CALC_DIFFERENCE_CI 23421
#define IDD_CALC_RELATIVE_RISK 3045
#define IDD_CALC_ODDS_RATIO 3046
#define IDS_CALC_TITLE_RELATIVE_RISK 20305
#define IDS_CALC_TITLE_ODDS_RATIO 20306
// Alerts of the one-proportion calculator, shown by their message number.
#define IDS_CALC_NULL_PROPORTION_ZERO 2934
#define IDS_CALC_NULL_PROPORTION_HUNDRED 2935
// The calculators on typed 2 x 2 tables.
#define IDD_CALC_FISHER_EXACT 3058
#define IDS_CALC_TITLE_FISHER_EXACT 20310
#define IDS_CALC_COUNT_TOO_LARGE 23422
#define IDC_CALC_CELL_11 12
#define IDC_CALC_CELL_12 13
#define IDC_CALC_CELL_21 14
#define IDC_CALC_CELL_22 15
#define IDD_CALC_MCNEMAR 3127
#define IDS_CALC_TITLE_MCNEMAR 20311
#define IDC_CALC_MARGIN_COLUMN_1 7040
#define IDC_CALC_MARGIN_COLUMN_2 7041
#define IDC_CALC_MARGIN_ROW_1 7042
#define IDC_CALC_MARGIN_ROW_2 7043
#define IDS_CALC_PAIRED_DIFFERENCE 23423
#define IDS_CALC_MCNEMAR_P 23424
// The comparisons of two correlation coefficients, two standard deviations
// and two coefficients of variation.
#define IDD_CALC_CORRELATION_COMPARISON 3043
#define IDD_CALC_SD_COMPARISON 3042
#define IDD_CALC_CV_COMPARISON 3268
#define IDS_CALC_TITLE_CORRELATION_COMPARISON 20303
#define IDS_CALC_TITLE_SD_COMPARISON 20304
#define IDS_CALC_TITLE_CV_COMPARISON 21421
#define IDS_CALC_F_STATISTIC 508
// The rate and the comparison of two rates.
#define IDD_CALC_RATE 3183
#define IDD_CALC_RATE_COMPARISON 3184
#define IDS_CALC_TITLE_RATE 20316
#define IDS_CALC_TITLE_RATE_COMPARISON 20317
#define IDS_CALC_EVENTS_NOT_NUMBER 20235
#define IDS_CALC_EXPOSURE_NOT_NUMBER 20236
#define IDS_CALC_COUNT_CI 20960
#define IDS_CALC_INCIDENCE_RATE 20961
#define IDS_CALC_RATE_GROUP_1 20962
#define IDS_CALC_RATE_GROUP_2 20963
#define IDS_CALC_RATE_DIFFERENCE 20964
#define IDS_CALC_RATE_RATIO 20965
#define IDS_CALC_RATE_COMPARISON_CI 20966
#define IDS_CALC_RATE_DIFFERENCE_P 20967
// The chi-squared test of a typed table and inter-rater agreement.
#define IDD_CALC_CHI_SQUARED 3048
#define IDD_CALC_AGREEMENT 3049
#define IDS_CALC_TITLE_CHI_SQUARED 20308
#define IDS_CALC_TITLE_AGREEMENT 20309
#define IDS_CALC_CHI_SQUARED 522
#define IDS_CALC_CONTINGENCY_COEFFICIENT 525
// The calculators of diagnostic accuracy: the diagnostic test of a typed
// 2 x 2 table, the predictive values, the interval likelihood ratios and
// the comparison of two independent ROC curves.
#define IDD_CALC_PREDICTIVE_VALUES 3047
#define IDD_CALC_ROC_COMPARISON 3161
#define IDD_CALC_DIAGNOSTIC_TEST 3165
#define IDD_CALC_LIKELIHOOD_RATIOS 3166
#define IDS_CALC_TITLE_PREDICTIVE_VALUES 24600
#define IDS_CALC_TITLE_ROC_COMPARISON 20312
#define IDS_CALC_TITLE_DIAGNOSTIC_TEST 20314
#define IDS_CALC_TITLE_LIKELIHOOD_RATIOS 20315
#define IDC_CALC_PREVALENCE 7044
#define IDC_CALC_ROW_HEADING_1 32009
#define IDC_CALC_ROW_HEADING_2 32010
#define IDS_CALC_ROC_DIFFERENCE 2922
#define IDS_CALC_ILR_NO_CASES 2948
#define IDS_CALC_ILR_NO_POSITIVE 2953
#define IDS_CALC_ILR_NO_NEGATIVE 2954
#define IDS_CALC_SINGLE_CUTOFF_AUC 20924
#define IDS_CALC_POSITIVE_LR 24601
#define IDS_CALC_NEGATIVE_LR 24602
#define IDS_CALC_ROC_AREA_RANGE 24603
#define IDS_CALC_ROC_SE_NEGATIVE 24604
#define IDS_CALC_ROC_SE_BOTH_ZERO 24605
#define IDS_CALC_ROC_NOT_NUMBER 24606
#define IDS_CALC_ROC_SE_NOT_NUMBER 24607
