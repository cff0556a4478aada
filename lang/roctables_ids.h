// The ids of the ROC curves, tables and reliability tests: its interface texts,
// dialog templates and controls, menus and commands, as the resource
// scripts under lang/ define them and the code loads them by number.
#pragma once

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
