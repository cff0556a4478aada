// The ids of the reference intervals, ANOVA and frequency tables: its interface texts,
// dialog templates and controls, menus and commands, as the resource
// scripts under lang/ define them and the code loads them by number.
#pragma once

// The frequency tables.
#define IDS_FREQ_TOTAL 423
#define IDS_FREQ_CHI_SQUARED 438
#define IDS_FREQ_CONTINGENCY_COEFFICIENT 441
#define IDS_FREQ_FIRST_RATER 636
#define IDS_FREQ_SECOND_RATER 637
#define IDS_FREQ_ONE_CATEGORY 923
#define IDS_FREQ_TREND_HEADING 2560
#define IDS_FREQ_TREND_CHI_SQUARED 2566
#define IDS_FREQ_TREND_NOT_POSSIBLE 2567
#define IDS_FREQ_TITLE_RELATIVE_RISK 20468
#define IDS_FREQ_GROUP 20469
#define IDS_FREQ_OUTCOME 20470
#define IDS_FREQ_SHOW_PERCENTAGES 21191
#define IDS_FREQ_CHART_LINK 21193
#define IDS_FREQ_PERCENT_LEGEND 21280
#define IDS_FREQ_PERCENT_OF_ROW 21281
#define IDS_FREQ_PERCENT_OF_COLUMN 21282
#define IDS_FREQ_PERCENT_OF_TOTAL 21283
