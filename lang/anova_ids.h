// The ids of the reference intervals, ANOVA and frequency tables: its interface texts,
// dialog templates and controls, menus and commands, as the resource
// scripts under lang/ define them and the code loads them by number.
#pragma once

// One-way analysis of variance.
#define IDS_TITLE_ONE_WAY_ANOVA 322
#define IDS_ONE_WAY_BETWEEN_GROUPS 419
#define IDS_ONE_WAY_BETWEEN_GROUPS_NOTE 420
#define IDS_ONE_WAY_WITHIN_GROUPS 421
#define IDS_ONE_WAY_WITHIN_GROUPS_NOTE 422
#define IDS_ONE_WAY_TOTAL 423
#define IDS_ONE_WAY_F_RATIO 424
#define IDS_ONE_WAY_F_NOT_COMPUTED 425
#define IDS_ONE_WAY_MEAN 1001
#define IDS_ONE_WAY_GROUPS_FACTOR 2632
#define IDS_ONE_WAY_ANOVA_LOG_HEADING 2823
#define IDS_ONE_WAY_LEVENE_HEADING 20511
#define IDS_ONE_WAY_MULTIPLE_COMPARISON_LINK 20528
#define IDS_ONE_WAY_LEVENE_STATISTIC 20529
#define IDS_ONE_WAY_SOURCE 20530
#define IDS_ONE_WAY_ANOVA_HEADING 20531
#define IDS_ONE_WAY_APPROXIMATE_NOTE 20532
#define IDS_ONE_WAY_SNK_HEADING 20533
#define IDS_ONE_WAY_TUKEY_KRAMER_HEADING 20534
#define IDS_ONE_WAY_SCHEFFE_HEADING 20535
#define IDS_ONE_WAY_DIFFERENT_FROM 20537
