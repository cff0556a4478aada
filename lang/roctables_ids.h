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
// The ROC curve graph: its pop-up's labels, its axis titles and the rows
// of its information page.
#define IDS_ROC_POPUP_SENSITIVITY 283
#define IDS_ROC_POPUP_SPECIFICITY 284
#define IDS_ROC_POPUP_CRITERION 285
#define IDS_ROC_GRAPH_X_AXIS 336
#define IDS_ROC_GRAPH_Y_AXIS 337
#define IDS_ROC_GRAPH_AREA 481
#define IDS_ROC_GRAPH_AREA_P 492
// The comparison of ROC curves: the curve label whose tenth character is
// the curve's number, the variable cell, the pair block's rows, its
// heading and the Hanley-McNeil reference of the pair table.
#define IDS_ROC_COMPARISON_INFO_VARIABLE 493
#define IDS_ROC_COMPARISON_CURVE 494
#define IDS_ROC_COMPARISON_VARIABLE IDS_COCHRAN_VARIABLE  // 495, "Variable"
#define IDS_ROC_COMPARISON_DIFFERENCE 496
#define IDS_ROC_COMPARISON_DIFFERENCE_SE 497
#define IDS_ROC_COMPARISON_PAIRS 2683
#define IDS_ROC_FOOTNOTE_HANLEY_1983 20926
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

// Serial measurements: the title, the report's labels, the summary
// measures' titles (measure 13 a format with the threshold) and the case
// table's headings.
#define IDS_SERIAL_MANN_WHITNEY 2815
#define IDS_SERIAL_TITLE 2826
#define IDS_SERIAL_NO_T 2845
#define IDS_SERIAL_ANOVA_HEADING 2884
#define IDS_SERIAL_MEASURE_LABEL 2885
#define IDS_SERIAL_GROUP_LABEL 2886
#define IDS_SERIAL_ONE_SHORT_CASE 2887
#define IDS_SERIAL_SHORT_CASES 2888
#define IDS_SERIAL_PAIRWISE 427
#define IDS_SERIAL_CASE_LIST 20577
#define IDS_SERIAL_ALL_CASES 20616
#define IDS_SERIAL_CASE_GROUP 21100
#define IDS_SERIAL_CASE_ID 21101
#define IDS_SERIAL_CASE_SPAN 21102
#define IDS_SERIAL_CASE_FIRST 21103
#define IDS_SERIAL_CASE_LAST 21104
#define IDS_SERIAL_CASE_MINIMUM 21105
#define IDS_SERIAL_CASE_MAXIMUM 21106
#define IDS_SERIAL_MEASURE_MINIMUM 21230
#define IDS_SERIAL_MEASURE_TIME_OF_MINIMUM 21231
#define IDS_SERIAL_MEASURE_MAXIMUM 21232
#define IDS_SERIAL_MEASURE_TIME_OF_MAXIMUM 21233
#define IDS_SERIAL_MEASURE_FIRST 21234
#define IDS_SERIAL_MEASURE_LAST 21235
#define IDS_SERIAL_MEASURE_CHANGE 21236
#define IDS_SERIAL_MEASURE_PERCENT_CHANGE 21237
#define IDS_SERIAL_MEASURE_AREA_FIRST 21238
#define IDS_SERIAL_MEASURE_AREA_MINIMUM 21239
#define IDS_SERIAL_MEASURE_AREA 21240
#define IDS_SERIAL_MEASURE_DEVIATION 21241
#define IDS_SERIAL_MEASURE_PERCENT_DEVIATION 21242
#define IDS_SERIAL_MEASURE_TIME_WEIGHTED 21243
#define IDS_SERIAL_MEASURE_ABOVE 21244
#define IDS_SERIAL_MEASURE_AT_LEAST 21245
#define IDS_SERIAL_MEASURE_BELOW 21246
#define IDS_SERIAL_MEASURE_AT_MOST 21247
#define IDS_SERIAL_DIFFERENT_FROM 23080
// Its problem pages: group statistics that cannot be formed, cases of
// different first or last times, a first value of 0 for the percentages.
#define IDS_SERIAL_NO_STATISTICS 23085
#define IDS_SERIAL_DIFFERENT_TIMES 23086
#define IDS_SERIAL_FIRST_ZERO_CHANGE 23087
#define IDS_SERIAL_FIRST_ZERO_DEVIATION 23088
// The serial measurements graph: the text of a single case's area under
// its baseline (a format with the area).
#define IDS_SERIAL_GRAPH_AREA 23380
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
// Cochran's Q test and Cronbach's alpha: titles, table headers, labels and
// notes; 23340 on are texts of their own (fewer than two variables, and a
// Q that no varying case defines).
#define IDS_COCHRAN_TITLE 20247
#define IDS_CRONBACH_TITLE 20249
#define IDS_COCHRAN_VARIABLE 495
#define IDS_COCHRAN_PROPORTION 20615
#define IDS_COCHRAN_FREQUENCIES 20684
#define IDS_COCHRAN_VALUES 20685
#define IDS_COCHRAN_TEST 20680
#define IDS_COCHRAN_Q 20681
#define IDS_COCHRAN_CRITICAL_DIFFERENCE 20683
#define IDS_CRONBACH_ALPHA 20660
#define IDS_CRONBACH_LOWER_LIMIT 20661
#define IDS_CRONBACH_ITEM_DELETED 20662
#define IDS_CRONBACH_ITEM 20663
#define IDS_CRONBACH_ALPHA_WITHOUT 20664
#define IDS_CRONBACH_CHANGE 20665
#define IDS_CRONBACH_REVERSED_ONE 20666
#define IDS_CRONBACH_REVERSED_SEVERAL 20667
#define IDS_CRONBACH_RAW 20668
#define IDS_CRONBACH_STANDARDIZED 20669
#define IDS_CRONBACH_CONSTANT_ONE 20670
#define IDS_CRONBACH_CONSTANT_SEVERAL 20671
#define IDS_RELIABILITY_TWO_VARIABLES 23340
#define IDS_COCHRAN_Q_UNDEFINED 23341
#define IDS_COCHRAN_COMPARISON_HEADING 23342
// The correlation table's page: the three lines naming a cell's values,
// the method notes and the colour matrix's title.
#define IDS_CORRELATION_TABLE_R 23300
#define IDS_CORRELATION_TABLE_P 23301
#define IDS_CORRELATION_TABLE_SPEARMAN_NOTE 23302
#define IDS_CORRELATION_TABLE_PEARSON_NOTE 23303
#define IDS_CORRELATION_MATRIX_TITLE 23304
// The comparison of independent ROC curves: its title (the page's and the
// graph window's), the too-many-groups and too-few-cases messages, the
// heading of the pairwise comparison and its row labels.
#define IDS_INDEPENDENT_ROC_TITLE 23700
#define IDS_INDEPENDENT_ROC_GROUP_LIMIT 2665
#define IDS_INDEPENDENT_ROC_TOO_FEW_CASES 478

// The interactive dot diagram: its title, the rows of its information page
// and the sensitivity and specificity beside its cut-off line (each with
// one text placeholder).
#define IDS_DOT_DIAGRAM_TITLE 409
#define IDS_DOT_DIAGRAM_LOWEST 688
#define IDS_DOT_DIAGRAM_HIGHEST 689
#define IDS_DOT_DIAGRAM_SENSITIVITY 20930
#define IDS_DOT_DIAGRAM_SPECIFICITY 20931
// The plot versus criterion values.
#define IDS_CRITERION_PLOT_TITLE 2890
#define IDS_CRITERION_PLOT_SENSITIVITY 20927
#define IDS_CRITERION_PLOT_SPECIFICITY 20928
#define IDS_CRITERION_PLOT_GRAPH_TITLE 20929
#define IDS_CRITERION_PLOT_RELATIVE_COST_AXIS 20932
#define IDS_CRITERION_PLOT_SENSITIVITY_SPECIFICITY 21346
#define IDS_CRITERION_PLOT_RELATIVE_COST 21347
#define IDS_CRITERION_PLOT_ACCURACY 24700
#define IDS_CRITERION_PLOT_POSITIVE_LR 24701
#define IDS_CRITERION_PLOT_NEGATIVE_LR 24702
#define IDS_CRITERION_PLOT_PPV 24703
#define IDS_CRITERION_PLOT_NPV 24704
