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
