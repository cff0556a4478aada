// The ids of the ROC curves, tables and reliability tests: its interface texts,
// dialog templates and controls, menus and commands, as the resource
// scripts under lang/ define them and the code loads them by number.
#pragma once

// ROC curve analysis.
#define IDS_ROC_ANALYSIS_TITLE 335
#define IDS_ROC_PREVALENCE_UNKNOWN 480
#define IDS_ROC_STANDARD_ERROR 482
#define IDS_ROC_POSITIVE_GROUP 2687
#define IDS_ROC_NEGATIVE_GROUP 2688
#define IDS_ROC_AREA 20000
#define IDS_ROC_CRITERION_VALUES 20900
#define IDS_ROC_AREA_P 20901
#define IDS_ROC_FOOTNOTE_HANLEY 20902
#define IDS_ROC_FOOTNOTE_BINOMIAL 20903
#define IDS_ROC_FOOTNOTE_DELONG 20904
#define IDS_ROC_FOOTNOTE_NORMAL 20905
#define IDS_ROC_YOUDEN_HEADING 20906
#define IDS_ROC_ASSOCIATED_CRITERION 20907
#define IDS_ROC_COST_CRITERION 20908
#define IDS_ROC_SUMMARY_HEADING 20909
#define IDS_ROC_FIXED_SENSITIVITY 20910
#define IDS_ROC_YOUDEN_INDEX 20911
#define IDS_ROC_SENSITIVITY 20912
#define IDS_ROC_SPECIFICITY 20913
#define IDS_ROC_CRITERION 20914
#define IDS_ROC_FIXED_SPECIFICITY 20915
#define IDS_ROC_EXPECTED_COST 20920
#define IDS_ROC_COST_PREVALENCE 20921
#define IDS_ROC_COST_FALSE 20922
#define IDS_ROC_COST_TRUE 20923
// The curve has more distinct values than its records hold.
#define IDS_ROC_POINT_LIMIT 22440
// The multi-variable tables: the names of their saved items and the
// message for a saved block that cannot be read.
#define IDS_CORRELATION_TABLE_ITEM 2801
#define IDS_SUMMARY_TABLE_ITEM 2895
#define IDS_MULTIPLE_FREQUENCY_TABLES_ITEM 21364
#define IDS_MULTI_VARIABLE_TABLE_DAMAGED 22480

// The summary statistics table: the heading of statistic k is string
// 1000 + k (1001, "Mean", is the one-way analysis's own), the footnote of
// the back-transformed cells and the layouts.
#define IDS_SUMMARY_STATISTIC_FIRST 1000
#define IDS_SUMMARY_STATISTIC_N 1000
#define IDS_SUMMARY_STATISTIC_MEAN_INTERVAL 1002
#define IDS_SUMMARY_STATISTIC_VARIANCE 1003
#define IDS_SUMMARY_STATISTIC_SD 1004
#define IDS_SUMMARY_STATISTIC_CV 1005
#define IDS_SUMMARY_STATISTIC_SE 1006
#define IDS_SUMMARY_STATISTIC_MEDIAN 1007
#define IDS_SUMMARY_STATISTIC_MEDIAN_INTERVAL 1008
#define IDS_SUMMARY_STATISTIC_MINIMUM 1009
#define IDS_SUMMARY_STATISTIC_MAXIMUM 1010
#define IDS_SUMMARY_STATISTIC_P2_5 1011
#define IDS_SUMMARY_STATISTIC_P5 1012
#define IDS_SUMMARY_STATISTIC_P10 1013
#define IDS_SUMMARY_STATISTIC_P25 1014
#define IDS_SUMMARY_STATISTIC_NORMALITY 1015
#define IDS_SUMMARY_STATISTIC_GEOMETRIC 1016
#define IDS_SUMMARY_STATISTIC_GEOMETRIC_INTERVAL 1017
#define IDS_SUMMARY_STATISTIC_HARMONIC 1018
#define IDS_SUMMARY_STATISTIC_HARMONIC_INTERVAL 1019
#define IDS_SUMMARY_TABLE_LOG_FOOTNOTE 20690

// The multi-variable tables' dialogs: one template for each table, the
// statistics of the summary table, and their controls. The picker's
// lists and button are the base services' (8510, 8511, 7433); control
// 7049 is the layout combo of the summary table and the colour box of the
// correlation table.
#define IDD_SUMMARY_TABLE 3150
#define IDD_CORRELATION_TABLE 3151
#define IDD_MULTIPLE_FREQUENCY_TABLES 3247
#define IDD_SUMMARY_STATISTIC_CHOICE 3265
#define IDC_MVT_FILTER 7091
#define IDC_MVT_GROUPING 7094
#define IDC_MVT_LOG 7430
#define IDC_MVT_LAYOUT 7049
#define IDC_MVT_COLOUR_MATRIX 7049
#define IDC_MVT_METHOD 7147
#define IDC_MVT_STATISTICS 32020
#define IDC_SUMMARY_NORMALITY 7146
// Box 7198 + k stands for statistic k (k = 0..19).
#define IDC_SUMMARY_STATISTIC_FIRST 7198
#define IDS_SUMMARY_LAYOUT_VARIABLE_ROWS 25324
#define IDS_SUMMARY_LAYOUT_STATISTIC_ROWS 25325
#define IDS_CORRELATION_PEARSON 2898
#define IDS_CORRELATION_SPEARMAN 2899
#define IDS_SUMMARY_NO_STATISTIC 924
